// Stand-in, replaced by the layout object and layout route modules (world/):
// the layout queries of the configuration set-up over the stand-in table.
#include "world/layout_standin.h"

LayoutStandInState LayoutStandIn = {};

bool LayoutObjectViewOf(WorldObject* object, LayoutObjectView* out) {
    if (!object) return false;
    const int32_t count = LayoutStandIn.count < LAYOUT_STANDIN_OBJECTS ? LayoutStandIn.count
                                                                       : LAYOUT_STANDIN_OBJECTS;
    for (int32_t i = 0; i < count; i++) {
        if (LayoutStandIn.entries[i].object != object) continue;
        *out = LayoutStandIn.entries[i].view;
        return true;
    }
    return false;
}

WorldObject* FindStartObject(int32_t number, int32_t modelIndex) {
    const int32_t count = LayoutStandIn.count < LAYOUT_STANDIN_OBJECTS ? LayoutStandIn.count
                                                                       : LAYOUT_STANDIN_OBJECTS;
    for (int32_t i = 0; i < count; i++) {
        const LayoutStandInEntry& e = LayoutStandIn.entries[i];
        if (e.view.modelIndex == modelIndex && e.view.number == number) return e.object;
    }
    return nullptr;
}

bool LayoutHasStartPosition() { return LayoutStandIn.hasStart; }

void LayoutStartPosition(FixVec* position, float* heading) {
    *position = LayoutStandIn.start;
    *heading = LayoutStandIn.startHeading;
}

bool LayoutZonesOff() { return LayoutStandIn.zonesOff; }
