#include "car/wheel.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "base/datafile.h"
#include "car/services.h"
#include "car/wheelmath.h"

using namespace wheelmath;

// Columns: unused value, drag factor, loose, unused byte, road, maximum dirt (%).
const SurfaceType SurfaceTable[SURFACE_TYPE_COUNT] = {
    {0.12f, 0.0f, 0, 240, 1, 0},  {0.12f, 0.0f, 0, 230, 1, 0},  {0.24f, 0.05f, 1, 200, 0, 8},
    {0.18f, 0.03f, 1, 160, 0, 8}, {0.24f, 0.3f, 1, 180, 0, 16}, {0.2f, 0.02f, 1, 180, 0, 16},
    {0.12f, 0.0f, 0, 220, 1, 0},  {0.12f, 0.0f, 0, 220, 1, 0},  {0.24f, 0.5f, 1, 140, 0, 8},
    {0.12f, 0.0f, 0, 220, 0, 0},  {0.12f, 0.0f, 0, 220, 0, 0},  {0.24f, 0.05f, 1, 200, 0, 8},
    {0.12f, 0.0f, 0, 240, 1, 0},  {0.01f, 0.0f, 0, 100, 0, 0},  {0.12f, 0.0f, 0, 240, 1, 0},
    {0.12f, 0.0f, 0, 240, 1, 0},  {0.12f, 0.0f, 0, 240, 1, 0},
};

namespace {

constexpr float kRubber = kTyreRubberHeat;
constexpr float kRimHeat = 1000.0f * 2700.0f;
constexpr float kAirHeat = 1005.0f;

// A new tread is 0.03 R deep, a worn one 0.009 R.
inline float NewDepth(const CarAxle* axle) { return 0.03f * axle->tyreRadius; }
inline float MinDepth(const CarAxle* axle) { return 0.009f * axle->tyreRadius; }

// A display temperature byte 0..63.
inline uint8_t TempByte(float kelvin, float k) {
    float v = (kelvin - TYRE_AMBIENT_K) * k;
    if (!(v > 0.0f)) return 0;
    if (v > 63.0f) return 63;
    return static_cast<uint8_t>(RoundToInt(v));
}

// A byte 0..7 of a share.
inline uint8_t EighthByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v > 7.0f) return 7;
    return static_cast<uint8_t>(RoundToInt(v));
}

inline void Finite(float* v) {
    if (!IsFinite(*v)) *v = 0.0f;
}
inline void Finite(Vec3f* v) {
    Finite(&v->x);
    Finite(&v->y);
    Finite(&v->z);
}

// The x-z unit vector of (x, z), or (0, 1) for a zero vector.
inline void UnitXZ(float x, float z, float* ux, float* uz) {
    float l = Sqrt(x * x + z * z);
    if (l > 0.0f) {
        *ux = x / l;
        *uz = z / l;
    } else {
        *ux = 0.0f;
        *uz = 1.0f;
    }
}

// The axle direction and contact offset of an upright whose x-z direction
// is (ux, uz) (swing arm and double wishbone).
void PlaceAxle(CarWheel* w, const CarAxle* axle, float ux, float uz) {
    float side = w->side;
    float ca = w->axleAngleCos, sa = w->axleAngleSin;
    w->axleDirection = Vec3f{(ux * ca + uz * sa) * side, 0.0f, (uz * ca - ux * sa) * side};
    float R = axle->tyreRadius;
    const Vec3f& a = w->axleDirection;
    w->contactOffset =
        Vec3f{axle->hubOffset * side * a.x + R * a.z, 0.0f, axle->hubOffset * side * a.z - R * a.x};
}

// The lower arm of the swing arm and the double wishbone at travel s: its
// angle's sine and cosine and its end E in the x-z plane.
struct LowerArmPose {
    float sinA, cosA;
    float ex, ez;
};

LowerArmPose LowerArm(const CarWheel* w, const CarAxle* axle, float s) {
    LowerArmPose arm;
    float L = axle->lowerArmLength - w->lowerArmShortening;
    float a = SafeDiv(s, L) + w->baseArmAngle;
    SinCos(a, &arm.sinA, &arm.cosA);
    arm.ex = w->lowerPivot.x + w->side * arm.cosA * L;
    arm.ez = w->lowerPivot.z + arm.sinA * L;
    return arm;
}

// The suspension axis from the instant centre, lower pivot + (tNumerator / k)
// along the lower arm, and the tyre's lowest point, as the swing arm and the
// double wishbone set it.
void AxisFromCentre(CarWheel* w, float k, float tNumerator, const LowerArmPose& arm, float outer) {
    const float sinA = arm.sinA, cosA = arm.cosA;
    float cx = 0.0f, cz = 0.0f;
    if (Abs(k) > 0.001f) {
        float t = tNumerator / k;
        cx = w->lowerPivot.x + t * w->side * cosA;
        cz = w->lowerPivot.z + t * sinA;
    }
    float px = w->hubPosition.x + w->contactOffset.x;
    float pz = w->hubPosition.z + w->contactOffset.z;
    float x, z;
    if (k < -0.001f) {
        UnitXZ(cz - pz, px - cx, &x, &z);
    } else if (k > 0.001f) {
        UnitXZ(pz - cz, cx - px, &x, &z);
    } else {
        w->suspensionAxis = Vec3f{-sinA * w->side, 0.0f, cosA};
        return;
    }
    w->suspensionAxis = Vec3f{x * outer, 0.0f, z * outer};
}

#if defined(__SSE2__)
// The thermal step of four segments side by side, one segment in each lane
// of the processor's four-float registers: each lane works out exactly what
// the one-segment loop of CarWheel::UpdateTemperatures works out (the same
// operations in the same order, each rounded as a single float), and the
// sums over the segments (the air's heat, the means) are then added one
// segment after another, in the loop's order.
struct ThermalConstants {
    float Ta, ht, ha, hs, hc, hca, rho, surfaceCap, carcassCap;
};

// SafeDiv in each lane: a / b, or 0 where b is 0.
inline __m128 SafeDiv4(__m128 a, __m128 b) {
    return _mm_and_ps(_mm_cmpneq_ps(b, _mm_setzero_ps()), _mm_div_ps(a, b));
}

// A segment's twelve floats in their order, each a register across the four
// segments (fields 0-8 the strips' depth, tread and surface heat, 9 and 10
// the carcass zones, 11 the dirt).
static_assert(sizeof(TyreSegment) == 12 * sizeof(float) && offsetof(TyreSegment, strips) == 0 &&
              offsetof(TyreSegment, carcassHeat) == 9 * sizeof(float) &&
              offsetof(TyreSegment, dirt) == 11 * sizeof(float) && sizeof(TyreStrip) == 3 * sizeof(float));
struct FourSegments {
    __m128 field[12];
};
inline FourSegments LoadFour(const TyreSegment* seg) {
    FourSegments f;
    const float* p = reinterpret_cast<const float*>(seg);
    for (int b = 0; b < 3; ++b) {
        __m128 r0 = _mm_loadu_ps(p + 0 * 12 + 4 * b), r1 = _mm_loadu_ps(p + 1 * 12 + 4 * b);
        __m128 r2 = _mm_loadu_ps(p + 2 * 12 + 4 * b), r3 = _mm_loadu_ps(p + 3 * 12 + 4 * b);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        f.field[4 * b + 0] = r0;
        f.field[4 * b + 1] = r1;
        f.field[4 * b + 2] = r2;
        f.field[4 * b + 3] = r3;
    }
    return f;
}
inline void StoreFour(TyreSegment* seg, const FourSegments& f) {
    float* p = reinterpret_cast<float*>(seg);
    for (int b = 0; b < 3; ++b) {
        __m128 r0 = f.field[4 * b + 0], r1 = f.field[4 * b + 1], r2 = f.field[4 * b + 2], r3 = f.field[4 * b + 3];
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_storeu_ps(p + 0 * 12 + 4 * b, r0);
        _mm_storeu_ps(p + 1 * 12 + 4 * b, r1);
        _mm_storeu_ps(p + 2 * 12 + 4 * b, r2);
        _mm_storeu_ps(p + 3 * 12 + 4 * b, r3);
    }
}

void ThermalStepOfFour(TyreSegment* seg, const ThermalConstants& c, float* airHeat, float treadSum[TYRE_STRIPS],
                       float depthSum[TYRE_STRIPS], float carcassSum[2], float* dirtSum) {
    const __m128 Ta = _mm_set1_ps(c.Ta), ht = _mm_set1_ps(c.ht), ha = _mm_set1_ps(c.ha);
    const __m128 hs = _mm_set1_ps(c.hs), hc = _mm_set1_ps(c.hc), hca = _mm_set1_ps(c.hca);
    const __m128 rho = _mm_set1_ps(c.rho), rubber = _mm_set1_ps(kRubber);
    const __m128 surfaceCap = _mm_set1_ps(c.surfaceCap), carcassCap = _mm_set1_ps(c.carcassCap);
    const __m128 ambient = _mm_set1_ps(TYRE_AMBIENT_K);
    FourSegments f = LoadFour(seg);
    alignas(16) float toAir[5][4];  // per segment: f2 of the three strips, f3 of the two zones
    alignas(16) float tread[TYRE_STRIPS][4], depth[TYRE_STRIPS][4], carcass[2][4], dirt[4];
    for (int j = 0; j < TYRE_STRIPS; ++j) {
        const __m128 d = f.field[3 * j];
        __m128& th = f.field[3 * j + 1];
        __m128& sh = f.field[3 * j + 2];
        const __m128 capacity = _mm_mul_ps(_mm_mul_ps(d, rho), rubber);  // TreadCapacity
        const __m128 Tt = SafeDiv4(th, capacity);
        const __m128 Ts = SafeDiv4(sh, surfaceCap);
        const __m128 f1 = _mm_mul_ps(_mm_sub_ps(Ts, Tt), ht);
        const __m128 f2 = _mm_mul_ps(_mm_sub_ps(Tt, Ta), ha);
        sh = _mm_add_ps(sh, _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(ambient, Ts), hs), f1));
        th = _mm_add_ps(th, _mm_sub_ps(f1, f2));
        _mm_store_ps(toAir[j], f2);
        _mm_store_ps(tread[j], SafeDiv4(th, capacity));
        _mm_store_ps(depth[j], d);
    }
    for (int z = 0; z < 2; ++z) {
        __m128& ch = f.field[9 + z];
        const __m128 Tc = SafeDiv4(ch, carcassCap);
        const __m128 f3 = _mm_mul_ps(_mm_sub_ps(Tc, Ta), hca);
        ch = _mm_add_ps(ch, _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(ambient, Tc), hc), f3));
        _mm_store_ps(toAir[TYRE_STRIPS + z], f3);
        _mm_store_ps(carcass[z], SafeDiv4(ch, carcassCap));
    }
    _mm_store_ps(dirt, f.field[11]);
    StoreFour(seg, f);
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < TYRE_STRIPS; ++j) *airHeat += toAir[j][k];
        for (int z = 0; z < 2; ++z) {
            *airHeat += toAir[TYRE_STRIPS + z][k];
            carcassSum[z] += carcass[z][k];
        }
        *dirtSum += dirt[k];
        for (int j = 0; j < TYRE_STRIPS; ++j) {
            treadSum[j] += tread[j][k];
            depthSum[j] += depth[j][k];
        }
    }
}
#endif

}  // namespace

// ---- Capacities and temperatures ----

float SurfaceCapacity(const CarAxle* axle) {
    return 0.001f * axle->tyreRadius * axle->rubberDensityFactor * kRubber;
}
float CarcassCapacity(const CarAxle* axle) {
    return 0.015f * axle->tyreRadius * axle->carcassFactor * kRubber;
}
float RimCapacity(const CarAxle* axle) { return kRimHeat * axle->rimMass; }
float AirCapacity(const CarWheel* wheel) { return kAirHeat * wheel->airMass; }

float SurfaceTemperature(const CarWheel* w, const CarAxle* axle, int segment, int strip) {
    const TyreStrip& s = w->segments[segment & (TYRE_SEGMENTS - 1)].strips[strip];
    return SafeDiv(s.surfaceHeat, SurfaceCapacity(axle));
}
float CarcassTemperature(const CarWheel* w, const CarAxle* axle, int segment, int zone) {
    return SafeDiv(w->segments[segment & (TYRE_SEGMENTS - 1)].carcassHeat[zone & 1], CarcassCapacity(axle));
}
float AirTemperature(const CarWheel* w) { return SafeDiv(w->airHeat, AirCapacity(w)); }
float RimTemperature(const CarWheel* w, const CarAxle* axle) {
    return SafeDiv(w->rimHeat, RimCapacity(axle));
}

// ---- Axle ----

void CheckAxleValues(CarAxle* a) {
    float* values[] = {&a->tyreWidth,       &a->rimRadius,
                       &a->rimWidth,        &a->kingpinAngle,
                       &a->hubOffset,       &a->lowerArmLength,
                       &a->upperArmLength,  &a->uprightLength,
                       &a->tyreRadius,      &a->profileRadius,
                       &a->rimMass,         &a->rubberDensityFactor,
                       &a->carcassFactor,   &a->contactStiffnessFactor,
                       &a->radialStiffness, &a->tyreDamping};
    for (float* v : values) Finite(v);
    if (a->tyreType < 0) a->tyreType = 0;
    if (a->tyreType >= TYRE_TYPE_COUNT) a->tyreType = TYRE_TYPE_COUNT - 1;
}

// ---- Wheel ----

void CarWheel::Init(CarWheel* w) {
    w->peakSlip = w->loosePeakSlip = w->peakSlipSpare = 1.0f;
    w->pressure = TYRE_P0;
    std::memset(w->stripLoads, 0, sizeof w->stripLoads);
    std::memset(w->tempBytes, 0, sizeof w->tempBytes);
    w->spareTempByte = 0;
    std::memset(w->wearBytes, 0, sizeof w->wearBytes);
    w->dirtByte = 0;
    w->tyreLoad = 0.0f;
    w->reliefWord = 0;
    w->reliefBlend = w->reliefHeight = 0.0f;
    // The surface index and the two angles that follow it in the record;
    // the rotation angle then starts at pi below.
    w->surfaceIndex = 0;
    w->steerAngle = w->rotationAngle = 0.0f;
    w->spinSpeed = w->angleStep = 0.0f;
    w->compression = w->compressionVelocity = 0.0f;
    // Forces, contact and probes.
    const Vec3f zero{0.0f, 0.0f, 0.0f};
    w->bodyForce = w->rollingDirection = w->previousHubPoint = w->contactPoint = zero;
    w->deflectionVector = w->dragAnchor = zero;
    w->combinedSlip = w->skidValue = w->normalForce = w->contactWidth = w->contactLength = 0.0f;
    w->frictionCoefficient = w->tyreDeflection = w->camberSine = 0.0f;
    w->longitudinalDeflection = w->lateralDeflection = w->gripFactor = w->spareForce = 0.0f;
    w->inContact = w->groundValid = w->sideContact = w->sidePlaneValid = 0;
    std::memset(&w->groundProbe, 0, sizeof w->groundProbe);
    std::memset(&w->sideProbe, 0, sizeof w->sideProbe);
    w->groundPointPrev = w->groundPointCur = w->groundPoint = zero;
    w->groundFrictionPrev = w->groundFrictionCur = w->groundFriction = 0.0f;
    w->groundNormalPrev = w->groundNormalCur = w->groundNormal = zero;
    w->sideAnchor = zero;
    w->previousSideDepth = 0.0f;
    w->sidePointPrev = w->sidePointCur = w->sidePoint = zero;
    w->sideFrictionPrev = w->sideFrictionCur = w->sideFriction = 0.0f;
    w->sideNormalPrev = w->sideNormalCur = w->sideNormal = zero;
    w->skidStrip = -2;
    w->rotationAngle = kPi;
}

void CarWheel::InitTyre(CarWheel* w, const CarAxle* axle, bool oneSegment) {
    w->destroyed = 0;
    int type =
        axle->tyreType < 0 ? 0 : (axle->tyreType >= TYRE_TYPE_COUNT ? TYRE_TYPE_COUNT - 1 : axle->tyreType);
    float T;
    if (RaceSessionExists() && RaceTyreWarmersOn() && PhysicsVersion >= 16)
        T = static_cast<float>(axle->tyreWarmerTemperature) + 273.15f;
    else
        T = TyreTypeTable[type].optimumTemperature - 20.0f + 273.15f;
    if (T < TYRE_AMBIENT_K) T = TYRE_AMBIENT_K;

    uint8_t b = TempByte(T, 63.0f / (TYRE_HOT_K - TYRE_AMBIENT_K));
    std::memset(w->tempBytes, b, sizeof w->tempBytes);
    w->spareTempByte = b;
    std::memset(w->wearBytes, 7, sizeof w->wearBytes);
    w->dirtByte = 0;

    w->rimHeat = RimCapacity(axle) * T;
    w->airHeat = AirCapacity(w) * T;
    int count = oneSegment ? 1 : TYRE_SEGMENTS;
    float depth = NewDepth(axle);
    for (int i = 0; i < count; ++i) {
        TyreSegment& seg = w->segments[i];
        for (TyreStrip& s : seg.strips) {
            s.depth = depth;
            s.treadHeat = TreadCapacity(axle, depth) * T;
            s.surfaceHeat = SurfaceCapacity(axle) * T;
        }
        seg.carcassHeat[0] = seg.carcassHeat[1] = CarcassCapacity(axle) * T;
        seg.dirt = 0.0f;
    }
}

void CarWheel::SpreadSegments(CarWheel* w) {
    TyreSegment& s0 = w->segments[0];
    for (TyreStrip& s : s0.strips) {
        s.treadHeat /= 16.0f;
        s.surfaceHeat /= 16.0f;
    }
    s0.carcassHeat[0] /= 16.0f;
    s0.carcassHeat[1] /= 16.0f;
    for (int i = 1; i < TYRE_SEGMENTS; ++i) w->segments[i] = s0;
}

void CarWheel::GatherSegments(CarWheel* w) {
    TyreSegment& s0 = w->segments[0];
    for (TyreStrip& s : s0.strips) {
        s.treadHeat *= 16.0f;
        s.surfaceHeat *= 16.0f;
    }
    s0.carcassHeat[0] *= 16.0f;
    s0.carcassHeat[1] *= 16.0f;
}

void CarWheel::BreakSuspension(CarWheel* w) {
    w->suspensionDamage = DAMAGE_AT_LIMIT;
    w->springRate = w->bumpDamping = w->reboundDamping = 0.0f;
}

bool CarWheel::IsWorn(const CarWheel* w, int level) {
    if (level == 100) return w->destroyed != 0;
    if (w->destroyed) return true;
    int32_t limit = RoundToInt(static_cast<float>(100 - level) * 0.07f);
    for (uint8_t b : w->wearBytes)
        if (b <= limit) return true;
    return false;
}

void CarWheel::ResetDamage(CarWheel* w) {
    w->travelOffset = w->upperArmShortening = w->lowerArmShortening = 0.0f;
    w->suspensionDamage = w->upperArmDamage = w->lowerArmDamage = w->toeDamage = 0;
    w->destroyed = 0;
    w->basePosition = w->nominalPosition;
}

void CarWheel::CheckValues(CarWheel* w) {
    float* values[] = {&w->staticHubHeight,
                       &w->springRate,
                       &w->bumpDamping,
                       &w->reboundDamping,
                       &w->spinInertia,
                       &w->brakeTorque,
                       &w->toeOffset,
                       &w->maxCompression,
                       &w->unsprungMass,
                       &w->side,
                       &w->coldPressure,
                       &w->airMass,
                       &w->baseArmAngle,
                       &w->axleAngleCos,
                       &w->axleAngleSin,
                       &w->instantCentre[0],
                       &w->instantCentre[1],
                       &w->trailingArmLength,
                       &w->compressionThreshold,
                       &w->compressionDamageRate,
                       &w->sideThreshold,
                       &w->sideDamageRate,
                       &w->travelOffset,
                       &w->upperArmShortening,
                       &w->lowerArmShortening,
                       &w->rimHeat,
                       &w->airHeat,
                       &w->preloadForce};
    for (float* v : values) Finite(v);
    Vec3f* vectors[] = {&w->nominalPosition, &w->basePosition, &w->lowerPivot,    &w->upperPivot,
                        &w->upperPoint,      &w->steeringAxis, &w->axleDirection, &w->contactOffset,
                        &w->suspensionAxis,  &w->hubPosition};
    for (Vec3f* v : vectors) Finite(v);
    if (w->suspensionType > SUSPENSION_TRAILING_ARM) w->suspensionType = SUSPENSION_RIGID;
}

bool CarWheel::ReadPosition(CarWheel* w, DataFile* file) {
    Vec3f v;
    if (!Vec3f::Read(&v, file)) return false;
    Finite(&v);
    w->nominalPosition = v;
    return true;
}

void CarWheel::GetAxisMatrix(const CarWheel* w, Mat3f* spin, Mat3f* steer) {
    float s, c;
    SinCos(kPi - w->rotationAngle, &s, &c);
    *spin = Mat3f{{{1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}}};
    // The axle frame: x along the axle, z as near to up as the axle allows.
    Vec3f x = Normalised(w->axleDirection);
    if (!(LengthSquared(x) > 0.0f)) x = Vec3f{1.0f, 0.0f, 0.0f};
    Vec3f z = Normalised(Sub(Vec3f{0.0f, 0.0f, 1.0f}, Scale(x, x.z)));
    if (!(LengthSquared(z) > 0.0f)) z = Vec3f{0.0f, -1.0f, 0.0f};
    Vec3f y = Cross(z, x);
    Mat3f frame{{{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}}};
    *steer = MulMat(AxisAngle(w->steeringAxis, w->steerAngle), frame);
}

// ---- Suspension geometry ----

void CarWheel::UpdateGeometry(CarWheel* w, const CarAxle* axle) {
    float s = w->compression + w->travelOffset;
    float side = w->side;
    const Vec3f& base = w->basePosition;
    switch (w->suspensionType) {
        case SUSPENSION_RIGID: w->hubPosition = Vec3f{base.x, base.y, w->staticHubHeight}; return;
        case SUSPENSION_SLIDER:
        case SUSPENSION_SLIDER_AXIS:
            w->hubPosition = Add(Vec3f{base.x, base.y, w->staticHubHeight}, Scale(w->suspensionAxis, s));
            return;
        case SUSPENSION_TRAILING_ARM: {
            float La = w->trailingArmLength;
            float a = SafeDiv(s, La) + w->baseArmAngle;
            float sa, ca;
            SinCos(a, &sa, &ca);
            w->hubPosition = Vec3f{base.x, w->lowerPivot.y - ca * La, w->lowerPivot.z + sa * La};
            w->suspensionAxis = Vec3f{0.0f, sa, ca};
            return;
        }
        case SUSPENSION_SWING_ARM: {
            const LowerArmPose arm = LowerArm(w, axle, s);
            Vec3f E{arm.ex, base.y, arm.ez};
            Vec3f u = Normalised(Sub(w->upperPoint, E));
            w->steeringAxis = u;
            w->hubPosition = Add(E, Scale(u, axle->uprightLength));
            float ux, uz;
            UnitXZ(u.x, u.z, &ux, &uz);
            PlaceAxle(w, axle, ux, uz);
            float k = uz * arm.sinA + ux * arm.cosA * side;
            AxisFromCentre(w, k, ux * w->instantCentre[0] + uz * w->instantCentre[1], arm, side);
            return;
        }
        case SUSPENSION_WISHBONE: {
            const LowerArmPose arm = LowerArm(w, axle, s);
            const float sinA = arm.sinA, cosA = arm.cosA;
            const float ex = arm.ex, ez = arm.ez;
            float L2 = axle->upperArmLength - w->upperArmShortening;
            float sk, ck;
            SinCos(axle->kingpinAngle, &sk, &ck);
            float D = 2.0f * axle->uprightLength * ck;
            float Y = axle->uprightLength * sk;
            // The upper arm's end: where the circle of radius L2 about the upper
            // pivot meets the circle of radius D about the lower arm's end.
            float px = ex - w->upperPivot.x, pz = ez - w->upperPivot.z;
            float pl = Sqrt(px * px + pz * pz);
            if (!(pl > 0.0f)) return;
            float d = (pl * pl + L2 * L2 - D * D) / (2.0f * pl);
            float h2 = L2 * L2 - d * d;
            if (!(h2 >= 0.001f)) return;
            float h = Sqrt(h2);
            float Ux = w->upperPivot.x + d * px / pl + h * side * (-pz) / pl;
            float Uz = w->upperPivot.z + d * pz / pl + h * side * px / pl;
            w->hubPosition = Vec3f{(Ux + ex) / 2.0f, base.y, (Uz + ez) / 2.0f};
            float half = SafeDiv(0.5f, axle->uprightLength);
            w->steeringAxis = Vec3f{(Ux - ex) * half, -2.0f * Y * half, (Uz - ez) * half};
            PlaceAxle(w, axle, SafeDiv(Ux - ex, D), SafeDiv(Uz - ez, D));
            float qx = SafeDiv(Ux - w->upperPivot.x, L2), qz = SafeDiv(Uz - w->upperPivot.z, L2);
            float k = qx * sinA - qz * side * cosA;
            AxisFromCentre(w, k, qx * w->instantCentre[1] - qz * w->instantCentre[0], arm, 1.0f);
            return;
        }
        default: return;
    }
}

void CarWheel::AdvanceCompression(CarWheel* w, const CarAxle* axle, float h) {
    w->compression += h * w->compressionVelocity;
    if (w->compression < 0.0f) {
        w->compression = 0.0f;
        w->compressionVelocity = 0.0f;
    } else if (w->compression > w->maxCompression) {
        w->compression = w->maxCompression;
        w->compressionVelocity = 0.0f;
    }
    UpdateGeometry(w, axle);
}

// ---- Thermal step ----

void CarWheel::UpdateTemperatures(CarWheel* w, const CarAxle* axle, float dt, float cooling,
                                  bool oneSegment) {
    if (!IsFinite(dt) || !IsFinite(cooling)) return;
    const float R = axle->tyreRadius, rho = axle->rubberDensityFactor, c = axle->carcassFactor;
    float Ta = AirTemperature(w);
    float Tr = RimTemperature(w, axle);
    float q = (TYRE_P0 + w->pressure) / TYRE_P0;

    float hs = dt * rho * 10.0f * cooling;
    float ha = dt * rho * 10.0f * q;
    float ht = SafeDiv(rho, 0.001f * R) * dt * 0.15f;
    float hc = dt * c * 10.0f * cooling;
    float hca = dt * c * 10.0f * q;

    const float surfaceCap = SurfaceCapacity(axle);
    const float carcassCap = CarcassCapacity(axle);
    float treadSum[TYRE_STRIPS] = {0.0f, 0.0f, 0.0f};
    float depthSum[TYRE_STRIPS] = {0.0f, 0.0f, 0.0f};
    float carcassSum[2] = {0.0f, 0.0f};
    float dirtSum = 0.0f;
    int count = oneSegment ? 1 : TYRE_SEGMENTS;
    int i = 0;
#if defined(__SSE2__)
    const ThermalConstants tc{Ta, ht, ha, hs, hc, hca, rho, surfaceCap, carcassCap};
    for (; i + 4 <= count; i += 4)
        ThermalStepOfFour(&w->segments[i], tc, &w->airHeat, treadSum, depthSum, carcassSum, &dirtSum);
#endif
    for (; i < count; ++i) {
        TyreSegment& seg = w->segments[i];
        for (int j = 0; j < TYRE_STRIPS; ++j) {
            TyreStrip& s = seg.strips[j];
            float Tt = SafeDiv(s.treadHeat, TreadCapacity(axle, s.depth));
            float Ts = SafeDiv(s.surfaceHeat, surfaceCap);
            float f1 = (Ts - Tt) * ht;
            float f2 = (Tt - Ta) * ha;
            s.surfaceHeat += (TYRE_AMBIENT_K - Ts) * hs - f1;
            s.treadHeat += f1 - f2;
            w->airHeat += f2;
        }
        for (int z = 0; z < 2; ++z) {
            float Tc = SafeDiv(seg.carcassHeat[z], carcassCap);
            float f3 = (Tc - Ta) * hca;
            seg.carcassHeat[z] += (TYRE_AMBIENT_K - Tc) * hc - f3;
            w->airHeat += f3;
            carcassSum[z] += SafeDiv(seg.carcassHeat[z], carcassCap);
        }
        dirtSum += seg.dirt;
        for (int j = 0; j < TYRE_STRIPS; ++j) {
            const TyreStrip& s = seg.strips[j];
            treadSum[j] += SafeDiv(s.treadHeat, TreadCapacity(axle, s.depth));
            depthSum[j] += s.depth;
        }
    }
    float n = static_cast<float>(count);
    float tread[TYRE_STRIPS], depth[TYRE_STRIPS];
    for (int j = 0; j < TYRE_STRIPS; ++j) {
        tread[j] = treadSum[j] / n;
        depth[j] = depthSum[j] / n;
        if (tread[j] >= TYRE_HOT_K) w->destroyed = 1;
    }
    const float k = 63.0f / (TYRE_HOT_K - TYRE_AMBIENT_K);
    w->tempBytes[0] = TempByte(tread[0], k);
    w->tempBytes[1] = TempByte(tread[1], k);
    w->tempBytes[2] = TempByte(tread[2], k);
    w->tempBytes[3] = TempByte(Ta, k);
    w->tempBytes[4] = TempByte(carcassSum[0] / n, k);
    w->tempBytes[5] = TempByte(carcassSum[1] / n, k);
    w->tempBytes[6] = TempByte(Tr, k);
    const float wearScale = SafeDiv(7.0f, NewDepth(axle) - MinDepth(axle));
    for (int j = 0; j < TYRE_STRIPS; ++j)
        w->wearBytes[j] = EighthByte((depth[j] - MinDepth(axle)) * wearScale);
    w->dirtByte = EighthByte(dirtSum / n * 7.0f / 0.16f);

    float g = axle->rimWidth * axle->rimRadius * kTwoPi * dt * 10.0f;
    float f4 = g * q * (Tr - Ta);
    w->rimHeat += g * cooling * 0.1f * (TYRE_AMBIENT_K - Tr) - f4;
    w->airHeat += f4;
}
