// Mesh objects: the level of detail a draw chooses, lamp elements of a level
// merged into a world mesh, light data in its stored form and the return to
// the unbuilt state.
#include <gtest/gtest.h>

#include "base/datafile.h"
#include "engine/mesh.h"
#include "shape_fixture.h"
#include "support/bytewriter.h"
#include "world/meshobject.h"

using namespace shapefix;
using testutil::ByteWriter;

namespace {

// A mesh object whose levels build an empty geometry and count the builds.
class CountingMesh : public MeshObject {
public:
    bool Read(DataFile*, int32_t) override { return true; }
    void GetPosition(FixVec* p, float* h) override { GetPositionOnly(p, h); }
    void SetPosition(const FixVec* p, float) override { SetPositionOnly(p); }
    int GetType() override { return WOT_LAYOUT; }
    void ComputeBounds() override { ++boundsComputed; }
    int GetSourceKind() override { return 3; }
    void BuildLod(int level, int mode) override {
        ++builds[level];
        if (mode == 0 && !levels[level].built) levels[level].built = new LitMeshObject();
    }
    int builds[MESH_LODS] = {};
    int boundsComputed = 0;
};

void ThreeLevels(MeshObject* m) {
    m->levelCount = 3;
    m->levels[0].greatestDistance = 64 * M;
    m->levels[1].greatestDistance = 256 * M;
    m->levels[2].greatestDistance = 16384 * M;
}

TEST(MeshObjectLevels, ChosenByScaledDistance) {
    TestWorld tw;
    CountingMesh m;
    ThreeLevels(&m);
    struct Case {
        bool distanceLevels;
        float metres;
        float scale;
        int level;
    } cases[] = {
        {false, 0, 1.0f, 0},     {false, 20000, 1.0f, 0}, {true, 0, 1.0f, 0},   {true, 64, 1.0f, 0},
        {true, 65, 1.0f, 1},     {true, 256, 1.0f, 1},    {true, 300, 1.0f, 2}, {true, 16384, 1.0f, 2},
        {true, 16385, 1.0f, -1}, {true, 640, 0.1f, 0},    {true, 650, 0.1f, 1},
    };
    for (const Case& k : cases) {
        m.distanceLevels = k.distanceLevels;
        EXPECT_EQ(m.ChooseLevel(Fix(k.metres), k.scale), k.level)
            << k.metres << " m, scale " << k.scale << ", distance levels " << k.distanceLevels;
    }
    m.FreeData();
}

TEST(MeshObjectLevels, DrawBuildsTheChosenLevelOnlyAndNothingBeyondTheLast) {
    TestWorld tw;
    CountingMesh m;
    ThreeLevels(&m);
    m.distanceLevels = 1;
    m.radius = 10 * M;
    tw.world->frameDrawCount = 0;
    m.Draw(110 * M, 0, 0);  // 100 m from the sphere's surface
    EXPECT_EQ(m.chosenLevel, 1);
    EXPECT_EQ(m.builds[0], 0);
    EXPECT_EQ(m.builds[1], 1);
    EXPECT_EQ(tw.world->frameDrawCount, 1);
    m.Draw(20000 * M, 0, 0);
    EXPECT_EQ(m.builds[2], 0);
    EXPECT_EQ(tw.world->frameDrawCount, 1);
    m.hidden = 1;
    m.Draw(0, 0, 0);
    EXPECT_EQ(m.builds[0], 0);
    m.FreeData();
}

TEST(MeshObjectLevels, LampElementsDrawnByTheLampSet) {
    TestWorld tw;
    Mesh* mesh = CreateMesh("LAMPTEST");
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(Mesh::Init(mesh, 1, 16));
    tw.world->meshes[0] = mesh;
    tw.world->meshCount = 1;
    CountingMesh m;
    m.levelCount = 1;
    m.levels[0].worldMesh = 0;
    m.levels[0].element = 2;
    m.levels[0].lampMask = 0x5;
    m.lampSet = 0x4;
    m.DrawLod(0, 0);
    for (int e = 0; e < 16; ++e) EXPECT_EQ(mesh->visible[e], (e == 2 || e == 5) ? 1 : 0) << "element " << e;
    // Without an own lamp set the world's first, else its second.
    m.lampSet = 0;
    WorldLampSets[0] = 0;
    WorldLampSets[1] = 0x1;
    EXPECT_EQ(m.GetLampSet(), 0x1);
    WorldLampSets[1] = 0;
    tw.world->meshes[0] = nullptr;
    tw.world->meshCount = 0;
    DeleteMesh(mesh);
    m.FreeData();
}

TEST(WorldMeshMerge, LevelsAndPanelsJoinTheirMaterialsPart) {
    TestWorld tw;
    ShapeMeshObject* road = tw.Road(0.5f);
    road->BuildLod(0, 0);
    const LitMeshObject* g = road->levels[0].built;
    ASSERT_NE(g, nullptr);
    Mesh* mesh = CreateMesh("MERGETEST");
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(Mesh::Init(mesh, 1, 8));
    // Only material 1 has a part: the face of material 0 is skipped.
    Mesh::SetPartMaterial(mesh, 0, &tw.world->materials[1], 0, nullptr);
    Mesh::BeginBuild(mesh);  // an earlier element
    Mesh::EndBuild(mesh);
    road->AddToWorldMesh(mesh, 5, 0);
    EXPECT_EQ(road->levels[0].worldMesh, 5);
    EXPECT_EQ(road->levels[0].element, 1);
    const MeshPart& part = mesh->parts[0];
    const LitMeshPart& source = g->parts[1];
    ASSERT_EQ(static_cast<int>(part.vertices.size()), source.vertexCount);
    ASSERT_EQ(part.TriangleCount(), source.triangleCount);
    const int first = g->parts[0].vertexCount;
    const LitMeshTriangle& t = g->triangles[g->parts[0].triangleCount];
    EXPECT_EQ(part.indices[0], t.vertex[0] - first);
    EXPECT_EQ(part.indices[1], t.vertex[2] - first);  // first, third, second
    EXPECT_EQ(part.indices[2], t.vertex[1] - first);
    EXPECT_FLOAT_EQ(part.vertices[0].position.x, g->vertices[first].position[0] / 65536.0f);
    EXPECT_FLOAT_EQ(part.vertices[0].position.z, g->vertices[first].position[2] / 65536.0f);

    // A panel's triangles go to its material's part as one element.
    int i = tw.Panel(0, 0, 0, {{-1, 0}, {1, 0}, {1, 2}});
    PointListObject* panel = tw.PanelObject(i);
    panel->material = 1;
    panel->triangleCount = 1;
    panel->triangles = static_cast<PanelTriangle*>(std::calloc(1, sizeof(PanelTriangle)));
    panel->triangles[0] = PanelTriangle{{0, 1, 2}, 0};
    panel->ComputeBounds();
    const size_t before = part.vertices.size();
    panel->AddToWorldMesh(mesh, 6);
    EXPECT_EQ(panel->worldMesh, 6);
    EXPECT_EQ(panel->element, 2);
    ASSERT_EQ(part.vertices.size(), before + 3);
    EXPECT_FLOAT_EQ(part.vertices[before + 2].position.z, 2.0f);
    // A back triangle: seen from -y (the panel's lateral runs along +x), so
    // its normal points to -y.
    EXPECT_FLOAT_EQ(part.vertices[before + 2].normal.y, -1.0f);
    DeleteMesh(mesh);
}

TEST(MeshObjectLightData, StoredFormAndRefusal) {
    TestWorld tw;
    ByteWriter w;
    w.U8(1).U8(0).U8(0).U8(0);
    w.I32(2).I32(0x11).I32(0x22).I32(0).I32(1).I32(7).I32(0x33);  // list 0: B items, no A, C with value
    for (int i = 0; i < 3; ++i) w.I32(0).I32(0).I32(0);
    w.F32(0.75f);
    w.U8(1).U8(0).U8(0).U8(0);  // present but empty
    for (int i = 0; i < 4; ++i) w.I32(0).I32(0).I32(0);
    w.F32(0.5f);
    w.U8(1).U8(0).U8(0).U8(0).I32(100000);  // a count that lies
    DataFile s;
    int32_t v;
    ASSERT_TRUE(s.OpenMemory(w.bytes.data(), w.size(), &v));
    PresetLightData d{};
    ASSERT_TRUE(PresetLightData::Read(&d, &s, 252));
    ASSERT_EQ(d.present, 1);
    EXPECT_EQ(d.lists[0].countB, 2);
    EXPECT_EQ(d.lists[0].itemsB[1], 0x22u);
    EXPECT_EQ(d.lists[0].countC, 1);
    EXPECT_EQ(d.lists[0].valueC, 7);
    EXPECT_EQ(d.lists[0].itemsC[0], 0x33u);
    EXPECT_EQ(d.lightValue, 0.75f);
    ASSERT_TRUE(PresetLightData::Read(&d, &s, 252));
    EXPECT_EQ(d.present, 0);
    EXPECT_EQ(d.lists, nullptr);
    EXPECT_EQ(d.lightValue, 0.5f);
    EXPECT_FALSE(PresetLightData::Read(&d, &s, 252));
    EXPECT_EQ(d.present, 0);
    EXPECT_EQ(d.lists, nullptr);
    s.Close();
}

TEST(MeshObjectLightData, RebuildFreesLevelsAndLightData) {
    TestWorld tw;
    tw.world->presetCount = 2;
    CountingMesh m;
    ASSERT_EQ(m.lightDataCount, 2);
    m.levelCount = 1;
    m.BuildLod(0, 0);
    m.lightData[1].present = 1;
    m.lightData[1].lists = static_cast<LightList*>(std::calloc(LIGHT_LISTS, sizeof(LightList)));
    m.drawKind = 2;
    EXPECT_TRUE(m.Rebuild(true));
    EXPECT_EQ(m.levels[0].built, nullptr);
    EXPECT_EQ(m.lightData[1].lists, nullptr);
    EXPECT_EQ(m.drawKind, 0);
    EXPECT_EQ(m.drawDirect, 1);
    EXPECT_EQ(m.boundsComputed, 1);
    EXPECT_FALSE(m.Rebuild(false));
    m.FreeData();
    tw.world->presetCount = 0;
}

TEST(MeshObjectModelVariant, ChoiceByModelIndex) {
    using P = ModelVariantPlan;
    struct Case {
        int model, variant;
        uint32_t worldFlags;
        P::Source source;
        int colour;
        bool special, options;
        int tilde;
    } cases[] = {
        {52, 7, 0, P::WorldColour, 0, true, false, -1},  // 7 counts as 0
        {48, 6, 0, P::WorldColour, 0, true, false, -1},
        {55, 0x0B, 0, P::WorldColour, 3, false, false, -1},
        {6, 6, 0, P::ObjectColour, 2, false, false, -1},
        {175, 9, WORLDF_COLOURS_AND_STARTS, P::NoColour, 0, false, true, -1},
        {175, 9, 0, P::NoColour, 0, false, false, -1},
        {200, 70, 0, P::NoColour, 0, false, false, 6},
        {14, 3, 0, P::NoColour, 0, false, false, -1},
    };
    for (const Case& k : cases) {
        P p = PlanModelVariant(k.model, k.variant, k.worldFlags);
        EXPECT_EQ(p.source, k.source) << "model " << k.model;
        EXPECT_EQ(p.colour, k.colour) << "model " << k.model;
        EXPECT_EQ(p.special, k.special) << "model " << k.model;
        EXPECT_EQ(p.applyOptions, k.options) << "model " << k.model;
        EXPECT_EQ(p.tildeVariant, k.tilde) << "model " << k.model;
    }
}

}  // namespace
