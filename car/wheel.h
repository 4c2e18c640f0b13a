#pragma once
// Wheels and tyres: the wheel record with its suspension, its sixteen tyre
// segments and their temperatures, the surface table, the hub placement of
// the suspension geometries, the tyre's thermal model and the per-wheel
// physics step (contact, pressure, grip, slip, wear, side contact,
// suspension with its end stops and damage, soft-ground drag, steering
// torque and spin). The axle record with what the wheels of one axle share,
// and the tyre type table, are in car/axle.h.
//
// Units: metres, kilograms, seconds, kelvin, joules; pressures are Pa gauge
// unless called absolute. Car coordinates: x across, y along, z up.
//
// The car hands in what the step needs of it: its orientation, the hub point,
// the brake torque, the steering torque sum, the time step, gravity and the
// car's body (a PhysicsObject: its stiffness, friction factor and damping
// serve the side contact). Nothing else of the car is read, so the car record
// can call in once it exists.
#include <cstdint>

#include "base/types.h"
#include "car/axle.h"
#include "car/physics.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"

struct DataFile;

constexpr int TYRE_SEGMENTS = 16;
constexpr int TYRE_STRIPS = 3;      // inner, middle, outer across the tread
constexpr int TYRE_TEMP_BYTES = 7;  // the three treads, air, two carcass zones, rim

// Air pressure, one atmosphere, worked out in single precision.
constexpr float TYRE_P0 = 14.7f * 6897.113f;
// Surroundings and the top of the temperature display (200 degrees C).
constexpr float TYRE_AMBIENT_K = 293.15f;
constexpr float TYRE_HOT_K = 473.15f;

// One surface type (a row for each surface index of the ground material,
// which also selects the GripTable column).
struct SurfaceType {
    float unusedValue;   // a per-surface value nothing reads; kept with the table's values
    float dragFactor;    // soft-ground drag per newton of normal force
    uint8_t loose;       // 1 on loose ground
    uint8_t unusedByte;  // likewise (the row stays 12 bytes)
    uint8_t road;        // 1 on road surfaces (skid marks, the path's road test)
    uint8_t maxDirt;     // percent of the tread that loose material may cover
};
static_assert(sizeof(SurfaceType) == 12);
extern const SurfaceType SurfaceTable[SURFACE_TYPE_COUNT];

// One strip of tread across a segment.
struct TyreStrip {
    float depth;        // m
    float treadHeat;    // J
    float surfaceHeat;  // J, the thin layer that touches the road
};

struct TyreSegment {
    TyreStrip strips[TYRE_STRIPS];
    float carcassHeat[2];  // J
    float dirt;            // 0..0.16, share of the tread covered by loose material
};
static_assert(sizeof(TyreSegment) == 48);

// Replaces every tyre value of an axle that is not a finite number by 0, the
// value of a cleared axle, and brings the tyre type into 0..7. Run once the
// axle is read and its tyre model built. (The wheel code counts a quantity
// divided by a zero value as 0, so cleared values stay numbers.)
void CheckAxleValues(CarAxle* axle);

// Suspension types.
constexpr uint8_t SUSPENSION_RIGID = 0;
constexpr uint8_t SUSPENSION_SLIDER = 1;
constexpr uint8_t SUSPENSION_SLIDER_AXIS = 2;
constexpr uint8_t SUSPENSION_SWING_ARM = 3;
constexpr uint8_t SUSPENSION_WISHBONE = 4;
constexpr uint8_t SUSPENSION_TRAILING_ARM = 5;

// How much of the wheel's physics a step runs: a coarse step (one per 10 ms,
// the suspension from its compression alone, no steering torque, wear or
// heat from the tread) or a full sub-step.
enum WheelStepMode : uint8_t {
    WHEEL_STEP_COARSE = 0,
    WHEEL_STEP_FULL = 1,
};

// What the wheel step takes of the car and of the step.
struct WheelStepInput {
    Mat3f orientation;  // the car's orientation
    Vec3f hubPoint;     // the hub, world axes relative to the car's reference position
    float brakeTorque;  // N m
    float dt;           // s, the step's time
    float invDt;        // 1 / dt
    float gravity;      // m/s^2 along z
    WheelStepMode mode;
    bool remote;               // a remote car: segment 0, no tread wear
    bool resimulating;         // a remote car stepped again, SteppingRemoteCar != 0 (no heat, wear or dirt)
    PhysicsObject* car;  // the car's body: stiffness, friction and damping of the side contact; its
                         // wall force and its pushes on touched bodies
};

// Damage states.
constexpr uint8_t DAMAGE_SOUND = 0;
constexpr uint8_t DAMAGE_DAMAGED = 2;
constexpr uint8_t DAMAGE_AT_LIMIT = 3;

// The last turn of a wheel about its steering axis, with the axis and angle
// it was made of (the wheel step makes it anew when either differs).
struct SteeringTurnCache {
    Mat3f turn;
    Vec3f axis;
    float angle;
    uint8_t valid;
};

struct CarWheel {
    // Suspension parameters.
    float staticHubHeight;
    float springRate;   // N/m
    float bumpDamping;  // N s/m
    float reboundDamping;
    float spinInertia;     // kg m^2
    float brakeTorque;     // N m, per axle from the setup
    float toeOffset;       // rad, from damage, -pi/8..pi/8
    float maxCompression;  // m
    float unsprungMass;    // kg
    // Tyre load: normal force times grip factor.
    float tyreLoad;
    float side;  // -1 left, 0 centre, +1 right
    // Tyre thermal state.
    float rimHeat;       // J
    float airHeat;       // J
    float coldPressure;  // Pa gauge, from the setup
    float airMass;       // kg
    TyreSegment segments[TYRE_SEGMENTS];
    float stripLoads[TYRE_STRIPS];  // shares of the normal load in the last step
    // Display: 0..63 between 293.15 K and 473.15 K.
    uint8_t tempBytes[TYRE_TEMP_BYTES];
    uint8_t spareTempByte;           // an eighth display byte, set with the seven; nothing reads it
    uint8_t wearBytes[TYRE_STRIPS];  // 0..7, 7 = new
    uint8_t dirtByte;                // 0..7
    // Drive.
    int32_t driven;
    int32_t axleIndex;    // 0 rear, 1 front
    int32_t carStepWord;  // kept for the car record; the wheel code neither sets nor reads it
    // Geometry.
    Vec3f nominalPosition;  // from the car data
    Vec3f basePosition;     // the nominal position unless bent
    int32_t reliefWord;     // surface relief state of the ground probe's casts
    float reliefBlend;
    float reliefHeight;
    uint8_t suspensionType;
    uint8_t spareGeometry[3];  // pads the type byte to a 4-byte boundary
    float baseArmAngle;        // rad
    float axleAngleCos;        // cosine and sine of the angle between the steering
    float axleAngleSin;        // axis and the wheel's axle
    Vec3f lowerPivot;          // pivot of the lower arm, also of the trailing arm
    Vec3f upperPivot;          // pivot of the upper arm (double wishbone)
    Vec3f upperPoint;          // top of the upright's axis (swing arm)
    float instantCentre[2];    // x and z offsets of the upper point or pivot from the lower pivot
    float trailingArmLength;
    Vec3f steeringAxis;  // unit
    Vec3f axleDirection;
    Vec3f contactOffset;  // hub to the tyre's lowest point
    Vec3f suspensionAxis;
    Vec3f hubPosition;
    // Damage.
    float compressionThreshold;  // N
    float compressionDamageRate;
    float sideThreshold;  // N
    float sideDamageRate;
    float travelOffset;  // m, bent suspension
    float upperArmShortening;
    float lowerArmShortening;
    uint8_t suspensionDamage;
    uint8_t upperArmDamage;
    uint8_t lowerArmDamage;
    uint8_t toeDamage;
    uint8_t destroyed;       // worn through or overheated
    uint8_t spareDamage[3];  // pads the five damage bytes to eight
    // Contact state.
    int32_t skidStrip;  // -2 for none
    FixVec lastSkidPoint;
    int32_t surfaceIndex;  // SurfaceTable row, GripTable column
    float steerAngle;      // rad about the steering axis
    float rotationAngle;   // rad, -32 pi..32 pi
    float peakSlip;
    float loosePeakSlip;
    float peakSlipSpare;        // a third peak slip, set to 1 with the two; nothing reads it yet
    float pressure;             // Pa gauge
    float spinSpeed;            // rad/s
    float angleStep;            // spin speed x the last time step
    float compression;          // m
    float compressionVelocity;  // m/s
    float preloadForce;         // N (anti-roll bar)
    float driveTorque;          // N m, summed during a step
    // Forces (vectors in world axes relative to the car's reference position).
    Vec3f bodyForce;  // the wheel's force on the body
    Vec3f rollingDirection;
    Vec3f previousHubPoint;
    Vec3f contactPoint;
    Vec3f deflectionVector;
    Vec3f dragAnchor;
    float combinedSlip;
    float skidValue;
    float normalForce;
    float contactWidth;
    float contactLength;
    float frictionCoefficient;
    float tyreDeflection;
    float camberSine;
    float longitudinalDeflection;
    float lateralDeflection;
    float gripFactor;
    float spareForce;  // zeroed with the contact values; nothing reads it yet
    // Flags.
    uint8_t inContact;
    uint8_t groundValid;
    uint8_t sideContact;
    uint8_t sidePlaneValid;
    // Probes and the contact planes: previous, current and in use.
    RayHit groundProbe;
    Vec3f groundPointPrev, groundPointCur, groundPoint;
    float groundFrictionPrev, groundFrictionCur, groundFriction;
    Vec3f groundNormalPrev, groundNormalCur, groundNormal;
    Vec3f sideAnchor;
    float previousSideDepth;
    RayHit sideProbe;
    Vec3f sidePointPrev, sidePointCur, sidePoint;
    float sideFrictionPrev, sideFrictionCur, sideFriction;
    Vec3f sideNormalPrev, sideNormalCur, sideNormal;
    SteeringTurnCache steeringTurn;  // not state: what the step made last

    // Sets the contact state of a fresh wheel: rotation angle pi, pressure
    // one atmosphere, no compression, no contact, no skid mark strip.
    static void Init(CarWheel* wheel);
    // New tyres at the start temperature (segment 0 only when oneSegment).
    static void InitTyre(CarWheel* wheel, const CarAxle* axle, bool oneSegment);
    // One segment standing for all sixteen becomes sixteen, and back.
    static void SpreadSegments(CarWheel* wheel);
    static void GatherSegments(CarWheel* wheel);
    static void BreakSuspension(CarWheel* wheel);
    // Whether the tyre counts as worn at a wear level 0..100.
    static bool IsWorn(const CarWheel* wheel, int level);
    static void ResetDamage(CarWheel* wheel);
    // Replaces every suspension, thermal, damage and geometry parameter that
    // is not a finite number by 0 and brings the suspension type into 0..5
    // (0, rigid, for another value). Run after a setup was applied.
    static void CheckValues(CarWheel* wheel);
    // The nominal position, 12 bytes. False (position unchanged) when the
    // stream holds fewer; a value that is not a number reads as 0.
    static bool ReadPosition(CarWheel* wheel, DataFile* file);
    // For drawing: the spin rotation (about X by pi minus the rotation angle)
    // and the steered axle frame.
    static void GetAxisMatrix(const CarWheel* wheel, Mat3f* spin, Mat3f* steer);
    // Places the hub for the current compression.
    static void UpdateGeometry(CarWheel* wheel, const CarAxle* axle);
    // Moves the suspension by its compression speed over h, within its
    // travel (stopping at either end), and places the hub.
    static void AdvanceCompression(CarWheel* wheel, const CarAxle* axle, float h);
    // The thermal step of one 10 ms car step; cooling = sqrt(air speed + 1).
    static void UpdateTemperatures(CarWheel* wheel, const CarAxle* axle, float dt, float cooling,
                                   bool oneSegment);
    // The wheel physics of one sub-step (WHEEL_STEP_FULL) or of one coarse
    // step. forceSum carries the wheel's share of the aerodynamic force in
    // and the wheel's forces out; a full step of a front wheel adds its
    // torque about the kingpin to *steeringTorque (when given). Allocates
    // nothing and calls no library function. Inputs that are not numbers are
    // taken as their neutral values (no brake, no external force, gravity
    // -9.81, the last hub point) and a state that stops being a number is
    // put back to a fresh wheel's values.
    static void Step(CarWheel* wheel, const CarAxle* axle, const WheelStepInput& input, Vec3f* forceSum,
                     float* steeringTorque);
    // The same sub-step of a car's wheels, the same bytes as Step on each in
    // the list's order (their pushes on touched bodies too), with the
    // wheels' stages taken in turns so that the processor works on several
    // wheels at once. More than kStepTogether wheels step one by one.
    static constexpr int kStepTogether = 8;
    static void StepAll(int count, CarWheel* const* wheels, const CarAxle* const* axles,
                        const WheelStepInput* inputs, Vec3f* forceSums, float* steeringTorque);
};

// Specific heat of rubber times its density, per cubic metre and kelvin.
constexpr float kTyreRubberHeat = 2000.0f * 910.0f;

// Heat capacities (J/K) of the tyre's parts. The tread's is read in every
// sub-step of every wheel, so it and the tread temperature are inline.
inline float TreadCapacity(const CarAxle* axle, float depth) {
    return depth * axle->rubberDensityFactor * kTyreRubberHeat;
}
float SurfaceCapacity(const CarAxle* axle);
float CarcassCapacity(const CarAxle* axle);
float RimCapacity(const CarAxle* axle);
float AirCapacity(const CarWheel* wheel);

// A tread temperature (K) of one strip of one segment, and so on.
inline float TreadTemperature(const CarWheel* wheel, const CarAxle* axle, int segment, int strip) {
    const TyreStrip& s = wheel->segments[segment & (TYRE_SEGMENTS - 1)].strips[strip];
    const float capacity = TreadCapacity(axle, s.depth);
    return capacity != 0.0f ? s.treadHeat / capacity : 0.0f;
}
float SurfaceTemperature(const CarWheel* wheel, const CarAxle* axle, int segment, int strip);
float CarcassTemperature(const CarWheel* wheel, const CarAxle* axle, int segment, int zone);
float AirTemperature(const CarWheel* wheel);
float RimTemperature(const CarWheel* wheel, const CarAxle* axle);
