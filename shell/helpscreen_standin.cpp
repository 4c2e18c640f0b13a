// Stand-in, replaced by the help screen module (shell/): no help texts are
// shown yet; the last request is kept so that tests can see which topic a
// help button asked for.
#include "shell/helpscreen.h"

#include "shell/helpscreen_standin.h"

HelpRequestRecord LastHelpRequest = {};

ScreenProcess* CreateHelpScreen(ScreenProcess* parent, int topic, const char* title) {
    LastHelpRequest = HelpRequestRecord{parent, topic, title};
    return nullptr;
}
