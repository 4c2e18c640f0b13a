#pragma once
// What the car code uses of the subsystems above it. Declared here and
// defined by the subsystem that owns each service (the track world, the race
// session, the scene and its 3D content readers, the devices, the multiplayer
// code, the lesson code), so that car never includes a higher header.
#include <cstdint>

class Car;

#include "base/types.h"

class PhysicsObject;
class WorldObject;
class LayoutObject;
struct ObjectNode;
struct RayHit;

// ---- Track world ----------------------------------------------------------
// Every query answers "no world" (false, 0, no objects) while no world is
// loaded.

bool WorldExists();
// The world's gravity along z (m/s^2); -9.81 without a world.
float WorldGravity();
// The wind velocity (m/s); zero without a world.
Vec3f WorldWindVelocity();
// Whether a car may stand at the 16.16 position: within the world's grid
// with room around it for a car that left the track, and, world or not,
// far enough from the ends of the 16.16 range that the step's differences
// and offsets stay in range.
bool WorldPositionInLimits(const FixVec& position);
// The clamped cell range of the grid around (x, y) with half side r (16.16);
// 1 with the range (x0..x1 columns, y0..y1 rows, inclusive), 0 when outside
// or without cells.
int WorldGridCellRange(int* x0, int* x1, int* y0, int* y1, int32_t x, int32_t y, int32_t r);
// The static cells of the current configuration: list 0 holds the fixed
// colliders, list 1 the objects with a post (a nonzero cell radius).
int WorldStaticCellCount(int list, int row, int column);
WorldObject* WorldStaticCellObject(int list, int row, int column, int index);
// The movable-object grid: the layout objects entered in one cell, in list order.
int WorldGridCellCount(int row, int column);
LayoutObject* WorldGridCellObject(int row, int column, int index);
void WorldGridInsert(LayoutObject* object);
void WorldGridRemove(LayoutObject* object);
void WorldAddMovedObject(LayoutObject* object);
// The world's moved-object list (layout objects knocked off their place).
int WorldMovedObjectCount();
LayoutObject* WorldMovedObject(int index);
// Whether a moved layout object has been taken away, and setting it.
bool LayoutObjectIsTakenAway(const LayoutObject* object);
void LayoutObjectSetTakenAway(LayoutObject* object);
// A taken-away object put back: its body built anew at its placement, back
// in the grid, off the moved list, its moved and taken-away marks cleared.
void LayoutObjectPutBack(LayoutObject* object);

// World objects.
FixVec WorldObjectPosition(const WorldObject* object);
int WorldObjectCellRadius(const WorldObject* object);  // hundredths of a metre, 0 = no post
void WorldObjectBounds(const WorldObject* object, int32_t* xMin, int32_t* xMax, int32_t* yMin, int32_t* yMax);
int32_t WorldObjectTopHeight(WorldObject* object);
// Whether the object's shadow-receiving flag is set.
bool WorldObjectReceivesShadow(const WorldObject* object);
int WorldObjectQueryPoint(WorldObject* object, int32_t x, int32_t y, int32_t margin);
// The two ray casts of a world object into a probe (end point, ray vector,
// the record, three further arguments that the physics passes as 0).
void WorldObjectRayCastLegacy(WorldObject* object, const FixVec* end, const FixVec* ray, RayHit* hit, int a,
                              int b, int c);
void WorldObjectRayCast(WorldObject* object, const FixVec* end, const FixVec* ray, RayHit* hit, int a, int b,
                        int c);

// The surface type (0..16) of a track material: the column of the grip
// table and the row of the surface table.
struct TrackMaterial;
int MaterialSurfaceType(const TrackMaterial* material);
// Whether wheels sliding on the material raise dust (its flags bit 0), and
// the dust's colour: the material's colour as its light shows it.
bool MaterialDustColour(const TrackMaterial* material, Colour* colour);

// The ground height below (x, y) near z (16.16; 0 when nothing is hit), and
// a ray into the static colliders of the cell of end (the hit record gets
// end and ray first; a nonzero parameter afterwards is a hit): what a car's
// placement settles it with.
int32_t WorldGroundBelow(int32_t x, int32_t y, int32_t z, bool longProbe);
bool WorldRayCastStatic(const FixVec* end, const FixVec* ray, RayHit* hit);

// Layout objects (a layout object is a world object that may carry a body).
WorldObject* LayoutObjectAsWorldObject(LayoutObject* object);
PhysicsObject* LayoutObjectBody(LayoutObject* object);
// The layout-object flag of the object.
bool LayoutObjectHasLayoutFlag(const LayoutObject* object);
bool LayoutObjectIsMoved(const LayoutObject* object);
void LayoutObjectSetMoved(LayoutObject* object);
uint8_t LayoutObjectHeightByte(const LayoutObject* object);  // 1/4 m
int LayoutObjectModelIndex(const LayoutObject* object);

// ---- Race session -----------------------------------------------------------
// Without a race object: no slots, step counter 0, flags clear.

constexpr int RACE_PLAYER_SLOTS = 40;
constexpr uint8_t PLAYER_LOCAL = 0;  // a human on this computer

bool RaceSessionExists();
int32_t RaceStepCounter();
bool RaceStarted();
bool RaceHotLapTiming();
// The state of the hot lap being driven (0 none, 1 valid, 2 invalid).
uint32_t RaceTimingWord();
void RaceInvalidateHotLap(int reason);
// The car of a player slot (0..39), or none.
PhysicsObject* RaceSlotCar(int slot);
uint8_t RaceSlotPlayerId(int slot);
uint8_t RaceSlotPlayerKind(int slot);
bool GameViewExists();
PhysicsObject* GameViewViewedCar();
bool MprPlaybackActive();
// How a replay seek running now treats the cars driven from recorded
// states: a fast seek lets them coast between their states without being
// simulated, a careful one simulates each fully.
constexpr int REMOTE_SEEK_NONE = 0, REMOTE_SEEK_SKIP = 1, REMOTE_SEEK_FULL = 2;
int RemoteCarSeekMode();
// Whether the race being set up has its tyre warmer option on.
bool RaceTyreWarmersOn();
// Set when a car moves off before the start in a race; while it is set the
// garage and the multiplayer race control refuse with "FALSE START". The
// start-light reset clears it.
extern uint8_t FalseStartNotice;

// ---- Scene ------------------------------------------------------------------
// The list of 2D points and the counted record list of the 3D object reader,
// both read from data streams; the object node tree; the car's shadow lists.

struct DataFile;

// One member record of a counted list, kept as the 48 bytes it was read from.
struct CountedListRecord {
    uint8_t bytes[48];
};
static_assert(sizeof(CountedListRecord) == 48);

// A count and that many records. Stored form: two bytes that are dropped, a
// signed 16-bit count, then the records.
struct CountedList {
    int32_t count = 0;
    CountedListRecord* records = nullptr;

    // Count 0 and no records (what was held is not freed).
    void Clear();
    // Frees the records and clears the header.
    void Free();
    // Reads the stored form. A negative count, or one that the bytes left in
    // the stream cannot hold, is refused (result false) and the list is left
    // as it was; on success the old records are freed and replaced.
    bool Read(DataFile* file, int32_t version);
};

// A count and that many (x, y) float points. Stored form: a signed 32-bit
// count, then the pairs. Derived lists release their own data by overriding
// Free.
class PointList2D {
public:
    PointList2D();
    virtual ~PointList2D();
    PointList2D(const PointList2D&) = delete;
    PointList2D& operator=(const PointList2D&) = delete;

    // Count 0 and no points (what was held is not freed).
    void Clear();
    // Frees the points and clears the list.
    virtual void Free();
    // Reads the stored form. A negative count, or one that the bytes left in
    // the stream cannot hold, is refused (result false) and the list is left
    // as it was; on success the old points are freed and replaced.
    bool Read(DataFile* file, int32_t version);

    int32_t count;
    Vec2f* points;
};

// A placed copy of a car part's 3D model (the body, the wheels, the
// steering wheel ...): the car creates it and sets it up through Init; it
// keeps the model's sub-objects as a list the car reads for its wheels,
// lights and mirrors, and a display node of its own.
struct Object3D;

struct PartSubObject {
    uint8_t kind;  // 0 plain, 1 wheel, 2 light, 3 mirror
    uint8_t spare[3];
    FixVec position;  // in the model's axes
    int32_t vertexCount;
    Vec3f* vertices;  // the sub-object's finest level (owned)
};

class PartInstance {
public:
    static constexpr int MAX_SUB_OBJECTS = 64;

    PartInstance();
    virtual ~PartInstance();
    PartInstance(const PartInstance&) = delete;
    PartInstance& operator=(const PartInstance&) = delete;

    // Sets the instance up for a model (none: empty), replacing what it
    // held. False when memory ran out (the instance is then empty).
    virtual bool Init(const Object3D* model);
    // Frees the list and the display node.
    virtual void Release();

    const Object3D* model;
    int32_t subObjectCount;
    PartSubObject subObjects[MAX_SUB_OBJECTS];
    ObjectNode* node;
};

// The name tag a car carries: filled or cleared (empty text) by the on-screen
// display each frame, drawn by the car drawing facing the viewer.
constexpr int CAR_NAME_LABEL_CHARS = 24;
struct CarNameLabel {
    char text[CAR_NAME_LABEL_CHARS];
    uint32_t colour;   // ARGB; the alpha fades the label
    Vec3f point;       // relative to the camera (m)
    float halfWidth;   // m
    Vec3f right, up;   // the label's axes, facing the viewer
    uint8_t nearFlag;  // the car is near the camera
    uint8_t spare[3];
};

// Revolved meshes. The program's mesh builder takes a profile revolved
// about the vertical axis ring after ring: every ring holds the placed
// profile points (16.16) and two unit normals (16.16) per edge; the mesh
// gets two triangles per edge between each ring and the next.
class MeshProducer;
struct LevelMesh;
struct LatheEdge;
// The target of a revolved build: the program's mesh builder whatever was
// handed in; it wants normals; the two texture values of the material (a
// light list, zeros without one). Result 0 when the build cannot start.
int MeshProducerDefaultMaterial(MeshProducer* handedIn, MeshProducer** target, int* wantsNormals,
                                float textureValues[2], const float* material, int flag);
// Starts a revolved mesh of segments segments over edgeCount edges between
// pointCount profile points with its first ring and that ring's normals.
// False (nothing started) for a target that is not the mesh builder, no
// segments, no points or an edge naming a point beyond them.
bool MeshProducerBegin(MeshProducer* target, const float values[2], int edgeCount, const LatheEdge* edges,
                       int pointCount, const FixVec* firstRing, const FixVec* firstNormals, int segments,
                       int levelByte, int32_t colour, float textureScale, float one, int mode);
// The next ring and its normals; no ring closes the surface onto the first.
bool MeshProducerAddRing(MeshProducer* target, const FixVec* ring, const FixVec* normals);
// Ends the revolved mesh into out (appended), unless a producer was handed
// in (its owner then ends the build). False when the build failed.
bool MeshProducerEmitDefault(MeshProducer* handedIn, LevelMesh* out, const float* material, int flag);
// Turns the mesh builder's content into out (appended); false when the
// build failed.
bool MeshBuilderAddObject(LevelMesh* out);

void ObjectNodeDestroyChildren(ObjectNode* node);
void ObjectNodeDelete(ObjectNode* node);
void CarClearShadowLists(PhysicsObject* car);
void CarAddShadowObject(PhysicsObject* car, WorldObject* object);

// ---- Devices ----------------------------------------------------------------
// Plays interface sound index (3 the invalid-key sound); the result is not used.
bool PlayUISound(int index);

// Set while the sound output runs; the car counts gear changes and keeps the
// starter trigger only while it is set.
extern bool SoundOutputActive;

// Called once at the end of every world step with the step's last-steps
// code; writes the step's sound into the 100 Hz sound stream.
void FillPhysicsSoundStream(int code);

// A wave stored inside another data file (the engine file's sound part): the
// byte kept with the block and count 4-byte samples (owned, malloc).
struct WaveBlock {
    uint8_t kept;
    uint8_t pad[3];
    int32_t count;
    float* samples;

    // Frees the samples when present; with clear, zero-fills the record.
    static void Free(WaveBlock* block, bool clear);
};

// The text shown for a bad wave block.
constexpr const char* kCouldNotReadWave = "Could not read wave";

// Reads a block: four bytes (item count, a spare byte, the block type, the
// kept byte); type 3 then holds a 32-bit count and count x 4 bytes of
// samples; types 0 and 1 are followed by item count x 4 and item count x 2
// floats, which are skipped; type 2 has nothing more. A type above 3, or a
// count that is negative or more than the file holds, shows "Could not read
// wave" and gives 0 with the block unchanged; else 1. Samples the block held
// are freed when new ones are read, so the block must be cleared or hold a
// buffer of its own.
int ReadWaveBlock(WaveBlock* block, DataFile* file, int32_t streamVersion);
// Writes the bytes 0, 0, 3, the kept byte, the 32-bit count and the samples.
void WriteWaveBlock(const WaveBlock* block, DataFile* file);

constexpr int CAR_SOUND_MAX_CYLINDERS = 12;

// One car's sound generator, kept in the car. The car code writes the inputs
// each step (the engine speed, the firing order of its engine with entries
// counted from 1, the vehicle class sound option); the sound stream mixes
// every registered generator into each block it writes.
struct CarSoundState {
    // Inputs
    float engineRpm;                               // crankshaft revolutions per minute
    float throttle;                                // 0..1
    float skid;                                    // 0..1 tyre scrub
    float distance;                                // metres from the listener
    uint8_t cylinders;                             // 1..12
    uint8_t firingOrder[CAR_SOUND_MAX_CYLINDERS];  // entries counted from 1
    uint8_t soundOption;                           // the vehicle class sound option (0 normal, 1 quieter)
    uint8_t horn;                                  // 0 silent, else the horn sound 1..5 that plays
    uint8_t registered;
    uint16_t mutedSounds;                    // bit n silences engine sound n (0 pulse, 9 skid); 0 all heard
    const struct CarEngineSound* description;  // the engine's sound values; none: their defaults
    // Generator state
    double crankPhase;  // crank angle in turns, 0..2 (two turns per cycle)
    double hornPhase[2];  // of the horn's two notes, in turns
    float pulseLevel;
    uint32_t noiseSeed;

    // Clears the generator state when the car is placed (inputs are kept).
    static void Init(CarSoundState* state);
};
// Takes a car's generator out of the sound stream (the stream keeps the
// pointer while it is registered).
void UnregisterCarSound(CarSoundState* state);

// ---- Multiplayer ------------------------------------------------------------
// Appends one whole game message to the outgoing bundle of the running game.
void QueueGamePacket(const uint8_t* bytes, int length);

// ---- Training lessons -------------------------------------------------------
// The car that a running lesson watches, or none.
PhysicsObject* LessonWatchedCar();
void LessonOnCarCollision();

// ---- The car record ---------------------------------------------------------
// Whether a multiplayer session runs (hosting or joined).
bool CarMultiplayerActive();
// Sends a control message to the host of the session.
void SendControlToHost(const uint8_t* bytes, int length);
// The race's start-light delay in whole seconds; 0 without a race.
int32_t RaceStartLightSeconds();
// The car's 3D objects, owned by the car: the body model of a car read from
// "data\veh\<name>.qxe" (none when it cannot be read, the reason shown), an
// empty object that a data stream is read into, and their release.
Object3D* CarModelLoad(const char* name);
Object3D* CarObjectNew();
bool CarObjectRead(Object3D* object, DataFile* file, int32_t version);
// Writes the object's stored form (none: an empty object); false when it
// cannot be stored.
bool CarObjectWrite(const Object3D* object, DataFile* file);
void CarObjectFree(Object3D* object);
// The car's contact points and hull from the model's lowest level of
// detail; false (no points) when the model gives none.
bool CarModelBuildHull(const Object3D* model, PhysicsObject* car);
// What is drawn of a car with a model (the scene): its skin looked for (the
// car then drawn with its default skin when the chosen one is missing), the
// model's colours from the colour set, its light groups and its mirrors;
// and their release when the model goes.
void CarModelPrepareParts(Car* car);
void CarModelReleaseParts(Car* car);

// ---- Lap timing -------------------------------------------------------------
// The current world's checkpoint count C (splits and the line are 2..C+1),
// its start-light phase (0..3 counting down, 4 idle) and whether it has a
// pit-lane speed limit zone; 0, 4 and false without a world.
int WorldCheckpointCount();
int WorldStartPhase();
bool WorldHasSpeedLimitZone();
// The race is a race (not practice or qualifying); its length in laps.
bool RaceIsRaceNotPractice();
int RaceLapsToRun();
// The race's distance is covered with laps completed and the race time
// (hundredths) at the last of them: the laps of a lap race, the hours of a
// race by time.
bool RaceDistanceCovered(int laps, int32_t raceTimeAtLap);
// The race is over for everyone: the winner has finished.
bool RaceIsOver();
// Qualifying runs and its time is up.
bool RaceQualifyingTimeUp();
// Whether the next hot lap starts valid.
void RaceSetNextLapValid(bool valid);
// Lap data output (race/lapdata_live.cpp) at the line that opens a lap: an
// armed car starts its file (1, the car is then writing; 0 when it could
// not start); a writing car ends it. Stopping a car that is not writing
// only turns its state off.
class Car;
int StartLapData(Car* car);
void StopLapData(Car* car);
// The running training lesson's state, 0 when none runs.
int32_t LessonRunningState();

// ---- The car model's shape under dents ---------------------------------------
// A copy of every vertex position and normal of every level of the model,
// and of every sub-object's position (none when memory ran out); put back;
// freed.
void* CarModelSaveShape(const Object3D* model);
void CarModelRestoreShape(Object3D* model, const void* shape);
void CarModelFreeShape(void* shape);
// Moves the model's vertices and sub-objects for one dent: those whose
// offset o from centre has o . D < R / 3 and |o| < R move along D by
// (1 - |o|^2 / R^2) x f x strength (f = 1 - (o . D) / (0.333 R) for
// o . D >= 0, else 1), vertices by a further irregular factor of 0.5..1;
// the normals of the triangles about moved vertices are rebuilt. Result: the
// number of vertices moved.
int CarModelApplyDent(Object3D* model, const Vec3f& centre, const Vec3f& direction, float R, float strength);

// ---- Skid marks (the scene's ring of skid-mark segments) ------------------------
// Appends a segment joined to the strip whose last entry is strip (a strip
// that cannot go on starts anew); result the new entry, which the wheel
// keeps. EndSkidMarkStrip ends the strip whose last entry is index.
int AddSkidMark(const FixVec* a, const FixVec* b, float intensity, int32_t strip, uint16_t pathNode,
                const void* owner);
void EndSkidMarkStrip(int32_t index);
// Adds a smoke puff (16.16 position, velocity in 16.16 m/s, size and growth
// 16.16 m, the colour's flags byte its alpha, life in steps).
void AddSmokePuff(const FixVec* position, const int32_t* velocity, int32_t size, int32_t growth,
                  const Colour* colour, int32_t life);
