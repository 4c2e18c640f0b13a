#pragma once
// Static meshes: a Mesh is made under a name with one MeshPart per
// material. Parts are filled between Mesh::BeginBuild and Mesh::EndBuild;
// each build is one element of the mesh (a mesh object or a panel keeps its
// build number), and drawing draws the elements marked visible this frame.
//
// Build sequence: Mesh::Init, Mesh::SetPartMaterial for every part, then
// per element Mesh::BeginBuild, Mesh::FindPart, MeshPart::AddVertex,
// MeshPart::AddTriangle, Mesh::EndBuild; finally Mesh::CreateBuffers.
//
// Indices are 16-bit: a part holds at most MESH_PART_VERTICES vertices, and
// a vertex beyond that is refused (-1) rather than wrapping.
#include <cstdint>
#include <vector>

#include "base/types.h"

struct TextureHandle;

constexpr int MESH_NAME_BYTES = 32;
constexpr int MAX_MESHES = 4096;
constexpr int MESH_MAX_PARTS = 256;
constexpr int MESH_MAX_ELEMENTS = 65536;
constexpr int MESH_PART_VERTICES = 65535;
constexpr int MESH_PART_TRIANGLES = 1 << 20;

struct MeshVertex {
    Vec3f position;  // metres
    Vec3f normal;
    uint32_t litColour;
    uint32_t shadowedColour;
    float u, v;
    float u2, v2;  // second texture pair (light maps)
};
static_assert(sizeof(MeshVertex) == 48);

// The triangles one build (element) put into a part.
struct MeshElementRange {
    int element;
    int firstTriangle;
    int triangleCount;
};

struct MeshPart {
    const void* material;          // the caller's material record (compared, never read)
    const TextureHandle* texture;  // bound when the part draws
    uint8_t materialKind;          // 0, 1 direct; 2, 4 alpha; 3 environment
    bool building;
    int buildVertexStart, buildTriangleStart;
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  // three per triangle
    std::vector<MeshElementRange> ranges;
    uint32_t vertexBuffer, indexBuffer;

    // Appends a vertex of the build; its index, or -1 when no build is open
    // or the part is full.
    static int AddVertex(MeshPart* part, const MeshVertex& vertex);
    // Appends a triangle of three of the part's vertices; false (nothing
    // added) for an index that is not a vertex, no open build, a full part.
    static bool AddTriangle(MeshPart* part, int a, int b, int c);
    int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
};

struct Mesh {
    char name[MESH_NAME_BYTES];
    bool inUse;
    uint8_t gatherKind;  // the world's two bytes: gathering kind and pass
    uint8_t pass;
    bool dynamic;
    bool wantBuffers;  // CreateBuffers ran; made again after a device loss
    bool buffersMade;
    int partCount;
    int elementCount;
    int nextBuild;
    int currentBuild;  // -1 when no build is open
    std::vector<MeshPart> parts;
    std::vector<uint8_t> visible;
    std::vector<int32_t> elementValues;

    // Allocates partCount parts and room for elementCount elements; false
    // for counts out of range (the mesh is then left empty).
    static bool Init(Mesh* mesh, int partCount, int elementCount);
    static bool SetPartMaterial(Mesh* mesh, int part, const void* material, uint8_t materialKind,
                                const TextureHandle* texture);
    // Drops what an unfinished build added and returns the next build
    // number, or -1 when every element is built.
    static int BeginBuild(Mesh* mesh);
    // The part that uses the material, or none.
    static MeshPart* FindPart(Mesh* mesh, const void* material);
    static void EndBuild(Mesh* mesh);
    // Makes the device buffers of every part with vertices. False while no
    // device is up; they are then made when it comes up.
    static bool CreateBuffers(Mesh* mesh, bool dynamic);

    static void MarkVisible(Mesh* mesh, int element);
    static void SetElementValue(Mesh* mesh, int element, int32_t value);
    // The per-frame reset of the elements' visibility.
    static void ResetDrawState(Mesh* mesh);

    // Draws of the visible elements: the opaque parts (kinds 0 and 1), the
    // opaque parts again for a reflection, the blended parts (2, 3, 4), and
    // every part's vertices as points. One draw call per part that has
    // something to draw.
    static void Draw(Mesh* mesh);
    static void DrawReflection(Mesh* mesh);
    static void DrawBlended(Mesh* mesh);
    static void DrawPointList(Mesh* mesh);
    // Draws one element's parts at once, visible or not: the alpha kinds (2
    // and 4) when alphaFlag is set, the environment kind (3) when envFlag is.
    static void DrawElementBlended(Mesh* mesh, int element, bool alphaFlag, bool envFlag);
};

// Makes a named mesh and enters it in the mesh map; none when the map is
// full or the name does not fit.
Mesh* CreateMesh(const char* name);
// Deletes the mesh and clears the caller's reference.
void DeleteMesh(Mesh*& mesh);
Mesh* FindMesh(const char* name);
int MeshCount();
void DeleteAllMeshes();
