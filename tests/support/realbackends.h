#pragma once
// The program's real back-ends for a test, on a private X server: chosen
// the way start-up chooses them (shell/backends.h), so the test runs in an
// SDL window with OpenGL drawing (Mesa's software renderer), SDL's
// controllers and SDL's sound (on SDL's dummy audio driver unless the
// environment names one). The back-ends are released, and the X server
// ended, when the object goes.
//
//     VKR_NEED_REAL_BACKENDS(real);   // skips the test without Xvfb
//     testutil::HeadlessInterface ui; // its window and device are now real
#include <string>

#include "support/xdisplay.h"

namespace testutil {

class RealBackEnds {
public:
    explicit RealBackEnds(int screenWidth = 1280, int screenHeight = 1024);
    ~RealBackEnds();
    RealBackEnds(const RealBackEnds&) = delete;
    RealBackEnds& operator=(const RealBackEnds&) = delete;
    bool up() const { return up_; }
    const std::string& why() const { return why_; }
    // The program's main window of that client size (windowed) with the
    // graphics engine up on it, as start-up makes them; taken down again
    // with the object (or StopDrawing). False when either fails.
    bool StartDrawing(int width, int height);
    void StopDrawing();
    // One frame drawn on the device and presented (the 3D area cleared, a
    // quad of the interface over it), read back: true when its pixels are
    // what was drawn.
    bool DrawFrame();

private:
    XDisplay display_;
    bool up_ = false;
    bool drawing_ = false;
    std::string why_;
};

// Puts a key event into SDL's queue as the desktop would (an SDL key code,
// its scan code and the modifier keys held), for the window to pump.
void PushSdlKey(int key, int scancode, bool down, int modifiers = 0);

}  // namespace testutil

#define VKR_NEED_REAL_BACKENDS(b)  \
    testutil::RealBackEnds b;      \
    if (!b.up()) GTEST_SKIP() << b.why()
