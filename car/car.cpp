// The car record: construction and release, the body operations it
// overrides, the dent list, its outgoing packets and compact records.
#include "car/car.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/language.h"
#include "base/services.h"
#include "car/impacts.h"
#include "car/services.h"
#include "car/vecops.h"

using namespace vecops;

namespace {

constexpr float kPi = 3.14159265f;
// The wake grows with the relative airspeed (seconds of air behind the car).
constexpr float kWakeSecondsPerSpeed = 0.24f;
// Relative air below this squared speed (0.01 m/s) leaves no wake.
constexpr float kWakeMinSpeedSquared = 0.0001f;
// The travel report: 2048 m of travel or 192 hundredths of a litre of fuel.
constexpr int32_t kTravelReportDistance = 2048 << 16;
constexpr int32_t kTravelReportFuel = 192 << 16;
// Car heights of the simplified point report: the up axis's z beyond which
// the car counts as upright or upside down (cos 45 degrees).
constexpr float kUprightZ = 0.7071f;
// The ground plane that stands in for the track until a world is loaded is
// driven on as road (surface type 0).
constexpr int kGroundPlaneSurface = 0;

uint8_t TurnByte(float x, float y) {
    // 256 per turn, counted from +y towards -x.
    float a = std::atan2(-x, y) * 128.0f / kPi;
    return static_cast<uint8_t>(static_cast<int32_t>(a) & 0xFF);
}

uint8_t SpeedByte(float speed) {
    int32_t s = RoundToInt32(speed);
    if (s > 200) s = 200;
    if (s < 0) s = 0;
    return static_cast<uint8_t>(s);
}

int8_t ClampByte(float v) {
    int32_t r = RoundToInt32(v);
    if (r > 100) r = 100;
    if (r < -100) r = -100;
    return static_cast<int8_t>(r);
}

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutU16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void SetTag(Car* car, const char* text, bool always) {
    if (!always && car->statusTag[0]) return;
    std::strncpy(car->statusTag, text, sizeof car->statusTag - 1);
    car->statusTag[sizeof car->statusTag - 1] = 0;
    car->statusColour = InterfacePalette[20];
}

// Zero-fills the plain fields from first up to (not including) end.
template <typename A, typename B>
void ClearRange(A* first, B* end) {
    char* a = reinterpret_cast<char*>(first);
    std::memset(a, 0, static_cast<size_t>(reinterpret_cast<char*>(end) - a));
}

void WriteContactRecordOf(PhysicsObject* car, uint8_t* out16, uint8_t first) {
    static_cast<Car*>(car)->WriteContactRecord(out16, first);
}

void WriteStateSummaryOf(PhysicsObject* car, uint8_t* out8) {
    static_cast<Car*>(car)->WriteStateSummary(out8);
}

}  // namespace

Vec3f UnpackDentDirection(uint16_t packed) {
    auto component = [&](int shift) {
        int v = (packed >> shift) & 31;
        if (v & 16) v -= 32;
        return static_cast<float>(v) / 15.0f;
    };
    return Vec3f{component(11), component(6), component(1)};
}

Car::Car() {
    ClearRange(&code, &engine);
    engine = CarEngine();
    ClearRange(&gearboxType, &wheelCount);
    wheelCount = 0;
    wheels = nullptr;
    ClearRange(&axleSuspension, &wheelModelOptions);
    std::memset(wheelModelOptions, 0, sizeof wheelModelOptions);
    specialPointCount = 0;
    std::memset(specialPoints, 0, sizeof specialPoints);
    wheelObject = nullptr;
    ClearRange(&inputs, &model);
    model = nullptr;
    drawing = nullptr;
    std::memset(&sound, 0, sizeof sound);
    session = CarSessionValues{};
    session.wantedBy = session.offeredTo = 255;
    send = CarSendState{};
    send.budget = CAR_SEND_BUDGET_FULL;

    inputs[INPUT_STEER] = STEER_CENTRE;
    lastInput = 255;
    hasDriver = 1;
    Init(1, 1, nullptr);
    // The contact messages carry the cars' own records from now on.
    CarWriters = CarRecordWriters{WriteContactRecordOf, WriteStateSummaryOf};
    vehicleClass = 0;
    carFlags = 0;
    mass = 1200.0f;
    drivenAxles = 3;
    gear = selectedGear = 1;
    friction = 0.5f;
    gearCount = 7;
    steeringInertia = 1.0f;
    plateSlot = -1;
    setupIndex = 0;
    configurationCount = 1;
    tractionFactor = 1.0f;
    limiter = 1.0f;
    stepClutchTarget = 0.0f;
    pushes.count = 0;
    CarEngine::Init(&engine);
    soundMuted = 0;
    soundEdited = 0;
    sound.description = &engine.sound;
    ResetRaceState();
}

Car::~Car() {
    if (lapDataState == LAP_DATA_WRITING) StopLapData(this);
    if (sound.registered) UnregisterCarSound(&sound);
    CarModelFreeShape(savedModelShape);
    UnloadModel();
    std::free(savedPoints);
    for (CarAxle& a : axles) a.ResetWheelModel();
    if (wheelObject) CarObjectFree(wheelObject);
    pointList.Release();
    std::free(frameNodes);
    std::free(frameBeams);
    std::free(wheels);
    std::free(defaultSetups);
    std::free(colourSets);
    CarEngine::Release(&engine);
}

int Car::GetKind() { return 1; }

bool Car::IsLocallySimulated() { return remote == 0; }

// ---- mass with fuel -----------------------------------------------------------

void Car::UpdateMassWithFuel() {
    const float m0 = emptyMass, m1 = sprungMass;
    const float mf = FUEL_DENSITY * fuel;
    const Vec3f t = tankPosition;
    mass = m0 + mf;
    if (!(mass > 0.0f)) return;
    centreOfMass = Scale(Add(Scale(emptyCentre, m0), Scale(t, mf)), 1.0f / mass);
    if (m1 + mf > 0.0f) centreOfGravity = Scale(Add(Scale(sprungCentre, m1), Scale(t, mf)), 1.0f / (m1 + mf));

    Mat3f J = emptyInertia;
    const float tt = Dot(t, t);
    const float tv[3] = {t.x, t.y, t.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) J.m[i][j] += mf * ((i == j ? tt : 0.0f) - tv[i] * tv[j]);
    const float third = 0.33333334f * mf;
    const float a = tankSize.x, b = tankSize.y, c = tankSize.z;
    J.m[0][0] += third * (b * b + c * c);
    J.m[1][1] += third * (a * a + c * c);
    J.m[2][2] += third * (a * a + b * b);

    const Vec3f& cm = centreOfMass;
    const float cc = Dot(cm, cm);
    const float cv[3] = {cm.x, cm.y, cm.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) J.m[i][j] -= mass * ((i == j ? cc : 0.0f) - cv[i] * cv[j]);
    inertia = J;
    InvertByCofactors(inertia, &inverseInertia);
}

// ---- pre-step and post-step -------------------------------------------------------

void Car::PreStep(float dt) {
    if (!collidable) return;
    if (rebuildShape) {
        rebuildShape = 0;
        RestoreShape(1);
        ApplyDents();
    }
    if (!remote) UpdateMassWithFuel();
    PhysicsObject::PreStep(dt);

    const Vec3f up = Column(predictedOrientation, 2);
    for (int i = 0; i < wheelCount; ++i) {
        CarWheel& w = wheels[i];
        const CarAxle& axle = axles[w.axleIndex & 1];
        Vec3f mountOffset = Mul(predictedOrientation, w.hubPosition);
        FixVec mount = FixAdd(predictedPosition, ToFix(mountOffset));
        Mat3f steerRot;
        Mat3f::FromAxisAngle(&steerRot, &w.steeringAxis, w.steerAngle);
        Mat3f rot = MulMat(predictedOrientation, steerRot);
        Vec3f hubOffset = Mul(rot, w.contactOffset);
        // The probe starts one tyre radius above the contact offset's end and
        // reaches one radius below it.
        const float startLength = axle.tyreRadius;
        Vec3f end = Add(hubOffset, Scale(up, -startLength));
        w.groundProbe.end = FixAdd(mount, ToFix(end));
        w.groundProbe.ray = PhysicsVersion < 15 ? ToFix(Scale(up, -1.0f))
                                                : ToFix(Scale(up, -2.0f * startLength));
        w.groundProbe.parameter = 0;
        w.groundProbe.body = nullptr;
        w.groundProbe.material = nullptr;
        if (w.side != 0.0f) {
            Vec3f dir = Mul(rot, w.axleDirection);
            float length = w.side * (0.5f * axle.tyreWidth + axle.rimRadius);
            w.sideProbe.end = FixAdd(mount, ToFix(Scale(dir, length)));
            w.sideProbe.ray = ToFix(Scale(dir, w.side));
            w.sideProbe.parameter = 0;
            w.sideProbe.body = nullptr;
            w.sideProbe.material = nullptr;
        }
    }

    wind = WorldWindVelocity();
    for (CarAeroElement& e : aero) e.airVelocity = wind;
    slipstream = 0.0f;
    if (reSimulating) return;

    wakeVelocity = velocity;
    Vec3f rel = Sub(wind, velocity);
    float rel2 = LengthSquared(rel);
    if (!(rel2 >= kWakeMinSpeedSquared)) {
        wakeVelocity = wakeDirection = Vec3f{0.0f, 0.0f, 0.0f};
        wakeRadius = wakeLength = wakeFront = 0.0f;
        return;
    }
    float relSpeed = std::sqrt(rel2);
    wakeDirection = Scale(rel, 1.0f / relSpeed);
    wakeRadius = radius;
    wakeLength = relSpeed * kWakeSecondsPerSpeed + radius;
    wakeFront = -radius;
}

void Car::PostStep() {
    if (!remote) AccumulateSendChanges();
    if (holdState) return;
    stepDistance = RoundToInt32(std::sqrt(LengthSquared(originOffset)) * 65536.0f);
    odometer += stepDistance;
    if (!remote) {
        if (!beforeStart) lapDistance += std::sqrt(LengthSquared(originOffset));
        travelCounter += stepDistance;
        fuelUseCounter += RoundToInt32(stepFuelUse * 6553600.0f);
        if (travelCounter >= kTravelReportDistance || fuelUseCounter >= kTravelReportFuel) {
            if (travelCounter >= 2 * kTravelReportDistance) travelCounter = 0;
            if (fuelUseCounter >= 2 * kTravelReportFuel) fuelUseCounter = 0;
            int32_t fuelSent = fuelUseCounter >> 16;
            if (fuelSent > 192) fuelSent = 192;
            int32_t distanceSent = travelCounter >> 16;
            if (distanceSent > 2048) distanceSent = 2048;
            uint8_t packet[4] = {0x30, static_cast<uint8_t>(fuelSent), 0, 0};
            PutU16(packet + 2, static_cast<uint32_t>(distanceSent));
            travelCounter -= distanceSent << 16;
            fuelUseCounter -= fuelSent << 16;
            int slot = FindPlayer();
            if (CarMultiplayerActive() && !MprPlaybackActive() && slot >= 0 &&
                RaceSlotPlayerKind(slot) == PLAYER_LOCAL) {
                SendControlToHost(packet, 4);
                travelReportSent = 1;
            }
        }
    }
    const Vec3f moved = originOffset;
    PhysicsObject::PostStep();
    for (int i = 0; i < wheelCount; ++i) {
        CarWheel& w = wheels[i];
        w.previousHubPoint = Sub(w.previousHubPoint, moved);
        w.contactPoint = Sub(w.contactPoint, moved);
        w.dragAnchor = Sub(w.dragAnchor, moved);
        w.groundPointCur = Sub(w.groundPointCur, moved);
        w.sideAnchor = Sub(w.sideAnchor, moved);
        w.sidePointCur = Sub(w.sidePointCur, moved);
    }
}

// ---- point reports --------------------------------------------------------------

namespace {

void ReportPoints(Car* car, WorldObject* object, uint8_t upper, uint8_t positiveY, uint8_t other,
                  bool legacy) {
    bool wheelsToo = true, sideProbes = true;
    if (car->simplified) {
        float upZ = car->orientation.m[2][2];
        if (upZ > kUprightZ) {
            sideProbes = false;
            upper = positiveY = other = 0;
            bool bottomed = false;
            for (int i = 0; i < car->wheelCount; ++i) {
                const CarWheel& w = car->wheels[i];
                if (w.inContact == 3 || w.compression > w.maxCompression) {
                    bottomed = true;
                    sideProbes = true;
                    if (w.axleIndex == 0)
                        other = 1;
                    else
                        positiveY = 1;
                }
            }
            if (!bottomed) goto wheels;
        } else if (upZ < -kUprightZ) {
            wheelsToo = false;
        }
    }
    if (legacy)
        car->PhysicsObject::CastPointsAtObjectLegacy(object, upper, positiveY, other);
    else
        car->PhysicsObject::CastPointsAtObject(object, upper, positiveY, other);
    if (!wheelsToo) return;
wheels:
    for (int i = 0; i < car->wheelCount; ++i) {
        CarWheel& w = car->wheels[i];
        auto cast = legacy ? WorldObjectRayCastLegacy : WorldObjectRayCast;
        cast(object, &w.groundProbe.end, &w.groundProbe.ray, &w.groundProbe, 0, 0, 0);
        if (sideProbes && w.side != 0.0f)
            cast(object, &w.sideProbe.end, &w.sideProbe.ray, &w.sideProbe, 0, 0, 0);
    }
}

}  // namespace

void Car::CastPointsAtObjectLegacy(WorldObject* object, uint8_t upper, uint8_t positiveY, uint8_t other) {
    ReportPoints(this, object, upper, positiveY, other, true);
}

void Car::CastPointsAtObject(WorldObject* object, uint8_t upper, uint8_t positiveY, uint8_t other) {
    ReportPoints(this, object, upper, positiveY, other, false);
}

void Car::TestPointsFacing(PhysicsObject* other, const FixVec* direction) {
    PhysicsObject::TestPointsFacing(other, direction);
    for (int i = 0; i < wheelCount; ++i) {
        CarWheel& w = wheels[i];
        if (!(other->dynamic && w.groundProbe.body))
            other->ProbeFaces(&w.groundProbe.end, &w.groundProbe.ray, &w.groundProbe);
        if (w.side != 0.0f && FixDot(w.sideProbe.ray, *direction) > 0)
            other->ProbeFaces(&w.sideProbe.end, &w.sideProbe.ray, &w.sideProbe);
    }
}

void Car::TestAllPoints(PhysicsObject* other) {
    for (int i = 0; i < pointCount; ++i)
        other->ProbeFaces(&points[i].probe.end, &points[i].probe.ray, &points[i].probe);
    for (int i = 0; i < wheelCount; ++i) {
        CarWheel& w = wheels[i];
        if (!(other->dynamic && w.groundProbe.body))
            other->ProbeFaces(&w.groundProbe.end, &w.groundProbe.ray, &w.groundProbe);
        if (w.side != 0.0f) other->ProbeFaces(&w.sideProbe.end, &w.sideProbe.ray, &w.sideProbe);
    }
}

void Car::TestFlatGround() {
    PhysicsObject::TestFlatGround();
    for (int i = 0; i < wheelCount; ++i) {
        ProbeFlatGround(&wheels[i].groundProbe);
        if (wheels[i].side != 0.0f) ProbeFlatGround(&wheels[i].sideProbe);
    }
}

void Car::UpdateContactPoints() {
    PhysicsObject::UpdateContactPoints();
    for (int i = 0; i < wheelCount; ++i) {
        CarWheel& w = wheels[i];
        RayHit& g = w.groundProbe;
        if (!(g.parameter > 0)) {
            w.groundValid = 0;
        } else {
            if (g.material)
                w.surfaceIndex = MaterialSurfaceType(g.material);
            else if (!g.body && !WorldExists())
                w.surfaceIndex = kGroundPlaneSurface;
            else
                w.surfaceIndex = (PhysicsVersion >= 15 && g.body) ? 7 : 13;
            if (w.surfaceIndex < 0 || w.surfaceIndex >= SURFACE_TYPE_COUNT) w.surfaceIndex = 13;
            if (w.inContact) {
                w.groundPointPrev = w.groundPointCur;
                w.groundNormalPrev = w.groundNormalCur;
            }
            w.groundPointCur = FixDeltaMetres(referencePosition, g.hitPoint);
            w.groundNormalCur = g.normal;
            if (!w.inContact) {
                w.groundPointPrev = w.groundPointCur;
                w.groundNormalPrev = w.groundNormalCur;
            }
            w.groundFrictionPrev = w.groundFrictionCur;
            int type = axles[w.axleIndex & 1].tyreType;
            if (type < 0 || type >= TYRE_TYPE_COUNT) type = 0;
            w.groundFrictionCur = GripTable[type][w.surfaceIndex];
            if (PhysicsObject* b = g.body) {
                if (b->dynamic && PhysicsVersion >= 16) b->touched = 1;
                if (!(remote && !b->IsLocallySimulated()) && b->dynamic) AddImpact(this, b, &g.normal);
            }
            w.groundValid = 1;
        }
        if (w.side == 0.0f) continue;
        RayHit& s = w.sideProbe;
        if (!(s.parameter > 0)) {
            w.sidePlaneValid = 0;
            continue;
        }
        if (w.sideContact) {
            w.sidePointPrev = w.sidePointCur;
            w.sideNormalPrev = w.sideNormalCur;
        }
        w.sidePointCur = FixDeltaMetres(referencePosition, s.hitPoint);
        w.sideNormalCur = s.normal;
        if (!w.sideContact) {
            w.sidePointPrev = w.sidePointCur;
            w.sideNormalPrev = w.sideNormalCur;
        }
        w.sideFrictionPrev = w.sideFrictionCur;
        w.sideFrictionCur = 1.0f;
        if (PhysicsObject* b = s.body) {
            if (b->dynamic && PhysicsVersion >= 16) b->touched = 1;
            bool report = remote ? b->IsLocallySimulated() : b->CanReportImpact();
            if (report) AddImpact(this, b, &s.normal);
            w.sidePlaneValid = 1;
        } else if (s.material) {
            w.sidePlaneValid =
                static_cast<uint8_t>((reinterpret_cast<const uint8_t*>(s.material)[0] & 1) + 1);
        } else {
            w.sidePlaneValid = 1;
        }
    }
}

// ---- small operations --------------------------------------------------------------

int Car::FindPlayer() {
    if (!RaceSessionExists()) return -1;
    for (int slot = 0; slot < RACE_PLAYER_SLOTS; ++slot)
        if (RaceSlotCar(slot) == this) return slot;
    return -1;
}

void Car::PrepareForStart() {
    if (RaceStarted()) return;
    lapStart = raceStart = RaceStartLightSeconds() * 100;
    stepCounter = RaceStepCounter();
    beforeStart = 1;
    // On a track with splits the line crossed after the start is not due
    // (the splits come first); on one without, the line itself would be
    // due, and the few metres from the grid would count as a lap: there
    // the car is before its first line until it crosses it.
    nextSplit = WorldCheckpointCount() > 1 ? 2 : 1;
}

int Car::AddDent(const CarDent& dent) {
    if (dentCount < CAR_MAX_DENTS) {
        dents[dentCount++] = dent;
        return 1;
    }
    int lowest = 0;
    for (int i = 1; i < CAR_MAX_DENTS; ++i)
        if (dents[i].depth < dents[lowest].depth) lowest = i;
    if (dent.depth <= dents[lowest].depth) return 0;
    std::memmove(&dents[lowest], &dents[lowest + 1], (CAR_MAX_DENTS - 1 - lowest) * sizeof(CarDent));
    dents[CAR_MAX_DENTS - 1] = dent;
    return 1;
}

void Car::SendEventOnce(int k) {
    if (k < 0 || k > 7 || (hotLapEvents & (1u << k))) return;
    int slot = FindPlayer();
    if (slot < 0) return;
    uint8_t packet[16] = {0x5C, RaceSlotPlayerId(slot), static_cast<uint8_t>(k), 0};
    PutU32(packet + 4, static_cast<uint32_t>(RaceStepCounter()));
    WriteStateSummary(packet + 8);
    QueueGamePacket(packet, 16);
    if (RaceHotLapTiming()) RaceInvalidateHotLap(k);
    hotLapEvents = static_cast<uint8_t>(hotLapEvents | (1u << k));
}

void Car::SendCarMessage(uint8_t messageCode, const uint8_t data[8]) {
    int slot = FindPlayer();
    uint8_t packet[24] = {'a', slot >= 0 ? RaceSlotPlayerId(slot) : uint8_t{0}, messageCode, 0};
    PutU32(packet + 4, static_cast<uint32_t>(RaceStepCounter()));
    WriteStateSummary(packet + 8);
    std::memcpy(packet + 16, data, 8);
    QueueGamePacket(packet, 24);
}

void Car::WriteStateSummary(uint8_t out[8]) const {
    const uint8_t sp = SpeedByte(speed);
    out[0] = sp ? TurnByte(velocity.x, velocity.y) : 0;
    out[1] = TurnByte(orientation.m[0][1], orientation.m[1][1]);
    out[2] = sp;
    int32_t h = referencePoint.z >> 14;
    out[3] = static_cast<uint8_t>(h < 0 ? 0 : h > 240 ? 240 : h);
    PutU16(out + 4, static_cast<uint32_t>(referencePoint.x >> 12));
    PutU16(out + 6, static_cast<uint32_t>(referencePoint.y >> 12));
}

void Car::WriteContactRecord(uint8_t out[16], uint8_t firstByte) const {
    std::memset(out, 0, 16);
    out[0] = firstByte;
    out[1] = static_cast<uint8_t>(infoFlags | (recordState == 1 ? 0x20 : 0));
    out[7] = SpeedByte(speed);
    out[6] = static_cast<uint8_t>(((gear == 0 ? 15 : gear - 1) & 15) << 4);
    PutU16(out + 12, static_cast<uint32_t>(referencePoint.x >> 12));
    PutU16(out + 14, static_cast<uint32_t>(referencePoint.y >> 12));
    if (remote) return;
    const float lock = setup ? setup->maxSteeringLock : 0.0f;
    out[3] = static_cast<uint8_t>(static_cast<int32_t>((inputs[INPUT_STEER] - 32768.0f) / 32768.0f * lock));
    out[4] = static_cast<uint8_t>(((inputs[INPUT_THROTTLE] >> 12) << 4) | (inputs[INPUT_BRAKE] >> 12));
    int clutch = RoundToInt32(engine.clutchPedal * 15.0f), hb = RoundToInt32(handbrake * 15.0f);
    out[5] = static_cast<uint8_t>(((clutch & 15) << 4) | (hb & 15));
    out[8] = out[7] ? TurnByte(velocity.x, velocity.y) : 0;
    out[9] = TurnByte(orientation.m[0][1], orientation.m[1][1]);
    out[10] = static_cast<uint8_t>(ClampByte(9.81f * gForce.y));
    out[11] = static_cast<uint8_t>(ClampByte(9.81f * gForce.x));
}

void Car::SetPosition(const FixVec& position) {
    referencePosition = position;
    predictedPosition = position;
}

float Car::SteerInputToAngle(uint16_t input) const {
    const float lock = setup ? setup->maxSteeringLock : 0.0f;
    return -((static_cast<float>(input) - 32768.0f) / 32768.0f * lock * kPi / 180.0f);
}

float Car::AxialComponent() const { return Dot(angularVelocity, Column(orientation, 2)); }

void Car::EndSkidMarks() {
    for (int i = 0; i < wheelCount; ++i) {
        if (wheels[i].skidStrip >= 0) EndSkidMarkStrip(wheels[i].skidStrip);
        wheels[i].skidStrip = -2;
    }
}

void Car::MarkFinished() {
    finished = 1;
    SetTag(this, Tx(TX_3a_cpfinish), false);
}

void Car::MarkQualifyingOver() {
    finished = 1;
    SetTag(this, Tx(TX_3a_endoqual), false);
}

void Car::MarkDisqualified() { SetTag(this, Tx(TX_3a_dsqulcap), true); }

void Car::AdvancePenaltyState() {
    if (penalty == 1 || penalty == 3) ++penalty;
}

void Car::IdleUpdate() {
    CarEngine::CoolClutch(&engine);
    if (displayOnly) return;
    for (int i = 0; i < wheelCount; ++i)
        CarWheel::UpdateTemperatures(&wheels[i], &axles[wheels[i].axleIndex & 1], 0.01f, 1.0f, false);
}

void Car::UpdateReferencePoint() {
    Mat3f::TransformToFixed(&orientation, &referenceOffset, &referencePosition, &referencePoint);
}

float Car::LookTarget() const {
    // A little (30 degrees) or far (60 degrees) to either side.
    constexpr float kLittle = 3.14159265f / 6.0f, kFar = 3.14159265f / 3.0f;
    switch (inputs[INPUT_LOOK]) {
        case 4: return kLittle;
        case 5: return kFar;
        case 6: return -kLittle;
        case 7: return -kFar;
        default: return 0.0f;
    }
}

void Car::UpdateViewRamps(float dt, int smooth, float leadTime) {
    // The look ramp's rate when it is set at once (rad/s).
    constexpr float kLookSetRate = 0.15f;
    const float at[3] = {float(referencePosition.x) / 65536.0f, float(referencePosition.y) / 65536.0f,
                         float(referencePosition.z) / 65536.0f + VIEW_RAMP_HEIGHT};
    const float v[3] = {velocity.x, velocity.y, velocity.z};
    if (!smooth) {
        for (int i = 0; i < 3; ++i) CubicRamp::Set(&viewRamps[i], at[i], v[i]);
        CubicRamp::Set(&viewRamps[VIEW_RAMP_LOOK], LookTarget(), kLookSetRate);
        return;
    }
    for (int i = 0; i < 3; ++i) CubicRamp::Plan(&viewRamps[i], at[i] + v[i] * leadTime, v[i], leadTime);
    CubicRamp::Plan(&viewRamps[VIEW_RAMP_LOOK], LookTarget(), 0.0f, VIEW_LOOK_TIME);
    for (CubicRamp& r : viewRamps) CubicRamp::Advance(&r, dt);
}

void ShowCarStateMessage(int reason) {
    const char* why = reason == 1   ? "could hit another car"
                      : reason == 2 ? "could hit a recently reset car"
                      : reason == 3 ? "would cause a yellow flag"
                                    : "too dangerous";
    char text[128];
    std::snprintf(text, sizeof text, Tx(TX_3g_cant_res), why);
    Msg(text, InterfacePalette[20]);
    PlayUISound(0);
}
