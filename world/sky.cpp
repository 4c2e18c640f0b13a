// The sky: a textured dome of 16 rings over a top vertex and a thin horizon
// ring, built into two engine meshes and drawn around the camera.
#include <cmath>
#include <cstdio>

#include "base/colour.h"
#include "base/fixmath.h"
#include "base/options.h"
#include "world/material.h"
#include "world/services.h"

namespace Sky {

bool Suppressed = false;
bool NoDraw = false;

namespace {
Mesh* g_sky = nullptr;
Mesh* g_horizon = nullptr;
int g_builds = 0;

float Metres(int64_t v) { return static_cast<float>(v) / 65536.0f; }
int32_t FixMul(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16); }
}  // namespace

Mesh* SkyMesh() { return g_sky; }
Mesh* HorizonMesh() { return g_horizon; }
int BuildCount() { return g_builds; }

void BuildDomeGeometry(uint32_t heading, int32_t radius, int32_t height, DomeVertex* vertices,
                       uint16_t (*triangles)[3]) {
    const float pi = 3.14159265358979f;
    vertices[0] = DomeVertex{{0.0f, 0.0f, Metres(height)}, 0.5f, 0.5f};
    for (int r = 0; r < RINGS; r++) {
        const uint32_t e = static_cast<uint32_t>(r + 1) * 1024;
        const int32_t z = FixMul(height, CosTable[e & 0xFFFF]);
        const int32_t ringRadius = FixMul(radius, SinTable[e & 0xFFFF]);
        const bool even = (r % 2) == 0;
        const float rho = static_cast<float>(r + 1) / 32.0f;
        for (int k = 0; k < RING_VERTICES; k++) {
            const uint32_t a = (heading + static_cast<uint32_t>(k) * 1024 + (even ? 512 : 0)) & 0xFFFF;
            const float beta = -static_cast<float>(k) * pi / 32.0f - (even ? pi / 64.0f : 0.0f);
            DomeVertex& v = vertices[1 + r * RING_VERTICES + k];
            v.position = Vec3f{Metres(FixMul(ringRadius, CosTable[a])),
                               Metres(FixMul(ringRadius, SinTable[a])), Metres(z)};
            v.u = 0.5f - rho * std::cos(beta);
            v.v = 0.5f - rho * std::sin(beta);
        }
    }
    auto at = [](int ring, int k) {
        return static_cast<uint16_t>(1 + ring * RING_VERTICES + (k % RING_VERTICES));
    };
    int t = 0;
    for (int k = 0; k < RING_VERTICES; k++) {
        triangles[t][0] = at(0, k);
        triangles[t][1] = at(0, k + 1);
        triangles[t][2] = 0;
        t++;
    }
    for (int r = 1; r < RINGS; r++) {
        const bool even = (r % 2) == 0;
        for (int k = 0; k < RING_VERTICES; k++) {
            const uint16_t pk = at(r - 1, k), pk1 = at(r - 1, k + 1);
            const uint16_t ck = at(r, k), ck1 = at(r, k + 1);
            if (!even) {
                triangles[t][0] = pk, triangles[t][1] = ck, triangles[t][2] = ck1;
                t++;
                triangles[t][0] = ck1, triangles[t][1] = pk1, triangles[t][2] = pk;
                t++;
            } else {
                triangles[t][0] = ck, triangles[t][1] = ck1, triangles[t][2] = pk1;
                t++;
                triangles[t][0] = pk1, triangles[t][1] = pk, triangles[t][2] = ck;
                t++;
            }
        }
    }
}

void BuildHorizonGeometry(int32_t radius, int32_t height, Colour colour, HorizonVertex* vertices,
                          uint16_t (*triangles)[3]) {
    static const uint32_t kAngles[3] = {16368, 16384, 16400};
    for (int ring = 0; ring < 3; ring++) {
        const int32_t ringRadius = FixMul(radius / 2, SinTable[kAngles[ring]]);
        const int32_t z = FixMul(height, CosTable[kAngles[ring]]);
        Colour c = colour;
        c.flags = ring == 1 ? 255 : 0;  // the middle ring opaque, the outer ones clear
        for (int k = 0; k < RING_VERTICES; k++) {
            const uint32_t a = static_cast<uint32_t>(k) * 1024;
            HorizonVertex& v = vertices[ring * RING_VERTICES + k];
            v.position = Vec3f{Metres(FixMul(ringRadius, CosTable[a])),
                               Metres(FixMul(ringRadius, SinTable[a])), Metres(z)};
            v.colour = c;
        }
    }
    int t = 0;
    for (int ring = 0; ring < 2; ring++) {
        for (int k = 0; k < RING_VERTICES; k++) {
            const uint16_t a = static_cast<uint16_t>(ring * RING_VERTICES + k);
            const uint16_t b = static_cast<uint16_t>(ring * RING_VERTICES + (k + 1) % RING_VERTICES);
            const uint16_t c = static_cast<uint16_t>(a + RING_VERTICES);
            const uint16_t d = static_cast<uint16_t>(b + RING_VERTICES);
            triangles[t][0] = a, triangles[t][1] = b, triangles[t][2] = d;
            t++;
            triangles[t][0] = d, triangles[t][1] = c, triangles[t][2] = a;
            t++;
        }
    }
}

void Build(TextureHandle* texture, uint32_t heading, int32_t radius, int32_t height, Colour horizonColour) {
    if (Options.skyRes == 0) return;
    if (!texture) texture = DefaultSkyTexture();
    Release();
    static DomeVertex dome[DOME_VERTICES];
    static uint16_t domeTriangles[DOME_TRIANGLES][3];
    static HorizonVertex horizon[HORIZON_VERTICES];
    static uint16_t horizonTriangles[HORIZON_TRIANGLES][3];
    BuildDomeGeometry(heading, radius, height, dome, domeTriangles);
    BuildHorizonGeometry(radius, height, horizonColour, horizon, horizonTriangles);

    static Vec3f positions[DOME_VERTICES];
    static float uv[DOME_VERTICES][2];
    for (int i = 0; i < DOME_VERTICES; i++) {
        positions[i] = dome[i].position;
        uv[i][0] = dome[i].u;
        uv[i][1] = dome[i].v;
    }
    char name[32];
    std::snprintf(name, sizeof name, "SKY%d", g_builds);
    g_sky = CreateSkyDomeMesh(name, texture, DOME_VERTICES, positions, uv, DOME_TRIANGLES, domeTriangles);
    static Vec3f horizonPositions[HORIZON_VERTICES];
    static Colour horizonColours[HORIZON_VERTICES];
    for (int i = 0; i < HORIZON_VERTICES; i++) {
        horizonPositions[i] = horizon[i].position;
        horizonColours[i] = horizon[i].colour;
    }
    std::snprintf(name, sizeof name, "HOR%d", g_builds);
    g_horizon = CreateSkyHorizonMesh(name, HORIZON_VERTICES, horizonPositions, horizonColours,
                                     HORIZON_TRIANGLES, horizonTriangles);
    g_builds++;
}

void Release() {
    if (g_sky) DeleteMesh(g_sky);
    if (g_horizon) DeleteMesh(g_horizon);
    g_sky = g_horizon = nullptr;
}

void Forget() { g_sky = g_horizon = nullptr; }

void Draw() {
    if (Options.skyRes == 0 || !g_sky || NoDraw) return;
    DrawSkyMeshes(g_sky, g_horizon);
}

void ClearScreen(Colour colour, bool withDepth) {
    const Colour c = Options.skyRes == 0 ? ViewAmbientColour() : colour;
    const uint32_t argb = 0xFF000000u | static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 |
                          c.b;
    ClearTarget(argb, withDepth ? 3 : 1);
}

void BeginFrame(Colour colour, bool withDepth) {
    if (withDepth && !Suppressed) {
        EndFrameSync();
        NoDraw = WaitDeviceAndApplyFilter() != 0;
    }
    if (!NoDraw) ClearScreen(colour, withDepth);
}

}  // namespace Sky
