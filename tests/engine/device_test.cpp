#include <cstring>

#include "engine_fixture.h"

namespace {

int ModeIndex(uint32_t format, int width) {
    const AdapterRecord& a = AdapterTable.adapters[AdapterTable.selectedAdapter];
    for (int i = 0; i < a.modeCount; ++i)
        if (a.modes[i].formatCode == format && a.modes[i].width == width) return i;
    return -1;
}

class DeviceStart : public ::testing::Test {
protected:
    void SetUp() override {
        ShutEngineDown();
        RequestedDisplay = RequestedDisplayRecord{0, 0, true, 0, false};
    }
    void TearDown() override { ShutEngineDown(); }
};

}  // namespace

TEST_F(DeviceStart, StartUpCodes) {
    // No adapter: pre-initialisation fails with its code.
    Headless().SetAdapterCount(0);
    EXPECT_EQ(VKRE::PreInit(2, 0), VKRE_NO_ADAPTER);
    Headless().SetAdapterCount(1);

    EXPECT_EQ(VKRE::PreInit(2, 5), VKRE_OK);  // adapter option out of range: adapter 0
    EXPECT_EQ(AdapterTable.selectedAdapter, 0);
    EXPECT_EQ(VKRE::Init(nullptr, 999), VKRE_BAD_MODE);
    EXPECT_EQ(VKRE::Init(nullptr, -2), VKRE_BAD_MODE);
    Headless().FailCreate(true);
    EXPECT_EQ(VKRE::Init(nullptr, -1), VKRE_CREATE_FAILED);
    EXPECT_FALSE(VKRE::DeviceUp());
    Headless().FailCreate(false);
    EXPECT_EQ(VKRE::Init(nullptr, -1), VKRE_OK);
    EXPECT_TRUE(VKRE::DeviceUp());
    EXPECT_EQ(VKRE::Init(nullptr, -1), VKRE_ALREADY_UP);
}

TEST_F(DeviceStart, AdapterTableAndDepthChoice) {
    // The 15-bit depth format is not usable: the nearest usable one is taken.
    ASSERT_EQ(VKRE::PreInit(0, 0), VKRE_OK);
    EXPECT_FALSE(AdapterTable.depthUsable[0]);
    EXPECT_EQ(AdapterTable.depthChoice, 1);
    ASSERT_EQ(VKRE::PreInit(9, 0), VKRE_OK);  // out of range asks for 16 bits
    EXPECT_EQ(AdapterTable.depthChoice, 1);

    ASSERT_EQ(AdapterTable.adapterCount, 1);
    const AdapterRecord& a = AdapterTable.adapters[0];
    EXPECT_EQ(a.desktopWidth, 1024);
    EXPECT_EQ(a.desktopHeight, 768);
    EXPECT_FALSE(a.notPrimary);
    ASSERT_GT(a.modeCount, 0);
    for (int i = 0; i < a.modeCount; ++i)
        EXPECT_EQ(a.modes[i].is16Bit, a.modes[i].formatCode == plat::GFX_FORMAT_R5G6B5 ? 1 : 0);

    EXPECT_EQ(SelectAdapter(1), 0);
    EXPECT_EQ(SelectAdapter(-1), 0);
    EXPECT_EQ(SelectAdapter(0), 1);

    // A second adapter is listed as not primary and can be chosen.
    Headless().SetAdapterCount(2);
    ASSERT_EQ(VKRE::PreInit(2, 1), VKRE_OK);
    EXPECT_EQ(AdapterTable.adapterCount, 2);
    EXPECT_TRUE(AdapterTable.adapters[1].notPrimary);
    EXPECT_EQ(AdapterTable.selectedAdapter, 1);
    ASSERT_EQ(VKRE::Init(nullptr, -1), VKRE_OK);
    EXPECT_EQ(Headless().Params().adapter, 1);
}

TEST_F(DeviceStart, BackBufferFormatChoosesPixelPacker) {
    ASSERT_EQ(VKRE::PreInit(2, 0), VKRE_OK);
    int mode16 = ModeIndex(plat::GFX_FORMAT_R5G6B5, 800);
    int mode32 = ModeIndex(plat::GFX_FORMAT_X8R8G8B8, 1280);
    ASSERT_GE(mode16, 0);
    ASSERT_GE(mode32, 0);

    ASSERT_EQ(VKRE::Init(nullptr, mode16), VKRE_OK);
    EXPECT_EQ(PixelPacker, &PackRgb565);
    EXPECT_EQ(AdapterTable.width, 800);
    EXPECT_EQ(CurrentViewport().width, 800);

    // A display change to a 32-bit mode resets the device and the packer.
    ASSERT_EQ(SetDisplayMode(0, 0, mode32, false, 0, true, 0), 1);
    EXPECT_EQ(PixelPacker, &PackRgb888);
    EXPECT_TRUE(AdapterTable.backBufferFormatChanged);
    EXPECT_EQ(CurrentViewport().width, 1280);
    EXPECT_EQ(Headless().Params().width, 1280);
    EXPECT_EQ(SetDisplayMode(0, 0, 500, false, 0, true, 0), 0);  // no such mode: nothing changes
    EXPECT_EQ(AdapterTable.width, 1280);

    // Unsupported multisampling falls back to none.
    ReleaseGraphics();
    RequestedDisplay.multisample = 16;
    ASSERT_EQ(VKRE::Init(nullptr, -1), VKRE_OK);
    EXPECT_EQ(AdapterTable.multisample, 0);
    EXPECT_TRUE(CheckDeviceMultiSampleType(4));
    EXPECT_FALSE(CheckDeviceMultiSampleType(8));
}

TEST_F(EngineTest, DeviceCapsAndQueries) {
    GraphicsDeviceCaps caps;
    ASSERT_TRUE(GetDeviceCaps(&caps));
    EXPECT_GT(caps.maxTextureWidth, 0);
    EXPECT_TRUE(caps.canClampTextures);
    EXPECT_TRUE(caps.canBlendSrcDestColour);
    EXPECT_GT(caps.maxAnisotropy, 1);

    int before = Headless().LiveObjects();
    ASSERT_TRUE(CreateEventQueries());
    EXPECT_EQ(Headless().LiveObjects(), before + EVENT_QUERY_COUNT);
    for (int i = 0; i < EVENT_QUERY_COUNT; ++i) {
        EXPECT_TRUE(IssueEventQuery(i));
        EXPECT_TRUE(EventQueryDone(i));
    }
    EXPECT_FALSE(IssueEventQuery(EVENT_QUERY_COUNT));
    for (int frame = 0; frame < 5; ++frame) IssueFrameQuery();
    EXPECT_EQ(FrameQueryIndex(), 1);

    // The queries and every other device object go with the device.
    ReleaseGraphics();
    EXPECT_EQ(Headless().LiveObjects(), 0);
    EXPECT_FALSE(Headless().DeviceUp());
    EXPECT_FALSE(GetDeviceCaps(&caps));
    EXPECT_FALSE(IssueEventQuery(0));
}

namespace {
int g_hookOrder[8];
int g_hookCalls = 0;
void ReleaseHook() { g_hookOrder[g_hookCalls++ & 7] = 1; }
void RestoreHook() { g_hookOrder[g_hookCalls++ & 7] = 2; }
}  // namespace

TEST_F(EngineTest, FailingPresentSetsDeviceErrorUntilReset) {
    ASSERT_TRUE(AddResetHooks(ReleaseHook, RestoreHook));
    Texture* target = CreateRenderTarget("CLOCKS~T", 512, 512);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(CreateEventQueries());
    EXPECT_TRUE(PresentFrame());
    EXPECT_FALSE(AdapterTable.deviceError);
    EXPECT_EQ(WaitDeviceAndApplyFilter(), 0);

    Headless().FailPresents(1);
    EXPECT_FALSE(PresentFrame());
    EXPECT_TRUE(AdapterTable.deviceError);
    EXPECT_FALSE(DeviceUsable());
    EXPECT_EQ(WaitDeviceAndApplyFilter(), 1);
    EXPECT_FALSE(PresentFrame());  // still lost

    // The reset runs the release hooks, then the restore hooks, and clears
    // the error; after it the cached states are written again.
    g_hookCalls = 0;
    SetRenderState(RS_ZFUNC, 4);
    ApplyStates();
    int writes = Headless().StateWrites();
    ASSERT_EQ(ResetDevice(), 1);
    EXPECT_EQ(g_hookCalls, 2);
    EXPECT_EQ(g_hookOrder[0], 1);
    EXPECT_EQ(g_hookOrder[1], 2);
    EXPECT_FALSE(AdapterTable.deviceError);
    EXPECT_TRUE(DeviceUsable());
    EXPECT_GT(Headless().StateWrites(), writes);
    EXPECT_TRUE(FilterReapplyPending());
    // Render targets and queries are made again for the reset device.
    EXPECT_NE(target->deviceObject, 0u);
    EXPECT_TRUE(PushRenderTarget(target));
    PopRenderTarget();
    EXPECT_TRUE(IssueEventQuery(0));
    EXPECT_TRUE(PresentFrame());
    RemoveResetHooks(ReleaseHook, RestoreHook);
    ASSERT_EQ(ResetDevice(), 1);
    EXPECT_EQ(g_hookCalls, 2);
}

TEST_F(EngineTest, DrawFiguresPerFrame) {
    ASSERT_TRUE(BeginScene());
    ClearTarget(0, 3);
    ClearTarget(0, 0);  // clears nothing
    ASSERT_EQ(BeginWorldBatch(nullptr, 0, 0), 1);
    int v[4];
    for (int i = 0; i < 4; ++i) v[i] = AddWorldVertex(float(i), 0, 0, 0, 0, 0xFFFFFFFF);
    ASSERT_TRUE(AddWorldQuad(v[0], v[1], v[2], v[3]));
    ASSERT_TRUE(AddWorldTriangle(v[0], v[2], v[3]));
    FlushWorldBatch();
    FlushWorldBatch();  // already drawn: nothing more

    EXPECT_EQ(CurrentFrameStats().drawCalls, 1);
    EXPECT_EQ(CurrentFrameStats().triangles, 3);
    EXPECT_EQ(CurrentFrameStats().clears, 1);
    EXPECT_EQ(CurrentFrameStats().scenes, 1);
    ASSERT_TRUE(PresentFrame());
    EXPECT_EQ(LastFrameStats().drawCalls, 1);
    EXPECT_EQ(LastFrameStats().triangles, 3);
    EXPECT_EQ(CurrentFrameStats().drawCalls, 0);
}

TEST_F(EngineTest, ReleasedDeviceObjectsComeBackWithTheDevice) {
    uint32_t pixels[16 * 16] = {};
    Texture* t = CreateTextureFromPixels("ENVCOL", 16, 16, pixels);
    ASSERT_NE(t, nullptr);
    Mesh* m = CreateMesh("m");
    ASSERT_TRUE(Mesh::Init(m, 1, 1));
    int tag = 0;
    Mesh::SetPartMaterial(m, 0, &tag, 0, nullptr);
    Mesh::BeginBuild(m);
    MeshPart* p = Mesh::FindPart(m, &tag);
    for (int i = 0; i < 3; ++i) MeshPart::AddVertex(p, MeshVertex{});
    MeshPart::AddTriangle(p, 0, 1, 2);
    Mesh::EndBuild(m);
    ASSERT_TRUE(Mesh::CreateBuffers(m, false));
    uint64_t memory = TextureMemoryInUse();
    EXPECT_GE(memory, 16u * 16u * 4u);

    // The loss recovery: a lost device is released whole and started again.
    Headless().FailPresents(1);
    EXPECT_FALSE(PresentFrame());
    ReleaseGraphics();
    EXPECT_EQ(Headless().LiveObjects(), 0);
    EXPECT_EQ(t->deviceObject, 0u);
    EXPECT_EQ(TextureMemoryInUse(), 0u);
    EXPECT_EQ(BeginWorldBatch(nullptr, 0, 0), 0);  // no device: the caller draws nothing

    ASSERT_EQ(VKRE::PreInit(2, 0), VKRE_OK);
    ASSERT_EQ(VKRE::Init(nullptr, -1), VKRE_OK);
    EXPECT_FALSE(AdapterTable.deviceError);
    EXPECT_TRUE(PresentFrame());
    EXPECT_NE(t->deviceObject, 0u);
    EXPECT_NE(p->vertexBuffer, 0u);
    EXPECT_EQ(TextureMemoryInUse(), memory);
    EXPECT_EQ(FindTexture("ENVCOL"), t);
    Mesh::MarkVisible(m, 0);
    Mesh::Draw(m);
    EXPECT_EQ(CurrentFrameStats().triangles, 1);
}
