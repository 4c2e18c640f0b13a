// The game view's frame on the default track at 1280 x 720, drawn by the
// OpenGL device offscreen (EGL on Mesa's software renderer), with 1 and 12
// cars on the grid seen from behind the player's car (arguments: cars, the
// picture's height; the 640 x 360 row shows what the pixels cost). One
// iteration is one frame as the program runs it: the 10 ms simulation step,
// the scene (the camera placed, the cars prepared, every draw handed to the
// driver), the present, and the wait until the driver has drawn the frame.
// Counters (per frame):
//   sim_us         the simulation step (the world and every car)
//   scene_us       the scene's work on the processor, up to the last draw
//   raster_us      the present and the driver's rasterising that is left
//   draw_calls     draws that reached the driver
//   state_changes  draws whose render states differ from the draw before
//                  (the driver's state block applied again)
//   state_sets     render and sampler states the engine wrote to the driver
//   texture_binds  textures bound
//   triangles      triangles of the frame
// Run vkr_bench from the build folder, which holds the generated "data".
// Where the frame goes (llvmpipe on a shared 15-core machine): about four
// fifths is the driver's rasterising and shading after the last draw
// (raster_us), a sixth the scene's processor work, and the simulation step
// well under a millisecond even with 12 cars. Halving the picture's sides
// takes about a third off the rasterising, so the rest of it is the
// driver's per-vertex and per-draw work of some 55 000 to 63 000 triangles
// in 44 (1 car) to 231 (12 cars) draws, one texture bound per draw.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "base/fixmath.h"
#include "base/options.h"
#include "base/services.h"
#include "car/car.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"
#include "devices/controls.h"
#include "engine/device.h"
#include "platform/gl_graphics.h"
#include "race/camera.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "scene/gameview_scene.h"
#include "shell/mainloop.h"
#include "shell/services.h"
#include "shell/window.h"
#include "support/datalinks.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The race on the grid in a folder of its own that sees the generated data.
struct GridRace {
    plat::GlGraphics* gl = nullptr;
    std::string home, folder;
    World* world = nullptr;
    std::unique_ptr<RaceSession> race;
    GameView* view = nullptr;
    const char* error = nullptr;

    GridRace(int cars, int width, int height) {
        char here[4096];
        home = getcwd(here, sizeof here) ? here : ".";
        folder = home + "/gameview_bench_" + std::to_string(getpid());
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (chdir(folder.c_str()) != 0) {
            error = "no working folder";
            return;
        }
        testutil::LinkGeneratedData(VKR_DATA_ROOT);
        char why[160];
        if (!plat::OffscreenGlAvailable(why, sizeof why)) {
            error = "no offscreen OpenGL";
            return;
        }
        gl = plat::CreateGlGraphics(true);
        plat::SetGraphicsBackend(plat::AsBackend(gl));
        GraphicsEnabled = 1;
        SetRequestedDisplay(width, height, true, 0, false);
        if (VKRE::PreInit(2, 0) != 0 || VKRE::Init(nullptr, -1) != 0) {
            error = "the offscreen device could not be made";
            return;
        }
        ClientWidth = width;
        ClientHeight = height;
        BuildAxisCurves();
        InitVehicleClasses();
        InitGripTable();
        BuildSinCosTables();
        InitProgramCamera();
        SetDefaultControls();
        world = new World();
        if (world->OpenWorldFile("velkorring", "VE", 1, 1, 0, 0) != 1) {
            error = "the default track could not be opened";
            return;
        }
        for (int i = 0; i < 100000 && !world->LoadStep(); ++i) {}
        CurrentWorld = world;
        race.reset(new RaceSession);
        race->Reset();
        CurrentRace = race.get();
        ResetLocalSession();
        SetSessionTrackCode("VE1");
        race->laps = 1;
        for (int i = 0; i < cars; ++i) {
            PlayerDesc d{};
            std::snprintf(d.name, sizeof d.name, i == 0 ? "me" : "ai%d", i);
            d.playerId = uint8_t(i + 1);
            d.kind = i == 0 ? PLAYER_LOCAL : PLAYER_LOCAL_AI;
            d.flags = 1u << 9;  // the automatic clutch
            d.racePlan[RACE_PLAN_START_FUEL] = 40;
            PlayerSlot* s = race->AddPlayer(d);
            if (!s) {
                error = "the grid is full";
                return;
            }
            std::strncpy(s->carInfo.carName, CarName(i % 4), sizeof s->carInfo.carName - 1);
        }
        GameMode = GAME_LIVE;
        view = GameView::Create(nullptr, GAME_VIEW_NORMAL, 0);
        if (!view) {
            error = "the game view could not be made";
            return;
        }
        GameView::SetViewMode(0);
    }
    ~GridRace() {
        if (CurrentGameView) {
            GameView::RequestLeave();
            CurrentGameView->Frame();
        }
        if (race) race->FreePlayerObjects();
        CurrentRace = nullptr;
        race.reset();
        CurrentWorld = nullptr;
        delete world;
        GameMode = 0;
        ReleaseSceneRenderTargets();
        ReleaseGraphics();
        plat::SetGraphicsBackend(nullptr);
        if (gl) plat::DestroyGlGraphics(gl);
        GraphicsEnabled = 0;
        ClientWidth = ClientHeight = 0;
        if (chdir(home.c_str()) == 0) {
            std::error_code ec;
            fs::remove_all(folder, ec);
        }
    }

    // The simulation of one 10 ms frame (the view draws nothing).
    void Step() {
        GraphicsEnabled = 0;
        FrameTimeMs = 10;
        ScaledFrameTimeMs = 10;
        ProgramTimeMs += 10;
        CurrentGameView->Frame();
        GraphicsEnabled = 1;
    }
};

void BM_GameViewFrameGl(benchmark::State& state) {
    const int height = int(state.range(1));
    GridRace grid(int(state.range(0)), height * 16 / 9, height);
    if (grid.error) {
        state.SkipWithError(grid.error);
        return;
    }
    // The first frames build the cars' meshes and the shadow textures.
    for (int i = 0; i < 3; ++i) {
        grid.Step();
        UpdateGameCamera(grid.view->viewedCar);
        PresentFrame();
    }
    CreateEventQueries();
    double sim = 0, scene = 0, raster = 0;
    int64_t frames = 0;
    plat::GlCounters before = plat::GlGetCounters(grid.gl), after = before;
    int64_t triangles = 0, stateSets = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        grid.Step();
        sim += Seconds(t);
        t = Clock::now();
        UpdateGameCamera(grid.view->viewedCar);
        scene += Seconds(t);
        t = Clock::now();
        const int query = FrameQueryIndex();
        triangles += CurrentFrameStats().triangles;
        stateSets += CurrentFrameStats().stateChanges;
        PresentFrame();
        IssueFrameQuery();
        // Polled as the frame sync polls it, once a millisecond: a driver
        // asked without pause keeps its own threads from the work.
        while (!EventQueryDone(query)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        raster += Seconds(t);
        ++frames;
    }
    after = plat::GlGetCounters(grid.gl);
    ReleaseEventQueries();
    const double n = double(frames ? frames : 1);
    state.counters["sim_us"] = sim * 1e6 / n;
    state.counters["scene_us"] = scene * 1e6 / n;
    state.counters["raster_us"] = raster * 1e6 / n;
    state.counters["draw_calls"] = double(after.draws - before.draws) / n;
    state.counters["state_changes"] = double(after.stateChanges - before.stateChanges) / n;
    state.counters["state_sets"] = double(stateSets) / n;
    state.counters["texture_binds"] = double(after.textureBinds - before.textureBinds) / n;
    state.counters["triangles"] = double(triangles) / n;
    state.counters["cars_drawn"] = SceneFrame.carsDrawn;
}

}  // namespace

BENCHMARK(BM_GameViewFrameGl)
    ->Args({1, 720})
    ->Args({12, 720})
    ->Args({12, 360})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()  // the frame waits for the driver's threads
    ->MinTime(0.5);
