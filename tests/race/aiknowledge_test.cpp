// Knowledge files: what the reader keeps and refuses, the key points fitted
// to a path (clamped into the path, a line that leaves it refused), the
// records' geometry and blend, and the generated files of the default track.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "car/carsetup.h"
#include "car/vehicleclass.h"
#include "race/aiknowledge.h"
#include "race/aispeedplan.h"
#include "support/bytewriter.h"
#include "support/corrupt.h"
#include "support/testutil.h"
#include "world/path.h"
#include "world/path_fixture.h"
#include "world/pathprobe.h"
#include "world/pathspline.h"
#include "world/track_fixture.h"

using testutil::ByteWriter;

namespace {

constexpr int kCircleNodes = 64;
constexpr float kHalfWidth = 0.9f;

struct Span {
    int16_t id;
    int8_t startScale, endScale;
    int32_t start, end;
    float angle, offset;
};

std::vector<uint8_t> KnowledgeBytes(int version, int16_t nodes, const std::vector<Span>& spans,
                                    int16_t spanCount = -1000) {
    ByteWriter w(version, "VKRKNW");
    w.U8(3).U8(4).U8(0).U8(0).I16(0x1234).I16(0);
    w.F32(2.5f).F32(0.0f).F32(91.5f).F32(60.0f);
    w.I16(nodes).I16(spanCount == -1000 ? int16_t(spans.size()) : spanCount);
    for (const Span& s : spans) {
        w.I16(s.id).I16(0).U8(uint8_t(s.startScale)).U8(uint8_t(s.endScale)).I16(0);
        w.I32(s.start).I32(s.end).F32(s.angle).F32(s.offset);
    }
    return w.bytes;
}

CarKnowledge Empty() {
    CarKnowledge k;
    std::memset(static_cast<void*>(&k), 0, sizeof k);
    return k;
}

bool LoadBytes(CarKnowledge* k, const std::vector<uint8_t>& bytes, int32_t nodes) {
    testutil::WriteBytes("line.knw", bytes);
    return k->Load("line.knw", nodes);
}

const std::vector<Span> kTwoSpans = {{7, -5, 20, 0, 16, 0.1f, -1.5f}, {8, 0, 0, 16, 0, 0.0f, 1.0f}};

TEST(KnowledgeFile, KeepsTheHeaderAndKeyPoints) {
    CarKnowledge k = Empty();
    ASSERT_TRUE(LoadBytes(&k, KnowledgeBytes(5, kCircleNodes, kTwoSpans), kCircleNodes));
    EXPECT_EQ(k.setupByteA, 3);
    EXPECT_EQ(k.setupByteB, 4);
    EXPECT_EQ(k.setupWord, 0x1234);
    EXPECT_FLOAT_EQ(k.fuelPerLap, 2.5f);
    EXPECT_FLOAT_EQ(k.lapTime, 91.5f);
    EXPECT_FLOAT_EQ(k.tankCapacity, 60.0f);
    EXPECT_EQ(k.nodeCount, kCircleNodes);
    ASSERT_EQ(k.spanCount, 2);
    EXPECT_EQ(k.spans[0].keyId, 7);
    EXPECT_EQ(k.spans[0].startTangentScale, -5);
    EXPECT_EQ(k.spans[0].endTangentScale, 20);
    EXPECT_EQ(k.spans[0].endNode, 16);
    EXPECT_FLOAT_EQ(k.spans[0].endAngle, 0.1f);
    EXPECT_FLOAT_EQ(k.spans[1].endOffset, 1.0f);
    // The setup the line was made with goes into a setup and is recognised.
    CarSetup setup;
    std::memset(static_cast<void*>(&setup), 0, sizeof setup);
    EXPECT_FALSE(k.MatchesSetup(setup));
    k.CopySetupValues(&setup);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&setup);
    EXPECT_EQ(bytes[8], 3);
    EXPECT_EQ(bytes[9], 4);
    EXPECT_EQ(bytes[34] | (bytes[35] << 8), 0x1234);
    EXPECT_TRUE(k.MatchesSetup(setup));
    k.Clear();
}

TEST(KnowledgeFile, FileNamesFromTheCarsName) {
    char name[64], code[4];
    ASSERT_TRUE(CarKnowledge::MakeFileNameForCar(name, sizeof name, code, "Pellam Ordo"));
    EXPECT_STREQ(code, "POR");
    EXPECT_EQ(std::string(name).rfind("data/knw/POR_", 0), 0u) << name;
    EXPECT_EQ(std::string(name).substr(std::string(name).size() - 4), ".knw");
    EXPECT_FALSE(CarKnowledge::MakeFileNameForCar(name, sizeof name, code, "No Such Car"));
}

TEST(KnowledgeFile, RefusesBadFilesAndKeepsNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"older version", KnowledgeBytes(4, kCircleNodes, kTwoSpans)},
        {"later version", KnowledgeBytes(6, kCircleNodes, kTwoSpans)},
        {"other node count", KnowledgeBytes(5, kCircleNodes - 1, kTwoSpans)},
        {"negative span count", KnowledgeBytes(5, kCircleNodes, kTwoSpans, -1)},
        {"more spans than held", KnowledgeBytes(5, kCircleNodes, kTwoSpans, 3)},
        {"start node past the line", KnowledgeBytes(5, kCircleNodes, {{0, 0, 0, kCircleNodes, 3, 0, 0}})},
        {"negative end node", KnowledgeBytes(5, kCircleNodes, {{0, 0, 0, 0, -1, 0, 0}})},
        {"offset not a number", KnowledgeBytes(5, kCircleNodes, {{0, 0, 0, 0, 3, 0, nan}})},
        {"header cut short", ByteWriter(5, "VKRKNW").U8(1).U8(2).bytes},
        {"other magic",
         [] {
             auto b = KnowledgeBytes(5, kCircleNodes, kTwoSpans);
             b[0] = 'X';
             return b;
         }()},
    };
    for (const Case& c : cases) {
        CarKnowledge k = Empty();
        k.fuelPerLap = 9.0f;
        EXPECT_FALSE(LoadBytes(&k, c.bytes, kCircleNodes)) << c.what;
        EXPECT_EQ(k.spans, nullptr) << c.what;
        EXPECT_EQ(k.spanCount, 0) << c.what;
        EXPECT_EQ(k.fuelPerLap, 0.0f) << c.what;
    }
}

TEST(KnowledgeFile, CorruptedCopiesLoadWholeOrNotAtAll) {
    const std::vector<uint8_t> valid = KnowledgeBytes(5, kCircleNodes, kTwoSpans);
    testutil::CorruptPlan plan = testutil::Plan(99, 300, 40);
    plan.shortFields = {32, 34};
    plan.fields = {44, 48, 68, 72};
    testutil::ForEachCorruption(
        valid,
        [](const std::vector<uint8_t>& bytes) {
            CarKnowledge k = Empty();
            if (LoadBytes(&k, bytes, kCircleNodes)) {
                for (int i = 0; i < k.spanCount; ++i) {
                    EXPECT_GE(k.spans[i].startNode, 0);
                    EXPECT_LT(k.spans[i].startNode, kCircleNodes);
                    EXPECT_GE(k.spans[i].endNode, 0);
                    EXPECT_LT(k.spans[i].endNode, kCircleNodes);
                }
            } else {
                EXPECT_EQ(k.spans, nullptr);
            }
            k.Clear();
        },
        plan);
}

// A circle of radius 50 m (counter-clockwise, limits +-4 m) over flat ground
// 1 m up; the ground is gravel where y < 0, so the two halves differ.
class CircleFit : public ::testing::Test {
protected:
    CircleFit() : tw(1) {
        InitGripTable();
        pathfix::LayCircle(tw.Path(1), kCircleNodes, 50.0f, 0);
        tw.Select(1, true);
        ground = tw.AddGround();
        ground->height = 65536;
        ground->bands.push_back({-1e9f, 0.0f, 0, 3});
    }
    const TrackPath* Path() { return tw.Path(1); }
    pathfix::TestWorld tw;
    pathfix::FlatGround* ground = nullptr;
};

TEST_F(CircleFit, NoKeyPointsGiveTheCentreLine) {
    CarKnowledge k = Empty();
    ASSERT_TRUE(LoadBytes(&k, KnowledgeBytes(5, kCircleNodes, {}), kCircleNodes));
    ASSERT_TRUE(k.FitToPath(Path(), kHalfWidth));
    ASSERT_EQ(k.nodeCount, kCircleNodes);
    for (int i = 0; i < kCircleNodes; ++i) {
        const LineNode& n = k.nodes[i];
        EXPECT_FLOAT_EQ(n.offset, 0.0f) << i;
        EXPECT_EQ(n.point.x, Path()->mainNodes[i].x) << i;
        EXPECT_EQ(n.point.z, 65536 + 2048) << i;
        // Left bend of radius 50 m, on flat ground with the normal up.
        EXPECT_NEAR(n.curvature, 1.0f / 50.0f, 0.0005f) << i;
        EXPECT_NEAR(n.normal.z, 1.0f, 1e-4f) << i;
        EXPECT_NEAR(n.bank, 0.0f, 1e-4f) << i;
        EXPECT_NEAR(n.length, 2.0f * 50.0f * std::sin(3.14159265f / kCircleNodes), 0.01f) << i;
    }
    // The left bend uses the right (outside) wheel's surface: gravel on the
    // lower half of the circle, asphalt on the upper.
    EXPECT_EQ(k.nodes[kCircleNodes * 3 / 4].surface, 3);
    EXPECT_EQ(k.nodes[kCircleNodes * 3 / 4].rough, 1);
    EXPECT_EQ(k.nodes[kCircleNodes / 4].surface, 0);
    k.Clear();
}

TEST_F(CircleFit, KeyPointBeyondTheLimitIsPulledInAndWrittenBack) {
    CarKnowledge k = Empty();
    ASSERT_TRUE(LoadBytes(&k, KnowledgeBytes(5, kCircleNodes, {{0, 0, 0, 0, 8, 0.0f, 10.0f}}), kCircleNodes));
    ASSERT_TRUE(k.FitToPath(Path(), kHalfWidth));
    const float edge = 4.0f - 1.0f - kHalfWidth;
    EXPECT_FLOAT_EQ(k.spans[0].endOffset, edge);
    EXPECT_FLOAT_EQ(k.nodes[8].offset, edge);
    // The curve runs out from the centre to the key point; past the key
    // point the line is the centre.
    EXPECT_GT(k.nodes[2].offset, 0.0f);
    EXPECT_LT(k.nodes[2].offset, k.nodes[6].offset);
    EXPECT_LT(k.nodes[6].offset, edge);
    EXPECT_FLOAT_EQ(k.nodes[40].offset, 0.0f);
    k.Clear();
}

TEST_F(CircleFit, LineThatLeavesThePathIsRefused) {
    CarKnowledge k = Empty();
    ASSERT_TRUE(
        LoadBytes(&k, KnowledgeBytes(5, kCircleNodes, {{0, 127, 127, 0, 32, 1.4f, 2.0f}}), kCircleNodes));
    EXPECT_FALSE(k.FitToPath(Path(), kHalfWidth));
    EXPECT_EQ(k.nodes, nullptr);
    EXPECT_EQ(k.nodeCount, 0);
    k.Clear();
}

TEST_F(CircleFit, LoadingForThePathDeletesALineThatMustBeRegenerated) {
    CarKnowledge k = Empty();
    const std::vector<Span> quarters = {{0, 0, 0, 0, 16, 0.0f, -1.0f},
                                        {1, 0, 0, 16, 32, 0.0f, 1.0f},
                                        {2, 0, 0, 32, 48, 0.0f, -1.0f},
                                        {3, 0, 0, 48, 0, 0.0f, 0.5f}};
    testutil::WriteBytes("fits.knw", KnowledgeBytes(5, kCircleNodes, quarters));
    EXPECT_TRUE(k.LoadForPath("fits.knw", Path(), kHalfWidth));
    EXPECT_EQ(k.nodeCount, kCircleNodes);
    EXPECT_FLOAT_EQ(k.nodes[32].offset, 1.0f);
    EXPECT_FLOAT_EQ(k.nodes[48].offset, -1.0f);
    k.Clear();
    // A file for another path stays where it is.
    EXPECT_FALSE(k.LoadForPath("fits.knw", nullptr, kHalfWidth));
    testutil::WriteBytes("other.knw", KnowledgeBytes(5, kCircleNodes + 1, kTwoSpans));
    EXPECT_FALSE(k.LoadForPath("other.knw", Path(), kHalfWidth));
    EXPECT_FALSE(testutil::ReadBytes("other.knw").empty());
    // A line that leaves the path is deleted.
    testutil::WriteBytes("leaves.knw", KnowledgeBytes(5, kCircleNodes, {{0, 127, 127, 0, 32, 1.4f, 2.0f}}));
    EXPECT_FALSE(k.LoadForPath("leaves.knw", Path(), kHalfWidth));
    EXPECT_EQ(k.nodes, nullptr);
    EXPECT_EQ(k.spans, nullptr);
    EXPECT_TRUE(testutil::ReadBytes("leaves.knw").empty());
    EXPECT_FALSE(k.LoadForPath("missing.knw", Path(), kHalfWidth));
}

// The path splines of passing lines read and write the fitted line's own
// nodes: a curve leaving node 8 follows the line's heading there (turned by
// the key point's angle, not the path's), and the offsets it writes land in
// the nodes between its ends and nowhere else.
TEST_F(CircleFit, PassingCurvesUseTheFittedLineNodes) {
    CarKnowledge k = Empty();
    ASSERT_TRUE(LoadBytes(&k, KnowledgeBytes(5, kCircleNodes, {{0, 0, 0, 0, 8, 0.25f, 1.0f}}), kCircleNodes));
    ASSERT_TRUE(k.FitToPath(Path(), kHalfWidth));
    const Vec3f d = k.nodes[8].direction;
    const Vec3f p = Path()->mainNodes[8].direction;
    ASSERT_GT(std::fabs(std::atan2(d.y, d.x) - std::atan2(p.y, p.x)), 0.1f) << "the line turns off the path";
    PathSpline s{};
    ASSERT_TRUE(s.BuildFromNodes(Path(), k.nodes, 8, 13, 1.0f, -2.0f, 0.0f));
    EXPECT_NEAR(std::atan2(float(s.yCurve.c), float(s.xCurve.c)), std::atan2(d.y, d.x), 1e-3f);
    for (int i = 0; i < kCircleNodes; ++i) k.nodes[i].speed = 40.0f + float(i);
    std::vector<LineNode> before(k.nodes, k.nodes + kCircleNodes);
    s.WriteLateralOffsets(Path(), k.nodes);
    EXPECT_FLOAT_EQ(k.nodes[8].offset, before[8].offset);
    EXPECT_FLOAT_EQ(k.nodes[13].offset, before[13].offset);
    EXPECT_GT(k.nodes[9].offset, k.nodes[12].offset) << "from 1 m right towards 2 m left";
    for (int i = 0; i < kCircleNodes; ++i) {
        EXPECT_FLOAT_EQ(k.nodes[i].speed, 40.0f + float(i)) << i;
        EXPECT_EQ(k.nodes[i].point.x, before[size_t(i)].point.x) << i;
        if (i < 9 || i > 12) { EXPECT_FLOAT_EQ(k.nodes[i].offset, before[size_t(i)].offset) << i; }
    }
    // Written into the nodes, the curve is the line they hold: it never
    // crosses to the other side of it.
    EXPECT_EQ(s.TestClearance(Path(), k.nodes, nullptr, kHalfWidth, 0), 0);
    k.Clear();
}

TEST(LineNodeBlend, QuarterWayWithAndWithoutTheArc) {
    LineNode a, b;
    std::memset(static_cast<void*>(&a), 0, sizeof a);
    std::memset(static_cast<void*>(&b), 0, sizeof b);
    // Two points on a circle of radius 20 m about the origin, 90 degrees apart.
    a.point = {20 * 65536, 0, 0};
    b.point = {0, 20 * 65536, 0};
    a.curvature = b.curvature = 0.05f;
    a.speed = 10.0f;
    b.speed = 30.0f;
    a.brakeLevel = 200;
    b.brakeLevel = 100;
    a.direction = {0.0f, 1.0f, 0.0f};
    b.direction = {-1.0f, 0.0f, 0.0f};
    LineNode out;
    LineNode::Interpolate(&out, a, b, 0.25f, false);
    EXPECT_FLOAT_EQ(out.speed, 15.0f);
    EXPECT_EQ(out.brakeLevel, 175);
    EXPECT_EQ(out.point.x, 15 * 65536);
    EXPECT_EQ(out.point.y, 5 * 65536);
    EXPECT_NEAR(std::hypot(out.direction.x, out.direction.y), 1.0f, 1e-5f);
    LineNode::Interpolate(&out, a, b, 0.25f, true);
    EXPECT_NEAR(std::hypot(out.point.x / 65536.0, out.point.y / 65536.0), 20.0, 0.01);
    EXPECT_GT(out.point.x, 15 * 65536);
}

// The generated knowledge files of the default track fit its route path:
// a line inside the road edges that uses the road's width, on the road,
// turning once round the lap.
TEST(DefaultTrackKnowledge, EveryConfigurationsLineFitsInsideTheRoad) {
    InitGripTable();
    for (int config = 1; config <= 2; ++config) {
        trackfix::LoadedTrack track("velkorring", "VE", config);
        ASSERT_TRUE(track.opened);
        const TrackPath* path = PathWorldRoutePath();
        ASSERT_NE(path, nullptr);
        for (const char* car : {"POR", "HSP"}) {
            SCOPED_TRACE(std::string(car) + " configuration " + std::to_string(config));
            const std::string name = "data/knw/" + std::string(car) + "_VE" + std::to_string(config) + ".knw";
            CarKnowledge k = Empty();
            EXPECT_FALSE(k.Load(name.c_str(), path->mainCount + 1));
            ASSERT_TRUE(k.Load(name.c_str(), path->mainCount));
            EXPECT_GT(k.spanCount, path->mainCount / 20);
            EXPECT_GT(k.lapTime, 30.0f);
            EXPECT_GT(k.fuelPerLap, 0.0f);
            ASSERT_TRUE(k.FitToPath(path, kHalfWidth));
            float widest = 0.0f, turning = 0.0f;
            int offRoad = 0;
            for (int i = 0; i < k.nodeCount; ++i) {
                const LineNode& n = k.nodes[i];
                const PathNode& p = path->mainNodes[i];
                ASSERT_GE(n.offset, p.leftEdge + kHalfWidth) << i;
                ASSERT_LE(n.offset, p.rightEdge - kHalfWidth) << i;
                widest = std::fmax(widest, std::fabs(n.offset));
                turning += n.curvature * n.length;
                if (!SurfaceTypeIsRoad(n.surfaceLeft) || !SurfaceTypeIsRoad(n.surfaceRight)) ++offRoad;
                EXPECT_NEAR(float(n.point.z - p.z) / 65536.0f, 0.0f, 1.0f) << i;
            }
            EXPECT_GT(widest, 3.5f);  // not the centre line
            EXPECT_EQ(offRoad, 0);
            EXPECT_NEAR(std::fabs(turning), 2.0f * 3.14159265f, 0.3f);
            // Planned for a car, every node gets a speed.
            KnowledgeCar kc;
            MakeKnowledgeCar(&kc, 1100.0f, 4, 50.0f, 0.85f, 2.5f, 0.0f, 2);
            k.car = &kc;
            k.UpdateFromCar();
            k.PlanSpeeds(false, 1.0f, -1, true, nullptr);
            float slowest = 1e9f;
            for (int i = 0; i < k.nodeCount; ++i) slowest = std::fmin(slowest, k.nodes[i].speed);
            EXPECT_GT(slowest, 5.0f);
            EXPECT_LT(slowest, 30.0f);
            k.Clear();
        }
    }
}

}  // namespace
