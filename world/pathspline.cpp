// Path splines: span lengths, curve laying from nodes or points, the written
// lateral offsets and points, and the clearance test of a planned line.
#include "world/pathspline.h"

#include <initializer_list>

#include "base/datafile.h"
#include "base/fixmath.h"
#include "world/path.h"
#include "world/pathprobe.h"
#include "world/services.h"

bool PathSpline::Read(DataFile* stream) {
    if (!stream->Holds(1, PATH_SPLINE_STORED_BYTES)) return false;
    value = uint16_t(stream->ReadShort());
    stream->Skip(2);
    startAdjustment = int8_t(stream->ReadByte());
    endAdjustment = int8_t(stream->ReadByte());
    stream->Skip(2);
    startNode = stream->ReadInt();
    endNode = stream->ReadInt();
    startLateral = stream->ReadFloat();
    endLateral = stream->ReadFloat();
    xCurve = {0, 0, 0, 0};
    yCurve = {0, 0, 0, 0};
    return true;
}

namespace {

bool IsMainNode(const TrackPath* path, int32_t node) { return path && node >= 0 && node < path->mainCount; }

// The curve parameter of the k-th of n steps.
int32_t StepParameter(int32_t k, int32_t n) { return int32_t((int64_t(k) << 16) / n); }

}  // namespace

int32_t PathSpline::SpanLength(const TrackPath* path) const {
    if (!IsMainNode(path, startNode) || !IsMainNode(path, endNode)) return 0;
    const int32_t count = path->mainCount;
    return (endNode - startNode + count) % count;
}

void PathSpline::PointAtStep(int32_t k, int32_t n, int32_t* x, int32_t* y) const {
    const int32_t u = n > 0 ? StepParameter(k, n) : 0;
    *x = xCurve.Value(u);
    *y = yCurve.Value(u);
}

bool PathSpline::BuildFromNodes(const TrackPath* path, LineNode* nodes, int32_t start, int32_t end,
                                float startLat, float endLat, float margin) {
    if (!IsMainNode(path, start) || !IsMainNode(path, end)) return false;
    startNode = start;
    endNode = end;
    const int32_t count = path->mainCount;
    const int32_t n = SpanLength(path);
    const PathNode& a = path->mainNodes[start];
    const PathNode& b = path->mainNodes[end];
    FixVec p0, p1;
    a.PointAtLateral(&p0, margin, startLat);
    b.PointAtLateral(&p1, margin, endLat);
    Vec2f d0 = {a.direction.x, a.direction.y};
    Vec2f d1 = {b.direction.x, b.direction.y};
    if (nodes) {
        d0 = LineNodeDirection(LineNodeAt(nodes, start));
        d1 = LineNodeDirection(LineNodeAt(nodes, end));
    }
    const PathNode& afterStart = path->mainNodes[(start + 1) % count];
    const PathNode& beforeEnd = path->mainNodes[(end - 1 + count) % count];
    const FixVec as = {a.x, a.y, a.z}, an = {afterStart.x, afterStart.y, afterStart.z};
    const FixVec bp = {beforeEnd.x, beforeEnd.y, beforeEnd.z}, bs = {b.x, b.y, b.z};
    const float l0 = FixVec::DistanceMetres(&as, &an) * 65536.0f;
    const float l1 = FixVec::DistanceMetres(&bp, &bs) * 65536.0f;
    // n x direction x (adjustment + 100) x 0.01 x length, multiplied in
    // that order.
    const float a0 = float(startAdjustment + 100);
    const float a1 = float(endAdjustment + 100);
    const float fn = float(n);
    auto tangent = [fn](float direction, float adjustment, float length) {
        return RoundToInt32(fn * direction * adjustment * 0.01f * length);
    };
    FixCubic::SetHermite(&xCurve, p0.x, p1.x, tangent(d0.x, a0, l0), tangent(d1.x, a1, l1));
    FixCubic::SetHermite(&yCurve, p0.y, p1.y, tangent(d0.y, a0, l0), tangent(d1.y, a1, l1));
    return true;
}

bool PathSpline::BuildFromPoints(const TrackPath* path, int32_t start, int32_t end, const FixVec& p0,
                                 const FixVec& p1, const Vec2f& d0, const Vec2f& d1, int32_t len0,
                                 int32_t len1) {
    if (!IsMainNode(path, start) || !IsMainNode(path, end)) return false;
    startNode = start;
    endNode = end;
    const float fn = float(SpanLength(path));
    FixCubic::SetHermite(&xCurve, p0.x, p1.x, RoundToInt32(float(len0) * d0.x * fn),
                         RoundToInt32(float(len1) * d1.x * fn));
    FixCubic::SetHermite(&yCurve, p0.y, p1.y, RoundToInt32(float(len0) * d0.y * fn),
                         RoundToInt32(float(len1) * d1.y * fn));
    return true;
}

namespace {

// Lateral offset in metres of (X, Y) from the node.
float LateralOf(const PathNode& node, int32_t X, int32_t Y) {
    return float(int64_t(Y) - node.y) / 65536.0f * -node.direction.x +
           float(int64_t(X) - node.x) / 65536.0f * node.direction.y;
}

}  // namespace

void PathSpline::WriteLateralOffsets(const TrackPath* path, LineNode* nodes) const {
    const int32_t n = SpanLength(path);
    if (!nodes) return;
    for (int32_t k = 1; k < n; ++k) {
        const int32_t node = (startNode + k) % path->mainCount;
        int32_t X, Y;
        PointAtStep(k, n, &X, &Y);
        LineNodeSetOffset(LineNodeAt(nodes, node), LateralOf(path->mainNodes[node], X, Y));
    }
}

void PathSpline::WritePoints(const TrackPath* path, LineNode* points) const {
    const int32_t n = SpanLength(path);
    if (!points) return;
    for (int32_t k = 1; k < n; ++k) {
        int32_t X, Y;
        PointAtStep(k, n, &X, &Y);
        LineNodeSetPoint(LineNodeAt(points, k), FixVec{X, Y, 0});
    }
}

namespace {

// Surface kinds that block a planned line (walls, grass, gravel and the like).
bool IsBlockingKind(int32_t kind) {
    switch (kind) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 8:
        case 11:
        case 13: return true;
        default: return false;
    }
}

}  // namespace

int32_t PathSpline::TestClearance(const TrackPath* path, LineNode* nodes, int32_t* touched, float halfWidth,
                                  int32_t allowedKind) const {
    const int32_t n = SpanLength(path);
    int32_t prevInside = 0, side = 0;
    bool changedOnce = false;
    const float w = halfWidth;
    for (int32_t k = 1; k < n; ++k) {
        const int32_t nodeIndex = (startNode + k) % path->mainCount;
        const PathNode& node = path->mainNodes[nodeIndex];
        int32_t X, Y;
        PointAtStep(k, n, &X, &Y);
        const float dx = node.direction.x, dy = node.direction.y;
        for (int32_t q : {-65536, 65536}) {
            const int32_t px = WrapAdd(X, RoundToInt32(float(q) * dy * w));
            const int32_t py = WrapAdd(Y, RoundToInt32(float(q) * -dx * w));
            int32_t kind = 0;
            if (!ProbeGroundSurfaceKind(px, py, &kind)) continue;
            if (kind == 1) {
                if (touched) *touched = 1;
            } else if (IsBlockingKind(kind) && kind != allowedKind) {
                return 1;
            }
        }
        const float l = LateralOf(node, X, Y);
        const float low = l - w, high = l + w;
        if (low < node.leftLimit || high > node.rightLimit) return 1;
        const int32_t inside = (low >= node.leftEdge && high <= node.rightEdge) ? 1 : 0;
        const float recorded = nodes ? LineNodeOffset(LineNodeAt(nodes, nodeIndex)) : l;
        if (k == 1) {
            side = l > recorded ? 1 : 0;
        } else {
            if (inside != prevInside) {
                if (changedOnce) return 1;
                changedOnce = true;
            }
            if ((side == 1 && l < recorded) || (side == 0 && l > recorded)) return 1;
        }
        prevInside = inside;
    }
    return 0;
}
