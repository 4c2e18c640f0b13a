// The game view's frame in a multiplayer session on the default track,
// under test clocks: the packet flow is played up to the network time less
// the playout delay and the race steps follow the network time since race
// step 0; a dedicated host runs the race without a simulation step of its
// own. Players joining a running race, pit starts, deleted cars and the own
// car taken over and released, all through the real game view.
#include <gtest/gtest.h>

#include <cstdio>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

#include "base/options.h"
#include "base/services.h"
#include "car/car.h"
#include "car/car_fixture.h"
#include "car/carcatalogue.h"
#include "car/carsetup.h"
#include "net/connections.h"
#include "net/flow.h"
#include "net/gamepackets.h"
#include "net/packetcheck.h"
#include "net/outside_standin.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "platform/clock.h"
#include "race/camera.h"
#include "remote/dexlink.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/gameview_parts_standin.h"
#include "scene/cardraw.h"
#include "support/datalinks.h"
#include "support/testutil.h"
#include "race/racecontrol.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "shell/mainloop.h"
#include "shell/services.h"
#include "support/session_helpers.h"
#include "world/track_fixture.h"
#include "world/pathlocator.h"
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
        ResetLocalSession();
        sessionfix::LiveHost(true);
        GameMode = GAME_LIVE;
        PacketFlow::Reset();
        ClearOutgoingBundle();
        NetTime = 0;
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
        ResetGameViewPartsStandIn();
        Options.driverPosView = 0;
        DexlinkClose();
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
        ResetLocalSession();
        PacketFlow::Free();
        NetTime = 0;
        ResetGameViewPartsStandIn();
        Options.driverPosView = 0;
        DexlinkClose();
        SessionAction = SessionActionState{};
        SeekActive = 0;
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
        Session.playDelay = 30;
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

        // A host closing its session runs no further race step: the view
        // leaves in that frame.
        const uint32_t stepBefore = race->stepCounter;
        HostClosing = 1;
        Frames(1);
        EXPECT_EQ(race->stepCounter, stepBefore);
        ASSERT_EQ(CurrentGameView, nullptr);
        EXPECT_EQ(GameMode, GAME_LEAVING);
        HostClosing = 0;
        race->FreePlayerObjects();
        race->Reset();
        race->laps = 3;
        track.world->ResetStartLights(nullptr);
        Session.stepZeroNetTime = 0;
        PacketFlow::Reset();
        Session.processedSteps = 0;
        plat::SetTestClock(true, 0);
        ProgramTimeMs = StepClockBaseMs = 0;
    }
}

TEST_F(MultiplayerViewTest, AGuestPlaysOnlyTheStepsItReceivedAndRacesFromTheirStepZero) {
    // A guest's flow holds the steps its host sent; none are made here.
    sessionfix::Guest(1);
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
    EXPECT_EQ(race->players[1].car->send.sentOnce, 1) << "the own car's state went out at race step 100";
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

TEST_F(MultiplayerViewTest, AReplaySeekViewsThePlayerItBeganWithAgainWhenItsCarJoins) {
    ASSERT_NE(Start({{"one", PLAYER_REMOTE, 1}}), nullptr);
    Car* one = race->players[0].car;
    ASSERT_EQ(view->viewedCar, one);
    // A replay plays back and a seek runs that began on player 3.
    view->replayPlayback = 1;
    view->seekViewPlayer = 3;
    SeekActive = 1;
    PlayerSlot* two = nullptr;
    Join({"two", PLAYER_REMOTE, 2}, &two);
    ASSERT_EQ(two->desc.playerId, 2);
    EXPECT_EQ(view->viewedCar, one) << "not the player the seek keeps";
    PlayerSlot* three = nullptr;
    Join({"three", PLAYER_REMOTE, 3}, &three);
    ASSERT_NE(three->car, nullptr);
    EXPECT_EQ(view->viewedCar, three->car);
    // Without a seek a joiner in a replay takes nobody's view.
    SeekActive = 0;
    view->seekViewPlayer = 0;
    view->viewedCar = one;
    PlayerSlot* four = nullptr;
    Join({"four", PLAYER_REMOTE, 4}, &four);
    EXPECT_EQ(view->viewedCar, one);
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

TEST_F(MultiplayerViewTest, WithTheOwnCarGoneTheTrackViewShowsTheFirstCarInRaceOrder) {
    ASSERT_NE(Start({{"me", PLAYER_LOCAL, 0}, {"one", PLAYER_REMOTE, 1}, {"two", PLAYER_REMOTE, 2}}),
              nullptr);
    Frames(20);
    // "two" leads, "one" is second: not the order of the slots.
    race->order[0] = 2;
    race->order[1] = 1;
    race->order[2] = 0;
    race->orderCount = 3;
    ViewMode = 3;
    DeletePlayerCar(&race->players[0]);
    EXPECT_EQ(view->ownCar, nullptr);
    EXPECT_EQ(view->viewedCar, race->players[2].car) << "the leader, not the first slot with a car";
    EXPECT_EQ(GameViewFlags.viewedCar, race->players[2].car);
    EXPECT_EQ(ViewMode, 2);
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

    // The local player takes over the remaining car, then leaves it: its
    // tyres are sixteen segments while it is driven here, one otherwise.
    EXPECT_TRUE(two->tyresGathered);
    const float gathered = two->axles[0].rubberDensityFactor;
    GameView::TakeOwnCar(&race->players[2]);
    EXPECT_EQ(view->ownCar, two);
    EXPECT_EQ(view->viewedCar, two);
    EXPECT_TRUE(CarIsLocal(two));
    EXPECT_FALSE(two->tyresGathered);
    EXPECT_EQ(two->axles[0].rubberDensityFactor * 16.0f, gathered);
    Frames(5);
    GameView::ReleaseOwnCar();
    EXPECT_EQ(view->ownCar, nullptr);
    EXPECT_FALSE(CarIsLocal(two));
    EXPECT_TRUE(two->tyresGathered);
    EXPECT_EQ(view->viewedCar, two) << "still shown";
    EXPECT_EQ(ViewMode, 2);
    Frames(5);
}

// ---- Remote cars' models and skins -----------------------------------------------

TEST_F(MultiplayerViewTest, RemoteModelsAndSkinsWaitForTheStartThenLoadOneAtATime) {
    ASSERT_NE(Start({{"me", PLAYER_LOCAL, 0}, {"one", PLAYER_REMOTE, 1}, {"two", PLAYER_REMOTE, 2}}),
              nullptr);
    Car* me = race->players[0].car;
    Car* one = race->players[1].car;
    Car* two = race->players[2].car;
    ASSERT_EQ(race->startSeconds, 3 / 2 + 12);
    EXPECT_EQ(view->nextModelLoadTime, 4000u + 13 * 1000u) << "the start and its lights first";
    GameViewPartsStandInState& parts = GameViewPartsStandIn;
    testutil::LinkGeneratedData(testutil::DataRoot());  // the models load again from here
    // The second car's chosen skin is not there: it waits for its download.
    static ColourConfig missing{};
    std::snprintf(missing.name, sizeof missing.name, "nosuch");
    ColourConfig* kept = one->colours;
    one->colours = &missing;
    ASSERT_EQ(one->LoadModel(), 1);
    ASSERT_TRUE(CarNeedsSkin(one));
    EXPECT_FALSE(CarNeedsSkin(two));
    DeferCarModel(me);  // driven here: never reloaded under it
    DeferCarModel(two);
    DeferCarModel(one);
    // The own car stands on the grid throughout: every moment is safe.
    auto until = [&](uint32_t ms) {
        while (CurrentGameView && ProgramTimeMs < ms) Frames(1);
    };
    until(17000);
    EXPECT_TRUE(CarNeedsModelReload(one) && CarNeedsModelReload(two) && CarNeedsSkin(one));
    until(17020);
    EXPECT_FALSE(CarNeedsModelReload(one)) << "the first remote car in slot order";
    EXPECT_TRUE(CarNeedsModelReload(two));
    EXPECT_EQ(view->modelLoadState, MODEL_LOAD_CAR_LOADED);
    until(17040);  // the frame after a load only sets the pause
    EXPECT_EQ(view->modelLoadState, MODEL_LOAD_IDLE);
    EXPECT_EQ(view->nextModelLoadTime, 17240u);
    until(17240);
    EXPECT_TRUE(CarNeedsModelReload(two));
    until(17260);
    EXPECT_FALSE(CarNeedsModelReload(two));
    EXPECT_TRUE(CarNeedsSkin(one)) << "models before skins; the reloaded model still waits for its skin";
    until(17500);
    EXPECT_FALSE(CarNeedsSkin(one));
    EXPECT_TRUE(CarUsesDefaultSkin(one)) << "the skin did not come: the default one stays";
    // Nothing waits: the next look is 500 ms away.
    until(17740);
    EXPECT_EQ(view->modelLoadState, MODEL_LOAD_IDLE);
    EXPECT_EQ(view->nextModelLoadTime, 18240u);
    EXPECT_TRUE(CarNeedsModelReload(me));
    one->colours = kept;

    // A finished skin download: asked for by name, taken in the next frame.
    parts.skinDownloadFinished = true;
    until(18260);
    EXPECT_EQ(parts.skinRequests, 1);
    EXPECT_EQ(view->modelLoadState, MODEL_LOAD_SKIN_REQUESTED);
    EXPECT_EQ(parts.skinsTaken, 0);
    until(18280);
    EXPECT_EQ(parts.skinsTaken, 1);
    EXPECT_EQ(view->modelLoadState, MODEL_LOAD_SKIN_TAKEN);
    until(18300);
    EXPECT_EQ(view->modelLoadState, MODEL_LOAD_IDLE);
    EXPECT_EQ(view->nextModelLoadTime, 18800u);
    EXPECT_EQ(parts.skinRequests, 1);
}

TEST_F(MultiplayerViewTest, ModelsLoadOnlyWhileEveryLocalDriverIsStoppedInThePitsOrWellIntoItsLap) {
    ASSERT_NE(Start({{"me", PLAYER_LOCAL, 0}, {"you", PLAYER_LOCAL, 0}, {"one", PLAYER_REMOTE, 1}}), nullptr);
    PlayerSlot& me = race->players[0];
    PlayerSlot& you = race->players[1];
    PlayerSlot& remote = race->players[2];
    struct Driver {
        float speed;
        int32_t intoLap;
        uint8_t pitLane;
    };
    auto set = [](PlayerSlot& slot, const Driver& d) {
        slot.car->speed = d.speed;
        slot.car->lapStart = slot.car->stepCounter - d.intoLap;
        slot.race.pitLaneState = d.pitLane;
    };
    const Driver driving{30.0f, 100, PIT_LANE_OUT};
    struct Case {
        Driver me, you;
        bool safe;
    } cases[] = {
        {driving, driving, false},
        {{0.0f, 100, PIT_LANE_OUT}, driving, false},  // one of two stopped
        {{0.0f, 100, PIT_LANE_OUT}, {0.05f, 10, PIT_LANE_OUT}, true},
        {{30.0f, 100, PIT_LANE_IN}, {30.0f, 100, PIT_LANE_WORK}, true},
        {{30.0f, 801, PIT_LANE_OUT}, {30.0f, 2000, PIT_LANE_OUT}, true},
        {{30.0f, 800, PIT_LANE_OUT}, {30.0f, 2000, PIT_LANE_OUT}, false},  // not yet past 8 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        set(me, c.me);
        set(you, c.you);
        set(remote, driving);  // a remote car never counts
        EXPECT_EQ(IsSafeToLoadModels(), c.safe);
    }
    // Not safe by the drivers, but a pending session action is a safe moment.
    set(me, driving);
    SessionAction.pending = SESSION_ACTION_END;
    EXPECT_TRUE(IsSafeToLoadModels());
    SessionAction.pending = 0;
    // An unsafe moment only moves the next look on.
    DeferCarModel(remote.car);
    view->nextModelLoadTime = ProgramTimeMs;
    view->modelLoadState = MODEL_LOAD_SKIN_TAKEN;
    set(you, driving);
    FrameTimeMs = ScaledFrameTimeMs = int32_t(kFrameMs);
    ProgramTimeMs += kFrameMs;
    plat::AdvanceTestClock(kFrameMs);
    view->Frame();
    EXPECT_TRUE(CarNeedsModelReload(remote.car));
    EXPECT_EQ(view->modelLoadState, MODEL_LOAD_IDLE);
    EXPECT_EQ(view->nextModelLoadTime, ProgramTimeMs + 500);
    // Outside multiplayer every moment is safe.
    Session.multiplayer = false;
    EXPECT_TRUE(IsSafeToLoadModels());
}

// ---- The near-car list -------------------------------------------------------------

TEST_F(MultiplayerViewTest, TheNearCarListKeepsTheFourNearestNewestFirstAmongEquals) {
    ASSERT_NE(Start({{"a", PLAYER_REMOTE, 1},
                     {"b", PLAYER_REMOTE, 1},
                     {"c", PLAYER_REMOTE, 1},
                     {"d", PLAYER_REMOTE, 2},
                     {"e", PLAYER_REMOTE, 2},
                     {"f", PLAYER_REMOTE, 2}}),
              nullptr);
    Car* c[6];
    for (int i = 0; i < 6; ++i) c[i] = race->players[i].car;
    const FixVec base = c[0]->referencePosition;
    auto place = [&](Car* car, float dx, float dy) {
        car->referencePosition = FixVec{base.x + int32_t(dx * kFix), base.y + int32_t(dy * kFix), base.z};
    };
    place(c[0], 0, 0);
    place(c[1], 30, 0);   // 900
    place(c[2], 10, 0);   // 100
    place(c[3], 0, -20);  // 400
    place(c[4], 5, 5);    // 50
    place(c[5], 0, 10);   // 100, as far as c[2]
    FindCarsNearCar(c[0]);
    ASSERT_EQ(NearCars.count, 4);
    const Car* expected[4] = {c[4], c[5], c[2], c[3]};
    const float d2[4] = {50, 100, 100, 400};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(NearCars.cars[i].car, expected[i]) << i;
        EXPECT_NEAR(NearCars.cars[i].distance2, d2[i], 0.01f) << i;
    }

    // From the camera, among the cars drawn in the last frame (the camera is
    // no car: one at its place is nearest).
    const FixVec camera = TheCamera.position;
    TheCamera.position = c[1]->referencePosition;
    CurrentCamera = &TheCamera;
    for (int i = 0; i < 6; ++i) CarDrawingOf(c[i], true)->visibleLastFrame = i != 4;
    FindCarsNearCamera();
    TheCamera.position = camera;
    ASSERT_EQ(NearCars.count, 4);
    const Car* seen[4] = {c[1], c[2], c[0], c[5]};  // 0, 400, 900, 1000; c[3] 1300 stays out
    for (int i = 0; i < 4; ++i) EXPECT_EQ(NearCars.cars[i].car, seen[i]) << i;

    // A list of two: a nearer car pushes the farther one out.
    NearCar two[2];
    int32_t count = -1;
    InsertNearCar(c[1], base, two, &count, 2);
    InsertNearCar(c[3], base, two, &count, 2);
    InsertNearCar(c[2], base, two, &count, 2);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(two[0].car, c[2]);
    EXPECT_EQ(two[1].car, c[3]);
    InsertNearCar(nullptr, base, two, &count, 2);
    EXPECT_EQ(count, 2);

    // Every race step starts without a list.
    Frames(1);
    EXPECT_EQ(NearCars.count, -1);
}

// ---- Joining -------------------------------------------------------------------------

TEST_F(MultiplayerViewTest, AnAutomaticJoinWaitsForNoLocalDriverAndAStartForgetsIt) {
    GameViewPartsStandIn.autoJoinPending = true;
    ASSERT_NE(Start({{"one", PLAYER_REMOTE, 1}}), nullptr);
    EXPECT_FALSE(GameViewPartsStandIn.autoJoinPending) << "the race start clears the request";
    Frames(2);
    EXPECT_EQ(GameViewPartsStandIn.autoJoins, 0);
    GameViewPartsStandIn.autoJoinPending = true;
    Frames(1);
    EXPECT_EQ(GameViewPartsStandIn.autoJoins, 1);

    // With a local driver in the race nobody joins for it.
    PlayerSlot* me = nullptr;
    Join({"me", PLAYER_LOCAL, 0}, &me);
    GameViewPartsStandIn.autoJoinPending = true;
    Frames(3);
    EXPECT_EQ(GameViewPartsStandIn.autoJoins, 1);
    EXPECT_TRUE(GameViewPartsStandIn.autoJoinPending);
}

TEST_F(MultiplayerViewTest, ALayoutRunStartsEveryJoinerFromTheGridAfterItsOwnLights) {
    ASSERT_NE(Start({{"one", PLAYER_REMOTE, 1}}), nullptr);
    while (CurrentGameView && track.world->startPhase != 4) Frames(50);
    GameViewPartsStandIn.layoutRun = true;
    PlayerSlot* late = nullptr;
    EXPECT_EQ(Join({"late", PLAYER_REMOTE, 2}, &late), 0) << "a layout run races from its start";
    ASSERT_NE(late->car, nullptr);
    StartPosition grid{};
    track.world->GetStartPosition(&grid, 1, 0, 0);
    ASSERT_TRUE(grid.valid);
    EXPECT_LT(DistanceTo(late->car, grid), 0.1f);
    EXPECT_EQ(late->car->raceStart, int32_t(race->stepCounter) + race->startSeconds * 100);
    EXPECT_EQ(late->car->lapStart, late->car->raceStart);
    EXPECT_EQ(late->desc.gridFlag, 1) << "no start position in the results";
    EXPECT_EQ(GameViewPartsStandIn.childRuns, 0) << "no hot lap";
    EXPECT_EQ(SessionAction.pending, 0);
}

// The host's own car is simulated here, the guests' are moved by their
// states with one tyre segment each; a car taken over near its place on
// the path keeps it, one far from it is looked for again.
TEST_F(MultiplayerViewTest, GuestsCarsAreRemoteWithOneTyreSegmentATakenCarKeepsItsPlaceOnlyNearIt) {
    ASSERT_NE(Start({{"me", PLAYER_LOCAL, 0}, {"one", PLAYER_REMOTE, 1}, {"two", PLAYER_REMOTE, 2}}),
              nullptr);
    Frames(20);
    Car* mine = race->players[0].car;
    Car* one = race->players[1].car;
    Car* two = race->players[2].car;
    EXPECT_FALSE(mine->remote);
    EXPECT_FALSE(mine->tyresGathered);
    for (Car* guest : {one, two}) {
        EXPECT_TRUE(guest->remote);
        EXPECT_TRUE(guest->tyresGathered);
        for (int a = 0; a < 2; ++a) {
            EXPECT_EQ(guest->axles[a].rubberDensityFactor, 16.0f * mine->axles[a].rubberDensityFactor);
            EXPECT_EQ(guest->axles[a].carcassFactor, 16.0f * mine->axles[a].carcassFactor);
        }
    }
    DeletePlayerCar(&race->players[0]);
    const int node = CarLocator(one)->node;
    ASSERT_GE(node, 0);
    GameView::TakeOwnCar(&race->players[1]);
    EXPECT_EQ(CarLocator(one)->node, node) << "on the grid beside its node";
    GameView::ReleaseOwnCar();
    // 60 m to the side of the path, with no step in between.
    ASSERT_GE(CarLocator(two)->node, 0);
    const PathNode& n = CarLocator(two)->path->mainNodes[CarLocator(two)->node];
    two->referencePosition.x += int32_t(60.0f * n.direction.y * kFix);
    two->referencePosition.y -= int32_t(60.0f * n.direction.x * kFix);
    GameView::TakeOwnCar(&race->players[2]);
    EXPECT_EQ(CarLocator(two)->node, -1) << "searched for again, and not found there";
    EXPECT_EQ(race->players[2].race.lastFailedSearchX, two->referencePosition.x);
}

TEST_F(MultiplayerViewTest, JoiningAHotLapStartsItsRaceOnTheNextStep) {
    ASSERT_NE(Start({{"one", PLAYER_REMOTE, 1}}), nullptr);
    race->hotLapMode = 1;
    Frames(50);
    ASSERT_GT(view->stepsSinceStart, 90);
    PlayerSlot* me = nullptr;
    Join({"me", PLAYER_LOCAL, 0}, &me);
    EXPECT_EQ(GameViewPartsStandIn.childRuns, 1) << "the owner's screens run once first";
    EXPECT_EQ(SessionAction.pending, SESSION_ACTION_RACE);
    EXPECT_EQ(SessionAction.countdown, 1);
    Frames(1);
    EXPECT_EQ(SessionAction.pending, 0);
    EXPECT_LE(view->stepsSinceStart, 2) << "the race started again";
    EXPECT_EQ(view->ownCar, me->car);
}

// ---- The own car --------------------------------------------------------------------

TEST_F(MultiplayerViewTest, TakingACarRunsItsScriptAndItsDriversViewReleasingClearsThePanel) {
    Options.driverPosView = 1;
    ASSERT_NE(Start({{"me", PLAYER_LOCAL, 0}, {"one", PLAYER_REMOTE, 1}, {"two", PLAYER_REMOTE, 2}}),
              nullptr);
    GameViewPartsStandInState& parts = GameViewPartsStandIn;
    EXPECT_EQ(parts.scriptRuns, 1) << "only the car driven here by a person";
    EXPECT_EQ(parts.lastScriptCar, race->players[0].car);
    EXPECT_EQ(ViewMode, 4) << "the own car starts in the driver's view of the options";

    DeletePlayerCar(&race->players[0]);
    ASSERT_EQ(view->ownCar, nullptr);
    PlayerSlot& one = race->players[1];
    one.car->setup = &one.keptSetup;  // a stale link
    GameView::TakeOwnCar(&one);
    EXPECT_EQ(parts.scriptRuns, 2);
    EXPECT_EQ(parts.lastScriptCar, one.car);
    EXPECT_EQ(ViewMode, 4);
    EXPECT_EQ(one.car->setup, &one.carInfo.setup) << "the car drives on its slot's setup";

    // A mode the session does not allow on the own car is the cockpit view.
    Session.sessionFlags = SESSION_FORCE_COCKPIT;
    EXPECT_EQ(DefaultViewMode(), 3);
    GameView::SetViewMode(4);
    EXPECT_EQ(ViewMode, 3);
    GameView::SetViewMode(0);
    EXPECT_EQ(ViewMode, 3);
    GameView::SetViewMode(1);
    EXPECT_EQ(ViewMode, 1);
    GameView::SetViewMode(5);
    EXPECT_EQ(ViewMode, 1) << "no such mode";
    view->viewedCar = race->players[2].car;
    GameView::SetViewMode(0);
    EXPECT_EQ(ViewMode, 0) << "another car may be watched from anywhere";

    SetHudPanelChoice(2);
    GameView::ReleaseOwnCar();
    EXPECT_EQ(HudPanelChoice(), 0);
    EXPECT_EQ(view->ownCar, nullptr);
    EXPECT_EQ(ViewMode, 2);
    GameView::TakeOwnCar(&race->players[2]);
    EXPECT_EQ(ViewMode, 3) << "the forced cockpit view";
    Frames(5);
}

// ---- Remote control ------------------------------------------------------------------

TEST_F(MultiplayerViewTest, AnOpenRemoteControlLinkWorksOnceEveryRaceStep) {
    ASSERT_NE(Start({{"me", PLAYER_LOCAL, 0}, {"one", PLAYER_REMOTE, 1}}), nullptr);
    Frames(5);
    const uint32_t closed = Dexlink::State.raceSteps;  // nothing counts while closed
    ASSERT_EQ(Dexlink::Init("0"), 1);                    // a port the system chooses
    const uint32_t before = race->stepCounter;
    Frames(10);
    EXPECT_EQ(Dexlink::State.raceSteps - closed, race->stepCounter - before);
    EXPECT_EQ(Dexlink::State.raceSteps - closed, 20u);
    DexlinkClose();
    Frames(5);
    EXPECT_EQ(Dexlink::State.raceSteps - closed, 20u);
}

TEST_F(MultiplayerViewTest, TheWrongWayCheckRunsOnTheHostsRacesAndEndsWithQualifyingTime) {
    ASSERT_NE(Start({{"one", PLAYER_REMOTE, 1}}), nullptr);
    ASSERT_NE(track.world->routePath, nullptr);
    const int32_t autoKick = Options.autoKick;
    struct Case {
        bool host;
        int32_t option;
        uint8_t laps;
        bool layoutRun;
        int32_t active;
    } cases[] = {
        {true, 3, 3, false, 1}, {false, 3, 3, false, 0}, {true, 0, 3, false, 0},
        {true, 3, 0, false, 0}, {true, 3, 3, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        sessionfix::LiveHost(c.host);
        Options.autoKick = c.option;
        race->laps = c.laps;
        GameViewPartsStandIn.layoutRun = c.layoutRun;
        view->StartRace(false, 0, 0);
        EXPECT_EQ(AutoKickActive, c.active);
    }
    GameViewPartsStandIn.layoutRun = false;
    sessionfix::LiveHost(true);
    Options.autoKick = autoKick;

    // Qualifying of no minutes: the check ends once the lights' time is up.
    race->laps = 3;
    Session.raceState = 2;
    race->qualifyingMinutes = 0;
    view->StartRace(false, 0, 0);
    ASSERT_EQ(AutoKickActive, 1);
    ASSERT_EQ(race->startSeconds, 3);
    Frames(140);  // 280 steps
    EXPECT_EQ(AutoKickActive, 1);
    Frames(20);
    EXPECT_EQ(AutoKickActive, 0);
    Session.raceState = 1;
}

TEST_F(MultiplayerViewTest, ARemoteJoinerWhileTheLocalDriverIsBusyGetsItsModelLater) {
    ASSERT_NE(Start({{"me", PLAYER_LOCAL, 0}}), nullptr);
    PlayerSlot* early = nullptr;
    Join({"early", PLAYER_REMOTE, 1}, &early);  // on the grid: a safe moment
    EXPECT_FALSE(CarNeedsModelReload(early->car));
    Car* me = race->players[0].car;
    me->speed = 40.0f;
    me->lapStart = me->stepCounter;
    PlayerSlot* busy = nullptr;
    Join({"busy", PLAYER_REMOTE, 2}, &busy);
    EXPECT_TRUE(CarNeedsModelReload(busy->car)) << "left to the paced loading";
}

// A guest's car information taken by the host in a running race: a car
// that arrives in the first 12 s after the start delay is sent to the pit
// lane (with a start delay of 8 s, at race step 1999 but not at 2000).
TEST_F(MultiplayerViewTest, AGuestsCarJoiningARaceJustUnderWayIsSentToThePitLane) {
    ASSERT_NE(Start({{"me", PLAYER_LOCAL, 0}}), nullptr);
    race->startSeconds = 8;
    struct Case {
        uint32_t step;
        bool toPits;
    };
    uint8_t id = 10;
    for (const Case c : {Case{1999, true}, Case{2000, false}, Case{900, true}}) {
        SCOPED_TRACE(c.step);
        race->stepCounter = c.step;
        PlayerSlot* joiner = Add({"joiner", PLAYER_REMOTE, 1});
        ASSERT_NE(joiner, nullptr);
        joiner->desc.playerId = ++id;
        PlayerSlot chosen{};
        chosen.desc.playerId = id;
        chosen.carInfo.Set(CarName(0));
        ClampSetup(chosen.carInfo.setup);
        std::vector<uint8_t> info(CAR_CHOICE_BYTES, 0);
        chosen.WriteCarInfoPacket(info.data());
        ClearOutgoingBundle();
        ASSERT_EQ(OnGamePacket(&Session.connections[1], 1, info.data(), int(info.size())), 0);
        ASSERT_NE(joiner->car, nullptr) << "the car is made at once";
        bool sentToPits = false;
        for (int i = 0; i < BundleMessageCount(); ++i) {
            int n = 0;
            const uint8_t* m = BundleMessage(i, &n);
            sentToPits = sentToPits || (n == 4 && m[0] == MP_RACE_ACTION && m[1] == 9 && m[2] == id && m[3] == 0);
        }
        EXPECT_EQ(sentToPits, c.toPits);
    }
}

// A guest's car that cannot be made on this computer (here: its car files
// are not where the program runs) leaves its player out of the live race:
// no player stays in the race without a car, and a car that loads is kept.
TEST_F(MultiplayerViewTest, APlayerWhoseCarCannotBeMadeHereLeavesTheLiveRace) {
    ASSERT_NE(Start({{"me", PLAYER_LOCAL, 0}}), nullptr);
    race->stepCounter = 5000;  // well after the start: no pit-lane send
    struct Case {
        const char* name;
        bool filesHere;
    };
    uint8_t id = 20;
    for (const Case c : {Case{"nocar", false}, Case{"withcar", true}}) {
        SCOPED_TRACE(c.name);
        PlayerSlot* joiner = Add({c.name, PLAYER_REMOTE, 1});
        ASSERT_NE(joiner, nullptr);
        joiner->desc.playerId = ++id;
        const int before = race->playerCount;
        PlayerSlot chosen{};
        chosen.desc.playerId = id;
        chosen.carInfo.Set(CarName(0));
        ClampSetup(chosen.carInfo.setup);
        std::vector<uint8_t> info(CAR_CHOICE_BYTES, 0);
        chosen.WriteCarInfoPacket(info.data());
        {
            std::unique_ptr<testutil::TempDir> empty;
            std::unique_ptr<carfx::InDataRoot> root;
            char home[4096];
            ASSERT_NE(getcwd(home, sizeof home), nullptr);
            if (c.filesHere) {
                root = std::make_unique<carfx::InDataRoot>();
            } else {
                empty = std::make_unique<testutil::TempDir>();
                ASSERT_EQ(chdir(empty->path().c_str()), 0);
            }
            ASSERT_EQ(OnGamePacket(&Session.connections[1], 1, info.data(), int(info.size())), 0);
            root.reset();
            ASSERT_EQ(chdir(home), 0);
        }
        int at = -1;
        PlayerSlot* now = race->PlayerById(id, &at);
        if (c.filesHere) {
            ASSERT_NE(now, nullptr);
            EXPECT_NE(now->car, nullptr);
            EXPECT_EQ(race->playerCount, before);
        } else {
            EXPECT_EQ(now, nullptr) << "a player without a car stays in the race";
            EXPECT_EQ(race->playerCount, before - 1);
        }
        for (int i = 0; i < race->playerCount; ++i)
            EXPECT_NE(race->players[i].car, nullptr) << race->players[i].desc.name;
    }
}

}  // namespace
