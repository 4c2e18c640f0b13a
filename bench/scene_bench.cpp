// The game view's scene with 12 and with 40 cars: the CPU work of one
// frame's preparation (the draw order, the visibility of every car in the
// main and the mirror pass, the cars' preparation and the shadow casters)
// and the whole scene of a frame drawn through the headless device.
// Counters:
//   prepare_us      the preparation of one frame
//   draw_calls      draw calls of one frame (the cars' meshes; no world)
//   cars_drawn      cars drawn in that frame
// Run vkr_bench from the build folder, which holds the generated "data".
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

#include "base/fixmath.h"
#include "base/services.h"
#include "car/car.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"
#include "engine/device.h"
#include "race/camera.h"
#include "race/session.h"
#include "scene/cardraw.h"
#include "scene/gameview_scene.h"

namespace {

constexpr float kFix = 65536.0f;

// Cars of the generated data in two columns ahead of a camera looking along
// them, 8 m between rows: the race's slots hold them.
struct SceneCars {
    std::unique_ptr<RaceSession> race{new RaceSession};
    std::vector<std::unique_ptr<Car>> cars;
    bool ok = false;

    explicit SceneCars(int count) {
        BuildAxisCurves();
        InitVehicleClasses();
        InitGripTable();
        BuildSinCosTables();
        GraphicsEnabled = 1;
        if (VKRE::PreInit(2, 0) != VKRE_OK || VKRE::Init(nullptr, -1) != VKRE_OK) return;
        char home[512];
        if (!getcwd(home, sizeof home) || chdir(VKR_DATA_ROOT) != 0) return;
        race->Reset();
        CurrentRace = race.get();
        const char* codes[4] = {"POR", "BKG", "HSP", "SAU"};
        for (int i = 0; i < count; ++i) {
            Car* car = CreateCarFromFile(codes[i % 4]);
            if (!car) break;
            car->referencePosition = FixVec{int32_t(((i % 2) ? 4.0f : -4.0f) * kFix), int32_t((10.0f + 4.0f * i) * kFix), 0};
            cars.emplace_back(car);
            PlayerSlot& slot = race->players[i];
            slot.car = car;
            slot.desc.playerId = uint8_t(i + 1);
            race->playerCount = i + 1;
        }
        ok = chdir(home) == 0 && int(cars.size()) == count;
        Camera::Init(&TheCamera, FixVec{0, 0, int32_t(1.5f * kFix)}, FixVec{0, -65536, 0}, 65536, FixVec{0, 0, 65536});
        Camera::BuildViewMatrix(&TheCamera, false);
        CurrentView.viewWidth = 2.0f;
    }
    ~SceneCars() {
        for (int i = 0; i < race->playerCount; ++i) race->players[i].car = nullptr;
        CurrentRace = nullptr;
        cars.clear();
        ReleaseGraphics();
        GraphicsEnabled = 0;
        CurrentCamera = nullptr;
    }
};

void Prepare() {
    SceneFrame.carsPrepared = false;
    SceneFrame.distanceFactor = 1.0f;
    SortCarsByDistance(TheCamera.position);
    Camera::SetupProjection(&TheCamera, 0, 0, 1280, 720, 0, 0, CurrentView.viewWidth, 0.1f, false);
    FlagVisibleCars(PASS_MAIN);
    FlagVisibleCars(PASS_MIRROR);
    PrepareCars(1.5f);
    SceneFrame.pass = PASS_MAIN;
    RenderCarShadows();
}

void BM_SceneFrame(benchmark::State& state) {
    SceneCars scene(int(state.range(0)));
    if (!scene.ok) {
        state.SkipWithError("the cars or the device could not be made");
        return;
    }
    Prepare();  // the cars' meshes are built once, at their first preparation
    double prepareSeconds = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Prepare();
        prepareSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        BeginScene();
        SceneFrame.carsDrawn = 0;
        DrawViewportScene(STAGE_FULL, 0, 0, 1280, 720, 0.0f, CurrentView.viewWidth, 0.1f);
        PresentFrame();
        ++frames;
    }
    state.counters["prepare_us"] = prepareSeconds * 1e6 / double(frames);
    state.counters["draw_calls"] = LastFrameStats().drawCalls;
    state.counters["cars_drawn"] = SceneFrame.carsDrawn;
    DrawOrderTree.Reset();
}

}  // namespace

BENCHMARK(BM_SceneFrame)->Arg(12)->Arg(40)->Unit(benchmark::kMicrosecond);
