// Multiplayer race control: predicates, requests, the join request, the
// selected car, leaving, system messages, votes and readiness, the grid
// order and the session texts.
#include "net/mprace.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/services.h"
#include "net/connections.h"
#include "net/controlpackets.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/commands.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/namefiles.h"
#include "shell/profile.h"
#include "shell/services.h"
#include "world/layout.h"
#include "world/world.h"

namespace {

// A car this close to the layout's own start blocks it (16.16: 6 m).
constexpr int64_t kStartBlockedDistance = 393216;
// Joining waits until 12 s after the start of racing (hundredths).
constexpr int32_t kJoinBlockedHundredths = 1200;
// The system message's text bytes.
constexpr int kSystemTextBytes = 128;
// Player flags that name a controller kind.
constexpr uint16_t kFlagMouse = 0x400, kFlagKeyboardNone = 0x800, kFlagKeyboardSteer = 0x1000;
// The grid order option "Race Start ": fixed, finishing, reverse, random.
constexpr int kOrderFixed = 0, kOrderFinishing = 1, kOrderReverse = 2, kOrderRandom = 3;
// Offsets of the join request.
constexpr int kJoinDescAt = 4, kJoinCarAt = 68, kJoinSkinAt = 72, kJoinRearAxleAt = 90, kJoinFrontAxleAt = 88;
// Setup bytes the join request carries.
constexpr int kSetupRearAxle = 40, kSetupFrontAxle = 80, kAxleByte26 = 26, kSetupAddedMass = 10,
              kSetupRestriction = 11, kSetupFlags = 0, kSetupByte36 = 36;

uint8_t SystemPacket[4 + kSystemTextBytes];

const Colour& Info() { return InterfacePalette[PAL_INFO]; }
const Colour& ErrorColour() { return InterfacePalette[PAL_ERROR]; }

// The 4000 ms rule of a guest's race requests: false (nothing sent) while
// the last accepted one is younger.
bool RaceRequestAllowed() {
    if (LocalIsServer) return true;
    if (Session.raceRequestMade && ProgramTimeMs - Session.lastRaceRequestMs < RACE_REQUEST_GAP_MS)
        return false;
    Session.raceRequestMade = 1;
    Session.lastRaceRequestMs = ProgramTimeMs;
    return true;
}

PlayerSlot* LocalHuman(int* index) {
    if (!CurrentRace) return nullptr;
    for (int i = 0; i < CurrentRace->playerCount; ++i)
        if (CurrentRace->players[i].desc.kind == PLAYER_LOCAL) {
            if (index) *index = i;
            return &CurrentRace->players[i];
        }
    return nullptr;
}

// Race action 7: the player joins the spectators.
void ToSpectators(const PlayerSlot* slot) {
    const uint8_t packet[4] = {MP_RACE_ACTION, 7, slot->desc.playerId, 0};
    QueueGamePacket(packet, 4);
}

bool RaceIsFull() { return CurrentRace && CurrentRace->playerCount >= SessionMaxCars(); }

// The join refusals every driver meets: start blocked, a full race, the
// countdown of a race about to start.
bool JoinRefused() {
    if (IsStartBlocked()) {
        MsgBeep("Could not join : Start is blocked");
        return true;
    }
    if (RaceIsFull()) {
        MsgBeep(NumberedMessage(35));
        return true;
    }
    char line[96];
    if (FormatJoinBlockedCountdown(line, sizeof line, NumberedMessage(4))) {
        MsgBeep(line);
        return true;
    }
    return false;
}

bool NameInUse(const char* name) {
    return (CurrentRace && CurrentRace->IsNameInUse(name, -1)) ||
           IsNameUsedByOtherConnection(name, Session.localIndex);
}

}  // namespace

// ---- Predicates -------------------------------------------------------------------

bool IsMultiplayerHost() { return Session.multiplayer && LocalIsServer; }
bool IsLiveAuthority() { return !Session.mprPlayback && LocalIsServer; }
bool IsLocalAdmin() {
    return Session.multiplayer && !Session.mprPlayback && Session.connections[Session.localIndex].admin;
}
bool IsLiveMultiplayerGuest() { return Session.multiplayer && !LocalIsServer && !Session.mprPlayback; }

bool AllGuestsLoadedTrack() {
    if (!CurrentWorld || CurrentWorld->IsLoading()) return false;
    for (int i = 1; i < SessionConnCount(); ++i) {
        const ConnInfo& c = Session.connections[i];
        if (!c.leaveReason && !c.trackLoaded) return false;
    }
    return true;
}

bool IsChangingTrack() {
    return Session.trackChangeState || Session.trackLoading || (CurrentWorld && CurrentWorld->IsLoading());
}

bool IsSessionTrackDifferent() {
    return !CurrentWorld || CompareNoCase(CurrentWorld->trackName, Session.trackName) != 0;
}

bool IsStartBlocked() {
    if (!LayoutHasFinishLine() || !CurrentRace) return false;
    const FixVec& start = LayoutRoute.start;
    for (int i = 0; i < CurrentRace->playerCount; ++i) {
        const Car* car = CurrentRace->players[i].car;
        if (!car) continue;
        const int64_t dx = int64_t(car->referencePosition.x) - start.x,
                      dy = int64_t(car->referencePosition.y) - start.y;
        const int64_t dz = int64_t(car->referencePosition.z) - start.z;
        if (dx * dx + dy * dy + dz * dz < kStartBlockedDistance * kStartBlockedDistance) return true;
    }
    return false;
}

bool IsNameUsedByOtherConnection(const char* name, int connection) {
    if (!name) return false;
    for (int i = 0; i < SessionConnCount(); ++i)
        if (i != connection && Session.connections[i].playerName[0] &&
            SameVisibleName(Session.connections[i].playerName, name))
            return true;
    return false;
}

// ---- Requests ---------------------------------------------------------------------

int RequestEndRace() {
    if (!CurrentRace) return 0;
    if (Session.mprPlayback || GameMode == GAME_REPLAY) {
        GameView::RequestLeave();
        return 1;
    }
    if (!RaceRequestAllowed()) return 0;
    SendRaceAction(0);
    return 1;
}

int RequestRestart() {
    if (!CurrentRace) return 0;
    if (Session.multiplayer && LayoutHasFinishLine() && CurrentRace->playerCount >= 2) {
        if (PlayerSlot* me = LocalHuman(nullptr)) ToSpectators(me);
        Session.autoJoinArmed = 1;
        return 1;
    }
    if (!RaceRequestAllowed()) return 0;
    SendRaceAction(1);
    return 1;
}

int RequestQualify() {
    if (!CurrentRace) return 0;
    const char* reason = nullptr;
    if (LayoutHasFinishLine())
        reason = Tx(TX_3a_qulfauto);
    else if (!RaceHasLength())
        reason = "Practice session";
    else if (!CanQualify())
        reason = "Not enabled";
    if (reason) {
        ShowCannotQualify(reason);
        return 0;
    }
    if (!RaceRequestAllowed()) return 0;
    SendRaceAction(2);
    return 1;
}

int RequestSpectate() {
    PlayerSlot* me = LocalHuman(nullptr);
    if (!me) return 0;
    ToSpectators(me);
    return 1;
}

int RequestPits() {
    PlayerSlot* me = LocalHuman(nullptr);
    if (me && me->car && !SameVisibleName(me->desc.name, Options.plyName)) {
        ToSpectators(me);
        return 1;
    }
    const uint8_t pits[4] = {MP_PITS, 0, 0, 0};
    QueueGamePacket(pits, 4);
    return 1;
}

int JoinRace() {
    Session.autoJoinArmed = 0;
    if (LocalHuman(nullptr)) {
        MsgBeep("Driver already in race");
        return 0;
    }
    if (!CheckSelectedCar()) return RequestPits();
    if (IsStartBlocked()) {
        MsgBeep("Could not join : Start is blocked");
        return 0;
    }
    if (FalseStartNotice) {
        MsgBeep("FALSE START");
        return 0;
    }
    if (JoinRefused()) return 0;
    return SendJoinRequest(0);
}

int JoinRaceWithAI() {
    if (JoinRefused()) return 0;
    return SendAIJoinRequest();
}

int CanAddDriver() {
    if (!CurrentWorld) return 1;
    const RaceSession* race = CurrentRace;
    const int players = race ? race->playerCount : 0;
    if (IsMultiplayerHost() && CountPlayersOfConnection(0) >= Options.carsPerHost) {
        char line[48];
        std::snprintf(line, sizeof line, "Max host cars : %d", Options.carsPerHost);
        MsgBeep(line);
        return 1;
    }
    if (players >= CountStartPositions(static_cast<bool*>(nullptr))) {
        MsgBeep(NumberedMessage(35));
        return 1;
    }
    return 0;
}

void BuildJoinRequest(uint8_t out[96], const uint8_t desc[64], const char* carName, const char* skin,
                      const uint8_t setup[120]) {
    std::memset(out, 0, 96);
    out[0] = MP_JOIN_REQUEST;
    std::memcpy(out + kJoinDescAt, desc, 64);
    const int car = FindCarByName(carName);
    if (car >= 0) std::memcpy(out + kJoinCarAt, CarCatalogue.code[car], 4);
    if (skin) SafeCopy(reinterpret_cast<char*>(out + kJoinSkinAt), skin, 16);
    out[kJoinFrontAxleAt] = out[kJoinFrontAxleAt + 1] = setup[kSetupFrontAxle + kAxleByte26];
    out[kJoinRearAxleAt] = out[kJoinRearAxleAt + 1] = setup[kSetupRearAxle + kAxleByte26];
    const uint8_t handicapMass = car >= 0 ? Session.sessionData[2 * car] : 0;
    const uint8_t handicapRestriction = car >= 0 ? Session.sessionData[2 * car + 1] : 0;
    out[92] = setup[kSetupAddedMass] > handicapMass ? setup[kSetupAddedMass] : handicapMass;
    out[93] = setup[kSetupRestriction] > handicapRestriction ? setup[kSetupRestriction] : handicapRestriction;
    out[94] = setup[kSetupFlags] & 127;
    out[95] = setup[kSetupByte36];
}

int SendJoinRequest(uint8_t playerId) {
    if (playerId == 0) {
        if (CanAddDriver()) return 0;
        if (CurrentRace && CurrentRace->IsNameInUse(Session.connections[Session.localIndex].playerName, -1)) {
            MsgWarnBeep("Can't have the same name as another driver");
            return 0;
        }
    }
    PlayerDesc desc;
    InitLocalPlayerDesc(&desc);
    std::memset(desc.name, 0, sizeof desc.name);
    desc.playerId = playerId;
    PlayerCarInfo info{};
    info.Set(Options.selectedCar[0] ? Options.selectedCar : CarName(0));
    uint8_t packet[96];
    BuildJoinRequest(packet, reinterpret_cast<const uint8_t*>(&desc), info.carName, info.colours.name,
                     reinterpret_cast<const uint8_t*>(&info.setup));
    SendControlToHost(packet, 96);
    return 1;
}

int SendAIJoinRequest() {
    if (CanAddDriver()) return 0;
    const char* carName = Options.selectedCar[0] ? Options.selectedCar : CarName(0);
    const int car = FindCarByName(carName);
    if (CurrentWorld && CurrentWorld->IsShortRoute() && car >= 0 && !CarCatalogue.flag[car]) {
        char line[96];
        std::snprintf(line, sizeof line, "AI can't drive the %s on rallycross tracks", carName);
        Msg(line, ErrorColour());
        return 0;
    }
    const char* name = NextAIDriverName[0] ? NextAIDriverName : AIDriverNames[0].name;
    if (NameInUse(name)) {
        MsgWarnBeep("Can't have the same name as another driver");
        return 0;
    }
    PlayerDesc desc;
    InitAIPlayerDesc(&desc, name, 0);
    desc.driverModel = uint8_t(DefaultAISkill);
    PlayerCarInfo info{};
    info.Set(carName);
    uint8_t packet[96];
    BuildJoinRequest(packet, reinterpret_cast<const uint8_t*>(&desc), info.carName, info.colours.name,
                     reinterpret_cast<const uint8_t*>(&info.setup));
    SendControlToHost(packet, 96);
    return 1;
}

void UpdateTrackCarRestrictions() {}

// No track of the content is of a kind that restricts its cars.
bool IsCarAllowedOnTrack(int) { return true; }

int CheckSelectedCar() {
    if (DedicatedMode) {
        Options.selectedCar[0] = 0;
        return 0;
    }
    const int car = FindCarByName(Options.selectedCar);
    const bool masks = car >= 0 && ((Session.carMask >> car) & 1) && ((Session.allowedCarMask >> car) & 1);
    UpdateTrackCarRestrictions();
    if (masks && IsCarAllowedOnTrack(car)) return 1;
    if (masks) {
        char line[96];
        std::snprintf(line, sizeof line, "The %s can't be used on this configuration", Options.selectedCar);
        Msg(line, ErrorColour());
    }
    SetSelectedCar(FirstCarModelName());
    return 0;
}

void ValidateSelectedCar() { CheckSelectedCar(); }

void SetSelectedCar(const char* name) {
    if (!name || std::strncmp(Options.selectedCar, name, sizeof Options.selectedCar) == 0) return;
    SafeCopy(Options.selectedCar, name, sizeof Options.selectedCar);
    if (!Session.multiplayer || Session.mprPlayback) return;
    uint8_t packet[36] = {MP_SELECTED_CAR, 0, 0, 0};
    SafeCopy(reinterpret_cast<char*>(packet + 4), name, 32);
    QueueGamePacket(packet, 36);
}

void SendLocalPlayerSettings(int flag) {
    const ConnInfo& own = Session.connections[Session.localIndex];
    if (!SameVisibleName(own.playerName, Options.plyName) ||
        std::strcmp(own.playerName, Options.plyName) != 0) {
        if (NameInUse(Options.plyName) && !SameVisibleName(own.playerName, Options.plyName)) {
            MsgWarnBeep("Can't have the same name as another driver");
        } else {
            uint8_t packet[36] = {MP_PLAYER_NAME, uint8_t(flag), 0, 0};
            SafeCopy(reinterpret_cast<char*>(packet + 4), Options.plyName, 24);
            std::memcpy(packet + 28, Player.plateText, 8);
            QueueGamePacket(packet, 36);
        }
    }
    if (PlayerSlot* me = LocalHuman(nullptr)) {
        if (me->desc.driverModel != uint8_t(Player.driverModel)) {
            const uint8_t packet[4] = {MP_DRIVER_MODEL, me->desc.playerId, uint8_t(Player.driverModel), 0};
            QueueGamePacket(packet, 4);
        }
        if (std::strncmp(me->desc.helmetSkin, Player.helmetSkin, sizeof me->desc.helmetSkin) != 0) {
            uint8_t packet[24] = {MP_PLAYER_SKIN, me->desc.playerId, 0, 0};
            SafeCopy(reinterpret_cast<char*>(packet + 8), Player.helmetSkin, 16);
            QueueGamePacket(packet, 24);
        }
        const uint8_t side = Player.driverPosition ? 1 : 0;
        if (((me->desc.flags & 1) != 0) != (side != 0)) {
            const uint8_t packet[4] = {MP_SWAP_SIDE, side, 0, 0};
            QueueGamePacket(packet, 4);
        }
    }
    Session.raceSettingsSent = 1;
}

void RequestPositionUpdates(int kind, bool quiet) {
    if (LocalIsServer) return;
    Session.positionRouteRequest = uint8_t(kind);
    const uint8_t packet[4] = {MP_POSITION_REQUEST, uint8_t(kind), uint8_t(quiet ? 1 : 0), 0};
    SendControlToHost(packet, 4);
    if (!quiet || kind != 0) {
        char line[64];
        std::snprintf(line, sizeof line, "Requested %s for position updates", kind ? "TCP" : "UDP");
        Msg(line, Info());
    }
}

int LeaveHost() {
    if (LocalIsServer || ConnTable.admitted < 1) return 0;
    ConnRecord* r = &ConnTable.records[0];
    if (r->socket == plat::NO_SOCKET) return 0;
    const uint8_t packet[4] = {MP_LEAVE, 0, 0, 0};
    SendToConnection(0, packet, 4);
    Session.lastSyncVerdict = 1;
    Session.disconnectCause = 1;
    ConnRecord::Flush(r, true);
    plat::SleepMs(50);
    ConnRecord::Close(r);
    return 1;
}

int LeaveGuestSession() {
    if (LocalIsServer) return 0;
    if (RaceSession* race = CurrentRace) {
        for (int i = race->playerCount - 1; i >= 0; --i) {
            const uint8_t kind = race->players[i].desc.kind;
            if (kind == PLAYER_LOCAL || kind == PLAYER_LOCAL_AI) {
                DeletePlayerCar(&race->players[i]);
                race->RemovePlayer(i);
            }
        }
    }
    GameView::ReleaseOwnCar();
    LeaveHost();
    return 1;
}

void LeaveMultiplayerGame() { LeaveGuestSession(); }

// ---- The command processor's multiplayer words ----

void RequestJoinRace() { JoinRace(); }
void RequestAddAI() { JoinRaceWithAI(); }
int CurrentGameMode() { return GameMode; }
bool MultiplayerReplayPlaying() { return Session.mprPlayback; }
uint32_t AllowedCarMask() { return Session.carMask & Session.allowedCarMask; }
bool SirenAllowedByHost() { return (Session.connections[Session.localIndex].carSoundPermissions & 1) != 0; }

// ---- Messages to everyone ----------------------------------------------------------

void SendRaceAction(uint8_t action) {
    const uint8_t packet[4] = {MP_RACE_ACTION, action, 0, 0};
    QueueGamePacket(packet, 4);
}

void QueueCountedPacket(const uint8_t* packet) { QueueGamePacket(packet, 4 + 8 * packet[1]); }

void RelayCountedPacket(int connection, const uint8_t* packet) {
    RelayLocalPacket(connection, packet, 4 + 8 * packet[1]);
}

char* BeginSystemMessage(int sound) {
    std::memset(SystemPacket, 0, sizeof SystemPacket);
    SystemPacket[0] = MP_SYSTEM_MESSAGE;
    SystemPacket[2] = uint8_t(sound >= 0 && sound <= 4 ? sound : 0);
    return reinterpret_cast<char*>(SystemPacket + 4);
}

int SystemMessageSize() {
    SystemPacket[4 + kSystemTextBytes - 1] = 0;
    const int length = int(std::strlen(reinterpret_cast<const char*>(SystemPacket + 4)));
    return (length & ~3) + 8;
}

void SendSystemMessage() {
    const int size = SystemMessageSize();
    SystemPacket[1] = uint8_t(size);
    OnControlPacket(SystemPacket, 0, size);
    SendToAllConnections(SystemPacket, size);
}

void SendSystemMessageTo(int connection) {
    const int size = SystemMessageSize();
    SystemPacket[1] = uint8_t(size);
    if (connection <= 0 || connection >= SessionConnCount()) {
        OnControlPacket(SystemPacket, 0, size);
        return;
    }
    SendToConnection(FindConnRecordByNumber(connection), SystemPacket, size);
}

void SendSessionVotes() {
    uint8_t packet[52] = {MP_SESSION_VOTES};
    const int count = SessionConnCount() < 48 ? SessionConnCount() : 48;
    if (GameMode != GAME_LIVE) {
        for (int i = 0; i < count; ++i) packet[4 + i] = Session.connections[i].ready;
    } else {
        packet[1] = 1;
        packet[2] = Session.pendingAction;
        packet[3] = Session.pendingAction ? uint8_t(Session.actionCounter / 100 + 1) : 0;
        for (int i = 0; i < count; ++i) packet[4 + i] = Session.connections[i].actionVoted;
    }
    QueueGamePacket(packet, 52);
}

void SendGridOrder() {
    RaceSession* race = CurrentRace;
    if (!race || race->playerCount < 2) return;
    int mode = Options.raceStart;
    if (Session.raceState == 2 && CanQualify()) mode = kOrderFinishing;
    if (mode == kOrderFixed || mode < 0 || mode > kOrderRandom) return;
    uint8_t ids[RACE_PLAYER_SLOTS];
    bool listed[RACE_PLAYER_SLOTS] = {};
    int n = 0;
    if (mode == kOrderFinishing || mode == kOrderReverse) {
        for (int r = 0; r < race->resultCount; ++r)
            for (int i = 0; i < race->playerCount; ++i)
                if (!listed[i] && std::strncmp(race->players[i].desc.name, race->results[r].name, 32) == 0) {
                    listed[i] = true;
                    ids[n++] = race->players[i].desc.playerId;
                }
        for (int i = 0; i < race->playerCount; ++i)
            if (!listed[i]) {
                listed[i] = true;
                ids[n++] = race->players[i].desc.playerId;
            }
        if (mode == kOrderReverse)
            for (int a = 0, b = n - 1; a < b; ++a, --b) std::swap(ids[a], ids[b]);
    } else {
        while (n < race->playerCount) {
            const int i = (NextSharedRandom() / 256) % race->playerCount;
            if (listed[i]) continue;
            listed[i] = true;
            ids[n++] = race->players[i].desc.playerId;
        }
    }
    uint8_t packet[44] = {MP_PLAYER_ORDER, uint8_t(n), 0, 0};
    std::memcpy(packet + 4, ids, size_t(n));
    QueueGamePacket(packet, 44);
}

// ---- Texts --------------------------------------------------------------------------

const char* TrackVariantLetter(int v) { return v == 1 ? "R" : v == 2 ? "X" : v == 3 ? "Y" : ""; }
const char* TrackVariantText(int v) { return v == 1 ? "REV" : v == 2 ? "X" : v == 3 ? "Y" : ""; }

void FormatRequestCode(char* out, int size, const uint8_t* p) {
    char a = 'X', b = 'X';
    if (p[4] && p[5]) {
        a = char(std::toupper(static_cast<unsigned char>(p[4])));
        b = char(std::toupper(static_cast<unsigned char>(p[5])));
    }
    std::snprintf(out, size_t(size), "%c%c%d%s", a, b, p[1], TrackVariantLetter(p[2]));
}

void FormatRaceLength(char* out, int size, int v) {
    if (v == 0)
        std::snprintf(out, size_t(size), "practice");
    else if (v <= 190) {
        const int laps = LapsFromLapsByte(v);
        if (laps == 1)
            std::snprintf(out, size_t(size), "race 1 lap");
        else
            std::snprintf(out, size_t(size), "race %d laps", laps);
    } else {
        const int hours = v - 190;
        if (hours == 1)
            std::snprintf(out, size_t(size), "race 1 hour");
        else
            std::snprintf(out, size_t(size), "race %d hours", hours);
    }
}

void FormatQualifyLength(char* out, int size, int minutes) {
    if (minutes == 0)
        std::snprintf(out, size_t(size), "no qualify");
    else if (minutes == 1)
        std::snprintf(out, size_t(size), "qual 1 min");
    else
        std::snprintf(out, size_t(size), "qual %d mins", minutes);
}

const char* FormatWind(int wind) { return wind <= 0 ? "no wind" : wind == 1 ? "low wind" : "high wind"; }

bool FormatJoinBlockedCountdown(char* out, int size, const char* text) {
    const RaceSession* race = CurrentRace;
    if (!CurrentGameView || !race || !CurrentWorld || CurrentWorld->IsLoading() || LayoutHasFinishLine() ||
        !race->IsRace() || (!IsLiveMultiplayerHost() && !IsLiveMultiplayerGuest()))
        return false;
    const int32_t since = race->RaceTime();
    if (since < 0 || since >= kJoinBlockedHundredths) return false;
    std::snprintf(out, size_t(size), "%s (%d)", text, (kJoinBlockedHundredths - since + 99) / 100);
    return true;
}

void BuildTrackPacket(uint8_t out[36]) {
    std::memset(out, 0, 36);
    out[0] = MP_TRACK_CHANGE;
    out[1] = Session.configuration;
    out[2] = Session.variant;
    out[3] = Session.environment;
    SafeCopy(reinterpret_cast<char*>(out + 4), Session.trackName, 32);
}

void SetConnControlLabel(int slotIndex) {
    const RaceSession* race = CurrentRace;
    if (!race || slotIndex < 0 || slotIndex >= race->playerCount) return;
    const PlayerSlot& s = race->players[slotIndex];
    if (s.desc.kind >= PLAYER_LOCAL_AI || s.desc.connectionId >= SessionConnCount()) return;
    const uint16_t f = s.desc.flags;
    Session.connections[s.desc.connectionId].controlLabel = (f & kFlagMouse)           ? "M"
                                                            : (f & kFlagKeyboardNone)  ? "Kn"
                                                            : (f & kFlagKeyboardSteer) ? "Ks"
                                                                                       : "W";
}
