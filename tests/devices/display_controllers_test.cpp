// The program's controllers over SDL, on the real back-ends: a joystick
// plugged in while the program runs (one of SDL's virtual joysticks, as a
// desktop's would arrive) is listed at the next refresh, its axes steer and
// drive, its buttons shift and its hat reads as four buttons after its own;
// pulled out, it rests at the centre and the program drives by keyboard.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstring>

#include "devices/controls.h"
#include "platform/input_dev.h"
#include "shell/window.h"
#include "support/realbackends.h"

namespace {

using Clock = std::chrono::steady_clock;

// The window's events pumped until a controller change asks for the list
// again, at most two seconds.
bool RefreshAskedFor() {
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < end) {
        PumpWindowMessages();
        if (ControllerList.refreshRequested) return true;
        SDL_Delay(5);
    }
    return false;
}

}  // namespace

TEST(DisplayControllers, AJoystickPluggedInIsListedDrivesAndIsLetGoWhenPulledOut) {
    VKR_NEED_REAL_BACKENDS(real);
    ASSERT_NE(plat::GetInputBackend(), nullptr);
    SetDefaultControls();
    std::memset(ControlGuid, 0, sizeof ControlGuid);
    ControlModeOption[0] = 0;
    ControlModeOption[1] = 1;
    InitControllers();
    ASSERT_EQ(ControllerList.count, 0) << "no controller before the plug";
    ControllerList.refreshRequested = false;

    // Two axes, three buttons and a hat.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_WHEEL, 2, 3, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
    ASSERT_TRUE(RefreshAskedFor()) << "plugging in asks for the controllers again";
    ASSERT_EQ(InitControllers(), 0);
    ASSERT_EQ(ControllerList.count, 1);
    const ControllerRecord& wheel = ControllerList.controllers[0];
    EXPECT_EQ(wheel.type, 0) << "listed as a wheel";
    EXPECT_EQ(wheel.axisMask, 0x03);
    EXPECT_EQ(wheel.buttonCount, 3 + 4) << "the hat's four directions follow the buttons";
    EXPECT_EQ(wheel.hasForce, 0) << "no constant-force effect on this one";
    EXPECT_EQ(ControllerList.controlMode, 1) << "\"Control Mode \" with a controller";

    // The program opened it when listing it: its values are now set as the
    // device would report them.
    SDL_Joystick* j = SDL_JoystickFromInstanceID(id);
    ASSERT_NE(j, nullptr);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(j, 0, -8192), 0);  // a quarter to the left
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(j, 1, 24575), 0);  // three quarters up: throttle
    ASSERT_EQ(SDL_JoystickSetVirtualButton(j, 0, SDL_PRESSED), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_RIGHT), 0);
    ReadControllerAxes();
    EXPECT_NEAR(ControllerList.steer, -0.25f, 0.01f);
    EXPECT_NEAR(ControllerList.throttle, 0.75f, 0.01f);
    EXPECT_EQ(ControllerList.brake, 0.0f);
    EXPECT_TRUE(IsControlPressed(CF_SHIFT_UP, false)) << "the first button shifts up";
    EXPECT_FALSE(IsControlPressed(CF_SHIFT_DOWN, false));
    const uint8_t hatUpRightDownLeft[4] = {ControllerList.buttons[3], ControllerList.buttons[4],
                                           ControllerList.buttons[5], ControllerList.buttons[6]};
    EXPECT_EQ(hatUpRightDownLeft[0], 0);
    EXPECT_EQ(hatUpRightDownLeft[1], 0x80) << "the hat's right";
    EXPECT_EQ(hatUpRightDownLeft[2], 0);
    EXPECT_EQ(hatUpRightDownLeft[3], 0);
    // Full brake on the same axis, down.
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(j, 1, -32768), 0);
    ReadControllerAxes();
    EXPECT_EQ(ControllerList.throttle, 0.0f);
    EXPECT_NEAR(ControllerList.brake, 1.0f, 0.001f);
    EXPECT_FALSE(plat::GetInputBackend()->SetSteerForce(0, 0.5f)) << "no force without the effect";

    // Pulled out: until the list is made again it rests, then it is gone.
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    ReadControllerAxes();
    EXPECT_EQ(ControllerList.steer, 0.0f);
    EXPECT_FALSE(IsControlPressed(CF_SHIFT_UP, false));
    ASSERT_TRUE(RefreshAskedFor()) << "pulling out asks for the controllers again";
    ASSERT_EQ(InitControllers(), 0);
    EXPECT_EQ(ControllerList.count, 0);
    EXPECT_EQ(ControllerList.controlMode, 0) << "keyboard and mouse without a controller";
}
