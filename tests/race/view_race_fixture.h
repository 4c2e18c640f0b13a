#pragma once
// A race on the default track inside the game view, run headless under a
// test clock: the track loaded and current, a fresh session of the test's
// players in the default car, the view made (live, or playing a replay),
// and everything put back when the test ends. The test's own folder sees
// the generated data folder (but not its replays) as "data".
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "car/car.h"
#include "car/car_fixture.h"
#include "car/carcatalogue.h"
#include "devices/controls.h"
#include "net/flow.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "race/gameview.h"
#include "race/replayopen.h"
#include "race/scripted_driver.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "shell/mainloop.h"
#include "support/datalinks.h"
#include "support/session_helpers.h"
#include "support/testutil.h"
#include "world/path.h"
#include "world/track_fixture.h"

namespace viewfix {

// What a replay must bring a car back to, as bytes: its place, motion,
// engine, gears and wheels.
inline std::vector<uint8_t> CarState(const Car* car) {
    std::vector<uint8_t> out;
    auto add = [&out](const auto& v) {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), b, b + sizeof v);
    };
    add(car->referencePosition);
    add(car->orientation);
    add(car->velocity);
    add(car->angularVelocity);
    add(car->angularMomentum);
    add(car->engine.engineSpeed);
    add(car->engine.clutchPedal);
    add(car->fuel);
    add(car->gear);
    add(car->selectedGear);
    for (int i = 0; i < car->wheelCount; ++i) {
        add(car->wheels[i].spinSpeed);
        add(car->wheels[i].compression);
    }
    return out;
}

// The player flags of the automatic clutch: a scripted car needs no
// clutch pedal to pull away or to change gear.
constexpr uint16_t kAutoClutch = 1u << 9;

struct Player {
    const char* name;
    uint8_t kind;                  // PLAYER_LOCAL, PLAYER_LOCAL_AI
    uint16_t flags = kAutoClutch;  // the player's option flags: the car's aids
};

class ViewRace : public ::testing::Test {
protected:
    static void SetUpTestSuite() { carfx::Prepare(); }

    void SetUp() override {
        SetDefaultControls();  // the shift controls on the controller's first two buttons
        track = std::make_unique<trackfix::LoadedTrack>("velkorring", "VE", 1);
        ASSERT_TRUE(track->opened);
        CurrentWorld = track->world;
        ASSERT_NE(track->world->lapPath, nullptr);
        LinkData();
    }
    void TearDown() override {
        if (CurrentGameView) {
            GameView::RequestLeave();
            CurrentGameView->Frame();
        }
        if (race) race->FreePlayerObjects();
        CurrentRace = nullptr;
        CurrentWorld = nullptr;
        GameMode = 0;
        SteeringInputMode = 0;
    }

    static void LinkData() { testutil::LinkGeneratedData(testutil::DataRoot()); }

    // A fresh session of these players in the view (the own car reads the
    // controller), playing the replay at replayPath when given: a one-lap
    // race, or the session of the laps code given (0 practice, which starts
    // in the pits). Null when the session, the replay or the view is refused.
    GameView* StartView(std::initializer_list<Player> players, const char* replayPath = nullptr,
                        uint8_t laps = 1) {
        FreshSession(laps);
        // The session's state (2 qualifying) and its qualifying time.
        if (raceStateAtStart) SetRaceStateWord(raceStateAtStart);
        race->qualifyingMinutes = qualifyingMinutesAtStart;
        uint8_t id = 1;
        for (const Player& p : players) {
            PlayerDesc d{};
            std::strncpy(d.name, p.name, sizeof d.name - 1);
            d.playerId = id++;
            d.kind = p.kind;
            d.flags = p.flags;
            d.racePlan[RACE_PLAN_START_FUEL] = 40;
            PlayerSlot* s = race->AddPlayer(d);
            if (!s) return nullptr;
            std::strncpy(s->carInfo.carName, CarName(0), sizeof s->carInfo.carName - 1);
        }
        openError = nullptr;
        if (replayPath) {
            openError = OpenSprPlayback(replayPath);
            if (openError) return nullptr;
        }
        GameMode = replayPath ? GAME_REPLAY : GAME_LIVE;
        return GameView::Create(nullptr, GAME_VIEW_NORMAL, 0);
    }

    // A replay's view as the program opens it: its players, their car
    // choices and setups read from the file.
    GameView* StartRecordedView(const char* replayPath, uint8_t laps = 1) {
        FreshSession(laps);
        openError = LoadSprPlayers(race.get(), replayPath);
        if (openError) return nullptr;
        GameMode = GAME_REPLAY;
        return GameView::Create(nullptr, GAME_VIEW_NORMAL, 0);
    }

    // A new race object made current for a session of that laps code, the
    // local session reset, the own car read from the controller, and the
    // session's track (the computer drivers' knowledge of it).
    void FreshSession(uint8_t laps) {
        if (race) race->FreePlayerObjects();
        race.reset(new RaceSession);
        race->Reset();
        CurrentRace = race.get();
        ResetLocalSession();
        SteeringInputMode = 1;
        race->laps = laps;
        SetSessionTrack("velkorring", 1, 0, 0);
    }

    // One frame of the view after ms of the test clock.
    void Frame(int32_t ms = 10) {
        FrameTimeMs = ms;
        ScaledFrameTimeMs = ms;
        ProgramTimeMs += ms;
        CurrentGameView->Frame();
    }

    // The lights are out and the race clock runs.
    bool Go() const { return track->world->startPhase >= 4 && race->RaceTime() > 0; }

    std::unique_ptr<trackfix::LoadedTrack> track;
    std::unique_ptr<RaceSession> race;
    const char* openError = nullptr;
    int raceStateAtStart = 0;
    uint8_t qualifyingMinutesAtStart = 0;
};

}  // namespace viewfix
