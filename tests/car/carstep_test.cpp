// Driving generated cars at 100 Hz on the ground plane: the world physics
// step with the car step, drivetrain, steering and aids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "base/options.h"
#include "car/car_fixture.h"
#include "car/fleet_fixture.h"
#include "car/impacts.h"
#include "car/road_test.h"
#include "car/worldstep.h"
#include "net/flow.h"
#include "scene/effects.h"
#include "shell/messages.h"
#include "world/empty_world.h"
#include "world/material.h"
#include "world/world.h"

namespace {

std::unique_ptr<Car> Load(const char* code) { return std::unique_ptr<Car>(carfx::LoadCar(code)); }

// A driver with a script: full throttle, shifting up when the car asks for
// it, the clutch pressed for the change and the shift-up input pressed
// once the clutch is down.
struct Driver {
    Car* car;
    int shiftSteps = 0;
    void Start() { carfx::StartInFirstGear(car); }
    void Accelerate() {
        car->inputs[INPUT_BRAKE] = 0;
        car->inputs[INPUT_SHIFT_UP] = 0;
        if (shiftSteps > 0) {
            if (--shiftSteps == 5) car->inputs[INPUT_SHIFT_UP] = 1;
            car->inputs[INPUT_CLUTCH] = 65535;
            car->inputs[INPUT_THROTTLE] = 0;
            return;
        }
        car->inputs[INPUT_CLUTCH] = 0;
        car->inputs[INPUT_THROTTLE] = 65535;
        if (car->AutoShiftDecision(car->engine.engineSpeed) == 2) shiftSteps = 10;
    }
    void Brake() {
        car->inputs[INPUT_THROTTLE] = 0;
        car->inputs[INPUT_BRAKE] = 65535;
        car->inputs[INPUT_CLUTCH] = 65535;
    }
};

using carfx::Scene;

TEST(Driving, ASaloonAcceleratesThroughItsGearsBrakesAndSleeps) {
    auto car = Load("POR");
    ASSERT_TRUE(car);
    Scene scene;
    ASSERT_TRUE(scene.list.Add(car.get()));
    Driver driver{car.get()};
    // Settle on the springs first.
    scene.Step(100);
    EXPECT_LT(car->speed, 0.1f);
    driver.Start();
    EXPECT_EQ(car->engine.running, 1);
    int steps = 0, reached = -1;
    uint8_t topGear = car->gear;
    while (steps < 3000 && car->speed < 130.0f / 3.6f) {
        driver.Accelerate();
        scene.Step();
        ++steps;
        if (reached < 0 && car->speed >= 100.0f / 3.6f) reached = steps;
        if (car->gear > topGear) topGear = car->gear;
    }
    ASSERT_GT(reached, 0);
    EXPECT_GE(reached, 800);
    EXPECT_LE(reached, 1400);
    EXPECT_GE(topGear, 4);  // third gear or above
    // Straight on: it has not turned or left the ground plane.
    EXPECT_NEAR(car->orientation.m[2][2], 1.0f, 0.01f);
    EXPECT_NEAR(car->referencePosition.x / 65536.0f, 0.0f, 1.0f);

    // Brake to a stop, switch off, and the car goes to sleep.
    int stopSteps = 0;
    while (car->speed > 0.05f && stopSteps < 1500) {
        driver.Brake();
        scene.Step();
        ++stopSteps;
    }
    EXPECT_LT(stopSteps, 600);  // 130 km/h stops within 6 s
    car->inputs[INPUT_IGNITION] = 1;
    scene.Step();
    car->inputs[INPUT_IGNITION] = 0;
    EXPECT_EQ(car->engine.running, 0);
    int rest = 0;
    while (car->awake && rest < 1500) {
        scene.Step();
        ++rest;
    }
    EXPECT_EQ(car->awake, 0);
    EXPECT_LT(rest, 1000);  // the engine runs down, then 1 s at rest
    EXPECT_EQ(scene.list.count, 0);
}

// Each kind of car drives like road tests of its kind, power and weight,
// driven with the automatic clutch and gears: the times to 100 and to 200
// km/h, its top speed reached in its top gear, a launch near the engine
// speed the automatic clutch lets it reach before it is home, and steady
// lateral g on a 40 m circle.
struct KindBands {
    const char* code;
    float to100[2];
    float to200[2];    // {0, 0}: the car is not timed to 200 km/h
    float top[2];      // km/h
    float lateral[2];  // g
};

const KindBands kKinds[] = {
    {"BNB", {10.0f, 12.5f}, {0.0f, 0.0f}, {170.0f, 205.0f}, {0.75f, 0.85f}},  // front-drive saloon
    {"SAU", {5.0f, 6.0f}, {17.0f, 22.0f}, {240.0f, 285.0f}, {0.90f, 1.00f}},  // rear-drive sports car
    {"VHT", {4.5f, 5.5f}, {17.0f, 21.0f}, {240.0f, 285.0f}, {0.88f, 0.95f}},  // turbo four-wheel drive
    {"HLN", {3.0f, 3.8f}, {9.0f, 12.0f}, {240.0f, 270.0f}, {1.30f, 2.20f}},   // formula car
};

void PrintTo(const KindBands& k, std::ostream* os) { *os << k.code; }

class EveryKind : public ::testing::TestWithParam<KindBands> {};

TEST_P(EveryKind, DrivesLikeItsKind) {
    const KindBands& k = GetParam();
    auto car = roadtest::Load(k.code);
    ASSERT_TRUE(car);
    const roadtest::Acceleration a = roadtest::Accelerate(car.get());
    EXPECT_GE(a.to100, k.to100[0]);
    EXPECT_LE(a.to100, k.to100[1]);
    if (k.to200[1] > 0.0f) {
        EXPECT_GE(a.to200, k.to200[0]);
        EXPECT_LE(a.to200, k.to200[1]);
    }
    EXPECT_GE(a.topSpeed, k.top[0]);
    EXPECT_LE(a.topSpeed, k.top[1]);
    EXPECT_EQ(a.topGear, int(car->gearCount) - 2);
    // The clutch bites near the speed at which the automatic clutch lets
    // go, and is home within 1.6 s.
    EXPECT_GE(a.launch.rpm, 0.7f * roadtest::ClutchAidRpm(*car));
    EXPECT_LE(a.launch.seconds, 1.6f);
    EXPECT_NEAR(car->orientation.m[2][2], 1.0f, 0.02f);

    car = roadtest::Load(k.code);
    const float lateral = roadtest::CircleLateralG(car.get());
    EXPECT_GE(lateral, k.lateral[0]);
    EXPECT_LE(lateral, k.lateral[1]);
}

INSTANTIATE_TEST_SUITE_P(Driving, EveryKind, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindBands>& info) {
                             return std::string(info.param.code);
                         });

// Grip follows the tyres and the cars: the saloon on normal road tyres
// holds least, the four-wheel-drive car on super road tyres less than the
// lighter sports car on the same tyres, the formula car on slicks with its
// wings most.
TEST(Driving, GripFollowsTheTyresAndTheCars) {
    float held[4];
    for (int i = 0; i < 4; ++i) {
        auto car = roadtest::Load(kKinds[i].code);
        ASSERT_TRUE(car);
        held[i] = roadtest::CircleLateralG(car.get());
    }
    EXPECT_LT(held[0], held[2]);  // saloon, four-wheel drive
    EXPECT_LT(held[2], held[1]);  // four-wheel drive, sports car
    EXPECT_LT(held[1], held[3]);  // sports car, formula car
}

// A locked tyre slides on with less grip than at its peak: the saloon
// without anti-lock brakes stops from 100 km/h with its wheels locked in a
// tenth to a quarter more distance than a driver braking at the threshold.
TEST(Driving, ALockedStopIsLongerThanOneAtTheThreshold) {
    auto car = roadtest::Load("BNB");
    ASSERT_TRUE(car);
    ASSERT_EQ(car->absFitted, 0);
    const roadtest::Stop locked = roadtest::StopFromHundred(car.get());
    EXPECT_GT(locked.frontLocked, 0.5f);
    car = roadtest::Load("BNB");
    const roadtest::Stop threshold = roadtest::StopFromHundred(car.get(), 1.0f, true);
    EXPECT_LT(threshold.frontLocked + threshold.rearLocked, 0.1f);
    EXPECT_GE(locked.metres, 1.10f * threshold.metres);
    EXPECT_LE(locked.metres, 1.25f * threshold.metres);
}

TEST(Driving, ReverseGoesBackwards) {
    auto car = Load("CTU");
    ASSERT_TRUE(car);
    Scene scene;
    scene.list.Add(car.get());
    Driver driver{car.get()};
    scene.Step(100);
    driver.Start();
    // Down from first through neutral into reverse, a press each.
    for (int press = 0; press < 2; ++press) {
        car->inputs[INPUT_SHIFT_DOWN] = 1;
        scene.Step();
        car->inputs[INPUT_SHIFT_DOWN] = 0;
        scene.Step(10);
    }
    ASSERT_EQ(car->gear, 0);
    car->inputs[INPUT_THROTTLE] = 30000;
    scene.Step(300);
    EXPECT_LT(car->velocity.y, -2.0f);
    EXPECT_LT(car->referencePosition.y, -(1 << 16));
}

TEST(Driving, ThePitLimiterHoldsItsBand) {
    auto car = Load("SAC");
    ASSERT_TRUE(car);
    Scene scene;
    scene.list.Add(car.get());
    Driver driver{car.get()};
    scene.Step(100);
    driver.Start();
    car->pitLimiterSpeed = 60;
    car->inputs[INPUT_PIT_LIMITER] = 1;
    float lowest = 1e9f, highest = 0.0f;
    for (int steps = 0; steps < 2000; ++steps) {
        driver.Accelerate();
        scene.Step();
        if (steps >= 1200) {
            lowest = std::fmin(lowest, car->speed);
            highest = std::fmax(highest, car->speed);
        }
    }
    // The throttle fades to nothing between 52.5 and 60 km/h.
    EXPECT_GT(lowest, 52.0f / 3.6f);
    EXPECT_LE(highest, 60.0f / 3.6f);
}

TEST(Driving, TwoCarsThatTouchReportOneContact) {
    auto a = Load("MEL");
    auto b = Load("MEL");
    ASSERT_TRUE(a && b);
    Scene scene;
    // Bodies meet only in a world: the empty one, a plane without objects
    // (whose ground offers no material, so little grip).
    EmptyWorld.loaded = true;
    carfx::RaceSlots race;
    race.Put(0, a.get(), 3);
    race.Put(1, b.get(), 8);
    b->referencePosition.y = 12 << 16;
    b->PlaceOnTrack(0.0f, 0, 0);
    scene.list.Add(a.get());
    scene.list.Add(b.get());
    scene.Step(100);
    ClearOutgoingBundle();
    Driver driver{a.get()};
    driver.Start();
    int contacts = 0;
    for (int steps = 0; steps < 1000; ++steps) {
        driver.Accelerate();
        if (a->speed > 4.0f) driver.Brake();
        scene.Step();
        for (int i = 0; i < BundleMessageCount(); ++i) {
            int length = 0;
            const uint8_t* p = BundleMessage(i, &length);
            if (p && p[0] == MSG_CAR_CONTACT) {
                ++contacts;
                EXPECT_EQ(p[8], 3);  // the lower player id first, in its contact record
                EXPECT_EQ(p[24], 8);
            }
        }
        ClearOutgoingBundle();
    }
    EXPECT_EQ(contacts, 1);
    EXPECT_GT(b->referencePosition.y, 12 << 16);                // pushed along
    EXPECT_LT(a->referencePosition.y, b->referencePosition.y);  // not through it
    EmptyWorld.loaded = false;
}

uint64_t ScriptedRun() {
    const char* codes[4] = {"POR", "VHT", "HQL", "SAU"};
    std::unique_ptr<Car> cars[4];
    Scene scene;
    for (int i = 0; i < 4; ++i) {
        cars[i] = Load(codes[i]);
        cars[i]->referencePosition.x = (i * 6) << 16;
        cars[i]->referencePosition.y = (i % 2) << 18;
        cars[i]->PlaceOnTrack(0.1f * i, 0, 0);
        scene.list.Add(cars[i].get());
        Driver{cars[i].get()}.Start();
    }
    uint64_t h = testutil::kFnvStart;
    for (int step = 0; step < 600; ++step) {
        for (int i = 0; i < 4; ++i) {
            Car& c = *cars[i];
            c.inputs[INPUT_THROTTLE] = static_cast<uint16_t>((step * 97 + i * 5000) % 65536);
            c.inputs[INPUT_STEER] = static_cast<uint16_t>(32768 + 12000 * std::sin(step * 0.01f + i));
            c.inputs[INPUT_BRAKE] = step % 200 > 170 ? 40000 : 0;
        }
        scene.Step();
        for (int i = 0; i < 4; ++i) h = fleet::CarStateHash(*cars[i], h);
    }
    return h;
}

TEST(Driving, ARunOfSeveralCarsRepeatsExactly) {
    const uint64_t first = ScriptedRun();
    const uint64_t second = ScriptedRun();
    EXPECT_EQ(first, second);
    printf("state hash %016llx\n", static_cast<unsigned long long>(first));
}

}  // namespace

namespace {

TEST(PhysicsList, EightyBodiesBesidesTheCarsThenAWarningOnce) {
    ClearShownMessages();
    PhysicsObjectList list{};
    list.Clear();
    list.warningAllowed = 1;
    static PhysicsObject bodies[90];
    for (int i = 0; i < 80; ++i) ASSERT_TRUE(list.Add(&bodies[i]));
    EXPECT_FALSE(list.Add(&bodies[0]));  // listed already
    EXPECT_FALSE(list.Add(&bodies[80]));
    EXPECT_STREQ(LastShownMessage(), "Too many physics objects");
    ClearShownMessages();
    EXPECT_FALSE(list.Add(&bodies[81]));
    EXPECT_STREQ(LastShownMessage(), "");
    // A car is always taken.
    Car car;
    EXPECT_TRUE(list.Add(&car));
    // Removing keeps the order of the rest.
    EXPECT_TRUE(list.Remove(&bodies[3]));
    EXPECT_EQ(list.entries[3], &bodies[4]);
    EXPECT_FALSE(list.Remove(&bodies[3]));
    list.Clear();
    EXPECT_EQ(list.count, 0);
}

TEST(PhysicsList, ASleepingCarTouchedByAMovingOneWakesInTheSameStep) {
    auto moving = Load("MEL");
    auto parked = Load("MEL");
    ASSERT_TRUE(moving && parked);
    Scene scene;
    EmptyWorld.loaded = true;
    carfx::RaceSlots race;
    race.Put(0, moving.get(), 1);
    race.Put(1, parked.get(), 2);
    parked->referencePosition.y = 7 << 16;
    parked->PlaceOnTrack(0.0f, 0, 0);
    scene.list.Add(moving.get());
    scene.list.Add(parked.get());
    scene.Step(400);  // both, engines off and untouched, go to sleep
    ASSERT_EQ(parked->awake, 0);
    ASSERT_EQ(moving->awake, 0);
    ASSERT_EQ(scene.list.count, 0);
    // Small input changes leave it asleep.
    parked->inputs[INPUT_STEER] = STEER_CENTRE + 300;
    scene.Step();
    EXPECT_EQ(parked->awake, 0);
    // The other car is pushed into it: it wakes first, then wakes this one.
    moving->velocity = Vec3f{0.0f, 3.0f, 0.0f};
    moving->speed = 3.0f;
    int steps = 0;
    while (!parked->awake && steps < 300) {
        scene.Step();
        ++steps;
    }
    EXPECT_EQ(parked->awake, 1);
    EXPECT_GT(steps, 20);  // it waited for the touch
    EXPECT_EQ(scene.list.count, 2);
    EXPECT_EQ(scene.list.entries[0], moving.get());
    EXPECT_EQ(scene.list.entries[1], parked.get());
    EmptyWorld.loaded = false;
}

}  // namespace

namespace {

TEST(Slipstream, ACarBehindFeelsTheWakeACarBesideDoesNot) {
    auto ahead = Load("MEC");
    auto behind = Load("MEC");
    auto beside = Load("MEC");
    ASSERT_TRUE(ahead && behind && beside);
    const float ys[3] = {10.0f, 4.0f, 4.0f};
    const float xs[3] = {0.0f, 0.0f, 5.0f};
    Car* cars[3] = {ahead.get(), behind.get(), beside.get()};
    for (int i = 0; i < 3; ++i) {
        cars[i]->referencePosition =
            FixVec{static_cast<int32_t>(xs[i] * 65536), static_cast<int32_t>(ys[i] * 65536), 0};
        cars[i]->velocity = Vec3f{0.0f, 30.0f, 0.0f};
        cars[i]->PreStep(0.01f);
    }
    // The wake runs back from the car ahead: 0.24 s of its airspeed.
    EXPECT_FLOAT_EQ(ahead->wakeDirection.y, -1.0f);
    EXPECT_FLOAT_EQ(ahead->wakeLength, 30.0f * 0.24f + ahead->radius);
    PhysicsObject* list[3] = {cars[0], cars[1], cars[2]};
    ApplySlipstream(behind.get(), list, 3);
    ApplySlipstream(beside.get(), list, 3);
    EXPECT_GT(behind->slipstream, 0.0f);
    EXPECT_GT(behind->aero[3].airVelocity.y, 0.0f);  // the air moves with the car ahead
    EXPECT_EQ(beside->slipstream, 0.0f);
    // The car ahead is not in the wake of those behind it.
    ApplySlipstream(ahead.get(), list, 3);
    EXPECT_EQ(ahead->slipstream, 0.0f);
}

}  // namespace

namespace {

// Full braking from 90 km/h; the count of skid-mark segments laid.
int SkidMarksOfAStop(int noRubber) {
    Options.noRubber = noRubber;
    ClearSkidMarks();
    auto car = Load("MEL");
    Scene scene;
    scene.list.Add(car.get());
    scene.Step(100);
    car->velocity = Vec3f{0.0f, 25.0f, 0.0f};
    for (int w = 0; w < car->wheelCount; ++w)
        car->wheels[w].spinSpeed = 25.0f / car->axles[car->wheels[w].axleIndex].tyreRadius;
    Driver driver{car.get()};
    for (int i = 0; i < 300; ++i) {
        driver.Brake();
        scene.Step();
    }
    int laid = 0;
    for (int i = 0; i < SKID_MARK_ENTRIES; ++i)
        if (const SkidMark* m = GetSkidMark(i); m && m->serial) ++laid;
    Options.noRubber = 1;
    return laid;
}

TEST(Driving, LockedWheelsLeaveSkidMarksUnlessSwitchedOff) {
    const int laid = SkidMarksOfAStop(1);
    EXPECT_GT(laid, 20);
    EXPECT_EQ(SkidMarksOfAStop(2), 0);
    ClearSkidMarks();
}

}  // namespace

namespace {

int SmokeOfASecond(bool hot) {
    ClearSmoke();
    auto car = Load("SAC");
    Scene scene;
    scene.list.Add(car.get());
    scene.Step(50);
    car->velocity = Vec3f{0.0f, 10.0f, 0.0f};
    for (int w = 0; w < car->wheelCount; ++w) {
        CarWheel& wh = car->wheels[w];
        const CarAxle& ax = car->axles[wh.axleIndex];
        wh.spinSpeed = 10.0f / ax.tyreRadius;
        if (!hot) continue;
        // Tread surfaces at 250 degrees Celsius.
        for (TyreSegment& seg : wh.segments)
            for (TyreStrip& st : seg.strips) st.surfaceHeat = SurfaceCapacity(&ax) * (250.0f + 273.15f);
    }
    for (int i = 0; i < 20; ++i) scene.Step();
    int live = 0;
    for (int i = 0; i < SMOKE_PUFFS; ++i)
        if (const SmokePuff* p = GetSmokePuff(i); p && p->live) ++live;
    return live;
}

TEST(Driving, OverheatedTyresSmoke) {
    EXPECT_EQ(SmokeOfASecond(false), 0);
    EXPECT_GT(SmokeOfASecond(true), 4);
    ClearSmoke();
}

// A cool wheel raises dust only when it slides on dusty ground; the dust
// takes the ground's lit colour, opaque.
TEST(Driving, AWheelSlidingOnDustyGroundRaisesDustInTheGroundsColour) {
    auto car = Load("SAC");
    Scene scene;
    scene.list.Add(car.get());
    scene.Step(50);
    TrackMaterial dusty{}, plain{};
    dusty.flags = MATF_CONTACT_KIND;
    dusty.litColour = Colour{150, 120, 70, 9};
    plain.litColour = Colour{60, 60, 60, 0};
    struct Case {
        TrackMaterial* ground;
        float slipOverPeak;
        bool dust;
    } cases[] = {{&dusty, 1.5f, true}, {&dusty, 0.5f, false}, {&plain, 1.5f, false}};
    for (const Case& c : cases) {
        ClearSmoke();
        CarWheel& w = car->wheels[1];
        ASSERT_GT(w.peakSlip, 0.0f);
        w.groundProbe.material = c.ground;
        w.skidValue = c.slipOverPeak * w.peakSlip;
        w.spinSpeed = 5.0f;
        car->smokeCounters[1] = 0;
        for (int k = 0; k < 4; ++k) car->PuffTyreSmoke(1);  // one puff per four calls at full detail
        int live = 0;
        for (int i = 0; i < SMOKE_PUFFS; ++i) {
            const SmokePuff* p = GetSmokePuff(i);
            if (!p || !p->live) continue;
            ++live;
            EXPECT_EQ(p->colour.r, 150);
            EXPECT_EQ(p->colour.g, 120);
            EXPECT_EQ(p->colour.b, 70);
            EXPECT_EQ(p->colour.flags, 255);
        }
        EXPECT_EQ(live, c.dust ? 1 : 0)
            << "slip " << c.slipOverPeak << (c.ground == &dusty ? " dusty" : " plain");
    }
    ClearSmoke();
}

}  // namespace

namespace {

// The ignition, pit limiter and traction control inputs are presses: each
// acts once on the step its input rises, however long it is then held, and
// what a switch cannot do is told to the car's own driver.
TEST(Switches, APressSwitchesOnceAndTheSwitchStays) {
    auto car = Load("SAC");
    ASSERT_TRUE(car);
    ASSERT_NE(car->carFlags & CARF_PIT_LIMITER, 0u);
    car->pitLimiterSpeed = 60;
    auto press = [&](int input, int heldSteps) {
        car->inputs[input] = 1;
        for (int i = 0; i < heldSteps; ++i) car->UpdateStarter();
        car->inputs[input] = 0;
        car->UpdateStarter();
    };
    // One step down, then released: the limiter stays on; a long press
    // switches it off once.
    press(INPUT_PIT_LIMITER, 1);
    EXPECT_EQ(car->pitLimiter, 60);
    for (int i = 0; i < 50; ++i) car->UpdateStarter();
    EXPECT_EQ(car->pitLimiter, 60);
    press(INPUT_PIT_LIMITER, 30);
    EXPECT_EQ(car->pitLimiter, 0);
    // Held from the start it switches on once and stays on.
    car->inputs[INPUT_PIT_LIMITER] = 1;
    for (int i = 0; i < 20; ++i) car->UpdateStarter();
    EXPECT_EQ(car->pitLimiter, 60);
    car->inputs[INPUT_PIT_LIMITER] = 0;
    car->UpdateStarter();

    // The ignition: a press stops a running engine, the next starts it.
    car->engine.running = 1;
    press(INPUT_IGNITION, 5);
    EXPECT_EQ(car->engine.running, 0);
    press(INPUT_IGNITION, 1);
    EXPECT_EQ(car->engine.running, 1);

    // Traction control: off on a press, back on on the next when the setup
    // has it on; a setup with it off keeps it off.
    car->aidAvailability = 1;
    car->aidsOff = 0;
    std::memset(car->wheelBrakeAdd, 7, sizeof car->wheelBrakeAdd);
    press(INPUT_TRACTION_SWITCH, 3);
    EXPECT_EQ(car->aidsOff, 1);
    EXPECT_EQ(car->wheelBrakeAdd[2], 0);
    ASSERT_NE(car->setup, nullptr);
    const uint8_t flags = car->setup->flags;
    car->setup->flags = uint8_t(flags & ~SETUP_TRACTION_CONTROL);
    press(INPUT_TRACTION_SWITCH, 1);
    EXPECT_EQ(car->aidsOff, 1);
    car->setup->flags = uint8_t(flags | SETUP_TRACTION_CONTROL);
    press(INPUT_TRACTION_SWITCH, 1);
    EXPECT_EQ(car->aidsOff, 0);
    car->setup->flags = flags;
}

TEST(Switches, WhatASwitchCannotDoIsToldToItsDriver) {
    struct Case {
        const char* what;
        int input;
        bool limiterFitted;
        uint32_t aids;
        const char* shown;
    };
    const Case cases[] = {
        {"a limiter on a track without a limit zone", INPUT_PIT_LIMITER, true, 1,
         "There is no speed limit zone on this track"},
        {"a car without a limiter", INPUT_PIT_LIMITER, false, 1,
         "This car does not have a pit lane speed limiter"},
        {"a car without traction control", INPUT_TRACTION_SWITCH, true, 0,
         "This car does not have traction control"},
    };
    for (const Case& c : cases) {
        auto car = Load("SAC");
        ASSERT_TRUE(car);
        World world;  // no speed limit zones
        CurrentWorld = &world;
        carfx::RaceSlots race;
        race.Put(0, car.get(), 5);
        ClearShownMessages();
        if (!c.limiterFitted) car->carFlags &= ~CARF_PIT_LIMITER;
        car->pitLimiterSpeed = 60;
        car->aidAvailability = c.aids;
        car->aidsOff = 0;
        car->inputs[c.input] = 1;
        car->UpdateStarter();
        EXPECT_EQ(car->pitLimiter, 0) << c.what;
        EXPECT_EQ(car->aidsOff, 0) << c.what;
        EXPECT_STREQ(LastShownMessage(), c.shown) << c.what;
        CurrentWorld = nullptr;
    }
}

}  // namespace
