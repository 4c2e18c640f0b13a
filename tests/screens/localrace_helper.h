#pragma once
// A single-player race of the selected car on the selected track, started
// over a screen of the headless interface: the local driver's car, or none.
#include <gtest/gtest.h>

#include "base/options.h"
#include "base/text.h"
#include "race/gameview.h"
#include "race/session.h"
#include "shell/localrace.h"
#include "shell/namefiles.h"
#include "support/frametext.h"

inline Car* StartLocalRace(ScreenProcess* parent, testutil::HeadlessInterface& ui) {
    SetDefaultDriverNames();
    if (!LocalRaceOpen(parent)) return nullptr;
    for (int i = 0; i < 600 && !LocalRaceIdle(); ++i) ui.Frame();
    if (!LocalRaceIdle()) return nullptr;
    PlayerDesc desc{};
    InitLocalPlayerDesc(&desc);
    SafeCopy(desc.name, "Tester", sizeof desc.name);
    if (!LocalRaceAddPlayer(desc, Options.selectedCar) || !LocalRaceStart()) return nullptr;
    ui.Frame();
    return CurrentGameView ? CurrentGameView->ownCar : nullptr;
}
