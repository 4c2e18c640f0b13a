#pragma once
// Shared by the fuzz targets of the session: one race of no players, made
// once and cleared for every input, in a single-player session with an
// empty packet flow.
#include "net/flow.h"
#include "net/session.h"
#include "race/session.h"
#include "world/world.h"

namespace fuzz {

inline RaceSession* FreshRace() {
    static RaceSession* race = new RaceSession;
    race->FreePlayerObjects();
    race->Reset();
    CurrentRace = race;
    CurrentWorld = nullptr;
    ResetLocalSession();
    PacketFlow::Reset(64);
    return race;
}

}  // namespace fuzz
