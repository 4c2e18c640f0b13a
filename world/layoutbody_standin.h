#pragma once
// The layout objects that carry a physics body, as the grid and the ray
// queries see them until the layout object module is built: a table of
// world objects with their bodies. In this stand-in a LayoutObject handle is
// the address of its world object.
#include <cstdint>

class WorldObject;
class PhysicsObject;
class LayoutObject;

constexpr int LAYOUT_BODY_STANDIN_OBJECTS = 512;

struct LayoutBodyStandInEntry {
    WorldObject* object;
    PhysicsObject* body;
};

struct LayoutBodyStandInState {
    int32_t count;
    LayoutBodyStandInEntry entries[LAYOUT_BODY_STANDIN_OBJECTS];
};

extern LayoutBodyStandInState LayoutBodyStandIn;

// The handle of a world object in the stand-in's terms.
inline LayoutObject* LayoutHandleOf(WorldObject* object) {
    return reinterpret_cast<LayoutObject*>(object);
}
