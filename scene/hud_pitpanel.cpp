// The pit instructions panel (F12) and the live settings panel (F11): one
// black box at the bottom right, a line per item, the player's name as the
// title. The pit instructions edit the car's race plan (pit fuel, tyre
// change limit, repair), announced to every side a second after the last
// change, and the setup that the next pit stop takes; the live settings
// edit the brake balance and the anti-roll bars while driving.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "car/carsetup.h"
#include "race/car_access.h"
#include "race/carduties.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "scene/hud.h"
#include "shell/buttons.h"
#include "shell/profile.h"
#include "shell/textdraw.h"
#include "shell/window.h"
#include "world/services.h"

int32_t InfoPanelSelection = 0;

namespace {

constexpr float kLeft = 0.38f, kRight = 0.98f, kBoxLeft = 0.36f;
constexpr float kSize = 0.02f, kLineHeight = 0.04f, kStep = 0.05f;
constexpr uint32_t kSelected = 0xFFFFFFA0u, kInfo = 0xFFC8C8C8u, kError = 0xFFFA8C78u;
constexpr int kItems = 16, kLiveItems = 3;
// Pressure steps (kPa) of one key in bar and in psi.
constexpr int kBarStep = 5, kPsiStep = 7;
constexpr float kPsiPerKpa = 0.144988f;
constexpr int kCamberZero = 45, kCamberMax = 90;

enum : int { KEY_ENTER = 13, KEY_UP = 256, KEY_DOWN = 257, KEY_RIGHT = 258, KEY_LEFT = 259 };

int LanguagePage() {
    const int p = LanguageCodePageIndex();
    return p < 0 ? 0 : p;
}

PlayerSlot* SlotOf(const Car* car, int* index) {
    RaceSession* race = CurrentRace;
    if (!race || !car) return nullptr;
    return race->PlayerByCar(car, index);
}

const CarSetup& InForce(const Car* car) { return SlotOf(car, nullptr)->carInfo.setup; }

bool Symmetric(const Car* car) { return (car->liveSetup.flags & SETUP_SYMMETRIC) != 0; }
bool HasWing(const Car* car, int element) { return (car->aero[element].flags & 1) != 0; }

uint32_t ItemColour(int item) { return item == InfoPanelSelection ? kSelected : kInfo; }
uint32_t ValueColour(int item, bool same) { return same ? ItemColour(item) : kError; }

template <typename T>
T Clamp(T v, T lo, T hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

float BoxTop(float lines) { return 1.0f - lines * kStep - 0.04f; }

void DrawBox(float lines) {
    const Colour black = {0, 0, 0, 0};
    DrawPanel(&black, 0, kBoxLeft, BoxTop(lines), 1.0f, 1.0f, 2, 0);
    FlushQuads();
}

void DrawTitle(const PlayerSlot& slot) {
    char title[96];
    uint32_t number = 0;
    char user[24];
    if (ShiftDown && CtrlDown && InMultiplayer() && ConnUserInfo(slot.desc.connectionId, &number, user)) {
        user[23] = 0;
        SafeCopy(title, user, sizeof title);
    } else if (slot.desc.kind == PLAYER_LOCAL_AI) {
        std::snprintf(title, sizeof title, "%s^8 (%s)", slot.desc.name, AISkillName(slot.aiSkill));
    } else {
        SafeCopy(title, slot.desc.name, sizeof title);
    }
    DrawTextRightAligned(title, kRight, 0.93f, kSize, kLineHeight, HUD_PANEL_BLUE, LanguagePage());
}

// A line narrowed to fit the width, at x or right-aligned at kRight.
void DrawFitted(float y, const char* text, uint32_t colour, float greatest, bool right) {
    const float w = TextWidth(text, kSize, LanguagePage());
    const float size = w >= greatest && w > 0.0f ? kSize * greatest / w : kSize;
    const float width = TextWidth(text, size, LanguagePage());
    DrawText(text, right ? kRight - width : kLeft, y, size, kLineHeight, QUAD_PLAIN, colour, colour, TEXT_NO_CURSOR,
             LanguagePage());
}

const char* TyreName(int type) {
    static const LangId kNames[8] = {TX_3g_tt_sl_r1, TX_3g_tt_sl_r2, TX_3g_tt_sl_r3, TX_3g_tt_sl_r4,
                                     TX_3a_tt_roads, TX_3a_tt_roadn, TX_3a_tt_hybri, TX_3a_tt_knobb};
    return type >= 0 && type < 8 ? Tx(kNames[type]) : "";
}

int AvailableCount(const Car* car, bool (*available)(const Car*, int), int items) {
    int n = 0;
    for (int i = 0; i < items; ++i)
        if (available(car, i)) ++n;
    return n;
}

// Up and Down: the previous or next available item, wrapping. A selection
// outside the items is brought back to 0 first, so that the search always
// meets an item (or runs once round and keeps 0).
void MoveSelection(const Car* car, bool (*available)(const Car*, int), int items, bool up) {
    if (InfoPanelSelection < 0 || InfoPanelSelection >= items) InfoPanelSelection = 0;
    int s = InfoPanelSelection;
    for (int tries = 0; tries < items; ++tries) {
        s = up ? (s + items - 1) % items : (s + 1) % items;
        if (available(car, s)) {
            InfoPanelSelection = s;
            return;
        }
    }
}

}  // namespace

// ---- Pit instructions -------------------------------------------------------------

bool PitPanel::IsItemAvailable(const Car* car, int item) {
    if (!car || item < 0 || item >= kItems) return false;
    const bool symmetric = Symmetric(car);
    const int k = item < 10 ? item : item - 6;
    if (item <= 6 || (item >= 10 && item <= 12)) return true;
    if (k == 7 || k == 8) return !symmetric;
    return HasWing(car, item == 9 ? 1 : 0);
}

void PitPanel::Draw(Car* car) {
    int index = -1;
    PlayerSlot* slot = SlotOf(car, &index);
    if (!slot) return;
    char text[160];
    if (car->remote) {
        DrawBox(2);
        DrawTitle(*slot);
        const float y0 = BoxTop(2) + 0.02f;
        const CarSetup& s = slot->carInfo.setup;
        char tyres[96];
        std::snprintf(tyres, sizeof tyres, "%s %s / %s %s", Tx(TX_3g_frnt_txt), TyreName(s.front.tyreType),
                      Tx(TX_3g_rear_txt), TyreName(s.rear.tyreType));
        std::snprintf(text, sizeof text, Tx(TX_3h_s_coln_s), Tx(TX_3a_grgtyres), tyres);
        DrawFitted(y0, text, HUD_PANEL_BLUE, 0.6f, false);
        static const LangId kViews[5] = {TX_3g_cvsfollo, TX_3g_cvshelic, TX_3b_cvsexter, TX_3a_vw_incar, TX_3b_vw_custm};
        // The mode its player watches in is not told here yet: "none".
        const int mode = -1;
        std::snprintf(text, sizeof text, Tx(TX_3h_s_coln_s), Tx(TX_3a_sel_view),
                      mode >= 0 && mode < 5 ? Tx(kViews[mode]) : Tx(TX_3a_smalnone));
        DrawFitted(y0 + kStep, text, HUD_PANEL_BLUE, 0.6f, false);
        return;
    }
    if (!IsItemAvailable(car, InfoPanelSelection)) InfoPanelSelection = 0;
    const float lines = 4.0f + AvailableCount(car, PitPanel::IsItemAvailable, kItems);
    DrawBox(lines);
    DrawTitle(*slot);
    const float y0 = BoxTop(lines) + 0.02f;
    const CarSetup& force = slot->carInfo.setup;
    const CarSetup& live = car->liveSetup;
    // The car's race plan is the slot's; a byte that still waits to go out
    // to the other sides differs from what they hold.
    const uint8_t* plan = slot->desc.racePlan;
    auto same = [&](int k) { return slot->race.planCountdown == 0 || plan[k] == slot->race.planSent[k]; };
    if (SessionFlagsWord() & SESSION_PIT_STOP_REQUIRED) {
        const bool made = slot->race.pitStops > 0;
        std::snprintf(text, sizeof text, made ? "%s ^2%s" : "%s ^1%s", Tx(TX_3g_pitstopr),
                      made ? Tx(TX_3a_rsk_okok) : Tx(TX_3a_smallyes));
    } else {
        SafeCopy(text, Tx(TX_3g_pit_inst), sizeof text);
    }
    DrawText(text, kLeft, y0, kSize, kLineHeight, QUAD_PLAIN, HUD_PANEL_BLUE, HUD_PANEL_BLUE, TEXT_NO_CURSOR, LanguagePage());
    if (slot->desc.kind == PLAYER_LOCAL) {
        const char* setupName = nullptr;
        if (Options.setupIndex < 0)
            setupName = Options.setupName;
        else if (Options.setupIndex < car->defaultSetupCount && car->defaultSetups)
            setupName = car->defaultSetups[Options.setupIndex].name;
        if (setupName) DrawTextRightAligned(setupName, kRight, y0, kSize, kLineHeight, HUD_PANEL_BLUE, 0);
    }
    // The right column.
    const float right = 0.3f * (0.6f - 0.02f);
    float y = y0 + kStep;
    if (car->countedLaps > 0 && car->tankCapacity > 0.0f) {
        std::snprintf(text, sizeof text, Tx(TX_3g_fl_pc_pl),
                      double(car->fuelUsedTotal / car->countedLaps * 100.0f / car->tankCapacity));
        DrawFitted(y, text, ItemColour(0), right, true);
        y += kStep;
    }
    if (car->tankCapacity > 0.0f) {
        std::snprintf(text, sizeof text, Tx(TX_3g_fl_pc_it), double(car->fuel * 100.0f / car->tankCapacity));
        DrawFitted(y, text, ItemColour(0), right, true);
    }
    // The left column: the race plan and the symmetry.
    const float left = 0.7f * (0.6f - 0.02f);
    std::snprintf(text, sizeof text, Tx(TX_3g_fuel_pit), double(plan[RACE_PLAN_PIT_FUEL]));
    DrawFitted(y0 + kStep, text, ValueColour(0, same(RACE_PLAN_PIT_FUEL)), left, false);
    const int L = plan[RACE_PLAN_TYRE_LIMIT];
    if (L == 0)
        SafeCopy(text, Tx(TX_3g_tyre_all), sizeof text);
    else if (L == 100)
        SafeCopy(text, Tx(TX_3g_tyre_nev), sizeof text);
    else
        std::snprintf(text, sizeof text, Tx(TX_3g_tyre_lim), double(L));
    DrawFitted(y0 + 2 * kStep, text, ValueColour(1, same(RACE_PLAN_TYRE_LIMIT)), left, false);
    if (SetupsDiffer(live, force)) {
        DrawFitted(y0 + 3 * kStep, Tx(TX_3h_setup_ch), ValueColour(2, true), left, false);
    } else {
        const bool repair = (plan[RACE_PLAN_STRATEGY] & STRATEGY_REPAIR) != 0;
        std::snprintf(text, sizeof text, Tx(TX_3h_rep_damg), Tx(repair ? TX_3a_smlysbrk : TX_3a_smlnobrk));
        DrawFitted(y0 + 3 * kStep, text, ValueColour(2, same(RACE_PLAN_STRATEGY)), left, false);
    }
    std::snprintf(text, sizeof text, Tx(TX_3g_wheels_x), Tx(Symmetric(car) ? TX_3g_symmetri : TX_3g_asymmetr));
    DrawFitted(y0 + 4 * kStep, text, ValueColour(3, true), left, false);
    // The axles, the front first.
    const float labelWidth =
        std::fmax(TextWidth(Tx(TX_3g_capsrigh), kSize, LanguagePage()), TextWidth(Tx(TX_3g_capsleft), kSize, LanguagePage())) +
        TextWidth(" ", kSize, 0);
    const bool bar = Player.pressureUnit == 1;
    y = y0 + 0.25f;
    for (int axle = 1; axle >= 0; --axle) {
        const int base = axle == 1 ? 4 : 10;
        const CarSetupAxle& a = axle == 1 ? live.front : live.rear;
        const CarSetupAxle& f = axle == 1 ? force.front : force.rear;
        const float heading = y + 0.025f;
        DrawText(Tx(axle == 1 ? TX_3g_frnt_txt : TX_3g_rear_txt), kLeft, heading, kSize, kLineHeight, QUAD_PLAIN,
                 HUD_PANEL_BLUE, HUD_PANEL_BLUE, TEXT_NO_CURSOR, LanguagePage());
        y = heading + kStep;
        for (int k = 0; k < 6; ++k) {
            const int item = base + k;
            if (!IsItemAvailable(car, item)) continue;
            const uint32_t c = ItemColour(item);
            const char* label = nullptr;
            if (k == 1 || k == 2 || k == 3 || k == 4)
                label = Symmetric(car) ? nullptr : Tx(k <= 2 ? TX_3g_capsleft : TX_3g_capsrigh);
            if (k == 0) {
                std::snprintf(text, sizeof text, Tx(TX_3g_l_tt_x_x), TyreName(a.tyreType), TyreName(f.tyreType));
            } else if (k == 1 || k == 3) {
                const int req = (k == 1 ? a.camberLeft : a.camberRight) - kCamberZero;
                const int in = (k == 1 ? f.camberLeft : f.camberRight) - kCamberZero;
                const int kind = car->axleSuspension[axle];
                std::snprintf(text, sizeof text, Tx(kind == 3 || kind == 4 ? TX_3g_l_cr_adj : TX_3g_l_cr_abs),
                              double(req * 0.1f), double((req - in) * 0.1f));
            } else if (k == 2 || k == 4) {
                const int req = k == 2 ? a.pressureLeft : a.pressureRight;
                const int in = k == 2 ? f.pressureLeft : f.pressureRight;
                const float scale = bar ? 0.01f : kPsiPerKpa;
                std::snprintf(text, sizeof text, Tx(bar ? TX_3g_l_pr_bar : TX_3g_l_pr_psi), double(req * scale),
                              double((req - in) * scale));
            } else {
                const int req = axle == 1 ? live.frontWingAngle : live.rearWingAngle;
                const int in = axle == 1 ? force.frontWingAngle : force.rearWingAngle;
                std::snprintf(text, sizeof text, Tx(TX_3g_l_wg_ang), double(req), double(req - in));
            }
            if (label) {
                DrawText(label, kLeft, y, kSize, kLineHeight, QUAD_PLAIN, c, c, TEXT_NO_CURSOR, LanguagePage());
                DrawText(text, kLeft + labelWidth, y, kSize, kLineHeight, QUAD_PLAIN, c, c, TEXT_NO_CURSOR, LanguagePage());
            } else {
                DrawText(text, kLeft, y, kSize, kLineHeight, QUAD_PLAIN, c, c, TEXT_NO_CURSOR, LanguagePage());
            }
            y += kStep;
        }
    }
}

void PitPanel::OnKey(Car* car, int key) {
    int index = -1;
    PlayerSlot* slot = SlotOf(car, &index);
    if (!slot || car->remote) return;
    if (key == KEY_UP || key == KEY_DOWN) {
        MoveSelection(car, PitPanel::IsItemAvailable, kItems, key == KEY_UP);
        return;
    }
    if (key != KEY_ENTER && key != KEY_RIGHT && key != KEY_LEFT) return;
    const int d = key == KEY_ENTER ? 0 : key == KEY_RIGHT ? 1 : -1;
    int tyreFirst = 0, tyreLast = 7;
    car->GetTyreTypeRange(&tyreFirst, &tyreLast);
    int pressure[2][2];
    for (int a = 0; a < 2; ++a) car->GetTyrePressureRange(a, &pressure[a][0], &pressure[a][1]);
    CarSetup& live = car->liveSetup;
    const int item = InfoPanelSelection;
    // The race plan goes out to every side once a burst of keys ends.
    uint8_t plan[4];
    std::memcpy(plan, slot->desc.racePlan, sizeof plan);
    switch (item) {
        case 0:
            plan[RACE_PLAN_PIT_FUEL] = static_cast<uint8_t>(Clamp(plan[RACE_PLAN_PIT_FUEL] + d, 0, 100));
            ArmRacePlanPacket(index, plan);
            return;
        case 1:
            plan[RACE_PLAN_TYRE_LIMIT] = static_cast<uint8_t>(Clamp(plan[RACE_PLAN_TYRE_LIMIT] + 5 * d, 0, 100));
            ArmRacePlanPacket(index, plan);
            return;
        case 2:
            if (SetupsDiffer(live, InForce(car))) return;
            plan[RACE_PLAN_STRATEGY] ^= STRATEGY_REPAIR;
            ArmRacePlanPacket(index, plan);
            return;
        case 3:
            live.flags ^= SETUP_SYMMETRIC;
            MirrorSetupSides(live);
            return;
        default: break;
    }
    if (item < 4 || item >= kItems) return;
    const int axle = item < 10 ? 1 : 0;
    CarSetupAxle& a = axle ? live.front : live.rear;
    const bool symmetric = Symmetric(car);
    switch ((item - 4) % 6) {
        case 0: a.tyreType = static_cast<uint8_t>(Clamp(a.tyreType + d, tyreFirst, tyreLast)); break;
        case 1:
            a.camberLeft = static_cast<uint8_t>(Clamp(a.camberLeft + d, 0, kCamberMax));
            if (symmetric) a.camberRight = a.camberLeft;
            break;
        case 3: a.camberRight = static_cast<uint8_t>(Clamp(a.camberRight + d, 0, kCamberMax)); break;
        case 2:
        case 4: {
            const int step = Player.pressureUnit == 1 ? kBarStep : kPsiStep;
            uint16_t& p = (item - 4) % 6 == 2 ? a.pressureLeft : a.pressureRight;
            p = static_cast<uint16_t>(Clamp(p + step * d, pressure[axle][0], pressure[axle][1]));
            if (symmetric && (item - 4) % 6 == 2) a.pressureRight = a.pressureLeft;
            break;
        }
        default: {
            uint8_t& wing = axle ? live.frontWingAngle : live.rearWingAngle;
            const int lo = car->wingRanges[axle ? 4 : 0], hi = car->wingRanges[axle ? 5 : 1];
            wing = static_cast<uint8_t>(Clamp(wing + d, lo, hi > lo ? hi : lo));
            break;
        }
    }
}

// ---- Live settings ------------------------------------------------------------------

bool LiveSettings::IsItemAvailable(const Car* car, int item) {
    if (!car) return false;
    switch (item) {
        case 0: return true;
        case 1: return (car->carFlags & CARF_FRONT_ANTI_ROLL) != 0;
        case 2: return (car->carFlags & CARF_REAR_ANTI_ROLL) != 0;
        default: return false;
    }
}

void LiveSettings::FormatSelected(const Car* car, char* buffer, int size) {
    if (!car || size < 1) return;
    switch (InfoPanelSelection) {
        case 0:
            std::snprintf(buffer, static_cast<size_t>(size), "Brake Bal Fr %2d%%",
                          static_cast<int>(std::lround(car->liveBrakeBalance * 100.0f)));
            break;
        case 1: std::snprintf(buffer, static_cast<size_t>(size), "Front ARB %6.1f", double(car->liveAntiRoll[1] * 0.001f)); break;
        case 2: std::snprintf(buffer, static_cast<size_t>(size), "Rear ARB  %6.1f", double(car->liveAntiRoll[0] * 0.001f)); break;
        default: break;
    }
}

void LiveSettings::Draw(Car* car) {
    PlayerSlot* slot = SlotOf(car, nullptr);
    if (!slot) return;
    const bool own = !car->remote;
    if (own && !IsItemAvailable(car, InfoPanelSelection)) InfoPanelSelection = 0;
    const float lines = own ? 1.0f + 2.5f * AvailableCount(car, LiveSettings::IsItemAvailable, kLiveItems) : 1.0f;
    DrawBox(lines);
    DrawTitle(*slot);
    float y = BoxTop(lines) + 0.02f;
    char text[96];
    const CarSetup& force = slot->carInfo.setup;
    if (own) {
        if (IsItemAvailable(car, 0)) {
            DrawText(Tx(TX_3g_live_set), kLeft, y, kSize, kLineHeight, QUAD_PLAIN, HUD_PANEL_BLUE, HUD_PANEL_BLUE,
                     TEXT_NO_CURSOR, LanguagePage());
            const int balance = static_cast<int>(std::lround(car->liveBrakeBalance * 100.0f));
            std::snprintf(text, sizeof text, Tx(TX_3g_b_bal_fr), double(balance));
            const uint32_t c = ValueColour(0, balance == force.brakeBalance);
            DrawText(text, kLeft, y + kStep, kSize, kLineHeight, QUAD_PLAIN, c, c, TEXT_NO_CURSOR, LanguagePage());
            y += kStep + 0.075f;
        }
        for (int item = 1; item <= 2; ++item) {
            if (!IsItemAvailable(car, item)) continue;
            DrawText(Tx(item == 1 ? TX_3g_frnt_txt : TX_3g_rear_txt), kLeft, y, kSize, kLineHeight, QUAD_PLAIN,
                     HUD_PANEL_BLUE, HUD_PANEL_BLUE, TEXT_NO_CURSOR, LanguagePage());
            const float value = car->liveAntiRoll[item == 1 ? 1 : 0];
            std::snprintf(text, sizeof text, Tx(TX_3g_arol_val), double(value * 0.001f));
            const float in = item == 1 ? force.front.antiRollStiffness : force.rear.antiRollStiffness;
            const uint32_t c = ValueColour(item, value == in);
            DrawText(text, kLeft, y + kStep, kSize, kLineHeight, QUAD_PLAIN, c, c, TEXT_NO_CURSOR, LanguagePage());
            y += kStep + 0.075f;
        }
    }
    const int mass = car->handicaps[0], restriction = car->handicaps[2];
    char values[64] = "";
    if (!mass && !restriction) {
        SafeCopy(values, Tx(TX_3h_capsnone), sizeof values);
    } else {
        if (mass) std::snprintf(values, sizeof values, Tx(TX_3h_x_kilogr), mass);
        if (mass && restriction) std::strncat(values, " / ", sizeof values - std::strlen(values) - 1);
        if (restriction) {
            char r[32];
            std::snprintf(r, sizeof r, Tx(TX_3h_x_pc_res), restriction);
            std::strncat(values, r, sizeof values - std::strlen(values) - 1);
        }
    }
    std::snprintf(text, sizeof text, Tx(TX_3h_s_coln_s), Tx(TX_3h_handicap), values);
    DrawText(text, kLeft, y, kSize, kLineHeight, QUAD_PLAIN, HUD_PANEL_BLUE, HUD_PANEL_BLUE, TEXT_NO_CURSOR, LanguagePage());
}

void LiveSettings::OnKey(Car* car, int key) {
    int index = -1;
    PlayerSlot* slot = SlotOf(car, &index);
    if (!slot || car->remote || AvailableCount(car, LiveSettings::IsItemAvailable, kLiveItems) == 0) return;
    if (key == KEY_UP || key == KEY_DOWN) {
        MoveSelection(car, LiveSettings::IsItemAvailable, kLiveItems, key == KEY_UP);
        return;
    }
    if (key != KEY_ENTER && key != KEY_RIGHT && key != KEY_LEFT) return;
    // The pit panel's selection may still stand above the live items.
    if (InfoPanelSelection < 0 || InfoPanelSelection >= kLiveItems) InfoPanelSelection = 0;
    const int d = key == KEY_ENTER ? 0 : key == KEY_RIGHT ? 1 : -1;
    float springMin, springMax, damperMin, damperMax, antiRollMax = 0.0f;
    car->ComputeSetupRanges(&springMin, &springMax, &damperMin, &damperMax, &antiRollMax);
    if (InfoPanelSelection == 0) {
        const int balance = Clamp(static_cast<int>(std::lround(car->liveBrakeBalance * 100.0f)) + d, 5, 95);
        car->liveBrakeBalance = balance / 100.0f;
    } else {
        float& v = car->liveAntiRoll[InfoPanelSelection == 1 ? 1 : 0];
        v = Clamp(v + 1000.0f * d, 0.0f, antiRollMax);
    }
    ArmLiveSettingsPacket(index);
}
