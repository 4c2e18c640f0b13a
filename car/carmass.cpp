// The car's mass model: boxes and rods summed into the mass, the centre of
// mass and the inertia (mode 1 mass and centre, mode 2 inertia, mode 0 the
// boxes for inspection), and the setup's added mass on top of it.
#include <cmath>
#include <cstring>

#include "base/fixmath.h"
#include "car/car.h"
#include "car/vecops.h"
#include "car/vehicleclass.h"

using namespace vecops;

namespace {

// A person and a seat as the mass model sees them.
constexpr float kPersonMass = 70.0f;
constexpr float kSeatMassPerSize = 15.0f / 0.2f;              // kg per metre of seat half width
constexpr float kFuelTankShare = 0.3f;                        // tank mass per engine mass
constexpr float kLitresPerCubicMetreOfHalfExtents = 8000.0f;  // 8 half-extent products make the box
constexpr float kHubSizePerStiffness = 0.0000005f;            // m of hub box per N/m of spring

void ShiftToCentre(Mat3f* J, float m, const Vec3f& c) {
    const float cv[3] = {c.x, c.y, c.z};
    const float cc = Dot(c, c);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) J->m[i][j] -= m * ((i == j ? cc : 0.0f) - cv[i] * cv[j]);
}

}  // namespace

void Car::AddMassBox(const MassElement& box, int mode) {
    const float m = box.mass;
    const float x = box.centre.x, y = box.centre.y, z = box.centre.z;
    const float a = box.halfExtents.x, b = box.halfExtents.y, c = box.halfExtents.z;
    if (mode == 1) {
        mass += m;
        massMoments = Add(massMoments, Scale(box.centre, m));
    } else if (mode == 2) {
        const float t = m / 3.0f;
        inertia.m[0][0] += t * (b * b + c * c) + m * (y * y + z * z);
        inertia.m[1][1] += t * (a * a + c * c) + m * (x * x + z * z);
        inertia.m[2][2] += t * (a * a + b * b) + m * (x * x + y * y);
        inertia.m[0][1] -= m * x * y;
        inertia.m[1][0] -= m * x * y;
        inertia.m[0][2] -= m * x * z;
        inertia.m[2][0] -= m * x * z;
        inertia.m[1][2] -= m * y * z;
        inertia.m[2][1] -= m * y * z;
    }
}

void Car::AddBeamMass(const FixVec& a, const FixVec& b, CarLinkRecord* beam, int mode) {
    const int64_t dx = static_cast<int64_t>(b.x) - a.x, dy = static_cast<int64_t>(b.y) - a.y;
    const int64_t planar = static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    const float length = static_cast<float>(planar) / 65536.0f;
    const Vec3f pa = FixDeltaMetres(FixVec{0, 0, 0}, a), pb = FixDeltaMetres(FixVec{0, 0, 0}, b);
    MassElement rod;
    rod.Set(0.0f, Scale(Add(pa, pb), 0.5f), Scale(Sub(pb, pa), 0.5f), 0);
    rod.halfExtents =
        Vec3f{std::fabs(rod.halfExtents.x), std::fabs(rod.halfExtents.y), std::fabs(rod.halfExtents.z)};
    if (mode == 1) {
        beam->beamMass = length * beam->massPerMetre;
        frameMass += beam->beamMass;
    }
    rod.mass = beam->beamMass;
    AddMassBox(rod, mode);
}

void Car::AddSeatMass(float x, float y, float z, float size, int mode) {
    const float k = size / 0.2f;
    if (mode == 1) seatMass += kSeatMassPerSize * 0.2f * k;
    MassElement back, cushion;
    back.Set(5.0f * k, Vec3f{x, y + 0.05f, z + 0.5f}, Vec3f{size, 0.05f, 0.3f}, 0xFF404040u);
    cushion.Set(10.0f * k, Vec3f{x, y + 0.3f, z + 0.1f}, Vec3f{size, 0.3f, 0.1f}, 0xFF404040u);
    AddMassBox(back, mode);
    AddMassBox(cushion, mode);
}

void Car::AddPersonMass(float x, float y, float z, int mode) {
    if (mode == 1) occupantMass += kPersonMass;
    MassElement body, legs;
    body.Set(35.0f, Vec3f{x, y + 0.2f, z + 0.65f}, Vec3f{0.15f, 0.1f, 0.25f}, 0xFFC08060u);
    legs.Set(35.0f, Vec3f{x, y + 0.5f, z + 0.3f}, Vec3f{0.15f, 0.4f, 0.1f}, 0xFFC08060u);
    AddMassBox(body, mode);
    AddMassBox(legs, mode);
}

void Car::BuildMassModel(int mode) {
    const float side = mirrorFlag ? -1.0f : 1.0f;
    auto lateral = [&](Vec3f v) {
        v.x *= side;
        return v;
    };
    if (mode == 1) {
        mass = 0.0f;
        massMoments = Vec3f{0.0f, 0.0f, 0.0f};
        seatMass = occupantMass = massWithoutOccupants = 0.0f;
    } else if (mode == 2) {
        std::memset(&inertia, 0, sizeof inertia);
    }
    frameMass = hubMass = 0.0f;
    if (mode == 1) wheelMass = 0.0f;
    const VehicleClass* cls = GetVehicleClass(vehicleClass);

    // Frame: every beam between real nodes, mirrored across the centre line.
    if (mode != 0) {
        for (int i = 0; i < frameBeamCount; ++i) {
            CarLinkRecord& beam = frameBeams[i];
            const int a = beam.node[0], b = beam.node[1];
            if (a < 0 || b < 0 || a >= frameNodeCount || b >= frameNodeCount) continue;
            FixVec pa = frameNodes[a].position, pb = frameNodes[b].position;
            FixVec ma{-pa.x, pa.y, pa.z}, mb{-pb.x, pb.y, pb.z};
            if (a == b) {
                AddBeamMass(pa, ma, &beam, mode);
            } else {
                AddBeamMass(pa, pb, &beam, mode);
                AddBeamMass(ma, mb, &beam, mode);
                if (mode == 1) frameMass += 0.0f;
            }
        }
    }

    // Engine.
    const float engineMass = CarEngine::GetMass(&engine);
    float block[3];
    CarEngine::GetBlockSize(&engine, block, (carFlags & CARF_TRANSVERSE_ENGINE) != 0);
    MassElement box;
    box.Set(engineMass, lateral(enginePosition), Vec3f{block[0], block[1], block[2]}, 0xFF808080u);
    AddMassBox(box, mode);

    // Fuel tank (its fuel is added per step by the mass with fuel).
    if (carFlags & CARF_TANK_CAPACITY) {
        const float v = std::cbrt(tankCapacity / 1000.0f);
        tankSize = Vec3f{0.5f * v, 0.5f * v, 0.25f * v};
    } else {
        const float s = 0.33f * (block[0] + block[1] + block[2]) * (cls ? cls->tankFactor : 1.0f);
        tankSize = Vec3f{1.1f * s, 0.7f * s, 0.5f * s};
        tankCapacity = tankSize.x * tankSize.y * tankSize.z * kLitresPerCubicMetreOfHalfExtents;
    }
    tankPosition = lateral(tankDataPosition);
    box.Set(kFuelTankShare * engineMass, tankPosition, tankSize, 0xFF202080u);
    AddMassBox(box, mode);

    // Seats.
    bool frontPassenger = false, rearSeats = false;
    GetFeatureFlags(&frontPassenger, &rearSeats);
    const Vec3f seat = lateral(seatPosition);
    AddSeatMass(seat.x, seat.y, seat.z, 0.2f, mode);
    if (frontPassenger) AddSeatMass(-seat.x, seat.y, seat.z, 0.2f, mode);
    if (rearSeats) AddSeatMass(0.0f, rearSeatPosition.y, rearSeatPosition.z, 0.2f + std::fabs(seat.x), mode);

    // The further component: a cube of water density's size for its mass.
    if (componentMass > 0.0f) {
        const float h = 0.5f * std::cbrt(componentMass / 1000.0f);
        box.Set(componentMass, lateral(componentPosition), Vec3f{h, h, h}, 0xFF606060u);
        AddMassBox(box, mode);
    }

    // Spare wheel.
    if ((carFlags & CARF_SPARE_WHEEL) && wheelCount > 0) {
        const CarAxle& ax = axles[wheels[0].axleIndex & 1];
        const float r = ax.tyreRadius;
        box.Set(wheels[0].unsprungMass, lateral(spareWheelPosition), Vec3f{r, r, 0.5f * ax.tyreWidth},
                0xFF101010u);
        AddMassBox(box, mode);
    }

    // Wheel hubs, inboard of the wheels.
    for (int i = 0; i < wheelCount; ++i) {
        const CarWheel& w = wheels[i];
        const CarAxle& ax = axles[w.axleIndex & 1];
        const float m = (cls ? cls->hubMassFactor : 0.0f) * engineMass;
        const float s = kHubSizePerStiffness * w.springRate;
        Vec3f p = w.nominalPosition;
        const float inboard = 0.5f * ax.tyreWidth + s;
        p.x += p.x > 0.0f ? -inboard : p.x < 0.0f ? inboard : 0.0f;
        hubMass += m;
        box.Set(m, p, Vec3f{s, s, 0.2f}, 0xFF303030u);
        AddMassBox(box, mode);
    }
    if (mode == 1) massWithoutOccupants = mass;

    // Occupants.
    if (hasDriver) {
        AddPersonMass(seat.x, seat.y, seat.z, mode);
        const uint8_t pass = setup ? setup->passengers : 0;
        std::memset(passengerPositions, 0, sizeof passengerPositions);
        if (frontPassenger && SetupPassenger(pass, 0)) {
            passengerPositions[0] = Vec3f{-seat.x, seat.y, seat.z};
            AddPersonMass(-seat.x, seat.y, seat.z, mode);
        }
        if (rearSeats) {
            const float off = std::fabs(seat.x);
            const Vec3f r = rearSeatPosition;
            if (SetupPassenger(pass, 1)) {
                passengerPositions[1] = Vec3f{-off, r.y, r.z};
                AddPersonMass(-off, r.y, r.z, mode);
            }
            if (SetupPassenger(pass, 2) && off >= 0.35f) {
                passengerPositions[2] = Vec3f{0.0f, r.y, r.z};
                AddPersonMass(0.0f, r.y, r.z, mode);
            }
            if (SetupPassenger(pass, 3)) {
                passengerPositions[3] = Vec3f{off, r.y, r.z};
                AddPersonMass(off, r.y, r.z, mode);
            }
        }
    }
    if (mode == 1 && mass > 0.0f) {
        sprungMass = baseSprungMass = mass;
        sprungCentre = baseSprungCentre = Scale(massMoments, 1.0f / mass);
    }

    // Wheels.
    for (int i = 0; i < wheelCount; ++i) {
        const CarWheel& w = wheels[i];
        const CarAxle& ax = axles[w.axleIndex & 1];
        if (mode == 1) wheelMass += w.unsprungMass;
        box.Set(w.unsprungMass, w.nominalPosition, Vec3f{0.5f * ax.tyreWidth, ax.tyreRadius, ax.tyreRadius},
                0xFF101010u);
        AddMassBox(box, mode);
    }

    if (mode == 1) {
        massWithoutOccupants += wheelMass;
        if (mass > 0.0f) centreOfMass = Scale(massMoments, 1.0f / mass);
        emptyMass = baseMass = mass;
        emptyCentre = baseCentre = centreOfMass;
    } else if (mode == 2) {
        emptyInertia = inertia;  // about the car origin, what the fuel adds to
        baseInertia = inertia;
        ShiftToCentre(&inertia, mass, centreOfMass);
        InvertByCofactors(inertia, &inverseInertia);
    }
}

void Car::ApplyAddedMass(float kg) {
    const float p = (setup ? setup->addedMassPosition : 0) / 100.0f;
    handicaps[0] = static_cast<uint8_t>(kg);
    handicaps[1] = setup ? setup->addedMassPosition : 0;
    const Vec3f point{0.0f, axlePosition[0] + (axlePosition[1] - axlePosition[0]) * p,
                      axleHeight[0] + (axleHeight[1] - axleHeight[0]) * p};
    const float m0 = baseMass;
    const float m = m0 + kg;
    if (!(m > 0.0f)) return;
    emptyMass = m;
    emptyCentre = Scale(Add(Scale(baseCentre, m0), Scale(point, kg)), 1.0f / m);
    const float ms = baseSprungMass + kg;
    sprungMass = ms;
    sprungCentre = Scale(Add(Scale(baseSprungCentre, baseSprungMass), Scale(point, kg)), 1.0f / ms);
    Mat3f J = baseInertia;
    const float y = point.y, z = point.z;
    J.m[0][0] += kg * (y * y + z * z);
    J.m[1][1] += kg * z * z;
    J.m[1][2] -= kg * y * z;
    J.m[2][1] -= kg * y * z;
    J.m[2][2] += kg * y * y;
    emptyInertia = J;
    UpdateMassWithFuel();
}
