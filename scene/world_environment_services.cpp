// What the track world's environment uses of the graphics engine: the
// preset's environment texture and the small texture of the sun colour.
#include "engine/texture.h"
#include "world/services.h"

TextureHandle* RequestEnvironmentTexture(const char* name) { return GetTextureHandle(name, 0, 0, nullptr); }

TextureHandle* CreatePixelTexture16(const char* name, const uint32_t* pixels) {
    TextureFromMemory = TextureFromMemorySettings{pixels, 16, 4};
    TextureHandle* handle = GetTextureHandle(name, 0, 3, nullptr);
    TextureFromMemory = TextureFromMemorySettings{nullptr, 0, 0};
    return handle;
}
