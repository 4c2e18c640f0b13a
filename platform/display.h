#pragma once
// The desktop the program's window lives on.
#include <cstdint>

namespace plat {

// A rectangle of the desktop by its left, top, width and height in pixels.
struct ScreenRect {
    int32_t left, top, width, height;
};

// The rectangle of the whole virtual screen (all monitors together). This
// machine has no display of its own: it counts as one screen of 1920 x 1080
// at 0, 0.
ScreenRect VirtualScreenRect();

// Test screen: while on, VirtualScreenRect gives rect.
void SetTestVirtualScreen(bool on, ScreenRect rect = {0, 0, 0, 0});

}  // namespace plat
