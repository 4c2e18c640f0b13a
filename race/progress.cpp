// Where each car is on the track path every step: the locator moved on node
// by node, the wrong way, the checkpoints and the line, leaving the path at
// its side or its end; and the laps and splits that the crossings give.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/options.h"
#include "base/services.h"
#include "car/car.h"
#include "race/aidriver.h"
#include "race/car_access.h"
#include "race/carduties.h"
#include "race/gameview.h"
#include "race/lapdata_live.h"
#include "race/progress.h"
#include "race/services.h"
#include "race/session.h"
#include "world/pathlocator.h"
#include "world/services.h"
#include "world/world.h"

bool WrongWayCheck = false;

namespace {

constexpr float kFix = 65536.0f;
// One simulation step (s).
constexpr float kStepSeconds = 0.01f;
// How far (m) a car may be beside or beyond the path before it counts as
// off it: wide on a world with a driving path, narrow on an open area.
constexpr float SIDE_MARGIN_WITH_PATH = 20.0f;
constexpr float SIDE_MARGIN_OPEN = 4.0f;
// Steps driven backwards before a hot lap counts as driven the wrong way.
constexpr int WRONG_WAY_STEPS = 5;
// A lost car is searched for again at most every (300 - speed) hundredths
// and only after it moved this far (m).
constexpr int SEARCH_AGAIN_BASE = 300;
constexpr float SEARCH_AGAIN_MOVE = 1.0f;
constexpr float QUARTER_TURN = 1.5707963f;
// Beyond the band of a bend by the car's half width and this (m) the car
// has cut it; a bend turns its nodes' directions by more than this.
constexpr float OUT_OF_BOUNDS_MARGIN = 3.0f;
constexpr float BEND_CROSS = 0.001f;
// A lost car's place is compared with the world's extent once in every
// 256 race steps, half way through them; outside it the car leaves for the
// pits with the reason of a wrong route.
constexpr uint32_t OUT_OF_WORLD_PHASE_MASK = 255, OUT_OF_WORLD_PHASE = 128;
constexpr uint8_t OUT_OF_WORLD_REASON = 2;
// A car taken over keeps its place on the path while it lies within this
// (m) of its node: behind it, beyond the next node and beside the limits.
constexpr float TAKEN_CAR_REACH = 20.0f;

// The point lies beyond the world's half size in x or y (a world without
// an extent has no outside).
bool OutsideWorld(const World& w, const FixVec& p) {
    const int64_t limit = w.worldHalfSize;
    if (limit <= 0) return false;
    const int64_t x = p.x < 0 ? -int64_t(p.x) : int64_t(p.x), y = p.y < 0 ? -int64_t(p.y) : int64_t(p.y);
    return x > limit || y > limit;
}

// Along-path offset (m) of a 16.16 point from a node.
float Along(const PathNode& node, const FixVec& p) {
    const float dx = float(p.x - node.x) / kFix, dy = float(p.y - node.y) / kFix,
                dz = float(p.z - node.z) / kFix;
    return dx * node.direction.x + dy * node.direction.y + dz * node.direction.z;
}

float SideMargin() {
    return CurrentWorld && CurrentWorld->currentPath ? SIDE_MARGIN_WITH_PATH : SIDE_MARGIN_OPEN;
}

// The node of checkpoint k (1 the line, 2.. the splits), or -1.
int CheckpointNode(const TrackPath* path, int k) {
    if (k == 1) return path->finishNode;
    if (k >= 2 && k <= 4) return path->timingNodes[k - 2];
    return -1;
}

void ReportCheckpoints(int slotIndex, const PathLocator* loc) {
    const World* w = CurrentWorld;
    if (!w->routePath || LayoutCheckpointCount() >= 0 || !loc->path) return;
    const int count = w->GetCheckpointCount();
    for (int k = 1; k <= count && k <= 4; ++k) {
        if (CheckpointNode(loc->path, k) != loc->node) continue;
        RaceReportCheckpoint(slotIndex, k);
    }
}

}  // namespace

void RaceReportCheckpoint(int slotIndex, int k) {
    if (!CurrentRace || slotIndex < 0 || slotIndex >= CurrentRace->playerCount) return;
    // The race's record of the slot, then the car's own timing.
    Car* car = CurrentRace->players[slotIndex].car;
    const int expected = car ? CarNextSplit(car) : 0;
    const int lapsBefore = car ? CarLapsCompleted(car) : 0;
    RaceOnPathMarker(slotIndex, k);
    if (car && CurrentRace && CurrentRace->players[slotIndex].car == car) CarOnPathMarker(car, k);
    // Then the computer driver's decisions at the line and the splits.
    if (car && CurrentRace && CurrentRace->players[slotIndex].car == car)
        AIDriverOnCheckpoint(slotIndex, k, expected, lapsBefore);
}

void RaceSearchPathAgain(int slotIndex) {
    PlayerSlot& slot = CurrentRace->players[slotIndex];
    PathLocator* loc = CarLocator(slot.car);
    loc->path = nullptr;
    loc->node = -1;
    loc->lost = 0;
    const FixVec p = CarPosition(slot.car);
    if (loc->Locate(p, true) == 0) {
        PathNode& node = loc->path->mainNodes[loc->node];
        node.LateralSlot(p, &slot.race.lateral, &slot.race.laneSlot);
        return;
    }
    slot.race.lateral = 0.0f;
    slot.race.lastFailedSearchTime = slot.race.carClock;
    slot.race.lastFailedSearchX = p.x;
    slot.race.lastFailedSearchY = p.y;
}

void RaceKeepLocatorNearCar(int slotIndex) {
    if (!CurrentRace || slotIndex < 0 || slotIndex >= CurrentRace->playerCount) return;
    PlayerSlot& slot = CurrentRace->players[slotIndex];
    if (!slot.car) return;
    PathLocator* loc = CarLocator(slot.car);
    if (loc->path && loc->node >= 0 && loc->node < loc->path->mainCount) {
        const PathNode& ni = loc->path->mainNodes[loc->node];
        const PathNode& nj = loc->path->mainNodes[loc->NextNode()];
        const FixVec p = CarPosition(slot.car);
        float lateral = 0.0f;
        int32_t lane = 0;
        ni.LateralSlot(p, &lateral, &lane);
        if (Along(ni, p) >= -TAKEN_CAR_REACH && Along(nj, p) <= TAKEN_CAR_REACH &&
            lateral >= ni.leftLimit - TAKEN_CAR_REACH && lateral <= ni.rightLimit + TAKEN_CAR_REACH)
            return;
    }
    RaceSearchPathAgain(slotIndex);
}

void RaceResetDriveState(int slotIndex) {
    PlayerSlot& slot = CurrentRace->players[slotIndex];
    PathLocator* loc = CarLocator(slot.car);
    // Not located, not lost: the next step searches the paths from where
    // the car is. Should that find nothing, the car is searched for again
    // once it has moved on from here.
    loc->path = nullptr;
    loc->node = -1;
    loc->lost = 0;
    CarClearLocatedFlag(slot.car);
    CarRaceState& st = slot.race;
    const FixVec p = CarPosition(slot.car);
    st.lateral = 0.0f;
    st.laneSlot = 0;
    st.lastFailedSearchTime = st.carClock;
    st.lastFailedSearchX = p.x;
    st.lastFailedSearchY = p.y;
}

void RaceCheckPathEnd(int slotIndex, int nodeIndex) {
    PlayerSlot& slot = CurrentRace->players[slotIndex];
    PathLocator* loc = CarLocator(slot.car);
    if (!CarIsLocal(slot.car) || !CurrentWorld->currentPath || !loc->path) {
        RaceSearchPathAgain(slotIndex);
        return;
    }
    const PathNode& node = loc->path->mainNodes[nodeIndex];
    const float half = CarHalfWidth(slot.car);
    float lo = node.leftLimit + half, hi = node.rightLimit - half;
    if (lo > hi) lo = hi = 0.5f * (node.leftLimit + node.rightLimit);
    float o = slot.race.lateral;
    if (o < lo) o = lo;
    if (o > hi) o = hi;
    FixVec p{node.x + int32_t(std::lrint(o * node.direction.y * kFix)),
             node.y - int32_t(std::lrint(o * node.direction.x * kFix)), node.z};
    // Off the road the car is turned back towards it: a quarter of its
    // share between the road edge and the limit, up to pi/4 at the limit.
    float turn = 0.0f;
    if (o > node.rightEdge && node.rightLimit > node.rightEdge) {
        turn = 0.5f * QUARTER_TURN * (o - node.rightEdge) / (node.rightLimit - node.rightEdge);
    } else if (o < node.leftEdge && node.leftLimit < node.leftEdge) {
        turn = -0.5f * QUARTER_TURN * (node.leftEdge - o) / (node.leftEdge - node.leftLimit);
    }
    const float heading = std::atan2(-node.direction.x, node.direction.y) + turn;
    CarPlaceOnTrack(slot.car, p, heading);
    slot.race.lateral = o;
    // Put back, the car goes on with its engine at idle.
    if (slot.car->fuel > 0.0f) CarEngine::StartAtIdle(&slot.car->engine);
}

namespace {

void FollowPath(int slotIndex) {
    if (!CurrentWorld || !CurrentRace) return;
    PlayerSlot& slot = CurrentRace->players[slotIndex];
    if (!slot.car) return;
    // The view's follow of the car: a point ahead by the follow view's lag,
    // in the other views by the camera delay.
    slot.car->UpdateViewRamps(kStepSeconds, 1, ViewMode == 0 ? Options.fvLag : Options.cameraDelay);
    CarRaceState& st = slot.race;
    // The layout's own checkpoints and its special areas, for a car driven
    // here.
    if (CarIsLocal(slot.car)) {
        if (LayoutCheckpointCount() > 0) RaceCheckLayoutCheckpoint(slotIndex);
        RaceCheckLayoutAreas(slotIndex);
        if (!slot.car) return;
    }
    PathLocator* loc = CarLocator(slot.car);
    const FixVec p = CarPosition(slot.car);
    const float margin = SideMargin();
    if (loc->Locate(p, true) != 0 || !loc->path || loc->node < 0) {
        // A car driven here that left the world in a multiplayer race goes
        // to the pits, looked at once in every 256 steps and told once.
        if (InMultiplayer() && CarIsLocal(slot.car) && !st.outOfWorldSent &&
            (CurrentRace->stepCounter & OUT_OF_WORLD_PHASE_MASK) == OUT_OF_WORLD_PHASE &&
            OutsideWorld(*CurrentWorld, p)) {
            st.outOfWorldSent = 1;
            RaceSendToPits(slotIndex, OUT_OF_WORLD_REASON);
            if (!CurrentRace || slotIndex >= CurrentRace->playerCount || !slot.car) return;
        }
        // A dedicated host only follows cars along a driving path.
        if (IsDedicatedHost() && !CurrentWorld->currentPath) return;
        // Not located: search again once the car has moved on a little.
        const Vec3f v = CarVelocity(slot.car);
        const int speed = int(std::lrint(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)));
        const int64_t since = int64_t(st.carClock) - st.lastFailedSearchTime;
        const float movedX = std::fabs(float(p.x - st.lastFailedSearchX)) / kFix;
        const float movedY = std::fabs(float(p.y - st.lastFailedSearchY)) / kFix;
        if (since > SEARCH_AGAIN_BASE - speed && (movedX > SEARCH_AGAIN_MOVE || movedY > SEARCH_AGAIN_MOVE)) {
            RaceSearchPathAgain(slotIndex);
        }
        return;
    }
    TrackPath* path = loc->path;
    const int count = path->mainCount;
    const bool closed = (path->flags & PATH_CLOSED_LAP) != 0;
    const int i = loc->node, j = loc->NextNode();
    const PathNode& ni = path->mainNodes[i];
    const PathNode& nj = path->mainNodes[j];
    const float a = Along(ni, p), b = Along(nj, p);
    const Vec3f v = CarVelocity(slot.car);
    const float forwardSpeed = v.x * ni.direction.x + v.y * ni.direction.y + v.z * ni.direction.z;
    bool moved = false;
    if (forwardSpeed <= 0.0f) {
        if (a < 0.0f) {
            if (GameViewFlags.raceRunning) {
                // In a race the car's own count warns and acts, unless the
                // session allows the wrong way.
                if (WrongWayCheck && CarIsLocal(slot.car) && !(SessionFlagsWord() & SESSION_CRUISE))
                    slot.car->CheckWrongWay(WrongWayAction(), slot.desc.kind == PLAYER_LOCAL_AI);
            } else if (CurrentRace->hotLapTiming) {
                if (++st.wrongWayCount == WRONG_WAY_STEPS) CurrentRace->InvalidateHotLap(HOT_LAP_WRONG_WAY);
            }
            if (i > 0) {
                loc->node = i - 1;
            } else if (closed) {
                loc->node = count - 1;
            } else if (a < -margin && !IsDedicatedHost()) {
                RaceCheckPathEnd(slotIndex, i);
            }
        }
    } else if (b >= 0.0f) {
        if (st.wrongWayCount > 0) --st.wrongWayCount;
        if (!closed && i >= count - 2) {
            if (b > margin && !IsDedicatedHost()) RaceCheckPathEnd(slotIndex, j);
        } else {
            loc->node = j;
            moved = true;
        }
        // Cutting a bend beyond the path's band is out of bounds, once until
        // the car is back inside.
        if (CurrentWorld->routePath && CarIsLocal(slot.car)) {
            float lateral = 0.0f;
            int32_t lane = 0;
            ni.LateralSlot(p, &lateral, &lane);
            const float turn = ni.direction.x * nj.direction.y - ni.direction.y * nj.direction.x;
            const float reach = CarHalfWidth(slot.car) + OUT_OF_BOUNDS_MARGIN;
            if (std::fabs(turn) > BEND_CROSS &&
                (lateral < ni.leftLimit - reach || lateral > ni.rightLimit + reach))
                slot.car->SendEventOnce(HOT_LAP_OUT_OF_BOUNDS);
            else
                slot.car->hotLapEvents = uint8_t(slot.car->hotLapEvents & ~(1u << HOT_LAP_OUT_OF_BOUNDS));
        }
    }
    if (moved) ReportCheckpoints(slotIndex, loc);
    if (!CurrentRace || slotIndex >= CurrentRace->playerCount || !slot.car) return;
    // A learning car darkens the line it drives at the node it reached.
    if (moved && slot.car->pathLearning && !slot.race.finished) {
        PathNode& reached = path->mainNodes[loc->node];
        if (Along(path->mainNodes[loc->NextNode()], p) < 0.0f) {
            float lateral = 0.0f;
            int32_t lane = 0;
            reached.LateralSlot(p, &lateral, &lane);
            reached.LearnDrivenLine(lateral);
            CurrentWorld->pathDataChanged = 1;
        }
    }
    // Between the nodes: the lap distance and the side check.
    const PathNode& n = path->mainNodes[loc->node];
    const PathNode& m = path->mainNodes[loc->NextNode()];
    const float na = Along(n, p), nb = Along(m, p);
    if (na < 0.0f || nb >= 0.0f) return;
    float f = na / (na - nb);
    if (f < 0.0f) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    const float endDistance = loc->node == path->finishNode ? 0.0f : n.distance;
    st.lapDistance = endDistance + f * (m.distance - endDistance);
    n.LateralSlot(p, &st.lateral, &st.laneSlot);
    st.offPathSide = 0;
    if (st.lateral >= n.leftLimit - margin && st.lateral <= n.rightLimit + margin) return;
    st.offPathSide = 1;
    // A dedicated host lets every car off the path be: the drivers' own
    // computers put them back. A car driven here on a driving path forgets
    // its place on it, never its motion: it drives on and is found again
    // once it is back beside the path.
    if (IsDedicatedHost()) return;
    if (CarIsLocal(slot.car) && CurrentWorld->currentPath)
        RaceResetDriveState(slotIndex);
    else
        RaceSearchPathAgain(slotIndex);
}

}  // namespace

void RaceFollowPath(int slotIndex) {
    FollowPath(slotIndex);
    // A car writing lap data writes this step's record.
    if (!CurrentRace || slotIndex >= CurrentRace->playerCount) return;
    Car* car = CurrentRace->players[slotIndex].car;
    if (car && car->lapDataState == LAP_DATA_WRITING) WriteLapDataStep(car);
}

void RaceOnPathMarker(int slotIndex, int checkpoint) {
    RaceSession* race = CurrentRace;
    if (!race || slotIndex < 0 || slotIndex >= race->playerCount) return;
    PlayerSlot& slot = race->players[slotIndex];
    CarRaceState& st = slot.race;
    if (st.finished) return;
    const int count = CurrentWorld ? CurrentWorld->GetCheckpointCount() : 1;
    const int splits = count > 1 ? (count - 1 < 3 ? count - 1 : 3) : 0;
    const int32_t now = race->RaceTime();
    if (checkpoint >= 2) {
        if (st.lapState != checkpoint || checkpoint - 2 >= splits) return;
        st.timing[checkpoint - 2] = uint32_t(now) - st.lapStartTime;
        st.lastSplitTime = st.timing[checkpoint - 2];
        ++st.lapState;
        return;
    }
    if (checkpoint != 1) return;
    if (st.lapState <= 1) {
        // The line just ahead of the grid opens the first lap. In a race
        // that lap runs from the start lights (race time 0), as the car
        // times it and reports it to the other sides; outside a race the
        // lap starts here.
        st.lapState = 2;
        if (!race->IsRace()) st.lapStartTime = uint32_t(now);
        st.lastCrossTime = uint32_t(now);
        if (race->hotLapTiming) race->NextHotLap();
        return;
    }
    if (st.lapState != splits + 2) return;  // a split was missed: no lap
    if (!CarIsLocal(slot.car)) {
        // A car simulated elsewhere has its laps, times and finish from its
        // owner's lap message; here it only passes the line.
        st.lapState = 2;
        return;
    }
    const uint32_t lapTime = uint32_t(now) - st.lapStartTime;
    st.timing[splits] = lapTime;
    if (race->hotLapTiming) {
        if (race->currentLapState == HOT_LAP_VALID &&
            (race->bestHotLapNumber == 0 || lapTime < race->bestHotLapTimes[splits])) {
            race->bestHotLapNumber = st.laps + 1u;
            race->bestHotLapTimingCount = uint32_t(splits + 1);
            std::memcpy(race->bestHotLapTimes, st.timing, sizeof race->bestHotLapTimes);
        }
        if (race->nextLapState == HOT_LAP_NONE) race->SetNextLapValid(true);
        race->NextHotLap();
    }
    std::memcpy(st.lastTiming, st.timing, sizeof st.lastTiming);
    std::memset(st.timing, 0, sizeof st.timing);
    ++st.laps;
    if (st.bestLap == 0 || lapTime < st.bestLap) st.bestLap = lapTime;
    st.lastCrossTime = uint32_t(now);
    st.lapStartTime = uint32_t(now);
    st.lapState = 2;
    // A penalty given during the lap becomes servable at the line (in a
    // cruise it does so when the car leaves the pit lane).
    if ((st.penalty == 1 || st.penalty == 3) && st.pitLaneState == 0 &&
        (SessionFlagsWord() & SESSION_CRUISE) == 0) {
        const uint8_t msg[4] = {66, slot.desc.playerId, uint8_t(st.penalty + 1), st.penaltyReason};
        SendGameMessage(msg, 4);
    }
    if (!race->IsRace()) return;
    bool covered;
    if (race->laps >= LAPS_CODE_FIRST_HOURS) {
        covered = now >= (race->laps - 190) * 360000;
    } else {
        covered = st.laps >= race->LapCount();
    }
    if (covered || race->resultCount > 0) race->AddFinish(slotIndex, uint32_t(now), st.laps);
}
