#include "shell/display.h"

#include <cstdio>

#include "base/colour.h"
#include "base/debuglog.h"
#include "base/options.h"
#include "base/services.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/sdl_window.h"
#include "shell/glyphcache.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/process.h"
#include "shell/services.h"
#include "shell/window.h"

int32_t DisplayModeIndex = -1;
int32_t KeyModeIndex[2] = {-1, -1};
SavedDisplayMode DesktopDisplayMode = {};
int32_t DisplayChanging = 0;
int32_t BackBufferBits = 32;
PendingDisplayRecord PendingDisplay = {-1, false, false, false};
bool MouseClipped = false;

namespace {

constexpr Colour kErrorColour = {250, 140, 120, 0};
constexpr Colour kLightBlue = {160, 160, 255, 0};
constexpr Colour kInfoColour = {200, 200, 200, 0};

constexpr uint32_t kCheckIntervalMs = 1000;
constexpr int kMaxFailedChecks = 20;
constexpr int kMaxAttempts = 10;

// The multisampling and vertical sync last asked of the engine: a wanted
// value is compared with these, not with what the device ended up with (an
// adapter without that multisampling gives none, and asking again every
// frame would reset the device every frame).
int g_appliedMultisample = -1;
int g_appliedVsync = -1;

struct RecoveryState {
    bool timeSet;
    uint32_t lastCheck;
    int failedChecks;
} g_recovery = {};

bool Is16Bit(uint32_t format) { return format == plat::GFX_FORMAT_R5G6B5 || format == plat::GFX_FORMAT_X1R5G5B5; }

SavedDisplayMode ModeRecord(const plat::GfxMode& m) {
    return SavedDisplayMode{Is16Bit(m.format) ? 1 : 0, m.refresh > 255 ? 255 : m.refresh, m.width, m.height};
}

bool Same(const SavedDisplayMode& a, const SavedDisplayMode& b) {
    return a.width && a.height && a.is16Bit == b.is16Bit && a.refresh == b.refresh && a.width == b.width &&
           a.height == b.height;
}

SavedDisplayMode FromOption(const int32_t v[4]) { return SavedDisplayMode{v[0], v[1], v[2], v[3]}; }
void ToOption(const SavedDisplayMode& m, int32_t v[4]) {
    v[0] = m.is16Bit;
    v[1] = m.refresh;
    v[2] = m.width;
    v[3] = m.height;
}

bool VrActive() { return VrFlag() && !Vr2DSetting(); }
bool PlainWindow() { return Options.startWindowed && Options.borderlessWindow != 4 && Options.borderlessWindow != 5; }

int WantedMultisample() {
    if (VrActive() || (static_cast<uint32_t>(Options.screenFlags) & 0x80000u)) return 0;
    return Options.antialiasing;
}

bool WantedVsync() { return Options.verticalSync && !VrActive() && !PlainWindow(); }

// Around a switch of the display: the sound stream and the controllers.
struct DisplaySwitch {
    bool soundPlayed;
    DisplaySwitch() : soundPlayed(SoundStreamPlaying()) {
        if (soundPlayed) StopSoundStream();
        DisplayChanging = 1;
    }
    ~DisplaySwitch() {
        RefreshRenderTargets(2);
        DisplayChanging = 0;
        RequestControllerRefresh();
        if (soundPlayed) RestartSound();
    }
};

const char* ProbeErrorName(int code, char* buffer, size_t size) {
    switch (code) {
        case plat::GFX_PROBE_OUT_OF_VIDEO_MEMORY: return "D3DERR_OUTOFVIDEOMEMORY";
        case plat::GFX_PROBE_NOT_AVAILABLE: return "D3DERR_NOTAVAILABLE";
        default: std::snprintf(buffer, size, "%08x", static_cast<unsigned>(code)); return buffer;
    }
}

const char* DeviceStateName(int state, char* buffer, size_t size) {
    switch (state) {
        case plat::GFX_DEVICE_LOST: return "D3DERR_DEVICELOST";
        case plat::GFX_DEVICE_NOT_RESET: return "D3DERR_DEVICENOTRESET";
        default: std::snprintf(buffer, size, "%08x", static_cast<unsigned>(state)); return buffer;
    }
}

}  // namespace

void ChooseDisplayMode() {
    plat::GfxAdapterInfo adapter;
    if (!GetDisplayAdapter(&adapter)) adapter = plat::GfxAdapterInfo{};
    const int count = adapter.modeCount < 0 ? 0 : adapter.modeCount > plat::GFX_MAX_MODES ? plat::GFX_MAX_MODES
                                                                                       : adapter.modeCount;
    // The fallback: the last 640 x 480 or 1024 x 768 mode, else the first.
    int fallbackIndex = count ? 0 : -1;
    for (int i = 0; i < count; ++i) {
        const plat::GfxMode& m = adapter.modes[i];
        if ((m.width == 640 && m.height == 480) || (m.width == 1024 && m.height == 768)) fallbackIndex = i;
    }
    const SavedDisplayMode fallback = fallbackIndex >= 0 ? ModeRecord(adapter.modes[fallbackIndex]) : SavedDisplayMode{};

    bool desktopKnown = adapter.desktop.width && adapter.desktop.height;
    DesktopDisplayMode = desktopKnown ? ModeRecord(adapter.desktop) : fallback;

    SavedDisplayMode saved = FromOption(Options.screenInfo);
    bool offered = false;
    for (int i = 0; i < count && !offered; ++i) offered = Same(saved, ModeRecord(adapter.modes[i]));
    if (!offered) saved = DesktopDisplayMode;

    const SavedDisplayMode shiftF9 = FromOption(Options.shiftF9);
    DisplayModeIndex = -1;
    KeyModeIndex[0] = KeyModeIndex[1] = -1;
    for (int i = 0; i < count; ++i) {
        const SavedDisplayMode m = ModeRecord(adapter.modes[i]);
        if (Same(shiftF9, m)) KeyModeIndex[0] = i;
        if (Same(DesktopDisplayMode, m)) KeyModeIndex[1] = i;
        if (Same(saved, m)) DisplayModeIndex = i;
    }
    if (KeyModeIndex[0] < 0) {
        ToOption(fallback, Options.shiftF9);
        KeyModeIndex[0] = fallbackIndex;
    }
    if (KeyModeIndex[1] < 0) {
        DesktopDisplayMode = fallback;
        KeyModeIndex[1] = fallbackIndex;
    }
    if (DisplayModeIndex < 0) {
        saved = fallback;
        DisplayModeIndex = fallbackIndex;
    }
    ToOption(saved, Options.screenInfo);
    if (saved.width > 0 && saved.height > 0) {
        ClientWidth = saved.width;
        ClientHeight = saved.height;
    }
}

int InitGraphics() {
    g_appliedMultisample = WantedMultisample();
    g_appliedVsync = WantedVsync();
    SetRequestedDisplay(ClientWidth, ClientHeight, Options.startWindowed != 0, g_appliedMultisample,
                        g_appliedVsync != 0);
    DisplayChanging = 1;
    // A window takes the client size; full screen the chosen mode.
    if (VKRE::Init(plat::RealWindowHandle(), Options.startWindowed ? -1 : DisplayModeIndex) != 0) {
        Log("Could not initialise VKRE");
        DisplayChanging = 0;
        return 0;
    }
    CreateEventQueries();
    PendingDisplay.clientRefresh = false;
    ScreenDimensionsChanged("initialise graphics");
    RequestViewLayout();
    DisplayChanging = 0;
    return 1;
}

void KillGraphics() {
    DisplayChanging = 1;
    ReleaseGraphics();
    DisplayChanging = 0;
    UnloadD3DX();
}

bool UsingSecondaryAdapter() {
    plat::GfxAdapterInfo adapter;
    return GetDisplayAdapter(&adapter) && adapter.notPrimary;
}

void ScreenDimensionsChanged(const char* tag) {
    int width = 0, height = 0;
    GetBackBufferState(&width, &height, nullptr, nullptr);
    if (width <= 0 || height <= 0 || (width == ClientWidth && height == ClientHeight)) return;
    MsgF2("Screen dimensions changed :", tag, kErrorColour);
    ClientWidth = width;
    ClientHeight = height;
}

int GoFullscreen(int mode) {
    if (VrActive()) {
        Msg("Can't go to full screen while using a VR headset", kLightBlue);
        return 0;
    }
    plat::GfxAdapterInfo adapter;
    if (!GetDisplayAdapter(&adapter) || mode < 0 || mode >= adapter.modeCount) return 0;
    DisplayModeIndex = mode;
    const SavedDisplayMode m = ModeRecord(adapter.modes[mode]);
    ToOption(m, Options.screenInfo);
    Options.startWindowed = 0;
    if (!DisplayChanging && VKRE::DeviceUp()) {
        DisplaySwitch change;
        ClientWidth = m.width;
        ClientHeight = m.height;
        PlaceMainWindow();
        PendingDisplay.displayChange = true;
    }
    RequestViewLayout();
    return 1;
}

int GoWindowed() {
    if (UsingSecondaryAdapter()) {
        Msg("Can't go to window - not using the primary adapter", kLightBlue);
        return 0;
    }
    Options.startWindowed = 1;
    if (!DisplayChanging && VKRE::DeviceUp()) {
        DisplaySwitch change;
        int multisample = 0;
        bool vsync = false;
        GetBackBufferState(nullptr, nullptr, &multisample, &vsync);
        SetDisplayMode(ClientWidth, ClientHeight, -1, true, multisample, vsync, 0);
        PlaceMainWindow();
    }
    RequestViewLayout();
    return 1;
}

void RefreshClientSize() {
    if (!DisplayChanging && VKRE::DeviceUp()) {
        if (Options.startWindowed && ClientWidth > 0 && ClientHeight > 0) {
            PendingDisplay.displayChange = true;
            RefreshRenderTargets(2);
        }
        RequestViewLayout();
    }
    PendingDisplay.clientRefresh = false;
}

const char* ChooseBackBufferFormat(uint32_t format) {
    static const struct {
        uint32_t format;
        const char* name;
        int bits;
        PixelPackFunction pack;
    } kFormats[] = {{plat::GFX_FORMAT_A8R8G8B8, "A888", 32, PackRgb888},
                    {plat::GFX_FORMAT_X8R8G8B8, "X888", 32, PackRgb888},
                    {plat::GFX_FORMAT_R5G6B5, "565", 16, PackRgb565},
                    {plat::GFX_FORMAT_X1R5G5B5, "X555", 16, PackRgb555}};
    for (const auto& f : kFormats)
        if (f.format == format) {
            BackBufferBits = f.bits;
            PixelPacker = f.pack;
            return f.name;
        }
    return "unknown";  // the packing stays
}

void ApplyMouseClip() {
    const uint32_t bit = Options.startWindowed ? 0x100u : 0x200u;
    MouseClipped = (static_cast<uint32_t>(Options.screenFlags) & bit) != 0;
    plat::GrabRealMouse(MouseClipped);
}

void ApplyPendingDisplayChanges() {
    // What a full-screen switch the display refuses goes back to.
    struct Before {
        bool taken;
        int32_t windowed, mode, info[4];
        int width, height;
    } before = {};
    if (PendingDisplay.fullscreenMode >= 0) {
        const int mode = PendingDisplay.fullscreenMode;
        PendingDisplay.fullscreenMode = -1;
        before = {true, Options.startWindowed, DisplayModeIndex, {}, ClientWidth, ClientHeight};
        for (int i = 0; i < 4; ++i) before.info[i] = Options.screenInfo[i];
        if (Options.startWindowed || mode != DisplayModeIndex) {
            if (!GoFullscreen(mode)) Msg("The display can't show that mode", kErrorColour);
        }
    }
    if (PendingDisplay.goWindowed) {
        PendingDisplay.goWindowed = false;
        if (!Options.startWindowed) GoWindowed();
    }
    if (PendingWindowState && MainWindowHandle) ApplyWindowState();
    if (PendingDisplay.clientRefresh) RefreshClientSize();
    if (!GraphicsEnabled || !VKRE::DeviceUp()) return;
    const int multisample = WantedMultisample(), vsync = WantedVsync() ? 1 : 0;
    if (!PendingDisplay.displayChange && multisample == g_appliedMultisample && vsync == g_appliedVsync) return;
    g_appliedMultisample = multisample;
    g_appliedVsync = vsync;
    const int ok = SetDisplayMode(ClientWidth, ClientHeight, Options.startWindowed ? -1 : DisplayModeIndex,
                                  Options.startWindowed != 0, multisample, vsync != 0, 0);
    if (!ok && before.taken && !Options.startWindowed) {
        // The display cannot show the mode it lists: back to what was shown.
        LogF("The display refused the mode %dx%d", ClientWidth, ClientHeight);
        Msg("The display can't show that mode", kErrorColour);
        Options.startWindowed = before.windowed;
        DisplayModeIndex = before.mode;
        for (int i = 0; i < 4; ++i) Options.screenInfo[i] = before.info[i];
        ClientWidth = before.width;
        ClientHeight = before.height;
        PlaceMainWindow();
        SetDisplayMode(ClientWidth, ClientHeight, Options.startWindowed ? -1 : DisplayModeIndex,
                       Options.startWindowed != 0, multisample, vsync != 0, 0);
        RequestViewLayout();
    }
    ScreenDimensionsChanged("resize");
    RefreshRenderTargets(2);
    PendingDisplay.displayChange = false;
}

// ---- Device recovery ------------------------------------------------------------------

void ReleaseDeviceResources() {
    ReleaseSceneRenderTargets();
    RunResetHooks(false);
}

void RestoreDeviceResources() {
    ReleaseDeviceResources();
    LoadCommonTextures();
    RunResetHooks(true);
    ResetGlyphCaches();
    NoDraw = 1;
}

void RecoverD3DDevice() {
    LoopSleep(1);
    if (CloseAllScreens) return;
    const uint32_t now = plat::TimeMs();
    if (!g_recovery.timeSet) {
        g_recovery.timeSet = true;
        g_recovery.lastCheck = now;
        return;
    }
    if (now - g_recovery.lastCheck < kCheckIntervalMs) return;
    char name[16];
    if (const int code = ProbeGraphicsDevice()) {
        ++g_recovery.failedChecks;
        LogF("Direct3DCreate9Ex failed : %s (%d)", ProbeErrorName(code, name, sizeof name), g_recovery.failedChecks);
        if (g_recovery.failedChecks >= kMaxFailedChecks) {
            LogF("Recovery check failed %d times : END", g_recovery.failedChecks);
            ReleaseGraphics();
            ReleaseDeviceResources();
            RequestCloseAllScreens(0);
            return;
        }
        g_recovery.lastCheck = now;
        return;
    }
    g_recovery = RecoveryState{};
    LogF("Attempting recovery from : %s", DeviceStateName(CheckDeviceState(), name, sizeof name));
    ReleaseGraphics();
    ReleaseDeviceResources();
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        if (VKRE::PreInit(Options.zbdSelect, Options.adapterSelect) != 0) {
            LogF("VKRE::PreInit failed (%d)", attempt);
        } else if (!InitGraphics()) {
            LogF("VKRE::Init failed (%d)", attempt);
            ReleaseGraphics();
        } else {
            RestoreDeviceResources();
            Log("Recovered from D3D device error");
            Msg("^3Recovered from D3D device error", kInfoColour);
            return;
        }
        if (attempt < kMaxAttempts) LoopSleep(attempt <= 3 ? 1000 : attempt <= 6 ? 2000 : 4000);
    }
    LogF("Recovery failed %d times : END", kMaxAttempts);
    RequestCloseAllScreens(0);
}

int RecoveryFailedChecks() { return g_recovery.failedChecks; }

void ResetDisplayState() {
    DisplayModeIndex = -1;
    KeyModeIndex[0] = KeyModeIndex[1] = -1;
    DesktopDisplayMode = SavedDisplayMode{};
    DisplayChanging = 0;
    BackBufferBits = 32;
    PendingDisplay = PendingDisplayRecord{-1, false, false, false};
    g_recovery = RecoveryState{};
    g_appliedMultisample = g_appliedVsync = -1;
}
