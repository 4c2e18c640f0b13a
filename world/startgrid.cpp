// Start grid objects: reading, bounds and curves, grid positions.
#include "world/startgrid.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/datafile.h"
#include "base/fixmath.h"
#include "world/world.h"

char StartGridRowFixSite[4] = "";

namespace {

constexpr float kUnit = 65536.0f;

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace

CurveObject::CurveObject(int32_t px, int32_t py) : WorldObject(px, py) {}

WorldObject* CreateCurveObject(int32_t x, int32_t y) { return new (std::nothrow) CurveObject(x, y); }

bool CurveObject::Read(DataFile* s, int32_t version) {
    if (!s->Holds(1, 28)) return false;
    gridFlags = uint32_t(s->ReadInt());
    columns = uint8_t(s->ReadByte());
    rows = uint8_t(s->ReadByte());
    straightRows = uint8_t(s->ReadByte());
    firstNumber = uint8_t(s->ReadByte());
    heading = s->ReadFloat();
    height = s->ReadFloat();
    columnSpacing = s->ReadFloat();
    rowSpacing = s->ReadFloat();
    stagger = s->ReadFloat();
    curveStartX = curveStartY = 0;
    curveStartHeading = 0.0f;
    if (gridFlags & GRID_CURVED) {
        if (!s->Holds(1, 12)) return false;
        curveStartX = s->ReadInt();
        curveStartY = s->ReadInt();
        curveStartHeading = s->ReadFloat();
    }
    if (firstNumber == 0) {
        // An older record: its column spacing is the grid's whole width.
        firstNumber = 1;
        if (columns > 2) columnSpacing /= float(columns - 1);
    }
    if (version < 252 && StartGridRowFixSite[0] && CurrentWorld &&
        std::strncmp(CurrentWorld->shortName, StartGridRowFixSite, 2) == 0 && columns == 2 && rows < 16)
        rows = 16;
    return true;
}

void CurveObject::GetPosition(FixVec* position, float* outHeading) {
    *position = {x, y, 0};
    if (outHeading) *outHeading = heading;
}

void CurveObject::SetPosition(const FixVec* position, float newHeading) {
    x = position->x;
    y = position->y;
    heading = newHeading;
}

void CurveObject::ComputeBounds() {
    flags |= WOF_BOUNDS_SET;
    const float sh = std::sin(heading), ch = std::cos(heading);
    forward[0] = -RoundToInt32(sh * kUnit);
    forward[1] = RoundToInt32(ch * kUnit);
    forward[2] = 0;
    if (!(gridFlags & GRID_CURVED)) {
        curveStartHeading = heading;
        const float L = std::trunc(float(rows) * rowSpacing * kUnit);
        curveStartX = WrapAdd(x, RoundToInt32(L * sh));
        curveStartY = WrapSub(y, RoundToInt32(L * ch));
        straightEndX = x;
        straightEndY = y;
    } else {
        const float L = std::trunc(float(straightRows) * rowSpacing * kUnit);
        straightEndX = WrapAdd(x, RoundToInt32(L * sh));
        straightEndY = WrapSub(y, RoundToInt32(L * ch));
    }
    const int32_t startDirX = RoundToInt32(-std::sin(curveStartHeading) * kUnit);
    const int32_t startDirY = RoundToInt32(std::cos(curveStartHeading) * kUnit);
    curveLength = IntLength2D(WrapSub(straightEndX, curveStartX), WrapSub(straightEndY, curveStartY));
    const int64_t len = curveLength;
    FixCubic::SetHermite(&xCurve, curveStartX, straightEndX, Wrap((startDirX * len) >> 16),
                         Wrap((forward[0] * len) >> 16));
    FixCubic::SetHermite(&yCurve, curveStartY, straightEndY, Wrap((startDirY * len) >> 16),
                         Wrap((forward[1] * len) >> 16));

    centreX = x;
    centreY = y;
    centreZ = 0;
    const float c1 = float(columns > 0 ? columns - 1 : 0), r1 = float(rows > 0 ? rows - 1 : 0);
    const float along = c1 * stagger + r1 * rowSpacing;
    const float across = c1 * columnSpacing / 2.0f;
    radius = RoundToInt32(std::sqrt(along * along + across * across) * kUnit);
    boundXMin = WrapSub(x, radius);
    boundXMax = WrapAdd(x, radius);
    boundYMin = WrapSub(y, radius);
    boundYMax = WrapAdd(y, radius);
}

void CurveObject::GridPosition(int32_t index, FixVec* position, float* outHeading) {
    if (columns == 0) {
        *position = {x, y, 0};
        *outHeading = heading;
        return;
    }
    const int32_t i = index - firstNumber + 1;
    const int32_t row = i / columns;
    const int32_t column = i % columns;
    float lateral = float(column) * columnSpacing - float(columns - 1) * columnSpacing / 2.0f;
    if (gridFlags & GRID_MIRROR) lateral = -lateral;
    if ((gridFlags & GRID_CURVED) && row >= straightRows) {
        const float along = -float(row - straightRows) * rowSpacing - float(column) * stagger;
        const float lm = float(curveLength) / kUnit;
        const int32_t u = lm > 0.0f ? RoundToInt32((lm + along) * kUnit / lm) : 0;
        const int32_t X = xCurve.Value(u), Y = yCurve.Value(u);
        const float h = std::atan2(-float(xCurve.Slope(u)), float(yCurve.Slope(u)));
        *outHeading = h;
        *position = {WrapAdd(X, RoundToInt32(std::cos(h) * lateral * kUnit)),
                     WrapAdd(Y, RoundToInt32(std::sin(h) * lateral * kUnit)), 0};
        return;
    }
    const float along = -float(row) * rowSpacing - float(column) * stagger;
    *outHeading = heading;
    const float fx = float(forward[0]), fy = float(forward[1]);
    position->x = Wrap(int64_t(x) + RoundToInt32(fx * along) + RoundToInt32(fy * lateral));
    position->y = Wrap(int64_t(y) + RoundToInt32(fy * along) - RoundToInt32(fx * lateral));
    position->z = 0;
}

void CurveObject::FillPositions(StartPosition* positions) {
    int32_t last = int32_t(columns) * rows + firstNumber - 1;
    if (last > GRID_POSITIONS) last = GRID_POSITIONS;
    for (int32_t index = firstNumber - 1; index < last; ++index) {
        StartPosition& p = positions[index];
        if (p.valid) continue;
        p.valid = 1;
        p.fixedHeading = 1;
        p.dropFromAbove = 1;
        if (gridFlags & GRID_MARK) p.reserved = 1;
        FixVec pos;
        GridPosition(index, &pos, &p.heading);
        p.x = pos.x;
        p.y = pos.y;
        p.z = pos.z;
    }
}
