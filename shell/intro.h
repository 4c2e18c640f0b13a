#pragma once
// The intro screen: the first root screen. While it runs it converts the
// textures and skins that need it (showing their progress), preloads the
// world of the selected track, starts the sound and shows the logo; then it
// hands over to the first-run wizard (first start with a window) or to the
// entry screen. DrawLogo, the logo with its banner lines, is shared with
// the entry, credits and wizard screens.
#include <cstdint>

#include "base/types.h"
#include "shell/process.h"

// States: 0 start, 1 texture conversion, 2 world preload, 4 logo while the
// world loads, 5 skin conversion, 6 sound and logo, 7 logo end, 9 end.
constexpr int INTRO_START = 0, INTRO_TEXTURES = 1, INTRO_PRELOAD = 2, INTRO_LOADING = 4, INTRO_SKINS = 5,
              INTRO_SOUND = 6, INTRO_LOGO_END = 7, INTRO_END = 9;
// State 6 waits for the preloaded world at most this long.
constexpr int32_t INTRO_WORLD_WAIT_MS = 13999;

struct IntroScreen {
    ScreenProcess head;
    int32_t skinConversion;
    int32_t stateTime;  // ms in the current state
    int32_t state;
    int32_t noIntro;  // no logo and no world
};
extern IntroScreen* CurrentIntroScreen;

// Makes the intro screen, the active screen without parent.
ScreenProcess* CreateIntroScreen();

// The program is a headless run nobody sees (no window of its own): the
// first-run wizard waits for a run with a window. Set by the program entry.
extern bool HeadlessProgramRun;
// Whether the first-run wizard follows the intro: "Welcome U " is set,
// graphics are on and the run has a window.
bool FirstRunWizardWanted();

// Layouts of DrawLogo: 0 centred, 1 raised, 2 top right over a black band,
// 3 top centre.
constexpr int LOGO_CENTRE = 0, LOGO_RAISED = 1, LOGO_BANNER = 2, LOGO_TOP = 3;
// The logo picture in colour by layout, and by text mode the banner line
// (1, 2) or the web address and the banner line (3). Result the height of
// the black band of layout 2, else 0.
float DrawLogo(const Colour& colour, int layout, int textMode);
// The banner line and the web address.
extern const char* const LogoBannerText;
extern const char* const LogoWebText;
