#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/services.h"
#include "car/carcatalogue.h"
#include "engine/batch.h"
#include "engine/texture.h"
#include "platform/files.h"
#include "scene/meshbuild.h"
#include "scene/render.h"
#include "shell/messages.h"
#include "support/testutil.h"

TEST(ClockTexture, StylesPickTheCharacterSetAndDigitCodes) {
    struct Case {
        int style;
        bool withWorld;
        int set;
        int raise;
    };
    const Colour worldColour{10, 20, 30, 0};
    for (const Case& c : {Case{1, true, 10, 96}, Case{2, true, 10, 112}, Case{3, true, 0, 0},
                          Case{0, true, 0, 0}, Case{2, false, 0, 0}}) {
        SCOPED_TRACE(c.style);
        DrawClocksTexture(13 * 3600 + 5 * 60 + 9, c.withWorld ? &worldColour : nullptr, c.style);
        EXPECT_STREQ(ClockTexture.text, "13:05:09");
        EXPECT_EQ(ClockTexture.characterSet, c.set);
        EXPECT_EQ(ClockTexture.codes[0], '1' + c.raise);
        EXPECT_EQ(ClockTexture.codes[2], ':') << "only digits are raised";
        EXPECT_EQ(ClockTexture.colour.r, c.withWorld ? 10 : DefaultClockColour.r);
    }
    char text[6];
    FormatClock(text);
    EXPECT_STREQ(text, "13:05");
    DrawClocksTexture(-1, nullptr, 0);  // a second before midnight
    EXPECT_STREQ(ClockTexture.text, "23:59:59");
    uint16_t h = 0, m = 0;
    GetRaceClockHourMinute(&h, &m);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(m, 59);
}

TEST(RasterSurface, MadeOnceAndRestored) {
    const RasterSurface before = CurrentRaster;
    EXPECT_FALSE(BeginRaster(0));
    EXPECT_FALSE(BeginRaster(4096));
    ASSERT_TRUE(BeginRaster(64));
    EXPECT_EQ(CurrentRaster.size, 64);
    EXPECT_EQ(CurrentRaster.pitch, 128);
    EXPECT_EQ(CurrentRaster.clipTop, 0);
    EXPECT_EQ(CurrentRaster.clipBottom, 63);
    EXPECT_EQ(CurrentRaster.packer, &PackRgb565);
    CurrentRaster.pixels[64 * 64 - 1] = 0xFFFF;
    EXPECT_FALSE(BeginRaster(32)) << "the saved surface would be lost";
    EndRaster();
    EXPECT_EQ(CurrentRaster.pixels, before.pixels);
    EndRaster();  // nothing made: nothing to restore
    EXPECT_EQ(CurrentRaster.size, before.size);
}

TEST(SkinNames, NamesFilesAndTheInUseList) {
    char name[SKIN_NAME_CHARS];
    MakeSkinName(name, "XRA", "RED");
    EXPECT_STREQ(name, "XRA_RED");
    ASSERT_TRUE(plat::MakeDirectory("data") && plat::MakeDirectory("data/skins"));
    ASSERT_TRUE(testutil::WriteText("data/skins/XRA_RED.jpg", "x"));
    ASSERT_TRUE(testutil::WriteText("data/skins/DEFAULT.jpg", "x"));
    EXPECT_TRUE(CarSkinFileExists("XRA", "RED"));
    EXPECT_FALSE(CarSkinFileExists("XRA", "BLUE"));
    EXPECT_TRUE(IsDefaultSkin("XRA_RED"));
    EXPECT_FALSE(IsDefaultSkin("DEFAULT")) << "even with its file present";
    EXPECT_FALSE(IsDefaultSkin("XRA_BLUE"));
    plat::RemoveFile("data/skins/XRA_RED.jpg");
    plat::RemoveFile("data/skins/DEFAULT.jpg");

    for (int i = 0; i < MAX_SKINS_IN_USE; i++) {
        std::snprintf(name, sizeof name, "S%d", i);
        ASSERT_TRUE(NoteSkinInUse(name));
    }
    EXPECT_TRUE(NoteSkinInUse("S3")) << "a skin already listed";
    ClearShownMessages();
    EXPECT_FALSE(NoteSkinInUse("ONE_MORE"));
    EXPECT_STREQ(LastShownMessage(), "Too many skins in use");
    ForgetSkinInUse("S0");
    static char listed[MAX_SKINS_IN_USE][SKIN_NAME_CHARS];
    EXPECT_EQ(ListSkinsInUse(listed, MAX_SKINS_IN_USE), MAX_SKINS_IN_USE - 1);
    EXPECT_STREQ(listed[0], "S1");
    for (int i = 1; i < MAX_SKINS_IN_USE; i++) {
        std::snprintf(name, sizeof name, "S%d", i);
        ForgetSkinInUse(name);
    }
    EXPECT_EQ(ListSkinsInUse(listed, MAX_SKINS_IN_USE), 0);
}

TEST(SceneState, EnvironmentMirrorOffsetsAndTables) {
    SceneFieldOfView = 75.0f;
    static bool sawPass = false;
    static float sawFov = 0.0f;
    EnvironmentWorldDraw = [] {
        sawPass = EnvironmentMapPass;
        sawFov = SceneFieldOfView;
    };
    EnvironmentRefreshFlag = true;
    RenderEnvironmentMap();
    EnvironmentWorldDraw = nullptr;
    EXPECT_TRUE(sawPass);
    EXPECT_FLOAT_EQ(sawFov, 126.87f);
    EXPECT_FALSE(EnvironmentMapPass);
    EXPECT_FLOAT_EQ(SceneFieldOfView, 75.0f);
    EXPECT_TRUE(EnvironmentMapValid());
    EXPECT_FALSE(EnvironmentRefreshFlag);
    ResetEnvironmentMap();
    EXPECT_FALSE(EnvironmentMapValid());

    CockpitMirrorOffsets[1] = Vec3f{0.1f, 0.2f, 0.3f};
    Vec3f out;
    for (int kind : {3, 5}) {
        CockpitMirrorOffset(kind, 1, &out);
        EXPECT_FLOAT_EQ(out.y, 0.2f);
    }
    for (int kind : {0, 4, 6}) {
        CockpitMirrorOffset(kind, 1, &out);
        EXPECT_EQ(out.y, 0.0f);
    }
    CockpitMirrorOffset(3, 2, &out);
    EXPECT_EQ(out.x, 0.0f) << "no third side";

    InitSineTables();
    EXPECT_EQ(SineTable8[0], 0);
    EXPECT_EQ(SineTable8[2], 65536);
    EXPECT_EQ(SineTable8[1], 46341);
    EXPECT_EQ(CosineTable8[4], -65536);
    EXPECT_EQ(SineTable8[4], 0);

    Mask128 a{}, b{};
    EXPECT_TRUE(Mask128::Equals(&a, &b));
    b.bytes[15] = 1;
    EXPECT_FALSE(Mask128::Equals(&a, &b));
}

TEST(MeshBatcherOrder, ObjectsComeGroupedByMaterialCombination) {
    MeshBatcher* b = MeshBatcher::Create(3);
    ASSERT_NE(b, nullptr);
    int m1, m2, m3;
    const void* first[] = {&m1, &m2};
    const void* second[] = {&m3};
    int o[4];
    MeshBatchObject objects[4] = {{&o[0], true, 2, 2, first},
                                  {&o[1], true, 2, 1, second},
                                  {&o[2], true, 2, 2, first},
                                  {&o[3], true, 2, 1, second}};
    for (auto& obj : objects) ASSERT_EQ(MeshBatcher::AddMesh(b, &obj, 1), nullptr);
    int code = -1, level = -1;
    const void* expected[] = {&o[0], &o[2], &o[1], &o[3]};
    for (const void* e : expected) {
        EXPECT_EQ(MeshBatcher::TakeNext(b, &code, &level), e);
        EXPECT_EQ(code, MESH_BATCH_OBJECT);
        EXPECT_EQ(level, 1);
    }
    EXPECT_EQ(MeshBatcher::TakeNext(b, &code, &level), nullptr);
    EXPECT_EQ(code, MESH_BATCH_END);

    // A caller that cannot take an object gives it back.
    MeshBatcher::Rewind(b);
    MeshBatcher::TakeNext(b, &code, &level);
    EXPECT_EQ(MeshBatcher::TakeNext(b, &code, &level), &o[2]);
    MeshBatcher::PutBack(b);
    EXPECT_EQ(MeshBatcher::TakeNext(b, &code, &level), &o[2]);

    // Create on an existing slot resets it.
    EXPECT_EQ(MeshBatcher::Create(3), b);
    EXPECT_EQ(MeshBatcher::TakeNext(b, &code, &level), nullptr);
    EXPECT_EQ(MeshBatcher::Create(MESH_BATCHERS), nullptr);
    MeshBatcher::FreeAll();
    EXPECT_EQ(MeshBatcher::Get(3), nullptr);
}

TEST(MeshBatcherOrder, RefusedObjectsAreNotAdded) {
    MeshBatcher* b = MeshBatcher::Create(0);
    int obj;
    const void* many[MESH_BATCHER_MATERIALS + 1];
    for (auto& m : many) m = &obj;
    MeshBatchObject wrongType{&obj, false, 1, 0, nullptr};
    MeshBatchObject tooMany{&obj, true, 1, MESH_BATCHER_MATERIALS + 1, many};
    MeshBatchObject noObject{nullptr, true, 1, 0, nullptr};
    MeshBatchObject ok{&obj, true, 1, MESH_BATCHER_MATERIALS, many};
    EXPECT_STREQ(MeshBatcher::AddMesh(b, nullptr, 0), "No mesh");
    EXPECT_STREQ(MeshBatcher::AddMesh(b, &noObject, 0), "No mesh");
    EXPECT_STREQ(MeshBatcher::AddMesh(b, &ok, 1), "No mesh") << "no level 1";
    EXPECT_STREQ(MeshBatcher::AddMesh(b, &wrongType, 0), "Wrong type of mesh");
    EXPECT_STREQ(MeshBatcher::AddMesh(b, &tooMany, 0), "Too many materials");
    EXPECT_STREQ(MeshBatcher::AddPointList(b, nullptr, &obj), "No point list");
    EXPECT_EQ(MeshBatcher::AddMesh(b, &ok, 0), nullptr) << "64 materials are allowed";
    EXPECT_EQ(b->entryCount, 1);

    // Every material combination takes a slot of the batcher's table.
    static int materials[MESH_BATCHER_COMBINATIONS + 1];
    MeshBatcher::Reset(b);
    for (int i = 0; i < MESH_BATCHER_COMBINATIONS; i++)
        ASSERT_EQ(MeshBatcher::AddPointList(b, &obj, &materials[i]), nullptr);
    EXPECT_STREQ(MeshBatcher::AddPointList(b, &obj, &materials[MESH_BATCHER_COMBINATIONS]),
                 "Too many materials");
    EXPECT_EQ(MeshBatcher::AddPointList(b, &obj, &materials[5]), nullptr) << "a known combination";
    EXPECT_EQ(b->entryCount, MESH_BATCHER_COMBINATIONS + 1);
    MeshBatcher::FreeAll();
}

TEST(MeshBuilderRings, RevolvedMeshClosesOntoItsFirstRing) {
    MeshProducer* producer = nullptr;
    int submit = 0;
    float values[2] = {9, 9};
    const float light[2] = {0.25f, 0.5f};
    ASSERT_EQ(MeshProducer::DefaultMaterial(nullptr, &producer, &submit, values, light, 0), 1);
    EXPECT_EQ(producer, ProgramMeshBuilder());
    EXPECT_EQ(submit, 1);
    EXPECT_EQ(values[1], 0.5f);

    producer->Begin(1, 0);
    FixVec ring[4];
    for (int r = 0; r < 3; r++) {
        for (int i = 0; i < 4; i++) ring[i] = FixVec{r * 65536, i * 65536, 0};
        ASSERT_TRUE(producer->AddRing(ring, nullptr, 4));
    }
    ASSERT_TRUE(producer->AddRing(nullptr, nullptr, 0));
    LevelMesh out;
    LevelMesh::Init(&out);
    out.vertexCount = 0;
    ASSERT_TRUE(MeshProducer::EmitDefault(nullptr, &out, light, 0));
    EXPECT_EQ(out.vertexCount, 12);
    EXPECT_EQ(out.triangleCount, 2 * 3 * 3) << "three joins of three edges, the last onto ring 0";
    EXPECT_EQ(out.triangles[out.triangleCount - 1].corner[2], 8 + 3) << "from the last ring";
    EXPECT_EQ(out.triangles[out.triangleCount - 1].corner[1], 0 + 3) << "back to the first";

    // A second build is appended behind the first; a ring of another size
    // spoils the build.
    producer->Begin(1, 0);
    ASSERT_TRUE(producer->AddRing(ring, nullptr, 4));
    EXPECT_FALSE(producer->AddRing(ring, nullptr, 3));
    EXPECT_FALSE(producer->End(&out));
    EXPECT_EQ(out.vertexCount, 12);
    producer->Begin(2, 0);
    producer->AddSection(ring, nullptr, 4);
    producer->AddSection(ring, nullptr, 4);
    ASSERT_TRUE(producer->End(&out));
    EXPECT_EQ(out.vertexCount, 20);
    EXPECT_EQ(out.triangles[out.triangleCount - 1].corner[0], 12 + 2);
    EXPECT_TRUE(MeshProducer::EmitDefault(producer, &out, nullptr, 0)) << "a handed-in producer ends its own";
    LevelMesh::Free(&out);
}

namespace {

// The header of a DDS picture of that size: all that the texture cache reads.
std::vector<uint8_t> DdsHeader(int width, int height) {
    std::vector<uint8_t> b(128, 0);
    std::memcpy(b.data(), "DDS ", 4);
    auto put = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(4, 124);
    put(12, static_cast<uint32_t>(height));
    put(16, static_cast<uint32_t>(width));
    put(28, 1);
    return b;
}

}  // namespace

TEST(SceneTextures, SkinsPicturesAndTargetsThroughTheTextureCache) {
    ASSERT_TRUE(plat::MakeDirectory("data") && plat::MakeDirectory("data/skins_dds") &&
                plat::MakeDirectory("data/pic"));
    ASSERT_TRUE(testutil::WriteBytes("data/skins_dds/XRB_GOLD.dds", DdsHeader(64, 32)));
    ASSERT_TRUE(testutil::WriteBytes("data/skins_dds/HLM_GOLD.dds", DdsHeader(16, 16)));
    ASSERT_TRUE(testutil::WriteBytes("data/pic/LOGO.dds", DdsHeader(8, 8)));

    TextureHandle* skin = GetSkinTexture("XRB_GOLD", 0);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->texture->width, 64);
    EXPECT_EQ(GetSkinTexture("XRB_NONE", 0), nullptr);
    static char listed[MAX_SKINS_IN_USE][SKIN_NAME_CHARS];
    ASSERT_EQ(ListSkinsInUse(listed, MAX_SKINS_IN_USE), 1);
    EXPECT_STREQ(listed[0], "XRB_GOLD");
    TextureHandle* same = GetSkinTexture("XRB_GOLD", 0);
    EXPECT_EQ(ListSkinsInUse(listed, MAX_SKINS_IN_USE), 1) << "listed once";
    ReleaseTextureHandle(&same);
    EXPECT_EQ(ListSkinsInUse(listed, MAX_SKINS_IN_USE), 1) << "still in use by the first request";

    TextureHandle* helmet = GetHelmetTexture("HLM", "GOLD");
    ASSERT_NE(helmet, nullptr);
    HelmetsShown = false;
    EXPECT_EQ(GetHelmetTexture("HLM", "GOLD"), nullptr) << "helmets off";
    HelmetsShown = true;

    TextureHandle* logo = LoadNamedAlphaPicture("LOGO");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->alphaKind, 2);
    EXPECT_EQ(LoadPicture("MISSING"), nullptr);

    TextureHandle* target = CreateTargetTextureHandle("OPTPLAYER~T", 256, 128);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->texture->height, 128);
    TextureHandle* again = CreateTargetTextureHandle("OPTPLAYER~T", 256, 128);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->texture, target->texture) << "one target of that name";

    ClearInterfaceList();
    DrawPicture(logo, 0, 0, 100, 50);
    EXPECT_EQ(InterfaceDrawList.triangleCount, 2);
    EXPECT_EQ(InterfaceDrawList.groups[0].texture, logo);
    DrawPicture(nullptr, 0, 0, 1, 1);
    EXPECT_EQ(InterfaceDrawList.groupCount, 1);
    ClearInterfaceList();

    const int handles = TextureHandleCount();
    for (TextureHandle** h : {&skin, &helmet, &logo, &target, &again}) {
        ReleaseTextureHandle(h);
        EXPECT_EQ(*h, nullptr);
    }
    EXPECT_LT(TextureHandleCount(), handles);
    EXPECT_EQ(FindTexture("OPTPLAYER~T"), nullptr) << "the target goes with its last handle";
    EXPECT_EQ(ListSkinsInUse(listed, MAX_SKINS_IN_USE), 0) << "skins leave with their textures";
    ReleaseTextureHandle(nullptr);
}

TEST(SceneTextures, MirrorAndClockTargetsMadeAgainAfterADisplayChange) {
    ASSERT_TRUE(SetupMirrorTexture());
    ASSERT_NE(MirrorRenderTarget, nullptr);
    EXPECT_STREQ(MirrorRenderTarget->name, "MIRROR~T");
    EXPECT_EQ(MirrorRenderTarget->width, 1024);
    EXPECT_EQ(DashboardRenderTarget, nullptr);
    const int textures = TextureCount();
    RefreshRenderTargets(1);
    EXPECT_EQ(TextureCount(), textures);
    RefreshRenderTargets(2);
    ASSERT_NE(MirrorRenderTarget, nullptr) << "made again";
    EXPECT_EQ(DashboardRenderTarget, nullptr) << "not made when it was not there";
    EXPECT_EQ(TextureCount(), textures);
    ResetMirrorTexture();
    EXPECT_EQ(TextureCount(), textures);
    ASSERT_TRUE(SetupClocksTexture());
    EXPECT_EQ(DashboardRenderTarget->width, 512);
    ReleaseSceneRenderTargets();
    EXPECT_EQ(MirrorRenderTarget, nullptr);
    EXPECT_EQ(FindTexture("CLOCKS~T"), nullptr);
}

TEST(SceneTextures, LogoLoadedOnFirstDrawAndAgainAfterItsRelease) {
    ReleaseLogoPicture();
    LogoPictureReleased = false;
    ResetSceneDrawCounts();
    ClearInterfaceList();
    std::remove("data/pic/VKRLOGO_ALP.dds");
    EXPECT_FALSE(DrawLogo(-1, -1, 0, -0.8f, 0xFFFFFFFFu)) << "no picture, nothing drawn";
    EXPECT_EQ(InterfaceDrawList.groupCount, 0);

    ASSERT_TRUE(plat::MakeDirectory("data") && plat::MakeDirectory("data/pic"));
    ASSERT_TRUE(testutil::WriteBytes("data/pic/VKRLOGO_ALP.dds", DdsHeader(64, 16)));
    ASSERT_TRUE(DrawLogo(-1, -1, 0, -0.8f, 0x80FFFFFFu));
    ASSERT_NE(LogoPicture, nullptr);
    EXPECT_EQ(LogoPicture->alphaKind, 2);
    ASSERT_EQ(InterfaceDrawList.groupCount, 1);
    EXPECT_EQ(InterfaceDrawList.triangleCount, 2);
    const InterfaceVertex& corner = InterfaceDrawList.vertices[2];
    EXPECT_FLOAT_EQ(corner.v, 0.32f);
    EXPECT_EQ(corner.colour, 0x80FFFFFFu);

    const int textures = TextureCount();
    ReleaseLogoPicture();
    EXPECT_EQ(LogoPicture, nullptr);
    EXPECT_TRUE(LogoPictureReleased);
    EXPECT_EQ(TextureCount(), textures - 1) << "the texture goes with its handle";
    EXPECT_TRUE(DrawLogo(-1, -1, 0, -0.8f, 0xFFFFFFFFu)) << "loaded again when next drawn";
    EXPECT_NE(LogoPicture, nullptr);
    EXPECT_EQ(SceneDraws.logos, 3);
    ReleaseLogoPicture();
    ClearInterfaceList();
    std::remove("data/pic/VKRLOGO_ALP.dds");
}

// Every catalogue car has a default skin in the generated data, read by the
// texture cache as a whole picture with its size.
TEST(SceneTextures, EveryCatalogueCarHasAGeneratedDefaultSkin) {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(testutil::DataRoot()), 0);
    for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
        const char* code = CarCatalogue.code[i];
        SCOPED_TRACE(code);
        EXPECT_TRUE(CarSkinFileExists(code, "default"));
        char name[SKIN_NAME_CHARS];
        MakeSkinName(name, code, "default");
        TextureHandle* skin = GetSkinTexture(name, 0);
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(skin->texture->width, 256);
        EXPECT_EQ(skin->texture->height, 256);
        ReleaseTextureHandle(&skin);
    }
    ASSERT_EQ(chdir(here), 0);
}
