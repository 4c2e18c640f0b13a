#pragma once
// Stand-in, replaced by the layout object module (world/): the light fields
// of start-light layout objects as the start lights see them, a table of the objects that
// carry lights, with their id byte, light state and light-group bits.
#include <cstdint>

class WorldObject;

constexpr int LIGHT_STANDIN_OBJECTS = 16;

struct LightStandInEntry {
    WorldObject* object;
    uint8_t idByte;  // the light id is its low 6 bits
    uint8_t state;   // bit 7 on, bits 0..6 the lights to show
    uint8_t groups;  // light-group bits
};

struct LightStandInState {
    int32_t count;
    LightStandInEntry entries[LIGHT_STANDIN_OBJECTS];
};

extern LightStandInState LightStandIn;
