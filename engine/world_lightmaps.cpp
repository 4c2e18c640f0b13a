// The light-map sets that the track paths ask for.
#include <new>

#include "engine/texture.h"
#include "world/services.h"

LightMapSet* CreateLightMapSet(int32_t width, int32_t height, const uint32_t* pixels, int32_t tileSize,
                               int32_t maxTiles) {
    LightMapSet* set = new (std::nothrow) LightMapSet();
    if (!set) return nullptr;
    if (!set->Build(width, height, pixels, tileSize, maxTiles)) {
        delete set;
        return nullptr;
    }
    return set;
}

void DestroyLightMapSet(LightMapSet* set) {
    if (!set) return;
    set->Release();
    delete set;
}
