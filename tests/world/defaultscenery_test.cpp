// The default track's scenery as the loader reads it back: trees grown
// around the lap, the grandstand crowd, the flag, each with its sphere in
// the culling table.
#include <gtest/gtest.h>

#include "track_fixture.h"
#include "world/sceneryobjects.h"

namespace {

TEST(DefaultScenery, TreesCrowdAndFlagLoadWithTheirSpheres) {
    trackfix::LoadedTrack t("velkorring", "VE", 1);
    ASSERT_TRUE(t.opened);
    World* w = t.world;
    ASSERT_EQ(w->loadState, LOAD_IDLE);
    int trees = 0, crowds = 0, flags = 0;
    ChainObject* flag = nullptr;
    for (int32_t i = 0; i < w->objectCount; i++) {
        WorldObject* o = w->objects[i];
        switch (o->GetType()) {
            case WOT_WIND_MESH: {
                trees++;
                auto* tree = static_cast<WindMeshObject*>(o);
                EXPECT_GT(tree->radius, 4 * 65536) << i;  // grown: the crown is metres wide
                EXPECT_GT(tree->centreZ, 3 * 65536) << i;
                EXPECT_LT(tree->radius, 30 * 65536) << i;
                break;
            }
            case WOT_CROWD:
                crowds++;
                EXPECT_FLOAT_EQ(static_cast<CrowdObject*>(o)->length, 60.0f);
                break;
            case WOT_CHAIN:
                flags++;
                flag = static_cast<ChainObject*>(o);
                break;
            default: break;
        }
    }
    EXPECT_EQ(trees, 24);
    EXPECT_EQ(crowds, 2);
    ASSERT_EQ(flags, 1);
    EXPECT_LT(flag->material, w->materialCount);
    EXPECT_FLOAT_EQ(flag->topHeight, 6.0f);
    // The pit lane keeps its speed limit.
    EXPECT_EQ(w->GetPitSpeedLimit(), 60);

    // Every scenery object has a sphere in the culling table.
    ASSERT_NE(w->spheres, nullptr);
    int withSphere = 0;
    for (int32_t i = 0; i < w->objectCount; i++) {
        const int type = w->objects[i]->GetType();
        if ((type == WOT_WIND_MESH || type == WOT_CHAIN || type == WOT_CROWD) && w->spheres[i].radius > 0)
            withSphere++;
    }
    EXPECT_EQ(withSphere, 27);
}

}  // namespace
