// Typed chat lines on the session's links: a host's line goes to every
// guest, a guest's line (commands for the host too) to its host, each as
// the chat packet of its length; a guest's lines are held to the flood
// limit. The frames are read from each record's send buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/connections.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "net_fixture.h"
#include "session_fixture.h"
#include "shell/commands.h"
#include "shell/mainloop.h"
#include "support/session_helpers.h"

namespace {

using Bytes = std::vector<uint8_t>;

class ChatLinks : public netfix::SessionTest {
protected:
    void SetUp() override {
        netfix::SessionTest::SetUp();
        ResetCommandState();
    }
    // The chat packets queued on a record since the last look.
    std::vector<Bytes> Chat(const netfix::AdmittedPeer& peer) {
        TcpSendBuffer& b = ConnTable.records[peer.position].sendBuffer;
        std::vector<Bytes> out;
        for (int at = 0; at + 1 < b.used; at += b.data[at] + 1)
            if (b.data[at + 1] == FRAME_CONTROL && b.data[at + 2] == MP_TEXT)
                out.emplace_back(&b.data[at + 2], &b.data[at + 1 + b.data[at]]);
        b.used = 0;
        return out;
    }
    static std::string Text(const Bytes& packet) { return reinterpret_cast<const char*>(&packet[4]); }
    static void Type(const std::string& line) { DoCommand(0, line.c_str(), CMD_SOURCE_KEYBOARD); }

    netfix::Listener listener;
    netfix::AdmittedPeer peers[3];
};

TEST_F(ChatLinks, AHostsLinesReachEveryGuestAsPacketsOfTheirLength) {
    sessionfix::LiveHost(true);
    for (int g = 1; g <= 2; ++g) {
        sessionfix::Connection(g, uint8_t(g), ("Guest " + std::to_string(g)).c_str());
        netfix::Admit(listener, &peers[g], uint8_t(g));
    }
    Type("hello");
    const std::string long95(95, 'x');
    Type(long95);
    RealTimeMs += 1000;
    Type(std::string(120, 'y'));
    for (int g = 1; g <= 2; ++g) {
        SCOPED_TRACE(g);
        const std::vector<Bytes> sent = Chat(peers[g]);
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0], (Bytes{MP_TEXT, 12, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0}));
        EXPECT_EQ(sent[1].size(), 100u);
        EXPECT_EQ(Text(sent[1]), long95);
        // A longer line is cut to what a packet holds, terminator included.
        EXPECT_EQ(sent[2].size(), 100u);
        EXPECT_EQ(Text(sent[2]), std::string(95, 'y'));
    }
    // A host command is the host's own: no guest hears it; "/me" is chat.
    RealTimeMs += 1000;
    Type("/laps 5");
    Type("/wave");
    EXPECT_TRUE(Chat(peers[1]).empty());
    RealTimeMs += 600;
    Type("/me waves");
    const std::vector<Bytes> me = Chat(peers[1]);
    ASSERT_EQ(me.size(), 1u);
    EXPECT_EQ(Text(me[0]), "/me waves");
}

TEST_F(ChatLinks, AGuestSendsItsWholeLinesToItsHostWithinTheFloodLimit) {
    sessionfix::Guest(1);
    sessionfix::Connection(1, 1, "Me", "me");
    netfix::Admit(listener, &peers[0], 0);
    // The host decides what a line is: commands go as they were typed.
    Type("/kick bob");
    RealTimeMs += 600;
    Type("/me waves");
    std::vector<Bytes> sent = Chat(peers[0]);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Text(sent[0]), "/kick bob");
    EXPECT_EQ(Text(sent[1]), "/me waves");
    // Lines closer than the limit are held back, at its edge.
    RealTimeMs += 1000;
    Type("one");
    RealTimeMs += 500;
    Type("two");
    RealTimeMs += 1;
    Type("three");
    sent = Chat(peers[0]);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Text(sent[0]), "one");
    EXPECT_EQ(Text(sent[1]), "three");
}

}  // namespace
