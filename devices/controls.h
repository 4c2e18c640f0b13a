#pragma once
// Controllers and controls: the controllers found, the assignment of keys,
// controller buttons and axes to the program's control functions, the axis
// values the car is driven with, the controller profile and keyboard
// steering files, force feedback, and the tyre curves built at start-up.
// Controllers are read through the installed plat::InputBackend.
#include <cstdint>

#include "shell/services.h"

// ---- Control functions and assignments ----------------------------------------

constexpr int CONTROL_FUNCTIONS = 61;  // 0..36 named, 37..48 CTRL + F1..F12, 49..60 ALT + F1..F12
constexpr int NAMED_CONTROL_FUNCTIONS = 37;
constexpr int AXIS_FUNCTIONS = 11;
constexpr int KEY_CODES = 262;  // key states 0..261 (program codes above 255)

enum ControlFunction : int {
    CF_STEER_LEFT = 0,
    CF_STEER_RIGHT,
    CF_STEER_FAST,
    CF_STEER_SLOW,
    CF_ACCELERATE,
    CF_BRAKE,
    CF_SHIFT_UP,
    CF_SHIFT_DOWN,
    CF_CLUTCH,
    CF_HANDBRAKE,
    CF_LEFT_VIEW,
    CF_RIGHT_VIEW,
    CF_REAR_VIEW,
    CF_HORN,
    CF_FLASH,
    CF_RESET_CAR,
    CF_SPEED_LIMITER,
    CF_TRACTION_CONTROL,
    CF_IGNITION,
    CF_ZOOM_IN,
    CF_ZOOM_OUT,
    CF_VR_CLICK,
    CF_ESCAPE,
    CF_VIRTUAL_KEYBOARD,
    CF_TALK,
    CF_UP_ARROW,
    CF_DOWN_ARROW,
    CF_LEFT_ARROW,
    CF_RIGHT_ARROW,
    CF_REVERSE,
    CF_FIRST,
    CF_SECOND,
    CF_THIRD,
    CF_FOURTH,
    CF_FIFTH,
    CF_SIXTH,
    CF_SEVENTH,
    CF_CTRL_F1 = 37,
    CF_ALT_F1 = 49
};

enum AxisFunction : int {
    AF_STEER = 0,
    AF_COMBINED,
    AF_THROTTLE,
    AF_BRAKE,
    AF_LOOK_HEADING,
    AF_LOOK_PITCH,
    AF_LOOK_ROLL,
    AF_CLUTCH,
    AF_HANDBRAKE,
    AF_SHIFTER_X,
    AF_SHIFTER_Y
};

constexpr int AXIS_NONE = -1;
constexpr int AXIS_MOUSE_Y = -2;
constexpr int AXIS_MOUSE_X = -3;

struct AxisAssignment {
    int16_t axis;     // -1 none, -3 mouse X, -2 mouse Y, 0 and up: controller x 8 + axis kind
    int16_t invert;   // 0 or 1
    int16_t minimum;  // range, default -1000
    int16_t maximum;  // default 1000
};
static_assert(sizeof(AxisAssignment) == 8);

struct ButtonPair {
    int16_t button;  // controller button (controller x 96 + button), -1 none
    int16_t key;     // key code, -1 none
};
static_assert(sizeof(ButtonPair) == 4);

struct ControllerProfile {
    float wheelTurn;          // degrees of the wheel's full turn, default 90
    uint8_t pedalInput;       // 0 combined, 1 separate, 2 buttons; default 0
    uint8_t clutchInput;      // 0 axis, 1 button; default 1
    uint8_t handbrakeInput;   // 0 axis, 1 button; default 1
    uint8_t mouseXScale;      // tenths: 10..200 for 1.0..20.0
    uint8_t mouseYScale;
    uint8_t forceFeedback;    // 0 or 1
    uint8_t removeDeadzones;  // 0 or 1
    uint8_t pad;
    AxisAssignment axes[AXIS_FUNCTIONS];
    ButtonPair buttons[CONTROL_FUNCTIONS];
};
extern ControllerProfile Controls;
constexpr int MOUSE_SCALE_MIN = 10;   // 1.0
constexpr int MOUSE_SCALE_MAX = 200;  // 20.0

const char* ControlFunctionName(int function);  // "Steer Left" .., "CTRL + F1" ..
const char* AxisFunctionName(int function);     // "Steer" ..
// Key codes that may be assigned: 0..5, space, digits, letters, 256..261.
bool IsAssignableKey(int code);
// Functions whose key is fixed ("SPACE", "ESC", "BKSP", "T", the arrows).
bool HasFixedKey(int function);

// Each sets the function's input (-1 none) and removes it from every other
// function. False (and nothing changed) for a function or input out of range.
bool AssignKey(int function, int key);
bool AssignControllerButton(int function, int button);
bool AssignAxis(int function, int axis);  // re-creates force feedback for functions 0, 9, 10

void SetDefaultControls();
// Puts the fixed keys of functions 21..28 into a profile.
void ApplyFixedKeys(ControllerProfile* profile);

// The profile file "data\\misc\\<name>.con". Load: false (profile unchanged,
// message shown) when the file is missing or bad. Save: false when it cannot
// be written.
bool LoadControls(const char* name);
bool SaveControls(const char* name);

// ---- Keyboard and mouse steering ----------------------------------------------

struct KeyboardSteering {
    uint8_t keyboardSteer;  // "Steer KB ": steer with keys rather than the mouse
    uint8_t pad[3];
    float steerRate;          // "KB Steer Rate " 0..1
    float returnRate;         // "KB Return Rate " 0..1
    float fastMul;            // "KB Fast Mul " 1..3
    float slowMul;            // "KB Slow Mul " 0..1
    float mouseNonLinear;     // "Mouse Non Linear " 0..1
    ButtonPair steerKeys[4];  // the assignments of functions 0..3
};
extern KeyboardSteering KbSteering;

// The files "data\\misc\\<name>.kbs" of the keyboard and mouse steering
// settings with the assignments of functions 0..3; 0 on failure.
int LoadKbsFile(const char* name);
int SaveKbsFile(const char* name);

// ---- Controllers -------------------------------------------------------------------

constexpr int MAX_CONTROLLERS = 5;
constexpr int CONTROLLER_AXES = 8;
constexpr int CONTROLLER_BUTTONS = 96;
constexpr int BUTTON_STATES = MAX_CONTROLLERS * CONTROLLER_BUTTONS;  // 480

struct ControllerRecord {
    uint8_t guid[16];
    char name[64];
    uint8_t type;  // 0 wheel, 1 first person controller, 2 gamepad, 3 joystick
    uint8_t hasForce;
    uint8_t axisMask;
    uint8_t pad;
    int32_t buttonCount;
    int32_t backendIndex;  // the controller's index at the input back-end
    uint8_t reserved[12];
};
static_assert(sizeof(ControllerRecord) == 104);

struct ControllerListState {
    int32_t count;  // controllers listed
    ControllerRecord controllers[MAX_CONTROLLERS];
    int32_t othersLeftOut;                            // found but left out by "Control GUID "
    int16_t axes[MAX_CONTROLLERS * CONTROLLER_AXES];  // -1000..1000
    uint8_t buttons[BUTTON_STATES];                   // 0x80 while down
    int32_t buttonCount;
    int32_t controlMode;                       // 0 mouse / keyboard, 1 wheel / joystick
    int32_t controlType;                       // option: 1 wheel
    float steer;                               // -1..1
    float throttle, brake, clutch, handbrake;  // 0..1
    float look[3];                             // axis functions 4..6, -1..1
    float shifter[2];                          // axis functions 9, 10, -1..1
    float wheelTurn;                           // degrees
    bool refreshRequested;
};
extern ControllerListState ControllerList;

// ControlMode (ControllerList.controlMode) and ClutchChoice
// (Controls.clutchInput) are declared with the shell's services.

// "Control GUID ": when not all zero, only that controller is used.
extern uint8_t ControlGuid[16];
// "Control Mode ": the mode without a controller, then with one.
extern int32_t ControlModeOption[2];
// The mouse axes, -1000..1000, written by the main window's mouse handling.
extern int32_t MouseAxis[2];
// Key states 0..261 (0x80 while down), written by the main window.
extern uint8_t KeyState[KEY_CODES];

// Mouse buttons (left, right, middle; 0x80 while down), written by the main
// window, and the pointer position it was last put at.
extern uint8_t MouseButtons[3];
extern int32_t MousePosition[2];
void ClearMouseButtons();
// Puts the pointer at x, y (client pixels). Without a desktop only the
// position is kept.
void SetMousePosition(int x, int y);

// The input layer's latch flag and its 32 latch bytes.
extern bool ButtonLatchFlag;
extern uint8_t ButtonLatches[32];
// When the latch flag is set, fills the latches with 0x80.
void ResetButtonLatches();

// Enumerates the controllers and picks the control mode; 0 success.
int InitControllers();
// Sets the flag that makes the main loop re-initialise the controllers.
void RequestControllerRefresh();
// Reads every listed controller and computes the axis function values.
void ReadControllerAxes();
// Events found by PollControllerButtons for the main loop to act on.
enum ControllerButtonEvent : unsigned {
    BUTTON_EVENT_ESCAPE = 1,      // the Escape function's button went down
    BUTTON_EVENT_CLICK_DOWN = 2,  // the VR Click function's button went down
    BUTTON_EVENT_CLICK_UP = 4
};
unsigned PollControllerButtons();
// True while the function's controller button is down or, with keys
// allowed, its key.
bool IsControlPressed(int function, bool keysAllowed);

struct LookAxesState {
    bool assigned[3];
    float value[3];
};
LookAxesState LookAxes();

// ---- Force feedback ---------------------------------------------------------------

// Releases and re-creates the steering force for the controller of the steer
// axis (and a shifter force with gear shift mode 3 and both shifter axes on
// one controller). gearShiftMode -1 keeps the mode of the last call (0 at
// first). Result true when a steering force exists.
bool SetupForceFeedback(int gearShiftMode = -1);
// Sets the steering force, -1..1.
void SetSteerForce(float value);
// Zeroes the forces after 1000 ms without an update.
void ForceFeedbackWatchdog();
struct ForceFeedbackStateRec {
    int32_t steerController;    // listed controller with the steering force, -1 none
    int32_t shifterController;  // -1 none
    float force;
    uint32_t lastUpdateMs;
    bool zeroed;  // the watchdog zeroed the force
};
extern ForceFeedbackStateRec ForceFeedbackState;
