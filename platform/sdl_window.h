#pragma once
// The program's real window over SDL2: the display, its monitors and their
// display modes, one window with an OpenGL surface, and the translation of
// SDL's events into the main window's messages (platform/window_events.h):
// keys as Windows virtual-key codes, typed characters, mouse buttons, wheel
// and motion in client pixels, focus, resize and close. Controllers that are
// plugged in or out are told to the controller back-end (sdl_input.h).
//
// Nothing here is used while the program runs headless; the headless
// window queue stays what tests and the headless program fill.
#include <cstdint>

#include "platform/gfx_device.h"

namespace plat {

// Opens SDL's video for the desktop; false (and why) when no display can
// be opened. Once open it stays open until CloseDisplay.
bool OpenDisplay(char* why, int whyBytes);
void CloseDisplay();
bool DisplayOpen();
// The video driver in use ("x11", "wayland", "offscreen", ...), "" none.
const char* DisplayDriverName();

// Monitors as the graphics back-end's adapters: name, desktop mode and
// display modes (at most GFX_MAX_MODES, largest first, one per size and
// refresh, 32-bit). Result the number of monitors, 0 without a display.
int DisplayCount();
bool DisplayAdapterInfo(int index, GfxAdapterInfo* out);

// The window: title, client size, on monitor adapter; full screen in the
// display mode of that size (and refresh, 0 any) when not windowed.
bool CreateRealWindow(const char* title, int width, int height, bool windowed, int adapter);
void DestroyRealWindow();
bool RealWindowUp();
void* RealWindowHandle();  // the SDL_Window*, null when none
// The client size in pixels.
void RealWindowClientSize(int* width, int* height);
// Applies a size and mode (the device's reset does so for a display change).
bool SetRealWindowMode(int width, int height, bool windowed, int refresh);
// Borderless over the whole monitor (on) or back to a framed window.
void SetRealWindowBorderless(bool on);
void MinimiseRealWindow();
void MaximiseRealWindow();
void SetRealWindowTitle(const char* title);

// Takes SDL's pending events and posts them as window messages. A resize
// posts WM_SIZE_MSG with the new client size; closing the window posts
// WM_CLOSE_MSG. Characters typed are posted as WM_CHAR_MSG after their key.
// The input method's text editing becomes its composition
// (platform/input_method.h: SetComposition with the text and its cursor, an
// empty text ending it); while a composition is open, the text that
// finishes it is its result (SetCompositionResult), not characters.
void PumpRealWindowEvents();
// Whether the window posts typed characters itself (the shell then makes
// none from key presses, except those typed with Alt).
bool RealWindowMakesCharacters();

// The Windows virtual-key code of an SDL key (keycode and scancode), 0 for
// keys the program does not know.
int VirtualKeyOfSdlKey(int32_t keycode, int32_t scancode);

// Shows or hides the mouse cursor over the window. Without a display the
// state is kept, and a display opened later takes it.
void ShowRealCursor(bool shown);
bool RealCursorShown();
// Confines the mouse to the window (on) or frees it.
void GrabRealMouse(bool on);

}  // namespace plat
