// Stand-in, replaced by the camera, on-screen display, scene skins, scripts,
// screens, layout editor, multiplayer join and remote control modules: the
// game view's services of those modules over a plain record
// (race/gameview_parts_standin.h).
#include "race/gameview_parts_standin.h"

#include "race/gameview.h"
#include "race/services.h"

GameViewPartsStandInState GameViewPartsStandIn = {};

void ResetGameViewPartsStandIn() { GameViewPartsStandIn = GameViewPartsStandInState{}; }

namespace {

GameViewPartsStandInState& S() { return GameViewPartsStandIn; }

bool InList(Car* const* list, const Car* car) {
    for (int i = 0; i < GAME_VIEW_PARTS_CARS; ++i)
        if (car && list[i] == car) return true;
    return false;
}

void TakeOut(Car** list, const Car* car) {
    for (int i = 0; i < GAME_VIEW_PARTS_CARS; ++i)
        if (list[i] == car) list[i] = nullptr;
}

}  // namespace

void UpdateGameCamera(Car*) {}
void DrawGameDisplay(Car*, Car*) {}

bool SkinDownloadFinished() { return S().skinDownloadFinished; }
void RequestFinishedSkin() { ++S().skinRequests; }
void TakeFinishedSkin() {
    ++S().skinsTaken;
    S().skinDownloadFinished = false;
}
bool CarNeedsModelReload(const Car* car) { return InList(S().modelReload, car); }
void ReloadCarModel(Car* car) {
    TakeOut(S().modelReload, car);
    ++S().modelsReloaded;
    S().lastLoaded = car;
}
void DeferCarModel(Car* car) {
    for (Car*& slot : S().modelReload) {
        if (slot == car) return;
        if (!slot) {
            slot = car;
            return;
        }
    }
}
bool CarNeedsSkin(const Car* car) { return InList(S().skinPending, car); }
void ApplyCarSkin(Car* car) {
    TakeOut(S().skinPending, car);
    ++S().skinsApplied;
    S().lastLoaded = car;
}
bool CarWasVisible(const Car* car) { return car && car != S().hiddenCar; }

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

void ApplyViewMode(int mode) {
    ++S().viewModeRequests;
    ViewMode = mode;
}
float ViewHeadTurn(const Car*, int) { return GameViewPartsStandIn.headTurn; }
int HudPanelChoice() { return S().hudPanel; }
void SetHudPanelChoice(int choice) { S().hudPanel = choice; }

void RunChildScreen(void*) { ++S().childRuns; }

