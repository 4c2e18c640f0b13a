#pragma once
// A computer driver: one record per local AI player, which drives its car by
// writing the same inputs a human's controls produce. It loads the car's
// knowledge of the track (race/aiknowledge.h), plans the speeds along the
// racing line for the car (race/aispeedplan.h), and every 10 ms step aims a
// moment ahead on the line, holds the planned speed and picks its gear.
#include <cstdint>

#include "race/aiknowledge.h"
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
    uint8_t clutchSteps;            // steps the clutch stays held through a shift
    uint8_t handsOff;               // 1: the car's inputs are left to someone else (a script)
    uint8_t linesLoaded;            // 1 once LoadKnowledge succeeded for the current world
    uint32_t reverseStage;          // AI_REVERSE: 0 reversing, 1 pointing along the line, braking
    int32_t positionHistory[4][2];  // 16.16 x, y at the last four stuck checks, oldest first
    uint32_t delaySteps;
    float steeringRate;  // normalised steering per second
    float offset;        // metres across the line that the driver holds
    float offsetTarget;
    AITraffic traffic;  // passes, holds and obstacles (race/aitraffic.h)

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
    void ApplyControls(float dt);
    void Drive(float dt);
    void Replan();
    // Records the position of a stuck check. True when the car stayed within
    // 1/8 m of it over the three checks before; the history then starts
    // again so that the next three checks are negative.
    bool IsStuck(const FixVec& position);
    void StartReversing();
    void ResumeRacing();
    void ReverseStep();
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
