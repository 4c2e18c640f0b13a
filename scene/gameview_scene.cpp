// The game view's camera and scene of every frame: the draw order of the
// cars, the main and mirror passes, the mirror cameras and their slots in
// the mirror texture, car preparation and the shadow casters.
#include "scene/gameview_scene.h"

#include <cmath>
#include <cstring>

#include "base/colour.h"
#include "base/floatmath.h"
#include "base/options.h"
#include "base/services.h"
#include "car/car.h"
#include "car/vecops.h"
#include "engine/device.h"
#include "engine/states.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "race/camera.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "race/viewfiles.h"
#include "race/views.h"
#include "scene/cardraw.h"
#include "scene/dashboard.h"
#include "scene/hud.h"
#include "scene/render.h"
#include "shell/buttons.h"
#include "shell/services.h"
#include "world/environment.h"
#include "world/material.h"
#include "world/world.h"

SortTree DrawOrderTree;
float CarDetailFactor = 1.0f;
SceneFrameState SceneFrame = {};
ShadowCaster ShadowCasters[SHADOW_CASTERS] = {};
int32_t ShadowCasterCount = 0;
MirrorSlot MirrorSlots[MIRROR_SLOTS] = {};
SceneFrameResult LastSceneFrame = {};

namespace {

using vecops::Add;
using vecops::Column;
using vecops::Dot;
using vecops::Scale;
using vecops::Sub;

float Length(const Vec3f& a) { return std::sqrt(Dot(a, a)); }
Vec3f Normalised(const Vec3f& a) {
    const float l = Length(a);
    return l > 0.0f ? Scale(a, 1.0f / l) : a;
}

constexpr float kPerFix = 1.0f / 65536.0f;
constexpr float kFix = 65536.0f;
constexpr int kDriverView = 3, kCustomView = 4;
constexpr int kOtherCarKind = 4;
// The mirror texture is 1024 pixels square.
constexpr int kMirrorTexture = 1024;
constexpr float kPerTexel = 1.0f / 1024.0f;
// The mirror cameras: a convex side mirror's focal length (half its radius).
constexpr float kSideMirrorFocus = 1.0f;
// Nearest distances of the mirror cameras (m).
constexpr float kMirrorNearStart = 0.2f, kMirrorNearLeast = 0.01f;
// A reflected corner counts only when it points this far backwards.
constexpr float kBackwards = -0.1f;
// The rear eye sits this far ahead of the head (m).
constexpr float kRearEyeAhead = 0.6f;
// Culling viewport of the mirrors: 1024 wide, between these heights.
constexpr int kMirrorCullHeightMin = 64, kMirrorCullHeightMax = 16384;
// The rear-view strip: 1024 x 256 of the mirror texture, one unit wide at unit distance.
constexpr int kStripHeight = 256;
constexpr float kStripWidth = 1.0f;
// The mirror pictures get this much more width at unit distance than their frustum.
constexpr float kMirrorWidthMargin = 0.009f;
// "Dynamic Lod ": beyond four cars seen the detail falls by the option per 156 cars.
constexpr float kDynamicLodCars = 156.0f;
constexpr float kLeastCarDetail = 0.1f;
constexpr float kMostPrepareFactor = 10.0f;
// Near plane of a screen area: 0.2 m over at least this view width factor.
constexpr float kAreaNear = 0.2f, kLeastAreaWidth = 2.0f;
// The letterbox takes this part of the window's height at the top and at
// the bottom, drawn in this colour.
constexpr int kLetterboxParts = 8;
constexpr uint32_t kLetterboxColour = 0xFF000000u;

// The letterbox band's height (pixels), 0 without one.
int LetterboxBand(int height) {
    const GameView* view = CurrentGameView;
    const bool editor = view && view->layoutEditorOpen;
    if (!(Options.screenFlags & SCREEN_LETTERBOX)) return 0;
    if (editor && !(Options.screenFlags & SCREEN_LETTERBOX_IN_EDITOR)) return 0;
    return height / kLetterboxParts;
}

// The car's cube of reflections has six faces.
constexpr int kCubeFaces = 6;

Car* ViewedCar() { return CurrentGameView ? CurrentGameView->viewedCar : nullptr; }

// The cars of the draw order, nearest first.
int OrderedCars(Car** out) {
    int n = 0;
    if (DrawOrderTree.capacity == 0) return 0;
    for (SortTreeNode* node = DrawOrderTree.First(); node && n < DRAW_ORDER_CARS; node = DrawOrderTree.Next()) {
        DrawOrderEntry e;
        std::memcpy(&e, node->Payload(), sizeof e);
        if (e.car) out[n++] = e.car;
    }
    return n;
}

FixVec RelativeToCamera(const FixVec& p) {
    const Camera* c = CurrentCamera ? CurrentCamera : &TheCamera;
    return FixVec{WrapSub(p.x, c->position.x), WrapSub(p.y, c->position.y), WrapSub(p.z, c->position.z)};
}

int32_t CarRadius(const Car* car) {
    const float r = car->radius > 0.5f ? car->radius : 2.5f;
    return RoundToInt32(r * kFix);
}

bool PassBit(const CarDrawing* d, int pass) { return d && (d->visibility & (pass == PASS_MIRROR ? 1 : 2)); }


void SetViewRows(const Vec3f& right, const Vec3f& up, const Vec3f& forward) {
    Mat3f& v = CurrentView.viewMatrix;
    v = Mat3f{{{right.x, right.y, right.z}, {up.x, up.y, up.z}, {forward.x, forward.y, forward.z}}};
    Mat3f::ToFixed(&v, &CurrentView.fixedViewMatrix);
}

// The environment's fog of the current preset.
void SetSceneFog(bool on) {
    const EnvironmentPreset* p = CurrentWorld ? CurrentEnvironmentPreset(CurrentWorld) : nullptr;
    if (!on || !p || !(p->fogDistance > 0.0f)) {
        SetFogEnabled(false);
        return;
    }
    const uint32_t colour = 0xFF000000u | (uint32_t(p->fogColour.r) << 16) | (uint32_t(p->fogColour.g) << 8) |
                            p->fogColour.b;
    SetFog(colour, 0.0f, p->fogDistance);
    SetFogEnabled(true);
}

// Each mirror's size on the screen of the current projection.
void MeasureMirrorsOnScreen() {
    Car* car = ViewedCar();
    const CarDrawing* d = car ? car->drawing : nullptr;
    for (MirrorSlot& s : MirrorSlots) s.size = 0;
    if (!d) return;
    const bool vr = VrViewActive();
    for (int m = 0; m < CAR_MIRRORS; ++m) {
        const CarMirror& mirror = d->mirrors[m];
        if (!mirror.present) continue;
        const Vec3f local{mirror.centre.x * kPerFix, mirror.centre.y * kPerFix, mirror.centre.z * kPerFix};
        FixVec world;
        Mat3f::TransformToFixed(&car->orientation, &local, &car->referencePosition, &world);
        const FixVec rel = RelativeToCamera(world);
        if (SphereInWorldFrustum(&rel, mirror.radius) == SPHERE_OUTSIDE) continue;
        FixVec view;
        FixMat::TransformVector(&CurrentView.fixedViewMatrix, &rel, &view);
        if (view.z < VIEW_NEAR_LIMIT) continue;
        const Camera* c = CurrentCamera ? CurrentCamera : &TheCamera;
        const int64_t size = static_cast<int64_t>(mirror.radius) * 2 * c->sizeCullFactor / view.z;
        const uint16_t pixels = static_cast<uint16_t>(size < 1 ? 1 : (size > 65535 ? 65535 : size));
        MirrorSlots[m * 2].size = pixels;
        if (vr) MirrorSlots[m * 2 + 1].size = pixels;
    }
}

// Draws one mirror picture into its rectangle of the mirror texture.
void DrawMirrorSlot(int slot, const SlotRectangle& r, const MirrorFrustum& f) {
    const float width = f.right - f.left, height = f.top - f.bottom;
    if (!(width > 0.0f) || !(height > 0.0f)) return;
    const float aspect = height / width;
    const int rw = r.x1 - r.x0, rh = r.y1 - r.y0;
    int w = rw, h = RoundToInt32(static_cast<float>(rw) * aspect);
    if (h > rh) {
        h = rh;
        w = RoundToInt32(static_cast<float>(rh) / aspect);
    }
    const int x0 = r.x0 + (rw - w) / 2, y0 = r.y0 + (rh - h) / 2;
    Camera* c = &TheCamera;
    Camera::SetupProjectionOffset(c, x0, y0, x0 + w, y0 + h, 0.5f * (f.left + f.right), 0.5f * (f.bottom + f.top),
                                  width + kMirrorWidthMargin, f.nearZ, true);
    MirrorSlot& s = MirrorSlots[slot];
    s.u = (x0 + 0.5f * w) * kPerTexel;
    s.v = (y0 + 0.5f * h) * kPerTexel;
    s.scale = w * kPerTexel;
    DrawScenePass(0);
}

// The centre mirror's placement offset of the view: the view's mirror offsets.
Vec3f CentreMirrorOffset(const Car* car) {
    const ViewOffsets& o = ViewMode == kCustomView ? TheCustomView.custom : TheCustomView.driver;
    const float side = ViewCamera.eyeOffset.x < 0.0f ? -1.0f : 1.0f;
    (void)car;
    return Vec3f{side * o.mirrorLateral, 0.0f, o.mirrorVertical};
}

bool PushMirrorTarget() {
    if (!MirrorRenderTarget || !PushRenderTarget(MirrorRenderTarget)) return false;
    const Colour g = TheCamera.groundColour;
    ClearTarget(0xFF000000u | (uint32_t(g.r) << 16) | (uint32_t(g.g) << 8) | g.b, 3);
    BeginScene();
    ApplyTextureFilter();
    return true;
}

}  // namespace

// ---- Draw order ---------------------------------------------------------------------------

void SortCarsByDistance(const FixVec& point) {
    if (DrawOrderTree.capacity == 0)
        DrawOrderTree.Init(DRAW_ORDER_CARS, 0, 0, static_cast<int>(sizeof(SortTreeNode) + sizeof(DrawOrderEntry)));
    DrawOrderTree.Reset();
    const RaceSession* race = CurrentRace;
    int seen = 0;
    for (int i = 0; race && i < race->playerCount; ++i) {
        Car* car = race->players[i].car;
        if (!car) continue;
        if (CarDrawing* d = CarDrawingOf(car, true)) {
            d->visibleLastFrame = d->visibility != 0;
            if (d->visibleLastFrame) ++seen;
            d->visibility = 0;
        }
        const float d2 = FixVec::DistanceSquaredMetres(&car->referencePosition, &point);
        const int32_t key = d2 < 2.0e9f ? static_cast<int32_t>(d2) : INT32_MAX;
        if (SortTreeNode* node = DrawOrderTree.Insert(key)) {
            const DrawOrderEntry e{car};
            std::memcpy(node->Payload(), &e, sizeof e);
        }
    }
    CarDetailFactor = 1.0f;
    if (!ViewCamera.externalView && Options.dynamicLod != 0.0f) {
        float f = 1.0f - static_cast<float>(seen - 4) * Options.dynamicLod / kDynamicLodCars;
        if (f > 1.0f) f = 1.0f;
        CarDetailFactor = f * f < kLeastCarDetail ? kLeastCarDetail : f * f;
    }
}

bool CarWasVisible(const Car* car) { return car && car->drawing && car->drawing->visibleLastFrame; }

// ---- The common steps ------------------------------------------------------------------

void FlagVisibleCars(int pass) {
    Car* cars[DRAW_ORDER_CARS];
    const int n = OrderedCars(cars);
    Car* viewed = ViewedCar();
    for (int i = 0; i < n; ++i) {
        if (pass == PASS_MIRROR && cars[i] == viewed) continue;
        CarDrawing* d = CarDrawingOf(cars[i], true);
        const FixVec rel = RelativeToCamera(cars[i]->referencePosition);
        if (d && SphereInWorldFrustum(&rel, CarRadius(cars[i])) != SPHERE_OUTSIDE)
            d->visibility = static_cast<uint8_t>(d->visibility | (pass == PASS_MIRROR ? 1 : 2));
    }
}

void PrepareCars(float eyeHeight) {
    (void)eyeHeight;
    if (SceneFrame.carsPrepared) return;
    SceneFrame.carsPrepared = true;
    PrepareCarTexture();
    const float saved = SceneFrame.distanceFactor;
    float factor = CarDetailFactor > 0.0f ? SceneFrame.distanceFactor / CarDetailFactor : kMostPrepareFactor;
    if (factor > kMostPrepareFactor) factor = kMostPrepareFactor;
    SceneFrame.distanceFactor = factor;
    Car* cars[DRAW_ORDER_CARS];
    const int n = OrderedCars(cars);
    Car* viewed = ViewedCar();
    const Camera* cam = CurrentCamera ? CurrentCamera : &TheCamera;
    const float zoom = cam->halfViewWidth > 0.0f ? cam->halfViewWidth : 1.0f;
    for (int i = 0; i < n; ++i) {
        CarDrawing* d = CarDrawingOf(cars[i], true);
        if (!d || !d->visibility) continue;
        int kind = kOtherCarKind;
        if (cars[i] == viewed) {
            if (ViewMode == kDriverView) kind = kDriverView;
            if (ViewMode == kCustomView) kind = ViewCamera.driverVisibility;
        }
        const float distance = std::sqrt(FixVec::DistanceSquaredMetres(&cars[i]->referencePosition, &cam->position));
        PrepareCarForDrawing(cars[i], kind, ViewCamera.eyeOffset, distance * SceneFrame.distanceFactor * zoom);
    }
    SceneFrame.distanceFactor = saved;
    UpdateCarReflections();
}

void UpdateCarReflections() {
    if (!Options.dynamicReflections || !EnvironmentReflectionsReady()) return;
    const ViewState saved = CurrentView;
    Car* cars[DRAW_ORDER_CARS];
    const int n = OrderedCars(cars);
    for (int i = 0; i < n; ++i) {
        CarDrawing* d = cars[i]->drawing;
        if (!d || !d->visibility || d->detailLevel <= 2 || d->reflectionFaces >= kCubeFaces) continue;
        CreateEnvironmentCube(cars[i]);
        ++d->reflectionFaces;
    }
    CurrentView = saved;
}

int RenderCarShadows() {
    ShadowCasterCount = 0;
    Car* cars[DRAW_ORDER_CARS];
    const int n = OrderedCars(cars);
    const int pass = SceneFrame.pass;
    for (int kind : {CAR_SHADOW_BODY, CAR_SHADOW_PLAIN}) {
        for (int i = 0; i < n && ShadowCasterCount < SHADOW_CASTERS; ++i) {
            CarDrawing* d = cars[i]->drawing;
            if (!PassBit(d, pass) || !cars[i]->model) continue;
            const int carKind = d->detailLevel >= 2 ? CAR_SHADOW_BODY : CAR_SHADOW_PLAIN;
            if (carKind != kind) continue;
            const bool detailed = ShadowCasterCount < DETAILED_SHADOWS && Options.shadowMode == 2 && pass != PASS_MIRROR;
            ShadowCasters[ShadowCasterCount] = ShadowCaster{cars[i], kind, detailed};
            SetupCarShadow(cars[i], ShadowCasterCount, kind, detailed);
            ++ShadowCasterCount;
        }
    }
    RenderShadowTextures(ShadowCasterCount);
    return ShadowCasterCount;
}

void DrawWorldPass(int pass, float cullingAngle) {
    (void)cullingAngle;
    SceneFrame.pass = pass;
    ++SceneFrame.worldPasses;
    ShadowCasterCount = 0;
    World* w = CurrentWorld;
    if (Options.shadowMode > 0 && w && w->meshCount > 0 && ShadowErrorCode == 0) {
        RenderCarShadows();
        if (ShadowErrorCode != 0) MsgF("Warning : shadow error (%d)", ShadowErrorCode, InterfacePalette[PAL_ERROR]);
    }
    if (w) w->DrawObjects(nullptr, 0);
}

uint32_t ViewedCarPassFlags(int pass, int32_t drawKind) {
    // The mirrors of the driver's view show the parts seen only in mirrors
    // (the shell round the driver) and not the cockpit.
    if (pass == PASS_MIRROR) return ViewMode == kDriverView ? CAR_PASS_HIDE_COCKPIT : 0u;
    // In the main pass an eye inside the body sees the cockpit, not the
    // shell; the custom view's draw kinds 0 and 5 leave the cockpit out.
    const bool inside = ViewMode == kDriverView || (ViewMode == kCustomView && ViewCamera.insideCar);
    uint32_t flags = inside ? CAR_PASS_HIDE_SHELL : 0u;
    if (ViewMode == kCustomView && (drawKind == DRIVER_HIDDEN || drawKind == DRIVER_SEEN_INSIDE))
        flags |= CAR_PASS_HIDE_COCKPIT;
    return flags;
}

void DrawScenePass(int eye) {
    (void)eye;
    ++SceneFrame.scenePasses;
    Sky::Draw();
    SetSceneFog(true);
    UploadTransforms();
    Car* cars[DRAW_ORDER_CARS];
    const int n = OrderedCars(cars);
    const int pass = SceneFrame.pass;
    for (int i = 0; i < n; ++i) {
        CarDrawing* d = cars[i]->drawing;
        if (!PassBit(d, pass) || d->detailLevel <= 0 || !cars[i]->model) continue;
        const FixVec rel = RelativeToCamera(cars[i]->referencePosition);
        if (SphereInWorldFrustum(&rel, CarRadius(cars[i])) == SPHERE_OUTSIDE) continue;
        const uint32_t saved = d->passFlags;
        d->passFlags = cars[i] == ViewedCar() ? ViewedCarPassFlags(pass, d->drawKind) : 0u;
        DrawCarModelParts(cars[i]);
        d->passFlags = saved;
        ++SceneFrame.carsDrawn;
    }
    if (CurrentWorld) CurrentWorld->Draw(ShadowCasterCount, 0, 0, nullptr);
    // The names over the cars ("Show Names " 2), decided by the HUD.
    if (pass == PASS_MAIN && Options.showNames == 2) {
        for (int i = 0; i < n; ++i) {
            if (cars[i] == ViewedCar() || !cars[i]->drawing || cars[i]->drawing->detailLevel <= 0) continue;
            Hud::PrepareNameLabel(cars[i], ViewMode >= kDriverView);
            DrawCarNameLabel(cars[i]);
        }
    }
    SetSceneFog(false);
}

void EndScenePass() {
    if (CurrentWorld) CurrentWorld->ResetMeshDrawState();
}

void AdjustDetailForScreenArea() {
    const ViewArea a = CurrentViewArea();
    if (a.width <= 0) return;
    const float f = (a.right - a.left) / static_cast<float>(a.width);
    if (f < 1.0f && f > 0.0f) {
        SceneFrame.detailFactor = f;
        SceneFrame.distanceFactor *= f;
    }
}

void DrawScreenViews(int stage) {
    const float savedDistance = SceneFrame.distanceFactor;
    const FixMat savedFixed = CurrentView.fixedViewMatrix;
    const Mat3f savedView = CurrentView.viewMatrix;
    if (stage == STAGE_FULL) AdjustDetailForScreenArea();
    const ViewArea a = CurrentViewArea();
    // One screen area across the 3D area, turned by no yaw.
    const Vec3f forward{CurrentView.viewMatrix.m[2][0], CurrentView.viewMatrix.m[2][1], CurrentView.viewMatrix.m[2][2]};
    const float k = CurrentGameView ? 0.25f * Dot(forward, ViewCamera.carForward) : 0.25f;
    const float viewWidth = CurrentView.viewWidth;
    const float spread = viewWidth / (k + 0.75f);
    const float nearZ = kAreaNear / (spread > kLeastAreaWidth ? spread : kLeastAreaWidth);
    const int band = LetterboxBand(a.height);
    DrawViewportScene(stage, RoundToInt32(a.left), band, RoundToInt32(a.right), a.height - band, 0.0f, viewWidth, nearZ);
    SceneFrame.detailFactor = 1.0f;
    SceneFrame.distanceFactor = savedDistance;
    CurrentView.fixedViewMatrix = savedFixed;
    CurrentView.viewMatrix = savedView;
    if (VKRE::DeviceUp()) ResetViewport();
}

void DrawViewportScene(int stage, int x0, int y0, int x1, int y1, float offsetX, float viewWidth, float nearZ) {
    Camera* c = &TheCamera;
    CurrentCamera = c;
    Camera::SetupProjectionOffset(c, x0, y0, x1, y1, offsetX, 0.0f, viewWidth, nearZ, false);
    if (stage == STAGE_FLAG_CARS) {
        FlagVisibleCars(PASS_MAIN);
        return;
    }
    if (stage == STAGE_MEASURE_MIRRORS) {
        MeasureMirrorsOnScreen();
        FlagVisibleCars(PASS_MAIN);
        return;
    }
    if (!SceneFrame.carsPrepared) {
        FlagVisibleCars(PASS_MAIN);
        PrepareCars(c->position.z * kPerFix);
    }
    Camera::SetupProjectionOffset(c, x0, y0, x1, y1, offsetX, 0.0f, viewWidth, nearZ, true);
    DrawWorldPass(PASS_MAIN, std::atan(viewWidth * 0.5f));
    DrawScenePass(0);
    EndScenePass();
}

// ---- Mirrors -------------------------------------------------------------------------------

SlotRectangle MirrorSlotRectangle(int slot, bool vr) {
    const int mirror = slot / 2, eye = slot % 2;
    if (!vr) {
        if (eye == 1) return SlotRectangle{0, 0, 0, 0};
        if (mirror == 0) return SlotRectangle{0, 0, 1024, 512};
        if (mirror == 1) return SlotRectangle{0, 512, 512, 1024};
        return SlotRectangle{512, 512, 1024, 1024};
    }
    if (mirror == 0) return SlotRectangle{0, 256 * eye, 1024, 256 + 256 * eye};
    const int x0 = mirror == 1 ? 0 : 512;
    return SlotRectangle{x0, 512 + 256 * eye, x0 + 512, 768 + 256 * eye};
}

void PlaceDefaultMirrorEye(const Car* car, const Vec3f& point) {
    Mat3f::TransformToFixed(&car->orientation, &point, &car->referencePosition, &TheCamera.position);
}

void SetRearViewMatrix(const Car* car) {
    const Vec3f right = Column(car->orientation, 0), forward = Column(car->orientation, 1),
                up = Column(car->orientation, 2);
    SetViewRows(Scale(right, -1.0f), up, Scale(forward, -1.0f));
}

int SetupMirrorCamera(const Car* car, int mirror, const Vec3f& E, const Vec3f& O, MirrorFrustum* out,
                      Vec3f* position) {
    const CarDrawing* d = car ? car->drawing : nullptr;
    const CarMirror* m = d && mirror >= 0 && mirror < CAR_MIRRORS ? &d->mirrors[mirror] : nullptr;
    if (!m || !m->present) {
        const Vec3f h = DriverEyePoint(car);
        const Vec3f rear{0.0f, h.y + kRearEyeAhead, h.z};
        if (position)
            *position = rear;
        else
            PlaceDefaultMirrorEye(car, rear);
        return 0;
    }
    const Vec3f N = m->normal;
    const Vec3f offset = mirror == 0 ? O : Vec3f{0.0f, 0.0f, 0.0f};
    Vec3f pos;
    if (mirror == 0) {
        const Vec3f P = Add(m->point, offset);
        pos = Add(E, Scale(N, 2.0f * Dot(Sub(P, E), N)));
        out->nearZ = std::fmax(kMirrorNearLeast, pos.y - m->point.y);
    } else {
        pos = m->point;
        const float dist = Dot(Sub(E, m->point), N);
        if (dist > 0.01f) {
            const Vec3f F = Sub(E, Scale(N, dist));
            const Vec3f C = Sub(m->point, Scale(N, kSideMirrorFocus));
            const float t = dist / (kSideMirrorFocus + dist);
            pos = Add(F, Scale(Sub(C, F), t));
            out->nearZ = std::fmax(kMirrorNearLeast, pos.y - m->referenceY + 0.01f);
        }
    }
    int counted = 0;
    for (int k = 0; k < 4; ++k) {
        const Vec3f Q = Add(m->corners[k], offset);
        const Vec3f v = Sub(Q, E);
        const float len = Length(v);
        if (!(len > 0.01f)) continue;
        const Vec3f u = Scale(v, 1.0f / len);
        const Vec3f& Nc = m->cornerNormals[k];
        const float c = std::fmin(Dot(u, Nc), -0.001f);
        const Vec3f r = Sub(u, Scale(Nc, 2.0f * c));
        if (!(r.y < kBackwards)) continue;
        const float tx = -r.x / r.y, tz = -r.z / r.y;
        if (counted == 0) {
            out->left = out->right = tx;
            out->bottom = out->top = tz;
        } else {
            out->left = std::fmin(out->left, tx);
            out->right = std::fmax(out->right, tx);
            out->bottom = std::fmin(out->bottom, tz);
            out->top = std::fmax(out->top, tz);
        }
        ++counted;
    }
    if (position)
        *position = pos;
    else
        PlaceDefaultMirrorEye(car, pos);
    return counted == 4 ? 1 : 0;
}

int MirrorCullHeight(const MirrorFrustum& all) {
    const float width = all.right - all.left;
    const float h = width > 0.0f ? (all.top - all.bottom) * kMirrorTexture / width : 0.0f;
    if (!(h >= kMirrorCullHeightMin)) return kMirrorCullHeightMin;
    return h > kMirrorCullHeightMax ? kMirrorCullHeightMax : RoundToInt32(h);
}

void FitCombinedMirrorEye(Vec3f* p, int count, float l, float r, float b, float t) {
    if (count < 2) return;
    const Vec3f A = Normalised(Vec3f{l, -1.0f, 0.0f}), B = Normalised(Vec3f{r, -1.0f, 0.0f});
    const Vec3f C = Normalised(Vec3f{0.0f, -1.0f, b}), D = Normalised(Vec3f{0.0f, -1.0f, t});
    const Vec3f nR = Scale(Vec3f{1.0f, r, 0.0f}, 1.0f / std::sqrt(r * r + 1.0f));
    const Vec3f nL = Scale(Vec3f{1.0f, l, 0.0f}, -1.0f / std::sqrt(l * l + 1.0f));
    const Vec3f nT = Scale(Vec3f{0.0f, t, 1.0f}, 1.0f / std::sqrt(t * t + 1.0f));
    const Vec3f nB = Scale(Vec3f{0.0f, b, 1.0f}, -1.0f / std::sqrt(b * b + 1.0f));
    auto push = [&](const Vec3f& q, const Vec3f& n, const Vec3f& along) {
        const float out = Dot(Sub(q, p[0]), n);
        const float k = Dot(n, along);
        if (out > 0.001f && k != 0.0f) p[0] = Add(p[0], Scale(along, out / k));
    };
    for (int i = 1; i < count; ++i) {
        push(p[i], nR, A);
        push(p[i], nL, B);
    }
    for (int i = 1; i < count; ++i) {
        push(p[i], nT, C);
        push(p[i], nB, D);
    }
}

void DrawCockpitMirrors() {
    Car* car = ViewedCar();
    if (!car) return;
    const Vec3f O = CentreMirrorOffset(car);
    DrawScreenViews(STAGE_MEASURE_MIRRORS);
    bool any = false;
    for (const MirrorSlot& s : MirrorSlots) any = any || s.size != 0;
    if (!any) {
        PrepareCars(TheCamera.position.z * kPerFix);
        return;
    }
    const bool vr = VrViewActive();
    const Vec3f separation{vr ? 0.03f : 0.0f, 0.0f, 0.0f};
    Vec3f positions[MIRROR_SLOTS];
    MirrorFrustum frusta[MIRROR_SLOTS];
    MirrorFrustum all{};
    int made = 0;
    for (int slot = 0; slot < MIRROR_SLOTS; ++slot) {
        if (!MirrorSlots[slot].size) continue;
        const Vec3f E = slot % 2 == 0 ? Sub(ViewCamera.eyeOffset, separation) : Add(ViewCamera.eyeOffset, separation);
        MirrorFrustum f{kMirrorNearStart, 0.0f, 0.0f, 0.0f, 0.0f};
        if (!SetupMirrorCamera(car, slot / 2, E, O, &f, &positions[made])) {
            MirrorSlots[slot].size = 0;
            continue;
        }
        frusta[slot] = f;
        if (made == 0) {
            all = f;
        } else {
            all.left = std::fmin(all.left, f.left);
            all.bottom = std::fmin(all.bottom, f.bottom);
            all.right = std::fmax(all.right, f.right);
            all.top = std::fmax(all.top, f.top);
        }
        ++made;
    }
    if (made == 0) {
        PrepareCars(TheCamera.position.z * kPerFix);
        return;
    }
    if (made > 1) FitCombinedMirrorEye(positions, made, all.left, all.right, all.bottom, all.top);
    PlaceDefaultMirrorEye(car, positions[0]);
    SetRearViewMatrix(car);
    // One culling pass from the combined eye.
    const float width = all.right - all.left;
    Camera::SetupProjectionOffset(&TheCamera, 0, 0, kMirrorTexture, MirrorCullHeight(all), 0.5f * (all.left + all.right),
                                  0.5f * (all.bottom + all.top), width, kMirrorNearStart, false);
    FlagVisibleCars(PASS_MIRROR);
    PrepareCars(TheCamera.position.z * kPerFix);
    SceneFrame.mirrorEye = TheCamera.position;
    DrawWorldPass(PASS_MIRROR, std::atan(std::fmax(std::fabs(all.left), std::fabs(all.right))));
    if (!PushMirrorTarget()) return;
    for (int slot = 0; slot < MIRROR_SLOTS; ++slot) {
        if (!MirrorSlots[slot].size) continue;
        const Vec3f E = slot % 2 == 0 ? Sub(ViewCamera.eyeOffset, separation) : Add(ViewCamera.eyeOffset, separation);
        MirrorFrustum f{kMirrorNearStart, 0.0f, 0.0f, 0.0f, 0.0f};
        SetupMirrorCamera(car, slot / 2, E, O, &f, nullptr);
        DrawMirrorSlot(slot, MirrorSlotRectangle(slot, vr), f);
    }
    PopRenderTarget();
    EndScenePass();
}

void DrawRearViewStrip() {
    Car* car = ViewedCar();
    if (!car) return;
    DrawScreenViews(STAGE_FLAG_CARS);
    MirrorFrustum unused{};
    SetupMirrorCamera(car, 3, ViewCamera.eyeOffset, Vec3f{0.0f, 0.0f, 0.0f}, &unused, nullptr);
    SetRearViewMatrix(car);
    Camera::SetupProjection(&TheCamera, 0, 0, kMirrorTexture, kStripHeight, 0.0f, 0.0f, kStripWidth, kMirrorNearStart,
                            false);
    FlagVisibleCars(PASS_MIRROR);
    PrepareCars(TheCamera.position.z * kPerFix);
    SceneFrame.mirrorEye = TheCamera.position;
    Camera::SetupProjection(&TheCamera, 0, 0, kMirrorTexture, kStripHeight, 0.0f, 0.0f, kStripWidth, kMirrorNearStart,
                            false);
    DrawWorldPass(PASS_MIRROR, std::atan(kStripWidth * 0.5f));
    if (!PushMirrorTarget()) return;
    Camera::SetupProjection(&TheCamera, 0, 0, kMirrorTexture, kStripHeight, 0.0f, 0.0f, kStripWidth, kMirrorNearStart,
                            true);
    DrawScenePass(0);
    PopRenderTarget();
    EndScenePass();
}

int DrawMirrorPass(int mirrorMode, float eyeHeight) {
    (void)eyeHeight;
    const int32_t skyRes = Options.skyRes, noTrees = Options.noTrees, noFlags = Options.noFlags,
                  noRubber = Options.noRubber;
    Options.skyRes = skyRes / 2;
    Options.noTrees = noTrees * 2;
    Options.noFlags = noFlags * 2;
    Options.noRubber = noRubber * 2;
    AdjustDetailForScreenArea();
    const FixVec position = TheCamera.position;
    const FixMat fixed = CurrentView.fixedViewMatrix;
    const Mat3f view = CurrentView.viewMatrix;
    for (MirrorSlot& s : MirrorSlots) s = MirrorSlot{};
    if (mirrorMode & 1)
        DrawCockpitMirrors();
    else
        DrawRearViewStrip();
    Options.skyRes = skyRes;
    Options.noTrees = noTrees;
    Options.noFlags = noFlags;
    Options.noRubber = noRubber;
    TheCamera.position = position;
    CurrentView.fixedViewMatrix = fixed;
    CurrentView.viewMatrix = view;
    SceneFrame.detailFactor = 1.0f;
    return 1;
}

// ---- The frame ------------------------------------------------------------------------------

namespace {

// The 3D area is cleared to the fog of the environment, or to the sky's
// clear colour without fog.
uint32_t SceneClearColour() {
    const EnvironmentPreset* p = CurrentWorld ? CurrentEnvironmentPreset(CurrentWorld) : nullptr;
    const Colour c = p && p->fogDistance > 0.0f ? p->fogColour : TheCamera.clearColour;
    return 0xFF000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
}

// The mirror of the view mode: none while looking back in the rear view.
int ChooseMirrorMode(const GameView* view) {
    const bool looking = view->lookDirection != LOOK_AHEAD;
    switch (ViewMode) {
        case 0: return Options.mirrorExternal ? 2 : 0;
        case kDriverView: return looking ? (Options.mirrorInternal & 1) : Options.mirrorInternal;
        case kCustomView: return looking ? (TheCustomView.mirrorMode & 1) : TheCustomView.mirrorMode;
        default: return 0;
    }
}

// The world pins' projection: the point relative to the eye, turned into
// view axes, projected onto the interface; the depth is the view distance.
bool ProjectWorldPin(const FixVec& world, float* x, float* y, int32_t* depth) {
    const Camera* c = CurrentCamera ? CurrentCamera : &TheCamera;
    const FixVec rel = RelativeToCamera(world);
    FixVec view;
    FixMat::TransformVector(&CurrentView.fixedViewMatrix, &rel, &view);
    if (!Camera::Project(c, view, x, y)) return false;
    *depth = view.z;
    return true;
}

}  // namespace

void UpdateGameCamera(Car* viewed) {
    GameView* view = CurrentGameView;
    LastSceneFrame = SceneFrameResult{};
    if (!view) return;
    CurrentCamera = &TheCamera;
    SceneFrame.carsPrepared = false;
    SceneFrame.worldPasses = SceneFrame.scenePasses = SceneFrame.carsDrawn = 0;
    SceneFrame.distanceFactor = MainLodReciprocal > 0.0f ? MainLodReciprocal : 1.0f;
    SceneFrame.detailFactor = 1.0f;
    const float seconds = static_cast<float>(ScaledFrameTimeMs) * 0.001f;
    const bool noScene = IsDedicatedHost() || !GraphicsEnabled || IsHostClosing();
    const bool draw3D = !noScene && (!CurrentWorld || !CurrentWorld->IsLoading()) && VKRE::DeviceUp() && DeviceUsable();
    if (DrawOrderTree.capacity) DrawOrderTree.Reset();
    // 20. The viewed car's draw order and mirror.
    int mirrorMode = 0;
    if (draw3D && viewed) {
        if (ViewMode >= kDriverView) SortCarsByDistance(viewed->referencePosition);
        if (view->lookDirection != LOOK_REAR_VIEW) {
            // The cockpit shows the dashboard of its view's option bit 0.
            const bool dashboard = (ViewMode == kDriverView && (Options.clocksInternal & 1)) ||
                                   (ViewMode == kCustomView && (TheCustomView.clocksMode & 1));
            if (dashboard) LastSceneFrame.dashboard = DrawDashboard(viewed, AverageFrameRate);
            mirrorMode = ChooseMirrorMode(view);
        }
    }
    // 23. The camera of the view mode; the layout editor flies its own.
    const bool editorCamera = view->layoutEditorOpen && EditorOpenOverView();
    if (editorCamera) {
        CurrentCamera = &TheCamera;
        CurrentView.viewWidth = LayoutEditorViewWidth();
        Camera::UpdateBackDirection(&TheCamera);
        Camera::BuildViewMatrix(&TheCamera, false);
    } else {
        CurrentView.viewWidth = CurrentViewWidth();
        UpdateView(seconds);
    }
    // 25. The track camera's turn and zoom of the keys.
    if (!editorCamera && ViewMode == 2) view->UpdateTvCameraPanZoom(seconds);
    if (!editorCamera && (ViewMode == 0 || ViewMode == 1 || ViewMode == 2)) Camera::BuildViewMatrix(&TheCamera, ViewMode != 2);
    Camera::ComputeLightColours(&TheCamera);
    // The game view owns the camera the interface's world pins are seen by.
    WorldPinProjection = ProjectWorldPin;
    if (draw3D && DrawOrderTree.used == 0) SortCarsByDistance(TheCamera.position);
    // 24. The mirror texture.
    LastSceneFrame.mirrorMode = mirrorMode;
    if (draw3D && mirrorMode && viewed && viewed->model && SetupMirrorTexture())
        LastSceneFrame.mirrorDrawn = DrawMirrorPass(mirrorMode, TheCamera.position.z * kPerFix) != 0;
    if (!draw3D) return;
    DrawGameScene();
}

void DrawGameScene() {
    // 31. The 3D view: an outside view over the whole 3D area, the inside
    // and follow views by screen area after the rear pass.
    LastSceneFrame.drew3D = true;
    BeginScene();
    const ViewArea area = CurrentViewArea();
    const int band = LetterboxBand(area.height);
    if (band > 0) {
        // The bands stay black; the scene's colour fills the area between.
        ClearTarget(kLetterboxColour, 3);
        SetViewport(0, band, area.width, area.height - 2 * band);
    }
    ClearTarget(SceneClearColour(), 3);
    if (ViewMode == 1 || ViewMode == 2) {
        const ViewArea a = area;
        const float w = CurrentView.viewWidth;
        DrawViewportScene(STAGE_FULL, RoundToInt32(a.left), band, RoundToInt32(a.right), a.height - band, 0.0f, w,
                          kAreaNear / (w > 0.0f ? w : 1.0f));
        if (band > 0 && VKRE::DeviceUp()) ResetViewport();
    } else {
        DrawScreenViews(STAGE_FLAG_CARS);
        PrepareCars(TheCamera.position.z * kPerFix);
        DrawScreenViews(STAGE_FULL);
    }
    DrawOrderTree.Reset();
}

void RequestEnvironmentMapRefresh() { EnvironmentRefreshFlag = true; }
