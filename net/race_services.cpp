// What the race, the car and the track world read of the session (their
// services headers declare them): who decides, the race state and session
// flags, the connections' user names, the played steps, the layout's own
// start, and the session's car limits.
#include <cstring>

#include "base/services.h"
#include "base/text.h"
#include "car/services.h"
#include "net/connections.h"
#include "net/flow.h"
#include "net/session.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/services.h"
#include "world/layout.h"
#include "world/services.h"
#include "world/world.h"

uint8_t OwnConnectionId() { return uint8_t(Session.localIndex); }

bool IsLiveMultiplayerHost() { return Session.multiplayer && LocalIsServer && !Session.mprPlayback; }

bool AuthorityFlag() { return LocalIsServer != 0; }

int SessionMaxCars() { return Session.maxCars; }

int PerConnectionCarLimit() { return Session.carsPerConnection; }

int RaceStateWord() { return Session.raceState; }

void SetRaceStateWord(int state) { Session.raceState = state; }

uint32_t SessionFlagsWord() { return Session.sessionFlags; }

uint32_t NetworkModeWord() { return Session.networkMode; }

int WrongWayAction() { return Session.wrongWayAction; }

void ClearConnJoined(uint8_t connection) {
    if (connection < SESSION_CONNECTIONS) Session.connections[connection].joinRequestPending = 0;
}

void NoteReleasedPlayerId(uint8_t playerId) {
    std::memmove(Session.recentPlayerIds + 1, Session.recentPlayerIds, SESSION_RECENT_IDS - 1);
    Session.recentPlayerIds[0] = playerId;
    if (Session.recentPlayerIdCount < SESSION_RECENT_IDS) ++Session.recentPlayerIdCount;
}

bool ConnUserInfo(uint8_t connection, uint32_t* number, char* name24) {
    if (connection >= SessionConnCount()) return false;
    const ConnInfo& ci = Session.connections[connection];
    if (ci.masterId == 0 && !ci.userName[0]) return false;
    *number = ci.masterId;
    std::memcpy(name24, ci.userName, SESSION_NAME_BYTES);
    name24[SESSION_NAME_BYTES - 1] = 0;
    return true;
}

bool IsSessionActionIdle() { return !Session.actionFlag || Session.actionCounter >= 200; }

void SetSessionActionFlag(bool pending) { Session.actionFlag = pending ? 1 : 0; }

uint32_t ProcessedSteps() { return uint32_t(Session.processedSteps); }

uint32_t NetTimeOfStepZero() { return Session.stepZeroNetTime; }
void SetNetTimeOfStepZero(uint32_t netTime) { Session.stepZeroNetTime = netTime; }

bool LayoutHasFinishLine() {
    int count = 0;
    return CountStartPositions(true, &count) == 1;
}

int CountStartPositions(bool* ownStart) {
    int count = 0;
    const bool own = CountStartPositions(true, &count) == 1;
    if (ownStart) *ownStart = own;
    if (own) return 1;
    if (!CurrentWorld) return 0;
    CountStartPositions(false, &count);
    return count;
}

// ---- The car record and the track world ----

bool CarMultiplayerActive() { return Session.multiplayer; }

bool InMultiplayer() { return Session.multiplayer; }

// Layout packets travel through the packet flow like every game packet.
void QueueLayoutPacket(const uint8_t* packet, int length) { QueueGamePacket(packet, length); }

// ---- The status files and the chat lines ----

void GetMultiplayerStatus(MultiplayerStatus* out) {
    if (!out) return;
    *out = MultiplayerStatus{};
    out->replayPlaying = Session.mprPlayback;
    out->hosting = Session.multiplayer && LocalIsServer;
    out->joined = Session.multiplayer && !LocalIsServer;
    out->online = Session.online;
    out->racing = Session.multiplayer && GameMode == GAME_LIVE;
    out->connections = SessionConnCount();
    for (int i = 0; i < out->connections && i < STATUS_MAX_CONNECTIONS; ++i)
        SafeCopy(out->connectionNames[i], DisplayName(&Session.connections[i]), 24);
    out->qualifyingMinutes = Session.qualifyingMinutes;
    out->raceLength = Session.raceLaps;
    SafeCopy(out->joinedHost, Session.joinedHost, sizeof out->joinedHost);
}

int ConnectionRecordsInUse() { return SessionConnCount(); }

const char* ConnectionName(int index) {
    if (index < 0 || index >= SessionConnCount()) return "";
    const ConnInfo& ci = Session.connections[index];
    return ci.playerName[0] ? ci.playerName : DisplayName(&ci);
}
