#pragma once
// One slice of a world's step-by-step load for the screens that run it
// frame by frame.
#include "world/world.h"

enum WorldLoadResult : int { WORLD_LOAD_GOING_ON = 0, WORLD_LOAD_DONE = 1, WORLD_LOAD_FAILED = -1 };

// One load state of a world that is loading (or building its meshes). A
// load that ends in failure has freed what it read and told why; the
// caller then deletes the world.
inline int WorldLoadSlice(World* world) {
    if (!world || world->loadState == 0) return WORLD_LOAD_DONE;
    // A refused part marks the load failed; the next state frees what was
    // read and ends the load.
    const bool failing = world->loadFailed != 0;
    if (!world->LoadStep()) return WORLD_LOAD_GOING_ON;
    return failing ? WORLD_LOAD_FAILED : WORLD_LOAD_DONE;
}
