// The race actions of the game view and the session action: the votes for
// ending, restarting or qualifying, the game speed, players joining the
// spectators or leaving the race, cars returned to the pit lane, and the
// session action (end, race, qualify) that a vote or the host takes and
// that runs after its countdown. Also the game view's small notices: the
// session kind, "Not recording" and the time scale.
//
// Every side plays a race action from its packet flow at the same step:
// the game packet handler shows the users' messages and keeps the
// connections' vote bytes, then hands the action to the game view, which
// changes the race.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/options.h"
#include "base/services.h"
#include "car/car.h"
#include "car/services.h"
#include "race/aidriver.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"

SessionActionState SessionAction = {};

namespace {

// Steps between taking an action and running it: alone, and with others
// who must see it coming.
constexpr int32_t kCountdownAlone = 100;
constexpr int32_t kCountdownShared = 300;
// The largest connection table the votes read.
constexpr int kVoteConnections = 64;
// Race action numbers of the packet {17, action, value, reason}.
constexpr uint8_t kRaceActionPacket = 17;
constexpr uint8_t RA_VOTE_END = 0, RA_VOTE_RESTART = 1, RA_VOTE_QUALIFY = 2, RA_HALVE_SPEED = 5,
                  RA_DOUBLE_SPEED = 6, RA_SPECTATE = 7, RA_CANCEL_VOTE = 8, RA_LEAVE = 9, RA_TO_PITS = 10,
                  RA_ALL_TO_PITS = 11;
// Interface sounds of a car taken out: another's car, the own car.
constexpr int kSoundRemoteCar = 2, kSoundOwnCar = 4;
// The time scale snaps to 1 within this, and stays within 0.125 .. 32
// (the halving and doubling stop just inside the ends).
constexpr float kTimeScaleSnap = 0.1f;
constexpr float kTimeScaleHalveFloor = 0.126f;
constexpr float kTimeScaleDoubleCeiling = 31.9f;
// A qualifying result told to the master server (type 6), and the result
// bits of reporting: reported, and waiting to be.
constexpr int kMasterQualifyingResult = 6;
constexpr uint8_t kResultToReport = 1, kResultReported = 2;
// Race states of the session: none, a race, qualifying.
constexpr int32_t kRaceStateNone = 0, kRaceStateRace = 1, kRaceStateQualify = 2;

const Colour& InfoColour() { return InterfacePalette[PAL_INFO]; }

bool MultiplayerSession() { return IsLiveMultiplayerHost() || OwnConnectionId() != 0; }

// Marks the connections that have a player in the race; the connection
// count grows to cover them.
void MarkVoters(SessionActionState& s) {
    std::memset(s.hasPlayer, 0, sizeof s.hasPlayer);
    if (s.connections < 0) s.connections = 0;
    if (!CurrentRace) return;
    for (int i = 0; i < CurrentRace->playerCount; ++i) {
        const int c = CurrentRace->players[i].desc.connectionId;
        if (c >= kVoteConnections) continue;
        s.hasPlayer[c] = 1;
        if (s.connections <= c) s.connections = c + 1;
    }
}

// Puts a slot's car on its pit place and restarts it there.
void ReturnToPitLane(GameView* view, int slotIndex) {
    PlayerSlot& slot = CurrentRace->players[slotIndex];
    if (!slot.car) return;
    slot.car->FlushTravelReport();
    if (!PlaceCarOnGrid(slotIndex, slot.desc.gridPosition, true)) return;
    CarPrepareForStart(slot.car);
    if (view) {
        view->physics.Remove(CarBody(slot.car));
        view->physics.Add(CarBody(slot.car));
    }
    if (slot.ai) slot.ai->Reset(1);
}

void RunAction(GameView* view, int action) {
    EndRecording(view);
    ClearPause();
    switch (action) {
        case SESSION_ACTION_END:
            if (IsLiveMultiplayerHost()) SendGridOrder();
            view->physics.ResetToCars();
            SetRaceStateWord(kRaceStateNone);
            GameMode = GAME_LEAVING;
            view->alive = 0;
            ResetSessionAction();
            break;
        case SESSION_ACTION_RACE:
            SetRaceStateWord(kRaceStateRace);
            view->StartRace(false, 0, 0);
            if (LessonRunningState() != 0) LessonRaceSetUp();
            break;
        case SESSION_ACTION_QUALIFY:
            SetRaceStateWord(kRaceStateQualify);
            view->StartRace(false, 0, 0);
            break;
        default: break;
    }
    ResetSessionAction();
    SetStepMark200();
}

}  // namespace

// ---- Votes and the session action ---------------------------------------------------

void ResetSessionAction() {
    SessionAction.pending = 0;
    SessionAction.countdown = 0;
    SessionAction.hostChoice = 0;
    std::memset(SessionAction.votes, 0, sizeof SessionAction.votes);
    SetSessionActionFlag(false);
}

int CountVotes(const SessionActionState& s) {
    const int n = s.connections < 0 ? 0
                                    : (s.connections > kVoteConnections ? kVoteConnections : s.connections);
    int voters = 0;
    int count[4] = {0, 0, 0, 0};
    for (int c = 0; c < n; ++c) {
        if (!s.hasPlayer[c]) continue;
        ++voters;
        if (s.votes[c] >= 1 && s.votes[c] <= 3) ++count[s.votes[c]];
    }
    if (voters == 0) return 0;
    const int needed = (voters + 1) / 2;
    for (int a = 3; a >= 1; --a)
        if (count[a] > 0 && count[a] >= needed) return a;
    return 0;
}

bool RecordVote(int connection, int vote) {
    if (connection < 0 || connection >= kVoteConnections || vote < 0 || vote > SESSION_ACTION_QUALIFY)
        return false;
    uint8_t& v = SessionAction.votes[connection];
    v = v == vote ? 0 : static_cast<uint8_t>(vote);
    return v != 0;
}

void PlaySessionAction(GameView* view) {
    if (!view || GameMode == GAME_LEAVING) return;
    SessionActionState& s = SessionAction;
    MarkVoters(s);
    const int players = CurrentRace ? CurrentRace->playerCount : 0;
    if (players == 0 && s.connections < 2 && !s.pending) {
        RunAction(view, SESSION_ACTION_END);
        return;
    }
    if (!s.pending) {
        int action = s.hostChoice;
        if (!action && players > 0) action = CountVotes(s);
        if (!action) return;
        SetStepMark200();
        s.pending = action;
        s.countdown = s.connections > 1 ? kCountdownShared : kCountdownAlone;
        if (DexlinkIsOpen()) DexlinkSessionAction(action);
        s.hostChoice = 0;
        std::memset(s.votes, 0, sizeof s.votes);
        SetSessionActionFlag(true);
        if (IsLiveMultiplayerHost()) ReportQualifyingResults(action);
        return;
    }
    if (--s.countdown <= 0) RunAction(view, s.pending);
}

int SessionActionText(char* out, int size, int action, int countdown) {
    if (!out || size < 1) return 0;
    out[0] = 0;
    if (action < SESSION_ACTION_END || action > SESSION_ACTION_QUALIFY || countdown == 0) return 0;
    const int state = RaceStateWord();
    const char* thing = action == SESSION_ACTION_QUALIFY ? "Qualifying" : "Race";
    const char* word = "ENDS";
    if (action == SESSION_ACTION_QUALIFY) word = state == kRaceStateQualify ? "RESTARTS" : "STARTS";
    if (action == SESSION_ACTION_RACE) word = state == kRaceStateRace ? "RESTARTS" : "STARTS";
    // Whole seconds left, counting the one under way.
    const int seconds = (countdown > 0 ? countdown : 0) / 100 + 1;
    return std::snprintf(out, static_cast<size_t>(size), "%s %s : %d", thing, word, seconds);
}

// ---- Race actions -----------------------------------------------------------------

PlayerSlot* RemovePlayerCarForAction(uint8_t playerId, int connection, bool sound, int* slotIndex) {
    if (!CurrentRace) return nullptr;
    int at = 0;
    PlayerSlot* slot = CurrentRace->PlayerById(playerId, &at);
    if (!slot || (connection != 0 && slot->desc.connectionId != connection)) return nullptr;
    ShowNotRecordingNotice();
    if (Car* car = slot->car) {
        // The distance and fuel not yet reported go to the host first.
        car->FlushTravelReport();
        GameView* view = CurrentGameView;
        if (sound) PlayUISound(view && view->IsLocalCar(car) ? kSoundOwnCar : kSoundRemoteCar);
        DeletePlayerCar(slot);
    }
    if (slotIndex) *slotIndex = at;
    return slot;
}

void GameView::HandlePlayerPacket(int connection, const uint8_t* packet) {
    if (!packet || packet[0] != kRaceActionPacket || connection < 0 || connection >= kVoteConnections) return;
    SetStepMark200();
    const uint8_t action = packet[1], value = packet[2], reason = packet[3];
    RaceSession* race = CurrentRace;
    switch (action) {
        case RA_VOTE_END: RecordVote(connection, SESSION_ACTION_END); return;
        case RA_VOTE_RESTART: RecordVote(connection, SESSION_ACTION_RACE); return;
        case RA_VOTE_QUALIFY: RecordVote(connection, SESSION_ACTION_QUALIFY); return;
        case RA_HALVE_SPEED:
        case RA_DOUBLE_SPEED:
            if (replayPlayback || (!MultiplayerSession() && !(race && race->hotLapMode))) {
                if (action == RA_HALVE_SPEED)
                    HalveTimeScale();
                else
                    DoubleTimeScale();
            }
            return;
        case RA_SPECTATE:
        case RA_LEAVE: {
            int at = 0;
            if (RemovePlayerCarForAction(value, connection, action == RA_LEAVE && reason != 0, &at) && race)
                race->RemovePlayer(at);
            return;
        }
        default: break;
    }
    // The host's actions.
    if (connection != 0) return;
    switch (action) {
        case RA_CANCEL_VOTE: ResetSessionAction(); return;
        case RA_TO_PITS: {
            int at = 0;
            PlayerSlot* slot = race ? race->PlayerById(value, &at) : nullptr;
            if (slot && slot->car) ReturnToPitLane(this, at);
            return;
        }
        case RA_ALL_TO_PITS:
            for (int i = 0; race && i < race->playerCount; ++i) ReturnToPitLane(this, i);
            return;
        default: return;
    }
}

void ReportQualifyingResults(int action) {
    RaceSession* race = CurrentRace;
    if (!race || action != SESSION_ACTION_RACE || RaceStateWord() != kRaceStateQualify || !CanQualify() ||
        !IsReportingToMaster())
        return;
    const int field = race->resultCount > race->playerCount ? race->resultCount : race->playerCount;
    for (int i = 0; i < race->resultCount; ++i) {
        RaceResult& r = race->results[i];
        if (r.flags & kResultReported) continue;
        uint8_t packet[8] = {};
        std::memcpy(packet, &r.totalTime, 4);
        packet[4] = uint8_t(i + 1);
        packet[5] = uint8_t(field);
        SendMasterPacket(packet, sizeof packet, kMasterQualifyingResult);
        r.flags = uint8_t((r.flags & ~kResultToReport) | kResultReported);
    }
}

// ---- Notices ----------------------------------------------------------------------

const char* SessionKindName() {
    if (CurrentRace && CurrentRace->laps == 0) return "practice session";
    return RaceStateWord() == kRaceStateQualify ? "qualifying" : "race";
}

void ShowNotRecordingNotice() {
    if (SprRecording()) StopSprRecording();
    if (!CurrentGameView || MultiplayerSession() || Options.sprAutoSave == 0) return;
    HudShowQueuedNotice("Not recording");
}

void ShowTimeScale() {
    if (!CurrentGameView) return;
    if (std::fabs(SimSpeedFactor - 1.0f) < kTimeScaleSnap) SimSpeedFactor = 1.0f;
    char text[48];
    std::snprintf(text, sizeof text, "Time \xd7 %.3f", static_cast<double>(SimSpeedFactor));
    const Colour colour = InfoColour();
    HudShowMessage(text, &colour);
}

void HalveTimeScale() {
    if (SimSpeedFactor <= kTimeScaleHalveFloor) return;
    SimSpeedFactor *= 0.5f;
    ShowTimeScale();
}

void DoubleTimeScale() {
    if (SimSpeedFactor >= kTimeScaleDoubleCeiling) return;
    SimSpeedFactor *= 2.0f;
    ShowTimeScale();
}
