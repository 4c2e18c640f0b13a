// A two-player session on the default track (the host's car and a guest's,
// whose messages come through the packet flow from its connection)
// recorded into a multiplayer replay and played back through the flow in
// the game view: the sync points pass, careful seeks land on the states of a
// straight playback, and an altered, cut or corrupted replay is stopped or
// refused with its message, changing nothing outside the view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "base/language.h"
#include "car/car.h"
#include "car/car_fixture.h"
#include "car/carcatalogue.h"
#include "car/physics.h"
#include "net/flow.h"
#include "net/session.h"
#include "race/aidriver.h"
#include "race/gameview.h"
#include "race/mpreplay.h"
#include "race/raceinfo.h"
#include "race/replayfile.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "replay_helpers.h"
#include "shell/mainloop.h"
#include "support/session_helpers.h"
#include "world/path.h"
#include "world/shapemesh.h"
#include "world/track_fixture.h"

using namespace pathdrive;

namespace {

using Bytes = std::vector<uint8_t>;

// The lights (9 s for two cars) and 21 s of driving: sync points at flow
// steps 0, 1200 and 2400.
constexpr int kSteps = 3000;
constexpr uint8_t kPlayerValue = 75;  // the guest's player value message
constexpr uint8_t kHostId = 1, kGuestId = 2;
constexpr const char* kRecorded = "data/mpr/temp_mpr.mpr";
constexpr const char* kPlayed = "played.mpr";

// One packet of a replay's stream: where it starts and its head.
struct StreamPacket {
    size_t at;
    uint16_t time;
    uint8_t kind, connection;
    uint16_t length;  // bytes after the head (and the length word)
};

// The packets of a format-20 replay's stream, up to the end packet.
std::vector<StreamPacket> ParseStream(const Bytes& b) {
    std::vector<StreamPacket> out;
    size_t at = MPR_RACE_INFO_OFFSET + sizeof(MprRaceInfo);
    for (;;) {
        const size_t n = b[at] == 0 ? 256 : b[at];
        const uint8_t type = b[at + 1];
        at += 1 + n;
        if (type == 19) break;
    }
    at += 4;
    while (at + 4 <= b.size()) {
        StreamPacket p{at, uint16_t(b[at] | (b[at + 1] << 8)), b[at + 2], b[at + 3], 0};
        if (p.kind == MPR_END) break;
        p.length = p.kind == MPR_POSITION ? MPR_POSITION_BYTES : uint16_t(b[at + 4] | (b[at + 5] << 8));
        out.push_back(p);
        at += 4 + (p.kind == MPR_POSITION ? 0 : 2) + p.length;
    }
    return out;
}

struct Recorded {
    Bytes file;
    std::vector<uint8_t> last[2];  // car states after step kSteps - 1
    FixVec lastPosition[2];
    uint32_t guestValue;
};

class MprReplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() { carfx::Prepare(); }

    void SetUp() override {
        track = std::make_unique<trackfix::LoadedTrack>("velkorring", "VE", 1);
        ASSERT_TRUE(track->opened);
        CurrentWorld = track->world;
    }
    void TearDown() override {
        Leave();
        if (race) race->FreePlayerObjects();
        CurrentRace = nullptr;
        CurrentWorld = nullptr;
        GameMode = 0;
        SteeringInputMode = 0;
        ResetLocalSession();
    }

    void Leave() {
        if (!CurrentGameView) return;
        GameView::RequestLeave();
        CurrentGameView->Frame();
        ForgetFreedRace();
    }

    // A replay viewer owns its race and frees it when it leaves.
    void ForgetFreedRace() {
        if (!ownRace && !CurrentGameView) race = nullptr;
    }

    void FreshRace() {
        if (ownRace) ownRace->FreePlayerObjects();
        ownRace.reset(new RaceSession);
        race = ownRace.get();
        race->Reset();
        CurrentRace = race;
        std::strcpy(race->trackName, "velkorring");  // the track table's first
        ResetLocalSession();
        SteeringInputMode = 1;
        // The guest's connection.
        Session.connectionCount = 2;
        Session.connections[1].ucid = 1;
        std::strcpy(Session.connections[1].playerName, "guest");
    }

    void Frame() {
        FrameTimeMs = 10;
        ScaledFrameTimeMs = 10;
        ProgramTimeMs += 10;
        CurrentGameView->Frame();
        ForgetFreedRace();
    }

    // The guest's player value, sent from its connection through the flow.
    static void GuestMessage(uint32_t value) {
        uint8_t list[13] = {12, kPlayerValue, kGuestId, 0, 0};
        std::memcpy(list + 5, &value, 4);
        PacketFlow::PushRelayed(list, sizeof list, 1);
    }

    // The host's player and the guest's, on the first car.
    void AddPlayers() {
        const char* names[2] = {"host", "guest"};
        const uint8_t kinds[2] = {PLAYER_LOCAL, PLAYER_REMOTE};
        for (int i = 0; i < 2; ++i) {
            PlayerDesc d{};
            std::strcpy(d.name, names[i]);
            d.playerId = uint8_t(i + 1);
            d.connectionId = uint8_t(i);
            d.kind = kinds[i];
            d.racePlan[RACE_PLAN_START_FUEL] = 40;
            PlayerSlot* s = race->AddPlayer(d);
            ASSERT_NE(s, nullptr);
            std::strncpy(s->carInfo.carName, CarName(0), sizeof s->carInfo.carName - 1);
        }
    }

    // Records the session, keeping the file and the cars' last states.
    void Record(Recorded* out) {
        FreshRace();
        race->laps = 1;
        AddPlayers();
        ASSERT_FALSE(HasFatalFailure());
        GameView* view;
        {
            carfx::InDataRoot root;
            GameMode = GAME_LIVE;
            view = GameView::Create(nullptr, GAME_VIEW_NORMAL, 0);
        }
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->ownCar, nullptr);
        // The guest drives its car on its own computer: here the script,
        // on the car as that computer has it.
        race->players[1].car->SpreadTyres();
        race->players[1].car->remote = 0;
        for (int i = 0; i < 2; ++i) {
            Car* car = race->players[i].car;
            car->ApplyPlayerAids(1u << 9);
            car->gear = car->selectedGear = 2;
        }
        ASSERT_TRUE(StartMprRecording(0));
        PathDriver drivers[2];
        drivers[0].car = race->players[0].car;
        drivers[1].car = race->players[1].car;
        const TrackPath* path = track->world->lapPath;
        while (CurrentGameView && race->stepCounter < uint32_t(kSteps)) {
            const bool go = track->world->startPhase >= 4 && race->RaceTime() > 0;
            for (PathDriver& d : drivers) d.Think(path, go);
            drivers[0].ToController();
            drivers[1].ApplyInputs();
            if (race->stepCounter % 700 == 350) GuestMessage(race->stepCounter);
            Frame();
            if (race->stepCounter == uint32_t(kSteps - 1)) {
                for (int i = 0; i < 2; ++i) {
                    out->last[i] = CarState(race->players[i].car);
                    out->lastPosition[i] = race->players[i].car->referencePosition;
                }
            }
        }
        ASSERT_EQ(race->stepCounter, uint32_t(kSteps));
        out->guestValue = race->PlayerById(kGuestId, nullptr)->car->session.playerValue;
        EXPECT_EQ(out->guestValue, 2450u) << "the guest's last message was played";
        EXPECT_TRUE(MprRecording());
        Leave();
        EXPECT_FALSE(MprRecording());
        out->file = ReadFile(kRecorded);
        ASSERT_GT(out->file.size(), size_t(MPR_RACE_INFO_OFFSET + sizeof(MprRaceInfo)));
    }

    // A fresh, empty race and the replay opened into it; the view created
    // as the replay viewer does. Null when it was refused (openError why).
    GameView* OpenView(const char* file) {
        FreshRace();
        openError = OpenMprPlayback(file);
        if (openError) return nullptr;
        GameView* view;
        {
            carfx::InDataRoot root;
            GameMode = GAME_LIVE;
            view = GameView::CreateReplayViewer(nullptr, std::move(ownRace), MprStartValue());
        }
        if (view)
            view->leaveAtReplayEnd = 1;
        else
            race = nullptr;  // freed with the refusal
        return view;
    }

    void RunTo(uint32_t step) {
        for (int f = 0; f < kSteps + 100 && CurrentGameView && race->stepCounter < step; ++f) {
            Frame();
            if (MprPlayback.halted) break;
        }
    }

    std::vector<uint8_t> State(int i) const { return CarState(race->players[i].car); }

    std::unique_ptr<trackfix::LoadedTrack> track;
    // The fixture's race, and the race the tests use: a replay viewer is
    // given ownRace and frees it when it leaves.
    std::unique_ptr<RaceSession> ownRace;
    RaceSession* race = nullptr;
    const char* openError = nullptr;
};

float Distance(const FixVec& a, const FixVec& b) {
    return std::hypot((a.x - b.x) / 65536.0f, (a.y - b.y) / 65536.0f, (a.z - b.z) / 65536.0f);
}

TEST_F(MprReplay, RecordedSessionPlaysBackThroughTheFlowWithEverySyncPointPassed) {
    Recorded rec;
    Record(&rec);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<StreamPacket> stream = ParseStream(rec.file);
    int lists = 0, guestLists = 0;
    for (const StreamPacket& p : stream) {
        if (p.kind == MPR_MESSAGE_LIST) ++lists;
        if (p.kind == MPR_MESSAGE_LIST && p.connection == 1) ++guestLists;
    }
    EXPECT_EQ(guestLists, 4) << "at steps 350, 1050, 1750 and 2450";
    EXPECT_GT(lists, guestLists) << "the host's own messages are there too";

    GameView* view = OpenView(kRecorded);
    ASSERT_NE(view, nullptr) << openError;
    EXPECT_TRUE(GameViewFlags.mprPlayback);
    EXPECT_EQ(view->ownCar, nullptr) << "nobody drives a replay";
    ASSERT_EQ(race->playerCount, 2) << "the players come from the join state";
    EXPECT_STREQ(race->players[1].desc.name, "guest");
    EXPECT_EQ(race->players[1].desc.connectionId, 1);
    EXPECT_EQ(race->PlayerById(kGuestId, nullptr)->car->session.playerValue, 0u)
        << "the replay starts from its own session";
    RunTo(kSteps - 1);
    ASSERT_EQ(race->stepCounter, uint32_t(kSteps - 1));
    EXPECT_EQ(race->PlayerById(kGuestId, nullptr)->car->session.playerValue, rec.guestValue)
        << "the guest's messages played from the flow";
    for (int i = 0; i < 2; ++i)
        EXPECT_LT(Distance(race->players[i].car->referencePosition, rec.lastPosition[i]), 0.5f)
            << "car " << i;
    Frame();
    EXPECT_EQ(MprPlayback.mismatches, 0);
    EXPECT_EQ(MprPlayback.checksPassed, 3) << "flow steps 0, 1200 and 2400";
    EXPECT_TRUE(MprPlayback.ended);
    EXPECT_EQ(CurrentGameView, nullptr) << "the view leaves at the replay's end";
    // Nothing outside the view kept the playback's session.
    EXPECT_FALSE(GameViewFlags.mprPlayback);
    EXPECT_FALSE(Session.mprPlayback);
    EXPECT_EQ(Session.connectionCount, 2);
    EXPECT_EQ(ReadFile(kRecorded), rec.file) << "playing leaves the replay as it was";
}

TEST_F(MprReplay, ACarefulSeekBackLandsOnAStraightPlaybacksStatesAFastOneForwardNearIt) {
    Recorded rec;
    Record(&rec);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(OpenView(kRecorded), nullptr) << openError;
    RunTo(1500);
    const std::vector<uint8_t> at1500[2] = {State(0), State(1)};
    RunTo(kSteps - 1);
    const FixVec atEndPlace[2] = {race->players[0].car->referencePosition, race->players[1].car->referencePosition};
    Leave();

    ASSERT_NE(OpenView(kRecorded), nullptr) << openError;
    RunTo(2200);
    // Back, carefully: a restart from the replay's start, then 512 steps a
    // frame with every car simulated.
    {
        carfx::InDataRoot root;  // the restart builds the cars again
        EXPECT_EQ(ReplaySeek(1500, true, true), SEEK_REACHED);
    }
    EXPECT_EQ(race->stepCounter, 0u);
    int frames = 0;
    for (; SeekActive && CurrentGameView && frames < 100; ++frames) Frame();
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(LastSeekResult, SEEK_REACHED);
    ASSERT_EQ(race->stepCounter, 1500u);
    EXPECT_EQ(GamePaused, 1);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(State(i), at1500[i]) << "car " << i;
    // Forward, fast, past the end: clamped to the replay's last step, fast up
    // to 128 steps before it and the rest in one more frame. The cars coasted
    // most of the way: they stand about where a straight playback has them.
    EXPECT_EQ(ReplaySeek(99999, false), SEEK_REACHED);
    for (frames = 0; SeekActive && CurrentGameView && frames < 100; ++frames) {
        EXPECT_EQ(SeekFastMode, frames == 0 ? 0 : 1);
        Frame();
    }
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(SeekFastMode, 0);
    ASSERT_NE(CurrentGameView, nullptr);
    ASSERT_EQ(race->stepCounter, uint32_t(kSteps - 1));
    for (int i = 0; i < 2; ++i)
        EXPECT_LT(Distance(race->players[i].car->referencePosition, atEndPlace[i]), 0.5f) << "car " << i;
    EXPECT_EQ(MprPlayback.mismatches, 0);
}

// A fast seek lets the recorded cars coast from state to state while more
// than 128 steps remain, then simulates them again; a careful one runs
// every car fully, 512 steps a frame with two cars, and lands on the
// states of a straight playback.
TEST_F(MprReplay, AFastSeekLetsTheCarsCoastACarefulOneSimulatesThemAll) {
    Recorded rec;
    Record(&rec);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(OpenView(kRecorded), nullptr) << openError;
    RunTo(2300);
    const std::vector<uint8_t> at2300[2] = {State(0), State(1)};
    Leave();

    struct Case {
        bool careful;
        std::vector<int> steps;  // race steps reached after each frame of the seek
    };
    const Case cases[] = {
        {false, {300 + 1872, 2300}},  // 4096 at most, up to 128 before the target, then the rest
        {true, {812, 1324, 1836, 2300}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.careful ? "careful" : "fast");
        ASSERT_NE(OpenView(kRecorded), nullptr) << openError;
        RunTo(300);
        ASSERT_EQ(ReplaySeek(2300, false, k.careful), SEEK_REACHED);
        std::vector<int> reached;
        bool coasted = false, simulated = true;
        while (SeekActive && CurrentGameView && reached.size() < 10) {
            Frame();
            reached.push_back(int(race->stepCounter));
            // Cars not simulated: not collidable, in simplified physics.
            for (int i = 0; i < 2; ++i) {
                const Car* car = race->players[i].car;
                if (!car->collidable && car->simplified) coasted = true;
                if (!car->collidable) simulated = false;
            }
            if (reached.size() == 1) EXPECT_EQ(SeekFastMode, k.careful ? 0 : 1);
        }
        EXPECT_EQ(reached, k.steps);
        EXPECT_EQ(LastSeekResult, SEEK_REACHED);
        EXPECT_EQ(SeekCareful, 0) << "the seek's end forgets it";
        EXPECT_EQ(MprPlayback.mismatches, 0);
        EXPECT_EQ(coasted, !k.careful);
        if (k.careful) {
            EXPECT_TRUE(simulated);
            for (int i = 0; i < 2; ++i) EXPECT_EQ(State(i), at2300[i]) << "car " << i;
        }
        // Simulated again once the seek ended.
        RunTo(2330);
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(race->players[i].car->collidable) << "car " << i;
        Leave();
    }
}

TEST_F(MprReplay, PausedPlaybackHoldsTheReplayWhereItIs) {
    Recorded rec;
    Record(&rec);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(OpenView(kRecorded), nullptr) << openError;
    RunTo(kSteps - 1);
    const std::vector<uint8_t> atEnd[2] = {State(0), State(1)};
    Leave();
    ASSERT_NE(OpenView(kRecorded), nullptr) << openError;
    RunTo(1100);
    SetGamePaused(true);
    ASSERT_EQ(GamePaused, 1) << "a multiplayer replay may pause";
    const std::vector<uint8_t> held = State(1);
    for (int i = 0; i < 150; ++i) Frame();
    EXPECT_EQ(race->stepCounter, 1100u);
    EXPECT_EQ(State(1), held);
    SetGamePaused(false);
    RunTo(kSteps - 1);
    ASSERT_EQ(race->stepCounter, uint32_t(kSteps - 1));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(State(i), atEnd[i]) << "car " << i;
    EXPECT_EQ(MprPlayback.mismatches, 0);
    EXPECT_EQ(MprPlayback.checksPassed, 3);
}

TEST_F(MprReplay, MovedCarIsCaughtAtTheNextSyncPoint) {
    Recorded rec;
    Record(&rec);
    ASSERT_FALSE(HasFatalFailure());
    Bytes file = rec.file;
    // The guest's last state before the sync point of step 1200, 20 m off.
    const std::vector<StreamPacket> stream = ParseStream(file);
    const StreamPacket* moved = nullptr;
    for (const StreamPacket& p : stream)
        if (p.kind == MPR_POSITION && p.time < 1200 && file[p.at + 4 + 2] == kGuestId) moved = &p;
    ASSERT_NE(moved, nullptr);
    ASSERT_GT(moved->time, 1200 - 30);
    int32_t x;
    std::memcpy(&x, &file[moved->at + 4 + 12], 4);
    x += 20 * 65536;
    std::memcpy(&file[moved->at + 4 + 12], &x, 4);
    WriteFile(kPlayed, file);
    ASSERT_NE(OpenView(kPlayed), nullptr) << openError;
    RunTo(kSteps);
    ASSERT_NE(CurrentGameView, nullptr) << "a failed sync point holds the view";
    EXPECT_TRUE(MprPlayback.outOfSync);
    EXPECT_TRUE(MprPlayback.halted);
    EXPECT_EQ(MprPlayback.mismatches, 1);
    EXPECT_EQ(MprPlayback.checksPassed, 1);
    ASSERT_NE(MprPlayback.message, nullptr);
    EXPECT_STREQ(MprPlayback.message, "replay OOS error");
    EXPECT_EQ(race->stepCounter, 1200u);
    const std::vector<uint8_t> held = State(1);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(State(1), held);
    EXPECT_EQ(race->stepCounter, 1200u);
    EXPECT_EQ(ReplaySeek(1500, false), SEEK_HALTED);
}

// A damage of the stream, and the first flow step it spoils.
struct StreamDamage {
    const char* name;
    uint8_t kind;  // the packet damaged: the first of this kind from flow step 1000 on
    std::function<void(Bytes&, const StreamPacket&)> damage;
    const char* message;
};

TEST_F(MprReplay, DamagedStreamStopsThePlaybackAtItsStepWithItsMessage) {
    Recorded rec;
    Record(&rec);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<StreamPacket> stream = ParseStream(rec.file);
    const StreamDamage cases[] = {
        {"cut inside a packet", MPR_POSITION, [](Bytes& b, const StreamPacket& p) { b.resize(p.at + 9); },
         "Unexpected end of file"},
        {"unknown kind", MPR_POSITION, [](Bytes& b, const StreamPacket& p) { b[p.at + 2] = 200; },
         "Unknown MPR packet"},
        {"message list of no bytes", MPR_MESSAGE_LIST,
         [](Bytes& b, const StreamPacket& p) { b[p.at + 4] = b[p.at + 5] = 0; }, "Corrupted file"},
        {"message list longer than 256", MPR_MESSAGE_LIST,
         [](Bytes& b, const StreamPacket& p) { b[p.at + 5] = 2; }, "Corrupted file"},
        {"connection id of no connection", MPR_POSITION,
         [](Bytes& b, const StreamPacket& p) { b[p.at + 3] = 60; }, "Corrupted file"},
        {"a message the check table refuses", MPR_MESSAGE_LIST,
         [](Bytes& b, const StreamPacket& p) { b[p.at + 6 + 1] = 3; }, "Replay packet refused"},
    };
    for (const StreamDamage& c : cases) {
        SCOPED_TRACE(c.name);
        const StreamPacket* hit = nullptr;
        for (const StreamPacket& p : stream)
            if (!hit && p.kind == c.kind && p.time >= 1000) hit = &p;
        ASSERT_NE(hit, nullptr);
        Bytes file = rec.file;
        c.damage(file, *hit);
        WriteFile(kPlayed, file);
        ASSERT_NE(OpenView(kPlayed), nullptr) << openError;
        RunTo(kSteps);
        ASSERT_NE(CurrentGameView, nullptr);
        EXPECT_TRUE(MprPlayback.halted);
        EXPECT_FALSE(MprPlayback.outOfSync);
        ASSERT_NE(MprPlayback.message, nullptr);
        EXPECT_STREQ(MprPlayback.message, c.message);
        EXPECT_EQ(race->stepCounter, hit->time) << "the steps before it were played, it was not";
        EXPECT_EQ(race->PlayerById(kGuestId, nullptr)->car->session.playerValue,
                  hit->time > 1050 ? 1050u : 350u);
        Leave();
        EXPECT_FALSE(GameViewFlags.mprPlayback);
        EXPECT_FALSE(Session.mprPlayback);
        EXPECT_EQ(Session.connectionCount, 2);
        EXPECT_EQ(ReadFile(kPlayed), file);
    }
}

// A damage of the header or join state: the replay is refused at opening.
struct OpenDamage {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* message;
};

TEST_F(MprReplay, DamagedHeaderOrJoinStateIsRefusedAndChangesNothing) {
    Recorded rec;
    Record(&rec);
    ASSERT_FALSE(HasFatalFailure());
    constexpr size_t kJoin = MPR_RACE_INFO_OFFSET + sizeof(MprRaceInfo);
    const OpenDamage cases[] = {
        {"later format", [](Bytes& b) { b[8] = 21; }, "Replay was made with a later version"},
        {"obsolete format", [](Bytes& b) { b[8] = 13; }, "Obsolete replay"},
        {"older format on a later track",
         [](Bytes& b) {
             b[8] = 19;
             std::memcpy(&b[MPR_RACE_INFO_OFFSET + offsetof(MprRaceInfo, trackName)], "othertrack", 11);
         },
         "Obsolete replay"},
        {"older file version", [](Bytes& b) { b[7] = 4; }, "Obsolete replay"},
        {"cut in the race information", [](Bytes& b) { b.resize(1000); }, "Unexpected end of file"},
        {"cut in the join state", [](Bytes& b) { b.resize(kJoin + 30); }, "Unexpected end of file"},
        {"join packet of 3 bytes", [](Bytes& b) { b[kJoin] = 3; }, "Corrupted file"},
        {"player name without its end", [](Bytes& b) { std::memset(&b[kJoin + 1 + 4], 'x', 32); },
         "Corrupted file"},
        {"car choice of no player", [](Bytes& b) { b[kJoin + 1 + 68 + 1 + 1] = 9; }, "Corrupted file"},
        {"a join packet the check table refuses", [](Bytes& b) { b[kJoin + 1] = 83; },
         "Replay packet refused"},
    };
    for (const OpenDamage& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = rec.file;
        c.damage(file);
        WriteFile(kPlayed, file);
        EXPECT_EQ(OpenView(kPlayed), nullptr);
        ASSERT_NE(openError, nullptr);
        EXPECT_STREQ(openError, c.message);
        EXPECT_EQ(race->playerCount, 0);
        EXPECT_FALSE(GameViewFlags.mprPlayback);
        EXPECT_FALSE(Session.mprPlayback);
        EXPECT_EQ(Session.connectionCount, 2);
        EXPECT_FALSE(MprPlayback.playing);
    }
}

TEST_F(MprReplay, ReplayWhoseRecordingWasNotEndedIsMeasuredAndSeeksWithinWhatItHolds) {
    Recorded rec;
    Record(&rec);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<StreamPacket> stream = ParseStream(rec.file);
    // Cut after the last packet before step 2000; the header's length and
    // results as they are while recording.
    const StreamPacket* cut = nullptr;
    uint32_t lastTime = 0;
    for (const StreamPacket& p : stream) {
        if (!cut && p.time >= 2000) cut = &p;
        if (!cut) lastTime = p.time;
    }
    ASSERT_NE(cut, nullptr);
    Bytes file(rec.file.begin(), rec.file.begin() + cut->at);
    std::memset(&file[MPR_RACE_INFO_OFFSET + offsetof(MprRaceInfo, replayLength)], 0, 4);
    WriteFile(kPlayed, file);
    ASSERT_NE(OpenView(kPlayed), nullptr) << openError;
    // The last step is not known to be whole: no head of a later one follows.
    EXPECT_EQ(MprPlayback.replayLength, lastTime - 1);
    EXPECT_EQ(ReplaySeek(99999, false), SEEK_REACHED);
    for (int f = 0; SeekActive && CurrentGameView && f < 100; ++f) Frame();
    ASSERT_NE(CurrentGameView, nullptr);
    EXPECT_EQ(race->stepCounter, lastTime - 1) << "clamped to what the replay holds";
    EXPECT_EQ(MprPlayback.mismatches, 0);
    Frame();
    Frame();
    EXPECT_EQ(race->stepCounter, lastTime);
    EXPECT_TRUE(MprPlayback.halted);
    EXPECT_STREQ(MprPlayback.message, "Unexpected end of file");
}

TEST_F(MprReplay, OlderFormatWithSmallerResultsPlaysTheSame) {
    Recorded rec;
    Record(&rec);
    ASSERT_FALSE(HasFatalFailure());
    // Format 17: result records of 64 bytes and 64 skin entries.
    const Bytes& b = rec.file;
    constexpr size_t kResults = MPR_RACE_INFO_OFFSET + offsetof(MprRaceInfo, results);
    constexpr size_t kSkins = MPR_RACE_INFO_OFFSET + offsetof(MprRaceInfo, skins);
    Bytes old(b.begin(), b.begin() + kResults);
    old.insert(old.end(), b.begin() + kResults, b.begin() + kResults + 40 * 64);
    old.insert(old.end(), b.begin() + kSkins, b.begin() + kSkins + 64 * 20);
    old.insert(old.end(), b.begin() + MPR_RACE_INFO_OFFSET + sizeof(MprRaceInfo), b.end());
    old[8] = 17;
    WriteFile(kPlayed, old);
    ReplayInfo info;
    EXPECT_EQ(ReadMprInfo(kPlayed, &info), nullptr);
    EXPECT_STREQ(info.trackName, "velkorring");
    EXPECT_EQ(info.playerCount, 2);
    {
        // On a track after the first, an older format is obsolete.
        Bytes other = old;
        std::memcpy(&other[MPR_RACE_INFO_OFFSET + offsetof(MprRaceInfo, trackName)], "othertrack", 11);
        WriteFile("other.mpr", other);
        ReplayInfo refused;
        EXPECT_STREQ(ReadMprInfo("other.mpr", &refused), "Obsolete replay");
        EXPECT_EQ(refused.resultCode, REPLAY_INFO_OBSOLETE);
    }
    ASSERT_NE(OpenView(kPlayed), nullptr) << openError;
    EXPECT_EQ(race->playerCount, 2);
    RunTo(kSteps);
    EXPECT_EQ(CurrentGameView, nullptr);
    EXPECT_TRUE(MprPlayback.ended);
    EXPECT_EQ(MprPlayback.checksPassed, 3);
    EXPECT_EQ(MprPlayback.mismatches, 0);
}

TEST_F(MprReplay, OldPhysicsReplayCollidesWithSolidShapesAloneUntilTheViewLeaves) {
    // The single-player recording the session made alongside, its format
    // made older.
    Recorded rec;
    Record(&rec);
    ASSERT_FALSE(HasFatalFailure());
    Bytes spr = ReadFile("data/spr/temp_spr.spr");
    ASSERT_GT(spr.size(), size_t(SPR_RECORDS_OFFSET));
    ShapeMeshObject shape;
    shape.groupFlags = SHAPE_SOLID;
    EXPECT_EQ(ColliderMask, COLLIDER_MASK_CURRENT);
    EXPECT_FALSE(shape.IsStaticCollider());
    for (const uint8_t format : {uint8_t(14), uint8_t(15)}) {
        SCOPED_TRACE(int(format));
        // Formats before 18 hold three more words per player before the
        // player records.
        Bytes old = spr;
        old.insert(old.begin() + SPR_RECORDS_OFFSET, 2 * 12, 0);
        old[8] = format;
        WriteFile("old.spr", old);
        FreshRace();
        AddPlayers();
        const char* why = OpenSprPlayback("old.spr");
        ASSERT_EQ(why, nullptr) << why;
        EXPECT_EQ(PhysicsVersion, format);
        EXPECT_EQ(ColliderMask, format < 15 ? COLLIDER_MASK_OLD : COLLIDER_MASK_CURRENT);
        EXPECT_EQ(shape.IsStaticCollider(), format < 15);
        StopSprRecording();  // what the view's leaving does
        EXPECT_EQ(PhysicsVersion, 19);
        EXPECT_EQ(ColliderMask, COLLIDER_MASK_CURRENT);
        EXPECT_FALSE(shape.IsStaticCollider());
    }
    shape.FreeData();
}

}  // namespace
