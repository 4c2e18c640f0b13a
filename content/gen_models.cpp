// Default object models: the catalogue of placeable objects (cones, tyre
// stacks, barriers, blocks, signs, start lights, markers) written as the
// catalogue block data/models/catalogue.axo through the 3D object writer.
// Each model is one or more simple solids in one level; the level is small
// enough to be the collision hull of its body.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/datafile.h"
#include "content/generators.h"
#include "platform/files.h"
#include "scene/object3d.h"
#include "world/layoutobject.h"
#include "world/world.h"

namespace content {
namespace {

struct Solid {
    std::vector<Vec3f> points;
    std::vector<std::array<int, 3>> triangles;
    int part;
};

// A box of half sizes (hx, hy) from z0 to z1 around (cx, cy).
Solid Box(float cx, float cy, float hx, float hy, float z0, float z1, int part) {
    Solid s{{}, {}, part};
    for (int c = 0; c < 8; c++)
        s.points.push_back(Vec3f{cx + ((c & 1) ? hx : -hx), cy + ((c & 2) ? hy : -hy), (c & 4) ? z1 : z0});
    s.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return s;
}

// A frustum of n sides: bottom radius rb at z0, top radius rt at z1.
Solid Frustum(int n, float rb, float rt, float z0, float z1, int part) {
    Solid s{{}, {}, part};
    const double step = 2.0 * 3.14159265358979323846 / n;
    for (int i = 0; i < n; i++)
        s.points.push_back(Vec3f{float(rb * std::cos(i * step)), float(rb * std::sin(i * step)), z0});
    for (int i = 0; i < n; i++)
        s.points.push_back(Vec3f{float(rt * std::cos(i * step)), float(rt * std::sin(i * step)), z1});
    const int bc = 2 * n, tc = 2 * n + 1;
    s.points.push_back(Vec3f{0, 0, z0});
    s.points.push_back(Vec3f{0, 0, z1});
    for (int i = 0; i < n; i++) {
        const int j = (i + 1) % n;
        s.triangles.push_back({i, j, n + j});
        s.triangles.push_back({i, n + j, n + i});
        s.triangles.push_back({bc, j, i});
        s.triangles.push_back({tc, n + i, n + j});
    }
    return s;
}

// A flat plate on the ground (markers, chalk lines): half sizes, 1 cm thick.
Solid Plate(float hx, float hy, int part) { return Box(0, 0, hx, hy, 0.0f, 0.01f, part); }

struct ModelDef {
    int index;
    const char* name;
    std::vector<const char*> parts;  // each part its own material of the same name
    std::vector<Colour> colours;
    std::vector<Solid> solids;
};

void Fill(Object3D* o, const ModelDef& d) {
    Object3D::Init(o);
    std::snprintf(o->name, sizeof o->name, "%s", d.name);
    o->materialCount = o->partCount = int32_t(d.parts.size());
    o->materials = new ObjectMaterial[size_t(o->materialCount)]();
    o->parts = new ObjectPart[size_t(o->partCount)]();
    for (size_t i = 0; i < d.parts.size(); i++) {
        std::snprintf(o->materials[i].name, sizeof o->materials[i].name, "%s", d.parts[i]);
        o->materials[i].colour = d.colours[i];
        std::snprintf(o->parts[i].name, sizeof o->parts[i].name, "%s", d.parts[i]);
        o->parts[i].material = int32_t(i);
        o->parts[i].colour = 0xFF000000u | uint32_t(d.colours[i].r) << 16 | uint32_t(d.colours[i].g) << 8 |
                             d.colours[i].b;
    }
    size_t vertices = 0, triangles = 0;
    for (const Solid& s : d.solids) {
        vertices += s.points.size();
        triangles += s.triangles.size();
    }
    o->levelCount = 1;
    o->levels = new ObjectLevel[1]();
    ObjectLevel& lv = o->levels[0];
    lv.switchDistance = 300.0f;
    lv.vertexCount = int32_t(vertices);
    lv.vertices = new ObjectVertex[vertices]();
    lv.triangleCount = int32_t(triangles);
    lv.triangles = new ObjectTriangle[triangles]();
    int v = 0, t = 0;
    for (const Solid& s : d.solids) {
        const int base = v;
        for (const Vec3f& p : s.points) {
            ObjectVertex& out = lv.vertices[v++];
            out.position = p;
            const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            out.normal = len > 0 ? Vec3f{p.x / len, p.y / len, p.z / len} : Vec3f{0, 0, 1};
            out.u = p.x;
            out.v = p.y + p.z;
        }
        for (const auto& tri : s.triangles) {
            ObjectTriangle& out = lv.triangles[t++];
            for (int k = 0; k < 3; k++) out.corner[k] = uint16_t(base + tri[k]);
            out.part = uint16_t(s.part);
        }
    }
}

constexpr Colour kRed{200, 40, 30, 0}, kOrange{230, 110, 20, 0}, kWhite{225, 225, 220, 0},
    kBlack{30, 30, 30, 0}, kGrey{130, 130, 125, 0}, kBlue{40, 70, 170, 0}, kYellow{220, 190, 40, 0},
    kGreen{40, 170, 60, 0}, kChalk{240, 240, 240, 0};

std::vector<ModelDef> Catalogue() {
    std::vector<ModelDef> m;
    // Flat markers (no body).
    m.push_back({1, "chalk line", {"chalk"}, {kChalk}, {Plate(0.05f, 2.0f, 0)}});
    m.push_back({2, "route arrow", {"arrow"}, {kYellow}, {Plate(0.3f, 1.0f, 0)}});
    m.push_back({3, "checkpoint marker", {"marker"}, {kBlue}, {Plate(0.2f, 3.0f, 0)}});
    m.push_back({4, "start marker", {"marker"}, {kGreen}, {Plate(0.2f, 3.0f, 0)}});
    m.push_back({5, "finish marker", {"marker"}, {kWhite}, {Plate(0.2f, 3.0f, 0)}});
    // Cones: 0.5 m high traffic cones on a square foot.
    m.push_back({20, "cone red", {"cone"}, {kRed}, {Frustum(8, 0.15f, 0.03f, 0.0f, 0.5f, 0)}});
    m.push_back({21, "cone orange", {"cone"}, {kOrange}, {Frustum(8, 0.15f, 0.03f, 0.0f, 0.5f, 0)}});
    m.push_back({22, "cone tall", {"cone"}, {kOrange}, {Frustum(8, 0.18f, 0.03f, 0.0f, 0.75f, 0)}});
    m.push_back({23,
                 "cone red ptr",
                 {"cone"},
                 {kRed},
                 {Frustum(8, 0.15f, 0.03f, 0.0f, 0.5f, 0), Box(0.35f, 0, 0.2f, 0.02f, 0.0f, 0.02f, 0)}});
    // Tyre stacks: four car tyres, 0.6 m across, 0.8 m high.
    m.push_back({48, "tyre stack", {"tyre"}, {kBlack}, {Frustum(10, 0.3f, 0.3f, 0.0f, 0.8f, 0)}});
    m.push_back({49, "tyre stack white", {"tyre"}, {kWhite}, {Frustum(10, 0.3f, 0.3f, 0.0f, 0.8f, 0)}});
    m.push_back({50, "tyre single", {"tyre"}, {kBlack}, {Frustum(10, 0.3f, 0.3f, 0.0f, 0.2f, 0)}});
    // Barriers: water-filled plastic blocks, 2 m long.
    m.push_back({64, "barrier red", {"barrier"}, {kRed}, {Box(0, 0, 0.25f, 1.0f, 0.0f, 0.8f, 0)}});
    m.push_back({65, "barrier white", {"barrier"}, {kWhite}, {Box(0, 0, 0.25f, 1.0f, 0.0f, 0.8f, 0)}});
    m.push_back({66, "barrier long", {"barrier"}, {kRed}, {Box(0, 0, 0.25f, 2.0f, 0.0f, 0.8f, 0)}});
    // Concrete blocks and walls (fixed).
    m.push_back({96, "concrete block", {"concrete"}, {kGrey}, {Box(0, 0, 0.3f, 1.5f, 0.0f, 0.9f, 0)}});
    m.push_back({97, "concrete wall", {"concrete"}, {kGrey}, {Box(0, 0, 0.2f, 3.0f, 0.0f, 1.2f, 0)}});
    // Signs on a board standing on two feet.
    m.push_back({136,
                 "sign left",
                 {"board", "arrow"},
                 {kWhite, kRed},
                 {Box(0, 0, 0.05f, 0.6f, 0.3f, 1.1f, 0), Box(-0.06f, 0, 0.01f, 0.4f, 0.5f, 0.9f, 1)}});
    m.push_back({137,
                 "sign right",
                 {"board", "arrow"},
                 {kWhite, kBlue},
                 {Box(0, 0, 0.05f, 0.6f, 0.3f, 1.1f, 0), Box(-0.06f, 0, 0.01f, 0.4f, 0.5f, 0.9f, 1)}});
    m.push_back({144, "post", {"post"}, {kWhite}, {Frustum(6, 0.06f, 0.06f, 0.0f, 1.0f, 0)}});
    m.push_back({148, "banner", {"banner"}, {kBlue}, {Box(0, 0, 0.05f, 2.0f, 0.0f, 1.0f, 0)}});
    // Start lights: a gantry post with four lamps.
    m.push_back({149,
                 "start lights",
                 {"gantry", "l_red1", "l_red2", "l_red3", "l_green"},
                 {kBlack, kRed, kRed, kRed, kGreen},
                 {Box(0, 0, 0.15f, 0.15f, 0.0f, 3.0f, 0), Box(-0.17f, 0, 0.02f, 0.1f, 2.7f, 2.9f, 1),
                  Box(-0.17f, 0, 0.02f, 0.1f, 2.45f, 2.65f, 2), Box(-0.17f, 0, 0.02f, 0.1f, 2.2f, 2.4f, 3),
                  Box(-0.17f, 0, 0.02f, 0.1f, 1.95f, 2.15f, 4)}});
    // An adjustable ramp piece (fixed).
    m.push_back({172, "ramp", {"ramp"}, {kGrey}, {Box(0, 1.0f, 1.0f, 1.0f, 0.0f, 0.25f, 0)}});
    // Position markers and the zones-off marker (no body).
    m.push_back({184, "start position", {"marker"}, {kGreen}, {Plate(1.0f, 2.2f, 0)}});
    m.push_back({185, "pit position", {"marker"}, {kYellow}, {Plate(1.0f, 2.2f, 0)}});
    m.push_back({186, "zones off", {"marker"}, {kBlue}, {Plate(0.5f, 0.5f, 0)}});
    return m;
}

}  // namespace

bool WriteModelContent() {
    if (!plat::MakeDirectory("data/models")) {
        std::fprintf(stderr, "models: cannot create data/models\n");
        return false;
    }
    const std::vector<ModelDef> defs = Catalogue();
    DataFile f;
    if (!f.CreateWrite(nullptr, OBJECT_MODEL_FILE, OBJECT_MODEL_MAGIC, OBJECT_MODEL_VERSION)) {
        std::fprintf(stderr, "models: cannot create %s\n", OBJECT_MODEL_FILE);
        return false;
    }
    f.WriteInt(0);
    f.WriteShort(OBJECT_MODEL_CATALOGUE);
    f.WriteByte(0);
    f.WriteByte(1);  // colour format: current
    bool ok = true;
    for (int i = 0; i < OBJECT_MODEL_CATALOGUE && ok; i++) {
        const ModelDef* d = nullptr;
        for (const ModelDef& m : defs)
            if (m.index == i) d = &m;
        f.WriteInt(d ? 1 : 0);
        if (!d) continue;
        Object3D o;
        Fill(&o, *d);
        ok = Object3D::Write(&o, &f);
        Object3D::Free(&o);
    }
    if (!f.Close() || !ok) {
        std::fprintf(stderr, "models: writing %s failed\n", OBJECT_MODEL_FILE);
        return false;
    }
    return true;
}

bool PlaceModels(World* w, const PlacedModel* places, int count) {
    for (int i = 0; i < count; i++) {
        const PlacedModel& p = places[i];
        auto* o = new LayoutObject(int32_t(std::lrint(p.x * 65536.0)), int32_t(std::lrint(p.y * 65536.0)));
        o->modelIndex = p.model;
        o->height = float(p.z);
        o->heading = float(p.heading);
        o->cellRadius = 0;
        if (!w->AppendObject(o)) {
            DestroyWorldObject(o);
            return false;
        }
    }
    return true;
}

}  // namespace content
