// Replays through the front end: a race saved by the session plays back in
// sync when it is chosen on the replays screen; the replays screen's
// descriptions, rename and delete; a replay that cannot be read is refused
// and the menu comes back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/filelist.h"
#include "frontend_fixture.h"
#include "race/hotlap.h"
#include "race/spreplay.h"
#include "screens/replays.h"
#include "support/testutil.h"

namespace {

using frontfix::FrontEnd;
using testutil::FindButton;
using testutil::FrameText;

std::vector<std::string> SavedReplays() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator("data/spr"))
        if (e.path().extension() == ".spr" && e.path().stem() != "temp_spr") names.push_back(e.path().stem().string());
    return names;
}

class FrontEndReplay : public FrontEnd {
protected:
    // The program started up to its idle entry screen, then the replays
    // screen opened from it.
    void StartAtTheReplaysScreen() {
        StartProgram();
        ASSERT_TRUE(FramesUntil([] { return EntryScreenIsIdle(); }, 2000));
        ui.Frame();
        ASSERT_TRUE(Click("Replays"));
        ASSERT_NE(CurrentReplaysScreen, nullptr);
        ui.Frame();
    }
    // A race of computer drivers set up by the autoexec script, raced for
    // 40 s and left: the session's replay is saved under its own name.
    void RaceAndSave() {
        Options.welcomeU = 0;
        Options.sprAutoSave = 2;
        testutil::WriteText("data/script/autoexec.vkr", "/sp\n/laps 2\n/ai\n/ai\n/ready\n");
        StartProgram();
        ASSERT_TRUE(FramesUntil([] { return CurrentGameView != nullptr; }, 2000));
        ASSERT_TRUE(FramesUntil([] { return CurrentRace->stepCounter >= 4000; }, 4000, 100));
        EndRace();
        ui.Frame();
        ASSERT_TRUE(Click("back"));
        ASSERT_TRUE(FramesUntil([] { return CurrentSetup == nullptr && EntryScreenIsIdle(); }, 20));
        ASSERT_EQ(SavedReplays().size(), 1u);
        ui.Frame();
    }
};

TEST_F(FrontEndReplay, ASavedRaceChosenOnTheReplaysScreenPlaysBackInSync) {
    RaceAndSave();
    const std::string name = SavedReplays()[0];
    ASSERT_TRUE(Click("Replays"));
    ASSERT_NE(CurrentReplaysScreen, nullptr);
    FrameText text;
    ui.Frame();
    // The last replay (the one just saved) is chosen and described.
    EXPECT_TRUE(text.Has(name)) << text.All();
    EXPECT_TRUE(text.Has("velkorring")) << text.All();
    EXPECT_TRUE(text.Has("Single Player (2)")) << text.All();
    ASSERT_NE(FindButton("play"), nullptr);
    ASSERT_TRUE(Click("play"));
    ASSERT_TRUE(FramesUntil([] { return CurrentGameView != nullptr; }, 500)) << "the entry screen plays it";
    EXPECT_EQ(GameMode, GAME_REPLAY);
    EXPECT_TRUE(SprPlayback.playing);
    ASSERT_TRUE(FramesUntil([] { return !CurrentGameView || SprPlayback.checksPassed >= 10; }, 4000, 100));
    EXPECT_GE(SprPlayback.checksPassed, 10);
    EXPECT_EQ(SprPlayback.mismatches, 0);
    EXPECT_FALSE(SprPlayback.outOfSync);
    // Escape leaves the replay: the menu is back.
    EndRace();
    ui.Frame();
    ui.Frame();
    EXPECT_TRUE(EntryScreenIsIdle());
    EXPECT_NE(FindButton("Single Player"), nullptr);
}

// The generated hot lap carries in its player record all that its playback
// needs (the driver's aids): chosen on the replays screen it plays in sync
// to its end, as the hot-lap check drives it.
TEST_F(FrontEndReplay, TheGeneratedHotLapPlaysToItsEndFromTheReplaysScreen) {
    Options.welcomeU = 0;
    const std::string file = std::string(HOT_LAP_REPLAY_NAME) + ".spr";
    std::filesystem::copy_file(std::filesystem::path(testutil::DataRoot()) / "data/spr" / file, "data/spr/" + file);
    ASSERT_NO_FATAL_FAILURE(StartAtTheReplaysScreen());
    ASSERT_TRUE(Click(HOT_LAP_REPLAY_NAME)) << testutil::AllButtons();
    ui.Frame();
    ASSERT_TRUE(Click("play"));
    ASSERT_TRUE(FramesUntil([] { return CurrentGameView != nullptr; }, 500));
    ASSERT_EQ(GameMode, GAME_REPLAY);
    // Seconds a frame: the lap from the grid and the timed lap are minutes.
    ASSERT_TRUE(FramesUntil([] { return !CurrentGameView || SprPlayback.ended || SprPlayback.outOfSync; }, 600, 1000));
    EXPECT_TRUE(SprPlayback.ended) << "stopped at step " << (CurrentRace ? CurrentRace->stepCounter : 0);
    EXPECT_FALSE(SprPlayback.outOfSync);
    EXPECT_EQ(SprPlayback.mismatches, 0);
    // A check every 256 steps over both laps (more than 4 minutes).
    EXPECT_GT(SprPlayback.checksPassed, 90);
}

TEST_F(FrontEndReplay, TheReplaysScreenRenamesDeletesAndRefusesANameInUse) {
    Options.welcomeU = 0;
    // Two replays that are only files: the readers tell what they are.
    testutil::WriteText("data/spr/first.spr", "VKRSPR broken");
    testutil::WriteText("data/spr/second.spr", "not a replay");
    testutil::WriteText("data/mpr/first.mpr", "VKRMPR broken");
    std::filesystem::create_directories("data/mpr");
    testutil::WriteText("data/mpr/first.mpr", "VKRMPR broken");
    ASSERT_NO_FATAL_FAILURE(StartAtTheReplaysScreen());
    // By name: first (SPR), first (MPR), second; the same name twice, told
    // apart by its kind.
    ASSERT_TRUE(Click("name"));
    ui.Frame();
    ASSERT_EQ(CurrentReplaysScreen->files.count, 3);
    EXPECT_NE(FindButton("MPR"), nullptr);
    FrameText text;
    ASSERT_TRUE(Click("second"));
    ui.Frame();
    ASSERT_EQ(CurrentReplaysScreen->selected >= 0, true);
    EXPECT_STREQ(CurrentReplaysScreen->files.entries[CurrentReplaysScreen->selected].name, "second");
    EXPECT_TRUE(text.Has("second")) << "the reader's error names the file:\n" << text.All();
    // Rename onto a name in use: refused, the list as it was.
    ASSERT_TRUE(Click("Rename"));
    ui.Frame();
    testutil::TypeChars(std::string(6, '\b'));
    testutil::TypeChars("first");
    testutil::PressKey(13);
    ui.Frame();
    ui.Frame();
    EXPECT_TRUE(text.Has("Name is already used")) << text.All();
    EXPECT_TRUE(std::filesystem::exists("data/spr/second.spr"));
    EXPECT_EQ(CurrentReplaysScreen->files.count, 3);
    testutil::PressKey(13);  // the message goes
    ui.Frame();
    ui.Frame();
    // A free name is taken.
    ASSERT_TRUE(Click("Rename"));
    ui.Frame();
    testutil::TypeChars(std::string(6, '\b'));
    testutil::TypeChars("third");
    testutil::PressKey(13);
    ui.Frame();
    ui.Frame();
    EXPECT_TRUE(std::filesystem::exists("data/spr/third.spr"));
    EXPECT_FALSE(std::filesystem::exists("data/spr/second.spr"));
    EXPECT_STREQ(LastReplayName(), "third");
    // Delete asks first.
    ui.Frame();
    ASSERT_TRUE(Click("Delete"));
    ui.Frame();
    ASSERT_TRUE(Click("yes"));
    ui.Frame();
    EXPECT_FALSE(std::filesystem::exists("data/spr/third.spr"));
    EXPECT_EQ(CurrentReplaysScreen->files.count, 2);
    // Playing a replay that cannot be read brings the menu back.
    ASSERT_TRUE(Click("first"));
    ui.Frame();
    ASSERT_TRUE(Click("play"));
    ASSERT_TRUE(FramesUntil([] { return EntryScreenIsIdle(); }, 20));
    EXPECT_EQ(CurrentGameView, nullptr);
    ui.Frame();
    EXPECT_NE(FindButton("Replays"), nullptr);
}

}  // namespace
