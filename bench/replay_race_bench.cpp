// Replays of a real race: 12 scripted cars on the default track for 10.5
// minutes, recorded once (set-up) through the game view into a multiplayer
// replay, then played back through the packet flow with graphics off.
// Figures: the replay's bytes per car-minute; the time of a seek to minute
// 10 from the replay's start (what a seek back costs: a restart and a run
// forward); the real-time factor of a straight playback (simulated seconds
// per second). Run vkr_bench from the build folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "../tests/race/replay_helpers.h"
#include "base/services.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"
#include "devices/controls.h"
#include "net/flow.h"
#include "net/session.h"
#include "race/aidriver.h"
#include "race/gameview.h"
#include "race/mpreplay.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "world/world.h"

namespace {

constexpr int kCars = 12;
constexpr uint32_t kStepsPerMinute = 6000;  // 100 Hz
constexpr uint32_t kRaceSteps = kStepsPerMinute * 21 / 2;
constexpr uint32_t kSeekTarget = 10 * kStepsPerMinute;

struct RecordedRace {
    bool ok = false;
    std::string folder, path, sprPath;
    long bytes = 0, sprBytes = 0;
    double recordSeconds = 0;
    std::unique_ptr<World> world;
    std::unique_ptr<RaceSession> race;

    // The recordings are the run's own: nothing is left behind.
    ~RecordedRace() {
        if (folder.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// A race made ready before (Reset) gives up its players and starts afresh.
void FreshSession(RaceSession* race) {
    race->FreePlayerObjects();
    race->Reset();
    CurrentRace = race;
    // The recordings are started by the benchmark itself (a recording the
    // race start asks for gives way to them).
    ResetLocalSession();
    SteeringInputMode = 1;
}

void Frame(uint32_t ms) {
    FrameTimeMs = ms;
    ScaledFrameTimeMs = int32_t(ms);
    ProgramTimeMs += ms;
    CurrentGameView->Frame();
}

long FileBytes(const char* path) {
    long n = 0;
    if (FILE* f = std::fopen(path, "rb")) {
        std::fseek(f, 0, SEEK_END);
        n = std::ftell(f);
        std::fclose(f);
    }
    return n;
}

// Records the race into out (out.ok when it was).
void Record(RecordedRace& out) {
    if (chdir(VKR_DATA_ROOT) != 0) return;
    BuildSinCosTables();
    BuildAxisCurves();
    InitVehicleClasses();
    InitGripTable();
    GraphicsEnabled = 0;
    out.world = std::make_unique<World>();
    if (!out.world->OpenWorldFile("velkorring", "VE", 1, 1, 0, 0)) return;
    while (!out.world->LoadStep()) {}
    CurrentWorld = out.world.get();
    char dir[] = "/tmp/vkr_replay_bench_XXXXXX";
    if (!mkdtemp(dir)) return;
    out.folder = dir;
    out.path = std::string(dir) + "/race.mpr";
    out.sprPath = std::string(dir) + "/race.spr";
    out.race.reset(new RaceSession);
    RaceSession* race = out.race.get();
    race->Reset();
    FreshSession(race);
    race->laps = 50;
    for (int i = 0; i < kCars; ++i) {
        PlayerDesc d{};
        std::snprintf(d.name, sizeof d.name, "Car %d", i + 1);
        d.playerId = uint8_t(i + 1);
        d.kind = PLAYER_LOCAL_AI;
        d.racePlan[RACE_PLAN_START_FUEL] = 60;
        PlayerSlot* s = race->AddPlayer(d);
        if (!s) return;
        std::strncpy(s->carInfo.carName, CarName(0), sizeof s->carInfo.carName - 1);
    }
    GameMode = GAME_LIVE;
    if (!GameView::Create(nullptr, GAME_VIEW_NORMAL, 0)) return;
    pathdrive::PathDriver drivers[kCars];
    for (int i = 0; i < kCars; ++i) {
        Car* car = race->players[i].car;
        if (!car) return;
        // The script drives, not a computer driver.
        race->players[i].ai = new AIDriver(0);
        race->players[i].ai->handsOff = 1;
        car->ApplyPlayerAids(1u << 9);
        car->gear = car->selectedGear = 2;
        drivers[i].car = car;
    }
    if (!StartMprRecording(0, out.path.c_str())) return;
    // The same race as a single-player replay, for its size.
    if (!StartSprRecording(out.sprPath.c_str())) return;
    const auto began = std::chrono::steady_clock::now();
    const TrackPath* path = out.world->lapPath;
    while (CurrentGameView && race->stepCounter < kRaceSteps) {
        const bool go = out.world->startPhase >= 4 && race->RaceTime() > 0;
        for (pathdrive::PathDriver& d : drivers) {
            d.Think(path, go);
            d.ApplyInputs();
        }
        Frame(10);
    }
    out.recordSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (!CurrentGameView) return;
    GameView::RequestLeave();
    CurrentGameView->Frame();
    out.bytes = FileBytes(out.path.c_str());
    out.sprBytes = FileBytes(out.sprPath.c_str());
    out.ok = out.bytes > 0;
}

RecordedRace& Race() {
    static RecordedRace r;
    static const bool recorded = (Record(r), true);
    (void)recorded;
    return r;
}

// The replay opened into a race of its own, which the replay viewer takes
// and frees when it leaves; the recorded race stays the set-up's.
bool OpenPlayback(RecordedRace& r) {
    std::unique_ptr<RaceSession> race(new RaceSession);
    race->Reset();
    FreshSession(race.get());
    if (OpenMprPlayback(r.path.c_str())) {
        CurrentRace = nullptr;
        return false;
    }
    GameMode = GAME_LIVE;
    return GameView::CreateReplayViewer(nullptr, std::move(race), MprStartValue()) != nullptr;
}

void Leave() {
    if (!CurrentGameView) return;
    GameView::RequestLeave();
    CurrentGameView->Frame();
}

void BM_MprRaceBytesPerCarMinute(benchmark::State& state) {
    RecordedRace& r = Race();
    if (!r.ok) {
        state.SkipWithError("the race was not recorded (run from the build folder)");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(r.bytes);
    const double carMinutes = double(kCars) * kRaceSteps / kStepsPerMinute;
    state.counters["file_bytes"] = double(r.bytes);
    state.counters["bytes_per_car_minute"] = double(r.bytes) / carMinutes;
    state.counters["spr_file_bytes"] = double(r.sprBytes);
    state.counters["spr_bytes_per_car_minute"] = double(r.sprBytes) / carMinutes;
    state.counters["recording_rt_factor"] = kRaceSteps / 100.0 / r.recordSeconds;
}
BENCHMARK(BM_MprRaceBytesPerCarMinute)->Iterations(1);

// From the replay's start to minute 10, as a seek back restarts and runs.
void BM_MprSeekToMinute10(benchmark::State& state) {
    RecordedRace& r = Race();
    if (!r.ok) {
        state.SkipWithError("the race was not recorded");
        return;
    }
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!OpenPlayback(r)) {
            state.SkipWithError("the replay did not open");
            return;
        }
        state.ResumeTiming();
        ReplaySeek(kSeekTarget, true);
        for (frames = 0; SeekActive && CurrentGameView && frames < 1000; ++frames) Frame(10);
        state.PauseTiming();
        if (!CurrentGameView || CurrentRace->stepCounter != kSeekTarget || MprPlayback.mismatches) {
            Leave();
            state.SkipWithError("the seek did not land on minute 10");
            return;
        }
        Leave();
        state.ResumeTiming();
    }
    state.counters["frames"] = double(frames);
}
BENCHMARK(BM_MprSeekToMinute10)->Unit(benchmark::kMillisecond)->Iterations(1);

// A straight playback to the end with graphics off, 1 s of race a frame.
void BM_MprPlaybackRealTimeFactor(benchmark::State& state) {
    RecordedRace& r = Race();
    if (!r.ok) {
        state.SkipWithError("the race was not recorded");
        return;
    }
    double seconds = 0, raced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!OpenPlayback(r)) {
            state.SkipWithError("the replay did not open");
            return;
        }
        CurrentGameView->leaveAtReplayEnd = 1;
        state.ResumeTiming();
        const auto began = std::chrono::steady_clock::now();
        // The view frees its race when it leaves at the replay's end: the
        // steps are counted by the view's step calls.
        const int64_t stepsBefore = SimStepCount;
        while (CurrentGameView) Frame(1000);
        const int64_t steps = SimStepCount - stepsBefore;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        raced += steps / 100.0;
        if (MprPlayback.mismatches || !MprPlayback.ended) {
            Leave();
            state.SkipWithError("the playback did not reach its end in sync");
            return;
        }
    }
    state.counters["rt_factor"] = raced / seconds;
    state.counters["sync_points_passed"] = double(MprPlayback.checksPassed);
}
BENCHMARK(BM_MprPlaybackRealTimeFactor)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
