#include "support/realbackends.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "base/cmdline.h"
#include "base/options.h"
#include "base/services.h"
#include "engine/batch.h"
#include "engine/device.h"
#include "shell/backends.h"
#include "shell/display.h"
#include "shell/services.h"
#include "shell/window.h"

namespace testutil {

RealBackEnds::RealBackEnds(int screenWidth, int screenHeight) : display_(screenWidth, screenHeight) {
    if (!display_.up()) {
        why_ = "no X display: " + display_.why();
        return;
    }
    unsetenv("VKR_HEADLESS");
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    GraphicsEnabled = 1;
    StartMode = START_NORMAL;
    ChooseBackEnds();
    up_ = RealBackEndsInUse();
    if (!up_) why_ = BackEndChoiceText();
}

RealBackEnds::~RealBackEnds() {
    StopDrawing();
    if (up_) ReleaseBackEnds();
}

bool RealBackEnds::StartDrawing(int width, int height) {
    if (!up_ || drawing_) return drawing_;
    ResetWindowInput();
    Options.startWindowed = 1;
    Options.window[0] = Options.window[1] = 0;
    Options.window[2] = width;
    Options.window[3] = height;
    ClientWidth = width;
    ClientHeight = height;
    if (!CreateMainWindow(0)) return false;
    drawing_ = true;
    return VKRE::PreInit(2, 0) == 0 && InitGraphics() != 0;
}

void RealBackEnds::StopDrawing() {
    if (!drawing_) return;
    drawing_ = false;
    ReleaseSceneRenderTargets();
    KillGraphics();
    DestroyMainWindow();
    ResetWindowInput();
}

bool RealBackEnds::DrawFrame() {
    if (!drawing_) return false;
    BeginScene();
    ClearTarget(0xFF204060u, 3);
    if (!BeginInterfaceGroup(nullptr)) return false;
    const int a = AddInterfaceVertex(-0.5f, -0.5f, 0, 0, 0xFFE0C020u), b = AddInterfaceVertex(0.5f, -0.5f, 1, 0, 0xFFE0C020u),
              c = AddInterfaceVertex(0.5f, 0.5f, 1, 1, 0xFFE0C020u), d = AddInterfaceVertex(-0.5f, 0.5f, 0, 1, 0xFFE0C020u);
    AddInterfaceQuad(a, b, c, d);
    EndInterfaceGroup();
    DrawInterfaceList();
    ClearInterfaceList();
    if (!PresentFrame()) return false;
    int w = 0, h = 0;
    const uint32_t* p = nullptr;
    if (!ReadPresentedFrame(&w, &h, &p) || !p || w <= 0 || h <= 0) return false;
    return (p[2] & 0xFFFFFFu) == 0x204060u && (p[size_t(h / 2) * size_t(w) + size_t(w / 2)] & 0xFFFFFFu) == 0xE0C020u;
}

void PushSdlKey(int key, int scancode, bool down, int modifiers) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    e.key.keysym.mod = static_cast<uint16_t>(modifiers);
    EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

}  // namespace testutil
