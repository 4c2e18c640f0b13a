// Car knowledge files: the reader, the fitting of the key points to the
// route path, the ground points and geometry of the line records, the blend
// of two records and the start fuel plan.
#include "race/aiknowledge.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/colour.h"
#include "base/datafile.h"
#include "base/fixmath.h"
#include "base/services.h"
#include "car/carcatalogue.h"
#include "car/carsetup.h"
#include "car/physics.h"
#include "car/wheel.h"
#include "platform/files.h"
#include "world/collision.h"
#include "world/path.h"
#include "world/pathprobe.h"
#include "world/services.h"

namespace {

constexpr float kFix = 65536.0f;
// The line's points sit this far (16.16) above the ground: 1/32 m.
constexpr int32_t kPointLift = 2048;
// Key points are kept 1 m inside the path's limits (plus the half width);
// a line nearer than 0.9 m does not fit the path.
constexpr float kKeyPointInset = 1.0f;
constexpr float kFitInset = 0.9f;
// Ground probes run from 2 m above the path node down to 4 m below it.
constexpr float kProbeBelow = 4.0f;
constexpr float kProbeLength = 6.0f;
// Kinds at or above this are not surfaces a line can lie on.
constexpr int32_t kSurfaceKinds = 12;

void Refuse(const char* text) { Msg(text, InterfacePalette[PAL_ERROR]); }

// The unit vector across the path node, pointing right of travel.
Vec2f Across(const PathNode& n) { return {n.direction.y, -n.direction.x}; }

float ClampOffset(const PathNode& n, float offset, float inset) {
    const float low = n.leftLimit + inset, high = n.rightLimit - inset;
    if (offset < low) return low;
    if (offset > high) return high;
    return offset;
}

FixVec PointAcross(const PathNode& n, float offset) {
    const Vec2f a = Across(n);
    return {WrapAdd(n.x, RoundToInt32(a.x * offset * kFix)), WrapAdd(n.y, RoundToInt32(a.y * offset * kFix)),
            n.z};
}

float OffsetOf(const PathNode& n, int32_t x, int32_t y) {
    const Vec2f a = Across(n);
    return float(int64_t(x) - n.x) / kFix * a.x + float(int64_t(y) - n.y) / kFix * a.y;
}

float SpacingMetres(const PathNode& a, const PathNode& b) {
    const float dx = float(int64_t(b.x) - a.x) / kFix, dy = float(int64_t(b.y) - a.y) / kFix;
    const float dz = float(int64_t(b.z) - a.z) / kFix;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int32_t KindOf(const RayHit& hit) {
    const int32_t kind = HitSurfaceType(hit.material);
    return kind >= 0 && kind < kSurfaceKinds ? kind : 0;
}

bool ProbeDown(int32_t x, int32_t y, int32_t z, RayHit* hit) {
    std::memset(static_cast<void*>(hit), 0, sizeof *hit);
    const FixVec end = {x, y, WrapAdd(z, -RoundToInt32(kProbeBelow * kFix))};
    const FixVec ray = {0, 0, -RoundToInt32(kProbeLength * kFix)};
    hit->end = end;
    hit->ray = ray;
    return WorldRayCastCell(&end, &ray, hit, false);
}

Vec3f Cross(const Vec3f& a, const Vec3f& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3f Unit(const Vec3f& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(l > 0.0f)) return {0.0f, 0.0f, 1.0f};
    return {v.x / l, v.y / l, v.z / l};
}

float BankFactor(float curvature, float bank) {
    const float lean = curvature * bank;
    if (lean > 0.000001f) return 1.0f + std::fabs(bank);
    if (lean < -0.000001f) return 1.0f - std::fabs(bank);
    return 1.0f;
}

}  // namespace

// ---- file ------------------------------------------------------------------------

void CarKnowledge::MakeFileName(char* out, int32_t size, const char* carCode) {
    char track[16];
    FormatSessionTrackCode(track, sizeof track);
    std::snprintf(out, size_t(size), "data/knw/%s_%s.knw", carCode, track);
}

bool CarKnowledge::MakeFileNameForCar(char* out, int32_t size, char* carCode, const char* carName) {
    const char* code = GetCarCode(carName);
    if (!code) {
        MsgF2("Could not open file :", carName ? carName : "", InterfacePalette[PAL_ERROR]);
        return false;
    }
    std::snprintf(carCode, 4, "%s", code);
    MakeFileName(out, size, carCode);
    return true;
}

bool CarKnowledge::LoadForPath(const char* fileName, const TrackPath* path, float halfWidth) {
    if (!path || !Load(fileName, path->mainCount)) {
        Clear();
        MsgF2("Could not load AI path info :", fileName, InterfacePalette[PAL_ERROR]);
        return false;
    }
    if (!FitToPath(path, halfWidth)) {
        Clear();
        MsgWarnBeep("AI path info must be regenerated");
        plat::RemoveFile(fileName);
        return false;
    }
    return true;
}

bool CarKnowledge::Load(const char* path, int32_t expectedNodes) {
    Clear();
    DataFile f;
    int32_t version = 0;
    if (!f.OpenRead(nullptr, path, KNOWLEDGE_MAGIC, &version, KNOWLEDGE_VERSION, false)) return false;
    if (version < KNOWLEDGE_VERSION) {
        f.Close();
        return false;
    }
    if (!f.Holds(1, KNOWLEDGE_HEADER_BYTES - DATAFILE_HEADER_SIZE)) {
        f.Close();
        Refuse("Knowledge file too short");
        return false;
    }
    setupByteA = uint8_t(f.ReadByte());
    setupByteB = uint8_t(f.ReadByte());
    fileBytes[0] = uint8_t(f.ReadByte());
    fileBytes[1] = uint8_t(f.ReadByte());
    setupWord = uint16_t(f.ReadShort());
    fileWord = uint16_t(f.ReadShort());
    fuelPerLap = f.ReadFloat();
    fileValue = f.ReadFloat();
    lapTime = f.ReadFloat();
    tankCapacity = f.ReadFloat();
    const int32_t nodes = f.ReadShort();
    const int32_t spans = f.ReadShort();
    const char* fault = nullptr;
    if (nodes != expectedNodes) {
        fault = "Wrong number of nodes";
    } else if (spans < 0 || !f.Holds(spans, KNOWLEDGE_SPAN_BYTES)) {
        fault = "Knowledge file holds fewer key points than it counts";
    } else if (!std::isfinite(fuelPerLap) || !std::isfinite(lapTime) || !std::isfinite(tankCapacity)) {
        fault = "Knowledge file holds a value that is not a number";
    }
    if (!fault && spans > 0) {
        spanCount = spans;
        this->spans = static_cast<LineSpan*>(std::calloc(size_t(spans), sizeof(LineSpan)));
        for (int32_t i = 0; i < spans && !fault; ++i) {
            LineSpan& s = this->spans[i];
            s.keyId = uint16_t(f.ReadShort());
            f.Skip(2);
            s.startTangentScale = int8_t(f.ReadByte());
            s.endTangentScale = int8_t(f.ReadByte());
            f.Skip(2);
            s.startNode = f.ReadInt();
            s.endNode = f.ReadInt();
            s.endAngle = f.ReadFloat();
            s.endOffset = f.ReadFloat();
            if (s.startNode < 0 || s.startNode >= nodes || s.endNode < 0 || s.endNode >= nodes)
                fault = "Knowledge file key point outside the line";
            else if (!std::isfinite(s.endAngle) || !std::isfinite(s.endOffset))
                fault = "Knowledge file holds a value that is not a number";
        }
    }
    f.Close();
    if (fault) {
        Refuse(fault);
        Clear();
        return false;
    }
    nodeCount = nodes;
    return true;
}

void CarKnowledge::Clear() {
    std::free(nodes);
    std::free(spans);
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

// ---- fitting -------------------------------------------------------------------

bool CarKnowledge::FitToPath(const TrackPath* path, float margin) {
    if (!path || path->mainCount <= 0) return false;
    const int32_t n = path->mainCount;
    for (int32_t i = 0; i < spanCount; ++i)
        if (spans[i].startNode >= n || spans[i].endNode >= n) return false;
    std::free(nodes);
    nodeCount = n;
    nodes = static_cast<LineNode*>(std::calloc(size_t(n), sizeof(LineNode)));
    const float keyInset = kKeyPointInset + margin;
    for (int32_t i = 0; i < n; ++i) {
        const Vec3f& d = path->mainNodes[i].direction;
        nodes[i].direction = {d.x, d.y, d.z};
    }
    // Key points: the line's direction and offset at every span's end.
    for (int32_t i = 0; i < spanCount; ++i) {
        LineSpan& s = spans[i];
        const PathNode& e = path->mainNodes[s.endNode];
        const float c = std::cos(s.endAngle), si = std::sin(s.endAngle);
        nodes[s.endNode].direction = {e.direction.x * c - e.direction.y * si,
                                      e.direction.x * si + e.direction.y * c, e.direction.z};
        s.endOffset = ClampOffset(e, s.endOffset, keyInset);
        nodes[s.endNode].offset = s.endOffset;
    }
    // The curves between key points and the offsets of the nodes inside them.
    for (int32_t i = 0; i < spanCount; ++i) {
        LineSpan& s = spans[i];
        const int32_t steps = (s.endNode - s.startNode + n) % n;
        if (steps == 0) continue;
        const PathNode& a = path->mainNodes[s.startNode];
        const PathNode& b = path->mainNodes[s.endNode];
        const FixVec p0 = PointAcross(a, ClampOffset(a, nodes[s.startNode].offset, keyInset));
        const FixVec p1 = PointAcross(b, ClampOffset(b, nodes[s.endNode].offset, keyInset));
        const float l0 = SpacingMetres(a, path->mainNodes[(s.startNode + 1) % n]);
        const float l1 = SpacingMetres(path->mainNodes[(s.endNode - 1 + n) % n], b);
        const float t0 = float(s.startTangentScale + 100) / 100.0f * float(steps) * l0 * kFix;
        const float t1 = float(s.endTangentScale + 100) / 100.0f * float(steps) * l1 * kFix;
        const Vec3f& d0 = nodes[s.startNode].direction;
        const Vec3f& d1 = nodes[s.endNode].direction;
        FixCubic::SetHermite(&s.xCurve, p0.x, p1.x, RoundToInt32(d0.x * t0), RoundToInt32(d1.x * t1));
        FixCubic::SetHermite(&s.yCurve, p0.y, p1.y, RoundToInt32(d0.y * t0), RoundToInt32(d1.y * t1));
        for (int32_t k = 1; k < steps; ++k) {
            const int32_t node = (s.startNode + k) % n;
            const int32_t u = int32_t((int64_t(k) << 16) / steps);
            nodes[node].offset = OffsetOf(path->mainNodes[node], s.xCurve.Value(u), s.yCurve.Value(u));
        }
    }
    if (!ComputePoints(path, margin)) {
        std::free(nodes);
        nodes = nullptr;
        nodeCount = 0;
        return false;
    }
    ComputeGeometry((path->flags & PATH_CLOSED_LAP) != 0);
    return true;
}

// The reference vector of each node (pointing left across the line) is kept
// in its normal until ComputeGeometry turns it into the surface normal.
bool CarKnowledge::ComputePoints(const TrackPath* path, float margin) {
    const float fitInset = kFitInset + margin;
    for (int32_t i = 0; i < nodeCount; ++i) {
        const PathNode& pn = path->mainNodes[i];
        LineNode& node = nodes[i];
        if (!(node.offset >= pn.leftLimit + fitInset && node.offset <= pn.rightLimit - fitInset))
            return false;
        node.point = PointAcross(pn, node.offset);
        const Vec2f a = Across(pn);
        const int32_t mx = RoundToInt32(a.x * margin * kFix), my = RoundToInt32(a.y * margin * kFix);
        RayHit left, right;
        const bool hitLeft = ProbeDown(WrapAdd(node.point.x, -mx), WrapAdd(node.point.y, -my), pn.z, &left);
        const bool hitRight = ProbeDown(WrapAdd(node.point.x, mx), WrapAdd(node.point.y, my), pn.z, &right);
        if (hitLeft && hitRight) {
            node.surfaceLeft = uint8_t(KindOf(left));
            node.surfaceRight = uint8_t(KindOf(right));
            node.point.z = WrapAdd(int32_t((int64_t(left.hitPoint.z) + right.hitPoint.z) / 2), kPointLift);
            node.normal = {float(int64_t(left.hitPoint.x) - right.hitPoint.x) / kFix,
                           float(int64_t(left.hitPoint.y) - right.hitPoint.y) / kFix,
                           float(int64_t(left.hitPoint.z) - right.hitPoint.z) / kFix};
            continue;
        }
        RayHit mid;
        if (ProbeDown(node.point.x, node.point.y, pn.z, &mid)) {
            node.surfaceLeft = node.surfaceRight = uint8_t(KindOf(mid));
            node.point.z = WrapAdd(mid.hitPoint.z, kPointLift);
            node.normal = Cross(mid.normal, pn.direction);
        } else {
            node.surfaceLeft = node.surfaceRight = 0;
            node.normal = {-a.x, -a.y, 0.0f};
        }
    }
    return true;
}

void CarKnowledge::ComputeGeometry(bool closed) {
    const int32_t n = nodeCount;
    if (n < 2) return;
    // The reference vectors are overwritten as the normals are made.
    Vec3f* refs = static_cast<Vec3f*>(std::malloc(size_t(n) * sizeof(Vec3f)));
    for (int32_t i = 0; i < n; ++i) refs[i] = nodes[i].normal;
    for (int32_t i = 0; i < n; ++i) {
        LineNode& node = nodes[i];
        const int32_t pi = i > 0 ? i - 1 : (closed ? n - 1 : 0);
        const int32_t xi = i < n - 1 ? i + 1 : (closed ? 0 : n - 1);
        const LineNode& p = nodes[pi];
        const LineNode& x = nodes[xi];
        const Vec3f d = {float(int64_t(x.point.x) - p.point.x) / kFix,
                         float(int64_t(x.point.y) - p.point.y) / kFix,
                         float(int64_t(x.point.z) - p.point.z) / kFix};
        node.normal = Unit(Cross(d, refs[i]));
        const float dh = std::sqrt(d.x * d.x + d.y * d.y);
        if (dh > 0.0f) node.direction = {d.x / dh, d.y / dh, 0.0f};
        node.direction.z = 0.0f;
        const Vec3f& nn = node.normal;
        const Vec3f& dir = node.direction;
        node.bank = nn.y * dir.x - nn.x * dir.y;
        node.slope = -(nn.x * dir.x + nn.y * dir.y);
        const float lx = float(int64_t(x.point.x) - node.point.x) / kFix;
        const float ly = float(int64_t(x.point.y) - node.point.y) / kFix;
        node.length = std::sqrt(lx * lx + ly * ly);
        const float d2 = dh * dh;
        if (d2 > 0.0f) {
            // The sagitta of the three points: (this - next) x unit chord.
            const float cross = (-lx) * (d.y / dh) - (-ly) * (d.x / dh);
            node.curvature = cross * 8.0f / d2;
            const float mz = (float(p.point.z) + float(x.point.z)) * 0.5f / kFix;
            node.verticalCurvature = (mz - float(node.point.z) / kFix) * 8.0f / d2;
        } else {
            node.curvature = node.verticalCurvature = 0.0f;
        }
        node.surface = node.curvature <= 0.0f ? node.surfaceLeft : node.surfaceRight;
        node.rough = SurfaceTable[node.surface].loose;
        node.surfaceDrag = SurfaceTable[node.surface].dragFactor;
        node.bankFactor = BankFactor(node.curvature, node.bank);
    }
    std::free(refs);
}

// ---- the track world's access to line nodes ----------------------------------------

LineNode* LineNodeAt(LineNode* nodes, int32_t index) { return nodes + index; }
float LineNodeOffset(const LineNode* node) { return node->offset; }
void LineNodeSetOffset(LineNode* node, float offset) { node->offset = offset; }
Vec2f LineNodeDirection(const LineNode* node) { return {node->direction.x, node->direction.y}; }
void LineNodeSetPoint(LineNode* node, const FixVec& point) { node->point = point; }

// ---- records and setups ------------------------------------------------------------

void LineNode::Interpolate(LineNode* out, const LineNode& a, const LineNode& b, float t, bool arc) {
    std::memset(static_cast<void*>(out), 0, sizeof *out);
    auto mix = [t](float x, float y) { return x + (y - x) * t; };
    out->offset = mix(a.offset, b.offset);
    out->speed = mix(a.speed, b.speed);
    out->curvature = mix(a.curvature, b.curvature);
    out->verticalCurvature = mix(a.verticalCurvature, b.verticalCurvature);
    out->gripRear = mix(a.gripRear, b.gripRear);
    out->gripFront = mix(a.gripFront, b.gripFront);
    out->bank = mix(a.bank, b.bank);
    out->slope = mix(a.slope, b.slope);
    out->bankFactor = mix(a.bankFactor, b.bankFactor);
    out->brakeLevel = uint8_t(a.brakeLevel + RoundToInt32(float(b.brakeLevel - a.brakeLevel) * t));
    out->throttleLevel =
        uint8_t(a.throttleLevel + RoundToInt32(float(b.throttleLevel - a.throttleLevel) * t));
    out->direction = Unit({mix(a.direction.x, b.direction.x), mix(a.direction.y, b.direction.y),
                           mix(a.direction.z, b.direction.z)});
    out->normal =
        Unit({mix(a.normal.x, b.normal.x), mix(a.normal.y, b.normal.y), mix(a.normal.z, b.normal.z)});
    auto mixFix = [t](int32_t x, int32_t y) { return WrapAdd(x, RoundToInt32(float(int64_t(y) - x) * t)); };
    out->point = {mixFix(a.point.x, b.point.x), mixFix(a.point.y, b.point.y), mixFix(a.point.z, b.point.z)};
    if (!arc) return;
    const bool sameSide = (a.curvature > 0.0f) == (b.curvature > 0.0f);
    if (!sameSide || std::fabs(a.curvature) <= 0.0005f || std::fabs(b.curvature) <= 0.0005f) return;
    const float R = 0.5f / a.curvature + 0.5f / b.curvature;
    const float cx = float(int64_t(b.point.x) - a.point.x) / kFix;
    const float cy = float(int64_t(b.point.y) - a.point.y) / kFix;
    const float chord2 = cx * cx + cy * cy;
    const float h2 = R * R - chord2 / 4.0f;
    if (!(chord2 > 0.0f) || h2 < 0.0f) return;
    const float chord = std::sqrt(chord2);
    // The centre lies to the left of the chord for a left bend (R > 0).
    const float h = std::sqrt(h2) * (R > 0.0f ? 1.0f : -1.0f);
    const float mx = float(a.point.x) / kFix + cx * 0.5f, my = float(a.point.y) / kFix + cy * 0.5f;
    const float ox = mx - cy / chord * h, oy = my + cx / chord * h;
    const float px = float(out->point.x) / kFix - ox, py = float(out->point.y) / kFix - oy;
    const float pl = std::sqrt(px * px + py * py);
    if (!(pl > 0.0f)) return;
    const float r = std::fabs(R);
    out->point.x = RoundToInt32((ox + px / pl * r) * kFix);
    out->point.y = RoundToInt32((oy + py / pl * r) * kFix);
}

void CarKnowledge::CopySetupValues(CarSetup* setup) const {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(setup);
    bytes[8] = setupByteA;
    bytes[9] = setupByteB;
    bytes[34] = uint8_t(setupWord & 0xFF);
    bytes[35] = uint8_t(setupWord >> 8);
}

bool CarKnowledge::MatchesSetup(const CarSetup& setup) const {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&setup);
    return bytes[8] == setupByteA && bytes[9] == setupByteB && (bytes[34] | (bytes[35] << 8)) == setupWord;
}

// ---- fuel ------------------------------------------------------------------------

int32_t LapsOfLapsByte(int32_t lapsByte) {
    if (lapsByte <= 0) return 0;
    if (lapsByte <= 100) return lapsByte;
    if (lapsByte <= 190) return (lapsByte - 90) * 10;
    return 0;
}

int32_t CarKnowledge::PlanFuel(const FuelPlanContext& ctx, bool practice, int32_t* stints) const {
    if (!ctx.pathPresent) return 0;
    if (ctx.lapsByte == 0) return 50;
    int32_t laps;
    if (practice) {
        laps = ctx.closedLap ? 3 : 1;
    } else if (ctx.race && ctx.lapsByte > 190) {
        // Without a lap time the laps of an hours race are unknown: a full
        // tank in one stint.
        if (!(lapTime > 0.0f)) {
            *stints = 1;
            return 100;
        }
        // Whole laps that fit in the hours (at most a lap a second).
        const double hours = double(ctx.lapsByte - 190);
        const double fit = std::fmin(hours * 3600.0 / double(lapTime), hours * 3600.0);
        laps = int32_t(std::nearbyint(fit - 0.499999));
    } else {
        laps = LapsOfLapsByte(ctx.lapsByte);
    }
    const int32_t least = (ctx.race && ctx.pitBoxes && ctx.lapsByte > 1 && ctx.requiredStop) ? 2 : 1;
    if (least > laps) return 1;
    // No tank to fill: one stint on whatever the car holds.
    if (!(tankCapacity > 0.0f)) {
        *stints = 1;
        return 100;
    }
    for (int32_t k = least; k <= laps; ++k) {
        const int32_t perStint = laps / k + 1;
        const int32_t percent =
            RoundToInt32(float(perStint) * fuelPerLap * 1.05f * 100.0f / tankCapacity + 0.5f);
        if (percent <= 100) {
            *stints = k;
            return percent;
        }
        if (!ctx.pitBoxes) {
            *stints = 1;
            return 100;
        }
    }
    return 1;
}

bool NeedsFuelStop(float fuel, float fuelPerLap, int32_t nodesToFinish, int32_t nodeCount) {
    if (!(fuelPerLap > 0.0f) || nodeCount <= 0) return false;
    return fuel / fuelPerLap < 1.0f + 1.1f * float(nodesToFinish) / float(nodeCount);
}
