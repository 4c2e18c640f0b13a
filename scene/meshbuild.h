#pragma once
// Building drawable geometry: the mesh batchers that order the world's
// objects by material combination for the world mesh build, and the
// program's mesh builder that producers of geometry (shape meshes, lathe
// shapes, layout object levels) hand their points to.
#include <cstdint>

#include "base/types.h"
#include "scene/object3d.h"

// ---- Mesh batchers --------------------------------------------------------------

constexpr int MESH_BATCHERS = 9;
constexpr int MESH_BATCHER_COMBINATIONS = 1024;
constexpr int MESH_BATCHER_MATERIALS = 64;  // per object
constexpr int MESH_BATCHER_OBJECTS = 65536;

// What a batcher is told of one object: the object (compared, never read),
// whether it is a mesh object at all, its level count and the materials of
// the level being added (compared, never read).
struct MeshBatchObject {
    const void* object;
    bool isMeshObject;
    int32_t levelCount;
    int32_t materialCount;
    const void* const* materials;
};

enum MeshBatchCode : int {
    MESH_BATCH_OBJECT = 0,
    MESH_BATCH_STOP = 1,
    MESH_BATCH_END = 3,
};

struct MeshBatcher {
    struct Entry {
        const void* object;
        int32_t combination;
        int32_t level;
        int32_t next;  // next entry of the same combination, -1 last
    };
    struct Combination {
        int32_t materialCount;
        const void* materials[MESH_BATCHER_MATERIALS];
        int32_t first, last;  // entries
    };

    int32_t entryCount, entryCapacity;
    Entry* entries;
    int32_t combinationCount;
    Combination* combinations;  // MESH_BATCHER_COMBINATIONS
    int32_t takeCombination;    // the combination being taken
    int32_t takeEntry;          // next entry of it, -1 none

    // Creates the batcher of a slot (0..8), or resets the existing one.
    // None for a slot out of range or when memory ran out.
    static MeshBatcher* Create(int slot);
    static MeshBatcher* Get(int slot);
    // Empties it (the memory stays).
    static void Reset(MeshBatcher* batcher);
    static void Free(int slot);
    static void FreeAll();
    // Adds an object's level. Result none, or "No mesh" (no object, or no
    // such level), "Wrong type of mesh", "Too many materials" (above 64 in
    // the level, or more combinations than the batcher keeps), "Too many
    // objects"; nothing is added then.
    static const char* AddMesh(MeshBatcher* batcher, const MeshBatchObject* meshObject, int level);
    // Adds a point list with its one material. Result none or an error text
    // ("No point list", "Too many materials", "Too many objects").
    static const char* AddPointList(MeshBatcher* batcher, const void* pointList, const void* material);
    // The next object in batch order: every object of one combination in
    // the order added, the combinations in the order they first came; code
    // MESH_BATCH_OBJECT with the object, MESH_BATCH_END (none) at the end.
    // A caller that cannot take the object gives it back with PutBack, and
    // the next take gives it again.
    static const void* TakeNext(MeshBatcher* batcher, int* code, int* level);
    static void PutBack(MeshBatcher* batcher);
    // Starts the ordered take from the beginning.
    static void Rewind(MeshBatcher* batcher);

    int32_t lastTaken;  // for PutBack, -1 none
    int32_t lastTakenCombination;
};

// ---- The mesh builder -------------------------------------------------------------

// A producer of drawable geometry. The program's mesh builder is the one
// producer there is; the shape meshes and lathe shapes talk to it through
// these operations in slot order.
class MeshProducer {
public:
    virtual ~MeshProducer();
    // Starts the build of one level in the given mode (0 lit object level,
    // 1 revolved mesh, 2 sections).
    virtual void Begin(int mode, int level) = 0;
    // Adds the triangles of an object's level placed by placement (normals
    // turned by rotation).
    virtual bool AddObject(const Object3D* object, const FixTransform* placement, const FixMat* rotation,
                           int level) = 0;
    // The next ring of a revolved mesh (count points and normals); none
    // closes the mesh onto the first ring.
    virtual bool AddRing(const FixVec* points, const Vec3f* normals, int count) = 0;
    // The next section of a section mesh, joined to the one before it.
    virtual bool AddSection(const FixVec* points, const Vec3f* normals, int count) = 0;
    // A decoration model copy; nonzero ends the placement.
    virtual int AddDecoration(const Object3D* object, const FixTransform* placement) = 0;
    // Ends the build into out (appended). Result false when memory ran out.
    virtual bool End(LevelMesh* out) = 0;

    // The producer a build uses: the program's mesh builder whatever was
    // handed in, with the submit flag set and the two texture values of the
    // light list (zeros without one). Result 1.
    static int DefaultMaterial(MeshProducer* handedIn, MeshProducer** builder, int* submit,
                               float textureValues[2], const float* lightList, int flag);
    // Ends the program's build into the level slot, unless a producer was
    // handed in (that producer then ends its own build).
    static bool EmitDefault(MeshProducer* handedIn, LevelMesh* levelSlot, const float* lightList, int flag);
};

class MeshBuilder : public MeshProducer {
public:
    MeshBuilder();
    ~MeshBuilder() override;
    MeshBuilder(const MeshBuilder&) = delete;
    MeshBuilder& operator=(const MeshBuilder&) = delete;

    void Begin(int mode, int level) override;
    bool AddObject(const Object3D* object, const FixTransform* placement, const FixMat* rotation,
                   int level) override;
    bool AddRing(const FixVec* points, const Vec3f* normals, int count) override;
    bool AddSection(const FixVec* points, const Vec3f* normals, int count) override;
    int AddDecoration(const Object3D* object, const FixTransform* placement) override;
    bool End(LevelMesh* out) override;
    // Turns the builder's content into the output object (End by its other name).
    bool AddObject(LevelMesh* out) { return End(out); }

    // Limit of decoration copies per build; the next one ends the placement.
    static constexpr int MAX_DECORATIONS = 4096;

    int mode;
    int level;
    bool failed;
    LevelMesh content;
    int32_t firstRing, ringSize;  // revolved and section meshes: the first ring's vertices
    int32_t lastRing;             // the previous ring's first vertex, -1 none
    int decorations;

private:
    bool AddStrip(const FixVec* points, const Vec3f* normals, int count);
};

// The program's mesh builder.
MeshBuilder* ProgramMeshBuilder();

// ---- Engine meshes of objects -------------------------------------------------------

struct Mesh;

// Makes the engine mesh "name" of one level of an object: one part per
// material that the level's triangles use, in material order, and a last
// one for triangles without a material; each part holds its own copies of
// the vertices it uses and a request for its material's texture (none when
// the texture is not found). One element; the device buffers are asked for.
// Result the mesh, or none (nothing left behind) for a level that does not
// exist, a part over the engine's vertex limit or a full mesh table.
Mesh* CreateObjectMesh(const char* name, const Object3D* object, int level);
// Releases the parts' texture requests and deletes the mesh; the pointer
// is cleared.
void DeleteObjectMesh(Mesh** mesh);
