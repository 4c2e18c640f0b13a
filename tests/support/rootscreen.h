#pragma once
// The root of a screen test: a screen process that only runs its child,
// installed as the main loop's root and the active screen.
#include "shell/buttons.h"
#include "shell/mainloop.h"
#include "shell/process.h"

namespace testutil {

struct RootScreen {
    ScreenProcess head;

    static ScreenProcess* Frame(ScreenProcess* p) {
        if (!p->alive) return nullptr;
        RunChildFirst(p);
        return p;
    }
    void Install() {
        InitProcess(&head, nullptr, Frame, nullptr, ProcessButtonsForward, nullptr, 1, 0);
        RootProcess = &head;
        SetActiveScreen(&head);
    }
};

}  // namespace testutil
