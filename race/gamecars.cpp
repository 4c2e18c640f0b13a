// The players' cars of the game view: their creation from the car choice,
// their grid and pit places, and the race start.
#include <cstdio>
#include <cstring>

#include "base/services.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "race/aidriver.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "world/collision.h"
#include "world/pathlocator.h"
#include "world/world.h"

namespace {

bool IsZero(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

// Viewed-car priority of a slot kind (higher wins).
int ViewPriority(uint8_t kind) {
    switch (kind) {
        case PLAYER_LOCAL: return 4;
        case PLAYER_REMOTE: return 3;
        case PLAYER_LOCAL_AI: return 2;
        case PLAYER_REMOTE_AI: return 1;
        default: return 0;
    }
}

}  // namespace

bool CreatePlayerCar(PlayerSlot* slot) {
    if (!slot || !slot->carInfo.carName[0]) return false;
    const char* code = GetCarCode(slot->carInfo.carName);
    if (!code && FindCarByCode(slot->carInfo.carName) >= 0) code = slot->carInfo.carName;
    Car* car = code ? CreateCarFromFile(code) : nullptr;
    if (!car) {
        char text[96];
        std::snprintf(text, sizeof text, "Could not load %.24s^8's car", slot->desc.name);
        ShowMessage(nullptr, text);
        return false;
    }
    car->remote =
        (GameViewFlags.mprPlayback || slot->desc.kind == PLAYER_REMOTE || slot->desc.kind == PLAYER_REMOTE_AI)
            ? 1
            : 0;
    // A choice without a setup of its own takes the car's setup in use.
    if (IsZero(&slot->carInfo.setup, sizeof slot->carInfo.setup) && car->setup)
        slot->carInfo.setup = *car->setup;
    if (IsZero(&slot->carInfo.colours, sizeof slot->carInfo.colours) && car->colours)
        slot->carInfo.colours = *car->colours;
    slot->car = car;
    CarSetSlotLinks(car, &slot->carInfo.setup, &slot->carInfo.colours);
    return true;
}

int StartLightSeconds(int players) {
    if (!CurrentRace || !CurrentRace->IsRace()) return 3;
    return IsLiveMultiplayerHost() ? players / 2 + 12 : players / 2 + 8;
}

bool PlaceCarOnGrid(int slotIndex, int gridIndex, bool pitStart) {
    if (!CurrentRace || slotIndex < 0 || slotIndex >= CurrentRace->playerCount) return false;
    PlayerSlot& slot = CurrentRace->players[slotIndex];
    Car* car = slot.car;
    if (!car) return false;
    car->stepCounter = car->earliestRecordStep = static_cast<int32_t>(CurrentRace->stepCounter);
    CarLocator(car)->Reset();
    CarClearLocatedFlag(car);
    StartPosition p{};
    if (CurrentWorld) {
        if (pitStart)
            CurrentWorld->GetPitPosition(&p, gridIndex, car, 0);
        else
            CurrentWorld->GetStartPosition(&p, gridIndex, 0, 0);
    }
    if (!p.valid) return false;
    car->ResetRaceState();
    // The driving aids from the player's flags, the same in a live race and
    // in its replay; a computer driver pulls away on the automatic clutch.
    car->ApplyPlayerAids(slot.desc.kind == PLAYER_LOCAL_AI ? slot.desc.flags | PLAYER_FLAGS_AI
                                                           : slot.desc.flags);
    // The car stands on the ground found below its place (the place's own
    // height when there is none).
    RayHit ground{};
    if (CurrentWorld && GroundHitBelow(p.x, p.y, &ground)) p.z = ground.hitPoint.z;
    CarPlaceOnTrack(car, FixVec{p.x, p.y, p.z}, p.heading);
    // The grid place is where the jump-start check measures from.
    slot.race.startX = p.x;
    slot.race.startY = p.y;
    const FixVec at{p.x, p.y, p.z};
    CarLocator(car)->Locate(at, false);
    const int percent = slot.desc.racePlan[RACE_PLAN_START_FUEL];
    if (percent > 0 && percent <= 100) CarSetFuel(car, CarRefuelTarget(car, percent));
    // The engine runs at idle on the grid.
    if (car->fuel > 0.0f) CarEngine::StartAtIdle(&car->engine);
    return true;
}

void GameView::StartRace(bool replay, int start, int firstStep) {
    if (!CurrentRace) return;
    controlTime = 0;
    wheelOverLock = 0.0f;
    CurrentRace->PrepareForStart(start != 0);
    SessionAction.pending = 0;
    oneShotA = oneShotB = 0;
    CurrentRace->stepCounter = static_cast<uint32_t>(firstStep);
    GameMode = replay ? GAME_REPLAY : GAME_LIVE;
    if (!replay && start == 0)
        CurrentRace->startSeconds = static_cast<uint8_t>(StartLightSeconds(CurrentRace->playerCount));
    SeedRaceRandom(CurrentRace, replay);
    if (CurrentWorld) CurrentWorld->ResetStartAndWind(CurrentRace, start != 0);
    replayPlayback = (replay || GameViewFlags.mprPlayback) ? 1 : 0;
    if (!replayPlayback) SimSpeedFactor = 1.0f;
    ownCar = viewedCar = nullptr;
    physics.count = 0;
    int best = 0;
    const bool pitStart = !CurrentRace->IsRace();
    for (int i = 0; i < CurrentRace->playerCount; ++i) {
        PlayerSlot& slot = CurrentRace->players[i];
        if (!slot.car) continue;
        if (!PlaceCarOnGrid(i, i, pitStart) && !pitStart) PlaceCarOnGrid(i, i, true);
        physics.Add(CarBody(slot.car));
        const int priority = ViewPriority(slot.desc.kind);
        if (priority > best) {
            best = priority;
            viewedCar = slot.car;
            if (priority == 4 && !replayPlayback) ownCar = slot.car;
        }
    }
    if (CurrentRace) {
        for (int i = 0; i < CurrentRace->playerCount; ++i)
            if (CurrentRace->players[i].car) CarPrepareForStart(CurrentRace->players[i].car);
    }
    // Computer drivers start from the grid in a race, else out of the pit.
    ResetAIDrivers(CurrentRace && !CurrentRace->IsRace() ? 1 : 0);
    shiftTimers[0] = shiftTimers[1] = 0;
    std::memset(edges, 1, sizeof edges);  // a control held at the start does not act
    stepsSinceStart = 0;
    startStep = firstStep;
    GameViewFlags.raceRunning = true;
    GameViewFlags.noWinnerYet = true;
    // Every live race start of a single-player session is recorded.
    if (!replayPlayback && !IsLiveMultiplayerHost() && OwnConnectionId() == 0) RequestSprRecording();
    GameViewFlags.viewedCar = viewedCar;
}
