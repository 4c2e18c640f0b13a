// The game view's keys and mouse: two key tables around the replay keys
// and the driving keys, view and car cycling, the replay speed.
#include "race/gameview_keys.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/options.h"
#include "base/services.h"
#include "car/services.h"
#include "race/services.h"
#include "race/session.h"

int32_t RacingLineShown = 0;

namespace {

constexpr Colour kNoticeColour = {255, 255, 255, 0};
// The interface sound of a key that does nothing here.
constexpr int UI_SOUND_INVALID_KEY = 1;
constexpr int SEEK_CANCELLED = 10;
constexpr int ESCAPE_MENU_LIVE = 0, ESCAPE_MENU_REPLAY = 1, ESCAPE_MENU_VIEWER = 2, ESCAPE_MENU_MPR = 3;
constexpr int MIRROR_EXTERNAL_MODES = 2, MIRROR_INTERNAL_MODES = 3;
constexpr uint32_t REPLAY_SAVE_MIN_STEPS = 500;
constexpr int32_t CURSOR_COUNTDOWN_MS = CURSOR_SHOW_MS;
// The replay bar's strip at the bottom of the window: the last 5 %.
constexpr float REPLAY_BAR_STRIP = 0.95f;
// A move of this many pixels either way wakes a resting cursor.
constexpr int32_t CURSOR_MOVE_PIXELS = 3;
constexpr int LOOK_MODE_MOUSE = 3;
constexpr float kPi = 3.14159265358979f;
// Radians to the 16-bit angle.
constexpr float ANGLE_UNITS_PER_RADIAN = 10430.0f;
constexpr float TV_PAN_LIMIT = kPi / 2;
constexpr float TV_ZOOM_MIN = 1.0f, TV_ZOOM_MAX = 3.0f;
constexpr float TV_SCALE_WITHOUT_CAMERA = 2.0f;

void Invalid(GameViewKeys* view) {
    ++view->invalidKeys;
    PlayUISound(UI_SOUND_INVALID_KEY);
}

void Notice(const char* text) { Msg(text, kNoticeColour); }

void Request(GameViewKeys* view, int request, int value = 0) {
    view->request = request;
    view->requestValue = value;
}

bool IsDigit(int key, int digit) { return key == '0' + digit || key == GV_KEY_NUMPAD0 + digit; }
bool IsAnyDigit(int key) {
    return (key >= '0' && key <= '9') || (key >= GV_KEY_NUMPAD0 && key <= GV_KEY_NUMPAD9);
}

void ShowSpeed(float factor) {
    char text[48];
    std::snprintf(text, sizeof text, "replay speed x %.3g", static_cast<double>(factor));
    Notice(text);
}

void ShowForce() {
    char text[32];
    std::snprintf(text, sizeof text, "force %.0f%%", static_cast<double>(Options.ffStrength));
    Notice(text);
}

void CycleMirror(GameViewKeys* view) {
    static const char* const kNames[3] = {"off", "real", "virtual"};
    int shown;
    if (view->viewMode == VIEW_MODE_FOLLOW) {
        Options.mirrorExternal = (Options.mirrorExternal + 1) % MIRROR_EXTERNAL_MODES;
        shown = Options.mirrorExternal ? 2 : 0;  // the outside view has only a virtual mirror
    } else if (view->viewMode == VIEW_MODE_DRIVER) {
        Options.mirrorInternal = (Options.mirrorInternal + 1) % MIRROR_INTERNAL_MODES;
        shown = Options.mirrorInternal;
    } else if (view->viewMode == VIEW_MODE_CUSTOM) {
        view->customMirror = (view->customMirror + 1) % MIRROR_INTERNAL_MODES;
        view->customViewChanged = true;
        shown = view->customMirror;
    } else {
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "mirror : %s", kNames[shown]);
    Notice(text);
}

void NamesKey(GameViewKeys* view) {
    static const char* const kNames[3] = {"names off", "connection list", "names over cars"};
    if (view->hudOverlay) {
        view->hudOverlay = 0;
        return;
    }
    if (view->hudMode != 1) {
        view->hudMode = 1;
        return;
    }
    Options.showNames = (Options.showNames + 1) % (view->dedicatedHost ? 2 : 3);
    Notice(kNames[Options.showNames]);
}

void OverlayKey(GameViewKeys* view, int overlay) {
    if (view->dedicatedHost) return;
    view->hudOverlay = view->hudOverlay == overlay && view->hudMode == 1 ? 0 : overlay;
}

void RacingLineKey(GameViewKeys* view) {
    if (!RacingLineShown) {
        const char* tag = view->forceCockpit ? "Force cockpit view :"
                          : view->hotLapping ? "Hot lapping"
                                             : nullptr;
        if (tag) {
            MsgF2(tag, "racing line display is not available", kNoticeColour);
            return;
        }
    }
    RacingLineShown = !RacingLineShown;
}

void SessionVoteKey(GameViewKeys* view, int action) {
    if (view->lesson) {
        if (action == 6)
            Request(view, GV_REQUEST_LEAVE);
        else
            RaceKeyAction(view, 4, false);
        return;
    }
    if (view->liveMultiplayer && !view->host && !(CurrentRace && CurrentRace->HasOwnConnectionPlayer())) {
        MsgWarnBeep("No vote - no local drivers in race");
        return;
    }
    if (!RaceKeyAction(view, action, true)) Invalid(view);
}

// Step 3. Result true when the key was taken.
bool FirstTable(GameViewKeys* view, int key, bool shift) {
    const bool single = !view->liveMultiplayer && !view->mprPlayback;
    if (key == GV_KEY_TAB) {
        CycleViewedCar(view, shift);
        return true;
    }
    if (key == GV_KEY_ESC) {
        if (!view->hudOverlay) return false;
        view->hudOverlay = 0;
        return true;
    }
    if (IsDigit(key, 1)) {
        if (view->lesson) {
            Request(view, GV_REQUEST_REPLAY_LAST_SESSION);
            Invalid(view);
        } else if (view->liveMultiplayer) {
            Request(view, GV_REQUEST_CANCEL_VOTE);
        } else {
            Request(view, GV_REQUEST_RESTART_REPLAY);
        }
        return true;
    }
    if (IsDigit(key, 4)) {
        RacingLineKey(view);
        return true;
    }
    switch (key) {
        case 'F':
            if (shift) {
                view->hudMode = view->hudMode ? view->hudMode - 1 : view->replayPlayback ? 2 : 1;
                if (view->replayPlayback && view->hudMode < 2) {
                    view->cursorVisible = true;
                    view->cursorCountdownMs = view->replayBarCountdownMs = CURSOR_COUNTDOWN_MS;
                }
                if (view->hudMode == 2) ClearMessageLines();
            } else {
                view->forceDisplay = view->forceCockpit ? false : !view->forceDisplay;
            }
            return true;
        case 'N':
            if (shift) break;
            NamesKey(view);
            return true;
        case 'P':
            if (shift) {
                if (view->lesson || view->replayPlayback || view->editorOpen) return false;
                if (!RaceKeyAction(view, 2, true)) Invalid(view);
                return true;
            }
            if (view->replayPlayback || !view->liveMultiplayer)
                view->paused = !view->paused;
            else
                Invalid(view);
            return true;
        case 'V': CycleViewMode(view, shift); return true;
        case GV_KEY_HOME:
            if (view->ownSlot >= 0) view->viewedSlot = view->ownSlot;
            return true;
        case GV_KEY_PAGE_UP:
            if (CurrentRace && CurrentRace->resultsScroll > 0)
                CurrentRace->resultsScroll =
                    static_cast<uint8_t>(CurrentRace->resultsScroll >= RESULTS_SCROLL_STEP
                                             ? CurrentRace->resultsScroll - RESULTS_SCROLL_STEP
                                             : 0);
            return true;
        case GV_KEY_PAGE_DOWN:
            if (CurrentRace && CurrentRace->resultsScroll < RESULTS_SCROLL_MAX)
                CurrentRace->resultsScroll =
                    static_cast<uint8_t>(CurrentRace->resultsScroll + RESULTS_SCROLL_STEP);
            return true;
        case GV_KEY_F1: Request(view, GV_REQUEST_DEFAULT_VIEW); return true;
        case GV_KEY_F2:
        case GV_KEY_F3: {
            if (view->mprPlayback) {
                float factor = GetSimSpeedFactor();
                if (key == GV_KEY_F2)
                    factor = factor / 2 < SIM_SPEED_MIN ? SIM_SPEED_MIN : factor / 2;
                else if (factor < SIM_SPEED_DOUBLE_LIMIT)
                    factor *= 2;
                SetSimSpeedFactor(factor);
                ShowSpeed(factor);
            } else if (single) {
                // Race actions 5 and 6: every side halves or doubles the
                // game speed when it plays them.
                const uint8_t action[4] = {RACE_ACTION_PACKET, uint8_t(key == GV_KEY_F2 ? 5 : 6), 0, 0};
                SendGameMessage(action, sizeof action);
            }
            return true;
        }
        default: break;
    }
    if (!shift) return false;
    switch (key) {
        case 'A': OverlayKey(view, 2); return true;
        case 'B': Request(view, GV_REQUEST_CLEAR_BUTTONS, 0); return true;
        case 'I': Request(view, GV_REQUEST_CLEAR_BUTTONS, 1); return true;
        case 'C':
            RequestControllerRefresh();
            Notice("Reinitialised Controllers");
            return true;
        case 'K': StopMusic(1); return true;
        case 'N': ToggleSound(); return true;
        case 'W':
            RestartSound();
            Notice("Reinitialised Sound");
            return true;
        case 'L': OverlayKey(view, 1); return true;
        case 'J':
            if (view->ownSlot < 0 && !RaceKeyAction(view, 1, true)) Invalid(view);
            return true;
        case 'M':
            if (!view->editorOpen) CycleMirror(view);
            return true;
        case 'S':
            if (view->lesson || view->replayPlayback) return false;
            if (!RaceKeyAction(view, 3, true)) Invalid(view);
            return true;
        case 'U':
            if (view->lesson) return false;
            if (!view->dedicatedHost)
                Request(view, GV_REQUEST_LAYOUT_EDITOR);  // the frame calls OpenLayoutEditor
            return true;
        case 'Z':
            Options.showMouse = !Options.showMouse;
            Notice(Options.showMouse ? "show mouse" : "hide mouse");
            return true;
        default: return false;
    }
}

// Step 7. Result true when the key was taken.
bool SecondTable(GameViewKeys* view, int key, bool shift) {
    if (key == GV_KEY_ESC) {
        if (view->automaticJoinPending) {
            view->automaticJoinPending = false;
            MsgWarnBeep("Cancelled automatic join");
        } else if (view->host && view->sessionActionPending) {
            Request(view, GV_REQUEST_CANCEL_SESSION_ACTION);
        } else if (view->lesson)
            Request(view, view->replayPlayback ? GV_REQUEST_LEAVE : GV_REQUEST_REPLAY_LAST_SESSION);
        else
            Request(view, GV_REQUEST_ESCAPE_MENU,
                    view->replayPlayback ? ESCAPE_MENU_REPLAY : ESCAPE_MENU_LIVE);
        return true;
    }
    if (key == GV_KEY_ENTER || (key >= GV_KEY_UP && key <= GV_KEY_LEFT)) {
        if (view->ownSlot < 0 || view->viewedSlot != view->ownSlot) return false;
        Request(view, GV_REQUEST_PANEL_KEY, key);
        return true;
    }
    if (key == GV_KEY_MINUS || key == GV_KEY_SUBTRACT) {
        if (!FloodLimitOk()) return true;
        int state = shift ? 2 : 1;
        if (state == view->positionState) state = 0;
        view->positionState = state;
        const uint8_t packet[4] = {MSG_POSITION_REQUEST, static_cast<uint8_t>(state), 0, 0};
        SendGameMessage(packet, sizeof packet);
        return true;
    }
    static const struct {
        int digit;
        uint8_t a, b;
    } kOneShots[] = {{3, 1, 0}, {0, 0, 1}, {7, 0, 2}, {8, 0, 3}, {9, 0, 4}};
    for (const auto& shot : kOneShots) {
        if (!IsDigit(key, shot.digit)) continue;
        if (view->ownCarFormula) return false;
        if (shot.a) view->oneShotA = shot.a;
        if (shot.b) view->oneShotB = shot.b;
        return true;
    }
    if (IsDigit(key, 2)) {
        if (view->lesson) {
            Request(view, GV_REQUEST_REPLAY_LAST_SESSION);
        } else if (!view->recording) {
            MsgWarnBeep("Replay was not being recorded");
        } else if (view->liveMultiplayer) {
            Request(view, GV_REQUEST_SAVE_REPLAY, 2);
        } else if (view->stepsRun > REPLAY_SAVE_MIN_STEPS) {
            Request(view, GV_REQUEST_SAVE_REPLAY, 1);
        }
        return true;
    }
    if (key == 'G' && shift) {
        if (view->replayPlayback || view->lesson) return false;
        static const char* const kModes[3] = {"auto", "sequential", "shifter"};
        char text[64];
        if (view->controllerSteering) {
            view->shifterMode = (view->shifterMode + 1) % 3;
            std::snprintf(text, sizeof text, "SHIFT + G : Gear shift mode - %s", kModes[view->shifterMode]);
        } else {
            view->autoGearShift = !view->autoGearShift;
            std::snprintf(text, sizeof text, "SHIFT + G : Auto gear shift - %s",
                          view->autoGearShift ? "On" : "Off");
        }
        Notice(text);
        Request(view, GV_REQUEST_SEND_SETTINGS);
        return true;
    }
    if (key == 'H' && !shift) {
        view->hornType = (view->hornType + 1) % HORN_TYPES;
        char text[24];
        std::snprintf(text, sizeof text, "Horn type %d", view->hornType + 1);
        Notice(text);
        return true;
    }
    if (key == GV_KEY_COMMA || key == GV_KEY_PERIOD) {
        float strength = Options.ffStrength + (key == GV_KEY_COMMA ? -FF_STRENGTH_STEP : FF_STRENGTH_STEP);
        Options.ffStrength = strength < 0 ? 0 : strength > FF_STRENGTH_LIMIT ? FF_STRENGTH_LIMIT : strength;
        ShowForce();
        return true;
    }
    if (!shift) return false;
    switch (key) {
        case 'O':
            if (view->lesson) return false;
            Request(view, GV_REQUEST_OPTIONS);
            return true;
        case 'R': SessionVoteKey(view, 4); return true;
        case 'Q': SessionVoteKey(view, 5); return true;
        case 'X': SessionVoteKey(view, 6); return true;
        default: return false;
    }
}

}  // namespace

void ResetGameViewKeys(GameViewKeys* view) {
    *view = GameViewKeys{};
    view->ownSlot = -1;
    view->viewedSlot = -1;
    view->hudMode = 1;
    view->shifterMode = 1;
    view->autoGearShift = true;
    // The track camera looks straight on without zoom.
    view->tvZoom = TV_ZOOM_MIN;
    view->zoomRamp = {1.0f, 1.0f, 0.0f, 0.0f};
}

void GameViewOnKey(GameViewKeys* view, int key, bool shift) {
    if (view->seekRunning) {
        if (key == GV_KEY_ESC || key == 'X') {
            view->seekRunning = false;
            view->seekResult = SEEK_CANCELLED;
        }
        return;
    }
    if (shift && IsAnyDigit(key)) return;
    if (FirstTable(view, key, shift)) return;
    if (view->replayPlayback) {
        if (key == GV_KEY_SPACE) {
            view->paused = !view->paused;
            return;
        }
        if (view->paused && (key == GV_KEY_COMMA || key == GV_KEY_PERIOD)) {
            const int steps = shift ? REPLAY_STEP_BIG : 1;
            view->seekSteps += key == GV_KEY_COMMA ? -steps : steps;
            return;
        }
    }
    // The replay viewer has its own few keys. A session just driven that
    // plays back in its own view goes on to the race keys below (its
    // escape menu is the live one's replay variant).
    if (view->replayViewer || view->mprPlayback) {
        if (key == GV_KEY_ESC) {
            Request(view, GV_REQUEST_ESCAPE_MENU, view->mprPlayback ? ESCAPE_MENU_MPR : ESCAPE_MENU_VIEWER);
        } else if (shift && key == 'O') {
            Request(view, GV_REQUEST_OPTIONS);
        } else if (shift && key == 'X') {
            Request(view, GV_REQUEST_LEAVE);
        }
        return;
    }
    if (!view->replayPlayback && !shift && IsDrivingControlKey(key)) return;
    if (!SecondTable(view, key, shift)) Invalid(view);
}

void GameViewOnMouse(GameViewKeys* view, int pressedButtons) {
    if (view->seekRunning) return;
    if (view->replayBarDrag) {
        view->replayBarDrag = false;
        return;
    }
    if ((pressedButtons & 1) && view->cursorVisible) view->clickInView = true;
    if ((pressedButtons & 2) && view->lookMode >= LOOK_MODE_MOUSE && !view->cursorVisible)
        view->cursorToDefault = true;
}

bool UpdateMouseCursor(GameViewKeys* view, const MouseCursorInputs& in) {
    const bool replayHud = in.replay && view->hudMode != 2;
    if (in.startHold) view->replayBarCountdownMs = CURSOR_COUNTDOWN_MS;
    if (view->hudOverlay == 2 || in.menuTakesCursor) {
        view->cursorMoved = false;
        view->cursorCountdownMs = view->replayBarCountdownMs = 0;
        view->cursorVisible = true;
        return false;
    }
    bool hidden = !replayHud;
    const auto record = [&] {
        view->cursorX = in.x;
        view->cursorY = in.y;
        view->cursorMoved = true;
        view->cursorCountdownMs = CURSOR_COUNTDOWN_MS;
    };
    if (!in.inWindow) {
        hidden = false;
        view->cursorMoved = false;
    } else if (replayHud && float(in.y) >= REPLAY_BAR_STRIP * float(in.height)) {
        hidden = false;
        record();
        view->replayBarCountdownMs = CURSOR_COUNTDOWN_MS;
    } else if (in.wanted || in.showMouse || replayHud) {
        hidden = false;
        const int32_t dx = in.x - view->cursorX, dy = in.y - view->cursorY;
        if (!view->cursorMoved || dx >= CURSOR_MOVE_PIXELS || dx <= -CURSOR_MOVE_PIXELS ||
            dy >= CURSOR_MOVE_PIXELS || dy <= -CURSOR_MOVE_PIXELS)
            record();
        view->cursorCountdownMs = view->cursorCountdownMs > int32_t(in.frameTimeMs)
                                      ? view->cursorCountdownMs - int32_t(in.frameTimeMs)
                                      : 0;
        // Over a replay alone the cursor goes once the mouse has rested.
        if (!in.wanted && !in.showMouse && view->cursorCountdownMs == 0) hidden = true;
    } else {
        view->cursorMoved = false;
    }
    view->cursorVisible = !hidden;
    return hidden;
}

namespace {
void StartRamp(GameViewKeys::Ramp* ramp, float to, float duration) {
    const float at = ramp->duration > 0 && ramp->elapsed < ramp->duration
                         ? ramp->from + (ramp->to - ramp->from) * (ramp->elapsed / ramp->duration)
                         : ramp->to;
    *ramp = {at, to, 0.0f, duration};
}
float AdvanceRamp(GameViewKeys::Ramp* ramp, float seconds) {
    ramp->elapsed += seconds;
    if (ramp->duration <= 0 || ramp->elapsed >= ramp->duration) return ramp->to;
    return ramp->from + (ramp->to - ramp->from) * (ramp->elapsed / ramp->duration);
}
}  // namespace

void UpdateTvCameraPanZoom(GameViewKeys* view, float elapsedSeconds, const TvCameraKeys& keys,
                           float fovDegrees, float layoutScale, float delaySeconds) {
    float base = TV_SCALE_WITHOUT_CAMERA;
    if (layoutScale > 0)
        base = layoutScale;
    else if (fovDegrees > 0)
        base = 2.0f * std::tan(fovDegrees * kPi / 360.0f);
    if (keys.ctrl) {
        const float pan = view->tvPan, zoom = view->tvZoom;
        if (keys.left && keys.right) {
            view->tvPan = 0;
        } else if (keys.left || keys.right) {
            view->tvPan += (keys.left ? -1.0f : 1.0f) * (kPi / 2) * elapsedSeconds;
            view->tvPan = view->tvPan < -TV_PAN_LIMIT  ? -TV_PAN_LIMIT
                          : view->tvPan > TV_PAN_LIMIT ? TV_PAN_LIMIT
                                                       : view->tvPan;
        }
        if (keys.up && keys.down) {
            view->tvZoom = TV_ZOOM_MIN;
        } else if (keys.up || keys.down) {
            view->tvZoom += (keys.up ? -1.0f : 1.0f) * elapsedSeconds;
            view->tvZoom = view->tvZoom < TV_ZOOM_MIN   ? TV_ZOOM_MIN
                           : view->tvZoom > TV_ZOOM_MAX ? TV_ZOOM_MAX
                                                        : view->tvZoom;
        }
        if (view->tvPan != pan) StartRamp(&view->panRamp, view->tvPan, delaySeconds);
        if (view->tvZoom != zoom) StartRamp(&view->zoomRamp, 1.0f / view->tvZoom, delaySeconds);
    }
    const float pan = AdvanceRamp(&view->panRamp, elapsedSeconds);
    const float zoom = AdvanceRamp(&view->zoomRamp, elapsedSeconds);
    view->viewScale = zoom * base;
    view->cameraPan =
        static_cast<int16_t>(static_cast<int32_t>(std::nearbyint(pan * ANGLE_UNITS_PER_RADIAN)));
}

void GameViewForwardKey(GameViewKeys* view, int key, bool shift) {
    if (view->seekRunning || view->editorOpen) return;
    const bool passes = key == GV_KEY_TAB || key == 'F' || key == 'N' || key == 'V' || key == GV_KEY_HOME ||
                        key == GV_KEY_F1 || key == GV_KEY_F2 || key == GV_KEY_F3 || (key == 'M' && shift) ||
                        (key == 'P' && !shift);
    if (passes) GameViewOnKey(view, key, shift);
}

void CycleViewMode(GameViewKeys* view, bool backwards) {
    int mode = backwards ? (view->viewMode + VIEW_MODES - 1) % VIEW_MODES : (view->viewMode + 1) % VIEW_MODES;
    if (view->forceCockpit && view->viewedSlot == view->ownSlot && view->ownSlot >= 0 &&
        (mode == VIEW_MODE_FOLLOW || mode == VIEW_MODE_CUSTOM))
        mode = backwards ? VIEW_MODE_DRIVER : 1;
    view->viewMode = mode;
}

void CycleViewedCar(GameViewKeys* view, bool backwards) {
    int list[RACE_PLAYER_SLOTS];
    int count = 0;
    bool listed[RACE_PLAYER_SLOTS] = {};
    RaceSession* race = CurrentRace;
    if (race) {
        const int players = race->playerCount < RACE_PLAYER_SLOTS ? race->playerCount : RACE_PLAYER_SLOTS;
        for (int k = 0; k < race->orderCount && k < RACE_PLAYER_SLOTS; ++k) {
            const int slot = race->order[k];
            if (slot >= players || listed[slot] || !race->players[slot].car) continue;
            listed[slot] = true;
            list[count++] = slot;
        }
        for (int slot = 0; slot < players; ++slot) {
            if (listed[slot] || !race->players[slot].car) continue;
            listed[slot] = true;
            list[count++] = slot;
        }
    }
    if (count == 0) {
        view->viewedSlot = -1;
        return;
    }
    int at = -1;
    for (int i = 0; i < count; ++i)
        if (list[i] == view->viewedSlot) at = i;
    if (at < 0)
        view->viewedSlot = list[0];
    else
        view->viewedSlot = list[backwards ? (at + count - 1) % count : (at + 1) % count];
}

bool RaceKeyAction(GameViewKeys* view, int action, bool guarded) {
    const uint32_t now = ProgramTimeNow();
    if (guarded && view->raceRequestMade && now - view->raceRequestMs < RACE_REQUEST_GUARD_MS) return false;
    view->raceRequest = action;
    view->raceRequestMs = now;
    view->raceRequestMade = true;
    return true;
}

bool OpenLayoutEditor(GameViewKeys* view, bool graphics, int interfaceMode, const float place[3],
                      float heading, FreeCameraStart* start) {
    if (!view || view->dedicatedHost || !graphics || interfaceMode != 2) return false;
    start->x = place[0];
    start->y = place[1];
    start->z = place[2] + FREE_CAMERA_HEIGHT_M;
    const int32_t angle = static_cast<int32_t>(std::nearbyint(heading * ANGLE_UNITS_PER_RADIAN)) - 32768;
    start->heading = static_cast<int16_t>(angle);
    view->editorOpen = true;
    return true;
}
