// The game view and the world's run-time objects on the default track: a
// restart puts knocked objects back, and layout objects added during the
// session get their world meshes from the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/services.h"
#include "shell/messages.h"
#include "net/flow.h"
#include "race/aidriver.h"
#include "race/view_race_fixture.h"
#include "world/layout.h"
#include "world/layoutobject.h"
#include "world/worldload.h"

namespace {

constexpr int32_t M = 65536;
// The catalogue's red cone.
constexpr int kConeModel = 20;

class ViewWorld : public viewfix::ViewRace {
protected:
    void TearDown() override {
        GraphicsEnabled = graphics;
        ViewRace::TearDown();
    }
    LayoutObject* FirstTrackCone() {
        World* w = track->world;
        for (int32_t i = 0; i < w->objectCount - w->runTimeObjectCount; ++i) {
            LayoutObject* o = AsLayoutObject(w->objects[i]);
            if (o && o->modelIndex == kConeModel) return o;
        }
        return nullptr;
    }
    int32_t graphics = GraphicsEnabled;
};

TEST_F(ViewWorld, ARestartPutsAKnockedConeBackAtItsPlace) {
    GameView* view = StartView({{"me", PLAYER_LOCAL}});
    ASSERT_NE(view, nullptr);
    LayoutObject* cone = FirstTrackCone();
    ASSERT_NE(cone, nullptr) << "the track's cones at the pit exit";
    ASSERT_NE(cone->body, nullptr) << "the race start gave the track's cones their bodies";
    const FixVec placed = cone->body->referencePosition;
    // Knocked 2 m along x and over onto the moved list.
    cone->body->referencePosition.x += 2 * M;
    LayoutObjectSetMoved(cone);
    track->world->AddMovedObject(cone);
    ASSERT_EQ(WorldMovedObjectCount(), 1);
    view->StartRace(false, 0, 0);
    ASSERT_NE(cone->body, nullptr);
    EXPECT_EQ(cone->body->referencePosition.x, placed.x) << "back where it stood";
    EXPECT_EQ(cone->body->referencePosition.y, placed.y);
    EXPECT_FALSE(LayoutObjectIsMoved(cone));
    EXPECT_EQ(WorldMovedObjectCount(), 0);
    // Only the car is in the active physics list.
    ASSERT_EQ(view->physics.count, 1);
    EXPECT_EQ(view->physics.entries[0], race->players[0].car);
}

TEST_F(ViewWorld, ALayoutOf30ConesGetsItsMeshesOneFrameAfterTheGeneratingNotice) {
    GameView* view = StartView({{"me", PLAYER_LOCAL}});
    ASSERT_NE(view, nullptr);
    GraphicsEnabled = 1;  // the track loaded headless; the layout's meshes are built
    World* w = track->world;
    const int32_t meshes = w->meshCount;
    const TrackPath* path = w->lapPath;
    ASSERT_GE(path->mainCount, 80);
    LayoutObjectsPacket p{LAYOUT_PACKET_TYPE, 30, LAYOUT_PACKET_LAST, LAYOUT_ADD_FROM_FILE, {}};
    for (int i = 0; i < 30; ++i) {
        const PathNode& n = path->mainNodes[50 + i];
        p.records[i] = LayoutRecord{int16_t(n.x >> 12), int16_t(n.y >> 12), uint8_t((n.z >> 14) & 0xFF), 0,
                                    kConeModel, 128};
    }
    ASSERT_TRUE(OnLayoutPacket(reinterpret_cast<uint8_t*>(&p), 4 + 8 * 30, false));
    ASSERT_EQ(w->runTimeObjectCount, 30);
    ASSERT_GT(w->CountLayoutModels(nullptr), 0);
    ASSERT_EQ(w->layoutMeshesPending, 1);
    Frame();
    EXPECT_STREQ(LoadStatusText, "Generating");
    EXPECT_EQ(w->meshCount, meshes) << "the notice shows first";
    Frame();
    EXPECT_GT(w->meshCount, meshes);
    EXPECT_EQ(w->runTimeMeshCount, w->meshCount - meshes) << "appended after the static ones";
    EXPECT_EQ(w->CountLayoutModels(nullptr), 0) << "every cone is in a world mesh";
    EXPECT_EQ(w->layoutMeshesPending, 0);
    // Clearing the layout deletes exactly those.
    const uint8_t clear[4] = {LAYOUT_PACKET_TYPE, 0, 0, LAYOUT_CLEAR};
    ASSERT_TRUE(OnLayoutPacket(clear, 4, false));
    EXPECT_EQ(w->meshCount, meshes);
    EXPECT_EQ(w->runTimeMeshCount, 0);
}

TEST_F(ViewWorld, ARaceStartBuildsTheMeshesOfLayoutObjectsThatWaitForThem) {
    GameView* view = StartView({{"me", PLAYER_LOCAL}});
    ASSERT_NE(view, nullptr);
    GraphicsEnabled = 1;
    World* w = track->world;
    const int32_t meshes = w->meshCount;
    const PathNode& n = w->lapPath->mainNodes[60];
    LayoutObjectsPacket p{LAYOUT_PACKET_TYPE, 1, 0, LAYOUT_ADD_FROM_FILE, {}};
    p.records[0] = LayoutRecord{int16_t(n.x >> 12), int16_t(n.y >> 12), uint8_t((n.z >> 14) & 0xFF), 0,
                                kConeModel, 128};
    ASSERT_TRUE(OnLayoutPacket(reinterpret_cast<uint8_t*>(&p), 12, false));
    ASSERT_EQ(w->CountLayoutModels(nullptr), 1);
    view->StartRace(false, 0, 0);
    EXPECT_EQ(w->CountLayoutModels(nullptr), 0);
    EXPECT_GT(w->meshCount, meshes);
    EXPECT_EQ(w->layoutMeshesPending, 0);
}

TEST_F(ViewWorld, TheDefaultTrackHasAPlaceForTheLargestFieldAndACarWithoutOneDoesNotStart) {
    race.reset(new RaceSession);
    race->Reset();
    CurrentRace = race.get();
    ResetLocalSession();
    race->laps = 1;
    char names[RACE_PLAYER_SLOTS + 1][8];
    for (int i = 0; i <= RACE_PLAYER_SLOTS; ++i) {
        PlayerDesc d{};
        std::snprintf(names[i], sizeof names[i], "ai%d", i);
        std::strncpy(d.name, names[i], sizeof d.name - 1);
        d.playerId = uint8_t(i + 1);
        d.kind = PLAYER_LOCAL_AI;
        PlayerSlot* s = race->AddPlayer(d);
        if (i == RACE_PLAYER_SLOTS) {
            EXPECT_EQ(s, nullptr) << "a 41st car is refused";
            break;
        }
        ASSERT_NE(s, nullptr);
        std::strncpy(s->carInfo.carName, CarName(0), sizeof s->carInfo.carName - 1);
    }
    GameMode = GAME_LIVE;
    GameView* view = GameView::Create(nullptr, GAME_VIEW_NORMAL, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->physics.count, RACE_PLAYER_SLOTS) << "every car has its grid place";
    for (int i = 0; i < RACE_PLAYER_SLOTS; ++i) {
        const FixVec a = race->players[i].car->referencePosition;
        for (int j = 0; j < i; ++j) {
            const FixVec b = race->players[j].car->referencePosition;
            EXPECT_GT(std::hypot(double(a.x - b.x) / M, double(a.y - b.y) / M), 4.0) << i << " and " << j;
        }
    }
    EXPECT_EQ(BundleMessageCount(), 0) << "nobody leaves";
    // A car given a place the track does not have does not start.
    race->players[7].desc.gridPosition = 45;
    ClearShownMessages();
    view->StartRace(false, 1, 0);
    EXPECT_EQ(view->physics.count, RACE_PLAYER_SLOTS - 1) << "the car without a place is not placed";
    Frame();
    EXPECT_EQ(race->playerCount, RACE_PLAYER_SLOTS - 1);
    EXPECT_EQ(race->PlayerById(8, nullptr), nullptr);
    bool told = false;
    for (int i = 0; i < ShownMessageCount(); ++i)
        told = told || std::strcmp(ShownMessage(i), "ai7^8 did not start") == 0;
    EXPECT_TRUE(told);
}

// Practice starts in the pits, unless the race puts it on the grid.
TEST_F(ViewWorld, PracticeStartsInThePitsUnlessTheRacePutsItOnTheGrid) {
    StartPosition pit{}, grid{};
    track->world->GetPitPosition(&pit, 0, nullptr, 1);
    track->world->GetStartPosition(&grid, 0, 0, 0);
    ASSERT_TRUE(pit.valid && grid.valid);
    ASSERT_GT(std::hypot(double(pit.x - grid.x) / M, double(pit.y - grid.y) / M), 10.0);
    for (const uint8_t onGrid : {0, 1}) {
        SCOPED_TRACE(int(onGrid));
        if (CurrentGameView) {
            GameView::RequestLeave();
            CurrentGameView->Frame();
        }
        if (race) race->FreePlayerObjects();
        race.reset(new RaceSession);
        race->Reset();
        CurrentRace = race.get();
        ResetLocalSession();
        race->laps = 0;  // practice
        race->practiceOnGrid = onGrid;
        PlayerDesc d{};
        std::strncpy(d.name, "Rhea", sizeof d.name - 1);
        d.playerId = 1;
        d.kind = PLAYER_LOCAL;
        PlayerSlot* s = race->AddPlayer(d);
        ASSERT_NE(s, nullptr);
        std::strncpy(s->carInfo.carName, CarName(0), sizeof s->carInfo.carName - 1);
        // A computer driver beside: it starts from where its car stands.
        std::strncpy(d.name, "Ivo", sizeof d.name - 1);
        d.playerId = 2;
        d.kind = PLAYER_LOCAL_AI;
        s = race->AddPlayer(d);
        ASSERT_NE(s, nullptr);
        std::strncpy(s->carInfo.carName, CarName(0), sizeof s->carInfo.carName - 1);
        GameMode = GAME_LIVE;
        GameView* view = GameView::Create(nullptr, GAME_VIEW_NORMAL, 0);
        ASSERT_NE(view, nullptr);
        const StartPosition& at = onGrid ? grid : pit;
        const FixVec p = race->players[0].car->referencePosition;
        EXPECT_LT(std::hypot(double(p.x - at.x) / M, double(p.y - at.y) / M), 3.0);
        const uint32_t wanted = onGrid ? AI_WAIT_START : AI_PIT_START;
        UpdateAIDrivers(0.01f);  // the first step makes the driver
        ASSERT_NE(race->players[1].ai, nullptr);
        view->StartRace(false, 0, 0);
        EXPECT_EQ(race->players[1].ai->state, wanted) << "the start resets it for where its car stands";
    }
}

}  // namespace
