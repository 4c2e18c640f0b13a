#pragma once
// A single-player race of the selected car on the selected track, started
// through the game setup screen over a screen of the headless interface:
// the local driver's car, or none. EndLocalRace ends the race and the
// setup screen with it.
#include <gtest/gtest.h>

#include "base/options.h"
#include "base/text.h"
#include "race/gameview.h"
#include "race/session.h"
#include "screens/setupscreen.h"
#include "shell/namefiles.h"
#include "shell/process.h"
#include "shell/services.h"
#include "support/frametext.h"
#include "world/world.h"

inline Car* StartLocalRace(ScreenProcess* parent, testutil::HeadlessInterface& ui) {
    SetDefaultDriverNames();
    if (!CurrentWorld) LoadSelectedTrack();
    if (!CurrentWorld) return nullptr;
    // An empty grid, as a command opens it: the local driver joins below.
    SetupOpenedByCommand = true;
    ScreenProcess* setup = CreateSetupScreen(parent);
    SetupOpenedByCommand = false;
    if (!setup) return nullptr;
    AddSub(parent, setup);
    for (int i = 0; i < 600 && (SetupScreenBusy() || !CurrentWorld || CurrentWorld->IsLoading()); ++i) ui.Frame();
    SetupJoinAction();
    for (int i = 0; i < 100 && (SetupScreenBusy() || CannotStartRace()); ++i) ui.Frame();
    SetupReadyAction();
    for (int i = 0; i < 100 && !CurrentGameView; ++i) ui.Frame();
    ui.Frame();
    return CurrentGameView ? CurrentGameView->ownCar : nullptr;
}

inline void EndLocalRace(testutil::HeadlessInterface& ui) {
    if (CurrentGameView) GameView::RequestLeave();
    for (int i = 0; i < 50 && CurrentGameView; ++i) ui.Frame();
    SetupCancelAction();
    for (int i = 0; i < 20 && CurrentSetup; ++i) ui.Frame();
}
