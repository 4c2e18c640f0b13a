// Stand-in for the layout options of adjustable models until the layout
// record module exists: no option has an effect.
#include "world/meshobject.h"

bool ApplyLayoutOptions(Object3D*, int, int, bool) { return false; }
