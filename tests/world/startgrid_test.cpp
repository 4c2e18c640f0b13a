#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "base/datafile.h"
#include "path_fixture.h"
#include "support/bytewriter.h"
#include "world/startgrid.h"
#include "world/world.h"

using pathfix::M;
using testutil::ByteWriter;

namespace {

constexpr float kPi = 3.14159265f;

void ClearPositions(StartPosition* p) { std::memset(p, 0, sizeof(StartPosition) * GRID_POSITIONS); }

// The record behind the factory header.
void Record(ByteWriter& w, uint32_t flags, int columns, int rows, int straight, int first, float heading,
            float columnSpacing) {
    w.I32(int32_t(flags)).U8(uint32_t(columns)).U8(uint32_t(rows)).U8(uint32_t(straight)).U8(uint32_t(first));
    w.F32(heading).F32(1.25f).F32(columnSpacing).F32(16.0f).F32(8.0f);
}

}  // namespace

TEST(StartGrid, TheDefaultGridFillsFortyEightPositionsBackwardsFromItsPoint) {
    CurveObject grid(100 * M, 200 * M);
    grid.ComputeBounds();
    StartPosition p[GRID_POSITIONS];
    ClearPositions(p);
    grid.FillPositions(p);
    struct Case {
        int number;
        float right, back;  // metres from the grid's point
    } cases[] = {{1, -4.0f, 0.0f}, {2, 4.0f, 8.0f}, {3, -4.0f, 16.0f}, {48, 4.0f, 23 * 16.0f + 8.0f}};
    for (const Case& c : cases) {
        const StartPosition& s = p[c.number - 1];
        EXPECT_EQ(s.valid, 1) << c.number;
        EXPECT_EQ(s.fixedHeading, 1);
        EXPECT_EQ(s.dropFromAbove, 1);
        EXPECT_EQ(s.reserved, 0);
        EXPECT_EQ(s.x, 100 * M + int32_t(c.right * 65536.0f)) << c.number;
        EXPECT_EQ(s.y, 200 * M - int32_t(c.back * 65536.0f)) << c.number;
        EXPECT_EQ(s.z, 0);
        EXPECT_EQ(s.heading, 0.0f);
    }
    // The bounding circle reaches the far corner of the grid.
    EXPECT_NEAR(grid.radius, std::sqrt(376.0 * 376.0 + 16.0) * 65536.0, 2.0);
    EXPECT_EQ(grid.boundXMin, 100 * M - grid.radius);
    EXPECT_NE(grid.flags & WOF_BOUNDS_SET, 0);
}

TEST(StartGrid, NumberingMirroringMarkingAndHeading) {
    CurveObject grid(0, 0);
    grid.firstNumber = 41;
    grid.gridFlags = GRID_MIRROR | GRID_MARK;
    grid.heading = kPi / 2;  // facing -x: the right of the grid is +y
    grid.ComputeBounds();
    EXPECT_EQ(grid.forward[0], -M);
    EXPECT_EQ(grid.forward[1], 0);
    StartPosition p[GRID_POSITIONS];
    ClearPositions(p);
    p[42].valid = 1;  // position 43 is already taken: it keeps its values
    p[42].x = 12345;
    grid.FillPositions(p);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(p[i].valid, 0) << i;
    EXPECT_EQ(p[40].valid, 1);
    EXPECT_EQ(p[40].reserved, 1);
    // Position 41 is the grid's first: mirrored, its column lies +4 m right.
    EXPECT_EQ(p[40].x, 0);
    EXPECT_EQ(p[40].y, 4 * M);
    EXPECT_FLOAT_EQ(p[40].heading, kPi / 2);
    // Position 42: the other column (-4 m right) and 8 m back (+x).
    EXPECT_EQ(p[41].x, 8 * M);
    EXPECT_EQ(p[41].y, -4 * M);
    EXPECT_EQ(p[42].x, 12345);
    EXPECT_EQ(p[47].valid, 1);
}

TEST(StartGrid, ACurvedGridTurnsItsPositionsAlongTheCurveAfterTheStraightRows) {
    CurveObject grid(0, 0);
    grid.gridFlags = GRID_CURVED;
    grid.rows = 6;
    grid.straightRows = 2;
    grid.curveStartX = -40 * M;
    grid.curveStartY = -72 * M;
    grid.curveStartHeading = -kPi / 2;  // the far end faces +x
    grid.ComputeBounds();
    EXPECT_EQ(grid.straightEndX, 0);
    EXPECT_EQ(grid.straightEndY, -32 * M);
    StartPosition p[GRID_POSITIONS];
    ClearPositions(p);
    grid.FillPositions(p);
    // Four positions on the straight rows, the fifth where the curve ends.
    const float straight[5][2] = {{-4, 0}, {4, -8}, {-4, -16}, {4, -24}, {-4, -32}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(p[i].x / 65536.0f, straight[i][0], 1e-3f) << i;
        EXPECT_NEAR(p[i].y / 65536.0f, straight[i][1], 1e-3f) << i;
        EXPECT_NEAR(p[i].heading, 0.0f, 1e-4f) << i;
    }
    // Further back each is turned to the curve, more and more towards +x.
    for (int i = 5; i < 12; ++i) {
        EXPECT_LT(p[i].heading, p[i - 1].heading + 1e-6f) << i;
        EXPECT_LT(p[i].heading, 0.0f) << i;
    }
    // The last one lies near the far end, facing +x, 4 m to its right (-y).
    EXPECT_NEAR(p[11].heading, -kPi / 2, 0.05f);
    EXPECT_NEAR(p[11].x / 65536.0f, -40.0f, 1.0f);
    EXPECT_NEAR(p[11].y / 65536.0f, -76.0f, 1.0f);
    EXPECT_EQ(p[12].valid, 0);
}

TEST(StartGrid, TheFactoryReadsTheRecordWithItsConversions) {
    pathfix::TestWorld tw(1);
    struct Case {
        const char* what;
        int32_t version;
        uint32_t flags;
        int columns, rows, first;
        float spacing;
        int expectRows, expectFirst;
        float expectSpacing;
    } cases[] = {
        {"current record", 251, 0, 3, 10, 5, 6.0f, 10, 5, 6.0f},
        {"older record: total width", 251, 0, 4, 10, 0, 24.0f, 10, 1, 8.0f},
        {"old file of the fixed site", 250, 0, 2, 8, 1, 8.0f, 16, 1, 8.0f},
        {"old file, three columns", 250, 0, 3, 8, 1, 8.0f, 8, 1, 8.0f},
    };
    std::strcpy(StartGridRowFixSite, "TW");
    for (const Case& c : cases) {
        ByteWriter w;
        if (c.version >= 251)
            w.U8(15).U8(0).U8(0).U8(0);
        else
            w.U8(15).U8(0).I16(0);
        w.I32(7 * M).I32(-3 * M);
        Record(w, c.flags, c.columns, c.rows, 0, c.first, 0.5f, c.spacing);
        DataFile s;
        int32_t version = 0;
        ASSERT_TRUE(s.OpenMemory(w.bytes.data(), w.size(), &version));
        std::unique_ptr<WorldObject, void (*)(WorldObject*)> object(CreateWorldObject(&s, c.version),
                                                                    DestroyWorldObject);
        ASSERT_NE(object, nullptr) << c.what;
        ASSERT_EQ(object->GetType(), WOT_CURVE);
        auto* grid = static_cast<CurveObject*>(object.get());
        EXPECT_EQ(grid->x, 7 * M);
        EXPECT_EQ(grid->rows, c.expectRows) << c.what;
        EXPECT_EQ(grid->firstNumber, c.expectFirst) << c.what;
        EXPECT_EQ(grid->columnSpacing, c.expectSpacing) << c.what;
        EXPECT_EQ(grid->height, 1.25f);
        FixVec position;
        float heading = 0.0f;
        grid->GetPosition(&position, &heading);
        EXPECT_EQ(heading, 0.5f);
        s.Close();
    }
    StartGridRowFixSite[0] = 0;

    // A curved record carries the far end; one cut short is refused.
    ByteWriter w;
    w.U8(15).U8(0).U8(0).U8(0).I32(0).I32(0);
    Record(w, GRID_CURVED, 2, 24, 3, 1, 0.0f, 8.0f);
    w.I32(-10 * M).I32(-90 * M).F32(1.0f);
    DataFile s;
    int32_t version = 0;
    ASSERT_TRUE(s.OpenMemory(w.bytes.data(), w.size(), &version));
    WorldObject* curved = CreateWorldObject(&s, 251);
    ASSERT_NE(curved, nullptr);
    EXPECT_EQ(static_cast<CurveObject*>(curved)->curveStartY, -90 * M);
    EXPECT_EQ(static_cast<CurveObject*>(curved)->curveStartHeading, 1.0f);
    DestroyWorldObject(curved);
    s.Close();
    w.Cut(4);
    ASSERT_TRUE(s.OpenMemory(w.bytes.data(), w.size(), &version));
    EXPECT_EQ(CreateWorldObject(&s, 251), nullptr);
    s.Close();
}
