// The world physics step with generated cars driving under scripted
// controls: 1, 12 and 40 cars spread apart or packed in contact (the empty
// world, race slots, two columns wheel to wheel pushing on a braked front
// row), all in full physics, one full car among 39 remote cars in coarse
// physics and 40 coarse remote cars alone, and 40 cars on 1 to 8 threads.
// Prints microseconds per car-step, the real-time factor (simulated seconds
// per wall second) and the pairs of cars touching in an average step;
// packed less apart at the same count is what contact costs.
#include <benchmark/benchmark.h>

#include "../tests/car/fleet_fixture.h"

namespace {

using fleet::Fleet;

void Run(benchmark::State& state, bool packed, int coarse, int threads = 1) {
    const int count = static_cast<int>(state.range(0));
    SetPhysicsThreads(threads);
    Fleet fleet(VKR_DATA_ROOT, count, packed, coarse);
    if (!fleet.Built(count)) {
        state.SkipWithError("the generated cars could not be built");
        return;
    }
    // The touching pairs are counted at every 16th step, so that counting
    // them costs the timing next to nothing.
    int64_t touching = 0, counted = 0;
    for (auto _ : state) {
        fleet.Step();
        if (packed && fleet.step % 16 == 0) {
            touching += fleet.TouchingPairs();
            ++counted;
        }
    }
    if (packed && counted) state.counters["touching_pairs"] = double(touching) / double(counted);
    state.counters["us_per_car_step"] = benchmark::Counter(
        count * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate);
    SetPhysicsThreads(1);
}

void BM_CarsApart(benchmark::State& state) { Run(state, false, 0); }
void BM_CarsPacked(benchmark::State& state) { Run(state, true, 0); }
void BM_OneFullCarAmongCoarseRemoteCars(benchmark::State& state) {
    Run(state, false, static_cast<int>(state.range(0)) - 1);
}
// The world step's workers: 40 cars apart on 1, 2, 4 and 8 threads (wall
// time; the ratio of the rows is the gain of the threads).
void BM_CarsApartOnThreads(benchmark::State& state) {
    Run(state, false, 0, static_cast<int>(state.range(1)));
}
BENCHMARK(BM_CarsApart)->Arg(1)->Arg(12)->Arg(40);
BENCHMARK(BM_CarsApartOnThreads)
    ->ArgNames({"cars", "threads"})
    ->Args({40, 1})
    ->Args({40, 2})
    ->Args({40, 4})
    ->Args({40, 8})
    ->UseRealTime();
BENCHMARK(BM_CarsPacked)->Arg(12)->Arg(40);
BENCHMARK(BM_OneFullCarAmongCoarseRemoteCars)->Arg(40);
// Remote cars in coarse physics only (one step of wheel and body per 10 ms).
void BM_CoarseRemoteCars(benchmark::State& state) { Run(state, false, static_cast<int>(state.range(0))); }
BENCHMARK(BM_CoarseRemoteCars)->Arg(40);
// Exactly 100 steps, for counting instructions under callgrind
// (--toggle-collect=WorldPhysicsStep*), which timings on a busy machine
// cannot give reliably.
BENCHMARK(BM_CarsApart)->Name("BM_HundredSteps_Apart")->Arg(1)->Arg(40)->Iterations(100);
BENCHMARK(BM_OneFullCarAmongCoarseRemoteCars)->Name("BM_HundredSteps_Coarse")->Arg(40)->Iterations(100);

}  // namespace
