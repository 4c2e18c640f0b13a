#pragma once
// The message queue of the program's main window. Headless, its messages
// come from this queue alone, which tests (and the program itself) fill;
// with a real window (platform/sdl_window.h) the desktop's events are
// posted into it too. The message numbers are those the window procedure
// knows (WindowMessage).
#include <cstdint>

namespace plat {

enum WindowMessage : int32_t {
    WM_NONE = 0,
    WM_DESTROY_MSG,
    WM_ACTIVATE_MSG,  // wParam 1 active, 0 inactive
    WM_CLOSE_MSG,
    WM_QUIT_MSG,
    WM_KEYDOWN_MSG,  // wParam the key code
    WM_KEYUP_MSG,
    WM_SYSKEYDOWN_MSG,
    WM_SYSKEYUP_MSG,
    WM_CHAR_MSG,       // wParam the character
    WM_MOUSEMOVE_MSG,  // wParam the button state (1 left, 2 right), lParam x | y << 16 (client pixels)
    WM_LBUTTONDOWN_MSG,
    WM_LBUTTONUP_MSG,
    WM_RBUTTONDOWN_MSG,
    WM_RBUTTONUP_MSG,
    WM_MBUTTONDOWN_MSG,
    WM_MBUTTONUP_MSG,
    WM_MOUSEWHEEL_MSG,  // wParam the delta (positive up), lParam the position
    WM_MOUSELEAVE_MSG,
    WM_SIZE_MSG,  // the client area changed: wParam 1 minimised, else lParam width | height << 16

    // The input method (platform/input_method.h). The composition itself is
    // read from the input method's context, as the message only says what
    // changed.
    WM_IME_COMPOSITION_MSG = 40,  // wParam the IME_* flags of what the composition holds now
    WM_IME_ENDCOMPOSITION_MSG = 41,
    WM_IME_NOTIFY_MSG = 42,        // wParam the IMN_* notification
    WM_INPUTLANGCHANGE_MSG = 43,   // the keyboard layout changed
};

// lParam of a key message the program sends itself (the on-screen
// keyboard): the window code makes its characters by the keyboard layout
// even where the window system types them for real keys.
constexpr int64_t KEY_INJECTED = int64_t(1) << 40;

struct WindowEvent {
    int32_t message;
    int64_t wParam;
    int64_t lParam;
};

// The queue holds this many messages; a full queue drops new ones.
constexpr int WINDOW_QUEUE_SIZE = 256;

bool PostWindowEvent(int32_t message, int64_t wParam = 0, int64_t lParam = 0);
// Takes the oldest message; false when the queue is empty.
bool PeekWindowEvent(WindowEvent* event);
// Puts a message at the front, to be taken next (the translation of a key
// into its character).
bool PushFrontWindowEvent(const WindowEvent& event);
void ClearWindowEvents();

}  // namespace plat
