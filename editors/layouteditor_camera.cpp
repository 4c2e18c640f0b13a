// The layout editor's free camera: the arrow keys fly it (Ctrl: height
// above the ground and roll), the walker keeps it at eye height on the
// ground, terrain following keeps the free camera's height above the
// ground, the world's bounding sphere keeps it in the world, and the zoom
// keys change the field of view. Ten stored views keep places to come back to. The camera moves in fixed 10 ms steps of
// the game view, also while the game is paused.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/fixmath.h"
#include "base/colour.h"
#include "base/options.h"
#include "base/services.h"
#include "base/view.h"
#include "car/physics.h"
#include "editors/layouteditor.h"
#include "race/camera.h"
#include "race/services.h"
#include "race/viewfiles.h"
#include "shell/window.h"
#include "world/collision.h"
#include "world/world.h"

float EditorMoveSpeeds[3] = {80.0f, 15.0f, 5.0f};
float EditorMinimumHeight = 0.1f;
float EditorEyeHeight = 1.6f;
float EditorCameraVelocity[3] = {0.0f, 0.0f, 0.0f};

namespace {

constexpr float kFix = 65536.0f;
constexpr float kStepSeconds = 0.01f;  // one simulation step
constexpr float kHalfPi = 1.57079633f;
constexpr float kRollRate = kHalfPi;  // rad/s: a quarter turn in a second
// Ctrl + Up multiplies the height above the ground by this per second,
// Ctrl + Down divides it by the same.
constexpr float kHeightFactorPerSecond = 4.0f;
constexpr int32_t kLowestProbePoint = -20 * 65536;  // deeper points find no ground
constexpr int32_t kHighestProbe = 160 * 65536;      // probes start at most this high
constexpr int32_t kProbeFloor = -20 * 65536;
// The ground reference is dropped once the camera is this far from it in
// x or y (0.01 m).
constexpr int32_t kGroundRefSlack = 656;
constexpr int32_t kSphereMargin = 656;  // stop this far inside the world's sphere
// The zoom keys change sin(fov / 2) by these per second, within these.
constexpr float kZoomFast = 0.3f, kZoomMedium = 0.1f, kZoomSlow = 0.0333f;
constexpr float kZoomLeast = 0.05f, kZoomMost = 0.95f;
constexpr float kFovMin = 10.0f, kFovMax = 120.0f;
constexpr float kDegreesPerHalfTurn = 180.0f, kPi = 3.14159265f;
constexpr float kRadiansToRoll = 10430.378f;  // 65536 per turn

bool Held(int vk) { return KeyHeld[vk] != 0; }

// -1, 0 or +1 from a pair of keys (both or none: 0).
int Axis(int minus, int plus) { return (Held(plus) ? 1 : 0) - (Held(minus) ? 1 : 0); }

int SpeedSlot() { return EditorViewMode == 2 ? SPEED_WALK : EditorViewMode == 3 ? SPEED_FOLLOW : SPEED_FREE; }

// Walk: the camera ends at eye height above the ground g; else it stays
// at least the minimum height above it.
void GroundLockHeight(LayoutEditor* e, int32_t g) {
    const int64_t cz = TheCamera.position.z;
    if (EditorViewMode == 2) {
        e->pendingMove[2] = int32_t(int64_t(RoundToInt32(EditorEyeHeight * kFix)) - cz + g);
        return;
    }
    const int64_t d = int64_t(RoundToInt32(EditorMinimumHeight * kFix)) - cz - e->pendingMove[2] + g;
    if (d > 0) e->pendingMove[2] = int32_t(e->pendingMove[2] + d);
}

// Height above the ground and roll (Ctrl held, not walking). Result:
// whether the ground was found.
bool HeightAndRoll(LayoutEditor* e) {
    bool found = false;
    const int updown = (Held(VK_UP) ? 1 : 0) + (Held(VK_DOWN) ? 2 : 0);
    if (updown) {
        int32_t g = 0;
        const int32_t cz = TheCamera.position.z;
        found = EditorGroundHeight(TheCamera.position.x, TheCamera.position.y, cz, &g);
        const double h = found ? double(cz) - g : double(cz);
        const double f = updown == 1 ? kHeightFactorPerSecond : updown == 2 ? 1.0 / kHeightFactorPerSecond : 1.0;
        const double raised = std::pow(f, double(kStepSeconds)) * h;
        const double least = double(RoundToInt32(EditorMinimumHeight * kFix));
        const double target = raised > least ? raised : least;
        e->pendingMove[2] = int32_t(e->pendingMove[2] + (std::llround(target) - std::llround(h)));
    }
    const float step = kRollRate * kStepSeconds;
    const int roll = Axis(VK_LEFT, VK_RIGHT);
    if (roll > 0) {
        EditorRoll = EditorRoll + step > EDITOR_ROLL_RANGE ? EDITOR_ROLL_RANGE : EditorRoll + step;
    } else if (roll < 0) {
        EditorRoll = EditorRoll - step < -EDITOR_ROLL_RANGE ? -EDITOR_ROLL_RANGE : EditorRoll - step;
    } else if (Held(VK_LEFT) && Held(VK_RIGHT)) {
        // Both: back towards level without passing it.
        if (EditorRoll > 0.0f) EditorRoll = EditorRoll > step ? EditorRoll - step : 0.0f;
        else if (EditorRoll < 0.0f) EditorRoll = EditorRoll < -step ? EditorRoll + step : 0.0f;
    }
    return found;
}

// The arrow keys of one step. Result: the camera moved along the ground
// (terrain following found the ground at the destination).
bool KeyboardMove(LayoutEditor* e) {
    if (CtrlDown && EditorViewMode != 2) return HeightAndRoll(e);
    const int strafe = Axis(VK_LEFT, VK_RIGHT), forward = Axis(VK_DOWN, VK_UP);
    if (!strafe && !forward) return false;
    const float v = EditorMoveSpeeds[SpeedSlot()] * kFix;
    // The viewing direction along the ground, and to its right.
    Camera::UpdateBackDirection(&TheCamera);
    Vec3f f{float(TheCamera.forward.x), float(TheCamera.forward.y), 0.0f};
    if (!Vec3f::Normalise(&f)) return false;
    const Vec3f r{f.y, -f.x, 0.0f};
    const int32_t along = RoundToInt32(float(forward) * kStepSeconds * v);
    const int32_t across = RoundToInt32(float(strafe) * kStepSeconds * v);
    e->pendingMove[0] += RoundToInt32(f.x * float(along) + r.x * float(across));
    e->pendingMove[1] += RoundToInt32(f.y * float(along) + r.y * float(across));
    if (EditorViewMode == 2) return false;  // the walker's height comes after
    // Terrain following.
    const FixVec& c = TheCamera.position;
    if (e->groundLocked && (std::abs(int64_t(c.x) - e->groundRef[0]) >= kGroundRefSlack ||
                            std::abs(int64_t(c.y) - e->groundRef[1]) >= kGroundRefSlack))
        e->groundLocked = 0;
    if (!e->groundLocked) {
        int32_t g = 0;
        if (!EditorGroundHeight(c.x, c.y, c.z, &g)) return false;
        e->groundRef[0] = c.x;
        e->groundRef[1] = c.y;
        e->groundRef[2] = g;
        e->groundLocked = 1;
    }
    const int32_t s = IntLength2D(e->pendingMove[0], e->pendingMove[1]);
    const int32_t x = e->groundRef[0] + e->pendingMove[0], y = e->groundRef[1] + e->pendingMove[1];
    int32_t g = 0;
    if (EditorGroundHeight(x, y, e->groundRef[2] + e->pendingMove[2] + s, &g) && int64_t(g) >= int64_t(e->groundRef[2]) - s) {
        e->pendingMove[2] += g - e->groundRef[2];
        e->groundRef[0] = x;
        e->groundRef[1] = y;
        e->groundRef[2] = g;
        GroundLockHeight(e, g);
        return true;
    }
    // Steeper than the step: the camera keeps its absolute height.
    e->groundLocked = 0;
    return false;
}

// The camera moved by m when it stays in the world's sphere; else to 0.01 m
// inside the sphere along the move, or not at all.
void MoveWithinWorld(const int32_t m[3]) {
    FixVec& c = TheCamera.position;
    const World* w = CurrentWorld;
    const int64_t to[3] = {int64_t(c.x) + m[0], int64_t(c.y) + m[1], int64_t(c.z) + m[2]};
    if (!w || w->drawRadius <= 0) {
        c = FixVec{int32_t(to[0]), int32_t(to[1]), int32_t(to[2])};
        return;
    }
    const double centre[3] = {double(w->worldCentre[0]), double(w->worldCentre[1]), double(w->worldCentre[2])};
    const double radius = double(w->drawRadius);
    auto inside = [&](const double p[3]) {
        const double dx = p[0] - centre[0], dy = p[1] - centre[1], dz = p[2] - centre[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz) <= radius;
    };
    const double dest[3] = {double(to[0]), double(to[1]), double(to[2])};
    if (inside(dest)) {
        c = FixVec{int32_t(to[0]), int32_t(to[1]), int32_t(to[2])};
        return;
    }
    const double length = std::sqrt(double(m[0]) * m[0] + double(m[1]) * m[1] + double(m[2]) * m[2]);
    if (length <= 0.0) return;
    const double d[3] = {m[0] / length, m[1] / length, m[2] / length};
    const double rel[3] = {centre[0] - c.x, centre[1] - c.y, centre[2] - c.z};
    const double b = rel[0] * d[0] + rel[1] * d[1] + rel[2] * d[2];
    const double disc = b * b - (rel[0] * rel[0] + rel[1] * rel[1] + rel[2] * rel[2]) + radius * radius;
    if (disc <= 0.0) return;
    const double t = b + std::sqrt(disc);
    if (t <= 0.0) return;
    const double reach = t - kSphereMargin;
    const double p[3] = {c.x + reach * d[0], c.y + reach * d[1], c.z + reach * d[2]};
    if (!inside(p)) return;
    c = FixVec{int32_t(std::llround(p[0])), int32_t(std::llround(p[1])), int32_t(std::llround(p[2]))};
}

void ApplyMove(LayoutEditor* e) {
    const bool alongGround = KeyboardMove(e);
    int32_t* m = e->pendingMove;
    if (m[0] || m[1] || m[2]) {
        if (!alongGround) {
            const FixVec& c = TheCamera.position;
            const int32_t x = c.x + m[0], y = c.y + m[1];
            int32_t g = 0;
            if (EditorGroundHeight(x, y, c.z + m[2], &g) || EditorGroundHeight(x, y, kHighestProbe, &g))
                GroundLockHeight(e, g);
        }
        const int32_t move[3] = {m[0], m[1], m[2]};
        m[0] = m[1] = m[2] = 0;
        MoveWithinWorld(move);
    }
}

}  // namespace

bool EditorGroundHeight(int32_t x, int32_t y, int32_t z, int32_t* ground) {
    if (z < kLowestProbePoint || !CurrentWorld) return false;
    const int32_t top = z < kHighestProbe ? z : kHighestProbe;
    const FixVec end{x, y, kProbeFloor};
    const FixVec ray{0, 0, -(top - kProbeFloor)};
    if (ray.z >= 0) return false;
    RayHit hit{};
    hit.end = end;
    hit.ray = ray;
    if (!WorldRayCastCell(&end, &ray, &hit, true)) return false;
    *ground = hit.hitPoint.z;
    return true;
}

void LayoutEditorResetCamera() {
    CubicRamp::Set(&CameraRamps[CAMERA_RAMP_ROLL], EditorRoll, 0.0f);
    CubicRamp::Set(&CameraRamps[CAMERA_RAMP_FOV], Options.editorFov, 0.0f);
}

void LayoutEditorSnapToGround(LayoutEditor* e) {
    int32_t g = 0;
    const FixVec& c = TheCamera.position;
    if (EditorGroundHeight(c.x, c.y, c.z, &g)) {
        e->pendingMove[0] = e->pendingMove[1] = e->pendingMove[2] = 0;
        GroundLockHeight(e, g);
        TheCamera.position.z += e->pendingMove[2];
        e->pendingMove[2] = 0;
    }
    e->groundLocked = 0;
}

void LayoutEditorUpdateView() {
    LayoutEditor* e = CurrentLayoutEditor;
    if (!e) return;
    if (e->pausedNoted) e->pausedNoted = 0;
    const FixVec before = TheCamera.position;
    ApplyMove(e);
    // The roll and the field of view follow their targets over the view
    // smoothing time.
    CubicRamp::Plan(&CameraRamps[CAMERA_RAMP_ROLL], EditorRoll, 0.0f, Options.viewSmooth);
    CubicRamp::Plan(&CameraRamps[CAMERA_RAMP_FOV], Options.editorFov, 0.0f, Options.viewSmooth);
    CubicRamp::Advance(&CameraRamps[CAMERA_RAMP_ROLL], kStepSeconds);
    CubicRamp::Advance(&CameraRamps[CAMERA_RAMP_FOV], kStepSeconds);
    TheCamera.roll = int16_t(RoundToInt32(CameraRamps[CAMERA_RAMP_ROLL].position * kRadiansToRoll));
    EditorCameraVelocity[0] = float(TheCamera.position.x - before.x) / kFix / kStepSeconds;
    EditorCameraVelocity[1] = float(TheCamera.position.y - before.y) / kFix / kStepSeconds;
    EditorCameraVelocity[2] = float(TheCamera.position.z - before.z) / kFix / kStepSeconds;
}

void LayoutEditorNotePauseChange(bool paused) {
    LayoutEditor* e = CurrentLayoutEditor;
    if (!e || EditorViewMode != 3) return;
    if (paused) e->pausedNoted = 1;
    else e->resumedNoted = 1;
}

void LayoutEditorZoomKeys(float seconds) {
    if (CtrlDown || ShiftDown) return;
    const int code = (Held('4') ? 8 : 0) | (Held('5') ? 4 : 0) | (Held('6') ? 2 : 0) | (Held('7') ? 1 : 0);
    float s = std::sin(Options.editorFov * kPi / (2.0f * kDegreesPerHalfTurn));
    switch (code) {
        case 1: s += kZoomFast * seconds; break;
        case 2: s += kZoomSlow * seconds; break;
        case 3: s += kZoomMedium * seconds; break;
        case 4: s -= kZoomSlow * seconds; break;
        case 8: s -= kZoomFast * seconds; break;
        case 12: s -= kZoomMedium * seconds; break;
        default: return;
    }
    if (code <= 3 && s > kZoomMost) s = kZoomMost;
    if (code >= 4 && s < kZoomLeast) s = kZoomLeast;
    const float fov = std::asin(s) * 2.0f * kDegreesPerHalfTurn / kPi;
    Options.editorFov = fov < kFovMin ? kFovMin : fov > kFovMax ? kFovMax : fov;
}

float LayoutEditorViewWidth() {
    const float f = CameraRamps[CAMERA_RAMP_FOV].position;
    return ViewWidthOfFov(f < kFovMin ? kFovMin : f > kFovMax ? kFovMax : f);
}

// ---- Stored views ----------------------------------------------------------------------

namespace {

constexpr const char* kStoreHint = "SHIFT + NUMBER to store a view";

// Goes to a stored view: the camera takes its place, look and field of
// view. Only views of the free camera are gone to: the editor has no
// follow mode to take a view relative to a car.
bool GoToView(LayoutEditor* e, const TvCamera& v) {
    if (v.kind == TV_CAMERA_FOLLOWING) {
        Msg("No car to follow", InterfacePalette[PAL_ERROR]);
        return false;
    }
    if (v.kind != TV_CAMERA_FREE) {
        Msg("Invalid view mode", InterfacePalette[PAL_ERROR]);
        return false;
    }
    TheCamera.position = FixVec{v.x, v.y, v.z};
    TheCamera.heading = v.heading;
    TheCamera.pitch = v.pitch;
    Camera::UpdateBackDirection(&TheCamera);
    Options.editorFov = v.fieldOfView < kFovMin ? kFovMin : v.fieldOfView > kFovMax ? kFovMax : v.fieldOfView;
    EditorRoll = 0.0f;
    if (EditorViewMode != 2) EditorViewMode = 1;
    e->groundLocked = 0;
    e->pendingMove[0] = e->pendingMove[1] = e->pendingMove[2] = 0;
    return true;
}

}  // namespace

void LayoutEditorViewSlotKey(LayoutEditor* e, int slot, bool shift, bool ctrl) {
    if (!e || slot < 0 || slot >= TV_CAMERA_SLOTS) return;
    char text[96];
    if (shift && ctrl) {
        TvCamera::Clear(slot);
        MsgF("Cleared view in slot %d", slot, InterfacePalette[PAL_INFO]);
        return;
    }
    if (shift) {
        TvCamera& v = TvCameras[slot];
        v = TvCamera{};
        v.used = 1;
        v.kind = TV_CAMERA_FREE;
        v.x = TheCamera.position.x;
        v.y = TheCamera.position.y;
        v.z = TheCamera.position.z;
        v.heading = TheCamera.heading;
        v.pitch = TheCamera.pitch;
        v.speed = EditorMoveSpeeds[SpeedSlot()];
        v.fieldOfView = Options.editorFov;
        TvCamerasChanged = 1;
        e->viewSlot = int8_t(slot);
        MsgF("Stored view in slot %d", slot, InterfacePalette[PAL_INFO]);
        return;
    }
    if (!TvCameras[slot].used) {
        std::snprintf(text, sizeof text, "No view in slot %d (%s)", slot, kStoreHint);
        Msg(text, InterfacePalette[PAL_ERROR]);
        return;
    }
    if (GoToView(e, TvCameras[slot])) e->viewSlot = int8_t(slot);
}

void LayoutEditorNextView(LayoutEditor* e, bool backwards) {
    if (!e) return;
    const int from = e->viewSlot < 0 ? 0 : e->viewSlot;
    for (int i = 1; i <= TV_CAMERA_SLOTS; i++) {
        const int slot = (from + (backwards ? TV_CAMERA_SLOTS - i : i)) % TV_CAMERA_SLOTS;
        if (!TvCameras[slot].used) continue;
        if (GoToView(e, TvCameras[slot])) e->viewSlot = int8_t(slot);
        return;
    }
    char text[96];
    std::snprintf(text, sizeof text, "No stored views (%s)", kStoreHint);
    Msg(text, InterfacePalette[PAL_ERROR]);
}
