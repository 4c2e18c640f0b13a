#include "scene/hotlap_pictures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/debuglog.h"
#include "base/services.h"
#include "car/car.h"
#include "engine/device.h"
#include "race/camera.h"
#include "race/gameview.h"
#include "shell/backends.h"
#include "shell/services.h"
#include "shell/window.h"

namespace {

constexpr int kShotWidth = 1280, kShotHeight = 720;
// A corner: the car turning at this yaw rate (rad/s) at this speed (m/s) or
// faster, well after the start.
constexpr float kCornerYawRate = 0.25f;
constexpr float kCornerSpeed = 20.0f;

}  // namespace

bool HotLapPicturesWanted() {
    const char* v = std::getenv("VKR_HOTLAP_SHOTS");
    return v && v[0] && std::strcmp(v, "0") != 0;
}

bool HotLapShots::Start() {
    if (up_) return true;
    if (!UseOffscreenGraphics()) {
        std::snprintf(why_, sizeof why_, "no offscreen OpenGL (see the debug log)");
        return false;
    }
    SetRequestedDisplay(kShotWidth, kShotHeight, true, 0, false);
    if (VKRE::PreInit(2, 0) != 0 || VKRE::Init(nullptr, -1) != 0) {
        ReleaseGraphics();
        std::snprintf(why_, sizeof why_, "the offscreen device could not be made");
        Log("Hot-lap pictures : the offscreen device could not be made");
        return false;
    }
    savedWidth_ = ClientWidth;
    savedHeight_ = ClientHeight;
    ClientWidth = kShotWidth;
    ClientHeight = kShotHeight;
    // The track is lit by the program's camera.
    CurrentCamera = &TheCamera;
    up_ = true;
    return true;
}

void HotLapShots::Stop() {
    if (!up_) return;
    up_ = false;
    ReleaseSceneRenderTargets();
    ReleaseGraphics();
    ClientWidth = savedWidth_;
    ClientHeight = savedHeight_;
}

bool HotLapShots::DrawFrame(int frame, const Car* car) {
    pending_ = 0;
    if (!up_) return false;
    if (frame == 0) {
        // The first second: the car waits on the grid for the lights, seen
        // from behind (as every picture is).
        GameView::SetViewMode(0);
        pending_ = 1;
    } else if (!corner_[0] && car && car->speed >= kCornerSpeed &&
               std::fabs(car->angularVelocity.z) >= kCornerYawRate) {
        pending_ = 2;  // still in the corner at the end of this frame's second
    }
    if (pending_) BeginScene();
    return pending_ != 0;
}

void HotLapShots::FrameDrawn(int frame) {
    if (!pending_) return;
    ++drawn_;
    const bool grid = pending_ == 1;
    pending_ = 0;
    EndScene();
    char* out = grid ? grid_ : corner_;
    if (TakeScreenshot(SCREENSHOT_FILE, grid ? "hotlap_grid" : "hotlap_corner", out) != SCREENSHOT_SAVED) {
        out[0] = 0;
        LogF("Hot-lap pictures : frame %d could not be saved", frame);
    }
    PresentFrame();
}
