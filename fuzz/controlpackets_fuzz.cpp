// The control packet handler on the host and on a guest: byte 0 picks the
// side (bit 0 a guest) and the sender (bits 1..2, a connection of the
// side's session of four), byte 1 the session flags; the rest is a list of
// [n][n bytes] packets handed to the handler one by one. A packet that the
// check table refuses changes nothing; any packet leaves the session's
// counts, the vote and the flow within their bounds.
#include <cstring>
#include <vector>

#include "fuzz_common.h"
#include "fuzz_session.h"
#include "net/connections.h"
#include "net/controlpackets.h"
#include "net/flow.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "race/gameview.h"
#include "race/session.h"
#include "world/world.h"

namespace {

RaceSession* g_race = nullptr;

void Setup(bool guest, uint8_t flags) {
    g_race = fuzz::FreshRace();
    LocalIsServer = guest ? 0 : 1;
    Session.multiplayer = true;
    Session.sessionFlags = flags;
    Session.connectionCount = 4;
    for (int i = 1; i < 4; ++i) {
        Session.connections[i].ucid = uint8_t(10 + i);
        std::snprintf(Session.connections[i].userName, SESSION_NAME_BYTES, "user%d", i);
    }
    Session.connections[2].admin = 1;
    Session.localIndex = guest ? 3 : 0;
    GameMode = GAME_SETUP;
    for (uint8_t id = 1; id <= 3; ++id) {
        PlayerDesc d{};
        std::snprintf(d.name, sizeof d.name, "driver %d", id);
        d.playerId = id;
        d.connectionId = uint8_t(id - 1);
        g_race->AddPlayer(d);
    }
}

std::vector<uint8_t> State() {
    std::vector<uint8_t> out;
    auto add = [&](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    add(&Session, sizeof Session);
    add(&g_race->playerCount, sizeof g_race->playerCount);
    add(OutgoingBundle, OutgoingBundle[0]);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    const bool guest = data[0] & 1;
    const int sender = guest ? 0 : (data[0] >> 1) % 4;
    Setup(guest, data[1]);
    for (size_t at = 2; at < size;) {
        const size_t n = data[at];
        if (at + 1 + n > size) break;
        std::vector<uint8_t> packet(data + at + 1, data + at + 1 + n);
        const bool refused = n == 0 || CheckControlPacket(packet.data(), sender, int(n)) != 0;
        const std::vector<uint8_t> before = State();
        OnControlPacket(packet.data(), sender, int(n));
        if (refused) fuzz::Require(State() == before);
        fuzz::Require(Session.connectionCount >= 0 && Session.connectionCount <= SESSION_CONNECTIONS);
        fuzz::Require(Session.localIndex >= 0 && Session.localIndex < SESSION_CONNECTIONS);
        fuzz::Require(Session.vote.counted <= SESSION_CONNECTIONS);
        fuzz::Require(g_race->playerCount >= 0 && g_race->playerCount <= RACE_PLAYER_SLOTS);
        fuzz::Require(OutgoingBundle[0] >= BUNDLE_HEAD && OutgoingBundle[0] <= BUNDLE_MAX);
        at += n + 1;
    }
    return 0;
}
