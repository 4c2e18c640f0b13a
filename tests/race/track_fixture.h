#pragma once
// A race on a closed circle of 16 nodes (radius 50 m, counter-clockwise
// from (50, 0)): the line at node 0 and one split at node 8; cars are
// driven round it step by step.
#include <cmath>

#include "race/racecontrol.h"
#include "race_fixture.h"
#include "world/path_fixture.h"
#include "world/sceneryobjects.h"

namespace racefix {

constexpr float kRadius = 50.0f;

class TrackRaceTest : public RaceTest {
protected:
    TrackRaceTest() : tw(1) {
        pathfix::LayCircle(tw.Path(1), 16, kRadius, 0);
        tw.Select(1, true);
        tw.Path(1)->finishNode = 0;
        tw.Path(1)->timingNodes[0] = 8;
        tw.world->checkpointCount = 2;
        race->startSeconds = 0;
    }
    ~TrackRaceTest() override {
        tw.world->zoneCount = 0;
        delete zone;
    }
    // Puts the car at angle a (radians) round the circle, lateral metres
    // outside it, moving at speed m/s along the path (negative: backwards).
    static void Place(Car* car, double a, float speed, float lateral = 0.0f) {
        const double r = kRadius + lateral;
        car->referencePosition = FixVec{int32_t(std::lrint(r * std::cos(a) * 65536.0)),
                                        int32_t(std::lrint(r * std::sin(a) * 65536.0)), 0};
        car->velocity = Vec3f{float(-std::sin(a)) * speed, float(std::cos(a)) * speed, 0.0f};
    }
    // One step of the race and of the packet flow (which counts the step).
    void Step() {
        // The world step counts each car's own steps, which its lap timing reads.
        for (int i = 0; i < race->playerCount; ++i)
            if (Car* car = race->players[i].car) ++car->stepCounter;
        race->Step();
        Play();
    }
    // Drives every car (angle, speed in m/s) for steps steps.
    void Drive(int steps, double* angles, const float* speeds) {
        for (int s = 0; s < steps; ++s) {
            for (int i = 0; i < race->playerCount; ++i) {
                angles[i] += speeds[i] * 0.01 / kRadius;
                Place(race->players[i].car, angles[i], speeds[i]);
            }
            Step();
        }
    }
    // A pit lane speed-limit zone (80 km/h) of 40 x 10 m around (x, y).
    void AddZone(float x, float y) {
        zone = new SpeedZoneObject(int32_t(x * 65536.0f), int32_t(y * 65536.0f));
        zone->halfLength = 20.0f;
        zone->halfWidth = 5.0f;
        zone->speedLimit = 80;
        zone->ComputeBounds();
        tw.world->zones[0] = zone;
        tw.world->zoneCount = 1;
        tw.world->zoneCentre[0] = zone->x;
        tw.world->zoneCentre[1] = zone->y;
        tw.world->zoneRadiusSquared = 1e6f;
    }

    pathfix::TestWorld tw;
    SpeedZoneObject* zone = nullptr;
};

}  // namespace racefix
