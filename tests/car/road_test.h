#pragma once
// A road tester's runs of a generated car on the flat ground plane, with
// the automatic clutch and gears: full throttle from rest (0-100 and
// 0-200 km/h, the launch, top speed and its gear), a 40 m circle at the
// grip limit (steady lateral g) and a full stop from 100 km/h (distance and
// how long the wheels were locked). The car tests hold each kind of car to
// its bands and the road-test benchmark prints the figures of every car.
#include <cmath>
#include <memory>

#include "car/car.h"
#include "car/car_fixture.h"
#include "devices/controls.h"

namespace roadtest {

constexpr float kStep = 0.01f;  // s, the world step
constexpr float kKmh = 1.0f / 3.6f;
constexpr float kG = 9.81f;
constexpr float kRpmPerRadS = 60.0f / (2.0f * 3.14159265f);
constexpr uint32_t kAutomaticGears = 1u << 3;
constexpr uint32_t kAutomaticClutch = 1u << 9;
constexpr float kCircleRadius = 40.0f;  // m

// The kind of car by its drive and class, for the tables.
inline const char* KindName(const Car* car) {
    if (car->drivenAxles == 3) return "4wd";
    if (car->drivenAxles == 2) return "fwd";
    return car->vehicleClass == 4 ? "form" : "rwd";
}

inline std::unique_ptr<Car> Load(const char* code) { return std::unique_ptr<Car>(carfx::LoadCar(code)); }

// The car alone on the ground plane, settled on its springs, engine
// running, first gear in, the automatic clutch and gears on.
struct Run {
    Car* car;
    carfx::Scene scene;
    explicit Run(Car* c, uint32_t aids = kAutomaticClutch | kAutomaticGears) : car(c) {
        scene.list.Add(car);
        scene.Step(100);
        car->ApplyPlayerAids(aids);
        car->inputs[INPUT_IGNITION] = 1;
        car->UpdateStarter();
        car->inputs[INPUT_IGNITION] = 0;
        car->UpdateStarter();
        car->gear = car->selectedGear = 2;
    }
    float X() const { return car->referencePosition.x / 65536.0f; }
    float Y() const { return car->referencePosition.y / 65536.0f; }
    void Pedals(float throttle, float brake, float clutch) {
        car->inputs[INPUT_THROTTLE] = static_cast<uint16_t>(std::lround(throttle * 65535.0f));
        car->inputs[INPUT_BRAKE] = static_cast<uint16_t>(std::lround(brake * 65535.0f));
        car->inputs[INPUT_CLUTCH] = static_cast<uint16_t>(std::lround(clutch * 65535.0f));
    }
    void Step() { scene.Step(); }
};

// How the car leaves the line at full throttle: the mean engine speed
// while the clutch slips with the engine above 1.25 times idle (where the
// automatic clutch begins to let it in), and how long the clutch slips
// from the first step the car rolls in gear until it is fully home.
struct Launch {
    float rpm = 0.0f;
    float seconds = 0.0f;
};

// Watches a car leave the line, every dt seconds.
class LaunchWatch {
public:
    void Step(const Car& car, float dt = kStep) {
        if (!slipping_ || car.gear < 2 || car.speed <= kRolling) return;  // in a forward gear, rolling
        if (car.engine.clutchPedal <= kClutchHome) {
            slipping_ = false;
            return;
        }
        seconds_ += dt;
        if (car.engine.engineSpeed >= kBiting * car.engine.idleSpeed) {
            rpm_ += car.engine.engineSpeed * kRpmPerRadS;
            ++bitingSteps_;
        }
    }
    Launch Result() const {
        Launch l;
        l.seconds = seconds_;
        l.rpm = bitingSteps_ ? rpm_ / bitingSteps_ : 0.0f;
        return l;
    }

private:
    static constexpr float kRolling = 0.1f;      // m/s
    static constexpr float kClutchHome = 0.05f;  // pedal travel
    static constexpr float kBiting = 1.25f;      // of idle
    bool slipping_ = true;
    float rpm_ = 0.0f, seconds_ = 0.0f;
    int bitingSteps_ = 0;
};

// The engine speed (rpm) at which the automatic clutch is fully home at
// full throttle: two thirds of the speed of the engine's maximum torque,
// at least 1.5 times idle.
inline float ClutchAidRpm(const Car& car) {
    return std::fmax(0.667f * car.engine.maxTorqueSpeed, 1.5f * car.engine.idleSpeed) * kRpmPerRadS;
}

struct Acceleration {
    float to100 = 0.0f, to200 = 0.0f;  // s; 0 when not reached
    float topSpeed = 0.0f;             // km/h
    int topGear = 0;                   // forward gear number (1 = first)
    Launch launch;
};

// Full throttle from rest until the speed no longer grows (at most 150 s).
inline Acceleration Accelerate(Car* car) {
    Run run(car);
    Acceleration a;
    LaunchWatch launch;
    float best = 0.0f;
    int bestStep = 0;
    constexpr int kSteps = 15000;
    constexpr int kStillGrowingSteps = 800;  // 8 s without a new best ends the run
    for (int step = 1; step <= kSteps; ++step) {
        run.Pedals(1.0f, 0.0f, 0.0f);
        run.Step();
        launch.Step(*car);
        const float t = step * kStep;
        if (a.to100 == 0.0f && car->speed >= 100.0f * kKmh) a.to100 = t;
        if (a.to200 == 0.0f && car->speed >= 200.0f * kKmh) a.to200 = t;
        if (car->speed > best + 0.05f * kKmh) {
            best = car->speed;
            bestStep = step;
            a.topGear = car->gear - 1;
        }
        if (step - bestStep > kStillGrowingSteps) break;
    }
    a.topSpeed = best / kKmh;
    a.launch = launch.Result();
    return a;
}

// Steady lateral acceleration in g on a circle of kCircleRadius, driven
// anticlockwise at a slowly rising speed in a gear the tester holds (he
// changes up only near the rev limiter): the steering holds the circle by
// the yaw rate, the throttle holds the speed. The figure is the best mean
// over a second in which the car kept within 1 m of the circle, steadily
// (the lateral acceleration varying by less than 0.015 g) and in one gear.
inline float CircleLateralG(Car* car) {
    Run run(car, kAutomaticClutch);
    const float R = kCircleRadius;
    const float cx = -R, cy = 0.0f;  // the car starts at (0, 0) heading +y
    const float lock = car->setup ? car->setup->maxSteeringLock * 3.14159265f / 180.0f : 0.5f;
    constexpr float kRampRate = 0.02f;      // g per s of the lateral acceleration asked for
    constexpr float kYawGain = 2.0f;        // rad of steer per rad/s of yaw-rate error, per s
    constexpr float kRadiusGain = 0.05f;    // rad/s of yaw rate per m off the circle
    constexpr float kHeadingGain = 1.0f;    // rad/s of yaw rate per rad of heading error
    constexpr float kChangeUpShare = 0.9f;  // of the engine's maximum speed
    constexpr int kWindow = 100;            // steps of the mean
    constexpr float kTolerance = 1.0f;      // m off the circle
    constexpr float kSteadiness = 0.015f;   // g of standard deviation
    constexpr int kNoBetterSteps = 1500;    // 15 s without a better mean ends the run
    float steer = 0.0f;                     // wheel angle asked for, rad (positive turns left)
    float lateralTarget = 0.4f;
    float throttle = 0.3f;
    float window[kWindow] = {};
    double sum = 0.0, sumSquares = 0.0;
    float best = 0.0f;
    int steady = 0, bestStep = 0;  // steps in a row on the circle in one gear
    uint8_t gear = car->gear;
    for (int step = 0; step < 12000; ++step) {
        const float dx = run.X() - cx, dy = run.Y() - cy;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float ex = dx / r, ey = dy / r;  // outward
        const float tx = -ey, ty = ex;         // anticlockwise tangent
        const float vt = car->velocity.x * tx + car->velocity.y * ty;
        const float vr = car->velocity.x * ex + car->velocity.y * ey;
        const float heading = std::atan2(vr, std::fabs(vt) + 0.1f);
        const float wantYaw = vt / R + kRadiusGain * (r - R) + kHeadingGain * heading;
        steer += kStep * kYawGain * (wantYaw - car->AxialComponent());
        steer = std::fmax(-lock, std::fmin(lock, steer));
        car->inputs[INPUT_STEER] = static_cast<uint16_t>(std::lround(32768.0f - steer / lock * 32767.0f));
        // Speed: a slowly learnt throttle plus a proportional part.
        const float target = std::sqrt(lateralTarget * kG * R);
        const float e = target - car->speed;
        throttle = std::fmax(0.0f, std::fmin(1.0f, throttle + kStep * 0.5f * e));
        run.Pedals(std::fmax(0.0f, std::fmin(1.0f, throttle + 0.5f * e)), 0.0f, 0.0f);
        // Up a gear near the rev limiter by the road speed (the engine races
        // while the clutch is down), once the last change is through.
        car->inputs[INPUT_SHIFT_UP] = !car->inputs[INPUT_SHIFT_UP] && car->gear == car->selectedGear &&
                                      car->engine.clutchPedal < 0.05f &&
                                      car->GetDriveRatio() > kChangeUpShare * car->engine.maxSpeed;
        run.Step();
        if (car->speed > 0.9f * target) lateralTarget += kStep * kRampRate;
        const float lateral = vt * vt / r / kG;
        if (std::fabs(r - R) > kTolerance || car->gear != gear) {
            gear = car->gear;
            steady = 0;
            // Off the circle for good, or turned round: the run is over.
            if (r - R > 4.0f * kTolerance || std::fabs(heading) > 0.6f) break;
            continue;
        }
        // The mean and spread of the last kWindow steps on the circle.
        const int slot = steady % kWindow;
        if (steady >= kWindow) {
            sum -= window[slot];
            sumSquares -= double(window[slot]) * window[slot];
        } else if (steady == 0) {
            sum = sumSquares = 0.0;
        }
        window[slot] = lateral;
        sum += lateral;
        sumSquares += double(lateral) * lateral;
        if (++steady < kWindow) continue;
        const float mean = float(sum / kWindow);
        const float variance = float(sumSquares / kWindow - double(mean) * mean);
        if (variance < kSteadiness * kSteadiness && mean > best) {
            best = mean;
            bestStep = step;
        }
        if (step - bestStep > kNoBetterSteps) break;  // the limit was found
    }
    return best;
}

struct Stop {
    float metres = 0.0f;
    float frontLocked = 0.0f, rearLocked = 0.0f;  // shares of the stop's time
};

// How far a wheel's tread lags behind the road, as a share of the speed.
inline float SlipRatio(const Car& car, const CarWheel& w) {
    return car.speed > 0.5f ? 1.0f - std::fabs(w.spinSpeed * car.axles[w.axleIndex].tyreRadius) / car.speed
                            : 0.0f;
}

// Up to 100 km/h at full throttle, then braking with the clutch down until
// the car stands: at a fixed pedal (threshold false), or, threshold true,
// as a skilled driver does without anti-lock brakes, the pedal eased
// whenever a wheel's slip passes its peak and pressed on below it.
inline Stop StopFromHundred(Car* car, float pedal = 1.0f, bool threshold = false) {
    Run run(car);
    Stop s;
    for (int step = 0; step < 6000 && car->speed < 100.0f * kKmh; ++step) {
        run.Pedals(1.0f, 0.0f, 0.0f);
        run.Step();
    }
    const float x0 = run.X(), y0 = run.Y();
    int steps = 0, front = 0, rear = 0;
    float brake = threshold ? 0.5f : pedal;
    constexpr float kLockedSlip = 0.9f;  // a wheel turning at a tenth of the road speed or less
    // The worst wheel's slip ratio over half its peak slip: the pedal is
    // eased above kEase and pressed on below kPress (the peak lies between).
    constexpr float kEase = 1.3f, kPress = 1.0f;
    while (car->speed > 0.05f && steps < 2000) {
        if (threshold) {
            // The slip ratio of the friction peak is about half the wheel's
            // peak slip (whose longitudinal part counts the ratio twice).
            float worst = 0.0f;
            for (int i = 0; i < car->wheelCount; ++i) {
                const CarWheel& w = car->wheels[i];
                if (w.peakSlip > 0.0f) worst = std::fmax(worst, SlipRatio(*car, w) / (0.5f * w.peakSlip));
            }
            if (worst > kEase)
                brake -= 0.03f;
            else if (worst < kPress)
                brake += 0.02f;
            brake = std::fmax(0.0f, std::fmin(1.0f, brake));
        }
        run.Pedals(0.0f, brake, 1.0f);
        run.Step();
        ++steps;
        bool f = false, r = false;
        for (int i = 0; i < car->wheelCount; ++i) {
            if (SlipRatio(*car, car->wheels[i]) < kLockedSlip) continue;
            (car->wheels[i].axleIndex ? f : r) = true;
        }
        front += f;
        rear += r;
    }
    const float dx = run.X() - x0, dy = run.Y() - y0;
    s.metres = std::sqrt(dx * dx + dy * dy);
    s.frontLocked = steps ? float(front) / steps : 0.0f;
    s.rearLocked = steps ? float(rear) / steps : 0.0f;
    return s;
}

// Without the anti-lock brakes the car may have.
inline void WithoutAntiLock(Car* car) {
    if (!car->setup) return;
    car->setup->flags = static_cast<uint8_t>(car->setup->flags & ~SETUP_ANTI_LOCK);
    car->ApplySetup(1);
}

}  // namespace roadtest
