// The keys and mouse of an owner screen while its game view runs.
#include "shell/gameview_owner.h"

#include "race/gameview.h"
#include "race/services.h"
#include "shell/buttons.h"
#include "shell/escmenu.h"
#include "shell/window.h"

namespace {
constexpr int KEY_ESCAPE = 27, KEY_F2 = 268, KEY_F3 = 269;
// Race actions of the game speed: halve and double.
constexpr uint8_t RACE_ACTION = 17, RACE_ACTION_HALVE_SPEED = 5, RACE_ACTION_DOUBLE_SPEED = 6;
}  // namespace

void OwnerGameViewKey(ScreenProcess* owner, int key) {
    GameView* view = CurrentGameView;
    if (!view) return;
    if (key == KEY_ESCAPE) {
        if (owner->child) return;
        const int kind = view->replayViewer ? (GameViewFlags.mprPlayback ? ESC_MENU_LOADED_MPR : ESC_MENU_LOADED_SPR)
                         : view->replayPlayback ? ESC_MENU_SESSION_REPLAY
                                                : ESC_MENU_LIVE;
        AddSub(owner, CreateEscMenu(owner, kind));
    } else if (key == KEY_F2 || key == KEY_F3) {
        // The game speed changes on every side at the same step.
        const uint8_t packet[4] = {RACE_ACTION, key == KEY_F2 ? RACE_ACTION_HALVE_SPEED : RACE_ACTION_DOUBLE_SPEED, 0,
                                   0};
        SendGameMessage(packet, sizeof packet);
    } else {
        // The view's own keys: views, viewed car, HUD, panels, replay control.
        view->OnKey(key, ShiftDown != 0);
    }
}

void OwnerGameViewMouse(ScreenProcess* owner, MouseEvent* event) { ProcessButtons(owner, event); }
