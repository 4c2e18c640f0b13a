#include "car/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/language.h"
#include "car/vehicleclass.h"
#include "support/testutil.h"

namespace {

constexpr int kTouringCar = 1;
constexpr float kPi = 3.14159265f;

// A 2.8 litre inline four of the touring car class, revving to 733 rad/s.
CarEngine MakeEngine(uint32_t flags = 0, float torqueLimit = 0.0f) {
    InitVehicleClasses();
    CarEngine e;
    CarEngine::Init(&e);
    e.flags = flags;
    e.maxSpeed = 733.0f;
    e.torqueLimit = torqueLimit;
    EXPECT_TRUE(CarEngine::Setup(&e, kTouringCar));
    return e;
}

void ExpectRel(float actual, double expected, double rel = 1e-5) {
    EXPECT_NEAR(actual, expected, std::fabs(expected) * rel + 1e-9) << "expected " << expected;
}

TEST(EngineSetup, DerivedValuesAndTorqueCurveGoldenValues) {
    CarEngine e = MakeEngine();
    ExpectRel(e.idleSpeed, 104.71);
    ExpectRel(e.inertia, 0.26489234);
    ExpectRel(e.frictionCoefficient, 2.777320e-4);
    ExpectRel(e.peakTorque, 400.4);
    ExpectRel(e.peakTorqueSpeed, 838.65105);
    ExpectRel(e.curveWidth, 461.25808);
    ExpectRel(e.maxTorque, 225.574574);
    EXPECT_FLOAT_EQ(e.maxTorqueSpeed, 718.68359375f);
    ExpectRel(e.maxPower, 164526.68);
    EXPECT_FLOAT_EQ(e.maxPowerSpeed, 730.13671875f);
    ExpectRel(e.clutchCapacity, 2800.0 * 0.26489234);  // the inertia's share is larger
    ExpectRel(e.clutchStiffness, 4.0 * 225.574574);
    ExpectRel(e.turboPowerReference, 0.04115874);
    ExpectRel(e.turboInertia, 0.04115874 * 0.6);  // the class's lag for a factor of 0

    struct {
        float speed;
        double torque;
        double friction;
    } cases[] = {
        {0.0f, 0.0, 0.0},
        {-5.0f, 0.0, 0.0},
        {50.0f, 24.4633446, -6.70033},               // the rise from standstill
        {1.5f * 104.71f, 125.7734757, -12.8574858},  // the rise ends: plain bell
        {300.0f, 169.3935910, -31.00188},
        {838.65105f, 400.4, -201.3447997},  // the peak
        {600.0f, 315.8490775, -105.98952},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        ExpectRel(CarEngine::Torque(&e, c.speed), c.torque);
        ExpectRel(CarEngine::FrictionTorque(&e, c.speed), c.friction);
    }
}

TEST(EngineSetup, TorqueLimitCapsBoostedTorquePlusFriction) {
    CarEngine uncapped = MakeEngine(ENGINE_TURBO);
    CarEngine capped = MakeEngine(ENGINE_TURBO, 300.0f);
    ExpectRel(CarEngine::Torque(&capped, 200.0f), 137.2607442);  // under the cap
    ExpectRel(CarEngine::Torque(&capped, 600.0f), 202.99476);
    for (int i = 1; i < 256; i++) {
        float w = i * 733.0f / 256.0f;
        float boosted = 2.0f * CarEngine::Torque(&capped, w) + CarEngine::FrictionTorque(&capped, w);
        EXPECT_LE(boosted, 300.0f * (1.0f + 1e-6f)) << w;
        // Below the cap the curve is the uncapped one.
        if (2.0f * CarEngine::Torque(&uncapped, w) + CarEngine::FrictionTorque(&uncapped, w) < 299.0f) {
            EXPECT_EQ(CarEngine::Torque(&capped, w), CarEngine::Torque(&uncapped, w)) << w;
        }
    }
    ExpectRel(capped.maxTorque, 300.0, 1e-5);
    ExpectRel(capped.maxPower, 219041.0, 1e-5);
}

TEST(EngineSetup, ClampsToTheClassAndRefusesUnknownClass) {
    InitVehicleClasses();
    CarEngine e;
    CarEngine::Init(&e);
    e.maxSpeed = 733.0f;
    e.displacement = 50000.0f;
    e.cylinders = 40;
    e.maxBoost = 7.0f;
    ASSERT_TRUE(CarEngine::Setup(&e, 2));  // saloon: 1000..2000 cc, 1..4 cylinders
    EXPECT_EQ(e.displacement, 2000.0f);
    EXPECT_EQ(e.cylinders, 4);
    EXPECT_EQ(e.maxBoost, 3.0f);

    unsigned char before[sizeof e];
    std::memcpy(before, &e, sizeof e);
    EXPECT_FALSE(CarEngine::Setup(&e, 12));
    EXPECT_EQ(std::memcmp(before, &e, sizeof e), 0);

    // Parameters that are not numbers take their defaults: no NaN reaches
    // the derived values.
    e.displacement = NAN;
    e.torqueFactor = NAN;
    e.widthFactor = INFINITY;
    ASSERT_TRUE(CarEngine::Setup(&e, kTouringCar));
    EXPECT_EQ(e.displacement, 2800.0f);
    EXPECT_TRUE(std::isfinite(e.peakTorque) && std::isfinite(e.maxPower) && std::isfinite(e.clutchCapacity) &&
                std::isfinite(e.curveWidth));
}

TEST(EngineSetup, FiringOrders) {
    struct {
        int cylinders;
        int layout;
        uint32_t flags;
        uint8_t order[12];
    } cases[] = {
        {4, ENGINE_FLAT, 0, {1, 3, 2, 4, 4, 5, 6, 7, 8, 9, 10, 11}},
        {4, ENGINE_INLINE, 0, {1, 3, 4, 2, 4, 5, 6, 7, 8, 9, 10, 11}},
        {6, ENGINE_FLAT, 0, {1, 6, 3, 2, 5, 4, 6, 7, 8, 9, 10, 11}},
        {6, ENGINE_V, 0, {1, 5, 3, 6, 2, 4, 6, 7, 8, 9, 10, 11}},
        {8, ENGINE_V, ENGINE_V8_SECOND_ORDER, {1, 8, 4, 3, 6, 5, 7, 2, 8, 9, 10, 11}},
        {8, ENGINE_V, 0, {1, 8, 5, 4, 7, 2, 3, 6, 8, 9, 10, 11}},
        {8, ENGINE_INLINE, ENGINE_V8_SECOND_ORDER, {1, 6, 2, 5, 8, 3, 7, 4, 8, 9, 10, 11}},
        {12, ENGINE_FLAT, 0, {1, 7, 5, 11, 3, 9, 6, 12, 2, 8, 4, 10}},
        {5, ENGINE_INLINE, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {10, ENGINE_V, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    InitVehicleClasses();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cylinders * 10 + c.layout);
        CarEngine e;
        CarEngine::Init(&e);
        e.maxSpeed = 900.0f;
        e.cylinders = c.cylinders;
        e.layout = c.layout;
        e.flags = c.flags;
        ASSERT_TRUE(CarEngine::Setup(&e, kTouringCar));  // 1..12 cylinders
        EXPECT_EQ(std::memcmp(e.firingOrder, c.order, 12), 0);
    }
}

// A running engine at speed w with wide-open throttle and a free clutch.
CarEngine AtSpeed(float w, uint32_t flags = 0) {
    CarEngine e = MakeEngine(flags);
    e.running = 1;
    e.throttle = 1.0f;
    e.engineSpeed = w;
    e.smoothedSpeed = w;
    return e;
}

TEST(EngineStep, RevLimiter) {
    const float max = 733.0f;
    struct {
        float speed;
        int running;
        double limiter;  // the value after the step; preset 1.0
        double share;    // delivered share of the curve torque
    } cases[] = {
        {0.99f * max, 1, 1.0, 1.0},   // exactly at the start: unreduced, limiter untouched
        {0.995f * max, 1, 0.5, 0.5},  // halfway up the slope
        {max, 1, 0.0, 0.0},           // at the maximum: nothing
        {1.2f * max, 1, 0.0, 0.0},   {500.0f, 0, 0.0, 0.0},  // ignition off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        CarEngine e = AtSpeed(c.speed);
        e.running = c.running;
        float power = 0, limiter = 1.0f;
        float net = CarEngine::Step(&e, 0.0005f, &power, &limiter);
        float t = CarEngine::Torque(&e, c.speed);
        EXPECT_NEAR(limiter, c.limiter, 1e-3);
        EXPECT_NEAR(net, CarEngine::FrictionTorque(&e, c.speed) + c.share * t, 0.5);
        EXPECT_FLOAT_EQ(power, t * c.speed);
    }
}

TEST(EngineStep, SpeedIntegratesAndStallStopsTurningButNotRunning) {
    CarEngine e = AtSpeed(300.0f);
    float power, limiter = 1.0f;
    float net = CarEngine::Step(&e, 0.0005f, &power, &limiter);
    EXPECT_FLOAT_EQ(e.engineSpeed, 300.0f + net / e.inertia * 0.0005f);
    EXPECT_FLOAT_EQ(e.crankAngle, 0.0005f * e.engineSpeed);
    EXPECT_FLOAT_EQ(e.smoothedSpeed, 300.0f + (e.engineSpeed - 300.0f) * 0.0005f * 20.0f);

    e = AtSpeed(5.0f);
    e.throttle = 0.0f;
    e.clutchTorque = 10000.0f;
    CarEngine::Step(&e, 0.0005f, &power, &limiter);
    EXPECT_EQ(e.engineSpeed, 0.0f);
    EXPECT_EQ(e.smoothedSpeed, 0.0f);
    EXPECT_EQ(e.manifoldValue, 0.0f);
    EXPECT_EQ(e.running, 1);
}

TEST(EngineStep, OverRevWearsHealthDownToZeroOnly) {
    CarEngine e = AtSpeed(700.0f);
    float power, limiter = 1.0f;
    CarEngine::Step(&e, 0.01f, &power, &limiter);
    EXPECT_EQ(e.health, 1.0f);  // below the maximum speed

    e = AtSpeed(1.1f * 733.0f);
    CarEngine::Step(&e, 0.01f, &power, &limiter);
    float over = (e.engineSpeed - 733.0f) / 733.0f;
    EXPECT_FLOAT_EQ(e.health, 1.0f - over * over * 0.01f);

    e = AtSpeed(1.5f * 733.0f);
    e.health = 0.001f;
    CarEngine::Step(&e, 0.01f, &power, &limiter);
    EXPECT_EQ(e.health, 0.0f);
}

TEST(EngineStep, CrankAngleWrapsWithTheClutchAngle) {
    CarEngine e = AtSpeed(600.0f);
    e.crankAngle = 32.0f * kPi - 0.1f;
    e.clutchAngle = e.crankAngle - 0.05f;
    float power, limiter = 1.0f;
    CarEngine::Step(&e, 0.0005f, &power, &limiter);
    EXPECT_LT(e.crankAngle, -31.0f * kPi);
    EXPECT_NEAR(e.crankAngle - e.clutchAngle, 0.05f + 0.0005f * e.engineSpeed, 1e-4);
}

TEST(EngineStep, TurboSpinsUpAndTheWastegateHoldsIt) {
    CarEngine e = AtSpeed(500.0f, ENGINE_TURBO);
    float power, limiter = 1.0f;
    CarEngine::Step(&e, 0.0005f, &power, &limiter);
    EXPECT_EQ(e.boostRatio, 0.0f);
    ExpectRel(e.turboSpeed, ENGINE_TURBO_DRIVE * power * 3000.0f / e.turboInertia * 0.0005f, 1e-5);

    // Boost follows the turbo speed; from 0.95 of the maximum boost the
    // wastegate takes the drive away until only the drag is left.
    struct {
        float share;  // of full turbo speed
        double q;     // wastegate opening
    } cases[] = {{0.5f, 0.0}, {0.95f, 0.0}, {0.975f, 0.5}, {1.0f, 1.0}, {1.2f, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share);
        e = AtSpeed(500.0f, ENGINE_TURBO);
        float start = c.share * ENGINE_TURBO_FULL_SPEED;
        e.turboSpeed = start;
        CarEngine::Step(&e, 0.0005f, &power, &limiter);
        EXPECT_FLOAT_EQ(e.boostRatio, start * e.maxBoost / ENGINE_TURBO_FULL_SPEED);
        float drag = e.turboDrag * start;
        double expected = start + ((ENGINE_TURBO_DRIVE * power - drag) * (1.0 - c.q) - drag) * 3000.0 /
                                      e.turboInertia * 0.0005;
        EXPECT_NEAR(e.turboSpeed, expected, 0.05);
    }
    // The manifold value carries the boost into the torque.
    e = AtSpeed(500.0f, ENGINE_TURBO);
    e.boostRatio = 0.5f;
    CarEngine::Step(&e, 0.0005f, &power, &limiter);
    EXPECT_FLOAT_EQ(e.manifoldValue, 0.5f);
    EXPECT_FLOAT_EQ(power, CarEngine::Torque(&e, 500.0f) * 1.5f * 500.0f);
}

TEST(EngineStep, LockedEngineTwistsTheSpringByItsNetTorque) {
    CarEngine e = AtSpeed(400.0f, ENGINE_TURBO);
    e.throttle = 0.6f;
    e.crankAngle = 33.0f * kPi;
    e.smoothedSpeed = 0.0f;
    float power, limiter = 1.0f;
    CarEngine::StepLocked(&e, 0.01f, &power, &limiter);
    EXPECT_FLOAT_EQ(e.turboSpeed, ENGINE_TURBO_FULL_SPEED * 0.6f);
    EXPECT_FLOAT_EQ(e.boostRatio, 0.6f);
    EXPECT_FLOAT_EQ(e.manifoldValue, 1.6f * 0.6f - 1.0f);
    EXPECT_EQ(e.engineSpeed, 400.0f);
    EXPECT_EQ(e.smoothedSpeed, 400.0f);
    EXPECT_FLOAT_EQ(e.crankAngle, 33.0f * kPi - 64.0f * kPi);
    float net = CarEngine::FrictionTorque(&e, 400.0f) +
                CarEngine::Torque(&e, 400.0f) * (1.0f + e.manifoldValue);
    EXPECT_NEAR(e.clutchAngle, e.crankAngle - net / e.clutchStiffness, 1e-5);
}

TEST(EngineClutch, LocksSlipsAndHeats) {
    CarEngine e = MakeEngine();
    e.engagement = 3.5f;
    const float cap = e.clutchCapacity, stiff = e.clutchStiffness;

    // Locked: the spring's torque passes.
    e.crankAngle = 0.5f * cap / stiff;
    CarEngine::UpdateClutch(&e);
    EXPECT_EQ(e.clutchSlipping, 0);
    EXPECT_FLOAT_EQ(e.clutchTorque, 0.5f * cap);

    // Slipping: the torque is the capacity, the clutch side follows and heats.
    e.crankAngle = 2.0f * cap / stiff;
    e.clutchAngle = 0.0f;
    CarEngine::UpdateClutch(&e);
    EXPECT_EQ(e.clutchSlipping, 1);
    EXPECT_FLOAT_EQ(e.clutchTorque, cap);
    EXPECT_FLOAT_EQ(e.crankAngle - e.clutchAngle, cap / stiff);
    EXPECT_FLOAT_EQ(e.clutchHeat, 0.0002f * (cap / stiff));

    // While it slips it grips at 0.9 of its capacity, in both directions;
    // the heat reduces the grip too.
    float heat = e.clutchHeat;
    e.crankAngle = -3.0f * cap / stiff;
    e.clutchAngle = 0.0f;
    CarEngine::UpdateClutch(&e);
    EXPECT_FLOAT_EQ(e.clutchTorque, -0.9f * (1.0f - heat) * cap);

    // Pedal down: nothing is carried, any twist slips.
    e.clutchPedal = 1.0f;
    e.crankAngle = 0.001f;
    e.clutchAngle = 0.0f;
    CarEngine::UpdateClutch(&e);
    EXPECT_EQ(e.clutchSlipping, 1);
    EXPECT_EQ(e.clutchTorque, 0.0f);
    EXPECT_FLOAT_EQ(e.crankAngle, e.clutchAngle);

    // Neutral: no torque and the heat decays.
    e.engagement = 0.0f;
    e.clutchHeat = 0.01f;
    CarEngine::UpdateClutch(&e);
    EXPECT_EQ(e.clutchTorque, 0.0f);
    EXPECT_EQ(e.clutchSlipping, 0);
    EXPECT_FLOAT_EQ(e.clutchHeat, 0.01f * 0.999998f);
    e.clutchHeat = 0.0002f;
    CarEngine::UpdateClutch(&e);
    EXPECT_EQ(e.clutchHeat, 0.0f);

    e.clutchHeat = 0.01f;
    CarEngine::CoolClutch(&e);
    EXPECT_FLOAT_EQ(e.clutchHeat, 0.01f * 0.99996f);
    e.clutchHeat = 0.0001f;
    CarEngine::CoolClutch(&e);
    EXPECT_EQ(e.clutchHeat, 0.0f);
}

TEST(EngineStart, StarterRaisesTheSpeedOnlyWhenLow) {
    CarEngine e = MakeEngine();
    EXPECT_EQ(CarEngine::Start(&e), 1);
    EXPECT_EQ(e.running, 1);
    EXPECT_FLOAT_EQ(e.engineSpeed, 0.25f * 104.71f);
    e.engineSpeed = 200.0f;
    EXPECT_EQ(CarEngine::Start(&e), 0);
    EXPECT_EQ(e.engineSpeed, 200.0f);
    CarEngine::Stop(&e);
    EXPECT_EQ(e.running, 0);
    CarEngine::StartAtIdle(&e);
    EXPECT_EQ(e.running, 1);
    EXPECT_FLOAT_EQ(e.engineSpeed, 104.71f);
}

TEST(EngineGauges, RevCounterBlockAndMass) {
    struct {
        float maxSpeed;
        RevCounterScale scale;
    } cases[] = {
        {733.0f, {8, 1, 13}},
        {2000.0f, {20, 1, 38}},
        {2500.0f, {26, 2, 23}},
    };
    CarEngine e = MakeEngine();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxSpeed);
        e.maxSpeed = c.maxSpeed;
        RevCounterScale s;
        CarEngine::GetRevCounterScale(&e, &s);
        EXPECT_EQ(s.top, c.scale.top);
        EXPECT_EQ(s.step, c.scale.step);
        EXPECT_EQ(s.ticks, c.scale.ticks);
    }

    float r = std::cbrt(2800.0f), size[3];
    CarEngine::GetBlockSize(&e, size, false);
    EXPECT_NEAR(size[0], 0.016f * r, 1e-4);
    EXPECT_NEAR(size[1], 0.034f * r, 1e-4);
    EXPECT_NEAR(size[2], 0.018f * r, 1e-4);
    e.layout = ENGINE_FLAT;
    CarEngine::GetBlockSize(&e, size, true);
    EXPECT_NEAR(size[0], 0.026f * r, 1e-4);
    EXPECT_NEAR(size[1], 0.032f * r, 1e-4);
    EXPECT_FLOAT_EQ(CarEngine::GetMass(&e), 140.0f);
}

TEST(EngineDescribe, ThreeLines) {
    CarEngine e = MakeEngine();
    char a[128], b[128], c[128];
    CarEngine::Describe(&e, a, b, c, sizeof a);
    EXPECT_STREQ(a, "Engine : 2.8 litre inline 4");
    EXPECT_STREQ(b, "Torque : 226 Nm (166 lbft) @ 6863 rpm");
    EXPECT_STREQ(c, "Power : 165 kW (221 bhp) @ 6972 rpm");

    struct {
        float displacement;
        int cylinders;
        int layout;
        uint32_t flags;
        const char* line;
    } cases[] = {
        {1000.0f, 4, ENGINE_INLINE, 0, "Engine : 1.0 litre inline 4"},
        {999.0f, 4, ENGINE_INLINE, 0, "Engine : 999 cc inline 4"},
        {4000.0f, 8, ENGINE_V, ENGINE_TURBO, "Engine : 4.0 litre turbocharged V 8"},
        {125.0f, 1, ENGINE_FLAT, 0, "Engine : 125 cc single"},
        {2000.0f, 7, ENGINE_FLAT, 0, "Engine : 2.0 litre flat ?"},
    };
    for (const auto& k : cases) {
        e.displacement = k.displacement;
        e.cylinders = k.cylinders;
        e.layout = k.layout;
        e.flags = k.flags;
        CarEngine::Describe(&e, a, b, c, sizeof a);
        EXPECT_STREQ(a, k.line);
    }
}

TEST(EngineDescribe, TranslationsWithOtherConversionsFallBackToEnglish) {
    namespace fs = std::filesystem;
    testutil::TempDir dir;
    fs::path home = fs::current_path();
    fs::current_path(dir.path());
    fs::create_directories("data/language");
    ASSERT_TRUE(testutil::WriteText("data/language/Testisch.txt",
                                    "3a_engltfmt Motor : %s Liter%s%s%s\n"  // a text for a number
                                    "3a_trqnmlbr Moment : %.0f Nm (%.0f lbft) bei %.0f rpm\n"
                                    "3a_etl_inli  Reihe\n"));
    ASSERT_EQ(LoadLanguage("Testisch", false), 1);

    CarEngine e = MakeEngine();
    char a[128], b[128], c[128];
    CarEngine::Describe(&e, a, b, c, sizeof a);
    EXPECT_STREQ(a, "Engine : 2.8 litre Reihe 4");
    EXPECT_STREQ(b, "Moment : 226 Nm (166 lbft) bei 6863 rpm");

    // A pattern that ends inside a conversion and one of a precision that
    // would take seconds and gigabytes to format.
    ASSERT_TRUE(testutil::WriteText("data/language/Testisch.txt",
                                    "3a_pwrkwbhr %f%f%f%.\n"
                                    "3a_engltfmt Engine : %.999999999f litre%s%s%s\n"));
    ASSERT_EQ(LoadLanguage("Testisch", false), 1);
    CarEngine::Describe(&e, a, b, c, sizeof a);
    EXPECT_STREQ(a, "Engine : 2.8 litre inline 4");
    EXPECT_STREQ(c, "Power : 165 kW (221 bhp) @ 6972 rpm");

    ResetLanguageTable();
    fs::current_path(home);
}

}  // namespace
