// The view modes: the follow, high and track camera views, the driver and
// custom views with their head movement, look axes, mouse look, the
// acceleration shift, View Lock and tilt; the viewed car and its change.
#include "race/views.h"

#include <cmath>
#include <cstring>

#include "base/debuglog.h"
#include "base/fixmath.h"
#include "base/options.h"
#include "base/services.h"
#include "car/car.h"
#include "car/vecops.h"
#include "race/camera.h"
#include "race/gameview.h"
#include "race/gameview_keys.h"
#include "race/services.h"
#include "race/session.h"
#include "race/viewfiles.h"
#include "world/collision.h"
#include "world/sceneryobjects.h"
#include "world/world.h"

GameViewCamera ViewCamera = {};
int32_t ViewCursorHidden = 0;

namespace {

using vecops::Column;
using vecops::Cross;

constexpr float kPi = 3.14159265358979f;
constexpr float kFix = 65536.0f;
constexpr float kPerFix = 1.0f / 65536.0f;
constexpr int kFollowView = 0, kHighView = 1, kTrackView = 2, kDriverView = 3, kCustomView = 4;
// The high view: 10 m behind, 60 m above the car.
constexpr float kHighDistance = 10.0f, kHighHeight = 60.0f;
// The head sits 5 cm ahead of the eye point of the model when nothing moves it.
constexpr float kHeadForward = 0.05f;
// Head tracker units: 1/16383 of a half turn.
constexpr float kTrackerAngle = 6.103888e-5f;
// A stick look starts beyond a quarter of the stick's travel.
constexpr float kStickDeadZone2 = 0.0625f;
// The eye counts as inside the body this far (m) within its sides and ends.
constexpr float kInsideMargin = 0.2f;
// Angles below this are no turn at all.
constexpr float kNoAngle = 1e-6f;
// Degrees of tilt per g below which the view does not tilt.
constexpr float kNoTilt = 1e-6f;
// The eye above the seat point (m, a seated driver of 1.78 m) and behind it.
constexpr float kEyeAboveSeat = 0.62f, kEyeBehindSeat = -0.05f;
// A car without a driver model has its eye this far above its seat height.
constexpr float kEyeWithoutDriver = 0.5f;
// The follow view starts one metre behind a newly viewed car.
constexpr float kFollowStart = 1.0f;
// The own car is not viewed.
constexpr int32_t kNotViewed = 255;
// The track camera zone's visibility table is missing.
constexpr int32_t kNoZoneTable = 255;
// Area camera zooms (the width factor of the view).
constexpr float kZoomMin = 0.05f, kZoomMax = 6.0f;

void SetColumn(Mat3f* m, int c, const Vec3f& v) {
    m->m[0][c] = v.x;
    m->m[1][c] = v.y;
    m->m[2][c] = v.z;
}
Mat3f Identity() { return Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

// Stores the view matrix whose rows are the given frame's right, up and
// forward columns, with the level up taken from the unturned frame.
void SetViewFromFrame(const Mat3f& final, const Vec3f& levelUp) {
    Mat3f& v = CurrentView.viewMatrix;
    const Vec3f right = Column(final, 0), forward = Column(final, 1), up = Column(final, 2);
    v = Mat3f{{{right.x, right.y, right.z}, {up.x, up.y, up.z}, {forward.x, forward.y, forward.z}}};
    Mat3f::ToFixed(&v, &CurrentView.fixedViewMatrix);
    CurrentView.levelUp = levelUp;
    Mat3f::Transform(&v, &levelUp, &CurrentView.levelUpInView);
}

// Points the camera from pos at a back direction (16.16); false when the
// direction has no length.
bool PlaceCamera(const FixVec& position, FixVec back) {
    if (!FixVec::Normalise(&back)) return false;
    TheCamera.position = position;
    Camera::SetBackDirection(&TheCamera, back);
    return true;
}

// The area camera of the target: true when an area covers it (the camera
// then placed by the area's camera object and the area zoom set).
bool PlaceAreaCameraFor(const FixVec& target) {
    World* w = CurrentWorld;
    if (!w) return false;
    const int32_t area = w->FindArea(target);
    if (area < 0) return false;
    ViewCamera.cameraArea = area;
    const int32_t t[3] = {target.x, target.y, target.z};
    float zoom = 1.0f;
    Camera* saved = CurrentCamera;
    CurrentCamera = &TheCamera;
    w->AimCameraObject(t, area, &zoom);
    CurrentCamera = saved;
    ViewCamera.areaZoom = Clamp(zoom, kZoomMin, kZoomMax);
    return true;
}

}  // namespace

void ResetViewCamera() {
    ViewCamera = GameViewCamera{};
    ViewCamera.cameraArea = -1;
    ViewCamera.areaZoom = 1.0f;
    ViewCamera.headRotation = Identity();
    ViewCamera.ownSeenMode = kNotViewed;
    ViewCamera.trackerIdleFrames = HEAD_TRACKER_IDLE_LIMIT;
}

Vec3f DriverEyePoint(const Car* car) {
    const float side = car->mirrorFlag ? -1.0f : 1.0f;
    const Vec3f seat = car->seatPosition;
    if (!car->hasDriver) return Vec3f{0.0f, seat.y, seat.z + kEyeWithoutDriver};
    return Vec3f{side * seat.x, seat.y + kEyeBehindSeat, seat.z + kEyeAboveSeat};
}

float CurrentViewWidth() {
    switch (ViewMode) {
        case kHighView: return 1.0f;
        case kTrackView: return ViewCamera.areaZoom;
        case kCustomView: {
            const int layout = DisplayLayoutIndex();
            return ViewWidthOfFov(Clamp(TheCustomView.fieldOfView[layout], 10.0f, 120.0f));
        }
        default: return ViewWidthOfFov(CurrentFieldOfView());
    }
}

// ---- Placing the camera ----------------------------------------------------------------

void UpdateView(float seconds) {
    GameView* view = CurrentGameView;
    ViewCamera.trackCamera = nullptr;
    ViewCamera.cameraArea = -1;
    ViewCamera.externalView = ViewMode == kHighView || ViewMode == kTrackView;
    CurrentCamera = &TheCamera;
    Car* car = view ? view->viewedCar : nullptr;
    // 2. Without a viewed car the track cameras film the first start place.
    if (!car) {
        ViewCamera.externalView = 1;
        if (ViewMode != kTrackView) ApplyViewMode(kTrackView);
        World* w = CurrentWorld;
        if (!w) return;
        StartPosition start{};
        w->GetStartPosition(&start, 0, 0, 0);
        FixVec target{start.x, start.y, 0};
        target.z = GroundSurfaceBelow(start.x, start.y, start.z, true) + 65536;
        PlaceAreaCameraFor(target);
        return;
    }
    // 3. The inside views place the eye themselves.
    if (ViewMode == kDriverView || ViewMode == kCustomView) {
        ComputeCamera(seconds);
        return;
    }
    // 4, 5. The car's position; the track's cameras first.
    FixVec target = car->referencePosition;
    if (ViewMode == kTrackView) {
        World* w = CurrentWorld;
        if (SpeedZoneObject* zone = w ? w->FindSecondZone(target.x, target.y) : nullptr) {
            const double dx = double(zone->pathPoint.x) - target.x, dy = double(zone->pathPoint.y) - target.y,
                         dz = double(zone->pathPoint.z) - target.z;
            const double horizontal = std::sqrt(dx * dx + dy * dy), length = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (horizontal > std::fabs(dz) / 16.0 && length >= 256.0) {
                ViewCamera.trackCamera = zone;
                ViewCamera.areaZoom = 1.0f;
                const FixVec back{RoundToInt32(float(dx / length * 65536.0)), RoundToInt32(float(dy / length * 65536.0)),
                                  RoundToInt32(float(dz / length * 65536.0))};
                TheCamera.position = zone->pathPoint;
                Camera::SetBackDirection(&TheCamera, back);
                return;
            }
        }
        if (PlaceAreaCameraFor(target)) return;
        ViewCamera.areaZoom = 1.0f;
    }
    // 6..8. The follow placement.
    target.z = WrapAdd(target.z, RoundToInt32(Options.fvHeight * kFix));
    double dx, dy, dz;
    if (ViewMode == kFollowView && Options.fvDir) {
        const Vec3f f = Column(car->orientation, 1);
        dx = f.x * kFix;
        dy = f.y * kFix;
        dz = f.z * kFix;
    } else {
        dx = double(target.x) - ViewCamera.followPosition.x;
        dy = double(target.y) - ViewCamera.followPosition.y;
        dz = double(target.z) - ViewCamera.followPosition.z;
    }
    const double L = std::sqrt(dx * dx + dy * dy);
    if (!(L > std::fabs(dz) / 16.0)) return;
    const double D = ViewMode == kHighView ? kHighDistance : Options.fvDist;
    const double H = ViewMode == kHighView ? kHighHeight : D * std::sin(kPi * Options.fvPitch / 180.0);
    const FixVec b{-static_cast<int32_t>(std::llround(dx * D * 65536.0 / L)),
                   -static_cast<int32_t>(std::llround(dy * D * 65536.0 / L)),
                   static_cast<int32_t>(std::llround(H * 65536.0))};
    ViewCamera.followPosition = FixVec{WrapAdd(target.x, b.x), WrapAdd(target.y, b.y), WrapAdd(target.z, b.z)};
    PlaceCamera(ViewCamera.followPosition, b);
}

void ComputeCamera(float seconds) {
    GameView* view = CurrentGameView;
    Car* car = view ? view->viewedCar : nullptr;
    if (!car) return;
    const bool vr = VrViewActive();
    const bool custom = ViewMode == kCustomView;
    float external[3] = {0.0f, 0.0f, 0.0f};
    Vec3f headOffset{0.0f, kHeadForward, 0.0f};
    float head[3] = {0.0f, 0.0f, 0.0f};  // yaw, pitch, roll
    // 2. The car's accelerations as angles.
    const bool accel = !vr && (!custom || TheCustomView.accelerationShift == 1);
    const Vec3f g = car->gForce;
    const float aLat = std::atan(g.x), aLon = std::atan(g.y), aVert = std::atan(g.z - 1.0f);
    // 3, 4. Where the view looks.
    ViewCamera.viewPitch = custom ? TheCustomView.custom.pitch : (!vr ? TheCustomView.driver.pitch : 0.0f);
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    if (GameView::IsCameraSetExternally()) {
        for (CubicRamp& r : view->cameraRamps) CubicRamp::Advance(&r, seconds);
        if (custom)
            for (int i = 0; i < 3; ++i) external[i] = view->cameraRamps[i].position;
        yaw = view->cameraRamps[3].position;
        pitch = view->cameraRamps[4].position;
        roll = view->cameraRamps[5].position;
    } else if (view->lookDirection == LOOK_REAR_VIEW) {
        yaw = kPi;
    } else {
        yaw = view->headAngle;
        pitch = ViewCamera.viewPitch;
    }
    // 5. The head's own movement by the look function (the custom view
    // has its own).
    const int look = custom ? TheCustomView.lookFunction : view->lookMode;
    if ((look == 0 || look == 1) && vr) {
        float angles[3], offset[3];
        if (HeadsetPose(angles, offset)) {
            for (int i = 0; i < 3; ++i) head[i] = angles[i];
            headOffset = Vec3f{offset[0], offset[1] + kHeadForward, offset[2]};
        }
    } else if ((look == 0 || look == 1) && HeadTrackerRunning()) {
        int status = 0;
        uint32_t frame = 0;
        float v[6];
        if (!ReadHeadTracker(&status, &frame, v)) {
            Log("TrackIR : could not get data");
            StopHeadTracker();
        } else {
            if (status != 0) {
                ViewCamera.trackerIdleFrames = HEAD_TRACKER_IDLE_LIMIT;
            } else if (ViewCamera.trackerSeen && frame == ViewCamera.trackerFrame) {
                if (ViewCamera.trackerIdleFrames < HEAD_TRACKER_IDLE_LIMIT) ++ViewCamera.trackerIdleFrames;
            } else {
                ViewCamera.trackerIdleFrames = 0;
            }
            if (status == 0) {
                ViewCamera.trackerFrame = frame;
                ViewCamera.trackerSeen = 1;
            }
            if (ViewCamera.trackerIdleFrames < HEAD_TRACKER_IDLE_LIMIT) {
                head[0] = Clamp(v[2] * kTrackerAngle, -1.0f, 1.0f) * kPi;
                head[1] = Clamp(-v[1] * kTrackerAngle, -0.133f, 0.5f) * kPi;
                head[2] = Clamp(-v[0] * kTrackerAngle, -0.5f, 0.5f) * kPi;
                headOffset = Vec3f{-v[3] * kPerFix, kHeadForward - v[5] * kPerFix, v[4] * kPerFix};
            }
        }
    } else if (look == 0 || look == 1) {
        bool assigned[3];
        float axis[3];
        ReadLookAxes(assigned, axis);
        if (assigned[0] && look == 0) {
            const float u = axis[1], v = axis[0];
            if (u * u + v * v > kStickDeadZone2) {
                const float r = Clamp(std::sqrt(u * u + v * v), 0.0f, 1.0f);
                const float s = (r - 0.25f) * 4.0f / 3.0f;
                yaw += std::atan2(-v, -u) * s * s;
            }
        } else if (assigned[0]) {
            if (!assigned[1] && !assigned[2]) {
                if (std::fabs(axis[0]) > 0.001f) yaw -= axis[0] * kPi;
            } else {
                yaw -= axis[0] * kPi;
                pitch -= axis[1] * kPi * 0.5f;
                roll -= axis[2] * kPi;
            }
        }
    } else if ((look == 3 || look == 4) && ViewCursorHidden) {
        float mx = 0.0f, my = 0.0f;
        if (ViewPointerPosition(&mx, &my)) {
            const float A = Options.steerLookAmount, k = Options.steerLookReduce;
            auto curve = [k](float v) { return k * v * v * v + (1.0f - k) * v; };
            yaw += Clamp(curve(Clamp(-A * mx, -1.0f, 1.0f)), -1.0f, 1.0f) * kPi;
            if (look == 4) pitch += curve(Clamp(-A * my, -1.0f, 1.0f)) * kPi * 0.125f;
        }
    }
    // 6. The look and head rotations.
    bool lookTurn = std::fabs(yaw) >= kNoAngle || std::fabs(pitch) >= kNoAngle || std::fabs(roll) >= kNoAngle;
    bool headTurn = std::fabs(head[0]) >= kNoAngle || std::fabs(head[1]) >= kNoAngle || std::fabs(head[2]) >= kNoAngle;
    Mat3f L = Identity(), C = Identity();
    if (lookTurn) {
        Mat3f::FromEuler(&L, yaw, pitch, roll);
        Mat3f::Transform(&L, &headOffset, &headOffset);
    }
    if (headTurn) {
        Mat3f H;
        Mat3f::FromEuler(&H, head[0], head[1], head[2]);
        C = lookTurn ? vecops::MulMat(L, H) : H;
    } else if (lookTurn) {
        C = L;
    }
    const bool turned = lookTurn || headTurn;
    // 7..9. The eye in the car.
    const float side = car->mirrorFlag ? -1.0f : 1.0f;
    const Vec3f E = DriverEyePoint(car);
    float x, y, z;
    if (view->lookDirection == LOOK_REAR_VIEW) {
        x = 0.0f;
        y = E.y;
        z = E.z;
    } else if (custom) {
        const ViewOffsets& o = TheCustomView.custom;
        x = side * o.lateral + external[0];
        y = E.y + o.forward + external[1];
        z = E.z + o.vertical + external[2];
        ViewCamera.insideCar = std::fabs(x) < car->halfWidth - kInsideMargin && y > car->boundMinY + kInsideMargin &&
                               y < car->boundMaxY - kInsideMargin;
        switch (TheCustomView.drawMode) {
            case 2: ViewCamera.driverVisibility = ViewCamera.insideCar ? DRIVER_SEEN_INSIDE : DRIVER_SEEN_FROM_OUTSIDE; break;
            case 1: ViewCamera.driverVisibility = DRIVER_DRAWN; break;
            default: ViewCamera.driverVisibility = DRIVER_HIDDEN; break;
        }
    } else {
        const ViewOffsets& o = TheCustomView.driver;
        x = E.x + side * o.lateral + external[0];
        y = E.y + o.forward + external[1];
        z = E.z + o.vertical + external[2];
    }
    // 10. The head's offset and the acceleration shift.
    x += headOffset.x;
    y += headOffset.y;
    z += headOffset.z;
    if (accel) {
        const float w = 1.0f - std::fabs(yaw) / kPi;
        x -= Options.lspg * w * aLat;
        y -= Options.fspg * w * aLon;
        z -= Options.vspg * w * aVert;
    }
    // 11. The eye in the world.
    ViewCamera.eyeOffset = Vec3f{x, y, z};
    const Vec3f eye{x, y, z};
    Mat3f::TransformToFixed(&car->orientation, &eye, &car->referencePosition, &TheCamera.position);
    // 12. The frame of the view: the car's, or one held level.
    const Vec3f forward = Column(car->orientation, 1);
    ViewCamera.carForward = forward;
    Mat3f F = car->orientation;
    if (Options.viewLock == 1 || Options.viewLock == 2) {
        Vec3f u{0.0f, 0.0f, 1.0f};
        if (Options.viewLock == 1) {
            Vec3f& f = ViewCamera.filteredUp;
            const Vec3f carUp = Column(car->orientation, 2);
            if (f.x == 0.0f && f.y == 0.0f && f.z == 0.0f) f = carUp;
            const float k = Options.viewFilterRate > 0.0f ? seconds / Options.viewFilterRate : 1.0f;
            f = Vec3f{f.x + (carUp.x - f.x) * k, f.y + (carUp.y - f.y) * k, f.z + (carUp.z - f.z) * k};
            if (Vec3f::Normalise(&f))
                u = f;
            else
                f = u;
        }
        Vec3f right = Cross(forward, u);
        if (Vec3f::Normalise(&right)) {
            SetColumn(&F, 0, right);
            SetColumn(&F, 1, Cross(u, right));
            SetColumn(&F, 2, u);
        }
    }
    // 13. The head's turn.
    Mat3f final = F;
    if (turned) {
        final = vecops::MulMat(F, C);
        ViewCamera.headRotationUsed = 1;
        ViewCamera.headRotation = C;
    } else {
        ViewCamera.headRotationUsed = 0;
        ViewCamera.headRotation = Identity();
    }
    // 14. Tilt with the vertical acceleration.
    if (accel && Options.tiltDpg >= kNoTilt) {
        const float a = -(kPi / 180.0f) * Options.tiltDpg * aVert;
        const float ca = std::cos(a), sa = std::sin(a);
        const Vec3f c2 = Column(final, 1), c3 = Column(final, 2);
        SetColumn(&final, 1, Vec3f{ca * c2.x + sa * c3.x, ca * c2.y + sa * c3.y, ca * c2.z + sa * c3.z});
        SetColumn(&final, 2, Vec3f{-sa * c2.x + ca * c3.x, -sa * c2.y + ca * c3.y, -sa * c2.z + ca * c3.z});
    }
    // 15. The inside views set the view matrix themselves.
    SetViewFromFrame(final, Column(F, 2));
}

// ---- View mode and viewed car ------------------------------------------------------------

void ApplyViewMode(int mode) {
    GameView* view = CurrentGameView;
    if (!view || !view->viewedCar) mode = kTrackView;
    if (mode != ViewMode || mode < kDriverView) GameView::StopCameraRamps();
    ViewMode = mode;
    OnViewChange();
    NoteOwnCarView();
    if (GraphicsEnabled) RequestEnvironmentMapRefresh();
}

void SetViewedCar(Car* car) {
    GameView* view = CurrentGameView;
    if (!view) return;
    if (car != view->viewedCar) {
        view->viewedCar = car;
        GameViewFlags.viewedCar = car;
    }
    if (car && car == view->ownCar && IsViewModeRestricted(ViewMode)) {
        ApplyViewMode(kDriverView);
        return;
    }
    OnViewChange();
    NoteOwnCarView();
}

void CycleGameViewCar(bool backwards) {
    GameView* view = CurrentGameView;
    RaceSession* race = CurrentRace;
    if (!view || !race) return;
    GameViewKeys keys{};
    keys.viewedSlot = -1;
    for (int i = 0; i < race->playerCount; ++i)
        if (view->viewedCar && race->players[i].car == view->viewedCar) keys.viewedSlot = i;
    CycleViewedCar(&keys, backwards);
    if (keys.viewedSlot >= 0) SetViewedCar(race->players[keys.viewedSlot].car);
}

void OnViewChange() {
    GameView* view = CurrentGameView;
    Car* car = view ? view->viewedCar : nullptr;
    if (car) {
        if (ViewMode == kDriverView || ViewMode == kCustomView) CustomView::BindToCar(&TheCustomView, car->code);
        if (ViewMode == kFollowView || ViewMode == kHighView) {
            const Vec3f f = Column(car->orientation, 1);
            const FixVec p = car->referencePosition;
            ViewCamera.followPosition = FixVec{WrapSub(p.x, RoundToInt32(f.x * kFollowStart * kFix)),
                                               WrapSub(p.y, RoundToInt32(f.y * kFollowStart * kFix)), p.z};
        }
    }
    RequestViewLayout();
}

void NoteOwnCarView() {
    GameView* view = CurrentGameView;
    if (!view || !view->ownCar) return;
    const int32_t seen = view->ownCar == view->viewedCar ? ViewMode : kNotViewed;
    if (seen != ViewCamera.ownSeenMode) {
        ViewCamera.ownSeenMode = seen;
        ViewCamera.viewModePacketCountdown = VIEW_MODE_PACKET_STEPS;
    }
}

float ViewHeadTurn(const Car* car, int viewMode) {
    if (!car) return 0.0f;
    const float side = car->mirrorFlag ? -1.0f : 1.0f;
    if (viewMode == kCustomView) return side * TheCustomView.custom.rotation;
    if (viewMode == kDriverView) return side * TheCustomView.driver.rotation;
    return 0.0f;
}
