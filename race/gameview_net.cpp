// The multiplayer part of the game view's frame: the packet flow played up
// to the network time less the playout delay, then the race steps up to the
// network time since race step 0. A guest or a host with graphics runs the
// full simulation step; a dedicated host only moves the world, the received
// car states and the race counters on, as it drives no car of its own.
#include <cstring>

#include "base/services.h"
#include "car/car.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "world/world.h"

namespace {

// The own car's state packets go out once the race has run this many steps.
constexpr uint32_t kFirstCarStateStep = 100;
// The host looks for results that wait on late cars every 256 steps.
constexpr uint32_t kResultCheckMask = 255;
// Remote cars' models and skins: one every this many ms, and a shorter
// pause after a car was loaded (its frame was slow already).
constexpr uint32_t kModelLoadPauseMs = 500;
constexpr uint32_t kModelLoadedPauseMs = 200;

// A received car state whose step has come is played into its remote car.
void TakeReceivedCarStates(bool dedicated) {
    RaceSession* race = CurrentRace;
    for (int i = 0; race && i < race->playerCount; ++i) {
        PlayerSlot& slot = race->players[i];
        Car* car = slot.car;
        if (!car) continue;
        if (slot.positionPending && car->remote &&
            static_cast<int32_t>(slot.positionStep - race->stepCounter) <= 0) {
            CarMovementRecord record;
            static_assert(sizeof record.bytes == sizeof slot.receivedPosition);
            std::memcpy(record.bytes, slot.receivedPosition, sizeof record.bytes);
            car->StepRemote(&record, static_cast<int32_t>(slot.positionStep));
            slot.positionPending = 0;
        }
        if (dedicated) {
            car->PostStep();
            ++car->stepCounter;
        }
    }
}

}  // namespace

bool IsDedicatedHost() { return DedicatedMode != 0; }

void GameView::MultiplayerSteps() {
    const bool mprPlayback = GameViewFlags.mprPlayback;
    // Remote cars' models and skins, one at a time and only at safe moments.
    if (static_cast<int32_t>(ProgramTimeMs - nextModelLoadTime) > 0 && !mprPlayback) {
        if (!IsSafeToLoadModels()) {
            modelLoadState = MODEL_LOAD_IDLE;
            nextModelLoadTime = ProgramTimeMs + kModelLoadPauseMs;
        } else if (modelLoadState == MODEL_LOAD_CAR_LOADED) {
            modelLoadState = MODEL_LOAD_IDLE;
            nextModelLoadTime = ProgramTimeMs + kModelLoadedPauseMs;
        } else {
            LoadOnePendingCarModel();
            if (modelLoadState == MODEL_LOAD_IDLE) nextModelLoadTime = ProgramTimeMs + kModelLoadPauseMs;
        }
    }
    // The flow's steps that every side has had time to receive.
    if (!mprPlayback) {
        const int64_t due = int64_t(NetworkTime()) - PlayoutDelaySteps();
        while (int64_t(ProcessedSteps()) < due && HasUnprocessedSteps() && alive) {
            NetStep();
            if (CurrentGameView != this) return;
            PlaySessionAction(this);
        }
    }
    // Multiplayer replays are played by their own reader, which moves the
    // clocks; the live race steps follow the network time.
    if (mprPlayback) return;
    const int64_t ahead = int64_t(NetworkTime()) - int64_t(NetTimeOfStepZero());
    uint32_t target = ahead > 0 ? static_cast<uint32_t>(ahead) : 0;
    const bool dedicated = IsDedicatedHost();
    bool first = true;
    while (CurrentRace && GameMode == GAME_LIVE && !IsHostClosing() && CurrentRace->stepCounter < target) {
        if (dedicated) {
            if (CurrentWorld) CurrentWorld->Step();
            CountStep();
        }
        TakeReceivedCarStates(dedicated);
        NearCars.count = -1;
        if (!dedicated) {
            int mode, remaining;
            FrameStepMode(target - CurrentRace->stepCounter, first, &mode, &remaining);
            if (SimStep(mode, remaining) && CurrentRace) target = CurrentRace->stepCounter;
        }
        first = false;
        if (DexlinkIsOpen()) DexlinkRaceStep();
        if (!CurrentRace) break;
        if (CurrentRace->resultsWaiting && (CurrentRace->stepCounter & kResultCheckMask) == 0 &&
            IsLiveMultiplayerHost())
            CurrentRace->RetireLateCars();
    }
    if (CurrentRace && GameMode == GAME_LIVE && !IsHostClosing() && SessionAction.pending == 0 &&
        CurrentRace->stepCounter >= kFirstCarStateStep)
        SendCarStatePackets();
}
