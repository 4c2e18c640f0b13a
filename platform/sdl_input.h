#pragma once
// Game controllers over SDL2: every joystick, wheel and game controller
// attached, their axes (the first eight, as the axis kinds x, y, z, rx,
// ry, rz and the two sliders), buttons and hats (each hat as four buttons
// after the device's own: up, right, down, left), plugging in and out, and
// the steering force through SDL's haptic interface where the device has a
// constant-force effect.
#include "platform/input_dev.h"

namespace plat {

// Starts SDL's joystick, game controller and haptic parts; null (and why)
// when they cannot start. The back-end is the caller's to install and free.
InputBackend* CreateSdlControllers(char* why, int whyBytes);
void DestroySdlControllers(InputBackend* backend);

// Called when SDL reports a device plugged in or out; the next Enumerate
// lists them again.
void ControllersChanged();
// True once after a change (the program then lists its controllers again).
bool TakeControllersChanged();

// An SDL axis value (-32768..32767) as the seam's -1000..1000.
int AxisFromSdl(int value);

}  // namespace plat
