// Replay size and reading speed of a synthetic 12-car race: every car
// steers every step (a slow weave), changes throttle every 4th step and
// brake every 16th, gears every 500 steps; a check value every 256 steps.
// The "bytes_per_car_minute" counter is the figure to watch.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/datafile.h"
#include "race/replayfile.h"
#include "race/session.h"

namespace {

constexpr int kCars = 12;
constexpr uint32_t kStepsPerMinute = 6000;  // 100 Hz

std::unique_ptr<RaceSession> TwelveCars() {
    std::unique_ptr<RaceSession> race(new RaceSession);
    race->Reset();
    for (int i = 0; i < kCars; ++i) {
        PlayerDesc d{};
        std::snprintf(d.name, sizeof d.name, "AI %d", i + 1);
        d.playerId = uint8_t(i + 1);
        d.kind = PLAYER_LOCAL_AI;
        race->AddPlayer(d);
    }
    return race;
}

void RecordMinutes(RaceSession* race, const char* path, uint32_t minutes) {
    SprRecorder rec;
    SprHeader h{};
    h.format = SPR_FORMAT;
    SprRaceBlockHead block{};
    rec.Begin(path, h, block, race, nullptr, 0, 0);
    const uint32_t steps = minutes * kStepsPerMinute;
    for (uint32_t s = 1; s <= steps; ++s) {
        for (int c = 0; c < kCars; ++c) {
            ControlChange ch[4];
            int n = 0;
            const double phase = 0.002 * s + 0.5 * c;
            ch[n++] = {0, uint16_t(32768 + int(9000 * std::sin(phase)))};
            if ((s + c) % 4 == 0) ch[n++] = {1, uint16_t((s * 37 + c) & 0xFFFF)};
            if ((s + c) % 16 == 0) ch[n++] = {2, uint16_t((s * 11) & 0xFFFF)};
            if ((s + 40 * c) % 500 == 0) ch[n++] = {10, uint16_t((s / 500) % 6)};
            rec.WriteControls(s, c, ch, n);
        }
        if ((s & 0xFF) == 0) rec.WriteSync(s, s * 2654435761u);
    }
    SprSummary summary{};
    rec.End(steps + 1, summary, nullptr, race);
}

void BM_SprBytesPerCarMinute(benchmark::State& state) {
    auto race = TwelveCars();
    const uint32_t minutes = uint32_t(state.range(0));
    uint32_t bytes = 0;
    for (auto _ : state) {
        RecordMinutes(race.get(), "bench_replay.spr", minutes);
        bytes = GetFileSize("bench_replay.spr");
    }
    state.counters["file_bytes"] = double(bytes);
    state.counters["bytes_per_car_minute"] = double(bytes) / double(kCars * minutes);
    std::remove("bench_replay.spr");
}
BENCHMARK(BM_SprBytesPerCarMinute)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Reading every step of a 10-minute replay, as a playback with graphics off does.
void BM_SprReadTenMinutes(benchmark::State& state) {
    auto race = TwelveCars();
    RecordMinutes(race.get(), "bench_read.spr", 10);
    auto step = std::make_unique<ReplayStep>();
    int64_t packets = 0;
    for (auto _ : state) {
        SprReader r;
        if (r.Open("bench_read.spr")) {
            state.SkipWithError("replay did not open");
            break;
        }
        for (uint32_t s = 0; s <= 10 * kStepsPerMinute + 1; ++s) {
            const int res = r.ReadStep(s, step.get());
            packets += step->count;
            if (res != REPLAY_STEP_READ) break;
        }
    }
    state.counters["packets_per_s"] = benchmark::Counter(double(packets), benchmark::Counter::kIsRate);
    std::remove("bench_read.spr");
}
BENCHMARK(BM_SprReadTenMinutes)->Unit(benchmark::kMillisecond);

}  // namespace
