// The speed plan of a line and the grip estimates behind it: a cornering
// speed per node from the car's grip on the node's surface, a backward pass
// that brakes ahead of every slow node and, for live plans, a forward pass
// for acceleration.
#include "race/aispeedplan.h"

#include <algorithm>
#include <cmath>

#include "base/fixmath.h"
#include "car/vehicleclass.h"
#include "car/wheel.h"
#include "world/world.h"

namespace {

constexpr float kG = 9.81f;
// Non-rough surfaces allow this much more in the braking and traction limits.
constexpr float kSmoothFactor = 1.15f / 0.95f;
// The plan trusts 95 % of the grip on smooth surfaces.
constexpr float kSmoothPlanGrip = 0.95f;
// Grip falls with load: 960000.06 / (load + 700000).
constexpr float kLoadSensitivityA = 960000.06f;
constexpr float kLoadSensitivityB = 700000.0f;
// Tread temperatures further than this from the optimum halve the grip.
constexpr float kTemperatureWidth = 60.0f;
// Heat capacity of tread rubber per unit of zone mass (specific heat x density).
constexpr float kTreadHeat = 2000.0f * 910.0f;
constexpr float kZoneShare = 0.333f;
constexpr int kCorneringRounds = 8;
constexpr int kLimitRounds = 5;
constexpr float kScrubShare = 0.35f;
constexpr float kScrubStiffness = 1.8f;

// Optimum tread temperature (degrees C) and brake heat value of each tyre type.
constexpr float kTyreOptimum[TYRE_TYPE_COUNT] = {70, 85, 100, 115, 60, 50, 50, 40};
constexpr float kTyreBrakeHeat[TYRE_TYPE_COUNT] = {980, 910, 840, 780, 450, 300, 450, 300};

float Capacity(float c, float kv, float v2, float t, float q) {
    return std::max(1.0f, ((c + kv) * v2 + kG + t) * q);
}

float TransferRatio(const KnowledgeCar& car, float lat) {
    if (!(car.halfWidth > 0.0f)) return 1.0f;
    return std::min(1.0f, lat * car.cgHeight / (car.halfWidth * kG));
}

// 2 x mine / (mine + other), 1 when the pair says nothing.
float TransferShare(float mine, float other) {
    const float sum = mine + other;
    return sum > 0.0f ? 2.0f * mine / sum : 1.0f;
}

uint8_t Level(float share) { return uint8_t(std::clamp(RoundToInt32(share * 255.0f), 0, 255)); }

int32_t TyreRow(int32_t type) { return std::clamp(type, 0, TYRE_TYPE_COUNT - 1); }

float WheelGrip(const KnowledgeCar& car, const KnowledgeWheel& w, int32_t kind, bool live) {
    const int32_t type = TyreRow(w.tyreType);
    float g = GripTable[type][kind];
    if (kind == 1 || kind == 16)
        g *= 0.92f;
    else if (kind == 14)
        g *= 0.96f;
    else if (kind == 15)
        g *= 0.84f;
    const bool rough = SurfaceTable[kind].loose != 0;
    float load = w.staticLoad;
    if (!live) {
        const float scale = car.axles[std::clamp(w.axle, 0, 1)].tyreScale;
        float sum = 0.0f;
        for (int z = 0; z < 3; ++z) {
            const float heatCapacity = w.zoneMass[z] * kTreadHeat * scale;
            const float temperature = heatCapacity > 0.0f ? w.zoneHeat[z] / heatCapacity : 0.0f;
            const float y = (temperature - (kTyreOptimum[type] + 273.15f)) / kTemperatureWidth;
            sum += (0.5f / (y * y + 1.0f) + 0.5f) * g;
        }
        g = sum * (rough ? 1.0f : 1.0f - w.wear) * kZoneShare;
        load = w.currentLoad;
    }
    g = g * kLoadSensitivityA / (load + kLoadSensitivityB);
    if (!rough) g *= kSmoothPlanGrip;
    return g;
}

}  // namespace

void MakeKnowledgeCar(KnowledgeCar* car, float mass, int32_t tyreType, float topSpeed, float halfWidth,
                      float wheelbase, float downforce, int32_t driveLayout) {
    *car = KnowledgeCar{};
    car->mass = mass;
    car->rearShare = 0.5f;
    car->cgHeight = 0.45f;
    car->halfWidth = halfWidth;
    car->wheelbase = wheelbase;
    car->topSpeed = topSpeed;
    car->tankCapacity = 50.0f;
    // The engine's drive value is its power (the plan divides it by the
    // speed): 75 W per kg, which the air drag balances at the top speed.
    car->engineMaxForce = 75.0f * mass;
    car->dragCoefficient = car->engineMaxForce / (topSpeed * topSpeed * topSpeed);
    car->drivetrainFactor = 1.0f;
    car->shiftUpSpeed = 700.0f;
    car->frictionTorque = 0.02f * mass;
    car->driveLayout = driveLayout;
    car->downforceRear = car->downforceFront = downforce * 0.5f;
    car->loadTransfer[0] = car->loadTransfer[1] = 1.0f;
    car->tyreFactor[0] = 1.0f;
    car->tyreFactor[1] = 1.5f;
    const float radius = 0.3f;
    for (int i = 0; i < KNOWLEDGE_WHEELS; ++i) {
        KnowledgeWheel& w = car->wheels[i];
        w.axle = i < 2 ? 0 : 1;
        w.side = (i & 1) ? 1 : -1;
        w.tyreType = tyreType;
        w.radius = radius;
        w.inertia = 1.2f;
        // The car model's loads are in its own unit; the plain car takes the
        // load at which the load sensitivity leaves the grip as it is.
        w.staticLoad = w.currentLoad = kLoadSensitivityA - kLoadSensitivityB;
        const float optimum = kTyreOptimum[TyreRow(tyreType)] + 273.15f;
        for (int z = 0; z < 3; ++z) {
            w.zoneMass[z] = 0.001f;
            w.zoneHeat[z] = optimum * w.zoneMass[z] * kTreadHeat;
        }
    }
    for (int j = 0; j < 2; ++j) {
        KnowledgeAxle& a = car->axles[j];
        a.leftWheel = j * 2;
        a.rightWheel = j * 2 + 1;
        a.tyreType = tyreType;
        a.tyreScale = 1.0f;
        // Full brakes lock at about 1.2 g.
        a.brakeTorque = 1.2f * kG * mass * radius * (j == 0 ? 0.4f : 0.6f) / 2.0f;
        a.brakeZ = 0.01f;
        a.brakeE = 0.01f;
        a.brakeReference = 1000.0f;
        a.scrub = 1.0f;
        a.liveLoad[0] = a.liveLoad[1] = uint16_t(mass * kG / 4000.0f);
    }
}

float CarKnowledge::EffectiveMass() const {
    if (!car) return 0.0f;
    float m = car->mass;
    for (const KnowledgeWheel& w : car->wheels)
        if (w.radius > 0.0f) m += w.inertia / (w.radius * w.radius);
    return m;
}

void CarKnowledge::UpdateFromCar() {
    if (!car) return;
    tankCapacity = car->tankCapacity;
    float torque = 0.0f;
    for (const KnowledgeAxle& axle : car->axles) {
        const int32_t w = axle.leftWheel >= 0 ? axle.leftWheel : axle.rightWheel;
        if (w < 0 || w >= KNOWLEDGE_WHEELS || !(car->wheels[w].radius > 0.0f)) continue;
        torque += axle.brakeTorque / car->wheels[w].radius;
    }
    const float me = EffectiveMass();
    brakingDeceleration = me > 0.0f ? 2.0f * torque / me : 0.0f;
    const float a = car->rearShare, b = 1.0f - car->rearShare;
    aeroRear = a * car->mass > 0.0f ? car->downforceRear / (a * car->mass) : 0.0f;
    aeroFront = b * car->mass > 0.0f ? car->downforceFront / (b * car->mass) : 0.0f;
    loadTransferRear = car->loadTransfer[0];
    loadTransferFront = car->loadTransfer[1];
    suspensionMarginRear = std::max(1.0f, suspensionMarginRear);
    suspensionMarginFront = std::max(1.0f, suspensionMarginFront);
}

float CarKnowledge::CorneringGrip(const LineNode& n, float grip, float v2, float c0, float c1) const {
    return std::min(Capacity(c0, n.verticalCurvature, v2, 0.0f, n.gripRear),
                    Capacity(c1, n.verticalCurvature, v2, 0.0f, n.gripFront)) *
           n.bankFactor * grip;
}

float CarKnowledge::RearGrip(const LineNode& n, float grip, float v2, float c0) const {
    return Capacity(c0, n.verticalCurvature, v2, 0.0f, n.gripRear) * n.bankFactor * grip;
}

float CarKnowledge::BrakeGrip(const LineNode& n, float grip, float v2, float c0, float c1, float t) const {
    return std::min(Capacity(c0, n.verticalCurvature, v2, -t, n.gripRear),
                    Capacity(c1, n.verticalCurvature, v2, t, n.gripFront)) *
           n.bankFactor * grip;
}

float CarKnowledge::DriveGrip(const LineNode& n, float grip, float v2, float c0, float c1, float t, float a,
                              float b, float* share) const {
    const float f0 = Capacity(c0, n.verticalCurvature, v2, t, n.gripRear);
    const float f1 = Capacity(c1, n.verticalCurvature, v2, -t, n.gripFront);
    const int32_t layout = car ? car->driveLayout : 0;
    if (layout == 1) {
        *share = f0 * a / (f1 * b + f0 * a);
        return f0 * n.bankFactor * grip;
    }
    if (layout == 2) {
        *share = f1 * b / (f0 * a + f1 * b);
        return f1 * n.bankFactor * grip;
    }
    *share = 1.0f;
    return std::min(f0, f1) * n.bankFactor * grip;
}

float CarKnowledge::BrakingLimit(const LineNode& n, float grip, float v2) const {
    if (!car) return 0.0f;
    const float lat = std::fabs(n.curvature) * v2;
    const float x = TransferRatio(*car, lat);
    const float rf = n.rough ? 1.0f : kSmoothFactor;
    float A = BrakeGrip(n, grip, v2, aeroRear, aeroFront, 0.0f);
    if (lat >= A) return 0.0f;
    const float s = (1.0f - TransferShare(loadTransferFront, loadTransferRear) * x) * rf;
    float d = A * std::sqrt(1.0f - (lat / A) * (lat / A)) * s;
    const float L = car->wheelbase > 0.0f ? car->wheelbase : 1.0f;
    for (int i = 0; i < kLimitRounds; ++i) {
        d = std::min(d, brakingDeceleration);
        A = BrakeGrip(n, grip, v2, aeroRear, aeroFront, d * car->cgHeight / L);
        if (lat >= A) return 0.0f;
        d = A * std::sqrt(1.0f - (lat / A) * (lat / A)) * s;
    }
    return std::min(d, grip * brakingDeceleration);
}

float CarKnowledge::TractionLimit(const LineNode& n, float grip, float v2, float a, float b,
                                  float drive) const {
    if (!car) return 0.0f;
    const float lat = std::fabs(n.curvature) * v2;
    const float x = TransferRatio(*car, lat);
    const float rf = n.rough ? 1.0f : kSmoothFactor;
    float lock = 0.0f, s = 1.0f, share = 1.0f;
    if (car->driveLayout == 1) {
        s = TransferShare(loadTransferRear, loadTransferFront);
        if (car->axles[0].diffKind == 3) lock = float(car->axles[0].diffLocking) / 100.0f;
    } else if (car->driveLayout == 2) {
        s = TransferShare(loadTransferFront, loadTransferRear);
        if (car->axles[1].diffKind == 3) lock = float(car->axles[1].diffLocking) / 100.0f;
    }
    const float q = 1.0f - s * x;
    const float L = car->wheelbase > 0.0f ? car->wheelbase : 1.0f;
    float D = DriveGrip(n, grip, v2, aeroRear, aeroFront, 0.0f, a, b, &share);
    float d = 0.0f;
    for (int i = 0; i <= kLimitRounds; ++i) {
        if (i > 0) {
            d = std::min(d, drive);
            D = DriveGrip(n, grip, v2, aeroRear, aeroFront, d * car->cgHeight / L, a, b, &share);
        }
        if (lat >= D) return 0.0f;
        const float avail = std::sqrt(1.0f - (lat / D) * (lat / D)) * D * share * rf;
        d = q * avail;
        if (lock > 0.0f) d = std::min(avail, d + d * lock * 0.5f);
    }
    return std::min(d, drive);
}

float CarKnowledge::CorneringDrag(bool live, const LineNode& n, float v2, float a) const {
    if (!car) return 0.0f;
    const KnowledgeAxle& rear = car->axles[0];
    if (rear.leftWheel < 0 || rear.rightWheel < 0 || rear.leftWheel >= KNOWLEDGE_WHEELS ||
        rear.rightWheel >= KNOWLEDGE_WHEELS)
        return 0.0f;
    const float lat = std::fabs(n.curvature) * v2;
    if (!(lat > 0.0f)) return 0.0f;
    const float x = TransferRatio(*car, lat);
    const float f = (TransferShare(loadTransferRear, loadTransferFront) * x + 1.0f) * 0.5f;
    const bool right = n.curvature > 0.0f;
    const float S = live ? float(rear.liveLoad[right ? 1 : 0]) * 1000.0f
                         : car->wheels[right ? rear.rightWheel : rear.leftWheel].currentLoad;
    const float c = RearGrip(n, 1.0f, v2, aeroRear);
    const float denominator = kScrubStiffness * rear.scrub * S / 2.0f * rear.brakeZ * 2.0f;
    if (!(denominator > 0.0f) || !(c > 0.0f)) return 0.0f;
    return std::sqrt(c * car->mass * f * a / denominator) * car->tyreFactor[n.rough ? 1 : 0] * kScrubShare *
           (lat / c) * lat;
}

void CarKnowledge::PlanSpeeds(bool live, float grip, int32_t rejoinNode, bool closed, const LineNode* main,
                              int32_t pitSpeedLimit, bool (*inZone)(const FixVec& point)) {
    const int32_t n = nodeCount;
    if (!car || n <= 0 || !nodes) return;
    const float vmax = car->topSpeed;
    const float vmax2 = vmax * vmax;
    const float pitSpeed = float((pitSpeedLimit & 255) - 1) / 3.6f;
    const float a = car->rearShare, b = 1.0f - car->rearShare;

    // Grip of each axle's left and right wheels on the current surface.
    float wheelGrip[2][2] = {{0, 0}, {0, 0}};
    int32_t lastKind = -1;
    int32_t slowest = 0;
    float slowestSpeed = vmax;
    for (int32_t i = 0; i < n; ++i) {
        LineNode& node = nodes[i];
        node.brakeLevel = node.throttleLevel = 0;
        const int32_t kind = std::clamp<int32_t>(node.surface, 0, SURFACE_TYPE_COUNT - 1);
        if (kind != lastKind) {
            lastKind = kind;
            for (const KnowledgeWheel& w : car->wheels) {
                const int32_t axle = std::clamp(w.axle, 0, 1);
                const float g = WheelGrip(*car, w, kind, live);
                if (w.side != 1) wheelGrip[axle][0] = g;
                if (w.side != -1) wheelGrip[axle][1] = g;
            }
        }
        const int32_t side = node.curvature > 0.0f ? 1 : 0;
        node.gripRear = wheelGrip[0][side];
        node.gripFront = wheelGrip[1][side];
        const float k = std::fabs(node.curvature);
        const float a0 = CorneringGrip(node, grip, 0.0f, 0.0f, 0.0f);
        if (k <= a0 / vmax2) {
            node.speed = vmax;
        } else {
            float v2 = a0 / k;
            bool top = false;
            for (int r = 0; r < kCorneringRounds; ++r) {
                v2 = CorneringGrip(node, grip, v2, aeroRear, aeroFront) / k;
                if (v2 >= vmax2) {
                    top = true;
                    break;
                }
            }
            node.speed = top ? vmax : std::sqrt(v2);
            if (node.speed < slowestSpeed) {
                slowestSpeed = node.speed;
                slowest = i;
            }
        }
        if (rejoinNode >= 0 && inZone && inZone(node.point)) {
            node.speed = std::min(node.speed, pitSpeed);
            if (i > 0) nodes[i - 1].speed = std::min(nodes[i - 1].speed, pitSpeed);
        }
    }
    if (!closed) {
        if (rejoinNode < 0) {
            nodes[0].speed = 1.0f;
            nodes[n - 1].speed = 1.0f;
        } else if (main) {
            nodes[n - 1].speed = main[rejoinNode].speed;
        }
    }

    // Rolling resistance of each axle from its brakes and tyres.
    float rolling[2] = {0.0f, 0.0f};
    for (int j = 0; j < 2; ++j) {
        const KnowledgeAxle& axle = car->axles[j];
        if (axle.leftWheel < 0 || axle.rightWheel < 0 || axle.leftWheel >= KNOWLEDGE_WHEELS ||
            axle.rightWheel >= KNOWLEDGE_WHEELS)
            continue;
        const float ht = kTyreBrakeHeat[TyreRow(axle.tyreType)];
        const float top = 2.0f * 280.0f * 0.015f * ht * axle.brakeZ +
                          3.0f * 260.0f * 0.03f * ht * axle.brakeE * axle.brakeZ;
        const float loads =
            live
                ? float(axle.liveLoad[0] + axle.liveLoad[1]) * 500.0f
                : (car->wheels[axle.leftWheel].currentLoad + car->wheels[axle.rightWheel].currentLoad) * 0.5f;
        const float below = loads * axle.brakeReference;
        rolling[j] = below > 0.0f ? top / below : 0.0f;
    }

    const float me = EffectiveMass();
    const float invMass = me > 0.0f ? 1.0f / me : 0.0f;
    const float dragFactor = car->dragCoefficient * invMass;
    const float engineBrake =
        car->drivetrainFactor > 0.0f ? car->frictionTorque * car->shiftUpSpeed / car->drivetrainFactor : 0.0f;
    const float B = brakingDeceleration;
    auto loss = [&](const LineNode& node, float w, float tt) {
        const float nR = std::max(0.0f, (aeroRear + node.verticalCurvature) * w + kG);
        const float nF = std::max(0.0f, (aeroFront + node.verticalCurvature) * w + kG);
        const float roll = (rolling[0] + node.surfaceDrag) * nR * a +
                           (rolling[1] + node.surfaceDrag) * nF * b;
        return (node.slope * kG + w * dragFactor + CorneringDrag(live, node, w, a) + roll) * tt;
    };

    // Backward: brake ahead of every slower node, starting behind the slowest
    // on a closed line, from the end of an open one (whose start does not
    // lead on to its end).
    const int32_t steps = closed ? n : n - 1;
    int32_t later = closed ? slowest : n - 1;
    bool changed = false;
    for (int32_t step = 0; step < 2 * n && (step < steps || (closed && changed)); ++step) {
        const int32_t earlier = (later - 1 + n) % n;
        LineNode& L = nodes[later];
        LineNode& E = nodes[earlier];
        changed = false;
        if (L.speed < E.speed && L.speed > 0.0f) {
            const float w = L.speed * L.speed;
            const float dB = BrakingLimit(L, grip, w);
            const float tt = E.length / L.speed;
            const float lost = loss(L, w, tt);
            const float reach = tt * dB + L.speed + lost;
            if (E.speed > reach) {
                E.speed = reach;
                E.brakeLevel = B > 0.0f ? Level(dB / B) : 0;
                changed = true;
            } else {
                const float r = E.speed - (engineBrake / L.speed * invMass * tt + L.speed + lost);
                const float level = (r <= 0.0f || !(tt > 0.0f) || !(B > 0.0f)) ? 0.0f
                                                                               : std::min(1.0f, r / tt / B);
                E.brakeLevel = Level(level);
            }
        }
        later = earlier;
    }

    if (!live) return;
    // Forward: what the engine and the tyres allow out of every slow node.
    const float P = car->engineMaxForce * car->drivetrainFactor;
    int32_t cur = closed ? slowest : 0;
    changed = false;
    for (int32_t step = 0; step < 2 * n && (step < steps || (closed && changed)); ++step) {
        const int32_t next = (cur + 1) % n;
        LineNode& C = nodes[cur];
        LineNode& X = nodes[next];
        changed = false;
        if (C.speed > 0.0f && (closed || next != 0)) {
            const float w = C.speed * C.speed;
            const float A = P / C.speed * invMass;
            const float d = TractionLimit(C, grip, w, a, b, A);
            const float tt = C.length / C.speed;
            const float lost = loss(C, w, tt);
            const float reach = tt * d + C.speed - lost;
            float level;
            if (X.speed > reach) {
                X.speed = reach;
                level = A > 0.0f ? d / A : 0.0f;
                changed = true;
            } else {
                const float r = X.speed - (engineBrake / C.speed * invMass * tt + C.speed + lost);
                level = (r <= 0.0f || !(tt > 0.0f) || !(A > 0.0f)) ? 0.0f : std::min(1.0f, r / tt / A);
            }
            if (level > 0.0f) {
                C.brakeLevel = 0;
                C.throttleLevel = Level(level);
            }
        }
        cur = next;
    }
}

int32_t WorldPitSpeedLimit() { return CurrentWorld ? CurrentWorld->GetPitSpeedLimit() : 255; }

bool InWorldSpeedLimitZone(const FixVec& point) {
    return CurrentWorld && CurrentWorld->FindSpeedLimitZone(point.x, point.y) != nullptr;
}
