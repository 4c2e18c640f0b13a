// A key a Dexlink program sends (DL_SCH), as if typed on the active screen.
#include "base/services.h"
#include "shell/process.h"
#include "shell/services.h"
#include "shell/window.h"

namespace Dexlink {

void KeyToActiveScreen(int key, bool ctrl, bool shift) {
    const int32_t wasCtrl = CtrlDown, wasShift = ShiftDown;
    CtrlDown = ctrl ? 1 : 0;
    ShiftDown = shift ? 1 : 0;
    // Without graphics the keys are typed into the host's status display.
    if (!GraphicsEnabled)
        HostConsoleKey(key);
    else if (ActiveScreen && ActiveScreen->key)
        ActiveScreen->key(ActiveScreen, key);
    CtrlDown = wasCtrl;
    ShiftDown = wasShift;
}

}  // namespace Dexlink
