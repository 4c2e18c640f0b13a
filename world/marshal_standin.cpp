// Stand-in for the layout's start marshals until the layout record module
// (world/layout*) replaces it: a layout has none.
#include "world/world.h"

bool LayoutStartMarshal(int, FixTransform*, int*) { return false; }
