// The movable-object grid, the ray queries into one cell and the ground
// height queries, over a world of a 16 x 16 grid of 10 m cells at the origin.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "car/physics.h"
#include "car/services.h"
#include "layout_fixture.h"
#include "path_fixture.h"
#include "race/gameview.h"
#include "world/collision.h"
#include "world/layoutobject.h"
#include "world/world.h"

namespace {

constexpr int32_t M = 65536;

// A static collider that counts the casts it is asked for and answers as the
// plane z = height over its bounds.
class Slab : public pathfix::FlatGround {
public:
    Slab(float x0, float x1, float y0, float y1, float h) {
        boundXMin = int32_t(x0 * M), boundXMax = int32_t(x1 * M);
        boundYMin = int32_t(y0 * M), boundYMax = int32_t(y1 * M);
        height = int32_t(h * M);
    }
    int RayCast(const FixVec* end, const FixVec* ray, RayHit* hit, uint32_t* a, int32_t* b,
                int32_t* c) override {
        casts++;
        return FlatGround::RayCast(end, ray, hit, a, b, c);
    }
    int RayCastLegacy(const FixVec* end, const FixVec* ray, RayHit* hit, uint32_t* a, int32_t* b,
                      int32_t* c) override {
        legacyCasts++;
        return FlatGround::RayCast(end, ray, hit, a, b, c);
    }
    int casts = 0, legacyCasts = 0;
};

// A layout object whose body the test gives it, answering ray casts as the
// plane z = height over its bounds.
class Piece : public LayoutObject {
public:
    Piece(float x0, float x1, float y0, float y1, float h) : LayoutObject(0, 0), plane(x0, x1, y0, y1, h) {
        x = int32_t((x0 + x1) / 2 * M);
        y = int32_t((y0 + y1) / 2 * M);
        boundXMin = plane.boundXMin, boundXMax = plane.boundXMax;
        boundYMin = plane.boundYMin, boundYMax = plane.boundYMax;
    }
    int RayCast(const FixVec* end, const FixVec* ray, RayHit* hit, uint32_t* a, int32_t* b,
                int32_t* c) override {
        return plane.RayCast(end, ray, hit, a, b, c);
    }
    void ComputeBounds() override {}
    Slab plane;
};

class GridWorld {
public:
    GridWorld() {
        world = new World();
        CurrentWorld = world;
        world->cellSize[0] = world->cellSize[1] = 10 * M;
        world->gridFarCorner[0] = world->gridFarCorner[1] = 160 * M;
        GameViewFlags.exists = true;
        PhysicsVersion = 19;
    }
    ~GridWorld() {
        world->ResetRunTimeState();
        delete world;
        GameViewFlags.exists = false;
        PhysicsVersion = 19;
    }
    // A static slab, entered into the static cells.
    Slab* StaticSlab(float x0, float x1, float y0, float y1, float h) {
        auto* s = new Slab(x0, x1, y0, y1, h);
        world->AppendObject(s);
        world->BuildStaticCells();
        return s;
    }
    // A layout object whose body sits at (x, y) with radius r metres.
    LayoutObject* Movable(float x, float y, float r, bool dynamic, float h = 1.0f) {
        auto* s = new Piece(x - r, x + r, y - r, y + r, h);
        s->configMask = 0;  // never a static collider of the cells
        world->AppendObject(s);
        auto* body = new PhysicsObject();  // the object owns it
        body->ClearArrays();
        body->referencePosition = {int32_t(x * M), int32_t(y * M), 0};
        body->radius = r;
        body->dynamic = dynamic ? 1 : 0;
        s->body = body;
        return s;
    }
    int CellCount(int row, int column) const {
        int n = 0;
        for (int32_t at = world->grid.heads[row * 16 + column]; at >= 0; at = world->grid.pool[at].next) n++;
        return n;
    }
    World* world;
};

RayHit Down(float x, float y, float zTop, float zBottom) {
    RayHit h;
    std::memset(static_cast<void*>(&h), 0, sizeof h);
    h.end = {int32_t(x * M), int32_t(y * M), int32_t(zBottom * M)};
    h.ray = {0, 0, int32_t((zBottom - zTop) * M)};
    return h;
}

}  // namespace

TEST(CollisionGrid, CellRangesOfSquares) {
    GridWorld g;
    struct Case {
        float x, y, r;
        int ok, x0, x1, y0, y1;
    } cases[] = {
        {25, 25, 1, 1, 2, 2, 2, 2},     // inside one cell
        {30, 25, 1, 1, 2, 3, 2, 2},     // on a cell boundary: both cells
        {30, 30, 0, 1, 3, 3, 3, 3},     // a point on the corner belongs to the cell it starts
        {-3, 155, 5, 1, 0, 0, 15, 15},  // partly outside: clamped to the border cells
        {-20, 50, 5, 0, 0, 0, 0, 0},    // wholly outside
        {170, 50, 5, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int x0, x1, y0, y1;
        EXPECT_EQ(
            g.world->GridCellRange(&x0, &x1, &y0, &y1, int32_t(c.x * M), int32_t(c.y * M), int32_t(c.r * M)),
            c.ok)
            << c.x << "," << c.y;
        if (!c.ok) continue;
        EXPECT_EQ(x0, c.x0);
        EXPECT_EQ(x1, c.x1);
        EXPECT_EQ(y0, c.y0);
        EXPECT_EQ(y1, c.y1);
    }
    g.world->cellSize[0] = 0;  // no configuration set up
    int x0, x1, y0, y1;
    EXPECT_EQ(g.world->GridCellRange(&x0, &x1, &y0, &y1, 25 * M, 25 * M, M), 0);
}

TEST(CollisionGrid, ACarMayStandWithinAKilometreOfTheGridAndNeverNearTheEndsOfTheRange) {
    struct Case {
        float x, y, z;
        bool in;
    } const cases[] = {
        {80, 80, 0, true},     {-1000, 80, 0, true},   {1160, 80, 0, true},  {80, -1000, 5, true},
        {-1001, 80, 0, false}, {80, 1161, 0, false},   {80, 80, 29999, true}, {80, 80, -30001, false},
    };
    {
        GridWorld g;
        for (const Case& c : cases)
            EXPECT_EQ(WorldPositionInLimits(FixVec{int32_t(c.x * M), int32_t(c.y * M), int32_t(c.z * M)}), c.in)
                << c.x << "," << c.y << "," << c.z;
    }
    // Without a world only the range's ends limit.
    CurrentWorld = nullptr;
    EXPECT_TRUE(WorldPositionInLimits(FixVec{int32_t(29999) * M, -int32_t(29999) * M, 0}));
    EXPECT_FALSE(WorldPositionInLimits(FixVec{INT32_MIN, 0, 0}));
}

TEST(CollisionGrid, PoolGrowsAndKeepsEveryListAndRemovalIsExact) {
    GridWorld g;
    std::vector<LayoutObject*> objects;
    // 300 bodies of one cell each, spread over three cells of row 4 (100
    // per cell), and one that covers four cells.
    for (int i = 0; i < 300; i++) objects.push_back(g.Movable(15.0f + 10.0f * (i % 3), 45.0f, 0.5f, false));
    LayoutObject* big = g.Movable(40.0f, 40.0f, 2.0f, false);
    for (LayoutObject* o : objects) ASSERT_TRUE(g.world->GridInsert(o));
    ASSERT_TRUE(g.world->GridInsert(big));
    EXPECT_GE(g.world->grid.capacity, 512);
    EXPECT_EQ(g.world->grid.capacity % 256, 0);
    EXPECT_EQ(g.world->grid.used, 304);
    EXPECT_EQ(g.CellCount(4, 1), 100);
    EXPECT_EQ(g.CellCount(4, 2), 100);
    EXPECT_EQ(g.CellCount(4, 3), 101);  // and the big one
    EXPECT_EQ(g.CellCount(3, 4), 1);
    EXPECT_EQ(g.CellCount(3, 3), 1);

    // Removal takes out exactly that object, and a second removal is harmless.
    g.world->GridRemove(objects[2]);
    g.world->GridRemove(objects[2]);
    g.world->GridRemove(big);
    EXPECT_EQ(g.world->grid.used, 299);
    EXPECT_EQ(g.CellCount(4, 3), 99);
    EXPECT_EQ(g.CellCount(3, 3), 0);
    for (int32_t at = g.world->grid.heads[4 * 16 + 3]; at >= 0; at = g.world->grid.pool[at].next)
        EXPECT_NE(g.world->grid.pool[at].object, objects[2]);
    // The freed entries are used again before the pool grows.
    const int32_t capacity = g.world->grid.capacity;
    ASSERT_TRUE(g.world->GridInsert(big));
    EXPECT_EQ(g.world->grid.capacity, capacity);
}

TEST(CollisionGrid, RayCastAsksOnlyTheEndPointsCellAndHonoursTheBoundsRuleOfTheVersion) {
    GridWorld g;
    Slab* slab = g.StaticSlab(20, 40, 20, 40, 0.0f);
    RayHit h = Down(-5, 25, 10, -10);  // outside the grid area: nobody is asked
    EXPECT_FALSE(WorldRayCast(&h.end, &h.ray, &h));
    h = Down(165, 25, 10, -10);
    EXPECT_FALSE(WorldRayCastCell(&h.end, &h.ray, &h, true));
    EXPECT_EQ(slab->casts + slab->legacyCasts, 0);

    // A point on the bounds' edge: version 15 asks (edges included), 14 does not.
    h = Down(20, 25, 10, -10);
    EXPECT_TRUE(WorldRayCast(&h.end, &h.ray, &h));
    EXPECT_EQ(h.hitPoint.z, 0);
    EXPECT_EQ(slab->casts, 1);
    PhysicsVersion = 14;
    h = Down(20, 25, 10, -10);
    EXPECT_FALSE(WorldRayCast(&h.end, &h.ray, &h));
    EXPECT_EQ(slab->legacyCasts, 0);
    h = Down(21, 25, 10, -10);
    EXPECT_TRUE(WorldRayCast(&h.end, &h.ray, &h));
    EXPECT_EQ(slab->legacyCasts, 1);
    // The cell query uses the current cast, edges included, whatever the version.
    h = Down(20, 25, 10, -10);
    EXPECT_TRUE(WorldRayCastCell(&h.end, &h.ray, &h, false));
    EXPECT_EQ(slab->casts, 2);
}

TEST(CollisionGrid, GroundBelowFindsTheBridgeOrTheRoadByHeightAndFixedBodiesOnly) {
    GridWorld g;
    g.StaticSlab(0, 160, 0, 160, 0.0f);  // the road
    g.StaticSlab(50, 70, 50, 70, 6.0f);  // a bridge over it
    const int32_t x = 60 * M, y = 55 * M;
    EXPECT_EQ(GroundSurfaceBelow(x, y, 8 * M, false), 6 * M);  // on the bridge
    EXPECT_EQ(GroundSurfaceBelow(x, y, 1 * M, false), 0);      // under it: the road
    EXPECT_EQ(GroundSurfaceBelow(x, y, 1 * M, true), 6 * M);   // the long probe: the highest
    EXPECT_EQ(GroundBelowOld(x, y, 7 * M, false), 6 * M);
    EXPECT_EQ(GroundBelowOld(x, y, 1 * M, false), 0);
    EXPECT_EQ(GroundBelowOld(x, y, 1 * M, true), 6 * M);

    // A fixed layout body in the grid is ground for the short probe; a
    // dynamic one is not; neither is seen by the long probe.
    LayoutObject* box = g.Movable(25, 25, 1.0f, false, 1.5f);
    LayoutObject* ball = g.Movable(35, 35, 1.0f, true, 1.5f);
    ASSERT_TRUE(g.world->GridInsert(box));
    ASSERT_TRUE(g.world->GridInsert(ball));
    EXPECT_EQ(GroundSurfaceBelow(25 * M, 25 * M, 2 * M, false), M + M / 2);
    EXPECT_EQ(GroundSurfaceBelow(35 * M, 35 * M, 2 * M, false), 0);
    EXPECT_EQ(GroundSurfaceBelow(25 * M, 25 * M, 2 * M, true), 0);

    GameViewFlags.exists = false;  // no in-game view: no answer
    EXPECT_EQ(GroundSurfaceBelow(x, y, 8 * M, false), 0);
}

TEST(CollisionGrid, DynamicGridOfTheConfigurationAndTheMovedList) {
    GridWorld g;
    // The grid build makes the bodies from the objects' models.
    layoutfix::CanModel(g.world, 100, 1.0f, 1.0f, MODEL_PHYSICS_FIXED);
    LayoutObject* a = layoutfix::FromView(g.world, 25, 25, LayoutObjectView{0, 0, 100, 0, 0, false});
    LayoutObject* b =
        layoutfix::FromView(g.world, 300, 25, LayoutObjectView{0, 0, 100, 0, 0, false});  // outside the grid
    LayoutObject* none = layoutfix::FromView(g.world, 35, 35, LayoutObjectView{0, 0, -1, 0, 0, false});
    a->configMask = b->configMask = none->configMask = ~0u;
    g.world->BuildDynamicGrid();
    EXPECT_EQ(g.world->grid.capacity, 512);
    EXPECT_EQ(g.world->grid.used, 1);
    EXPECT_EQ(g.CellCount(2, 2), 1);
    EXPECT_EQ(g.world->movedObjects.capacity, 16);

    for (int i = 0; i < 3; i++) g.world->AddMovedObject(a);
    g.world->AddMovedObject(b);
    EXPECT_EQ(g.world->movedObjects.count, 2);
    g.world->RemoveMovedObject(a);
    ASSERT_EQ(g.world->movedObjects.count, 1);
    EXPECT_EQ(g.world->movedObjects.items[0], b);

    EXPECT_NE(a->body, nullptr);
    EXPECT_EQ(b->body, nullptr) << "outside the grid: its body is freed again";
    EXPECT_EQ(none->body, nullptr);
    g.world->ResetRunTimeState();
    EXPECT_EQ(a->body, nullptr);
    EXPECT_EQ(g.world->grid.pool, nullptr);
    EXPECT_EQ(g.world->grid.used, 0);
    EXPECT_EQ(g.world->grid.heads[2 * 16 + 2], -1);
    EXPECT_EQ(g.world->movedObjects.count, 0);
}

TEST(CollisionGrid, RemovingTheLayoutDeletesOnlyTheRunTimeObjects) {
    GridWorld g;
    g.StaticSlab(0, 10, 0, 10, 0.0f);
    LayoutObject* a = g.Movable(25, 25, 1.0f, false);
    WorldObject* staticObject = g.world->objects[0];
    g.Movable(35, 35, 1.0f, false);
    g.world->runTimeObjectCount = 2;
    ASSERT_TRUE(g.world->GridInsert(a));
    g.world->RemoveLayoutObjects();
    EXPECT_EQ(g.world->objectCount, 1);
    EXPECT_EQ(g.world->objects[0], staticObject);
    EXPECT_EQ(g.world->runTimeObjectCount, 0);
    EXPECT_EQ(g.world->grid.pool, nullptr);
}
