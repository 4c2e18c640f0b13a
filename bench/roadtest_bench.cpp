// The road-test table of every generated car, as a road tester drives it
// (full throttle with the automatic clutch and gears, a 40 m circle at the
// grip limit, full stops from 100 km/h), so that a change to a car or to
// the physics shows what it did to how the cars drive. One run of the table
// is the benchmark's one iteration; the time per car is its cost.
//
// Columns: 0-100 and 0-200 km/h (s), top speed (km/h) and the gear it is
// reached in, the launch (mean engine speed while the clutch slips, as a
// share of the speed at which the automatic clutch lets go, and how long it
// slips), steady lateral g on the circle, the stop with the car's own
// brakes ("a": with its anti-lock brakes) and how long its front and rear
// wheels were locked, the stop at full pedal without anti-lock brakes, and
// for a car without them the best stop a driver makes at the threshold and
// the grip a locked tyre keeps (the threshold stop over the locked one).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "car/carcatalogue.h"
#include "tests/car/road_test.h"

namespace {

void BM_RoadTestTable(benchmark::State& state) {
    for (auto _ : state) {
        std::printf("\n%-4s %-4s %6s %6s %6s %4s %6s %5s %5s %5s %6s %5s %5s %6s %6s %5s\n", "car", "kind",
                    "0-100", "0-200", "top", "gear", "launch", "aid", "slip", "lat g", "100-0", "front",
                    "rear", "locked", "thresh", "slide");
        for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
            const char* code = CarCode(i);
            auto car = roadtest::Load(code);
            if (!car) {
                state.SkipWithError("a generated car does not load");
                return;
            }
            const roadtest::Acceleration a = roadtest::Accelerate(car.get());
            const float aidRpm = roadtest::ClutchAidRpm(*car);
            const int gears = int(car->gearCount) - 2;
            car = roadtest::Load(code);
            const float lateral = roadtest::CircleLateralG(car.get());
            car = roadtest::Load(code);
            const bool antiLock = car->absFitted != 0;
            const roadtest::Stop own = roadtest::StopFromHundred(car.get());
            roadtest::Stop locked = own;
            if (antiLock) {
                car = roadtest::Load(code);
                roadtest::WithoutAntiLock(car.get());
                locked = roadtest::StopFromHundred(car.get());
            }
            // The threshold stop tells what a locked tyre loses where the
            // driver has no anti-lock brakes to do it for him.
            char threshold[32] = "     -     -";
            if (!antiLock) {
                car = roadtest::Load(code);
                const roadtest::Stop t = roadtest::StopFromHundred(car.get(), 1.0f, true);
                std::snprintf(threshold, sizeof threshold, "%6.1f %4.0f%%", t.metres,
                              locked.metres > 0.0f ? 100.0f * t.metres / locked.metres : 0.0f);
            }
            char to200[16] = "     -";
            if (a.to200 > 0.0f) std::snprintf(to200, sizeof to200, "%6.2f", a.to200);
            std::printf(
                "%-4s %-4s %6.2f %s %6.1f %2d/%d %6.0f %4.0f%% %5.2f %5.2f %5.1f%s %4.0f%% %4.0f%% %6.1f "
                "%s\n",
                code, roadtest::KindName(car.get()), a.to100, to200, a.topSpeed, a.topGear, gears,
                a.launch.rpm, aidRpm > 0.0f ? 100.0f * a.launch.rpm / aidRpm : 0.0f, a.launch.seconds,
                lateral, own.metres, antiLock ? "a" : " ", 100.0f * own.frontLocked, 100.0f * own.rearLocked,
                locked.metres, threshold);
        }
    }
    state.SetItemsProcessed(state.iterations() * CAR_MODEL_COUNT);
}
BENCHMARK(BM_RoadTestTable)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
