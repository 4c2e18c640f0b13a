// The player's controls as the options choose them: the steering laws of
// the keyboard, the mouse and a controller wheel with their rates, the
// speed reduction, the wheel's over-lock, the stabilised keyboard help and
// the shift debounce.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "base/options.h"
#include "car/car.h"
#include "car/car_fixture.h"
#include "car/carcatalogue.h"
#include "car/tyre_curve.h"
#include "devices/controls.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "shell/mainloop.h"
#include "shell/process.h"
#include "shell/window.h"

namespace {

constexpr float kPi = 3.14159265f;
// Control functions the tests press.
constexpr int kSteerLeft = 0, kSteerRight = 1, kSteerFast = 2, kSteerSlow = 3, kShiftUp = 6;

// A game view record of the test's own around a catalogue car as the own
// car, with every control key released and the options at their defaults.
class PlayerControls : public ::testing::Test {
protected:
    void SetUp() override {
        saved = Options;
        Options = OptionValues{};
        car = carfx::LoadCar(GetCarCode(CarName(0)));
        ASSERT_NE(car, nullptr);
        ASSERT_NE(car->setup, nullptr);
        lock = car->setup->maxSteeringLock * kPi / 180.0f;
        ASSERT_GT(lock, 0.0f);
        view = std::make_unique<GameView>();
        view->ownCar = view->viewedCar = car;
        view->keysAllowed = 1;
        for (int f = 0; f < 19; ++f) Press(f, false);
        ScaledFrameTimeMs = 10;
    }
    void TearDown() override {
        for (int f = 0; f < 19; ++f) Press(f, false);
        if (car) CarDestroy(car);
        Options = saved;
        SteeringInputMode = 0;
        ControllerList.steer = 0.0f;
        Controls.wheelTurn = 90.0f;
        ClientWidth = 0;
        PointerX = 0.0f;
    }
    static void Press(int function, bool held) {
        Controls.buttons[function].button = -1;
        Controls.buttons[function].key = static_cast<int16_t>(100 + function);
        KeyState[100 + function] = held ? 0x80 : 0;
    }
    // The steering input of one step, as -1..1 (positive right).
    float Steer(int remaining = 1) {
        car->inputs[INPUT_STEER] = view->SteeringInput(remaining, car->inputs[INPUT_STEER]);
        return (car->inputs[INPUT_STEER] - 32768.0f) / 32767.0f;
    }
    static int Value(float v) { return int(std::lrint(v * 32767.0f)) + 32768; }

    OptionValues saved;
    Car* car = nullptr;
    float lock = 0.0f;
    std::unique_ptr<GameView> view;
};

TEST_F(PlayerControls, TheKeyboardAngleMovesAtTheOptionsRates) {
    SteeringInputMode = 0;
    Options.steerKb = STEER_KB_PLAIN;
    Options.kbSteerRate = 0.8f;
    Options.kbReturnRate = 0.3f;
    Options.kbFastMul = 2.5f;
    Options.kbSlowMul = 0.25f;
    Options.speedSteerReductionKb = 1.0f;
    Options.halfReduceSpeedKb = 40.0f;
    car->speed = 0.0f;
    struct Step {
        int key;       // held alone, -1 none
        int modifier;  // fast or slow held, -1 none
        float speed;   // m/s
        float angle;   // the keyboard angle afterwards (rad, positive left)
    } steps[] = {
        {kSteerLeft, -1, 0.0f, 0.008f},          // 0.8 rad/s
        {kSteerLeft, kSteerFast, 0.0f, 0.028f},  // x 2.5
        {kSteerLeft, kSteerSlow, 0.0f, 0.030f},  // x 0.25
        {kSteerLeft, -1, 40.0f, 0.034f},         // halved at the half speed
        {-1, -1, 0.0f, 0.031f},                  // back at 0.3 rad/s
        {kSteerRight, -1, -40.0f, 0.027f},       // a car going backwards is as fast
    };
    for (const Step& s : steps) {
        Press(kSteerLeft, s.key == kSteerLeft);
        Press(kSteerRight, s.key == kSteerRight);
        Press(kSteerFast, s.modifier == kSteerFast);
        Press(kSteerSlow, s.modifier == kSteerSlow);
        car->speed = s.speed;
        car->steer[0] = view->keyboardSteer;  // the wheels follow at once
        Steer();
        EXPECT_NEAR(view->keyboardSteer, s.angle, 1e-6f) << s.key << " " << s.modifier << " " << s.speed;
    }
    // The input leads the car's own steering angle by at most 0.016 rad.
    car->steer[0] = 0.0f;
    view->keyboardSteer = 0.3f;
    Press(kSteerRight, false);
    Press(kSteerLeft, true);
    const float x = Steer();
    EXPECT_NEAR(x, -0.016f / lock, 1.0f / 32767.0f) << "left, by one step of the wheels' turn";
}

TEST_F(PlayerControls, TheSteeringKeysWaitForAScreenOverTheRaceButFastAndSlowDoNot) {
    SteeringInputMode = 0;
    Options.steerKb = STEER_KB_PLAIN;
    Options.kbSteerRate = 1.0f;
    ScreenProcess child{}, owner{};
    owner.child = &child;
    view->owner = &owner;
    Press(kSteerLeft, true);
    Steer();
    EXPECT_EQ(view->keyboardSteer, 0.0f);
    owner.child = nullptr;
    Steer();
    EXPECT_NEAR(view->keyboardSteer, 0.01f, 1e-6f);
    view->owner = nullptr;
}

TEST_F(PlayerControls, TheMouseLawSmoothsAndBendsThePointersPlace) {
    SteeringInputMode = 0;
    Options.steerKb = STEER_KB_MOUSE;
    Options.mouseNonLinear = 0.8f;
    Options.steerSmooth = 0.0f;
    ClientWidth = 0;
    PointerX = 0.5f;
    car->inputs[INPUT_STEER] = 12345;
    EXPECT_EQ(view->SteeringInput(1, 12345), STEER_CENTRE) << "no window, no mouse";
    ClientWidth = 800;
    Steer();
    EXPECT_NEAR(car->inputs[INPUT_STEER], Value(0.8f * 0.125f + 0.2f * 0.5f), 1);
    PointerX = 3.0f;  // outside the window
    Steer();
    EXPECT_EQ(car->inputs[INPUT_STEER], 65535);
    // Smoothing: half of the way each step; speed reduction on the result
    // only, not on the smoothed state.
    Options.mouseNonLinear = 0.0f;
    Options.steerSmooth = 0.5f;
    Options.speedSteerReductionWm = 1.0f;
    Options.halfReduceSpeedWm = 20.0f;
    car->speed = 20.0f;
    view->filteredSteer = 0.0f;
    PointerX = 0.8f;
    Steer();
    EXPECT_NEAR(view->filteredSteer, 0.4f, 1e-6f);
    EXPECT_NEAR(car->inputs[INPUT_STEER], Value(0.2f), 1);
    Steer();
    EXPECT_NEAR(view->filteredSteer, 0.6f, 1e-6f);
    EXPECT_NEAR(car->inputs[INPUT_STEER], Value(0.3f), 1);
    // A screen over the race centres the mouse steering.
    ScreenProcess child{}, owner{};
    owner.child = &child;
    view->owner = &owner;
    EXPECT_EQ(view->SteeringInput(1, 100), STEER_CENTRE);
    view->owner = nullptr;
}

TEST(SteeringLaws, TheWheelLawReachesFullLockAndCountsTheOverLock) {
    const float lock = 30.0f * kPi / 180.0f;  // 60 wheel degrees lock to lock
    struct Case {
        const char* name;
        float value, wheel, compensation;
        float out, overLock;
    } cases[] = {
        {"no compensation passes the value", 0.5f, 900.0f, 0.0f, 0.5f, 0.0f},
        {"a long wheel is scaled to the lock", 0.05f, 900.0f, 1.0f, 0.05f * 15.0f, 0.0f},
        {"at the lock", 1.0f / 15.0f, 900.0f, 1.0f, 1.0f, 0.0f},
        {"beyond the lock to the right", 0.25f, 900.0f, 1.0f, 1.0f, (0.25f - 1.0f / 15.0f) * 60.0f},
        {"beyond the lock to the left", -0.5f, 900.0f, 1.0f, -1.0f, (-0.5f + 1.0f / 15.0f) * 60.0f},
        {"a wheel of the car's range", 0.3f, 60.0f, 1.0f, 0.3f / 1.0f, 0.0f},
        {"a short wheel gets the curve", 0.5f, 30.0f, 1.0f, 0.5f * 0.5f * 0.25f + 0.5f * 0.5f, 0.0f},
        {"no wheel turn divides by nothing", 0.5f, 0.0f, 1.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        float over = 99.0f;
        EXPECT_NEAR(WheelSteer(c.value, lock, c.wheel, c.compensation, &over), c.out, 1e-5f) << c.name;
        EXPECT_NEAR(over, c.overLock, 1e-4f) << c.name;
    }
    float over = 99.0f;
    EXPECT_EQ(WheelSteer(0.5f, 0.0f, 900.0f, 1.0f, &over), 0.5f) << "a car without lock";
    EXPECT_EQ(over, 0.0f);
}

TEST(SteeringLaws, TheSpeedReductionHalvesAtItsSpeedAndNeverDividesByZero) {
    struct Case {
        float share, half, speed, factor;
    } cases[] = {
        {0.0f, 50.0f, 80.0f, 1.0f}, {1.0f, 50.0f, 50.0f, 0.5f},  {0.5f, 50.0f, 50.0f, 0.75f},
        {1.0f, 50.0f, 0.0f, 1.0f},  {1.0f, 50.0f, -50.0f, 0.5f}, {1.0f, 0.0f, 10.0f, 0.5f},
        {1.0f, -5.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const float f = SteerSpeedReduction(c.share, c.half, c.speed);
        EXPECT_TRUE(std::isfinite(f));
        EXPECT_NEAR(f, c.factor, 1e-6f) << c.share << " " << c.half << " " << c.speed;
    }
}

TEST_F(PlayerControls, AControllerWheelBeyondTheCarsLockSetsTheOverLock) {
    SteeringInputMode = 1;
    Options.turnCompensation = 1.0f;
    Controls.wheelTurn = 900.0f;
    const float range = lock * 360.0f / kPi, q = range / 900.0f;
    ControllerList.steer = q / 2;
    EXPECT_NEAR(Steer(), 0.5f, 2.0f / 32767.0f) << "half the lock at half of the lock's turn";
    EXPECT_EQ(view->wheelOverLock, 0.0f);
    ControllerList.steer = q + 0.1f;
    EXPECT_EQ(Steer(), 1.0f);
    EXPECT_NEAR(view->wheelOverLock, 0.1f * range, 1e-3f);
    view->startHold = 1;
    EXPECT_EQ(view->SteeringInput(1, 40000), STEER_CENTRE);
    EXPECT_EQ(view->wheelOverLock, 0.0f) << "the start hold lets go of the wheel";
}

TEST_F(PlayerControls, TheStabilisedKeyboardFollowsTheFrontAxlesTravel) {
    const Vec3f f = CarForward(car);
    const Vec3f left{-f.y, f.x, 0.0f};  // the car's left in the ground plane
    car->angularVelocity = Vec3f{0.0f, 0.0f, 0.0f};
    car->velocity = Vec3f{0.0f, 0.0f, 0.0f};
    KeySteerLimits k = StabilisedKeySteerLimits(car, lock);
    EXPECT_EQ(k.help, 0.0f) << "no help at rest";
    EXPECT_EQ(k.upper, lock);
    EXPECT_EQ(k.lower, -lock);
    // Sliding: the front axle travels 0.1 rad to the left of the heading.
    const float slide = 0.1f, speed = 20.0f;
    car->velocity = Vec3f{speed * (f.x * std::cos(slide) + left.x * std::sin(slide)),
                          speed * (f.y * std::cos(slide) + left.y * std::sin(slide)), 0.0f};
    k = StabilisedKeySteerLimits(car, lock);
    const float grip = std::atan(TyreCurves[TYRE_CURVE_LAT_FIRM].xp) * Options.kbLimitMul;
    EXPECT_NEAR(k.help, slide / 2, 1e-4f);
    EXPECT_NEAR(k.upper, grip + slide, 1e-4f);
    EXPECT_NEAR(k.lower, -grip, 1e-4f);
    // At 5 m/s the help is about half faded in.
    car->velocity = Vec3f{car->velocity.x / 4, car->velocity.y / 4, 0.0f};
    k = StabilisedKeySteerLimits(car, lock);
    const float t = (speed / 4 * std::cos(slide) - 1.0f) / 8.0f;
    EXPECT_NEAR(k.help, slide / 2 * t, 1e-4f);
    EXPECT_NEAR(k.upper, (grip + slide - lock) * t + lock, 1e-4f);
    EXPECT_NEAR(k.lower, (-grip + lock) * t - lock, 1e-4f);
    // Without keys the keyboard angle returns to 0 and the help steers.
    SteeringInputMode = 0;
    Options.steerKb = STEER_KB_STABILISED;
    car->steer[0] = k.help;
    EXPECT_NEAR(Steer(), -k.help / lock, 2.0f / 32767.0f) << "into the slide, to the left";
}

TEST_F(PlayerControls, AShiftKeyHoldsItsInputForTheDebounceTime) {
    struct Case {
        int debounce;  // ms
        int steps;     // steps with the input set, the pressed one included
    } cases[] = {{40, 4}, {20, 2}, {25, 3}, {0, 0}};
    for (const Case& c : cases) {
        Options.shiftDebounce = c.debounce;
        view->shiftTimers[0] = 0;
        int on = 0;
        for (int step = 0; step < 10; ++step) {
            Press(kShiftUp, step == 0);
            view->ReadPlayerControls(1);
            on += car->inputs[3];
        }
        EXPECT_EQ(on, c.steps) << c.debounce;
    }
}

}  // namespace
