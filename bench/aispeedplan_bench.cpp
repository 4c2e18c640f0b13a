// A computer driver's re-plan on the default track: PlanSpeeds over the whole
// fitted line (milliseconds per re-plan; a re-plan must stay well under one
// 10 ms step), plain and live, and the fit of a knowledge file to the path.
// Run vkr_bench from the build folder, which holds the generated "data".
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "base/fixmath.h"
#include "base/services.h"
#include "car/vehicleclass.h"
#include "race/aiknowledge.h"
#include "race/aispeedplan.h"
#include "world/path.h"
#include "world/pathprobe.h"
#include "world/world.h"

namespace {

struct Fitted {
    std::unique_ptr<World> world;
    CarKnowledge k;
    KnowledgeCar car;
    bool ok = false;

    Fitted() {
        std::memset(static_cast<void*>(&k), 0, sizeof k);
        BuildSinCosTables();
        InitGripTable();
        GraphicsEnabled = 0;
        world = std::make_unique<World>();
        if (!world->OpenWorldFile("velkorring", "VE", 1, 1, 0, 0)) return;
        while (!world->LoadStep()) {}
        const TrackPath* path = PathWorldRoutePath();
        if (!path || !k.Load("data/knw/BKG_VE1.knw", path->mainCount)) return;
        if (!k.FitToPath(path, 0.9f)) return;
        MakeKnowledgeCar(&car, 1320.0f, 1, 70.0f, 0.92f, 2.55f, 0.03f, 1);
        k.car = &car;
        k.UpdateFromCar();
        ok = true;
    }
    ~Fitted() { k.Clear(); }
};

void RunPlan(benchmark::State& state, bool live) {
    Fitted f;
    if (!f.ok) {
        state.SkipWithError(
            "the default track or its knowledge file did not load (run from the build folder)");
        return;
    }
    for (auto _ : state) {
        f.k.PlanSpeeds(live, 1.0f, -1, true, nullptr);
        benchmark::DoNotOptimize(f.k.nodes[0].speed);
    }
    state.counters["nodes"] = f.k.nodeCount;
}

void BM_PlanSpeeds(benchmark::State& state) { RunPlan(state, false); }
void BM_PlanSpeedsLive(benchmark::State& state) { RunPlan(state, true); }
BENCHMARK(BM_PlanSpeeds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanSpeedsLive)->Unit(benchmark::kMillisecond);

void BM_FitKnowledgeToPath(benchmark::State& state) {
    Fitted f;
    if (!f.ok) {
        state.SkipWithError(
            "the default track or its knowledge file did not load (run from the build folder)");
        return;
    }
    const TrackPath* path = PathWorldRoutePath();
    for (auto _ : state) { benchmark::DoNotOptimize(f.k.FitToPath(path, 0.9f)); }
}
BENCHMARK(BM_FitKnowledgeToPath)->Unit(benchmark::kMillisecond);

}  // namespace
