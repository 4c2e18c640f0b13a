// The light-map sets that the track paths ask for. Until the graphics
// engine builds textures no set is made.
#include "world/services.h"

LightMapSet* CreateLightMapSet(int32_t, int32_t, const uint32_t*, int32_t, int32_t) { return nullptr; }
void DestroyLightMapSet(LightMapSet*) {}
