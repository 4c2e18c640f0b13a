// Cloth objects (flags and banners): the spring simulation of their nodes in
// gravity and wind, and their drawing; and the speed zones' limit decision.
#include <cmath>

#include "base/colour.h"
#include "base/fixmath.h"
#include "world/drawing.h"
#include "world/material.h"
#include "world/sceneryobjects.h"
#include "world/services.h"
#include "world/world.h"

namespace {

constexpr float CLOTH_STEP = 0.01f;         // s, one race step
constexpr int CLOTH_MAX_STEPS = 4;          // steps caught up at most per draw
constexpr float CLOTH_STIFFNESS = 6000.0f;  // spring constant per kg of node mass
constexpr float CLOTH_DAMPING = 2.0f;       // velocity damping per kg
constexpr float CLOTH_COMPRESSED = 8.0f;    // a compressed spring pushes this much more weakly
constexpr float CLOTH_WIND = 10.0f;         // wind force per kg for a unit wind along the normal
constexpr float CLOTH_DEFAULT_GRAVITY = -9.81f;

Vec3f Sub(const ClothNode& b, const ClothNode& a) {
    return Vec3f{static_cast<float>(int64_t(b.position[0]) - a.position[0]) / 65536.0f,
                 static_cast<float>(int64_t(b.position[1]) - a.position[1]) / 65536.0f,
                 static_cast<float>(int64_t(b.position[2]) - a.position[2]) / 65536.0f};
}

Vec3f Cross(const Vec3f& a, const Vec3f& b) {
    return Vec3f{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void Spring(ClothNode& a, ClothNode& b, float rest, float k) {
    const Vec3f d = Sub(b, a);
    const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(n > 0.0f)) return;  // two nodes in one place: no direction to pull along
    float stretch = n - rest;
    if (stretch > rest / 2.0f) stretch = rest / 2.0f;
    if (stretch < -rest / 2.0f) stretch = -rest / 2.0f;
    float f = stretch * k;
    if (n < rest) f /= CLOTH_COMPRESSED;
    const float s = f / n;
    a.force.x += d.x * s;
    a.force.y += d.y * s;
    a.force.z += d.z * s;
    b.force.x -= d.x * s;
    b.force.y -= d.y * s;
    b.force.z -= d.z * s;
}

}  // namespace

uint8_t ChainObject::StepByte() { return static_cast<uint8_t>(RaceStepCounter(CurrentRaceSession()) & 0xFF); }

void ChainObject::Draw(int32_t, int32_t, int32_t) {
    if (WorldClothsOff()) return;
    const uint8_t now = StepByte();
    const int k = static_cast<uint8_t>(now - simulationCounter);
    if (k) {
        Simulate(k);
        simulationCounter = now;
    }
    if (CurrentWorld) CurrentWorld->AddToFrameDrawList(this);
}

void ChainObject::Simulate(int k) {
    if (k > CLOTH_MAX_STEPS) k = CLOTH_MAX_STEPS;
    if (k < 0) k = 0;
    const float m = width * height / 32.0f;
    const float K = CLOTH_STIFFNESS * m;
    const float D = CLOTH_DAMPING * m;
    const float g = CurrentWorld ? CurrentWorld->gravity : CLOTH_DEFAULT_GRAVITY;
    const Vec3f wind = CurrentWorld ? CurrentWorld->windVector : Vec3f{0.0f, 0.0f, 0.0f};
    const float dx = width / 4.0f, dz = height / 3.0f;
    const float e = std::sqrt(dx * dx + dz * dz) / 2.0f;
    auto G = [&](int j, int i) -> ClothNode& { return nodes[j * 5 + i]; };
    auto C = [&](int j, int i) -> ClothNode& { return nodes[20 + j * 4 + i]; };
    for (int step = 0; step < k; step++) {
        for (int i = 1; i <= 4; i++) Spring(G(0, i - 1), G(0, i), dx, K);
        for (int j = 1; j <= 3; j++) {
            for (int i = 1; i <= 4; i++) {
                Spring(G(j, i - 1), G(j, i), dx, K);
                Spring(G(j, i), G(j - 1, i), dz, K);
                ClothNode& c = C(j - 1, i - 1);
                Spring(G(j, i), c, e, K);
                Spring(G(j, i - 1), c, e, K);
                Spring(G(j - 1, i), c, e, K);
                Spring(G(j - 1, i - 1), c, e, K);
                // The cell's centre normal: the cross product of its diagonals,
                // facing the same side as the grid normals.
                const Vec3f n = Cross(Sub(G(j, i - 1), G(j - 1, i)), Sub(G(j, i), G(j - 1, i - 1)));
                const float s = 0.25f / (e * e);
                c.normal = Vec3f{n.x * s, n.y * s, n.z * s};
            }
        }
        // Grid normals: the vector down to the next row crossed with the one
        // along the row (both sides in the inner columns, halved).
        for (int j = 0; j < 4; j++) {
            for (int i = 0; i < 5; i++) {
                const int jd = j < 3 ? j + 1 : j, ju = j < 3 ? j : j - 1;
                const Vec3f down = Sub(G(jd, i), G(ju, i));
                const int il = i > 0 ? i - 1 : i, ir = i < 4 ? i + 1 : i;
                const Vec3f along = Sub(G(j, ir), G(j, il));
                const Vec3f n = Cross(down, along);
                const float s = (ir - il == 2) ? 0.5f / (dx * dz) : 1.0f / (dx * dz);
                G(j, i).normal = Vec3f{n.x * s, n.y * s, n.z * s};
            }
        }
        for (ClothNode& n : nodes) {
            if (n.free) {
                const float w = (wind.x * n.normal.x + wind.y * n.normal.y + wind.z * n.normal.z) *
                                CLOTH_WIND * m;
                n.force.x -= D * n.velocity.x - w * n.normal.x;
                n.force.y -= D * n.velocity.y - w * n.normal.y;
                n.force.z -= D * n.velocity.z - w * n.normal.z;
                n.velocity.x += n.force.x * CLOTH_STEP / m;
                n.velocity.y += n.force.y * CLOTH_STEP / m;
                n.velocity.z += n.force.z * CLOTH_STEP / m;
                for (int a = 0; a < 3; a++) {
                    const float v = a == 0 ? n.velocity.x : a == 1 ? n.velocity.y : n.velocity.z;
                    n.position[a] = WrapAdd(n.position[a], RoundToInt32(v * CLOTH_STEP * 65536.0f));
                }
            }
            n.force = Vec3f{0.0f, 0.0f, g * m};
        }
    }
}

void ChainObject::DrawPass2() {
    const World* w = CurrentWorld;
    const TrackMaterial* mat = w && material < w->materialCount ? &w->materials[material] : nullptr;
    if (!EngineWorldBatchBegin(mat ? mat->texture : nullptr, 40, 48)) return;
    const Colour colour = mat ? mat->colour : Colour{255, 255, 255, 0};
    const bool mirrored = (clothFlags & 1) == 0;
    int front[20], back[20];
    for (int j = 0; j < 4; j++) {
        for (int i = 0; i < 5; i++) {
            const ClothNode& n = nodes[j * 5 + i];
            const float u = i / 4.0f, v = j / 3.0f;
            const float x = n.position[0] / 65536.0f, y = n.position[1] / 65536.0f,
                        z = n.position[2] / 65536.0f;
            const FixVec nf{RoundToInt32(n.normal.x * 65536.0f), RoundToInt32(n.normal.y * 65536.0f),
                            RoundToInt32(n.normal.z * 65536.0f)};
            const FixVec nb{-nf.x, -nf.y, -nf.z};
            front[j * 5 + i] = EngineWorldBatchVertex(x, y, z, u, v, LightVertexWorld(nf, colour));
            back[j * 5 + i] =
                EngineWorldBatchVertex(x, y, z, mirrored ? 1.0f - u : u, v, LightVertexWorld(nb, colour));
        }
    }
    for (int j = 0; j < 3; j++) {
        for (int i = 0; i < 4; i++) {
            const int a = j * 5 + i, b = a + 1, c = a + 6, d = a + 5;
            EngineWorldBatchTriangle(front[a], front[b], front[c]);
            EngineWorldBatchTriangle(front[c], front[d], front[a]);
            EngineWorldBatchTriangle(back[a], back[d], back[c]);
            EngineWorldBatchTriangle(back[c], back[b], back[a]);
        }
    }
    EngineWorldBatchFlush();
}

// ---- Speed zones ----------------------------------------------------------------

bool SpeedZoneObject::OverLimit(float speed) const {
    return speedLimit != 0 && speed * 3.6f > static_cast<float>(speedLimit);
}

uint32_t SpeedZoneFlags(const World* world, int32_t x, int32_t y, float speed, int* limitKmh) {
    if (limitKmh) *limitKmh = 255;
    if (!world) return 0;
    const SpeedZoneObject* zone = world->FindSpeedLimitZone(x, y);
    if (!zone) return 0;
    if (limitKmh) *limitKmh = zone->speedLimit;
    return SPEED_ZONE_INSIDE | (zone->OverLimit(speed) ? SPEED_ZONE_OVER_LIMIT : 0);
}
