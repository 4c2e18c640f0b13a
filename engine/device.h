#pragma once
// The graphics device: adapters and display modes, device start-up and
// release, display changes and resets with their hooks, scenes, clears and
// the present, frame-pacing event queries, the device's capabilities, and
// the per-frame draw figures.
//
// Start-up runs in two steps. VKRE::PreInit finds the adapters and their
// modes and chooses the depth format; VKRE::Init creates the device for the
// requested display settings and sets the program-wide PixelPacker by the
// back buffer's format. Both give 0 on success and a code otherwise.
// The device talks to the back-end of platform/gfx_device.h (headless unless
// another is installed).
#include <cstdint>

#include "base/colour.h"
#include "base/options.h"
#include "platform/gfx_device.h"

// ---- Adapter table ----
constexpr int MAX_ADAPTERS = 8;
constexpr int MAX_DISPLAY_MODES = plat::GFX_MAX_MODES;

// Start-up codes of VKRE::PreInit and VKRE::Init (0 success).
enum : int {
    VKRE_OK = 0,
    VKRE_NO_GRAPHICS = 1,      // no graphics object (no back-end)
    VKRE_NO_ADAPTER = 2,       // no adapter found
    VKRE_NO_DEPTH_FORMAT = 3,  // no usable depth format
    VKRE_NOT_PREINIT = 4,      // Init before PreInit
    VKRE_BAD_MODE = 5,         // display mode index out of range
    VKRE_CREATE_FAILED = 6,    // the device could not be created
    VKRE_ALREADY_UP = 7,       // Init while a device exists
};

// Depth choices: 0..3 for 15, 16, 24 and 32 bits.
constexpr int DEPTH_CHOICES = 4;

struct DisplayMode {
    uint16_t width, height;
    uint32_t formatCode;  // plat::GfxFormat
    uint8_t is16Bit;      // 1 for a 16-bit back buffer
    uint8_t refresh;      // Hz, at most 255
    uint8_t pad[2];
};

struct AdapterRecord {
    char name[plat::GFX_ADAPTER_NAME_BYTES];
    int desktopWidth, desktopHeight, desktopRefresh;
    uint32_t desktopFormat;
    bool notPrimary;
    int modeCount;
    DisplayMode modes[MAX_DISPLAY_MODES];
};

struct AdapterTableRecord {
    int adapterCount;
    AdapterRecord adapters[MAX_ADAPTERS];
    int selectedAdapter;
    int depthChoice;  // 0..3
    bool depthUsable[DEPTH_CHOICES];
    bool deviceError;  // set by a failing present
    uint32_t backBufferFormat;
    bool backBufferFormatChanged;
    int multisample;
    bool vsync;
    bool windowed;
    int width, height;  // back buffer in use
};

// The engine's adapter table and device settings.
extern AdapterTableRecord AdapterTable;

// Fills AdapterTable's adapters and mode lists from the back-end; result the
// number of adapters.
int EnumerateDisplayModes();
// Selects an adapter; result 1, or 0 (and nothing changes) when the index is
// out of range.
int SelectAdapter(int index);

// ---- Device start-up and release ----
namespace VKRE {

// Finds adapters and modes and chooses the depth format. depthOption 0..3
// asks for 15, 16, 24 or 32 bits (out of range: 16); when that one is not
// usable, the nearest usable one is taken. adapterOption out of range
// selects adapter 0.
int PreInit(int depthOption, int adapterOption);

// Creates the device. modeIndex >= 0 takes the size and format of that mode
// of the selected adapter (full screen unless RequestedDisplay says
// windowed); -1 takes RequestedDisplay's size (the desktop size when that is
// 0) in the desktop format.
int Init(void* window, int modeIndex);

// True between a successful Init and ReleaseGraphics.
bool DeviceUp();

}  // namespace VKRE

// The display settings that Init and SetDisplayMode use.
struct RequestedDisplayRecord {
    int width, height;  // 0: desktop size
    bool windowed;
    int multisample;
    bool vsync;
};
extern RequestedDisplayRecord RequestedDisplay;

// Releases the device and every device object the engine owns (textures,
// render targets, mesh buffers, queries, shaders, batches). The texture and
// mesh records stay, so that callers' references remain valid; a later Init
// makes their device objects again.
void ReleaseGraphics();

// Resets the device for new display settings: release hooks, reset, restore
// hooks, full viewport. modeIndex as for Init. Result 1 on success.
int SetDisplayMode(int width, int height, int modeIndex, bool windowed, int multisample, bool vsync,
                   int reserved);
// Resets the device with the current settings. Result 1 on success.
int ResetDevice();

// Functions that release and restore what a screen keeps on the device.
constexpr int MAX_RESET_HOOKS = 16;
using ResetHook = void (*)();
bool AddResetHooks(ResetHook release, ResetHook restore);
void RemoveResetHooks(ResetHook release, ResetHook restore);
// Runs every release hook, or every restore hook (the device recovery,
// which makes the whole engine again, runs them around it).
void RunResetHooks(bool restore);

// ---- Scenes and present ----
// Begins the scene on the current target; once per target (a second call
// does nothing). False without a device.
bool BeginScene();
void EndScene();
// flags: 1 target, 2 depth, 3 both.
void ClearTarget(uint32_t colour, int flags);
// Ends the scene and presents; a failing present sets the device-error flag
// and gives false. The frame's draw figures move to LastFrameStats.
bool PresentFrame();
// Frame pacing with the four event queries used as a ring: IssueFrameQuery
// issues the query of this frame after the present and moves to the next
// slot; the program's frame sync (shell) waits, before the next frame
// draws, for the query issued "Buffered Frames " (0..2) frames before the
// last one. A missing query costs nothing.
void IssueFrameQuery();
int FrameQueryIndex();
// True when the device can be drawn to now.
bool DeviceUsable();
// The last presented frame (0xAARRGGBB, top row first) from the device;
// false without a device or when the back-end keeps no picture (headless).
// The pixels stay valid until the next present.
bool ReadPresentedFrame(int* width, int* height, const uint32_t** pixels);

// The frame-pacing event queries: four, made with the device and released
// with it. On this machine a query completes as soon as it is issued.
constexpr int EVENT_QUERY_COUNT = 4;
bool CreateEventQueries();
void ReleaseEventQueries();
bool IssueEventQuery(int index);
// True when the query's work is done (also for a query never issued).
bool EventQueryDone(int index);
bool EventQueryExists(int index);

// The D3DX and shader compiler libraries; headless there is nothing to load
// and LoadD3DX gives 1.
int LoadD3DX();
void UnloadD3DX();
bool D3DXLoaded();

// True when video-memory textures cannot be locked (glyph cells then go
// through a system-memory copy).
bool ExtendedDevice();

// The created device's capabilities in the record the options module reads
// (LogDeviceCaps); false (and zeros) without a device.
bool GetDeviceCaps(GraphicsDeviceCaps* caps);
// Whether the selected adapter can draw with the number of samples.
bool CheckDeviceMultiSampleType(int samples);

// ---- Per-frame figures ----
struct FrameStats {
    int drawCalls;
    int triangles;
    int points;
    int clears;
    int scenes;
    int stateChanges;  // render and sampler states written to the device
};
const FrameStats& CurrentFrameStats();
const FrameStats& LastFrameStats();
// Counts one draw into the frame's figures and hands it to the device.
void SubmitDraw(const plat::GfxDrawCall& call);

// ---- Engine drawing values ----
extern float LodDistanceScale;  // 1.0, 0.1 while mirror and map views draw
extern int PrelitColourSet;     // 0 lit, 1 shadowed
extern uint32_t EnvironmentTextureFactor;
extern int PixelShaderOverride;  // a pixel shader table row that wins, 0 none

struct RendererLightConstantsRecord {
    float lightColour[4];  // 0..1, fourth 0
    float sunDirection[3];
};
extern RendererLightConstantsRecord RendererLightConstants;

// Shaders compiled from source; released ones are compiled again at next
// use. Headless there is no compiler: the count only follows the requests.
void MarkShaderCompiled();
int CompiledShaderCount();
void ReleaseShaders();
