#include "devices/controls.h"

#include <cstring>

#include "base/debuglog.h"
#include "platform/clock.h"
#include "platform/input_dev.h"
#include "race/gameview.h"
#include "shell/window.h"

ControllerProfile Controls = {};
KeyboardSteering KbSteering = {1, {}, 0.5f, 0.5f, 2.0f, 0.5f, 0.0f, {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}};
ControllerListState ControllerList = {};
uint8_t ControlGuid[16] = {};
int32_t ControlModeOption[2] = {0, 1};
int32_t MouseAxis[2] = {0, 0};
uint8_t KeyState[KEY_CODES] = {};
uint8_t MouseButtons[3] = {};
int32_t MousePosition[2] = {};
bool ButtonLatchFlag = false;
uint8_t ButtonLatches[32] = {};
ForceFeedbackStateRec ForceFeedbackState = {-1, -1, 0.0f, 0, false};

namespace {

const char* const kFunctionNames[NAMED_CONTROL_FUNCTIONS] = {
    "Steer Left", "Steer Right", "Steer Fast", "Steer Slow", "Accelerate",    "Brake",
    "Shift Up",   "Shift Down",  "Clutch",     "Handbrake",  "Left View",     "Right View",
    "Rear View",  "Horn",        "Flash",      "Reset Car",  "Speed Limiter", "Traction Control",
    "Ignition",   "Zoom In",     "Zoom Out",   "VR Click",   "Escape",        "Virtual Keyboard",
    "Talk",       "Up Arrow",    "Down Arrow", "Left Arrow", "Right Arrow",   "Reverse",
    "First",      "Second",      "Third",      "Fourth",     "Fifth",         "Sixth",
    "Seventh"};
const char* const kFunctionKeyNames[24] = {"CTRL + F1",  "CTRL + F2",  "CTRL + F3", "CTRL + F4", "CTRL + F5",
                                           "CTRL + F6",  "CTRL + F7",  "CTRL + F8", "CTRL + F9", "CTRL + F10",
                                           "CTRL + F11", "CTRL + F12", "ALT + F1",  "ALT + F2",  "ALT + F3",
                                           "ALT + F4",   "ALT + F5",   "ALT + F6",  "ALT + F7",  "ALT + F8",
                                           "ALT + F9",   "ALT + F10",  "ALT + F11", "ALT + F12"};
const char* const kAxisNames[AXIS_FUNCTIONS] = {
    "Steer",        "Thr / Brk Combined", "Throttle",          "Brake",
    "Look Heading", "Look Pitch",         "Look Roll",         "Clutch",
    "Handbrake",    "Shifter Left-Right", "Shifter Front-Back"};

// Fixed keys: "SPACE", "ESC", "BKSP", "T" and the four arrows.
constexpr int16_t kFixedKeys[8] = {32, 27, 8, 'T', 38, 40, 37, 39};

uint8_t g_lastButtons[BUTTON_STATES];

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// An assigned axis's value mapped through its range to 0..1; false when the
// axis is not assigned or does not exist.
bool AxisUnit(const AxisAssignment& a, float* out) {
    int raw;
    if (a.axis == AXIS_MOUSE_X) {
        raw = MouseAxis[0];
    } else if (a.axis == AXIS_MOUSE_Y) {
        raw = MouseAxis[1];
    } else if (a.axis >= 0 && a.axis < MAX_CONTROLLERS * CONTROLLER_AXES &&
               a.axis / CONTROLLER_AXES < ControllerList.count) {
        raw = ControllerList.axes[a.axis];
    } else {
        return false;
    }
    if (a.invert) raw = -raw;
    int lo = a.minimum, hi = a.maximum;
    if (hi <= lo) {  // a range the editor cannot make: take the default one
        lo = -1000;
        hi = 1000;
    }
    float v = float(raw - lo) / float(hi - lo);
    *out = Clamp(v, 0.0f, 1.0f);
    return true;
}

}  // namespace

const char* ControlFunctionName(int function) {
    if (function < 0 || function >= CONTROL_FUNCTIONS) return "";
    if (function < NAMED_CONTROL_FUNCTIONS) return kFunctionNames[function];
    return kFunctionKeyNames[function - NAMED_CONTROL_FUNCTIONS];
}

const char* AxisFunctionName(int function) {
    return function >= 0 && function < AXIS_FUNCTIONS ? kAxisNames[function] : "";
}

bool IsAssignableKey(int code) {
    return (code >= 0 && code < 6) || code == ' ' || (code >= '0' && code <= '9') ||
           (code >= 'A' && code <= 'Z') || (code >= 256 && code <= 261);
}

bool HasFixedKey(int function) { return function >= CF_VR_CLICK && function <= CF_RIGHT_ARROW; }

bool AssignKey(int function, int key) {
    if (function < 0 || function >= CONTROL_FUNCTIONS || HasFixedKey(function)) return false;
    if (key != -1 && !IsAssignableKey(key)) return false;
    if (key != -1)
        for (int f = 0; f < CONTROL_FUNCTIONS; ++f)
            if (!HasFixedKey(f) && Controls.buttons[f].key == key) Controls.buttons[f].key = -1;
    Controls.buttons[function].key = int16_t(key);
    return true;
}

bool AssignControllerButton(int function, int button) {
    if (function < 0 || function >= CONTROL_FUNCTIONS || button < -1 || button >= BUTTON_STATES) return false;
    if (button != -1)
        for (ButtonPair& p : Controls.buttons)
            if (p.button == button) p.button = -1;
    Controls.buttons[function].button = int16_t(button);
    return true;
}

bool AssignAxis(int function, int axis) {
    if (function < 0 || function >= AXIS_FUNCTIONS) return false;
    if (axis < AXIS_MOUSE_X || axis >= MAX_CONTROLLERS * CONTROLLER_AXES) return false;
    if (axis != AXIS_NONE)
        for (AxisAssignment& a : Controls.axes)
            if (a.axis == axis) a.axis = AXIS_NONE;
    Controls.axes[function].axis = int16_t(axis);
    if (function == AF_STEER || function == AF_SHIFTER_X || function == AF_SHIFTER_Y) SetupForceFeedback();
    return true;
}

void ApplyFixedKeys(ControllerProfile* profile) {
    for (int f = CF_VR_CLICK; f <= CF_RIGHT_ARROW; ++f) profile->buttons[f].key = kFixedKeys[f - CF_VR_CLICK];
}

void SetDefaultControls() {
    std::memset(&Controls, 0, sizeof Controls);
    Controls.wheelTurn = 90.0f;
    Controls.pedalInput = 0;
    Controls.clutchInput = 1;
    Controls.handbrakeInput = 1;
    Controls.mouseXScale = 10;
    Controls.mouseYScale = 10;
    Controls.forceFeedback = 1;
    Controls.removeDeadzones = 0;
    for (AxisAssignment& a : Controls.axes) a = AxisAssignment{AXIS_NONE, 0, -1000, 1000};
    Controls.axes[AF_STEER].axis = 0;     // first controller's x
    Controls.axes[AF_COMBINED].axis = 1;  // its y
    for (ButtonPair& p : Controls.buttons) p = ButtonPair{-1, -1};
    struct Default {
        int function;
        int key;
    };
    // The arrows drive (the window holds them at their program codes 256
    // up, right 258, down 257, left 259).
    static const Default kKeys[] = {{CF_STEER_LEFT, 259},    {CF_STEER_RIGHT, 258},
                                    {CF_ACCELERATE, 256},    {CF_BRAKE, 257},
                                    {CF_SHIFT_UP, 'A'},      {CF_SHIFT_DOWN, 'Z'},
                                    {CF_CLUTCH, 'C'},        {CF_HANDBRAKE, 'X'},
                                    {CF_LEFT_VIEW, '1'},     {CF_RIGHT_VIEW, '2'},
                                    {CF_REAR_VIEW, '3'},     {CF_HORN, 'H'},
                                    {CF_FLASH, 'F'},         {CF_RESET_CAR, 'R'},
                                    {CF_SPEED_LIMITER, 'L'}, {CF_TRACTION_CONTROL, 'K'},
                                    {CF_IGNITION, 'I'},      {CF_ZOOM_IN, 'Q'},
                                    {CF_ZOOM_OUT, 'W'}};
    for (const Default& d : kKeys) Controls.buttons[d.function].key = int16_t(d.key);
    ApplyFixedKeys(&Controls);
    // Wheel buttons: the first two paddles shift.
    Controls.buttons[CF_SHIFT_UP].button = 0;
    Controls.buttons[CF_SHIFT_DOWN].button = 1;
}

// ---- Controllers -------------------------------------------------------------------

void ClearMouseButtons() { std::memset(MouseButtons, 0, sizeof MouseButtons); }

void SetMousePosition(int x, int y) {
    MousePosition[0] = x;
    MousePosition[1] = y;
}

void ResetButtonLatches() {
    if (ButtonLatchFlag) std::memset(ButtonLatches, 0x80, sizeof ButtonLatches);
}

int InitControllers() {
    plat::InputBackend* in = plat::GetInputBackend();
    plat::ControllerDesc found[16];
    int n = in->Enumerate(found, 16);
    if (n < 0) n = 0;
    if (n > 16) n = 16;
    ControllerListState& L = ControllerList;
    L.count = 0;
    L.othersLeftOut = 0;
    L.buttonCount = 0;
    L.refreshRequested = false;
    std::memset(L.axes, 0, sizeof L.axes);
    std::memset(L.buttons, 0, sizeof L.buttons);
    std::memset(g_lastButtons, 0, sizeof g_lastButtons);
    static const uint8_t kZero[16] = {};
    bool onlyChosen = std::memcmp(ControlGuid, kZero, 16) != 0;
    bool chosenFound = false;
    for (int i = 0; i < n && onlyChosen; ++i) chosenFound |= std::memcmp(found[i].guid, ControlGuid, 16) == 0;
    for (int i = 0; i < n; ++i) {
        if (chosenFound && std::memcmp(found[i].guid, ControlGuid, 16) != 0) {
            ++L.othersLeftOut;
            continue;
        }
        if (L.count >= MAX_CONTROLLERS) break;
        ControllerRecord& r = L.controllers[L.count];
        std::memset(&r, 0, sizeof r);
        std::memcpy(r.guid, found[i].guid, 16);
        std::memcpy(r.name, found[i].name, sizeof r.name);
        r.name[sizeof r.name - 1] = 0;
        r.type = found[i].type <= 3 ? found[i].type : 3;
        r.hasForce = found[i].hasForce ? 1 : 0;
        r.axisMask = found[i].axisMask;
        int buttons = found[i].buttonCount;
        r.buttonCount = buttons < 0 ? 0 : (buttons > CONTROLLER_BUTTONS ? CONTROLLER_BUTTONS : buttons);
        r.backendIndex = i;
        L.buttonCount = L.count * CONTROLLER_BUTTONS + r.buttonCount;
        ++L.count;
    }
    L.controlMode = ControlModeOption[L.count > 0 ? 1 : 0] ? 1 : 0;
    if (L.count == 0) L.controlMode = 0;  // no controller: keyboard and mouse whatever the option says
    SteeringInputMode = L.controlMode;    // the cars are steered the way the mode says
    L.wheelTurn = Controls.wheelTurn;
    LogF("Controllers : %d found", L.count);
    return 0;
}

void RequestControllerRefresh() { ControllerList.refreshRequested = true; }

int ControlMode() { return ControllerList.controlMode; }
int ClutchChoice() { return Controls.clutchInput; }

void ReadControllerAxes() {
    // The keys and mouse buttons held in the main window (their codes and
    // the pseudo codes 1..5 of the mouse) are the controls' key states.
    for (int k = 0; k < KEY_CODES && k < KEY_HELD_SIZE; ++k) KeyState[k] = KeyHeld[k] ? 0x80 : 0;
    ControllerListState& L = ControllerList;
    plat::InputBackend* in = plat::GetInputBackend();
    for (int c = 0; c < L.count; ++c) {
        plat::ControllerReading r;
        if (!in->Read(L.controllers[c].backendIndex, &r)) {
            // Unplugged: its axes rest at the centre and its buttons are up.
            std::memset(L.axes + c * CONTROLLER_AXES, 0, sizeof(int16_t) * CONTROLLER_AXES);
            std::memset(L.buttons + c * CONTROLLER_BUTTONS, 0, CONTROLLER_BUTTONS);
            continue;
        }
        for (int k = 0; k < CONTROLLER_AXES; ++k)
            L.axes[c * CONTROLLER_AXES + k] = int16_t(Clamp(float(r.axes[k]), -1000.0f, 1000.0f));
        for (int b = 0; b < CONTROLLER_BUTTONS; ++b)
            L.buttons[c * CONTROLLER_BUTTONS + b] =
                b < L.controllers[c].buttonCount && (r.buttons[b] & 0x80) ? 0x80 : 0;
    }
    float v;
    L.steer = AxisUnit(Controls.axes[AF_STEER], &v) ? v * 2.0f - 1.0f : 0.0f;
    L.throttle = L.brake = 0.0f;
    if (Controls.pedalInput == 0) {
        // One axis for both pedals: the lower half brakes, the upper half accelerates.
        if (AxisUnit(Controls.axes[AF_COMBINED], &v)) {
            float c = v * 2.0f - 1.0f;
            L.throttle = c > 0.0f ? c : 0.0f;
            L.brake = c < 0.0f ? -c : 0.0f;
        }
    } else if (Controls.pedalInput == 1) {
        if (AxisUnit(Controls.axes[AF_THROTTLE], &v)) L.throttle = v;
        if (AxisUnit(Controls.axes[AF_BRAKE], &v)) L.brake = v;
    }
    L.clutch = Controls.clutchInput == 0 && AxisUnit(Controls.axes[AF_CLUTCH], &v) ? v : 0.0f;
    L.handbrake = Controls.handbrakeInput == 0 && AxisUnit(Controls.axes[AF_HANDBRAKE], &v) ? v : 0.0f;
    for (int i = 0; i < 3; ++i)
        L.look[i] = AxisUnit(Controls.axes[AF_LOOK_HEADING + i], &v) ? v * 2.0f - 1.0f : 0.0f;
    for (int i = 0; i < 2; ++i)
        L.shifter[i] = AxisUnit(Controls.axes[AF_SHIFTER_X + i], &v) ? v * 2.0f - 1.0f : 0.0f;
    L.wheelTurn = Controls.wheelTurn;
}

unsigned PollControllerButtons() {
    unsigned events = 0;
    auto edge = [](int function, bool* down, bool* up) {
        int b = Controls.buttons[function].button;
        *down = *up = false;
        if (b < 0 || b >= BUTTON_STATES) return;
        bool now = ControllerList.buttons[b] & 0x80, before = g_lastButtons[b] & 0x80;
        *down = now && !before;
        *up = !now && before;
    };
    bool down, up;
    edge(CF_ESCAPE, &down, &up);
    if (down) events |= BUTTON_EVENT_ESCAPE;
    edge(CF_VR_CLICK, &down, &up);
    if (down) events |= BUTTON_EVENT_CLICK_DOWN;
    if (up) events |= BUTTON_EVENT_CLICK_UP;
    std::memcpy(g_lastButtons, ControllerList.buttons, sizeof g_lastButtons);
    return events;
}

bool IsControlPressed(int function, bool keysAllowed) {
    if (function < 0 || function >= CONTROL_FUNCTIONS) return false;
    const ButtonPair& p = Controls.buttons[function];
    if (p.button >= 0 && p.button < BUTTON_STATES && (ControllerList.buttons[p.button] & 0x80)) return true;
    return keysAllowed && p.key >= 0 && p.key < KEY_CODES && (KeyState[p.key] & 0x80);
}

LookAxesState LookAxes() {
    LookAxesState s{};
    for (int i = 0; i < 3; ++i) {
        s.assigned[i] = Controls.axes[AF_LOOK_HEADING + i].axis != AXIS_NONE;
        s.value[i] = ControllerList.look[i];
    }
    return s;
}

// ---- Force feedback ---------------------------------------------------------------

bool SetupForceFeedback(int gearShiftMode) {
    static int lastMode = 0;
    if (gearShiftMode < 0) gearShiftMode = lastMode;
    lastMode = gearShiftMode;
    plat::InputBackend* in = plat::GetInputBackend();
    ForceFeedbackStateRec& F = ForceFeedbackState;
    if (F.steerController >= 0 && F.steerController < ControllerList.count)
        in->SetSteerForce(ControllerList.controllers[F.steerController].backendIndex, 0.0f);
    F.steerController = -1;
    F.shifterController = -1;
    F.force = 0.0f;
    F.zeroed = false;
    F.lastUpdateMs = plat::TimeMs();
    if (!Controls.forceFeedback) return false;
    int axis = Controls.axes[AF_STEER].axis;
    if (axis >= 0) {
        int c = axis / CONTROLLER_AXES;
        if (c < ControllerList.count && ControllerList.controllers[c].hasForce) F.steerController = c;
    }
    int sx = Controls.axes[AF_SHIFTER_X].axis, sy = Controls.axes[AF_SHIFTER_Y].axis;
    if (gearShiftMode == 3 && sx >= 0 && sy >= 0 && sx / CONTROLLER_AXES == sy / CONTROLLER_AXES) {
        int c = sx / CONTROLLER_AXES;
        if (c < ControllerList.count && ControllerList.controllers[c].hasForce) F.shifterController = c;
    }
    return F.steerController >= 0;
}

void SetSteerForce(float value) {
    ForceFeedbackStateRec& F = ForceFeedbackState;
    if (value != value) value = 0.0f;  // not a number: no force
    value = Clamp(value, -1.0f, 1.0f);
    F.force = value;
    F.lastUpdateMs = plat::TimeMs();
    F.zeroed = false;
    if (F.steerController >= 0 && F.steerController < ControllerList.count)
        plat::GetInputBackend()->SetSteerForce(ControllerList.controllers[F.steerController].backendIndex,
                                               value);
}

void ForceFeedbackWatchdog() {
    ForceFeedbackStateRec& F = ForceFeedbackState;
    if (F.zeroed || uint32_t(plat::TimeMs() - F.lastUpdateMs) < 1000) return;
    F.force = 0.0f;
    F.zeroed = true;
    if (F.steerController >= 0 && F.steerController < ControllerList.count)
        plat::GetInputBackend()->SetSteerForce(ControllerList.controllers[F.steerController].backendIndex,
                                               0.0f);
}
