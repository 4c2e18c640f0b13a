// The HUD record, its message slot and Hud::Draw in its order: panels, the
// status line, the timing panel, the start lights, the logo, the map and
// clocks, the lists, the gauges and panels, the replay bar and the top line.
#include "scene/hud.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/debuglog.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "car/services.h"
#include "engine/batch.h"
#include "engine/texture.h"
#include "race/gameview.h"
#include "race/racecontrol.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "race/viewfiles.h"
#include "race/views.h"
#include "scene/cardraw.h"
#include "scene/dashboard.h"
#include "scene/gameview_scene.h"
#include "scene/render.h"
#include "shell/buttons.h"
#include "shell/charset.h"
#include "shell/framesync.h"
#include "shell/mainloop.h"
#include "shell/process.h"
#include "shell/services.h"
#include "shell/textdraw.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "world/services.h"
#include "world/world.h"

int32_t HudMode = 1;
int32_t HudInfoPanel = 0;
int32_t ShowResults = 1;
float HudRightEdge = 1.0f;
bool StereoHud = false;
int32_t OptionsOpenTab = 0;
bool HudTextOverlay = false;
char HudSkinDownloadCar[8] = "";
char HudSkinDownloadName[32] = "";
bool HudExternalButtonInCorner = false;
int32_t HudFrameGraphMode = 0;
Hud HudState = {};

namespace {

constexpr float kPi = 3.14159265f;
// Message times (ms).
constexpr int32_t kMessageMs = 4000, kShortMessageMs = 2000, kNoticeMs = 6000;
// The results show once the viewed car has stood in its box this long (steps).
constexpr uint32_t kResultsAfterStopSteps = 600;
// The top line.
constexpr float kTopLineY = -0.99f, kTopLineSize = 0.03f, kTopLineHeight = 0.06f;
constexpr float kMessageListLowered = -0.92f;
constexpr int kDigitRaise = 112;
const Colour kNameColour = {160, 240, 80, 0};

bool OptionsOpen() { return OptionsOpenTab != 0; }
bool SubScreenOpen(ScreenProcess* process) { return process && process->child; }
bool LessonRuns() { return LessonRunningState() != 0; }
bool ShiftCtrl() { return ShiftDown && CtrlDown; }

int LanguagePageIndex() {
    const int p = LanguageCodePageIndex();
    return p < 0 ? 0 : p;
}

void CopyCut(char* out, const char* text, size_t size) { SafeCopy(out, text ? text : "", size); }

PlayerSlot* SlotOfCar(const Car* car, int* index) {
    if (!CurrentRace || !car) return nullptr;
    return CurrentRace->PlayerByCar(car, index);
}

}  // namespace

// ---- The record and its message slot --------------------------------------------------

void Hud::Reset() {
    Hud& h = HudState;
    h.steeringLock = kPi / 4.0f;
    h.steerInputA = h.steerInputB = 0.0f;
    h.blueFlagHold = h.yellowFlagHold = 0;
    h.holdStep = CurrentRace ? CurrentRace->stepCounter : 0;
    h.panel = 0;
    h.lessonText[0] = 0;
    ReplayHalted = 0;
    h.highlightColour = 0xFFFFFF78u;
    h.blueFlagColour = 0xFF5050FFu;
    ReplayBarCancelDrag();
}

void Hud::SetLessonText(const char* text) { CopyCut(HudState.lessonText, text, sizeof HudState.lessonText); }

void Hud::SetMessageTimer(int32_t duration) {
    HudState.message.notice = 0;
    HudState.message.codePage = LanguagePageIndex();
    HudState.message.remaining = duration;
}

bool Hud::DrawnThisFrame() { return HudState.drawn && HudState.drawnFrame == FrameCount; }

namespace {

void ShowFor(const char* text, const Colour* colour, int32_t ms) {
    if (!Hud::DrawnThisFrame()) {
        Msg(text ? text : "", colour ? *colour : InterfacePalette[PAL_INFO]);
        return;
    }
    Hud::SetMessageTimer(ms);
    CopyCut(HudState.message.text, text, sizeof HudState.message.text);
}

}  // namespace

void Hud::ShowMessage(const char* text, const Colour* colour) { ShowFor(text, colour, kMessageMs); }
void Hud::ShowShortMessage(const char* text, const Colour* colour) { ShowFor(text, colour, kShortMessageMs); }

void Hud::ShowQueuedNotice(const char* text) {
    HudMessage& m = HudState.message;
    if (m.remaining > 0) {
        if (std::strcmp(m.text, text ? text : "") != 0) {
            CopyCut(HudState.queuedNotice, text, sizeof HudState.queuedNotice);
            m.queuedCodePage = LanguagePageIndex();
        }
        return;
    }
    SetMessageTimer(kNoticeMs);
    m.notice = 1;
    CopyCut(m.text, text, sizeof m.text);
}

// ---- Services of the game view -----------------------------------------------------------

void HudReset() { Hud::Reset(); }
void HudShowMessage(const char* text, const Colour* colour) { Hud::ShowMessage(text, colour); }
void HudShowQueuedNotice(const char* text) { Hud::ShowQueuedNotice(text); }
int HudPanelChoice() { return HudState.panel; }
void SetHudPanelChoice(int choice) { HudState.panel = choice; }
void SetHudMode(int mode) { HudMode = mode; }
int GetHudMode() { return HudMode; }

void HudPanelKey(int key) {
    GameView* view = CurrentGameView;
    if (!view || !view->viewedCar) return;
    if (HudInfoPanel == 4)
        PitPanel::OnKey(view->viewedCar, key);
    else
        LiveSettings::OnKey(view->viewedCar, key);
}

// ---- Textures of the lamps --------------------------------------------------------------

TextureHandle* HudLampTexture(bool startLights) {
    static TextureHandle* textures[2] = {nullptr, nullptr};
    static bool tried[2] = {false, false};
    const int which = startLights ? 1 : 0;
    if (textures[which] || tried[which] || !GraphicsEnabled) return textures[which];
    tried[which] = true;
    // A white disc whose alpha falls off over its rim (the start lights'
    // more sharply).
    constexpr int kSize = 32;
    static uint32_t pixels[kSize * kSize];
    const float r = kSize * 0.5f, soft = startLights ? 1.5f : 4.0f;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float dx = x + 0.5f - r, dy = y + 0.5f - r;
            float a = (r - std::sqrt(dx * dx + dy * dy)) / soft;
            a = a < 0.0f ? 0.0f : a > 1.0f ? 1.0f : a;
            pixels[y * kSize + x] = uint32_t(std::lround(a * 255.0f)) << 24 | 0xFFFFFFu;
        }
    textures[which] = TextTextureFromMemory(startLights ? "START_ALP" : "LIGHT_ALP", pixels, kSize);
    return textures[which];
}

// ---- Hud::Draw's parts ----------------------------------------------------------------------

namespace {

struct FrameSettings {
    int32_t hudMode;
    int32_t showFps;
};

// The row of the viewed car in the race order, or in qualifying results.
int ViewedRow(const Car* viewed) {
    const RaceSession* race = CurrentRace;
    if (!race || !viewed) return -1;
    if (race->orderCount > 1) {
        for (int i = 0; i < race->orderCount; ++i) {
            const int slot = race->order[i];
            if (slot < race->playerCount && race->players[slot].car == viewed) return i;
        }
        return -1;
    }
    if (RaceStateWord() == 2 && race->resultCount > 0) {
        int index = -1;
        const PlayerSlot* slot = const_cast<RaceSession*>(race)->PlayerByCar(viewed, nullptr);
        if (!slot) return -1;
        for (int i = 0; i < race->resultCount; ++i)
            if (std::strcmp(race->results[i].name, slot->desc.name) == 0) index = i;
        return index;
    }
    return -1;
}

bool CarHasResult(const PlayerSlot* slot) {
    const RaceSession* race = CurrentRace;
    for (int i = 0; race && slot && i < race->resultCount; ++i)
        if (race->results[i].playerId == slot->desc.playerId) return true;
    return false;
}

bool ResultsMode(Car* viewed, Car* own) {
    const RaceSession* race = CurrentRace;
    if (!race || race->resultCount == 0 || ShowResults == 0 || HudState.panel != 0 || LessonRuns()) return false;
    if (ShowResults == 2 || !viewed || viewed != own) return true;
    const PlayerSlot* slot = SlotOfCar(viewed, nullptr);
    if (!slot) return true;
    if (CarHasResult(slot) || slot->race.finished) return true;
    const bool inBox = slot->race.pitLaneState == PIT_LANE_WORK || slot->race.pitLaneState == PIT_LANE_DONE;
    return inBox && slot->race.carClock - slot->race.pitStopStart >= kResultsAfterStopSteps;
}

// The virtual start lights; result the side they stand on (0 none, 1 left,
// 2 right).
int DrawStartLights(float rightTop) {
    const RaceSession* race = CurrentRace;
    const World* world = CurrentWorld;
    if (!race || !world) return 0;
    if (race->stepCounter >= uint32_t(race->startSeconds) * 100u + 200u) return 0;
    if (race->LapCount() == 0 || RaceStateWord() != 1) return 0;
    if (HudMode == 0 && LessonRunningState() <= 1) return 0;
    if (Options.startLights == 0 && !LayoutHasFinishLine()) return 0;
    const int state = world->startPhase > 4 ? 4 : static_cast<int>(world->startPhase);
    const int side = Options.startLights == 2 && !LessonRuns() && race->resultCount == 0 ? 2 : 1;
    const float s = InterfaceAspectInv * 0.75f;
    const int n = 4;
    const float height = (n * 0.045f + 0.015f) * s;
    float y0 = StereoHud ? -0.7f : -0.9f;
    if (side == 2 && y0 < rightTop + 0.03f * s) y0 = rightTop + 0.03f * s;
    if (LessonRunningState() > 1) y0 = 0.85f - 0.1f - height;
    const float x0 = side == 2 ? 0.76f : -0.9f;
    const Colour black = {0, 0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        const float x = x0 + c * 0.05f;
        DrawPanel(&black, 0, x, y0, x + 0.04f, y0 + height, 2, 0);
    }
    FlushQuads();
    if (BeginInterfaceGroup(HudLampTexture(true))) {
        for (int c = 0; c < 3; ++c) {
            const float cx = x0 + c * 0.05f + 0.02f;
            for (int i = 0; i < n; ++i) {
                const bool lit = i < 3 ? i < state && state != 4 : state == 4;
                uint32_t colour;
                if (i < 3)
                    colour = lit ? 0xFFFF1414u : 0xFF3C1414u;
                else
                    colour = lit ? 0xFF14FF14u : 0xFF143C14u;
                DrawGlyphQuad(cx, y0 + 0.03f * s + i * 0.045f * s, 0.01575f, colour, true);
            }
        }
        EndInterfaceGroup();
    }
    return side;
}

void DrawTopLineItem(const char* text, float x, bool rightAligned, uint32_t colour, int codePage) {
    const float left = rightAligned ? x - TextWidth(text, kTopLineSize, codePage) : x;
    DrawTextShadowed(text, left, kTopLineY, kTopLineSize, kTopLineHeight, colour, codePage);
}

void FormatFrameRate(char* out, int size) {
    std::snprintf(out, static_cast<size_t>(size), "%.1f", static_cast<double>(AverageFrameRate));
    for (char* p = out; *p; ++p) *p = static_cast<char>(static_cast<uint8_t>(*p) + kDigitRaise);
}

void DrawTopLine(Car* viewed, const FrameSettings& saved, int32_t showFps) {
    Hud& h = HudState;
    const bool reducedFlags = (Options.options & OPTION_FLAGS_IN_REDUCED) != 0;
    if (!(HudMode != 0 || reducedFlags)) return;
    if (!(MessageAreaTop == -1.0f || showFps == 2)) return;
    (void)saved;
    h.drawn = true;
    h.drawnFrame = FrameCount;
    HudMessage& m = h.message;
    if (showFps == 0 && m.remaining <= 0 && !h.oneFrameText[0] && !h.savingSkin[0]) return;
    const int c = StereoHud ? 160 : 255;
    const uint32_t white = 0xFF000000u | uint32_t(c) << 16 | uint32_t(c) << 8 | uint32_t(c);
    const uint32_t red = 0xFF000000u | uint32_t(c) << 16, yellow = 0xFF000000u | uint32_t(c) << 16 | uint32_t(c) << 8;
    const bool right = showFps == 2;
    const float x = right ? 0.98f : -0.98f;
    bool messageShown = false;
    if (m.remaining > 0) {
        char text[sizeof m.text];
        std::memcpy(text, m.text, sizeof text);
        const int page = m.codePage;
        const bool notice = m.notice != 0;
        m.remaining -= static_cast<int32_t>(FrameTimeMs);
        if (m.remaining <= 0) {
            m.remaining = 0;
            if (h.queuedNotice[0]) {
                std::memcpy(m.text, h.queuedNotice, sizeof m.text);
                m.codePage = m.queuedCodePage;
                m.notice = 1;
                m.remaining = kNoticeMs;
                h.queuedNotice[0] = 0;
            } else {
                m.text[0] = 0;
            }
        }
        DrawTopLineItem(text, x, right, notice ? red : white, page);
        messageShown = true;
    } else if (h.savingSkin[0]) {
        char line[80];
        std::snprintf(line, sizeof line, Tx(TX_3h_saveskin), h.savingSkin);
        DrawTopLineItem(line, x, right, yellow, LanguagePageIndex());
        h.savingSkin[0] = 0;
    } else if (h.oneFrameText[0]) {
        DrawTopLineItem(h.oneFrameText, x, right, yellow, LanguagePageIndex());
        h.oneFrameText[0] = 0;
    } else if (HudSkinDownloadCar[0]) {
        char line[96];
        std::snprintf(line, sizeof line, Tx(TX_3g_ding_x_x), HudSkinDownloadCar, HudSkinDownloadName);
        DrawTopLineItem(line, x, right, white, LanguagePageIndex());
    } else if (showFps != 0) {
        const bool timeBit = (Options.options & OPTION_CLOCK_FOR_FPS) != 0;
        const bool clock = timeBit != ShiftCtrl();
        const float at = showFps == 1 ? -0.88f : 0.98f;
        char text[48];
        int page = SYMBOL_CODE_PAGE;
        if (!clock) {
            FormatFrameRate(text, sizeof text);
        } else if (GameViewFlags.mprPlayback) {
            FormatDateTime(GetLocalTimeCached(), text);
            page = LanguagePageIndex();
        } else {
            char both[FORMAT_CLOCK_BYTES];
            FormatClock(both, (Options.options & OPTION_TWELVE_HOUR) != 0);
            SafeCopy(text, both, 8);
        }
        DrawTopLineItem(text, at, true, white, page);
        if (ShiftCtrl() && viewed) {
            if (const PlayerSlot* slot = SlotOfCar(viewed, nullptr)) {
                const float gap = TextWidth(" ", kTopLineSize, 0);
                const uint32_t name = ColourArgb(kNameColour);
                if (showFps == 2)
                    DrawTopLineItem(slot->desc.name, at - TextWidth(text, kTopLineSize, page) - gap, true, name, 0);
                else
                    DrawTopLineItem(slot->desc.name, at + gap, false, name, 0);
            }
        }
    }
    if (showFps == 1 || (showFps == 0 && messageShown)) MessageAreaTop = kMessageListLowered;
}

// The small map and the 2D clocks; result the clocks' (nonzero when drawn).
int DrawMapAndClocks(Car* viewed, int cameraWord, bool resultsMode, int lightsSide, float leftTop, float rightTop,
                     float scale) {
    if (!viewed || HudMode == 0 || !(!OptionsOpen() || OptionsOpenTab == 4 || OptionsOpenTab == 5)) return 0;
    int side = Options.showMap;
    if (side == 2 && resultsMode) side = 0;
    if (side != 0 && side != lightsSide && HudState.panel == 0 && CurrentWorld) {
        const bool roofless = viewed->noRoof != 0;
        const bool light = ViewMode == 1 || ViewMode == 2 || (ViewMode == 3 && !roofless) ||
                           (ViewMode == 4 && !roofless && (cameraWord == 4 || cameraWord == 5));
        (void)light;  // the map's background colour is chosen by the map drawing
        const FixVec centre = viewed->referencePosition;
        const bool rotate = (Options.screenFlags & SCREEN_ROTATE_MAP) != 0;
        if (SetMapTransform(rotate ? &centre : nullptr, side == 2 ? 1 : 0, side == 2 ? 1.0f : -1.0f,
                            side == 2 ? rightTop : leftTop, 0.22f, 0) &&
            CurrentWorld->DrawTrackMap(light ? 1 : 0, 4))
            DrawMapCars(HudState.viewedRow, -1);
    }
    const bool external = ViewMode < 3;
    const bool clocks = (external && Options.clocksExternal) || ViewMode == 0 ||
                        (ViewMode == 3 && (Options.clocksInternal & 2)) ||
                        (ViewMode == 4 && (TheCustomView.clocksMode & 2));
    return clocks ? DrawHudDash(viewed, scale) : 0;
}

}  // namespace

void Hud::Draw(Car* viewed, Car* own, int cameraWord, ScreenProcess* process, ReplayBarHandler replayBar) {
    Hud& h = HudState;
    const bool logoFlag = (Options.screenFlags & SCREEN_LOGO) != 0;
    // Panels of this frame count down the flag holds by the steps run.
    if (CurrentRace) {
        const uint32_t now = CurrentRace->stepCounter;
        const int32_t ran = now >= h.holdStep ? static_cast<int32_t>(now - h.holdStep) : 0;
        h.blueFlagHold = h.blueFlagHold > ran ? h.blueFlagHold - ran : 0;
        h.yellowFlagHold = h.yellowFlagHold > ran ? h.yellowFlagHold - ran : 0;
        h.holdStep = now;
    }
    if (HudMode == 2) {
        if (LogoPicture && logoFlag && !HudExternalButtonInCorner) Hud::DrawLogo();
        return;
    }
    const FrameSettings saved{HudMode, Options.showFps};
    h.viewedRow = -1;
    if (OptionsOpenTab == 8 || OptionsOpenTab == 9 || (Options.showFps == 1 && logoFlag)) Options.showFps = 0;
    if (viewed) {
        if (!SubScreenOpen(process)) {
            if (h.panel == 1) {
                HudMode = 0;
                Hud::DrawCarDiagrams(viewed);
            } else if (h.panel == 2) {
                HudMode = 0;
                DrawSoundEditorPanel(viewed, process);
            }
        }
        h.viewedRow = ViewedRow(viewed);
    }
    const float leftEdge = StereoHud ? -0.75f : -1.0f;
    const float scale = StereoHud ? 0.75f : 1.0f;
    Hud::DrawStatusLine(viewed);
    const float rightTop = Hud::DrawTimingPanel(viewed, scale);
    const int lightsSide = DrawStartLights(rightTop);
    float leftTop = leftEdge;
    if (lightsSide != 1 && LogoPicture && logoFlag && !HudExternalButtonInCorner) {
        const float below = Hud::DrawLogo();
        if (below > leftTop) leftTop = below;
    }
    const bool resultsMode = ResultsMode(viewed, own);
    if (!OptionsOpen() && HudFrameGraphMode == 2) DrawFrameTimeGraph(process);
    const int clocks = DrawMapAndClocks(viewed, cameraWord, resultsMode, lightsSide, leftTop, rightTop, scale);
    const bool external = ViewMode < 3;
    const bool pedals = (Options.screenFlags & SCREEN_PEDALS) && !external;
    if (!h.listsHidden && HudMode != 0 && (!OptionsOpen() || OptionsOpenTab == 5)) {
        if (resultsMode) {
            Hud::DrawResultsTable(viewed, rightTop);
        } else if (viewed && HudInfoPanel == 0 && (Options.screenFlags & SCREEN_POSITION_LIST) && CurrentRace &&
                   CurrentRace->orderCount > 1) {
            const int gauge = (Options.screenFlags & SCREEN_STEERING_GAUGE) && clocks ? clocks : 0;
            Hud::DrawPositionList(process, viewed, gauge, pedals && gauge == 0 ? 0.92f : 1.0f);
        }
    }
    if (viewed && !HudTextOverlay) {
        if (OptionsOpenTab != 7) {
            if (HudMode != 0 && pedals) {
                const float throttle = viewed->engine.throttle, brake = viewed->brake;
                DrawPedalBars(viewed->handbrake, viewed->engine.clutchPedal, brake, throttle, 1.0f, scale);
                if (!StereoHud && HudRightEdge > 0.92f) HudRightEdge = 0.92f;
            }
            if (clocks && (Options.screenFlags & SCREEN_STEERING_GAUGE) && Options.showNames != 1 &&
                (ViewMode == 4 || ViewMode == 0)) {
                const CarSetup* setup = viewed->setup;
                h.steeringLock = setup ? setup->maxSteeringLock * kPi / 180.0f : kPi / 4.0f;
                h.steerInputA = viewed->SteerInputToAngle(viewed->inputs[INPUT_STEER]);
                h.steerInputB = viewed->steer[0];
                DrawSteeringGauge(SteeringGaugeRecord{h.steerInputA, h.steerInputB, h.steeringLock}, scale);
            }
        }
        if (HudInfoPanel != 0 && HudMode != 0 && h.panel == 0 && viewed->wheelCount == 4 && !SubScreenOpen(process) &&
            (!replayBar || StereoHud))
            Hud::DrawInfoPanel(viewed, scale, clocks, pedals);
    }
    if (replayBar) ReplayBarDraw(process, replayBar);
    DrawTopLine(viewed, saved, Options.showFps);
    HudMode = saved.hudMode;
    Options.showFps = saved.showFps;
}

void Hud::DrawMinimal(Car* viewed, ScreenProcess*) {
    if (!GraphicsEnabled || NoDraw || Options.showFps == 0 || OptionsOpen()) return;
    char text[32];
    FormatFrameRate(text, sizeof text);
    DrawTopLineItem(text, -0.88f, true, HUD_WHITE, SYMBOL_CODE_PAGE);
    MessageAreaTop = kMessageListLowered;
    Hud::DrawStatusLine(viewed);
}

void Hud::DrawCarDiagrams(Car* car) {
    if (!car) return;
    PrepareCarDrawing(car);
    DrawCarDiagram(car, 1, 0.05f, -0.95f, 0.9f, 0.68f);
    DrawCarDiagram(car, 0, 0.05f, 0.27f, 0.9f, 0.68f);
}

// ---- The game view's display ------------------------------------------------------------------

namespace {

// In a replay the bar shows for its show time after the mouse came near
// it, and while it is dragged or a seek runs.
bool ReplayBarWanted(const GameView* view) {
    if (!view->replayPlayback && GameMode != GAME_REPLAY && !GameViewFlags.mprPlayback) return false;
    if (LessonRuns()) return false;
    return view->keys.replayBarCountdownMs > 0 || ReplayBar.dragging || SeekActive;
}

void DrawDisplay(GameView* view, Car* viewed, Car* own) {
    ScreenProcess* owner = static_cast<ScreenProcess*>(view->owner);
    ReplayBar.shown = 0;
    HudState.listsHidden = 0;
    if (IsDedicatedHost() || !GraphicsEnabled) {
        if (GraphicsEnabled) Hud::DrawMinimal(viewed, owner);
        return;
    }
    // 27. The player list (it hides the HUD's own lists under it).
    if (view->PlayerListShown()) PlayerListPanel(owner);
    const bool bar = ReplayBarWanted(view);
    if (!LastSceneFrame.drew3D) {
        if (!NoDraw) Hud::DrawSystemStatus(ColourArgb(InterfacePalette[PAL_INFO]));
        if (bar) ReplayBarDraw(owner, ReplayBarAction);
        return;
    }
    HudRightEdge = 1.0f;
    if (LastSceneFrame.mirrorDrawn && LastSceneFrame.mirrorMode >= 2 && view->lookDirection == LOOK_AHEAD)
        DrawMirrorOverlay(HudTargetHandle(MirrorRenderTarget), ViewCamera.viewPitch);
    if (LastSceneFrame.dashboard) DrawDashboardOverlay(LastSceneFrame.dashboard);
    if (HudMode == 2 && bar) ReplayBarDraw(owner, ReplayBarAction);
    Hud::Draw(viewed, own, ViewCamera.driverVisibility, owner, bar ? ReplayBarAction : nullptr);
}

}  // namespace

void DrawGameDisplay(Car* viewed, Car* own) {
    GameView* view = CurrentGameView;
    if (!view) return;
    // 26. A lesson may hide the display for the frame.
    const int32_t mode = HudMode;
    if (LessonHidesHud()) HudMode = 0;
    DrawDisplay(view, viewed, own);
    HudMode = mode;
}
