#include "shell/backends.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/cmdline.h"
#include "base/debuglog.h"
#include "base/options.h"
#include "base/services.h"
#include "platform/audio_out.h"
#include "platform/gfx_device.h"
#include "platform/gl_graphics.h"
#include "platform/input_dev.h"
#include "platform/sdl_audio.h"
#include "platform/sdl_input.h"
#include "platform/sdl_window.h"

namespace {

plat::GlGraphics* g_gl = nullptr;
plat::InputBackend* g_input = nullptr;
plat::AudioOutput* g_audio = nullptr;
bool g_real = false;
char g_text[256] = "Back-ends: headless";

bool EnvironmentSaysHeadless() {
    const char* v = std::getenv("VKR_HEADLESS");
    return v && v[0] && std::strcmp(v, "0") != 0;
}

}  // namespace

void ChooseBackEnds() {
    char why[160] = "";
    char reason[200] = "";
    if (!GraphicsEnabled)
        std::snprintf(reason, sizeof reason, "a dedicated host without graphics");
    else if (StartMode == START_CHECK_REPLAY)
        std::snprintf(reason, sizeof reason, "the replay check");
    else if (EnvironmentSaysHeadless())
        std::snprintf(reason, sizeof reason, "VKR_HEADLESS=1");
    else if (!plat::OpenDisplay(why, sizeof why))
        std::snprintf(reason, sizeof reason, "no display could be opened: %s", why);
    if (reason[0]) {
        std::snprintf(g_text, sizeof g_text, "Back-ends: headless (%s)", reason);
        Log(g_text);
        return;
    }
    g_gl = plat::CreateGlGraphics(false);
    plat::SetGraphicsBackend(plat::AsBackend(g_gl));
    char inputWhy[160] = "", audioWhy[160] = "";
    g_input = plat::CreateSdlControllers(inputWhy, sizeof inputWhy);
    if (g_input) plat::SetInputBackend(g_input);
    // The device buffer holds about half the sound delay the options ask for.
    const int latencyMs = static_cast<int>(Options.soundDelay * 500.0f);
    g_audio = plat::CreateSdlAudioOutput(latencyMs, audioWhy, sizeof audioWhy);
    // A machine without a sound device keeps the null device, which moves
    // the play cursors with the clock as a device would.
    if (g_audio && !g_audio->Open(nullptr)) {
        std::snprintf(audioWhy, sizeof audioWhy, "no output device");
        plat::DestroySdlAudioOutput(g_audio);
        g_audio = nullptr;
    }
    if (g_audio) {
        g_audio->Close();
        plat::SetAudioOutput(g_audio);
    }
    g_real = true;
    std::snprintf(g_text, sizeof g_text, "Back-ends: window on the %s display, OpenGL; controllers %s; sound %s%s%s",
                  plat::DisplayDriverName(), g_input ? "over SDL" : "none", g_audio ? "over SDL " : "none ",
                  g_audio ? plat::AudioDriverName() : audioWhy, inputWhy[0] ? " (controllers: " : "");
    if (inputWhy[0]) {
        std::strncat(g_text, inputWhy, sizeof g_text - std::strlen(g_text) - 2);
        std::strncat(g_text, ")", sizeof g_text - std::strlen(g_text) - 1);
    }
    Log(g_text);
}

bool UseOffscreenGraphics() {
    if (g_gl) return true;
    char why[160] = "";
    if (!plat::OffscreenGlAvailable(why, sizeof why)) {
        LogF("Offscreen drawing not available: %s", why);
        return false;
    }
    g_gl = plat::CreateGlGraphics(true);
    plat::SetGraphicsBackend(plat::AsBackend(g_gl));
    Log("Back-ends: offscreen OpenGL drawing, the rest headless");
    return true;
}

void ReleaseBackEnds() {
    if (g_audio) {
        plat::SetAudioOutput(nullptr);
        plat::DestroySdlAudioOutput(g_audio);
        g_audio = nullptr;
    }
    if (g_input) {
        plat::SetInputBackend(nullptr);
        plat::DestroySdlControllers(g_input);
        g_input = nullptr;
    }
    if (g_gl) {
        plat::SetGraphicsBackend(nullptr);
        plat::DestroyGlGraphics(g_gl);
        g_gl = nullptr;
    }
    plat::CloseDisplay();
    g_real = false;
}

bool RealBackEndsInUse() { return g_real; }
const char* BackEndChoiceText() { return g_text; }
