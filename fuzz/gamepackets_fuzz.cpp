// The game packet handler on every side: a host with two guests and four
// players, each with a car. Byte 0 picks the sender, byte 1 the game mode,
// byte 2 the side (bit 0 a guest, bit 1 a multiplayer replay playing, bit 2
// a world of one closed circle loaded, bit 3 a game view running over the
// cars, in a live race or a replay); the rest is a list of [n][n bytes] messages handed to the handler
// one by one. A refused packet changes nothing; played or refused, the
// race's slots stay within their bounds, and the game view holds only cars
// that its race still has.
#include <cstring>
#include <vector>

#include "car/car.h"
#include "fuzz_common.h"
#include "net/connections.h"
#include "net/flow.h"
#include "net/gamepackets.h"
#include "net/outside_standin.h"
#include "net/session.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/session.h"
#include "world/path_fixture.h"

namespace {

RaceSession* g_race = nullptr;
pathfix::TestWorld* g_world = nullptr;
GameView* g_view = nullptr;

void AddPlayer(const char* name, uint8_t id, uint8_t kind, uint8_t connection) {
    PlayerDesc d{};
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.playerId = id;
    d.kind = kind;
    d.connectionId = connection;
    PlayerSlot* s = g_race->AddPlayer(d);
    if (!s) std::abort();
    s->car = new Car;
    s->car->remote = connection != 0;
    CarSetSlotLinks(s->car, &s->carInfo.setup, &s->carInfo.colours);
}

void Setup(uint8_t mode, uint8_t side) {
    if (!g_race) g_race = new RaceSession;
    if (!g_world) {
        g_world = new pathfix::TestWorld(1);
        pathfix::LayCircle(g_world->Path(1), 16, 50.0f, 0);
        g_world->Select(1, true);
    }
    CurrentWorld = (side & 4) ? g_world->world : nullptr;
    g_race->FreePlayerObjects();
    g_race->Reset();
    CurrentRace = g_race;
    ResetLocalSession();
    if (CurrentWorld) CurrentWorld->startCount = 12;
    PacketFlow::Reset(64);
    ClearOutgoingBundle();
    LocalIsServer = (side & 1) ? 0 : 1;
    Session.multiplayer = true;
    Session.mprPlayback = (side & 2) != 0;
    Session.connectionCount = 3;
    Session.connections[1].ucid = 5;
    Session.connections[2].ucid = 6;
    Session.localIndex = (side & 1) ? 1 : 0;
    g_race->laps = 3;
    AddPlayer("host", 1, PLAYER_LOCAL, 0);
    AddPlayer("ai", 2, PLAYER_LOCAL_AI, 0);
    AddPlayer("one", 3, PLAYER_REMOTE, 1);
    AddPlayer("two", 4, PLAYER_REMOTE, 2);
    CurrentGameView = nullptr;
    GameMode = 1 + mode % 3;
    SessionAction = SessionActionState{};
    if (side & 8) {
        // A game view runs only in a live race or a replay.
        GameMode = GAME_LIVE + mode % 2;
        if (!g_view) g_view = new GameView();
        *g_view = GameView{};
        for (int i = 0; i < g_race->playerCount; ++i) g_view->physics.Add(CarBody(g_race->players[i].car));
        g_view->ownCar = g_view->viewedCar = g_race->players[0].car;
        g_view->alive = 1;
        CurrentGameView = g_view;
    }
}

// Every car the game view holds is a car of the race.
bool ViewHoldsRaceCarsOnly() {
    const GameView* v = CurrentGameView;
    if (!v) return true;
    auto inRace = [](const PhysicsObject* body) {
        for (int i = 0; i < g_race->playerCount; ++i)
            if (g_race->players[i].car && CarBody(g_race->players[i].car) == body) return true;
        return false;
    };
    for (int i = 0; i < v->physics.count; ++i)
        if (!inRace(v->physics.entries[i])) return false;
    return (!v->ownCar || inRace(CarBody(v->ownCar))) && (!v->viewedCar || inRace(CarBody(v->viewedCar)));
}

std::vector<uint8_t> State() {
    std::vector<uint8_t> out;
    auto add = [&](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    add(&g_race->stepCounter, offsetof(RaceSession, players));
    for (int i = 0; i < g_race->playerCount; ++i) {
        add(&g_race->players[i].desc, sizeof(PlayerDesc));
        add(&g_race->players[i].carInfo, sizeof(PlayerCarInfo));
        add(&g_race->players[i].race, sizeof(CarRaceState));
    }
    add(g_race->results, sizeof g_race->results);
    for (int i = 0; i < g_race->playerCount; ++i)
        if (g_race->players[i].car) add(&g_race->players[i].car->session, sizeof(CarSessionValues));
    add(&Session, sizeof Session);
    add(OutgoingBundle, OutgoingBundle[0]);
    return out;
}

// A track change of the session frees the world that was current and loads
// the session's track in its place, as the setup screen does in the
// program. When the freed world was the fixture's own, the fixture lets go
// of it (it is made again for the next input).
void TakeReplacedWorld(World* held) {
    if (CurrentWorld == held || !g_world || held != g_world->world) return;
    World* const now = CurrentWorld;
    g_world->world = nullptr;
    delete g_world;
    g_world = nullptr;
    CurrentWorld = now;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 4096) return 0;
    Setup(data[1], data[2]);
    const int index = data[0] % 3;
    for (size_t at = 3; at < size;) {
        const size_t n = data[at];
        if (at + 1 + n > size) break;
        std::vector<uint8_t> packet(data + at + 1, data + at + 1 + n);
        const std::vector<uint8_t> before = State();
        World* const held = CurrentWorld;
        const int r = OnGamePacket(&Session.connections[index], index, packet.data(), int(n));
        TakeReplacedWorld(held);
        fuzz::Require(r == 0 || r == 1);
        if (r == 1) fuzz::Require(State() == before);
        fuzz::Require(g_race->playerCount >= 0 && g_race->playerCount <= RACE_PLAYER_SLOTS);
        fuzz::Require(g_race->resultCount <= RACE_MAX_RESULTS);
        fuzz::Require(ViewHoldsRaceCarsOnly());
        at += 1 + n;
    }
    CurrentGameView = nullptr;
    GameMode = 0;
    g_race->FreePlayerObjects();
    // A track the packets had loaded goes with the input.
    if (CurrentWorld && (!g_world || CurrentWorld != g_world->world)) delete CurrentWorld;
    CurrentWorld = nullptr;
    CurrentRace = nullptr;
    PacketFlow::Free();
    return 0;
}
