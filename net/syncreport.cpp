// The sync report's classes: what each covers and how it is hashed.
#include "net/syncreport.h"

#include <cstring>

#include "car/axle.h"
#include "car/car.h"
#include "net/packetcheck.h"
#include "race/gameview.h"
#include "race/session.h"
#include "world/layout.h"
#include "world/world.h"

const char* const SyncClassNames[SYNC_CLASSES] = {"COUNT", "MPSYS", "CONNS", "VOTE", "READY",
                                                  "RACE",  "PLY",   "COL",   "SET",  "WIND",
                                                  "OBJS",  "CAR",   "WHL",   "ENG",  "RES"};

FlowRaceRecord FlowRace[256];

namespace {

// Hashes one class: each class feeds its values in a fixed order, never
// by address, so equal states give equal hashes on any side.
struct Hasher {
    uint64_t h = FNV_START;
    template <class T>
    void Add(const T& v) {
        h = Fnv1a64(&v, sizeof v, h);
    }
    void Bytes(const void* p, uint64_t n) { h = Fnv1a64(p, n, h); }
};

// Player kinds as every side sees them: a human or a computer driver
// (which side simulates it differs).
uint8_t KindClass(uint8_t kind) { return kind >= PLAYER_LOCAL_AI ? 1 : 0; }

// The player flag bits that only the played flags packets change.
constexpr uint16_t kSyncedPlayerFlags = 0x22d8;

// Layout records of the world, at most all objects and special records.
LayoutRecord g_records[LAYOUT_MAX_OBJECTS + LAYOUT_MAX_SPECIAL];

void HashCount(Hasher& x) {
    const RaceSession* race = CurrentRace;
    x.Add(Session.connectionCount);
    int players = race ? race->playerCount : 0, cars = 0;
    for (int i = 0; i < players; ++i) cars += race->players[i].car != nullptr;
    x.Add(players);
    x.Add(cars);
}

void HashSession(Hasher& x) {
    const SessionState& s = Session;
    x.Add(s.raceLaps), x.Add(s.qualifyingMinutes), x.Add(s.wind), x.Add(s.packetRate), x.Add(s.playDelay);
    x.Add(s.carMask), x.Add(s.sessionFlags), x.Add(s.raceState);
    x.Bytes(s.sessionData, sizeof s.sessionData);
}

void HashConnections(Hasher& x) {
    for (int i = 0; i < SessionConnCount(); ++i) {
        const ConnInfo& c = Session.connections[i];
        x.Add(c.ucid), x.Add(c.admin);
        x.Bytes(c.playerName, sizeof c.playerName);
        x.Bytes(c.plate, sizeof c.plate);
        x.Bytes(c.userName, sizeof c.userName);
    }
}

void HashVotes(Hasher& x) {
    x.Add(Session.pendingAction), x.Add(Session.actionCounter);
    for (int i = 0; i < SessionConnCount(); ++i) x.Add(Session.connections[i].actionVoted);
    const SessionActionState& a = SessionAction;
    x.Add(a.pending), x.Add(a.countdown);
    for (int i = 0; i < SessionConnCount(); ++i) x.Add(a.votes[i]);
}

void HashReady(Hasher& x) {
    for (int i = 0; i < SessionConnCount(); ++i) x.Add(Session.connections[i].ready);
}

void HashRace(Hasher& x) {
    const RaceSession* race = CurrentRace;
    if (!race) return;
    x.Add(race->laps), x.Add(race->qualifyingMinutes), x.Add(race->wind), x.Add(race->startSeconds);
    x.Add(race->configuration), x.Add(race->configurationFlags);
    x.Bytes(race->trackName, sizeof race->trackName);
}

// The players in slot order; f hashes what the class takes of each.
template <class F>
void EachPlayer(Hasher& x, bool carsOnly, F f) {
    const RaceSession* race = CurrentRace;
    if (!race) return;
    for (int i = 0; i < race->playerCount; ++i) {
        const PlayerSlot& s = race->players[i];
        if (carsOnly && !s.car) continue;
        x.Add(s.desc.playerId);
        f(s);
    }
}

void HashClass(int cls, Hasher& x) {
    switch (cls) {
        case 0: HashCount(x); break;
        case 1: HashSession(x); break;
        case 2: HashConnections(x); break;
        case 3: HashVotes(x); break;
        case 4: HashReady(x); break;
        case 5: HashRace(x); break;
        case 6:
            EachPlayer(x, false, [&](const PlayerSlot& s) {
                x.Add(s.desc.connectionId), x.Add(KindClass(s.desc.kind)), x.Add(s.desc.driverModel);
                x.Add(uint16_t(s.desc.flags & kSyncedPlayerFlags));
                x.Bytes(s.desc.name, sizeof s.desc.name);
                x.Add(uint8_t(s.car != nullptr));
            });
            break;
        case 7:
            EachPlayer(x, true, [&](const PlayerSlot& s) {
                x.Bytes(s.carInfo.carName, sizeof s.carInfo.carName);
                x.Bytes(&s.carInfo.colours, sizeof s.carInfo.colours);
            });
            break;
        case 8:
            EachPlayer(x, true,
                       [&](const PlayerSlot& s) { x.Bytes(&s.carInfo.setup, sizeof s.carInfo.setup); });
            break;
        case 9:
            x.Add(Session.wind);
            if (CurrentRace) x.Add(CurrentRace->wind);
            break;
        case 10:
            if (CurrentWorld) {
                const int32_t n =
                    FillLayoutRecords(g_records, LAYOUT_MAX_OBJECTS + LAYOUT_MAX_SPECIAL, false);
                x.Add(n);
                x.Bytes(g_records, uint64_t(n) * sizeof g_records[0]);
            }
            break;
        case 11:
            EachPlayer(x, true, [&](const PlayerSlot& s) {
                const Car& c = *s.car;
                x.Bytes(c.code, sizeof c.code);
                x.Add(c.emptyMass), x.Add(c.baseMass), x.Add(c.tankCapacity);
                x.Bytes(c.handicaps, sizeof c.handicaps);
                x.Add(c.gearCount), x.Add(c.finalDrive);
                x.Bytes(c.gearRatios, sizeof c.gearRatios);
                x.Add(c.drivenAxles), x.Add(c.wheelCount);
            });
            break;
        case 12:
            EachPlayer(x, true, [&](const PlayerSlot& s) {
                for (const CarAxle& a : s.car->axles) {
                    x.Add(a.present), x.Add(a.tyreType), x.Add(a.tyreWidth), x.Add(a.rimRadius);
                    x.Add(a.tyreRadius), x.Add(a.radialStiffness), x.Add(a.tyreDamping);
                }
            });
            break;
        case 13:
            EachPlayer(x, true, [&](const PlayerSlot& s) {
                const CarEngine& e = s.car->engine;
                x.Add(e.displacement), x.Add(e.cylinders), x.Add(e.maxBoost), x.Add(e.idleSpeed);
                x.Add(e.peakTorque), x.Add(e.maxSpeed), x.Add(e.maxPower), x.Add(e.maxTorque);
            });
            break;
        case SYNC_CLASS_RES:
            EachPlayer(x, true, [&](const PlayerSlot& s) {
                const FlowRaceRecord r = CurrentFlowRace(s.desc.playerId);
                x.Add(r.laps), x.Add(r.bestLap), x.Add(r.raceTime);
            });
            break;
        default: break;
    }
}

}  // namespace

uint64_t Fnv1a64(const void* bytes, uint64_t count, uint64_t hash) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (uint64_t i = 0; i < count; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

uint64_t SyncClassHash(int cls) {
    Hasher x;
    HashClass(cls, x);
    return x.h;
}

void BuildSyncReport(uint8_t out[SYNC_REPORT_BYTES], uint32_t checkValue) {
    out[0] = MP_SYNC_REPORT;
    Hasher main;
    main.Add(checkValue);
    for (int c = 0; c < SYNC_CLASSES; ++c) {
        const uint64_t h = SyncClassHash(c);
        out[1 + c] =
            uint8_t(h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24) ^ (h >> 32) ^ (h >> 40) ^ (h >> 48) ^ (h >> 56));
        main.Add(h);
    }
    const uint32_t folded = uint32_t(main.h) ^ uint32_t(main.h >> 32);
    std::memcpy(out + 16, &folded, 4);
}

// ---- The flow's record of each player's race ----------------------------------

void ResetFlowShadow() { std::memset(static_cast<void*>(FlowRace), 0, sizeof FlowRace); }

void ResetFlowRace(uint8_t playerId) { FlowRace[playerId] = FlowRaceRecord{}; }

FlowRaceRecord CurrentFlowRace(uint8_t playerId) {
    const FlowRaceRecord& r = FlowRace[playerId];
    return r.raceStart == Session.stepZeroNetTime ? r : FlowRaceRecord{};
}

void NoteFlowLap(uint8_t playerId, uint32_t lapTime, uint32_t raceTime) {
    FlowRaceRecord r = CurrentFlowRace(playerId);
    r.raceStart = Session.stepZeroNetTime;
    ++r.laps;
    if (r.bestLap == 0 || lapTime < r.bestLap) r.bestLap = lapTime;
    r.raceTime = raceTime;
    FlowRace[playerId] = r;
}

void SetFlowRace(uint8_t playerId, uint16_t laps, uint32_t bestLap, uint32_t raceTime) {
    FlowRace[playerId] = FlowRaceRecord{Session.stepZeroNetTime, laps, 0, bestLap, raceTime};
}
