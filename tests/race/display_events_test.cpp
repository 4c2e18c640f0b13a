// The real window under a private X server: events put into SDL's queue
// (as the desktop would) reach the car's controls and the active screen.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <memory>

#include "base/options.h"
#include "car/car.h"
#include "car/car_fixture.h"
#include "car/carcatalogue.h"
#include "devices/controls.h"
#include "platform/sdl_window.h"
#include "platform/window_events.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "shell/mainloop.h"
#include "shell/process.h"
#include "shell/window.h"
#include "support/realbackends.h"
#include "support/xdisplay.h"

namespace {

// A screen whose key handler opens a child screen on "O" and notes the
// last key and character it was given.
struct TestScreen {
    ScreenProcess head;
    int lastKey;
};
TestScreen g_screen;
ScreenProcess g_child;

ScreenProcess* Frame(ScreenProcess* p) { return p; }
void Key(ScreenProcess* p, int key) {
    reinterpret_cast<TestScreen*>(p)->lastKey = key;
    if (key == 'O' && !p->child) {
        InitProcess(&g_child, p, Frame, nullptr, nullptr, nullptr, 1, 0);
        p->child = &g_child;
    }
}

void PushKey(SDL_Keycode key, SDL_Scancode code, bool down) { testutil::PushSdlKey(key, code, down); }

}  // namespace

TEST(DisplayEvents, PushedEventsSteerTheCarAndOpenAScreen) {
    VKR_NEED_DISPLAY(display);
    char why[160] = "";
    ASSERT_TRUE(plat::OpenDisplay(why, sizeof why)) << why;
    ASSERT_TRUE(plat::CreateRealWindow("Velkor", 320, 240, true, 0));
    ResetWindowInput();
    plat::ClearWindowEvents();
    MainWindowHandle = 1;
    ClientWidth = 320;
    ClientHeight = 240;
    const OptionValues saved = Options;
    Options = OptionValues{};
    SetDefaultControls();

    // The active screen takes keys as codes (raw keys).
    ResetScreenProcesses();
    std::memset(&g_screen, 0, sizeof g_screen);
    InitProcess(&g_screen.head, nullptr, Frame, Key, nullptr, nullptr, 1, 0);
    g_screen.head.rawKeys = 1;
    SetActiveScreen(&g_screen.head);

    Car* car = carfx::LoadCar(GetCarCode(CarName(0)));
    ASSERT_NE(car, nullptr);
    auto view = std::make_unique<GameView>();
    view->ownCar = view->viewedCar = car;
    view->keysAllowed = 1;
    ScaledFrameTimeMs = 10;
    SteeringInputMode = 0;
    Options.steerKb = STEER_KB_PLAIN;

    // The left arrow held: the keyboard's steering angle moves left
    // (positive), the right arrow then takes it right.
    PushKey(SDLK_LEFT, SDL_SCANCODE_LEFT, true);
    PumpWindowMessages();
    ReadControllerAxes();
    EXPECT_TRUE(IsControlPressed(0, true)) << "steer left";
    uint16_t steer = 32768;
    for (int i = 0; i < 30; ++i) steer = view->SteeringInput(1, steer);
    EXPECT_GT(view->keyboardSteer, 0.05f);
    PushKey(SDLK_LEFT, SDL_SCANCODE_LEFT, false);
    PushKey(SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);
    PumpWindowMessages();
    ReadControllerAxes();
    EXPECT_FALSE(IsControlPressed(0, true));
    EXPECT_TRUE(IsControlPressed(1, true)) << "steer right";
    for (int i = 0; i < 80; ++i) steer = view->SteeringInput(1, steer);
    EXPECT_LT(view->keyboardSteer, -0.05f);
    PushKey(SDLK_RIGHT, SDL_SCANCODE_RIGHT, false);

    // "O" reaches the screen as its key code and opens its child screen.
    PushKey(SDLK_o, SDL_SCANCODE_O, true);
    PushKey(SDLK_o, SDL_SCANCODE_O, false);
    PumpWindowMessages();
    EXPECT_EQ(g_screen.lastKey, 'O');
    EXPECT_EQ(g_screen.head.child, &g_child);

    // Mouse and window events become the window's messages.
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 240;
    move.motion.y = 60;
    ASSERT_EQ(SDL_PushEvent(&move), 1);
    PumpWindowMessages();
    UpdateMouseTracking();
    EXPECT_NEAR(PointerX, 0.5f, 0.01f);
    EXPECT_NEAR(PointerY, -0.5f, 0.01f);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    PumpWindowMessages();
    EXPECT_TRUE(CloseAllScreens) << "closing the window closes the screens";

    CarDestroy(car);
    ResetScreenProcesses();
    ResetWindowInput();
    Options = saved;
    MainWindowHandle = 0;
    ClientWidth = ClientHeight = 0;
    // The display stays open to the process's end (its libraries too).
    plat::DestroyRealWindow();
}

TEST(DisplayEvents, KeysMapToTheProgramsKeyCodes) {
    struct Case {
        SDL_Keycode key;
        SDL_Scancode code;
        int vk;
    } cases[] = {{SDLK_a, SDL_SCANCODE_A, 'A'},          {SDLK_9, SDL_SCANCODE_9, '9'},
                 {SDLK_F1, SDL_SCANCODE_F1, 112},        {SDLK_F12, SDL_SCANCODE_F12, 123},
                 {SDLK_LEFT, SDL_SCANCODE_LEFT, 37},     {SDLK_DOWN, SDL_SCANCODE_DOWN, 40},
                 {SDLK_RETURN, SDL_SCANCODE_RETURN, 13}, {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13},
                 {SDLK_KP_3, SDL_SCANCODE_KP_3, 99},     {SDLK_SLASH, SDL_SCANCODE_SLASH, 191},
                 {SDLK_LALT, SDL_SCANCODE_LALT, 18},     {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 17},
                 {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 33}, {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0}};
    for (const Case& c : cases) EXPECT_EQ(plat::VirtualKeyOfSdlKey(c.key, c.code), c.vk) << c.vk;
}
