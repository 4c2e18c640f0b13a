// The frame of the game packet handler, the ownership rule, and the packets
// that add, change and remove players, their cars and the session's
// connections.
#include "net/gamepackets.h"

#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/carsetup.h"
#include "net/controlpackets.h"
#include "net/netupdate.h"
#include "net/newconn.h"
#include "net/mprace.h"
#include "net/masterlink.h"
#include "net/outside_standin.h"
#include "net/packetcheck.h"
#include "net/services.h"
#include "net/session.h"
#include "net/syncreport.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "world/world.h"

namespace {

// Player flags.
constexpr uint16_t FLAG_SWAP_SIDE = 1;
constexpr uint16_t FLAG_IN_PITS = 0x100;
// Values of the car sound packets.
constexpr uint8_t SOUND_VALUE_MAX = 5;
// Option bytes are percentages.
constexpr uint8_t OPTION_MAX = 100;
// Leave reasons run from 0 (left) to 10 (disconnected).
constexpr uint8_t LEAVE_REASON_MAX = 10;
// Offsets of the packets that carry a player description or a car setup.
constexpr int DESC_AT = 4;
constexpr int SETUP_AT = 4;
constexpr int SETUP_BYTES = 120;
constexpr int REAR_AXLE_AT = 40, FRONT_AXLE_AT = 80, AXLE_BYTE_26 = 26, AXLE_WORD_16 = 16;

const Colour& Info() { return InterfacePalette[PAL_INFO]; }
const Colour& Error() { return InterfacePalette[PAL_ERROR]; }

void Say1(const char* pattern, const char* a, const Colour& c) {
    char line[160];
    std::snprintf(line, sizeof line, pattern, a);
    Msg(line, c);
}
void Say2(const char* pattern, const char* a, const char* b, const Colour& c) {
    char line[160];
    std::snprintf(line, sizeof line, pattern, a, b);
    Msg(line, c);
}

int ConnCount() { return SessionConnCount(); }
int ConnByUcid(uint8_t ucid) { return ConnIndexOfUcid(ucid); }

// The name of the sender's player, else its connection's display name.
const char* SenderName(int index) {
    int at;
    if (CurrentRace) {
        if (PlayerSlot* s = CurrentRace->PlayerByConnection(uint8_t(index), &at))
            return NameToDisplay(s->desc.name);
    }
    const ConnInfo& ci = Session.connections[index];
    return NameToDisplay(ci.playerName[0] ? ci.playerName : DisplayName(&ci));
}

bool IsLocal(int index) { return index == GameLocalIndex(); }

PlayerSlot* SenderFirstHuman(int index, int* slotIndex) {
    return CurrentRace ? CurrentRace->PlayerByConnection(uint8_t(index), slotIndex) : nullptr;
}

// The packet handed on to the remote-control link as it is.
void Tell(const uint8_t* p, int n) { DexlinkGamePacket(p, n); }

// ---- Players joining -----------------------------------------------------------

// A car joining a race this soon after the start (hundredths, the start
// delay not counted) starts from the pit lane.
constexpr int32_t kLateJoinHundredths = 1200;

// A setup that does not read as one. All zero is a choice without a setup
// of its own: the car's setup in use is taken when the car is made.
bool SetupUnreadable(const CarSetup& setup) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&setup);
    bool zero = true;
    for (size_t i = 0; i < sizeof setup && zero; ++i) zero = b[i] == 0;
    return !zero && ValidateSetup(setup) != 0;
}

// A car information whose setup cannot be read: a player without a car
// leaves the race.
void RejectInvalidSetup(PlayerSlot* slot, int at, bool newPlayer) {
    if (newPlayer) Msg("Invalid setup after decryption", Error());
    if (!slot->car && CurrentRace && at >= 0) CurrentRace->RemovePlayer(at);
}


int NewPlayer(int index, const uint8_t* p) {
    if (index != 0) return 1;  // only the host's own list may carry it
    if (p[27] != 0 || p[67] != 0) return 1;
    RaceSession* race = CurrentRace;
    PlayerDesc desc;
    std::memcpy(&desc, p + DESC_AT, sizeof desc);
    const int conn = ConnByUcid(p[1]);
    if (!race || (desc.kind != PLAYER_LOCAL && desc.kind != PLAYER_LOCAL_AI) || conn < 0) return 0;
    desc.connectionId = uint8_t(conn);
    Session.connections[conn].joinRequestPending = 0;
    Session.connections[conn].ready = 0;
    int at;
    PlayerSlot* slot = race->PlayerById(desc.playerId, &at);
    if (slot) {
        if (slot->car) {
            Say1("%s^8 already has a car", NameToDisplay(slot->desc.name), Info());
        } else {
            slot->desc.flags = desc.flags;
            std::memcpy(slot->desc.racePlan, desc.racePlan, sizeof desc.racePlan);
            if (IsLocal(conn) && slot->desc.kind == PLAYER_LOCAL) {
                slot->SendCarInfo(0, Options.selectedCar, 0);
            }
        }
    } else {
        if (race->IsNameInUse(desc.name, -1)) {
            if (IsLocal(conn)) MsgWarnBeep("Can't have the same name as another driver");
            return 0;
        }
        slot = GameMode <= GAME_SETUP ? race->AddPlayerChecked(desc) : race->AddJoiningPlayer(desc);
        if (!slot) return 0;
        ResetFlowRace(desc.playerId);
    }
    std::memset(slot->savedPlacement, 0, sizeof slot->savedPlacement);
    if (IsLocal(conn) && desc.kind == PLAYER_LOCAL) GarageOnHostReply();
    SetStepMark200();
    return 0;
}

// A new player's tyres that do not suit the track: rallycross tyres on both
// axles on a road track, or none on a rallycross track.
void WarnOfTyresForTrack(const CarSetup& setup) {
    const World* world = CurrentWorld;
    if (!world || world->IsLoading() || IsChangingTrack()) return;
    const int axles = CountSpecialTyreAxles(setup);
    const bool rallycross = world->IsShortRoute();
    if (axles == 2 && !rallycross)
        MsgWarnBeep(Tx(TX_3a_w_rly_rd));
    else if (axles == 0 && rallycross)
        MsgWarnBeep(Tx(TX_3a_w_rd_rly));
}

// A player's car information, validated before it is taken: a known car
// that the session allows, and a readable setup. In a live race the car is
// made at once; a late joiner of a race goes to the pit lane.
int CarInfo(int index, const uint8_t* p, int n) {
    if (p[43] != 0 || p[59] != 0) return 1;
    SetStepMark200();
    int at = -1;
    PlayerSlot* slot = OwnedPlayer(p[1], index, &at);
    if (!slot) {
        Msg("Could not add car info - unknown id", Error());
        return 0;
    }
    const bool fromGuest = index != 0 && AuthorityFlag();
    char car[33] = {};
    std::memcpy(car, p + CAR_CHOICE_INFO_OFFSET + 4, 32);
    const int carIndex = FindCarByName(car);
    if (carIndex < 0) {
        Msg("Unknown car - guest disconnected", Error());
        if (fromGuest) Session.connections[index].leaveReason = LEAVE_KICKED;
        return 0;
    }
    if (!(Session.carMask & (1u << carIndex))) {
        Say1("Not allowed : %s", car, Error());
        if (fromGuest && IsLiveMultiplayerHost()) Session.connections[index].leaveReason = LEAVE_KICKED;
        return 0;
    }
    const bool newPlayer = !slot->car && !slot->carInfo.carName[0];
    if (GameMode == GAME_LIVE && CurrentGameView) {
        if (slot->car) {
            Say1("%s^8 already has a car", NameToDisplay(slot->desc.name), Info());
            return 0;
        }
        if (!slot->ReadCarInfoPacket(p, n) || SetupUnreadable(slot->carInfo.setup)) {
            RejectInvalidSetup(slot, at, newPlayer);
            return 0;
        }
        GameView::AddJoinedPlayerCar(slot);
        if (slot->car) {
            char line[160];
            std::snprintf(line, sizeof line, "%s^8 left the pits (%s)", NameToDisplay(slot->desc.name), car);
            Msg(line, Info());
        }
        RaceSession* race = CurrentRace;
        // RaceTime counts from the end of the start delay already.
        if (IsLiveMultiplayerHost() && race && race->IsRace() && race->RaceTime() < kLateJoinHundredths) {
            const uint8_t pits[4] = {MP_RACE_ACTION, 9, slot->desc.playerId, 0};
            QueueGamePacket(pits, 4);
        }
    } else {
        if (!slot->ReadCarInfoPacket(p, n) || SetupUnreadable(slot->carInfo.setup)) {
            RejectInvalidSetup(slot, at, newPlayer);
            return 0;
        }
    }
    if (newPlayer) WarnOfTyresForTrack(slot->carInfo.setup);
    std::memset(slot->savedPlacement, 0, sizeof slot->savedPlacement);
    if (CurrentRace) DexlinkPlayerJoined(int(slot - CurrentRace->players));
    // In a live race the car was made above: a player whose car could not
    // be made here (its car files missing or unreadable on this computer)
    // would stay in the race with nothing to drive, so it leaves it.
    if (GameMode == GAME_LIVE && CurrentGameView && !slot->car && CurrentRace) {
        CurrentRace->RemovePlayer(int(slot - CurrentRace->players));
        return 0;
    }
    if (IsLocal(index) && slot->desc.kind == PLAYER_LOCAL) GarageOnHostReply();
    return 0;
}

int PlayerName(int index, const uint8_t* p) {
    if (p[27] != 0) return 1;
    SetStepMark200();
    char name[32];
    std::memcpy(name, p + 4, 24);
    std::memset(name + 24, 0, 8);
    ConnInfo& gc = Session.connections[index];
    int own = -1;
    PlayerSlot* player = SenderFirstHuman(index, &own);
    bool used = false;
    for (int i = 0; i < ConnCount(); ++i)
        if (i != index && Session.connections[i].playerName[0] &&
            SameVisibleName(Session.connections[i].playerName, name))
            used = true;
    if (player && CurrentRace->IsNameInUse(name, own)) used = true;
    if (used) {
        if (IsLocal(index)) MsgWarnBeep("Can't have the same name as another driver");
        return 0;
    }
    const bool renamed = std::strncmp(gc.playerName, name, SESSION_NAME_BYTES) != 0;
    if (renamed && gc.playerName[0]) {
        char was[32] = {};
        std::memcpy(was, gc.playerName, SESSION_NAME_BYTES);
        if (p[1] == 0)
            Say2(Tx(TX_3a_xrenamex), NameToDisplay(was), NameToDisplay(name), Info());
        else
            Say2(Tx(TX_3g_xtakovrx), NameToDisplay(name), NameToDisplay(was), Info());
    }
    if (renamed || std::memcmp(gc.plate, p + 28, 8) != 0) {
        Tell(p, 36);
        if (player) std::memcpy(player->desc.name, name, 32);
        std::memcpy(gc.playerName, name, SESSION_NAME_BYTES);
        std::memcpy(gc.plate, p + 28, 8);
        SortConnectionsByName();
        if (IsLiveMultiplayerHost() && index != 0 && !name[0]) Session.connections[index].leaveReason = 3;
    }
    return 0;
}

int Pits(int index, const uint8_t* p) {
    int at;
    PlayerSlot* slot = SenderFirstHuman(index, &at);
    if (GameMode == GAME_LIVE && IsSessionActionIdle()) {
        SetStepMark200();
        if (slot && slot->car) {
            if (!Session.practiceOnly) Say1(Tx(TX_3a_x_pitted), NameToDisplay(slot->desc.name), Info());
            ReportToMaster(index, 17);
            ShowNotRecordingNotice();
            DeletePlayerCar(slot);
            Tell(p, 4);
            slot->desc.flags |= FLAG_IN_PITS;
        }
    } else if (GameMode <= GAME_SETUP) {
        Session.connections[index].ready = 0;
        if (slot) ReportToMaster(index, 17);
    }
    if (IsLocal(index)) SetupOpenGarage();
    return 0;
}

int CarSound(int index, const uint8_t* p) {
    if (IsLocal(index)) return 0;
    if (p[2] == 0) {
        int at;
        PlayerSlot* s = SenderFirstHuman(index, &at);
        if (s && s->car) s->car->session.soundValue = p[1] < SOUND_VALUE_MAX ? p[1] : SOUND_VALUE_MAX;
        return 0;
    }
    if (index != 0) return 0;
    const int conn = ConnByUcid(p[2]);
    if (conn <= 0) return 0;
    Session.connections[conn].carSoundPermissions = p[3];
    if (conn == GameLocalIndex()) {
        Msg((p[3] & 1) ? "You can use a siren" : "You can't use a siren", Info());
    }
    return 0;
}

int SetupSent(int index, const uint8_t* p) {
    ConnInfo& gc = Session.connections[index];
    int at;
    PlayerSlot* s = SenderFirstHuman(index, &at);
    if (gc.setupSentShown || p[1] != GameLocalIndex() || !s || !s->car) return 0;
    gc.setupSentShown = 1;
    const char* pattern = s->desc.driverModel == 0   ? "%s^8 sent his setup"
                          : s->desc.driverModel == 1 ? "%s^8 sent her setup"
                                                     : "%s^8 sent setup";
    Say1(pattern, NameToDisplay(s->desc.name), Info());
    return 0;
}

int RemoveConnection(int index, const uint8_t* p) {
    if (p[2] > LEAVE_REASON_MAX) return 1;
    if (index != 0) return 0;  // only the host removes connections
    const int conn = ConnByUcid(p[1]);
    if (conn <= 0) {
        char line[64];
        std::snprintf(line, sizeof line, "Can't remove unknown UCID (%d)", p[1]);
        Msg(line, Error());
        return 0;
    }
    const uint8_t reason = p[2] == 0 ? 10 : p[2];
    ConnInfo& ci = Session.connections[conn];
    ci.leaveReason = reason;
    ci.removeAtNextStep = reason;
    const char* name = SenderName(conn);
    switch (reason) {
        case 1: Say1("%s^8 timed out", name, Info()); break;
        case 2: Say1("Lost connection to %s^8", name, Info()); break;
        case 3: Say1("%s^8 was kicked", name, Info()); break;
        case 4: Say1("%s^8 was banned", name, Info()); break;
        case 10: Say1("%s^8 disconnected", name, Info()); break;
        case 7: Say2("\x9b %s^1 : %s", DisplayName(&ci), "OOS", Info()); break;
        case 8: Say2("\x9b %s^1 : %s", DisplayName(&ci), "JOOS", Info()); break;
        default: break;
    }
    return 0;
}

int CarSettings(int index, const uint8_t* p) {
    PlayerSlot* s = OwnedPlayer(p[1], index, nullptr);
    if (!s || !s->car) return 0;
    if (CarIsLocal(s->car)) Msg("Updated settings", Info());
    // The car takes the setup as its own (it points at the slot's), new
    // tyres on an axle whose type changed, repaired at the player's tyre
    // change level.
    CarSetup setup;
    static_assert(sizeof setup == SETUP_BYTES);
    std::memcpy(&setup, p + SETUP_AT, SETUP_BYTES);
    if (s->car->setup != &s->carInfo.setup) s->carInfo.setup = setup;
    CarInstallSetup(s->car, setup, s->desc.racePlan[RACE_PLAN_TYRE_LIMIT], s->AidFlags());
    return 0;
}

int SetupPart(int index, const uint8_t* p) {
    PlayerSlot* s = OwnedPlayer(p[1], index, nullptr);
    if (!s || !s->car) return 0;
    uint8_t* setup = reinterpret_cast<uint8_t*>(&s->carInfo.setup);
    setup[14] = p[4];
    std::memcpy(setup + FRONT_AXLE_AT + AXLE_WORD_16, p + 8, 4);
    std::memcpy(setup + REAR_AXLE_AT + AXLE_WORD_16, p + 12, 4);
    (void)AXLE_BYTE_26;
    return 0;
}

int PlayerOrder(int index, const uint8_t* p, int ids) {
    if (p[1] > ids) return 1;  // more players than the packet holds
    if (!SenderIsAdmin(index) || !CurrentRace) return 0;
    const int count = p[1];
    if (GameMode <= GAME_SETUP) {
        if (count > 0) CurrentRace->ReorderPlayers(count, p + 4);
    } else {
        Session.pendingOrderCount = uint8_t(count);
        std::memset(Session.pendingOrder, 0, sizeof Session.pendingOrder);
        std::memcpy(Session.pendingOrder, p + 4, size_t(ids));
    }
    return 0;
}

int SelectedCar(int index, const uint8_t* p) {
    if (p[35] != 0) return 1;
    if (!AuthorityFlag()) return 0;
    int conn = index;
    if (index == 0 && p[1] != 0) {
        conn = ConnByUcid(p[1]);
        if (conn < 0) return 0;
    }
    const char* name = reinterpret_cast<const char*>(p + 4);
    if (name[0] && FindCarByName(name) < 0) return 1;
    std::memcpy(Session.connections[conn].selectedCar, p + 4, 32);
    Tell(p, 36);
    return 0;
}

// A car whose driver's connection changed from giver to taker: the side
// that takes it drives it from now on, the side that gave it lets it go;
// elsewhere it stays a car driven from elsewhere.
void ChangeCarSide(PlayerSlot* slot, int giver, int taker) {
    Car* car = slot->car;
    if (Session.mprPlayback) {
        UpdateCarSide(slot);
        return;
    }
    GameView* view = CurrentGameView;
    if (taker == GameLocalIndex()) {
        slot->desc.kind = PLAYER_LOCAL;
        if (view)
            GameView::TakeOwnCar(slot);
        else
            UpdateCarSide(slot);
    } else if (giver == GameLocalIndex()) {
        car->FlushTravelReport();
        slot->desc.kind = PLAYER_REMOTE;
        if (view && view->ownCar == car)
            GameView::ReleaseOwnCar();
        else
            UpdateCarSide(slot);
    }
}

int DriverSwap(int index, const uint8_t* p) {
    RaceSession* race = CurrentRace;
    if (p[1] > 2) return 1;
    if (!race) return 0;
    int at;
    PlayerSlot* own = SenderFirstHuman(index, &at);
    const uint8_t senderUcid = Session.connections[index].ucid;
    PlayerSlot* car = nullptr;  // the car whose driver changes
    int taker = -1;
    if (p[1] == 0) {
        if (own && own->car) own->car->session.wantedBy = own->car->session.offeredTo = 255;
        return 0;
    }
    const int other = ConnByUcid(p[2]);
    if (other < 0 || other == index) return 0;
    if (p[1] == 1) {  // the sender wants the other connection's car
        car = race->PlayerByConnection(uint8_t(other), &at);
        if (!car || !car->car) return 0;
        car->car->session.wantedBy = senderUcid;
        taker = index;
    } else {  // the sender offers its car
        car = own;
        if (!car || !car->car) return 0;
        car->car->session.offeredTo = p[2];
        taker = other;
    }
    CarSessionValues& cs = car->car->session;
    if (cs.wantedBy != cs.offeredTo) {
        // The other connection must still agree.
        if (other == GameLocalIndex())
            Say1(p[1] == 1 ? "%s^8 wants to take over" : "%s^8 wants you to take over", SenderName(index),
                 Info());
        return 0;
    }
    if (race->PlayerByConnection(uint8_t(taker), &at)) return 0;  // the taker has a player of its own
    char was[32];
    std::memcpy(was, car->desc.name, 32);
    const int giver = car->desc.connectionId;
    car->desc.connectionId = uint8_t(taker);
    cs.wantedBy = cs.offeredTo = 255;
    ChangeCarSide(car, giver, taker);
    if (Session.connections[taker].playerName[0]) {
        std::memset(car->desc.name, 0, sizeof car->desc.name);
        std::memcpy(car->desc.name, Session.connections[taker].playerName, 24);
    }
    Say2(Tx(TX_3g_xtakovrx), NameToDisplay(car->desc.name), NameToDisplay(was), Info());
    Tell(p, 4);
    ReportToMaster(taker, 31);
    return 0;
}

int PlayerPacket(ConnInfo* sender, int index, const uint8_t* p, int n) {
    RaceSession* race = CurrentRace;
    switch (p[0]) {
        case MP_NEW_PLAYER: return NewPlayer(index, p);
        case MP_CAR_INFO: return CarInfo(index, p, n);
        case MP_PLAYER_NAME: return PlayerName(index, p);
        case MP_SWAP_SIDE: {
            int at;
            PlayerSlot* s = SenderFirstHuman(index, &at);
            if (!s) return 0;
            if (s->car) {
                if (IsLocal(index)) Say1("Can't %s - car is on the track", "swap side", Info());
            } else {
                s->desc.flags =
                    uint16_t(p[1] ? (s->desc.flags | FLAG_SWAP_SIDE) : (s->desc.flags & ~FLAG_SWAP_SIDE));
            }
            return 0;
        }
        case MP_PITS: return Pits(index, p);
        case MP_CAR_SOUND: return CarSound(index, p);
        case MP_CAR_SOUND_FLAG: {
            int at;
            PlayerSlot* s = SenderFirstHuman(index, &at);
            if (!IsLocal(index) && s && s->car) s->car->session.soundValue2 = p[1] ? 1 : 0;
            return 0;
        }
        case MP_GUEST_CONNECTING:
            if (index == 0) Msg("A new guest is connecting", Info());
            return 0;
        case MP_GUEST_FAILED:
            if (index == 0) Msg("New guest failed to connect", Error());
            return 0;
        case MP_SETUP_SENT: return SetupSent(index, p);
        case MP_REMOVE_CONNECTION: return RemoveConnection(index, p);
        case MP_BLOCK_MESSAGES:
            Say1(p[1] ? "%s^8 blocked messages" : "%s^8 unblocked messages", SenderName(index), Info());
            return 0;
        case MP_PLAYER_ORDER: return PlayerOrder(index, p, 40);
        case MP_PLAYER_ORDER_32: return PlayerOrder(index, p, 32);
        case MP_SELECTED_CAR: return SelectedCar(index, p);
        case MP_DRIVER_SWAP: return DriverSwap(index, p);
        default: break;
    }
    // The rest name a player of the sender in byte 1.
    PlayerSlot* s = OwnedPlayer(p[1], index, nullptr);
    if (!s || !race) return 0;
    CarSessionValues scratch{};  // written only with a car, below
    CarSessionValues& cs = s->car ? s->car->session : scratch;
    switch (p[0]) {
        case MP_CAR_WEAR:
            if (s->car && !CarIsLocal(s->car)) std::memcpy(s->storedWear, p, sizeof s->storedWear);
            return 0;
        case MP_DRIVER_MODEL: s->desc.driverModel = p[2]; return 0;
        case MP_PLAYER_FLAGS: {
            ApplyViewFlags(s, uint16_t(p[2] | (p[3] << 8)));
            Tell(p, 4);
            return 0;
        }
        case MP_PLAYER_SKIN:
            std::memcpy(&s->desc.helmetSkinPresent, p + 4, 4);
            std::memcpy(s->desc.helmetSkin, p + 8, 16);
            s->desc.helmetSkin[15] = 0;
            return 0;
        case MP_PLAYER_OPTIONS:
            for (int k = 0; k < 4; ++k) s->desc.racePlan[k] = p[4 + k] < OPTION_MAX ? p[4 + k] : OPTION_MAX;
            return 0;
        case MP_CAR_EVENT:
            if (s->car && !CarIsLocal(s->car)) {
                std::memcpy(cs.events, p + 4, 4);
                cs.eventPending = 1;
            }
            return 0;
        case MP_CAR_SETTINGS: return CarSettings(index, p);
        case MP_SETUP_PART: return SetupPart(index, p);
        case MP_CAR_SWITCHES:
            if (s->car) {
                cs.switchBits = (p[2] & 0x80) ? uint8_t(cs.switchBits | (p[2] & 15))
                                              : uint8_t(cs.switchBits & (15 - (p[2] & 15)));
            }
            RaceOnGameMessage(p, n);  // the race's blue and yellow flags
            Tell(p, n);
            return 0;
        case MP_PLAYER_VALUE:
            Tell(p, n);
            if (s->car) std::memcpy(&cs.playerValue, p + 4, 4);
            RaceOnGameMessage(p, n);  // a pit stop's work
            return 0;
        case 76:
        case 77:
            RaceOnGameMessage(p, n);  // the race's stop times and reported pit state
            Tell(p, n);
            return 0;
        case MP_CAR_STATE_BYTE:
            if (s->car && !CarIsLocal(s->car)) cs.stateByte = p[2];
            Tell(p, n);
            return 0;
        case MP_CLEAR_CAR_INFO: s->ClearCarInfo(); return 0;
        case MP_PLAYER_FLAGS2: s->UpdateFlags(uint16_t(p[2] | (p[3] << 8)), (p[2] & 1) != 0); return 0;
        default: return 0;
    }
}

}  // namespace

// ---- The frame ----------------------------------------------------------------

int ConnIndexOfUcid(uint8_t ucid) {
    if (ucid == 0) return 0;
    for (int i = 1; i < SessionConnCount(); ++i)
        if (Session.connections[i].ucid == ucid) return i;
    return -1;
}

void GameMessage(const char* pattern, const char* text) { Say1(pattern, text, Info()); }

int GameLocalIndex() { return Session.mprPlayback ? SESSION_CONNECTIONS : Session.localIndex; }

int32_t GameRaceStep() {
    if (!CurrentRace || RaceStateWord() == 0) return 0;
    return int32_t(CurrentRace->stepCounter);
}

bool RacingStarted() { return CurrentRace && GameRaceStep() >= int32_t(CurrentRace->startSeconds) * 100; }

PlayerSlot* OwnedPlayer(uint8_t playerId, int senderIndex, int* slotIndex) {
    if (!CurrentRace) return nullptr;
    PlayerSlot* s = CurrentRace->PlayerById(playerId, slotIndex);
    return s && s->desc.connectionId == senderIndex ? s : nullptr;
}

bool SenderIsAdmin(int senderIndex) {
    return Session.connections[senderIndex].admin || (SessionFlagsWord() & 2) != 0;
}

void PlaceCarOnTrack(PlayerSlot* slot, const int32_t position[3], float heading, bool repair) {
    if (!slot || !slot->car) return;
    if (repair) CarRepair(slot->car, true, 100);
    CarPlaceOnTrack(slot->car, FixVec{position[0], position[1], position[2]}, heading);
    ++slot->car->session.placements;
    Tell(&slot->desc.playerId, 1);
}

int GamePacketSender = 0;

int OnGamePacket(ConnInfo* sender, int index, const uint8_t* packet, int length) {
    if (!sender || !packet || length < 1 || index < 0 || index >= SESSION_CONNECTIONS) return 1;
    GamePacketSender = index;
    if (CheckGamePacket(packet, index != 0, length)) return 1;
    if (SessionHooks.onGamePacket) return SessionHooks.onGamePacket(sender, index, packet, length);
    switch (packet[0]) {
        // No game handling: ignored once they pass the check.
        case 3:
        case 7:
        case 13:
        case 16:
        case 19:
        case 21:
        case 22:
        case 24:
        case 25:
        case 34:
        case 37:
        case 41:
        case 43:
        case 44:
        case 48:
        case 49:
        case 58:
        case 59:
        case 61:
        case 62:
        case 65:
        case 68:
        case 82:
        case 83:
        case 84:
        case 87:
        case 88:
        case 89:
        case 93:
        case 99:
        case 101: return 0;
        default: break;
    }
    const int r = OnRacePacket(sender, index, packet, length);
    if (r >= 0) return r;
    return PlayerPacket(sender, index, packet, length);
}
