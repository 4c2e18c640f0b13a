// The gearbox of the car step: the driver's shift inputs and the automatic
// gears choose the selected gear; the gearbox engages it by the rules of its
// type, with the clutch, throttle and ignition aids of the gear change.
//
// Gear order by gearbox type (gear index 0 reverse, 1 neutral, 2 first ...):
// - 1 H-pattern, shifted one gate at a time: reverse, neutral, first ...
//   Into a gear the lever goes only with the clutch down: the car runs in
//   neutral until the clutch pedal is pressed far enough (the clutch hold
//   of the gear aids presses it by itself).
// - 2 motorbike: first, neutral, second ...; neutral is found from first
//   only when nearly stopped, and there is no reverse.
// - 3, 4 sequential, 5 paddle shift: reverse, neutral, first ...; first
//   goes down into neutral and neutral into reverse only at low speed.
// These boxes change at once, without the clutch.
#include <algorithm>
#include <cmath>

#include "car/car.h"

namespace {

// Clutch pedal travel at which an H-pattern lever goes into its gear.
constexpr float kLeverClutch = 0.8f;
// A motorbike finds neutral from first only below this speed (m/s).
constexpr float kMotorbikeNeutralSpeed = 2.0f;
// A sequential box goes from first to neutral, and from neutral to
// reverse, only below this speed (m/s).
constexpr float kSequentialNeutralSpeed = 5.0f;
// The automatic gears wait this many steps after a change before they
// choose again: long after an up-shift, while the car pulls in the new
// gear, short after a down-shift, so that a braking car can go down
// through the gears.
constexpr uint8_t kAutoUpShiftHold = 100;
constexpr uint8_t kAutoDownShiftHold = 20;
// The automatic gears pull away from neutral with more throttle than this.
constexpr float kAutoPullAwayThrottle = 0.1f;

constexpr int kReverse = 0, kNeutral = 1, kFirst = 2;

// The place of a gear in the gearbox's order, bottom first: neutral lies
// above reverse, and on a motorbike between first and second.
int GearRank(uint32_t gearboxType, int gear) {
    if (gearboxType == 2 && gear == kNeutral) return kFirst;
    if (gearboxType == 2 && gear == kFirst) return kNeutral;
    return gear;
}

}  // namespace

int Car::NextGear(int direction) const {
    const int g = selectedGear;
    const int top = std::min<int>(gearCount, CAR_GEARS) - 1;
    const bool up = direction > 0;
    switch (gearboxType) {
        case 2:
            if (up) {
                if (g == kFirst) return speed < kMotorbikeNeutralSpeed ? kNeutral : std::min(kFirst + 1, top);
                if (g <= kNeutral) return std::min(kFirst + 1, top);
                return std::min(g + 1, top);
            }
            if (g == kNeutral || g == kFirst + 1) return kFirst;
            return g > kFirst + 1 ? g - 1 : g;
        case 3:
        case 4:
        case 5:
            if (up) return std::min(g + 1, top);
            if (g <= kFirst && speed >= kSequentialNeutralSpeed) return g;
            return std::max(g - 1, kReverse);
        default:
            // The H-pattern, one gate at a time.
            return up ? std::min(g + 1, top) : std::max(g - 1, kReverse);
    }
}

bool Car::ShiftInProgress(bool up) const {
    return (shiftState &
            (up ? SHIFT_UP_HELD | SHIFT_UP_UNDER_WAY : SHIFT_DOWN_HELD | SHIFT_DOWN_UNDER_WAY)) != 0;
}

void Car::SelectGear(int target) {
    if (target < 0 || target >= CAR_GEARS || target == selectedGear) return;
    const bool up = GearRank(gearboxType, target) > GearRank(gearboxType, selectedGear);
    // Only a change from one forward gear to another has revs to match.
    const bool forward = selectedGear >= kFirst && target >= kFirst;
    selectedGear = static_cast<uint8_t>(target);
    shiftState = static_cast<uint8_t>((shiftState & (SHIFT_UP_HELD | SHIFT_DOWN_HELD)) |
                                      (up ? SHIFT_UP_UNDER_WAY : SHIFT_DOWN_UNDER_WAY));
    if (target == kNeutral) return;
    // The gear aids: the clutch held through the change, and the throttle
    // lifted on the way up (until the engine has come down to the new
    // gear's speed) or blipped on the way down.
    if (aids[1] || (gearboxType == 1 && aids[3])) shiftTimers[0] = shiftTimes[0];
    if (aids[0] && forward) {
        if (up) {
            shiftTimers[1] = shiftTimes[1];
            revMatchCut = 1;
        } else {
            shiftTimers[3] = shiftTimes[2];
        }
    }
    // This box cuts the ignition through an up-shift by itself.
    if (gearboxType == 4 && up && forward) shiftTimers[2] = shiftTimes[1];
}

int Car::AutoShiftRequest() {
    if (autoShiftHold) {
        --autoShiftHold;
        return -1;
    }
    if (gear != selectedGear) return -1;
    int request = -1;
    if (gear == kNeutral) {
        // Away into first.
        if (inputs[INPUT_THROTTLE] / 65535.0f > kAutoPullAwayThrottle) request = kFirst;
    } else if (gear >= kFirst) {
        const int d = AutoShiftDecision(std::max(engine.engineSpeed, std::fabs(GetDriveRatio())));
        if (d == 1) request = NextGear(-1);
        if (d == 2) request = NextGear(1);
    }
    if (request < 0 || request == selectedGear) return -1;
    autoShiftHold = GearRank(gearboxType, request) > GearRank(gearboxType, gear) ? kAutoUpShiftHold
                                                                                 : kAutoDownShiftHold;
    return request;
}

void Car::StepGearbox() {
    const uint8_t held = static_cast<uint8_t>((inputs[INPUT_SHIFT_UP] ? SHIFT_UP_HELD : 0) |
                                              (inputs[INPUT_SHIFT_DOWN] ? SHIFT_DOWN_HELD : 0));
    const uint8_t pressed = static_cast<uint8_t>(held & ~shiftState);
    shiftState = static_cast<uint8_t>((shiftState & (SHIFT_UP_UNDER_WAY | SHIFT_DOWN_UNDER_WAY)) | held);
    int request = -1;
    // Both pressed at once ask for nothing.
    if (pressed == SHIFT_UP_HELD)
        request = NextGear(1);
    else if (pressed == SHIFT_DOWN_HELD)
        request = NextGear(-1);
    if (aids[2]) {
        const int automatic = AutoShiftRequest();
        if (request < 0) request = automatic;
    }
    if (request >= 0) SelectGear(request);

    // Engaging the selected gear.
    if (selectedGear >= std::min<uint32_t>(gearCount, CAR_GEARS)) selectedGear = kNeutral;
    if (gear == selectedGear) {
        shiftState = static_cast<uint8_t>(shiftState & (SHIFT_UP_HELD | SHIFT_DOWN_HELD));
        return;
    }
    if (gearboxType == 1 && selectedGear != kNeutral && engine.clutchPedal < kLeverClutch) {
        gear = kNeutral;  // out of the old gate; the new one waits for the clutch
        return;
    }
    gear = selectedGear;
    shiftState = static_cast<uint8_t>(shiftState & (SHIFT_UP_HELD | SHIFT_DOWN_HELD));
}
