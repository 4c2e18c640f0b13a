// The engine services that the track world's mesh objects and panels use
// (declared in world/services.h): world mesh builds, element visibility, the
// immediate batches and the engine's drawing values.
#include "engine/batch.h"
#include "engine/device.h"
#include "engine/mesh.h"
#include "engine/texture.h"
#include "world/services.h"

int EngineMeshBeginBuild(Mesh* mesh) { return mesh ? Mesh::BeginBuild(mesh) : -1; }

MeshPart* EngineMeshFindPart(Mesh* mesh, const void* material) {
    return mesh ? Mesh::FindPart(mesh, material) : nullptr;
}

int EngineMeshAddVertex(MeshPart* part, const Vec3f& position, const Vec3f& normal, uint32_t litColour,
                        uint32_t shadowedColour, float u, float v) {
    if (!part) return -1;
    MeshVertex vertex{position, normal, litColour, shadowedColour, u, v, 0.0f, 0.0f};
    return MeshPart::AddVertex(part, vertex);
}

bool EngineMeshAddTriangle(MeshPart* part, int a, int b, int c) {
    return part && MeshPart::AddTriangle(part, a, b, c);
}

void EngineMeshEndBuild(Mesh* mesh) {
    if (mesh) Mesh::EndBuild(mesh);
}

void EngineMeshMarkVisible(Mesh* mesh, int element) {
    if (mesh) Mesh::MarkVisible(mesh, element);
}

void EngineMeshSetElementValue(Mesh* mesh, int element, int32_t value) {
    if (mesh) Mesh::SetElementValue(mesh, element, value);
}

void EngineMeshDrawElementBlended(Mesh* mesh, int element, bool alphaFlag, bool envFlag) {
    if (mesh) Mesh::DrawElementBlended(mesh, element, alphaFlag, envFlag);
}

int EngineWorldBatchBegin(const TextureHandle* texture, int vertexRoom, int triangleRoom) {
    return BeginWorldBatch(texture, vertexRoom, triangleRoom);
}

int EngineWorldBatchVertex(float x, float y, float z, float u, float v, uint32_t colour) {
    return AddWorldVertex(x, y, z, u, v, colour);
}

bool EngineWorldBatchTriangle(int a, int b, int c) { return AddWorldTriangle(a, b, c); }
void EngineWorldBatchFlush() { FlushWorldBatch(); }

int EngineLitBatchBegin(const TextureHandle* texture, int vertexRoom, int triangleRoom) {
    return BeginLitBatch(texture, vertexRoom, triangleRoom);
}

int EngineLitBatchVertex(float x, float y, float z, float u, float v, float u2, float v2, uint32_t colour) {
    return AddLitVertex(x, y, z, u, v, u2, v2, colour);
}

bool EngineLitBatchTriangle(int a, int b, int c) { return AddLitTriangle(a, b, c); }
void EngineLitBatchFlush() { FlushLitBatch(); }

float EngineLodDistanceScale() { return LodDistanceScale; }
int EnginePrelitColourSet() { return PrelitColourSet; }
// The factor's low byte as a fraction.
float EngineEnvironmentFactor() { return static_cast<float>(EnvironmentTextureFactor & 0xFFu) / 255.0f; }
const TextureHandle* EnginePlainTexture() { return WhiteTextureHandle(); }

void ReleaseEngineShaders() { ReleaseShaders(); }

Mesh* EngineCreateWorldMesh(const char* name, int gatherKind, int pass, int partCount, int elementCount) {
    Mesh* mesh = CreateMesh(name);
    if (!mesh) return nullptr;
    if (!Mesh::Init(mesh, partCount, elementCount)) {
        DeleteMesh(mesh);
        return nullptr;
    }
    mesh->gatherKind = static_cast<uint8_t>(gatherKind);
    mesh->pass = static_cast<uint8_t>(pass);
    return mesh;
}

bool EngineMeshSetPart(Mesh* mesh, int part, const void* material, uint8_t materialKind,
                       const TextureHandle* texture) {
    return mesh && Mesh::SetPartMaterial(mesh, part, material, materialKind, texture);
}

void EngineMeshCreateBuffers(Mesh* mesh) {
    if (mesh) Mesh::CreateBuffers(mesh, false);
}
