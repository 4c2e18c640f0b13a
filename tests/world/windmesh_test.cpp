// Wind-swayed trees: growth from the seed, the clamped inputs, the bounds
// around every leaf clump, the wind sphere's sway, and the draw lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/device.h"
#include "shape_fixture.h"
#include "world/drawing.h"
#include "world/sceneryobjects.h"
#include "world/windmesh.h"

using namespace shapefix;

namespace {

std::unique_ptr<WindMeshObject> Tree(int32_t seed, int32_t leaves = 32, int32_t spread = 3) {
    auto t = std::make_unique<WindMeshObject>(Fix(30), Fix(-12));
    t->seed = seed;
    t->leafCount = leaves;
    t->spread = spread;
    t->trunkHeight = 3.0f;
    t->branchFactor = 0.75f;
    t->leafSize = 2.0f;
    t->leafHeight = 1.5f;
    t->baseHeight = 1.25f;
    t->treeFlags = 2;  // random branch lengths: the seed decides more
    return t;
}

std::unique_ptr<TreeShape> Grown(const WindMeshObject& t) {
    auto s = std::make_unique<TreeShape>();
    std::memset(static_cast<void*>(s.get()), 0, sizeof(TreeShape));
    t.Grow(s.get());
    return s;
}

class WindMeshTest : public ::testing::Test {
protected:
    void SetUp() override { WindMesh::Reset(); }
    void TearDown() override { WindMesh::Reset(); }
    TestWorld tw;
};

TEST_F(WindMeshTest, SameSeedGrowsTheSameTreeAndAnotherSeedAnother) {
    auto a = Tree(17), b = Tree(17), c = Tree(18);
    auto sa = Grown(*a), sb = Grown(*b), sc = Grown(*c);
    ASSERT_EQ(sa->nodeCount, 63);
    EXPECT_EQ(sa->levels, 5);
    EXPECT_EQ(std::memcmp(sa->nodes, sb->nodes, sizeof(TreeNode) * 63), 0);
    EXPECT_NE(std::memcmp(sa->nodes, sc->nodes, sizeof(TreeNode) * 63), 0);
    a->ComputeBounds();
    b->ComputeBounds();
    EXPECT_EQ(a->radius, b->radius);
    EXPECT_EQ(a->centreZ, b->centreZ);
    // Leaves only on the last level; siblings stand apart on the sphere.
    for (int k = 0; k < 63; k++) EXPECT_EQ(sa->nodes[k].hasLeaf, k >= 31 ? 1 : 0) << k;
    for (int k = 2; k < 63; k += 2) {
        const TreeNode &p = sa->nodes[k - 1], &q = sa->nodes[k];
        int dc = std::abs(p.column - q.column);
        if (dc > 12) dc = 24 - dc;
        EXPECT_TRUE(std::abs(p.ring - q.ring) >= 2 || dc >= 2) << k;
    }
}

TEST_F(WindMeshTest, OneLeafIsATrunkWithAClumpAtItsTop) {
    auto t = Tree(5, 1);
    auto s = Grown(*t);
    ASSERT_EQ(s->nodeCount, 1);
    EXPECT_EQ(s->levels, 0);
    const TreeNode& n = s->nodes[0];
    EXPECT_EQ(n.hasLeaf, 1);
    EXPECT_EQ(n.end.x, Fix(30));
    EXPECT_EQ(n.end.z, Fix(1.25f + 3.0f));
    EXPECT_EQ(n.leafCentre.z, Fix(1.25f + 3.0f + 1.0f));  // half the clump size above the top
    EXPECT_EQ(n.leafExtent, IntLength2D(Fix(0.75f), Fix(1.0f)));
}

TEST_F(WindMeshTest, OddInputsAreClampedAndTheBoundsHoldEveryClump) {
    struct Case {
        int32_t leaves, spread, wantLeaves;
    } cases[] = {{0, 3, 1},   {-5, 3, 1},    {48, 3, 32}, {1 << 30, 3, TREE_MAX_LEAVES},
                 {16, 0, 16}, {16, 1000, 16}};
    for (const Case& c : cases) {
        auto t = Tree(9, c.leaves, c.spread);
        t->ComputeBounds();  // ends even where a sibling can never differ (spread 0)
        auto s = Grown(*t);
        EXPECT_EQ(s->leafCount, c.wantLeaves) << c.leaves;
        EXPECT_LE(t->EffectiveSpread(), TREE_MAX_SPREAD);
        const FixVec centre{t->centreX, t->centreY, t->centreZ};
        for (int k = 0; k < s->nodeCount; k++) {
            if (!s->nodes[k].hasLeaf) continue;
            const double d = FixVec::DistanceMetres(&centre, &s->nodes[k].leafCentre) +
                             s->nodes[k].leafExtent / 65536.0;
            EXPECT_LE(d, t->radius / 65536.0 + 1e-3) << c.leaves << " node " << k;
        }
    }
}

TEST_F(WindMeshTest, StillAirKeepsTheShapeAndWindAlongXLeansTheCrown) {
    auto t = Tree(33);
    auto rest = Grown(*t);
    tw.world->windVector = Vec3f{0, 0, 0};
    for (int i = 0; i < 50; i++) WindMesh::Step(20);
    auto still = Grown(*t);
    EXPECT_EQ(std::memcmp(rest->nodes, still->nodes, sizeof(TreeNode) * rest->nodeCount), 0);

    tw.world->windVector = Vec3f{12.0f, 0, 0};
    for (int i = 0; i < 300; i++) WindMesh::Step(40);
    auto windy = Grown(*t);
    double shift = 0, sideways = 0;
    for (int k = 31; k < 63; k++) {
        shift += windy->nodes[k].leafCentre.x - rest->nodes[k].leafCentre.x;
        sideways += windy->nodes[k].leafCentre.y - rest->nodes[k].leafCentre.y;
    }
    EXPECT_GT(shift / 32 / 65536.0, 0.2);
    EXPECT_LT(std::fabs(sideways / 32 / 65536.0), shift / 32 / 65536.0);
}

TEST_F(WindMeshTest, DrawEntersTheListsUnlessTreesAreOff) {
    ASSERT_TRUE(InitWorldDrawTree());
    tw.world->ResetMeshDrawState();
    auto t = Tree(3, 8);
    t->ComputeBounds();
    WorldDraw.treesOff = 2;
    t->Draw(Fix(40), 0, 0);
    WorldDraw.treesOff = 0;
    EXPECT_EQ(WorldDraw.tree.used, 0);
    EXPECT_EQ(tw.world->frameDrawCount, 0);
    t->Draw(Fix(40), 0, 0);
    EXPECT_EQ(WorldDraw.tree.used, 1);
    EXPECT_EQ(WorldDraw.tree.First()->key, RoundToInt32(float(Fix(40) - t->radius)));
    EXPECT_EQ(tw.world->frameDrawCount, 1);
    EXPECT_TRUE(WorldDraw.treeFramesPrepared);

    ASSERT_EQ(VKRE::PreInit(2, 0), VKRE_OK);
    ASSERT_EQ(VKRE::Init(nullptr, -1), VKRE_OK);
    const FrameStats before = CurrentFrameStats();
    t->DrawPass2();  // trunk and branches: two triangles per node
    EXPECT_EQ(CurrentFrameStats().triangles - before.triangles, 2 * 15);
    t->DrawSorted();  // one quad per clump
    EXPECT_EQ(CurrentFrameStats().triangles - before.triangles, 2 * 15 + 2 * 8);
    ReleaseGraphics();
    tw.world->ResetMeshDrawState();
    FreeWorldDrawTree();
}

TEST(SecondSharedRandom, AdvancesByItsOwnRuleAndSeedsTrees) {
    SecondSharedRandom = 7;
    EXPECT_EQ(NextSecondSharedRandom(), 36);
    WindMeshObject t(0, 0);
    EXPECT_EQ(t.seed, ((36 * 5 + 1) & 0xFFFF) & 63);
}

}  // namespace
