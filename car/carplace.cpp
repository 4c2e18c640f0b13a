// The car's placement on the track, its reset requests, repair and dents,
// and its fuel load.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fixmath.h"
#include "car/car.h"
#include "car/services.h"
#include "car/vecops.h"

using namespace vecops;

namespace {

// Placement hangs the wheels this far above the ground.
constexpr float kHangClearance = 0.05f;
// A reset is refused while the car moves at this speed or faster (m/s).
constexpr float kResetSpeedLimit = 2.0f;
constexpr float kResetCloseSpeed = 0.1f;   // m: nearer cars count as standing on the spot
constexpr float kResetClosingTime = 4.0f;  // s of approach that a reset keeps clear
constexpr float kPi = 3.14159265f;
constexpr float kToeStep = 0.005f * kPi / 9.0f;

// The settling ray reaches this far above and below the placed height.
constexpr int32_t kSettleReach = 2 * 65536;

// Puts the car at hanging height h above the ground under its x, y (asked
// from its centre of mass height) and tilts it onto the ground's normal
// there, keeping its heading. Where nothing is below, the car rests at h.
void SettleOnGround(Car* car, float h, bool longProbe) {
    FixVec& p = car->referencePosition;
    const int32_t asked = p.z + RoundToInt32(car->centreOfMass.z * 65536.0f);
    p.z = WorldGroundBelow(p.x, p.y, asked, longProbe) + RoundToInt32(h * 65536.0f);
    const FixVec end{p.x, p.y, p.z - kSettleReach};
    const FixVec ray{0, 0, -2 * kSettleReach};
    RayHit hit;
    if (!WorldRayCastStatic(&end, &ray, &hit)) return;
    const Vec3f up = hit.normal;
    if (!(up.z > 0.5f)) return;  // a wall or worse: stay upright
    const Vec3f y0 = Column(car->orientation, 1);
    Vec3f forward = Sub(y0, Scale(up, Dot(y0, up)));
    forward = Scale(forward, 1.0f / std::sqrt(LengthSquared(forward)));
    const Vec3f right = Cross(forward, up);
    car->orientation =
        Mat3f{{{right.x, forward.x, up.x}, {right.y, forward.y, up.y}, {right.z, forward.z, up.z}}};
}

}  // namespace

void Car::PlaceOnTrack(float heading, int reset, int longProbe) {
    // 1. Race events, steering, lap state and damage counters.
    hotLapEvents = 0;
    std::memset(steer, 0, sizeof steer);
    collidable = 1;
    awake = 1;
    resetPosition = referencePosition;
    tractionFactor = 1.0f;
    limiter = 1.0f;

    // 2. Heading, motion, engine and sound.
    const float c = std::cos(heading), s = std::sin(heading);
    orientation = Mat3f{{{c, -s, 0.0f}, {s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    ResetMotion();
    CarEngine::ResetState(&engine);
    CarSoundState::Init(&sound);
    std::memset(lamps, 0, sizeof lamps);
    ignition = 0;

    // 3-4. The hanging height; without a world the car rests on z = 0.
    float h = 0.0f;
    for (int i = 0; i < wheelCount; ++i) {
        const CarSetupAxle& sa = wheels[i].axleIndex ? setup->front : setup->rear;
        h = std::max(h, axles[wheels[i].axleIndex & 1].tyreRadius - sa.rideHeightReduction);
    }
    h += kHangClearance;
    if (WorldExists())
        SettleOnGround(this, h, longProbe != 0);
    else
        referencePosition.z = RoundToInt32(h * 65536.0f);

    // 5. Predicted pose, ramps, steering, forces, controls.
    predictedPosition = referencePosition;
    predictedOrientation = orientation;
    UpdateReferencePoint();
    forceSum = torqueSum = Vec3f{0.0f, 0.0f, 0.0f};
    std::memset(inputs, 0, sizeof inputs);
    inputs[INPUT_STEER] = STEER_CENTRE;
    lastInput = 255;
    brake = handbrake = 0.0f;
    speed = 0.0f;
    angularVelocity = acceleration = gForce = filteredForce = Vec3f{0.0f, 0.0f, 0.0f};

    // 6. Wheels; a placement (not a reset) fits new tyres.
    for (int i = 0; i < wheelCount; ++i) {
        CarWheel& w = wheels[i];
        CarWheel::Init(&w);
        CarWheel::UpdateGeometry(&w, &axles[w.axleIndex & 1]);
        if (!reset) CarWheel::InitTyre(&w, &axles[w.axleIndex & 1], tyresGathered != 0);
    }

    // 7. Aerodynamic state, race events, distance counters.
    for (CarAeroElement& e : aero) e.force = e.verticalPart = e.airVelocity = Vec3f{0.0f, 0.0f, 0.0f};
    recordState = -1;
    stepDistance = 0;
    travelCounter = 0;
    CarClearShadowLists(this);
}

void Car::ResetRaceState() {
    beforeStart = 0;
    lapDataState = 0;
    nextSplit = 1;
    lastLapTime = 360000;
    lapStart = raceStart = raceTimeAtLap = raceTime = 0;
    lapsCompleted = 0;
    finished = raceComplete = stopped = held = warmUp = penalty = falseStartPenalty = 0;
    pitState = remote ? 0 : 2;
    lapLine = pitLimiter = falseStartHandled = holdState = remoteBrakeHold = stoppedIdle = 0;
    hotLapEvents = 0;
    wrongWayCount = 0;
    Repair(0, 1);
    stopStep = activeStep = lapTimeDisplay = inputActivity = requestWord = timingWord = 0;
    std::memset(splitTimes, 0, sizeof splitTimes);
    lapTimeDifference = 0;
    lastLapDistance = lapDistance = 0.0f;
    raceStateWord = remote ? -1 : 0;
    statusTag[0] = 0;
    aidsOff = (aidAvailability & 1) && setup && !(setup->flags & SETUP_TRACTION_CONTROL);
    recentlyReset = 0;
}

void Car::ResetDriveState() {
    speed = 0.0f;
    velocity = angularMomentum = angularVelocity = Vec3f{0.0f, 0.0f, 0.0f};
    stopped = 1;
}

int Car::CanReset() const { return (held || speed >= kResetSpeedLimit) ? 0 : 1; }

void Car::BuildResetRecord(CarResetRecord* record, uint8_t playerId) const {
    record->playerId = playerId;
    record->looseGround = 0;
    for (int i = 0; i < wheelCount; ++i)
        if (wheels[i].surfaceIndex == 4 || wheels[i].surfaceIndex == 8) record->looseGround = 1;
    const float z = referencePosition.z / 65536.0f;
    record->moved = (z < -20.0f || z > 160.0f) ? 1 : 0;
    record->node = -1;
    record->lateral = 0.0f;
    record->position = referencePosition;
}

int Car::ResolvePathPosition(CarResetRecord* record, int ignoredSlot) const {
    // The road edges at the record's node belong to the track path; without
    // a path the position is only checked against the other cars.
    int result = 0;
    for (int slot = 0; slot < RACE_PLAYER_SLOTS; ++slot) {
        if (slot == ignoredSlot) continue;
        PhysicsObject* body = RaceSlotCar(slot);
        if (!body || body == this || body->GetKind() != 1) continue;
        const Car* other = static_cast<const Car*>(body);
        const float dx = (record->position.x - other->referencePosition.x) / 65536.0f;
        const float dy = (record->position.y - other->referencePosition.y) / 65536.0f;
        const float d = std::sqrt(dx * dx + dy * dy);
        float closing = 0.0f;
        if (d > kResetCloseSpeed)
            closing =
                std::max(0.0f, kResetClosingTime * (other->velocity.x * dx + other->velocity.y * dy) / d);
        if (d < radius + other->radius + closing) {
            result = 1;
        } else if (other->recentlyReset) {
            const float rx = (record->position.x - other->resetPosition.x) / 65536.0f;
            const float ry = (record->position.y - other->resetPosition.y) / 65536.0f;
            if (std::sqrt(rx * rx + ry * ry) < radius + other->radius + 1.0f) result = 2;
        }
    }
    return result;
}

void Car::SaveShape() {
    CarModelFreeShape(savedModelShape);
    savedModelShape = model ? CarModelSaveShape(model) : nullptr;
    std::free(savedPoints);
    savedPoints = nullptr;
    savedPointCount = 0;
    if (pointCount <= 0) return;
    savedPoints = static_cast<Vec3f*>(std::malloc(sizeof(Vec3f) * pointCount));
    if (!savedPoints) return;
    for (int i = 0; i < pointCount; ++i) savedPoints[i] = points[i].local;
    savedPointCount = pointCount;
}

void Car::RestoreShape(int restoreModel) {
    if (restoreModel && model && savedModelShape) CarModelRestoreShape(model, savedModelShape);
    for (int i = 0; i < pointCount && i < savedPointCount; ++i) points[i].local = savedPoints[i];
    for (int i = 0; i < wheelCount; ++i) wheels[i].basePosition = wheels[i].nominalPosition;
}

void Car::ApplyDents() {
    const float R = 0.5f * wheelbase;
    if (!(R > 0.0f)) return;
    const float R2 = R * R, reach = 0.333f * R;
    for (int k = 0; k < dentCount; ++k) {
        const CarDent& dent = dents[k];
        if (dent.point >= pointCount) continue;
        const Vec3f centre = points[dent.point].local;
        const Vec3f D = UnpackDentDirection(dent.direction);
        const float strength = dent.depth / 255.0f * R;
        for (int i = 0; i < wheelCount; ++i) {
            Vec3f o = Sub(wheels[i].basePosition, centre);
            float od = Dot(o, D), o2 = LengthSquared(o);
            if (!(od < reach && o2 < R2)) continue;
            float f = od >= 0.0f ? 1.0f - od / reach : 1.0f;
            wheels[i].basePosition = Add(wheels[i].basePosition, Scale(D, (1.0f - o2 / R2) * f * strength));
        }
        if (model) CarModelApplyDent(model, centre, D, R, strength);
        points[dent.point].local = Add(centre, Scale(D, strength));
    }
}

void Car::Repair(int tyreWearLevel, int repairEngine) {
    rebuildShape = 0;
    if (model && dentCount) {
        // The model goes back to its saved shape; a car without dents keeps
        // its model as it is.
        dentCount = 0;
        RestoreShape(1);
        ApplyDents();
    }
    dentCount = 0;
    for (int i = 0; i < pointCount && i < savedPointCount; ++i) points[i].local = savedPoints[i];
    if (repairEngine) CarEngine::ResetDamage(&engine);
    for (int i = 0; i < wheelCount; ++i) {
        CarWheel& w = wheels[i];
        const CarAxle& ax = axles[w.axleIndex & 1];
        const bool worn = CarWheel::IsWorn(&w, tyreWearLevel);
        CarWheel::ResetDamage(&w);
        if (worn) CarWheel::InitTyre(&w, &ax, tyresGathered != 0);
        if (setup) {
            const CarSetupAxle& sa = w.axleIndex ? setup->front : setup->rear;
            w.toeOffset = 0.0f;  // the toe of the setup is the wheel step's
            (void)kToeStep;
            w.springRate = sa.springStiffness;
            w.bumpDamping = sa.bumpDamping;
            w.reboundDamping = sa.reboundDamping;
        }
    }
}

void Car::FitWornTyres(int level) {
    for (int i = 0; i < wheelCount; ++i)
        if (CarWheel::IsWorn(&wheels[i], level))
            CarWheel::InitTyre(&wheels[i], &axles[wheels[i].axleIndex & 1], tyresGathered != 0);
}

void Car::MarkAxleTyresWorn(int axle) {
    for (int i = 0; i < wheelCount; ++i)
        if (wheels[i].axleIndex == axle) wheels[i].destroyed = 1;
}

void Car::SetFuelPercent(int percent) {
    const float share = std::min((percent & 0xFF) / 100.0f, 1.0f);
    fuel = share * tankCapacity;
}
