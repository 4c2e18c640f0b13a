// Races of computer drivers on the default track, headless through the game
// view (the race of the race tests, tests/race/airace_harness.h): four minutes
// of racing from the green light with 12 and with 32 cars (the track's grid
// has 32 places). One simulation step per frame, each driver's step timed
// on its own. Counters:
//   realtime_factor      race seconds per second of the frames
//   ai_us_per_car_step   AIDriver::Update per car and step
//   rest_us_per_car_step the rest of the frame (physics, race, view) per car and step
//   ai_share             the two as a ratio
//   replans_per_car_min  speed plans per car and race minute
//   plan_ms              CarKnowledge::PlanSpeeds over a driver's whole line
//   replan_ms            AIDriver::Replan (the car's values and the plan)
// Run vkr_bench from the build folder, which holds the generated "data".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "tests/race/airace_harness.h"

namespace {

// The first lap and two minutes more: the drivers plan their speeds anew at
// every span of the line from their first pass of the line's start on.
constexpr int kRaceSeconds = 240;
constexpr int kPlanRepeats = 20;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_AIRace(benchmark::State& state) {
    const int cars = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        airace::Setup setup;
        setup.cars = cars;
        setup.frameMs = 10;
        setup.timeDrivers = true;
        auto owned = std::make_unique<airace::AIRace>(VKR_DATA_ROOT, setup);
        airace::AIRace& race = *owned;
        if (race.Fault()) {
            state.SkipWithError(race.Fault());
            return;
        }
        race.RunToGreen();
        const int64_t steps0 = race.Frames(), driverSteps0 = race.DriverSteps();
        const int64_t driverNs0 = race.DriverNanoseconds(), replans0 = race.Replans();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < kRaceSeconds * 100; ++f)
            if (!race.Frame()) break;
        const double wall = Seconds(std::chrono::steady_clock::now() - t0);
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
}
BENCHMARK(BM_AIRace)->Arg(12)->Arg(32)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
