// The race information of the HUD: the timing panel at the top right, the
// position list along the right edge, the results table that replaces it
// once the session has results, and the name labels over the cars. All are
// drawn each frame from the race and the cars' timing; they keep nothing.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/floatmath.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "car/services.h"
#include "race/camera.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "race/views.h"
#include "scene/cardraw.h"
#include "scene/gameview_scene.h"
#include "scene/hud.h"
#include "shell/buttons.h"
#include "shell/charset.h"
#include "shell/mainloop.h"
#include "shell/process.h"
#include "shell/textdraw.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "world/services.h"
#include "world/world.h"

namespace {

constexpr float kSize = 0.0225f, kLineHeight = 0.04f, kLineStep = 0.05f;
constexpr float kValueRight = 0.98f, kGap = 0.02f;
constexpr float kCounterSize = 0.0675f, kCounterHeight = 0.12f;
constexpr uint32_t kBetter = 0xFFA0FFA0u, kWorse = 0xFFFA8C78u, kPenaltyRed = 0xFFFF2828u;
constexpr int32_t kMaxLapTime = 359999;
constexpr int kTimeStyle = 2;
// The time-out of the hour races is counted from this many hundredths an hour.
constexpr int32_t kHundredthsPerHour = 360000;
const Colour kRowGrey = {200, 200, 200, 0};
const Colour kRowWhite = {255, 255, 255, 0};
const Colour kLightBlue = {160, 160, 255, 0};
const Colour kLightYellow = {255, 255, 160, 0};
const Colour kLightGreen = {160, 255, 160, 0};

int LanguagePage() {
    const int p = LanguageCodePageIndex();
    return p < 0 ? 0 : p;
}

bool ShiftCtrlInMultiplayer() { return ShiftDown && CtrlDown && InMultiplayer(); }

// The name a row shows: the player's, or with Shift and Ctrl held in
// multiplayer its connection's user name.
const char* RowName(const PlayerSlot& slot) {
    static char userNames[RACE_PLAYER_SLOTS][24];
    if (!ShiftCtrlInMultiplayer()) return slot.desc.name;
    const int i = static_cast<int>(&slot - CurrentRace->players);
    uint32_t number = 0;
    if (i < 0 || i >= RACE_PLAYER_SLOTS || !ConnUserInfo(slot.desc.connectionId, &number, userNames[i]))
        return slot.desc.name;
    userNames[i][23] = 0;
    return userNames[i];
}

struct TimeLine {
    LangId label;
    uint32_t value;
    uint32_t colour;
    bool emptyLabel;  // the first segment of the hot lap's splits
    bool plusLabel;
};

}  // namespace

bool HudLastTime(const PlayerSlot* slot, uint32_t* time, bool* endedLap) {
    if (!slot) return false;
    const CarRaceState& st = slot->race;
    const int count = CurrentWorld ? CurrentWorld->GetCheckpointCount() : 1;
    const int splits = count > 1 ? (count - 1 < 3 ? count - 1 : 3) : 0;
    if (st.lapState == 2 && st.laps > 0) {
        *time = st.lastTiming[splits];
        *endedLap = true;
        return *time != 0;
    }
    if (st.lapState > 2) {
        *time = st.lastSplitTime;
        *endedLap = false;
        return true;
    }
    return false;
}

float Hud::DrawTimingPanel(Car* car, float s) {
    float y0 = (Options.showFps == 2 && s == 1.0f) ? 0.08f - s : 0.02f - s;
    if (!CurrentWorld || CurrentWorld->GetCheckpointCount() <= 0) return y0;
    const bool lesson = LessonRunningState() != 0;
    if (!car || (HudState.panel != 0) || (HudMode != 1 && !lesson) || (OptionsOpenTab != 0 && OptionsOpenTab != 5))
        return y0 + 0.15f;
    RaceSession* race = CurrentRace;
    PlayerSlot* slot = race ? race->PlayerByCar(car, nullptr) : nullptr;
    if (!race || !slot) return y0 + 0.15f;
    const CarRaceState& st = slot->race;
    const float top = y0;
    uint32_t panelColour = HUD_WHITE;
    char text[160];
    if (race->hotLapTiming) {
        const char* route = RouteStatusText();
        std::snprintf(text, sizeof text, Tx(TX_3h_s_coln_s), route ? route : Tx(TX_3h_hls_hlvc), "");
        size_t n = std::strlen(text);
        while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
        auto add = [&](const char* piece) { std::strncat(text, piece, sizeof text - std::strlen(text) - 1); };
        const char* states[3] = {"", Tx(TX_3a_rsk_okok), Tx(TX_3h_hls_inva)};
        if (race->currentLapState == 0 && race->nextLapState == 0) {
            add(Tx(TX_3h_hlv_strt));
        } else {
            if (race->currentLapState) {
                add(Tx(TX_3h_hlv_lap_));
                add(states[race->currentLapState <= 2 ? race->currentLapState : 2]);
            }
            if (race->nextLapState) {
                add(Tx(TX_3h_hlv_next));
                add(states[race->nextLapState <= 2 ? race->nextLapState : 2]);
            }
        }
        if (race->bestHotLapNumber) {
            char piece[48];
            FormatLapTime(piece, " [", 0, static_cast<int>(race->bestHotLapTimes[race->bestHotLapTimingCount ? race->bestHotLapTimingCount - 1 : 0]), 0);
            add(piece);
            std::snprintf(piece, sizeof piece, " %s %d]", Tx(TX_3a_smalllap), int(race->bestHotLapNumber));
            add(piece);
        }
        if (race->hotLapTiming == 2) add(Tx(TX_3h_hlv_modi));
        DrawTextShadowed(text, kValueRight - TextWidth(text, kSize, LanguagePage()), y0, kSize, kLineHeight,
                         HudState.highlightColour, LanguagePage());
        y0 += kLineStep;
    }
    TimeLine lines[12];
    int n = 0;
    const int state = RaceStateWord();
    if (state == 2 && race->stepCounter >= uint32_t(race->startSeconds) * 100u) {
        int32_t left = race->TimeRemaining();
        if (left < 0) {
            left = 0;
            panelColour = HUD_ORANGE;
        }
        lines[n++] = TimeLine{TX_3a_timequal, uint32_t(left), panelColour, false, false};
    }
    const int32_t now = race->RaceTime();
    if (race->laps > 190) {
        if (st.lapState != 1) {
            const uint32_t total = now > 0 ? uint32_t(now) : 0;
            const bool over = int32_t(total) >= (race->laps - 190) * kHundredthsPerHour;
            lines[n++] = TimeLine{TX_3a_timetotl, total, over ? HUD_ORANGE : HUD_WHITE, false, false};
        }
    } else if (race->resultCount > 0 && !LayoutHasFinishLine()) {
        panelColour = HUD_ORANGE;
    }
    const bool lessonWithLaps = lesson && race->laps > 0;
    if ((st.laps > 0 || race->IsRace() || race->hotLapTiming || st.lapState > 2) && st.lapState != 1 && !lessonWithLaps) {
        uint32_t last = 0;
        bool lap = false;
        const bool haveLast = HudLastTime(slot, &last, &lap) && last >= 1 && last <= uint32_t(kMaxLapTime);
        const bool bestValid = st.bestLap > 0 && st.bestLap <= uint32_t(kMaxLapTime);
        const bool displayed = car->lapTimeDisplay > 0;
        uint32_t lastColour = panelColour;
        if (displayed && bestValid && haveLast) lastColour = last <= st.bestLap ? kBetter : kWorse;
        const bool held = ShiftDown && CtrlDown && bestValid;
        const bool slower = displayed && haveLast && bestValid && last > st.bestLap;
        if (!held && !slower) {
            const int32_t current = now - int32_t(st.lapStartTime);
            lines[n++] = TimeLine{TX_3h_timetime, uint32_t(current > 0 ? current : 0), panelColour, false, false};
        }
        if ((held || slower || (race->IsRace() && race->laps <= 190)) && bestValid)
            lines[n++] = TimeLine{TX_3a_timebest, st.bestLap, panelColour, false, false};
        if (race->hotLapTiming && st.lapState != 3 && haveLast && race->bestHotLapNumber) {
            const int count = CurrentWorld->GetCheckpointCount();
            const int passed = st.lapState == 2 ? count : st.lapState - 2;
            uint32_t previous = 0;
            for (int k = 0; k < passed && k < 4 && n < 11; ++k) {
                const uint32_t t = race->bestHotLapTimes[k];
                lines[n++] = TimeLine{TX_3a_timesplt, t - previous, panelColour, k == 0, k != 0};
                previous = t;
            }
        }
        if (haveLast && n < 11) lines[n++] = TimeLine{lap ? TX_3a_smalllap : TX_3a_oht_splt, last, lastColour, false, false};
    }
    const int32_t penalty = car->remote ? 0 : 0;
    (void)penalty;
    // The two passes: values right-aligned, then the labels left of them all.
    float left = kValueRight;
    float y = y0;
    char value[32];
    for (int i = 0; i < n; ++i, y += kLineStep) {
        FormatLapTime(value, "", 0, static_cast<int>(lines[i].value), kTimeStyle);
        const float w = TextWidth(value, kSize, SYMBOL_CODE_PAGE);
        DrawTextShadowed(value, kValueRight - w, y, kSize, kLineHeight, lines[i].colour, SYMBOL_CODE_PAGE);
        if (kValueRight - w < left) left = kValueRight - w;
    }
    y = y0;
    for (int i = 0; i < n; ++i, y += kLineStep) {
        const char* label = lines[i].emptyLabel ? "" : lines[i].plusLabel ? "+" : Tx(lines[i].label);
        DrawTextShadowed(label, left - kGap - TextWidth(label, kSize, LanguagePage()), y, kSize, kLineHeight,
                         lines[i].colour, LanguagePage());
    }
    float after = y0 + n * kLineStep;
    if (st.lapState != 1 && !(lesson && race->laps == 1)) {
        const int laps = race->IsRace() ? race->LapCount() : 0;
        if (laps)
            std::snprintf(text, sizeof text, "%d/%d", int(st.laps) + 1, laps);
        else
            std::snprintf(text, sizeof text, "%d", int(st.laps) + 1);
        const float w = TextWidth(text, kCounterSize, LanguagePage());
        const float counterLeft = left - kGap - w - (n ? TextWidth(Tx(TX_3a_timebest), kSize, LanguagePage()) + kGap : 0.0f);
        DrawTextShadowed(text, counterLeft, top, kCounterSize, kCounterHeight, panelColour, LanguagePage());
        const char* position = nullptr;
        int page = LanguagePage();
        if (st.finished && car->statusTag[0]) {
            position = car->statusTag;
            page = 0;
        } else if (HudState.viewedRow >= 0) {
            position = PositionText(HudState.viewedRow + 1);
        }
        if (position)
            DrawTextShadowed(position, counterLeft - kGap - TextWidth(position, kCounterSize, page), top, kCounterSize,
                             kCounterHeight, HudState.highlightColour, page);
    }
    return after > top + 0.15f ? after : top + 0.15f;
}

// ---- The position list ------------------------------------------------------------------

void PositionListClick(ScreenProcess*, int, intptr_t slotIndex) {
    RaceSession* race = CurrentRace;
    if (!race || slotIndex < 0 || slotIndex >= race->playerCount) return;
    if (Car* car = race->players[slotIndex].car) SetViewedCar(car);
}

void Hud::DrawPositionList(ScreenProcess* process, Car* viewed, int g, float xr) {
    RaceSession* race = CurrentRace;
    if (!race || race->orderCount == 0) return;
    float yb = StereoHud ? 0.75f : 1.0f;
    if (g) yb -= InterfaceAspectInv * (g == 2 ? 0.15f : 0.32f);
    if (OptionsOpenTab == 5 && yb > 0.85f) yb = 0.85f;
    const int count = race->orderCount;
    const float f = count > 24 ? 24.0f / count : 1.0f;
    const float h = 0.04f * f;
    if (!StereoHud) HudRightEdge = xr - 0.225f;
    const PlayerSlot* viewedSlot = race->PlayerByCar(viewed, nullptr);
    ScreenProcess* owner = CursorShowMs > 0 || MouseInClient ? process : nullptr;
    for (int i = count - 1; i >= 0; --i) {
        const int index = race->order[i];
        if (index >= race->playerCount) continue;
        const PlayerSlot& slot = race->players[index];
        if (!slot.car) continue;
        const bool own = &slot == viewedSlot;
        AddValueButton(owner, xr - 0.15f * f, yb - h, xr, yb, index, RowName(slot), 0, 0, BUTTON_KIND_ROW_LABEL,
                       own ? &kRowWhite : &kRowGrey, PositionListClick);
        if (own) {
            AddButtonFirst(nullptr, xr - 0.175f * f, yb - h, xr - 0.15f * f, yb, 0, "\x9B", 0, 0, BUTTON_KIND_ROW_LABEL,
                           &kLightGreen, nullptr);
        } else if (viewedSlot && slot.race.laps == viewedSlot->race.laps && slot.race.lapState == viewedSlot->race.lapState &&
                   slot.race.lapState > 2) {
            const int64_t a = int64_t(slot.race.lapStartTime) + slot.race.lastSplitTime;
            const int64_t b = int64_t(viewedSlot->race.lapStartTime) + viewedSlot->race.lastSplitTime;
            const int64_t d = a > b ? a - b : b - a;
            AddButton(nullptr, xr - 0.225f * f, yb - h, xr - 0.15f * f, yb, static_cast<intptr_t>(d), "", 0, 0,
                      BUTTON_KIND_TIME_LABEL, a > b ? &kLightBlue : &kLightYellow, nullptr);
        }
        yb -= h;
    }
}

// ---- The results table -------------------------------------------------------------------

void Hud::DrawResultsTable(Car* viewed, float top) {
    RaceSession* race = CurrentRace;
    if (!race || race->resultCount == 0) return;
    const bool qualifying = RaceStateWord() == 2;
    const bool layoutLine = LayoutHasFinishLine();
    const int count = race->resultCount;
    uint32_t fastest = 0;
    if (!qualifying && count > 1)
        for (int i = 0; i < count; ++i)
            if (race->results[i].bestLap && (!fastest || race->results[i].bestLap < fastest))
                fastest = race->results[i].bestLap;
    int first = 0, rows = count;
    float f = 1.0f;
    if (layoutLine) {
        first = race->resultsScroll < count ? race->resultsScroll : 0;
        rows = count - first < 12 ? count - first : 12;
    } else if (count > 24) {
        f = 24.0f / count;
    }
    const float h = 0.04f * f;
    const float xe = 1.0f + (qualifying ? 0.2f * f : layoutLine ? 0.1f * f : 0.0f);
    const float cols[8] = {xe - 0.6f * f,  xe - 0.55f * f, xe - 0.35f * f, xe - 0.3f * f,
                           xe - 0.2f * f,  xe - 0.1f * f,  xe - 0.05f * f, xe};
    const Colour* white = &InterfacePalette[PAL_WHITE];
    float y = top + h;
    AddButton(nullptr, cols[1], y, cols[2], y + h, 0, Tx(TX_3a_capsdrvr), 0, 0, BUTTON_KIND_ROW_LABEL, white, nullptr);
    AddButton(nullptr, cols[2], y, cols[3], y + h, 0, Tx(TX_3g_caps_car), 0, 0, BUTTON_KIND_ROW_LABEL, white, nullptr);
    AddButton(nullptr, cols[3], y, cols[4], y + h, 0, Tx(TX_3a_capsbstl), 0, 0, BUTTON_KIND_ROW_LABEL, white, nullptr);
    if (!qualifying) {
        if (race->results[0].laps > 1)
            AddButton(nullptr, cols[4], y, cols[5], y + h, race->results[0].laps, Tx(TX_3g_capsxlps), 0, 0,
                      BUTTON_KIND_INT_LABEL, white, nullptr);
        else
            AddButton(nullptr, cols[4], y, cols[5], y + h, 0, Tx(TX_3a_capstotl), 0, 0, BUTTON_KIND_ROW_LABEL, white,
                      nullptr);
    }
    if (!layoutLine) {
        AddButton(nullptr, cols[5], y, cols[6], y + h, 0, Tx(TX_3h_caps_pit), 0, 0, BUTTON_KIND_ROW_LABEL, white, nullptr);
        AddButton(nullptr, cols[6], y, cols[7], y + h, 0, Tx(TX_3h_caps_pty), 0, 0, BUTTON_KIND_ROW_LABEL, white, nullptr);
    }
    const PlayerSlot* viewedSlot = race->PlayerByCar(viewed, nullptr);
    const char* viewedName = viewedSlot ? viewedSlot->desc.name : nullptr;
    const Colour* grey = &kRowGrey;
    const Colour* highlight = &InterfaceColours.titleGrey;
    const Colour* plain = &InterfaceColours.textUnselected;
    const RaceResult& winner = race->results[0];
    for (int r = first; r < first + rows; ++r) {
        y += h;
        const RaceResult& res = race->results[r];
        if (res.Disqualified())
            AddButtonFirst(nullptr, cols[0], y, cols[1], y + h, 0, "\x95", 0, 0, BUTTON_KIND_ROW_LABEL, grey, nullptr);
        else if ((res.flags & RESULT_CONFIRMED) || qualifying || layoutLine)
            AddButton(nullptr, cols[0], y, cols[1], y + h, r + 1, "%d", 0, 0, BUTTON_KIND_INT_LABEL, grey, nullptr);
        else
            AddButton(nullptr, cols[0], y, cols[1], y + h, 0, "?", 0, 0, BUTTON_KIND_ROW_LABEL, grey, nullptr);
        const char* name = res.name;
        if (ShiftCtrlInMultiplayer() && res.userName[0]) name = res.userName;
        const bool same = viewedName && std::strcmp(res.name, viewedName) == 0;
        AddValueButton(nullptr, cols[1], y, cols[2], y + h, 0, name, 0, 0, BUTTON_KIND_ROW_LABEL, same ? highlight : plain,
                       nullptr);
        AddValueButton(nullptr, cols[2], y, cols[3], y + h, 0, res.carCode, 0, 0, BUTTON_KIND_ROW_LABEL, grey, nullptr);
        AddButton(nullptr, cols[3], y, cols[4], y + h, static_cast<intptr_t>(res.bestLap), "", 0, 0,
                  BUTTON_KIND_TIME_LABEL, res.bestLap == fastest && fastest ? highlight : plain, nullptr);
        if (!qualifying) {
            if (res.Disqualified()) {
                AddButton(nullptr, cols[4], y, cols[5], y + h, 0, Tx(TX_3a_dsqulcap), 0, 0, BUTTON_KIND_ROW_LABEL, plain,
                          nullptr);
            } else if (res.laps == winner.laps) {
                const bool overall = r == 0 && ((Options.screenFlags & SCREEN_OVERALL_TIMES) || layoutLine);
                if (r == 0 && !overall)
                    AddButton(nullptr, cols[4], y, cols[5], y + h, 0, "+", 0, 0, BUTTON_KIND_TIME_LABEL, highlight,
                              nullptr);
                else if (overall)
                    AddButton(nullptr, cols[4], y, cols[5], y + h, static_cast<intptr_t>(res.totalTime), "", 0, 0,
                              BUTTON_KIND_TIME_LABEL, highlight, nullptr);
                else
                    AddButton(nullptr, cols[4], y, cols[5], y + h,
                              static_cast<intptr_t>(res.totalTime - winner.totalTime), "+", 0, 0,
                              BUTTON_KIND_TIME_LABEL, plain, nullptr);
            } else if (winner.laps - res.laps == 1) {
                AddButton(nullptr, cols[4], y, cols[5], y + h, 0, Tx(TX_3g_plus1lap), 0, 0, BUTTON_KIND_ROW_LABEL, plain,
                          nullptr);
            } else {
                AddButton(nullptr, cols[4], y, cols[5], y + h, winner.laps - res.laps, Tx(TX_3g_plusxlps), 0, 0,
                          BUTTON_KIND_INT_LABEL, plain, nullptr);
            }
        }
        if (!layoutLine) {
            AddButton(nullptr, cols[5], y, cols[6], y + h, res.pitStops, "%d", 0, 0, BUTTON_KIND_INT_LABEL, plain, nullptr);
            const char* tag = res.flags & RESULT_30_SECONDS   ? "[30]"
                              : res.flags & RESULT_45_SECONDS  ? "[45]"
                              : res.flags & RESULT_DRIVE_THROUGH ? "[DT]"
                              : res.flags & RESULT_STOP_GO     ? "[SG]"
                              : res.flags & RESULT_NO_PIT_STOP ? "[PIT]"
                                                               : "";
            AddButton(nullptr, cols[6], y, cols[7], y + h, 0, tag, 0, 0, BUTTON_KIND_ROW_LABEL, plain, nullptr);
        }
    }
}

// ---- Name labels ---------------------------------------------------------------------------

void Hud::PrepareNameLabel(Car* car, bool nearFlag) {
    CarDrawing* d = car ? CarDrawingOf(car, false) : nullptr;
    if (!d) return;
    CarNameLabel& label = d->nameLabel;
    label.text[0] = 0;
    const float L = nearFlag ? 30.0f : 60.0f;
    // The point 1.5 m above the car's reference point, in the camera's frame.
    const float px = (car->referencePosition.x - TheCamera.position.x) / 65536.0f;
    const float py = (car->referencePosition.y - TheCamera.position.y) / 65536.0f;
    const float pz = (car->referencePosition.z - TheCamera.position.z) / 65536.0f + 1.5f;
    const Mat3f& m = CurrentView.viewMatrix;
    const float depth = m.m[2][0] * px + m.m[2][1] * py + m.m[2][2] * pz;
    const float scaled = depth * SceneFrame.distanceFactor;
    if (!(depth > 0.25f) || !(scaled < L)) return;
    RaceSession* race = CurrentRace;
    PlayerSlot* slot = race ? race->PlayerByCar(car, nullptr) : nullptr;
    if (!slot) return;
    const char* name = RowName(*slot);
    char text[96];
    if (car->statusTag[0])
        std::snprintf(text, sizeof text, "%s^8 (%s)", name, car->statusTag);
    else
        SafeCopy(text, name, sizeof text);
    const float savedScale = TextWidthScale;
    TextWidthScale = 1.0f;
    const float half = TextWidth(text, 0.3f, 0) * 0.5f;
    TextWidthScale = savedScale;
    const FixVec offset{RoundToInt32(px * 65536.0f), RoundToInt32(py * 65536.0f), RoundToInt32(pz * 65536.0f)};
    if (SphereInWorldFrustum(&offset, RoundToInt32((half + 0.225f) * 65536.0f)) == SPHERE_OUTSIDE) return;
    SafeCopy(label.text, text, sizeof label.text);
    int alpha = 255;
    if (scaled > 0.8f * L) alpha = 255 - static_cast<int>(std::lround((scaled - 0.8f * L) * 255.0f / (0.2f * L)));
    if (alpha < 0) alpha = 0;
    label.colour = uint32_t(alpha) << 24 | 0xA0F050u;
    label.point = Vec3f{px, py, pz};
    label.halfWidth = half;
    label.right = Vec3f{m.m[0][0], m.m[0][1], m.m[0][2]};
    label.up = Vec3f{m.m[1][0], m.m[1][1], m.m[1][2]};
    label.nearFlag = nearFlag;
}
