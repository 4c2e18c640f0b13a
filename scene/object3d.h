#pragma once
// 3D objects: the loaded form of an object file (and of the objects that car
// data embeds): materials, named parts, levels of detail each holding its
// vertices and triangles, and sub-objects (wheels, lights, mirrors) placed in
// the object's axes. The stored form is described in docs/formats.md.
//
// Level 0 is the finest level; the last level is the lowest detail, which the
// collision hull is built from. A triangle names its part, a part its
// material. Lengths are metres in the object's own axes; positions of
// sub-objects are 16.16.
#include <cstdint>

#include "base/types.h"

struct DataFile;
class PhysicsObject;

constexpr int OBJECT3D_NAME_BYTES = 24;  // terminator included
constexpr int OBJECT3D_MAX_MATERIALS = 256;
constexpr int OBJECT3D_MAX_PARTS = 256;
constexpr int OBJECT3D_MAX_LEVELS = 8;
constexpr int OBJECT3D_MAX_VERTICES = 65535;    // per level (16-bit corners)
constexpr int OBJECT3D_MAX_TRIANGLES = 262144;  // per level
constexpr int OBJECT3D_MAX_CHILDREN = 64;
constexpr int OBJECT3D_MAX_DEPTH = 4;  // sub-objects of sub-objects ...
constexpr uint16_t OBJECT3D_NO_PART = 0xFFFF;

// The magic and version of an object file, and the version of the object
// body (which also opens the objects embedded in other streams).
constexpr const char* OBJECT3D_FILE_MAGIC = "VKRO3D";
constexpr int32_t OBJECT3D_FILE_VERSION = 1;
constexpr int32_t OBJECT3D_BODY_VERSION = 1;

// What a sub-object stands for.
enum ObjectKind : uint8_t {
    OBJECT_KIND_PLAIN = 0,
    OBJECT_KIND_WHEEL = 1,
    OBJECT_KIND_LIGHT = 2,
    OBJECT_KIND_MIRROR = 3,
};

struct ObjectVertex {
    Vec3f position;
    Vec3f normal;
    float u, v;
    uint32_t mark;  // not stored: set by ComputeBounds for vertices that triangles use
};

struct ObjectTriangle {
    uint16_t corner[3];  // vertices of the same level
    uint16_t part;       // index into the parts, or OBJECT3D_NO_PART
};
static_assert(sizeof(ObjectTriangle) == 8);

struct ObjectPart {
    char name[OBJECT3D_NAME_BYTES];
    int32_t material;  // index into the materials, -1 none
    uint32_t colour;   // 0xAARRGGBB modulation of the part
};

struct ObjectMaterial {
    char name[OBJECT3D_NAME_BYTES];
    char texture[OBJECT3D_NAME_BYTES];
    Colour colour;
    uint8_t state;      // 1 marks a material still to be prepared; ClearMaterialFlag drops it
    uint8_t alphaKind;  // 0 opaque, 1 alpha test, 2 blended, 3 sorted blend
    uint8_t blendMode;
    uint8_t marks[2];  // SetFirstMaterialMarks
};

struct ObjectLevel {
    float switchDistance;  // metres from which the next lower level is drawn
    int32_t vertexCount;
    ObjectVertex* vertices;
    int32_t triangleCount;
    ObjectTriangle* triangles;
};

struct Object3D {
    char name[OBJECT3D_NAME_BYTES];
    uint32_t readFlags;  // the flags the object was read with
    uint8_t kind;        // ObjectKind of a sub-object
    uint8_t spare[3];
    FixVec position;  // of a sub-object, in its parent's axes
    int32_t materialCount;
    ObjectMaterial* materials;
    int32_t partCount;
    ObjectPart* parts;
    int32_t levelCount;
    ObjectLevel* levels;
    int32_t childCount;
    Object3D* children;

    // Zero-fills the record: no arrays, no name.
    static void Init(Object3D* object);
    // Reads the object body (not a file header) from the stream. Counts and
    // indices are checked against their limits and against the bytes left;
    // anything refused gives false, the reason in Object3DReadError, and the
    // object as it was. On success the object's old content is freed and
    // replaced. version is the containing stream's; the body carries its own.
    static bool Read(Object3D* object, DataFile* file, int32_t version, uint32_t flags);
    // Writes the object body. Result false when the object cannot be stored
    // (a count over its limit) or the stream failed.
    static bool Write(const Object3D* object, DataFile* file);
    // Frees the arrays and sub-objects; the record is left as Init leaves it.
    static void Free(Object3D* object);

    // Every material state byte of value 1 becomes 0, also in sub-objects.
    static void ClearMaterialFlag(Object3D* object);
    // Marks the level-0 vertices that triangles use and gives the centre of
    // their box and the greatest distance from it, 16.16. Result false (zero
    // centre and radius) when no triangle uses a vertex.
    static bool ComputeBounds(Object3D* object, FixVec* centre, int32_t* radius);
    // Parts named "C~<rest>" (C in either case, rest not empty).
    static bool HasTildeParts(const Object3D* object);
    // Binds each such part to a material whose name begins with "<rest>_":
    // the variant-th of them in material order, the first when there are
    // fewer; a part with no such material keeps its material.
    static void LinkTildeParts(Object3D* object, int variant);
    static void SetPartColours(Object3D* object, uint32_t colour);
    // The first material's two mark bytes: 16 and 32 when on, else 0 and 0.
    static void SetFirstMaterialMarks(Object3D* object, bool on);
};

// The reason the last Object3D::Read refused its input (a constant text).
extern const char* Object3DReadError;

// Reads the object file "<folder>\<name>" into object (its name becomes
// name). Result 1, or 0 with the object as it was; with showErrors the
// failure is shown as "<reason> <file>".
int LoadObjectFile(Object3D* object, uint32_t flags, const char* folder, int showErrors, const char* name);
// Writes an object file; true when every byte reached it (the old file stays
// whole otherwise).
bool SaveObjectFile(const Object3D* object, const char* path);

// ---- Geometry out of an object ------------------------------------------------

// One level of an object (and its sub-objects) placed into a mesh: positions
// 16.16, normals turned by the rotation, the material of each triangle.
struct LevelMeshVertex {
    FixVec position;
    Vec3f normal;
    float u, v;
};
struct LevelMeshTriangle {
    int32_t corner[3];
    const ObjectMaterial* material;  // none when the part has no material
};
struct LevelMesh {
    int32_t vertexCount, vertexCapacity;
    LevelMeshVertex* vertices;
    int32_t triangleCount, triangleCapacity;
    LevelMeshTriangle* triangles;

    static void Init(LevelMesh* mesh);
    // Room for at least that many vertices and triangles (ReserveArray);
    // false when memory ran out.
    static bool Reserve(LevelMesh* mesh, int64_t vertices, int64_t triangles);
    static void Free(LevelMesh* mesh);
};

// Appends the triangles of level of the object and of its sub-objects (each
// at its position) placed by placement (the rotation already scaled by the
// model's scale) with normals turned by rotation. Nothing for a level not
// below the object's level count. Result false when memory ran out (the
// output then holds what was added before).
bool BuildObjectLevelMesh(const Object3D* object, LevelMesh* out, const FixTransform* placement,
                          const FixMat* rotation, int level, int flags);

// ---- Collision hull -------------------------------------------------------------

constexpr int COLLISION_MAX_TRIANGLES = 512;
constexpr int COLLISION_MAX_VERTICES = 256;

// A fixed triangle list that the next BuildCollisionMesh uses in place of
// the lowest level's triangles (corners index that level's vertices). The
// car creation sets it for its build and clears it afterwards.
struct CollisionTriangleList {
    int32_t count;
    const int32_t (*corners)[3];
};
extern CollisionTriangleList CollisionTriangleOverride;

// Builds the hull of body from the object's lowest level of detail: every
// vertex that a triangle uses becomes a contact point (scaled), every
// triangle a face. With movable set the body is made dynamic and its mass
// properties are computed. Result ": OK ..." or ": No physics - <reason>";
// on a refusal the body is left without points and faces.
const char* BuildCollisionMesh(const Object3D* object, PhysicsObject* body, float scale, int variant,
                               bool movable);
