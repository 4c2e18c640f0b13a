#pragma once
// Matrices, the viewport, the interface area and the render-target stack.
//
// Matrices are 4 x 4 float, row-major, for row vectors (a point p maps to
// p x M), so the translation is in the fourth row. UploadTransforms hands
// world x view x projection to the device.
#include <cstdint>

struct Texture;

struct Matrix4 {
    float m[16];
};

void MatrixIdentity(float m[16]);
void MatrixIdentity(Matrix4* m);
// out = a x b; out may be a or b.
void MatrixMultiply(Matrix4* out, const Matrix4& a, const Matrix4& b);

// The world (object) transform of meshes and of the world batch.
void SetWorldMatrix(const float m[16]);
void SetWorldIdentity();
const Matrix4& WorldMatrix();

// The view matrix, and the sky's view matrix (the view without its
// translation); ResetViewTransforms sets both to identity.
void SetViewMatrix(const Matrix4& m);
void SetSkyViewMatrix(const Matrix4& m);
const Matrix4& ViewMatrix();
const Matrix4& SkyViewMatrix();
void ResetViewTransforms();

// Perspective projection: x scale 2 / viewWidth, y scale 2 x (back-buffer
// width / height) / viewWidth, the centre offsets in the third row, depth
// from near (0) to far (1).
void SetProjection(float viewWidth, float nearZ, float farZ, float centreX, float centreY);
const Matrix4& ProjectionMatrix();

// Hands world x view x projection of the current matrices to the device.
void UploadTransforms();
// The product last uploaded.
const Matrix4& UploadedTransform();

// ---- Viewport ----
struct Viewport {
    int x, y, width, height;
};
void SetViewport(int x, int y, int width, int height);
// The whole of the current target.
void ResetViewport();
const Viewport& CurrentViewport();

// The interface area: interface units map to pixels of the current target
// as pixel = centre + unit x scale, where the centre is the middle of the
// target moved by the centre offsets and the scale is extent / 2 per unit
// (an extent of the target's width spans units -1..1); an extent of 0, as
// at start, is the target's own width or height.
void SetInterfaceArea(float centreX, float centreY, float extentX, float extentY);
void InterfaceToPixels(float x, float y, float* px, float* py);

// ---- Render targets ----
constexpr int RENDER_TARGET_STACK = 4;
// Makes a render-target texture the current target, saving the previous
// target, depth surface, viewport and scene state. False (nothing changes)
// when the texture is not a render target with a device object, or when the
// stack already holds RENDER_TARGET_STACK entries.
bool PushRenderTarget(Texture* target);
// Ends the scene on the current target and restores the saved state.
// Nothing happens on an empty stack.
void PopRenderTarget();
int RenderTargetDepth();
// The texture drawn into now; null for the back buffer.
Texture* CurrentRenderTarget();
