#pragma once
// Smooth lines across the road: a cubic Hermite curve in x and in y from a
// lateral position at one main node of a path to a lateral position at a
// later node (wrapping round a closed lap). The AI drivers plan overtaking
// and pit-entry lines with them.
#include <cstdint>

#include "base/hermite.h"
#include "base/types.h"
#include "world/fixcubic.h"

struct DataFile;
struct TrackPath;
struct LineNode;

// Bytes of a stored spline.
constexpr int32_t PATH_SPLINE_STORED_BYTES = 24;

struct PathSpline {
    uint16_t value;          // stored with the spline, carried unchanged
    int8_t startAdjustment;  // percent added to 100 % of the start tangent length
    int8_t endAdjustment;    // percent added to 100 % of the end tangent length
    int32_t startNode;
    int32_t endNode;
    float startLateral;  // metres
    float endLateral;    // metres
    FixCubic xCurve;
    FixCubic yCurve;

    // The 24-byte stored form; the curves are not stored (they are zeroed).
    // Result false when the stream does not hold a whole record (the spline
    // is then unchanged).
    bool Read(DataFile* stream);
    // Steps from the start node to the end node round the path: 0 when the
    // nodes are equal, or when either is not a main node of the path.
    int32_t SpanLength(const TrackPath* path) const;
    // The curve point (x, y) at the k-th node after the start node.
    void PointAtStep(int32_t k, int32_t n, int32_t* x, int32_t* y) const;
    // Lays both curves between lateral positions of two main nodes (the
    // line's nodes, one per main node, give the directions when present).
    // Result false, nothing changed, when a node is not one of the path's.
    bool BuildFromNodes(const TrackPath* path, LineNode* nodes, int32_t start, int32_t end, float startLat,
                        float endLat, float margin);
    // Lays both curves from two 16.16 points, two directions and two 16.16
    // tangent lengths.
    bool BuildFromPoints(const TrackPath* path, int32_t start, int32_t end, const FixVec& p0,
                         const FixVec& p1, const Vec2f& d0, const Vec2f& d1, int32_t len0, int32_t len1);
    // Every node strictly between start and end gets the lateral offset of
    // the curve point in its line node.
    void WriteLateralOffsets(const TrackPath* path, LineNode* nodes) const;
    // Entry k (k = 1 .. span - 1, indexed by step) gets the curve point
    // (X, Y, 0); points must hold span entries.
    void WritePoints(const TrackPath* path, LineNode* points) const;
    // Result 0 when a line of half width halfWidth stays clear of walls,
    // grass and the line of the nodes (when given: it may not cross it), 1
    // when blocked; *touched (when given) becomes 1 when a probe met surface
    // kind 1.
    int32_t TestClearance(const TrackPath* path, LineNode* nodes, int32_t* touched, float halfWidth,
                          int32_t allowedKind) const;
};
