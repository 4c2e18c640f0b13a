#pragma once
// The VR host: loads one headset plug-in library from the "dll" folder,
// checks its interface version, binds its exports by name, opens it, shares
// a render target with it and hands each finished frame to the submit
// thread. Without a plug-in (or without a graphics device to share a target
// with) VR is switched off with the reason shown.
#include <cstdint>

#include "base/services.h"
#include "shell/services.h"

// ---- Records crossing the plug-in interface -------------------------------------

constexpr int VR_INTERFACE_VERSION = 1;

struct VrDeviceNames {
    char product[32];  // at most 31 characters, zero-padded
    char manufacturer[32];
};
static_assert(sizeof(VrDeviceNames) == 64);

struct VrHmdInfo {
    uint32_t caps;  // 0x100 orientation tracking, 0x200 position tracking
    uint8_t zero0[12];
    int32_t width;  // render target, both eyes side by side
    int32_t height;
    uint8_t zero1[8];
    float fov[2][4];  // per eye: up, down, left, right half-angle tangents
    float ipd;        // metres
    uint8_t zero2[4];
    float eyeOffset[2];  // lateral offsets of the eyes, 0 when not given
};
static_assert(sizeof(VrHmdInfo) == 80);

enum VrEvent : int {
    VR_EVENT_NONE = 0,
    VR_EVENT_IPD = 1,
    VR_EVENT_STOP = 2,
    VR_EVENT_QUIT = 3,
    VR_EVENT_NOT_VISIBLE = 4,
    VR_EVENT_VISIBLE = 5,
    VR_EVENT_SERVICE_LOST = 6,
    VR_EVENT_DISPLAY_LOST = 7,
    VR_EVENT_NO_HEADSET = 8
};

// The exports of a plug-in, bound by name.
struct VrPluginExports {
    int (*GetVersion)();
    int (*Open)(VrDeviceNames* names, int* error);
    void (*Close)();
    int (*QueryHMD)(VrHmdInfo* info, int forTracking);
    const char* (*AcceptSharedTexture)(void* handle);
    const char* (*CreateTextures)(int width, int height);
    int (*GetTracking)(float* heading, float* pitch, float* roll, float* x, float* y, float* z);
    const char* (*SubmitFrame)();
    void (*Reset)();
    // Optional ones (null when the plug-in has none).
    int (*GetEvent)(float* value);
    int (*GetAudioDeviceGuid)(void* guid);
    uint32_t (*GetButtons)();
};

// ---- The VR choice and state -----------------------------------------------------

// VrRequest (the command line's choice) is declared with the base services.

struct VrStateRec {
    bool enabled;            // the VR flag (first value of "G3D_OPTIONS ")
    bool shown2D;            // VR switched to 2D (the 2D setting)
    bool loaded;             // a plug-in library is bound
    bool open;               // the plug-in's device is open
    bool active;             // frames go to the headset
    bool viewActive;         // set once the VR view has started; never cleared before exit
    bool offForRun;          // switched off for the rest of the run
    bool visible;            // the headset is worn and shows the program
    bool quitRequested;      // the runtime asked the program to quit
    int32_t resetCountdown;  // frames left of a pending view reset, 0 none
    VrDeviceNames names;
    VrHmdInfo hmd;
    char lastError[97];  // the last error text (at most 96 characters)
};
extern VrStateRec VrState;

// The VR flag (VrState.enabled), the 2D setting (VrState.shown2D),
// IsVrTracking and VrViewResetCountdown are declared with the shell's
// services, which read them.

// The view's 3D settings, the first, second and fourth values of
// "G3D_OPTIONS ": the 3D switch (0 2D, 1 3D), the display type (0 VR
// headset, 1 TV / monitor / projector, 2 3D viewer) and the output format
// (0..5).
int View3DMode();
void SetView3DMode(int mode);
int View3DDisplayType();
int View3DOutputFormat();

// The folder the plug-ins are loaded from ("dll").
void SetVrPluginFolder(const char* folder);
// The plug-in library's file name for a system: "<folder>/VKROpenVR.so" etc.
void VrPluginPath(int system, char* out, int size);

// Loads the plug-in of the system, requires VKRVR_GetVersion to answer 1 and
// binds the exports. Result: null on success, else the reason (nothing stays
// loaded then).
const char* LoadVrPlugin(int system);
const VrPluginExports* VrPlugin();  // the bound exports, null when none

// The start-up check: loads the requested plug-in, opens it and queries the
// headset. On failure VR is switched off and the reason shown. Result true
// when a headset answered.
bool CheckVrPlugin();

// How the graphics engine makes the shareable render target: a handle for a
// target of the size, or null. With none set (no graphics device) VR cannot
// start.
using VrSharedTargetMaker = void* (*)(int width, int height);
void SetVrSharedTargetMaker(VrSharedTargetMaker maker);

// Starts the VR device after start-up: shared render target, plug-in
// textures, submit thread. On failure VR is off and the reason shown.
bool OpenVrOnStart();
// The command "vr": starts the VR device; "Already open" when it runs.
// Result: the error text, or null.
const char* StartVrCommand();
// Ends the submit thread, closes and frees the plug-in.
void StopVr();
// VR off for the rest of the run: the VR flag cleared and the adapter
// option 0; with another adapter selected, adapter 0 is selected and the
// display becomes a window.
void SwitchVrOff();

// Hands the finished frame to the submit thread; result whether the mirror
// is presented.
bool SubmitVrFrame();
// Waits until the submit thread is idle (done before any other plug-in call).
void WaitVrSubmitIdle();
uint32_t VrFramesSubmitted();

// Headset pose, read at most once a frame.
struct VrPose {
    float heading, pitch, roll;  // radians
    float right, forward, up;    // metres
};
void ClearVrTrackingCache();
bool UpdateVrTrackingOnce(VrPose* pose);
// Plug-in events and buttons of one frame.
void PollVrEvents();
uint32_t VrButtons();
// Resets the headset view at once; cancels a pending countdown.
void ResetVrView();
void CancelVrReset();
// The VR command "vr" with 1..7 queued for the next frame.
void QueueVrCommand(int command);
void DoQueuedVrCommand();

// Frame targets. With no graphics device these do nothing and give 0.
int BeginVrFrame();
int BeginVr2DFrame();
int BeginOffscreenFrame();
void ShowVr2DFrame();
void ShowOffscreenFrame();
// Release the VR view's shared render targets before a device reset (the
// graphics engine owns them; nothing is held here without a device).
void ReleaseVrTargets();
void ReleaseVrDepthTarget();
// The VR status overlay (nothing to draw without a graphics device).
void DrawVrStatus();

// ---- View layout and field of view -------------------------------------------------

struct ViewLayoutRec {
    float widthFraction, heightFraction;  // of the client area taken by one 3D view
    float centreX, centreY;               // centre offsets of the 3D view (-1..1 units)
    float leftColumn, rightColumn;        // the interface's columns of the 3D area (-1..1)
    int32_t layout;                       // 0 one screen, 1 three screens, 2 VR eyes
    int32_t screenCount;                  // option: 1 or 3
    float aspect;                         // width / height of one view
    bool pending;                         // recompute at the next frame
};
extern ViewLayoutRec ViewLayout;
// Recomputes the layout for a client area of width x height pixels.
void UpdateViewLayout(int width, int height);
// Flags the recomputation for the next frame.
void RequestViewLayout();

constexpr float VIEW_FOV_MIN = 10.0f;
constexpr float VIEW_FOV_MAX = 120.0f;
// The current field of view in degrees, kept within its range; the range is
// written to min and max when given.
float GetViewFov(float* min = nullptr, float* max = nullptr);
void SetViewFov(float degrees);  // clamped to 10..120
