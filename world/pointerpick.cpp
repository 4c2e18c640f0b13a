// The pointer pick of the layout editor: the object, car or ground point
// under the mouse pointer, found once per move of the pointer or camera.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/fixmath.h"
#include "car/physics.h"
#include "car/services.h"
#include "world/meshobject.h"
#include "world/services.h"
#include "world/shapemesh.h"
#include "world/world.h"
#include "world/worldobject.h"

namespace {

constexpr double kFix = 65536.0;
constexpr double kFarthest = 16384.0;  // metres: farther hits are ignored
constexpr double kFacing = -0.001;     // a triangle faces the ray below this
constexpr double kMarchStep = 0.5;     // metres per step of the shape march
constexpr double kDropRing = 0.05;     // metres around a dropped point

struct V3 {
    double x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Scale(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Metres(const FixVec& v) { return {v.x / kFix, v.y / kFix, v.z / kFix}; }
V3 MetresOf(const int32_t v[3]) { return {v[0] / kFix, v[1] / kFix, v[2] / kFix}; }
int32_t ToFix(double m) {
    const double v = std::nearbyint(m * kFix);
    return v > 2147483647.0 ? INT32_MAX : (v < -2147483648.0 ? INT32_MIN : int32_t(v));
}
FixVec FixOf(V3 v) { return {ToFix(v.x), ToFix(v.y), ToFix(v.z)}; }

// Ray-sphere: entry and exit parameters along d (not normalised) from o.
bool SphereTest(V3 o, V3 d, V3 c, double r, double* t0, double* t1) {
    const V3 oc = Sub(c, o);
    const double dd = Dot(d, d);
    if (!(dd > 0)) return false;
    const double b = Dot(d, oc);
    const double disc = b * b - (Dot(oc, oc) - r * r) * dd;
    if (disc <= 0) return false;
    const double root = std::sqrt(disc);
    *t1 = (b + root) / dd;
    if (*t1 <= 0) return false;
    *t0 = (b - root) / dd;
    return true;
}

// Ray-triangle from o along the unit d: hits only a triangle facing the
// ray, nearer than *best, at 0 < t < 16384 m, inside all three edges.
bool TriangleTest(V3 o, V3 d, V3 a, V3 b, V3 c, double* best, V3* normal, double facing = kFacing,
                  bool upOnly = false) {
    V3 n = Cross(Sub(b, a), Sub(c, a));
    const double len = std::sqrt(Dot(n, n));
    if (!(len > 0)) return false;
    n = Scale(n, 1.0 / len);
    if (upOnly ? !(n.z > 0.001) : !(Dot(n, d) < facing)) return false;
    const double den = Dot(n, d);
    if (den == 0) return false;
    const double t = Dot(n, Sub(a, o)) / den;
    if (!(t > 0 && t < kFarthest && t < *best)) return false;
    const V3 p = Add(o, Scale(d, t));
    const V3 e[3] = {Sub(b, a), Sub(c, b), Sub(a, c)};
    const V3 q[3] = {Sub(p, a), Sub(p, b), Sub(p, c)};
    const double sign = Dot(n, Cross(e[0], q[0]));
    for (int i = 0; i < 3; i++) {
        const double s = Dot(n, Cross(e[i], q[i]));
        if ((s < 0) != (sign < 0) && s != 0) return false;
    }
    *best = t;
    *normal = n;
    return true;
}

// The nearest facing triangle of a mesh object's unlit level 0.
bool MeshTest(MeshObject* m, V3 o, V3 d, double* best, V3* normal, bool upOnly) {
    const LitMeshObject* g = m->levels[0].built ? m->levels[0].built : m->BuildUnlitLod0();
    if (!g || !g->vertices || !g->triangles) return false;
    bool hit = false;
    for (int32_t i = 0; i < g->triangleCount; i++) {
        const LitMeshTriangle& t = g->triangles[i];
        bool ok = true;
        for (int32_t v : t.vertex) ok = ok && v >= 0 && v < g->vertexCount;
        if (!ok) continue;
        hit |= TriangleTest(o, d, MetresOf(g->vertices[t.vertex[0]].position),
                            MetresOf(g->vertices[t.vertex[1]].position),
                            MetresOf(g->vertices[t.vertex[2]].position), best, normal, kFacing, upOnly);
    }
    return hit;
}

bool SegmentOverlapsBounds(const WorldObject* o, const MeshObject* m, V3 a, V3 b) {
    auto overlap = [](double p, double q, double lo, double hi) {
        return std::fmin(p, q) <= hi && std::fmax(p, q) >= lo;
    };
    return overlap(a.x, b.x, o->boundXMin / kFix, o->boundXMax / kFix) &&
           overlap(a.y, b.y, o->boundYMin / kFix, o->boundYMax / kFix) &&
           overlap(a.z, b.z, m->heightMin / kFix, m->heightMax / kFix);
}

bool AddCandidate(WorldPick* pick, int32_t index, double t0, double t1, WorldObject* o) {
    if (pick->candidateCount >= pick->candidateCapacity) {
        const int32_t capacity = pick->candidateCapacity ? pick->candidateCapacity * 2 : 4;
        auto* items = static_cast<PickCandidate*>(
            std::realloc(pick->candidates, sizeof(PickCandidate) * size_t(capacity)));
        if (!items) return false;
        pick->candidates = items;
        pick->candidateCapacity = capacity;
    }
    pick->candidates[pick->candidateCount++] = PickCandidate{index, float(t0), float(t1), o};
    return true;
}

}  // namespace

void World::UpdatePointerRay(int withCars) {
    pick.carHit = 0;
    Vec3f ray{0, 0, 0};
    if (!CameraPointerRay(&ray)) {
        pick.state = 1;
        return;
    }
    FixVec position{0, 0, 0}, forward{0, 0, 0};
    float fov = 1.0f;
    CameraPose(&position, &forward, &fov);
    const int32_t D[3] = {ToFix(ray.x), ToFix(ray.y), ToFix(ray.z)};
    const double d = (double(forward.x) * D[0] + double(forward.y) * D[1] + double(forward.z) * D[2]) / kFix;
    const double halfTan = 2.0 * std::tan(double(fov) / 2.0);
    const double k = 0.2 * (d < -8192.0 ? kFix / -d : 1.0) / (halfTan > 0 ? halfTan : 1.0);
    const int32_t origin[3] = {ToFix(position.x / kFix + D[0] / kFix * k),
                               ToFix(position.y / kFix + D[1] / kFix * k),
                               ToFix(position.z / kFix + D[2] / kFix * k)};
    if (std::memcmp(origin, pick.rayOrigin, sizeof origin) != 0 ||
        std::memcmp(D, pick.rayDirection, sizeof D) != 0)
        pick.state = 0;
    if (pick.state == 0) {
        std::memcpy(pick.rayOrigin, origin, sizeof origin);
        std::memcpy(pick.rayDirection, D, sizeof D);
    }
    if (!withCars) return;
    const V3 o = MetresOf(pick.rayOrigin), dir = MetresOf(pick.rayDirection);
    double best = kFarthest;
    for (int slot = 0; slot < RACE_PLAYER_SLOTS; slot++) {
        PhysicsObject* car = RaceSlotCar(slot);
        if (!car || !car->points || car->faceCount <= 0) continue;
        double t0, t1;
        if (!SphereTest(o, dir, Metres(car->referencePosition), car->radius, &t0, &t1) || t0 > best) continue;
        V3 normal{0, 0, 0};
        bool hit = false;
        for (int32_t f = 0; f < car->faceCount; f++) {
            const PhysicsFace& face = car->faces[f];
            V3 corner[3];
            bool ok = true;
            for (int c = 0; c < 3 && ok; c++) {
                const int32_t i = face.corner[c];
                ok = i >= 0 && i < car->pointCount;
                if (!ok) break;
                FixVec w;
                Mat3f::TransformToFixed(&car->orientation, &car->points[i].local, &car->referencePosition,
                                        &w);
                corner[c] = Metres(w);
            }
            if (ok) hit |= TriangleTest(o, dir, corner[0], corner[1], corner[2], &best, &normal);
        }
        if (!hit) continue;
        pick.carHit = RaceSlotPlayerId(slot);
        pick.carDistance = ToFix(best);
        const FixVec p = FixOf(Add(o, Scale(dir, best)));
        pick.carPoint[0] = p.x, pick.carPoint[1] = p.y, pick.carPoint[2] = p.z;
        pick.carNormal[0] = float(normal.x), pick.carNormal[1] = float(normal.y),
        pick.carNormal[2] = float(normal.z);
    }
}

namespace {

// The object under the pointer ray: the nearest layout object's facing
// triangle, then a march through the shape meshes with pickable faces up to
// it. The object index, or -1.
int32_t ObjectPick(World* w, double* distance, V3* point, V3* normal) {
    const V3 o = MetresOf(w->pick.rayOrigin), d = MetresOf(w->pick.rayDirection);
    const uint32_t mask = w->ConfigMask();
    int32_t found = -1;
    double best = kFarthest;
    w->pick.candidateCount = 0;
    double rangeStart = 0, rangeEnd = 0;
    for (int32_t i = 0; i < w->objectCount && i < WORLD_MAX_OBJECTS; i++) {
        WorldObject* obj = w->objects[i];
        if (!obj || !(obj->configMask & mask) || obj->radius <= 0) continue;
        const int type = obj->GetType();
        if (type != WOT_LAYOUT && type != WOT_SHAPE_MESH) continue;
        auto* m = dynamic_cast<MeshObject*>(obj);
        if (!m) continue;
        double t0, t1;
        const V3 centre{obj->centreX / kFix, obj->centreY / kFix, obj->centreZ / kFix};
        if (!SphereTest(o, d, centre, obj->radius / kFix, &t0, &t1)) continue;
        if (type == WOT_LAYOUT) {
            if (found >= 0 && t0 > best) continue;
            V3 n;
            if (MeshTest(m, o, d, &best, &n, false)) {
                found = i;
                *normal = n;
            }
            continue;
        }
        auto* shape = static_cast<ShapeMeshObject*>(m);
        if (!shape->HasPickableFace()) continue;
        if (!SegmentOverlapsBounds(obj, m, Add(o, Scale(d, t0)), Add(o, Scale(d, t1)))) continue;
        if (!w->pick.candidateCount) rangeStart = t0, rangeEnd = t1;
        if (!AddCandidate(&w->pick, i, t0, t1, obj)) continue;
        rangeStart = std::fmin(rangeStart, t0);
        rangeEnd = std::fmax(rangeEnd, t1);
    }
    if (found >= 0) {
        *distance = best;
        *point = Add(o, Scale(d, best));
        rangeEnd = std::fmin(rangeEnd, best);
    }
    if (w->pick.candidateCount > 0) {
        double t = std::fmax(rangeStart, kMarchStep);
        V3 previous = Add(o, Scale(d, t));
        for (t += kMarchStep; t <= rangeEnd + kMarchStep; t += kMarchStep) {
            const V3 next = Add(o, Scale(d, t));
            RayHit hit;
            std::memset(static_cast<void*>(&hit), 0, sizeof hit);
            const FixVec end = FixOf(next), ray = FixOf(Sub(next, previous));
            int32_t hitIndex = -1;
            for (int32_t c = 0; c < w->pick.candidateCount; c++) {
                const PickCandidate& k = w->pick.candidates[c];
                if (!(k.t0 < t && t - 1.0 < k.t1)) continue;
                auto* shape = static_cast<ShapeMeshObject*>(k.object);
                if (!SegmentOverlapsBounds(k.object, shape, previous, next)) continue;
                const int32_t before = hit.parameter;
                if (!shape->PickRayCast(&end, &ray, &hit) || hit.parameter == before) continue;
                const V3 n{hit.normal.x, hit.normal.y, hit.normal.z};
                if (Dot(n, d) >= 0) {
                    hit.parameter = before;  // seen from behind: ignored
                    continue;
                }
                hitIndex = k.objectIndex;
            }
            if (hitIndex >= 0) {
                *point = Metres(hit.hitPoint);
                *distance = std::sqrt(Dot(Sub(*point, o), Sub(*point, o)));
                *normal = V3{hit.normal.x, hit.normal.y, hit.normal.z};
                return hitIndex;
            }
            previous = next;
        }
    }
    return found;
}

}  // namespace

int World::GetPointerHit(int withCars) {
    if (pick.state == 0) {
        double distance = 0;
        V3 point{0, 0, 0}, normal{0, 0, 1};
        const int32_t index = ObjectPick(this, &distance, &point, &normal);
        FixVec ground;
        if (index >= 0) {
            pick.state = 2;
            pick.hitObject = index;
        } else if (CameraPointerGroundPoint(&ground)) {
            pick.state = 2;
            pick.hitObject = -1;
            point = Metres(ground);
            const V3 o = MetresOf(pick.rayOrigin);
            distance = std::sqrt(Dot(Sub(point, o), Sub(point, o)));
            normal = V3{0, 0, 1};
        } else {
            pick.state = 1;
        }
        if (pick.state == 2) {
            pick.hitDistance = ToFix(distance);
            const FixVec p = FixOf(point);
            pick.hitPoint[0] = p.x, pick.hitPoint[1] = p.y, pick.hitPoint[2] = p.z;
            pick.hitNormal[0] = float(normal.x), pick.hitNormal[1] = float(normal.y),
            pick.hitNormal[2] = float(normal.z);
        }
    }
    auto world = [&]() {
        pick.resultCar = 0;
        std::memcpy(pick.resultPoint, pick.hitPoint, sizeof pick.resultPoint);
        std::memcpy(pick.resultNormal, pick.hitNormal, sizeof pick.resultNormal);
        return 1;
    };
    if (withCars && pick.carHit) {
        if (pick.state != 1 && !(pick.carDistance < pick.hitDistance)) return world();
        pick.resultCar = pick.carHit;
        std::memcpy(pick.resultPoint, pick.carPoint, sizeof pick.resultPoint);
        std::memcpy(pick.resultNormal, pick.carNormal, sizeof pick.resultNormal);
        return 1;
    }
    if (pick.state == 2) return world();
    return 0;
}

bool World::DropOntoObjects(const FixVec& point, RayHit* hit) {
    hit->parameter = 0;
    const V3 start = Metres(point);
    const V3 down{0, 0, -1};
    double best = kFarthest;
    V3 bestNormal{0, 0, 1};
    bool any = false;
    for (int32_t i = 0; i < objectCount && i < WORLD_MAX_OBJECTS; i++) {
        WorldObject* o = objects[i];
        if (!o || !o->IsMeshObject()) continue;
        const double reach = o->radius / kFix + kDropRing;
        if (std::fabs(start.x - o->centreX / kFix) > reach || std::fabs(start.y - o->centreY / kFix) > reach)
            continue;
        auto* m = dynamic_cast<MeshObject*>(o);
        if (!m) continue;
        for (int k = -1; k < 8; k++) {
            const double a = k * 3.14159265358979323846 / 4.0;
            const V3 from =
                k < 0 ? start
                      : V3{start.x + kDropRing * std::cos(a), start.y + kDropRing * std::sin(a), start.z};
            V3 n;
            if (MeshTest(m, from, down, &best, &n, true)) {
                any = true;
                bestNormal = n;
            }
        }
    }
    if (!any) return false;
    const FixVec p = FixOf(Add(start, Scale(down, best)));
    hit->hitPoint = p;
    hit->normal = Vec3f{float(bestNormal.x), float(bestNormal.y), float(bestNormal.z)};
    hit->parameter = ToFix(best) > 0 ? ToFix(best) : 1;
    return true;
}
