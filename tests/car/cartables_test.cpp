#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "car/carcatalogue.h"
#include "car/vehicleclass.h"

namespace {

std::string Lower(const char* s) {
    std::string t(s);
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return t;
}

std::string Upper(const char* s) {
    std::string t(s);
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return t;
}

}  // namespace

TEST(CarCatalogue, EveryModelIsFoundByNameAndCodeInAnyCase) {
    for (int i = 0; i < CAR_MODEL_COUNT; i++) {
        const char* name = CarName(i);
        const char* code = CarCode(i);
        ASSERT_NE(name, nullptr);
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(FindCarByName(name), i);
        EXPECT_EQ(FindCarByName(Lower(name).c_str()), i) << name;
        EXPECT_EQ(FindCarByName(Upper(name).c_str()), i) << name;
        EXPECT_EQ(FindCarByCode(Lower(code).c_str()), i) << code;
        EXPECT_STREQ(GetCarCode(Lower(name).c_str()), code);
        EXPECT_EQ(GetCarCategory(name), CarCatalogue.category[i]);
        EXPECT_EQ(GetCarFlag(name), CarCatalogue.flag[i]);
    }
}

TEST(CarCatalogue, TextsThatNameNoModelGiveNothing) {
    const std::string first = CarName(0);
    const std::string code = CarCode(0);
    const std::string cases[] = {
        "",          "No Such Car", first.substr(0, first.size() - 1),  // a prefix of a name
        first + " ",                                                    // a name with more after it
        code,                                                           // a code is not a name
    };
    for (const std::string& t : cases) {
        const char* text = t.c_str();
        SCOPED_TRACE(t);
        EXPECT_EQ(FindCarByName(text), -1);
        EXPECT_EQ(GetCarCode(text), nullptr);
        EXPECT_EQ(GetCarCategory(text), 0);
        EXPECT_EQ(GetCarFlag(text), 0);
    }
    EXPECT_EQ(FindCarByName(nullptr), -1);
    EXPECT_EQ(GetCarCode(nullptr), nullptr);
    EXPECT_EQ(FindCarByCode(nullptr), -1);
    EXPECT_EQ(FindCarByCode(""), -1);
    EXPECT_EQ(FindCarByCode((code + "X").c_str()), -1);
    EXPECT_EQ(FindCarByCode(code.substr(0, 2).c_str()), -1);
    EXPECT_EQ(FindCarByCode(first.c_str()), -1);
    EXPECT_EQ(CarName(-1), nullptr);
    EXPECT_EQ(CarCode(CAR_MODEL_COUNT), nullptr);
}

TEST(CarCatalogue, DisplayOrderShowsEveryModelOnce) {
    bool seen[CAR_MODEL_COUNT] = {};
    for (int p = 0; p < CAR_MODEL_COUNT; p++) {
        int i = CarCatalogue.order[p];
        ASSERT_LT(i, CAR_MODEL_COUNT);
        EXPECT_FALSE(seen[i]) << "model " << i << " shown twice";
        seen[i] = true;
    }
}

TEST(CarCatalogue, GroupWordsGiveTheSharedMasksInAnyCase) {
    EXPECT_EQ(FindCarGroupMask("ALL"), 0xFFFFFu);
    EXPECT_EQ(FindCarGroupMask("road"), 0x77Fu);
    EXPECT_EQ(FindCarGroupMask("Race"), 0xFF800u);
    // The three class words, in the content's order.
    const uint32_t classMasks[3] = {0x1C, 0x640, 0x38000};
    for (int w = 0; w < 3; w++) {
        const char* word = CarGroupWords[3 + w].word;
        SCOPED_TRACE(word);
        EXPECT_GE(std::string(word).size(), 3u);
        EXPECT_LE(std::string(word).size(), 7u);
        EXPECT_EQ(FindCarGroupMask(Lower(word).c_str()), classMasks[w]);
        EXPECT_EQ(FindCarByCode(word), -1);
    }
    // Codes are not group words and group words are not codes.
    for (int i = 0; i < CAR_MODEL_COUNT; i++) EXPECT_EQ(FindCarGroupMask(CarCode(i)), 0u);
    EXPECT_EQ(FindCarByCode("ALL"), -1);
    EXPECT_EQ(FindCarGroupMask("ROADS"), 0u);
    EXPECT_EQ(FindCarGroupMask("RO"), 0u);
    EXPECT_EQ(FindCarGroupMask(""), 0u);
    EXPECT_EQ(FindCarGroupMask(nullptr), 0u);
}

TEST(CarCatalogue, TrackRestrictions) {
    const uint32_t setA = (1u << 0) | (1u << 5) | (1u << 6) | (1u << 7) | (1u << 8) | (1u << 12) | (1u << 13);
    for (int i = 0; i < CAR_MODEL_COUNT; i++) {
        EXPECT_EQ(CarPassesRestrictionA(i), (setA >> i & 1u) != 0) << i;
        EXPECT_EQ(CarPassesRestrictionB(i), i < 14 || i > 18) << i;
    }
    for (int i : {-1, CAR_MODEL_COUNT, 31}) {
        EXPECT_FALSE(CarPassesRestrictionA(i)) << i;
        EXPECT_FALSE(CarPassesRestrictionB(i)) << i;
    }
}

TEST(VehicleClasses, ClassNumbersOutsideTheTableAreInvalid) {
    for (int c : {-1, 12, 1000, INT32_MIN}) {
        EXPECT_FALSE(IsValidVehicleClass(c)) << c;
        EXPECT_EQ(GetVehicleClass(c), nullptr) << c;
    }
    EXPECT_EQ(GetVehicleClass(0), &VehicleClassTable[0]);
    EXPECT_EQ(GetVehicleClass(11), &VehicleClassTable[11]);
}

TEST(VehicleClasses, RecordsHoldTheirValues) {
    InitVehicleClasses();
    const char* names[VEHICLE_CLASS_COUNT] = {"bike",       "touring car", "saloon",    "buggy",
                                              "formula",    "GT",          "hire kart", "100cc kart",
                                              "125cc kart", "250cc kart",  "F1",        "fsae"};
    // Idle speeds: 1000 rpm and 1.5, 2 and 4 times it, as float products.
    const float idle = 104.71f;
    const float idles[VEHICLE_CLASS_COUNT] = {idle,        idle,        idle,        idle,
                                              idle * 2.0f, idle * 1.5f, idle,        idle * 1.5f,
                                              idle * 1.5f, idle * 1.5f, idle * 4.0f, idle};
    for (int c = 0; c < VEHICLE_CLASS_COUNT; c++) {
        const VehicleClass& v = VehicleClassTable[c];
        SCOPED_TRACE(c);
        EXPECT_STREQ(VehicleClassName(v.name), names[c]);
        EXPECT_EQ(v.idleSpeed, idles[c]);
        bool last = c == 0 || c == 6 || c == 7 || c == 8 || c == 9 || c == 11;
        EXPECT_EQ(v.lastOption, last ? 1 : 0);
        EXPECT_LT(v.minDisplacement, v.maxDisplacement);
        EXPECT_LE(v.minGears, v.maxGears);
        EXPECT_LE(v.minCylinders, v.maxCylinders);
    }
    EXPECT_STREQ(VehicleClassName(VEHICLE_CLASS_COUNT), "");

    // Three whole rows, with every field in order.
    struct Row {
        int cls;
        float hub;
        int32_t drive;
        uint8_t opts[8];
        float dmin, dmax, speed, friction, inertia, torque, turbo, refuel, tank;
    };
    const Row rows[] = {
        {0, 0.15f, 1, {0, 1, 3, 8, 0, 1, 1, 6}, 100, 2000, 1.6f, 1.417e-10f, 8e-07f, 0.143f, 0.2f, 2, 1},
        {6, 0.0f, 1, {1, 0, 3, 3, 0, 1, 1, 1}, 50, 250, 1.6f, 1.417e-10f, 1e-06f, 0.1f, 0.2f, 2, 1},
        {10, 0.1f, 1, {0, 1, 3, 9, 0, 0, 8, 8}, 2000, 2400, 2.225f, 7.5e-11f, 4e-07f, 0.19f, 0.6f, 12.1f, 1.1f},
        {1, 0.15f, 4, {0, 1, 3, 8, 0, 0, 1, 12}, 1000, 12000, 1.6f, 1.417e-10f, 1.2e-06f, 0.143f, 0.6f, 2, 1},
    };
    for (const Row& r : rows) {
        const VehicleClass& v = VehicleClassTable[r.cls];
        SCOPED_TRACE(r.cls);
        EXPECT_EQ(v.hubMassFactor, r.hub);
        EXPECT_EQ(v.driveMask, r.drive);
        const uint8_t got[8] = {v.fixedRearAlignment, v.brakeBalanceAllowed, v.minGears,     v.maxGears,
                                v.soundOption,        v.lastOption,          v.minCylinders, v.maxCylinders};
        for (int k = 0; k < 8; k++) EXPECT_EQ(got[k], r.opts[k]) << "option byte " << k;
        EXPECT_EQ(v.minDisplacement, r.dmin);
        EXPECT_EQ(v.maxDisplacement, r.dmax);
        EXPECT_EQ(v.speedFactor, r.speed);
        EXPECT_EQ(v.frictionFactor, r.friction);
        EXPECT_EQ(v.inertiaFactor, r.inertia);
        EXPECT_EQ(v.torqueFactor, r.torque);
        EXPECT_EQ(v.turboLagDefault, r.turbo);
        EXPECT_EQ(v.refuelRate, r.refuel);
        EXPECT_EQ(v.tankFactor, r.tank);
    }
}

TEST(GripTable, HoldsTheFrictionOfEachTyreOnEachSurface) {
    InitGripTable();
    for (int t = 0; t < TYRE_TYPE_COUNT; t++) EXPECT_EQ(GripTable[t][13], 0.1f) << t;
    struct Cell {
        int tyre, surface;
        float grip;
    } cells[] = {
        {0, 0, 1.52f},  {0, 1, 1.48f},  {0, 16, 1.52f}, {1, 6, 1.34f}, {2, 3, 0.5f},  {3, 9, 1.3f},
        {4, 2, 0.7f},   {4, 12, 1.15f}, {5, 1, 1.0f},   {5, 7, 0.95f}, {6, 2, 0.85f}, {6, 3, 0.75f},
        {6, 11, 0.85f}, {7, 0, 0.9f},   {7, 8, 0.95f},  {7, 10, 0.8f}, {7, 16, 0.9f},
    };
    for (const Cell& c : cells) EXPECT_EQ(GripTable[c.tyre][c.surface], c.grip) << c.tyre << "," << c.surface;
}
