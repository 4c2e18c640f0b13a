// Stand-in, replaced by the layout object module (light fields) and the
// model object's lighting (world/): until they exist, the objects of the
// light table carry lights, and a model object needs no refresh.
#include "world/environment.h"
#include "world/light_standin.h"

LightStandInState LightStandIn = {};

namespace {
LightStandInEntry* Find(WorldObject* object) {
    const int count = LightStandIn.count < LIGHT_STANDIN_OBJECTS ? LightStandIn.count : LIGHT_STANDIN_OBJECTS;
    for (int i = 0; object && i < count; i++) {
        if (LightStandIn.entries[i].object == object) return &LightStandIn.entries[i];
    }
    return nullptr;
}
}  // namespace

int LayoutObjectLightId(WorldObject* object) {
    const LightStandInEntry* e = Find(object);
    return e ? (e->idByte & 63) : 0;
}
uint8_t* LayoutObjectLightState(WorldObject* object) {
    LightStandInEntry* e = Find(object);
    return e ? &e->state : nullptr;
}
uint8_t LayoutObjectLightGroups(WorldObject* object) {
    const LightStandInEntry* e = Find(object);
    return e ? e->groups : 0;
}
void RefreshModelObjectLighting(ModelObject*) {}
