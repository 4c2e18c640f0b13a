#pragma once
// The colours and opacities of the 2D interface: 20 colours and 4
// opacities that the user can change on the options screen's interface page
// and that live in "interface_cfg.txt" in the working folder (read at
// start-up's "read config", written at "save config"). Buttons keep
// pointers to these records, so a change shows in the next frame.
//
// The file is plain text: each setting is its key (which ends with one
// space) followed by its value, an opacity as one decimal number and a
// colour as three whole numbers (red, green, blue). The writer puts one
// setting per line; the reader does not depend on lines.
#include <cstdint>

#include "base/types.h"

constexpr int INTERFACE_SETTINGS = 24;
inline constexpr char INTERFACE_COLOURS_FILE[] = "interface_cfg.txt";

struct InterfaceColoursRecord {
    float bigOpacity;     // "Big Opacity " 0..1: dark panels
    Colour bigCol;        // "Big Col ": dark panels
    float buttonOpacity;  // "Button Opacity " 0..1: normal panels
    Colour buttonCol;     // "Button Col ": normal panels
    Colour titleGrey;     // "Title Grey ": title bars
    Colour bigText;       // "Big Text ": captions on dark panels
    Colour textUnselected;
    Colour textSelected;
    Colour textUnavailable;  // greyed captions
    Colour textString;       // text fields
    Colour buttonGreen;      // confirm
    Colour buttonRed;        // back
    Colour buttonAlt;        // a caption colour screens may choose
    float mapLightOpacity;   // 0.2..1
    Colour smallMapLight;
    float mapDarkOpacity;  // 0.2..1
    Colour smallMapDark;
    // The small map's car symbols: a lap or more ahead, ahead, computer
    // drivers ahead, the own car, computer drivers behind, behind, a lap or
    // more behind.
    Colour carLapAhead, carAhead, aiAhead, ownCar, aiBehind, carBehind, carLapBehind;
};
extern InterfaceColoursRecord InterfaceColours;

// The words that drawing uses, derived by UpdateInterfaceColourWords: the
// alpha of translucent normal and dark panels in the top byte, the two small
// map colours with their opacities, and the seven car colours (ARGB).
extern uint32_t ButtonAlpha, BigAlpha;
extern uint32_t SmallMapLightWord, SmallMapDarkWord;
constexpr int SMALL_MAP_CAR_COLOURS = 7;
extern uint32_t SmallMapCarWords[SMALL_MAP_CAR_COLOURS];

// The defaults of all 24 settings.
void SetDefaultInterfaceColours();
// Sets the defaults, reads the file when it opens (a missing or unreadable
// file leaves the defaults without a message) and derives the words.
// Opacities are clamped to their ranges, colour components keep their low
// 8 bits; a colour key not followed by three numbers keeps its colour.
void LoadInterfaceColours(const char* fileName = INTERFACE_COLOURS_FILE);
// Writes the 24 settings in table order, one a line ("%.2f" opacities,
// "%d %d %d" colours). False when the file cannot be created (nothing is
// reported then).
bool SaveInterfaceColours(const char* fileName = INTERFACE_COLOURS_FILE);
void UpdateInterfaceColourWords();

// The 32-bit ARGB word of a colour with the given alpha.
inline uint32_t ColourArgb(const Colour& c, uint32_t alpha = 255) {
    return alpha << 24 | static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}
