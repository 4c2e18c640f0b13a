// The race object's record and its player slots.
#include "race/session.h"
#include "race/aidriver.h"

#include <cstring>

#include "base/text.h"
#include "car/carcatalogue.h"
#include "race/car_access.h"
#include "race/services.h"
#include "world/services.h"
#include "world/world.h"

RaceSession* CurrentRace = nullptr;
int DefaultAISkill = 2;

namespace {

PlayerSlot* Found(RaceSession* race, int i, int* index) {
    if (index) *index = i;
    return i < race->playerCount ? &race->players[i] : nullptr;
}

}  // namespace

// ---- Slots --------------------------------------------------------------------

void PlayerSlot::FreeObjects() {
    // The driver first: it drives the car and must not outlive it.
    if (ai) ai->Abandon();
    delete ai;
    ai = nullptr;
    if (car) CarDestroy(car);
    car = nullptr;
}

void PlayerSlot::ResetForStart() {
    std::memset(recordedControls, 0, sizeof recordedControls);
    const uint16_t centred = 32768, fifteenth = 255;
    std::memcpy(recordedControls, &centred, 2);
    std::memcpy(recordedControls + 28, &fifteenth, 2);
    positionStep = 0;
    positionPending = 0;
}

void PlayerSlot::SetAISkill(int skill) {
    if (skill < 0) skill = 0;
    if (skill > AI_SKILL_LEVELS - 1) skill = AI_SKILL_LEVELS - 1;
    aiSkill = static_cast<uint8_t>(skill);
}

RaceSession* RaceSession::Reset() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    laps = 5;
    wind = 1;
    viewHoldTime = VIEW_HOLD_MS;
    qualifyingMinutes = 0;
    return this;
}

void RaceSession::FreePlayerObjects() {
    for (int i = 0; i < playerCount; ++i) {
        players[i].desc.flags &= static_cast<uint16_t>(~PLAYER_FLAG_OBJECTS);
        players[i].FreeObjects();
    }
}

void RaceSession::PrepareForStart(bool keepResults) {
    for (int i = 0; i < playerCount; ++i) {
        PlayerSlot& s = players[i];
        s.ResetForStart();
        std::memset(&s.race, 0, sizeof s.race);
        s.race.lapState = 1;
        s.race.currentArea = -1;
        s.race.viewModeShown = 255;
        if (s.car) {
            const FixVec p = CarPosition(s.car);
            s.race.startX = p.x;
            s.race.startY = p.y;
        }
    }
    hotLapTiming = 0;
    verificationResult = VERIFY_RACE_STARTED;
    currentLapState = HOT_LAP_NONE;
    nextLapState = HOT_LAP_NONE;
    orderCount = 0;
    resultsWaiting = 0;
    if (hotLapMode && !InMultiplayer() && playerCount == 1 && players[0].desc.kind == PLAYER_LOCAL) {
        hotLapTiming = 1;
        SetNextLapValid(true);
    }
    if (!keepResults && !LayoutHasFinishLine()) ClearResults();
}

PlayerSlot* RaceSession::AddPlayer(const PlayerDesc& desc) {
    // At most three players come from one connection: a fourth is refused.
    if (InMultiplayer()) {
        int same = 0;
        for (int i = 0; i < playerCount; ++i) {
            if (players[i].desc.connectionId == desc.connectionId) ++same;
        }
        if (same >= MAX_PLAYERS_PER_CONNECTION) return nullptr;
    }
    if (playerCount >= RACE_PLAYER_SLOTS || desc.kind >= PLAYER_KIND_COUNT) return nullptr;
    PlayerSlot* slot = &players[playerCount];
    std::memset(static_cast<void*>(slot), 0, sizeof *slot);
    slot->desc = desc;
    if (desc.connectionId == OwnConnectionId()) {
        viewedPlayer = playerCount;
        if (desc.kind == PLAYER_LOCAL_AI) slot->SetAISkill(DefaultAISkill);
    } else if (desc.kind == PLAYER_LOCAL_AI) {
        slot->desc.kind = PLAYER_REMOTE_AI;
    } else if (desc.kind == PLAYER_LOCAL) {
        slot->desc.kind = PLAYER_REMOTE;
    }
    ++playerCount;
    return slot;
}

bool RaceSession::IsGridFull() const {
    int starts = CountStartPositions(nullptr);
    if (starts > RACE_PLAYER_SLOTS) starts = RACE_PLAYER_SLOTS;
    int limit = SessionMaxCars();
    if (starts < limit) limit = starts;
    return playerCount >= limit;
}

bool RaceSession::IsDuplicatePlayer(const PlayerDesc& desc) const {
    for (int i = 0; i < playerCount; ++i) {
        const PlayerDesc& d = players[i].desc;
        if (d.connectionId != desc.connectionId) continue;
        if (desc.kind == PLAYER_LOCAL && d.kind < PLAYER_LOCAL_AI) return true;
        if (desc.kind != PLAYER_LOCAL && d.kind >= PLAYER_LOCAL_AI &&
            std::strncmp(d.name, desc.name, sizeof d.name) == 0) {
            return true;
        }
    }
    return false;
}

PlayerSlot* RaceSession::AddPlayerChecked(const PlayerDesc& desc) {
    if (IsGridFull() || IsDuplicatePlayer(desc)) return nullptr;
    viewHoldTime = VIEW_HOLD_MS;
    return AddPlayer(desc);
}

PlayerSlot* RaceSession::AddJoiningPlayer(const PlayerDesc& desc) {
    if (IsGridFull() || IsDuplicatePlayer(desc)) return nullptr;
    bool toPits = false;
    if (IsLiveMultiplayerHost() && desc.connectionId != 0) {
        int same = 0;
        for (int i = 0; i < playerCount; ++i) {
            if (players[i].desc.connectionId == desc.connectionId) ++same;
        }
        toPits = same >= PerConnectionCarLimit();
    }
    PlayerSlot* slot = AddPlayer(desc);
    if (!slot) return nullptr;
    if (toPits) {
        const uint8_t action[4] = {17, 9, slot->desc.playerId, 0};
        SendGameMessage(action, 4);
    }
    const int index = static_cast<int>(slot - players);
    if (slot->desc.connectionId == OwnConnectionId()) {
        slot->SendCarInfo(0, slot->carInfo.carName[0] ? slot->carInfo.carName : nullptr, 0);
    }
    SetConnControlLabel(index);
    return slot;
}

void RaceSession::RemovePlayer(int index) {
    if (index < 0 || index >= playerCount) return;
    if (AuthorityFlag()) NoteReleasedPlayerId(players[index].desc.playerId);
    DexlinkReportPlayerLeft(players[index].desc.playerId);
    const uint8_t connection = players[index].desc.connectionId;
    players[index].FreeObjects();
    --playerCount;
    int sameConnection = 0;
    for (int i = index; i < playerCount; ++i) {
        std::memcpy(static_cast<void*>(&players[i]), &players[i + 1], sizeof players[i]);
    }
    for (int i = 0; i < playerCount; ++i) {
        if (players[i].desc.connectionId == connection) ++sameConnection;
        if (i >= index && players[i].car) {
            CarSetSlotLinks(players[i].car, &players[i].carInfo.setup, &players[i].carInfo.colours);
        }
    }
    std::memset(static_cast<void*>(&players[playerCount]), 0, sizeof players[playerCount]);
    if (viewedPlayer > index) --viewedPlayer;
    int out = 0;
    for (int k = 0; k < orderCount; ++k) {
        if (order[k] == index) continue;
        order[out++] = static_cast<uint8_t>(order[k] > index ? order[k] - 1 : order[k]);
    }
    orderCount = static_cast<uint8_t>(out);
    if (playerCount > 0) {
        if (sameConnection == 0) ClearConnJoined(connection);
        if (viewedPlayer >= 0 && viewedPlayer < playerCount &&
            players[viewedPlayer].desc.kind != PLAYER_LOCAL) {
            viewHoldTime = VIEW_HOLD_MS;
        }
    } else {
        ClearAllConnReady();
        viewedPlayer = 0;
    }
}

PlayerSlot* RaceSession::FirstLocalPlayer(int* index) {
    int i = 0;
    while (i < playerCount && players[i].desc.kind != PLAYER_LOCAL) ++i;
    return Found(this, i, index);
}

PlayerSlot* RaceSession::PlayerByConnection(uint8_t connectionId, int* index) {
    int i = 0;
    while (i < playerCount &&
           !(players[i].desc.connectionId == connectionId && players[i].desc.kind < PLAYER_LOCAL_AI)) {
        ++i;
    }
    return Found(this, i, index);
}

PlayerSlot* RaceSession::PlayerByCar(const Car* car, int* index) {
    int i = 0;
    while (i < playerCount && (car == nullptr || players[i].car != car)) ++i;
    return Found(this, i, index);
}

PlayerSlot* RaceSession::PlayerById(uint8_t playerId, int* index) {
    int i = 0;
    while (i < playerCount && players[i].desc.playerId != playerId) ++i;
    return Found(this, i, index);
}

int RaceSession::IndexOfPlayerId(uint8_t playerId) const {
    for (int i = 0; i < playerCount; ++i) {
        if (players[i].desc.playerId == playerId) return i;
    }
    return -1;
}

PlayerSlot* RaceSession::PlayerByExactName(const char* name) {
    for (int i = 0; i < playerCount; ++i) {
        if (std::strncmp(players[i].desc.name, name, sizeof players[i].desc.name) == 0) return &players[i];
    }
    return nullptr;
}

PlayerSlot* RaceSession::FindPlayerByName(const char* name, bool includeRemoteHumans) {
    PlayerSlot* found = nullptr;
    for (int i = 0; i < playerCount; ++i) {
        const uint8_t kind = players[i].desc.kind;
        if (kind == PLAYER_REMOTE_AI) continue;
        if (kind == PLAYER_REMOTE && !includeRemoteHumans) continue;
        if (!SameVisibleName(players[i].desc.name, name)) continue;
        if (found) return nullptr;  // two match: none is meant
        found = &players[i];
    }
    return found;
}

bool RaceSession::IsNameInUse(const char* name, int skipSlot) const {
    for (int i = 0; i < playerCount; ++i) {
        if (i != skipSlot && SameVisibleName(players[i].desc.name, name)) return true;
    }
    return false;
}

bool RaceSession::HasLocalHuman() const {
    for (int i = 0; i < playerCount; ++i) {
        if (players[i].desc.kind == PLAYER_LOCAL) return true;
    }
    return false;
}

bool RaceSession::HasOwnConnectionPlayer() const {
    for (int i = 0; i < playerCount; ++i) {
        if (players[i].desc.connectionId == OwnConnectionId()) return true;
    }
    return false;
}

void RaceSession::ResetViewedPlayer() {
    viewHoldTime = 0;
    viewedPlayer = -1;
    for (int i = 0; i < playerCount; ++i) {
        if (players[i].desc.kind == PLAYER_LOCAL) viewedPlayer = i;
    }
}

void RaceSession::ReorderPlayers(int count, const uint8_t* playerIds) {
    if (count < 1 || count > RACE_PLAYER_SLOTS || !playerIds) return;
    int next = 0;
    for (int k = 0; k < count && next < playerCount; ++k) {
        const int at = IndexOfPlayerId(playerIds[k]);
        if (at < next) continue;  // absent, or already placed
        if (at != next) {
            PlayerSlot held;
            std::memcpy(static_cast<void*>(&held), &players[next], sizeof held);
            std::memcpy(static_cast<void*>(&players[next]), &players[at], sizeof held);
            std::memcpy(static_cast<void*>(&players[at]), &held, sizeof held);
        }
        ++next;
    }
    FixCarLinks();
}

void RaceSession::FixCarLinks() {
    for (int i = 0; i < playerCount; ++i) {
        if (players[i].car) {
            CarSetSlotLinks(players[i].car, &players[i].carInfo.setup, &players[i].carInfo.colours);
        }
    }
}

void RaceSession::SetAllAISkill(int skill) {
    for (int i = 0; i < playerCount; ++i) {
        if (players[i].desc.kind == PLAYER_LOCAL_AI) players[i].SetAISkill(skill);
    }
}

void RaceSession::SendPendingCarInfo() {
    for (int i = 0; i < playerCount; ++i) {
        const uint8_t kind = players[i].desc.kind;
        if ((kind == PLAYER_LOCAL || kind == PLAYER_LOCAL_AI) && players[i].carInfoSent) return;
    }
    for (int i = 0; i < playerCount; ++i) {
        PlayerSlot& s = players[i];
        if (s.desc.kind != PLAYER_LOCAL && s.desc.kind != PLAYER_LOCAL_AI) continue;
        if (s.carInfo.carName[0]) continue;  // its choice has been played
        s.SendCarInfo(0, s.carInfo.carName[0] ? s.carInfo.carName : nullptr, 0);
        return;
    }
}

void RaceSession::SetLaps(int lapsCode) {
    if (!CurrentWorld) return;
    if (CurrentWorld->IsPointToPoint()) {
        laps = 1;
    } else {
        if (lapsCode < 0) lapsCode = 0;
        if (lapsCode > LAPS_CODE_MAX) lapsCode = LAPS_CODE_MAX;
        laps = static_cast<uint8_t>(lapsCode);
    }
}

void RaceSession::ListSkinsInUse(SkinInUse* list, int* count) const {
    std::memset(list, 0, sizeof(SkinInUse) * SKINS_IN_USE_MAX);
    *count = 0;
    auto add = [&](const char* code, const char* skin, uint32_t value) {
        char full[64];
        MakeSkinName(full, code, skin);
        char name[SKIN_IN_USE_NAME];
        SafeCopy(name, full, sizeof name);
        for (int k = 0; k < *count; ++k) {
            if (std::strcmp(list[k].name, name) == 0) return;
        }
        if (*count >= SKINS_IN_USE_MAX) return;
        std::memcpy(list[*count].name, name, sizeof name);
        list[*count].value = value;
        ++*count;
    };
    for (int i = 0; i < playerCount; ++i) {
        const PlayerSlot& s = players[i];
        const char* code = s.car ? CarModelCode(s.car) : GetCarCode(s.carInfo.carName);
        if (s.carInfo.carName[0] && code) add(code, s.carInfo.colours.name, s.carInfo.skinTexture);
        if (s.desc.helmetSkin[0]) add("HEL", s.desc.helmetSkin, HELMET_SKIN_VALUE);
    }
}
