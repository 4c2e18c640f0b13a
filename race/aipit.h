#pragma once
// The computer drivers' lines through the pit lanes: a side line leaves the
// racing line at a join node, follows a side chain of the route path and
// returns at a rejoin node; and the pit box a driver stops in.
#include <cstdint>

#include "race/aiknowledge.h"

struct TrackPath;

// Side chain flag: the first node of a chain that a side line follows.
constexpr uint8_t PATH_NODE_SIDE_LINE_START = 8;

// Builds side line records from side chain 0 or 1 of the route path beside
// the fitted main line, for a car of half width halfWidth; *joinNode and
// *rejoinNode become the main line nodes where it leaves and returns.
// Result false (side left empty) when the chain has no starting node, or
// its ends lie beside no main node.
bool BuildSideLine(CarKnowledge* side, const CarKnowledge& main, TrackPath* path, int32_t chain,
                   float halfWidth, int32_t* joinNode, int32_t* rejoinNode);

// The pit box of a driver: its place in the race order (its slot index when
// the order has none for it, position < 0) modulo the world's boxes; -1
// without boxes.
int32_t PitBoxIndex(int32_t position, int32_t slotIndex, int32_t boxCount);

// ---- Driving into a pit box ------------------------------------------------------

// What a computer driver wants of the pit lane.
enum PitRequest : uint8_t {
    PIT_NONE = 0,
    PIT_DRIVE_THROUGH = 1,  // along the lane without stopping
    PIT_STOP_GO = 2,        // stop in a pit box for a stop-go penalty
    PIT_STOP = 3,           // stop in a pit box for fuel, tyres or repair
    PIT_TO_BOX = 4,         // to the player's own pit position, and stop there
};

// The driver's pit fields that the guidance reads and changes.
struct PitGuidanceState {
    uint8_t pitRequest;
    uint8_t pitBoxStage;  // 0 none, 1 approach .. 7 swerve back
    int32_t pitBoxIndex;
    int32_t pitPosition[2];   // 16.16 x, y: the own pit position, or the manoeuvre point
    Vec3f pitDirection;       // its direction, or the manoeuvre direction
    float pitStopOffset;      // metres from the car's reference point to where it stops
    float minTurningRadius;   // metres
    float throttleTarget;     // 0..1, in and out
    float brakeDeceleration;  // out: m/s² the brakes should give, 0 none
    Vec2f lineDirection;      // out: the direction steering follows
    bool stopped;             // out: the own pit position was reached
    bool replan;              // out: the side line's speed plan is to be made again
};

// What the guidance reads of the car and the world.
struct PitGuidanceInputs {
    FixVec point;            // P, the look-ahead point (16.16)
    const LineNode* target;  // T, the side line's target record
    float speed;             // m/s
    Vec3f forward;           // the car's forward axis
    bool inPitLane;
    int32_t pitLaneState;  // 4: released
    bool stoppedInBox;
    bool pitWorkInProgress;
    bool pitWorkDone;
    int32_t carClock, stopTime;  // hundredths of a second
    int32_t pitBoxCount;
    const FixVec* pitBoxes;
    bool firstStartPresent;
    float firstStartHeading;  // radians
    int32_t pitSpeedLimit;    // km/h, 255 none
};

// The lateral error (metres) of the look-ahead point while on a side line,
// with the speed targets, stages and request changed as the box or the own
// pit position demands.
float PitBoxGuidance(PitGuidanceState* s, const PitGuidanceInputs& in);
