#include "base/colour.h"

#include <cmath>
#include <cstring>

#include "base/datafile.h"
#include "base/fixmath.h"
#include "base/language.h"
#include "base/services.h"
#include "base/view.h"

void SetColour(Colour& colour, int r, int g, int b) {
    colour.r = static_cast<uint8_t>(r);
    colour.g = static_cast<uint8_t>(g);
    colour.b = static_cast<uint8_t>(b);
    colour.flags = 0;
}

// ---------------------------------------------------------------------------
// The interface palette.

Colour InterfacePalette[PALETTE_ENTRIES + 1];

void InitPalette() {
    static const uint8_t rgb[PALETTE_ENTRIES][3] = {
        {0, 0, 0},       {255, 0, 0},     {0, 255, 0},     {255, 255, 0},    // 1-4
        {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {60, 160, 255},   // 5-8
        {255, 255, 255}, {148, 148, 148}, {250, 140, 120}, {160, 255, 160},  // 9-12
        {255, 255, 160}, {160, 160, 255}, {250, 160, 250}, {160, 250, 250},  // 13-16
        {255, 160, 60},  {255, 210, 160}, {255, 200, 80},  {200, 200, 200},  // 17-20
        {16, 16, 16},    {8, 8, 8},       {90, 90, 90},    {230, 110, 90},   // 21-24
        {100, 220, 60},  {120, 150, 220}, {200, 200, 200}, {160, 240, 80},   // 25-28
        {140, 140, 140}, {120, 40, 30},   {30, 70, 150},   {140, 120, 30},   // 29-32
        {120, 120, 120}, {120, 30, 30},   {30, 60, 120},   {120, 90, 30},    // 33-36
    };
    SetColour(InterfacePalette[0], 0, 0, 0);
    for (int i = 0; i < PALETTE_ENTRIES; ++i)
        SetColour(InterfacePalette[i + 1], rgb[i][0], rgb[i][1], rgb[i][2]);
}

namespace {
// The palette holds its colours from program start, so a message shown
// before the start-up step that sets it still has its colour.
const bool g_paletteSet = (InitPalette(), true);
}  // namespace

// ---------------------------------------------------------------------------
// Packing.

uint32_t MakeColour(int r, int g, int b) {
    return 0xFF000000u + (static_cast<uint32_t>(r) << 16) + (static_cast<uint32_t>(g) << 8) +
           static_cast<uint32_t>(b);
}

uint32_t PackRgb565(int r, int g, int b) {
    return ((static_cast<uint32_t>(r) & 0xF8) << 8) | ((static_cast<uint32_t>(g) & 0xFC) << 3) |
           ((static_cast<uint32_t>(b) & 0xF8) >> 3);
}

uint32_t PackRgb555(int r, int g, int b) {
    return ((static_cast<uint32_t>(r) & 0xF8) << 7) | ((static_cast<uint32_t>(g) & 0xF8) << 2) |
           ((static_cast<uint32_t>(b) & 0xF8) >> 3);
}

uint32_t PackRgb888(int r, int g, int b) {
    return (static_cast<uint32_t>(r) << 16) + (static_cast<uint32_t>(g) << 8) + static_cast<uint32_t>(b);
}

PixelPackFunction PixelPacker = PackRgb888;

// ---------------------------------------------------------------------------
// Vertex lighting. Every product of two 16.16 values is a 64-bit product;
// a dot product follows the fixed-point product rule (base/fixmath.h).

uint8_t AmbientBaseColour[3];
int32_t AmbientSkyScale[3];
int32_t LightingRangeFlag = 1;

namespace {

constexpr int64_t ONE = 65536;

// Stands in for the camera while none is set: no light from any direction.
const Camera kNoCamera = {};

const Camera& LightCamera() { return CurrentCamera ? *CurrentCamera : kNoCamera; }

// The 16.16 dot product of two 16.16 vectors.
int64_t Dot(const FixVec& a, const FixVec& b) { return FixProductSum3(a.x, b.x, a.y, b.y, a.z, b.z); }

// A 16.16 component times a float component, rounded to an integer (ties
// to even); beyond the 32-bit range it stays at the nearest end.
int64_t RoundedProduct(int32_t fixed, float f) {
    float p = std::nearbyint(static_cast<float>(fixed) * f);
    if (!(p == p)) return 0;
    if (p >= 2147483648.0f) return INT32_MAX;
    if (p <= -2147483648.0f) return INT32_MIN;
    return static_cast<int64_t>(p);
}

int64_t DotFloat(const FixVec& a, const Vec3f& n) {
    return RoundedProduct(a.x, n.x) + RoundedProduct(a.y, n.y) + RoundedProduct(a.z, n.z);
}

int Channel(const Colour& c, int i) { return i == 0 ? c.r : i == 1 ? c.g : c.b; }

// A channel value brought into 0..255.
int Saturate(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v); }

int64_t ShiftRight(int64_t v, int shift) {
    if (shift < 0) shift = 0;
    if (shift > 62) shift = 62;
    return v >> shift;
}

// The hemisphere term (h + 1.0) / 2 and the ambient light of each channel.
void Ambient(int64_t upDot, int64_t ambient[3]) {
    int64_t h = (upDot + ONE) >> 1;
    for (int c = 0; c < 3; ++c) ambient[c] = AmbientBaseColour[c] + ((AmbientSkyScale[c] * h) >> 16);
}

int RangeShift() { return LightingRangeFlag ? 1 : 0; }

// Ambient plus the sun's light of one channel where the normal faces it.
int64_t LightLevel(const int64_t ambient[3], int64_t sunDot, int32_t sunColour, int c) {
    int64_t level = ambient[c];
    if (sunDot > 0) level += (sunDot * sunColour) >> 16;
    return level;
}

}  // namespace

uint32_t LightVertex(const FixVec& n, Colour material) {
    const Camera& cam = LightCamera();
    int64_t ambient[3];
    Ambient(Dot(n, cam.upInCamera), ambient);
    int64_t d = Dot(n, cam.sunInCamera);
    int shift = 8 + RangeShift();
    int out[3];
    for (int c = 0; c < 3; ++c) {
        int64_t m = Channel(material, c);
        int64_t lit = m * ambient[c];
        if (d > 0) lit += ((cam.sunRgb[c] * m) * d) >> 16;
        out[c] = Saturate(lit >> shift);
    }
    return PixelPacker(out[0], out[1], out[2]);
}

uint32_t LightVertexFloat(const Vec3f& n, Colour material, int extraShift) {
    if (material.flags & COLOUR_UNLIT) return MakeColour(material.r, material.g, material.b);
    const Camera& cam = LightCamera();
    int64_t ambient[3];
    Ambient(DotFloat(cam.upInCamera, n), ambient);
    int64_t d = DotFloat(cam.sunInCamera, n);
    int shift = 8 + RangeShift() + extraShift;
    int out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = Saturate(ShiftRight(LightLevel(ambient, d, cam.sunRgb[c], c) * Channel(material, c), shift));
    return MakeColour(out[0], out[1], out[2]);
}

uint32_t LightVertexArgb(const FixVec& n, Colour material) {
    const Camera& cam = LightCamera();
    int64_t ambient[3];
    Ambient(Dot(n, cam.upInCamera), ambient);
    int64_t d = Dot(n, cam.sunInCamera);
    int64_t d2 = Dot(n, cam.highlight[0]);
    int64_t t2 = d2 > 0 ? (d2 * d2) >> 16 : 0;
    int out[3];
    for (int c = 0; c < 3; ++c) {
        int64_t v = LightLevel(ambient, d, cam.sunRgb[c], c) * Channel(material, c);
        if (d2 > 0) v += (t2 * (int64_t(cam.sunRgb[c]) * 16)) >> 16;
        out[c] = Saturate((v * 3) >> 10);
    }
    return MakeColour(out[0], out[1], out[2]);
}

uint32_t LightVertexSum(const FixVec& n, Colour material) {
    const Camera& cam = LightCamera();
    int64_t ambient[3];
    Ambient(Dot(n, cam.upInCamera), ambient);
    int64_t d = Dot(n, cam.sunInCamera);
    int out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = Saturate((LightLevel(ambient, d, cam.sunRgb[c], c) * Channel(material, c)) >> 8);
    return MakeColour(out[0], out[1], out[2]);
}

uint32_t HighlightVertex(const FixVec& n) {
    const Camera& cam = LightCamera();
    constexpr int64_t HALF = ONE / 2;
    int64_t d1 = Dot(n, cam.highlight[0]);
    int64_t d2 = Dot(n, cam.highlight[1]);
    int64_t t1 = (d1 * d1) >> 16;
    int64_t t2 = (d2 * d2) >> 16;
    int out[3];
    for (int c = 0; c < 3; ++c) {
        int64_t lobe1 = d1 > HALF ? (((t1 * t1) >> 10) * cam.sunRgb[c]) >> 16 : 0;
        int64_t lobe2 = d2 > HALF ? ((((t2 * t2) >> 16) * 128) * cam.secondRgb[c]) >> 16 : 0;
        out[c] = Saturate((lobe1 + lobe2) >> 9);
    }
    return MakeColour(out[0], out[1], out[2]);
}

uint32_t LightVertexWorld(const FixVec& n, Colour material) {
    if (material.flags & COLOUR_UNLIT) return MakeColour(material.r, material.g, material.b);
    const Camera& cam = LightCamera();
    int64_t h = int64_t(n.z) + ONE;
    if (h < 0) h = 0;
    h >>= 1;
    int64_t ambient[3];
    for (int c = 0; c < 3; ++c) ambient[c] = AmbientBaseColour[c] + ((AmbientSkyScale[c] * h) >> 16);
    int64_t d = Dot(n, cam.sunWorld);
    int shift = 8 + RangeShift();
    int out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = Saturate((LightLevel(ambient, d, cam.sunRgb[c], c) * Channel(material, c)) >> shift);
    return MakeColour(out[0], out[1], out[2]);
}

// ---------------------------------------------------------------------------
// Colour sets.

namespace {

uint8_t ClampChannel(uint8_t v) {
    return v < COLOUR_SET_MIN ? COLOUR_SET_MIN : v > COLOUR_SET_MAX ? COLOUR_SET_MAX : v;
}

uint8_t DarkenChannel(uint8_t v) { return static_cast<uint8_t>(std::nearbyint(v * 0.8)); }

}  // namespace

void ClampColourChannels(Colour& colour) {
    colour.r = ClampChannel(colour.r);
    colour.g = ClampChannel(colour.g);
    colour.b = ClampChannel(colour.b);
    colour.flags = 0;
}

void ClampColourGroup(Colour* four) {
    for (int i = 0; i < 4; ++i) ClampColourChannels(four[i]);
}

void DarkenColour(Colour& colour) {
    colour.r = DarkenChannel(colour.r);
    colour.g = DarkenChannel(colour.g);
    colour.b = DarkenChannel(colour.b);
}

void DarkenColourGroup(Colour* four) {
    for (int i = 0; i < 4; ++i) DarkenColour(four[i]);
}

int ColourConfig::Differs(const ColourConfig& a, const ColourConfig& b) {
    return std::memcmp(&a, &b, sizeof a) != 0 ? 1 : 0;
}

void WriteColour(DataFile& file, const Colour& colour) { file.WriteBlock(&colour, sizeof colour); }

void ReadColour(DataFile& file, Colour& colour) { file.ReadBlock(&colour, sizeof colour); }

int ColourConfig::Read(DataFile& file) {
    int complete = file.ReadBlock(name, sizeof name);
    for (Colour& c : first) complete &= file.ReadBlock(&c, sizeof c);
    for (Colour& c : second) complete &= file.ReadBlock(&c, sizeof c);
    name[sizeof name - 1] = 0;
    ClampColourGroup(first);
    ClampColourGroup(second);
    return complete;
}

void ColourConfig::Write(DataFile& file) const {
    file.WriteString(name, sizeof name);
    for (const Colour& c : first) WriteColour(file, c);
    for (const Colour& c : second) WriteColour(file, c);
}

int ColourConfig::Load(const char* fileName) {
    DataFile file;
    int32_t version = 0;
    if (!file.OpenRead(nullptr, fileName, COLOUR_FILE_MAGIC, &version, COLOUR_FILE_VERSION, false)) return 0;
    // Read into a copy so that a file that breaks off changes nothing.
    ColourConfig read;
    int complete = read.Read(file);
    file.Close();
    if (!complete) {
        ShowMessage2(nullptr, Tx(TX_3g_filetoos), fileName);
        return 0;
    }
    *this = read;
    return 1;
}

int ColourConfig::Save(const char* fileName) const {
    DataFile file;
    if (!file.CreateWriteSafe(nullptr, fileName, COLOUR_FILE_MAGIC, COLOUR_FILE_VERSION)) return 0;
    Write(file);
    return file.Close() ? 1 : 0;
}
