#pragma once
// Stand-in, replaced by the camera, on-screen display, scene skins, scripts,
// screens, layout editor, multiplayer join and remote control modules: the
// plain record that the game view's services of those modules read and
// write until they are built (race/gameview_parts_standin.cpp). Tests set
// what the modules would answer and read what the game view asked of them.
#include <cstdint>

class Car;

constexpr int GAME_VIEW_PARTS_CARS = 8;

struct GameViewPartsStandInState {
    // Skins and models of remote cars.
    bool skinDownloadFinished;
    int32_t skinRequests, skinsTaken;
    Car* modelReload[GAME_VIEW_PARTS_CARS];  // cars whose model waits
    Car* skinPending[GAME_VIEW_PARTS_CARS];  // cars whose skin waits
    int32_t modelsReloaded, skinsApplied;
    Car* lastLoaded;
    // Drawing: a car not drawn in the last frame.
    Car* hiddenCar;
    // The automatic join.
    bool autoJoinPending;
    int32_t autoJoins, autoJoinClears;
    // The layout editor's layout run.
    bool layoutRun;
    // Scripts run, by car.
    int32_t scriptRuns;
    Car* lastScriptCar;
    // The camera's view mode requests and the HUD panel choice.
    int32_t viewModeRequests;
    float headTurn;  // rad, the view's head turn
    int32_t hudPanel;
    // Runs of the owner's child screen.
    int32_t childRuns;
    // Remote control steps.
};

extern GameViewPartsStandInState GameViewPartsStandIn;
void ResetGameViewPartsStandIn();
