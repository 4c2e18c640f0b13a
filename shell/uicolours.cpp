#include "shell/uicolours.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "base/colour.h"
#include "base/textfile.h"

InterfaceColoursRecord InterfaceColours;
uint32_t ButtonAlpha = 0, BigAlpha = 0;
uint32_t SmallMapLightWord = 0, SmallMapDarkWord = 0;
uint32_t SmallMapCarWords[SMALL_MAP_CAR_COLOURS];

namespace {

struct Setting {
    const char* key;
    float* opacity;  // null for a colour
    Colour* colour;
    float low, high;
    uint8_t r, g, b;  // a colour's default
    float defaultOpacity;
};

InterfaceColoursRecord& C = InterfaceColours;

// In the file's order.
const Setting kSettings[INTERFACE_SETTINGS] = {
    {"Big Opacity ", &C.bigOpacity, nullptr, 0.0f, 1.0f, 0, 0, 0, 0.3f},
    {"Big Col ", nullptr, &C.bigCol, 0, 0, 5, 0, 0, 0},
    {"Button Opacity ", &C.buttonOpacity, nullptr, 0.0f, 1.0f, 0, 0, 0, 0.4f},
    {"Button Col ", nullptr, &C.buttonCol, 0, 0, 200, 200, 200, 0},
    {"Title Grey ", nullptr, &C.titleGrey, 0, 0, 218, 255, 87, 0},
    {"Big Text ", nullptr, &C.bigText, 0, 0, 186, 200, 204, 0},
    {"Text Unselected ", nullptr, &C.textUnselected, 0, 0, 0, 0, 0, 0},
    {"Text Selected ", nullptr, &C.textSelected, 0, 0, 255, 255, 255, 0},
    {"Text Unavailable ", nullptr, &C.textUnavailable, 0, 0, 114, 114, 111, 0},
    {"Text String ", nullptr, &C.textString, 0, 0, 48, 166, 236, 0},
    {"Button Green ", nullptr, &C.buttonGreen, 0, 0, 117, 179, 77, 0},
    {"Button Red ", nullptr, &C.buttonRed, 0, 0, 210, 98, 32, 0},
    {"Button Alt ", nullptr, &C.buttonAlt, 0, 0, 180, 180, 30, 0},
    {"Map Light Opacity ", &C.mapLightOpacity, nullptr, 0.2f, 1.0f, 0, 0, 0, 0.5f},
    {"Small Map Light ", nullptr, &C.smallMapLight, 0, 0, 208, 208, 208, 0},
    {"Map Dark Opacity ", &C.mapDarkOpacity, nullptr, 0.2f, 1.0f, 0, 0, 0, 0.5f},
    {"Small Map Dark ", nullptr, &C.smallMapDark, 0, 0, 48, 48, 48, 0},
    {"Car Lap Ahead ", nullptr, &C.carLapAhead, 0, 0, 255, 255, 192, 0},
    {"Car Ahead ", nullptr, &C.carAhead, 0, 0, 224, 224, 32, 0},
    {"AI Ahead ", nullptr, &C.aiAhead, 0, 0, 32, 176, 240, 0},
    {"Own Car ", nullptr, &C.ownCar, 0, 0, 32, 224, 32, 0},
    {"AI Behind ", nullptr, &C.aiBehind, 0, 0, 48, 48, 240, 0},
    {"Car Behind ", nullptr, &C.carBehind, 0, 0, 255, 160, 0, 0},
    {"Car Lap Behind ", nullptr, &C.carLapBehind, 0, 0, 208, 96, 0, 0},
};

const char* const* Keys() {
    static const char* keys[INTERFACE_SETTINGS];
    for (int i = 0; i < INTERFACE_SETTINGS; ++i) keys[i] = kSettings[i].key;
    return keys;
}

// One whole number after white space: an optional sign and digits, held at
// +-2^31 so that no value overflows. False (the character that stopped it
// put back) when there is no digit.
bool ReadWhole(FILE* f, long* out) {
    int c = std::fgetc(f);
    while (c != EOF && std::isspace(c)) c = std::fgetc(f);
    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        c = std::fgetc(f);
    }
    if (c == EOF || !std::isdigit(c)) {
        if (c != EOF) std::ungetc(c, f);
        return false;
    }
    long value = 0;
    for (; c != EOF && std::isdigit(c); c = std::fgetc(f)) {
        value = value * 10 + (c - '0');
        if (value > 2147483648L) value = 2147483648L;
    }
    if (c != EOF) std::ungetc(c, f);
    *out = negative ? -value : value;
    return true;
}

uint32_t AlphaWord(float opacity) { return static_cast<uint32_t>(std::lround(opacity * 255.0f)) << 24; }

}  // namespace

void SetDefaultInterfaceColours();
namespace {
// The settings hold their defaults from program start.
const bool g_defaultsSet = (SetDefaultInterfaceColours(), UpdateInterfaceColourWords(), true);
}  // namespace

void SetDefaultInterfaceColours() {
    for (const Setting& s : kSettings) {
        if (s.opacity)
            *s.opacity = s.defaultOpacity;
        else
            SetColour(*s.colour, s.r, s.g, s.b);
    }
}

void LoadInterfaceColours(const char* fileName) {
    SetDefaultInterfaceColours();
    if (FILE* f = std::fopen(fileName, "r")) {
        const char* const* keys = Keys();
        char history[KEY_HISTORY_SIZE] = {};
        for (int c; (c = std::fgetc(f)) != EOF;) {
            PushKeyHistory(history, c);
            const int k = MatchKeyword(history, keys, INTERFACE_SETTINGS);
            if (k >= INTERFACE_SETTINGS) continue;
            const Setting& s = kSettings[k];
            if (s.opacity) {
                ReadClampedFloat(f, s.opacity, s.low, s.high);
            } else {
                long rgb[3];
                if (ReadWhole(f, &rgb[0]) && ReadWhole(f, &rgb[1]) && ReadWhole(f, &rgb[2]))
                    SetColour(*s.colour, static_cast<int>(rgb[0] & 0xFF), static_cast<int>(rgb[1] & 0xFF),
                              static_cast<int>(rgb[2] & 0xFF));
            }
            // What was read after the key is no key of its own.
            PushKeyHistory(history, 0);
        }
        std::fclose(f);
    }
    UpdateInterfaceColourWords();
}

bool SaveInterfaceColours(const char* fileName) {
    FILE* f = std::fopen(fileName, "w");
    if (!f) return false;
    for (const Setting& s : kSettings) {
        if (s.opacity)
            std::fprintf(f, "%s%.2f\n", s.key, static_cast<double>(*s.opacity));
        else
            std::fprintf(f, "%s%d %d %d\n", s.key, s.colour->r, s.colour->g, s.colour->b);
    }
    return std::fclose(f) == 0;
}

void UpdateInterfaceColourWords() {
    ButtonAlpha = AlphaWord(C.buttonOpacity);
    BigAlpha = AlphaWord(C.bigOpacity);
    SmallMapLightWord = AlphaWord(C.mapLightOpacity) | (ColourArgb(C.smallMapLight) & 0xFFFFFFu);
    SmallMapDarkWord = AlphaWord(C.mapDarkOpacity) | (ColourArgb(C.smallMapDark) & 0xFFFFFFu);
    const Colour* cars[SMALL_MAP_CAR_COLOURS] = {&C.carLapAhead, &C.carAhead,  &C.aiAhead,     &C.ownCar,
                                                 &C.aiBehind,    &C.carBehind, &C.carLapBehind};
    for (int i = 0; i < SMALL_MAP_CAR_COLOURS; ++i) SmallMapCarWords[i] = ColourArgb(*cars[i]);
}
