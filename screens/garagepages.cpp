// The garage pages: the row of page tabs over one page of information lines
// and setup value rows. Every value row edits a field of the garage's setup
// record within the range the car allows, shown in the unit the user reads,
// and reports the change through one of the garage's page callbacks.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "car/engine.h"
#include "car/vehicleclass.h"
#include "car/wheel.h"
#include "devices/controls.h"
#include "scene/object3d.h"
#include "screens/garage.h"
#include "screens/options_tabs.h"
#include "shell/buttons.h"
#include "shell/mainloop.h"
#include "shell/profile.h"
#include "shell/uicolours.h"

uint8_t BodyColourSlots[4] = {};
uint8_t WheelColourSlots[4] = {};

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kRow = 0.05f;
constexpr float kTop = 0.5f;
constexpr float kLeft0 = -0.65f, kLeft1 = 0.1f;  // the left column
constexpr float kStepWidth = 0.03f;
constexpr int kPages = 9;

// The texts of the frame's lines, each in a buffer of its own.
constexpr int kLines = 96;
char g_lines[kLines][96];
int g_lineCount = 0;
uint32_t g_lineFrame = 0;

char* NextLine() {
    if (g_lineFrame != FrameCount) {
        g_lineFrame = FrameCount;
        g_lineCount = 0;
    }
    if (g_lineCount >= kLines) g_lineCount = 0;
    char* line = g_lines[g_lineCount++];
    line[0] = 0;
    return line;
}

template <typename... A>
const char* Format(const char* format, A... a) {
    char* line = NextLine();
    std::snprintf(line, sizeof g_lines[0], format, a...);
    return line;
}

InterfaceColoursRecord& C() { return InterfaceColours; }

void Text(float left, float right, float y, const char* text, const Colour* colour = nullptr) {
    AddValueButton(nullptr, left, y, right, y + kRow, 0, text, 0, 0, BUTTON_KIND_ROW_LABEL,
                   colour ? colour : &C().textUnselected, nullptr);
}

void Header(float left, float right, float y, const char* text) { Text(left, right, y, text, &C().titleGrey); }

// ---- Row kinds ---------------------------------------------------------------------

// One control group: a step-down button, the slider, a step-up button.
struct Group {
    float left, right;
};

Group GroupAt(float left, float width) { return {left, left + width}; }

float Shown(int b, float shownMin, float shownMax, int storedMin, int storedMax) {
    if (storedMax == storedMin) return shownMin;
    return shownMin + static_cast<float>(b - storedMin) / static_cast<float>(storedMax - storedMin) * (shownMax - shownMin);
}

// A byte value: shown as shownMin..shownMax for the stored storedMin..storedMax;
// a second byte with a nonzero layout gets its own controls beside the
// first; layout 2 dims the label.
void GarageByteRow(ScreenProcess* s, const char* label, float left, float right, float y, uint8_t* value,
                   uint8_t* second, float shownMin, float shownMax, int storedMin, int storedMax, ButtonHandler cb,
                   int layout) {
    const bool two = second && layout;
    const float controls = two ? 0.35f : 0.325f;
    const char* text = second ? Format(label, Shown(*value, shownMin, shownMax, storedMin, storedMax),
                                       Shown(*second, shownMin, shownMax, storedMin, storedMax))
                              : Format(label, Shown(*value, shownMin, shownMax, storedMin, storedMax));
    Text(left, right - controls, y, text, layout == 2 ? &C().textUnavailable : &C().textUnselected);
    uint8_t* values[2] = {value, second};
    const int groups = two ? 2 : 1;
    const float w = controls / static_cast<float>(groups);
    for (int i = 0; i < groups; ++i) {
        const Group g = GroupAt(right - controls + w * static_cast<float>(i), w);
        const float t = y + 0.005f, b = y + kRow - 0.005f;
        AddButton(s, g.left, t, g.left + kStepWidth, b, reinterpret_cast<intptr_t>(values[i]), nullptr, 0, storedMin,
                  BUTTON_KIND_BYTE_DOWN, &C().textUnselected, cb);
        AddButtonEx(s, g.left + kStepWidth, t, g.right - kStepWidth, b, values[i], shownMin, shownMax, "%.1f",
                    static_cast<uint8_t>(storedMin), static_cast<uint8_t>(storedMax), &C().bigText, cb);
        AddButton(s, g.right - kStepWidth, t, g.right, b, reinterpret_cast<intptr_t>(values[i]), nullptr, 0, storedMax,
                  BUTTON_KIND_BYTE_UP, &C().textUnselected, cb);
    }
}

// A float value: as it is (mode 0), in radians shown as degrees (1), or
// times 0.001 (2); the steps go by step on the stored value.
void GarageFloatRow(ScreenProcess* s, const char* label, float left, float right, float y, float* value, float step,
                    float minimum, float maximum, ButtonHandler cb, int mode) {
    const float shown = mode == 1 ? *value * 180.0f / kPi : mode == 2 ? *value * 0.001f : *value;
    Text(left, right - 0.325f, y, Format(label, shown));
    const Group g = GroupAt(right - 0.325f, 0.325f);
    const float t = y + 0.005f, b = y + kRow - 0.005f;
    AddFloatStepButton(s, g.left, t, g.left + kStepWidth, b, value, 0, step, minimum, BUTTON_KIND_FLOAT_DOWN,
                       &C().textUnselected, cb);
    const int kind = mode == 1 ? BUTTON_KIND_ANGLE_SLIDER : mode == 2 ? BUTTON_KIND_THOUSANDS_SLIDER
                                                                      : BUTTON_KIND_FLOAT_SLIDER;
    AddFloatButton(s, g.left + kStepWidth, t, g.right - kStepWidth, b, value, minimum, maximum, "%.3f", kind,
                   &C().bigText, cb);
    AddFloatStepButton(s, g.right - kStepWidth, t, g.right, b, value, 0, step, maximum, BUTTON_KIND_FLOAT_UP,
                       &C().textUnselected, cb);
}

// A 16-bit value: in ratio mode 0..65534 shown as shownMin..shownMax and
// stepped in thousandths of the ratio; otherwise the value itself within
// the shown range. A second value is drawn beside it when split.
void GarageRatioRow(ScreenProcess* s, const char* label, float left, float right, float y, uint16_t* value,
                    uint16_t* second, float shownMin, float shownMax, ButtonHandler cb, bool ratio, bool split) {
    auto shownOf = [&](uint16_t v) {
        return ratio ? shownMin + static_cast<float>(v) / 65534.0f * (shownMax - shownMin) : static_cast<float>(v);
    };
    const bool two = second && split;
    const float controls = two ? 0.35f : 0.325f;
    const char* text = second ? Format(label, shownOf(*value), shownOf(*second)) : Format(label, shownOf(*value));
    Text(left, right - controls, y, text);
    uint16_t* values[2] = {value, second};
    const int groups = two ? 2 : 1;
    const float w = controls / static_cast<float>(groups);
    for (int i = 0; i < groups; ++i) {
        const Group g = GroupAt(right - controls + w * static_cast<float>(i), w);
        const float t = y + 0.005f, b = y + kRow - 0.005f;
        const intptr_t v = reinterpret_cast<intptr_t>(values[i]);
        AddButton(s, g.left, t, g.left + kStepWidth, b, v, nullptr, ratio ? 1 : 0,
                  ratio ? 0 : static_cast<intptr_t>(std::lround(shownMin)), BUTTON_KIND_WORD_DOWN, &C().textUnselected,
                  cb);
        AddWordSlider(s, g.left + kStepWidth, t, g.right - kStepWidth, b, values[i], shownMin, shownMax, "%.3f",
                      ratio ? 1 : 0, &C().bigText, cb);
        AddButton(s, g.right - kStepWidth, t, g.right, b, v, nullptr, ratio ? 1 : 0,
                  ratio ? 0 : static_cast<intptr_t>(std::lround(shownMax)), BUTTON_KIND_WORD_UP, &C().textUnselected,
                  cb);
    }
}

// Two arrows around a name.
void ChoiceArrows(ScreenProcess* s, float left, float right, float y, intptr_t previous, const char* name,
                  ButtonHandler cb) {
    AddButton(s, left, y, left + 0.05f, y + kRow, previous, "\x8B", 0, 0, BUTTON_KIND_ROW, &C().textUnselected, cb);
    AddValueButton(nullptr, left + 0.05f, y, right - 0.05f, y + kRow, 0, name, 0, 0, BUTTON_KIND_ROW_LABEL,
                   &C().textSelected, nullptr);
    AddButton(s, right - 0.05f, y, right, y + kRow, previous + 1, "\x9B", 0, 0, BUTTON_KIND_ROW, &C().textUnselected, cb);
}

// Two buttons of which the one that holds is highlighted.
void Pair(ScreenProcess* s, float left, float right, float y, LangId off, intptr_t offValue, LangId on,
          intptr_t onValue, bool state, ButtonHandler cb) {
    const float mid = (left + right) / 2.0f;
    AddButton(s, left, y, mid, y + kRow, offValue, Tx(off), 0, 0, BUTTON_KIND_ROW,
              !state ? &C().textSelected : &C().textUnselected, cb);
    AddButton(s, mid, y, right, y + kRow, onValue, Tx(on), 0, 0, BUTTON_KIND_ROW,
              state ? &C().textSelected : &C().textUnselected, cb);
}

void DoNothing(ScreenProcess*, int, intptr_t) {}

// ---- What the car has ---------------------------------------------------------------

bool HasTractionControl(const Car* car) { return car->aidAvailability != 0; }
bool HasEngineBrake(const Car* car) { return car->aidAvailability != 0; }
bool HasAbs(const Car* car) { return (car->featureFlags & FEATURE_ANTI_LOCK) != 0; }
bool HasSuspension(const Car* car, int axle) { return car->axleTravel[axle] > 0.0f; }
bool HasWing(const Car* car, int element) { return (car->aero[element].flags & 1) != 0; }
bool HasAntiRoll(const Car* car, int axle) {
    return (car->carFlags & (axle ? CARF_FRONT_ANTI_ROLL : CARF_REAR_ANTI_ROLL)) != 0;
}
int GearboxKind(const Car* car) { return car->gearboxType <= 5 ? static_cast<int>(car->gearboxType) : 5; }

// ---- Pages ------------------------------------------------------------------------------

void InfoPage(const GaragePageInputs& in) {
    ScreenProcess* s = in.screen;
    const Car* car = in.car;
    const CarEngine& e = car->engine;
    float y = kTop;
    // Left: what the car is.
    static const LangId kLayouts[3] = {TX_3a_etl_inli, TX_3a_etl_flat, TX_3a_etl_veng};
    static const LangId kCylinders[9] = {TX_3a_etn_1cyl, TX_3a_etn_2cyl, TX_3a_etn_3cyl, TX_3a_etn_4cyl, TX_3a_etn_5cyl,
                                         TX_3a_etn_6cyl, TX_3a_etn_8cyl, TX_3a_etn10cyl, TX_3a_etn12cyl};
    static const int kCounts[9] = {1, 2, 3, 4, 5, 6, 8, 10, 12};
    const char* cylinders = " ?";
    for (int i = 0; i < 9; ++i)
        if (kCounts[i] == e.cylinders) cylinders = Tx(kCylinders[i]);
    const char* turbo = (e.flags & ENGINE_TURBO) ? Tx(TX_3a_trbochrg) : "";
    const char* layout = e.cylinders > 1 && e.layout >= 0 && e.layout <= 2 ? Tx(kLayouts[e.layout]) : "";
    char engine[96];
    if (e.displacement >= 1000.0f)
        std::snprintf(engine, sizeof engine, Tx(TX_3a_engltfmt), e.displacement / 1000.0f, turbo, layout, cylinders);
    else
        std::snprintf(engine, sizeof engine, Tx(TX_3a_engccfmt), e.displacement, turbo, layout, cylinders);
    static const LangId kDrives[4] = {TX_3a_drv_none, TX_3a_drv_rear, TX_3a_drv_fron, TX_3a_drv_four};
    Text(kLeft0, kLeft1, y, Format("%s / %s", engine, Tx(kDrives[car->drivenAxles & 3])));
    const float rpm = 60.0f / (2.0f * kPi);
    Text(kLeft0, kLeft1, y += kRow,
         Format(Tx(TX_3a_pwrkwbhr), e.maxPower * 0.001f, e.maxPower * 0.0013413f, e.maxPowerSpeed * rpm));
    Text(kLeft0, kLeft1, y += kRow,
         Format(Tx(TX_3a_trqnmlbr), e.maxTorque, e.maxTorque / 1.35582f, e.maxTorqueSpeed * rpm));
    Text(kLeft0, kLeft1, y += kRow, Format(Tx(TX_3a_ttlmaskl), car->mass, car->mass * 2.20462f));
    const float p = car->mass > 0.0f ? e.maxPower / car->mass : 0.0f;
    Text(kLeft0, kLeft1, y += kRow, Format(Tx(TX_3a_pwrwtmti), p, p * 0.0013413f / (2.204623f * (1.0f / 2240.0f))));
    const float rear = car->wheelbase > 0.0f
                           ? 100.0f * (car->axlePosition[1] - car->centreOfMass.y) / car->wheelbase
                           : 50.0f;
    Text(kLeft0, kLeft1, y += kRow, Format(Tx(TX_3a_wdistrfr), 100.0f - rear, rear));
    static const LangId kBoxes[6] = {TX_3a_oht_none, TX_3h_box_hpat, TX_3h_box_bike,
                                     TX_3h_box_sequ, TX_3h_box_seqi, TX_3h_box_semi};
    Text(kLeft0, kLeft1, y += kRow, Format(Tx(TX_3h_s_coln_s), Tx(TX_3h_transmis), Tx(kBoxes[GearboxKind(car)])));
    if (car->configurationCount > 1) {
        y += kRow;
        Text(kLeft0, kLeft0 + 0.3f, y, Tx(TX_3g_configur));
        const int c = in.setup->configuration < car->configurationCount ? in.setup->configuration : 0;
        char* name = NextLine();
        SafeCopy(name, car->configurations[c].name, CAR_CONFIG_NAME_LEN + 1);
        ChoiceArrows(s, kLeft0 + 0.3f, kLeft1, y, 0, name, GarageOnConfigChoice);
    }
    // Right: the race plan and the weights the driver adds.
    const float l = 0.2f, r = 0.95f;
    y = kTop;
    const char* capacity = Format(Tx(TX_3g_cpct_x_l), car->tankCapacity);
    if (in.lapFuel > 0.0f && car->tankCapacity > 0.0f)
        Header(l, r, y,
               Format("%s (%s - %s %s)", Tx(TX_3g_stra_txt), capacity, Tx(TX_3h_estcolon),
                      Format(Tx(TX_3g_fl_pc_pl), in.lapFuel * 100.0f / car->tankCapacity + 0.05f)));
    else
        Header(l, r, y, Format("%s (%s)", Tx(TX_3g_stra_txt), capacity));
    GarageByteRow(s, Tx(TX_3g_fuel_sta), l, r, y += kRow, &Options.fuelStart, nullptr, 1, 100, 1, 100, DoNothing, 0);
    GarageByteRow(s, Tx(TX_3g_fuel_pit), l, r, y += kRow, &Options.fuelPit, nullptr, 0, 100, 0, 100, DoNothing, 0);
    char* rule = NextLine();
    TyreChangeRuleText(Options.tyreLimit, rule, sizeof g_lines[0]);
    // The rule's own text holds its value; a percent sign stays one.
    char* label = NextLine();
    int n = 0;
    for (const char* c = rule; *c && n < 90; ++c) {
        if (*c == '%') label[n++] = '%';
        label[n++] = *c;
    }
    label[n] = 0;
    GarageByteRow(s, label, l, r, y += kRow, &Options.tyreLimit, nullptr, 0, 100, 0, 100, DoNothing, 0);
    Header(l, r, y += kRow, Tx(TX_3h_handicap));
    CarSetup& S = *in.setup;
    GarageByteRow(s, Tx(TX_3h_vol_tres), l, r, y += kRow, &S.intakeRestriction, nullptr, 0, 50, 0, 50,
                  GarageOnSetupValue, S.intakeRestriction ? 0 : 2);
    const int massLimit = std::min(200, 10 * static_cast<int>(std::lround(0.02f * car->baseMass)));
    GarageByteRow(s, Tx(TX_3h_vol_mass), l, r, y += kRow, &S.addedMass, nullptr, 0, static_cast<float>(massLimit), 0,
                  massLimit, GarageOnSetupValue, S.addedMass ? 0 : 2);
    GarageByteRow(s, Tx(TX_3h_mass_pos), l, r, y += kRow, &S.addedMassPosition, nullptr, 0, 100, 0, 100,
                  GarageOnSetupValue, S.addedMass || car->handicaps[0] ? 0 : 2);
}

void ColoursPage(const GaragePageInputs& in) {
    ScreenProcess* s = in.screen;
    ColourConfig& c = *in.colours;
    float y = kTop;
    Header(kLeft0, kLeft1, y, Tx(TX_3a_bodycolt));
    Header(0.2f, 0.95f, y, Tx(TX_3a_whlscolt));
    const float w = 0.35f;
    for (int group = 0; group < 2; ++group) {
        const float x0 = group == 0 ? kLeft0 : 0.2f;
        const uint8_t* slots = group == 0 ? BodyColourSlots : WheelColourSlots;
        Colour* colours = group == 0 ? c.first : c.second;
        int shown = 0;
        for (int i = 0; i < 4; ++i) {
            if (!slots[i]) continue;
            const float x = x0 + (w + 0.02f) * static_cast<float>(shown % 2);
            const float top = y + kRow + 2.2f * kRow * static_cast<float>(shown / 2);
            ColourEditor(s, 0, x, top, x + w, top + 2 * kRow, &colours[i], 10, 160, 0,
                         group == 0 ? GarageOnBodyColour : GarageOnWheelColour);
            ++shown;
        }
    }
    y += kRow + 2 * 2.2f * kRow;
    Text(kLeft0, kLeft0 + 0.3f, y, Tx(TX_3a_texnamet));
    AddValueButton(s, kLeft0 + 0.3f, y, kLeft0 + 0.45f, y + kRow, 0, in.car->code, 0, 0, BUTTON_KIND_ROW,
                   &C().textString, GarageChooseSkin);
    AddValueButton(s, kLeft0 + 0.45f, y, kLeft1 + 0.3f, y + kRow, 0, c.name, 0, 0, BUTTON_KIND_ROW, &C().textString,
                   GarageChooseSkin);
}

void BrakesPage(const GaragePageInputs& in) {
    ScreenProcess* s = in.screen;
    Car* car = in.car;
    CarSetup& S = *in.setup;
    float low = 0.0f, high = 0.0f;
    car->GetBrakeTorqueRange(&low, &high);
    float y = kTop;
    GarageFloatRow(s, Tx(TX_3a_maxperwt), kLeft0, kLeft1, y, &S.maxBrakeTorque, 1.0f, low, high,
                   GarageOnSetupValue, 0);
    const VehicleClass* cls = GetVehicleClass(car->vehicleClass);
    if (cls && cls->brakeBalanceAllowed)
        GarageByteRow(s, Tx(TX_3g_b_bal_fr), kLeft0, kLeft1, y += kRow, &S.brakeBalance, nullptr, 5, 95, 5, 95,
                      GarageOnSetupValue, 0);
    if (HasEngineBrake(car))
        GarageByteRow(s, Tx(TX_3h_engbrred), kLeft0, kLeft1, y += kRow, &S.engineBrakeReduction, nullptr, 0, 100, 0,
                      100, GarageOnSetupValue, 0);
    if (HasAbs(car)) {
        y += kRow;
        Text(kLeft0, kLeft1 - 0.325f, y, Tx(TX_3h_abs_text));
        Pair(s, kLeft1 - 0.325f, kLeft1, y, TX_3o_stateoff, 4, TX_3o_state_on, 5, (S.flags & SETUP_ANTI_LOCK) != 0,
             GarageOnSetupFlag);
    }
    if (HasTractionControl(car)) {
        y += kRow;
        const bool on = (S.flags & SETUP_TRACTION_CONTROL) != 0;
        Text(kLeft0, kLeft1 - 0.325f, y, Tx(TX_3h_tc_title));
        Pair(s, kLeft1 - 0.325f, kLeft1, y, TX_3o_stateoff, 2, TX_3o_state_on, 3, on, GarageOnSetupFlag);
        if (on) {
            GarageByteRow(s, Tx(TX_3h_tcmaxslp), kLeft0, kLeft1, y += kRow, &S.tcSlip, nullptr, 2.0f, 20.0f, 20, 200,
                          GarageOnSetupValue, 0);
            GarageByteRow(s, Tx(TX_3h_tcminspd), kLeft0, kLeft1, y += kRow, &S.tcMinSpeed, nullptr, 5, 20, 5, 20,
                          GarageOnSetupValue, 0);
        }
    }
}

void SuspensionPage(const GaragePageInputs& in) {
    ScreenProcess* s = in.screen;
    Car* car = in.car;
    float springMin = 0, springMax = 0, damperMin = 0, damperMax = 0, antiRollMax = 0;
    car->ComputeSetupRanges(&springMin, &springMax, &damperMin, &damperMax, &antiRollMax);
    for (int axle = 0; axle < 2; ++axle) {
        const float l = axle == 0 ? kLeft0 : 0.2f, r = axle == 0 ? kLeft1 : 0.95f;
        CarSetupAxle& A = axle == 0 ? in.setup->rear : in.setup->front;
        float y = kTop;
        Header(l, r, y, Tx(axle == 0 ? TX_3g_rear_txt : TX_3g_frnt_txt));
        float lo = 0, hi = 0;
        car->GetRideHeightRange(axle, &lo, &hi);
        GarageFloatRow(s, Tx(TX_3g_ridehred), l, r, y += kRow, &A.rideHeightReduction, 0.001f, lo, hi,
                       GarageOnSetupValue, 0);
        if (!HasSuspension(car, axle)) continue;
        Text(l, r, y += kRow, Format(Tx(TX_3a_brkmotrg), car->axleTravel[axle]));
        GarageFloatRow(s, Tx(TX_3g_stif_val), l, r, y += kRow, &A.springStiffness, 1000.0f, springMin, springMax,
                       GarageOnSetupValue, 2);
        if (!(car->carFlags & CARF_ONE_DAMPER)) {
            GarageFloatRow(s, Tx(TX_3g_bump_val), l, r, y += kRow, &A.bumpDamping, 100.0f, damperMin, damperMax,
                           GarageOnSetupValue, 2);
            GarageFloatRow(s, Tx(TX_3g_rebd_val), l, r, y += kRow, &A.reboundDamping, 100.0f, damperMin, damperMax,
                           GarageOnSetupValue, 2);
        } else {
            GarageFloatRow(s, Tx(TX_3g_damp_val), l, r, y += kRow, &A.reboundDamping, 100.0f, damperMin, damperMax,
                           GarageOnSetupValue, 2);
        }
        if (HasAntiRoll(car, axle))
            GarageFloatRow(s, Tx(TX_3g_arol_val), l, r, y += kRow, &A.antiRollStiffness, 1000.0f, 0.0f, antiRollMax,
                           GarageOnSetupValue, 2);
    }
}

void SteeringPage(const GaragePageInputs& in) {
    ScreenProcess* s = in.screen;
    Car* car = in.car;
    CarSetup& S = *in.setup;
    float y = kTop;
    Header(kLeft0, kLeft1, y, Tx(TX_3g_frnt_txt));
    const int lockLimit = car->GetMaxSteerLock();
    GarageByteRow(s, Tx(TX_3a_maxlkval), kLeft0, kLeft1, y += kRow, &S.maxSteeringLock, nullptr, 9,
                  static_cast<float>(lockLimit), 9, lockLimit, GarageOnSetupValue, 0);
    GarageByteRow(s, Tx(TX_3g_prllsval), kLeft0, kLeft1, y += kRow, &S.parallelSteer, nullptr, 0, 100, 0, 100,
                  GarageOnSetupValue, 0);
    for (int axle = 1; axle >= 0; --axle) {
        if (axle == 0) {
            if (!HasSuspension(car, 0)) break;
            Header(kLeft0, kLeft1, y += kRow, Tx(TX_3g_rear_txt));
        }
        CarSetupAxle& A = axle ? S.front : S.rear;
        if (axle == 1 && car->axleSuspension[1] == 4)
            GarageByteRow(s, Tx(TX_3g_castrval), kLeft0, kLeft1, y += kRow, &A.caster, nullptr, 1.0f, 6.0f, 10, 60,
                          GarageOnSetupValue, 0);
        else if (axle == 1 && car->axleSuspension[1] == 0)
            GarageByteRow(s, Tx(TX_3g_castrval), kLeft0, kLeft1, y += kRow, &A.caster, nullptr, 4.0f, 24.0f, 40, 240,
                          GarageOnSetupValue, 0);
        GarageByteRow(s, Tx(TX_3g_toeinval), kLeft0, kLeft1, y += kRow, &A.toeIn, nullptr, -0.9f, 0.9f, 0, 18,
                      GarageOnSetupValue, 0);
    }
    if (ControllerList.controlType == 1)
        GarageFloatRow(s, Tx(TX_3g_con_tn_x), 0.2f, 0.95f, kTop + kRow, &Controls.wheelTurn, 10.0f, 90.0f, 1080.0f,
                       DoNothing, 0);
}

void FinalDrivePage(const GaragePageInputs& in) {
    ScreenProcess* s = in.screen;
    Car* car = in.car;
    CarSetup& S = *in.setup;
    float y = kTop;
    for (int axle = 1; axle >= 0; --axle) {
        if (!(car->drivenAxles & (axle ? 2 : 1))) continue;
        CarSetupAxle& A = axle ? S.front : S.rear;
        Header(kLeft0, kLeft0 + 0.3f, y, Tx(axle ? TX_3g_frnt_txt : TX_3g_rear_txt));
        ChoiceArrows(s, kLeft0 + 0.3f, kLeft1, y, 2 * axle, DiffTypeName(A.diffType), GarageOnDiffChoice);
        if (A.diffType == DIFF_VISCOUS) {
            GarageByteRow(s, Tx(TX_3g_fvistorq), kLeft0, kLeft1, y += kRow, &A.viscousTorque, nullptr, 1, 20, 1, 20,
                          GarageOnSetupValue, 0);
        } else if (A.diffType == DIFF_CLUTCH_PACK) {
            if (car->carFlags & CARF_COAST_AS_POWER)
                GarageByteRow(s, Tx(TX_3g_lock_one), kLeft0, kLeft1, y += kRow, &A.lockingPower, nullptr, 10, 80, 10,
                              80, GarageOnSetupValue, 0);
            else
                GarageByteRow(s, Tx(TX_3g_lock_o_o), kLeft0, kLeft1, y += kRow, &A.lockingPower, &A.lockingCoast, 10,
                              80, 10, 80, GarageOnSetupValue, 1);
            GarageByteRow(s, Tx(TX_3h_dpreload), kLeft0, kLeft1, y += kRow, &A.diffPreload, nullptr, 0, 800, 0, 80,
                          GarageOnSetupValue, 0);
        }
        y += kRow;
    }
    if ((car->drivenAxles & 3) == 3) {
        Header(kLeft0, kLeft0 + 0.3f, y, Tx(TX_3g_cent_txt));
        ChoiceArrows(s, kLeft0 + 0.3f, kLeft1, y, 4, DiffTypeName(S.centreDiffType ? DIFF_VISCOUS : DIFF_OPEN),
                     GarageOnDiffChoice);
        if (S.centreDiffType) {
            GarageByteRow(s, Tx(TX_3g_fvistorq), kLeft0, kLeft1, y += kRow, &S.centreViscousTorque, nullptr, 1, 20, 1,
                          20, GarageOnSetupValue, 0);
            GarageByteRow(s, Tx(TX_3g_ftrqsplt), 0.3f, 0.95f, kTop + kRow * 9, &S.frontTorqueSplit, nullptr, 5, 95, 5,
                          95, GarageOnSetupValue, 0);
        } else {
            GarageByteRow(s, Tx(TX_3g_ftrqsplt), kLeft0, kLeft1, y += kRow, &S.frontTorqueSplit, nullptr, 5, 95, 5, 95,
                          GarageOnSetupValue, 0);
        }
    }
    // The gears, then the final drive, in the right column.
    const int forward = static_cast<int>(car->gearCount) - 2;
    float g = kTop;
    for (int i = 0; i < forward && i < SETUP_GEAR_COUNT; ++i, g += kRow)
        GarageRatioRow(s, Tx(static_cast<LangId>(TX_3a_grrat1st + i)), 0.3f, 0.95f, g, &S.gearRatios[i], nullptr, 0.5f,
                       7.5f, GarageOnSetupValue, true, false);
    GarageRatioRow(s, Tx(TX_3a_fnldvval), 0.3f, 0.95f, g, &S.finalDrive, nullptr, 0.5f, 7.5f, GarageOnSetupValue, true,
                   false);
}

void TyresPage(const GaragePageInputs& in) {
    ScreenProcess* s = in.screen;
    Car* car = in.car;
    CarSetup& S = *in.setup;
    const bool symmetric = (S.flags & SETUP_SYMMETRIC) != 0;
    float y = kTop;
    Text(kLeft0, kLeft0 + 0.3f, y, Tx(TX_3h_tyre_man));
    ChoiceArrows(s, kLeft0 + 0.3f, kLeft1, y, 4, TyreManufacturerName(S.tyreManufacturer), GarageOnTyreChoice);
    for (int axle = 1; axle >= 0; --axle) {
        CarSetupAxle& A = axle ? S.front : S.rear;
        y += kRow;
        Header(kLeft0, kLeft0 + 0.3f, y, Tx(axle ? TX_3g_frnt_txt : TX_3g_rear_txt));
        ChoiceArrows(s, kLeft0 + 0.3f, kLeft1, y, 2 * axle, TyreTypeName(A.tyreType), GarageOnTyreChoice);
        Text(0.2f, 0.7f, y, Format(Tx(TX_3g_optt_x_d), TyreTypeOptimumTemperature(A.tyreType)));
        int low = 0, high = 0;
        car->GetTyrePressureRange(axle, &low, &high);
        y += kRow;
        GarageRatioRow(s, Tx(TX_3g_press_lr), kLeft0, kLeft1, y, &A.pressureLeft, &A.pressureRight,
                       static_cast<float>(low), static_cast<float>(high), GarageOnSetupValue, false, !symmetric);
        if (Player.pressureUnit == 0)
            Text(0.2f, 0.7f, y, Format(Tx(TX_3g_conv_psi), A.pressureLeft * 0.14498821f, A.pressureRight * 0.14498821f));
        else
            Text(0.2f, 0.7f, y, Format(Tx(TX_3g_conv_bar), A.pressureLeft * 0.01f, A.pressureRight * 0.01f));
        const int type = car->axleSuspension[axle];
        if (!(axle == 0 && !HasSuspension(car, 0)) && type != 2) {
            y += kRow;
            const LangId label = (type == 3 || type == 4) ? TX_3g_camb_adj : TX_3g_camb_abs;
            GarageByteRow(s, Tx(label), kLeft0, kLeft1, y, &A.camberLeft, &A.camberRight, -4.5f, 4.5f, 0, 90,
                          GarageOnSetupValue, symmetric ? 0 : 1);
            float live[2] = {0.0f, 0.0f};
            for (int w = 0; w < car->wheelCount; ++w) {
                const CarWheel& wheel = car->wheels[w];
                if ((wheel.axleIndex & 1) != axle) continue;
                const float sine = wheel.camberSine < -1.0f ? -1.0f : wheel.camberSine > 1.0f ? 1.0f : wheel.camberSine;
                live[wheel.side > 0.0f ? 1 : 0] = -std::asin(sine) * 180.0f / kPi * wheel.side;
            }
            Text(0.2f, 0.7f, y, Format(Tx(TX_3g_livecamb), live[0], live[1]));
        }
        if (in.multiplayer)
            GarageByteRow(s, Tx(TX_3h_tyrewarm), kLeft0, kLeft1, y += kRow, &A.tyreWarmerTemperature, nullptr, 20, 120,
                          20, 120, GarageOnSetupValue, 0);
    }
    // Symmetry and the pressure unit, at the top right.
    Pair(s, 0.75f, 0.95f, kTop, TX_3g_asymmetr, 0, TX_3g_symmetri, 1, symmetric, GarageOnSetupFlag);
    static const LangId kUnits[2] = {TX_3a_brak_psi, TX_3a_brak_bar};
    for (int u = 0; u < 2; ++u)
        AddButton(s, 0.75f + 0.1f * static_cast<float>(u), kTop + kRow, 0.85f + 0.1f * static_cast<float>(u),
                  kTop + 2 * kRow, u, Tx(kUnits[u]), 0, 0, BUTTON_KIND_ROW,
                  Player.pressureUnit == u ? &C().textSelected : &C().textUnselected,
                  [](ScreenProcess*, int, intptr_t unit) { Player.pressureUnit = static_cast<uint8_t>(unit); });
}

void DownforcePage(const GaragePageInputs& in) {
    ScreenProcess* s = in.screen;
    Car* car = in.car;
    CarSetup& S = *in.setup;
    float y = kTop;
    if (HasWing(car, 1))
        GarageByteRow(s, Tx(TX_3g_fwingang), kLeft0, kLeft1, y, &S.frontWingAngle, nullptr, car->wingRanges[4],
                      car->wingRanges[5], car->wingRanges[4], car->wingRanges[5], GarageOnSetupValue, 0);
    if (HasWing(car, 0))
        GarageByteRow(s, Tx(TX_3g_rwingang), kLeft0, kLeft1, y += kRow, &S.rearWingAngle, nullptr, car->wingRanges[0],
                      car->wingRanges[1], car->wingRanges[0], car->wingRanges[1], GarageOnSetupValue, 0);
    const float l = 0.2f, r = 0.95f;
    float ry = kTop;
    GarageFloatRow(s, Tx(TX_3g_tst_x_ms), l, r, ry, &GarageTestSpeed, 0.1f, 0.0f, 100.0f, DoNothing, 0);
    const float v2 = GarageTestSpeed * GarageTestSpeed;
    static const LangId kParts[4] = {TX_3g_rearwing, TX_3g_frntwing, TX_3g_undrtray, TX_3g_bodyaero};
    float lift = 0.0f, drag = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const CarAeroElement& e = car->aero[i];
        if (!(e.flags & 1)) continue;
        lift += e.lift;
        drag += e.drag;
        ry += kRow;
        Text(l, l + 0.3f, ry, Tx(kParts[i]));
        Text(l + 0.3f, l + 0.5f, ry, Format(Tx(TX_3g_lift_x_n), v2 * e.lift));
        Text(l + 0.5f, r, ry, Format(Tx(TX_3g_drag_x_n), v2 * e.drag));
    }
    ry += kRow;
    Text(l, l + 0.3f, ry, Tx(TX_3g_totlaero));
    Text(l + 0.3f, l + 0.5f, ry, Format(Tx(TX_3g_lift_x_n), v2 * lift));
    Text(l + 0.5f, r, ry, Format(Tx(TX_3g_drag_x_n), v2 * drag));
    float a = 0.0f, b = 0.0f;
    car->SumAxleLoads(&a, &b);
    const float rear = a + b != 0.0f ? 100.0f * a / (a + b) : 0.0f;
    Text(l, r, ry += kRow, Format(Tx(TX_3h_ddistrfr), 100.0f - rear, rear));
}

void PassengersPage(const GaragePageInputs& in) {
    ScreenProcess* s = in.screen;
    const Car* car = in.car;
    bool front = false, rear = false;
    car->GetFeatureFlags(&front, &rear);
    const bool middle = rear && std::fabs(car->seatPosition.x) >= 0.35f;
    const bool seats[4] = {front, rear, middle, rear};
    static const LangId kSeats[4] = {TX_3a_pssfront, TX_3a_pssrleft, TX_3a_pssrmidd, TX_3a_pssrrght};
    static const LangId kChoices[3] = {TX_3a_oht_none, TX_3a_smallman, TX_3a_smallwmn};
    float y = kTop;
    for (int seat = 0; seat < 4; ++seat) {
        if (!seats[seat]) continue;
        Text(kLeft0, kLeft0 + 0.3f, y, Tx(kSeats[seat]));
        const int current = SetupPassenger(in.setup->passengers, seat);
        for (int c = 0; c < 3; ++c) {
            const float x = kLeft0 + 0.3f + 0.15f * static_cast<float>(c);
            AddButton(s, x, y, x + 0.15f, y + kRow, 4 * seat + c, Tx(kChoices[c]), 0, 0, BUTTON_KIND_ROW,
                      current == c ? &C().textSelected : &C().textUnselected, GarageOnPassenger);
        }
        y += kRow;
    }
}

}  // namespace

bool GarageCarHasWings(const Car* car) { return car && (HasWing(car, 0) || HasWing(car, 1)); }

bool GarageCarHasPassengerSeats(const Car* car) {
    bool front = false, rear = false;
    if (car) car->GetFeatureFlags(&front, &rear);
    return front || rear;
}

const char* TyreChangeRuleText(int value, char* buffer, int size) {
    if (value == 0)
        SafeCopy(buffer, Tx(TX_3g_tyre_all), size);
    else if (value >= 100)
        SafeCopy(buffer, Tx(TX_3g_tyre_nev), size);
    else
        std::snprintf(buffer, static_cast<size_t>(size), Tx(TX_3g_tyre_lim), static_cast<double>(value));
    return buffer;
}

void SetGaragePage(ScreenProcess*, int, intptr_t page) {
    if (page >= 0 && page < kPages) GaragePage = static_cast<int32_t>(page);
}

void FindCarColourSlots(Car* car) {
    std::memset(BodyColourSlots, 0, sizeof BodyColourSlots);
    std::memset(WheelColourSlots, 0, sizeof WheelColourSlots);
    if (!car || !car->model) return;
    // The materials the object's parts use, in the object and its
    // sub-objects: "M1".."M4" (either case) mark colour slots 1..4.
    struct Scan {
        static void Run(const Object3D* object, uint8_t* slots) {
            if (!object) return;
            for (int i = 0; i < object->partCount; ++i) {
                const int m = object->parts[i].material;
                if (m < 0 || m >= object->materialCount) continue;
                const char* name = object->materials[m].name;
                if ((name[0] == 'M' || name[0] == 'm') && name[1] >= '1' && name[1] <= '4') slots[name[1] - '1'] = 1;
            }
            for (int c = 0; c < object->childCount; ++c) Run(&object->children[c], slots);
        }
    };
    auto scan = [](const Object3D* object, uint8_t* slots) { Scan::Run(object, slots); };
    scan(car->model, BodyColourSlots);
    scan(car->wheelObject, WheelColourSlots);
}

void DrawGarageInfo(const GaragePageInputs& in) {
    if (!in.car || !in.setup || !in.colours) return;
    const Car* car = in.car;
    const bool brakesTc = HasTractionControl(car) || HasEngineBrake(car);
    const bool shown[kPages] = {true, true, true, true, true, true, true, GarageCarHasWings(car),
                                GarageCarHasPassengerSeats(car)};
    if (GaragePage < 0 || GaragePage >= kPages || !shown[GaragePage]) GaragePage = 0;
    static const LangId kTabs[kPages] = {TX_3a_grginfop, TX_3a_grgcolou, TX_3a_grgbrake, TX_3a_grgsuspe, TX_3a_grgsteer,
                                         TX_3a_grgfinal, TX_3a_grgtyres, TX_3a_grgdownf, TX_3a_grgpasse};
    int tabs = 0;
    for (bool b : shown) tabs += b;
    const float gap = 0.025f;
    const float w = (1.625f - gap * static_cast<float>(tabs - 1)) / static_cast<float>(tabs);
    float x = -0.675f;
    for (int page = 0; page < kPages; ++page) {
        if (!shown[page]) continue;
        const LangId text = page == 2 && brakesTc ? TX_3h_grgbrktc : kTabs[page];
        AddButton(in.screen, x, 0.425f, x + w, 0.475f, page, Tx(text), 0, 0, BUTTON_KIND_ROW,
                  page == GaragePage ? &C().textSelected : &C().textUnselected, SetGaragePage);
        x += w + gap;
    }
    switch (GaragePage) {
        case 0: InfoPage(in); break;
        case 1: ColoursPage(in); break;
        case 2: BrakesPage(in); break;
        case 3: SuspensionPage(in); break;
        case 4: SteeringPage(in); break;
        case 5: FinalDrivePage(in); break;
        case 6: TyresPage(in); break;
        case 7: DownforcePage(in); break;
        case 8: PassengersPage(in); break;
        default: break;
    }
}
