// A live two-player multiplayer session in the game view records its
// replay from the race start by itself: leaving the view saves it under
// the session's automatic name or leaves it in the temporary file, as the
// replay saving option says; the saved replay plays back with every sync
// point passed; a host's save takes plain names only.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "base/datafile.h"
#include "base/options.h"
#include "car/car.h"
#include "car/car_fixture.h"
#include "car/carcatalogue.h"
#include "net/connections.h"
#include "net/flow.h"
#include "net/outside_standin.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "race/gameview.h"
#include "race/mpreplay.h"
#include "race/replayfile.h"
#include "race/services.h"
#include "race/session.h"
#include "replay_helpers.h"
#include "shell/mainloop.h"
#include "support/session_helpers.h"
#include "world/track_fixture.h"
#include "world/world.h"

using namespace pathdrive;

namespace {

constexpr uint32_t kFrameMs = 20;
constexpr const char* kTemp = "data/mpr/temp_mpr.mpr";
// 1 lap, 2 players, no results yet.
constexpr const char* kAutoName = "VE1R_race_1L_2R_0F";
// A session of 31 s is not short; one of 20 s is.
constexpr uint32_t kLongSteps = 3100;
constexpr uint32_t kShortSteps = 2000;

bool Exists(const std::string& path) { return FileExists(path.c_str()); }

class MprRecord : public ::testing::Test {
protected:
    static void SetUpTestSuite() { carfx::Prepare(); }

    MprRecord() : track("velkorring", "VE", 1) {
        CurrentWorld = track.world;
        savedAutoSave = Options.mprAutoSave;
        // Each test begins without replays.
        std::error_code ec;
        std::filesystem::remove_all("data/mpr", ec);
        SetSessionTrack("velkorring", 1, 1, 0);
        NewSession();
    }
    ~MprRecord() override {
        Leave();
        if (race) race->FreePlayerObjects();
        CurrentRace = nullptr;
        CurrentWorld = nullptr;
        GameMode = 0;
        SteeringInputMode = 0;
        Options.mprAutoSave = savedAutoSave;
        plat::SetTestClock(false);
        SetSessionTrack("", 0, 0, 0);
        ResetLocalSession();
        PacketFlow::Free();
        NetTime = 0;
    }

    // A fresh race of a live session: hosted here, or joined (own
    // connection 1).
    void NewSession(bool guest = false) {
        if (ownRace) ownRace->FreePlayerObjects();
        ownRace.reset(new RaceSession);
        race = ownRace.get();
        race->Reset();
        race->laps = 1;
        std::strcpy(race->trackName, "velkorring");
        CurrentRace = race;
        track.world->ResetStartLights(nullptr);
        ResetLocalSession();
        if (guest)
            sessionfix::Guest(1);
        else
            sessionfix::LiveHost(true);
        GameMode = GAME_LIVE;
        Session.playDelay = 30;
        PacketFlow::Reset();
        ClearOutgoingBundle();
        NetTime = 0;
        plat::SetTestClock(true, 0);
        Session.multiplayer = true;
        Session.started = true;
        Session.startMs = 0;
        Session.connectionCount = 2;
        Session.connections[1].ucid = 1;
        std::strcpy(Session.connections[1].playerName, "guest");
        // A guest's flow holds what its host sent.
        if (guest)
            for (int i = 0; i < 400; ++i) PacketFlow::PushOwn(nullptr, 0);
        ProgramTimeMs = StepClockBaseMs = 0;
        SimSpeedFactor = 1.0f;
        SteeringInputMode = 1;
        DedicatedMode = 0;
    }

    // The host's player and the guest's; the view made with start.
    GameView* Start(bool guest = false, int start = 0) {
        const char* names[2] = {"host", "guest"};
        const uint8_t kinds[2] = {uint8_t(guest ? PLAYER_REMOTE : PLAYER_LOCAL),
                                  uint8_t(guest ? PLAYER_LOCAL : PLAYER_REMOTE)};
        for (int i = 0; i < 2; ++i) {
            PlayerDesc d{};
            std::strcpy(d.name, names[i]);
            d.playerId = uint8_t(i + 1);
            d.connectionId = uint8_t(i);
            d.kind = kinds[i];
            d.racePlan[RACE_PLAN_START_FUEL] = 40;
            PlayerSlot* s = race->AddPlayer(d);
            if (!s) return nullptr;
            std::strncpy(s->carInfo.carName, CarName(0), sizeof s->carInfo.carName - 1);
        }
        carfx::InDataRoot root;
        GameMode = GAME_LIVE;
        return GameView::Create(nullptr, GAME_VIEW_NORMAL, start);
    }

    void Frame() {
        plat::AdvanceTestClock(kFrameMs);
        FrameTimeMs = kFrameMs;
        ScaledFrameTimeMs = kFrameMs;
        ProgramTimeMs += kFrameMs;
        CurrentGameView->Frame();
    }

    // Both cars drive along the path until the race has run steps: the
    // host's through its controls, the guest's on its own computer (here
    // the script, its states reaching the host as they are made).
    void Drive(uint32_t steps) {
        PathDriver drivers[2];
        for (int i = 0; i < 2; ++i) {
            Car* car = race->players[i].car;
            car->ApplyPlayerAids(1u << 9);
            car->gear = car->selectedGear = 2;
            drivers[i].car = car;
        }
        // As the guest's own computer has it.
        race->players[1].car->SpreadTyres();
        race->players[1].car->remote = 0;
        for (int f = 0; f < int(steps) && CurrentGameView && race->stepCounter < steps; ++f) {
            const bool go = track.world->startPhase >= 4 && race->RaceTime() > 0;
            for (PathDriver& d : drivers) d.Think(track.world->lapPath, go);
            drivers[0].ToController();
            drivers[1].ApplyInputs();
            Frame();
        }
    }

    void Leave() {
        if (!CurrentGameView) return;
        GameView::RequestLeave();
        CurrentGameView->Frame();
        if (!ownRace) race = nullptr;  // a replay viewer freed it
    }

    // Plays the open replay to its end: every sync point passed, and the
    // player's car where it was when the session was recorded.
    void PlaysToItsEndInSync(int player, const FixVec& ran, const char* whose) {
        for (int f = 0; f < int(2 * kLongSteps) && CurrentGameView && !MprPlayback.ended; ++f) {
            Frame();
            if (MprPlayback.halted) break;
        }
        EXPECT_FALSE(MprPlayback.halted) << (MprPlayback.message ? MprPlayback.message : "");
        EXPECT_TRUE(MprPlayback.ended);
        EXPECT_EQ(MprPlayback.mismatches, 0);
        EXPECT_EQ(MprPlayback.checksPassed, 3) << "flow steps 0, 1200 and 2400";
        if (CurrentGameView && race) {
            const FixVec at = race->players[player].car->referencePosition;
            EXPECT_LT(std::abs(at.x - ran.x) + std::abs(at.y - ran.y), 65536) << whose << " car ran as it did";
        }
    }

    trackfix::LoadedTrack track;
    // The fixture's race, and the race the tests use: a replay viewer is
    // given ownRace and frees it when it leaves.
    std::unique_ptr<RaceSession> ownRace;
    RaceSession* race = nullptr;
    int32_t savedAutoSave = 1;
};

TEST_F(MprRecord, HostSessionRecordsFromItsStartAndTheAutomaticSavePlaysBackWithEverySyncPoint) {
    Options.mprAutoSave = 2;
    ASSERT_NE(Start(), nullptr);
    Frame();
    EXPECT_TRUE(MprRecording()) << "the race start began the recording";
    Drive(kLongSteps);
    ASSERT_EQ(race->stepCounter, kLongSteps);
    const FixVec ran = race->players[0].car->referencePosition;
    Leave();
    EXPECT_FALSE(MprRecording());
    const std::string saved = std::string("data/mpr/") + kAutoName + ".mpr";
    ASSERT_TRUE(Exists(saved)) << "saved under the session's name";
    EXPECT_FALSE(Exists(kTemp)) << "the temporary file became the replay";
    const std::vector<uint8_t> file = ReadFile(saved.c_str());
    ASSERT_GT(file.size(), size_t(MPR_RACE_INFO_OFFSET));
    EXPECT_EQ(file[9], 0) << "begun at a race start";

    // The replay viewer plays it back outside the session.
    NewSession();
    sessionfix::LiveHost(false);
    ASSERT_EQ(OpenMprPlayback(saved.c_str()), nullptr);
    {
        carfx::InDataRoot root;
        GameMode = GAME_LIVE;
        ASSERT_NE(GameView::CreateReplayViewer(nullptr, std::move(ownRace), MprStartValue()), nullptr);
    }
    EXPECT_FALSE(MprRecording()) << "a replay being played is not recorded";
    ASSERT_EQ(race->playerCount, 2);
    PlaysToItsEndInSync(0, ran, "the host's");
    // A second race of that session saves beside the first.
    Leave();
    NewSession();
    ASSERT_NE(Start(), nullptr);
    Drive(kLongSteps);
    Leave();
    EXPECT_TRUE(Exists(std::string("data/mpr/") + kAutoName + "_2.mpr"));
    EXPECT_TRUE(Exists(saved));
}

TEST_F(MprRecord, TheSavingOptionAndAShortSessionDecideWhatLeavingKeeps) {
    struct Case {
        int32_t option;
        uint32_t steps;
        bool records, temporaryKept;
    };
    const Case cases[] = {
        {0, kLongSteps, false, false},  // not enabled
        {1, kLongSteps, true, true},    // manual save: the temporary file waits
        {2, kShortSteps, true, true},   // automatic, but short: not saved
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option * 10000 + int(c.steps));
        plat::RemoveFile(kTemp);
        Options.mprAutoSave = c.option;
        NewSession();
        ASSERT_NE(Start(), nullptr);
        Frame();
        EXPECT_EQ(MprRecording(), c.records);
        Drive(c.steps);
        Leave();
        EXPECT_FALSE(MprRecording());
        EXPECT_EQ(Exists(kTemp), c.temporaryKept);
        EXPECT_FALSE(Exists(std::string("data/mpr/") + kAutoName + ".mpr"));
    }
}

TEST_F(MprRecord, ARaceRestartSavesTheRaceRunAndRecordsTheNewOne) {
    Options.mprAutoSave = 2;
    ASSERT_NE(Start(), nullptr);
    Drive(kLongSteps);
    ASSERT_TRUE(MprRecording());
    // The session's restart comes due.
    SessionAction.pending = SESSION_ACTION_RACE;
    SessionAction.countdown = 1;
    for (int f = 0; f < 5 && CurrentGameView && race->stepCounter >= kShortSteps; ++f) Frame();
    ASSERT_NE(CurrentGameView, nullptr);
    ASSERT_LT(race->stepCounter, kShortSteps) << "the race began again";
    EXPECT_TRUE(Exists(std::string("data/mpr/") + kAutoName + ".mpr")) << "the race run was saved";
    for (int f = 0; f < 3; ++f) Frame();
    EXPECT_TRUE(MprRecording()) << "the new race is recorded";
    Leave();
    EXPECT_TRUE(Exists(kTemp)) << "and, short, stays in the temporary file";
    EXPECT_FALSE(Exists(std::string("data/mpr/") + kAutoName + "_2.mpr"));
}

TEST_F(MprRecord, AGuestRecordsFromTheRaceStartAndFromItsJoiningIntoARaceUnderWay) {
    Options.mprAutoSave = 1;
    for (const int start : {0, 3}) {
        SCOPED_TRACE(start);
        NewSession(true);
        GameView* view = Start(true, start);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->ownCar, race->players[1].car);
        Frame();
        EXPECT_TRUE(MprRecording());
        for (int f = 0; f < 50; ++f) Frame();
        Leave();
        const std::vector<uint8_t> file = ReadFile(kTemp);
        ASSERT_GT(file.size(), size_t(MPR_RACE_INFO_OFFSET));
        EXPECT_EQ(file[9], start) << "the start value the replay's cars are made with";
    }
}

// Where the session state packet of a replay's join state lies in the file.
size_t SessionStateAt(const std::vector<uint8_t>& b) {
    size_t at = MPR_RACE_INFO_OFFSET + sizeof(MprRaceInfo);
    while (at + 1 < b.size()) {
        const size_t n = b[at] == 0 ? 256 : b[at];
        if (b[at + 1] == 19) return at + 1;
        at += 1 + n;
    }
    return 0;
}

TEST_F(MprRecord, AGuestsReplayRunsItsOwnCarAsItDroveItAndTheHostsAsItsStatesMovedIt) {
    Options.mprAutoSave = 1;
    NewSession(true);
    GameView* view = Start(true);
    ASSERT_NE(view, nullptr);
    Car* own = race->players[1].car;
    Car* host = race->players[0].car;
    ASSERT_EQ(view->ownCar, own);
    EXPECT_FALSE(own->remote);
    EXPECT_FALSE(own->tyresGathered);
    EXPECT_TRUE(host->remote);
    EXPECT_TRUE(host->tyresGathered) << "the host's car is moved by its states, its tyres one segment";
    PathDriver driver;
    own->ApplyPlayerAids(1u << 9);
    own->gear = own->selectedGear = 2;
    driver.car = own;
    // The host's car waits on the grid: the host sends its states as it
    // stands there.
    PlayerSlot& hostSlot = race->players[0];
    CarMovementRecord parked;
    for (int f = 0; f < int(kLongSteps) && CurrentGameView && race->stepCounter < kLongSteps; ++f) {
        // The host's flow goes on as the host sends it.
        PacketFlow::PushOwn(nullptr, 0);
        PacketFlow::PushOwn(nullptr, 0);
        if (!hostSlot.positionPending) {
            host->WriteMovementRecord(&parked);
            std::memcpy(hostSlot.receivedPosition, parked.bytes, sizeof parked.bytes);
            hostSlot.positionStep = race->stepCounter + MPR_POSITION_INTERVAL;
            hostSlot.positionPending = 1;
        }
        driver.Think(track.world->lapPath, race->stepCounter > 300);
        driver.ToController();
        Frame();
    }
    ASSERT_EQ(race->stepCounter, kLongSteps);
    const FixVec ran = own->referencePosition;
    Leave();
    const std::vector<uint8_t> file = ReadFile(kTemp);
    const size_t state = SessionStateAt(file);
    ASSERT_GT(state, 0u);
    EXPECT_EQ(file[state + 6], 2) << "the recorder's own connection, 1, plus one";
    std::vector<uint8_t> unsaid = file;  // as a replay that does not say it
    unsaid[state + 6] = 0;
    WriteFile("data/mpr/unsaid.mpr", unsaid);
    std::vector<uint8_t> bad = file;
    bad[state + 6] = 49;
    WriteFile("data/mpr/bad.mpr", bad);

    // Played back: its own car with the tyres it drove on, the host's with
    // one segment, every sync point passed, where it was driven; a replay
    // that does not say whose it was is told by its players' kinds.
    for (const char* path : {kTemp, "data/mpr/unsaid.mpr"}) {
        SCOPED_TRACE(path);
        NewSession();
        sessionfix::LiveHost(false);
        ASSERT_EQ(OpenMprPlayback(path), nullptr);
        EXPECT_TRUE(MprRecorderSimulated(1));
        EXPECT_FALSE(MprRecorderSimulated(0));
        {
            carfx::InDataRoot root;
            GameMode = GAME_LIVE;
            ASSERT_NE(GameView::CreateReplayViewer(nullptr, std::move(ownRace), MprStartValue()), nullptr);
        }
        ASSERT_EQ(race->playerCount, 2);
        EXPECT_TRUE(race->players[1].car->remote) << "moved by its recorded states";
        EXPECT_FALSE(race->players[1].car->tyresGathered);
        EXPECT_TRUE(race->players[0].car->tyresGathered);
        PlaysToItsEndInSync(1, ran, "the guest's");
        Leave();
    }
    NewSession();
    sessionfix::LiveHost(false);
    EXPECT_NE(OpenMprPlayback("data/mpr/bad.mpr"), nullptr) << "no such connection";
    EXPECT_EQ(race->playerCount, 0) << "and nothing changed";
}

TEST_F(MprRecord, TheHostsSaveTakesPlainNamesOnlyAndReplacesAReplayOfThatName) {
    Options.mprAutoSave = 1;
    EXPECT_STREQ(SaveMprRecordingAs("mine"), "Not recording");
    ASSERT_NE(Start(), nullptr);
    Frame();
    ASSERT_TRUE(MprRecording());
    Drive(200);
    for (const char* bad : {"../outside", "sub/name", "..\\outside", "C:\\mpr"}) {
        SCOPED_TRACE(bad);
        EXPECT_STREQ(SaveMprRecordingAs(bad), "Invalid characters");
        EXPECT_TRUE(MprRecording()) << "a refused name leaves the recording running";
    }
    EXPECT_STREQ(SaveMprRecordingAs(std::string(32, 'n').c_str()), "Name is too long");
    EXPECT_STREQ(SaveMprRecordingAs(""), "No name");
    EXPECT_TRUE(MprRecording());
    // A replay of that name already there is replaced.
    WriteFile("data/mpr/mine.mpr", {'o', 'l', 'd'});
    EXPECT_EQ(SaveMprRecordingAs("mine"), nullptr);
    EXPECT_FALSE(MprRecording());
    EXPECT_FALSE(Exists(kTemp));
    Leave();
    const std::vector<uint8_t> file = ReadFile("data/mpr/mine.mpr");
    ASSERT_GT(file.size(), size_t(MPR_RACE_INFO_OFFSET));
    EXPECT_EQ(std::memcmp(file.data(), "VKRMPR", 6), 0);
    EXPECT_FALSE(Exists("outside.mpr"));
    EXPECT_FALSE(Exists("data/outside.mpr"));
    EXPECT_FALSE(Exists("data/mpr/sub/name.mpr"));
    // A stopped recording is refused a path too, and stays for a plain name.
    NewSession();
    ASSERT_NE(Start(), nullptr);
    Drive(200);
    Leave();
    ASSERT_TRUE(Exists(kTemp));
    EXPECT_FALSE(SaveMprAs("../outside", false));
    EXPECT_TRUE(Exists(kTemp));
    EXPECT_TRUE(SaveMprAs("mine", false));
    EXPECT_TRUE(Exists("data/mpr/mine_2.mpr"));
}

}  // namespace
