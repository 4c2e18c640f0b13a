// Default cars content: every car of the catalogue from one of four
// templates (a light front-drive saloon, a rear-drive sports car, a
// turbocharged four-wheel-drive car and a single-seat formula car with
// downforce). For each car: its car data, body object, default engine file,
// default setup file and colour sets; and the driver's helmet object and
// the human model the drivers' figures are built from.
//
// The masses come out of the car's own mass model: each car is written
// once, built from its data, and written again with its body component's
// mass and place solved so that the car has its template's mass and
// centre of mass (both are linear in that component).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <initializer_list>

#include "base/colour.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/cardata.h"
#include "car/vehicleclass.h"
#include "content/generators.h"
#include "platform/files.h"
#include "scene/human.h"
#include "scene/object3d.h"
#include "shell/messages.h"

namespace content {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRpm = 2.0f * kPi / 60.0f;  // rad/s per rpm
constexpr float kHalfAirDensity = 0.5f * 1.205f;

enum TemplateKind { SALOON, SPORTS, TURBO, FORMULA };

struct Tyre {
    float width, rimRadius, rimWidth, sidewall;  // m
};
inline float TyreRadius(const Tyre& t) { return t.rimRadius + t.sidewall; }

struct Template {
    int32_t vehicleClass;
    uint8_t driven;  // 1 rear, 2 front, 3 both
    uint32_t flags;
    uint32_t features;
    // Mass with driver (kg), front weight share, centre of mass height
    // above the car origin (the hub height) in m.
    float mass, frontShare, comHeight;
    float wheelbase, frontTrack, rearTrack;
    float frontAxleY;  // the rear axle is frontAxleY - wheelbase
    // Engine.
    float displacement;
    int32_t cylinders, layout;
    float torqueFactor, peakSpeedFactor, widthFactor, maxBoost, revLimitRpm;
    float turboLag;  // scale of the turbo's inertia; 0: the vehicle class's
    Vec3f enginePosition;
    // Gears: forward ratios, the final drive and reverse.
    int forwardGears;
    float ratios[7];
    float finalDrive, reverse;
    Tyre front, rear;
    uint8_t tyreType;
    uint16_t pressureFront, pressureRear;                  // kPa
    float springFront, springRear;                         // N/m
    float bumpFront, bumpRear, reboundFront, reboundRear;  // N s/m
    float antiRollFront, antiRollRear;                     // N/m
    float travel;
    float brakeTorque;     // N m, setup's maximum
    uint8_t brakeBalance;  // percent front
    uint8_t steerLock;     // degrees
    uint8_t frontSplit;
    uint8_t diffRear, diffFront;
    // Aerodynamics: drag areas and lift areas (m^2) of the body, and the
    // wings' base factors for the formula car.
    float bodyCdA, bodyClA, undertrayClA;
    float rearWingLift, rearWingDrag, frontWingLift, frontWingDrag;
    uint8_t wingAngles[2];
    // Seats, tank.
    Vec3f seat, rearSeat, tank;
    float tankLitres;
    // Body outline: half width, front and rear ends, floor, waist and
    // roof heights, the roof's half width and ends.
    float bodyHalfWidth, bodyFront, bodyRear, floorZ, waistZ, roofZ, roofHalfWidth, roofFront, roofRear;
};

// Figures of road-test tables for each kind of car.
const Template kTemplates[4] = {
    // Light front-drive saloon: 1.5 l four, 72 kW, 1100 kg, its brakes biased
    // to the front so that the fronts lock first, its tyres at the maker's
    // full-load pressures and a front anti-roll bar only.
    {2,
     2,
     CARF_TANK_CAPACITY | CARF_FRONT_ANTI_ROLL | CARF_REAR_ANTI_ROLL | CARF_TRANSVERSE_ENGINE |
         CARF_FRONT_PASSENGER | CARF_REAR_SEATS | CARF_PIT_LIMITER,
     0,
     1100.0f,
     0.61f,
     0.24f,
     2.50f,
     1.46f,
     1.44f,
     1.05f,
     1500.0f,
     4,
     ENGINE_INLINE,
     0.72f,
     0.45f,
     1.4f,
     1.0f,
     6700.0f,
     0.0f,
     {0.0f, 1.15f, 0.10f},
     5,
     {3.40f, 1.95f, 1.35f, 1.03f, 0.84f, 0, 0},
     4.40f,
     3.30f,
     {0.185f, 0.178f, 0.15f, 0.111f},
     {0.185f, 0.178f, 0.15f, 0.111f},
     TYRE_ROAD_NORMAL,
     300,
     260,
     38000.0f,
     30000.0f,
     2200.0f,
     1800.0f,
     3200.0f,
     2800.0f,
     22000.0f,
     0.0f,
     0.18f,
     1000.0f,
     75,
     32,
     50,
     DIFF_OPEN,
     DIFF_OPEN,
     0.66f,
     0.04f,
     0.0f,
     0,
     0,
     0,
     0,
     {0, 0},
     {-0.37f, -0.25f, -0.02f},
     {0.0f, -1.05f, 0.02f},
     {0.0f, -1.15f, -0.08f},
     45.0f,
     0.83f,
     2.05f,
     -1.95f,
     -0.14f,
     0.55f,
     1.15f,
     0.70f,
     0.45f,
     -1.30f},
    // Rear-drive sports car: 3.0 l six, 210 kW, 1320 kg.
    {1,
     1,
     CARF_TANK_CAPACITY | CARF_FRONT_ANTI_ROLL | CARF_REAR_ANTI_ROLL | CARF_FRONT_PASSENGER |
         CARF_PIT_LIMITER,
     FEATURE_ANTI_LOCK,
     1320.0f,
     0.50f,
     0.18f,
     2.55f,
     1.54f,
     1.56f,
     1.30f,
     3000.0f,
     6,
     ENGINE_INLINE,
     1.00f,
     0.60f,
     1.3f,
     1.0f,
     7400.0f,
     0.0f,
     {0.0f, 0.95f, 0.05f},
     6,
     {3.50f, 2.20f, 1.55f, 1.20f, 1.00f, 0.83f, 0},
     3.60f,
     3.40f,
     {0.225f, 0.216f, 0.20f, 0.101f},
     {0.255f, 0.216f, 0.23f, 0.102f},
     TYRE_ROAD_SUPER,
     270,
     250,
     60000.0f,
     65000.0f,
     3000.0f,
     3200.0f,
     4500.0f,
     4800.0f,
     25000.0f,
     15000.0f,
     0.15f,
     1400.0f,
     62,
     30,
     50,
     DIFF_CLUTCH_PACK,
     DIFF_OPEN,
     0.63f,
     0.05f,
     -0.04f,
     0,
     0,
     0,
     0,
     {0, 0},
     {-0.36f, -0.45f, -0.05f},
     {0.0f, 0.0f, 0.0f},
     {0.0f, -1.45f, -0.05f},
     65.0f,
     0.90f,
     2.25f,
     -2.05f,
     -0.16f,
     0.40f,
     0.95f,
     0.70f,
     0.10f,
     -1.10f},
    // Turbocharged four-wheel drive: 2.0 l four at 1.2 bar with a small,
    // quick turbo, 245 kW, 1380 kg; short first and second gears for the
    // launch, 100 km/h in second.
    {1,
     3,
     CARF_TANK_CAPACITY | CARF_FRONT_ANTI_ROLL | CARF_REAR_ANTI_ROLL | CARF_TRANSVERSE_ENGINE |
         CARF_FRONT_PASSENGER | CARF_REAR_SEATS | CARF_PIT_LIMITER,
     FEATURE_ANTI_LOCK,
     1380.0f,
     0.56f,
     0.22f,
     2.55f,
     1.52f,
     1.52f,
     1.20f,
     2000.0f,
     4,
     ENGINE_INLINE,
     0.73f,
     0.52f,
     1.4f,
     1.2f,
     7200.0f,
     0.05f,
     {0.0f, 1.25f, 0.10f},
     6,
     {3.80f, 2.00f, 1.45f, 1.12f, 0.90f, 0.74f, 0},
     4.10f,
     3.30f,
     {0.235f, 0.229f, 0.21f, 0.094f},
     {0.235f, 0.229f, 0.21f, 0.094f},
     TYRE_ROAD_SUPER,
     320,
     280,
     55000.0f,
     50000.0f,
     3000.0f,
     2800.0f,
     4400.0f,
     4000.0f,
     20000.0f,
     14000.0f,
     0.16f,
     1500.0f,
     60,
     30,
     45,
     DIFF_VISCOUS,
     DIFF_OPEN,
     0.70f,
     -0.05f,
     -0.10f,
     0,
     0,
     0,
     0,
     {0, 0},
     {-0.38f, -0.30f, -0.02f},
     {0.0f, -1.05f, 0.02f},
     {0.0f, -1.10f, -0.08f},
     55.0f,
     0.89f,
     2.20f,
     -2.15f,
     -0.15f,
     0.50f,
     1.12f,
     0.70f,
     0.40f,
     -1.45f},
    // Single-seat formula car: 2.0 l V6 at 10500 rpm, 215 kW, 600 kg, wings
    // and an undertray for a lift area of about 2.5 m^2; six close gears, the
    // top one geared for the top speed.
    {4,
     1,
     CARF_TANK_CAPACITY | CARF_FRONT_ANTI_ROLL | CARF_REAR_ANTI_ROLL | CARF_PIT_LIMITER,
     0,
     600.0f,
     0.43f,
     0.02f,
     2.70f,
     1.50f,
     1.45f,
     1.55f,
     2000.0f,
     6,
     ENGINE_V,
     0.80f,
     0.62f,
     1.2f,
     1.0f,
     10500.0f,
     0.0f,
     {0.0f, -0.75f, 0.05f},
     6,
     {3.30f, 2.72f, 2.26f, 1.90f, 1.59f, 1.33f, 0},
     3.60f,
     3.00f,
     {0.24f, 0.165f, 0.23f, 0.115f},
     {0.33f, 0.165f, 0.30f, 0.165f},
     TYRE_SLICK_R3,
     150,
     140,
     120000.0f,
     110000.0f,
     3500.0f,
     3200.0f,
     5000.0f,
     4600.0f,
     40000.0f,
     30000.0f,
     0.06f,
     1700.0f,
     58,
     25,
     50,
     DIFF_CLUTCH_PACK,
     DIFF_OPEN,
     0.52f,
     0.0f,
     -0.60f,
     -1.45f,
     0.70f,
     -0.75f,
     0.35f,
     {10, 10},
     {0.0f, -0.10f, -0.12f},
     {0.0f, 0.0f, 0.0f},
     {0.0f, -0.45f, -0.05f},
     45.0f,
     0.45f,
     2.60f,
     -1.65f,
     -0.22f,
     0.35f,
     0.60f,
     0.20f,
     -0.30f,
     -0.90f},
};

struct CarEntry {
    const char* code;
    TemplateKind kind;
    int32_t vehicleClass;  // -1: the template's
    float power;           // scale of the template's torque
};

// Every catalogue car: the template it is built from and its own touch.
const CarEntry kCars[] = {
    {"POR", SALOON, -1, 0.98f},  {"MEL", SALOON, -1, 1.02f},  {"QPI", SALOON, -1, 0.97f},
    {"QPS", SALOON, -1, 1.05f},  {"BNB", SALOON, -1, 1.00f},  {"SAU", SPORTS, -1, 0.93f},
    {"VST", TURBO, -1, 0.97f},   {"ODH", SPORTS, -1, 0.91f},  {"CTU", SALOON, -1, 1.01f},
    {"VHT", TURBO, -1, 1.00f},   {"TGT", TURBO, -1, 1.005f},  {"MEC", SALOON, -1, 1.04f},
    {"SAC", SPORTS, -1, 0.97f},  {"PRL", TURBO, -1, 1.01f},   {"BKG", SPORTS, -1, 1.00f},
    {"HQL", FORMULA, -1, 0.95f}, {"HLN", FORMULA, -1, 0.98f}, {"HSP", FORMULA, -1, 1.00f},
    {"TMO", SPORTS, -1, 1.00f},  {"QPR", SALOON, -1, 1.04f},
};
static_assert(sizeof kCars / sizeof kCars[0] == CAR_MODEL_COUNT);

uint16_t RatioWord(float ratio) {
    float w = (ratio - 0.5f) * 65534.0f / 7.0f;
    if (w < 0.0f) w = 0.0f;
    if (w > 65534.0f) w = 65534.0f;
    return static_cast<uint16_t>(std::lround(w));
}

CarSetupAxle SetupAxle(const Template& t, bool front, float rideHeight) {
    CarSetupAxle a{};
    a.rideHeightReduction = rideHeight;
    a.springStiffness = front ? t.springFront : t.springRear;
    a.bumpDamping = front ? t.bumpFront : t.bumpRear;
    a.reboundDamping = front ? t.reboundFront : t.reboundRear;
    a.antiRollStiffness = front ? t.antiRollFront : t.antiRollRear;
    a.toeIn = 9;
    a.caster = 0;
    a.tyreType = t.tyreType;
    a.tyreWarmerTemperature = 60;
    a.camberLeft = a.camberRight = front ? 40 : 43;
    a.diffPreload = 0;
    a.diffType = front ? t.diffFront : t.diffRear;
    a.viscousTorque = 8;
    a.lockingPower = 40;
    a.lockingCoast = 20;
    a.pressureLeft = a.pressureRight = front ? t.pressureFront : t.pressureRear;
    return a;
}

CarSetup MakeSetup(const Template& t, bool track) {
    CarSetup s{};
    s.flags = SETUP_CURRENT_LAYOUT | SETUP_SYMMETRIC | (t.features & FEATURE_ANTI_LOCK ? SETUP_ANTI_LOCK : 0);
    s.addedMassPosition = 50;
    s.maxBrakeTorque = t.brakeTorque;
    s.rearWingAngle = t.wingAngles[0];
    s.frontWingAngle = t.wingAngles[1];
    s.maxSteeringLock = t.steerLock;
    s.parallelSteer = 50;
    s.brakeBalance = t.brakeBalance;
    s.centreDiffType = t.driven == 3 ? 1 : 0;
    s.centreViscousTorque = 8;
    s.frontTorqueSplit = t.frontSplit;
    for (int g = 0; g < SETUP_GEAR_COUNT; ++g)
        s.gearRatios[g] = RatioWord(g < t.forwardGears ? t.ratios[g] : t.ratios[t.forwardGears - 1]);
    s.finalDrive = RatioWord(t.finalDrive);
    s.configuration = 0;
    s.tcSlip = 100;
    s.tcMinSpeed = 8;
    const float lower = track ? 0.02f : 0.0f;
    s.rear = SetupAxle(t, false, lower);
    s.front = SetupAxle(t, true, lower);
    if (track) {
        s.rear.springStiffness *= 1.2f;
        s.front.springStiffness *= 1.2f;
    }
    return s;
}

CarDataAxle DataAxle(const Tyre& tyre, float travel) {
    CarDataAxle a{};
    a.tyreWidth = tyre.width;
    a.rimRadius = tyre.rimRadius;
    a.rimWidth = tyre.rimWidth;
    a.sidewallHeight = tyre.sidewall;
    a.styleBytes[0] = 5;
    a.styleBytes[1] = 1;
    a.styleBytes[2] = 4;
    a.spokeWidth = 0.03f;
    a.dishDepth = 0.02f;
    a.suspensionType = SUSPENSION_SLIDER;
    a.travel = travel;
    a.caster = 0.0f;
    a.inclination = 0.0f;
    a.hubOffset = 0.0f;
    // An alloy rim of 7 to 11 kg by its size.
    a.rimMass = 4.0f + 30.0f * tyre.rimRadius * tyre.rimWidth / 0.178f / 0.15f * 0.15f;
    return a;
}

// The body: three rings of four corners (floor, waist, roof), closed at the
// bottom and the top. Triangles wind counter-clockwise seen from outside.
struct BodyShape {
    ObjectVertex vertices[12];
    ObjectTriangle triangles[20];
    ObjectLevel level;
    ObjectMaterial material;
    ObjectPart part;
    Object3D object;
};

void BuildBody(BodyShape* b, const char* name, float hw, float front, float rear, float floorZ, float waistZ,
               float roofZ, float roofHw, float roofFront, float roofRear) {
    std::memset(b, 0, sizeof *b);
    const float ring[3][5] = {
        {hw, front, rear, floorZ, 0}, {hw, front, rear, waistZ, 0}, {roofHw, roofFront, roofRear, roofZ, 0}};
    for (int r = 0; r < 3; ++r) {
        const float w = ring[r][0], f = ring[r][1], bk = ring[r][2], z = ring[r][3];
        const Vec3f c[4] = {{-w, bk, z}, {w, bk, z}, {w, f, z}, {-w, f, z}};
        for (int k = 0; k < 4; ++k) b->vertices[r * 4 + k].position = c[k];
    }
    int t = 0;
    auto tri = [&](int a, int c, int d) {
        b->triangles[t].corner[0] = static_cast<uint16_t>(a);
        b->triangles[t].corner[1] = static_cast<uint16_t>(c);
        b->triangles[t].corner[2] = static_cast<uint16_t>(d);
        b->triangles[t].part = 0;
        ++t;
    };
    tri(0, 2, 1);
    tri(0, 3, 2);
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 4; ++k) {
            const int a = r * 4 + k, bb = r * 4 + (k + 1) % 4, c = (r + 1) * 4 + (k + 1) % 4,
                      d = (r + 1) * 4 + k;
            tri(a, bb, c);
            tri(a, c, d);
        }
    tri(8, 9, 10);
    tri(8, 10, 11);
    b->level.switchDistance = 1000.0f;
    b->level.vertexCount = 12;
    b->level.vertices = b->vertices;
    b->level.triangleCount = t;
    b->level.triangles = b->triangles;
    std::snprintf(b->material.name, sizeof b->material.name, "body");
    std::snprintf(b->material.texture, sizeof b->material.texture, "%s", name);
    b->material.colour = Colour{160, 160, 160, 0};
    std::snprintf(b->part.name, sizeof b->part.name, "body");
    b->part.material = 0;
    b->part.colour = 0xFFFFFFFFu;
    std::snprintf(b->object.name, sizeof b->object.name, "%s", name);
    b->object.materialCount = 1;
    b->object.materials = &b->material;
    b->object.partCount = 1;
    b->object.parts = &b->part;
    b->object.levelCount = 1;
    b->object.levels = &b->level;
}

// The drawn body of a car: a finer level of detail before the box of
// BuildBody (which stays the last level, so the collision hull is the same):
// the box again with its skin mapped by height (the stripe at the waist, the
// sill below), the lamps as their named parts on the front and rear faces,
// and three rear-view mirrors as mirror sub-objects, the centre one under
// the roof (closed cars only) and one on each side ahead of the driver;
// then the cockpit parts (AddCockpit).
struct DetailedBody {
    std::vector<ObjectVertex> vertices;
    std::vector<ObjectTriangle> triangles;
    std::vector<ObjectMaterial> materials;
    std::vector<ObjectPart> parts;
    ObjectLevel levels[2];
    // The mirrors: one quad each.
    ObjectVertex mirrorVertices[3][4];
    ObjectTriangle mirrorTriangles[3][2];
    ObjectLevel mirrorLevels[3];
    Object3D mirrors[3];
    Object3D object;
};

// A named part with its own material (index = part index).
int AddLampPart(DetailedBody* b, const char* name, Colour colour) {
    ObjectMaterial m{};
    std::snprintf(m.name, sizeof m.name, "%s", name);
    m.colour = colour;
    b->materials.push_back(m);
    ObjectPart p{};
    std::snprintf(p.name, sizeof p.name, "%s", name);
    p.material = static_cast<int32_t>(b->materials.size() - 1);
    p.colour = 0xFFFFFFFFu;
    b->parts.push_back(p);
    return static_cast<int>(b->parts.size() - 1);
}

// A quad in the plane y = face, x from x0 to x1, z from z0 to z1, facing
// along normalY (+1 forward, -1 backwards).
void AddFaceQuad(DetailedBody* b, int part, float face, float normalY, float x0, float x1, float z0, float z1) {
    const uint16_t first = static_cast<uint16_t>(b->vertices.size());
    const float y = face + 0.005f * normalY;
    const Vec3f corners[4] = {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}};
    for (const Vec3f& c : corners) {
        ObjectVertex v{};
        v.position = c;
        v.normal = Vec3f{0.0f, normalY, 0.0f};
        b->vertices.push_back(v);
    }
    // Counter-clockwise seen from outside.
    const bool front = normalY > 0.0f;
    const uint16_t q[2][3] = {{0, static_cast<uint16_t>(front ? 2 : 1), static_cast<uint16_t>(front ? 1 : 2)},
                              {0, static_cast<uint16_t>(front ? 3 : 2), static_cast<uint16_t>(front ? 2 : 3)}};
    for (const auto& t : q) {
        ObjectTriangle tri{};
        for (int k = 0; k < 3; ++k) tri.corner[k] = static_cast<uint16_t>(first + t[k]);
        tri.part = static_cast<uint16_t>(part);
        b->triangles.push_back(tri);
    }
}

// One mirror: a quad of half width w and half height h, set as a driver
// sets it: the glass faces halfway between the driver's eye and straight
// behind, so that the eye sees straight back in its middle.
void MakeMirror(DetailedBody* b, int i, const char* name, Vec3f at, float w, float h, Vec3f eye) {
    Vec3f toEye{eye.x - at.x, eye.y - at.y, eye.z - at.z};
    Vec3f::Normalise(&toEye);
    Vec3f n{toEye.x, toEye.y - 1.0f, toEye.z};
    Vec3f::Normalise(&n);
    // Across the glass (level) and up it.
    Vec3f a{-n.y, n.x, 0.0f};
    Vec3f::Normalise(&a);
    const Vec3f u{n.y * a.z - n.z * a.y, n.z * a.x - n.x * a.z, n.x * a.y - n.y * a.x};
    const Vec2f corner[4] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
    for (int k = 0; k < 4; ++k) {
        ObjectVertex& v = b->mirrorVertices[i][k];
        v = ObjectVertex{};
        v.position = Vec3f{corner[k].x * a.x + corner[k].y * u.x, corner[k].x * a.y + corner[k].y * u.y,
                           corner[k].x * a.z + corner[k].y * u.z};
        v.normal = n;
    }
    const uint16_t q[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 3; ++k) b->mirrorTriangles[i][t].corner[k] = q[t][k];
        b->mirrorTriangles[i][t].part = OBJECT3D_NO_PART;
    }
    ObjectLevel& lv = b->mirrorLevels[i];
    lv = ObjectLevel{};
    lv.switchDistance = 1000.0f;
    lv.vertexCount = 4;
    lv.vertices = b->mirrorVertices[i];
    lv.triangleCount = 2;
    lv.triangles = b->mirrorTriangles[i];
    Object3D& o = b->mirrors[i];
    Object3D::Init(&o);
    std::snprintf(o.name, sizeof o.name, "%s", name);
    o.kind = OBJECT_KIND_MIRROR;
    o.position = FixVec{static_cast<int32_t>(std::lround(at.x * 65536.0f)), static_cast<int32_t>(std::lround(at.y * 65536.0f)),
                        static_cast<int32_t>(std::lround(at.z * 65536.0f))};
    o.levelCount = 1;
    o.levels = &lv;
}

// ---- The cockpit ------------------------------------------------------------------------

Vec3f Cross(const Vec3f& a, const Vec3f& b) {
    return Vec3f{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3f Along(const Vec3f& c, const Vec3f& a, float ka, const Vec3f& b, float kb) {
    return Vec3f{c.x + a.x * ka + b.x * kb, c.y + a.y * ka + b.y * kb, c.z + a.z * ka + b.z * kb};
}

// A box about centre c along the unit axes ex, ey, ez = ex x ey with half
// sizes h: six flat faces, counter-clockwise seen from outside.
void AddOrientedBox(DetailedBody* b, int part, Vec3f c, Vec3f ex, Vec3f ey, Vec3f h) {
    const Vec3f ez = Cross(ex, ey);
    const Vec3f axes[3] = {ex, ey, ez};
    const float half[3] = {h.x, h.y, h.z};
    for (int a = 0; a < 3; ++a)
        for (float sign : {1.0f, -1.0f}) {
            // The face's normal n and two tangents with t1 x t2 = n.
            const Vec3f n{axes[a].x * sign, axes[a].y * sign, axes[a].z * sign};
            const Vec3f& t1 = axes[(a + 1) % 3];
            const Vec3f t2 = Cross(n, t1);
            const float k1 = half[(a + 1) % 3], k2 = half[(a + 2) % 3];
            const Vec3f centre = Along(c, n, half[a], n, 0.0f);
            const uint16_t first = static_cast<uint16_t>(b->vertices.size());
            const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& k : corner) {
                ObjectVertex v{};
                v.position = Along(centre, t1, k[0] * k1, t2, k[1] * k2);
                v.normal = n;
                b->vertices.push_back(v);
            }
            const uint16_t q[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto& tr : q) {
                ObjectTriangle tri{};
                for (int k = 0; k < 3; ++k) tri.corner[k] = static_cast<uint16_t>(first + tr[k]);
                tri.part = static_cast<uint16_t>(part);
                b->triangles.push_back(tri);
            }
        }
}

void AddBox(DetailedBody* b, int part, Vec3f c, Vec3f h) {
    AddOrientedBox(b, part, c, Vec3f{1, 0, 0}, Vec3f{0, 1, 0}, h);
}

// What the driver sits in and looks over, as fits the car: the dashboard
// with its instrument hood and dials, the steering wheel on its column,
// the seat, a centre console with the gear lever in the cars with two
// seats in a row, and the roll hoop behind the driver of the sports and
// formula cars. They are parts of the finest level only: the collision hull
// (the last level) and every figure the physics reads stay the box's.
void AddCockpit(DetailedBody* b, const Template& t, TemplateKind kind) {
    const bool formula = kind == FORMULA;
    const float hw = t.bodyHalfWidth;
    // The driver's eye as the driver's view places it.
    const Vec3f eye{t.seat.x, t.seat.y - 0.05f, t.seat.z + 0.62f};
    const int dash = AddLampPart(b, "cockpit_dash", Colour{34, 34, 36, 0});
    const int dials = AddLampPart(b, "cockpit_dials", Colour{205, 205, 195, 0});
    const int wheel = AddLampPart(b, "cockpit_wheel", Colour{22, 22, 22, 0});
    const int seat = AddLampPart(b, "cockpit_seat", Colour{48, 52, 60, 0});
    // The dashboard: across the car (a narrow scuttle panel in the formula
    // car), its top a little below the eye and its face a forearm ahead.
    const float dashNear = eye.y + (formula ? 0.50f : 0.58f), dashFar = eye.y + (formula ? 0.80f : 1.00f);
    const float dashTop = eye.z - (formula ? 0.17f : 0.15f), dashBottom = dashTop - (formula ? 0.16f : 0.32f);
    const float dashHalf = formula ? 0.24f : hw - 0.06f;
    AddBox(b, dash, Vec3f{0.0f, 0.5f * (dashNear + dashFar), 0.5f * (dashTop + dashBottom)},
           Vec3f{dashHalf, 0.5f * (dashFar - dashNear), 0.5f * (dashTop - dashBottom)});
    // The instrument hood over the dials in front of the driver.
    const float hoodHalf = formula ? 0.14f : 0.20f;
    AddBox(b, dash, Vec3f{eye.x, dashNear + 0.12f, dashTop + 0.03f}, Vec3f{hoodHalf, 0.12f, 0.03f});
    // Two round dial faces on the dashboard's face, under the hood, facing
    // the driver: fans of twelve triangles.
    constexpr int kDialSides = 12;
    const float dialRadius = formula ? 0.04f : 0.055f;
    for (float side : {-1.0f, 1.0f}) {
        const Vec3f centre{eye.x + side * hoodHalf * 0.5f, dashNear - 0.004f, dashTop - 0.065f};
        const uint16_t first = static_cast<uint16_t>(b->vertices.size());
        for (int k = 0; k <= kDialSides; ++k) {
            ObjectVertex v{};
            const float a = static_cast<float>(k) * 2.0f * kPi / kDialSides;
            v.position = k == kDialSides ? centre
                                         : Vec3f{centre.x + dialRadius * std::cos(a), centre.y,
                                                 centre.z + dialRadius * std::sin(a)};
            v.normal = Vec3f{0.0f, -1.0f, 0.0f};
            b->vertices.push_back(v);
        }
        for (int k = 0; k < kDialSides; ++k) {
            // Counter-clockwise seen from behind (-y): centre, k, k + 1.
            ObjectTriangle tri{};
            tri.corner[0] = static_cast<uint16_t>(first + kDialSides);
            tri.corner[1] = static_cast<uint16_t>(first + k);
            tri.corner[2] = static_cast<uint16_t>(first + (k + 1) % kDialSides);
            tri.part = static_cast<uint16_t>(dials);
            b->triangles.push_back(tri);
        }
    }
    // The steering wheel: a rim of sixteen pieces in a plane leaning 20
    // degrees back towards the dashboard, three spokes and the column.
    const float lean = 20.0f * kPi / 180.0f;
    const float rim = formula ? 0.13f : 0.18f;
    const Vec3f wheelCentre{eye.x, eye.y + 0.40f, eye.z - 0.32f};
    const Vec3f across{1, 0, 0}, up{0.0f, std::sin(lean), std::cos(lean)};
    const Vec3f facing = Cross(across, up);  // towards the driver
    constexpr int kRimPieces = 16;
    for (int i = 0; i < kRimPieces; ++i) {
        const float a = (static_cast<float>(i) + 0.5f) * 2.0f * kPi / kRimPieces;
        const Vec3f radial = Along(Vec3f{0, 0, 0}, across, std::cos(a), up, std::sin(a));
        const Vec3f tangent = Along(Vec3f{0, 0, 0}, across, -std::sin(a), up, std::cos(a));
        AddOrientedBox(b, wheel, Along(wheelCentre, radial, rim, radial, 0.0f), tangent, radial,
                       Vec3f{rim * kPi / kRimPieces + 0.004f, 0.014f, 0.016f});
    }
    for (float a : {0.0f, kPi, 1.5f * kPi}) {
        const Vec3f radial = Along(Vec3f{0, 0, 0}, across, std::cos(a), up, std::sin(a));
        const Vec3f tangent = Cross(facing, radial);
        AddOrientedBox(b, wheel, Along(wheelCentre, radial, 0.5f * rim, radial, 0.0f), radial, tangent,
                       Vec3f{0.5f * rim, 0.02f, 0.008f});
    }
    AddOrientedBox(b, wheel, wheelCentre, across, up, Vec3f{0.04f, 0.04f, 0.025f});
    const float column = dashNear + 0.05f - wheelCentre.y;
    AddOrientedBox(b, dash, Along(wheelCentre, facing, -0.5f * column, up, 0.0f), across, up,
                   Vec3f{0.03f, 0.03f, 0.5f * column});
    // The seat: cushion and backrest (a bucket in the formula car, lower and
    // leaning further back).
    const Vec3f cushion{t.seat.x, t.seat.y + 0.05f, t.seat.z + 0.04f};
    AddBox(b, seat, cushion, Vec3f{formula ? 0.20f : 0.25f, 0.24f, 0.05f});
    const float recline = (formula ? 35.0f : 15.0f) * kPi / 180.0f;
    const Vec3f backUp{0.0f, -std::sin(recline), std::cos(recline)};
    AddOrientedBox(b, seat, Along(Vec3f{t.seat.x, t.seat.y - 0.20f, cushion.z}, backUp, 0.32f, backUp, 0.0f),
                   across, backUp, Vec3f{formula ? 0.20f : 0.25f, 0.30f, 0.05f});
    if (!formula) {
        // The centre console with the gear lever.
        const int console = AddLampPart(b, "cockpit_console", Colour{40, 40, 42, 0});
        AddBox(b, console, Vec3f{0.0f, t.seat.y + 0.35f, t.floorZ + 0.20f}, Vec3f{0.10f, 0.30f, 0.14f});
        AddBox(b, console, Vec3f{0.0f, t.seat.y + 0.45f, t.floorZ + 0.44f}, Vec3f{0.012f, 0.012f, 0.10f});
        AddBox(b, console, Vec3f{0.0f, t.seat.y + 0.45f, t.floorZ + 0.55f}, Vec3f{0.025f, 0.025f, 0.025f});
    }
    if (kind == SPORTS || kind == FORMULA) {
        // The roll hoop: two posts and the bar over the driver's head (in
        // the sports car a hoop across the car behind the seats).
        const int hoop = AddLampPart(b, "cockpit_hoop", Colour{150, 150, 155, 0});
        const float y = t.seat.y - (formula ? 0.42f : 0.50f);
        const float half = formula ? 0.17f : hw - 0.12f;
        const float top = formula ? eye.z + 0.15f : t.roofZ - 0.06f, bottom = formula ? t.waistZ : t.floorZ + 0.05f;
        for (float side : {-1.0f, 1.0f})
            AddBox(b, hoop, Vec3f{side * half, y, 0.5f * (top + bottom)}, Vec3f{0.025f, 0.025f, 0.5f * (top - bottom)});
        AddBox(b, hoop, Vec3f{0.0f, y, top}, Vec3f{half + 0.025f, 0.025f, 0.025f});
    }
}

void BuildDetailedBody(DetailedBody* b, BodyShape* box, const Template& t, TemplateKind kind) {
    const bool closed = kind != FORMULA;
    const float hw = t.bodyHalfWidth;
    // Level 0 starts as the box, its skin mapped by height.
    b->vertices.assign(box->vertices, box->vertices + box->level.vertexCount);
    b->triangles.assign(box->triangles, box->triangles + box->level.triangleCount);
    const float zMid = 0.5f * (t.floorZ + t.roofZ);
    for (ObjectVertex& v : b->vertices) {
        const float z = v.position.z;
        v.v = z <= t.floorZ + 1e-4f ? 0.95f : (z <= t.waistZ + 1e-4f ? 0.31f : 0.02f);
        v.u = v.position.y > 0.0f ? 0.25f : 0.75f;
        Vec3f n{v.position.x, v.position.y * 0.5f, v.position.z - zMid};
        Vec3f::Normalise(&n);
        v.normal = n;
    }
    b->materials.assign(1, box->material);
    b->parts.assign(1, box->part);
    const float lampTop = t.waistZ - 0.04f, lampBottom = t.waistZ - 0.16f;
    const int brake = AddLampPart(b, "l_brk", Colour{120, 12, 12, 0});
    const int tail = AddLampPart(b, "l_tail", Colour{90, 10, 10, 0});
    const int head = AddLampPart(b, "l_head", Colour{200, 200, 190, 0});
    const int rearIndicator = AddLampPart(b, "l_rind", Colour{170, 100, 0, 0});
    const int frontIndicator = AddLampPart(b, "l_find", Colour{170, 100, 0, 0});
    const int reverse = AddLampPart(b, "l_rev", Colour{170, 170, 170, 0});
    for (float side : {-1.0f, 1.0f}) {
        auto x = [side](float a, float c) { return side < 0 ? -c : a; };
        auto x2 = [side](float a, float c) { return side < 0 ? -a : c; };
        // Rear: indicator outermost, then the brake lamp, then the tail lamp.
        AddFaceQuad(b, rearIndicator, t.bodyRear, -1.0f, x(hw - 0.10f, hw - 0.02f), x2(hw - 0.10f, hw - 0.02f), lampBottom,
                    lampTop);
        AddFaceQuad(b, brake, t.bodyRear, -1.0f, x(hw - 0.34f, hw - 0.12f), x2(hw - 0.34f, hw - 0.12f), lampBottom,
                    lampTop);
        AddFaceQuad(b, tail, t.bodyRear, -1.0f, x(hw - 0.52f, hw - 0.36f), x2(hw - 0.52f, hw - 0.36f), lampBottom,
                    lampTop);
        // Front: indicator outermost, then the head lamp.
        AddFaceQuad(b, frontIndicator, t.bodyFront, 1.0f, x(hw - 0.10f, hw - 0.02f), x2(hw - 0.10f, hw - 0.02f),
                    lampBottom, lampTop);
        AddFaceQuad(b, head, t.bodyFront, 1.0f, x(hw - 0.40f, hw - 0.12f), x2(hw - 0.40f, hw - 0.12f), lampBottom,
                    lampTop);
    }
    AddFaceQuad(b, reverse, t.bodyRear, -1.0f, -0.10f, 0.10f, t.floorZ + 0.08f, t.floorZ + 0.16f);
    AddCockpit(b, t, kind);
    ObjectLevel& fine = b->levels[0];
    fine.switchDistance = 60.0f;
    fine.vertexCount = static_cast<int32_t>(b->vertices.size());
    fine.vertices = b->vertices.data();
    fine.triangleCount = static_cast<int32_t>(b->triangles.size());
    fine.triangles = b->triangles.data();
    b->levels[1] = box->level;
    // Mirrors: the side ones ahead of the seat at the waist, turned a little
    // towards the driver; the centre one below the front of the roof.
    int m = 0;
    // The driver's eye: above and a little behind the seat (as the game
    // view places it).
    const Vec3f eye{t.seat.x, t.seat.y - 0.05f, t.seat.z + 0.62f};
    const float mirrorY = t.seat.y + 0.55f, mirrorZ = t.waistZ + 0.10f;
    MakeMirror(b, m++, "mirror_l", Vec3f{-(hw + 0.08f), mirrorY, mirrorZ}, 0.07f, 0.045f, eye);
    MakeMirror(b, m++, "mirror_r", Vec3f{hw + 0.08f, mirrorY, mirrorZ}, 0.07f, 0.045f, eye);
    if (closed) MakeMirror(b, m++, "mirror_c", Vec3f{0.0f, t.roofFront - 0.08f, t.roofZ - 0.10f}, 0.12f, 0.03f, eye);
    b->object = box->object;
    b->object.materialCount = static_cast<int32_t>(b->materials.size());
    b->object.materials = b->materials.data();
    b->object.partCount = static_cast<int32_t>(b->parts.size());
    b->object.parts = b->parts.data();
    b->object.levelCount = 2;
    b->object.levels = b->levels;
    b->object.childCount = m;
    b->object.children = b->mirrors;
}

// The colour sets of every car, the first naming the default skin.
constexpr int kColourSets = 3;
constexpr const char* kColourSetNames[kColourSets] = {"default", "blue", "silver"};
constexpr uint8_t kColourSetPaints[kColourSets][3] = {{150, 30, 25}, {25, 60, 140}, {150, 150, 150}};

struct Solved {
    float componentMass;
    Vec3f componentPosition;
};

bool WriteOneCar(const CarEntry& entry, const Solved& solved) {
    const Template& t = kTemplates[entry.kind];
    const int index = FindCarByCode(entry.code);
    CarDataContent d{};
    d.carFlags = t.flags;
    d.featureFlags = t.features;
    d.vehicleClass = entry.vehicleClass >= 0 ? entry.vehicleClass : t.vehicleClass;
    d.gearboxType = CarCatalogue.category[index];
    d.drivenAxles = t.driven;

    CarEngine::Init(&d.engine);
    d.engine.flags = entry.kind == TURBO ? ENGINE_TURBO : 0;
    d.engine.displacement = t.displacement;
    d.engine.cylinders = t.cylinders;
    d.engine.layout = t.layout;
    d.engine.maxBoost = t.maxBoost;
    d.engine.torqueFactor = t.torqueFactor * entry.power;
    d.engine.widthFactor = t.widthFactor;
    d.engine.peakSpeedFactor = t.peakSpeedFactor;
    d.engine.maxSpeed = t.revLimitRpm * kRpm;
    d.engine.turboLagFactor = t.turboLag;

    NamedCarSetup setups[2]{};
    std::snprintf(setups[0].name, SETUP_NAME_LEN, "Road");
    setups[0].setup = MakeSetup(t, false);
    // Traction control is fitted to the sports and four-wheel-drive cars and
    // on in their setups.
    const bool traction = t.driven == 3 || entry.kind == SPORTS;
    std::snprintf(setups[1].name, SETUP_NAME_LEN, "Track");
    setups[1].setup = MakeSetup(t, true);
    if (traction) {
        setups[0].setup.flags |= SETUP_TRACTION_CONTROL;
        setups[1].setup.flags |= SETUP_TRACTION_CONTROL;
    }
    d.setupCount = 2;
    d.setups = setups;

    // Colour sets: the first names the default skin.
    ColourConfig colours[kColourSets]{};
    const uint8_t (*paint)[3] = kColourSetPaints;
    for (int c = 0; c < kColourSets; ++c) {
        std::snprintf(colours[c].name, sizeof colours[c].name, "%s", kColourSetNames[c]);
        for (int k = 0; k < 4; ++k) {
            const int shade = 10 * k;
            colours[c].first[k] =
                Colour{static_cast<uint8_t>(paint[c][0] > shade + 10 ? paint[c][0] - shade : 10),
                       static_cast<uint8_t>(paint[c][1] > shade + 10 ? paint[c][1] - shade : 10),
                       static_cast<uint8_t>(paint[c][2] > shade + 10 ? paint[c][2] - shade : 10), 0};
            colours[c].second[k] = Colour{20, 20, 20, 0};
        }
    }
    d.colourCount = kColourSets;
    d.colours = colours;
    CarConfiguration configs[2]{};
    std::snprintf(configs[0].name, CAR_CONFIG_NAME_LEN, "STANDARD");
    std::snprintf(configs[1].name, CAR_CONFIG_NAME_LEN, "%s", CAR_ROOFLESS_CONFIGURATION);
    d.configurationCount = entry.kind == SALOON || entry.kind == TURBO ? 1 : 2;
    d.configurations = configs;

    d.enginePosition = t.enginePosition;
    d.seatPosition = t.seat;
    d.rearSeatPosition = t.rearSeat;
    d.tankPosition = t.tank;
    d.componentPosition = solved.componentPosition;
    d.componentMass = solved.componentMass;
    d.spareWheelPosition = Vec3f{0.0f, -1.7f, -0.05f};
    d.wheelAngles[1] = 7.85f;  // 450 degrees from centre to full lock
    d.tankCapacity = t.tankLitres;
    d.shiftTimes[0] = d.shiftTimes[1] = d.shiftTimes[2] = 0.1f;
    d.aidAvailability = traction ? 1 : 0;
    d.lightOptions[0] = entry.kind == FORMULA ? 0 : 1;
    std::memcpy(d.shortName, entry.code, 3);
    const uint8_t wings[8] = {0, 30, 0, 0, 0, 30, 0, 0};
    std::memcpy(d.wingRanges, wings, 8);
    d.gearCount = t.forwardGears + 2;
    // The reverse gear turns the wheels the other way: a negative ratio.
    d.reverseRatio = -t.reverse;
    std::snprintf(d.modelName, sizeof d.modelName, "%s", entry.code);
    d.lightColours[0] = Colour{180, 20, 20, 0};
    d.lightColours[1] = Colour{250, 250, 230, 0};
    d.lightColours[2] = Colour{120, 13, 13, 0};
    d.lightColours[3] = d.lightColours[4] = Colour{180, 110, 0, 0};
    d.lightColours[5] = Colour{240, 40, 20, 0};
    d.lightColours[6] = Colour{250, 250, 200, 0};
    d.lightColours[7] = Colour{180, 180, 180, 0};
    std::memcpy(d.modelCode, entry.code, 3);

    // The chassis frame: sills and roof rails, mirrored, and cross beams.
    const float hw = t.bodyHalfWidth * 0.9f;
    const float zLow = t.floorZ + 0.05f, zHigh = entry.kind == FORMULA ? t.waistZ : t.roofZ - 0.05f;
    CarPointRecord nodes[4]{};
    const Vec3f nodePos[4] = {{hw, t.bodyFront - 0.3f, zLow},
                              {hw, t.bodyRear + 0.3f, zLow},
                              {t.roofHalfWidth, t.roofFront, zHigh},
                              {t.roofHalfWidth, t.roofRear, zHigh}};
    for (int i = 0; i < 4; ++i) {
        nodes[i].position = FixVec{static_cast<int32_t>(std::lround(nodePos[i].x * 65536.0f)),
                                   static_cast<int32_t>(std::lround(nodePos[i].y * 65536.0f)),
                                   static_cast<int32_t>(std::lround(nodePos[i].z * 65536.0f))};
    }
    const float perMetre = entry.kind == FORMULA ? 12.0f : 34.0f;
    CarLinkRecord beams[5]{};
    const int16_t ends[5][2] = {{0, 1}, {2, 3}, {0, 0}, {1, 1}, {0, 2}};
    for (int i = 0; i < 5; ++i) {
        beams[i].node[0] = ends[i][0];
        beams[i].node[1] = ends[i][1];
        beams[i].massPerMetre = i < 2 ? perMetre : perMetre * 0.5f;
    }
    d.frameNodeCount = 4;
    d.frameNodes = nodes;
    d.frameBeamCount = 5;
    d.frameBeams = beams;

    const float rearY = t.frontAxleY - t.wheelbase;
    const Vec3f wheels[4] = {{-0.5f * t.rearTrack, rearY, 0.0f},
                             {0.5f * t.rearTrack, rearY, 0.0f},
                             {-0.5f * t.frontTrack, t.frontAxleY, 0.0f},
                             {0.5f * t.frontTrack, t.frontAxleY, 0.0f}};
    d.wheelCount = 4;
    d.wheelPositions = wheels;
    d.axles[0] = DataAxle(t.rear, t.travel);
    d.axles[1] = DataAxle(t.front, t.travel);
    d.wheelModelOptions[0] = 2;

    // Aerodynamic factors: force = factor x speed squared.
    float aero[4][3] = {
        {t.rearWingLift, t.rearWingDrag, 0.0f},
        {t.frontWingLift, t.frontWingDrag, 0.0f},
        {kHalfAirDensity * t.undertrayClA, kHalfAirDensity * 0.02f, 0.0f},
        {kHalfAirDensity * t.bodyClA, kHalfAirDensity * t.bodyCdA, kHalfAirDensity * t.bodyCdA * 2.0f}};
    if (aero[3][0] == 0.0f) aero[3][0] = 0.001f;  // the body element stays active
    std::memcpy(d.aero, aero, sizeof aero);
    CarSpecialPoint points[4]{};
    int pc = 0;
    if (t.rearWingLift != 0.0f)
        points[pc++] = CarSpecialPoint{6, {0, 0, 0}, {0.0f, t.bodyRear + 0.15f, t.waistZ + 0.45f}};
    if (t.frontWingLift != 0.0f)
        points[pc++] = CarSpecialPoint{7, {0, 0, 0}, {0.0f, t.bodyFront - 0.1f, t.floorZ + 0.05f}};
    if (t.undertrayClA != 0.0f) points[pc++] = CarSpecialPoint{8, {0, 0, 0}, {0.0f, 0.0f, t.floorZ}};
    points[pc++] = CarSpecialPoint{9, {0, 0, 0}, {0.0f, 0.05f, 0.5f * (t.floorZ + t.roofZ)}};
    d.specialPointCount = pc;
    d.specialPoints = points;

    char path[64];
    std::snprintf(path, sizeof path, "data\\veh\\%s.veh", entry.code);
    if (!WriteCarData(d, path)) return false;

    BodyShape* body = new BodyShape;
    BuildBody(body, entry.code, t.bodyHalfWidth, t.bodyFront, t.bodyRear, t.floorZ, t.waistZ, t.roofZ,
              t.roofHalfWidth, t.roofFront, t.roofRear);
    std::snprintf(path, sizeof path, "data\\veh\\%s.qxe", entry.code);
    DetailedBody* drawn = new DetailedBody;
    BuildDetailedBody(drawn, body, t, entry.kind);
    bool ok = SaveObjectFile(&drawn->object, path);
    delete drawn;
    delete body;
    if (!ok) return false;

    // The engine file with the engine's sound description.
    char engine[64];
    if (!DefaultEngineFilePath(engine, sizeof engine, entry.code)) return false;
    if (!WriteEngineFile(&d.engine, engine, nullptr)) return false;
    // The default setup and colour sets as the garage saves them.
    char file[200];
    FormatSetupFileName(file, sizeof file, entry.code, "Road");
    if (!SaveSetupFile(setups[0].setup, file)) return false;
    for (const ColourConfig& c : colours) {
        std::snprintf(file, sizeof file, "data\\colours\\%s_%s.col", entry.code, c.name);
        if (!c.Save(file)) return false;
    }
    return true;
}

bool WriteHelmet() {
    BodyShape* b = new BodyShape;
    BuildBody(b, "helmet", 0.13f, 0.15f, -0.14f, -0.12f, 0.05f, 0.16f, 0.08f, 0.08f, -0.1f);
    bool ok = SaveObjectFile(&b->object, "data\\hmn\\helmet.qxe");
    delete b;
    return ok;
}

// The drivers' figures: one skeleton of box joints of a person of 1.78 m
// and 75 kg, a man and a woman on it.
bool WriteHumanModel() {
    static HumanModel model;
    HumanModel::Free(&model);
    model.loaded = true;
    model.skeletonCount = 1;
    HumanSkeleton& s = model.skeletons[0];
    struct Joint {
        const char* name;
        int parent;
        uint32_t flags;
        Vec3f offset, half;
        float mass;
    };
    const Joint joints[] = {
        {"pelvis", -1, 0, {0.0f, 0.0f, 1.0f}, {0.12f, 0.17f, 0.10f}, 12.0f},
        {"torso", 0, 0, {0.0f, 0.0f, 0.35f}, {0.11f, 0.18f, 0.25f}, 25.0f},
        {"head", 1, 0, {0.0f, 0.0f, 0.37f}, {0.10f, 0.08f, 0.12f}, 5.0f},
        {"upperarm", 1, HUMAN_JOINT_MIRRORED, {0.0f, 0.24f, 0.10f}, {0.05f, 0.05f, 0.15f}, 2.5f},
        {"forearm", 3, HUMAN_JOINT_MIRRORED, {0.0f, 0.0f, -0.30f}, {0.04f, 0.04f, 0.14f}, 1.8f},
        {"thigh", 0, HUMAN_JOINT_MIRRORED, {0.0f, 0.10f, -0.30f}, {0.08f, 0.08f, 0.22f}, 8.0f},
        {"shin", 5, HUMAN_JOINT_MIRRORED, {0.0f, 0.0f, -0.45f}, {0.06f, 0.06f, 0.22f}, 4.0f},
    };
    const int count = static_cast<int>(sizeof joints / sizeof joints[0]);
    s.header.jointCount = count;
    s.header.poseCount = 1;
    s.header.height = 1.78f;
    for (int i = 0; i < count; ++i) {
        HumanJoint& j = s.joints[i];
        std::snprintf(j.name, sizeof j.name, "%s", joints[i].name);
        j.parent = joints[i].parent;
        j.flags = joints[i].flags;
        j.offset = joints[i].offset;
        j.halfSize = joints[i].half;
        j.mass = joints[i].mass;
    }
    std::snprintf(s.poses[0].name, sizeof s.poses[0].name, "stand");
    s.poses[0].flags = HUMAN_POSE_USABLE;
    s.poses[0].weight = 1.0f;
    model.recordCount = 2;
    model.records[0] = HumanModelRecord{
        HUMAN_MODEL_AVAILABLE | HUMAN_MODEL_CROWD | HUMAN_MODEL_DEFAULT, HUMAN_KIND_MALE, 0, 0, "man", 1.0f, 0xFF3050A0u};
    model.records[1] = HumanModelRecord{
        HUMAN_MODEL_AVAILABLE | HUMAN_MODEL_CROWD | HUMAN_MODEL_DEFAULT, HUMAN_KIND_FEMALE, 0, 0, "woman", 0.95f, 0xFFA03050u};
    return HumanModel::Save(&model, HUMAN_MODEL_FILE);
}

// The skins of a car, one per colour set ("<code>_<set name>"): an
// uncompressed 256 x 256 X8R8G8B8 DDS picture in the set's paint, a lighter
// stripe along the upper third and a dark lower sill, so the body reads as
// painted. The helmet's ("HEL_default") is white with a dark visor band.
constexpr uint8_t kHelmetPaint[3] = {235, 235, 230};

bool WriteSkin(const char* code, const char* setName, const uint8_t paint[3]) {
    constexpr int kSize = 256;
    char path[96];
    std::snprintf(path, sizeof path, "data/skins_dds/%s_%s.dds", code, setName);
    return WritePlainDds(path, kSize, kSize, false, [&](int, int y) {
        const bool stripe = y >= 70 && y < 86;
        const bool sill = y >= 220;
        uint32_t rgb = 0;
        for (int c = 0; c < 3; ++c) {
            const int v = stripe ? 235 : sill ? paint[c] / 3 : paint[c];
            rgb = rgb << 8 | uint32_t(v);
        }
        return rgb;
    });
}

}  // namespace

bool WriteCarContent() {
    for (const char* dir :
         {"data/veh", "data/engine", "data/setups", "data/colours", "data/hmn", "data/skins_dds"})
        if (!plat::MakeDirectory(dir)) {
            std::fprintf(stderr, "cars: cannot create %s\n", dir);
            return false;
        }
    InitVehicleClasses();
    InitGripTable();
    for (const CarEntry& entry : kCars) {
        const Template& t = kTemplates[entry.kind];
        // A first guess, then the component solved from the mass model.
        Solved guess{0.5f * t.mass, Vec3f{0.0f, 0.0f, t.comHeight}};
        if (!WriteOneCar(entry, guess)) {
            std::fprintf(stderr, "cars: cannot write %s\n", entry.code);
            return false;
        }
        Car* car = CreateCarFromFile(entry.code);
        if (!car) {
            std::fprintf(stderr, "cars: %s does not read back: %s\n", entry.code, LastShownMessage());
            return false;
        }
        const float m1 = car->emptyMass;
        const Vec3f c1 = car->emptyCentre;
        delete car;
        const float otherMass = m1 - guess.componentMass;
        const Vec3f otherMoments{m1 * c1.x - guess.componentMass * guess.componentPosition.x,
                                 m1 * c1.y - guess.componentMass * guess.componentPosition.y,
                                 m1 * c1.z - guess.componentMass * guess.componentPosition.z};
        const float rearY = t.frontAxleY - t.wheelbase;
        const Vec3f target{0.0f, rearY + t.frontShare * t.wheelbase, t.comHeight};
        Solved solved;
        solved.componentMass = t.mass - otherMass;
        if (!(solved.componentMass > 20.0f)) {
            std::fprintf(stderr, "cars: %s is too heavy without its body\n", entry.code);
            return false;
        }
        solved.componentPosition = Vec3f{(t.mass * target.x - otherMoments.x) / solved.componentMass,
                                         (t.mass * target.y - otherMoments.y) / solved.componentMass,
                                         (t.mass * target.z - otherMoments.z) / solved.componentMass};
        bool ok = WriteOneCar(entry, solved);
        for (int c = 0; c < kColourSets && ok; ++c) ok = WriteSkin(entry.code, kColourSetNames[c], kColourSetPaints[c]);
        if (!ok) {
            std::fprintf(stderr, "cars: cannot write %s\n", entry.code);
            return false;
        }
    }
    return WriteHelmet() && WriteSkin("HEL", "default", kHelmetPaint) && WriteHumanModel();
}

}  // namespace content
