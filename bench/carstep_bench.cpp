// The world physics step with generated cars driving under scripted
// controls: 1, 12 and 40 cars spread apart or packed on a grid, all in full
// physics, and one full car among 39 remote cars in coarse physics. Prints
// microseconds per car-step and the real-time factor (simulated seconds per
// wall second).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/impacts.h"
#include "car/vehicleclass.h"
#include "car/worldstep.h"
#include "devices/controls.h"
#include "race/session.h"

namespace {

struct Fleet {
    std::vector<std::unique_ptr<Car>> cars;
    PhysicsObjectList list{};
    int step = 0;

    Fleet(int count, bool packed, int coarse) {
        BuildAxisCurves();
        InitVehicleClasses();
        InitGripTable();
        char here[4096];
        std::string home = getcwd(here, sizeof here) ? here : ".";
        if (chdir(VKR_DATA_ROOT) != 0) return;
        CurrentRace = nullptr;
        ClearImpactTables();
        for (int i = 0; i < count; ++i) {
            Car* car = CreateCarFromFile(CarCode(i % CAR_MODEL_COUNT));
            if (!car) break;
            // Packed: a grid of two columns 8 m apart; apart: 60 m between cars.
            const float x = packed ? 4.0f * (i % 2) : 60.0f * (i % 8);
            const float y = packed ? -8.0f * (i / 2) - 4.0f * (i % 2) : 60.0f * (i / 8);
            car->referencePosition =
                FixVec{static_cast<int32_t>(x * 65536.0f), static_cast<int32_t>(y * 65536.0f), 0};
            car->PlaceOnTrack(0.0f, 0, 0);
            car->ApplyPlayerAids(1u << 9);
            car->inputs[INPUT_IGNITION] = 1;
            car->UpdateStarter();
            car->inputs[INPUT_IGNITION] = 0;
            car->gear = car->selectedGear = 2;
            if (i >= count - coarse) {
                car->MakeRemote();
                car->recordState = 0;
                car->simplified = 1;
            }
            list.Add(car);
            cars.emplace_back(car);
        }
        SetActivePhysicsList(&list);
        if (chdir(home.c_str()) != 0) return;
        for (int i = 0; i < 100; ++i) Step();  // on their springs
    }
    ~Fleet() { ClearActivePhysicsList(); }

    void Step() {
        for (size_t i = 0; i < cars.size(); ++i) {
            Car& c = *cars[i];
            c.inputs[INPUT_THROTTLE] = static_cast<uint16_t>(30000 + (step * 37 + i * 911) % 30000);
            c.inputs[INPUT_STEER] = static_cast<uint16_t>(32768 + 6000 * std::sin(step * 0.005f + i));
            c.lastRecordStep = c.stepCounter;  // the remote cars keep receiving
        }
        WorldPhysicsStep(&list, 0);
        ++step;
    }
};

void Run(benchmark::State& state, bool packed, int coarse) {
    const int count = static_cast<int>(state.range(0));
    Fleet fleet(count, packed, coarse);
    if (static_cast<int>(fleet.cars.size()) != count) {
        state.SkipWithError("the generated cars could not be built");
        return;
    }
    for (auto _ : state) fleet.Step();
    state.counters["us_per_car_step"] = benchmark::Counter(
        count * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CarsApart(benchmark::State& state) { Run(state, false, 0); }
void BM_CarsPacked(benchmark::State& state) { Run(state, true, 0); }
void BM_OneFullCarAmongCoarseRemoteCars(benchmark::State& state) {
    Run(state, false, static_cast<int>(state.range(0)) - 1);
}
BENCHMARK(BM_CarsApart)->Arg(1)->Arg(12)->Arg(40);
BENCHMARK(BM_CarsPacked)->Arg(12)->Arg(40);
BENCHMARK(BM_OneFullCarAmongCoarseRemoteCars)->Arg(40);
// Exactly 100 steps, for counting instructions under callgrind
// (--toggle-collect=WorldPhysicsStep*), which timings on a busy machine
// cannot give reliably.
BENCHMARK(BM_CarsApart)->Name("BM_HundredSteps_Apart")->Arg(1)->Arg(40)->Iterations(100);
BENCHMARK(BM_OneFullCarAmongCoarseRemoteCars)->Name("BM_HundredSteps_Coarse")->Arg(40)->Iterations(100);

}  // namespace
