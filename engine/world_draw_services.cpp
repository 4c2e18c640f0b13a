// The engine services of the world drawing (declared in world/services.h):
// the mesh passes, the gathering kind of a world mesh and the render states
// that the world's passes switch.
#include "engine/mesh.h"
#include "engine/states.h"
#include "engine/transform.h"
#include "world/services.h"

void EngineUploadTransforms() { UploadTransforms(); }
int EngineMeshGatherKind(const Mesh* mesh) { return mesh ? mesh->gatherKind : -1; }
void EngineMeshResetDrawState(Mesh* mesh) {
    if (mesh) Mesh::ResetDrawState(mesh);
}
void EngineMeshDrawOpaque(Mesh* mesh) {
    if (mesh) Mesh::Draw(mesh);
}
void EngineMeshDrawReflection(Mesh* mesh) {
    if (mesh) Mesh::DrawReflection(mesh);
}
void EngineMeshDrawBlendedParts(Mesh* mesh) {
    if (mesh) Mesh::DrawBlended(mesh);
}
void EngineMeshDrawPointList(Mesh* mesh) {
    if (mesh) Mesh::DrawPointList(mesh);
}
void EngineSetDepthWrites(bool on) { SetRenderState(RS_ZWRITEENABLE, on ? 1u : 0u); }
void EngineSetAlphaTest(bool on) { SetRenderState(RS_ALPHATESTENABLE, on ? 1u : 0u); }
void EngineSetAlphaBlending(bool on) { SetRenderState(RS_ALPHABLENDENABLE, on ? 1u : 0u); }
void EngineSetSortedPass(bool on) { SortedPassFlag = on; }
