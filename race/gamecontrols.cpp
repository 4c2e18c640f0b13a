// The player's controls to the own car's inputs, once per simulation step:
// the steering laws of the keyboard, the mouse and a controller, the pedals
// with their dead zone, and the values of an axis spread over the steps of
// a frame.
#include <cmath>

#include "car/car.h"
#include "race/gameview.h"
#include "race/services.h"

namespace {

// Control functions of the input back-end.
constexpr int CF_STEER_LEFT = 0, CF_STEER_RIGHT = 1, CF_STEER_FAST = 2, CF_STEER_SLOW = 3;
constexpr int CF_ACCELERATE = 4, CF_BRAKE = 5, CF_SHIFT_UP = 6, CF_SHIFT_DOWN = 7, CF_CLUTCH = 8,
              CF_HANDBRAKE = 9, CF_SPEED_LIMITER = 16, CF_TRACTION = 17, CF_IGNITION = 18;
constexpr int kPedalControl[4] = {CF_ACCELERATE, CF_BRAKE, CF_CLUTCH, CF_HANDBRAKE};
constexpr int kPedalInput[4] = {INPUT_THROTTLE, INPUT_BRAKE, INPUT_CLUTCH, INPUT_HANDBRAKE};

// Pedal dead zone at each end of the travel, and the clutch's full travel.
constexpr float kPedalDeadZone = 0.05f;
constexpr float kPedalSpan = 0.9f;
constexpr float kClutchSpan = 0.6f;
// Keyboard steering: rad per second towards the target and back, and the
// step (s).
constexpr float kKeySteerRate = 2.0f;
constexpr float kKeyReturnRate = 3.0f;
constexpr float kFastMul = 2.0f, kSlowMul = 0.5f;
constexpr float kStep = 0.01f;
// Key pedals rise and fall by this share per second.
constexpr float kKeyPedalRate = 5.0f;
// Shift keys hold their input this long (ms).
constexpr int32_t kShiftDebounceMs = 40;
constexpr float kPi = 3.14159265f;

int Clamp16(long v) { return v < 1 ? 1 : (v > 65535 ? 65535 : static_cast<int>(v)); }

}  // namespace

float SteerCurve(float x, float k) { return k * x * x * x + (1.0f - k) * x; }

uint16_t SpreadInput(uint16_t previous, int value, int remaining) {
    if (remaining < 1) remaining = 1;
    const long v = (static_cast<long>(previous) * (remaining - 1) + value) / remaining;
    return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
}

float PedalFromAxis(float axis, bool clutch) {
    const float v = (axis - kPedalDeadZone) / (clutch ? kClutchSpan : kPedalSpan);
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

uint16_t GameView::SteeringInput(int remaining, uint16_t previous) {
    if (startHold || !ownCar) {
        wheelOverLock = 0.0f;
        return STEER_CENTRE;
    }
    if (SteeringInputMode == 1) {
        float steer = 0.0f, pedals[4];
        ReadControlAxes(&steer, pedals);
        filteredSteer = steer;
        wheelOverLock = 0.0f;
        const float v = filteredSteer < -1.0f ? -1.0f : (filteredSteer > 1.0f ? 1.0f : filteredSteer);
        const int value = Clamp16(std::lrint(v * 32767.0f) + 32768);
        return SpreadInput(previous, value, remaining);
    }
    // Keyboard without help: the angle moves towards the lock of the key
    // held, back to the centre without one, and stays with both.
    const float lock = (ownCar->setup ? ownCar->setup->maxSteeringLock : 0.0f) * kPi / 180.0f;
    if (!(lock > 0.0f)) return STEER_CENTRE;
    const bool left = IsControlPressed(CF_STEER_LEFT, true), right = IsControlPressed(CF_STEER_RIGHT, true);
    float rate = 0.0f, target = keyboardSteer;
    if (left && !right)
        target = lock, rate = kKeySteerRate;
    else if (right && !left)
        target = -lock, rate = kKeySteerRate;
    else if (!left && !right)
        target = 0.0f, rate = kKeyReturnRate;
    if (IsControlPressed(CF_STEER_FAST, true)) rate *= kFastMul;
    if (IsControlPressed(CF_STEER_SLOW, true)) rate *= kSlowMul;
    const float move = rate * kStep;
    if (keyboardSteer < target)
        keyboardSteer = std::fmin(target, keyboardSteer + move);
    else if (keyboardSteer > target)
        keyboardSteer = std::fmax(target, keyboardSteer - move);
    float x = -keyboardSteer / lock;
    x = x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
    return static_cast<uint16_t>(Clamp16(std::lrint(x * 32767.0f) + 32768));
}

uint16_t GameView::PedalInput(int pedal, int remaining, uint16_t previous) {
    if (startHold || !ownCar) return 0;
    if (pedal == PEDAL_HANDBRAKE && !ownCar->IsNotFormulaClass()) return 0;
    if (SteeringInputMode == 1) {
        float steer = 0.0f, pedals[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        ReadControlAxes(&steer, pedals);
        const float v = PedalFromAxis(pedals[pedal], pedal == PEDAL_CLUTCH);
        keyboardPedals[pedal] = v;
        return SpreadInput(previous, static_cast<int>(std::lrint(v * 65535.0f)), remaining);
    }
    float& v = keyboardPedals[pedal];
    const bool held = IsControlPressed(kPedalControl[pedal], true);
    if (pedal == PEDAL_CLUTCH && held)
        v = 1.0f;
    else
        v += (held ? 1.0f : -1.0f) * kKeyPedalRate * kStep;
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return static_cast<uint16_t>(std::lrint(v * 65535.0f));
}

void GameView::ReadPlayerControls(int remaining) {
    Car* car = ownCar;
    if (!car) return;
    car->inputs[INPUT_STEER] = SteeringInput(remaining, car->inputs[INPUT_STEER]);
    for (int p = 0; p < 4; ++p)
        car->inputs[kPedalInput[p]] = PedalInput(p, remaining, car->inputs[kPedalInput[p]]);
    const int controls[2] = {CF_SHIFT_UP, CF_SHIFT_DOWN};
    for (int k = 0; k < 2; ++k) {
        if (!startHold && IsControlPressed(controls[k], keysAllowed != 0))
            shiftTimers[k] = kShiftDebounceMs;
        else
            shiftTimers[k] = shiftTimers[k] > ScaledFrameTimeMs ? shiftTimers[k] - ScaledFrameTimeMs : 0;
        car->inputs[3 + k] = (!startHold && shiftTimers[k] > 0) ? 1 : 0;
    }
    // Edge controls: 1 on the step the control goes down.
    const int edgeControls[3] = {CF_SPEED_LIMITER, CF_TRACTION, CF_IGNITION};
    const int edgeInputs[3] = {INPUT_PIT_LIMITER, INPUT_TRACTION_SWITCH, INPUT_IGNITION};
    for (int k = 0; k < 3; ++k) {
        const bool held = IsControlPressed(edgeControls[k], keysAllowed != 0);
        car->inputs[edgeInputs[k]] = (held && !edges[k + 1]) ? 1 : 0;
        edges[k + 1] = held ? 1 : 0;
    }
    car->inputs[7] = oneShotA;
    car->inputs[13] = oneShotB;
    oneShotA = oneShotB = 0;
}
