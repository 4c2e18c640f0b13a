#pragma once
// A host in the test's (or benchmark's) own process, on its real sockets on
// 127.0.0.1 and a test clock that moves 10 ms a frame: the queue's pause
// between admissions and the flood window pass without waiting. The world
// and the race object are the caller's, current before Start.
#include <cstdint>
#include <cstdio>

#include "base/options.h"
#include "net/connections.h"
#include "net/flow.h"
#include "net/hostjoin.h"
#include "net/netupdate.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "platform/clock.h"
#include "race/gameview.h"
#include "race/services.h"
#include "shell/mainloop.h"

namespace testhost {

constexpr uint32_t kFrameMs = 10;

class Host {
public:
    // Opens the host's port with the options a test starts from: no
    // password, no master server, at most maxConnections (the host too).
    bool Start(uint16_t port, int maxConnections, const char* name) {
        saved_ = Options;
        std::snprintf(Options.gamePort, sizeof Options.gamePort, "%u", unsigned(port));
        Options.gameIp[0] = 0;
        Options.gamePass[0] = Options.gameAdmin[0] = 0;
        Options.connToMaster = 0;
        Options.maxConns = maxConnections;
        Options.adminSlots = 0;
        std::snprintf(Options.gameName, sizeof Options.gameName, "%s", name);
        ProgramTimeMs = 0;
        clock_ = 1000;
        plat::SetTestClock(true, clock_);
        ResetLocalSession();
        SetSessionRules(0xFFFFF, 0);
        if (!NetInit(1, nullptr)) return false;
        LocalIsServer = 1;
        ResetSession(1, 0);
        Session.stepLead = FLOW_STEP_LEAD;
        Session.maxCars = uint8_t(maxConnections < MAX_CARS ? maxConnections : MAX_CARS);
        SetSessionTrack("velkorring", 1, 0, 0);
        SetMultiplayerState(true);
        FlushOutgoingBundle();
        GameMode = GAME_SETUP;
        started_ = true;
        return true;
    }
    void Stop() {
        NetReset();
        ResetLocalSession();
        GameMode = 0;
        if (started_) Options = saved_;
        started_ = false;
        plat::SetTestClock(false);
    }

    // One frame: the clock on by a frame, the sockets read and the bundle
    // sent, the steps that are due played.
    void Frame() {
        clock_ += kFrameMs;
        ProgramTimeMs += kFrameMs;
        plat::SetTestClock(true, clock_);
        UpdateNetTime();
        NetFrameUpdate();
        while (int64_t(ProcessedSteps()) < int64_t(NetworkTime()) - PlayoutDelaySteps() && HasUnprocessedSteps())
            NetStep();
    }
    template <class Done>
    bool FramesUntil(Done done, int most) {
        for (int i = 0; i < most; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    uint32_t clock() const { return clock_; }

private:
    OptionValues saved_;
    uint32_t clock_ = 0;
    bool started_ = false;
};

}  // namespace testhost
