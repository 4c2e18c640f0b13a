#pragma once
// The tables the World derives for its current configuration: start and
// pit positions, speed-limit zones and the layout objects inside them, the
// world centre, the 16 x 16 grid area and its static cells, the checkpoint
// count and the draw radius; and the queries over them (the operations are
// World members, declared in world/world.h).
//
// What the set-up reads of layout objects (type 4) and of the current
// layout's route is declared here and given by the layout modules.
#include <cstdint>

#include "base/types.h"

class WorldObject;

// Object flags of a layout object as the set-up reads them.
constexpr uint32_t LAYOUT_POSITION_OBJECT = 1u << 6;  // fills a start or pit position
constexpr uint32_t LAYOUT_PIT_POSITION = 1u << 7;     // a pit position, else a start position
constexpr uint32_t LAYOUT_FIXED_HEADING = 1u << 9;

// The model indices of the run-time start and pit position objects.
constexpr int32_t MODEL_START_POSITION = 184;
constexpr int32_t MODEL_PIT_POSITION = 185;

// What the set-up reads of one layout object.
struct LayoutObjectView {
    uint32_t objectFlags;
    int32_t number;      // position number 1..48 of a position object
    int32_t modelIndex;  // -1 none
    float height;        // metres
    float heading;       // radians
    bool keep;           // its object model's keep flag
};

// ---- Provided by the layout object and layout route modules ------------------
// False (out untouched) when the object is no layout object.
bool LayoutObjectViewOf(WorldObject* object, LayoutObjectView* out);
// The run-time layout object of that model index and position number, or
// none.
WorldObject* FindStartObject(int32_t number, int32_t modelIndex);
// Whether the current layout has a start position of its own, and that
// position (16.16) and heading.
bool LayoutHasStartPosition();
void LayoutStartPosition(FixVec* position, float* heading);
// The current layout switches the speed-limit zones off.
bool LayoutZonesOff();
