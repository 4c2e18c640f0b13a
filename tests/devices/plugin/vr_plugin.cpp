// A headset plug-in for the tests: answers like a plug-in with a headset
// attached, counts its calls, and can be built without an export or with
// another interface version to show how the host refuses it.
#include <cstdint>
#include <cstring>

#include "devices/vr.h"

#ifndef PLUGIN_VERSION
#define PLUGIN_VERSION 1
#endif

namespace {
int g_open = 0;
void* g_texture = nullptr;
int g_events = 0;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int VKRVR_GetVersion() { return PLUGIN_VERSION; }

__attribute__((visibility("default"))) int VKRVR_Open(VrDeviceNames* names, int* error) {
    *error = 0;
    if (g_open) return 0;
    std::memset(names, 0, sizeof *names);
    std::strncpy(names->product, "Test Headset", 31);
    std::strncpy(names->manufacturer, "Velkor Tests", 31);
    g_open = 1;
    g_events = 0;
    return 1;
}

__attribute__((visibility("default"))) void VKRVR_Close() {
    g_open = 0;
    g_texture = nullptr;
}

__attribute__((visibility("default"))) int VKRVR_QueryHMD(VrHmdInfo* info, int forTracking) {
    if (!g_open) return 0;
    std::memset(info, 0, sizeof *info);
    info->caps = 0x300;
    info->width = 2 * 1200;
    info->height = 1080;
    info->ipd = 0.064f;
    return forTracking ? 3 : 2;
}

__attribute__((visibility("default"))) const char* VKRVR_AcceptSharedTexture(void* handle) {
    g_texture = handle;
    return nullptr;
}

__attribute__((visibility("default"))) const char* VKRVR_CreateTextures(int, int) { return nullptr; }

__attribute__((visibility("default"))) int VKRVR_GetTracking(float* h, float* p, float* r, float* x, float* y,
                                                             float* z) {
    if (!g_open) return 0;
    *h = 0.5f;
    *p = -0.25f;
    *r = 0.0f;
    *x = 0.0f;
    *y = 0.1f;
    *z = 0.0f;
    return 2;
}

__attribute__((visibility("default"))) const char* VKRVR_SubmitFrame() {
    return g_texture ? nullptr : "SubmitFrame : RenderTex not supplied";
}

#ifndef PLUGIN_NO_RESET
__attribute__((visibility("default"))) void VKRVR_Reset() {}
#endif

// One IPD change, then the headset display is lost.
__attribute__((visibility("default"))) int VKRVR_GetEvent(float* value) {
    ++g_events;
    if (g_events == 1) {
        *value = 0.066f;
        return 1;
    }
    if (g_events == 2) return 0;
    // The headset taken off, then put on again.
    if (g_events == 3) return 4;
    if (g_events == 4) return 0;
    if (g_events == 5) return 5;
    if (g_events == 6) return 0;
    if (g_events == 7) return 7;
    return 0;
}

}  // extern "C"
