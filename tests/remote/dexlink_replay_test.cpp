// Replay requests of a program over a real connection: a race of this test
// process is recorded, then played in the game view; the program seeks the
// replay playing, asks the front end to open another one, and gets an
// error code for every request that cannot be done.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/cmdline.h"
#include "dexlink_fixture.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/spreplay.h"
#include "race/view_race_fixture.h"
#include "shell/handover.h"

namespace {

using dlc::Packet;

constexpr uint8_t DLP_RIP = 48, TINY_RIP = 22;
constexpr uint32_t kRecordedSteps = 700;
constexpr const char* kReplay = "data/spr/temp_spr.spr";

// A DL_RIP request (80 bytes).
std::vector<uint8_t> ReplayRequest(uint8_t reqI, const std::string& name, uint32_t cTime, uint8_t paused = 0,
                                   uint8_t mpr = 0) {
    return dlc::ReplayPacket(reqI, name, cTime, paused, 0, mpr);
}

class DexlinkReplay : public viewfix::ViewRace, public dlfix::Link {
protected:
    void SetUp() override {
        viewfix::ViewRace::SetUp();
        ASSERT_TRUE(Open());
        EntryScreenActive = false;
        HandOverType = 0;
    }
    void TearDown() override {
        EntryScreenActive = false;
        HandOverType = 0;
        Shut();
        viewfix::ViewRace::TearDown();
    }
    GameView* Drivers(const char* replay = nullptr) {
        return StartView({{"AI 1", PLAYER_LOCAL_AI}, {"AI 2", PLAYER_LOCAL_AI}}, replay);
    }
    // Records a short race of two computer drivers into kReplay.
    void Record() {
        ASSERT_NE(Drivers(), nullptr);
        while (CurrentGameView && race->stepCounter < kRecordedSteps) viewfix::ViewRace::Frame();
        ASSERT_TRUE(SprRecording());
        Leave();
        ASSERT_FALSE(SprRecording());
    }
    static void Leave() {
        GameView::RequestLeave();
        CurrentGameView->Frame();
    }
    // Frames of the view and the server until the program has the answer.
    bool Answer(dlc::Client& c, uint8_t reqI, Packet* out) {
        for (int f = 0; f < 300; ++f) {
            if (CurrentGameView) viewfix::ViewRace::Frame();
            dlfix::Link::Frame();
            if (c.WaitFor([reqI](const Packet& p) { return p.Type() == DLP_RIP && p.ReqI() == reqI; }, 1,
                          out))
                return true;
        }
        return false;
    }
};

TEST_F(DexlinkReplay, TheReplayPlayingSeeksAndTellsItsTimeLengthAndName) {
    Record();
    ASSERT_FALSE(HasFatalFailure());
    dlc::Client c;
    ASSERT_GE(Connect(c), 0);
    ASSERT_NE(Drivers(kReplay), nullptr);
    for (int f = 0; f < 50; ++f) viewfix::ViewRace::Frame();
    c.inbox.clear();

    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(TINY_RIP, 2)));
    Packet r;
    ASSERT_TRUE(Answer(c, 2, &r));
    EXPECT_EQ(r.Size(), 80);
    EXPECT_EQ(r.U8(3), 0);
    EXPECT_EQ(r.U8(4), 0) << "a single-player replay";
    EXPECT_GE(r.U32(8), 50u);
    EXPECT_EQ(r.U32(12), SprReplayLength());
    EXPECT_GE(r.U32(12), kRecordedSteps);
    EXPECT_EQ(r.Text(16, 64), "temp_spr");

    // No name is the replay playing: a seek, answered once it is there.
    ASSERT_TRUE(c.SendRaw(ReplayRequest(3, "", 400, 1)));
    ASSERT_TRUE(Answer(c, 3, &r));
    EXPECT_EQ(r.U8(3), 0) << "done";
    EXPECT_EQ(r.U32(8), 400u);
    EXPECT_EQ(r.U8(5), 1) << "paused as asked";
    EXPECT_EQ(race->stepCounter, uint32_t(CurrentGameView->startStep) + 400);
    // Its own name: the same replay; there already.
    ASSERT_TRUE(c.SendRaw(ReplayRequest(4, "temp_spr", 400, 1)));
    ASSERT_TRUE(Answer(c, 4, &r));
    EXPECT_EQ(r.U8(3), 1) << "already at the destination";

    // Answered at once with their error codes.
    struct Case {
        std::vector<uint8_t> request;
        uint8_t error;
    };
    std::vector<uint8_t> spare = ReplayRequest(5, "", 10);
    spare[7] = 1;
    std::vector<uint8_t> unended = ReplayRequest(5, "", 10);
    std::memset(unended.data() + 16, 'a', 64);
    const Case cases[] = {
        {ReplayRequest(5, "temp_spr", SprReplayLength() + 1), 8},  // beyond the end
        {ReplayRequest(5, "", 10, 2), 5},                          // Paused above 1
        {ReplayRequest(5, "", 10, 0, 2), 5},                       // MPR above 1
        {spare, 5},
        {unended, 5},
        {ReplayRequest(5, "../temp_spr", 10), 5},  // a name with a folder
        {ReplayRequest(5, "other", 10), 3},        // another replay while this one plays
    };
    for (const Case& k : cases) {
        c.inbox.clear();
        ASSERT_TRUE(c.SendRaw(k.request));
        ASSERT_TRUE(Answer(c, 5, &r));
        EXPECT_EQ(r.U8(3), k.error);
    }
    EXPECT_EQ(HandOverType, 0) << "nothing was handed to the front end";

    // A seek that the game view does not live to finish.
    ASSERT_TRUE(c.SendRaw(ReplayRequest(6, "", 30)));
    dlfix::Link::Frame();
    ASSERT_TRUE(SeekActive);
    Leave();
    ASSERT_TRUE(Answer(c, 6, &r));
    EXPECT_EQ(r.U8(3), 10) << "the game view was closed";
    // No replay at all.
    ASSERT_TRUE(c.SendRaw(ReplayRequest(7, "", 0)));
    ASSERT_TRUE(Answer(c, 7, &r));
    EXPECT_EQ(r.U8(3), 4);
}

TEST_F(DexlinkReplay, AnotherReplayIsHandedToTheFrontEndAndSeeksOnceItPlays) {
    Record();
    ASSERT_FALSE(HasFatalFailure());
    dlc::Client c;
    ASSERT_GE(Connect(c), 0);
    EntryScreenActive = true;  // the entry screen is in front and idle
    Packet r;
    ASSERT_TRUE(c.SendRaw(ReplayRequest(2, "missing", 0)));
    ASSERT_TRUE(Answer(c, 2, &r));
    EXPECT_EQ(r.U8(3), 6) << "could not open the file";
    ASSERT_TRUE(c.SendRaw(ReplayRequest(3, "temp_spr", 99999)));
    ASSERT_TRUE(Answer(c, 3, &r));
    EXPECT_EQ(r.U8(3), 8) << "beyond its end";

    ASSERT_TRUE(c.SendRaw(ReplayRequest(4, "temp_spr", 250, 1)));
    for (int f = 0; f < 5; ++f) dlfix::Link::Frame();
    EXPECT_EQ(HandOverType, FILE_TYPE_SPR);
    EXPECT_STREQ(HandOverName, "temp_spr");
    EXPECT_TRUE(c.inbox.empty() || !c.WaitFor([](const Packet& p) { return p.Type() == DLP_RIP; }, 1))
        << "waits for the front end";
    // The front end takes it and plays it.
    HandOverType = 0;
    EntryScreenActive = false;
    ASSERT_NE(Drivers(kReplay), nullptr);
    ASSERT_TRUE(Answer(c, 4, &r));
    EXPECT_EQ(r.U8(3), 0);
    EXPECT_EQ(r.U32(8), 250u);
    EXPECT_EQ(r.Text(16, 64), "temp_spr");
    EXPECT_EQ(race->stepCounter, uint32_t(CurrentGameView->startStep) + 250);
    Leave();

    // Taken, but the front end went back to its menu without playing it.
    EntryScreenActive = true;
    ASSERT_TRUE(c.SendRaw(ReplayRequest(5, "temp_spr", 10)));
    for (int f = 0; f < 3; ++f) dlfix::Link::Frame();
    ASSERT_EQ(HandOverType, FILE_TYPE_SPR);
    HandOverType = 0;
    ASSERT_TRUE(Answer(c, 5, &r));
    EXPECT_EQ(r.U8(3), 9) << "no game view";
}

}  // namespace
