// The world mesh build: lofted roads baked into engine meshes by material,
// split where a material group would pass 65,536 vertices, through the
// states of the build; and the default track built with graphics on.
#include <gtest/gtest.h>

#include <string>

#include "base/services.h"
#include "base/view.h"
#include "engine/mesh.h"
#include "shape_fixture.h"
#include "track_fixture.h"
#include "world/meshobject.h"
#include "world/worldload.h"

namespace {

// Level-0 triangles of every shape of the world, by material.
int64_t ShapeTriangles(World* w) {
    int64_t n = 0;
    for (int i = 0; i < w->objectCount; i++) {
        if (w->objects[i]->GetType() != WOT_SHAPE_MESH) continue;
        auto* m = static_cast<MeshObject*>(w->objects[i]);
        m->EnsureLods();
        const LitMeshObject* g = m->levels[0].built;
        for (int p = 0; g && p < g->partCount; p++) n += g->parts[p].triangleCount;
    }
    return n;
}

int64_t MeshTriangles(World* w, int* largestPart) {
    int64_t n = 0;
    *largestPart = 0;
    for (int i = 0; i < w->meshCount; i++)
        for (const MeshPart& p : w->meshes[i]->parts) {
            n += p.TriangleCount();
            if (int(p.vertices.size()) > *largestPart) *largestPart = int(p.vertices.size());
        }
    return n;
}

// Runs the build to its end; the status texts it showed, in order.
std::vector<std::string> RunBuild(World* w) {
    w->StartMeshBuild();
    std::vector<std::string> shown = {LoadStatusText};
    for (int i = 0; i < 100000 && w->meshBuildState != 0; i++) {
        w->BuildMeshesStep();
        if (shown.empty() || shown.back() != LoadStatusText) shown.push_back(LoadStatusText);
    }
    return shown;
}

class MeshBuild : public ::testing::Test {
protected:
    void SetUp() override {
        graphics = GraphicsEnabled;
        GraphicsEnabled = 1;
    }
    void TearDown() override { GraphicsEnabled = graphics; }
    int32_t graphics = 0;
};

}  // namespace

TEST_F(MeshBuild, RoadsBecomeOneMeshPerGroupLimitWithEveryTriangleKept) {
    shapefix::TestWorld tw;
    // A few roads of two materials: everything fits one mesh of two parts.
    for (int i = 0; i < 4; i++) tw.Road(0.2f, 25.0f * i);
    const int64_t triangles = ShapeTriangles(tw.world);
    ASSERT_GT(triangles, 0);
    EXPECT_EQ(RunBuild(tw.world),
              (std::vector<std::string>{"Rebuilding", "Generating", "Preloading", "FINISHED"}));
    ASSERT_EQ(tw.world->meshCount, 1);
    Mesh* mesh = tw.world->meshes[0];
    EXPECT_STREQ(mesh->name, "World0");
    EXPECT_EQ(mesh->pass, 0);
    EXPECT_EQ(mesh->gatherKind, 0);  // opaque shape meshes
    EXPECT_EQ(mesh->partCount, 2);
    int largest = 0;
    EXPECT_EQ(MeshTriangles(tw.world, &largest), triangles);
    for (int i = 0; i < tw.world->objectCount; i++) {
        if (tw.world->objects[i]->GetType() != WOT_SHAPE_MESH) continue;
        auto* m = static_cast<MeshObject*>(tw.world->objects[i]);
        EXPECT_EQ(m->levels[0].worldMesh, 0);
        EXPECT_EQ(m->levels[0].built, nullptr);                     // the world mesh holds it now
        EXPECT_EQ(m->levels[1].worldMesh, MESH_LOD_NO_WORLD_MESH);  // one level only: pass 0 alone
    }
    tw.world->FreeMeshes();
    EXPECT_EQ(tw.world->meshCount, 0);
    EXPECT_EQ(static_cast<MeshObject*>(tw.world->objects[2])->levels[0].worldMesh, MESH_LOD_NO_WORLD_MESH);
}

// The meshes are lit by the camera's light as it stands while they are
// built: a sun set after the environment was applied is the one the
// vertex light set holds when the objects are gathered.
TEST_F(MeshBuild, TheMeshesTakeTheCamerasLightAsTheyAreBuilt) {
    Camera local{};
    Camera* saved = CurrentCamera;
    if (!CurrentCamera) CurrentCamera = &local;
    const Camera before = *CurrentCamera;
    shapefix::TestWorld tw;
    for (int i = 0; i < 2; i++) tw.Road(0.2f, 25.0f * i);
    tw.world->StartMeshBuild();
    tw.world->BuildMeshesStep();  // the environment applied
    const int32_t suns[3] = {100, 40, 200};  // of 200
    for (int i = 0; i < 3; i++) CurrentCamera->sunLight[i] = suns[i];
    tw.world->BuildMeshesStep();  // the objects' levels built and gathered
    const int32_t gathered[3] = {WorldLightSet.sunColour[0], WorldLightSet.sunColour[1], WorldLightSet.sunColour[2]};
    CurrentCamera->sunLight[0] = 0;
    tw.world->BuildMeshesStep();  // a mesh built
    const int32_t built = WorldLightSet.sunColour[0];
    *CurrentCamera = before;
    Camera::ComputeLightColours(CurrentCamera);
    CurrentCamera = saved;
    EXPECT_EQ(gathered[0], 127);
    EXPECT_EQ(gathered[1], 51);
    EXPECT_EQ(gathered[2], 255);
    EXPECT_EQ(built, 0) << "each mesh takes the light again";
}

TEST_F(MeshBuild, AGroupPastSixtyFiveThousandVerticesOpensTheNextMesh) {
    shapefix::TestWorld tw;
    for (int i = 0; i < 60; i++) {
        ShapeMeshObject* s = tw.Road(0.0f, 25.0f * i);
        s->stepLength = 0.02f;  // 1000 subdivisions
        s->ComputeBounds();
    }
    const int64_t triangles = ShapeTriangles(tw.world);
    RunBuild(tw.world);
    EXPECT_GE(tw.world->meshCount, 2);
    int largest = 0;
    EXPECT_EQ(MeshTriangles(tw.world, &largest), triangles);
    EXPECT_LE(largest, 65536);
}

TEST_F(MeshBuild, AWorldWithoutObjectsGoesStraightToPreloading) {
    shapefix::TestWorld tw;
    tw.world->StartMeshBuild();
    EXPECT_EQ(tw.world->loadState, LOAD_BUILDING_MESHES);
    tw.world->BuildMeshesStep();
    tw.world->BuildMeshesStep();
    EXPECT_EQ(tw.world->meshBuildState, 4);
    EXPECT_STREQ(LoadStatusText, "Preloading");
    tw.world->BuildMeshesStep();
    tw.world->BuildMeshesStep();
    EXPECT_EQ(tw.world->meshBuildState, 0);
    EXPECT_EQ(tw.world->meshCount, 0);
}

TEST_F(MeshBuild, TheDefaultTrackLoadsWithItsWorldMeshes) {
    trackfix::LoadedTrack t("velkorring", "VE", 1);
    GraphicsEnabled = 1;  // the fixture loads headless; build again with graphics
    ASSERT_TRUE(t.opened);
    World* w = t.world;
    RunBuild(w);
    EXPECT_GT(w->meshCount, 0);
    EXPECT_LE(w->meshCount, WORLD_MAX_MESHES);
    int lofts = 0, inMeshes = 0;
    for (int i = 0; i < w->objectCount; i++) {
        if (w->objects[i]->GetType() != WOT_SHAPE_MESH) continue;
        lofts++;
        const uint16_t m = static_cast<MeshObject*>(w->objects[i])->levels[0].worldMesh;
        if (m < w->meshCount) inMeshes++;
    }
    EXPECT_EQ(inMeshes, lofts);
    EXPECT_STREQ(LoadStatusText, "FINISHED");
}
