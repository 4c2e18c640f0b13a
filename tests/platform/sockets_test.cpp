#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/sockets.h"

using namespace plat;

namespace {

// Polls until one of the wanted events shows (bounded: about 2 s).
int WaitFor(SocketHandle s, int selected, int wanted) {
    for (int i = 0; i < 2000; ++i) {
        int e = PollSocket(s, selected);
        if (e < 0 || (e & wanted)) return e;
        SleepMs(1);
    }
    return 0;
}

struct Pair {
    SocketHandle listener = NO_SOCKET, client = NO_SOCKET, server = NO_SOCKET;
    ~Pair() {
        CloseSocket(listener);
        CloseSocket(client);
        CloseSocket(server);
    }
    void Open() {
        ASSERT_TRUE(SocketsStart());
        listener = OpenTcpSocket();
        ASSERT_NE(listener, NO_SOCKET);
        ASSERT_TRUE(BindSocket(listener, NetAddress{IPV4_LOOPBACK, 0}));
        ASSERT_TRUE(ListenSocket(listener));
        ASSERT_TRUE(SetNonBlocking(listener));
        NetAddress bound{};
        ASSERT_TRUE(SocketLocalAddress(listener, &bound));
        EXPECT_EQ(PollSocket(listener, SOCKET_ACCEPT), 0) << "nobody waiting yet";
        client = OpenTcpSocket();
        ASSERT_TRUE(SetNoDelay(client));
        ASSERT_TRUE(ConnectSocket(client, NetAddress{IPV4_LOOPBACK, bound.port}));
        ASSERT_TRUE(SetNonBlocking(client));
        ASSERT_EQ(WaitFor(listener, SOCKET_ACCEPT, SOCKET_ACCEPT), SOCKET_ACCEPT);
        NetAddress peer{};
        server = AcceptSocket(listener, &peer);
        ASSERT_NE(server, NO_SOCKET);
        EXPECT_EQ(peer.ip, IPV4_LOOPBACK);
    }
};

}  // namespace

TEST(PlatformSockets, DottedAddressesReadAndWrite) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t ip;
    } cases[] = {{"127.0.0.1", true, 0x7F000001u}, {"10.20.30.250", true, 0x0A141EFAu},
                 {"256.1.1.1", false, 0},          {"1.2.3", false, 0},
                 {"host.example", false, 0},       {"", false, 0}};
    for (const Case& c : cases) {
        uint32_t ip = 0;
        EXPECT_EQ(ParseIpv4(c.text, &ip), c.ok) << c.text;
        if (c.ok) { EXPECT_EQ(ip, c.ip) << c.text; }
    }
    char text[16];
    FormatIpv4(0x0A141EFAu, text, sizeof text);
    EXPECT_STREQ(text, "10.20.30.250");
}

TEST(PlatformSockets, StreamEventsReadBeforeClose) {
    Pair p;
    p.Open();
    EXPECT_EQ(PollSocket(p.server, SOCKET_READ | SOCKET_CLOSE), 0);
    const char hello[] = "abcde";
    ASSERT_EQ(SendSocket(p.client, hello, 5), 5);
    ASSERT_EQ(WaitFor(p.server, SOCKET_READ | SOCKET_CLOSE, SOCKET_READ), SOCKET_READ);
    CloseSocket(p.client);
    p.client = NO_SOCKET;
    // The bytes sent before the close are read first, then the close shows.
    EXPECT_EQ(PollSocket(p.server, SOCKET_READ | SOCKET_CLOSE), SOCKET_READ);
    char got[8] = {};
    EXPECT_EQ(ReceiveSocket(p.server, got, sizeof got), 5);
    EXPECT_STREQ(got, "abcde");
    EXPECT_EQ(WaitFor(p.server, SOCKET_READ | SOCKET_CLOSE, SOCKET_CLOSE), SOCKET_CLOSE);
    EXPECT_EQ(ReceiveSocket(p.server, got, sizeof got), 0);
}

TEST(PlatformSockets, FailedCallsGiveTheirCodesWithoutASignal) {
    Pair p;
    p.Open();
    char c;
    EXPECT_EQ(ReceiveSocket(p.server, &c, 1), -1);
    EXPECT_EQ(LastSocketError(), SOCKERR_WOULDBLOCK);
    CloseSocket(p.client);
    p.client = NO_SOCKET;
    // Sending into a closed peer fails with a code, never a SIGPIPE.
    char block[4096] = {};
    int rc = 0;
    for (int i = 0; i < 100 && rc >= 0; ++i) {
        rc = SendSocket(p.server, block, sizeof block);
        SleepMs(1);
    }
    ASSERT_EQ(rc, -1);
    EXPECT_TRUE(LastSocketError() == SOCKERR_CONNRESET || LastSocketError() == SOCKERR_SHUTDOWN)
        << LastSocketError();
    EXPECT_EQ(PollSocket(NO_SOCKET, SOCKET_READ), -1);
    EXPECT_EQ(SocketErrorFromErrno(EHOSTUNREACH), SOCKERR_HOSTUNREACH);
    EXPECT_EQ(SocketErrorFromErrno(ENOTRECOVERABLE), SOCKERR_OTHER);
}

TEST(PlatformSockets, DatagramsBetweenBoundAndConnectedSockets) {
    ASSERT_TRUE(SocketsStart());
    SocketHandle host = OpenUdpSocket();
    ASSERT_TRUE(BindSocket(host, NetAddress{IPV4_LOOPBACK, 0}));
    ASSERT_TRUE(SetSendBufferSize(host, 32768));
    NetAddress bound{};
    ASSERT_TRUE(SocketLocalAddress(host, &bound));
    SocketHandle guest = OpenUdpSocket();
    ASSERT_TRUE(ConnectSocket(guest, NetAddress{IPV4_LOOPBACK, bound.port}));
    ASSERT_TRUE(SetNonBlocking(guest));
    ASSERT_EQ(SendSocket(guest, "VKR", 4), 4);
    ASSERT_EQ(WaitFor(host, SOCKET_READ, SOCKET_READ), SOCKET_READ);
    char got[16] = {};
    NetAddress from{};
    ASSERT_EQ(ReceiveDatagram(host, got, sizeof got, &from), 4);
    EXPECT_STREQ(got, "VKR");
    ASSERT_EQ(SendDatagram(host, "back", 4, from), 4);
    ASSERT_EQ(WaitFor(guest, SOCKET_READ, SOCKET_READ), SOCKET_READ);
    EXPECT_EQ(ReceiveDatagram(guest, got, sizeof got, nullptr), 4);
    EXPECT_EQ(std::memcmp(got, "back", 4), 0);
    CloseSocket(host);
    CloseSocket(guest);
}
