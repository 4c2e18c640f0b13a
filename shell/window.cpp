#include "shell/window.h"

#include <cstdio>
#include <cstring>

#include "platform/display.h"
#include "platform/input_method.h"
#include "platform/sdl_input.h"
#include "platform/sdl_window.h"

#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "shell/backends.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/display.h"
#include "shell/keylayouts.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/namefiles.h"
#include "shell/osk.h"
#include "shell/process.h"
#include "shell/services.h"
#include "shell/textentry.h"
#include "world/services.h"

int32_t MainWindowHandle = 0;
int32_t ClientWidth = 0, ClientHeight = 0;
int32_t ShiftDown = 0, CtrlDown = 0, AltDown = 0;
uint8_t KeyHeld[KEY_HELD_SIZE];
int32_t MouseInClient = 0;
float PointerX = 0.0f, PointerY = 0.0f;
int32_t PointerPixelX = 0, PointerPixelY = 0;
int32_t CapsLockOn = 0;
int32_t PendingWindowState = 0;
int32_t WindowActive = 0;
int32_t WindowMinimised = 0;

namespace {

int g_altCode = 0;
int g_altDigits = 0;
bool g_mousePending = false;
plat::WindowEvent g_pendingMove;
int32_t g_lastX = 0, g_lastY = 0;
MouseEvent g_mouse;
int g_resultsMode = 0;
uint8_t g_deadKey = 0;  // a dead key's character waiting for the next key

constexpr Colour kLightYellow = {255, 255, 160, 0};
constexpr Colour kOrange = {255, 160, 60, 0};
constexpr Colour kPeach = {255, 210, 160, 0};

// The client area the headless window reports (the options' window size).
constexpr int32_t kHeadlessClientWidth = 1024;
constexpr int32_t kHeadlessClientHeight = 768;

void ToScreen(int code) {
    // Without graphics keys belong to the host's status display.
    if (!GraphicsEnabled) {
        HostConsoleKey(code);
        return;
    }
    if (ActiveScreen && ActiveScreen->key) ActiveScreen->key(ActiveScreen, code);
}

bool RawKeyScreen() { return ActiveScreen && ActiveScreen->rawKeys; }

// Shift+F4 (n 3): full screen and window, or a borderless window back to
// the plain one; Shift+F9 and Shift+F10 (n 8, 9): full screen in the key's
// mode, or back to a window when already there.
void DisplayHotKey(int n) {
    const bool full = Options.startWindowed == 0;
    if (n == 3) {
        if (full)
            PendingDisplay.goWindowed = true;
        else if (Options.borderlessWindow == 4 || Options.borderlessWindow == 5)
            PendingWindowState = 3;
        else if (DisplayModeIndex >= 0)
            PendingDisplay.fullscreenMode = DisplayModeIndex;
        return;
    }
    const int mode = KeyModeIndex[n - 8];
    if (mode < 0) return;
    if (full && DisplayModeIndex == mode)
        PendingDisplay.goWindowed = true;
    else
        PendingDisplay.fullscreenMode = mode;
}

void SetWindowStateKey(int state) {
    if (Options.startWindowed && Options.borderlessWindow == state) {
        PendingWindowState = 3;
    } else {
        // From full screen this is a switch to a window; the headless
        // display needs no mode change for it.
        Options.startWindowed = 1;
        PendingWindowState = state;
    }
}

// The characters a key press gives where a screen takes characters (by the
// keyboard layout, with dead keys combining with the next key); result how
// many (0..2).
int CharactersOfKey(int key, int out[2]) {
    const bool altGr = CtrlDown && AltDown;
    if (CtrlDown && !altGr) return key == VK_BACK ? (out[0] = 127, 1) : 0;
    if (key == VK_RETURN || key == VK_BACK || key == VK_ESCAPE || key == VK_TAB) {
        out[0] = key;
        return 1;
    }
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) {
        out[0] = '0' + key - VK_NUMPAD0;
        return 1;
    }
    if (CharacterKeyIndex(key) < 0) return 0;
    const KeyCharacters c = LayoutCharacters(KeyboardLayoutId, key);
    const bool letter = key >= 'A' && key <= 'Z';
    const bool shifted = letter && CapsLockOn ? !ShiftDown : ShiftDown != 0;
    uint8_t ch = altGr ? c.altGr : shifted ? c.shifted : c.plain;
    const uint8_t deadBit = altGr ? DEAD_ALTGR : shifted ? DEAD_SHIFTED : DEAD_PLAIN;
    if (!ch) return 0;
    if (c.dead & deadBit) {
        if (!g_deadKey) {
            g_deadKey = ch;
            return 0;
        }
        // Two dead keys give both characters.
    }
    if (g_deadKey) {
        const uint8_t dead = g_deadKey;
        g_deadKey = 0;
        if (const uint8_t combined = CombineDeadKey(dead, ch)) {
            out[0] = combined;
            return 1;
        }
        out[0] = dead;
        out[1] = ch;
        return 2;
    }
    out[0] = ch;
    return 1;
}

void SetHeld(int index, uint8_t value) {
    if (index >= 0 && index < KEY_HELD_SIZE) KeyHeld[index] = value;
}

}  // namespace

int CreateMainWindow(int hostStatusWindow) {
    MainWindowHandle = 1;
    WindowActive = 1;
    WindowMinimised = 0;
    if (hostStatusWindow) {
        // The host status window shows text only: nothing is drawn into it.
        ClientWidth = ClientHeight = 0;
        return 1;
    }
    // The client size of the chosen display mode, else the headless default.
    if (ClientWidth <= 0 || ClientHeight <= 0) {
        ClientWidth = kHeadlessClientWidth;
        ClientHeight = kHeadlessClientHeight;
    }
    if (Options.startWindowed && (Options.borderlessWindow == 4 || Options.borderlessWindow == 5))
        PendingWindowState = Options.borderlessWindow;
    PlaceMainWindow();
    if (RealBackEndsInUse()) {
        // The desktop's window: the client size placed above in a window,
        // the desktop's size in full screen.
        plat::GfxAdapterInfo monitor;
        const int adapter = Options.adapterSelect;
        if (!Options.startWindowed && plat::DisplayAdapterInfo(adapter, &monitor)) {
            ClientWidth = monitor.desktop.width;
            ClientHeight = monitor.desktop.height;
        }
        if (!plat::CreateRealWindow("Velkor", ClientWidth, ClientHeight, Options.startWindowed != 0, adapter)) {
            MainWindowHandle = 0;
            return 0;
        }
        plat::RealWindowClientSize(&ClientWidth, &ClientHeight);
    }
    return 1;
}

void PlaceMainWindow() {
    const int borderless = PendingWindowState == 4 || PendingWindowState == 5 ? PendingWindowState : 0;
    Options.borderlessWindow = borderless;
    WindowMinimised = 0;
    if (plat::RealWindowUp()) plat::SetRealWindowBorderless(borderless != 0);
    if (borderless) {
        // One monitor here: the monitor and the virtual screen are the same.
        const plat::ScreenRect screen = plat::VirtualScreenRect();
        ClientWidth = screen.width;
        ClientHeight = screen.height;
    } else if (Options.startWindowed) {
        const int32_t w = Options.window[2] - Options.window[0];
        const int32_t h = Options.window[3] - Options.window[1];
        if (w > 0 && h > 0) {
            ClientWidth = w;
            ClientHeight = h;
        }
    }
    PendingWindowState = 0;
}

void ApplyWindowState() {
    switch (PendingWindowState) {
        case 1:
            plat::MinimiseRealWindow();
            WindowMinimised = 1;
            PendingWindowState = 0;
            break;
        case 2: {
            plat::MaximiseRealWindow();
            const plat::ScreenRect screen = plat::VirtualScreenRect();
            ClientWidth = screen.width;
            ClientHeight = screen.height;
            WindowMinimised = 0;
            PendingWindowState = 0;
            break;
        }
        case 3:
        case 4:
        case 5: PlaceMainWindow(); break;
        default: PendingWindowState = 0; break;
    }
}

void DestroyMainWindow() {
    plat::DestroyRealWindow();
    MainWindowHandle = 0;
    ClientWidth = ClientHeight = 0;
}

void PumpWindowMessages() {
    // The desktop's events join the queue first; a controller plugged in or
    // out has the controllers listed again at the end of the frame.
    plat::PumpRealWindowEvents();
    if (plat::TakeControllersChanged()) RequestControllerRefresh();
    plat::WindowEvent event;
    while (plat::PeekWindowEvent(&event)) {
        if (event.message == plat::WM_QUIT_MSG) {
            RequestQuit();
            continue;
        }
        // Characters are made only for screens that take them. A real window
        // gives the characters typed itself, by the keyboard's layout, except
        // the digits of an Alt code.
        // Keys the program sends itself (the on-screen keyboard) are typed by
        // the layout here.
        const bool windowTypes =
            plat::RealWindowMakesCharacters() && !AltDown && !(event.lParam & plat::KEY_INJECTED);
        if ((event.message == plat::WM_KEYDOWN_MSG || event.message == plat::WM_SYSKEYDOWN_MSG) &&
            ActiveScreen && !ActiveScreen->rawKeys && !windowTypes) {
            int characters[2];
            const int n = CharactersOfKey(static_cast<int>(event.wParam), characters);
            MainWndProc(event.message, event.wParam, event.lParam);
            for (int i = n - 1; i >= 0; --i) plat::PushFrontWindowEvent({plat::WM_CHAR_MSG, characters[i], 0});
            continue;
        }
        MainWndProc(event.message, event.wParam, event.lParam);
    }
}

void UpdateMouseTracking() {
    if (!g_mousePending) return;
    g_mousePending = false;
    OnMouse(g_pendingMove.message, g_pendingMove.wParam, g_pendingMove.lParam);
}

int MainWndProc(int32_t message, int64_t wParam, int64_t lParam) {
    switch (message) {
        case plat::WM_DESTROY_MSG: RequestQuit(); return 0;
        case plat::WM_CLOSE_MSG: RequestCloseAllScreens(0); return 0;
        case plat::WM_QUIT_MSG: RequestQuit(); return 0;
        case plat::WM_ACTIVATE_MSG: {
            // "Screen Flags " bit 1 keeps the controllers in the background,
            // "Audio Options " bit 3 the sound.
            const bool keepControllers = (static_cast<uint32_t>(Options.screenFlags) & 2u) != 0;
            WindowActive = wParam ? 1 : 0;
            if (wParam) {
                WindowMinimised = 0;
                if (!keepControllers) RequestControllerRefresh();
            } else {
                if (!Options.startWindowed) WindowMinimised = 1;  // full screen goes to the task bar
                std::memset(KeyHeld, 0, sizeof KeyHeld);
                ShiftDown = CtrlDown = AltDown = 0;
                if (!(static_cast<uint32_t>(Options.audioOptions) & 8u)) StopSoundStream();
            }
            return 0;
        }
        case plat::WM_KEYDOWN_MSG:
        case plat::WM_SYSKEYDOWN_MSG: return OnKeyDown(static_cast<int>(wParam));
        case plat::WM_KEYUP_MSG:
        case plat::WM_SYSKEYUP_MSG: return OnKeyUp(static_cast<int>(wParam));
        case plat::WM_CHAR_MSG: return OnChar(static_cast<int>(wParam));
        case plat::WM_MOUSEMOVE_MSG:
            g_pendingMove = {message, wParam, lParam};
            g_mousePending = true;
            return 0;
        case plat::WM_LBUTTONDOWN_MSG:
        case plat::WM_LBUTTONUP_MSG:
        case plat::WM_RBUTTONDOWN_MSG:
        case plat::WM_RBUTTONUP_MSG:
        case plat::WM_MBUTTONDOWN_MSG:
        case plat::WM_MBUTTONUP_MSG:
        case plat::WM_MOUSEWHEEL_MSG: UpdateMouseTracking(); return OnMouse(message, wParam, lParam);
        case plat::WM_MOUSELEAVE_MSG: MouseInClient = 0; return 0;
        case plat::WM_IME_COMPOSITION_MSG: UpdateComposition(static_cast<uint32_t>(wParam)); return 0;
        case plat::WM_IME_ENDCOMPOSITION_MSG: ClearComposition(); return 0;
        case plat::WM_IME_NOTIFY_MSG: return ImeNotify(static_cast<int>(wParam));
        case plat::WM_INPUTLANGCHANGE_MSG: ImeNotify(plat::IMN_SETOPENSTATUS); return 0;
        case plat::WM_SIZE_MSG:
            if (wParam == 1) {
                WindowMinimised = 1;
            } else {
                WindowMinimised = 0;
                ClientWidth = static_cast<int32_t>(lParam & 0xFFFF);
                ClientHeight = static_cast<int32_t>((lParam >> 16) & 0xFFFF);
            }
            return 0;
        default: return 0;
    }
}

void SendFunctionKeyText(int n) {
    if (n < 0 || n >= FUNCTION_KEY_TEXTS) return;
    if (IsCommandLine(FunctionKeyTexts[n], 0)) DoCommand(0, FunctionKeyTexts[n], 0);
}

int OnKeyDown(int key) {
    if (CloseAllScreens) return 0;
    // Function keys without Shift send their texts; while a line is typed
    // the text goes into the line instead.
    if (key >= VK_F1 && key <= VK_F12 && !ShiftDown) {
        const int n = key - VK_F1;
        const int text = AltDown && !CtrlDown ? 20 + n : CtrlDown ? 8 + n : n < 8 ? n : -1;
        if (text >= 0) {
            if (DialogOpen == 1)
                PendingFunctionKey = text + 1;
            else
                SendFunctionKeyText(text);
        }
        // F9 to F12 alone choose the race view's information panel, which
        // the race display owns.
        return 0;
    }
    if (AltDown) {
        if (key == VK_RETURN) SetWindowStateKey(4);
        return 0;
    }
    switch (key) {
        case VK_SHIFT: ShiftDown = 1; return 0;
        case VK_CONTROL: CtrlDown = 1; return 0;
        case VK_MENU:
            AltDown = 1;
            g_altCode = 0;
            g_altDigits = 0;
            return 0;
        case VK_PAUSE:
        case VK_NUMLOCK:
        case VK_SCROLL: return 0;
        case VK_PRIOR:
        case VK_NEXT:
            SetHeld(key == VK_PRIOR ? SC_PAGE_UP : SC_PAGE_DOWN, 1);
            ToScreen(key == VK_PRIOR ? SC_PAGE_UP : SC_PAGE_DOWN);
            return 0;
        case VK_UP:
        case VK_DOWN:
        case VK_RIGHT:
        case VK_LEFT: {
            static const int kCode[4] = {SC_LEFT, SC_UP, SC_RIGHT, SC_DOWN};
            const int code = kCode[key - VK_LEFT];
            SetHeld(code, 1);
            ToScreen(code);
            return 0;
        }
        case VK_INSERT: ToScreen(CtrlDown ? SC_COPY : ShiftDown ? SC_PASTE : SC_INSERT); return 0;
        case VK_DELETE:
            if (ShiftDown) {
                ToScreen(SC_CUT);
            } else {
                SetHeld(key, 1);
                ToScreen(SC_DELETE);
            }
            return 0;
        case VK_HOME: ToScreen(SC_HOME); return 0;
        case VK_END: ToScreen(SC_END); return 0;
        case VK_BACK:
            if (!DialogOpen) OskShown = !OskShown;
            return 0;
        case VK_CAPITAL: CapsLockOn = !CapsLockOn; return 0;
        default: break;
    }
    if (ShiftDown && key >= VK_F1 && key <= VK_F12) {
        const int n = key - VK_F1;
        if (n <= 2) {
            ToScreen(SC_SHIFT_F1 + n);
        } else if (n == 4) {
            ResetLanguageTable();
            if (CtrlDown) {
                // The next language of the list; after the last, English.
                int next = FindLanguage(Options.language) + 1;
                if (next <= 0 || next >= LANGUAGE_LIST_COUNT) next = 0;
                SafeCopy(Options.language, next ? LanguageList[next].name : "", sizeof Options.language);
            }
            if (Options.language[0]) LoadLanguage(Options.language, true);
            CheckTranslationCodePage();
        } else if ((n == 3 || n == 8 || n == 9) && GraphicsEnabled) {
            DisplayHotKey(n);
        } else if (n == 7) {
            NetDebugMessages = !NetDebugMessages;
            char line[64];
            std::snprintf(line, sizeof line, "SHIFT + F8 - network debug - %s",
                          NetDebugMessages ? "On" : "Off");
            Msg(line, kOrange);
        } else if (n >= 10) {
            SetWindowStateKey(n == 10 ? 4 : 5);
        }
        return 0;
    }
    if (CtrlDown) {
        switch (key) {
            case VK_TAB: {
                static const char* const kModes[3] = {"no", "auto", "yes"};
                g_resultsMode = (g_resultsMode + 1) % 3;
                char line[80];
                std::snprintf(line, sizeof line, "%s : %s", "CTRL + TAB - show results",
                              kModes[g_resultsMode]);
                Msg(line, kLightYellow);
                return 0;
            }
            case 'C': ToScreen(SC_COPY); return 0;
            case 'V': ToScreen(SC_PASTE); return 0;
            case 'X': ToScreen(SC_CUT); return 0;
            case 'Z': ToScreen(SC_UNDO); return 0;
            case 'Y': ToScreen(SC_REDO); return 0;
            case 'H': ClearMessageLines(); return 0;
            // A screenshot at the end of this frame: to the clipboard or a file.
            case 'P': RequestScreenshot(SCREENSHOT_KIND_CLIPBOARD); return 0;
            case 'S': RequestScreenshot(SCREENSHOT_KIND_FILE); return 0;
            case 'M': {
                const uint32_t bit = Options.startWindowed ? 0x100u : 0x200u;
                Options.screenFlags = static_cast<int32_t>(static_cast<uint32_t>(Options.screenFlags) ^ bit);
                char line[80];
                std::snprintf(line, sizeof line, "%s %s",
                              (static_cast<uint32_t>(Options.screenFlags) & bit)
                                  ? "CTRL + M - mouse clipped to"
                                  : "CTRL + M - free mouse when in",
                              Options.startWindowed ? "window" : "full screen");
                Msg(line, kPeach);
                ApplyMouseClip();
                return 0;
            }
            default: break;
        }
        if ((key >= '0' && key <= '9') || (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)) ToScreen(key);
        // Other Ctrl combinations are not passed on.
        return 0;
    }
    if (key == 'H' && !ShiftDown && RawKeyScreen()) {
        MessageHistoryShown = !MessageHistoryShown;
        return 0;
    }
    if (key == 'T' && !ShiftDown && RawKeyScreen()) {
        OpenChatEntry(ActiveScreen, nullptr);
        return 0;
    }
    if ((key == VK_OEM_2 || key == VK_DIVIDE) && RawKeyScreen()) {
        OpenChatEntry(ActiveScreen, "/");
        return 0;
    }
    if (key < 256) {
        if (RawKeyScreen()) ToScreen(key);
        if (!DialogOpen) SetHeld(key, 1);
    }
    return 0;
}

int OnKeyUp(int key) {
    switch (key) {
        case VK_SHIFT: ShiftDown = 0; return 0;
        case VK_CONTROL: CtrlDown = 0; return 0;
        case VK_MENU:
            AltDown = 0;
            if (g_altDigits && IsPrintableChar(g_altCode)) {
                if (!GraphicsEnabled) return 0;
                if (ActiveScreen && ActiveScreen->key) ActiveScreen->key(ActiveScreen, g_altCode);
            }
            g_altDigits = 0;
            g_altCode = 0;
            return 0;
        case VK_PRIOR: SetHeld(SC_PAGE_UP, 0); return 0;
        case VK_NEXT: SetHeld(SC_PAGE_DOWN, 0); return 0;
        case VK_UP: SetHeld(SC_UP, 0); return 0;
        case VK_DOWN: SetHeld(SC_DOWN, 0); return 0;
        case VK_RIGHT: SetHeld(SC_RIGHT, 0); return 0;
        case VK_LEFT: SetHeld(SC_LEFT, 0); return 0;
        default:
            if (key >= 0 && key < 256) KeyHeld[key] = 0;
            return 0;
    }
}

int OnChar(int character) {
    if (CloseAllScreens || !ActiveScreen || ActiveScreen->rawKeys) return 0;
    if (character > 255) {
        MsgF("Unknown key %d", character, kLightYellow);
        return 0;
    }
    if (AltDown && !CtrlDown) {
        if (character >= '0' && character <= '9') {
            if (g_altDigits >= 3) {
                PlayUISound(3);
                return 0;
            }
            g_altCode = g_altCode * 10 + (character - '0');
            ++g_altDigits;
        }
        return 0;
    }
    ToScreen(character);
    return 0;
}

int OnMouse(int32_t message, int64_t wParam, int64_t lParam) {
    const int32_t x = static_cast<int16_t>(lParam & 0xFFFF);
    const int32_t y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    const bool inside = x >= 0 && y >= 0 && x < ClientWidth && y < ClientHeight;
    g_mouse.press = g_mouse.wheel = g_mouse.release = 0;
    g_mouse.dx = g_mouse.dy = 0;
    switch (message) {
        case plat::WM_MOUSEMOVE_MSG:
            MouseInClient = 1;
            if (inside) {
                g_mouse.dx = x - g_lastX;
                g_mouse.dy = y - g_lastY;
            }
            g_lastX = x;
            g_lastY = y;
            PointerPixelX = x;
            PointerPixelY = y;
            if (ClientWidth > 0 && ClientHeight > 0) {
                PointerX = 2.0f * static_cast<float>(x) / static_cast<float>(ClientWidth) - 1.0f;
                PointerY = 2.0f * static_cast<float>(y) / static_cast<float>(ClientHeight) - 1.0f;
            }
            break;
        case plat::WM_LBUTTONDOWN_MSG: g_mouse.press = 1; break;
        case plat::WM_RBUTTONDOWN_MSG: g_mouse.press = 2; break;
        case plat::WM_LBUTTONUP_MSG: g_mouse.release = 1; break;
        case plat::WM_RBUTTONUP_MSG: g_mouse.release = 2; break;
        case plat::WM_MBUTTONDOWN_MSG:
        case plat::WM_MBUTTONUP_MSG:
            // The middle button is only a held state for the controls.
            KeyHeld[3] = message == plat::WM_MBUTTONDOWN_MSG ? 1 : 0;
            return 0;
        case plat::WM_MOUSEWHEEL_MSG:
            if (!inside) return 0;
            g_mouse.wheel = wParam > 0 ? 1 : wParam < 0 ? 2 : 0;
            if (!g_mouse.wheel) return 0;
            KeyHeld[g_mouse.wheel == 1 ? 4 : 5] = 1;
            break;
        default: return 0;
    }
    if (message != plat::WM_MOUSEWHEEL_MSG) {
        // The button state the message carries (wheel messages keep the last).
        const int64_t buttons = message == plat::WM_MOUSEMOVE_MSG ? wParam : -1;
        if (buttons >= 0) {
            g_mouse.leftDown = (buttons & 1) ? 1 : 0;
            g_mouse.rightDown = (buttons & 2) ? 1 : 0;
        } else {
            if (g_mouse.press == 1) g_mouse.leftDown = 1;
            if (g_mouse.press == 2) g_mouse.rightDown = 1;
            if (g_mouse.release == 1) g_mouse.leftDown = 0;
            if (g_mouse.release == 2) g_mouse.rightDown = 0;
        }
        KeyHeld[1] = static_cast<uint8_t>(g_mouse.leftDown);
        KeyHeld[2] = static_cast<uint8_t>(g_mouse.rightDown);
    }
    if (g_mouse.press) g_mouse.press += (CtrlDown ? 4 : 0) + (ShiftDown ? 8 : 0);
    // A release lets the on-screen keyboard finish the key it holds.
    if (g_mouse.release && OskHeldKey) OskKeyUp();
    if (ActiveScreen && ActiveScreen->mouse) ActiveScreen->mouse(ActiveScreen, &g_mouse);
    return 0;
}

bool KeyInjected = false;

void InjectKey(int ctrl, int shift, int alt, int key) {
    const int32_t saved[3] = {CtrlDown, ShiftDown, AltDown};
    KeyInjected = true;
    CtrlDown = ctrl;
    ShiftDown = shift;
    AltDown = alt;
    OnKeyDown(key);
    OnKeyUp(key);
    CtrlDown = saved[0];
    ShiftDown = saved[1];
    AltDown = saved[2];
    KeyInjected = false;
}

void InjectChar(int character) { OnChar(character); }

void KeyCodeToName(int code, char* text) {
    static const struct {
        int code;
        const char* name;
    } kNames[] = {
        {-1, "[none]"},       {0, "[Zero]"},       {1, "Mouse Left"}, {2, "Mouse Right"}, {3, "Mouse Middle"},
        {4, "Wheel Up"},      {5, "Wheel Down"},   {32, "Space"},     {256, "Up Arrow"},  {257, "Down Arrow"},
        {258, "Right Arrow"}, {259, "Left Arrow"}, {260, "Page Up"},  {261, "Page Down"},
    };
    for (const auto& entry : kNames)
        if (entry.code == code) {
            std::snprintf(text, 16, "%s", entry.name);
            return;
        }
    std::snprintf(text, 16, "%c", static_cast<unsigned char>(code));
}

int KeyNameToCode(const char* name) {
    static const struct {
        const char* name;
        int code;
    } kKeys[] = {
        {"F1", 112},   {"F2", 113},   {"F3", 114},   {"F4", 115},  {"F5", 116},   {"F6", 117},
        {"F7", 118},   {"F8", 119},   {"F9", 120},   {"F10", 121}, {"F11", 122},  {"F12", 123},
        {"up", 38},    {"down", 40},  {"right", 39}, {"left", 37}, {"less", 188}, {"more", 190},
        {"space", 32}, {"enter", 13}, {"esc", 27},   {"tab", 9},
    };
    if (!name) return 0;
    for (const auto& entry : kKeys)
        if (CompareNoCase(entry.name, name) == 0) return entry.code;
    return 0;
}

bool IsPrintableChar(int code) { return code >= 32 && code <= 255 && code != 127; }

void ResetWindowInput() {
    ShiftDown = CtrlDown = AltDown = 0;
    std::memset(KeyHeld, 0, sizeof KeyHeld);
    MouseInClient = 0;
    PendingWindowState = 0;
    g_altCode = g_altDigits = 0;
    g_mousePending = false;
    g_lastX = g_lastY = 0;
    g_mouse = MouseEvent{};
    g_resultsMode = 0;
    g_deadKey = 0;
    PointerPixelX = PointerPixelY = 0;
    CapsLockOn = 0;
    plat::ClearWindowEvents();
}
