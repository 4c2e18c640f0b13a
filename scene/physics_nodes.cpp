// What the car simulation asks of the scene code, until the object node tree
// and the car drawing are built: there are no display nodes and no shadow
// lists yet.
#include "car/services.h"

void ObjectNodeDestroyChildren(ObjectNode*) {}
void ObjectNodeDelete(ObjectNode*) {}
void CarClearShadowLists(PhysicsObject*) {}
void CarAddShadowObject(PhysicsObject*, WorldObject*) {}
