#pragma once
// The viewed car's dashboard: drawn each frame into the dashboard render
// target ("CLOCKS~T", 512 x 512), which the cockpit model shows, and as the
// HUD's 2D clocks on the screen. A car model has one of six dashboard
// kinds: two analog layouts with a panel of clock, odometer and gear row
// (1, 2), a dial layout with a rev scale or an LED rev bar (3), two digital
// layouts with shift-light rows and segment displays (4, 5) and an LED bar
// layout (6). The layouts are data of the car models (content/
// car_dashboards.inc); the dials are the widgets of scene/dashdial.h.
#include <cstdint>

#include "scene/dashdial.h"

class Car;
struct TextureHandle;

// ---- The car models' dashboards ---------------------------------------------------

constexpr int DASH_LAMPS = 12;
// Dashboard flags.
constexpr uint32_t DASH_SEGMENT_GEAR = 0x1;    // the dial layout's gear in segment style
constexpr uint32_t DASH_LED_REV_BAR = 0x4;     // the dial layout's LED bar in place of the rev scale
constexpr uint32_t DASH_FIVE_TICK_REVS = 0x8;  // the analog rev counter in fifths
constexpr uint32_t DASH_NO_CLOCK = 0x10;
constexpr uint32_t DASH_NO_THIRD_GAUGE = 0x20;
constexpr uint32_t DASH_NO_SEGMENT_GEAR = 0x80;
constexpr uint32_t DASH_GAUGE_C = 0x100;
constexpr uint32_t DASH_GAUGE_D = 0x200;

struct CarDashboardLayout {
    uint8_t kind;    // 1..6; 0 none
    uint32_t flags;  // DASH_...
    // Per lamp bit: x, y (p / 100 - 1), size (s / 100) and the symbol
    // choice (0 a round lamp, 1 the first symbol, 2 the second).
    uint8_t lamps[DASH_LAMPS][4];
    // Kinds 1 and 2: panel kind 0..3, the panel rectangle and the segment
    // window (x, y, width, height in 1/32), the panel colour and text colour.
    uint8_t panelKind;
    uint8_t panel[4];
    uint8_t window[4];
    uint8_t panelColour[3], panelText[3];
    // The gear: x, y (p / 100 - 1), glyph size and line height (1/100).
    uint8_t gear[4];
    // Kinds 1 and 2: the eight dials' placements (DashLayoutFromBytes): revs
    // (10), speed, revs (15), clock, small gauges A to D.
    uint8_t dials[8][5];
    // Kind 3: the rev scale: centre x, y (p / 100 - 1), zero angle and sweep
    // (5-degree units, the sweep clockwise), radii x and y, inner, outer and
    // number ring factors (1/100) and the number size (1/100).
    uint8_t revScale[10];
    // Kind 3 with DASH_LED_REV_BAR: LED count, spacing and half size (1/100).
    uint8_t ledBar[3];
    // Kind 3: the fuel text centre (p / 100 - 1) and its size (1/100); the
    // speed and boost readouts: x, y, glyph size, line height.
    uint8_t fuel[3];
    uint8_t speedReadout[4], boostReadout[4];
};

// The layout of a car's model; null for a car without a dashboard.
const CarDashboardLayout* DashboardLayoutOf(const Car* car);
// The three models whose analog dashboard shows a digital speed.
bool HasDigitalSpeedometer(const Car* car);

// ---- Dials, lamps, texts ----------------------------------------------------------

enum DashDialIndex : int {
    DIAL_SPEED = 0,
    DIAL_REVS_10,
    DIAL_REVS_15,
    DIAL_CLOCK,
    DIAL_GAUGE_A,
    DIAL_GAUGE_B,
    DIAL_GAUGE_C,
    DIAL_GAUGE_D,
    DASH_DIALS
};
extern DashDial DashDials[DASH_DIALS];
// Sets the eight dials up (the game view's creation).
void InitDials();

struct WarningLightSymbol {
    const char* lamp;     // the lamp glyph
    const char* symbols[2];
    int colourClass;      // 1, 2 or 3
};
extern const WarningLightSymbol WarningLightSymbols[DASH_LAMPS];
// The lamp colour of a bit (ARGB, opaque).
uint32_t DashLampColour(int bit);

// The lamp mask of the car's state, within its available lamps.
uint32_t DashWarningLights(const Car* car);
// "Fuel %.1f%%   " and, when the car knows its use per lap, the laps left
// ("%.1fL") from character 16 on.
void DashFuelText(const Car* car, char* out, int size);
// The gear glyph of the car: ",+1234567"[gear] + 96 (the segment digits).
extern char DashGearGlyph[2];
void SetGearGlyph(const Car* car);
// Up to 16 characters in fixed cells of the cell advance (see dashboard.cpp).
void DrawSegmentText(const char* text, float x, float y, float size, float lineHeight, float cellAdvance,
                     float cellWidth, uint32_t colour);
void DrawWarningLamps(const Car* car, const uint8_t layout[DASH_LAMPS][4], uint32_t flags, uint32_t lit);

// The road speed of the digital dash: "%04d" of tenths with a point before
// the last digit ("123.4"), at most 999.9; the mask shape is "888.8".
void FormatDigitalSpeed(float metresPerSecond, float factor, char* out, int size);
// LEDs lit on the LED bar dash (kind 6) at an engine speed (rpm): above
// 7700 one per 200 rpm, at most 8; 9 with the shift lamp.
int LedDashCount(float rpm, bool shiftLamp);
// LEDs lit on the dial dash's LED bar of n LEDs below the limit speed.
int LedBarCount(float rpm, float limitRpm, int n);

// ---- Drawing ----------------------------------------------------------------------

// Draws the car's dashboard into the dashboard target; the target for
// kinds 4 to 6 (which the game view also shows as an overlay), null
// otherwise or when nothing could be drawn.
TextureHandle* DrawDashboard(const Car* car, float frameRate);
void DrawDigitalDash(const Car* car, float speedFactor, uint32_t lamps);
void DrawLedDash(const Car* car, float speedFactor, uint32_t lamps);
void DrawDialDash(const Car* car, float speedFactor, uint32_t lamps);
void DrawAnalogDash(const Car* car, float speedFactor, uint32_t lamps, float frameRate);
// The HUD's 2D clocks at base line y: 1 analog speed, 2 digital.
int DrawHudDash(const Car* car, float y);
// What the dashboards show under the fuel text: "Pit Instructions" while
// that panel is up, else the selected live setting.
void DashPanelLine(const Car* car, char* out, int size);
