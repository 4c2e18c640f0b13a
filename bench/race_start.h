#pragma once
// The race of computer drivers that a benchmark times (the race tests'
// harness, tests/race/airace_harness.h): one step per frame, on the
// generated data of the build folder.
#include <benchmark/benchmark.h>

#include <memory>

#include "tests/race/airace_harness.h"

// The race built and past its green light, or null with the benchmark
// skipped and told why.
inline std::unique_ptr<airace::AIRace> StartRace(benchmark::State& state, airace::Setup setup) {
    setup.frameMs = 10;
    auto race = std::make_unique<airace::AIRace>(VKR_DATA_ROOT, setup);
    if (race->Fault()) {
        state.SkipWithError(race->Fault());
        return nullptr;
    }
    race->RunToGreen();
    return race;
}
