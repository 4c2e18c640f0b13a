#pragma once
// The driving path of a track configuration: a chain of nodes laid along the
// road in 16.16 fixed point, two side chains (pit lane, alternative line),
// the visibility lists of the world's objects, the per-preset light-map
// pictures of the road and the lap timing points found on the track surface.
#include <cstdint>

#include "base/arrays.h"
#include "base/types.h"

struct DataFile;
struct LightMapSet;  // light-map textures of the graphics engine

// Objects a path's visibility items can name (the world's object capacity).
constexpr int32_t PATH_VISIBILITY_OBJECTS = 58100;
constexpr int32_t PATH_LATERAL_SLOTS = 8;
constexpr int32_t PATH_RUBBER_POINTS = 3;
// Main nodes, side chain nodes: a stored count is a signed 16-bit value.
constexpr int32_t PATH_MAX_NODES = 32767;

// Path flags.
constexpr uint32_t PATH_CLOSED_LAP = 1u << 0;
constexpr uint32_t PATH_ROUTE = 1u << 2;
constexpr uint32_t PATH_REVERSIBLE = 1u << 3;
constexpr uint32_t PATH_SLOT_DATA = 1u << 4;

// One of the three points across the road that carry the darkening of the
// driven line.
struct RubberPoint {
    float lateral;  // metres from the node, negative = left
    float weight;
    int32_t x, y, z;  // 16.16 ground point under the lateral offset (computed)
    uint32_t colour;  // only the top byte: the darkness 0..255 (computed)
};
static_assert(sizeof(RubberPoint) == 24);

// One node of a chain. The lateral axis pointing to the right of travel is
// (direction y, -direction x).
struct PathNode {
    uint8_t flags;  // carried unchanged
    uint8_t pad[3];
    int32_t x, y, z;              // 16.16 centre of the road
    Vec3f direction;              // unit direction of travel
    float leftLimit, rightLimit;  // metres; the band that counts as on the path
    float leftEdge, rightEdge;    // metres; the road edges
    float distance;               // metres along the path (lap-timing set-up)
    RubberPoint rubber[PATH_RUBBER_POINTS];
    // One row per lateral slot, left to right: 8 bytes for the normal
    // direction of travel, then 8 for the reverse.
    uint8_t slotData[PATH_LATERAL_SLOTS][16];
    IntArray listA, listB;  // visibility delta lists

    PathNode();
    // The node between a and b at fraction t (see Interpolate).
    PathNode(const PathNode& a, const PathNode& b, float t, bool withSideData);
    ~PathNode() = default;
    PathNode(const PathNode&) = delete;
    PathNode& operator=(const PathNode&) = delete;

    // Makes this the node between a and b at fraction t (0..1); its lists
    // are emptied. With side data the rubber offsets are reset and the slot
    // bytes interpolated. Result: 5 times the distance in metres from a to b
    // measured along the new direction.
    float Interpolate(const PathNode& a, const PathNode& b, float t, bool withSideData);
    // Lateral offset in metres of a 16.16 point and its slot 0..7.
    void LateralSlot(const FixVec& point, float* lateral, int32_t* slot) const;
    // The 16.16 point at a lateral offset (kept 1 m + margin inside the road
    // edges) at the node's height.
    void PointAtLateral(FixVec* out, float margin, float lateral) const;
    // Probes the track surface under the node: result the timing code of
    // the surface (0 = none); *onRoad (when given) 0 when the surface is no
    // road. While graphics are enabled the rubber points are placed too.
    int32_t ProbeSurface(int32_t* onRoad);
    // Lateral offsets -1, 0, +1 m and weights 0.
    void SetDefaultRubber();
    // A car drove over the node at a lateral offset (m): the rubber point
    // nearest to it gains weight and moves a little towards the line
    // driven, the points kept in their left-to-right order.
    void LearnDrivenLine(float lateral);

    // Exchanges two whole nodes (lists included).
    static void Swap(PathNode& a, PathNode& b);
};

// The picture of the road light of one environment preset.
struct PathLightMap {
    int32_t width, height;
    uint32_t* pixels;  // width x height
    Colour* colours;   // width x height
};

struct TrackPath {
    uint32_t flags;
    int32_t mainCount;
    PathNode* mainNodes;
    int32_t side1Count;
    PathNode* side1Nodes;
    int32_t side2Count;
    PathNode* side2Nodes;
    int32_t lightMapCount;
    PathLightMap* lightMaps;
    LightMapSet* lightMapSet;  // made on demand
    IntArray baseA, baseB;     // visibility base lists
    float surfaceShare;        // share of main nodes over road surface
    int32_t finishNode;        // -1 = not found
    int32_t timingNodes[3];    // first, second, third intermediate point; -1 = not found

    TrackPath();
    ~TrackPath();
    TrackPath(const TrackPath&) = delete;
    TrackPath& operator=(const TrackPath&) = delete;

    // Reads the stored path from a world (or lights) file of the given
    // version. A count or list that the file cannot hold, or a visibility
    // item naming no object slot, refuses the file: result false, the path
    // cleared (the caller reports the file as corrupt).
    bool Read(DataFile* s, int32_t version);
    // The visibility lists again, from the visible-objects file: a node
    // count, every main node's list A and B, then the base lists. A count
    // other than the main node count, or lists the file cannot hold, give
    // false and leave every list as it was.
    bool ReadVisibilityLists(DataFile* s, int32_t version);
    // Frees what the path owns; the timing points become -1.
    void Clear();
    // Timing points, surface share, distances, rubber points and the map
    // circle for the current world.
    void SetupLapTiming();
    // The same road driven the other way.
    static void ReverseNodes(PathNode* nodes, int32_t count);
    // Keeps neighbouring road edges within step metres of each other (old
    // world files).
    static void LimitRoadEdgeSteps(PathNode* nodes, int32_t count, float step);
    // The light-map set of the current environment preset, built on first
    // use; none without graphics, nodes or a picture.
    LightMapSet* GetLightMap();
    // Releases the light-map set (it is made again on the next request).
    void ReleaseLightMap();
};

// A circle around the current path that the small map frames.
struct TrackMapCircleRec {
    int32_t radius;  // 16.16
    int32_t x, y, z;
};
extern TrackMapCircleRec TrackMapCircle;

// The configuration bit while the lap-timing set-up probes the surface, 0 at
// all other times; shape meshes report their checkpoint number as a ray
// hit's tag only when their checkpoint mask has this bit.
extern uint32_t TimingQueryMask;

// (node + 1) modulo the path's main node count.
int32_t NextPathNode(int32_t node, const TrackPath* path);
