// The text system: building the four font pages from the default character
// set, and one frame of 8192 glyph quads queued and flushed into the
// interface draw list.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/batch.h"
#include "engine/device.h"
#include "engine/texture.h"
#include "shell/charset.h"
#include "shell/raster.h"
#include "shell/textdraw.h"

namespace {

bool StartText() {
    RequestedDisplay = RequestedDisplayRecord{0, 0, true, 0, false};
    if (VKRE::PreInit(2, 0) != VKRE_OK || VKRE::Init(nullptr, -1) != VKRE_OK) return false;
    ResetCharacterSet();
    std::string path = std::string(VKR_DATA_ROOT) + "/" + CHARSET_FILE;
    if (!LoadCharacterSetFile(path.c_str())) return false;
    CreateTextBatches();
    return true;
}

void StopText() {
    ShutdownText();
    ClearInterfaceList();
    ClearTextureCache();
    ReleaseGraphics();
}

void BM_BuildFontPages(benchmark::State& state) {
    if (!StartText()) {
        state.SkipWithError("no engine or character set");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(BuildFontPages());
    StopText();
}
BENCHMARK(BM_BuildFontPages)->Unit(benchmark::kMillisecond);

void BM_Draw8192GlyphQuads(benchmark::State& state) {
    if (!StartText() || BuildFontPages() < 1) {
        state.SkipWithError("no engine or character set");
        return;
    }
    // 128 lines of 64 glyphs, with colour codes, accents counted as glyphs.
    const char line[] = "^7Lap 12 ^3P3 ^21:23.456 Velkor Ring GP \xE9t\xE9 ^1+0.321 abcdefghijklmnopqrstuvwx";
    SelectTextBatch(0);
    for (auto _ : state) {
        ClearInterfaceList();
        float y = -1.0f;
        while (TextBatchCount() + 64 <= TEXT_BATCH_0_QUADS) {
            DrawText(line, -1.0f, y, 0.02f, 0.015f, QUAD_PLAIN, 0xFFFFFFFFu, 0xFFFFFFFFu, TEXT_NO_CURSOR, 0);
            y += 0.015f;
        }
        while (TextBatchCount() < TEXT_BATCH_0_QUADS)
            QueueGlyphQuad('x' - 32, 0.0f, 0.0f, 0.02f, 0.015f, QUAD_PLAIN, 0xFFFFFFFFu, 0xFFFFFFFFu);
        SplitTextLayer();
        FlushTextLowerLayer();
        FlushTextUpperLayer();
        benchmark::DoNotOptimize(InterfaceDrawList.triangleCount);
    }
    state.SetItemsProcessed(state.iterations() * TEXT_BATCH_0_QUADS);
    StopText();
}
BENCHMARK(BM_Draw8192GlyphQuads)->Unit(benchmark::kMicrosecond);

}  // namespace
