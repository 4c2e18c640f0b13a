#pragma once
// A small hand-made world in memory for the path tests: configurations
// whose paths are laid in code, and a flat ground object at z = 0 whose
// surface carries timing marks and materials over given ranges of y.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "car/physics.h"
#include "world/material.h"
#include "world/path.h"
#include "world/world.h"
#include "world/worldobject.h"

namespace pathfix {

constexpr int32_t M = 65536;

// A stretch of the ground (y from y0 to y1 metres, all x) with a timing code
// (reported while the lap-timing set-up probes) and a surface type.
struct GroundBand {
    float y0, y1;
    uint32_t code;
    uint8_t surfaceType;
    float x0 = -1e9f, x1 = 1e9f;  // and x within this range
};

class FlatGround : public WorldObject {
public:
    FlatGround() {
        x = y = 0;
        boundXMin = boundYMin = -30000 * M;
        boundXMax = boundYMax = 30000 * M;
        for (int i = 0; i < 17; ++i) {
            std::memset(&materials[i], 0, sizeof materials[i]);
            materials[i].kind = uint8_t(i);
        }
    }
    bool Read(DataFile*, int32_t) override { return true; }
    void GetPosition(FixVec* p, float* h) override { GetPositionOnly(p, h); }
    void SetPosition(const FixVec* p, float) override { SetPositionOnly(p); }
    int GetType() override { return WOT_SHAPE_MESH; }
    void ComputeBounds() override {}
    bool IsStaticCollider() override { return true; }

    // The plane z = height; the segment runs from end - ray to end.
    int RayCast(const FixVec* end, const FixVec* ray, RayHit* hit, uint32_t*, int32_t*, int32_t*) override {
        const int64_t startZ = int64_t(end->z) - ray->z;
        if (!(startZ >= height && end->z <= height) || ray->z == 0) return 0;
        const int32_t parameter = int32_t((int64_t(height) - end->z) * 65536 / -int64_t(ray->z));
        if (parameter <= hit->parameter && hit->parameter != 0) return 0;
        hit->parameter = parameter > 0 ? parameter : 1;
        hit->hitPoint = {end->x, end->y, height};
        hit->normal = {0.0f, 0.0f, 1.0f};
        hit->tag = 0;
        hit->material = &materials[0];
        const float xMetres = float(end->x) / 65536.0f, yMetres = float(end->y) / 65536.0f;
        for (const GroundBand& b : bands) {
            if (yMetres < b.y0 || yMetres >= b.y1 || xMetres < b.x0 || xMetres >= b.x1) continue;
            if (TimingQueryMask) hit->tag = b.code;
            hit->material = &materials[b.surfaceType];
        }
        return 1;
    }

    int32_t height = 0;
    std::vector<GroundBand> bands;
    TrackMaterial materials[17];
};

// Nodes along +y from y = 0, step metres apart, 10 m wide limits, 12 m
// road edges.
inline void LayStraight(TrackPath* path, int count, float step, uint32_t flags) {
    path->Clear();
    path->flags = flags;
    path->mainCount = count;
    path->mainNodes = new PathNode[size_t(count)];
    for (int i = 0; i < count; ++i) {
        PathNode& n = path->mainNodes[i];
        n.y = int32_t(float(i) * step * 65536.0f);
        n.direction = {0.0f, 1.0f, 0.0f};
        n.leftLimit = -5.0f;
        n.rightLimit = 5.0f;
        n.leftEdge = -6.0f;
        n.rightEdge = 6.0f;
    }
}

// Nodes round a circle of radius r metres about the origin, counter-
// clockwise from (r, 0), as a closed lap.
inline void LayCircle(TrackPath* path, int count, float r, uint32_t flags) {
    path->Clear();
    path->flags = flags | PATH_CLOSED_LAP;
    path->mainCount = count;
    path->mainNodes = new PathNode[size_t(count)];
    for (int i = 0; i < count; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / count;
        PathNode& n = path->mainNodes[i];
        n.x = int32_t(std::lrint(r * std::cos(a) * 65536.0));
        n.y = int32_t(std::lrint(r * std::sin(a) * 65536.0));
        n.direction = {float(-std::sin(a)), float(std::cos(a)), 0.0f};
        n.leftLimit = -4.0f;
        n.rightLimit = 4.0f;
        n.leftEdge = -5.0f;
        n.rightEdge = 5.0f;
    }
}

// The world: configurations with empty paths, configuration 1 current,
// made the current world; freed with the fixture.
class TestWorld {
public:
    explicit TestWorld(int configurations) {
        world = new World();
        std::memcpy(world->shortName, "TW", 3);
        world->configurationCount = configurations;
        world->configurations =
            static_cast<WorldConfiguration*>(std::calloc(size_t(configurations), sizeof(WorldConfiguration)));
        for (int i = 0; i < configurations; ++i) world->configurations[i].path = new TrackPath();
        world->configuration = 1;
        CurrentWorld = world;
    }
    ~TestWorld() {
        delete world;
        CurrentWorld = nullptr;
    }
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    TrackPath* Path(int configuration) { return world->configurations[configuration - 1].path; }
    // Configuration c current; its path also the route path and, when it is
    // a closed lap, the lap path.
    void Select(int configuration, bool route) {
        world->configuration = configuration;
        world->currentPath = Path(configuration);
        world->routePath = route ? world->currentPath : nullptr;
        world->lapPath = (world->currentPath->flags & PATH_CLOSED_LAP) ? world->currentPath : nullptr;
    }
    // The ground, entered into static cells over its whole extent (the ray
    // queries look only into the cells).
    FlatGround* AddGround() {
        FlatGround* g = new FlatGround();
        world->AppendObject(g);
        world->gridOrigin[0] = world->gridOrigin[1] = -30000 * M;
        world->cellSize[0] = world->cellSize[1] = 60000 / WORLD_GRID_SIZE * M;
        world->gridFarCorner[0] = world->gridFarCorner[1] = 30000 * M;
        world->BuildStaticCells();
        return g;
    }

    World* world;
};

}  // namespace pathfix
