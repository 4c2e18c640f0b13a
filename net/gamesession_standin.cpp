// Stand-in for the session tables and the outside calls of the game packets
// (replaced by the session tables, the setup and garage screens, the master
// link and the remote-control link); see net/gamesession_standin.h.
#include "net/gamesession_standin.h"

#include <cstring>

#include "race/gameview.h"

GameSessionState GameSession;
GameCallRecord GameCalls;

namespace {
struct DefaultsSetter {
    DefaultsSetter() { ResetGameSession(); }
} g_defaults;
}  // namespace

void ResetGameSession() {
    std::memset(static_cast<void*>(&GameSession), 0, sizeof GameSession);
    std::memset(static_cast<void*>(&GameCalls), 0, sizeof GameCalls);
    GameSession.gameMode = GAME_SETUP;
    GameSession.replayFormat = REPLAY_FORMAT_LIVE;
    GameSession.packetRate = 4;
    GameSession.carMask = 0xffffffffu;
    GameSession.restartMinimumSeconds = 60;
    GameSession.restartEndSeconds = 30;
    GameSession.conns[0].admin = 1;  // the host
}

void StartRaceWhenAllReady() { ++GameCalls.startRaceWhenAllReady; }
void GarageOnHostReply() { ++GameCalls.garageHostReplies; }
void SetupOpenGarage() { ++GameCalls.garageOpened; }
void ReportToMaster(int type, int) {
    ++GameCalls.masterReports;
    GameCalls.lastMasterReport = type;
}
void SendSyncReportToHost(const SyncReport&) { ++GameCalls.syncReportsSent; }
void SyncSessionTrack() { ++GameCalls.trackLoads; }
void OnConnectionAdded(const uint8_t*, int) { ++GameCalls.connectionsAdded; }
void ValidateSelectedCar() { ++GameCalls.validateSelectedCar; }
void SendHostText(int, int number) {
    ++GameCalls.hostTexts;
    GameCalls.lastHostText = number;
}
