#pragma once
// Stand-in, replaced by the track world's cells and grid (world/) once the
// world is loaded step by step from its files. The world that the car
// simulation sees until then: either no world, or an empty world without
// grid cells and objects, which has only a gravity and a wind. With either
// the ground is the plane z = 0.
#include "base/types.h"

struct EmptyWorldState {
    bool loaded;    // false: no world
    float gravity;  // m/s^2 along z
    Vec3f wind;     // m/s
};

extern EmptyWorldState EmptyWorld;
