// The game view record, its creation and leaving, the frame that turns the
// game clock into 10 ms steps, the step itself and the pause.
#include "race/gameview.h"
#include "race/aidriver.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/assert.h"
#include "base/cmdline.h"
#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "car/car.h"
#include "car/services.h"
#include "car/worldstep.h"
#include "platform/files.h"
#include "race/car_access.h"
#include "race/carduties.h"
#include "race/hotlap.h"
#include "race/mpreplay.h"
#include "race/racecontrol.h"
#include "race/replayfile.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "race/viewfiles.h"
#include "race/views.h"
#include "world/pathlocator.h"
#include "world/services.h"
#include "world/windmesh.h"
#include "world/world.h"
#include "world/worldload.h"

GameViewFlagsState GameViewFlags = {};
GameView* CurrentGameView = nullptr;
int32_t AutoKickActive = 0;
int64_t SimStepCount = 0;
int32_t GameMode = 0;
int32_t GamePaused = 0;
int32_t LeaveAfterReplay = 0;
uint32_t StepClockBaseMs = 0;
int32_t SteeringInputMode = 0;
uint32_t FrameTimeHistory[FRAME_TIME_HISTORY] = {};
float AverageFrameRate = 0.0f;
int32_t ViewMode = 2;
NearCarList NearCars = {{}, -1};

namespace {

// Control time counts up to this (ms).
constexpr int32_t kControlTimeMax = 2000;
// A session shorter than this (steps, 30 s) is never saved on its own.
constexpr uint32_t kShortSessionSteps = 3000;
// The answer of a replay seek that the view's end cut short.
constexpr int kSeekViewEnded = 10;
// The head turn's spring and damping (per second) and the step it moves by.
constexpr float kHeadSpring = 500.0f, kHeadDamping = 40.0f, kHeadStep = 0.01f;
constexpr float kPiF = 3.14159265f;
// The track view of a new game view.
constexpr int32_t kTrackViewMode = 2;
// The cockpit and custom views.
constexpr int kCockpitView = 3, kCustomView = 4;
// View modes 5 and above do not exist.
constexpr int kViewModeCount = 5;
// Loading a model may stall a frame: a driver more than this far into a
// lap (steps, 8 s) has left the start and the line behind.
constexpr int32_t kSafeLapSteps = 800;
// Below this a car counts as stopped (m/s).
constexpr float kStoppedSpeed = 0.1f;
// The look control functions: left, right and rear view.
constexpr int kLeftViewControl = 10, kRightViewControl = 11, kRearViewControl = 12;
// "Button Look " is in degrees; looking back turns twice as far.
constexpr float kDegreesToHalfTurn = 1.0f / 180.0f;
// The race state word of a qualifying session.
constexpr int kRaceStateQualifying = 2;
// The replay viewer's own HUD panels are numbered above this.
constexpr int kLastLivePanel = 2;
// The steering force: its ramp at the start (ms, and its inverse), the
// start bump's size, the over-lock that gives the full force back (degrees,
// a quarter of a 90 degree wheel), the force per newton metre of steering
// torque and strength percent, and the filter's share per m/s (with its
// floor, reached below 1 m/s).
constexpr float kForceRampMs = 2000.0f, kPerForceRampMs = 0.0005f;
constexpr float kStartBumpScale = 4.0f;
constexpr float kOverLockFullDegrees = 22.5f;
constexpr float kForcePerTorque = 0.0002f;
constexpr float kForceFilterPerSpeed = 0.2f, kForceFilterMin = 0.2f;

float ClampUnit(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

// The race request of ending the race.
constexpr int kEndRaceRequest = 6;
// "No Trees " 2: no trees are drawn, none move.
constexpr int32_t kTreesOff = 2;
// The mesh-build request value that builds in this frame.
constexpr uint8_t kMeshBuildNow = 2;
// The interface mode of the 3D view.
constexpr uint32_t kInterfaceMode3D = 2;
// Steps after a start before the start hold ends (the 3D view shows and
// the controls are live): alone, and with others who must be placed too.
constexpr int32_t kStartHoldSteps = 50, kStartHoldStepsMultiplayer = 200;

void PublishFlags(GameView* view) {
    GameViewFlags.exists = view != nullptr;
    GameViewFlags.viewedCar = view ? view->viewedCar : nullptr;
}

// A replay viewer's race ends with its view: the race object with its
// players, and the world's layout objects.
void FreeRaceSession(RaceSession* race) {
    if (race) {
        race->FreePlayerObjects();
        if (CurrentRace == race) CurrentRace = nullptr;
        delete race;
    }
    if (CurrentWorld) CurrentWorld->RemoveLayoutObjects();
}

}  // namespace

GameView* GameView::Create(void* owner, int kind, int start) {
    // A replay viewer frees its race: only CreateReplayViewer, which is
    // given the race, makes one.
    VKR_ASSERT(kind != GAME_VIEW_REPLAY_VIEWER);
    if (CurrentGameView) return CurrentGameView;
    return MakeView(owner, nullptr, start);
}

GameView* GameView::CreateReplayViewer(void* owner, std::unique_ptr<RaceSession> race, int start) {
    if (!race || CurrentGameView) {
        if (race && CurrentRace == race.get()) CurrentRace = nullptr;
        return nullptr;
    }
    CurrentRace = race.get();
    GameView* view = MakeView(owner, race.get(), start);
    if (!view) {
        CurrentRace = nullptr;
        return nullptr;
    }
    (void)race.release();  // the view's now
    return view;
}

GameView* GameView::MakeView(void* owner, RaceSession* ownedRace, int start) {
    GameView* view = new (std::nothrow) GameView;
    if (!view) return nullptr;
    std::memset(static_cast<void*>(view), 0, sizeof *view);
    view->owner = owner;
    view->ownedRace = ownedRace;
    ResetGameViewKeys(&view->keys);
    SetActivePhysicsList(&view->physics);
    view->savedBackground = TakeScreenBackground(owner);
    view->alive = 1;
    std::memset(FrameTimeHistory, 0, sizeof FrameTimeHistory);
    AverageFrameRate = 0.0f;
    CurrentGameView = view;
    ViewMode = kTrackViewMode;
    // The 3D view's interface mode, under a mode that holds it back.
    InsertInterfaceMode(kInterfaceMode3D);
    ResetViewCamera();
    LoadTvCameras();
    view->replayViewer = ownedRace ? 1 : 0;
    view->leaveAtReplayEnd = LeaveAfterReplay;
    LeaveAfterReplay = 0;
    // The view exists while its cars are made, so that the ground queries
    // answer when they are placed.
    PublishFlags(view);
    view->CreateCars(start);
    PublishFlags(view);
    TelemetryViewOpened();
    return view;
}

void GameView::CreateCars(int start) {
    if (!CurrentRace) return;
    const uint32_t began = ProgramTimeMs;
    // The status line says "car error" while a car could not be made.
    CurrentRace->carsReady = 1;
    for (int i = 0; i < CurrentRace->playerCount; ++i) {
        PlayerSlot& slot = CurrentRace->players[i];
        if (!slot.car && slot.carInfo.carName[0] && !CreatePlayerCar(&slot)) CurrentRace->carsReady = 0;
    }
    // Time spent building the cars is not owed to the simulation.
    StepClockBaseMs += ProgramTimeMs - began;
    StartRace(GameMode == GAME_REPLAY, start, 0);
}

void GameView::RequestLeave() {
    if (!CurrentGameView) return;
    GameMode = GAME_LEAVING;
    CurrentGameView->alive = 0;
}

void GameView::Leave() {
    // 2. Replay seeking, the view factors and the game speed.
    if (SeekActive) FinishReplaySeek(kSeekViewEnded);
    SeekActive = 0;
    SeekTargetStep = 0;
    SimSpeedFactor = 1.0f;
    // 3. The recording ends (and may be saved).
    EndRecording(this);
    // 4. A replay made for a restart goes.
    if (tempReplayName[0]) {
        char path[64];
        std::snprintf(path, sizeof path, "data\\spr\\%s.spr", tempReplayName);
        plat::RemoveFile(path);
        tempReplayName[0] = 0;
    }
    // 5. The replay state and the pause.
    StopSprRecording();
    ReplayHalted = 0;
    ClearPause();
    // 6. A replay viewer owns its race.
    if (replayViewer) {
        FreeRaceSession(ownedRace);
        ownedRace = nullptr;
        GameMode = GAME_LEAVING;
    }
    // 7. The cars' places on the path and the computer drivers.
    ResetPathsAndAI();
    // 8. The music.
    StopMusic(0);
    // 9. The view is gone for everyone; the cars with it.
    CurrentGameView = nullptr;
    ownCar = viewedCar = nullptr;
    physics.count = 0;
    if (CurrentRace) CurrentRace->FreePlayerObjects();
    // 10. The game's interface mode and the start hold's.
    RemoveInterfaceMode();
    EndStartHold();
    // 12. The world's run-time objects and the active physics list.
    if (CurrentWorld) CurrentWorld->RemoveRunTimeObjects();
    SetActivePhysicsList(nullptr);
    PublishFlags(nullptr);
    GameViewFlags.raceRunning = false;
    // 14. The owner screen takes its background back.
    GiveScreenBackground(owner, savedBackground);
    savedBackground = nullptr;
    // 15. The session action and its votes end with the view; the stored
    // views of the track are saved when they changed.
    ResetSessionAction();
    SaveTvCameras();
    // 16. The remote control programs are told; the telemetry outputs close.
    DexlinkReportGameLeft();
    TelemetryViewClosed();
}

bool IsShortSession(uint32_t raceStep, int32_t stepsSinceStart) {
    return raceStep < kShortSessionSteps || stepsSinceStart < static_cast<int32_t>(kShortSessionSteps);
}

void EndRecording(GameView* view) {
    const bool short_ = !view || !CurrentRace ||
                        IsShortSession(CurrentRace->stepCounter, view->stepsSinceStart);
    if (EndMprRecording(short_) || !SprRecording()) return;
    const bool save = !short_ && Options.sprAutoSave == 2 && !view->replayPlayback &&
                      !ScreenHasChild(view->owner);
    if (!StopSprRecording() || !save) return;
    SaveSprAutomatically(nullptr, 0);
}

bool SaveSprAutomatically(char* savedName, int size) {
    if (savedName && size > 0) savedName[0] = 0;
    if (!CurrentRace) return false;
    // The automatic name: the last local driver's, the track and the car.
    const PlayerSlot* local = nullptr;
    for (int i = 0; i < CurrentRace->playerCount; ++i)
        if (CurrentRace->players[i].desc.kind == PLAYER_LOCAL) local = &CurrentRace->players[i];
    char track[16];
    FormatSessionTrackCode(track, sizeof track);
    char name[REPLAY_NAME_MAX + 1];
    MakeSprBaseName(name, sizeof name, local ? local->desc.name : "", track,
                    local && local->car ? CarModelCode(local->car) : nullptr, 0, nullptr);
    char saved[REPLAY_NAME_MAX + 1];
    if (const char* failed = SaveReplayAs(SPR_TEMP_PATH, "data\\spr", name, ".spr", false, saved)) {
        MsgF2("Could not rename SPR -", failed, InterfacePalette[PAL_ERROR]);
        return false;
    }
    MsgF2("Saved SP replay -", saved, InterfacePalette[PAL_INFO]);
    SetLastReplay(0, saved);
    if (savedName && size > 0) std::snprintf(savedName, size_t(size), "%s", saved);
    return true;
}

void ResetPathsAndAI() {
    if (!CurrentRace) return;
    for (int i = 0; i < CurrentRace->playerCount; ++i)
        if (Car* car = CurrentRace->players[i].car) CarLocator(car)->Reset();
    ResetAIDrivers(0);
    // The line the cars drove is kept for the next session.
    if (CurrentWorld && CurrentWorld->pathDataChanged) {
        if (CurrentWorld->lapPath) CurrentWorld->SavePathSideData();
        CurrentWorld->pathDataChanged = 0;
    }
}

void GameView::Frame() {
    // 1. Leave checks. A host that closes its session takes the view with it
    // once no screen is open over it.
    if ((IsHostClosing() || FileWasHandedOver()) && !ScreenHasChild(owner)) RequestLeave();
    // The program is closing: a replay viewer leaves, a guest leaves its
    // host, a single player ends the race (a replay it plays: leaves).
    if (CloseAllScreensState() == 1) {
        SetCloseAllScreensState(2);
        if (replayViewer)
            RequestLeave();
        else if (InMultiplayer() && !IsLiveMultiplayerHost())
            LeaveMultiplayerGame();
        else
            RaceRequest(kEndRaceRequest);
    }
    // Without a viewed car the first car in race order is viewed.
    if (!viewedCar) CycleGameViewCar(false);
    if (!alive) {
        Leave();
        delete this;
        return;
    }
    // The start hold lets the 3D view show once the start is under way.
    if (startHold && !IsDedicatedHost() && !SeekActive &&
        stepsSinceStart >= (InMultiplayer() ? kStartHoldStepsMultiplayer : kStartHoldSteps))
        EndStartHold();
    // What the keys asked since the last frame.
    ServeKeyRequests();
    if (CurrentGameView != this) return;
    if (restartReplayRequest) {
        restartReplayRequest = 0;
        RestartReplay();
    }
    // A guest waiting to join takes the next chance while it drives no car.
    if (AutomaticJoinPending() && CurrentRace && !CurrentRace->HasLocalHuman()) JoinRaceAutomatically();
    // 2. Control time.
    controlTime += ScaledFrameTimeMs;
    if (controlTime > kControlTimeMax) controlTime = kControlTimeMax;
    // The layout editor has closed once the owner has no child left.
    if (layoutEditorOpen && !ScreenHasChild(owner)) {
        layoutEditorOpen = 0;
        keys.editorOpen = false;
        controlTime = 0;
    }
    const bool controlsLive = ownCar && !GamePaused && !replayPlayback && !ScreenChildBlocksControl(owner);
    if (!controlsLive) {
        controlTime = 0;
        wheelOverLock = 0.0f;
        if (SteeringForcePresent()) ForceFeedbackWatchdog();
    }
    // 3. Frame rate.
    std::memmove(FrameTimeHistory, FrameTimeHistory + 1,
                 sizeof FrameTimeHistory - sizeof FrameTimeHistory[0]);
    FrameTimeHistory[FRAME_TIME_HISTORY - 1] = FrameTimeMs;
    uint32_t sum = 0;
    for (uint32_t t : FrameTimeHistory) sum += t;
    AverageFrameRate = sum ? static_cast<float>(FRAME_TIME_HISTORY) / (static_cast<float>(sum) * 0.001f)
                           : 0.0f;
    // 4. Sound only at normal speed.
    if (GamePaused || SimSpeedFactor != 1.0f) StopSoundStream();
    // 5. The look function of the options.
    lookMode = Options.lookFunction;
    // 8. The network's own work of the frame.
    const bool multiplayer = InMultiplayer();
    if (multiplayer) {
        UpdateNetTime();
        if (!GameViewFlags.mprPlayback) NetFrameUpdate();
    }
    // 6. A paused multiplayer replay: the step clock waits with it, the head
    // still turns.
    if (GamePaused && GameViewFlags.mprPlayback) {
        StepClockBaseMs += uint32_t(ScaledFrameTimeMs);
        UpdateHeadLook(0.01f);
    }
    // 9, 10. The keys drive the car while no screen is open over the view
    // and Shift is not held (the mouse buttons start afresh when they do);
    // the look keys choose where the driver looks.
    const int32_t allowed = ScreenHasChild(owner) || ShiftKeyHeld() ? 0 : 1;
    if (allowed && !keysAllowed) ClearMouseButtonStates();
    keysAllowed = allowed;
    if (!IsDedicatedHost() && viewedCar && ViewMode >= 3) {
        const bool keys = !TextDialogOpen() && !ShiftKeyHeld();
        const bool left = IsControlPressed(kLeftViewControl, keys),
                   right = IsControlPressed(kRightViewControl, keys);
        if (IsControlPressed(kRearViewControl, keys) && !(SessionFlagsWord() & SESSION_FORCE_COCKPIT))
            lookDirection = LOOK_REAR_VIEW;
        else if (left && right)
            lookDirection = LOOK_BACK;
        else if (left)
            lookDirection = LOOK_LEFT;
        else if (right)
            lookDirection = LOOK_RIGHT;
        else
            lookDirection = LOOK_AHEAD;
    }

    // 11. World meshes of layout objects added at run time: the frame after
    // the request shows "Generating", the next one builds them.
    if (CurrentWorld && CurrentWorld->layoutMeshesPending && !CurrentWorld->IsLoading()) {
        if (CurrentWorld->layoutMeshesPending == kMeshBuildNow) {
            CurrentWorld->BuildAllMeshes();
            CurrentWorld->layoutMeshesPending = 0;
        } else {
            SetLoadStatus(Tx(TX_3g_prggener));
            CurrentWorld->layoutMeshesPending = kMeshBuildNow;
        }
    }

    if (multiplayer)
        MultiplayerSteps();
    else
        SinglePlayerSteps();
    // A packet of the flow may have ended the view already.
    if (CurrentGameView != this) return;
    UpdateReplaySeek();
    // 16. The steering force of the own car.
    if (controlsLive && !startHold && SteeringInputMode == 1 && SteeringForcePresent()) UpdateSteeringForce();
    // 17. Qualifying out of time kicks nobody any more.
    if (AutoKickActive && RaceStateWord() == kRaceStateQualifying && CurrentRace &&
        CurrentRace->TimeRemaining() < 0)
        AutoKickActive = 0;
    // 18. Leaving found during the steps.
    if (!alive) {
        Leave();
        delete this;
        return;
    }
    PublishFlags(this);
    // 19. The wind moves the trees.
    if (!IsDedicatedHost() && !GamePaused && Options.noTrees != kTreesOff) WindMesh::Step(ScaledFrameTimeMs);
    // 22. The name of the next lap data file, asked for while no screen is
    // open over the view.
    if (lapDataNameRequest && !ScreenHasChild(owner)) {
        lapDataNameRequest = 0;
        OpenGameViewScreen(owner, GAME_SCREEN_LAP_DATA_NAME, 0);
    }
    // 22. The zoom keys, while nothing is open over the view and the
    // layout editor is closed.
    if (!ScreenHasChild(owner) && !layoutEditorOpen && !IsDedicatedHost())
        UpdateZoom(float(ScaledFrameTimeMs) * 0.001f);
    // The others hear in which view mode the own car is shown.
    if (ownCar && !replayPlayback && CurrentRace) {
        int slot = -1;
        CurrentRace->PlayerByCar(ownCar, &slot);
        NoteOwnCarViewMode(slot, viewedCar == ownCar ? uint8_t(ViewMode) : uint8_t(255));
    }
    // The replay viewer's panels are not offered to a live race again.
    if (replayViewer && !GameViewFlags.mprPlayback && HudPanelChoice() > kLastLivePanel) SetHudPanelChoice(0);
    TelemetryAfterSteps(viewedCar, ownCar);
    // 19. The mouse cursor and the replay bar's show time.
    UpdateMouseCursor(replayPlayback || GameMode == GAME_REPLAY || GameViewFlags.mprPlayback);
    UpdateGameCamera(viewedCar);
    DrawGameDisplay(viewedCar, ownCar);
    // 29. The replay bar's show time runs out.
    keys.replayBarCountdownMs = keys.replayBarCountdownMs > int32_t(FrameTimeMs)
                                    ? keys.replayBarCountdownMs - int32_t(FrameTimeMs)
                                    : 0;
}

void FrameStepMode(uint32_t left, bool first, int* mode, int* remaining) {
    if (left >= 2) {
        *mode = 0;
        *remaining = static_cast<int>(left);
    } else {
        *remaining = 1;
        *mode = first ? 2 : 1;
    }
}

void GameView::SinglePlayerSteps() {
    // 13. The single-player simulation: every step of the local packet flow
    // that the clock asks for, and a simulation step after each unless
    // paused.
    // The clock base may lie ahead of the program clock after a seek moved
    // the steps on: the difference is taken with its sign.
    const int32_t sinceBase = static_cast<int32_t>(ProgramTimeMs - StepClockBaseMs);
    const uint32_t target = sinceBase > 0 ? static_cast<uint32_t>(sinceBase) / 10 : 0;
    bool first = true;
    // A replay seek runs its own count of steps instead of the clock's.
    uint32_t stopAt = SeekActive ? ProcessedSteps() + SeekStepsThisFrame() : target;
    while (ProcessedSteps() < stopAt) {
        PlayLocalNetworkStep();
        if (CurrentGameView != this) return;
        PlaySessionAction(this);
        if (GamePaused) {
            UpdateHeadLook(0.01f);
            continue;
        }
        int mode, remaining;
        FrameStepMode(stopAt - ProcessedSteps() + 1, first, &mode, &remaining);
        first = false;
        if (SimStep(mode, remaining))
            stopAt = ProcessedSteps();
        else if (DexlinkIsOpen())
            DexlinkRaceStep();
    }
}

int GameView::SimStep(int mode, int remaining) {
    ++SimStepCount;
    if (GameMode == GAME_LEAVING) return 1;
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
    // 3. Computer drivers write their cars' inputs before the own controls.
    if (!replayPlayback) UpdateAIDrivers(0.01f);
    if (ownCar) ReadPlayerControls(remaining);
    // A request from remote control goes to the own car's race control.
    if (queuedCarRequest && ownCar) ownCar->requestWord = queuedCarRequest;
    queuedCarRequest = 0;
    // A replay whose check failed holds its last good step.
    if (ReplayHalted) return 0;
    if (CurrentWorld) CurrentWorld->Step();
    int result = 0;
    if (ReplayRecordStep()) {
        result = 1;
        ReplayEndedOrExit();
    }
    // A check that failed or a replay that went bad in this step: the race
    // stays as the last good step left it.
    if (ReplayHalted && alive) return 0;
    // A view that is leaving still counts its steps but moves nothing.
    if (!alive) {
        if (CurrentRace) ++CurrentRace->stepCounter;
        return result;
    }
    UpdateSmoke();
    WorldPhysicsStep(&physics, mode);
    ReplayAfterPhysicsStep();
    UpdateHeadLook(0.01f);
    CountStep();
    return result;
}

bool GameView::IsReplayViewerIdle() {
    const GameView* view = CurrentGameView;
    return view && view->replayViewer && view->alive && !ScreenHasChild(view->owner);
}

void GameView::ReplayEndedOrExit() {
    if (!HotLapCheckReplayEnded() && StartMode == START_CHECK_REPLAY) ExitWithCode(HLVC_ENDED);
    ReplayEnded();
}

void GameView::ReplayEnded() {
    if (leaveAtReplayEnd) {
        RequestLeave();
        return;
    }
    // Replays loop: the next frame starts this one again.
    restartReplayRequest = 1;
}

void GameView::CountStep() {
    ++stepsSinceStart;
    // The race step moves on with the cars' race duties of the step and the
    // race order.
    if (CurrentRace) CurrentRace->Step();
}

void GameView::UpdateHeadLook(float) {
    // The layout editor moves its own camera first.
    if (layoutEditorOpen) LayoutEditorUpdateView();
    if (viewedCar && lookDirection <= LOOK_REAR_VIEW) {
        const float side = kPiF * Options.buttonLook * kDegreesToHalfTurn;
        switch (lookDirection) {
            case LOOK_BACK: headTarget = headTarget < 0.0f ? -2.0f * side : 2.0f * side; break;
            case LOOK_LEFT: headTarget = side; break;
            case LOOK_RIGHT: headTarget = -side; break;
            case LOOK_REAR_VIEW: headTarget = 0.0f; break;
            default:
                headTarget = lookMode == LOOK_MODE_STEER ? Options.steerLookAmount * viewedCar->steer[0]
                                                         : ViewHeadTurn(viewedCar, ViewMode);
                break;
        }
    }
    // The rear view snaps the head straight, and back again; "Instant Look "
    // snaps every turn but the steer look's.
    const bool smooth = Options.instantLook
                            ? lookMode == LOOK_MODE_STEER && lookDirection == LOOK_AHEAD &&
                                  previousLookDirection == LOOK_AHEAD
                            : lookDirection != LOOK_REAR_VIEW && previousLookDirection != LOOK_REAR_VIEW;
    if (smooth) {
        headRate += ((headTarget - headAngle) * kHeadSpring - headRate * kHeadDamping) * kHeadStep;
        headAngle += headRate * kHeadStep;
    } else {
        headRate = 0.0f;
        headAngle = headTarget;
    }
    previousLookDirection = lookDirection;
}

void GameView::QueueCarRequest(int value) {
    GameView* v = CurrentGameView;
    if (!v || IsDedicatedHost() || v->replayPlayback || !v->ownCar) return;
    v->queuedCarRequest = value;
}

void GameView::RequestLapDataName() {
    if (CurrentGameView) CurrentGameView->lapDataNameRequest = 1;
}

void TogglePause() {
    GamePaused = 1 - GamePaused;
    ClearMouseButtonStates();
    if (CurrentGameView && CurrentGameView->layoutEditorOpen) LayoutEditorNotePauseChange(GamePaused != 0);
}

void ClearPause() {
    if (GamePaused) TogglePause();
}

void SetGamePaused(bool paused) {
    if (!CurrentGameView || (GamePaused != 0) == paused) return;
    const bool singlePlayer = !IsLiveMultiplayerHost() && OwnConnectionId() == 0;
    if (singlePlayer || GameViewFlags.mprPlayback) TogglePause();
}

namespace {

// A value below the range takes the lower bound, one at or above the upper
// bound takes the upper bound.
float ClampCamera(float v, float low, float high) {
    if (!(v >= low)) return low;
    return v >= high ? high : v;
}

}  // namespace

void GameView::SetCameraPosition(float x, float y, float z, float heading, float pitch, float roll,
                                 float time) {
    GameView* v = CurrentGameView;
    if (!v || ViewMode < 3) return;
    v->cameraExternal = 1;
    const float values[6] = {x,
                             y,
                             z,
                             ClampCamera(heading, -kPiF, kPiF),
                             ClampCamera(pitch, -kPiF / 2, kPiF / 2),
                             ClampCamera(roll, -kPiF / 2, kPiF / 2)};
    for (int i = 0; i < 6; ++i) {
        v->camera[i] = values[i];
        if (time == 0.0f)
            CubicRamp::Set(&v->cameraRamps[i], values[i], 0.0f);
        else
            CubicRamp::Plan(&v->cameraRamps[i], values[i], 0.0f, time);
    }
}

void GameView::GetCameraPosition(float out[6]) {
    const GameView* v = CurrentGameView;
    for (int i = 0; i < 6; ++i) out[i] = (v && ViewMode >= 3) ? v->camera[i] : 0.0f;
}

void GameView::StopCameraRamps() {
    GameView* v = CurrentGameView;
    if (!v || ViewMode < 3) return;
    v->cameraExternal = 0;
    for (int i = 0; i < 6; ++i) {
        v->camera[i] = 0.0f;
        CubicRamp::Set(&v->cameraRamps[i], 0.0f, 0.0f);
    }
}

bool GameView::IsCameraSetExternally() {
    return CurrentGameView && ViewMode >= 3 && CurrentGameView->cameraExternal;
}

void GameView::UpdateSteeringForce() {
    Car* car = ownCar;
    if (!car) return;
    // The force builds up over the first 2 s on the grid, with a bump
    // that tells the driver where the wheel stands.
    const int32_t sincePlaced = (car->stepCounter - ownCarGridStep) * 10;
    const float t = sincePlaced > 0 ? float(sincePlaced) : 0.0f;
    float share = 1.0f, bump = 0.0f;
    if (t < kForceRampMs) {
        share = t * kPerForceRampMs;
        float steer = 0.0f, pedals[4];
        ReadControlAxes(&steer, pedals);
        bump = (1.0f - share) * share * kStartBumpScale * steer;
    }
    // Control time that runs behind (after a screen over the race) ramps
    // the force up again.
    const float gain = float(controlTime) < t ? float(controlTime) * kPerForceRampMs : share;
    if (wheelOverLock != 0.0f) bump += ClampUnit(wheelOverLock / kOverLockFullDegrees) * gain;
    const float force = ClampUnit(Options.ffStrength * car->steeringTorqueMean * gain * kForcePerTorque);
    float k = car->speed * kForceFilterPerSpeed;
    k = k < kForceFilterMin ? kForceFilterMin : (k > 1.0f ? 1.0f : k);
    filteredForce = (1.0f - k) * filteredForce + k * force;
    const int32_t steps = Options.ffStepNum > 0 ? Options.ffStepNum : 1;
    const int32_t level = int32_t(std::lrint((filteredForce + bump) * float(steps)));
    if (level == forceLevel) return;
    // Small changes are sent seldom, large ones at once.
    ++forceCounter;
    if (forceCounter < SteeringForceInterval(level - forceLevel)) return;
    forceCounter = 0;
    SetSteerForce(float(level) / float(steps));
    forceLevel = level;
}

namespace {

// The fields of view a view may take (degrees).
constexpr float kFovLeast = 10.0f, kFovMost = 120.0f;
// The zoom keys: the rate grows by this much per millisecond a key is
// held, up to its limit; one unit of rate is this many degrees a second.
constexpr float kZoomRateLimit = 500.0f, kZoomDegreesPerRate = 0.06f;
// Control functions of the zoom keys.
constexpr int kZoomInControl = 19, kZoomOutControl = 20;

float& CustomViewFov() {
    int layout = DisplayLayoutIndex();
    if (layout < 0 || layout >= CUSTOM_VIEW_FOVS) layout = 0;
    return TheCustomView.fieldOfView[layout];
}

float ViewFov() { return ViewMode == kCustomView ? CustomViewFov() : CurrentFieldOfView(); }

}  // namespace

int SetViewFov(float value, float lower, float upper, float floor) {
    int limited = 0;
    float fov = value;
    if (!(fov > lower)) {
        fov = lower;
        limited = 1;
    } else if (fov >= upper) {
        fov = upper;
        limited = 1;
    }
    bool warning = false;
    if (fov < floor) {
        fov = floor;
        limited = 1;
        warning = true;
    }
    char text[32];
    std::snprintf(text, sizeof text, "FOV %.0f\xB0", double(fov));
    HudShowMessage(text, &InterfacePalette[warning ? PAL_ERROR : PAL_INFO]);
    if (ViewMode == kCustomView)
        CustomViewFov() = fov;
    else
        ChangeFieldOfView(fov);
    return limited;
}

void GameView::UpdateZoom(float seconds) {
    const bool keysOn = keysAllowed != 0;
    const int zoom = (IsControlPressed(kZoomOutControl, keysOn) ? 1 : 0) - (IsControlPressed(kZoomInControl, keysOn) ? 1 : 0);
    if (zoom && VrViewActive() && (Options.g3dVrFlags & 2)) {
        // The headset's field of view is its own: the key only tells it.
        char text[32];
        std::snprintf(text, sizeof text, "FOV %.0f\xB0", double(ViewFov()));
        HudShowMessage(text, &InterfacePalette[PAL_INFO]);
        return;
    }
    if (zoom) {
        zoomRate += float(zoom) * float(FrameTimeMs);
        zoomRate = zoomRate < -kZoomRateLimit ? -kZoomRateLimit : (zoomRate > kZoomRateLimit ? kZoomRateLimit : zoomRate);
        if (SetViewFov(ViewFov() + zoomRate * seconds * kZoomDegreesPerRate, kFovLeast, kFovMost, kFovLeast))
            zoomRate = 0.0f;
    } else if (zoomRate != 0.0f) {
        // Let go: a whole degree, the next one up after zooming out.
        const float fov = zoomRate > 0.0f ? std::ceil(ViewFov()) : std::floor(ViewFov());
        zoomRate = 0.0f;
        if (ViewMode == kCustomView) {
            CustomViewFov() = fov;
            FlagCustomViewChanged();
        } else {
            ChangeFieldOfView(fov);
        }
    }
}

int SteeringForceInterval(int d) {
    if (d < 0) d = -d;
    if (d < 3) return 16;
    if (d < 6) return 8;
    if (d < 12) return 4;
    if (d < 24) return 2;
    return 1;
}

// ---- View modes ------------------------------------------------------------------

int DefaultViewMode() {
    if (SessionFlagsWord() & SESSION_FORCE_COCKPIT) return kCockpitView;
    return Options.driverPosView ? kCustomView : kCockpitView;
}

bool IsViewModeRestricted(int mode) {
    return (SessionFlagsWord() & SESSION_FORCE_COCKPIT) && (mode == 0 || mode == kCustomView);
}

void GameView::ApplyDefaultViewMode() {
    if (CurrentGameView) ApplyViewMode(DefaultViewMode());
}

void GameView::SetViewMode(int mode) {
    GameView* v = CurrentGameView;
    if (!v || mode < 0 || mode >= kViewModeCount) return;
    if (v->ownCar && v->viewedCar == v->ownCar && IsViewModeRestricted(mode)) mode = kCockpitView;
    ApplyViewMode(mode);
}

// ---- Remote cars' models and skins ------------------------------------------------

bool IsSafeToLoadModels() {
    if (!InMultiplayer() || GameViewFlags.mprPlayback || SessionAction.pending) return true;
    const RaceSession* race = CurrentRace;
    if (!race) return true;
    for (int i = 0; i < race->playerCount; ++i) {
        const PlayerSlot& slot = race->players[i];
        const Car* car = slot.car;
        if (slot.desc.kind != PLAYER_LOCAL || !car) continue;
        const bool stopped = car->speed < kStoppedSpeed;
        const bool inPits = slot.race.pitLaneState != PIT_LANE_OUT;
        const bool intoLap = car->stepCounter - car->lapStart > kSafeLapSteps;
        if (!stopped && !inPits && !intoLap) return false;
    }
    return true;
}

void GameView::LoadOnePendingCarModel() {
    if (SkinDownloadFinished()) {
        if (modelLoadState == MODEL_LOAD_IDLE) {
            RequestFinishedSkin();
            modelLoadState = MODEL_LOAD_SKIN_REQUESTED;
        } else {
            TakeFinishedSkin();
            modelLoadState = MODEL_LOAD_SKIN_TAKEN;
        }
        return;
    }
    RaceSession* race = CurrentRace;
    for (int i = 0; race && i < race->playerCount; ++i) {
        Car* car = race->players[i].car;
        if (car && car->remote && CarNeedsModelReload(car)) {
            ReloadCarModel(car);
            modelLoadState = MODEL_LOAD_CAR_LOADED;
            return;
        }
    }
    for (int i = 0; race && i < race->playerCount; ++i) {
        Car* car = race->players[i].car;
        if (car && car->remote && CarNeedsSkin(car)) {
            ApplyCarSkin(car);
            modelLoadState = MODEL_LOAD_CAR_LOADED;
            return;
        }
    }
    // Nothing waits: the next look is a pause away, not the next frame.
    modelLoadState = MODEL_LOAD_IDLE;
}

// ---- The near-car list -----------------------------------------------------------

namespace {

float Distance2(const Car* car, const FixVec& point) {
    const FixVec at = CarPosition(car);
    const float dx = float(at.x - point.x) / 65536.0f, dy = float(at.y - point.y) / 65536.0f,
                dz = float(at.z - point.z) / 65536.0f;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

void InsertNearCar(Car* car, const FixVec& point, NearCar* list, int32_t* count, int capacity) {
    if (!car || capacity <= 0) return;
    if (*count < 0) *count = 0;
    const float d2 = Distance2(car, point);
    int at = 0;
    while (at < *count && list[at].distance2 < d2) ++at;
    if (at >= capacity) return;
    const int last = *count < capacity ? *count : capacity - 1;
    for (int i = last; i > at; --i) list[i] = list[i - 1];
    list[at] = NearCar{car, d2};
    if (*count < capacity) ++*count;
}

void FindCarsNearCamera() {
    NearCars.count = 0;
    FixVec position{}, forward{};
    float fov = 0.0f;
    CameraPose(&position, &forward, &fov);
    for (int i = 0; CurrentRace && i < CurrentRace->playerCount; ++i) {
        Car* car = CurrentRace->players[i].car;
        if (car && CarWasVisible(car))
            InsertNearCar(car, position, NearCars.cars, &NearCars.count, NEAR_CAR_MAX);
    }
}

void FindCarsNearCar(const Car* from) {
    NearCars.count = 0;
    if (!from) return;
    const FixVec point = CarPosition(from);
    for (int i = 0; CurrentRace && i < CurrentRace->playerCount; ++i) {
        Car* car = CurrentRace->players[i].car;
        if (car && car != from) InsertNearCar(car, point, NearCars.cars, &NearCars.count, NEAR_CAR_MAX);
    }
}
