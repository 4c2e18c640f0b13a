// The object model table and the layout object (type 4).
#include "world/layoutobject.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/colour.h"
#include "base/datafile.h"
#include "base/fixmath.h"
#include "base/services.h"
#include "base/text.h"
#include "car/lathe.h"
#include "car/physics.h"
#include "world/configsetup.h"
#include "world/conversion.h"
#include "world/services.h"
#include "world/world.h"

namespace {

// Angles to the 16-bit angle of the fixed-point rotations: 65536 / 2 pi,
// cut toward zero.
constexpr float kAngleTo16 = 10430.0f;

int32_t RoundFix(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

uint32_t Angle16(float radians) { return static_cast<uint32_t>(static_cast<int32_t>(radians * kAngleTo16)); }

struct PhysicsDefaults {
    int first, last;
    uint8_t kind;
    float stiffness, friction, damping, density;
};
// By catalogue index: cones and light markers, tyres, barriers, fixed
// blocks, signs and the adjustable pieces.
constexpr PhysicsDefaults kDefaults[] = {
    {0, 19, MODEL_PHYSICS_NONE, 0, 0, 0, 0},
    {20, 47, MODEL_PHYSICS_MOVABLE, 6000, 0.6f, 200, 10},
    {48, 63, MODEL_PHYSICS_MOVABLE, 15000, 0.8f, 100, 20},
    {64, 95, MODEL_PHYSICS_MOVABLE, 20000, 0.5f, 400, 10},
    {96, 135, MODEL_PHYSICS_FIXED, 20000, 0.5f, 500, 20},
    {136, 143, MODEL_PHYSICS_MOVABLE, 4000, 0.6f, 200, 15},
    {144, 144, MODEL_PHYSICS_MOVABLE, 15000, 0.8f, 200, 20},
    {145, 147, MODEL_PHYSICS_MOVABLE, 4000, 0.6f, 200, 15},
    {148, 159, MODEL_PHYSICS_MOVABLE, 20000, 0.5f, 400, 20},
    {160, 171, MODEL_PHYSICS_MOVABLE, 20000, 0.5f, 400, 15},
    {172, 183, MODEL_PHYSICS_FIXED, 20000, 0.5f, 500, 20},
    {184, 191, MODEL_PHYSICS_NONE, 0, 0, 0, 0},
};

// The physics values of world-file models that are not movable.
constexpr float kFileStiffness = 20000.0f, kFileFriction = 0.5f, kFileDamping = 500.0f, kFileDensity = 20.0f;

void FlattenVertex(Vec3f* p, void*) { p->z = static_cast<float>(MODEL_FLAT_HEIGHT) / 65536.0f; }

}  // namespace

// ---- Object model entries ---------------------------------------------------------

ObjectModelEntry* NewObjectModelEntry() {
    return static_cast<ObjectModelEntry*>(std::calloc(1, sizeof(ObjectModelEntry)));
}

Object3D* ObjectModelEntry::GetObject3D() const {
    return sourceKind == MODEL_SOURCE_OBJECT3D ? static_cast<Object3D*>(object) : nullptr;
}
LatheShape* ObjectModelEntry::GetLathe() const {
    return sourceKind == MODEL_SOURCE_LATHE ? static_cast<LatheShape*>(object) : nullptr;
}

void ObjectModelEntry::Free(ObjectModelEntry* e) {
    if (!e || !e->object) return;
    if (Object3D* o = e->GetObject3D())
        ModelObjectFree(o);
    else if (LatheShape* l = e->GetLathe()) {
        l->Free();
        delete l;
    }
    e->object = nullptr;
    e->present = 0;
}

void FreeObjectModelEntry(ObjectModelEntry* entry) {
    ObjectModelEntry::Free(entry);
    std::free(entry);
}

void SetModelPhysics(ObjectModelEntry* e, Object3D* object, int index) {
    e->sourceKind = MODEL_SOURCE_OBJECT3D;
    e->object = object;
    e->scale = 1.0f;
    e->present = object ? 1 : 0;
    for (const PhysicsDefaults& d : kDefaults) {
        if (index < d.first || index > d.last) continue;
        e->physicsKind = d.kind;
        e->stiffness = d.stiffness;
        e->friction = d.friction;
        e->damping = d.damping;
        e->density = d.density;
        if (d.kind == MODEL_PHYSICS_NONE) e->modelFlags |= MODEL_FLAT;
    }
    // The adjustable pieces start in colour 0 of the adjustable colours.
    if (object && index >= 172 && index <= 183) ModelSetPartColours(object, Colour{120, 120, 120, 255});
}

bool LoadObjectModels(ObjectModelEntry** table, const void* block, uint32_t size, const char** error) {
    DataFile s;
    int32_t version = 0;
    if (!s.OpenMemory(block, size, &version) || std::memcmp(block, OBJECT_MODEL_MAGIC, 6) != 0) {
        if (error) *error = "Object models failed header check";
        s.Close();
        return false;
    }
    s.ReadInt();
    int32_t count = s.ReadShort();
    s.ReadByte();
    const int colourFormat = s.ReadByte();
    if (count < 0 || !s.Holds(count, 4)) {
        if (error) *error = "Object model count out of range";
        s.Close();
        return false;
    }
    if (count > OBJECT_MODEL_CATALOGUE) count = OBJECT_MODEL_CATALOGUE;
    for (int32_t i = 0; i < count; i++) {
        if (!s.Holds(1, 4)) {
            if (error) *error = "Object models cut short";
            s.Close();
            return false;
        }
        if (s.ReadInt() == 0) continue;
        Object3D* o = ModelObjectRead(&s, version, error);
        if (!o) {
            s.Close();
            return false;
        }
        if (colourFormat == 0) ModelObjectClearMaterialFlag(o);
        ObjectModelEntry* e = table[i];
        if (!e) e = table[i] = NewObjectModelEntry();
        if (!e) {
            ModelObjectFree(o);
            if (error) *error = "Out of memory";
            s.Close();
            return false;
        }
        ObjectModelEntry::Free(e);
        SetModelPhysics(e, o, i);
    }
    s.Close();
    return true;
}

bool LoadObjectModelFile(ObjectModelEntry** table, const char** error) {
    DataFile s;
    int32_t version = 0;
    if (!s.OpenRead(nullptr, OBJECT_MODEL_FILE, OBJECT_MODEL_MAGIC, &version, OBJECT_MODEL_VERSION, false)) {
        if (error) *error = "Object models not found";
        return false;
    }
    // The stream holds the body; the block reader wants the whole file.
    const uint32_t bodySize = static_cast<uint32_t>(s.BytesLeft());
    auto* block = static_cast<uint8_t*>(std::malloc(bodySize + DATAFILE_HEADER_SIZE));
    bool ok = block != nullptr;
    if (ok) {
        std::memcpy(block, OBJECT_MODEL_MAGIC, 6);
        block[6] = uint8_t(version >> 8);
        block[7] = uint8_t(version);
        ok = s.ReadBlock(block + DATAFILE_HEADER_SIZE, bodySize) == 1 &&
             LoadObjectModels(table, block, bodySize + DATAFILE_HEADER_SIZE, error);
    } else if (error) {
        *error = "Out of memory";
    }
    std::free(block);
    s.Close();
    return ok;
}

bool ObjectModelEntry::Read(ObjectModelEntry* e, DataFile* s, int32_t version) {
    if (!s->Holds(4 + 20 + 4, 1)) return false;
    ObjectModelEntry r{};
    r.sourceKind = uint8_t(s->ReadByte());
    r.byte1 = uint8_t(s->ReadByte());
    r.modelFlags = uint8_t(s->ReadByte());
    r.byte3 = uint8_t(s->ReadByte());
    r.scale = s->ReadFloat();
    r.stiffness = s->ReadFloat();
    r.friction = s->ReadFloat();
    r.damping = s->ReadFloat();
    r.density = s->ReadFloat();
    if (r.modelFlags & MODEL_EXTRA_FLOATS) {
        if (!s->Holds(2, 4)) return false;
        s->ReadFloat();
        s->ReadFloat();
    }
    if (!s->Holds(4, 1)) return false;
    r.bodyFlags = uint8_t(s->ReadByte());
    r.physicsKind = uint8_t(s->ReadByte());
    r.present = uint8_t(s->ReadByte());
    r.keep = uint8_t(s->ReadByte());
    // A scale that is not a positive finite number would place nothing.
    if (!(r.scale > 0.0f && r.scale < 1000.0f)) return false;
    if (r.sourceKind == MODEL_SOURCE_OBJECT3D) {
        Object3D* o = ModelObjectRead(s, version, nullptr);
        if (!o) return false;
        r.object = o;
        const char* name = ModelObjectName(o);
        if (std::strcmp(name, "pitbox") == 0 || StartsWithNoCase(name, "chalk")) {
            r.modelFlags |= MODEL_FLAT;
            ModelObjectEachVertex(o, FlattenVertex, nullptr);
        }
        if (std::strcmp(name, "cone pointer") == 0) ModelObjectSetName(o, "cone red ptr");
        // Our kerb models carry "kerb" at the start of their name.
        if (StartsWithNoCase(name, "kerb")) r.bodyFlags |= 2;
    } else if (r.sourceKind == MODEL_SOURCE_LATHE) {
        auto* l = new (std::nothrow) LatheShape();
        if (!l) return false;
        if (!l->Read(s, version)) {
            delete l;
            return false;
        }
        r.object = l;
    }
    if (r.physicsKind != MODEL_PHYSICS_MOVABLE) {
        r.stiffness = kFileStiffness;
        r.friction = kFileFriction;
        r.damping = kFileDamping;
        r.density = kFileDensity;
    } else {
        r.byte3 = 0;
    }
    if (!r.object) r.present = 0;
    ObjectModelEntry::Free(e);
    *e = r;
    return true;
}

// ---- The layout object --------------------------------------------------------

LayoutObject::LayoutObject(int32_t px, int32_t py) {
    x = px;
    y = py;
    BoundAtPosition();
    modelIndex = -1;
}

LayoutObject* AsLayoutObject(WorldObject* object) { return dynamic_cast<LayoutObject*>(object); }

ObjectModelEntry* LayoutObject::Model() const {
    const World* w = CurrentWorld;
    if (!w || !w->models || modelIndex < 0 || modelIndex >= w->modelCount) return nullptr;
    ObjectModelEntry* e = w->models[modelIndex];
    return e && e->present ? e : nullptr;
}

void LayoutObject::ReleaseModel() {
    if (modelIndex == -1) return;
    modelIndex = -1;
    FreeBody();
    Rebuild(true);
}

void LayoutObject::FreeData() {
    ReleaseModel();
    FreeBody();
    MeshObject::FreeData();
}

int LayoutObject::RayCast(const FixVec* end, const FixVec* ray, RayHit* hit, uint32_t*, int32_t*, int32_t*) {
    if (body) body->ProbeFaces(end, ray, hit);
    return 0;
}

bool LayoutObject::Read(DataFile* s, int32_t) {
    if (!s->Holds(LAYOUT_OBJECT_STORED_BYTES, 1)) return false;
    heading = s->ReadFloat();
    pitch = s->ReadFloat();
    roll = s->ReadFloat();
    height = s->ReadFloat();
    objectFlags = uint16_t(s->ReadShort());
    modelVariant = uint8_t(s->ReadByte());
    s->ReadByte();
    const int32_t model = s->ReadShort();
    number = uint8_t(s->ReadByte());
    width = uint8_t(s->ReadByte());
    if (!std::isfinite(heading) || !std::isfinite(pitch) || !std::isfinite(roll) || !std::isfinite(height))
        return false;
    const World* w = CurrentWorld;
    if (model < -1 || (model >= 0 && (!w || model >= w->modelCount))) return false;
    modelIndex = model;
    if (w) objectIndex = uint16_t(w->objectCount);
    return true;
}

void LayoutObject::GetPosition(FixVec* position, float* h) {
    *position = FixVec{x, y, 0};
    *h = heading;
}

void LayoutObject::SetPosition(const FixVec* position, float h) {
    x = position->x;
    y = position->y;
    heading = h;
    FreeLods();
}

void LayoutObject::PlacementTransform(FixTransform* out) const {
    FixMat m;
    FixMat::RotationZXY(&m, Angle16(heading), Angle16(pitch), Angle16(roll));
    const ObjectModelEntry* e = Model();
    const double scale = e ? e->scale : 1.0;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) m.m[r][c] = RoundFix(m.m[r][c] * scale);
    const FixVec t{x, y, RoundFix(double(height) * 65536.0)};
    FixTransform::Set(out, &m, &t);
}

void LayoutObject::ComputeBounds() {
    flags |= WOF_BOUNDS_SET;
    const ObjectModelEntry* e = Model();
    FixVec local{0, 0, 0};
    int32_t r = 0;
    if (!e) {
        BoundAtPosition();
        heightMin = heightMax = 0;
        return;
    }
    if (Object3D* o = e->GetObject3D()) {
        // The adjustable pieces are measured with their options applied.
        const World* w = CurrentWorld;
        const bool options = modelIndex >= 172 && modelIndex <= 179 && w &&
                             (w->worldFlags & WORLDF_COLOURS_AND_STARTS);
        if (options) ApplyLayoutOptions(o, modelIndex, modelVariant, false);
        ModelObjectBounds(o, &local, &r);
        if (options) ApplyLayoutOptions(o, modelIndex, modelVariant, true);
        r = RoundFix(double(r) * e->scale);
        float distances[8] = {};
        int n = ModelObjectLevels(o, distances);
        if (n > MESH_LODS) n = MESH_LODS;
        // The farthest a level serves: 1024 times the radius, the radius
        // taken at most 16 m.
        const int64_t cap = 1024ll * (r < 16 * 65536 ? r : 16 * 65536);
        for (int i = 0; i < n; i++) {
            int64_t d = static_cast<int64_t>(double(distances[i]) * 65536.0);
            if (d > cap || i == n - 1) d = cap;
            levels[i].greatestDistance = static_cast<int32_t>(d);
        }
        levelCount = uint8_t(n);
        distanceLevels = 1;
    } else if (LatheShape* l = e->GetLathe()) {
        if (l->shapeByte < 5) l->shapeByte = 5;
        if (l->count > 0) {
            float lo = l->points[0].y, hi = l->points[0].y;
            for (int i = 1; i < l->count; i++) {
                if (l->points[i].y < lo) lo = l->points[i].y;
                if (l->points[i].y > hi) hi = l->points[i].y;
            }
            const float mid = (lo + hi) / 2.0f;
            float far = 0.0f;
            for (int i = 0; i < l->count; i++) {
                const float dx = l->points[i].x, dy = l->points[i].y - mid;
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d > far) far = d;
            }
            local = FixVec{0, 0, RoundFix(double(mid) * 65536.0)};
            r = RoundFix(double(far) * e->scale * 65536.0);
        }
        const int64_t rr = r < 64 * 65536 ? r : 64 * 65536;
        const int s = l->shapeByte;
        int n = 0;
        if (s > 4) {
            levels[n].subdivisions = uint16_t(s);
            levels[n++].greatestDistance = static_cast<int32_t>(32 * rr);
            if (s / 2 > 4) {
                levels[n].subdivisions = uint16_t(s / 2);
                levels[n++].greatestDistance = static_cast<int32_t>(128 * rr);
            }
            levels[n].subdivisions = uint16_t(s / 4 > 3 ? s / 4 : 3);
        } else {
            levels[n].subdivisions = uint16_t(s);
        }
        levels[n++].greatestDistance = static_cast<int32_t>(256 * rr);
        levelCount = uint8_t(n);
        distanceLevels = 0;
    }
    FixTransform t;
    PlacementTransform(&t);
    FixVec c;
    FixTransform::Apply(&t, &local, &c);
    centreX = c.x;
    centreY = c.y;
    centreZ = c.z;
    radius = r;
    boundXMin = c.x - r;
    boundXMax = c.x + r;
    boundYMin = c.y - r;
    boundYMax = c.y + r;
    heightMin = c.z - r;
    heightMax = c.z + r;
}

int LayoutObject::GetSourceKind() {
    const ObjectModelEntry* e = Model();
    if (!e) return 3;
    if (e->GetObject3D()) return 2;
    if (e->GetLathe()) return 1;
    return 3;
}

void LayoutObject::BuildLod(int level, int) {
    const ObjectModelEntry* e = Model();
    if (!e || level < 0 || level >= MESH_LODS) return;
    Object3D* o = e->GetObject3D();
    if (!o) return;  // lathe models are drawn through the lathe producer
    FixTransform t;
    PlacementTransform(&t);
    FixMat rotation;
    FixMat::RotationZXY(&rotation, Angle16(heading), Angle16(pitch), Angle16(roll));
    bool special = false, adjustable = false;
    ApplyModelVariant(o, &special, &adjustable);
    LitMeshObject* g = ModelObjectBuildLevel(o, &t, &rotation, level);
    EndModelVariant(o, special, adjustable);
    if (levels[level].built) {
        levels[level].built->Free();
        delete levels[level].built;
    }
    levels[level].built = g;
    levels[level].ownGeometry = g ? 1 : 0;
    if (level == 0 && g) {
        drawDirect = drawKind = sorted = 0;
        SetDrawKindsFromGeometry();
        if (drawKind)
            drawKind = (e->modelFlags & MODEL_FLAT) ? ((e->modelFlags & MODEL_DEFERRED2) ? 3 : 2) : drawKind;
    }
}

bool LayoutObject::CreateBody() {
    if (body) return true;
    const ObjectModelEntry* e = Model();
    if (!e || (e->physicsKind != MODEL_PHYSICS_FIXED && e->physicsKind != MODEL_PHYSICS_MOVABLE))
        return false;
    auto* b = new (std::nothrow) PhysicsObject();
    if (!b) return false;
    b->ClearArrays();
    const char* result = nullptr;
    if (Object3D* o = e->GetObject3D()) {
        const bool options = modelIndex >= 172 && modelIndex <= 179;
        if (options) ApplyLayoutOptions(o, modelIndex, modelVariant, false);
        result = ModelObjectBuildHull(o, b, e->scale);
        if (options) ApplyLayoutOptions(o, modelIndex, modelVariant, true);
    } else if (LatheShape* l = e->GetLathe()) {
        result = l->BuildHull(b, e->scale);
    }
    if (b->pointCount <= 0) {
        MsgF2(e->GetObject3D() ? ModelObjectName(e->GetObject3D())
              : e->GetLathe()  ? e->GetLathe()->name
                               : "",
              result ? result : "", InterfacePalette[11]);
        b->FreeArrays();
        delete b;
        return false;
    }
    b->Init(e->physicsKind == MODEL_PHYSICS_MOVABLE ? 1 : 0, 0, this);
    b->surfaceFlags = e->bodyFlags;
    b->stiffness = e->stiffness;
    b->friction = e->friction;
    b->damping = e->damping;
    b->UpdateBounds();
    if (!b->ComputeMassProperties(e->density)) {
        b->FreeArrays();
        delete b;
        return false;
    }
    Mat3f::FromEuler(&b->orientation, heading, pitch, roll);
    b->predictedOrientation = b->orientation;
    b->referencePosition = b->predictedPosition = FixVec{x, y, RoundFix(double(height) * 65536.0)};
    b->ResetMotion();
    // The object's bounds become the box of the body's points in the world.
    int64_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN, z0 = INT32_MAX, z1 = INT32_MIN;
    for (int i = 0; i < b->pointCount; i++) {
        FixVec p;
        Mat3f::TransformToFixed(&b->orientation, &b->points[i].local, &b->referencePosition, &p);
        if (p.x < x0) x0 = p.x;
        if (p.x > x1) x1 = p.x;
        if (p.y < y0) y0 = p.y;
        if (p.y > y1) y1 = p.y;
        if (p.z < z0) z0 = p.z;
        if (p.z > z1) z1 = p.z;
        ContactPoint::Reset(&b->points[i]);
    }
    boundXMin = int32_t(x0);
    boundXMax = int32_t(x1);
    boundYMin = int32_t(y0);
    boundYMax = int32_t(y1);
    heightMin = int32_t(z0);
    heightMax = int32_t(z1);
    for (int i = 0; i < b->faceCount; i++)
        Mat3f::Transform(&b->orientation, &b->faces[i].localNormal, &b->faces[i].worldNormal);
    body = b;
    return true;
}

void LayoutObject::FreeBody() {
    if (!body) return;
    body->FreeArrays();
    delete body;
    body = nullptr;
}

// ---- What the other modules read of layout objects ---------------------------------

int32_t* LayoutObjectModelIndex(WorldObject* object) {
    LayoutObject* o = AsLayoutObject(object);
    return o ? &o->modelIndex : nullptr;
}
int LayoutObjectModelIndex(const LayoutObject* object) { return object ? object->modelIndex : -1; }
uint32_t LayoutObjectFlagsOf(WorldObject* object) {
    LayoutObject* o = AsLayoutObject(object);
    return o ? o->objectFlags : 0;
}
LayoutObject* WorldObjectAsLayoutObject(WorldObject* object) { return AsLayoutObject(object); }
WorldObject* LayoutObjectAsWorldObject(LayoutObject* object) { return object; }
PhysicsObject* LayoutObjectBody(LayoutObject* object) { return object ? object->body : nullptr; }
PhysicsObject* WorldObjectBodyOf(WorldObject* object) {
    LayoutObject* o = AsLayoutObject(object);
    return o ? o->body : nullptr;
}
PhysicsObject* LayoutObjectCreateBody(LayoutObject* object) {
    return object && object->CreateBody() ? object->body : nullptr;
}
void LayoutObjectFreeBody(LayoutObject* object) {
    if (object) object->FreeBody();
}
bool LayoutObjectHasLayoutFlag(const LayoutObject* object) {
    return object && (object->objectFlags & LOF_LAYOUT);
}
bool LayoutObjectIsMoved(const LayoutObject* object) { return object && object->hidden; }
void LayoutObjectSetMoved(LayoutObject* object) {
    if (object) object->hidden = 1;
}
uint8_t LayoutObjectHeightByte(const LayoutObject* object) { return object ? object->modelFlags : 0; }

bool LayoutObjectViewOf(WorldObject* object, LayoutObjectView* out) {
    LayoutObject* o = AsLayoutObject(object);
    if (!o) return false;
    const ObjectModelEntry* e = o->Model();
    *out = LayoutObjectView{o->objectFlags, o->number, o->modelIndex, o->height, o->heading, e && e->keep};
    return true;
}

WorldObject* CreateLayoutObject(int32_t x, int32_t y) { return new (std::nothrow) LayoutObject(x, y); }

WorldObject* FindStartObject(int32_t number, int32_t model) {
    const World* w = CurrentWorld;
    if (!w) return nullptr;
    for (int32_t i = w->objectCount - w->runTimeObjectCount; i < w->objectCount; i++) {
        LayoutObject* o = AsLayoutObject(w->objects[i]);
        if (o && o->modelIndex == model && o->number == number) return o;
    }
    return nullptr;
}

// ---- What the old-content conversion reads and changes of the model table -----------

namespace {

ObjectModelEntry* EntryOf(World* w, int32_t m) {
    return w && w->models && m >= 0 && m < w->modelCount ? w->models[m] : nullptr;
}
const char* AccessName(World* w, int32_t m) {
    const ObjectModelEntry* e = EntryOf(w, m);
    if (!e) return "";
    if (Object3D* o = e->GetObject3D()) return ModelObjectName(o);
    if (LatheShape* l = e->GetLathe()) return l->name;
    return "";
}
void AccessSetName(World* w, int32_t m, const char* name) {
    const ObjectModelEntry* e = EntryOf(w, m);
    if (!e) return;
    if (Object3D* o = e->GetObject3D())
        ModelObjectSetName(o, name);
    else if (LatheShape* l = e->GetLathe())
        std::snprintf(l->name, sizeof l->name, "%s", name);
}
uint8_t* AccessPresent(World* w, int32_t m) {
    ObjectModelEntry* e = EntryOf(w, m);
    return e ? &e->present : nullptr;
}
int AccessPhysicsKind(World* w, int32_t m) {
    const ObjectModelEntry* e = EntryOf(w, m);
    return e ? e->physicsKind : 0;
}
int AccessSourceKind(World* w, int32_t m) {
    const ObjectModelEntry* e = EntryOf(w, m);
    return e && e->object ? e->sourceKind : -1;
}
uint8_t* AccessModelFlags(World* w, int32_t m) {
    ObjectModelEntry* e = EntryOf(w, m);
    return e ? &e->modelFlags : nullptr;
}
void AccessClearMaterialFlags(World* w, int32_t m) {
    const ObjectModelEntry* e = EntryOf(w, m);
    if (e) ModelObjectClearMaterialFlag(e->GetObject3D());
}
// The catalogue names are those of the catalogue loaded with the current
// world.
const char* AccessCatalogueName(int32_t index) {
    if (index < 1 || index >= OBJECT_MODEL_CATALOGUE) return nullptr;
    const char* name = AccessName(CurrentWorld, index);
    return name[0] ? name : nullptr;
}
bool AccessRemove(World* w, int32_t m) { return w->RemoveObjectModel(m); }
int32_t AccessCount(World* w) { return w->modelCount; }
uint32_t AccessObjectFlags(World* w, int32_t m) {
    const ObjectModelEntry* e = EntryOf(w, m);
    return e && e->GetObject3D() ? ModelObjectFlags(e->GetObject3D()) : 0;
}
bool AccessHasObject3D(World* w, int32_t m) {
    const ObjectModelEntry* e = EntryOf(w, m);
    return e && e->GetObject3D();
}

const ModelAccess g_access = {AccessName,
                              AccessSetName,
                              AccessPresent,
                              AccessPhysicsKind,
                              AccessSourceKind,
                              AccessModelFlags,
                              AccessClearMaterialFlags,
                              AccessCatalogueName,
                              AccessRemove,
                              AccessCount,
                              AccessObjectFlags,
                              AccessHasObject3D};

}  // namespace

const ModelAccess& DefaultModelAccess() { return g_access; }

// The colour index of a layout object is its record flags' colour (the
// model variant).
uint8_t* LayoutObjectColourIndex(WorldObject* object) {
    LayoutObject* o = AsLayoutObject(object);
    return o ? &o->modelVariant : nullptr;
}
