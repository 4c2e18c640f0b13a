#pragma once
// A race of computer drivers only, on the generated default track
// ("velkorring", configuration 1), run headless through the game view and its
// frame under a test clock. The race tests and the benchmarks drive the same
// race: the tests check its outcome, the benchmarks time it. It includes no
// test framework; the caller names the folder that holds the generated data.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/datalinks.h"
#include "../support/session_helpers.h"
#include "base/fixmath.h"
#include "base/services.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/impacts.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"
#include "net/flow.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "race/aidriver.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "shell/mainloop.h"
#include "world/world.h"

namespace airace {

constexpr uint32_t kSessionResetsAllowed = 128;  // session flag: cars may be put back onto the road

// What a race is made of.
struct Setup {
    int cars = 12;
    int laps = 3;
    // The cars are taken in turn from the catalogue cars of this group word
    // (a class word of the content, "COMPACT" the front-drive saloons).
    const char* carGroup = "COMPACT";
    // Skill levels are taken in turn from these (0..4); none: every
    // driver keeps the session's default skill.
    std::vector<int> skills;
    int frameMs = 20;
    // The drivers are stepped by the harness, each one timed, in place of
    // the game view's own call; one simulation step per frame (frameMs 10).
    bool timeDrivers = false;
    // The seed of every random source the race draws from (start delay,
    // wind, the drivers' reaction and pit-start delays); negative:
    // whatever the process left them at.
    int32_t seed = -1;
    // The session lets a car be put back onto the road (a computer driver
    // held in a gravel trap is).
    bool resetsAllowed = true;
};

// What happened to one car.
struct CarTally {
    // Race time (hundredths) of every crossing of the line: the first is
    // the grid's (lap 1 runs from the start lights), each further one ends
    // a lap.
    std::vector<uint32_t> crossings;
    int contacts = 0;   // new contacts with another car
    int reversals = 0;  // times its driver backed out of being stuck
    int stops = 0;      // times its driver gave up (stopped)
    uint32_t lastState = 0;
};

class AIRace {
public:
    AIRace(const char* dataRoot, const Setup& setup) : setup_(setup) {
        char here[4096];
        home_ = getcwd(here, sizeof here) ? here : ".";
        // The track, the cars and the knowledge files are read from the
        // data folder for as long as the race lives, in a folder of the
        // race's own that keeps the replay it records.
        const std::string root = std::filesystem::absolute(dataRoot).string();
        folder_ = home_ + "/airace_" + std::to_string(getpid());
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        std::filesystem::create_directories(folder_, ec);
        if (ec || chdir(folder_.c_str()) != 0) {
            fault_ = "no working folder";
            return;
        }
        testutil::LinkGeneratedData(root.c_str());
        if (!std::filesystem::exists("data/knw")) {
            fault_ = "no data folder";
            return;
        }
        inDataRoot_ = true;
        BuildSinCosTables();
        BuildAxisCurves();
        InitVehicleClasses();
        InitGripTable();
        graphics_ = GraphicsEnabled;
        GraphicsEnabled = 0;
        world_ = std::make_unique<World>();
        if (world_->OpenWorldFile("velkorring", "VE", 1, 1, 0, 0) != 1) {
            fault_ = "the default track did not open";
            return;
        }
        for (int step = 0; step < 100000 && !world_->LoadStep(); ++step) {}
        CurrentWorld = world_.get();
        race_.reset(new RaceSession);
        race_->Reset();
        CurrentRace = race_.get();
        ResetLocalSession();
        if (setup.resetsAllowed) Session.sessionFlags |= kSessionResetsAllowed;
        ClearImpactTables();
        if (setup.seed >= 0) SetRaceRandomSeed(static_cast<uint32_t>(setup.seed));
        race_->laps = static_cast<uint8_t>(setup.laps);
        SetSessionTrack("velkorring", 1, 0, 0);
        const uint32_t mask = FindCarGroupMask(setup.carGroup);
        std::vector<int> models;
        for (int m = 0; m < CAR_MODEL_COUNT; ++m)
            if (mask & (1u << m)) models.push_back(m);
        if (models.empty()) {
            fault_ = "no car of the group";
            return;
        }
        for (int i = 0; i < setup.cars; ++i) {
            PlayerDesc d{};
            std::snprintf(d.name, sizeof d.name, "AI %d", i + 1);
            d.playerId = static_cast<uint8_t>(i + 1);
            d.kind = PLAYER_LOCAL_AI;
            d.racePlan[RACE_PLAN_START_FUEL] = 40;
            PlayerSlot* s = race_->AddPlayer(d);
            if (!s) {
                fault_ = "a player was refused";
                return;
            }
            std::strncpy(s->carInfo.carName, CarName(models[size_t(i) % models.size()]),
                         sizeof s->carInfo.carName - 1);
            if (!setup.skills.empty()) s->SetAISkill(setup.skills[size_t(i) % setup.skills.size()]);
        }
        GameMode = GAME_LIVE;
        view_ = GameView::Create(nullptr, GAME_VIEW_NORMAL, 0);
        if (!view_) {
            fault_ = "the game view was not made";
            return;
        }
        tally_.resize(size_t(setup.cars));
    }

    ~AIRace() {
        if (view_ && CurrentGameView) {
            GameView::RequestLeave();
            view_->Frame();
        }
        if (race_) race_->FreePlayerObjects();
        CurrentRace = nullptr;
        CurrentWorld = nullptr;
        GameMode = 0;
        world_.reset();
        if (inDataRoot_) GraphicsEnabled = graphics_;
        if (!folder_.empty() && chdir(home_.c_str()) != 0) std::perror("chdir");
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    AIRace(const AIRace&) = delete;
    AIRace& operator=(const AIRace&) = delete;

    // Null when the race was set up, else what failed.
    const char* Fault() const { return fault_; }
    RaceSession* Race() const { return race_.get(); }

    // One frame; false once the game view has gone.
    bool Frame() {
        if (!CurrentGameView) return false;
        if (setup_.timeDrivers) StepDrivers();
        FrameTimeMs = static_cast<uint32_t>(setup_.frameMs);
        ScaledFrameTimeMs = setup_.frameMs;
        ProgramTimeMs += static_cast<uint32_t>(setup_.frameMs);
        const int32_t firstStep = static_cast<int32_t>(race_->stepCounter);
        view_->Frame();
        ++frames_;
        Count(firstStep);
        return CurrentGameView != nullptr;
    }

    // Frames until every car's result is confirmed or maxSeconds of race
    // clock have passed; true when confirmed.
    bool RunToResults(int maxSeconds) {
        const int64_t frames = int64_t(maxSeconds) * 1000 / setup_.frameMs;
        for (int64_t f = 0; f < frames && !Confirmed(); ++f)
            if (!Frame()) break;
        return Confirmed();
    }

    bool Confirmed() const {
        if (!race_ || race_->resultCount != setup_.cars) return false;
        for (int r = 0; r < race_->resultCount; ++r)
            if (!(race_->results[r].flags & RESULT_CONFIRMED)) return false;
        return true;
    }

    const std::vector<CarTally>& Tally() const { return tally_; }
    int64_t Frames() const { return frames_; }
    // The drivers' own steps when the harness times them: the count of
    // driver steps, their nanoseconds, and the re-plans among them.
    int64_t DriverSteps() const { return driverSteps_; }
    int64_t DriverNanoseconds() const { return driverNs_; }
    int64_t Replans() const { return replans_; }
    // Frames until the start lights have gone green.
    void RunToGreen() {
        while (CurrentWorld && (CurrentWorld->startPhase < 4 || race_->RaceTime() <= 0))
            if (!Frame()) return;
    }

    // A line per car: laps, lap times, contacts and stuck events.
    std::string Summary() const {
        std::string out;
        char line[256];
        for (size_t i = 0; i < tally_.size(); ++i) {
            const PlayerSlot& s = race_->players[i];
            const int node = s.car ? CarLocator(s.car)->node : -1;
            std::snprintf(line, sizeof line,
                          "%-6s %-20s skill %d laps %d node %5d contacts %4d reversals %3d stops %d |",
                          s.desc.name, s.carInfo.carName, int(s.aiSkill), int(s.race.laps), node,
                          tally_[i].contacts, tally_[i].reversals, tally_[i].stops);
            out += line;
            const std::vector<uint32_t>& c = tally_[i].crossings;
            for (size_t k = 1; k < c.size(); ++k) {
                const uint32_t lap = c[k] - c[k - 1];
                std::snprintf(line, sizeof line, " %u.%02u", lap / 100, lap % 100);
                out += line;
            }
            out += "\n";
        }
        return out;
    }

private:
    void StepDrivers() {
        for (int i = 0; i < race_->playerCount; ++i) {
            AIDriver* ai = race_->players[i].ai;
            if (!ai) continue;
            ai->handsOff = 0;
            const uint8_t span = ai->currentSpan;
            const uint8_t loaded = ai->linesLoaded;
            const auto t0 = std::chrono::steady_clock::now();
            ai->Update(0.01f);
            const auto t1 = std::chrono::steady_clock::now();
            ai->handsOff = 1;
            driverNs_ += std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count();
            ++driverSteps_;
            // The driver plans its speeds anew as it loads its line and as
            // it enters each span of it.
            if (ai->currentSpan != span || ai->linesLoaded != loaded) ++replans_;
        }
    }

    int SlotOfBody(const PhysicsObject* body) const {
        for (int i = 0; i < race_->playerCount; ++i)
            if (race_->players[i].car && CarBody(race_->players[i].car) == body) return i;
        return -1;
    }

    // What the frame's steps (from firstStep on) did to every car.
    void Count(int32_t firstStep) {
        // A pair of cars enters the recent-contact list with the step of
        // every contact that did not go on from the step before.
        const int32_t end = static_cast<int32_t>(race_->stepCounter);
        for (int k = 0; k < RecentContacts.count; ++k) {
            const RecentContact& c = RecentContacts.entries[k];
            if (c.step < firstStep || c.step >= end) continue;
            const int a = SlotOfBody(c.first), b = SlotOfBody(c.second);
            if (a < 0 || b < 0) continue;
            ++tally_[size_t(a)].contacts;
            ++tally_[size_t(b)].contacts;
        }
        for (int i = 0; i < race_->playerCount && size_t(i) < tally_.size(); ++i) {
            const PlayerSlot& s = race_->players[i];
            CarTally& t = tally_[size_t(i)];
            if (s.race.lapState >= 2 && (t.crossings.empty() || s.race.lastCrossTime != t.crossings.back()))
                t.crossings.push_back(s.race.lastCrossTime);
            if (!s.ai) continue;
            if (s.ai->state != t.lastState) {
                if (s.ai->state == AI_REVERSE) ++t.reversals;
                if (s.ai->state == AI_STOPPED) ++t.stops;
                t.lastState = s.ai->state;
            }
        }
    }

    Setup setup_;
    std::string home_;
    bool inDataRoot_ = false;
    std::string folder_;  // the race's working folder
    int32_t graphics_ = 0;
    const char* fault_ = nullptr;
    std::unique_ptr<World> world_;
    std::unique_ptr<RaceSession> race_;
    GameView* view_ = nullptr;
    std::vector<CarTally> tally_;
    int64_t frames_ = 0;
    int64_t driverSteps_ = 0, driverNs_ = 0, replans_ = 0;
};

}  // namespace airace
