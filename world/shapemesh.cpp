#include "world/shapemesh.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "base/datafile.h"
#include "base/fixmath.h"
#include "car/physics.h"
#include "world/layoutobject.h"
#include "world/material.h"
#include "world/panel.h"
#include "world/path.h"
#include "world/services.h"
#include "world/world.h"

uint32_t ColliderMask = COLLIDER_MASK_CURRENT;

bool SetColliderMaskForPhysicsVersion(int32_t physicsVersion) {
    const uint32_t mask = physicsVersion < COLLIDER_MASK_PHYSICS_VERSION ? COLLIDER_MASK_OLD
                                                                         : COLLIDER_MASK_CURRENT;
    const bool changed = mask != ColliderMask;
    ColliderMask = mask;
    return changed;
}
bool ShapeLateralPreselection = true;

namespace {

constexpr float kFix = 65536.0f;
constexpr float kFixToMetres = 1.0f / 65536.0f;
constexpr int32_t kMetre = 65536;
// The greatest lateral offset of a profile point from its panel (8192 m): no
// loft is that wide, and within it the one-metre margins and the extents
// across the loft stay inside 32 bits.
constexpr int32_t kOffsetLimit = 8192 * kMetre;

int32_t OffsetInRange(int64_t offset) {
    if (offset > kOffsetLimit) return kOffsetLimit;
    if (offset < -kOffsetLimit) return -kOffsetLimit;
    return static_cast<int32_t>(offset);
}

constexpr int64_t kClipMargin = 64;
constexpr float kMinFraction = 640.0f / 65536.0f;
// The least movement across the loft (16.16 units, 1 cm) for which a ray
// cast tests only the faces in the ray's lateral range.
constexpr float kMinAcrossMovement = 640.0f;
constexpr float kPi = 3.14159265358979f;
constexpr uint16_t kMaxSubdivisions = 0xFFFF;

Vec3f Sub(const Vec3f& a, const Vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3f Add(const Vec3f& a, const Vec3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3f Scale(const Vec3f& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3f Cross(const Vec3f& a, const Vec3f& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3f ToFloat(const FixVec& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
FixVec FixSubV(const FixVec& a, const FixVec& b) {
    return {WrapSub(a.x, b.x), WrapSub(a.y, b.y), WrapSub(a.z, b.z)};
}

// A 16.16 cubic evaluated in floating point (value in its own units).
float CubicValue(const FixCubic& c, float t) {
    return ((static_cast<float>(c.a) * t + static_cast<float>(c.b)) * t + static_cast<float>(c.c)) * t +
           static_cast<float>(c.d);
}
float CubicSlope(const FixCubic& c, float t) {
    return (3.0f * static_cast<float>(c.a) * t + 2.0f * static_cast<float>(c.b)) * t +
           static_cast<float>(c.c);
}

float Cross2(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// std::fmax and std::fmin inline: the number of the two when one is not a
// number (the second when neither is).
inline float NumberMax(float a, float b) { return (a < b || a != a) ? b : a; }
inline float NumberMin(float a, float b) { return (b < a || a != a) ? b : a; }

uint32_t ReliefWordOf(const TrackMaterial* m) {
    return uint32_t(m->relief[0]) | uint32_t(m->relief[1]) << 8 | uint32_t(m->relief[2]) << 16 |
           uint32_t(m->relief[3]) << 24;
}

bool MaterialIsAlpha(const TrackMaterial* m) {
    int kind = TrackMaterialDrawKind(m);
    return kind == MATERIAL_DRAW_ALPHA_BLEND || kind == MATERIAL_DRAW_BLENDED;
}

// The panel's points become a copy of another panel's (none when the copy
// cannot be made). The panel owns its points through std::malloc.
void CopyPanelPoints(PointListObject* to, const PointListObject* from) {
    std::free(to->points);
    to->points = nullptr;
    to->pointCount = 0;
    if (!from->pointCount) return;
    const size_t bytes = from->pointCount * sizeof(PanelPoint);
    to->points = static_cast<PanelPoint*>(std::malloc(bytes));
    if (!to->points) return;
    std::memcpy(to->points, from->points, bytes);
    to->pointCount = from->pointCount;
}

// The first relief byte of a material; any other value gives tiled bumps.
enum ReliefKind : int { RELIEF_WAVE = 1, RELIEF_RIDGE = 2 };

}  // namespace

int64_t ShapeSideTest(int32_t px, int32_t py, const FixVec& a, const FixVec& d) {
    return ((int64_t(py) - a.y) * d.x - (int64_t(px) - a.x) * d.y) / 65536;
}

int32_t SurfaceReliefValue(const TrackMaterial* m, int32_t t, int32_t x, int32_t y, int32_t length) {
    const World* w = CurrentWorld;
    int kind = m->relief[0];
    int amplitude = m->relief[1];
    int s = m->relief[2];
    if (s > 30) s = 30;
    int64_t period = int64_t(1) << s;
    int64_t c = (period / 2 + int64_t(length)) / period;  // periods over the loft
    if (c < 1) c = 1;
    if (kind == RELIEF_WAVE) {
        int64_t p = (int64_t(t) * c) & 0xFFFF;
        if (65536 - p < p) p = 65536 - p;
        return static_cast<int32_t>(p * 128 * amplitude / 65536);
    }
    if (!w) return 0;
    if (kind == RELIEF_RIDGE) {
        int index = static_cast<int>(((int64_t(t) * c) >> 8) & 0xFF);
        return static_cast<int32_t>(w->ridgeProfile[index]) * amplitude;
    }
    // The bump table tiles the ground every 2^s units: 256 columns across
    // and 256 rows.
    uint32_t mask = static_cast<uint32_t>(period - 1);
    uint32_t ux = static_cast<uint32_t>(x) & mask, uy = static_cast<uint32_t>(y) & mask;
    uint32_t column = s >= 8 ? ux >> (s - 8) : ux << (8 - s);
    uint32_t row = (s >= 16 ? uy >> (s - 16) : uy << (16 - s)) & 0xFF00;
    uint32_t entry = (row + (column & 0xFF)) & 0xFFFF;
    return static_cast<int32_t>(w->bumpTable[entry >> 8][entry & 0xFF]) * amplitude;
}

// ---------------------------------------------------------------------------

ShapeMeshObject::ShapeMeshObject() {
    x = y = 0;
    centreX = centreY = centreZ = 0;
    radius = 0;
    boundXMin = boundXMax = boundYMin = boundYMax = 0;
}

WorldObject* CreateShapeMeshObject() { return new (std::nothrow) ShapeMeshObject(); }

int32_t* ShapeMeshModelIndex(WorldObject* object) {
    if (!object || object->GetType() != WOT_SHAPE_MESH) return nullptr;
    return &static_cast<ShapeMeshObject*>(object)->modelIndex;
}

void ShapeMeshObject::FreeData() {
    std::free(segments);
    segments = nullptr;
    segmentCount = 0;
    std::free(faces);
    faces = nullptr;
    faceCount = 0;
    MeshObject::FreeData();
}

void ShapeMeshObject::GetPosition(FixVec* position, float* heading) { GetPositionOnly(position, heading); }
void ShapeMeshObject::SetPosition(const FixVec* position, float) { SetPositionOnly(position); }

bool ShapeMeshObject::IsStaticCollider() { return (groupFlags & ColliderMask) == ColliderMask; }

bool ShapeMeshObject::ReadSegments(DataFile* s, int32_t version, int count) {
    const int recordSize = version >= 251 ? 20 : 28;
    if (count < 0 || count > 255 || !s->Holds(count, recordSize)) return false;
    if (!count) return true;
    segments = static_cast<ShapeSegment*>(std::calloc(count, sizeof(ShapeSegment)));
    if (!segments) return false;
    segmentCount = static_cast<uint8_t>(count);
    for (int i = 0; i < count; ++i) {
        ShapeSegment& g = segments[i];
        if (version >= 251) {
            g.kind = static_cast<uint8_t>(s->ReadByte());
            g.flags = static_cast<uint8_t>(s->ReadByte());
            g.startPoint = static_cast<uint8_t>(s->ReadByte());
            g.endPoint = static_cast<uint8_t>(s->ReadByte());
        } else {
            int32_t a = s->ReadInt();
            int32_t b = s->ReadInt();
            if (a < 0 || a > 255 || b < 0 || b > 255) return false;
            g.startPoint = static_cast<uint8_t>(a);
            g.endPoint = static_cast<uint8_t>(b);
            g.kind = static_cast<uint8_t>(s->ReadByte());
            g.flags = static_cast<uint8_t>(s->ReadByte());
            s->Skip(2);
        }
        g.startSlopeAdjust = s->ReadFloat();
        g.startAngleAdjust = s->ReadFloat();
        g.endSlopeAdjust = s->ReadFloat();
        g.endAngleAdjust = s->ReadFloat();
    }
    return true;
}

bool ShapeMeshObject::ReadFaces(DataFile* s, int32_t, int count) {
    if (count < 0 || count > 255 || !s->Holds(count, 8)) return false;
    if (!count) return true;
    faces = static_cast<ShapeFace*>(std::calloc(count, sizeof(ShapeFace)));
    if (!faces) return false;
    faceCount = static_cast<uint8_t>(count);
    const World* w = CurrentWorld;
    for (int i = 0; i < count; ++i) {
        ShapeFace& f = faces[i];
        f.material = static_cast<uint16_t>(s->ReadShort());
        f.flags = static_cast<uint8_t>(s->ReadByte());
        f.textureFlag = static_cast<uint8_t>(s->ReadByte());
        f.textureValue = static_cast<uint16_t>(s->ReadShort());
        int first = s->ReadByte();
        int second = s->ReadByte();
        if (second < 0) return false;
        if (first == second) {
            if (!s->Holds(2, 4)) return false;
            first = s->ReadInt();
            second = s->ReadInt();
        }
        if (first < 0 || first >= segmentCount || second < 0 || second >= segmentCount) return false;
        f.firstSegment = static_cast<uint8_t>(first);
        f.secondSegment = static_cast<uint8_t>(second);
        if (w && w->materials && f.material >= w->materialCount) return false;
    }
    return true;
}

bool ShapeMeshObject::Read(DataFile* s, int32_t version) {
    int segments_ = 0, faces_ = 0;
    if (version >= 251) {
        groupFlags = static_cast<uint16_t>(s->ReadShort());
        uint16_t model = static_cast<uint16_t>(s->ReadShort());
        if (model) {
            modelIndex = model;
            for (uint8_t& b : placement) b = static_cast<uint8_t>(s->ReadByte());
        }
        startDirection = static_cast<uint8_t>(s->ReadByte());
        modelVariant = static_cast<uint8_t>(s->ReadByte());
        endDirection = static_cast<uint8_t>(s->ReadByte());
        modelFlags = static_cast<uint8_t>(s->ReadByte());
        if (!model) {
            modelIndex = MESH_NO_MODEL;
            std::memset(placement, 0, sizeof placement);
            modelVariant = modelFlags = 0;
        }
        startProfileIndex = static_cast<uint16_t>(s->ReadShort());
        endProfileIndex = static_cast<uint16_t>(s->ReadShort());
        checkpointNumber = static_cast<uint8_t>(s->ReadByte());
        checkpointByte2 = static_cast<uint8_t>(s->ReadByte());
        segments_ = s->ReadByte();
        faces_ = s->ReadByte();
        if (faces_ < 0) return false;  // the record breaks off
        checkpointMask = checkpointNumber ? static_cast<uint32_t>(s->ReadInt()) : 0xFFFFFFFFu;
        if (!ReadSegments(s, version, segments_)) return false;
        if (!ReadFaces(s, version, faces_)) return false;
        if (!s->Holds(2, 4)) return false;
        stepLength = s->ReadFloat();
        buildValue = s->ReadFloat();
    } else {
        groupFlags = static_cast<uint16_t>(s->ReadShort());
        s->ReadShort();
        modelIndex = MESH_NO_MODEL;
        std::memset(placement, 0, sizeof placement);
        modelVariant = modelFlags = 0;
        int32_t dir0 = s->ReadInt();
        int32_t index0 = s->ReadInt();
        int32_t dir1 = s->ReadInt();
        int32_t index1 = s->ReadInt();
        if (index0 < 0 || index0 > 0xFFFF || index1 < 0 || index1 > 0xFFFF) return false;
        startDirection = static_cast<uint8_t>(dir0);
        startProfileIndex = static_cast<uint16_t>(index0);
        endDirection = static_cast<uint8_t>(dir1);
        endProfileIndex = static_cast<uint16_t>(index1);
        stepLength = s->ReadFloat();
        buildValue = s->ReadFloat();
        if (!s->Holds(1, 4)) return false;
        segments_ = s->ReadInt();
        if (!ReadSegments(s, version, segments_)) return false;
        if (!s->Holds(1, 4)) return false;
        faces_ = s->ReadInt();
        if (!ReadFaces(s, version, faces_)) return false;
        if (!s->Holds(12, 1)) return false;
        checkpointNumber = static_cast<uint8_t>(s->ReadByte());
        int maskFlags = s->ReadByte();
        uint32_t word = static_cast<uint16_t>(s->ReadShort());
        uint32_t mask = 0;
        if (maskFlags & 1) mask |= word;
        if (maskFlags & 2) mask |= word << 16;
        checkpointMask = mask;
        checkpointByte2 = static_cast<uint8_t>(s->ReadInt());
        s->ReadInt();
    }
    if (version < 252) {
        for (int i = 0; i < faceCount; ++i) {
            const TrackMaterial* m = FaceMaterial(faces[i]);
            if (!m) continue;
            if (m->flags & MATF_TRACK_FIX_4) groupFlags |= SHAPE_BLENDED_ALPHA;
            if (m->flags & MATF_TRACK_FIX_5) groupFlags &= static_cast<uint16_t>(~SHAPE_BLENDED_ALPHA);
        }
    }
    if (CurrentWorld) objectIndex = static_cast<uint16_t>(CurrentWorld->objectCount);
    return true;
}

const TrackMaterial* ShapeMeshObject::FaceMaterial(const ShapeFace& face) const {
    const World* w = CurrentWorld;
    if (!w || !w->materials || face.material >= w->materialCount) return nullptr;
    return &w->materials[face.material];
}

bool ShapeMeshObject::ResolveProfiles() {
    startProfile = PanelAt(startProfileIndex);
    endProfile = PanelAt(endProfileIndex);
    if (!startProfile || !endProfile) return false;
    for (int i = 0; i < segmentCount; ++i)
        if (segments[i].startPoint >= startProfile->pointCount ||
            segments[i].endPoint >= endProfile->pointCount)
            return false;
    return true;
}

void ShapeMeshObject::SegmentWorldPoints(int i, FixVec* start, FixVec* end) const {
    const ShapeSegment& g = segments[i];
    startProfile->GetPointWorld(startDirection, g.startPoint, start);
    endProfile->GetPointWorld(endDirection, g.endPoint, end);
}

void ShapeMeshObject::ComputeBounds() {
    if (!startProfile || !endProfile) ResolveProfiles();
    PointListObject* sp = startProfile;
    PointListObject* ep = endProfile;
    flags |= WOF_BOUNDS_SET;
    if (!sp || !ep) {
        // Without its profiles the shape is a point without faces.
        BoundAtPosition();
        heightMin = heightMax = 0;
        levelCount = 1;
        FreeLods();
        for (MeshLod& lod : levels) MeshLod::Clear(&lod);
        levels[0].subdivisions = 1;
        levels[0].greatestDistance = 16384 * kMetre;
        levels[0].ownGeometry = 1;
        distanceLevels = 0;
        groupFlags &= static_cast<uint16_t>(~(SHAPE_HAS_SOLID | SHAPE_SOLID_OUTSIDE));
        return;
    }

    // 1. The end profile as a copy of the start profile.
    if (groupFlags & SHAPE_COPY_START) {
        if (!(ep->panelFlags & PANEL_LINKED)) {
            if (ep != sp) {
                ep->heading = sp->heading;
                CopyPanelPoints(ep, sp);
                // Its triangles referred to its old points.
                std::free(ep->triangles);
                ep->triangles = nullptr;
                ep->triangleCount = 0;
            }
        } else {
            groupFlags &= static_cast<uint16_t>(~SHAPE_COPY_START);
        }
    }

    // 2. The place between the profiles.
    x = static_cast<int32_t>((int64_t(sp->x) + ep->x) / 2);
    y = static_cast<int32_t>((int64_t(sp->y) + ep->y) / 2);

    // 3. The sides across the loft at its two ends.
    float hs = sp->heading + (startDirection != 1 ? kPi : 0.0f);
    float he = ep->heading + (endDirection != 1 ? kPi : 0.0f);
    startSide = FixVec{RoundToInt32(std::cos(hs) * kFix), RoundToInt32(std::sin(hs) * kFix), 0};
    endSide = FixVec{RoundToInt32(-std::cos(he) * kFix), RoundToInt32(-std::sin(he) * kFix), 0};

    // 4. The extreme offsets at each end.
    int32_t minS = 0, maxS = 0, minE = 0, maxE = 0;
    int32_t so[256], eo[256];
    for (int i = 0; i < segmentCount; ++i) {
        so[i] = OffsetInRange(sp->GetPointLateral(startDirection, segments[i].startPoint));
        eo[i] = OffsetInRange(-int64_t(ep->GetPointLateral(endDirection, segments[i].endPoint)));
        if (i == 0 || so[i] < minS) minS = so[i];
        if (i == 0 || so[i] > maxS) maxS = so[i];
        if (i == 0 || eo[i] < minE) minE = eo[i];
        if (i == 0 || eo[i] > maxE) maxE = eo[i];
    }
    if (segmentCount) {
        bool leastCorner = false, greatestCorner = false;
        for (int i = 0; i < segmentCount; ++i) {
            if (segments[i].kind != SEGMENT_CORNER) continue;
            if (so[i] == minS && eo[i] == minE) leastCorner = true;
            if (so[i] == maxS && eo[i] == maxE) greatestCorner = true;
        }
        if (!leastCorner) {
            minS -= kMetre;
            minE -= kMetre;
        }
        if (!greatestCorner) {
            maxS += kMetre;
            maxE += kMetre;
        }
        if (int64_t(maxS) - minS <= 64) {
            minS -= kMetre;
            maxS += kMetre;
        }
        if (int64_t(maxE) - minE <= 64) {
            minE -= kMetre;
            maxE += kMetre;
        }
    }
    int32_t extentS = maxS - minS, extentE = maxE - minE;

    // 5. Corners, length and the reference edge (the shorter side).
    auto corner = [](const PointListObject* p, const FixVec& side, int32_t offset) {
        return FixVec{WrapAdd(p->x, FixProduct(side.x, offset)), WrapAdd(p->y, FixProduct(side.y, offset)),
                      0};
    };
    FixVec s0 = corner(sp, startSide, minS), s1 = corner(sp, startSide, maxS);
    FixVec e0 = corner(ep, endSide, minE), e1 = corner(ep, endSide, maxE);
    int32_t lenLeast = IntLength2D(WrapSub(e0.x, s0.x), WrapSub(e0.y, s0.y));
    int32_t lenGreatest = IntLength2D(WrapSub(e1.x, s1.x), WrapSub(e1.y, s1.y));
    length = static_cast<int32_t>((int64_t(lenLeast) + lenGreatest) / 2);
    int32_t refS, refE, edgeLength;
    if (lenLeast < lenGreatest) {
        startCorner = s0;
        endCorner = e0;
        refS = minS;
        refE = minE;
        edgeLength = lenLeast;
    } else {
        startCorner = s1;
        endCorner = e1;
        refS = maxS;
        refE = maxE;
        edgeLength = lenGreatest;
    }
    startWidth = FixVec{FixProduct(startSide.x, extentS), FixProduct(startSide.y, extentS), 0};
    endWidth = FixVec{FixProduct(endSide.x, extentE), FixProduct(endSide.y, extentE), 0};

    // 6. The segments' cubics.
    for (int i = 0; i < segmentCount; ++i) {
        ShapeSegment& g = segments[i];
        g.flags = static_cast<uint8_t>((g.flags & ~SEGMENT_ENDS_COINCIDE) | SEGMENT_INSIDE);
        FixVec pa, pb;
        SegmentWorldPoints(i, &pa, &pb);
        bool cornerA = sp->GetPointTag(startDirection, g.startPoint) || (sp->panelFlags & PANEL_LINKED);
        bool cornerB = ep->GetPointTag(endDirection, g.endPoint) || (ep->panelFlags & PANEL_LINKED);
        if (cornerA && cornerB) {
            g.kind = SEGMENT_CORNER;
            if (pa.x == pb.x && pa.y == pb.y && pa.z == pb.z) g.flags |= SEGMENT_ENDS_COINCIDE;
        }
        int32_t f0 = extentS ? static_cast<int32_t>((int64_t(so[i]) - refS) * 65536 / extentS) : 0;
        int32_t f1 = extentE ? static_cast<int32_t>((int64_t(eo[i]) - refE) * 65536 / extentE) : 0;
        int32_t h0 = sp->GetPointHeight(startDirection, g.startPoint);
        int32_t h1 = ep->GetPointHeight(endDirection, g.endPoint);
        float dx = static_cast<float>(WrapSub(pb.x, pa.x)), dy = static_cast<float>(WrapSub(pb.y, pa.y));
        float horizontal = std::sqrt(dx * dx + dy * dy);
        if (g.kind == SEGMENT_CORNER) {
            FixCubic::SetLinear(&g.height, h0, h1);
        } else {
            float slope0 = sp->GetPointSlope(startDirection, g.startPoint);
            float slope1 = ep->GetPointSlope(endDirection, g.endPoint);
            FixCubic::SetHermite(&g.height, h0, h1, RoundToInt32(horizontal * (slope0 + g.startSlopeAdjust)),
                                 RoundToInt32(horizontal * (g.endSlopeAdjust - slope1)));
        }
        if (g.kind == SEGMENT_CURVED) {
            auto clampAngle = [](float a) {
                if (!(a > -SEGMENT_ANGLE_LIMIT)) return -SEGMENT_ANGLE_LIMIT;
                if (a > SEGMENT_ANGLE_LIMIT) return SEGMENT_ANGLE_LIMIT;
                return a;
            };
            float a0 = clampAngle(sp->GetPointAngle(startDirection, g.startPoint) + g.startAngleAdjust);
            float a1 = clampAngle(ep->GetPointAngle(endDirection, g.endPoint) + g.endAngleAdjust);
            float drift = static_cast<float>(int64_t(f1) - f0);
            float t0 = drift + (extentS ? std::tan(a0) * edgeLength / extentS * kFix : 0.0f);
            float t1 = drift + (extentE ? std::tan(a1) * edgeLength / extentE * kFix : 0.0f);
            FixCubic::SetHermite(&g.lateral, f0, f1, RoundToInt32(t0), RoundToInt32(t1));
        } else {
            FixCubic::SetLinear(&g.lateral, f0, f1);
        }
        if (horizontal > 639.0f) {
            float cs = Cross2(static_cast<float>(startSide.x), static_cast<float>(startSide.y), dx, dy);
            float ce = Cross2(static_cast<float>(endSide.x), static_cast<float>(endSide.y), dx, dy);
            if (!(cs > 0.0f && ce > 0.0f)) g.flags &= static_cast<uint8_t>(~SEGMENT_INSIDE);
        }
    }

    // 7. Levels of detail by the number of subdivisions.
    float wanted = static_cast<float>(length) * kFixToMetres / stepLength;
    int32_t n = RoundToInt32(wanted);
    if (!(wanted < static_cast<float>(kMaxSubdivisions))) n = kMaxSubdivisions;
    if (n < 1) n = 1;
    for (MeshLod& lod : levels) {
        if (lod.built) {
            lod.built->Free();
            delete lod.built;
        }
        MeshLod::Clear(&lod);
    }
    int count = 0;
    levels[0].subdivisions = static_cast<uint16_t>(n);
    if (n > 2) {
        levels[count++].greatestDistance = 64 * kMetre;
        if (n / 2 > 2) {
            levels[count].subdivisions = static_cast<uint16_t>(n / 2);
            levels[count++].greatestDistance = 256 * kMetre;
        }
        levels[count].subdivisions = static_cast<uint16_t>(n / 4 < 1 ? 1 : n / 4);
        levels[count++].greatestDistance = 16384 * kMetre;
    } else {
        levels[count++].greatestDistance = 16384 * kMetre;
    }
    levelCount = static_cast<uint8_t>(count);
    levels[0].ownGeometry = 1;

    // 8. Bounds and sphere.
    if (segmentCount) {
        BuildLod(0, SHAPE_LOD_BOUNDS);
        BuildLod(0, SHAPE_LOD_RADIUS);
    } else {
        BoundAtPosition();
        heightMin = heightMax = 0;
        radius = IntLength2D(WrapSub(ep->x, x), WrapSub(ep->y, y));
    }
    distanceLevels = 0;
    FlagSolidFaces();
}

void ShapeMeshObject::FlagSolidFaces() {
    groupFlags &= static_cast<uint16_t>(~(SHAPE_HAS_SOLID | SHAPE_SOLID_OUTSIDE));
    for (int i = 0; i < segmentCount; ++i) segments[i].flags &= static_cast<uint8_t>(~SEGMENT_BORDERS_SOLID);
    for (int i = 0; i < faceCount; ++i) {
        ShapeFace& f = faces[i];
        f.flags &= static_cast<uint8_t>(~FACE_SOLID_INSIDE);
        if (!(f.flags & FACE_SOLID)) continue;
        ShapeSegment& a = segments[f.firstSegment];
        ShapeSegment& b = segments[f.secondSegment];
        if ((a.flags & SEGMENT_INSIDE) && (b.flags & SEGMENT_INSIDE)) {
            f.flags |= FACE_SOLID_INSIDE;
            a.flags |= SEGMENT_BORDERS_SOLID;
            b.flags |= SEGMENT_BORDERS_SOLID;
            groupFlags |= SHAPE_HAS_SOLID;
        } else if (groupFlags & SHAPE_SOLID) {
            groupFlags |= SHAPE_SOLID_OUTSIDE;
        }
    }
}

ShapeMeshObject::LoftFrame ShapeMeshObject::LoftFrameAt(float t, const FixVec& origin) const {
    LoftFrame frame;
    frame.dr = ToFloat(FixSubV(endCorner, startCorner));
    frame.r = Add(ToFloat(FixSubV(startCorner, origin)), Scale(frame.dr, t));
    frame.r.z = 0.0f;
    frame.w = Add(ToFloat(startWidth), Scale(ToFloat(FixSubV(endWidth, startWidth)), t));
    frame.dw = ToFloat(FixSubV(endWidth, startWidth));
    frame.originZ = static_cast<float>(origin.z);
    return frame;
}

void ShapeMeshObject::SegmentAt(int i, float t, const FixVec& origin, Vec3f* point, Vec3f* derivative) const {
    SegmentAt(i, t, LoftFrameAt(t, origin), point, derivative);
}

void ShapeMeshObject::SegmentAt(int i, float t, const LoftFrame& frame, Vec3f* point, Vec3f* derivative) const {
    const ShapeSegment& g = segments[i];
    const Vec3f& dr = frame.dr;
    const Vec3f& r = frame.r;
    const Vec3f& w = frame.w;
    const Vec3f& dw = frame.dw;
    float f = CubicValue(g.lateral, t) * kFixToMetres;
    float df = CubicSlope(g.lateral, t);
    float dh = CubicSlope(g.height, t);
    *point = Add(r, Scale(w, f));
    point->z = CubicValue(g.height, t) - frame.originZ;
    if (std::fabs(df) < 640.0f && std::fabs(dh) < 640.0f) {
        // Nearly straight along the loft: its horizontal direction.
        *derivative = Add(dr, Scale(dw, f));
        derivative->z = 0.0f;
    } else {
        *derivative = Add(Add(dr, Scale(dw, f)), Scale(w, df * kFixToMetres));
        derivative->z = dh;
    }
}

bool ShapeMeshObject::LoftPosition(int32_t px, int32_t py, float* t) const {
    // P lies on the section line through R(t) along W(t):
    // cross(P - R(t), W(t)) = 0, a quadratic in t (metres).
    float qx = static_cast<float>(WrapSub(px, startCorner.x)) * kFixToMetres;
    float qy = static_cast<float>(WrapSub(py, startCorner.y)) * kFixToMetres;
    float cx = static_cast<float>(WrapSub(endCorner.x, startCorner.x)) * kFixToMetres;
    float cy = static_cast<float>(WrapSub(endCorner.y, startCorner.y)) * kFixToMetres;
    float w0x = static_cast<float>(startWidth.x) * kFixToMetres,
          w0y = static_cast<float>(startWidth.y) * kFixToMetres;
    float dwx = static_cast<float>(WrapSub(endWidth.x, startWidth.x)) * kFixToMetres;
    float dwy = static_cast<float>(WrapSub(endWidth.y, startWidth.y)) * kFixToMetres;
    float a = -Cross2(cx, cy, dwx, dwy);
    float b = Cross2(qx, qy, dwx, dwy) - Cross2(cx, cy, w0x, w0y);
    float c = Cross2(qx, qy, w0x, w0y);
    if (std::fabs(a) < 0.001f) {
        if (!(std::fabs(b) >= 0.001f)) return false;
        *t = -c / b;
        return true;
    }
    float disc = b * b - 4.0f * a * c;
    if (!(disc >= 0.001f)) return false;
    float root = std::sqrt(disc);
    float q = -0.5f * (b + (b < 0.0f ? -root : root));
    float r1 = q / a;
    float r2 = q != 0.0f ? c / q : r1;
    *t = std::fabs(r1 - 0.5f) <= std::fabs(r2 - 0.5f) ? r1 : r2;
    return true;
}

int ShapeMeshObject::QueryPoint(int32_t px, int32_t py, int32_t margin) {
    if (ShapeSideTest(px, py, endCorner, endSide) > margin) return 0;
    FixVec back{WrapSub(0, startSide.x), WrapSub(0, startSide.y), 0};
    return ShapeSideTest(px, py, startCorner, back) <= margin ? 1 : 0;
}

void ShapeMeshObject::ApplyRelief(const TrackMaterial* m, float t, const FixVec* end, uint32_t* word,
                                  int32_t* blend, int32_t* height) const {
    if (!m || !word || !blend || !height) return;
    int32_t r = SurfaceReliefValue(m, RoundToInt32(t * kFix), end->x, end->y, length);
    uint32_t materialWord = ReliefWordOf(m);
    if (materialWord == *word) {
        if (*blend == 0)
            *height = r;
        else
            *height = static_cast<int32_t>(r + (int64_t(*height) - r) * *blend / 65536);
    } else {
        *word = materialWord;
        *blend = 65536;
    }
}

void ShapeMeshObject::StoreHit(const FixVec* end, const FixVec* ray, RayHit* hit, int32_t parameter,
                               const Vec3f& normal, const ShapeFace& face) const {
    hit->hitPoint = FixVec{WrapSub(end->x, FixProduct(ray->x, parameter)),
                           WrapSub(end->y, FixProduct(ray->y, parameter)),
                           WrapSub(end->z, FixProduct(ray->z, parameter))};
    hit->normal = normal;
    hit->material = const_cast<TrackMaterial*>(FaceMaterial(face));
    hit->body = nullptr;
    hit->parameter = parameter;
    if (checkpointNumber && (checkpointMask & TimingQueryMask)) hit->tag = checkpointNumber;
}

int ShapeMeshObject::RayCast(const FixVec* end, const FixVec* ray, RayHit* hit, uint32_t* reliefWord,
                             int32_t* reliefBlend, int32_t* reliefHeight) {
    // 1. Only shapes with solid faces, and only rays that reach their height.
    if (!(groupFlags & SHAPE_HAS_SOLID) || !segmentCount || !startProfile || !endProfile) return 0;
    FixVec start = FixSubV(*end, *ray);
    if (start.z < heightMin && end->z < heightMin) return 0;
    if (start.z > heightMax && end->z > heightMax) return 0;

    // 2. Clip the ray to the band between the start and end lines.
    FixVec back{WrapSub(0, startSide.x), WrapSub(0, startSide.y), 0};
    int64_t aS = ShapeSideTest(start.x, start.y, startCorner, back);
    int64_t aE = ShapeSideTest(end->x, end->y, startCorner, back);
    int64_t bS = ShapeSideTest(start.x, start.y, endCorner, endSide);
    int64_t bE = ShapeSideTest(end->x, end->y, endCorner, endSide);
    bool sA = aS > kClipMargin, sB = bS > kClipMargin, eA = aE > kClipMargin, eB = bE > kClipMargin;
    if ((sA && eA) || (sB && eB) || (sA && sB) || (eA && eB)) return 0;
    auto cut = [](int64_t from, int64_t to) {
        float l = static_cast<float>(from) / static_cast<float>(from - to);
        return l < 0.0f ? 0.0f : (l > 1.0f ? 1.0f : l);
    };
    float lamS = 0.0f, lamE = 1.0f;
    if (sA) lamS = cut(aS, aE);
    if (sB) lamS = cut(bS, bE);
    if (eA) lamE = cut(aS, aE);
    if (eB) lamE = cut(bS, bE);
    float keepStart = 1.0f - lamS, keepEnd = lamE;
    if (keepStart < kMinFraction || keepEnd < kMinFraction) return 0;
    int32_t kEnd = RoundToInt32(keepEnd * kFix);
    int32_t kStart = RoundToInt32(keepStart * kFix);
    FixVec clipped = *end;
    if (eA || eB) {
        float back_ = 1.0f - lamE;
        clipped.x = WrapSub(end->x, RoundToInt32(static_cast<float>(ray->x) * back_));
        clipped.y = WrapSub(end->y, RoundToInt32(static_cast<float>(ray->y) * back_));
        clipped.z = WrapSub(end->z, RoundToInt32(static_cast<float>(ray->z) * back_));
    }

    // 3. The loft position of the clipped end point.
    float t;
    if (!LoftPosition(clipped.x, clipped.y, &t)) return 0;
    if (t < -1.0f || t > 2.0f) return 0;

    // 4. A ray that moves across the loft by at least 640 units tests only
    // the faces whose lateral range at t meets the ray's own, widened by a
    // metre on either side (fractions of the width, 16.16).
    bool selectByLateral = false;
    float rayLeast = 0.0f, rayGreatest = 0.0f;
    // (A ray of less horizontal movement, such as a wheel's probe, cannot.)
    const float horizontal = std::fabs(static_cast<float>(ray->x)) + std::fabs(static_cast<float>(ray->y));
    if (ShapeLateralPreselection && horizontal >= kMinAcrossMovement) {
        float wx = static_cast<float>(startWidth.x) +
                   t * static_cast<float>(WrapSub(endWidth.x, startWidth.x));
        float wy = static_cast<float>(startWidth.y) +
                   t * static_cast<float>(WrapSub(endWidth.y, startWidth.y));
        float wLen = std::sqrt(wx * wx + wy * wy);
        if (wLen > 0.0f) {
            float ax = wx / wLen, ay = wy / wLen;
            float rx = static_cast<float>(WrapSub(clipped.x, startCorner.x)) -
                       t * static_cast<float>(WrapSub(endCorner.x, startCorner.x));
            float ry = static_cast<float>(WrapSub(clipped.y, startCorner.y)) -
                       t * static_cast<float>(WrapSub(endCorner.y, startCorner.y));
            float latEnd = rx * ax + ry * ay;
            // The kept piece of the ray, from its (clipped) start to its end.
            float move = (static_cast<float>(ray->x) * ax + static_cast<float>(ray->y) * ay) *
                         (keepStart + keepEnd - 1.0f);
            if (std::fabs(move) >= kMinAcrossMovement) {
                float latStart = latEnd - move;
                float lo = NumberMin(latEnd, latStart) - kFix, hi = NumberMax(latEnd, latStart) + kFix;
                rayLeast = lo / wLen * kFix;
                rayGreatest = hi / wLen * kFix;
                selectByLateral = true;
            }
        }
    }

    // 5. The faces' tangent planes at t, relative to the clipped end point.
    bool relief = reliefWord && reliefBlend && reliefHeight;
    FixVec origin = clipped;
    if (relief) origin.z = WrapSub(origin.z, *reliefHeight);
    Vec3f v = Scale(ToFloat(*ray), kFixToMetres);
    float v2 = Dot(v, v);
    if (v2 < 0.0001f) return 0;
    float vLen = std::sqrt(v2);
    Vec3f u = Scale(v, 1.0f / vLen);
    float clippedLen = vLen * keepEnd;

    // The loft's frame at t when the first segment needs it; each segment
    // evaluated once.
    LoftFrame frame;
    bool framed = false;
    Vec3f points[256], derivs[256];
    bool done[256];
    for (int i = 0; i < segmentCount; ++i) done[i] = false;
    auto segment = [&](int i) {
        if (!done[i]) {
            if (!framed) {
                frame = LoftFrameAt(t, origin);
                framed = true;
            }
            Vec3f p, d;
            SegmentAt(i, t, frame, &p, &d);
            points[i] = Scale(p, kFixToMetres);
            derivs[i] = Scale(d, kFixToMetres);
            done[i] = true;
        }
    };
    // Each segment's lateral position at t, once for the faces on both of its sides.
    float lateral[256];
    if (selectByLateral)
        for (int i = 0; i < segmentCount; ++i) lateral[i] = CubicValue(segments[i].lateral, t);
    int best = -1;
    int32_t bestParameter = hit->parameter;
    float bestF = 0.0f;
    Vec3f bestE{0, 0, 0};
    for (int i = 0; i < faceCount; ++i) {
        const ShapeFace& face = faces[i];
        if (!(face.flags & FACE_SOLID_INSIDE)) continue;
        int a = face.firstSegment, b = face.secondSegment;
        if (selectByLateral) {
            // Both below the ray's range or both above it. (The segments'
            // lateral values are all numbers, or all not when t is not: both
            // ways this is what comparing their larger and smaller gives.)
            const float fa = lateral[a], fb = lateral[b];
            if ((fa < rayLeast && fb < rayLeast) || (fa > rayGreatest && fb > rayGreatest)) continue;
        }
        segment(a);
        segment(b);
        Vec3f e = Sub(points[b], points[a]);
        Vec3f n = Cross(u, e);
        float nda = Dot(n, derivs[a]), npa = Dot(n, points[a]);
        float ndb = Dot(n, derivs[b]), npb = Dot(n, points[b]);
        if (!(nda > std::fabs(npa) / 1024.0f) || !(ndb > std::fabs(npb) / 1024.0f)) continue;
        Vec3f qa = Sub(points[a], Scale(derivs[a], npa / nda));
        Vec3f qb = Sub(points[b], Scale(derivs[b], npb / ndb));
        Vec3f m = Cross(n, u);
        float sideA = Dot(m, qa), sideB = Dot(m, qb);
        // A ray exactly over a segment belongs to the face on its one side,
        // so it cannot slip through the seam between two faces.
        if (!(sideA <= 0.0f && sideB > 0.0f)) continue;
        float f = sideA / (sideA - sideB);
        float d = Dot(u, Add(qa, Scale(Sub(qb, qa), f)));
        if (!(d < 0.0f)) continue;
        int32_t p = RoundToInt32(-d / clippedLen * kFix);
        if (kEnd != 65536) p = static_cast<int32_t>(int64_t(p) * kEnd / 65536 + 65536 - kEnd);
        if (!(p > bestParameter && p < kStart)) continue;
        best = i;
        bestParameter = p;
        bestF = f;
        bestE = e;
    }
    if (best < 0) return 0;

    // 6. The hit, with the normal towards the ray's origin.
    const ShapeFace& face = faces[best];
    Vec3f ta = derivs[face.firstSegment], tb = derivs[face.secondSegment];
    Vec3f tangent = Add(ta, Scale(Sub(tb, ta), bestF));
    Vec3f normal = Cross(tangent, bestE);
    float n2 = Dot(normal, normal);
    if (n2 < 0.000001f) return 0;
    normal = Scale(normal, 1.0f / std::sqrt(n2));
    StoreHit(end, ray, hit, bestParameter, normal, face);

    // 7. The surface relief of the hit face's material.
    if (relief) ApplyRelief(FaceMaterial(face), t, end, reliefWord, reliefBlend, reliefHeight);
    return 1;
}

int ShapeMeshObject::RayCastLegacy(const FixVec* end, const FixVec* ray, RayHit* hit, uint32_t* reliefWord,
                                   int32_t* reliefBlend, int32_t* reliefHeight) {
    if (!segmentCount || !startProfile || !endProfile) return 0;
    FixVec back{WrapSub(0, startSide.x), WrapSub(0, startSide.y), 0};
    if (!(ShapeSideTest(end->x, end->y, startCorner, back) < 656)) return 0;
    if (!(ShapeSideTest(end->x, end->y, endCorner, endSide) < 656)) return 0;
    float t;
    if (!LoftPosition(end->x, end->y, &t)) return 0;
    if (t < -1.0f || t > 2.0f) return 0;

    bool relief = reliefWord && reliefBlend && reliefHeight;
    // The cross-section at t: lateral along the section's width direction
    // from the reference edge, and height, in 16.16 units.
    // The reference point relative to the end point.
    Vec3f r = Add(ToFloat(FixSubV(startCorner, *end)), Scale(ToFloat(FixSubV(endCorner, startCorner)), t));
    Vec3f w = Add(ToFloat(startWidth), Scale(ToFloat(FixSubV(endWidth, startWidth)), t));
    float extent = std::sqrt(w.x * w.x + w.y * w.y);
    if (!(extent > 0.0f)) return 0;
    Vec3f across{w.x / extent, w.y / extent, 0.0f};
    float el = -(r.x * across.x + r.y * across.y);
    float ez = static_cast<float>(end->z) - (relief ? static_cast<float>(*reliefHeight) : 0.0f);
    float vl = static_cast<float>(ray->x) * across.x + static_cast<float>(ray->y) * across.y;
    float vz = static_cast<float>(ray->z);

    float lat[256], hgt[256];
    bool done[256] = {};
    float least = 0.0f, greatest = 0.0f;
    bool any = false;
    for (int i = 0; i < faceCount; ++i) {
        if (!(faces[i].flags & FACE_SOLID)) continue;
        for (int s : {faces[i].firstSegment, faces[i].secondSegment}) {
            if (done[s]) continue;
            lat[s] = CubicValue(segments[s].lateral, t) * kFixToMetres * extent;
            hgt[s] = CubicValue(segments[s].height, t);
            done[s] = true;
            if (!any || lat[s] < least) least = lat[s];
            if (!any || lat[s] > greatest) greatest = lat[s];
            any = true;
        }
    }
    if (!any) return 0;
    if (extent >= 256.0f) {
        const float widen = kFix;  // the inverse of the width as a fraction: one metre
        if (el < least - widen || el > greatest + widen) return 0;
    }
    int best = -1;
    int32_t bestParameter = hit->parameter;
    float bestNl = 0.0f, bestNz = 0.0f;
    for (int i = 0; i < faceCount; ++i) {
        const ShapeFace& face = faces[i];
        if (!(face.flags & FACE_SOLID)) continue;
        int a = face.firstSegment, b = face.secondSegment;
        float dl = lat[b] - lat[a], dz = hgt[b] - hgt[a];
        float len = std::sqrt(dl * dl + dz * dz);
        if (!(len > 0.0f)) continue;
        // The face line's normal on the side its drawn normal faces.
        float nl = dz / len, nz = -dl / len;
        float lo = lat[a] < lat[b] ? lat[a] : lat[b], hi = lat[a] < lat[b] ? lat[b] : lat[a];
        if (el < lo || el > hi) continue;
        float dist = nl * (el - lat[a]) + nz * (ez - hgt[a]);
        if (!(dist < 0.0f)) continue;
        float approach = -(nl * vl + nz * vz);
        if (!(approach > 256.0f)) continue;
        int32_t p = RoundToInt32(-dist / approach * kFix);
        if (!(p > bestParameter)) continue;
        best = i;
        bestParameter = p;
        bestNl = nl;
        bestNz = nz;
    }
    if (best < 0) return 0;
    Vec3f normal{across.x * bestNl, across.y * bestNl, bestNz};
    StoreHit(end, ray, hit, bestParameter, normal, faces[best]);
    if (relief) ApplyRelief(FaceMaterial(faces[best]), t, end, reliefWord, reliefBlend, reliefHeight);
    return 1;
}

bool ShapeMeshObject::HasPickableFace() {
    for (int i = 0; i < faceCount; ++i) {
        const TrackMaterial* m = FaceMaterial(faces[i]);
        if (m && (m->flags & MATF_HAS_LIGHT) && m->materialKind == 0) return true;
    }
    return false;
}

int ShapeMeshObject::PickRayCast(const FixVec* end, const FixVec* ray, RayHit* hit) {
    uint8_t saved[256];
    for (int i = 0; i < faceCount; ++i) {
        saved[i] = faces[i].flags;
        const TrackMaterial* m = FaceMaterial(faces[i]);
        bool pickable = m && (m->flags & MATF_HAS_LIGHT) && m->materialKind == 0;
        faces[i].flags = static_cast<uint8_t>((faces[i].flags & ~FACE_SOLID) | (pickable ? FACE_SOLID : 0));
    }
    uint16_t savedGroup = groupFlags;
    FlagSolidFaces();
    int result = RayCast(end, ray, hit, nullptr, nullptr, nullptr);
    for (int i = 0; i < faceCount; ++i) faces[i].flags = saved[i];
    groupFlags = savedGroup;
    FlagSolidFaces();
    return result;
}

void ShapeMeshObject::SetDrawKinds() {
    drawDirect = 0;
    drawKind = 0;
    sorted = 0;
    if (modelIndex != MESH_NO_MODEL && levels[0].built) {
        SetDrawKindsFromGeometry();
    } else {
        for (int i = 0; i < faceCount; ++i) {
            int kind = TrackMaterialDrawKind(FaceMaterial(faces[i]));
            if (kind == MATERIAL_DRAW_OPAQUE || kind == MATERIAL_DRAW_ALPHA_TEST) drawDirect = 1;
            if (kind == MATERIAL_DRAW_ALPHA_BLEND || kind == MATERIAL_DRAW_BLENDED)
                drawKind = DRAW_KIND_ALPHA;
            if (kind == MATERIAL_DRAW_SORTED) sorted = 1;
        }
    }
    if (drawKind != DRAW_KIND_ALPHA) return;
    if (groupFlags & SHAPE_BLENDED_ALPHA) {
        drawKind = DRAW_KIND_DEFERRED1;
        return;
    }
    if (!drawDirect) return;
    // Every alpha face lies over another face of the same two segments.
    for (int i = 0; i < faceCount; ++i) {
        const ShapeFace& fa = faces[i];
        if (!MaterialIsAlpha(FaceMaterial(fa))) continue;
        bool covered = false;
        for (int j = 0; j < faceCount && !covered; ++j) {
            const ShapeFace& fb = faces[j];
            if (j == i || MaterialIsAlpha(FaceMaterial(fb))) continue;
            bool same = (fb.firstSegment == fa.firstSegment && fb.secondSegment == fa.secondSegment) ||
                        (fb.firstSegment == fa.secondSegment && fb.secondSegment == fa.firstSegment);
            covered = same;
        }
        if (!covered) return;
    }
    drawKind = DRAW_KIND_DEFERRED1;
}

void ShapeMeshObject::FaceNormals(float, const Vec3f* points, const Vec3f* derivs,
                                  Vec3f (*normals)[2]) const {
    for (int i = 0; i < faceCount; ++i) {
        const ShapeFace& f = faces[i];
        Vec3f e = Sub(points[f.secondSegment], points[f.firstSegment]);
        for (int k = 0; k < 2; ++k) {
            int s = k == 0 ? f.firstSegment : f.secondSegment;
            normals[i][k] = Vec3f{0, 0, 0};
            if (segments[s].flags & SEGMENT_ENDS_COINCIDE) {
                normals[i][k] = Vec3f{0, 0, 1};
                continue;
            }
            if (Dot(e, e) == 0.0f) continue;
            Vec3f n = Cross(derivs[s], e);
            Vec3f::Normalise(&n);
            normals[i][k] = n;
        }
    }
    // Straight segments share one smoothed normal among their faces.
    for (int s = 0; s < segmentCount; ++s) {
        if (segments[s].kind != SEGMENT_STRAIGHT) continue;
        Vec3f sum{0, 0, 0};
        for (int i = 0; i < faceCount; ++i) {
            if (faces[i].firstSegment == s) sum = Add(sum, normals[i][0]);
            if (faces[i].secondSegment == s) sum = Add(sum, normals[i][1]);
        }
        if (!Vec3f::Normalise(&sum)) continue;
        for (int i = 0; i < faceCount; ++i) {
            if (faces[i].firstSegment == s) normals[i][0] = sum;
            if (faces[i].secondSegment == s) normals[i][1] = sum;
        }
    }
}

void ShapeMeshObject::BuildLod(int level, int mode) {
    if (level < 0 || level >= MESH_LODS || mode < SHAPE_LOD_GEOMETRY || mode > SHAPE_LOD_RADIUS) return;
    if (!startProfile || !endProfile || !segmentCount) return;
    ShapeBuild* build = nullptr;
    if (mode <= SHAPE_LOD_GEOMETRY_PRODUCER2) {
        build = ShapeProducerBegin(mode, level, this, groupFlags & SHAPE_BUILD_START);
        if (!build) return;
    }
    FixVec worldStart[256], worldEnd[256];
    for (int i = 0; i < segmentCount; ++i) SegmentWorldPoints(i, &worldStart[i], &worldEnd[i]);
    if (mode == SHAPE_LOD_GEOMETRY) {
        for (int i = 0; i < faceCount; ++i) {
            ShapeFace& f = faces[i];
            if (!f.textureFlag) continue;
            float a = FixVec::DistanceMetres(&worldStart[f.firstSegment], &worldStart[f.secondSegment]);
            float b = FixVec::DistanceMetres(&worldEnd[f.firstSegment], &worldEnd[f.secondSegment]);
            f.textureLength = a > b ? a : b;
        }
    }
    int n = levels[mode >= SHAPE_LOD_BOUNDS ? 0 : level].subdivisions;
    if (n < 1) n = 1;
    bool first = true;
    int64_t minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
    float greatest = 0.0f;
    FixVec centre{centreX, centreY, centreZ};
    FixVec sectionPoints[256];
    Vec3f floatPoints[256], derivs[256];
    Vec3f(*normals)[2] = mode <= SHAPE_LOD_GEOMETRY_PRODUCER2 ? new (std::nothrow) Vec3f[256][2] : nullptr;
    // The decoration model stands on the first placement segment's points.
    const bool decorate = level == 0 && mode <= SHAPE_LOD_GEOMETRY_PRODUCER2 && modelIndex != MESH_NO_MODEL &&
                          placement[PLACE_FIRST_SEGMENT] < segmentCount;
    FixVec* along = decorate ? new (std::nothrow) FixVec[size_t(n) + 1] : nullptr;
    FixVec* across = decorate ? new (std::nothrow) FixVec[size_t(n) + 1] : nullptr;
    FixVec dc = FixSubV(endCorner, startCorner), dw = FixSubV(endWidth, startWidth);
    for (int i = 0; i <= n; ++i) {
        int32_t t16 = static_cast<int32_t>((int64_t(i) << 16) / n);
        FixVec ref{static_cast<int32_t>(startCorner.x + int64_t(dc.x) * i / n),
                   static_cast<int32_t>(startCorner.y + int64_t(dc.y) * i / n), 0};
        FixVec width{static_cast<int32_t>(startWidth.x + int64_t(dw.x) * i / n),
                     static_cast<int32_t>(startWidth.y + int64_t(dw.y) * i / n), 0};
        for (int s = 0; s < segmentCount; ++s) {
            const ShapeSegment& g = segments[s];
            FixVec& p = sectionPoints[s];
            if (g.flags & SEGMENT_ENDS_COINCIDE)
                p = worldStart[s];
            else if (i == n)
                p = worldEnd[s];
            else {
                int32_t f = g.lateral.Value(t16);
                p = FixVec{WrapAdd(ref.x, FixProduct(width.x, f)), WrapAdd(ref.y, FixProduct(width.y, f)),
                           g.height.Value(t16)};
            }
            if (mode == SHAPE_LOD_BOUNDS) {
                if (first) {
                    minX = maxX = p.x;
                    minY = maxY = p.y;
                    minZ = maxZ = p.z;
                    first = false;
                }
                if (p.x < minX) minX = p.x;
                if (p.x > maxX) maxX = p.x;
                if (p.y < minY) minY = p.y;
                if (p.y > maxY) maxY = p.y;
                if (p.z < minZ) minZ = p.z;
                if (p.z > maxZ) maxZ = p.z;
            } else if (mode == SHAPE_LOD_RADIUS) {
                FixVec d = FixSubV(p, centre);
                FixVec::GrowRadiusSquared(&greatest, &d);
            }
        }
        if (along && across) {
            along[i] = sectionPoints[placement[PLACE_FIRST_SEGMENT]];
            across[i] =
                sectionPoints[placement[PLACE_SECOND_SEGMENT] < segmentCount ? placement[PLACE_SECOND_SEGMENT]
                                                                             : placement[PLACE_FIRST_SEGMENT]];
        }
        if (mode <= SHAPE_LOD_GEOMETRY_PRODUCER2 && normals) {
            float t = static_cast<float>(t16) / kFix;
            for (int s = 0; s < segmentCount; ++s) {
                Vec3f dummy;
                SegmentAt(s, t, startCorner, &dummy, &derivs[s]);
                floatPoints[s] = ToFloat(sectionPoints[s]);
            }
            FaceNormals(t, floatPoints, derivs, normals);
            ShapeProducerSection(build, i, sectionPoints, normals);
        }
    }
    if (mode == SHAPE_LOD_BOUNDS) {
        boundXMin = static_cast<int32_t>(minX);
        boundXMax = static_cast<int32_t>(maxX);
        boundYMin = static_cast<int32_t>(minY);
        boundYMax = static_cast<int32_t>(maxY);
        heightMin = static_cast<int32_t>(minZ);
        heightMax = static_cast<int32_t>(maxZ);
        centreX = static_cast<int32_t>((minX + maxX) / 2);
        centreY = static_cast<int32_t>((minY + maxY) / 2);
        centreZ = static_cast<int32_t>((minZ + maxZ) / 2);
        return;
    }
    if (mode == SHAPE_LOD_RADIUS) {
        radius = RoundToInt32(std::sqrt(greatest) * kFix);
        return;
    }
    delete[] normals;
    if (along && across) PlaceDecoration(build, n, along, across);
    delete[] along;
    delete[] across;
    bool consumed = false;
    LitMeshObject* geometry =
        ShapeProducerEnd(build, groupFlags & SHAPE_BUILD_END, &centre, radius, &consumed);
    MeshLod& lod = levels[level];
    if (lod.built) {
        lod.built->Free();
        delete lod.built;
    }
    lod.built = geometry;
    if (consumed) FreeLightData();
    if (mode == SHAPE_LOD_GEOMETRY && level == 0) SetDrawKinds();
}

void ShapeMeshObject::PlaceDecoration(ShapeBuild* build, int n, const FixVec* along, const FixVec* across) {
    const World* w = CurrentWorld;
    if (!w || !w->models || modelIndex < 0 || modelIndex >= w->modelCount || !w->models[modelIndex]) return;
    const ObjectModelEntry* e = w->models[modelIndex];
    Object3D* object = e->GetObject3D();
    if (!object || !e->present) return;
    const int repeat = static_cast<int8_t>(placement[PLACE_REPEAT]);
    const uint8_t pf = placement[PLACE_FLAGS];
    const bool facesAcross = (pf & PLACE_FACE_ACROSS) && placement[PLACE_SECOND_SEGMENT] < segmentCount;
    const double scale = e->scale;
    bool special = false, adjustable = false;
    ApplyModelVariant(object, &special, &adjustable);
    // One copy at the straight step from section a to a + 1, fraction f.
    auto place = [&](int a, double f) {
        const int a0 = a < n ? a : n - 1;
        const FixVec& p0 = along[a0];
        const FixVec& p1 = along[a0 + 1];
        const double fr = a < n ? f : 1.0;
        const FixVec at{static_cast<int32_t>(p0.x + std::llround((int64_t(p1.x) - p0.x) * fr)),
                        static_cast<int32_t>(p0.y + std::llround((int64_t(p1.y) - p0.y) * fr)),
                        static_cast<int32_t>(p0.z + std::llround((int64_t(p1.z) - p0.z) * fr))};
        const double dx = double(p1.x) - p0.x, dy = double(p1.y) - p0.y, dz = double(p1.z) - p0.z;
        double heading = std::atan2(-dx, dy);
        if (facesAcross) {
            const FixVec& q0 = across[a0];
            const FixVec& q1 = across[a0 + 1];
            const double qx = q0.x + (double(q1.x) - q0.x) * fr - at.x,
                         qy = q0.y + (double(q1.y) - q0.y) * fr - at.y;
            if (qx != 0.0 || qy != 0.0) heading = std::atan2(-qx, qy);
        }
        double pitch = 0.0, roll = 0.0;
        if (pf & PLACE_TILT) {
            const double slope = std::atan2(dz, std::sqrt(dx * dx + dy * dy));
            switch (pf & PLACE_TILT_AXIS) {
                case 0: pitch = slope; break;
                case 1: roll = -slope; break;
                case 2: pitch = -slope; break;
                default: roll = slope; break;
            }
        }
        FixMat m;
        FixMat::RotationZXY(&m, uint32_t(int32_t(float(heading) * 10430.0f)),
                            uint32_t(int32_t(float(pitch) * 10430.0f)),
                            uint32_t(int32_t(float(roll) * 10430.0f)));
        for (auto& row : m.m)
            for (int32_t& v : row) v = static_cast<int32_t>(std::nearbyint(v * scale));
        FixTransform t;
        FixTransform::Set(&t, &m, &at);
        return ShapeProducerDecoration(build, modelIndex, &t, GetLightList(0)) == 0;
    };
    if (repeat <= 0) {
        const int step = -repeat + 1;
        const int last = (pf & PLACE_AT_END) ? n : n - 1;
        for (int i = (pf & PLACE_AT_START) ? 0 : step; i <= last; i += step)
            if (!place(i, 0.0)) break;
    } else {
        bool go = true;
        for (int a = 0; a < n && go; a++)
            for (int k = 1; k <= repeat && go; k++) go = place(a, double(k) / (repeat + 1));
    }
    EndModelVariant(object, special, adjustable);
}
