// The on-screen display of a 40-car race, one frame of it: the HUD built
// (status line, timing panel, the position list of 40 rows or the results
// table of 40 results, the 2D clocks) and the frame's buttons and glyph
// quads drawn into the interface draw list. Counters: the buttons and the
// glyph quads of a frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/options.h"
#include "car/car.h"
#include "engine/batch.h"
#include "engine/device.h"
#include "engine/texture.h"
#include "race/gameview.h"
#include "race/session.h"
#include "scene/hud.h"
#include "shell/buttons.h"
#include "shell/charset.h"
#include "shell/raster.h"
#include "shell/mainloop.h"
#include "shell/textdraw.h"
#include "shell/uicolours.h"
#include "world/world.h"

namespace {

constexpr int kCars = 40;

struct Race40 {
    World world;
    RaceSession race;
    bool ok = false;
    Race40() {
        RequestedDisplay = RequestedDisplayRecord{0, 0, true, 0, false};
        if (VKRE::PreInit(2, 0) != VKRE_OK || VKRE::Init(nullptr, -1) != VKRE_OK) return;
        ResetCharacterSet();
        const std::string path = std::string(VKR_DATA_ROOT) + "/" + CHARSET_FILE;
        if (!LoadCharacterSetFile(path.c_str())) return;
        CreateTextBatches();
        if (BuildFontPages() < 1) return;
        SetDefaultInterfaceColours();
        GraphicsEnabled = 1;
        world.checkpointCount = 3;
        CurrentWorld = &world;
        race.Reset();
        race.laps = 20;
        race.carsReady = 1;
        race.stepCounter = 90000;
        CurrentRace = &race;
        for (int i = 0; i < kCars; ++i) {
            PlayerDesc d{};
            std::snprintf(d.name, sizeof d.name, "Driver %02d", i + 1);
            d.playerId = static_cast<uint8_t>(i + 1);
            d.kind = i == 0 ? PLAYER_LOCAL : PLAYER_LOCAL_AI;
            PlayerSlot* s = race.AddPlayer(d);
            if (!s) return;
            s->car = new Car;
            std::strcpy(s->car->code, "POR");
            s->race.lapState = 3;
            s->race.laps = static_cast<uint16_t>(12 - i / 10);
            s->race.lapStartTime = 80000 + i * 37;
            s->race.lastSplitTime = 4100 + i * 13;
            s->race.bestLap = 8200 + i * 17;
            race.order[i] = static_cast<uint8_t>(i);
        }
        race.orderCount = kCars;
        ok = true;
    }
    ~Race40() {
        race.FreePlayerObjects();
        CurrentRace = nullptr;
        CurrentWorld = nullptr;
        ReleasePanelTextures();
        ShutdownText();
        ClearInterfaceList();
        ClearTextureCache();
        ReleaseGraphics();
    }
    void Results() {
        for (int i = 0; i < kCars; ++i)
            RaceResult::Fill(&race.results[i], &race.players[i], 100000 + i * 250, 8200 + i * 17, RESULT_CONFIRMED,
                             20, 1, 0);
        race.resultCount = kCars;
    }
};

int g_quads = 0;
void Count(const TextQuad*, int n) { g_quads += n; }

void RunFrames(benchmark::State& state, Race40& r) {
    Car* viewed = r.race.players[0].car;
    int buttons = 0, quads = 0;
    TextFlushObserver = Count;
    for (auto _ : state) {
        BeginFrame2D();
        ++FrameCount;
        MessageAreaTop = -1.0f;
        g_quads = 0;
        Hud::Draw(viewed, viewed, 0, nullptr, nullptr);
        buttons = FrameButtonCount();
        Draw2DOverlay();
        quads = g_quads;
        ClearInterfaceList();
    }
    TextFlushObserver = nullptr;
    state.counters["buttons"] = buttons;
    state.counters["glyph_quads"] = quads;
}

void BM_HudFrame40CarRace(benchmark::State& state) {
    Race40 r;
    if (!r.ok) {
        state.SkipWithError("no engine or character set");
        return;
    }
    RunFrames(state, r);
}
BENCHMARK(BM_HudFrame40CarRace)->Unit(benchmark::kMicrosecond);

void BM_HudFrame40CarResults(benchmark::State& state) {
    Race40 r;
    if (!r.ok) {
        state.SkipWithError("no engine or character set");
        return;
    }
    r.Results();
    ShowResults = 2;
    RunFrames(state, r);
    ShowResults = 1;
}
BENCHMARK(BM_HudFrame40CarResults)->Unit(benchmark::kMicrosecond);

}  // namespace
