// The multiplayer session as the Dexlink server reads it (see
// remote/dexlink_session.h).
#include "remote/dexlink_session.h"

#include <cstring>

#include "base/text.h"
#include "car/carcatalogue.h"
#include "net/connections.h"
#include "net/controlpackets.h"
#include "net/framing.h"
#include "net/gamepackets.h"
#include "net/mprace.h"
#include "net/session.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"

namespace Dexlink::session {

bool InMultiplayer() { return Session.multiplayer && !Session.mprPlayback; }
bool IsHost() { return IsLiveMultiplayerHost(); }
bool IsAuthority() { return LocalIsServer != 0; }
bool MprPlaying() { return Session.mprPlayback || GameViewFlags.mprPlayback; }
bool ReplayPlaying() { return GameMode == GAME_REPLAY || MprPlaying(); }
int ConnectionCount() { return SessionConnCount(); }
int LocalIndex() { return Session.localIndex; }
int IndexOfUcid(uint8_t ucid) { return ConnIndexOfUcid(ucid); }

uint8_t UcidOf(int index) {
    return index > 0 && index < SESSION_CONNECTIONS ? Session.connections[index].ucid : 0;
}

const char* UserName(int index) {
    return index >= 0 && index < SESSION_CONNECTIONS ? DisplayName(&Session.connections[index]) : "";
}

const char* PlayerName(int index) {
    if (index < 0 || index >= SESSION_CONNECTIONS) return "";
    return Session.connections[index].playerName[0] ? Session.connections[index].playerName : UserName(index);
}

bool IsAdmin(int index) {
    return index >= 0 && index < SESSION_CONNECTIONS && Session.connections[index].admin;
}

bool HasJoinRequest(int index) {
    // A request waits for a program's decision until its deadline.
    return index >= 0 && index < SESSION_CONNECTIONS && Session.connections[index].joinRequestPending &&
           Session.connections[index].pendingJoinDeadline;
}

uint8_t JoinRequestPlayerId(int index) {
    constexpr int kPlayerIdAt = 37;  // in the request's player description
    return HasJoinRequest(index) ? Session.connections[index].pendingJoin[kPlayerIdAt] : 0;
}

const char* SelectedCarCode(int index) {
    if (index < 0 || index >= SESSION_CONNECTIONS || !Session.connections[index].selectedCar[0]) return "";
    const int car = FindCarByName(Session.connections[index].selectedCar);
    const char* code = car >= 0 ? GetCarCode(CarName(car)) : nullptr;
    return code ? code : "";
}

PlayerSlot* FirstPlayer(int index) {
    return CurrentRace && index >= 0 ? CurrentRace->PlayerByConnection(uint8_t(index), nullptr) : nullptr;
}

uint8_t FirstPlayerId(int index) {
    const PlayerSlot* s = FirstPlayer(index);
    return s ? s->desc.playerId : 0;
}

void ControlTo(int index, const uint8_t* packet, int length) {
    if (index == 0) {
        OnControlPacket(packet, 0, length);
        return;
    }
    const int position = FindConnRecordByNumber(index);
    if (position >= 0) SendToConnection(position, packet, length);
}

void ControlToAll(const uint8_t* packet, int length) { SendToAllConnections(packet, length); }

void SystemMessage(int index, int sound, const char* text) {
    SafeCopy(BeginSystemMessage(sound >= 1 && sound <= 4 ? sound : 0), text, 128);
    if (index < 0)
        SendSystemMessage();
    else
        SendSystemMessageTo(index);
}

void DecideJoinRequest(int index, bool accept) {
    if (index < 0 || index >= SESSION_CONNECTIONS) return;
    ::DecideJoinRequest(index, accept);
}

bool VotePending() { return AnySessionAction(); }

uint32_t AllowedCars() { return Session.carMask; }

const uint8_t* HostPrefixes() { return Session.commandPrefixes; }

void CarHandicap(int car, uint8_t* mass, uint8_t* restriction) {
    *mass = *restriction = 0;
    if (car < 0 || 2 * car + 1 >= SESSION_DATA_BYTES) return;
    *mass = Session.sessionData[2 * car];
    *restriction = Session.sessionData[2 * car + 1];
}

}  // namespace Dexlink::session
