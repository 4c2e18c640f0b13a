#include "platform/display.h"

namespace plat {

namespace {

constexpr ScreenRect kHeadlessScreen = {0, 0, 1920, 1080};
bool g_testOn = false;
ScreenRect g_testRect = kHeadlessScreen;

}  // namespace

ScreenRect VirtualScreenRect() { return g_testOn ? g_testRect : kHeadlessScreen; }

void SetTestVirtualScreen(bool on, ScreenRect rect) {
    g_testOn = on;
    g_testRect = rect;
}

}  // namespace plat
