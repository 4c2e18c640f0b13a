// Reading, writing and querying 3D objects.
#include "scene/object3d.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/datafile.h"
#include "base/services.h"
#include "base/text.h"

const char* Object3DReadError = "";

namespace {

// Stored sizes of the records of the object body.
constexpr int STORED_MATERIAL = 2 * OBJECT3D_NAME_BYTES + 4 + 5 + 3;
constexpr int STORED_PART = OBJECT3D_NAME_BYTES + 4 + 4;
constexpr int STORED_VERTEX = 32;
constexpr int STORED_TRIANGLE = 8;
static_assert(STORED_MATERIAL == 60);
static_assert(STORED_PART == 32);

void FreeContent(Object3D* o) {
    // A refused read may leave a count without its array.
    if (o->levels) {
        for (int i = 0; i < o->levelCount; i++) {
            delete[] o->levels[i].vertices;
            delete[] o->levels[i].triangles;
        }
    }
    delete[] o->levels;
    if (o->children)
        for (int i = 0; i < o->childCount; i++) FreeContent(&o->children[i]);
    delete[] o->children;
    delete[] o->materials;
    delete[] o->parts;
}

bool Refuse(const char* why) {
    Object3DReadError = why;
    return false;
}

void ReadName(DataFile* f, char* name) {
    f->ReadBlock(name, OBJECT3D_NAME_BYTES);
    name[OBJECT3D_NAME_BYTES - 1] = 0;
}

bool Finite(const Vec3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Reads a count and checks it against the limit and the bytes left (each
// item at least minBytes).
bool ReadCount(DataFile* f, int32_t limit, int64_t minBytes, int32_t* out, const char* what) {
    if (!f->Holds(1, 4)) return Refuse("Object cut short");
    int32_t n = f->ReadInt();
    if (n < 0) return Refuse(what);
    if (n > limit) return Refuse(what);
    if (!f->Holds(n, minBytes)) return Refuse("Object cut short");
    *out = n;
    return true;
}

bool ReadBody(Object3D* o, DataFile* f, uint32_t flags, int depth) {
    if (!f->Holds(1, 4 + OBJECT3D_NAME_BYTES + 4 + 12)) return Refuse("Object cut short");
    int32_t bodyVersion = f->ReadInt();
    if (bodyVersion < 1 || bodyVersion > OBJECT3D_BODY_VERSION) return Refuse("Unknown object version");
    o->readFlags = flags;
    ReadName(f, o->name);
    o->kind = static_cast<uint8_t>(f->ReadByte());
    f->Skip(3);
    FixVec::Read(&o->position, f);

    if (!ReadCount(f, OBJECT3D_MAX_MATERIALS, STORED_MATERIAL, &o->materialCount, "Too many materials"))
        return false;
    if (o->materialCount) {
        o->materials = new (std::nothrow) ObjectMaterial[o->materialCount]();
        if (!o->materials) return Refuse("Out of memory");
    }
    for (int i = 0; i < o->materialCount; i++) {
        ObjectMaterial& m = o->materials[i];
        ReadName(f, m.name);
        ReadName(f, m.texture);
        m.colour.r = static_cast<uint8_t>(f->ReadByte());
        m.colour.g = static_cast<uint8_t>(f->ReadByte());
        m.colour.b = static_cast<uint8_t>(f->ReadByte());
        m.colour.flags = static_cast<uint8_t>(f->ReadByte());
        m.state = static_cast<uint8_t>(f->ReadByte());
        m.alphaKind = static_cast<uint8_t>(f->ReadByte());
        m.blendMode = static_cast<uint8_t>(f->ReadByte());
        m.marks[0] = static_cast<uint8_t>(f->ReadByte());
        m.marks[1] = static_cast<uint8_t>(f->ReadByte());
        f->Skip(3);
        if (m.alphaKind > 3) return Refuse("Bad material");
    }

    if (!ReadCount(f, OBJECT3D_MAX_PARTS, STORED_PART, &o->partCount, "Too many parts")) return false;
    if (o->partCount) {
        o->parts = new (std::nothrow) ObjectPart[o->partCount]();
        if (!o->parts) return Refuse("Out of memory");
    }
    for (int i = 0; i < o->partCount; i++) {
        ObjectPart& p = o->parts[i];
        ReadName(f, p.name);
        p.material = f->ReadInt();
        p.colour = static_cast<uint32_t>(f->ReadInt());
        if (p.material < -1 || p.material >= o->materialCount) return Refuse("Bad part material");
    }

    if (!ReadCount(f, OBJECT3D_MAX_LEVELS, 12, &o->levelCount, "Too many levels")) return false;
    if (o->levelCount) {
        o->levels = new (std::nothrow) ObjectLevel[o->levelCount]();
        if (!o->levels) return Refuse("Out of memory");
    }
    for (int l = 0; l < o->levelCount; l++) {
        ObjectLevel& lv = o->levels[l];
        if (!f->Holds(1, 4)) return Refuse("Object cut short");
        lv.switchDistance = f->ReadFloat();
        if (!std::isfinite(lv.switchDistance)) return Refuse("Bad level");
        if (!ReadCount(f, OBJECT3D_MAX_VERTICES, STORED_VERTEX, &lv.vertexCount, "Too many vertices"))
            return false;
        if (lv.vertexCount) {
            lv.vertices = new (std::nothrow) ObjectVertex[lv.vertexCount]();
            if (!lv.vertices) return Refuse("Out of memory");
        }
        for (int i = 0; i < lv.vertexCount; i++) {
            ObjectVertex& v = lv.vertices[i];
            v.position.x = f->ReadFloat();
            v.position.y = f->ReadFloat();
            v.position.z = f->ReadFloat();
            v.normal.x = f->ReadFloat();
            v.normal.y = f->ReadFloat();
            v.normal.z = f->ReadFloat();
            v.u = f->ReadFloat();
            v.v = f->ReadFloat();
            if (!Finite(v.position) || !Finite(v.normal) || !std::isfinite(v.u) || !std::isfinite(v.v))
                return Refuse("Bad vertex");
        }
        if (!ReadCount(f, OBJECT3D_MAX_TRIANGLES, STORED_TRIANGLE, &lv.triangleCount, "Too many triangles"))
            return false;
        if (lv.triangleCount) {
            lv.triangles = new (std::nothrow) ObjectTriangle[lv.triangleCount]();
            if (!lv.triangles) return Refuse("Out of memory");
        }
        for (int i = 0; i < lv.triangleCount; i++) {
            ObjectTriangle& t = lv.triangles[i];
            for (int k = 0; k < 3; k++) {
                t.corner[k] = static_cast<uint16_t>(f->ReadShort());
                if (t.corner[k] >= lv.vertexCount) return Refuse("Bad triangle");
            }
            t.part = static_cast<uint16_t>(f->ReadShort());
            if (t.part != OBJECT3D_NO_PART && t.part >= o->partCount) return Refuse("Bad triangle");
        }
    }

    if (!ReadCount(f, OBJECT3D_MAX_CHILDREN, 4 + OBJECT3D_NAME_BYTES + 16 + 16, &o->childCount,
                   "Too many sub-objects"))
        return false;
    if (o->childCount && depth >= OBJECT3D_MAX_DEPTH) return Refuse("Sub-objects nested too deep");
    if (o->childCount) {
        o->children = new (std::nothrow) Object3D[o->childCount];
        if (!o->children) return Refuse("Out of memory");
        for (int i = 0; i < o->childCount; i++) Object3D::Init(&o->children[i]);
    }
    for (int i = 0; i < o->childCount; i++)
        if (!ReadBody(&o->children[i], f, flags, depth + 1)) return false;
    return true;
}

bool WriteBody(const Object3D* o, DataFile* f, int depth) {
    if (o->materialCount < 0 || o->materialCount > OBJECT3D_MAX_MATERIALS || o->partCount < 0 ||
        o->partCount > OBJECT3D_MAX_PARTS || o->levelCount < 0 || o->levelCount > OBJECT3D_MAX_LEVELS ||
        o->childCount < 0 || o->childCount > OBJECT3D_MAX_CHILDREN ||
        (o->childCount && depth >= OBJECT3D_MAX_DEPTH))
        return false;
    for (int l = 0; l < o->levelCount; l++)
        if (o->levels[l].vertexCount < 0 || o->levels[l].vertexCount > OBJECT3D_MAX_VERTICES ||
            o->levels[l].triangleCount < 0 || o->levels[l].triangleCount > OBJECT3D_MAX_TRIANGLES)
            return false;
    f->WriteInt(OBJECT3D_BODY_VERSION);
    f->WriteString(o->name, OBJECT3D_NAME_BYTES);
    f->WriteByte(o->kind);
    f->WriteByte(0);
    f->WriteByte(0);
    f->WriteByte(0);
    FixVec::Write(&o->position, f);
    f->WriteInt(o->materialCount);
    for (int i = 0; i < o->materialCount; i++) {
        const ObjectMaterial& m = o->materials[i];
        f->WriteString(m.name, OBJECT3D_NAME_BYTES);
        f->WriteString(m.texture, OBJECT3D_NAME_BYTES);
        f->WriteByte(m.colour.r);
        f->WriteByte(m.colour.g);
        f->WriteByte(m.colour.b);
        f->WriteByte(m.colour.flags);
        f->WriteByte(m.state);
        f->WriteByte(m.alphaKind);
        f->WriteByte(m.blendMode);
        f->WriteByte(m.marks[0]);
        f->WriteByte(m.marks[1]);
        f->WriteByte(0);
        f->WriteByte(0);
        f->WriteByte(0);
    }
    f->WriteInt(o->partCount);
    for (int i = 0; i < o->partCount; i++) {
        f->WriteString(o->parts[i].name, OBJECT3D_NAME_BYTES);
        f->WriteInt(o->parts[i].material);
        f->WriteInt(static_cast<int32_t>(o->parts[i].colour));
    }
    f->WriteInt(o->levelCount);
    for (int l = 0; l < o->levelCount; l++) {
        const ObjectLevel& lv = o->levels[l];
        f->WriteFloat(lv.switchDistance);
        f->WriteInt(lv.vertexCount);
        for (int i = 0; i < lv.vertexCount; i++) {
            const ObjectVertex& v = lv.vertices[i];
            f->WriteFloat(v.position.x);
            f->WriteFloat(v.position.y);
            f->WriteFloat(v.position.z);
            f->WriteFloat(v.normal.x);
            f->WriteFloat(v.normal.y);
            f->WriteFloat(v.normal.z);
            f->WriteFloat(v.u);
            f->WriteFloat(v.v);
        }
        f->WriteInt(lv.triangleCount);
        for (int i = 0; i < lv.triangleCount; i++) {
            const ObjectTriangle& t = lv.triangles[i];
            f->WriteShort(t.corner[0]);
            f->WriteShort(t.corner[1]);
            f->WriteShort(t.corner[2]);
            f->WriteShort(t.part);
        }
    }
    f->WriteInt(o->childCount);
    for (int i = 0; i < o->childCount; i++)
        if (!WriteBody(&o->children[i], f, depth + 1)) return false;
    return !f->WriteFailed();
}

void ClearMaterialFlagOf(Object3D* o) {
    for (int i = 0; i < o->materialCount; i++)
        if (o->materials[i].state == 1) o->materials[i].state = 0;
    for (int i = 0; i < o->childCount; i++) ClearMaterialFlagOf(&o->children[i]);
}

bool IsTildePart(const ObjectPart& p) {
    return (p.name[0] == 'C' || p.name[0] == 'c') && p.name[1] == '~' && p.name[2] != 0;
}

}  // namespace

void Object3D::Init(Object3D* object) { std::memset(object, 0, sizeof(*object)); }

bool Object3D::Read(Object3D* object, DataFile* file, int32_t version, uint32_t flags) {
    Object3D read;
    Init(&read);
    Object3DReadError = "";
    if (!ReadBody(&read, file, flags, 0)) {
        FreeContent(&read);
        return false;
    }
    FreeContent(object);
    *object = read;
    return true;
}

bool Object3D::Write(const Object3D* object, DataFile* file) { return WriteBody(object, file, 0); }

void Object3D::Free(Object3D* object) {
    FreeContent(object);
    Init(object);
}

void Object3D::ClearMaterialFlag(Object3D* object) { ClearMaterialFlagOf(object); }

bool Object3D::ComputeBounds(Object3D* object, FixVec* centre, int32_t* radius) {
    *centre = FixVec{0, 0, 0};
    *radius = 0;
    if (object->levelCount < 1) return false;
    ObjectLevel& lv = object->levels[0];
    for (int i = 0; i < lv.vertexCount; i++) lv.vertices[i].mark = 0;
    for (int i = 0; i < lv.triangleCount; i++)
        for (int k = 0; k < 3; k++) lv.vertices[lv.triangles[i].corner[k]].mark = 1;
    bool any = false;
    Vec3f lo{}, hi{};
    for (int i = 0; i < lv.vertexCount; i++) {
        if (!lv.vertices[i].mark) continue;
        const Vec3f& p = lv.vertices[i].position;
        if (!any) {
            lo = hi = p;
            any = true;
            continue;
        }
        lo.x = std::fmin(lo.x, p.x), hi.x = std::fmax(hi.x, p.x);
        lo.y = std::fmin(lo.y, p.y), hi.y = std::fmax(hi.y, p.y);
        lo.z = std::fmin(lo.z, p.z), hi.z = std::fmax(hi.z, p.z);
    }
    if (!any) return false;
    Vec3f c{0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z)};
    float r2 = 0.0f;
    for (int i = 0; i < lv.vertexCount; i++) {
        if (!lv.vertices[i].mark) continue;
        const Vec3f& p = lv.vertices[i].position;
        float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
        float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 > r2) r2 = d2;
    }
    centre->x = static_cast<int32_t>(std::lrint(c.x * 65536.0));
    centre->y = static_cast<int32_t>(std::lrint(c.y * 65536.0));
    centre->z = static_cast<int32_t>(std::lrint(c.z * 65536.0));
    *radius = static_cast<int32_t>(std::lrint(std::sqrt(static_cast<double>(r2)) * 65536.0));
    return true;
}

bool Object3D::HasTildeParts(const Object3D* object) {
    for (int i = 0; i < object->partCount; i++)
        if (IsTildePart(object->parts[i])) return true;
    return false;
}

void Object3D::LinkTildeParts(Object3D* object, int variant) {
    for (int i = 0; i < object->partCount; i++) {
        ObjectPart& p = object->parts[i];
        if (!IsTildePart(p)) continue;
        const char* rest = p.name + 2;
        size_t n = std::strlen(rest);
        int first = -1, chosen = -1, seen = 0;
        for (int m = 0; m < object->materialCount && chosen < 0; m++) {
            const char* name = object->materials[m].name;
            if (std::strncmp(name, rest, n) != 0 || name[n] != '_') continue;
            if (first < 0) first = m;
            if (seen++ == variant) chosen = m;
        }
        if (chosen < 0) chosen = first;
        if (chosen >= 0) p.material = chosen;
    }
}

void Object3D::SetPartColours(Object3D* object, uint32_t colour) {
    for (int i = 0; i < object->partCount; i++) object->parts[i].colour = colour;
}

void Object3D::SetFirstMaterialMarks(Object3D* object, bool on) {
    if (object->materialCount < 1) return;
    object->materials[0].marks[0] = on ? 16 : 0;
    object->materials[0].marks[1] = on ? 32 : 0;
}

int LoadObjectFile(Object3D* object, uint32_t flags, const char* folder, int showErrors, const char* name) {
    char path[512];
    if (std::snprintf(path, sizeof path, "%s\\%s", folder, name) >= static_cast<int>(sizeof path)) return 0;
    DataFile f;
    int32_t version = 0;
    if (!f.OpenRead(nullptr, path, OBJECT3D_FILE_MAGIC, &version, OBJECT3D_FILE_VERSION, false)) {
        if (showErrors) {
            // The header check again, for its reason.
            const char* why = f.OpenCheckHeader(path, OBJECT3D_FILE_MAGIC, &version, OBJECT3D_FILE_VERSION);
            f.Close();
            ShowMessage2(nullptr, why ? why : "Object cut short", path);
        }
        return 0;
    }
    Object3D read;
    Object3D::Init(&read);
    bool ok = Object3D::Read(&read, &f, version, flags);
    if (ok && f.BytesLeft() != 0) {
        Object3DReadError = "Object has trailing bytes";
        Object3D::Free(&read);
        ok = false;
    }
    f.Close();
    if (!ok) {
        if (showErrors) ShowMessage2(nullptr, Object3DReadError, path);
        return 0;
    }
    Object3D::Free(object);
    *object = read;
    std::snprintf(object->name, OBJECT3D_NAME_BYTES, "%s", name);
    return 1;
}

bool SaveObjectFile(const Object3D* object, const char* path) {
    DataFile f;
    if (!f.CreateWriteSafe(nullptr, path, OBJECT3D_FILE_MAGIC, OBJECT3D_FILE_VERSION)) return false;
    if (!Object3D::Write(object, &f)) {
        f.Abandon();
        return false;
    }
    return f.Close();
}
