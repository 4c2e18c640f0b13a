// The car's model and the records through which its state crosses the
// network: the condition record, the race state record, the travel report,
// and the switch between local and remote simulation.
#include <cmath>
#include <cstring>

#include "base/fixmath.h"
#include "car/car.h"
#include "car/services.h"

namespace {

constexpr float kPi = 3.14159265f;
// Temperatures travel as 6-bit values between 20 and 200 degrees Celsius.
constexpr float kTempLow = 293.15f;
constexpr float kTempSpan = 180.0f;

uint32_t TempBits(float kelvin) {
    int v = RoundToInt32((kelvin - kTempLow) * 63.0f / kTempSpan);
    if (v < 0) v = 0;
    if (v > 63) v = 63;
    return static_cast<uint32_t>(v);
}

float BitsTemp(uint32_t v) { return kTempLow + kTempSpan * static_cast<float>(v & 63) / 63.0f; }

uint8_t ScaledByte(float value, float full) {
    if (!(value > 0.0f) || !(full > 0.0f)) return 0;
    int v = RoundToInt32(value * 255.0f / full);
    return static_cast<uint8_t>(v < 1 ? 1 : v > 254 ? 254 : v);
}

}  // namespace

int Car::LoadModel() {
    UnloadModel();
    model = CarModelLoad(modelCode[0] ? modelCode : code);
    if (!model) return 0;
    if (!CarModelBuildHull(model, this)) return 0;
    // The hull builder leaves a body that does not move; the car does.
    dynamic = 1;
    awake = 1;
    UpdateBounds();
    SaveShape();
    CarModelPrepareParts(this);
    return 1;
}

void Car::UnloadModel() {
    CarModelReleaseParts(this);
    if (model) CarObjectFree(model);
    model = nullptr;
}

namespace {

// A remote car's one tyre segment stands for the sixteen of a local car.
constexpr float kTyreSegments = 16.0f;

}  // namespace

void Car::GatherTyres() {
    if (tyresGathered) return;
    tyresGathered = 1;
    for (CarAxle& a : axles) {
        a.rubberDensityFactor *= kTyreSegments;
        a.carcassFactor *= kTyreSegments;
    }
    for (int i = 0; i < wheelCount; ++i) CarWheel::GatherSegments(&wheels[i]);
}

void Car::SpreadTyres() {
    if (!tyresGathered) return;
    tyresGathered = 0;
    for (CarAxle& a : axles) {
        a.rubberDensityFactor /= kTyreSegments;
        a.carcassFactor /= kTyreSegments;
    }
    for (int i = 0; i < wheelCount; ++i) CarWheel::SpreadSegments(&wheels[i]);
}

void Car::MakeLocal() {
    if (!remote && !tyresGathered) return;
    remote = 0;
    collidable = 1;
    simplified = 0;
    SpreadTyres();
    if (speed < 0.1f) {
        held = 1;
        pitState = 4;
    }
    aidsOff = (aidAvailability & 1) && setup && !(setup->flags & SETUP_TRACTION_CONTROL);
}

void Car::MakeRemote() {
    if (remote && tyresGathered) return;
    remote = 1;
    GatherTyres();
    if (pitState == 4) pitState = 0;
    held = 0;
    pitLimiter = 0;
    aidsOff = (aidAvailability & 1) && setup && !(setup->flags & SETUP_TRACTION_CONTROL);
}

void Car::PackCondition(CarConditionRecord* rec, uint8_t playerId) const {
    std::memset(rec, 0, sizeof *rec);
    rec->type = 2;
    rec->playerId = playerId;
    rec->engineHealth =
        static_cast<uint8_t>(RoundToInt32(std::fmin(std::fmax(engine.health, 0.0f), 1.0f) * 255.0f));
    rec->clutchHeat =
        static_cast<uint8_t>(RoundToInt32(std::fmin(std::fmax(engine.clutchHeat, 0.0f), 1.0f) * 255.0f));
    rec->fuel = tankCapacity > 0.0f
                    ? static_cast<uint8_t>(RoundToInt32(std::fmin(fuel / tankCapacity, 1.0f) * 255.0f))
                    : 0;
    for (int i = 0; i < wheelCount && i < 4; ++i) {
        const CarWheel& w = wheels[i];
        const CarAxle& ax = axles[w.axleIndex & 1];
        CarConditionWheel& out = rec->wheels[i];
        out.travelOffset =
            w.suspensionDamage == DAMAGE_AT_LIMIT ? 255 : ScaledByte(w.travelOffset, 0.03f * ax.tyreRadius);
        out.armShortening[0] =
            w.upperArmDamage == DAMAGE_AT_LIMIT ? 255 : ScaledByte(w.upperArmShortening, 0.333f * 0.1f);
        out.armShortening[1] =
            w.lowerArmDamage == DAMAGE_AT_LIMIT ? 255 : ScaledByte(w.lowerArmShortening, 0.333f * 0.1f);
        int toe = RoundToInt32(w.toeOffset * 127.0f / (kPi / 8.0f));
        if (toe > 127) toe = 127;
        if (toe < -127) toe = -127;
        out.bentToe = static_cast<int8_t>(toe);
        uint32_t t = 0;
        for (int s = 0; s < 3; ++s) t |= TempBits(TreadTemperature(&w, &ax, 0, s)) << (18 - 6 * s);
        t |= TempBits(AirTemperature(&w));
        if (w.destroyed) t |= 1u << 31;
        out.temperatures = t;
        uint32_t wear = (static_cast<uint32_t>(w.dirtByte & 7) << 27);
        for (int s = 0; s < 3; ++s) wear |= static_cast<uint32_t>(w.wearBytes[s] & 7) << (24 - 3 * s);
        wear |= TempBits(CarcassTemperature(&w, &ax, 0, 0)) << 12;
        wear |= TempBits(CarcassTemperature(&w, &ax, 0, 1)) << 6;
        wear |= TempBits(RimTemperature(&w, &ax));
        out.wear = wear;
    }
}

void Car::UnpackCondition(const CarConditionRecord& rec) {
    engine.health = rec.engineHealth / 255.0f;
    engine.clutchHeat = rec.clutchHeat / 255.0f;
    fuel = rec.fuel / 255.0f * tankCapacity;
    UpdateMassWithFuel();
    for (int i = 0; i < wheelCount && i < 4; ++i) {
        CarWheel& w = wheels[i];
        const CarAxle& ax = axles[w.axleIndex & 1];
        const CarConditionWheel& in = rec.wheels[i];
        const bool wasBroken = w.suspensionDamage == DAMAGE_AT_LIMIT;
        if (in.travelOffset == 255) {
            if (!wasBroken) CarWheel::BreakSuspension(&w);
            w.travelOffset = 0.03f * ax.tyreRadius;
        } else {
            if (wasBroken && setup) {
                const CarSetupAxle& sa = w.axleIndex ? setup->front : setup->rear;
                w.suspensionDamage = DAMAGE_SOUND;
                w.springRate = sa.springStiffness;
                w.bumpDamping = sa.bumpDamping;
                w.reboundDamping = sa.reboundDamping;
            }
            if (in.travelOffset) {
                w.travelOffset = in.travelOffset * 0.03f * ax.tyreRadius / 255.0f;
                w.suspensionDamage = DAMAGE_DAMAGED;
            } else if (w.suspensionDamage == DAMAGE_DAMAGED) {
                w.travelOffset = 0.0f;
                w.suspensionDamage = DAMAGE_SOUND;
            }
        }
        if (in.bentToe) {
            w.toeOffset = in.bentToe * (kPi / 8.0f) / 127.0f;
            w.toeDamage = (in.bentToe == 127 || in.bentToe == -127) ? DAMAGE_AT_LIMIT : DAMAGE_DAMAGED;
        } else {
            w.toeOffset = 0.0f;
            w.toeDamage = DAMAGE_SOUND;
        }
        w.destroyed = (in.temperatures >> 31) & 1;
        w.dirtByte = static_cast<uint8_t>((in.wear >> 27) & 7);
        for (int s = 0; s < 3; ++s) {
            const uint8_t wear = static_cast<uint8_t>((in.wear >> (24 - 3 * s)) & 7);
            if (wear != w.wearBytes[s]) {
                w.wearBytes[s] = wear;
                const float D = 0.03f * ax.tyreRadius;
                for (TyreSegment& seg : w.segments) seg.strips[s].depth = 0.3f * D + 0.7f * D * wear / 7.0f;
            }
            const uint32_t t = (in.temperatures >> (18 - 6 * s)) & 63;
            const int have = w.tempBytes[s];
            if (std::abs(static_cast<int>(t) - have) > 1) {
                w.tempBytes[s] = static_cast<uint8_t>(t);
                const float T = BitsTemp(t);
                for (TyreSegment& seg : w.segments)
                    seg.strips[s].treadHeat = TreadCapacity(&ax, seg.strips[s].depth) * T;
            }
        }
    }
}

void Car::SetRaceState(const CarRaceStateRecord& rec, int flag) {
    finished = rec.control[0];
    penalty = rec.control[1];
    pitState = rec.control[2];
    held = rec.control[3];
    requestWord = rec.controlValue;
    nextSplit = rec.split[0];
    lapLine = rec.split[1];
    lapsCompleted = static_cast<uint16_t>(rec.laps);
    raceTime = rec.raceTime;
    if (flag) raceStateWord = 2;
}

int Car::FlushTravelReport() {
    if (!CarMultiplayerActive() || MprPlaybackActive()) return 0;
    const int32_t distance = travelCounter >> 16;
    const int32_t fuelUsed = fuelUseCounter >> 16;
    travelCounter = fuelUseCounter = 0;
    int sent = 0;
    if (travelReportSent || distance >= 4 || fuelUsed > 0) {
        const int32_t d = distance >= 2048 ? 65534 : distance;
        uint8_t packet[4] = {'0', static_cast<uint8_t>(fuelUsed), static_cast<uint8_t>(d),
                             static_cast<uint8_t>(d >> 8)};
        SendControlToHost(packet, 4);
        sent = 1;
    }
    travelReportSent = 0;
    return sent;
}

// ---- driving the wrong way ------------------------------------------------------

namespace {

constexpr int kWrongWayWarn = 15, kWrongWayAct = 45, kWrongWayOut = 60;
constexpr int kComputerDriverAction = 3;

void SendWrongWay(uint8_t playerId, uint8_t action) {
    const uint8_t packet[4] = {'D', playerId, action, 2};
    SendControlToHost(packet, 4);
}

}  // namespace

void Car::CheckWrongWay(int hostAction, bool computerDriver) {
    const int before = wrongWayCount;
    const uint16_t throttle = inputs[INPUT_THROTTLE];
    const int add = (gear == 1 || throttle < 2049) ? 1 : throttle <= 16384 ? 3 : 6;
    const int now = before + add > 255 ? 255 : before + add;
    wrongWayCount = static_cast<uint8_t>(now);
    const int slot = FindPlayer();
    const uint8_t id = slot >= 0 ? RaceSlotPlayerId(slot) : 0;
    const uint8_t action = static_cast<uint8_t>(computerDriver ? kComputerDriverAction : hostAction);
    if (before < kWrongWayWarn && now >= kWrongWayWarn) SendWrongWay(id, 0);
    if (before < kWrongWayAct && now >= kWrongWayAct) SendWrongWay(id, action);
    if (before < kWrongWayOut && now >= kWrongWayOut) {
        // The action to all; what it does to the player is the race code's.
        const uint8_t packet[4] = {'D', id, action, 2};
        QueueGamePacket(packet, 4);
    }
}

// ---- the send state of the car state packets ----------------------------------

void Car::AccumulateSendChanges() {
    // A full sweep of one input adds 1024 to the score: a car whose inputs
    // keep moving soon sends at the packet rate.
    constexpr int kChangeShift = 6;
    const int watched[3] = {INPUT_STEER, INPUT_THROTTLE, INPUT_BRAKE};
    for (int k = 0; k < 3; ++k) {
        const int now = inputs[watched[k]], was = send.lastInputs[k];
        send.changeScore += (now > was ? now - was : was - now) >> kChangeShift;
        send.lastInputs[k] = static_cast<uint16_t>(now);
    }
    send.budget -= send.changeScore;
    if (send.budget < 0) send.budget = 0;
}
