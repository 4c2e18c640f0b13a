// The race status line: the one centred line of large text near the top of
// the screen that tells the driver the single most important thing of the
// moment, and the smaller detail line below it. The first case of the list
// that applies ends the line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "car/services.h"
#include "race/camera.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/racecontrol.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "scene/hud.h"
#include "shell/dialogs.h"
#include "shell/process.h"
#include "shell/profile.h"
#include "shell/textdraw.h"
#include "world/path.h"
#include "world/pathlocator.h"
#include "world/pathprobe.h"
#include "world/services.h"
#include "world/world.h"

namespace {

// The holds of the flags (steps).
constexpr int32_t kFlagHoldSteps = 100;
// Cars this many path nodes ahead give a yellow flag.
constexpr int kYellowNodesMin = 1, kYellowNodesMax = 30;
// The session description shows for this long after the start lights began
// (ms), shorter on a layout that starts its own runs.
constexpr uint32_t kDescriptionMs = 5000, kLayoutDescriptionMs = 3000;
// A wrong-way count above this shows "WRONG WAY".
constexpr int kWrongWayShown = 200;
// A turn arrow in the pit lane when the car points more than 45 degrees off
// the lane.
constexpr float kCos45 = 0.7071f;
// A stop-go served shows "[penalty]" for its first ten seconds.
constexpr uint32_t kStopGoShownHundredths = 1000;
constexpr uint32_t kBlinkBit = 0x400;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00F000u;

uint32_t LineColour() {
    const Colour& c = Options.splitText;
    return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

bool TextEntryOpen() { return DialogOpen != 0; }

void Set(StatusLineText* out, const char* text, uint32_t colour) {
    SafeCopy(out->line, text, sizeof out->line);
    out->colour = colour;
}

void SetDetail(StatusLineText* out, const char* text, uint32_t colour) {
    SafeCopy(out->detail, text, sizeof out->detail);
    out->detailColour = colour;
}

// The car-independent part: 0 nothing (the rest may follow), 1 a text, 2
// the line stays empty.
int SystemStatus(StatusLineText* out, uint32_t colour) {
    const bool lesson = LessonRunningState() != 0;
    if (OptionsOpenTab != 0 || HudMode == 2 ||
        (HudMode == 0 && (lesson || !(Options.options & OPTION_FLAGS_IN_REDUCED))))
        return 2;
    char text[128];
    if (CloseAllScreens) {
        Set(out, Tx(TX_3h_exiting_), colour);
        return 1;
    }
    if (SessionAction.pending && SessionAction.countdown) {
        SessionActionText(text, sizeof text, SessionAction.pending, SessionAction.countdown);
        Set(out, text, LineColour());
        return 1;
    }
    if (ReplayHalted && (ProgramTimeMs & kBlinkBit)) {
        Set(out, Tx(TX_3a_reploose), colour);
        return 1;
    }
    if (GamePaused && (ProgramTimeMs & kBlinkBit)) {
        Set(out, Tx(TX_3a_pausetxt), colour);
        return 1;
    }
    if (CurrentRace && CurrentRace->carsReady == 0) {
        Set(out, Tx(TX_3a_carerror), colour);
        return 1;
    }
    if (HudState.lessonText[0]) {
        Set(out, HudState.lessonText, colour);
        return 1;
    }
    return 0;
}

void SpeedUnitText(float metresPerSecond, char* value, const char** unit) {
    const bool kmh = Player.speedUnit == 1;
    std::snprintf(value, 16, "%.0f", static_cast<double>(metresPerSecond * (kmh ? 3.6f : 2.237f)));
    *unit = kmh ? "km/h" : "mph";
}

// The pit work item's text on the detail line.
void WorkItemText(int item, char* out, int size) {
    const LangId wheels[4] = {TX_3g_capslefr, TX_3g_capsrifr, TX_3g_capslere, TX_3g_capsrire};
    out[0] = 0;
    if (item == 1) {
        SafeCopy(out, Tx(TX_3g_capsstop), static_cast<size_t>(size));
    } else if (item >= 2 && item <= 13) {
        const int k = item - 2;
        const int place = k / 2;  // 0 front, 1 left front, 2 right front, 3 rear, 4 left rear, 5 right rear
        static const LangId kPlaces[6] = {TX_3g_capsfrnt, TX_3g_capslefr, TX_3g_capsrifr,
                                          TX_3g_capsrear, TX_3g_capslere, TX_3g_capsrire};
        (void)wheels;
        std::snprintf(out, static_cast<size_t>(size), Tx(k % 2 == 0 ? TX_3g_capsxdam : TX_3g_capsxcha),
                      Tx(kPlaces[place]));
    } else if (item == 14 || item == 15) {
        std::snprintf(out, static_cast<size_t>(size), Tx(TX_3h_capsxdmg), Tx(item == 14 ? TX_3g_capsminr : TX_3g_capsmajr));
    } else if (item == 16) {
        SafeCopy(out, Tx(TX_3g_capssetu), static_cast<size_t>(size));
    } else if (item == 17) {
        SafeCopy(out, Tx(TX_3h_capsrefu), static_cast<size_t>(size));
    }
}

bool YellowFlagAhead(Car* viewed) {
    RaceSession* race = CurrentRace;
    const TrackPath* path = PathWorldCurrentPath();
    if (!race || !path || path->mainCount <= 0) return false;
    if (!(viewed->speed > CarPathReferenceSpeed(viewed))) return false;
    const int own = CarLocator(viewed)->node;
    if (own < 0) return false;
    for (int i = 0; i < race->playerCount; ++i) {
        const PlayerSlot& s = race->players[i];
        if (!s.car || s.car == viewed || !s.race.yellowFlag) continue;
        const int node = CarLocator(s.car)->node;
        if (node < 0) continue;
        const int ahead = ((node - own) % path->mainCount + path->mainCount) % path->mainCount;
        if (ahead >= kYellowNodesMin && ahead <= kYellowNodesMax) return true;
    }
    return false;
}

void SessionDescription(StatusLineText* out) {
    const RaceSession* race = CurrentRace;
    const World* world = CurrentWorld;
    char kind[64] = "";
    const bool cruise = (SessionFlagsWord() & SESSION_CRUISE) != 0;
    if (race->hotLapMode) {
        std::snprintf(kind, sizeof kind, "%s", Tx(TX_3a_clhotlap));
        if (const char* route = RouteStatusText()) {
            const size_t n = std::strlen(kind);
            std::snprintf(kind + n, sizeof kind - n, " (%s)", route);
        }
    } else if (race->laps == 0) {
        SafeCopy(kind, Tx(cruise ? TX_3h_cruise_w : TX_3a_smlpract), sizeof kind);
    } else if (RaceStateWord() == 2) {
        if (race->qualifyingMinutes == 1)
            SafeCopy(kind, Tx(TX_3a_clonemin), sizeof kind);
        else
            std::snprintf(kind, sizeof kind, Tx(TX_3a_cl_xmins), int(race->qualifyingMinutes));
    } else if (race->laps == 1) {
        SafeCopy(kind, Tx(LessonRunningState() != 0 ? TX_3g_cltrning : TX_3a_clonelap), sizeof kind);
    } else if (race->laps >= LAPS_CODE_FIRST_HOURS) {
        const int hours = race->laps - (LAPS_CODE_FIRST_HOURS - 1);
        if (hours == 1)
            SafeCopy(kind, Tx(TX_3a_clonehor), sizeof kind);
        else
            std::snprintf(kind, sizeof kind, Tx(TX_3a_cl_xhors), hours);
    } else {
        std::snprintf(kind, sizeof kind, Tx(TX_3a_cl_xlaps), race->LapCount());
    }
    char name[64];
    SafeCopy(name, world ? world->GetConfigurationName() : "", sizeof name);
    const char* variant = world ? world->GetVariantSuffix() : "";
    if (variant && variant[0]) {
        const size_t n = std::strlen(name);
        std::snprintf(name + n, sizeof name - n, " [%s]", variant);
    }
    char line[128];
    std::snprintf(line, sizeof line, Tx(TX_3h_s_coln_s), name, kind);
    Set(out, line, LineColour());
    char wind[64] = "";
    if (race->wind && world) {
        char value[16];
        const char* unit;
        SpeedUnitText(world->wind[5], value, &unit);
        std::snprintf(wind, sizeof wind, Tx(TX_3a_windsp_x), std::atof(value), unit);
    }
    if (SessionFlagsWord() & SESSION_PIT_STOP_REQUIRED) {
        char detail[128];
        if (wind[0])
            std::snprintf(detail, sizeof detail, "%s ^3%s^8 - %s", Tx(TX_3g_pitstopr), Tx(TX_3a_smallyes), wind);
        else
            std::snprintf(detail, sizeof detail, "%s ^3%s^8", Tx(TX_3g_pitstopr), Tx(TX_3a_smallyes));
        SetDetail(out, detail, LineColour());
    } else if (wind[0]) {
        SetDetail(out, wind, LineColour());
    }
}

}  // namespace

const char* RouteStatusText() {
    if (!CurrentWorld) return nullptr;
    switch (CurrentWorld->GetRouteStatus()) {
        case 2: return Tx(TX_3h_hls_cust);
        case 3: return Tx(TX_3h_hls_inva);
        default: return nullptr;
    }
}

void ComposeStatusLine(Car* viewed, StatusLineText* out) {
    *out = StatusLineText{};
    const uint32_t C = LineColour();
    if (SystemStatus(out, C)) return;
    if (!viewed) {
        if (!IsDedicatedHost()) Set(out, Tx(TX_3h_nocarsrc), C);
        return;
    }
    RaceSession* race = CurrentRace;
    int slotIndex = -1;
    PlayerSlot* slot = race ? race->PlayerByCar(viewed, &slotIndex) : nullptr;
    if (!slot) return;
    const CarRaceState& st = slot->race;
    char text[128];
    if (st.retired) {
        Set(out, Tx(TX_3a_retrdcap), C);
        return;
    }
    const bool cruise = (SessionFlagsWord() & SESSION_CRUISE) != 0;
    if (!cruise) {
        if (YellowFlagAhead(viewed)) HudState.yellowFlagHold = kFlagHoldSteps;
        if (HudState.yellowFlagHold) {
            Set(out, Tx(TX_3g_yellcaps), HudState.highlightColour);
            return;
        }
        if (st.blueFlag) HudState.blueFlagHold = kFlagHoldSteps;
        if (HudState.blueFlagHold) {
            Set(out, Tx(TX_3g_bluecaps), HudState.blueFlagColour);
            return;
        }
    }
    if (viewed->remote) {
        if (st.reportedPitState) {
            Set(out, Tx(TX_3g_pit_stop), C);
            return;
        }
    } else if (st.pitWorkItem) {
        const int age = static_cast<int>((st.carClock - st.pitStopStart) / 100);
        if (st.pitLaneState == PIT_LANE_DONE) {
            LangId id = TX_3g_p_finshx;
            if (st.penalty == PENALTY_DRIVE_THROUGH_NOW)
                id = TX_3g_p_nowrkx;
            else if (st.penalty == PENALTY_STOP_GO_NOW)
                id = st.carClock - st.pitStopStart < kStopGoShownHundredths ? TX_3g_p_pnltyx : TX_3g_p_finshx;
            std::snprintf(text, sizeof text, Tx(id), age);
        } else {
            std::snprintf(text, sizeof text, Tx(TX_3g_pitstopx), age);
            char item[64];
            WorkItemText(st.pitWorkItem, item, sizeof item);
            SetDetail(out, item, C);
        }
        Set(out, text, C);
        return;
    }
    if (viewed->statusTag[0]) {
        Set(out, viewed->statusTag, C);
        out->latin = true;
        return;
    }
    if (st.wrongWayCount > kWrongWayShown && !cruise) {
        Set(out, Tx(TX_3a_wrngwcap), C);
        return;
    }
    if (st.penalty != PENALTY_NONE) {
        static const LangId kPenalties[7] = {TX_3g_drthrcap, TX_3g_drthrcap, TX_3g_drthrcap, TX_3a_stpgocap,
                                             TX_3a_stpgocap, TX_3g_30stimep, TX_3g_45stimep};
        static const LangId kReasons[7] = {TX_3g_drthrcap, TX_3h_pe_given, TX_3a_wrngwcap, TX_3h_falsesta,
                                           TX_3h_pe_speed, TX_3h_pe_short, TX_3h_pe_late_};
        Set(out, Tx(kPenalties[st.penalty <= 6 ? st.penalty : 0]), C);
        if (st.penaltyReason >= 1 && st.penaltyReason <= 6) SetDetail(out, Tx(kReasons[st.penaltyReason]), C);
        return;
    }
    uint32_t last = 0;
    bool lap = false;
    if (viewed->lapTimeDisplay > 0 && (Options.screenFlags & SCREEN_CHECKPOINT_TEXT) && HudLastTime(slot, &last, &lap)) {
        FormatLapTime(text, Tx(lap ? TX_3a_smllaptm : TX_3a_smlspltm), 1, static_cast<int>(last), 0);
        Set(out, text, C);
        return;
    }
    const World* world = CurrentWorld;
    const bool layoutLine = LayoutHasFinishLine();
    const bool lesson = LessonRunningState() != 0;
    if (world && race && !lesson) {
        const uint32_t limit = layoutLine && !race->hotLapMode ? kLayoutDescriptionMs : kDescriptionMs;
        if (world->startLightClock < limit) {
            SessionDescription(out);
            return;
        }
    }
    if (st.pitLaneState != PIT_LANE_OUT && st.pitLaneState != PIT_LANE_WORK && ViewMode >= 3 && !cruise && world) {
        Vec3f d{0.0f, 0.0f, 0.0f};
        bool have = false;
        const TrackPath* path = PathWorldCurrentPath();
        const int node = CarLocator(viewed)->node;
        if (path && node >= 0 && node < path->mainCount) {
            d = path->mainNodes[node].direction;
            have = true;
        }
        if (have) {
            const Vec3f f = CarForward(viewed);
            if (d.x * f.x + d.y * f.y < kCos45) {
                const float cx = TheCamera.forward.x / 65536.0f, cy = TheCamera.forward.y / 65536.0f;
                const float s = cy * d.x - cx * d.y;
                if (s > kCos45 || s < -kCos45) {
                    Set(out, s > kCos45 ? "\x9B" : "\x8B", C);
                    out->latin = true;
                    const int limit = world->GetPitSpeedLimit();
                    if (limit && limit != 255) {
                        const bool kmh = Player.speedUnit == 1;
                        std::snprintf(text, sizeof text, "%d %s", kmh ? limit : int(limit * 0.621389f),
                                      kmh ? "km/h" : "mph");
                        SetDetail(out, text, C);
                    }
                    return;
                }
            }
        }
    }
    if (layoutLine && race && !race->hotLapMode && !lesson) {
        if (world && world->startPhase != 4 && race->LapCount() > 0) {
            std::snprintf(text, sizeof text, Tx(TX_3a_readynum), 4 - static_cast<int>(world->startPhase));
            Set(out, text, C);
            return;
        }
        const int32_t t = viewed->raceStart, clock = viewed->stepCounter;
        if (clock < t) {
            std::snprintf(text, sizeof text, Tx(TX_3a_readynum), (t - clock) / 100 + 1);
            Set(out, text, C);
        } else if (clock <= t + 199) {
            Set(out, Tx(TX_3a_capitlgo), kGreen);
        }
    }
}

int Hud::DrawSystemStatus(uint32_t colour) {
    StatusLineText s{};
    const int r = SystemStatus(&s, colour);
    if (r == 1) DrawTextFitted(s.line, s.colour);
    return r != 0 ? 1 : 0;
}

void Hud::DrawSessionAction() {
    char text[128];
    if (!SessionActionText(text, sizeof text, SessionAction.pending, SessionAction.countdown)) return;
    DrawTextFitted(text, LineColour());
}

void Hud::DrawStatusDetail(const char* text, uint32_t colour) {
    if (!TextEntryOpen() && text && text[0]) DrawCentredSmallText(text, colour);
}

void Hud::DrawStatusLine(Car* viewed) {
    StatusLineText s{};
    ComposeStatusLine(viewed, &s);
    if (s.line[0]) {
        if (s.latin)
            DrawTextFittedLatin(s.line, s.colour);
        else
            DrawTextFitted(s.line, s.colour);
    }
    Hud::DrawStatusDetail(s.detail, s.detailColour);
}
