#pragma once
// The simulated car: a rigid body (kind 1) that owns its engine, its wheels,
// two axle records, four aerodynamic elements, its setup in use, the race
// control state and a list of up to 16 dents. Built by the constructor and
// filled from car data (car/cardata.cpp); its setup is applied by
// car/carapply.cpp, its mass built by car/carmass.cpp, its placement, reset
// and repair are car/carplace.cpp, its network records car/carnet.cpp; its
// step and drivetrain car/carstep.cpp, its laps car/carlaps.cpp, remote and
// standalone stepping car/carremote.cpp; the world step car/worldstep.cpp.
//
// Axes: the orientation's columns are the car's right (X), forward (Y) and
// up (Z) axes in world space. Units are metres, seconds, kilograms.
#include <cstddef>
#include <cstdint>

#include "base/colour.h"
#include "base/floatmath.h"
#include "base/types.h"
#include "car/axle.h"
#include "car/carrecords.h"
#include "car/carsetup.h"
#include "car/engine.h"
#include "car/physics.h"
#include "car/wheel.h"

struct DataFile;
struct Object3D;

constexpr int CAR_MAX_WHEELS = 5;
constexpr int CAR_MAX_DENTS = 16;
constexpr int CAR_MAX_CONFIGURATIONS = 16;
constexpr int CAR_CONFIG_NAME_LEN = 12;
constexpr int CAR_MAX_DEFAULT_SETUPS = 32;
constexpr int CAR_MAX_COLOUR_SETS = 32;
constexpr int CAR_MAX_FRAME_NODES = 256;
constexpr int CAR_MAX_FRAME_BEAMS = 512;
constexpr int CAR_LIGHT_OPTION_DATA = 144;
constexpr int CAR_LIGHT_GROUPS = 8;
constexpr int CAR_INPUTS = 18;
constexpr int CAR_AERO_ELEMENTS = 4;
constexpr int CAR_GEARS = 9;  // reverse, neutral, up to seven forward
// Lap data output of a car (race/lapdata_live.h): off, armed for its next
// lap, writing this lap.
enum LapDataState : uint8_t { LAP_DATA_OFF = 0, LAP_DATA_ARMED = 1, LAP_DATA_WRITING = 2 };

// Control input indices.
constexpr int INPUT_STEER = 0;
constexpr int INPUT_THROTTLE = 1;
constexpr int INPUT_BRAKE = 2;
constexpr int INPUT_SHIFT_UP = 3;    // 1 while the driver asks for the next gear up
constexpr int INPUT_SHIFT_DOWN = 4;  // 1 while the driver asks for the next gear down
constexpr int INPUT_IGNITION = 5;
constexpr int INPUT_CLUTCH = 11;
constexpr int INPUT_HANDBRAKE = 12;
constexpr int INPUT_PIT_LIMITER = 16;
constexpr int INPUT_TRACTION_SWITCH = 17;
// The driver's look, a 3-bit value the movement record carries: 4 and 5 a
// little and far to the left, 6 and 7 a little and far to the right, any
// other value ahead.
constexpr int INPUT_LOOK = 8;
// The horn: 0 silent, else the horn sound 1..5 (the driver's horn type + 1)
// while it sounds.
constexpr int INPUT_HORN = 9;
constexpr int CAR_HORN_SOUNDS = 5;
// The view ramps of a car: x, y, z and the look angle.
constexpr int CAR_VIEW_RAMPS = 4;
constexpr int VIEW_RAMP_X = 0, VIEW_RAMP_Y = 1, VIEW_RAMP_Z = 2, VIEW_RAMP_LOOK = 3;
// The followed point stands this far (m) above the car's reference position.
constexpr float VIEW_RAMP_HEIGHT = 1.0f;
// The look angle reaches its target in this time (s).
constexpr float VIEW_LOOK_TIME = 0.15f;
// The switch inputs a car remembers between steps (it acts on their rise).
constexpr uint8_t SWITCH_IGNITION = 1, SWITCH_PIT_LIMITER = 2, SWITCH_TRACTION = 4;
constexpr uint16_t STEER_CENTRE = 32768;

// Car::shiftState bits.
constexpr uint8_t SHIFT_UP_HELD = 1;
constexpr uint8_t SHIFT_DOWN_HELD = 2;
constexpr uint8_t SHIFT_UP_UNDER_WAY = 4;  // the lever waits for the clutch
constexpr uint8_t SHIFT_DOWN_UNDER_WAY = 8;

// Car flags of the car data.
constexpr uint32_t CARF_NO_MIRROR = 0x2;
constexpr uint32_t CARF_SPARE_WHEEL = 0x4;
constexpr uint32_t CARF_REAR_TAKES_FRONT_TYRE = 0x10;
constexpr uint32_t CARF_TRANSVERSE_ENGINE = 0x40;
constexpr uint32_t CARF_ENGINE_AXIS_POSITIVE = 0x80;
constexpr uint32_t CARF_FRONT_PASSENGER = 0x100;
constexpr uint32_t CARF_FRAME_FLAGGED = 0x200;
constexpr uint32_t CARF_REAR_SEATS = 0x400;
constexpr uint32_t CARF_FRAME_FIXED_A = 0x800;
constexpr uint32_t CARF_FRAME_FIXED_B = 0x1000;
constexpr uint32_t CARF_WING_VERTICAL = 0x2000;
constexpr uint32_t CARF_WHEELBASE_CORRECTION = 0x4000;
constexpr uint32_t CARF_FRONT_ANTI_ROLL = 0x8000;
constexpr uint32_t CARF_REAR_ANTI_ROLL = 0x10000;
constexpr uint32_t CARF_DASH_LIGHT_0 = 0x40000;
constexpr uint32_t CARF_TANK_CAPACITY = 0x80000;
constexpr uint32_t CARF_ONE_DAMPER = 0x100000;
constexpr uint32_t CARF_OPEN_DIFFS = 0x200000;
constexpr uint32_t CARF_COAST_AS_POWER = 0x400000;
constexpr uint32_t CARF_ROOFLESS_DRAG = 0x800000;
constexpr uint32_t CARF_PIT_LIMITER = 0x40000000u;
constexpr uint32_t CARF_FEATURE_FLAGS = 0x80000000u;
// Feature flags.
constexpr uint32_t FEATURE_ANTI_LOCK = 0x1;
constexpr uint32_t FEATURE_LIGHTS_CORRECTED = 0x1000000;

// One aerodynamic element (0 rear wing, 1 front wing, 2 undertray, 3 body).
struct CarAeroElement {
    uint8_t flags;  // bit 0 active; bits 1-2 the vertical part is kept apart
    uint8_t spare[3];
    float wingAngle;  // rad
    float baseLift;   // lift factor (negative: downforce)
    float baseDrag;   // drag factor
    float sideDrag;
    float lift, drag;  // coefficients in use
    float wakeSensitivity;
    Vec3f position;
    Vec3f force;
    Vec3f verticalPart;
    Vec3f airVelocity;
};

// A dent: the contact point it happened at, its depth (0..255 for 0 .. half
// the wheelbase) and its packed direction (three 5-bit signed components:
// bits 11-15 lateral, 6-10 longitudinal, 1-5 vertical, each value / 15).
constexpr int CAR_DAMAGE_POINTS = 64;
struct CarDent {
    uint8_t point;
    uint8_t depth;
    uint16_t direction;
};
static_assert(sizeof(CarDent) == 4);
Vec3f UnpackDentDirection(uint16_t packed);

// A marked point of the car's model: kinds 1..3 axle anchors, 6 rear wing,
// 7 front wing, 8 undertray, 9 body.
constexpr int CAR_MAX_SPECIAL_POINTS = 16;
struct CarSpecialPoint {
    uint8_t kind;
    uint8_t spare[3];
    Vec3f position;
};
static_assert(sizeof(CarSpecialPoint) == 16);
// The configuration name that stands for a car without its roof.
constexpr const char* CAR_ROOFLESS_CONFIGURATION = "OPEN";

// One configuration of the car data.
struct CarConfiguration {
    char name[CAR_CONFIG_NAME_LEN];
    int32_t value;
};
static_assert(sizeof(CarConfiguration) == 16);

// The compact state copied into event and contact packets.
struct CarStateSummary {
    uint8_t travelDirection;  // 256 per turn, 0 when standing
    uint8_t heading;          // 256 per turn
    uint8_t speed;            // m/s, at most 200
    uint8_t height;           // 1/4 m, 0..240
    uint16_t x, y;            // 1/16 m
};
static_assert(sizeof(CarStateSummary) == 8);

// One car's half of a car-to-car contact packet.
struct CarContactRecord {
    uint8_t playerId;
    uint8_t infoFlags;
    uint8_t zero;
    int8_t steering;  // degrees
    uint8_t pedals;   // throttle high nibble, brake low nibble
    uint8_t clutchHandbrake;
    uint8_t gear;  // high nibble gear - 1 (reverse 15)
    uint8_t speed;
    uint8_t travelDirection;
    uint8_t heading;
    int8_t forwardAccel;
    int8_t sideAccel;
    uint16_t x, y;  // 1/16 m
};
static_assert(sizeof(CarContactRecord) == 16);

// The state of a car that crosses the network to other peers.
struct CarConditionWheel {
    uint8_t travelOffset;
    uint8_t armShortening[2];
    int8_t bentToe;
    uint32_t temperatures;  // treads, air, destroyed flag
    uint32_t wear;          // dirt, wear, carcass, rim
};
static_assert(sizeof(CarConditionWheel) == 12);
struct CarConditionRecord {
    uint8_t type;  // 2
    uint8_t playerId;
    uint8_t engineHealth;
    uint8_t clutchHeat;
    uint8_t fuel;
    uint8_t zero[3];
    CarConditionWheel wheels[4];
};
static_assert(sizeof(CarConditionRecord) == 56);

// The movement record of a car driven from elsewhere (applied by the remote
// stepping; kept in the car as it arrived).
struct CarMovementRecord {
    uint8_t bytes[68];
};
static_assert(sizeof(CarMovementRecord) == 68);
// Whether a received record could be a car's: its position within the
// world's limits (WorldPositionInLimits), its speed and angular momentum
// finite, not negative and below what any car reaches. Car::StepRemote
// takes no other.
bool MovementRecordInLimits(const CarMovementRecord* record);

// The body of a reset request ('P').
struct CarResetRecord {
    uint8_t type;
    uint8_t playerId;
    uint8_t looseGround;
    uint8_t moved;
    int32_t node;
    float lateral;
    FixVec position;
};
static_assert(sizeof(CarResetRecord) == 24);
static_assert(offsetof(CarResetRecord, position) == 12);

// The race state record the host sends for one car.
struct CarRaceStateRecord {
    uint8_t control[4];
    uint16_t controlValue;
    uint8_t split[2];
    int32_t laps;
    int32_t raceTime;
};
static_assert(sizeof(CarRaceStateRecord) == 16);

// What remains of a car's step after its start (Car::StepBegin).
enum CarStepRest : uint8_t {
    CAR_STEP_DONE = 0,     // nothing: held, asleep or without records
    CAR_STEP_COAST = 1,    // a remote car out of contacts coasts on (StepCoast)
    CAR_STEP_PHYSICS = 2,  // the physics (StepPhysics) and the end (StepEnd)
};

// What the multiplayer session keeps in a car: the values its game packets
// write (sound values, switch bits, driver swap marks, the race control
// message, penalties) and the hand-over state of game message 74.
struct CarSessionValues {
    uint8_t soundValue;   // 0..5
    uint8_t soundValue2;  // 0..1
    uint8_t switchBits;   // four bits
    uint8_t stateByte;
    uint8_t penaltyFlag;  // cleared by every penalty packet
    uint8_t raceStatus;   // 2 and 3 are read by the pit-stop rule
    uint8_t statusByte;
    uint8_t setFromPacket;
    uint8_t requiredStopMade;
    uint8_t wantedBy;   // UCID, 255 none
    uint8_t offeredTo;  // UCID, 255 none
    uint8_t eventPending;
    uint8_t events[4];
    uint16_t value16;
    uint16_t swapTimer;
    uint32_t words[3];
    uint32_t playerValue;
    uint32_t totalTimePenalty;  // hundredths
    uint32_t lastRaceTime;      // hundredths, of the last lap
    uint32_t placements;        // placements on the track
    uint8_t lastNotice[4];      // the host's last notice about the car's player
    char label[64];             // the race control message
};

// The send state of a car's state packets: when the last went out (race
// time, hundredths), the resend budget (1/256 hundredths; 32768 after a
// send), the change score the car step adds its control input changes to
// and takes off the budget, the state bytes and the packet last sent, and
// the three latched event values.
constexpr int32_t CAR_SEND_BUDGET_FULL = 32768;
struct CarSendState {
    uint32_t lastSendTime;
    int32_t budget;
    int32_t changeScore;
    uint8_t lastBytes[4];  // state bytes A..D last sent
    uint8_t latched[3];
    uint8_t sentOnce;
    uint16_t lastInputs[3];  // steer, throttle, brake of the last step
    uint16_t spare;
    uint8_t lastPacket[68];
};

class Car : public PhysicsObject {
public:
    Car();
    ~Car() override;

    int GetKind() override;
    bool IsLocallySimulated() override;
    void CastPointsAtObjectLegacy(WorldObject* object, uint8_t upper, uint8_t positiveY,
                                  uint8_t other) override;
    void CastPointsAtObject(WorldObject* object, uint8_t upper, uint8_t positiveY, uint8_t other) override;
    void TestPointsFacing(PhysicsObject* other, const FixVec* direction) override;
    void TestAllPoints(PhysicsObject* other) override;
    void TestFlatGround() override;
    void UpdateContactPoints() override;
    void Step(float dt, float gravity) override;
    void PreStep(float dt) override;
    void PostStep() override;

    // ---- the step and its drivetrain (car/carstep.cpp)
    // Step runs these in order. The start (the timing of remote records,
    // gears, switches, handbrake and sleep) and the end (the post-step with
    // its travel report, skid marks, smoke, the wall event and the reference
    // point) may read and write what the race and the other cars share; the
    // physics between them (pedals, aerodynamics, engine, wheels and body in
    // their sub-steps, tyre temperatures) reads and writes this car alone and
    // pushes other bodies only through PushBody, so the world step runs it
    // for many cars side by side.
    CarStepRest StepBegin(float dt);
    void StepCoast();
    void StepPhysics(float dt, float gravity);
    void StepEnd();
    void StepSteering(float h);
    void SetSteeringDirect();
    void UpdateWheels(float h, int simplifiedPass, float gravity);
    // The engine's torque through the centre and axle differentials into
    // the wheels' drive torques, and the anti-roll bars' preloads.
    void SplitDriveTorque(float h);
    void UpdateABS(float dt);
    void CheckBrakeLock();
    float GetDriveRatio() const;
    int AutoShiftDecision(float engineSpeed) const;
    // The gearbox of one step: a shift input's rising edge asks for the
    // next gear up or down, the automatic gears ask by themselves, and the
    // selected gear is engaged by the clutch rules of the gearbox type.
    void StepGearbox();
    // The gear one step up (direction 1) or down (-1) from the selected
    // gear by the gearbox type's order; the selected gear when none is.
    int NextGear(int direction) const;
    // Takes gear as the selected gear and starts the change.
    void SelectGear(int gear);
    // The automatic gears' request of this step: a gear, or -1 for none.
    int AutoShiftRequest();
    // While the gearbox still holds a shift input of that direction or
    // changes gear that way.
    bool ShiftInProgress(bool up) const;
    int InputActivity() const;
    // 1 on the 100th step in a row at rest with the engine off and nothing
    // of the active list touching the car (the count then starts again).
    int CountStillSteps();
    void UpdateStarter();
    // A wheel's skid mark of this step (ends its strip when there is none).
    void LaySkidMark(CarWheel* wheel, float weight);
    // Smoke from a wheel whose tread is hotter than twice its optimum, or
    // dust from one sliding on dusty ground.
    void PuffTyreSmoke(int wheelIndex);
    // Dents the body where a contact point's peak force of the step was
    // harder than the body takes unharmed (a car with a driver only).
    void ApplyContactDamage();

    // ---- laps, splits, stops and false starts (car/carlaps.cpp)
    void OnPathMarker(int checkpoint);
    int CrossCheckpoint(int checkpoint);
    void StartLapTimer();
    // Fewer than three wheels touch ground that is no road.
    bool LineCrossingValid() const;
    int DetectStopped();
    void StepLampTimers();
    void SendFalseStartNotice(int slot);
    void SendFalseStartPenalty(int slot);

    // ---- remote and standalone stepping (car/carremote.cpp)
    // Applies a movement record made at step n and re-runs the steps since;
    // a record out of limits (MovementRecordInLimits) changes nothing.
    void StepRemote(const CarMovementRecord* record, int32_t n);
    void ExtrapolateStep();
    // Whole steps for the frame time of a garage or preview car, at most
    // 100 ms caught up.
    void StepStandalone(int32_t frameMs);
    // The record a remote peer applies (what the car state packet sends).
    void WriteMovementRecord(CarMovementRecord* record) const;

    // ---- record operations (car/car.cpp)
    void UpdateMassWithFuel();
    int FindPlayer();  // the race slot whose car this is, -1 when none
    void PrepareForStart();
    int AddDent(const CarDent& dent);
    void SendEventOnce(int k);
    void SendCarMessage(uint8_t code, const uint8_t data[8]);
    void WriteStateSummary(uint8_t out[8]) const;
    void WriteContactRecord(uint8_t out[16], uint8_t firstByte) const;
    void SetPosition(const FixVec& position);
    float SteerInputToAngle(uint16_t input) const;
    float AxialComponent() const;
    void EndSkidMarks();
    void MarkFinished();
    void MarkQualifyingOver();
    void MarkDisqualified();
    void AdvancePenaltyState();
    void IdleUpdate();
    void UpdateReferencePoint();
    // Every step: with smooth set, the position ramps head for the car's
    // point leadTime seconds ahead at its velocity and the look ramp for
    // the driver's look angle, all advanced by dt; without it they are set
    // where the car is (moving with it) and on the look angle.
    void UpdateViewRamps(float dt, int smooth, float leadTime);
    // The look angle the driver's look input asks for (radians, left positive).
    float LookTarget() const;

    // ---- mass model (car/carmass.cpp)
    void BuildMassModel(int mode);
    void AddMassBox(const MassElement& box, int mode);
    void AddBeamMass(const FixVec& a, const FixVec& b, CarLinkRecord* beam, int mode);
    void AddSeatMass(float x, float y, float z, float size, int mode);
    void AddPersonMass(float x, float y, float z, int mode);
    void ApplyAddedMass(float kg);

    // ---- setups (car/carapply.cpp)
    void ApplySetup(int reapply);
    int GetMaxSteerLock() const;
    void GetTyreTypeRange(int* first, int* last) const;
    void GetTyrePressureRange(int axle, int* low, int* high) const;
    void GetRideHeightRange(int axle, float* low, float* high) const;
    float GetMaxVerticalLoad() const;
    void GetBrakeTorqueRange(float* low, float* high) const;
    void ComputeSetupRanges(float* springMin, float* springMax, float* damperMin, float* damperMax,
                            float* antiRollMax) const;
    void GetFeatureFlags(bool* frontPassenger, bool* rearPassengers) const;
    void SumAxleLoads(float* rear, float* front) const;
    void GetRollStiffness(float* rear, float* front) const;
    void ApplyHandicaps();
    void ApplyIntakeRestriction(int percent);
    void ApplyPlayerAids(uint32_t optionFlags);
    void UpdateSteeringRates();
    void UpdateDashLights();
    void StrutGeometry(CarWheel* wheel);
    bool IsNotFormulaClass() const;

    // ---- placement, reset, repair (car/carplace.cpp)
    void PlaceOnTrack(float heading, int reset, int longProbe);
    void ResetRaceState();
    void ResetDriveState();
    int CanReset() const;
    void BuildResetRecord(CarResetRecord* record, uint8_t playerId) const;
    int ResolvePathPosition(CarResetRecord* record, int ignoredSlot) const;
    void Repair(int tyreWearLevel, int repairEngine);
    void ApplyDents();
    void SaveShape();
    void RestoreShape(int restoreModel);
    void FitWornTyres(int level);
    void MarkAxleTyresWorn(int axle);
    void SetFuelPercent(int percent);

    // ---- creation from car data (car/cardata.cpp)
    int InitFromData(DataFile* file, int32_t version, uint32_t mirror, int32_t callerA, int setupIndex,
                     const CarSetup* setup, int colourIndex, const ColourConfig* colours, const char* plate,
                     int headerOnly);
    int ReadFrame(DataFile* file, int32_t version);
    int LoadEngineFile();
    void SetShiftTimes();

    // ---- model and network records (car/carnet.cpp)
    int LoadModel();
    void UnloadModel();
    // The car becomes simulated here, or driven from elsewhere. Each is
    // taken once: a car that already is what it is asked to become keeps
    // its tyres as they are.
    void MakeLocal();
    void MakeRemote();
    // A remote car's tyre is one segment that stands for all sixteen: the
    // axles' tread and carcass factors and the segments' heat go over to
    // segment 0 (gathered), or back over sixteen (spread). Nothing when the
    // tyres already are so.
    void GatherTyres();
    void SpreadTyres();
    void PackCondition(CarConditionRecord* record, uint8_t playerId) const;
    void UnpackCondition(const CarConditionRecord& record);
    void SetRaceState(const CarRaceStateRecord& record, int flag);
    int FlushTravelReport();
    // One call of the path following while the car drives against the path:
    // the wrong-way counter grows by 1 (neutral or a light throttle), 3 or
    // 6; crossing 15 warns, 45 sends the host's action (3 for a computer
    // driver) and 60 sends it to everyone.
    void CheckWrongWay(int hostAction, bool computerDriver);

    // ---- identity and car data
    char code[4];  // catalogue code, the file names' key
    uint32_t carFlags;
    uint32_t featureFlags;
    int32_t vehicleClass;
    char modelCode[4];
    char shortName[4];
    char modelName[8];
    uint8_t wingRanges[8];  // rear min, max, offset, spare; front min, max, offset, spare
    int32_t plateSlot;
    char plate[8];
    uint32_t mirrorFlag;
    int32_t callerValues[2];
    uint32_t remote;
    uint8_t displayOnly;
    uint8_t editorByte;
    uint8_t hasDriver;  // the mass model counts a driver
    uint8_t spareIdentity;

    // ---- mass model
    Mat3f emptyInertia;
    Vec3f emptyCentre;
    float emptyMass;
    Vec3f sprungCentre;
    float sprungMass;
    Vec3f baseCentre;  // whole car with occupants, before the added mass
    float baseMass;
    Mat3f baseInertia;
    Vec3f baseSprungCentre;
    float baseSprungMass;
    float frameMass, seatMass, occupantMass, hubMass, wheelMass, massWithoutOccupants;
    Vec3f massMoments;
    Vec3f passengerPositions[4];
    Vec3f centreOfGravity;

    // ---- fuel
    float fuel;          // litres
    float tankCapacity;  // litres
    Vec3f tankSize;      // half extents
    Vec3f tankPosition;  // in use
    float stepFuelUse;
    float stepClutchTarget;  // the clutch target of the step's start, for its physics
    BodyPushLog pushes;      // the world step's log of this car's pushes (see pushLog)
    int32_t travelCounter, fuelUseCounter;
    uint8_t travelReportSent;

    // ---- car data positions and values
    Vec3f enginePosition, eyePosition, seatPosition, rearSeatPosition, tankDataPosition;
    Vec3f componentPosition;
    float componentMass;
    Vec3f spareWheelPosition;
    float wheelAngles[4];
    float wheelbaseCorrection;
    float shiftTimes[3];  // clutch hold, throttle cut, blip (s)
    uint32_t aidAvailability;
    uint8_t lightOptions[4];
    uint8_t lightOptionData[CAR_LIGHT_OPTION_DATA];
    Colour lightColours[CAR_LIGHT_GROUPS];
    int32_t configurationCount;
    CarConfiguration configurations[CAR_MAX_CONFIGURATIONS];

    // ---- frame
    int32_t frameNodeCount;
    CarPointRecord* frameNodes;
    int32_t frameBeamCount;
    CarLinkRecord* frameBeams;

    // ---- setups and colours
    int32_t defaultSetupCount;
    NamedCarSetup* defaultSetups;
    int32_t setupIndex;  // -1: the player's own
    CarSetup ownSetup;   // the player's setup when setupIndex is -1
    CarSetup* setup;     // in use
    int32_t colourSetCount;
    ColourConfig* colourSets;
    int32_t colourIndex;
    ColourConfig ownColours;
    ColourConfig* colours;  // in use
    float liveBrakeBalance, liveAntiRoll[2];
    // The setup the pit instructions ask for: the next pit stop installs it
    // in place of the one in force (*setup), which it equals until edited.
    CarSetup liveSetup;

    // ---- drivetrain and derived values
    CarEngine engine;
    uint32_t gearboxType;
    uint32_t gearCount;
    float gearRatios[CAR_GEARS];
    float frontTorqueShare;
    float finalDrive;
    float driveSplit[3];  // efficiency, rear factor, front factor
    uint8_t drivenAxles;
    uint8_t absFitted;
    uint8_t fixedRearAlignment;
    uint8_t noRoof;
    uint8_t handicaps[3];  // added mass, its position, intake restriction applied
    uint8_t diffActive[2];
    uint8_t spareDrive[3];
    uint32_t aids[5];  // automatic shifting, clutch hold, automatic gears, automatic clutch, brake help
    uint32_t dashLights;
    float wheelbase;
    float halfWidth;
    float lowestPoint;
    float rideReference;
    float estimatedTopSpeed;
    float wheelRadiusRatio;
    float steeringInertia, steeringDamping, steeringStiffness, steeringResponse;
    float aeroTotals[4];  // drag, lift, base drag, base lift
    Vec3f engineAxis;
    float axlePosition[2];  // longitudinal positions, rear and front
    float axleHeight[2];    // hub heights, rear and front
    float frontSteerOffset;

    // ---- wheels and axles
    int32_t wheelCount;
    CarWheel* wheels;
    CarAxle axles[2];
    uint8_t axleSuspension[2];  // suspension type per axle (car data)
    uint8_t spareAxle[2];
    float axleTravel[2];       // full suspension travel (m)
    float axleCaster[2];       // rad
    float axleInclination[2];  // rad
    float axleTrack[2];        // m
    float axleHubOffset[2];    // m
    CarAeroElement aero[CAR_AERO_ELEMENTS];
    int32_t specialPointCount;
    CarSpecialPoint specialPoints[CAR_MAX_SPECIAL_POINTS];
    uint8_t wheelModelOptions[4];
    Object3D* wheelObject;
    PointRecordList pointList;

    // ---- controls, motion summary
    uint16_t inputs[CAR_INPUTS];
    uint8_t lastInput;
    uint8_t gear, selectedGear, ignition;
    uint8_t lamps[3];
    uint8_t indicator;
    float steer[4];
    float brake, handbrake;
    float speed;
    Vec3f angularVelocity;
    Vec3f acceleration;
    Vec3f gForce;
    Vec3f wind;
    Vec3f filteredForce;
    float bodyAirspeed;
    Vec3f wakeVelocity, wakeDirection;
    float wakeRadius, wakeLength, wakeFront, slipstream;
    float tractionFactor, limiter;
    uint8_t infoFlags;
    uint8_t reSimulating;  // the world step re-runs a remote car's steps
    uint8_t simplified;    // coarse stepping of a remote car
    uint8_t tyresGathered;  // each tyre is one segment standing for its sixteen (GatherTyres)
    uint8_t aidsOff;
    // Steering and drivetrain state of the step.
    float steerTargets[3];  // previous and new target of the step, target of the sub-step
    float steeringTorque, steeringTorqueMean;
    float bikeRollRate;
    float turnRadius;
    int32_t turnDirection;      // 0 straight, 1 left, 2 right
    float clutchShaftSpeed[2];  // absolute, signed
    float enginePower;
    float absReference;
    uint8_t absRelease[4];
    uint8_t wheelBrakeAdd[4];
    // Clutch hold, throttle cut, ignition cut, blip and brake limiter time left (s).
    float shiftTimers[5];
    uint8_t revMatchCut;
    uint8_t lastGear;
    uint8_t gearChanges;
    uint8_t switchInputs;     // SWITCH_* bits: the switch inputs the last step saw held
    uint8_t pitLimiterSpeed;  // km/h the pit limiter switch asks for
    // SHIFT_* bits: the shift inputs the last step saw held (only their
    // rising edge asks for a gear) and the change under way.
    uint8_t shiftState;
    uint8_t autoShiftHold;  // steps before the automatic gears choose again
    uint8_t spareStep[1];
    int32_t stillSteps;
    // Blink timers (ms): the indicators' 1000 ms cycle and the pit limiter
    // lamp's 300 ms cycle while a limit is in force.
    int32_t lampTimers[2];
    float recordAge;
    int32_t standaloneClock[2];  // elapsed and simulated ms
    int32_t smokeCounters[CAR_MAX_WHEELS];
    float fuelAtLapStart;
    int32_t countedLaps;
    float fuelUsedTotal;

    // ---- race control
    uint32_t beforeStart;
    uint32_t lapDataState;  // LapDataState
    uint32_t nextSplit;
    int32_t lastLapTime, lapStart, raceStart, raceTimeAtLap, raceTime;
    uint16_t lapsCompleted;
    uint8_t finished, raceComplete, stopped, held, warmUp, pitState, penalty, falseStartPenalty;
    uint8_t lapLine, pitLimiter, falseStartHandled, holdState, remoteBrakeHold, stoppedIdle;
    uint8_t hotLapEvents, wheelsFlagged, recentlyReset, wrongWayCount;
    uint8_t pathLearning;  // the driven line darkens the path's rubber points ("Update Path ")
    int32_t stopStep, activeStep, lapTimeDisplay, inputActivity, requestWord, timingWord;
    int32_t splitTimes[4];
    int32_t lapTimeDifference;
    float lastLapDistance, lapDistance;
    int32_t stepCounter, earliestRecordStep;
    int32_t raceStateWord, recordState, lastRecordStep;
    int32_t stepDistance;  // 16.16, this step's travel
    int64_t odometer;      // 16.16, the car's whole travel: no session drives it past 2^47 m
    uint64_t trip;
    FixVec referencePoint;
    Vec3f referenceOffset;  // car frame
    FixVec resetPosition;
    char statusTag[24];
    Colour statusColour;
    CarMovementRecord lastRecord;
    // The view's smoothed follow of the car: x, y and z (VIEW_RAMP_HEIGHT
    // above the car) of a point a lead time ahead, in metres, and the
    // driver's look angle (radians, to the left positive).
    CubicRamp viewRamps[CAR_VIEW_RAMPS];

    // ---- damage
    int32_t dentCount;
    uint32_t rebuildShape;
    CarDent dents[CAR_MAX_DENTS];
    // The largest contact force of each of the first points in the current
    // step's sub-steps (N, world axes), read by the contact damage.
    Vec3f peakPointForce[CAR_DAMAGE_POINTS];
    int32_t savedPointCount;
    Vec3f* savedPoints;
    void* savedModelShape;  // the model's vertices before any dent

    // ---- drawing side
    Object3D* model;
    struct CarDrawing* drawing;  // the scene's parts of the model (skin, lights, mirrors), none without
    CarSoundState sound;
    // The sound editor's choices: bit n silences engine sound n (0 all
    // heard), and whether the sound differs from the engine file it came
    // from.
    uint16_t soundMuted;
    uint8_t soundEdited;

    // ---- multiplayer
    CarSessionValues session;
    CarSendState send;
    // The step's control input changes into the change score, which comes
    // off the resend budget (car/carnet.cpp).
    void AccumulateSendChanges();
};

// Fuel: kg per litre.
constexpr float FUEL_DENSITY = 0.74f;

// "data\veh\<code>.veh": the car data of a catalogue car (see docs/formats.md).
constexpr const char* CAR_DATA_MAGIC = "VKRVEH";
constexpr int32_t CAR_DATA_VERSION = 252;
constexpr int32_t CAR_DATA_OLDEST_VERSION = 250;
// Builds a car from its car data; null (nothing left behind) when the data
// cannot be read, with the reason shown. With a setup, the car is built on
// that setup (as the built-in one it equals, else as the player's own);
// without, on the setup the options choose.
Car* CreateCarFromFile(const char* code, const CarSetup* setup = nullptr);
// The setup choice of a car built on a handed setup to be matched.
constexpr int CAR_SETUP_MATCH_HANDED = -2;
bool CarDataPath(char* out, size_t size, const char* code);

// The player's chosen setup and colour set by name (options "Setup Name ",
// "Setup Index ", "Colours Name ", "Colours Index ").
int LoadDefaultSetup(CarSetup* setup, const char* carCode);
int LoadDefaultColours(ColourConfig* colours, const char* carCode);

// "Can't reset - %s" for a reason 1..4.
void ShowCarStateMessage(int reason);
// |a - b| of two 32-bit values (16.16 coordinates far apart too).
inline int64_t AbsDiff(int32_t a, int32_t b) { return a > b ? int64_t(a) - b : int64_t(b) - a; }
