// The camera's operations: the view matrix with its degenerate cases, the
// projection of a viewport and the culling planes it gives, the projection
// of a point onto the screen, the mouse ray and its ground point, the
// smooth moves and the light constants; and the world pick's view of the
// current camera.
#include "race/camera.h"

#include <cmath>
#include <cstring>

#include "base/colour.h"
#include "base/fixmath.h"
#include "base/options.h"
#include "car/vecops.h"
#include "race/services.h"
#include "world/panel.h"
#include "world/services.h"

Camera TheCamera = {};
Camera* CurrentCamera = nullptr;
ViewFrustum CurrentViewFrustum = {};
ViewState CurrentView = {};
CubicRamp CameraRamps[CAMERA_RAMPS] = {};

namespace {

constexpr float kFix = 65536.0f;
constexpr float kPerFix = 1.0f / 65536.0f;
constexpr float kPi = 3.14159265358979f;
// 16.16 2.0: the scales of a viewport without width.
constexpr int32_t kScaleWithoutWidth = 131072;
// Below this horizontal length (of a unit back direction) the camera looks
// straight up or down.
constexpr float kVerticalLook = 0.001f;
// A roll of 65536 is one turn.
constexpr float kRollToRadians = 9.587728e-5f;
// Radians to the roll's 16-bit units.
constexpr float kRadiansToRoll = 10430.0f;
// Points nearer than 0.25 m in depth (16.16) never project.
constexpr int32_t kNearestProjected = 16384;
// The far distance of the record (400 m).
constexpr int32_t kFarDistance = 26214400;
// The start heading and pitch of the record.
constexpr uint16_t kStartHeading = 0xE800, kStartPitch = 0x0C00;
// The light scales: 200 is full on the camera's 0..200 scale.
constexpr int32_t kFullLight = 200;
// The ground point needs an eye at least this high (m).
constexpr float kLowestGroundEye = 0.01f;

Vec3f Row(const Mat3f& m, int i) { return Vec3f{m.m[i][0], m.m[i][1], m.m[i][2]}; }
void SetRow(Mat3f* m, int i, const Vec3f& v) {
    m->m[i][0] = v.x;
    m->m[i][1] = v.y;
    m->m[i][2] = v.z;
}

int32_t ClampInt(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The normal (16.16) normalised, or left as it is when it has no length.
FixVec Plane(int32_t x, int32_t y, int32_t z) {
    FixVec v{x, y, z};
    FixVec::Normalise(&v);
    return v;
}

}  // namespace

// ---- Record ---------------------------------------------------------------------

void Camera::Init(Camera* c, const FixVec& position, const FixVec& back, int32_t horizontalScale,
                  const FixVec& sun) {
    std::memset(static_cast<void*>(c), 0, sizeof *c);
    c->position = position;
    SetBackDirection(c, back);
    c->horizontalScale = horizontalScale;
    FixVec::NormaliseTo(&sun, &c->sunDirection);
    c->sunColourRecord = Colour{255, 255, 255, 0};
    for (int i = 0; i < 3; ++i) {
        c->sunLight[i] = 255;
        c->ambientLight[i] = 0;
    }
    c->heading = kStartHeading;
    c->pitch = kStartPitch;
    c->roll = 0;
    c->farDistance = kFarDistance;
    CurrentCamera = c;
}

FixVec Camera::BackDirection(const Camera* c) { return FixVec{-c->forward.x, -c->forward.y, -c->forward.z}; }

void Camera::SetBackDirection(Camera* c, const FixVec& back) { c->forward = FixVec{-back.x, -back.y, -back.z}; }

void Camera::UpdateBackDirection(Camera* c) {
    FixMat r;
    FixMat::RotationZX(&r, c->heading, c->pitch);
    const FixVec ahead{0, 65536, 0};
    FixVec back;
    FixMat::TransformVector(&r, &ahead, &back);
    SetBackDirection(c, back);
}

void InitProgramCamera() {
    FixVec back{10 * 65536, 10 * 65536, 5 * 65536};
    FixVec::Normalise(&back);
    const FixVec sun{32768, -65536, 131072};
    Camera::Init(&TheCamera, FixVec{10 * 65536, 10 * 65536, 3 * 65536}, back, 65536, sun);
    TheCamera.groundColour = Options.ground;
    TheCamera.skyColour = Options.skyHigh;
    Camera::ComputeLightColours(&TheCamera);
    // The world a session loads lights its meshes by the program's camera,
    // before any view has drawn.
    CurrentCamera = &TheCamera;
}

// ---- View matrix ------------------------------------------------------------------

void Camera::BuildViewMatrix(Camera* c, bool headPose) {
    if (c->pan != 0) {
        // Turning the view to the right turns its back direction the same
        // way about the vertical.
        const float a = float(c->pan) * kRollToRadians;
        const float ca = std::cos(a), sa = std::sin(a);
        const FixVec back = BackDirection(c);
        SetBackDirection(c, FixVec{RoundToInt32(ca * float(back.x) + sa * float(back.y)),
                                   RoundToInt32(ca * float(back.y) - sa * float(back.x)), back.z});
        c->pan = 0;
    }
    const FixVec b = BackDirection(c);
    const float bx = b.x * kPerFix, by = b.y * kPerFix, bz = b.z * kPerFix;
    float h = std::sqrt(bx * bx + by * by);
    float X, Y, Z;
    if (h < kVerticalLook) {
        X = 0.0f;
        Y = 1.0f;
        h = 0.0f;
        Z = bz > 0.0f ? 1.0f : -1.0f;
    } else {
        X = bx / h;
        Y = by / h;
        Z = bz;
    }
    Vec3f right{-Y, X, 0.0f}, up{-Z * X, -Z * Y, h};
    const Vec3f forward{-h * X, -h * Y, -Z};
    CurrentView.levelUp = up;
    if (c->roll != 0) {
        const float a = c->roll * kRollToRadians;
        const float ca = std::cos(a), sa = std::sin(a);
        const Vec3f r0 = right, u0 = up;
        right = Vec3f{ca * r0.x - sa * u0.x, ca * r0.y - sa * u0.y, ca * r0.z - sa * u0.z};
        up = Vec3f{sa * r0.x + ca * u0.x, sa * r0.y + ca * u0.y, sa * r0.z + ca * u0.z};
    }
    Mat3f& base = CurrentView.baseMatrix;
    SetRow(&base, 0, right);
    SetRow(&base, 1, up);
    SetRow(&base, 2, forward);
    CurrentView.viewMatrix = base;
    float angles[3], offset[3];
    if (headPose && VrViewActive() && HeadsetPose(angles, offset)) {
        // The head's offset along right, forward and up moves the eye.
        const float e0 = offset[0], e1 = offset[1], e2 = offset[2];
        const Vec3f w{e0 * right.x + e1 * forward.x + e2 * up.x, e0 * right.y + e1 * forward.y + e2 * up.y,
                      e0 * right.z + e1 * forward.z + e2 * up.z};
        c->position.x = WrapAdd(c->position.x, RoundToInt32(w.x * kFix));
        c->position.y = WrapAdd(c->position.y, RoundToInt32(w.y * kFix));
        c->position.z = WrapAdd(c->position.z, RoundToInt32(w.z * kFix));
        Mat3f head;
        Mat3f::FromEuler(&head, angles[0], angles[1], angles[2]);
        CurrentView.viewMatrix = vecops::MulMat(head, base);
    }
    Mat3f::Transform(&CurrentView.viewMatrix, &CurrentView.levelUp, &CurrentView.levelUpInView);
    Mat3f::ToFixed(&CurrentView.viewMatrix, &CurrentView.fixedViewMatrix);
}

// ---- Projection -------------------------------------------------------------------

void Camera::SetupProjection(Camera* c, int x0, int y0, int x1, int y1, float centreX, float centreY,
                             float viewWidth, float nearZ, bool apply) {
    const int w = x1 - x0, h = y1 - y0;
    CurrentView.viewTopRow = y0;
    CurrentView.viewBottomRow = y1;
    if (apply) {
        EngineSetViewport(x0, y0, w, h);
        EngineSetProjection(viewWidth, nearZ, CAMERA_FAR_PLANE_M, centreX, -centreY);
    }
    c->centreColumn = x0 + RoundToInt32((centreX + 1.0f) * 0.5f * static_cast<float>(w));
    c->centreRow = y0 + RoundToInt32((centreY + 1.0f) * 0.5f * static_cast<float>(h));
    if (w != 0) {
        c->horizontalScale = RoundToInt32(viewWidth * kFix);
        c->verticalScale = ClampInt(static_cast<int64_t>(c->horizontalScale) * h / w);
    } else {
        c->horizontalScale = c->verticalScale = kScaleWithoutWidth;
    }
    c->halfViewWidth = viewWidth * 0.5f;
    c->zoom = viewWidth;
    // A projection without a width at unit distance drops nothing by size.
    c->sizeCullFactor = c->horizontalScale > 0
                            ? ClampInt((static_cast<int64_t>(w) << 16) / c->horizontalScale)
                            : INT32_MAX;
    const FixMat& m = CurrentView.fixedViewMatrix;
    FixMat::TransformVector(&m, &c->sunDirection, &c->sunInCamera);
    CurrentView.sunInView = Vec3f{c->sunInCamera.x * kPerFix, c->sunInCamera.y * kPerFix,
                                  c->sunInCamera.z * kPerFix};
    const FixVec worldUp{0, 0, 65536};
    FixMat::TransformVector(&m, &worldUp, &c->upInCamera);

    FixVec* planes = CurrentView.sidePlanes;
    const int64_t hs = c->horizontalScale, vs = c->verticalScale;
    if (w != 0) {
        planes[0] = Plane(65536, 0, ClampInt(hs * (c->centreColumn - x0) / w));
        planes[1] = Plane(-65536, 0, ClampInt(hs * (x1 - c->centreColumn) / w));
    } else {
        planes[0] = Plane(65536, 0, 65536);
        planes[1] = Plane(-65536, 0, 65536);
    }
    if (h != 0) {
        planes[2] = Plane(0, 65536, ClampInt(vs * (y1 - c->centreRow) / h));
        planes[3] = Plane(0, -65536, ClampInt(vs * (c->centreRow - y0) / h));
    } else {
        planes[2] = Plane(0, 65536, 65536);
        planes[3] = Plane(0, -65536, 65536);
    }
    // The culling record the sphere tests read: upper and lower, then the
    // sides.
    CurrentViewFrustum.rotation = m;
    CurrentViewFrustum.planes[0] = FrustumPlane{planes[3], 0};
    CurrentViewFrustum.planes[1] = FrustumPlane{planes[2], 0};
    CurrentViewFrustum.planes[2] = FrustumPlane{planes[0], 0};
    CurrentViewFrustum.planes[3] = FrustumPlane{planes[1], 0};

    // Translation by minus the eye, then the transposed fixed view matrix.
    float* e = CurrentView.engineCameraMatrix;
    for (int i = 0; i < 16; ++i) e[i] = 0.0f;
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) e[r * 4 + col] = m.m[col][r] * kPerFix;
    const float ex = c->position.x * kPerFix, ey = c->position.y * kPerFix, ez = c->position.z * kPerFix;
    for (int col = 0; col < 3; ++col) e[12 + col] = -(ex * e[col] + ey * e[4 + col] + ez * e[8 + col]);
    e[15] = 1.0f;
    if (apply) EngineSetCameraMatrix(e);
}

void Camera::SetupProjectionOffset(Camera* c, int x0, int y0, int x1, int y1, float offsetX, float offsetY,
                                   float viewWidth, float nearZ, bool apply) {
    const float half = viewWidth * 0.5f;
    const int w = x1 - x0, h = y1 - y0;
    const float cx = half != 0.0f ? offsetX / half : 0.0f;
    const float vertical = w != 0 ? static_cast<float>(h) * half / static_cast<float>(w) : 0.0f;
    const float cy = vertical != 0.0f ? offsetY / vertical : 0.0f;
    SetupProjection(c, x0, y0, x1, y1, cx, cy, viewWidth, nearZ, apply);
}

void Camera::SetupLayoutProjection(Camera* c, float viewWidth) {
    int W = 0, H = 0;
    ViewScreenSize(&W, &H);
    float fw = 1.0f, fh = 1.0f, cx = 0.0f, cy = 0.0f;
    ViewLayoutRectangle(&fw, &fh, &cx, &cy);
    const float left = W * 0.5f * (1.0f + cx) - fw * W * 0.5f;
    const float top = H * 0.5f * (1.0f + cy) - fh * H * 0.5f;
    int x0 = RoundToInt32(left), y0 = RoundToInt32(top);
    int x1 = RoundToInt32(left + fw * W), y1 = RoundToInt32(top + fh * H);
    if (x1 > W) x1 = W;
    if (y1 > H) y1 = H;
    if (x0 < 1) x0 = 0;
    if (y0 < 1) y0 = 0;
    SetupProjection(c, x0, y0, x1, y1, 0.0f, 0.0f, viewWidth, viewWidth != 0.0f ? 0.2f / viewWidth : 0.2f, true);
}

void Camera::WorldToView(const Camera* c, const FixTransform* placement, FixTransform* out) {
    const FixMat& m = CurrentView.fixedViewMatrix;
    FixMat rotated;
    FixMat::Multiply(&m, &placement->m, &rotated);
    const FixVec rel{WrapSub(placement->t.x, c->position.x), WrapSub(placement->t.y, c->position.y),
                     WrapSub(placement->t.z, c->position.z)};
    FixVec t;
    FixMat::TransformVector(&m, &rel, &t);
    out->m = rotated;
    out->t = t;
}

ViewArea CurrentViewArea() {
    ViewArea a{0, 0, 0.0f, 0.0f};
    ViewScreenSize(&a.width, &a.height);
    float l = -1.0f, r = 1.0f;
    ViewLayoutArea(&l, &r);
    a.left = (l + 1.0f) * 0.5f * static_cast<float>(a.width);
    a.right = (r + 1.0f) * 0.5f * static_cast<float>(a.width);
    return a;
}

float ViewWidthOfFov(float degrees) { return 2.0f * std::tan(degrees * kPi / 360.0f); }

int Camera::Project(const Camera* c, const FixVec& p, float* x, float* y) {
    if (p.z < kNearestProjected) return 0;
    const ViewArea a = CurrentViewArea();
    if (a.width <= 0 || a.height <= 0) return 0;
    const float W = static_cast<float>(a.width), H = static_cast<float>(a.height);
    const float d = static_cast<float>(p.z) * c->halfViewWidth;
    if (!(d > 0.0f)) return 0;
    const float px = static_cast<float>(p.x) / d;
    const float py = (W / H) * static_cast<float>(-p.y) / d;
    if (!(px >= -1.0f && px <= 1.0f)) return 0;
    const float k = (a.right - a.left) / W;
    const float sx = (a.left + a.right) / W - 1.0f + k * px;
    const float sy = k * py;
    if (!(sy >= -1.0f && sy < 1.0f)) return 0;
    *x = sx;
    *y = sy;
    return 1;
}

// ---- Mouse ray ----------------------------------------------------------------

int Camera::MouseRay(const Camera* c, Vec3f* direction) {
    const Mat3f& base = CurrentView.baseMatrix;
    const Vec3f right = Row(base, 0), up = Row(base, 1), forward = Row(base, 2);
    const float viewWidth = CurrentView.viewWidth;
    if (VrViewActive()) {
        float u = 0.0f, v = 0.0f;
        if (!ViewPointerPosition(&u, &v)) return 0;
        v = -v;  // interface y runs down
        float s = viewWidth * 0.5f;
        if (!VrView2D()) {
            const float f = Options.g3dVrVerticalFov;
            const float factor = f != Options.editorFov ? 1.0f / (2.0f * std::tan(kPi * f / 360.0f)) : 1.0f;
            s = viewWidth * factor;
        }
        const float d = Options.g3dVrMenuDist;
        *direction = Vec3f{-s * u * right.x + s * v * up.x + d * forward.x,
                           -s * u * right.y + s * v * up.y + d * forward.y,
                           -s * u * right.z + s * v * up.z + d * forward.z};
        return 1;
    }
    float column = 0.0f, row = 0.0f;
    if (!ViewPointerPixel(&column, &row)) return 0;
    const ViewArea a = CurrentViewArea();
    if (column < a.left || column > a.right || !(a.right > a.left)) return 0;
    const float s = viewWidth / (a.right - a.left);
    const float x = (column - (a.left + a.right) * 0.5f) * s;
    const float y = (a.height * 0.5f - row) * s;
    const float n = 1.0f / std::sqrt(x * x + y * y + 1.0f);
    *direction = Vec3f{x * n * right.x + y * n * up.x + n * forward.x, x * n * right.y + y * n * up.y + n * forward.y,
                       x * n * right.z + y * n * up.z + n * forward.z};
    return 1;
}

int Camera::MouseGroundPoint(const Camera* c, FixVec* point) {
    Vec3f ray;
    if (!MouseRay(c, &ray)) return 0;
    const float z = c->position.z * kPerFix;
    if (z < kLowestGroundEye) return 0;
    const float limit = 1024.0f * z < 8192.0f ? 1024.0f * z : 8192.0f;
    if (!(-ray.z >= z / limit)) return 0;
    const float t = kFix * z / -ray.z;
    *point = FixVec{WrapAdd(c->position.x, RoundToInt32(ray.x * t)), WrapAdd(c->position.y, RoundToInt32(ray.y * t)),
                    0};
    return 1;
}

void Camera::GetPosition(const Camera* c, FixVec* position, FixVec* back) {
    if (position) *position = c->position;
    if (back) *back = BackDirection(c);
}

void Camera::GetAxes(float out[9]) {
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) out[r * 3 + col] = CurrentView.baseMatrix.m[col][r];
}

// ---- Smooth moves -------------------------------------------------------------

namespace {

void CurrentComponents(const Camera* c, float values[6]) {
    const FixVec b = Camera::BackDirection(c);
    values[0] = b.x * kPerFix;
    values[1] = b.y * kPerFix;
    values[2] = b.z * kPerFix;
    values[3] = c->position.x * kPerFix;
    values[4] = c->position.y * kPerFix;
    values[5] = c->position.z * kPerFix;
}

float VelocityComponent(const Vec3f* v, int i) {
    if (!v) return 0.0f;
    return i == 0 ? v->x : (i == 1 ? v->y : v->z);
}

}  // namespace

void Camera::StartMove(Camera* c, const Vec3f* velocity) {
    UpdateBackDirection(c);
    float values[6];
    CurrentComponents(c, values);
    for (int i = 0; i < 3; ++i) CubicRamp::Set(&CameraRamps[i], values[i], 0.0f);
    for (int i = 0; i < 3; ++i) CubicRamp::Set(&CameraRamps[3 + i], values[3 + i], VelocityComponent(velocity, i));
}

void Camera::StartMoveTo(Camera* c, const Vec3f* velocity) {
    UpdateBackDirection(c);
    float values[6];
    CurrentComponents(c, values);
    const float t = Options.viewSmooth;
    for (int i = 0; i < 3; ++i) CubicRamp::Plan(&CameraRamps[i], values[i], 0.0f, t);
    for (int i = 0; i < 3; ++i) CubicRamp::Plan(&CameraRamps[3 + i], values[3 + i], VelocityComponent(velocity, i), t);
}

void Camera::AdvanceMoves(float seconds) {
    for (CubicRamp& r : CameraRamps) CubicRamp::Advance(&r, seconds);
}

void Camera::ApplyMoves(Camera* c) {
    FixVec back{RoundToInt32(CameraRamps[0].position * kFix), RoundToInt32(CameraRamps[1].position * kFix),
                RoundToInt32(CameraRamps[2].position * kFix)};
    if (FixVec::Normalise(&back)) SetBackDirection(c, back);
    c->position = FixVec{RoundToInt32(CameraRamps[3].position * kFix), RoundToInt32(CameraRamps[4].position * kFix),
                         RoundToInt32(CameraRamps[5].position * kFix)};
    c->roll = static_cast<int16_t>(RoundToInt32(CameraRamps[CAMERA_RAMP_ROLL].position * kRadiansToRoll));
}

void Camera::GetMoveRates(float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = CameraRamps[3 + i].targetRate;
}

// ---- Light constants ------------------------------------------------------------

void Camera::SetPreviewLighting(Camera* c) {
    c->sunColourRecord = Options.sunColour;
    c->sunLight[0] = Options.sunColour.r;
    c->sunLight[1] = Options.sunColour.g;
    c->sunLight[2] = Options.sunColour.b;
    c->ambientLight[0] = c->skyColour.r;
    c->ambientLight[1] = c->skyColour.g;
    c->ambientLight[2] = c->skyColour.b;
    ComputeLightColours(c);
}

void Camera::ComputeLightColours(Camera* c) {
    const uint8_t ground[3] = {c->groundColour.r, c->groundColour.g, c->groundColour.b};
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        const int32_t g = ground[i] * 255 / kFullLight;
        AmbientBaseColour[i] = static_cast<uint8_t>(g > 255 ? 255 : g);
        AmbientSkyScale[i] = c->ambientLight[i] * 255 / kFullLight - AmbientBaseColour[i];
        const int32_t sun = c->sunLight[i] * 255 / kFullLight;
        c->sunRgb[i] = sun > 255 ? 255 : (sun < 0 ? 0 : sun);
        const int32_t half = c->sunLight[i] / 2;
        colour[i] = static_cast<float>(half > 255 ? 255 : (half < 0 ? 0 : half)) / 255.0f;
    }
    c->sunWorld = c->sunDirection;
    // The vertex lighting of the track's meshes and panels reads the same
    // light.
    for (int i = 0; i < 3; ++i) {
        WorldLightSet.ambientBase[i] = AmbientBaseColour[i];
        WorldLightSet.skyColour[i] = AmbientSkyScale[i];
        WorldLightSet.sunColour[i] = c->sunRgb[i];
    }
    WorldLightSet.sunDirection = c->sunWorld;
    const float sun[3] = {c->sunDirection.x * kPerFix, c->sunDirection.y * kPerFix, c->sunDirection.z * kPerFix};
    EngineSetLightConstants(colour, sun);
}

// ---- The world pick's view of the camera -------------------------------------------

bool CameraPointerRay(Vec3f* direction) { return CurrentCamera && Camera::MouseRay(CurrentCamera, direction) != 0; }

bool CameraPointerGroundPoint(FixVec* point) {
    return CurrentCamera && Camera::MouseGroundPoint(CurrentCamera, point) != 0;
}

void CameraPose(FixVec* position, FixVec* forward, float* fieldOfView) {
    const Camera* c = CurrentCamera ? CurrentCamera : &TheCamera;
    *position = c->position;
    *forward = c->forward;
    *fieldOfView = 2.0f * std::atan(CurrentView.viewWidth * 0.5f);
}
