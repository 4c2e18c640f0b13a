#include "engine_fixture.h"

namespace {

MeshVertex Vertex(float x) {
    MeshVertex v = {};
    v.position = Vec3f{x, 0, 0};
    return v;
}

// Adds n triangles (fresh vertices each) to the part.
void AddTriangles(MeshPart* part, int n) {
    for (int i = 0; i < n; ++i) {
        int a = MeshPart::AddVertex(part, Vertex(0));
        int b = MeshPart::AddVertex(part, Vertex(1));
        int c = MeshPart::AddVertex(part, Vertex(2));
        ASSERT_TRUE(MeshPart::AddTriangle(part, a, b, c));
    }
}

// Materials are the caller's records; the mesh only compares them.
int g_opaque, g_alpha, g_env;

}  // namespace

TEST_F(EngineTest, MeshPartRefusesVerticesPastSixteenBits) {
    Mesh* m = CreateMesh("BIG");
    ASSERT_TRUE(Mesh::Init(m, 1, 1));
    Mesh::SetPartMaterial(m, 0, &g_opaque, 0, nullptr);
    ASSERT_EQ(Mesh::BeginBuild(m), 0);
    MeshPart* p = Mesh::FindPart(m, &g_opaque);
    ASSERT_NE(p, nullptr);
    int last = -1;
    for (int i = 0; i < MESH_PART_VERTICES; ++i) last = MeshPart::AddVertex(p, Vertex(float(i)));
    EXPECT_EQ(last, 65534);
    EXPECT_EQ(MeshPart::AddVertex(p, Vertex(0)), -1);
    EXPECT_EQ(p->vertices.size(), 65535u);
    EXPECT_TRUE(MeshPart::AddTriangle(p, 65534, 0, 1));
    EXPECT_FALSE(MeshPart::AddTriangle(p, 65535, 0, 1));  // not a vertex
    EXPECT_EQ(p->indices[0], 65534);                      // stored as given, not wrapped
    Mesh::EndBuild(m);
    // Outside a build nothing is added.
    EXPECT_EQ(MeshPart::AddVertex(p, Vertex(0)), -1);
    EXPECT_EQ(MeshPart::AddVertex(nullptr, Vertex(0)), -1);
}

TEST_F(EngineTest, MeshBuildsElementsAndDrawsTheVisibleOnes) {
    Mesh* m = CreateMesh("TRACK");
    ASSERT_NE(m, nullptr);
    m->gatherKind = 2;
    m->pass = 1;
    ASSERT_TRUE(Mesh::Init(m, 3, 3));
    Mesh::SetPartMaterial(m, 0, &g_opaque, 0, nullptr);
    Mesh::SetPartMaterial(m, 1, &g_alpha, 2, nullptr);
    Mesh::SetPartMaterial(m, 2, &g_env, 3, nullptr);
    int other = 0;
    EXPECT_EQ(Mesh::FindPart(m, &other), nullptr);  // a material without a part
    EXPECT_FALSE(Mesh::SetPartMaterial(m, 3, &other, 0, nullptr));

    // Element 0: 2 opaque, 1 alpha. Element 1: 4 opaque, 1 environment.
    // Element 2 is begun, filled and begun over, so what it added is dropped.
    ASSERT_EQ(Mesh::BeginBuild(m), 0);
    AddTriangles(Mesh::FindPart(m, &g_opaque), 2);
    AddTriangles(Mesh::FindPart(m, &g_alpha), 1);
    Mesh::EndBuild(m);
    ASSERT_EQ(Mesh::BeginBuild(m), 1);
    AddTriangles(Mesh::FindPart(m, &g_opaque), 4);
    AddTriangles(Mesh::FindPart(m, &g_env), 1);
    Mesh::EndBuild(m);
    ASSERT_EQ(Mesh::BeginBuild(m), 2);
    AddTriangles(Mesh::FindPart(m, &g_opaque), 7);
    EXPECT_EQ(Mesh::BeginBuild(m), -1);  // every element is built
    EXPECT_EQ(m->parts[0].TriangleCount(), 6);
    EXPECT_EQ(m->parts[0].vertices.size(), 18u);

    // Nothing is drawn before the buffers exist.
    Mesh::MarkVisible(m, 1);
    Mesh::Draw(m);
    EXPECT_EQ(CurrentFrameStats().drawCalls, 0);
    ASSERT_TRUE(Mesh::CreateBuffers(m, false));

    Mesh::Draw(m);
    EXPECT_EQ(CurrentFrameStats().drawCalls, 1);
    EXPECT_EQ(CurrentFrameStats().triangles, 4);
    Mesh::DrawBlended(m);  // the environment part of element 1
    EXPECT_EQ(CurrentFrameStats().drawCalls, 2);
    EXPECT_EQ(CurrentFrameStats().triangles, 5);

    Mesh::SetElementValue(m, 0, 77);  // also marks it visible
    EXPECT_EQ(m->elementValues[0], 77);
    Mesh::DrawReflection(m);
    EXPECT_EQ(CurrentFrameStats().triangles, 5 + 6);
    Mesh::MarkVisible(m, 99);  // out of range: ignored
    Mesh::ResetDrawState(m);
    Mesh::Draw(m);
    EXPECT_EQ(CurrentFrameStats().drawCalls, 3);

    // One element's blended parts, by the two flags, visible or not.
    const struct {
        int element;
        bool alpha, env;
        int triangles;
    } cases[] = {{0, true, false, 1},
                 {0, false, true, 0},
                 {1, true, true, 1},
                 {1, false, false, 0},
                 {5, true, true, 0}};
    for (const auto& c : cases) {
        int before = CurrentFrameStats().triangles;
        Mesh::DrawElementBlended(m, c.element, c.alpha, c.env);
        EXPECT_EQ(CurrentFrameStats().triangles - before, c.triangles) << c.element << c.alpha << c.env;
    }

    int pointsBefore = CurrentFrameStats().points;
    Mesh::DrawPointList(m);
    EXPECT_EQ(CurrentFrameStats().points - pointsBefore, 18 + 3 + 3);
    EXPECT_EQ(m->gatherKind, 2);
    EXPECT_EQ(m->pass, 1);
}

TEST_F(EngineTest, MeshMapAndDeletion) {
    EXPECT_EQ(CreateMesh(nullptr), nullptr);
    EXPECT_EQ(CreateMesh("A_MESH_NAME_THAT_IS_FAR_TOO_LONG_TO_KEEP"), nullptr);
    Mesh* m = CreateMesh("WHEEL");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(FindMesh("WHEEL"), m);
    EXPECT_FALSE(Mesh::Init(m, MESH_MAX_PARTS + 1, 1));
    EXPECT_EQ(m->partCount, 0);
    EXPECT_EQ(Mesh::BeginBuild(m), -1);  // no elements

    ASSERT_TRUE(Mesh::Init(m, 1, 1));
    Mesh::SetPartMaterial(m, 0, &g_opaque, 0, nullptr);
    Mesh::BeginBuild(m);
    AddTriangles(Mesh::FindPart(m, &g_opaque), 1);
    Mesh::EndBuild(m);
    int objects = Headless().LiveObjects();
    ASSERT_TRUE(Mesh::CreateBuffers(m, true));
    EXPECT_EQ(Headless().LiveObjects(), objects + 2);  // vertex and index buffer

    int count = MeshCount();
    Mesh* ref = m;
    DeleteMesh(ref);
    EXPECT_EQ(ref, nullptr);
    // A stale pointer to the deleted mesh reaches nothing.
    Mesh::MarkVisible(m, 0);
    Mesh::SetElementValue(m, 0, 1);
    EXPECT_EQ(Mesh::BeginBuild(m), -1);
    Mesh::Draw(m);
    EXPECT_EQ(MeshCount(), count - 1);
    EXPECT_EQ(FindMesh("WHEEL"), nullptr);
    EXPECT_EQ(Headless().LiveObjects(), objects);
    DeleteMesh(ref);  // a cleared reference: nothing happens
}
