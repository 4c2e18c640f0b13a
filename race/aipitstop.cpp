// The computer driver in the pit lane: when it decides to pit (penalties,
// the car's condition, fuel, a required stop), taking the side line through
// the lane at its join node, following it under the pit speed limit with the
// pit limiter on, the stop in a pit box or at the own pit position, and the
// way back onto the racing line; the end-of-session in-lap; the race plan.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/services.h"
#include "car/car.h"
#include "race/aidriver.h"
#include "race/car_access.h"
#include "race/racecontrol.h"
#include "race/services.h"
#include "race/session.h"
#include "world/path.h"
#include "world/pathlocator.h"
#include "world/pathprobe.h"
#include "world/world.h"

namespace {

constexpr float kPi = 3.14159265f;
// Side lines are planned below the skill's grip: the lane is narrow and
// the car must keep to it.
constexpr float kSideLineGrip = 0.8f;
// In qualifying a run lasts this many laps on a closed lap, one on an open
// route; then the car leaves the track.
constexpr int kQualifyingRunLapsClosed = 3;
constexpr int kQualifyingRunLapsOpen = 1;
// A required stop is made when this few laps are left.
constexpr int kRequiredStopLapsLeft = 3;
// Misalignment a wheel may have unnoticed (rad), and the misalignment that
// counts as a whole unit of the condition score.
constexpr float kToeAllowance = kPi * 0.005f;
constexpr float kToeUnit = kPi / 8.0f;
// A wheel worn at this level needs a stop.
constexpr int kTyreWornLevel = 70;
// A worn-through wheel weighs this much in the condition score.
constexpr float kDestroyedWheelScore = 2.0f;
// The condition factor falls by this much per unit of score, at most by half.
constexpr float kConditionSlope = 0.25f;
constexpr float kConditionFloor = 0.5f;
// The steering lock that serves when the setup gives none (degrees), and the
// wheelbase of a car that reports none (m).
constexpr float kFallbackLockDegrees = 30.0f;
constexpr float kFallbackWheelbase = 2.5f;
// The stopping point of a car lies this far short of its reference point
// when the car gives no front axle position (m).
constexpr float kFallbackStopOffset = 1.0f;
// The lowest pit speed limit a driver plans for (km/h): a zone limit of 0 or
// 1 would leave no speed to drive the lane at.
constexpr int kLowestPitLimitKmh = 2;
// Path flag: drivers run no traffic scan and pull over by braking straight.
constexpr uint32_t kPathStraightStops = 1u << 1;
// Pulling over: a gentle stop (m/s²), below this speed (m/s) the car is
// standing, and the room (m) kept inside the path's limit besides the car's
// half width.
constexpr float kPullOverDeceleration = 3.0f;
constexpr float kStandingSpeed = 0.1f;
constexpr float kPullOverMargin = 0.5f;

PlayerSlot* SlotOf(const AIDriver* ai, int* index) {
    if (!CurrentRace || !ai->car) return nullptr;
    return CurrentRace->PlayerByCar(ai->car, index);
}

// The valid pit positions of the world in order: the pit boxes of a stop.
int PitBoxes(FixVec* boxes) {
    const World* w = CurrentWorld;
    int n = 0;
    if (!w) return 0;
    for (int i = 0; i < WORLD_MAX_STARTS; ++i) {
        const StartPosition& p = w->pitPositions[i];
        if (p.valid) boxes[n++] = FixVec{p.x, p.y, p.z};
    }
    return n;
}

int PitBoxCount() {
    FixVec boxes[WORLD_MAX_STARTS];
    return PitBoxes(boxes);
}

// The laps of the race when they are known (not an hours race), else -1.
int KnownRaceLaps(const RaceSession* race) {
    if (race->laps == 0 || race->laps >= LAPS_CODE_FIRST_HOURS) return -1;
    return race->LapCount();
}

}  // namespace

void AIDriver::ClearPitState() {
    currentLine = 0;
    pitRequest = PIT_NONE;
    pitBoxStage = 0;
    pitBoxIndex = 0;
    runStartLap = 0;
    ownPitOnSideLine2 = 0;
    sideLineRecord = 0;
}

void AIDriver::PlanSideLine(int line, float conditionFactor) {
    if (line < 0 || line >= sideLineCount || !sideLines[line].nodes) return;
    CarKnowledge& side = sideLines[line];
    side.car = &knowledgeCar;
    side.UpdateFromCar();
    side.PlanSpeeds(false, AISkillGrip[skill] * kSideLineGrip * conditionFactor, sideRejoinNode[line], false,
                    mainLine.nodes, WorldPitSpeedLimit(), InWorldSpeedLimitZone);
}

void AIDriver::BuildSideLines() {
    sideLines[0].Clear();
    sideLines[1].Clear();
    sideLineCount = 0;
    TrackPath* path = PathWorldRoutePath();
    if (path && mainLine.nodes && car) {
        const float half = car->halfWidth > 0.1f ? car->halfWidth : 0.9f;
        if (path->side1Count > 0) {
            if (BuildSideLine(&sideLines[0], mainLine, path, 0, half, &sideJoinNode[0], &sideRejoinNode[0]))
                sideLineCount = 1;
            else
                sideLines[0].Clear();
        }
        if (sideLineCount == 1 && path->side2Count > 0) {
            if (BuildSideLine(&sideLines[1], mainLine, path, 1, half, &sideJoinNode[1], &sideRejoinNode[1]))
                sideLineCount = 2;
            else
                sideLines[1].Clear();
        }
        for (int i = 0; i < sideLineCount; ++i) PlanSideLine(i, 1.0f);
    }
    // A lock of 0 would give no turning circle at all: the car's usual lock
    // serves instead.
    float lockDegrees = car && car->setup ? float(car->setup->maxSteeringLock) : kFallbackLockDegrees;
    if (!(lockDegrees > 0.0f)) lockDegrees = kFallbackLockDegrees;
    const float wheelbase = car && car->wheelbase > 0.5f ? car->wheelbase : kFallbackWheelbase;
    minTurningRadius = wheelbase / std::sin(lockDegrees * kPi / 180.0f);
    const float front = car ? std::fabs(car->axlePosition[1]) : 0.0f;
    pitStopOffset = front > 0.1f ? front : kFallbackStopOffset;
    int limit = WorldPitSpeedLimit() & 255;
    if (limit < kLowestPitLimitKmh) limit = kLowestPitLimitKmh;
    pitSpeedLimit = float(limit - 1) / 3.6f;
}

bool AIDriver::CheckCarCondition(float* factor) {
    float score = 0.0f;
    bool need = false;
    const int wheels = car && car->wheels ? car->wheelCount : 0;
    for (int i = 0; i < wheels; ++i) {
        const CarWheel& w = car->wheels[i];
        score += std::fmax(0.0f, std::fabs(w.toeOffset) - kToeAllowance) / kToeUnit;
        if (w.destroyed) {
            score += kDestroyedWheelScore;
            need = true;
        } else if (CarWheel::IsWorn(&w, kTyreWornLevel)) {
            need = true;
        }
    }
    if (factor) *factor = 1.0f - std::fmin(kConditionFloor, score * kConditionSlope);
    return need || score >= 1.0f;
}

void AIDriver::OnLap() {
    const TrackPath* path = PathWorldRoutePath();
    const bool closed = path && (path->flags & PATH_CLOSED_LAP);
    int index = 0;
    const PlayerSlot* slot = SlotOf(this, &index);
    if (!slot) return;
    if (state == AI_DRIVING) {
        const int runLaps = int(slot->race.laps) - int(runStartLap);
        const bool runOver = RaceStateWord() == 2 &&
                             runLaps >= (closed ? kQualifyingRunLapsClosed : kQualifyingRunLapsOpen);
        if (slot->race.finished || car->finished || runOver) SetState(closed ? AI_IN_LAP : AI_PULL_OVER);
    } else if (state == AI_IN_LAP && pitRequest != PIT_TO_BOX) {
        // On its way to its own pit the driver does not pull over: the line
        // may lie in the pit lane before the pit.
        const uint16_t r = NextSharedRandom();
        delaySteps = 100u + (uint32_t(r) >> 2) / 10u;
    }
}

void AIDriver::DecidePitStop(int checkpoint) {
    World* world = CurrentWorld;
    RaceSession* race = CurrentRace;
    if (!world || !race || !sideLineCount || pitRequest != PIT_NONE) return;
    if (checkpoint < 1 || checkpoint != world->GetCheckpointCount()) return;
    int index = 0;
    PlayerSlot* slot = SlotOf(this, &index);
    if (!slot) return;
    const CarRaceState& st = slot->race;
    if (state == AI_IN_LAP) {
        if (world->pitCount <= 0) return;
        const int own = slot->desc.gridPosition;
        if (own >= WORLD_MAX_STARTS || !world->pitPositions[own].valid) return;
        const StartPosition& p = world->pitPositions[own];
        // Our pit positions carry no second-lane mark: the own pit is on
        // the first pit lane.
        ownPitOnSideLine2 = 0;
        pitPosition[0] = p.x;
        pitPosition[1] = p.y;
        pitPosition[2] = p.z;
        // A pit position's heading is the way a car placed there faces.
        pitDirection = Vec3f{-std::sin(p.heading), std::cos(p.heading), 0.0f};
        pitRequest = PIT_TO_BOX;
        return;
    }
    if (state != AI_DRIVING) return;
    pitBoxIndex = 0;
    // Only a penalty that can be served now sends the driver in: one given
    // during the lap becomes servable at the line, and the line may lie in
    // the pit lane, where a car driving through keeps it unservable.
    if (st.penalty == PENALTY_DRIVE_THROUGH_NOW) {
        pitRequest = PIT_DRIVE_THROUGH;
        return;
    }
    const int laps = KnownRaceLaps(race);
    const bool lastLap = race->IsRace() && laps > 0 && int(st.laps) >= laps - 1;
    if (PitBoxCount() == 0 || lastLap) return;
    if (st.penalty == PENALTY_STOP_GO_NOW) {
        pitRequest = PIT_STOP_GO;
        return;
    }
    auto stop = [&]() {
        pitRequest = PIT_STOP;
        runStartLap = uint16_t(st.laps + 1);
    };
    if (CheckCarCondition(nullptr)) {
        stop();
        return;
    }
    // Fuel: the line's use per lap, or the car's own average when larger
    // (a car that has not yet finished a counted lap has none).
    float perLap = mainLine.fuelPerLap;
    if (car->countedLaps > 0) perLap = std::fmax(perLap, car->fuelUsedTotal / float(car->countedLaps));
    const TrackPath* path = PathWorldRoutePath();
    const PathLocator* loc = CarLocator(car);
    if (path && path->mainCount > 0 && loc->node >= 0 && path->finishNode >= 0) {
        const int32_t N = path->mainCount;
        const int32_t d = ((path->finishNode - loc->node) % N + N) % N;
        if (NeedsFuelStop(car->fuel, perLap, d, N)) {
            stop();
            return;
        }
    }
    // A required stop not yet made, near the end of the race.
    if (race->IsRace() && (SessionFlagsWord() & SESSION_PIT_STOP_REQUIRED) && race->laps >= 2 &&
        st.pitStops == 0 && laps > 0) {
        int c = st.laps;
        if (race->orderCount > 0) c = std::max(c, int(race->players[race->order[0]].race.laps));
        if (laps - c <= kRequiredStopLapsLeft) stop();
    }
}

void AIDriver::EnterSideLine(int32_t n) {
    if (pitRequest == PIT_NONE || currentLine != 0 || sideLineCount == 0) return;
    int s = 0;
    if (sideLineCount == 2) s = pitRequest == PIT_TO_BOX ? (ownPitOnSideLine2 ? 1 : 0) : 1;
    if (n != sideJoinNode[s]) return;
    currentLine = uint8_t(s + 1);
    sideLineRecord = 0;
    float f = 1.0f;
    CheckCarCondition(&f);
    PlanSideLine(s, f);
    if (pitRequest == PIT_STOP_GO || pitRequest == PIT_STOP) {
        pitBoxStage = 1;
        int index = 0;
        SlotOf(this, &index);
        int position = -1;
        if (CurrentRace) {
            for (int k = 0; k < CurrentRace->orderCount; ++k)
                if (CurrentRace->order[k] == index) position = k;
        }
        const int32_t box = PitBoxIndex(position, index, PitBoxCount());
        pitBoxIndex = box < 0 ? 0 : box;
    }
}

bool AIDriver::SideLineTarget(const FixVec& point, LineNode* target) {
    const int line = currentLine - 1;
    if (line < 0 || line >= sideLineCount || !sideLines[line].nodes) {
        currentLine = 0;
        return false;
    }
    const CarKnowledge& side = sideLines[line];
    auto ahead = [&](const LineNode& r) {
        return (float(int64_t(point.x) - r.point.x) * r.direction.x +
                float(int64_t(point.y) - r.point.y) * r.direction.y) /
               65536.0f;
    };
    if (sideLineRecord < 0) sideLineRecord = 0;
    if (sideLineRecord < side.nodeCount && ahead(side.nodes[sideLineRecord]) > 0.0f) ++sideLineRecord;
    if (sideLineRecord >= side.nodeCount) {
        // The end of the side line: back on the racing line.
        if (pitRequest != PIT_TO_BOX) pitRequest = PIT_NONE;
        pitBoxStage = 0;
        currentLine = 0;
        sideLineRecord = 0;
        offset = offsetTarget = 0.0f;
        return false;
    }
    const LineNode& r = side.nodes[sideLineRecord];
    *target = r;
    if (sideLineRecord > 0) {
        const LineNode& prev = side.nodes[sideLineRecord - 1];
        const float b = ahead(r), a = ahead(prev);
        if (b < 0.0f && a > 0.0f) LineNode::Interpolate(target, prev, r, a / (a - b), true);
    }
    return true;
}

float AIDriver::PitGuidance(const FixVec& point, const LineNode& target, Vec3f* direction) {
    int index = 0;
    PlayerSlot* slot = SlotOf(this, &index);
    PitGuidanceState s;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.pitRequest = pitRequest;
    s.pitBoxStage = pitBoxStage;
    s.pitBoxIndex = pitBoxIndex;
    s.pitPosition[0] = pitPosition[0];
    s.pitPosition[1] = pitPosition[1];
    s.pitDirection = pitDirection;
    s.pitStopOffset = pitStopOffset;
    s.minTurningRadius = minTurningRadius;
    s.throttleTarget = throttleTarget;
    PitGuidanceInputs in;
    std::memset(static_cast<void*>(&in), 0, sizeof in);
    FixVec boxes[WORLD_MAX_STARTS];
    in.point = point;
    in.target = &target;
    in.speed = car->speed;
    in.forward = CarForward(car);
    if (slot) {
        const CarRaceState& st = slot->race;
        in.inPitLane = st.pitLaneState != PIT_LANE_OUT;
        in.pitLaneState = st.pitLaneState;
        // Race control holds the car at its pit for the work, or for the
        // stop of a penalty, until it moves off.
        in.pitWorkInProgress = st.pitLaneState == PIT_LANE_WORK ||
                               (st.pitLaneState == PIT_LANE_DONE && !st.stopReported);
        in.pitWorkDone = st.pitLaneState == PIT_LANE_DONE;
        in.carClock = int32_t(st.carClock);
        in.stopTime = int32_t(st.pitStopStart);
    }
    in.stoppedInBox = CarAtRest(car);
    in.pitBoxCount = PitBoxes(boxes);
    in.pitBoxes = boxes;
    if (CurrentWorld) {
        const StartPosition& first = CurrentWorld->startPositions[0];
        in.firstStartPresent = first.valid != 0;
        in.firstStartHeading = first.heading;
    }
    in.pitSpeedLimit = WorldPitSpeedLimit();
    const float e = PitBoxGuidance(&s, in);
    pitRequest = s.pitRequest;
    pitBoxStage = s.pitBoxStage;
    pitPosition[0] = s.pitPosition[0];
    pitPosition[1] = s.pitPosition[1];
    pitDirection = s.pitDirection;
    throttleTarget = s.throttleTarget;
    if (s.brakeDeceleration > 0.0f) SetBrakeForDeceleration(s.brakeDeceleration);
    if (s.replan) {
        float f = 1.0f;
        CheckCarCondition(&f);
        PlanSideLine(currentLine - 1, f);
    }
    if (s.stopped) SetState(AI_STOPPED);
    *direction = Vec3f{s.lineDirection.x, s.lineDirection.y, 0.0f};
    return e;
}

void AIDriver::LeavePit() {
    SetState(AI_DRIVING);
    if (sideLineCount == 0 || !car) return;
    // Our pit positions are all on the first pit lane.
    const int line = 0;
    const CarKnowledge& side = sideLines[line];
    if (!side.nodes || side.nodeCount <= 0) return;
    const FixVec& p = car->referencePosition;
    int32_t nearest = 0;
    double best = 0.0;
    for (int32_t i = 0; i < side.nodeCount; ++i) {
        const double dx = double(side.nodes[i].point.x) - p.x, dy = double(side.nodes[i].point.y) - p.y;
        const double d = dx * dx + dy * dy;
        if (i == 0 || d < best) {
            best = d;
            nearest = i;
        }
    }
    currentLine = uint8_t(line + 1);
    sideLineRecord = nearest;
    pitRequest = PIT_NONE;
    pitBoxStage = 0;
    offset = offsetTarget = 0.0f;
}

bool AIDriver::PullOver(int32_t node, float v, float dt, float* e) {
    const TrackPath* path = PathWorldRoutePath();
    if (!path || (path->flags & kPathStraightStops) || v < kStandingSpeed || node < 0 ||
        node >= mainLine.nodeCount || node >= path->mainCount) {
        *e = -v;
        return false;
    }
    if (*e < 0.0f) {
        stopSideChosen = 0;
        return false;
    }
    // Where a stop at the pull-over deceleration ends, and the road side
    // there away from the racing line.
    const float stopDistance = (v / kPullOverDeceleration) * v * 0.5f;
    const int32_t N = mainLine.nodeCount;
    int32_t k = node;
    float run = 0.0f;
    for (int32_t i = 0; i < N && run < stopDistance; ++i) {
        run += mainLine.nodes[k].length;
        k = k + 1 < N ? k + 1 : 0;
    }
    const PathNode& at = path->mainNodes[k];
    const float line = mainLine.nodes[k].offset;
    if (!stopSideChosen) {
        stopSideChosen = 1;
        stopSide = at.rightLimit - line >= line - at.leftLimit ? 1 : 0;
    }
    // The limit, less the car's half width and a margin, as an offset
    // from the racing line.
    const float keep = (car->halfWidth > 0.1f ? car->halfWidth : 0.9f) + kPullOverMargin;
    float side = stopSide ? at.rightLimit - keep : at.leftLimit + keep;
    if (stopSide ? side < line : side > line) side = line;
    offsetTarget = side - line;
    offset += (offsetTarget - offset) * dt / (v / kPullOverDeceleration);
    SetBrakeForDeceleration(kPullOverDeceleration);
    return true;
}

float AIDriver::PitLaneSpeed(float targetSpeed) {
    const PlayerSlot* slot = SlotOf(this, nullptr);
    const bool inLane = slot && slot->race.pitLaneState != PIT_LANE_OUT;
    // The limiter is on while the car is in the pit lane (the car then keeps
    // its own speed under the lane's limit) and off as soon as it is out:
    // its switch is pressed while its state differs from that (the car acts
    // on the press, once).
    if (car->carFlags & CARF_PIT_LIMITER) car->inputs[INPUT_PIT_LIMITER] = inLane != (car->pitLimiter != 0);
    if (inLane && targetSpeed > pitSpeedLimit) return pitSpeedLimit;
    return targetSpeed;
}

void AIDriver::SendRacePlan(int slotIndex, bool practice) {
    RaceSession* race = CurrentRace;
    if (!race || slotIndex < 0 || slotIndex >= race->playerCount) return;
    PlayerSlot& slot = race->players[slotIndex];
    if (!mainLine.nodes && !LoadKnowledge()) return;
    const TrackPath* path = PathWorldRoutePath();
    FuelPlanContext ctx{};
    ctx.pathPresent = path && path->mainCount > 0;
    ctx.closedLap = path && (path->flags & PATH_CLOSED_LAP);
    ctx.lapsByte = race->laps;
    ctx.race = race->IsRace();
    ctx.pitBoxes = PitBoxCount() > 0;
    ctx.requiredStop = (SessionFlagsWord() & SESSION_PIT_STOP_REQUIRED) != 0;
    int32_t stints = 1;
    const int32_t p = mainLine.PlanFuel(ctx, practice, &stints);
    const uint8_t plan[4] = {uint8_t(p), uint8_t(p), 30, 1};
    if (std::memcmp(plan, slot.desc.racePlan, 4) != 0) {
        const uint8_t msg[8] = {56, slot.desc.playerId, 0, 0, plan[0], plan[1], plan[2], plan[3]};
        QueueGamePacket(msg, 8);
    }
    const float lapShare = mainLine.tankCapacity > 0.0f ? mainLine.fuelPerLap * 100.0f / mainLine.tankCapacity
                                                        : 0.0f;
    char line[128];
    std::snprintf(line, sizeof line, "%s : lap fuel %.1f%% - total %d%% (%d stint%s)", slot.carInfo.carName,
                  double(lapShare), int(p), int(stints), stints == 1 ? "" : "s");
    Msg(line, InterfacePalette[PAL_INFO]);
}

void AIDriverOnCheckpoint(int slotIndex, int checkpoint, int expected, int lapsBefore) {
    RaceSession* race = CurrentRace;
    if (!race || slotIndex < 0 || slotIndex >= race->playerCount) return;
    PlayerSlot& slot = race->players[slotIndex];
    if (!slot.ai || !slot.car || slot.ai->car != slot.car) return;
    if (checkpoint == 1) {
        if (CarLapsCompleted(slot.car) > lapsBefore) slot.ai->OnLap();
    } else if (checkpoint == expected) {
        slot.ai->DecidePitStop(checkpoint);
    }
}
