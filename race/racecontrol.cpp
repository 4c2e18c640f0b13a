// Race control of each car: the pit lane and its speed limit, penalties,
// stops at the pit and the timed pit work, jump starts; and the game
// messages that change this state on every side in the same step.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/colour.h"
#include "base/formatcheck.h"
#include "base/language.h"
#include "base/services.h"
#include "car/car.h"
#include "car/carsetup.h"
#include "race/car_access.h"
#include "race/carduties.h"
#include "race/gameview.h"
#include "race/hotlap.h"
#include "race/progress.h"
#include "race/racecontrol.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "world/pathlocator.h"
#include "world/sceneryobjects.h"
#include "world/world.h"

namespace {

constexpr float kFix = 65536.0f;
constexpr float KMH_TO_MS = 0.2777778f;
// Up to this much over the limit (m/s, 20 km/h) a drive-through, above a stop-go.
constexpr float DRIVE_THROUGH_MARGIN = 5.555556f;
// The pit lane state is reported this many steps after it changed.
constexpr uint8_t REPORT_DELAY_STEPS = 250;
// A car must have run this long (hundredths) before a stop at the pit counts.
constexpr uint32_t PIT_STOP_MIN_CLOCK = 2001;
// A car within this distance (m) of its pit position is at its pit.
constexpr float PIT_POSITION_RADIUS = 2.5f;
// A stop-go stop must last at least this long (hundredths).
constexpr uint32_t STOP_GO_MIN_HUNDREDTHS = 1000;
// Pit work items last this many units of 25 hundredths, by item index.
constexpr uint8_t PIT_WORK_UNITS[17] = {0, 1, 6, 3, 6, 3, 6, 3, 6, 3, 6, 3, 6, 3, 6, 12, 3};
constexpr uint32_t PIT_WORK_UNIT = 25;
constexpr int PIT_ITEM_REFUEL = 17;
// A service with this many damage events gets a minor, a major repair.
constexpr int MINOR_REPAIR_EVENTS = 3;
constexpr int MAJOR_REPAIR_EVENTS = 9;
// Jump starts: moving this far (m) before the green light.
constexpr float JUMP_PENALTY_DISTANCE = 0.5f;
constexpr float JUMP_PITS_DISTANCE = 6.0f;

void Send4(uint8_t type, uint8_t id, uint8_t a, uint8_t b) {
    const uint8_t msg[4] = {type, id, a, b};
    SendGameMessage(msg, 4);
}

int Severity(int penalty) {
    if (penalty == PENALTY_DRIVE_THROUGH || penalty == PENALTY_30_SECONDS) return 1;
    if (penalty == PENALTY_STOP_GO || penalty == PENALTY_45_SECONDS) return 2;
    return 0;
}

// The penalty that results from asking for one while the car has another.
int CombinePenalty(int asked, int current) {
    switch (asked) {
        case PENALTY_DRIVE_THROUGH:
            if (current == 0 || current == 2) return 1;
            if (current == 4) return 3;
            return -1;
        case PENALTY_STOP_GO: return current == 3 ? -1 : 3;
        case PENALTY_30_SECONDS:
            if (current == 0) return 5;
            if (current == 2) return 1;
            if (current == 4) return 3;
            return -1;
        case PENALTY_45_SECONDS:
            if (current == 1 || current == 2 || current == 4) return 3;
            if (current == 3 || current == 6) return -1;
            return 6;
        default: return -1;
    }
}

bool NearPitPosition(const FixVec& p) {
    const World* w = CurrentWorld;
    for (int k = 0; k < w->pitCount && k < WORLD_MAX_STARTS; ++k) {
        const StartPosition& s = w->pitPositions[k];
        if (!s.valid) continue;
        const float dx = float(int64_t(p.x) - s.x) / kFix, dy = float(int64_t(p.y) - s.y) / kFix;
        if (dx * dx + dy * dy <= PIT_POSITION_RADIUS * PIT_POSITION_RADIUS) return true;
    }
    return false;
}

int NextWorkItem(uint32_t flags, int from) {
    for (int k = from + 1; k < PIT_ITEM_REFUEL; ++k) {
        if (flags & (1u << k)) return k;
    }
    return PIT_ITEM_REFUEL;
}

void OwnNotice(const PlayerSlot& slot, const char* text) {
    if (slot.desc.kind == PLAYER_LOCAL) Msg(text, InterfacePalette[PAL_INFO]);
}

}  // namespace

uint32_t PitSetupChanges::Value() const {
    uint32_t v = 0;
    for (int a = 0; a < 2; ++a)
        if (newTyreAxles & (1 << a)) v |= uint32_t(tyreTypes[a] + 1) << (8 * a);
    return v;
}

PitSetupChanges RaceTakeSetupChanges(int slotIndex) {
    PitSetupChanges c{};
    const PlayerSlot& slot = CurrentRace->players[slotIndex];
    if (!slot.car) return c;
    const CarSetup& asked = slot.car->liveSetup;
    const CarSetup& inForce = slot.carInfo.setup;
    if (!SetupsDiffer(asked, inForce)) return c;
    c.flags = PIT_WORK_SETUP_CHANGE;
    const uint8_t want[2] = {asked.rear.tyreType, asked.front.tyreType};
    const uint8_t have[2] = {inForce.rear.tyreType, inForce.front.tyreType};
    for (int a = 0; a < 2; ++a) {
        if (want[a] == have[a]) continue;
        c.newTyreAxles |= uint8_t(1 << a);
        c.tyreTypes[a] = want[a];
    }
    return c;
}

void RaceStartPitWork(int slotIndex) {
    PlayerSlot& slot = CurrentRace->players[slotIndex];
    CarRaceState& st = slot.race;
    // A replay being verified holds no pit stop: the check ends here.
    if (HotLapCheckRunning()) {
        HotLapPitStopAsked();
        return;
    }
    st.pitWorkFlags = 2;  // the basic stop
    // A replay plays the setup its stop installed from its recorded
    // messages: the pit instructions there are the setup in force.
    const PitSetupChanges changes = RaceTakeSetupChanges(slotIndex);
    const bool setupChange = (changes.flags & PIT_WORK_SETUP_CHANGE) != 0;
    // A service repairs what the race plan asks to have repaired, and
    // installs the setup the pit instructions ask for.
    const bool service = setupChange || (slot.desc.racePlan[RACE_PLAN_STRATEGY] & STRATEGY_REPAIR) != 0;
    st.pitWorkFlags |= changes.flags;
    st.pitWorkFlags |=
        CarPitWheelWork(slot.car, service, slot.desc.racePlan[RACE_PLAN_TYRE_LIMIT], changes.newTyreAxles);
    if (slot.desc.racePlan[RACE_PLAN_PIT_FUEL] > 0) st.pitWorkFlags |= PIT_WORK_REFUEL;
    if (service) {
        const int events = CarDamageEvents(slot.car);
        if (events >= MAJOR_REPAIR_EVENTS)
            st.pitWorkFlags |= PIT_WORK_MAJOR_REPAIR;
        else if (events >= MINOR_REPAIR_EVENTS)
            st.pitWorkFlags |= PIT_WORK_MINOR_REPAIR;
    }
    // Live, every side is told of the stop, its work and the setup it
    // installs, and the replay records them; a replay being played has
    // them from its file.
    if (GameMode != GAME_REPLAY && !GameViewFlags.mprPlayback) {
        const uint8_t start[4] = {60, slot.desc.playerId, uint8_t(setupChange ? 0 : 1), 0};
        QueueAndRecordGamePacket(start, sizeof start, 0);
        RaceSendSetupChange(slotIndex, st.pitWorkFlags, changes.Value());
        if (setupChange) {
            uint8_t packet[4 + sizeof(CarSetup)] = {67, slot.desc.playerId, 0, 0};
            std::memcpy(packet + 4, &slot.car->liveSetup, sizeof(CarSetup));
            QueueAndRecordGamePacket(packet, sizeof packet, 0);
        }
    }
    st.pitLaneState = PIT_LANE_WORK;
    st.pitWorkItem = 1;
    st.pitStopStart = st.carClock;
    st.stopReported = 0;
    st.nextWorkTime = st.carClock + PIT_WORK_UNITS[1] * PIT_WORK_UNIT;
}

void RaceControlStep(int slotIndex, float dt) {
    RaceSession* race = CurrentRace;
    PlayerSlot& slot = race->players[slotIndex];
    if (!slot.car || !CurrentWorld) return;
    CarRaceState& st = slot.race;
    const uint8_t id = slot.desc.playerId;
    const bool local = CarIsLocal(slot.car);
    const FixVec p = CarPosition(slot.car);
    const Vec3f v = CarVelocity(slot.car);
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const bool atRest = CarAtRest(slot.car);
    // The pit limiter of a local car holds the world's pit speed limit.
    if (local) CarSetPitLimiterSpeed(slot.car, CurrentWorld->GetPitSpeedLimit());
    const SpeedZoneObject* zone = CurrentWorld->FindSpeedLimitZone(p.x, p.y);
    if (!zone) {
        if (st.pitLaneState != PIT_LANE_OUT && st.pitWorkItem == 0) {
            st.reportedPitState = 0;
            st.pitLaneState = PIT_LANE_OUT;
            st.reportCountdown = REPORT_DELAY_STEPS;
            if (st.penalty == PENALTY_DRIVE_THROUGH_NOW) {
                st.lastOwnPenalty = 0;
                Send4(66, id, 0, 0);
            } else if ((st.penalty == PENALTY_DRIVE_THROUGH || st.penalty == PENALTY_STOP_GO) &&
                       !((SessionFlagsWord() & SESSION_CRUISE) == 0 &&
                         CurrentWorld->GetCheckpointCount() > 0)) {
                Send4(66, id, uint8_t(st.penalty + 1), st.penaltyReason);
            }
        }
    } else {
        if (st.pitLaneState == PIT_LANE_OUT) {
            const char* purpose = nullptr;
            if (st.penalty == PENALTY_DRIVE_THROUGH || st.penalty == PENALTY_STOP_GO) {
                st.reportedPitState = 2;
                purpose = Tx(TX_3g_nopurtxt);
            } else if (st.penalty == PENALTY_DRIVE_THROUGH_NOW) {
                st.reportedPitState = 3;
                purpose = Tx(TX_3g_drthrtxt);
            } else if (st.penalty == PENALTY_STOP_GO_NOW) {
                st.reportedPitState = 4;
                purpose = Tx(TX_3g_stpgotxt);
            }
            if (purpose) {
                st.pitLaneState = PIT_LANE_PENALTY;
                MsgF2(Tx(TX_3g_enterpit), purpose, InterfacePalette[PAL_INFO]);
            } else {
                st.reportedPitState = 1;
                st.pitLaneState = PIT_LANE_IN;
            }
            st.reportCountdown = REPORT_DELAY_STEPS;
        }
        const float limit = (zone->speedLimit + 1) * KMH_TO_MS;
        if (speed <= limit) {
            st.speeding = 0;
        } else if (!(LayoutHasFinishLine() && !race->hotLapMode)) {
            st.speeding = 1;
            const bool lastLaps = race->IsRace() && race->laps < LAPS_CODE_FIRST_HOURS &&
                                  race->LapCount() - st.laps <= 3;
            int asked = speed - limit <= DRIVE_THROUGH_MARGIN
                            ? (lastLaps ? PENALTY_30_SECONDS : PENALTY_DRIVE_THROUGH)
                            : (lastLaps ? PENALTY_45_SECONDS : PENALTY_STOP_GO);
            if (Severity(asked) > Severity(st.lastOwnPenalty)) {
                const int result = CombinePenalty(asked, st.penalty);
                if (result >= 0) {
                    st.lastOwnPenalty = uint8_t(result);
                    Send4(66, id, uint8_t(result), PENALTY_REASON_SPEEDING);
                }
            }
        }
    }
    // A stop at the pit position.
    if (local && atRest && st.pitWorkItem == 0 && st.pitLaneState != PIT_LANE_WORK &&
        st.pitLaneState != PIT_LANE_DONE && st.carClock >= PIT_STOP_MIN_CLOCK && NearPitPosition(p)) {
        if (st.penalty == PENALTY_DRIVE_THROUGH_NOW || st.penalty == PENALTY_STOP_GO_NOW ||
            st.pitLaneState == PIT_LANE_PENALTY) {
            st.pitLaneState = PIT_LANE_DONE;
            st.pitStopStart = st.carClock;
            st.stopReported = 0;
        } else {
            RaceStartPitWork(slotIndex);
        }
    }
    // Pit work in progress.
    if (st.pitWorkItem != 0 && st.pitLaneState == PIT_LANE_WORK) {
        if (st.pitWorkItem == PIT_ITEM_REFUEL) {
            // A car whose class gives no refuelling rate would wait for ever:
            // its refuelling ends with what it has.
            const float rate = CarRefuelRate(slot.car);
            float fuel = CarFuel(slot.car) + dt * (rate > 0.0f ? rate : 0.0f);
            if (fuel >= st.refuelTarget || !(rate > 0.0f)) {
                if (fuel < st.refuelTarget) st.refuelTarget = fuel;
                fuel = st.refuelTarget;
                char line[128];
                std::snprintf(line, sizeof line, TxFormat(TX_3r_fnrefuel), double(fuel));
                OwnNotice(slot, line);
                st.pitLaneState = PIT_LANE_DONE;
                st.pitWorkItem = 0;
            }
            CarSetFuel(slot.car, fuel);
        } else if (st.carClock == st.nextWorkTime) {
            st.pitWorkItem = uint8_t(NextWorkItem(st.pitWorkFlags, st.pitWorkItem));
            if (st.pitWorkItem == PIT_ITEM_REFUEL) {
                const int percent = slot.desc.racePlan[RACE_PLAN_PIT_FUEL];
                if (percent > 0) {
                    st.refuelTarget = CarRefuelTarget(slot.car, percent);
                    if (st.refuelTarget < CarFuel(slot.car)) st.refuelTarget = CarFuel(slot.car);
                } else {
                    OwnNotice(slot, Tx(TX_3r_fnpitstp));
                    st.pitLaneState = PIT_LANE_DONE;
                    st.pitWorkItem = 0;
                }
            } else {
                st.nextWorkTime = st.carClock + PIT_WORK_UNITS[st.pitWorkItem] * PIT_WORK_UNIT;
            }
        }
    }
    // Moving off after the stop.
    if (st.pitLaneState == PIT_LANE_DONE && !atRest && !st.stopReported) {
        const uint32_t stopTime = st.carClock - st.pitStopStart;
        st.stopReported = 1;
        st.pitWorkItem = 0;
        st.lastActionTime = st.carClock;
        uint8_t msg[8] = {76, id, 0, 0};
        std::memcpy(msg + 4, &stopTime, 4);
        SendGameMessage(msg, 8);
        if (st.penalty == PENALTY_STOP_GO_NOW) {
            if (stopTime < STOP_GO_MIN_HUNDREDTHS) {
                Send4(66, id, PENALTY_STOP_GO, PENALTY_REASON_STOP_TOO_SHORT);
            } else {
                Send4(66, id, 0, 0);
            }
        }
    }
    if (st.reportCountdown > 0 && --st.reportCountdown == 0) Send4(77, id, st.reportedPitState, 0);
}

void RaceCheckJumpStart(int slotIndex) {
    RaceSession* race = CurrentRace;
    PlayerSlot& slot = race->players[slotIndex];
    if (!slot.car || !CurrentWorld || !race->IsRace()) return;
    CarRaceState& st = slot.race;
    if (CurrentWorld->startPhase >= 4 || st.jumpStartState >= 2) return;
    const FixVec p = CarPosition(slot.car);
    const float dx = float(int64_t(p.x) - st.startX) / kFix, dy = float(int64_t(p.y) - st.startY) / kFix;
    const float moved = std::sqrt(dx * dx + dy * dy);
    if (moved >= JUMP_PITS_DISTANCE && !(NetworkModeWord() & 1)) {
        Send4(17, 9, slot.desc.playerId, 4);
        st.jumpStartState = 2;
        FalseStartNotice = 1;
    } else if (moved >= JUMP_PENALTY_DISTANCE && st.jumpStartState == 0) {
        st.jumpStartState = 1;
        Send4(66, slot.desc.playerId, PENALTY_DRIVE_THROUGH, PENALTY_REASON_FALSE_START);
        FalseStartNotice = 1;
    }
}

namespace {

// Cars outside this height band (m) or above this speed (m/s) are broken.
constexpr float SANE_HEIGHT_MIN = -20.0f, SANE_HEIGHT_MAX = 160.0f, SANE_SPEED_MAX = 200.0f;
constexpr uint32_t FLAG_CHECK_PERIOD = 32;  // hundredths
constexpr uint8_t BLUE_FLAG_RAISE = 5, BLUE_FLAG_CEILING = 7, BLUE_FLAG_WITHDRAW = 2;
constexpr uint8_t YELLOW_FLAG_RAISE = 3, YELLOW_FLAG_CEILING = 4, YELLOW_FLAG_WITHDRAW = 1;
// Nodes (or fifths of a second without a path) within which a faster car
// behind counts: 8 in a race, 12 outside one.
constexpr int BLUE_RANGE_RACE = 8, BLUE_RANGE_OTHER = 12;
// A yellow flag waits this long after the start (seconds).
constexpr int YELLOW_START_GRACE = 12;
// The rejoin test looks this far ahead (s).
constexpr float REJOIN_LOOKAHEAD = 3.0f;
constexpr float FACING_ALONG_MIN = 0.5f;

float Speed(const Vec3f& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

bool WithinRoadEdges(const PlayerSlot& s) {
    const PathLocator* loc = CarLocator(s.car);
    if (!loc->path || loc->node < 0) return false;
    const PathNode& n = loc->path->mainNodes[loc->node];
    return s.race.lateral >= n.leftEdge && s.race.lateral <= n.rightEdge;
}

// Keeps the nearest faster car behind this one: its distance in *best and
// its id in *bestId.
void FindFlagCar(const PlayerSlot& self, const PlayerSlot& other, int nodeCount, int* best, int* bestId) {
    int k;
    if (nodeCount > 0) {
        const PathLocator* a = CarLocator(self.car);
        const PathLocator* b = CarLocator(other.car);
        if (a->node < 0 || b->node < 0) return;
        k = ((a->node - b->node) % nodeCount + nodeCount) % nodeCount;
        if (k <= 0 || k > *best || !WithinRoadEdges(other)) return;
        if (Speed(CarVelocity(other.car)) <= CarPathReferenceSpeed(other.car)) return;
    } else {
        const Vec3f v = CarVelocity(other.car), w = CarVelocity(self.car);
        const float speed = Speed(v);
        if (speed <= 1.0f || v.x * w.x + v.y * w.y + v.z * w.z < 0.0f) return;
        const FixVec p = CarPosition(self.car), q = CarPosition(other.car);
        const float dx = float(p.x - q.x) / kFix, dy = float(p.y - q.y) / kFix, dz = float(p.z - q.z) / kFix;
        const float ahead = (dx * v.x + dy * v.y + dz * v.z) / speed;
        const float t = ahead / speed;
        k = int(std::nearbyint(5.0f * t));
        if (k <= 0 || k > *best) return;
        const float off2 = dx * dx + dy * dy + dz * dz - ahead * ahead;
        const float reach = 10.0f * t * t + 3.0f;
        if (off2 >= reach * reach) return;
    }
    *best = k;
    *bestId = other.desc.playerId;
}

}  // namespace

void RaceCheckBlueFlag(int slotIndex) {
    RaceSession* race = CurrentRace;
    PlayerSlot& slot = race->players[slotIndex];
    CarRaceState& st = slot.race;
    const FixVec p = CarPosition(slot.car);
    if (!IsSessionActionIdle() || CurrentWorld->FindSpeedLimitZone(p.x, p.y)) return;
    int nodeCount = 0;
    const float speed = Speed(CarVelocity(slot.car));
    if (CurrentWorld->lapPath) {
        if (speed <= CarPathReferenceSpeed(slot.car) || !WithinRoadEdges(slot)) return;
        nodeCount = CurrentWorld->lapPath->mainCount;
    } else if (speed <= 1.0f) {
        return;
    }
    int best;
    int bestId = -1;  // none found
    if (!race->IsRace()) {
        best = BLUE_RANGE_OTHER;
        for (int i = 0; i < race->playerCount; ++i) {
            const PlayerSlot& o = race->players[i];
            if (i == slotIndex || !o.car || o.race.laps == 0 || st.laps != 0) continue;
            FindFlagCar(slot, o, nodeCount, &best, &bestId);
        }
    } else {
        best = BLUE_RANGE_RACE;
        for (int k = 0; k < race->orderCount && race->order[k] != slotIndex; ++k) {
            const PlayerSlot& o = race->players[race->order[k]];
            if (!o.car || o.race.laps <= st.laps || o.race.finished) continue;
            FindFlagCar(slot, o, nodeCount, &best, &bestId);
        }
    }
    if (bestId >= 0) {
        const uint8_t id = uint8_t(bestId);
        if (st.blueCounter < BLUE_FLAG_CEILING) {
            if (++st.blueCounter == BLUE_FLAG_RAISE) {
                st.blueCarId = id;
                Send4(70, slot.desc.playerId, 0x81, id);
            }
        } else if (id != st.blueCarId) {
            st.blueCarId = id;
            Send4(70, slot.desc.playerId, 0x81, id);
        }
    } else if (st.blueCounter > 0 && --st.blueCounter == BLUE_FLAG_WITHDRAW) {
        Send4(70, slot.desc.playerId, 1, 0);
    }
}

void RaceCheckYellowFlag(int slotIndex) {
    RaceSession* race = CurrentRace;
    PlayerSlot& slot = race->players[slotIndex];
    CarRaceState& st = slot.race;
    const FixVec p = CarPosition(slot.car);
    if (!IsSessionActionIdle() || CurrentWorld->FindSpeedLimitZone(p.x, p.y)) return;
    if (st.carClock <= uint32_t(race->startSeconds + YELLOW_START_GRACE) * 100u) return;
    const PathLocator* loc = CarLocator(slot.car);
    bool hazard = false;
    if (loc->path && loc->node >= 0) {
        const PathNode& n = loc->path->mainNodes[loc->node];
        const Vec3f v = CarVelocity(slot.car);
        const Vec3f f = CarForward(slot.car);
        const float along = v.x * n.direction.x + v.y * n.direction.y;
        const float lateralSpeed = v.x * n.direction.y - v.y * n.direction.x;
        const bool onRoad = st.lateral >= n.leftEdge && st.lateral <= n.rightEdge;
        bool rejoining = false;
        if (!onRoad && !CarAtRest(slot.car)) {
            const float predicted = st.lateral + REJOIN_LOOKAHEAD * lateralSpeed;
            rejoining = st.lateral > n.rightEdge ? predicted < st.lateral : predicted > st.lateral;
        }
        const bool slowOrAcross = f.x * n.direction.x + f.y * n.direction.y < FACING_ALONG_MIN ||
                                  along < CarPathReferenceSpeed(slot.car);
        hazard = (onRoad || rejoining) && slowOrAcross;
    }
    if (hazard) {
        if (st.yellowCounter < YELLOW_FLAG_CEILING && ++st.yellowCounter == YELLOW_FLAG_RAISE) {
            Send4(70, slot.desc.playerId, 0x82, 0);
        }
    } else if (st.yellowCounter > 0 && --st.yellowCounter == YELLOW_FLAG_WITHDRAW) {
        Send4(70, slot.desc.playerId, 2, 0);
    }
}

void RaceControlPeriodic(int slotIndex) {
    PlayerSlot& slot = CurrentRace->players[slotIndex];
    if (!slot.car || !CurrentWorld) return;
    const FixVec p = CarPosition(slot.car);
    const float z = float(p.z) / kFix;
    if (z < SANE_HEIGHT_MIN || z > SANE_HEIGHT_MAX || Speed(CarVelocity(slot.car)) > SANE_SPEED_MAX) return;
    if (SessionFlagsWord() & SESSION_CRUISE) return;
    const uint32_t phase = slot.race.carClock % FLAG_CHECK_PERIOD;
    if (phase == 0) RaceCheckBlueFlag(slotIndex);
    if (phase == FLAG_CHECK_PERIOD / 2 && CurrentWorld->lapPath) RaceCheckYellowFlag(slotIndex);
}

int32_t MprControlWeight(int32_t a, int32_t b, int32_t c) {
    const int64_t d = std::llabs(int64_t(a)) / 8 + 2 * (std::llabs(int64_t(b)) + std::llabs(int64_t(c)));
    if (d == 0) return 128;
    uint32_t x = uint32_t(65536 / d), r = 0;
    for (uint32_t bit = 1u << 30; bit; bit >>= 2) {
        if (x >= r + bit) {
            x -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return int32_t(r);
}

void RaceOnGameMessage(const uint8_t* bytes, int length) {
    RaceSession* race = CurrentRace;
    if (!race || !bytes || length < 4) return;
    switch (bytes[0]) {
        case MSG_CAR_CHOICE: {
            PlayerSlot* slot = race->PlayerById(bytes[1], nullptr);
            if (slot) slot->ReadCarInfoPacket(bytes, length);
            break;
        }
        case 17: {  // race action; 9 sends a player to the pits
            if (bytes[1] != 9) break;
            PlayerSlot* slot = race->PlayerById(bytes[2], nullptr);
            if (slot) slot->race.retired = 1;
            break;
        }
        case 66: {  // penalty
            PlayerSlot* slot = race->PlayerById(bytes[1], nullptr);
            if (!slot || bytes[2] > PENALTY_45_SECONDS) break;
            slot->race.penalty = bytes[2];
            slot->race.penaltyReason = bytes[3];
            if (bytes[2] == 0) slot->race.lastOwnPenalty = 0;
            break;
        }
        case 70: {  // flags
            PlayerSlot* slot = race->PlayerById(bytes[1], nullptr);
            if (!slot) break;
            if ((bytes[2] & 0x7F) == 1) slot->race.blueFlag = (bytes[2] & 0x80) ? 1 : 0;
            if ((bytes[2] & 0x7F) == 2) slot->race.yellowFlag = (bytes[2] & 0x80) ? 1 : 0;
            break;
        }
        case 75: {  // a pit stop's work flags, as its side worked them out
            PlayerSlot* slot = race->PlayerById(bytes[1], nullptr);
            if (!slot || length < 12 || slot->race.pitLaneState != PIT_LANE_WORK) break;
            std::memcpy(&slot->race.pitWorkFlags, bytes + 4, 4);
            break;
        }
        case 76: {  // pit stop time
            PlayerSlot* slot = race->PlayerById(bytes[1], nullptr);
            if (!slot || length < 8) break;
            std::memcpy(&slot->race.lastPitStopTime, bytes + 4, 4);
            ++slot->race.pitStops;
            break;
        }
        case 77: {  // reported pit lane state
            PlayerSlot* slot = race->PlayerById(bytes[1], nullptr);
            if (slot && bytes[2] <= 4) slot->race.reportedPitState = bytes[2];
            break;
        }
        default: break;
    }
}

void RaceSession::Step() {
    ++stepCounter;
    for (int i = 0; i < playerCount; ++i) {
        if (!players[i].car) continue;
        ++players[i].race.carClock;
        RaceFollowPath(i);
        if (i >= playerCount || !players[i].car) continue;
        if (CarIsLocal(players[i].car)) {
            RaceControlStep(i, 0.01f);
            RaceSendDelayedPackets(i);
            RaceCheckJumpStart(i);
            RaceControlPeriodic(i);
            RaceCheckFallOut(i);
        }
    }
    if (resultsCheckStep != 0 && ProcessedSteps() >= resultsCheckStep) ConfirmResults();
    // The race order is taken anew every 128 steps (1.28 s), not every step.
    if ((stepCounter & (RACE_ORDER_INTERVAL - 1)) == 0) OrderPositions();
}
