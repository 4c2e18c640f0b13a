#pragma once
// The main loop and the program clocks. Every turn of the loop is one
// frame: measure the frame time, pace the frame, advance the clocks, run the
// root screen process, then pump the window's messages and poll the
// services (the hand-over listener among them).
#include <cstdint>

#include "base/types.h"

struct ScreenProcess;

// ---- Program clocks (milliseconds, unsigned 32-bit unless said) ----------
extern uint32_t NowMs;             // the clock at the top of the frame and after every sleep
extern uint32_t PrevFrameMs;       // NowMs at the previous frame's clock update
extern uint32_t FrameTimeMs;       // since the previous frame, then bounded
extern uint32_t RealTimeMs;        // advanced by the bounded frame time; unscaled
extern int32_t ScaledFrameTimeMs;  // scaled by SimSpeedFactor, trimmed, 0 while held
extern uint32_t ProgramTimeMs;     // every game time-out reads it
extern float SimSpeedFactor;       // 1.0 normally
extern float ScaledTimeCarry;      // the fraction left by the last slowed frame
extern int32_t ClockTrim;          // ms per 5000 ms added (positive) or dropped; |x| <= 50
extern uint32_t ClockTrimLastSlot;
extern bool ClockHold;  // the remote-control programs stop the clock
constexpr int CLOCK_TRIM_PERIODS = 50;
extern uint32_t ClockTrimPeriods[CLOCK_TRIM_PERIODS];  // entry k-1 = round(5000 / k)
extern int32_t LimiterCount;
extern uint32_t LimiterBaseMs;
extern int32_t MenuFrameMs;  // the front end's floor on the frame time (25 ms)
// A race runs with a viewed car: the front end's frame floor is off. The
// game view sets it.
extern bool RaceViewActive;
// The frame draws the menus' top area only (the headset's view of the 2D
// interface): screens then show their title and corner buttons alone.
extern bool FrameTopArea;

struct FrameTimingEntry {
    uint8_t sleepMs, physicsMs, gpuWaitMs, presentMs;
};
constexpr int FRAME_TIMING_HISTORY = 60;
extern FrameTimingEntry FrameTiming;
extern FrameTimingEntry FrameTimingHistory[FRAME_TIMING_HISTORY];  // oldest first

extern int32_t NoDraw;              // nothing is drawn this frame (always without graphics)
extern int32_t QuitFlag;            // ends the main loop
extern ScreenProcess* RootProcess;  // the screen the main loop runs
extern uint32_t FrameCount;         // frames run since the loop started

// Interface metrics from the client size (recomputed every frame): x and y
// run from -1 to 1 across the view; sizes that must look square are
// multiplied by InterfaceAspect.
extern float InterfaceAspect, InterfaceAspectInv;
extern float PixelUnitsX, PixelUnitsY;  // interface units per pixel
extern float WideScreenScale;
extern float LodScale;
// Frames presented since the loop started.
extern uint32_t PresentCount;

// Colours that blink every half second of ProgramTimeMs.
extern Colour BlinkWarningColour;
extern Colour BlinkNoticeColour;

// The frame-time bound: 30000 ms, 6000 ms for a host without graphics.
constexpr uint32_t FRAME_TIME_BOUND_MS = 30000;
constexpr uint32_t FRAME_TIME_BOUND_NOGFX_MS = 6000;

// Run at the end of every frame: starts head tracking and the controllers
// when a refresh was requested (at start-up and on every activation of the
// window). Set by the program entry; null runs nothing.
using FrameEndHook = void (*)();
extern FrameEndHook ControllerRefreshHook;

// The mouse cursor's show time: 6000 ms from SetMessageTimeouts, counted
// down by the frames.
extern int32_t CursorShowMs;
// Every turn after the screens' frames: the mouse cursor over the client
// area hides in VR and while a running game view hides it (unless the
// on-screen keyboard is up); it shows everywhere else. The window is told
// only of changes.
void ApplyCursorShown();
void SetMessageTimeouts();   // shows the cursor for 6000 ms
void RestartCursorTime();    // 6000 ms without showing it
void ClampMessageTimeout();  // at least 2000 ms left

void RequestQuit();
// The clock trim table (start-up's "read config").
void FillClockTrimPeriods();
// The clocks at the end of start-up: program time 0, every base at now.
void StartProgramClocks();
// Sleeps as the pacing asks and updates NowMs, FrameTimeMs and the sleep
// byte. minSleep 0 or 1; target the frame time in ms, 0 for none.
void LimitFrameRate(int minSleep, float target);
// The clock part of a frame, in order: measure, pace, timing history,
// bound, scale, trim, hold, program time, blinking.
void UpdateFrameClocks();
// One turn of the main loop.
void MainLoopTurn();
// Turns until QuitFlag is set.
void RunMainLoop();
// Puts every clock and loop state back as at load (tests).
void ResetMainLoop();

// Screenshots (Ctrl+S a file, Ctrl+P the clipboard) are asked for during a
// frame and taken at its end, from the drawn frame before it is presented;
// a frame that is not drawn keeps the request for the next one that is.
constexpr int SCREENSHOT_KIND_FILE = 1;
constexpr int SCREENSHOT_KIND_CLIPBOARD = 2;
// A name (a file's base name, kept up to 32 characters) names the file
// (a remote control program's request); without one it is numbered.
void RequestScreenshot(int kind, const char* name = nullptr);
// The kind asked for and not taken yet (0 none).
int PendingScreenshotKind();

// Tests replace the sleep of the pacing (with one that moves the test
// clock); null puts the real one back.
using SleepFunction = void (*)(uint32_t ms);
void SetLoopSleepFunction(SleepFunction sleep);
// Sleeps through that function (the frame sync and the device recovery
// wait this way, so that tests move their clock instead).
void LoopSleep(uint32_t ms);
