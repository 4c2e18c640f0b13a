// A multiplayer replay's playback on any bytes: the file is opened into an
// empty race (its join state makes the players) and its network steps are
// played through the packet flow into the game packet handler, without a
// world or cars. An open that fails changes nothing; a playback never holds
// more players than a race has slots, and closing it gives the session
// back as it was.
#include <cstring>

#include "fuzz_common.h"
#include "fuzz_session.h"
#include "net/flow.h"
#include "net/session.h"
#include "race/gameview.h"
#include "race/mpreplay.h"
#include "race/services.h"
#include "race/session.h"
#include "world/world.h"

namespace {

RaceSession* g_race = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    fuzz::WriteInput("replay.mpr", data, size);
    g_race = fuzz::FreshRace();
    ClearOutgoingBundle();
    Session.connectionCount = 2;
    Session.connections[1].ucid = 7;
    if (OpenMprPlayback("replay.mpr")) {
        fuzz::Require(g_race->playerCount == 0 && !GameViewFlags.mprPlayback && !Session.mprPlayback);
        return 0;
    }
    fuzz::Require(g_race->playerCount >= 0 && g_race->playerCount <= RACE_PLAYER_SLOTS);
    fuzz::Require(Session.mprPlayback && GameViewFlags.mprPlayback);
    for (int i = 0; i < 400 && !MprPlayback.halted && !MprPlayback.ended; ++i) PlayLocalNetworkStep();
    fuzz::Require(g_race->playerCount >= 0 && g_race->playerCount <= RACE_PLAYER_SLOTS);
    CloseMprPlayback();
    fuzz::Require(!GameViewFlags.mprPlayback && !Session.mprPlayback);
    fuzz::Require(Session.connectionCount == 2 && Session.connections[1].ucid == 7);
    return 0;
}
