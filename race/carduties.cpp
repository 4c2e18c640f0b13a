// The per-step duties of a car driven here: the layout's checkpoints and
// special areas, falling out of the world, reset requests and the delayed
// packets.
#include "race/carduties.h"

#include <cmath>
#include <cstring>

#include "base/colour.h"
#include "base/services.h"
#include "car/car.h"
#include "car/services.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/progress.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "world/layout.h"
#include "world/path.h"
#include "world/pathlocator.h"
#include "world/services.h"
#include "world/world.h"

namespace {

constexpr float kFix = 65536.0f;
// A layout checkpoint counts from 1.5 m below its height up.
constexpr int32_t kBelowCheckpoint = 3 * 65536 / 2;
// Layout circles reach this much below their centre.
constexpr float kBelowArea = 1.5f;
// The world's height band (m): a car outside it has fallen out.
constexpr float kWorldLowest = -20.0f, kWorldHighest = 160.0f;
// Reset requests are at most this often (hundredths of the car's clock).
constexpr uint32_t kResetInterval = 200;
// A reset puts the car this far (m) inside the road edges.
constexpr float kResetEdgeMargin = 1.0f;
// The host allows car resets.
constexpr uint32_t kResetsAllowed = 128;
// Steps a burst of changes waits before its packet goes out.
constexpr uint16_t kSettingsDelay = 100, kPlanDelay = 100, kViewModeDelay = 250;
// Packets.
constexpr uint8_t kRaceAction = 17, kLeaveRace = 9;
constexpr uint8_t kCarMessage = 50, kRouteMessage = 45, kRouteMessageKind = 2;
constexpr uint8_t kResetRequest = 'P', kLiveSettings = 'E', kRacePlan = '8', kViewModePacket = 'Q',
                  kSetupChange = 'K';
constexpr uint8_t kNotViewed = 255;
// Route violation reasons (the leave reasons of race action 9).
constexpr int kWrongRoute = 2, kRestrictedArea = 3;
constexpr int kInvalidKeySound = 3;
// Layout object events told to remote control: circle entered, left; gate
// crossed forwards, backwards.
constexpr int kAreaEntered = 0, kAreaLeft = 1, kGateForward = 2, kGateBackward = 3;
// The brake balance goes out in percent within this range.
constexpr int kBalanceLow = 5, kBalanceHigh = 95;

PlayerSlot* Slot(int slotIndex) {
    RaceSession* race = CurrentRace;
    if (!race || slotIndex < 0 || slotIndex >= race->playerCount || !race->players[slotIndex].car) return nullptr;
    return &race->players[slotIndex];
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Game packet 97: a car's event at a special layout object, 24 bytes:
// the player id, the event, the car's state summary and the object's
// layout record.
constexpr uint8_t kRouteEventPacket = 97;
void ReportLayoutObjectEvent(const PlayerSlot& slot, int event, int object) {
    uint8_t packet[24] = {kRouteEventPacket, slot.desc.playerId, uint8_t(event), 0};
    slot.car->WriteStateSummary(packet + 4);
    std::memcpy(packet + 12, &SpecialLayout.records[object], sizeof(LayoutRecord));
    SendGameMessage(packet, sizeof packet);
}

// The half width (m) of a special record: its flags bits 2..6.
float RecordRadius(const LayoutRecord& r) { return float((r.flags >> 2) & 31); }

}  // namespace

void RaceSendToPits(int slotIndex, uint8_t reason) {
    const PlayerSlot* slot = Slot(slotIndex);
    if (!slot) return;
    const uint8_t packet[4] = {kRaceAction, kLeaveRace, slot->desc.playerId, reason};
    SendGameMessage(packet, sizeof packet);
}

void RaceRouteViolation(int slotIndex, int reason) {
    const PlayerSlot* slot = Slot(slotIndex);
    if (!slot) return;
    PlayUISound(kInvalidKeySound);
    if (LessonRunningState() != 0) {
        LessonRouteFailure(reason);
        return;
    }
    const uint8_t packet[4] = {kCarMessage, slot->desc.playerId, kRouteMessage, kRouteMessageKind};
    SendGameMessage(packet, sizeof packet);
    if (InMultiplayer()) RaceSendToPits(slotIndex, uint8_t(reason));
}

void RaceCheckLayoutCheckpoint(int slotIndex) {
    PlayerSlot* slot = Slot(slotIndex);
    const int count = LayoutCheckpointCount();
    if (!slot || count <= 0) return;
    Car* car = slot->car;
    CarRaceState& st = slot->race;
    // The line before the first crossing and once every split is passed,
    // else the next split.
    const int next = int(car->nextSplit);
    const int index = next <= 1 || next > count ? 0 : next - 1;
    // A car that starts on the layout's line opens its lap at once.
    if (next <= 1 && LayoutHasRoute && RaceStarted() && car->stepCounter >= car->raceStart) {
        RaceReportCheckpoint(slotIndex, 1);
        return;
    }
    const LayoutTimingLine& line = LayoutRoute.lines[index];
    const FixVec& ref = car->referencePoint;
    const int64_t dx = int64_t(ref.x) - line.x, dy = int64_t(ref.y) - line.y;
    const int64_t along = (dx * line.forward[0] + dy * line.forward[1]) >> 16;
    if (along < 1) {
        st.layoutArmed = 1;
        return;
    }
    if (!st.layoutArmed) return;
    st.layoutArmed = 0;
    const int64_t across = (dx * line.line[0] + dy * line.line[1]) >> 16;
    const int64_t half = line.halfWidth;
    if (along > half || across > half || across < -half || int64_t(ref.z) < int64_t(line.z) - kBelowCheckpoint)
        return;
    // A completed lap must have passed every route checker (the first
    // crossing only opens the lap).
    if (index == 0) {
        if (next > count && st.routeCheckers != CountSpecialLayoutObjects(LAYOUT_ROUTE_CHECKER)) {
            Msg("Wrong route", InterfacePalette[PAL_ERROR]);
            RaceRouteViolation(slotIndex, kWrongRoute);
        }
        st.routeCheckers = 0;
    }
    RaceReportCheckpoint(slotIndex, index + 1);
}

void RaceCheckLayoutAreas(int slotIndex) {
    PlayerSlot* slot = Slot(slotIndex);
    if (!slot || SpecialLayout.count <= 0) return;
    CarRaceState& st = slot->race;
    const FixVec ref = slot->car->referencePoint;
    const FixVec last = st.referenceKnown ? st.lastReference : ref;
    st.lastReference = ref;
    st.referenceKnown = 1;
    int area = -1;
    for (int32_t i = 0; i < SpecialLayout.count; ++i) {
        const LayoutRecord& r = SpecialLayout.records[i];
        const FixTransform& at = SpecialLayout.placements[i];
        const float dx = float(ref.x - at.t.x) / kFix, dy = float(ref.y - at.t.y) / kFix;
        const float radius = RecordRadius(r);
        if (dx * dx + dy * dy > radius * radius || float(ref.z - at.t.z) / kFix < -kBelowArea) continue;
        if (r.index == LAYOUT_CHECKPOINT_LINE) {
            // The gate line runs along the placement's x axis: a change of
            // side along its y axis is a crossing.
            const float fx = float(at.m.m[0][1]) / kFix, fy = float(at.m.m[1][1]) / kFix;
            const float before = float(last.x - at.t.x) / kFix * fx + float(last.y - at.t.y) / kFix * fy;
            const float now = dx * fx + dy * fy;
            if ((before < 0.0f) != (now < 0.0f))
                ReportLayoutObjectEvent(*slot, now >= 0.0f ? kGateForward : kGateBackward, i);
        } else {
            area = i;
        }
    }
    if (area == st.currentArea) return;
    const int leaving = st.currentArea;
    st.currentArea = int16_t(area);
    if (leaving >= 0 && leaving < SpecialLayout.count && SpecialLayout.records[leaving].index == LAYOUT_CIRCLE)
        ReportLayoutObjectEvent(*slot, kAreaLeft, leaving);
    if (area < 0) return;
    const LayoutRecord& r = SpecialLayout.records[area];
    if (r.index == LAYOUT_CIRCLE) {
        ReportLayoutObjectEvent(*slot, kAreaEntered, area);
    } else if (r.index == LAYOUT_RESTRICTED) {
        Msg("Restricted area", InterfacePalette[PAL_ERROR]);
        RaceRouteViolation(slotIndex, kRestrictedArea);
    } else if (r.index == LAYOUT_ROUTE_CHECKER) {
        // The checkers are passed in the order of their numbers.
        if (r.heading > st.routeCheckers) {
            Msg("Wrong route", InterfacePalette[PAL_ERROR]);
            RaceRouteViolation(slotIndex, kWrongRoute);
        } else if (r.heading == st.routeCheckers) {
            ++st.routeCheckers;
        }
    }
}

void RaceRequestReset(int slotIndex, bool announce) {
    PlayerSlot* slot = Slot(slotIndex);
    if (!slot) return;
    Car* car = slot->car;
    CarRaceState& st = slot->race;
    if (st.lastResetTime != 0 && st.carClock - st.lastResetTime < kResetInterval) return;
    if (!car->CanReset()) return;
    const PathLocator* loc = CarLocator(car);
    if (loc->path && loc->node < 0) return;
    const bool multiplayer = InMultiplayer();
    if (!(SessionFlagsWord() & kResetsAllowed)) {
        if (announce)
            MsgWarnBeep(multiplayer ? "Car reset is not allowed on this host" : "Car reset is not allowed");
        return;
    }
    st.lastResetTime = st.carClock ? st.carClock : 1;
    CarResetRecord record{};
    car->BuildResetRecord(&record, slot->desc.playerId);
    record.type = kResetRequest;
    // Onto the path at the car's node, inside the road edges.
    if (loc->path && loc->node >= 0 && loc->node < loc->path->mainCount) {
        const PathNode& node = loc->path->mainNodes[loc->node];
        record.node = loc->node;
        record.lateral = st.lateral;
        node.PointAtLateral(&record.position, kResetEdgeMargin, st.lateral);
    }
    uint8_t packet[sizeof record];
    std::memcpy(packet, &record, sizeof packet);
    if (multiplayer && !IsLiveMultiplayerHost()) {
        SendControlToHost(packet, sizeof packet);
        return;
    }
    const int result = car->ResolvePathPosition(&record, slotIndex);
    if (result == 0) {
        // The driver's request is written into the replay; a reset the
        // race asks for itself comes again when the replay plays.
        if (announce)
            QueueAndRecordGamePacket(packet, sizeof packet, 0);
        else
            SendGameMessage(packet, sizeof packet);
    } else if (announce && result >= 1 && result <= 3) {
        ShowCarStateMessage(result);
    }
}

void RaceCheckFallOut(int slotIndex) {
    PlayerSlot* slot = Slot(slotIndex);
    if (!slot) return;
    CarRaceState& st = slot->race;
    const float z = float(slot->car->referencePosition.z) / kFix;
    if (z >= kWorldLowest && z <= kWorldHighest) {
        st.fallState = 0;
        return;
    }
    if (st.fallState == 0) st.fallState = 1;
    if (st.fallState != 1) return;
    if (InMultiplayer() && !(SessionFlagsWord() & kResetsAllowed)) {
        RaceSendToPits(slotIndex, kWrongRoute);
        st.fallState = 2;
        return;
    }
    RaceRequestReset(slotIndex, false);
}

void ArmLiveSettingsPacket(int slotIndex) {
    if (PlayerSlot* slot = Slot(slotIndex)) slot->race.settingsCountdown = kSettingsDelay;
}

void ArmRacePlanPacket(int slotIndex, const uint8_t plan[4]) {
    PlayerSlot* slot = Slot(slotIndex);
    if (!slot) return;
    std::memcpy(slot->desc.racePlan, plan, 4);
    slot->race.planCountdown = kPlanDelay;
}

void NoteOwnCarViewMode(int slotIndex, uint8_t viewMode) {
    PlayerSlot* slot = Slot(slotIndex);
    if (!slot || slot->race.viewModeShown == viewMode) return;
    slot->race.viewModeShown = viewMode;
    slot->race.viewCountdown = kViewModeDelay;
}

void RaceSendDelayedPackets(int slotIndex) {
    PlayerSlot* slot = Slot(slotIndex);
    if (!slot) return;
    CarRaceState& st = slot->race;
    const uint8_t id = slot->desc.playerId;
    const Car* car = slot->car;
    if (st.settingsCountdown && --st.settingsCountdown == 0) {
        uint8_t packet[16] = {kLiveSettings, id, 0, 0};
        int percent = int(std::lrint(car->liveBrakeBalance * 100.0f));
        percent = percent < kBalanceLow ? kBalanceLow : (percent > kBalanceHigh ? kBalanceHigh : percent);
        packet[4] = uint8_t(percent);
        std::memcpy(packet + 8, &car->liveAntiRoll[0], 4);
        std::memcpy(packet + 12, &car->liveAntiRoll[1], 4);
        QueueAndRecordGamePacket(packet, sizeof packet, 0);
    }
    if (st.planCountdown && --st.planCountdown == 0) {
        const uint8_t packet[8] = {kRacePlan, id, 0, 0, slot->desc.racePlan[0], slot->desc.racePlan[1],
                                   slot->desc.racePlan[2], slot->desc.racePlan[3]};
        std::memcpy(st.planSent, slot->desc.racePlan, sizeof st.planSent);
        QueueAndRecordGamePacket(packet, sizeof packet, 0);
    }
    if (st.viewCountdown && --st.viewCountdown == 0) {
        const uint8_t packet[4] = {kViewModePacket, id, st.viewModeShown, 0};
        QueueAndRecordGamePacket(packet, sizeof packet, 0);
    }
}

void RaceSendSetupChange(int slotIndex, uint32_t flags, uint32_t value) {
    const PlayerSlot* slot = Slot(slotIndex);
    if (!slot) return;
    uint8_t packet[12] = {kSetupChange, slot->desc.playerId, 0, 0};
    Put32(packet + 4, flags);
    Put32(packet + 8, value);
    QueueAndRecordGamePacket(packet, sizeof packet, 0);
}
