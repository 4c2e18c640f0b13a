#include <gtest/gtest.h>

#include <cstring>

#include "base/options.h"
#include "net_fixture.h"
#include "platform/bytes.h"

using namespace netfix;

namespace {

class Connections : public ::testing::Test {
protected:
    void SetUp() override {
        InitNetLock();
        ResetNet();
    }
    void TearDown() override { ResetNet(); }
};

bool SlotDone(int slot) {
    plat::Lock(&NetLock);
    bool done = ConnectSlots[slot].state == 0;
    plat::Unlock(&NetLock);
    return done;
}

}  // namespace

TEST_F(Connections, SocketSystemIsCountedOverItsUsers) {
    NetCleanup(NET_USER_DEXLINK);  // no user marked: nothing happens
    const int starts = plat::SocketsStartCount();
    ASSERT_EQ(NetStartup(NET_USER_MOTRACE), 1);
    ASSERT_EQ(NetStartup(NET_USER_DIALCAST), 1);
    EXPECT_EQ(plat::SocketsStartCount(), starts + 1) << "the second user does not start it again";
    NetCleanup(NET_USER_MOTRACE);
    EXPECT_TRUE(plat::SocketsStarted());
    NetCleanup(NET_USER_DIALCAST);
    EXPECT_FALSE(plat::SocketsStarted()) << "the last user ends it";
    EXPECT_EQ(NetStartup(NET_USERS), 0);
}

TEST_F(Connections, WorkerConnectsInsertsAndSendsItsHandshake) {
    Listener host;
    ASSERT_EQ(NetInit(0, nullptr), 1);
    EXPECT_EQ(LocalIsServer, 0);
    EXPECT_EQ(HostQueryRecord[0], 12);
    EXPECT_EQ(plat::LoadLe16(HostQueryRecord + 6), NET_PROTOCOL);
    const int slot = FindFreeConnectSlot();
    ASSERT_EQ(slot, 0);
    ASSERT_EQ(ClientConnect(slot, "127.0.0.1", host.PortText().c_str(), HANDSHAKE_SEND_TRACK), 1);
    ASSERT_TRUE(WaitUntil([&] { return SlotDone(slot); }));
    EXPECT_EQ(ConnectSlots[slot].progress, 2);
    EXPECT_EQ(ConnectSlots[slot].result, CONNECT_NONE);
    ASSERT_EQ(ConnTable.admitted, 1);
    const ConnRecord& r = ConnTable.records[0];
    EXPECT_STREQ(r.addressText, "127.0.0.1");
    EXPECT_EQ(r.sendBuffer.capacity, 512);
    EXPECT_EQ(r.sending, 1);

    plat::SocketHandle s = host.Accept();
    std::vector<uint8_t> got = ReadAtLeast(s, 21);
    ASSERT_EQ(got.size(), 21u);
    const std::vector<uint8_t> expected = {20, 3, 6, 'U', 0, 0, 3, 37, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(got, expected);

    // The direct join carries the user name in the 52-byte form.
    std::strcpy(LocalUserName, "Ravi K");
    ASSERT_EQ(SendHandshake(HANDSHAKE_DIRECT_JOIN, 77), 1);
    got = ReadAtLeast(s, 53);
    ASSERT_EQ(got.size(), 53u);
    EXPECT_EQ(got[0], 52);
    EXPECT_EQ(got[6], 5);
    EXPECT_EQ(plat::LoadLe32(got.data() + 9), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(got.data() + 13), "Ravi K");
    plat::CloseSocket(s);
}

TEST_F(Connections, CancelledWorkerClosesItsSocketAndLeavesTheTable) {
    Listener host;
    ASSERT_EQ(NetInit(0, nullptr), 1);
    // The worker connects, then waits for the lock that we hold.
    plat::Lock(&NetLock);
    const int slot = FindFreeConnectSlot();
    ASSERT_EQ(ClientConnect(slot, "127.0.0.1", host.PortText().c_str(), HANDSHAKE_CONNECT), 1);
    plat::SocketHandle s = host.Accept();
    ASSERT_NE(s, plat::NO_SOCKET);
    CancelConnectSlot(slot);
    EXPECT_EQ(ConnectSlots[slot].state, 2);
    plat::Unlock(&NetLock);
    ASSERT_TRUE(WaitUntil([&] { return SlotDone(slot); }));
    EXPECT_EQ(ConnTable.admitted, 0);
    EXPECT_EQ(ConnectSlots[slot].result, CONNECT_NONE) << "a cancelled slot keeps no result";
    // Nothing was sent and the worker's socket is closed.
    int e = 0;
    ASSERT_TRUE(WaitUntil([&] { return (e = plat::PollSocket(s, CONN_EVENTS_STREAM)) != 0; }));
    EXPECT_EQ(e, plat::SOCKET_CLOSE);
    plat::CloseSocket(s);
}

TEST_F(Connections, WorkerFailuresStayInTheSlotUntilShown) {
    ASSERT_EQ(NetInit(0, nullptr), 1);
    uint16_t closedPort = 0;
    {
        Listener gone;
        closedPort = gone.port;
    }
    struct Case {
        const char* address;
        std::string port;
        int result;
        const char* text;
    } cases[] = {
        {"not.an.address", "63392", CONNECT_NO_ADDRESS, "ClientConnect : Cannot resolve address"},
        {"127.0.0.1", std::to_string(closedPort), CONNECT_FAILED, "ClientConnect : connect failed"},
    };
    for (const Case& c : cases) {
        ClearShownMessages();
        const int slot = FindFreeConnectSlot();
        ASSERT_EQ(ClientConnect(slot, c.address, c.port.c_str(), HANDSHAKE_CONNECT), 1)
            << "the starter returns also when the worker fails at once";
        ASSERT_TRUE(WaitUntil([&] { return SlotDone(slot); }));
        EXPECT_EQ(ConnectSlots[slot].result, c.result) << c.address;
        EXPECT_EQ(ShownMessageCount(), 0) << "a worker shows nothing itself";
        ShowConnectSlotError(nullptr, slot);
        EXPECT_STREQ(LastShownMessage(), c.text);
    }
    EXPECT_EQ(ConnTable.admitted, 0);
}

TEST_F(Connections, HostSocketsAndTheirFailures) {
    std::strcpy(Options.gameIp, "127.0.0.1");
    std::strcpy(Options.gamePort, "0");
    ASSERT_EQ(NetInit(1, nullptr), 1);
    EXPECT_EQ(LocalIsServer, 1);
    plat::NetAddress bound{};
    ASSERT_TRUE(plat::SocketLocalAddress(HostListenSocket, &bound));
    EXPECT_EQ(bound.ip, plat::IPV4_LOOPBACK);
    ASSERT_NE(SessionUdpSocket, plat::NO_SOCKET);
    EXPECT_EQ(NetInit(1, nullptr), 1) << "already up: nothing done";

    // A second host on the same port cannot bind.
    const std::string port = std::to_string(bound.port);
    const plat::SocketHandle first = HostListenSocket, firstUdp = SessionUdpSocket;
    std::strcpy(Options.gamePort, port.c_str());
    EXPECT_EQ(OpenHostSockets(nullptr), 0);
    EXPECT_STREQ(LastShownMessage(), "TCP Socket : bind failed");
    EXPECT_EQ(HostListenSocket, plat::NO_SOCKET);
    plat::CloseSocket(first);
    plat::CloseSocket(firstUdp);
    std::strcpy(Options.gameIp, "auto");
    std::strcpy(Options.gamePort, "63392");
}

TEST_F(Connections, GuestUdpSocketConnectsToItsHost) {
    plat::SocketsStart();
    plat::SocketHandle host = plat::OpenUdpSocket();
    ASSERT_TRUE(plat::BindSocket(host, plat::NetAddress{plat::IPV4_LOOPBACK, 0}));
    plat::NetAddress bound{};
    plat::SocketLocalAddress(host, &bound);
    ASSERT_EQ(UDPSetup("127.0.0.1", std::to_string(bound.port).c_str()), 1);
    ASSERT_EQ(plat::SendSocket(SessionUdpSocket, "VKR", 4), 4);
    char got[8] = {};
    ASSERT_TRUE(WaitUntil([&] { return plat::ReceiveDatagram(host, got, sizeof got, nullptr) == 4; }));
    EXPECT_STREQ(got, "VKR");
    EXPECT_EQ(UDPSetup("127.0.0.1", "0"), 0);
    EXPECT_STREQ(LastShownMessage(), "UDPSetup : connect failed");
    EXPECT_EQ(SessionUdpSocket, plat::NO_SOCKET);
    plat::CloseSocket(host);
}

TEST_F(Connections, ErrorNamesReportPassingErrorsOnceAndFatalOnes) {
    int32_t cell = 0;
    plat::SetLastSocketError(plat::SOCKERR_WOULDBLOCK);
    EXPECT_EQ(SocketErrorName(-1, &cell, false, "TCP ERROR :"), 0);
    EXPECT_EQ(SocketErrorName(-1, &cell, false, "TCP ERROR :"), 0);
    EXPECT_EQ(CountMessages("TCP ERROR : WOULDBLOCK"), 1) << "reported once until a send succeeds";
    cell = 0;  // a successful send
    EXPECT_EQ(SocketErrorName(-1, &cell, false, "TCP ERROR :"), 0);
    EXPECT_EQ(CountMessages("TCP ERROR : WOULDBLOCK"), 2);

    plat::SetLastSocketError(plat::SOCKERR_CONNRESET);
    EXPECT_EQ(SocketErrorName(-1, &cell, false, "TCP ERROR :"), 1);
    EXPECT_STREQ(LastShownMessage(), "FATAL TCP ERROR : CONNRESET");
    EXPECT_EQ(SocketErrorName(-1, &cell, true, "NET ERROR :"), 0) << "report only";
    EXPECT_STREQ(LastShownMessage(), "NET ERROR : CONNRESET");
    EXPECT_EQ(SocketErrorName(0, &cell, false, "NET ERROR :"), 0);
    EXPECT_STREQ(LastShownMessage(), "NET ERROR : NO DATA SENT");

    struct Case {
        int code;
        const char* name;
        bool fatal;
    } cases[] = {{plat::SOCKERR_INTR, "INTR", false},
                 {plat::SOCKERR_NOBUFS, "NOBUFS", false},
                 {plat::SOCKERR_HOSTUNREACH, "HOSTUNREACH", false},
                 {plat::SOCKERR_SHUTDOWN, "SHUTDOWN", true},
                 {plat::SOCKERR_NOTINITIALISED, "NOTINITIALISED", true},
                 {plat::SOCKERR_CONNREFUSED, "UNKNOWN", false},
                 {plat::SOCKERR_OTHER, "UNKNOWN", false}};
    for (const Case& c : cases) {
        bool fatal = !c.fatal;
        EXPECT_STREQ(SocketErrorText(c.code, &fatal), c.name);
        EXPECT_EQ(fatal, c.fatal) << c.name;
    }
}

TEST_F(Connections, CloseAllAndLookups) {
    Listener l;
    AdmittedPeer a, b;
    Admit(l, &a, 0);
    Admit(l, &b, 5);
    EXPECT_EQ(FindConnRecordByNumber(5), 1);
    EXPECT_EQ(FindConnRecordByNumber(3), -1);
    EXPECT_EQ(LiveConnectionCount(), 2);
    NewGuest = JS_HOST_INFO_SENT;
    EXPECT_EQ(LiveConnectionCount(), 1) << "the guest at the end is not live yet";
    NewGuest = JS_NONE;
    CloseAllConnections();
    EXPECT_EQ(ConnTable.admitted, 0);
    EXPECT_EQ(ConnTable.records[1].socket, plat::NO_SOCKET);
    EXPECT_EQ(ConnTable.records[1].sendBuffer.capacity, 0);
    EXPECT_EQ(ConnTable.records[1].sending, 0);
}
