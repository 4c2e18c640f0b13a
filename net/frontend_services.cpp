// What the front-end screens read and ask of the session (screens/services.h):
// the connections' readiness, the session track and race settings, the
// join requests of the local driver and of computer drivers, and the
// single-player session's clock re-base.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "net/flow.h"
#include "net/gamepackets.h"
#include "net/gamesession_standin.h"
#include "net/packetcheck.h"
#include "net/session_standin.h"
#include "race/net_standin.h"
#include "race/services.h"
#include "race/session.h"
#include "screens/services.h"
#include "shell/commands.h"
#include "shell/messagelist.h"
#include "shell/namefiles.h"
#include "shell/services.h"
#include "world/services.h"
#include "world/world.h"

int32_t SessionEndState = 0;

namespace {

// Player ids handed out to join requests not yet played: a second request
// in the same step must not get the same id.
constexpr int kPendingIds = 8;
uint8_t g_pendingIds[kPendingIds];
uint32_t g_pendingStep = 0;

bool IdInUse(const RaceSession* race, uint8_t id) {
    for (int i = 0; race && i < race->playerCount; ++i)
        if (race->players[i].desc.playerId == id) return true;
    for (uint8_t pending : g_pendingIds)
        if (pending == id) return true;
    return false;
}

uint8_t AllocateJoinId(const RaceSession* race) {
    // Requests of an earlier step have been played by now.
    if (uint32_t(Session.processedSteps) != g_pendingStep) {
        std::memset(g_pendingIds, 0, sizeof g_pendingIds);
        g_pendingStep = uint32_t(Session.processedSteps);
    }
    for (int id = 1; id < 256; ++id) {
        if (IdInUse(race, uint8_t(id))) continue;
        for (uint8_t& slot : g_pendingIds)
            if (!slot) {
                slot = uint8_t(id);
                break;
            }
        return uint8_t(id);
    }
    return 0;
}

// The authority's admission of a join: MP_NEW_PLAYER for every side.
void QueueNewPlayer(const PlayerDesc& desc) {
    uint8_t packet[68] = {MP_NEW_PLAYER, 0, 0, 0};
    std::memcpy(packet + 4, &desc, sizeof desc);
    packet[27] = 0;  // the name's terminator within its first 24 characters
    packet[67] = 0;
    QueueGamePacket(packet, sizeof packet);
}

bool GridFull(const RaceSession* race) {
    const int starts = CountStartPositions(nullptr);
    const int limit = starts < SessionMaxCars() ? starts : SessionMaxCars();
    if (race && race->playerCount >= limit) {
        MsgBeep(NumberedMessage(35));
        return true;
    }
    return false;
}

}  // namespace

int LocalConnIndex() { return GameSession.localIndex; }
bool ConnectionReady(int index) {
    return index >= 0 && index < SESSION_CONNECTIONS && GameSession.conns[index].ready != 0;
}
void ClearConnectionsReady() {
    for (GameConnState& c : GameSession.conns) c.ready = 0;
}
void SetRaceStateWord(int state) { RaceNetStandIn.raceState = state; }
bool BundleHasMessages() { return BundleMessageCount() > 0; }
bool IsLocalAdmin() { return GameSession.conns[GameSession.localIndex].admin != 0; }
bool InMultiplayerSession() { return Session.multiplayer; }
bool IsChangingTrack() { return GameSession.trackChangeState != 0 || GameSession.trackLoading != 0; }

int RefuseWhileChangingTrack(const char* action) {
    if (!IsChangingTrack()) return 0;
    char line[96];
    std::snprintf(line, sizeof line, "Can't %s - changing track", action);
    MsgBeep(line);
    return 1;
}

bool CanQualify() {
    const int laps = CurrentRace ? CurrentRace->laps : GameSession.raceLaps;
    return GameSession.qualifyingMinutes > 0 && laps != 0 && !GameSession.practiceOnly && CurrentWorld &&
           !CurrentWorld->IsPointToPoint() && !LayoutHasFinishLine();
}

int SendJoinRequest(uint8_t playerId) {
    RaceSession* race = CurrentRace;
    if (!race || !CurrentWorld) return 0;
    if (playerId == 0 && GridFull(race)) return 0;
    PlayerDesc desc;
    InitLocalPlayerDesc(&desc);
    if (race->IsNameInUse(desc.name, -1)) {
        MsgWarnBeep("Can't have the same name as another driver");
        return 0;
    }
    desc.playerId = playerId ? playerId : AllocateJoinId(race);
    if (!desc.playerId) return 0;
    QueueNewPlayer(desc);
    return 1;
}

int SendAIJoinRequest() {
    RaceSession* race = CurrentRace;
    if (!race || !CurrentWorld || GridFull(race)) return 0;
    const char* name = NextAIDriverName[0] ? NextAIDriverName : AIDriverNames[0].name;
    if (race->IsNameInUse(name, -1)) {
        MsgWarnBeep("Can't have the same name as another driver");
        return 0;
    }
    PlayerDesc desc;
    InitAIPlayerDesc(&desc, name, 0);
    desc.playerId = AllocateJoinId(race);
    if (!desc.playerId) return 0;
    QueueNewPlayer(desc);
    return 1;
}

bool GetSessionTrack(char* name, int nameSize, int* configuration, int* variant, int* environment) {
    if (!GameSession.trackName[0]) return false;
    SafeCopy(name, GameSession.trackName, nameSize);
    *configuration = GameSession.configuration;
    *variant = GameSession.variant;
    *environment = GameSession.environment;
    return true;
}

void SetSessionTrack(const char* name, int configuration, int variant, int environment) {
    SafeCopy(GameSession.trackName, name ? name : "", sizeof GameSession.trackName);
    GameSession.configuration = uint8_t(configuration);
    GameSession.variant = uint8_t(variant);
    GameSession.environment = uint8_t(environment);
    char code[16] = "";
    if (name && name[0] && name[1]) {
        char site[3] = {char(std::toupper(static_cast<unsigned char>(name[0]))),
                        char(std::toupper(static_cast<unsigned char>(name[1]))), 0};
        FormatTrackCode(code, sizeof code, site, configuration, variant);
    }
    SetSessionTrackCode(code);
}

int SessionLapsByte() { return GameSession.raceLaps; }
int SessionQualifyingMinutes() { return GameSession.qualifyingMinutes; }
int SessionWind() { return GameSession.wind; }
void SetSessionRaceSettings(int lapsByte, int qualifyingMinutes, int wind) {
    GameSession.raceLaps = uint8_t(lapsByte);
    GameSession.qualifyingMinutes = uint8_t(qualifyingMinutes);
    GameSession.wind = uint8_t(wind);
}

// No track of the content restricts its cars.
void UpdateTrackCarRestrictions() {}
bool IsCarAllowedOnTrack(int) { return true; }

const char* LocalDriverName() { return Options.plyName; }

void RebaseSessionSteps(uint32_t steps) {
    if (steps > uint32_t(Session.processedSteps)) steps = uint32_t(Session.processedSteps);
    Session.processedSteps -= int32_t(steps);
    Flow.steps -= int32_t(steps);
    RaceNetStandIn.processedSteps = uint32_t(Session.processedSteps);
    if (g_pendingStep >= steps) g_pendingStep -= steps;
    NetTime = 0;
}

void CloseMultiplayerSession() { Session.multiplayer = false; }

void SetSessionRules(uint32_t carMask, uint32_t sessionFlags) {
    GameSession.carMask = carMask;
    RaceNetStandIn.sessionFlags = sessionFlags;
}
