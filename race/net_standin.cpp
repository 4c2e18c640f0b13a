// The multiplayer session, its packet flow and the layout queries of the
// race over a plain record, until the multiplayer code and the layout
// modules are built (net/ and world/ replace this file). Game messages go
// through the packet flow of net/.
#include "race/net_standin.h"

#include <cstring>

#include "car/services.h"
#include "race/services.h"
#include "world/world.h"

RaceNetStandInState RaceNetStandIn = {};

namespace {
struct DefaultsSetter {
    DefaultsSetter() { ResetRaceNetStandIn(); }
} g_defaults;
}  // namespace

void ResetRaceNetStandIn() {
    std::memset(static_cast<void*>(&RaceNetStandIn), 0, sizeof RaceNetStandIn);
    RaceNetStandIn.authority = true;
    RaceNetStandIn.maxCars = 12;
    RaceNetStandIn.perConnectionLimit = 1;
    RaceNetStandIn.raceState = 1;
    RaceNetStandIn.startPositions = -1;
    RaceNetStandIn.wrongWayAction = 1;
}

uint8_t OwnConnectionId() { return RaceNetStandIn.ownConnectionId; }
bool IsLiveMultiplayerHost() { return RaceNetStandIn.liveHost; }
bool AuthorityFlag() { return RaceNetStandIn.authority; }
int SessionMaxCars() { return RaceNetStandIn.maxCars; }
int PerConnectionCarLimit() { return RaceNetStandIn.perConnectionLimit; }
int RaceStateWord() { return RaceNetStandIn.raceState; }
uint32_t SessionFlagsWord() { return RaceNetStandIn.sessionFlags; }
uint32_t NetworkModeWord() { return RaceNetStandIn.networkMode; }
int WrongWayAction() { return RaceNetStandIn.wrongWayAction; }
void ClearConnJoined(uint8_t connectionId) { RaceNetStandIn.joinedCleared[connectionId] = 1; }
void ClearAllConnReady() { ++RaceNetStandIn.readyClears; }
void SetConnControlLabel(int) {}
void NoteReleasedPlayerId(uint8_t playerId) {
    std::memmove(RaceNetStandIn.releasedIds + 1, RaceNetStandIn.releasedIds, 63);
    RaceNetStandIn.releasedIds[0] = playerId;
    if (RaceNetStandIn.releasedCount < 64) ++RaceNetStandIn.releasedCount;
}
bool ConnUserInfo(uint8_t connectionId, uint32_t* number, char* name24) {
    if (RaceNetStandIn.userNumber[connectionId] == 0) return false;
    *number = RaceNetStandIn.userNumber[connectionId];
    std::memcpy(name24, RaceNetStandIn.userName[connectionId], 24);
    name24[23] = 0;
    return true;
}
bool IsSessionActionIdle() { return !RaceNetStandIn.actionPending; }
uint32_t ProcessedSteps() { return RaceNetStandIn.processedSteps; }

uint32_t NetTimeOfStepZero() { return RaceNetStandIn.stepZeroNetTime; }
void SetNetTimeOfStepZero(uint32_t netTime) { RaceNetStandIn.stepZeroNetTime = netTime; }
void SendCarStatePackets() { ++RaceNetStandIn.carStateSends; }

bool LayoutHasFinishLine() { return RaceNetStandIn.layoutFinishLine; }

int CountStartPositions(bool* finishLine) {
    if (finishLine) *finishLine = RaceNetStandIn.layoutFinishLine;
    if (RaceNetStandIn.layoutFinishLine) return 1;
    if (RaceNetStandIn.startPositions >= 0) return RaceNetStandIn.startPositions;
    if (!CurrentWorld) return 0;
    int n = 0;
    for (int i = 0; i < CurrentWorld->startCount && i < WORLD_MAX_STARTS; ++i) {
        if (CurrentWorld->startPositions[i].valid) ++n;
    }
    return n;
}

uint32_t RequestCarSkinTexture(const char* carCode, const char* skinName) {
    ++RaceNetStandIn.skinRequests;
    return 0x100u + static_cast<uint32_t>(RaceNetStandIn.skinRequests);
}
