#pragma once
// Stand-in, replaced by the on-screen display, scripts, screens, layout
// editor, multiplayer join and remote control modules: the plain record
// that the game view's services of those modules read and write until they
// are built (race/gameview_parts_standin.cpp). Tests set what the modules
// would answer and read what the game view asked of them.
#include <cstdint>

class Car;

struct GameViewPartsStandInState {
    // Skins downloaded for remote cars.
    bool skinDownloadFinished;
    int32_t skinRequests, skinsTaken;
    // The automatic join.
    bool autoJoinPending;
    int32_t autoJoins, autoJoinClears;
    // The layout editor's layout run.
    bool layoutRun;
    // Scripts run, by car.
    int32_t scriptRuns;
    Car* lastScriptCar;
    // The HUD panel choice.
    int32_t hudPanel;
    // Runs of the owner's child screen.
    int32_t childRuns;
    // Remote control steps.
};

extern GameViewPartsStandInState GameViewPartsStandIn;
void ResetGameViewPartsStandIn();
