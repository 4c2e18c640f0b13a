// Side lines through the pit lanes and the pit box of a driver.
#include "race/aipit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/fixmath.h"
#include "car/physics.h"
#include "world/collision.h"
#include "world/path.h"
#include "world/pathlocator.h"
#include "world/pathprobe.h"
#include "world/pathspline.h"

namespace {

constexpr float kFix = 65536.0f;
constexpr int32_t kPointLift = 2048;
// The join and rejoin curves are first tried this many nodes long, then
// longer while they stay clear; a curve that is never clear keeps 5.
constexpr int32_t kFirstCurveNodes = 6;
constexpr int32_t kFallbackCurveNodes = 5;

FixVec CentreOf(const PathNode& n) { return {n.x, n.y, n.z}; }

// The point moved along dir onto the plane through the node square to its
// direction.
FixVec ProjectOntoNode(const FixVec& p, const Vec3f& dir, const PathNode& node) {
    const Vec3f& nd = node.direction;
    const float along = dir.x * nd.x + dir.y * nd.y + dir.z * nd.z;
    if (std::fabs(along) < 1e-4f) return p;
    const float gap = (float(int64_t(node.x) - p.x) * nd.x + float(int64_t(node.y) - p.y) * nd.y +
                       float(int64_t(node.z) - p.z) * nd.z) /
                      along;
    return {WrapAdd(p.x, RoundToInt32(dir.x * gap)), WrapAdd(p.y, RoundToInt32(dir.y * gap)),
            WrapAdd(p.z, RoundToInt32(dir.z * gap))};
}

int32_t SpacingFix(const PathNode& a, const PathNode& b) {
    const FixVec pa = CentreOf(a), pb = CentreOf(b);
    return RoundToInt32(FixVec::DistanceMetres(&pa, &pb) * kFix);
}

struct Curve {
    PathSpline spline;
    int32_t nodes;
};

// Searches the curve length from kFirstCurveNodes up: the longest clear
// curve that keeps off surface kind 1, else the longest clear one that
// touches it, else the fallback length. make(n) lays the curve of n nodes.
template <typename Make, typename Allowed>
int32_t ChooseLength(const TrackPath* path, int32_t room, float halfWidth, Allowed allowedKind, Make make) {
    int32_t kept = kFallbackCurveNodes < room ? kFallbackCurveNodes : room;
    bool keptUntouched = false;
    for (int32_t n = kFirstCurveNodes; n <= room && n < path->mainCount / 2; ++n) {
        PathSpline s;
        std::memset(static_cast<void*>(&s), 0, sizeof s);
        if (!make(n, &s)) break;
        int32_t touched = 0;
        if (s.TestClearance(path, nullptr, &touched, halfWidth, allowedKind(n)) != 0) break;
        if (!touched) {
            kept = n;
            keptUntouched = true;
        } else if (!keptUntouched) {
            kept = n;
        }
    }
    return kept;
}

}  // namespace

bool BuildSideLine(CarKnowledge* side, const CarKnowledge& main, TrackPath* path, int32_t chain,
                   float halfWidth, int32_t* joinNode, int32_t* rejoinNode) {
    if (!path || !main.nodes || main.nodeCount != path->mainCount || path->mainCount < 4) return false;
    const int32_t chainCount = chain == 0 ? path->side1Count : path->side2Count;
    const PathNode* chainNodes = chain == 0 ? path->side1Nodes : path->side2Nodes;
    if (!chainNodes || chainCount <= 0) return false;
    int32_t first = 0;
    while (first < chainCount && !(chainNodes[first].flags & PATH_NODE_SIDE_LINE_START)) ++first;
    const int32_t c = chainCount - first;
    if (c < 2) return false;
    const PathNode* lane = chainNodes + first;
    const int32_t N = path->mainCount;

    auto locator = std::make_unique<PathLocator>();
    const int32_t a = locator->SearchPath(CentreOf(lane[0]), path);
    if (a < 0) return false;
    locator->Reset();
    const int32_t b = locator->SearchPath(CentreOf(lane[c - 1]), path);
    if (b < 0) return false;
    const FixVec laneStart = ProjectOntoNode(CentreOf(lane[0]), lane[0].direction, path->mainNodes[a]);
    const FixVec laneEnd =
        ProjectOntoNode(CentreOf(lane[c - 1]), lane[c - 1].direction, path->mainNodes[(b + 1) % N]);
    const Vec2f laneDir0 = {lane[0].direction.x, lane[0].direction.y};
    const Vec2f laneDir1 = {lane[c - 1].direction.x, lane[c - 1].direction.y};
    const int32_t laneSpacing0 = SpacingFix(lane[0], lane[1]);
    const int32_t laneSpacing1 = SpacingFix(lane[c - 2], lane[c - 1]);

    auto join = [&](int32_t back, PathSpline* s) {
        const int32_t j = ((a - back) % N + N) % N;
        const LineNode& m = main.nodes[j];
        return s->BuildFromPoints(path, j, a, m.point, laneStart, {m.direction.x, m.direction.y}, laneDir0,
                                  RoundToInt32(m.length * kFix), laneSpacing0);
    };
    const int32_t rejoinFrom = (b + 1) % N;
    auto rejoin = [&](int32_t fwd, PathSpline* s) {
        const int32_t r = (rejoinFrom + fwd) % N;
        const LineNode& m = main.nodes[r];
        return s->BuildFromPoints(path, rejoinFrom, r, laneEnd, m.point, laneDir1,
                                  {m.direction.x, m.direction.y}, laneSpacing1,
                                  RoundToInt32(m.length * kFix));
    };
    // A curve may cross the surface the main line uses where it meets it.
    auto joinKind = [&](int32_t n) { return int32_t(main.nodes[((a - n) % N + N) % N].surface); };
    auto rejoinKind = [&](int32_t n) { return int32_t(main.nodes[(rejoinFrom + n) % N].surface); };
    // On an open path the curves end at the path's ends.
    const bool closed = (path->flags & PATH_CLOSED_LAP) != 0;
    const int32_t backRoom = closed ? N / 2 : a;
    const int32_t fwdRoom = closed ? N / 2 : N - 1 - rejoinFrom;
    if (backRoom < 1 || fwdRoom < 1 || (!closed && rejoinFrom <= b)) return false;
    const int32_t back = ChooseLength(path, backRoom, halfWidth, joinKind, join);
    const int32_t fwd = ChooseLength(path, fwdRoom, halfWidth, rejoinKind, rejoin);
    PathSpline in, out;
    std::memset(static_cast<void*>(&in), 0, sizeof in);
    std::memset(static_cast<void*>(&out), 0, sizeof out);
    join(back, &in);
    rejoin(fwd, &out);
    const int32_t j = in.startNode, r = out.endNode;

    // Record 0 and the last are the main line's at the join and rejoin
    // nodes; between them the join curve, the lane's nodes and the rejoin
    // curve. Each record's normal holds its reference vector (pointing left
    // across the line) until the geometry is made.
    const int32_t total = back + fwd + c;
    side->Clear();
    side->nodes = static_cast<LineNode*>(std::calloc(size_t(total), sizeof(LineNode)));
    side->nodeCount = total;
    auto reference = [](const LineNode& m) {
        const Vec3f& n = m.normal;
        const Vec3f& d = m.direction;
        return Vec3f{n.y * d.z - n.z * d.y, n.z * d.x - n.x * d.z, n.x * d.y - n.y * d.x};
    };
    side->nodes[0] = main.nodes[j];
    side->nodes[0].normal = reference(main.nodes[j]);
    int32_t k = 1;
    for (int32_t i = 1; i < back; ++i, ++k) {
        int32_t x, y;
        in.PointAtStep(i, back, &x, &y);
        side->nodes[k].point = {x, y, main.nodes[j].point.z};
    }
    // The lane's nodes, its first and last moved square to the main nodes
    // beside them.
    for (int32_t i = 0; i < c; ++i, ++k)
        side->nodes[k].point = i == 0 ? laneStart : (i == c - 1 ? laneEnd : CentreOf(lane[i]));
    for (int32_t i = 1; i < fwd; ++i, ++k) {
        int32_t x, y;
        out.PointAtStep(i, fwd, &x, &y);
        side->nodes[k].point = {x, y, lane[c - 1].z};
    }
    side->nodes[k] = main.nodes[r];
    side->nodes[k].normal = reference(main.nodes[r]);

    for (int32_t i = 1; i < total - 1; ++i) {
        LineNode& n = side->nodes[i];
        const LineNode& prev = side->nodes[i - 1];
        const LineNode& next = side->nodes[i + 1];
        RayHit hit;
        std::memset(static_cast<void*>(&hit), 0, sizeof hit);
        if (GroundHitBelow(n.point.x, n.point.y, &hit)) {
            int32_t kind = HitSurfaceType(hit.material);
            if (kind >= 12) kind = 0;
            n.surfaceLeft = n.surfaceRight = uint8_t(kind);
            n.point.z = WrapAdd(hit.hitPoint.z, kPointLift);
            float dx = float(int64_t(next.point.x) - prev.point.x),
                  dy = float(int64_t(next.point.y) - prev.point.y);
            const float l = std::sqrt(dx * dx + dy * dy);
            if (l > 0.0f) dx /= l, dy /= l;
            const Vec3f& hn = hit.normal;
            n.normal = {hn.y * 0.0f - hn.z * dy, hn.z * dx - hn.x * 0.0f, hn.x * dy - hn.y * dx};
        } else {
            n.surfaceLeft = prev.surfaceLeft;
            n.surfaceRight = prev.surfaceRight;
            n.point.z = prev.point.z;
            n.normal = prev.normal;
        }
    }
    side->ComputeGeometry(false);
    *joinNode = j;
    *rejoinNode = r;
    return true;
}

int32_t PitBoxIndex(int32_t position, int32_t slotIndex, int32_t boxCount) {
    if (boxCount <= 0) return -1;
    const int32_t place = position >= 0 ? position : slotIndex;
    return ((place % boxCount) + boxCount) % boxCount;
}

// ---- Driving into a pit box ------------------------------------------------------

namespace {

// A stop at 0.4 g from the pit speed limit takes v² / 7.848 metres.
constexpr float kPitStopDecelTwice = 7.848f;
constexpr float kArrivalMargin = 1.5f;
constexpr float kBoxBraking = 4.905f;        // g / 2
constexpr float kBoxCrawlBraking = 2.4525f;  // g / 4
constexpr float kCrawlSpeed = 3.0f;
constexpr int32_t kStopGoHundredths = 1000;
constexpr float kHeadingCone = 0.7071f;      // 45 degrees
constexpr float kInvQuarterG = 0.40774718f;  // 4 / 9.81
constexpr float kInvHalfG = 0.20387359f;     // 2 / 9.81
// Half the lateral offset (m) below which a box lies on the lane's line.
constexpr float kStraightInHalfOffset = 0.25f;

struct V2 {
    float x, y;
};
V2 Minus(const FixVec& a, int32_t bx, int32_t by) {
    return {float(int64_t(a.x) - bx) / kFix, float(int64_t(a.y) - by) / kFix};
}
float Cross(V2 a, V2 b) { return a.x * b.y - a.y * b.x; }
float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
V2 Rotate(V2 v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace

float PitBoxGuidance(PitGuidanceState* s, const PitGuidanceInputs& in) {
    const LineNode& T = *in.target;
    const V2 t = {T.direction.x, T.direction.y};
    const float e0 = Cross(Minus(in.point, T.point.x, T.point.y), t);
    const float v = in.speed;
    float e = e0;
    s->lineDirection = {t.x, t.y};
    s->brakeDeceleration = 0.0f;
    bool crawled = false;
    bool manoeuvre = false;

    auto crawl = [&](float braking) {
        crawled = true;
        if (v > kCrawlSpeed) {
            s->throttleTarget = 0.0f;
            s->brakeDeceleration = braking;
        } else if (v > 1.0f) {
            s->brakeDeceleration = 0.0f;
            s->throttleTarget *= std::fmax(0.0f, kCrawlSpeed - v);
        }
    };
    auto guidance = [&]() {
        const float d = crawled ? 0.0f : std::fabs(e0);
        const float R = s->minTurningRadius;
        if (d >= R) {
            s->lineDirection = e0 <= 0.0f ? Vec2f{t.y, -t.x} : Vec2f{-t.y, t.x};
            e = 0.0f;
            if (v > 1.0f) s->throttleTarget *= std::fmax(0.0f, kCrawlSpeed - v);
        } else {
            e = e0;
            s->lineDirection = {t.x, t.y};
            if (v > 1.0f && d > 0.1f && R > 0.1f) {
                const float crawlValue = s->throttleTarget * std::fmax(0.0f, kCrawlSpeed - v);
                s->throttleTarget += (crawlValue - s->throttleTarget) * (d - 0.1f) / (R - 0.1f);
            }
        }
    };

    // The manoeuvres belong to the pit lane (or a lane pointing the way the
    // grid does, for the own pit position at the end of a session).
    bool applies = in.inPitLane;
    if (!applies && in.firstStartPresent) {
        const V2 h = {-std::sin(in.firstStartHeading), std::cos(in.firstStartHeading)};
        applies = Dot(t, h) >= kHeadingCone;
    }
    if (!applies || s->pitRequest == PIT_NONE || s->pitRequest == PIT_DRIVE_THROUGH) {
        guidance();
        return e;
    }

    if (s->pitRequest == PIT_TO_BOX) {
        const V2 pd = {s->pitDirection.x, s->pitDirection.y};
        const FixVec stopPoint = {WrapAdd(in.point.x, -RoundToInt32(in.forward.x * s->pitStopOffset * kFix)),
                                  WrapAdd(in.point.y, -RoundToInt32(in.forward.y * s->pitStopOffset * kFix)),
                                  0};
        const V2 q = Minus(stopPoint, s->pitPosition[0], s->pitPosition[1]);
        const float a = std::fmax(0.5f, 1.0f - Dot({in.forward.x, in.forward.y}, pd));
        const float ep = Cross(q, pd);
        const float r = a * s->minTurningRadius;
        if (std::fabs(ep) >= (v + 1.0f) * (v - 1.0f) * kInvQuarterG * 0.5f + r) {
            guidance();
            return e;
        }
        crawl(kBoxCrawlBraking);
        if (std::fabs(ep) < r) {
            e = ep;
            s->lineDirection = {pd.x, pd.y};
            if (Dot(q, pd) > -s->pitStopOffset) s->stopped = true;
        } else {
            guidance();
        }
        return e;
    }

    // A stop in a pit box; without boxes the lane is only driven through.
    if (in.pitBoxCount <= 0 || !in.pitBoxes || s->pitBoxIndex < 0 || s->pitBoxIndex >= in.pitBoxCount) {
        guidance();
        return e;
    }
    const FixVec& B = in.pitBoxes[s->pitBoxIndex];
    const float limit = float((in.pitSpeedLimit & 255) - 1) / 3.6f;
    const float b = limit * limit / kPitStopDecelTwice;
    // A lane limit of 1 km/h or less leaves no arc to swerve on (and the
    // swerve angle h / b would divide by zero): the lane is driven through.
    if (!(limit > 0.0f) || !(b > 0.0f)) {
        s->pitRequest = PIT_DRIVE_THROUGH;
        guidance();
        return e;
    }
    const V2 q = Minus(in.point, B.x, B.y);
    const float dist = std::sqrt(q.x * q.x + q.y * q.y) - kArrivalMargin;
    if (s->pitBoxStage >= 1 && s->pitBoxStage <= 3 && dist < (v + 1.0f) * (v - 1.0f) * kInvHalfG * 0.5f)
        crawl(kBoxBraking);
    V2 m = {s->pitDirection.x, s->pitDirection.y};
    auto manoeuvrePoint = [&]() { return Minus(in.point, s->pitPosition[0], s->pitPosition[1]); };
    switch (s->pitBoxStage) {
        case 1: {
            if (!in.inPitLane || dist >= 2.0f * b) {
                guidance();
                break;
            }
            const float la = Cross(q, t);
            const float k = std::fabs(la * 0.5f);
            // A box on the lane's own line needs no swerve: straight in.
            if (k < kStraightInHalfOffset) {
                s->pitPosition[0] = B.x;
                s->pitPosition[1] = B.y;
                s->pitDirection = {t.x, t.y, 0.0f};
                s->pitBoxStage = 3;
                e = Cross(q, t);
                manoeuvre = true;
                break;
            }
            const float disc = 2.0f * k * b - k * k;
            if (disc < 0.0f) {
                s->pitRequest = PIT_DRIVE_THROUGH;  // the box cannot be reached
                guidance();
                break;
            }
            const float h = std::sqrt(disc);
            if (std::fabs(Dot(q, t)) < 2.0f * h) {
                s->pitPosition[0] = int32_t((int64_t(B.x) + in.point.x) / 2);
                s->pitPosition[1] = int32_t((int64_t(B.y) + in.point.y) / 2);
                const V2 d = Rotate(t, std::asin(std::fmin(1.0f, h / b)) * (la < 0.0f ? -1.0f : 1.0f));
                s->pitDirection = {d.x, d.y, 0.0f};
                s->pitBoxStage = 2;
                e = Cross(manoeuvrePoint(), d);
                manoeuvre = true;
            } else {
                guidance();
            }
            break;
        }
        case 2: {
            const V2 pm = manoeuvrePoint();
            e = Cross(pm, m);
            if (Dot(pm, m) > -kArrivalMargin) {
                s->pitPosition[0] = B.x;
                s->pitPosition[1] = B.y;
                s->pitDirection = {t.x, t.y, 0.0f};
                s->pitBoxStage = 3;
                e = Cross(pm, t);
            }
            manoeuvre = true;
            break;
        }
        case 3:
            e = Cross(q, t);
            if (Dot(q, t) > -kArrivalMargin) s->pitBoxStage = 4;
            manoeuvre = true;
            break;
        case 4:
            s->throttleTarget = 0.0f;
            s->brakeDeceleration = kBoxBraking;
            e = Cross(q, t);
            if (in.stoppedInBox) s->pitBoxStage = in.pitWorkInProgress ? 5 : 6;
            manoeuvre = true;
            break;
        case 5: {
            s->throttleTarget = 0.0f;
            guidance();
            s->brakeDeceleration = kBoxBraking;
            const bool done = s->pitRequest == PIT_STOP_GO ? in.carClock - in.stopTime > kStopGoHundredths
                                                           : (in.pitWorkDone || in.pitLaneState == 4);
            if (done) s->pitBoxStage = 6;
            break;
        }
        case 6: {
            s->replan = true;
            const float k = std::fabs(e0 * 0.5f);
            const float disc = 2.0f * k * b - k * k;
            if (disc < 0.0f) {
                s->pitRequest = PIT_DRIVE_THROUGH;
                guidance();
                break;
            }
            const float h = std::sqrt(disc);
            const float px = float(in.point.x) / kFix + h * t.x + e0 * 0.5f * -t.y;
            const float py = float(in.point.y) / kFix + h * t.y + e0 * 0.5f * t.x;
            s->pitPosition[0] = RoundToInt32(px * kFix);
            s->pitPosition[1] = RoundToInt32(py * kFix);
            const V2 d = Rotate(t, std::asin(std::fmin(1.0f, h / b)) * (e0 < 0.0f ? -1.0f : 1.0f));
            s->pitDirection = {d.x, d.y, 0.0f};
            s->pitBoxStage = 7;
            e = e0 * 0.5f;
            break;
        }
        case 7: {
            const V2 pm = manoeuvrePoint();
            if (Dot(pm, m) > -kArrivalMargin) {
                s->pitRequest = PIT_DRIVE_THROUGH;  // the rest of the lane without stopping
                guidance();
            } else {
                e = Cross(pm, m);
                manoeuvre = true;
            }
            break;
        }
        default: guidance(); break;
    }
    if (manoeuvre) s->lineDirection = {s->pitDirection.x, s->pitDirection.y};
    return e;
}
