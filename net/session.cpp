// The session tables: reset, look-ups, race-length rules, votes and the
// session action, entering and leaving the multiplayer state.
#include "net/session.h"

#include <cstdio>
#include <cstring>

#include "base/cmdline.h"
#include "base/colour.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "net/bans.h"
#include "net/connections.h"
#include "net/controlpackets.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/mprace.h"
#include "net/netupdate.h"
#include "net/hostregistration.h"
#include "net/master.h"
#include "net/masterlink.h"
#include "net/outside_standin.h"
#include "net/packetcheck.h"
#include "net/receivecontacts.h"
#include "net/syncreport.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "scene/render.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/profile.h"
#include "shell/services.h"
#include "world/world.h"

SessionState Session;
PacketHooks SessionHooks = {};

namespace {

// The flow's ring after a reset.
constexpr int kFlowCapacity = 2048;
// A vote lasts this long without a new vote (ms).
constexpr int32_t kVoteTimeoutMs = 16000;
// Votes needed: half the connections, rounded up, at most this.
constexpr int kMostVotesNeeded = 8;
// One hour in hundredths: the longest time PackTimeMSH shows.
constexpr uint32_t kHourHundredths = 360000;
// The master ticket of an announced local session stays valid this long.
// The last laps byte of a race of laps, and the hours range.
constexpr int kLastLapsByte = 190, kFirstHoursByte = 191, kLastHoursByte = 238;
constexpr int kLastPlainLaps = 100;
// The world's race state words.
constexpr int32_t kRaceStateQualify = 2;

const Colour& Info() { return InterfacePalette[PAL_INFO]; }

// The name of a connection for messages: its driver name, else its display name.
const char* PlayerNameOf(const ConnInfo* ci) { return ci->playerName[0] ? ci->playerName : DisplayName(ci); }

}  // namespace

// ---- Reset and lifecycle ----------------------------------------------------------

void ResetSession(int count, int localIndex) {
    if (count < 0) count = 0;
    if (count > SESSION_CONNECTIONS) count = SESSION_CONNECTIONS;
    SessionState& s = Session;
    ClearContactHalves();
    std::memset(static_cast<void*>(&s.vote), 0, sizeof s.vote);
    s.voteTimeoutMs = 0;
    s.pendingAction = 0;
    s.actionFlag = 0;
    s.actionCounter = 0;
    s.processedSteps = 0;
    s.stepBase = 0;
    s.stepZeroNetTime = 0;
    s.started = true;
    s.startMs = plat::TimeMs();
    GameMode = GAME_SETUP;
    s.playDelay = 0;
    s.stepLead = 0;
    s.localIndex = localIndex;
    ClearOutgoingBundle();
    s.syncMark = 0;
    s.nextSyncCheck = 0;
    s.lastSyncCheck = 0;
    s.noCheckBefore = 0;
    s.syncChecksHeld = 0;
    s.syncChecksSuspended = 0;
    s.ownReportBuilt = 0;
    s.trackChangeState = 0;
    s.trackLoading = 0;
    std::memset(s.recentUcids, 0, sizeof s.recentUcids);
    std::memset(s.displayOrder, 0, sizeof s.displayOrder);
    std::memset(static_cast<void*>(s.connections), 0, sizeof s.connections);
    s.connectionCount = count;
    s.connections[0].admin = 1;
    if (Flow.capacity != kFlowCapacity || !Flow.data)
        PacketFlow::Reset(kFlowCapacity);
    else
        Flow.read = Flow.write = Flow.steps = 0;
    NetTime = 0;
    ResetFlowShadow();
    ResetGuestClock();
    s.playerListDirty = true;
}

void ResetLocalSession() {
    // The session track is an option of its own: it stays.
    char track[32];
    std::memcpy(track, Session.trackName, sizeof track);
    const uint8_t configuration = Session.configuration, variant = Session.variant,
                  environment = Session.environment;
    std::memset(static_cast<void*>(&Session), 0, sizeof Session);
    std::memcpy(Session.trackName, track, sizeof track);
    Session.configuration = configuration;
    Session.variant = variant;
    Session.environment = environment;
    Session.replayFormat = REPLAY_FORMAT_LIVE;
    Session.raceState = 1;
    Session.packetRate = 4;
    Session.carMask = 0xFFFFFFFFu;
    Session.allowedCarMask = 0xFFFFFFFFu;
    Session.maxCars = 12;
    Session.carsPerConnection = 1;
    Session.restartMinimumSeconds = HostRestartMinDelay;
    Session.wrongWayAction = 1;
    Session.restartEndSeconds = HostRestartEndDelay;
    ResetSession(1, 0);
    Session.started = false;
    std::memcpy(Session.connections[0].playerName, Options.plyName, SESSION_NAME_BYTES - 1);
    std::memcpy(Session.connections[0].plate, Player.plateText, sizeof Player.plateText);
    SafeCopy(Session.connections[0].userName, LocalUserName, SESSION_NAME_BYTES);
    LocalIsServer = 1;
    NetTime = 0;
    ProgramTimeMs = StepClockBaseMs = 0;
    SimSpeedFactor = 1.0f;
}

void FreeSessionBuffers() { PacketFlow::Free(); }

void SetMultiplayerState(bool on) {
    Session.connectionOptions = 3;
    if (Session.multiplayer == on) return;
    ClockTrim = 0;
    Session.multiplayer = on;
    Session.online = on;
    Session.playerListDirty = true;
    DexlinkTiny(on ? DEXLINK_TINY_MULTIPLAYER_ON : DEXLINK_TINY_MULTIPLAYER_OFF);
    if (on) {
        WriteStatusFile();
    } else {
        DeleteStatusFile();
        std::memset(Session.sessionData, 0, sizeof Session.sessionData);
    }
}

void CloseMultiplayerSession() {
    FreeSessionBuffers();
    // The status file is named by the session that ends.
    SetMultiplayerState(false);
    if (NetInitialised) NetReset();
    Session.playerListDirty = true;
    if (DedicatedMode == 1) DedicatedMode = 0;
}

void ClearRaceForNewSession() {
    if (CurrentRace) {
        CurrentRace->FreePlayerObjects();
        CurrentRace->playerCount = 0;
        CurrentRace->resultCount = 0;
    }
    DexlinkTiny(DEXLINK_TINY_RACE_CLEARED);
    ReportRaceCleared(0);
}

// ---- Look-ups ---------------------------------------------------------------------

int SessionConnCount() {
    const int n = Session.connectionCount;
    return n < 1 ? 1 : (n > SESSION_CONNECTIONS ? SESSION_CONNECTIONS : n);
}

ConnInfo* FindConnInfoByUCID(uint8_t ucid) {
    for (int i = 0; i < SessionConnCount(); ++i)
        if (Session.connections[i].ucid == ucid) return &Session.connections[i];
    return nullptr;
}

int FindConnIndexByUCID(uint8_t ucid) {
    for (int i = 1; i < SessionConnCount(); ++i)
        if (Session.connections[i].ucid == ucid) return i;
    return 0;
}

int FindConnIndexOfUCID(uint8_t ucid) {
    for (int i = 0; i < SessionConnCount(); ++i)
        if (Session.connections[i].ucid == ucid) return i;
    return -1;
}

ConnInfo* FindGuestByUCID(uint8_t ucid) {
    const int i = FindConnIndexByUCID(ucid);
    return i > 0 ? &Session.connections[i] : nullptr;
}

int FindConnByUserName(const char* name) {
    if (!name) return -1;
    for (int i = DedicatedMode ? 1 : 0; i < SessionConnCount(); ++i)
        if (Session.connections[i].userName[0] && CompareNoCase(Session.connections[i].userName, name) == 0)
            return i;
    return -1;
}

int FindConnByUniqueUserName(const char* name) {
    if (!name) return -1;
    int found = -1;
    for (int i = DedicatedMode ? 1 : 0; i < SessionConnCount(); ++i) {
        if (!Session.connections[i].userName[0] || CompareNoCase(Session.connections[i].userName, name) != 0)
            continue;
        if (found >= 0) return -1;
        found = i;
    }
    return found;
}

int FindConnByName(const char* name) {
    const int unique = FindConnByUniqueUserName(name);
    if (unique >= 0 || !name) return unique;
    for (int i = 0; i < SessionConnCount(); ++i)
        if (Session.connections[i].playerName[0] && SameVisibleName(Session.connections[i].playerName, name))
            return i;
    return -1;
}

bool IsLocalConnection(int index) { return !Session.mprPlayback && index == Session.localIndex; }

void PlayLocalSound(int index, int sound) {
    if (IsLocalConnection(index)) PlayUISound(sound);
}

const char* DisplayName(const ConnInfo* ci) {
    if (!ci) return "?";
    if (ci->ucid == 0) return "HOST";
    static char names[2][SESSION_NAME_BYTES];
    static int which = 0;
    which ^= 1;
    const char* from = ci->userName[0] ? ci->userName : (ci->playerName[0] ? ci->playerName : "?");
    SafeCopy(names[which], from, SESSION_NAME_BYTES);
    return names[which];
}

void SortConnectionsByName() {
    const int count = SessionConnCount();
    int n = 0;
    char keys[SESSION_CONNECTIONS][SESSION_NAME_BYTES];
    for (int i = 1; i < count; ++i) {
        StripColours(keys[i], Session.connections[i].playerName, SESSION_NAME_BYTES - 1, 0);
        keys[i][SESSION_NAME_BYTES - 1] = 0;
        // Insertion keeps the earlier of two equal names first.
        int at = n;
        while (at > 0 && std::strcmp(keys[Session.displayOrder[at - 1]], keys[i]) > 0) {
            Session.displayOrder[at] = Session.displayOrder[at - 1];
            --at;
        }
        Session.displayOrder[at] = uint8_t(i);
        ++n;
    }
    for (int i = n; i < SESSION_CONNECTIONS; ++i) Session.displayOrder[i] = 0;
    Session.playerListDirty = true;
}

int CountPlayersOfConnection(int index) {
    if (!CurrentRace) return 0;
    int n = 0;
    for (int i = 0; i < CurrentRace->playerCount; ++i)
        if (CurrentRace->players[i].desc.connectionId == index) ++n;
    return n;
}

void ShowHandicaps() {
    Msg("Handicaps :", Info());
    for (int c = 0; c < CAR_MODEL_COUNT && 2 * c + 1 < SESSION_DATA_BYTES; ++c) {
        const uint8_t mass = Session.sessionData[2 * c], restriction = Session.sessionData[2 * c + 1];
        if (!mass && !restriction) continue;
        char line[64];
        std::snprintf(line, sizeof line, "%s : mass %d kg / tres %d%%", CarCatalogue.code[c], mass,
                      restriction);
        Msg(line, Info());
    }
}

void AddReplaySkin(const char* carCode, const char* skin) {
    if (!carCode || !skin) return;
    char name[REPLAY_SKIN_NAME];
    MakeSkinName(name, carCode, skin);
    ReplaySkinList& list = Session.replaySkins;
    for (int i = 0; i < list.count; ++i)
        if (std::strncmp(list.entries[i].name, name, REPLAY_SKIN_NAME) == 0) return;
    if (list.count >= REPLAY_SKINS_MAX) return;
    SafeCopy(list.entries[list.count].name, name, REPLAY_SKIN_NAME);
    list.found[list.count] = 0;
    ++list.count;
}

void ClearReplaySkins() {
    std::memset(static_cast<void*>(&Session.replaySkins), 0, sizeof Session.replaySkins);
}

void PrepareReplaySkins(const uint8_t* entries, int count) {
    ClearReplaySkins();
    if (!entries) return;
    if (count > REPLAY_SKINS_MAX) count = REPLAY_SKINS_MAX;
    ReplaySkinList& list = Session.replaySkins;
    for (int i = 0; i < count; ++i) {
        char name[REPLAY_SKIN_NAME + 1];
        std::memcpy(name, entries + i * REPLAY_SKIN_NAME, REPLAY_SKIN_NAME);
        name[REPLAY_SKIN_NAME] = 0;
        if (!name[0]) break;
        // A name from the file that would reach outside the skins' folder
        // is dropped: the car keeps its default skin.
        if (std::strlen(name) >= size_t(REPLAY_SKIN_NAME) || !IsPlainFileBaseName(name)) continue;
        SafeCopy(list.entries[list.count].name, name, REPLAY_SKIN_NAME);
        list.found[list.count] = 0;
        ++list.count;
    }
}

int MissingReplaySkins() { return CheckReplaySkins(); }

void ResetReplaySkinFlags() { std::memset(Session.replaySkins.found, 0, sizeof Session.replaySkins.found); }

int CheckReplaySkins() {
    ReplaySkinList& list = Session.replaySkins;
    int missing = 0;
    for (int i = 0; i < list.count;) {
        if (SkinFileExists(list.entries[i].name)) {
            if (!GetSkinTexture(list.entries[i].name, 0))
                MsgErrorDetail("Could not load skin", list.entries[i].name, InterfacePalette[PAL_ERROR]);
            std::memmove(&list.entries[i], &list.entries[i + 1],
                         sizeof list.entries[0] * size_t(list.count - i - 1));
            std::memmove(&list.found[i], &list.found[i + 1], size_t(list.count - i - 1));
            --list.count;
            continue;
        }
        ++missing;
        ++i;
    }
    return missing;
}

// ---- Race length --------------------------------------------------------------------

int LapsFromLapsByte(int v) {
    if (v >= 1 && v <= kLastPlainLaps) return v;
    if (v > kLastPlainLaps && v <= kLastLapsByte) return (v * 5 - 450) * 2;
    return 0;
}

int HoursFromLapsByte(int v) { return v >= kFirstHoursByte && v <= kLastHoursByte ? v - 190 : 0; }

int GetRaceLaps() { return CurrentRace ? LapsFromLapsByte(CurrentRace->laps) : 0; }
int GetRaceHours() { return CurrentRace ? HoursFromLapsByte(CurrentRace->laps) : 0; }

bool IsRaceNotPractice() {
    return CurrentRace && Session.raceState != kRaceStateQualify && CurrentRace->laps != 0;
}

bool IsPitStopRequired() {
    return CurrentRace && Session.raceState == 1 && CurrentWorld && CurrentWorld->pitCount > 0 &&
           CurrentRace->laps >= 2 && (Session.sessionFlags & SESSION_FLAG_PIT_STOP) != 0;
}

bool IsRaceDistanceCovered(int laps, uint32_t time, int slotIndex) {
    const RaceSession* race = CurrentRace;
    if (!race) return false;
    for (int i = 0; i < race->playerCount; ++i) {
        const PlayerSlot& s = race->players[i];
        if (i == slotIndex || !s.car || s.race.finished) continue;
        if (int(s.race.laps) >= laps) return false;
    }
    if (race->laps < kFirstHoursByte) return laps >= GetRaceLaps();
    return uint64_t(time) >= uint64_t(GetRaceHours()) * kHourHundredths;
}

bool CanQualify() {
    const int minutes = GameMode == GAME_REPLAY && CurrentRace ? CurrentRace->qualifyingMinutes
                                                               : Session.qualifyingMinutes;
    return minutes != 0 && RaceHasLength();
}

bool RaceHasLength() {
    const int laps = CurrentRace ? CurrentRace->laps : Session.raceLaps;
    return laps != 0 && CurrentWorld && !CurrentWorld->IsLoading() && !CurrentWorld->IsPointToPoint();
}

void PackTimeMSH(uint8_t out[4], uint32_t t) {
    if (t > kHourHundredths) t = kHourHundredths;
    out[0] = uint8_t(t / 6000);
    out[1] = uint8_t(t / 100 % 60);
    out[2] = uint8_t(t % 100);
    out[3] = 0;
}

void PackTimeHMSH(uint8_t out[5], uint32_t t) {
    out[0] = uint8_t(t / kHourHundredths);
    out[1] = uint8_t(t / 6000 % 60);
    out[2] = uint8_t(t / 100 % 60);
    out[3] = uint8_t(t % 100);
    out[4] = 0;
}

// ---- Refusal messages ---------------------------------------------------------------

void ShowCannotQualify(const char* reason) {
    char line[128];
    std::snprintf(line, sizeof line, "Can't qualify - %s", reason ? reason : "");
    MsgBeep(line);
}

void ShowChangingTrack(const char* action, int index) {
    if (index != -1 && !IsLocalConnection(index)) return;
    char line[128];
    std::snprintf(line, sizeof line, "Can't %s - changing track", action ? action : "");
    MsgBeep(line);
}

void ShowCarOnTrack(const char* action, int index) {
    if (index != -1 && !IsLocalConnection(index)) return;
    char line[128];
    std::snprintf(line, sizeof line, "Can't %s - car is on the track", action ? action : "");
    MsgBeep(line);
}

int RefuseWhileChangingTrack(const char* action) {
    if (!Session.trackChangeState && !Session.trackLoading) return 0;
    ShowChangingTrack(action, -1);
    return 1;
}

// ---- Votes and the session action -------------------------------------------------

int VotesNeeded() {
    const int n = (SessionConnCount() + 1) / 2;
    return n < kMostVotesNeeded ? n : kMostVotesNeeded;
}

void ResetVote() {
    std::memset(static_cast<void*>(&Session.vote), 0, sizeof Session.vote);
    Session.voteTimeoutMs = 0;
    for (ConnInfo& c : Session.connections) c.kickVoteCast = 0;
}

void CancelVote() {
    if (LocalIsServer && Session.multiplayer && !Session.mprPlayback && Session.vote.action) {
        Msg("Vote cancelled", Info());
        const uint8_t packet[4] = {MP_VOTE, 0, 0, 0};
        SendToAllConnections(packet, 4);
    }
    ResetVote();
}

void ShowVoteProgress() {
    const VoteState& v = Session.vote;
    if (!v.action) return;
    const ConnInfo* voter = FindConnInfoByUCID(v.lastVoter);
    char player[25], user[25];
    SafeCopy(player, v.targetPlayer, sizeof player);
    SafeCopy(user, v.targetUser, sizeof user);
    char line[256];
    std::snprintf(
        line, sizeof line,
        v.action == 2 ? "%s^8 voted to ban %s^8 (%s^8) [%d/%d]" : "%s^8 voted to kick %s^8 (%s^8) [%d/%d]",
        voter ? PlayerNameOf(voter) : "?", player, user, v.counted, v.needed);
    const ConnInfo& own = Session.connections[Session.localIndex];
    if (own.ucid != v.target && own.ucid != v.lastVoter && !own.kickVoteCast) {
        const size_t n = std::strlen(line);
        std::snprintf(line + n, sizeof line - n, " (press 1)");
    }
    line[127] = 0;
    MsgBeep(line);
}

void CompleteKickVote(int voterIndex) {
    const VoteState v = Session.vote;
    if (!v.action) return;
    if (ConnInfo* target = FindGuestByUCID(v.target)) {
        const int position = FindConnRecordByNumber(int(target - Session.connections));
        BanUser(target->userName, v.action == 2, 0, position >= 0 ? &ConnTable.records[position] : nullptr);
    }
    const ConnInfo& voter =
        Session.connections[voterIndex >= 0 && voterIndex < SESSION_CONNECTIONS ? voterIndex : 0];
    char line[96];
    std::snprintf(line, sizeof line, "%s^8 completed the vote", PlayerNameOf(&voter));
    Msg(line, Info());
    const uint8_t packet[4] = {MP_VOTE, v.action, 0, voter.ucid};
    SendToAllConnections(packet, 4);
    ResetVote();
}

void CastKickVote() {
    const VoteState& v = Session.vote;
    if (!v.action) {
        Msg("No vote in progress", Info());
        return;
    }
    if (!LocalIsServer) {
        const uint8_t packet[4] = {MP_VOTE, v.action, v.target, 0};
        SendControlToHost(packet, 4);
        return;
    }
    CompleteKickVote(0);
}

bool AnySessionAction() {
    if (Session.actionFlag || Session.pendingAction) return true;
    for (int i = 0; i < SessionConnCount(); ++i)
        if (Session.connections[i].actionVoted) return true;
    return false;
}

int CancelPendingActions() {
    int result = 0;
    if (Session.pendingAction || Session.actionFlag) {
        SendRaceAction(8);
        result = 1;
    }
    if (Session.vote.action) {
        CancelVote();
        result = 1;
    }
    return result;
}

void ClearAllConnReady() {
    for (ConnInfo& c : Session.connections) c.ready = 0;
}

void ClearSessionAction() {
    // A vote held by any connection counts as pending too.
    if (AnySessionAction()) DexlinkTiny(DEXLINK_TINY_ACTION_CLEARED);
    Session.pendingAction = 0;
    Session.actionFlag = 0;
    Session.actionCounter = 0;
    for (ConnInfo& c : Session.connections) c.actionVoted = 0;
}

void SetSessionRules(uint32_t carMask, uint32_t sessionFlags) {
    Session.carMask = carMask;
    Session.sessionFlags = sessionFlags;
    NewGuest = JS_NONE;
}

void SetStepMark200() {
    const uint32_t mark = uint32_t(Session.processedSteps) + SYNC_POSTPONE_STEPS;
    if (int32_t(mark - Session.syncMark) > 0) Session.syncMark = mark;
    if (int32_t(mark - Session.nextSyncCheck) > 0) Session.nextSyncCheck = mark;
}

void StartLocalSession(bool sendJoin, bool announce) {
    if (CurrentRace) {
        CurrentRace->FreePlayerObjects();
        CurrentRace->Reset();
    }
    ResetLocalSession();
    if (sendJoin) SendJoinRequest(0);
    if (announce) {
        ConnInfo& host = Session.connections[0];
        host.masterId = LocalMasterId.load();
        host.onlineReportDeadline = ProgramTimeMs + MASTER_ONLINE_REPORT_MS;
        SafeCopy(host.userName, LocalUserName, SESSION_NAME_BYTES);
    }
    if (Session.multiplayer) SafeCopy(Session.connections[0].selectedCar, Options.selectedCar, 32);
}
