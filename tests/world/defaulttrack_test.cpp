// The generated default track: it loads headless with everything a race
// needs, and a point steered along its path stays on the road for a whole
// lap and crosses every timing line in order.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "car/physics.h"
#include "car/services.h"
#include "track_fixture.h"
#include "world/collision.h"
#include "world/material.h"
#include "world/path.h"
#include "world/pathprobe.h"
#include "world/world.h"

namespace {

constexpr double kFix = 65536.0;

double Metres(int64_t v) { return double(v) / kFix; }

// Steers a point from start position 1 along the current path at 1 m per
// step (pure pursuit 10 m ahead, turning at most as a 12 m radius allows);
// at every step the ground under it must be road. Returns the timing codes
// of the surface in the order they were entered.
struct Drive {
    std::vector<uint32_t> codes;
    double distance = 0, lapDistance = 0;
    int offRoad = 0;
    double worstHeightError = 0;
};

Drive DriveOneLap(World* w) {
    Drive d;
    StartPosition start;
    w->GetStartPosition(&start, 0, 0, 0);
    const TrackPath* path = w->currentPath;
    double x = Metres(start.x), y = Metres(start.y);
    double heading = start.heading + M_PI / 2;  // the grid's heading is 0 along +y
    int node = 0;
    double best = 1e30;
    for (int i = 0; i < path->mainCount; i++) {
        const double dx = Metres(path->mainNodes[i].x) - x, dy = Metres(path->mainNodes[i].y) - y;
        if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, node = i;
    }
    TimingQueryMask = w->ConfigMask();
    uint32_t last = 0;
    double lapStart = -1;
    int finishes = 0;
    for (int step = 0; step < 20000 && finishes < 2; step++) {
        // The nearest node a little ahead of the last one.
        int nearest = node;
        best = 1e30;
        for (int k = -5; k <= 20; k++) {
            const int i = (node + k + path->mainCount) % path->mainCount;
            const double dx = Metres(path->mainNodes[i].x) - x, dy = Metres(path->mainNodes[i].y) - y;
            if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, nearest = i;
        }
        node = nearest;
        const PathNode& target = path->mainNodes[(node + 5) % path->mainCount];
        double turn = std::atan2(Metres(target.y) - y, Metres(target.x) - x) - heading;
        turn = std::remainder(turn, 2 * M_PI);
        const double limit = 1.0 / 12.0;
        heading += std::fmax(-limit, std::fmin(limit, turn));
        x += std::cos(heading);
        y += std::sin(heading);
        d.distance += 1.0;

        RayHit hit;
        const bool ground =
            GroundHitBelow(int32_t(std::lrint(x * kFix)), int32_t(std::lrint(y * kFix)), &hit);
        if (!ground || !SurfaceTypeIsRoad(HitSurfaceType(hit.material))) {
            d.offRoad++;
            continue;
        }
        const double err = std::fabs(Metres(hit.hitPoint.z) - Metres(path->mainNodes[node].z));
        if (err > d.worstHeightError) d.worstHeightError = err;
        if (hit.tag != last && hit.tag != 0) {
            d.codes.push_back(hit.tag);
            if (hit.tag == 1) {
                if (lapStart >= 0) d.lapDistance = d.distance - lapStart;
                lapStart = d.distance;
                finishes++;
            }
        }
        last = hit.tag;
    }
    TimingQueryMask = 0;
    return d;
}

}  // namespace

TEST(DefaultTrack, LoadsHeadlessWithItsRaceTables) {
    trackfix::LoadedTrack t("velkorring", "VE", 1);
    ASSERT_TRUE(t.opened);
    World* w = t.world;
    EXPECT_EQ(w->loadState, LOAD_IDLE);
    ASSERT_EQ(w->configurationCount, 2);
    EXPECT_EQ(w->materialCount, 6);
    EXPECT_GE(w->presetCount, 2);
    EXPECT_EQ(w->checkpointCount, 3);
    // A grid and a pit place for the largest field.
    EXPECT_EQ(w->startCount, RACE_PLAYER_SLOTS);
    EXPECT_EQ(w->pitCount, RACE_PLAYER_SLOTS);
    for (int i = 0; i < RACE_PLAYER_SLOTS; ++i) {
        StartPosition p;
        w->GetStartPosition(&p, i, 0, 1);
        RayHit ground{};
        ASSERT_TRUE(GroundHitBelow(p.x, p.y, &ground)) << "start " << i;
        ASSERT_NE(ground.material, nullptr) << "start " << i;
        EXPECT_STREQ(ground.material->name, "asphalt") << "start " << i;
        w->GetPitPosition(&p, i, nullptr, 0);
        ASSERT_TRUE(GroundHitBelow(p.x, p.y, &ground)) << "pit " << i;
        EXPECT_STREQ(ground.material->name, "pitlane") << "pit " << i;
    }
    EXPECT_TRUE(w->HasSpeedLimitZone());
    EXPECT_EQ(w->GetPitSpeedLimit(), 60);
    StartPosition pit;
    w->GetPitPosition(&pit, 0, nullptr, 0);
    EXPECT_NE(w->FindSpeedLimitZone(pit.x, pit.y), nullptr);

    // The lap: 3 to 5 km with its timing nodes found in lap order.
    const TrackPath* path = w->currentPath;
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(w->lapPath, path);
    float length = 0;
    for (int i = 0; i < path->mainCount; i++) length = std::fmax(length, path->mainNodes[i].distance);
    EXPECT_GT(length, 3000.0f);
    EXPECT_LT(length, 5000.0f);
    ASSERT_GE(path->finishNode, 0);
    const int f = path->finishNode, a = path->timingNodes[0], b = path->timingNodes[1];
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_LT((a - f + path->mainCount) % path->mainCount, (b - f + path->mainCount) % path->mainCount);
    EXPECT_GT(path->surfaceShare, 0.99f);

    // Elevation and banking: the road rises and falls, and somewhere its two
    // edges stand at different heights.
    double low = 1e9, high = -1e9, bank = 0;
    for (int i = 0; i < path->mainCount; i += 4) {
        const PathNode& n = path->mainNodes[i];
        low = std::fmin(low, Metres(n.z));
        high = std::fmax(high, Metres(n.z));
        const double rx = n.direction.y * 5.0, ry = -n.direction.x * 5.0;
        const int32_t lz = GroundSurfaceBelow(0, 0, 0, true);  // no game view: 0
        EXPECT_EQ(lz, 0);
        RayHit left, right;
        ASSERT_TRUE(GroundHitBelow(int32_t(n.x - rx * kFix), int32_t(n.y - ry * kFix), &left)) << i;
        ASSERT_TRUE(GroundHitBelow(int32_t(n.x + rx * kFix), int32_t(n.y + ry * kFix), &right)) << i;
        bank = std::fmax(bank, std::fabs(Metres(right.hitPoint.z) - Metres(left.hitPoint.z)));
    }
    EXPECT_GT(high - low, 10.0);
    EXPECT_GT(bank, 0.4);  // about 3 degrees over 10 m
}

TEST(DefaultTrack, APointSteeredAlongThePathLapsOnTheRoadThroughEveryTimingLine) {
    for (int configuration : {1, 2}) {
        trackfix::LoadedTrack t("velkorring", "VE", configuration);
        ASSERT_TRUE(t.opened);
        const Drive d = DriveOneLap(t.world);
        EXPECT_EQ(d.offRoad, 0) << configuration;
        EXPECT_LT(d.worstHeightError, 0.5) << configuration;
        const std::vector<uint32_t> lap = {1, 2, 3, 1};
        EXPECT_EQ(d.codes, lap) << configuration;
        EXPECT_GT(d.lapDistance, 3000.0) << configuration;
        EXPECT_LT(d.lapDistance, 5000.0) << configuration;
    }
}
