#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "devices/controls.h"
#include "platform/clock.h"
#include "platform/input_dev.h"

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetInputBackend(&wheel);
        SetDefaultControls();
        std::memset(KeyState, 0, sizeof KeyState);
        InitControllers();
    }
    void TearDown() override {
        plat::SetInputBackend(nullptr);
        plat::SetTestClock(false);
        InitControllers();
    }
    plat::VirtualWheel wheel;
};

TEST_F(ControlsTest, AssignmentsMoveAnInputAndRefuseBadOnes) {
    ASSERT_TRUE(AssignKey(CF_HORN, 'A'));  // 'A' was Shift Up's
    EXPECT_EQ(Controls.buttons[CF_HORN].key, 'A');
    EXPECT_EQ(Controls.buttons[CF_SHIFT_UP].key, -1);
    ASSERT_TRUE(AssignControllerButton(CF_HORN, 0));
    EXPECT_EQ(Controls.buttons[CF_SHIFT_UP].button, -1);
    ASSERT_TRUE(AssignAxis(AF_THROTTLE, 0));  // the steering axis
    EXPECT_EQ(Controls.axes[AF_STEER].axis, AXIS_NONE);
    EXPECT_EQ(Controls.axes[AF_THROTTLE].axis, 0);

    ControllerProfile before = Controls;
    EXPECT_FALSE(AssignKey(CF_HORN, 27));     // Escape is not assignable
    EXPECT_FALSE(AssignKey(CF_ESCAPE, 'Q'));  // a fixed key
    EXPECT_FALSE(AssignKey(CONTROL_FUNCTIONS, 'Q'));
    EXPECT_FALSE(AssignControllerButton(-2, 0));
    EXPECT_FALSE(AssignControllerButton(0, BUTTON_STATES));
    EXPECT_FALSE(AssignAxis(AXIS_FUNCTIONS, 0));
    EXPECT_FALSE(AssignAxis(0, -4));
    EXPECT_EQ(std::memcmp(&before, &Controls, sizeof Controls), 0);

    for (int code : {0, 5, int(' '), int('0'), int('9'), int('A'), int('Z'), 256, 261})
        EXPECT_TRUE(IsAssignableKey(code)) << code;
    for (int code : {6, 8, 27, int('a'), 255, 262, -1}) EXPECT_FALSE(IsAssignableKey(code)) << code;
}

TEST_F(ControlsTest, VirtualWheelDrivesTheAxisFunctions) {
    ASSERT_EQ(ControllerList.count, 1);
    EXPECT_EQ(ControllerList.controlMode, 1);
    EXPECT_STREQ(ControllerList.controllers[0].name, "Virtual Wheel");

    wheel.SetAxis(0, 500);   // steer
    wheel.SetAxis(1, -600);  // combined pedals: lower half brakes
    ReadControllerAxes();
    EXPECT_NEAR(ControllerList.steer, 0.5f, 1e-6);
    EXPECT_NEAR(ControllerList.brake, 0.6f, 1e-6);
    EXPECT_EQ(ControllerList.throttle, 0.0f);

    Controls.axes[AF_STEER].invert = 1;
    Controls.pedalInput = 1;  // separate pedals
    ASSERT_TRUE(AssignAxis(AF_THROTTLE, 2));
    ASSERT_TRUE(AssignAxis(AF_BRAKE, 3));
    Controls.axes[AF_THROTTLE].minimum = 0;  // a pedal that gives only 0..1000
    wheel.SetAxis(2, 250);
    wheel.SetAxis(3, 1000);
    ReadControllerAxes();
    EXPECT_NEAR(ControllerList.steer, -0.5f, 1e-6);
    EXPECT_NEAR(ControllerList.throttle, 0.25f, 1e-6);
    EXPECT_NEAR(ControllerList.brake, 1.0f, 1e-6);

    wheel.SetConnected(false);  // unplugged: centred, nothing pressed
    ReadControllerAxes();
    EXPECT_EQ(ControllerList.steer, 0.0f);
}

TEST_F(ControlsTest, ButtonsKeysAndButtonEvents) {
    wheel.SetButton(0, true);  // Shift Up's default button
    ReadControllerAxes();
    EXPECT_TRUE(IsControlPressed(CF_SHIFT_UP, false));
    EXPECT_FALSE(IsControlPressed(CF_SHIFT_DOWN, true));
    KeyState['Z'] = 0x80;
    EXPECT_TRUE(IsControlPressed(CF_SHIFT_DOWN, true));
    EXPECT_FALSE(IsControlPressed(CF_SHIFT_DOWN, false));

    ASSERT_TRUE(AssignControllerButton(CF_ESCAPE, 5));
    ASSERT_TRUE(AssignControllerButton(CF_VR_CLICK, 6));
    PollControllerButtons();
    wheel.SetButton(5, true);
    wheel.SetButton(6, true);
    ReadControllerAxes();
    EXPECT_EQ(PollControllerButtons(), unsigned(BUTTON_EVENT_ESCAPE | BUTTON_EVENT_CLICK_DOWN));
    EXPECT_EQ(PollControllerButtons(), 0u);  // held: no new event
    wheel.SetButton(6, false);
    ReadControllerAxes();
    EXPECT_EQ(PollControllerButtons(), unsigned(BUTTON_EVENT_CLICK_UP));
}

TEST_F(ControlsTest, WatchdogZeroesTheForceAfterOneSecond) {
    plat::SetTestClock(true, 5000);
    ASSERT_TRUE(SetupForceFeedback());
    SetSteerForce(0.7f);
    EXPECT_FLOAT_EQ(wheel.LastForce(), 0.7f);
    plat::AdvanceTestClock(999);
    ForceFeedbackWatchdog();
    EXPECT_FLOAT_EQ(wheel.LastForce(), 0.7f);
    SetSteerForce(2.0f);  // clamped; a fresh update restarts the second
    EXPECT_FLOAT_EQ(wheel.LastForce(), 1.0f);
    plat::AdvanceTestClock(999);
    ForceFeedbackWatchdog();
    EXPECT_FLOAT_EQ(wheel.LastForce(), 1.0f);
    plat::AdvanceTestClock(1);
    ForceFeedbackWatchdog();
    EXPECT_FLOAT_EQ(wheel.LastForce(), 0.0f);
    EXPECT_TRUE(ForceFeedbackState.zeroed);
}

TEST(Controllers, NoControllersMeansKeyboardAndMouse) {
    plat::SetInputBackend(nullptr);
    ControlModeOption[0] = 0;
    ControlModeOption[1] = 1;
    EXPECT_EQ(InitControllers(), 0);
    EXPECT_EQ(ControllerList.count, 0);
    EXPECT_EQ(ControllerList.controlMode, 0);
    SetDefaultControls();
    ReadControllerAxes();  // the default axes point at a controller that is not there
    EXPECT_EQ(ControllerList.steer, 0.0f);
    EXPECT_FALSE(SetupForceFeedback());
}
