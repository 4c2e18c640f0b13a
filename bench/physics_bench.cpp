// One world step of a scene of boxes: 16 boxes dropped onto a slab in an
// empty world, stepped on through their landing, bouncing and rest for as
// long as the benchmark runs.
#include <benchmark/benchmark.h>

#include "../tests/car/physics_fixture.h"

namespace {

void BM_BoxSceneStep(benchmark::State& state) {
    fixture::ResetGlobals();
    EmptyWorld.loaded = true;
    constexpr int kBoxes = 16;
    PhysicsObject slab;
    PhysicsObject boxes[kBoxes];
    fixture::BuildBox(&slab, fixture::BoxShape{.hx = 3.0f, .hy = 3.0f, .hz = 0.5f},
                      fixture::Metres(0, 0, 0.5f));
    PhysicsObjectList list{};
    list.entries[list.count++] = &slab;
    for (int i = 0; i < kBoxes; ++i) {
        float x = -1.5f + 1.0f * static_cast<float>(i % 4);
        float y = -1.5f + 1.0f * static_cast<float>(i / 4);
        fixture::BuildBox(&boxes[i], fixture::BoxShape{.hx = 0.3f, .hy = 0.3f, .hz = 0.3f},
                          fixture::Metres(x, y, 1.5f + 0.1f * static_cast<float>(i)));
        list.entries[list.count++] = &boxes[i];
    }
    ActivePhysicsList = &list;
    // Into the contact phase: the boxes land during the measured steps.
    for (int i = 0; i < 40; ++i) fixture::StepScene(&list);
    for (auto _ : state) fixture::StepScene(&list);
    ActivePhysicsList = nullptr;
    fixture::ResetGlobals();
}
BENCHMARK(BM_BoxSceneStep);

}  // namespace
