// Stand-ins for the light fields of start-light layout objects, the
// layout's own start position and the lighting of model objects until their
// modules exist: no object is a light, no layout has a start position, and a
// model object needs no refresh.
#include "world/environment.h"

int LayoutObjectLightId(WorldObject*) { return 0; }
uint8_t* LayoutObjectLightState(WorldObject*) { return nullptr; }
uint8_t LayoutObjectLightGroups(WorldObject*) { return 0; }
bool LayoutHasOwnStartPosition() { return false; }
void RefreshModelObjectLighting(ModelObject*) {}
