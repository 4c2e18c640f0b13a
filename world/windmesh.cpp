// The wind sphere and the wind-swayed trees grown from their seeds.
#include "world/windmesh.h"

#include <cmath>

#include "base/colour.h"
#include "base/fixmath.h"
#include "base/view.h"
#include "world/drawing.h"
#include "world/sceneryobjects.h"
#include "world/services.h"
#include "world/world.h"

WindSphereRecord WindSphere = [] {
    WindSphereRecord s{};
    return s;
}();

uint16_t SecondSharedRandom = 0;

uint16_t NextSecondSharedRandom() {
    SecondSharedRandom = static_cast<uint16_t>((SecondSharedRandom * 5u + 1u) & 0xFFFFu);
    return SecondSharedRandom;
}

namespace {

constexpr float SPHERE_SPRING = 2.0f;   // pull back to the rest place per unit offset
constexpr float SPHERE_WIND = 0.003f;   // push of the wind per (m/s)^2 across the point
constexpr float SPHERE_DAMPING = 0.5f;  // per unit velocity
constexpr float SPHERE_STEP = 0.01f;    // s
constexpr int SPHERE_MAX_STEPS = 4;
constexpr float LEAF_SHRINK = 0.7937f;  // the inverse cube root of 2, per level

bool g_restMade = false;

void MakeRest() {
    const double pi = std::acos(-1.0);
    for (int r = 0; r < WIND_SPHERE_RINGS; r++) {
        const double polar = r * pi / 15.0;
        for (int c = 0; c < WIND_SPHERE_COLUMNS; c++) {
            const double a = c * 2.0 * pi / 24.0;
            WindSpherePoint& p = WindSphere.points[r][c];
            p.rest = FixVec{RoundToInt32(float(std::cos(a) * std::sin(polar) * 65536.0)),
                            RoundToInt32(float(std::sin(a) * std::sin(polar) * 65536.0)),
                            RoundToInt32(float(std::cos(polar) * 65536.0))};
        }
    }
    g_restMade = true;
}

// The tree's own sequence.
struct TreeRandom {
    uint32_t x;
    uint32_t Next() {
        x = (x * 5u + 1u) & 0xFFFFu;
        return x;
    }
};

int ColumnDistance(int a, int b) {
    int d = a > b ? a - b : b - a;
    return d > WIND_SPHERE_COLUMNS / 2 ? WIND_SPHERE_COLUMNS - d : d;
}

FixVec AddScaled(const FixVec& p, const FixVec& dir, float metres) {
    return FixVec{WrapAdd(p.x, RoundToInt32(dir.x * metres)), WrapAdd(p.y, RoundToInt32(dir.y * metres)),
                  WrapAdd(p.z, RoundToInt32(dir.z * metres))};
}

// Scratch of the growth at draw time (the main thread's; nothing allocated
// while a frame draws).
TreeShape g_shape;

}  // namespace

void WindMesh::Reset() {
    if (!g_restMade) MakeRest();
    for (auto& ring : WindSphere.points) {
        for (WindSpherePoint& p : ring) {
            p.current = p.direction = p.rest;
            p.velocity = Vec3f{0.0f, 0.0f, 0.0f};
        }
    }
}

void WindMesh::Step(int32_t scaledFrameMs) {
    if (!g_restMade) Reset();
    int n = scaledFrameMs / 10;
    if (n < 1) n = 1;
    if (n > SPHERE_MAX_STEPS) n = SPHERE_MAX_STEPS;
    const Vec3f wind = CurrentWorld ? CurrentWorld->windVector : Vec3f{0.0f, 0.0f, 0.0f};
    for (int step = 0; step < n; step++) {
        for (auto& ring : WindSphere.points) {
            for (WindSpherePoint& p : ring) {
                const float across =
                    std::fabs(p.direction.x / 65536.0f * wind.x + p.direction.y / 65536.0f * wind.y);
                const float push = SPHERE_WIND * across;
                const float f[3] = {SPHERE_SPRING * (p.rest.x - p.current.x) / 65536.0f + push * wind.x -
                                        SPHERE_DAMPING * p.velocity.x,
                                    SPHERE_SPRING * (p.rest.y - p.current.y) / 65536.0f + push * wind.y -
                                        SPHERE_DAMPING * p.velocity.y,
                                    SPHERE_SPRING * (p.rest.z - p.current.z) / 65536.0f + push * wind.z -
                                        SPHERE_DAMPING * p.velocity.z};
                p.velocity.x += SPHERE_STEP * f[0];
                p.velocity.y += SPHERE_STEP * f[1];
                p.velocity.z += SPHERE_STEP * f[2];
                p.current.x = WrapAdd(p.current.x, RoundToInt32(SPHERE_STEP * p.velocity.x * 65536.0f));
                p.current.y = WrapAdd(p.current.y, RoundToInt32(SPHERE_STEP * p.velocity.y * 65536.0f));
                p.current.z = WrapAdd(p.current.z, RoundToInt32(SPHERE_STEP * p.velocity.z * 65536.0f));
                // A point at its rest place keeps the rest direction exactly: the
                // rounding of a new normalisation would move trees in still air.
                if (p.current.x == p.rest.x && p.current.y == p.rest.y && p.current.z == p.rest.z)
                    p.direction = p.rest;
                else
                    FixVec::NormaliseTo(&p.current, &p.direction);
            }
        }
    }
}

void WindMesh::PrepareFrames() {
    if (!g_restMade) Reset();
    // The leaf quads face the camera: each point's frame holds the view's
    // across and up axes (16.16) for the clumps along it.
    const ViewFrustum& f = CurrentViewFrustum;
    for (auto& ring : WindSphere.points) {
        for (WindSpherePoint& p : ring) {
            p.viewFrame[6] = p.direction.x;
            p.viewFrame[7] = p.direction.y;
            p.viewFrame[8] = p.direction.z;
            for (int a = 0; a < 3; a++) {
                p.viewFrame[a] = f.rotation.m[0][a];
                p.viewFrame[3 + a] = f.rotation.m[1][a];
            }
        }
    }
}

// ---- The trees --------------------------------------------------------------------

int32_t WindMeshObject::EffectiveLeafCount() const {
    int32_t n = leafCount < 1 ? 1 : leafCount > TREE_MAX_LEAVES ? TREE_MAX_LEAVES : leafCount;
    int32_t p = 1;
    while (p * 2 <= n) p *= 2;
    return p;
}

int32_t WindMeshObject::EffectiveSpread() const {
    return spread < 0 ? 0 : spread > TREE_MAX_SPREAD ? TREE_MAX_SPREAD : spread;
}

void WindMeshObject::Grow(TreeShape* shape) const {
    if (!g_restMade) WindMesh::Reset();
    const int32_t leaves = EffectiveLeafCount();
    const int32_t s = EffectiveSpread();
    const uint32_t span = uint32_t(2 * s + 1);
    int32_t levelCount = 0;
    for (int32_t n = leaves; n > 1; n >>= 1) levelCount++;
    shape->leafCount = leaves;
    shape->levels = levelCount;
    shape->nodeCount = 2 * leaves - 1;
    TreeRandom rnd{static_cast<uint32_t>(seed) & 0xFFFFu};
    const FixVec foot{x, y, RoundToInt32(baseHeight * 65536.0f)};

    TreeNode& trunk = shape->nodes[0];
    trunk = TreeNode{};
    trunk.end = AddScaled(foot, WindSphere.points[0][0].direction, trunkHeight);
    float levelLength = trunkHeight;
    int level = 0;
    for (int32_t k = 1; k < shape->nodeCount; k++) {
        TreeNode& node = shape->nodes[k];
        node = TreeNode{};
        const TreeNode& parent = shape->nodes[(k - 1) / 2];
        int nodeLevel = 0;
        for (int32_t v = k + 1; v > 1; v >>= 1) nodeLevel++;
        if (nodeLevel != level) {
            level = nodeLevel;
            levelLength *= branchFactor;
        }
        node.level = static_cast<uint8_t>(nodeLevel);
        const bool second = (k % 2) == 0;
        for (int attempt = 0; attempt < TREE_SIBLING_TRIES; attempt++) {
            int column = int(parent.column) + int(rnd.Next() % span) - s;
            int ring = int(parent.ring) + int(rnd.Next() % span) - s;
            column = ((column % WIND_SPHERE_COLUMNS) + WIND_SPHERE_COLUMNS) % WIND_SPHERE_COLUMNS;
            if (ring < 0) {
                ring = -ring;
                column = (column + 12) % WIND_SPHERE_COLUMNS;
            } else if (ring >= WIND_SPHERE_RINGS) {
                ring = 31 - ring;
                column = (column + 12) % WIND_SPHERE_COLUMNS;
            }
            node.ring = static_cast<uint8_t>(ring);
            node.column = static_cast<uint8_t>(column);
            if (!second) break;
            const TreeNode& sibling = shape->nodes[k - 1];
            const int rings = ring > sibling.ring ? ring - sibling.ring : sibling.ring - ring;
            if (rings >= 2 || ColumnDistance(column, sibling.column) >= 2) break;
        }
        float length = levelLength;
        if (treeFlags & 2) length *= float((rnd.Next() & 7) + 7) / 14.0f;
        node.end = AddScaled(parent.end, WindSphere.points[node.ring][node.column].direction, length);
    }

    // The leaf clumps at the branch ends (the last level).
    float size = leafSize, halfHeight = leafHeight / 2.0f;
    int leafLevel = -1;
    const int ring = leafRing < 0 ? 0 : leafRing >= WIND_SPHERE_RINGS ? WIND_SPHERE_RINGS - 1 : leafRing;
    for (int32_t k = leaves - 1; k < shape->nodeCount; k++) {
        TreeNode& node = shape->nodes[k];
        if (leafLevel >= 0 && node.level != leafLevel) {
            size *= LEAF_SHRINK;
            halfHeight *= LEAF_SHRINK;
        }
        leafLevel = node.level;
        node.hasLeaf = 1;
        node.leafDirection = (treeFlags & 1) ? WindSphere.points[ring][node.column].direction
                                             : WindSphere.points[node.ring][node.column].direction;
        node.leafCentre = AddScaled(node.end, node.leafDirection, size / 2.0f);
        node.leafExtent =
            IntLength2D(RoundToInt32(halfHeight * 65536.0f), RoundToInt32(size / 2.0f * 65536.0f));
    }
}

void WindMeshObject::GrowTree(int measure) {
    Grow(&g_shape);
    const TreeShape& t = g_shape;
    const FixVec foot{x, y, RoundToInt32(baseHeight * 65536.0f)};
    if (measure == 0) {
        int64_t lo[3] = {foot.x, foot.y, foot.z}, hi[3] = {foot.x, foot.y, foot.z};
        for (int32_t k = 0; k < t.nodeCount; k++) {
            const TreeNode& n = t.nodes[k];
            if (!n.hasLeaf) continue;
            const int64_t c[3] = {n.leafCentre.x, n.leafCentre.y, n.leafCentre.z};
            for (int a = 0; a < 3; a++) {
                if (c[a] - n.leafExtent < lo[a]) lo[a] = c[a] - n.leafExtent;
                if (c[a] + n.leafExtent > hi[a]) hi[a] = c[a] + n.leafExtent;
            }
        }
        centreX = static_cast<int32_t>((lo[0] + hi[0]) / 2);
        centreY = static_cast<int32_t>((lo[1] + hi[1]) / 2);
        centreZ = static_cast<int32_t>((lo[2] + hi[2]) / 2);
        return;
    }
    const FixVec centre{centreX, centreY, centreZ};
    double r = FixVec::DistanceMetres(&centre, &foot);
    for (int32_t k = 0; k < t.nodeCount; k++) {
        const TreeNode& n = t.nodes[k];
        if (!n.hasLeaf) continue;
        const double d = FixVec::DistanceMetres(&centre, &n.leafCentre) + n.leafExtent / 65536.0;
        if (d > r) r = d;
    }
    radius = RoundToInt32(static_cast<float>(r * 65536.0));
}

void WindMeshObject::ComputeBounds() {
    boundXMin = boundXMax = x;
    boundYMin = boundYMax = y;
    levels = 0;
    for (int32_t n = EffectiveLeafCount(); n > 1; n >>= 1) levels++;
    if (cellRadius) {
        const int32_t r = RoundToInt32(trunkRadius * 100.0f);
        cellRadius = static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
    }
    GrowTree(0);
    GrowTree(1);
    flags |= WOF_BOUNDS_SET;
}

void WindMeshObject::Draw(int32_t cx, int32_t cy, int32_t cz) {
    if (WorldTreesOff()) return;
    if (!WorldDraw.treeFramesPrepared) {
        WindMesh::PrepareFrames();
        WorldDraw.treeFramesPrepared = true;
    }
    const double d = std::sqrt(double(cx) * cx + double(cy) * cy + double(cz) * cz) - radius;
    const FixVec centre{centreX, centreY, centreZ};
    AddSortedObject(d > 0 ? RoundToInt32(static_cast<float>(d)) : 0, static_cast<SortedDrawer*>(this),
                    SORTED_OTHER, radius, &centre);
    if (trunkHeight > 0.005f && CurrentWorld) CurrentWorld->AddToFrameDrawList(this);
}

void WindMeshObject::DrawPass2() {
    Grow(&g_shape);
    const TreeShape& t = g_shape;
    const Camera* cam = CurrentCamera;
    const FixVec eye = cam ? cam->position : FixVec{0, 0, 0};
    const FixVec foot{x, y, RoundToInt32(baseHeight * 65536.0f)};
    // Four vertices and two triangles a node, in batches of the engine's room.
    const int perBatch = 1024;
    int inBatch = perBatch;
    for (int32_t k = 0; k < t.nodeCount; k++) {
        if (inBatch == perBatch) {
            if (k) EngineWorldBatchFlush();
            if (!EngineWorldBatchBegin(nullptr, 4 * perBatch, 2 * perBatch)) return;
            inBatch = 0;
        }
        inBatch++;
        const TreeNode& n = t.nodes[k];
        const FixVec from = k ? t.nodes[(k - 1) / 2].end : foot;
        // Narrower with every level: half the width at each.
        const float half = trunkRadius / float(1 << (n.level < 16 ? n.level : 16));
        const FixVec dir = WindSphere.points[n.ring][n.column].direction;
        const FixVec side{RoundToInt32(-dir.y * half), RoundToInt32(dir.x * half), 0};
        const FixVec normal{-dir.y, dir.x, 0};
        const uint32_t colour = LightVertexWorld(normal, trunkColour);
        auto v = [&](const FixVec& p, int sign, float vv) {
            return EngineWorldBatchVertex(float(int64_t(p.x) + sign * side.x - eye.x) / 65536.0f,
                                          float(int64_t(p.y) + sign * side.y - eye.y) / 65536.0f,
                                          float(int64_t(p.z) - eye.z) / 65536.0f, sign > 0 ? 1.0f : 0.0f, vv,
                                          colour);
        };
        const int a = v(from, -1, 0), b = v(from, 1, 0), c = v(n.end, 1, 1), d = v(n.end, -1, 1);
        EngineWorldBatchTriangle(a, b, c);
        EngineWorldBatchTriangle(c, d, a);
    }
    EngineWorldBatchFlush();
}

void WindMeshObject::DrawSorted() {
    Grow(&g_shape);
    const TreeShape& t = g_shape;
    const Camera* cam = CurrentCamera;
    const FixVec eye = cam ? cam->position : FixVec{0, 0, 0};
    const int32_t(*axes)[3] = CurrentViewFrustum.rotation.m;
    if (!EngineWorldBatchBegin(nullptr, 4 * t.leafCount, 2 * t.leafCount)) return;
    const FixVec up{0, 0, 65536};
    const uint32_t colour = LightVertexWorld(up, leafColour);
    for (int32_t k = 0; k < t.nodeCount; k++) {
        const TreeNode& n = t.nodes[k];
        if (!n.hasLeaf) continue;
        const float e = n.leafExtent / 65536.0f;
        const float cx = float(int64_t(n.leafCentre.x) - eye.x) / 65536.0f;
        const float cy = float(int64_t(n.leafCentre.y) - eye.y) / 65536.0f;
        const float cz = float(int64_t(n.leafCentre.z) - eye.z) / 65536.0f;
        int idx[4];
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int q = 0; q < 4; q++) {
            const float a = corners[q][0] * e, b = corners[q][1] * e;
            idx[q] = EngineWorldBatchVertex(cx + (a * axes[0][0] + b * axes[1][0]) / 65536.0f,
                                            cy + (a * axes[0][1] + b * axes[1][1]) / 65536.0f,
                                            cz + (a * axes[0][2] + b * axes[1][2]) / 65536.0f,
                                            corners[q][0] > 0 ? 1.0f : 0.0f, corners[q][1] > 0 ? 1.0f : 0.0f,
                                            colour);
        }
        EngineWorldBatchTriangle(idx[0], idx[1], idx[2]);
        EngineWorldBatchTriangle(idx[2], idx[3], idx[0]);
    }
    EngineWorldBatchFlush();
}
