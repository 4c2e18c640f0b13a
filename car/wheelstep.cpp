// The per-wheel physics of one sub-step: pressure, tyre contact and
// deflection, grip, slip and the friction force, heat, wear and dirt, the
// side contact with walls, the suspension with its end stops and damage,
// soft-ground drag, the steering torque and the wheel's spin.
//
// This is the innermost loop of the simulation (every wheel, twenty times a
// step): it allocates nothing and calls no library function.
#include "car/services.h"
#include "car/wheel.h"
#include "car/wheelmath.h"

using namespace wheelmath;

namespace {

// Tyre model constants.
constexpr float kShearScale = 1.8f / 2.0f;
constexpr float kLongStiffness = 2.0f;
constexpr float kSkidScale = 2.0f;
constexpr float kStaticFrictionFirm = 0.95f;
constexpr float kStaticFrictionLoose = 1.0f;
constexpr float kPeakSlipScale = 0.35f;
constexpr float kLoosePeakSlip = 2.0f;
// Below this angular speed of the ground under the tyre (rad/s) the tyre
// holds with a deflection spring and static friction.
constexpr float kLowSpeed = kTwoPi;

inline Vec3f Zero() { return Vec3f{0.0f, 0.0f, 0.0f}; }

// Pushes a touched body by the force f acting at the probe's end point.
void PushBody(PhysicsObject* body, const RayHit& probe, const Vec3f& f, float dt) {
    Vec3f j = Scale(f, dt);
    body->impulse = Sub(body->impulse, j);
    Vec3f r = FixDeltaMetres(body->predictedPosition, probe.end);
    body->angularImpulse = Sub(body->angularImpulse, Cross(r, j));
}

// Bends an arm by damage rate x its length x y x its share of the blow x dt,
// at most to a third of its length (its state then at the limit, else
// damaged); an arm at its limit stays.
void ShortenArm(float* shortening, uint8_t* state, float length, float rate, float y, float share,
                float dt) {
    if (*state == DAMAGE_AT_LIMIT) return;
    const float most = 0.333f * length;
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
            Repair(&s.depth, 0.03f * axle->tyreRadius);
            Repair(&s.treadHeat, TreadCapacity(axle, s.depth) * TYRE_AMBIENT_K);
            Repair(&s.surfaceHeat, SurfaceCapacity(axle) * TYRE_AMBIENT_K);
        }
        Repair(&seg.carcassHeat[0], CarcassCapacity(axle) * TYRE_AMBIENT_K);
        Repair(&seg.carcassHeat[1], CarcassCapacity(axle) * TYRE_AMBIENT_K);
        Repair(&seg.dirt, 0.0f);
    }
}

// One sum over the state that the step changes: finite exactly when every
// term is (a sum that overflows only costs the field-by-field check).
float StateSum(const CarWheel* w, const TyreSegment& seg) {
    float s = w->spinSpeed + w->angleStep + w->rotationAngle + w->compression +
              w->compressionVelocity + w->driveTorque + w->pressure + w->tyreLoad +
              w->normalForce + w->gripFactor + w->frictionCoefficient + w->skidValue +
              w->tyreDeflection + w->longitudinalDeflection + w->lateralDeflection +
              w->previousSideDepth + w->toeOffset + w->travelOffset + w->lowerArmShortening +
              w->upperArmShortening + w->airHeat + w->rimHeat + w->peakSlip + w->loosePeakSlip +
              w->combinedSlip + w->camberSine + w->contactLength;
    const Vec3f* v[] = {&w->bodyForce,       &w->rollingDirection, &w->deflectionVector,
                        &w->contactPoint,    &w->previousHubPoint, &w->dragAnchor,
                        &w->sideAnchor,      &w->hubPosition};
    for (const Vec3f* p : v) s += p->x + p->y + p->z;
    for (const TyreStrip& st : seg.strips) s += st.depth + st.treadHeat + st.surfaceHeat;
    s += seg.carcassHeat[0] + seg.carcassHeat[1] + seg.dirt;
    s += w->stripLoads[0] + w->stripLoads[1] + w->stripLoads[2];
    return s;
}

}  // namespace

void CarWheel::Step(CarWheel* w, const CarAxle* axle, const Mat3f& orientation, const Vec3f& hubPointIn,
                    float brakeTorque, float* steeringTorque, float dt, float invDt, float gravity,
                    const PhysicsObject* car, Vec3f* forceSum, bool remote) {
    // Inputs that are not numbers count as their neutral values.
    if (!(dt > 0.0f) || !IsFinite(dt)) return;
    if (!IsFinite(invDt)) invDt = 1.0f / dt;
    if (!IsFinite(gravity)) gravity = -9.81f;
    if (!IsFinite(brakeTorque)) brakeTorque = 0.0f;
    if (!IsFinite(forceSum->x)) forceSum->x = 0.0f;
    if (!IsFinite(forceSum->y)) forceSum->y = 0.0f;
    if (!IsFinite(forceSum->z)) forceSum->z = 0.0f;
    const Vec3f hubPoint = IsFinite(hubPointIn) ? hubPointIn : w->previousHubPoint;
    Mat3f M = orientation;
    bool orientationFinite = true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) orientationFinite = orientationFinite && IsFinite(M.m[i][j]);
    if (!orientationFinite) M = Mat3f{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

    const bool full = steeringTorque != nullptr;
    const bool resimulating = SteppingRemoteCar != 0;
    int typeIndex = axle->tyreType;
    if (typeIndex < 0) typeIndex = 0;
    if (typeIndex >= TYRE_TYPE_COUNT) typeIndex = TYRE_TYPE_COUNT - 1;
    const TyreType& tyre = TyreTypeTable[typeIndex];
    int surfaceIndex = w->surfaceIndex;
    if (surfaceIndex < 0 || surfaceIndex >= SURFACE_TYPE_COUNT) surfaceIndex = 0;
    const SurfaceType& surface = SurfaceTable[surfaceIndex];
    const bool loose = surface.loose != 0;
    const TyreCurve& longCurve = TyreCurves[loose ? TYRE_CURVE_LONG_LOOSE : TYRE_CURVE_LONG_FIRM];
    const TyreCurve& latCurve = TyreCurves[loose ? TYRE_CURVE_LAT_LOOSE : TYRE_CURVE_LAT_FIRM];
    const float R = axle->tyreRadius;
    const float rho = axle->rubberDensityFactor;
    const float width = axle->tyreWidth;
    const float rimClearance = R - axle->rimRadius - 0.02f;

    // 1. Weight of the unsprung parts; E is the external force.
    const float Wu = gravity * w->unsprungMass;
    forceSum->z += Wu;
    const Vec3f E = *forceSum;

    // 2. Pressure from the air temperature; shear stiffness of the tread.
    float P;
    if (!w->destroyed)
        P = SafeDiv(w->airHeat, 1005.0f * w->airMass) / TYRE_AMBIENT_K * (TYRE_P0 + w->coldPressure) - TYRE_P0;
    else
        P = 0.1f * w->coldPressure;
    w->pressure = P;
    float k = axle->contactStiffnessFactor * P * kShearScale;
    if (!(k > 0.0f)) k = 0.0f;  // no air: the tread carries no shear
    const float invK = SafeDiv(1.0f, k);

    // 3. Wheel frame, lowest point, axle turned by the lateral deflection.
    const Mat3f Wf = MulMat(M, AxisAngle(w->steeringAxis, w->steerAngle));
    const Vec3f h = Add(Mul(Wf, w->contactOffset), hubPoint);
    float tilt = Clamp(SafeDiv(w->lateralDeflection, 2.0f * R), -1.0f, 1.0f);
    float tiltCos = Sqrt(1.0f - tilt * tilt);
    const Vec3f& ad = w->axleDirection;
    const Vec3f a = Mul(Wf, Vec3f{ad.x * tiltCos - ad.z * tilt, ad.y, ad.z * tiltCos + ad.x * tilt});

    // 4. The segment on the ground.
    w->contactWidth = 0.0f;
    w->skidValue = 0.0f;
    w->normalForce = 0.0f;
    int segmentIndex = 0;
    if (!remote && IsFinite(w->rotationAngle) && Abs(w->rotationAngle) < 1.0e6f)
        segmentIndex = RoundToInt(w->rotationAngle * 16.0f / kTwoPi) & (TYRE_SEGMENTS - 1);
    TyreSegment& seg = w->segments[segmentIndex];
    const float dirtFactor = loose ? 1.0f : 1.0f - seg.dirt;

    // 5. Ground contact.
    const bool wasInContact = w->inContact != 0;
    Vec3f n = Zero(), f = Zero(), l = Zero();
    float cs = 0.0f;
    if (w->groundValid) {
        n = w->groundNormal;
        f = Normalised(Cross(n, a));
        l = Cross(f, n);
        cs = Clamp(Dot(a, n), -1.0f, 1.0f);
        w->camberSine = cs;
        Vec3f shift = Scale(Sub(Add(Scale(l, -cs), Scale(n, Sqrt(1.0f - cs * cs))), n), axle->profileRadius);
        float along = Abs(Dot(shift, l));
        if (along > width / 2.0f) shift = Scale(shift, (width / 2.0f) / along);
        if (Abs(cs) > 0.866f) shift = Scale(shift, (1.0f - Abs(cs)) * 7.4626865f);
        const Vec3f c = Add(h, shift);
        const TyreStrip* st = seg.strips;
        float meanDepth = (st[0].depth + st[1].depth + st[2].depth) / 3.0f;
        float d = Dot(Sub(w->groundPoint, c), n) + meanDepth - 0.03f * R;
        if (!full) {
            if (w->destroyed) d -= rimClearance;
            w->compression += d;
            if (w->compression > 0.0f) {
                w->compressionVelocity = wasInContact ? Clamp(d * invDt, -16.0f, 16.0f) * 0.333f : 0.0f;
                CarWheel::UpdateGeometry(w, axle);
                w->contactWidth = width;
                w->contactPoint = Add(c, Scale(n, d));
                w->normalForce = w->springRate * w->compression - Wu;
                w->tyreDeflection = 0.0f;
            }
        } else if (d > 0.0f) {
            if (w->tyreDeflection != 0.0f) w->normalForce = (d - w->tyreDeflection) * axle->tyreDamping * invDt;
            w->tyreDeflection = d;
            w->contactWidth = width;
            w->contactPoint = Add(c, Scale(n, d));
        }
    }

    if (w->contactWidth == 0.0f) {
        // 6. In the air.
        if (!full) {
            w->compression = 0.0f;
            w->compressionVelocity = 0.0f;
            CarWheel::UpdateGeometry(w, axle);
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
        w->contactPoint = h;
        w->previousHubPoint = h;
    } else {
        w->rollingDirection = f;
        // 7. Grip from temperature, load spread, surface and dirt; heat of rolling.
        const float rolled = R * w->angleStep;
        const float absRolled = Abs(rolled);
        const float optimum = tyre.optimumTemperature + 273.15f;
        const float friction = w->groundFriction;
        float H = 0.0f;
        float loads[TYRE_STRIPS] = {0.0f, 0.0f, 0.0f};
        float loadSum = 0.0f;
        float G;
        auto grip = [&](int j) {
            float T = TreadTemperature(w, axle, segmentIndex, j);
            float x = (T - optimum) / 60.0f;
            return 0.5f / (x * x + 1.0f) + 0.5f;
        };
        if (!full) {
            G = (grip(0) * friction + grip(1) * friction + grip(2) * friction) * dirtFactor * 0.333f;
            w->gripFactor = G * 960000.0625f / (P + 700000.0f);
            w->contactLength = w->destroyed ? 0.0f : w->contactWidth;
        } else {
            const float s0 = (w->tyreDeflection - 0.02f * width) * 1.6f;
            const float sc = (width / 2.0f) * cs;
            loads[0] = Max(0.0f, sc + s0);
            loads[1] = w->tyreDeflection;
            loads[2] = Max(0.0f, s0 - sc);
            for (int j = 0; j < TYRE_STRIPS; ++j) w->stripLoads[j] = loads[j];
            const float e = (Abs(w->lateralDeflection) + Abs(w->longitudinalDeflection)) * 0.4f;
            const bool heats = !resimulating && !w->destroyed;
            if (heats) {
                for (int j = 0; j < TYRE_STRIPS; ++j) {
                    float q = (loads[j] + e) * seg.strips[j].depth * tyre.heatingFactor * width * absRolled * 260.0f;
                    seg.strips[j].treadHeat += q;
                    H += q;
                }
            }
            loadSum = loads[0] + loads[1] + loads[2];
            const float mean = loadSum / 3.0f;
            float weighted = 0.0f, spread = 0.0f;
            for (int j = 0; j < TYRE_STRIPS; ++j) {
                weighted += grip(j) * loads[j] * friction;
                float dv = loads[j] - mean;
                spread += dv * dv;
            }
            G = SafeDiv(weighted, loadSum) * (1.0f - SafeDiv(Sqrt(spread / 6.0f), mean) * 0.25f) * dirtFactor;
            if (heats) {
                const float carcass = 0.015f * R * absRolled * tyre.heatingFactor * 280.0f;
                float q0 = (e + loads[0]) * carcass;
                float q1 = (e + loads[2]) * carcass;
                seg.carcassHeat[0] += q0;
                seg.carcassHeat[1] += q1;
                H += q0 + q1;
            }
        }
        if (absRolled > 0.000001f) w->driveTorque -= H / w->angleStep;  // rolling resistance

        // 8. Motion of the lowest point.
        const Vec3f delta = Sub(h, w->previousHubPoint);
        w->previousHubPoint = h;
        const float Fc = (R - axle->rimRadius) * k * 0.999f;

        // 9. Normal force from the tyre's deflection and pressure.
        float N;
        if (full) {
            const float defl = w->tyreDeflection;
            const float Fr = axle->radialStiffness * defl;
            const float Pe = P / (SafeDiv(0.001f * axle->profileRadius * R, defl * defl) + 1.0f);
            N = Pe * Fr;
            w->normalForce += N;
            if (defl <= rimClearance) {
                w->contactLength = Fr / w->contactWidth;
                w->gripFactor = G * 960000.0625f / (Pe + 700000.0f);
            } else {
                // The rim is on the ground.
                w->normalForce += (defl - rimClearance) * w->unsprungMass * 50000.0f;
                w->contactLength = 0.0f;
                w->gripFactor = 0.25f;
            }
        } else {
            N = w->normalForce;
        }

        // 10. Load and peak slip.
        w->bodyForce = Scale(n, w->normalForce);
        w->tyreLoad = N * w->gripFactor;
        float p = Max(0.001f, Sqrt(SafeDiv(w->tyreLoad, 2.0f * R * k)) * longCurve.peakSlip * kPeakSlipScale);
        w->peakSlip = p;
        // What the car's brake and gear aids compare the combined slip with.
        w->loosePeakSlip = loose ? kLoosePeakSlip * p : p;

        // 11. Slip and friction.
        const float t = Dot(delta, f);
        const float travel = Abs(t);
        const float groundSpeed = SafeDiv(travel * invDt, R);
        const Vec3f stored = w->deflectionVector;
        const float dl = Dot(stored, f);
        const float dt0 = Dot(stored, l);
        const float lateralTravel = Dot(delta, l);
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
            if (w->tyreLoad > Fc) w->tyreLoad = Fc;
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
            const float st = cs * -0.1f - lateralTravel / travel;
            float combined = Sqrt(sl * sl + st * st);
            float s = sl;
            if (!loose && combined > p) {
                s = (rolled - t) / travel;
                if (combined - p < 3.0f * p) {
                    const float q = (combined - p) / (3.0f * p);
                    s = sl + (s - sl) * (3.0f - 2.0f * q) * q * q;
                }
                combined = Sqrt(s * s + st * st);
            }
            w->combinedSlip = combined;
            slipDistance = travel * combined;
            w->skidValue = Min(combined, kSkidScale * p);
            const float x = longCurve.xp * combined / p;
            const float muL = TyreCurveValue(longCurve, x);
            const float muT = TyreCurveValue(latCurve, x);
            const float r = full ? 0.05f : 0.2f;
            if (combined >= 0.0001f) {
                const float ratio = st / combined;
                const float mu = muL + (muT - muL) * ratio * ratio;
                w->frictionCoefficient = mu;
                if (x > 0.001f) {
                    const float xL = x * SafeDiv(longCurve.samples[0], longCurve.step);
                    slipDistance *= SafeDiv(xL - mu, xL);
                }
                forceMagnitude = Min(mu * w->tyreLoad, Fc);
                longDefl = dl + (forceMagnitude / combined * s * invK / kLongStiffness - dl) * r;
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

        // 12. Wear and dirt.
        if (full && !resimulating) {
            if (!loose) {
                if (seg.dirt != 0.0f) {
                    seg.dirt -= SafeDiv(6e-08f, rho) * w->tyreLoad * seg.dirt * absRolled;
                    if (seg.dirt < 0.01f) seg.dirt = 0.0f;
                }
                if (!w->destroyed) {
                    const float minDepth = 0.3f * 0.03f * R;
                    for (int j = 0; j < TYRE_STRIPS; ++j) {
                        TyreStrip& strip = seg.strips[j];
                        const float work = SafeDiv(loads[j] * forceMagnitude * slipDistance, loadSum);
                        strip.surfaceHeat += work * tyre.heatingFactor * 0.00032f;
                        if (seg.dirt != 0.0f) {
                            seg.dirt -= SafeDiv(1e-06f, rho) * seg.dirt * work;
                            if (seg.dirt < 0.01f) seg.dirt = 0.0f;
                        }
                        if (!remote) {
                            strip.depth -= work * tyre.wearRate;
                            if (strip.depth < minDepth) {
                                strip.depth = minDepth;
                                w->destroyed = 1;
                            }
                        }
                    }
                }
            } else {
                const float m = static_cast<float>(surface.maxDirt) / 100.0f;
                if (seg.dirt < m) {
                    seg.dirt += SafeDiv(4e-06f, rho) * w->tyreLoad * m * absRolled;
                    if (seg.dirt > 0.16f) seg.dirt = 0.16f;
                }
            }
        }

        // 13. Tyre force from the tread's deflection.
        const Vec3f D = Add(Scale(l, latDefl), Scale(f, longDefl));
        Vec3f F = Add(Scale(f, kLongStiffness * k * longDefl), Scale(l, k * latDefl));
        if (full) F = Add(F, Scale(Sub(D, w->deflectionVector), axle->tyreDamping * invDt));
        w->deflectionVector = D;
        w->bodyForce = Add(w->bodyForce, F);
        *forceSum = Add(*forceSum, w->bodyForce);
        w->driveTorque -= Dot(F, f) * R;
        if (!full && groundSpeed < kLowSpeed) w->driveTorque *= groundSpeed / kTwoPi;
        if (w->groundProbe.body) PushBody(w->groundProbe.body, w->groundProbe, w->bodyForce, dt);
        w->contactPoint = Add(w->contactPoint, D);
        w->inContact = 1;
    }

    // 15. The wheel's side against walls.
    const float side = w->side;
    Vec3f Ps = Add(hubPoint, Scale(a, side * (width / 2.0f + axle->hubOffset)));
    float ds = 0.0f;
    if (w->sidePlaneValid) ds = Dot(Sub(w->sidePoint, Ps), w->sideNormal);
    if (w->sidePlaneValid && ds > 0.0f) {
        Ps = Add(Ps, Scale(w->sideNormal, ds));
        float ks = car ? car->stiffness : 0.0f;
        float kd = car ? car->damping : 0.0f;
        PhysicsObject* body = w->sideProbe.body;
        if (body && (body->dynamic || PhysicsVersion <= 14)) {
            ks = Min(ks, body->stiffness);
            kd = Min(kd, body->damping);
        }
        Vec3f fr = Scale(Sub(w->sideAnchor, Ps), ks);
        const float v = Clamp((ds - w->previousSideDepth) * invDt, -4.0f, 4.0f);
        w->previousSideDepth = ds;
        const float Nn = ks * ds + v * kd;
        const Vec3f normal = Scale(w->sideNormal, Nn);
        if (!(body && body->dynamic)) FixedSurfaceForce = Add(FixedSurfaceForce, normal);
        // A wall that pulls (Nn below 0) gives no friction.
        const float Lm = Max(0.0f, w->sideFriction * (car ? car->friction : 0.0f) * Nn);
        if (Lm * Lm >= 0.0001f) {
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
        if (body) PushBody(body, w->sideProbe, total, dt);
        w->bodyForce = Add(w->bodyForce, total);
        w->sideContact = 1;
    } else {
        w->sideAnchor = Ps;
        w->previousSideDepth = 0.0f;
        w->sideContact = 0;
    }

    // 16. Suspension, its end stops and damage.
    if (w->suspensionType != SUSPENSION_RIGID) {
        const Vec3f A = Mul(M, w->suspensionAxis);
        const float damper = w->compressionVelocity > 0.0f ? w->bumpDamping : w->reboundDamping;
        float Fs = Dot(A, *forceSum) -
                   (damper * w->compressionVelocity + w->springRate * w->compression - w->preloadForce);
        if ((Fs <= 0.0f && w->compression <= 0.0f) || (Fs > 0.0f && w->compression >= w->maxCompression))
            Fs = 0.0f;
        w->bodyForce = Sub(w->bodyForce, Scale(A, Fs));
        if (full) {
            w->compressionVelocity =
                Clamp(w->compressionVelocity + SafeDiv(Fs, w->unsprungMass) * dt, -16.0f, 16.0f);
            if (w->suspensionDamage != DAMAGE_AT_LIMIT && w->compressionThreshold > 0.0f) {
                const float load = Dot(A, w->bodyForce);
                if (load > w->compressionThreshold) {
                    const float over = load / w->compressionThreshold - 1.0f;
                    w->travelOffset += over * over * w->compressionDamageRate * R * dt;
                    if (w->travelOffset > 0.03f * R) {
                        w->travelOffset = 0.03f * R;
                        CarWheel::BreakSuspension(w);
                    } else {
                        w->suspensionDamage = DAMAGE_DAMAGED;
                    }
                }
            }
            if (side != 0.0f && w->sideThreshold > 0.0f) {
                const float Fl = -side * Dot(a, w->bodyForce);
                if (Fl > w->sideThreshold) {
                    const float over = Fl / w->sideThreshold - 1.0f;
                    const float y = over * over;
                    float lowerShare = 1.0f, upperShare = 0.0f;
                    if (w->sideContact && w->toeDamage != DAMAGE_AT_LIMIT) {
                        const Vec3f forward = Column(M, 1);
                        const Vec3f up = Column(M, 2);
                        const float limit = kPi / 8.0f;
                        w->toeOffset -= Dot(w->sideProbe.normal, forward) * (kPi / 3.0f) * y * dt;
                        if (w->toeOffset >= limit || w->toeOffset <= -limit) {
                            w->toeOffset = Clamp(w->toeOffset, -limit, limit);
                            w->toeDamage = DAMAGE_AT_LIMIT;
                        } else {
                            w->toeDamage = DAMAGE_DAMAGED;
                        }
                        if (w->suspensionType == SUSPENSION_WISHBONE) {
                            upperShare = (1.0f - Dot(w->sideProbe.normal, up)) * 0.5f;
                            lowerShare = 1.0f - upperShare;
                        }
                    }
                    if (w->suspensionType == SUSPENSION_SWING_ARM || w->suspensionType == SUSPENSION_WISHBONE) {
                        ShortenArm(&w->lowerArmShortening, &w->lowerArmDamage, axle->lowerArmLength,
                                   w->sideDamageRate, y, lowerShare, dt);
                        if (w->suspensionType == SUSPENSION_WISHBONE)
                            ShortenArm(&w->upperArmShortening, &w->upperArmDamage, axle->upperArmLength,
                                       w->sideDamageRate, y, upperShare, dt);
                    }
                }
            }
        }
    }

    // 17. The external force reaches the body.
    w->bodyForce = Add(w->bodyForce, E);

    // 18. Soft-ground drag: a spring to an anchor that slides at its limit.
    if (w->inContact && surface.dragFactor != 0.0f) {
        Vec3f v = Scale(Sub(w->dragAnchor, w->previousHubPoint), k);
        // A tyre pulled off the ground (negative normal force) drags nothing.
        const float limit = Max(0.0f, surface.dragFactor * w->normalForce);
        if (limit * limit >= 0.0001f) {
            const float vLength = Length(v);
            if (vLength > limit) {
                v = Scale(v, limit / vLength);
                w->dragAnchor = Add(w->previousHubPoint, Scale(v, invK));
            }
            w->bodyForce = Add(w->bodyForce, v);
        } else {
            w->dragAnchor = w->previousHubPoint;
        }
    } else {
        w->dragAnchor = w->previousHubPoint;
    }

    // 19. Steering torque about the kingpin.
    if (full && w->axleIndex != 0) {
        const float torque = Dot(Cross(Sub(w->contactPoint, hubPoint), w->bodyForce), Mul(M, w->steeringAxis));
        if (IsFinite(torque)) *steeringTorque += torque;
    }

    // 20. Spin.
    const float perInertia = SafeDiv(dt, w->spinInertia);
    float ws = w->spinSpeed + perInertia * w->driveTorque;
    const float b = perInertia * brakeTorque;
    if (b < Abs(ws))
        ws = ws > 0.0f ? ws - b : ws + b;
    else
        ws = 0.0f;
    w->spinSpeed = ws;
    w->angleStep = dt * ws;
    if (!axle->frozenRotation) {
        w->rotationAngle += w->angleStep;
        if (w->rotationAngle > 32.0f * kPi)
            w->rotationAngle -= 64.0f * kPi;
        else if (w->rotationAngle < -32.0f * kPi)
            w->rotationAngle += 64.0f * kPi;
    }

    // Nothing that stopped being a number stays in the simulation.
    if (!IsFinite(StateSum(w, seg))) {
        RepairState(w, axle, h);
        if (!IsFinite(forceSum->x)) forceSum->x = 0.0f;
        if (!IsFinite(forceSum->y)) forceSum->y = 0.0f;
        if (!IsFinite(forceSum->z)) forceSum->z = 0.0f;
    }
}
