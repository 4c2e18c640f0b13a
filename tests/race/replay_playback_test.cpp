// A scripted race on the default track recorded through the game view and
// played back through it: the recorded controls drive the cars to the same
// state, and an altered or cut replay is caught.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "race/aidriver.h"
#include "race/replayfile.h"
#include "race/view_race_fixture.h"
#include "replay_helpers.h"
#include "shell/messages.h"

namespace {

constexpr float kFix = 65536.0f;
// The recorded race: the lights (9 s) and some 25 s of driving.
constexpr int kRecordedSteps = 3400;

using viewfix::CarState;

using pathdrive::ReadFile;
using pathdrive::WriteFile;

class ReplayPlayback : public viewfix::ViewRace {
protected:
    static constexpr const char* kRecorded = "data/spr/temp_spr.spr";
    static constexpr const char* kPlayed = "played.spr";

    // A fresh two-car session (the own car and a scripted one) in the view.
    GameView* StartView(bool replay, const char* replayPath = nullptr) {
        GameView* view = ViewRace::StartView({{"me", PLAYER_LOCAL}, {"rival", PLAYER_LOCAL_AI}},
                                             replay ? replayPath : nullptr);
        if (!view) return nullptr;
        view->leaveAtReplayEnd = 1;
        // The rival follows the script below, not a computer driver.
        if (!replay) {
            race->players[1].ai = new AIDriver(0);
            race->players[1].ai->handsOff = 1;
        }
        return view;
    }

    // Records kRecordedSteps of the race and keeps each car's final state.
    void Record() {
        GameView* view = StartView(false);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->ownCar, nullptr);
        // Both at a walking-to-town speed, out of neutral through the shift
        // inputs; the rival's go straight into its car.
        ScriptedDriver drivers[2];
        for (int i = 0; i < 2; ++i) {
            drivers[i].car = race->players[i].car;
            drivers[i].settings.topGear = 3;
        }
        const TrackPath* path = track->world->lapPath;
        const FixVec grid = race->players[0].car->referencePosition;
        while (CurrentGameView && race->stepCounter < kRecordedSteps) {
            const bool go = Go();
            for (ScriptedDriver& d : drivers) d.Think(path, go);
            drivers[0].ToController();
            drivers[1].ApplyInputs();
            Frame();
            ASSERT_TRUE(SprRecording());
        }
        for (int i = 0; i < 2; ++i) EXPECT_GE(race->players[i].car->gear, 2) << "car " << i << " in gear";
        ASSERT_EQ(race->stepCounter, uint32_t(kRecordedSteps));
        for (int i = 0; i < 2; ++i) recorded[i] = CarState(race->players[i].car);
        const FixVec now = race->players[0].car->referencePosition;
        EXPECT_GT(std::hypot((now.x - grid.x) / kFix, (now.y - grid.y) / kFix), 100.0f)
            << "the cars race after the lights";
        GameView::RequestLeave();
        CurrentGameView->Frame();
        ASSERT_EQ(CurrentGameView, nullptr);
        EXPECT_FALSE(SprRecording());
    }

    // Plays path to its end (or until it halts); the cars' states at the
    // recorded end step are kept.
    void Play(const char* file) {
        GameView* view = StartView(true, file);
        ASSERT_NE(view, nullptr) << (openError ? openError : "no view");
        EXPECT_EQ(view->ownCar, nullptr) << "nobody drives a replay";
        for (int frame = 0; frame < kRecordedSteps + 100 && CurrentGameView; ++frame) {
            Frame();
            if (!CurrentGameView) break;
            if (race->stepCounter == uint32_t(kRecordedSteps))
                for (int i = 0; i < 2; ++i) played[i] = CarState(race->players[i].car);
            if (SprPlayback.halted) break;
        }
    }

    // The offset of the first controls packet of slot at or after step.
    static size_t FindControls(const std::vector<uint8_t>& b, int slot, uint32_t step) {
        size_t at = SPR_RECORDS_OFFSET + 2 * PLAYER_RECORD_BYTES + 4;
        while (at + 4 <= b.size()) {
            const uint32_t s = b[at] | (b[at + 1] << 8);
            const uint8_t type = b[at + 2], arg = b[at + 3];
            if (type == SPR_END) break;
            if (type == SPR_CONTROLS && arg == slot && s >= step) return at;
            at += 4 + (type == SPR_CONTROLS ? 4 * b[at + 4] : type == SPR_SYNC ? 4 : arg);
        }
        return 0;
    }

    std::vector<uint8_t> recorded[2], played[2];
};

TEST_F(ReplayPlayback, RecordedRacePlaysBackToTheSameStateWithEveryCheckPassed) {
    Record();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint8_t> file = ReadFile(kRecorded);
    ASSERT_GT(file.size(), size_t(SPR_RECORDS_OFFSET));
    Play(kRecorded);
    EXPECT_EQ(SprPlayback.mismatches, 0);
    EXPECT_FALSE(SprPlayback.outOfSync);
    EXPECT_TRUE(SprPlayback.ended);
    EXPECT_EQ(SprPlayback.checksPassed, kRecordedSteps / 256 + 1) << "steps 0, 256, ... 3328";
    EXPECT_EQ(CurrentGameView, nullptr) << "the view leaves at the replay's end";
    for (int i = 0; i < 2; ++i) {
        ASSERT_FALSE(played[i].empty());
        EXPECT_EQ(played[i], recorded[i]) << "car " << i;
    }
    EXPECT_NE(recorded[0], recorded[1]);
    EXPECT_EQ(ReadFile(kRecorded), file) << "playing leaves the replay as it was";
}

TEST_F(ReplayPlayback, AQualifyingSessionPlaysBackAsQualifyingAndTheSessionsStateComesBack) {
    // Qualifying: the cars start from their pits, not the grid.
    raceStateAtStart = 2;
    qualifyingMinutesAtStart = 7;
    Record();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint8_t> file = ReadFile(kRecorded);
    ASSERT_GT(file.size(), 12u);
    EXPECT_EQ(file[11], 7) << "the qualifying minutes in the header";
    // Played where no qualifying runs (a race, state 1): the replay brings
    // its own.
    raceStateAtStart = 1;
    qualifyingMinutesAtStart = 0;
    Play(kRecorded);
    EXPECT_EQ(SprPlayback.mismatches, 0);
    EXPECT_TRUE(SprPlayback.ended);
    for (int i = 0; i < 2; ++i) {
        ASSERT_FALSE(played[i].empty());
        EXPECT_EQ(played[i], recorded[i]) << "car " << i;
    }
    EXPECT_EQ(RaceStateWord(), 1) << "the session's own state once the playback closed";
    EXPECT_EQ(race->qualifyingMinutes, 0);
}

TEST_F(ReplayPlayback, AlteredControlsAreCaughtAtTheNextCheck) {
    Record();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<uint8_t> file = ReadFile(kRecorded);
    // A steering change of the scripted car half-way through, turned hard left.
    const size_t at = FindControls(file, 1, 1500);
    ASSERT_NE(at, 0u);
    const uint32_t step = file[at] | (file[at + 1] << 8);
    file[at + 4 + 2] = 0x00;
    file[at + 4 + 3] = 0x10;
    file[at + 4 + 1] = INPUT_STEER;
    WriteFile(kPlayed, file);
    Play(kPlayed);
    EXPECT_TRUE(SprPlayback.outOfSync);
    EXPECT_EQ(SprPlayback.mismatches, 1);
    EXPECT_TRUE(SprPlayback.halted);
    ASSERT_NE(SprPlayback.message, nullptr);
    EXPECT_STREQ(SprPlayback.message, "replay OOS error");
    ASSERT_NE(CurrentGameView, nullptr) << "a failed check holds the view";
    EXPECT_EQ(race->stepCounter, (step / 256 + 1) * 256) << "caught at the first check after the change";
    // The halted view stays where it is.
    const std::vector<uint8_t> held = CarState(race->players[1].car);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(CarState(race->players[1].car), held);
    EXPECT_EQ(race->stepCounter, (step / 256 + 1) * 256);
    EXPECT_EQ(ReplaySeek(race->stepCounter + 100, false), SEEK_HALTED) << "a halted replay cannot go on";
    EXPECT_EQ(SeekActive, 0);
}

TEST_F(ReplayPlayback, CutReplayStopsWithItsMessageAndChangesNothingElse) {
    Record();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<uint8_t> file = ReadFile(kRecorded);
    const size_t at = FindControls(file, 0, 1200);
    ASSERT_NE(at, 0u);
    const uint32_t step = file[at] | (file[at + 1] << 8);
    file.resize(at + 5);  // inside the packet
    WriteFile(kPlayed, file);
    Play(kPlayed);
    EXPECT_TRUE(SprPlayback.halted);
    EXPECT_FALSE(SprPlayback.outOfSync);
    EXPECT_EQ(SprPlayback.mismatches, 0);
    ASSERT_NE(SprPlayback.message, nullptr);
    EXPECT_STREQ(SprPlayback.message, "Unexpected end of file");
    ASSERT_NE(CurrentGameView, nullptr);
    EXPECT_EQ(race->stepCounter, step) << "the steps before the cut were played";
    EXPECT_EQ(GameMode, GAME_REPLAY);
    EXPECT_EQ(ReadFile(kPlayed), file);
    // A replay of other players is refused before anything is played.
    GameView::RequestLeave();
    CurrentGameView->Frame();
    race.reset(new RaceSession);
    race->Reset();
    CurrentRace = race.get();
    EXPECT_NE(OpenSprPlayback(kRecorded), nullptr);
    EXPECT_FALSE(SprPlayback.playing);
}

}  // namespace

namespace {

class ReplaySeeking : public ReplayPlayback {
protected:
    void RunTo(uint32_t step) {
        for (int f = 0; f < kRecordedSteps && CurrentGameView && race->stepCounter < step; ++f) Frame();
    }
    // A seek back builds the cars again from the data folder.
    int Seek(uint32_t target, bool pause) { return ReplaySeek(target, pause); }
    // Frames until the seek ends; how many it took.
    int FinishSeek() {
        int frames = 0;
        while (SeekActive && CurrentGameView && frames < 100) {
            Frame();
            ++frames;
        }
        return frames;
    }
};

TEST_F(ReplaySeeking, BackAndForwardLandOnTheStatesOfAStraightPlayback) {
    Record();
    ASSERT_FALSE(HasFatalFailure());
    GameView* view = StartView(true, kRecorded);
    ASSERT_NE(view, nullptr) << (openError ? openError : "no view");
    RunTo(2000);
    ASSERT_EQ(race->stepCounter, 2000u);
    const std::vector<uint8_t> at2000[2] = {CarState(race->players[0].car), CarState(race->players[1].car)};
    RunTo(2600);

    // Back: the replay restarts and runs to the target, 512 steps a frame
    // for two cars, then pauses as asked.
    EXPECT_EQ(Seek(2000, true), SEEK_REACHED);
    EXPECT_EQ(race->stepCounter, 0u) << "a seek back starts again from the replay's start";
    EXPECT_EQ(FinishSeek(), 4);
    EXPECT_EQ(LastSeekResult, SEEK_REACHED);
    EXPECT_EQ(race->stepCounter, 2000u);
    EXPECT_EQ(GamePaused, 1);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(CarState(race->players[i].car), at2000[i]) << "car " << i;
    EXPECT_EQ(Seek(2000, false), SEEK_ALREADY_THERE);
    EXPECT_EQ(GamePaused, 0);

    // Forward past the end: clamped to the replay's last step, the state
    // the recording ended with.
    EXPECT_EQ(Seek(99999, false), SEEK_REACHED);
    EXPECT_EQ(FinishSeek(), 3);
    EXPECT_EQ(race->stepCounter, uint32_t(kRecordedSteps));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(CarState(race->players[i].car), recorded[i]) << "car " << i;
    EXPECT_EQ(SprPlayback.mismatches, 0);
    EXPECT_GT(SprPlayback.checksPassed, 0);
    // The clock goes on from the seek: the next frame runs one step.
    Frame();
    EXPECT_EQ(CurrentGameView, nullptr) << "the step after the last plays the end and leaves";
}

TEST_F(ReplaySeeking, AReplayWithoutItsStoredLengthSeeksToItsEndAndPlaysAgainFromTheStart) {
    Record();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<uint8_t> file = ReadFile(kRecorded);
    // The summary's length (offset 156) gone: the packets still give it.
    const size_t length = 64 + offsetof(SprSummary, replayLength);
    ASSERT_GT(file.size(), length + 4);
    for (size_t i = 0; i < 4; ++i) file[length + i] = 0;
    WriteFile(kPlayed, file);
    GameView* view = StartView(true, kPlayed);
    ASSERT_NE(view, nullptr) << (openError ? openError : "no view");
    view->leaveAtReplayEnd = 0;
    EXPECT_EQ(Seek(99999, false), SEEK_REACHED);
    FinishSeek();
    EXPECT_EQ(race->stepCounter, uint32_t(kRecordedSteps)) << "clamped to the end the packets give";
    for (int i = 0; i < 2; ++i) EXPECT_EQ(CarState(race->players[i].car), recorded[i]) << "car " << i;
    // The end is played, then the next frame starts the replay again.
    ClearShownMessages();
    Frame();
    Frame();
    ASSERT_NE(CurrentGameView, nullptr) << "a view without the leave flag stays";
    EXPECT_LT(race->stepCounter, 5u) << "the replay plays again from its start";
    bool told = false;
    for (int i = 0; i < ShownMessageCount(); ++i)
        told = told || std::strcmp(ShownMessage(i), "Replay restarted") == 0;
    EXPECT_TRUE(told);
    RunTo(300);
    EXPECT_EQ(SprPlayback.mismatches, 0);
    EXPECT_FALSE(SprPlayback.halted);
}

TEST_F(ReplayPlayback, KeyOneInALiveRacePlaysTheSessionJustDrivenBack) {
    GameView* view = StartView(false);
    ASSERT_NE(view, nullptr);
    for (int f = 0; f < 300; ++f) Frame();
    ASSERT_TRUE(SprRecording());
    ClearShownMessages();
    view->OnKey('1', false);
    Frame();
    EXPECT_EQ(GameMode, GAME_LIVE) << "300 steps are too few to play back";
    for (int f = 0; f < 300; ++f) Frame();
    const uint32_t driven = race->stepCounter;
    view->OnKey('1', false);
    Frame();
    ASSERT_EQ(CurrentGameView, view);
    EXPECT_EQ(GameMode, GAME_REPLAY);
    EXPECT_TRUE(view->replayPlayback);
    EXPECT_EQ(view->ownCar, nullptr) << "nobody drives the playback";
    EXPECT_LT(race->stepCounter, driven);
    bool saved = false;
    for (int i = 0; i < ShownMessageCount(); ++i)
        saved = saved || std::strncmp(ShownMessage(i), "Saved SP replay -", 17) == 0;
    EXPECT_TRUE(saved) << "the session is kept under its automatic name";
    for (int f = 0; f < 100; ++f) Frame();
    EXPECT_TRUE(SprPlayback.playing);
    EXPECT_EQ(SprPlayback.mismatches, 0);
}

TEST_F(ReplaySeeking, ASeekBackKeepsThePlayerThatWasViewed) {
    Record();
    ASSERT_FALSE(HasFatalFailure());
    GameView* view = StartView(true, kRecorded);
    ASSERT_NE(view, nullptr) << (openError ? openError : "no view");
    RunTo(600);
    view->viewedCar = race->players[1].car;  // the rival
    EXPECT_EQ(Seek(200, false), SEEK_REACHED);
    EXPECT_EQ(view->seekViewPlayer, race->players[1].desc.playerId);
    EXPECT_EQ(view->viewedCar, race->players[1].car) << "the rival's new car is viewed";
    FinishSeek();
    EXPECT_EQ(race->stepCounter, 200u);
    EXPECT_EQ(view->viewedCar, race->players[1].car);
}

}  // namespace
