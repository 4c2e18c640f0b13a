#include "car/vehicleclass.h"

namespace {

const char* const ClassNames[VEHICLE_CLASS_COUNT] = {
    "bike",      "touring car", "saloon",     "buggy",      "formula", "GT",
    "hire kart", "100cc kart",  "125cc kart", "250cc kart", "F1",      "fsae",
};

// 1000 rpm in rad/s; the faster idle speeds are single-precision products of
// it with 1.5, 2 and 4.
constexpr float IDLE_1000 = 104.71f;
constexpr float IDLE_1500 = IDLE_1000 * 1.5f;
constexpr float IDLE_2000 = IDLE_1000 * 2.0f;
constexpr float IDLE_4000 = IDLE_1000 * 4.0f;

// Columns: name, hub factor, drive mask, the option bytes (fixed rear
// alignment, brake balance allowed, gears min and max, sound option, last
// option, cylinders min and max), displacement min and max, speed, friction,
// inertia and torque factors, turbo lag, refuel rate, tank factor, idle speed.
constexpr VehicleClass ClassRows[VEHICLE_CLASS_COUNT] = {
    {0,      0.15f,   1,    0,          1,      3,      8,    0,    1,    1,        6,
     100.0f, 2000.0f, 1.6f, 1.417e-10f, 8e-07f, 0.143f, 0.2f, 2.0f, 1.0f, IDLE_1000},
    {1,       0.15f,    4,    0,          1,        3,      8,    0,    0,    1,        12,
     1000.0f, 12000.0f, 1.6f, 1.417e-10f, 1.2e-06f, 0.143f, 0.6f, 2.0f, 1.0f, IDLE_1000},
    {2,       0.15f,   4,    0,          1,        3,      7,    0,    0,    1,        4,
     1000.0f, 2000.0f, 1.6f, 1.417e-10f, 1.2e-06f, 0.143f, 0.4f, 2.0f, 1.0f, IDLE_1000},
    {3,      0.15f,   4,    0,          1,        3,      8,    0,    0,    1,        4,
     400.0f, 2000.0f, 1.6f, 1.417e-10f, 1.2e-06f, 0.143f, 0.4f, 2.0f, 1.0f, IDLE_1000},
    {4,       0.1f,    1,      0,          1,      3,     8,    0,    0,    1,        12,
     1000.0f, 3000.0f, 2.225f, 1.209e-10f, 8e-07f, 0.19f, 0.6f, 8.0f, 1.1f, IDLE_2000},
    {5,       0.15f,   4,      0,          1,      3,     8,    0,    0,    1,        12,
     1000.0f, 8000.0f, 2.225f, 1.209e-10f, 8e-07f, 0.19f, 0.6f, 6.0f, 1.1f, IDLE_1500},
    {6,     0.0f,   1,    1,          0,      3,    3,    0,    1,    1,        1,
     50.0f, 250.0f, 1.6f, 1.417e-10f, 1e-06f, 0.1f, 0.2f, 2.0f, 1.0f, IDLE_1000},
    {7,     0.0f,   1,    1,          0,      3,     3,    1,    1,    1,        1,
     50.0f, 100.0f, 1.6f, 1.667e-10f, 6e-07f, 0.16f, 0.2f, 2.0f, 1.0f, IDLE_1500},
    {8,     0.0f,   1,    1,          1,      3,     8,    1,    1,    1,        1,
     50.0f, 125.0f, 1.6f, 1.667e-10f, 6e-07f, 0.16f, 0.2f, 2.0f, 1.0f, IDLE_1500},
    {9,     0.0f,   1,    1,          1,      3,     8,    1,    1,    1,        2,
     50.0f, 250.0f, 1.6f, 1.667e-10f, 6e-07f, 0.16f, 0.2f, 2.0f, 1.0f, IDLE_1500},
    {10,      0.1f,    1,      0,        1,      3,     9,    0,     0,    8,        8,
     2000.0f, 2400.0f, 2.225f, 7.5e-11f, 4e-07f, 0.19f, 0.6f, 12.1f, 1.1f, IDLE_4000},
    {11,     0.15f,   1,    0,          1,      3,      8,    0,    1,    1,        4,
     400.0f, 1000.0f, 1.6f, 1.417e-10f, 8e-07f, 0.143f, 0.2f, 2.0f, 1.0f, IDLE_1000},
};

// Rows: tyre types 0..7; columns: surface types 0..16. Surface 13 gives 0.1
// to every tyre.
constexpr float GripRows[TYRE_TYPE_COUNT][SURFACE_TYPE_COUNT] = {
    {1.52f, 1.48f, 0.6f, 0.5f, 0.55f, 0.55f, 1.36f, 1.36f, 0.6f, 1.36f, 1.36f, 0.6f, 1.52f, 0.1f, 1.52f,
     1.52f, 1.52f},
    {1.5f, 1.46f, 0.6f, 0.5f, 0.55f, 0.55f, 1.34f, 1.34f, 0.6f, 1.34f, 1.34f, 0.6f, 1.5f, 0.1f, 1.5f, 1.5f,
     1.5f},
    {1.48f, 1.44f, 0.6f, 0.5f, 0.55f, 0.55f, 1.32f, 1.32f, 0.6f, 1.32f, 1.32f, 0.6f, 1.48f, 0.1f, 1.48f,
     1.48f, 1.48f},
    {1.46f, 1.42f, 0.6f, 0.5f, 0.55f, 0.55f, 1.3f, 1.3f, 0.6f, 1.3f, 1.3f, 0.6f, 1.46f, 0.1f, 1.46f, 1.46f,
     1.46f},
    {1.15f, 1.1f, 0.7f, 0.6f, 0.65f, 0.65f, 1.05f, 1.05f, 0.7f, 1.05f, 1.05f, 0.7f, 1.15f, 0.1f, 1.15f, 1.15f,
     1.15f},
    {1.05f, 1.0f, 0.7f, 0.6f, 0.65f, 0.65f, 0.95f, 0.95f, 0.7f, 0.95f, 0.95f, 0.7f, 1.05f, 0.1f, 1.05f, 1.05f,
     1.05f},
    {1.05f, 1.0f, 0.85f, 0.75f, 0.8f, 0.8f, 0.95f, 0.95f, 0.85f, 0.95f, 0.95f, 0.85f, 1.05f, 0.1f, 1.05f,
     1.05f, 1.05f},
    {0.9f, 0.9f, 0.95f, 0.85f, 0.9f, 0.9f, 0.8f, 0.8f, 0.95f, 0.8f, 0.8f, 0.95f, 0.9f, 0.1f, 0.9f, 0.9f,
     0.9f},
};

}  // namespace

// Class 0 is part of the program's data from the start; the others are filled
// by InitVehicleClasses.
VehicleClass VehicleClassTable[VEHICLE_CLASS_COUNT] = {ClassRows[0]};

void InitVehicleClasses() {
    for (int i = 1; i < VEHICLE_CLASS_COUNT; i++) VehicleClassTable[i] = ClassRows[i];
}

bool IsValidVehicleClass(int32_t classNumber) {
    return classNumber >= 0 && classNumber < VEHICLE_CLASS_COUNT;
}

const VehicleClass* GetVehicleClass(int32_t classNumber) {
    return IsValidVehicleClass(classNumber) ? &VehicleClassTable[classNumber] : nullptr;
}

const char* VehicleClassName(uint32_t nameIndex) {
    return nameIndex < static_cast<uint32_t>(VEHICLE_CLASS_COUNT) ? ClassNames[nameIndex] : "";
}

float GripTable[TYRE_TYPE_COUNT][SURFACE_TYPE_COUNT];

void InitGripTable() {
    for (int t = 0; t < TYRE_TYPE_COUNT; t++)
        for (int s = 0; s < SURFACE_TYPE_COUNT; s++) GripTable[t][s] = GripRows[t][s];
}
