// Stand-in, replaced by the layout object and layout route modules (world/):
// the layout queries of the configuration set-up over the stand-in table.
#include "world/layout_standin.h"

LayoutStandInState LayoutStandIn = {};

bool LayoutHasStartPosition() { return LayoutStandIn.hasStart; }

void LayoutStartPosition(FixVec* position, float* heading) {
    *position = LayoutStandIn.start;
    *heading = LayoutStandIn.startHeading;
}

bool LayoutZonesOff() { return LayoutStandIn.zonesOff; }
