// The program clocks and the frame pacing under a test clock: the pacing's
// sleeps move the test clock, so every frame's timing is exact.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "base/cmdline.h"
#include "base/options.h"
#include "base/services.h"
#include "platform/clock.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"

namespace {

std::vector<uint32_t> g_sleeps;

void TestSleep(uint32_t ms) {
    g_sleeps.push_back(ms);
    plat::AdvanceTestClock(ms);
}

class Clocks : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetTestClock(true, 100000);
        SetLoopSleepFunction(TestSleep);
        ResetMainLoop();
        ResetMessageLists();
        Options = OptionValues{};
        DedicatedMode = 0;
        StartMode = START_NORMAL;
        g_sleeps.clear();
        StartProgramClocks();
    }
    void TearDown() override {
        SetLoopSleepFunction(nullptr);
        plat::SetTestClock(false);
        DedicatedMode = 0;
        StartMode = START_NORMAL;
    }
    // A frame whose own work took workMs before the clocks are read.
    void Frame(uint32_t workMs) {
        plat::AdvanceTestClock(workMs);
        UpdateFrameClocks();
    }
    // Frames that take workMs each with no pacing at all.
    void Unpaced() {
        RaceViewActive = true;
        Options.gameLimitFps = 0;
        Options.minSleep = 0;
    }
};

bool Shown(const char* text) {
    for (const MessageLine& line : MessageLines)
        if (std::strcmp(line.text, text) == 0) return true;
    return false;
}

}  // namespace

TEST_F(Clocks, MaxFpsPacesRaceFramesAndTheFrontEndHasItsFloor) {
    // In a race with "Max FPS " 100 the frames come every 10 ms on average,
    // whatever the work took.
    RaceViewActive = true;
    Options.maxFps = 100;
    const uint32_t start = plat::TimeMs();
    const uint32_t work[] = {3, 7, 1, 9, 4, 6, 2, 8, 5, 3};
    for (int round = 0; round < 10; ++round)
        for (uint32_t w : work) Frame(w);
    EXPECT_NEAR(static_cast<double>(plat::TimeMs() - start) / 100.0, 10.0, 0.1);
    for (uint32_t s : g_sleeps) EXPECT_LE(s, 11u);

    // In the front end frames last at least 25 ms: at most 40 a second.
    RaceViewActive = false;
    const uint32_t frontStart = plat::TimeMs();
    for (int i = 0; i < 40; ++i) Frame(2);
    EXPECT_GE(plat::TimeMs() - frontStart, 1000u);
    EXPECT_LE(plat::TimeMs() - frontStart, 1010u);
}

TEST_F(Clocks, LongFrameIsBoundedAndReported) {
    struct Case {
        int dedicated;
        uint32_t bound;
    };
    for (const Case c : {Case{0, 30000}, Case{2, 6000}}) {
        SCOPED_TRACE(c.dedicated);
        SetUp();
        Unpaced();
        DedicatedMode = c.dedicated;
        SimSpeedFactor = 1.25f;
        const uint32_t real = RealTimeMs;
        Frame(45000);
        EXPECT_EQ(FrameTimeMs, c.bound);
        EXPECT_EQ(RealTimeMs - real, c.bound);
        EXPECT_EQ(ProgramTimeMs, static_cast<uint32_t>(c.bound * 1.25));
        EXPECT_TRUE(Shown(" LOCAL^1 : TIMER BOUNDED"));
        ResetMessageLists();
        Frame(20);  // an ordinary frame again
        EXPECT_EQ(FrameTimeMs, 20u);
        EXPECT_FALSE(Shown(" LOCAL^1 : TIMER BOUNDED"));
    }
}

TEST_F(Clocks, SlowMotionCarriesTheFractionSoTheSumStaysExact) {
    Unpaced();
    SimSpeedFactor = 0.5f;
    std::vector<int32_t> scaled;
    for (int i = 0; i < 8; ++i) {
        Frame(15);
        scaled.push_back(ScaledFrameTimeMs);
    }
    EXPECT_EQ(scaled, (std::vector<int32_t>{8, 7, 8, 7, 8, 7, 8, 7}));
    EXPECT_EQ(ProgramTimeMs, 60u);

    // A frame above 2 s drops a fast speed factor back to normal.
    SimSpeedFactor = 4.0f;
    Frame(2500);
    EXPECT_EQ(SimSpeedFactor, 1.0f);
    EXPECT_EQ(ScaledFrameTimeMs, 2500);
}

TEST_F(Clocks, ClockTrimAddsOrDropsMillisecondsEvenlyAndIsClampedToItsTable) {
    struct Case {
        int32_t trim;
        int32_t perTenSeconds;  // the change over 10 s of 10 ms frames
    };
    const Case cases[] = {{-5, -10}, {3, 6}, {50, 100}, {80, 100}, {-2147483647 - 1, -100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trim);
        SetUp();
        Unpaced();
        Frame(10);  // the first slot change of a trim counts as one
        ClockTrim = c.trim;
        Frame(10);
        const uint32_t program = ProgramTimeMs;
        for (int i = 0; i < 1000; ++i) Frame(10);
        EXPECT_NEAR(static_cast<double>(static_cast<int32_t>(ProgramTimeMs - program) - 10000),
                    c.perTenSeconds, 1.0);
    }
}

TEST_F(Clocks, HeldClockReplayCheckAndBackwardsClock) {
    Unpaced();
    ClockHold = true;
    for (int i = 0; i < 5; ++i) Frame(16);
    EXPECT_EQ(ProgramTimeMs, 0u);
    EXPECT_EQ(RealTimeMs, 80u);
    ClockHold = false;

    // The replay check mode advances by 1000 ms times the speed factor.
    StartMode = START_CHECK_REPLAY;
    SimSpeedFactor = 2.0f;
    Frame(3);
    EXPECT_EQ(ScaledFrameTimeMs, 2000);
    StartMode = START_NORMAL;
    SimSpeedFactor = 1.0f;

    // A clock that goes back gives a frame time of 0.
    plat::SetTestClock(true, 50);
    UpdateFrameClocks();
    EXPECT_EQ(FrameTimeMs, 0u);
}

TEST_F(Clocks, TrimTableAndSharedRandomStep) {
    EXPECT_EQ(ClockTrimPeriods[0], 5000u);
    EXPECT_EQ(ClockTrimPeriods[2], 1667u);
    EXPECT_EQ(ClockTrimPeriods[5], 833u);
    EXPECT_EQ(ClockTrimPeriods[49], 100u);
    SharedRandom = 65535;
    EXPECT_EQ(NextSharedRandom(), 65532);  // 5 x 65535 + 1 mod 65536
}
