#pragma once
// The program-wide tables of car physics that are filled once at start-up and
// never change afterwards: the twelve vehicle classes (engine limits and
// constants per kind of vehicle) and the grip table (friction of each tyre
// type on each surface type).
#include <cstdint>

constexpr int VEHICLE_CLASS_COUNT = 12;

// One kind of vehicle. Car data names its class by number (0..11).
struct VehicleClass {
    uint32_t name;                // index of the display name (VehicleClassName)
    float hubMassFactor;          // mass of each wheel hub as a share of the engine's mass
    int32_t driveMask;            // driven-axle mask a setup gets; 4 keeps the car data's mask
    uint8_t fixedRearAlignment;   // 1: locked rear differential, rear toe and cambers fixed at 0
    uint8_t brakeBalanceAllowed;  // 0: a setup's brake balance is forced to 0 and not offered
    uint8_t minGears;             // clamp of the gear count when a setup is applied
    uint8_t maxGears;
    uint8_t soundOption;   // read by the car sound code
    uint8_t lastOption;    // not read by the car simulation
    uint8_t minCylinders;  // clamp of the engine's cylinder count
    uint8_t maxCylinders;
    float minDisplacement;  // cc, clamp of the engine's displacement
    float maxDisplacement;
    float speedFactor;      // scales the engine's characteristic speed
    float frictionFactor;   // engine friction per cc squared per cylinder
    float inertiaFactor;    // engine inertia scale
    float torqueFactor;     // peak torque per cc
    float turboLagDefault;  // turbo lag of an engine whose car data leaves it 0
    float refuelRate;       // fuel added per unit of pit time
    float tankFactor;       // scales the tank's box when car data gives no capacity
    float idleSpeed;        // rad/s; 104.71 is 1000 rpm
};
static_assert(sizeof(VehicleClass) == 60);

// Class 0 holds its values from program start; InitVehicleClasses fills
// classes 1 to 11 and must run before any car is created.
extern VehicleClass VehicleClassTable[VEHICLE_CLASS_COUNT];
void InitVehicleClasses();

// True for the class numbers 0..11 that car data may name; any other number
// makes the car data invalid.
bool IsValidVehicleClass(int32_t classNumber);
// The class of that number, or null when the number is not valid.
const VehicleClass* GetVehicleClass(int32_t classNumber);
// "bike", "touring car", ... for a record's name index; "" when out of range.
const char* VehicleClassName(uint32_t nameIndex);

// Grip: the friction coefficient of a contact, by the tyre type of the
// wheel's axle (row 0..7) and the surface type of the ground under it
// (column 0..16, the same index that selects the surface table's row).
constexpr int TYRE_TYPE_COUNT = 8;
constexpr int SURFACE_TYPE_COUNT = 17;
extern float GripTable[TYRE_TYPE_COUNT][SURFACE_TYPE_COUNT];
void InitGripTable();
