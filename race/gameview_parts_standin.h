#pragma once
// Stand-in, replaced by the scripts, screens, layout editor (its layout
// run), multiplayer join and remote control modules: the plain record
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
    // The layout editor runs its layout.
    bool layoutRun;
    // Scripts run, by car.
    int32_t scriptRuns;
    Car* lastScriptCar;
    // Runs of the owner's child screen.
    int32_t childRuns;
    // The owner screen's children asked for, and the last one.
    int32_t screensOpened;
    int32_t lastScreen, lastScreenValue;
    // The multiplayer session's race requests and settings sent.
    int32_t pitRequests, settingsSent;
    uint8_t lastPitPlayer;
    // A text dialog is open (the dialogs).
    bool textDialogOpen;
};

extern GameViewPartsStandInState GameViewPartsStandIn;
void ResetGameViewPartsStandIn();
