#pragma once
// The character set: the program's one vector font, read from the character
// set file data/abc/vkr.abc. It holds 544 vector glyphs, the code-page tables
// that map the bytes of a text to glyphs, and the extra pages of the
// double-byte code pages (one per lead byte).
//
// Glyph design box: 7 units wide, 9 high, x to the right, y upwards, origin
// at the lower left.
#include <cstdint>
#include <vector>

#include "base/hermite.h"
#include "base/services.h"
#include "base/text.h"
#include "base/types.h"
#include "car/services.h"

struct DataFile;

constexpr int GLYPH_COUNT = 544;
constexpr int GLYPH_SPACE = 0;        // glyph i < 96 draws the character 32 + i
constexpr int GLYPH_BAR = 92;         // the vertical bar, also the text cursor
constexpr int GLYPH_UNKNOWN = 95;     // unknown character
constexpr int GLYPH_NOT_SHOWN = 175;  // a double-byte character that cannot be measured
constexpr int GLYPH_SOLID = 411;      // a solid block for filled quadrilaterals
constexpr int GLYPH_POINTER = 415;    // the mouse pointer arrow
constexpr int GLYPH_PIXEL_MAP_BYTES = 100;
constexpr int GLYPH_PIXEL_ROWS = 11;

constexpr int CHARSET_VERSION = 251;
inline constexpr char CHARSET_MAGIC[] = "QXCHAR";
inline constexpr char CHARSET_FILE[] = "data/abc/vkr.abc";

// Caps of the stored counts beyond which a file is refused: the double-byte
// code pages have at most 126 lead bytes each.
constexpr int MAX_CHARSET_CODE_PAGES = 64;
constexpr int MAX_EXTRA_PAGES = 1024;

// The code page after the ten language pages: the dashboard's digits and
// the symbols (arrows, replay controls, warning lamps), the Latin 1 page
// elsewhere. Without it (an older character set file) it draws as page 0.
constexpr int SYMBOL_CODE_PAGE = CODE_PAGE_COUNT;

constexpr int CODE_PAGE_FIRST_BYTE = 32;
constexpr int CODE_PAGE_ENTRIES = 224;  // bytes 32..255
constexpr int EXTRA_FIRST_TRAIL = 64;
constexpr int EXTRA_PAGE_ENTRIES = 192;  // trail bytes 64..255

// Code-page entry flags.
constexpr uint8_t CP_LEAD_EXTRA = 0x10;  // lead byte with an extra page
constexpr uint8_t CP_LEAD_EMPTY = 0x20;  // lead byte without glyphs (the pair shows glyph 95)

struct GlyphSegment {
    uint8_t a, b;  // point indices
    float angle;   // atan2(yB - yA, xB - xA)
};

struct GlyphTriangle {
    uint8_t p[3];
};

struct GlyphEllipse {
    uint8_t centre;
    uint8_t radiusX, radiusY;  // tenths of a design unit
};

// A curved band between two segments of the glyph.
struct GlyphStroke {
    uint8_t segmentA, segmentB;
    uint8_t flagA, flagB;  // 0 or 1
    float angles[2][2];    // side k: end angle at A, end angle at B
    // Computed at load.
    Vec2f start, end;  // the spine
    Vec2f d0, d1;      // cross vectors at the two ends
    HermiteSegment side[2];
};

class Glyph : public PointList2D {
public:
    Glyph();
    ~Glyph() override;
    // Frees the five arrays and clears the counts.
    void Free() override;
    // Draws the glyph into the current glyph raster (shell/raster.h). x, y
    // give the top left corner and width, height the size of the glyph box,
    // in surface units where the surface spans -1..1 across each axis.
    static void Rasterise(const Glyph* glyph, float x, float y, float width, float height, uint16_t colour);

    uint8_t segmentCount = 0, triangleCount = 0, ellipseCount = 0, strokeCount = 0;
    GlyphSegment* segments = nullptr;
    GlyphTriangle* triangles = nullptr;
    GlyphEllipse* ellipses = nullptr;
    GlyphStroke* strokes = nullptr;
    int32_t pixelWidth = 0;
    float advance = 1.0f;
    int32_t fontPage = 0;
    float texRect[4] = {0, 0, 0, 0};  // u left, u right, v top, v bottom
    uint8_t pixelMap[GLYPH_PIXEL_MAP_BYTES] = {};
};

struct CodePageEntry {
    uint16_t glyph;  // glyph index; for a lead byte the index of its extra page
    uint8_t accent;  // accent glyph drawn over the base glyph, 0 none
    uint8_t flags;
};
static_assert(sizeof(CodePageEntry) == 4);

struct FontFace;  // the system font face of a double-byte code page (glyph cache)

struct CodePageTable {
    CodePageInfo info;  // the Windows number and the cannot-show flag
    uint8_t fontBusy = 0;
    FontFace* font = nullptr;
    int32_t doubleByteSlot = -1;
    int32_t capHeight = 0;
    float cellTop = 0.0f, cellBottom = 0.0f;
    CodePageEntry entries[CODE_PAGE_ENTRIES] = {};

    const CodePageEntry& Entry(uint8_t byte) const {
        return entries[byte < CODE_PAGE_FIRST_BYTE ? 0 : byte - CODE_PAGE_FIRST_BYTE];
    }
};

struct ExtraPageEntry {
    uint16_t unicode;    // 0 none
    uint16_t cacheSlot;  // 0xFFFF not cached, else page x 64 + slot
    uint8_t width;       // measured pixel width: 0 not yet, 255 cannot be shown
};

struct ExtraPage {
    CodePageTable* owner = nullptr;
    ExtraPageEntry entries[EXTRA_PAGE_ENTRIES] = {};
};

constexpr uint16_t NO_CACHE_SLOT = 0xFFFF;

struct CharacterSetRecord {
    Glyph glyphs[GLYPH_COUNT];
    std::vector<CodePageTable> codePages;
    std::vector<ExtraPage> extraPages;
    CodePageTable* current = nullptr;
    int32_t strokeSteps = 1;    // 7 once the font pages are built
    float glyphSpacing = 0.0f;  // 0.1 once the font pages are built
    bool loaded = false;        // read from a file (else the built-in fallback)
};
extern CharacterSetRecord CharacterSet;

// Reads the character set from a stream positioned behind the header.
// Every count and index is checked against its bounds and the bytes left; a
// bad file is refused with the message in *error (a static text) and the
// character set is left as it was.
bool ReadCharacterSet(DataFile* file, const char** error);
// Opens and reads the character set file; false with a message in the log
// (the built-in fallback stays).
bool LoadCharacterSetFile(const char* name);
// The fallback when no file could be read: empty glyphs, and ten code pages
// that show printable ASCII and glyph 95 for everything else.
void ResetCharacterSet();
// Computes the advance widths, pixel widths, segment angles and stroke
// geometry of every glyph (run after reading; content tools call it too).
void PrepareGlyphs();
void PrepareGlyph(Glyph* g, int index, float unknownAdvance);

// The current code page; an index at or beyond the number of code pages
// selects code page 0.
void SetCodePage(int index);
int CurrentCodePageIndex();
CodePageTable* CodePageAt(int index);

// Writes the character set in its stored form (for the content generator):
// the glyphs 0..glyphCount-1, the code pages and the extra pages.
bool WriteCharacterSet(const char* name, int glyphCount);

// The system code page index: the last of the first ten code pages whose
// number equals the system's ANSI code page; 0 when none does.
extern int SystemCodePageIndex;
// The system's ANSI code page number (1252 on this platform: texts are
// stored in the code pages of the character set, not in the locale's).
int SystemAnsiCodePage();
