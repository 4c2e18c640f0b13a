#include "scene/dashdial.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/colour.h"
#include "base/debuglog.h"
#include "base/options.h"
#include "shell/charset.h"
#include "shell/profile.h"
#include "shell/textdraw.h"

namespace {

constexpr float kPi = 3.14159265f;
// The tick ring's radius over the dial's size.
constexpr float kRingFactor = 1.36f;
// The angle units of the layout bytes: 5 degrees a unit.
constexpr float kLayoutAngleUnit = kPi / 36.0f;
// Factors from m/s.
constexpr float kKmh = 3.6f, kMph = 2.237f;
// Boost in bar to psi.
constexpr float kPsiPerBar = 14.7f;
// The digits and signs of the readouts are the symbol page's bytes 96 up.
constexpr int kReadoutRaise = 96;

uint32_t Rgb(const Colour& c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }
uint32_t Halve(uint32_t rgb) { return (rgb >> 1) & 0x7F7F7Fu; }

uint32_t TextColour(bool dim, uint32_t alpha) {
    const uint32_t c = Rgb(Options.clockText);
    return (dim ? Halve(c) : c) | alpha;
}

void Raise(char* text, int by) {
    for (char* p = text; *p; ++p) *p = static_cast<char>(static_cast<uint8_t>(*p) + by);
}

}  // namespace

void DashDial::Init(DashDial* d, int32_t maximum, int32_t step, const char* label, float zeroAngle, float sweep) {
    d->maximum = maximum;
    d->step = step;
    d->redTick = 0;
    d->x = d->y = 0.0f;
    d->style = 0;
    d->needle = 1;
    d->width = d->height = 0.1f;
    d->zeroAngle = zeroAngle;
    d->sweep = sweep;
    d->label = label;
    d->value = 0.0f;
}

void DashLayoutFromBytes(DashDial* d, const uint8_t b[5]) {
    d->x = b[0] * 0.01f - 1.0f;
    d->y = b[1] * 0.01f - 1.0f;
    d->zeroAngle = b[2] * kLayoutAngleUnit;
    d->sweep = -(b[3] * kLayoutAngleUnit);
    d->width = d->height = b[4] * 0.005f;
}

void DashDial::Draw(float s, float k, bool dim, uint32_t alpha, bool hub) {
    const uint32_t text = TextColour(dim, alpha);
    uint32_t red = MakeColour(200, 32, 32) & 0xFFFFFFu;
    red = (dim ? Halve(red) : red) | alpha;
    uint32_t needleColour = Rgb(Options.clockNeedle);
    needleColour = (dim ? Halve(needleColour) : needleColour) | 0xFF000000u;
    const uint32_t hubColour = dim ? 0xFF808080u : 0xFFFFFFFFu;

    // The widget is only set up with steps of 1 or more; a bad record draws
    // nothing rather than divide by zero.
    if (step < 1 || maximum < 1) return;
    int n = maximum / step;
    int d = 2;
    if (style == DIAL_STYLE_HALVES) n *= 2;
    if (style == DIAL_STYLE_FIFTHS) {
        n *= 5;
        d = 5;
        redTick = static_cast<int32_t>(redTick * 2.5f);
    }
    if (n < 1) return;
    const float delta = sweep / static_cast<float>(n);
    const float Rx = kRingFactor * width, Ry = kRingFactor * height;
    const float S = s * width * 0.11f;
    const float L = S * 1.333f * height / width;
    const float nRx = Rx * (1.0f - 0.15f * k), nRy = Ry * (1.0f - 0.15f * k);
    const int mask = std::fabs(delta) >= 0.11f ? 3 : 7;

    // Numbers.
    float a = zeroAngle;
    int v = 0, c = 0;
    for (int i = 0; i <= n; ++i) {
        bool draw = false;
        char label[16] = "";
        switch (style) {
            case DIAL_STYLE_CLOCK: draw = i > 0 && i % 3 == 0; break;
            case DIAL_STYLE_GAUGE: draw = i % 10 == 0; break;
            case DIAL_STYLE_PLAIN: draw = false; break;
            default: draw = c == 0; break;
        }
        if (draw) {
            if (style == DIAL_STYLE_TENTHS)
                std::snprintf(label, sizeof label, "%d.%d", v / 10, std::abs(v % 10));
            else if (style == DIAL_STYLE_GAUGE)
                std::snprintf(label, sizeof label, "%d", v / 10);
            else
                std::snprintf(label, sizeof label, "%d", v);
            const float h = TextWidth(label, S, 0) * 0.5f;
            DrawText(label, x + (nRx - h) * std::cos(a) - h, y - (nRy - 0.3f * L) * std::sin(a) - 0.5f * L, S, L,
                     QUAD_PLAIN, text, text, TEXT_NO_CURSOR, 0);
        }
        a += delta;
        if (style == DIAL_STYLE_STEPS || style == DIAL_STYLE_TENTHS) {
            c = (c + 1) & mask;
            v += step;
        } else if (style == DIAL_STYLE_HALVES || style == DIAL_STYLE_FIFTHS) {
            c = (c + 1) % d;
            if (c == d - 1) v += step;
        } else {
            v += step;
        }
    }

    // The symbol label inside the dial.
    if (label) {
        const float G = s * width * 0.22f;
        DrawText(label, x - TextWidth(label, G, SYMBOL_CODE_PAGE) * 0.5f, y - nRy, G, G * 1.333f * height / width,
                 QUAD_PLAIN, text, text, TEXT_NO_CURSOR, SYMBOL_CODE_PAGE);
    }

    // Ticks.
    const int T = style == DIAL_STYLE_CLOCK ? n : n + 1;
    a = zeroAngle;
    int j = 0, r = 0;
    uint32_t tick = text;
    for (int i = 0; i < T; ++i) {
        const float ca = std::cos(a), sa = std::sin(a);
        const float Px = x + Rx * ca, Py = y - Ry * sa;
        bool isLong;
        if (style == DIAL_STYLE_CLOCK)
            isLong = i % 3 == 0;
        else if (style == DIAL_STYLE_GAUGE || style == DIAL_STYLE_PLAIN)
            isLong = i % n == 0;
        else
            isLong = j % d == 0;
        const float f = isLong ? 1.0f - 0.1f * k : 1.0f - 0.05f * k;
        const float w = isLong ? 0.02f * k : 0.015f * k;
        const float Qx = x + f * Rx * ca, Qy = y - f * Ry * sa;
        const float Dx = w * Rx * sa, Dy = w * Ry * ca;
        AddTextItem(Qx + f * Dx, Qy + f * Dy, Qx - f * Dx, Qy - f * Dy, Px + Dx, Py + Dy, Px - Dx, Py - Dy, tick);
        a += delta;
        if (style == DIAL_STYLE_STEPS || style == DIAL_STYLE_TENTHS) {
            j = (j + 1) & 3;
        } else if (style == DIAL_STYLE_HALVES || style == DIAL_STYLE_FIFTHS) {
            j = (j + 1) % d;
            if (++r == redTick) tick = red;
        }
    }

    if (!needle) return;
    if (style == DIAL_STYLE_CLOCK) {
        const plat::LocalTime& now = GetLocalTimeCached();
        const float perUnit = sweep / static_cast<float>(maximum);
        const float hourAngle = zeroAngle + (now.hour + now.minute * 0.01667f) * perUnit;
        DrawNeedle(hourAngle, 0.6f * Rx, 0.6f * Ry, 1.6f * Rx, 1.6f * Ry, needleColour, hub);
        const float minuteAngle = zeroAngle + now.minute * 0.2f * perUnit;
        DrawNeedle(minuteAngle, Rx, Ry, 1.6f * Rx, 1.6f * Ry, needleColour, hub);
    } else if (value != -1.0f) {
        const float angle = zeroAngle + value / static_cast<float>(maximum) * sweep;
        DrawNeedle(angle, (1.0f - 0.1f * k) * Rx, (1.0f - 0.1f * k) * Ry, Rx, Ry, needleColour, hub);
    }
    if (hub) {
        const float hx = 0.22f * (1.0f - 0.1f * k) * Rx, hy = 0.22f * (1.0f - 0.1f * k) * Ry;
        AddTextRect(x - hx, y - hy, x + hx, y + hy, hubColour);
    }
}

void DashDial::DrawNeedle(float a, float Lx, float Ly, float Wx, float Wy, uint32_t colour, bool hub) const {
    const float ca = std::cos(a), sa = std::sin(a);
    const float tipX = x + Lx * ca, tipY = y - Ly * sa;
    const float t = hub ? 0.12f : -0.12f;
    const float baseX = x + t * Lx * ca, baseY = y - t * Ly * sa;
    const float tx = 0.022f * Wx * sa, ty = 0.022f * Wy * ca;
    const float bx = 0.034f * Wx * sa, by = 0.034f * Wy * ca;
    AddTextItem(baseX + bx, baseY + by, baseX - bx, baseY - by, tipX + tx, tipY + ty, tipX - tx, tipY - ty, colour);
}

void FormatSpeedReadout(float metresPerSecond, bool kmh, char* out, int size) {
    float v = metresPerSecond * (kmh ? kKmh : kMph);
    if (!(v > 0.0f)) v = 0.0f;
    if (v > 999.0f) v = 999.0f;
    std::snprintf(out, static_cast<size_t>(size), "%.0f", static_cast<double>(v));
    Raise(out, kReadoutRaise);
}

void FormatBoostReadout(float boost, bool bar, char* out, int size) {
    if (bar) {
        float v = boost;
        if (!(v >= -9.99f)) v = -9.99f;
        if (v > 9.99f) v = 9.99f;
        std::snprintf(out, static_cast<size_t>(size), "%.2f", static_cast<double>(v));
    } else {
        float v = boost * kPsiPerBar;
        if (!(v >= -99.9f)) v = -99.9f;
        if (v > 99.9f) v = 99.9f;
        std::snprintf(out, static_cast<size_t>(size), "%.1f", static_cast<double>(v));
    }
    Raise(out, kReadoutRaise);
}

namespace {

void DrawReadout(const DashDial& d, const char* number, const char* unit, bool dim, uint32_t alpha) {
    const uint32_t c = TextColour(dim, alpha);
    DrawText(number, d.x - TextWidth(number, d.width, SYMBOL_CODE_PAGE), d.y, d.width, d.height, QUAD_PLAIN, c, c,
             TEXT_NO_CURSOR, SYMBOL_CODE_PAGE);
    DrawText(unit, d.x, d.y + d.height - 0.41f * d.height, 0.3f * d.width, 0.3f * d.height, QUAD_PLAIN, c, c,
             TEXT_NO_CURSOR, 0);
}

}  // namespace

void DashDial::DrawSpeed(bool dim, uint32_t alpha) const {
    char text[16];
    const bool kmh = Player.speedUnit == 1;
    FormatSpeedReadout(value, kmh, text, sizeof text);
    DrawReadout(*this, text, kmh ? "km/h" : "mph", dim, alpha);
}

void DashDial::DrawBoost(bool dim, uint32_t alpha) const {
    char text[16];
    const bool bar = Player.pressureUnit == 1;
    FormatBoostReadout(value, bar, text, sizeof text);
    DrawReadout(*this, text, bar ? "bar" : "psi", dim, alpha);
}
