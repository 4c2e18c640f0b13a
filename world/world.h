#pragma once
// The World: the one loaded track with its configurations and driving
// paths, world objects and object models, track materials and environment
// presets, start and pit positions, speed-limit zones, wind, start lights,
// collision cells and grid, render meshes and the pointer pick of the layout
// editor.
//
// There is at most one World at a time. The code that starts a session
// allocates it (on the heap: its fixed tables are large), opens the track,
// which makes it the program-wide CurrentWorld, and steps the load once per
// frame. Everything else reaches the World through CurrentWorld and reads
// its fields directly, so the fields are part of the interface. Destroying
// the World clears CurrentWorld when it points to it: the reference is never
// left dangling.
//
// Memory records only: the object and mesh lists hold real pointers; the
// stored forms of the world file are read field by field.
#include <cstdint>

#include "base/datafile.h"
#include "base/types.h"

class WorldObject;
class SpeedZoneObject;  // type 7
class LayoutObject;     // type 4
class PhysicsObject;
struct IntArray;
struct RayHit;
struct TrackPath;  // a driving path with its nodes and side data
struct TrackMaterial;
struct TextureHandle;  // engine texture request
struct Mesh;           // engine mesh
struct HumanPose;      // a posed human figure of the 3D content
struct ObjectModelEntry;
struct RaceSession;        // the race object of the race session
struct LightsRecord;       // world/environment.h
struct LightStatesRecord;  // world/environment.h

constexpr int WORLD_NAME_BYTES = 32;
constexpr int WORLD_SHORT_NAME_BYTES = 4;
constexpr int WORLD_MAX_CONFIGURATIONS = 15;
constexpr int WORLD_MAX_OBJECTS = 58100;
constexpr int WORLD_MAX_STARTS = 48;
constexpr int WORLD_MAX_ZONE_MEMBERS = 48;
constexpr int WORLD_MAX_ZONES = 8;
constexpr int WORLD_MAX_SECOND_ZONES = 16;
constexpr int WORLD_MAX_MESHES = 64;
constexpr int WORLD_MAX_AREA_VERTICES = 480;
constexpr int WORLD_MAX_AREA_TRIANGLES = 480;
constexpr int WORLD_MAX_HIGHLIGHTS = 64;
constexpr int WORLD_GRID_SIZE = 16;  // cells per side of the static cells and the grid
constexpr int WORLD_GRID_CELLS = WORLD_GRID_SIZE * WORLD_GRID_SIZE;
constexpr int WORLD_SPHERE_SPARE = 2100;  // sphere records beyond the static objects
constexpr int BUMP_TABLE_SIZE = 256;
constexpr int RIDGE_PROFILE_SIZE = 256;
constexpr int WORLD_POSES = 3;
constexpr int WORLD_START_LIGHTS = 4;
constexpr int WORLD_OBJECT_COLOURS = 6;
constexpr int WORLD_TRACK_CODES = 8;

// Load states: 0 idle, 1..15 loading, 16 building the world meshes.
constexpr int32_t LOAD_IDLE = 0;
constexpr int32_t LOAD_LAST_STATE = 15;
constexpr int32_t LOAD_BUILDING_MESHES = 16;

// Variant bits.
constexpr uint32_t VARIANT_REVERSED = 1;
constexpr uint32_t VARIANT_OPEN = 2;

// World flags.
constexpr uint32_t WORLDF_NEW_LIGHT_DATA = 1u << 3;
constexpr uint32_t WORLDF_COLOURS_AND_STARTS = 1u << 4;
constexpr uint32_t WORLDF_SHORT_AREA_TABLE = 1u << 5;
constexpr uint32_t WORLDF_FIXUPS_APPLIED = 1u << 7;

// Route status.
constexpr int ROUTE_NORMAL = 1;
constexpr int ROUTE_CUSTOM = 2;
constexpr int ROUTE_INVALID = 3;

// One configuration of the track. The path is owned (made by the loader,
// destroyed with DestroyTrackPath).
struct WorldConfiguration {
    char name[WORLD_NAME_BYTES];
    TrackPath* path;
    int32_t lightBlockWidth;   // default 24
    int32_t lightBlockHeight;  // default 6
};

// A start or pit position; position p lies in slot p - 1.
struct StartPosition {
    uint8_t valid;
    uint8_t fixedHeading;
    uint8_t dropFromAbove;
    uint8_t reserved;
    int32_t x, y, z;  // 16.16
    float heading;    // radians
};
static_assert(sizeof(StartPosition) == 20);

// An environment preset (time of day, weather, light, fog).
struct EnvironmentPreset {
    // The stored form (world/environment.cpp): false when the stream breaks
    // off inside it.
    static bool Read(EnvironmentPreset* preset, DataFile* s, int32_t version);

    uint8_t oldForm;
    uint8_t timeOfDay;  // 0..7
    uint8_t weather;    // 0..2; 2 overcast
    uint8_t reserved;
    char environmentTexture[16];
    Colour ambientColour;
    Colour sunColour;
    float sunIntensity;
    float ambientIntensity;
    float sunHeading;    // radians
    float sunElevation;  // radians
    float fogDistance;   // metres
    Colour fogColour;
};
static_assert(sizeof(EnvironmentPreset) == 52);

struct AreaVertex {
    int32_t x, y;  // 16.16
};
struct AreaTriangle {
    uint16_t vertex[3];
    uint16_t areaId;  // a camera object's index; 65535 none
    float height;     // metres
};
static_assert(sizeof(AreaTriangle) == 12);

// One bounding sphere of the culling table, per object index (radius 0 =
// not drawn).
struct WorldSphere {
    int32_t radius, x, y, z;  // 16.16
};
static_assert(sizeof(WorldSphere) == 16);

// One static cell: its two lists lie in the shared block, given here by the
// index of their first entry.
struct StaticCell {
    uint16_t colliderCount;
    uint16_t pointCount;
    uint32_t colliderFirst;  // index into StaticObjectCells::block
    uint32_t pointFirst;
};
static_assert(sizeof(StaticCell) == 12);

struct StaticObjectCells {
    StaticCell cells[WORLD_GRID_SIZE][WORLD_GRID_SIZE];  // [row][column]
    WorldObject** block;  // owned: every cell's colliders, then every cell's point objects
    int32_t blockCount;
};

// The movable-object grid: list heads per cell and a pool of entries.
struct WorldGridEntry {
    int32_t next;          // pool index, -1 = end
    LayoutObject* object;  // none = free entry
};
struct WorldGrid {
    int32_t heads[WORLD_GRID_CELLS];  // pool index, -1 = empty
    int32_t nextFree;
    int32_t capacity;
    int32_t used;
    WorldGridEntry* pool;  // owned
};

struct MovedObjectList {
    int32_t count;
    int32_t capacity;      // grows by 16
    LayoutObject** items;  // owned
};

struct PickCandidate {
    int32_t objectIndex;
    float t0, t1;  // entry and exit parameters
    WorldObject* object;
};

struct WorldPick {
    int32_t candidateCount;
    int32_t candidateCapacity;
    PickCandidate* candidates;  // owned
    int32_t rayDirection[3];
    int32_t rayOrigin[3];
    int32_t state;      // 0 unknown, 1 nothing under the pointer, 2 hit
    int32_t hitObject;  // -1 the ground plane
    int32_t hitDistance;
    int32_t hitPoint[3];
    float hitNormal[3];
    int32_t carHit;  // player id, 0 none
    int32_t carDistance;
    int32_t carPoint[3];
    float carNormal[3];
    int32_t resultCar;
    int32_t resultPoint[3];
    float resultNormal[3];
};

struct World {
    // Zeroes the record, then sets the defaults: start phase 4,
    // configuration 1, gravity -9.81, crowd fill 0.5, the four start light
    // colours, no materials, start orientation identity, bump seed 30168,
    // bump count 32, bump radius 48; makes the three poses.
    World();
    // FreeObjects; frees the static cells' block, the pick candidates, the
    // poses and the materials; clears CurrentWorld when it is this world.
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- Lifecycle -------------------------------------------------------
    // Frees the meshes, configurations (each path), object models, every
    // object and the presets; clears the three path pointers and the start
    // and pit counts.
    void FreeObjects();
    // Deletes object index: with notify the race's cars and the physics
    // step's recent contacts forget it first; then the last object (and its
    // sphere) moves into the freed index. An index outside the list does
    // nothing (false).
    bool DeleteObject(int32_t index, bool notify);
    // Frees model entry index; the last entry moves into its place and the
    // objects that referred to the last index refer to index. False for an
    // index outside the table.
    bool RemoveObjectModel(int32_t index);
    // Session start: crowds and human figures make their figures; the three
    // poses are set up from the human model.
    void CreateRunTimeObjects();
    // Session end: crowds and figures remove theirs; the poses are cleared.
    void RemoveRunTimeObjects();
    // Frees the batchers and the built world meshes (mesh counts 0), resets
    // every object's mesh slots and ends a mesh build.
    void FreeMeshes();
    // Appends an object to the list (and to the sphere table when it has
    // room). False, nothing changed, when the list is full.
    bool AppendObject(WorldObject* object);

    // ---- Queries ---------------------------------------------------------
    // The visibility bit of the current situation: 1 << (0 in an open
    // variant, else the configuration), shifted 16 more when reversed.
    uint32_t ConfigMask() const;
    // 1..8: position of the short name among the eight track codes; 0 else.
    int GetTrackIndex() const;
    bool IsLoading() const;
    int GetCheckpointCount() const;
    bool IsPointToPoint() const;
    bool IsShortRoute() const;
    int GetRouteStatus() const;

    // ---- Path side data (data\knw\<track code>.trs) ----------------------
    // Only with a configuration selected and a closed-lap path. Loading sets
    // the rubber points' offsets and weights of the lap path from the file,
    // or their defaults when the file is missing, written for another node
    // count ("Path info changed") or corrupt. Saving writes them through a
    // temporary that replaces the file; a failure shows the file name as a
    // warning (false).
    void LoadPathSideData();
    bool SavePathSideData();

    // ---- Ground detail tables (built at load) -----------------------------
    void BuildBumpTable();
    void BuildRidgeProfile();

    // ---- Wind, start lights and environment (world/environment.cpp) -------
    // One 10 ms step of the wind and the start lights.
    void Step();
    // A new start: start lights (counting down with a race, reset without),
    // the lights cleared unless keepLights, and the wind (random outside
    // multiplayer for a race with wind) with the random start delay.
    void ResetStartAndWind(RaceSession* race, bool keepLights);
    void RandomiseStartDelay();
    void SetWind(float strength, float heading);
    void ResetStartLights(RaceSession* race);
    void SetLightBit(int n);
    void ClearLightBits();
    void OnLightsPacket(const LightsRecord* record);
    void SetLightStates(const LightStatesRecord* record);
    void ClearLights();
    void UpdateLayoutLightMask();
    // "%s %s" of the preset's weather and time-of-day names (noun first when
    // the language says so) into out (32 bytes); 0 with 32 zero bytes for an
    // index outside the presets, else 1.
    int FormatEnvironmentName(char* out, int presetIndex) const;
    void ApplyEnvironment();
    void RelightObjects();
    void LoadEnvironmentTexture();
    void ForgetEnvironmentTexture();
    void ReleaseEnvironmentTexture();
    void ReloadEnvironment();
    void ResetLightMaps();
    void ForgetLightMaps();
    // The current world's sun elevation as a 16-bit angle (8192 without a
    // world, without presets or in load states 1..4).
    static int32_t GetSunElevation();

    // ---- Configuration set-up (world/configsetup.cpp) ---------------------
    // The three paths of the current configuration and variant.
    void SelectPaths();
    // Start and pit positions, zones, zone members, world centre and the
    // grid area of the current configuration.
    void SetupConfiguration();
    // Material colours, checkpoint count, object bounds (mesh objects too
    // with withMeshes), then SetupConfiguration.
    void ReconfigureObjects(int withMeshes);
    void CountCheckpoints();
    void ComputeObjectBounds(int withMeshes);
    // Slot n (0..47) of the start positions as the current layout and the
    // run-time start objects give it; ignoreLayout skips the layout's own
    // start position. A slot outside 0..47 gives an invalid position.
    void GetStartPosition(StartPosition* out, int32_t n, int32_t ignored, int ignoreLayout);
    // Slot n of the pit positions (a start position where none exists);
    // with a car its path locator is placed there unless skipLocate, and a
    // pit position without a fixed heading is turned towards the road.
    void GetPitPosition(StartPosition* out, int32_t n, PhysicsObject* car, int skipLocate);
    bool HasSpeedLimitZone() const;
    int GetPitSpeedLimit() const;  // km/h; 255 without zones
    SpeedZoneObject* FindSpeedLimitZone(int32_t px, int32_t py) const;
    SpeedZoneObject* FindSecondZone(int32_t px, int32_t py) const;
    // The area id of the point (the camera object filming it), or -1.
    int32_t FindArea(const FixVec& point) const;
    // The static cells of the current configuration, then the draw radius.
    void BuildStaticCells();
    void SetMapCircleFromPaths();
    // 0 for every object read from the world file, 255 for the rest; -1.
    int32_t InitObjectCache(uint8_t* cache) const;
    // The camera list of a camera object when it has items; none else.
    IntArray* GetCameraList(int32_t objectIndex) const;

    // ---- Configurations, variants and environment (world/variants.cpp) ----
    // Switches to configuration (clamped to 1..count) and variant: the
    // current reversal or open variant is undone first, then the requested
    // one applied (a reversal only when the path carries reversal data), the
    // objects reconfigured and the static cells rebuilt; then side data, lap
    // timing or the map circle. Nothing without configurations, nor when
    // both equal the current ones.
    void SetConfiguration(int32_t newConfiguration, uint32_t newVariant);
    // The variant requested at opening, applied once the objects are read:
    // reversal and open variant as SetConfiguration applies them; with
    // neither, a route with a closed lap becomes the lap path and its side
    // data is read.
    void ApplyOpeningVariant();
    // Environment preset index (clamped to the presets) with the music
    // paused; with graphics the light maps, meshes, sky, shaders and
    // environment texture are released, the lighting applied again and the
    // mesh build restarted. Nothing without presets or for the current one.
    void SetEnvironment(int32_t index);
    // The current configuration record, or an empty default one.
    WorldConfiguration GetConfiguration() const;
    // The track table's name of the current configuration, else the
    // record's own name ("" without a configuration).
    const char* GetConfigurationName() const;
    // 0-based index of the configuration whose path is the given one (the
    // configuration count when none); *array (when given) the configurations.
    int32_t FindConfigurationOfPath(const TrackPath* path, WorldConfiguration** array) const;
    // "reversed", "X" or "Y" for variants 1..3; "" for 0.
    const char* GetVariantSuffix() const;
    // Layout light mask 0, mesh build state 1, load state 16.
    void StartMeshBuild();

    // ---- Loading (world/worldload.cpp) -------------------------------------
    // Opens data\wld\<track>.wld (read whole) for the step-by-step load:
    // 1 when loading can start (load state 1, this the current world); 0
    // after a message ("Unknown track", "Track not found", "Obsolete track").
    int OpenWorldFile(const char* track, const char* code, int withMeshes, int32_t configuration,
                      uint32_t variant, int32_t environment);
    // One state of the load: false while more calls are needed; true when
    // the load has ended, complete (load state 0) or failed (everything read
    // freed again, no half-loaded world left).
    bool LoadStep();
    // Reads data\wld\<code>.vis: visibility lists and camera lists (its
    // problems are shown and end its reading; the load goes on).
    void LoadVisibleObjects();
    // ---- World mesh build (world/meshbuild.cpp) ---------------------------
    // The static objects' geometry baked into at most 64 engine meshes
    // "World%d", gathered by kind (shape meshes and layout objects by draw
    // kind, then panels) through the nine mesh batchers, one pass per level.
    // One time slice of the build (load state 16).
    void BuildMeshesStep();
    // Gathers the next objects into one mesh (runTime: the run-time objects,
    // without panels).
    void BuildOneMesh(bool runTime);
    // The meshes of the run-time layout objects at once; 0 without graphics.
    int BuildAllMeshes();
    void FreeRunTimeMeshes();
    // The world mesh slots of objects first..end - 1 become "none".
    void ResetObjectMeshSlots(int32_t first, int32_t end);
    void ResetGathering(int32_t firstObject);

    // ---- Collision grid of the movable layout objects (world/collisiongrid.cpp)
    // The clamped cell range of the square (x, y) +- r (16.16): 1 with the
    // range, 0 when it lies outside the grid or no grid area is set up.
    int GridCellRange(int* x0, int* x1, int* y0, int* y1, int32_t x, int32_t y, int32_t r) const;
    // The cells that the object's body square covers (0 without a body or
    // outside the grid).
    int GridCountCells(LayoutObject* object) const;
    // Enters the object into every cell of its body's square (the pool grows
    // in blocks of 256 entries with two spare blocks); false when it covers
    // none or the pool cannot grow.
    bool GridInsert(LayoutObject* object);
    // Takes the object out of every cell it was entered into; harmless for
    // an object that is in no cell.
    void GridRemove(LayoutObject* object);
    // The grid of the current configuration's layout objects with bodies.
    void BuildDynamicGrid();
    // Clears the mesh objects' run-time bytes, frees the layout bodies, the
    // moved-object list and the grid pool.
    void ResetRunTimeState();
    void AddMovedObject(LayoutObject* object);
    void RemoveMovedObject(LayoutObject* object);
    void FreePickCandidates();
    // Takes the layout's run-time objects out: the run-time state reset,
    // every run-time object deleted from the last one down, their meshes
    // freed.
    void RemoveLayoutObjects();
    // The run-time layout objects with a model (each added to *counter when
    // given); result: how many of them have no world mesh yet.
    int32_t CountLayoutModels(int32_t* counter) const;
    // Frees the own levels of every run-time mesh object.
    void FreeRunTimeLods();
    // ---- World drawing (world/drawing.cpp) --------------------------------------
    // Per frame: every world mesh's element visibility, the frame draw list,
    // the draw tree and both deferred lists emptied, the extra car model cleared.
    void ResetMeshDrawState();
    // Appends an object for its second draw; false when the list is full.
    bool AddToFrameDrawList(WorldObject* object);
    // The culling spheres of the current configuration's objects (radius 0
    // for the others), with room for the run-time layout objects; false when
    // the table cannot be had (nothing is then drawn).
    bool BuildSphereTable();
    void FreeSphereTable();
    // The object pass: every object whose sphere passes the view test (or,
    // in the environment-map pass, the upward cone) draws itself. With a
    // visibility table only the objects whose byte has bit slot are tested.
    void DrawObjects(const uint8_t* table, int slot);
    // The mesh and list pass (see world/drawing.h).
    void Draw(int pass, int a, int b, const void* knowledge);
    // The layout's start marshals in the world's three poses.
    void DrawStartMarshals();
    // The small track map (a, b: the map drawing's values): without a
    // current path the track's named map; with one nothing while it has no
    // nodes or no configuration is set, the route's map for a closed-lap
    // route, nothing when the layout defines its own route, else the named
    // map of the configuration. Result: whether a map was drawn.
    bool DrawTrackMap(int a, int b);
    // Points the current camera from camera object cameraIndex at the
    // target (16.16) and gives its zoom; false when the index is no camera.
    bool AimCameraObject(const int32_t target[3], int32_t cameraIndex, float* zoom);

    // ---- Pointer pick of the layout editor (world/pointerpick.cpp) -------------
    // The pointer ray from the camera (an unknown pick when it moved) and,
    // with cars, the nearest car under it.
    void UpdatePointerRay(int withCars);
    // 1 with the result fields set (result car 0: the world), 0 when nothing
    // is under the pointer; picks at most once per pointer or camera move.
    int GetPointerHit(int withCars);
    // The highest mesh surface right below a point or within 5 cm of it.
    bool DropOntoObjects(const FixVec& point, RayHit* hit);

    // ---- Fields (in the record's order) ------------------------------------
    char trackName[WORLD_NAME_BYTES]{};
    int32_t loadState{};
    int32_t loadCounter{};
    int32_t fileVersion{};  // 250 or 251
    int32_t buildMeshes{};
    DataFile worldStream{};
    DataFile lightsStream{};
    char shortName[WORLD_SHORT_NAME_BYTES]{};  // two upper-case letters
    uint8_t subVersion{};                      // 0..5
    uint8_t loadFailed{};
    uint8_t oldLighting{};
    int32_t meshLodPass{};
    int32_t meshBuildState{};  // 0..5
    int32_t meshNextObject{};
    int32_t meshObjectKind{};
    int32_t meshPassFinished{};
    float gravity{};
    int32_t configuration{};               // 1..configurationCount; 0 none
    uint32_t variant{};                    // VARIANT_*
    int32_t configurationCount{};          // 0..15
    WorldConfiguration* configurations{};  // owned
    uint32_t worldFlags{};                 // WORLDF_*
    int32_t materialCount{};
    TrackMaterial* materials{};  // owned
    uint8_t clockStyle[4]{};
    Colour clockColour{};
    int32_t checkpointCount{};
    float crowdFill{};
    int32_t worldCentre[3]{};
    int32_t worldHalfSize{};
    int32_t drawRadius{};
    uint8_t trackLightState{};
    uint8_t pathDataChanged{};
    uint8_t layoutMeshesPending{};
    uint8_t startLightBits{};
    uint8_t layoutLightMask{};
    TextureHandle* environmentTexture{};
    int32_t startCount{};
    StartPosition startPositions[WORLD_MAX_STARTS]{};
    int32_t pitCount{};
    StartPosition pitPositions[WORLD_MAX_STARTS]{};
    int32_t zoneMemberCount{};  // 0..48
    WorldObject* zoneMembers[WORLD_MAX_ZONE_MEMBERS]{};
    float startOrientation[9]{};  // row by row
    int32_t environment{};
    int32_t presetCount{};
    EnvironmentPreset* presets{};  // owned
    uint32_t startLightClock{};    // ms
    Colour startLightColours[WORLD_START_LIGHTS]{};
    Colour objectColours[WORLD_OBJECT_COLOURS]{};
    uint32_t nextPhaseTime{};
    uint32_t startDelay{};
    uint32_t startPhase{};  // 0..3 counting down, 4 idle
    int32_t zoneCentre[2]{};
    float zoneRadiusSquared{};
    int32_t zoneCount{};  // 0..8
    SpeedZoneObject* zones[WORLD_MAX_ZONES]{};
    int32_t secondZoneCount{};  // 0..16
    SpeedZoneObject* secondZones[WORLD_MAX_SECOND_ZONES]{};
    // base heading, heading, heading rate, base strength, square root of the
    // base strength, strength, strength rate
    float wind[7]{};
    Vec3f windVector{};  // z stays 0
    TrackPath* currentPath{};
    TrackPath* lapPath{};
    TrackPath* routePath{};
    int32_t meshCount{};  // 0..64
    int32_t runTimeMeshCount{};
    Mesh* meshes[WORLD_MAX_MESHES]{};
    int32_t areaVertexCount{};
    int32_t areaTriangleCount{};
    AreaVertex areaVertices[WORLD_MAX_AREA_VERTICES]{};
    AreaTriangle areaTriangles[WORLD_MAX_AREA_TRIANGLES]{};
    WorldObject* highlighted[WORLD_MAX_HIGHLIGHTS]{};
    int32_t highlightCount{};
    WorldSphere* spheres{};  // owned; sphereCapacity records by object index
    int32_t sphereCapacity{};
    int32_t runTimeObjectCount{};
    int32_t objectCount{};
    WorldObject* objects[WORLD_MAX_OBJECTS]{};
    int32_t frameDrawCount{};
    WorldObject* frameDrawList[WORLD_MAX_OBJECTS]{};
    MovedObjectList movedObjects{};
    int32_t modelCount{};
    ObjectModelEntry** models{};  // owned, each entry owned
    int32_t gridOrigin[2]{};
    int32_t gridFarCorner[2]{};
    int32_t cellSize[2]{};
    StaticObjectCells staticCells{};
    WorldGrid grid{};
    int32_t bumpSeed{};
    int32_t bumpCount{};
    int32_t bumpRadius{};
    int8_t bumpTable[BUMP_TABLE_SIZE][BUMP_TABLE_SIZE]{};  // [row y][column x]
    uint8_t ridgeProfile[RIDGE_PROFILE_SIZE]{};
    HumanPose* poses[WORLD_POSES]{};  // owned
    WorldPick pick{};
};

// The one program-wide reference to the World; none while no world exists.
extern World* CurrentWorld;

// The eight track codes behind World::GetTrackIndex (track content; empty
// entries match nothing).
extern char TrackCodes[WORLD_TRACK_CODES][WORLD_SHORT_NAME_BYTES];

// Shows the world file refusal: "File is corrupted :" and the detail.
void ReportCorruptWorldFile(const char* detail);

// Reads a count or index that names entries of a table of capacity items of
// itemSize bytes each still to be read: true when 0 <= value <= capacity and
// the stream holds value x itemSize more bytes.
bool CountFits(DataFile* s, int64_t value, int64_t capacity, int64_t itemSize);

// ---- Provided by the modules of the other world records ------------------------
// The driving path (its destructor), its share of nodes for the short-route
// test, and the model index of the objects that refer to object models.
void DestroyTrackPath(TrackPath* path);
float TrackPathNodeShare(const TrackPath* path);
void FreeObjectModelEntry(ObjectModelEntry* entry);
// The model index field of a layout (4), model (5) or shape mesh (9)
// object; WorldObjectModelIndex picks by type and gives none for the others.
int32_t* LayoutObjectModelIndex(WorldObject* object);
int32_t* ModelObjectModelIndex(WorldObject* object);
int32_t* ShapeMeshModelIndex(WorldObject* object);
int32_t* WorldObjectModelIndex(WorldObject* object);
// The object flags of a layout object (bit 6: position object); 0 for others.
uint32_t LayoutObjectFlagsOf(WorldObject* object);
// The checkpoint count of the current layout, or -1 when it defines none.
int LayoutCheckpointCount();
// The layout object behind a world object of type 4 (none for the others),
// and the making and freeing of its physics body.
LayoutObject* WorldObjectAsLayoutObject(WorldObject* object);
PhysicsObject* LayoutObjectCreateBody(LayoutObject* object);
void LayoutObjectFreeBody(LayoutObject* object);
// The physics body of a layout object, or none.
class PhysicsObject;
PhysicsObject* WorldObjectBodyOf(WorldObject* object);
// Crowds (13) fill themselves with figures, figures (6) make theirs; and
// the reverse.
void WorldObjectCreateFigures(WorldObject* object, float crowdFill);
void WorldObjectRemoveFigures(WorldObject* object);
// The layout's start marshal n (special records of index 254 with flags
// bits 0-1 nonzero, in record order): its placement and pose number 1..3;
// false past the last.
bool LayoutStartMarshal(int n, FixTransform* placement, int* pose);

// The speed-limit flags of a body at (x, y) (16.16) moving at speed (m/s).
constexpr uint32_t SPEED_ZONE_INSIDE = 1;      // inside a speed-limit zone
constexpr uint32_t SPEED_ZONE_OVER_LIMIT = 2;  // and faster than its limit
uint32_t SpeedZoneFlags(const World* world, int32_t x, int32_t y, float speed, int* limitKmh);
