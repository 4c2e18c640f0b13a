#pragma once
// The start grid object (world object type 15): a grid of columns and rows
// laid backwards from a point, straight at first and, optionally, along a
// cubic curve after a number of straight rows. It fills the world's start
// or pit positions and draws nothing.
#include <cstdint>

#include "world/fixcubic.h"
#include "world/worldobject.h"

struct StartPosition;

// Grid flags.
constexpr uint32_t GRID_MIRROR = 1u << 0;  // lateral offsets negated
constexpr uint32_t GRID_CURVED = 1u << 1;  // rows after the straight rows follow the curve
constexpr uint32_t GRID_PIT = 1u << 2;     // fills pit positions
constexpr uint32_t GRID_MARK = 1u << 3;    // marks every filled position (its fourth byte)

constexpr int32_t GRID_POSITIONS = 48;

// The track site whose older world files (below version 252) store grids of
// 2 columns with too few rows (two letters; empty = none): such grids get 16
// rows. Track content.
extern char StartGridRowFixSite[4];

class CurveObject : public WorldObject {
public:
    CurveObject(int32_t x, int32_t y);

    // Grid flags, columns, rows, straight rows, first number, heading,
    // height, column spacing, row spacing, stagger; with GRID_CURVED the far
    // end of the curve and its heading. False when the stream does not hold
    // the record.
    bool Read(DataFile* s, int32_t version) override;
    void GetPosition(FixVec* position, float* heading) override;
    void SetPosition(const FixVec* position, float heading) override;
    int GetType() override { return WOT_CURVE; }
    // Forward vector, curve ends and the two curves, bounding sphere.
    void ComputeBounds() override;

    // Fills the grid's positions into 48 StartPositions; a valid position
    // keeps its values.
    void FillPositions(StartPosition* positions);
    // Position (z 0) and heading of the grid position with the 0-based
    // number index.
    void GridPosition(int32_t index, FixVec* position, float* heading);

    uint32_t gridFlags = 0;
    uint8_t columns = 2;
    uint8_t rows = 24;
    uint8_t straightRows = 0;
    uint8_t firstNumber = 1;
    float heading = 0.0f;                      // radians; forward = (-sin h, cos h)
    float height = 0.0f;                       // metres, stored only
    float columnSpacing = 8.0f;                // metres
    float rowSpacing = 16.0f;                  // metres
    float stagger = 8.0f;                      // metres, backward offset of each further column
    int32_t curveStartX = 0, curveStartY = 0;  // 16.16, far end of the curve
    float curveStartHeading = 0.0f;
    FixCubic xCurve = {0, 0, 0, 0}, yCurve = {0, 0, 0, 0};  // far end (u 0) to straight end (u 1)
    int32_t forward[3] = {0, 0, 0};                         // 16.16
    int32_t straightEndX = 0, straightEndY = 0;             // 16.16
    int32_t curveLength = 0;                                // 16.16, curve start to straight end
};
