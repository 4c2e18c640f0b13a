// The default track: its load time (every load state, headless), and the
// ground queries and ray casts per second against it. Run vkr_bench from the
// build folder, which holds the generated "data" folder.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "base/fixmath.h"
#include "base/services.h"
#include "car/physics.h"
#include "race/gameview.h"
#include "world/collision.h"
#include "world/path.h"
#include "world/world.h"

namespace {

constexpr int32_t M = 65536;

std::unique_ptr<World> LoadDefaultTrack() {
    BuildSinCosTables();
    GraphicsEnabled = 0;
    auto w = std::make_unique<World>();
    if (!w->OpenWorldFile("velkorring", "VE", 1, 1, 0, 0)) return nullptr;
    while (!w->LoadStep()) {}
    return w->objectCount > 0 ? std::move(w) : nullptr;
}

void BM_LoadDefaultTrack(benchmark::State& state) {
    for (auto _ : state) {
        auto w = LoadDefaultTrack();
        if (!w) {
            state.SkipWithError("data/wld/velkorring.wld did not load (run from the build folder)");
            return;
        }
        benchmark::DoNotOptimize(w->objectCount);
    }
}
BENCHMARK(BM_LoadDefaultTrack)->Unit(benchmark::kMillisecond);

// Points spread over the road: every path node, offset across the road in
// turn.
template <typename Query>
void RunOverTheRoad(benchmark::State& state, Query query) {
    auto w = LoadDefaultTrack();
    if (!w) {
        state.SkipWithError("data/wld/velkorring.wld did not load (run from the build folder)");
        return;
    }
    GameViewFlags.exists = true;
    const TrackPath* path = w->currentPath;
    int i = 0;
    for (auto _ : state) {
        const PathNode& n = path->mainNodes[i % path->mainCount];
        const float lateral = float(i % 9) - 4.0f;
        const int32_t x = n.x + int32_t(n.direction.y * lateral * M);
        const int32_t y = n.y - int32_t(n.direction.x * lateral * M);
        benchmark::DoNotOptimize(query(x, y, n.z));
        i += 7;
    }
    state.SetItemsProcessed(state.iterations());
    GameViewFlags.exists = false;
}

void BM_GroundSurfaceBelow(benchmark::State& state) {
    RunOverTheRoad(state,
                   [](int32_t x, int32_t y, int32_t z) { return GroundSurfaceBelow(x, y, z + M, false); });
}
BENCHMARK(BM_GroundSurfaceBelow);

// A wheel's probe: half a metre down through the road surface.
void BM_WheelRayCast(benchmark::State& state) {
    RunOverTheRoad(state, [](int32_t x, int32_t y, int32_t z) {
        RayHit hit;
        std::memset(static_cast<void*>(&hit), 0, sizeof hit);
        const FixVec end{x, y, z - M / 4};
        const FixVec ray{0, 0, -M / 2};
        return WorldRayCastCell(&end, &ray, &hit, true);
    });
}
BENCHMARK(BM_WheelRayCast);

}  // namespace
