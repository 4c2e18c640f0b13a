#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "base/datafile.h"
#include "car/carsetup.h"
#include "shell/messages.h"
#include "support/bytewriter.h"
#include "support/testutil.h"

using testutil::ByteWriter;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A setup that every range accepts, with distinct values where it helps.
CarSetup ValidSetup() {
    CarSetup s{};
    s.flags = SETUP_CURRENT_LAYOUT | SETUP_TRACTION_CONTROL;
    s.spare = 0x5A;
    s.addedMassPosition = 40;
    s.tyreManufacturer = 2;
    s.maxBrakeTorque = 1800.0f;
    s.rearWingAngle = 10;
    s.frontWingAngle = 6;
    s.addedMass = 30;
    s.intakeRestriction = 5;
    s.maxSteeringLock = 28;
    s.parallelSteer = 60;
    s.brakeBalance = 70;
    s.engineBrakeReduction = 20;
    s.centreDiffType = 1;
    s.centreViscousTorque = 7;
    s.frontTorqueSplit = 40;
    for (int g = 0; g < SETUP_GEAR_COUNT; ++g) s.gearRatios[g] = static_cast<uint16_t>(50000 - g * 5000);
    s.finalDrive = 20000;
    s.passengers = 0x21;
    s.configuration = 2;
    s.tcSlip = 80;
    s.tcMinSpeed = 8;
    CarSetupAxle* axles[2] = {&s.rear, &s.front};
    for (int i = 0; i < 2; ++i) {
        CarSetupAxle& a = *axles[i];
        a.rideHeightReduction = -0.02f + 0.01f * i;
        a.springStiffness = 60000.0f + 1000.0f * i;
        a.bumpDamping = 3000.0f + 100.0f * i;
        a.reboundDamping = 4500.0f + 100.0f * i;
        a.antiRollStiffness = 25000.0f + 1000.0f * i;
        a.toeIn = static_cast<uint8_t>(8 + i);
        a.caster = static_cast<uint8_t>(30 * i);
        a.tyreType = static_cast<uint8_t>(1 + 3 * i);
        a.tyreWarmerTemperature = static_cast<uint8_t>(60 + i);
        a.camberLeft = static_cast<uint8_t>(30 + i);
        a.camberRight = static_cast<uint8_t>(32 + i);
        a.diffPreload = static_cast<uint8_t>(10 + i);
        a.diffType = DIFF_CLUTCH_PACK;
        a.viscousTorque = 5;
        a.lockingPower = 40;
        a.lockingCoast = 30;
        a.pressureLeft = static_cast<uint16_t>(170 + i);
        a.pressureRight = static_cast<uint16_t>(175 + i);
    }
    return s;
}

uint8_t* Bytes(CarSetup& s) { return reinterpret_cast<uint8_t*>(&s); }

struct SetupFiles : ::testing::Test {
    void SetUp() override { ClearShownMessages(); }

    // Writes the bytes as a file and loads it into setup.
    int Load(const ByteWriter& w, CarSetup& setup) {
        EXPECT_TRUE(testutil::WriteBytes(path, w.bytes));
        return LoadSetupFile(setup, path.c_str());
    }

    testutil::TempDir dir;
    std::string path = dir.file("XRA_test.set");
};

}  // namespace

TEST(SetupRecord, FieldsLieAtTheirStoredOffsets) {
    CarSetup s{};
    s.maxBrakeTorque = 1.0f;  // 0x3F800000
    s.gearRatios[0] = 0x1234;
    s.gearRatios[6] = 0x5678;
    s.finalDrive = 0x9ABC;
    s.rear.springStiffness = 2.0f;  // 0x40000000
    s.rear.tyreType = 6;
    s.front.tyreType = 7;
    s.front.pressureRight = 0xBEEF;
    const uint8_t* b = Bytes(s);
    EXPECT_EQ(b[7], 0x3F);
    EXPECT_EQ(b[20], 0x34);
    EXPECT_EQ(b[21], 0x12);
    EXPECT_EQ(b[32], 0x78);
    EXPECT_EQ(b[34], 0xBC);
    EXPECT_EQ(b[35], 0x9A);
    EXPECT_EQ(b[40 + 7], 0x40);  // the rear axle comes first
    EXPECT_EQ(b[40 + 26], 6);
    EXPECT_EQ(b[80 + 26], 7);
    EXPECT_EQ(b[80 + 38], 0xEF);
    EXPECT_EQ(b[80 + 39], 0xBE);
}

TEST(SetupRecord, ValidateAndClampEachRange) {
    struct Case {
        int offset;  // byte within the record
        uint8_t value;
        int invalid;      // expected ValidateSetup
        uint8_t clamped;  // the byte after ClampSetup
    };
    const Case cases[] = {
        {2, 100, 0, 100},
        {2, 101, 1, 100},
        {3, 6, 0, 6},
        {3, 7, 1, 6},
        {8, 31, 1, 30},
        {9, 31, 1, 30},
        {10, 201, 1, 200},
        {11, 51, 1, 50},
        {12, 8, 1, 9},
        {12, 9, 0, 9},
        {12, 45, 0, 45},
        {12, 46, 1, 45},
        {13, 101, 1, 100},
        {14, 4, 1, 5},
        {14, 96, 1, 95},
        {15, 101, 1, 100},
        {16, 2, 1, 1},
        {17, 0, 1, 1},
        {17, 21, 1, 20},
        {18, 1, 1, 0},
        {19, 4, 1, 5},
        {19, 96, 1, 95},
        {37, 16, 0, 16},
        {37, 17, 1, 0},
        {37, 255, 1, 0},
        {38, 19, 1, 20},
        {38, 201, 1, 200},
        {39, 4, 1, 5},
        {39, 21, 1, 20},
        // Not checked by the validation; the flags, spare byte and
        // passengers are not clamped either.
        {0, 0xFE, 0, 0xFE},
        {1, 0xFF, 0, 0xFF},
        {36, 0xFF, 0, 0xFF},
        // The axle parts are clamped but never refused.
        {40 + 24, 19, 0, 18},
        {40 + 25, 241, 0, 240},
        {40 + 26, 200, 0, 7},
        {40 + 27, 19, 0, 20},
        {40 + 27, 121, 0, 120},
        {40 + 28, 91, 0, 90},
        {40 + 30, 3, 0, 0},
        {40 + 31, 81, 0, 80},
        {40 + 32, 4, 0, 3},
        {40 + 33, 0, 0, 1},
        {40 + 34, 9, 0, 10},
        {40 + 35, 81, 0, 80},
        {80 + 29, 200, 0, 90},
        {80 + 33, 21, 0, 20},
    };
    EXPECT_EQ(ValidateSetup(ValidSetup()), 0);
    for (const Case& c : cases) {
        CarSetup s = ValidSetup();
        Bytes(s)[c.offset] = c.value;
        EXPECT_EQ(ValidateSetup(s), c.invalid) << "byte " << c.offset << " = " << int(c.value);
        ClampSetup(s);
        EXPECT_EQ(Bytes(s)[c.offset], c.clamped) << "byte " << c.offset << " = " << int(c.value);
        EXPECT_EQ(ValidateSetup(s), 0);
    }
}

TEST(SetupRecord, ClampKeepsFloatsFiniteAndRatioWordsInRange) {
    CarSetup s = ValidSetup();
    s.maxBrakeTorque = kNaN;
    s.rear.rideHeightReduction = -0.05f;  // may be negative
    s.rear.springStiffness = -1.0f;
    s.rear.bumpDamping = kInf;
    s.front.rideHeightReduction = -kInf;
    s.front.antiRollStiffness = kNaN;
    s.front.reserved = -3.0f;
    s.gearRatios[0] = 65535;
    s.gearRatios[1] = 0;
    s.finalDrive = 65535;
    s.rear.pressureLeft = 9999;  // pressures are the car's to range
    ClampSetup(s);
    EXPECT_EQ(s.maxBrakeTorque, 0.0f);
    EXPECT_EQ(s.rear.rideHeightReduction, -0.05f);
    EXPECT_EQ(s.rear.springStiffness, 0.0f);
    EXPECT_EQ(s.rear.bumpDamping, 0.0f);
    EXPECT_EQ(s.rear.reboundDamping, 4500.0f);
    EXPECT_EQ(s.front.rideHeightReduction, 0.0f);
    EXPECT_EQ(s.front.antiRollStiffness, 0.0f);
    EXPECT_EQ(s.front.reserved, 0.0f);
    EXPECT_EQ(s.gearRatios[0], 65534);
    EXPECT_EQ(s.gearRatios[1], 0);
    EXPECT_EQ(s.finalDrive, 65534);
    EXPECT_EQ(s.rear.pressureLeft, 9999);
    EXPECT_FLOAT_EQ(SetupRatio(s.gearRatios[0]), 7.5f);
    EXPECT_FLOAT_EQ(SetupRatio(s.gearRatios[1]), 0.5f);
}

TEST(SetupRecord, SymmetricSetupsCopyLeftToRight) {
    CarSetup s = ValidSetup();
    ClampSetup(s);  // not symmetric: both sides stay
    EXPECT_EQ(s.rear.camberRight, 32);
    EXPECT_EQ(s.front.pressureRight, 176);

    s.flags |= SETUP_SYMMETRIC;
    CarSetup before = s;
    ClampSetup(s);
    EXPECT_EQ(s.rear.camberRight, s.rear.camberLeft);
    EXPECT_EQ(s.front.camberRight, s.front.camberLeft);
    EXPECT_EQ(s.rear.pressureRight, s.rear.pressureLeft);
    EXPECT_EQ(s.front.pressureRight, s.front.pressureLeft);
    // Nothing else moved, and mirroring again changes nothing.
    before.rear.camberRight = before.rear.camberLeft;
    before.front.camberRight = before.front.camberLeft;
    before.rear.pressureRight = before.rear.pressureLeft;
    before.front.pressureRight = before.front.pressureLeft;
    EXPECT_EQ(SetupsDiffer(s, before), 0);
    MirrorSetupSides(s);
    EXPECT_EQ(SetupsDiffer(s, before), 0);
}

TEST(SetupRecord, DifferAndSpecialTyres) {
    CarSetup a = ValidSetup();
    CarSetup b = a;
    EXPECT_EQ(SetupsDiffer(a, b), 0);
    Bytes(b)[1] ^= 1;  // even the spare byte counts
    EXPECT_EQ(SetupsDiffer(a, b), 1);

    a.rear.tyreType = TYRE_HYBRID;
    a.front.tyreType = TYRE_ROAD_SUPER;
    EXPECT_EQ(CountSpecialTyreAxles(a), 1);
    a.front.tyreType = TYRE_KNOBBLY;
    EXPECT_EQ(CountSpecialTyreAxles(a), 2);
    a.rear.tyreType = TYRE_SLICK_R4;
    a.front.tyreType = 200;
    EXPECT_EQ(CountSpecialTyreAxles(a), 0);
    EXPECT_EQ(ValidateSetup(a), 0);  // any axle content passes
}

TEST_F(SetupFiles, SavedFileIsTheCurrentLayoutAndReadsBack) {
    CarSetup s = ValidSetup();
    s.rear.reserved = 5.0f;
    s.front.reserved = 6.0f;
    ClampSetup(s);
    ASSERT_EQ(SaveSetupFile(s, path.c_str()), 1);
    std::vector<uint8_t> bytes = testutil::ReadBytes(path);
    ASSERT_EQ(bytes.size(), 132u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "QXSETT");
    EXPECT_EQ(bytes[6], 0);
    EXPECT_EQ(bytes[7], 251);
    EXPECT_EQ(bytes[8], 2);  // inner layout, then three zeros
    EXPECT_EQ(bytes[9] | bytes[10] | bytes[11], 0);
    EXPECT_EQ(bytes[12], s.flags);
    EXPECT_EQ(bytes[20], s.rearWingAngle);
    EXPECT_EQ(bytes[31], s.frontTorqueSplit);
    EXPECT_EQ(bytes[32] | bytes[33] << 8, s.gearRatios[6]);
    EXPECT_EQ(bytes[34] | bytes[35] << 8, s.finalDrive);
    EXPECT_EQ(bytes[36] | bytes[37] << 8, s.gearRatios[0]);
    EXPECT_EQ(bytes[48], s.passengers);
    EXPECT_EQ(bytes[52 + 20] | bytes[52 + 21] | bytes[52 + 22] | bytes[52 + 23], 0);
    EXPECT_EQ(bytes[52 + 26], s.rear.tyreType);
    EXPECT_EQ(bytes[92 + 26], s.front.tyreType);
    EXPECT_EQ(bytes[92 + 38] | bytes[92 + 39] << 8, s.front.pressureRight);

    // The reserved floats come back as 0, everything else as it was; a
    // version 250 file of the same layout reads the same.
    CarSetup expected = s;
    expected.rear.reserved = 0.0f;
    expected.front.reserved = 0.0f;
    for (int version : {251, 250}) {
        bytes[7] = static_cast<uint8_t>(version);
        ASSERT_TRUE(testutil::WriteBytes(path, bytes));
        CarSetup back{};
        ASSERT_EQ(LoadSetupFile(back, path.c_str()), 1) << version;
        EXPECT_EQ(SetupsDiffer(back, expected), 0) << version;
    }
    EXPECT_EQ(ShownMessageCount(), 0);
}

TEST_F(SetupFiles, SavingReplacesTheOldFileAndFailsCleanly) {
    CarSetup s = ValidSetup();
    ASSERT_TRUE(testutil::WriteText(path, "old"));
    ASSERT_EQ(SaveSetupFile(s, path.c_str()), 1);
    EXPECT_EQ(testutil::ReadBytes(path).size(), 132u);
    EXPECT_TRUE(testutil::ReadBytes(path + ".tmp").empty());
    EXPECT_EQ(SaveSetupFile(s, dir.file("missing/folder/x.set").c_str()), 0);
}

TEST_F(SetupFiles, CurrentLayoutWithoutTheLayoutFlagIsConverted) {
    CarSetup s = ValidSetup();
    s.flags = SETUP_SYMMETRIC | SETUP_TRACTION_CONTROL | SETUP_ANTI_LOCK;  // bit 7 clear
    ASSERT_EQ(SaveSetupFile(s, path.c_str()), 1);
    CarSetup back{};
    ASSERT_EQ(LoadSetupFile(back, path.c_str()), 1);
    EXPECT_EQ(back.flags, SETUP_CURRENT_LAYOUT | SETUP_SYMMETRIC | SETUP_TRACTION_CONTROL);
    EXPECT_EQ(back.addedMassPosition, 50);
    EXPECT_EQ(back.rear.diffPreload, (40 + 30) / 8);
    EXPECT_EQ(back.front.diffPreload, (40 + 30) / 8);
    EXPECT_EQ(back.rear.camberRight, back.rear.camberLeft);  // symmetric: mirrored
    EXPECT_EQ(back.brakeBalance, s.brakeBalance);
}

namespace {

// What the destination holds before an old file is read: the fields an old
// layout does not carry must keep these.
CarSetup Destination() {
    CarSetup d{};
    d.addedMass = 40;
    d.intakeRestriction = 20;
    d.engineBrakeReduction = 33;
    d.gearRatios[6] = 12345;
    d.rear.diffPreload = 15;
    d.front.diffPreload = 16;
    d.rear.reserved2 = 9;
    return d;
}

// The old brake and wing words: a float no longer used, the brake balance,
// a word no longer used, the rear and front wing (each word / 655).
void OldBrakeWords(ByteWriter& w) {
    w.F32(123.0f).I16(655 * 60 + 654).I16(777).I16(655 * 12 + 100).I16(655 * 5);
}

// Final drive, gears 1..6, passengers, configuration, slip and speed.
void GearsAndSeats(ByteWriter& w) {
    w.I16(30000);
    for (int g = 1; g <= 6; ++g) w.I16(g * 1000);
    w.U8(0x21).U8(3).U8(100).U8(10);
}

void AxleFloats(ByteWriter& w, float ride, float spring) {
    w.F32(ride).F32(spring).F32(3000.0f).F32(4000.0f).F32(20000.0f).F32(7.0f);
}

constexpr double kDegree = 3.14159265358979323846 / 180.0;

void ExpectOldCommonPart(const CarSetup& s) {
    EXPECT_FLOAT_EQ(s.maxBrakeTorque, 1500.0f);
    EXPECT_EQ(s.brakeBalance, 60);
    EXPECT_EQ(s.rearWingAngle, 12);
    EXPECT_EQ(s.frontWingAngle, 5);
    EXPECT_EQ(s.addedMass, 40);
    EXPECT_EQ(s.intakeRestriction, 20);
    EXPECT_EQ(s.finalDrive, 30000);
    for (int g = 0; g < 6; ++g) EXPECT_EQ(s.gearRatios[g], (g + 1) * 1000);
    EXPECT_EQ(s.passengers, 0x21);
    EXPECT_EQ(s.configuration, 3);
    EXPECT_EQ(s.tcSlip, 100);
    EXPECT_EQ(s.tcMinSpeed, 10);
    EXPECT_FLOAT_EQ(s.rear.rideHeightReduction, -0.01f);
    EXPECT_FLOAT_EQ(s.rear.springStiffness, 50000.0f);
    EXPECT_FLOAT_EQ(s.rear.reserved, 7.0f);  // read as it stands
    EXPECT_EQ(s.rear.reserved2, 0);
}

}  // namespace

TEST_F(SetupFiles, VersionsWithoutInnerLayoutConvert) {
    for (int version : {248, 249}) {
        ByteWriter w(version, "QXSETT");
        w.F32(1500.0f);
        OldBrakeWords(w);
        w.F32(static_cast<float>(23.4 * kDegree)).F32(0.254f).F32(7.6f).I16(19661);
        GearsAndSeats(w);
        // Rear: toe +0.2 degrees, camber -1 degree, slick R3 in a word.
        AxleFloats(w, -0.01f, 50000.0f);
        w.F32(static_cast<float>(0.2 * kDegree)).F32(static_cast<float>(-1.0 * kDegree));
        w.F32(12.4f).I32(0x0102).F32(180400.0f);
        // Front: no toe, no camber, road normal tyres.
        AxleFloats(w, 0.0f, 40000.0f);
        w.F32(0.0f).F32(0.0f).F32(3.0f).I32(TYRE_ROAD_NORMAL).F32(200000.0f);
        ASSERT_EQ(w.size(), 8u + 136u);

        CarSetup s = Destination();
        ASSERT_EQ(Load(w, s), 1) << version;
        ExpectOldCommonPart(s);
        EXPECT_EQ(s.flags, SETUP_CURRENT_LAYOUT);
        EXPECT_EQ(s.addedMassPosition, 50);
        EXPECT_EQ(s.tyreManufacturer, 0);
        EXPECT_EQ(s.maxSteeringLock, 23);
        EXPECT_EQ(s.parallelSteer, 25);
        EXPECT_EQ(s.centreDiffType, 1);
        EXPECT_EQ(s.centreViscousTorque, 8);
        EXPECT_EQ(s.frontTorqueSplit, 30);
        EXPECT_EQ(s.engineBrakeReduction, 33);
        EXPECT_EQ(s.gearRatios[6], 12345);
        EXPECT_EQ(s.rear.toeIn, 11);
        EXPECT_EQ(s.rear.caster, 0);
        EXPECT_EQ(s.rear.camberLeft, 35);
        EXPECT_EQ(s.rear.camberRight, 35);
        EXPECT_EQ(s.rear.diffType, DIFF_VISCOUS);
        EXPECT_EQ(s.rear.viscousTorque, 12);
        EXPECT_EQ(s.rear.lockingPower, 25);
        EXPECT_EQ(s.rear.lockingCoast, 25);
        EXPECT_EQ(s.rear.diffPreload, 6);  // 60 N m from the locking values
        EXPECT_EQ(s.rear.tyreType, TYRE_SLICK_R3);
        EXPECT_EQ(s.rear.tyreWarmerTemperature, 100);
        EXPECT_EQ(s.rear.pressureLeft, 180);
        EXPECT_EQ(s.rear.pressureRight, 180);
        EXPECT_EQ(s.front.toeIn, 9);
        EXPECT_EQ(s.front.camberLeft, 45);
        EXPECT_EQ(s.front.viscousTorque, 3);
        EXPECT_EQ(s.front.diffPreload, 6);
        EXPECT_EQ(s.front.tyreType, TYRE_ROAD_NORMAL);
        EXPECT_EQ(s.front.tyreWarmerTemperature, 50);
        EXPECT_EQ(s.front.pressureLeft, 200);
    }
    EXPECT_EQ(ShownMessageCount(), 0);
}

TEST_F(SetupFiles, OldInnerLayoutsConvert) {
    for (int version : {250, 251}) {
        for (int layout : {0, 1}) {
            ByteWriter w(version, "QXSETT");
            w.U8(layout).U8(0).U8(0).U8(0);
            w.U8(SETUP_CURRENT_LAYOUT | SETUP_ANTI_LOCK).U8(9).U8(60).U8(4);
            w.F32(1500.0f);
            OldBrakeWords(w);
            // Steering, parallel steer, an unused balance byte, bytes 15..19,
            // gear 7.
            w.U8(28).U8(40).U8(77).U8(22).U8(0).U8(5).U8(0).U8(50).I16(7000);
            GearsAndSeats(w);
            for (int axle = 0; axle < 2; ++axle) {
                AxleFloats(w, axle ? 0.0f : -0.01f, axle ? 40000.0f : 50000.0f);
                if (layout == 0)
                    w.F32(static_cast<float>(-0.3 * kDegree));
                else
                    w.U8(12).U8(50).U8(axle ? TYRE_KNOBBLY : TYRE_ROAD_SUPER).U8(axle ? 0 : 90);
                w.F32(static_cast<float>(1.5 * kDegree));
                w.U8(DIFF_CLUTCH_PACK).U8(4).U8(40).U8(30);
                if (layout == 0) w.I32(axle ? TYRE_HYBRID : TYRE_SLICK_R1);
                w.F32(150000.0f);
            }
            ASSERT_EQ(w.size(), 8u + (layout == 0 ? 140u : 132u));

            CarSetup s = Destination();
            ASSERT_EQ(Load(w, s), 1) << version << "/" << layout;
            ExpectOldCommonPart(s);
            EXPECT_EQ(s.flags, SETUP_CURRENT_LAYOUT | SETUP_ANTI_LOCK);
            EXPECT_EQ(s.spare, 9);
            EXPECT_EQ(s.addedMassPosition, 60);
            EXPECT_EQ(s.tyreManufacturer, 4);
            EXPECT_EQ(s.maxSteeringLock, 28);
            EXPECT_EQ(s.parallelSteer, 40);
            EXPECT_EQ(s.engineBrakeReduction, 22);
            EXPECT_EQ(s.centreDiffType, 0);
            EXPECT_EQ(s.centreViscousTorque, 5);
            EXPECT_EQ(s.frontTorqueSplit, 50);
            EXPECT_EQ(s.gearRatios[6], 7000);
            for (const CarSetupAxle* a : {&s.rear, &s.front}) {
                bool front = a == &s.front;
                EXPECT_EQ(a->camberLeft, 60);
                EXPECT_EQ(a->camberRight, 60);
                EXPECT_EQ(a->diffType, DIFF_CLUTCH_PACK);
                EXPECT_EQ(a->viscousTorque, 4);
                EXPECT_EQ(a->lockingPower, 40);
                EXPECT_EQ(a->lockingCoast, 30);
                EXPECT_EQ(a->diffPreload, front ? 16 : 15);  // not carried, not legacy
                EXPECT_EQ(a->pressureLeft, 150);
                EXPECT_EQ(a->pressureRight, 150);
                if (layout == 0) {
                    EXPECT_EQ(a->toeIn, 6);
                    EXPECT_EQ(a->caster, 0);
                    EXPECT_EQ(a->tyreType, front ? TYRE_HYBRID : TYRE_SLICK_R1);
                    EXPECT_EQ(a->tyreWarmerTemperature, front ? 50 : 70);
                } else {
                    EXPECT_EQ(a->toeIn, 12);
                    EXPECT_EQ(a->caster, 50);
                    EXPECT_EQ(a->tyreType, front ? TYRE_KNOBBLY : TYRE_ROAD_SUPER);
                    EXPECT_EQ(a->tyreWarmerTemperature, front ? 40 : 90);
                }
            }
        }
    }
    EXPECT_EQ(ShownMessageCount(), 0);
}

TEST_F(SetupFiles, NonNumbersInAFileBecomeDefaults) {
    CarSetup saved = ValidSetup();
    ASSERT_EQ(SaveSetupFile(saved, path.c_str()), 1);
    std::vector<uint8_t> bytes = testutil::ReadBytes(path);
    auto put = [&](int at, float v) { std::memcpy(&bytes[at], &v, 4); };
    put(16, kNaN);         // brake torque
    put(52 + 0, -kInf);    // rear ride height
    put(52 + 4, -500.0f);  // rear spring
    put(92 + 0, -0.03f);   // front ride height, may be negative
    put(92 + 12, kInf);    // front rebound
    put(92 + 16, kNaN);    // front anti-roll
    ASSERT_TRUE(testutil::WriteBytes(path, bytes));
    CarSetup s{};
    ASSERT_EQ(LoadSetupFile(s, path.c_str()), 1);
    EXPECT_EQ(s.maxBrakeTorque, 0.0f);
    EXPECT_EQ(s.rear.rideHeightReduction, 0.0f);
    EXPECT_EQ(s.rear.springStiffness, 0.0f);
    EXPECT_EQ(s.front.rideHeightReduction, -0.03f);
    EXPECT_EQ(s.front.reboundDamping, 0.0f);
    EXPECT_EQ(s.front.antiRollStiffness, 0.0f);

    // Old angles and pressures that are not numbers or far out of range are
    // converted without wrapping, then clamped.
    ByteWriter w(249, "QXSETT");
    w.F32(kNaN);
    OldBrakeWords(w);
    w.F32(kNaN).F32(1e30f).F32(-kInf).I16(-30000);
    GearsAndSeats(w);
    for (int axle = 0; axle < 2; ++axle) {
        AxleFloats(w, kNaN, kNaN);
        w.F32(kNaN).F32(1e9f).F32(kNaN).I32(TYRE_SLICK_R2).F32(axle ? -5.0f : kInf);
    }
    CarSetup old{};
    ASSERT_EQ(Load(w, old), 1);
    EXPECT_EQ(old.maxBrakeTorque, 0.0f);
    EXPECT_EQ(old.maxSteeringLock, 9);
    EXPECT_EQ(old.parallelSteer, 100);
    EXPECT_EQ(old.centreViscousTorque, 1);
    EXPECT_EQ(old.frontTorqueSplit, 5);
    EXPECT_EQ(old.rear.rideHeightReduction, 0.0f);
    EXPECT_EQ(old.rear.springStiffness, 0.0f);
    EXPECT_EQ(old.rear.toeIn, 0);
    EXPECT_EQ(old.rear.camberLeft, 90);
    EXPECT_EQ(old.rear.viscousTorque, 1);
    EXPECT_EQ(old.rear.pressureLeft, 65535);
    EXPECT_EQ(old.front.pressureLeft, 0);
}

TEST_F(SetupFiles, RefusedFilesLeaveTheSetupAsItWas) {
    ASSERT_EQ(SaveSetupFile(ValidSetup(), path.c_str()), 1);
    const std::vector<uint8_t> good = testutil::ReadBytes(path);
    ASSERT_EQ(good.size(), 132u);

    auto with = [&](int at, uint8_t v) {
        std::vector<uint8_t> b = good;
        b[at] = v;
        return b;
    };
    auto cut = [&](const std::vector<uint8_t>& b, size_t keep) {
        return std::vector<uint8_t>(b.begin(), b.begin() + keep);
    };
    // A version 249 file cut inside its last pressure.
    ByteWriter old(249, "QXSETT");
    old.Zeros(136).Cut(1);
    // A layout 0 file of version 250 cut in its front axle.
    ByteWriter layout0(250, "QXSETT");
    layout0.U8(0).Zeros(139).Cut(20);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;  // empty: no file at all
        const char* message;         // the start of what the user is told; null: nothing
    };
    const Case cases[] = {
        {"missing", {}, "Could not open file :"},
        {"foreign magic", with(0, 'X'), "File failed header check :"},
        {"newer version", with(7, 252), "File was created by a later version :"},
        {"older than 248", with(7, 247), "Could not load file : ^L"},
        {"unknown inner layout", with(8, 3), nullptr},
        {"header only", cut(good, 8), "File is too short :"},
        {"one byte short", cut(good, 131), "File is too short :"},
        {"cut in the common part", cut(good, 40), "File is too short :"},
        {"old version cut short", old.bytes, "File is too short :"},
        {"old layout cut short", layout0.bytes, "File is too short :"},
    };
    for (const Case& c : cases) {
        std::remove(path.c_str());
        if (!c.bytes.empty()) { ASSERT_TRUE(testutil::WriteBytes(path, c.bytes)); }
        ClearShownMessages();
        CarSetup current = ValidSetup();
        current.addedMass = 123;
        const CarSetup before = current;
        EXPECT_EQ(LoadSetupFile(current, path.c_str()), 0) << c.what;
        EXPECT_EQ(SetupsDiffer(current, before), 0) << c.what;
        std::string shown = LastShownMessage();
        if (!c.message) {
            EXPECT_EQ(shown, "") << c.what;
            continue;
        }
        EXPECT_EQ(shown.rfind(c.message, 0), 0u) << c.what << ": " << shown;
        EXPECT_NE(shown.find("XRA_test.set"), std::string::npos) << c.what << ": " << shown;
    }
}

TEST(SetupStreams, NamedSetupsOfTheCarData) {
    // Two named setups back to back, as the car data holds them; the first
    // name fills all 16 bytes and must come back terminated.
    ByteWriter w(251, "QXSETT");
    for (const char* name : {"ABCDEFGHIJKLMNOPQ", "Race"}) {
        char block[SETUP_NAME_LEN];
        std::memset(block, 0, sizeof block);
        std::memcpy(block, name, std::min<size_t>(std::strlen(name), SETUP_NAME_LEN));
        for (char c : block) w.U8(static_cast<uint8_t>(c));
        // The body of the current layout, written by the setup writer.
        testutil::TempDir dir;
        std::string file = dir.file("body.set");
        CarSetup s = ValidSetup();
        s.addedMass = static_cast<uint8_t>(std::strlen(name));
        ASSERT_EQ(SaveSetupFile(s, file.c_str()), 1);
        std::vector<uint8_t> bytes = testutil::ReadBytes(file);
        w.bytes.insert(w.bytes.end(), bytes.begin() + 8, bytes.end());
    }
    DataFile in;
    int32_t version = 0;
    ASSERT_TRUE(in.OpenMemory(w.bytes.data(), w.size(), &version));
    NamedCarSetup first{}, second{};
    ASSERT_EQ(ReadSetup(first, in, version), 1);
    ASSERT_EQ(ReadSetup(second, in, version), 1);
    EXPECT_STREQ(first.name, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(first.setup.addedMass, 17);
    EXPECT_STREQ(second.name, "Race");
    EXPECT_EQ(second.setup.addedMass, 4);
    // A third record is not there: refused, the record kept.
    NamedCarSetup third = second;
    EXPECT_EQ(ReadSetup(third, in, version), 0);
    EXPECT_STREQ(third.name, "Race");
    in.Close();
}

TEST(SetupNames, TablesAndFileName) {
    EXPECT_STREQ(TyreTypeName(TYRE_SLICK_R1), "SLICK_R1");
    EXPECT_STREQ(TyreTypeName(TYRE_KNOBBLY), "KNOBBLY");
    EXPECT_STREQ(TyreTypeName(8), "");
    EXPECT_EQ(TyreTypeOptimumTemperature(TYRE_SLICK_R4), 115.0f);
    EXPECT_STREQ(DiffTypeName(DIFF_CLUTCH_PACK), "CLUTCH PACK LSD");
    EXPECT_STREQ(PassengerName(SetupPassenger(0x21, 0)), "man");
    EXPECT_STREQ(PassengerName(SetupPassenger(0x21, 2)), "woman");
    EXPECT_STREQ(PassengerName(SetupPassenger(0x21, 1)), "none");
    char name[32];
    EXPECT_TRUE(FormatSetupFileName(name, sizeof name, "XRA", "Race"));
    EXPECT_STREQ(name, "data\\setups\\XRA_Race.set");
    EXPECT_FALSE(FormatSetupFileName(name, 16, "XRA", "Race"));
}
