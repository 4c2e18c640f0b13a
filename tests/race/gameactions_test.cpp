// The race actions of the game view and its session action: the vote
// count, the countdown line, the time scale, actions played through the
// local packet flow that restart or end a race on the default track,
// players leaving and cars sent to the pit lane, and the leaving of a
// game view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/options.h"
#include "car/car.h"
#include "car/car_fixture.h"
#include "car/carcatalogue.h"
#include "devices/controls.h"
#include "net/flow.h"
#include "net/outside_standin.h"
#include "net/session.h"
#include "platform/bytes.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "shell/mainloop.h"
#include "shell/messages.h"
#include "shell/process.h"
#include "support/fakemaster.h"
#include "support/session_helpers.h"
#include "world/track_fixture.h"

namespace {

constexpr float kFix = 65536.0f;

// ---- The vote count -----------------------------------------------------------

TEST(SessionVotes, TheHighestActionWithHalfTheVotersWins) {
    struct Case {
        const char* name;
        int connections;
        std::vector<int> players;  // the connection has a player in the race
        std::vector<int> votes;
        int expected;
    } cases[] = {
        {"no connections at all", 0, {}, {}, 0},
        {"connections without players have no say", 2, {0, 0}, {1, 1}, 0},
        {"one voter who has not voted", 1, {1}, {0}, 0},
        {"one voter decides alone", 1, {1}, {SESSION_ACTION_END}, SESSION_ACTION_END},
        {"half of two is enough", 2, {1, 1}, {SESSION_ACTION_RACE, 0}, SESSION_ACTION_RACE},
        {"a tie goes to the higher action", 2, {1, 1}, {1, 3}, SESSION_ACTION_QUALIFY},
        {"one of three is short", 3, {1, 1, 1}, {1, 0, 0}, 0},
        {"two of four reach the threshold", 4, {1, 1, 1, 1}, {0, 1, 0, 1}, SESSION_ACTION_END},
        {"two of five do not", 5, {1, 1, 1, 1, 1}, {1, 1, 0, 0, 0}, 0},
        {"three of five do", 5, {1, 1, 1, 1, 1}, {1, 0, 1, 0, 1}, SESSION_ACTION_END},
        {"a vote without a player is not counted", 4, {1, 0, 1, 1}, {0, 2, 2, 0}, 0},
        {"votes outside the actions are none", 2, {1, 1}, {4, 255}, 0},
        {"a negative count reads nothing", -3, {1}, {1}, 0},
    };
    for (const Case& c : cases) {
        SessionActionState s{};
        s.connections = c.connections;
        for (size_t i = 0; i < c.players.size(); ++i) s.hasPlayer[i] = uint8_t(c.players[i]);
        for (size_t i = 0; i < c.votes.size(); ++i) s.votes[i] = uint8_t(c.votes[i]);
        EXPECT_EQ(CountVotes(s), c.expected) << c.name;
    }
    SessionActionState wide{};
    wide.connections = 100000;
    wide.hasPlayer[63] = 1;
    wide.votes[63] = SESSION_ACTION_RACE;
    EXPECT_EQ(CountVotes(wide), SESSION_ACTION_RACE) << "a count beyond the table reads the table only";
}

TEST(SessionVotes, TheSameVoteAgainWithdrawsIt) {
    SessionAction = SessionActionState{};
    EXPECT_TRUE(RecordVote(3, SESSION_ACTION_END));
    EXPECT_EQ(SessionAction.votes[3], SESSION_ACTION_END);
    EXPECT_TRUE(RecordVote(3, SESSION_ACTION_QUALIFY)) << "another vote replaces it";
    EXPECT_EQ(SessionAction.votes[3], SESSION_ACTION_QUALIFY);
    EXPECT_FALSE(RecordVote(3, SESSION_ACTION_QUALIFY));
    EXPECT_EQ(SessionAction.votes[3], 0);
    EXPECT_FALSE(RecordVote(64, SESSION_ACTION_END)) << "no such connection";
    EXPECT_FALSE(RecordVote(-1, SESSION_ACTION_END));
    EXPECT_FALSE(RecordVote(0, 7));
    EXPECT_EQ(SessionAction.votes[0], 0);
}

TEST(SessionVotes, TheCountdownLineNamesTheActionAndTheSecondsLeft) {
    ResetLocalSession();
    struct Case {
        int action, countdown, raceState;
        const char* text;
    } cases[] = {
        {SESSION_ACTION_END, 300, 1, "Race ENDS : 4"},
        {SESSION_ACTION_END, 1, 1, "Race ENDS : 1"},
        {SESSION_ACTION_RACE, 299, 1, "Race RESTARTS : 3"},
        {SESSION_ACTION_RACE, 100, 0, "Race STARTS : 2"},
        {SESSION_ACTION_RACE, 100, 2, "Race STARTS : 2"},
        {SESSION_ACTION_QUALIFY, 250, 2, "Qualifying RESTARTS : 3"},
        {SESSION_ACTION_QUALIFY, 99, 1, "Qualifying STARTS : 1"},
        {SESSION_ACTION_RACE, -50, 1, "Race RESTARTS : 1"},
        {SESSION_ACTION_RACE, 0, 1, ""},
        {0, 100, 1, ""},
        {4, 100, 1, ""},
    };
    for (const Case& c : cases) {
        Session.raceState = c.raceState;
        char text[48] = "junk";
        SessionActionText(text, sizeof text, c.action, c.countdown);
        EXPECT_STREQ(text, c.text) << c.action << " " << c.countdown << " " << c.raceState;
    }
    char small[6];
    Session.raceState = 1;
    SessionActionText(small, sizeof small, SESSION_ACTION_END, 100);
    EXPECT_STREQ(small, "Race ") << "cut to the buffer";
    ResetLocalSession();
}

// ---- Through the game view on the default track --------------------------------

class GameActions : public ::testing::Test {
protected:
    static void SetUpTestSuite() { carfx::Prepare(); }

    void SetUp() override {
        savedOptions = Options;
        track = std::make_unique<trackfix::LoadedTrack>("velkorring", "VE", 1);
        ASSERT_TRUE(track->opened);
        CurrentWorld = track->world;
        race.reset(new RaceSession);
        race->Reset();
        race->laps = 2;
        CurrentRace = race.get();
        ResetLocalSession();
        Session.networkMode = 1;  // a car the test moves before the lights stays in the race
        ClearShownMessages();
        GamePaused = 0;
        SteeringInputMode = 1;
        ControllerList.steer = ControllerList.throttle = ControllerList.clutch = ControllerList.handbrake =
            0.0f;
        ControllerList.brake = 1.0f;  // the cars stand where they are put
        SessionAction = SessionActionState{};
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
        GamePaused = 0;
        SimSpeedFactor = 1.0f;
        SteeringInputMode = 0;
        ControllerList.brake = 0.0f;
        SessionAction = SessionActionState{};
        ResetLocalSession();
        Options = savedOptions;
    }
    void AddPlayer(const char* name, uint8_t id, uint8_t kind = PLAYER_LOCAL) {
        PlayerDesc d{};
        std::strncpy(d.name, name, sizeof d.name - 1);
        d.playerId = id;
        d.kind = kind;
        d.racePlan[RACE_PLAN_START_FUEL] = 40;
        PlayerSlot* s = race->AddPlayer(d);
        ASSERT_NE(s, nullptr);
        std::strncpy(s->carInfo.carName, CarName(0), sizeof s->carInfo.carName - 1);
    }
    GameView* Create(void* owner = nullptr, int kind = GAME_VIEW_NORMAL) {
        carfx::InDataRoot root;  // the car data
        GameMode = GAME_LIVE;
        return GameView::Create(owner, kind, 0);
    }
    // Frames of 20 ms (two steps each).
    void Frames(int n) {
        for (int i = 0; i < n && CurrentGameView; ++i) {
            FrameTimeMs = 20;
            ScaledFrameTimeMs = 20;
            ProgramTimeMs += 20;
            CurrentGameView->Frame();
        }
    }
    // Queues the race action {17, action, value, reason} into the local
    // flow, as the game view's keys and commands do.
    static void Send(uint8_t action, uint8_t value = 0, uint8_t reason = 0) {
        const uint8_t m[4] = {17, action, value, reason};
        SendGameMessage(m, 4);
    }
    static bool Shown(const char* text) {
        for (int i = 0; i < ShownMessageCount(); ++i)
            if (std::strstr(ShownMessage(i), text)) return true;
        return false;
    }
    static float Distance(const FixVec& a, const FixVec& b) {
        return std::hypot((a.x - b.x) / kFix, (a.y - b.y) / kFix);
    }
    // Puts a car 30 m ahead of where it stands.
    static void MoveAway(Car* car) {
        const FixVec p = CarPosition(car);
        const Vec3f f = CarForward(car);
        CarPlaceOnTrack(car,
                        FixVec{p.x + int32_t(f.x * 30.0f * kFix), p.y + int32_t(f.y * 30.0f * kFix), p.z},
                        std::atan2(-f.x, f.y));
    }

    OptionValues savedOptions;
    std::unique_ptr<trackfix::LoadedTrack> track;
    std::unique_ptr<RaceSession> race;
};

TEST_F(GameActions, ARestartVoteThroughTheFlowRestartsTheRaceAfterItsCountdown) {
    AddPlayer("me", 1);
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->ownCar, nullptr);
    const FixVec grid = CarPosition(v->ownCar);
    Frames(100);  // two seconds of the race
    MoveAway(v->ownCar);
    ASSERT_GT(Distance(CarPosition(v->ownCar), grid), 25.0f);
    const uint32_t before = race->stepCounter;
    Send(1);  // the vote to restart
    Frames(2);
    EXPECT_EQ(SessionAction.pending, SESSION_ACTION_RACE) << "one driver alone decides";
    EXPECT_GT(SessionAction.countdown, 90);
    char line[48];
    SessionActionText(line, sizeof line, SessionAction.pending, SessionAction.countdown);
    EXPECT_STREQ(line, "Race RESTARTS : 1");
    Frames(40);  // 80 steps: still counting down
    EXPECT_EQ(SessionAction.pending, SESSION_ACTION_RACE);
    EXPECT_GT(race->stepCounter, before + 80);
    Frames(15);
    EXPECT_EQ(SessionAction.pending, 0);
    ASSERT_EQ(CurrentGameView, v);
    EXPECT_LT(race->stepCounter, 40u) << "the race started again";
    EXPECT_LT(v->stepsSinceStart, 40);
    ASSERT_NE(v->ownCar, nullptr);
    EXPECT_LT(Distance(CarPosition(v->ownCar), grid), 1.0f) << "back on its grid place";
    EXPECT_EQ(Session.raceState, 1);
    Frames(10);
    EXPECT_EQ(SessionAction.pending, 0) << "the vote went with the action";
}

TEST_F(GameActions, AnEndVoteThroughTheFlowEndsTheRaceAndAWithdrawnOneDoesNot) {
    AddPlayer("me", 1);
    ASSERT_NE(Create(), nullptr);
    Frames(10);
    Send(0);
    Send(0);  // the same vote again in the same step withdraws it
    Frames(5);
    EXPECT_EQ(SessionAction.pending, 0);
    EXPECT_EQ(SessionAction.votes[0], 0);
    Send(0);
    Frames(55);  // the countdown of 100 steps runs out
    EXPECT_EQ(CurrentGameView, nullptr) << "the ended race left the view";
    EXPECT_EQ(GameMode, GAME_LEAVING);
    EXPECT_EQ(Session.raceState, 0);
    EXPECT_EQ(CurrentRace, race.get()) << "the owner keeps its race";
    EXPECT_EQ(race->players[0].car, nullptr);
}

TEST_F(GameActions, SpectatorsLeaveTheRaceAndTheLastOneEndsIt) {
    AddPlayer("me", 1);
    AddPlayer("ai", 2, PLAYER_LOCAL_AI);
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->physics.count, 2);
    Frames(5);
    Send(7, 9);  // no such player: nothing
    Frames(2);
    EXPECT_EQ(race->playerCount, 2);
    Send(7, 2);
    Frames(2);
    ASSERT_EQ(race->playerCount, 1);
    EXPECT_EQ(race->players[0].desc.playerId, 1);
    EXPECT_EQ(v->physics.count, 1) << "the car left the physics list";
    EXPECT_TRUE(Shown("ai^8 joined the spectators"));
    // A guest cannot take the host's player out.
    const uint8_t fromGuest[4] = {17, 9, 1, 1};
    EXPECT_EQ(RemovePlayerCarForAction(1, 2, false, nullptr), nullptr);
    v->HandlePlayerPacket(2, fromGuest);
    EXPECT_EQ(race->playerCount, 1);
    EXPECT_NE(v->ownCar, nullptr);
    // The own player leaves with a reason: no car, no driver, no race.
    Send(9, 1, 1);
    Frames(2);
    EXPECT_TRUE(Shown("me^8 did not finish"));
    EXPECT_EQ(CurrentGameView, nullptr) << "a race without players ends at once";
    EXPECT_EQ(race->playerCount, 0);
}

TEST_F(GameActions, ACarTakenOutReportsTheDistanceItDroveFirst) {
    AddPlayer("me", 1);
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    Frames(2);
    // A host that reports to the master server; 700 m not yet reported.
    Session.multiplayer = true;
    LocalIsServer = 1;
    Session.masterReports = 1;
    Session.connections[0].masterId = 0x0A0B0C0D;
    race->players[0].car->travelCounter = 700 << 16;
    fakemaster::FakeMaster master;
    ASSERT_TRUE(master.Link(MASTER_REGISTER_HOST));
    ASSERT_NE(RemovePlayerCarForAction(1, 0, false, nullptr), nullptr);
    EXPECT_EQ(race->players[0].car, nullptr);
    const fakemaster::MasterPacketRead m = fakemaster::ReadMasterPacket(master.Wait());
    EXPECT_EQ(m.type, 7) << "a travel report";
    ASSERT_GE(m.data.size(), 6u);
    EXPECT_EQ(plat::LoadLe32(m.data.data()), 0x0A0B0C0Du);
    EXPECT_EQ(plat::LoadLe16(m.data.data() + 4), 700);
    EXPECT_TRUE(master.Take().empty()) << "one report";
    Session.multiplayer = false;
    Session.masterReports = 0;
}

TEST_F(GameActions, APittedCarLeavesTheViewBeforeItIsFreed) {
    AddPlayer("me", 1);
    AddPlayer("ai", 2, PLAYER_LOCAL_AI);
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    Frames(5);
    const uint8_t pits[4] = {18, 0, 0, 0};
    SendGameMessage(pits, 4);
    Frames(1);
    EXPECT_TRUE(Shown("pitted"));
    EXPECT_EQ(race->players[0].car, nullptr);
    EXPECT_EQ(v->ownCar, nullptr);
    EXPECT_EQ(v->physics.count, 1);
    Frames(20);  // the physics steps go on with the other car alone
    ASSERT_EQ(CurrentGameView, v);
    EXPECT_EQ(race->playerCount, 2) << "a pitted player keeps its slot";
}

TEST_F(GameActions, TheHostSendsCarsToThePitLane) {
    AddPlayer("me", 1);
    AddPlayer("ai", 2, PLAYER_LOCAL_AI);
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    Frames(5);
    Car* cars[2] = {race->players[0].car, race->players[1].car};
    StartPosition pit[2];
    for (int i = 0; i < 2; ++i) {
        CurrentWorld->GetPitPosition(&pit[i], i, CarBody(cars[i]), 0);
        ASSERT_TRUE(pit[i].valid);
        MoveAway(cars[i]);
    }
    const uint8_t fromGuest[4] = {17, 10, 1, 1};
    v->HandlePlayerPacket(1, fromGuest);
    const FixVec pit0{pit[0].x, pit[0].y, pit[0].z}, pit1{pit[1].x, pit[1].y, pit[1].z};
    EXPECT_GT(Distance(CarPosition(cars[0]), pit0), 5.0f) << "only the host sends cars to the pits";
    Send(10, 1, 1);
    Frames(2);
    EXPECT_LT(Distance(CarPosition(cars[0]), pit0), 1.0f);
    EXPECT_GT(Distance(CarPosition(cars[1]), pit1), 5.0f) << "only the player named";
    EXPECT_TRUE(Shown("me^8 returned to the pit lane"));
    MoveAway(cars[0]);
    Send(11, 0, 1);
    Frames(2);
    EXPECT_LT(Distance(CarPosition(cars[0]), pit0), 1.0f);
    EXPECT_LT(Distance(CarPosition(cars[1]), pit1), 1.0f);
    EXPECT_EQ(v->physics.count, 2) << "each car is in the physics list once";
}

TEST_F(GameActions, TheGameSpeedHalvesAndDoublesWithinItsRangeAlone) {
    AddPlayer("me", 1);
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    Send(5);
    Frames(2);
    EXPECT_FLOAT_EQ(SimSpeedFactor, 0.5f);
    EXPECT_TRUE(Shown("Time \xd7 0.500"));
    struct Case {
        float from;
        uint8_t action;
        float to;
    } cases[] = {
        {0.25f, 5, 0.125f}, {0.125f, 5, 0.125f}, {16.0f, 6, 32.0f}, {32.0f, 6, 32.0f}, {1.05f, 6, 2.1f}};
    for (const Case& c : cases) {
        SimSpeedFactor = c.from;
        const uint8_t m[4] = {17, c.action, 0, 0};
        v->HandlePlayerPacket(0, m);
        EXPECT_FLOAT_EQ(SimSpeedFactor, c.to) << c.from;
    }
    SimSpeedFactor = 1.05f;
    ShowTimeScale();
    EXPECT_EQ(SimSpeedFactor, 1.0f) << "near 1 is 1";
    sessionfix::LiveHost(true);
    const uint8_t halve[4] = {17, 5, 0, 0};
    v->HandlePlayerPacket(0, halve);
    EXPECT_EQ(SimSpeedFactor, 1.0f) << "a live multiplayer race keeps its speed";
    sessionfix::LiveHost(false);
    race->hotLapMode = 1;
    v->HandlePlayerPacket(0, halve);
    EXPECT_EQ(SimSpeedFactor, 1.0f) << "so does a hot lap";
}

TEST_F(GameActions, TheHostsCancelClearsAPendingAction) {
    AddPlayer("me", 1);
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    Send(2);  // qualify
    Frames(2);
    ASSERT_EQ(SessionAction.pending, SESSION_ACTION_QUALIFY);
    const uint8_t cancel[4] = {17, 8, 0, 0};
    v->HandlePlayerPacket(1, cancel);
    EXPECT_EQ(SessionAction.pending, SESSION_ACTION_QUALIFY) << "a guest cannot cancel";
    Send(8);
    Frames(2);
    EXPECT_EQ(SessionAction.pending, 0);
    EXPECT_TRUE(Shown("Vote cancelled"));
    Frames(80);
    EXPECT_EQ(SessionAction.pending, 0);
    EXPECT_GT(race->stepCounter, 150u) << "no restart came";
}

TEST_F(GameActions, SessionKindNames) {
    race->laps = 0;
    EXPECT_STREQ(SessionKindName(), "practice session");
    race->laps = 3;
    Session.raceState = 2;
    EXPECT_STREQ(SessionKindName(), "qualifying");
    Session.raceState = 1;
    EXPECT_STREQ(SessionKindName(), "race");
}

// ---- Leaving ------------------------------------------------------------------

TEST_F(GameActions, ALeftViewFreesItsCarsStopsRecordingAndGivesTheOwnerBack) {
    AddPlayer("me", 1);
    AddPlayer("ai", 2, PLAYER_LOCAL_AI);
    ScreenProcess owner{};
    owner.backgroundPicture = "menu_back";
    GameView* v = Create(&owner);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(owner.backgroundPicture, nullptr) << "the game view holds the background";
    Frames(5);
    EXPECT_TRUE(SprRecording());
    SimSpeedFactor = 2.0f;
    TogglePause();
    GameView::RequestLeave();
    v->Frame();
    EXPECT_EQ(CurrentGameView, nullptr);
    EXPECT_FALSE(GameViewFlags.exists);
    EXPECT_FALSE(SprRecording());
    EXPECT_STREQ(owner.backgroundPicture, "menu_back");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(race->players[i].car, nullptr) << i;
    EXPECT_EQ(race->playerCount, 2) << "the players stay for the owner";
    EXPECT_EQ(GamePaused, 0);
    EXPECT_EQ(SimSpeedFactor, 1.0f);
    EXPECT_FALSE(Shown("Saved SP replay"));
}

TEST_F(GameActions, OnlyASessionOfThirtySecondsIsSavedOnItsOwn) {
    namespace fs = std::filesystem;
    struct Case {
        int frames;  // two steps each
        int autoSave;
        bool saved;
    } cases[] = {{1450, 2, false}, {1550, 1, false}, {1550, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames * 100 + c.autoSave);
        race->FreePlayerObjects();
        race->Reset();
        race->laps = 2;
        AddPlayer("me", 1);
        ClearShownMessages();
        Options.sprAutoSave = c.autoSave;
        GameView* v = Create();
        ASSERT_NE(v, nullptr);
        Frames(c.frames);
        ASSERT_EQ(CurrentGameView, v);
        GameView::RequestLeave();
        v->Frame();
        EXPECT_EQ(Shown("Saved SP replay -"), c.saved);
        std::error_code ec;
        int files = 0;
        // The replays saved here (the generated hot lap is linked in).
        for (const fs::directory_entry& e : fs::directory_iterator("data/spr", ec))
            if (e.path().filename() != "temp_spr.spr" && !e.is_symlink(ec)) ++files;
        EXPECT_EQ(files, c.saved ? 1 : 0);
        fs::remove_all("data/spr", ec);
    }
}

TEST_F(GameActions, LeavingAReplayViewerFreesItsRace) {
    AddPlayer("me", 1);
    GameView* v;
    {
        carfx::InDataRoot root;
        GameMode = GAME_LIVE;
        v = GameView::CreateReplayViewer(nullptr, std::move(race), 0);
    }
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(race, nullptr) << "the viewer took the race";
    EXPECT_EQ(v->replayViewer, 1);
    // A second viewer while one runs is refused, and the race it was given
    // goes with the refusal (the sanitizers see a leak otherwise).
    std::unique_ptr<RaceSession> other(new RaceSession);
    other->Reset();
    EXPECT_EQ(GameView::CreateReplayViewer(nullptr, std::move(other), 0), nullptr);
    EXPECT_NE(CurrentRace, nullptr) << "the running viewer's race stays";
    GameView::RequestLeave();
    v->Frame();
    EXPECT_EQ(CurrentGameView, nullptr);
    EXPECT_EQ(CurrentRace, nullptr) << "a replay's race ends with its view";
    EXPECT_EQ(GameMode, GAME_LEAVING);
}

}  // namespace
