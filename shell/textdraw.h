#pragma once
// Text drawing: texts with the ^ colour and code-page codes are measured and
// queued as one textured quad per glyph in the current text batch, then
// flushed once per frame into the interface draw list, one group per
// texture page (the four font pages, then the glyph-cache pages).
//
// Coordinates are interface units: x grows to the right, y downwards, the
// screen spans -1..1 in x. Sizes are a glyph size (the advance scale) and a
// line height.
#include <cstdint>

#include "shell/charset.h"

struct TextureHandle;

constexpr int TEXT_BATCHES = 3;
constexpr int TEXT_BATCH_0_QUADS = 8192;
constexpr int TEXT_BATCH_SMALL_QUADS = 96;
constexpr int TEXT_SOLID_QUADS = 256;
constexpr int TEXT_RECTANGLES = 256;
constexpr int FONT_PAGES = 4;
constexpr int TEXT_GROUP_TRIANGLES = 5120;  // a group is closed once it holds this many

// Quad page values.
constexpr uint8_t QUAD_PAGE_CACHE = 4;      // 4 + n: glyph-cache page n
constexpr uint8_t QUAD_PAGE_PENDING = 255;  // waiting for a cache slot, not drawn
// Quad styles.
constexpr uint8_t QUAD_PLAIN = 0;
constexpr uint8_t QUAD_SLANTED = 127;
constexpr uint8_t QUAD_PLACEHOLDER = 126;  // a 3D text glyph's cache request

// Cursor values of DrawText besides a byte index.
constexpr int TEXT_NO_CURSOR = -1;
constexpr int TEXT_SHADOW_PASS = -2;  // colour codes ignored
constexpr int TEXT_FULL_BOX = -3;     // glyph box equal to the line box, no accents

struct TextQuad {
    uint8_t page;
    uint8_t style;
    uint16_t glyph;  // glyph index, or cache slot (0xFFFF none) of a double-byte glyph
    uint16_t extraPage;
    uint8_t trail;  // trail byte minus 64
    uint8_t pixelWidth;
    float left, top, right, bottom;
    uint32_t topColour, bottomColour;  // ARGB
};

struct TextSolidQuad {
    uint32_t colour;
    float x[4], y[4];
};

struct TextRect {
    uint32_t colour;
    float x0, y0, x1, y1;
};

struct TextBatch {
    int capacity;
    int count;
    int pending;
    TextQuad* quads;
    int solidCount;
    TextSolidQuad solids[TEXT_SOLID_QUADS];
    int rectCount;
    TextRect rects[TEXT_RECTANGLES];
};
extern TextBatch TextBatches[TEXT_BATCHES];

// Per-frame values set by the main loop: the text width scale (1.0 when
// nothing is drawn), the shadow offset (one pixel right and down), the
// slant of style 127, and the program clock that blinks the cursor.
extern float TextWidthScale;
extern float TextShadowOffsetX, TextShadowOffsetY;
extern float TextSlant;
extern uint32_t TextClockMs;
// Set while the game view's lower panel shows (DrawTextFitted sits higher).
extern bool TextLowerPanel;

// Word wrapping, set only by the text block drawing: wrap width, line step,
// the line counter and the maximum line count (0 no wrapping).
struct TextWrapSettings {
    float width;
    float lineStep;
    int32_t lines;
    int32_t maxLines;
};
extern TextWrapSettings TextWrap;

// The font page textures, none where a page was not made.
extern TextureHandle* FontPageTextures[FONT_PAGES];

void CreateTextBatches();
void FreeTextBatches();
void SelectTextBatch(int n);
TextBatch* CurrentTextBatch();
int TextBatchCount();
void ShiftTextQuads(int first, float dx);

// Bytes that follow a caret: a code-page letter switches the code page (or
// stores it in *codePage when given) and gives 0; the ten lower-case letters
// give their characters (* : \ # < ? > / " |); any other byte itself.
int TranslateCaretCode(uint8_t byte, int* codePage);

float DrawText(const char* text, float x, float y, float size, float lineHeight, int style,
               uint32_t topColour, uint32_t bottomColour, int cursor, int codePage);
float DrawTextColoured(const char* text, float x, float y, float size, float lineHeight, uint32_t colour,
                       int cursor, int codePage);
float DrawTextShadowed(const char* text, float x, float y, float size, float lineHeight, uint32_t colour,
                       int codePage);
float DrawTextRightAligned(const char* text, float rightX, float y, float size, float lineHeight,
                           uint32_t colour, int codePage);
void DrawTextFitted(const char* text, uint32_t colour);
void DrawTextFittedLatin(const char* text, uint32_t colour);
void DrawCentredSmallText(const char* text, uint32_t colour);
float TextWidth(const char* text, float size, int codePage);
// The width for number plates: height x advance / 7 per drawn character
// plus 0.65 x height / 7 between neighbours.
float TextWidthForPlate(const char* text, float height, int codePage);

void QueueGlyphQuad(int glyph, float x, float top, float size, float height, int style, uint32_t topColour,
                    uint32_t bottomColour);
void AddTextItem(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                 uint32_t colour);
void AddTextRect(float x0, float y0, float x1, float y1, uint32_t colour);

void SplitTextLayer();
void FlushTextLowerLayer();
void FlushTextUpperLayer();
// Sees every run of quads that a flush hands to the engine, in the order
// they were queued (tests read a frame's text back through it); null none.
using TextFlushWatcher = void (*)(const TextQuad* quads, int count);
extern TextFlushWatcher TextFlushObserver;
// Flushes the quads of part 1 (before the layer split), 2 (from it on) or 0
// (all) over pageCount pages (4 + the cache pages).
void FlushTextQuads(int pageCount, int part);

// Direct glyph drawing into the open interface group.
void SetGlyphTexture(int glyph);
void ResetGlyphTexture();
// The interface aspect factor applied to vertical sizes of the two calls
// below when their flag is set.
extern float TextAspect;
void DrawGlyphQuad(float x, float y, float halfSize, uint32_t colour, bool aspect);
void DrawRotatedGlyph(int glyph, float x, float y, float size, uint32_t colour, float angle, bool aspect);

// A text line in 3D: the glyph quads go to batch 2 in the plane of origin,
// x axis and y axis (y up), drawn at once through the world batch.
void DrawText3D(const char* text, const float origin[3], float xStart, float size, float lineHeight,
                uint32_t colour, bool reversed, int codePage, const float xAxis[3], const float yAxis[3],
                bool keepBlend);

// Start-up and shut-down of the whole text system.
bool InitText(const char* fileName);
void ShutdownText();
