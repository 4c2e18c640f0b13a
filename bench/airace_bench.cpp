// Races of computer drivers on the default track, headless through the game
// view (the race of the race tests, tests/race/airace_harness.h): four minutes
// of racing from the green light with 12, 32 and 40 cars (the track's grid
// has 32 places) on one thread of the world step, and 40 cars on 2, 4 and 8.
// One simulation step per frame, each driver's step timed on its own.
// Counters:
//   cpu_ms_per_car_s     the process's processor time per simulated car-second
//   peak_rss_mb          the process's peak resident memory from the race's
//                        set-up to its end
//   realtime_factor      race seconds per second of the frames
//   ai_us_per_car_step   AIDriver::Update per car and step
//   rest_us_per_car_step the rest of the frame (physics, race, view) per car and step
//   ai_share             the two as a ratio
//   replans_per_car_min  speed plans per car and race minute
//   plan_ms              CarKnowledge::PlanSpeeds over a driver's whole line
//   replan_ms            AIDriver::Replan (the car's values and the plan)
// Run vkr_bench from the build folder, which holds the generated "data".
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "car/worldstep.h"

#include "bench/race_start.h"

namespace {

// The first lap and two minutes more: the drivers plan their speeds anew at
// every span of the line from their first pass of the line's start on.
constexpr int kRaceSeconds = 240;
constexpr int kPlanRepeats = 20;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The peak resident memory starts again from the present one (Linux keeps
// it per process; writing 5 to clear_refs resets it).
void ResetPeakResidentMemory() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// The peak resident memory (MB) since the last reset, 0 when unknown.
double PeakResidentMegabytes() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0.0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
    std::fclose(f);
    return double(kb) / 1024.0;
}

void BM_AIRace(benchmark::State& state) {
    const int cars = int(state.range(0));
    SetPhysicsThreads(int(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeakResidentMemory();
        airace::Setup setup;
        setup.cars = cars;
        setup.timeDrivers = true;
        auto owned = StartRace(state, setup);
        if (!owned) return;
        airace::AIRace& race = *owned;
        const int64_t steps0 = race.Frames(), driverSteps0 = race.DriverSteps();
        const int64_t driverNs0 = race.DriverNanoseconds(), replans0 = race.Replans();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = ProcessCpuSeconds();
        for (int f = 0; f < kRaceSeconds * 100; ++f)
            if (!race.Frame()) break;
        const double wall = Seconds(std::chrono::steady_clock::now() - t0);
        const double cpu = ProcessCpuSeconds() - cpu0;
        state.PauseTiming();
        const double steps = double(race.Frames() - steps0);
        const double carSteps = double(race.DriverSteps() - driverSteps0);
        const double aiSeconds = double(race.DriverNanoseconds() - driverNs0) * 1e-9;
        const double replans = double(race.Replans() - replans0);
        // The plan of every driver's line, timed on its own.
        double planSeconds = 0.0, replanSeconds = 0.0;
        int plans = 0;
        RaceSession* r = race.Race();
        for (int i = 0; i < r->playerCount; ++i) {
            AIDriver* ai = r->players[i].ai;
            if (!ai || !ai->linesLoaded) continue;
            const auto p0 = std::chrono::steady_clock::now();
            for (int k = 0; k < kPlanRepeats; ++k)
                ai->mainLine.PlanSpeeds(false, AISkillGrip[ai->skill], -1, true, nullptr);
            const auto p1 = std::chrono::steady_clock::now();
            for (int k = 0; k < kPlanRepeats; ++k) ai->Replan();
            const auto p2 = std::chrono::steady_clock::now();
            planSeconds += Seconds(p1 - p0);
            replanSeconds += Seconds(p2 - p1);
            plans += kPlanRepeats;
        }
        state.counters["cpu_ms_per_car_s"] = cpu * 1e3 / (double(cars) * steps * 0.01);
        state.counters["peak_rss_mb"] = PeakResidentMegabytes();
        state.counters["realtime_factor"] = steps * 0.01 / wall;
        state.counters["ai_us_per_car_step"] = aiSeconds * 1e6 / carSteps;
        state.counters["rest_us_per_car_step"] = (wall - aiSeconds) * 1e6 / carSteps;
        state.counters["ai_share"] = aiSeconds / (wall - aiSeconds);
        state.counters["replans_per_car_min"] = replans / double(cars) / (steps * 0.01 / 60.0);
        state.counters["plan_ms"] = plans ? planSeconds * 1e3 / plans : 0.0;
        state.counters["replan_ms"] = plans ? replanSeconds * 1e3 / plans : 0.0;
        owned.reset();
        state.ResumeTiming();
    }
    SetPhysicsThreads(1);
}
BENCHMARK(BM_AIRace)
    ->ArgNames({"cars", "threads"})
    ->Args({12, 1})
    ->Args({32, 1})
    ->Args({40, 1})
    ->Args({40, 2})
    ->Args({40, 4})
    ->Args({40, 8})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
