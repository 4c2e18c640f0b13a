// The replay bar along the bottom edge during replay playback: play or
// pause, next view, next car and to the start on the left, the progress bar
// with its position box that a drag moves to any moment, the button to the
// end and the time readout on the right. The bar only shows and asks: the
// jump is the replay seek (race/spreplay.h).
#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "race/gameview.h"
#include "race/mpreplay.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "race/views.h"
#include "scene/hud.h"
#include "shell/buttons.h"
#include "shell/process.h"
#include "shell/uicolours.h"
#include "shell/window.h"

ReplayBarRecord ReplayBar = {0, 0, 0, 0, 0, "", -0.8f, 0.2f};

namespace {

constexpr float kTop = 0.95f, kBottom = 1.0f, kButton = 0.05f;
constexpr float kBoxHalf = 0.005f, kBoxInset = 0.01f, kBoxTop = 0.955f, kBoxBottom = 0.995f;
constexpr int kTimeStyle = 2;

float BarEnd() { return HudRightEdge - ReplayBar.rightReserve; }

float BoxX(int32_t step) {
    const ReplayBarRecord& r = ReplayBar;
    const float e = BarEnd();
    float p = r.length > 0 ? static_cast<float>(step - r.start) / static_cast<float>(r.length) : 0.0f;
    if (p > 1.0f) p = 1.0f;
    float x = r.barLeft + p * (e - r.barLeft);
    if (x < r.barLeft + kBoxInset) x = r.barLeft + kBoxInset;
    if (x > e - kBoxInset) x = e - kBoxInset;
    return x;
}

int32_t RaceStep() { return CurrentRace ? static_cast<int32_t>(CurrentRace->stepCounter) : 0; }

}  // namespace

void ReplayBarUpdateRange() {
    const GameView* view = CurrentGameView;
    ReplayBar.start = view ? view->startStep : 0;
    ReplayBar.length = static_cast<int32_t>(GameViewFlags.mprPlayback ? MprPlayback.replayLength : SprReplayLength());
}

void ReplayBarTimeAtMouse() {
    ReplayBarRecord& r = ReplayBar;
    const float width = BarEnd() - r.barLeft;
    // A bar squeezed to nothing reads as its start rather than divide by 0.
    int32_t t = 0;
    if (width > 0.0f) {
        const float share = (PointerX - r.barLeft) / width;
        t = static_cast<int32_t>(share * static_cast<float>(r.length) + (share >= 0.0f ? 0.5f : -0.5f));
    }
    if (t < 0) t = 0;
    if (t > r.length) t = r.length;
    r.target = r.start + t;
}

void ReplayBarOnPress(ScreenProcess*, int pressCode, intptr_t) {
    if (!(pressCode & 1) || ReplayBar.dragging || HudMode == 2) return;
    ReplayBarUpdateRange();
    if (ReplayBar.length < 1) return;
    ReplayBarTimeAtMouse();
    ReplayBar.dragging = 1;
}

int ReplayBarOnRelease(int leftDown, int rightDown) {
    if (!ReplayBar.dragging) return 0;
    if (rightDown) {
        ReplayBar.dragging = 0;
        return 1;
    }
    if (leftDown) return 1;
    ReplayBarTimeAtMouse();
    ReplayBar.dragging = 0;
    return ReplaySeek(static_cast<uint32_t>(ReplayBar.target), GamePaused != 0);
}

int ReplayBarMouse(int pressedButtons) {
    if (!ReplayBar.dragging) return 0;
    ReplayBarOnRelease(pressedButtons & 1, pressedButtons & 2);
    return 1;
}

int ReplayBarCancelDrag() {
    const int was = ReplayBar.dragging ? 1 : 0;
    ReplayBar.dragging = 0;
    return was;
}

void ReplayBarAction(ScreenProcess*, int flags, intptr_t action) {
    ReplayBarUpdateRange();
    const bool backwards = (flags & 2) != 0;
    switch (action) {
        case 0: ReplaySeek(static_cast<uint32_t>(ReplayBar.start), true); break;
        case 1: TogglePause(); break;
        case 2: ReplaySeek(static_cast<uint32_t>(ReplayBar.start + ReplayBar.length), true); break;
        case 4: GameView::SetViewMode((ViewMode + (backwards ? 4 : 1)) % 5); break;
        case 5: CycleGameViewCar(backwards); break;
        default: break;
    }
}

void ReplayBarDraw(ScreenProcess* process, Hud::ReplayBarHandler handler) {
    ReplayBarRecord& r = ReplayBar;
    if (!CurrentRace || (HudMode == 2 && !SeekActive)) return;
    const InterfaceColoursRecord& C = InterfaceColours;
    AddButtonFirst(process, -1.0f, kTop, -1.0f + kButton, kBottom, 1, GamePaused ? "\xB7" : "\xAF\xAF", 0, 0,
                   BUTTON_KIND_PLAIN, &C.textUnselected, handler);
    const bool sub = process && process->child;
    ScreenProcess* owner = sub ? nullptr : process;
    const Colour* colour = sub ? &C.textUnavailable : &C.textUnselected;
    AddButtonFirst(owner, -0.95f, kTop, -0.9f, kBottom, 4, "\xAD", 0, 0, BUTTON_KIND_LARGE, colour, handler);
    AddButtonFirst(owner, -0.9f, kTop, -0.85f, kBottom, 5, "\xAE", 0, 0, BUTTON_KIND_LARGE, colour, handler);
    AddButtonFirst(process, -0.85f, kTop, -0.8f, kBottom, 0, "\xAF\xB6", 0, 0, BUTTON_KIND_PLAIN, &C.bigText, handler);
    ReplayBarUpdateRange();
    if (r.length < 1) return;
    const float e = BarEnd();
    AddButtonFirst(process, r.barLeft, kTop, e, kBottom, 0, nullptr, 0, 0, BUTTON_KIND_PRESS_AREA, &C.bigText,
                   ReplayBarOnPress);
    const int32_t step = RaceStep();
    const float x = BoxX(step);
    AddButtonFirst(nullptr, x - kBoxHalf, kBoxTop, x + kBoxHalf, kBoxBottom, 0, nullptr, 0, 0, BUTTON_KIND_CHECK,
                   &C.bigText, nullptr);
    int32_t shown;
    if (!r.dragging && !SeekActive) {
        const int32_t elapsed = step - r.start;
        shown = elapsed > r.length ? 0 : (ShiftDown && CtrlDown ? r.length : elapsed);
    } else {
        if (!SeekActive) ReplayBarTimeAtMouse();
        const int32_t t = SeekActive ? static_cast<int32_t>(SeekTargetStep) : r.target;
        const float tx = BoxX(t);
        AddButtonFirst(nullptr, tx - kBoxHalf, kBoxTop, tx + kBoxHalf, kBoxBottom, 0, nullptr, 0, 0, BUTTON_KIND_CHECK,
                       &C.buttonAlt, nullptr);
        shown = t - r.start;
    }
    FormatLapTime(r.timeText, "", 0, shown, kTimeStyle);
    AddButtonFirst(process, e, kTop, e + kButton, kBottom, 2, "\xB7\xAF", 0, 0, BUTTON_KIND_PLAIN, &C.bigText, handler);
    AddButtonFirst(process, e + kButton, kTop, HudRightEdge, kBottom, 3, r.timeText, 0, 0, BUTTON_KIND_PLAIN,
                   &C.textUnselected, handler);
    r.shown = 1;
}
