// The restarter's message boxes over SDL2, or standard error without a
// display; see restarter/restarter.h.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "restarter/restarter.h"

namespace {

bool DisplayPresent() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && x[0]) || (wayland && wayland[0]);
}

void ToStandardError(const char* caption, const char* text) {
    std::fprintf(stderr, "[%s] %s\n", caption, text);
    std::fflush(stderr);
}

}  // namespace

void RestarterShow(const char* caption, const char* text, RestarterIcon icon) {
    const Uint32 flags = icon == RESTARTER_WARNING ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    if (DisplayPresent() && SDL_ShowSimpleMessageBox(flags, caption, text, nullptr) == 0) return;
    ToStandardError(caption, text);
}

bool RestarterAsk(const char* caption, const char* question) {
    if (DisplayPresent()) {
        const SDL_MessageBoxButtonData buttons[] = {
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        };
        const SDL_MessageBoxData box = {SDL_MESSAGEBOX_INFORMATION, nullptr, caption, question, 2, buttons, nullptr};
        int answer = 0;
        if (SDL_ShowMessageBox(&box, &answer) == 0) return answer == 1;
    }
    // Nobody to ask: the program is not started unasked.
    ToStandardError(caption, question);
    ToStandardError(caption, "No display to ask on: the answer is no");
    return false;
}
