#pragma once
// The car values the speed plan and the grip estimates of a computer driver
// read. The car record fills one of these for its knowledge records (the
// content generator fills one from per-class figures); the plan never
// reaches into the car itself, so it runs the same for a live car and for a
// car that only exists on paper.
#include <cstdint>

#include "race/aiknowledge.h"

constexpr int32_t KNOWLEDGE_WHEELS = 4;

struct KnowledgeWheel {
    int32_t axle;       // 0 rear, 1 front
    int32_t side;       // +1 right, -1 left, other both
    int32_t tyreType;   // GripTable row 0..7
    float wear;         // 0 new .. 1 worn through
    float zoneHeat[3];  // J of the three tread zones
    float zoneMass[3];  // kg-like volume of the tread zones (heat / (mass x 2000 x 910 x scale) is K)
    float currentLoad;  // N
    float staticLoad;   // N
    float radius;       // m
    float inertia;      // kg m²
};

struct KnowledgeAxle {
    int32_t leftWheel, rightWheel;  // wheel indices, -1 none
    int32_t tyreType;
    float tyreScale;       // tread zone scale of the axle's tyres
    float brakeTorque;     // N m at full brakes
    float brakeZ, brakeE;  // brake heat values
    float brakeReference;  // brake reference value
    float scrub;           // the axle's tyre scrub value (u of the cornering drag)
    int32_t diffKind;      // setup differential kind (3 locking)
    int32_t diffLocking;   // percent
    uint16_t liveLoad[2];  // setup values at bytes 36 and 38 of the axle part
};

struct KnowledgeCar {
    float mass;             // kg with fuel
    float rearShare;        // static weight share of the rear axle
    float cgHeight;         // m
    float halfWidth;        // m
    float wheelbase;        // m
    float topSpeed;         // m/s
    float tankCapacity;     // litres
    float dragCoefficient;  // N per (m/s)²
    float drivetrainFactor;
    float engineMaxForce;                 // the engine's largest drive value
    float shiftUpSpeed;                   // rad/s
    float frictionTorque;                 // N m at the shift-up speed
    int32_t driveLayout;                  // 1 rear driven, 2 front driven, other both
    float downforceRear, downforceFront;  // N per (m/s)²
    float loadTransfer[2];                // rear, front
    float tyreFactor[2];                  // cornering drag factor on smooth (0) and rough (1) ground
    KnowledgeWheel wheels[KNOWLEDGE_WHEELS];
    KnowledgeAxle axles[2];  // 0 rear, 1 front
};

// Fills the values of a plain car of mass kg with a tyre type and a top
// speed: the same figures the content uses where no car record is at hand.
void MakeKnowledgeCar(KnowledgeCar* car, float mass, int32_t tyreType, float topSpeed, float halfWidth,
                      float wheelbase, float downforce, int32_t driveLayout);

// The current world's pit-lane values for a side line's plan: its pit speed
// limit (km/h, 255 without a world or zones) and whether a point lies in one
// of its speed-limit zones.
int32_t WorldPitSpeedLimit();
bool InWorldSpeedLimitZone(const FixVec& point);
