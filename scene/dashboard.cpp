#include "scene/dashboard.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/colour.h"
#include "base/debuglog.h"
#include "base/options.h"
#include "base/text.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "engine/batch.h"
#include "engine/device.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "race/gameview.h"
#include "scene/hud.h"
#include "scene/render.h"
#include "shell/buttons.h"
#include "shell/charset.h"
#include "shell/glyphcache.h"
#include "shell/mainloop.h"
#include "shell/profile.h"
#include "shell/services.h"
#include "shell/textdraw.h"
#include "shell/uicolours.h"

#include "car_dashboards.inc"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kKmh = 3.6f, kMph = 2.237f;
constexpr float kRpmPerRadPerSecond = 60.0f / (2.0f * kPi);
constexpr float kPsiPerBar = 14.7f;
// The shift lamp's speed and the shift speed as shares of the engine's
// limit speed (the limiter acts at its maximum speed).
constexpr float kShiftLampShare = 0.95f, kShiftShare = 0.9f;
// Below a quarter of its idle speed an engine with the ignition on has
// stalled: oil and battery lamps.
constexpr float kStalledShare = 0.25f;
// The indicators blink a second: on for its first half.
constexpr uint32_t kIndicatorCycleMs = 1000, kIndicatorOnMs = 500;
// The symbol page's raises: seven-segment digits 96, plain digits 112.
constexpr int kSegmentRaise = 96, kDigitRaise = 112;
constexpr uint32_t kDarkLamp = 0xFF181818u;
constexpr uint32_t kTickColour = 0xD0000000u;

const char kGearCodes[] = ",+1234567";
const char* const kGearLabels[CAR_GEARS] = {"R", "N", "1", "2", "3", "4", "5", "6", "7"};

uint32_t Opaque(const Colour& c) { return ColourArgb(c, 255); }
uint32_t WithAlpha(uint32_t argb, uint32_t alpha) { return (argb & 0xFFFFFFu) | alpha << 24; }

void Raise(char* text, int by) {
    for (char* p = text; *p; ++p) *p = static_cast<char>(static_cast<uint8_t>(*p) + by);
}

float SpeedFactor() { return Player.speedUnit == 1 ? kKmh : kMph; }
float Rpm(const Car* car) { return car->engine.engineSpeed * kRpmPerRadPerSecond; }
float LimitRpm(const Car* car) { return car->engine.maxSpeed * kRpmPerRadPerSecond; }
bool HasTurbo(const Car* car) { return car->engine.maxBoost > 0.0f; }

float Pos(uint8_t p) { return p * 0.01f - 1.0f; }

// Centred text of a code page.
void DrawCentred(const char* text, float x, float top, float size, float lineHeight, uint32_t colour, int codePage) {
    DrawText(text, x - TextWidth(text, size, codePage) * 0.5f, top, size, lineHeight, QUAD_PLAIN, colour, colour,
             TEXT_NO_CURSOR, codePage);
}
void DrawRight(const char* text, float right, float top, float size, float lineHeight, uint32_t colour,
               int codePage) {
    DrawText(text, right - TextWidth(text, size, codePage), top, size, lineHeight, QUAD_PLAIN, colour, colour,
             TEXT_NO_CURSOR, codePage);
}

// A text over its mask (the unlit segments), both centred.
void DrawMasked(const char* mask, const char* text, float x, float top, float size, float lineHeight,
                uint32_t maskColour, uint32_t colour) {
    DrawCentred(mask, x, top, size, lineHeight, maskColour, SYMBOL_CODE_PAGE);
    DrawCentred(text, x, top, size, lineHeight, colour, SYMBOL_CODE_PAGE);
}

void DrawGear(float x, float top, float size, float lineHeight, uint32_t maskColour, uint32_t colour) {
    char mask[2] = {static_cast<char>('8' + kSegmentRaise), 0};
    DrawMasked(mask, DashGearGlyph, x, top, size, lineHeight, maskColour, colour);
}

// Lamps as squares of the lamp texture in one group.
struct LampGroup {
    bool open = BeginInterfaceGroup(HudLampTexture(false));
    ~LampGroup() {
        if (open) EndInterfaceGroup();
    }
};

float SpaceAdvance() { return CharacterSet.glyphs[GLYPH_SPACE].advance; }

// The car's texts are saved aside while the dashboard's own go into the
// target, and put back afterwards.
struct TextStash {
    std::vector<TextQuad> quads;
    int pending = 0;
    int solidCount = 0, rectCount = 0;
    TextSolidQuad solids[TEXT_SOLID_QUADS];
    TextRect rects[TEXT_RECTANGLES];
    void Save() {
        TextBatch* b = &TextBatches[0];
        if (!b->quads) return;
        quads.assign(b->quads, b->quads + b->count);
        pending = b->pending;
        solidCount = b->solidCount;
        rectCount = b->rectCount;
        std::memcpy(solids, b->solids, sizeof solids);
        std::memcpy(rects, b->rects, sizeof rects);
        b->count = b->pending = b->solidCount = b->rectCount = 0;
    }
    void Restore() {
        TextBatch* b = &TextBatches[0];
        if (!b->quads) return;
        if (!quads.empty()) std::memcpy(b->quads, quads.data(), quads.size() * sizeof(TextQuad));
        b->count = static_cast<int>(quads.size());
        b->pending = pending;
        b->solidCount = solidCount;
        b->rectCount = rectCount;
        std::memcpy(b->solids, solids, sizeof solids);
        std::memcpy(b->rects, rects, sizeof rects);
    }
};
TextStash g_stash;

}  // namespace

// ---- The models' layouts ------------------------------------------------------------

const CarDashboardLayout* DashboardLayoutOf(const Car* car) {
    if (!car) return nullptr;
    for (const CarDashboardEntry& e : kCarDashboards)
        if (std::strncmp(car->code, e.code, 3) == 0) return e.layout;
    return nullptr;
}

bool HasDigitalSpeedometer(const Car* car) {
    if (!car) return false;
    for (const char* code : kDigitalSpeedCodes)
        if (std::strncmp(car->code, code, 3) == 0) return true;
    return false;
}

// ---- Dials, lamps, texts ----------------------------------------------------------

DashDial DashDials[DASH_DIALS];
char DashGearGlyph[2] = {static_cast<char>(',' + kSegmentRaise), 0};

namespace {
const char kLabelA[] = "\xBD";
const char kLabelB[] = "\xBE";
const char kLabelC[] = "\xC5\xC7";
const char kLabelD[] = "\xC5";
}  // namespace

void InitDials() {
    DashDial::Init(&DashDials[DIAL_SPEED], 180, 5, nullptr, -0.667f * kPi, -1.333f * kPi);
    DashDial::Init(&DashDials[DIAL_REVS_10], 10, 1, nullptr, -0.667f * kPi, -1.333f * kPi);
    DashDial::Init(&DashDials[DIAL_REVS_15], 15, 1, nullptr, -0.667f * kPi, -1.333f * kPi);
    DashDial::Init(&DashDials[DIAL_CLOCK], 12, 1, nullptr, 0.5f * kPi, -2.0f * kPi);
    DashDial::Init(&DashDials[DIAL_GAUGE_A], 10, 1, kLabelA, 0.667f * kPi, -0.333f * kPi);
    DashDial::Init(&DashDials[DIAL_GAUGE_B], 10, 1, kLabelB, 0.667f * kPi, -0.333f * kPi);
    DashDial::Init(&DashDials[DIAL_GAUGE_C], 150, 50, kLabelC, 0.667f * kPi, -0.333f * kPi);
    DashDial::Init(&DashDials[DIAL_GAUGE_D], 8, 1, kLabelD, 0.667f * kPi, -0.333f * kPi);
}

const WarningLightSymbol WarningLightSymbols[DASH_LAMPS] = {
    {"\xB5", {"\xC8", nullptr}, 2},     {"\xB5", {"\xC0", nullptr}, 2}, {"\xB5", {"\xC1", nullptr}, 2},
    {"\xB5", {"\xC9", nullptr}, 2},     {"\xB5", {"\xC4", nullptr}, 3}, {"\xB5", {"\xCC", "\xCE"}, 3},
    {"\xB5", {"\xCD", "\xCF"}, 3},      {"\xB5", {"\xCA", "\xCB"}, 2}, {"\xB5", {"\xC5", nullptr}, 2},
    {"\xB5", {"\xC6", nullptr}, 2},     {"\xB5", {"\xC2", nullptr}, 1}, {nullptr, {nullptr, nullptr}, 0},
};

uint32_t DashLampColour(int bit) {
    constexpr uint32_t red = 0xFFFF3030u, blue = 0xFF3030FFu, green = 0xFF30F030u, amber = 0xFFF09030u,
                       white = 0xFFFFFFFFu;
    static const uint32_t colours[DASH_LAMPS] = {red, blue, red, green, amber, green, green, green, red, red, amber,
                                                 white};
    return bit >= 0 && bit < DASH_LAMPS ? colours[bit] : white;
}

uint32_t DashWarningLights(const Car* car) {
    if (!car) return 0;
    uint32_t m = 0;
    const float speed = car->engine.engineSpeed;
    if (car->carFlags & CARF_DASH_LIGHT_0) {
        const bool local = !car->remote;
        if ((local && car->AutoShiftDecision(speed) == 2) || speed >= kShiftLampShare * car->engine.maxSpeed) m |= 0x1;
    }
    if (car->ignition && speed < kStalledShare * car->engine.idleSpeed) m |= 0x300;
    if (car->lamps[2]) m |= 0x2;
    if (car->handbrake > 0.0f) m |= 0x4;
    bool blocking = false;
    for (uint8_t r : car->absRelease) blocking = blocking || r != 0;
    if (!(car->absFitted && !blocking)) m |= 0x400;
    if (car->pitLimiter) m |= 0x8;
    if (!(car->dentCount == 0 && car->engine.health == 1.0f)) m |= 0x10;
    if (ProgramTimeMs % kIndicatorCycleMs < kIndicatorOnMs) {
        if (car->indicator & 1) m |= 0xA0;
        if (car->indicator & 2) m |= 0xC0;
    }
    return m & car->dashLights;
}

void DashFuelText(const Car* car, char* out, int size) {
    if (size < 1) return;
    out[0] = 0;
    if (!car || !(car->tankCapacity > 0.0f)) return;
    float percent = car->fuel * 100.0f / car->tankCapacity;
    if (percent > 99.9f) percent = 99.9f;
    char text[40];
    std::snprintf(text, sizeof text, "Fuel %.1f%%   ", static_cast<double>(percent));
    if (car->countedLaps > 0 && car->fuelUsedTotal > 0.0f) {
        const float perLap = car->fuelUsedTotal / static_cast<float>(car->countedLaps);
        const float laps = car->fuel / perLap;
        if (laps < 99.9f) {
            // The laps left stand from the 16th character on.
            const size_t len = std::strlen(text);
            for (size_t i = len; i < 16; ++i) text[i] = ' ';
            std::snprintf(text + 16, sizeof text - 16, "%.1fL", static_cast<double>(laps));
        }
    }
    SafeCopy(out, text, static_cast<size_t>(size));
}

void SetGearGlyph(const Car* car) {
    const int gear = car && car->gear < CAR_GEARS ? car->gear : 1;
    DashGearGlyph[0] = static_cast<char>(kGearCodes[gear] + kSegmentRaise);
    DashGearGlyph[1] = 0;
}

void DrawSegmentText(const char* text, float x, float y, float size, float lineHeight, float cellAdvance,
                     float cellWidth, uint32_t colour) {
    if (!text) return;
    float pen = x;
    for (int i = 0; i < 16 && text[i]; ++i, pen += cellAdvance) {
        const uint8_t byte = static_cast<uint8_t>(text[i]);
        if (byte < 32 || byte > 127) continue;
        const int glyph = byte - 32;
        const float advance = CharacterSet.glyphs[glyph].advance;
        if (!(advance > 0.0f)) continue;
        if (advance < cellWidth)
            QueueGlyphQuad(glyph, pen + (cellWidth - advance) * 0.5f * size / 7.0f, y, size, lineHeight, 0, colour,
                           colour);
        else
            QueueGlyphQuad(glyph, pen, y, size * cellWidth / advance, lineHeight, 0, colour, colour);
    }
}

void DrawWarningLamps(const Car* car, const uint8_t layout[DASH_LAMPS][4], uint32_t, uint32_t lit) {
    if (!car) return;
    {
        LampGroup group;
        for (int i = 0; i < DASH_LAMPS; ++i) {
            if (!(car->dashLights & (1u << i)) || layout[i][3] != 0) continue;
            const uint32_t colour = lit & (1u << i) ? DashLampColour(i) : kDarkLamp;
            DrawGlyphQuad(Pos(layout[i][0]), Pos(layout[i][1]), layout[i][2] * 0.01f, colour, false);
        }
    }
    for (int i = 0; i < DASH_LAMPS; ++i) {
        const uint8_t choice = layout[i][3];
        if (!(car->dashLights & (1u << i)) || choice < 1 || choice > 2) continue;
        const char* symbol = WarningLightSymbols[i].symbols[choice - 1];
        if (!symbol) symbol = WarningLightSymbols[i].symbols[0];
        if (!symbol) continue;
        const float s = layout[i][2] * 0.01f;
        const uint32_t colour = lit & (1u << i) ? DashLampColour(i) : kDarkLamp;
        DrawCentred(symbol, Pos(layout[i][0]), Pos(layout[i][1]) - s, 1.5f * s, 2.0f * s, colour, SYMBOL_CODE_PAGE);
    }
}

void FormatDigitalSpeed(float metresPerSecond, float factor, char* out, int size) {
    int v = static_cast<int>(std::lround(factor * metresPerSecond * 10.0f));
    if (v < 0) v = 0;
    if (v > 9999) v = 9999;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", v);
    std::snprintf(out, static_cast<size_t>(size), "%.3s.%c", digits, digits[3]);
}

int LedDashCount(float rpm, bool shiftLamp) {
    if (shiftLamp) return 9;
    if (!(rpm > 7700.0f)) return 0;
    int k = static_cast<int>(std::floor((rpm - 7700.0f) * 0.005f)) + 1;
    return k > 8 ? 8 : k;
}

int LedBarCount(float rpm, float limitRpm, int n) {
    const float start = limitRpm - (n - 1) * 200.0f - 100.0f;
    if (!(rpm >= start)) return 0;
    int k = static_cast<int>(std::floor((rpm - start) * 0.005f)) + 1;
    return k > n ? n : k;
}

void DashPanelLine(const Car* car, char* out, int size) {
    if (size < 1) return;
    out[0] = 0;
    if (HudInfoPanel == 4)
        SafeCopy(out, "Pit Instructions", static_cast<size_t>(size));
    else
        LiveSettings::FormatSelected(car, out, size);
}

// ---- The kinds ----------------------------------------------------------------------

void DrawDigitalDash(const Car* car, float speedFactor, uint32_t lamps) {
    const uint32_t text = Opaque(Options.clockText);
    const uint32_t mask = WithAlpha(text, 0x30);
    const float rpm = Rpm(car), limit = LimitRpm(car), shift = kShiftShare * limit;
    int level = 0;
    if (lamps & 0x1)
        level = 4;
    else if (rpm > limit)
        level = 3;
    else if (rpm > shift)
        level = 2;
    else if (rpm > shift - (limit - shift))
        level = 1;
    {
        LampGroup group;
        static const uint32_t kShiftColours[4] = {0xFF1EB41Eu, 0xFFA0A01Eu, 0xFFE6781Eu, 0xFFFA1E1Eu};
        for (int i = 0; i < 2; ++i) {
            const float x = i == 0 ? -0.85f : 0.85f;
            DrawGlyphQuad(x, -0.425f, 0.08f, lamps & 0x1 ? 0xFFFF3030u : kDarkLamp, false);
            if (i == 0)
                DrawGlyphQuad(x, -0.3f, 0.08f, lamps & 0x8 ? 0xFF30F030u : kDarkLamp, false);
            else
                DrawGlyphQuad(x, -0.3f, 0.08f, lamps & 0x10 ? 0xFFF09030u : kDarkLamp, false);
            DrawGlyphQuad(x, -0.175f, 0.08f, lamps & 0x4 ? 0xFFFF3030u : kDarkLamp, false);
            for (int j = 1; j <= 4; ++j) {
                const float lx = i == 0 ? -0.2f - (j - 1) * 0.12f : 0.2f + (j - 1) * 0.12f;
                DrawGlyphQuad(lx, -0.8f, 0.08f, level >= j ? kShiftColours[j - 1] : kDarkLamp, false);
            }
        }
    }
    DrawGear(0.0f, -0.85f, 0.22f, 0.33f, mask, text);
    char speed[16], speedMask[8] = "888.8";
    FormatDigitalSpeed(car->speed, speedFactor, speed, sizeof speed);
    Raise(speed, kDigitRaise);
    Raise(speedMask, kDigitRaise);
    DrawMasked(speedMask, speed, 0.45f, -0.72f, 0.15f, 0.225f, mask, text);
    int seconds = 0, hundredths = 0;
    if (car->lapStart > 0 || car->stepCounter > 0) {
        const int t = car->stepCounter - car->lapStart;
        if (t > 0) {
            seconds = t / 100 % 60;
            hundredths = t % 100;
        }
    }
    char lap[16], lapMask[8] = "88.88";
    std::snprintf(lap, sizeof lap, "%2d.%2d", seconds, hundredths);
    Raise(lap, kDigitRaise);
    Raise(lapMask, kDigitRaise);
    DrawMasked(lapMask, lap, -0.45f, -0.72f, 0.15f, 0.225f, mask, text);
    if (!car->remote) {
        char fuel[40];
        DashFuelText(car, fuel, sizeof fuel);
        const float g = 0.1f * SpaceAdvance() / 7.0f;
        DrawSegmentText(fuel, -0.75f, -0.44f, 0.1f, 0.15f, g + (1.5f - 16.0f * g) / 15.0f, SpaceAdvance(), text);
        char line[48];
        DashPanelLine(car, line, sizeof line);
        DrawSegmentText(line, -0.75f, -0.24f, 0.1f, 0.15f, g + (1.5f - 16.0f * g) / 15.0f, SpaceAdvance(), text);
    }
}

void DrawLedDash(const Car* car, float speedFactor, uint32_t lamps) {
    const int lit = LedDashCount(Rpm(car), (lamps & 0x1) != 0);
    {
        LampGroup group;
        for (int i = 0; i < 9; ++i) {
            uint32_t colour = kDarkLamp;
            if (i < lit) colour = i < 2 ? 0xFF30FF30u : i < 4 ? 0xFFFFC030u : 0xFFFF3030u;
            DrawGlyphQuad((i - 4) * 0.12f - 0.01f, -0.9f, 0.07f, colour, false);
        }
    }
    DrawGear(-0.79f, -0.92f, 0.3f, 0.6f, 0x30FF3030u, 0xFFFF3030u);
    DrawPanel(&Options.dashColour[3], 0, -0.48f, -0.74f, 0.48f, -0.38f, 2, 0);
    FlushQuads();
    int speed = static_cast<int>(std::lround(speedFactor * car->speed));
    if (speed < 0) speed = 0;
    if (speed > 999) speed = 999;
    char line[48];
    std::snprintf(line, sizeof line, "%d     ", speed);
    if (!car->remote && car->tankCapacity > 0.0f) {
        float percent = car->fuel * 100.0f / car->tankCapacity;
        if (percent > 99.9f) percent = 99.9f;
        char fuel[24];
        std::snprintf(fuel, sizeof fuel, "Fuel %4.1f%%", static_cast<double>(percent));
        std::strncat(line, fuel, sizeof line - std::strlen(line) - 1);
    }
    const float g = 0.07f * SpaceAdvance() / 7.0f;
    const float advance = g + (0.86f - 16.0f * g) / 15.0f;
    DrawSegmentText(line, -0.43f, -0.7f, 0.07f, 0.154f, advance, SpaceAdvance(), kTickColour);
    if (!car->remote) {
        char panel[48];
        DashPanelLine(car, panel, sizeof panel);
        DrawSegmentText(panel, -0.43f, -0.55f, 0.07f, 0.154f, advance, SpaceAdvance(), kTickColour);
    }
}

void DrawDialDash(const Car* car, float speedFactor, uint32_t lamps) {
    const CarDashboardLayout* L = DashboardLayoutOf(car);
    if (!L) return;
    DrawColourBar(-1.0f, 0.2f, 1.0f, 1.0f, 0xFF000000u);
    FlushQuads();
    DrawWarningLamps(car, L->lamps, L->flags, lamps);
    const uint8_t* s = L->revScale;
    const float cx = Pos(s[0]), cy = Pos(s[1]);
    const float z = s[2] * kPi / 36.0f, w = -(s[3] * kPi / 36.0f);
    const float rx = s[4] * 0.01f, ry = s[5] * 0.01f, fi = s[6] * 0.01f, fo = s[7] * 0.01f, fn = s[8] * 0.01f;
    const float T = s[9] * 0.01f;
    const float rpm = Rpm(car);
    if (!(L->flags & DASH_LED_REV_BAR)) {
        const float m = car->engine.maxSpeed * kRpmPerRadPerSecond / 1000.0f;
        const int K = static_cast<int>(std::lround(m));
        const int R = static_cast<int>(std::lround(4.0f * m));
        const int n = 4 * (K + 1);
        const float d = w / static_cast<float>(n);
        const float A = z + (rpm / 1000.0f) / static_cast<float>(K + 1) * w;
        SetGlyphTexture(GLYPH_SOLID);
        const Glyph& solid = CharacterSet.glyphs[GLYPH_SOLID];
        const float u = 0.5f * (solid.texRect[0] + solid.texRect[1]), v = 0.5f * (solid.texRect[2] + solid.texRect[3]);
        for (int i = 0; i <= n; ++i) {
            const float a = z + i * d;
            const float f = fi + (static_cast<float>(i) / n) * (fo - fi);
            // With a clockwise sweep the ticks up to the engine speed show:
            // "not below A" reads as reached for a negative sweep.
            const bool reached = w < 0.0f ? a >= A : a <= A;
            bool draw = false;
            float h = 0.0f;
            if (i % 2 == 0) {
                draw = i % 4 == 0 || reached;
                h = 0.2f * d;
            } else {
                draw = reached;
                h = 0.6f * d;
            }
            if (draw) {
                const float ca = std::cos(a), sa = std::sin(a);
                const float p0x = cx + rx * ca, p0y = cy - ry * sa;
                const float p1x = cx + f * rx * ca, p1y = cy - f * ry * sa;
                const float hx = h * sa * rx, hy = h * ca * ry;
                const uint32_t colour = i >= R && i % 2 == 1 ? 0xD0C82020u : kTickColour;
                const int a0 = TextAddVertex(p0x + hx, p0y + hy, u, v, colour);
                const int a1 = TextAddVertex(p0x - hx, p0y - hy, u, v, colour);
                const int a2 = TextAddVertex(p1x - f * hx, p1y - f * hy, u, v, colour);
                const int a3 = TextAddVertex(p1x + f * hx, p1y + f * hy, u, v, colour);
                TextAddQuad(a0, a1, a2, a3);
            }
            if (i % 4 == 0) {
                char label[8];
                std::snprintf(label, sizeof label, "%d", i / 4);
                Raise(label, kDigitRaise);
                const float q = TextWidth(label, T, SYMBOL_CODE_PAGE) * 0.5f;
                DrawText(label, cx + (f * fn * rx - q) * std::cos(a) - q, cy - (f * fn * ry - 0.6f * T) * std::sin(a) - 0.6f * T,
                         T, 1.5f * T, QUAD_PLAIN, kTickColour, kTickColour, TEXT_NO_CURSOR, SYMBOL_CODE_PAGE);
            }
        }
        ResetGlyphTexture();
    } else {
        const int n = L->ledBar[0];
        const float spacing = L->ledBar[1] * 0.01f, size = L->ledBar[2] * 0.01f;
        const int k = LedBarCount(rpm, LimitRpm(car), n);
        LampGroup group;
        for (int i = 0; i < n; ++i)
            DrawGlyphQuad(cx - (n - 1) * spacing * 0.5f + i * spacing, cy, size, i < k ? 0xFFFF3030u : kDarkLamp,
                          false);
    }
    const float gx = Pos(L->gear[0]), gy = Pos(L->gear[1]), gs = L->gear[2] * 0.01f, gl = L->gear[3] * 0.01f;
    if (L->flags & DASH_SEGMENT_GEAR)
        DrawGear(gx, gy, gs, gl, 0x30FF3030u, 0xFFFF3030u);
    else
        DrawCentred(DashGearGlyph, gx, gy, gs, gl, kTickColour, SYMBOL_CODE_PAGE);
    if (!car->remote) {
        char fuel[40];
        DashFuelText(car, fuel, sizeof fuel);
        const float size = L->fuel[2] * 0.01f;
        const float g = size * SpaceAdvance() / 7.0f;
        const float width = 16.0f * g + 15.0f * 0.2f * g;
        const float fx = Pos(L->fuel[0]) - width * 0.5f, fy = Pos(L->fuel[1]);
        DrawSegmentText(fuel, fx, fy, size, 1.5f * size, 1.2f * g, SpaceAdvance(), kTickColour);
        char line[48];
        DashPanelLine(car, line, sizeof line);
        DrawSegmentText(line, fx, fy + 1.5f * size, size, 1.5f * size, 1.2f * g, SpaceAdvance(), kTickColour);
    }
    DashDial& speed = DashDials[DIAL_SPEED];
    speed.x = Pos(L->speedReadout[0]);
    speed.y = Pos(L->speedReadout[1]);
    speed.width = L->speedReadout[2] * 0.01f;
    speed.height = L->speedReadout[3] * 0.01f;
    speed.value = car->speed;
    speed.DrawSpeed(true, kTickColour);
    (void)speedFactor;
    if (HasTurbo(car)) {
        DashDial& boost = DashDials[DIAL_REVS_15];
        boost.x = Pos(L->boostReadout[0]);
        boost.y = Pos(L->boostReadout[1]);
        boost.width = L->boostReadout[2] * 0.01f;
        boost.height = L->boostReadout[3] * 0.01f;
        boost.value = car->engine.boostRatio;
        boost.DrawBoost(true, kTickColour);
    }
}

void DrawAnalogDash(const Car* car, float speedFactor, uint32_t lamps, float frameRate) {
    const CarDashboardLayout* L = DashboardLayoutOf(car);
    if (!L) return;
    const uint32_t textColour = Opaque(Options.clockText);
    float x0 = 0, y0 = 0, w = 0, h = 0, m = 0, iw = 0;
    const uint32_t panelText = MakeColour(L->panelText[0], L->panelText[1], L->panelText[2]);
    const uint32_t panelColour = MakeColour(L->panelColour[0], L->panelColour[1], L->panelColour[2]);
    const int gears = static_cast<int>(car->gearCount) + 2 < CAR_GEARS ? static_cast<int>(car->gearCount) + 2 : CAR_GEARS;
    float bar3 = 0.0f;
    if (L->panelKind) {
        x0 = L->panel[0] / 32.0f - 1.0f;
        y0 = L->panel[1] / 32.0f - 1.0f;
        w = L->panel[2] / 32.0f;
        h = L->panel[3] / 32.0f;
        m = 0.04f * w;
        iw = w - 2.0f * m;
        DrawColourBar(x0, y0, x0 + w, y0 + h, panelColour);
        if (L->panelKind == 1) {
            const float bars[3] = {y0 + m + 0.25f * w, y0 + h - m - 0.45f * w, y0 + h - m - 0.22f * w};
            for (float b : bars) DrawColourBar(x0 + m, b, x0 + w - m, b + 1.0f / 64.0f, panelText);
            bar3 = bars[2] + 1.0f / 64.0f;
            const float cell = gears > 0 ? iw / static_cast<float>(gears) : iw;
            const int g = car->gear < gears ? car->gear : 1;
            DrawColourBar(x0 + m + g * cell, bar3, x0 + m + (g + 1) * cell, y0 + h - m, panelText);
        }
    }
    if (L->kind == 2 && L->window[2] && L->window[3]) {
        const float wx = L->window[0] / 32.0f - 1.0f, wy = L->window[1] / 32.0f - 1.0f;
        DrawColourBar(wx, wy, wx + L->window[2] / 32.0f, wy + L->window[3] / 32.0f, 0xFF000000u);
    }
    FlushQuads();
    DrawWarningLamps(car, L->lamps, L->flags, lamps);
    if (L->panelKind) {
        const plat::LocalTime& now = GetLocalTimeCached();
        char clock[16], odo[24];
        if (Options.editorOptions & 0x80)
            std::snprintf(clock, sizeof clock, "%d:%.2d", now.hour % 12 == 0 ? 12 : now.hour % 12, now.minute);
        else
            std::snprintf(clock, sizeof clock, "%.2d:%.2d", now.hour, now.minute);
        const double metres = static_cast<double>(static_cast<uint32_t>(car->odometer)) / 65536.0;
        const long tenths = static_cast<long>(std::floor(metres * (Player.speedUnit == 1 ? 0.01 : 0.00621371)));
        std::snprintf(odo, sizeof odo, "%ld.%ld", tenths / 10, tenths % 10);
        if (L->panelKind == 1) {
            const float right = x0 + w - m;
            DrawRight(clock, right, y0 + m, 0.2f * iw, 0.3f * iw, panelText, 0);
            DrawRight(odo, right, y0 + h - m - 0.45f * w + 2.0f / 64.0f, 0.14f * iw, 0.21f * iw, panelText, 0);
            const float cell = gears > 0 ? iw / static_cast<float>(gears) : iw;
            for (int g = 0; g < gears; ++g)
                DrawCentred(kGearLabels[g], x0 + m + (g + 0.5f) * cell, bar3, 0.14f * iw, 0.21f * iw,
                            g == car->gear ? panelColour : panelText, 0);
        } else {
            SetGearGlyph(car);
            DrawText(DashGearGlyph, x0 + 0.05f * w, y0, 2.0f * h / 3.0f, h, QUAD_PLAIN, panelText, panelText,
                     TEXT_NO_CURSOR, SYMBOL_CODE_PAGE);
            if (L->panelKind == 3) {
                Raise(clock, kDigitRaise);
                Raise(odo, kDigitRaise);
            }
            DrawRight(clock, x0 + 0.95f * w, y0, h / 3.0f, h / 2.0f, panelText, SYMBOL_CODE_PAGE);
            DrawRight(odo, x0 + 0.95f * w, y0 + h / 2.0f, h / 3.0f, h / 2.0f, panelText, SYMBOL_CODE_PAGE);
        }
    }
    if (!(L->flags & DASH_NO_SEGMENT_GEAR)) {
        const uint32_t led = Opaque(Options.roadGearLed);
        DrawGear(Pos(L->gear[0]), Pos(L->gear[1]), L->gear[2] * 0.01f, L->gear[3] * 0.01f, WithAlpha(led, 0x20), led);
    }
    (void)textColour;
    // The dials in their order.
    DashDial& revs = DashDials[DIAL_REVS_10];
    DashLayoutFromBytes(&revs, L->dials[0]);
    RevCounterScale scale{};
    CarEngine::GetRevCounterScale(&car->engine, &scale);
    revs.maximum = scale.top;
    revs.step = scale.step;
    revs.redTick = scale.ticks;
    revs.value = Rpm(car) / 1000.0f;
    revs.style = L->flags & DASH_FIVE_TICK_REVS ? DIAL_STYLE_FIFTHS : DIAL_STYLE_HALVES;
    revs.needle = 1;
    revs.Draw(2, 1, true, 0xFF000000u, true);
    if (HasDigitalSpeedometer(car)) {
        const uint32_t led = Opaque(Options.roadGearLed);
        float v = speedFactor * car->speed;
        if (!(v > 0.0f)) v = 0.0f;
        if (v > 999.0f) v = 999.0f;
        char number[8], mask[8] = "888";
        std::snprintf(number, sizeof number, "%.0f", static_cast<double>(v));
        Raise(number, kSegmentRaise);
        Raise(mask, kSegmentRaise);
        const float size = 0.15f, lineHeight = 0.225f;
        DrawRight(mask, 0.65f, -0.75f, size, lineHeight, WithAlpha(led, 0x20), SYMBOL_CODE_PAGE);
        DrawRight(number, 0.65f, -0.75f, size, lineHeight, led, SYMBOL_CODE_PAGE);
        DrawText(Player.speedUnit == 1 ? "km/h" : "mph", 0.65f, -0.75f + lineHeight * 0.59f, 0.3f * size,
                 0.3f * lineHeight, QUAD_PLAIN, led, led, TEXT_NO_CURSOR, 0);
    } else {
        DashDial& speed = DashDials[DIAL_SPEED];
        DashLayoutFromBytes(&speed, L->dials[1]);
        speed.maximum = 10 * static_cast<int>(std::floor(speedFactor * car->estimatedTopSpeed / 10.0f));
        if (speed.maximum < 10) speed.maximum = 10;
        speed.step = speed.maximum / 5 > 0 ? speed.maximum / 5 : 1;
        speed.value = speedFactor * car->speed;
        speed.style = DIAL_STYLE_STEPS;
        speed.Draw(2, 1, true, 0xFF000000u, true);
    }
    if (!(L->flags & DASH_NO_THIRD_GAUGE)) {
        DashDial& third = DashDials[DIAL_REVS_15];
        DashLayoutFromBytes(&third, L->dials[2]);
        if (HasTurbo(car)) {
            const bool bar = Player.pressureUnit == 1;
            const float g = bar ? 10.0f : kPsiPerBar;
            third.maximum = static_cast<int>(std::lround(g * car->engine.maxBoost));
            if (third.maximum < 1) third.maximum = 1;
            third.step = 1;
            third.value = g * car->engine.boostRatio > 0.0f ? g * car->engine.boostRatio : 0.0f;
            third.style = bar ? DIAL_STYLE_TENTHS : DIAL_STYLE_STEPS;
        } else {
            third.maximum = 100;
            third.step = 5;
            third.value = frameRate < 100.0f ? frameRate : 100.0f;
            third.style = DIAL_STYLE_STEPS;
        }
        third.Draw(3, 2, true, 0xFF000000u, true);
    }
    if (!(L->flags & DASH_NO_CLOCK)) {
        DashDial& clock = DashDials[DIAL_CLOCK];
        DashLayoutFromBytes(&clock, L->dials[3]);
        clock.maximum = 12;
        clock.step = 1;
        clock.style = DIAL_STYLE_CLOCK;
        clock.Draw(3, 2, true, 0xFF000000u, true);
    }
    DashDial& a = DashDials[DIAL_GAUGE_A];
    DashLayoutFromBytes(&a, L->dials[4]);
    a.value = a.maximum * 0.333f;
    a.style = DIAL_STYLE_GAUGE;
    a.Draw(2, 2, true, 0xFF000000u, true);
    DashDial& b = DashDials[DIAL_GAUGE_B];
    DashLayoutFromBytes(&b, L->dials[5]);
    b.needle = car->remote ? 0 : 1;
    b.value = !car->remote && car->tankCapacity > 0.0f ? b.maximum * car->fuel / car->tankCapacity : 0.0f;
    b.style = DIAL_STYLE_GAUGE;
    b.Draw(2, 2, true, 0xFF000000u, true);
    b.needle = 1;
    if (L->flags & DASH_GAUGE_C) {
        DashDial& c = DashDials[DIAL_GAUGE_C];
        DashLayoutFromBytes(&c, L->dials[6]);
        c.value = c.maximum * 0.333f;
        c.style = DIAL_STYLE_PLAIN;
        c.Draw(2, 2, true, 0xFF000000u, true);
    }
    if (L->flags & DASH_GAUGE_D) {
        DashDial& d = DashDials[DIAL_GAUGE_D];
        DashLayoutFromBytes(&d, L->dials[7]);
        const float load = car->engine.throttle * static_cast<float>(d.maximum);
        d.value = load < static_cast<float>(d.maximum) ? load : static_cast<float>(d.maximum);
        d.style = DIAL_STYLE_PLAIN;
        d.Draw(2, 2, true, 0xFF000000u, true);
    }
}

namespace {
void EnsureDials() {
    static bool made = false;
    if (!made) InitDials();
    made = true;
}
}  // namespace

int DrawHudDash(const Car* car, float y) {
    if (!car) return 0;
    EnsureDials();
    const float savedScale = TextWidthScale;
    TextWidthScale = 1.0f;
    const float r = InterfaceAspectInv;
    const bool right = Options.showNames == 1 || !(Options.screenFlags & SCREEN_STEERING_GAUGE);
    const float X = right ? 0.61f : -0.04f;
    const float h = 0.105f * r;
    const float yb = right ? y - 0.1f : y;
    const float f = SpeedFactor();
    const CarDashboardLayout* L = DashboardLayoutOf(car);
    const bool analog = L && (L->kind == 1 || L->kind == 2) && !HasDigitalSpeedometer(car);
    int result;
    const float zero = -0.667f * kPi, sweep = -1.333f * kPi;
    if (!analog) {
        DashDial& speed = DashDials[DIAL_SPEED];
        speed.x = right ? 0.27f : 0.83f;
        speed.y = yb - h;
        speed.width = 0.07f;
        speed.height = h;
        speed.value = car->speed;
        speed.DrawSpeed(false, 0xFF000000u);
        result = 2;
    } else {
        DashDial speed;
        DashDial::Init(&speed, 10 * static_cast<int>(std::floor(f * car->estimatedTopSpeed / 10.0f)), 1, nullptr,
                       zero, sweep);
        if (speed.maximum < 10) speed.maximum = 10;
        speed.step = speed.maximum / 5 > 0 ? speed.maximum / 5 : 1;
        speed.x = 0.8f - X;
        speed.y = y - 0.15f * r;
        speed.width = 0.11f;
        speed.height = 0.11f * r;
        speed.value = f * car->speed;
        speed.style = DIAL_STYLE_STEPS;
        speed.Draw(2, 1, false, 0xFF000000u, false);
        result = 1;
    }
    DashDial& revs = DashDials[DIAL_REVS_10];
    RevCounterScale scale{};
    CarEngine::GetRevCounterScale(&car->engine, &scale);
    revs.maximum = scale.top;
    revs.step = scale.step;
    revs.redTick = scale.ticks;
    revs.x = X - 0.8f;
    revs.y = y - 0.15f * r;
    revs.width = 0.11f;
    revs.height = 0.11f * r;
    revs.zeroAngle = zero;
    revs.sweep = sweep;
    revs.value = Rpm(car) / 1000.0f;
    revs.style = DIAL_STYLE_HALVES;
    revs.Draw(2, 1, false, 0xFF000000u, false);
    SetGearGlyph(car);
    DrawCentred(DashGearGlyph, revs.x + revs.width * 0.5f, yb - h, 0.07f, h, Opaque(Options.clockText),
                SYMBOL_CODE_PAGE);
    // Two rows of lamp symbols: only the lamps present take a place.
    const uint32_t lit = DashWarningLights(car);
    static const int kLeft[] = {5, 8, 0, 9, 4};
    static const int kRight[] = {10, 3, 2, 7, 1, 6};
    auto row = [&](const int* bits, int count, float x, float rowY) {
        int present = 0;
        for (int i = 0; i < count; ++i)
            if (car->dashLights & (1u << bits[i])) ++present;
        float px = x - (present - 1) * 0.02f;
        for (int i = 0; i < count; ++i) {
            const int bit = bits[i];
            if (!(car->dashLights & (1u << bit))) continue;
            if (lit & (1u << bit)) {
                const WarningLightSymbol& s = WarningLightSymbols[bit];
                const char* symbol = bit >= 5 && bit <= 7 && s.symbols[1] ? s.symbols[1] : s.symbols[0];
                if (symbol)
                    DrawCentred(symbol, px, rowY - 0.02f * r, 0.03f, 0.04f * r, DashLampColour(bit), SYMBOL_CODE_PAGE);
            }
            px += 0.04f;
        }
    };
    row(kLeft, 5, X - 0.8f, y - 0.19f * r);
    row(kRight, 6, 0.8f - X, !analog && !right ? y - 0.12f * r : y - 0.19f * r);
    if (HasTurbo(car)) {
        DashDial boost;
        const bool bar = Player.pressureUnit == 1;
        const float g = bar ? 10.0f : kPsiPerBar;
        DashDial::Init(&boost, static_cast<int>(std::lround(g * car->engine.maxBoost)), 1, nullptr, zero, sweep);
        if (boost.maximum < 1) boost.maximum = 1;
        boost.x = X - 0.63f;
        boost.y = y - 0.07f * r;
        boost.width = 0.045f;
        boost.height = 0.045f * r;
        boost.value = g * car->engine.boostRatio > 0.0f ? g * car->engine.boostRatio : 0.0f;
        boost.style = bar ? DIAL_STYLE_TENTHS : DIAL_STYLE_STEPS;
        boost.Draw(3, 2, false, 0xFF000000u, false);
    }
    DashDial& fuel = DashDials[DIAL_GAUGE_B];
    const float savedZero = fuel.zeroAngle, savedSweep = fuel.sweep;
    fuel.x = X - 0.61f;
    fuel.y = y - 0.16f * r;
    fuel.width = 0.06f;
    fuel.height = 0.06f * r;
    fuel.zeroAngle = 2.09544f;
    fuel.sweep = -1.04615f;
    fuel.needle = car->remote ? 0 : 1;
    fuel.value = !car->remote && car->tankCapacity > 0.0f ? fuel.maximum * car->fuel / car->tankCapacity : 0.0f;
    fuel.style = DIAL_STYLE_GAUGE;
    fuel.Draw(2, 2, false, 0xFF000000u, false);
    fuel.needle = 1;
    fuel.zeroAngle = savedZero;
    fuel.sweep = savedSweep;
    TextWidthScale = savedScale;
    return result;
}

TextureHandle* DrawDashboard(const Car* car, float frameRate) {
    const CarDashboardLayout* L = DashboardLayoutOf(car);
    if (!L || L->kind < 1 || L->kind > 6) return nullptr;
    EnsureDials();
    const Colour savedText = Options.clockText, savedNeedle = Options.clockNeedle;
    uint32_t clear = 0xFF000000u;
    const Colour black = {0, 0, 0, 0};
    switch (L->kind) {
        case 2:
            clear = 0xFF808080u;
            Options.clockText = Options.clockNeedle = black;
            break;
        case 3:
            clear = Opaque(Options.dashColour[0]);
            Options.clockText = Options.clockNeedle = black;
            break;
        case 4:
        case 6: Options.clockText = Options.dashColour[2]; break;
        case 5: Options.clockText = Options.dashColour[1]; break;
        default: break;
    }
    auto restore = [&] {
        Options.clockText = savedText;
        Options.clockNeedle = savedNeedle;
    };
    if (!SetupClocksTexture() || !PushRenderTarget(DashboardRenderTarget)) {
        restore();
        return nullptr;
    }
    g_stash.Save();
    ClearInterfaceList();
    const float savedScale = TextWidthScale;
    TextWidthScale = 1.0f;
    ClearTarget(clear, 3);
    BeginScene();
    const uint32_t lamps = DashWarningLights(car);
    SetGearGlyph(car);
    const float f = SpeedFactor();
    switch (L->kind) {
        case 4:
        case 5: DrawDigitalDash(car, f, lamps); break;
        case 6: DrawLedDash(car, f, lamps); break;
        case 3: DrawDialDash(car, f, lamps); break;
        default: DrawAnalogDash(car, f, lamps, frameRate); break;
    }
    FlushQuads();
    FlushTextQuads(FONT_PAGES + GlyphCache.pageCount, 0);
    DrawInterfaceList();
    ClearInterfaceList();
    PopRenderTarget();
    g_stash.Restore();
    TextWidthScale = savedScale;
    restore();
    Texture* target = DashboardRenderTarget;
    if (L->kind < 4 || !target) return nullptr;
    // One handle over the target, made again only when the target was.
    static Texture* handleTarget = nullptr;
    static TextureHandle* handle = nullptr;
    if (target != handleTarget) {
        handle = CreateTextureHandle(target, 0);
        handleTarget = target;
    }
    return handle;
}
