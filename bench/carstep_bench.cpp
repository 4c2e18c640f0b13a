// The world physics step with generated cars driving under scripted
// controls in the empty world, each car in a race slot: 1, 12 and 40 cars
// spread apart or packed in contact (two columns, wheel to wheel, every row
// pushing on a braked front row), all in full physics, and one full car
// among 39 remote cars in coarse physics. Prints microseconds per car-step,
// the real-time factor (simulated seconds per wall second) and the pairs of
// cars touching in an average step; packed less apart at the same count is
// what contact costs.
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
#include "net/flow.h"
#include "race/session.h"
#include "world/empty_world.h"

namespace {

// The packed grid: the columns' centre lines (m) a car's width apart and
// the rows a car's length apart, so that neighbours touch.
constexpr float kPackedColumnX = 1.9f;
constexpr float kPackedRowY = 4.6f;

struct Fleet {
    std::vector<std::unique_ptr<Car>> cars;
    PhysicsObjectList list{};
    RaceSession race;
    bool packed;
    int step = 0;
    int64_t touching = 0;

    Fleet(int count, bool packedGrid, int coarse) : packed(packedGrid) {
        BuildAxisCurves();
        InitVehicleClasses();
        InitGripTable();
        char here[4096];
        std::string home = getcwd(here, sizeof here) ? here : ".";
        if (chdir(VKR_DATA_ROOT) != 0) return;
        // Bodies meet only in a world (the empty one: the plane z = 0) and
        // contacts are between the cars of race slots.
        EmptyWorld.loaded = true;
        race.Reset();
        CurrentRace = &race;
        ClearImpactTables();
        for (int i = 0; i < count; ++i) {
            Car* car = CreateCarFromFile(CarCode(i % CAR_MODEL_COUNT));
            if (!car) break;
            // Packed: two columns, side by side and nose to tail, close
            // enough that the steering's weave keeps them rubbing; apart:
            // 60 m between cars.
            const float x = packed ? kPackedColumnX * (i % 2) : 60.0f * (i % 8);
            const float y = packed ? -kPackedRowY * (i / 2) : 60.0f * (i / 8);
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
            PlayerSlot& slot = race.players[i];
            slot.car = car;
            slot.desc.playerId = static_cast<uint8_t>(i + 1);
            slot.desc.kind = PLAYER_LOCAL;
            race.playerCount = i + 1;
        }
        SetActivePhysicsList(&list);
        if (chdir(home.c_str()) != 0) return;
        for (int i = 0; i < 100; ++i) Step();  // on their springs
    }
    ~Fleet() {
        ClearActivePhysicsList();
        for (PlayerSlot& p : race.players) p.car = nullptr;
        CurrentRace = nullptr;
        EmptyWorld.loaded = false;
    }

    // The pairs of cars with a contact point of one on the hull of the other.
    int TouchingPairs() const {
        int pairs = 0;
        for (size_t a = 0; a < cars.size(); ++a)
            for (size_t b = a + 1; b < cars.size(); ++b) {
                bool touch = false;
                for (int k = 0; k < cars[a]->pointCount && !touch; ++k)
                    touch = cars[a]->points[k].probe.body == cars[b].get() &&
                            cars[a]->points[k].contactKind != 0;
                for (int k = 0; k < cars[b]->pointCount && !touch; ++k)
                    touch = cars[b]->points[k].probe.body == cars[a].get() &&
                            cars[b]->points[k].contactKind != 0;
                pairs += touch;
            }
        return pairs;
    }

    void Step() {
        for (size_t i = 0; i < cars.size(); ++i) {
            Car& c = *cars[i];
            c.inputs[INPUT_THROTTLE] = static_cast<uint16_t>(30000 + (step * 37 + i * 911) % 30000);
            c.inputs[INPUT_STEER] = static_cast<uint16_t>(32768 + 6000 * std::sin(step * 0.005f + i));
            // Packed, the front row holds its brakes: every row behind
            // pushes on the one ahead, wheel to wheel with the other column.
            if (packed && i < 2) {
                c.inputs[INPUT_THROTTLE] = 0;
                c.inputs[INPUT_BRAKE] = 65535;
            }
            c.lastRecordStep = c.stepCounter;  // the remote cars keep receiving
        }
        WorldPhysicsStep(&list, 0);
        touching += TouchingPairs();
        ClearOutgoingBundle();  // the contact messages go nowhere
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
    const int64_t touching0 = fleet.touching;
    for (auto _ : state) fleet.Step();
    state.counters["touching_pairs"] =
        benchmark::Counter(double(fleet.touching - touching0), benchmark::Counter::kAvgIterations);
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
