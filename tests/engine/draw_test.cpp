#include <cmath>
#include <cstdio>
#include <vector>

#include "engine_fixture.h"

TEST_F(EngineTest, WorldBatchRoomAndIndices) {
    // Room beyond the batch, or a negative room: the batch does not start.
    EXPECT_EQ(BeginWorldBatch(nullptr, WORLD_BATCH_VERTICES + 1, 0), 0);
    EXPECT_EQ(BeginWorldBatch(nullptr, 0, -1), 0);
    EXPECT_EQ(AddWorldVertex(0, 0, 0, 0, 0, 0), -1);  // nothing open

    ResetBatchRefusals();
    ASSERT_EQ(BeginWorldBatch(nullptr, 4, 3), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(AddWorldVertex(float(i), 0, 0, 0, 0, 0), i);
    EXPECT_EQ(AddWorldVertex(9, 0, 0, 0, 0, 0), -1);  // vertex room used up
    EXPECT_FALSE(AddWorldTriangle(0, 1, 4));          // not a vertex of the batch
    EXPECT_FALSE(AddWorldTriangle(-1, 1, 2));
    EXPECT_TRUE(AddWorldQuad(0, 1, 2, 3));
    EXPECT_FALSE(AddWorldQuad(0, 1, 2, 3));  // one triangle of room left: neither is added
    EXPECT_TRUE(AddWorldTriangle(0, 1, 2));
    EXPECT_FALSE(AddWorldTriangle(0, 1, 2));
    EXPECT_EQ(BatchRefusals(), 5);
    FlushWorldBatch();
    EXPECT_EQ(CurrentFrameStats().triangles, 3);
    EXPECT_FALSE(WorldBatchOpen());

    // A batch left open is drawn when the next begins.
    ASSERT_EQ(BeginWorldBatch(nullptr, 0, 0), 1);
    for (int i = 0; i < 3; ++i) AddWorldVertex(0, 0, 0, 0, 0, 0);
    AddWorldTriangle(0, 1, 2);
    ASSERT_EQ(BeginWorldBatch(nullptr, 0, 0), 1);
    EXPECT_EQ(CurrentFrameStats().drawCalls, 2);
    FlushWorldBatch();  // empty: no draw call
    EXPECT_EQ(CurrentFrameStats().drawCalls, 2);
}

TEST_F(EngineTest, LitBatchCarriesSecondTexturePair) {
    ASSERT_EQ(BeginLitBatch(WhiteTextureHandle(), 3, 1), 1);
    EXPECT_EQ(AddLitVertex(0, 0, 0, 0, 0, 0.5f, 0.5f, 0), 0);
    EXPECT_EQ(AddLitVertex(1, 0, 0, 1, 0, 1, 0.5f, 0), 1);
    EXPECT_EQ(AddLitVertex(1, 1, 0, 1, 1, 1, 1, 0), 2);
    EXPECT_EQ(AddLitVertex(1, 1, 0, 1, 1, 1, 1, 0), -1);
    EXPECT_TRUE(AddLitTriangle(0, 1, 2));
    EXPECT_FALSE(AddLitTriangle(0, 1, 2));
    FlushLitBatch();
    EXPECT_EQ(CurrentFrameStats().drawCalls, 1);
    EXPECT_EQ(CurrentFrameStats().triangles, 1);
}

TEST_F(EngineTest, InterfaceDrawListGroups) {
    EXPECT_EQ(AddInterfaceVertex(0, 0, 0, 0, 0), -1);  // no open group
    EXPECT_EQ(InterfaceGroupTriangleCount(), 0);

    ASSERT_TRUE(BeginInterfaceGroup(nullptr));
    int v[4];
    for (int i = 0; i < 4; ++i) v[i] = AddInterfaceVertex(float(i), 0, 0, 0, 0xFF000000u);
    EXPECT_EQ(v[3], 3);
    ASSERT_TRUE(AddInterfaceQuad(v[0], v[1], v[2], v[3]));
    EXPECT_EQ(InterfaceGroupTriangleCount(), 2);
    // a-b-c and c-d-a.
    EXPECT_EQ(InterfaceDrawList.triangles[1][0], 2);
    EXPECT_EQ(InterfaceDrawList.triangles[1][1], 3);
    EXPECT_EQ(InterfaceDrawList.triangles[1][2], 0);
    EXPECT_FALSE(AddInterfaceTriangle(0, 1, 4));

    // Opening a group closes the one before; indices start again at 0.
    ASSERT_TRUE(BeginInterfaceGroup(WhiteTextureHandle()));
    EXPECT_EQ(InterfaceDrawList.groupCount, 1);
    EXPECT_EQ(AddInterfaceVertex(0, 0, 0, 0, 0), 0);
    EXPECT_EQ(AddInterfaceVertex(0, 1, 0, 0, 0), 1);
    EXPECT_EQ(AddInterfaceVertex(1, 1, 0, 0, 0), 2);
    EXPECT_TRUE(AddInterfaceTriangle(0, 1, 2));
    EndInterfaceGroup();
    // An empty group is dropped with its vertices.
    BeginInterfaceGroup(nullptr);
    AddInterfaceVertex(0, 0, 0, 0, 0);
    EndInterfaceGroup();
    EXPECT_EQ(InterfaceDrawList.groupCount, 2);
    EXPECT_EQ(InterfaceDrawList.vertexCount, 7);
    // The group closed last can go under the others, keeping its vertices.
    MoveLastInterfaceGroupFirst();
    EXPECT_EQ(InterfaceDrawList.groups[0].texture, WhiteTextureHandle());
    EXPECT_EQ(InterfaceDrawList.groups[0].firstVertex, 4);
    EXPECT_EQ(InterfaceDrawList.groups[1].texture, nullptr);
    EXPECT_EQ(InterfaceDrawList.groups[1].triangleCount, 2);

    DrawInterfaceList();
    EXPECT_EQ(CurrentFrameStats().drawCalls, 2);
    EXPECT_EQ(CurrentFrameStats().triangles, 3);
    DrawInterfaceListIn3D();
    EXPECT_EQ(CurrentFrameStats().drawCalls, 4);
    ClearInterfaceList();
    DrawInterfaceList();
    EXPECT_EQ(CurrentFrameStats().drawCalls, 4);
}

TEST_F(EngineTest, InterfaceGroupStopsAtSixteenBitIndices) {
    ASSERT_TRUE(BeginInterfaceGroup(nullptr));
    int last = -1;
    for (int i = 0; i < INTERFACE_GROUP_VERTICES; ++i) last = AddInterfaceVertex(0, 0, 0, 0, 0);
    EXPECT_EQ(last, 65534);
    EXPECT_EQ(AddInterfaceVertex(0, 0, 0, 0, 0), -1);
    EXPECT_TRUE(AddInterfaceTriangle(65532, 65533, 65534));
    // A new group takes vertices again.
    ASSERT_TRUE(BeginInterfaceGroup(nullptr));
    EXPECT_EQ(AddInterfaceVertex(0, 0, 0, 0, 0), 0);
}

TEST_F(EngineTest, StateCacheWritesOnlyChanges) {
    SetRenderState(RS_CULLMODE, 1);
    SetRenderState(RS_ZWRITEENABLE, 1);
    ApplyStates();
    int writes = Headless().StateWrites();
    EXPECT_TRUE(SetRenderState(RS_CULLMODE, 2));
    EXPECT_TRUE(SetRenderState(RS_ZWRITEENABLE, 0));
    EXPECT_EQ(ApplyStates(), 2);
    EXPECT_TRUE(SetRenderState(RS_CULLMODE, 2));  // unchanged: not written again
    EXPECT_EQ(ApplyStates(), 0);
    EXPECT_TRUE(SetRenderState(RS_CULLMODE, 3));
    EXPECT_EQ(ApplyStates(), 1);
    EXPECT_EQ(Headless().StateWrites(), writes + 3);

    EXPECT_FALSE(SetRenderState(RENDER_STATE_COUNT, 1));
    EXPECT_FALSE(SetRenderState(-1, 1));
    EXPECT_FALSE(SetSamplerState(SAMPLER_STAGES, SS_ADDRESSU, 1));
    EXPECT_FALSE(SetSamplerState(0, SAMPLER_STATE_COUNT, 1));
    EXPECT_TRUE(SetSamplerState(1, SS_ADDRESSU, 3));
    EXPECT_EQ(GetSamplerState(1, SS_ADDRESSU), 3u);

    // After a cache reset every state set so far is written at the next apply.
    ApplyStates();
    ResetRenderStateCache();
    EXPECT_GE(ApplyStates(), 3);
    EXPECT_EQ(ApplyStates(), 0);
}

TEST_F(EngineTest, TextureFilterByOptionAndAfterReset) {
    auto stage0 = [] {
        return std::vector<uint32_t>{GetSamplerState(0, SS_MINFILTER), GetSamplerState(0, SS_MIPFILTER),
                                     GetSamplerState(0, SS_MAXANISOTROPY)};
    };
    const float bias[4] = {-0.5f, 0.0f, 0.25f, 1.0f};
    for (int i = 0; i < 4; ++i) Options.mipBiasNorm[i] = bias[i];
    Options.mipBiasRift[2] = 2.0f;
    // A new device first gets linear, point, 1 whatever the option.
    Options.filterAf = 8;
    EXPECT_EQ(WaitDeviceAndApplyFilter(), 0);
    EXPECT_EQ(stage0(), (std::vector<uint32_t>{2, 1, 1}));
    EXPECT_EQ(GetSamplerState(2, SS_MIPMAPLODBIAS), FloatBits(0.25f));

    GraphicsDeviceCaps caps;
    ASSERT_TRUE(GetDeviceCaps(&caps));
    const struct {
        int value;
        std::vector<uint32_t> states;  // minification, mip filter, anisotropy
    } cases[] = {{0, {2, 1, 1}},
                 {1, {2, 2, 1}},
                 {8, {3, 2, 8}},
                 {64, {3, 2, static_cast<uint32_t>(caps.maxAnisotropy)}}};
    for (const auto& c : cases) {
        Options.filterAf = c.value;
        ApplyTextureFilter();
        EXPECT_EQ(stage0(), c.states) << c.value;
    }

    // After the cached states are written back, once more the plain filter.
    Options.filterAf = 8;
    ReapplyRenderStates();
    EXPECT_TRUE(FilterReapplyPending());
    ApplyTextureFilter();
    EXPECT_FALSE(FilterReapplyPending());
    EXPECT_EQ(stage0(), (std::vector<uint32_t>{2, 1, 1}));
    ApplyTextureFilter();
    EXPECT_EQ(stage0(), (std::vector<uint32_t>{3, 2, 8}));

    // The headset view takes the other bias set.
    VrSamplerTable = true;
    ApplyTextureFilter();
    EXPECT_EQ(GetSamplerState(2, SS_MIPMAPLODBIAS), FloatBits(2.0f));
}

TEST_F(EngineTest, FogStates) {
    SetFog(0xFF8090A0u, 4.0f, 900.0f);
    SetFogEnabled(true);
    EXPECT_EQ(GetRenderState(RS_FOGCOLOR), 0xFF8090A0u);
    EXPECT_EQ(GetRenderState(RS_FOGSTART), FloatBits(4.0f));
    EXPECT_EQ(GetRenderState(RS_FOGEND), FloatBits(900.0f));
    EXPECT_EQ(GetRenderState(RS_FOGENABLE), 1u);
}

TEST_F(EngineTest, RenderTargetStack) {
    std::vector<Texture*> targets;
    for (int i = 0; i < RENDER_TARGET_STACK + 1; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "RT~%d", i);
        targets.push_back(CreateRenderTarget(name, 64 << (i % 3), 64));
        ASSERT_NE(targets.back(), nullptr);
    }
    std::vector<uint32_t> px(16, 0);
    Texture* plain = CreateTextureFromPixels("PLAIN", 4, 4, px.data());
    EXPECT_FALSE(PushRenderTarget(plain));
    EXPECT_FALSE(PushRenderTarget(nullptr));

    SetViewport(10, 20, 300, 200);
    ASSERT_TRUE(BeginScene());
    for (int i = 0; i < RENDER_TARGET_STACK; ++i) {
        ASSERT_TRUE(PushRenderTarget(targets[i]));
        EXPECT_EQ(CurrentViewport().width, targets[i]->width);
        EXPECT_EQ(Headless().CurrentTarget(), targets[i]->deviceObject);
    }
    EXPECT_FALSE(PushRenderTarget(targets[RENDER_TARGET_STACK]));  // stack full
    EXPECT_EQ(RenderTargetDepth(), RENDER_TARGET_STACK);
    EXPECT_EQ(CurrentRenderTarget(), targets[RENDER_TARGET_STACK - 1]);

    BeginScene();  // the scene on the innermost target
    for (int i = RENDER_TARGET_STACK - 1; i >= 0; --i) PopRenderTarget();
    PopRenderTarget();  // empty: nothing happens
    EXPECT_EQ(RenderTargetDepth(), 0);
    EXPECT_EQ(CurrentRenderTarget(), nullptr);
    EXPECT_EQ(Headless().CurrentTarget(), 0u);
    EXPECT_EQ(CurrentViewport().x, 10);
    EXPECT_EQ(CurrentViewport().width, 300);
    // The back buffer's scene was open before the push and is open again:
    // one more BeginScene does not begin another.
    int scenes = CurrentFrameStats().scenes;
    BeginScene();
    EXPECT_EQ(CurrentFrameStats().scenes, scenes);
}

TEST_F(EngineTest, ViewportStaysInTarget) {
    SetViewport(-5, 700, 5000, 500);
    EXPECT_EQ(CurrentViewport().x, 0);
    EXPECT_EQ(CurrentViewport().y, 700);
    EXPECT_EQ(CurrentViewport().width, 1024);
    EXPECT_EQ(CurrentViewport().height, 68);
    ResetViewport();
    EXPECT_EQ(CurrentViewport().height, 768);

    SetInterfaceArea(0, 0, 1024, 768);
    float px, py;
    InterfaceToPixels(-1, 1, &px, &py);
    EXPECT_EQ(px, 0.0f);
    EXPECT_EQ(py, 768.0f);
}

TEST_F(EngineTest, MatricesAndProjection) {
    Matrix4 a, b, r;
    MatrixIdentity(&a);
    for (int i = 0; i < 16; ++i) b.m[i] = float(i + 1);
    MatrixMultiply(&r, a, b);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(r.m[i], b.m[i]);
    MatrixMultiply(&b, b, a);  // in place
    EXPECT_EQ(b.m[5], 6.0f);
    // A translation in the fourth row applied twice adds up.
    Matrix4 t;
    MatrixIdentity(&t);
    t.m[12] = 2.0f;
    MatrixMultiply(&r, t, t);
    EXPECT_EQ(r.m[12], 4.0f);

    SetProjection(2.0f, 1.0f, 101.0f, 0.25f, -0.5f);
    const Matrix4& p = ProjectionMatrix();
    EXPECT_FLOAT_EQ(p.m[0], 1.0f);
    EXPECT_FLOAT_EQ(p.m[5], 1024.0f / 768.0f);
    EXPECT_EQ(p.m[8], 0.25f);
    EXPECT_EQ(p.m[9], -0.5f);
    EXPECT_EQ(p.m[11], 1.0f);
    // Depth 0 at near, 1 at far.
    auto depth = [&](float z) { return (z * p.m[10] + p.m[14]) / z; };
    EXPECT_NEAR(depth(1.0f), 0.0f, 1e-6);
    EXPECT_NEAR(depth(101.0f), 1.0f, 1e-6);

    // The upload is world x view x projection.
    SetWorldMatrix(t.m);
    Matrix4 view;
    MatrixIdentity(&view);
    view.m[13] = 3.0f;
    SetViewMatrix(view);
    UploadTransforms();
    Matrix4 wv, expected;
    MatrixMultiply(&wv, t, view);
    MatrixMultiply(&expected, wv, p);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(UploadedTransform().m[i], expected.m[i]);
    ResetViewTransforms();
    SetWorldIdentity();
    EXPECT_EQ(ViewMatrix().m[13], 0.0f);
    EXPECT_EQ(WorldMatrix().m[12], 0.0f);
}
