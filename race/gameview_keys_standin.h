#pragma once
// Stands in for the controls' list of driving keys until the controls give
// it: the keys that tests mark as assigned to a driving function. The
// controls (devices/) replace this record and race/gameview_keys_standin.cpp.
#include <cstdint>

struct DrivingKeysStandInState {
    uint8_t assigned[512];
};
extern DrivingKeysStandInState DrivingKeysStandIn;
