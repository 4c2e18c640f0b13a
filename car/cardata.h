#pragma once
// The car data file "data\veh\<code>.veh" as the content tools write it: one
// record of everything the stream holds, and its writer. The reader is
// Car::InitFromData; the layout is in docs/formats.md.
#include <cstdint>

#include "base/colour.h"
#include "car/car.h"

struct CarDataAxle {
    // The stored wheel values of the axle (the drawn wheel's 64 bytes).
    float tyreWidth, rimRadius, rimWidth, sidewallHeight;
    uint8_t styleBytes[4];
    float spokeWidth, dishDepth;
    uint8_t extraStyleBytes[4];
    float rimShape[4];
    float tread[3];
    // The suspension block.
    uint8_t suspensionType;
    float travel;       // full suspension travel (m)
    float caster;       // rad
    float inclination;  // rad
    float hubOffset;    // m
    float rimMass;      // kg
};

struct CarDataContent {
    uint32_t carFlags;
    uint32_t featureFlags;
    int32_t vehicleClass;
    int32_t gearboxType;
    uint8_t drivenAxles;
    CarEngine engine;  // parameters only are written
    int32_t setupCount;
    const NamedCarSetup* setups;
    int32_t colourCount;
    const ColourConfig* colours;
    int32_t configurationCount;
    const CarConfiguration* configurations;
    Vec3f enginePosition, seatPosition, rearSeatPosition, tankPosition, componentPosition;
    float componentMass;
    Vec3f spareWheelPosition;
    float wheelAngles[4];
    float wheelbaseCorrection;
    float tankCapacity;
    float shiftTimes[3];
    uint32_t aidAvailability;
    uint8_t lightOptions[4];
    const uint8_t* lightOptionData;  // lightOptions[1] bytes
    char shortName[4];
    uint8_t wingRanges[8];
    int32_t gearCount;
    float reverseRatio;
    char modelName[8];
    Colour lightColours[CAR_LIGHT_GROUPS];
    char modelCode[4];
    int32_t frameNodeCount;
    const CarPointRecord* frameNodes;
    int32_t frameBeamCount;
    const CarLinkRecord* frameBeams;  // node indices, mass per metre, flags
    int32_t wheelCount;
    const Vec3f* wheelPositions;
    CarDataAxle axles[2];  // rear, front
    uint8_t wheelModelOptions[4];
    const Object3D* wheelObject;       // none: an empty object
    float aero[CAR_AERO_ELEMENTS][3];  // base lift, base drag, side drag
    int32_t specialPointCount;
    const CarSpecialPoint* specialPoints;
};

// Writes the car data file through a temporary that replaces path only when
// complete. False when the file could not be written or a count is beyond
// what the reader takes.
bool WriteCarData(const CarDataContent& data, const char* path);
