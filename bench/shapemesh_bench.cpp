// Ray casts on a long curved loft of eleven solid faces: the wheels' ground
// probes (straight down) and rays that move across the loft (a body's
// contact points sliding sideways), 256 casts per iteration. Argument 1
// casts with the pre-selection of faces by lateral range, 0 without.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/world/shape_fixture.h"

namespace {

// Rays spread along the loft and across it; across > 0 moves each ray that
// far sideways (metres) while it falls.
std::vector<RayHit> Rays(float across) {
    std::vector<RayHit> rays;
    for (int i = 0; i < 256; i++) {
        const float y = 3.0f + 1.5f * static_cast<float>(i);
        const float x = 25.0f * y / 400.0f - 9.0f + 0.07f * static_cast<float>((i * 37) % 256);
        const float dx = (i % 2 ? across : -across);
        rays.push_back(shapefix::Ray(x, y, -0.4f, dx, 0.0f, -2.2f));
    }
    return rays;
}

void CastAll(benchmark::State& state, float across) {
    ShapeLateralPreselection = state.range(0) != 0;
    shapefix::TestWorld tw;
    ShapeMeshObject* loft = tw.LongLoft();
    const std::vector<RayHit> rays = Rays(across);
    int hits = 0;
    for (auto _ : state) {
        for (const RayHit& r : rays) {
            RayHit h = r;
            hits += shapefix::Cast(loft, &h);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    ShapeLateralPreselection = true;
}

void BM_ShapeRayCastProbes(benchmark::State& state) { CastAll(state, 0.0f); }
void BM_ShapeRayCastAcross(benchmark::State& state) { CastAll(state, 2.0f); }
BENCHMARK(BM_ShapeRayCastProbes)->Arg(0)->Arg(1);
BENCHMARK(BM_ShapeRayCastAcross)->Arg(0)->Arg(1);

}  // namespace
