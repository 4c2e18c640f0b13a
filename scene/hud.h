#pragma once
// The on-screen display (HUD): everything drawn over the 3D view of a
// running session, last in every game view frame: the top line (a short
// message, the frame rate or the clock), the race status line, the timing
// panel, the position list or the results table, the small track map, the
// virtual start lights, the 2D clocks and gauges, the in-race information
// panels, the replay bar and the logo. Hud::Draw decides what shows, where
// and in which order; the elements are drawn by scene/hud_*.cpp and
// scene/dashboard.cpp. The HUD also owns the top message slot, through
// which any part of the program gives the driver a short notice.
//
// Positions are interface units: x -1 (left) .. 1 (right), y -1 (top) .. 1
// (bottom). Texts go through the text batches (shell/textdraw.h), cells and
// buttons through the frame's button list (shell/buttons.h).
#include <cstdint>

#include "base/types.h"

class Car;
struct MouseEvent;
struct ScreenProcess;
struct TextureHandle;

// ---- Display settings ---------------------------------------------------------------

// 1 full display; 0 reduced (no lists, map, gauges or panels); 2 only the
// logo (and the replay bar while a seek runs).
extern int32_t HudMode;
// The information panel of F9 to F12: 0 none, 1 and 2 the wheel panels, 3
// live settings, 4 pit instructions.
extern int32_t HudInfoPanel;
// 0 "no", 1 "auto", 2 "yes": the results table replaces the position list
// once the session has results.
extern int32_t ShowResults;
// The right edge left free for the replay bar (1.0 at each frame with a 3D
// scene; the pedals and the position list lower it).
extern float HudRightEdge;
// Frames drawn for a headset: the HUD keeps within x -0.75 .. 0.75.
extern bool StereoHud;
// The options screen's open tab (1..9), 0 while it is closed; the options
// screen sets it (screens/options.h).
extern int32_t OptionsOpenTab;
// A text overlay of the interface is up (no car panels under it).
extern bool HudTextOverlay;
// "car code" and "skin name" of a skin download in progress, or empty.
extern char HudSkinDownloadCar[8], HudSkinDownloadName[32];
// A button of a remote control program covers the top left corner.
extern bool HudExternalButtonInCorner;
// The frame-time graph mode (2: drawn over the HUD).
extern int32_t HudFrameGraphMode;

// Interface colours of the HUD.
constexpr uint32_t HUD_WHITE = 0xFFFFFFFFu;
constexpr uint32_t HUD_ORANGE = 0xFFFF9614u;  // a time that has run out
constexpr uint32_t HUD_PANEL_BLUE = 0xFFA0A0F0u;  // titles and headings of the panels

// Options bits read here.
constexpr int32_t SCREEN_LOGO = 0x1;
// The 3D area loses an eighth of the window's height at the top and at the
// bottom; with the second bit also while the layout editor is open.
constexpr int32_t SCREEN_LETTERBOX = 0x4;
constexpr int32_t SCREEN_LETTERBOX_IN_EDITOR = 0x8;
constexpr int32_t SCREEN_PEDALS = 0x80;
constexpr int32_t SCREEN_ACCELEROMETER = 0x800;
constexpr int32_t SCREEN_POSITION_LIST = 0x1000;
constexpr int32_t SCREEN_OVERALL_TIMES = 0x2000;
constexpr int32_t SCREEN_DROP_SHADOWS = 0x4000;
constexpr int32_t SCREEN_CHECKPOINT_TEXT = 0x8000;
constexpr int32_t SCREEN_STEERING_GAUGE = 0x20000;
constexpr int32_t SCREEN_ROTATE_MAP = 0x40000;
constexpr int32_t OPTION_TWELVE_HOUR = 0x80;
constexpr int32_t OPTION_CLOCK_FOR_FPS = 0x100;
constexpr int32_t OPTION_FLAGS_IN_REDUCED = 0x8000;

// ---- The HUD record -------------------------------------------------------------------

struct HudMessage {
    char text[80];
    uint32_t notice;  // 0 a plain message (white), 1 a notice (red)
    int32_t queuedCodePage;
    int32_t codePage;
    int32_t remaining;  // ms; 0 the slot is empty
};

struct Hud {
    char oneFrameText[32];  // shown for one frame, then cleared
    char savingSkin[20];    // "Saving skin : %s" for one frame
    char lessonText[64];
    char queuedNotice[80];
    HudMessage message;
    uint32_t drawnFrame;  // the main loop's frame count when the top line was reached
    bool drawn;
    float steerInputA, steerInputB;  // asked and current steering angle (rad)
    float steeringLock;              // rad
    uint32_t highlightColour, blueFlagColour;
    int32_t blueFlagHold, yellowFlagHold;  // steps
    uint32_t holdStep;                     // race step the holds were last counted at
    int32_t viewedRow;                     // -1 none
    int32_t panel;                         // HudPanel: 0 none, 1 car diagrams, 2 sound editor
    uint32_t listsHidden;
    uint32_t replayBarShownFrame;  // frame count of the last drawn replay bar

    // A session (re)starts.
    static void Reset();
    static void SetLessonText(const char* text);
    static void SetMessageTimer(int32_t duration);
    // A notice for 4000 ms (2000 for the short one), or a system line of
    // the message list when the HUD was not drawn in this frame.
    static void ShowMessage(const char* text, const Colour* colour);
    static void ShowShortMessage(const char* text, const Colour* colour);
    // A notice that waits for the slot while another text shows (6000 ms,
    // red).
    static void ShowQueuedNotice(const char* text);
    // The HUD was drawn (reached its top line) in the current frame.
    static bool DrawnThisFrame();

    // The frame's HUD. The camera word is the custom view's draw kind; the
    // process owns the clickable rows; the handler is the replay bar's, or
    // none without a replay bar.
    using ReplayBarHandler = void (*)(ScreenProcess* owner, int mouseEvent, intptr_t value);
    static void Draw(Car* viewed, Car* own, int cameraWord, ScreenProcess* process, ReplayBarHandler replayBar);
    static void DrawMinimal(Car* viewed, ScreenProcess* process);
    static void DrawCarDiagrams(Car* car);

    // ---- The race status line (scene/hud_status.cpp)
    static void DrawStatusLine(Car* viewed);
    // 1 when it drew something or the line must stay empty.
    static int DrawSystemStatus(uint32_t colour);
    static void DrawSessionAction();
    static void DrawStatusDetail(const char* text, uint32_t colour);

    // ---- Timing, lists, labels (scene/hud_timing.cpp)
    static float DrawTimingPanel(Car* viewed, float scale);
    static void DrawPositionList(ScreenProcess* process, Car* viewed, int gaugeKind, float rightEdge);
    static void DrawResultsTable(Car* viewed, float top);
    static void PrepareNameLabel(Car* car, bool nearFlag);

    // ---- Panels (scene/hud_panels.cpp)
    static void DrawInfoPanel(Car* car, float scale, int clocksResult, bool pedalsFlag);
    static float DrawLogo();
};
extern Hud HudState;

// "CUSTOM" or "INVALID" by the world's route status; none otherwise.
const char* RouteStatusText();
// The status line's text and colour for the viewed car (tests read it
// back; Hud::DrawStatusLine draws it). Empty when the line stays empty.
struct StatusLineText {
    char line[128];
    uint32_t colour;
    bool latin;  // drawn in code page 0
    char detail[128];
    uint32_t detailColour;
};
void ComposeStatusLine(Car* viewed, StatusLineText* out);

// ---- The timing panel's rows, the position list's click -------------------------------

void PositionListClick(ScreenProcess* owner, int flags, intptr_t slotIndex);

// ---- Replay bar (scene/hud_replaybar.cpp) ---------------------------------------------

struct ReplayBarRecord {
    int32_t length;  // steps; drawn only when at least 1
    int32_t start;   // race step at which the replay starts
    int32_t target;  // the step under the pointer during a drag
    uint32_t dragging;
    uint32_t shown;
    char timeText[16];
    float barLeft;       // -0.8
    float rightReserve;  // 0.2
};
extern ReplayBarRecord ReplayBar;
void ReplayBarDraw(ScreenProcess* process, Hud::ReplayBarHandler handler);
void ReplayBarUpdateRange();
void ReplayBarTimeAtMouse();
// The progress bar's press handler.
void ReplayBarOnPress(ScreenProcess* owner, int pressCode, intptr_t value);
// Every mouse event while a drag runs: the right button cancels (1); the
// left button's release seeks (the seek's result); else nonzero.
int ReplayBarOnRelease(int leftDown, int rightDown);
int ReplayBarCancelDrag();
// The bar's buttons: 0 to the start (paused), 1 pause, 2 to the end
// (paused), 3 nothing, 4 next view, 5 next car (bit 1 of the flags:
// backwards).
void ReplayBarAction(ScreenProcess* owner, int flags, intptr_t action);

// ---- Pit instructions and live settings (scene/hud_pitpanel.cpp) ------------------------

extern int32_t InfoPanelSelection;
namespace PitPanel {
void Draw(Car* car);
void OnKey(Car* car, int key);
bool IsItemAvailable(const Car* car, int item);
}  // namespace PitPanel
namespace LiveSettings {
void Draw(Car* car);
void OnKey(Car* car, int key);
bool IsItemAvailable(const Car* car, int item);
// The gauge text of the selected live setting; nothing for another
// selection.
void FormatSelected(const Car* car, char* buffer, int size);
}  // namespace LiveSettings

// ---- Gauges and overlays (scene/hud_panels.cpp) ----------------------------------------

struct SteeringGaugeRecord {
    float inputA, inputB, lock;
};
void DrawPedalBars(float handbrake, float clutch, float brake, float throttle, float rightX, float bottomY);
void DrawSteeringGauge(const SteeringGaugeRecord& gauge, float y);
void DrawMirrorOverlay(TextureHandle* texture, float pitch);
void DrawDashboardOverlay(TextureHandle* texture);
// The g readout texts of the g box: "%.2f %c" and "%c %.2f" (the symbol
// page's direction glyphs).
void FormatGForce(float gx, float gy, char* lineX, char* lineY, int size);
// A soft round texture of the lamps ("LIGHT_ALP") and the start lights
// ("START_ALP"), made on first use.
TextureHandle* HudLampTexture(bool startLights);
// One texture handle over a render target (the mirror's), kept while the
// target is.
struct Texture;
TextureHandle* HudTargetHandle(Texture* target);

// The last split or lap time of a slot's car and whether it ended a lap;
// false when there is none yet.
struct PlayerSlot;
bool HudLastTime(const PlayerSlot* slot, uint32_t* time, bool* endedLap);

// The game view's frame draws it all (race/services.h: DrawGameDisplay).
