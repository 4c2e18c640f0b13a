// The initial state of a session: the host's four phases and the guest's
// appliers.
#include "net/initialstate.h"

#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "net/connections.h"
#include "net/controlpackets.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "net/syncreport.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "race/session.h"
#include "shell/messagelist.h"
#include "world/configsetup.h"
#include "world/environment.h"
#include "world/layout.h"
#include "world/world.h"

int32_t InitialPhase = INITIAL_PHASE_LAYOUT;
InitialStateCounts InitialCounts = {};

namespace {

constexpr int kNewPlayerBytes = 68, kCarWearBytes = 56, kCarDamageBytes = 68, kResultBytes = 88,
              kNewConnectionBytes = 60, kLightStatesBytes = 68;
constexpr uint8_t kCarStateFinished = 2;  // a car's race state word once it finished

LayoutRecord g_layout[LAYOUT_MAX_OBJECTS + LAYOUT_MAX_SPECIAL];

const Colour& Info() { return InterfacePalette[PAL_INFO]; }
const Colour& ErrorColour() { return InterfacePalette[PAL_ERROR]; }

void Raw(int position, const uint8_t* packet, int length) { QueueRawFrame(position, packet, length); }

// The world's layout records, then those of a layout still being sent.
int CollectLayout() {
    if (!CurrentWorld) return 0;
    int n = FillLayoutRecords(g_layout, LAYOUT_MAX_OBJECTS + LAYOUT_MAX_SPECIAL, false);
    if (LayoutFile.transferring) {
        for (int i = LayoutFile.sent; i < LayoutFile.count && n < LAYOUT_MAX_OBJECTS + LAYOUT_MAX_SPECIAL;
             ++i)
            g_layout[n++] = LayoutFile.records[i];
    }
    return n;
}

void SendLayoutPhase(int position) {
    const int count = CollectLayout();
    for (int at = 0; at < count; at += LAYOUT_PACKET_RECORDS) {
        const int n = count - at < LAYOUT_PACKET_RECORDS ? count - at : LAYOUT_PACKET_RECORDS;
        uint8_t packet[LAYOUT_PACKET_BYTES];
        packet[0] = MP_LAYOUT_OBJECTS;
        packet[1] = uint8_t(n);
        packet[2] = at + n >= count ? 1 : 0;
        packet[3] = LAYOUT_ADD_FROM_FILE;
        std::memcpy(packet + 4, &g_layout[at], size_t(n) * sizeof g_layout[0]);
        Raw(position, packet, 4 + 8 * n);
    }
    // The states of the start-light objects, by their light ids.
    const World* w = CurrentWorld;
    if (!w) return;
    uint8_t packet[kLightStatesBytes] = {MP_LIGHT_STATES, LIGHT_MODEL_START_LIGHTS, 0, 0};
    bool any = false;
    int first = w->objectCount - (w->runTimeObjectCount < 0 ? 0 : w->runTimeObjectCount);
    if (first < 0) first = 0;
    for (int i = first; i < w->objectCount; ++i) {
        WorldObject* o = w->objects[i];
        LayoutObjectView view{};
        if (!o || !LayoutObjectViewOf(o, &view) || view.modelIndex != LIGHT_MODEL_START_LIGHTS) continue;
        const uint8_t* state = LayoutObjectLightState(o);
        if (!state || !*state) continue;
        packet[4 + (LayoutObjectLightId(o) & (LIGHT_STATE_IDS - 1))] = *state;
        any = true;
    }
    if (any) Raw(position, packet, kLightStatesBytes);
}

void SendPlayersPhase(int position) {
    const RaceSession* race = CurrentRace;
    if (!race) return;
    for (int i = 0; i < race->playerCount; ++i) {
        const PlayerSlot& s = race->players[i];
        uint8_t packet[CAR_CHOICE_BYTES] = {};
        packet[0] = MP_NEW_PLAYER;
        std::memcpy(packet + 4, &s.desc, sizeof s.desc);
        Raw(position, packet, kNewPlayerBytes);
        if (!s.car || !s.carInfo.carName[0]) continue;
        std::memset(packet, 0, sizeof packet);
        const uint32_t value = uint32_t(NextSharedRandom()) * 65536u + uint32_t(Session.processedSteps);
        plat::StoreLe32(packet + 4, value);
        s.WriteCarInfoPacket(packet);
        Raw(position, packet, CAR_CHOICE_BYTES);
        CarConditionRecord wear;
        s.car->PackCondition(&wear, s.desc.playerId);
        Raw(position, reinterpret_cast<const uint8_t*>(&wear), kCarWearBytes);
        if (s.car->dentCount > 0) {
            uint8_t damage[kCarDamageBytes] = {MP_CAR_DAMAGE, s.desc.playerId, 0, 0};
            const int dents = s.car->dentCount < CAR_MAX_DENTS ? s.car->dentCount : CAR_MAX_DENTS;
            std::memcpy(damage + 4, s.car->dents, size_t(dents) * sizeof(CarDent));
            Raw(position, damage, kCarDamageBytes);
        }
    }
}

void SendResultsPhase(int position) {
    const RaceSession* race = CurrentRace;
    if (!race) return;
    for (int i = 0; i < race->resultCount; ++i) {
        uint8_t packet[kResultBytes] = {MP_RESULT, uint8_t(i + 1 == race->resultCount ? 1 : 0), 0, 0};
        std::memcpy(packet + 4, &race->results[i], sizeof(RaceResult));
        Raw(position, packet, kResultBytes);
    }
}

void WriteSessionState(uint8_t p[SESSION_STATE_BYTES]) {
    std::memset(p, 0, SESSION_STATE_BYTES);
    const RaceSession* race = CurrentRace;
    p[0] = MP_SESSION_STATE;
    p[2] = race ? race->startSeconds : Session.startDelay;
    p[3] = Session.qualifyingMinutes;
    p[4] = Session.raceLaps;
    p[5] = Session.wind;
    p[6] = uint8_t(Session.raceState);
    p[7] = Session.packetRate;
    p[8] = Session.playDelay;
    p[9] = CurrentWorld ? CurrentWorld->trackLightState : 0;
    plat::StoreLe32(p + 12, race && !Session.replay ? race->resultsCheckStep : 0);
    std::memcpy(p + 16, Session.sessionData, SESSION_DATA_BYTES);
}

void SendConnectionsPhase(int position) {
    for (int i = 0; i < SessionConnCount(); ++i) {
        const ConnInfo& c = Session.connections[i];
        uint8_t packet[kNewConnectionBytes] = {MP_NEW_CONNECTION, c.ucid, c.admin, 0};
        std::memcpy(packet + 4, c.playerName, SESSION_NAME_BYTES);
        std::memcpy(packet + 28, c.plate, sizeof c.plate);
        std::memcpy(packet + 36, c.userName, SESSION_NAME_BYTES);
        Raw(position, packet, kNewConnectionBytes);
    }
    SendRaceStates(position, false);
    uint8_t state[SESSION_STATE_BYTES];
    WriteSessionState(state);
    Raw(position, state, SESSION_STATE_BYTES);
}

PlayerSlot* InitialPlayer(uint8_t id, const char* notFound) {
    PlayerSlot* s = CurrentRace ? CurrentRace->PlayerById(id, nullptr) : nullptr;
    if (!s) Msg(notFound, ErrorColour());
    return s;
}

}  // namespace

// ---- The host's phases -----------------------------------------------------------

void BeginInitialState() {
    InitialPhase = INITIAL_PHASE_LAYOUT;
    NextInitialPhase();
}

void NextInitialPhase() {
    if (InitialPhase == INITIAL_PHASE_LAYOUT && CollectLayout() == 0) InitialPhase = INITIAL_PHASE_PLAYERS;
    if (InitialPhase == INITIAL_PHASE_PLAYERS && (!CurrentRace || CurrentRace->playerCount == 0))
        InitialPhase = INITIAL_PHASE_RESULTS;
    if (InitialPhase == INITIAL_PHASE_RESULTS && (!CurrentRace || CurrentRace->resultCount == 0))
        InitialPhase = INITIAL_PHASE_CONNECTIONS;
}

void SendInitialPhase(int position) {
    switch (InitialPhase) {
        case INITIAL_PHASE_LAYOUT: SendLayoutPhase(position); break;
        case INITIAL_PHASE_PLAYERS: SendPlayersPhase(position); break;
        case INITIAL_PHASE_RESULTS: SendResultsPhase(position); break;
        case INITIAL_PHASE_CONNECTIONS: SendConnectionsPhase(position); break;
        default: return;
    }
    ++InitialPhase;
}

void SendInitialState(int position) {
    BeginInitialState();
    while (InitialPhase < INITIAL_PHASE_DONE) {
        SendInitialPhase(position);
        NextInitialPhase();
    }
}

void WriteRaceStateRecord(uint8_t r[16], const PlayerSlot& s) {
    std::memset(r, 0, 16);
    const FlowRaceRecord race = CurrentFlowRace(s.desc.playerId);
    if (const Car* car = s.car) {
        r[0] = car->finished;
        r[1] = car->penalty;
        r[2] = car->pitState;
        r[3] = car->held;
        r[6] = uint8_t(car->nextSplit);
        r[7] = car->lapLine;
    }
    plat::StoreLe16(r + 4, race.laps);
    plat::StoreLe32(r + 8, race.bestLap);
    plat::StoreLe32(r + 12, race.raceTime);
}

void SendRaceStates(int position, bool asControl) {
    const RaceSession* race = CurrentRace;
    if (!race) return;
    for (int first = 0; first < race->playerCount; first += RACE_STATES_PER_PACKET) {
        uint8_t packet[RACE_STATES_BYTES] = {MP_RESULTS_RESYNC, uint8_t(first), 0, 0};
        for (int i = 0; i < RACE_STATES_PER_PACKET && first + i < race->playerCount; ++i) {
            const PlayerSlot& s = race->players[first + i];
            if (s.car && s.car->raceStateWord == kCarStateFinished) packet[2] |= uint8_t(1u << i);
            WriteRaceStateRecord(packet + 4 + 16 * i, s);
        }
        if (asControl)
            SendToConnection(position, packet, RACE_STATES_BYTES);
        else
            Raw(position, packet, RACE_STATES_BYTES);
    }
}

void ApplyRaceStates(const uint8_t* p, bool applyNow) {
    RaceSession* race = CurrentRace;
    if (!race) return;
    for (int i = 0; i < RACE_STATES_PER_PACKET; ++i) {
        const int index = p[1] + i;
        if (index >= race->playerCount) break;
        PlayerSlot& s = race->players[index];
        const uint8_t* r = p + 4 + 16 * i;
        const bool finished = (p[2] >> i) & 1;
        const uint16_t laps = plat::LoadLe16(r + 4);
        const uint32_t best = plat::LoadLe32(r + 8), raceTime = plat::LoadLe32(r + 12);
        SetFlowRace(s.desc.playerId, laps, best, raceTime);
        s.race.laps = laps;
        s.race.bestLap = best;
        s.race.finished = r[0] ? 1 : 0;
        if (applyNow && s.car) {
            CarRaceStateRecord record{};
            std::memcpy(record.control, r, 4);
            record.controlValue = uint16_t(s.car->requestWord);
            record.split[0] = r[6];
            record.split[1] = r[7];
            record.laps = laps;
            record.raceTime = int32_t(raceTime);
            s.car->SetRaceState(record, finished ? 1 : 0);
        } else {
            std::memcpy(s.storedRaceState, r, 16);
            s.storedStarted = finished ? 1 : 0;
        }
    }
}

// ---- The guest's appliers --------------------------------------------------------

void ResetInitialCounts() { InitialCounts = InitialStateCounts{}; }

void AddInitialWear(const uint8_t* p) {
    if (PlayerSlot* s = InitialPlayer(p[1], "Not found - Could not add wear"))
        std::memcpy(s->storedWear, p, sizeof s->storedWear);
}

void AddInitialPlayer(const uint8_t* p) {
    if (!CurrentRace) return;
    PlayerDesc desc;
    std::memcpy(&desc, p + 4, sizeof desc);
    desc.name[sizeof desc.name - 1] = 0;
    desc.helmetSkin[sizeof desc.helmetSkin - 1] = 0;
    if (CurrentRace->PlayerById(desc.playerId, nullptr) || !CurrentRace->AddPlayer(desc)) return;
    ResetFlowRace(desc.playerId);
    ++InitialCounts.players;
}

void AddInitialCarInfo(const uint8_t* p, int length) {
    if (PlayerSlot* s = InitialPlayer(p[1], "Not found - Could not add car info"))
        s->ReadCarInfoPacket(p, length);
}

void AddInitialConnection(const uint8_t* p) {
    if (Session.connectionCount >= SESSION_CONNECTIONS) return;
    ConnInfo& c = Session.connections[Session.connectionCount];
    c = ConnInfo{};
    c.ucid = p[1];
    c.admin = p[2];
    std::memcpy(c.playerName, p + 4, SESSION_NAME_BYTES);
    c.playerName[SESSION_NAME_BYTES - 1] = 0;
    std::memcpy(c.plate, p + 28, sizeof c.plate);
    std::memcpy(c.userName, p + 36, SESSION_NAME_BYTES);
    c.userName[SESSION_NAME_BYTES - 1] = 0;
    ++Session.connectionCount;
    InitialCounts.connections = Session.connectionCount;
    NetDebugMsgF("New connection %d", c.ucid, Info());
}

void ApplySessionState(const uint8_t* p) {
    Session.started = true;
    Session.startMs = plat::TimeMs();
    NetTime = 0;
    Session.startDelay = p[2];
    Session.qualifyingMinutes = p[3];
    Session.raceLaps = p[4];
    Session.wind = p[5] <= 2 ? p[5] : 2;
    Session.raceState = p[6];
    Session.packetRate = p[7] < 3 ? 3 : (p[7] > 12 ? 12 : p[7]);
    Session.playDelay = p[8] <= 100 ? p[8] : 100;
    if (CurrentWorld) CurrentWorld->trackLightState = p[9];
    std::memcpy(Session.sessionData, p + 16, SESSION_DATA_BYTES);
    if (NetDebugMessages) ShowHandicaps();
    if (RaceSession* race = CurrentRace) {
        race->startSeconds = p[2];
        race->qualifyingMinutes = p[3];
        race->laps = p[4];
        race->wind = Session.wind;
        race->resultsCheckStep = plat::LoadLe32(p + 12);
    }
    Session.localIndex = Session.connectionCount - 1;
    SortConnectionsByName();
    const uint8_t options = Session.connectionOptions;
    SetMultiplayerState(true);
    Session.connectionOptions = options ? options : Session.connectionOptions;
}

void AddInitialResult(const uint8_t* p) {
    RaceSession* race = CurrentRace;
    if (!race || race->resultCount >= RACE_MAX_RESULTS) return;
    RaceResult& r = race->results[race->resultCount++];
    std::memcpy(&r, p + 4, sizeof r);
    r.name[sizeof r.name - 1] = 0;
    r.userName[sizeof r.userName - 1] = 0;
    InitialCounts.results = race->resultCount;
    NetDebugMsgF("New result %d", race->resultCount, Info());
}

void AddInitialDamage(const uint8_t* p) {
    if (PlayerSlot* s = InitialPlayer(p[1], "Not found - Could not add damage"))
        std::memcpy(s->storedDamage, p, sizeof s->storedDamage);
}

void AddInitialLayout(const uint8_t* p, int length) {
    if (!CurrentWorld) return;
    if (OnLayoutPacket(p, length, false)) InitialCounts.objects += p[1];
}

void AddInitialLightStates(const uint8_t* p) {
    if (!CurrentWorld) return;
    LightStatesRecord record;
    std::memcpy(&record, p, sizeof record);
    CurrentWorld->SetLightStates(&record);
}

int JoinInitialState(int length, const uint8_t* p) {
    if (!p || length < 1) return -1;
    char line[48];
    if (CheckPacketSize(p, length) != 0) {
        std::snprintf(line, sizeof line, "IPC : PACKET ERROR (%d)", p[0]);
        Msg(line, ErrorColour());
        return -1;
    }
    switch (p[0]) {
        case MP_CAR_WEAR: AddInitialWear(p); return 0;
        case MP_NEW_PLAYER: AddInitialPlayer(p); return 0;
        case MP_CAR_INFO: AddInitialCarInfo(p, length); return 0;
        case MP_NEW_CONNECTION: AddInitialConnection(p); return 0;
        case MP_SESSION_STATE: ApplySessionState(p); return 1;
        case MP_HOST_TEXT: OnControlPacket(p, 0, length); return 0;
        case MP_RESULT: AddInitialResult(p); return 0;
        case MP_CAR_DAMAGE: AddInitialDamage(p); return 0;
        case MP_RESULTS_RESYNC: ApplyRaceStates(p, false); return 0;
        case MP_LAYOUT_OBJECTS: AddInitialLayout(p, length); return 0;
        case MP_LIGHT_STATES: AddInitialLightStates(p); return 0;
        default: break;
    }
    std::snprintf(line, sizeof line, "IPC : UNEXPECTED PACKET (%d)", p[0]);
    Msg(line, ErrorColour());
    return -1;
}
