// The player's controls of one step (ReadPlayerControls) under each
// steering law: keyboard plain and stabilised, mouse, controller wheel.
// The time per iteration is the cost of one step's controls; the step of
// one car in full physics (carstep_bench) is the cost to compare with.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/options.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"
#include "devices/controls.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "shell/window.h"

namespace {

Car* BuildCar() {
    BuildAxisCurves();
    InitVehicleClasses();
    InitGripTable();
    char here[4096];
    const std::string home = getcwd(here, sizeof here) ? here : ".";
    if (chdir(VKR_DATA_ROOT) != 0) return nullptr;
    Car* car = CreateCarFromFile(CarCode(0));
    if (chdir(home.c_str()) != 0) return car;
    return car;
}

// law: 0 keyboard plain, 1 keyboard stabilised, 2 mouse, 3 wheel.
void BM_ReadPlayerControls(benchmark::State& state) {
    Car* car = BuildCar();
    if (!car) {
        state.SkipWithError("no car data");
        return;
    }
    const int law = static_cast<int>(state.range(0));
    auto view = std::make_unique<GameView>();
    view->ownCar = view->viewedCar = car;
    view->keysAllowed = 1;
    SteeringInputMode = law == 3 ? 1 : 0;
    Options.steerKb = law == 0 ? STEER_KB_PLAIN : law == 1 ? STEER_KB_STABILISED : STEER_KB_MOUSE;
    Controls.wheelTurn = 900.0f;
    ClientWidth = 800;
    // A sliding car, so that the stabilised help does its whole work.
    const Vec3f f = CarForward(car);
    car->velocity = Vec3f{20.0f * f.x - 2.0f * f.y, 20.0f * f.y + 2.0f * f.x, 0.0f};
    car->speed = 20.0f;
    int step = 0;
    for (auto _ : state) {
        ControllerList.steer = (step & 255) / 128.0f - 1.0f;
        PointerX = ControllerList.steer;
        view->ReadPlayerControls(1 + (step & 3));
        benchmark::DoNotOptimize(car->inputs[INPUT_STEER]);
        ++step;
    }
    ClientWidth = 0;
    SteeringInputMode = 0;
    CarDestroy(car);
}
BENCHMARK(BM_ReadPlayerControls)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

}  // namespace
