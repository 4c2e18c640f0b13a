#include "platform/sdl_window.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/input_method.h"
#include "platform/sdl_input.h"
#include "platform/window_events.h"

namespace plat {

namespace {

bool g_open = false;
SDL_Window* g_window = nullptr;
bool g_cursorShown = true;
// The input method shows a composition (text being composed, not typed yet).
bool g_composing = false;

// A text-editing event: the composition as typed so far with its cursor (in
// characters); an empty one ends it without a result.
void Composition(const char* text, int start) {
    if (text && text[0]) {
        SetComposition(text, start < 0 ? 0 : start);
        g_composing = true;
    } else if (g_composing) {
        EndComposition();
        g_composing = false;
    }
}

// Windows virtual-key codes of the keys that are not letters or digits.
enum : int {
    VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_PAUSE = 19,
    VK_CAPITAL = 20, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
    VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_SNAPSHOT = 44, VK_INSERT = 45, VK_DELETE = 46,
    VK_NUMPAD0 = 96, VK_MULTIPLY = 106, VK_ADD = 107, VK_SUBTRACT = 109, VK_DECIMAL = 110, VK_DIVIDE = 111,
    VK_F1 = 112, VK_NUMLOCK = 144, VK_SCROLL = 145, VK_OEM_1 = 186, VK_OEM_PLUS = 187, VK_OEM_COMMA = 188,
    VK_OEM_MINUS = 189, VK_OEM_PERIOD = 190, VK_OEM_2 = 191, VK_OEM_3 = 192, VK_OEM_4 = 219, VK_OEM_5 = 220,
    VK_OEM_6 = 221, VK_OEM_7 = 222,
};

int64_t PackPosition(int x, int y) { return int64_t(uint16_t(int16_t(x))) | int64_t(uint16_t(int16_t(y))) << 16; }

int64_t ButtonState(uint32_t sdlButtons) {
    int64_t s = 0;
    if (sdlButtons & SDL_BUTTON_LMASK) s |= 1;
    if (sdlButtons & SDL_BUTTON_RMASK) s |= 2;
    if (sdlButtons & SDL_BUTTON_MMASK) s |= 0x10;
    const SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) s |= 4;
    if (mod & KMOD_CTRL) s |= 8;
    return s;
}

}  // namespace

int VirtualKeyOfSdlKey(int32_t keycode, int32_t scancode) {
    if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return '0' + (keycode - SDLK_0);
    switch (scancode) {
        case SDL_SCANCODE_F1: case SDL_SCANCODE_F2: case SDL_SCANCODE_F3: case SDL_SCANCODE_F4:
        case SDL_SCANCODE_F5: case SDL_SCANCODE_F6: case SDL_SCANCODE_F7: case SDL_SCANCODE_F8:
        case SDL_SCANCODE_F9: case SDL_SCANCODE_F10: case SDL_SCANCODE_F11: case SDL_SCANCODE_F12:
            return VK_F1 + (scancode - SDL_SCANCODE_F1);
        case SDL_SCANCODE_KP_1: case SDL_SCANCODE_KP_2: case SDL_SCANCODE_KP_3: case SDL_SCANCODE_KP_4:
        case SDL_SCANCODE_KP_5: case SDL_SCANCODE_KP_6: case SDL_SCANCODE_KP_7: case SDL_SCANCODE_KP_8:
        case SDL_SCANCODE_KP_9:
            return VK_NUMPAD0 + 1 + (scancode - SDL_SCANCODE_KP_1);
        case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
        case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
        case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
        case SDL_SCANCODE_BACKSPACE: return VK_BACK;
        case SDL_SCANCODE_TAB: return VK_TAB;
        case SDL_SCANCODE_SPACE: return VK_SPACE;
        case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
        case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return VK_CONTROL;
        case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return VK_MENU;
        case SDL_SCANCODE_PAUSE: return VK_PAUSE;
        case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
        case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
        case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
        case SDL_SCANCODE_END: return VK_END;
        case SDL_SCANCODE_HOME: return VK_HOME;
        case SDL_SCANCODE_LEFT: return VK_LEFT;
        case SDL_SCANCODE_UP: return VK_UP;
        case SDL_SCANCODE_RIGHT: return VK_RIGHT;
        case SDL_SCANCODE_DOWN: return VK_DOWN;
        case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
        case SDL_SCANCODE_INSERT: return VK_INSERT;
        case SDL_SCANCODE_DELETE: return VK_DELETE;
        case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
        case SDL_SCANCODE_KP_PLUS: return VK_ADD;
        case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
        case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
        case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
        case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
        case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
        case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
        case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
        case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
        case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
        case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
        case SDL_SCANCODE_SLASH: return VK_OEM_2;
        case SDL_SCANCODE_GRAVE: return VK_OEM_3;
        case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
        case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
        case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
        case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
        default: return 0;
    }
}

bool OpenDisplay(char* why, int whyBytes) {
    if (g_open) return true;
    // The real display only: the dummy and offscreen drivers are no display.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && (std::strcmp(asked, "dummy") == 0 || std::strcmp(asked, "offscreen") == 0)) {
        if (why) std::snprintf(why, whyBytes, "the video driver \"%s\" has no display", asked);
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Compositions longer than an event's own text come whole.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why) std::snprintf(why, whyBytes, "%s", SDL_GetError());
        return false;
    }
    // SDL falls back to its drivers without a screen when no display opens.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        if (why) std::snprintf(why, whyBytes, "no display (only SDL's \"%s\" video driver)", driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (SDL_GetNumVideoDisplays() < 1) {
        if (why) std::snprintf(why, whyBytes, "no monitor");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    g_open = true;
    SDL_ShowCursor(g_cursorShown ? SDL_ENABLE : SDL_DISABLE);
    return true;
}

void CloseDisplay() {
    if (!g_open) return;
    DestroyRealWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_open = false;
}

bool DisplayOpen() { return g_open; }

const char* DisplayDriverName() {
    const char* d = g_open ? SDL_GetCurrentVideoDriver() : nullptr;
    return d ? d : "";
}

int DisplayCount() {
    if (!g_open) return 0;
    const int n = SDL_GetNumVideoDisplays();
    return n < 0 ? 0 : n;
}

bool DisplayAdapterInfo(int index, GfxAdapterInfo* out) {
    if (!g_open || !out || index < 0 || index >= DisplayCount()) return false;
    std::memset(out, 0, sizeof *out);
    const char* name = SDL_GetDisplayName(index);
    std::snprintf(out->name, sizeof out->name, "%s", name ? name : "Display");
    out->notPrimary = index != 0;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(index, &desktop) == 0)
        out->desktop = GfxMode{uint16_t(desktop.w), uint16_t(desktop.h), uint16_t(desktop.refresh_rate), 0,
                               SDL_BITSPERPIXEL(desktop.format) == 16 ? uint32_t(GFX_FORMAT_R5G6B5)
                                                                      : uint32_t(GFX_FORMAT_X8R8G8B8)};
    const int modes = SDL_GetNumDisplayModes(index);
    int n = 0;
    for (int m = 0; m < modes && n < GFX_MAX_MODES; ++m) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(index, m, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
        const uint32_t format = SDL_BITSPERPIXEL(mode.format) == 16 ? GFX_FORMAT_R5G6B5 : GFX_FORMAT_X8R8G8B8;
        bool seen = false;
        for (int k = 0; k < n && !seen; ++k)
            seen = out->modes[k].width == mode.w && out->modes[k].height == mode.h &&
                   out->modes[k].refresh == mode.refresh_rate && out->modes[k].format == format;
        if (!seen) out->modes[n++] = GfxMode{uint16_t(mode.w), uint16_t(mode.h), uint16_t(mode.refresh_rate), 0, format};
    }
    if (n == 0) out->modes[n++] = out->desktop;
    out->modeCount = n;
    return true;
}

bool CreateRealWindow(const char* title, int width, int height, bool windowed, int adapter) {
    if (!g_open) return false;
    if (g_window) return true;
    if (width <= 0 || height <= 0) {
        width = 1024;
        height = 768;
    }
    if (adapter < 0 || adapter >= DisplayCount()) adapter = 0;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The frame is drawn into the device's own back buffer: the window
    // needs no depth of its own.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
    if (!windowed) flags |= SDL_WINDOW_FULLSCREEN;
    g_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED_DISPLAY(adapter),
                                SDL_WINDOWPOS_CENTERED_DISPLAY(adapter), width, height, flags);
    if (!g_window) return false;
    SDL_StartTextInput();
    return true;
}

void DestroyRealWindow() {
    if (!g_window) return;
    g_composing = false;
    SDL_StopTextInput();
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
}

bool RealWindowUp() { return g_window != nullptr; }
void* RealWindowHandle() { return g_window; }

void RealWindowClientSize(int* width, int* height) {
    *width = *height = 0;
    if (g_window) SDL_GL_GetDrawableSize(g_window, width, height);
}

bool SetRealWindowMode(int width, int height, bool windowed, int refresh) {
    if (!g_window) return false;
    if (windowed) {
        if (SDL_SetWindowFullscreen(g_window, 0) != 0) return false;
        int w = 0, h = 0;
        SDL_GetWindowSize(g_window, &w, &h);
        if (w != width || h != height) SDL_SetWindowSize(g_window, width, height);
        return true;
    }
    SDL_DisplayMode want{};
    want.w = width;
    want.h = height;
    want.refresh_rate = refresh;
    SDL_DisplayMode found{};
    const int display = SDL_GetWindowDisplayIndex(g_window);
    if (!SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &want, &found)) return false;
    if (SDL_SetWindowDisplayMode(g_window, &found) != 0) return false;
    return SDL_SetWindowFullscreen(g_window, SDL_WINDOW_FULLSCREEN) == 0;
}

void SetRealWindowBorderless(bool on) {
    if (!g_window) return;
    SDL_SetWindowFullscreen(g_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void MinimiseRealWindow() {
    if (g_window) SDL_MinimizeWindow(g_window);
}

void MaximiseRealWindow() {
    if (g_window) SDL_MaximizeWindow(g_window);
}

void SetRealWindowTitle(const char* title) {
    if (g_window) SDL_SetWindowTitle(g_window, title);
}

bool RealWindowMakesCharacters() { return g_window != nullptr; }

void ShowRealCursor(bool shown) {
    if (shown == g_cursorShown) return;
    // Without a display the state is only kept (and given to the display
    // when one opens).
    g_cursorShown = shown;
    if (g_open) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

bool RealCursorShown() { return g_cursorShown; }

void GrabRealMouse(bool on) {
    if (g_window) SDL_SetWindowGrab(g_window, on ? SDL_TRUE : SDL_FALSE);
}

void PumpRealWindowEvents() {
    if (!g_open) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: PostWindowEvent(WM_CLOSE_MSG); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: PostWindowEvent(WM_CLOSE_MSG); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: PostWindowEvent(WM_ACTIVATE_MSG, 1); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: PostWindowEvent(WM_ACTIVATE_MSG, 0); break;
                    case SDL_WINDOWEVENT_MINIMIZED: PostWindowEvent(WM_SIZE_MSG, 1, 0); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESTORED: {
                        int w = 0, h = 0;
                        RealWindowClientSize(&w, &h);
                        PostWindowEvent(WM_SIZE_MSG, 0, PackPosition(w, h));
                        break;
                    }
                    case SDL_WINDOWEVENT_LEAVE: PostWindowEvent(WM_MOUSELEAVE_MSG); break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const int vk = VirtualKeyOfSdlKey(e.key.keysym.sym, e.key.keysym.scancode);
                if (!vk) break;
                const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
                const bool down = e.type == SDL_KEYDOWN;
                const int32_t message = down ? (alt ? WM_SYSKEYDOWN_MSG : WM_KEYDOWN_MSG)
                                             : (alt ? WM_SYSKEYUP_MSG : WM_KEYUP_MSG);
                PostWindowEvent(message, vk, e.key.repeat ? 1 : 0);
                // Keys that type a control character give it as Windows does.
                if (down && !(e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) &&
                    (vk == VK_RETURN || vk == VK_BACK || vk == VK_ESCAPE || vk == VK_TAB))
                    PostWindowEvent(WM_CHAR_MSG, vk, 0);
                break;
            }
            case SDL_TEXTEDITING: Composition(e.edit.text, e.edit.start); break;
            case SDL_TEXTEDITING_EXT:
                Composition(e.editExt.text, e.editExt.start);
                SDL_free(e.editExt.text);
                break;
            case SDL_TEXTINPUT: {
                // The text that finishes a composition is its result, not
                // characters typed.
                if (g_composing) {
                    SetCompositionResult(e.text.text);
                    EndComposition();
                    g_composing = false;
                    break;
                }
                // Characters typed with Alt are the Alt codes' digits, which
                // the shell makes from the keys.
                if (SDL_GetModState() & KMOD_ALT) break;
                // UTF-8 to code points; those above 255 are passed on as they
                // are (the window's receiver names them as unknown keys).
                const unsigned char* p = reinterpret_cast<const unsigned char*>(e.text.text);
                while (*p) {
                    uint32_t c = *p++;
                    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
                    if (more) c &= (0x3F >> more);
                    for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3F);
                    PostWindowEvent(WM_CHAR_MSG, int64_t(c), 0);
                }
                break;
            }
            case SDL_MOUSEMOTION:
                PostWindowEvent(WM_MOUSEMOVE_MSG, ButtonState(e.motion.state), PackPosition(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                int32_t message = 0;
                if (e.button.button == SDL_BUTTON_LEFT) message = down ? WM_LBUTTONDOWN_MSG : WM_LBUTTONUP_MSG;
                if (e.button.button == SDL_BUTTON_RIGHT) message = down ? WM_RBUTTONDOWN_MSG : WM_RBUTTONUP_MSG;
                if (e.button.button == SDL_BUTTON_MIDDLE) message = down ? WM_MBUTTONDOWN_MSG : WM_MBUTTONUP_MSG;
                if (message)
                    PostWindowEvent(message, ButtonState(SDL_GetMouseState(nullptr, nullptr)),
                                    PackPosition(e.button.x, e.button.y));
                break;
            }
            case SDL_MOUSEWHEEL: {
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                const int delta = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                if (delta) PostWindowEvent(WM_MOUSEWHEEL_MSG, int64_t(delta) * 120, PackPosition(x, y));
                break;
            }
            case SDL_JOYDEVICEADDED:
            case SDL_JOYDEVICEREMOVED:
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED: ControllersChanged(); break;
            default: break;
        }
    }
}

}  // namespace plat
