// The 2D interface: one frame of 1024 buttons whose captions make 8192
// glyph quads, built, drawn into the interface draw list and handed to the
// engine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/batch.h"
#include "engine/device.h"
#include "engine/texture.h"
#include "shell/buttons.h"
#include "shell/charset.h"
#include "shell/raster.h"
#include "shell/textdraw.h"
#include "shell/uicolours.h"

namespace {

constexpr int kButtons = MAX_FRAME_BUTTONS;
constexpr int kCaptionGlyphs = TEXT_BATCH_0_QUADS / kButtons;  // 8

bool Start() {
    RequestedDisplay = RequestedDisplayRecord{0, 0, true, 0, false};
    if (VKRE::PreInit(2, 0) != VKRE_OK || VKRE::Init(nullptr, -1) != VKRE_OK) return false;
    ResetCharacterSet();
    const std::string path = std::string(VKR_DATA_ROOT) + "/" + CHARSET_FILE;
    if (!LoadCharacterSetFile(path.c_str())) return false;
    CreateTextBatches();
    return BuildFontPages() >= 1;
}

void Stop() {
    ReleasePanelTextures();
    ShutdownText();
    ClearInterfaceList();
    ClearTextureCache();
    ReleaseGraphics();
}

void OnClick(ScreenProcess*, int, intptr_t) {}

int g_glyphQuads = 0;
void CountGlyphs(const TextQuad*, int count) { g_glyphQuads += count; }

void BM_InterfaceFrame1024Buttons(benchmark::State& state) {
    if (!Start()) {
        state.SkipWithError("no engine or character set");
        return;
    }
    // 32 columns of 32 rows; captions of eight glyphs each.
    static char captions[kButtons][kCaptionGlyphs + 1];
    for (int i = 0; i < kButtons; ++i) std::snprintf(captions[i], sizeof captions[i], "B%07d", i);
    ScreenProcess* owner = reinterpret_cast<ScreenProcess*>(&captions);
    int quads = 0;
    TextFlushObserver = CountGlyphs;
    for (auto _ : state) {
        BeginFrame2D();
        for (int i = 0; i < kButtons; ++i) {
            const float x = -1.0f + 0.0625f * static_cast<float>(i % 32), y = -1.0f + 0.0625f * static_cast<float>(i / 32);
            AddButton(owner, x, y, x + 0.0625f, y + 0.0625f, i, captions[i], 0, 0, BUTTON_KIND_PLAIN,
                      &InterfaceColours.textUnselected, OnClick);
        }
        g_glyphQuads = 0;
        Draw2DOverlay();
        quads = InterfaceDrawList.triangleCount / 2;
        DrawInterfaceList();
        ClearInterfaceList();
    }
    TextFlushObserver = nullptr;
    state.SetItemsProcessed(state.iterations() * kButtons);
    state.counters["glyph_quads"] = g_glyphQuads;
    state.counters["all_quads"] = quads;
    Stop();
}
BENCHMARK(BM_InterfaceFrame1024Buttons)->Unit(benchmark::kMicrosecond);

}  // namespace
