#include "base/services.h"

#include <cstdio>

#include "base/language.h"

// The dialog and message-list system is not up yet: messages go to standard
// error so that nothing is lost.
void ShowMessage(ScreenProcess* screen, const char* text) {
    std::fprintf(stderr, "%s\n", text ? text : "");
}

void ShowMessage2(ScreenProcess* screen, const char* text, const char* second) {
    std::fprintf(stderr, "%s %s\n", text ? text : "", second ? second : "");
}
