#pragma once
// The first-run wizard: on the first start with a window the intro hands
// over to it instead of the entry screen. It leads a new user through five
// pages, each a screen opened as its child: the driver options with the
// language list, the agreement text, the garage, the controls options and
// a page of tips. Its own "back" and "next" buttons move between the pages;
// back from the first two pages leaves the program through the credits,
// finishing the last page saves the options and the controller profile and
// opens the entry screen (which clears the first-run option).
#include <cstdint>

#include "shell/process.h"

// Steps: 0 driver options, 1 agreement, 2 garage, 3 controls, 4 tips;
// 5 finish (the entry screen); -1 leave (the credits).
constexpr int32_t WIZARD_DRIVER = 0, WIZARD_AGREEMENT = 1, WIZARD_GARAGE = 2, WIZARD_CONTROLS = 3,
                  WIZARD_TIPS = 4, WIZARD_FINISH = 5, WIZARD_LEAVE = -1;
constexpr int TIPS_COUNT = 5;

struct FirstRunWizard {
    ScreenProcess head;
    int32_t step;
    int32_t pendingMove;  // -1 back, +1 next, 0 none
};
extern FirstRunWizard* CurrentWizard;

ScreenProcess* CreateFirstRunWizard(ScreenProcess* parent);
// The wizard's back (0) and next (1) buttons.
void WizardButton(ScreenProcess* wizard, int which);
// The page of tips: a title and five lines.
ScreenProcess* CreateTipsScreen(ScreenProcess* parent);
