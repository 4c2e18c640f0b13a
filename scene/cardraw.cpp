// The drawn car: skin, colours, light groups, mirrors and the engine meshes
// of its body, wheels and driver.
#include "scene/cardraw.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "car/services.h"
#include "car/vecops.h"
#include "engine/batch.h"
#include "engine/device.h"
#include "engine/mesh.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "race/camera.h"
#include "race/services.h"
#include "race/views.h"
#include "scene/object3d.h"
#include "scene/render.h"
#include "shell/textdraw.h"

const char* const CarLightPartNames[CAR_LIGHT_NAME_COUNT] = {
    "l_brk", "l_sbrk", "l_tbrk", "l_cbrk", "l_head", "l_side", "l_tail",
    "l_rind", "l_find", "l_rsind", "l_fsind", "l_rfog", "l_ffog", "l_rev"};

namespace {

constexpr float kPerFix = 1.0f / 65536.0f;
// The centre of the centre mirror lies this share up from its bottom.
constexpr float kCentreMirrorHeight = 0.6f;
// The side mirrors' corners lie this share inward of their outline.
constexpr float kSideMirrorInset = 0.9f;
// The wheel model turns about its y axis; the wheel's axle frame about x.
const Mat3f kWheelModelToAxle{{{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
// Light polygons sit this far (m) out of the body along their normal.
constexpr float kLightLift = 0.002f;
// The indicators blink at 1.5 Hz (ms per half period).
constexpr uint32_t kBlinkHalfMs = 333;
// Levels of detail by scaled distance (m): 3 near, 2, 1, then not drawn.
constexpr float kDetailNear = 30.0f, kDetailMiddle = 90.0f, kDetailFar = 400.0f;
// The driver: a torso and a helmet over the seat (m).
constexpr float kTorsoHalf[3] = {0.20f, 0.13f, 0.28f};
constexpr float kTorsoAboveSeat = 0.30f;
constexpr float kHelmetHalf = 0.13f;
constexpr uint32_t kDriverColour = 0xFF3050A0u, kHelmetColour = 0xFFE0E0E0u;
constexpr uint32_t kTyreColour = 0xFF202020u, kRimColour = 0xFFB0B0B0u;
// The shaded side of a vertex is this share of its lit colour.
constexpr uint32_t kShadeShare = 60;

int g_meshNumber = 0;

bool EqualsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

uint32_t Argb(const Colour& c) {
    return 0xFF000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
}

uint32_t Shade(uint32_t argb, uint32_t share) {
    uint32_t out = argb & 0xFF000000u;
    for (int s = 0; s < 24; s += 8) out |= ((((argb >> s) & 0xFF) * share / 100) & 0xFF) << s;
    return out;
}

// A skinned material names the car's skin: its texture is the car code, or
// the code and a skin name.
bool IsSkinnedMaterial(const ObjectMaterial& m, const char* code) {
    const size_t n = std::strlen(code);
    if (n == 0) return false;
    return EqualsNoCase(m.texture, code) || (std::strncmp(m.texture, code, n) == 0 && m.texture[n] == '_');
}

// Cockpit parts (dashboard, seat, steering wheel ...) are the materials whose
// names begin with "cockpit": drawn in the driver's view, where the shell
// round them is not.
bool IsCockpitMaterial(const ObjectMaterial& m) { return StartsWithNoCase(m.name, "cockpit"); }

Mesh* NewMesh(const char* prefix) {
    char name[MESH_NAME_BYTES];
    std::snprintf(name, sizeof name, "%s%d", prefix, g_meshNumber++);
    return CreateMesh(name);
}

void FreeMeshes(CarDrawing* d) {
    DeleteMesh(d->body);
    DeleteMesh(d->wheels[0]);
    DeleteMesh(d->wheels[1]);
    DeleteMesh(d->driver);
    DeleteMesh(d->cockpit);
    for (CarLightGroup& g : d->lights) DeleteMesh(g.mesh);
    d->body = d->wheels[0] = d->wheels[1] = d->driver = d->cockpit = nullptr;
    d->built = false;
}

void ReleaseSkin(CarDrawing* d) {
    if (d->skin) ReleaseTextureHandle(&d->skin);
    d->skin = nullptr;
}

const char* ColourSetName(const Car* car) {
    return car->colours ? car->colours->name : (car->colourSets && car->colourSetCount > 0 ? car->colourSets[0].name : "");
}

const char* DefaultSkinName(const Car* car) {
    return car->colourSets && car->colourSetCount > 0 ? car->colourSets[0].name : "default";
}

// Appends level 0 of an object (its own triangles, no sub-objects) to one
// part per material of the mesh (the last part for triangles without one),
// each vertex in the colour colourOf gives its material (-1 none). Mirrored
// (x to -x, the corners' turn kept as seen from outside) for the cockpit of
// a car whose driver sits on the other side.
template <typename ColourOf>
void AppendObject(Mesh* mesh, const Object3D* o, const void* const* partKeys, int partCount, ColourOf colourOf,
                  bool mirrored = false) {
    if (!o || o->levelCount < 1) return;
    const ObjectLevel& lv = o->levels[0];
    for (int t = 0; t < lv.triangleCount; ++t) {
        const ObjectTriangle& tri = lv.triangles[t];
        const int material = tri.part < o->partCount ? o->parts[tri.part].material : -1;
        const int key = material >= 0 && material < partCount - 1 ? material : partCount - 1;
        const uint32_t c = colourOf(material);
        MeshPart* part = Mesh::FindPart(mesh, partKeys[key]);
        if (!part) continue;
        int idx[3];
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) {
            const uint16_t corner = tri.corner[mirrored ? 2 - k : k];
            if (corner >= lv.vertexCount) {
                ok = false;
                break;
            }
            const ObjectVertex& v = lv.vertices[corner];
            MeshVertex mv{v.position, v.normal, c, Shade(c, kShadeShare), v.u, v.v, 0.0f, 0.0f};
            if (mirrored) {
                mv.position.x = -mv.position.x;
                mv.normal.x = -mv.normal.x;
            }
            idx[k] = MeshPart::AddVertex(part, mv);
            ok = idx[k] >= 0;
        }
        if (ok) MeshPart::AddTriangle(part, idx[0], idx[1], idx[2]);
    }
}

// A box of half sizes h about centre c, in one part.
void AppendBox(MeshPart* part, const Vec3f& c, const float h[3], uint32_t colour) {
    static const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    static const float kNormals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    Vec3f corner[8];
    for (int i = 0; i < 8; ++i)
        corner[i] = Vec3f{c.x + ((i & 4) ? h[0] : -h[0]), c.y + ((i & 2) ? h[1] : -h[1]), c.z + ((i & 1) ? h[2] : -h[2])};
    for (int f = 0; f < 6; ++f) {
        int idx[4];
        const Vec3f n{kNormals[f][0], kNormals[f][1], kNormals[f][2]};
        for (int k = 0; k < 4; ++k)
            idx[k] = MeshPart::AddVertex(part, MeshVertex{corner[kFaces[f][k]], n, colour, Shade(colour, kShadeShare),
                                                          0.0f, 0.0f, 0.0f, 0.0f});
        if (idx[0] < 0 || idx[3] < 0) return;
        MeshPart::AddTriangle(part, idx[0], idx[1], idx[2]);
        MeshPart::AddTriangle(part, idx[0], idx[2], idx[3]);
    }
}

// The world matrix of an object placed by a rotation (columns: its axes in
// world axes) at a position relative to the eye (m), seen by the view.
void SetObjectMatrix(const Mat3f& rotation, const Vec3f& relative) {
    const FixMat& V = CurrentView.fixedViewMatrix;
    float v[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) v[i][j] = V.m[i][j] * kPerFix;
    float m[16] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i * 4 + j] = rotation.m[0][i] * v[j][0] + rotation.m[1][i] * v[j][1] + rotation.m[2][i] * v[j][2];
    for (int j = 0; j < 3; ++j) m[12 + j] = relative.x * v[j][0] + relative.y * v[j][1] + relative.z * v[j][2];
    m[15] = 1.0f;
    SetWorldMatrix(m);
}

Vec3f RelativeToEye(const FixVec& p) {
    const Camera* c = CurrentCamera ? CurrentCamera : &TheCamera;
    return Vec3f{static_cast<float>(p.x - c->position.x) * kPerFix, static_cast<float>(p.y - c->position.y) * kPerFix,
                 static_cast<float>(p.z - c->position.z) * kPerFix};
}

void DrawMesh(Mesh* mesh) {
    if (!mesh) return;
    Mesh::MarkVisible(mesh, 0);
    Mesh::Draw(mesh);
    Mesh::ResetDrawState(mesh);
}

// ---- Light groups ---------------------------------------------------------------------

// Fills one group from the model's materials named by names[first..first+count).
void FindLightParts(const Car* car, CarLightGroup* g, int first, int count) {
    const int side = g->side;
    TextureHandle* kept = g->texture;
    Mesh* mesh = g->mesh;
    *g = CarLightGroup{};
    g->side = side;
    g->mesh = mesh;
    g->texture = kept;
    for (int& m : g->matched) m = -1;
    g->best = -1;
    const Object3D* o = car->model;
    if (!o) return;
    for (int m = 0; m < o->materialCount; ++m) {
        for (int k = 0; k < count && k < 4; ++k) {
            if (!EqualsNoCase(o->materials[m].name, CarLightPartNames[first + k])) continue;
            if (g->matched[k] < 0) g->matched[k] = m;
            if (g->best < 0 || k < g->best) {
                g->best = k;
                if (!g->textureFound && o->materials[m].texture[0]) g->textureFound = true;
            }
        }
    }
}

bool TriangleInGroup(const CarLightGroup& g, const Object3D* o, const ObjectTriangle& tri) {
    const int material = tri.part < o->partCount ? o->parts[tri.part].material : -1;
    bool named = false;
    for (int m : g.matched)
        if (m >= 0 && m == material) named = true;
    if (!named) return false;
    if (g.side == 0) return true;
    const ObjectLevel& lv = o->levels[0];
    float x = 0.0f;
    for (int k = 0; k < 3; ++k)
        if (tri.corner[k] < lv.vertexCount) x += lv.vertices[tri.corner[k]].position.x;
    return g.side == 1 ? x < 0.0f : x >= 0.0f;
}

}  // namespace

// ---- Records ---------------------------------------------------------------------------

CarDrawing* CarDrawingOf(Car* car, bool create) {
    if (!car) return nullptr;
    if (!car->drawing && create) {
        car->drawing = new (std::nothrow) CarDrawing{};
        if (car->drawing)
            for (CarLightGroup& g : car->drawing->lights)
                for (int& m : g.matched) m = -1;
    }
    return car->drawing;
}

bool IsSafeSkinName(const char* name) {
    if (!name) return false;
    if (std::strstr(name, "..")) return false;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':' || static_cast<unsigned char>(*p) < 32) return false;
    return true;
}

bool CarUsesDefaultSkin(const Car* car) {
    const char* skin = ColourSetName(car);
    if (!skin[0] || !IsSafeSkinName(skin)) return true;
    if (EqualsNoCase(skin, DefaultSkinName(car))) return false;
    return !CarSkinFileExists(car->code, skin);
}

void ApplyCarColours(Car* car, bool defaultSkin) {
    Object3D* o = car->model;
    if (!o) return;
    const char* skin = defaultSkin ? DefaultSkinName(car) : ColourSetName(car);
    const ColourConfig* set = car->colours ? car->colours : (car->colourSetCount > 0 ? car->colourSets : nullptr);
    for (int m = 0; m < o->materialCount; ++m) {
        ObjectMaterial& mat = o->materials[m];
        if (IsSkinnedMaterial(mat, car->code)) {
            char name[OBJECT3D_NAME_BYTES];
            std::snprintf(name, 21, "%s_%s", car->code, skin);
            std::snprintf(mat.texture, sizeof mat.texture, "%s", name);
            continue;
        }
        // "<n><letter>": colour n of the set, itself (C, M), three fifths (D)
        // or two fifths (E) of it.
        const char n = mat.name[0], k = static_cast<char>(std::toupper(static_cast<unsigned char>(mat.name[1])));
        if (!set || n < '1' || n > '4' || mat.name[2] != 0) continue;
        const Colour c = set->first[n - '1'];
        int num = 0, den = 1;
        if (k == 'C' || k == 'M') num = den = 1;
        if (k == 'D') num = 3, den = 5;
        if (k == 'E') num = 2, den = 5;
        if (num == 0) continue;
        mat.colour = Colour{static_cast<uint8_t>(c.r * num / den), static_cast<uint8_t>(c.g * num / den),
                            static_cast<uint8_t>(c.b * num / den), mat.colour.flags};
    }
}

void BuildCarLightGroups(Car* car) {
    CarDrawing* d = CarDrawingOf(car, true);
    if (!d) return;
    struct Fill {
        int group, first, count, side;
    };
    static const Fill kFills[] = {{LIGHT_BRAKE, 0, 4, 0},       {LIGHT_HEAD, 4, 2, 0},
                                  {LIGHT_TAIL, 6, 1, 0},        {LIGHT_INDICATOR_1, 7, 4, 1},
                                  {LIGHT_INDICATOR_2, 7, 4, 2}, {LIGHT_REAR_FOG, 11, 1, 0},
                                  {LIGHT_FRONT_FOG, 12, 1, 0},  {LIGHT_REVERSE, 13, 1, 0}};
    for (const Fill& f : kFills) {
        d->lights[f.group].side = f.side;
        FindLightParts(car, &d->lights[f.group], f.first, f.count);
    }
    // A model without tail lights lights its brake lights for them.
    if (d->lights[LIGHT_TAIL].best < 0) FindLightParts(car, &d->lights[LIGHT_TAIL], 0, 3);
    const Object3D* o = car->model;
    for (int i = 0; i < CAR_LIGHT_GROUP_COUNT; ++i) {
        CarLightGroup& g = d->lights[i];
        g.colour = car->lightColours[i];
        g.triangleCount = 0;
        if (!o || o->levelCount < 1) continue;
        for (int t = 0; t < o->levels[0].triangleCount; ++t)
            if (TriangleInGroup(g, o, o->levels[0].triangles[t])) ++g.triangleCount;
    }
}

void SetupCarMirrors(Car* car) {
    CarDrawing* d = CarDrawingOf(car, true);
    if (!d) return;
    for (CarMirror& m : d->mirrors) m = CarMirror{};
    const Object3D* o = car->model;
    if (!o || car->carFlags & CARF_NO_MIRROR) return;
    const Vec3f eye = DriverEyePoint(car);
    for (int c = 0; c < o->childCount; ++c) {
        const Object3D& child = o->children[c];
        if (child.kind != OBJECT_KIND_MIRROR || child.levelCount < 1 || child.levels[0].vertexCount < 3) continue;
        const ObjectLevel& lv = child.levels[0];
        const Vec3f at{child.position.x * kPerFix, child.position.y * kPerFix, child.position.z * kPerFix};
        Vec3f lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (int v = 0; v < lv.vertexCount; ++v) {
            const Vec3f p{at.x + lv.vertices[v].position.x, at.y + lv.vertices[v].position.y,
                          at.z + lv.vertices[v].position.z};
            lo = Vec3f{std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
            hi = Vec3f{std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
        }
        const float mid = 0.5f * (lo.x + hi.x);
        // The one nearest the centre line is the centre mirror; the others
        // are the side mirrors of each side.
        const int which = std::fabs(mid) < 0.2f ? 0 : (mid < 0.0f ? 1 : 2);
        CarMirror& m = d->mirrors[which];
        if (m.present) continue;
        m.present = true;
        m.min = lo;
        m.max = hi;
        // The face normal of the quad, towards the driver's eye.
        const Vec3f& a = lv.vertices[0].position;
        const Vec3f& b = lv.vertices[1].position;
        const Vec3f& e = lv.vertices[2].position;
        Vec3f n{(b.y - a.y) * (e.z - a.z) - (b.z - a.z) * (e.y - a.y), (b.z - a.z) * (e.x - a.x) - (b.x - a.x) * (e.z - a.z),
                (b.x - a.x) * (e.y - a.y) - (b.y - a.y) * (e.x - a.x)};
        if (!Vec3f::Normalise(&n)) n = Vec3f{0.0f, -1.0f, 0.0f};
        Vec3f centre{0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), lo.z + (which == 0 ? kCentreMirrorHeight : 0.5f) * (hi.z - lo.z)};
        const Vec3f toEye{eye.x - centre.x, eye.y - centre.y, eye.z - centre.z};
        if (n.x * toEye.x + n.y * toEye.y + n.z * toEye.z < 0.0f) n = Vec3f{-n.x, -n.y, -n.z};
        m.point = centre;
        m.normal = n;
        m.referenceY = lo.y;
        // The corners: the quad's vertices (inset on the side mirrors).
        for (int k = 0; k < 4; ++k) {
            const ObjectVertex& v = lv.vertices[k < lv.vertexCount ? k : lv.vertexCount - 1];
            Vec3f q{at.x + v.position.x, at.y + v.position.y, at.z + v.position.z};
            if (which != 0) q = Vec3f{centre.x + kSideMirrorInset * (q.x - centre.x), centre.y + kSideMirrorInset * (q.y - centre.y),
                                      centre.z + kSideMirrorInset * (q.z - centre.z)};
            m.corners[k] = q;
            if (which == 0) {
                m.cornerNormals[k] = n;
            } else {
                // Convex: the normal from the sphere's centre behind the glass.
                Vec3f cn{q.x - (centre.x - SIDE_MIRROR_RADIUS * n.x), q.y - (centre.y - SIDE_MIRROR_RADIUS * n.y),
                         q.z - (centre.z - SIDE_MIRROR_RADIUS * n.z)};
                if (!Vec3f::Normalise(&cn)) cn = n;
                m.cornerNormals[k] = cn;
            }
        }
        // The view: the eye's direction reflected in the glass.
        Vec3f u{centre.x - eye.x, centre.y - eye.y, centre.z - eye.z};
        Vec3f::Normalise(&u);
        const float dot = u.x * n.x + u.y * n.y + u.z * n.z;
        m.view = Vec3f{u.x - 2.0f * dot * n.x, u.y - 2.0f * dot * n.y, u.z - 2.0f * dot * n.z};
        const float half = 0.5f * std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) +
                                            (hi.z - lo.z) * (hi.z - lo.z));
        m.centre = FixVec{RoundToInt32(centre.x * 65536.0f), RoundToInt32(centre.y * 65536.0f), RoundToInt32(centre.z * 65536.0f)};
        m.radius = RoundToInt32(half * 65536.0f);
    }
}

// ---- The car's services ------------------------------------------------------------------

void CarModelPrepareParts(Car* car) {
    CarDrawing* d = CarDrawingOf(car, true);
    if (!d) return;
    FreeMeshes(d);
    ReleaseSkin(d);
    std::snprintf(d->skinName, sizeof d->skinName, "%s", ColourSetName(car));
    d->usesDefaultSkin = CarUsesDefaultSkin(car);
    // The chosen skin of a remote car may still come with its download.
    d->skinPending = d->usesDefaultSkin && car->remote && d->skinName[0] && IsSafeSkinName(d->skinName);
    ApplyCarColours(car, d->usesDefaultSkin);
    BuildCarLightGroups(car);
    SetupCarMirrors(car);
}

void CarModelReleaseParts(Car* car) {
    CarDrawing* d = car ? car->drawing : nullptr;
    if (!d) return;
    FreeMeshes(d);
    ReleaseSkin(d);
    for (CarLightGroup& g : d->lights)
        if (g.texture) ReleaseTextureHandle(&g.texture);
    delete d;
    car->drawing = nullptr;
}

// ---- Engine meshes ------------------------------------------------------------------------

void PrepareCarDrawing(Car* car) {
    CarDrawing* d = CarDrawingOf(car, true);
    if (!d || d->built || !car->model || !GraphicsEnabled || !VKRE::DeviceUp()) return;
    d->built = true;
    const Object3D* o = car->model;
    // The skin of the skinned materials.
    if (!d->skin) {
        char name[SKIN_NAME_CHARS];
        MakeSkinName(name, car->code, d->usesDefaultSkin ? DefaultSkinName(car) : d->skinName);
        d->skin = IsSafeSkinName(name) ? GetSkinTexture(name, 0) : nullptr;
    }
    // The body: one part per material and one for triangles without. The
    // cockpit materials go into a mesh of their own, the rest (the shell
    // the driver sits in) into the body.
    const int parts = o->materialCount + 1;
    static const char kNoMaterial = 0;
    const void* keys[OBJECT3D_MAX_MATERIALS + 1];
    for (int m = 0; m < o->materialCount; ++m) keys[m] = &o->materials[m];
    keys[o->materialCount] = &kNoMaterial;
    int cockpitParts = 0;
    for (int m = 0; m < o->materialCount; ++m) cockpitParts += IsCockpitMaterial(o->materials[m]);
    const Car* c = car;
    const auto colourOf = [o, c](int m) {
        // The skin shows its own colours; the other materials theirs.
        if (m < 0 || m >= o->materialCount) return 0xFFFFFFFFu;
        return IsSkinnedMaterial(o->materials[m], c->code) ? 0xFFFFFFFFu : Argb(o->materials[m].colour);
    };
    d->bodyTriangles = 0;
    for (int cockpit = 0; cockpit < 2; ++cockpit) {
        const int count = cockpit ? cockpitParts : parts - cockpitParts;
        if (count == 0) continue;
        Mesh* mesh = NewMesh(cockpit ? "CPT" : "CAR");
        (cockpit ? d->cockpit : d->body) = mesh;
        if (!mesh || !Mesh::Init(mesh, count, 1)) continue;
        int slot = 0;
        for (int m = 0; m < parts; ++m) {
            const bool isCockpit = m < o->materialCount && IsCockpitMaterial(o->materials[m]);
            if (isCockpit != (cockpit == 1)) continue;
            const bool skinned = m < o->materialCount && IsSkinnedMaterial(o->materials[m], car->code);
            Mesh::SetPartMaterial(mesh, slot++, keys[m], 0, skinned ? d->skin : nullptr);
        }
        Mesh::BeginBuild(mesh);
        // A triangle whose material has no part here belongs to the other mesh.
        AppendObject(mesh, o, keys, parts, colourOf, cockpit == 1 && car->mirrorFlag);
        Mesh::EndBuild(mesh);
        Mesh::CreateBuffers(mesh, false);
        for (const MeshPart& p : mesh->parts) d->bodyTriangles += p.TriangleCount();
    }
    // The wheels of each axle.
    for (int a = 0; a < 2; ++a) {
        CarAxle& axle = car->axles[a];
        if (!axle.present || !axle.wheelModel) continue;
        if (axle.wheelModel->levelCount < 1) axle.CreateWheelObjects(nullptr);
        const Object3D* w = axle.wheelModel;
        if (w->levelCount < 1) continue;
        d->wheels[a] = NewMesh("WHL");
        static const char kTyre = 0, kRim = 0;
        const void* wheelKeys[2] = {&kTyre, &kRim};
        if (!d->wheels[a] || !Mesh::Init(d->wheels[a], 2, 1)) continue;
        Mesh::SetPartMaterial(d->wheels[a], 0, &kTyre, 0, nullptr);
        Mesh::SetPartMaterial(d->wheels[a], 1, &kRim, 0, nullptr);
        Mesh::BeginBuild(d->wheels[a]);
        // The model's parts are the tyre and the rim: no materials, so the
        // part name chooses the colour.
        for (int p = 0; p < w->partCount; ++p) {
            const bool rim = std::strcmp(w->parts[p].name, "RIM") == 0;
            MeshPart* part = Mesh::FindPart(d->wheels[a], wheelKeys[rim ? 1 : 0]);
            const ObjectLevel& lv = w->levels[0];
            const uint32_t colour = rim ? kRimColour : kTyreColour;
            for (int t = 0; t < lv.triangleCount; ++t) {
                const ObjectTriangle& tri = lv.triangles[t];
                if (tri.part != p) continue;
                int idx[3];
                bool ok = true;
                for (int k = 0; k < 3 && ok; ++k) {
                    ok = tri.corner[k] < lv.vertexCount;
                    if (!ok) break;
                    const ObjectVertex& v = lv.vertices[tri.corner[k]];
                    idx[k] = MeshPart::AddVertex(part, MeshVertex{v.position, v.normal, colour, Shade(colour, kShadeShare),
                                                                  v.u, v.v, 0.0f, 0.0f});
                    ok = idx[k] >= 0;
                }
                if (ok) MeshPart::AddTriangle(part, idx[0], idx[1], idx[2]);
            }
        }
        Mesh::EndBuild(d->wheels[a]);
        Mesh::CreateBuffers(d->wheels[a], false);
    }
    // The driver: torso and helmet over the seat.
    if (car->hasDriver) {
        d->driver = NewMesh("DRV");
        static const char kBody = 0, kHelmet = 0;
        if (d->driver && Mesh::Init(d->driver, 2, 1)) {
            Mesh::SetPartMaterial(d->driver, 0, &kBody, 0, nullptr);
            Mesh::SetPartMaterial(d->driver, 1, &kHelmet, 0, nullptr);
            Mesh::BeginBuild(d->driver);
            const Vec3f eye = DriverEyePoint(car);
            const Vec3f seat{eye.x, eye.y + 0.05f, car->seatPosition.z};
            AppendBox(Mesh::FindPart(d->driver, &kBody), Vec3f{seat.x, seat.y - 0.05f, seat.z + kTorsoAboveSeat},
                      kTorsoHalf, kDriverColour);
            const float helmet[3] = {kHelmetHalf, kHelmetHalf, kHelmetHalf};
            AppendBox(Mesh::FindPart(d->driver, &kHelmet), Vec3f{eye.x, eye.y - 0.03f, eye.z + 0.02f}, helmet, kHelmetColour);
            Mesh::EndBuild(d->driver);
            Mesh::CreateBuffers(d->driver, false);
        }
    }
    // The light groups: their polygons lifted off the body in the group's colour.
    if (o->levelCount < 1) return;
    const ObjectLevel& lv = o->levels[0];
    for (int i = 0; i < CAR_LIGHT_GROUP_COUNT; ++i) {
        CarLightGroup& g = d->lights[i];
        if (g.triangleCount == 0) continue;
        if (!g.texture) g.texture = WhiteTextureHandle() ? CreateTextureHandle(WhiteTextureHandle()->texture, 0) : nullptr;
        g.mesh = NewMesh("PRT");
        static const char kLight = 0;
        if (!g.mesh || !Mesh::Init(g.mesh, 1, 1)) continue;
        Mesh::SetPartMaterial(g.mesh, 0, &kLight, 0, g.texture);
        Mesh::BeginBuild(g.mesh);
        MeshPart* part = Mesh::FindPart(g.mesh, &kLight);
        Colour c = g.colour;
        if (!(car->lightOptions[2] & 1)) {
            c = Colour{static_cast<uint8_t>(c.r * 2 > 255 ? 255 : c.r * 2), static_cast<uint8_t>(c.g * 2 > 255 ? 255 : c.g * 2),
                       static_cast<uint8_t>(c.b * 2 > 255 ? 255 : c.b * 2), c.flags};
        }
        const uint32_t argb = Argb(c);
        for (int t = 0; t < lv.triangleCount; ++t) {
            const ObjectTriangle& tri = lv.triangles[t];
            if (!TriangleInGroup(g, o, tri)) continue;
            int idx[3];
            bool ok = true;
            for (int k = 0; k < 3 && ok; ++k) {
                const ObjectVertex& v = lv.vertices[tri.corner[k] < lv.vertexCount ? tri.corner[k] : 0];
                const Vec3f p{v.position.x + v.normal.x * kLightLift, v.position.y + v.normal.y * kLightLift,
                              v.position.z + v.normal.z * kLightLift};
                idx[k] = MeshPart::AddVertex(part, MeshVertex{p, v.normal, argb, argb, v.u, v.v, 0.0f, 0.0f});
                ok = idx[k] >= 0;
            }
            if (ok) MeshPart::AddTriangle(part, idx[0], idx[1], idx[2]);
        }
        Mesh::EndBuild(g.mesh);
        Mesh::CreateBuffers(g.mesh, false);
    }
}

void PrepareCarForDrawing(Car* car, int drawKind, const Vec3f& eyePoint, float scaledDistance) {
    CarDrawing* d = CarDrawingOf(car, true);
    if (!d) return;
    PrepareCarDrawing(car);
    d->drawKind = drawKind;
    d->eyePoint = eyePoint;
    d->detailLevel = scaledDistance < kDetailNear ? 3 : (scaledDistance < kDetailMiddle ? 2 : (scaledDistance < kDetailFar ? 1 : 0));
}

void SetupCarShadow(Car* car, int casterIndex, int kind, bool detailed) {
    CarDrawing* d = CarDrawingOf(car, true);
    if (!d) return;
    d->shadowIndex = casterIndex;
    d->shadowKind = kind;
    d->detailedShadow = detailed;
}

void DrawCarNameLabel(Car* car) {
    CarDrawing* d = car ? car->drawing : nullptr;
    if (!d || !d->nameLabel.text[0]) return;
    const CarNameLabel& l = d->nameLabel;
    // Centred on the point: the line starts half its width to the left.
    const float origin[3] = {l.point.x, l.point.y, l.point.z};
    const float right[3] = {l.right.x, l.right.y, l.right.z}, up[3] = {l.up.x, l.up.y, l.up.z};
    DrawText3D(l.text, origin, l.halfWidth, 0.3f, 0.45f, l.colour, false, 0, right, up, false);
}

uint32_t CarLitLightGroups(const Car* car) {
    uint32_t lit = 0;
    if (car->lamps[0]) lit |= 1u << LIGHT_BRAKE;
    if (car->lamps[1]) lit |= 1u << LIGHT_REVERSE;
    if (car->lamps[2]) lit |= (1u << LIGHT_HEAD) | (1u << LIGHT_TAIL);
    const bool blinkOn = (ProgramTimeNow() / kBlinkHalfMs) % 2 == 0;
    if (blinkOn && (car->indicator & 1)) lit |= 1u << LIGHT_INDICATOR_1;
    if (blinkOn && (car->indicator & 2)) lit |= 1u << LIGHT_INDICATOR_2;
    return lit;
}

namespace {

// The force display: from each wheel's contact point a bar along the force
// of the tyre on the car, a metre for each kilonewton (about a quarter of a
// car's weight), yellow, and red where the tyre slides.
constexpr float kForceMetresPerNewton = 0.001f;
constexpr float kForceBarHalfWidth = 0.03f;  // m
constexpr uint32_t kForceColour = 0xFFFFE000u, kSlidingForceColour = 0xFFFF3000u;

void DrawWheelForces(Car* car, const Vec3f& rel) {
    CarDrawing* d = car->drawing;
    SetObjectMatrix(Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, rel);
    if (!BeginWorldBatch(nullptr, 4 * CAR_MAX_WHEELS, 2 * CAR_MAX_WHEELS)) return;
    for (int i = 0; i < car->wheelCount; ++i) {
        const CarWheel& w = car->wheels[i];
        if (w.normalForce <= 0.0f) continue;
        const Vec3f a = w.contactPoint;
        const Vec3f f{w.bodyForce.x * kForceMetresPerNewton, w.bodyForce.y * kForceMetresPerNewton,
                      w.bodyForce.z * kForceMetresPerNewton};
        // The bar's width across the force and as level as it can be.
        Vec3f side{-f.y, f.x, 0.0f};
        const float n = std::sqrt(side.x * side.x + side.y * side.y);
        side = n > 1e-6f ? Vec3f{side.x / n * kForceBarHalfWidth, side.y / n * kForceBarHalfWidth, 0.0f}
                         : Vec3f{kForceBarHalfWidth, 0.0f, 0.0f};
        const uint32_t colour = w.skidValue > 0.0f ? kSlidingForceColour : kForceColour;
        const int v0 = AddWorldVertex(a.x - side.x, a.y - side.y, a.z, 0.0f, 0.0f, colour);
        const int v1 = AddWorldVertex(a.x + side.x, a.y + side.y, a.z, 1.0f, 0.0f, colour);
        const int v2 = AddWorldVertex(a.x + f.x + side.x, a.y + f.y + side.y, a.z + f.z, 1.0f, 1.0f, colour);
        const int v3 = AddWorldVertex(a.x + f.x - side.x, a.y + f.y - side.y, a.z + f.z, 0.0f, 1.0f, colour);
        if (AddWorldQuad(v0, v1, v2, v3) && d) ++d->forcesDrawn;
    }
    FlushWorldBatch();
}

}  // namespace

bool ForceDisplayShown() { return ForceDisplayFlag; }
void SetForceDisplay(bool shown) { ForceDisplayFlag = shown; }

void DrawCarModelParts(Car* car) {
    CarDrawing* d = CarDrawingOf(car, true);
    if (!d) return;
    ++d->modelsDrawn;
    DrawCarModel(car->model, d->drawKind);
    const Vec3f rel = RelativeToEye(car->referencePosition);
    SetObjectMatrix(car->orientation, rel);
    // Seen from the inside the shell and its lamps are not drawn.
    const bool shell = !(d->passFlags & CAR_PASS_HIDE_SHELL);
    const bool cockpit = !(d->passFlags & CAR_PASS_HIDE_COCKPIT);
    if (shell) DrawMesh(d->body);
    if (cockpit) DrawMesh(d->cockpit);
    const uint32_t lit = shell ? CarLitLightGroups(car) : 0u;
    for (int i = 0; i < CAR_LIGHT_GROUP_COUNT; ++i) {
        if (!(lit & (1u << i)) || !d->lights[i].mesh) continue;
        DrawMesh(d->lights[i].mesh);
        ++d->lightsDrawn;
    }
    // The driver is not drawn when the view hides the car's inside.
    const bool driverShown = d->drawKind != DRIVER_HIDDEN && d->drawKind != 3 && d->drawKind != DRIVER_SEEN_INSIDE;
    if (driverShown) DrawMesh(d->driver);
    for (int i = 0; i < car->wheelCount; ++i) {
        const CarWheel& w = car->wheels[i];
        Mesh* mesh = d->wheels[w.axleIndex & 1];
        if (!mesh) continue;
        Mat3f spin, steer;
        CarWheel::GetAxisMatrix(&w, &spin, &steer);
        const Mat3f frame = vecops::MulMat(car->orientation, vecops::MulMat(steer, vecops::MulMat(spin, kWheelModelToAxle)));
        Vec3f hub;
        Mat3f::Transform(&car->orientation, &w.hubPosition, &hub);
        SetObjectMatrix(frame, Vec3f{rel.x + hub.x, rel.y + hub.y, rel.z + hub.z});
        DrawMesh(mesh);
    }
    if (ForceDisplayFlag) DrawWheelForces(car, rel);
    // The world's meshes are drawn under the camera's own matrix again.
    SetWorldMatrix(CurrentView.engineCameraMatrix);
}

// ---- Remote cars' models and skins (the game view's paced loading) ----------------------

bool CarNeedsModelReload(const Car* car) { return car && car->drawing && car->drawing->modelReloadPending; }

void ReloadCarModel(Car* car) {
    if (!car) return;
    car->LoadModel();
    if (CarDrawing* d = CarDrawingOf(car, true)) d->modelReloadPending = false;
}

void DeferCarModel(Car* car) {
    if (CarDrawing* d = CarDrawingOf(car, true)) d->modelReloadPending = true;
}

bool CarNeedsSkin(const Car* car) { return car && car->drawing && car->drawing->skinPending; }

void MarkCarSkinArrived(Car* car) {
    CarDrawing* d = CarDrawingOf(car, false);
    if (d && d->usesDefaultSkin) d->skinPending = true;
}

void ApplyCarSkin(Car* car) {
    CarDrawing* d = CarDrawingOf(car, false);
    if (!d) return;
    d->skinPending = false;
    // The chosen skin, when it has come, replaces the default one.
    if (!d->usesDefaultSkin || CarUsesDefaultSkin(car)) return;
    d->usesDefaultSkin = false;
    ApplyCarColours(car, false);
    FreeMeshes(d);
    ReleaseSkin(d);
    PrepareCarDrawing(car);
}
