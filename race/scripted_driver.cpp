// The scripted driver: a pursuit of the path node ahead, a speed band or a
// speed plan from the path's bends, and gear shifts by the car's own
// choice of gear through the shift inputs.
#include "race/scripted_driver.h"

#include <algorithm>
#include <cmath>

#include "car/car.h"
#include "race/services.h"
#include "world/path.h"

namespace {

constexpr float kFix = 65536.0f;
// The node search moves on at most this many nodes a call.
constexpr int kMostNodesACall = 8;
// The curvature of a node is measured over the path this far (m) on each
// side: longer than the node spacing, shorter than a bend.
constexpr float kCurvatureReach = 10.0f;
// A straighter path than this radius (m) has no limit of its own.
constexpr float kStraightCurvature = 1.0f / 2000.0f;
// Speed control against the plan: full throttle from this far below the
// planned speed (m/s), the brake from this far above it, fully this much
// farther above.
constexpr float kFullThrottleBelow = 2.0f;
constexpr float kBrakeAbove = 0.5f, kFullBrakeAbove = 4.0f;
// A shift control is held this many calls; the next shift is chosen this
// many calls later: long after an up-shift, while the car pulls in the new
// gear, short after a down-shift, so that a braking car goes down through
// its gears.
constexpr int kPressCalls = 3;
constexpr int kWaitAfterUp = 60, kWaitAfterDown = 15;
// Pedal axes: a 5 % dead zone, then 90 % of the travel (the clutch's full
// at 65 %), as the controls read them.
constexpr float kDeadZone = 0.05f, kPedalTravel = 0.9f, kClutchTravel = 0.6f;

float Travel(float value, float travel) { return value > 0.0f ? kDeadZone + travel * value : 0.0f; }

}  // namespace

void ScriptedDriver::Plan(const TrackPath* path) {
    plan.clear();
    const ScriptedDriverSettings& s = settings;
    if (!path || path->mainCount < 3 || !(s.cornerAcceleration > 0.0f)) return;
    const int n = path->mainCount;
    auto x = [&](int i) { return path->mainNodes[(i % n + n) % n].x / kFix; };
    auto y = [&](int i) { return path->mainNodes[(i % n + n) % n].y / kFix; };
    auto gap = [&](int i, int j) { return std::hypot(x(j) - x(i), y(j) - y(i)); };
    plan.assign(static_cast<size_t>(n), s.topSpeed);
    for (int i = 0; i < n; ++i) {
        // The chords to the nodes kCurvatureReach behind and ahead, and the
        // turn between them over half their length.
        int back = i - 1, ahead = i + 1;
        while (back > i - n / 2 && gap(back, i) < kCurvatureReach) --back;
        while (ahead < i + n / 2 && gap(i, ahead) < kCurvatureReach) ++ahead;
        const float ax = x(i) - x(back), ay = y(i) - y(back), bx = x(ahead) - x(i), by = y(ahead) - y(i);
        const float la = std::hypot(ax, ay), lb = std::hypot(bx, by);
        if (!(la > 0.0f) || !(lb > 0.0f)) continue;
        const float turn = std::fabs(std::atan2(ax * by - ay * bx, ax * bx + ay * by));
        const float curvature = 2.0f * turn / (la + lb);
        if (curvature > kStraightCurvature)
            plan[size_t(i)] = std::min(s.topSpeed, std::sqrt(s.cornerAcceleration / curvature));
    }
    // Braking: no node faster than the next allows within the deceleration,
    // twice round so that the braking before the finish line reaches back.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = n - 1; i >= 0; --i) {
            const int next = (i + 1) % n;
            const float v = plan[size_t(next)];
            plan[size_t(i)] =
                std::min(plan[size_t(i)], std::sqrt(v * v + 2.0f * s.brakeDeceleration * gap(i, next)));
        }
    }
}

void ScriptedDriver::Think(const TrackPath* path, bool go) {
    const ScriptedDriverSettings& s = settings;
    steer = throttle = clutch = 0.0f;
    brake = go ? 0.0f : 1.0f;
    shiftUp = shiftDown = false;
    if (!go || !car || !path || path->mainCount <= 0) return;
    const int n = path->mainCount;
    const float x = car->referencePosition.x / kFix, y = car->referencePosition.y / kFix;
    auto dist2 = [&](int i) {
        const PathNode& p = path->mainNodes[i];
        const float dx = p.x / kFix - x, dy = p.y / kFix - y;
        return dx * dx + dy * dy;
    };
    if (node < 0 || node >= n) {
        node = 0;
        for (int i = 1; i < n; ++i)
            if (dist2(i) < dist2(node)) node = i;
    }
    for (int k = 0; k < kMostNodesACall && dist2((node + 1) % n) < dist2(node); ++k) node = (node + 1) % n;

    // Steering: the heading error to the aim point.
    const float reach = s.aimDistance + s.aimTime * car->speed;
    int aim = node;
    for (int k = 0; k < n && dist2(aim) < reach * reach; ++k) aim = (aim + 1) % n;
    const PathNode& t = path->mainNodes[aim];
    const float dx = t.x / kFix - x, dy = t.y / kFix - y;
    const float fx = car->orientation.m[0][1], fy = car->orientation.m[1][1];
    const float angle = std::atan2(fx * dy - fy * dx, fx * dx + fy * dy);  // + to the left
    steer = std::fmax(-1.0f, std::fmin(1.0f, -angle * s.steerGain));

    // Speed.
    const float v = car->speed;
    if (plan.size() == size_t(n)) {
        int at = node;
        for (int k = 0; k < n && dist2(at) < (s.planAhead * v) * (s.planAhead * v); ++k) at = (at + 1) % n;
        const float e = plan[size_t(at)] - v;
        if (e > 0.0f)
            throttle = std::fmin(1.0f, e / kFullThrottleBelow);
        else if (-e > kBrakeAbove)
            brake = std::fmin(1.0f, (-e - kBrakeAbove) / (kFullBrakeAbove - kBrakeAbove));
    } else if (v < s.speedLow) {
        throttle = s.throttle;
    } else if (v > s.speedHigh) {
        brake = s.brake;
    }

    // Gears: the car's own choice, one press at a time; off the throttle
    // while the lever waits for the clutch.
    if (s.topGear == 0) return;
    if (car->gear != car->selectedGear) throttle = 0.0f;
    if (pressLeft > 0) {
        --pressLeft;
        shiftUp = pressDirection > 0;
        shiftDown = pressDirection < 0;
        return;
    }
    if (shiftWait > 0) {
        --shiftWait;
        return;
    }
    int want = 0;
    if (car->selectedGear < 2) {
        want = 1;
    } else {
        const float w = std::fmax(car->engine.engineSpeed, std::fabs(car->GetDriveRatio()));
        const int d = car->AutoShiftDecision(w);
        if (d == 2 && car->selectedGear < s.topGear) want = 1;
        if (d == 1) want = -1;
    }
    if (want == 0) return;
    shiftUp = want > 0;
    shiftDown = want < 0;
    pressDirection = want;
    pressLeft = kPressCalls - 1;
    shiftWait = want > 0 ? kWaitAfterUp : kWaitAfterDown;
}

void ScriptedDriver::ApplyInputs() const {
    car->inputs[INPUT_STEER] = static_cast<uint16_t>(std::lrint(steer * 32767.0f) + 32768);
    car->inputs[INPUT_THROTTLE] = static_cast<uint16_t>(std::lrint(throttle * 65535.0f));
    car->inputs[INPUT_BRAKE] = static_cast<uint16_t>(std::lrint(brake * 65535.0f));
    car->inputs[INPUT_CLUTCH] = static_cast<uint16_t>(std::lrint(clutch * 65535.0f));
    car->inputs[INPUT_SHIFT_UP] = shiftUp ? 1 : 0;
    car->inputs[INPUT_SHIFT_DOWN] = shiftDown ? 1 : 0;
}

void ScriptedDriver::ToController() const {
    const float pedals[3] = {Travel(throttle, kPedalTravel), Travel(brake, kPedalTravel),
                             Travel(clutch, kClutchTravel)};
    HoldScriptedController(steer, pedals, shiftUp, shiftDown);
}
