// Cars not stepped by the world step: a car driven from elsewhere follows
// its movement records and re-runs the steps since each record; garage and
// preview cars run whole steps of their own from the frame time.
#include <cmath>
#include <cstring>

#include "base/fixmath.h"
#include "car/car.h"
#include "car/services.h"
#include "car/vecops.h"

using namespace vecops;

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kRecordTooOldSteps = 100;
constexpr float kSimplifiedDistanceSquared = 14400.0f;  // 120 m
constexpr int32_t kPoseTolerance = 4096;                // 1/16 m
constexpr float kMovingSpeed = 0.1f;
constexpr float kEngineSpeedUnit = 1000.0f * kPi / 65535.0f;
constexpr float kTurboSpeedUnit = 15707.96f / 65535.0f;
constexpr float kSpinUnit = 1000.0f * kPi / 32767.0f;
constexpr int kStandaloneCatchUpMs = 100;
// A received record's speed (m/s) above this is no car's (720 km/h, far
// beyond the fastest car of the catalogue); its steps re-run from it could
// carry the car kilometres.
constexpr float kRemoteSpeedMax = 200.0f;
// A received record's angular momentum (kg m^2/s) above this is no car's:
// a heavy car's yaw inertia (4000 kg m^2) turning 10 times a second.
constexpr float kRemoteAngularMomentumMax = 4000.0f * 2.0f * kPi * 10.0f;

uint32_t Get32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
float GetFloat(const uint8_t* p) {
    uint32_t u = Get32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return std::isfinite(f) ? f : 0.0f;
}
void PutFloat(uint8_t* p, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put32(p, u);
}

// Three signed 10-bit components in bits 22-31, 12-21 and 2-11, of 1/511.
Vec3f UnpackDirection(uint32_t v) {
    auto part = [&](int shift) {
        int32_t c = static_cast<int32_t>((v >> shift) & 1023);
        if (c & 512) c -= 1024;
        return static_cast<float>(c) / 511.0f;
    };
    return Vec3f{part(22), part(12), part(2)};
}
uint32_t PackDirection(Vec3f d) {
    const float len = std::sqrt(LengthSquared(d));
    if (len > 0.0f) d = Scale(d, 1.0f / len);
    auto part = [&](float c, int shift) {
        int32_t q = RoundToInt32(c * 511.0f);
        q = q < -511 ? -511 : q > 511 ? 511 : q;
        return (static_cast<uint32_t>(q) & 1023u) << shift;
    };
    return part(d.x, 22) | part(d.y, 12) | part(d.z, 2);
}
int16_t AxisComponent(float c) {
    int32_t q = RoundToInt32(c * 32767.0f);
    return static_cast<int16_t>(q < -32767 ? -32767 : q > 32767 ? 32767 : q);
}
int16_t GetS16(const uint8_t* p) { return static_cast<int16_t>(Get16(p)); }

}  // namespace

void Car::WriteMovementRecord(CarMovementRecord* rec) const {
    uint8_t* b = rec->bytes;
    std::memset(b, 0, sizeof rec->bytes);
    Put16(b + 4, inputs[INPUT_STEER]);
    b[6] = static_cast<uint8_t>(inputs[INPUT_THROTTLE] >> 8);
    b[7] = static_cast<uint8_t>(inputs[INPUT_BRAKE] >> 8);
    b[8] = static_cast<uint8_t>((gear & 15) | ((indicator & 3) << 4) | (held ? 0x80 : 0));
    b[9] = static_cast<uint8_t>((inputs[8] & 7) | ((inputs[9] & 7) << 3) | (inputs[10] ? 0x40 : 0) |
                                (aidsOff ? 0x80 : 0));
    b[10] = static_cast<uint8_t>((holdState ? 1 : 0) | (ignition ? 2 : 0) | (engine.running ? 4 : 0) |
                                 (pitLimiter ? 8 : 0) | ((inputs[INPUT_CLUTCH] / 21845) << 4) |
                                 ((inputs[INPUT_HANDBRAKE] / 21845) << 6));
    b[11] = static_cast<uint8_t>(inputs[15] & 3);
    Put32(b + 12, static_cast<uint32_t>(referencePosition.x));
    Put32(b + 16, static_cast<uint32_t>(referencePosition.y));
    Put32(b + 20, static_cast<uint32_t>(referencePosition.z));
    for (int k = 0; k < 3; ++k) {
        Put16(b + 24 + 2 * k, static_cast<uint16_t>(AxisComponent(orientation.m[k][0])));
        Put16(b + 30 + 2 * k, static_cast<uint16_t>(AxisComponent(orientation.m[k][1])));
    }
    PutFloat(b + 36, std::sqrt(LengthSquared(velocity)));
    Put32(b + 40, PackDirection(velocity));
    PutFloat(b + 44, std::sqrt(LengthSquared(angularMomentum)));
    Put32(b + 48, PackDirection(angularMomentum));
    auto u16 = [](float v) {
        int32_t q = RoundToInt32(v);
        return static_cast<uint16_t>(q < 0 ? 0 : q > 65535 ? 65535 : q);
    };
    Put16(b + 52, u16(engine.engineSpeed / kEngineSpeedUnit));
    Put16(b + 54, u16(engine.turboSpeed / kTurboSpeedUnit));
    for (int i = 0; i < 4 && i < wheelCount; ++i) {
        Put16(b + 56 + 2 * i, static_cast<uint16_t>(AxisComponent(wheels[i].spinSpeed / (1000.0f * kPi))));
        const float m = wheels[i].maxCompression;
        b[64 + i] = m > 0.0f ? static_cast<uint8_t>(RoundToInt32(wheels[i].compression / m * 255.0f)) : 0;
    }
}

void Car::ExtrapolateStep() {
    const int32_t d = stepCounter - lastRecordStep;
    if (d > 150) {
        recordState = 1;
        collidable = 0;
        recordAge = d * 0.01f;
    }
    if (!collidable) return;
    referencePosition.x = WrapAdd(referencePosition.x, RoundToInt32(0.01f * 65536.0f * velocity.x));
    referencePosition.y = WrapAdd(referencePosition.y, RoundToInt32(0.01f * 65536.0f * velocity.y));
    referencePosition.z = WrapAdd(referencePosition.z, RoundToInt32(0.01f * 65536.0f * velocity.z));
    predictedPosition = referencePosition;
}

bool MovementRecordInLimits(const CarMovementRecord* record) {
    const uint8_t* b = record->bytes;
    const FixVec pos{static_cast<int32_t>(Get32(b + 12)), static_cast<int32_t>(Get32(b + 16)),
                     static_cast<int32_t>(Get32(b + 20))};
    float speed, spin;
    std::memcpy(&speed, b + 36, 4);
    std::memcpy(&spin, b + 44, 4);
    return WorldPositionInLimits(pos) && speed >= 0.0f && speed <= kRemoteSpeedMax && spin >= 0.0f &&
           spin <= kRemoteAngularMomentumMax;
}

void Car::StepRemote(const CarMovementRecord* record, int32_t n) {
    // A record no car of the world could send is not taken: the car goes on
    // as if it had not come.
    if (!MovementRecordInLimits(record)) return;
    lastRecordStep = stepCounter;
    if (n < earliestRecordStep) return;
    const int32_t age = stepCounter - n;
    recordState = 0;
    const uint8_t* b = record->bytes;

    // 3. Physical simulation or simplified physics.
    const int seek = RemoteCarSeekMode();
    if (age > kRecordTooOldSteps) {
        recordState = 1;
        collidable = 0;
    } else if (seek == REMOTE_SEEK_SKIP) {
        // A fast replay seek: the car coasts from state to state.
        collidable = 0;
        simplified = 1;
    } else {
        collidable = 1;
        simplified = 0;
        PhysicsObject* viewed = GameViewViewedCar();
        if (seek != REMOTE_SEEK_FULL && viewed && viewed != this) {
            const Vec3f d = FixDeltaMetres(viewed->referencePosition, referencePosition);
            simplified = d.x * d.x + d.y * d.y < kSimplifiedDistanceSquared ? 0 : 1;
        }
    }

    // 4. Controls and state.
    gear = selectedGear = static_cast<uint8_t>(b[8] & 15);
    if (gear >= CAR_GEARS) gear = selectedGear = 1;
    indicator = static_cast<uint8_t>((b[8] >> 4) & 3);
    if ((b[8] & 0x40) && requestWord == 0) requestWord = 1;
    remoteBrakeHold = (b[8] & 0x80) ? 1 : 0;
    if (remoteBrakeHold) {
        stopStep = activeStep = stepCounter;
        stoppedIdle = 0;
    }
    inputs[8] = b[9] & 7;
    inputs[9] = (b[9] >> 3) & 7;
    inputs[10] = (b[9] >> 6) & 1;
    aidsOff = (b[9] >> 7) & 1;
    holdState = b[10] & 1;
    ignition = (b[10] >> 1) & 1;
    pitLimiter = (b[10] & 8) ? pitLimiterSpeed : 0;
    inputs[INPUT_CLUTCH] = static_cast<uint16_t>(((b[10] >> 4) & 3) * 21845);
    inputs[INPUT_HANDBRAKE] = static_cast<uint16_t>(((b[10] >> 6) & 3) * 21845);
    inputs[15] = b[11] & 3;
    inputs[INPUT_STEER] = Get16(b + 4);
    inputs[INPUT_THROTTLE] = static_cast<uint16_t>(b[6] * 257);
    inputs[INPUT_BRAKE] = static_cast<uint16_t>(b[7] * 257);

    // 5-7. Engine and steering.
    const bool running = (b[10] >> 2) & 1;
    if (running != (engine.running != 0)) {
        if (engine.running)
            CarEngine::Stop(&engine);
        else
            CarEngine::Start(&engine);
    }
    const float a = SteerInputToAngle(inputs[INPUT_STEER]);
    if (awake && a != steer[1]) {
        steerTargets[0] = steerTargets[1] = steerTargets[2] = a;
        steer[0] = steer[1] = a;
        steer[2] = 0.0f;
    }
    engine.engineSpeed = Get16(b + 52) * kEngineSpeedUnit;
    engine.turboSpeed = Get16(b + 54) * kTurboSpeedUnit;

    // 8. The pose.
    const FixVec pos{static_cast<int32_t>(Get32(b + 12)), static_cast<int32_t>(Get32(b + 16)),
                     static_cast<int32_t>(Get32(b + 20))};
    const float recordSpeed = GetFloat(b + 36);
    const bool apply = AbsDiff(pos.x, referencePosition.x) > kPoseTolerance ||
                       AbsDiff(pos.y, referencePosition.y) > kPoseTolerance ||
                       AbsDiff(pos.z, referencePosition.z) > kPoseTolerance || recordSpeed > kMovingSpeed ||
                       speed > kMovingSpeed;
    if (apply) {
        Vec3f X{GetS16(b + 24) / 32767.0f, GetS16(b + 26) / 32767.0f, GetS16(b + 28) / 32767.0f};
        Vec3f Y{GetS16(b + 30) / 32767.0f, GetS16(b + 32) / 32767.0f, GetS16(b + 34) / 32767.0f};
        Vec3f::Normalise(&Y);
        Vec3f Z = Cross(X, Y);
        Vec3f::Normalise(&Z);
        X = Cross(Y, Z);
        for (int r = 0; r < 3; ++r) {
            orientation.m[r][0] = r == 0 ? X.x : r == 1 ? X.y : X.z;
            orientation.m[r][1] = r == 0 ? Y.x : r == 1 ? Y.y : Y.z;
            orientation.m[r][2] = r == 0 ? Z.x : r == 1 ? Z.y : Z.z;
        }
        referencePosition = pos;
        predictedPosition = pos;
        predictedOrientation = orientation;
        speed = recordSpeed;
        velocity = Scale(UnpackDirection(Get32(b + 40)), recordSpeed);
        angularMomentum = Scale(UnpackDirection(Get32(b + 48)), GetFloat(b + 44));
        angularVelocity = Mul(orientation, Mul(inverseInertia, MulTransposed(orientation, angularMomentum)));
        for (int i = 0; i < 4 && i < wheelCount; ++i) {
            CarWheel& w = wheels[i];
            w.spinSpeed = GetS16(b + 56 + 2 * i) * kSpinUnit;
            w.compression = w.maxCompression * b[64 + i] / 255.0f;
            CarWheel::UpdateGeometry(&w, &axles[w.axleIndex & 1]);
            w.compressionVelocity = 0.0f;
            w.dragAnchor = Vec3f{0.0f, 0.0f, 0.0f};
            w.deflectionVector = Vec3f{0.0f, 0.0f, 0.0f};
            w.longitudinalDeflection = w.lateralDeflection = 0.0f;
            w.inContact = w.sideContact = 0;
        }
    }
    lastRecord = *record;

    // 10. Re-run the steps since the record.
    if (age < 1) {
        recordAge = 0.0f;
    } else {
        recordAge = age * 0.01f;
        if (apply) {
            if (!collidable) {
                if (recordState == 0) {
                    referencePosition.x =
                        WrapAdd(referencePosition.x, RoundToInt32(age * 0.01f * 65536.0f * velocity.x));
                    referencePosition.y =
                        WrapAdd(referencePosition.y, RoundToInt32(age * 0.01f * 65536.0f * velocity.y));
                    referencePosition.z =
                        WrapAdd(referencePosition.z, RoundToInt32(age * 0.01f * 65536.0f * velocity.z));
                }
            } else {
                SteppingRemoteCar = 1;
                impulse = angularImpulse = Vec3f{0.0f, 0.0f, 0.0f};
                const float g = WorldGravity();
                for (int k = 0; k < age; ++k) {
                    PreStep(0.01f);
                    Collide(0.01f, 0);
                    Step(0.01f, g);
                }
                SteppingRemoteCar = 0;
            }
        }
    }
    if (apply) UpdateReferencePoint();
}

void Car::StepStandalone(int32_t frameMs) {
    standaloneClock[0] += frameMs;
    if (standaloneClock[1] < standaloneClock[0] - kStandaloneCatchUpMs)
        standaloneClock[1] = standaloneClock[0] - kStandaloneCatchUpMs;
    const float g = WorldGravity();
    while (standaloneClock[1] < standaloneClock[0]) {
        PreStep(0.01f);
        Collide(0.01f, 0);
        Step(0.01f, g);
        standaloneClock[1] += 10;
        ++stepCounter;
    }
}
