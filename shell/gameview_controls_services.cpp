// The window and the screens as the game view's controls see them: the
// mouse steering place, a screen open over the race, and the owner screen's
// background picture while a game view runs.
#include "race/services.h"
#include "shell/process.h"
#include "shell/window.h"

bool MousePointerX(float* x) {
    if (ClientWidth <= 0) return false;
    *x = PointerX < -1.0f ? -1.0f : (PointerX > 1.0f ? 1.0f : PointerX);
    return true;
}

bool ScreenHasChild(void* screen) { return screen && static_cast<ScreenProcess*>(screen)->child; }

bool ScreenChildBlocksControl(void* screen) {
    const ScreenProcess* child = screen ? static_cast<ScreenProcess*>(screen)->child : nullptr;
    return child && !child->overlay;
}

const char* TakeScreenBackground(void* screen) {
    if (!screen) return nullptr;
    ScreenProcess* p = static_cast<ScreenProcess*>(screen);
    const char* picture = p->backgroundPicture;
    p->backgroundPicture = nullptr;
    return picture;
}

void GiveScreenBackground(void* screen, const char* picture) {
    if (screen) static_cast<ScreenProcess*>(screen)->backgroundPicture = picture;
}

bool ShiftKeyHeld() { return ShiftDown != 0; }

bool MouseInWindow(int32_t* x, int32_t* y, int32_t* height) {
    if (!MouseInClient || ClientWidth <= 0 || ClientHeight <= 0) return false;
    *x = PointerPixelX;
    *y = PointerPixelY;
    *height = ClientHeight;
    return true;
}

HeldArrowKeys ArrowKeysHeld() {
    return HeldArrowKeys{CtrlDown != 0, KeyHeld[SC_LEFT] != 0, KeyHeld[SC_RIGHT] != 0, KeyHeld[SC_UP] != 0,
                         KeyHeld[SC_DOWN] != 0};
}
