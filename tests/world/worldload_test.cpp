// Loading a world file step by step: a small world written with the world
// writers loads back field for field; broken headers, truncated files,
// lying counts and dangling profile links are refused whole; the opener's
// and the visible-objects file's messages.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/datafile.h"
#include "base/fixmath.h"
#include "base/services.h"
#include "car/physics.h"
#include "screens/tracktable.h"
#include "shell/messages.h"
#include "support/corrupt.h"
#include "support/testutil.h"
#include "world/collision.h"
#include "world/material.h"
#include "world/panel.h"
#include "world/path.h"
#include "world/shapemesh.h"
#include "world/startgrid.h"
#include "world/world.h"
#include "world/worldload.h"
#include "world/worldobject.h"
#include "world/worldwriter.h"

namespace {

constexpr int32_t M = 65536;
const char* kWorld = "data/wld/testring.wld";
const char* kLights = "data/wld/TR.lgh";
const char* kVis = "data/wld/TR.vis";

PointListObject* Panel(float y, float crown) {
    auto* p = static_cast<PointListObject*>(CreatePointListObject(0, int32_t(y * M)));
    p->pointCount = 3;
    p->points = static_cast<PanelPoint*>(std::calloc(3, sizeof(PanelPoint)));
    const float lat[3] = {-5, 0, 5}, h[3] = {0, crown, 0.5f};
    for (int i = 0; i < 3; i++)
        p->points[i] = PanelPoint{int32_t(h[i] * M), int32_t(lat[i] * M), 0, 0, 0, {0, 0, 0}, 0, 0};
    p->points[0].tag = POINT_TAG_LEAST;
    p->points[2].tag = POINT_TAG_GREATEST;
    return p;
}

// A road 20 m long along +y between panels 0 and 1 (object 2), a camera
// (object 3) and a start grid; two configurations, two presets, two
// materials, an area table with one clockwise triangle.
struct SmallWorld {
    World* w = new World();
    uint16_t endProfile = 1;

    ~SmallWorld() { delete w; }
    void Build(int configurations = 2) {
        w->configurationCount = configurations;
        w->configurations =
            static_cast<WorldConfiguration*>(std::calloc(configurations, sizeof(WorldConfiguration)));
        for (int c = 0; c < configurations; c++) {
            WorldConfiguration& k = w->configurations[c];
            std::snprintf(k.name, sizeof k.name, "Loop %d", c + 1);
            k.lightBlockWidth = 24 + c;
            k.lightBlockHeight = 6;
            k.path = new TrackPath();
            k.path->flags = PATH_ROUTE | PATH_CLOSED_LAP;
            k.path->mainCount = 10;
            k.path->mainNodes = new PathNode[10];
            for (int i = 0; i < 10; i++) {
                PathNode& n = k.path->mainNodes[i];
                n.y = i * 2 * M;
                n.direction = {0, 1, 0};
                n.leftLimit = n.leftEdge = -4;
                n.rightLimit = n.rightEdge = 4;
                int32_t item = i;
                n.listA.count = 1;
                n.listA.items = static_cast<int32_t*>(std::malloc(4));
                n.listA.items[0] = item;
            }
        }
        w->materials = static_cast<TrackMaterial*>(std::calloc(2, sizeof(TrackMaterial)));
        w->materialCount = 2;
        std::strcpy(w->materials[0].name, "tarmac");
        w->materials[0].kind = 0;
        w->materials[0].colour = Colour{10, 20, 30, 0};
        std::strcpy(w->materials[1].name, "sand");
        w->materials[1].kind = 8;
        w->materials[1].plainColour = 0x123456;
        w->presets = static_cast<EnvironmentPreset*>(std::calloc(2, sizeof(EnvironmentPreset)));
        w->presetCount = 2;
        w->presets[0].timeOfDay = 3;
        w->presets[1].timeOfDay = 6;
        w->presets[1].weather = 2;  // overcast: the loader puts the sun overhead
        w->presets[1].sunHeading = 1.0f;
        w->presets[1].fogDistance = 700.0f;
        w->AppendObject(Panel(0, 0.25f));
        w->AppendObject(Panel(20, 0.25f));
        auto* s = static_cast<ShapeMeshObject*>(CreateShapeMeshObject());
        s->groupFlags = SHAPE_SOLID;
        s->startProfileIndex = 0;
        s->endProfileIndex = endProfile;
        s->endDirection = 2;
        s->segmentCount = 3;
        s->segments = static_cast<ShapeSegment*>(std::calloc(3, sizeof(ShapeSegment)));
        const uint8_t kinds[3] = {SEGMENT_CORNER, SEGMENT_STRAIGHT, SEGMENT_CORNER};
        for (int i = 0; i < 3; i++)
            s->segments[i] = ShapeSegment{kinds[i], 0, uint8_t(i), uint8_t(2 - i), {}, {}, 0, 0, 0, 0};
        s->faceCount = 2;
        s->faces = static_cast<ShapeFace*>(std::calloc(2, sizeof(ShapeFace)));
        s->faces[0] = ShapeFace{0, FACE_SOLID, 0, 0, 2, 1, 0};
        s->faces[1] = ShapeFace{1, FACE_SOLID, 0, 0, 1, 0, 0};
        s->checkpointNumber = 1;
        s->checkpointMask = 2;
        w->AppendObject(s);
        auto* cam = new TrackCameraObject(3 * M, 4 * M);
        cam->height = 7.5f;
        cam->cameraList.count = 2;
        cam->cameraList.items = static_cast<int32_t*>(std::malloc(8));
        cam->cameraList.items[0] = 11;
        cam->cameraList.items[1] = 12;
        w->AppendObject(cam);
        auto* grid = static_cast<CurveObject*>(CreateCurveObject(0, 15 * M));
        grid->rows = 3;
        w->AppendObject(grid);
        const AreaVertex v[4] = {{0, 0}, {10 * M, 0}, {10 * M, 10 * M}, {0, 10 * M}};
        for (int i = 0; i < 4; i++) w->areaVertices[i] = v[i];
        w->areaVertexCount = 4;
        w->areaTriangles[0] = AreaTriangle{{0, 1, 2}, 3, 1.5f};  // counter-clockwise
        w->areaTriangles[1] = AreaTriangle{{0, 2, 1}, 3, 0.0f};  // clockwise: dropped
        w->areaTriangleCount = 2;
        w->crowdFill = 0.75f;
    }
    bool Write(bool lights = true, bool vis = true) {
        std::filesystem::create_directories("data/wld");
        return WriteWorldFiles(w, WorldFileNames{kWorld, lights ? kLights : nullptr, vis ? kVis : nullptr},
                               nullptr);
    }
};

// The loading side: the track table knows "testring" (code TR).
class WorldLoad : public ::testing::Test {
protected:
    void SetUp() override {
        BuildSinCosTables();
        graphics = GraphicsEnabled;
        GraphicsEnabled = 0;
        std::memset(&TrackTable[1], 0, sizeof TrackTable[1]);
        std::strcpy(TrackTable[1].name, "testring");
        std::strcpy(TrackTable[1].code, "TR");
        TrackTable[1].configurationCount = 2;
        for (const char* f : {kWorld, kLights, kVis}) std::filesystem::remove(f);
        ClearShownMessages();
    }
    void TearDown() override {
        GraphicsEnabled = graphics;
        delete loaded;
        std::memset(&TrackTable[1], 0, sizeof TrackTable[1]);
    }
    // Opens and steps to the end; the number of steps taken (0: not opened).
    int Load(int configuration = 1) {
        delete loaded;
        loaded = new World();
        if (!loaded->OpenWorldFile("testring", "TR", 1, configuration, 0, 1)) return 0;
        for (int steps = 1; steps < 1000; steps++)
            if (loaded->LoadStep()) return steps;
        return -1;
    }
    void ExpectNothingKept() {
        EXPECT_EQ(loaded->loadState, LOAD_IDLE);
        EXPECT_EQ(loaded->objectCount, 0);
        EXPECT_EQ(loaded->configurations, nullptr);
        EXPECT_EQ(loaded->configurationCount, 0);
        EXPECT_EQ(loaded->materials, nullptr);
        EXPECT_EQ(loaded->presets, nullptr);
        EXPECT_FALSE(loaded->worldStream.IsOpen());
        EXPECT_FALSE(loaded->lightsStream.IsOpen());
    }
    World* loaded = nullptr;
    int32_t graphics = 0;
};

void Patch(const char* file, size_t at, uint8_t value) {
    std::vector<uint8_t> b = testutil::ReadBytes(file);
    ASSERT_LT(at, b.size());
    b[at] = value;
    ASSERT_TRUE(testutil::WriteBytes(file, b));
}

}  // namespace

TEST_F(WorldLoad, AWrittenWorldLoadsBackFieldForField) {
    for (bool lights : {true, false}) {
        SmallWorld s;
        s.Build();
        ASSERT_TRUE(s.Write(lights, lights));
        ASSERT_EQ(Load(2), 15);  // one call per state
        World* w = loaded;
        EXPECT_STREQ(LoadStatusText, "FINISHED");
        ASSERT_EQ(w->configurationCount, 2);
        EXPECT_STREQ(w->configurations[1].name, "Loop 2");
        EXPECT_EQ(w->configurations[1].lightBlockWidth, 25);
        EXPECT_EQ(w->configuration, 2);
        ASSERT_EQ(w->configurations[0].path->mainCount, 10);
        EXPECT_EQ(w->configurations[0].path->mainNodes[9].y, 18 * M);
        ASSERT_EQ(w->configurations[0].path->mainNodes[4].listA.count, 1);
        EXPECT_EQ(w->configurations[0].path->mainNodes[4].listA.items[0], 4);
        ASSERT_EQ(w->materialCount, 2);
        EXPECT_STREQ(w->materials[1].name, "sand");
        EXPECT_EQ(w->materials[1].kind, 8);
        EXPECT_EQ(w->materials[1].plainColour, 0x123456u);
        EXPECT_EQ(w->materials[0].colour.b, 30);
        ASSERT_EQ(w->presetCount, 2);
        EXPECT_EQ(w->environment, 1);
        EXPECT_EQ(w->presets[1].timeOfDay, 6);
        EXPECT_FLOAT_EQ(w->presets[1].sunHeading, 0.0f);
        EXPECT_NEAR(w->presets[1].sunElevation, 1.5707963f, 1e-6);
        EXPECT_FLOAT_EQ(w->presets[1].fogDistance, 700.0f);
        ASSERT_EQ(w->objectCount, 5);
        EXPECT_EQ(w->objects[2]->GetType(), WOT_SHAPE_MESH);
        auto* shape = static_cast<ShapeMeshObject*>(w->objects[2]);
        EXPECT_EQ(shape->startProfile, w->objects[0]);
        EXPECT_EQ(shape->endProfile, w->objects[1]);
        EXPECT_EQ(shape->lightDataCount, 2);
        auto* cam = static_cast<TrackCameraObject*>(w->objects[3]);
        EXPECT_FLOAT_EQ(cam->height, 7.5f);
        ASSERT_EQ(cam->cameraList.count, 2);
        EXPECT_EQ(cam->cameraList.items[1], 12);
        // Without a visible-objects file the world counts as corrected
        // already: its clockwise triangle stays.
        EXPECT_EQ(w->areaTriangleCount, lights ? 1 : 2);
        EXPECT_FLOAT_EQ(w->areaTriangles[0].height, 1.5f);
        EXPECT_FLOAT_EQ(w->crowdFill, 0.75f);
        EXPECT_EQ(w->startCount, 6);
        EXPECT_TRUE(w->worldFlags & WORLDF_FIXUPS_APPLIED);
        // The road answers the ground queries through its cell: the crown
        // at x = 0, the right edge raised by 0.5 m.
        RayHit hit;
        ASSERT_TRUE(GroundHitBelow(0, 10 * M, &hit));
        EXPECT_NEAR(double(hit.hitPoint.z) / M, 0.25, 0.01);
        ASSERT_TRUE(GroundHitBelow(4 * M, 5 * M, &hit));
        EXPECT_EQ(hit.material, &w->materials[0]);
        ASSERT_TRUE(GroundHitBelow(-3 * M, 5 * M, &hit));
        EXPECT_EQ(hit.material, &w->materials[1]);
        EXPECT_FALSE(GroundHitBelow(0, 30 * M, &hit));
        EXPECT_EQ(ShownMessageCount(), 0) << LastShownMessage();
    }
}

TEST_F(WorldLoad, TheOpenerNamesWhatIsWrong) {
    delete loaded;
    loaded = new World();
    EXPECT_EQ(loaded->OpenWorldFile("nosuch", "NO", 1, 1, 0, 0), 0);
    EXPECT_STREQ(LastShownMessage(), "Unknown track");
    EXPECT_EQ(loaded->OpenWorldFile("testring", "TR", 1, 1, 0, 0), 0);
    EXPECT_STREQ(LastShownMessage(), "Track not found");
    SmallWorld s;
    s.Build();
    ASSERT_TRUE(s.Write());
    Patch(kWorld, 7, 249);  // version 249 (low byte of the big-endian version)
    EXPECT_EQ(loaded->OpenWorldFile("testring", "TR", 1, 1, 0, 0), 0);
    EXPECT_STREQ(LastShownMessage(), "Obsolete track");
    ASSERT_TRUE(s.Write());
    const uint32_t size = GetFileSize(kWorld);
    TrackTable[1].worldFileLength = size + 1;  // content pinned to another length
    EXPECT_EQ(loaded->OpenWorldFile("testring", "TR", 1, 1, 0, 0), 0);
    EXPECT_STREQ(LastShownMessage(), "Unknown track");
    TrackTable[1].worldFileLength = size;
    EXPECT_EQ(loaded->OpenWorldFile("testring", "TR", 1, 1, 0, 0), 1);
    EXPECT_EQ(CurrentWorld, loaded);
    EXPECT_STREQ(LoadStatusText, "Paths");
}

TEST_F(WorldLoad, BadHeaderBytesFailTheLoadWithoutAMessage) {
    // Byte 56 onwards: configuration count, name flag, lights flag, sub-version.
    struct Case {
        int offset;
        uint8_t value;
    } cases[] = {{0, 0x10}, {1, 0x02}, {2, 2}, {3, 6}};
    for (const Case& c : cases) {
        SmallWorld s;
        s.Build();
        ASSERT_TRUE(s.Write());
        Patch(kWorld, 8 + 48 + size_t(c.offset), c.value);
        ClearShownMessages();
        delete loaded;
        loaded = new World();
        ASSERT_EQ(loaded->OpenWorldFile("testring", "TR", 1, 1, 0, 0), 1);
        EXPECT_FALSE(loaded->LoadStep());
        EXPECT_TRUE(loaded->LoadStep());
        ExpectNothingKept();
        EXPECT_EQ(ShownMessageCount(), 0) << c.offset;
    }
    // Fifteen configurations are fine.
    SmallWorld s;
    s.Build(15);
    ASSERT_TRUE(s.Write());
    ASSERT_GT(Load(15), 0);
    EXPECT_EQ(loaded->configurationCount, 15);
    EXPECT_EQ(loaded->configuration, 15);
}

TEST_F(WorldLoad, TruncatedOrLyingFilesAreRefusedWhole) {
    SmallWorld s;
    s.Build();
    ASSERT_TRUE(s.Write(true, false));
    const std::vector<uint8_t> whole = testutil::ReadBytes(kWorld);
    const std::vector<uint8_t> lights = testutil::ReadBytes(kLights);
    int refused = 0;
    for (size_t cut = 8 + 52; cut < whole.size(); cut += 13) {
        ASSERT_TRUE(
            testutil::WriteBytes(kWorld, std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut))));
        ClearShownMessages();
        ASSERT_GT(Load(), 0) << cut;
        ExpectNothingKept();
        EXPECT_EQ(CurrentWorld, loaded);
        refused++;
        EXPECT_NE(std::string(LastShownMessage()).find("File is corrupted"), std::string::npos) << cut;
    }
    EXPECT_GT(refused, 20);
    // The lights file cut short, or missing.
    ASSERT_TRUE(testutil::WriteBytes(kWorld, whole));
    ASSERT_TRUE(testutil::WriteBytes(kLights, std::vector<uint8_t>(lights.begin(), lights.end() - 3)));
    ASSERT_GT(Load(), 0);
    ExpectNothingKept();
    std::filesystem::remove(kLights);
    ClearShownMessages();
    ASSERT_GT(Load(), 0);
    ExpectNothingKept();
    EXPECT_STREQ(LastShownMessage(), "WLD : MISSING FILE");
}

TEST_F(WorldLoad, AShapeWhoseProfileIsNoPanelRefusesTheFile) {
    SmallWorld s;
    s.endProfile = 3;  // the camera
    s.Build();
    ASSERT_TRUE(s.Write());
    ASSERT_GT(Load(), 0);
    ExpectNothingKept();
    EXPECT_NE(std::string(LastShownMessage()).find("shape profile"), std::string::npos);
}

TEST_F(WorldLoad, VisibleObjectsFileReplacesConfigurationsAndStopsAtANonCamera) {
    SmallWorld s;
    s.Build();
    ASSERT_TRUE(s.Write());
    ASSERT_GT(Load(), 0);
    ASSERT_EQ(loaded->configurationCount, 2);
    // c = 0x83: three configurations of the file's own replace the two; then
    // a camera entry naming the panel 0 ends the reading before camera 3.
    DataFile v;
    ASSERT_TRUE(v.CreateWrite(nullptr, kVis, "VKRVIS", 251));
    v.WriteByte(0);
    v.WriteByte(0), v.WriteByte(0), v.WriteByte(0);
    v.WriteByte(0x83);
    v.WriteByte(1);  // object count not checked
    v.WriteShort(0);
    v.WriteInt(99);
    for (int k = 0; k < 3; k++) {
        char name[32] = {};
        std::snprintf(name, sizeof name, "Vis %d", k);
        v.WriteBlock(name, 32);
        TrackPath p;
        p.mainCount = k + 1;
        p.mainNodes = new PathNode[size_t(k + 1)];
        WriteTrackPath(&v, &p);
        v.WriteShort(30 + k);
        v.WriteShort(7);
    }
    v.WriteInt(0);
    v.WriteInt(0);
    v.WriteInt(3);
    v.WriteInt(1);
    v.WriteInt(77);
    v.WriteInt(-1);
    ASSERT_TRUE(v.Close());
    ClearShownMessages();
    loaded->LoadVisibleObjects();
    ASSERT_EQ(loaded->configurationCount, 3);
    EXPECT_STREQ(loaded->configurations[2].name, "Vis 2");
    EXPECT_EQ(loaded->configurations[2].path->mainCount, 3);
    EXPECT_EQ(loaded->configurations[1].lightBlockWidth, 31);
    EXPECT_STREQ(LastShownMessage(), "VIS: Not a camera");
    EXPECT_EQ(static_cast<TrackCameraObject*>(loaded->objects[3])->cameraList.items[0], 11);  // untouched

    // A file for another number of configurations changes nothing.
    ASSERT_TRUE(v.CreateWrite(nullptr, kVis, "VKRVIS", 251));
    v.WriteByte(0);
    v.WriteByte(0), v.WriteByte(0), v.WriteByte(0);
    v.WriteByte(2);
    v.WriteByte(0);
    v.WriteShort(0);
    ASSERT_TRUE(v.Close());
    loaded->LoadVisibleObjects();
    EXPECT_STREQ(LastShownMessage(), "VIS: Wrong number of configurations");
    EXPECT_EQ(loaded->configurationCount, 3);
}

TEST(LoadStatus, ProgressRoundsToTheNearestPercent) {
    EXPECT_EQ(LoadPercent(1, 3), 33);
    EXPECT_EQ(LoadPercent(2, 3), 67);
    EXPECT_EQ(LoadPercent(0, 5), 0);
    SetLoadProgress("Loading textures", LoadPercent(2, 3));
    EXPECT_STREQ(LoadStatusText, "Loading textures 67%");
}

TEST_F(WorldLoad, CorruptedCopiesLoadWholeOrLeaveNothing) {
    SmallWorld s;
    s.Build();
    ASSERT_TRUE(s.Write(false, false));
    const std::vector<uint8_t> valid = testutil::ReadBytes(kWorld);
    int loadedWhole = 0, refused = 0;
    auto probe = [&](const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(testutil::WriteBytes(kWorld, bytes));
        const int steps = Load();
        if (steps == 0) return;  // not opened (header or length)
        ASSERT_GT(steps, 0) << "the load never ended";
        EXPECT_EQ(loaded->loadState, LOAD_IDLE);
        if (loaded->objectCount == 0 && !loaded->configurations) {
            refused++;
            ExpectNothingKept();
            return;
        }
        loadedWhole++;
        for (int i = 0; i < loaded->objectCount; i++) {
            if (loaded->objects[i]->GetType() != WOT_SHAPE_MESH) continue;
            auto* shape = static_cast<ShapeMeshObject*>(loaded->objects[i]);
            EXPECT_NE(shape->startProfile, nullptr);
            EXPECT_NE(shape->endProfile, nullptr);
        }
        for (int i = 0; i < loaded->areaTriangleCount; i++)
            for (uint16_t v : loaded->areaTriangles[i].vertex) EXPECT_LT(v, loaded->areaVertexCount);
    };
    testutil::ForEachCorruption(valid, probe, testutil::Plan(20261228, 200, 30, 7));
    EXPECT_GT(refused, 50);
    EXPECT_GT(loadedWhole, 0);
}

namespace {

// The world file with its long area table turned into the short form:
// 16-bit counts, vertex indices and area ids. extraTriangles claims that
// many triangles more than the file holds.
std::vector<uint8_t> ShortAreaForm(const std::vector<uint8_t>& b, int vertices, int triangles,
                                   int extraTriangles) {
    // Behind the area table: four start light colours, six object colours
    // and the 12-byte tail (the light data and camera lists are elsewhere).
    const size_t tail = 16 + 24 + 12;
    const size_t longBytes = 4 + 8 * size_t(vertices) + 4 + 20 * size_t(triangles);
    const size_t at = b.size() - tail - longBytes;
    std::vector<uint8_t> out(b.begin(), b.begin() + long(at));
    auto put16 = [&out](int v) {
        out.push_back(uint8_t(v & 0xFF));
        out.push_back(uint8_t((v >> 8) & 0xFF));
    };
    put16(vertices);
    put16(triangles + extraTriangles);
    out.insert(out.end(), b.begin() + long(at + 4), b.begin() + long(at + 4 + 8 * size_t(vertices)));
    const size_t t0 = at + 4 + 8 * size_t(vertices) + 4;
    for (int t = 0; t < triangles; ++t) {
        const uint8_t* p = b.data() + t0 + 20 * size_t(t);
        for (int k = 0; k < 4; ++k) put16(p[4 * k] | (p[4 * k + 1] << 8));  // three vertices, the area id
        out.insert(out.end(), p + 16, p + 20);                            // the height
    }
    out.insert(out.end(), b.end() - long(tail), b.end());
    return out;
}

}  // namespace

TEST_F(WorldLoad, AShortAreaTableFollowedOnlyByTheColoursAndTheTailLoads) {
    SmallWorld s;
    s.Build();
    ASSERT_TRUE(s.Write());
    const std::vector<uint8_t> written = testutil::ReadBytes(kWorld);
    // World flags (after the header and two 36-byte configuration records).
    const size_t flags = 8 + 48 + 4 + 2 * 36;
    for (int extra : {0, 1}) {
        std::vector<uint8_t> b = ShortAreaForm(written, 4, 2, extra);
        b[flags] |= uint8_t(WORLDF_SHORT_AREA_TABLE);
        ASSERT_TRUE(testutil::WriteBytes(kWorld, b));
        ClearShownMessages();
        if (extra == 0) {
            ASSERT_GT(Load(2), 0);
            EXPECT_EQ(loaded->loadState, LOAD_IDLE);
            ASSERT_EQ(loaded->areaVertexCount, 4);
            EXPECT_EQ(loaded->areaVertices[2].x, 10 * M);
            EXPECT_EQ(loaded->areaTriangleCount, 1) << "the clockwise one is dropped as before";
            EXPECT_EQ(loaded->areaTriangles[0].areaId, 3);
            EXPECT_FLOAT_EQ(loaded->areaTriangles[0].height, 1.5f);
            EXPECT_FLOAT_EQ(loaded->crowdFill, 0.75f);
            EXPECT_EQ(loaded->objectCount, 5);
        } else {
            // One triangle more than the file holds: refused whole.
            Load(2);
            ExpectNothingKept();
        }
    }
}
