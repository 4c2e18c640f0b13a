#pragma once
// The round instruments and the two numeric readouts of the dashboards:
// one small widget record, DashDial, placed and valued by its owner every
// frame. A dial draws into the current interface draw list only (filled
// quadrilaterals and rectangles of the current text batch and text quads),
// so it lands in whatever target the caller has bound: the dashboard
// render target or the screen.
//
// Angles are radians counter-clockwise from the positive x axis as seen on
// screen; the point at angle a is (x + Rx cos a, y - Ry sin a), so pi / 2 is
// straight up and a negative sweep turns clockwise. Interface units, x to
// the right and y downwards.
#include <cstdint>

struct DashDial {
    int32_t maximum;   // value at the end of the scale, in dial units
    int32_t step;      // value between two numbered ticks (at least 1)
    int32_t redTick;   // tick index from which ticks are red (styles 2, 3); 0 none
    float x, y;        // dial: centre; readout: right edge and top of the number
    uint8_t style;     // DIAL_STYLE_..., set before every draw
    uint8_t needle;    // nonzero: the needle (or the clock's hands) and the hub
    float width;       // dial: size (ring radius 1.36 x); readout: glyph size
    float height;      // dial: size; readout: line height
    float zeroAngle;   // angle of value 0
    float sweep;       // angle from 0 to the maximum; negative = clockwise
    const char* label;  // a symbol text of the symbol page drawn inside, or none
    float value;        // dial units; -1.0 draws no needle

    // Maximum, step, label and angles; the rest as a new dial (needle on,
    // size 0.1, value 0).
    static void Init(DashDial* dial, int32_t maximum, int32_t step, const char* label, float zeroAngle,
                     float sweep);
    // The scale, numbers, label, needle and hub. labelScale 2 or 3, tickScale
    // 1 or 2; dim halves the colours; alpha is the top byte of the colours
    // (0xFF000000 or 0xD0000000).
    void Draw(float labelScale, float tickScale, bool dim, uint32_t alpha, bool hub);
    // One needle or clock hand from the centre.
    void DrawNeedle(float angle, float lengthX, float lengthY, float widthX, float widthY, uint32_t colour,
                    bool hub) const;
    // The road speed (value in m/s) in km/h or mph by the profile, 0..999,
    // right-aligned to end at x, with its unit behind.
    void DrawSpeed(bool dim, uint32_t alpha) const;
    // The boost (value: the car's boost) in bar (-9.99..9.99) or psi
    // (-99.9..99.9) by the profile.
    void DrawBoost(bool dim, uint32_t alpha) const;
};

// Scale styles.
enum DialStyle : uint8_t {
    DIAL_STYLE_STEPS = 1,      // a tick per step, numbers every 4th (8th when tight), long every 2nd
    DIAL_STYLE_HALVES = 2,     // two ticks per step, a number per step
    DIAL_STYLE_FIFTHS = 3,     // five ticks per step, a number per step
    DIAL_STYLE_TENTHS = 4,     // as 1, the numbers read as tenths ("%d.%d")
    DIAL_STYLE_CLOCK = 5,      // n ticks, numbers at 3, 6, 9, 12, the hands show the local time
    DIAL_STYLE_GAUGE = 6,      // numbers / 10 every 10th tick, long first and last
    DIAL_STYLE_PLAIN = 7,      // no numbers, long first and last
};

// Places a dial from five layout bytes: x = b0 / 100 - 1, y = b1 / 100 - 1,
// zero angle b2 x pi / 36, sweep -(b3 x pi / 36), size b4 / 200.
void DashLayoutFromBytes(DashDial* dial, const uint8_t bytes[5]);

// The readouts' texts (tests read them): the raised bytes of the symbol
// page, every byte of the number raised by 96.
void FormatSpeedReadout(float metresPerSecond, bool kmh, char* out, int size);
void FormatBoostReadout(float boost, bool bar, char* out, int size);
