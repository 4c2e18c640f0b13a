#pragma once
// World drawing: each frame the scene's view drawing calls World::DrawObjects
// (every object that survives culling draws its opaque parts or registers
// itself for a later pass) and then World::Draw (the built world meshes and
// the registered objects in a fixed order of render states: opaque, blended
// with depth writes, blended without, and last the distance-sorted alpha
// objects from far to near). The car reflections' environment-map pass uses
// the same two calls with an upward cone in place of the view frustum.
//
// The lists live here, program-wide, with fixed capacities: nothing is
// allocated while a frame draws. A list that is full counts what it refused.
#include <cstdint>

#include "base/sorttree.h"
#include "base/types.h"

class WorldObject;
class MeshObject;

constexpr int WORLD_DRAW_TREE_NODES = 6000;
constexpr int WORLD_DRAW_TREE_BUCKETS = 256;
constexpr int WORLD_DRAW_TREE_SHIFT = 20;
// 16 bytes of node head and a 32-byte payload (the item is a 64-bit pointer
// here, so the payload does not fit in 24 bytes).
constexpr int WORLD_DRAW_TREE_NODE_BYTES = 48;
constexpr int DEFERRED_FIRST_CAPACITY = 600;
constexpr int DEFERRED_SECOND_CAPACITY = 40;

// Kinds of the sorted nodes.
constexpr int32_t SORTED_MESH_OBJECT = 0;
constexpr int32_t SORTED_CAR_MODEL = 1;
constexpr int32_t SORTED_OTHER = 2;  // the object's own sorted draw (tree leaves)

struct SortedDrawItem {
    void* item;  // WorldObject (kinds 0 and 2) or the scene's car model (1)
    int32_t kind;
    int32_t radius;       // 16.16
    int32_t position[3];  // 16.16, world
    int32_t spare;
};
static_assert(sizeof(SortedDrawItem) + 16 <= WORLD_DRAW_TREE_NODE_BYTES);

struct DeferredEntry {
    MeshObject* object;
    int32_t level;  // the scaled distance the object's level is drawn with
};

struct DeferredList {
    int32_t count;
    int32_t overflow;
    int32_t capacity;
    DeferredEntry* entries;  // capacity entries, in WorldDrawState
};

// Objects with their own sorted draw (kind 2 nodes) derive from this.
class SortedDrawer {
public:
    virtual void DrawSorted() = 0;
    virtual ~SortedDrawer() = default;
};

struct WorldDrawState {
    SortTree tree;
    DeferredEntry firstEntries[DEFERRED_FIRST_CAPACITY];
    DeferredEntry secondEntries[DEFERRED_SECOND_CAPACITY];
    DeferredList first;
    DeferredList second;
    bool sortedWarningShown;  // "Max Sorted Alpha" shown for this overflow episode
    void* extraCarModel;      // the scene's extra car model of this frame, or none

    // Values of the object pass (0 outside it).
    int32_t treesOff;         // "No Trees " AND 6
    bool clothsOff;           // "No Flags " AND 6, or a race without wind
    bool treeFramesPrepared;  // set by the first tree drawn in the pass

    // The environment-map pass: set by the caller around its two calls.
    bool environmentPass;
    float environmentFov;  // radians
};
extern WorldDrawState WorldDraw;

// The tree of 6000 nodes; at start-up. False when its memory cannot be had.
bool InitWorldDrawTree();
void FreeWorldDrawTree();
// list 0 the first (600), 1 the second (40): appended when there is room,
// else counted in the list's overflow.
void AddDeferredObject(int list, MeshObject* object, int32_t level);
// Inserts a node (kinds 0 and 2); false when the tree is full (counted).
bool AddSortedObject(int32_t key, void* item, int32_t kind, int32_t radius, const FixVec* position);
bool AddSortedCarModel(int32_t key, void* carModel);
// The scene's extra car model of this frame (drawn by World::Draw step 8).
void SetExtraCarModel(void* carModel);

// The environment-map cone: an object at offset (dx, dy, dz) from the camera
// (16.16) with that radius passes when it lies within the upward cone of
// field of view fov.
bool InEnvironmentCone(const FixVec* offset, int32_t radius, float fov);

// The pass values that objects read while the object pass runs.
inline bool WorldTreesOff() { return WorldDraw.treesOff != 0; }
inline bool WorldClothsOff() { return WorldDraw.clothsOff; }
