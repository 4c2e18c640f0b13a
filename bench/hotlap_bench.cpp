// The README's first job: the hot-lap check of the generated hot lap
// (VKR /hlvc=velkorring_hotlap), which plays the replay headless in 1000 ms
// frames and drives the lap again. Counters:
//   sim_s_per_wall_s  simulated seconds per second of the run
//   verified          1 when the run ended with the lap verified
// Run vkr_bench from the build folder, which holds the generated "data".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/checksum.h"
#include "base/fixmath.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"
#include "car/worldstep.h"
#include "net/flow.h"
#include "net/session.h"
#include "race/hotlap.h"
#include "tests/support/datalinks.h"

namespace {

namespace fs = std::filesystem;

void BM_HotLapCheck(benchmark::State& state) {
    // The tables start-up builds, on one thread of the world step.
    BuildAxisCurves();
    InitVehicleClasses();
    InitGripTable();
    InitCrcTable();
    BuildSinCosTables();
    InitIdentityTransform();
    SetPhysicsThreads(int(state.range(0)));
    char here[4096];
    const std::string home = getcwd(here, sizeof here) ? here : ".";
    const fs::path root = fs::absolute(VKR_DATA_ROOT);
    const fs::path folder = fs::path(home) / ("hotlap_bench_" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    if (ec || chdir(folder.c_str()) != 0) {
        state.SkipWithError("no working folder");
        return;
    }
    // The generated data, the hot lap's replay with it.
    if (!testutil::LinkGeneratedData(root.c_str())) {
        state.SkipWithError("no generated data");
        if (chdir(home.c_str()) == 0) fs::remove_all(folder, ec);
        return;
    }
    double simSeconds = 0.0, wallSeconds = 0.0;
    int verified = 1;
    for (auto _ : state) {
        ResetLocalSession();
        PacketFlow::Reset();
        ClearOutgoingBundle();
        NetTime = 0;
        HotLapReport report{};
        const auto t0 = std::chrono::steady_clock::now();
        const int code = VerifyHotLapReplay(HOT_LAP_REPLAY_NAME, "bench", &report);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        simSeconds += report.steps * 0.01;
        if (code != HLVC_VERIFIED) verified = 0;
    }
    state.counters["sim_s_per_wall_s"] = wallSeconds > 0.0 ? simSeconds / wallSeconds : 0.0;
    state.counters["verified"] = verified;
    SetPhysicsThreads(1);
    if (chdir(home.c_str()) != 0) return;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_HotLapCheck)->ArgName("threads")->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
