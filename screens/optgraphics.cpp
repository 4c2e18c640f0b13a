// The Graphics tab: detail, shadows, what is drawn, reflections,
// antialiasing, texture filtering and mip bias, texture resolution, the
// adapter for the next start and the z-buffer depth. Changes that need the
// device rebuilt go through the device reset at once.
#include <cstdio>
#include <new>

#include "base/options.h"
#include "devices/sound.h"
#include "devices/vr.h"
#include "engine/batch.h"
#include "engine/device.h"
#include "engine/texture.h"
#include "race/gameview.h"
#include "scene/render.h"
#include "screens/options.h"
#include "screens/options_tabs.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/display.h"
#include "shell/framesync.h"
#include "shell/uicolours.h"
#include "world/world.h"

namespace {

constexpr float kGap = 1.5f;  // rows
constexpr int kDepths[DEPTH_CHOICES] = {15, 16, 24, 32};
constexpr int kSampleCounts[4] = {2, 4, 8, 16};

struct GraphicsOptions {
    ScreenProcess head;
    int showOk;
    char zLabel[64];
    char memoryLabel[64];
    char sampleLabels[5][16];
    char filterLabels[5][16];
    int adapterCount;
    const char* adapterNames[MAX_ADAPTERS];
    const char* const* adapterRows[MAX_ADAPTERS];
};

bool HeadsetView() { return View3DMode() == 1 && View3DDisplayType() == 0; }

void OnShadowType(ScreenProcess*, int, intptr_t) { ReleaseShadowTextures(); }

void OnReflections(ScreenProcess*, int, intptr_t up) {
    int& r = Options.dynamicReflections;
    if (up == 1 && r < 12) ++r;
    if (up == 0 && r > 0) --r;
}

void OnAntialiasing(ScreenProcess*, int, intptr_t samples) { Options.antialiasing = static_cast<int32_t>(samples); }
void OnFilter(ScreenProcess*, int, intptr_t value) { Options.filterAf = static_cast<int32_t>(value); }

void OnMirrorAntialiasing(ScreenProcess*, int, intptr_t value) {
    Options.mirrorAa = static_cast<int32_t>(value);
    ResetMirrorTexture();
}

void OnTextureResolution(ScreenProcess*, int, intptr_t) {
    StopSoundStream();
    if (CurrentWorld) CurrentWorld->ForgetLightMaps();
    ReleaseEngineResources(true);
    RestoreDeviceResources();
}

void AdapterChosen(ScreenProcess* tab, int, int index);

void OnAdapter(ScreenProcess* tab, int, intptr_t index) {
    GraphicsOptions* t = reinterpret_cast<GraphicsOptions*>(tab);
    if (index == -1) {
        AskChoice(tab, AdapterChosen, Tx(TX_3g_seladres), t->adapterRows, t->adapterCount, 0, Options.adapterSelect);
        return;
    }
    if (index >= 0 && index < MAX_ADAPTERS) Options.adapterSelect = static_cast<int32_t>(index);
}

void AdapterChosen(ScreenProcess* tab, int, int index) { OnAdapter(tab, 0, index); }

void OnZBuffer(ScreenProcess*, int, intptr_t index) {
    if (index < 0 || index >= DEPTH_CHOICES) return;
    Options.zbdSelect = static_cast<int32_t>(index);
    if (index == AdapterTable.depthChoice) return;
    ReleaseVrTargets();
    AdapterTable.depthChoice = static_cast<int>(index);
    ResetDevice();
    ResetMirrorTexture();
}

// A row of buttons in the value column: the first over firstShare of it,
// the others sharing the rest; the one whose value is current selected.
void ShareRow(ScreenProcess* tab, float y, float firstShare, const int* values, const char* const* captions,
              int count, int current, ButtonHandler onClick) {
    const RowLayoutRecord& L = CurrentRowLayout;
    const float width = L.valueRight - L.valueLeft;
    float left = L.valueLeft;
    for (int i = 0; i < count; ++i) {
        const float w = i == 0 ? width * firstShare : width * (1.0f - firstShare) / static_cast<float>(count - 1);
        const float right = i == count - 1 ? L.valueRight : left + w;
        AddButton(tab, left, y, right, y + TAB_ROW, values[i], captions[i], 0, 0, BUTTON_KIND_ROW,
                  values[i] == current ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected, onClick);
        left = right;
    }
}

void RowLabel(const char* label, float y) {
    const RowLayoutRecord& L = CurrentRowLayout;
    AddButton(nullptr, L.labelLeft, y, L.labelRight, y + TAB_ROW, 0, label, 0, 0, BUTTON_KIND_ROW_LABEL,
              &InterfaceColours.textUnselected, nullptr);
}

ScreenProcess* Frame(ScreenProcess* process) {
    GraphicsOptions* t = reinterpret_cast<GraphicsOptions*>(process);
    if (!process->alive) {
        delete t;
        return nullptr;
    }
    if (!OptionsTabBegin(process, Tx(TX_3a_tit_grfx))) return process;
    InterfaceColoursRecord& C = InterfaceColours;
    const RowLayoutRecord& L = CurrentRowLayout;
    float row = 0;
    // 1, 2. Detail, then what is drawn.
    SliderRow(process, Tx(TX_3a_usrldval), TabRowY(row++), &Options.mainLod, 0.4f, 1.0f, nullptr);
    if (GameMode == GAME_LIVE || GameMode == GAME_REPLAY) DrawFrameTimeGraph(process);
    SliderRow(process, Tx(TX_3a_dstldval), TabRowY(row++), &Options.dustLod, 0.2f, 1.0f, nullptr);
    row += kGap - 1.0f;
    static const TxCaptions shadow{TX_3a_smalloff, TX_3a_optlores, TX_3a_opthires};
    static const TxCaptions sky{TX_3a_smalloff, TX_3g_opt_main, TX_3g_plus_mir};
    // Trees, flags and rubber store 2 for "off" and 0 for "+ mirror".
    static const TxCaptions reversed{TX_3g_plus_mir, TX_3g_opt_main, TX_3a_smalloff};
    ValueRow(process, Tx(TX_3a_shtypopt), TabRowY(row++), &Options.shadowMode, 3, shadow.table(), OnShadowType, 0, 0);
    ValueRow(process, Tx(TX_3g_draw_sky), TabRowY(row++), &Options.skyRes, 3, sky.table(), nullptr, 0, 0);
    ValueRow(process, Tx(TX_3g_treesopt), TabRowY(row++), &Options.noTrees, 3, reversed.table(), nullptr, 0, 1);
    ValueRow(process, Tx(TX_3g_flagsopt), TabRowY(row++), &Options.noFlags, 3, reversed.table(), nullptr, 0, 1);
    ValueRow(process, Tx(TX_3g_rubbropt), TabRowY(row++), &Options.noRubber, 3, reversed.table(), nullptr, 0, 1);
    // 3. Reflections: unavailable on a headset unless its flag allows them.
    const bool reflections = !(HeadsetView() && !(Options.g3dVrFlags & 8));
    NumberRow(process, Tx(TX_3h_dynarefl), "%d", TabRowY(row++), 0, Options.dynamicReflections,
              reflections ? OnReflections : nullptr, 0);
    row += kGap - 1.0f;
    // 4. Antialiasing, only with some multisampling and no post-processing.
    int samples[5] = {0}, sampleCount = 1;
    const char* sampleCaptions[5] = {Tx(TX_3a_oht_none)};
    for (int s : kSampleCounts) {
        if (!CheckDeviceMultiSampleType(s)) continue;
        std::snprintf(t->sampleLabels[sampleCount], sizeof t->sampleLabels[0], "%d\xD7", s);
        sampleCaptions[sampleCount] = t->sampleLabels[sampleCount];
        samples[sampleCount++] = s;
    }
    const bool postProcessing = (static_cast<uint32_t>(Options.screenFlags) & 0x80000u) != 0;
    const bool aaView = View3DMode() != 1 || (View3DDisplayType() != 0 && View3DOutputFormat() != 4);
    if (sampleCount > 1 && aaView && !postProcessing) {
        const float y = TabRowY(row++);
        RowLabel(Tx(TX_3h_fsaa_txt), y);
        ShareRow(process, y, 1.0f / 3.0f, samples, sampleCaptions, sampleCount, Options.antialiasing, OnAntialiasing);
        const float my = TabRowY(row++);
        RowLabel(Tx(TX_3h_mraa_txt), my);
        static const int mirror[2] = {0, 1};
        std::snprintf(t->sampleLabels[0], sizeof t->sampleLabels[0], "4\xD7");
        const char* mirrorCaptions[2] = {Tx(TX_3a_oht_none), t->sampleLabels[0]};
        ShareRow(process, my, 0.5f, mirror, mirrorCaptions, 2, Options.mirrorAa, OnMirrorAntialiasing);
        row += kGap - 1.0f;
    }
    // 5. Texture filtering up to the device's anisotropy.
    {
        const float y = TabRowY(row++);
        RowLabel(Tx(TX_3h_mip_type), y);
        const int limit = FilterAfLimit;
        const int buttons = limit < 4 ? 2 : limit < 8 ? 3 : limit < 16 ? 4 : 5;
        int values[6] = {0};
        const char* captions[6] = {Tx(TX_3a_oht_none)};
        for (int i = 0; i < buttons; ++i) {
            values[i + 1] = 1 << i;
            std::snprintf(t->filterLabels[i], sizeof t->filterLabels[0], "%d\xD7", 1 << i);
            captions[i + 1] = t->filterLabels[i];
        }
        ShareRow(process, y, 1.0f / 3.0f, values, captions, buttons + 1, Options.filterAf, OnFilter);
        AddButton(process, L.helpLeft, y, L.helpRight, y + TAB_ROW, reinterpret_cast<intptr_t>(Tx(TX_3h_mip_type)),
                  nullptr, HELP_TOPIC_TEX_FILTER, 0, BUTTON_KIND_HELP, &C.textUnselected, OpenHelpFromButton);
    }
    // 6. The mip bias set in use: the headset's or the screen's.
    const bool headset = HeadsetView();
    float* bias = headset ? Options.mipBiasRift : Options.mipBiasNorm;
    const float k = headset ? 0.5f : 1.0f;
    static const LangId biasLabels[4] = {TX_3h_mipbias0, TX_3h_mipbias1, TX_3h_mipbias2, TX_3h_mipbias3};
    for (int i = 0; i < 4; ++i) {
        const float y = TabRowY(row++);
        SliderRow(process, Tx(biasLabels[i]), y, &bias[i], -k * static_cast<float>(i + 1), 0.0f, nullptr);
        if (i == 0)
            AddButton(process, L.helpLeft, y, L.helpRight, y + TAB_ROW, reinterpret_cast<intptr_t>(Tx(TX_3h_mip_bias)),
                      nullptr, HELP_TOPIC_MIP_BIAS, 0, BUTTON_KIND_HELP, &C.textUnselected, OpenHelpFromButton);
    }
    // 7. Texture resolution with the memory the textures take.
    row += kGap - 1.0f;
    {
        static const TxCaptions resolution{TX_3a_opthires, TX_3a_optlores};
        const float y = TabRowY(row++);
        ValueRow(process, Tx(TX_3h_text_res), y, &Options.halfTexRes, 2, resolution.table(), OnTextureResolution, 0, 1);
        std::snprintf(t->memoryLabel, sizeof t->memoryLabel, Tx(TX_3g_texmemmb),
                      static_cast<double>(TextureMemoryInUse()) / (1024.0 * 1024.0));
        AddValueButton(nullptr, 0.2f, y, 0.95f, y + TAB_ROW, 0, t->memoryLabel, 0, 0, BUTTON_KIND_ROW_LABEL,
                       InterfaceModeColour(), nullptr);
        static const TxCaptions skins{TX_3g_optsfull, TX_3g_optcompr};
        const float sy = TabRowY(row++);
        ValueRow(process, Tx(TX_3g_carskins), sy, &Options.localSkinsDds, 2, skins.table(), OnTextureResolution,
                 HELP_TOPIC_COMP_FULL, 1);
    }
    // 8. The adapter for the next start.
    row += 1.0f;
    {
        const float y = TabRowY(row++);
        const int chosen = Options.adapterSelect >= 0 && Options.adapterSelect < t->adapterCount ? Options.adapterSelect : 0;
        const char* name = t->adapterCount > 0 ? t->adapterNames[chosen] : "";
        if (t->adapterCount < 2) {
            AddValueButton(nullptr, L.labelLeft, y, L.valueRight, y + TAB_ROW, 0, name, 0, 0, BUTTON_KIND_ROW_LABEL,
                           &C.titleGrey, nullptr);
        } else {
            AddButton(nullptr, L.labelLeft, y, L.labelLeft + 0.2f, y + TAB_ROW, 0, Tx(TX_3g_gadapter), 0, 0,
                      BUTTON_KIND_ROW_LABEL, &C.titleGrey, nullptr);
            AddValueButton(process, L.labelLeft + 0.2f, y, L.valueRight, y + TAB_ROW, -1, name, 0, 0, BUTTON_KIND_ROW,
                           &C.textUnselected, OnAdapter);
        }
    }
    // 9. The z-buffer depth; a depth the engine cannot use takes no clicks.
    {
        const float y = TabRowY(row++);
        const int current = AdapterTable.depthChoice >= 0 && AdapterTable.depthChoice < DEPTH_CHOICES
                                ? kDepths[AdapterTable.depthChoice]
                                : 0;
        std::snprintf(t->zLabel, sizeof t->zLabel, Tx(TX_3e_zbdopt_d), current);
        AddValueButton(nullptr, L.labelLeft, y, L.labelRight, y + TAB_ROW, 0, t->zLabel, 0, 0, BUTTON_KIND_ROW_LABEL,
                       &C.textUnselected, nullptr);
        const float w = (L.valueRight - L.valueLeft) / 4.0f;
        for (int i = 0; i < DEPTH_CHOICES; ++i) {
            const bool usable = AdapterTable.depthUsable[i];
            const float left = L.valueLeft + w * static_cast<float>(i);
            AddValueButton(usable ? process : nullptr, left, y, left + w, y + TAB_ROW, kDepths[i], "%d", i, 0,
                           BUTTON_KIND_NUMBER_BUTTON,
                           !usable                      ? &C.textUnavailable
                           : Options.zbdSelect == i ? &C.textSelected
                                                        : &C.textUnselected,
                           usable ? OnZBuffer : nullptr);
        }
    }
    return process;
}

}  // namespace

ScreenProcess* CreateGraphicsOptions(ScreenProcess* parent, int showOk) {
    GraphicsOptions* t = new (std::nothrow) GraphicsOptions{};
    if (!t) return nullptr;
    InitOptionsTab(&t->head, parent, Frame);
    t->showOk = showOk;
    t->adapterCount = AdapterTable.adapterCount < MAX_ADAPTERS ? AdapterTable.adapterCount : MAX_ADAPTERS;
    for (int i = 0; i < t->adapterCount; ++i) {
        t->adapterNames[i] = AdapterTable.adapters[i].name;
        t->adapterRows[i] = &t->adapterNames[i];
    }
    return &t->head;
}
