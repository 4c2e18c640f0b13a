// The game view's frame in a multiplayer session on the default track,
// under test clocks: the packet flow is played up to the network time less
// the playout delay and the race steps follow the network time since race
// step 0; a dedicated host runs the race without a simulation step of its
// own. Players joining a running race, pit starts, deleted cars and the own
// car taken over and released, all through the real game view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "base/services.h"
#include "car/car.h"
#include "car/car_fixture.h"
#include "car/carcatalogue.h"
#include "net/connections.h"
#include "net/flow.h"
#include "net/gamesession_standin.h"
#include "net/session_standin.h"
#include "net/sessionstatus.h"
#include "platform/clock.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/net_standin.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/mainloop.h"
#include "world/track_fixture.h"
#include "world/world.h"

// The host closing its session (shell/process.h, whose handler types clash
// with the connection table's).
extern int32_t HostClosing;

namespace {

constexpr float kFix = 65536.0f;
constexpr uint32_t kFrameMs = 20;

struct Player {
    const char* name;
    uint8_t kind;
    uint8_t connection;
};

class MultiplayerViewTest : public ::testing::Test {
protected:
    MultiplayerViewTest() : track("velkorring", "VE", 1), race(new RaceSession) {
        carfx::Prepare();
        CurrentWorld = track.world;
        race->Reset();
        race->laps = 3;
        CurrentRace = race.get();
        ResetRaceNetStandIn();
        RaceNetStandIn.liveHost = true;
        ResetSessionStandIn();
        ResetGameSession();
        GameSession.gameMode = GAME_LIVE;
        PacketFlow::Reset();
        ClearOutgoingBundle();
        NetTime = 0;
        LocalIsServer = 1;
        MultiplayerStatus status{};
        status.hosting = true;
        SetMultiplayerStatus(status);
        // The session started at test clock 0: the network time counts from
        // there.
        plat::SetTestClock(true, 0);
        Session.multiplayer = true;
        Session.started = true;
        Session.startMs = 0;
        Session.connectionCount = 3;
        Session.connections[1].ucid = 1;
        Session.connections[2].ucid = 2;
        ProgramTimeMs = StepClockBaseMs = 0;
        SimSpeedFactor = 1.0f;
        HostClosing = 0;
        DedicatedMode = 0;
    }
    ~MultiplayerViewTest() override {
        if (CurrentGameView) {
            GameView::RequestLeave();
            CurrentGameView->Frame();
        }
        race->FreePlayerObjects();
        CurrentRace = nullptr;
        CurrentWorld = nullptr;
        GameMode = 0;
        DedicatedMode = 0;
        HostClosing = 0;
        ViewMode = 2;
        plat::SetTestClock(false);
        SetMultiplayerStatus(MultiplayerStatus{});
        ResetSessionStandIn();
        ResetGameSession();
        ResetRaceNetStandIn();
        PacketFlow::Free();
        NetTime = 0;
    }

    PlayerSlot* Add(const Player& p) {
        PlayerDesc d{};
        std::strncpy(d.name, p.name, sizeof d.name - 1);
        d.playerId = static_cast<uint8_t>(race->playerCount + 1);
        d.kind = p.kind;
        d.connectionId = p.connection;
        d.racePlan[RACE_PLAN_START_FUEL] = 40;
        PlayerSlot* s = race->AddPlayer(d);
        if (s) std::strncpy(s->carInfo.carName, CarName(0), sizeof s->carInfo.carName - 1);
        return s;
    }
    GameView* Start(std::initializer_list<Player> players) {
        for (const Player& p : players) Add(p);
        carfx::InDataRoot root;
        GameMode = GAME_LIVE;
        view = GameView::Create(nullptr, GAME_VIEW_NORMAL, 0);
        return view;
    }
    // A player joins the running session: its slot, then its car.
    int Join(const Player& p, PlayerSlot** slot) {
        *slot = Add(p);
        carfx::InDataRoot root;
        return GameView::AddJoinedPlayerCar(*slot);
    }
    void Frames(int n) {
        for (int i = 0; i < n && CurrentGameView; ++i) {
            plat::AdvanceTestClock(kFrameMs);
            FrameTimeMs = kFrameMs;
            ScaledFrameTimeMs = kFrameMs;
            ProgramTimeMs += kFrameMs;
            view->Frame();
        }
    }
    static float DistanceTo(const Car* car, const StartPosition& p) {
        const FixVec at = CarPosition(car);
        const float dx = float(at.x - p.x) / kFix, dy = float(at.y - p.y) / kFix;
        return std::sqrt(dx * dx + dy * dy);
    }

    trackfix::LoadedTrack track;
    std::unique_ptr<RaceSession> race;
    GameView* view = nullptr;
};

// ---- The frame --------------------------------------------------------------------

TEST_F(MultiplayerViewTest, TheRaceStepsFollowTheNetworkTimeAndADedicatedHostNeverSimulates) {
    struct Case {
        int32_t dedicatedMode;
        bool simulates;
    };
    for (const Case c : {Case{0, true}, Case{2, false}}) {
        SCOPED_TRACE(c.dedicatedMode);
        DedicatedMode = c.dedicatedMode;
        GameSession.playDelay = 30;
        ASSERT_NE(Start({{"one", PLAYER_REMOTE, 1}, {"two", PLAYER_REMOTE, 2}}), nullptr);
        EXPECT_EQ(view->ownCar, nullptr);
        EXPECT_EQ(view->viewedCar, race->players[0].car) << "the first remote car is viewed";
        EXPECT_EQ(race->startSeconds, 2 / 2 + 12);
        // A received state of the second car, due at race step 150.
        PlayerSlot& two = race->players[1];
        std::memset(two.receivedPosition, 0, sizeof two.receivedPosition);
        two.receivedPosition[8] = 4;  // third gear
        two.positionStep = 150;
        two.positionPending = 1;

        const int64_t simStepsBefore = SimStepCount;
        const int frames = 12000 / int(kFrameMs);  // 12 s: the lights have begun
        Frames(frames);
        const uint32_t net = NetworkTime();
        EXPECT_EQ(net, uint32_t(frames) * kFrameMs / 10);
        EXPECT_EQ(race->stepCounter, net - NetTimeOfStepZero());
        EXPECT_EQ(ProcessedSteps(), net - 30) << "the flow is played a playout delay behind";
        EXPECT_EQ(SimStepCount - simStepsBefore, c.simulates ? int64_t(race->stepCounter) : 0);
        EXPECT_EQ(uint32_t(view->stepsSinceStart), race->stepCounter);
        EXPECT_GE(track.world->startPhase, 1u) << "the world's start lights run on either host";
        EXPECT_LT(track.world->startPhase, 4u);
        EXPECT_EQ(two.positionPending, 0);
        EXPECT_EQ(two.car->gear, 4) << "the remote car took its received state";
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(uint32_t(race->players[i].car->stepCounter), race->stepCounter) << "car " << i;
        EXPECT_GT(RaceNetStandIn.carStateSends, 0);
        EXPECT_EQ(Session.frameUpdates, frames);

        // A host closing its session runs no further race step.
        const uint32_t stepBefore = race->stepCounter;
        HostClosing = 1;
        Frames(10);
        EXPECT_EQ(race->stepCounter, stepBefore);
        HostClosing = 0;

        GameView::RequestLeave();
        view->Frame();
        ASSERT_EQ(CurrentGameView, nullptr);
        race->FreePlayerObjects();
        race->Reset();
        race->laps = 3;
        track.world->ResetStartLights(nullptr);
        ResetRaceNetStandIn();
        RaceNetStandIn.liveHost = true;
        PacketFlow::Reset();
        Session.processedSteps = 0;
        Session.frameUpdates = 0;
        plat::SetTestClock(true, 0);
        ProgramTimeMs = StepClockBaseMs = 0;
    }
}

TEST_F(MultiplayerViewTest, AGuestPlaysOnlyTheStepsItReceivedAndRacesFromTheirStepZero) {
    // A guest's flow holds the steps its host sent; none are made here.
    LocalIsServer = 0;
    MultiplayerStatus status{};
    status.joined = true;
    SetMultiplayerStatus(status);
    RaceNetStandIn.liveHost = false;
    RaceNetStandIn.ownConnectionId = 1;
    for (int i = 0; i < 40; ++i) PacketFlow::PushOwn(nullptr, 0);
    Session.processedSteps = 0;
    ASSERT_NE(Start({{"host", PLAYER_REMOTE, 0}, {"me", PLAYER_LOCAL, 1}}), nullptr);
    EXPECT_EQ(view->ownCar, race->players[1].car);
    EXPECT_EQ(NetTimeOfStepZero(), 0u);
    const int64_t before = SimStepCount;
    Frames(50);  // network time 100
    EXPECT_EQ(ProcessedSteps(), 40u) << "no step beyond the received ones";
    EXPECT_EQ(race->stepCounter, 100u);
    EXPECT_EQ(SimStepCount - before, 100);
}

// ---- Player cars ------------------------------------------------------------------

TEST_F(MultiplayerViewTest, JoiningPlayersTakeTheLowestFreeGridPlaceOrTheirPitOnceTheLightsAreOut) {
    ASSERT_NE(Start({{"one", PLAYER_REMOTE, 1}}), nullptr);
    ASSERT_EQ(view->ownCar, nullptr);
    ASSERT_LT(track.world->startPhase, 4u) << "the lights have not gone out yet";

    // The host's own player joins while the lights count down: a grid place.
    PlayerSlot* me = nullptr;
    EXPECT_EQ(Join({"me", PLAYER_LOCAL, 0}, &me), 0);
    ASSERT_NE(me->car, nullptr);
    EXPECT_EQ(me->desc.gridPosition, 1);
    EXPECT_EQ(me->desc.gridFlag, 0);
    StartPosition grid{};
    track.world->GetStartPosition(&grid, 1, 0, 0);
    ASSERT_TRUE(grid.valid);
    EXPECT_LT(DistanceTo(me->car, grid), 0.1f);
    EXPECT_EQ(view->ownCar, me->car);
    EXPECT_EQ(view->viewedCar, me->car);
    EXPECT_EQ(view->physics.count, 2);

    // The race gets under way; a guest joining now starts from its pit box.
    while (CurrentGameView && track.world->startPhase != 4) Frames(50);
    ASSERT_GT(race->RaceTime(), 0);
    PlayerSlot* late = nullptr;
    EXPECT_EQ(Join({"late", PLAYER_REMOTE, 2}, &late), 1);
    ASSERT_NE(late->car, nullptr);
    EXPECT_EQ(late->desc.gridPosition, 2);
    EXPECT_EQ(late->desc.gridFlag, 1) << "a pit starter has no start position in the results";
    StartPosition pit{};
    track.world->GetPitPosition(&pit, 2, nullptr, 1);
    ASSERT_TRUE(pit.valid);
    EXPECT_LT(DistanceTo(late->car, pit), 0.1f);
    EXPECT_EQ(view->ownCar, me->car) << "a remote newcomer is not driven here";
    EXPECT_EQ(view->physics.count, 3);
    Frames(20);  // the newcomer runs with the others
    EXPECT_EQ(uint32_t(late->car->stepCounter), race->stepCounter);
}

TEST_F(MultiplayerViewTest, PracticeStartsEveryCarFromItsPitBoxAndSoDoesALateJoiner) {
    race->laps = 0;
    ASSERT_NE(Start({{"me", PLAYER_LOCAL, 0}, {"one", PLAYER_REMOTE, 1}}), nullptr);
    for (int i = 0; i < 2; ++i) {
        StartPosition pit{};
        track.world->GetPitPosition(&pit, i, nullptr, 1);
        ASSERT_TRUE(pit.valid);
        EXPECT_LT(DistanceTo(race->players[i].car, pit), 0.1f) << "slot " << i;
    }
    PlayerSlot* late = nullptr;
    EXPECT_EQ(Join({"late", PLAYER_REMOTE, 2}, &late), 1) << "practice: in the pits at once";
    EXPECT_EQ(late->desc.gridPosition, 2);
}

TEST_F(MultiplayerViewTest, DeletedCarsLeaveTheViewAndTheOwnCarChangesHands) {
    ASSERT_NE(Start({{"me", PLAYER_LOCAL, 0}, {"one", PLAYER_REMOTE, 1}, {"two", PLAYER_REMOTE, 2}}),
              nullptr);
    Frames(20);
    Car* mine = race->players[0].car;
    Car* two = race->players[2].car;
    ASSERT_EQ(view->ownCar, mine);
    ASSERT_EQ(view->physics.count, 3);
    SessionAction.votes[1] = SESSION_ACTION_END;
    SessionAction.hasPlayer[1] = 1;
    race->resultCount = 1;  // a finish not yet confirmed
    race->resultsCheckStep = 0;

    // The viewed guest's car goes: the own car is viewed again.
    view->viewedCar = race->players[1].car;
    DeletePlayerCar(&race->players[1]);
    EXPECT_EQ(race->players[1].car, nullptr);
    EXPECT_EQ(view->viewedCar, mine);
    EXPECT_EQ(view->ownCar, mine);
    EXPECT_EQ(view->physics.count, 2);
    EXPECT_EQ(SessionAction.votes[1], 0) << "its connection's vote went with it";
    EXPECT_EQ(SessionAction.hasPlayer[1], 0);
    EXPECT_EQ(race->resultsCheckStep, ProcessedSteps() + 100) << "the results are checked again";
    race->resultCount = 0;
    race->resultsCheckStep = 0;

    // The own car goes: nothing is driven here, the track view shows the
    // next car.
    ViewMode = 3;
    DeletePlayerCar(&race->players[0]);
    EXPECT_EQ(view->ownCar, nullptr);
    EXPECT_EQ(view->viewedCar, two);
    EXPECT_EQ(ViewMode, 2);
    EXPECT_EQ(view->physics.count, 1);
    Frames(20);  // the freed cars are nowhere in the steps

    // The local player takes over the remaining car, then leaves it.
    GameView::TakeOwnCar(&race->players[2]);
    EXPECT_EQ(view->ownCar, two);
    EXPECT_EQ(view->viewedCar, two);
    EXPECT_TRUE(CarIsLocal(two));
    Frames(5);
    GameView::ReleaseOwnCar();
    EXPECT_EQ(view->ownCar, nullptr);
    EXPECT_FALSE(CarIsLocal(two));
    EXPECT_EQ(view->viewedCar, two) << "still shown";
    EXPECT_EQ(ViewMode, 2);
    Frames(5);
}

}  // namespace
