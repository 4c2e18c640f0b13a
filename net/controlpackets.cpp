// The handler of control packets and the comparison of sync reports.
#include "net/controlpackets.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "net/connections.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/initialstate.h"
#include "net/mprace.h"
#include "net/bans.h"
#include "net/master.h"
#include "net/outside_standin.h"
#include "net/skindownload.h"
#include "net/packetcheck.h"
#include "net/services.h"
#include "net/syncreport.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/commands.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/services.h"
#include "world/world.h"

namespace {

// Join requests: the player kinds a request may carry.
constexpr uint8_t kKindHuman = 0, kKindAI = 2;
// Offsets in MP_JOIN_REQUEST (the player description starts at 4).
constexpr int kJoinNameEnd = 27, kJoinDescEnd = 67, kJoinKind = 37, kJoinPlayerId = 41;
// Numbered messages a refusal carries.
// A remote-control program has this long to decide a join request (ms).
constexpr uint32_t kJoinDecisionMs = 3000;
constexpr int kMsgLoadingTrack = 1, kMsgNameUsed = 34, kMsgRaceFull = 35, kMsgNoMidRaceJoin = 36,
              kMsgNoAdmin = 45, kMsgMultipleJoins = 58, kMsgNoCarSelected = 62;
// Views a guest reports through MP_VOTE.
constexpr uint8_t kFirstViewReport = 16, kLastViewReport = 22;
// Travel reports: the distances the master server takes as they are.
constexpr uint16_t kTravelMostDistance = 2048, kTravelLeft = 65535, kTravelPitted = 65534,
                   kTravelOver = 65533;
constexpr int kMasterTravelReport = 7;
// The program clock after a clock alignment is at least this far past the
// host's time (hundredths).
constexpr uint32_t kClockSyncLead = 1200;
// A never-synchronised guest is given the race states again this often.
constexpr int kMostResyncs = 5;
// The master server's out-of-sync report flags.
constexpr uint32_t kOosOldProtocol = 1u << 30, kOosSetup = 1u << 29, kOosNeverInSync = 1u << 28;
constexpr uint16_t kOldProtocol = 85;
constexpr int kMasterOos = 8;
// Chat texts are shown in their colour with the Message sound (1); the
// host's texts with the SysMessage sound (2); notices with the Error (4).
constexpr int kSoundMessage = 1, kSoundSystem = 2, kSoundError = 4;
// Player notices.
const char* const kNoticeActions[4] = {"", "KICK", "BAN", "SPECTATE"};
const char* const kNoticeReasons[7] = {"UNKNOWN",          "GIVEN BY ADMINISTRATOR",   "WRONG WAY",
                                       "FALSE START",      "SPEEDING IN THE PIT LANE", "PIT STOP TOO SHORT",
                                       "PIT STOP TOO LATE"};

// The layout editor's selection is watched by the host.
struct SelectionWatch {
    bool on;
    uint8_t a, b;
} Watch;

const Colour& Info() { return InterfacePalette[PAL_INFO]; }
const Colour& ErrorColour() { return InterfacePalette[PAL_ERROR]; }

bool MessagesBlocked() { return Options.mprMessageBlock != 0; }

bool IsPrefixText(const char* text) { return text[0] && DexlinkIsPrefixChar(text[0]); }

int ConnIndex(const ConnInfo* ci) { return int(ci - Session.connections); }

// The admitted record of a connection, or none.
ConnRecord* RecordOf(int connection) {
    const int at = FindConnRecordByNumber(connection);
    return at >= 0 ? &ConnTable.records[at] : nullptr;
}

void MsgLine(const char* text) { MsgBeep(text); }

void ShowNumbered(int number) { MsgBeep(NumberedMessage(number)); }

// ---- Chat -----------------------------------------------------------------------

void OnText(const uint8_t* p, int c, int n) {
    if (p[n - 1] != 0) return;
    const char* text = reinterpret_cast<const char*>(p + 4);
    const bool prefix = IsPrefixText(text);
    if (Session.mprPlayback) {
        ShowChatPacket(p, n, c);
        if (!MessagesBlocked()) PlayUISound(kSoundMessage);
        return;
    }
    if (!LocalIsServer) {
        const ConnInfo* from = FindConnInfoByUCID(p[2]);
        if (!from) return;
        const int source = ConnIndex(from);
        ShowChatPacket(p, n, source);
        if (!MessagesBlocked() && source != Session.localIndex) PlayUISound(kSoundMessage);
        return;
    }
    if (text[0] == '/') {
        int tell = 0;
        const intptr_t result = HostCommand(text, &tell, c);
        if (tell) DexlinkGuestCommandText(c, text, result == 0 || result == 1 ? int(result) : 2);
        if (result == 1) return;
        if (result != 0) {
            SendHostText(c, reinterpret_cast<const char*>(result));
            return;
        }
    }
    ShowChatPacket(p, n, c);
    if (!MessagesBlocked()) PlayUISound(kSoundMessage);
    if (prefix) return;
    uint8_t out[256];
    std::memcpy(out, p, size_t(n));
    out[2] = Session.connections[c].ucid;
    SendToAllConnections(out, n);
}

// ---- Joining --------------------------------------------------------------------

int StartPositionsForJoin() {
    int starts = CountStartPositions(static_cast<bool*>(nullptr));
    if (Session.multiplayer && starts > Session.maxCars) starts = Session.maxCars;
    return starts;
}

// The admission of a request: the player joins at once (no remote-control
// program decides).
void QueueNewPlayer(const ConnInfo& ci, const uint8_t* desc64) {
    uint8_t packet[68];
    packet[0] = MP_NEW_PLAYER;
    packet[1] = ci.ucid;
    packet[2] = packet[3] = 0;
    std::memcpy(packet + 4, desc64, 64);
    QueueGamePacket(packet, 68);
}

// The request's player joins at once, or, while a remote-control program
// decides join requests, when it accepts or its 3 s have passed.
void AdmitPlayer(int c, uint8_t* desc64, uint8_t playerId) {
    ConnInfo& ci = Session.connections[c];
    ci.joinRequestPending = 1;
    desc64[37] = playerId;
    if (c != 0 && DexlinkDecidesJoins()) {
        std::memcpy(ci.pendingJoin, desc64, 64);
        ci.pendingJoinDeadline = ProgramTimeMs + kJoinDecisionMs;
        if (ci.pendingJoinDeadline == 0) ci.pendingJoinDeadline = 1;
        DexlinkJoinRequest(c, desc64);
        return;
    }
    QueueNewPlayer(ci, desc64);
}

void OnJoinRequest(const uint8_t* p, int c) {
    const uint8_t kind = p[kJoinKind];
    if ((kind != kKindHuman && kind != kKindAI) || p[kJoinNameEnd] != 0 || p[kJoinDescEnd] != 0) return;
    uint8_t desc[64];
    std::memcpy(desc, p + 4, 64);
    ConnInfo& ci = Session.connections[c];
    if (kind == kKindHuman) {
        std::memcpy(desc, ci.playerName, SESSION_NAME_BYTES);
        std::memcpy(desc + SESSION_NAME_BYTES, ci.plate, sizeof ci.plate);
    }
    RaceSession* race = CurrentRace;
    if (!race) return;
    if (p[kJoinPlayerId] != 0) {
        PlayerSlot* known = race->PlayerById(p[kJoinPlayerId], nullptr);
        if (known && !known->car) AdmitPlayer(c, desc, p[kJoinPlayerId]);
        return;
    }
    const int starts = StartPositionsForJoin();
    int refusal = 0;
    char name[33];
    std::memcpy(name, desc, 32);
    name[32] = 0;
    if (Session.trackChangeState || Session.trackLoading)
        refusal = kMsgLoadingTrack;
    else if (ci.joinRequestPending)
        refusal = kMsgMultipleJoins;
    else if (race->playerCount >= starts)
        refusal = kMsgRaceFull;
    else if (race->IsNameInUse(name, -1))
        refusal = kMsgNameUsed;
    if (c == 0) {
        if (refusal) {
            ShowNumbered(refusal);
            return;
        }
    } else {
        if (refusal) {
            SendHostNumbered(c, refusal);
            return;
        }
        int withCars = 0;
        for (int i = 0; i < race->playerCount; ++i) withCars += race->players[i].car != nullptr;
        if (!(Session.sessionFlags & SESSION_FLAG_MID_RACE_JOIN) && Session.raceState == 1 &&
            race->laps != 0 && race->resultCount == 0 && CurrentWorld && !CurrentWorld->IsLoading() &&
            withCars >= 2) {
            SendHostNumbered(c, kMsgNoMidRaceJoin);
            return;
        }
        if (CountPlayersOfConnection(c) >= Session.carsPerConnection) {
            const uint8_t packet[4] = {MP_REFUSAL, 1, uint8_t(Session.carsPerConnection), 0};
            SendControlTo(packet, 4, ci.ucid);
            return;
        }
    }
    const uint8_t id = AllocatePlayerId();
    if (id) AdmitPlayer(c, desc, id);
}

// ---- Track changes --------------------------------------------------------------

// The tracks file's answer: 0 accepted (the packet perhaps rewritten), else
// the refusal text in out.
bool CheckTracksFile(uint8_t* p, char* refusal, int size) {
    if (!HostTracksFile[0]) return true;
    FILE* f = plat::OpenFile(HostTracksFile, "rb");
    if (!f) return true;
    char code[16];
    FormatRequestCode(code, sizeof code, p);
    char line[64], sameSite[16] = "";
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
        char entry[9] = {};
        int k = 0;
        for (const char* q = line; *q && *q != '\n' && *q != '\r' && k < 8; ++q) entry[k++] = *q;
        if (!entry[0]) continue;
        if (std::strcmp(entry, code) == 0) {
            found = true;
            break;
        }
        if (!sameSite[0] && std::strncmp(entry, code, 2) == 0) SafeCopy(sameSite, entry, sizeof sameSite);
    }
    std::fclose(f);
    if (found) return true;
    char site[33];
    std::memcpy(site, p + 4, 32);
    site[32] = 0;
    if (CompareNoCase(site, Session.trackName) == 0) {
        std::snprintf(refusal, size_t(size), "%s is not enabled on this host", code);
        return false;
    }
    if (sameSite[0]) {
        int configuration = 0, variant = 0;
        if (ParseTrackCode(sameSite, &configuration, &variant) < 0) {
            std::snprintf(refusal, size_t(size), "Tracks file contains an unknown track : %s", sameSite);
            return false;
        }
        p[1] = uint8_t(configuration);
        p[2] = uint8_t(variant);
        return true;
    }
    std::snprintf(refusal, size_t(size), "%s is not enabled on this host", site);
    return false;
}

void OnTrackChange(const uint8_t* in, int c) {
    if (in[35] != 0) return;
    uint8_t p[36];
    std::memcpy(p, in, 36);
    if (!Session.multiplayer) {
        if (Session.trackChangeState || Session.trackLoading)
            MsgBeep("Changing track");
        else
            QueueGamePacket(p, 36);
        return;
    }
    char refusal[96] = "";
    const ConnInfo& ci = Session.connections[c];
    if (!ci.admin && !(Session.sessionFlags & SESSION_FLAG_GUEST_SETTINGS))
        SafeCopy(refusal, EnglishNumberedMessage(kMsgNoAdmin), sizeof refusal);
    else if (CurrentGameView)
        SafeCopy(refusal, "Can't change track during race", sizeof refusal);
    else if (Session.trackChangeState || Session.trackLoading)
        SafeCopy(refusal, EnglishNumberedMessage(kMsgLoadingTrack), sizeof refusal);
    else
        CheckTracksFile(p, refusal, sizeof refusal);
    if (refusal[0]) {
        SendHostText(c, refusal);
        return;
    }
    QueueGamePacket(p, 36);
    for (ConnInfo& each : Session.connections) each.trackLoaded = 0;
}

// ---- Votes ----------------------------------------------------------------------

void ShowAndSendVote() {
    ShowVoteProgress();
    SendToAllConnections(reinterpret_cast<const uint8_t*>(&Session.vote), VOTE_STATE_BYTES);
}

void OnVoteHost(const uint8_t* p, int c) {
    ConnInfo& sender = Session.connections[c];
    const uint8_t action = p[1];
    if (action >= kFirstViewReport && action <= kLastViewReport) {
        if (DexlinkIsOpen()) DexlinkViewState(sender.ucid, action - kFirstViewReport, p[2], p[3]);
        return;
    }
    if (action != 1 && action != 2) return;
    if (!sender.admin && !(Session.sessionFlags & SESSION_FLAG_GUEST_VOTES)) return;
    VoteState& v = Session.vote;
    if (!v.action) {
        ConnInfo* target = FindGuestByUCID(p[2]);
        if (!target || target->admin) return;
        sender.kickVoteCast = 1;
        v.type = MP_VOTE_STATE;
        v.action = action;
        v.target = p[2];
        v.lastVoter = sender.ucid;
        v.counted = 1;
        v.needed = uint8_t(VotesNeeded());
        SafeCopy(v.targetUser, target->userName, sizeof v.targetUser);
        SafeCopy(v.targetPlayer, target->playerName, sizeof v.targetPlayer);
        Session.voteTimeoutMs = 16000;
        if (v.counted >= v.needed) {
            CompleteKickVote(c);
            return;
        }
        ShowAndSendVote();
        return;
    }
    if (v.action != action || v.target != p[2] || sender.kickVoteCast) return;
    sender.kickVoteCast = 1;
    int counted = 0;
    for (int i = 1; i < SessionConnCount(); ++i) counted += Session.connections[i].kickVoteCast != 0;
    if (counted < v.needed) {
        v.counted = uint8_t(counted);
        Session.voteTimeoutMs = 16000;
        v.lastVoter = sender.ucid;
        ShowAndSendVote();
        return;
    }
    CompleteKickVote(c);
}

// The host's vote state as a guest takes it: a kick or ban (or none),
// counts no larger than a session and terminated names.
bool VoteStateValid(const uint8_t* p) {
    VoteState v;
    std::memcpy(&v, p, sizeof v);
    return v.action <= 2 && v.counted <= SESSION_CONNECTIONS && v.needed <= SESSION_CONNECTIONS &&
           std::memchr(v.targetUser, 0, sizeof v.targetUser) &&
           std::memchr(v.targetPlayer, 0, sizeof v.targetPlayer);
}

void OnVoteGuest(const uint8_t* p) {
    if (p[1] == 0) {
        Msg("Vote cancelled", Info());
    } else if (const ConnInfo* voter = FindConnInfoByUCID(p[3])) {
        char line[96];
        std::snprintf(line, sizeof line, "%s^8 completed the vote",
                      voter->playerName[0] ? voter->playerName : DisplayName(voter));
        Msg(line, Info());
    }
    ResetVote();
}

// ---- Texts of the host -----------------------------------------------------------

void OnHostText(const uint8_t* in) {
    uint8_t p[68];
    std::memcpy(p, in, 68);
    p[67] = 0;
    const char* text = reinterpret_cast<const char*>(p + 4);
    if (text[0] == ':') {
        MsgSource3(text, Info());
        return;
    }
    bool numbered = false;
    const char* translated = TranslateNumberedMessage(text, &numbered);
    if (numbered) {
        Msg(translated, Info());
    } else {
        char line[80];
        const int page = p[3];
        if (page >= 1 && page < CharacterSetCodePageCount() && page < int(sizeof CODE_PAGE_LETTERS) - 1)
            std::snprintf(line, sizeof line, "^%c%s", CODE_PAGE_LETTERS[page], text);
        else
            SafeCopy(line, text, sizeof line);
        MsgSource3(line, Info());
    }
    PlayUISound(kSoundSystem);
}

void OnSystemMessage(const uint8_t* p, int n) {
    if (p[n - 1] != 0) return;
    MsgSource3(reinterpret_cast<const char*>(p + 4), Info());
    if (p[2] >= 1 && p[2] <= 4) PlayUISound(p[2]);
}

void OnPlayerNotice(const uint8_t* p) {
    RaceSession* race = CurrentRace;
    PlayerSlot* s = race ? race->PlayerById(p[1], nullptr) : nullptr;
    if (!s) return;
    if (!Session.mprPlayback && s->desc.connectionId == Session.localIndex && s->car) {
        std::memcpy(s->car->session.lastNotice, p, 4);
        PlayUISound(kSoundError);
    }
    if (p[2] >= 1 && p[2] <= 3) {
        char line[160];
        std::snprintf(line, sizeof line, "%s^8 - %s - %s", NameToDisplay(s->desc.name),
                      kNoticeReasons[p[3] < 7 ? p[3] : 0], kNoticeActions[p[2]]);
        Msg(line, Info());
    }
}

void OnRefusal(const uint8_t* p) {
    char line[64];
    switch (p[1]) {
        case 1:
            std::snprintf(line, sizeof line, "Max guest cars : %d", p[2]);
            MsgLine(line);
            break;
        case 2:
            std::snprintf(line, sizeof line, "Max host cars : %d", p[2]);
            MsgLine(line);
            break;
        case 3:
            Msg(p[2] == 0 ? "The host did not allow your AI driver to join"
                          : "The host did not allow you to join",
                Info());
            if (p[2] == 1) GarageEndJoinWait();
            break;
        case 4:
            if (p[2] == 0)
                JoinRaceWithAI();
            else
                JoinRace();
            break;
        default: break;
    }
}

// ---- The host's other requests -------------------------------------------------

void OnCarsCreated() {
    if (!CurrentWorld || GameMode != GAME_LIVE) return;
    const uint16_t value = NextSharedRandom();
    uint8_t packet[12] = {MP_START_LIGHTS, 0, uint8_t(value), uint8_t(value >> 8)};
    plat::StoreLe32(packet + 4, CurrentWorld->nextPhaseTime);
    plat::StoreLe32(packet + 8, CurrentWorld->startDelay);
    QueueGamePacket(packet, 12);
    Session.syncChecksSuspended = 0;
    SetStepMark200();
}

void OnExternalButton(const uint8_t* in, int n, int c) {
    uint8_t record[256];
    std::memcpy(record, in, size_t(n));
    record[0] = in[1];
    record[1] = in[0];
    const uint8_t ucid = Session.connections[c].ucid;
    if (in[0] == 42 && n > 4) record[4] = ucid;
    if ((in[0] == 46 || in[0] == 47) && n > 3) record[3] = ucid;
    DexlinkExternalButton(record, n);
}

void OnPositionRequest(const uint8_t* p, int c) {
    ConnRecord* r = RecordOf(c);
    if (!r) return;
    const uint8_t route = p[1] ? 1 : 0;
    if (r->positionRoute == route) return;
    r->positionRoute = route;
    if (p[2] && route == 0) return;
    char line[96];
    std::snprintf(line, sizeof line, "Using %s to %s", route ? "TCP" : "UDP",
                  DisplayName(&Session.connections[c]));
    Msg(line, Info());
}

void OnTravelReport(const uint8_t* p, int c) {
    if (!Session.masterReports) return;
    uint16_t distance = plat::LoadLe16(p + 2);
    if (distance > kTravelMostDistance && distance != kTravelLeft && distance != kTravelPitted)
        distance = kTravelOver;
    uint8_t data[8];
    plat::StoreLe32(data, Session.connections[c].masterId);
    plat::StoreLe16(data + 4, distance);
    data[6] = p[1];
    data[7] = 0;
    SendMasterPacket(kMasterTravelReport, data, 8);
}

void OnCarReset(const uint8_t* p, int c) {
    RaceSession* race = CurrentRace;
    int at = 0;
    PlayerSlot* s = race ? race->PlayerById(p[1], &at) : nullptr;
    if (!s || s->desc.connectionId != c || !s->car || !(Session.sessionFlags & SESSION_FLAG_RESETS)) return;
    CarResetRecord record;
    std::memcpy(&record, p, sizeof record);
    const int result = s->car->ResolvePathPosition(&record, at);
    if (result == 0) {
        QueueGamePacket(reinterpret_cast<const uint8_t*>(&record), int(sizeof record));
    } else if (result <= 3) {
        const uint8_t refused[4] = {MP_RESET_REFUSED, p[1], uint8_t(result), 0};
        QueueGamePacket(refused, 4);
    }
}

void OnAdminAction(const uint8_t* p, int c) {
    if (!Session.connections[c].admin) return;
    if (p[2] == 0 || p[2] == 1) {
        ConnInfo* target = FindGuestByUCID(p[1]);
        if (!target) return;
        BanUser(target->userName, p[2] == 1, p[3], RecordOf(ConnIndex(target)));
        return;
    }
    if (p[2] != 2) return;
    ConnInfo* target = FindConnInfoByUCID(p[1]);
    if (!target || (p[1] == 0 && DedicatedMode)) return;
    if (!target->selectedCar[0]) {
        SendHostNumbered(c, kMsgNoCarSelected);
        return;
    }
    const uint8_t join[4] = {MP_REFUSAL, 4, 1, 0};
    SendControlTo(join, 4, target->ucid);
}

void OnClockSync(const uint8_t* p) {
    std::memset(Session.commandPrefixes, 0, sizeof Session.commandPrefixes);
    const uint32_t t = plat::LoadLe32(p + 4);
    NetDebugMsgF("RXPacket %d", int(t), Info());
    const uint32_t least = (t + kClockSyncLead) * 10;
    if (int32_t(ProgramTimeMs - least) < 0) ProgramTimeMs = least;
    Session.started = true;
    Session.startMs = plat::TimeMs() - t * 10;
    NetTime = uint16_t(t);
    Session.processedSteps = int32_t(t);
    Flow.steps = int32_t(t);
    Session.stepZeroNetTime = plat::LoadLe32(p + 8);
}

void OnSelectionRequest(const uint8_t* p) {
    switch (p[3]) {
        case 1: {
            uint8_t packet[4 + 8 * 30];
            BuildSelectionPacket(packet);
            SendSelectionPacket(packet, p[1], p[2]);
            break;
        }
        case 2: Watch = SelectionWatch{true, p[1], p[2]}; break;
        case 3: Watch.on = false; break;
        default: break;
    }
}

}  // namespace

// ---- The handler ----------------------------------------------------------------

void OnControlPacket(const uint8_t* p, int c, int n) {
    if (!p || n < 1 || c < 0 || c >= SESSION_CONNECTIONS) return;
    if (CheckControlPacket(p, c, n)) return;
    if (SessionHooks.onControlPacket) {
        SessionHooks.onControlPacket(p, c, n);
        return;
    }
    // The host's side acts on requests; a multiplayer replay only shows.
    const bool host = LocalIsServer && !Session.mprPlayback;
    const bool guest = !LocalIsServer || Session.mprPlayback;
    switch (p[0]) {
        case MP_TEXT: OnText(p, c, n); return;
        case MP_JOIN_REQUEST:
            if (host) OnJoinRequest(p, c);
            return;
        case MP_TRACK_CHANGE:
            if (host) OnTrackChange(p, c);
            return;
        case MP_SYNC_REPORT:
            if (!host) return;
            std::memcpy(Session.connections[c].syncReport, p, SYNC_REPORT_BYTES);
            if (Session.ownReportBuilt) CompareSyncReport(c);
            return;
        case MP_VOTE:
            if (host)
                OnVoteHost(p, c);
            else if (!LocalIsServer)
                OnVoteGuest(p);
            return;
        case MP_TRACK_LOADED:
            if (host && CurrentWorld) Session.connections[c].trackLoaded = 1;
            return;
        case MP_LEAVE:
            if (host && c > 0) Session.connections[c].leaveReason = LEAVE_LEFT;
            return;
        case MP_CLOCK_SYNC:
            if (!LocalIsServer) OnClockSync(p);
            return;
        case MP_VOTE_STATE:
            if (!guest || !VoteStateValid(p)) return;
            std::memcpy(&Session.vote, p, VOTE_STATE_BYTES);
            ShowVoteProgress();
            return;
        case MP_CARS_CREATED:
            if (host) OnCarsCreated();
            return;
        case 42:
        case 45:
        case 46:
        case 47: OnExternalButton(p, n, c); return;
        case MP_HOST_TEXT:
            if (guest) OnHostText(p);
            return;
        case MP_POSITION_REQUEST:
            if (host) OnPositionRequest(p, c);
            return;
        case MP_TRAVEL_REPORT:
            if (host) OnTravelReport(p, c);
            return;
        case MP_RESULTS_RESYNC:
            if (!guest) return;
            NetDebugMsgF("Resync RES (%d)", p[1] / 8 + 1, ErrorColour());
            ApplyRaceStates(p, true);
            return;
        case MP_SKIN_OFFER:
            if (!LocalIsServer && p[7] == 0 && p[23] == 0) {
                char code[4], skin[16];
                std::memcpy(code, p + 4, 4);
                std::memcpy(skin, p + 8, 16);
                RequestSkinDownload(code, skin);
            }
            return;
        case MP_PLAYER_NOTICE:
            if (guest) OnPlayerNotice(p);
            return;
        case MP_CAR_RESET:
            if (host) OnCarReset(p, c);
            return;
        case MP_REFUSAL:
            if (!LocalIsServer) OnRefusal(p);
            return;
        case MP_ADMIN_ACTION:
            if (host) OnAdminAction(p, c);
            return;
        case MP_COMMAND_PREFIXES:
            if (!LocalIsServer) std::memcpy(Session.commandPrefixes, p + 4, 8);
            return;
        case MP_SYNC_VERDICT:
            if (LocalIsServer) return;
            Session.lastSyncVerdict = p[1];
            if (p[1] == 2 || p[1] == 3) Session.disconnectCause = p[1];
            return;
        case MP_SYSTEM_MESSAGE: OnSystemMessage(p, n); return;
        case MP_ALLOWED_CARS:
            if (LocalIsServer) return;
            Session.allowedCarMask = plat::LoadLe32(p + 4);
            if (Session.multiplayer && !Session.mprPlayback) CheckSelectedCar();
            return;
        case MP_SELECTION_REQUEST:
            if (!LocalIsServer) OnSelectionRequest(p);
            return;
        case MP_LAYOUT_OBJECTS:
            if (host)
                DexlinkSendAXM(p[1], p + 4, p[3], Session.connections[c].ucid, p[2]);
            else if (!LocalIsServer)
                LayoutEditorSetSelection(p[1], p[2], p + 4);
            return;
        default: return;
    }
}

// ---- Sync reports ---------------------------------------------------------------

void CompareSyncReport(int c) {
    if (c <= 0 || c >= SessionConnCount()) return;
    ConnInfo& ci = Session.connections[c];
    if (!ci.syncReportPending) return;
    ci.syncReportPending = 0;
    if (int32_t(uint32_t(Session.processedSteps) - Session.syncMark) < 0 || Session.syncChecksSuspended)
        return;
    const uint8_t* own = Session.connections[0].syncReport;
    const uint8_t* theirs = ci.syncReport;
    char differences[128] = "";
    bool firstFourteen = false, results = false;
    for (int k = 0; k < SYNC_CLASSES; ++k) {
        if (own[1 + k] == theirs[1 + k]) continue;
        const size_t used = std::strlen(differences);
        std::snprintf(differences + used, sizeof differences - used, " %s", SyncClassNames[k]);
        if (k == SYNC_CLASS_RES)
            results = true;
        else
            firstFourteen = true;
    }
    if (std::memcmp(own + 16, theirs + 16, 4) != 0 && !differences[0])
        SafeCopy(differences, " MAIN", sizeof differences);
    if (!differences[0]) {
        ci.inSyncConfirmed = 1;
        return;
    }
    if (!ci.inSyncConfirmed && !firstFourteen && results && ci.resyncCount < kMostResyncs) {
        ++ci.resyncCount;
        NetDebugMsgF("JOOS : Resync RES (%d)", ci.resyncCount, ErrorColour());
        SendRaceStates(FindConnRecordByNumber(c), true);
        SetStepMark200();
        return;
    }
    const bool wasInSync = ci.inSyncConfirmed != 0;
    if (ci.masterId && Session.masterReports) {
        uint8_t data[8] = {'O', 'O', 'S', 0};
        uint32_t id = ci.masterId;
        if (ConnRecord* r = RecordOf(c); r && r->protocolVersion == kOldProtocol) id |= kOosOldProtocol;
        if (!CurrentGameView) id |= kOosSetup;
        if (!wasInSync) id |= kOosNeverInSync;
        plat::StoreLe32(data + 4, id);
        SendMasterPacket(kMasterOos, data, 8);
    }
    ci.leaveReason = wasInSync ? LEAVE_OUT_OF_SYNC : LEAVE_NEVER_IN_SYNC;
    char line[256];
    std::snprintf(line, sizeof line, "\x9b %s^1 : %s -%s", DisplayName(&ci), wasInSync ? "OOS" : "JOOS",
                  differences);
    SafeCopy(BeginSystemMessage(0), line, 128);
    SendSystemMessage();
    const uint8_t verdict[4] = {MP_SYNC_VERDICT, uint8_t(wasInSync ? 3 : 2), 0, 0};
    SendControlTo(verdict, 4, ci.ucid);
}

// ---- Sending --------------------------------------------------------------------

void SendHostText(int connection, const char* text) {
    uint8_t packet[68] = {MP_HOST_TEXT, 0, 0,
                          uint8_t(LanguageCodePageIndex() > 0 ? LanguageCodePageIndex() : 0)};
    SafeCopy(reinterpret_cast<char*>(packet + 4), text ? text : "", 64);
    if (connection < 0 || connection >= SessionConnCount()) return;
    SendControlTo(packet, 68, Session.connections[connection].ucid);
}

void SendHostNumbered(int connection, int number) {
    SendHostText(connection, EnglishNumberedMessage(number));
}

void SendControlToHost(const uint8_t* packet, int length) {
    if (LocalIsServer || !Session.multiplayer) {
        OnControlPacket(packet, 0, length);
        return;
    }
    SendToConnection(0, packet, length);
}

void SendControlTo(const uint8_t* packet, int length, uint8_t ucid) {
    if (ucid == 0) {
        OnControlPacket(packet, 0, length);
        return;
    }
    const int index = FindConnIndexByUCID(ucid);
    if (index > 0) SendToConnection(FindConnRecordByNumber(index), packet, length);
}

void BroadcastControlPacket(const uint8_t* packet, int length) {
    OnControlPacket(packet, 0, length);
    SendToAllConnections(packet, length);
}

bool HostWatchesSelection(uint8_t* a, uint8_t* b) {
    if (!Watch.on) return false;
    *a = Watch.a;
    *b = Watch.b;
    return true;
}

int BuildSelectionPacket(uint8_t* buffer) {
    const int count = LayoutEditorSelection(buffer + 4, 30);
    buffer[0] = MP_LAYOUT_OBJECTS;
    buffer[1] = uint8_t(count);
    buffer[2] = buffer[3] = 0;
    return 4 + 8 * count;
}

void SendSelectionPacket(uint8_t* buffer, uint8_t a, uint8_t b) {
    buffer[2] = a;
    buffer[3] = b;
    SendControlToHost(buffer, 4 + 8 * buffer[1]);
}

uint8_t AllocatePlayerId() {
    for (int id = 1; id < 256; ++id) {
        bool used = false;
        if (CurrentRace && CurrentRace->PlayerById(uint8_t(id), nullptr)) used = true;
        for (int i = 0; i < SessionConnCount() && !used; ++i)
            used = Session.connections[i].ucid == id && i != 0;
        for (int i = 0; i < Session.recentPlayerIdCount && !used; ++i)
            used = Session.recentPlayerIds[i] == id;
        if (used) continue;
        // Taken from now on: a second request before the first one's player
        // is played gets another id.
        NoteReleasedPlayerId(uint8_t(id));
        return uint8_t(id);
    }
    return 0;
}

void KickForBadPacket(ConnInfo* sender, int leaveReason, const char* text) {
    if (!sender) return;
    if (sender != &Session.connections[0]) sender->leaveReason = static_cast<uint8_t>(leaveReason);
    char line[128];
    std::snprintf(line, sizeof line, "\x9b %s^1 : %s", DisplayName(sender), text ? text : "");
    // Shown and logged here, told to the guests as a system message.
    NetReport(line);
    if (LocalIsServer && Session.multiplayer) {
        char* out = BeginSystemMessage(0);
        SafeCopy(out, line, 128);
        const int size = SystemMessageSize();
        uint8_t* packet = reinterpret_cast<uint8_t*>(out) - 4;
        packet[1] = uint8_t(size);
        SendToAllConnections(packet, size);
    }
}

// ---- Join requests a remote-control program decides --------------------------------

void ClearJoinRequest(ConnInfo* ci) {
    if (!ci) return;
    ci->joinRequestPending = 0;
    ci->pendingJoinDeadline = 0;
    std::memset(ci->pendingJoin, 0, sizeof ci->pendingJoin);
}

void JoinRequestTimedOut(ConnInfo* ci) {
    if (!ci || !ci->pendingJoinDeadline) return;
    QueueNewPlayer(*ci, ci->pendingJoin);
    ClearJoinRequest(ci);
    ci->joinRequestPending = 1;  // until MP_NEW_PLAYER is played
}

void RefuseJoinRequest(ConnInfo* ci) {
    if (!ci || !ci->pendingJoinDeadline) return;
    const uint8_t packet[4] = {MP_REFUSAL, 3, uint8_t(ci->pendingJoin[33] == 0 ? 1 : 0), 0};
    SendControlTo(packet, 4, ci->ucid);
    ClearJoinRequest(ci);
}

void DecideJoinRequest(int connection, bool accept) {
    if (connection < 1 || connection >= SessionConnCount()) return;
    ConnInfo* ci = &Session.connections[connection];
    if (accept)
        JoinRequestTimedOut(ci);
    else
        RefuseJoinRequest(ci);
}
