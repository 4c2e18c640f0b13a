#pragma once
// Stand-in, replaced by the AI driver's path module (race/): the AI
// driver's record per main path node as far as the track world uses it.
#include "base/types.h"

struct AIPathRecord {
    float lateral;    // metres from the node
    FixVec point;     // 16.16
    Vec2f direction;  // x, y
};
