// Applying a setup to a car: the setup brought inside this car's limits,
// then the gear ratios, brakes, tyres, suspension geometry, aerodynamics,
// mass and the derived values of the car; the limits the garage shows, and
// the driving aids taken from the player's options.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fixmath.h"
#include "car/car.h"
#include "car/services.h"
#include "car/vecops.h"
#include "car/vehicleclass.h"

using namespace vecops;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kAirDensity = 1.205f;                // kg/m^3
constexpr float kTyreMassPerArea = 12.0f;            // kg per m^2 of tyre surface
constexpr float kToeStep = 0.005f * kPi / 9.0f;      // rad per toe unit
constexpr float kCamberStep = 0.025f * kPi / 45.0f;  // rad per camber unit
constexpr float kPersonMass = 70.0f;
constexpr float kMaxTopSpeed = 200.0f;        // m/s
constexpr float kBrakeTorquePerLoad = 0.41f;  // m of lever per metre of wheel radius
constexpr float kBrakeTorqueLowShare = 0.24f;
// Wing lift and drag against the angle of attack.
constexpr float kWingLiftSlope = 1.03923f;
constexpr float kWingDragSlope = 1.8f;
constexpr float kWingBase = 0.1f;

float RoundUpToStepValue(float value, float step) { return (std::trunc(value / step) + 1.0f) * step; }

uint8_t ClampByte(int v, int lo, int hi) { return static_cast<uint8_t>(std::clamp(v, lo, hi)); }

}  // namespace

float RoundUpToStep(float value, float step) { return RoundUpToStepValue(value, step); }

bool Car::IsNotFormulaClass() const {
    return !(vehicleClass == 4 || vehicleClass == 10 || vehicleClass == 11);
}

int Car::GetMaxSteerLock() const {
    if (!(drivenAxles & 2) && axleSuspension[1] == 3) return 45;
    int best = 9;
    for (int i = 0; i < defaultSetupCount; ++i)
        best = std::max<int>(best, defaultSetups[i].setup.maxSteeringLock);
    return best;
}

void Car::GetTyreTypeRange(int* first, int* last) const {
    switch (vehicleClass) {
        case 0: *first = 0, *last = 7; return;
        case 1: *first = 4, *last = 7; return;
        case 2: *first = 5, *last = 7; return;
        case 3: *first = 6, *last = 7; return;
        case 5: *first = 1, *last = 3; return;
        default: {
            int t = defaultSetupCount > 0 ? defaultSetups[0].setup.rear.tyreType : 0;
            if (t < 2)
                *first = 0, *last = 2;
            else
                *first = 1, *last = 3;
        }
    }
}

void Car::GetTyrePressureRange(int axle, int* low, int* high) const {
    int p = 0;
    if (defaultSetupCount > 0)
        p = (axle ? defaultSetups[0].setup.front : defaultSetups[0].setup.rear).pressureLeft;
    *low = RoundToInt32(0.5f * static_cast<float>(p));
    *high = RoundToInt32(1.5f * static_cast<float>(p));
}

void Car::GetRideHeightRange(int axle, float* low, float* high) const {
    float d = 0.0f;
    if (defaultSetupCount > 0)
        d = (axle ? defaultSetups[0].setup.front : defaultSetups[0].setup.rear).rideHeightReduction;
    float m = std::max(0.08f, std::fabs(axleTravel[axle & 1] - d));
    *low = d - m;
    *high = d + m;
}

float Car::GetMaxVerticalLoad() const {
    bool front = false, rear = false;
    GetFeatureFlags(&front, &rear);
    const int seats = 2 + (rear ? 3 : 0);
    const float g = WorldGravity();
    float baseDrag = 0.0f, baseLift = 0.0f;
    for (const CarAeroElement& e : aero) {
        baseDrag += e.baseDrag;
        baseLift += e.baseLift;
    }
    float v = baseDrag > 0.0f ? std::cbrt(driveSplit[0] * engine.maxPower / baseDrag) : 0.0f;
    return -(g * (massWithoutOccupants + kPersonMass * seats) + v * v * baseLift);
}

void Car::GetBrakeTorqueRange(float* low, float* high) const {
    *high = GetMaxVerticalLoad() * axles[1].tyreRadius * kBrakeTorquePerLoad;
    *low = kBrakeTorqueLowShare * *high;
}

void Car::ComputeSetupRanges(float* springMin, float* springMax, float* damperMin, float* damperMax,
                             float* antiRollMax) const {
    const float L = GetMaxVerticalLoad();
    *springMax = RoundUpToStepValue(11.0f * L, 10000.0f);
    *springMin = 0.1f * *springMax;
    *damperMax = RoundUpToStepValue(1.1f * L, 1000.0f);
    *damperMin = 0.1f * *damperMax;
    *antiRollMax = *springMax;
}

void Car::GetFeatureFlags(bool* frontPassenger, bool* rearPassengers) const {
    *frontPassenger = (carFlags & CARF_FRONT_PASSENGER) && std::fabs(seatPosition.x) > 0.2f;
    *rearPassengers = (carFlags & CARF_REAR_SEATS) != 0;
}

void Car::SumAxleLoads(float* rear, float* front) const {
    *rear = *front = 0.0f;
    if (!(wheelbase > 0.0f)) return;
    for (const CarAeroElement& e : aero) {
        if (!(e.flags & 1)) continue;
        float d = (e.position.y - axlePosition[0]) / wheelbase;
        *rear -= (1.0f - d) * e.lift;
        *front -= d * e.lift;
    }
}

void Car::GetRollStiffness(float* rear, float* front) const {
    *rear = setup ? setup->rear.springStiffness + 2.0f * setup->rear.antiRollStiffness : 0.0f;
    *front = setup ? setup->front.springStiffness + 2.0f * setup->front.antiRollStiffness : 0.0f;
}

void Car::UpdateSteeringRates() {
    steeringResponse = mass > 0.0f ? std::sqrt(1000.0f / mass) : 1.0f;
    steeringStiffness = 20000.0f / steeringResponse;
    steeringDamping = 200.0f / steeringResponse;
}

void Car::ApplyPlayerAids(uint32_t optionFlags) {
    const bool autoGears = optionFlags & (1u << 3);
    std::memset(aids, 0, sizeof aids);
    aids[4] = (optionFlags >> 6) & 1;  // brake help
    aids[3] = (optionFlags >> 9) & 1;  // automatic clutch
    aids[2] = autoGears;
    switch (gearboxType) {
        case 1:
            if (autoGears) aids[0] = aids[1] = aids[3] = 1;
            break;
        case 2:
        case 3:
            if (autoGears) aids[0] = aids[3] = 1;
            break;
        case 4:
            if (autoGears) aids[3] = 1;
            break;
        default: aids[0] = aids[1] = aids[3] = 1; break;
    }
    UpdateSteeringRates();
}

void Car::UpdateDashLights() {
    uint32_t m = 0;
    const bool notFormula = IsNotFormulaClass();
    const bool lightKind = lightOptions[0] >= 1 && lightOptions[0] <= 3;
    const bool bit1 = lightKind && (lightOptionData[0] & 2);
    const bool bit9 = lightKind && (lightOptionData[1] & 2);
    if (carFlags & CARF_DASH_LIGHT_0) m |= 1u << 0;
    if (notFormula) m |= 1u << 1;
    m |= 1u << 2;
    if (carFlags & CARF_PIT_LIMITER) m |= 1u << 3;
    if (aidAvailability) m |= 1u << 4;
    if (notFormula && bit1) m |= (1u << 5) | (1u << 6);
    if (notFormula && !bit1) m |= 1u << 7;
    if (!bit9) m |= 1u << 8;
    m |= 1u << 9;
    if (absFitted) m |= 1u << 10;
    dashLights = m;
}

void Car::StrutGeometry(CarWheel* w) {
    const int a = w->axleIndex & 1;
    const CarSetupAxle& sa = a ? setup->front : setup->rear;
    const float s = w->side;
    const float R = axles[a].tyreRadius;
    const int camberByte = s < 0.0f ? sa.camberLeft : sa.camberRight;
    const float c = (camberByte - 45) * kCamberStep;
    const float T = axleTrack[a], d = axleHubOffset[a], k = axleCaster[a], i = axleInclination[a];
    // The contact patch's lateral place, then the hub's.
    const float lateral = (R * std::sin(c) + T / 2.0f - d * std::cos(c)) * s;
    w->basePosition.x = lateral + d * std::cos(c) * s;
    const float ang = c * s;
    w->axleDirection = Vec3f{std::cos(ang), 0.0f, -std::sin(ang)};
    w->contactOffset = Vec3f{-R * std::sin(ang) + s * d * std::cos(ang), a ? frontSteerOffset : 0.0f,
                             -R * std::cos(ang) - s * d * std::sin(ang)};
    w->steeringAxis = Vec3f{std::sin(-i * s), -std::sin(k) * std::cos(i * s), std::cos(k) * std::cos(i * s)};
}

void Car::ApplyIntakeRestriction(int percent) {
    handicaps[2] = static_cast<uint8_t>(percent);
    const float keep = engine.torqueFactor;
    engine.torqueFactor = keep * (1.0f - percent / 100.0f);
    CarEngine::Setup(&engine, vehicleClass);
    engine.torqueFactor = keep;
}

void Car::ApplyHandicaps() {
    if (!setup) return;
    int limit = 10 * RoundToInt32(massWithoutOccupants * 0.02f);
    limit = std::min(limit, 200);
    if (setup->addedMass > limit) setup->addedMass = static_cast<uint8_t>(std::max(limit, 0));
    const int added = setup->addedMass;  // the host's handicap table is the multiplayer code's
    const int restriction = setup->intakeRestriction;
    if (added != handicaps[0] || setup->addedMassPosition != handicaps[1])
        ApplyAddedMass(static_cast<float>(added));
    if (restriction != handicaps[2]) ApplyIntakeRestriction(restriction);
}

void Car::ApplySetup(int reapply) {
    if (!setup) return;
    CarSetup& S = *setup;
    const VehicleClass* cls = GetVehicleClass(vehicleClass);
    if (!cls) return;

    // 1-2. Handicaps anew; gears non-increasing.
    handicaps[0] = handicaps[1] = handicaps[2] = 0;
    for (int g = 1; g < SETUP_GEAR_COUNT; ++g)
        S.gearRatios[g] = std::min(S.gearRatios[g], S.gearRatios[g - 1]);
    for (int g = 0; g < SETUP_GEAR_COUNT; ++g) gearRatios[2 + g] = SetupRatio(S.gearRatios[g]);
    gearRatios[1] = 0.0f;

    // 3. Roof.
    noRoof = S.configuration < configurationCount &&
             std::strncmp(configurations[S.configuration].name, CAR_ROOFLESS_CONFIGURATION,
                          CAR_CONFIG_NAME_LEN) == 0;

    // 4. Fixed rear alignment of the class.
    fixedRearAlignment = cls->fixedRearAlignment;
    if (fixedRearAlignment) {
        S.rear.diffType = DIFF_LOCKED;
        S.rear.toeIn = 9;
        S.rear.camberLeft = S.rear.camberRight = 45;
    }

    // 5. The player's own setup within this car's limits.
    if (setupIndex == -1) {
        ClampSetup(S);
        if (!(featureFlags & FEATURE_ANTI_LOCK)) S.flags &= static_cast<uint8_t>(~SETUP_ANTI_LOCK);
        S.rearWingAngle = ClampByte(S.rearWingAngle, wingRanges[0], std::max(wingRanges[0], wingRanges[1]));
        S.frontWingAngle = ClampByte(S.frontWingAngle, wingRanges[4], std::max(wingRanges[4], wingRanges[5]));
        S.maxSteeringLock = ClampByte(S.maxSteeringLock, 9, GetMaxSteerLock());
        int first = 0, last = 7;
        GetTyreTypeRange(&first, &last);
        for (int a = 0; a < 2; ++a) {
            CarSetupAxle& sa = a ? S.front : S.rear;
            float lo, hi;
            GetRideHeightRange(a, &lo, &hi);
            sa.rideHeightReduction = std::clamp(sa.rideHeightReduction, lo, hi);
            sa.reserved = 0.0f;
            sa.tyreType = ClampByte(sa.tyreType, first, last);
            int plo, phi;
            GetTyrePressureRange(a, &plo, &phi);
            sa.pressureLeft =
                static_cast<uint16_t>(std::clamp<int>(sa.pressureLeft, plo, std::max(plo, phi)));
            sa.pressureRight =
                static_cast<uint16_t>(std::clamp<int>(sa.pressureRight, plo, std::max(plo, phi)));
        }
    }

    // 6-8.
    absFitted = (featureFlags & FEATURE_ANTI_LOCK) && (S.flags & SETUP_ANTI_LOCK);
    finalDrive = SetupRatio(S.finalDrive);
    frontTorqueShare = S.frontTorqueSplit / 100.0f;

    // 9. Per axle.
    for (int a = 0; a < 2; ++a) {
        CarSetupAxle& sa = a ? S.front : S.rear;
        CarAxle& ax = axles[a];
        ax.tyreWarmerTemperature = sa.tyreWarmerTemperature;
        ax.tyreType = sa.tyreType;
        ax.wheels[0] = ax.wheels[1] = nullptr;
        const uint8_t type = axleSuspension[a];
        if (type == 0 || type == 4) {
            const CarSetupAxle* first =
                defaultSetupCount > 0 ? (a ? &defaultSetups[0].setup.front : &defaultSetups[0].setup.rear)
                                      : nullptr;
            if (a == 0) {
                if (first) sa.caster = first->caster;
            } else {
                if (sa.caster == 0 && first) sa.caster = first->caster;
                sa.caster = type == 4 ? ClampByte(sa.caster, 10, 60) : ClampByte(sa.caster, 40, 240);
            }
            axleCaster[a] = sa.caster * kPi / 1800.0f;
        } else {
            sa.caster = 0;
        }
    }

    // 10. Aids are set again by the player's options; a car whose rear
    // takes the front tyre copies its dimensions.
    std::memset(aids, 0, sizeof aids);
    if (carFlags & CARF_REAR_TAKES_FRONT_TYRE) {
        axles[0].tyreWidth = axles[1].tyreWidth;
        axles[0].rimRadius = axles[1].rimRadius;
        axles[0].rimWidth = axles[1].rimWidth;
        axles[0].sidewallHeight = axles[1].sidewallHeight;
    }
    // 11. The tyre model of each axle (the drawn wheels follow it).
    for (CarAxle& ax : axles) {
        ax.BuildTyreModel();
        CheckAxleValues(&ax);
    }

    // 12. The chassis frame, once per car.
    if (!reapply) {
        carFlags &= ~(CARF_FRAME_FLAGGED | CARF_FRAME_FIXED_A | CARF_FRAME_FIXED_B);
        for (int i = 0; i < frameNodeCount; ++i) {
            frameNodes[i].flags &= static_cast<uint16_t>(~1u);
            frameNodes[i].thickness = 0.0f;
        }
        for (int i = 0; i < frameBeamCount; ++i) {
            CarLinkRecord& b = frameBeams[i];
            if (b.massPerMetre != 0.0f) b.thickness = std::sqrt(b.massPerMetre) * 0.01f;
            for (int end = 0; end < 2; ++end) {
                const int n = b.node[end];
                if (n < 0) {
                    b.massPerMetre = 0.0f;
                    if (n == -3 || n == -4 || n == -6)
                        carFlags |= 0x1200;
                    else
                        carFlags |= 0xA00;
                } else if (n < frameNodeCount) {
                    frameNodes[n].thickness = std::max(frameNodes[n].thickness, b.thickness);
                    if (b.flags & 1) {
                        frameNodes[n].flags |= 1;
                        carFlags |= CARF_FRAME_FLAGGED;
                    }
                }
            }
        }
    }

    // 13. The engine for the class.
    CarEngine::Setup(&engine, vehicleClass);

    // 14. Wheels onto their axles.
    for (CarAxle& ax : axles) ax.present = 0;
    int axleWheels[2] = {0, 0};
    for (int i = 0; i < wheelCount; ++i) {
        CarWheel& w = wheels[i];
        w.basePosition = w.nominalPosition;
        const float x = w.nominalPosition.x;
        w.side = x > 0.01f ? 1.0f : x < -0.01f ? -1.0f : 0.0f;
        w.axleIndex = w.nominalPosition.y > 0.0f ? 1 : 0;
        CarAxle& ax = axles[w.axleIndex];
        ax.wheels[w.side > 0.0f ? 1 : 0] = &w;
        ++axleWheels[w.axleIndex];
        const CarSetupAxle& sa = w.axleIndex ? S.front : S.rear;
        w.coldPressure = 1000.0f * (w.side < 0.0f ? sa.pressureLeft : sa.pressureRight);
    }

    // 15-17. Axles present, differentials, the driven mask.
    for (int a = 0; a < 2; ++a) {
        CarAxle& ax = axles[a];
        CarSetupAxle& sa = a ? S.front : S.rear;
        ax.present = ax.wheels[0] && ax.wheels[1];
        if (carFlags & CARF_OPEN_DIFFS)
            sa.diffType = DIFF_OPEN;
        else if (carFlags & CARF_COAST_AS_POWER)
            sa.lockingCoast = sa.lockingPower;
    }
    if (drivenAxles == 3 && !(axles[0].present && axles[1].present)) drivenAxles = 1;
    if (cls->driveMask != 4) drivenAxles = static_cast<uint8_t>(cls->driveMask);
    for (int a = 0; a < 2; ++a) {
        const CarSetupAxle& sa = a ? S.front : S.rear;
        diffActive[a] = (drivenAxles & (1 << a)) && sa.diffType == DIFF_LOCKED;
    }
    if (drivenAxles == 3) {
        driveSplit[1] = 2.0f * (1.0f - frontTorqueShare);
        driveSplit[2] = 2.0f * frontTorqueShare;
    } else {
        driveSplit[1] = driveSplit[2] = 1.0f;
    }

    // 18-19.
    if (fixedRearAlignment || vehicleClass == 0)
        driveSplit[0] = 0.9f;
    else
        driveSplit[0] = drivenAxles == 3 ? 0.8f : 0.85f;
    gearCount = std::clamp<uint32_t>(gearCount, cls->minGears, cls->maxGears);

    // 20. Per wheel: tyre mass, spin inertia, travel and geometry.
    steeringInertia = 1.0f;
    for (int i = 0; i < wheelCount; ++i) {
        CarWheel& w = wheels[i];
        const int a = w.axleIndex;
        const CarAxle& ax = axles[a];
        const CarSetupAxle& sa = a ? S.front : S.rear;
        const float r = ax.tyreRadius, wa = ax.tyreWidth, wb = ax.rimRadius;
        const float tyreMass = kTyreMassPerArea *
                               (2.0f * kPi * r * r + 2.0f * kPi * r * wa + 2.0f * kPi * wb * wa);
        w.unsprungMass = tyreMass + ax.rimMass;
        w.spinInertia = w.unsprungMass * r * r / 2.0f;
        w.staticHubHeight = w.basePosition.z + sa.rideHeightReduction;
        w.maxCompression = std::max(0.0f, axleTravel[a] - sa.rideHeightReduction);
        w.driven = (drivenAxles >> a) & 1;
        if (a == 1) steeringInertia += r * r * w.unsprungMass * 2.0f * 0.25f;
        // Every suspension kind is placed by the strut geometry and travels
        // along the car's up axis.
        w.suspensionType = SUSPENSION_SLIDER;
        axleTrack[a] = 2.0f * std::fabs(w.nominalPosition.x);
        StrutGeometry(&w);
        w.suspensionAxis = Vec3f{0.0f, 0.0f, 1.0f};
        CarWheel::UpdateGeometry(&w, &ax);
    }
    wheelRadiusRatio = axles[1].tyreRadius > 0.0f ? axles[0].tyreRadius / axles[1].tyreRadius : 1.0f;

    // 21. Tyre air and segment values.
    for (int a = 0; a < 2; ++a) {
        CarAxle& ax = axles[a];
        const float r = ax.tyreRadius, b = ax.rimRadius, d = ax.tyreWidth;
        const float volume = (r * r - b * b) * kPi * d;
        // A gathered tyre is one segment standing for all of them.
        const int n = tyresGathered ? 1 : TYRE_SEGMENTS;
        ax.rubberDensityFactor = d / 3.0f * (2.0f * kPi * r / n);
        ax.carcassFactor = 2.0f * kPi * r / n * (r - b);
        for (int i = 0; i < wheelCount; ++i) {
            CarWheel& w = wheels[i];
            if (w.axleIndex != a) continue;
            w.airMass = (TYRE_P0 + w.coldPressure) / TYRE_P0 * volume * kAirDensity;
        }
    }

    // 22. The mass model.
    if (!reapply) {
        BuildMassModel(1);
        BuildMassModel(2);
    }

    // 23. Axle positions and the wheelbase.
    for (int i = 0; i < wheelCount; ++i) {
        axlePosition[wheels[i].axleIndex] = wheels[i].nominalPosition.y;
        axleHeight[wheels[i].axleIndex] = wheels[i].nominalPosition.z;
    }
    wheelbase = axlePosition[1] - axlePosition[0] + wheelbaseCorrection;

    // 24. Aerodynamic elements from the model's marked points.
    for (CarAeroElement& e : aero) {
        e.flags = 0;
        e.lift = e.drag = e.wingAngle = 0.0f;
        e.force = e.verticalPart = e.airVelocity = Vec3f{0.0f, 0.0f, 0.0f};
    }
    bool hasBody = false;
    for (int p = 0; p < specialPointCount; ++p) {
        const CarSpecialPoint& sp = specialPoints[p];
        if (sp.kind < 6 || sp.kind > 9) continue;
        const int idx = sp.kind == 6 ? 0 : sp.kind == 7 ? 1 : sp.kind == 8 ? 2 : 3;
        CarAeroElement& e = aero[idx];
        if (idx == 3) hasBody = true;
        if (e.baseLift == 0.0f) continue;
        e.flags = 1;
        if (idx < 2) {
            const int deg = (idx == 0 ? S.rearWingAngle : S.frontWingAngle) + wingRanges[idx == 0 ? 2 : 6];
            e.wingAngle = deg * kPi / 180.0f;
            e.lift = (std::sin(2.0f * e.wingAngle) * kWingLiftSlope + kWingBase) * e.baseLift;
            e.drag = ((1.0f - std::cos(2.0f * e.wingAngle)) * kWingDragSlope + kWingBase) * e.baseDrag;
            e.position = sp.position;
            e.wakeSensitivity = idx == 0 ? 0.3f : 0.7f;
            if (carFlags & CARF_WING_VERTICAL) e.flags |= idx == 0 ? 4 : 2;
        } else {
            e.position = sp.position;
            if (idx == 2) e.position.y = axlePosition[0] + 0.4f * wheelbase;
            e.lift = e.baseLift;
            e.drag = e.baseDrag;
            e.wakeSensitivity = 0.5f;
        }
    }
    if (noRoof && (carFlags & CARF_ROOFLESS_DRAG)) aero[3].drag += 0.05f;
    if (!hasBody) {
        aero[3].flags = 1;
        aero[3].position = centreOfMass;
        aero[3].lift = aero[3].baseLift;
        aero[3].drag = aero[3].baseDrag;
        aero[3].wakeSensitivity = 0.5f;
    }

    // 25. Totals, steering.
    std::memset(aeroTotals, 0, sizeof aeroTotals);
    for (const CarAeroElement& e : aero) {
        if (!(e.flags & 1)) continue;
        aeroTotals[0] += e.drag;
        aeroTotals[1] += e.lift;
        aeroTotals[2] += e.baseDrag;
        aeroTotals[3] += e.baseLift;
    }
    UpdateSteeringRates();

    // 26. Damage thresholds by the wheel's share of the weight.
    for (int i = 0; i < wheelCount; ++i) {
        CarWheel& w = wheels[i];
        float share = wheelbase > 0.0f ? 1.0f - std::fabs(w.nominalPosition.y - centreOfMass.y) / wheelbase
                                       : 0.5f;
        w.compressionThreshold = share * 9.81f * mass * 3.0f;
        w.compressionDamageRate = 0.06f;
        w.sideThreshold = share * 9.81f * mass * 6.0f;
        w.sideDamageRate = 1.2f;
    }

    // 27. Collision values.
    stiffness = mass * 300.0f;
    damping = mass * 15.0f;
    halfWidth = std::max(std::fabs(boundMaxX), std::fabs(boundMinX));
    float r2 = 0.0f;
    for (int i = 0; i < pointCount; ++i) {
        r2 = std::max(r2, LengthSquared(points[i].local));
        lowestPoint = std::min(lowestPoint, points[i].local.z);
    }
    if (pointCount > 0) radius = std::sqrt(r2);
    rideReference = centreOfMass.z -
                    std::max(axleTravel[0] - axles[0].tyreRadius, axleTravel[1] - axles[1].tyreRadius);

    // 28. Brakes.
    if (!cls->brakeBalanceAllowed) S.brakeBalance = 0;
    float lo, hi;
    GetBrakeTorqueRange(&lo, &hi);
    if (hi > lo) S.maxBrakeTorque = std::clamp(S.maxBrakeTorque, lo, hi);
    const float balance = S.brakeBalance / 100.0f;
    const float axleBrake[2] = {2.0f * (1.0f - balance) * S.maxBrakeTorque,
                                2.0f * balance * S.maxBrakeTorque};
    for (int i = 0; i < wheelCount; ++i) wheels[i].brakeTorque = axleBrake[wheels[i].axleIndex];

    // 29. Suspension.
    float springMin, springMax, damperMin, damperMax, antiRollMax;
    ComputeSetupRanges(&springMin, &springMax, &damperMin, &damperMax, &antiRollMax);
    for (int a = 0; a < 2; ++a) {
        CarSetupAxle& sa = a ? S.front : S.rear;
        sa.springStiffness = std::clamp(sa.springStiffness, springMin, springMax);
        sa.bumpDamping = std::clamp(sa.bumpDamping, damperMin, damperMax);
        sa.reboundDamping = std::clamp(sa.reboundDamping, damperMin, damperMax);
        if (carFlags & CARF_ONE_DAMPER) sa.bumpDamping = sa.reboundDamping / 2.0f;
        const bool bar = (carFlags & (a ? CARF_FRONT_ANTI_ROLL : CARF_REAR_ANTI_ROLL)) != 0;
        sa.antiRollStiffness = bar ? std::clamp(sa.antiRollStiffness, 0.0f, antiRollMax) : 0.0f;
    }
    for (int i = 0; i < wheelCount; ++i) {
        CarWheel& w = wheels[i];
        const CarSetupAxle& sa = w.axleIndex ? S.front : S.rear;
        const bool off = w.suspensionDamage == DAMAGE_AT_LIMIT;
        w.springRate = off ? 0.0f : sa.springStiffness;
        w.bumpDamping = off ? 0.0f : sa.bumpDamping;
        w.reboundDamping = off ? 0.0f : sa.reboundDamping;
        CarWheel::CheckValues(&w);
    }

    // 30-32.
    const float dir = (carFlags & CARF_ENGINE_AXIS_POSITIVE) ? 1.0f : -1.0f;
    engineAxis = (carFlags & CARF_TRANSVERSE_ENGINE) ? Vec3f{dir, 0.0f, 0.0f} : Vec3f{0.0f, dir, 0.0f};
    estimatedTopSpeed =
        aeroTotals[0] > 0.0f
            ? std::min(kMaxTopSpeed, std::cbrt(engine.maxPower * driveSplit[0] / aeroTotals[0]))
            : kMaxTopSpeed;
    liveBrakeBalance = balance;
    liveAntiRoll[0] = S.rear.antiRollStiffness;
    liveAntiRoll[1] = S.front.antiRollStiffness;

    // 33.
    ApplyHandicaps();
    UpdateDashLights();
}
