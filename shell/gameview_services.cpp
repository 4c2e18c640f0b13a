// The program clocks as the game view's keys see them, and the window and
// screens as its controls see them.
#include "race/services.h"
#include "shell/mainloop.h"
#include "shell/process.h"
#include "shell/window.h"

uint32_t ProgramTimeNow() { return ProgramTimeMs; }
float GetSimSpeedFactor() { return SimSpeedFactor; }
void SetSimSpeedFactor(float factor) { SimSpeedFactor = factor; }

bool MousePointerX(float* x) {
    if (ClientWidth <= 0) return false;
    *x = PointerX < -1.0f ? -1.0f : (PointerX > 1.0f ? 1.0f : PointerX);
    return true;
}

bool ScreenHasChild(void* screen) { return screen && static_cast<ScreenProcess*>(screen)->child; }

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
