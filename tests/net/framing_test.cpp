#include <gtest/gtest.h>
#include <poll.h>

#include <vector>

#include "net_fixture.h"

using namespace netfix;

namespace {

struct Seen {
    int connection;
    std::vector<uint8_t> payload;
};
std::vector<Seen> g_seen;
ConnRecord* g_closeOnFrame = nullptr;
bool g_stopAfterFirst = false;

void Collect(int connection, int length, const uint8_t* payload) {
    g_seen.push_back(Seen{connection, std::vector<uint8_t>(payload, payload + length)});
    if (g_closeOnFrame) ConnRecord::Close(g_closeOnFrame);
    if (g_stopAfterFirst) StopFrameCutting();
}

class Framing : public ::testing::Test {
protected:
    void SetUp() override {
        InitNetLock();
        ResetNet();
        g_seen.clear();
        g_closeOnFrame = nullptr;
        g_stopAfterFirst = false;
        CurrentSendClass = SEND_NORMAL;
    }
    void TearDown() override { ResetNet(); }
    // Polls the record until the handler saw n frames (bounded).
    void ReceiveUntil(ConnRecord* r, size_t n) {
        WaitUntil([&] {
            ConnRecord::Receive(r, Collect);
            return g_seen.size() >= n || r->socket == plat::NO_SOCKET;
        });
    }
};

void SendAll(plat::SocketHandle s, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(plat::SendSocket(s, bytes.data(), int(bytes.size())), int(bytes.size()));
}

}  // namespace

TEST_F(Framing, SplitFramesWaitAndJoinedFramesAllArrive) {
    Listener l;
    AdmittedPeer p;
    Admit(l, &p, 3);
    ConnRecord* r = &ConnTable.records[p.position];
    // One frame in three pieces: nothing until the last piece.
    SendAll(p.far, {4, 'a'});
    plat::SleepMs(5);
    ConnRecord::Receive(r, Collect);
    SendAll(p.far, {'b', 'c'});
    plat::SleepMs(5);
    ConnRecord::Receive(r, Collect);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(r->receivedCount, 4);
    // The last byte, two whole frames and the start of a fourth at once.
    SendAll(p.far, {'d', 1, 'x', 2, 'y', 'z', 3, 'q'});
    ReceiveUntil(r, 3);
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].connection, 3);
    EXPECT_EQ(g_seen[0].payload, (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
    EXPECT_EQ(g_seen[1].payload, (std::vector<uint8_t>{'x'}));
    EXPECT_EQ(g_seen[2].payload, (std::vector<uint8_t>{'y', 'z'}));
    EXPECT_EQ(r->receivedCount, 2) << "the fourth frame waits";
    EXPECT_EQ(r->receiveBuffer[0], 3);

    // A zero length byte breaks the stream.
    SendAll(p.far, {'r', 's', 0, 9});
    WaitUntil([&] {
        ConnRecord::Receive(r, Collect);
        return r->socket == plat::NO_SOCKET;
    });
    EXPECT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(r->socket, plat::NO_SOCKET);
    EXPECT_EQ(r->sendBuffer.capacity, 0);
}

TEST_F(Framing, APeersLastFrameAndItsCloseAreTakenInOneReceive) {
    Listener l;
    AdmittedPeer p;
    Admit(l, &p, 2);
    ConnRecord* r = &ConnTable.records[p.position];
    SendAll(p.far, {3, 'b', 'y', 'e'});
    plat::CloseSocket(p.far);
    p.far = plat::NO_SOCKET;
    // Both the frame and the end of the stream are here.
    ASSERT_TRUE(WaitUntil([&] {
        pollfd fd{r->socket, POLLRDHUP, 0};
        return poll(&fd, 1, 0) == 1 && (fd.revents & POLLRDHUP);
    }));
    ConnRecord::Receive(r, Collect);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].connection, 2);
    EXPECT_EQ(g_seen[0].payload, (std::vector<uint8_t>{'b', 'y', 'e'}));
    EXPECT_EQ(r->socket, plat::NO_SOCKET) << "closed in the same receive";
}

TEST_F(Framing, HandlerClosingItsConnectionStopsTheCutter) {
    ConnRecord r;
    ConnRecord::Clear(&r);
    const uint8_t bytes[] = {1, 'a', 1, 'b', 1, 'c'};
    std::memcpy(r.receiveBuffer, bytes, sizeof bytes);
    g_closeOnFrame = &r;
    EXPECT_EQ(ReceiveFramedPackets(&r, 0, sizeof bytes, Collect), 0);
    EXPECT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(r.receivedCount, 6) << "the buffer is not touched after the close";

    // A handler that stops the cutting leaves the rest for the next call.
    ConnRecord::Clear(&r);
    std::memcpy(r.receiveBuffer, bytes, sizeof bytes);
    g_closeOnFrame = nullptr;
    g_stopAfterFirst = true;
    g_seen.clear();
    EXPECT_EQ(ReceiveFramedPackets(&r, 0, sizeof bytes, Collect), 0);
    EXPECT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(r.receivedCount, 4);
    g_stopAfterFirst = false;
    EXPECT_EQ(ReceiveFramedPackets(&r, 0, 0, Collect), 0);
    EXPECT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[2].payload, (std::vector<uint8_t>{'c'}));
    // More bytes than the buffer holds break the stream.
    EXPECT_EQ(ReceiveFramedPackets(&r, 0, CONN_RECEIVE_BYTES + 1, Collect), 1);
}

TEST_F(Framing, FullReceiveBufferReadsNothingMoreUntilFramesAreCut) {
    Listener l;
    AdmittedPeer p;
    Admit(l, &p, 1);
    ConnRecord* r = &ConnTable.records[p.position];
    // 2048 bytes wait, cut by nobody yet (a handler stopped the cutting).
    for (int i = 0; i < CONN_RECEIVE_BYTES; i += 8) {
        const uint8_t frame[8] = {7, uint8_t(i >> 8), uint8_t(i), 0, 0, 0, 0, 0};
        std::memcpy(r->receiveBuffer + i, frame, 8);
    }
    r->receivedCount = CONN_RECEIVE_BYTES;
    SendAll(p.far, {1, 'z'});
    plat::SleepMs(5);
    g_stopAfterFirst = true;
    ConnRecord::Receive(r, Collect);
    EXPECT_EQ(g_seen.size(), 1u) << "waiting frames are still cut";
    EXPECT_EQ(r->receivedCount, CONN_RECEIVE_BYTES - 8) << "nothing was read while full";
    g_stopAfterFirst = false;
    ReceiveUntil(r, 257);
    ASSERT_EQ(g_seen.size(), 257u);
    EXPECT_EQ(g_seen.back().payload, (std::vector<uint8_t>{'z'}));
    EXPECT_EQ(r->receivedCount, 0);
}

TEST_F(Framing, SendBufferLimitsAtTheirBoundaries) {
    TcpSendBuffer b{};
    std::vector<uint8_t> bytes(SEND_LIMIT_TOTAL + 1, 0x5A);
    EXPECT_EQ(TcpSendBuffer::Append(&b, bytes.data(), 1, false, "TCP ERROR :"), 1);
    EXPECT_STREQ(LastShownMessage(), "FATAL TCP ERROR : NOT ALLOCATED");

    // Messages: 600 bytes grow the buffer to 1024; 1500 more pass the limit.
    ASSERT_TRUE(TcpSendBuffer::Init(&b));
    CurrentSendClass = SEND_MESSAGE;
    EXPECT_EQ(TcpSendBuffer::Append(&b, bytes.data(), 600, false, "TCP ERROR :"), 0);
    EXPECT_EQ(b.capacity, 1024);
    ClearShownMessages();
    EXPECT_EQ(TcpSendBuffer::Append(&b, bytes.data(), 1500, false, "TCP ERROR :"), 0);
    EXPECT_EQ(TcpSendBuffer::Append(&b, bytes.data(), 1500, false, "TCP ERROR :"), 0);
    EXPECT_EQ(b.used, 600);
    EXPECT_EQ(CountMessages("MESSAGE LIMIT"), 1) << "one report per episode";
    EXPECT_EQ(b.errorCell, SEND_CELL_MESSAGE_LIMIT);
    EXPECT_EQ(TcpSendBuffer::Append(&b, bytes.data(), 1448, false, "TCP ERROR :"), 0);
    EXPECT_EQ(b.used, 2048) << "exactly at the message limit";

    // Class 0 counts apart: 47104 of its own fit beside the messages.
    CurrentSendClass = SEND_NORMAL;
    EXPECT_EQ(TcpSendBuffer::Append(&b, bytes.data(), SEND_LIMIT_TOTAL, false, "TCP ERROR :"), 0);
    EXPECT_EQ(b.used, 2048 + SEND_LIMIT_TOTAL);
    EXPECT_EQ(b.classes[0], SEND_MESSAGE);
    EXPECT_EQ(b.classes[2048], SEND_NORMAL);
    EXPECT_EQ(TcpSendBuffer::Append(&b, bytes.data(), 1, false, "TCP ERROR :"), 1);
    EXPECT_STREQ(LastShownMessage(), "FATAL TCP ERROR : BUFFER SIZE");

    // Dexlink traffic and dropped position frames.
    TcpSendBuffer::Free(&b);
    ASSERT_TRUE(TcpSendBuffer::Init(&b));
    CurrentSendClass = SEND_DEXLINK;
    EXPECT_EQ(TcpSendBuffer::Append(&b, bytes.data(), SEND_LIMIT_DEXLINK, false, "TCP ERROR :"), 0);
    EXPECT_EQ(TcpSendBuffer::Append(&b, bytes.data(), 1, false, "TCP ERROR :"), 0);
    EXPECT_EQ(b.used, SEND_LIMIT_DEXLINK);
    EXPECT_EQ(b.errorCell, SEND_CELL_DEXLINK_LIMIT);
    // Refused only when both pass: the whole buffer past 16384 with few
    // Dexlink bytes of its own still takes them.
    TcpSendBuffer::Free(&b);
    ASSERT_TRUE(TcpSendBuffer::Init(&b));
    CurrentSendClass = SEND_NORMAL;
    EXPECT_EQ(TcpSendBuffer::Append(&b, bytes.data(), 16000, false, "TCP ERROR :"), 0);
    CurrentSendClass = SEND_DEXLINK;
    ClearShownMessages();
    EXPECT_EQ(TcpSendBuffer::Append(&b, bytes.data(), 1000, false, "TCP ERROR :"), 0);
    EXPECT_EQ(b.used, 17000) << "17000 in all, 1000 of them Dexlink's";
    EXPECT_EQ(CountMessages("DEXLINK LIMIT"), 0);
    EXPECT_EQ(b.classes[16999], SEND_DEXLINK);
    TcpSendBuffer::Free(&b);
    ASSERT_TRUE(TcpSendBuffer::Init(&b));
    CurrentSendClass = SEND_NORMAL;
    EXPECT_EQ(TcpSendBuffer::Append(&b, bytes.data(), 500, true, "TCP ERROR :"), 0);
    EXPECT_EQ(TcpSendBuffer::Append(&b, bytes.data(), 12, true, "TCP ERROR :"), 0);
    EXPECT_EQ(TcpSendBuffer::Append(&b, bytes.data(), 1, true, "TCP ERROR :"), 0);
    EXPECT_EQ(b.used, 512);
    TcpSendBuffer::Free(&b);
}

TEST_F(Framing, QueuedFramesLeaveAtMost512BytesPerFlush) {
    Listener l;
    AdmittedPeer a, b;
    Admit(l, &a, 0);
    Admit(l, &b, 1);
    // A text packet is of the message class; a successful send clears the
    // limit report so the next episode is reported again.
    uint8_t text[100] = {1, 100};
    for (int i = 0; i < 25; ++i) SendToConnection(a.position, text, sizeof text);
    const ConnRecord& ra = ConnTable.records[a.position];
    EXPECT_EQ(ra.sendBuffer.used, 20 * 102) << "the 21st text passes 2048 bytes of messages";
    EXPECT_EQ(ra.sendBuffer.classes[0], SEND_MESSAGE);
    EXPECT_EQ(CurrentSendClass, SEND_NORMAL);
    FlushAllConnections();
    EXPECT_EQ(ra.sendBuffer.used, 20 * 102 - 512);
    EXPECT_EQ(ra.sendBuffer.errorCell, 0);
    std::vector<uint8_t> got = ReadAtLeast(a.far, 512);
    EXPECT_EQ(got.size(), 512u);
    EXPECT_EQ(got[0], 101);
    EXPECT_EQ(got[1], 1) << "frame kind of a control packet";
    EXPECT_EQ(got[2], 1);

    // To all live connections, not to the guest still being admitted.
    const uint8_t ping[4] = {23, 0, 0, 0};
    NewGuest = JS_HOST_INFO_SENT;
    SendToAllConnections(ping, 4);
    NewGuest = JS_NONE;
    EXPECT_EQ(ConnTable.records[b.position].sendBuffer.used, 0);
    // Position frames are dropped past 512 queued bytes.
    const uint8_t positions[68] = {};
    QueuePositionFrame(b.position, positions, 68);
    for (int i = 0; i < 10; ++i) QueuePositionFrame(b.position, positions, 68);
    EXPECT_EQ(ConnTable.records[b.position].sendBuffer.used, 7 * 70);
    ConnRecord::Flush(&ConnTable.records[b.position], true);
    got = ReadAtLeast(b.far, 490);
    ASSERT_EQ(got.size(), 490u);
    EXPECT_EQ(got[0], 69);
    EXPECT_EQ(got[1], 3);
}

TEST_F(Framing, PeerGoneMakesTheFlushFatalAndClosesTheRecord) {
    Listener l;
    AdmittedPeer p;
    Admit(l, &p, 1);
    ConnRecord* r = &ConnTable.records[p.position];
    plat::CloseSocket(p.far);
    p.far = plat::NO_SOCKET;
    const uint8_t packet[4] = {14, 0, 0, 0};
    // The first sends may still be taken by the system; then the reset shows.
    WaitUntil([&] {
        SendToConnection(p.position, packet, 4);
        ConnRecord::Flush(r, false);
        return r->socket == plat::NO_SOCKET;
    });
    EXPECT_EQ(r->socket, plat::NO_SOCKET);
    EXPECT_EQ(r->sending, 0);
    EXPECT_EQ(r->sendBuffer.capacity, 0);
    EXPECT_EQ(CountMessages("FATAL TCP ERROR :"), 1) << LastShownMessage();
}
