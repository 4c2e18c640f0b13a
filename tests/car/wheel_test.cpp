// Wheel and tyre records: tyre curves as the wheel step reads them, new
// tyres, wear levels, the remote car's one-segment tyre, the thermal step and
// the suspension geometries.
#include <gtest/gtest.h>

#include <cmath>

#include "car/physics.h"
#include "car/wheel.h"
#include "race/gameview.h"
#include "race/session.h"
#include "wheel_fixture.h"

using namespace wheelfx;

TEST(TyreCurves, BuildsTheFourTyreCurves) {
    BuildAxisCurves();
    struct Golden {
        int curve;
        float step, peakSlip, s0, s15, s31, s47, s63;
    };
    // Values of the two Hermite segments worked out by hand at samples 0, 15,
    // 31, 47 and 63.
    const Golden kGolden[] = {
        {TYRE_CURVE_LONG_FIRM, 0.0375f, 1.8f, 0.047063f, 0.7325f, 1.15f, 1.08f, 0.95f},
        {TYRE_CURVE_LONG_LOOSE, 0.0833333f, 4.0f, 0.046051f, 0.5625f, 0.85f, 0.975f, 1.0f},
        {TYRE_CURVE_LAT_FIRM, 0.0375f, 1.71f, 0.048927f, 0.659688f, 0.960884f, 0.979932f, 0.95f},
        {TYRE_CURVE_LAT_LOOSE, 0.0833333f, 4.0f, 0.046068f, 0.570833f, 0.9f, 1.066667f, 1.1f},
    };
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(g.curve);
        const TyreCurve& c = TyreCurves[g.curve];
        EXPECT_NEAR(c.step, g.step, 1e-6);
        EXPECT_NEAR(c.xe, 64 * g.step, 1e-5);
        EXPECT_NEAR(c.peakSlip, g.peakSlip, 1e-5);
        EXPECT_NEAR(c.samples[0], g.s0, 1e-5);
        EXPECT_NEAR(c.samples[15], g.s15, 1e-5);
        EXPECT_NEAR(c.samples[31], g.s31, 1e-5);
        EXPECT_NEAR(c.samples[47], g.s47, 1e-5);
        EXPECT_NEAR(c.samples[63], g.s63, 1e-5);
    }
}

TEST(TyreCurves, LookupInterpolatesAndHoldsTheEnd) {
    BuildAxisCurves();
    const TyreCurve& c = TyreCurves[TYRE_CURVE_LONG_FIRM];
    EXPECT_FLOAT_EQ(TyreCurveValue(c, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(TyreCurveValue(c, c.step * 0.5f), 0.5f * c.samples[0]);
    // Half-way between the points of samples 9 and 10 (u = 10.5).
    EXPECT_NEAR(TyreCurveValue(c, c.step * 10.5f), 0.5f * (c.samples[9] + c.samples[10]), 1e-6);
    // On a sample's own point (u = 32: sample 31).
    EXPECT_NEAR(TyreCurveValue(c, c.step * 32.0f), c.samples[31], 1e-6);
    EXPECT_FLOAT_EQ(TyreCurveValue(c, c.xe * 3.0f), c.samples[63]);
    EXPECT_FLOAT_EQ(TyreCurveValue(c, NAN), c.samples[63]);
}

TEST(TyreCurves, GoldenValuesThroughTheWheelLookup) {
    Prepare();
    struct Case {
        int curve;
        float x, value;
    };
    // Hand-worked values of the two Hermite segments: at half the peak
    // position, at the peak, half-way down to the end and at the end.
    const Case cases[] = {
        {TYRE_CURVE_LONG_FIRM, 0.6f, 0.7325f},
        {TYRE_CURVE_LONG_FIRM, 1.2f, 1.15f},
        {TYRE_CURVE_LONG_FIRM, 1.8f, 1.08f},
        {TYRE_CURVE_LONG_FIRM, 2.4f, 0.95f},
        {TYRE_CURVE_LONG_LOOSE, 4.0f / 3.0f, 0.5625f},
        {TYRE_CURVE_LONG_LOOSE, 8.0f / 3.0f, 0.85f},
        {TYRE_CURVE_LONG_LOOSE, 4.0f, 0.975f},
        {TYRE_CURVE_LONG_LOOSE, 16.0f / 3.0f, 1.0f},
        {TYRE_CURVE_LAT_FIRM, 0.6f, 0.659688f},
        {TYRE_CURVE_LAT_FIRM, 2.4f, 0.95f},
        {TYRE_CURVE_LAT_LOOSE, 4.0f / 3.0f, 0.570833f},
        {TYRE_CURVE_LAT_LOOSE, 8.0f / 3.0f, 0.9f},
        {TYRE_CURVE_LAT_LOOSE, 16.0f / 3.0f, 1.1f},
        // Beyond the end the end value holds.
        {TYRE_CURVE_LONG_FIRM, 50.0f, 0.95f},
        {TYRE_CURVE_LAT_LOOSE, 1.0e30f, 1.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "curve " << c.curve << " x " << c.x);
        EXPECT_NEAR(TyreCurveValue(TyreCurves[c.curve], c.x), c.value, 2e-5f);
    }
    EXPECT_NEAR(TyreCurves[TYRE_CURVE_LONG_FIRM].peakSlip, 1.8f, 1e-6f);
    EXPECT_NEAR(TyreCurves[TYRE_CURVE_LAT_FIRM].peakSlip, 1.71f, 1e-6f);
    // Past its peak the lateral firm curve rises by little (a tyre on
    // asphalt grips sideways about as well as it does at its peak slip).
    float highest = 0.0f;
    for (float s : TyreCurves[TYRE_CURVE_LAT_FIRM].samples) highest = std::fmax(highest, s);
    EXPECT_LT(highest, 1.05f * 0.95f);
}

TEST(TyreCurves, LookupRules) {
    Prepare();
    const TyreCurve& c = TyreCurves[TYRE_CURVE_LONG_FIRM];
    // Up to the first sample: a straight line from 0.
    EXPECT_FLOAT_EQ(TyreCurveValue(c, 0.5f * c.step), 0.5f * c.samples[0]);
    EXPECT_FLOAT_EQ(TyreCurveValue(c, -c.step), -c.samples[0]);
    // Between samples: u = 16.5 lies between samples 15 and 16.
    EXPECT_NEAR(TyreCurveValue(c, 16.5f * c.step), 0.5f * (c.samples[15] + c.samples[16]), 1e-6f);
    // Just past a sample point the lower sample is the start of the line.
    EXPECT_NEAR(TyreCurveValue(c, 20.01f * c.step), c.samples[19] + (c.samples[20] - c.samples[19]) * 0.01f,
                1e-5f);
    // A slip that is not a number, and a curve never built, give no crash.
    EXPECT_FLOAT_EQ(TyreCurveValue(c, NAN), c.samples[63]);
    TyreCurve empty{};
    EXPECT_EQ(TyreCurveValue(empty, 1.0f), 0.0f);
}

TEST(WheelInit, FreshWheelAndNewTyres) {
    CarWheel w;
    std::memset(&w, 0x55, sizeof w);
    CarWheel::Init(&w);
    EXPECT_FLOAT_EQ(w.rotationAngle, 3.14159265f);
    EXPECT_EQ(w.steerAngle, 0.0f);
    EXPECT_EQ(w.surfaceIndex, 0);
    EXPECT_FLOAT_EQ(w.pressure, 14.7f * 6897.113f);
    EXPECT_EQ(w.compression, 0.0f);
    EXPECT_EQ(w.spinSpeed, 0.0f);
    EXPECT_EQ(w.skidStrip, -2);
    EXPECT_EQ(w.peakSlip, 1.0f);
    EXPECT_EQ(w.inContact, 0);

    struct Case {
        int tyreType;
        bool race, warmers;
        int version;
        uint8_t warmerC;
        float startK;
    };
    const Case cases[] = {
        {3, false, false, 19, 80, 368.15f},                                     // 115 C optimum less 20
        {7, false, false, 19, 80, 293.15f},                                     // 20 C, the floor
        {5, false, false, 19, 80, 303.15f}, {2, true, true, 19, 20, 293.15f},   // warmers at 20 C
        {2, true, true, 19, 90, 363.15f},   {2, true, true, 15, 90, 353.15f},   // older physics: no warmers
        {2, true, false, 19, 90, 353.15f},  {2, false, true, 19, 90, 353.15f},  // no race set up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.tyreType << " warmers " << c.warmers << " version " << c.version);
        static RaceSession race;
        CurrentRace = c.race ? race.Reset() : nullptr;
        GameViewFlags.tyreWarmers = c.warmers;
        PhysicsVersion = c.version;
        CarAxle a;
        FillAxle(&a, c.tyreType);
        a.tyreWarmerTemperature = c.warmerC;
        CarWheel t;
        MakeWheel(&t, a);
        t.destroyed = 1;
        CarWheel::InitTyre(&t, &a, false);
        EXPECT_EQ(t.destroyed, 0);
        EXPECT_NEAR(AirTemperature(&t), c.startK, 1e-3f);
        EXPECT_NEAR(RimTemperature(&t, &a), c.startK, 1e-3f);
        for (int s : {0, 7, 15}) {
            for (int j = 0; j < TYRE_STRIPS; ++j) {
                EXPECT_NEAR(TreadTemperature(&t, &a, s, j), c.startK, 1e-3f);
                EXPECT_NEAR(SurfaceTemperature(&t, &a, s, j), c.startK, 1e-3f);
                EXPECT_FLOAT_EQ(t.segments[s].strips[j].depth, 0.03f * a.tyreRadius);
            }
            EXPECT_NEAR(CarcassTemperature(&t, &a, s, 1), c.startK, 1e-3f);
        }
        uint8_t b = static_cast<uint8_t>(std::nearbyint((c.startK - 293.15f) * 63.0f / 180.0f));
        for (uint8_t v : t.tempBytes) EXPECT_EQ(v, b);
        for (uint8_t v : t.wearBytes) EXPECT_EQ(v, 7);
        EXPECT_EQ(t.dirtByte, 0);
    }
    CurrentRace = nullptr;
    GameViewFlags = {};
    PhysicsVersion = 19;
}

TEST(WheelInit, WornAtALevel) {
    CarAxle axle;
    FillAxle(&axle);
    CarWheel w;
    MakeWheel(&w, axle);
    struct Case {
        uint8_t wear[3];
        uint8_t destroyed;
        int level;
        bool worn;
    };
    const Case cases[] = {
        {{7, 7, 7}, 0, 100, false}, {{0, 0, 0}, 0, 100, false},  // level 100: only a destroyed tyre
        {{7, 7, 7}, 1, 100, true},  {{7, 7, 7}, 0, 0, true},     // level 0: always
        {{7, 4, 7}, 0, 50, true},   {{7, 5, 7}, 0, 50, false},   // round(3.5) is 4
        {{7, 7, 7}, 1, 90, true},   {{7, 7, 1}, 0, 90, true},   {{7, 7, 2}, 0, 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        std::memcpy(w.wearBytes, c.wear, 3);
        w.destroyed = c.destroyed;
        EXPECT_EQ(CarWheel::IsWorn(&w, c.level), c.worn);
    }
}

TEST(WheelInit, DamageResetAndBrokenSuspension) {
    CarAxle axle;
    FillAxle(&axle);
    CarWheel w;
    MakeWheel(&w, axle);
    w.nominalPosition = Vec3f{0.7f, 1.2f, 0.1f};
    w.basePosition = Vec3f{0.6f, 1.2f, 0.1f};
    w.travelOffset = 0.004f;
    w.lowerArmShortening = 0.01f;
    w.upperArmShortening = 0.02f;
    w.suspensionDamage = w.upperArmDamage = w.lowerArmDamage = w.toeDamage = DAMAGE_DAMAGED;
    w.destroyed = 1;
    CarWheel::BreakSuspension(&w);
    EXPECT_EQ(w.suspensionDamage, DAMAGE_AT_LIMIT);
    EXPECT_EQ(w.springRate, 0.0f);
    EXPECT_EQ(w.bumpDamping, 0.0f);
    EXPECT_EQ(w.reboundDamping, 0.0f);
    CarWheel::ResetDamage(&w);
    EXPECT_EQ(w.travelOffset, 0.0f);
    EXPECT_EQ(w.lowerArmShortening + w.upperArmShortening, 0.0f);
    EXPECT_EQ(w.suspensionDamage | w.upperArmDamage | w.lowerArmDamage | w.toeDamage | w.destroyed, 0);
    EXPECT_EQ(w.basePosition.x, 0.7f);
}

TEST(WheelGeometry, AxisMatricesOfSpinAndSteer) {
    CarWheel w;
    std::memset(&w, 0, sizeof w);
    w.rotationAngle = 1.0f;
    w.axleDirection = Vec3f{1.0f, 0.0f, 0.0f};
    w.steeringAxis = Vec3f{0.0f, 0.0f, 1.0f};
    w.steerAngle = 0.3f;
    Mat3f spin, steer;
    CarWheel::GetAxisMatrix(&w, &spin, &steer);
    // About X by pi - 1: the wheel's forward axis turns to (0, -cos 1, sin 1).
    const Vec3f forward{0.0f, 1.0f, 0.0f}, axle{1.0f, 0.0f, 0.0f};
    Vec3f out;
    Mat3f::Transform(&spin, &forward, &out);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, -std::cos(1.0f), 1e-6f);
    EXPECT_NEAR(out.z, std::sin(1.0f), 1e-6f);
    Mat3f::Transform(&spin, &axle, &out);
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
    // The axle turned by the steer angle about the upright steering axis.
    Mat3f::Transform(&steer, &axle, &out);
    EXPECT_NEAR(out.x, std::cos(0.3f), 1e-6f);
    EXPECT_NEAR(out.y, std::sin(0.3f), 1e-6f);
    EXPECT_NEAR(out.z, 0.0f, 1e-6f);
}

TEST(WheelTemperatures, RemoteAndLocalAgainKeepTheTemperatures) {
    CarAxle axle;
    FillAxle(&axle);
    CarWheel w;
    MakeWheel(&w, axle);
    // Segment 0 warmer than the rest, as after a stint.
    w.segments[0].strips[1].treadHeat *= 1.1f;
    w.segments[0].carcassHeat[0] *= 1.05f;
    float tread = TreadTemperature(&w, &axle, 0, 1);
    float surface = SurfaceTemperature(&w, &axle, 0, 2);
    float carcass = CarcassTemperature(&w, &axle, 0, 0);

    CarWheel::GatherSegments(&w);
    axle.rubberDensityFactor *= 16.0f;
    axle.carcassFactor *= 16.0f;
    EXPECT_NEAR(TreadTemperature(&w, &axle, 0, 1), tread, 1e-3f);
    EXPECT_NEAR(SurfaceTemperature(&w, &axle, 0, 2), surface, 1e-3f);
    EXPECT_NEAR(CarcassTemperature(&w, &axle, 0, 0), carcass, 1e-3f);
    // The one segment's thermal step stands for the whole tyre.
    CarWheel::UpdateTemperatures(&w, &axle, 0.01f, 1.0f, true);

    CarWheel::SpreadSegments(&w);
    axle.rubberDensityFactor /= 16.0f;
    axle.carcassFactor /= 16.0f;
    for (int s = 0; s < TYRE_SEGMENTS; ++s) {
        EXPECT_NEAR(TreadTemperature(&w, &axle, s, 1), tread, 0.05f);
        EXPECT_NEAR(CarcassTemperature(&w, &axle, s, 0), carcass, 0.05f);
    }
}

TEST(WheelTemperatures, IdleTyreCoolsTowardTheSurroundings) {
    CarAxle axle;
    FillAxle(&axle, 3);  // starts at 95 C
    CarWheel w;
    MakeWheel(&w, axle);
    float last = MeanTread(w, axle, 1);
    for (int minute = 0; minute < 30; ++minute) {
        for (int i = 0; i < 6000; ++i) CarWheel::UpdateTemperatures(&w, &axle, 0.01f, 1.0f, false);
        float now = MeanTread(w, axle, 1);
        EXPECT_LT(now, last);
        EXPECT_GT(now, TYRE_AMBIENT_K);
        last = now;
    }
    EXPECT_EQ(w.destroyed, 0);
    EXPECT_LT(w.tempBytes[1], 63 * 75 / 180);
}

TEST(WheelTemperatures, OverheatedTreadDestroysTheTyre) {
    CarAxle axle;
    FillAxle(&axle);
    CarWheel w;
    MakeWheel(&w, axle);
    for (TyreSegment& s : w.segments)
        s.strips[2].treadHeat = TreadCapacity(&axle, s.strips[2].depth) * 474.0f;
    CarWheel::UpdateTemperatures(&w, &axle, 0.01f, 1.0f, false);
    EXPECT_EQ(w.destroyed, 1);
    EXPECT_EQ(w.tempBytes[2], 63);
}

TEST(WheelGeometry, HubPlacementOfEachSuspensionType) {
    CarAxle axle;
    FillAxle(&axle);
    for (float side : {-1.0f, 1.0f}) {
        SCOPED_TRACE(side);
        CarWheel w;
        MakeWheel(&w, axle);
        w.side = side;
        w.basePosition = Vec3f{0.7f * side, 1.3f, 0.0f};
        w.axleAngleCos = 0.0f;
        w.axleAngleSin = side;
        w.lowerPivot = Vec3f{0.25f * side, 1.3f, 0.1f};
        w.upperPivot = Vec3f{0.3f * side, 1.3f, 0.32f};
        w.upperPoint = Vec3f{0.62f * side, 1.3f, 0.45f};
        w.instantCentre[0] = w.upperPivot.x - w.lowerPivot.x;
        w.instantCentre[1] = w.upperPivot.z - w.lowerPivot.z;
        w.trailingArmLength = 0.4f;

        float previousZ = -1.0f;
        for (float s : {0.0f, 0.03f, 0.06f}) {
            w.compression = s;
            // Rigid and slider.
            w.suspensionType = SUSPENSION_RIGID;
            CarWheel::UpdateGeometry(&w, &axle);
            EXPECT_EQ(w.hubPosition.z, w.staticHubHeight);
            w.suspensionType = SUSPENSION_SLIDER;
            w.suspensionAxis = Vec3f{0.0f, 0.0f, 1.0f};
            CarWheel::UpdateGeometry(&w, &axle);
            EXPECT_FLOAT_EQ(w.hubPosition.z, w.staticHubHeight + s);

            // Trailing arm: the hub stays at the arm's length from its pivot.
            w.suspensionType = SUSPENSION_TRAILING_ARM;
            CarWheel::UpdateGeometry(&w, &axle);
            float dy = w.hubPosition.y - w.lowerPivot.y, dz = w.hubPosition.z - w.lowerPivot.z;
            EXPECT_NEAR(std::sqrt(dy * dy + dz * dz), 0.4f, 1e-5f);

            // Swing arm: the upright runs from the arm's end toward the upper point.
            w.suspensionType = SUSPENSION_SWING_ARM;
            CarWheel::UpdateGeometry(&w, &axle);
            Vec3f u = w.steeringAxis;
            EXPECT_NEAR(u.x * u.x + u.y * u.y + u.z * u.z, 1.0f, 1e-5f);
            Vec3f E = Sub(w.hubPosition, Scale(u, axle.uprightLength));
            float ex = E.x - w.lowerPivot.x, ez = E.z - w.lowerPivot.z;
            EXPECT_NEAR(std::sqrt(ex * ex + ez * ez), axle.lowerArmLength, 1e-5f);
            // The tyre's lowest point lies below the hub.
            EXPECT_LT(w.contactOffset.z, -0.25f);

            // Double wishbone: both arm ends at their arms' lengths.
            w.suspensionType = SUSPENSION_WISHBONE;
            CarWheel::UpdateGeometry(&w, &axle);
            Vec3f a = w.steeringAxis;
            EXPECT_NEAR(a.x * a.x + a.y * a.y + a.z * a.z, 1.0f, 1e-5f);
            float k = axle.uprightLength / std::sqrt(a.x * a.x + a.z * a.z) * std::cos(axle.kingpinAngle);
            float lx = w.hubPosition.x - a.x * k - w.lowerPivot.x,
                  lz = w.hubPosition.z - a.z * k - w.lowerPivot.z;
            float ux = w.hubPosition.x + a.x * k - w.upperPivot.x,
                  uz = w.hubPosition.z + a.z * k - w.upperPivot.z;
            EXPECT_NEAR(std::sqrt(lx * lx + lz * lz), axle.lowerArmLength, 1e-4f);
            EXPECT_NEAR(std::sqrt(ux * ux + uz * uz), axle.upperArmLength, 1e-4f);
            EXPECT_GT(w.hubPosition.z, previousZ);  // compression lifts the hub
            EXPECT_NEAR(w.suspensionAxis.x * w.suspensionAxis.x + w.suspensionAxis.z * w.suspensionAxis.z,
                        1.0f, 1e-5f);
            previousZ = w.hubPosition.z;
        }

        // Arms that cannot meet leave the wishbone as it was.
        Vec3f hub = w.hubPosition;
        const float upper = axle.upperArmLength;
        axle.upperArmLength = 0.01f;
        CarWheel::UpdateGeometry(&w, &axle);
        axle.upperArmLength = upper;
        EXPECT_EQ(w.hubPosition.x, hub.x);
        EXPECT_EQ(w.hubPosition.z, hub.z);
    }
}

TEST(WheelValues, ValuesThatAreNotNumbersBecomeZero) {
    CarAxle axle;
    FillAxle(&axle);
    axle.tyreRadius = NAN;
    axle.contactStiffnessFactor = INFINITY;
    axle.tyreType = 12;
    CheckAxleValues(&axle);
    EXPECT_EQ(axle.tyreRadius, 0.0f);
    EXPECT_EQ(axle.contactStiffnessFactor, 0.0f);
    EXPECT_EQ(axle.tyreType, 7);
    EXPECT_EQ(axle.rimRadius, 0.2f);

    CarWheel w;
    CarAxle other;
    FillAxle(&other);
    MakeWheel(&w, other);
    w.springRate = NAN;
    w.spinInertia = NAN;
    w.basePosition.y = NAN;
    w.suspensionType = 9;
    CarWheel::CheckValues(&w);
    EXPECT_EQ(w.springRate, 0.0f);
    EXPECT_EQ(w.spinInertia, 0.0f);
    EXPECT_EQ(w.basePosition.y, 0.0f);
    EXPECT_EQ(w.suspensionType, SUSPENSION_RIGID);
    EXPECT_EQ(w.bumpDamping, 2500.0f);
}

TEST(WheelValues, EveryCheckedValueThatIsNotANumberBecomesZeroAndTheOthersStay) {
    CarAxle axle;
    FillAxle(&axle);
    CarWheel fresh;
    MakeWheel(&fresh, axle);
    using F = float CarWheel::*;
    const struct {
        const char* name;
        F field;
    } floats[] = {
        {"staticHubHeight", &CarWheel::staticHubHeight},
        {"springRate", &CarWheel::springRate},
        {"bumpDamping", &CarWheel::bumpDamping},
        {"reboundDamping", &CarWheel::reboundDamping},
        {"spinInertia", &CarWheel::spinInertia},
        {"brakeTorque", &CarWheel::brakeTorque},
        {"toeOffset", &CarWheel::toeOffset},
        {"maxCompression", &CarWheel::maxCompression},
        {"unsprungMass", &CarWheel::unsprungMass},
        {"side", &CarWheel::side},
        {"coldPressure", &CarWheel::coldPressure},
        {"airMass", &CarWheel::airMass},
        {"baseArmAngle", &CarWheel::baseArmAngle},
        {"axleAngleCos", &CarWheel::axleAngleCos},
        {"axleAngleSin", &CarWheel::axleAngleSin},
        {"trailingArmLength", &CarWheel::trailingArmLength},
        {"compressionThreshold", &CarWheel::compressionThreshold},
        {"compressionDamageRate", &CarWheel::compressionDamageRate},
        {"sideThreshold", &CarWheel::sideThreshold},
        {"sideDamageRate", &CarWheel::sideDamageRate},
        {"travelOffset", &CarWheel::travelOffset},
        {"upperArmShortening", &CarWheel::upperArmShortening},
        {"lowerArmShortening", &CarWheel::lowerArmShortening},
        {"rimHeat", &CarWheel::rimHeat},
        {"airHeat", &CarWheel::airHeat},
        {"preloadForce", &CarWheel::preloadForce},
    };
    for (const auto& f : floats) {
        for (const float bad : {NAN, INFINITY, -INFINITY}) {
            CarWheel w = fresh;
            w.*f.field = bad;
            CarWheel::CheckValues(&w);
            EXPECT_EQ(w.*f.field, 0.0f) << f.name << " " << bad;
            // Nothing else moved.
            w.*f.field = fresh.*f.field;
            EXPECT_EQ(std::memcmp(&w, &fresh, sizeof w), 0) << f.name;
        }
    }
    for (int i = 0; i < 2; ++i) {
        CarWheel w = fresh;
        w.instantCentre[i] = NAN;
        CarWheel::CheckValues(&w);
        EXPECT_EQ(w.instantCentre[i], 0.0f) << "instantCentre " << i;
    }
    using V = Vec3f CarWheel::*;
    const struct {
        const char* name;
        V field;
    } vectors[] = {
        {"nominalPosition", &CarWheel::nominalPosition}, {"basePosition", &CarWheel::basePosition},
        {"lowerPivot", &CarWheel::lowerPivot},           {"upperPivot", &CarWheel::upperPivot},
        {"upperPoint", &CarWheel::upperPoint},           {"steeringAxis", &CarWheel::steeringAxis},
        {"axleDirection", &CarWheel::axleDirection},     {"contactOffset", &CarWheel::contactOffset},
        {"suspensionAxis", &CarWheel::suspensionAxis},   {"hubPosition", &CarWheel::hubPosition},
    };
    for (const auto& v : vectors) {
        for (int c = 0; c < 3; ++c) {
            CarWheel w = fresh;
            float* component = c == 0 ? &(w.*v.field).x : c == 1 ? &(w.*v.field).y : &(w.*v.field).z;
            *component = NAN;
            CarWheel::CheckValues(&w);
            EXPECT_EQ(*component, 0.0f) << v.name << " component " << c;
        }
    }
}
