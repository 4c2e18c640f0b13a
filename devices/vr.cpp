#include "devices/vr.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "base/debuglog.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "engine/device.h"
#include "platform/clock.h"
#include "platform/dynlib.h"
#include "platform/threads.h"
#include "race/gameview.h"

VrRequestRec VrRequest = {false, VR_SYSTEM_OPENVR};
VrStateRec VrState = {};

namespace {

constexpr int kMainErrorChars = 96;    // error texts copied on the main thread
constexpr int kSubmitErrorChars = 80;  // and on the submit thread

plat::DynLib g_lib = {nullptr};
VrPluginExports g_exports = {};
bool g_bound = false;
char g_folder[256] = "dll";
char g_reason[400];
VrSharedTargetMaker g_targetMaker = nullptr;
void* g_target = nullptr;

// The submit thread: the main thread sets the state word to 1 to submit a
// frame and waits for 0 before any other plug-in call; 2 asks it to end.
plat::Thread g_thread = {};
std::atomic<int> g_submitState{0};
std::atomic<uint32_t> g_submitted{0};
char g_submitError[kSubmitErrorChars + 1];
std::atomic<bool> g_submitFailed{false};

bool g_poseCached = false;
bool g_poseValid = false;
VrPose g_pose = {};
uint32_t g_buttons = 0;
int g_queuedCommand = 0;

const char* const kLibraryNames[2] = {"VKROpenVR", "VKRRiftVR"};

void CopyText(char* dest, const char* text, int maxChars) {
    int n = 0;
    for (; text && text[n] && n < maxChars; ++n) dest[n] = text[n];
    dest[n] = 0;
}

// Shows an error text (copied, at most 96 characters) and stops VR.
void FailVr(const char* text) {
    CopyText(VrState.lastError, text, kMainErrorChars);
    LogF("VR : %s", VrState.lastError);
    StopVr();
    ShowMessage(nullptr, VrState.lastError);
}

void SubmitThread(void*) {
    for (;;) {
        int s = g_submitState.load(std::memory_order_acquire);
        if (s == 2) return;
        if (s == 1) {
            const char* err = g_exports.SubmitFrame ? g_exports.SubmitFrame() : "SubmitFrame : missing";
            if (err) {
                CopyText(g_submitError, err, kSubmitErrorChars);
                g_submitFailed.store(true, std::memory_order_release);
            }
            g_submitted.fetch_add(1);
            int expected = 1;
            g_submitState.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
            continue;
        }
        plat::SleepMs(1);
    }
}

void EndSubmitThread() {
    if (!g_thread.started) return;
    WaitVrSubmitIdle();
    g_submitState.store(2, std::memory_order_release);
    plat::JoinThread(&g_thread);
    g_thread = plat::Thread{};
    g_submitState.store(0);
}

template <typename T>
bool Bind(T* slot, const char* name, bool required, const char** missing) {
    *slot = reinterpret_cast<T>(plat::DynLibSymbol(&g_lib, name));
    if (!*slot && required && !*missing) *missing = name;
    return *slot != nullptr;
}

void Unload() {
    plat::FreeDynLib(&g_lib);
    g_exports = VrPluginExports{};
    g_bound = false;
    VrState.loaded = false;
}

}  // namespace

void SetVrPluginFolder(const char* folder) {
    std::snprintf(g_folder, sizeof g_folder, "%s", folder ? folder : "");
}

void VrPluginPath(int system, char* out, int size) {
    const char* name = kLibraryNames[system == VR_SYSTEM_RIFT ? 1 : 0];
    std::snprintf(out, size_t(size), "%s/%s%s", g_folder, name, plat::DynLibSuffix());
}

const VrPluginExports* VrPlugin() { return g_bound ? &g_exports : nullptr; }

const char* LoadVrPlugin(int system) {
    if (g_bound) return nullptr;
    char path[320];
    VrPluginPath(system, path, sizeof path);
    char why[128];
    if (!plat::LoadDynLib(&g_lib, path, why, sizeof why)) {
        std::snprintf(g_reason, sizeof g_reason, "%s %s", Tx(TX_3h_vrnoilib), path);
        Log(g_reason);
        LogF("VR : %s", why);
        return g_reason;
    }
    int (*getVersion)() = reinterpret_cast<int (*)()>(plat::DynLibSymbol(&g_lib, "VKRVR_GetVersion"));
    if (!getVersion) {
        Unload();
        std::snprintf(g_reason, sizeof g_reason, "VR library has no VKRVR_GetVersion");
        return g_reason;
    }
    int version = getVersion();
    if (version != VR_INTERFACE_VERSION) {
        Unload();
        std::snprintf(g_reason, sizeof g_reason, "VR library version %d, version %d needed", version,
                      VR_INTERFACE_VERSION);
        return g_reason;
    }
    VrPluginExports& e = g_exports;
    e.GetVersion = getVersion;
    const char* missing = nullptr;
    Bind(&e.Open, "VKRVR_Open", true, &missing);
    Bind(&e.Close, "VKRVR_Close", true, &missing);
    Bind(&e.QueryHMD, "VKRVR_QueryHMD", true, &missing);
    Bind(&e.AcceptSharedTexture, "VKRVR_AcceptSharedTexture", true, &missing);
    Bind(&e.CreateTextures, "VKRVR_CreateTextures", true, &missing);
    Bind(&e.GetTracking, "VKRVR_GetTracking", true, &missing);
    Bind(&e.SubmitFrame, "VKRVR_SubmitFrame", true, &missing);
    Bind(&e.Reset, "VKRVR_Reset", true, &missing);
    Bind(&e.GetEvent, "VKRVR_GetEvent", false, &missing);
    Bind(&e.GetAudioDeviceGuid, "VKRVR_GetAudioDeviceGuid", false, &missing);
    Bind(&e.GetButtons, "VKRVR_GetButtons", false, &missing);
    if (missing) {
        std::snprintf(g_reason, sizeof g_reason, "VR library has no %s", missing);
        Unload();
        return g_reason;
    }
    g_bound = true;
    VrState.loaded = true;
    return nullptr;
}

bool CheckVrPlugin() {
    if (!VrRequest.requested || VrState.offForRun) return false;
    const char* err = LoadVrPlugin(VrRequest.system);
    if (err) {
        SwitchVrOff();
        FailVr(err);
        return false;
    }
    int code = 0;
    std::memset(&VrState.names, 0, sizeof VrState.names);
    if (!VrState.open) {
        int opened = g_exports.Open(&VrState.names, &code);
        VrState.names.product[31] = 0;  // the plug-in's texts end within their fields
        VrState.names.manufacturer[31] = 0;
        if (!opened) {
            const char* why = code == 1   ? Tx(TX_3h_vrnoinit)
                              : code == 2 ? "No VR headset or compositor"
                              : code == 3 ? Tx(TX_3h_ornodx11)
                                          : "VR device could not be opened";
            SwitchVrOff();
            FailVr(why);
            return false;
        }
        VrState.open = true;
    }
    VrHmdInfo info{};
    int q = g_exports.QueryHMD(&info, 1);
    if (q == 0 || info.width <= 0 || info.height <= 0 || info.width > 16384 || info.height > 16384) {
        SwitchVrOff();
        FailVr("VR headset gave no usable description");
        return false;
    }
    VrState.hmd = info;
    LogF("VR : %s (%s), %d x %d", VrState.names.product, VrState.names.manufacturer, info.width, info.height);
    return true;
}

void SetVrSharedTargetMaker(VrSharedTargetMaker maker) { g_targetMaker = maker; }

bool OpenVrOnStart() {
    if (!VrRequest.requested || VrState.offForRun) return false;
    if (!VrState.open && !CheckVrPlugin()) return false;
    g_target = g_targetMaker ? g_targetMaker(VrState.hmd.width, VrState.hmd.height) : nullptr;
    if (!g_target) {
        SwitchVrOff();
        FailVr("No graphics device to share a VR render target with");
        return false;
    }
    if (const char* e = g_exports.AcceptSharedTexture(g_target)) {
        SwitchVrOff();
        FailVr(e);
        return false;
    }
    if (const char* e = g_exports.CreateTextures(VrState.hmd.width, VrState.hmd.height)) {
        SwitchVrOff();
        FailVr(e);
        return false;
    }
    g_submitFailed.store(false);
    g_submitState.store(0);
    if (!plat::StartThread(&g_thread, SubmitThread, nullptr)) {
        SwitchVrOff();
        FailVr("VR submit thread could not be started");
        return false;
    }
    VrState.enabled = true;
    VrState.active = true;
    VrState.viewActive = true;
    VrState.visible = true;
    return true;
}

const char* StartVrCommand() {
    if (VrState.active) return "Already open";
    VrState.offForRun = false;
    VrRequest.requested = true;
    if (OpenVrOnStart()) return nullptr;
    return VrState.lastError;
}

void StopVr() {
    EndSubmitThread();
    if (g_bound) {
        if (VrState.open) {
            g_exports.AcceptSharedTexture(nullptr);
            g_exports.Close();
        }
        Unload();
    }
    g_target = nullptr;
    VrState.open = false;
    VrState.active = false;
    g_poseCached = g_poseValid = false;
}

void SwitchVrOff() {
    VrState.enabled = false;
    VrState.offForRun = true;
    VrRequest.requested = false;
    Options.adapterSelect = 0;
    if (AdapterTable.selectedAdapter != 0) {
        SelectAdapter(0);
        RequestedDisplay.windowed = true;
    }
}

bool VrFlag() { return VrState.enabled; }
int Vr2DSetting() { return VrState.shown2D ? 1 : 0; }

bool IsVrTracking() { return UpdateVrTrackingOnce(nullptr); }

int View3DMode() { return Options.g3dOptions[0]; }
void SetView3DMode(int mode) { Options.g3dOptions[0] = mode == 1 ? 1 : 0; }
int View3DDisplayType() { return Options.g3dOptions[1]; }
int View3DOutputFormat() { return Options.g3dOptions[3]; }

void WaitVrSubmitIdle() {
    while (g_thread.started && g_submitState.load(std::memory_order_acquire) == 1) plat::SleepMs(0);
}

bool SubmitVrFrame() {
    if (!VrState.active) return false;
    WaitVrSubmitIdle();
    if (g_submitFailed.load(std::memory_order_acquire)) {
        char text[kSubmitErrorChars + 1];
        CopyText(text, g_submitError, kSubmitErrorChars);
        FailVr(text);
        return false;
    }
    g_submitState.store(1, std::memory_order_release);
    return true;
}

uint32_t VrFramesSubmitted() { return g_submitted.load(); }

void ClearVrTrackingCache() { g_poseCached = false; }

bool UpdateVrTrackingOnce(VrPose* pose) {
    if (!VrState.active) return false;
    if (!g_poseCached) {
        WaitVrSubmitIdle();
        float h = 0, p = 0, r = 0, x = 0, y = 0, z = 0;
        int got = g_exports.GetTracking(&h, &p, &r, &x, &y, &z);
        g_poseCached = true;
        g_poseValid = got != 0;
        if (g_poseValid) g_pose = VrPose{h, p, r, x, y, z};
    }
    if (g_poseValid && pose) *pose = g_pose;
    return g_poseValid;
}

void PollVrEvents() {
    if (!VrState.active) return;
    WaitVrSubmitIdle();
    g_buttons = g_exports.GetButtons ? g_exports.GetButtons() : 0;
    if (!g_exports.GetEvent) return;
    for (int guard = 0; guard < 64; ++guard) {
        float value = 0.0f;
        int ev = g_exports.GetEvent(&value);
        switch (ev) {
            case VR_EVENT_NONE: return;
            case VR_EVENT_IPD:
                if (value > 0.0f && value < 1.0f) VrState.hmd.ipd = value;
                break;
            case VR_EVENT_STOP: StopVr(); return;
            case VR_EVENT_QUIT: VrState.quitRequested = true; break;
            // The headset taken off pauses the game, put on again resumes
            // it (where the game can be paused).
            case VR_EVENT_NOT_VISIBLE:
                VrState.visible = false;
                SetGamePaused(true);
                break;
            case VR_EVENT_VISIBLE:
                VrState.visible = true;
                SetGamePaused(false);
                break;
            case VR_EVENT_SERVICE_LOST: FailVr("VR : connection to the runtime lost"); return;
            case VR_EVENT_DISPLAY_LOST: FailVr("VR : headset display lost"); return;
            case VR_EVENT_NO_HEADSET: FailVr("VR : no headset present"); return;
            default: break;  // codes of later plug-ins are passed over
        }
    }
}

uint32_t VrButtons() { return g_buttons; }

void ResetVrView() {
    VrState.resetCountdown = 0;
    if (!VrState.active) return;
    WaitVrSubmitIdle();
    g_exports.Reset();
    g_poseCached = false;
}

void CancelVrReset() { VrState.resetCountdown = 0; }
bool VrViewResetCountdown() { return VrState.resetCountdown != 0; }

void QueueVrCommand(int command) {
    if (command >= 1 && command <= 7) g_queuedCommand = command;
}

// Queued commands: 1 start, 2 stop, 3 show VR in 2D on or off, 4 leave VR for
// the 2D view, 5 reset the view after a three second countdown (300 frames at
// most), 6 cancel that countdown, 7 write the headset description to the log.
void DoQueuedVrCommand() {
    int c = g_queuedCommand;
    g_queuedCommand = 0;
    switch (c) {
        case 1:
            if (const char* e = StartVrCommand()) ShowMessage(nullptr, e);
            break;
        case 2: StopVr(); break;
        case 3: VrState.shown2D = !VrState.shown2D; break;
        case 4:
            StopVr();
            VrState.shown2D = true;
            break;
        case 5:
            if (VrState.active) VrState.resetCountdown = 300;
            break;
        case 6: CancelVrReset(); break;
        case 7:
            LogF("VR : %s (%s), %d x %d, IPD %.3f", VrState.names.product, VrState.names.manufacturer,
                 VrState.hmd.width, VrState.hmd.height, double(VrState.hmd.ipd));
            break;
        default: break;
    }
    if (VrState.resetCountdown > 0 && --VrState.resetCountdown == 0) ResetVrView();
}

int BeginVrFrame() { return 0; }
int BeginVr2DFrame() { return 0; }
int BeginOffscreenFrame() { return 0; }
void ShowVr2DFrame() {}
void ShowOffscreenFrame() {}

void ReleaseVrTargets() { g_target = nullptr; }
void ReleaseVrDepthTarget() {}
void DrawVrStatus() {}

// ---- View layout and field of view -------------------------------------------------

ViewLayoutRec ViewLayout = {1.0f, 1.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0, 1, 4.0f / 3.0f, false};

namespace {
float g_fov = 90.0f;
}

void UpdateViewLayout(int width, int height) {
    ViewLayoutRec& v = ViewLayout;
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    v.pending = false;
    v.centreX = v.centreY = 0.0f;
    v.heightFraction = 1.0f;
    if (VrState.active && !VrState.shown2D) {
        // Two eyes side by side, each half the target.
        v.layout = 2;
        v.widthFraction = 0.5f;
        v.leftColumn = -1.0f;
        v.rightColumn = 1.0f;
        v.aspect = float(width) * 0.5f / float(height);
    } else if (v.screenCount == 3) {
        // One view across three screens; the interface stays on the middle one.
        v.layout = 1;
        v.widthFraction = 1.0f;
        v.leftColumn = -1.0f / 3.0f;
        v.rightColumn = 1.0f / 3.0f;
        v.aspect = float(width) / float(height);
    } else {
        v.layout = 0;
        v.widthFraction = 1.0f;
        v.leftColumn = -1.0f;
        v.rightColumn = 1.0f;
        v.aspect = float(width) / float(height);
    }
}

void RequestViewLayout() { ViewLayout.pending = true; }

float GetViewFov(float* min, float* max) {
    if (min) *min = VIEW_FOV_MIN;
    if (max) *max = VIEW_FOV_MAX;
    if (!(g_fov >= VIEW_FOV_MIN)) g_fov = VIEW_FOV_MIN;
    if (g_fov > VIEW_FOV_MAX) g_fov = VIEW_FOV_MAX;
    return g_fov;
}

void SetViewFov(float degrees) {
    g_fov = degrees;
    GetViewFov();
}
