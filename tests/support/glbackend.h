#pragma once
// The OpenGL back-end (offscreen, EGL on Mesa's software renderer) made the
// program's graphics back-end for as long as it lives; gl stays null where
// no offscreen OpenGL is available (the test then skips).
#include "platform/gl_graphics.h"

namespace testutil {

struct GlBackend {
    GlBackend() {
        char why[160];
        if (plat::OffscreenGlAvailable(why, sizeof why)) gl = plat::CreateGlGraphics(true);
        if (gl) plat::SetGraphicsBackend(plat::AsBackend(gl));
    }
    ~GlBackend() {
        plat::SetGraphicsBackend(nullptr);
        if (gl) plat::DestroyGlGraphics(gl);
    }
    GlBackend(const GlBackend&) = delete;
    GlBackend& operator=(const GlBackend&) = delete;
    plat::GlGraphics* gl = nullptr;
};

}  // namespace testutil
