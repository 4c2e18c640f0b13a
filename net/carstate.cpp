// Car state packets: packing, sending, the host's relay and the receiving
// side.
#include "net/carstate.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/debuglog.h"
#include "base/services.h"
#include "car/car.h"
#include "net/connections.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/hostjoin.h"
#include "net/session.h"
#include "platform/bytes.h"
#include "platform/sockets.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"

namespace {

// Speeds below this are sent as it (m/s, rad/s): a direction needs a length.
constexpr float kLeastLength = 0.01f;
// The direction scale: 2^31 - 2^22, so that a unit component rounds to a
// value whose top 10 bits hold it.
constexpr double kDirectionScale = 2143289344.0;
// The host drops a guest's entry this old (hundredths); a guest one this old.
constexpr int kHostLateEntry = 50, kGuestLateEntry = 100;
// No car state is taken before the race has run this long (hundredths).
constexpr uint32_t kFirstStateStep = 100;
// Routes of a guest's positions.
constexpr uint8_t kRouteUdp = 0, kRouteTcp = 1;
// A guest sends an empty datagram after this long without one (ms).
constexpr uint32_t kKeepPathOpenMs = 2000;

struct RelayEntry {
    uint32_t step;
    uint8_t sender;
    uint8_t bytes[CAR_STATE_BYTES];
};
RelayEntry Relay[POSITION_RELAY_ENTRIES];
int RelayCount = 0;

int32_t ScaleComponent(float c) {
    const double v = std::nearbyint(double(c) * kDirectionScale);
    if (v > 2147483647.0) return INT32_MAX;
    if (v < -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

void PutFloat(uint8_t* p, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    plat::StoreLe32(p, u);
}

// The entry's age by the receiver's net time (signed 16-bit hundredths).
int EntryAge(const uint8_t* e) { return int16_t(uint16_t(NetTime - plat::LoadLe16(e))); }

int32_t EntryStep(const uint8_t* e) {
    return int32_t(NetworkTime() - uint32_t(EntryAge(e)) - Session.stepZeroNetTime);
}

void SendToGuests(const uint8_t* data, int length) {
    for (int i = 0; i < ConnTable.admitted; ++i) {
        ConnRecord& r = ConnTable.records[i];
        if (!r.sending || r.socket == plat::NO_SOCKET) continue;
        if (r.positionRoute == kRouteUdp)
            ConnRecord::SendUdp(&r, "POS", data, length);
        else if (r.positionRoute == kRouteTcp)
            QueuePositionFrame(i, data, length);
    }
}

void SendToHost(const uint8_t* data, int length) {
    const bool tcp = Session.positionRouteRequest == kRouteTcp && (Session.connectionOptions & 2) != 0;
    if (tcp || SessionUdpSocket == plat::NO_SOCKET) {
        if (ConnTable.admitted >= 1) QueuePositionFrame(0, data, length);
        return;
    }
    plat::SendSocket(SessionUdpSocket, data, length);
    LastDatagramMs = ProgramTimeMs;
}

// A datagram's or frame's entries, when its length holds 1, 2 or 3.
int EntryCount(int length) {
    return length == CAR_STATE_BYTES || length == 2 * CAR_STATE_BYTES || length == 3 * CAR_STATE_BYTES
               ? length / CAR_STATE_BYTES
               : 0;
}

void TakeGuestEntries(const uint8_t* data, int length) {
    for (int k = 0; k < EntryCount(length); ++k) {
        const uint8_t* e = data + CAR_STATE_BYTES * k;
        if (EntryAge(e) < kGuestLateEntry) ApplyPositionPacket(e, EntryStep(e), -1, "TCP");
    }
}

// The live connection whose UDP address sent the datagram; when only the
// address matches, the guest that owns the entry's player, whose port is
// taken anew.
int FindPositionSender(const plat::NetAddress& from, const uint8_t* entry) {
    int byAddress = -1;
    for (int i = 0; i < ConnTable.admitted; ++i) {
        const ConnRecord& r = ConnTable.records[i];
        if (!r.sending || r.udpAddress.ip != from.ip) continue;
        if (r.udpAddress.port == from.port) return r.connectionNumber;
        const PlayerSlot* s = CurrentRace ? CurrentRace->PlayerById(entry[2], nullptr) : nullptr;
        if (s && s->desc.connectionId == r.connectionNumber) byAddress = i;
    }
    if (byAddress >= 0) {
        NetDebugMsg("Found guest for packet with unknown ephemeral port", InterfacePalette[PAL_INFO]);
        ConnTable.records[byAddress].udpAddress.port = from.port;
        return ConnTable.records[byAddress].connectionNumber;
    }
    NetDebugMsg("No guest found for packet with unknown ephemeral port", InterfacePalette[PAL_INFO]);
    return -1;
}

}  // namespace

uint32_t PackDirection(float x, float y, float z) {
    float length = std::sqrt(x * x + y * y + z * z);
    if (length < kLeastLength) length = kLeastLength;
    const uint32_t ux = uint32_t(ScaleComponent(x / length)), uy = uint32_t(ScaleComponent(y / length)),
                   uz = uint32_t(ScaleComponent(z / length));
    return (ux & 0xFFC00000u) + (uint32_t(int32_t(uy) >> 10) & 0x003FF000u) +
           (uint32_t(int32_t(uz) >> 20) & 0x00000FFCu);
}

void PackCarState(const Car& car, uint8_t playerId, uint16_t netTime, uint8_t out[CAR_STATE_BYTES]) {
    CarMovementRecord record;
    car.WriteMovementRecord(&record);
    std::memcpy(out, record.bytes, CAR_STATE_BYTES);
    plat::StoreLe16(out, netTime);
    out[2] = playerId;
    out[3] = 0;
    const Vec3f& v = car.velocity;
    const Vec3f& w = car.angularMomentum;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const float spin = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    PutFloat(out + 36, speed > kLeastLength ? speed : kLeastLength);
    plat::StoreLe32(out + 40, PackDirection(v.x, v.y, v.z));
    PutFloat(out + 44, spin > kLeastLength ? spin : kLeastLength);
    plat::StoreLe32(out + 48, PackDirection(w.x, w.y, w.z));
}

void SendCarStatePackets() {
    RaceSession* race = CurrentRace;
    if (!race || !Session.multiplayer || Session.mprPlayback) return;
    const int rate = Session.packetRate >= 3 ? Session.packetRate : 3;
    const uint32_t interval = uint32_t(100 / rate);
    const uint32_t now = race->stepCounter;
    for (int i = 0; i < race->playerCount; ++i) {
        PlayerSlot& s = race->players[i];
        Car* car = s.car;
        if (!car || car->remote || s.desc.connectionId != Session.localIndex) continue;
        CarSendState& st = car->send;
        uint8_t entry[CAR_STATE_BYTES];
        PackCarState(*car, s.desc.playerId, NetTime, entry);
        if (!st.sentOnce || std::memcmp(entry + 8, st.lastBytes, 4) != 0) st.budget = 0;
        const uint32_t budgetDelay = uint32_t(st.budget > 0 ? st.budget : 0) / 256u;
        const uint32_t delay = interval > budgetDelay ? interval : budgetDelay;
        if (st.sentOnce && int32_t(now - (st.lastSendTime + delay)) < 0) continue;
        if (LocalIsServer)
            SendToGuests(entry, CAR_STATE_BYTES);
        else
            SendToHost(entry, CAR_STATE_BYTES);
        st.sentOnce = 1;
        st.lastSendTime = now;
        std::memcpy(st.lastBytes, entry + 8, 4);
        std::memcpy(st.lastPacket, entry, CAR_STATE_BYTES);
        st.budget = CAR_SEND_BUDGET_FULL;
        st.changeScore = 0;
    }
}

PlayerSlot* ApplyPositionPacket(const uint8_t* e, int32_t step, int sender, const char* tag) {
    RaceSession* race = CurrentRace;
    if (GameMode != GAME_LIVE || !race || race->stepCounter < kFirstStateStep || race->playerCount == 0)
        return nullptr;
    PlayerSlot* s = race->PlayerById(e[2], nullptr);
    if (!s) return nullptr;
    if (sender >= 0 && s->desc.connectionId != sender) return nullptr;
    if (s->desc.connectionId == Session.localIndex) return nullptr;
    if (s->positionStep != 0 && int32_t(uint32_t(step) - s->positionStep) <= 0) return nullptr;
    if (!s->car) return nullptr;
    if (!s->car->remote) {
        char line[64];
        std::snprintf(line, sizeof line, "%s : PosPacket for non-remote car", tag ? tag : "");
        Msg(line, InterfacePalette[PAL_ERROR]);
        Log(line);  // the log keeps it too: a position for a local car is a fault somewhere
        return nullptr;
    }
    s->positionStep = uint32_t(step);
    s->positionPending = 1;
    std::memcpy(s->receivedPosition, e, CAR_STATE_BYTES);
    return s;
}

void QueuePositionForRelay(const uint8_t* e, int c) {
    if (EntryAge(e) >= kHostLateEntry) return;
    const int32_t step = EntryStep(e);
    if (!ApplyPositionPacket(e, step, c, "UDP")) return;
    for (int i = 0; i < RelayCount; ++i) {
        if (Relay[i].bytes[2] != e[2]) continue;
        std::memmove(&Relay[i], &Relay[i + 1], sizeof Relay[0] * size_t(RelayCount - i - 1));
        --RelayCount;
        break;
    }
    if (RelayCount >= POSITION_RELAY_ENTRIES) return;
    RelayEntry& r = Relay[RelayCount++];
    r.step = uint32_t(step);
    r.sender = uint8_t(c);
    std::memcpy(r.bytes, e, CAR_STATE_BYTES);
}

void RelayPositions() {
    const int k = RelayCount < CAR_STATES_PER_DATAGRAM ? RelayCount : CAR_STATES_PER_DATAGRAM;
    if (k == 0) return;
    for (int i = 0; i < ConnTable.admitted; ++i) {
        ConnRecord& r = ConnTable.records[i];
        if (!r.sending || r.socket == plat::NO_SOCKET) continue;
        uint8_t data[CAR_STATES_PER_DATAGRAM * CAR_STATE_BYTES];
        int n = 0;
        for (int j = 0; j < k; ++j) {
            if (Relay[j].sender == r.connectionNumber) continue;
            std::memcpy(data + CAR_STATE_BYTES * n++, Relay[j].bytes, CAR_STATE_BYTES);
        }
        if (n == 0) continue;
        if (r.positionRoute == kRouteUdp)
            ConnRecord::SendUdp(&r, "RELAY", data, CAR_STATE_BYTES * n);
        else if (r.positionRoute == kRouteTcp)
            QueuePositionFrame(i, data, CAR_STATE_BYTES * n);
    }
    std::memmove(&Relay[0], &Relay[k], sizeof Relay[0] * size_t(RelayCount - k));
    RelayCount -= k;
}

void OnPositionFrame(int c, int n, const uint8_t* p) {
    const uint8_t* data = p + 1;
    const int length = n - 1;
    if (!EntryCount(length)) return;
    if (LocalIsServer) {
        for (int k = 0; k < EntryCount(length); ++k) QueuePositionForRelay(data + CAR_STATE_BYTES * k, c);
        RelayPositions();
        return;
    }
    TakeGuestEntries(data, length);
}

void PollHostUDP() {
    if (SessionUdpSocket == plat::NO_SOCKET) return;
    uint8_t data[256];
    for (int i = 0; i < 256; ++i) {
        plat::NetAddress from{};
        const int n = plat::ReceiveDatagram(SessionUdpSocket, data, sizeof data, &from);
        if (n < 0) break;
        if (!LocalIsServer) {
            PollGuestDatagram(data, n);
            continue;
        }
        if (n == 4 && std::memcmp(data, UdpTestText, 4) == 0) {
            if (NewGuest == JS_OK_SENT) OnUdpTest(from);
            continue;
        }
        if (n == 12 && data[0] == 12 && data[1] == 2) {
            AnswerHostQuery(data, n, from);
            continue;
        }
        if (!EntryCount(n) || GameMode != GAME_LIVE) continue;
        const int c = FindPositionSender(from, data);
        if (c < 0) continue;
        for (int k = 0; k < EntryCount(n); ++k) QueuePositionForRelay(data + CAR_STATE_BYTES * k, c);
    }
    if (LocalIsServer) {
        RelayPositions();
        return;
    }
    // The guest keeps its UDP path open while its positions go by UDP.
    const bool tcp = Session.positionRouteRequest == kRouteTcp && (Session.connectionOptions & 2) != 0;
    if (!tcp && Session.multiplayer && ProgramTimeMs - LastDatagramMs > kKeepPathOpenMs) {
        plat::SendSocket(SessionUdpSocket, data, 0);
        LastDatagramMs = ProgramTimeMs;
    }
}

void PollGuestDatagram(const uint8_t* data, int n) {
    if (n == 4 && std::memcmp(data, UdpTestText, 4) == 0) {
        UdpFlags[0] = 1;  // the host's UDP reply came
        return;
    }
    if (EntryCount(n) && GameMode == GAME_LIVE) TakeGuestEntries(data, n);
}

int PositionRelayCount() { return RelayCount; }
void ClearPositionRelay() { RelayCount = 0; }
