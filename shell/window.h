#pragma once
// The main window and the input dispatch: keyboard and mouse messages
// become calls of the active screen's handlers; the program-wide hot keys
// and function-key texts are handled here. The window is headless: its
// messages come from the platform's window queue (platform/window_events.h).
#include <cstdint>

#include "platform/window_events.h"

struct ScreenProcess;
struct MouseEvent;

// Windows virtual-key codes, which keys reach the screens as.
enum VirtualKey : int {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,
    VK_PAUSE = 19,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_NUMPAD0 = 96,
    VK_NUMPAD9 = 105,
    VK_DIVIDE = 111,
    VK_F1 = 112,
    VK_F12 = 123,
    VK_NUMLOCK = 144,
    VK_SCROLL = 145,
    VK_OEM_2 = 191,
};
// Screen codes of keys that have no character.
enum ScreenCode : int {
    SC_UP = 256,
    SC_DOWN,
    SC_RIGHT,
    SC_LEFT,
    SC_PAGE_UP,
    SC_PAGE_DOWN,
    SC_DELETE,
    SC_COPY,
    SC_HOME,
    SC_END,
    SC_PASTE,
    SC_SHIFT_F1,
    SC_SHIFT_F2,
    SC_SHIFT_F3,
    SC_INSERT,
    SC_CUT,
    SC_UNDO,
    SC_REDO,
};

extern int32_t MainWindowHandle;  // 0 until the window exists
extern int32_t ClientWidth, ClientHeight;
extern int32_t ShiftDown, CtrlDown, AltDown;
constexpr int KEY_HELD_SIZE = 262;
extern uint8_t KeyHeld[KEY_HELD_SIZE];
extern int32_t MouseInClient;
extern float PointerX, PointerY;    // the pointer in interface units
extern int32_t PointerPixelX, PointerPixelY;  // and in client pixels
extern int32_t CapsLockOn;
extern int32_t PendingWindowState;  // a window state asked for by a key (0 none)
extern int32_t WindowActive;

extern int32_t WindowMinimised;

// The window of the main program: none in dedicated mode 3. Result 1.
int CreateMainWindow(int hostStatusWindow);
// Applies the style and rectangle of the current mode: borderless (pending
// window state 4 one monitor, 5 the virtual screen), a plain window of the
// saved client rectangle ("Window "), or full screen at the current size.
void PlaceMainWindow();
// Carries out a pending window state (1 minimise, 2 maximise, 3 normal
// window, 4 and 5 borderless) and clears it.
void ApplyWindowState();
void DestroyMainWindow();
// Empties the window's queue into the window procedure.
void PumpWindowMessages();
// Hands a pending mouse move to OnMouse (once a frame, and before buttons).
void UpdateMouseTracking();
int MainWndProc(int32_t message, int64_t wParam, int64_t lParam);

int OnKeyDown(int key);
int OnKeyUp(int key);
int OnChar(int character);
int OnMouse(int32_t message, int64_t wParam, int64_t lParam);
// Feeds a key press and release through the key handling as if typed;
// KeyInjected is set while it runs (a controller button standing for a key).
void InjectKey(int ctrl, int shift, int alt, int key);
extern bool KeyInjected;
void InjectChar(int character);
// Runs function-key text n (0..31) through the command processor.
void SendFunctionKeyText(int n);

// The name of a key code for the control lists ("%c" for codes without
// one); text needs at least 16 bytes.
void KeyCodeToName(int code, char* text);
// The key of a key-press command's name ("F1", "up", "esc", ...); 0 for none.
int KeyNameToCode(const char* name);
bool IsPrintableChar(int code);

// Puts the input state back as at start (tests).
void ResetWindowInput();
