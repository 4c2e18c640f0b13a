// The car step: controls into pedals, clutch and steering with the driving
// aids, the aerodynamic forces, then the engine, drivetrain, wheels and body
// in 20 sub-steps (one coarse step in simplified physics); and the
// drivetrain and steering operations of each sub-step.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fixmath.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "car/car.h"
#include "car/services.h"
#include "car/vecops.h"
#include "car/vehicleclass.h"

using namespace vecops;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kPedalSlew = 0.2f;        // largest change of a pedal per step
constexpr int kRecordTimeoutSteps = 150;  // a remote car without records
constexpr float kHandbrakeHold = 0.1f;    // the parked handbrake stays on above this
constexpr float kHandbrakeClutch = 0.9f;
constexpr float kAeroMinSpeedSquared = 0.001f;
constexpr float kWallAccelerationSquared = 3600.0f;  // (m/s^2)^2 of a wall hit
constexpr float kPitLimiterBand = 0.125f;            // share of the limit over which the throttle fades
constexpr float kKmhToMs = 0.2777778f;
constexpr int kInvalidKeySound = 3;  // the interface sound of a refused switch
// A car at rest this long (steps) goes to sleep: slower than this and not
// turning, with the engine stopped and no pedal pressed.
constexpr int kStillStepsToSleep = 100;
constexpr float kStillSpeed = 0.05f;
constexpr float kStillTurnRate = 0.05f;
// An engine slower than this (rad/s) has stopped turning.
constexpr float kStillEngineSpeed = 1.0f;
// The anti-lock pass and the brake-lock aid.
constexpr float kAbsMinSpeed = 5.0f;
constexpr float kBrakeLimiterTime = 0.2f;

float Approach(float value, float target, float step) {
    if (target > value + step) return value + step;
    if (target < value - step) return value - step;
    return target;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

}  // namespace

// ---- steering -------------------------------------------------------------------

namespace {

void TurnDirection(Car* c) {
    const float a = c->steer[0];
    if (a > 1e-5f) {
        c->turnDirection = 1;
        c->turnRadius = c->wheelbase / std::tan(a);
    } else if (a < -1e-5f) {
        c->turnDirection = 2;
        c->turnRadius = c->wheelbase / std::tan(-a);
    } else {
        c->turnDirection = 0;
    }
}

}  // namespace

void Car::StepSteering(float h) {
    const float lock = setup ? setup->maxSteeringLock * kPi / 180.0f : 0.0f;
    float& angle = steer[0];
    float& rate = steer[2];
    if (vehicleClass == 0 && speed > 2.0f) {
        const Vec3f X = Column(orientation, 0), Y = Column(orientation, 1);
        const float p = Dot(Y, angularVelocity);
        const float dp = p - bikeRollRate;
        bikeRollRate = p;
        const float k = 2.5f / std::sqrt(speed);
        const float e = X.z - k * p - 0.5f * k * k * dp / h - 2.0f * steerTargets[2] / lock;
        angle = std::clamp(angle + e * k * 0.01f / speed, -lock, lock);
    } else {
        rate += h *
                ((steerTargets[2] - angle) * steeringStiffness - (rate - steer[3]) * steeringDamping +
                 steeringTorque) /
                steeringInertia;
        angle += rate * h;
        if (angle < -lock) {
            angle = -lock;
            rate = 0.0f;
        } else if (angle > lock) {
            angle = lock;
            rate = 0.0f;
        }
    }
    TurnDirection(this);
}

void Car::SetSteeringDirect() {
    steer[0] = steerTargets[2];
    steer[2] = 0.0f;
    TurnDirection(this);
}

// ---- drivetrain ---------------------------------------------------------------------

float Car::GetDriveRatio() const {
    const float r = axles[0].tyreRadius;
    return r > 0.0f ? speed * engine.engagement / r : 0.0f;
}

void Car::UpdateABS(float dt) {
    if (brake == 0.0f) {
        absReference = 0.0f;
        std::memset(absRelease, 0, sizeof absRelease);
        return;
    }
    if (absReference != 0.0f) absReference = std::max(2.0f * 9.81f * dt, 0.0f);
    float r[CAR_MAX_WHEELS] = {};
    for (int i = 0; i < wheelCount; ++i) {
        r[i] = std::fabs(wheels[i].spinSpeed * axles[wheels[i].axleIndex & 1].tyreRadius);
        absReference = std::max(absReference, r[i]);
    }
    for (int i = 0; i < wheelCount && i < 4; ++i) {
        if (absReference > kAbsMinSpeed && 0.8f * absReference > r[i])
            absRelease[i] = 100;
        else if (absRelease[i])
            absRelease[i] = static_cast<uint8_t>(absRelease[i] > 20 ? absRelease[i] - 20 : 0);
    }
}

void Car::CheckBrakeLock() {
    if (shiftTimers[4] != 0.0f || speed <= kAbsMinSpeed) return;
    bool flagged[2] = {true, true};
    for (int i = 0; i < wheelCount; ++i) {
        const CarWheel& w = wheels[i];
        if (w.inContact && w.combinedSlip < 2.0f * w.loosePeakSlip) flagged[w.axleIndex & 1] = false;
    }
    if (flagged[0] || flagged[1]) shiftTimers[4] = kBrakeLimiterTime;
}

int Car::AutoShiftDecision(float w) const {
    const float b = (engine.flags & ENGINE_TURBO) ? engine.maxBoost + 1.0f : 1.0f;
    auto P = [&](float x) {
        return (CarEngine::Torque(&engine, x) * b + CarEngine::FrictionTorque(&engine, x)) * x;
    };
    if (0.75f * engine.idleSpeed > w && gear > 2 && engine.throttle > 0.5f) return 1;
    if (gear == 1 || engine.clutchPedal > 0.75f) return 0;
    if (gear >= 2 && gear + 1u < gearCount && w > engine.maxPowerSpeed) {
        if (engine.clutchPedal > 0.05f) return 0;
        for (int i = 0; i < wheelCount; ++i) {
            const CarWheel& wh = wheels[i];
            if (wh.driven && (wh.combinedSlip > wh.loosePeakSlip || !wh.inContact)) return 0;
        }
        if (w > 0.99f * engine.maxSpeed) return 2;
        return P(w * gearRatios[gear + 1] / gearRatios[gear]) > P(w) ? 2 : 0;
    }
    if (gear < 3 || w >= engine.maxPowerSpeed) return 0;
    const float w2 = w * gearRatios[gear - 1] / gearRatios[gear];
    return (P(w2) > P(w) && w2 < engine.maxPowerSpeed) ? 1 : 0;
}

void Car::SplitDriveTorque(float h) {
    const float total = driveSplit[0] * engine.clutchTorque * engine.engagement;
    float A[2] = {0.0f, 0.0f};
    if (gear != 1) {
        if (drivenAxles == 1)
            A[0] = total;
        else if (drivenAxles == 2)
            A[1] = total;
        else if (drivenAxles == 3) {
            A[0] = 0.5f * total * driveSplit[1];
            A[1] = 0.5f * total * driveSplit[2];
            if (setup && setup->centreDiffType == 1 && axles[0].present && axles[1].present) {
                const float m0 = 0.5f * (axles[0].wheels[0]->spinSpeed + axles[0].wheels[1]->spinSpeed);
                const float m1 = 0.5f * (axles[1].wheels[0]->spinSpeed + axles[1].wheels[1]->spinSpeed);
                const float d = (m1 - m0) * setup->centreViscousTorque;
                A[0] += d;
                A[1] -= d;
            }
        }
    }
    for (int a = 0; a < 2; ++a) {
        CarAxle& ax = axles[a];
        const CarSetupAxle& S = a ? setup->front : setup->rear;
        if (!ax.present) {
            if (ax.wheels[0]) ax.wheels[0]->driveTorque = A[a];
            continue;
        }
        CarWheel& L = *ax.wheels[0];
        CarWheel& R = *ax.wheels[1];
        L.preloadForce = (R.compression - L.compression) * S.antiRollStiffness;
        R.preloadForce = -L.preloadForce;
        if (!L.driven) {
            L.driveTorque = R.driveTorque = 0.0f;
            continue;
        }
        const float T = 0.5f * A[a];
        if (S.diffType == DIFF_VISCOUS) {
            const float v = (R.spinSpeed - L.spinSpeed) * S.viscousTorque;
            L.driveTorque = T + v;
            R.driveTorque = T - v;
        } else if (S.diffType == DIFF_CLUTCH_PACK) {
            float d = T >= 0.0f ? S.lockingPower * T * 0.01f : S.lockingCoast * T * -0.01f;
            if (S.diffPreload) d += S.diffPreload * 5.0f;
            CarWheel& fast = L.spinSpeed > R.spinSpeed ? L : R;
            CarWheel& slow = L.spinSpeed > R.spinSpeed ? R : L;
            const float cap = (fast.spinSpeed - slow.spinSpeed) * fast.spinInertia * 0.5f / h;
            d = std::min(d, cap);
            fast.driveTorque = T - d;
            slow.driveTorque = T + d;
        } else {
            L.driveTorque = R.driveTorque = T;
        }
    }
}

void Car::UpdateWheels(float h, int simplifiedPass, float gravity) {
    int driven = 0;
    for (int i = 0; i < wheelCount; ++i) driven += wheels[i].driven ? 1 : 0;
    const float invN = driven > 0 ? 1.0f / static_cast<float>(driven) : 0.0f;
    steeringTorque = 0.0f;
    SplitDriveTorque(h);

    float driveSum = 0.0f;
    const float parallel = setup ? setup->parallelSteer * 0.01f : 0.0f;
    // What every wheel's step takes alike; each wheel adds its hub and brake.
    WheelStepInput in;
    in.orientation = orientation;
    in.dt = h;
    in.invDt = 1.0f / h;
    in.gravity = gravity;
    in.mode = simplifiedPass ? WHEEL_STEP_COARSE : WHEEL_STEP_FULL;
    in.remote = remote != 0;
    in.resimulating = SteppingRemoteCar != 0;
    in.car = this;
    // The wheels step together (CarWheel::StepAll), a group at a time: what
    // comes before a wheel's step reads nothing another wheel's step writes,
    // and what comes after reads only the wheel's own spin.
    constexpr int kGroup = CarWheel::kStepTogether;
    CarWheel* group[kGroup];
    const CarAxle* groupAxles[kGroup];
    WheelStepInput inputs[kGroup];
    Vec3f loads[kGroup];
    for (int first = 0; first < wheelCount; first += kGroup) {
        const int n = std::min(kGroup, wheelCount - first);
        for (int g = 0; g < n; ++g) {
            const int i = first + g;
            CarWheel& w = wheels[i];
            const CarAxle& ax = axles[w.axleIndex & 1];
            if (w.suspensionType != SUSPENSION_RIGID && !simplifiedPass) CarWheel::AdvanceCompression(&w, &ax, h);
            if (w.axleIndex == 0) {
                w.steerAngle = 0.0f;
            } else if (w.side == 0.0f) {
                w.steerAngle = steer[0];
            } else {
                const float lateral = w.hubPosition.x;
                float a = 0.0f;
                if (turnDirection == 1)
                    a = std::atan(wheelbase / (turnRadius + lateral));
                else if (turnDirection == 2)
                    a = -std::atan(wheelbase / (turnRadius - lateral));
                w.steerAngle = (1.0f - parallel) * a + parallel * steer[0];
            }
            w.steerAngle += w.toeOffset * w.side;

            float b = brake * w.brakeTorque + 0.1f;
            if (i < 4) b += wheelBrakeAdd[i] * w.brakeTorque * 0.01f;
            if (i < 4 && absRelease[i]) b = (100 - absRelease[i]) * brake * w.brakeTorque * 0.01f + 0.1f;
            if (w.axleIndex == 0 && setup) b += handbrake * setup->maxBrakeTorque;

            loads[g] = Vec3f{0.0f, 0.0f, 0.0f};
            if (carFlags & 0x2000) loads[g] = Scale(aero[w.axleIndex & 1].verticalPart, 0.5f);
            std::memcpy(&inputs[g], &in, sizeof in);
            inputs[g].hubPoint = Add(Mul(orientation, w.hubPosition), originOffset);
            inputs[g].brakeTorque = b;
            group[g] = &w;
            groupAxles[g] = &ax;
        }
        CarWheel::StepAll(n, group, groupAxles, inputs, loads, simplifiedPass ? nullptr : &steeringTorque);
        for (int g = 0; g < n; ++g) {
            const CarWheel& w = *group[g];
            if (w.driven) driveSum += (w.axleIndex ? driveSplit[2] : driveSplit[1]) * w.angleStep;
        }
    }
    steeringTorqueMean += steeringTorque;

    for (int a = 0; a < 2; ++a) {
        if (!diffActive[a] || !axles[a].present) continue;
        CarWheel& L = *axles[a].wheels[0];
        CarWheel& R = *axles[a].wheels[1];
        const float spin = 0.5f * (L.spinSpeed + R.spinSpeed);
        const float step = 0.5f * (L.angleStep + R.angleStep);
        L.spinSpeed = R.spinSpeed = spin;
        L.angleStep = R.angleStep = step;
        float angle = L.rotationAngle + step;
        if (angle > 32.0f * kPi)
            angle -= 64.0f * kPi;
        else if (angle < -32.0f * kPi)
            angle += 64.0f * kPi;
        L.rotationAngle = R.rotationAngle = angle;
    }

    const float s = driveSum * invN;
    clutchShaftSpeed[0] = std::fabs(s * finalDrive / h);
    if (gear == 1) {
        engine.clutchAngle = engine.crankAngle;
        return;
    }
    const float g = s * engine.engagement;
    engine.clutchAngle += g;
    clutchShaftSpeed[1] = g / h;
    if (simplifiedPass && engine.clutchPedal < 0.5f) {
        engine.crankAngle += g;
        engine.engineSpeed = std::max(g / h, 0.0f);
    }
}

// ---- the step ---------------------------------------------------------------------

namespace {

// Skid marks: a trace only above this intensity, in points this far apart
// (m), and half as wide as the patch by its rolling direction (0.6 of 16.16).
constexpr float kSkidMinIntensity = 0.0625f;
constexpr float kSkidMinGap = 0.02f;
constexpr float kSkidHalfWidthScale = 39321.6f;
constexpr int32_t kSkidLift = 1024;  // 1/64 m above the ground

void EndStrip(CarWheel* w) {
    if (w->skidStrip >= 0) EndSkidMarkStrip(w->skidStrip);
    w->skidStrip = -2;
}

}  // namespace

// Tyre smoke: grey, from a tread surface hotter than twice its optimum;
// otherwise dust, from a sliding wheel on dusty ground.
constexpr Colour kTyreSmokeColour{200, 200, 200, 0};
constexpr float kTyreSmokeScale = 6553.6f;  // smoke drifts off at a tenth of the car's speed
constexpr float kDustScale = 65536.0f;      // dust is thrown at the full speed
constexpr int32_t kSmokeSize = 0x199A;      // 0.1 m

void Car::PuffTyreSmoke(int index) {
    CarWheel& w = wheels[index];
    const CarAxle& ax = axles[w.axleIndex & 1];
    const int segment = remote ? 0 : RoundToInt32(w.rotationAngle * 16.0f * 0.5f / kPi) & 15;
    float hottest = -1e9f;
    for (int s = 0; s < TYRE_STRIPS; ++s)
        hottest = std::max(hottest, SurfaceTemperature(&w, &ax, segment, s) - 273.15f);
    const int type = ax.tyreType >= 0 && ax.tyreType < TYRE_TYPE_COUNT ? ax.tyreType : 0;
    const float lim = 2.0f * TyreTypeTable[type].optimumTemperature;
    Colour colour = kTyreSmokeColour;
    float scale = kTyreSmokeScale;
    if (hottest > lim) {
        colour.flags = static_cast<uint8_t>(std::min(RoundToInt32(hottest * 255.0f / lim) - 255, 128));
    } else if (w.skidValue > w.peakSlip && MaterialDustColour(w.groundProbe.material, &colour)) {
        // Dust from a sliding wheel on dusty ground, in the ground's colour.
        colour.flags = 255;
        scale = kDustScale;
    } else {
        return;
    }
    int32_t& counter = smokeCounters[index < CAR_MAX_WHEELS ? index : 0];
    ++counter;
    const float lod = Options.dustLod > 0.0f ? Options.dustLod : 1.0f;
    const int n = std::max(1, RoundToInt32(4.0f / lod));
    if (counter % n != 0) return;
    const int32_t L = counter * RoundToInt32(2400.0f / static_cast<float>(4 * n));
    if (counter >= 4 * n) counter = 0;
    const float u = w.spinSpeed * ax.tyreRadius;
    const Vec3f X = Column(orientation, 0), Y = Column(orientation, 1), Z = Column(orientation, 2);
    const Vec3f dir = Add(Scale(X, -std::sin(w.steerAngle)), Scale(Y, std::cos(w.steerAngle)));
    const float rise = (0.3f * speed + std::fabs(u)) * 0.04f;
    const Vec3f pv = Add(Scale(Sub(velocity, Scale(dir, 0.5f * u)), scale), Scale(Z, rise * 65536.0f));
    const int32_t vel[3] = {RoundToInt32(pv.x), RoundToInt32(pv.y), RoundToInt32(pv.z)};
    AddSmokePuff(&w.groundProbe.hitPoint, vel, kSmokeSize, RoundToInt32(L * rise * 65.536f), &colour, L);
}

// Contact damage. A body point takes a push of this many g of the car's
// weight without harm (a scrape along a wall, a firm kerb strike; a 25 m/s
// head-on wall strike peaks near 20 g on each of its front points); beyond
// it the point is dented inward along the force, this deep per g over.
constexpr float kDentFreeG = 5.0f;
constexpr float kDentMetresPerG = 0.015f;
constexpr float kStandardGravity = 9.81f;

namespace {

uint16_t PackDentDirection(const Vec3f& d) {
    auto component = [](float v, int shift) {
        const int q = std::clamp(RoundToInt32(v * 15.0f), -15, 15);
        return static_cast<uint16_t>((q & 31) << shift);
    };
    return static_cast<uint16_t>(component(d.x, 11) | component(d.y, 6) | component(d.z, 1));
}

}  // namespace

void Car::ApplyContactDamage() {
    const float R = 0.5f * wheelbase;
    if (!(R > 0.0f) || !(mass > 0.0f)) return;
    const float weight = mass * kStandardGravity;
    const int n = std::min(pointCount, CAR_DAMAGE_POINTS);
    for (int k = 0; k < n; ++k) {
        const Vec3f F = peakPointForce[k];
        const float len = std::sqrt(LengthSquared(F));
        const float g = len / weight;
        if (!(g > kDentFreeG)) continue;
        const int depth = std::min(RoundToInt32((g - kDentFreeG) * kDentMetresPerG / R * 255.0f), 255);
        if (depth <= 0) continue;
        const Vec3f local = MulTransposed(orientation, Scale(F, 1.0f / len));
        const CarDent dent{static_cast<uint8_t>(k), static_cast<uint8_t>(depth), PackDentDirection(local)};
        // A point already dented deeper keeps its dent; a harder blow there
        // deepens the same entry rather than filling the list.
        int found = -1;
        for (int i = 0; i < dentCount; ++i)
            if (dents[i].point == k) found = i;
        if (found >= 0) {
            if (dents[found].depth >= depth) continue;
            dents[found] = dent;
        } else if (!AddDent(dent)) {
            continue;
        }
        rebuildShape = 1;
    }
}

void Car::LaySkidMark(CarWheel* wp, float weight) {
    CarWheel& w = *wp;
    const int surface = w.surfaceIndex >= 0 && w.surfaceIndex < SURFACE_TYPE_COUNT ? w.surfaceIndex : 0;
    const float k = w.peakSlip > 0.0f ? std::min(w.skidValue / w.peakSlip - 1.2f, 1.0f) : 0.0f;
    const float intensity = weight > 0.0f ? k * w.normalForce / weight : 0.0f;
    if (Options.noRubber >= 2 || !(intensity > kSkidMinIntensity) ||
        (w.groundProbe.body && w.groundProbe.body->dynamic) || w.contactLength == 0.0f ||
        !SurfaceTable[surface].road) {
        EndStrip(&w);
        return;
    }
    FixVec P = FixAdd(referencePosition, ToFix(w.contactPoint));
    P.z += kSkidLift;
    if (w.skidStrip == -2) {
        w.skidStrip = -1;
    } else {
        const Vec3f d = FixDeltaMetres(w.lastSkidPoint, P);
        const float len = std::sqrt(LengthSquared(d));
        if (kSkidMinGap < len && len < 0.01f * speed + 0.4f) {
            const Vec3f dir = Scale(d, 1.0f / len);
            const float c = std::fabs(Dot(dir, w.rollingDirection));
            const float half = (c * w.contactWidth + (1.0f - c) * w.contactLength) * kSkidHalfWidthScale;
            const Vec3f side = Scale(Cross(dir, w.groundNormal), half);
            const FixVec sv{RoundToInt32(side.x), RoundToInt32(side.y), RoundToInt32(side.z)};
            const FixVec a = FixAdd(P, sv), b = FixSub(P, sv);
            const void* owner = w.groundProbe.body ? static_cast<const void*>(w.groundProbe.body->owner)
                                                   : nullptr;
            w.skidStrip = AddSkidMark(&a, &b, intensity, w.skidStrip, 0, owner);
        } else {
            EndStrip(&w);
        }
    }
    w.lastSkidPoint = P;
}

int Car::InputActivity() const {
    // The pedals and the steering, and 1024 while a button is held.
    int sum = inputs[INPUT_STEER] + inputs[INPUT_THROTTLE] + inputs[INPUT_BRAKE] + inputs[INPUT_CLUTCH] +
              inputs[INPUT_HANDBRAKE];
    if (inputs[INPUT_IGNITION] || inputs[10] || inputs[INPUT_PIT_LIMITER] || inputs[INPUT_TRACTION_SWITCH])
        sum += 1024;
    return sum;
}

void Car::UpdateStarter() {
    // The ignition, pit limiter and traction control inputs are presses:
    // each switches on the step its input rises (a held input acts once),
    // whether a driver's key or a computer driver sends it.
    const uint8_t held = static_cast<uint8_t>((inputs[INPUT_IGNITION] ? SWITCH_IGNITION : 0) |
                                              (inputs[INPUT_PIT_LIMITER] ? SWITCH_PIT_LIMITER : 0) |
                                              (inputs[INPUT_TRACTION_SWITCH] ? SWITCH_TRACTION : 0));
    const uint8_t pressed = held & ~switchInputs;
    switchInputs = held;
    if (!pressed) return;
    // Only the car's own local driver is told what a switch cannot do.
    const int slot = WorldExists() ? FindPlayer() : -1;
    const bool tell = slot >= 0 && RaceSlotPlayerKind(slot) == PLAYER_LOCAL;
    auto refuse = [tell](LangId text) {
        if (!tell) return;
        Msg(Tx(text), InterfacePalette[20]);
        PlayUISound(kInvalidKeySound);
    };
    if (pressed & SWITCH_IGNITION) {
        if (engine.running)
            CarEngine::Stop(&engine);
        else if (fuel > 0.0f)
            CarEngine::StartAtIdle(&engine);
    }
    if (pressed & SWITCH_PIT_LIMITER) {
        if (pitLimiter)
            pitLimiter = 0;
        else if (!(carFlags & CARF_PIT_LIMITER))
            refuse(TX_3g_notequip);
        else if ((WorldExists() && !WorldHasSpeedLimitZone()) || !pitLimiterSpeed)
            refuse(TX_3g_nospdlim);
        else
            pitLimiter = pitLimiterSpeed;
    }
    if (pressed & SWITCH_TRACTION) {
        if (aidsOff) {
            if (setup && (setup->flags & SETUP_TRACTION_CONTROL))
                aidsOff = 0;
            else
                refuse(TX_3h_tcnotena);
        } else if (aidAvailability & 1) {
            aidsOff = 1;
            std::memset(wheelBrakeAdd, 0, sizeof wheelBrakeAdd);
        } else {
            refuse(TX_3h_thisnotc);
        }
    }
}

void Car::Step(float dt, float gravity) {
    switch (StepBegin(dt)) {
        case CAR_STEP_COAST: StepCoast(); break;
        case CAR_STEP_PHYSICS:
            StepPhysics(dt, gravity);
            StepEnd();
            break;
        case CAR_STEP_DONE: break;
    }
}

void Car::StepCoast() {
    referencePosition = predictedPosition;
    DetectStopped();
}

CarStepRest Car::StepBegin(float dt) {
    if (lapTimeDisplay > 0) lapTimeDisplay -= 10;
    if (remote) {
        if (recordState == -1) return CAR_STEP_DONE;
        const int32_t d = stepCounter - lastRecordStep;
        if (d > kRecordTimeoutSteps) {
            recordState = 1;
            recordAge = d * 0.01f;
            collidable = 0;
        }
        // Without records a car takes no part in contacts: it coasts on
        // while its records are due and then stays. Its new place is the
        // predicted one from here on (the cars after it in the list see it
        // there as they start their steps) and its reference position in
        // StepCoast.
        if (!collidable) {
            if (recordState != 0) return CAR_STEP_DONE;
            predictedPosition.x = WrapAdd(referencePosition.x, RoundToInt32(0.01f * 65536.0f * velocity.x));
            predictedPosition.y = WrapAdd(referencePosition.y, RoundToInt32(0.01f * 65536.0f * velocity.y));
            predictedPosition.z = WrapAdd(referencePosition.z, RoundToInt32(0.01f * 65536.0f * velocity.z));
            return CAR_STEP_COAST;
        }
    }
    if (!SteppingRemoteCar) StepLampTimers();
    DetectStopped();
    // The gear change starts before the clutch target of the step, so that
    // its clutch hold counts from this step on.
    if (!remote) StepGearbox();

    // 4. Clutch target with the automatic clutch's hold.
    const float idle = engine.idleSpeed;
    float& holdLeft = shiftTimers[0];
    if (aids[3] && gear != 1 && engine.engineSpeed < 0.75f * idle) holdLeft = shiftTimes[0];
    float clutchTarget = inputs[INPUT_CLUTCH] / 65535.0f;
    if (holdLeft != 0.0f) {
        const float half = shiftTimes[0] * 0.5f;
        const float f = holdLeft >= half ? 1.0f : holdLeft / half;
        clutchTarget = std::max(clutchTarget, f);
        holdLeft = std::max(holdLeft - dt, 0.0f);
    }
    if (!remote) UpdateStarter();

    // 6. Handbrake.
    if (stopped && handbrake > kHandbrakeHold && (gear == 1 || engine.clutchPedal > kHandbrakeClutch)) {
        handbrake = 1.0f;
    } else {
        handbrake = 0.0f;
        if (inputs[INPUT_HANDBRAKE]) {
            if (!stopped && !IsNotFormulaClass()) {
                // A formula car has none: its local driver is told.
                const int slot = WorldExists() && !remote ? FindPlayer() : -1;
                if (slot >= 0 && RaceSlotPlayerKind(slot) == PLAYER_LOCAL)
                    Msg(Tx(TX_3h_nohandbr), InterfacePalette[20]);
            } else {
                handbrake = inputs[INPUT_HANDBRAKE] / 65535.0f;
            }
        }
    }

    // 7. Sleep after long enough at rest.
    if (!displayOnly && !remote && CountStillSteps()) {
        velocity = angularMomentum = angularVelocity = Vec3f{0.0f, 0.0f, 0.0f};
        speed = 0.0f;
        stopped = 1;
        awake = 0;
        inputActivity = InputActivity();
        return CAR_STEP_DONE;
    }
    if (holdState) return CAR_STEP_DONE;
    stepClutchTarget = clutchTarget;
    return CAR_STEP_PHYSICS;
}

void Car::StepPhysics(float dt, float gravity) {
    const float idle = engine.idleSpeed;
    float& holdLeft = shiftTimers[0];
    float clutchTarget = stepClutchTarget;

    // 9. Clutch pedal.
    const float throttleIn = inputs[INPUT_THROTTLE] / 65535.0f;
    if (aids[3] && gear != 1 && engine.engineSpeed * 1.1f > clutchShaftSpeed[1]) {
        const float f = std::max(throttleIn * engine.maxTorqueSpeed * 0.667f, 1.5f * idle);
        float c = 1.0f;
        if (!(engine.engineSpeed - idle < 0.25f * idle))
            c = Clamp01(1.0f - (engine.engineSpeed - 1.25f * idle) / (f - 1.25f * idle));
        clutchTarget = std::max(clutchTarget, c);
    }
    engine.clutchPedal = Approach(engine.clutchPedal, clutchTarget, kPedalSlew);

    // 10. Throttle with the idle help and the pit limiter.
    float f = 0.0f;
    if (engine.running && engine.engineSpeed < idle) f = 1.0f - engine.engineSpeed / idle;
    float thr = std::max(f, std::min(throttleIn, 1.0f));
    if (pitLimiter) {
        const float lim = pitLimiter * kKmhToMs, band = lim * kPitLimiterBand;
        if (speed > lim - band) thr = std::max(thr * (1.0f - (speed - lim + band) / band), 0.0f);
    }
    engine.throttle = Approach(engine.throttle, thr, kPedalSlew);
    if (shiftTimers[1] != 0.0f) {
        engine.throttle = 0.0f;
        shiftTimers[1] = std::max(shiftTimers[1] - dt, 0.0f);
    }
    if (revMatchCut) {
        if (GetDriveRatio() < engine.engineSpeed)
            engine.throttle = 0.0f;
        else
            revMatchCut = 0;
    }
    if (shiftTimers[3] != 0.0f) {
        engine.throttle = std::max(engine.throttle, shiftTimers[3] / shiftTimes[2] * 0.5f);
        shiftTimers[3] = std::max(shiftTimers[3] - dt, 0.0f);
    }

    // 11. Brake.
    float brakeIn = inputs[INPUT_BRAKE] / 65535.0f;
    if (!remote && aids[4]) {
        CheckBrakeLock();
        if (shiftTimers[4] != 0.0f) {
            brakeIn = std::min(brakeIn, shiftTimers[4] * 0.667f / 0.2f + 0.333f);
            shiftTimers[4] = std::max(shiftTimers[4] - dt, 0.0f);
        }
    }
    brake = Approach(brake, brakeIn, kPedalSlew);
    if ((remote && remoteBrakeHold) || (!remote && held)) {
        brake = std::max(brake, stopped ? 0.125f : 0.5f);
        if (remote || pitState != 4) holdLeft = shiftTimes[0];
    }

    // 12. Engine-braking aid.
    if ((aidAvailability & 4) && tractionFactor == 1.0f && setup && setup->engineBrakeReduction &&
        gear >= 2 && engine.clutchPedal < 0.05f) {
        const float T = CarEngine::Torque(&engine, engine.engineSpeed);
        if (T > 1.0f)
            engine.throttle =
                std::max(engine.throttle, std::fabs(CarEngine::FrictionTorque(&engine, engine.engineSpeed) *
                                                    setup->engineBrakeReduction * 0.01f / T));
    }
    if (absFitted) UpdateABS(dt);
    lamps[0] = vehicleClass != 10 && brake >= 0.05f;
    lamps[1] = gear == 0;
    lamps[2] = inputs[10] != 0;

    // 16. Steering targets of the step.
    steerTargets[0] = steerTargets[1];
    steerTargets[1] = SteerInputToAngle(inputs[INPUT_STEER]);
    steer[1] = steerTargets[1];

    // 17. Aerodynamics.
    const Vec3f X = Column(orientation, 0), Y = Column(orientation, 1), Z = Column(orientation, 2);
    Vec3f aeroForce{0.0f, 0.0f, 0.0f}, aeroTorque{0.0f, 0.0f, 0.0f};
    for (int e = 0; e < CAR_AERO_ELEMENTS; ++e) {
        CarAeroElement& el = aero[e];
        if (!(el.flags & 1)) continue;
        const Vec3f a = Sub(velocity, el.airVelocity);
        const float q = LengthSquared(a);
        if (!(q > kAeroMinSpeedSquared)) {
            el.force = Vec3f{0.0f, 0.0f, 0.0f};
            if (el.flags & 6) el.verticalPart = el.force;
            if (e == 3) bodyAirspeed = 0.0f;
            continue;
        }
        const float len = std::sqrt(q);
        const Vec3f u = Scale(a, 1.0f / len);
        if (e == 3) bodyAirspeed = len;
        const float c = Dot(u, Y);
        const float cc = c > 0.0f ? c * c : 0.0f;
        Vec3f L = Cross(u, X);
        Vec3f::Normalise(&L);
        const float s = Dot(L, Y);
        const float angle = s >= 1.0f ? kPi / 2.0f : s <= -1.0f ? -kPi / 2.0f : std::asin(s);
        float liftC, dragC;
        if (e < 2) {
            const float x = 2.0f * (el.wingAngle - angle);
            liftC = (1.03923f * std::sin(x) + 0.1f) * el.baseLift;
            dragC = ((1.0f - std::cos(x)) * 1.8f + 0.1f) * el.baseDrag;
        } else {
            liftC = el.lift;
            dragC = el.drag;
        }
        const float lift = liftC * cc * q;
        const float drag = -((dragC - el.sideDrag) * cc + el.sideDrag) * q;
        // L points down for a car moving forward; lift factors are negative
        // for downforce (as the axle loads and the suspension ranges count
        // them), so the lift acts against L.
        el.force = Add(Scale(u, drag), Scale(L, -lift));
        if (el.flags & 6) {
            el.verticalPart = Scale(Z, Dot(el.force, Z));
            el.force = Sub(el.force, el.verticalPart);
        }
        aeroForce = Add(aeroForce, el.force);
        aeroTorque = Add(aeroTorque, Cross(Mul(orientation, el.position), el.force));
    }

    // 18-19. Fuel, ignition cut, gear.
    if (engine.running && !(fuel > 0.0f)) CarEngine::Stop(&engine);
    bool ignitionCut = false;
    if (shiftTimers[2] != 0.0f) {
        shiftTimers[2] = std::max(shiftTimers[2] - dt, 0.0f);
        if (engine.running) {
            engine.running = 0;
            ignitionCut = true;
        }
    }
    if (gear != lastGear) {
        if (gear != 1 && SoundOutputActive) ++gearChanges;
        lastGear = gear;
    }
    engine.engagement = gearRatios[gear < CAR_GEARS ? gear : 1] * finalDrive;
    tractionFactor = 1.0f;
    limiter = 1.0f;
    const float invMass = mass > 0.0f ? 1.0f / mass : 0.0f;

    // 20. Traction control.
    bool traction = false;
    if ((aidAvailability & 1) && !aidsOff && engine.throttle > 0.1f && throttleIn > 0.1f &&
        engine.engagement > 1.0f && engine.clutchPedal < 0.5f && setup && speed > setup->tcMinSpeed) {
        traction = true;
    } else {
        std::memset(wheelBrakeAdd, 0, sizeof wheelBrakeAdd);
    }
    const float thr0 = engine.throttle;
    auto tractionPass = [&]() {
        if (!traction) return;
        const float slipLimit = setup->tcSlip * 0.001f, a = slipLimit + 1.0f;
        float w = 0.0f;
        for (int i = 0; i < wheelCount; ++i)
            if (!wheels[i].driven) w = std::max(w, wheels[i].spinSpeed);
        if (!(w > 0.001f)) return;
        const float r = wheelRadiusRatio * engine.engineSpeed / (w * engine.engagement);
        if (!(r > a)) return;
        float k = r > slipLimit * 1.5f + 1.0f ? 1.0f : (r - a) / (slipLimit * 0.5f);
        const float m0 = setup->tcMinSpeed;
        if (speed < 1.5f * m0) k = k * (speed - m0) / (0.5f * m0);
        tractionFactor = 1.0f - k;
        engine.throttle = (1.0f - k) * thr0;
    };

    // 21. The sub-steps.
    fixedSurfaceForce = Vec3f{0.0f, 0.0f, 0.0f};
    float fuelUsed = 0.0f;
    TouchingPoints touching;
    touching.Gather(*this);
    auto bodyForces = [&](float h) {
        forceSum = aeroForce;
        float sprung = mass;
        for (int i = 0; i < wheelCount; ++i) {
            const CarWheel& w = wheels[i];
            sprung -= w.unsprungMass;
            forceSum = Add(forceSum, w.bodyForce);
            torqueSum = Add(torqueSum, Cross(Sub(w.contactPoint, originOffset), w.bodyForce));
        }
        // After the contact forces only points in contact may be compressed.
        touching.ForEach(*this, [&](int k) {
            const ContactPoint& pt = points[k];
            if (!pt.compression) return;
            forceSum = Add(forceSum, pt.force);
            torqueSum = Add(torqueSum, Cross(Sub(pt.anchor, originOffset), pt.force));
        });
        forceSum.z += sprung * gravity;
        torqueSum =
            Add(torqueSum, Cross(Mul(orientation, centreOfGravity), Vec3f{0.0f, 0.0f, sprung * gravity}));
        velocity = Add(velocity, Scale(forceSum, h * invMass));
        const Vec3f c = Mul(orientation, centreOfMass);
        angularMomentum = Add(angularMomentum, Scale(Sub(torqueSum, Cross(c, forceSum)), h));
        filteredForce = Add(Scale(filteredForce, 0.9f), Scale(forceSum, 0.1f));
    };
    const int damagePoints = std::min(pointCount, CAR_DAMAGE_POINTS);
    std::fill(peakPointForce, peakPointForce + CAR_DAMAGE_POINTS, Vec3f{0.0f, 0.0f, 0.0f});
    if (!simplified) {
        const float h = dt * 0.05f;
        steeringTorqueMean = 0.0f;
        steerTargets[2] = steerTargets[0];
        const float inc = (steerTargets[1] - steerTargets[0]) * 0.05f;
        steer[3] = inc / h;
        for (int i = 0; i < PHYSICS_SUBSTEPS; ++i) {
            steerTargets[2] += inc;
            StepSteering(h);
            tractionPass();
            CarEngine::UpdateClutch(&engine);
            float power = 0.0f;
            const float t = CarEngine::Step(&engine, h, &power, &limiter);
            enginePower = power;
            torqueSum = Scale(Mul(orientation, engineAxis), t);
            fuelUsed += h * power * ENGINE_FUEL_PER_JOULE;
            torqueSum = Add(torqueSum, aeroTorque);
            if (vehicleClass == 0 && speed < 4.0f && std::fabs(X.z) < 0.5f) {
                const float k = (1.0f - 0.25f * speed) * (X.z * 2500.0f - Dot(Y, angularVelocity) * 500.0f);
                torqueSum = Add(torqueSum, Scale(Y, k));
            }
            IntegrateRotation(h, &angularVelocity);
            const float p = static_cast<float>(PHYSICS_SUBSTEPS - i) / PHYSICS_SUBSTEPS;
            const float n = static_cast<float>(i) / PHYSICS_SUBSTEPS;
            for (int k = 0; k < wheelCount; ++k) {
                CarWheel& w = wheels[k];
                if (w.groundValid) {
                    w.groundPoint = Add(Scale(w.groundPointPrev, p), Scale(w.groundPointCur, n));
                    w.groundFriction = w.groundFrictionPrev * p + w.groundFrictionCur * n;
                    w.groundNormal = Add(Scale(w.groundNormalPrev, p), Scale(w.groundNormalCur, n));
                }
                if (w.sidePlaneValid) {
                    w.sidePoint = Add(Scale(w.sidePointPrev, p), Scale(w.sidePointCur, n));
                    w.sideFriction = w.sideFrictionPrev * p + w.sideFrictionCur * n;
                    w.sideNormal = Add(Scale(w.sideNormalPrev, p), Scale(w.sideNormalCur, n));
                }
            }
            UpdateWheels(h, 0, gravity);
            touching.ForEach(*this, [&](int k) {
                ContactPoint& pt = points[k];
                pt.plane = Add(Scale(pt.planePrev, p), Scale(pt.planeCur, n));
                pt.frictionUsed = pt.frictionPrev * p + pt.frictionCur * n;
                pt.normal = Add(Scale(pt.normalPrev, p), Scale(pt.normalCur, n));
            });
            if (i == 0 || i == PHYSICS_SUBSTEPS - 1)
                ComputeContactForces(h, i == PHYSICS_SUBSTEPS - 1);
            else
                ComputeTouchingContactForces(h, touching);
            touching.ForEach(*this, [&](int k) {
                if (k < damagePoints && points[k].compression &&
                    LengthSquared(points[k].force) > LengthSquared(peakPointForce[k]))
                    peakPointForce[k] = points[k].force;
            });
            bodyForces(h);
        }
        // A car driven from elsewhere gets its dents from its own program.
        if (!remote && FindPlayer() >= 0) ApplyContactDamage();
        fuel = std::max(fuel - fuelUsed, 0.0f);
        stepFuelUse = fuelUsed;
        engine.smoothedManifold = 0.95f * engine.smoothedManifold + 0.05f * engine.manifoldValue;
        steeringTorqueMean *= 0.05f;
    } else {
        steerTargets[2] = steerTargets[1];
        steeringTorqueMean = 0.0f;
        steer[3] = (steerTargets[1] - steerTargets[0]) / dt;
        SetSteeringDirect();
        tractionPass();
        CarEngine::UpdateClutch(&engine);
        float power = 0.0f;
        if (gear != 1 && engine.clutchPedal < 0.5f) {
            CarEngine::StepLocked(&engine, dt, &power, &limiter);
        } else {
            CarEngine::Step(&engine, dt, &power, &limiter);
            engine.clutchAngle = engine.crankAngle;
        }
        torqueSum = aeroTorque;
        IntegrateRotation(dt, &angularVelocity);
        for (int k = 0; k < wheelCount; ++k) {
            CarWheel& w = wheels[k];
            w.groundPoint = w.groundPointCur;
            w.groundFriction = w.groundFrictionCur;
            w.groundNormal = w.groundNormalCur;
            w.sidePoint = w.sidePointCur;
            w.sideFriction = w.sideFrictionCur;
            w.sideNormal = w.sideNormalCur;
        }
        for (int k = 0; k < pointCount; ++k) {
            points[k].plane = points[k].planeCur;
            points[k].frictionUsed = points[k].frictionCur;
            points[k].normal = points[k].normalCur;
        }
        UpdateWheels(dt, 1, gravity);
        ComputeContactForces(dt);
        bodyForces(dt);
        engine.smoothedManifold = std::max(engine.manifoldValue, 0.0f);
        stepFuelUse = 0.0f;
    }

    // 22-23.
    if (ignitionCut) engine.running = 1;
    if (aidAvailability & 2)
        engine.throttle = thr0;
    else if (tractionFactor < 1.0f)
        tractionFactor = 2.0f;

    // 26. Tyre temperatures (the post-step takes nothing of them, and the
    // skid marks and smoke of StepEnd read them as they were left here).
    if (!SteppingRemoteCar && !displayOnly) {
        wheelsFlagged = 0;
        const float cooling = std::sqrt(bodyAirspeed + 1.0f);
        for (int i = 0; i < wheelCount; ++i) {
            CarWheel& w = wheels[i];
            CarWheel::UpdateTemperatures(&w, &axles[w.axleIndex & 1], dt, cooling, remote != 0);
            wheelsFlagged = static_cast<uint8_t>(wheelsFlagged + (w.destroyed ? 1 : 0));
        }
    }
}

void Car::StepEnd() {
    PostStep();
    if (SteppingRemoteCar) return;

    // 26. Skid marks and smoke.
    if (!displayOnly) {
        const float weight = mass * 9.81f;
        for (int i = 0; i < wheelCount; ++i) {
            CarWheel& w = wheels[i];
            LaySkidMark(&w, weight);
            if (w.inContact) PuffTyreSmoke(i);
        }
    }

    // 27-29.
    const float invMass = mass > 0.0f ? 1.0f / mass : 0.0f;
    speed = std::sqrt(LengthSquared(velocity));
    acceleration = Add(Scale(acceleration, 0.9f), Scale(forceSum, 0.1f * invMass));
    if (!remote) {
        // The axes as the sub-steps left them.
        const Vec3f X1 = Column(orientation, 0);
        Vec3f y = Column(orientation, 1);
        const float ax = Dot(X1, fixedSurfaceForce) * invMass * 0.05f;
        const float ay = Dot(y, fixedSurfaceForce) * invMass * 0.05f;
        if (ax * ax + ay * ay > kWallAccelerationSquared)
            SendEventOnce(1);
        else
            hotLapEvents = static_cast<uint8_t>(hotLapEvents & ~2u);
        Vec3f::Normalise(&y);
        Vec3f z = Cross(X1, y);
        Vec3f::Normalise(&z);
        const Vec3f x = Cross(y, z);
        for (int r = 0; r < 3; ++r) {
            const float xr = r == 0 ? x.x : r == 1 ? x.y : x.z;
            const float yr = r == 0 ? y.x : r == 1 ? y.y : y.z;
            const float zr = r == 0 ? z.x : r == 1 ? z.y : z.z;
            orientation.m[r][0] = xr;
            orientation.m[r][1] = yr;
            orientation.m[r][2] = zr;
        }
    }
    // What the car's sound generator plays.
    sound.engineRpm = engine.engineSpeed * 60.0f / (2.0f * kPi);
    sound.throttle = engine.throttle;
    sound.description = &engine.sound;
    sound.mutedSounds = soundMuted;
    sound.horn = static_cast<uint8_t>(inputs[INPUT_HORN] <= CAR_HORN_SOUNDS ? inputs[INPUT_HORN] : 0);
    sound.cylinders = static_cast<uint8_t>(engine.cylinders < 1    ? 1
                                           : engine.cylinders > 12 ? 12
                                                                   : engine.cylinders);
    std::memcpy(sound.firingOrder, engine.firingOrder, sizeof sound.firingOrder);
    gForce = MulTransposed(orientation, Add(Scale(filteredForce, invMass / 9.81f), Vec3f{0.0f, 0.0f, 1.0f}));
    UpdateReferencePoint();
}

int Car::CountStillSteps() {
    // At rest with the engine off, and nothing else of the world step
    // touching the car (a car that leans on another must not sleep).
    bool still = !engine.running && speed < kStillSpeed && engine.engineSpeed < kStillEngineSpeed &&
                 LengthSquared(angularVelocity) < kStillTurnRate * kStillTurnRate && inputs[INPUT_THROTTLE] == 0 &&
                 ActivePhysicsList != nullptr;
    for (int i = 0; still && i < ActivePhysicsList->count; ++i) {
        PhysicsObject* other = ActivePhysicsList->entries[i];
        if (other && other != this && MayTouch(other)) still = false;
    }
    if (!still) {
        stillSteps = 0;
        return 0;
    }
    if (++stillSteps < kStillStepsToSleep) return 0;
    stillSteps = 0;
    return 1;
}
