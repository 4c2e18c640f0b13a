#include "net/flow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "net/connections.h"
#include "net/framing.h"
#include "net/gamepackets.h"
#include "net/mprflow.h"
#include "net/packetcheck.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "race/mpreplay.h"

uint8_t OutgoingBundle[256] = {BUNDLE_HEAD};
uint16_t NetTime = 0;
PacketFlowRing Flow;

namespace {

uint16_t g_lastLagTime = 0;
bool g_lagSent = false;

int ConnectionCount() {
    const int n = Session.connectionCount;
    return n < 1 ? 1 : (n > SESSION_CONNECTIONS ? SESSION_CONNECTIONS : n);
}

// The index among 1 .. count - 1 of the connection with a UCID; 0 when none.
int IndexOfUcid(uint8_t ucid) {
    const int count = ConnectionCount();
    for (int i = 1; i < count; ++i)
        if (Session.connections[i].ucid == ucid) return i;
    return 0;
}

void ReportF(const char* format, int value) {
    char line[96];
    std::snprintf(line, sizeof line, format, value);
    NetReport(line);
}

// Adds empty steps until the step count reaches target (compared as signed
// 16-bit differences, as the stamps are 16-bit).
void FillStepsTo(int target) {
    while (static_cast<int16_t>(static_cast<uint16_t>(target - Flow.steps)) > 0) {
        PacketFlow::PushByte(0);
        PacketFlow::EndStep();
    }
}

void BadSender(ConnInfo* sender) {
    if (sender->ucid != 0) {
        sender->messagesRefused = 1;
        sender->leaveReason = LEAVE_BAD_PACKET;
    } else if (!LocalIsServer) {
        sender->messagesRefused = 1;
        LeaveHost();
    } else if (Session.multiplayer && !Session.replay) {
        Session.sessionEndRequest = 4;
    }
}

}  // namespace

void UpdateNetTime() {
    NetTime = Session.started ? static_cast<uint16_t>((plat::TimeMs() - Session.startMs) / 10) : 0;
}

// ---- The outgoing bundle ----------------------------------------------------------

void ClearOutgoingBundle() {
    OutgoingBundle[0] = BUNDLE_HEAD;
    g_lagSent = false;
}

void QueueGamePacket(const uint8_t* packet, int length) {
    if (Session.mprPlayback || !packet || length < 1 || length > BUNDLE_MESSAGE_MAX) return;
    if (OutgoingBundle[0] + length + 1 > BUNDLE_MAX) {
        if (LocalIsServer && !Session.multiplayer) {
            // A single player is its own host and sends nothing: the full
            // bundle joins the step under way as a list of the host's, played
            // before the rest of the step's own list, so the step stays one
            // step (a 32-car field sets off at one step) and nothing is
            // worth a report.
            PacketFlow::PushRelayed(OutgoingBundle + BUNDLE_HEAD, OutgoingBundle[0] - BUNDLE_HEAD, 0);
            OutgoingBundle[0] = BUNDLE_HEAD;
        } else {
            NetReport("Emergency send");
            FlushOutgoingBundle();
        }
    }
    uint8_t* at = OutgoingBundle + OutgoingBundle[0];
    at[0] = static_cast<uint8_t>(length);
    std::memcpy(at + 1, packet, size_t(length));
    OutgoingBundle[0] = static_cast<uint8_t>(OutgoingBundle[0] + length + 1);
}

void QueueAndRecordPacket(const uint8_t* packet, int length, int flag) {
    if (Session.sprRecording) SprWriteGamePacket(packet, length, flag);
    QueueGamePacket(packet, length);
}

int BundleMessageCount() {
    int n = 0;
    for (int at = BUNDLE_HEAD; at < OutgoingBundle[0]; at += OutgoingBundle[at] + 1) ++n;
    return n;
}

const uint8_t* BundleMessage(int index, int* length) {
    int at = BUNDLE_HEAD;
    for (int i = 0; at < OutgoingBundle[0]; at += OutgoingBundle[at] + 1, ++i) {
        if (i == index) {
            if (length) *length = OutgoingBundle[at];
            return OutgoingBundle + at + 1;
        }
    }
    return nullptr;
}

uint8_t EncodeLag(int v) {
    if (v <= 0) return 0;
    if (v <= 100) return static_cast<uint8_t>(v);
    if (v <= 1000) return static_cast<uint8_t>(100 + (v - 100) / 10);
    if (v <= 6000) return static_cast<uint8_t>(190 + (v - 1000) / 100);
    return 240;
}

int BuildLagFrame(uint8_t* frame) {
    const int count = ConnectionCount();
    if (count < 2) return 0;
    if (g_lagSent && static_cast<uint16_t>(NetTime - g_lastLagTime) < LAG_FRAME_INTERVAL) return 0;
    g_lagSent = true;
    g_lastLagTime = NetTime;
    frame[0] = static_cast<uint8_t>(count);
    frame[1] = FRAME_LAG;
    for (int i = 1; i < count; ++i) {
        ConnInfo& ci = Session.connections[i];
        int v = ci.measuredDifference + ci.echoReceived;
        if (ci.answerAwaited) {
            const int waited = static_cast<uint16_t>(NetTime - uint16_t(ci.awaitedSince));
            if (waited > v) v = waited;
        }
        ci.lag = EncodeLag(v);
        frame[1 + i] = ci.lag;
    }
    return 1;
}

void FlushOutgoingBundle() {
    // A multiplayer replay closes each step with what it recorded.
    if (Session.mprPlayback) {
        MprCloseFlowStep();
        return;
    }
    const int used = OutgoingBundle[0];
    plat::StoreLe16(OutgoingBundle + 2, NetTime);
    OutgoingBundle[1] = FRAME_BUNDLE;
    OutgoingBundle[0] = static_cast<uint8_t>(used - 1);
    if (Session.multiplayer && ConnTable.admitted >= 1 && !Session.sessionEndRequest) {
        uint8_t lag[256];
        const bool withLag = LocalIsServer && BuildLagFrame(lag);
        plat::Lock(&NetLock);
        for (int i = 0; i < ConnTable.admitted; ++i) {
            ConnRecord& r = ConnTable.records[i];
            if (r.socket == plat::NO_SOCKET) continue;
            const int c = r.connectionNumber;
            if (r.sending) {
                const uint16_t echo = c < SESSION_CONNECTIONS ? Session.connections[c].measuredDifference : 0;
                plat::StoreLe16(OutgoingBundle + 4, echo);
                QueueFrame(i, OutgoingBundle, false);
                if (LocalIsServer && c < SESSION_CONNECTIONS) {
                    if (withLag) QueueFrame(i, lag, false);
                    ConnInfo& ci = Session.connections[c];
                    if (!ci.answerAwaited) {
                        ci.answerAwaited = 1;
                        ci.awaitedSince = NetTime;
                    }
                }
            } else if (NewGuest == JS_PROTECTED) {
                plat::StoreLe16(OutgoingBundle + 4, 0);
                AppendCatchUp(OutgoingBundle, used);
            }
        }
        plat::Unlock(&NetLock);
    }
    if (LocalIsServer) {
        PacketFlow::PushOwn(OutgoingBundle + BUNDLE_HEAD, used - BUNDLE_HEAD);
        FillStepsTo(NetTime + Session.stepLead);
    }
    OutgoingBundle[0] = BUNDLE_HEAD;
}

// ---- Receiving --------------------------------------------------------------------

int CheckReceivedBundle(ConnInfo* sender, int fromGuest, int length, const uint8_t* list) {
    for (int at = 0; at < length;) {
        const int n = list[at];
        if (at + 1 + n > length) {
            KickForBadPacket(sender, LEAVE_BAD_PACKET, "Packet Overflow");
            return 1;
        }
        if (CheckGamePacket(list + at + 1, fromGuest, n)) {
            char text[32];
            std::snprintf(text, sizeof text, "Bad Packet (%d)", n ? list[at + 1] : 0);
            KickForBadPacket(sender, LEAVE_BAD_PACKET, text);
            return 1;
        }
        at += n + 1;
    }
    return 0;
}

void RelayBundle(int c, const uint8_t* list, int length) {
    if (length < 0 || length > 253 || c < 0 || c >= SESSION_CONNECTIONS) return;
    uint8_t frame[256];
    frame[0] = static_cast<uint8_t>(length + 2);
    frame[1] = FRAME_RELAYED;
    frame[2] = Session.connections[c].ucid;
    std::memcpy(frame + 3, list, size_t(length));
    Session.relayDone = true;
    plat::Lock(&NetLock);
    for (int i = 0; i < ConnTable.admitted; ++i) {
        ConnRecord& r = ConnTable.records[i];
        if (r.sending) {
            QueueFrame(i, frame, false);
            if (r.connectionNumber == c && CheckUserName(r.userName) != 0) {
                NetReport("Incomplete guest : 6");
                Session.connections[c].leaveReason = LEAVE_KICKED;
            }
        } else if (NewGuest == JS_PROTECTED && r.socket != plat::NO_SOCKET) {
            AppendCatchUp(frame, length + 3);
        }
    }
    plat::Unlock(&NetLock);
}

void RelayLocalPacket(int c, const uint8_t* packet, int length) {
    if (!packet || length < 1 || length > 252 || c < 0 || c >= SESSION_CONNECTIONS) return;
    uint8_t message[256];
    message[0] = static_cast<uint8_t>(length);
    std::memcpy(message + 1, packet, size_t(length));
    RelayBundle(c, message, length + 1);
    PacketFlow::PushRelayed(message, length + 1, Session.connections[c].ucid);
}

void OnReceivedFrame(int c, int n, const uint8_t* p) {
    const int count = ConnectionCount();
    if (c == count) {
        OnNewUserFrame(c, n, p);
        return;
    }
    if (n < 1) return;
    const uint8_t kind = p[0];
    if (LocalIsServer) {
        if (c < 1 || c >= count) {
            NetReport("Invalid connection index");
            return;
        }
        if (Session.connections[c].leaveReason) return;
        if (kind != FRAME_BUNDLE && kind != FRAME_CONTROL && kind != FRAME_POSITIONS) {
            KickForBadPacket(&Session.connections[c], LEAVE_BAD_PACKET, "Invalid packet type");
            return;
        }
    } else if (c < 0 || c >= count) {
        return;
    }
    ConnInfo& ci = Session.connections[c];
    switch (kind) {
        case FRAME_LAG:
            if (n - 1 >= 1 && n - 1 < count)
                for (int i = 1; i < n; ++i) Session.connections[i].lag = p[i];
            return;
        case FRAME_RELAYED: {
            const uint8_t u = n >= 2 ? p[1] : 0;
            if (n < 2 || IndexOfUcid(u) == 0)
                ReportF("Packet from unknown UCID %d", u);
            else if (n - 2 < 1)
                ReportF("Unknown packet from UCID %d", u);
            else
                PacketFlow::PushRelayed(p + 2, n - 2, u);
            return;
        }
        case FRAME_POSITIONS: OnPositionFrame(c, n, p); return;
        case FRAME_CONTROL:
            // The check is the gate: a packet that breaks it is not handled.
            if (n - 1 >= 1 && CheckControlPacket(p + 1, c != 0, n - 1) == 0) {
                if (Session.mprRecording)
                    MprRecordControlPacket(uint32_t(Session.processedSteps), c, p + 1, n - 1);
                OnControlPacket(p + 1, c, n - 1);
            }
            return;
        default: break;
    }
    if (n < 5) {
        NetReport("Unknown packet");
        return;
    }
    const uint16_t stamp = plat::LoadLe16(p + 1);
    const int m = n - 5;
    const uint8_t* messages = p + 5;
    ci.measuredDifference = static_cast<uint16_t>(NetTime - stamp);
    if (LocalIsServer) {
        ci.answerAwaited = 0;
        if (m > 0) {
            if (CheckReceivedBundle(&ci, 1, m, messages)) return;  // dropped whole
            RelayBundle(c, messages, m);
        }
    }
    ci.echoReceived = plat::LoadLe16(p + 3);
    if (c == 0 && !LocalIsServer) {
        GuestBundleTiming(stamp);
        PacketFlow::PushOwn(messages, m);
        FillStepsTo(stamp + Session.stepLead);
    } else if (LocalIsServer && m > 0) {
        PacketFlow::PushRelayed(messages, m, ci.ucid);
    }
}

// ---- The flow ---------------------------------------------------------------------

namespace PacketFlow {

void Free() {
    std::free(Flow.data);
    Flow = PacketFlowRing{};
}

void Reset(int capacity) {
    Free();
    if (capacity < 16) capacity = 16;
    Flow.data = static_cast<uint8_t*>(std::malloc(size_t(capacity)));
    if (Flow.data) Flow.capacity = capacity;
}

void PushByte(uint8_t b) {
    if (!Flow.data) Reset();
    if (!Flow.data) return;
    Flow.data[Flow.write] = b;
    if (++Flow.write == Flow.capacity) Flow.write = 0;
    if (Flow.write != Flow.read) return;
    // Full: double, keeping the bytes before the write index at the start
    // and those from the read index at the end.
    const int old = Flow.capacity;
    uint8_t* grown = static_cast<uint8_t*>(std::malloc(size_t(old) * 2));
    if (!grown) std::abort();  // the flow must never lose a byte
    std::memcpy(grown, Flow.data, size_t(Flow.write));
    std::memcpy(grown + Flow.read + old, Flow.data + Flow.read, size_t(old - Flow.read));
    std::free(Flow.data);
    Flow.data = grown;
    Flow.read += old;
    Flow.capacity = old * 2;
}

void EndStep() { ++Flow.steps; }

void PushOwn(const uint8_t* messages, int length) {
    if (length < 0 || length >= FLOW_RELAYED) length = 0;
    PushByte(static_cast<uint8_t>(length));
    for (int i = 0; i < length; ++i) PushByte(messages[i]);
    EndStep();
}

void PushRelayed(const uint8_t* messages, int length, uint8_t ucid) {
    if (length < 1 || length > 255) return;
    PushByte(FLOW_RELAYED);
    PushByte(ucid);
    PushByte(static_cast<uint8_t>(length));
    for (int i = 0; i < length; ++i) PushByte(messages[i]);
}

uint8_t ReadByte() {
    if (!Flow.data || Flow.read == Flow.write) return 0;
    const uint8_t b = Flow.data[Flow.read];
    if (++Flow.read == Flow.capacity) Flow.read = 0;
    return b;
}

}  // namespace PacketFlow

bool HasUnprocessedSteps() { return Session.processedSteps < Flow.steps; }

void PlayFlowStep() {
    uint8_t list[256];
    uint8_t b = PacketFlow::ReadByte();
    while (b == FLOW_RELAYED) {
        const uint8_t ucid = PacketFlow::ReadByte();
        const int index = IndexOfUcid(ucid);
        const int n = PacketFlow::ReadByte();
        for (int i = 0; i < n; ++i) list[i] = PacketFlow::ReadByte();
        // A guest that is no longer in the table is not the host: its
        // messages are dropped rather than played with the host's rights.
        if (index == 0 && ucid != 0) {
            b = PacketFlow::ReadByte();
            continue;
        }
        if (Session.mprRecording) MprRecordMessageList(uint32_t(Session.processedSteps), index, list, n);
        ProcessMessageList(&Session.connections[index], index, n, list);
        b = PacketFlow::ReadByte();
    }
    if (b != 0) {
        for (int i = 0; i < b; ++i) list[i] = PacketFlow::ReadByte();
        if (Session.mprRecording) MprRecordMessageList(uint32_t(Session.processedSteps), 0, list, b);
        ProcessMessageList(&Session.connections[0], 0, b, list);
    }
    ++Session.processedSteps;
    if (Session.mprPlayback) MprFlowStepPlayed();
}

void ProcessMessageList(ConnInfo* sender, int index, int length, const uint8_t* list) {
    if (!sender || sender->messagesRefused || length < 1) return;
    for (int at = 0; at < length;) {
        const int n = list[at];
        char line[96];
        if (at + 1 + n > length) {
            std::snprintf(line, sizeof line, "\x9b%.23s^1 : Packet Overflow", DisplayName(sender));
            NetReport(line);
            BadSender(sender);
            return;
        }
        if (OnGamePacket(sender, index, list + at + 1, n)) {
            std::snprintf(line, sizeof line, "\x9b%.23s^1 : Bad Packet (%d)", DisplayName(sender),
                          n ? list[at + 1] : 0);
            NetReport(line);
            BadSender(sender);
            return;
        }
        at += n + 1;
    }
}
