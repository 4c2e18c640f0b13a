// A host in this process, on its real sockets on 127.0.0.1 and a test
// clock, and a guest that joins it over its own sockets and leaves, again
// and again. The host's clock moves 10 ms a frame, so that the queue's
// pause between admissions and the flood window pass without waiting; the
// host keeps no descriptor, thread or heap memory of a guest that left,
// and gives UCIDs out again only once 64 others came after them.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/options.h"
#include "net/connections.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/hostjoin.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "net_fixture.h"
#include "platform/clock.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/mainloop.h"
#include "support/joinguest.h"
#include "support/testutil.h"
#include "world/track_fixture.h"
#include "world/world.h"

namespace {

constexpr uint32_t kFrameMs = 10;

int OpenDescriptors() {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec); !ec && it != std::filesystem::end(it);
         it.increment(ec))
        ++n;
    return n;
}

int Threads() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    int n = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Threads: %d", &n) == 1) break;
    std::fclose(f);
    return n;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

class JoinCycles : public ::testing::Test {
protected:
    void SetUp() override {
        InitNetLock();
        netfix::ResetNet();
        track = std::make_unique<trackfix::LoadedTrack>("velkorring", "VE", 1);
        ASSERT_TRUE(track->opened);
        CurrentWorld = track->world;
        race = std::make_unique<RaceSession>();
        race->Reset();
        CurrentRace = race.get();
        saved = Options;
        port = testutil::FreePort();
        ASSERT_NE(port, 0);
        std::snprintf(Options.gamePort, sizeof Options.gamePort, "%u", unsigned(port));
        Options.gameIp[0] = 0;
        Options.gamePass[0] = Options.gameAdmin[0] = 0;
        Options.connToMaster = 0;
        Options.maxConns = 8;
        Options.adminSlots = 0;
        std::snprintf(Options.gameName, sizeof Options.gameName, "Cycle Host");
        ProgramTimeMs = 0;
        clock = 1000;
        plat::SetTestClock(true, clock);
        ResetLocalSession();
        SetSessionRules(0xFFFFF, 0);
        ASSERT_TRUE(NetInit(1, nullptr));
        LocalIsServer = 1;
        ResetSession(1, 0);
        Session.stepLead = FLOW_STEP_LEAD;
        Session.maxCars = 8;
        SetSessionTrack("velkorring", 1, 0, 0);
        SetMultiplayerState(true);
        FlushOutgoingBundle();
        GameMode = GAME_SETUP;
    }
    void TearDown() override {
        NetReset();
        netfix::ResetNet();
        ResetLocalSession();
        race->FreePlayerObjects();
        CurrentRace = nullptr;
        CurrentWorld = nullptr;
        Options = saved;
        plat::SetTestClock(false);
    }

    // One frame of the host: its clock on by a frame, the sockets read and
    // the bundle sent, the steps that are due played.
    void HostFrame() {
        clock += kFrameMs;
        ProgramTimeMs += kFrameMs;
        plat::SetTestClock(true, clock);
        UpdateNetTime();
        NetFrameUpdate();
        while (int64_t(ProcessedSteps()) < int64_t(NetworkTime()) - PlayoutDelaySteps() && HasUnprocessedSteps())
            NetStep();
    }
    bool HostFramesUntil(const std::function<bool()>& done, int most) {
        for (int i = 0; i < most; ++i) {
            if (done()) return true;
            HostFrame();
        }
        return done();
    }

    // A guest joins, is in the session, leaves, and the host removes it; the
    // guest's UCID, or 0 when a step failed.
    uint8_t Cycle(int k) {
        joinguest::Guest g([this] { HostFrame(); });
        if (!g.Connect(port)) return 0;
        const std::string name = "Cycler" + std::to_string(k % 7);
        if (!g.Join(name.c_str(), name.c_str())) {
            ADD_FAILURE() << "cycle " << k << ": " << g.failure << " " << g.refusal;
            return 0;
        }
        if (!HostFramesUntil([] { return SessionConnCount() == 2; }, 500)) return 0;
        g.Close();
        if (!HostFramesUntil([] { return SessionConnCount() == 1 && ConnTable.admitted == 0 && ConnTable.joining == 0; },
                             2000))
            return 0;
        return g.ucid;
    }

    std::unique_ptr<trackfix::LoadedTrack> track;
    std::unique_ptr<RaceSession> race;
    OptionValues saved;
    uint16_t port = 0;
    uint32_t clock = 0;
};

TEST_F(JoinCycles, TwoHundredJoinsAndLeavesLeaveNothingBehindAndRecycleUcidsAfterSixtyFour) {
    constexpr int kCycles = 200, kWarmUp = 10;
    // Past the flood window: at most nine earlier attempts within a minute.
    constexpr uint32_t kCycleMs = 6100;
    int fds = 0, threads = 0;
    size_t heap = 0;
    for (int k = 0; k < kCycles; ++k) {
        if (k == kWarmUp) {
            fds = OpenDescriptors();
            threads = Threads();
            heap = HeapInUse();
        }
        const uint32_t start = clock;
        const uint8_t ucid = Cycle(k);
        ASSERT_NE(ucid, 0) << "cycle " << k;
        // The smallest UCID that is not one of the 64 last given or freed:
        // 1 to 65 in turn.
        ASSERT_EQ(ucid, k % 65 + 1) << "cycle " << k;
        while (clock - start < kCycleMs) HostFrame();
    }
    EXPECT_EQ(OpenDescriptors(), fds);
    EXPECT_EQ(Threads(), threads);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LE(HeapInUse(), heap + 4096) << "grew from " << heap;
#endif
}

}  // namespace
