#pragma once
// The help screen and the credits screen.
//
// The help screen shows one topic of the help text file of the current
// language under a title, in a panel, with a back button (mode 0), with no
// buttons and no keys (mode 1, the first-run wizard's agreement page) or
// with cancel and OK (mode 2). It lives as the child of the screen that
// opened it; HelpScreenResult tells that screen whether OK was chosen.
//
// Help text files: data\language\help_<language>.txt, the help fallback
// language's file, then data\language\help.txt. A file holds topics, each
// beginning with a backslash and the topic's name; the topic's text follows
// to the next backslash at the start of a line (the text block format).
//
// The credits screen follows the entry screen when the user leaves the
// program: the logo and a slowly scrolling table of credits until a key or
// a click ends it; then the program ends.
#include "base/textfile.h"
#include "shell/process.h"

constexpr int HELP_MODE_BACK = 0;
constexpr int HELP_MODE_NO_BUTTONS = 1;
constexpr int HELP_MODE_OK_CANCEL = 2;

struct HelpScreen {
    ScreenProcess head;
    int32_t mode;
    char title[96];
    TextBlock text;
};
// The help screen that is open, or none.
extern HelpScreen* CurrentHelpScreen;
// 1 after the last help screen was left with OK (or its back button), else 0.
extern int32_t HelpScreenResult;

// Makes the help screen of topic with its title as a process of parent and
// the active screen (the caller makes it its child).
ScreenProcess* CreateHelpScreen(ScreenProcess* parent, const char* title, const char* topic, int mode);
// The help buttons of the widget rows name their topic by number: the
// topic's name is the number's decimal text. Mode 0.
ScreenProcess* CreateHelpScreen(ScreenProcess* parent, int topic, const char* title);
// Reads a topic into block (empty when it is found nowhere): the
// language's file, the fallback language's, then help.txt. True when found.
bool LoadHelpTopic(const char* topic, TextBlock* block);

// ---- Credits ----------------------------------------------------------------------

constexpr int CREDITS_ROWS = 56;
constexpr int CREDITS_COLUMNS = 4;
extern const char* const CreditsTable[CREDITS_ROWS][CREDITS_COLUMNS];

struct CreditsScreen {
    ScreenProcess head;
    float scroll;  // rows; starts 20 rows above the table
    bool firstFrame;
};
// The credits screen as a process of parent; the game mode becomes 0.
ScreenProcess* CreateCreditsScreen(ScreenProcess* parent);
// The scroll position after one frame of frameMs (Ctrl stops it, Shift
// runs it six times faster); wraps below 56 rows.
float AdvanceCreditsScroll(float scroll, uint32_t frameMs, bool ctrl, bool shift);
