#pragma once
// Stand-in, replaced by the layout object and layout route modules (world/):
// the current layout's start position and zones-off flag as the
// configuration set-up sees them.
#include <cstdint>

#include "world/configsetup.h"

struct LayoutStandInState {
    bool hasStart;
    FixVec start;  // 16.16
    float startHeading;
    bool zonesOff;
};

extern LayoutStandInState LayoutStandIn;
