#pragma once
// The Dexlink server of this test process on a free port of 127.0.0.1, and
// our own client talking to it over real sockets. The test plays the main
// loop: Frame() polls the server and flushes its TCP output once, as every
// frame of the program does, and the server's clock (RealTimeMs) moves only
// when the test moves it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/checksum.h"
#include "base/options.h"
#include "dexlink_client.h"
#include "remote/dexlink.h"
#include "shell/mainloop.h"
#include "shell/messages.h"
#include "support/datalinks.h"
#include "support/testutil.h"

namespace dlfix {

// A program's folder of its own (the test's temporary folder) that sees the
// generated data: what the program writes stays there.
inline std::string ProgramFolder(const testutil::TempDir& temp) {
    namespace fs = std::filesystem;
    const std::string dir = fs::absolute(temp.path()).string();
    const fs::path back = fs::current_path();
    fs::current_path(dir);
    testutil::LinkGeneratedData(testutil::DataRoot());
    fs::current_path(back);
    return dir;
}

// The server and the helpers of a test that talks to it.
struct Link {
    // Opens the server on a free port; false when it did not open.
    bool Open() {
        Dexlink::ResetForTests();
        ResetFloodHistory();
        Options.gameAdmin[0] = 0;
        RealTimeMs = 100000;
        ClearShownMessages();
        port = testutil::FreePort();
        return port != 0 && Dexlink::Init(std::to_string(port).c_str()) == 1;
    }
    static void Shut() {
        Dexlink::ResetForTests();
        Options.gameAdmin[0] = 0;
        ClockHold = false;
    }

    // One frame of the program's loop.
    static void Frame() {
        Dexlink::Poll();
        Dexlink::AnswerPendingRequests();
        Dexlink::FlushTcp();
    }
    // Frames until the client has a packet that matches (2 s at most).
    template <class Match>
    static bool Expect(dlc::Client& c, Match match, dlc::Packet* out = nullptr, int timeoutMs = 2000) {
        const uint32_t start = dlc::NowMs();
        do {
            Frame();
            if (c.WaitFor(match, 2, out)) return true;
        } while (int(dlc::NowMs() - start) < timeoutMs);
        return false;
    }
    static bool ExpectType(dlc::Client& c, uint8_t type, dlc::Packet* out = nullptr) {
        return Expect(c, [type](const dlc::Packet& p) { return p.Type() == type; }, out);
    }
    // Frames for a while: nothing of that kind may come.
    template <class Match>
    static bool Never(dlc::Client& c, Match match, int forMs = 150) {
        const uint32_t start = dlc::NowMs();
        while (int(dlc::NowMs() - start) < forMs) {
            Frame();
            if (c.WaitFor(match, 2)) return false;
        }
        return true;
    }
    // Frames until the server closed the client's connection (2 s at most).
    static bool ExpectClose(dlc::Client& c) {
        const uint32_t start = dlc::NowMs();
        do {
            Frame();
            c.Pump(1);
            if (c.Closed()) return true;
        } while (dlc::NowMs() - start < 2000);
        return false;
    }
    // A ping answered.
    static bool Ping(dlc::Client& c, uint8_t reqI) {
        if (!c.SendRaw(dlc::TinyPacket(dlc::TINY_PING, reqI))) return false;
        return Expect(c, [reqI](const dlc::Packet& p) {
            return p.Type() == dlc::DLP_TINY && p.U8(3) == dlc::TINY_PING_REPLY && p.ReqI() == reqI;
        });
    }
    // Frames until the server has the slot in a state (2 s at most).
    static bool SlotState(int slot, uint32_t state) {
        const uint32_t start = dlc::NowMs();
        do {
            Frame();
            if (Dexlink::State.slots[slot].state == state) return true;
        } while (dlc::NowMs() - start < 2000);
        return false;
    }
    // A client connected over TCP with its DLI taken; its slot index.
    int Connect(dlc::Client& c, dlc::Init init = {}) {
        if (!c.ConnectTcp(port) || !c.SendInit(init)) return -1;
        const uint32_t start = dlc::NowMs();
        do {
            Frame();
            for (int i = 0; i < Dexlink::SLOTS; ++i)
                if (Dexlink::State.slots[i].state == Dexlink::DLC_TCP_READY &&
                    init.name == Dexlink::State.slots[i].name && !claimed[i]) {
                    claimed[i] = true;
                    return i;
                }
        } while (dlc::NowMs() - start < 2000);
        return -1;
    }
    // The message was shown (the protocol's log lines are messages).
    static bool Said(const std::string& text) {
        for (int i = 0; i < ShownMessageCount(); ++i)
            if (text == ShownMessage(i)) return true;
        return false;
    }

    uint16_t port = 0;
    bool claimed[Dexlink::SLOTS] = {};
};

class Server : public ::testing::Test, public Link {
protected:
    void SetUp() override { ASSERT_TRUE(Open()); }
    void TearDown() override { Shut(); }
};

}  // namespace dlfix
