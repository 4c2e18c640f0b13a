// The computer driver's record, its states and its step: the line knowledge
// for the car and the track, the speed plan, the target point on the racing
// line, speed and steering control, gear choice and the output stage that
// writes the car's inputs.
#include "race/aidriver.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/fixmath.h"
#include "base/services.h"
#include "car/car.h"
#include "car/wheel.h"
#include "race/car_access.h"
#include "race/progress.h"
#include "race/services.h"
#include "race/session.h"
#include "world/path.h"
#include "world/pathprobe.h"
#include "world/windmesh.h"
#include "world/world.h"

const float AISkillGrip[5] = {0.61f, 0.70f, 0.79f, 0.88f, 0.97f};

namespace {

constexpr float kFix = 65536.0f;
constexpr float kLookAheadTime = 0.1f;     // s ahead at which the car's position is predicted
constexpr float kLateralGain = 0.1f;       // rad of steering per metre off the line
constexpr float kHeadingGain = 1.0f;       // rad per rad of heading error
constexpr float kPedalRate = 10.0f;        // full pedal swing in 0.1 s
constexpr float kStopDeceleration = 5.0f;  // m/s² when bringing the car to rest
constexpr float kLowSpeed = 5.0f;          // m/s below which the engine is kept from stalling
constexpr uint8_t kUpShiftHold = 100;      // steps before the next shift after an up-shift
constexpr uint8_t kDownShiftHold = 20;
constexpr float kBikeNeutralSpeed = 2.0f;  // m/s below which a stopping motorbike finds neutral
constexpr float kPi = 3.14159265f;

float Cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

uint16_t PedalValue(float v) {
    return static_cast<uint16_t>(std::lrint(std::fmax(0.0f, std::fmin(1.0f, v)) * 65535.0f));
}

}  // namespace

uint32_t AIPitStartDelay(uint16_t r) { return 100u + (uint32_t(r) >> 1) / 10u; }
uint32_t AIReactionDelay(uint16_t r) { return ((uint32_t(r) >> 8) + 100u) / 10u; }

AIDriver::AIDriver(uint8_t s) {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    new (&locator) PathLocator();
    skill = s > 4 ? 4 : s;
    lookAheadTime = kLookAheadTime;
    state = AI_STOPPED;
}

AIDriver::~AIDriver() {
    sideLines[0].Clear();
    sideLines[1].Clear();
    mainLine.Clear();
}

void AIDriver::SetState(uint32_t s) {
    state = s;
    reverseStage = 0;
    stopSideChosen = stopSide = 0;
    traffic.obstacleRecheckSteps = traffic.obstacleBrakeLevel = 0;
}

namespace {
constexpr int32_t kStuckDistance = 8192;         // 1/8 m in 16.16
constexpr uint32_t kStuckCheckMask = 127;        // the stuck test runs every 128th step
constexpr uint32_t kSessionResetsAllowed = 128;  // session flag: cars may be put back onto the road
constexpr float kReverseThrottle = 0.5f;         // backing out once rolling
constexpr float kReverseCreepSpeed = 1.0f;       // m/s below which reversing takes the full throttle
constexpr float kReverseRollingSpeed = 0.5f;     // m/s: backing off (as where the braked car drives on)
constexpr float kReverseNearLine = 4.0f;         // m from the line within which any heading along it will do
constexpr float kReverseAimAhead = 25.0f;        // m along the line to the point a car off the road aims at
constexpr float kReverseAimCos = 0.7f;           // cos 45°: near enough to that point's bearing

void ResetHistory(int32_t h[4][2]) {
    for (int i = 0; i < 4; ++i) {
        h[i][0] = i * kStuckDistance;
        h[i][1] = 0;
    }
}
}  // namespace

bool AIDriver::IsStuck(const FixVec& position) {
    for (int i = 0; i < 3; ++i) {
        positionHistory[i][0] = positionHistory[i + 1][0];
        positionHistory[i][1] = positionHistory[i + 1][1];
    }
    positionHistory[3][0] = position.x;
    positionHistory[3][1] = position.y;
    for (int i = 0; i < 3; ++i) {
        const double dx = double(positionHistory[i][0]) - position.x,
                     dy = double(positionHistory[i][1]) - position.y;
        if (dx * dx + dy * dy >= double(kStuckDistance) * kStuckDistance) return false;
    }
    ResetHistory(positionHistory);
    return true;
}

void AIDriver::StartReversing() {
    SetState(AI_REVERSE);
    steerTarget = throttleTarget = offsetTarget = 0.0f;
    if (car->gear > 0) ShiftDown();
}

void AIDriver::ResumeRacing() {
    SetState(AI_DRIVING);
    steerTarget = throttleTarget = offsetTarget = 0.0f;
    if (car->gear <= 1) ShiftUp();
    // Through reverse and neutral into first takes two shift holds: the
    // car gets three whole checks from here to get going before it counts
    // as stuck again.
    ResetHistory(positionHistory);
}

namespace {
// True when a wheel on the ground stands on soft ground that drags.
bool HeldBySoftGround(const Car& car) {
    for (int i = 0; i < car.wheelCount; ++i) {
        const CarWheel& w = car.wheels[i];
        if (w.inContact && w.surfaceIndex >= 0 && w.surfaceIndex < SURFACE_TYPE_COUNT &&
            SurfaceTable[w.surfaceIndex].dragFactor > 0.0f)
            return true;
    }
    return false;
}

// True when a car off the road points, within 45°, at the line a little way
// ahead of its node (a car near the line always does).
bool PointsAtRoad(const AIDriver& ai, float fx, float fy) {
    const CarKnowledge& line = ai.mainLine;
    const Car* car = ai.car;
    const int32_t N = line.nodeCount;
    if (N <= 0 || ai.locator.node < 0 || ai.locator.node >= N) return true;
    const LineNode& here = line.nodes[ai.locator.node];
    const float px = car->referencePosition.x / kFix, py = car->referencePosition.y / kFix;
    // Near the line any heading along it will do.
    const float off =
        Cross(px - here.point.x / kFix, py - here.point.y / kFix, here.direction.x, here.direction.y);
    if (std::fabs(off) < kReverseNearLine) return true;
    int32_t n = ai.locator.node;
    float run = 0.0f;
    for (int32_t k = 0; k < N && run < kReverseAimAhead; ++k) {
        run += line.nodes[n].length;
        n = n + 1 < N ? n + 1 : 0;
    }
    const LineNode& aim = line.nodes[n];
    const float ax = aim.point.x / kFix - px, ay = aim.point.y / kFix - py;
    const float al = std::sqrt(ax * ax + ay * ay);
    return al <= 0.0f || (fx * ax + fy * ay) / al > kReverseAimCos;
}
}  // namespace

void AIDriver::ResetOntoLine() {
    const TrackPath* path = PathWorldRoutePath();
    const int32_t N = mainLine.nodeCount;
    int32_t n = CarLocator(car)->node;
    if (n < 0 || n >= N) n = locator.node;
    if (!path || n < 0 || n >= N || n >= path->mainCount || !CurrentRace) return;
    // Onto the racing line at the car's own node (so that no split is
    // passed by), facing along the road, unless another car is there; the
    // engine keeps running.
    const LineNode& ln = mainLine.nodes[n];
    int slot = -1;
    for (int i = 0; i < CurrentRace->playerCount; ++i)
        if (CurrentRace->players[i].car == car) slot = i;
    if (slot < 0) return;
    CarResetRecord record{};
    car->BuildResetRecord(&record, CurrentRace->players[slot].desc.playerId);
    record.position = ln.point;
    if (car->ResolvePathPosition(&record, slot) != 0) return;
    const CarEngine engine = car->engine;
    const uint8_t ignition = car->ignition;
    CarPlaceOnTrack(car, ln.point, std::atan2(-ln.direction.x, ln.direction.y));
    car->engine = engine;
    car->ignition = ignition;
    RaceSearchPathAgain(slot);
    locator.node = n;
    lineDirection = ln.direction;
    offset = offsetTarget = 0.0f;
}

void AIDriver::ReverseStep() {
    if (locator.node < 0) {
        ResumeRacing();
        return;
    }
    if (car->gear != 0) {
        ShiftDown();
        return;
    }
    if (CurrentRace && (CurrentRace->stepCounter & kStuckCheckMask) == 0) {
        if (IsStuck(car->referencePosition)) {
            // Moving neither forwards nor backwards: soft ground (a gravel
            // trap's drag can exceed what the driven wheels can push) holds
            // the car for good, and where the session allows it the car is
            // put back onto the road.
            if (HeldBySoftGround(*car) && (SessionFlagsWord() & kSessionResetsAllowed)) ResetOntoLine();
            ResumeRacing();
            return;
        }
        // It drives on once it has backed off, rolling, to point along the
        // line and, off the road, back towards it: at the line a little way
        // ahead. A car that does not roll has not backed off anything.
        const float fx = car->orientation.m[0][1], fy = car->orientation.m[1][1];
        const float fl = std::sqrt(fx * fx + fy * fy);
        const float d = fx * lineDirection.x + fy * lineDirection.y;
        const float len = fl *
                          std::sqrt(lineDirection.x * lineDirection.x + lineDirection.y * lineDirection.y);
        const bool rollingBack = car->speed >= kReverseRollingSpeed &&
                                 fx * car->velocity.x + fy * car->velocity.y < 0.0f;
        if (rollingBack && d > 0.01f && len > 0.0f && d / len > 0.5f && PointsAtRoad(*this, fx / fl, fy / fl))
            reverseStage = 1;
    }
    // Half throttle backs a car off the road; a car held by the gravel
    // (still not rolling) gets the full throttle to pull it out.
    throttleTarget = reverseStage ? 0.0f : (car->speed < kReverseCreepSpeed ? 1.0f : kReverseThrottle);
    brakeTarget = reverseStage ? 1.0f : 0.0f;
    const float hv = std::sqrt(car->velocity.x * car->velocity.x + car->velocity.y * car->velocity.y);
    if (hv >= 0.5f) {
        const float vx = car->velocity.x / hv, vy = car->velocity.y / hv;
        float lock = (car->setup ? car->setup->maxSteeringLock : 30) * kPi / 180.0f;
        if (lock <= 0.0f) lock = 0.5f;
        const float a = lineDirection.y * vx - lineDirection.x * vy;
        steerTarget = std::fmax(-1.0f, std::fmin(1.0f, a / -lock));
    } else {
        steerTarget = 0.0f;
        if (reverseStage) ResumeRacing();
    }
}

void AIDriver::Abandon() {
    sideLines[0].Clear();
    sideLines[1].Clear();
    sideLineCount = 0;
    currentLine = 0;
    mainLine.Clear();
    linesLoaded = 0;
    SetState(AI_STOPPED);
}

void AIDriver::Reset(int mode) {
    SetState(mode == 0 ? AI_WAIT_START : AI_PIT_START);
    locator.Reset();
    currentSpan = shiftHold = shiftTargetGear = waitForEngine = 0;
    throttleTarget = steerTarget = brakeTarget = 0.0f;
    lineDirection = Vec3f{0.0f, 0.0f, 0.0f};
    lookAheadTime = kLookAheadTime;
    ClearPitState();
    if (car) car->inputs[INPUT_SHIFT_UP] = car->inputs[INPUT_SHIFT_DOWN] = 0;
    if (mode == 0)
        delaySteps = 0;
    else if (mode == 1)
        delaySteps = AIPitStartDelay(NextSecondSharedRandom());
    else
        delaySteps = 100;
    offset = offsetTarget = 0.0f;
    std::memset(static_cast<void*>(&traffic), 0, sizeof traffic);
    ResetHistory(positionHistory);
    // A heavier car turns its wheel more slowly.
    const float mass = car && car->emptyMass > 1.0f ? car->emptyMass : 1500.0f;
    steeringRate = std::sqrt(1500.0f / mass) * 0.8f * kPi;
}

void AIDriver::Replan(float conditionFactor) {
    const TrackPath* path = PathWorldRoutePath();
    const bool closed = path && (path->flags & PATH_CLOSED_LAP);
    int tyre = car->setup ? car->setup->rear.tyreType : 4;
    if (tyre > 7) tyre = 4;
    const float topSpeed = car->estimatedTopSpeed > 10.0f ? car->estimatedTopSpeed : 50.0f;
    const int layout = (car->drivenAxles & 3) == 3 ? 3 : ((car->drivenAxles & 2) ? 2 : 1);
    MakeKnowledgeCar(&knowledgeCar, car->mass > 1.0f ? car->mass : 1200.0f, tyre, topSpeed,
                     car->halfWidth > 0.1f ? car->halfWidth : 0.9f,
                     car->wheelbase > 0.5f ? car->wheelbase : 2.5f, 0.0f, layout);
    knowledgeCar.tankCapacity = car->tankCapacity;
    mainLine.car = &knowledgeCar;
    mainLine.UpdateFromCar();
    mainLine.PlanSpeeds(false, AISkillGrip[skill] * conditionFactor, -1, closed, nullptr);
}

bool AIDriver::LoadKnowledge() {
    mainLine.Clear();
    linesLoaded = 0;
    const TrackPath* path = PathWorldRoutePath();
    if (!path || path->mainCount <= 0 || !CurrentWorld || !car) return false;
    knowledgeConfiguration = CurrentWorld->configuration;
    knowledgeVariant = static_cast<int32_t>(CurrentWorld->variant);
    char fileName[96];
    CarKnowledge::MakeFileName(fileName, sizeof fileName, car->code);
    if (!mainLine.LoadForPath(fileName, path, car->halfWidth)) return false;
    Replan();
    BuildSideLines();
    linesLoaded = 1;
    return true;
}

void AIDriver::SetBrakeForDeceleration(float deceleration) {
    if (!mainLine.car || mainLine.brakingDeceleration <= 0.0f) {
        brakeTarget = 1.0f;
        return;
    }
    brakeTarget = std::fmin(1.0f, std::fmax(0.0f, deceleration / mainLine.brakingDeceleration));
}

// A shift is a press of the car's shift input, held until the hold runs
// out; the car's gearbox changes the gear (and works the clutch) by itself.
void AIDriver::ShiftUp() {
    if (shiftHold || !car || car->ShiftInProgress(true) || car->gear + 1u >= car->gearCount) return;
    car->inputs[INPUT_SHIFT_UP] = 1;
    shiftHold = kUpShiftHold;
    waitForEngine = car->gear > 1 ? 1 : 0;
    shiftTargetGear = static_cast<uint8_t>(car->gear + 1);
}

void AIDriver::ShiftDown() {
    if (shiftHold || !car || car->ShiftInProgress(false) || car->gear == 0) return;
    car->inputs[INPUT_SHIFT_DOWN] = 1;
    shiftHold = kDownShiftHold;
}

// A stopping car goes down into neutral: a motorbike (whose neutral lies
// above first) when nearly still, any other while slow.
void AIDriver::StopGears() {
    if (car->gearboxType == 2) {
        if (car->speed >= kBikeNeutralSpeed) return;
        if (car->gear == 2) ShiftUp();
        if (car->gear > 2) ShiftDown();
    } else if (car->speed < kLowSpeed) {
        if (car->gear == 0) ShiftUp();
        if (car->gear > 1) ShiftDown();
    }
}

void AIDriver::ApplyControls(float dt) {
    uint16_t* in = car->inputs;
    // Through an up-shift the throttle waits: an H-pattern car's until the
    // engine has come down to the new gear's speed, a sequential box's
    // until the new gear is in.
    if (shiftHold && in[INPUT_SHIFT_UP]) {
        if (car->gearboxType == 1 && waitForEngine) {
            if (car->GetDriveRatio() < car->engine.engineSpeed)
                throttleTarget = 0.0f;
            else
                waitForEngine = 0;
        } else if ((car->gearboxType == 2 || car->gearboxType == 3) && car->gear != shiftTargetGear) {
            throttleTarget = 0.0f;
        }
    }
    const float step = kPedalRate * dt;
    // Throttle and brake are never applied together: one must reach 0
    // before the other moves.
    if (in[INPUT_BRAKE] == 0) {
        const float v = in[INPUT_THROTTLE] / 65536.0f;
        in[INPUT_THROTTLE] = PedalValue(v + std::fmax(-step, std::fmin(step, throttleTarget - v)));
    }
    if (in[INPUT_THROTTLE] == 0) {
        const float v = in[INPUT_BRAKE] / 65536.0f;
        in[INPUT_BRAKE] = PedalValue(v + std::fmax(-step, std::fmin(step, brakeTarget - v)));
    }
    const float s = (float(in[INPUT_STEER]) - 32768.0f) / 32767.0f;
    const float ds = dt * steeringRate;
    float next = s + std::fmax(-ds, std::fmin(ds, steerTarget - s));
    next = std::fmax(-1.0f, std::fmin(1.0f, next));
    in[INPUT_STEER] = static_cast<uint16_t>(std::lrint(next * 32767.0f) + 32768);
}

void AIDriver::Update(float dt) {
    if (!car || handsOff) return;
    const TrackPath* path = PathWorldRoutePath();
    if (state != AI_STOPPED && locator.node < 0) {
        if (!path || path->mainCount <= 0) {
            locator.lost = 1;
            Abandon();
            return;
        }
        bool loadedNow = false;
        if (!linesLoaded || !CurrentWorld || CurrentWorld->configuration != knowledgeConfiguration ||
            static_cast<int32_t>(CurrentWorld->variant) != knowledgeVariant ||
            path->mainCount != mainLine.nodeCount) {
            if (!LoadKnowledge()) {
                Abandon();
                return;
            }
            loadedNow = true;
        }
        if (locator.Locate(car->referencePosition, false) != 0 || locator.node < 0 ||
            locator.node >= mainLine.nodeCount) {
            Abandon();
            return;
        }
        // The span the car stands in: the plan is recomputed at its next
        // span start from here (and now, for the car's condition, unless the
        // lines were just loaded and planned).
        const int32_t N = mainLine.nodeCount;
        for (int32_t k = 0; k < mainLine.spanCount; ++k) {
            const LineSpan& sp = mainLine.spans[k];
            const int32_t len = ((sp.endNode - sp.startNode) % N + N) % N;
            if (((locator.node - sp.startNode) % N + N) % N >= len) continue;
            currentSpan = static_cast<uint8_t>(k);
            if (!loadedNow) {
                float f = 1.0f;
                CheckCarCondition(&f);
                Replan(f);
            }
        }
        const LineNode& ln = mainLine.nodes[locator.node];
        const float dx = (car->referencePosition.x - ln.point.x) / kFix;
        const float dy = (car->referencePosition.y - ln.point.y) / kFix;
        offset = offsetTarget = Cross(dx, dy, ln.direction.x, ln.direction.y);
    }
    if (shiftHold && --shiftHold == 0) {
        car->inputs[INPUT_SHIFT_UP] = car->inputs[INPUT_SHIFT_DOWN] = 0;
        waitForEngine = 0;
    }
    if (state != AI_STOPPED) car->inputs[INPUT_IGNITION] = 0;
    car->inputs[INPUT_PIT_LIMITER] = 0;
    switch (state) {
        case AI_WAIT_START:
            car->inputs[INPUT_HANDBRAKE] = 65535;
            throttleTarget = 0.0f;
            brakeTarget = 0.0f;
            if (delaySteps) {
                if (--delaySteps == 0) SetState(AI_DRIVING);
            } else if (CurrentRace && CurrentRace->IsRace() && CurrentWorld &&
                       CurrentWorld->startPhase >= 4) {
                delaySteps = AIReactionDelay(NextSecondSharedRandom());
            }
            break;
        case AI_PIT_START:
            if (delaySteps && --delaySteps == 0) LeavePit();
            break;
        case AI_DRIVING:
        case AI_IN_LAP:
        case AI_PULL_OVER: Drive(dt); break;
        case AI_REVERSE: ReverseStep(); break;
        case AI_STOPPED:
        default:
            StopGears();
            throttleTarget = 0.0f;
            steerTarget = 0.0f;
            if (car->speed < 0.1f) {
                brakeTarget = 0.0f;
                car->inputs[INPUT_HANDBRAKE] = 65535;
                // The ignition acts on its rising edge: one press switches it off.
                car->inputs[INPUT_IGNITION] = car->engine.running ? 1 : 0;
            } else {
                SetBrakeForDeceleration(kStopDeceleration);
            }
            break;
    }
    ApplyControls(dt);
}

void AIDriver::Drive(float dt) {
    (void)dt;
    const TrackPath* path = PathWorldRoutePath();
    if (!path || mainLine.nodeCount <= 0 || locator.node < 0) {
        SetState(AI_STOPPED);
        return;
    }
    const int32_t N = mainLine.nodeCount;
    const bool closed = (path->flags & PATH_CLOSED_LAP) != 0;
    // A car that has not moved over the last checks backs out.
    // A car held at its pit for a stop is not stuck.
    const bool atPit = pitBoxStage == 4 || pitBoxStage == 5;
    if (CurrentRace && (CurrentRace->stepCounter & kStuckCheckMask) == 0 && !atPit &&
        IsStuck(car->referencePosition)) {
        const int32_t own = CarLocator(car)->node;
        if (own >= 0 && own < N) locator.node = own;
        if (car->orientation.m[2][2] < 0.5f) {
            SetState(AI_STOPPED);
            return;
        }
        if (car->engine.running) {
            StartReversing();
            return;
        }
    }
    if (car->selectedGear < 2) {
        // A motorbike's first lies below neutral.
        if (car->gearboxType == 2)
            ShiftDown();
        else
            ShiftUp();
        return;
    }
    if (car->gear < 2) return;
    TrafficStep(this, currentLine == 0);
    car->inputs[INPUT_HANDBRAKE] = 0;
    throttleTarget = 0.0f;
    const float tl = lookAheadTime;
    const float px = car->referencePosition.x / kFix + tl * car->velocity.x;
    const float py = car->referencePosition.y / kFix + tl * car->velocity.y;
    auto along = [&](int32_t n) {
        const LineNode& l = mainLine.nodes[n];
        return (px - l.point.x / kFix) * l.direction.x + (py - l.point.y / kFix) * l.direction.y;
    };
    auto next = [&](int32_t n) { return n + 1 < N ? n + 1 : 0; };
    int32_t n = locator.node;
    int32_t m = next(n);
    float am = along(m);
    if (am > 0.0f) {
        if (n + 1 >= N && !closed) {
            SetState(AI_STOPPED);
            return;
        }
        n = next(n);
        locator.node = n;
        EnterSideLine(n);
        if (mainLine.spanCount > 1) {
            const int32_t k = (currentSpan + 1) % mainLine.spanCount;
            const LineSpan& sp = mainLine.spans[k];
            const int32_t len = ((sp.endNode - sp.startNode) % N + N) % N;
            if (((n - sp.startNode) % N + N) % N < len) {
                currentSpan = static_cast<uint8_t>(k);
                float f = 1.0f;
                CheckCarCondition(&f);
                Replan(f);
            }
        }
        m = next(n);
        am = along(m);
        if (am > 0.0f) return;  // more than a node behind: catch up next step
    }
    float an = along(n);
    if (an < 0.0f) {
        if (n == 0 && !closed) {
            SetState(AI_STOPPED);
            return;
        }
        n = n == 0 ? N - 1 : n - 1;
        locator.node = n;
        m = next(n);
        an = along(n);
        am = along(m);
    }
    float t = 0.0f;
    if (an - am > 0.001f && an > 0.0f) t = std::fmin(1.0f, an / (an - am));
    float ux, uy;
    const float v = car->speed;
    const float hv = std::sqrt(car->velocity.x * car->velocity.x + car->velocity.y * car->velocity.y);
    if (hv > 0.001f) {
        ux = car->velocity.x / hv;
        uy = car->velocity.y / hv;
    } else {
        ux = car->orientation.m[0][1];
        uy = car->orientation.m[1][1];
        const float l = std::sqrt(ux * ux + uy * uy);
        if (l > 0.0f) ux /= l, uy /= l;
    }
    LineNode T;
    const FixVec P{WrapAdd(car->referencePosition.x, RoundToInt32(tl * car->velocity.x * kFix)),
                   WrapAdd(car->referencePosition.y, RoundToInt32(tl * car->velocity.y * kFix)),
                   car->referencePosition.z};
    if (!currentLine || !SideLineTarget(P, &T))
        LineNode::Interpolate(&T, mainLine.nodes[n], mainLine.nodes[m], t, true);
    lineDirection = T.direction;
    float vTarget = PitLaneSpeed(std::fmin(T.speed, traffic.speedCap));
    // On the in-lap the car drives on at two thirds of the plan, but not
    // slower than the pit lane allows.
    constexpr float kInLapSpeedFactor = 0.667f;
    if (state == AI_IN_LAP && (currentLine || RaceStateWord() != 2) && vTarget > pitSpeedLimit)
        vTarget = std::fmax(kInLapSpeedFactor * vTarget, pitSpeedLimit);
    if (state == AI_IN_LAP && delaySteps && --delaySteps == 0) SetState(AI_PULL_OVER);
    if (!car->engine.running && state != AI_PULL_OVER) SetState(AI_PULL_OVER);
    if (state == AI_PULL_OVER && v < 0.1f) {
        SetState(AI_STOPPED);
        throttleTarget = brakeTarget = steerTarget = 0.0f;
        return;
    }
    // Speed: the error a look-ahead from now, with the drag the car loses
    // meanwhile counted against it.
    const float mEff = mainLine.car ? mainLine.EffectiveMass() : car->mass;
    const float dragLoss = mEff > 0.0f ? knowledgeCar.dragCoefficient * tl * v * v / mEff : 0.0f;
    const float e = (vTarget - v) + T.slope * tl * 9.81f + dragLoss;
    throttleTarget = brakeTarget = 0.0f;
    if (e <= 0.0f || state == AI_PULL_OVER) {
        const float w = std::fmin(v, T.speed);
        const float limit = mainLine.BrakingLimit(T, AISkillGrip[skill], w * w);
        float wanted = e;
        if (state != AI_PULL_OVER || !PullOver(n, v, dt, &wanted))
            SetBrakeForDeceleration(std::fmin(limit, -wanted / tl));
    } else if (v >= kLowSpeed || car->engine.engineSpeed >= car->engine.idleSpeed * 2.0f) {
        throttleTarget = DriverThrottle(*this, T, e);
    } else {
        throttleTarget = 1.0f;
    }
    if (state == AI_IN_LAP || currentLine) BrakeForObstacles(this);
    // Steering: the predicted point back onto the line at the held offset,
    // with the line's own bend fed forward; on a side line the pit lane's
    // guidance gives the error and the direction.
    Vec3f dir = T.direction;
    float eLat;
    if (currentLine) {
        eLat = PitGuidance(P, T, &dir);
        if (state == AI_STOPPED) return;
    } else {
        eLat = Cross(px - T.point.x / kFix, py - T.point.y / kFix, T.direction.x, T.direction.y) - offset;
    }
    const float h = Cross(ux, uy, dir.x, dir.y) * kHeadingGain;
    const float l = (ux * dir.x + uy * dir.y) * eLat * kLateralGain;
    const float feedForward = std::atan(car->wheelbase * T.curvature);
    // The body's slip a look-ahead from now: the forward axis turned on by
    // the yaw rate, against the travel direction.
    float sigma = 0.0f;
    {
        const float a = car->AxialComponent() * tl;
        float fx = car->orientation.m[0][1], fy = car->orientation.m[1][1];
        const float fl = std::sqrt(fx * fx + fy * fy);
        if (fl > 0.0f) {
            fx /= fl, fy /= fl;
            const float rx = fx * std::cos(a) - fy * std::sin(a), ry = fx * std::sin(a) + fy * std::cos(a);
            const float c = Cross(rx, ry, ux, uy);
            if (c >= -1.0f && c <= 1.0f) sigma = std::asin(c);
        }
    }
    float angle = h + l + feedForward + sigma;
    if (car->wheelCount == 2) angle = std::fmax(-0.05f, std::fmin(0.05f, h + l));
    float lock = (car->setup ? car->setup->maxSteeringLock : 30) * kPi / 180.0f;
    if (lock <= 0.0f) lock = 0.5f;
    steerTarget = std::fmax(-1.0f, std::fmin(1.0f, -angle / lock));
    if (hv < 0.1f) return;
    const float w = std::fmax(car->engine.engineSpeed, std::fabs(car->GetDriveRatio()));
    const int decision = car->AutoShiftDecision(w);
    if (decision == 1)
        ShiftDown();
    else if (decision == 2)
        ShiftUp();
}

void UpdateAIDrivers(float dt) {
    if (!CurrentRace) return;
    for (int i = 0; i < CurrentRace->playerCount; ++i) {
        PlayerSlot& slot = CurrentRace->players[i];
        // A slot that is no longer a local computer driver's, or whose car
        // went, frees its driver: nothing is left for it to drive.
        if (slot.ai && (slot.desc.kind != PLAYER_LOCAL_AI || !slot.car)) {
            slot.ai->Abandon();
            delete slot.ai;
            slot.ai = nullptr;
        }
        if (slot.desc.kind != PLAYER_LOCAL_AI || !slot.car || !CarIsLocal(slot.car)) continue;
        if (!slot.ai) {
            slot.ai = new AIDriver(slot.aiSkill);
            slot.ai->car = slot.car;
            // From where the car stands, as at the race start: the grid, or
            // out of the pit.
            slot.ai->Reset(CurrentRace->StartsInPits() ? 1 : 0);
        }
        slot.ai->car = slot.car;
        slot.ai->skill = slot.aiSkill > 4 ? 4 : slot.aiSkill;
        slot.ai->Update(dt);
    }
}

void ResetAIDrivers(int mode) {
    if (!CurrentRace) return;
    for (int i = 0; i < CurrentRace->playerCount; ++i) {
        PlayerSlot& slot = CurrentRace->players[i];
        if (!slot.ai) continue;
        slot.ai->car = slot.car;
        slot.ai->Reset(mode);
    }
}
