#pragma once
// A computer driver: one record per local AI player, which drives its car by
// writing the same inputs a human's controls produce. It loads the car's
// knowledge of the track (race/aiknowledge.h), plans the speeds along the
// racing line for the car (race/aispeedplan.h), and every 10 ms step aims a
// moment ahead on the line, holds the planned speed and picks its gear.
#include <cstdint>

#include "race/aiknowledge.h"
#include "race/aipit.h"
#include "race/aispeedplan.h"
#include "race/aitraffic.h"
#include "world/pathlocator.h"

class Car;

enum AIState : uint32_t {
    AI_WAIT_START = 1,
    AI_PIT_START = 2,
    AI_DRIVING = 3,
    AI_IN_LAP = 4,
    AI_PULL_OVER = 5,
    AI_REVERSE = 6,
    AI_STOPPED = 7,
};

// The grip factor of the speed plan per skill level 0..4.
extern const float AISkillGrip[5];

struct AIDriver {
    Car* car;  // not owned
    uint32_t state;
    int32_t knowledgeConfiguration;
    int32_t knowledgeVariant;
    PathLocator locator;
    CarKnowledge mainLine;
    KnowledgeCar knowledgeCar;  // the car's values the speed plan reads
    float throttleTarget, steerTarget, brakeTarget;
    Vec3f lineDirection;
    float lookAheadTime;
    uint8_t skill;
    uint8_t shiftHold;
    uint8_t shiftTargetGear;
    uint8_t currentSpan;
    uint8_t waitForEngine;          // after an up-shift: the throttle waits for the engine to come down
    uint8_t handsOff;               // 1: the car's inputs are left to someone else (a script)
    uint8_t linesLoaded;            // 1 once LoadKnowledge succeeded for the current world
    uint32_t reverseStage;          // AI_REVERSE: 0 reversing, 1 pointing along the line, braking
    int32_t positionHistory[4][2];  // 16.16 x, y at the last four stuck checks, oldest first
    uint32_t delaySteps;
    float steeringRate;  // normalised steering per second
    float offset;        // metres across the line that the driver holds
    float offsetTarget;
    AITraffic traffic;  // passes, holds and obstacles (race/aitraffic.h)

    // ---- pit lanes and stops (race/aipitstop.cpp)
    CarKnowledge sideLines[2];  // through side chains 1 and 2 of the route path
    int32_t sideJoinNode[2];    // main line node where each side line leaves
    int32_t sideRejoinNode[2];  // and where it returns
    int32_t sideLineRecord;     // the record of the side line being driven
    int32_t pitBoxIndex;        // pit position used as the box of a stop
    int32_t pitPosition[3];     // 16.16: the own pit position, or a manoeuvre point
    Vec3f pitDirection;         // its direction, or the manoeuvre direction
    float minTurningRadius;     // m
    float pitStopOffset;        // m the stopping point lies short of the pit position
    float pitSpeedLimit;        // m/s, just under the lowest speed-limit zone's
    uint16_t runStartLap;       // race lap count + 1 when the last pit stop was decided
    uint8_t sideLineCount;      // side lines built: 0, 1 or 2
    uint8_t currentLine;        // 0 the main line, 1 or 2 a side line
    uint8_t pitRequest;         // PitRequest
    uint8_t pitBoxStage;        // 0 none, 1 approach .. 7 swerve back
    uint8_t ownPitOnSideLine2;  // the own pit position lies on side line 2
    uint8_t stopSideChosen;     // AI_PULL_OVER: 1 once the road side to stop at is chosen
    uint8_t stopSide;           // 0 the left limit, 1 the right limit

    explicit AIDriver(uint8_t skill);
    ~AIDriver();
    AIDriver(const AIDriver&) = delete;
    AIDriver& operator=(const AIDriver&) = delete;

    // Mode 0 a grid start, 1 a start out of the pit with a random delay, 2 a
    // pit start after 1 s.
    void Reset(int mode);
    void Update(float dt);
    void SetState(uint32_t s);
    void Abandon();
    bool LoadKnowledge();
    void SetBrakeForDeceleration(float deceleration);
    void ShiftUp();
    void ShiftDown();
    void StopGears();  // the gears of the stop step
    void ApplyControls(float dt);
    void Drive(float dt);
    // The speed plan of the main line for the car, its grip scaled by the
    // car's condition (1 for a sound car).
    void Replan(float conditionFactor = 1.0f);
    // Records the position of a stuck check. True when the car stayed within
    // 1/8 m of it over the three checks before; the history then starts
    // again so that the next three checks are negative.
    bool IsStuck(const FixVec& position);
    void StartReversing();
    void ResumeRacing();
    void ReverseStep();
    // Puts a car that soft ground holds back onto the racing line at its
    // node, its engine running; nothing while another car is there.
    void ResetOntoLine();

    // ---- pit lanes and stops (race/aipitstop.cpp)
    // The side lines through the pit lanes beside the loaded main line,
    // planned for the car.
    void BuildSideLines();
    void PlanSideLine(int line, float conditionFactor);
    // The car condition: true when a pit stop is needed; *factor (when
    // asked) 0.5..1, the share of grip the car still has.
    bool CheckCarCondition(float* factor);
    // The car crossed the finish line after a lap / the split checkpoint
    // it expected next.
    void OnLap();
    void DecidePitStop(int checkpoint);
    // After the main line node advanced to n: takes the side line of a
    // pending pit request at its join node.
    void EnterSideLine(int32_t n);
    // The target on the side line for the look-ahead point; false when the
    // side line ended here and the main line is driven again.
    bool SideLineTarget(const FixVec& point, LineNode* target);
    // The lateral error on the side line, with the speed targets, the pit
    // stages and the line direction steering follows (out).
    float PitGuidance(const FixVec& point, const LineNode& target, Vec3f* direction);
    // The pit lane speed: the limiter on in the pit lane, off outside it,
    // and the target speed held under the pit speed limit there.
    float PitLaneSpeed(float targetSpeed);
    // The race plan: start fuel for the race from the line's fuel use,
    // sent when it changed, and the fuel line shown.
    void SendRacePlan(int slotIndex, bool practice);
    // The end of a pit start: driving, on the pit lane's side line from the
    // record nearest the car when there is one.
    void LeavePit();
    // AI_PULL_OVER while not faster than the plan (*e >= 0): steers to the
    // road side away from the racing line and brakes gently to a stop there;
    // true when it set the brake. A path that asks for straight stops, a
    // standing car or a car too fast (*e < 0, the side forgotten) leave the
    // braking to the caller, with *e = -v for a straight stop.
    bool PullOver(int32_t node, float v, float dt, float* e);
    void ClearPitState();
};

// The start delay of Reset mode 1 for a random draw r: 100 to 3376 steps.
uint32_t AIPitStartDelay(uint16_t r);
// The reaction delay at the start lights for a random draw r: 10 to 35 steps.
uint32_t AIReactionDelay(uint16_t r);

// Creates the drivers of the race's local AI players that have a car but no
// driver yet (ready for a grid start) and steps every driver once. Called
// by the game view once per simulation step, before the physics step.
void UpdateAIDrivers(float dt);
// Every driver of the race prepares a new start (mode as AIDriver::Reset).
void ResetAIDrivers(int mode);
// The checkpoint crossing of a slot's car, for its computer driver: the
// checkpoint (1 the line, 2.. the splits), the split the car expected and
// the laps it had completed before the crossing (the car's own counts).
void AIDriverOnCheckpoint(int slotIndex, int checkpoint, int expected, int lapsBefore);
