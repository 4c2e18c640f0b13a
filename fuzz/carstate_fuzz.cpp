// The car state reader and the initial state a guest takes: byte 0 picks
// the side (bit 0 a guest) and the path (bit 1 the initial state, else car
// positions by TCP frame kind 3 from connection 1); the rest is a list of
// [n][n bytes] frames. Positions reach only remote cars of their sender and
// the relay holds at most 40; the initial state leaves the session's and
// the race's counts within their tables, and a refused packet takes
// nothing.
#include <cstring>
#include <vector>

#include "car/car.h"
#include "fuzz_common.h"
#include "fuzz_session.h"
#include "net/carstate.h"
#include "net/connections.h"
#include "net/flow.h"
#include "net/initialstate.h"
#include "net/session.h"
#include "race/gameview.h"
#include "race/session.h"
#include "world/world.h"

namespace {

RaceSession* g_race = nullptr;

void Setup(bool guest) {
    g_race = fuzz::FreshRace();
    ClearPositionRelay();
    LocalIsServer = guest ? 0 : 1;
    Session.multiplayer = true;
    Session.started = true;
    Session.connectionCount = 3;
    Session.connections[1].ucid = 5;
    Session.connections[2].ucid = 6;
    Session.localIndex = guest ? 2 : 0;
    GameMode = GAME_LIVE;
    g_race->stepCounter = 500;
    for (uint8_t id = 1; id <= 3; ++id) {
        PlayerDesc d{};
        std::snprintf(d.name, sizeof d.name, "driver %d", id);
        d.playerId = id;
        d.connectionId = uint8_t(id - 1);
        PlayerSlot* s = g_race->AddPlayer(d);
        s->car = new Car;
        s->car->remote = d.connectionId != Session.localIndex;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const bool guest = data[0] & 1;
    const bool initial = data[0] & 2;
    Setup(guest);
    if (initial) {
        ResetSession(0, SESSION_CONNECTIONS);
        g_race->FreePlayerObjects();
        g_race->Reset();
    }
    for (size_t at = 1; at < size;) {
        const size_t n = data[at];
        if (at + 1 + n > size) break;
        const uint8_t* frame = data + at + 1;
        if (initial) {
            const int players = g_race->playerCount, connections = Session.connectionCount;
            const int r = n ? JoinInitialState(int(n), frame) : -1;
            fuzz::Require(r >= -1 && r <= 1);
            if (r < 0)
                fuzz::Require(g_race->playerCount == players && Session.connectionCount == connections);
            if (r != 0) break;
        } else if (n >= 1) {
            std::vector<uint8_t> payload(n);
            std::memcpy(payload.data(), frame, n);
            payload[0] = 3;
            OnPositionFrame(1, int(n), payload.data());
            for (int i = 0; i < g_race->playerCount; ++i) {
                const PlayerSlot& s = g_race->players[i];
                if (!s.positionPending) continue;
                fuzz::Require(s.car && s.car->remote && s.desc.connectionId != Session.localIndex);
                if (!guest) fuzz::Require(s.desc.connectionId == 1);
            }
            fuzz::Require(PositionRelayCount() >= 0 && PositionRelayCount() <= POSITION_RELAY_ENTRIES);
        }
        fuzz::Require(Session.connectionCount >= 0 && Session.connectionCount <= SESSION_CONNECTIONS);
        fuzz::Require(g_race->playerCount >= 0 && g_race->playerCount <= RACE_PLAYER_SLOTS);
        fuzz::Require(g_race->resultCount <= RACE_MAX_RESULTS);
        at += n + 1;
    }
    return 0;
}
