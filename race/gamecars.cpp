// The players' cars of the game view: their creation from the car choice,
// their grid and pit places, and the race start.
#include <cfenv>
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/options.h"
#include "base/services.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/services.h"
#include "race/aidriver.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/mpreplay.h"
#include "race/progress.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "race/views.h"
#include "world/collision.h"
#include "world/environment.h"
#include "world/layout.h"
#include "world/pathlocator.h"
#include "world/services.h"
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

// Grid places a joining player may be given.
constexpr int kGridPlaces = 40;
// The start lights are out (or were never lit): the world's idle phase.
constexpr uint32_t kStartPhaseIdle = 4;
// The view mode that shows the track when no car is driven.
constexpr int32_t kTrackViewMode = 2;
// Remote cars' models wait this long after a start (ms), and the lights'
// seconds more when the race starts afresh.
constexpr uint32_t kModelLoadStartDelayMs = 4000;
constexpr uint32_t kMsPerSecond = 1000;
// Hundredths (steps) per second of the start lights.
constexpr int32_t kStepsPerSecond = 100;
// "Update Path " 2: every car's line darkens the path, 1 only the local
// driver's.
constexpr int32_t kUpdatePathEveryCar = 2;
// The viewed-car priority of the player a seek keeps viewed.
constexpr int kSeekViewPriority = 5;
// Game packet 40: the start lights' random number and the race's wind.
constexpr uint8_t kStartLightsPacket = 40;
// A slot's saved placement is used when its flags byte is at least this.
constexpr uint8_t kStoredPlacementFlag = 128;
// Race action 9: a player leaves the race, reason 5 "did not start".
constexpr uint8_t kRaceActionPacket = 17, kRaceActionLeave = 9, kReasonDidNotStart = 5;
// The interface mode that holds the 3D view back.
constexpr uint32_t kInterfaceModeHold = 1;
// A hot lap that a player joins starts its race on the next step.
constexpr int32_t kHotLapStartCountdown = 1;

int SlotIndexOf(const PlayerSlot* slot) {
    if (!CurrentRace || !slot) return -1;
    const ptrdiff_t i = slot - CurrentRace->players;
    return i >= 0 && i < CurrentRace->playerCount ? static_cast<int>(i) : -1;
}

}  // namespace

bool CreatePlayerCar(PlayerSlot* slot) {
    if (!slot || !slot->carInfo.carName[0]) return false;
    const char* code = GetCarCode(slot->carInfo.carName);
    if (!code && FindCarByCode(slot->carInfo.carName) >= 0) code = slot->carInfo.carName;
    // A choice that carries its setup (a replay's, a guest's) builds the car
    // on it, whatever setup the options name here.
    const bool ownSetup = !IsZero(&slot->carInfo.setup, sizeof slot->carInfo.setup);
    Car* car = code ? CreateCarFromFile(code, ownSetup ? &slot->carInfo.setup : nullptr) : nullptr;
    if (!car) {
        char text[96];
        std::snprintf(text, sizeof text, "Could not load %.24s^8's car", slot->desc.name);
        ShowMessage(nullptr, text);
        return false;
    }
    slot->car = car;
    UpdateCarSide(slot);
    // A choice without a setup of its own takes the car's setup in use.
    if (IsZero(&slot->carInfo.setup, sizeof slot->carInfo.setup) && car->setup)
        slot->carInfo.setup = *car->setup;
    if (IsZero(&slot->carInfo.colours, sizeof slot->carInfo.colours) && car->colours)
        slot->carInfo.colours = *car->colours;
    CarSetSlotLinks(car, &slot->carInfo.setup, &slot->carInfo.colours);
    // The pit instructions start from the setup in force.
    car->liveSetup = slot->carInfo.setup;
    // A car driven here by a person runs its car's script (not when a
    // replay drives it).
    if (slot->desc.kind == PLAYER_LOCAL && !car->remote && GameMode != GAME_REPLAY) RunCarScript(car);
    // The person at this computer hears the engine sound chosen for the model.
    if (slot->desc.kind == PLAYER_LOCAL) {
        const char* sound = PlayerEngineSoundName(FindCarByCode(code));
        if (sound && sound[0]) {
            std::snprintf(car->engine.sound.name, sizeof car->engine.sound.name, "%s", sound);
            car->LoadEngineFile();
        }
    }
    GameView::ApplyCarOptions(slot);
    return true;
}

namespace {

// The slot's car simulated here or elsewhere (see UpdateCarSide).
void SetCarSide(PlayerSlot* slot, bool here) {
    Car* car = slot ? slot->car : nullptr;
    if (!car) return;
    if (GameViewFlags.mprPlayback) {
        // The recorded states move every car; between them each runs as its
        // recorder ran it.
        car->remote = 1;
        if (MprRecorderSimulated(slot->desc.connectionId))
            car->SpreadTyres();
        else
            car->GatherTyres();
        return;
    }
    if (!here) {
        car->MakeRemote();
        return;
    }
    if (!car->remote && !car->tyresGathered) return;
    car->MakeLocal();
    if (CurrentWorld) CarSetPitLimiterSpeed(car, CurrentWorld->GetPitSpeedLimit());
    RaceKeepLocatorNearCar(SlotIndexOf(slot));
}

}  // namespace

void UpdateCarSide(PlayerSlot* slot) {
    if (slot) SetCarSide(slot, slot->desc.kind == PLAYER_LOCAL || slot->desc.kind == PLAYER_LOCAL_AI);
}

void GameView::ApplyCarOptions(PlayerSlot* slot) {
    if (!slot || !slot->car) return;
    Car* car = slot->car;
    const bool replay = GameMode == GAME_REPLAY || GameViewFlags.mprPlayback;
    car->pathLearning = Options.updatePath != 0 && !replay && CurrentWorld && CurrentWorld->lapPath &&
                                (Options.updatePath == kUpdatePathEveryCar || slot->desc.kind == PLAYER_LOCAL)
                            ? 1
                            : 0;
}

int StartLightSeconds(int players) {
    if (!CurrentRace || !CurrentRace->IsRace()) return 3;
    return (IsLiveMultiplayerHost() || InMultiplayer()) ? players / 2 + 12 : players / 2 + 8;
}

bool PlaceCarOnGrid(int slotIndex, int gridIndex, bool pitStart, bool keepLocator) {
    RaceSession* race = CurrentRace;
    if (!race || slotIndex < 0 || slotIndex >= race->playerCount) return false;
    PlayerSlot& slot = race->players[slotIndex];
    Car* car = slot.car;
    if (!car) return false;
    car->stepCounter = car->earliestRecordStep = static_cast<int32_t>(race->stepCounter);
    if (!keepLocator) {
        CarLocator(car)->Reset();
        CarClearLocatedFlag(car);
    }
    // The slot's own placement, else its pit or its grid place.
    StartPosition p{};
    LayoutRecord stored;
    static_assert(sizeof stored == sizeof slot.savedPlacement);
    std::memcpy(&stored, slot.savedPlacement, sizeof stored);
    if (stored.flags >= kStoredPlacementFlag) {
        FixVec at{};
        float height = 0.0f, heading = 0.0f, pitch = 0.0f, roll = 0.0f;
        stored.ToPlacement(&at, &height, &heading, &pitch, &roll);
        p = StartPosition{1, 1, 0, 0, at.x, at.y, at.z, heading};
    } else if (CurrentWorld) {
        if (pitStart)
            CurrentWorld->GetPitPosition(&p, gridIndex, keepLocator ? nullptr : car, 0);
        else
            CurrentWorld->GetStartPosition(&p, gridIndex, 0, 0);
    }
    // Without a world (a bare session) the car stays where it stands.
    const bool placed = p.valid || !CurrentWorld;
    if (!p.valid && !CurrentWorld)
        p = StartPosition{
            1, 0, 0, 0, car->referencePosition.x, car->referencePosition.y, car->referencePosition.z, 0.0f};
    if (!placed) {
        // The side that decides takes a car without a place out of the race.
        if (gridIndex != 0 && (IsLiveMultiplayerHost() || !InMultiplayer())) {
            const uint8_t leave[4] = {kRaceActionPacket, kRaceActionLeave, slot.desc.playerId,
                                      kReasonDidNotStart};
            SendGameMessage(leave, sizeof leave);
        }
        return false;
    }
    // A car placed anew ends its lap data output.
    StopLapData(car);
    car->ResetRaceState();
    // The driving aids from the player's flags, the same in a live race and
    // in its replay; a computer driver pulls away on the automatic clutch.
    car->ApplyPlayerAids(slot.AidFlags());
    // The car stands on the ground found below its place (the place's own
    // height when there is none).
    RayHit ground{};
    if (CurrentWorld && GroundHitBelow(p.x, p.y, &ground)) p.z = ground.hitPoint.z;
    if (CurrentWorld) CarPlaceOnTrack(car, FixVec{p.x, p.y, p.z}, p.heading);
    // The grid place is where the jump-start check measures from.
    slot.race.startX = p.x;
    slot.race.startY = p.y;
    if (!keepLocator) {
        const FixVec at{p.x, p.y, p.z};
        PathLocator* loc = CarLocator(car);
        if (loc->Locate(at, false) == 0 && loc->path && loc->node >= 0) {
            CarSetLocatedFlag(car);
            loc->path->mainNodes[loc->node].LateralSlot(at, &slot.race.lateral, &slot.race.laneSlot);
        } else if (CurrentWorld && CurrentWorld->currentPath) {
            char text[96];
            std::snprintf(text, sizeof text, "Could not find position in path (%.24s^8)", slot.desc.name);
            Msg(text, InterfacePalette[PAL_ERROR]);
        }
    }
    const int percent = slot.desc.racePlan[RACE_PLAN_START_FUEL];
    if (percent > 0 && percent <= 100) CarSetFuel(car, CarRefuelTarget(car, percent));
    car->UpdateMassWithFuel();
    // The engine runs at idle on the grid.
    if (car->fuel > 0.0f) CarEngine::StartAtIdle(&car->engine);
    return true;
}

void GameView::HoldStartView() {
    if (!startHold && TopInterfaceMode() != kInterfaceModeHold) {
        PushInterfaceMode(kInterfaceModeHold);
        startHoldPushed = 1;
    }
    startHold = 1;
}

void GameView::EndStartHold() {
    if (startHoldPushed) PopInterfaceMode();
    startHoldPushed = 0;
    startHold = 0;
}

void GameView::StartRace(bool replay, int start, int firstStep) {
    if (!CurrentRace) return;
    StopSoundStream();
    controlTime = 0;
    wheelOverLock = 0.0f;
    AutoKickActive = IsLiveMultiplayerHost() && Options.autoKick && CurrentWorld && CurrentWorld->routePath &&
                     CurrentRace->laps && !LayoutRunActive();
    ClearAutomaticJoin();
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
    ClearSmoke();
    if (TopInterfaceMode() == kInterfaceModeHold) {
        char text[64];
        std::snprintf(text, sizeof text, "The %s is starting", SessionKindName());
        MsgWarnBeep(text);
    }
    CurrentRace->PrepareForStart(start != 0);
    SessionAction.pending = 0;
    // The race steps of a multiplayer session count from here on every side.
    if (InMultiplayer() && start == 0) SetNetTimeOfStepZero(ProcessedSteps());
    oneShotA = oneShotB = 0;
    CurrentRace->stepCounter = static_cast<uint32_t>(firstStep);
    HudReset();
    // The layout's route and what it says of itself; the wrong way is
    // checked on a route that the layout does not start itself.
    if (CurrentWorld) {
        AnalyseLayoutRoute();
        ShowLayoutRouteMessage();
    }
    WrongWayCheck = CurrentWorld && CurrentWorld->routePath && !LayoutHasRoute;
    GameMode = replay ? GAME_REPLAY : GAME_LIVE;
    if (!replay && CurrentWorld) {
        CurrentRace->configuration = uint32_t(CurrentWorld->configuration);
        CurrentRace->configurationFlags = CurrentWorld->variant;
        CurrentRace->lighting = uint32_t(CurrentWorld->environment);
    }
    if (!replay && start == 0)
        CurrentRace->startSeconds = static_cast<uint8_t>(StartLightSeconds(CurrentRace->playerCount));
    SeedRaceRandom(CurrentRace, replay);
    if (CurrentWorld) CurrentWorld->ResetStartAndWind(CurrentRace, start != 0);
    // The host's start: the random number of the lights and the wind of the
    // race go to every side.
    if (IsLiveMultiplayerHost() && !replay) {
        const uint16_t random = NextSharedRandom();
        float wind[2] = {0.0f, 0.0f};
        if (CurrentRace->wind) RandomWind(CurrentRace->wind, &wind[0], &wind[1]);
        uint8_t packet[12] = {kStartLightsPacket, 0, uint8_t(random & 0xFF), uint8_t(random >> 8)};
        std::memcpy(packet + 4, wind, sizeof wind);
        SendGameMessage(packet, sizeof packet);
    }
    replayPlayback = (replay || GameViewFlags.mprPlayback) ? 1 : 0;
    if (replayPlayback)
        SetHudPanelChoice(0);
    else
        SimSpeedFactor = 1.0f;
    ownCar = viewedCar = nullptr;
    // The world's run-time objects start afresh: figures made again, knocked
    // objects back at their places with new bodies in a new dynamic grid,
    // and only the cars in the active physics list.
    if (CurrentWorld) {
        CurrentWorld->RemoveRunTimeObjects();
        CurrentWorld->CreateRunTimeObjects();
        CurrentWorld->ResetRunTimeState();
    }
    physics.Clear();
    if (CurrentWorld) CurrentWorld->BuildDynamicGrid();
    physics.ResetToCars();
    int best = 0;
    const bool pitStart = CurrentRace->StartsInPits();
    for (int i = 0; i < CurrentRace->playerCount; ++i) {
        PlayerSlot& slot = CurrentRace->players[i];
        if (start == 0) {
            slot.desc.gridPosition = static_cast<uint8_t>(i);
            slot.desc.gridFlag = 0;
        }
        if (!slot.car) continue;
        // A car without a place does not start: it leaves with "did not
        // start", and moves nothing until then.
        if (!PlaceCarOnGrid(i, slot.desc.gridPosition, pitStart, start != 0)) {
            physics.Remove(CarBody(slot.car));
            continue;
        }
        physics.Add(CarBody(slot.car));
        // During a seek the player viewed when it began stays viewed.
        const int priority = SeekActive && seekViewPlayer && slot.desc.playerId == seekViewPlayer
                                 ? kSeekViewPriority
                                 : ViewPriority(slot.desc.kind);
        if (priority > best) {
            best = priority;
            viewedCar = slot.car;
            if (priority == 4 && !replayPlayback) {
                ownCar = slot.car;
                ownCarGridStep = slot.car->stepCounter;
            }
        }
        SetConnControlLabel(i);
    }
    if (CurrentRace) {
        for (int i = 0; i < CurrentRace->playerCount; ++i)
            if (CurrentRace->players[i].car) CarPrepareForStart(CurrentRace->players[i].car);
    }
    // Computer drivers start from where their cars stand: the grid, or
    // out of the pit.
    ResetAIDrivers(pitStart ? 1 : 0);
    // The own car is shown in the driver's view of the options.
    if (ownCar) ApplyViewMode(DefaultViewMode());
    shiftTimers[0] = shiftTimers[1] = 0;
    std::memset(edges, 1, sizeof edges);  // a control held at the start does not act
    // The 3D view is held back, and the controls with it, until the start
    // is under way (the frame ends the hold).
    HoldStartView();
    stepsSinceStart = 0;
    startStep = firstStep;
    // Layout objects added while no meshes were built get theirs now, or
    // once the world has loaded.
    if (CurrentWorld) {
        CurrentWorld->layoutMeshesPending = 0;
        if (CurrentWorld->CountLayoutModels(nullptr) > 0) {
            if (CurrentWorld->IsLoading())
                CurrentWorld->layoutMeshesPending = 1;
            else
                CurrentWorld->BuildAllMeshes();
        }
        CurrentWorld->UpdateLayoutLightMask();
    }
    // Remote cars' models wait until the start is over.
    nextModelLoadTime = ProgramTimeMs + kModelLoadStartDelayMs;
    if (start == 0) nextModelLoadTime += kMsPerSecond * CurrentRace->startSeconds;
    modelLoadState = MODEL_LOAD_IDLE;
    GameViewFlags.raceRunning = true;
    GameViewFlags.noWinnerYet = true;
    // Every live race start of a single-player session is recorded while
    // the option asks for it.
    if (!replayPlayback && !IsLiveMultiplayerHost() && OwnConnectionId() == 0 && Options.sprAutoSave != 0)
        RequestSprRecording();
    // A new live start has no best hot lap yet.
    if (!replayPlayback) CurrentRace->ClearBestHotLap();
    // And every one of a multiplayer session, the host's and a guest's.
    MprRaceStarted(start);
    GameViewFlags.viewedCar = viewedCar;
    DexlinkReportRaceStart();
}

int GameView::AddJoinedPlayerCar(PlayerSlot* slot) {
    GameView* view = CurrentGameView;
    RaceSession* race = CurrentRace;
    const int index = SlotIndexOf(slot);
    if (!view || index < 0) return 0;
    if (!slot->car && CreatePlayerCar(slot) && slot->car->remote && !IsSafeToLoadModels())
        DeferCarModel(slot->car);  // a local driver is busy: no stall now
    slot->desc.flags &= static_cast<uint16_t>(~PLAYER_FLAG_OBJECTS);
    // The lowest grid place that no other player holds.
    bool used[kGridPlaces] = {};
    for (int i = 0; i < race->playerCount; ++i)
        if (i != index && race->players[i].desc.gridPosition < kGridPlaces)
            used[race->players[i].desc.gridPosition] = true;
    int grid = 0;
    while (grid < kGridPlaces - 1 && used[grid]) ++grid;
    slot->desc.gridPosition = static_cast<uint8_t>(grid);
    slot->desc.gridFlag = 0;
    Car* car = slot->car;
    if (!car) return 0;
    // Once the lights are out a newcomer starts from its pit.
    const bool layoutRun = LayoutRunActive();
    const bool racing = race->IsRace() &&
                        (!CurrentWorld || CurrentWorld->startPhase != kStartPhaseIdle || layoutRun);
    if (!racing) slot->desc.gridFlag = 1;
    if (!PlaceCarOnGrid(index, grid, !racing, false)) return 0;
    view->physics.Add(CarBody(car));
    if (!view->replayPlayback) {
        if (slot->desc.kind == PLAYER_LOCAL) {
            view->ownCar = view->viewedCar = car;
            view->ownCarGridStep = car->stepCounter;
            ApplyDefaultViewMode();
        } else if (slot->desc.kind == PLAYER_LOCAL_AI && slot->ai) {
            slot->ai->car = car;
            slot->ai->Reset(racing ? 0 : 2);
        }
    } else if (SeekActive && view->seekViewPlayer && slot->desc.playerId == view->seekViewPlayer) {
        // A seek plays the replay's joins again: the player viewed when it
        // began is viewed again as soon as its car is back.
        view->viewedCar = car;
    }
    if (!view->viewedCar && !race->HasLocalHuman()) view->viewedCar = car;
    if (layoutRun) {
        // A layout run starts every newcomer from the layout's start after
        // its own count of the lights.
        car->raceStart = car->lapStart = static_cast<int32_t>(race->stepCounter) +
                                         race->startSeconds * kStepsPerSecond;
        slot->desc.gridFlag = 1;
    } else if (CurrentWorld && CurrentWorld->startPhase == kStartPhaseIdle) {
        CarPrepareForStart(car);
    }
    GameViewFlags.viewedCar = view->viewedCar;
    // A hot lap starts its race once the owner's screens are closed.
    if (race->hotLapMode) {
        RunChildScreen(view->owner);
        if (!ScreenHasChild(view->owner)) {
            SessionAction.pending = SESSION_ACTION_RACE;
            SessionAction.countdown = kHotLapStartCountdown;
        }
    }
    return racing ? 0 : 1;
}

void DeletePlayerCar(PlayerSlot* slot) {
    if (!slot || !slot->car) return;
    Car* car = slot->car;
    slot->car = nullptr;
    // The computer driver goes with the car it drove.
    delete slot->ai;
    slot->ai = nullptr;
    GameView* view = CurrentGameView;
    if (!view) {
        // Without a view nothing else holds the car.
        if (GameViewFlags.viewedCar == car) GameViewFlags.viewedCar = nullptr;
        CarDestroy(car);
        return;
    }
    if (InMultiplayer() && slot->desc.connectionId < sizeof SessionAction.votes) {
        SessionAction.hasPlayer[slot->desc.connectionId] = 0;
        SessionAction.votes[slot->desc.connectionId] = 0;
    }
    if (view->ownCar == car) view->ownCar = nullptr;
    if (view->viewedCar == car) view->viewedCar = view->ownCar;
    // With nothing left to view, the track view shows the first car in
    // race order.
    if (!view->viewedCar) {
        ApplyViewMode(kTrackViewMode);
        CycleGameViewCar(false);
    }
    view->physics.Remove(CarBody(car));
    if (InMultiplayer() && RaceStateWord() == 1 && CurrentRace) CurrentRace->FlagResultsPending();
    GameViewFlags.viewedCar = view->viewedCar;
    CarDestroy(car);
}

void GameView::TakeOwnCar(PlayerSlot* slot) {
    GameView* view = CurrentGameView;
    if (!view || !slot || !slot->car) return;
    Car* car = slot->car;
    view->ownCar = view->viewedCar = car;
    view->ownCarGridStep = car->stepCounter;
    // From now on the car is simulated here, on the setup of its slot.
    SetCarSide(slot, true);
    GameViewFlags.viewedCar = car;
    ApplyDefaultViewMode();
    RunCarScript(car);
    CarSetSlotLinks(car, &slot->carInfo.setup, nullptr);
    car->liveSetup = slot->carInfo.setup;
}

void GameView::ReleaseOwnCar() {
    SetHudPanelChoice(0);
    GameView* view = CurrentGameView;
    if (!view || !CurrentRace || !view->ownCar) return;
    PlayerSlot* slot = nullptr;
    for (int i = 0; i < CurrentRace->playerCount && !slot; ++i)
        if (CurrentRace->players[i].car == view->ownCar) slot = &CurrentRace->players[i];
    if (slot)
        SetCarSide(slot, false);
    else
        view->ownCar->MakeRemote();
    view->ownCar = nullptr;
    ApplyViewMode(kTrackViewMode);
}
