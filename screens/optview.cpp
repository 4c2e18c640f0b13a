// The View tab: the camera of the view the game shows now (follow camera,
// in-car and custom views with their seat offsets, mirrors, clocks, look
// function and head movement), the 2D / 3D switch, the default driver view
// and the angles of the car's mirrors. The in-car and custom settings are
// fields of the car's custom view, marked changed by every edit.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "devices/vr.h"
#include "race/viewfiles.h"
#include "race/gameview.h"
#include "scene/render.h"
#include "screens/options.h"
#include "screens/options_tabs.h"
#include "screens/optview.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/mainloop.h"
#include "shell/services.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"

int32_t MirrorAdjustSelection = MIRROR_ADJUST_NONE;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;
constexpr float kGap = 0.5f;  // rows
constexpr int kModeEditor = 5;

struct ViewOptions {
    ScreenProcess head;
    float mirrorRowY;
    char noCarText[80];
    char header[96];
    char angleTexts[2][32];
    char prompt[64];
};

CustomView& V() { return TheCustomView; }
bool HasCar() { return CustomView::HasCar(&TheCustomView); }

int CurrentMode() { return EditorOpenOverView() ? kModeEditor : ViewMode; }

Car* ViewedCar() { return CurrentGameView ? CurrentGameView->viewedCar : nullptr; }

bool HeadsetView() { return View3DMode() == 1 && View3DDisplayType() == 0; }

// The car has a centre mirror where it has a roof to hang it from.
bool HasCentreMirror(const Car* car) { return car && !car->noRoof; }

void Changed(ScreenProcess* = nullptr, int = 0, intptr_t = 0) {
    FlagCustomViewChanged();
}

void MirrorOrClocks(ScreenProcess*, int, intptr_t) {
    SetupMirrorTexture();
    SetupClocksTexture();
    Changed();
}

// The stored mirror of the selection (0 centre, 1 left, 2 right) as the
// driver sees it: on a car whose mirror flag is set, left and right swap and
// the X angle is negated.
struct MirrorRef {
    int16_t* x;
    int16_t* y;
    int sign;
};

MirrorRef MirrorAngles(int selection) {
    if (selection < 0 || selection > 2 || !HasCar()) return {nullptr, nullptr, 1};
    const int set = CurrentMode() == 4 ? 1 : 0;
    int stored = selection == 0 ? 1 : selection == 1 ? 0 : 2;
    int sign = 1;
    const Car* car = ViewedCar();
    if (car && car->mirrorFlag && stored != 1) {
        stored = 2 - stored;
        sign = -1;
    }
    return {&V().mirrorAngles[set][stored][0], &V().mirrorAngles[set][stored][1], sign};
}

int ReadMirror(const MirrorRef& m, bool x) { return x ? *m.x * m.sign : *m.y; }
void WriteMirror(const MirrorRef& m, bool x, int value) {
    if (x)
        *m.x = static_cast<int16_t>(value * m.sign);
    else
        *m.y = static_cast<int16_t>(value);
}

void OnMirrorButton(ScreenProcess*, int, intptr_t mirror) {
    MirrorAdjustSelection = MirrorAdjustSelection == mirror ? MIRROR_ADJUST_NONE : static_cast<int32_t>(mirror);
}

void OnMirrorArrow(ScreenProcess*, int mouse, intptr_t action) {
    const MirrorRef m = MirrorAngles(MirrorAdjustSelection);
    if (!m.x) return;
    const int step = (mouse & 3) == 2 ? 10 : 1;
    int x = ReadMirror(m, true), y = ReadMirror(m, false);
    switch (action) {
        case 0: x = y = 0; break;
        case 1: y -= step; break;
        case 2: y += step; break;
        case 3: x -= step; break;
        case 4: x += step; break;
        default: return;
    }
    y = y < -200 ? -200 : y > 200 ? 200 : y;
    x = x < -300 ? -300 : x > 300 ? 300 : x;
    WriteMirror(m, true, x);
    WriteMirror(m, false, y);
    Changed();
}

void OnMirrorAngleEntered(ScreenProcess* tab, const char* text, int axis) {
    const MirrorRef m = MirrorAngles(MirrorAdjustSelection);
    if (!m.x) return;
    const float limit = axis == 0 ? 30.0f : 20.0f;
    const float v = ParseFloat(text);
    if (!(v >= -limit && v <= limit)) {
        ShowMessageF(tab, Tx(TX_3o_numrange), -static_cast<int>(limit), static_cast<int>(limit));
        return;
    }
    WriteMirror(m, axis == 0, static_cast<int>(std::lround(10.0f * v)));
    Changed();
}

void AskMirrorAngle(ScreenProcess* tab, int, intptr_t axis) {
    ViewOptions* t = reinterpret_cast<ViewOptions*>(tab);
    const MirrorRef m = MirrorAngles(MirrorAdjustSelection);
    if (!m.x) return;
    char what[32];
    std::snprintf(what, sizeof what, Tx(axis == 0 ? TX_3o_ask_x_pr : TX_3o_ask_y_pr),
                  ReadMirror(m, axis == 0) * 0.1);
    std::snprintf(t->prompt, sizeof t->prompt, Tx(TX_3a_newvalfx), what);
    AskText(tab, OnMirrorAngleEntered, t->prompt, 8, static_cast<int>(axis), nullptr, 0, TEXT_DIALOG_PLAIN, nullptr);
}

void OnResetButton(ScreenProcess*, int, intptr_t which) {
    CustomView& v = V();
    const Car* car = ViewedCar();
    switch (which) {
        case 1:
        case 2:
            if (!car) return;
            v.custom.lateral = which == 2 ? car->eyePosition.x : 0.0f;
            v.custom.forward = v.custom.vertical = 0.0f;
            v.custom.pitch = v.custom.rotation = 0.0f;
            break;
        case 3: v.accelerationShift = 1; break;
        case 4: v.driver.lateral = v.driver.forward = v.driver.vertical = 0.0f; break;
        case 5: v.driver.mirrorLateral = v.driver.mirrorVertical = 0.0f; break;
        case 6: v.custom.mirrorLateral = v.custom.mirrorVertical = 0.0f; break;
        default: return;
    }
    Changed();
}

void ApplyDefaultView() {
    ViewMode = Options.driverPosView == 1 ? 4 : 3;
    RequestViewLayout();
}

void OnDefaultView(ScreenProcess*, int, intptr_t) { ApplyDefaultView(); }

void On2D(ScreenProcess* tab, int, intptr_t value);

void ThreeDChosen(ScreenProcess* tab, int, int type) {
    if (type < 0 || type > 2) return;
    Options.g3dOptions[1] = type;
    On2D(tab, 0, 1);
}

void On3D(ScreenProcess* tab, int, intptr_t) {
    if (View3DMode() != 0) return;
    static const TxCaptions types{TX_3h_g3ddevvr, TX_3h_g3ddevcv, TX_3h_g3ddev_0};
    AskChoice(tab, ThreeDChosen, Tx(TX_3h_opt3ddev), types.table(), 3, 0, View3DDisplayType());
}

void RetryThreeD(ScreenProcess* tab, int, int) { On3D(tab, 0, 0); }

void On2D(ScreenProcess* tab, int, intptr_t value) {
    if (value == View3DMode()) return;
    if (View3DDisplayType() != 0 || value == 0) {
        SetView3DMode(static_cast<int>(value));
        StopVr();
        RequestViewLayout();
        return;
    }
    if (const char* error = StartVrCommand()) {
        AskYesNo(tab, RetryThreeD, error, nullptr, 0, 0, MESSAGE_MODE_OK_CANCEL);
        return;
    }
    SetView3DMode(1);
}

int* LookSetting() { return CurrentMode() == 4 ? &V().lookFunction : &Options.lookFunction; }

void SetLookFunction(int value) {
    *LookSetting() = value;
    Changed();
}

void LookChosen(ScreenProcess*, int, int index) {
    if (index >= 0 && index <= 4) SetLookFunction(index);
}

const TxCaptions& LookNames() {
    static const TxCaptions names{TX_3h_lookjoys, TX_3a_lookaxis, TX_3a_lookstee, TX_3h_lookms_x, TX_3h_lookmsxy};
    return names;
}

void OnLookFunction(ScreenProcess* tab, int, intptr_t value) {
    const int look = *LookSetting();
    if (value == 0)
        SetLookFunction(look == 0 ? 4 : look - 1);
    else if (value == 1)
        SetLookFunction(look == 4 ? 0 : look + 1);
    else
        AskChoice(tab, LookChosen, Tx(TX_3a_lookfunc), LookNames().table(), 5, 0, look);
}

// ---- Rows -------------------------------------------------------------------------------

const RowLayoutRecord& L() { return CurrentRowLayout; }

bool RoomFor(float y, int rows) { return y + TAB_ROW * static_cast<float>(rows) <= 1.001f; }

void ActionButton(ScreenProcess* tab, float y, LangId text, int action, bool selected) {
    AddButton(tab, L().valueRight + 0.05f, y, L().valueRight + 0.35f, y + TAB_ROW, action, Tx(text), 0, 0,
              BUTTON_KIND_ROW, selected ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected,
              OnResetButton);
}

void LookRows(ScreenProcess* tab, float* y) {
    if (!HeadsetView()) {
        const int look = *LookSetting();
        StepperRow(tab, Tx(TX_3a_lookfunc), *LookNames().rows[look < 0 || look > 4 ? 0 : look], *y, 0, OnLookFunction,
                   0);
        if (look >= 3)
            AddButton(nullptr, 0.2f, *y, 1.0f, *y + TAB_ROW, 0, Tx(TX_3h_mslookav), 0, 0, BUTTON_KIND_ROW_LABEL,
                      InterfaceModeColour(), nullptr);
        *y += TAB_ROW;
        if (look >= 2) {
            SliderRow(tab, Tx(TX_3a_looksens), *y, &Options.steerLookAmount, 0.0f, 2.0f, nullptr);
            *y += TAB_ROW;
        }
        if (look >= 3) {
            SliderRow(tab, Tx(TX_3a_lookcred), *y, &Options.steerLookReduce, 0.0f, 1.0f, nullptr);
            *y += TAB_ROW;
        }
    }
    static const TxCaptions buttonLook{TX_3g_l_smooth, TX_3g_l_instan};
    ValueRow(tab, Tx(TX_3a_btnlooko), *y, &Options.instantLook, 2, buttonLook.table(), nullptr, 0, 0);
    *y += TAB_ROW;
}

void AccelerationRows(ScreenProcess* tab, float* y, int mode) {
    const bool header = mode == 4 && !EditorOpenOverView() && !V().accelerationShift;
    auto row = [&](LangId label, float* value, float high) {
        if (header) {
            RowText(L().labelLeft, *y, L().labelRight, Tx(label), &InterfaceColours.textUnselected);
            AddButton(tab, L().valueLeft, *y, L().valueRight, *y + TAB_ROW, 3, Tx(TX_3a_smlofbrk), 0, 0,
                      BUTTON_KIND_ROW, &InterfaceColours.textUnselected, OnResetButton);
        } else {
            SliderRow(tab, Tx(label), *y, value, 0.0f, high, nullptr);
        }
        *y += TAB_ROW;
    };
    row(TX_3a_tlt1gdeg, &Options.tiltDpg, 2.0f);
    if (!RoomFor(*y, 3)) return;
    row(TX_3a_shiftlat, &Options.lspg, 0.1f);
    row(TX_3a_shiftfwd, &Options.fspg, 0.1f);
    row(TX_3a_shiftvrt, &Options.vspg, 0.1f);
}

void MirrorOffsetRows(ScreenProcess* tab, float* y, ViewOffsets* offsets, int action) {
    if (HasCentreMirror(ViewedCar())) {
        SliderRow(tab, Tx(TX_3g_mirror_x), *y, &offsets->mirrorLateral, 0.0f, 0.4f, Changed);
        ActionButton(tab, *y, TX_3g_c_defaul, action, offsets->mirrorLateral == 0.0f && offsets->mirrorVertical == 0.0f);
        SliderRow(tab, Tx(TX_3g_mirror_z), *y + TAB_ROW, &offsets->mirrorVertical, -0.04f, 0.1f, Changed);
    }
    *y += 2 * TAB_ROW;
}

// "Mirror adjustment :" right of the value column at y, and under it the
// mirrors to choose from (the centre one only where the car has it).
void MirrorButtons(ScreenProcess* tab, float y) {
    InterfaceColoursRecord& C = InterfaceColours;
    const float x0 = L().valueRight + 0.05f;
    AddButton(nullptr, x0, y, x0 + 0.3f, y + TAB_ROW, 0, Tx(TX_3h_mirradju), 0, 0, BUTTON_KIND_ROW_LABEL, &C.titleGrey,
              nullptr);
    const struct {
        LangId text;
        int value;
    } buttons[3] = {{TX_3a_smalleft, 1}, {TX_3h_smalcent, 0}, {TX_3a_smalrght, 2}};
    float x = x0;
    for (const auto& b : buttons) {
        if (b.value == 0 && !HasCentreMirror(ViewedCar())) continue;
        AddButton(tab, x, y + TAB_ROW, x + 0.1f, y + 2 * TAB_ROW, b.value, Tx(b.text), 0, 0, BUTTON_KIND_ROW,
                  MirrorAdjustSelection == b.value ? &C.textSelected : &C.textUnselected, OnMirrorButton);
        x += 0.1f;
    }
}

void MirrorModeRow(ViewOptions* t, float* y, int* mode, bool panel) {
    static const TxCaptions mirror{TX_3a_smalloff, TX_3a_smalreal, TX_3a_smalvrtl};
    ValueRow(&t->head, Tx(TX_3a_mirrmode), *y, mode, 3, mirror.table(), MirrorOrClocks, 0, 0);
    t->mirrorRowY = *y;
    if (panel && *mode == 1) MirrorButtons(&t->head, *y);  // the mirror adjustment row beside it
    *y += TAB_ROW;
}

void ClocksRow(ScreenProcess* tab, float* y, int* mode) {
    static const TxCaptions clocks{TX_3a_smalloff, TX_3a_smalreal, TX_3a_smalvrtl, TX_3a_smallall};
    ValueRow(tab, Tx(TX_3a_clokmode), *y, mode, 4, clocks.table(), MirrorOrClocks, 0, 0);
    *y += TAB_ROW;
}

void DrawDriverWheelRow(ScreenProcess* tab, float* y, int* value, ButtonHandler onChange) {
    static const TxCaptions show{TX_3a_ishwdywy, TX_3a_ishwdnwy, TX_3a_ishwdnwn};
    LabelValueRow(tab, Tx(TX_3a_drawdrwh), *y, value, 3, show.table(), onChange, 0);
    *y += TAB_ROW;
}

void FollowRows(ViewOptions* t, float* y) {
    ScreenProcess* tab = &t->head;
    SliderRow(tab, Tx(TX_3g_cvw_high), *y, &Options.fvHeight, 0.0f, 1.0f, nullptr);
    SliderRow(tab, Tx(TX_3g_cvw_angl), *y + TAB_ROW, &Options.fvPitch, 0.0f, 45.0f, nullptr);
    SliderRow(tab, Tx(TX_3g_cvw_dist), *y + 2 * TAB_ROW, &Options.fvDist, 3.0f, 10.0f, nullptr);
    SliderRow(tab, Tx(TX_3g_cvw_vlag), *y + 3 * TAB_ROW, &Options.fvLag, 0.1f, 0.5f, nullptr);
    ValueRow(tab, Tx(TX_3g_fixedfwd), *y + 4 * TAB_ROW, &Options.fvDir, 2, PlainNoYes.table(), nullptr, 0, 0);
    *y += 5 * TAB_ROW + (kGap + 1.0f) * TAB_ROW;
    static const TxCaptions mirror{TX_3a_smalloff, TX_3a_smalvrtl};
    ValueRow(tab, Tx(TX_3a_mirrmode), *y, &Options.mirrorExternal, 2, mirror.table(), MirrorOrClocks, 0, 0);
}

void InCarRows(ViewOptions* t, float* y) {
    ScreenProcess* tab = &t->head;
    CustomView& v = V();
    if (HasCar()) {
        if (!HeadsetView()) {
            SliderRowAlt(tab, Tx(TX_3a_pitchviw), *y, &v.driver.pitch, -45.0f * kDeg, 45.0f * kDeg, Changed);
            SliderRowAlt(tab, Tx(TX_3b_rotatviw), *y + TAB_ROW, &v.driver.rotation, -45.0f * kDeg, 45.0f * kDeg, Changed);
            *y += 2 * TAB_ROW;
        }
        SliderRow(tab, Tx(TX_3b_cvwxoffs), *y, &v.driver.lateral, -0.05f, 0.05f, Changed);
        ActionButton(tab, *y, TX_3g_c_defaul, 4,
                     v.driver.lateral == 0.0f && v.driver.forward == 0.0f && v.driver.vertical == 0.0f);
        SliderRow(tab, Tx(TX_3b_cvwyoffs), *y + TAB_ROW, &v.driver.forward, 0.0f, 0.2f, Changed);
        SliderRow(tab, Tx(TX_3b_cvwzoffs), *y + 2 * TAB_ROW, &v.driver.vertical, -0.05f, 0.05f, Changed);
        *y += 3 * TAB_ROW + (kGap + 1.0f) * TAB_ROW;
    }
    // "Move view with animation": "no" stores 1, "yes" 0; in 3D only "no".
    static const TxCaptions animation{TX_3a_smallyes, TX_3a_small_no};
    if (View3DMode() == 1)
        ChoiceRow(tab, Tx(TX_3a_moveanim), *y, Tx(TX_3a_small_no), 0);
    else
        ValueRow(tab, Tx(TX_3a_moveanim), *y, &Options.disableAnimView, 2, animation.table(), nullptr, 0, 1);
    *y += TAB_ROW + (kGap + 1.0f) * TAB_ROW;
    if (HasCar()) {
        MirrorOffsetRows(tab, y, &v.driver, 5);
    } else {
        *y += 2 * TAB_ROW;
    }
    DrawDriverWheelRow(tab, y, &Options.internalShow, nullptr);
    MirrorModeRow(t, y, &Options.mirrorInternal, HasCar());
    ClocksRow(tab, y, &Options.clocksInternal);
}

void CustomRows(ViewOptions* t, float* y) {
    ScreenProcess* tab = &t->head;
    CustomView& v = V();
    const bool car = ViewedCar() != nullptr;
    SliderRowAlt(tab, Tx(TX_3a_pitchviw), *y, &v.custom.pitch, -45.0f * kDeg, 45.0f * kDeg, Changed);
    SliderRowAlt(tab, Tx(TX_3b_rotatviw), *y + TAB_ROW, &v.custom.rotation, -180.0f * kDeg, 180.0f * kDeg, Changed);
    *y += 2 * TAB_ROW;
    SliderRow(tab, Tx(TX_3b_cvwxoffs), *y, &v.custom.lateral, -2.0f, 2.0f, Changed);
    const bool still = v.custom.forward == 0.0f && v.custom.vertical == 0.0f;
    if (car) ActionButton(tab, *y, TX_3g_c_centre, 1, still && v.custom.lateral == 0.0f);
    SliderRow(tab, Tx(TX_3b_cvwyoffs), *y + TAB_ROW, &v.custom.forward, -3.0f, 3.0f, Changed);
    if (car) ActionButton(tab, *y + TAB_ROW, TX_3g_c_eyepos, 2, still && v.custom.lateral == ViewedCar()->eyePosition.x);
    SliderRow(tab, Tx(TX_3b_cvwzoffs), *y + 2 * TAB_ROW, &v.custom.vertical, -0.6f, 0.6f, Changed);
    *y += 3 * TAB_ROW + (kGap + 1.0f) * TAB_ROW;
    static const TxCaptions draw{TX_3a_oht_none, TX_3b_cvswheel, TX_3g_cvsdbody};
    ValueRow(tab, Tx(TX_3o_draw_cln), *y, &v.drawMode, 3, draw.table(), Changed, 0, 0);
    *y += TAB_ROW + (kGap + 1.0f) * TAB_ROW;
    if (v.drawMode == 2) {
        MirrorOffsetRows(tab, y, &v.custom, 6);
        DrawDriverWheelRow(tab, y, &v.driverAndWheel, Changed);
    } else {
        *y += 3 * TAB_ROW;
    }
    MirrorModeRow(t, y, &v.mirrorMode, v.drawMode == 2);
    ClocksRow(tab, y, &v.clocksMode);
}

void MirrorPanel(ViewOptions* t) {
    ScreenProcess* tab = &t->head;
    InterfaceColoursRecord& C = InterfaceColours;
    const float x0 = L().valueRight + 0.05f;
    float y = t->mirrorRowY;
    MirrorButtons(tab, y);
    y += TAB_ROW;
    const MirrorRef m = MirrorAngles(MirrorAdjustSelection);
    if (!m.x) return;
    const int mx = ReadMirror(m, true), my = ReadMirror(m, false);
    y += 1.5f * TAB_ROW;
    const float c = x0 + 0.15f, s = 0.05f;
    auto arrow = [&](float l, float top, const char* glyph, int action, bool lit) {
        AddButton(tab, l, top, l + s, top + s, action, glyph, 0, 0, BUTTON_KIND_PLAIN,
                  lit ? &C.textSelected : &C.textUnselected, OnMirrorArrow);
    };
    arrow(c - s / 2, y, "\xB9", 1, my < 0);
    arrow(c - 1.5f * s, y + s, "\xB6", 3, mx < 0);
    arrow(c - s / 2, y + s, "\x95", 0, mx == 0 && my == 0);
    arrow(c + s / 2, y + s, "\xB7", 4, mx > 0);
    arrow(c - s / 2, y + 2 * s, "\xBA", 2, my > 0);
    y += 3 * s + 0.5f * TAB_ROW;
    std::snprintf(t->angleTexts[0], sizeof t->angleTexts[0], Tx(TX_3o_mirr_x_d), mx * 0.1);
    std::snprintf(t->angleTexts[1], sizeof t->angleTexts[1], Tx(TX_3o_mirr_y_d), my * 0.1);
    AddValueButton(tab, x0, y, x0 + 0.15f, y + TAB_ROW, 0, t->angleTexts[0], 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
                   AskMirrorAngle);
    AddValueButton(tab, x0 + 0.15f, y, x0 + 0.3f, y + TAB_ROW, 1, t->angleTexts[1], 0, 0, BUTTON_KIND_ROW,
                   &C.textUnselected, AskMirrorAngle);
    y += 1.5f * TAB_ROW;
    AddButton(tab, x0, y, x0 + 0.3f, y + TAB_ROW, MIRROR_ADJUST_NONE, Tx(TX_3a_capitlok), 0, 0, BUTTON_KIND_ROW,
              &C.textUnselected, OnMirrorButton);
}

ScreenProcess* Frame(ScreenProcess* process) {
    ViewOptions* t = reinterpret_cast<ViewOptions*>(process);
    if (!process->alive) {
        MirrorAdjustSelection = MIRROR_ADJUST_NONE;
        delete t;
        return nullptr;
    }
    if (!OptionsTabBegin(process, Tx(TX_3a_tit_view))) return process;
    InterfaceColoursRecord& C = InterfaceColours;
    // 1. The mode; a mirror under adjustment shows the panel alone.
    const int mode = CurrentMode();
    if ((mode == 3 || mode == 4) && MirrorAdjustSelection != MIRROR_ADJUST_NONE) {
        MirrorPanel(t);
        return process;
    }
    MirrorAdjustSelection = MIRROR_ADJUST_NONE;
    // 2. 2D / 3D.
    const float mid = (L().valueLeft + L().valueRight) / 2.0f;
    AddButton(process, mid, -0.9f, L().valueRight, -0.85f, 0, Tx(TX_3h_device2d), 0, 0, BUTTON_KIND_ROW,
              View3DMode() == 0 ? &C.textSelected : &C.textUnselected, On2D);
    AddButton(process, mid, -0.85f, L().valueRight, -0.8f, 0, Tx(TX_3h_device3d), 0, 0, BUTTON_KIND_ROW,
              View3DMode() == 1 ? &C.textSelected : &C.textUnselected, On3D);
    // 3. The default driver view.
    float y = TabRowY(0);
    static const TxCaptions driverView{TX_3a_vw_incar, TX_3b_vw_custm};
    ValueRow(process, Tx(TX_3a_defdrvvw), y, &Options.driverPosView, 2, driverView.table(), OnDefaultView, 0, 0);
    y += TAB_ROW + kGap * TAB_ROW;
    // 4. The view settings block: its header and field of view.
    static const LangId kModeNames[6] = {TX_3g_cvsfollo, TX_3g_cvshelic, TX_3b_cvsexter,
                                         TX_3a_vw_incar, TX_3b_vw_custm, TX_3h_cvsuserv};
    const int shown = mode >= 0 && mode <= 5 ? mode : 0;
    std::snprintf(t->header, sizeof t->header, Tx(TX_3b_set_vw_x), Tx(kModeNames[shown]));
    if ((mode == 3 || mode == 4) && HasCar()) {
        const size_t n = std::strlen(t->header);
        std::snprintf(t->header + n, sizeof t->header - n, " (%s)", V().carCode);
    }
    AddValueButton(nullptr, L().labelLeft, y, L().valueRight, y + TAB_ROW, 0, t->header, 0, 0, BUTTON_KIND_ROW_LABEL,
                   &C.titleGrey, nullptr);
    y += TAB_ROW;
    if (mode == 0 || mode == 3 || mode == 4) {
        static float fov = 0.0f;
        float low = 10.0f, high = 120.0f;
        fov = GetViewFov(&low, &high);
        SliderRow(process, Tx(TX_3a_fov_valu), y, &fov, low, high,
                  [](ScreenProcess*, int, intptr_t) { SetViewFov(fov); });
        y += TAB_ROW;
    }
    y += kGap * TAB_ROW;
    // 5. By mode.
    switch (mode) {
        case 0: FollowRows(t, &y); break;
        case 1:
        case 2:
        case kModeEditor: {
            static const TxCaptions clocks{TX_3a_smalloff, TX_3a_smalvrtl};
            ValueRow(process, Tx(TX_3a_clokmode), y, &Options.clocksExternal, 2, clocks.table(), MirrorOrClocks, 0,
                     0);
            break;
        }
        case 3:
        case 4: {
            if (mode == 4 && !HasCar()) {
                AddValueButton(nullptr, L().labelLeft, y, L().valueRight, y + TAB_ROW, 0, t->noCarText, 0, 0,
                               BUTTON_KIND_ROW_LABEL, &C.titleGrey, nullptr);
                break;
            }
            if (mode == 3)
                InCarRows(t, &y);
            else
                CustomRows(t, &y);
            y += (kGap + 1.0f) * TAB_ROW;
            LookRows(process, &y);
            y += kGap * TAB_ROW;
            if (!HeadsetView() && RoomFor(y, 2)) {
                AddButton(nullptr, L().labelLeft, y, L().valueRight, y + TAB_ROW, 0, Tx(TX_3h_accelopt), 0, 0,
                          BUTTON_KIND_ROW_LABEL, &C.titleGrey, nullptr);
                if (mode == 4 && !EditorOpenOverView())
                    ValueRow(process, Tx(TX_3h_accelopt), y, &V().accelerationShift, 2, PlainNoYes.table(), Changed, 0, 0);
                y += TAB_ROW;
                AccelerationRows(process, &y, mode);
            }
            break;
        }
        default: break;
    }
    return process;
}

}  // namespace

int LookFunctionSetting() {
    return ViewMode == 4 && !EditorOpenOverView() ? V().lookFunction : Options.lookFunction;
}

ScreenProcess* CreateViewOptions(ScreenProcess* parent) {
    ViewOptions* t = new (std::nothrow) ViewOptions{};
    if (!t) return nullptr;
    InitOptionsTab(&t->head, parent, Frame);
    if (!CurrentGameView) {
        ApplyDefaultView();
        const char* code = GetCarCode(Options.selectedCar);
        CustomView::BindToCar(&TheCustomView, code ? code : "");
    }
    std::snprintf(t->noCarText, sizeof t->noCarText, "[%s]", Tx(TX_3a_nocarsel));
    MirrorAdjustSelection = MIRROR_ADJUST_NONE;
    return &t->head;
}
