#include "world/panel.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/colour.h"
#include "base/datafile.h"
#include "base/fixmath.h"
#include "base/view.h"
#include "world/material.h"
#include "world/meshobject.h"
#include "world/services.h"
#include "world/world.h"

VertexLightSet WorldLightSet = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
PixelPackFunction VertexColourPacker = MakeColour;

// Identity, the quarter turns and their mirror images.
const float TextureOrientations[TEXTURE_ORIENTATIONS][6] = {
    {1, 0, 0, 0, 1, 0},  {0, -1, 1, 1, 0, 0}, {-1, 0, 1, 0, -1, 1}, {0, 1, 0, -1, 0, 1},
    {-1, 0, 1, 0, 1, 0}, {0, 1, 0, 1, 0, 0},  {1, 0, 0, 0, -1, 1},  {0, -1, 1, -1, 0, 1},
};

namespace {

constexpr float kFixToMetres = 1.0f / 65536.0f;
constexpr float kHeadingToAngle = 10430.0f;  // radians to 16-bit angle units

uint16_t HeadingAngle(float heading) {
    float a = heading * kHeadingToAngle;
    // A stored heading beyond the int range wraps like any other; one that
    // is not a number counts as 0.
    if (!std::isfinite(a)) return 0;
    if (std::fabs(a) >= 2147483648.0f) a = std::fmod(a, 65536.0f);
    return static_cast<uint16_t>(static_cast<int32_t>(a));
}

// A stored heading within one turn either way (not a number is 0), so
// that it converts to an angle in 32 bits.
float HeadingInRange(float heading) {
    constexpr float kTurn = 6.28318531f;
    if (!std::isfinite(heading)) return 0.0f;
    return std::fabs(heading) > kTurn ? std::fmod(heading, kTurn) : heading;
}

bool ReadPoints(DataFile* s, PanelPoint* points, int count) {
    for (int i = 0; i < count; ++i) {
        PanelPoint& p = points[i];
        p.height = s->ReadInt();
        p.lateral = s->ReadInt();
        p.slope = s->ReadFloat();
        p.angle = s->ReadFloat();
        p.tag = static_cast<uint8_t>(s->ReadByte());
        for (uint8_t& b : p.spare) b = static_cast<uint8_t>(s->ReadByte());
        p.u = p.v = 0;
    }
    return true;
}

// The material's texture frame: offsets and scales in 1/64 and the
// orientation matrix. The stored material keeps no separate frame bytes, so
// every material maps its texture once over the panel's extent.
void MaterialTextureFrame(const TrackMaterial*, float* offU, float* offV, float* scaleU, float* scaleV,
                          int* orientation) {
    *offU = 0.0f;
    *offV = 0.0f;
    *scaleU = 64.0f;
    *scaleV = 64.0f;
    *orientation = 0;
}

Colour PanelColour(const TrackMaterial* m, bool textured) {
    if (!m) return Colour{255, 255, 255, 0};
    return textured ? m->litColour : m->colour;
}

}  // namespace

PointListObject* PanelAt(int32_t index) {
    World* w = CurrentWorld;
    if (!w || index < 0 || index >= w->objectCount) return nullptr;
    WorldObject* o = w->objects[index];
    if (!o || o->GetType() != WOT_POINT_LIST) return nullptr;
    return static_cast<PointListObject*>(o);
}

PointListObject::PointListObject(int32_t px, int32_t py) : WorldObject(px, py) {}

WorldObject* CreatePointListObject(int32_t x, int32_t y) { return new (std::nothrow) PointListObject(x, y); }

void PointListObject::FreeData() {
    std::free(triangles);
    triangles = nullptr;
    triangleCount = 0;
    std::free(points);
    points = nullptr;
    pointCount = 0;
}

bool PointListObject::Read(DataFile* s, int32_t) {
    FreeData();
    panelFlags = static_cast<uint8_t>(s->ReadByte());
    secondFlags = static_cast<uint8_t>(s->ReadByte());
    material = static_cast<uint16_t>(s->ReadShort());
    if (panelFlags & PANEL_EXTRA_FLOAT) s->ReadFloat();
    heading = HeadingInRange(s->ReadFloat());
    int points_ = s->ReadByte();
    int triangles_ = s->ReadByte();
    int sel1 = s->ReadByte();
    int sel2 = s->ReadByte();
    if (sel2 < 0) return false;  // the record breaks off
    selector1 = static_cast<uint8_t>(sel1);
    selector2 = static_cast<uint8_t>(sel2);
    if (panelFlags & PANEL_LINKED) {
        linked1 = static_cast<uint16_t>(s->ReadShort());
        linked2 = static_cast<uint16_t>(s->ReadShort());
    }
    if (!s->Holds(points_, 20)) return false;
    if (!s->Holds(int64_t(points_) * 20 + int64_t(triangles_) * 4, 1)) return false;
    if (points_ > 0) {
        points = static_cast<PanelPoint*>(std::calloc(points_, sizeof(PanelPoint)));
        if (!points) return false;
        ReadPoints(s, points, points_);
    }
    pointCount = static_cast<uint8_t>(points_);
    if (triangles_ > 0) {
        triangles = static_cast<PanelTriangle*>(std::calloc(triangles_, sizeof(PanelTriangle)));
        if (!triangles) return false;
        triangleCount = static_cast<uint8_t>(triangles_);
        for (int i = 0; i < triangles_; ++i) {
            PanelTriangle& t = triangles[i];
            for (uint8_t& p : t.point) p = static_cast<uint8_t>(s->ReadByte());
            t.sides = static_cast<uint8_t>(s->ReadByte());
            for (uint8_t p : t.point)
                if (p >= pointCount) return false;  // FreeData frees what was read
        }
    }
    return true;
}

void PointListObject::GetPosition(FixVec* position, float* h) {
    *position = FixVec{x, y, 0};
    *h = heading;
}

void PointListObject::SetPosition(const FixVec* position, float h) {
    x = position->x;
    y = position->y;
    heading = h;
}

int32_t PointListObject::GetTopHeight() {
    if (!pointCount) return 0;
    int32_t top = points[0].height;
    for (int i = 1; i < pointCount; ++i)
        if (points[i].height > top) top = points[i].height;
    return top;
}

int PointListObject::StoredIndex(int direction, int index) const {
    return direction == PANEL_AS_STORED ? index : pointCount - 1 - index;
}

const PanelPoint* PointListObject::PointAt(int direction, int index) const {
    int i = StoredIndex(direction, index);
    if (i < 0 || i >= pointCount || !points) return nullptr;
    return &points[i];
}

int32_t PointListObject::GetPointHeight(int direction, int index) const {
    const PanelPoint* p = PointAt(direction, index);
    return p ? p->height : 0;
}

int32_t PointListObject::GetPointLateral(int direction, int index) const {
    const PanelPoint* p = PointAt(direction, index);
    if (!p) return 0;
    return direction == PANEL_AS_STORED ? p->lateral : WrapSub(0, p->lateral);
}

float PointListObject::GetPointAngle(int direction, int index) const {
    const PanelPoint* p = PointAt(direction, index);
    return p ? p->angle : 0.0f;
}

float PointListObject::GetPointSlope(int direction, int index) const {
    const PanelPoint* p = PointAt(direction, index);
    if (!p) return 0.0f;
    return direction == PANEL_AS_STORED ? p->slope : -p->slope;
}

uint8_t PointListObject::GetPointTag(int direction, int index) const {
    const PanelPoint* p = PointAt(direction, index);
    return p ? p->tag : 0;
}

void PointListObject::GetPointWorld(int direction, int index, FixVec* out) const {
    *out = FixVec{0, 0, 0};
    if (!(panelFlags & PANEL_LINKED)) {
        const PanelPoint* p = PointAt(direction, index);
        if (!p) return;
        // Reversed access turns the panel by pi as well as mirroring its
        // laterals, so the point stays where it stands.
        int32_t lateral = p->lateral;
        uint16_t a = HeadingAngle(heading);
        out->x = WrapAdd(x, FixProduct(CosTable[a], lateral));
        out->y = WrapAdd(y, FixProduct(SinTable[a], lateral));
        out->z = p->height;
        return;
    }
    // The index-th point with the first selector on the first linked panel,
    // then with the second selector on the second; reversed access counts
    // from the other end, as the panel's own points (built in that order)
    // are counted.
    int remaining = StoredIndex(direction, index);
    if (remaining < 0) return;
    const PointListObject* panels[2] = {PanelAt(linked1), PanelAt(linked2)};
    const uint8_t selectors[2] = {selector1, selector2};
    for (int k = 0; k < 2; ++k) {
        const PointListObject* panel = panels[k];
        if (!panel || panel == this) continue;
        for (int i = 0; i < panel->pointCount; ++i) {
            if (panel->points[i].tag != selectors[k]) continue;
            if (remaining-- != 0) continue;
            float c = std::cos(panel->heading), sn = std::sin(panel->heading);
            int32_t lateral = panel->points[i].lateral;
            out->x = WrapAdd(panel->x, RoundToInt32(c * static_cast<float>(lateral)));
            out->y = WrapAdd(panel->y, RoundToInt32(sn * static_cast<float>(lateral)));
            out->z = panel->points[i].height;
            return;
        }
    }
}

bool PointListObject::LinksResolve() const {
    if (!(panelFlags & PANEL_LINKED)) return true;
    const PointListObject* a = PanelAt(linked1);
    const PointListObject* b = PanelAt(linked2);
    return a && b && a != this && b != this;
}

const TrackMaterial* PointListObject::Material() const {
    World* w = CurrentWorld;
    if (!w || !w->materials || material >= w->materialCount) return nullptr;
    return &w->materials[material];
}

void PointListObject::ComputeBounds() {
    if (panelFlags & PANEL_LINKED) {
        // Points from the two linked panels; the panel stands midway between
        // their matched points, facing from the first to the second.
        const PointListObject* panels[2] = {PanelAt(linked1), PanelAt(linked2)};
        const uint8_t selectors[2] = {selector1, selector2};
        for (int i = 0; i < pointCount; ++i) points[i].height = points[i].lateral = 0;
        int n = 0;
        int fromFirst = 0;
        FixVec sum[2] = {{0, 0, 0}, {0, 0, 0}};
        int counts[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const PointListObject* panel = panels[k];
            if (!panel || panel == this) continue;
            for (int i = 0; i < panel->pointCount && n < pointCount; ++i) {
                if (panel->points[i].tag != selectors[k]) continue;
                points[n].height = panel->points[i].height;
                FixVec wp;
                panel->GetPointWorld(PANEL_AS_STORED, i, &wp);
                sum[k].x = WrapAdd(sum[k].x, wp.x);
                sum[k].y = WrapAdd(sum[k].y, wp.y);
                ++counts[k];
                ++n;
            }
            if (k == 0) fromFirst = n;
        }
        if (counts[0] && counts[1]) {
            float ax = static_cast<float>(sum[0].x) / counts[0],
                  ay = static_cast<float>(sum[0].y) / counts[0];
            float bx = static_cast<float>(sum[1].x) / counts[1],
                  by = static_cast<float>(sum[1].y) / counts[1];
            x = RoundToInt32((ax + bx) * 0.5f);
            y = RoundToInt32((ay + by) * 0.5f);
            heading = std::atan2(by - ay, bx - ax);
            int32_t half = RoundToInt32(std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay)) * 0.5f);
            for (int i = 0; i < n; ++i) points[i].lateral = i < fromFirst ? -half : half;
        }
    }

    boundXMin = boundXMax = x;
    boundYMin = boundYMax = y;
    radius = 0;
    flags |= WOF_BOUNDS_SET;
    if (!pointCount) {
        centreX = x;
        centreY = y;
        centreZ = 0;
        material = 0;
        panelFlags &= static_cast<uint8_t>(~PANEL_TEXTURED);
        return;
    }

    int32_t least = points[0].lateral, greatest = points[0].lateral;
    for (int i = 1; i < pointCount; ++i) {
        if (points[i].lateral < least) least = points[i].lateral;
        if (points[i].lateral > greatest) greatest = points[i].lateral;
    }
    for (int i = 0; i < pointCount; ++i) {
        PanelPoint& p = points[i];
        if (p.tag == POINT_TAG_LEAST) p.lateral = least;
        if (p.tag == POINT_TAG_GREATEST) p.lateral = greatest;
        p.u = p.v = 0;
    }

    panelFlags &= 0x1F;
    int32_t latMin = 0, latMax = 0, hMin = 0, hMax = 0;
    bool any = false;
    for (int i = 0; i < triangleCount; ++i) {
        PanelTriangle& t = triangles[i];
        const PanelPoint& a = points[t.point[0]];
        const PanelPoint& b = points[t.point[1]];
        const PanelPoint& c = points[t.point[2]];
        int64_t cross = (int64_t(b.lateral) - a.lateral) * (int64_t(c.height) - a.height) -
                        (int64_t(b.height) - a.height) * (int64_t(c.lateral) - a.lateral);
        t.sides = cross >= 0 ? PANEL_SIDE_BACK : PANEL_SIDE_FRONT;
        panelFlags |= t.sides;
        for (uint8_t k : t.point) {
            const PanelPoint& p = points[k];
            if (!any) {
                latMin = latMax = p.lateral;
                hMin = hMax = p.height;
                any = true;
            }
            if (p.lateral < latMin) latMin = p.lateral;
            if (p.lateral > latMax) latMax = p.lateral;
            if (p.height < hMin) hMin = p.height;
            if (p.height > hMax) hMax = p.height;
        }
    }

    if (any) {
        float halfLat = (static_cast<float>(latMax) - latMin) * 0.5f;
        float halfH = (static_cast<float>(hMax) - hMin) * 0.5f;
        radius = RoundToInt32(std::sqrt(halfLat * halfLat + halfH * halfH));
        int32_t midLat = static_cast<int32_t>((int64_t(latMin) + latMax) / 2);
        int32_t midH = static_cast<int32_t>((int64_t(hMin) + hMax) / 2);
        uint16_t a = HeadingAngle(heading);
        centreX = WrapAdd(x, FixProduct(CosTable[a], midLat));
        centreY = WrapAdd(y, FixProduct(SinTable[a], midLat));
        centreZ = midH;
    } else {
        centreX = x;
        centreY = y;
        centreZ = 0;
    }

    // Stored values may lie at both ends of the 32-bit range.
    const int64_t latRange = int64_t(latMax) - latMin, hRange = int64_t(hMax) - hMin;
    if ((panelFlags & PANEL_TEXTURED) && latRange != 0 && hRange != 0) {
        float offU, offV, scaleU, scaleV;
        int orientation;
        MaterialTextureFrame(Material(), &offU, &offV, &scaleU, &scaleV, &orientation);
        const float* m = TextureOrientations[orientation & (TEXTURE_ORIENTATIONS - 1)];
        for (int i = 0; i < pointCount; ++i) {
            PanelPoint& p = points[i];
            float u = (static_cast<float>(p.lateral) - least) * (scaleU / 64.0f) /
                          static_cast<float>(latRange) +
                      offU / 64.0f;
            float v = (1.0f - offV / 64.0f) -
                      (static_cast<float>(p.height) - hMin) * (scaleV / 64.0f) / static_cast<float>(hRange);
            float tu = m[0] * u + m[1] * v + m[2];
            float tv = m[3] * u + m[4] * v + m[5];
            p.u = static_cast<uint16_t>(RoundToInt32(std::fmin(std::fmax(tu, 0.0f), 1.0f) * 65535.0f));
            p.v = static_cast<uint16_t>(RoundToInt32(std::fmin(std::fmax(tv, 0.0f), 1.0f) * 65535.0f));
        }
    }
}

void PointListObject::Draw(int32_t, int32_t, int32_t) {
    if (!triangleCount) return;
    World* w = CurrentWorld;
    if (worldMesh >= 0) {
        if (w && worldMesh < w->meshCount && w->meshes[worldMesh])
            EngineMeshMarkVisible(w->meshes[worldMesh], element);
        return;
    }
    WorldFrameDrawAdd(this);
}

void PointListObject::DrawPass2() {
    const Camera* cam = CurrentCamera;
    if (!cam || !triangleCount) return;
    float c = std::cos(heading), sn = std::sin(heading);
    float dx = static_cast<float>(WrapSub(x, cam->position.x));
    float dy = static_cast<float>(WrapSub(y, cam->position.y));
    uint8_t side = (dy * c - dx * sn) >= 0.0f ? PANEL_SIDE_BACK : PANEL_SIDE_FRONT;
    if (!(panelFlags & side)) return;
    // The horizontal normal across the panel towards the camera's side: the
    // front side faces (-sin h, cos h), the back side the other way.
    float sign = side == PANEL_SIDE_BACK ? -1.0f : 1.0f;
    FixVec normal{RoundToInt32(-sn * sign * 65536.0f), RoundToInt32(c * sign * 65536.0f), 0};
    bool textured = panelFlags & PANEL_TEXTURED;
    const TrackMaterial* m = Material();
    uint32_t colour = LightVertexWorld(normal, PanelColour(m, textured));
    const TextureHandle* texture = textured && m ? m->texture : EnginePlainTexture();
    if (!EngineWorldBatchBegin(texture, PANEL_DRAW_POINTS, triangleCount)) return;
    int slot[PANEL_DRAW_POINTS];
    for (int& v : slot) v = -1;
    for (int i = 0; i < triangleCount; ++i) {
        const PanelTriangle& t = triangles[i];
        if (t.sides != side) continue;
        int idx[3];
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            int p = t.point[k];
            if (p >= PANEL_DRAW_POINTS) {
                ok = false;
                break;
            }
            if (slot[p] < 0) {
                const PanelPoint& pt = points[p];
                float lat = static_cast<float>(pt.lateral);
                slot[p] = EngineWorldBatchVertex((static_cast<float>(x) + c * lat) * kFixToMetres,
                                                 (static_cast<float>(y) + sn * lat) * kFixToMetres,
                                                 static_cast<float>(pt.height) * kFixToMetres,
                                                 pt.u / 65535.0f, pt.v / 65535.0f, colour);
            }
            idx[k] = slot[p];
        }
        if (ok) EngineWorldBatchTriangle(idx[2], idx[1], idx[0]);
    }
    EngineWorldBatchFlush();
}

void PointListObject::AddToWorldMesh(Mesh* builder, int meshIndex) {
    if (!builder) return;
    int build = EngineMeshBeginBuild(builder);
    worldMesh = static_cast<int16_t>(meshIndex);
    element = static_cast<uint16_t>(build);
    const TrackMaterial* m = Material();
    MeshPart* part = EngineMeshFindPart(builder, m);
    if (part) {
        bool textured = panelFlags & PANEL_TEXTURED;
        Colour colour = PanelColour(m, textured);
        float c = std::cos(heading), sn = std::sin(heading);
        // Side 0 front, side 1 back: the normal across the panel.
        Vec3f normals[2] = {{-sn, c, 0.0f}, {sn, -c, 0.0f}};
        LitColourResult colours[2] = {LitColour(normals[0], colour, 0), LitColour(normals[1], colour, 0)};
        int slot[2][PANEL_DRAW_POINTS];
        for (auto& s : slot)
            for (int& v : s) v = -1;
        for (int i = 0; i < triangleCount; ++i) {
            const PanelTriangle& t = triangles[i];
            int sideIndex = (t.sides & PANEL_SIDE_BACK) ? 1 : 0;
            int idx[3];
            bool ok = true;
            for (int k = 0; k < 3 && ok; ++k) {
                int p = t.point[k];
                if (p >= PANEL_DRAW_POINTS) {
                    ok = false;
                    break;
                }
                int& s = slot[sideIndex][p];
                if (s < 0) {
                    const PanelPoint& pt = points[p];
                    float lat = static_cast<float>(pt.lateral);
                    Vec3f pos{(static_cast<float>(x) + c * lat) * kFixToMetres,
                              (static_cast<float>(y) + sn * lat) * kFixToMetres,
                              static_cast<float>(pt.height) * kFixToMetres};
                    s = EngineMeshAddVertex(part, pos, normals[sideIndex], colours[sideIndex].lit,
                                            colours[sideIndex].shadowed, pt.u / 65535.0f, pt.v / 65535.0f);
                }
                if (s < 0) ok = false;
                idx[k] = s;
            }
            if (ok) EngineMeshAddTriangle(part, idx[0], idx[2], idx[1]);
        }
    }
    EngineMeshEndBuild(builder);
}

LitColourResult LitColour(const Vec3f& normal, Colour material, int shift) {
    LitColourResult r;
    if (material.flags & COLOUR_UNLIT) {
        uint32_t packed = VertexColourPacker(material.r, material.g, material.b);
        r.kind = LitColourResult::Flat;
        r.lit = r.shadowed = packed;
        return r;
    }
    const VertexLightSet& L = WorldLightSet;
    int64_t h = (static_cast<int64_t>(RoundToInt32(normal.z * 65536.0f)) + 65536) / 2;
    int64_t a[3];
    for (int k = 0; k < 3; ++k) a[k] = (L.ambientBase[k] + h * L.skyColour[k] / 65536) / 2;
    int64_t f = (static_cast<int64_t>(RoundToInt32(normal.x * 65536.0f)) * L.sunDirection.x +
                 static_cast<int64_t>(RoundToInt32(normal.y * 65536.0f)) * L.sunDirection.y +
                 static_cast<int64_t>(RoundToInt32(normal.z * 65536.0f)) * L.sunDirection.z) >>
                16;
    const int ch[3] = {material.r, material.g, material.b};
    auto channel = [&](int64_t level, int k) {
        int64_t v = (ch[k] * level) >> (8 + shift);
        if (v > 255) v = 255;
        if (v < 0) v = 0;
        return static_cast<int>(v);
    };
    int shadowed[3], lit[3];
    for (int k = 0; k < 3; ++k) shadowed[k] = channel(a[k], k);
    if (f < 1) {
        r.kind = LitColourResult::Single;
        r.lit = r.shadowed = VertexColourPacker(shadowed[0], shadowed[1], shadowed[2]);
        return r;
    }
    for (int k = 0; k < 3; ++k) lit[k] = channel(a[k] + L.sunColour[k] * f / 65536 / 2, k);
    r.kind = LitColourResult::Pair;
    r.lit = VertexColourPacker(lit[0], lit[1], lit[2]);
    r.shadowed = VertexColourPacker(shadowed[0], shadowed[1], shadowed[2]);
    return r;
}
