// The engine as a torque source and its clutch.
#include "car/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/formatcheck.h"
#include "base/language.h"
#include "car/vehicleclass.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kCrankWrap = 32.0f * kPi;
constexpr float kCrankTurn = 64.0f * kPi;
constexpr float kRpmPerRadS = 60.0f / (2.0f * kPi);

constexpr float kDefaultDisplacement = ENGINE_DEFAULT_DISPLACEMENT;
constexpr float kDefaultMaxBoost = ENGINE_DEFAULT_MAX_BOOST;
constexpr float kDefaultTorqueFactor = ENGINE_DEFAULT_TORQUE_FACTOR;
constexpr float kDefaultWidthFactor = ENGINE_DEFAULT_WIDTH_FACTOR;
constexpr float kDefaultPeakSpeedFactor = ENGINE_DEFAULT_PEAK_SPEED_FACTOR;

float BoostMultiplier(const CarEngine* e) { return (e->flags & ENGINE_TURBO) ? e->maxBoost + 1.0f : 1.0f; }

// The bell of the torque curve with its rise from standstill (no cap).
float CurveTorque(const CarEngine* e, float w) {
    float x = (w - e->peakTorqueSpeed) / e->curveWidth;
    float t = e->peakTorque / (1.0f + x * x);
    if (w >= 1.5f * e->idleSpeed) return t;
    if (w <= 0.0f) return 0.0f;
    float y = w * 0.667f / e->idleSpeed;
    return t * (3.0f - 2.0f * y) * (y * y);
}

// Steps 1 to 3 of a step: manifold value, curve torque, power and the
// delivered torque (with the limiter).
float DeliveredTorque(CarEngine* e, float* power, float* limiter) {
    float w = e->engineSpeed;
    e->manifoldValue = (e->boostRatio + 1.0f) * e->throttle - 1.0f;
    float a = e->manifoldValue + 1.0f;
    float b = (e->health + 1.0f) / 2.0f;
    float t = CarEngine::Torque(e, w) * a * b;
    *power = t * w;
    if (!e->running || w >= e->maxSpeed) {
        *limiter = 0.0f;
        return 0.0f;
    }
    float over = w - ENGINE_LIMITER_START * e->maxSpeed;
    if (over <= 0.0f) return t * b * e->health;
    float g = 1.0f - ENGINE_LIMITER_SLOPE * over / e->maxSpeed;
    *limiter = g;
    return g * t * b * e->health;
}

float FiniteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Parameters that are not finite numbers take their defaults; a maximum
// speed has none and keeps previous.
void SanitiseParameters(CarEngine* e, float previousMaxSpeed) {
    e->displacement = FiniteOr(e->displacement, kDefaultDisplacement);
    e->maxBoost = FiniteOr(e->maxBoost, kDefaultMaxBoost);
    e->turboLagFactor = FiniteOr(e->turboLagFactor, 0.0f);
    e->torqueFactor = FiniteOr(e->torqueFactor, kDefaultTorqueFactor);
    e->widthFactor = FiniteOr(e->widthFactor, kDefaultWidthFactor);
    e->torqueLimit = FiniteOr(e->torqueLimit, 0.0f);
    e->peakSpeedFactor = FiniteOr(e->peakSpeedFactor, kDefaultPeakSpeedFactor);
    e->maxSpeed = FiniteOr(e->maxSpeed, std::isfinite(previousMaxSpeed) ? previousMaxSpeed : 0.0f);
    e->inertiaFactor = FiniteOr(e->inertiaFactor, 1.0f);
}

struct FiringRow {
    int32_t cylinders;
    int32_t layout;     // -1: any layout
    int32_t orderFlag;  // -1: either; 0 or 1: flags bit 1 clear or set
    uint8_t order[ENGINE_FIRING_ORDER_SIZE];
};

// Searched in order; the first matching row wins.
constexpr FiringRow kFiringOrders[] = {
    {4, ENGINE_FLAT, -1, {1, 3, 2, 4}},         {4, -1, -1, {1, 3, 4, 2}},
    {6, ENGINE_FLAT, -1, {1, 6, 3, 2, 5, 4}},   {6, -1, -1, {1, 5, 3, 6, 2, 4}},
    {8, ENGINE_V, 1, {1, 8, 4, 3, 6, 5, 7, 2}}, {8, ENGINE_V, 0, {1, 8, 5, 4, 7, 2, 3, 6}},
    {8, -1, -1, {1, 6, 2, 5, 8, 3, 7, 4}},      {12, -1, -1, {1, 7, 5, 11, 3, 9, 6, 12, 2, 8, 4, 10}},
};

void SetFiringOrder(CarEngine* e) {
    for (int i = 0; i < ENGINE_FIRING_ORDER_SIZE; i++) e->firingOrder[i] = static_cast<uint8_t>(i);
    int orderFlag = (e->flags & ENGINE_V8_SECOND_ORDER) ? 1 : 0;
    for (const FiringRow& row : kFiringOrders) {
        if (row.cylinders != e->cylinders) continue;
        if (row.layout >= 0 && row.layout != e->layout) continue;
        if (row.orderFlag >= 0 && row.orderFlag != orderFlag) continue;
        std::memcpy(e->firingOrder, row.order, static_cast<size_t>(row.cylinders));
        return;
    }
}

// The current text of a pattern row, or the English text when the
// translation would not format the same arguments safely.
const char* CheckedPattern(LangId id) { return TxFormat(id); }

const char* CylinderWord(int32_t cylinders) {
    static const LangId words[13] = {
        TX_3a_etn_qcyl, TX_3a_etn_1cyl, TX_3a_etn_2cyl, TX_3a_etn_3cyl, TX_3a_etn_4cyl,
        TX_3a_etn_5cyl, TX_3a_etn_6cyl, TX_3a_etn_qcyl, TX_3a_etn_8cyl, TX_3a_etn_qcyl,
        TX_3a_etn10cyl, TX_3a_etn_qcyl, TX_3a_etn12cyl,
    };
    if (cylinders < 0 || cylinders > 12) return Tx(TX_3a_etn_qcyl);
    return Tx(words[cylinders]);
}

const char* LayoutWord(const CarEngine* e) {
    if (e->cylinders == 1) return "";
    switch (e->layout) {
        case ENGINE_INLINE: return Tx(TX_3a_etl_inli);
        case ENGINE_FLAT: return Tx(TX_3a_etl_flat);
        case ENGINE_V: return Tx(TX_3a_etl_veng);
        default: return "";
    }
}

}  // namespace

const EngineSoundValueInfo EngineSoundValueTable[ENGINE_SOUND_VALUE_COUNT] = {
    {40.0f, "Exhaust pipe tone %.0f", 20.0f, 50.0f},
    {0.5f, nullptr, 0.0f, 0.0f},
    {0.2f, "Silencers %.2f", 0.15f, 0.5f},
    {0.05f, "Unevenness %.2f", 0.0f, 0.05f},
    {2.0f, "Exhaust pulse tone %.2f", 1.0f, 3.0f},
    {0.1f, "Off power tone %.2f", 0.1f, 1.0f},
    {0.1f, "Off power volume %.2f", 0.1f, 1.0f},
    {0.0f, "Idle volume boost %.2f", 0.0f, 1.0f},
    {150000.0f, "Turbo recorded @ %.0f rpm", 50000.0f, 150000.0f},
    {1.0f, "Turbo volume %.1f", 0.1f, 2.0f},
    {0.8f, "Turbo muffler %.2f", 0.5f, 0.9f},
    {0.6f, "Dump valve volume %.1f", 0.1f, 2.0f},
    {0.8f, "Dump valve muffler %.2f", 0.5f, 0.9f},
    {6000.0f, "Gear whine recorded @ %.0f rpm", 500.0f, 10000.0f},
    {1.0f, "Gear whine volume %.1f", 0.1f, 2.0f},
    {0.8f, "Gear whine muffler %.2f", 0.5f, 0.9f},
    {0.6f, "Air intake volume %.1f", 0.1f, 2.0f},
    {0.6f, "Air intake muffler %.2f", 0.5f, 0.9f},
    {0.3f, "Gear shift volume %.1f", 0.1f, 2.0f},
    {0.6f, "Gear shift muffler %.2f", 0.5f, 0.9f},
    {1.0f, "Starter volume %.1f", 0.1f, 2.0f},
    {0.6f, "Starter muffler %.2f", 0.5f, 0.9f},
    {0.9f, "Exhaust volume %.1f", 0.5f, 6.0f},
    {0.9f, "Cockpit muffling %.2f", 0.8f, 0.95f},
    {0.9f, "Wind volume %.1f", 0.5f, 1.0f},
    {0.9f, "Skid volume %.1f", 0.5f, 1.0f},
    {0.02f, "Header MIX %.2f", 0.0f, 1.0f},
    {0.08f, "Collector MIX %.2f", 0.0f, 1.0f},
    {1.0f, "Tail MIX %.2f", 0.0f, 1.0f},
};

CarEngine::CarEngine() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    spareIndex = -1;
}

void CarEngine::Init(CarEngine* e) {
    e->flags = 0;
    SetSoundDefaults(e);
    e->inertiaFactor = 1.0f;
    e->peakSpeedFactor = 1.0f;
    e->engagement = 1.0f;
    e->displacement = kDefaultDisplacement;
    e->cylinders = 4;
    e->layout = ENGINE_INLINE;
    e->maxBoost = kDefaultMaxBoost;
    e->torqueFactor = kDefaultTorqueFactor;
    e->widthFactor = kDefaultWidthFactor;
    e->torqueLimit = 0.0f;
    ResetState(e);
    ResetDamage(e);
}

void CarEngine::ResetState(CarEngine* e) {
    e->engineSpeed = 0.0f;
    e->smoothedSpeed = 0.0f;
    e->crankAngle = 0.0f;
    e->clutchAngle = 0.0f;
    e->running = 0;
    e->turboSpeed = 0.0f;
    e->manifoldValue = 0.0f;
    e->smoothedManifold = 0.0f;
    e->boostRatio = 0.0f;
    e->reserved = 0;
    e->clutchPedal = 0.0f;
    e->clutchSlipping = 0;
    e->clutchTorque = 0.0f;
    e->throttle = 0.05f;
}

void CarEngine::ResetDamage(CarEngine* e) {
    e->health = 1.0f;
    e->clutchHeat = 0.0f;
}

void CarEngine::FreeWaves(CarEngine* e, bool clear) {
    for (WaveBlock& w : e->sound.waves) WaveBlock::Free(&w, clear);
}

void CarEngine::Release(CarEngine* e) { FreeWaves(e, false); }

bool CarEngine::Setup(CarEngine* e, int32_t vehicleClass) {
    const VehicleClass* k = GetVehicleClass(vehicleClass);
    if (!k) return false;
    SanitiseParameters(e, e->maxSpeed);

    e->idleSpeed = k->idleSpeed;
    e->maxBoost = std::clamp(e->maxBoost, 0.0f, 3.0f);
    e->displacement = std::clamp(e->displacement, k->minDisplacement, k->maxDisplacement);
    e->cylinders = std::clamp<int32_t>(e->cylinders, k->minCylinders, k->maxCylinders);

    float v = e->displacement / static_cast<float>(e->cylinders);
    float r = std::pow(v, 0.333333f);
    e->inertia = r * r * k->inertiaFactor * e->inertiaFactor * e->displacement;
    e->frictionCoefficient = e->displacement * v * k->frictionFactor;
    e->peakTorque = k->torqueFactor * e->torqueFactor * static_cast<float>(e->cylinders) * v;
    float s = 4654.0f / r * k->speedFactor;
    e->curveWidth = 0.55f * e->widthFactor * s;
    e->peakTorqueSpeed = s * e->peakSpeedFactor;

    // A turbo lag factor of 0 stands for the class's own.
    float lag = e->turboLagFactor != 0.0f ? e->turboLagFactor : k->turboLagDefault;
    float s4 = 0.4f * s;
    e->turboPowerReference = Torque(e, s4) * ENGINE_TURBO_DRIVE * s4;
    e->turboInertia = e->turboPowerReference * lag;
    e->turboDrag = e->turboPowerReference / ENGINE_TURBO_FULL_SPEED;

    e->maxPower = 0.0f;
    e->maxPowerSpeed = 0.0f;
    e->maxTorque = 0.0f;
    e->maxTorqueSpeed = 0.0f;
    float b = BoostMultiplier(e);
    for (int i = 1; i <= 255; i++) {
        float w = static_cast<float>(i) * e->maxSpeed / 256.0f;
        float t = Torque(e, w) * b + FrictionTorque(e, w);
        if (t > e->maxTorque) {
            e->maxTorque = t;
            e->maxTorqueSpeed = w;
        }
        if (t * w > e->maxPower) {
            e->maxPower = t * w;
            e->maxPowerSpeed = w;
        }
    }

    e->clutchCapacity = std::max(1.4f * e->maxTorque, 2800.0f * e->inertia);
    e->clutchStiffness = 4.0f * e->maxTorque;
    SetFiringOrder(e);
    return true;
}

float CarEngine::Torque(const CarEngine* e, float speed) {
    if (e->torqueLimit != 0.0f) return TorqueLimited(e, speed);
    return CurveTorque(e, speed);
}

float CarEngine::TorqueLimited(const CarEngine* e, float speed) {
    float t = CurveTorque(e, speed);
    float f = FrictionTorque(e, speed);
    float b = BoostMultiplier(e);
    if (b * t + f > e->torqueLimit) return (e->torqueLimit - f) / b;
    return t;
}

float CarEngine::FrictionTorque(const CarEngine* e, float speed) {
    if (speed <= 0.0f) return 0.0f;
    return -(e->frictionCoefficient * speed * speed) - 0.015f * e->peakTorque;
}

float CarEngine::Step(CarEngine* e, float dt, float* power, float* limiter) {
    float w = e->engineSpeed;
    float d = DeliveredTorque(e, power, limiter);
    float n = FrictionTorque(e, w) + d - e->clutchTorque;

    float next = w + n / e->inertia * dt;
    if (next < 1.0f) {
        e->engineSpeed = 0.0f;
        e->smoothedSpeed = 0.0f;
        e->manifoldValue = 0.0f;
    } else {
        e->engineSpeed = next;
        e->smoothedSpeed += (next - e->smoothedSpeed) * dt * 20.0f;
    }

    if (e->engineSpeed > e->maxSpeed) {
        float over = (e->engineSpeed - e->maxSpeed) / e->maxSpeed;
        e->health = std::max(0.0f, e->health - over * over * dt);
    }

    e->crankAngle += dt * e->engineSpeed;
    if (e->crankAngle > kCrankWrap) {
        e->crankAngle -= kCrankTurn;
        e->clutchAngle -= kCrankTurn;
    } else if (e->crankAngle < -kCrankWrap) {
        e->crankAngle += kCrankTurn;
        e->clutchAngle += kCrankTurn;
    }

    if (e->flags & ENGINE_TURBO) {
        float ratio = e->turboSpeed * e->maxBoost / ENGINE_TURBO_FULL_SPEED;
        e->boostRatio = ratio;
        float q;
        if (ratio >= e->maxBoost)
            q = 1.0f;
        else if (ratio <= ENGINE_WASTEGATE_START * e->maxBoost)
            q = 0.0f;
        else
            q = (ratio - ENGINE_WASTEGATE_START * e->maxBoost) /
                ((1.0f - ENGINE_WASTEGATE_START) * e->maxBoost);
        float drag = e->turboDrag * e->turboSpeed;
        e->turboSpeed += ((ENGINE_TURBO_DRIVE * *power - drag) * (1.0f - q) - drag) *
                         ENGINE_TURBO_ACCELERATION / e->turboInertia * dt;
    }
    return n;
}

void CarEngine::StepLocked(CarEngine* e, float dt, float* power, float* limiter) {
    (void)dt;
    if (e->flags & ENGINE_TURBO) {
        e->turboSpeed = ENGINE_TURBO_FULL_SPEED * e->throttle;
        e->boostRatio = e->maxBoost * e->throttle;
    }
    float w = e->engineSpeed;
    float d = DeliveredTorque(e, power, limiter);
    float n = FrictionTorque(e, w) + d;
    e->smoothedSpeed = e->engineSpeed;

    if (e->crankAngle > kCrankWrap)
        e->crankAngle -= kCrankTurn;
    else if (e->crankAngle < -kCrankWrap)
        e->crankAngle += kCrankTurn;
    // An engine without a derived clutch (never set up) has no spring to twist.
    e->clutchAngle = e->clutchStiffness != 0.0f ? e->crankAngle - n / e->clutchStiffness : e->crankAngle;
}

void CarEngine::UpdateClutch(CarEngine* e) {
    if (e->engagement == 0.0f) {
        e->clutchTorque = 0.0f;
        e->clutchSlipping = 0;
    } else {
        float grip = (1.0f - e->clutchPedal) * (1.0f - e->clutchHeat);
        float capacity = grip * e->clutchCapacity;
        if (e->clutchSlipping) capacity *= 0.9f;
        float q = (e->crankAngle - e->clutchAngle) * e->clutchStiffness;
        if (q > capacity) {
            float s = (q - capacity) / e->clutchStiffness;
            e->clutchAngle += s;
            e->clutchTorque = capacity;
            e->clutchSlipping = 1;
            e->clutchHeat += 0.0002f * s * grip;
        } else if (q < -capacity) {
            float s = (-capacity - q) / e->clutchStiffness;
            e->clutchAngle -= s;
            e->clutchTorque = -capacity;
            e->clutchSlipping = 1;
            e->clutchHeat += 0.0002f * s * grip;
        } else {
            e->clutchTorque = q;
            e->clutchSlipping = 0;
        }
    }
    if (!e->clutchSlipping && e->clutchHeat != 0.0f) {
        if (e->clutchHeat > 0.0002f)
            e->clutchHeat *= 0.999998f;
        else
            e->clutchHeat = 0.0f;
    }
}

void CarEngine::CoolClutch(CarEngine* e) {
    if (e->clutchHeat == 0.0f) return;
    if (e->clutchHeat > 0.0002f)
        e->clutchHeat *= 0.99996f;
    else
        e->clutchHeat = 0.0f;
}

int CarEngine::Start(CarEngine* e) {
    e->running = 1;
    float quarter = 0.25f * e->idleSpeed;
    if (e->engineSpeed < quarter) {
        e->engineSpeed = quarter;
        return 1;
    }
    return 0;
}

void CarEngine::StartAtIdle(CarEngine* e) {
    e->running = 1;
    e->engineSpeed = e->idleSpeed;
}

void CarEngine::Stop(CarEngine* e) { e->running = 0; }

void CarEngine::GetRevCounterScale(const CarEngine* e, RevCounterScale* out) {
    float k = e->maxSpeed * 0.009549305f;
    out->step = e->maxSpeed <= 2000.0f ? 1 : 2;
    float ticks = out->step == 1 ? 2.0f * k - 0.499999f : k - 0.499999f;
    out->ticks = static_cast<int32_t>(std::lrint(ticks));
    out->top = static_cast<int32_t>(std::lrint(k)) + out->step;
}

float CarEngine::GetMass(const CarEngine* e) { return e->displacement * 0.05f; }

void CarEngine::GetBlockSize(const CarEngine* e, float size[3], bool transverse) {
    float r = std::pow(e->displacement, 0.333333f);
    if (e->layout == ENGINE_FLAT) {
        size[0] = 0.032f * r;
        size[1] = 0.026f * r;
        size[2] = 0.012f * r;
    } else if (e->layout == ENGINE_V) {
        size[0] = 0.024f * r;
        size[1] = 0.026f * r;
        size[2] = 0.016f * r;
    } else {
        size[0] = 0.016f * r;
        size[1] = 0.034f * r;
        size[2] = 0.018f * r;
    }
    if (transverse) std::swap(size[0], size[1]);
}

void CarEngine::Describe(const CarEngine* e, char* line1, char* line2, char* line3, size_t size) {
    const char* turbo = (e->flags & ENGINE_TURBO) ? Tx(TX_3a_trbochrg) : "";
    if (e->displacement >= 1000.0f)
        std::snprintf(line1, size, CheckedPattern(TX_3a_engltfmt), e->displacement * 0.001, turbo,
                      LayoutWord(e), CylinderWord(e->cylinders));
    else
        std::snprintf(line1, size, CheckedPattern(TX_3a_engccfmt), static_cast<double>(e->displacement),
                      turbo, LayoutWord(e), CylinderWord(e->cylinders));
    std::snprintf(line2, size, CheckedPattern(TX_3a_trqnmlbr), static_cast<double>(e->maxTorque),
                  e->maxTorque / 1.35582, static_cast<double>(e->maxTorqueSpeed * kRpmPerRadS));
    std::snprintf(line3, size, CheckedPattern(TX_3a_pwrkwbhr), e->maxPower * 0.001, e->maxPower * 0.0013413,
                  static_cast<double>(e->maxPowerSpeed * kRpmPerRadS));
}

void CarEngine::SetSoundDefaults(CarEngine* e) {
    for (int i = 0; i < ENGINE_SOUND_VALUE_COUNT; i++)
        e->sound.values[i] = EngineSoundValueTable[i].defaultValue;
    e->sound.soundBytes[0] = 6;
    e->sound.soundBytes[1] = 12;
    e->sound.soundBytes[2] = 0;
}
