// Layout records, run-time layout objects, the special table and the route.
#include "world/layout.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "base/colour.h"
#include "base/fixmath.h"
#include "base/services.h"
#include "car/physics.h"
#include "car/services.h"
#include "world/collision.h"
#include "world/configsetup.h"
#include "world/layoutobject.h"
#include "world/meshobject.h"
#include "world/services.h"
#include "world/world.h"

SpecialLayoutTable SpecialLayout = {};
LayoutRouteData LayoutRoute = {};
const LayoutObjectsPacket* PendingLayoutPacket = nullptr;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kAngleTo16 = 10430.0f;        // radians to the 16-bit angle, cut toward zero
constexpr int32_t kProbeFloor = -20 * 65536;  // ground probes end 20 m below zero
constexpr int32_t kProbeAbove = 2 * 65536;    // and start 2 m above the wanted height
constexpr int32_t kProbeRetry = 4 * 65536;    // a second probe reaches 4 m further

const Colour& Blue() { return InterfacePalette[14]; }
const Colour& ErrorColour() { return InterfacePalette[11]; }
const Colour& InfoColour() { return InterfacePalette[20]; }

const char* const kKindNames[6] = {"object",         "start position", "finish line",
                                   "1st checkpoint", "2nd checkpoint", "3rd checkpoint"};

bool IsPending(const LayoutRecord& key) {
    const LayoutObjectsPacket* p = PendingLayoutPacket;
    if (!p) return false;
    for (int i = 0; i < p->count && i < LAYOUT_PACKET_RECORDS; i++)
        if (p->records[i].SameKey(key)) return true;
    return false;
}

int32_t FirstRunTime(const World* w) { return w->objectCount - w->runTimeObjectCount; }

LayoutObject* RunTimeAt(const World* w, int32_t i) { return AsLayoutObject(w->objects[i]); }

int16_t Ordinal(const LayoutRecord& r) { return r.heading; }

// The circle of a special record in 1/16 m: centre and radius.
int32_t RadiusSixteenths(const LayoutRecord& r) { return ((r.flags >> 2) & 31) * 16; }

}  // namespace

// ---- Records ------------------------------------------------------------------------

bool LayoutRecord::KeepsHeight() const { return IsAdjustable() || (flags & LAYOUT_KEEPS_HEIGHT); }

namespace {
struct OptionField {
    uint8_t mask, shift, defaultValue;
};
const OptionField kOptionFields[9] = {
    {0, 0, 0},    {0x03, 0, 1}, {0x0C, 2, 1}, {0x03, 0, 0},  {0x0C, 2, 0},
    {0xF0, 4, 3}, {0xF0, 4, 0}, {0x03, 0, 0}, {0xF0, 4, 15},
};
const uint8_t kOptionsByIndex[8][3] = {{1, 2, 6}, {1, 2, 5}, {7, 2, 5}, {3, 4, 5},
                                       {7, 2, 6}, {7, 2, 5}, {7, 4, 6}, {7, 2, 8}};
}  // namespace

bool LayoutRecord::HasOption(int code) const {
    if (!IsAdjustable()) return false;
    for (uint8_t c : kOptionsByIndex[index - LAYOUT_FIRST_ADJUSTABLE])
        if (c == code) return true;
    return false;
}

void LayoutRecord::SetDefaultOptions() {
    if (!IsAdjustable()) return;
    for (uint8_t c : kOptionsByIndex[index - LAYOUT_FIRST_ADJUSTABLE])
        flags = uint8_t(flags | (kOptionFields[c].defaultValue << kOptionFields[c].shift));
}

int LayoutRecord::ControlKind(int* halfWidth) const {
    if (index != LAYOUT_CONTROL) return 0;
    const int w = (flags >> 2) & 31;
    if (halfWidth) *halfWidth = w;
    return w == 0 ? 1 : 2 + (flags & 3);
}

int LayoutRecord::ToPlacement(FixVec* position, float* outHeight, float* outHeading, float* pitch,
                              float* roll) const {
    *position = FixVec{int32_t(x) * 4096, int32_t(y) * 4096, int32_t(height) << 14};
    *outHeight = float(position->z) / 65536.0f;
    *outHeading = float(heading * 2.0 * kPi / 256.0 - kPi);
    *pitch = *roll = 0.0f;
    if (DedicatedMode < 2 && !KeepsHeight()) {
        const FixVec end{position->x, position->y, kProbeFloor};
        // The segment runs from end - ray, 2 m above the record, down to end.
        FixVec ray{0, 0, kProbeFloor - kProbeAbove - position->z};
        RayHit hit{};
        if (!WorldRayCast(&end, &ray, &hit)) {
            ray.z -= kProbeRetry;
            hit = RayHit{};
            if (!WorldRayCast(&end, &ray, &hit)) return 0;
        }
        position->z = hit.hitPoint.z;
        *outHeight = float(position->z) / 65536.0f;
        const float a = -*outHeading;
        *pitch = std::asin(-(hit.normal.x * std::sin(a) + hit.normal.y * std::cos(a)));
        *roll = std::asin(hit.normal.x * std::cos(a) - hit.normal.y * std::sin(a));
        return 1;
    }
    if (HasOption(6)) {
        const int v = (flags & 0xF0) >> 4;
        if (v != 0) *pitch = float(v * kPi * (1.0 / 30.0));
    }
    return 1;
}

LayoutRecord LayoutObjectToRecord(const LayoutObject* o) {
    LayoutRecord r{};
    r.x = int16_t(o->x >> 12);
    r.y = int16_t(o->y >> 12);
    r.height = o->modelFlags;
    r.index = LayoutObjectControlKind(o) ? 0 : uint8_t(o->modelIndex);
    return r;
}

LayoutRecord LayoutObjectToRecordWithHeading(const LayoutObject* o) {
    LayoutRecord r = LayoutObjectToRecord(o);
    r.flags = o->modelVariant;
    const long h = std::lrint((kPi + o->heading) * 256.0 / (2.0 * kPi));
    r.heading = uint8_t(h & 0xFF);
    return r;
}

int LayoutObjectControlKind(const LayoutObject* o) {
    if (o->objectFlags & LOF_START) return 1;
    if (o->objectFlags & LOF_CHECKPOINT) return 2 + o->number;
    return 0;
}

bool LayoutRecord::Exists() const {
    if (index < LAYOUT_FIRST_UNUSED) return FindRunTimeLayoutObject(*this) >= 0;
    if (index >= LAYOUT_CHECKPOINT_LINE) return FindSpecialLayoutRecord(*this) >= 0;
    return false;
}

int32_t FindRunTimeLayoutObject(const LayoutRecord& record) {
    const World* w = CurrentWorld;
    if (!w) return -1;
    LayoutRecord key = record;
    key.flags = key.heading = 0;
    for (int32_t i = FirstRunTime(w); i < w->objectCount; i++) {
        LayoutObject* o = RunTimeAt(w, i);
        if (!o) continue;
        const LayoutRecord r = LayoutObjectToRecord(o);
        if (r.SameKey(key) && !IsPending(r)) return i;
    }
    return -1;
}

int32_t FindSpecialLayoutRecord(const LayoutRecord& record) {
    for (int32_t i = 0; i < SpecialLayout.count; i++)
        if (SpecialLayout.records[i].SameKey(record)) return i;
    return -1;
}

void ReportLayoutError(const LayoutObjectsPacket* p, const char* reason) {
    if (!p) return;
    char text[128];
    const bool move = p->count == 254;
    std::snprintf(text, sizeof text, "%s %s", move ? "Can't move :" : "Can't add :", reason);
    Msg(text, p->count >= 254 ? ErrorColour() : Blue());
}

namespace {

bool LayoutObjectIntersects(LayoutObject* fresh) {
    World* w = CurrentWorld;
    if (!fresh->CreateBody()) return false;
    bool hit = false;
    const uint32_t mask = w->ConfigMask();
    for (int32_t i = 0; i < w->objectCount && !hit; i++) {
        LayoutObject* o = AsLayoutObject(w->objects[i]);
        if (!o || o == fresh || !(o->configMask & mask)) continue;
        const ObjectModelEntry* e = o->Model();
        if (!e || e->physicsKind != MODEL_PHYSICS_MOVABLE || (o->modelVariant & LAYOUT_KEEPS_HEIGHT))
            continue;
        if (i >= FirstRunTime(w) && IsPending(LayoutObjectToRecord(o))) continue;
        PhysicsObject* moved = nullptr;
        if (o->hidden) {  // moved off its placement: test a body at the placement
            moved = o->body;
            o->body = nullptr;
        }
        const bool temporary = !o->body;
        if (temporary && !o->CreateBody()) {
            o->body = moved;
            continue;
        }
        const int32_t sum = fresh->radius + o->radius;
        const int32_t d = IntLength3D(fresh->centreX - o->centreX, fresh->centreY - o->centreY,
                                      fresh->centreZ - o->centreZ);
        if (d < sum && fresh->body->PointsInside(o->body) && o->body->PointsInside(fresh->body)) hit = true;
        if (temporary) o->FreeBody();
        if (moved) o->body = moved;
    }
    fresh->FreeBody();
    return hit;
}

void Destroy(LayoutObject* o) { DestroyWorldObject(o); }

}  // namespace

int AddLayoutObject(const LayoutRecord& record, LayoutObjectsPacket* p, bool* startAdded,
                    bool* routeChanged) {
    World* w = CurrentWorld;
    if (!w) return 0;
    if (record.index >= LAYOUT_FIRST_UNUSED)
        return record.index >= LAYOUT_CHECKPOINT_LINE ? AddSpecialLayoutObject(record, p) : 0;
    if (record.index >= w->modelCount) return 0;
    const bool check = p && p->count >= LAYOUT_PACKET_RECORDS;
    if (!check && w->runTimeObjectCount >= LAYOUT_MAX_OBJECTS) return 0;
    if (FindRunTimeLayoutObject(record) >= 0) {
        ReportLayoutError(p, "matching object");
        return 0;
    }
    FixVec pos;
    float h, heading, pitch, roll;
    const int placed = record.ToPlacement(&pos, &h, &heading, &pitch, &roll);
    const ObjectModelEntry* entry = record.index > 0 && w->models ? w->models[record.index] : nullptr;
    if (record.index > 0 && !(entry && entry->present)) return 0;
    auto* o = new (std::nothrow) LayoutObject(pos.x, pos.y);
    if (!o) return 0;
    o->heading = heading;
    o->pitch = pitch;
    o->roll = roll;
    o->height = h;
    bool refused = false;
    if (record.index == LAYOUT_CONTROL) {
        o->modelIndex = -1;
        o->number = record.flags & 3;
        o->width = (record.flags >> 2) & 31;
        if (o->width > 0) {
            o->objectFlags |= LOF_CHECKPOINT;
        } else {
            o->objectFlags |= LOF_START;
            if (startAdded) *startAdded = true;
        }
        const int kind = LayoutObjectControlKind(o);
        for (int32_t i = FirstRunTime(w); i < w->objectCount; i++) {
            LayoutObject* other = RunTimeAt(w, i);
            if (!other || LayoutObjectControlKind(other) != kind || IsPending(LayoutObjectToRecord(other)))
                continue;
            if (p) {
                char text[96];
                std::snprintf(text, sizeof text, "A %s has already been created", kKindNames[kind]);
                Msg(text, p->count < LAYOUT_PACKET_RECORDS ? Blue() : ErrorColour());
            }
            Destroy(o);
            return 0;
        }
        if (routeChanged) *routeChanged = true;
    } else {
        o->modelIndex = record.index;
        o->objectFlags |= LOF_LAYOUT;
        if (record.index == LAYOUT_START_LIGHTS) o->objectFlags |= LOF_START_LIGHTS;
        if ((record.index == LAYOUT_START_POSITION_OBJECT || record.index == LAYOUT_PIT_POSITION_OBJECT) &&
            (record.flags & 63) < WORLD_MAX_STARTS) {
            o->objectFlags |= LOF_POSITION;
            o->number = uint8_t((record.flags & 63) + 1);
        }
        if (record.index == LAYOUT_ZONES_OFF && routeChanged) *routeChanged = true;
    }
    o->modelVariant = record.flags;
    o->modelFlags = record.height;
    o->ComputeBounds();
    if (p && record.index != LAYOUT_CONTROL) {
        if (!placed) {
            ReportLayoutError(p, "invalid position");
            refused = true;
        } else if (entry && entry->physicsKind == MODEL_PHYSICS_MOVABLE && !record.KeepsHeight() &&
                   LayoutObjectIntersects(o)) {
            ReportLayoutError(p, "intersecting object");
            refused = true;
        }
    }
    if (check) {
        Destroy(o);
        return refused ? 0 : 1;
    }
    if (refused) p->records[p->count++] = LayoutObjectToRecordWithHeading(o);
    o->objectIndex = uint16_t(w->objectCount);
    if (!w->AppendObject(o)) {
        Destroy(o);
        return 0;
    }
    w->runTimeObjectCount++;
    if (GameViewExists() && o->CreateBody() && !w->GridInsert(o)) o->FreeBody();
    return refused ? 0 : 1;
}

int AddSpecialLayoutObject(const LayoutRecord& record, LayoutObjectsPacket* p) {
    const bool check = p && p->count >= LAYOUT_PACKET_RECORDS;
    if (SpecialLayout.count >= LAYOUT_MAX_SPECIAL && !check) return 0;
    // A test passes over the records being moved, as the overlap test does.
    const int32_t same = FindSpecialLayoutRecord(record);
    if (same >= 0 && !(check && IsPending(SpecialLayout.records[same]))) {
        ReportLayoutError(p, "matching object");
        return 0;
    }
    if (record.index != LAYOUT_CHECKPOINT_LINE) {
        for (int32_t i = 0; i < SpecialLayout.count; i++) {
            const LayoutRecord& r = SpecialLayout.records[i];
            if (r.index == LAYOUT_CHECKPOINT_LINE || IsPending(r)) continue;
            const int32_t d = IntLength2D(int32_t(record.x) - r.x, int32_t(record.y) - r.y);
            if (d < RadiusSixteenths(record) + RadiusSixteenths(r)) {
                ReportLayoutError(p, "intersecting object");
                return 0;
            }
        }
    }
    FixVec pos;
    float h, heading, pitch, roll;
    const int placed = record.ToPlacement(&pos, &h, &heading, &pitch, &roll);
    bool refused = false;
    if (p) {
        if (!placed) {
            ReportLayoutError(p, "invalid position");
            if (p->count < LAYOUT_PACKET_RECORDS) p->records[p->count++] = record;
            refused = true;
        } else if (check) {
            return 1;
        }
    }
    if (check || SpecialLayout.count >= LAYOUT_MAX_SPECIAL) return 0;
    const int32_t at = SpecialLayout.count;
    FixMat m;
    if (record.index == LAYOUT_CHECKPOINT_LINE || record.index == LAYOUT_RESTRICTED)
        FixMat::RotationZ(&m, uint32_t(int32_t(heading * kAngleTo16)));
    else
        FixMat::SetScale(&m, 65536);
    FixTransform::Set(&SpecialLayout.placements[at], &m, &pos);
    if (record.index == LAYOUT_ROUTE_CHECKER) {
        bool taken = false;
        for (int32_t i = 0; i < at; i++)
            if (SpecialLayout.records[i].index == LAYOUT_ROUTE_CHECKER &&
                Ordinal(SpecialLayout.records[i]) == record.heading)
                taken = true;
        if (taken)
            for (int32_t i = 0; i < at; i++) {
                LayoutRecord& r = SpecialLayout.records[i];
                if (r.index == LAYOUT_ROUTE_CHECKER && r.heading >= record.heading) r.heading++;
            }
    }
    SpecialLayout.records[at] = record;
    SpecialLayout.count++;
    return refused ? 0 : placed;
}

void RemoveLayoutObject(const LayoutRecord& record, bool* routeChanged) {
    World* w = CurrentWorld;
    if (!w) return;
    if (record.index < LAYOUT_FIRST_UNUSED && record.index < w->modelCount) {
        const int32_t at = FindRunTimeLayoutObject(record);
        if (at < 0) return;
        LayoutObject* o = RunTimeAt(w, at);
        if (o && o->body) {
            if (PhysicsObjectList* list = ActivePhysicsList) {
                int32_t k = 0;
                for (int32_t j = 0; j < list->count; j++)
                    if (list->entries[j] != o->body) list->entries[k++] = list->entries[j];
                list->count = k;
            }
            w->RemoveMovedObject(o);
            w->GridRemove(o);
        }
        w->DeleteObject(at, true);
        w->runTimeObjectCount--;
        if (record.index == LAYOUT_CONTROL || record.index == LAYOUT_ZONES_OFF) {
            if (routeChanged) *routeChanged = true;
        }
        return;
    }
    if (record.index >= LAYOUT_CHECKPOINT_LINE) {
        const int32_t at = FindSpecialLayoutRecord(record);
        if (at < 0) return;
        const uint8_t ordinal = SpecialLayout.records[at].heading;
        for (int32_t i = at; i + 1 < SpecialLayout.count; i++) {
            SpecialLayout.records[i] = SpecialLayout.records[i + 1];
            SpecialLayout.placements[i] = SpecialLayout.placements[i + 1];
        }
        SpecialLayout.count--;
        if (record.index == LAYOUT_ROUTE_CHECKER)
            for (int32_t i = 0; i < SpecialLayout.count; i++) {
                LayoutRecord& r = SpecialLayout.records[i];
                if (r.index == LAYOUT_ROUTE_CHECKER && r.heading > ordinal) r.heading--;
            }
    }
}

void ClearSpecialLayout() { SpecialLayout.count = 0; }

// ---- The route ----------------------------------------------------------------------

void AnalyseLayoutRoute() {
    LayoutRouteData& r = LayoutRoute;
    r = LayoutRouteData{};
    LayoutHasRoute = 0;
    const World* w = CurrentWorld;
    if (!w) return;
    for (int32_t i = FirstRunTime(w); i < w->objectCount; i++) {
        const LayoutObject* o = RunTimeAt(w, i);
        if (!o) continue;
        const int kind = LayoutObjectControlKind(o);
        if (kind == 0) {
            if (o->modelIndex == LAYOUT_ZONES_OFF) r.zonesOff = 1;
        } else if (kind == 1) {
            r.start = FixVec{o->x, o->y, int32_t(std::nearbyint(double(o->height) * 65536.0))};
            r.startHeading = o->heading;
            LayoutHasRoute = 1;
            RaceLayoutStartSet();
        } else {
            const int slot = kind - 2;
            LayoutTimingLine& t = r.lines[slot];
            const double hd = o->heading;
            t.x = o->x;
            t.y = o->y;
            t.z = int32_t(std::nearbyint(double(o->height) * 65536.0));
            t.forward[0] = -int32_t(std::nearbyint(std::sin(hd) * 65536.0));
            t.forward[1] = int32_t(std::nearbyint(std::cos(hd) * 65536.0));
            t.line[0] = int32_t(std::nearbyint(std::cos(hd) * 65536.0));
            t.line[1] = int32_t(std::nearbyint(std::sin(hd) * 65536.0));
            t.halfWidth = int32_t(o->width) << 16;
            if (slot + 1 > r.lineCount) r.lineCount = slot + 1;
        }
    }
    const auto used = [&](int slot) { return r.lines[slot].halfWidth != 0; };
    if (r.lineCount == 0) {
        if (w->checkpointCount == 0) {
            std::snprintf(r.message, sizeof r.message, "No checkpoints - laps will not be timed");
            r.status = 1;
        }
        return;
    }
    if (!used(0)) {
        std::snprintf(r.message, sizeof r.message, "No finish line - laps will not be timed");
        r.status = 2;
        r.lineCount = 0;
        return;
    }
    if (r.lineCount == 1) {
        std::snprintf(r.message, sizeof r.message, "Finish line but no checkpoints");
        r.status = 2;
        r.lineCount = 0;
        return;
    }
    for (int s = 1; s < r.lineCount; s++) {
        if (used(s)) continue;
        std::snprintf(r.message, sizeof r.message, "Checkpoint %d not found", s);
        r.status = 2;
        r.lineCount = 0;
        return;
    }
    r.status = 1;
    if (r.lineCount == 2)
        std::snprintf(r.message, sizeof r.message, "Route with 1 checkpoint");
    else
        std::snprintf(r.message, sizeof r.message, "Route with %d checkpoints", r.lineCount - 1);
}

void ShowLayoutRouteMessage() {
    if (LayoutRoute.status == 0) return;
    Msg(LayoutRoute.message, LayoutRoute.status == 2 ? ErrorColour() : InfoColour());
}

// The line counts as the first checkpoint, as on the world's own route.
int LayoutCheckpointCount() { return LayoutRoute.lineCount > 0 ? LayoutRoute.lineCount : -1; }
bool LayoutHasStartPosition() { return LayoutHasRoute != 0; }
void LayoutStartPosition(FixVec* position, float* heading) {
    *position = LayoutRoute.start;
    *heading = LayoutRoute.startHeading;
}
bool LayoutZonesOff() { return LayoutRoute.zonesOff != 0; }

int CountLayoutObjectsOfModel(int32_t model) {
    const World* w = CurrentWorld;
    int n = 0;
    if (!w) return 0;
    for (int32_t i = FirstRunTime(w); i < w->objectCount; i++) {
        const LayoutObject* o = RunTimeAt(w, i);
        if (o && o->modelIndex == model) n++;
    }
    return n;
}

int CountSpecialLayoutObjects(int index) {
    int n = 0;
    for (int32_t i = 0; i < SpecialLayout.count; i++)
        if (SpecialLayout.records[i].index == index) n++;
    return n;
}

bool IsNearZonesOffObject(int32_t px, int32_t py) {
    const World* w = CurrentWorld;
    if (!w) return false;
    for (int32_t i = FirstRunTime(w); i < w->objectCount; i++) {
        const LayoutObject* o = RunTimeAt(w, i);
        if (!o || o->modelIndex != LAYOUT_ZONES_OFF) continue;
        const double dx = double(o->x - px) / 65536.0, dy = double(o->y - py) / 65536.0;
        if (dx * dx + dy * dy < 6.25) return true;
    }
    return false;
}

void SortLayoutPacket(LayoutObjectsPacket* p) {
    // Stable insertion sort by index, ordinals within 253 and 255.
    const int n = p->count < LAYOUT_PACKET_RECORDS ? p->count : LAYOUT_PACKET_RECORDS;
    auto before = [](const LayoutRecord& a, const LayoutRecord& b) {
        if (a.index != b.index) return a.index < b.index;
        if (a.index == LAYOUT_CIRCLE || a.index == LAYOUT_ROUTE_CHECKER) return a.heading < b.heading;
        return false;
    };
    for (int i = 1; i < n; i++) {
        const LayoutRecord r = p->records[i];
        int j = i;
        while (j > 0 && before(r, p->records[j - 1])) {
            p->records[j] = p->records[j - 1];
            j--;
        }
        p->records[j] = r;
    }
}

// ---- Options of the adjustable objects ------------------------------------------

namespace {

constexpr float kOptionNear = 640.0f / 65536.0f;        // about 1 cm: vertices at the origin stay
constexpr float kLowVertex = 0.125f;                    // the height above which a vertex is raised
const float kSizeSteps[4] = {-1.0f, 0.0f, 2.0f, 6.0f};  // m, width and length values 0..3

struct Shift {
    int axis;  // 0 x, 1 y
    float d;
};
void ShiftOut(Vec3f* p, void* c) {
    const Shift& s = *static_cast<Shift*>(c);
    float& v = s.axis == 0 ? p->x : p->y;
    if (v > 0.0f) v += s.d;
}
void ShiftIn(Vec3f* p, void* c) {
    const Shift& s = *static_cast<Shift*>(c);
    float& v = s.axis == 0 ? p->x : p->y;
    if (v < 0.0f) v -= s.d;
}
void StretchEnd(Vec3f* p, void* c) {
    if (p->x > kOptionNear && p->y < kOptionNear) p->x += 2.0f * *static_cast<float*>(c);
}
struct Raise {
    bool byY;
    float dz;
};
void RaiseVertex(Vec3f* p, void* c) {
    const Raise& r = *static_cast<Raise*>(c);
    if (r.byY ? p->y > 0.0f : p->z > kLowVertex) p->z += r.dz;
}
struct Bend {
    float a, length;
};
void BendVertex(Vec3f* p, void* c) {
    const Bend& b = *static_cast<Bend*>(c);
    if (p->y <= kOptionNear) return;
    p->x = std::cos(b.a) * b.length;
    p->y = std::sin(b.a) * b.length;
}

}  // namespace

bool ApplyLayoutOptions(Object3D* object, int model, int options, bool undo) {
    if (!object || model < LAYOUT_FIRST_ADJUSTABLE || model > LAYOUT_LAST_ADJUSTABLE) return false;
    bool vertexEffect = false;
    const float sign = undo ? -1.0f : 1.0f;
    for (uint8_t code : kOptionsByIndex[model - LAYOUT_FIRST_ADJUSTABLE]) {
        const OptionField& f = kOptionFields[code];
        int v = (options & f.mask) >> f.shift;
        if (code != 7 && code != 8 && v == f.defaultValue) continue;
        switch (code) {
            case 1:
            case 2:
            case 3:
            case 4: {
                Shift s{(code == 1 || code == 3) ? 0 : 1,
                        sign * (code <= 2 ? kSizeSteps[v] : float(v) / 8.0f)};
                if (code == 2 && model == LAYOUT_LAST_ADJUSTABLE) {
                    ModelObjectEachVertex(object, StretchEnd, &s.d);
                } else {
                    ModelObjectEachVertex(object, ShiftOut, &s);
                    ModelObjectEachVertex(object, ShiftIn, &s);
                }
                vertexEffect = true;
                break;
            }
            case 5: {
                Raise r{model == 173 || model == 177, sign * float(v - 3) / 4.0f};
                ModelObjectEachVertex(object, RaiseVertex, &r);
                vertexEffect = true;
                break;
            }
            case 7: {
                static const Colour colours[4] = {
                    {120, 120, 120, 0}, {120, 30, 30, 0}, {30, 60, 120, 0}, {120, 90, 30, 0}};
                if (!undo) ModelSetPartColours(object, colours[v]);
                break;
            }
            case 8: {
                if (undo) v = 15;
                Bend b{float(kPi / 32.0 * (v + 1)), 2.0f * float(1 << ((options & 0x0C) >> 2))};
                ModelObjectEachVertex(object, BendVertex, &b);
                vertexEffect = true;
                break;
            }
            default: break;  // 6: the pitch of the placement
        }
    }
    return vertexEffect;
}

// ---- Editor preparation of packets ------------------------------------------------

void NumberLayoutOrdinals(LayoutObjectsPacket* p) {
    const int n = p->count < LAYOUT_PACKET_RECORDS ? p->count : LAYOUT_PACKET_RECORDS;
    for (uint8_t index : {LAYOUT_CIRCLE, LAYOUT_ROUTE_CHECKER}) {
        int next = CountSpecialLayoutObjects(index);
        for (int i = 0; i < n; i++)
            if (p->records[i].index == index) p->records[i].heading = uint8_t(next++);
    }
}

bool NumberStartObjects(LayoutObjectsPacket* p) {
    const int n = p->count < LAYOUT_PACKET_RECORDS ? p->count : LAYOUT_PACKET_RECORDS;
    for (uint8_t index : {LAYOUT_START_POSITION_OBJECT, LAYOUT_PIT_POSITION_OBJECT}) {
        int next = CountLayoutObjectsOfModel(index);
        for (int i = 0; i < n; i++) {
            LayoutRecord& r = p->records[i];
            if (r.index != index) continue;
            if (next >= 40) {
                Msg("Too many start positions", ErrorColour());
                return false;
            }
            r.flags = uint8_t((r.flags & 0xC0) | next++);
        }
    }
    return true;
}

int CountStartPositions(bool stopAtStart, int* count) {
    *count = 1;
    const World* w = CurrentWorld;
    if (!w) return 0;
    bool taken[41] = {};
    int world = w->startCount < 1 ? 1 : w->startCount > 40 ? 40 : w->startCount;
    for (int i = 1; i <= world; i++) taken[i] = true;
    for (int32_t i = FirstRunTime(w); i < w->objectCount; i++) {
        const LayoutObject* o = RunTimeAt(w, i);
        if (!o) continue;
        if (stopAtStart && LayoutObjectControlKind(o) == 1) return 1;
        if (o->modelIndex == LAYOUT_START_POSITION_OBJECT && o->number >= 1 && o->number <= 40)
            taken[o->number] = true;
    }
    for (int s = 2; s <= 40 && taken[s]; s++) (*count)++;
    return 0;
}

bool LayoutStartMarshal(int n, FixTransform* placement, int* pose) {
    int k = 0;
    for (int32_t i = 0; i < SpecialLayout.count; i++) {
        const LayoutRecord& r = SpecialLayout.records[i];
        if (r.index != LAYOUT_RESTRICTED || !(r.flags & 3)) continue;
        if (k++ != n) continue;
        *placement = SpecialLayout.placements[i];
        *pose = r.flags & 3;
        return true;
    }
    return false;
}
