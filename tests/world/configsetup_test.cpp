#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/arrays.h"
#include "base/services.h"
#include "car/car.h"
#include "car/physics.h"
#include "layout_fixture.h"
#include "path_fixture.h"
#include "race/car_access.h"
#include "race/session.h"
#include "world/configsetup.h"
#include "world/layout.h"
#include "world/pathlocator.h"
#include "world/sceneryobjects.h"
#include "world/services.h"
#include "world/shapemesh.h"
#include "world/startgrid.h"
#include "world/world.h"

using pathfix::M;

namespace {

constexpr float kPi = 3.14159265358979f;

// A fixed collider with given bounds (metres); its sphere is the bounds'
// circumscribed circle at height 0.
class Collider : public WorldObject {
public:
    Collider(float x0, float x1, float y0, float y1) {
        boundXMin = int32_t(x0 * M), boundXMax = int32_t(x1 * M);
        boundYMin = int32_t(y0 * M), boundYMax = int32_t(y1 * M);
        x = centreX = int32_t((int64_t(boundXMin) + boundXMax) / 2);
        y = centreY = int32_t((int64_t(boundYMin) + boundYMax) / 2);
        centreZ = 0;
        radius = int32_t(std::hypot(x1 - x0, y1 - y0) / 2 * M);
    }
    bool Read(DataFile*, int32_t) override { return true; }
    void GetPosition(FixVec* p, float* h) override { GetPositionOnly(p, h); }
    void SetPosition(const FixVec* p, float) override { SetPositionOnly(p); }
    int GetType() override { return WOT_SHAPE_MESH; }
    void ComputeBounds() override {}
    bool IsStaticCollider() override { return true; }
};

// An object of a given type at a point (metres) with a cell radius; layout
// objects (type 4) are entered into the layout stand-in.
class PointObject : public WorldObject {
public:
    PointObject(int type, float px, float py, uint8_t r)
        : WorldObject(int32_t(px * M), int32_t(py * M)), type_(type) {
        cellRadius = r;
    }
    bool Read(DataFile*, int32_t) override { return true; }
    void GetPosition(FixVec* p, float* h) override { GetPositionOnly(p, h); }
    void SetPosition(const FixVec* p, float) override { SetPositionOnly(p); }
    int GetType() override { return type_; }
    void ComputeBounds() override {}

private:
    int type_;
};

class ConfigSetupTest : public ::testing::Test {
protected:
    ConfigSetupTest() : tw(2) {
        LayoutRoute = {};
        LayoutHasRoute = 0;
        CurrentRace = nullptr;
        PlacementOverride = 0;
        PhysicsVersion = 19;
        savedRaceLength = RaceLengthByte;
        w = tw.world;
    }
    ~ConfigSetupTest() override {
        LayoutRoute = {};
        LayoutHasRoute = 0;
        CurrentRace = nullptr;
        PlacementOverride = 0;
        RaceLengthByte = savedRaceLength;
    }

    template <typename T>
    T* Add(T* object) {
        w->AppendObject(object);
        return object;
    }
    // A layout object at (x, y) metres with the given view.
    LayoutObject* AddLayout(float px, float py, LayoutObjectView view, uint8_t r = 0) {
        return layoutfix::FromView(w, px, py, view, r);
    }
    SpeedZoneObject* AddZone(float px, float py, uint8_t limit, float halfWidth, uint32_t zoneFlags = 0) {
        SpeedZoneObject* z = Add(new SpeedZoneObject(int32_t(px * M), int32_t(py * M)));
        z->speedLimit = limit;
        z->halfWidth = halfWidth;
        z->zoneFlags = zoneFlags;
        z->ComputeBounds();
        return z;
    }

    pathfix::TestWorld tw;
    World* w;
    uint8_t savedRaceLength;
};

LayoutObjectView PositionView(int number, uint32_t extraFlags, float height, float heading) {
    return LayoutObjectView{LAYOUT_POSITION_OBJECT | extraFlags, number, 0, height, heading, false};
}

}  // namespace

TEST_F(ConfigSetupTest, PositionsComeFromGridsAndLayoutObjectsOfTheCurrentConfiguration) {
    // Layout objects first: the first of two with the same number wins, and
    // the grid fills only what is still free.
    AddLayout(10, 20, PositionView(2, LAYOUT_FIXED_HEADING, 1.5f, 0.5f));
    AddLayout(99, 99, PositionView(2, 0, 0.0f, 0.0f));
    AddLayout(30, 40, PositionView(5, LAYOUT_PIT_POSITION, -0.25f, 1.0f));
    AddLayout(50, 50, PositionView(49, 0, 0.0f, 0.0f));  // no such position
    AddLayout(60, 60, PositionView(0, 0, 0.0f, 0.0f));
    AddLayout(70, 70, LayoutObjectView{0, 3, 0, 0.0f, 0.0f, false});  // not a position object
    LayoutObject* other = AddLayout(80, 80, PositionView(7, 0, 0.0f, 0.0f));
    other->configMask = 1u << 2;  // only in configuration 2
    CurveObject* grid = Add(new CurveObject(0, 0));
    grid->columns = 2;
    grid->rows = 2;
    grid->heading = 0.25f;
    grid->ComputeBounds();
    CurveObject* pits = Add(new CurveObject(0, 100 * M));
    pits->gridFlags = GRID_PIT;
    pits->columns = 1;
    pits->rows = 1;
    pits->firstNumber = 9;
    pits->ComputeBounds();

    w->SetupConfiguration();

    const StartPosition& s2 = w->startPositions[1];
    EXPECT_EQ(s2.valid, 1);
    EXPECT_EQ(s2.fixedHeading, 1);
    EXPECT_EQ(s2.dropFromAbove, 1);
    EXPECT_EQ(s2.x, 10 * M);
    EXPECT_EQ(s2.y, 20 * M);
    EXPECT_EQ(s2.z, int32_t(1.5 * M));
    EXPECT_FLOAT_EQ(s2.heading, 0.5f);
    const StartPosition& p5 = w->pitPositions[4];
    EXPECT_EQ(p5.valid, 1);
    EXPECT_EQ(p5.fixedHeading, 0);
    EXPECT_EQ(p5.z, -M / 4);
    EXPECT_EQ(w->startPositions[6].valid, 0);  // the other configuration's object
    // Grid positions 1, 3, 4 (2 was taken), pit grid position 9.
    for (int i : {0, 2, 3}) {
        EXPECT_EQ(w->startPositions[i].valid, 1) << i;
        EXPECT_FLOAT_EQ(w->startPositions[i].heading, 0.25f);
    }
    EXPECT_EQ(w->pitPositions[8].valid, 1);
    EXPECT_EQ(w->startCount, 4);
    EXPECT_EQ(w->pitCount, 2);
    // The start orientation turns by start position 1's heading.
    EXPECT_FLOAT_EQ(w->startOrientation[0], std::cos(0.25f));
    EXPECT_FLOAT_EQ(w->startOrientation[1], -std::sin(0.25f));
    EXPECT_FLOAT_EQ(w->startOrientation[3], std::sin(0.25f));
    EXPECT_FLOAT_EQ(w->startOrientation[8], 1.0f);

    // A second set-up starts from clear tables; without a configuration no
    // object fills anything.
    w->configuration = 0;
    w->SetupConfiguration();
    EXPECT_EQ(w->startCount, 0);
    EXPECT_EQ(w->pitCount, 0);
    EXPECT_EQ(w->startPositions[1].valid, 0);
    EXPECT_EQ(w->currentPath, nullptr);
}

TEST_F(ConfigSetupTest, ZoneListsOrderAndLimits) {
    // Eight zones with limits, the widest first (equal widths: the later
    // one first); a ninth is not listed; a zone without a limit but with a
    // path point is only a second zone.
    const float widths[] = {10, 30, 20, 30, 5, 40, 15, 25};
    SpeedZoneObject* z[8];
    for (int i = 0; i < 8; i++) z[i] = AddZone(float(i * 100), 0, uint8_t(60 + i), widths[i]);
    SpeedZoneObject* ninth = AddZone(1000, 0, 30, 50);
    SpeedZoneObject* second = AddZone(2000, 0, 0, 10, 1);
    SpeedZoneObject* elsewhere = AddZone(3000, 0, 40, 10);
    elsewhere->configMask = 1u << 2;
    second->zoneFlags |= 2;  // cleared and set again by the set-up
    ninth->zoneFlags |= 2;   // cleared: it has no path point

    w->SetupConfiguration();

    ASSERT_EQ(w->zoneCount, 8);
    SpeedZoneObject* expected[] = {z[5], z[3], z[1], z[7], z[2], z[6], z[0], z[4]};
    for (int i = 0; i < 8; i++) EXPECT_EQ(w->zones[i], expected[i]) << i;
    ASSERT_EQ(w->secondZoneCount, 1);
    EXPECT_EQ(w->secondZones[0], second);
    EXPECT_EQ(second->lateralSlot, 255);  // the path has no nodes
    EXPECT_EQ(second->zoneFlags, 3u);
    EXPECT_EQ(ninth->zoneFlags, 0u);
    EXPECT_EQ(w->GetPitSpeedLimit(), 60);
    // The centre is the mean of the listed zones: x = 0 + 100 + ... + 700.
    EXPECT_EQ(w->zoneCentre[0], 350 * M);
    EXPECT_EQ(w->zoneCentre[1], 0);
    // The widest reach: zone 0 or 7 at 350 m plus its half diagonal.
    const float reach0 = 350 + std::hypot(5.0f, 10.0f), reach7 = 350 + std::hypot(5.0f, 25.0f);
    EXPECT_NEAR(w->zoneRadiusSquared, std::max(reach0, reach7) * std::max(reach0, reach7), 0.5f);
}

TEST_F(ConfigSetupTest, ZoneQueries) {
    SpeedZoneObject* a = AddZone(0, 0, 50, 10);  // 5 m long, 10 m wide either side
    SpeedZoneObject* b = AddZone(100, 0, 70, 10, 1);
    b->heading = kPi / 2;  // its length runs along y
    b->ComputeBounds();
    EXPECT_EQ(w->GetPitSpeedLimit(), 255);
    EXPECT_FALSE(w->HasSpeedLimitZone());
    EXPECT_EQ(w->FindSpeedLimitZone(0, 0), nullptr);
    w->SetupConfiguration();
    EXPECT_TRUE(w->HasSpeedLimitZone());
    EXPECT_EQ(w->GetPitSpeedLimit(), 50);

    struct Case {
        float x, y;
        SpeedZoneObject* zone;
    } cases[] = {
        {4.9f, 9.9f, a}, {5.1f, 0, nullptr},   {0, 10.1f, nullptr}, {100, 4.9f, b},
        {109.9f, 0, b},  {100, 5.1f, nullptr}, {500, 0, nullptr},  // outside the circle around the zones
    };
    for (const Case& c : cases) {
        EXPECT_EQ(w->FindSpeedLimitZone(int32_t(c.x * M), int32_t(c.y * M)), c.zone) << c.x << "," << c.y;
    }
    EXPECT_EQ(w->FindSecondZone(100 * M, 4 * M), b);
    EXPECT_EQ(w->FindSecondZone(0, 0), nullptr);

    // A layout that switches the zones off hides them from the race code,
    // but not from the world camera's second zones.
    LayoutRoute.zonesOff = 1;
    EXPECT_FALSE(w->HasSpeedLimitZone());
    EXPECT_EQ(w->FindSpeedLimitZone(0, 0), nullptr);
    EXPECT_EQ(w->FindSecondZone(100 * M, 4 * M), b);
}

TEST_F(ConfigSetupTest, SecondZoneIsLocatedOnThePath) {
    // A straight path up +y, 10 m between the limits: slots of 1.25 m.
    TrackPath* path = tw.Path(1);
    pathfix::LayStraight(path, 5, 10.0f, PATH_ROUTE | PATH_CLOSED_LAP);
    path->baseB.items = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
    path->baseB.items[0] = 1 | (0x24 << 16);  // object 1 visible from slots 2 and 5
    path->baseB.count = 1;
    SpeedZoneObject* on = AddZone(0, 15, 60, 10, 1);
    on->pathPoint = FixVec{int32_t(2.0f * M), 15 * M, 0};  // 7 m from the left limit: slot 5
    SpeedZoneObject* off = AddZone(0, 15, 60, 10, 1);
    off->pathPoint = FixVec{40 * M, 15 * M, 0};  // far right of the path

    w->SetupConfiguration();

    ASSERT_EQ(w->secondZoneCount, 1);
    EXPECT_EQ(w->secondZones[0], on);
    EXPECT_EQ(on->zoneFlags & 2u, 2u);
    EXPECT_EQ(on->lateralSlot, 5);
    ASSERT_NE(on->visibility, nullptr);
    EXPECT_EQ(on->visibility[1], 0x24);
    EXPECT_EQ(on->visibility[0], 0);
    EXPECT_EQ(off->zoneFlags & 2u, 0u);
    EXPECT_EQ(off->visibility, nullptr);
    EXPECT_EQ(w->zoneCount, 2);  // both are still speed-limit zones
}

TEST_F(ConfigSetupTest, ZoneMembersAreOrderedAheadOfTheFirstStartPosition) {
    AddZone(0, 0, 60, 50);
    AddZone(0, 0, 60, 50)->halfLength = 50;
    LayoutObjectView keep{0, 0, 7, 0.0f, 0.0f, true};
    LayoutObject* near = AddLayout(0, -10, keep);
    LayoutObject* far = AddLayout(10, 40, keep);
    LayoutObject* middle = AddLayout(-5, 20, keep);
    AddLayout(0, 30, LayoutObjectView{0, 0, 8, 0.0f, 0.0f, false});  // model not kept
    AddLayout(0, 300, keep);                                         // outside the zones
    // Without start position 1 every key is 0: each object goes before the
    // ones already listed.
    w->SetupConfiguration();
    ASSERT_EQ(w->zoneMemberCount, 3);
    EXPECT_EQ(w->zoneMembers[0], middle);
    EXPECT_EQ(w->zoneMembers[1], far);
    EXPECT_EQ(w->zoneMembers[2], near);

    // Start position 1 at the origin facing -x (heading pi/2): ahead is -x.
    AddLayout(0, 0, PositionView(1, 0, 0.0f, kPi / 2));
    w->SetupConfiguration();
    ASSERT_EQ(w->zoneMemberCount, 3);      // the position object is no kept model
    EXPECT_EQ(w->zoneMembers[0], middle);  // 5 m ahead
    EXPECT_EQ(w->zoneMembers[1], near);    // level with it
    EXPECT_EQ(w->zoneMembers[2], far);     // 10 m behind
}

TEST_F(ConfigSetupTest, GridAreaAndWorldCentre) {
    // Colliders at positive coordinates only: the box still starts at the
    // origin.
    Add(new Collider(100, 260, 50, 100));
    w->configuration = 0;
    w->SetupConfiguration();
    EXPECT_EQ(w->gridOrigin[0], 0);
    EXPECT_EQ(w->gridOrigin[1], 0);
    EXPECT_EQ(w->cellSize[0], 260 * M / 16);
    EXPECT_EQ(w->cellSize[1], 10 * M);  // 100 m / 16 is below the 10 m minimum
    EXPECT_EQ(w->gridFarCorner[0], 260 * M);
    EXPECT_EQ(w->gridFarCorner[1], 160 * M);
    EXPECT_EQ(w->worldCentre[0], 130 * M);
    EXPECT_EQ(w->worldCentre[1], 50 * M);
    EXPECT_EQ(w->worldHalfSize, 260 * M);

    // With a current path the area narrows to 20 m beyond its limits.
    w->configuration = 1;
    pathfix::LayStraight(tw.Path(1), 3, 10.0f, PATH_ROUTE);  // y 0..20, limits -5..5
    Add(new Collider(-1000, 1000, -1000, 1000));
    w->SetupConfiguration();
    EXPECT_EQ(w->gridOrigin[0], -25 * M);
    EXPECT_EQ(w->gridOrigin[1], 0);
    EXPECT_EQ(w->cellSize[0], 10 * M);  // 50 m wide
    EXPECT_EQ(w->cellSize[1], 10 * M);
    EXPECT_EQ(w->worldHalfSize, 1000 * M);  // the centre keeps the whole box
    EXPECT_EQ(RaceLengthByte, 1);           // a route without a closed lap is one lap

    // A band that differs left and right: up +y the right-hand side is +x,
    // so the area runs from 22 m left to 28 m right of the path.
    TrackPath* path = tw.Path(1);
    for (int i = 0; i < path->mainCount; i++) {
        path->mainNodes[i].leftLimit = -2.0f;
        path->mainNodes[i].rightLimit = 8.0f;
    }
    w->SetupConfiguration();
    EXPECT_EQ(w->gridOrigin[0], -22 * M);
}

TEST_F(ConfigSetupTest, LayoutStartPositionAndRunTimeStartObjects) {
    w->pitPositions[3] = StartPosition{1, 0, 1, 0, 3 * M, 4 * M, 0, 0.5f};
    w->startPositions[3] = StartPosition{1, 1, 1, 0, 7 * M, 8 * M, 0, 0.25f};
    w->startPositions[4] = StartPosition{1, 1, 1, 0, 9 * M, 9 * M, 0, 0.0f};
    StartPosition out;

    // Without a layout start: the world's positions, or a run-time start
    // object of that number (dropped from just above its height).
    AddLayout(11, 12, LayoutObjectView{LAYOUT_FIXED_HEADING, 5, MODEL_START_POSITION, 2.0f, 1.0f, false});
    w->runTimeObjectCount = 1;
    w->GetStartPosition(&out, 3, 0, 0);
    EXPECT_EQ(out.x, 7 * M);
    w->GetStartPosition(&out, 4, 0, 0);
    EXPECT_EQ(out.x, 11 * M);
    EXPECT_EQ(out.z, 2 * M);
    EXPECT_EQ(out.dropFromAbove, 0);
    EXPECT_EQ(out.fixedHeading, 1);
    EXPECT_FLOAT_EQ(out.heading, 1.0f);

    // A layout start position: slot 0 starts there, keeping the caller's
    // fixed-heading and reserved bytes; slot 3 starts on the pit position,
    // slot 5 (no pit position) on the start position.
    LayoutHasRoute = 1;
    LayoutRoute.start = FixVec{20 * M, 30 * M, M};
    LayoutRoute.startHeading = -1.0f;
    out = StartPosition{0, 1, 0, 9, 0, 0, 0, 0.0f};
    w->GetStartPosition(&out, 0, 0, 0);
    EXPECT_EQ(out.valid, 1);
    EXPECT_EQ(out.fixedHeading, 1);
    EXPECT_EQ(out.reserved, 9);
    EXPECT_EQ(out.dropFromAbove, 0);
    EXPECT_EQ(out.x, 20 * M);
    EXPECT_EQ(out.z, M);
    EXPECT_FLOAT_EQ(out.heading, -1.0f);
    PhysicsVersion = 17;
    w->GetStartPosition(&out, 0, 0, 0);
    EXPECT_EQ(out.dropFromAbove, 1);
    w->GetStartPosition(&out, 3, 0, 0);
    EXPECT_EQ(out.x, 3 * M);
    w->GetStartPosition(&out, 5, 0, 0);
    EXPECT_EQ(out.valid, 0);             // neither position 6 exists
    w->GetStartPosition(&out, 3, 0, 1);  // ignoring the layout
    EXPECT_EQ(out.x, 7 * M);
    PlacementOverride = 1;  // a joining player's car starts on the layout's position
    w->GetStartPosition(&out, 3, 0, 0);
    EXPECT_EQ(out.x, 20 * M);

    // Slots outside the table give an invalid position.
    for (int n : {-1, 48}) {
        for (int ignore : {0, 1}) {
            out.valid = 1;
            w->GetStartPosition(&out, n, 0, ignore);
            EXPECT_EQ(out.valid, 0) << n;
        }
        out.valid = 1;
        w->GetPitPosition(&out, n, nullptr, 0);
        EXPECT_EQ(out.valid, 0) << n;
    }
}

TEST_F(ConfigSetupTest, PitPositionsTurnTowardsTheRoad) {
    // A route up +y: road heading 0, the right-hand side is +x.
    pathfix::LayStraight(tw.Path(1), 5, 10.0f, PATH_ROUTE | PATH_CLOSED_LAP);
    w->SetupConfiguration();
    ASSERT_NE(w->routePath, nullptr);
    static RaceSession race;
    CurrentRace = race.Reset();
    std::unique_ptr<Car, void (*)(Car*)> carRecord(new Car, CarDestroy);
    PhysicsObject* car = carRecord.get();
    race.players[2].car = carRecord.get();
    race.playerCount = 3;
    PathLocator* locator = CarLocator(carRecord.get());

    struct Case {
        float x;
        uint8_t fixed;
        float heading;
    } cases[] = {
        {3.0f, 0, kPi / 6},    // right of the road
        {0.0f, 0, -kPi / 6},   // on the node's line
        {-3.0f, 0, -kPi / 6},  // left
        {3.0f, 1, 2.0f},       // fixed heading
    };
    for (const Case& c : cases) {
        w->pitPositions[0] = StartPosition{1, c.fixed, 0, 0, int32_t(c.x * M), 15 * M, 0, 2.0f};
        locator->Reset();
        CarClearLocatedFlag(carRecord.get());
        StartPosition out;
        w->GetPitPosition(&out, 0, car, 0);
        EXPECT_EQ(locator->node, 1) << c.x;
        EXPECT_TRUE(CarLocatedFlag(carRecord.get()));
        EXPECT_NEAR(out.heading, c.heading, 1e-6f) << c.x;
    }
    // Skipping the locating leaves an unlocated car's heading alone; without
    // a car nothing is turned.
    w->pitPositions[0].fixedHeading = 0;
    locator->Reset();
    CarClearLocatedFlag(carRecord.get());
    StartPosition out;
    w->GetPitPosition(&out, 0, car, 1);
    EXPECT_EQ(locator->node, -1);
    EXPECT_FALSE(CarLocatedFlag(carRecord.get()));
    EXPECT_FLOAT_EQ(out.heading, 2.0f);
    w->GetPitPosition(&out, 0, nullptr, 0);
    EXPECT_FLOAT_EQ(out.heading, 2.0f);
    // No pit position: the start position, with the car located there.
    w->startPositions[1] = StartPosition{1, 0, 1, 0, 0, 25 * M, 0, 0.75f};
    locator->Reset();
    w->GetPitPosition(&out, 1, car, 0);
    EXPECT_EQ(out.y, 25 * M);
    EXPECT_FLOAT_EQ(out.heading, 0.75f);
    EXPECT_EQ(locator->node, 2);
}

TEST_F(ConfigSetupTest, FindAreaTakesTheHighestAreaAtOrBelowThePoint) {
    // Two squares of two triangles each over the same ground (0..10 m): a
    // road (height 0, area 5) and a bridge (height 6, area 9), and a third
    // square beside them whose area is none.
    const int32_t v[][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {20, 0}, {20, 10}};
    for (int i = 0; i < 6; i++) w->areaVertices[i] = AreaVertex{v[i][0] * M, v[i][1] * M};
    w->areaVertexCount = 6;
    const AreaTriangle t[] =
        {
            {{0, 1, 2}, 9, 6.0f},   {{0, 2, 3}, 9, 6.0f},      {{0, 1, 2}, 5, 0.0f},
            {{0, 2, 3}, 5, 0.0f},   {{1, 4, 5}, 0xFFFF, 0.0f}, {{1, 5, 2}, 0xFFFF, 0.0f},
            {{0, 1, 400}, 7, 0.0f},  // names a vertex that does not exist
        };
    EXPECT_EQ(w->FindArea(FixVec{M, M, 0}), -1);  // no triangles
    std::memcpy(w->areaTriangles, t, sizeof t);
    w->areaTriangleCount = 7;
    struct Case {
        float x, y, z;
        int32_t area;
    } cases[] = {
        {2, 1, 1, 5},    // under the bridge
        {2, 1, 7, 9},    // on it
        {2, 1, 6, 9},    // exactly at its height
        {2, 1, -1, 5},   // below both: the last one found
        {10, 5, 1, 5},   // on the outer edge
        {5, 5, 1, 5},    // on the shared diagonal
        {15, 5, 1, -1},  // only the area without an id
        {-0.01f, 5, 1, -1},
    };
    for (const Case& c : cases) {
        const FixVec p{int32_t(c.x * M), int32_t(c.y * M), int32_t(c.z * M)};
        EXPECT_EQ(w->FindArea(p), c.area) << c.x << "," << c.y << "," << c.z;
    }
}

TEST_F(ConfigSetupTest, StaticCellsListCollidersThenPointObjects) {
    // The grid: 16 cells of 10 m from the origin each way.
    w->gridOrigin[0] = w->gridOrigin[1] = 0;
    w->cellSize[0] = w->cellSize[1] = 10 * M;
    w->BuildStaticCells();
    EXPECT_EQ(w->staticCells.block, nullptr);  // nothing to list
    EXPECT_EQ(w->drawRadius, 201 * M);

    Collider* a = Add(new Collider(5, 10, 5, 8));   // touches the border of columns 0 and 1
    Collider* b = Add(new Collider(12, 14, 1, 2));  // column 1, row 0
    Collider* hidden = Add(new Collider(0, 1, 0, 1));
    hidden->configMask = 1u << 2;
    PointObject* post = Add(new PointObject(WOT_LAYOUT, 25, 5, 100));  // 1 m square: column 2
    PointObject* panel = Add(new PointObject(WOT_POINT_LIST, 15, 15, 1));
    Add(new PointObject(WOT_LAYOUT, 35, 5, 0));        // no cell radius
    Add(new PointObject(WOT_SPEED_ZONE, 35, 5, 100));  // not a point object type
    w->BuildStaticCells();

    const StaticObjectCells& sc = w->staticCells;
    ASSERT_NE(sc.block, nullptr);
    EXPECT_EQ(sc.blockCount, 5);
    struct Case {
        int row, column, colliders, points;
    } cases[] = {{0, 0, 1, 0}, {0, 1, 2, 0}, {0, 2, 0, 1}, {1, 1, 0, 1}, {1, 0, 0, 0}, {0, 3, 0, 0}};
    for (const Case& c : cases) {
        const StaticCell& cell = sc.cells[c.row][c.column];
        EXPECT_EQ(cell.colliderCount, c.colliders) << c.row << "," << c.column;
        EXPECT_EQ(cell.pointCount, c.points) << c.row << "," << c.column;
    }
    // Colliders of every cell first, in cell and object order, then the
    // point objects.
    WorldObject* expected[] = {a, a, b, post, panel};
    for (int i = 0; i < 5; i++) EXPECT_EQ(sc.block[i], expected[i]) << i;
    EXPECT_EQ(sc.cells[0][1].colliderFirst, 1u);
    EXPECT_EQ(sc.cells[0][2].pointFirst, 3u);
    EXPECT_EQ(sc.cells[1][1].pointFirst, 4u);
    // Draw radius: the farthest collider reach from the world centre (0, 0)
    // plus 200 m.
    const double reachB = std::hypot(13.0, 1.5) + std::hypot(2.0, 1.0) / 2;
    EXPECT_NEAR(w->drawRadius / 65536.0, reachB + 200.0, 1e-3);
}

TEST_F(ConfigSetupTest, CheckpointsBoundsAndReconfiguration) {
    ShapeMeshObject* s1 = Add(new ShapeMeshObject());
    s1->checkpointNumber = 3;
    s1->checkpointMask = 1u << 2;  // configuration 2 only
    ShapeMeshObject* s2 = Add(new ShapeMeshObject());
    s2->checkpointNumber = 2;
    s2->checkpointMask = 1u << 1;
    w->CountCheckpoints();
    EXPECT_EQ(w->checkpointCount, 2);
    w->configuration = 2;
    w->CountCheckpoints();
    EXPECT_EQ(w->checkpointCount, 3);
    w->variant = VARIANT_OPEN;
    w->CountCheckpoints();
    EXPECT_EQ(w->checkpointCount, 0);

    // Reconfiguring computes the bounds of the other objects and sets up
    // the configuration.
    w->variant = 0;
    w->configuration = 1;
    SpeedZoneObject* z = Add(new SpeedZoneObject(0, 0));
    CurveObject* grid = Add(new CurveObject(0, 0));
    w->ReconfigureObjects(0);
    EXPECT_NE(z->flags & WOF_BOUNDS_SET, 0);
    EXPECT_NE(grid->flags & WOF_BOUNDS_SET, 0);
    EXPECT_EQ(s1->flags & WOF_BOUNDS_SET, 0);
    EXPECT_EQ(w->zoneCount, 1);
    EXPECT_EQ(w->startCount, 48);
}

TEST_F(ConfigSetupTest, MapCircleFromAllPaths) {
    // Configuration 1: a straight up +y to 100 m (limits -5..5); 2: a
    // circle of 1000 m, a closed-lap route.
    pathfix::LayStraight(tw.Path(1), 11, 10.0f, 0);
    pathfix::LayCircle(tw.Path(2), 64, 1000.0f, PATH_ROUTE);
    w->SetMapCircleFromPaths();
    EXPECT_NEAR(TrackMapCircle.radius / 65536.0, 1004.0, 0.1);
    EXPECT_NEAR(TrackMapCircle.x / 65536.0, 0.0, 0.1);

    // The small path alone: at least 500 m about the box middle, which
    // includes the origin.
    tw.Path(2)->Clear();
    w->SetMapCircleFromPaths();
    EXPECT_EQ(TrackMapCircle.radius, 500 * M);
    EXPECT_EQ(TrackMapCircle.x, 0);
    EXPECT_EQ(TrackMapCircle.y, 50 * M);

    // The eighth track takes only closed-lap routes.
    char saved[WORLD_SHORT_NAME_BYTES];
    std::memcpy(saved, TrackCodes[7], sizeof saved);
    std::memcpy(TrackCodes[7], "TW", 3);
    pathfix::LayStraight(tw.Path(1), 11, 100.0f, PATH_ROUTE);  // 1000 m, not a lap
    w->SetMapCircleFromPaths();
    EXPECT_EQ(TrackMapCircle.radius, 500 * M);
    EXPECT_EQ(TrackMapCircle.y, 0);
    std::memcpy(TrackCodes[7], saved, sizeof saved);
}

TEST_F(ConfigSetupTest, CameraListsAndObjectCache) {
    TrackCameraObject* empty = Add(new TrackCameraObject(0, 0));
    TrackCameraObject* filmed = Add(new TrackCameraObject(0, 0));
    filmed->cameraList.items = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
    filmed->cameraList.items[0] = 0;
    filmed->cameraList.count = 1;
    Add(new SpeedZoneObject(0, 0));
    EXPECT_EQ(w->GetCameraList(1), &filmed->cameraList);
    EXPECT_EQ(w->GetCameraList(0), nullptr);
    (void)empty;
    for (int index : {-1, 2, 3, 100000}) EXPECT_EQ(w->GetCameraList(index), nullptr) << index;

    w->runTimeObjectCount = 1;
    std::unique_ptr<uint8_t[]> cache(new uint8_t[PATH_VISIBILITY_OBJECTS]);
    EXPECT_EQ(w->InitObjectCache(cache.get()), -1);
    EXPECT_EQ(cache[0], 0);
    EXPECT_EQ(cache[1], 0);
    EXPECT_EQ(cache[2], 255);
    EXPECT_EQ(cache[PATH_VISIBILITY_OBJECTS - 1], 255);
}
