// The keys and mouse of an owner screen while its game view runs.
#include "shell/gameview_owner.h"

#include "race/gameview.h"
#include "race/services.h"
#include "shell/buttons.h"

namespace {
constexpr int KEY_ESCAPE = 27, KEY_F2 = 268, KEY_F3 = 269;
// Race actions of the game speed: halve and double.
constexpr uint8_t RACE_ACTION = 17, RACE_ACTION_HALVE_SPEED = 5, RACE_ACTION_DOUBLE_SPEED = 6;
}  // namespace

void OwnerGameViewKey(ScreenProcess*, int key) {
    if (!CurrentGameView) return;
    if (key == KEY_ESCAPE) {
        GameView::RequestLeave();
    } else if (key == KEY_F2 || key == KEY_F3) {
        // The game speed changes on every side at the same step.
        const uint8_t packet[4] = {RACE_ACTION, key == KEY_F2 ? RACE_ACTION_HALVE_SPEED : RACE_ACTION_DOUBLE_SPEED, 0,
                                   0};
        SendGameMessage(packet, sizeof packet);
    }
}

void OwnerGameViewMouse(ScreenProcess* owner, MouseEvent* event) { ProcessButtons(owner, event); }
