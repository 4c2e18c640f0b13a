// The Display tab (what the in-game display shows, the message text size
// and the dashboard colours) and its interface sub-screen (the interface
// colours and opacities of every screen, the small map's colours and the
// interface centre and scale).
#include <cmath>
#include <cstdio>
#include <new>

#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "devices/vr.h"
#include "screens/options.h"
#include "screens/options_tabs.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"

namespace {

struct DisplayOptions {
    ScreenProcess head;
    char dashLabels[DASH_COLOUR_KEYS][64];
};

struct InterfaceOptions {
    ScreenProcess head;
    char prompt[64];
};

void ApplyColours(ScreenProcess*, int, intptr_t) { UpdateInterfaceColourWords(); }

// ---- The interface sub-screen -----------------------------------------------------

struct Setting {
    float* value;
    float low, high;
    LangId name;
};

Setting CentreScale(int which) {
    switch (which) {
        case 0: return {&Options.screenCx, -0.5f, 0.5f, TX_3h_in_cen_x};
        case 1: return {&Options.screenCy, -0.5f, 0.5f, TX_3h_in_cen_y};
        case 3: return {&Options.screenXmul, 0.5f, 1.0f, TX_3h_in_sca_x};
        case 4: return {&Options.screenYmul, 0.5f, 1.0f, TX_3h_in_sca_y};
        default: return {nullptr, 0, 0, TX_3h_in_cen_x};
    }
}

void OnValueEntered(ScreenProcess* screen, const char* text, int which) {
    const Setting s = CentreScale(which);
    if (!s.value) return;
    const float v = ParseFloat(text);
    if (!(v >= s.low && v <= s.high)) {
        ShowMessageF(screen, Tx(TX_3h_betw_a_b), static_cast<double>(s.low), static_cast<double>(s.high));
        return;
    }
    *s.value = std::round(v * 100.0f) / 100.0f;
    RequestViewLayout();
}

void OnCentreScale(ScreenProcess* screen, int, intptr_t which) {
    InterfaceOptions* t = reinterpret_cast<InterfaceOptions*>(screen);
    if (which == 2) {
        Options.screenCx = Options.screenCy = 0.0f;
        RequestViewLayout();
        return;
    }
    if (which == 5) {
        Options.screenXmul = Options.screenYmul = 1.0f;
        RequestViewLayout();
        return;
    }
    const Setting s = CentreScale(static_cast<int>(which));
    if (!s.value) return;
    std::snprintf(t->prompt, sizeof t->prompt, Tx(TX_3a_newvalfx), Tx(s.name));
    AskText(screen, OnValueEntered, t->prompt, 8, static_cast<int>(which), nullptr, 0, TEXT_DIALOG_PLAIN, nullptr);
}

ScreenProcess* InterfaceFrame(ScreenProcess* process) {
    InterfaceOptions* t = reinterpret_cast<InterfaceOptions*>(process);
    if (!process->alive) {
        delete t;
        return nullptr;
    }
    RunSub(process);
    if (ProcessPrologue(process) || !process->alive) return process;
    TitleBar(Tx(TX_3g_interfac), 12, 0);
    InterfaceColoursRecord& C = InterfaceColours;
    // 1. The colours of the buttons and texts.
    auto row = [](float rows) { return TabRowY(rows); };
    float r = 0;
    LabelRow(process, Tx(TX_3h_in_title), row(r), &C.titleGrey, 0, 255, nullptr);
    r += 3;
    LabelRow(process, Tx(TX_3h_in_bigbt), row(r), &C.bigCol, 0, 255, nullptr);
    r += 2;
    SliderRow(process, Tx(TX_3h_in_opaci), row(r), &C.bigOpacity, 0.0f, 1.0f, ApplyColours);
    r += 2;
    LabelRow(process, Tx(TX_3h_in_bbtxt), row(r), &C.bigText, 0, 255, nullptr);
    r += 3;
    LabelRow(process, Tx(TX_3h_in_smlbt), row(r), &C.buttonCol, 0, 255, nullptr);
    r += 2;
    SliderRow(process, Tx(TX_3h_in_opaci), row(r), &C.buttonOpacity, 0.0f, 1.0f, ApplyColours);
    const struct {
        LangId label;
        Colour* colour;
    } texts[] = {{TX_3h_text_uns, &C.textUnselected}, {TX_3h_text_sel, &C.textSelected},
                 {TX_3h_text_una, &C.textUnavailable}, {TX_3h_in_texte, &C.textString}};
    for (const auto& e : texts) {
        r += 2;
        LabelRow(process, Tx(e.label), row(r), e.colour, 0, 255, nullptr);
    }
    r += 1;
    const struct {
        LangId label;
        Colour* colour;
    } buttons[] = {{TX_3h_in_btn_g, &C.buttonGreen}, {TX_3h_in_btn_r, &C.buttonRed}, {TX_3h_in_btn_a, &C.buttonAlt}};
    for (const auto& e : buttons) {
        r += 2;
        LabelRow(process, Tx(e.label), row(r), e.colour, 0, 255, nullptr);
    }
    // 2. The small map's colours, in the second column.
    SelectRowLayout(13);
    const struct {
        LangId label;
        Colour* colour;
        float* opacity;
    } map[] = {{TX_3h_smallm_l, &C.smallMapLight, nullptr}, {TX_3h_in_opaci, nullptr, &C.mapLightOpacity},
               {TX_3h_smallm_d, &C.smallMapDark, nullptr},  {TX_3h_in_opaci, nullptr, &C.mapDarkOpacity},
               {TX_3h_cr_lap_a, &C.carLapAhead, nullptr},   {TX_3h_cr_ahead, &C.carAhead, nullptr},
               {TX_3h_ai_ahead, &C.aiAhead, nullptr},       {TX_3h_your_car, &C.ownCar, nullptr},
               {TX_3h_ai_behin, &C.aiBehind, nullptr},      {TX_3h_cr_behin, &C.carBehind, nullptr},
               {TX_3h_cr_lap_b, &C.carLapBehind, nullptr}};
    float m = 0;
    for (const auto& e : map) {
        if (e.colour)
            LabelRow(process, Tx(e.label), row(m), e.colour, 0, 255, ApplyColours);
        else
            SliderRow(process, Tx(e.label), row(m), e.opacity, 0.2f, 1.0f, ApplyColours);
        m += 2;
    }
    // 3. The interface centre and scale.
    m += 1;
    const RowLayoutRecord& L = CurrentRowLayout;
    const float third = (L.valueRight - L.valueLeft) / 3.0f;
    const struct {
        LangId label;
        float x, y;
        int first;
    } places[2] = {{TX_3h_intcentr, Options.screenCx, Options.screenCy, 0},
                   {TX_3h_intscale, Options.screenXmul, Options.screenYmul, 3}};
    for (const auto& p : places) {
        const float y = row(m);
        RowText(L.labelLeft, y, L.labelRight, Tx(p.label), &C.textUnselected);
        FloatButton(process, L.valueLeft, y, L.valueLeft + third, y + TAB_ROW, p.x, Tx(TX_3h_in_x_val), p.first,
                    &C.textUnselected, OnCentreScale);
        FloatButton(process, L.valueLeft + third, y, L.valueLeft + 2 * third, y + TAB_ROW, p.y, Tx(TX_3h_in_y_val),
                    p.first + 1, &C.textUnselected, OnCentreScale);
        AddButton(process, L.valueLeft + 2 * third, y, L.valueRight, y + TAB_ROW, p.first + 2, Tx(TX_3h_in_reset), 0, 0,
                  BUTTON_KIND_ROW, &C.textUnselected, OnCentreScale);
        m += 1;
    }
    // 4. Samples to judge the colours by, and "back".
    AddButton(nullptr, 0.6f, 0.75f, 0.95f, 0.8f, 0, Tx(TX_3h_test_sml), 0, 0, BUTTON_KIND_ROW, &C.bigText, nullptr);
    AddButton(nullptr, 0.6f, 0.85f, 0.95f, 0.95f, 0, Tx(TX_3h_test_big), 0, 0, BUTTON_KIND_LARGE, &C.bigText, nullptr);
    BackButton(process, 0, [](ScreenProcess* s, int, intptr_t) { Terminate(s); });
    return process;
}

ScreenProcess* CreateInterfaceOptions(ScreenProcess* parent) {
    InterfaceOptions* t = new (std::nothrow) InterfaceOptions{};
    if (!t) return nullptr;
    InitOptionsTab(&t->head, parent, InterfaceFrame);
    return &t->head;
}

// ---- The Display tab -----------------------------------------------------------------

void OnInterface(ScreenProcess* tab, int, intptr_t value) {
    if (value == 1) AddSub(tab, CreateInterfaceOptions(tab));
}

ScreenProcess* Frame(ScreenProcess* process) {
    DisplayOptions* t = reinterpret_cast<DisplayOptions*>(process);
    if (!process->alive) {
        delete t;
        return nullptr;
    }
    if (!OptionsTabBegin(process, Tx(TX_3a_tit_disp))) return process;
    InterfaceColoursRecord& C = InterfaceColours;
    uint32_t* flags = FlagWord(&Options.screenFlags);
    // 1. What the display shows.
    float r = 0;
    ValueRow(process, Tx(TX_3a_fps_disp), TabRowY(r++), &Options.showFps, 3, OffLeftRight.table(), nullptr, 0, 0);
    ValueRow(process, Tx(TX_3b_virtuals), TabRowY(r++), &Options.startLights, 3, OffLeftRight.table(), nullptr, 0, 0);
    ValueRow(process, Tx(TX_3a_smallmap), TabRowY(r++), &Options.showMap, 3, OffLeftRight.table(), nullptr, 0, 0);
    ToggleRow(process, Tx(TX_3g_staticsm), TabRowY(r++), flags, 0x40000, NoYesCaptions.table(), nullptr);
    ToggleRow(process, Tx(TX_3a_showpeds), TabRowY(r++), flags, 128, NoYesCaptions.table(), nullptr);
    ToggleRow(process, Tx(TX_3g_steerind), TabRowY(r++), flags, 0x20000, NoYesCaptions.table(), nullptr);
    ToggleRow(process, Tx(TX_3a_pos_list), TabRowY(r++), flags, 4096, NoYesCaptions.table(), nullptr);
    ToggleRow(process, Tx(TX_3a_dropshad), TabRowY(r++), flags, 16384, NoYesCaptions.table(), nullptr);
    SliderRow(process, Tx(TX_3a_msgtsize), TabRowY(r++), &Options.textSize, 0.04f, 0.06f, nullptr);
    static const TxCaptions times{TX_3a_relaybrk, TX_3a_absolbrk};
    static const TxCaptions checkpoint{TX_3o_nonebrkt, TX_3o_splittms};
    ToggleRow(process, Tx(TX_3a_timedisp), TabRowY(r++), flags, 8192, times.table(), nullptr);
    ToggleRow(process, Tx(TX_3a_chptexto), TabRowY(r), flags, 32768, checkpoint.table(), nullptr);
    // 2. The colours: the central text, the four dashboards, the clocks.
    r += 2;
    LabelRow(process, Tx(TX_3a_cttxtcol), TabRowY(r), &Options.splitText, 0, 255, nullptr);
    r += 1;
    for (int i = 0; i < DASH_COLOUR_KEYS; ++i) {
        r += 2;
        LabelRow(process, t->dashLabels[i], TabRowY(r), &Options.dashColour[i], 0, i < 2 ? 128 : 255, nullptr);
    }
    r += 3;
    LabelRow(process, Tx(TX_3h_roadgled), TabRowY(r), &Options.roadGearLed, 0, 255, nullptr);
    r += 2;
    LabelRow(process, Tx(TX_3a_clndlcol), TabRowY(r), &Options.clockNeedle, 0, 255, nullptr);
    r += 2;
    LabelRow(process, Tx(TX_3a_cltxtcol), TabRowY(r), &Options.clockText, 0, 255, nullptr);
    // 3. "Interface", kept on the screen whatever its centre and scale.
    const float dx = std::fmax(0.0f, (0.95f * Options.screenXmul + Options.screenCx - 1.0f) / Options.screenXmul + 0.05f);
    const float dy = std::fmax(0.0f, (0.95f * Options.screenYmul + Options.screenCy - 1.0f) / Options.screenYmul + 0.05f);
    AddButton(process, 0.6f - dx, 0.85f - dy, 0.95f - dx, 0.95f - dy, 1, Tx(TX_3g_interfac), 0, 0, BUTTON_KIND_LARGE,
              &C.bigText, OnInterface);
    return process;
}

}  // namespace

ScreenProcess* CreateDisplayOptions(ScreenProcess* parent) {
    DisplayOptions* t = new (std::nothrow) DisplayOptions{};
    if (!t) return nullptr;
    InitOptionsTab(&t->head, parent, Frame);
    for (int i = 0; i < DASH_COLOUR_KEYS; ++i)
        std::snprintf(t->dashLabels[i], sizeof t->dashLabels[i], Tx(TX_3h_x_dash_c), DashboardCarCode(i));
    return &t->head;
}
