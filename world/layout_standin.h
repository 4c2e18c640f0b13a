#pragma once
// Stand-in, replaced by the layout object and layout route modules (world/):
// the layout objects and the layout route as the configuration set-up sees
// them, a table of the objects that
// count as layout objects with what the set-up reads of them, and the
// current layout's start position and zones-off flag.
#include <cstdint>

#include "world/configsetup.h"

constexpr int LAYOUT_STANDIN_OBJECTS = 64;

struct LayoutStandInEntry {
    WorldObject* object;
    LayoutObjectView view;
};

struct LayoutStandInState {
    int32_t count;
    LayoutStandInEntry entries[LAYOUT_STANDIN_OBJECTS];
    bool hasStart;
    FixVec start;  // 16.16
    float startHeading;
    bool zonesOff;
};

extern LayoutStandInState LayoutStandIn;
