#include "shell/mainloop.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/cmdline.h"
#include "base/debuglog.h"
#include "base/options.h"
#include "base/services.h"
#include "platform/clock.h"
#include "platform/sdl_window.h"
#include "platform/signals.h"
#include "race/gameview.h"
#include "shell/buttons.h"
#include "shell/display.h"
#include "shell/framesync.h"
#include "shell/messagelist.h"
#include "shell/osk.h"
#include "shell/process.h"
#include "shell/services.h"
#include "shell/textdraw.h"
#include "shell/textentry.h"
#include "shell/window.h"

uint32_t NowMs = 0;
uint32_t PrevFrameMs = 0;
uint32_t FrameTimeMs = 0;
uint32_t RealTimeMs = 0;
int32_t ScaledFrameTimeMs = 0;
uint32_t ProgramTimeMs = 0;
float SimSpeedFactor = 1.0f;
float ScaledTimeCarry = 0.0f;
int32_t ClockTrim = 0;
uint32_t ClockTrimLastSlot = 0;
bool ClockHold = false;
uint32_t ClockTrimPeriods[CLOCK_TRIM_PERIODS];
int32_t LimiterCount = 0;
uint32_t LimiterBaseMs = 0;
int32_t MenuFrameMs = 25;
bool RaceViewActive = false;
bool FrameTopArea = false;
FrameTimingEntry FrameTiming;
FrameTimingEntry FrameTimingHistory[FRAME_TIMING_HISTORY];
int32_t NoDraw = 0;
int32_t QuitFlag = 0;
ScreenProcess* RootProcess = nullptr;
uint32_t FrameCount = 0;
float InterfaceAspect = 1.0f, InterfaceAspectInv = 1.0f;
float PixelUnitsX = 0.0f, PixelUnitsY = 0.0f;
float WideScreenScale = 1.0f;
float LodScale = 1.0f;
uint32_t PresentCount = 0;
Colour BlinkWarningColour = {255, 0, 0, 0};
Colour BlinkNoticeColour = {160, 255, 160, 0};

FrameEndHook ControllerRefreshHook = nullptr;
int32_t CursorShowMs = 0;

namespace {

SleepFunction g_sleep = plat::SleepMs;
uint32_t g_dateCaptureCount = 0;
uint32_t g_nextDateCaptureMs = 0;
bool g_terminationSeen = false;
int g_pendingScreenshot = 0;
char g_pendingScreenshotName[33] = "";

constexpr Colour kInfoColour = {200, 200, 200, 0};

// Rounds half to even (the processor's default rounding), kept within the
// 32-bit range so that no speed factor can overflow the conversion.
int32_t RoundMs(double x) {
    if (!(x == x)) return 0;
    double r = std::nearbyint(x);
    if (r > 2147483647.0) return 2147483647;
    if (r < -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(r);
}

void ReadFrameTime() { FrameTimeMs = NowMs > PrevFrameMs ? NowMs - PrevFrameMs : 0; }

// Sleeps 1 ms at a time until the clock moves.
void SleepUntilClockMoves(uint32_t start) {
    do {
        g_sleep(1);
        NowMs = plat::TimeMs();
    } while (NowMs == start);
    FrameTiming.sleepMs = static_cast<uint8_t>(NowMs - start);
    ReadFrameTime();
}

void RestartPacing() {
    LimiterCount = 0;
    LimiterBaseMs = NowMs;
}

void PaceFrame() {
    // Neither a headset nor vertical sync paces frames here, so the limiter
    // always runs.
    float target = 0.0f;
    if (DedicatedMode != 0)
        target = 10.0f;
    else if (Options.gameLimitFps && Options.maxFps > 0)
        target = 1000.0f / static_cast<float>(Options.maxFps);
    if (!RaceViewActive && target < static_cast<float>(MenuFrameMs)) target = static_cast<float>(MenuFrameMs);
    int minSleep = 0;
    if (FrameTiming.gpuWaitMs == 0 && FrameTiming.presentMs == 0)
        minSleep = Options.minSleep || !RaceViewActive || NoDraw ? 1 : 0;
    if (minSleep == 0 && target == 0.0f) return;
    LimitFrameRate(minSleep, target);
}

void CaptureDateIfDue() {
    ++g_dateCaptureCount;
    if (g_dateCaptureCount < 100 && static_cast<int32_t>(NowMs - g_nextDateCaptureMs) < 0) return;
    CaptureFrameTime();
    uint32_t ms = static_cast<uint32_t>(GetLocalTimeCached().millisecond);
    g_dateCaptureCount = 0;
    g_nextDateCaptureMs = NowMs - ms + (ms < 500 ? 600 : 1100);
}

// The view fills the client area (no split view or headset here).
void UpdateInterfaceMetrics() {
    if (ClientWidth <= 0 || ClientHeight <= 0) {
        InterfaceAspect = InterfaceAspectInv = 1.0f;
        PixelUnitsX = PixelUnitsY = 0.0f;
        WideScreenScale = 1.0f;
        return;
    }
    const float w = static_cast<float>(ClientWidth), h = static_cast<float>(ClientHeight);
    InterfaceAspect = w / h;
    InterfaceAspectInv = h / w;
    PixelUnitsX = 2.0f / w;
    PixelUnitsY = 2.0f / h;
    const float wide = std::sqrt(1.333f / InterfaceAspect);
    WideScreenScale = wide < 1.0f ? wide : 1.0f;
}

}  // namespace

void SetLoopSleepFunction(SleepFunction sleep) { g_sleep = sleep ? sleep : plat::SleepMs; }

void LoopSleep(uint32_t ms) { g_sleep(ms); }

void RequestQuit() { QuitFlag = 1; }

void SetMessageTimeouts() { CursorShowMs = 6000; }
void RestartCursorTime() { CursorShowMs = 6000; }
void ClampMessageTimeout() {
    if (CursorShowMs < 2000) CursorShowMs = 2000;
}

void FillClockTrimPeriods() {
    for (int i = 1; i <= CLOCK_TRIM_PERIODS; ++i)
        ClockTrimPeriods[i - 1] = static_cast<uint32_t>(RoundMs(5000.0 / i));
}

void StartProgramClocks() {
    ProgramTimeMs = 0;
    ScaledFrameTimeMs = 0;
    NowMs = plat::TimeMs();
    PrevFrameMs = NowMs;
    LimiterBaseMs = NowMs;
    LimiterCount = 0;
    ScaledTimeCarry = 0.0f;
    g_nextDateCaptureMs = NowMs;
}

void LimitFrameRate(int minSleep, float target) {
    const uint32_t start = NowMs;
    if (target == 0.0f) {
        SleepUntilClockMoves(start);
        return;
    }
    ++LimiterCount;
    const float ideal = static_cast<float>(LimiterCount) * target;
    const float early = ideal - static_cast<float>(NowMs - LimiterBaseMs);
    if (early > target || early < -1.999f) {
        if (minSleep == 1) SleepUntilClockMoves(start);
        RestartPacing();
        return;
    }
    uint32_t ms = 0;
    if (early > 0.499f) {
        ms = static_cast<uint32_t>(RoundMs(early));
        if (ms < 1) ms = 1;
    } else {
        ms = static_cast<uint32_t>(minSleep);
    }
    if (ms == 0) {
        if (std::fabs(early) < 0.001f) RestartPacing();
        return;
    }
    uint32_t slept = 0;
    while (slept < ms) {
        g_sleep(ms - slept);
        const uint32_t now = plat::TimeMs();
        const uint32_t advance = now - NowMs;  // wrap-safe
        if (static_cast<int32_t>(advance) > 0) slept += advance;
        NowMs = now;
    }
    FrameTiming.sleepMs = static_cast<uint8_t>(NowMs - start);
    ReadFrameTime();
    if (std::fabs(ideal - static_cast<float>(NowMs - LimiterBaseMs)) < 0.001f) RestartPacing();
}

void UpdateFrameClocks() {
    NowMs = plat::TimeMs();
    ReadFrameTime();
    PaceFrame();

    std::memmove(&FrameTimingHistory[0], &FrameTimingHistory[1],
                 sizeof(FrameTimingEntry) * (FRAME_TIMING_HISTORY - 1));
    FrameTimingHistory[FRAME_TIMING_HISTORY - 1] = FrameTiming;
    FrameTiming = FrameTimingEntry{};

    const uint32_t bound = DedicatedMode >= 2 ? FRAME_TIME_BOUND_NOGFX_MS : FRAME_TIME_BOUND_MS;
    if (FrameTimeMs > bound) {
        FrameTimeMs = bound;
        // No multiplayer host exists yet to tell its guests; the notice is local.
        MsgSource3(" LOCAL^1 : TIMER BOUNDED", kInfoColour);
    }
    RealTimeMs += FrameTimeMs;

    CaptureDateIfDue();

    if (StartMode == START_CHECK_REPLAY) {
        FrameTimeMs = 1000;
    } else if (FrameTimeMs > 2000 && SimSpeedFactor > 1.5f) {
        SimSpeedFactor = 1.0f;
    }
    // A speed factor that is not a number runs the clock at normal speed.
    const float factor = SimSpeedFactor == SimSpeedFactor ? SimSpeedFactor : 1.0f;
    if (factor < 0.9f) {
        const float x = static_cast<float>(FrameTimeMs) * factor + ScaledTimeCarry;
        const int32_t n = RoundMs(x);
        ScaledTimeCarry = x - static_cast<float>(n);
        ScaledFrameTimeMs = n;
    } else {
        ScaledFrameTimeMs = RoundMs(static_cast<double>(static_cast<float>(FrameTimeMs) * factor));
    }
    PrevFrameMs = NowMs;

    if (ClockTrim != 0) {
        // A trim beyond the table takes its last entry.
        int64_t k = ClockTrim < 0 ? -static_cast<int64_t>(ClockTrim) : ClockTrim;
        if (k > CLOCK_TRIM_PERIODS) k = CLOCK_TRIM_PERIODS;
        const uint32_t slot = NowMs / ClockTrimPeriods[k - 1];
        if (slot != ClockTrimLastSlot) {
            ClockTrimLastSlot = slot;
            ScaledFrameTimeMs += ClockTrim > 0 ? 1 : -1;
        }
    }
    if (ClockHold) ScaledFrameTimeMs = 0;
    ProgramTimeMs += static_cast<uint32_t>(ScaledFrameTimeMs);

    if (ProgramTimeMs % 1000 > 500) {
        BlinkWarningColour = {250, 140, 120, 0};
        BlinkNoticeColour = {255, 255, 160, 0};
    } else {
        BlinkWarningColour = {255, 0, 0, 0};
        BlinkNoticeColour = {160, 255, 160, 0};
    }
}

namespace {

// The frame's screenshot: saved under data/shots by "Shot Type " (or
// copied), and the user told which file holds it.
void TakePendingScreenshot() {
    const int kind = g_pendingScreenshot;
    g_pendingScreenshot = 0;
    char name[sizeof g_pendingScreenshotName];
    std::memcpy(name, g_pendingScreenshotName, sizeof name);
    g_pendingScreenshotName[0] = 0;
    char saved[SCREENSHOT_SAVED_NAME_BYTES] = "";
    if (TakeScreenshot(kind, name[0] ? name : nullptr, saved) == 0 && saved[0]) {
        LogF("Screenshot saved : data/shots/%s", saved);
        MsgF2("Screenshot saved :", saved, kInfoColour);
    } else if (kind == SCREENSHOT_KIND_CLIPBOARD) {
        Msg("Screenshots cannot be copied to the clipboard here", kInfoColour);
    } else {
        Log("Screenshot could not be saved");
        Msg("Screenshot could not be saved", kInfoColour);
    }
}

void DrawAndPresent() {
    if (!FrameBegun) {
        EndFrameSync();
        if (WaitDeviceAndApplyFilter()) NoDraw = 1;
    }
    if (NoDraw) return;
    BeginScene();
    // The background lies under the interface: it goes into the 2D list first.
    DrawMenuBackground();
    Draw2DOverlay();
    DrawFrameInterface();
    EndScene();
    if (g_pendingScreenshot) TakePendingScreenshot();
    const uint32_t before = plat::TimeMs();
    if (PresentFrame()) ++PresentCount;
    const uint32_t took = plat::TimeMs() - before;
    FrameTiming.presentMs = static_cast<uint8_t>(took > 255 ? 255 : took);
    if (FrameQueryWanted) IssueFrameQuery();
}

}  // namespace

void ApplyCursorShown() {
    const bool overClient = MouseInClient && ClientWidth > 0 && ClientHeight > 0;
    const bool viewHides = GameViewFlags.exists && GameViewFlags.cursorHidden && !OskShown;
    const bool shown = !(overClient && (VrFlag() || viewHides));
    if (shown != plat::RealCursorShown()) plat::ShowRealCursor(shown);
}

void MainLoopTurn() {
    // The shared random number moves on every frame, but not while a race
    // runs: the simulation's own draws (the wind, each step) must follow
    // from the steps alone, or a replay played at another frame rate than
    // it was driven goes out of sync.
    if (CurrentGameMode() <= 1) NextSharedRandom();
    if (GraphicsEnabled && DeviceErrorFlag()) RecoverD3DDevice();
    UpdateFrameClocks();
    FrameBegun = false;
    GpuWaitDone = false;
    FrameQueryWanted = !(VrFlag() && !Vr2DSetting());
    BeginFrame2D();
    MessageAreaTop = -1.0f;
    if (GraphicsEnabled) Options.screenFlags = static_cast<int32_t>(static_cast<uint32_t>(Options.screenFlags) & 0x7FFFFFFFu);
    // Nothing is drawn without graphics or without a client area.
    NoDraw = GraphicsEnabled && MainWindowHandle && !WindowMinimised && ClientWidth > 0 && ClientHeight > 0
                 ? 0
                 : 1;
    UpdateInterfaceMetrics();
    // Text keeps its shape on any screen: 1.0 at 4:3.
    TextWidthScale = NoDraw ? 1.0f : InterfaceAspectInv * (4.0f / 3.0f);
    TextClockMs = ProgramTimeMs;
    LodScale = GraphicsEnabled && MainLodReciprocal > 0.0f ? 1024.0f / 1920.0f * MainLodReciprocal : 1.0f;
    ReadControllerAxes();
    uint32_t format = 0;
    if (TakeBackBufferFormatChange(&format)) ChooseBackBufferFormat(format);
    if (!NoDraw && DeviceUsable()) {
        BeginScene();
        PrepareMenuFrame();
    }
    if (RootProcess && RootProcess->frame) RootProcess = RootProcess->frame(RootProcess);
    ApplyCursorShown();
    ReportPlayerViewFlags();
    ReportViewState();
    ++FrameCount;
    if (!NoDraw && DeviceUsable()) DrawAndPresent();
    ClearFrameInterface();
    if (!RootProcess) RequestQuit();
    if (!QuitFlag) {
        PumpWindowMessages();
        UpdateMouseTracking();
        if (ImeResetPending()) ImeReset();
    }
    // A terminating signal ends the program the orderly way: every screen
    // closes, the loop ends and the shut-down runs.
    if (plat::TerminationRequested() && !g_terminationSeen) {
        g_terminationSeen = true;
        LogF("signal %d: closing", plat::TerminationSignal());
        RequestCloseAllScreens(0);
    }
    PollHandOverRequests();
    DexlinkFlushTcp();
    PollSkinDownloads();
    if (!GraphicsEnabled && DedicatedMode >= 2) HostConsoleFrame();
    ApplyPendingDisplayChanges();
    if (ControllerRefreshHook) ControllerRefreshHook();
    CursorShowMs = CursorShowMs > static_cast<int32_t>(FrameTimeMs)
                       ? CursorShowMs - static_cast<int32_t>(FrameTimeMs)
                       : 0;
}

void RequestScreenshot(int kind, const char* name) {
    if (kind != SCREENSHOT_KIND_FILE && kind != SCREENSHOT_KIND_CLIPBOARD) return;
    g_pendingScreenshot = kind;
    std::snprintf(g_pendingScreenshotName, sizeof g_pendingScreenshotName, "%s", name ? name : "");
}

int PendingScreenshotKind() { return g_pendingScreenshot; }

void RunMainLoop() {
    while (!QuitFlag) MainLoopTurn();
}

void ResetMainLoop() {
    NowMs = PrevFrameMs = FrameTimeMs = RealTimeMs = ProgramTimeMs = 0;
    ScaledFrameTimeMs = 0;
    SimSpeedFactor = 1.0f;
    ScaledTimeCarry = 0.0f;
    ClockTrim = 0;
    ClockTrimLastSlot = 0;
    ClockHold = false;
    LimiterCount = 0;
    LimiterBaseMs = 0;
    MenuFrameMs = 25;
    RaceViewActive = false;
    FrameTiming = FrameTimingEntry{};
    std::memset(FrameTimingHistory, 0, sizeof FrameTimingHistory);
    NoDraw = 0;
    QuitFlag = 0;
    RootProcess = nullptr;
    FrameCount = 0;
    PresentCount = 0;
    g_dateCaptureCount = 0;
    g_nextDateCaptureMs = 0;
    g_terminationSeen = false;
    g_pendingScreenshot = 0;
    g_pendingScreenshotName[0] = 0;
    CursorShowMs = 0;
    FillClockTrimPeriods();
}
