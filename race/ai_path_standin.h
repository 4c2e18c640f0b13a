#pragma once
// The AI driver's record per main path node as far as the track world uses
// it, until the AI driver code is built.
#include "base/types.h"

struct AIPathRecord {
    float lateral;    // metres from the node
    FixVec point;     // 16.16
    Vec2f direction;  // x, y
};
