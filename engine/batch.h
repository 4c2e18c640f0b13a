#pragma once
// Immediate drawing: the world batch (3D triangles with one texture), the
// lit batch (the same with a second texture pair) and the frame's 2D
// interface draw list.
//
// A batch holds at most its room of vertices and triangles; a vertex beyond
// the room gives -1, and a triangle with an index that is not a vertex of
// the batch is refused (both are counted in BatchRefusals). Indices are
// 16-bit on the device, so no room exceeds 65535 vertices.
#include <cstdint>

struct TextureHandle;

constexpr int WORLD_BATCH_VERTICES = 8192;
constexpr int WORLD_BATCH_TRIANGLES = 16384;

struct WorldVertex {
    float x, y, z;
    uint32_t colour;  // ARGB
    float u, v;
};
static_assert(sizeof(WorldVertex) == 24);

struct LitVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
    float u2, v2;
};
static_assert(sizeof(LitVertex) == 32);

// Starts the world batch with room for the vertices and triangles (0 for
// either: the whole batch). Result 1, or 0 when it cannot start (no device,
// room beyond the batch); the caller then draws nothing. A batch still open
// is drawn first.
int BeginWorldBatch(const TextureHandle* texture, int vertexRoom, int triangleRoom);
int AddWorldVertex(float x, float y, float z, float u, float v, uint32_t colour);
bool AddWorldTriangle(int a, int b, int c);
// Two triangles a-b-c and c-d-a.
bool AddWorldQuad(int a, int b, int c, int d);
// Draws the batch with the current world matrix (one draw call when it has
// triangles) and closes it.
void FlushWorldBatch();
bool WorldBatchOpen();

int BeginLitBatch(const TextureHandle* texture, int vertexRoom, int triangleRoom);
int AddLitVertex(float x, float y, float z, float u, float v, float u2, float v2, uint32_t colour);
bool AddLitTriangle(int a, int b, int c);
void FlushLitBatch();

// Vertices and triangles refused since the last ResetBatchRefusals.
int BatchRefusals();
void ResetBatchRefusals();

// ---- The 2D interface draw list ----
// Groups with one texture each, 2D vertices in interface units and
// triangles; every screen appends to it and the engine draws it at the end
// of the frame. Vertex indices count from the open group's first vertex.
constexpr int INTERFACE_GROUPS = 2048;
constexpr int INTERFACE_VERTICES = 131072;
constexpr int INTERFACE_TRIANGLES = 131072;
constexpr int INTERFACE_GROUP_VERTICES = 65535;  // 16-bit indices

struct InterfaceVertex {
    float x, y;  // interface units
    float u, v;
    uint32_t colour;  // ARGB
};
static_assert(sizeof(InterfaceVertex) == 20);

struct InterfaceGroup {
    const TextureHandle* texture;
    int firstVertex, vertexCount;
    int firstTriangle, triangleCount;
};

struct InterfaceDrawListRecord {
    int groupCount;
    int vertexCount;
    int triangleCount;
    bool groupOpen;
    InterfaceGroup groups[INTERFACE_GROUPS];
    InterfaceVertex vertices[INTERFACE_VERTICES];
    uint16_t triangles[INTERFACE_TRIANGLES][3];
};
extern InterfaceDrawListRecord InterfaceDrawList;

// Opens a group (closing one still open). False when the group table is full.
bool BeginInterfaceGroup(const TextureHandle* texture);
// The vertex's index in the open group, or -1 (no open group, list full).
int AddInterfaceVertex(float x, float y, float u, float v, uint32_t colour);
bool AddInterfaceTriangle(int a, int b, int c);
// Two triangles a-b-c and c-d-a.
bool AddInterfaceQuad(int a, int b, int c, int d);
int InterfaceGroupTriangleCount();
// Closes the open group; an empty group is dropped.
void EndInterfaceGroup();
// The group closed last is drawn before every other (a picture that lies
// under what the frame drew before it, such as the menu background).
void MoveLastInterfaceGroupFirst();
// Draws every group (one draw call each); the list stays until cleared.
void DrawInterfaceList();
// The same on the interface plane in 3D (the headset view).
void DrawInterfaceListIn3D();
void ClearInterfaceList();
// An interface layer: a list of its own drawn at its end (the leave
// sequence draws its last frame this way).
void BeginInterfaceLayer();
void EndInterfaceLayer();

// Releases the engine's own resources (batches, white texture, shadow
// textures, shaders), making the batches again when asked.
void ReleaseEngineResources(bool recreateBatches);
