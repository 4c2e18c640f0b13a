#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/datafile.h"
#include "path_fixture.h"
#include "race/aiknowledge.h"
#include "support/bytewriter.h"
#include "world/pathspline.h"

using pathfix::M;
using pathfix::TestWorld;
using testutil::ByteWriter;

TEST(FixCubic, HermiteAndLinearGoldenValues) {
    FixCubic f;
    FixCubic::SetHermite(&f, M, 0, 0, 0);  // 2t^3 - 3t^2 + 1
    EXPECT_EQ(f.a, 2 * M);
    EXPECT_EQ(f.b, -3 * M);
    EXPECT_EQ(f.c, 0);
    EXPECT_EQ(f.d, M);
    struct Case {
        int32_t u, value, slope;
    } cases[] = {{0, M, 0}, {M / 4, 55296, -73728}, {M / 2, M / 2, -98304}, {M, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(f.Value(c.u), c.value) << c.u;
        EXPECT_EQ(f.Slope(c.u), c.slope) << c.u;
    }
    // Products round toward minus infinity: half of -1 unit is -1.
    FixCubic g;
    FixCubic::SetLinear(&g, 0, -1);
    EXPECT_EQ(g.Value(M / 2), -1);
    FixCubic::SetLinear(&g, 3 * M, -M);
    EXPECT_EQ(g.Value(M / 4), 2 * M);
    EXPECT_EQ(g.Slope(0), -4 * M);
}

TEST(HermiteSegment, GoldenValues) {
    HermiteSegment h;
    HermiteSegment::Set(&h, 1.0f, 3.0f, 0.5f, -1.0f);
    EXPECT_FLOAT_EQ(h.Value(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(h.Value(1.0f), 3.0f);
    EXPECT_FLOAT_EQ(h.Value(0.5f), 2.1875f);
}

TEST(PathSpline, StoredFormAndSpanLengths) {
    ByteWriter w;
    w.I16(-2).Zeros(2).U8(0xF6).U8(25).Zeros(2).I32(8).I32(2).F32(1.5f).F32(-0.5f);
    DataFile s;
    int32_t version = 0;
    ASSERT_TRUE(s.OpenMemory(w.bytes.data(), w.size(), &version));
    PathSpline spline{};
    ASSERT_TRUE(spline.Read(&s));
    EXPECT_EQ(spline.value, 0xFFFE);
    EXPECT_EQ(spline.startAdjustment, -10);
    EXPECT_EQ(spline.endAdjustment, 25);
    EXPECT_EQ(spline.startLateral, 1.5f);
    EXPECT_EQ(spline.endLateral, -0.5f);
    EXPECT_FALSE(spline.Read(&s));  // nothing more to read
    s.Close();

    TrackPath path;
    pathfix::LayCircle(&path, 10, 50.0f, 0);
    struct Case {
        int32_t start, end, span;
    } cases[] = {{8, 2, 4}, {2, 8, 6}, {3, 3, 0}, {0, 9, 9}, {-1, 3, 0}, {2, 10, 0}};
    for (const Case& c : cases) {
        spline.startNode = c.start;
        spline.endNode = c.end;
        EXPECT_EQ(spline.SpanLength(&path), c.span) << c.start << " " << c.end;
    }
}

namespace {

// A straight path of 9 nodes 10 m apart: limits +-8 m, road edges +-3 m.
void NarrowRoad(TrackPath* path) {
    pathfix::LayStraight(path, 9, 10.0f, 0);
    for (int i = 0; i < 9; ++i) {
        path->mainNodes[i].leftLimit = -8.0f;
        path->mainNodes[i].rightLimit = 8.0f;
        path->mainNodes[i].leftEdge = -3.0f;
        path->mainNodes[i].rightEdge = 3.0f;
    }
}

// Line nodes with an offset, a point and a direction; the rest zero.
std::vector<LineNode> Nodes(size_t count, float offset, const FixVec& point, Vec2f direction) {
    LineNode n{};
    n.offset = offset;
    n.point = point;
    n.direction = {direction.x, direction.y, 0.0f};
    return std::vector<LineNode>(count, n);
}

}  // namespace

TEST(PathSpline, TangentAdjustmentsShapeTheLineBetweenTwoLateralPositions) {
    TrackPath path;
    pathfix::LayStraight(&path, 5, 10.0f, 0);
    PathSpline s{};
    // Plain tangents along a straight road: y runs evenly, x eases across.
    ASSERT_TRUE(s.BuildFromNodes(&path, nullptr, 0, 4, 0.0f, 2.0f, 0.0f));
    EXPECT_EQ(s.yCurve.a, 0);
    EXPECT_EQ(s.yCurve.b, 0);
    EXPECT_EQ(s.yCurve.c, 40 * M);
    for (int k = 1; k < 4; ++k) {
        int32_t X, Y;
        s.PointAtStep(k, 4, &X, &Y);
        EXPECT_EQ(Y, 10 * k * M);
        const double u = k / 4.0;
        EXPECT_NEAR(X / 65536.0, 2.0 * (3 * u * u - 2 * u * u * u), 1e-4);
    }
    // -100 % gives zero tangents: every point lies on the straight line.
    s.startAdjustment = -100;
    s.endAdjustment = -100;
    ASSERT_TRUE(s.BuildFromNodes(&path, nullptr, 0, 4, -3.0f, 3.0f, 0.0f));
    EXPECT_EQ(s.xCurve.c, 0);
    for (int k = 1; k < 4; ++k) {
        int32_t X, Y;
        s.PointAtStep(k, 4, &X, &Y);
        // On the line from (-3, 0) to (3, 40): x = -3 + 6 y / 40.
        EXPECT_NEAR(X / 65536.0, -3.0 + 6.0 * (Y / 65536.0) / 40.0, 1e-4);
    }
    // The end positions keep 1 m plus the margin inside the road edges.
    ASSERT_TRUE(s.BuildFromNodes(&path, nullptr, 0, 4, -9.0f, 9.0f, 0.5f));
    EXPECT_EQ(s.xCurve.d, int32_t(-4.5f * 65536.0f));
    EXPECT_FALSE(s.BuildFromNodes(&path, nullptr, 0, 5, 0.0f, 0.0f, 0.0f));
}

TEST(PathSpline, OffsetsAndPointsAreWrittenForTheNodesStrictlyInsideTheSpan) {
    TrackPath path;
    pathfix::LayCircle(&path, 20, 50.0f, 0);
    std::vector<LineNode> records = Nodes(20, 99.0f, {0, 0, 0}, {0.0f, 0.0f});
    for (int i = 0; i < 20; ++i)
        records[size_t(i)].direction = {path.mainNodes[i].direction.x, path.mainNodes[i].direction.y, 0.0f};
    PathSpline s{};
    ASSERT_TRUE(s.BuildFromNodes(&path, records.data(), 18, 2, 1.0f, 1.0f, 0.0f));  // across the lap end
    s.WriteLateralOffsets(&path, records.data());
    for (int i = 0; i < 20; ++i) {
        const bool inside = i == 19 || i == 0 || i == 1;
        if (i == 0) {
            // The midpoint is (P0 + P1) / 2 + (T0 - T1) / 8: the chord's middle
            // moved out by T sin 36 / 4, with T = 4 steps x 15.64 m.
            const double chord = 2.0 * 50.0 * std::sin(3.14159265358979 / 20.0);
            const double mid = 51.0 * std::cos(0.2 * 3.14159265358979) +
                               4.0 * chord * std::sin(0.2 * 3.14159265358979) / 4.0;
            EXPECT_NEAR(records[0].offset, mid - 50.0, 0.01);
        } else if (inside) {  // close to 1 m right of the bend
            EXPECT_NEAR(records[size_t(i)].offset, 1.0f, 0.3f) << i;
        } else
            EXPECT_EQ(records[size_t(i)].offset, 99.0f) << i;
    }
    std::vector<LineNode> points = Nodes(4, 0.0f, {7, 7, 7}, {0.0f, 0.0f});
    s.WritePoints(&path, points.data());
    EXPECT_EQ(points[0].point.x, 7);  // step 0 is the start node itself
    for (int k = 1; k < 4; ++k) {
        int32_t X, Y;
        s.PointAtStep(k, 4, &X, &Y);
        EXPECT_EQ(points[size_t(k)].point.x, X);
        EXPECT_EQ(points[size_t(k)].point.y, Y);
        EXPECT_EQ(points[size_t(k)].point.z, 0);
    }
}

TEST(PathSpline, ClearanceOfPlannedLines) {
    TrackPath path;
    NarrowRoad(&path);
    const Vec2f ahead = {0.0f, 1.0f};
    struct Case {
        const char* what;
        float startX, endX;  // metres
        Vec2f d0, d1;
        float recorded;  // the recorded line's lateral offset
        int32_t blocked;
    } cases[] = {
        {"stays on the road", -1.0f, 1.0f, ahead, ahead, -10.0f, 0},
        {"leaves the road once and stays off", 0.0f, 5.0f, ahead, ahead, -10.0f, 0},
        {"leaves the road and comes back", 0.0f, 0.0f, {0.7f, 0.7f}, {-0.7f, 0.7f}, -10.0f, 1},
        {"runs past the driving limit", 0.0f, 7.5f, ahead, ahead, -10.0f, 1},
        {"crosses the recorded line", 0.0f, 2.0f, ahead, ahead, 1.0f, 1},
    };
    for (const Case& c : cases) {
        std::vector<LineNode> records = Nodes(9, c.recorded, {0, 0, 0}, {0.0f, 1.0f});
        PathSpline s{};
        ASSERT_TRUE(s.BuildFromPoints(&path, 0, 8, FixVec{int32_t(c.startX * 65536.0f), 0, 0},
                                      FixVec{int32_t(c.endX * 65536.0f), 80 * M, 0}, c.d0, c.d1, 2 * M,
                                      2 * M));
        int32_t touched = 0;
        EXPECT_EQ(s.TestClearance(&path, records.data(), &touched, 1.0f, 0), c.blocked) << c.what;
        EXPECT_EQ(touched, 0) << c.what;
    }
    PathSpline none{};
    none.startNode = none.endNode = 4;
    EXPECT_EQ(none.TestClearance(&path, nullptr, nullptr, 1.0f, 0), 0);
}

TEST(PathSpline, ClearanceProbesTheSurfaceBesideTheLine) {
    TestWorld tw(1);
    pathfix::FlatGround* ground = tw.AddGround();
    TrackPath path;
    NarrowRoad(&path);
    std::vector<LineNode> records = Nodes(9, -10.0f, {0, 0, 0}, {0.0f, 1.0f});
    PathSpline s{};
    ASSERT_TRUE(s.BuildFromPoints(&path, 0, 8, FixVec{0, 0, 0}, FixVec{0, 80 * M, 0}, {0.0f, 1.0f},
                                  {0.0f, 1.0f}, 10 * M, 10 * M));
    struct Case {
        uint8_t kind;
        int32_t allowed;
        int32_t blocked, touched;
    } cases[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {2, 0, 1, 0}, {2, 2, 0, 0}, {13, 0, 1, 0}, {9, 0, 0, 0}};
    for (const Case& c : cases) {
        // The kind lies right of the line only (x from 1.5 m) between y 30 and 40.
        ground->bands = {{30.0f, 40.0f, 0, c.kind, 1.5f, 100.0f}};
        int32_t touched = 0;
        EXPECT_EQ(s.TestClearance(&path, records.data(), &touched, 2.0f, c.allowed), c.blocked)
            << int(c.kind);
        EXPECT_EQ(touched, c.touched) << int(c.kind);
    }
}
