// Stand-ins for the world records built in their own modules (panels and
// lofted shapes): until those modules exist the factory cannot make their
// objects.
#include "world/world.h"
#include "world/worldobject.h"

WorldObject* CreatePointListObject(int32_t, int32_t) { return nullptr; }
WorldObject* CreateShapeMeshObject() { return nullptr; }
int32_t* ShapeMeshModelIndex(WorldObject*) { return nullptr; }
