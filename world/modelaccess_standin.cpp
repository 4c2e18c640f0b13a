// Stand-in for what the content conversions read of the object model table
// and of layout objects until the object model table and layout object
// modules (world/layout*) replace it: the table holds no named models and a
// layout object no colour index.
#include "world/conversion.h"
#include "world/world.h"

namespace {
const char* Name(World*, int32_t) { return ""; }
void SetName(World*, int32_t, const char*) {}
uint8_t* Present(World*, int32_t) { return nullptr; }
int Zero(World*, int32_t) { return 0; }
int SourceKindNone(World*, int32_t) { return -1; }
uint8_t* Flags(World*, int32_t) { return nullptr; }
void ClearFlags(World*, int32_t) {}
const char* CatalogueName(int32_t) { return nullptr; }
bool Remove(World* w, int32_t m) { return w->RemoveObjectModel(m); }
int32_t Count(World* w) { return w->modelCount; }
const ModelAccess g_access = {Name, SetName, Present, Zero, SourceKindNone, Flags, ClearFlags, CatalogueName, Remove, Count};
}  // namespace

const ModelAccess& DefaultModelAccess() { return g_access; }
uint8_t* LayoutObjectColourIndex(WorldObject*) { return nullptr; }
