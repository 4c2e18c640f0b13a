// The game view's keys and mouse as the owner screen hands them on: the
// view's state goes into the key tables of race/gameview_keys.cpp, what
// they change comes back into the view, and what they ask of other screens
// and of the race stays as a request that the next frame serves.
#include <cmath>
#include <cstring>

#include "base/fixmath.h"
#include "base/options.h"
#include "base/services.h"
#include "car/car.h"
#include "car/services.h"
#include "race/camera.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/gameview_keys.h"
#include "race/mpreplay.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "race/viewfiles.h"
#include "race/views.h"
#include "world/services.h"
#include "world/world.h"

namespace {

// Race action numbers of the packet {17, action, value, reason}.
constexpr uint8_t RA_VOTE_END = 0, RA_VOTE_RESTART = 1, RA_VOTE_QUALIFY = 2, RA_SPECTATE = 7,
                  RA_CANCEL_VOTE = 8, RA_TO_PITS = 10;
// The race requests of the keys (RaceKeyAction).
constexpr int REQ_JOIN = 1, REQ_PITS = 2, REQ_SPECTATE = 3, REQ_RESTART = 4, REQ_QUALIFY = 5, REQ_END = 6;
// The interface mode in which the 3D view is drawn.
constexpr uint32_t kInterfaceMode3D = 2;
constexpr float kFix = 65536.0f;

void SendRaceAction(uint8_t action, uint8_t value = 0, uint8_t reason = 0) {
    const uint8_t packet[4] = {RACE_ACTION_PACKET, action, value, reason};
    SendGameMessage(packet, sizeof packet);
}

int SlotOf(const Car* car) {
    const RaceSession* race = CurrentRace;
    for (int i = 0; car && race && i < race->playerCount; ++i)
        if (race->players[i].car == car) return i;
    return -1;
}

Car* CarOfSlot(int slot) {
    const RaceSession* race = CurrentRace;
    return race && slot >= 0 && slot < race->playerCount ? race->players[slot].car : nullptr;
}

// The player id of the view's own car, 0 without one.
uint8_t OwnPlayerId(const GameView* view) {
    const int slot = SlotOf(view->ownCar);
    return slot >= 0 ? CurrentRace->players[slot].desc.playerId : 0;
}

}  // namespace

void GameView::SyncKeys() {
    GameViewKeys& k = keys;
    k.replayPlayback = replayPlayback != 0;
    k.mprPlayback = GameViewFlags.mprPlayback;
    k.replayViewer = replayViewer != 0;
    k.liveMultiplayer = InMultiplayer() && !GameViewFlags.mprPlayback;
    k.host = IsLiveMultiplayerHost();
    k.lesson = LessonRunningState() != 0;
    k.dedicatedHost = IsDedicatedHost();
    k.forceCockpit = (SessionFlagsWord() & SESSION_FORCE_COCKPIT) != 0;
    k.hotLapping = CurrentRace && CurrentRace->hotLapTiming;
    k.editorOpen = layoutEditorOpen != 0;
    k.seekRunning = SeekActive != 0;
    k.ownCarFormula = ownCar && !ownCar->IsNotFormulaClass();
    k.recording = SprRecording() || MprRecording();
    k.stepsRun = static_cast<uint32_t>(stepsSinceStart);
    k.ownSlot = SlotOf(ownCar);
    k.viewedSlot = SlotOf(viewedCar);
    k.controllerSteering = SteeringInputMode == 1;
    k.automaticJoinPending = AutomaticJoinPending();
    k.sessionActionPending = SessionAction.pending != 0 || SessionAction.hostChoice != 0;
    k.lookMode = lookMode;
    k.viewMode = ViewMode;
    k.paused = GamePaused != 0;
    k.oneShotA = oneShotA;
    k.oneShotB = oneShotB;
    k.hudMode = GetHudMode();
    k.hudOverlay = HudPanelChoice();
    k.hornType = ProfileHornType();
    k.forceDisplay = ForceDisplayShown();
    k.customMirror = TheCustomView.mirrorMode;
}

void GameView::TakeKeys(const GameViewKeys& before) {
    GameViewKeys& k = keys;
    if (k.seekResult) {
        // Esc or X cancelled the seek.
        const int result = k.seekResult;
        k.seekResult = 0;
        if (SeekActive) FinishReplaySeek(result);
    }
    if (k.paused != before.paused) TogglePause();
    if (k.seekSteps) {
        const int64_t target = CurrentRace ? int64_t(CurrentRace->stepCounter) + k.seekSteps : 0;
        k.seekSteps = 0;
        ReplaySeek(target > 0 ? uint32_t(target) : 0u, true);
    }
    if (k.viewedSlot != before.viewedSlot) {
        Car* car = CarOfSlot(k.viewedSlot);
        if (car) viewedCar = car;
        GameViewFlags.viewedCar = viewedCar;
    }
    if (k.viewMode != before.viewMode) SetViewMode(k.viewMode);
    if (k.hudMode != before.hudMode) SetHudMode(k.hudMode);
    if (k.hudOverlay != before.hudOverlay) SetHudPanelChoice(k.hudOverlay);
    oneShotA = k.oneShotA;
    oneShotB = k.oneShotB;
    if (k.automaticJoinPending != before.automaticJoinPending && !k.automaticJoinPending) ClearAutomaticJoin();
    if (k.shifterMode != before.shifterMode || k.autoGearShift != before.autoGearShift)
        SetProfileGearShift(k.shifterMode, k.autoGearShift);
    if (k.hornType != before.hornType) SetProfileHornType(k.hornType);
    if (k.forceDisplay != before.forceDisplay) SetForceDisplay(k.forceDisplay);
    if (k.customMirror != before.customMirror) TheCustomView.mirrorMode = k.customMirror;
    // The custom view's file is written when the view is left.
    if (k.customViewChanged) FlagCustomViewChanged();
    k.customViewChanged = false;
}

bool GameView::PlayerListShown() const {
    const bool names = Options.showNames == 1 || (startHold && InMultiplayer() && !GameViewFlags.mprPlayback);
    // The layout editor is the owner's child while it is open.
    const bool screenOver = !layoutEditorOpen && ScreenHasChild(owner);
    return GetHudMode() == 1 && names && !SeekActive && !screenOver && !IsDedicatedHost();
}

void GameView::UpdateMouseCursor(bool replay) {
    SyncKeys();
    MouseCursorInputs in{};
    in.replay = replay;
    in.startHold = startHold != 0;
    // A screen over the view, the layout editor among them, works with the
    // cursor.
    in.menuTakesCursor = layoutEditorOpen || ScreenHasChild(owner);
    in.inWindow = MouseInWindow(&in.x, &in.y, &in.height);
    in.wanted = PlayerListShown() || LessonRunningState() != 0;
    in.showMouse = Options.showMouse != 0;
    in.frameTimeMs = FrameTimeMs;
    const bool hidden = ::UpdateMouseCursor(&keys, in);
    // The mouse looks around only while the cursor is hidden.
    ViewCursorHidden = hidden ? 1 : 0;
    GameViewFlags.cursorHidden = hidden;
}

void GameView::UpdateTvCameraPanZoom(float seconds) {
    const HeldArrowKeys held = ArrowKeysHeld();
    const bool steer = held.ctrl && keysAllowed && !layoutEditorOpen;
    const TvCameraKeys k{steer, held.left, held.right, held.up, held.down};
    // The view width the track camera placement chose is the scale the
    // zoom works on.
    ::UpdateTvCameraPanZoom(&keys, seconds, k, 0.0f, CurrentViewWidth(), Options.cameraDelay);
    CurrentView.viewWidth = keys.viewScale;
    TheCamera.pan = keys.cameraPan;
}

void GameView::OnKey(int key, bool shift) {
    SyncKeys();
    GetProfileGearShift(&keys.shifterMode, &keys.autoGearShift);
    const GameViewKeys before = keys;
    GameViewOnKey(&keys, key, shift);
    TakeKeys(before);
}

void GameView::ForwardKey(int key, bool shift) {
    GameView* view = CurrentGameView;
    if (!view) return;
    view->SyncKeys();
    GetProfileGearShift(&view->keys.shifterMode, &view->keys.autoGearShift);
    const GameViewKeys before = view->keys;
    GameViewForwardKey(&view->keys, key, shift);
    view->TakeKeys(before);
}

void GameView::OnMouse(int pressedButtons) {
    // A drag of the replay bar takes every mouse event until it ends.
    if (ReplayBarMouse(pressedButtons)) return;
    SyncKeys();
    const GameViewKeys before = keys;
    GameViewOnMouse(&keys, pressedButtons);
    TakeKeys(before);
}

bool GameView::OpenLayoutEditor() {
    GameView* view = CurrentGameView;
    if (!view) return false;
    view->SyncKeys();
    float place[3] = {0.0f, 0.0f, 0.0f};
    float heading = 0.0f;
    if (const Car* car = view->viewedCar) {
        const FixVec at = CarPosition(car);
        place[0] = float(at.x) / kFix;
        place[1] = float(at.y) / kFix;
        place[2] = float(at.z) / kFix;
        const Mat3f& m = car->orientation;
        heading = std::atan2(-m.m[0][1], m.m[1][1]);
    } else if (CurrentWorld) {
        StartPosition p{};
        CurrentWorld->GetStartPosition(&p, 0, 0, 0);
        place[0] = float(p.x) / kFix;
        place[1] = float(p.y) / kFix;
        place[2] = float(WorldGroundBelow(p.x, p.y, p.z, true)) / kFix;
        heading = p.heading;
    }
    FreeCameraStart start{};
    if (!::OpenLayoutEditor(&view->keys, GraphicsEnabled != 0, int(TopInterfaceMode()), place, heading,
                            &start))
        return false;
    view->layoutEditorOpen = 1;
    view->freeCamera = start;
    // The editor's camera starts there, looking along the heading.
    TheCamera.position = FixVec{RoundToInt32(start.x * 65536.0f), RoundToInt32(start.y * 65536.0f),
                                RoundToInt32(start.z * 65536.0f)};
    TheCamera.heading = uint16_t(start.heading);
    OpenGameViewScreen(view->owner, GAME_SCREEN_LAYOUT_EDITOR, 0);
    return true;
}

int GameView::RaceRequest(int action) {
    RaceSession* race = CurrentRace;
    const bool multiplayer = InMultiplayer() && !GameViewFlags.mprPlayback;
    switch (action) {
        case REQ_JOIN:
            RequestJoinRace();
            return 1;
        case REQ_PITS: {
            const uint8_t id = OwnPlayerId(this);
            if (!id) return 0;
            // The host sends its cars to the pit lane itself; a guest asks the host.
            if (multiplayer && !IsLiveMultiplayerHost()) return RequestPitsFromHost(id) ? 1 : 0;
            SendRaceAction(RA_TO_PITS, id, 1);
            return 1;
        }
        case REQ_SPECTATE: {
            const uint8_t id = OwnPlayerId(this);
            if (!id) return 0;
            SendRaceAction(RA_SPECTATE, id, 0);
            return 1;
        }
        case REQ_RESTART:
            // A layout run of several players takes the local car out first.
            if (LayoutRunActive() && race && race->playerCount >= 2) RaceRequest(REQ_SPECTATE);
            SendRaceAction(RA_VOTE_RESTART);
            return 1;
        case REQ_QUALIFY:
            if (race && race->laps == 0) {
                MsgWarnBeep("Practice session");
                return 0;
            }
            SendRaceAction(RA_VOTE_QUALIFY);
            return 1;
        case REQ_END:
            if (replayPlayback) {
                RequestLeave();
                return 1;
            }
            SendRaceAction(RA_VOTE_END);
            return 1;
        default: return 0;
    }
}

void GameView::ServeKeyRequests() {
    GameViewKeys& k = keys;
    if (k.raceRequestMade && k.raceRequest) {
        const int action = k.raceRequest;
        k.raceRequest = 0;
        RaceRequest(action);
    }
    const int request = k.request, value = k.requestValue;
    k.request = GV_REQUEST_NONE;
    k.requestValue = 0;
    switch (request) {
        case GV_REQUEST_ESCAPE_MENU: OpenGameViewScreen(owner, GAME_SCREEN_ESCAPE_MENU, value); break;
        case GV_REQUEST_OPTIONS: OpenGameViewScreen(owner, GAME_SCREEN_OPTIONS, 0); break;
        case GV_REQUEST_LAYOUT_EDITOR: OpenLayoutEditor(); break;
        case GV_REQUEST_LEAVE: RequestLeave(); break;
        case GV_REQUEST_RESTART_REPLAY: RestartReplay(); break;
        case GV_REQUEST_REPLAY_LAST_SESSION: ReplayLastSession(); break;
        case GV_REQUEST_SAVE_REPLAY: OpenGameViewScreen(owner, GAME_SCREEN_SAVE_REPLAY, value); break;
        case GV_REQUEST_PANEL_KEY: HudPanelKey(value); break;
        case GV_REQUEST_CANCEL_VOTE: {
            // The own connection's vote sent again withdraws it.
            const uint8_t own = OwnConnectionId();
            const uint8_t vote = own < sizeof SessionAction.votes ? SessionAction.votes[own] : 0;
            if (vote >= SESSION_ACTION_END && vote <= SESSION_ACTION_QUALIFY)
                SendRaceAction(static_cast<uint8_t>(vote - 1));
            break;
        }
        case GV_REQUEST_DEFAULT_VIEW: ApplyDefaultViewMode(); break;
        case GV_REQUEST_CLEAR_BUTTONS: DexlinkClearButtons(value == 0); break;
        case GV_REQUEST_CANCEL_SESSION_ACTION: SendRaceAction(RA_CANCEL_VOTE, 1); break;
        case GV_REQUEST_SEND_SETTINGS: SendLocalPlayerSettings(); break;
        default: break;
    }
}
