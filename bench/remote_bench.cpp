// A car driven from another computer, on the default track in a race of
// computer drivers: its movement record is taken 15 s after the green light
// and the car, made remote, takes it as 100 steps old, so that it re-runs
// those 100 steps in full physics from the record's state (what every guest
// does for every car near its viewer). Counters:
//   ms_per_100_steps  the record taken and the 100 steps re-run
//   us_per_step       the same per step
// Run vkr_bench from the build folder, which holds the generated "data".
#include <benchmark/benchmark.h>

#include <chrono>

#include "car/worldstep.h"
#include "bench/race_start.h"

namespace {

constexpr int kRecordAge = 100;
constexpr int kSecondsBeforeRecord = 15;

void BM_RemoteResimulation(benchmark::State& state) {
    SetPhysicsThreads(1);
    airace::Setup setup;
    setup.cars = 2;
    setup.seed = 7;
    const auto owned = StartRace(state, setup);
    if (!owned) return;
    airace::AIRace& race = *owned;
    for (int f = 0; f < kSecondsBeforeRecord * 100; ++f) race.Frame();
    Car* car = race.Race()->players[0].car;
    if (!car) {
        state.SkipWithError("no car");
        return;
    }
    CarMovementRecord record;
    car->WriteMovementRecord(&record);
    const int32_t at = car->stepCounter;
    car->MakeRemote();
    double seconds = 0.0;
    for (auto _ : state) {
        car->stepCounter = at + kRecordAge;
        const auto t0 = std::chrono::steady_clock::now();
        car->StepRemote(&record, at);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    if (car->simplified) state.SkipWithError("the car was re-run in coarse physics");
    const double runs = double(state.iterations());
    state.counters["ms_per_100_steps"] = seconds * 1e3 / runs;
    state.counters["us_per_step"] = seconds * 1e6 / (runs * kRecordAge);
}
BENCHMARK(BM_RemoteResimulation)->Unit(benchmark::kMillisecond);

}  // namespace
