#pragma once
// How a computer driver deals with the other cars on the road: a per-step
// scan of the cars around and ahead that builds a free corridor across the
// racing line, plans passes on a clear side or holds the driver behind a car
// it cannot pass, and moves the driver's lateral offset toward the chosen
// one at a limited rate; on the pit lane and on the in-lap, an obstacle scan
// that brakes for cars in front. Also the driver's throttle as far as the
// driven wheels can take it.
//
// Distances are metres, speeds m/s. A car's lateral position is its signed
// place across the route path (positive to the right of the path
// direction); the racing line's offset at a node is the main line record's.
#include <cstdint>

#include "base/types.h"
#include "car/services.h"  // RACE_PLAYER_SLOTS

struct AIDriver;
struct CarKnowledge;
struct ContactPoint;
struct LineNode;
struct TrackPath;

// A route path with this flag has no traffic handling on it.
constexpr uint32_t PATH_NO_TRAFFIC = 1u << 1;

// What a driver keeps of one other car, per slot index of the race.
struct AICarRecord {
    int32_t recheckSteps;  // steps until this car is examined again
    uint32_t passing;      // 1 while a pass of this car is planned
    float passingOffset;   // metres from the racing line at which to pass
};

// The traffic fields of a driver.
struct AITraffic {
    uint32_t held;                          // 1 while traffic holds the driver back or its passes conflict
    uint32_t laneBlocked;                   // 1 when the lane at the current offset is blocked ahead
    float speedCap;                         // m/s; AI_FREE_SPEED_CAP when no car ahead limits the speed
    uint32_t scanIndex;                     // slot index of the car under examination
    Vec3f scanVector;                       // metres from the own car to that car
    float scanDistance;                     // length of the scan vector
    bool (*laneZone)(const FixVec& point);  // a point in a speed-limit zone: no lane to pass in
    float passSpeedCap;            // m/s: the speed of the slowest car being passed from its own lane
    uint8_t obstacleRecheckSteps;  // steps until the next obstacle scan
    uint8_t obstacleBrakeLevel;    // braking wanted for an obstacle, hundredths of g (0..200)
    uint8_t pad[2];
    AICarRecord cars[RACE_PLAYER_SLOTS];
};

constexpr float AI_FREE_SPEED_CAP = 200.0f;  // m/s, far above any car's top speed

// What the traffic code reads of one car.
struct TrafficCar {
    uint8_t present;  // the slot has a car
    uint8_t own;      // the car of the driver that looks
    uint8_t pad[2];
    FixVec position;          // 16.16, the body's reference position
    FixVec referencePoint;    // 16.16, the car's reference point
    int32_t node;             // route path node of the car's own locator, -1 none
    float lateral;            // metres across the route path
    float speed;              // m/s
    Vec3f velocity;           // m/s
    Vec3f forward, right;     // unit axes
    float frontEnd, rearEnd;  // metres along the car from its centre (the rear one negative)
    float boxHalfWidth;       // half width of the body box
    float halfWidth;          // the car's half width
    float radius;             // bounding radius
    float longitudinalG;      // longitudinal acceleration in g
    int32_t gear;             // 0 reverse, 1 neutral
    int32_t pointCount;       // contact points
    const ContactPoint* points;
    Mat3f orientation;  // body to world, for the contact points
};

// The car of a race slot as the traffic code sees it (present 0 without a
// car); own when its driver is the given one.
void TrafficCarOfSlot(int slotIndex, const AIDriver* driver, TrafficCar* out);

// The per-step part of the driving step: held, blocked and the speed cap
// reset, then (on the main line of a route path without PATH_NO_TRAFFIC)
// the traffic scan over the race's cars.
void TrafficStep(AIDriver* ai, bool onMainLine);
// The traffic scan over a table of cars (indexed by slot), on path with the
// driver's main line.
void TrafficScan(AIDriver* ai, const TrackPath* path, const TrafficCar& own, const TrafficCar* cars,
                 int32_t count);
// Examines the car of slot index i, ahead within 100 m: may plan a pass,
// hold the driver and lower the speed cap.
void ConsiderCarAhead(AIDriver* ai, const TrackPath* path, const TrafficCar& own, const TrafficCar& other,
                      int32_t i);

constexpr int LANE_BLOCKED = 1;
constexpr int LANE_CLEAR = 2;
// Whether a car of half width halfWidth at offset metres from line can drive
// on for horizon seconds at speed from start node without leaving the path's
// limits (less a margin), nor entering a speed-limit zone (the pit lane that
// the limits take in) where inZone says a point lies in one: LANE_CLEAR or
// LANE_BLOCKED.
int LaneClearAhead(const TrackPath* path, const CarKnowledge& line, int32_t startNode, float offset,
                   float halfWidth, float speed, float horizon,
                   bool (*inZone)(const FixVec& point) = nullptr);

// The obstacle scan and braking of the pit lane and the in-lap, over the
// race's cars.
void BrakeForObstacles(AIDriver* ai);
void BrakeForObstaclesAmong(AIDriver* ai, int32_t nodeCount, const TrafficCar& own, const TrafficCar* cars,
                            int32_t count);
// Looks at one other car: result the steps until it is looked at again;
// *level (hundredths of g) is raised when the car is an obstacle.
int ObstacleBrakeLevel(const TrafficCar& own, const TrafficCar& other, int32_t nodeCount, uint8_t* level);

// ---- The throttle ------------------------------------------------------------------

// What the throttle choice reads of the car (SI units).
struct ThrottleInputs {
    float speed;                 // m/s
    float engineSpeed;           // rad/s
    float shiftUpSpeed;          // rad/s
    float shiftLightStartSpeed;  // rad/s
    float torque;                // full-throttle torque at the engine speed, N m
    float frictionTorque;        // at the engine speed, N m (not positive)
    float torqueBoost;           // the turbo's boost ratio
    float drivetrainFactor;      // share of the engine's power that reaches the wheels
    float effectiveMass;         // kg
    float rearShare;             // static weight share of the rear axle
    float grip;                  // the skill's grip factor
    float lookAhead;             // s
    Vec2f travel;                // unit travel direction (horizontal)
    Vec2f lineDirection;         // unit direction of the target record
    float yawRateSquared;        // |angular velocity|², (rad/s)²
    int32_t drivenAxles;         // bit 1 the rear axle, bit 2 the front axle
    int32_t wheelCount;
    struct Wheel {
        int32_t axle;  // 0 rear, 1 front
        uint8_t inContact;
        float slip, peakSlip, driveTorque;
    } wheels[5];
};

// The throttle target for a speed error e (m/s, above 0) at the target
// record T: what the driven wheels can put down, closed while they spin.
float TractionThrottle(const CarKnowledge& line, const LineNode& T, float e, const ThrottleInputs& in);
// The same for the driver's car.
float DriverThrottle(const AIDriver& ai, const LineNode& T, float e);
