#pragma once
// The axle record: one per axle of a car (rear then front), holding the tyre
// and suspension values its wheels share and the axle's drawn wheel model,
// and the tyre type table.
//
// The operations that deal with the stored wheel values and the drawn model
// (construction, reading, the tyre model and the wheel objects) belong to the
// 3D content code, which defines them; the car code only calls them.
#include <cstdint>

#include "car/vehicleclass.h"

struct DataFile;
struct Object3D;
struct CarWheel;
class PointList2D;

// One row of the tyre type table.
struct TyreType {
    float stiffnessScale;      // scales the contact stiffness factor
    float optimumTemperature;  // degrees Celsius
    float heatingFactor;
    float wearRate;
};
extern const TyreType TyreTypeTable[TYRE_TYPE_COUNT];

struct CarAxle {
    uint8_t present;
    uint8_t frozenRotation;         // nonzero: the wheels' rotation angle is not advanced
    uint8_t tyreWarmerTemperature;  // degrees Celsius, from the setup
    uint8_t spare;
    float tyreWidth;       // m
    float rimRadius;       // m
    float rimWidth;        // m
    float kingpinAngle;    // rad
    float hubOffset;       // m
    float lowerArmLength;  // m
    float upperArmLength;  // m
    float uprightLength;   // m
    int32_t tyreType;      // 0..7
    float tyreRadius;      // m, from BuildTyreModel
    float profileRadius;   // m, from BuildTyreModel
    float rimMass;         // kg
    float rubberDensityFactor;
    float carcassFactor;
    float contactStiffnessFactor;  // N/m per Pa, from BuildTyreModel
    float radialStiffness;         // N/m, from BuildTyreModel
    float tyreDamping;             // N s/m, from BuildTyreModel
    CarWheel* wheels[2];           // left and right

    // The drawn wheel as car data describes it. Stored form, 64 bytes in
    // every version: the tyre width, rim radius, rim width and sidewall
    // height (four floats), the four style bytes (spoke count, rim style,
    // nut count, finish), two floats (spoke width, dish depth), from version
    // 251 four further style bytes (below it a float that is skipped), four
    // rim shape floats (hub radius, hub depth, lip width, lip depth), a
    // skipped float and three tread floats (groove depth, groove width,
    // shoulder radius).
    float sidewallHeight;
    uint8_t styleBytes[4];
    float spokeWidth, dishDepth;
    uint8_t extraStyleBytes[4];
    float rimShape[4];
    float tread[3];
    Object3D* wheelModel;  // owned; made by the constructor

    static constexpr int32_t EXTRA_STYLE_FROM_VERSION = 251;
    static constexpr int STORED_SIZE = 64;
    // Smallest sizes the tyre model works with (m).
    static constexpr float MIN_DIMENSION = 0.01f;

    CarAxle();
    ~CarAxle();
    CarAxle(const CarAxle&) = delete;
    CarAxle& operator=(const CarAxle&) = delete;

    // Frees the drawn wheel model's content (the model record stays).
    void ResetWheelModel();
    // Reads the stored wheel values of the car data version. A stream with
    // fewer than 64 bytes left, or a value that is not a finite number, is
    // refused (false) and the axle is left as it was.
    bool Read(DataFile* file, int32_t version);
    // Derives the tyre radius, profile radius, contact stiffness factor,
    // radial stiffness and tyre damping from the tyre's dimensions and type.
    void BuildTyreModel();
    // The tyre of the drawn model: the profile (x the distance from the
    // axle, y the offset along it, m) turned about the axle in segments
    // steps; with fewer than two profile points a box profile from the tyre
    // dimensions. False when memory ran out (the model is then empty).
    bool BuildWheelModel(const PointList2D* profile, int segments);
    // Adds the rim disc (one part "RIM") to the drawn model.
    bool BuildRimMesh(int segments);
    // The tyre model, then the tyre and the rim of the drawn model.
    bool CreateWheelObjects(const PointList2D* profile);
};
