// The reports Dexlink sends to its programs: the state packet, the version,
// message lines, the race start and race order, players, laps, splits,
// finishes and results, the periodic path-node and car reports, and what
// the played game packets tell of the race and the session.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "base/version.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "devices/sound.h"
#include "net/connections.h"
#include "net/framing.h"
#include "net/gamepackets.h"
#include "net/session.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "remote/dexlink.h"
#include "remote/dexlink_session.h"
#include "shell/mainloop.h"
#include "shell/namefiles.h"
#include "shell/profile.h"
#include "shell/services.h"
#include "world/layout.h"
#include "world/path.h"
#include "world/pathlocator.h"
#include "world/world.h"

namespace Dexlink {

namespace {

constexpr float kPi = 3.14159265358979f;
// DL_MCI speed: 32768 = 100 m/s; yaw rate: 16384 = one turn per second.
constexpr float kSpeedScale = 327.68f;
constexpr float kYawScale = 8192.0f / kPi;
constexpr float kAngleScale = 32768.0f / kPi;
// The first version whose texts are cut to their length.
constexpr int kVersionShortTexts = 7;
// Game packets whose play is reported.
constexpr uint8_t GP_PLAYER_NAME = 6, GP_GRID_EDIT = 11, GP_RACE_ACTION = 17, GP_PITS = 18,
                  GP_PLAYER_FLAGS = 26, GP_SPLIT = 38, GP_LAP = 39, GP_TIME_PENALTY = 50, GP_PENALTY = 66,
                  GP_CAR_SWITCHES = 70, GP_PIT_STOP = 75, GP_PIT_DONE = 76, GP_PIT_LANE = 77,
                  GP_CAR_STATE = 81, GP_CONTACT = 90, GP_OBJECT_HIT = 91, GP_CAR_EVENT = 92,
                  GP_ROUTE = 97, GP_SELECTED_CAR = 102;
// Time penalty reasons that are penalties of their own.
constexpr uint8_t kReason45 = 2, kReason30 = 3;
constexpr uint8_t kPenalty45 = 6, kPenalty30 = 5;
constexpr uint8_t kPenaltyDriveThroughNow = 2, kPenaltyStopGoNow = 4;
constexpr uint8_t kPrefixesPacket = 84, kPrefixesKind = 12;

template <class T>
void Head(T* p, uint8_t type, uint8_t reqI) {
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    p->size = uint8_t(sizeof *p);
    p->type = type;
    p->reqI = reqI;
}

bool IsReady(const Conn& c) { return c.state == DLC_UDP_READY || c.state == DLC_TCP_READY; }

void CopyField(char* field, int bytes, const char* text) {
    std::memset(field, 0, size_t(bytes));
    if (text) SafeCopy(field, text, bytes);
    field[bytes - 1] = 0;
}

int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

uint16_t Angle16(float radians) { return uint16_t(int32_t(std::nearbyint(radians * kAngleScale)) & 0xFFFF); }

const PlayerSlot* SlotById(uint8_t playerId, int* index = nullptr) {
    return CurrentRace ? CurrentRace->PlayerById(playerId, index) : nullptr;
}

// The race position (1-based) of a slot, 0 when not ordered.
int PositionOf(int slotIndex) {
    const RaceSession* r = CurrentRace;
    for (int k = 0; k < r->orderCount; ++k)
        if (r->order[k] == slotIndex) return k + 1;
    return 0;
}

uint16_t NodeOf(Car* car) {
    if (!car || !CurrentWorld || !CurrentWorld->currentPath) return 0;
    const PathLocator* loc = CarLocator(car);
    return loc->node >= 0 ? uint16_t(loc->node) : 0;
}

bool ReportsPossible() { return CurrentRace && CurrentRace->playerCount > 0 && RaceStateWord() != 0 && CurrentWorld; }

// A player's number plate: the driver's own, a computer driver's name
// record, or the connection's.
const char* PlateOf(const PlayerSlot& s) {
    static char plate[9];
    std::memset(plate, 0, sizeof plate);
    if (s.desc.kind == PLAYER_LOCAL) {
        std::memcpy(plate, Player.plateText, 8);
    } else if (s.desc.kind == PLAYER_LOCAL_AI) {
        for (const AIDriverName& n : AIDriverNames)
            if (std::strncmp(n.name, s.desc.name, sizeof n.name) == 0) std::memcpy(plate, n.plate, 8);
    } else if (s.desc.connectionId < SESSION_CONNECTIONS) {
        std::memcpy(plate, Session.connections[s.desc.connectionId].plate, 8);
    }
    return plate;
}

void SendPlayerOnly(uint8_t type, uint8_t playerId) {
    dl::PlayerOnly p;
    Head(&p, type, 0);
    p.plid = playerId;
    Send(&p);
}

void SendPlayerByte(uint8_t type, uint8_t playerId, uint8_t value) {
    dl::PlayerByte p;
    Head(&p, type, 0);
    p.plid = playerId;
    p.value = value;
    Send(&p);
}


}  // namespace

// ---- State -----------------------------------------------------------------------

uint16_t StateFlags() {
    uint16_t f = 0;
    if (GameMode == GAME_LIVE) f |= dl::DLS_GAME;
    if (GameMode == GAME_REPLAY || session::MprPlaying()) f |= dl::DLS_REPLAY;
    if (GamePaused) f |= dl::DLS_PAUSED;
    if (EntryScreenIsIdle() && !CurrentGameView) f |= dl::DLS_FRONT_SCREEN;
    if (session::InMultiplayer()) f |= dl::DLS_MULTIPLAYER;
    if (!IsDedicatedHost() && Options.mpSpeedupOpt) f |= dl::DLS_MP_SPEEDUP;
    if (Options.startWindowed) f |= dl::DLS_WINDOWED;
    if (GetHudMode() == 1) f |= dl::DLS_INTERFACE_MODE;
    if (!SoundState.soundOn) f |= dl::DLS_SOUND_OFF;
    if (ViewMode >= 3 && GameView::IsCameraSetExternally()) f |= dl::DLS_CAMERA_SET;
    if (State.buttonScreenShown) f |= dl::DLS_BUTTONS_SHOWN;
    return f;
}

void BuildState(dl::State* out) {
    Head(out, dl::DLP_STATE, 0);
    out->replaySpeed = SimSpeedFactor;
    out->flags = StateFlags();
    out->inGameCam = uint8_t(ViewMode);
    if (CurrentRace && GameViewFlags.viewedCar)
        if (const PlayerSlot* s = CurrentRace->PlayerByCar(GameViewFlags.viewedCar, nullptr))
            out->viewPlid = s->desc.playerId;
    out->numConns = uint8_t(session::ConnectionCount());
    if (CurrentRace) {
        out->numP = uint8_t(CurrentRace->playerCount);
        out->numFinished = CurrentRace->resultCount;
        out->qualMins = CurrentRace->qualifyingMinutes;
        out->raceLaps = CurrentRace->laps;
        out->wind = CurrentRace->wind;
    }
    out->raceInProg = uint8_t(RaceStateWord());
    char track[16];
    FormatSessionTrackCode(track, sizeof track);
    std::memcpy(out->track, track, 5);
    if (CurrentWorld) out->weather = uint8_t(CurrentWorld->environment);
}

// ---- Plain senders ---------------------------------------------------------------

void SendVersion(uint8_t reqI) {
    dl::Version v;
    Head(&v, dl::DLP_VER, reqI);
    SafeCopy(v.version, ProgramVersionText, sizeof v.version);
    v.dexlinkVersion = dl::DEXLINK_VERSION;
    Send(&v);
}

void SendTiny(uint8_t reqI, uint8_t subT) {
    const dl::Tiny t{4, dl::DLP_TINY, reqI, subT};
    Send(&t);
}

void SendSmall(uint8_t reqI, uint8_t subT, uint32_t value) {
    dl::Small s;
    Head(&s, dl::DLP_SMALL, reqI);
    s.subT = subT;
    s.uVal = value;
    Send(&s);
}

bool GuestPrefixIs(char c) {
    const uint8_t* prefixes = session::HostPrefixes();
    for (int i = 0; i < SLOTS; ++i)
        if (prefixes[i] && prefixes[i] == uint8_t(c)) return true;
    return false;
}

bool IsPrefixChar(char c) {
    if (!c) return false;
    if (!session::IsAuthority()) return GuestPrefixIs(c);
    if (!State.open) return false;
    for (const Conn& s : State.slots)
        if (IsReady(s) && s.prefix == c) return true;
    return false;
}

void SendMessage(int ucid, int plid, int userType, int textStart, const char* text) {
    if (!State.open || !text) return;
    const char first = textStart >= 0 && textStart < int(std::strlen(text)) ? text[textStart] : 0;
    const bool prefixed = userType == 2 && session::IsAuthority();
    for (int i = 0; i < SLOTS; ++i) {
        const Conn& c = State.slots[i];
        if (!IsReady(c)) continue;
        if (prefixed && (!first || c.prefix != first)) continue;
        dl::Message m;
        Head(&m, dl::DLP_MESSAGE, 0);
        m.ucid = uint8_t(ucid);
        m.plid = uint8_t(plid);
        m.userType = uint8_t(userType);
        int start = textStart;
        if (c.flags & dl::DLF_MSG_COLOURS) {
            SafeCopy(m.msg, text, dl::MESSAGE_TEXT);
        } else {
            start = StripColours(m.msg, text, dl::MESSAGE_TEXT, textStart);
        }
        m.msg[dl::MESSAGE_TEXT - 1] = 0;
        m.textStart = uint8_t(start);
        if (c.version >= kVersionShortTexts)
            m.size = uint8_t(dl::TextPacketSize(8, int(std::strlen(m.msg))));
        SendUdp(i, &m, false);
    }
}

void SendGuestTextPacket(int ucid, int plid, const char* text) {
    if (!State.open || !text) return;
    for (int i = 0; i < SLOTS; ++i) {
        const Conn& c = State.slots[i];
        if (!IsReady(c)) continue;
        dl::GuestText t;
        Head(&t, dl::DLP_GUEST_TEXT, 0);
        t.ucid = uint8_t(ucid);
        t.plid = uint8_t(plid);
        CopyField(t.text, sizeof t.text, text);
        if (c.version >= kVersionShortTexts) t.size = uint8_t(dl::TextPacketSize(8, int(std::strlen(t.text))));
        SendUdp(i, &t, false);
    }
}

void SendCommandTextPacket(int ucid, int plid, int result, const char* text) {
    if (!State.open) return;
    for (int i = 0; i < SLOTS; ++i) {
        const Conn& c = State.slots[i];
        if (!IsReady(c)) continue;
        dl::CommandText t;
        Head(&t, dl::DLP_COMMAND_TEXT, 0);
        t.ucid = uint8_t(ucid);
        t.plid = uint8_t(plid);
        t.result = uint8_t(result);
        CopyField(t.text, sizeof t.text, text);
        if (c.version >= kVersionShortTexts) t.size = uint8_t(dl::TextPacketSize(8, int(std::strlen(t.text))));
        SendUdp(i, &t, false);
    }
}

// ---- Session and connections -----------------------------------------------------

void SendMultiplayerState(uint8_t reqI) {
    dl::Multiplayer m;
    Head(&m, dl::DLP_DLM, reqI);
    if (session::InMultiplayer()) {
        m.host = session::IsHost() ? 1 : 0;
        CopyField(m.hName, sizeof m.hName, Options.gameName);
    }
    Send(&m);
}

void SendNCN(int index, uint8_t reqI) {
    dl::NewConnection n;
    Head(&n, dl::DLP_NCN, reqI);
    n.ucid = session::UcidOf(index);
    CopyField(n.uName, sizeof n.uName, session::UserName(index));
    CopyField(n.pName, sizeof n.pName, session::PlayerName(index));
    n.admin = session::IsAdmin(index) ? 1 : 0;
    n.total = uint8_t(session::ConnectionCount());
    n.flags = index == session::LocalIndex() ? 0 : 0x04;
    Send(&n);
}

void SendNCI(int index, uint8_t reqI) {
    const int position = FindConnRecordByNumber(index);
    if (position < 0) return;  // no socket record: nothing to tell
    const ConnRecord& r = ConnTable.records[position];
    dl::ConnectionInfo c;
    Head(&c, dl::DLP_NCI, reqI);
    c.ucid = session::UcidOf(index);
    c.guestByte = r.languageIndex;
    c.userId = r.masterTicket;
    c.ipAddress = r.peer.ip;
    Send(&c);
}

void SendSLC(int index, uint8_t reqI) {
    dl::SelectedCar s;
    Head(&s, dl::DLP_SLC, reqI);
    s.ucid = session::UcidOf(index);
    CopyField(s.cName, sizeof s.cName, session::SelectedCarCode(index));
    Send(&s, 7);
}

void SendLayoutInfo(uint8_t reqI) {
    if (!CurrentWorld) return;
    dl::LayoutInfo a;
    Head(&a, dl::DLP_AXI, reqI);
    const int checkpoints = LayoutCheckpointCount();
    a.numCP = uint8_t(checkpoints > 0 ? checkpoints - 1 : 0);
    const int32_t objects = CurrentWorld->runTimeObjectCount;
    a.numO = uint16_t(objects > 0 ? objects : 0);
    // The name of a layout that came from a file and has objects.
    if (objects > 0 && LayoutFile.named) CopyField(a.lName, sizeof a.lName, LayoutFile.name);
    Send(&a);
}

void SendPrefixesToGuests() {
    if (!session::IsAuthority() || !session::InMultiplayer()) return;
    uint8_t packet[12] = {kPrefixesPacket, kPrefixesKind, 0, 0};
    for (int i = 0; i < SLOTS; ++i) packet[4 + i] = uint8_t(IsReady(State.slots[i]) ? State.slots[i].prefix : 0);
    session::ControlToAll(packet, sizeof packet);
}

void SendVote(uint8_t ucid, uint8_t action) {
    dl::Vote v;
    Head(&v, dl::DLP_VOTE, 0);
    v.ucid = ucid;
    v.action = action;
    Send(&v);
}

void ReportVotesCleared() {
    if (!State.open) return;
    SendTiny(0, dl::TINY_VOTE_CANCEL);
    for (int i = 0; i < session::ConnectionCount(); ++i)
        if (Session.connections[i].actionVoted) SendVote(session::UcidOf(i), 0);
}

// ---- Players and the race ----------------------------------------------------------

namespace {

// What DL_NPL tells of a player and a join request alike: its id, its
// connection, kinds, flags, names, car and the setup bytes of its choice
// (none yet for a join request), the car's weight and restriction raised
// to the session's handicaps of the car.
void FillNewPlayer(dl::NewPlayer* n, const PlayerDesc& d, uint8_t ucid, const char* carCode, const char* skin,
                   const uint8_t* setup) {
    n->plid = d.playerId;
    n->ucid = ucid;
    const uint8_t kind = d.kind;
    n->pType = uint8_t((d.driverModel == 1 ? 0x01 : 0) |
                       (kind == PLAYER_LOCAL_AI || kind == PLAYER_REMOTE_AI ? 0x02 : 0) |
                       (kind == PLAYER_REMOTE || kind == PLAYER_REMOTE_AI ? 0x04 : 0));
    n->flags = d.flags;
    CopyField(n->pName, sizeof n->pName, d.name);
    CopyField(n->cName, sizeof n->cName, carCode ? carCode : "");
    CopyField(n->sName, sizeof n->sName, skin);
    uint8_t mass = 0, restriction = 0;
    if (setup) {
        constexpr int kRearAt = 40, kFrontAt = 80, kAxleByte = 26;
        n->frontByte26[0] = n->frontByte26[1] = setup[kFrontAt + kAxleByte];
        n->rearByte26[0] = n->rearByte26[1] = setup[kRearAt + kAxleByte];
        mass = uint8_t(Clamp(setup[10], 0, 200));
        restriction = uint8_t(Clamp(setup[11], 0, 50));
        n->setupByte36 = setup[36];
        n->setupByte0 = uint8_t(setup[0] & 0x7F);
    }
    uint8_t leastMass = 0, leastRestriction = 0;
    session::CarHandicap(FindCarByCode(n->cName), &leastMass, &leastRestriction);
    n->hMass = mass > leastMass ? mass : leastMass;
    n->hTRes = restriction > leastRestriction ? restriction : leastRestriction;
    n->model = d.driverModel;
}

}  // namespace

void SendNPL(const PlayerSlot& s, uint8_t reqI) {
    dl::NewPlayer n;
    Head(&n, dl::DLP_NPL, reqI);
    const char* code = s.car ? CarModelCode(s.car) : GetCarCode(s.carInfo.carName);
    FillNewPlayer(&n, s.desc, session::UcidOf(s.desc.connectionId), code, s.carInfo.colours.name,
                  reinterpret_cast<const uint8_t*>(&s.carInfo.setup));
    std::memcpy(n.plate, PlateOf(s), sizeof n.plate);
    n.numP = CurrentRace ? uint8_t(CurrentRace->playerCount) : 0;
    Send(&n);
}

void SendJoinRequest(int connection, const uint8_t* desc64) {
    if (!State.open || !desc64) return;
    PlayerDesc d;
    std::memcpy(&d, desc64, sizeof d);
    d.name[sizeof d.name - 1] = 0;
    // Seen from the host the joining player is a guest's.
    d.kind = d.kind == PLAYER_LOCAL_AI ? PLAYER_REMOTE_AI : PLAYER_REMOTE;
    dl::NewPlayer n;
    Head(&n, dl::DLP_NPL, 0);
    FillNewPlayer(&n, d, session::UcidOf(connection), session::SelectedCarCode(connection), "", nullptr);
    // A human's number plate follows the 24 characters of the name.
    constexpr int kPlateAt = 24;
    if (d.kind == PLAYER_REMOTE) std::memcpy(n.plate, desc64 + kPlateAt, sizeof n.plate);
    for (int i = 0; i < SLOTS; ++i) {
        const Conn& c = State.slots[i];
        if (IsReady(c) && (c.flags & dl::DLF_REQ_JOIN)) SendUdp(i, &n, false);
    }
}

void SendRST(uint8_t reqI) {
    dl::RaceStart r;
    Head(&r, dl::DLP_RST, reqI);
    const RaceSession* race = CurrentRace;
    if (race) {
        if (race->IsRace())
            r.raceLaps = race->laps;
        else
            r.qualMins = race->qualifyingMinutes;
        r.numP = uint8_t(race->playerCount);
        r.wind = race->wind;
    }
    const int layout = LayoutCheckpointCount();
    if (layout > 0)
        r.timing = uint8_t(0x80 | (layout - 1));
    else if (CurrentWorld && CurrentWorld->checkpointCount > 0)
        r.timing = uint8_t(0x40 | (CurrentWorld->checkpointCount - 1));
    else
        r.timing = 0xC0;
    char track[16];
    FormatSessionTrackCode(track, sizeof track);
    std::memcpy(r.track, track, 5);
    r.flags = uint16_t(SessionFlagsWord());
    if (CurrentWorld) {
        r.weather = uint8_t(CurrentWorld->environment);
        if (const TrackPath* path = CurrentWorld->currentPath) {
            r.numNodes = uint16_t(path->mainCount);
            r.finish = uint16_t(path->finishNode < 0 ? 0 : path->finishNode);
            r.split1 = uint16_t(path->timingNodes[0] < 0 ? 0 : path->timingNodes[0]);
            r.split2 = uint16_t(path->timingNodes[1] < 0 ? 0 : path->timingNodes[1]);
            r.split3 = uint16_t(path->timingNodes[2] < 0 ? 0 : path->timingNodes[2]);
        }
    }
    Send(&r);
}

void SendREO(uint8_t reqI) {
    dl::RaceOrder r;
    Head(&r, dl::DLP_REO, reqI);
    if (CurrentRace) {
        const int n = CurrentRace->playerCount < dl::MAX_PLAYERS ? CurrentRace->playerCount : dl::MAX_PLAYERS;
        r.numP = uint8_t(n);
        for (int i = 0; i < n; ++i) r.plid[i] = CurrentRace->players[i].desc.playerId;
    }
    Send(&r);
}

void SendNLP(int slot, uint8_t reqI, bool preferUdp) {
    if (!ReportsPossible()) return;
    dl::NodeLaps p;
    Head(&p, dl::DLP_NLP, reqI);
    const int n = CurrentRace->playerCount < dl::MAX_PLAYERS ? CurrentRace->playerCount : dl::MAX_PLAYERS;
    p.numP = uint8_t(n);
    for (int i = 0; i < n; ++i) {
        const PlayerSlot& s = CurrentRace->players[i];
        dl::NodeLap& e = p.info[i];
        e.node = NodeOf(s.car);
        e.lap = uint16_t(s.race.laps + 1);
        e.plid = s.desc.playerId;
        e.position = uint8_t(PositionOf(i));
    }
    p.size = uint8_t((4 + 6 * n + 3) & ~3);
    if (reqI)
        SendToConnectionIndex(&p, slot);
    else
        SendUdp(slot, &p, preferUdp);
}

void FillCompCar(dl::CompCar* e, const PlayerSlot& s, int slotIndex) {
    std::memset(e, 0, sizeof *e);
    e->plid = s.desc.playerId;
    Car* car = s.car;
    if (!car) return;
    e->node = NodeOf(car);
    e->lap = uint16_t(s.race.laps + 1);
    e->position = uint8_t(PositionOf(slotIndex));
    e->info = uint8_t(car->infoFlags & 0x1F);
    e->x = car->referencePosition.x;
    e->y = car->referencePosition.y;
    e->z = car->referencePosition.z;
    const Vec3f v = car->velocity;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    e->speed = uint16_t(Clamp(int(speed * kSpeedScale), 0, 65535));
    e->direction = e->speed ? Angle16(std::atan2(-v.x, v.y)) : 0;
    const Vec3f f = CarForward(car);
    e->heading = Angle16(std::atan2(-f.x, f.y));
    e->angVel = int16_t(Clamp(int(std::nearbyint(car->angularVelocity.z * kYawScale)), -32767, 32767));
}

void SendMCI(int slot, uint8_t reqI, bool preferUdp) {
    if (!ReportsPossible()) return;
    const int players = CurrentRace->playerCount < dl::MAX_PLAYERS ? CurrentRace->playerCount : dl::MAX_PLAYERS;
    for (int first = 0; first < players; first += dl::MCI_CARS) {
        dl::MultiCarInfo p;
        Head(&p, dl::DLP_MCI, reqI);
        const int n = players - first < dl::MCI_CARS ? players - first : dl::MCI_CARS;
        p.numC = uint8_t(n);
        for (int k = 0; k < n; ++k) FillCompCar(&p.info[k], CurrentRace->players[first + k], first + k);
        if (first == 0) p.info[0].info |= dl::CCI_FIRST;
        if (first + n == players) p.info[n - 1].info |= dl::CCI_LAST;
        p.size = uint8_t(4 + 28 * n);
        if (reqI)
            SendToConnectionIndex(&p, slot);
        else
            SendUdp(slot, &p, preferUdp);
    }
}

void SendRES(const RaceResult& r, int resultNum, uint8_t reqI) {
    dl::Result p;
    Head(&p, dl::DLP_RES, reqI);
    p.plid = r.playerId;
    CopyField(p.uName, sizeof p.uName, r.userName);
    CopyField(p.pName, sizeof p.pName, r.name);
    if (const PlayerSlot* s = SlotById(r.playerId)) std::memcpy(p.plate, PlateOf(*s), sizeof p.plate);
    CopyField(p.cName, sizeof p.cName, r.carCode);
    p.tTime = r.totalTime * 10u;
    p.bTime = r.bestLap * 10u;
    p.numStops = r.pitStops;
    p.confirm = r.flags;
    p.lapsDone = r.laps;
    p.flags = r.playerFlags;
    p.resultNum = uint8_t(resultNum < 0 ? 255 : resultNum);
    p.numRes = CurrentRace ? CurrentRace->resultCount : 0;
    p.pSeconds = r.penaltySeconds;
    Send(&p);
}

void SendFinish(const PlayerSlot& s, uint32_t raceTime, uint16_t laps, uint8_t confirm) {
    dl::Finish f;
    Head(&f, dl::DLP_FINISH, 0);
    f.plid = s.desc.playerId;
    f.tTime = raceTime * 10u;
    f.bTime = s.race.bestLap * 10u;
    f.numStops = s.race.pitStops;
    f.confirm = confirm;
    f.lapsDone = laps;
    f.flags = s.desc.flags;
    Send(&f);
}

void StepUpdate() {
    if (!State.open || !CurrentRace) return;
    ++State.raceSteps;
    const uint32_t step = CurrentRace->stepCounter;
    for (int i = 0; i < SLOTS; ++i) {
        const Conn& c = State.slots[i];
        if (c.state == DLC_FREE || !c.interval || step % c.interval != 0) continue;
        if (c.flags & dl::DLF_NLP) SendNLP(i, 0, true);
        if (State.slots[i].state != DLC_FREE && (c.flags & dl::DLF_MCI)) SendMCI(i, 0, true);
    }
}

// ---- Played game packets -----------------------------------------------------------

void OnGamePacket(const uint8_t* p, int n) {
    if (!State.open) return;
    if (!p || n <= 0) return;
    if (n == 1) {
        SendPlayerOnly(dl::DLP_CAR_RESET, p[0]);  // a car placed or reset
        return;
    }
    const int sender = GamePacketSender;
    const uint8_t plid = p[1];
    const PlayerSlot* s = SlotById(plid);
    switch (p[0]) {
        case GP_PLAYER_NAME: {
            dl::Rename r;
            Head(&r, dl::DLP_RENAME, 0);
            r.ucid = session::UcidOf(sender);
            std::memcpy(r.pName, p + 4, sizeof r.pName);
            r.pName[sizeof r.pName - 1] = 0;
            std::memcpy(r.plate, p + 28, sizeof r.plate);
            Send(&r);
            return;
        }
        case GP_GRID_EDIT:
            if (p[1] == 2) SendTiny(0, dl::TINY_PLAYERS_CLEARED);
            return;
        case GP_RACE_ACTION:
            // Every vote played changes the sender's vote: to the action, or
            // back to none when it voted for it already.
            if (p[1] <= 2 && sender >= 0 && sender < SESSION_CONNECTIONS)
                SendVote(session::UcidOf(sender), Session.connections[sender].actionVoted);
            return;
        case GP_PITS:
            if (const PlayerSlot* own = session::FirstPlayer(sender))
                SendPlayerOnly(dl::DLP_PITTED, own->desc.playerId);
            return;
        case GP_PLAYER_FLAGS: {
            if (!s) return;
            dl::PlayerFlags f;
            Head(&f, dl::DLP_PLAYER_FLAGS, 0);
            f.plid = plid;
            f.flags = s->desc.flags;
            Send(&f);
            return;
        }
        case GP_SPLIT: {
            if (!s || n < 8) return;
            uint32_t t;
            std::memcpy(&t, p + 4, 4);
            dl::Split sp;
            Head(&sp, dl::DLP_SPLIT, 0);
            sp.plid = plid;
            sp.sTime = t * 10u;
            sp.eTime = (s->race.lapStartTime + t) * 10u;
            sp.split = uint8_t(p[2] - 2);
            sp.penalty = s->race.penalty;
            sp.numStops = s->race.pitStops;
            Send(&sp);
            return;
        }
        case GP_LAP: {
            if (!s || n < 12) return;
            uint32_t lap, raceTime;
            std::memcpy(&lap, p + 4, 4);
            std::memcpy(&raceTime, p + 8, 4);
            dl::Lap l;
            Head(&l, dl::DLP_LAP, 0);
            l.plid = plid;
            l.lTime = lap * 10u;
            l.eTime = raceTime * 10u;
            l.lapsDone = s->race.laps;
            l.flags = s->desc.flags;
            l.penalty = s->race.penalty;
            l.numStops = s->race.pitStops;
            Send(&l);
            return;
        }
        case GP_TIME_PENALTY: {
            if (!s) return;
            if (p[3] == kReason45 || p[3] == kReason30) {
                dl::Penalty pen;
                Head(&pen, dl::DLP_PENALTY, 0);
                pen.plid = plid;
                pen.oldPen = 0;
                pen.newPen = p[3] == kReason45 ? kPenalty45 : kPenalty30;
                pen.reason = p[3];
                Send(&pen);
            } else {
                SendPlayerOnly(dl::DLP_TIME_ADDED, plid);
            }
            return;
        }
        case GP_PENALTY: {
            if (!s) return;
            dl::Penalty pen;
            Head(&pen, dl::DLP_PENALTY, 0);
            pen.plid = plid;
            pen.oldPen = s->race.penalty;  // reported before the race takes the change
            pen.newPen = p[2];
            pen.reason = p[3];
            Send(&pen);
            // A drive-through or stop-go due now and cleared by the race
            // control (an admin's clear has its own reason): served.
            if (p[2] == 0 && p[3] == 0 && (pen.oldPen == kPenaltyDriveThroughNow || pen.oldPen == kPenaltyStopGoNow)) {
                dl::PenaltyServed served;
                Head(&served, dl::DLP_PENALTY_SERVED, 0);
                served.plid = plid;
                served.penalty = pen.oldPen;
                served.reason = s->race.penaltyReason;
                Send(&served);
            }
            return;
        }
        case LAYOUT_PACKET_TYPE:
            if (n < 4) return;
            ForwardLayoutPacket(p, n, session::UcidOf(sender));
            if (p[3] == LAYOUT_CLEAR) SendTiny(0, dl::TINY_LAYOUT_CLEARED);
            // The layout is complete once its last packet is in: told with
            // the next poll, after the world has taken it.
            if (p[3] == LAYOUT_ADD_FROM_FILE && (p[2] & LAYOUT_PACKET_LAST)) State.layoutLoaded = true;
            return;
        case GP_CAR_SWITCHES: {
            dl::CarFlags f;
            Head(&f, dl::DLP_CAR_FLAGS, 0);
            f.plid = plid;
            f.onOff = (p[2] & 0x80) ? 1 : 0;
            f.bits = uint8_t(p[2] & 15);
            f.extra = p[3];
            Send(&f);
            return;
        }
        case GP_PIT_STOP: {
            if (!s || n < 12) return;
            dl::PitStop ps;
            Head(&ps, dl::DLP_PIT_STOP, 0);
            ps.plid = plid;
            ps.lapsDone = s->race.laps;
            ps.flags = s->desc.flags;
            ps.penalty = s->race.penalty;
            ps.numStops = s->race.pitStops;
            std::memcpy(&ps.data1, p + 8, 4);
            std::memcpy(&ps.data2, p + 4, 4);
            Send(&ps);
            return;
        }
        case GP_PIT_DONE: {
            if (n < 8) return;
            dl::PitDone d;
            Head(&d, dl::DLP_PIT_DONE, 0);
            d.plid = plid;
            uint32_t t;
            std::memcpy(&t, p + 4, 4);
            d.sTime = t * 10u;
            Send(&d);
            return;
        }
        case GP_PIT_LANE: SendPlayerByte(dl::DLP_PIT_LANE, plid, p[2]); return;
        case GP_CAR_STATE: SendPlayerByte(dl::DLP_CAR_STATE, plid, p[2]); return;
        case GP_CONTACT:
        case GP_OBJECT_HIT:
        case GP_CAR_EVENT:
        case GP_ROUTE: ForwardCarEvent(p, n); return;
        case GP_SELECTED_CAR: {
            dl::SelectedCar c;
            Head(&c, dl::DLP_SLC, 0);
            c.ucid = p[1] ? p[1] : session::UcidOf(sender);
            const int car = FindCarByName(reinterpret_cast<const char*>(p + 4));
            const char* code = car >= 0 ? GetCarCode(CarName(car)) : nullptr;
            CopyField(c.cName, sizeof c.cName, code ? code : "");
            Send(&c, 7);
            return;
        }
        default: return;
    }
}

// The car events of the multiplayer contact, object and event packets:
// only the programs that asked for each kind get it.
void ForwardCarEvent(const uint8_t* p, int n) {
    uint16_t wanted = 0;
    switch (p[0]) {
        case GP_CONTACT: wanted = dl::DLF_CONTACT; break;
        case GP_OBJECT_HIT: wanted = dl::DLF_OBJECT_HIT; break;
        case GP_CAR_EVENT: wanted = n >= 5 && p[4] >= 240 ? 0 : dl::DLF_CAR_EVENT; break;
        default: wanted = 0; break;
    }
    uint8_t out[dl::PACKET_MAX] = {};
    int size = 0;
    const uint16_t time = CurrentRace ? uint16_t(CurrentRace->stepCounter) : 0;
    switch (p[0]) {
        case GP_CONTACT: {
            // The contact packet: [4..7] its step, then one 16-byte half per car.
            if (n < 40) return;
            dl::Contact c{};
            c.size = sizeof c;
            c.type = dl::DLP_CONTACT;
            std::memcpy(&c.value, p + 2, 2);
            c.time = time;
            std::memcpy(&c.a, p + 8, 16);
            std::memcpy(&c.b, p + 24, 16);
            if (c.b.plid && c.b.plid < c.a.plid) std::swap(c.a, c.b);
            std::memcpy(out, &c, sizeof c);
            size = sizeof c;
            break;
        }
        case GP_OBJECT_HIT: {
            if (n < 20) return;
            dl::ObjectHit h{};
            h.size = sizeof h;
            h.type = dl::DLP_OBJECT_HIT;
            h.plid = p[1];
            std::memcpy(&h.value, p + 2, 2);
            h.time = time;
            std::memcpy(&h.c, p + 4, 8);
            std::memcpy(&h.x, p + 12, 2);
            std::memcpy(&h.y, p + 14, 2);
            h.index = p[16] < 192 ? p[16] : 0;
            h.ohFlags = p[17];
            std::memcpy(out, &h, sizeof h);
            size = sizeof h;
            break;
        }
        case GP_CAR_EVENT: {
            if (n < 16) return;
            if (p[4] >= 240) {
                dl::CarEvent2 e{};
                e.size = sizeof e;
                e.type = dl::DLP_CAR_EVENT2;
                e.plid = p[1];
                e.kind = uint8_t(p[4] - 240);
                e.time = CurrentRace ? CurrentRace->stepCounter : 0;
                std::memcpy(&e.c, p + 8, 8);
                std::memcpy(out, &e, sizeof e);
                size = sizeof e;
                Send(out, 7);
                return;
            }
            dl::CarEvent e{};
            e.size = sizeof e;
            e.type = dl::DLP_CAR_EVENT;
            e.plid = p[1];
            e.event = p[4];
            e.time = time;
            std::memcpy(&e.c, p + 8, 8);
            std::memcpy(out, &e, sizeof e);
            size = sizeof e;
            break;
        }
        case GP_ROUTE: {
            if (n < 20) return;
            dl::RouteEvent e{};
            e.size = sizeof e;
            e.type = dl::DLP_ROUTE_EVENT;
            e.plid = p[1];
            e.kind = uint8_t(p[2] & 3);
            e.time = CurrentRace ? CurrentRace->stepCounter : 0;
            std::memcpy(&e.c, p + 4, 8);
            std::memcpy(&e.object, p + 12, 8);
            Send(&e, 7);
            return;
        }
        default: return;
    }
    (void)size;
    for (int i = 0; i < SLOTS; ++i) {
        const Conn& c = State.slots[i];
        if (IsReady(c) && (c.flags & wanted)) SendUdp(i, out, false);
    }
}

}  // namespace Dexlink

// ---- What the other subsystems call -----------------------------------------------

void DexlinkGamePacket(const uint8_t* packet, int length) { Dexlink::OnGamePacket(packet, length); }

void DexlinkRaceStep() { Dexlink::StepUpdate(); }

// A session action taken by vote or by the host.
void DexlinkSessionAction(int action) {
    if (Dexlink::State.open) Dexlink::SendSmall(0, dl::SMALL_VOTE_ACTION, uint32_t(action));
}

void DexlinkReportRaceStart() {
    if (!Dexlink::State.open || !CurrentRace) return;
    // A single player's players are reported at the start; a session's as
    // they join.
    if (!Dexlink::session::InMultiplayer())
        for (int i = 0; i < CurrentRace->playerCount; ++i) Dexlink::SendNPL(CurrentRace->players[i], 0);
    Dexlink::SendRST(0);
    Dexlink::SendREO(0);
}

void DexlinkReportGameLeft() {
    if (Dexlink::State.open) Dexlink::SendTiny(0, dl::TINY_GAME_LEFT);
}

void DexlinkReportPlayerLeft(uint8_t playerId) {
    if (!Dexlink::State.open) return;
    dl::PlayerOnly p{4, dl::DLP_PLAYER_LEFT, 0, playerId};
    Dexlink::Send(&p);
}

void DexlinkReportFinish(int slotIndex, uint32_t totalTime, uint16_t laps, uint8_t resultFlags) {
    if (!Dexlink::State.open || !CurrentRace || slotIndex < 0 || slotIndex >= CurrentRace->playerCount) return;
    Dexlink::SendFinish(CurrentRace->players[slotIndex], totalTime, laps, resultFlags);
}

void DexlinkReportResult(int resultIndex) {
    if (!Dexlink::State.open || !CurrentRace || resultIndex < 0 || resultIndex >= CurrentRace->resultCount) return;
    Dexlink::SendRES(CurrentRace->results[resultIndex], resultIndex, 0);
}

void DexlinkReportResultNotImproved(int slotIndex, uint32_t bestLap, uint32_t totalTime) {
    if (!Dexlink::State.open || !CurrentRace || slotIndex < 0 || slotIndex >= CurrentRace->playerCount) return;
    RaceResult r;
    RaceResult::Fill(&r, &CurrentRace->players[slotIndex], totalTime, bestLap, 0, 0, 0, 0);
    Dexlink::SendRES(r, -1, 0);
}
