// The engine drawing through the OpenGL back-end, offscreen (EGL on Mesa's
// software renderer): what the pixels of the frame show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "engine/batch.h"
#include "engine/device.h"
#include "engine/mesh.h"
#include "engine/states.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "engine_fixture.h"
#include "base/debuglog.h"
#include "platform/gl_graphics.h"
#include "support/testutil.h"

namespace {

constexpr int kW = 320, kH = 240;

class GlDraw : public ::testing::Test {
protected:
    void SetUp() override {
        char why[160];
        if (!plat::OffscreenGlAvailable(why, sizeof why)) GTEST_SKIP() << "no offscreen OpenGL: " << why;
        ShutEngineDown();
        gl_ = plat::CreateGlGraphics(true);
        plat::SetGraphicsBackend(plat::AsBackend(gl_));
        RequestedDisplay = RequestedDisplayRecord{kW, kH, true, 0, false};
        ASSERT_EQ(VKRE::PreInit(2, 0), VKRE_OK);
        ASSERT_EQ(VKRE::Init(nullptr, -1), VKRE_OK);
        // Pixel-exact pictures: nearest texels.
        SetSamplerState(0, SS_MAGFILTER, 1);
        SetSamplerState(0, SS_MINFILTER, 1);
        SetSamplerState(0, SS_MIPFILTER, 0);
    }
    void TearDown() override {
        if (!gl_) return;
        ShutEngineDown();
        plat::SetGraphicsBackend(nullptr);
        plat::DestroyGlGraphics(gl_);
    }

    // Presents and reads the frame; the pixel at (x, y) counted from the top.
    uint32_t At(int x, int y) {
        if (!frame_) Read();
        return frame_[y * kW + x] & 0xFFFFFFu;
    }
    void Read() {
        ASSERT_TRUE(PresentFrame());
        int w = 0, h = 0;
        ASSERT_TRUE(ReadPresentedFrame(&w, &h, &frame_));
        ASSERT_EQ(w, kW);
        ASSERT_EQ(h, kH);
    }
    // A quad of the interface list (units -1..1, y down).
    static void Quad(const TextureHandle* t, float x0, float y0, float x1, float y1, uint32_t colour) {
        ASSERT_TRUE(BeginInterfaceGroup(t));
        const int a = AddInterfaceVertex(x0, y0, 0, 0, colour), b = AddInterfaceVertex(x1, y0, 1, 0, colour),
                  c = AddInterfaceVertex(x1, y1, 1, 1, colour), d = AddInterfaceVertex(x0, y1, 0, 1, colour);
        ASSERT_TRUE(AddInterfaceQuad(a, b, c, d));
        EndInterfaceGroup();
    }

    plat::GlGraphics* gl_ = nullptr;
    const uint32_t* frame_ = nullptr;
};

// A perspective view down +z from the origin (row vectors, depth 0..1).
void LookDownZ() {
    Matrix4 view;
    MatrixIdentity(&view);
    SetViewMatrix(view);
    SetWorldIdentity();
    SetProjection(2.0f, 1.0f, 100.0f, 0.0f, 0.0f);
}

}  // namespace

TEST_F(GlDraw, InterfaceQuadsLandWhereTheirUnitsSay) {
    BeginScene();
    ClearTarget(0xFF0000FFu, 3);
    // Red over the top-left quarter, green over the right half's bottom.
    Quad(nullptr, -1.0f, -1.0f, 0.0f, 0.0f, 0xFFFF0000u);
    Quad(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0xFF00FF00u);
    DrawInterfaceList();
    EXPECT_EQ(At(20, 20), 0xFF0000u);
    EXPECT_EQ(At(20, kH - 20), 0x0000FFu) << "the top of the units is the top of the frame";
    EXPECT_EQ(At(kW - 20, kH - 20), 0x00FF00u);
    EXPECT_EQ(At(kW - 20, 20), 0x0000FFu);
    EXPECT_EQ(LastFrameStats().drawCalls, 2);
}

TEST_F(GlDraw, TexturesKeepTheirRowsFormatsAndAlphaTest) {
    // 2 x 2: top row red, green; bottom row blue, white.
    const uint32_t pixels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    Texture* t = CreateTextureFromPixels("QUAD~T", 2, 2, pixels);
    ASSERT_NE(t, nullptr);
    TextureHandle* h = CreateTextureHandle(t, 0);
    // A 16-bit texture with alpha: the left texel opaque yellow, the right
    // one transparent, drawn with the alpha test of alpha kind 1.
    Texture* a4 = CreateEmptyTexture("A4~T", 2, 1, plat::GFX_FORMAT_A4R4G4B4, 1);
    ASSERT_NE(a4, nullptr);
    const uint16_t texels[2] = {0xFFF0, 0x0F00};
    std::memcpy(a4->pixels.data(), texels, sizeof texels);
    ReleaseGraphics();  // made again with the new contents
    ASSERT_EQ(VKRE::Init(nullptr, -1), VKRE_OK);
    SetSamplerState(0, SS_MAGFILTER, 1);
    const MaterialAlphaSettings test = {1, 2};
    TextureHandle* alpha = GetTextureHandle("A4~T", 0, 0, &test);
    ASSERT_NE(alpha, nullptr);

    BeginScene();
    ClearTarget(0xFF000000u, 3);
    Quad(h, -1.0f, -1.0f, 0.0f, 1.0f, 0xFFFFFFFFu);
    Quad(alpha, 0.0f, -1.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
    DrawInterfaceList();
    EXPECT_EQ(At(40, 40), 0xFF0000u);
    EXPECT_EQ(At(120, 40), 0x00FF00u);
    EXPECT_EQ(At(40, 200), 0x0000FFu);
    EXPECT_EQ(At(120, 200), 0xFFFFFFu);
    EXPECT_EQ(At(200, 120), 0xFFFF00u) << "the opaque 4-bit texel";
    EXPECT_EQ(At(300, 120), 0x000000u) << "the transparent texel fails the alpha test";
    TextureHandle::Release(h);
    TextureHandle::Release(alpha);
}

TEST_F(GlDraw, WorldBatchesTestDepthAndFollowTheView) {
    LookDownZ();
    auto triangle = [](float z, uint32_t colour, float dx) {
        ASSERT_EQ(BeginWorldBatch(nullptr, 0, 0), 1);
        const int a = AddWorldVertex(-3 + dx, -3, z, 0, 0, colour), b = AddWorldVertex(3 + dx, -3, z, 0, 0, colour),
                  c = AddWorldVertex(dx, 4, z, 0, 0, colour);
        ASSERT_TRUE(AddWorldTriangle(a, b, c));
        FlushWorldBatch();
    };
    BeginScene();
    ClearTarget(0xFF101010u, 3);
    triangle(8.0f, 0xFFFF0000u, 0.0f);   // near, red
    triangle(12.0f, 0xFF00FF00u, 0.0f);  // far, green: hidden behind the red one
    triangle(12.0f, 0xFF0000FFu, 9.0f);  // far to the right, blue
    EXPECT_EQ(At(kW / 2, kH / 2), 0xFF0000u) << "the nearer triangle wins whatever the order";
    EXPECT_EQ(At(kW - 30, kH / 2), 0x0000FFu) << "+x is to the right";
    // +y is up: the apex at y 4 is above the centre, the base at -3 below.
    EXPECT_EQ(At(kW / 2, kH / 2 - 40), 0xFF0000u);
    EXPECT_EQ(At(kW / 2, 5), 0x101010u);
}

TEST_F(GlDraw, RenderTargetsAreSampledTheRightWayUp) {
    Texture* mirror = CreateRenderTarget("MIRROR~T", 64, 64);
    ASSERT_NE(mirror, nullptr);
    BeginScene();
    ClearTarget(0xFF000000u, 3);
    ASSERT_TRUE(PushRenderTarget(mirror));
    BeginScene();
    ClearTarget(0xFF00FF00u, 3);
    Quad(nullptr, -1.0f, -1.0f, 1.0f, 0.0f, 0xFFFFFF00u);  // the target's top half yellow
    DrawInterfaceList();
    ClearInterfaceList();
    PopRenderTarget();
    TextureHandle* h = CreateTextureHandle(mirror, 0);
    Quad(h, -1.0f, -1.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
    DrawInterfaceList();
    EXPECT_EQ(At(kW / 2, 30), 0xFFFF00u);
    EXPECT_EQ(At(kW / 2, kH - 30), 0x00FF00u);
    TextureHandle::Release(h);
    ReleaseTexture(mirror);
}

TEST_F(GlDraw, MeshesDrawOnlyTheirVisibleElements) {
    LookDownZ();
    Mesh* mesh = CreateMesh("TWO_PANELS");
    ASSERT_NE(mesh, nullptr);
    static int material;
    ASSERT_TRUE(Mesh::Init(mesh, 1, 2));
    ASSERT_TRUE(Mesh::SetPartMaterial(mesh, 0, &material, 0, nullptr));
    // Element 0 left (red), element 1 right (blue).
    for (int e = 0; e < 2; ++e) {
        ASSERT_EQ(Mesh::BeginBuild(mesh), e);
        MeshPart* p = Mesh::FindPart(mesh, &material);
        const float x = e == 0 ? -2.5f : 2.5f;
        const uint32_t c = e == 0 ? 0xFFFF0000u : 0xFF0000FFu;
        const int a = MeshPart::AddVertex(p, {{x - 2, -2, 6}, {0, 0, -1}, c, c, 0, 0, 0, 0});
        const int b = MeshPart::AddVertex(p, {{x + 2, -2, 6}, {0, 0, -1}, c, c, 0, 0, 0, 0});
        const int d = MeshPart::AddVertex(p, {{x, 2, 6}, {0, 0, -1}, c, c, 0, 0, 0, 0});
        ASSERT_TRUE(MeshPart::AddTriangle(p, a, b, d));
        Mesh::EndBuild(mesh);
    }
    ASSERT_TRUE(Mesh::CreateBuffers(mesh, false));
    Mesh::MarkVisible(mesh, 1);
    BeginScene();
    ClearTarget(0xFF000000u, 3);
    Mesh::Draw(mesh);
    EXPECT_EQ(At(kW / 2 + 66, kH / 2 + 20), 0x0000FFu);
    EXPECT_EQ(At(kW / 2 - 66, kH / 2 + 20), 0x000000u) << "element 0 is not visible this frame";
    DeleteMesh(mesh);
}

TEST_F(GlDraw, ALostDeviceFailsItsPresentUntilReset) {
    BeginScene();
    ClearTarget(0xFF000000u, 3);
    plat::GlSimulateDeviceLoss(gl_);
    EXPECT_FALSE(PresentFrame());
    EXPECT_TRUE(AdapterTable.deviceError);
    EXPECT_FALSE(DeviceUsable());
    EXPECT_EQ(ResetDevice(), 1);
    EXPECT_TRUE(DeviceUsable());
    BeginScene();
    ClearTarget(0xFF00FF00u, 3);
    EXPECT_EQ(At(5, 5), 0x00FF00u);
}

// The frame-pacing query issued after a present is a fence: done once the
// driver has finished the frame (polled with a deadline).
TEST_F(GlDraw, AFrameQueryIsDoneOnceTheFrameIsFinished) {
    ASSERT_TRUE(CreateEventQueries());
    BeginScene();
    ClearTarget(0xFF000000u, 3);
    Quad(nullptr, -1.0f, -1.0f, 1.0f, 1.0f, 0xFF00FF00u);
    DrawInterfaceList();
    ASSERT_TRUE(PresentFrame());
    const int query = FrameQueryIndex();
    IssueFrameQuery();
    bool done = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline) done = EventQueryDone(query);
    EXPECT_TRUE(done);
    EXPECT_EQ(At(kW / 2, kH / 2), 0x00FF00u);
    ReleaseEventQueries();
}

// A picture the library cannot read and a texture the driver will not take
// are each named once in the log and drawn as the plain white texture.
TEST_F(GlDraw, RefusedPicturesAndTexturesAreNamedOnceAndDrawnPlain) {
    testutil::TempDir dir;
    SetLogFileName(dir.file("deb.log").c_str());
    auto logged = [&](const std::string& what) {
        const std::string log = testutil::ReadText(dir.file("deb.log"));
        int n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    };
    // A PNG file whose header reads but whose pixels libpng refuses (no
    // image data follows it).
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {8u, 8u})
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(v >> shift));
    png.resize(33, 0);
    png[24] = 8, png[25] = 6;  // 8-bit RGBA
    ASSERT_TRUE(testutil::WriteBytes("broken.png", png));
    TextureHandle* picture = GetTextureHandle("broken.png", 0, 0, nullptr);
    ASSERT_NE(picture, nullptr) << "a header that reads makes a texture";
    // A texture the driver refuses (as one out of memory does).
    const uint32_t red[4] = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
    plat::GlRefuseTextureUploads(gl_, 1);
    Texture* refused = CreateTextureFromPixels("REFUSED~T", 2, 2, red);
    ASSERT_NE(refused, nullptr);
    TextureHandle* plain = CreateTextureHandle(refused, 0);
    EXPECT_EQ(logged("Texture could not be read : broken.png"), 1);
    EXPECT_EQ(logged("Texture refused by the graphics driver : REFUSED~T (drawn plain)"), 1);

    BeginScene();
    ClearTarget(0xFF000000u, 3);
    Quad(picture, -1.0f, -1.0f, 0.0f, 1.0f, 0xFFFFFFFFu);
    Quad(plain, 0.0f, -1.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
    DrawInterfaceList();
    EXPECT_EQ(At(kW / 4, kH / 2), 0xFFFFFFu) << "the unreadable picture, plain";
    EXPECT_EQ(At(kW * 3 / 4, kH / 2), 0xFFFFFFu) << "the refused texture, plain, not red";

    // The device made again gives the texture to the driver again: refused
    // once more, it is not named twice.
    plat::GlRefuseTextureUploads(gl_, 1);
    ReleaseGraphics();
    ASSERT_EQ(VKRE::Init(nullptr, -1), VKRE_OK);
    EXPECT_EQ(logged("REFUSED~T"), 1);
    TextureHandle::Release(picture);
    TextureHandle::Release(plain);
    ReleaseTexture(refused);
    SetLogFileName(nullptr);
}

// DXT blocks decoded where the driver has no S3TC: a DXT1 block of two
// colours (red over the top two rows, blue below) and a DXT5 block's alpha.
TEST(DxtDecode, BlocksGiveTheirColoursAndAlpha) {
    uint32_t out[16];
    const uint8_t dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x55, 0x55};  // c0 red, c1 blue
    ASSERT_TRUE(plat::DecodeDxtLevel(plat::GFX_FORMAT_DXT1, 4, 4, dxt1, 8, out));
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[7], 0xFFFF0000u);
    EXPECT_EQ(out[8], 0xFF0000FFu);
    EXPECT_EQ(out[15], 0xFF0000FFu);
    // DXT5: alpha 255 and 0, the first texel index 0, the second index 1.
    uint8_t dxt5[16] = {255, 0, 0x08, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    ASSERT_TRUE(plat::DecodeDxtLevel(plat::GFX_FORMAT_DXT5, 4, 4, dxt5, 16, out));
    EXPECT_EQ(out[0] >> 24, 255u);
    EXPECT_EQ(out[1] >> 24, 0u);
    EXPECT_EQ(out[0] & 0xFFFFFFu, 0xFFFFFFu);
    // Short data is refused; a 2 x 2 level is one block.
    EXPECT_FALSE(plat::DecodeDxtLevel(plat::GFX_FORMAT_DXT1, 8, 8, dxt1, 8, out));
    EXPECT_TRUE(plat::DecodeDxtLevel(plat::GFX_FORMAT_DXT1, 2, 2, dxt1, 8, out));
}
