// The computer drivers' knowledge files of the default content: for every
// catalogue car on every configuration of every catalogue track, a racing
// line that uses the road's width through the corners, stored as key points
// every few path nodes, with the car values the file holds. The line is the
// one the program itself fits from the file (the generator fits and plans
// it with the program's own code), so a file that would not fit is never
// written.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/datafile.h"
#include "base/fixmath.h"
#include "base/services.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/engine.h"
#include "car/vehicleclass.h"
#include "content/generators.h"
#include "platform/files.h"
#include "race/aiknowledge.h"
#include "race/aispeedplan.h"
#include "screens/tracktable.h"
#include "world/path.h"
#include "world/pathprobe.h"
#include "world/world.h"

namespace content {

namespace {

constexpr double kFix = 65536.0;
// The line keeps half the car's width and this much more inside the road edges.
constexpr double kEdgeMargin = 0.5;
// A key point every this many path nodes (about 20 m at 2 m spacing).
constexpr int kKeyStep = 10;
// Relaxation of the line: sweeps at each neighbour distance, coarse to fine.
constexpr int kSweeps = 400;
constexpr int kStrides[] = {32, 16, 8, 4, 2, 1};

// The car figures a knowledge file is made with, taken from the generated
// car itself as the car module wrote it.
struct CarFigures {
    float mass, topSpeed, halfWidth, wheelbase, downforce;  // kg, m/s, m, m, N per (m/s)²
    int32_t tyreType, driveLayout;
    float power;  // W
    float tank;   // litres
    // The setup the line is made for, the car's first built-in one: its
    // wings and final drive, which a computer driver's setup must match.
    uint8_t rearWing, frontWing;
    uint16_t finalDrive;
};

bool ReadCarFigures(const char* code, CarFigures* t) {
    Car* car = CreateCarFromFile(code);
    if (!car) return false;
    t->mass = car->emptyMass;
    t->topSpeed = car->estimatedTopSpeed;
    // The line keeps the whole car inside the road: its body and the
    // wheels of a car whose wheels stand out of it.
    t->halfWidth = car->halfWidth;
    for (int i = 0; i < car->wheelCount; ++i) {
        const CarWheel& w = car->wheels[i];
        t->halfWidth = std::fmax(t->halfWidth,
                                 std::fabs(w.nominalPosition.x) + 0.5f * car->axles[w.axleIndex].tyreWidth);
    }
    t->wheelbase = car->wheelbase;
    t->downforce = car->aeroTotals[1] < 0.0f ? -car->aeroTotals[1] : 0.0f;
    t->tyreType = car->setup ? car->setup->rear.tyreType : TYRE_ROAD_SUPER;
    t->driveLayout = (car->drivenAxles & 3) == 3 ? 3 : (car->drivenAxles & 2) ? 2 : 1;
    t->power = car->engine.maxPower;
    t->tank = car->tankCapacity;
    t->rearWing = car->setup ? car->setup->rearWingAngle : 0;
    t->frontWing = car->setup ? car->setup->frontWingAngle : 0;
    t->finalDrive = car->setup ? car->setup->finalDrive : 0;
    delete car;
    return t->topSpeed > 10.0f && t->power > 0.0f;
}

struct Vec2d {
    double x, y;
};

Vec2d Centre(const PathNode& n) { return {double(n.x) / kFix, double(n.y) / kFix}; }
Vec2d Across(const PathNode& n) { return {n.direction.y, -n.direction.x}; }

// Offsets across the path (metres, right positive) of a smooth line inside
// the road edges: each node in turn moves to where it lies on the straight
// between its neighbours (the line's bend there is then zero), kept inside
// the edges; run at wide neighbour distances first, which shapes whole
// corners, then at narrow ones, which smooths the line between them.
std::vector<double> RelaxedLine(const TrackPath* path, double margin) {
    const int n = path->mainCount;
    const bool closed = (path->flags & PATH_CLOSED_LAP) != 0;
    std::vector<double> offset(size_t(n), 0.0);
    std::vector<double> low(static_cast<size_t>(n)), high(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const PathNode& p = path->mainNodes[i];
        low[size_t(i)] = p.leftEdge + margin;
        high[size_t(i)] = p.rightEdge - margin;
        if (low[size_t(i)] > high[size_t(i)])
            low[size_t(i)] = high[size_t(i)] = 0.5 * (p.leftEdge + p.rightEdge);
    }
    auto point = [&](int i) {
        const PathNode& p = path->mainNodes[i];
        const Vec2d c = Centre(p), a = Across(p);
        return Vec2d{c.x + a.x * offset[size_t(i)], c.y + a.y * offset[size_t(i)]};
    };
    for (int stride : kStrides) {
        if (stride * 4 > n) continue;
        for (int sweep = 0; sweep < kSweeps; ++sweep) {
            for (int i = 0; i < n; ++i) {
                int pi = i - stride, xi = i + stride;
                if (closed) {
                    pi = (pi + n) % n;
                    xi = xi % n;
                } else if (pi < 0 || xi >= n) {
                    continue;
                }
                const Vec2d p = point(pi), x = point(xi);
                const Vec2d m = {(p.x + x.x) * 0.5, (p.y + x.y) * 0.5};
                const PathNode& node = path->mainNodes[i];
                const Vec2d c = Centre(node), a = Across(node);
                double o = (m.x - c.x) * a.x + (m.y - c.y) * a.y;
                if (o < low[size_t(i)]) o = low[size_t(i)];
                if (o > high[size_t(i)]) o = high[size_t(i)];
                offset[size_t(i)] = o;
            }
        }
    }
    return offset;
}

// The line's heading at node i relative to the path's direction there.
double HeadingAt(const TrackPath* path, const std::vector<double>& offset, int i, bool closed) {
    const int n = path->mainCount;
    int pi = i - 1, xi = i + 1;
    if (closed) {
        pi = (pi + n) % n;
        xi %= n;
    } else {
        if (pi < 0) pi = 0;
        if (xi >= n) xi = n - 1;
    }
    auto point = [&](int k) {
        const PathNode& p = path->mainNodes[k];
        const Vec2d c = Centre(p), a = Across(p);
        return Vec2d{c.x + a.x * offset[size_t(k)], c.y + a.y * offset[size_t(k)]};
    };
    const Vec2d p = point(pi), x = point(xi);
    const Vec2d t = {x.x - p.x, x.y - p.y};
    const Vec3f& d = path->mainNodes[i].direction;
    return std::atan2(d.x * t.y - d.y * t.x, d.x * t.x + d.y * t.y);
}

struct KeyPoint {
    int32_t start, end;
    float angle, offset;
};

std::vector<KeyPoint> KeyPoints(const TrackPath* path, const std::vector<double>& offset) {
    const int n = path->mainCount;
    const bool closed = (path->flags & PATH_CLOSED_LAP) != 0;
    std::vector<KeyPoint> keys;
    for (int start = 0; start < (closed ? n : n - 1); start += kKeyStep) {
        int end = start + kKeyStep;
        if (end >= n) end = closed ? 0 : n - 1;
        // A last span shorter than half a step joins the one before it.
        if (closed && end == 0 && n - start < kKeyStep / 2 && !keys.empty()) {
            keys.back().end = 0;
            keys.back().angle = float(HeadingAt(path, offset, 0, closed));
            keys.back().offset = float(offset[0]);
            break;
        }
        keys.push_back({start, end, float(HeadingAt(path, offset, end, closed)), float(offset[size_t(end)])});
    }
    return keys;
}

struct Figures {
    float fuelPerLap, lapTime, tank;
    uint8_t rearWing, frontWing;
    uint16_t finalDrive;
};

bool WriteKnowledgeFile(const char* name, const Figures& f, int32_t nodeCount,
                        const std::vector<KeyPoint>& keys) {
    DataFile out;
    if (!out.CreateWriteSafe(nullptr, name, KNOWLEDGE_MAGIC, KNOWLEDGE_VERSION)) return false;
    out.WriteByte(f.rearWing);  // setup bytes A and B: the built-in setup's wings
    out.WriteByte(f.frontWing);
    out.WriteByte(0);
    out.WriteByte(0);
    out.WriteShort(f.finalDrive);  // setup word: its final drive
    out.WriteShort(0);
    out.WriteFloat(f.fuelPerLap);
    out.WriteFloat(0.0f);
    out.WriteFloat(f.lapTime);
    out.WriteFloat(f.tank);
    out.WriteShort(nodeCount);
    out.WriteShort(int32_t(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        out.WriteShort(int32_t(i));
        out.WriteShort(0);
        out.WriteByte(0);  // tangent scales: 100 %
        out.WriteByte(0);
        out.WriteShort(0);
        out.WriteInt(keys[i].start);
        out.WriteInt(keys[i].end);
        out.WriteFloat(keys[i].angle);
        out.WriteFloat(keys[i].offset);
    }
    return out.Close();
}

// Fits the key points as the program does, plans the car's speeds on them
// and gives the lap time and the fuel the lap takes: the engine's work over
// the lap at the throttle the live plan holds at each node (its share of the
// engine's power), burnt as the car burns it; false when the line does not
// fit.
bool PlanLap(const TrackPath* path, const std::vector<KeyPoint>& keys, const KnowledgeCar& car,
             float* lapTime, float* lapFuel) {
    CarKnowledge k;
    std::memset(static_cast<void*>(&k), 0, sizeof k);
    k.spanCount = int32_t(keys.size());
    k.spans = static_cast<LineSpan*>(std::calloc(keys.size(), sizeof(LineSpan)));
    for (size_t i = 0; i < keys.size(); ++i) {
        k.spans[i].keyId = uint16_t(i);
        k.spans[i].startNode = keys[i].start;
        k.spans[i].endNode = keys[i].end;
        k.spans[i].endAngle = keys[i].angle;
        k.spans[i].endOffset = keys[i].offset;
    }
    k.nodeCount = path->mainCount;
    const bool closed = (path->flags & PATH_CLOSED_LAP) != 0;
    if (!k.FitToPath(path, car.halfWidth)) {
        k.Clear();
        return false;
    }
    k.car = &car;
    k.UpdateFromCar();
    // The live plan also limits acceleration by the engine and the tyres.
    k.PlanSpeeds(true, 1.0f, -1, closed, nullptr);
    double time = 0.0, work = 0.0;
    for (int32_t i = 0; i < (closed ? k.nodeCount : k.nodeCount - 1); ++i) {
        const LineNode& a = k.nodes[i];
        const LineNode& b = k.nodes[(i + 1) % k.nodeCount];
        const double v = 0.5 * (double(a.speed) + double(b.speed));
        if (!(v > 0.0)) continue;
        const double dt = a.length / v;
        time += dt;
        work += a.throttleLevel / 255.0 * double(car.engineMaxForce) * dt;
    }
    k.Clear();
    *lapTime = float(time);
    *lapFuel = float(work * double(ENGINE_FUEL_PER_JOULE));
    return true;
}

}  // namespace

bool WriteKnowledgeContent() {
    InitVehicleClasses();
    InitGripTable();
    BuildSinCosTables();
    if (!plat::MakeDirectory("data/knw")) {
        std::fprintf(stderr, "knowledge: cannot create data/knw\n");
        return false;
    }
    const int32_t graphics = GraphicsEnabled;
    GraphicsEnabled = 0;
    bool ok = true;
    for (const TrackTableEntry& track : TrackTable) {
        if (!track.name[0]) continue;
        for (int config = 1; config <= track.configurationCount && ok; ++config) {
            World* world = new World();
            if (world->OpenWorldFile(track.name, track.code, 1, config, 0, 0) != 1) {
                std::fprintf(stderr, "knowledge: cannot open %s configuration %d\n", track.name, config);
                delete world;
                ok = false;
                break;
            }
            int steps = 0;
            while (!world->LoadStep() && ++steps < 100000) {}
            const TrackPath* path = PathWorldRoutePath();
            if (!path || path->mainCount <= 0 || path->mainCount > PATH_MAX_NODES) {
                std::fprintf(stderr, "knowledge: %s configuration %d has no route path\n", track.name,
                             config);
                delete world;
                ok = false;
                break;
            }
            for (int index = 0; index < CAR_MODEL_COUNT && ok; ++index) {
                const char* code = CarCode(index);
                CarFigures t;
                if (!ReadCarFigures(code, &t)) {
                    std::fprintf(stderr, "knowledge: the car %s cannot be read\n", code);
                    ok = false;
                    break;
                }
                KnowledgeCar car;
                MakeKnowledgeCar(&car, t.mass, t.tyreType, t.topSpeed, t.halfWidth, t.wheelbase, t.downforce,
                                 t.driveLayout);
                car.tankCapacity = t.tank;
                car.engineMaxForce = t.power;
                car.dragCoefficient = t.power / (t.topSpeed * t.topSpeed * t.topSpeed);
                const std::vector<double> offset = RelaxedLine(path, double(t.halfWidth) + kEdgeMargin);
                const std::vector<KeyPoint> keys = KeyPoints(path, offset);
                Figures f;
                if (!PlanLap(path, keys, car, &f.lapTime, &f.fuelPerLap)) {
                    std::fprintf(stderr, "knowledge: the line of %s does not fit %s %d\n", code, track.name,
                                 config);
                    ok = false;
                    break;
                }
                f.tank = t.tank;
                f.rearWing = t.rearWing;
                f.frontWing = t.frontWing;
                f.finalDrive = t.finalDrive;
                char name[64];
                std::snprintf(name, sizeof name, "data/knw/%s_%s%d.knw", code, track.code, config);
                if (!WriteKnowledgeFile(name, f, path->mainCount, keys)) {
                    std::fprintf(stderr, "knowledge: cannot write %s\n", name);
                    ok = false;
                    break;
                }
            }
            delete world;
        }
    }
    GraphicsEnabled = graphics;
    return ok;
}

}  // namespace content
