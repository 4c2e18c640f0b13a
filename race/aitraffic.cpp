// The computer driver's traffic handling: the corridor and pass scan of the
// driving step, the lane test along the path's limits, the obstacle braking
// of the pit lane and the in-lap, and the traction-limited throttle.
#include "race/aitraffic.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "car/car.h"
#include "race/aidriver.h"
#include "race/aispeedplan.h"
#include "race/car_access.h"
#include "race/session.h"
#include "world/path.h"
#include "world/pathlocator.h"
#include "world/pathprobe.h"

namespace {

constexpr float kFix = 65536.0f;
constexpr float kGravity = 9.81f;
constexpr float kCorridorOpen = 256.0f;   // m: a corridor bound that no car narrowed
constexpr float kWidthFactor = 1.4f;      // room across for two cars side by side, per summed half width
constexpr float kPassingView = 100.0f;    // m: cars farther away are not considered
constexpr int32_t kPassingNodes = 20;     // nodes ahead within which a car is considered
constexpr float kFollowDistance = 10.0f;  // m behind a car that is not passed
constexpr float kSpeedMargin = 3.0f;      // m/s below the speed of a car followed
constexpr float kBrakingGrip = 0.6f;      // g of the braking estimate, before aerodynamic load
constexpr float kPassHorizonMax = 12.0f;  // s: a pass is planned at most this far ahead
constexpr float kPassHorizonMin = 2.0f;   // s: and the lane checked at least this far
constexpr float kLaneMargin = 0.9f;       // m kept from the path limits
constexpr float kHeldLaneHorizon = 2.0f;  // s of lane ahead checked at the held offset
constexpr float kLaneMinSpeed = 1.0f;     // m/s: a standing car still checks a couple of metres
constexpr float kOffsetRateSlow = 0.01f;  // m per step back toward the line
constexpr float kOffsetRateFast = 0.08f;  // m per step into a pass or out of a squeeze
constexpr float kNotFaster = 0.001f;      // m/s of speed difference that counts as none
constexpr float kMinClosing = 0.001f;     // m/s: a gap that closes slower is not closing
constexpr float kMinDeceleration = 1.0f;  // m/s²: floor of the braking estimate (lift at speed)
constexpr int32_t kRecheckFar = 100;      // steps: far away, behind or out of range
constexpr int32_t kRecheckNear = 10;      // steps: closed on slowly, or alongside
// Obstacle scan.
constexpr int32_t kObstacleNodes = 20;           // nodes apart beyond which a car is no obstacle
constexpr int kObstacleRecheckFar = 50;          // steps, for a car many nodes away
constexpr int kObstacleRecheckOut = 20;          // steps, for a car behind or outside the cone
constexpr int kObstacleRecheckNear = 10;         // steps, while braking for a car
constexpr int kObstacleRecheckMax = 100;         // steps between obstacle scans at most
constexpr float kObstacleStill = 0.5f;           // m/s: below this a car stands
constexpr float kObstacleTimeGap = 0.5f;         // s of the own speed kept as a gap
constexpr float kObstacleMinApproach = 0.01f;    // m/s toward a car that counts as approaching
constexpr float kObstacleThreshold = 2.4525f;    // m/s² (0.25 g) of braking below which none is wanted
constexpr uint8_t kObstacleTouching = 50;        // hundredths of g for a car within a metre
constexpr int kObstacleLevelCap = 200;           // hundredths of g (2 g)
constexpr float kLevelToDeceleration = 0.0981f;  // m/s² per hundredth of g
constexpr float kFullThrottleBelow = 0.001f, kFullBrakeAbove = 0.999f;
// Throttle.
constexpr float kTractionSpeed = 5.0f;         // m/s below which the low-speed spin test applies
constexpr float kMinEffectiveMass = 1.0f;      // kg: floor of the effective mass in the drive acceleration
constexpr float kMinTorque = 1.0f;             // N m below which no friction share is held
constexpr float kMinHeadingShare = 0.001f;     // of 1 - cos(heading error) below which no spin test runs
constexpr float kSlipScale = 2.0f;             // the tyre model's longitudinal stiffness in its slip measure
constexpr float kStaticTurnRate = 6.2831853f;  // rad/s of rolling below which the tyre reports no slip

float Cross2(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

Vec3f FixDiff(const FixVec& a, const FixVec& b) {
    return Vec3f{float(int64_t(a.x) - b.x) / kFix, float(int64_t(a.y) - b.y) / kFix,
                 float(int64_t(a.z) - b.z) / kFix};
}

float Dot3(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The node difference b - a brought into -N/2..N/2.
int32_t NodeDifference(int32_t a, int32_t b, int32_t N) {
    int32_t d = b - a;
    if (N <= 0) return d;
    d %= N;
    if (d > N / 2) d -= N;
    if (d < -N / 2) d += N;
    return d;
}

float NodeSpacing(const PathNode& a, const PathNode& b) {
    const float dx = float(int64_t(b.x) - a.x) / kFix, dy = float(int64_t(b.y) - a.y) / kFix;
    return std::sqrt(dx * dx + dy * dy);
}

void Release(AICarRecord& rec) {
    rec.passing = 0;
    rec.recheckSteps = kRecheckFar;
}

void RaiseLevel(uint8_t* level, int value) {
    if (value < 0) value = 0;
    if (value > kObstacleLevelCap) value = kObstacleLevelCap;
    if (value > *level) *level = static_cast<uint8_t>(value);
}

}  // namespace

void TrafficCarOfSlot(int slotIndex, const AIDriver* driver, TrafficCar* out) {
    std::memset(static_cast<void*>(out), 0, sizeof *out);
    out->node = -1;
    if (!CurrentRace || slotIndex < 0 || slotIndex >= CurrentRace->playerCount) return;
    PlayerSlot& slot = CurrentRace->players[slotIndex];
    Car* car = slot.car;
    if (!car) return;
    out->present = 1;
    out->own = driver && (slot.ai == driver || car == driver->car);
    out->position = car->referencePosition;
    out->referencePoint = car->referencePoint;
    const PathLocator* loc = CarLocator(car);
    const TrackPath* route = PathWorldRoutePath();
    if (loc && route && loc->path == route && loc->node >= 0 && loc->node < route->mainCount)
        out->node = loc->node;
    out->lateral = slot.race.lateral;
    out->speed = car->speed;
    out->velocity = car->velocity;
    const Mat3f& m = car->orientation;
    out->right = Vec3f{m.m[0][0], m.m[1][0], m.m[2][0]};
    out->forward = Vec3f{m.m[0][1], m.m[1][1], m.m[2][1]};
    out->frontEnd = car->boundMaxY;
    out->rearEnd = car->boundMinY;
    out->boxHalfWidth = std::fmax(car->boundMaxX, -car->boundMinX);
    out->halfWidth = car->halfWidth;
    if (!(out->boxHalfWidth > 0.0f)) out->boxHalfWidth = car->halfWidth;
    out->radius = car->radius;
    out->longitudinalG = car->gForce.y;
    out->gear = car->gear;
    out->pointCount = car->points ? car->pointCount : 0;
    out->points = car->points;
    out->orientation = m;
}

namespace {

// Every slot's car of the race into cars (*count of them); result the slot
// of the driver's own car, -1 when it has none.
int32_t RaceTrafficCars(const AIDriver* ai, TrafficCar* cars, int32_t* count) {
    *count = CurrentRace->playerCount < RACE_PLAYER_SLOTS ? CurrentRace->playerCount : RACE_PLAYER_SLOTS;
    int32_t own = -1;
    for (int32_t i = 0; i < *count; ++i) {
        TrafficCarOfSlot(i, ai, &cars[i]);
        if (cars[i].own && own < 0) own = i;
    }
    return own;
}

}  // namespace

// ---- The traffic scan ------------------------------------------------------------

int LaneClearAhead(const TrackPath* path, const CarKnowledge& line, int32_t startNode, float offset,
                   float halfWidth, float speed, float horizon, bool (*inZone)(const FixVec& point)) {
    if (!path || path->mainCount <= 0 || !path->mainNodes || line.nodeCount != path->mainCount ||
        !line.nodes || startNode < 0 || startNode >= path->mainCount)
        return LANE_BLOCKED;
    const int32_t N = path->mainCount;
    const bool closed = (path->flags & PATH_CLOSED_LAP) != 0;
    // The time is counted at no less than a crawl, so that a standing car
    // neither divides by zero nor walks the whole lap.
    const float v = std::fmax(speed, kLaneMinSpeed);
    float t = 0.0f;
    int32_t k = startNode;
    // At most once around the path; an open path ends at its last node.
    for (int32_t visited = 0; visited < N; ++visited) {
        const PathNode& node = path->mainNodes[k];
        const float at = offset + line.nodes[k].offset;
        if (node.leftLimit >= at - halfWidth - kLaneMargin || node.rightLimit < at + halfWidth + kLaneMargin)
            return LANE_BLOCKED;
        if (inZone) {
            const FixVec at_point{node.x + int32_t(std::lrint(at * node.direction.y * kFix)),
                                  node.y - int32_t(std::lrint(at * node.direction.x * kFix)), node.z};
            if (inZone(at_point)) return LANE_BLOCKED;
        }
        if (k > 0 || closed) t += NodeSpacing(path->mainNodes[k > 0 ? k - 1 : N - 1], node) / v;
        if (t >= horizon) return LANE_CLEAR;
        if (k + 1 < N) {
            ++k;
        } else if (closed) {
            k = 0;
        } else {
            return LANE_CLEAR;
        }
    }
    return LANE_CLEAR;
}

void ConsiderCarAhead(AIDriver* ai, const TrackPath* path, const TrafficCar& own, const TrafficCar& other,
                      int32_t i) {
    AITraffic& tr = ai->traffic;
    AICarRecord& rec = tr.cars[i];
    const int32_t N = path->mainCount;
    if (other.node < 0 || own.node < 0) {
        Release(rec);
        return;
    }
    const int32_t dn = NodeDifference(own.node, other.node, N);
    if (dn < 0 || Dot3(own.velocity, tr.scanVector) <= 0.0f || dn >= kPassingNodes) {
        Release(rec);
        return;
    }
    if (own.speed <= other.speed + kNotFaster) {
        rec.passing = 0;
        if (tr.scanDistance - kFollowDistance < 0.0f) {
            tr.speedCap = std::fmin(tr.speedCap, other.speed - kSpeedMargin);
            rec.recheckSteps = 0;
        } else {
            rec.recheckSteps = kRecheckNear;
        }
        return;
    }
    const float w = (own.halfWidth + other.halfWidth) * kWidthFactor;
    if (std::fabs(other.lateral - own.lateral) > w) {
        rec.recheckSteps = kRecheckNear;  // side by side in different lanes
        return;
    }
    if (tr.scanDistance >= kFollowDistance) {
        // Is there still time to shed the closing speed before the gap is
        // down to the following distance?
        const float D = std::fmax(kMinDeceleration,
                                  kBrakingGrip * kGravity + own.speed * own.speed * ai->mainLine.aeroFront);
        float c = own.speed - other.speed;
        float tb = c / D;
        const float c2 = c - other.longitudinalG * kGravity * tb;
        if (std::fabs(c2) > 0.001f) {
            tb = c2 / D;
            c = c2;
        }
        // A car ahead that pulls away at least as fast is no closing gap.
        if (c <= kMinClosing) {
            rec.recheckSteps = kRecheckNear;
            return;
        }
        const float tr2 = (tr.scanDistance - kFollowDistance) / c;
        if (tb < tr2) {
            rec.recheckSteps = kRecheckNear;
            return;
        }
    }
    const float T = std::fmin(kPassHorizonMax, tr.scanDistance / (own.speed - other.speed));
    const float horizon = std::fmax(T, kPassHorizonMin);
    const int32_t ln = ai->locator.node >= 0 && ai->locator.node < N ? ai->locator.node : own.node;
    const float d = other.lateral - ai->mainLine.nodes[ln].offset;
    const float rightOf = d + w, leftOf = d - w;
    const bool ownRight = own.lateral > other.lateral;
    const float tries[2] = {ownRight ? rightOf : leftOf, ownRight ? leftOf : rightOf};
    for (float o : tries) {
        if (LaneClearAhead(path, ai->mainLine, own.node, o, own.halfWidth, own.speed, horizon, tr.laneZone) ==
            LANE_CLEAR) {
            rec.passing = 1;
            rec.passingOffset = o;
            rec.recheckSteps = 0;
            // Still in the other car's lane: no faster than it until the
            // move across has made room.
            tr.passSpeedCap = std::fmin(tr.passSpeedCap, other.speed);
            return;
        }
    }
    rec.passing = 0;
    tr.held = 1;
    tr.speedCap = std::fmin(tr.speedCap, other.speed - kSpeedMargin);
    rec.recheckSteps = 0;
}

void TrafficScan(AIDriver* ai, const TrackPath* path, const TrafficCar& own, const TrafficCar* cars,
                 int32_t count) {
    AITraffic& tr = ai->traffic;
    const CarKnowledge& line = ai->mainLine;
    if (!path || path->mainCount <= 0 || line.nodeCount != path->mainCount || !line.nodes) return;
    const int32_t N = path->mainCount;
    const int32_t n = own.node;
    if (n < 0 || n >= N) return;
    const int32_t prev = n > 0 ? n - 1 : N - 1, next = n + 1 < N ? n + 1 : 0;
    const int32_t ln = ai->locator.node >= 0 && ai->locator.node < N ? ai->locator.node : n;
    const float lineOffset = line.nodes[ln].offset;
    tr.passSpeedCap = AI_FREE_SPEED_CAP;
    // 1. The corridor across the line: alongside (L1, R1) and overlapping
    // along the road (L2, R2).
    float L1 = -kCorridorOpen, R1 = kCorridorOpen, L2 = -kCorridorOpen, R2 = kCorridorOpen;
    if (count > RACE_PLAYER_SLOTS) count = RACE_PLAYER_SLOTS;
    for (int32_t i = 0; i < count; ++i) {
        const TrafficCar& o = cars[i];
        if (!o.present || o.own) {
            tr.cars[i].passing = 0;  // a slot whose car went leaves no pass behind
            continue;
        }
        const Vec3f r = FixDiff(o.position, own.position);
        if (o.node >= 0 && (o.node == n || o.node == prev || o.node == next)) {
            const float s = Dot3(r, own.forward);
            if (s < own.frontEnd - o.rearEnd) {
                const float w = (own.boxHalfWidth + o.boxHalfWidth) * kWidthFactor;
                const float d = o.lateral - lineOffset;
                const bool toRight = o.lateral > own.lateral;
                if (-s < o.frontEnd) {
                    if (toRight)
                        R1 = std::fmin(R1, d - w);
                    else
                        L1 = std::fmax(L1, d + w);
                }
                if (-s < o.frontEnd - own.rearEnd) {
                    if (toRight)
                        R2 = std::fmin(R2, d - w);
                    else
                        L2 = std::fmax(L2, d + w);
                }
            }
        }
        // 2. The car's record, when it is due.
        AICarRecord& rec = tr.cars[i];
        if (--rec.recheckSteps <= 0) {
            tr.scanIndex = static_cast<uint32_t>(i);
            tr.scanVector = r;
            tr.scanDistance = std::sqrt(Dot3(r, r));
            if (tr.scanDistance < kPassingView)
                ConsiderCarAhead(ai, path, own, o, i);
            else
                Release(rec);
        }
    }
    for (int32_t i = count; i < RACE_PLAYER_SLOTS; ++i) tr.cars[i].passing = 0;
    // A driver held back from the passes it planned follows the slowest of
    // those cars, as one that finds no side clear does.
    auto followPassed = [&]() {
        for (int32_t i = 0; i < count; ++i)
            if (tr.cars[i].passing && cars[i].present)
                tr.speedCap = std::fmin(tr.speedCap, cars[i].speed - kSpeedMargin);
    };
    // 3. The pass: the offsets of the planned passes, all on one side.
    bool passing = false;
    if (ai->state == AI_DRIVING && !tr.held) {
        bool found = false;
        float chosen = 0.0f;
        for (int32_t i = 0; i < RACE_PLAYER_SLOTS; ++i) {
            const AICarRecord& rec = tr.cars[i];
            if (!rec.passing) continue;
            if (!found) {
                chosen = rec.passingOffset;
                found = true;
            } else if (rec.passingOffset * chosen > 0.0f) {
                if (std::fabs(rec.passingOffset) > std::fabs(chosen)) chosen = rec.passingOffset;
            } else {
                tr.held = 1;
            }
        }
        if (found && !tr.held) {
            ai->offsetTarget = chosen;
            passing = true;
        } else if (tr.held) {
            followPassed();
        }
    }
    // 4. The lane at the offset held now.
    if (ai->state != AI_PULL_OVER && ai->offset != 0.0f &&
        LaneClearAhead(path, line, n, ai->offset, own.halfWidth, own.speed, kHeldLaneHorizon, tr.laneZone) ==
            LANE_BLOCKED) {
        tr.laneBlocked = 1;
        followPassed();
        for (AICarRecord& rec : tr.cars) {
            if (rec.passing) tr.held = 1;
            rec.passing = 0;
        }
    }
    // 5. A cap that no hold keeps ends with the scan.
    if (!tr.held) tr.speedCap = tr.passSpeedCap;
    // 6. The offset target and the rate toward it.
    float rate = kOffsetRateSlow;
    if (tr.laneBlocked) {
        rate = kOffsetRateFast;
        if (L1 > 0.0f || R1 < 0.0f) {
            tr.held = 1;
            ai->offsetTarget = L1 > 0.0f ? L1 : R1;
            tr.speedCap = 0.0f;  // squeezed between the car and the path's limit: back off hard
        } else {
            ai->offsetTarget = 0.0f;
        }
    } else if (passing) {
        rate = kOffsetRateFast;
        // A pass never steers into a car that overlaps the own one along the
        // road: its target stays inside the corridor those cars leave.
        if (L2 <= R2) ai->offsetTarget = std::fmax(L2, std::fmin(R2, ai->offsetTarget));
        // A pass never steers into a car that overlaps the own one along the
        // road: its target stays inside the corridor those cars leave.
    } else if (ai->state == AI_DRIVING) {
        ai->offsetTarget = 0.0f;
        if (L2 > 0.0f) {
            ai->offsetTarget = L2;
            rate = kOffsetRateFast;
        } else if (R2 < 0.0f) {
            ai->offsetTarget = R2;
            rate = kOffsetRateFast;
        }
    }
    // 7.
    ai->offset += std::fmax(-rate, std::fmin(rate, ai->offsetTarget - ai->offset));
}

void TrafficStep(AIDriver* ai, bool onMainLine) {
    AITraffic& tr = ai->traffic;
    tr.held = 0;
    tr.laneBlocked = 0;
    tr.speedCap = AI_FREE_SPEED_CAP;
    const TrackPath* path = PathWorldRoutePath();
    if (!onMainLine || !path || (path->flags & PATH_NO_TRAFFIC) || !CurrentRace) return;
    tr.laneZone = InWorldSpeedLimitZone;
    TrafficCar cars[RACE_PLAYER_SLOTS];
    int32_t count = 0;
    const int32_t ownIndex = RaceTrafficCars(ai, cars, &count);
    if (ownIndex < 0) return;
    TrafficScan(ai, path, cars[ownIndex], cars, count);
}

// ---- Obstacle braking -------------------------------------------------------------

int ObstacleBrakeLevel(const TrafficCar& own, const TrafficCar& other, int32_t nodeCount, uint8_t* level) {
    if (own.node < 0 || other.node < 0 ||
        std::abs(NodeDifference(own.node, other.node, nodeCount)) >= kObstacleNodes)
        return kObstacleRecheckFar;
    const Vec3f r3 = FixDiff(other.referencePoint, own.referencePoint);
    const float rx = r3.x, ry = r3.y;
    float fx = own.forward.x, fy = own.forward.y;
    if (own.gear == 0) fx = -fx, fy = -fy;  // reversing: the obstacles are behind
    const float ahead = rx * fx + ry * fy;
    const float side = rx * own.right.x + ry * own.right.y;
    if (ahead < 0.0f || std::fabs(side) > ahead) return kObstacleRecheckOut;
    const float r2 = rx * rx + ry * ry;
    if (r2 < 1.0f) {
        RaiseLevel(level, kObstacleTouching);
        return kObstacleRecheckMax;
    }
    const float dist = std::sqrt(r2);
    const float gap = dist - own.radius - other.radius;
    if (other.speed < kObstacleStill) {
        if (std::fabs(side) > other.radius + own.halfWidth) return kObstacleRecheckOut;
        if (std::fabs(side) >= other.halfWidth + own.halfWidth) {
            // Beside the own path: does any part of the standing car reach in?
            float least = 2.0f * own.halfWidth;
            for (int32_t k = 0; k < other.pointCount && other.points; ++k) {
                const Vec3f& l = other.points[k].local;
                const Mat3f& m = other.orientation;
                const float wx = m.m[0][0] * l.x + m.m[0][1] * l.y + m.m[0][2] * l.z;
                const float wy = m.m[1][0] * l.x + m.m[1][1] * l.y + m.m[1][2] * l.z;
                const float lat = std::fabs(wx * own.right.x + wy * own.right.y + side);
                if (lat < least) least = lat;
            }
            if (least >= own.halfWidth) return kObstacleRecheckOut;
        }
        if (own.speed < kObstacleStill && gap < own.halfWidth + other.halfWidth) {
            RaiseLevel(level, kObstacleTouching);
            return kObstacleRecheckFar;
        }
    }
    const float toward = (own.velocity.x * rx + own.velocity.y * ry) / dist;
    if (toward >= kObstacleMinApproach) {
        const float c =
            ((own.velocity.x - other.velocity.x) * rx + (own.velocity.y - other.velocity.y) * ry) / dist;
        // The speed toward the car is part of the own speed; taking the larger
        // keeps the time gap finite whatever the car reports as its speed.
        const float x = gap / (std::fmax(own.speed, toward) * kObstacleTimeGap);
        if (x < 1.0f) {
            RaiseLevel(level, int(std::lrint((1.0f - x) * float(kObstacleLevelCap))));
            return kObstacleRecheckNear;
        }
        if (c < kObstacleMinApproach) return kObstacleRecheckFar;
        const float needed = c * c / gap;  // gap > 0: x >= 1 above
        if (needed > kObstacleThreshold) {
            RaiseLevel(level, int(std::lrint(needed / kGravity * 100.0f)));
            return kObstacleRecheckNear;
        }
    }
    return kObstacleRecheckOut;
}

void BrakeForObstaclesAmong(AIDriver* ai, int32_t nodeCount, const TrafficCar& own, const TrafficCar* cars,
                            int32_t count) {
    AITraffic& tr = ai->traffic;
    if (tr.obstacleRecheckSteps == 0) {
        if (!(ai->throttleTarget < kFullThrottleBelow && ai->brakeTarget > kFullBrakeAbove)) {
            tr.obstacleBrakeLevel = 0;
            int steps = kObstacleRecheckMax;
            if (count > RACE_PLAYER_SLOTS) count = RACE_PLAYER_SLOTS;
            for (int32_t i = 0; i < count; ++i) {
                if (!cars[i].present || cars[i].own) continue;
                const int s = ObstacleBrakeLevel(own, cars[i], nodeCount, &tr.obstacleBrakeLevel);
                if (s < steps) steps = s;
            }
            tr.obstacleRecheckSteps = static_cast<uint8_t>(steps);
        }
    } else {
        --tr.obstacleRecheckSteps;
    }
    if (tr.obstacleBrakeLevel) {
        const float before = ai->brakeTarget;
        ai->throttleTarget = 0.0f;
        ai->SetBrakeForDeceleration(tr.obstacleBrakeLevel * kLevelToDeceleration);
        ai->brakeTarget = std::fmax(before, ai->brakeTarget);
    }
}

void BrakeForObstacles(AIDriver* ai) {
    if (!CurrentRace) return;
    const TrackPath* path = PathWorldRoutePath();
    const int32_t N = path ? path->mainCount : 0;
    TrafficCar cars[RACE_PLAYER_SLOTS];
    int32_t count = 0;
    const int32_t ownIndex = RaceTrafficCars(ai, cars, &count);
    if (ownIndex < 0) return;
    BrakeForObstaclesAmong(ai, N, cars[ownIndex], cars, count);
}

// ---- The throttle ------------------------------------------------------------------

float TractionThrottle(const CarKnowledge& line, const LineNode& T, float e, const ThrottleInputs& in) {
    const float v = in.speed, w = in.engineSpeed;
    const float tl = in.lookAhead > 0.0f ? in.lookAhead : 0.1f;
    // The drive force the engine gives at full throttle here, and its
    // acceleration; what the tyres can put down of it.
    const float F = (in.frictionTorque + (1.0f + in.torqueBoost) * in.torque) * in.drivetrainFactor * w /
                    std::fmax(v, 1.0f);
    const float A = F / std::fmax(in.effectiveMass, kMinEffectiveMass);
    // An engine that gives no drive force here at full throttle (below its
    // torque rise) gets full throttle: closing it would stall the engine.
    float throttle = 1.0f;
    if (F >= 1.0f) {
        const float f0 = in.torque > kMinTorque ? std::fabs(in.frictionTorque / in.torque) : 0.0f;
        const float g = line.TractionLimit(T, in.grip, v * v, in.rearShare, 1.0f - in.rearShare, A);
        // With no grip left to drive with the engine only balances its own
        // friction: lifting off to engine braking mid-corner spins the car.
        if (!(g > 0.0f)) return std::fmin(1.0f, f0);
        const float wanted = std::fmin(g, e / tl);
        throttle = std::fmin(1.0f, f0 + (1.0f - f0) * wanted / A);
    }
    // Traction control: a driven axle whose wheels spin closes the throttle.
    bool spinning[2] = {true, true}, driving[2] = {false, false};
    const int32_t wheels = in.wheelCount < 5 ? in.wheelCount : 5;
    if (v >= kTractionSpeed) {
        const float cr = Cross2(in.travel.x, in.travel.y, in.lineDirection.x, in.lineDirection.y);
        for (int32_t k = 0; k < wheels; ++k) {
            const ThrottleInputs::Wheel& wh = in.wheels[k];
            const int a = wh.axle & 1;
            if (wh.driveTorque > 0.0f) driving[a] = true;
            if (!wh.inContact) continue;
            // A wheel without a slip peak tells nothing of spin.
            if (!(wh.peakSlip > 0.0f)) {
                spinning[a] = false;
                continue;
            }
            const float x = cr / wh.peakSlip;
            if (!(wh.slip >= 2.0f / (x * x + 1.0f) * wh.peakSlip)) spinning[a] = false;
        }
        for (int a = 0; a < 2; ++a)
            if ((in.drivenAxles & (1 << a)) && spinning[a] && driving[a]) throttle = 0.0f;
        return throttle;
    }
    float factor;
    if (w > in.shiftUpSpeed) {
        factor = 1.0f;
    } else if (w >= 0.5f * in.shiftLightStartSpeed) {
        const float along = in.travel.x * in.lineDirection.x + in.travel.y * in.lineDirection.y;
        const float c = 1.0f - std::fmax(0.0f, along);
        if (!(c > kMinHeadingShare)) return throttle;
        factor = (1.0f / (4.0f * in.yawRateSquared + 1.0f)) * 0.001f / (c * c) + 1.0f;
    } else {
        return throttle;
    }
    for (int32_t k = 0; k < wheels; ++k) {
        const ThrottleInputs::Wheel& wh = in.wheels[k];
        if (!wh.inContact) continue;
        if (!(wh.peakSlip > 0.0f) || !(wh.slip >= factor * wh.peakSlip)) spinning[wh.axle & 1] = false;
    }
    for (int a = 0; a < 2; ++a)
        if ((in.drivenAxles & (1 << a)) && spinning[a]) throttle = 0.0f;
    return throttle;
}

namespace {

// How much faster a wheel turns than the ground passes under it, on the
// scale of the tyre's peak slip (the longitudinal part of the wheel's
// combined slip, measured as the tyre model does): traction control looks
// at spin, not at the sideways slip every tyre has in a corner.
float WheelSpinSlip(const Car& car, const CarWheel& w) {
    const Vec3f& f = w.rollingDirection;
    const Vec3f& om = car.angularVelocity;
    const Vec3f& r = w.contactPoint;
    const Vec3f v{car.velocity.x + om.y * r.z - om.z * r.y, car.velocity.y + om.z * r.x - om.x * r.z,
                  car.velocity.z + om.x * r.y - om.y * r.x};
    const float ground = std::fabs(v.x * f.x + v.y * f.y + v.z * f.z);
    const int axle = w.axleIndex & 1;
    const float rolling = std::fabs(w.spinSpeed) * car.axles[axle].tyreRadius;
    // Slower than a wheel turn a second the tyre holds by static friction
    // and reports no slip.
    const float still = kStaticTurnRate * car.axles[axle].tyreRadius;
    if (!(ground >= still) || !(ground > 0.0f)) return 0.0f;
    return kSlipScale * (rolling - ground) / ground;
}

}  // namespace

float DriverThrottle(const AIDriver& ai, const LineNode& T, float e) {
    const Car* car = ai.car;
    ThrottleInputs in{};
    in.speed = car->speed;
    in.engineSpeed = car->engine.engineSpeed;
    // The engine's equivalents of the gearbox's shift points: up-shifts
    // happen past the power peak; the shift light starts at twice idle.
    in.shiftUpSpeed = car->engine.maxPowerSpeed;
    in.shiftLightStartSpeed = 2.0f * car->engine.idleSpeed;
    in.torque = CarEngine::Torque(&car->engine, in.engineSpeed);
    in.frictionTorque = CarEngine::FrictionTorque(&car->engine, in.engineSpeed);
    in.torqueBoost = car->engine.boostRatio;
    in.drivetrainFactor = car->driveSplit[0] > 0.0f ? car->driveSplit[0] : 1.0f;
    in.effectiveMass = ai.mainLine.car ? ai.mainLine.EffectiveMass() : car->mass;
    in.rearShare = ai.knowledgeCar.rearShare;
    in.grip = AISkillGrip[ai.skill > 4 ? 4 : ai.skill];
    in.lookAhead = ai.lookAheadTime;
    const float hv = std::sqrt(car->velocity.x * car->velocity.x + car->velocity.y * car->velocity.y);
    if (hv > 0.01f) {
        in.travel = Vec2f{car->velocity.x / hv, car->velocity.y / hv};
    } else {
        float fx = car->orientation.m[0][1], fy = car->orientation.m[1][1];
        const float l = std::sqrt(fx * fx + fy * fy);
        if (l > 0.0f) fx /= l, fy /= l;
        in.travel = Vec2f{fx, fy};
    }
    in.lineDirection = Vec2f{T.direction.x, T.direction.y};
    const Vec3f& om = car->angularVelocity;
    in.yawRateSquared = om.x * om.x + om.y * om.y + om.z * om.z;
    in.drivenAxles = car->drivenAxles;
    in.wheelCount = car->wheels ? (car->wheelCount < 5 ? car->wheelCount : 5) : 0;
    for (int32_t k = 0; k < in.wheelCount; ++k) {
        const CarWheel& w = car->wheels[k];
        in.wheels[k] = ThrottleInputs::Wheel{w.axleIndex, w.inContact, WheelSpinSlip(*car, w), w.peakSlip,
                                             w.driveTorque};
    }
    return TractionThrottle(ai.mainLine, T, e, in);
}
