// What the track world uses of the graphics engine for its materials and
// its sky: texture requests by material, the two sky meshes and their draw.
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/services.h"
#include "base/view.h"
#include "engine/mesh.h"
#include "engine/states.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "scene/render.h"
#include "world/services.h"

TextureHandle* RequestMaterialTexture(const char* name, uint8_t flags, uint8_t addressing,
                                      uint8_t* alphaKind) {
    MaterialAlphaSettings alpha{*alphaKind, 2};
    ApplyAlphaNameRule(&alpha, name);
    *alphaKind = alpha.alphaKind;
    // "PLAIN~W", the texture of materials without one of their own, is the
    // program's plain white, made in memory rather than read.
    if (std::strcmp(name, "PLAIN~W") == 0) {
        static const uint32_t kWhite[16] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                            0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                            0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                            0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        TextureFromMemory = TextureFromMemorySettings{kWhite, 4, 4};
        TextureHandle* plain = GetTextureHandle(name, flags, addressing, &alpha);
        TextureFromMemory = TextureFromMemorySettings{};
        return plain;
    }
    return GetTextureHandle(name, flags, addressing, &alpha);
}

void ReleaseTextureRequest(TextureHandle* texture) { TextureHandle::Release(texture); }

// The engine keeps no image error text: the report names the texture.
void ReportMaterialImageError(const char* name) { ReportImageError(name, "Could not load image"); }

// No sky picture of its own yet: the dome is drawn plain white.
TextureHandle* DefaultSkyTexture() { return WhiteTextureHandle(); }

// The ambient colour that the environment wrote into the current camera.
Colour ViewAmbientColour() { return CurrentCamera ? CurrentCamera->ambientColour : Colour{0, 0, 0, 0}; }

namespace {

// The material records the sky parts are made with (compared, never read).
const int kSkyPartMaterial = 0;
const int kHorizonPartMaterial = 0;

uint32_t Argb(const Colour& c) {
    return static_cast<uint32_t>(c.flags) << 24 | static_cast<uint32_t>(c.r) << 16 |
           static_cast<uint32_t>(c.g) << 8 | c.b;
}

Mesh* MakeMesh(const char* name, const void* material, uint8_t kind, TextureHandle* texture, int vertexCount,
               const Vec3f* positions, const float (*uv)[2], const Colour* colours, int triangleCount,
               const uint16_t (*triangles)[3]) {
    Mesh* mesh = CreateMesh(name);
    if (!mesh) return nullptr;
    if (!Mesh::Init(mesh, 1, 1) || !Mesh::SetPartMaterial(mesh, 0, material, kind, texture) ||
        Mesh::BeginBuild(mesh) < 0) {
        DeleteMesh(mesh);
        return nullptr;
    }
    MeshPart* part = Mesh::FindPart(mesh, material);
    for (int i = 0; part && i < vertexCount; i++) {
        MeshVertex v{};
        v.position = positions[i];
        v.normal = Vec3f{0.0f, 0.0f, -1.0f};
        v.litColour = v.shadowedColour = colours ? Argb(colours[i]) : 0xFFFFFFFFu;
        if (uv) {
            v.u = uv[i][0];
            v.v = uv[i][1];
        }
        MeshPart::AddVertex(part, v);
    }
    for (int i = 0; part && i < triangleCount; i++) {
        MeshPart::AddTriangle(part, triangles[i][0], triangles[i][1], triangles[i][2]);
    }
    Mesh::EndBuild(mesh);
    Mesh::CreateBuffers(mesh, false);
    return mesh;
}

}  // namespace

Mesh* CreateSkyDomeMesh(const char* name, TextureHandle* texture, int vertexCount, const Vec3f* positions,
                        const float (*uv)[2], int triangleCount, const uint16_t (*triangles)[3]) {
    return MakeMesh(name, &kSkyPartMaterial, 1, texture, vertexCount, positions, uv, nullptr, triangleCount,
                    triangles);
}

Mesh* CreateSkyHorizonMesh(const char* name, int vertexCount, const Vec3f* positions, const Colour* colours,
                           int triangleCount, const uint16_t (*triangles)[3]) {
    return MakeMesh(name, &kHorizonPartMaterial, 2, WhiteTextureHandle(), vertexCount, positions, nullptr,
                    colours, triangleCount, triangles);
}

void DrawSkyMeshes(Mesh* dome, Mesh* horizon) {
    SetRenderState(RS_ZWRITEENABLE, 0);
    SetRenderState(RS_ZFUNC, 8);  // always
    SetViewMatrix(SkyViewMatrix());
    SetWorldIdentity();
    UploadTransforms();
    if (dome) {
        Mesh::MarkVisible(dome, 0);
        Mesh::Draw(dome);
    }
    if (horizon) {
        SetRenderState(RS_ALPHABLENDENABLE, 1);
        Mesh::MarkVisible(horizon, 0);
        Mesh::DrawBlended(horizon);
    }
    SetRenderState(RS_ALPHABLENDENABLE, 0);
    ResetViewTransforms();
    SetRenderState(RS_ZFUNC, 4);  // less or equal
    SetRenderState(RS_ZWRITEENABLE, 1);
}
