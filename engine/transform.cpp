#include "engine/transform.h"

#include <cstring>

#include "base/debuglog.h"
#include "engine/device.h"
#include "engine/internal.h"
#include "engine/texture.h"

namespace {

struct TargetEntry {
    Texture* target;        // null: the back buffer
    uint32_t depthSurface;  // 0: the device's own
    Viewport viewport;
    bool sceneOpen;
};

struct TransformState {
    Matrix4 world, view, skyView, projection, uploaded;
    Viewport viewport;
    int backWidth, backHeight;
    Texture* target;
    TargetEntry stack[RENDER_TARGET_STACK];
    int depth;
    float areaCentreX, areaCentreY, areaExtentX, areaExtentY;
};

TransformState MakeStart() {
    TransformState s = {};
    MatrixIdentity(&s.world);
    MatrixIdentity(&s.view);
    MatrixIdentity(&s.skyView);
    MatrixIdentity(&s.projection);
    MatrixIdentity(&s.uploaded);
    // Extents of 0: the interface spans the whole target.
    s.areaExtentX = 0.0f;
    s.areaExtentY = 0.0f;
    return s;
}

TransformState g_tf = MakeStart();

void TargetSize(int* w, int* h) {
    if (g_tf.target) {
        *w = g_tf.target->width;
        *h = g_tf.target->height;
    } else {
        *w = g_tf.backWidth;
        *h = g_tf.backHeight;
    }
}

void SendViewport() {
    if (plat::GraphicsBackend* b = engine_detail::Backend())
        b->SetViewport(g_tf.viewport.x, g_tf.viewport.y, g_tf.viewport.width, g_tf.viewport.height);
}

}  // namespace

void MatrixIdentity(float m[16]) {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void MatrixIdentity(Matrix4* m) { MatrixIdentity(m->m); }

void MatrixMultiply(Matrix4* out, const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[i * 4 + k] * b.m[k * 4 + j];
            r.m[i * 4 + j] = sum;
        }
    *out = r;
}

void SetWorldMatrix(const float m[16]) { std::memcpy(g_tf.world.m, m, sizeof(g_tf.world.m)); }
void SetWorldIdentity() { MatrixIdentity(&g_tf.world); }
const Matrix4& WorldMatrix() { return g_tf.world; }

void SetViewMatrix(const Matrix4& m) { g_tf.view = m; }
void SetSkyViewMatrix(const Matrix4& m) { g_tf.skyView = m; }
const Matrix4& ViewMatrix() { return g_tf.view; }
const Matrix4& SkyViewMatrix() { return g_tf.skyView; }

void ResetViewTransforms() {
    MatrixIdentity(&g_tf.view);
    MatrixIdentity(&g_tf.skyView);
}

void SetProjection(float viewWidth, float nearZ, float farZ, float centreX, float centreY) {
    Matrix4& p = g_tf.projection;
    std::memset(p.m, 0, sizeof(p.m));
    if (viewWidth <= 0.0f || farZ <= nearZ) {
        Log("SetProjection : bad view");
        MatrixIdentity(&p);
        return;
    }
    float aspect = g_tf.backHeight > 0 ? static_cast<float>(g_tf.backWidth) / g_tf.backHeight : 1.0f;
    float q = farZ / (farZ - nearZ);
    p.m[0] = 2.0f / viewWidth;
    p.m[5] = 2.0f * aspect / viewWidth;
    p.m[8] = centreX;
    p.m[9] = centreY;
    p.m[10] = q;
    p.m[11] = 1.0f;
    p.m[14] = -q * nearZ;
}

const Matrix4& ProjectionMatrix() { return g_tf.projection; }

void UploadTransforms() {
    Matrix4 wv;
    MatrixMultiply(&wv, g_tf.world, g_tf.view);
    MatrixMultiply(&g_tf.uploaded, wv, g_tf.projection);
    if (plat::GraphicsBackend* b = engine_detail::Backend()) b->SetTransform(g_tf.uploaded.m);
}

const Matrix4& UploadedTransform() { return g_tf.uploaded; }

void SetViewport(int x, int y, int width, int height) {
    int tw, th;
    TargetSize(&tw, &th);
    // Kept within the target.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x > tw) x = tw;
    if (y > th) y = th;
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (width > tw - x) width = tw - x;
    if (height > th - y) height = th - y;
    g_tf.viewport = Viewport{x, y, width, height};
    SendViewport();
}

void ResetViewport() {
    int tw, th;
    TargetSize(&tw, &th);
    g_tf.viewport = Viewport{0, 0, tw, th};
    SendViewport();
}

const Viewport& CurrentViewport() { return g_tf.viewport; }

void SetInterfaceArea(float centreX, float centreY, float extentX, float extentY) {
    g_tf.areaCentreX = centreX;
    g_tf.areaCentreY = centreY;
    g_tf.areaExtentX = extentX;
    g_tf.areaExtentY = extentY;
}

void InterfaceToPixels(float x, float y, float* px, float* py) {
    int tw, th;
    TargetSize(&tw, &th);
    const float ex = g_tf.areaExtentX > 0.0f ? g_tf.areaExtentX : static_cast<float>(tw);
    const float ey = g_tf.areaExtentY > 0.0f ? g_tf.areaExtentY : static_cast<float>(th);
    *px = 0.5f * tw + g_tf.areaCentreX + x * 0.5f * ex;
    *py = 0.5f * th + g_tf.areaCentreY + y * 0.5f * ey;
}

bool PushRenderTarget(Texture* target) {
    plat::GraphicsBackend* b = engine_detail::Backend();
    if (!b || !target || !target->inUse || target->source != TEX_RENDER_TARGET || !target->deviceObject)
        return false;
    if (g_tf.depth >= RENDER_TARGET_STACK) {
        Log("PushRenderTarget : stack full");
        return false;
    }
    TargetEntry& e = g_tf.stack[g_tf.depth++];
    e.target = g_tf.target;
    e.depthSurface = 0;
    e.viewport = g_tf.viewport;
    e.sceneOpen = engine_detail::SceneOpen();
    EndScene();
    g_tf.target = target;
    b->SetRenderTarget(target->deviceObject);
    ResetViewport();
    return true;
}

void PopRenderTarget() {
    if (g_tf.depth == 0) return;
    EndScene();
    const TargetEntry& e = g_tf.stack[--g_tf.depth];
    g_tf.target = e.target;
    if (plat::GraphicsBackend* b = engine_detail::Backend())
        b->SetRenderTarget(e.target ? e.target->deviceObject : 0);
    g_tf.viewport = e.viewport;
    SendViewport();
    if (e.sceneOpen) BeginScene();
}

int RenderTargetDepth() { return g_tf.depth; }
Texture* CurrentRenderTarget() { return g_tf.target; }

namespace engine_detail {

void ResetTargetStack() {
    g_tf.depth = 0;
    g_tf.target = nullptr;
}

void BackBufferChanged(int width, int height) {
    g_tf.backWidth = width;
    g_tf.backHeight = height;
    g_tf.depth = 0;
    g_tf.target = nullptr;
    if (plat::GraphicsBackend* b = engine_detail::Backend()) b->SetRenderTarget(0);
    ResetViewport();
}

}  // namespace engine_detail
