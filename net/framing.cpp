#include "net/framing.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/services.h"

uint8_t CurrentSendClass = SEND_NORMAL;

namespace {

// The record whose receive buffer is being cut, cleared when it closes or
// moves; atomic because a connect worker closing its own new record looks
// at it too.
std::atomic<const ConnRecord*> g_cutRecord{nullptr};
bool g_cutting = false;

void ReportLimit(const char* prefix, const char* what) {
    char line[160];
    std::snprintf(line, sizeof line, "%s %s", prefix ? prefix : "", what);
    NetReport(line);
}

int QueuedOfClass(const TcpSendBuffer* b, uint8_t c) {
    int n = 0;
    for (int i = 0; i < b->used; ++i) n += b->classes[i] == c;
    return n;
}

ConnRecord* AdmittedAt(int position) {
    if (position < 0 || position >= ConnTable.admitted) return nullptr;
    return &ConnTable.records[position];
}

}  // namespace

void SendClassOf(int type) {
    if (type == 1 || type == 43 || type == 89)
        CurrentSendClass = SEND_MESSAGE;
    else if (type == 42 || type == 45 || type == 46 || type == 47)
        CurrentSendClass = SEND_DEXLINK;
}

// ---- Receiving ----------------------------------------------------------------

int ReceiveFramedPackets(ConnRecord* r, int connection, int count, NetFrameHandler handler) {
    if (count < 0 || r->receivedCount < 0 || count > CONN_RECEIVE_BYTES - r->receivedCount) return 1;
    g_cutting = true;
    g_cutRecord = r;
    r->receivedCount += count;
    while (g_cutting && r->receivedCount >= 1) {
        const int length = r->receiveBuffer[0];
        if (length == 0) {
            g_cutRecord = nullptr;
            return 1;
        }
        if (r->receivedCount < length + 1) break;
        handler(connection, length, r->receiveBuffer + 1);
        if (g_cutRecord.load() != r) return 0;  // the handler closed or moved it
        r->receivedCount -= length + 1;
        std::memmove(r->receiveBuffer, r->receiveBuffer + length + 1, size_t(r->receivedCount));
    }
    g_cutRecord = nullptr;
    g_cutting = false;
    return 0;
}

void StopFrameCutting() { g_cutting = false; }

void ForgetFrameCutting(const ConnRecord* r) {
    const ConnRecord* expected = r;
    g_cutRecord.compare_exchange_strong(expected, nullptr);
}

void ForgetAllFrameCutting() {
    g_cutRecord = nullptr;
    g_cutting = false;
}

// ---- Send buffer ----------------------------------------------------------------

bool TcpSendBuffer::Init(TcpSendBuffer* b) {
    Free(b);
    b->data = static_cast<uint8_t*>(std::malloc(SEND_BUFFER_START));
    b->classes = static_cast<uint8_t*>(std::malloc(SEND_BUFFER_START));
    if (!b->data || !b->classes) {
        Free(b);
        return false;
    }
    b->capacity = SEND_BUFFER_START;
    return true;
}

void TcpSendBuffer::Free(TcpSendBuffer* b) {
    std::free(b->data);
    std::free(b->classes);
    *b = TcpSendBuffer{};
}

int TcpSendBuffer::Append(TcpSendBuffer* b, const uint8_t* bytes, int count, bool dropOver512,
                          const char* prefix) {
    if (b->capacity == 0) {
        char line[160];
        std::snprintf(line, sizeof line, "FATAL %s NOT ALLOCATED", prefix ? prefix : "");
        NetReport(line);
        return 1;
    }
    if (count <= 0) return 0;
    const int total = b->used + count;
    if (total > SEND_PER_FRAME) {
        if (dropOver512) return 0;
        if (CurrentSendClass == SEND_NORMAL) {
            if (total > SEND_LIMIT_TOTAL && QueuedOfClass(b, SEND_NORMAL) + count > SEND_LIMIT_TOTAL) {
                char line[160];
                std::snprintf(line, sizeof line, "FATAL %s BUFFER SIZE", prefix ? prefix : "");
                NetReport(line);
                return 1;
            }
        } else if (CurrentSendClass == SEND_MESSAGE) {
            if (total > SEND_LIMIT_MESSAGE && QueuedOfClass(b, SEND_MESSAGE) + count > SEND_LIMIT_MESSAGE) {
                if (b->errorCell != SEND_CELL_MESSAGE_LIMIT) ReportLimit(prefix, "MESSAGE LIMIT");
                b->errorCell = SEND_CELL_MESSAGE_LIMIT;
                return 0;
            }
        } else if (total > SEND_LIMIT_DEXLINK &&
                   QueuedOfClass(b, SEND_DEXLINK) + count > SEND_LIMIT_DEXLINK) {
            if (b->errorCell != SEND_CELL_DEXLINK_LIMIT) ReportLimit(prefix, "DEXLINK LIMIT");
            b->errorCell = SEND_CELL_DEXLINK_LIMIT;
            return 0;
        }
        if (total > b->capacity) {
            int capacity = b->capacity;
            while (capacity < total) capacity *= 2;
            uint8_t* data = static_cast<uint8_t*>(std::malloc(size_t(capacity)));
            uint8_t* classes = static_cast<uint8_t*>(std::malloc(size_t(capacity)));
            if (!data || !classes) {
                std::free(data);
                std::free(classes);
                ReportLimit(prefix, "FATAL BUFFER SIZE");
                return 1;
            }
            std::memcpy(data, b->data, size_t(b->used));
            std::memcpy(classes, b->classes, size_t(b->used));
            std::free(b->data);
            std::free(b->classes);
            b->data = data;
            b->classes = classes;
            b->capacity = capacity;
        }
    }
    std::memcpy(b->data + b->used, bytes, size_t(count));
    std::memset(b->classes + b->used, CurrentSendClass, size_t(count));
    b->used = total;
    return 0;
}

int TcpSendBuffer::Send(TcpSendBuffer* b, plat::SocketHandle socket, const char* prefix) {
    if (b->used <= 0) return 0;
    const int n = b->used < SEND_PER_FRAME ? b->used : SEND_PER_FRAME;
    const int sent = plat::SendSocket(socket, b->data, n);
    if (sent < 1) return SocketErrorName(sent, &b->errorCell, false, prefix);
    b->errorCell = 0;
    b->used -= sent;
    std::memmove(b->data, b->data + sent, size_t(b->used));
    std::memmove(b->classes, b->classes + sent, size_t(b->used));
    return 0;
}

// ---- Records ----------------------------------------------------------------------

void ConnRecord::SendFramed(ConnRecord* r, const uint8_t* data, int length) {
    if (r->socket == plat::NO_SOCKET || length < 1 || length > 255) {
        r->sending = 0;
        return;
    }
    uint8_t frame[256];
    frame[0] = static_cast<uint8_t>(length);
    std::memcpy(frame + 1, data, size_t(length));
    const int sent = plat::SendSocket(r->socket, frame, length + 1);
    if (sent == length + 1) return;
    if (sent < 0 || sent == 0)
        SocketErrorName(sent, nullptr, true, "NET ERROR :");
    else
        NetReport("NET ERROR : INCOMPLETE SEND");  // the stream would be broken
    Close(r);
}

void ConnRecord::Flush(ConnRecord* r, bool onlyWhenSmall) {
    if (r->socket == plat::NO_SOCKET || r->sendBuffer.used == 0) return;
    if (onlyWhenSmall && r->sendBuffer.used > SEND_PER_FRAME) return;
    if (TcpSendBuffer::Send(&r->sendBuffer, r->socket, "TCP ERROR :")) Close(r);
}

void ConnRecord::SendUdp(ConnRecord* r, const char* tag, const uint8_t* data, int length) {
    if (SessionUdpSocket == plat::NO_SOCKET) return;
    if (plat::SendDatagram(SessionUdpSocket, data, length, r->udpAddress) >= 0) return;
    if (!NetDebugMessages) return;
    char prefix[96];
    std::snprintf(prefix, sizeof prefix, "UDP ERROR (%d) : %s", plat::LastSocketError(), tag ? tag : "");
    SocketErrorName(-1, nullptr, true, prefix);
}

int SendOnHostLink(const uint8_t* data, int length) {
    ConnRecord* r = &ConnTable.records[0];
    r->sending = 1;
    ConnRecord::SendFramed(r, data, length);
    return r->sending;
}

void QueueFrame(int position, const uint8_t* frame, bool dropOver512) {
    ConnRecord* r = AdmittedAt(position);
    if (!r || !r->sending) return;
    if (TcpSendBuffer::Append(&r->sendBuffer, frame, frame[0] + 1, dropOver512, "TCP ERROR :"))
        ConnRecord::Close(r);
}

void QueueRawFrame(int position, const uint8_t* payload, int length) {
    if (length < 1 || length > 255) return;
    uint8_t frame[256];
    frame[0] = static_cast<uint8_t>(length);
    std::memcpy(frame + 1, payload, size_t(length));
    QueueFrame(position, frame, false);
}

void QueuePositionFrame(int position, const uint8_t* data, int length) {
    if (length < 0 || length > 254) return;
    uint8_t frame[256];
    frame[0] = static_cast<uint8_t>(length + 1);
    frame[1] = 3;
    std::memcpy(frame + 2, data, size_t(length));
    QueueFrame(position, frame, true);
}

namespace {
bool BuildControlFrame(const uint8_t* packet, int length, uint8_t* frame) {
    if (!packet || length < 1 || length > 254) return false;
    frame[0] = static_cast<uint8_t>(length + 1);
    frame[1] = 1;
    std::memcpy(frame + 2, packet, size_t(length));
    return true;
}
}  // namespace

void SendToConnection(int position, const uint8_t* packet, int length) {
    uint8_t frame[256];
    if (position < 0 || !BuildControlFrame(packet, length, frame)) return;
    SendClassOf(packet[0]);
    QueueFrame(position, frame, false);
    CurrentSendClass = SEND_NORMAL;
}

void SendToAllConnections(const uint8_t* packet, int length) {
    uint8_t frame[256];
    const int live = LiveConnectionCount();
    if (live <= 0 || !BuildControlFrame(packet, length, frame)) return;
    SendClassOf(packet[0]);
    for (int i = 0; i < live; ++i) QueueFrame(i, frame, false);
    CurrentSendClass = SEND_NORMAL;
}

void FlushAllConnections() {
    for (int i = 0; i < ConnTable.admitted; ++i) ConnRecord::Flush(&ConnTable.records[i], false);
}
