#pragma once
// The small scenery objects of the world file: speed-limit zones (type 7),
// cloths (14), wind-turned models (5), standing human figures (6), crowds
// (13) and wind-swayed trees (11). Here they read their stored records and
// give their positions and bounds; drawing, simulation and the session's
// figures are added by their own modules.
#include <cstdint>

#include "base/types.h"
#include "world/drawing.h"
#include "world/worldobject.h"

struct HumanPose;
struct ObjectNode;

class SpeedZoneObject : public WorldObject {
public:
    SpeedZoneObject(int32_t x, int32_t y);
    // Frees the visibility table.
    void FreeData() override;
    // Zone flags (i32), speed limit (u8), three zone bytes, heading, zone
    // value, half length, half width (f32); with zone flags bit 0 the path
    // point (three i32) and the path value (f32). The same in every version.
    bool Read(DataFile* s, int32_t version) override;
    void GetPosition(FixVec* position, float* heading) override;
    void SetPosition(const FixVec* position, float heading) override;
    int GetType() override { return WOT_SPEED_ZONE; }
    // Sine and cosine of the heading, squared radius, the sphere around
    // (x, y) and the square bounds around it.
    void ComputeBounds() override;
    // (x, y) 16.16 lies inside the rotated rectangle.
    bool Contains(int32_t px, int32_t py) const;
    // Whether a body at speed (m/s) drives above the zone's limit (km/h); a
    // limit of 0 limits nothing.
    bool OverLimit(float speed) const;

    uint32_t zoneFlags = 0;   // bit 0 path point stored; bit 1 in the second zone list
    uint8_t speedLimit = 80;  // km/h
    uint8_t zoneBytes[3] = {0, 0, 0};
    float heading = 0.0f;
    float zoneValue = 0.0f;
    float halfLength = 5.0f;
    float halfWidth = 30.0f;
    float sinHeading = 0.0f, cosHeading = 1.0f;
    float radiusSquared = 0.0f;
    FixVec pathPoint{0, 0, 0};
    float pathValue = 0.0f;
    int32_t lateralSlot = 0;
    uint8_t* visibility = nullptr;  // owned: the located visibility table; none until set-up
};

// One node of a cloth.
struct ClothNode {
    uint8_t free;
    uint8_t reserved[3];
    int32_t position[3];  // 16.16
    Vec3f normal;
    Vec3f velocity;
    Vec3f force;
};
static_assert(sizeof(ClothNode) == 52);

class ChainObject : public WorldObject {
public:
    ChainObject(int32_t x, int32_t y);
    // Cloth flags (i32), top height (f32), width (at least 1.0), height (at
    // least 0.5; scaled by 4 / width when the width is cut to 4.0, then at
    // most 3.0), material (u16) and a dropped u16. False while a world loads
    // when the material is not one of the world's.
    bool Read(DataFile* s, int32_t version) override;
    void GetPosition(FixVec* position, float* heading) override;
    void SetPosition(const FixVec* position, float heading) override;
    int GetType() override { return WOT_CHAIN; }
    // The point bounds, the sphere around the cloth, then Reset.
    void ComputeBounds() override;
    // Every node at its rest place with the first column fixed.
    void Reset();
    // Steps the cloth by the race steps since its last simulation and enters
    // it in the frame draw list; nothing while cloths are off for the pass.
    void Draw(int32_t cx, int32_t cy, int32_t cz) override;
    // Both sides of the 4 x 3 cells through the world batch.
    void DrawPass2() override;
    // k steps of 10 ms (k cut to 4): springs, normals, wind, gravity.
    void Simulate(int k);
    // The low byte of the race step counter that Draw compares with.
    static uint8_t StepByte();

    int32_t clothFlags = 0;
    float topHeight = 0.0f;
    float width = 2.0f;
    float height = 2.0f;
    uint16_t material = 0;
    uint8_t simulationCounter = 0;
    uint8_t reservedByte = 0;
    ClothNode nodes[32] = {};  // 20 grid nodes (4 rows of 5), then 12 cell centres
};

class ModelObject : public WorldObject {
public:
    ModelObject(int32_t x, int32_t y);
    void FreeData() override;
    // Height (f32), stored value (i32), model index (i32).
    bool Read(DataFile* s, int32_t version) override;
    void GetPosition(FixVec* position, float* heading) override;
    void SetPosition(const FixVec* position, float heading) override;
    int GetType() override { return WOT_MODEL; }
    // Bounds the point; without a loaded model the sphere is empty. With one
    // the rotor starts at a random angle.
    void ComputeBounds() override;
    // Makes the node tree on first use, turns the rotor by the wind for the
    // race steps since the last draw (at most 4) and enters the frame draw
    // list.
    void Draw(int32_t cx, int32_t cy, int32_t cz) override;
    // The tree turned into the wind, relative to the camera.
    void DrawPass2() override;
    // The rotor angle after the race steps from lastByte to nowByte (at most
    // 4 counted) in wind of that strength (m/s).
    static uint16_t TurnRotor(uint16_t angle, uint8_t lastByte, uint8_t nowByte, float windStrength);

    int32_t modelIndex = -1;
    ObjectNode* nodeTree = nullptr;
    float height = 0.0f;
    int32_t storedValue = 0;
    uint16_t rotorAngle = 0;
    uint8_t lastStepByte = 0;
    uint8_t spareByte = 0;
    FixMat rotation{{{65536, 0, 0}, {0, 65536, 0}, {0, 0, 65536}}};
    FixVec position{0, 0, 0};
};

class HumanFigureObject : public WorldObject {
public:
    HumanFigureObject(int32_t x, int32_t y);
    // Stored value (i32), heading (f32), height (f32).
    bool Read(DataFile* s, int32_t version) override;
    void GetPosition(FixVec* position, float* heading) override;
    void SetPosition(const FixVec* position, float heading) override;
    int GetType() override { return WOT_HUMAN_FIGURE; }
    // The point (x, y), radius 2 m, centre at the figure's height.
    void ComputeBounds() override;
    void FreeData() override;
    // Session start: the default figure in a usable pose variant (drawn from
    // the shared random value, at most FIGURE_VARIANT_TRIES draws).
    void CreateFigure();
    void FreeFigure();
    // The level of detail by distance, then the frame draw list.
    void Draw(int32_t cx, int32_t cy, int32_t cz) override;
    void DrawPass2() override;

    FixTransform placement{};  // of the figure, world

    int32_t storedValue = 0;
    float heading = 0.0f;
    float height = 0.0f;
    HumanPose* figure = nullptr;  // made at session start
    uint8_t chosenLevel = 0;
    uint8_t spare[3] = {0, 0, 0};
};

constexpr int FIGURE_VARIANT_TRIES = 64;   // draws for a usable pose variant
constexpr int CROWD_MODEL_TRIES = 64;      // draws for a crowd figure model
constexpr int32_t CROWD_MAX_SLOTS = 1024;  // figures of one line (819 m)
constexpr float CROWD_SLOT_LENGTH = 0.8f;  // m of line per figure

struct CrowdFigure {
    HumanPose* pose;         // owned
    FixTransform placement;  // world; the matrix carries the figure's scale
};

class CrowdObject : public WorldObject {
public:
    CrowdObject(int32_t x, int32_t y);
    // Stored value (i32), pose group (i32), heading, length, the two heights
    // and the two pose values (f32).
    bool Read(DataFile* s, int32_t version) override;
    void GetPosition(FixVec* position, float* heading) override;
    void SetPosition(const FixVec* position, float heading) override;
    int GetType() override { return WOT_CROWD; }
    // The point (x, y); the sphere around the line of figures.
    void ComputeBounds() override;
    void FreeData() override;
    // Session start: one slot per 0.8 m of the line (at most
    // CROWD_MAX_SLOTS), each filled with the fill fraction's chance.
    void Populate(float fill);
    void FreeFigures();
    void Draw(int32_t cx, int32_t cy, int32_t cz) override;
    // Every figure that passes the view test, at its level of detail.
    void DrawPass2() override;

    int32_t storedValue = 0;
    int32_t poseGroup = 0;
    float heading = 0.0f;
    float length = 5.0f;
    float startHeight = 0.0f, endHeight = 0.0f;
    float startPose = 0.5f, endPose = 0.5f;
    int32_t figureCount = 0;
    CrowdFigure* figures = nullptr;  // figureCount, made at session start
};

// The limits the tree grows within: the leaf count is cut to a power of two
// of at most 1024 (at least 1), the spread to 0..11 (half the sphere's
// columns), and a second branch is drawn again at most this many times to
// move it away from its sibling.
constexpr int32_t TREE_MAX_LEAVES = 1024;
constexpr int32_t TREE_MAX_NODES = 2 * TREE_MAX_LEAVES - 1;
constexpr int32_t TREE_MAX_SPREAD = 11;
constexpr int TREE_SIBLING_TRIES = 16;

// One node of a grown tree: where its branch ends and its place on the wind
// sphere; the last level carries the leaf clumps.
struct TreeNode {
    FixVec end;      // 16.16, world
    uint8_t ring;    // 0..15
    uint8_t column;  // 0..23
    uint8_t level;
    uint8_t hasLeaf;
    FixVec leafCentre;
    int32_t leafExtent;    // 16.16
    FixVec leafDirection;  // 65536 = 1.0
};

struct TreeShape {
    int32_t nodeCount;
    int32_t leafCount;
    int32_t levels;
    TreeNode nodes[TREE_MAX_NODES];
};

class WindMeshObject : public WorldObject, public SortedDrawer {
public:
    WindMeshObject(int32_t x, int32_t y);
    // Enters the sorted list (leaves) and the frame draw list (trunk and
    // branches); nothing while trees are off for the pass.
    void Draw(int32_t cx, int32_t cy, int32_t cz) override;
    void DrawPass2() override;
    void DrawSorted() override;
    // Grows the tree from its seed with the wind sphere's current directions.
    void Grow(TreeShape* shape) const;
    // Measure 0 sets the bounding-sphere centre, 1 the radius.
    void GrowTree(int measure);
    // The leaf count and spread the growth uses (clamped).
    int32_t EffectiveLeafCount() const;
    int32_t EffectiveSpread() const;
    // Leaf texture, leaf ring (i32), trunk height, trunk radius, branch
    // factor (f32), spread, seed, leaf count (i32), leaf size, leaf height,
    // base height (f32), a dropped i32, tree flags (i32), trunk colour and
    // leaf colour (4 bytes each).
    bool Read(DataFile* s, int32_t version) override;
    void GetPosition(FixVec* position, float* heading) override;
    void SetPosition(const FixVec* position, float heading) override;
    int GetType() override { return WOT_WIND_MESH; }
    // Bounds the point; the tree's sphere comes from growing it (not here).
    void ComputeBounds() override;

    int32_t leafTexture = 0;
    int32_t leafRing = 0;
    float trunkHeight = 2.5f;
    float trunkRadius = 0.5f;
    float branchFactor = 0.8f;
    int32_t spread = 3;
    int32_t seed = 0;
    int32_t levels = 5;
    int32_t leafCount = 32;
    float leafSize = 2.5f;
    float leafHeight = 2.5f;
    float baseHeight = 0.0f;
    int32_t treeFlags = 0;
    Colour trunkColour{150, 80, 40, 0};
    Colour leafColour{20, 110, 20, 0};
};
