// The layout object bodies over the stand-in table (see
// world/layoutbody_standin.h); replaced by the layout object module.
#include "world/layoutbody_standin.h"

#include "world/world.h"
#include "world/worldobject.h"

LayoutBodyStandInState LayoutBodyStandIn = {};

namespace {
LayoutBodyStandInEntry* Find(const WorldObject* object) {
    const int32_t count = LayoutBodyStandIn.count < LAYOUT_BODY_STANDIN_OBJECTS
                              ? LayoutBodyStandIn.count
                              : LAYOUT_BODY_STANDIN_OBJECTS;
    for (int32_t i = 0; object && i < count; i++)
        if (LayoutBodyStandIn.entries[i].object == object) return &LayoutBodyStandIn.entries[i];
    return nullptr;
}
}  // namespace

LayoutObject* WorldObjectAsLayoutObject(WorldObject* object) {
    return Find(object) ? LayoutHandleOf(object) : nullptr;
}
WorldObject* LayoutObjectAsWorldObject(LayoutObject* object) {
    auto* o = reinterpret_cast<WorldObject*>(object);
    return Find(o) ? o : nullptr;
}
PhysicsObject* LayoutObjectBody(LayoutObject* object) {
    const LayoutBodyStandInEntry* e = Find(reinterpret_cast<WorldObject*>(object));
    return e ? e->body : nullptr;
}
PhysicsObject* WorldObjectBodyOf(WorldObject* object) {
    const LayoutBodyStandInEntry* e = Find(object);
    return e ? e->body : nullptr;
}
// The stand-in's bodies are made by their owner: creating gives the one
// listed, freeing leaves it to the owner.
PhysicsObject* LayoutObjectCreateBody(LayoutObject* object) { return LayoutObjectBody(object); }
void LayoutObjectFreeBody(LayoutObject*) {}
