// The Controls tab: the control mode, the controllers found, the steering
// and pedal rows of the mode in use, and the sub-pages that bind keys,
// controller buttons and function-key texts to the control functions and
// controller axes and the mouse to the axis functions. The steering gauge
// and, in wheel mode, the pedal bars show every input live.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "devices/controls.h"
#include "devices/sound.h"
#include "devices/vr.h"
#include "race/gameview.h"
#include "screens/options.h"
#include "screens/options_tabs.h"
#include "screens/services.h"
#include "screens/optcontrols.h"
#include "screens/optview.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/mainloop.h"
#include "shell/namefiles.h"
#include "shell/profile.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"
#include "shell/window.h"

int32_t ControlsSubPage = 0;
ScreenProcess* ControlsTabOpen = nullptr;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kEnter = 13, kEscape = 27;
constexpr int kReservedKeys = 13;
constexpr int kReservedCodes[kReservedKeys] = {49, 50, 52, 44, 46, 9, 27, 84, 80, 72, 86, 70, 78};
constexpr int kShiftTexts = 14;
constexpr int kAxisRows = 16;
constexpr float L_ = -0.65f, R_ = 0.15f;  // the label column's left and the value column's right edge

struct ControlsOptions {
    ScreenProcess head;
    float needle;
    float centreNeedle;
    float needleScale;
    int buttonWait;
    int keyWait;
    int axisWait;
    int axisScroll;
    uint8_t buttonSnapshot[BUTTON_STATES];
    uint32_t setUp;
    uint8_t keySnapshot[KEY_CODES];
    char prompt[128];
    char keyTexts[CONTROL_FUNCTIONS][32];
    char buttonTexts[CONTROL_FUNCTIONS][32];
    char pressedTexts[8][32];
    char pressedNames[8][32];
    char axisTexts[kAxisRows][3][32];
    char functionTexts[AXIS_FUNCTIONS][4][32];
    char countText[48];
    char othersText[48];
    char numberTexts[MAX_CONTROLLERS][8];
};

ControlsOptions* Tab(ScreenProcess* p) { return reinterpret_cast<ControlsOptions*>(p); }

bool WheelMode() { return ControllerList.controlMode == 1; }

void EndKeyWait(ControlsOptions* t) {
    t->keyWait = -1;
    t->head.rawKeys = GraphicsEnabled ? 1 : 0;
}

const char* FunctionLabel(int function, char* buffer, int size) {
    if (function >= CF_CTRL_F1 && function < CF_ALT_F1)
        std::snprintf(buffer, static_cast<size_t>(size), Tx(TX_3a_kactrlfx), function - CF_CTRL_F1 + 1);
    else if (function >= CF_ALT_F1 && function < CONTROL_FUNCTIONS)
        std::snprintf(buffer, static_cast<size_t>(size), Tx(TX_3a_kaaltefx), function - CF_ALT_F1 + 1);
    else
        SafeCopy(buffer, ControlFunctionName(function), size);
    return buffer;
}

const char* AxisName(int function) {
    if (LookFunctionSetting() == 0 && function == AF_LOOK_HEADING) return Tx(TX_3h_aalook_x);
    if (LookFunctionSetting() == 0 && function == AF_LOOK_PITCH) return Tx(TX_3h_aalook_y);
    return AxisFunctionName(function);
}

// ---- Click handlers ---------------------------------------------------------------

void NotRecording(ScreenProcess*, int, intptr_t) { ShowNotRecordingNotice(); }

void OnControlMode(ScreenProcess* tab, int, intptr_t mode) {
    if (mode == ControllerList.controlMode) return;
    const int slot = ControllerList.count > 0 ? 1 : 0;
    ControlModeOption[slot] = static_cast<int32_t>(mode);
    Options.controlMode[slot] = static_cast<int32_t>(mode);
    ControllerList.controlMode = static_cast<int32_t>(mode);
    SteeringInputMode = static_cast<int32_t>(mode);
    ShowNotRecordingNotice();
    (void)tab;
}

void OnRefresh(ScreenProcess*, int, intptr_t) { RequestControllerRefresh(); }

void OnController(ScreenProcess*, int, intptr_t index) {
    if (index >= ControllerList.count) return;
    if (index < 0) {
        std::memset(ControlGuid, 0, sizeof ControlGuid);
    } else {
        std::memcpy(ControlGuid, ControllerList.controllers[index].guid, sizeof ControlGuid);
    }
    std::memcpy(&Options.controlGuid, ControlGuid, sizeof ControlGuid);
    RequestControllerRefresh();
}

void OnSubPage(ScreenProcess* tab, int, intptr_t page) {
    ControlsSubPage = static_cast<int32_t>(page);
    Tab(tab)->axisWait = -1;
}

void WaitKey(ScreenProcess* tab, int, intptr_t function) {
    ControlsOptions* t = Tab(tab);
    t->keyWait = static_cast<int>(function);
    std::memcpy(t->keySnapshot, KeyState, sizeof t->keySnapshot);
    // While a key is awaited the window's own letter keys (T talk, H
    // history) stay with the wait: the tab takes characters, not keys.
    tab->rawKeys = 0;
    PlayUISound(2);
}

void WaitButton(ScreenProcess* tab, int, intptr_t function) {
    ControlsOptions* t = Tab(tab);
    t->buttonWait = static_cast<int>(function);
    std::memcpy(t->buttonSnapshot, ControllerList.buttons, sizeof t->buttonSnapshot);
    PlayUISound(2);
}

void WaitAxis(ScreenProcess* tab, int, intptr_t function) {
    Tab(tab)->axisWait = static_cast<int>(function);
    PlayUISound(2);
}

void OnAssignAxis(ScreenProcess* tab, int, intptr_t axis) {
    ControlsOptions* t = Tab(tab);
    if (t->axisWait < 0) return;
    AssignAxis(t->axisWait, static_cast<int>(axis));
    t->axisWait = -1;
}

void OnInvert(ScreenProcess*, int, intptr_t function) {
    if (function >= 0 && function < AXIS_FUNCTIONS) Controls.axes[function].invert ^= 1;
}

void OnInputMode(ScreenProcess*, int, intptr_t) {
    if (Controls.pedalInput < 2) {
        Controls.buttons[CF_ACCELERATE].button = -1;
        Controls.buttons[CF_BRAKE].button = -1;
    }
}

void OnForceFeedback(ScreenProcess*, int, intptr_t) { SetupForceFeedback(); }
void OnRefreshChange(ScreenProcess*, int, intptr_t) { RequestControllerRefresh(); }

// The mouse scales are kept in tenths (10 = 1.0, 200 = 20.0).
void OnMouseScale(ScreenProcess*, int mouse, intptr_t which) {
    const int step = (mouse & 3) == 2 ? 10 : 1;
    uint8_t& scale = which < 2 ? Controls.mouseXScale : Controls.mouseYScale;
    int v = scale + ((which & 1) ? step : -step);
    if (v < MOUSE_SCALE_MIN) v = MOUSE_SCALE_MIN;
    if (v > MOUSE_SCALE_MAX) v = MOUSE_SCALE_MAX;
    scale = static_cast<uint8_t>(v);
}

void OnAxisLimitEntered(ScreenProcess* tab, const char* text, int code) {
    const int function = code / 4, part = code % 4;
    if (function < 0 || function >= AXIS_FUNCTIONS || part > 1) return;
    AxisAssignment& a = Controls.axes[function];
    const int value = ParseInt(text);
    const int low = part == 0 ? -2000 : a.minimum + 1;
    const int high = part == 0 ? a.maximum - 1 : 2000;
    if (value < low || value > high) {
        ShowMessageF(tab, Tx(TX_3o_numrange), low, high);
        return;
    }
    (part == 0 ? a.minimum : a.maximum) = static_cast<int16_t>(value);
}

void AskAxisLimit(ScreenProcess* tab, int, intptr_t code) {
    ControlsOptions* t = Tab(tab);
    const int function = static_cast<int>(code / 4), part = static_cast<int>(code % 4);
    if (function < 0 || function >= AXIS_FUNCTIONS) return;
    AxisAssignment& a = Controls.axes[function];
    if (part == 2) {
        a.minimum = -1000;
        a.maximum = 1000;
        return;
    }
    char what[48];
    std::snprintf(what, sizeof what, Tx(part == 0 ? TX_3h_minimumx : TX_3h_maximumx),
                  part == 0 ? a.minimum : a.maximum);
    std::snprintf(t->prompt, sizeof t->prompt, Tx(TX_3a_newvalfx), what);
    AskText(tab, OnAxisLimitEntered, t->prompt, 6, static_cast<int>(code), nullptr, 0, TEXT_DIALOG_PLAIN, nullptr);
}

void AnswerExit(ScreenProcess* tab, int, int) { Terminate(tab); }

// ---- Keys and mouse ------------------------------------------------------------------

void OnKey(ScreenProcess* tab, int key) {
    ControlsOptions* t = Tab(tab);
    const bool end = key == kEnter || key == kEscape;
    if (t->keyWait >= 0) {
        if (key == SC_DELETE) AssignKey(t->keyWait, -1);
        if (end || key == SC_DELETE) EndKeyWait(t);
        return;
    }
    if (t->buttonWait >= 0) {
        if (key == SC_DELETE) AssignControllerButton(t->buttonWait, -1);
        if (end || key == SC_DELETE) t->buttonWait = -1;
        return;
    }
    if (t->axisWait >= 0) {
        if (key == SC_DELETE) AssignAxis(t->axisWait, -1);
        if (end || key == SC_DELETE) t->axisWait = -1;
        return;
    }
    if (t->setUp) return;
    if (!end) return;
    if (KeyInjected)
        AskYesNo(tab, AnswerExit, Tx(TX_3h_exitoptc), nullptr, 0, 0, 0);
    else
        Terminate(tab);
}

void OnMouse(ScreenProcess* tab, MouseEvent* event) {
    ControlsOptions* t = Tab(tab);
    if (t->keyWait >= 0 || t->buttonWait >= 0) return;
    ProcessButtons(tab, event);
}

// ---- Drawing --------------------------------------------------------------------------

// The in-car display's steering gauge: an arc of marks with the fixed centre
// needle and the live one.
void DrawSteerGauge(float needle, float centre, float y) {
    const Colour* arc = &InterfaceColours.textUnselected;
    for (int i = -6; i <= 6; ++i) {
        const float a = static_cast<float>(i) * (kPi / 4.0f) / 6.0f;
        const float x = 0.3f * std::sin(a), dy = 0.3f * (1.0f - std::cos(a));
        DrawFlatQuad(arc, 0, x - 0.004f, y + dy - 0.004f, x + 0.004f, y + dy + 0.004f, 1);
    }
    const float needles[2] = {centre, needle};
    const Colour* colours[2] = {&InterfaceColours.textUnavailable, &InterfaceColours.textSelected};
    for (int n = 0; n < 2; ++n) {
        for (int k = 1; k <= 10; ++k) {
            const float r = 0.028f * static_cast<float>(k);
            const float x = r * std::sin(needles[n]), dy = 0.3f - r * std::cos(needles[n]);
            DrawFlatQuad(colours[n], 0, x - 0.005f, y + dy - 0.005f, x + 0.005f, y + dy + 0.005f, 0);
        }
    }
}

// The in-car display's pedal bars: four bars 0.02 wide, up to 0.15 high,
// ending at the corner.
void DrawPedalBars(float handbrake, float clutch, float brake, float throttle, float right, float bottom) {
    const float values[4] = {handbrake, clutch, brake, throttle};
    static const uint32_t kColours[4] = {0xFFB4B43C, 0xFF6464C8, 0xFFC83C3C, 0xFF3CC83C};
    for (int i = 0; i < 4; ++i) {
        float v = values[i];
        v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
        const float l = right - 0.025f * static_cast<float>(4 - i);
        const float top = bottom - 0.15f * v;
        if (v > 0.0f) DrawColourBar(l, top, l + 0.02f, bottom, kColours[i]);
        if (v >= 1.0f) DrawColourBar(l, top, l + 0.02f, top + 0.005f, 0xFFFFFFFF);
    }
}

void DrawControllers(ControlsOptions* t) {
    ScreenProcess* tab = &t->head;
    InterfaceColoursRecord& C = InterfaceColours;
    const int n = ControllerList.count;
    if (n == 0)
        SafeCopy(t->countText, Tx(TX_3g_no_con_d), sizeof t->countText);
    else if (n == 1)
        SafeCopy(t->countText, Tx(TX_3g_one_cont), sizeof t->countText);
    else
        std::snprintf(t->countText, sizeof t->countText, Tx(TX_3g_xx_con_d), static_cast<double>(n));
    AddButton(nullptr, 0.35f, -0.9f, 0.95f, -0.85f, 0, t->countText, 0, 0, BUTTON_KIND_ROW_LABEL, &C.titleGrey, nullptr);
    static const LangId kTypes[4] = {TX_3g_ct_steer, TX_3g_ct_first, TX_3g_ct_gamep, TX_3g_ct_joyst};
    float y = -0.825f;
    for (int i = 0; i < n && i < MAX_CONTROLLERS; ++i) {
        float x = 0.35f;
        if (n > 1) {
            std::snprintf(t->numberTexts[i], sizeof t->numberTexts[i], "%d", i + 1);
            AddValueButton(tab, 0.35f, y, 0.4f, y + TAB_ROW, i, t->numberTexts[i], 0, 0, BUTTON_KIND_ROW,
                           &C.textUnselected, OnController);
            x = 0.4f;
        }
        const ControllerRecord& c = ControllerList.controllers[i];
        AddValueButton(nullptr, x, y, 0.95f, y + TAB_ROW, 0, c.name, 0, 0, BUTTON_KIND_ROW_LABEL, InterfaceModeColour(),
                       nullptr);
        AddButton(nullptr, x, y + TAB_ROW, 0.95f, y + 2 * TAB_ROW, 0, Tx(kTypes[c.type <= 3 ? c.type : 3]), 0, 0,
                  BUTTON_KIND_ROW_LABEL, InterfaceModeColour(), nullptr);
        y += 2.5f * TAB_ROW;
    }
    if (n > MAX_CONTROLLERS - 1 && ControllerList.othersLeftOut > 0) {
        AddButton(nullptr, 0.2f, y, 0.35f, y + TAB_ROW, 0, Tx(TX_3o_ellipsis), 0, 0, BUTTON_KIND_ROW_LABEL,
                  &C.titleGrey, nullptr);
    } else if (ControllerList.othersLeftOut > 0) {
        std::snprintf(t->othersText, sizeof t->othersText, Tx(TX_3h_o_cont_x), ControllerList.othersLeftOut);
        AddValueButton(tab, 0.2f, y, 0.6f, y + TAB_ROW, -1, t->othersText, 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
                       OnController);
    }
}

void DrawModeRows(ControlsOptions* t) {
    ScreenProcess* tab = &t->head;
    static const TxCaptions steer{TX_3e_kbt_mous, TX_3e_kbt_nohe, TX_3e_kbt_stab};
    static const TxCaptions pedals{TX_3a_dc_combi, TX_3a_dc_separ, TX_3a_dc_butts};
    static const TxCaptions shift{TX_3a_shftauto, TX_3a_shftsequ, TX_3a_shftshft};
    static const TxCaptions axisButton{TX_3a_axb_axis, TX_3a_axb_butt};
    float r = 0;
    if (!WheelMode()) {
        LabelValueRow(tab, Tx(TX_3a_kbsteero), TabRowY(r++), &Options.steerKb, 3, steer.table(), NotRecording, 0);
        ByteCycleRow(tab, Tx(TX_3a_autogear), TabRowY(r++), &Player.autoGearShift, 2, NoYesCaptions.table(),
                     NotRecording);
        if (Options.steerKb != 0) {
            SliderRow(tab, Tx(TX_3a_strratev), TabRowY(r++), &Options.kbSteerRate, 0.0f, 1.0f, nullptr);
            SliderRow(tab, Tx(TX_3e_retratev), TabRowY(r++), &Options.kbReturnRate, 0.0f, 1.0f, nullptr);
            SliderRow(tab, Tx(TX_3e_strfastv), TabRowY(r++), &Options.kbFastMul, 1.0f, 3.0f, nullptr);
            SliderRow(tab, Tx(TX_3e_strslowv), TabRowY(r++), &Options.kbSlowMul, 0.0f, 1.0f, nullptr);
            if (Options.steerKb == 2)
                SliderRow(tab, Tx(TX_3a_lmtmultv), TabRowY(r++), &Options.kbLimitMul, 0.4f, 1.2f, nullptr);
        } else {
            SliderRow(tab, Tx(TX_3a_crrdcval), TabRowY(r++), &Options.mouseNonLinear, 0.0f, 1.0f, nullptr);
        }
        SliderRow(tab, Tx(TX_3a_btnratev), TabRowY(r++), &Options.thrBrkRate, 2.0f, 10.0f, nullptr);
        return;
    }
    SliderRow(tab, Tx(TX_3g_whe_turn), TabRowY(r++), &Controls.wheelTurn, 90.0f, 1080.0f, nullptr);
    SliderRow(tab, Tx(TX_3g_whe_comp), TabRowY(r++), &Options.turnCompensation, 0.0f, 1.0f, nullptr);
    SliderRow(tab, Tx(TX_3a_force_st), TabRowY(r++), &Options.ffStrength, 0.0f, 200.0f, nullptr);
    ByteChoiceRow(tab, Tx(TX_3a_thrbrkax), TabRowY(r++), &Controls.pedalInput, 3, pedals.table(), OnInputMode);
    ByteChoiceRow(tab, Tx(TX_3o_gearmode), TabRowY(r++), &Player.gearShiftMode, 3, shift.table(), NotRecording);
    ByteChoiceRow(tab, Tx(TX_3a_clutchop), TabRowY(r++), &Controls.clutchInput, 2, axisButton.table(), OnInputMode);
    ByteChoiceRow(tab, Tx(TX_3a_handbrko), TabRowY(r++), &Controls.handbrakeInput, 2, axisButton.table(), OnInputMode);
    if (Controls.clutchInput == 1 || Controls.handbrakeInput == 1 || Controls.pedalInput == 2)
        SliderRow(tab, Tx(TX_3a_btnratev), TabRowY(r++), &Options.thrBrkRate, 2.0f, 10.0f, nullptr);
    SliderRow(tab, Tx(TX_3a_thrbrkrv), TabRowY(r++), &Options.combinedNonLinear, 0.0f, 1.0f, nullptr);
    ToggleRow(tab, Tx(TX_3h_inpinact), TabRowY(r++), FlagWord(&Options.screenFlags), 2, OffOnCaptions.table(),
              OnRefreshChange);
}

const Colour* CellColour(bool clickable) {
    return TopScreenMode() == 2 || clickable ? &InterfaceColours.textUnselected : &InterfaceColours.textUnselected;
}

void DrawButtonsPage(ControlsOptions* t) {
    ScreenProcess* tab = &t->head;
    InterfaceColoursRecord& C = InterfaceColours;
    const bool wheel = WheelMode();
    AddButton(nullptr, L_, -0.05f, L_ + 0.25f, 0.0f, 0, Tx(TX_3a_heyb_hdr), 0, 0, BUTTON_KIND_ROW_LABEL, &C.titleGrey,
              nullptr);
    if (wheel) {
        AddButton(nullptr, R_ - 0.25f, -0.05f, R_, 0.0f, 0, Tx(TX_3a_whbt_hdr), 0, 0, BUTTON_KIND_ROW_LABEL,
                  &C.titleGrey, nullptr);
        // The controller buttons held now, with the function each has.
        int shown = 0;
        for (int b = 0; b < BUTTON_STATES && shown < 8; ++b) {
            if (!(ControllerList.buttons[b] & 0x80)) continue;
            const float y = -0.05f + TAB_ROW * static_cast<float>(shown);
            std::snprintf(t->pressedTexts[shown], sizeof t->pressedTexts[0], "%d", b + 1);
            AddValueButton(nullptr, R_ + 0.05f, y, R_ + 0.15f, y + TAB_ROW, 0, t->pressedTexts[shown], 0, 0,
                           BUTTON_KIND_ROW_LABEL, &C.textSelected, nullptr);
            int function = -1;
            for (int f = 0; f < CONTROL_FUNCTIONS; ++f)
                if (Controls.buttons[f].button == b) function = f;
            if (function >= 0)
                AddValueButton(nullptr, R_ + 0.15f, y, R_ + 0.4f, y + TAB_ROW, 0,
                               FunctionLabel(function, t->pressedNames[shown], sizeof t->pressedNames[0]), 0, 0,
                               BUTTON_KIND_ROW_LABEL, &C.textSelected, nullptr);
            ++shown;
        }
    }
    int first = 0, last = 0;
    switch (ControlsSubPage) {
        case 0: first = (!wheel && Options.steerKb != 0) ? 0 : 4, last = 14; break;
        case 1: first = 15, last = 28; break;
        case 2: first = 37, last = 48; break;
        case 3: first = 49, last = 60; break;
        case 5: first = 29, last = 36; break;
        default: return;
    }
    static const LangId kFixed[3] = {TX_3h_spacekey, TX_3h_escapkey, TX_3h_bksp_key};
    static const char* const kArrows[4] = {"\xB9", "\xBA", "\xB6", "\xB7"};
    const bool cellButtons = TopScreenMode() == 2;
    for (int f = first; f <= last; ++f) {
        const float y = TAB_ROW * static_cast<float>(f - first);
        const bool pressed = IsControlPressed(f, true);
        if (f < CF_CTRL_F1) {
            if (f >= CF_VR_CLICK && f <= CF_RIGHT_ARROW) {
                const char* fixed = f == CF_TALK        ? "T"
                                    : f < CF_UP_ARROW ? Tx(kFixed[f - CF_VR_CLICK])
                                                      : kArrows[f - CF_UP_ARROW];
                AddButton(nullptr, L_, y, L_ + 0.25f, y + TAB_ROW, 0, fixed, 0, 0,
                          cellButtons ? BUTTON_KIND_ROW : BUTTON_KIND_ROW_LABEL,
                          cellButtons ? &C.bigText : &C.textUnselected, nullptr);
            } else {
                KeyCodeToName(Controls.buttons[f].key, t->keyTexts[f]);
                AddValueButton(tab, L_, y, L_ + 0.25f, y + TAB_ROW, f, t->keyTexts[f], 0, 0, BUTTON_KIND_ROW,
                               t->keyWait == f ? &C.textSelected : &C.textUnselected, WaitKey);
            }
            AddButton(nullptr, L_ + 0.25f, y, R_ - 0.25f, y + TAB_ROW, 0, ControlFunctionName(f), 0, 0,
                      cellButtons ? BUTTON_KIND_ROW : BUTTON_KIND_ROW_LABEL,
                      pressed ? &C.textSelected : CellColour(false), nullptr);
        } else {
            FunctionLabel(f, t->keyTexts[f], sizeof t->keyTexts[f]);
            AddValueButton(nullptr, L_, y, L_ + 0.25f, y + TAB_ROW, 0, t->keyTexts[f], 0, 0, BUTTON_KIND_ROW_LABEL,
                           pressed ? &C.textSelected : &C.textUnselected, nullptr);
            const int text = 8 + (f - CF_CTRL_F1);
            AddValueButton(tab, L_ + 0.25f, y, R_ - 0.25f, y + TAB_ROW, reinterpret_cast<intptr_t>(FunctionKeyTexts[text]),
                           FunctionKeyTexts[text], FUNCTION_KEY_TEXT_BYTES, reinterpret_cast<intptr_t>(t->keyTexts[f]),
                           BUTTON_KIND_TEXT_FIELD, &C.textString, nullptr);
        }
        if (wheel) {
            const int button = Controls.buttons[f].button;
            if (button >= 0)
                std::snprintf(t->buttonTexts[f], sizeof t->buttonTexts[f], Tx(TX_3a_butt_num), button + 1);
            else
                SafeCopy(t->buttonTexts[f], Tx(TX_3o_nonebrkt), sizeof t->buttonTexts[f]);
            AddValueButton(tab, R_ - 0.25f, y, R_, y + TAB_ROW, f, t->buttonTexts[f], 0, 0, BUTTON_KIND_ROW,
                           t->buttonWait == f ? &C.textSelected : &C.textUnselected, WaitButton);
        }
    }
}

void DrawAxesPage(ControlsOptions* t) {
    ScreenProcess* tab = &t->head;
    InterfaceColoursRecord& C = InterfaceColours;
    const int look = LookFunctionSetting();
    const bool waiting = t->axisWait >= 0;
    // 1. The prompt.
    if (waiting) {
        std::snprintf(t->prompt, sizeof t->prompt, Tx(TX_3a_selaxfrx), AxisName(t->axisWait));
        AddValueButton(nullptr, -0.65f, 0.85f, 0.65f, 0.95f, 0, t->prompt, 0, 0, BUTTON_KIND_LARGE, &C.bigText, nullptr);
    }
    // 2. The headings.
    AddButton(nullptr, -0.65f, -0.05f, -0.05f, 0.0f, 0, Tx(TX_3a_selfunca), 0, 0, BUTTON_KIND_ROW_LABEL,
              waiting ? &C.textUnavailable : &C.textSelected, nullptr);
    AddButton(nullptr, -0.05f, -0.05f, 0.15f, 0.0f, 0, Tx(TX_3h_rangetit), 0, 0, BUTTON_KIND_ROW_LABEL,
              waiting ? &C.textUnavailable : &C.titleGrey, nullptr);
    AddButton(nullptr, 0.2f, -0.05f, 0.55f, 0.0f, 0, Tx(TX_3a_availaxs), 0, 0, BUTTON_KIND_ROW_LABEL,
              waiting ? &C.textSelected : &C.titleGrey, nullptr);
    // 3. The axes there are: the mouse's two, then every controller axis.
    int axes[2 + MAX_CONTROLLERS * CONTROLLER_AXES], count = 0;
    axes[count++] = AXIS_MOUSE_X;
    axes[count++] = AXIS_MOUSE_Y;
    for (int c = 0; c < ControllerList.count; ++c)
        for (int k = 0; k < CONTROLLER_AXES; ++k)
            if (ControllerList.controllers[c].axisMask & (1u << k)) axes[count++] = c * CONTROLLER_AXES + k;
    if (count > kAxisRows) {
        if (t->axisScroll > count - kAxisRows) t->axisScroll = count - kAxisRows;
        if (t->axisScroll < 0) t->axisScroll = 0;
        ListRow(tab, 0.2f, 0.8f, 0.0f, 0.825f, TAB_ROW * kAxisRows, &t->axisScroll, kAxisRows, count);
    } else {
        t->axisScroll = 0;
    }
    static const LangId kKinds[CONTROLLER_AXES] = {TX_3d_aa_xaxis, TX_3d_aa_yaxis, TX_3d_aa_zaxis, TX_3d_aarxaxis,
                                                   TX_3d_aaryaxis, TX_3d_aarzaxis, TX_3d_aaslidr1, TX_3d_aaslidr2};
    const Colour* entry = waiting ? &C.textUnselected : &C.textUnavailable;
    ScreenProcess* entryOwner = waiting ? tab : nullptr;
    for (int row = 0; row < kAxisRows && t->axisScroll + row < count; ++row) {
        const int axis = axes[t->axisScroll + row];
        const float y = TAB_ROW * static_cast<float>(row);
        if (axis < 0) {
            const bool x = axis == AXIS_MOUSE_X;
            const uint8_t scale = x ? Controls.mouseXScale : Controls.mouseYScale;
            AddButton(entryOwner, 0.2f, y, 0.55f, y + TAB_ROW, axis, Tx(x ? TX_3d_aamousex : TX_3d_aamousey), 0, 0,
                      BUTTON_KIND_ROW, entry, waiting ? OnAssignAxis : nullptr);
            AddButton(tab, 0.55f, y, 0.6f, y + TAB_ROW, x ? 0 : 2, "\x8B", 0, 0, BUTTON_KIND_PLAIN, &C.textUnselected,
                      OnMouseScale);
            std::snprintf(t->axisTexts[row][0], sizeof t->axisTexts[0][0], "\xD7 %.1f", scale / 10.0);
            AddValueButton(nullptr, 0.6f, y, 0.75f, y + TAB_ROW, 0, t->axisTexts[row][0], 0, 0, BUTTON_KIND_ROW_LABEL,
                           &C.textUnselected, nullptr);
            AddButton(tab, 0.75f, y, 0.8f, y + TAB_ROW, x ? 1 : 3, "\x9B", 0, 0, BUTTON_KIND_PLAIN, &C.textUnselected,
                      OnMouseScale);
            continue;
        }
        const int controller = axis / CONTROLLER_AXES, kind = axis % CONTROLLER_AXES;
        std::snprintf(t->axisTexts[row][0], sizeof t->axisTexts[0][0], "%d", axis + 1);
        AddValueButton(entryOwner, 0.2f, y, 0.25f, y + TAB_ROW, axis, t->axisTexts[row][0], 0, 0, BUTTON_KIND_ROW,
                       entry, waiting ? OnAssignAxis : nullptr);
        const bool several = ControllerList.count > 1;
        AddButton(nullptr, 0.25f, y, several ? 0.425f : 0.475f, y + TAB_ROW, 0, Tx(kKinds[kind]), 0, 0,
                  BUTTON_KIND_ROW_LABEL, entry, nullptr);
        if (several) {
            std::snprintf(t->axisTexts[row][1], sizeof t->axisTexts[0][1], "%d", controller + 1);
            AddValueButton(nullptr, 0.425f, y, 0.475f, y + TAB_ROW, 0, t->axisTexts[row][1], 0, 0,
                           BUTTON_KIND_ROW_LABEL, entry, nullptr);
        }
        const int value = ControllerList.axes[axis];
        std::snprintf(t->axisTexts[row][2], sizeof t->axisTexts[0][2], "%d", value);
        AddValueButton(nullptr, 0.475f, y, 0.55f, y + TAB_ROW, 0, t->axisTexts[row][2], 0, 0, BUTTON_KIND_ROW_LABEL,
                       entry, nullptr);
        const float split = 0.55f + 0.25f * static_cast<float>(value + 1000) / 2000.0f;
        const float mid = y + TAB_ROW * 0.5f;
        DrawColourBar(0.55f, mid - 0.01f, split, mid + 0.01f, 0xFFB4B43C);
        DrawColourBar(split, mid - 0.01f, 0.8f, mid + 0.01f, 0xFF3C3CC8);
    }
    // 4. The axis functions.
    int row = 0;
    for (int f = 0; f < AXIS_FUNCTIONS; ++f) {
        const int pedal = Controls.pedalInput;
        if ((pedal == 0 && (f == AF_THROTTLE || f == AF_BRAKE)) || (pedal == 1 && f == AF_COMBINED) ||
            (pedal == 2 && f >= AF_COMBINED && f <= AF_BRAKE))
            continue;
        if ((f == AF_SHIFTER_X || f == AF_SHIFTER_Y) && Player.gearShiftMode != 3) continue;
        bool available = true;
        if (f >= AF_LOOK_HEADING && f <= AF_LOOK_ROLL)
            available = look == 1 || (look == 0 && f != AF_LOOK_ROLL);
        const float y = TAB_ROW * static_cast<float>(row++);
        const AxisAssignment& a = Controls.axes[f];
        const bool clickable = available && !waiting;
        const Colour* colour = !available || waiting ? (waiting && t->axisWait == f ? &C.textSelected : &C.textUnavailable)
                                                     : &C.textUnselected;
        ScreenProcess* owner = clickable ? tab : nullptr;
        char* texts = &t->functionTexts[f][0][0];
        (void)texts;
        AddButton(owner, -0.65f, y, -0.35f, y + TAB_ROW, f, AxisName(f), 0, 0, BUTTON_KIND_ROW, colour,
                  clickable ? WaitAxis : nullptr);
        if (a.axis == AXIS_NONE)
            SafeCopy(t->functionTexts[f][0], "-", sizeof t->functionTexts[f][0]);
        else if (a.axis == AXIS_MOUSE_X || a.axis == AXIS_MOUSE_Y)
            SafeCopy(t->functionTexts[f][0], Tx(a.axis == AXIS_MOUSE_X ? TX_3d_aamousex : TX_3d_aamousey),
                     sizeof t->functionTexts[f][0]);
        else
            std::snprintf(t->functionTexts[f][0], sizeof t->functionTexts[f][0], Tx(TX_3a_axis_num), a.axis + 1);
        AddValueButton(owner, -0.35f, y, -0.2f, y + TAB_ROW, f, t->functionTexts[f][0], 0, 0, BUTTON_KIND_ROW, colour,
                       clickable ? WaitAxis : nullptr);
        const bool assigned = a.axis != AXIS_NONE;
        AddButton(clickable && assigned ? tab : nullptr, -0.2f, y, -0.05f, y + TAB_ROW, f,
                  Tx(a.invert ? TX_3a_invert_1 : TX_3a_invert_0), 0, 0, BUTTON_KIND_ROW,
                  assigned ? colour : &C.textUnavailable, clickable && assigned ? OnInvert : nullptr);
        const bool range = clickable && a.axis >= 0;
        const Colour* rangeColour = range ? &C.textUnselected : &C.textUnavailable;
        IntButton(range ? tab : nullptr, -0.05f, y, 0.025f, y + TAB_ROW, a.minimum, "%d", 4 * f, rangeColour,
                  range ? AskAxisLimit : nullptr);
        IntButton(range ? tab : nullptr, 0.025f, y, 0.1f, y + TAB_ROW, a.maximum, "%d", 4 * f + 1, rangeColour,
                  range ? AskAxisLimit : nullptr);
        const bool standard = a.minimum == -1000 && a.maximum == 1000;
        AddButton(range ? tab : nullptr, 0.1f, y, 0.15f, y + TAB_ROW, 4 * f + 2, "\x95", 0, 0, BUTTON_KIND_ROW,
                  range ? (standard ? &C.textSelected : &C.textUnselected) : &C.textUnavailable,
                  range ? AskAxisLimit : nullptr);
    }
    // 5. Force feedback and dead zones.
    const float y = TAB_ROW * static_cast<float>(row + 1);
    ByteChoiceRow(tab, Tx(TX_3a_frcfdbak), y, &Controls.forceFeedback, 2, PlainNoYes.table(), OnForceFeedback);
    ByteChoiceRow(tab, Tx(TX_3a_removedz), y + TAB_ROW, &Controls.removeDeadzones, 2, PlainNoYes.table(),
                  OnRefreshChange);
}

void DrawReservedKeys() {
    InterfaceColoursRecord& C = InterfaceColours;
    float y = -0.9f;
    auto line = [&y](const char* text, const Colour* colour) {
        AddButton(nullptr, 0.45f, y, 0.95f, y + TAB_ROW, 0, text, 0, 2, BUTTON_KIND_ROW_LABEL, colour, nullptr);
        y += TAB_ROW;
    };
    line(Tx(TX_3a_reskeysh), &C.textSelected);
    for (int i = 0; i < kReservedKeys; ++i) line(Tx(static_cast<LangId>(TX_3a_rswtch_r + i)), &C.textUnselected);
    line(Tx(TX_3a_shftplus), &C.textSelected);
    for (int i = 0; i < kShiftTexts; ++i) line(Tx(static_cast<LangId>(TX_3a_shchhorn + i)), &C.textUnselected);
}

void ScanKeyWait(ControlsOptions* t) {
    for (int k = 0; k < KEY_CODES && t->keyWait >= 0; ++k) {
        if (KeyState[k] == t->keySnapshot[k]) continue;
        for (int r = 0; r < kReservedKeys; ++r) {
            if (kReservedCodes[r] != k) continue;
            ShowMessage(&t->head, Tx(static_cast<LangId>(TX_3a_rswtch_r + r)));
            EndKeyWait(t);
            return;
        }
        if (IsAssignableKey(k)) {
            AssignKey(t->keyWait, k);
            EndKeyWait(t);
            return;
        }
    }
}

void ScanButtonWait(ControlsOptions* t) {
    if (!WheelMode() || ControllerList.buttonCount <= 0) return;
    for (int b = 0; b < BUTTON_STATES; ++b) {
        if (ControllerList.buttons[b] == t->buttonSnapshot[b]) continue;
        AssignControllerButton(t->buttonWait, b);
        ResetButtonLatches();
        t->buttonWait = -1;
        return;
    }
}

float PedalValue(int function, int onButton, float axisValue) {
    return onButton ? (IsControlPressed(function, true) ? 1.0f : 0.0f) : axisValue;
}

ScreenProcess* Frame(ScreenProcess* process) {
    ControlsOptions* t = Tab(process);
    if (!process->alive) {
        SendControlFlagsIfChanged();
        WriteFunctionKeyTexts();
        if (ControlsTabOpen == process) ControlsTabOpen = nullptr;
        delete t;
        return nullptr;
    }
    if (!OptionsTabBegin(process, Tx(TX_3a_tit_cont))) return process;
    InterfaceColoursRecord& C = InterfaceColours;
    const bool wheel = WheelMode();
    // 3. The needle.
    float x = 0.0f;
    if (!wheel) {
        const float half = static_cast<float>(ClientWidth) * 0.5f;
        x = half > 0.0f ? (half - static_cast<float>(MousePosition[0])) / half : 0.0f;
        const float k = Options.mouseNonLinear;
        if (k != 0.0f) x = k * x * x * x + (1.0f - k) * x;
    } else {
        x = -ControllerList.steer;
    }
    t->needle = x * t->needleScale;
    // 4. The gauge, or the prompt of a key or button wait.
    if (t->keyWait < 0 && t->buttonWait < 0 && t->axisWait < 0) {
        DrawSteerGauge(t->needle, t->centreNeedle, 0.5f);
    } else if (t->keyWait >= 0 || t->buttonWait >= 0) {
        const bool button = t->buttonWait >= 0;
        char name[32];
        FunctionLabel(button ? t->buttonWait : t->keyWait, name, sizeof name);
        std::snprintf(t->prompt, sizeof t->prompt, Tx(TX_3a_prsxforx), Tx(button ? TX_3a_axb_butt : TX_3o_key_word),
                      name);
        AddValueButton(nullptr, -0.65f, 0.85f, 0.65f, 0.95f, 0, t->prompt, 0, 0, BUTTON_KIND_LARGE, &C.bigText, nullptr);
    }
    // 5. The control modes.
    AddButton(process, -0.25f, -0.9f, 0.15f, -0.85f, 0, Tx(TX_3a_mouse_kb), 0, 0, BUTTON_KIND_ROW,
              !wheel ? &C.textSelected : &C.textUnselected, OnControlMode);
    AddButton(process, -0.25f, -0.85f, 0.15f, -0.8f, 1, Tx(TX_3a_wheel_js), 0, 0, BUTTON_KIND_ROW,
              wheel ? &C.textSelected : &C.textUnselected, OnControlMode);
    AddButton(process, 0.2f, -0.9f, 0.35f, -0.85f, 0, Tx(TX_3o_refreshb), 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
              OnRefresh);
    // 6, 7. The controllers and the rows of the mode.
    DrawControllers(t);
    DrawModeRows(t);
    // 8. The sub-pages.
    const int pages = !wheel ? 4 : Player.gearShiftMode == 2 ? 6 : 5;
    if (ControlsSubPage >= pages) {
        ControlsSubPage = 0;
        t->axisWait = -1;
    }
    static const LangId kPages[6] = {TX_3a_msbutt_1, TX_3a_mdbutt_2, TX_3g_ogm_ctrl,
                                     TX_3g_ogm_alte, TX_3a_mdaxesff, TX_3a_mdshiftr};
    const float w = 0.82f / static_cast<float>(pages);
    for (int i = 0; i < pages; ++i)
        AddButton(process, -0.65f + w * static_cast<float>(i), -0.15f, -0.67f + w * static_cast<float>(i + 1), -0.1f, i,
                  Tx(kPages[i]), 0, 0, BUTTON_KIND_ROW, ControlsSubPage == i ? &C.textSelected : &C.textUnselected,
                  OnSubPage);
    // 9. The page.
    if (ControlsSubPage == 4)
        DrawAxesPage(t);
    else
        DrawButtonsPage(t);
    // 10. The reserved keys and the waits' scans.
    if (ControlsSubPage != 4) {
        DrawReservedKeys();
        if (t->keyWait >= 0) ScanKeyWait(t);
        if (t->buttonWait >= 0) ScanButtonWait(t);
    }
    // 11, 12.
    ClearMouseButtons();
    if (wheel) {
        const ControllerListState& L = ControllerList;
        DrawPedalBars(PedalValue(CF_HANDBRAKE, Controls.handbrakeInput == 1, L.handbrake),
                      PedalValue(CF_CLUTCH, Controls.clutchInput == 1, L.clutch),
                      PedalValue(CF_BRAKE, Controls.pedalInput == 2, L.brake),
                      PedalValue(CF_ACCELERATE, Controls.pedalInput == 2, L.throttle), t->setUp ? 0.75f : 1.0f, 1.0f);
    }
    return process;
}

}  // namespace

ScreenProcess* CreateControlsOptions(ScreenProcess* parent, int setUp) {
    ControlsOptions* t = new (std::nothrow) ControlsOptions{};
    if (!t) return nullptr;
    InitOptionsTab(&t->head, parent, Frame, OnKey, OnMouse);
    ControlsTabOpen = &t->head;
    t->setUp = setUp ? 1u : 0u;
    t->needle = t->centreNeedle = 0.0f;
    t->needleScale = kPi / 4.0f;
    t->buttonWait = t->keyWait = t->axisWait = -1;
    return &t->head;
}

void RequestControllerRefreshIfOpen() {
    if (ControlsTabOpen) RequestControllerRefresh();
}
