// The per-wheel physics of one sub-step: pressure, tyre contact and
// deflection, grip, slip and the friction force, heat, wear and dirt, the
// side contact with walls, the suspension with its end stops and damage,
// soft-ground drag, the steering torque and the wheel's spin.
//
// This is the innermost loop of the simulation (every wheel, twenty times a
// step): it allocates nothing and calls no library function. CarWheel::StepAll
// runs the stages below in their order, each stage over a car's wheels in
// turn; each stage reads what the earlier ones left in the wheel's working
// record (StepWork) and in the wheel. The
// order of every floating-point operation is part of the result (the
// determinism tests pin it): keep each expression as it is when moving code.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/assert.h"
#include "car/services.h"
#include "car/wheel.h"
#include "car/wheelmath.h"

using namespace wheelmath;

namespace {

// ---- Model constants ---------------------------------------------------------

// Gravity (m/s^2 along z) when the one handed in is not a number.
constexpr float kStandardGravity = -9.81f;
// Specific heat of air at constant pressure, J/(kg K), as in the thermal step.
constexpr float kAirSpecificHeat = 1005.0f;
// A destroyed tyre keeps a tenth of its cold pressure.
constexpr float kDestroyedPressureShare = 0.1f;
// Tread shear stiffness per pascal of pressure and of contact stiffness.
constexpr float kShearScale = 1.8f / 2.0f;
// The tread is twice as stiff along the tyre as across it.
constexpr float kLongStiffness = 2.0f;
// The skid value of a tyre held at its friction limit, in peak slips.
constexpr float kSkidScale = 2.0f;
// Friction coefficient of a tyre held by static friction, firm and loose.
constexpr float kStaticFrictionFirm = 0.95f;
constexpr float kStaticFrictionLoose = 1.0f;
// Peak slip per square root of (load / (diameter x stiffness)) and curve peak.
constexpr float kPeakSlipScale = 0.35f;
// The least peak slip, so that slips divided by it stay finite.
constexpr float kMinPeakSlip = 0.001f;
// On loose ground the aids compare the slip with twice the peak slip.
constexpr float kLoosePeakSlip = 2.0f;
// Below this angular speed of the ground under the tyre (rad/s) the tyre
// holds with a deflection spring and static friction.
constexpr float kLowSpeed = kTwoPi;
// Space (m) kept between the rim and the tread's inside.
constexpr float kRimClearanceMargin = 0.02f;
// New tread depth as a share of the tyre radius (as the tyre set-up uses).
constexpr float kNewTreadShare = 0.03f;
// A worn-through tread keeps 30 % of its new depth.
constexpr float kWornTreadShare = 0.3f;
// Rotation angles beyond this (rad) are not trusted to pick a segment.
constexpr float kSaneRotationAngle = 1.0e6f;
// The rotation angle wraps by 64 pi once it leaves -32 pi..32 pi.
constexpr float kRotationWrapLimit = 32.0f * kPi;
constexpr float kRotationWrap = 64.0f * kPi;
// Beyond 60 degrees of camber (sine 0.866) the contact's shift across the
// tread fades, by 1 / (1 - 0.866) per unit of sine, to none at 90 degrees.
constexpr float kSteepCamberSine = 0.866f;
constexpr float kCamberFadeScale = 7.4626865f;
// Compression speeds are kept within +-16 m/s; a coarse step takes a third
// of the speed its compression change gives.
constexpr float kMaxCompressionSpeed = 16.0f;
constexpr float kCoarseCompressionSpeedShare = 0.333f;
// Kelvin at 0 degrees Celsius.
constexpr float kCelsiusToKelvin = 273.15f;
// Grip falls from 1 at the optimum temperature towards a floor of one half,
// to three quarters 60 K away.
constexpr float kGripTemperatureWidth = 60.0f;
constexpr float kGripFloor = 0.5f;
// A coarse step weighs the three strips' grip equally (by 0.333 each).
constexpr float kStripWeight = 0.333f;
// Grip against pressure: x 960000 / (P + 700000), 1 near 2.6 bar gauge.
constexpr float kGripPressureScale = 960000.0625f;
constexpr float kGripPressureOffset = 700000.0f;
// Shoulder strips start to carry load 2 % of the width into the deflection
// and then carry 1.6 times the deflection beyond that.
constexpr float kShoulderStart = 0.02f;
constexpr float kShoulderGain = 1.6f;
// The tread's own deflection heats like 40 % of as much load.
constexpr float kDeflectionHeatShare = 0.4f;
// Heat (J) per metre of tread deflection, metre of depth and width, metre rolled.
constexpr float kTreadHeating = 260.0f;
// The carcass is 1.5 % of the radius thick and heats by 280 per unit.
constexpr float kCarcassThicknessShare = 0.015f;
constexpr float kCarcassHeating = 280.0f;
// An uneven load spread costs a quarter of its relative standard deviation
// (the spread is summed over three strips, divided by six).
constexpr float kSpreadDivisor = 6.0f;
constexpr float kSpreadPenalty = 0.25f;
// Below this roll (m) the rolling resistance is left out (no division by ~0).
constexpr float kMinRolled = 0.000001f;
// The tread can pass on at most 99.9 % of the force that puts it on the rim.
constexpr float kRimForceShare = 0.999f;
// How fast pressure takes over the load as the tread deflects.
constexpr float kPressureSpreadScale = 0.001f;
// Stiffness of the rim on the ground, per kilogram of unsprung mass.
constexpr float kRimGroundStiffnessPerKg = 50000.0f;
// The grip of a rim on the ground.
constexpr float kRimGrip = 0.25f;
// Slip from camber, per unit of camber sine.
constexpr float kCamberSlip = -0.1f;
// Above the peak the longitudinal slip blends to its plain ratio over three
// peak slips (with a smoothstep).
constexpr float kSlipBlendWindow = 3.0f;
// The share of the way to the force's deflection taken per step, full and coarse.
constexpr float kRelaxFull = 0.05f;
constexpr float kRelaxCoarse = 0.2f;
// Below this combined slip there is no direction to slide in.
constexpr float kMinCombinedSlip = 0.0001f;
// Below this curve position the sliding share is not worked out.
constexpr float kMinCurvePosition = 0.001f;
// Friction limits whose square is below this hold nothing.
constexpr float kMinFrictionLimitSquared = 0.0001f;
// Dirt rates per unit of rubber density: cleaning by load on firm ground,
// cleaning by sliding work, and picking up on loose ground.
constexpr float kDirtCleanByLoad = 6e-08f;
constexpr float kDirtCleanByWork = 1e-06f;
constexpr float kDirtPickUp = 4e-06f;
// Dirt below 1 % is gone; at most 16 % of the tread is covered.
constexpr float kDirtGone = 0.01f;
constexpr float kDirtMost = 0.16f;
// The surface table's maximum dirt is in percent.
constexpr float kPercent = 100.0f;
// Share of the sliding work that heats the tread's surface.
constexpr float kSurfaceHeatShare = 0.00032f;
// Side contact: depth speeds within +-4 m/s.
constexpr float kMaxSideDepthSpeed = 4.0f;
// Up to this physics version every touched body limits the side contact's
// stiffness and damping, not only moving ones.
constexpr int32_t kOldSideContactVersion = 14;
// Toe damage: at most pi/8, turned by pi/3 per unit of overload.
constexpr float kToeLimit = kPi / 8.0f;
constexpr float kToeRate = kPi / 3.0f;
// A bent arm is at most a third of its length shorter.
constexpr float kArmShorteningLimit = 0.333f;
// A bent suspension travels at most 3 % of the radius off.
constexpr float kTravelOffsetShare = 0.03f;

inline Vec3f Zero() { return Vec3f{0.0f, 0.0f, 0.0f}; }

// ---- What the stages share ---------------------------------------------------

// The step's working values: set by one stage, read by the later ones.
struct StepWork {
    CarWheel* w;
    const CarAxle* axle;
    // The input, its values that were not numbers replaced.
    const Mat3f* M;  // the car's orientation
#if defined(__SSE2__)
    __m128 Mc[3];  // its columns (set by Prepare)
#endif
    Vec3f hubPoint;
    float brakeTorque, dt, invDt, gravity;
    bool remote, resimulating;
    PhysicsObject* car;
    bool full;  // WHEEL_STEP_FULL
    const TyreType* tyre;
    const SurfaceType* surface;
    bool loose;
    const TyreCurve* longCurve;
    const TyreCurve* latCurve;
    float R, rho, width, rimClearance;
    float Wu;       // weight of the unsprung parts
    Vec3f E;        // the external force
    float P;        // pressure
    float k, invK;  // shear stiffness of the tread
    Vec3f h;        // the tyre's lowest point
    Vec3f a;        // the axle, turned by the lateral deflection
    int segmentIndex;
    TyreSegment* seg;  // the segment on the ground
    float dirtFactor;
    Vec3f n, f, l;  // ground normal, rolling direction, lateral direction
    float cs;       // camber sine
    // Grip and heat.
    float rolled, absRolled;
    float loads[TYRE_STRIPS];
    float loadSum;
    float G;
    // Normal force.
    Vec3f delta;  // motion of the lowest point
    float Fc;     // the force that puts the tread on the rim
    float N;
    // Friction.
    float p;  // peak slip
    float groundSpeed;
    float forceMagnitude, slipDistance;
    float longDefl, latDefl;
    // The pushes on touched bodies, made at the step's end in the order the
    // stages asked for them (the ground's, then the wall's).
    struct Push {
        PhysicsObject* body;
        Vec3f j;
        FixVec at;
    };
    Push pushes[2];
    int pushCount;
    // Set by the ground contact: the tyre has a contact width.
    bool touching;
};

// Pushes a touched body by the force f acting at the probe's end point, once
// the step is over (see StepWork::pushes).
void PushTouchedBody(StepWork& s, PhysicsObject* body, const RayHit& probe, const Vec3f& f, float dt) {
    VKR_ASSERT(s.pushCount < 2);
    s.pushes[s.pushCount++] = StepWork::Push{body, Scale(f, dt), probe.end};
}

// Bends an arm by damage rate x its length x y x its share of the blow x dt,
// at most to a third of its length (its state then at the limit, else
// damaged); an arm at its limit stays.
void ShortenArm(float* shortening, uint8_t* state, float length, float rate, float y, float share, float dt) {
    if (*state == DAMAGE_AT_LIMIT) return;
    const float most = kArmShorteningLimit * length;
    *shortening += rate * length * y * share * dt;
    if (*shortening >= most) {
        *shortening = most;
        *state = DAMAGE_AT_LIMIT;
    } else {
        *state = DAMAGE_DAMAGED;
    }
}

inline void Repair(float* v, float fresh) {
    if (!IsFinite(*v)) *v = fresh;
}
inline void Repair(Vec3f* v, const Vec3f& fresh) {
    if (!IsFinite(*v)) *v = fresh;
}
inline void RepairForce(Vec3f* forceSum) {
    if (!IsFinite(forceSum->x)) forceSum->x = 0.0f;
    if (!IsFinite(forceSum->y)) forceSum->y = 0.0f;
    if (!IsFinite(forceSum->z)) forceSum->z = 0.0f;
}

// Puts every value of the wheel's moving state that stopped being a number
// back to a fresh wheel's value (see CarWheel::Init); heats go back to the
// surroundings' temperature and depths to a new tread.
void RepairState(CarWheel* w, const CarAxle* axle, const Vec3f& h) {
    const Vec3f zero = Zero();
    const Vec3f place = IsFinite(h) ? h : zero;
    Repair(&w->spinSpeed, 0.0f);
    Repair(&w->angleStep, 0.0f);
    Repair(&w->rotationAngle, kPi);
    Repair(&w->compression, 0.0f);
    Repair(&w->compressionVelocity, 0.0f);
    Repair(&w->driveTorque, 0.0f);
    Repair(&w->pressure, TYRE_P0);
    Repair(&w->tyreLoad, 0.0f);
    Repair(&w->normalForce, 0.0f);
    Repair(&w->gripFactor, 0.0f);
    Repair(&w->frictionCoefficient, 0.0f);
    Repair(&w->skidValue, 0.0f);
    Repair(&w->combinedSlip, 0.0f);
    Repair(&w->tyreDeflection, 0.0f);
    Repair(&w->longitudinalDeflection, 0.0f);
    Repair(&w->lateralDeflection, 0.0f);
    Repair(&w->camberSine, 0.0f);
    Repair(&w->contactLength, 0.0f);
    Repair(&w->peakSlip, 1.0f);
    Repair(&w->loosePeakSlip, 1.0f);
    Repair(&w->previousSideDepth, 0.0f);
    Repair(&w->toeOffset, 0.0f);
    Repair(&w->travelOffset, 0.0f);
    Repair(&w->lowerArmShortening, 0.0f);
    Repair(&w->upperArmShortening, 0.0f);
    Repair(&w->bodyForce, zero);
    Repair(&w->rollingDirection, zero);
    Repair(&w->deflectionVector, zero);
    Repair(&w->contactPoint, place);
    Repair(&w->previousHubPoint, place);
    Repair(&w->dragAnchor, place);
    Repair(&w->sideAnchor, place);
    Repair(&w->hubPosition, Vec3f{w->basePosition.x, w->basePosition.y, w->staticHubHeight});
    for (int j = 0; j < TYRE_STRIPS; ++j) Repair(&w->stripLoads[j], 0.0f);
    Repair(&w->airHeat, AirCapacity(w) * TYRE_AMBIENT_K);
    Repair(&w->rimHeat, RimCapacity(axle) * TYRE_AMBIENT_K);
    for (TyreSegment& seg : w->segments) {
        for (TyreStrip& s : seg.strips) {
            Repair(&s.depth, kNewTreadShare * axle->tyreRadius);
            Repair(&s.treadHeat, TreadCapacity(axle, s.depth) * TYRE_AMBIENT_K);
            Repair(&s.surfaceHeat, SurfaceCapacity(axle) * TYRE_AMBIENT_K);
        }
        Repair(&seg.carcassHeat[0], CarcassCapacity(axle) * TYRE_AMBIENT_K);
        Repair(&seg.carcassHeat[1], CarcassCapacity(axle) * TYRE_AMBIENT_K);
        Repair(&seg.dirt, 0.0f);
    }
}

// Whether a value of the state that the step changes stopped being a number
// (a NaN or an infinity): the exponent bits of each value tested, so the
// answer is exact, without the overflow of a sum. The values from the peak
// slip to the grip factor lie in a row in CarWheel (four fields of the row
// that the step leaves alone are masked out) and are tested four at a time.
constexpr uint32_t kExponentBits = 0x7f800000u;
constexpr uint32_t kExponentCarry = 0x00800000u;  // carries into bit 31 only from all-ones exponents

// Bit 31 set when v is not finite.
inline uint32_t NonFiniteBit(float v) { return (std::bit_cast<uint32_t>(v) & kExponentBits) + kExponentCarry; }

#if defined(__SSE2__)
// NonFiniteBit of the four floats at p, lane by lane.
inline __m128i NonFiniteBits4(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_add_epi32(_mm_and_si128(v, _mm_set1_epi32(int(kExponentBits))), _mm_set1_epi32(int(kExponentCarry)));
}
inline bool AnyLaneSet(__m128i bits) { return _mm_movemask_ps(_mm_castsi128_ps(bits)) != 0; }
#endif

constexpr size_t kStateRowFloats = 40;
constexpr size_t kStateRowStart = offsetof(CarWheel, peakSlip);
static_assert(offsetof(CarWheel, spareForce) + sizeof(float) - kStateRowStart == kStateRowFloats * sizeof(float),
              "the row of state values from peakSlip to spareForce is 40 floats");
// The row's floats the step neither writes nor tests (0) and those it tests (1).
constexpr bool RowSkips(size_t offset) {
    return offset == offsetof(CarWheel, peakSlipSpare) || offset == offsetof(CarWheel, preloadForce) ||
           offset == offsetof(CarWheel, contactWidth) || offset == offsetof(CarWheel, spareForce);
}
struct StateRowMask {
    uint32_t lane[kStateRowFloats];
};
constexpr StateRowMask MakeStateRowMask() {
    StateRowMask m{};
    for (size_t i = 0; i < kStateRowFloats; ++i)
        m.lane[i] = RowSkips(kStateRowStart + i * sizeof(float)) ? 0u : 0xffffffffu;
    return m;
}
alignas(16) constexpr StateRowMask kStateRowMask = MakeStateRowMask();
static_assert(kStateRowMask.lane[2] == 0 && kStateRowMask.lane[8] == 0 && kStateRowMask.lane[31] == 0 &&
              kStateRowMask.lane[39] == 0 && kStateRowMask.lane[0] != 0);

bool StateIsFinite(const CarWheel* w, const TyreSegment& seg) {
    // The values outside the row: a value that is not a number makes their
    // sum one too, so a sum that is a number clears them all; only a sum
    // that is not (large values may overflow) is looked at value by value.
    const float sum = ((w->rotationAngle + w->toeOffset) + (w->tyreLoad + w->rimHeat)) +
                      ((w->airHeat + w->travelOffset) + (w->upperArmShortening + w->lowerArmShortening)) +
                      ((w->hubPosition.x + w->hubPosition.y) + (w->hubPosition.z + w->sideAnchor.x)) +
                      ((w->sideAnchor.y + w->sideAnchor.z) + (w->previousSideDepth + w->stripLoads[0])) +
                      (w->stripLoads[1] + w->stripLoads[2]);
    uint32_t bad = 0;
    if (!IsFinite(sum))
        bad = NonFiniteBit(w->rotationAngle) | NonFiniteBit(w->toeOffset) | NonFiniteBit(w->tyreLoad) |
              NonFiniteBit(w->rimHeat) | NonFiniteBit(w->airHeat) | NonFiniteBit(w->travelOffset) |
              NonFiniteBit(w->upperArmShortening) | NonFiniteBit(w->lowerArmShortening) |
              NonFiniteBit(w->hubPosition.x) | NonFiniteBit(w->hubPosition.y) | NonFiniteBit(w->hubPosition.z) |
              NonFiniteBit(w->sideAnchor.x) | NonFiniteBit(w->sideAnchor.y) | NonFiniteBit(w->sideAnchor.z) |
              NonFiniteBit(w->previousSideDepth) | NonFiniteBit(w->stripLoads[0]) |
              NonFiniteBit(w->stripLoads[1]) | NonFiniteBit(w->stripLoads[2]);
    const char* row = reinterpret_cast<const char*>(w) + kStateRowStart;
    const char* segBytes = reinterpret_cast<const char*>(&seg);
#if defined(__SSE2__)
    __m128i acc = _mm_setzero_si128();
    for (size_t i = 0; i < kStateRowFloats; i += 4) {
        const __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(&kStateRowMask.lane[i]));
        acc = _mm_or_si128(acc, _mm_and_si128(NonFiniteBits4(row + i * sizeof(float)), m));
    }
    for (size_t i = 0; i < sizeof(TyreSegment); i += 16) acc = _mm_or_si128(acc, NonFiniteBits4(segBytes + i));
    if (AnyLaneSet(acc)) return false;
#else
    for (size_t i = 0; i < kStateRowFloats; ++i) {
        float v;
        std::memcpy(&v, row + i * sizeof(float), sizeof v);
        bad |= NonFiniteBit(v) & kStateRowMask.lane[i];
    }
    for (size_t i = 0; i < sizeof(TyreSegment); i += sizeof(float)) {
        float v;
        std::memcpy(&v, segBytes + i, sizeof v);
        bad |= NonFiniteBit(v);
    }
#endif
    return (bad & 0x80000000u) == 0;
}

// ---- The stages, in the order of the step ------------------------------------

// Inputs that are not numbers count as their neutral values. False when
// there is no time step to take.
constexpr Mat3f kIdentity = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

// Every element finite. A sum that is finite has only finite terms (a NaN or
// an infinity carries through); only a sum that is not is looked at element
// by element, as large finite values may overflow.
bool MatrixIsFinite(const Mat3f& m) {
    const float sum = (m.m[0][0] + m.m[0][1] + m.m[0][2]) + (m.m[1][0] + m.m[1][1] + m.m[1][2]) +
                      (m.m[2][0] + m.m[2][1] + m.m[2][2]);
    if (IsFinite(sum)) return true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!IsFinite(m.m[i][j])) return false;
    return true;
}

// The input's floats, from the orientation to the gravity, lie in a row of
// sixteen that is tested four at a time: when every one is a number the
// input is taken as it is, as the value by value tests below would take it.
static_assert(offsetof(WheelStepInput, orientation) == 0 && offsetof(WheelStepInput, hubPoint) == 36 &&
                  offsetof(WheelStepInput, brakeTorque) == 48 && offsetof(WheelStepInput, dt) == 52 &&
                  offsetof(WheelStepInput, invDt) == 56 && offsetof(WheelStepInput, gravity) == 60,
              "the input's floats lie in a row of sixteen");
inline bool InputIsFinite(const WheelStepInput& in) {
#if defined(__SSE2__)
    const char* row = reinterpret_cast<const char*>(&in);
    __m128i acc = _mm_setzero_si128();
    for (size_t i = 0; i < 16 * sizeof(float); i += 16) acc = _mm_or_si128(acc, NonFiniteBits4(row + i));
    return !AnyLaneSet(acc);
#else
    (void)in;
    return false;
#endif
}

bool TakeInput(StepWork& s, const CarWheel* w, const WheelStepInput& in, Vec3f* forceSum) {
    if (InputIsFinite(in)) {
        if (!(in.dt > 0.0f)) return false;
        s.dt = in.dt;
        s.invDt = in.invDt;
        s.gravity = in.gravity;
        s.brakeTorque = in.brakeTorque;
        RepairForce(forceSum);
        s.hubPoint = in.hubPoint;
        s.M = &in.orientation;
        s.full = in.mode == WHEEL_STEP_FULL;
        s.remote = in.remote;
        s.resimulating = in.resimulating;
        s.car = in.car;
        return true;
    }
    if (!(in.dt > 0.0f) || !IsFinite(in.dt)) return false;
    s.dt = in.dt;
    s.invDt = IsFinite(in.invDt) ? in.invDt : 1.0f / in.dt;
    s.gravity = IsFinite(in.gravity) ? in.gravity : kStandardGravity;
    s.brakeTorque = IsFinite(in.brakeTorque) ? in.brakeTorque : 0.0f;
    RepairForce(forceSum);
    s.hubPoint = IsFinite(in.hubPoint) ? in.hubPoint : w->previousHubPoint;
    s.M = MatrixIsFinite(in.orientation) ? &in.orientation : &kIdentity;
    s.full = in.mode == WHEEL_STEP_FULL;
    s.remote = in.remote;
    s.resimulating = in.resimulating;
    s.car = in.car;
    return true;
}

#if defined(__SSE2__)
// The matrix of columns c times v, as Mul takes it.
inline Vec3f ColumnsTimes(const __m128 c[3], const Vec3f& v) { return ToVec3(Combine(c, Lanes(v))); }
// The car's orientation times v.
inline Vec3f OrientationTimes(const StepWork& s, const Vec3f& v) { return ColumnsTimes(s.Mc, v); }
#else
inline Vec3f OrientationTimes(const StepWork& s, const Vec3f& v) { return Mul(*s.M, v); }
#endif

// The wheel's turn about its steering axis by its steer angle. The last one
// is kept with the axis and angle it was made of (bit for bit): the rear
// wheels, and a front wheel held straight, turn by the same angle sub-step
// after sub-step.
const Mat3f& SteeringTurn(CarWheel* w) {
    const SteeringTurnCache& c = w->steeringTurn;
    const bool same = c.valid && std::bit_cast<uint32_t>(c.angle) == std::bit_cast<uint32_t>(w->steerAngle) &&
                      std::memcmp(&c.axis, &w->steeringAxis, sizeof c.axis) == 0;
    if (!same) {
        w->steeringTurn.turn = AxisAngle(w->steeringAxis, w->steerAngle);
        w->steeringTurn.axis = w->steeringAxis;
        w->steeringTurn.angle = w->steerAngle;
        w->steeringTurn.valid = 1;
    }
    return w->steeringTurn.turn;
}

// The tables the step reads, the weight of the unsprung parts (1), the
// pressure and the tread's shear stiffness (2), the wheel frame with the
// lowest point and the turned axle (3) and the segment on the ground (4).
void Prepare(StepWork& s, Vec3f* forceSum) {
    CarWheel* w = s.w;
    const CarAxle* axle = s.axle;
    int typeIndex = axle->tyreType;
    if (typeIndex < 0) typeIndex = 0;
    if (typeIndex >= TYRE_TYPE_COUNT) typeIndex = TYRE_TYPE_COUNT - 1;
    s.tyre = &TyreTypeTable[typeIndex];
    int surfaceIndex = w->surfaceIndex;
    if (surfaceIndex < 0 || surfaceIndex >= SURFACE_TYPE_COUNT) surfaceIndex = 0;
    s.surface = &SurfaceTable[surfaceIndex];
    s.loose = s.surface->loose != 0;
    s.longCurve = &TyreCurves[s.loose ? TYRE_CURVE_LONG_LOOSE : TYRE_CURVE_LONG_FIRM];
    s.latCurve = &TyreCurves[s.loose ? TYRE_CURVE_LAT_LOOSE : TYRE_CURVE_LAT_FIRM];
    const float R = axle->tyreRadius;
    s.R = R;
    s.rho = axle->rubberDensityFactor;
    s.width = axle->tyreWidth;
    s.rimClearance = R - axle->rimRadius - kRimClearanceMargin;

    // 1. Weight of the unsprung parts; E is the external force.
    s.Wu = s.gravity * w->unsprungMass;
    forceSum->z += s.Wu;
    s.E = *forceSum;

    // 2. Pressure from the air temperature; shear stiffness of the tread.
    float P;
    if (!w->destroyed)
        P = SafeDiv(w->airHeat, kAirSpecificHeat * w->airMass) / TYRE_AMBIENT_K *
                (TYRE_P0 + w->coldPressure) -
            TYRE_P0;
    else
        P = kDestroyedPressureShare * w->coldPressure;
    w->pressure = P;
    s.P = P;
    float k = axle->contactStiffnessFactor * P * kShearScale;
    if (!(k > 0.0f)) k = 0.0f;  // no air: the tread carries no shear
    s.k = k;
    s.invK = SafeDiv(1.0f, k);

    // 3. Wheel frame, lowest point, axle turned by the lateral deflection.
    float tilt = Clamp(SafeDiv(w->lateralDeflection, 2.0f * R), -1.0f, 1.0f);
    float tiltCos = Sqrt(1.0f - tilt * tilt);
    const Vec3f& ad = w->axleDirection;
    const Vec3f turnedAxle{ad.x * tiltCos - ad.z * tilt, ad.y, ad.z * tiltCos + ad.x * tilt};
#if defined(__SSE2__)
    // The frame's columns in registers: column j of M T is the sum over k of
    // column k of M times T[k][j], in the order of k, and M T v the columns'
    // sum weighted by v: each lane takes MulMat's and Mul's operations in
    // their order.
    const Mat3f& M = *s.M;
    const Mat3f& T = SteeringTurn(w);
    for (int j = 0; j < 3; ++j) s.Mc[j] = ColumnOf(M, j);
    __m128 Wc[3];
    for (int j = 0; j < 3; ++j) Wc[j] = Combine(s.Mc, ColumnOf(T, j));
    s.h = Add(ColumnsTimes(Wc, w->contactOffset), s.hubPoint);
    s.a = ColumnsTimes(Wc, turnedAxle);
#else
    const Mat3f Wf = MulMat(*s.M, SteeringTurn(w));
    s.h = Add(Mul(Wf, w->contactOffset), s.hubPoint);
    s.a = Mul(Wf, turnedAxle);
#endif

    // 4. The segment on the ground.
    w->contactWidth = 0.0f;
    w->skidValue = 0.0f;
    w->normalForce = 0.0f;
    int segmentIndex = 0;
    if (!s.remote && IsFinite(w->rotationAngle) && Abs(w->rotationAngle) < kSaneRotationAngle)
        segmentIndex = RoundToInt(w->rotationAngle * float(TYRE_SEGMENTS) / kTwoPi) & (TYRE_SEGMENTS - 1);
    VKR_ASSERT(segmentIndex >= 0 && segmentIndex < TYRE_SEGMENTS);
    s.segmentIndex = segmentIndex;
    s.seg = &w->segments[segmentIndex];
    s.dirtFactor = s.loose ? 1.0f : 1.0f - s.seg->dirt;
}

// 5. Ground contact: the contact point on the tread across the camber, the
// depth into the ground plane, and from it the compression (coarse step) or
// the tyre's deflection (full step). The wheel is in contact when this
// leaves a contact width.
void GroundContact(StepWork& s) {
    CarWheel* w = s.w;
    const CarAxle* axle = s.axle;
    const float R = s.R;
    const float width = s.width;
    const bool wasInContact = w->inContact != 0;
    s.n = Zero();
    s.f = Zero();
    s.l = Zero();
    s.cs = 0.0f;
    if (!w->groundValid) return;
    const Vec3f n = w->groundNormal;
    const Vec3f f = Normalised(Cross(n, s.a));
    const Vec3f l = Cross(f, n);
    const float cs = Clamp(Dot(s.a, n), -1.0f, 1.0f);
    s.n = n;
    s.f = f;
    s.l = l;
    s.cs = cs;
    w->camberSine = cs;
    Vec3f shift = Scale(Sub(Add(Scale(l, -cs), Scale(n, Sqrt(1.0f - cs * cs))), n), axle->profileRadius);
    float along = Abs(Dot(shift, l));
    if (along > width / 2.0f) shift = Scale(shift, (width / 2.0f) / along);
    if (Abs(cs) > kSteepCamberSine) shift = Scale(shift, (1.0f - Abs(cs)) * kCamberFadeScale);
    const Vec3f c = Add(s.h, shift);
    const TyreStrip* st = s.seg->strips;
    float meanDepth = (st[0].depth + st[1].depth + st[2].depth) / float(TYRE_STRIPS);
    float d = Dot(Sub(w->groundPoint, c), n) + meanDepth - kNewTreadShare * R;
    if (!s.full) {
        if (w->destroyed) d -= s.rimClearance;
        w->compression += d;
        if (w->compression > 0.0f) {
            w->compressionVelocity = wasInContact
                                         ? Clamp(d * s.invDt, -kMaxCompressionSpeed, kMaxCompressionSpeed) *
                                               kCoarseCompressionSpeedShare
                                         : 0.0f;
            CarWheel::UpdateGeometry(w, axle);
            w->contactWidth = width;
            w->contactPoint = Add(c, Scale(n, d));
            w->normalForce = w->springRate * w->compression - s.Wu;
            w->tyreDeflection = 0.0f;
        }
    } else if (d > 0.0f) {
        if (w->tyreDeflection != 0.0f) w->normalForce = (d - w->tyreDeflection) * axle->tyreDamping * s.invDt;
        w->tyreDeflection = d;
        w->contactWidth = width;
        w->contactPoint = Add(c, Scale(n, d));
    }
}

// 6. In the air: no tyre forces, the suspension at full droop (coarse step).
void InTheAir(StepWork& s) {
    CarWheel* w = s.w;
    if (!s.full) {
        w->compression = 0.0f;
        w->compressionVelocity = 0.0f;
        CarWheel::UpdateGeometry(w, s.axle);
    }
    w->lateralDeflection = 0.0f;
    w->tyreDeflection = 0.0f;
    w->bodyForce = Zero();
    w->rollingDirection = Zero();
    w->deflectionVector = Zero();
    w->gripFactor = 0.0f;
    w->inContact = 0;
    w->tyreLoad = 0.0f;
    w->frictionCoefficient = 0.0f;
    w->contactPoint = s.h;
    w->previousHubPoint = s.h;
}

// The grip of one strip of the segment on the ground from its tread temperature.
[[maybe_unused]] float StripGrip(const StepWork& s, float optimum, int strip) {
    float T = TreadTemperature(s.w, s.axle, s.segmentIndex, strip);
    float x = (T - optimum) / kGripTemperatureWidth;
    return (1.0f - kGripFloor) / (x * x + 1.0f) + kGripFloor;
}

// The grips of the three strips, each as StripGrip works it out, side by
// side in the lanes of one register: the same operations on each lane in
// their order (the fourth lane, a strip of no depth, is left unread).
void StripGrips(const StepWork& s, float optimum, float grips[TYRE_STRIPS]) {
#if defined(__SSE2__)
    static_assert(TYRE_STRIPS == 3);
    const TyreStrip* st = s.seg->strips;
    const __m128 depth = _mm_set_ps(0.0f, st[2].depth, st[1].depth, st[0].depth);
    const __m128 heat = _mm_set_ps(0.0f, st[2].treadHeat, st[1].treadHeat, st[0].treadHeat);
    // TreadTemperature: heat over (depth x rubber density x rubber heat), 0 without capacity.
    const __m128 capacity = _mm_mul_ps(_mm_mul_ps(depth, _mm_set1_ps(s.axle->rubberDensityFactor)),
                                       _mm_set1_ps(kTyreRubberHeat));
    const __m128 T = _mm_and_ps(_mm_cmpneq_ps(capacity, _mm_setzero_ps()), _mm_div_ps(heat, capacity));
    const __m128 x = _mm_div_ps(_mm_sub_ps(T, _mm_set1_ps(optimum)), _mm_set1_ps(kGripTemperatureWidth));
    const __m128 g = _mm_add_ps(
        _mm_div_ps(_mm_set1_ps(1.0f - kGripFloor), _mm_add_ps(_mm_mul_ps(x, x), _mm_set1_ps(1.0f))),
        _mm_set1_ps(kGripFloor));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, g);
    for (int j = 0; j < TYRE_STRIPS; ++j) grips[j] = lanes[j];
#else
    for (int j = 0; j < TYRE_STRIPS; ++j) grips[j] = StripGrip(s, optimum, j);
#endif
}

// 7. Grip from temperature, load spread, surface and dirt; heat of rolling
// in the tread and the carcass, which the rolling resistance pays for.
void GripAndHeat(StepWork& s) {
    CarWheel* w = s.w;
    const TyreType& tyre = *s.tyre;
    TyreSegment& seg = *s.seg;
    const float R = s.R;
    const float width = s.width;
    w->rollingDirection = s.f;
    const float rolled = R * w->angleStep;
    const float absRolled = Abs(rolled);
    s.rolled = rolled;
    s.absRolled = absRolled;
    const float optimum = tyre.optimumTemperature + kCelsiusToKelvin;
    const float friction = w->groundFriction;
    float H = 0.0f;
    float* loads = s.loads;
    for (int j = 0; j < TYRE_STRIPS; ++j) loads[j] = 0.0f;
    s.loadSum = 0.0f;
    float grips[TYRE_STRIPS];
    if (!s.full) {
        StripGrips(s, optimum, grips);
        s.G = (grips[0] * friction + grips[1] * friction + grips[2] * friction) * s.dirtFactor * kStripWeight;
        w->gripFactor = s.G * kGripPressureScale / (s.P + kGripPressureOffset);
        w->contactLength = w->destroyed ? 0.0f : w->contactWidth;
    } else {
        const float s0 = (w->tyreDeflection - kShoulderStart * width) * kShoulderGain;
        const float sc = (width / 2.0f) * s.cs;
        loads[0] = Max(0.0f, sc + s0);
        loads[1] = w->tyreDeflection;
        loads[2] = Max(0.0f, s0 - sc);
        for (int j = 0; j < TYRE_STRIPS; ++j) w->stripLoads[j] = loads[j];
        const float e = (Abs(w->lateralDeflection) + Abs(w->longitudinalDeflection)) * kDeflectionHeatShare;
        const bool heats = !s.resimulating && !w->destroyed;
        if (heats) {
            for (int j = 0; j < TYRE_STRIPS; ++j) {
                float q = (loads[j] + e) * seg.strips[j].depth * tyre.heatingFactor * width * absRolled *
                          kTreadHeating;
                seg.strips[j].treadHeat += q;
                H += q;
            }
        }
        const float loadSum = loads[0] + loads[1] + loads[2];
        s.loadSum = loadSum;
        const float mean = loadSum / float(TYRE_STRIPS);
        float weighted = 0.0f, spread = 0.0f;
        StripGrips(s, optimum, grips);  // of the tread as heated above
        for (int j = 0; j < TYRE_STRIPS; ++j) {
            weighted += grips[j] * loads[j] * friction;
            float dv = loads[j] - mean;
            spread += dv * dv;
        }
        s.G = SafeDiv(weighted, loadSum) *
              (1.0f - SafeDiv(Sqrt(spread / kSpreadDivisor), mean) * kSpreadPenalty) * s.dirtFactor;
        if (heats) {
            const float carcass = kCarcassThicknessShare * R * absRolled * tyre.heatingFactor *
                                  kCarcassHeating;
            float q0 = (e + loads[0]) * carcass;
            float q1 = (e + loads[2]) * carcass;
            seg.carcassHeat[0] += q0;
            seg.carcassHeat[1] += q1;
            H += q0 + q1;
        }
    }
    if (absRolled > kMinRolled) w->driveTorque -= H / w->angleStep;  // rolling resistance
}

// 8. Motion of the lowest point; 9. the normal force from the tyre's
// deflection and pressure (full step) or the suspension's (coarse step),
// and the rim on the ground.
void NormalForce(StepWork& s) {
    CarWheel* w = s.w;
    const CarAxle* axle = s.axle;
    const float R = s.R;
    s.delta = Sub(s.h, w->previousHubPoint);
    w->previousHubPoint = s.h;
    s.Fc = (R - axle->rimRadius) * s.k * kRimForceShare;

    if (s.full) {
        const float defl = w->tyreDeflection;
        const float Fr = axle->radialStiffness * defl;
        const float Pe = s.P / (SafeDiv(kPressureSpreadScale * axle->profileRadius * R, defl * defl) + 1.0f);
        s.N = Pe * Fr;
        w->normalForce += s.N;
        if (defl <= s.rimClearance) {
            w->contactLength = Fr / w->contactWidth;
            w->gripFactor = s.G * kGripPressureScale / (Pe + kGripPressureOffset);
        } else {
            // The rim is on the ground.
            w->normalForce += (defl - s.rimClearance) * w->unsprungMass * kRimGroundStiffnessPerKg;
            w->contactLength = 0.0f;
            w->gripFactor = kRimGrip;
        }
    } else {
        s.N = w->normalForce;
    }
}

// 10. Load and peak slip; 11. slip against the friction curves when rolling,
// a deflection spring held by static friction when slow, and the tread's
// new deflection.
void Friction(StepWork& s) {
    CarWheel* w = s.w;
    const TyreCurve& longCurve = *s.longCurve;
    const TyreCurve& latCurve = *s.latCurve;
    const float R = s.R;
    const float k = s.k;
    const float invK = s.invK;
    const float invDt = s.invDt;
    const bool loose = s.loose;
    const float rolled = s.rolled;
    const float absRolled = s.absRolled;
    const Vec3f& f = s.f;
    const Vec3f& l = s.l;

    w->bodyForce = Scale(s.n, w->normalForce);
    w->tyreLoad = s.N * w->gripFactor;
    float p =
        Max(kMinPeakSlip, Sqrt(SafeDiv(w->tyreLoad, 2.0f * R * k)) * longCurve.peakSlip * kPeakSlipScale);
    w->peakSlip = p;
    s.p = p;
    // What the car's brake and gear aids compare the combined slip with.
    w->loosePeakSlip = loose ? kLoosePeakSlip * p : p;

    const float t = Dot(s.delta, f);
    const float travel = Abs(t);
    const float groundSpeed = SafeDiv(travel * invDt, R);
    s.groundSpeed = groundSpeed;
    const Vec3f stored = w->deflectionVector;
    const float dl = Dot(stored, f);
    const float dt0 = Dot(stored, l);
    const float lateralTravel = Dot(s.delta, l);
    float forceMagnitude = 0.0f;
    float slipDistance = 0.0f;
    float longDefl, latDefl;
    if (groundSpeed < kLowSpeed || w->contactLength == 0.0f) {
        // Slow: a deflection spring held by static friction.
        const float theta = SafeDiv(absRolled, R);
        longDefl = dl * (1.0f - theta) + rolled - t;
        latDefl = dt0 * (1.0f - theta) - lateralTravel;
        const float FL = kLongStiffness * k * longDefl;
        const float FT = k * latDefl;
        const float mu = loose ? kStaticFrictionLoose : kStaticFrictionFirm;
        w->frictionCoefficient = mu;
        w->tyreLoad *= mu;
        if (w->tyreLoad > s.Fc) w->tyreLoad = s.Fc;
        const float F2 = FL * FL + FT * FT;
        w->combinedSlip = 0.0f;
        if (F2 > w->tyreLoad * w->tyreLoad) {
            const float Fm = Sqrt(F2);
            const float scale = w->tyreLoad / Fm;
            w->skidValue = kSkidScale * p;
            forceMagnitude = w->tyreLoad;
            slipDistance = (1.0f - scale) * Fm * invK;
            longDefl *= scale;
            latDefl *= scale;
        } else {
            forceMagnitude = Sqrt(F2);
        }
    } else {
        // Rolling: slip ratios against the friction curves.
        float sl = kLongStiffness * (rolled - t) / travel;
        const float st = s.cs * kCamberSlip - lateralTravel / travel;
        float combined = Sqrt(sl * sl + st * st);
        float slip = sl;
        if (!loose && combined > p) {
            slip = (rolled - t) / travel;
            if (combined - p < kSlipBlendWindow * p) {
                const float q = (combined - p) / (kSlipBlendWindow * p);
                slip = sl + (slip - sl) * (3.0f - 2.0f * q) * q * q;  // smoothstep
            }
            combined = Sqrt(slip * slip + st * st);
        }
        w->combinedSlip = combined;
        slipDistance = travel * combined;
        w->skidValue = Min(combined, kSkidScale * p);
        const float x = longCurve.xp * combined / p;
        const float muL = TyreCurveValue(longCurve, x);
        const float muT = TyreCurveValue(latCurve, x);
        const float r = s.full ? kRelaxFull : kRelaxCoarse;
        if (combined >= kMinCombinedSlip) {
            const float ratio = st / combined;
            const float mu = muL + (muT - muL) * ratio * ratio;
            w->frictionCoefficient = mu;
            if (x > kMinCurvePosition) {
                const float xL = x * SafeDiv(longCurve.samples[0], longCurve.step);
                slipDistance *= SafeDiv(xL - mu, xL);
            }
            forceMagnitude = Min(mu * w->tyreLoad, s.Fc);
            longDefl = dl + (forceMagnitude / combined * slip * invK / kLongStiffness - dl) * r;
            latDefl = dt0 + (forceMagnitude / combined * st * invK - dt0) * r;
        } else {
            w->frictionCoefficient = muL;
            slipDistance = 0.0f;
            longDefl = dl * (1.0f - r);
            latDefl = dt0 * (1.0f - r);
        }
    }
    w->longitudinalDeflection = longDefl;
    w->lateralDeflection = latDefl;
    s.forceMagnitude = forceMagnitude;
    s.slipDistance = slipDistance;
    s.longDefl = longDefl;
    s.latDefl = latDefl;
}

// 12. Wear and dirt (full steps of cars simulated here): firm ground cleans
// the tread and the sliding work wears and heats it; loose ground dirties it.
void WearAndDirt(StepWork& s) {
    if (!s.full || s.resimulating) return;
    CarWheel* w = s.w;
    const TyreType& tyre = *s.tyre;
    TyreSegment& seg = *s.seg;
    const float rho = s.rho;
    const float absRolled = s.absRolled;
    if (!s.loose) {
        if (seg.dirt != 0.0f) {
            seg.dirt -= SafeDiv(kDirtCleanByLoad, rho) * w->tyreLoad * seg.dirt * absRolled;
            if (seg.dirt < kDirtGone) seg.dirt = 0.0f;
        }
        if (!w->destroyed) {
            const float minDepth = kWornTreadShare * kNewTreadShare * s.R;
            for (int j = 0; j < TYRE_STRIPS; ++j) {
                TyreStrip& strip = seg.strips[j];
                const float work = SafeDiv(s.loads[j] * s.forceMagnitude * s.slipDistance, s.loadSum);
                strip.surfaceHeat += work * tyre.heatingFactor * kSurfaceHeatShare;
                if (seg.dirt != 0.0f) {
                    seg.dirt -= SafeDiv(kDirtCleanByWork, rho) * seg.dirt * work;
                    if (seg.dirt < kDirtGone) seg.dirt = 0.0f;
                }
                if (!s.remote) {
                    strip.depth -= work * tyre.wearRate;
                    if (strip.depth < minDepth) {
                        strip.depth = minDepth;
                        w->destroyed = 1;
                    }
                }
            }
        }
    } else {
        const float m = static_cast<float>(s.surface->maxDirt) / kPercent;
        if (seg.dirt < m) {
            seg.dirt += SafeDiv(kDirtPickUp, rho) * w->tyreLoad * m * absRolled;
            if (seg.dirt > kDirtMost) seg.dirt = kDirtMost;
        }
    }
}

// 13. The tyre force from the tread's deflection (with its damping in full
// steps) reaches the body, the force sum, the drive torque and the ground's
// body.
void TyreForce(StepWork& s, Vec3f* forceSum) {
    CarWheel* w = s.w;
    const float k = s.k;
    const Vec3f& f = s.f;
    const Vec3f& l = s.l;
    const Vec3f D = Add(Scale(l, s.latDefl), Scale(f, s.longDefl));
    Vec3f F = Add(Scale(f, kLongStiffness * k * s.longDefl), Scale(l, k * s.latDefl));
    if (s.full) F = Add(F, Scale(Sub(D, w->deflectionVector), s.axle->tyreDamping * s.invDt));
    w->deflectionVector = D;
    w->bodyForce = Add(w->bodyForce, F);
    *forceSum = Add(*forceSum, w->bodyForce);
    w->driveTorque -= Dot(F, f) * s.R;
    if (!s.full && s.groundSpeed < kLowSpeed) w->driveTorque *= s.groundSpeed / kTwoPi;
    if (w->groundProbe.body) PushTouchedBody(s, w->groundProbe.body, w->groundProbe, w->bodyForce, s.dt);
    w->contactPoint = Add(w->contactPoint, D);
    w->inContact = 1;
}

// 15. The wheel's side against walls: a spring and damper along the wall's
// normal and a friction anchor that slides at its limit.
void SideContact(StepWork& s) {
    CarWheel* w = s.w;
    PhysicsObject* car = s.car;
    const float invDt = s.invDt;
    Vec3f Ps = Add(s.hubPoint, Scale(s.a, w->side * (s.width / 2.0f + s.axle->hubOffset)));
    float ds = 0.0f;
    if (w->sidePlaneValid) ds = Dot(Sub(w->sidePoint, Ps), w->sideNormal);
    if (!(w->sidePlaneValid && ds > 0.0f)) {
        w->sideAnchor = Ps;
        w->previousSideDepth = 0.0f;
        w->sideContact = 0;
        return;
    }
    Ps = Add(Ps, Scale(w->sideNormal, ds));
    float ks = car ? car->stiffness : 0.0f;
    float kd = car ? car->damping : 0.0f;
    PhysicsObject* body = w->sideProbe.body;
    if (body && (body->dynamic || PhysicsVersion <= kOldSideContactVersion)) {
        ks = Min(ks, body->stiffness);
        kd = Min(kd, body->damping);
    }
    Vec3f fr = Scale(Sub(w->sideAnchor, Ps), ks);
    const float v = Clamp((ds - w->previousSideDepth) * invDt, -kMaxSideDepthSpeed, kMaxSideDepthSpeed);
    w->previousSideDepth = ds;
    const float Nn = ks * ds + v * kd;
    const Vec3f normal = Scale(w->sideNormal, Nn);
    if (!(body && body->dynamic) && car) car->fixedSurfaceForce = Add(car->fixedSurfaceForce, normal);
    // A wall that pulls (Nn below 0) gives no friction.
    const float Lm = Max(0.0f, w->sideFriction * (car ? car->friction : 0.0f) * Nn);
    if (Lm * Lm >= kMinFrictionLimitSquared) {
        const float frLength = Length(fr);
        if (frLength > Lm) {
            fr = Scale(fr, Lm / frLength);
            w->sideAnchor = Add(Ps, Scale(fr, SafeDiv(1.0f, ks)));
        }
    } else {
        fr = Zero();
        w->sideAnchor = Ps;
    }
    const Vec3f total = Add(normal, fr);
    if (body) PushTouchedBody(s, body, w->sideProbe, total, s.dt);
    w->bodyForce = Add(w->bodyForce, total);
    w->sideContact = 1;
}

// 16. The suspension's force along its axis with the end stops, and in full
// steps the compression speed. Gives the suspension axis in world axes.
Vec3f SuspensionAndStops(StepWork& s, const Vec3f& forceSum) {
    CarWheel* w = s.w;
    const Vec3f A = OrientationTimes(s, w->suspensionAxis);
    const float damper = w->compressionVelocity > 0.0f ? w->bumpDamping : w->reboundDamping;
    float Fs = Dot(A, forceSum) -
               (damper * w->compressionVelocity + w->springRate * w->compression - w->preloadForce);
    if ((Fs <= 0.0f && w->compression <= 0.0f) || (Fs > 0.0f && w->compression >= w->maxCompression))
        Fs = 0.0f;
    w->bodyForce = Sub(w->bodyForce, Scale(A, Fs));
    if (s.full)
        w->compressionVelocity = Clamp(w->compressionVelocity + SafeDiv(Fs, w->unsprungMass) * s.dt,
                                       -kMaxCompressionSpeed, kMaxCompressionSpeed);
    return A;
}

// 16. Damage of a full step: overload along the suspension axis bends the
// travel (and at its limit breaks the suspension); overload across bends the
// toe against a wall and shortens the arms.
void SuspensionDamage(StepWork& s, const Vec3f& A) {
    CarWheel* w = s.w;
    const CarAxle* axle = s.axle;
    const Mat3f& M = *s.M;
    const float dt = s.dt;
    if (w->suspensionDamage != DAMAGE_AT_LIMIT && w->compressionThreshold > 0.0f) {
        const float load = Dot(A, w->bodyForce);
        if (load > w->compressionThreshold) {
            const float over = load / w->compressionThreshold - 1.0f;
            w->travelOffset += over * over * w->compressionDamageRate * s.R * dt;
            if (w->travelOffset > kTravelOffsetShare * s.R) {
                w->travelOffset = kTravelOffsetShare * s.R;
                CarWheel::BreakSuspension(w);
            } else {
                w->suspensionDamage = DAMAGE_DAMAGED;
            }
        }
    }
    const float side = w->side;
    if (side == 0.0f || !(w->sideThreshold > 0.0f)) return;
    const float Fl = -side * Dot(s.a, w->bodyForce);
    if (!(Fl > w->sideThreshold)) return;
    const float over = Fl / w->sideThreshold - 1.0f;
    const float y = over * over;
    float lowerShare = 1.0f, upperShare = 0.0f;
    if (w->sideContact && w->toeDamage != DAMAGE_AT_LIMIT) {
        const Vec3f forward = Column(M, 1);
        const Vec3f up = Column(M, 2);
        w->toeOffset -= Dot(w->sideProbe.normal, forward) * kToeRate * y * dt;
        if (w->toeOffset >= kToeLimit || w->toeOffset <= -kToeLimit) {
            w->toeOffset = Clamp(w->toeOffset, -kToeLimit, kToeLimit);
            w->toeDamage = DAMAGE_AT_LIMIT;
        } else {
            w->toeDamage = DAMAGE_DAMAGED;
        }
        if (w->suspensionType == SUSPENSION_WISHBONE) {
            upperShare = (1.0f - Dot(w->sideProbe.normal, up)) * 0.5f;  // half of 1 - cos
            lowerShare = 1.0f - upperShare;
        }
    }
    if (w->suspensionType == SUSPENSION_SWING_ARM || w->suspensionType == SUSPENSION_WISHBONE) {
        ShortenArm(&w->lowerArmShortening, &w->lowerArmDamage, axle->lowerArmLength, w->sideDamageRate, y,
                   lowerShare, dt);
        if (w->suspensionType == SUSPENSION_WISHBONE)
            ShortenArm(&w->upperArmShortening, &w->upperArmDamage, axle->upperArmLength, w->sideDamageRate, y,
                       upperShare, dt);
    }
}

// 18. Soft-ground drag: a spring to an anchor that slides at its limit.
void SoftGroundDrag(StepWork& s) {
    CarWheel* w = s.w;
    const SurfaceType& surface = *s.surface;
    if (!(w->inContact && surface.dragFactor != 0.0f)) {
        w->dragAnchor = w->previousHubPoint;
        return;
    }
    Vec3f v = Scale(Sub(w->dragAnchor, w->previousHubPoint), s.k);
    // A tyre pulled off the ground (negative normal force) drags nothing.
    const float limit = Max(0.0f, surface.dragFactor * w->normalForce);
    if (limit * limit >= kMinFrictionLimitSquared) {
        const float vLength = Length(v);
        if (vLength > limit) {
            v = Scale(v, limit / vLength);
            w->dragAnchor = Add(w->previousHubPoint, Scale(v, s.invK));
        }
        w->bodyForce = Add(w->bodyForce, v);
    } else {
        w->dragAnchor = w->previousHubPoint;
    }
}

// 19. Steering torque about the kingpin (front wheels, full steps).
void SteeringTorque(StepWork& s, float* steeringTorque) {
    CarWheel* w = s.w;
    if (!s.full || !steeringTorque || w->axleIndex == 0) return;
    const float torque =
        Dot(Cross(Sub(w->contactPoint, s.hubPoint), w->bodyForce), OrientationTimes(s, w->steeringAxis));
    if (IsFinite(torque)) *steeringTorque += torque;
}

// 20. Spin from the drive torque against the brake, and the rotation angle.
void Spin(StepWork& s) {
    CarWheel* w = s.w;
    const float dt = s.dt;
    const float perInertia = SafeDiv(dt, w->spinInertia);
    float ws = w->spinSpeed + perInertia * w->driveTorque;
    const float b = perInertia * s.brakeTorque;
    if (b < Abs(ws))
        ws = ws > 0.0f ? ws - b : ws + b;
    else
        ws = 0.0f;
    w->spinSpeed = ws;
    w->angleStep = dt * ws;
    if (!s.axle->frozenRotation) {
        w->rotationAngle += w->angleStep;
        if (w->rotationAngle > kRotationWrapLimit)
            w->rotationAngle -= kRotationWrap;
        else if (w->rotationAngle < -kRotationWrapLimit)
            w->rotationAngle += kRotationWrap;
    }
}

}  // namespace

namespace {

}  // namespace

// Each wheel's step reads only its own wheel, its axle and what the car
// gives every wheel alike, and writes its own wheel and force sum; what the
// steps share is added in the wheels' order by the one stage that adds it
// (the steering torque, the car's wall force), and the pushes on touched
// bodies wait for the end and go out wheel after wheel. So the stages may
// run a stage at a time over the wheels and give what the steps one after
// another give.
void CarWheel::StepAll(int count, CarWheel* const* wheels, const CarAxle* const* axles,
                       const WheelStepInput* inputs, Vec3f* forceSums, float* steeringTorque) {
    if (count > kStepTogether) {
        for (int k = 0; k < count; ++k) Step(wheels[k], axles[k], inputs[k], &forceSums[k], steeringTorque);
        return;
    }
    StepWork work[kStepTogether];
    StepWork* go[kStepTogether];  // the wheels that take a step, in order
    Vec3f* sums[kStepTogether];
    int n = 0;
    for (int k = 0; k < count; ++k) {
        StepWork& s = work[k];
        s.w = wheels[k];
        s.axle = axles[k];
        s.pushCount = 0;
        if (!TakeInput(s, wheels[k], inputs[k], &forceSums[k])) continue;
        go[n] = &s;
        sums[n++] = &forceSums[k];
    }
    // Each stage for every wheel in turn: one wheel's chain of dependent
    // operations runs beside the others', which a stage's few hundred
    // instructions let the processor overlap.
    for (int k = 0; k < n; ++k) Prepare(*go[k], sums[k]);
    for (int k = 0; k < n; ++k) {
        GroundContact(*go[k]);
        go[k]->touching = go[k]->w->contactWidth != 0.0f;
    }
    for (int k = 0; k < n; ++k)
        if (!go[k]->touching) InTheAir(*go[k]);
    for (int k = 0; k < n; ++k)
        if (go[k]->touching) GripAndHeat(*go[k]);
    for (int k = 0; k < n; ++k)
        if (go[k]->touching) NormalForce(*go[k]);
    for (int k = 0; k < n; ++k)
        if (go[k]->touching) Friction(*go[k]);
    for (int k = 0; k < n; ++k)
        if (go[k]->touching) {
            WearAndDirt(*go[k]);
            TyreForce(*go[k], sums[k]);
        }
    for (int k = 0; k < n; ++k) SideContact(*go[k]);
    for (int k = 0; k < n; ++k) {
        StepWork& s = *go[k];
        CarWheel* w = s.w;
        if (w->suspensionType != SUSPENSION_RIGID) {
            const Vec3f A = SuspensionAndStops(s, *sums[k]);
            if (s.full) SuspensionDamage(s, A);
        }
        // 17. The external force reaches the body.
        w->bodyForce = Add(w->bodyForce, s.E);
    }
    for (int k = 0; k < n; ++k) SoftGroundDrag(*go[k]);
    for (int k = 0; k < n; ++k) SteeringTorque(*go[k], steeringTorque);
    for (int k = 0; k < n; ++k) Spin(*go[k]);
    // Nothing that stopped being a number stays in the simulation.
    for (int k = 0; k < n; ++k) {
        StepWork& s = *go[k];
        if (!StateIsFinite(s.w, *s.seg)) {
            RepairState(s.w, s.axle, s.h);
            RepairForce(sums[k]);
        }
    }
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < go[k]->pushCount; ++i) {
            const StepWork::Push& p = go[k]->pushes[i];
            PushBody(go[k]->car, p.body, p.j, p.at, BODY_PUSH_WHEEL);
        }
}

void CarWheel::Step(CarWheel* w, const CarAxle* axle, const WheelStepInput& input, Vec3f* forceSum,
                    float* steeringTorque) {
    StepAll(1, &w, &axle, &input, forceSum, steeringTorque);
}
