// Stand-in, replaced by the scripts, screens, layout editor, multiplayer
// join and remote control modules: the game view's services of those
// modules over a plain record
// (race/gameview_parts_standin.h).
#include "race/gameview_parts_standin.h"

#include "race/gameview.h"
#include "race/services.h"

GameViewPartsStandInState GameViewPartsStandIn = {};

void ResetGameViewPartsStandIn() { GameViewPartsStandIn = GameViewPartsStandInState{}; }

namespace {

GameViewPartsStandInState& S() { return GameViewPartsStandIn; }

}  // namespace

bool SkinDownloadFinished() { return S().skinDownloadFinished; }
void RequestFinishedSkin() { ++S().skinRequests; }
void TakeFinishedSkin() {
    ++S().skinsTaken;
    S().skinDownloadFinished = false;
}

bool AutomaticJoinPending() { return S().autoJoinPending; }
void JoinRaceAutomatically() {
    ++S().autoJoins;
    S().autoJoinPending = false;
}
void ClearAutomaticJoin() {
    ++S().autoJoinClears;
    S().autoJoinPending = false;
}

bool LayoutRunActive() { return S().layoutRun; }

void RunCarScript(Car* car) {
    ++S().scriptRuns;
    S().lastScriptCar = car;
}

void RunChildScreen(void*) { ++S().childRuns; }

void OpenGameViewScreen(void* owner, int screen, int value) {
    ++S().screensOpened;
    S().lastScreen = screen;
    S().lastScreenValue = value;
    // The layout editor is built: its screen opens for real.
    if (screen == GAME_SCREEN_LAYOUT_EDITOR && owner) OpenLayoutEditorScreen(owner);
}

bool RequestPitsFromHost(uint8_t playerId) {
    ++S().pitRequests;
    S().lastPitPlayer = playerId;
    return true;
}

void SendLocalPlayerSettings() { ++S().settingsSent; }

bool TextDialogOpen() { return S().textDialogOpen; }

