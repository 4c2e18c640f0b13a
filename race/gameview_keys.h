#pragma once
// The keys and mouse of the game view: the owner screen of a running
// session passes every key to GameViewOnKey. The keys change the view and
// the viewed car, pause and step replays, change the replay speed, toggle
// displays and adjust settings. GameViewKeys is the part of the game view
// that the keys read and change; what a key asks of other screens (the
// escape menu, the options, the layout editor, a replay save, a race
// request) is left in it as a request for the game view's frame to carry out.
#include <cstdint>

// Key codes as the window hands them to screens: Windows virtual-key codes
// below 256, the program's codes above (the same values as the shell's).
enum GameViewKey : int {
    GV_KEY_TAB = 9,
    GV_KEY_ENTER = 13,
    GV_KEY_ESC = 27,
    GV_KEY_SPACE = 32,
    GV_KEY_NUMPAD0 = 96,
    GV_KEY_NUMPAD9 = 105,
    GV_KEY_SUBTRACT = 109,
    GV_KEY_MINUS = 189,
    GV_KEY_COMMA = 188,
    GV_KEY_PERIOD = 190,
    GV_KEY_UP = 256,
    GV_KEY_DOWN = 257,
    GV_KEY_RIGHT = 258,
    GV_KEY_LEFT = 259,
    GV_KEY_PAGE_UP = 260,
    GV_KEY_PAGE_DOWN = 261,
    GV_KEY_DELETE = 262,
    GV_KEY_INSERT = 263,
    GV_KEY_HOME = 264,
    GV_KEY_END = 265,
    GV_KEY_F1 = 267,
    GV_KEY_F2 = 268,
    GV_KEY_F3 = 269,
};

constexpr int VIEW_MODES = 5;  // 0 follow, 1 high, 2 track camera, 3 driver, 4 custom
constexpr int VIEW_MODE_FOLLOW = 0, VIEW_MODE_DRIVER = 3, VIEW_MODE_CUSTOM = 4;
constexpr int RESULTS_SCROLL_STEP = 4;
constexpr int RESULTS_SCROLL_MAX = 28;
constexpr float SIM_SPEED_MIN = 0.125f;
constexpr float SIM_SPEED_DOUBLE_LIMIT = 31.9f;  // no doubling from here up
constexpr float FF_STRENGTH_STEP = 5.0f;
constexpr float FF_STRENGTH_LIMIT = 200.0f;
constexpr int HORN_TYPES = 5;
constexpr uint32_t RACE_REQUEST_GUARD_MS = 1000;
constexpr int REPLAY_STEP_BIG = 100;          // "," and "." with Shift
constexpr uint8_t MSG_POSITION_REQUEST = 64;  // the game packet of the "-" key
constexpr uint8_t RACE_ACTION_PACKET = 17;    // {17, action, value, reason}

// What a key asked of the game view's frame.
enum GameViewRequest : int32_t {
    GV_REQUEST_NONE = 0,
    GV_REQUEST_ESCAPE_MENU,  // requestValue: the menu variant 0..3
    GV_REQUEST_OPTIONS,
    GV_REQUEST_LAYOUT_EDITOR,
    GV_REQUEST_LEAVE,
    GV_REQUEST_RESTART_REPLAY,
    GV_REQUEST_REPLAY_LAST_SESSION,
    GV_REQUEST_SAVE_REPLAY,  // requestValue 1 single-player, 2 multiplayer
    GV_REQUEST_PANEL_KEY,    // requestValue: the key for the pit or settings panel
    GV_REQUEST_CANCEL_VOTE,
    GV_REQUEST_DEFAULT_VIEW,           // the view mode the options choose
    GV_REQUEST_CLEAR_BUTTONS,          // the remote control buttons: value 0 local programs, 1 the host's
    GV_REQUEST_CANCEL_SESSION_ACTION,  // the host's pending session action or vote
    GV_REQUEST_SEND_SETTINGS,          // the local player's settings go to the host
};

struct GameViewKeys {
    // The session (set by the game view)
    bool replayPlayback;   // a replay plays back (single-player or multiplayer)
    bool mprPlayback;      // a multiplayer replay plays back
    bool replayViewer;     // the view plays a replay of its own (the replays screen's viewer)
    bool liveMultiplayer;  // a live multiplayer session
    bool host;             // this side hosts it
    bool lesson;           // a training lesson
    bool dedicatedHost;
    bool forceCockpit;  // the session forces the cockpit view on the own car
    bool hotLapping;
    bool editorOpen;     // the layout editor is open over the view
    bool seekRunning;    // a replay seek runs
    bool ownCarFormula;  // the own car is of a formula class
    bool recording;      // a replay is being recorded
    uint32_t stepsRun;
    int32_t ownSlot;          // the own car's slot, -1 none
    bool controllerSteering;  // a controller steers (else the keyboard or mouse)
    bool automaticJoinPending;
    bool sessionActionPending;  // on the host: a session action or vote waits
    int32_t lookMode;           // 3 and up: mouse look
    // What the keys change
    int32_t viewMode;
    int32_t viewedSlot;  // -1 none
    bool paused;
    int32_t hudMode;     // 0 off, 1 normal, 2 large
    int32_t hudOverlay;  // 0 none, 1, 2
    bool forceDisplay;  // the car drawing shows the wheels' forces (F)
    int32_t customMirror;  // 0 off, 1 real, 2 virtual
    bool customViewChanged;
    int32_t hornType;  // 0..4
    uint8_t oneShotA, oneShotB;
    int32_t positionState;  // the last state of the position-update request
    int32_t seekSteps;      // steps a seek was asked to move (backwards negative)
    int32_t seekResult;     // the result a cancelled seek finished with (0 none)
    bool clickInView;
    bool cursorVisible;
    bool cursorToDefault;  // a right click asked for the cursor at its default place
    bool replayBarDrag;
    // The mouse cursor: seen in the window since it last left or was
    // hidden (moved), where it was seen (client pixels), and the time left
    // before a resting cursor hides and before the replay bar goes (ms).
    bool cursorMoved;
    int32_t cursorX, cursorY;
    int32_t cursorCountdownMs, replayBarCountdownMs;
    // Gears (the profile's values while the view runs)
    int32_t shifterMode;  // controller: 0 auto, 1 sequential, 2 shifter
    bool autoGearShift;   // keyboard and mouse
    // The track camera's pan and zoom (view mode 2)
    float tvPan;   // radians, -pi/2..pi/2
    float tvZoom;  // 1..3
    struct Ramp {
        float from, to, elapsed, duration;
    } panRamp, zoomRamp;
    float viewScale;
    int16_t cameraPan;  // 16-bit angle
    // Requests for the frame
    int32_t request;  // GameViewRequest
    int32_t requestValue;
    int32_t raceRequest;  // the last race request 1..6 (0 none)
    uint32_t raceRequestMs;
    bool raceRequestMade;
    int32_t invalidKeys;  // invalid-key sounds played
};

// Whether the racing line is drawn (all views).
extern int32_t RacingLineShown;

// A view of nothing: follow view, no car viewed, HUD mode 1.
void ResetGameViewKeys(GameViewKeys* view);

// Handles one key; shift is whether the Shift key is held.
void GameViewOnKey(GameViewKeys* view, int key, bool shift);
// A mouse event that no button of the frame took: bit 0 left, bit 1 right
// pressed.
void GameViewOnMouse(GameViewKeys* view, int pressedButtons);
// With the options screen over the view, the few keys it lets through.
void GameViewForwardKey(GameViewKeys* view, int key, bool shift);

void CycleViewMode(GameViewKeys* view, bool backwards);
void CycleViewedCar(GameViewKeys* view, bool backwards);
// The arrows held with Ctrl steer the track camera; called by the frame
// in view mode 2. fovDegrees is the current track camera's field of view
// (0 without a camera), layoutScale the chosen camera layout's scale (0
// when none is chosen); delaySeconds the "Camera Delay " option.
struct TvCameraKeys {
    bool ctrl, left, right, up, down;
};
void UpdateTvCameraPanZoom(GameViewKeys* view, float elapsedSeconds, const TvCameraKeys& keys,
                           float fovDegrees, float layoutScale, float delaySeconds);

// The mouse cursor of a frame: hidden while driving, shown over the bottom
// of the window (the replay bar) and while the mouse moves in a replay,
// hidden again once it has rested for the show time; shown wherever a
// screen or the player list wants it, and outside the window.
constexpr int32_t CURSOR_SHOW_MS = 1500;
struct MouseCursorInputs {
    bool replay;            // a replay plays back
    bool startHold;         // the start hold (the replay bar shows through it)
    bool menuTakesCursor;   // a screen open over the view takes the cursor
    bool inWindow;          // the mouse is over a client area of nonzero size
    int32_t x, y, height;   // client pixels
    bool wanted;            // the player list shows, or a lesson screen is up
    bool showMouse;         // the show-mouse option (Shift+Z)
    uint32_t frameTimeMs;
};
// Result: the cursor is hidden this frame (cursorVisible holds the opposite).
bool UpdateMouseCursor(GameViewKeys* view, const MouseCursorInputs& in);

// Where the layout editor's free camera starts: over the viewed car, or
// over the track's first start position without one (the caller gives
// that place: x, y, ground height in metres, heading in radians).
struct FreeCameraStart {
    float x, y, z;    // metres
    int16_t heading;  // 16-bit angle
};
constexpr float FREE_CAMERA_HEIGHT_M = 1.5f;  // above the place, about eye height
// Refused (false) on a dedicated host, without graphics or when the
// interface mode is not 2; else sets the view's editor flag, fills *start
// and leaves the request to open the editor's screen.
bool OpenLayoutEditor(GameViewKeys* view, bool graphics, int interfaceMode, const float place[3],
                      float heading, FreeCameraStart* start);

// Race requests 1 join, 2 pits, 3 spectate, 4 restart, 5 qualify, 6 end;
// guarded refuses a second request within RACE_REQUEST_GUARD_MS. Result
// false when refused.
bool RaceKeyAction(GameViewKeys* view, int action, bool guarded);
