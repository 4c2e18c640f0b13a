// A generated car on the generated default track: placed on the grid it
// rests on the road, driven along the path by a simple steering law it laps
// on the road through every timing line with its lap timed, and driven into
// the wall beside the road it is stopped by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "car/car_fixture.h"
#include "car/impacts.h"
#include "car/physics_fixture.h"
#include "car/worldstep.h"
#include "net/flow.h"
#include "race/car_access.h"
#include "race/progress.h"
#include "scene/effects.h"
#include "world/collision.h"
#include "world/material.h"
#include "world/pathlocator.h"
#include "world/track_fixture.h"

namespace {

constexpr double kFix = 65536.0;
double Metres(int32_t v) { return v / kFix; }

// Figures of the driver's plan for a road saloon: the sideways grip it
// trusts in corners, the braking it plans with, and its top speed.
constexpr double kCornerGrip = 6.0;      // m/s^2
constexpr double kPlannedBraking = 4.5;  // m/s^2
constexpr double kTopSpeed = 34.0;       // m/s
constexpr int kPlanNodes = 70;           // nodes (2 m apart) looked ahead for corners

// The track loaded, one car in race slot 0 on start position 1, located
// on the path, in a physics list of its own.
struct TrackScene {
    trackfix::LoadedTrack track{"velkorring", "VE", 1};
    std::unique_ptr<Car> car;
    carfx::RaceSlots race;
    PhysicsObjectList list{};
    bool viewWas = GameViewFlags.exists;

    TrackScene() {
        GameViewFlags.exists = true;  // the ground queries answer in game
        ClearImpactTables();
        SetActivePhysicsList(&list);
        car.reset(carfx::LoadCar("MEL"));
        if (!track.opened || !car) return;
        race.Put(0, car.get(), 5);
        race->laps = 0;
        race->hotLapTiming = 1;  // every lap is timed
        ClearOutgoingBundle();
    }
    ~TrackScene() {
        ClearActivePhysicsList();
        GameViewFlags.exists = viewWas;
    }
    World* world() { return track.world; }
    const TrackPath* path() { return track.world->currentPath; }
    PathLocator* locator() { return CarLocator(car.get()); }

    void PlaceAt(const FixVec& p, float heading) {
        CarPlaceOnTrack(car.get(), p, heading);
        list.Add(car.get());
        RaceSearchPathAgain(0);
    }
    void PlaceOnGrid(int position) {
        StartPosition start;
        world()->GetStartPosition(&start, position, 0, 0);
        PlaceAt(FixVec{start.x, start.y, start.z}, start.heading);
    }
    void Step() {
        WorldPhysicsStep(&list, 0);
        race->Step();
    }
};

// Full throttle, the brake, the shifts the car asks for (a press of the
// shift input with the clutch pressed over the change), and steering by
// angle.
struct Driver {
    Car* car;
    int shiftSteps = 0;
    int shiftBy = 0;
    void Start() { carfx::StartInFirstGear(car); }
    // Positive angles (rad) turn left.
    void Steer(double angle) {
        const double lock = car->setup->maxSteeringLock * M_PI / 180.0;
        const double f = std::clamp(angle / lock, -1.0, 1.0);
        car->inputs[INPUT_STEER] = uint16_t(std::lrint(32768.0 - f * 32767.0));
    }
    void Pedals(double throttle, double brake) {
        car->inputs[INPUT_SHIFT_UP] = car->inputs[INPUT_SHIFT_DOWN] = 0;
        if (shiftSteps > 0) {
            if (--shiftSteps == 5) car->inputs[shiftBy > 0 ? INPUT_SHIFT_UP : INPUT_SHIFT_DOWN] = 1;
            car->inputs[INPUT_CLUTCH] = 65535;
            car->inputs[INPUT_THROTTLE] = 0;
            car->inputs[INPUT_BRAKE] = uint16_t(std::lrint(brake * 65535.0));
            return;
        }
        car->inputs[INPUT_CLUTCH] = 0;
        car->inputs[INPUT_THROTTLE] = uint16_t(std::lrint(throttle * 65535.0));
        car->inputs[INPUT_BRAKE] = uint16_t(std::lrint(brake * 65535.0));
        const float w = car->engine.engineSpeed;
        const int g = car->gear;
        if (car->AutoShiftDecision(w) == 2) {
            shiftBy = 1, shiftSteps = 10;
        } else if (g > 2 && w < 0.45f * car->engine.maxPowerSpeed &&
                   w * car->gearRatios[g - 1] / car->gearRatios[g] < 0.85f * car->engine.maxPowerSpeed) {
            shiftBy = -1, shiftSteps = 10;
        }
    }
};

// Steps along the path from node i by about metres (nodes wrap on the lap).
int NodeAhead(const TrackPath* p, int i, double metres) {
    double gone = 0;
    while (gone < metres) {
        const int j = (i + 1) % p->mainCount;
        const double dx = Metres(p->mainNodes[j].x - p->mainNodes[i].x);
        const double dy = Metres(p->mainNodes[j].y - p->mainNodes[i].y);
        gone += std::sqrt(dx * dx + dy * dy);
        i = j;
    }
    return i;
}

// The speed to hold at node i: the slowest corner of the next stretch,
// reached with the planned braking.
double SpeedPlan(const TrackPath* p, int i) {
    double v = kTopSpeed;
    for (int k = 0; k < kPlanNodes; k++) {
        const PathNode& a = p->mainNodes[(i + k) % p->mainCount];
        const PathNode& b = p->mainNodes[(i + k + 2) % p->mainCount];
        const double turn =
            std::fabs(std::atan2(a.direction.x * b.direction.y - a.direction.y * b.direction.x,
                                 a.direction.x * b.direction.x + a.direction.y * b.direction.y));
        const double curvature = turn / 4.0;  // two nodes of 2 m
        const double corner = curvature > 1e-4 ? std::sqrt(kCornerGrip / curvature) : kTopSpeed;
        v = std::min(v, std::sqrt(corner * corner + 2.0 * kPlannedBraking * 2.0 * k));
    }
    return v;
}

// One step of the driver: aims at the path centre 12 to 25 m ahead and
// holds the planned speed.
void Drive(TrackScene& s, Driver& d) {
    Car& c = *s.car;
    const TrackPath* p = s.path();
    const int node = std::max(s.locator()->node, 0);
    const double ahead = std::clamp(8.0 + 0.5 * c.speed, 12.0, 25.0);
    const PathNode& t = p->mainNodes[NodeAhead(p, node, ahead)];
    const double dx = Metres(t.x - c.referencePosition.x), dy = Metres(t.y - c.referencePosition.y);
    const Vec3f X = Vec3f{c.orientation.m[0][0], c.orientation.m[1][0], c.orientation.m[2][0]};
    const Vec3f Y = Vec3f{c.orientation.m[0][1], c.orientation.m[1][1], c.orientation.m[2][1]};
    const double side = dx * X.x + dy * X.y, along = dx * Y.x + dy * Y.y;
    const double alpha = std::atan2(-side, along);  // left positive
    const double dist = std::sqrt(dx * dx + dy * dy);
    d.Steer(std::atan(2.0 * c.wheelbase * std::sin(alpha) / dist));
    const double err = SpeedPlan(p, node) - c.speed;
    if (err >= 0)
        d.Pedals(std::min(1.0, 0.3 + 0.4 * err), 0.0);
    else
        d.Pedals(0.0, std::min(1.0, -0.25 * err));
}

TEST(TrackLap, ACarPlacedOnTheGridRestsOnTheRoad) {
    TrackScene s;
    ASSERT_TRUE(s.track.opened);
    ASSERT_TRUE(s.car);
    s.PlaceOnGrid(0);
    EXPECT_GE(s.locator()->node, 0);
    for (int i = 0; i < 150; i++) s.Step();
    Car& c = *s.car;
    EXPECT_LT(c.speed, 0.1f);
    // Every wheel on the asphalt, the body level with the road under it.
    RayHit ground;
    ASSERT_TRUE(GroundHitBelow(c.referencePosition.x, c.referencePosition.y, &ground));
    for (int w = 0; w < c.wheelCount; w++) {
        EXPECT_TRUE(c.wheels[w].inContact) << w;
        EXPECT_EQ(c.wheels[w].surfaceIndex, 0) << w;
    }
    const double height = Metres(c.referencePosition.z - ground.hitPoint.z);
    EXPECT_GT(height, 0.0);
    EXPECT_LT(height, 1.0);
    EXPECT_GT(std::fabs(Metres(ground.hitPoint.z)), 0.5);  // the road is not at the plane's height
}

TEST(TrackLap, AGeneratedSaloonLapsTheDefaultTrackOnTheRoadThroughEveryTimingLine) {
    TrackScene s;
    ASSERT_TRUE(s.track.opened);
    ASSERT_TRUE(s.car);
    s.PlaceOnGrid(0);
    ASSERT_GE(s.locator()->node, 0);
    Car& c = *s.car;
    for (int i = 0; i < 100; i++) s.Step();
    Driver d{&c};
    d.Start();
    ASSERT_EQ(c.engine.running, 1);

    std::vector<uint32_t> splits;  // the car's next split after every change
    uint32_t next = c.nextSplit;
    int offRoad = 0, airborne = 0, steps = 0;
    float fastest = 0;
    const int nodes = s.path()->mainCount;
    int lastNode = s.locator()->node, nodesPassed = 0;
    for (; steps < 40000 && c.lapsCompleted < 1; steps++) {
        Drive(s, d);
        s.Step();
        fastest = std::max(fastest, c.speed);
        int touching = 0;
        for (int w = 0; w < c.wheelCount; w++) {
            const CarWheel& wh = c.wheels[w];
            if (!wh.inContact) continue;
            touching++;
            if (wh.surfaceIndex != 0 && wh.surfaceIndex != 1) offRoad++;  // asphalt or kerb
        }
        if (touching == 0) airborne++;
        if (c.nextSplit != next) splits.push_back(next = c.nextSplit);
        // Nodes moved on (a move of half the lap or more would be backwards).
        const int node = s.locator()->node, on = ((node - lastNode) % nodes + nodes) % nodes;
        if (on < nodes / 2) nodesPassed += on;
        lastNode = node;
    }
    EXPECT_EQ(c.lapsCompleted, 1) << "after " << steps << " steps at node " << s.locator()->node;
    EXPECT_EQ(offRoad, 0);
    EXPECT_EQ(airborne, 0);
    // The line starts the lap, the two splits follow in order, the line ends it.
    const std::vector<uint32_t> order = {2, 3, 4, 2};
    EXPECT_EQ(splits, order);
    EXPECT_GE(nodesPassed, nodes);
    // A lap of about 4 km at a saloon's pace, timed by the car and by the race.
    EXPECT_GT(c.lastLapTime, 100 * 100);
    EXPECT_LT(c.lastLapTime, 300 * 100);
    EXPECT_EQ(s.race->players[0].race.laps, 1);
    EXPECT_EQ(s.race->players[0].race.bestLap, uint32_t(c.lastLapTime));
    EXPECT_GT(fastest, 25.0f);
    EXPECT_EQ(c.dentCount, 0) << "a clean lap on the road dents nothing";
    printf("lap %d.%02d s, top speed %.1f km/h\n", c.lastLapTime / 100, c.lastLapTime % 100, fastest * 3.6f);
}

// A straight stretch of the lap away from the pit lane: the node whose
// neighbours 40 nodes either way point the same way, at least 800 m on.
int StraightNode(const TrackPath* p) {
    for (int i = 400; i < p->mainCount - 200; i++) {
        const PathNode& a = p->mainNodes[i - 40];
        const PathNode& b = p->mainNodes[i + 40];
        if (a.distance > 800.0f && a.direction.x * b.direction.x + a.direction.y * b.direction.y > 0.99999f)
            return i;
    }
    return -1;
}

TEST(TrackLap, ACarSentSidewaysIntoTheTrackWallIsStoppedByIt) {
    TrackScene s;
    ASSERT_TRUE(s.track.opened);
    ASSERT_TRUE(s.car);
    const TrackPath* p = s.path();
    const int i = StraightNode(p);
    ASSERT_GE(i, 0);
    const PathNode& n = p->mainNodes[i];
    // The right of the lap, and the ground 9 m out from the centre line.
    const double rx = n.direction.y, ry = -n.direction.x;
    const double startSide = 9.0;
    const FixVec from{n.x + int32_t(std::lrint(startSide * rx * kFix)),
                      n.y + int32_t(std::lrint(startSide * ry * kFix)), 0};
    RayHit ground;
    ASSERT_TRUE(GroundHitBelow(from.x, from.y, &ground));
    // The run-off ends at the foot of the wall: the last ground found going
    // out sideways in 0.1 m steps.
    double wallSide = startSide;
    for (RayHit h; wallSide < 60.0; wallSide += 0.1) {
        if (!GroundHitBelow(n.x + int32_t(std::lrint((wallSide + 0.1) * rx * kFix)),
                            n.y + int32_t(std::lrint((wallSide + 0.1) * ry * kFix)), &h))
            break;
    }
    EXPECT_GT(wallSide, 20.0);
    EXPECT_LT(wallSide, 30.0);

    // The car faces the wall from 9 m beside the centre line and is sent at
    // it at 15 m/s, rolling, its engine off.
    const float heading = float(std::atan2(-rx, ry));
    s.PlaceAt(from, heading);
    Car& c = *s.car;
    for (int k = 0; k < 50; k++) s.Step();
    c.velocity = Vec3f{float(15.0 * rx), float(15.0 * ry), 0.0f};
    for (int w = 0; w < c.wheelCount; w++)
        c.wheels[w].spinSpeed = 15.0f / c.axles[c.wheels[w].axleIndex].tyreRadius;
    double reach = 0;
    int wallContacts = 0;
    for (int k = 0; k < 300; k++) {
        s.Step();
        const double side = startSide + Metres(c.referencePosition.x - from.x) * rx +
                            Metres(c.referencePosition.y - from.y) * ry;
        reach = std::max(reach, side);
        for (int q = 0; q < c.pointCount; q++) {
            const ContactPoint& pt = c.points[q];
            if (pt.contactKind && pt.probe.material && pt.probe.material->kind == 9) wallContacts++;
        }
    }
    printf("wall at %.1f m, the car's centre reached %.2f m, %d wall contacts\n", wallSide, reach,
           wallContacts);
    EXPECT_GT(wallContacts, 0);
    // It got there, and the wall held it: its centre stays a half car
    // length short of the wall, and it is not driving on into it.
    EXPECT_GT(reach, wallSide - 3.5);
    EXPECT_LT(reach, wallSide - 1.0);
    EXPECT_LT(c.velocity.x * rx + c.velocity.y * ry, 0.5);
    EXPECT_GT(c.orientation.m[2][2], 0.8f);  // on its wheels
}

// The car placed facing the wall 9 m out from the centre line of a
// straight and sent at it, rolling, at the given speed for 3 s; the deepest
// dent it took.
int DeepestDentAfterWallRun(float speed, int* dentCount) {
    TrackScene s;
    if (!s.track.opened || !s.car) return -1;
    const TrackPath* p = s.path();
    const int i = StraightNode(p);
    if (i < 0) return -1;
    const PathNode& n = p->mainNodes[i];
    const double rx = n.direction.y, ry = -n.direction.x;
    const FixVec from{n.x + int32_t(std::lrint(9.0 * rx * kFix)), n.y + int32_t(std::lrint(9.0 * ry * kFix)),
                      0};
    s.PlaceAt(from, float(std::atan2(-rx, ry)));
    Car& c = *s.car;
    for (int k = 0; k < 50; k++) s.Step();
    EXPECT_EQ(c.dentCount, 0);  // settling on the run-off dents nothing
    c.velocity = Vec3f{float(speed * rx), float(speed * ry), 0.0f};
    for (int w = 0; w < c.wheelCount; w++)
        c.wheels[w].spinSpeed = speed / c.axles[c.wheels[w].axleIndex].tyreRadius;
    for (int k = 0; k < 300; k++) s.Step();
    int deepest = 0;
    for (int d = 0; d < c.dentCount; d++) {
        deepest = std::max<int>(deepest, c.dents[d].depth);
        // The dent pushes the body in, away from the wall ahead: backwards.
        EXPECT_LT(UnpackDentDirection(c.dents[d].direction).y, 0.0f);
        EXPECT_LT(c.dents[d].point, c.pointCount);
    }
    *dentCount = c.dentCount;
    return deepest;
}

TEST(TrackLap, AHardWallStrikeDentsTheCarAndAGentleTouchDoesNot) {
    int gentleDents = 0, hardDents = 0;
    const int gentle = DeepestDentAfterWallRun(2.0f, &gentleDents);
    const int hard = DeepestDentAfterWallRun(25.0f, &hardDents);
    printf("2 m/s: %d dents, deepest %d; 25 m/s: %d dents, deepest %d\n", gentleDents, gentle, hardDents,
           hard);
    ASSERT_GE(gentle, 0);
    EXPECT_EQ(gentleDents, 0);
    EXPECT_GT(hardDents, 0);
    EXPECT_GT(hard, 20);  // some 0.1 m or more of a 2.6 m wheelbase
}

TEST(TrackLap, TheDrawnWorldStepGathersTheShadowListsOfCarsAndOfNothingElse) {
    TrackScene s;
    ASSERT_TRUE(s.track.opened);
    ASSERT_TRUE(s.car);
    s.PlaceOnGrid(0);
    StartPosition other;
    s.world()->GetStartPosition(&other, 1, 0, 0);
    RayHit ground;
    ASSERT_TRUE(GroundHitBelow(other.x, other.y, &ground));
    PhysicsObject box;
    fixture::BoxShape shape;  // 1 x 1 x 0.8 m, 0.4 m up
    shape.hz = 0.4f;
    shape.density = 50.0f;
    ASSERT_TRUE(fixture::BuildBox(&box, shape, FixVec{other.x, other.y, ground.hitPoint.z + 26214}));
    s.list.Add(&box);
    ReleaseCarShadowList(s.car.get());
    ReleaseCarShadowList(&box);
    WorldPhysicsStep(&s.list, 0);  // a step of a frame that still runs others: not drawn
    EXPECT_EQ(GetCarShadowList(s.car.get()), nullptr) << "nothing gathered for an undrawn step";
    WorldPhysicsStep(&s.list, 2);  // the frame's only step, drawn after it
    const CarShadowList* list = GetCarShadowList(s.car.get());
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->count, 0) << "the road under the car";
    EXPECT_EQ(GetCarShadowList(&box), nullptr) << "a box casts no gathered shadow";
    s.list.Remove(&box);
    ReleaseCarShadowList(s.car.get());
}

}  // namespace
