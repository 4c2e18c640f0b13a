#pragma once
// Colours: the interface palette that every message and button refers to by
// entry, packing of channels into the back buffer's pixel formats, the
// fixed-point vertex lighting of the current camera, and the car colour set
// with its small file.
#include <cstdint>

#include "base/types.h"

struct DataFile;

// Flag bit 0 of a Colour: a material colour that is not lit.
constexpr uint8_t COLOUR_UNLIT = 1;

// Stores the low 8 bits of r, g and b and clears the flags.
void SetColour(Colour& colour, int r, int g, int b);

// ---------------------------------------------------------------------------
// The interface palette: entries 1 to 36 (entry 0 is not used and stays
// black). The colour codes ^0 to ^7 use entries 1 to 7 and 9
// (ColourCodePaletteEntry, base/text.h).
constexpr int PALETTE_ENTRIES = 36;
extern Colour InterfacePalette[PALETTE_ENTRIES + 1];

constexpr int PAL_BLACK = 1;
constexpr int PAL_RED = 2;
constexpr int PAL_WHITE = 9;
constexpr int PAL_ERROR = 11;       // errors and refusals (250, 140, 120)
constexpr int PAL_LIGHT_BLUE = 14;  // (160, 160, 255)
constexpr int PAL_LANG_WARNING = 18;
constexpr int PAL_INFO = 20;  // plain information (200, 200, 200)

// Sets the 36 entries; run once at start-up (they also hold these colours
// from program start).
void InitPalette();

// ---------------------------------------------------------------------------
// Packing. MakeColour gives a 32-bit ARGB value with full alpha; the packers
// give the back buffer's pixel formats.
uint32_t MakeColour(int r, int g, int b);
uint32_t PackRgb565(int r, int g, int b);
uint32_t PackRgb555(int r, int g, int b);
uint32_t PackRgb888(int r, int g, int b);

// The packer of the back buffer's format, chosen by the graphics engine when
// it creates the device (PackRgb888 until then). LightVertex returns its
// result through it.
using PixelPackFunction = uint32_t (*)(int r, int g, int b);
extern PixelPackFunction PixelPacker;

// ---------------------------------------------------------------------------
// Vertex lighting of the current camera (CurrentCamera, base/view.h): its up
// and sun directions in the camera's frame, the world sun direction, two
// highlight directions, the sun colour and a second light colour. With no
// camera set every direction and light colour counts as zero.
//
// World lighting inputs, set by the track world and the renderer:
extern uint8_t AmbientBaseColour[3];  // red, green, blue
extern int32_t AmbientSkyScale[3];    // per channel, scaled by the hemisphere term
extern int32_t LightingRangeFlag;     // set (1, the default): results at half range

// A 16.16 unit normal in the camera's frame and a material colour to a lit
// pixel of the back buffer's format.
uint32_t LightVertex(const FixVec& normal, Colour material);
// A float normal; the result 0xFFRRGGBB is further shifted right by
// extraShift. A material with the unlit flag comes back unchanged.
uint32_t LightVertexFloat(const Vec3f& normal, Colour material, int extraShift);
// Ambient and sun in one light level, plus a highlight of the first highlight
// direction that the material does not colour; 0xFFRRGGBB.
uint32_t LightVertexArgb(const FixVec& normal, Colour material);
// Light level times material, shifted by 8; 0xFFRRGGBB.
uint32_t LightVertexSum(const FixVec& normal, Colour material);
// The two highlight lobes alone; 0xFFRRGGBB.
uint32_t HighlightVertex(const FixVec& normal);
// A normal in the world frame, lit by the world sun direction. A material
// with the unlit flag comes back unchanged.
uint32_t LightVertexWorld(const FixVec& normal, Colour material);

// ---------------------------------------------------------------------------
// Car colour sets.

// The four bytes of a colour through a data file.
void WriteColour(DataFile& file, const Colour& colour);
void ReadColour(DataFile& file, Colour& colour);

// Channels of a stored colour set.
constexpr int COLOUR_SET_MIN = 10;
constexpr int COLOUR_SET_MAX = 160;

// Red, green and blue clamped to 10..160, flags cleared.
void ClampColourChannels(Colour& colour);
void ClampColourGroup(Colour* four);
// Red, green and blue times 0.8, rounded to the nearest integer (ties to
// even); flags unchanged.
void DarkenColour(Colour& colour);
void DarkenColourGroup(Colour* four);

// The colour set file: "VKRCFG", version 251, then the 48-byte set.
constexpr const char* COLOUR_FILE_MAGIC = "VKRCFG";
constexpr int COLOUR_FILE_VERSION = 251;
constexpr int COLOUR_FILE_SIZE = 8 + 48;

// A car colour set, embedded by value in car and player records.
struct ColourConfig {
    char name[16];  // terminated
    Colour first[4];
    Colour second[4];

    // Reads the name and both groups, terminates the name and clamps every
    // channel to 10..160. Result: 1 when all 48 bytes were there.
    int Read(DataFile& file);
    // The name as a 16-byte field, then the eight colours.
    void Write(DataFile& file) const;
    // 1 when the file was read; 0 when it did not open or is of a later
    // version, and 0 with the message "File is too short : <name>" when the
    // set breaks off. On 0 the set is unchanged.
    int Load(const char* fileName);
    // Writes the set safely (the old file stays whole until the new one is
    // complete). 1, or 0 when the file could not be written.
    int Save(const char* fileName) const;
    // 1 when any of the 48 bytes differ.
    static int Differs(const ColourConfig& a, const ColourConfig& b);
};
static_assert(sizeof(ColourConfig) == 48);
