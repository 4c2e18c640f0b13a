// The engine services that the shell's text system uses (declared in
// shell/services.h): the font page and glyph-cache textures, the interface
// draw list and the world batch of 3D text.
#include <strings.h>
#include <cstdio>

#include "base/options.h"
#include "engine/batch.h"
#include "engine/device.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "platform/gfx_device.h"
#include "shell/services.h"

namespace {

// Font pages and cache pages are clamped and alpha-blended.
constexpr uint8_t kClampBoth = 3;
constexpr MaterialAlphaSettings kBlended = {2, 2};
// The pixel shader table row of 3D text.
constexpr int kTextPixelShaderRow = 19;

int g_savedShaderOverride = 0;

}  // namespace

TextureHandle* TextTextureFromMemory(const char* name, const uint32_t* pixels, int width) {
    const int32_t halfTex = Options.halfTexRes;
    const int32_t limit = TextureSizeLimit;
    Options.halfTexRes = 0;
    TextureSizeLimit = 512;
    TextureFromMemory = TextureFromMemorySettings{pixels, width, 4};
    TextureHandle* handle = GetTextureHandle(name, 0, kClampBoth, &kBlended);
    TextureFromMemory = TextureFromMemorySettings{};
    Options.halfTexRes = halfTex;
    TextureSizeLimit = limit;
    return handle;
}

TextureHandle* TextCacheTexture(const char* name, int size) {
    int levels = 0;
    for (int side = size; side >= 1; side /= 2) ++levels;
    Texture* texture = CreateEmptyTexture(name, size, size, plat::GFX_FORMAT_A4R4G4B4, levels);
    if (!texture) return nullptr;
    // White texels without alpha until cells are written.
    for (size_t i = 0; i + 1 < texture->pixels.size(); i += 2) {
        texture->pixels[i] = 0xFF;
        texture->pixels[i + 1] = 0x0F;
    }
    TextureHandle* handle = CreateTextureHandle(texture, 0);
    // The handle holds the texture now.
    ReleaseTexture(texture);
    if (handle) {
        handle->addressing = kClampBoth;
        handle->alphaKind = kBlended.alphaKind;
    }
    return handle;
}

bool TextWriteCacheCell(TextureHandle* handle, const uint32_t* block, int column, int row) {
    if (!handle || !handle->texture) return false;
    return WriteTextureCell(handle->texture, block, 64, column, row, 4);
}

void TextReleaseTexture(TextureHandle* handle, const char* name) {
    if (!handle || !handle->live || !handle->texture || !handle->texture->inUse || !name) return;
    if (strcasecmp(handle->texture->name, name) != 0) return;
    TextureHandle::Release(handle);
}

TextureHandle* TextWhiteTexture() { return WhiteTextureHandle(); }

bool TextBeginGroup(const TextureHandle* texture) { return BeginInterfaceGroup(texture); }
int TextAddVertex(float x, float y, float u, float v, uint32_t colour) {
    return AddInterfaceVertex(x, y, u, v, colour);
}
bool TextAddQuad(int a, int b, int c, int d) { return AddInterfaceQuad(a, b, c, d); }
int TextGroupTriangles() { return InterfaceGroupTriangleCount(); }
void TextEndGroup() { EndInterfaceGroup(); }
void TextGroupToBack() { MoveLastInterfaceGroupFirst(); }

bool TextBegin3D(const TextureHandle* texture) {
    if (!BeginWorldBatch(texture, 0, 0)) return false;
    const_cast<TextureHandle*>(texture)->blendMode = 3;
    g_savedShaderOverride = PixelShaderOverride;
    PixelShaderOverride = kTextPixelShaderRow;
    return true;
}

int TextAdd3DVertex(float x, float y, float z, float u, float v, uint32_t colour) {
    return AddWorldVertex(x, y, z, u, v, colour);
}

bool TextAdd3DQuad(int a, int b, int c, int d) { return AddWorldQuad(a, b, c, d); }

void TextEnd3D(const TextureHandle* texture, bool keepBlend) {
    FlushWorldBatch();
    if (!keepBlend && texture) const_cast<TextureHandle*>(texture)->blendMode = 2;
    PixelShaderOverride = g_savedShaderOverride;
    SetWorldIdentity();
}
