// World drawing: which objects the object pass culls, the environment-map
// cone, the deferred lists' limits, the far-to-near order of the sorted list
// and its overflow warning, the engine's draw counts of the mesh pass and
// the aiming of camera objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/view.h"
#include "engine/device.h"
#include "engine/mesh.h"
#include "engine/states.h"
#include "scene/render.h"
#include "shape_fixture.h"
#include "shell/messages.h"
#include "world/drawing.h"
#include "world/meshobject.h"
#include "world/path.h"

using namespace shapefix;

namespace {

std::vector<std::string> g_order;

// A point object that records its draws; its sorted draw records its name.
class Probe : public WorldObject, public SortedDrawer {
public:
    Probe(const char* n, float x, float y, float z, float r) : WorldObject(Fix(x), Fix(y)), name(n) {
        centreZ = Fix(z);
        radius = Fix(r);
    }
    bool Read(DataFile*, int32_t) override { return true; }
    void GetPosition(FixVec* p, float* h) override { GetPositionOnly(p, h); }
    void SetPosition(const FixVec* p, float) override { SetPositionOnly(p); }
    int GetType() override { return WOT_MODEL; }
    void ComputeBounds() override {}
    void Draw(int32_t cx, int32_t cy, int32_t cz) override {
        draws++;
        rel = FixVec{cx, cy, cz};
    }
    void DrawSorted() override { g_order.push_back(name); }
    const char* name;
    int draws = 0;
    FixVec rel{0, 0, 0};
};

// The view of the base view tests: 90 degrees each way, looking along +x.
class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera = Camera{};
        camera.sizeCullFactor = 1 << 20;
        camera.position = FixVec{Fix(100), Fix(50), Fix(2)};
        camera.zoom = 1.0f;
        CurrentCamera = &camera;
        ViewFrustum& f = CurrentViewFrustum;
        f = ViewFrustum{};
        FixMat::Set(&f.rotation, 0, -M, 0, 0, 0, M, M, 0, 0);
        const int32_t h = 46341;
        f.planes[0].normal = FixVec{0, -h, h};
        f.planes[1].normal = FixVec{0, h, h};
        f.planes[2].normal = FixVec{-h, 0, h};
        f.planes[3].normal = FixVec{h, 0, h};
        ASSERT_TRUE(InitWorldDrawTree());
        tw.world->ResetMeshDrawState();
        g_order.clear();
        ClearShownMessages();
        WorldDraw.sortedWarningShown = false;
    }
    void TearDown() override {
        CurrentCamera = nullptr;
        CurrentViewFrustum = ViewFrustum{};
        WorldDraw.environmentPass = false;
        tw.world->ResetMeshDrawState();
        FreeWorldDrawTree();
    }
    Probe* Add(const char* n, float x, float y, float z, float r) {
        Probe* p = new Probe(n, x, y, z, r);
        tw.world->AppendObject(p);
        return p;
    }
    TestWorld tw;
    Camera camera;
};

TEST_F(DrawingTest, ObjectPassCullsByFrustumRadiusConfigurationAndVisibilityTable) {
    Probe* ahead = Add("ahead", 120, 53, 2, 1);
    Probe* behind = Add("behind", 80, 50, 2, 1);
    Probe* noRadius = Add("no radius", 120, 50, 2, 0);
    Probe* otherConfig = Add("other configuration", 125, 48, 2, 1);
    Probe* right = Add("right of the view", 110, 20, 2, 1);  // 30 m right at 10 m depth
    otherConfig->configMask = 1u << 5;
    tw.world->configuration = 2;
    ASSERT_TRUE(tw.world->BuildSphereTable());
    EXPECT_EQ(tw.world->sphereCapacity % 4, 0);
    EXPECT_GE(tw.world->sphereCapacity, 5 + WORLD_SPHERE_SPARE);

    tw.world->DrawObjects(nullptr, 0);
    EXPECT_EQ(ahead->draws, 1);
    EXPECT_EQ(ahead->rel.x, Fix(20));  // the centre relative to the camera
    EXPECT_EQ(ahead->rel.y, Fix(3));
    EXPECT_EQ(ahead->rel.z, 0);
    EXPECT_EQ(behind->draws, 0);
    EXPECT_EQ(noRadius->draws, 0);
    EXPECT_EQ(otherConfig->draws, 0);
    EXPECT_EQ(right->draws, 0);

    // With a table only the objects whose byte has the slot's bit; a word of
    // four zero bytes is skipped whole.
    uint8_t table[8] = {0x04, 0, 0, 0, 0, 0, 0, 0};
    tw.world->DrawObjects(table, 3);
    EXPECT_EQ(ahead->draws, 1);
    tw.world->DrawObjects(table, 2);
    EXPECT_EQ(ahead->draws, 2);
    table[0] = 0;
    tw.world->DrawObjects(table, 2);
    EXPECT_EQ(ahead->draws, 2);

    // Without a sphere table nothing is drawn.
    tw.world->FreeSphereTable();
    tw.world->DrawObjects(nullptr, 0);
    EXPECT_EQ(ahead->draws, 2);
}

TEST_F(DrawingTest, EnvironmentPassTakesTheUpwardCone) {
    // f = 90 degrees: an object passes while it is no further below the
    // camera than radius / sin(45 degrees) and inside the cone.
    const float fov = static_cast<float>(M_PI / 2.0);
    const float limit = 1.0f / std::sin(static_cast<float>(M_PI / 4.0));  // 1.414 m for radius 1
    struct Case {
        float dx, dz, r;
        bool in;
    } cases[] = {
        {0, 10, 1, true},                // straight above
        {0, -(limit - 0.05f), 1, true},  // just within the limit below
        {0, -(limit + 0.05f), 1, false},
        {30, 10, 1, false},  // far to the side of the cone
        {9, 10, 1, true},
        {0, -5, 4, true},  // a large sphere below reaches the cone
    };
    for (const Case& c : cases) {
        FixVec off{Fix(c.dx), 0, Fix(c.dz)};
        EXPECT_EQ(InEnvironmentCone(&off, Fix(c.r), fov), c.in) << c.dx << ", " << c.dz;
    }

    Probe* below = Add("below", 100, 50, 2 - 3, 1);  // 3 m below, radius 1
    Probe* above = Add("above", 103, 50, 12, 1);     // behind the view but above
    ASSERT_TRUE(tw.world->BuildSphereTable());
    WorldDraw.environmentPass = true;
    WorldDraw.environmentFov = fov;
    tw.world->DrawObjects(nullptr, 0);
    EXPECT_EQ(below->draws, 0);
    EXPECT_EQ(above->draws, 1);
}

TEST_F(DrawingTest, DeferredListsStopAtTheirCapacityUntilTheNextFrame) {
    for (int i = 0; i < 601; i++) AddDeferredObject(0, nullptr, i);
    for (int i = 0; i < 45; i++) AddDeferredObject(1, nullptr, i);
    EXPECT_EQ(WorldDraw.first.count, 600);
    EXPECT_EQ(WorldDraw.first.overflow, 1);
    EXPECT_EQ(WorldDraw.first.entries[599].level, 599);
    EXPECT_EQ(WorldDraw.second.count, 40);
    EXPECT_EQ(WorldDraw.second.overflow, 5);
    tw.world->frameDrawCount = 7;
    tw.world->ResetMeshDrawState();
    EXPECT_EQ(WorldDraw.first.count, 0);
    EXPECT_EQ(WorldDraw.first.overflow, 0);
    EXPECT_EQ(WorldDraw.second.count, 0);
    EXPECT_EQ(tw.world->frameDrawCount, 0);
    AddDeferredObject(0, nullptr, 5);
    EXPECT_EQ(WorldDraw.first.count, 1);
}

TEST_F(DrawingTest, SortedListDrawsFarToNearAndWarnsOncePerOverflow) {
    Probe a("a", 0, 0, 0, 1), b("b", 0, 0, 0, 1), c("c", 0, 0, 0, 1), d("d", 0, 0, 0, 1);
    // Camera-relative positions inside the view (ahead along +x).
    const FixVec ahead{camera.position.x + Fix(20), camera.position.y, camera.position.z};
    const FixVec behind{camera.position.x - Fix(20), camera.position.y, camera.position.z};
    AddSortedObject(Fix(5), static_cast<SortedDrawer*>(&a), SORTED_OTHER, Fix(1), &ahead);
    AddSortedObject(Fix(30), static_cast<SortedDrawer*>(&b), SORTED_OTHER, Fix(1), &ahead);
    AddSortedObject(Fix(10), static_cast<SortedDrawer*>(&c), SORTED_OTHER, Fix(1), &ahead);
    AddSortedObject(Fix(30), static_cast<SortedDrawer*>(&d), SORTED_OTHER, Fix(1), &ahead);
    AddSortedObject(Fix(50), static_cast<SortedDrawer*>(&a), SORTED_OTHER, Fix(1), &behind);  // culled
    tw.world->Draw(0, 0, 0, nullptr);
    // Equal keys keep their insertion order, so walking back gives the later first.
    EXPECT_EQ(g_order, (std::vector<std::string>{"d", "b", "c", "a"}));
    EXPECT_FALSE(SortedPassFlag);
    EXPECT_EQ(ShownMessageCount(), 0);

    auto overflowFrame = [&](int extra) {
        tw.world->ResetMeshDrawState();
        for (int i = 0; i < WORLD_DRAW_TREE_NODES + extra; i++)
            AddSortedObject(i, nullptr, SORTED_OTHER, 0, &ahead);
        tw.world->Draw(0, 0, 0, nullptr);
    };
    overflowFrame(3);
    EXPECT_EQ(WorldDraw.tree.overflow, 3);
    overflowFrame(1);
    ASSERT_EQ(ShownMessageCount(), 1);
    EXPECT_STREQ(LastShownMessage(), "Max Sorted Alpha");
    overflowFrame(0);  // a frame without overflow ends the episode
    overflowFrame(1);
    EXPECT_EQ(ShownMessageCount(), 2);
}

TEST_F(DrawingTest, MeshPassDrawsVisibleElementsAndPointListsThroughTheEngine) {
    ASSERT_EQ(VKRE::PreInit(2, 0), VKRE_OK);
    ASSERT_EQ(VKRE::Init(nullptr, -1), VKRE_OK);
    int material = 0, points = 0;
    auto makeMesh = [&](const char* name, int kind, const void* mat, uint8_t materialKind) {
        Mesh* m = CreateMesh(name);
        Mesh::Init(m, 1, 4);
        m->gatherKind = static_cast<uint8_t>(kind);
        Mesh::SetPartMaterial(m, 0, mat, materialKind, nullptr);
        const int e = Mesh::BeginBuild(m);
        MeshPart* part = Mesh::FindPart(m, mat);
        for (int i = 0; i < 3; i++)
            MeshPart::AddVertex(part, MeshVertex{{float(i), 0, 0}, {0, 0, 1}, 0, 0, 0, 0, 0, 0});
        MeshPart::AddTriangle(part, 0, 1, 2);
        Mesh::EndBuild(m);
        Mesh::CreateBuffers(m, false);
        Mesh::MarkVisible(m, e);
        return m;
    };
    tw.world->meshes[0] = makeMesh("World0", 1, &material, 0);
    tw.world->meshes[1] = makeMesh("World1", 8, &points, 0);
    tw.world->meshCount = 2;
    Options.dynamicReflections = 0;
    const FrameStats before = CurrentFrameStats();
    tw.world->Draw(0, 0, 0, nullptr);
    EXPECT_EQ(CurrentFrameStats().triangles - before.triangles, 1);
    EXPECT_EQ(CurrentFrameStats().points - before.points, 3);
    EXPECT_EQ(GetRenderState(RS_ZWRITEENABLE), 1u);
    EXPECT_EQ(GetRenderState(RS_ALPHABLENDENABLE), 0u);

    // The next frame's reset hides the elements: nothing more is drawn.
    tw.world->ResetMeshDrawState();
    const FrameStats second = CurrentFrameStats();
    tw.world->Draw(0, 0, 0, nullptr);
    EXPECT_EQ(CurrentFrameStats().triangles, second.triangles);
    tw.world->meshCount = 0;
    tw.world->meshes[0] = tw.world->meshes[1] = nullptr;
    DeleteAllMeshes();
    ReleaseGraphics();
    Options = OptionValues{};
}

TEST_F(DrawingTest, CameraObjectsAimZoomAndLeaveAViewStraightAboveUnchanged) {
    auto* cam = new TrackCameraObject(Fix(0), Fix(0));
    cam->height = 10.0f;
    cam->zoom = 2.0f;
    tw.world->AppendObject(cam);
    const int32_t target[3] = {Fix(40), Fix(30), 0};
    float zoom = 0;
    ASSERT_TRUE(tw.world->AimCameraObject(target, 0, &zoom));
    const double L = std::sqrt(40.0 * 40 + 30 * 30 + 100);  // metres
    EXPECT_NEAR(zoom, std::fmin(6.0, 1.0 / L * 2.0 * 15.0), 1e-4);
    EXPECT_EQ(camera.position.z, Fix(10));
    EXPECT_NEAR(camera.forward.x / 65536.0, 40 / L, 1e-4);
    EXPECT_NEAR(camera.forward.z / 65536.0, -10 / L, 1e-4);

    // Target straight below: the camera is left as it was.
    camera.position = FixVec{1, 2, 3};
    const int32_t below[3] = {Fix(0.2f), 0, 0};
    ASSERT_TRUE(tw.world->AimCameraObject(below, 0, &zoom));
    EXPECT_EQ(camera.position.x, 1);
    EXPECT_EQ(camera.position.z, 3);

    // Zoom by distance: the near zoom within the near distance, blended
    // towards the far zoom, and unchanged beyond the far distance.
    cam->cameraFlags = CAMERA_ZOOM_BY_DISTANCE;
    cam->nearZoom = 0.5f;
    cam->nearDistance = 20.0f;
    cam->farDistance = 120.0f;
    struct Case {
        float x, want;
    } cases[] = {{10, 0.5f}, {45, 0.5f + (std::sqrt(45.f * 45 + 100) - 20) / 100 * 1.5f}, {200, 2.0f}};
    for (const Case& c : cases) {
        const int32_t t[3] = {Fix(c.x), 0, 0};
        ASSERT_TRUE(tw.world->AimCameraObject(t, 0, &zoom));
        EXPECT_NEAR(zoom, c.want, 1e-3) << c.x;
    }
    EXPECT_FALSE(tw.world->AimCameraObject(target, 5, &zoom));
}

}  // namespace

namespace {

TEST_F(DrawingTest, TrackMapByPathAndRoute) {
    World* w = tw.world;
    std::snprintf(w->trackName, sizeof w->trackName, "velkorring");
    TrackPath lap;
    lap.mainCount = 0;
    ResetSceneDrawCounts();
    EXPECT_TRUE(w->DrawTrackMap(0, 0));  // no current path: the named map
    EXPECT_EQ(SceneDraws.trackMaps, 1);
    w->currentPath = &lap;
    w->configuration = 1;
    EXPECT_FALSE(w->DrawTrackMap(0, 0));  // a path without nodes
    PathNode nodes[3] = {};
    lap.mainNodes = nodes;
    lap.mainCount = 3;
    w->configuration = 0;
    EXPECT_FALSE(w->DrawTrackMap(0, 0));  // no configuration set
    w->configuration = 1;
    w->lapPath = w->routePath = &lap;
    EXPECT_TRUE(w->DrawTrackMap(0, 0));  // a closed-lap route: drawn from the route
    EXPECT_EQ(SceneDraws.routeMaps, 1);
    w->routePath = nullptr;
    EXPECT_TRUE(w->DrawTrackMap(0, 0));
    EXPECT_EQ(SceneDraws.trackMaps, 2);
    w->currentPath = w->lapPath = nullptr;
    lap.mainNodes = nullptr;
    lap.mainCount = 0;
}

}  // namespace
