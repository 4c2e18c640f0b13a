// The player's controls to the own car's inputs, once per simulation step:
// the steering laws of the keyboard, the mouse and a controller as the
// options choose them, the pedals with their dead zone, and the values of
// an axis spread over the steps of a frame.
#include <cmath>

#include "base/options.h"
#include "car/car.h"
#include "car/tyre_curve.h"
#include "race/car_access.h"
#include "race/carduties.h"
#include "race/gameview.h"
#include "race/session.h"
#include "race/services.h"

namespace {

// Control functions of the input back-end.
constexpr int CF_STEER_LEFT = 0, CF_STEER_RIGHT = 1, CF_STEER_FAST = 2, CF_STEER_SLOW = 3;
constexpr int CF_ACCELERATE = 4, CF_BRAKE = 5, CF_SHIFT_UP = 6, CF_SHIFT_DOWN = 7, CF_CLUTCH = 8,
              CF_HANDBRAKE = 9, CF_HORN = 13, CF_RESET_CAR = 15, CF_SPEED_LIMITER = 16, CF_TRACTION = 17,
              CF_IGNITION = 18;
constexpr int kPedalControl[4] = {CF_ACCELERATE, CF_BRAKE, CF_CLUTCH, CF_HANDBRAKE};
constexpr int kPedalInput[4] = {INPUT_THROTTLE, INPUT_BRAKE, INPUT_CLUTCH, INPUT_HANDBRAKE};

// Pedal dead zone at each end of the travel, and the clutch's full travel.
constexpr float kPedalDeadZone = 0.05f;
constexpr float kPedalSpan = 0.9f;
constexpr float kClutchSpan = 0.6f;
// The simulation step (s).
constexpr float kStep = 0.01f;
// The keyboard steering may lead the car's steering angle by at most this
// in one step: the fastest the wheels turn (1.6 rad/s) over a step.
constexpr float kKeySteerLead = 1.6f * kStep;
// The stabilised keyboard help needs the car moving forward and its front
// axle moving (m/s, and m^2/s^2); it fades in up to kHelpFullSpeed.
constexpr float kHelpMinSpeed = 1.0f;
constexpr float kHelpMinFrontSpeed2 = 1.0f;
constexpr float kHelpFullSpeed = 9.0f;
// The speed at which the steering is halved is never taken below the
// option's own lower bound: a zero from elsewhere would divide by zero.
constexpr float kHalfReduceSpeedFloor = 10.0f;
constexpr float kPi = 3.14159265f;

int Clamp16(long v) { return v < 1 ? 1 : (v > 65535 ? 65535 : static_cast<int>(v)); }

float Clamp1(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

// The input value of a steering position -1 (full left) .. 1 (full right).
int SteerValue(float v) { return Clamp16(std::lrint(Clamp1(v) * 32767.0f) + 32768); }

float Dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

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

float SteerSpeedReduction(float share, float halfSpeed, float speed) {
    if (share == 0.0f) return 1.0f;
    const float half = halfSpeed > kHalfReduceSpeedFloor ? halfSpeed : kHalfReduceSpeedFloor;
    return (1.0f - share) + share / (1.0f + std::fabs(speed) / half);
}

float WheelSteer(float value, float lockRad, float wheelTurn, float compensation, float* overLock) {
    *overLock = 0.0f;
    // The car's range as wheel degrees, lock to lock.
    const float range = lockRad * 360.0f / kPi;
    if (compensation == 0.0f || !(range > 0.0f) || !(wheelTurn > 0.0f)) return value;
    if (wheelTurn < range) return SteerCurve(value, (1.0f - wheelTurn / range) * compensation);
    const float q = range / wheelTurn;
    if (value > q) {
        *overLock = (value - q) * range;
        return 1.0f;
    }
    if (value < -q) {
        *overLock = (value + q) * range;
        return -1.0f;
    }
    return value / q;
}

KeySteerLimits StabilisedKeySteerLimits(const Car* car, float lock) {
    KeySteerLimits k{0.0f, lock, -lock};
    const Vec3f v = CarVelocity(car), f = CarForward(car);
    const float forwardSpeed = Dot(v, f);
    // The front axle's velocity: the body's, plus the turn of the body
    // about its centre carried to the front axle.
    const Vec3f arm{f.x * car->axlePosition[1], f.y * car->axlePosition[1], f.z * car->axlePosition[1]};
    const Vec3f& w = car->angularVelocity;
    const float fx = v.x + (w.y * arm.z - w.z * arm.y), fy = v.y + (w.z * arm.x - w.x * arm.z);
    const float front2 = fx * fx + fy * fy;
    if (!(forwardSpeed >= kHelpMinSpeed) || !(front2 >= kHelpMinFrontSpeed2)) return k;
    // The sine of the angle from the heading to the front axle's travel
    // (positive to the left), in the horizontal plane.
    const float headingLength = std::sqrt(f.x * f.x + f.y * f.y);
    float a = 0.0f;
    if (headingLength > 0.0f) {
        const float sine = (f.x * fy - f.y * fx) / (headingLength * std::sqrt(front2));
        if (sine >= -1.0f && sine <= 1.0f) a = std::asin(sine);
    }
    // The wheels may turn past the travel by about the slip angle of the
    // tyres' peak side grip.
    const float grip = std::atan(TyreCurves[TYRE_CURVE_LAT_FIRM].xp) * Options.kbLimitMul;
    float upper = grip + std::fmax(a, 0.0f), lower = -grip + std::fmin(a, 0.0f);
    a *= 0.5f;
    if (forwardSpeed < kHelpFullSpeed) {
        const float t = (forwardSpeed - kHelpMinSpeed) / (kHelpFullSpeed - kHelpMinSpeed);
        a *= t;
        upper = (upper - lock) * t + lock;
        lower = (lower + lock) * t - lock;
    }
    k.help = a;
    k.upper = upper;
    k.lower = lower;
    return k;
}

uint16_t GameView::SteeringInput(int remaining, uint16_t previous) {
    if (startHold || !ownCar) {
        wheelOverLock = 0.0f;
        return STEER_CENTRE;
    }
    const float lock = (ownCar->setup ? ownCar->setup->maxSteeringLock : 0.0f) * kPi / 180.0f;
    const bool controller = SteeringInputMode == 1;
    if (controller || Options.steerKb == STEER_KB_MOUSE) {
        float x = 0.0f;
        if (controller) {
            float pedals[4];
            ReadControlAxes(&x, pedals);
        } else if (ScreenHasChild(owner) || !MousePointerX(&x)) {
            return STEER_CENTRE;
        }
        x = Clamp1(x);
        const float smooth = Options.steerSmooth;
        filteredSteer = x * (1.0f - smooth) + smooth * filteredSteer;
        const float value = filteredSteer * SteerSpeedReduction(Options.speedSteerReductionWm,
                                                                Options.halfReduceSpeedWm, ownCar->speed);
        float v;
        if (controller) {
            ControlProfileView profile{};
            ReadControlProfile(&profile);
            v = WheelSteer(value, lock, profile.wheelTurn, Options.turnCompensation, &wheelOverLock);
        } else {
            v = SteerCurve(value, Options.mouseNonLinear);
        }
        return SpreadInput(previous, SteerValue(v), remaining);
    }
    // The keyboard: the angle moves towards the limit of the key held, back
    // to the centre without one, and stays with both.
    if (!(lock > 0.0f)) return STEER_CENTRE;
    const KeySteerLimits k = Options.steerKb == STEER_KB_STABILISED ? StabilisedKeySteerLimits(ownCar, lock)
                                                                    : KeySteerLimits{0.0f, lock, -lock};
    // The steering keys count while no screen is open over the race; the
    // fast and slow keys always.
    const bool keys = !ScreenHasChild(owner);
    const bool left = IsControlPressed(CF_STEER_LEFT, keys), right = IsControlPressed(CF_STEER_RIGHT, keys);
    float rate = 0.0f, target = keyboardSteer;
    if (left && !right)
        target = k.upper - k.help, rate = Options.kbSteerRate;
    else if (right && !left)
        target = k.lower - k.help, rate = Options.kbSteerRate;
    else if (!left && !right)
        target = 0.0f, rate = Options.kbReturnRate;
    if (IsControlPressed(CF_STEER_FAST, true)) rate *= Options.kbFastMul;
    if (IsControlPressed(CF_STEER_SLOW, true)) rate *= Options.kbSlowMul;
    rate *= SteerSpeedReduction(Options.speedSteerReductionKb, Options.halfReduceSpeedKb, ownCar->speed);
    const float move = rate * kStep;
    if (keyboardSteer < target)
        keyboardSteer = std::fmin(target, keyboardSteer + move);
    else if (keyboardSteer > target)
        keyboardSteer = std::fmax(target, keyboardSteer - move);
    const float now = ownCar->steer[0];
    float total = k.help + keyboardSteer;
    total = std::fmax(now - kKeySteerLead, std::fmin(now + kKeySteerLead, total));
    return static_cast<uint16_t>(SteerValue(-total / lock));
}

uint16_t GameView::PedalInput(int pedal, int remaining, uint16_t previous) {
    if (startHold || !ownCar) return 0;
    if (pedal == PEDAL_HANDBRAKE && !ownCar->IsNotFormulaClass()) return 0;
    if (SteeringInputMode == 1) {
        ControlProfileView profile{};
        ReadControlProfile(&profile);
        const bool axis = pedal == PEDAL_CLUTCH      ? profile.clutchInput == 0
                          : pedal == PEDAL_HANDBRAKE ? profile.handbrakeInput == 0
                                                     : profile.pedalInput != 2;
        if (axis) {
            float steer = 0.0f, pedals[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            ReadControlAxes(&steer, pedals);
            const float v = PedalFromAxis(pedals[pedal], pedal == PEDAL_CLUTCH);
            keyboardPedals[pedal] = v;
            return SpreadInput(previous, static_cast<int>(std::lrint(v * 65535.0f)), remaining);
        }
    }
    float& v = keyboardPedals[pedal];
    const bool held = IsControlPressed(kPedalControl[pedal], !ScreenHasChild(owner));
    const float change = Options.thrBrkRate * kStep;
    if (pedal == PEDAL_CLUTCH && held)
        v = 1.0f;
    else
        v += held ? change : -change;
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return static_cast<uint16_t>(std::lrint(v * 65535.0f));
}

void GameView::ReadPlayerControls(int remaining) {
    Car* car = ownCar;
    if (!car) return;
    car->inputs[INPUT_STEER] = SteeringInput(remaining, car->inputs[INPUT_STEER]);
    for (int p = 0; p < 4; ++p)
        car->inputs[kPedalInput[p]] = PedalInput(p, remaining, car->inputs[kPedalInput[p]]);
    // A shift key holds its input for the "Shift Debounce " time after it
    // was last seen down; a time of 0 gives no shift at all.
    const int controls[2] = {CF_SHIFT_UP, CF_SHIFT_DOWN};
    for (int k = 0; k < 2; ++k) {
        if (!startHold && IsControlPressed(controls[k], keysAllowed != 0))
            shiftTimers[k] = Options.shiftDebounce;
        else
            shiftTimers[k] = shiftTimers[k] > ScaledFrameTimeMs ? shiftTimers[k] - ScaledFrameTimeMs : 0;
        car->inputs[3 + k] = (!startHold && shiftTimers[k] > 0) ? 1 : 0;
    }
    // Reset Car asks race control for a reset onto the path once per press.
    const bool reset = IsControlPressed(CF_RESET_CAR, keysAllowed != 0);
    if (reset && !edges[0] && !startHold) {
        int slot = -1;
        if (CurrentRace) CurrentRace->PlayerByCar(car, &slot);
        if (slot >= 0 && slot < CurrentRace->playerCount) RaceRequestReset(slot, true);
    }
    edges[0] = reset ? 1 : 0;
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
    // The horn sounds the profile's horn while its control is held; a
    // formula car has none, and with the keyboard a screen over the race
    // keeps it quiet.
    const bool keyboardBlocked = SteeringInputMode == 0 && ScreenHasChild(owner);
    const bool horn = !keyboardBlocked && !startHold && car->IsNotFormulaClass() &&
                      IsControlPressed(CF_HORN, keysAllowed != 0);
    car->inputs[INPUT_HORN] = horn ? uint16_t(ProfileHornType() % CAR_HORN_SOUNDS + 1) : 0;
}
