// The game packets of race control: track changes, race settings, readiness
// and votes, race actions, start lights, split and lap times, lap
// corrections, penalties, pit stops, car resets and placements, sync check
// points and the notices of the remote-control link.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/language.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "net/connections.h"
#include "net/controlpackets.h"
#include "net/gamepackets.h"
#include "net/newconn.h"
#include "net/mprace.h"
#include "net/masterlink.h"
#include "net/outside_standin.h"
#include "net/packetcheck.h"
#include "net/receivecontacts.h"
#include "net/session.h"
#include "net/syncreport.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/progress.h"
#include "race/racecontrol.h"
#include "race/services.h"
#include "race/session.h"
#include "world/environment.h"
#include "world/pathlocator.h"
#include "world/world.h"

namespace {

constexpr uint8_t RACE_ACTION_MAX = 12;
constexpr uint8_t VOTE_KINDS = 3;
constexpr uint8_t PLAY_DELAY_MAX = 100;
constexpr uint8_t PACKET_RATE_MIN = 3, PACKET_RATE_MAX = 12;
constexpr uint8_t WIND_MAX = 2;
constexpr uint8_t VARIANT_MAX = 3;
constexpr uint8_t LAPS_BYTE_MAX = 190;  // the most a race length reset may ask
constexpr uint8_t TRACK_CHANGE_WAITING_LAYOUT = 2;
constexpr uint32_t QUALIFYING_LAP_LIMIT = 360000;  // one hour
constexpr uint32_t SESSION_RESETS_ALLOWED = 128;
// The fastest lap is announced this many steps after the lap.
constexpr uint32_t FASTEST_LAP_DELAY_STEPS = 400;
constexpr uint8_t REASON_STOP_TOO_LATE = PENALTY_REASON_STOP_TOO_LATE;
constexpr uint8_t PENALTY_REASON_MAX = PENALTY_REASON_STOP_TOO_LATE;
constexpr uint8_t PLACE_PENDING = 1, PLACE_REPAIRED = 4, PLACE_MOVED = 5;

const Colour& Info() { return InterfacePalette[PAL_INFO]; }

void Say1(const char* pattern, const char* a) { GameMessage(pattern, a); }

bool PointToPoint() { return CurrentWorld && CurrentWorld->IsPointToPoint(); }
bool LiveSession() { return !Session.mprPlayback && !Session.replay; }

void Queue4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t m[4] = {a, b, c, d};
    SendGameMessage(m, 4);
}

void ClearAllReady() { ClearAllConnReady(); }

int ConnCount() { return SessionConnCount(); }

// ---- Session ----------------------------------------------------------------

int TrackChange(const uint8_t* p) {
    if (p[35] != 0 || p[2] > VARIANT_MAX) return 1;
    if (GameMode > GAME_SETUP || Session.trackLoading) return 0;
    if (AuthorityFlag()) Session.trackChangeState = 1;
    SetStepMark200();
    Session.trackLoading = 1;
    std::memcpy(Session.trackName, p + 4, 32);
    Session.configuration = p[1];
    Session.variant = p[2];
    Session.environment = p[3];
    SyncSessionTrack();
    ClearAllReady();
    return 0;
}

// Moves the player with id `moved` to the grid place of the player `to`,
// the players between shifting by one.
void MovePlayer(RaceSession* race, uint8_t moved, uint8_t to) {
    const int from = race->IndexOfPlayerId(moved), at = race->IndexOfPlayerId(to);
    if (from >= race->playerCount || at >= race->playerCount || from == at) return;
    uint8_t ids[RACE_PLAYER_SLOTS];
    int n = 0;
    for (int i = 0; i < race->playerCount; ++i) {
        if (i == from) continue;
        if (i == at && from > at) ids[n++] = moved;
        ids[n++] = race->players[i].desc.playerId;
        if (i == at && from < at) ids[n++] = moved;
    }
    const bool followed = race->viewedPlayer == from;
    race->ReorderPlayers(n, ids);
    if (followed) {
        race->viewedPlayer = race->IndexOfPlayerId(moved);
        race->viewHoldTime = VIEW_HOLD_MS;
    }
}

int GridEdit(int index, const uint8_t* p) {
    RaceSession* race = CurrentRace;
    if (p[1] > 2) return 1;
    if (GameMode > GAME_SETUP || !race) return 0;
    if (p[1] == 0 || p[1] == 1) {
        int at;
        PlayerSlot* s = race->PlayerById(p[2], &at);
        // A guest edits only its own players; the host any.
        if (s && index != 0 && s->desc.connectionId != index) return 1;
        if (!s) return 0;
        if (p[1] == 0) {
            if (s->desc.connectionId != index) {
                char line[160];
                std::snprintf(line, sizeof line, "%s^8 removed %s^8 from the start grid",
                              NameToDisplay(race->PlayerByConnection(uint8_t(index), nullptr)
                                                ? race->PlayerByConnection(uint8_t(index), nullptr)->desc.name
                                                : DisplayName(&Session.connections[index])),
                              NameToDisplay(s->desc.name));
                Msg(line, Info());
            }
            if (s->desc.kind == PLAYER_LOCAL || s->desc.kind == PLAYER_REMOTE)
                ReportToMaster(s->desc.connectionId, 18);
            race->RemovePlayer(at);
        } else {
            MovePlayer(race, p[2], p[3]);
        }
    } else {
        if (!SenderIsAdmin(index)) return 0;
        while (race->playerCount > 0) race->RemovePlayer(race->playerCount - 1);
        DexlinkGamePacket(p, 4);
    }
    StartRaceWhenAllReady();
    SetStepMark200();
    return 0;
}

// A car contact: a guest reports only contacts of its own cars; the two
// sides' halves of one contact become one report for the remote-control
// programs.
int CarContact(int index, const uint8_t* p, int n) {
    if (n != CONTACT_REPORT_BYTES) return 1;
    if (index != 0 && !OwnedPlayer(p[8], index, nullptr) && !OwnedPlayer(p[24], index, nullptr)) return 0;
    uint8_t complete[CONTACT_REPORT_BYTES];
    if (MergeContactReport(p, complete)) DexlinkGamePacket(complete, CONTACT_REPORT_BYTES);
    return 0;
}

// A guest's vote to restart that the host turns down: 0 when allowed, else
// the number of the host text.
int RestartRefusal() {
    const RaceSession* race = CurrentRace;
    if (!race || !IsSessionActionIdle() || RaceStateWord() != 1) return 0;
    int withPlayers = 0;
    for (int c = 0; c < ConnCount(); ++c)
        if (CurrentRace->PlayerByConnection(uint8_t(c), nullptr)) ++withPlayers;
    if (withPlayers < 2) return 0;
    if (race->resultCount == 0) return race->RaceTime() < Session.restartMinimumSeconds * 100 ? 55 : 0;
    // Still racing: started, not finished, not retired and on the move (a
    // car parked after the race, or stranded, does not hold a restart up).
    int racing = 0;
    for (int i = 0; i < race->playerCount; ++i) {
        const PlayerSlot& p = race->players[i];
        if (p.car && p.race.lapState >= 2 && !p.race.finished && !p.race.retired && !CarAtRest(p.car)) ++racing;
    }
    // The winner's finish is the first result's total time.
    const int32_t sinceFinish = race->RaceTime() - int32_t(race->results[0].totalTime);
    if (sinceFinish < Session.restartEndSeconds * 100) return 55;
    return racing >= 2 ? 56 : 0;
}

// The race's and the game view's share of a race action.
void RaceActionEffects(int index, const uint8_t* p, int n) {
    RaceOnGameMessage(p, n);
    if (CurrentGameView) CurrentGameView->HandlePlayerPacket(index, p);
}

int RaceAction(int index, const uint8_t* p, int n) {
    const uint8_t action = p[1], value = p[2];
    if (action > RACE_ACTION_MAX) return 1;
    RaceSession* race = CurrentRace;
    // A running game view plays its race actions whatever the session
    // tables say.
    if (GameMode <= GAME_SETUP && GameMode < GAME_LIVE) {
        if (action == 0) Session.raceState = 0;
        return 0;
    }
    if (!race) return 0;
    if (action <= 2) {
        const uint8_t kind = uint8_t(action + 1);
        if (action == 1 && index != 0 && IsLiveMultiplayerHost() && LiveSession()) {
            if (const int text = RestartRefusal()) {
                Queue4(MP_RACE_ACTION, 8, 0, 0);
                SendHostNumbered(index, text);
                return 0;
            }
        }
        ConnInfo& gc = Session.connections[index];
        gc.actionVoted = gc.actionVoted == kind ? 0 : kind;
        DexlinkGamePacket(p, n);
        if (index != 0 && gc.actionVoted) {
            const LangId texts[3] = {TX_3a_x_voteer, TX_3a_x_voters, TX_3a_x_votequ};
            PlayerSlot* s = race->PlayerByConnection(uint8_t(index), nullptr);
            Say1(Tx(texts[action]),
                 NameToDisplay(s ? s->desc.name : DisplayName(&Session.connections[index])));
        }
        RaceActionEffects(index, p, n);
        return 0;
    }
    if (action == 7 || action == 9) {
        int at;
        PlayerSlot* s = race->PlayerById(value, &at);
        if (!s || (index != 0 && s->desc.connectionId != index)) return 0;
        const char* name = NameToDisplay(s->desc.name);
        if (action == 7) {
            Say1(Tx(TX_3a_x_joinsp), name);
        } else {
            switch (p[3]) {
                case 0: break;  // no reason: no message
                case 2: Say1("%s^8 took the wrong route", name); break;
                case 3: Say1("%s^8 drove into a restricted area", name); break;
                case 4: {
                    char line[160];
                    std::snprintf(line, sizeof line, "%s^8 - %s - %s", name, "FALSE START", "SPECTATE");
                    Msg(line, Info());
                    break;
                }
                case 5: Say1("%s^8 did not start", name); break;
                default: Say1("%s^8 did not finish", name); break;  // 1 and every reason from 6 on
            }
        }
        if (s->desc.kind == PLAYER_LOCAL || s->desc.kind == PLAYER_REMOTE)
            ReportToMaster(s->desc.connectionId, 18);
        RaceActionEffects(index, p, n);
        return 0;
    }
    if (action >= 8 && index != 0) return 0;  // the host's actions
    if (action == 8) {
        MsgWarnBeep("Vote cancelled");
        ClearSessionAction();
    } else if (action == 10) {
        PlayerSlot* s = race->PlayerById(value, nullptr);
        if (s && p[3]) Say1("%s^8 returned to the pit lane", NameToDisplay(s->desc.name));
        if (s && (s->desc.kind == PLAYER_LOCAL || s->desc.kind == PLAYER_REMOTE))
            ReportToMaster(s->desc.connectionId, 41);
    } else if (action == 11) {
        if (p[3]) Msg("All cars returned to the pit lane", Info());
    } else if (action == 12) {
        for (int i = 0; i < race->playerCount; ++i)
            if (value == 0 || race->players[i].desc.playerId == value)
                if (race->players[i].car) race->players[i].car->session.label[0] = 0;
    }
    RaceActionEffects(index, p, n);
    return 0;
}

int SyncCheck(const uint8_t* p) {
    if (Session.mprPlayback) return 0;
    uint32_t value;
    std::memcpy(&value, p + 4, 4);
    ConnInfo& own = Session.connections[Session.localIndex];
    BuildSyncReport(own.syncReport, value);
    if (LocalIsServer) {
        Session.ownReportBuilt = 1;
        for (int c = 1; c < ConnCount(); ++c)
            if (Session.connections[c].syncReport[0] == MP_SYNC_REPORT) CompareSyncReport(c);
    } else {
        SendControlToHost(own.syncReport, SYNC_REPORT_BYTES);
    }
    return 0;
}

// ---- Settings ---------------------------------------------------------------

int RaceSetting(int index, const uint8_t* p) {
    if (!SenderIsAdmin(index)) return 0;
    RaceSession* race = CurrentRace;
    switch (p[0]) {
        case MP_QUALIFY_MINUTES:
            if (Session.practiceOnly || (race ? race->laps : Session.raceLaps) == 0 || PointToPoint() ||
                LayoutHasFinishLine())
                return 0;
            ShowNotRecordingNotice();
            SetStepMark200();
            Session.qualifyingMinutes = p[1];
            if (race) race->qualifyingMinutes = p[1];
            Session.raceSettingsChanged = 1;
            return 0;
        case MP_RACE_LAPS: {
            if (!CurrentWorld || Session.practiceOnly) return 0;
            ShowNotRecordingNotice();
            SetStepMark200();
            int laps = p[2] | (p[3] << 8);
            if (laps > LAPS_CODE_MAX) laps = LAPS_CODE_MAX;
            if (PointToPoint()) laps = 1;
            Session.raceLaps = uint8_t(laps);
            if (race) race->SetLaps(laps);
            Session.raceSettingsChanged = 1;
            return 0;
        }
        case MP_WIND:
            if (Session.practiceOnly) return 0;
            ShowNotRecordingNotice();
            SetStepMark200();
            Session.wind = p[1] < WIND_MAX ? p[1] : WIND_MAX;
            if (race) race->wind = Session.wind;
            return 0;
        case MP_RACE_LENGTH_RESET: {
            if (!CurrentWorld || Session.practiceOnly) return 0;
            SetStepMark200();
            if (race) race->ClearResults();
            Session.qualifyingMinutes = 0;
            const uint8_t most = PointToPoint() ? 1 : LAPS_BYTE_MAX;
            Session.raceLaps = p[1] < most ? p[1] : most;
            if (race) {
                race->qualifyingMinutes = 0;
                race->laps = Session.raceLaps;
            }
            return 0;
        }
        default: return 0;
    }
}

// ---- Timing, penalties and pit stops ---------------------------------------

bool PitStopRequired() { return (SessionFlagsWord() & SESSION_PIT_STOP_REQUIRED) != 0; }

void PenaliseLateStop(const PlayerSlot& s) {
    Queue4(MP_PENALTY, s.desc.playerId, s.race.penalty == 0 ? PENALTY_30_SECONDS : PENALTY_STOP_GO,
           REASON_STOP_TOO_LATE);
}

int PitStop(int index, const uint8_t* p) {
    RaceSession* race = CurrentRace;
    if (!race) return 0;
    int at;
    PlayerSlot* s = race->PlayerById(p[1], &at);
    // A guest reports only its own cars' stops.
    if (s && index != 0 && s->desc.connectionId != index) return 1;
    if (!s || !s->car) return 0;
    CarSessionValues& cs = s->car->session;
    if (!CarIsLocal(s->car)) Say1("%s^8 made a pit stop", NameToDisplay(s->desc.name));
    const bool firstStop = s->race.pitStops == 0 && !cs.requiredStopMade;
    if (AuthorityFlag() && firstStop && PitStopRequired() && cs.raceStatus != 2 &&
        int(s->race.laps) == race->LapCount() - 1) {
        PenaliseLateStop(*s);
    }
    // Every stop is the required one, also one that installs a setup (byte
    // 2 clear), whose crew's work comes with the setup message.
    cs.requiredStopMade = 1;
    if (p[2]) {
        // The crew's work: damage repaired when the race plan asks for it,
        // the tyres worn at the plan's level changed.
        CarRepair(s->car, (s->desc.racePlan[RACE_PLAN_STRATEGY] & 1) != 0,
                  s->desc.racePlan[RACE_PLAN_TYRE_LIMIT]);
    }
    return 0;
}

int Penalty(int index, const uint8_t* p, int n) {
    if (p[2] > PENALTY_45_SECONDS || p[3] > PENALTY_REASON_MAX) return 1;
    int at;
    PlayerSlot* s = CurrentRace ? CurrentRace->PlayerById(p[1], &at) : nullptr;
    if (!s || (index != 0 && s->desc.connectionId != index)) return 0;
    if (s->car) s->car->session.penaltyFlag = 0;
    if (RacingStarted() || p[3] == PENALTY_REASON_FALSE_START) OnPenalty(at, p);
    (void)n;
    return 0;
}

int TimePenalty(const uint8_t* p) {
    PlayerSlot* s = CurrentRace ? CurrentRace->PlayerById(p[1], nullptr) : nullptr;
    if (!s) return 0;
    if (p[3] == 3 || RacingStarted()) {
        if (s->car) s->car->session.totalTimePenalty += uint32_t(p[2]) * 100u;
        DexlinkGamePacket(p, 4);
    }
    return 0;
}

int CarRaceStatePacket(const uint8_t* p) {
    if (!RacingStarted()) return 0;
    PlayerSlot* s = CurrentRace ? CurrentRace->PlayerById(p[1], nullptr) : nullptr;
    if (!s || !s->car) return 0;
    CarSessionValues& cs = s->car->session;
    cs.raceStatus = p[2];
    cs.statusByte = p[3];
    cs.value16 = uint16_t(p[6] | (p[7] << 8));
    std::memcpy(cs.words, p + 8, 12);
    cs.setFromPacket = 1;
    return 0;
}

int CarReset(const uint8_t* p) {
    RaceSession* race = CurrentRace;
    int at;
    PlayerSlot* s = race ? race->PlayerById(p[1], &at) : nullptr;
    if (!CurrentWorld || !s || !s->car) return 0;
    if (Session.multiplayer && !(SessionFlagsWord() & SESSION_RESETS_ALLOWED)) return 0;
    int32_t pos[3];
    std::memcpy(pos, p + 12, 12);
    // The heading of the path where the car was found, else its own.
    const Vec3f f = CarForward(s->car);
    float heading = std::atan2(-f.x, f.y);
    CarPlaceOnTrack(s->car, FixVec{pos[0], pos[1], pos[2]}, heading);
    RaceSearchPathAgain(at);
    const PathLocator* loc = CarLocator(s->car);
    if (loc->path && loc->node >= 0) {
        const PathNode& node = loc->path->mainNodes[loc->node];
        heading = std::atan2(-node.direction.x, node.direction.y);
    }
    PlaceCarOnTrack(s, pos, heading, true);
    return 0;
}

int PlaceCar(const uint8_t* p) {
    RaceSession* race = CurrentRace;
    int at;
    PlayerSlot* s = race ? race->PlayerById(p[1], &at) : nullptr;
    if (p[2] != PLACE_PENDING && p[2] != PLACE_REPAIRED && p[2] != PLACE_MOVED) return 1;
    if (!CurrentWorld || !s) return 0;
    if (p[2] == PLACE_PENDING) {
        if (!s->car) std::memcpy(s->savedPlacement, p + 4, 8);
        return 0;
    }
    if (!s->car) return 0;
    int32_t pos[3];
    float heading;
    if (!LayoutRecordToPlacement(p + 4, pos, &heading)) return 0;
    PlaceCarOnTrack(s, pos, heading, p[2] == PLACE_REPAIRED);
    RaceSearchPathAgain(at);
    return 0;
}

int SessionVotes(const uint8_t* p) {
    const int count = ConnCount();
    if (p[1] == 0) {
        if (GameMode > GAME_SETUP) return 0;
        for (int c = 0; c < count; ++c) Session.connections[c].ready = p[4 + c] ? 1 : 0;
        StartRaceWhenAllReady();
        return 0;
    }
    if (p[2] > VOTE_KINDS) return 1;
    for (int c = 0; c < count; ++c)
        if (p[4 + c] > VOTE_KINDS) return 1;
    if (GameMode != GAME_LIVE) return 0;
    Session.pendingAction = p[2];
    Session.actionFlag = p[2] != 0;
    Session.actionCounter = p[3] * 100;
    for (int c = 0; c < count; ++c) Session.connections[c].actionVoted = p[4 + c];
    return 0;
}

int LayoutObjects(int index, const uint8_t* p, int n) {
    if (!CurrentWorld) return 0;
    if (p[3] == 7) {
        DexlinkGamePacket(p, n);
        return 0;
    }
    if (!SenderIsAdmin(index)) return 0;
    DexlinkGamePacket(p, n);
    SetStepMark200();
    WorldLayoutPacket(p, n, index);
    if (Session.trackChangeState == TRACK_CHANGE_WAITING_LAYOUT) {
        Session.trackChangeState = 0;
        Queue4(MP_TRACK_LOADED, 0, 0, 0);
    }
    return 0;
}

}  // namespace

// ---- The packets of race control ----------------------------------------------

int OnRacePacket(ConnInfo* sender, int index, const uint8_t* p, int n) {
    RaceSession* race = CurrentRace;
    switch (p[0]) {
        case MP_TRACK_CHANGE: return TrackChange(p);
        case MP_GRID_EDIT: return GridEdit(index, p);
        case MP_PLAY_DELAY: Session.playDelay = p[1] < PLAY_DELAY_MAX ? p[1] : PLAY_DELAY_MAX; return 0;
        case MP_READY:
            if (GameMode > GAME_SETUP || Session.trackLoading) return 0;
            Session.connections[index].ready = p[1] ? 1 : 0;
            StartRaceWhenAllReady();
            SetStepMark200();
            return 0;
        case MP_RACE_ACTION: return RaceAction(index, p, n);
        case MP_CONNECTION_ADDED: OnConnectionAdded(p, n); return 0;
        case MP_TRACK_LOADED:
            if (index != 0) return 1;  // the host's alone
            if (Session.multiplayer) {
                char code[16], line[48];
                FormatSessionTrackCode(code, sizeof code);
                std::snprintf(line, sizeof line, "%s (%s)", "Track loaded", code);
                Msg(line, Info());
            }
            SetStepMark200();
            Session.trackChangeState = 0;
            Session.trackLoading = 0;
            if (GameMode <= GAME_SETUP && race) race->ValidatePlayers();
            return 0;
        case MP_QUALIFY_MINUTES:
        case MP_RACE_LAPS:
        case MP_WIND:
        case MP_RACE_LENGTH_RESET: return RaceSetting(index, p);
        case MP_SYNC_CHECK: return SyncCheck(p);
        case MP_SPLIT_TIME:
        case MP_LAP_TIME: {
            int at;
            PlayerSlot* s = OwnedPlayer(p[1], index, &at);
            if (!s || !s->car || !RacingStarted()) return 0;
            if (p[0] == MP_SPLIT_TIME) {
                // A car sends its next split (2..4) + 1.
                if (p[2] < 3 || p[2] > 5) return 1;
                OnSplitTime(at, p);
            } else {
                OnLapTime(at, p);
            }
            return 0;
        }
        case MP_START_LIGHTS:
            if (!CurrentWorld) return 0;
            std::memcpy(Session.startLightWords, p + 4, 8);
            Session.startRandom = uint16_t(p[2] | (p[3] << 8));
            CurrentWorld->RandomiseStartDelay();
            return 0;
        case MP_PACKET_RATE: {
            const uint8_t v = p[1] < PACKET_RATE_MIN ? PACKET_RATE_MIN
                                                     : (p[1] > PACKET_RATE_MAX ? PACKET_RATE_MAX : p[1]);
            Session.packetRate = v;
            char line[48];
            std::snprintf(line, sizeof line, "Packs Per Second %d", v);
            Msg(line, Info());
            return 0;
        }
        case 45:
        case 46:
        case 47: return LiveSession() ? 1 : 0;  // older layout packets come only from old replays
        case MP_TIME_PENALTY:
            if (!OwnedPlayer(p[1], index, nullptr)) return 0;
            return TimePenalty(p);
        case MP_LAP_ADJUST:
            if (index != 0) return 1;                          // the host's alone
            if (p[1] > 1 || p[6] != 0 || p[7] != 0) return 1;  // mode, and a 16-bit lap count
            if (GameMode <= GAME_SETUP) return 0;
            LapAdjust(index, p);
            return 0;
        case MP_CAR_MASK:
            std::memcpy(&Session.carMask, p + 4, 4);
            if (Session.multiplayer && LiveSession()) CheckSelectedCar();
            return 0;
        case MP_SESSION_FLAGS: std::memcpy(&Session.sessionFlags, p + 4, 4); return 0;
        case MP_PIT_STOP: return PitStop(index, p);
        case MP_PENALTY: return Penalty(index, p, n);
        case MP_HOST_OPTIONS: Session.hostOptions = uint16_t(p[2] | (p[3] << 8)); return 0;
        case MP_CAR_LABEL:
            if (p[67] != 0) return 1;
            if (!race) return 0;
            for (int i = 0; i < race->playerCount; ++i) {
                const PlayerSlot& s = race->players[i];
                if ((p[1] == 0 || s.desc.playerId == p[1]) && s.car)
                    std::memcpy(s.car->session.label, p + 4, 64);
            }
            return 0;
        case MP_CAR_RACE_STATE:
            if (!OwnedPlayer(p[1], index, nullptr)) return 0;
            return CarRaceStatePacket(p);
        case MP_CAR_HANDICAPS:
            std::memcpy(Session.sessionData, p + 4, SESSION_DATA_BYTES);
            if (NetDebugMessages) ShowHandicaps();
            return 0;
        case MP_RESET_REFUSED: return 0;  // the car's own message, shown by the car record
        case MP_CAR_RESET: return CarReset(p);
        case MP_SESSION_VOTES: return SessionVotes(p);
        case MP_CAR_CONTACT: return CarContact(index, p, n);
        case MP_RACE_EVENT:
            if (OwnedPlayer(p[1], index, nullptr)) DexlinkGamePacket(p, n);
            return 0;
        case 91: DexlinkGamePacket(p, n); return 0;
        case 97:
            if (CurrentWorld) DexlinkGamePacket(p, n);
            return 0;
        case MP_PLACE_CAR: return PlaceCar(p);
        case MP_LIGHTS:
            if (CurrentWorld) {
                LightsRecord r;
                std::memcpy(&r, p, sizeof r);
                CurrentWorld->OnLightsPacket(&r);
            }
            return 0;
        case MP_LAYOUT_OBJECTS: return LayoutObjects(index, p, n);
        default: (void)sender; return -1;
    }
}

void OnSplitTime(int slotIndex, const uint8_t* p) {
    RaceSession* race = CurrentRace;
    PlayerSlot& s = race->players[slotIndex];
    uint32_t time;
    std::memcpy(&time, p + 4, 4);
    if (Session.masterReports && (s.desc.kind == PLAYER_LOCAL || s.desc.kind == PLAYER_REMOTE))
        ReportToMaster(s.desc.connectionId, 10 + (p[2] < 3 ? 3 : p[2]));
    DexlinkGamePacket(p, 8);
    if (!CarIsLocal(s.car)) s.race.lastSplitTime = time;
    CarSessionValues& cs = s.car->session;
    if (AuthorityFlag() && !Session.replay && !cs.requiredStopMade && PitStopRequired() &&
        cs.raceStatus == 3 && int(s.race.laps) == race->LapCount() - 1) {
        PenaliseLateStop(s);
    }
}

void OnLapTime(int slotIndex, const uint8_t* p) {
    RaceSession* race = CurrentRace;
    PlayerSlot& s = race->players[slotIndex];
    CarRaceState& st = s.race;
    uint32_t lap, raceTime;
    std::memcpy(&lap, p + 4, 4);
    std::memcpy(&raceTime, p + 8, 4);
    if (RaceStateWord() == 2 && lap < QUALIFYING_LAP_LIMIT) race->AddResult(slotIndex, lap, lap, 0);
    // A car simulated here already took this lap as its best when it
    // crossed the line: a lap no slower than its best is a new best.
    const bool newBest = st.bestLap == 0 || lap <= st.bestLap;
    if (newBest) st.bestLap = lap;
    const int lapsBefore = CarIsLocal(s.car) ? st.laps - 1 : st.laps;
    const bool candidate = newBest && race->playerCount >= 2 && lapsBefore >= 1;
    if (Session.masterReports) ReportToMaster(s.desc.connectionId, 1);
    // A car simulated here counted its own lap as it crossed the line; a
    // remote car's lap is its owner's word.
    if (!CarIsLocal(s.car)) {
        ++st.laps;
        std::memcpy(st.lastTiming, st.timing, sizeof st.lastTiming);
        st.lastCrossTime = raceTime;
        st.lapStartTime = raceTime;
    }
    s.car->session.lastRaceTime = raceTime;
    NoteFlowLap(s.desc.playerId, lap, raceTime);
    DexlinkGamePacket(p, 12);
    if (!race->IsRace() || st.finished) return;
    if (!LayoutHasFinishLine()) {
        bool fastest = candidate;
        for (int i = 0; i < race->playerCount && fastest; ++i)
            if (i != slotIndex && race->players[i].race.bestLap != 0 && race->players[i].race.bestLap < lap)
                fastest = false;
        if (fastest) {
            Session.fastestLapPlayer = p[1];
            Session.fastestLapStep = uint32_t(Session.processedSteps) + FASTEST_LAP_DELAY_STEPS;
        }
        const bool covered = race->laps >= LAPS_CODE_FIRST_HOURS
                                 ? int64_t(raceTime) >= int64_t(race->laps - 190) * 360000
                                 : st.laps >= race->LapCount();
        if (covered || race->resultCount > 0) race->AddFinish(slotIndex, raceTime, st.laps);
    } else if (st.laps >= race->LapCount()) {
        race->AddFinish(slotIndex, raceTime + s.car->session.totalTimePenalty, st.laps);
    }
}

void LapAdjust(int senderIndex, const uint8_t* p) {
    RaceSession* race = CurrentRace;
    if (senderIndex != 0 || !race || !CurrentWorld || LayoutHasFinishLine()) return;
    const int raceLaps = RaceStateWord() == 2 ? 0 : race->LapCount();
    uint32_t value;
    std::memcpy(&value, p + 4, 4);
    for (int i = 0; i < race->playerCount; ++i) {
        PlayerSlot& s = race->players[i];
        if ((p[2] != 0 && s.desc.playerId != p[2]) || !s.car) continue;
        CarRaceState& st = s.race;
        if (p[1] == 1) {
            st.laps = value >= st.laps ? 0 : uint16_t(st.laps - value);
        } else if (value == 0) {
            st.laps = 0;
            st.lapState = 1;
            st.bestLap = 0;
            std::memset(st.timing, 0, sizeof st.timing);
            std::memset(st.lastTiming, 0, sizeof st.lastTiming);
            s.car->session.raceStatus = 2;
        } else if (raceLaps == 0 || value <= uint32_t(raceLaps)) {
            st.laps = uint16_t(value - 1);
        }
    }
}

void OnPenalty(int slotIndex, const uint8_t* p) {
    PlayerSlot& s = CurrentRace->players[slotIndex];
    const uint8_t old = s.race.penalty, kind = p[2], reason = p[3];
    DexlinkGamePacket(p, 4);
    const char* name = NameToDisplay(s.desc.name);
    char line[160];
    line[0] = 0;
    if (kind == 0) {
        const char* pattern = s.desc.driverModel == 0   ? "%s^8 completed his %s"
                              : s.desc.driverModel == 1 ? "%s^8 completed her %s"
                                                        : "%s^8 : completed %s";
        if (old != 0 && reason == PENALTY_REASON_ADMIN)
            std::snprintf(line, sizeof line, "%s : %s", name, Tx(TX_3g_clearedp));
        else if (old == PENALTY_DRIVE_THROUGH_NOW && reason == 0)
            std::snprintf(line, sizeof line, pattern, name, "drive-through penalty");
        else if (old == PENALTY_STOP_GO_NOW && reason == 0)
            std::snprintf(line, sizeof line, pattern, name, "stop-go penalty");
    } else {
        const char* text = nullptr;
        if (kind == 1 || (kind == 2 && reason == PENALTY_REASON_ADMIN))
            text = Tx(TX_3g_drthrcap);
        else if (kind == 3 || (kind == 4 && reason == PENALTY_REASON_ADMIN))
            text = Tx(TX_3a_stpgocap);
        else if (kind == 5)
            text = Tx(TX_3g_30stimep);
        else if (kind == 6)
            text = Tx(TX_3g_45stimep);
        if (text) std::snprintf(line, sizeof line, "%s : %s", name, text);
    }
    if (line[0]) Msg(line, Info());
    RaceOnGameMessage(p, 4);  // the car keeps the kind and the reason
    if (s.car && CarIsLocal(s.car) && s.race.pitLaneState != PIT_LANE_OUT &&
        (kind == PENALTY_DRIVE_THROUGH_NOW || kind == PENALTY_STOP_GO_NOW)) {
        Queue4(MP_PENALTY, s.desc.playerId, uint8_t(kind - 1), reason);
    }
}
