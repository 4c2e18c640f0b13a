// Text drawing: colour and code-page codes, measuring, the text batches and
// their flush into the interface draw list, and 3D text.
#include "shell/textdraw.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/debuglog.h"
#include "base/options.h"
#include "base/text.h"
#include "shell/glyphcache.h"
#include "shell/raster.h"
#include "shell/services.h"
#include "shell/textsystem.h"

TextBatch TextBatches[TEXT_BATCHES] = {};
float TextWidthScale = 1.0f;
float TextShadowOffsetX = 0.0f, TextShadowOffsetY = 0.0f;
float TextSlant = 0.0f;
uint32_t TextClockMs = 0;
TextFlushWatcher TextFlushObserver = nullptr;
bool TextLowerPanel = false;
TextWrapSettings TextWrap = {0.0f, 0.0f, 0, 0};
TextureHandle* FontPageTextures[FONT_PAGES] = {};
float TextAspect = 1.0f;

namespace {

int g_batch = 0;
int g_layerSplit = 0;
int g_boundPage = -1;

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr int kScreenFlagShadows = 0x4000;

uint32_t DigitColour(uint8_t digit) {
    return 0xFF000000u | (digit & 1 ? 0x00FF0000u : 0) | (digit & 2 ? 0x0000FF00u : 0) |
           (digit & 4 ? 0x000000FFu : 0);
}

float Advance(int glyph) { return CharacterSet.glyphs[glyph].advance / 7.0f + CharacterSet.glyphSpacing; }

bool IsLead(const CodePageEntry& e) { return e.flags & (CP_LEAD_EXTRA | CP_LEAD_EMPTY); }

// The part of a text at the reading position: what one step of the walk
// gives. Codes change the state and give kind CODE.
enum class Unit { End, Code, Control, Glyph, Cache, NewLine };

struct Reader {
    const uint8_t* text;
    int pos;           // next byte
    int callCodePage;  // the call's code page
    bool shadow;       // colour codes ignored
    uint32_t callColour;
    uint32_t top, bottom;
    // Results of the last Next.
    int start;     // first byte of the unit
    uint8_t byte;  // the (translated) character
    CodePageEntry entry;
    int trail;  // double-byte: trail byte

    Unit Next() {
        start = pos;
        uint8_t c = text[pos];
        if (!c) return Unit::End;
        ++pos;
        if (c == '^') {
            uint8_t n = text[pos];
            if (!n) {
                byte = '^';
            } else {
                ++pos;
                if (n >= '0' && n <= '7') {
                    if (!shadow) top = bottom = DigitColour(n);
                    return Unit::Code;
                }
                if (n == '8' || n == '9' || n == ':') {
                    if (!shadow) top = bottom = callColour;
                    if (n == '8') SetCodePage(callCodePage);
                    if (n == ':') SetCodePage(0);
                    return Unit::Code;
                }
                int t = TranslateCaretCode(n, nullptr);
                if (t == 0) return Unit::Code;
                byte = static_cast<uint8_t>(t);
            }
        } else if (c == 10) {
            return Unit::NewLine;
        } else if (c < 32) {
            return Unit::Control;
        } else {
            byte = c;
        }
        entry = CharacterSet.current->Entry(byte);
        if (IsLead(entry)) {
            trail = text[pos];
            if (trail) ++pos;
            return Unit::Cache;
        }
        return Unit::Glyph;
    }
};

// Drops the quads of the current batch from index first on.
void DropQuads(TextBatch* b, int first) {
    for (int i = first; i < b->count; ++i)
        if (b->quads[i].page == QUAD_PAGE_PENDING) --b->pending;
    if (b->pending < 0) b->pending = 0;
    b->count = first;
}

TextureHandle* PageTexture(int page) {
    if (page < FONT_PAGES) return FontPageTextures[page];
    return CachePageTexture(page - FONT_PAGES);
}

void CacheRect(uint16_t slot, int pixelWidth, float* u0, float* u1, float* v0, float* v1) {
    int c = slot % GLYPH_CACHE_SLOTS;
    int column = c % 8, row = c / 8;
    *u0 = column / 8.0f;
    *u1 = column / 8.0f + pixelWidth / 512.0f;
    *v0 = row / 8.0f;
    *v1 = row / 8.0f + 62.0f / 512.0f;
}

void QuadTexRect(const TextQuad& q, float* u0, float* u1, float* v0, float* v1) {
    if (q.page < FONT_PAGES) {
        const Glyph& g = CharacterSet.glyphs[q.glyph < GLYPH_COUNT ? q.glyph : GLYPH_UNKNOWN];
        *u0 = g.texRect[0];
        *u1 = g.texRect[1];
        *v0 = g.texRect[2];
        *v1 = g.texRect[3];
    } else {
        CacheRect(q.glyph, q.pixelWidth, u0, u1, v0, v1);
    }
}

bool QueueCacheQuad(TextBatch* b, const CodePageTable* cp, uint16_t slot, int extraPage, int trail, int width,
                    float left, float right, float top, float bottom, uint8_t style, uint32_t topColour,
                    uint32_t bottomColour) {
    if (b->count >= b->capacity) return false;
    TextQuad& q = b->quads[b->count++];
    if (slot == NO_CACHE_SLOT) {
        q.page = QUAD_PAGE_PENDING;
        ++b->pending;
    } else {
        q.page = static_cast<uint8_t>(QUAD_PAGE_CACHE + slot / GLYPH_CACHE_SLOTS);
        MarkCacheSlotUsed(slot);
    }
    if (style == QUAD_PLACEHOLDER) q.page = QUAD_PAGE_PENDING;
    q.style = style;
    q.glyph = slot;
    q.extraPage = static_cast<uint16_t>(extraPage);
    q.trail = static_cast<uint8_t>(trail - EXTRA_FIRST_TRAIL);
    q.pixelWidth = static_cast<uint8_t>(width);
    q.left = left;
    q.right = right;
    q.top = top;
    q.bottom = bottom;
    q.topColour = topColour;
    q.bottomColour = bottomColour;
    (void)cp;
    return true;
}

}  // namespace

void CreateTextBatches() {
    const int capacities[TEXT_BATCHES] = {TEXT_BATCH_0_QUADS, TEXT_BATCH_SMALL_QUADS, TEXT_BATCH_SMALL_QUADS};
    for (int i = 0; i < TEXT_BATCHES; ++i) {
        TextBatch& b = TextBatches[i];
        delete[] b.quads;
        b.quads = new TextQuad[capacities[i]];
        b.capacity = capacities[i];
        b.count = b.pending = b.solidCount = b.rectCount = 0;
    }
    g_batch = 0;
    g_layerSplit = 0;
}

void FreeTextBatches() {
    for (TextBatch& b : TextBatches) {
        delete[] b.quads;
        b.quads = nullptr;
        b.capacity = b.count = b.pending = b.solidCount = b.rectCount = 0;
    }
}

void SelectTextBatch(int n) { g_batch = n >= 0 && n < TEXT_BATCHES ? n : 0; }
TextBatch* CurrentTextBatch() { return &TextBatches[g_batch]; }
int TextBatchCount() { return TextBatches[g_batch].count; }

void ShiftTextQuads(int first, float dx) {
    TextBatch& b = TextBatches[g_batch];
    for (int i = first < 0 ? 0 : first; i < b.count; ++i) {
        b.quads[i].left += dx;
        b.quads[i].right += dx;
    }
}

int TranslateCaretCode(uint8_t byte, int* codePage) {
    int page = CodePageFromLetter(static_cast<char>(byte));
    if (page >= 0 && byte != 0) {
        if (codePage)
            *codePage = page;
        else
            SetCodePage(page);
        return 0;
    }
    for (int i = 0; FILE_ESCAPE_LETTERS[i]; ++i)
        if (FILE_ESCAPE_LETTERS[i] == byte) return static_cast<uint8_t>(FILE_NAME_CHARS[i]);
    return byte;
}

void QueueGlyphQuad(int glyph, float x, float top, float size, float height, int style, uint32_t topColour,
                    uint32_t bottomColour) {
    TextBatch& b = TextBatches[g_batch];
    if (b.count >= b.capacity || glyph < 0 || glyph >= GLYPH_COUNT) return;
    const Glyph& g = CharacterSet.glyphs[glyph];
    TextQuad& q = b.quads[b.count++];
    q.page = static_cast<uint8_t>(g.fontPage);
    q.style = static_cast<uint8_t>(style);
    q.glyph = static_cast<uint16_t>(glyph);
    q.extraPage = 0;
    q.trail = 0;
    q.pixelWidth = 0;
    q.left = x;
    q.right = x + Advance(glyph) * size;
    q.top = top;
    q.bottom = top + height;
    q.topColour = topColour;
    q.bottomColour = bottomColour;
}

float DrawText(const char* text, float x, float y, float size, float lineHeight, int style,
               uint32_t topColour, uint32_t bottomColour, int cursor, int codePage) {
    if (!text) return x;
    TextBatch* b = &TextBatches[g_batch];
    SetCodePage(codePage);
    const float s = TextWidthScale * size;
    if (cursor >= 0 && TextClockMs % 1000 > 500) cursor = TEXT_NO_CURSOR;
    float glyphTop, glyphHeight;
    if (cursor == TEXT_FULL_BOX) {
        glyphTop = y;
        glyphHeight = lineHeight;
    } else {
        glyphTop = y + lineHeight * 3.0f / 23.0f;
        glyphHeight = lineHeight * 20.0f / 23.0f;
    }
    Reader r{reinterpret_cast<const uint8_t*>(text),
             0,
             codePage,
             cursor == TEXT_SHADOW_PASS,
             topColour,
             topColour,
             bottomColour,
             0,
             0,
             {},
             0};
    // A shadow pass keeps the call's colours whatever the codes say.
    r.top = topColour;
    r.bottom = bottomColour;
    const bool wrapping = TextWrap.maxLines > 0;
    const float startX = x;
    float pen = x;
    bool wordOpen = false;
    struct BreakPoint {
        bool set;
        int pos;
        uint32_t top, bottom;
        int codePage;
        int quads;
        float fraction;
    } brk{};

    auto newLine = [&]() -> bool {
        if (TextWrap.lines == TextWrap.maxLines) return false;
        ++TextWrap.lines;
        y += TextWrap.lineStep;
        glyphTop += TextWrap.lineStep;
        pen = startX;
        brk.set = false;
        wordOpen = false;
        return true;
    };
    auto drawCursor = [&]() {
        int saved = CurrentCodePageIndex();
        QueueGlyphQuad(GLYPH_BAR, pen, y, s, lineHeight, QUAD_PLAIN, kWhite, kWhite);
        SetCodePage(saved);
    };

    for (;;) {
        const int quadsBefore = b->count;
        const float penBefore = pen;
        const uint32_t topBefore = r.top, bottomBefore = r.bottom;
        const int pageBefore = CurrentCodePageIndex();
        Unit u = r.Next();
        if (u == Unit::End) break;
        if (u == Unit::Code || u == Unit::Control) continue;
        if (u == Unit::NewLine) {
            if (!wrapping) continue;  // draws nothing
            r.top = r.bottom = topColour;
            SetCodePage(codePage);
            if (!newLine()) return 0.0f;
            continue;
        }
        if (r.start == cursor) drawCursor();
        bool cacheGlyph = false;
        bool fullWidthBreak = false;
        if (u == Unit::Cache) {
            int width = 0;
            float advance = 0.0f;
            uint16_t slot = NO_CACHE_SLOT;
            int glyph = MeasureDoubleByteChar(CharacterSet.current, r.entry, r.trail, &width, &advance, &slot,
                                              wrapping ? &fullWidthBreak : nullptr);
            if (glyph < 0) {
                cacheGlyph = true;
                const CodePageTable* cp = CharacterSet.current;
                float right = pen + advance * s / 7.0f;
                if (QueueCacheQuad(b, cp, slot, r.entry.glyph, r.trail, width, pen, right,
                                   glyphTop - glyphHeight * cp->cellTop,
                                   glyphTop + glyphHeight * cp->cellBottom, static_cast<uint8_t>(style),
                                   r.top, r.bottom))
                    pen = right;
            } else {
                QueueGlyphQuad(glyph, pen, glyphTop, s, glyphHeight, style, r.top, r.bottom);
                pen += Advance(glyph) * s;
            }
        } else {
            int glyph = r.entry.glyph;
            if (glyph != GLYPH_SPACE) {
                QueueGlyphQuad(glyph, pen, glyphTop, s, glyphHeight, style, r.top, r.bottom);
                if (r.entry.accent && cursor != TEXT_FULL_BOX)
                    QueueGlyphQuad(r.entry.accent, pen, r.entry.flags ? y : glyphTop, s, glyphHeight, style,
                                   r.top, r.bottom);
            }
            pen += Advance(glyph) * s;
        }
        if (!wrapping) continue;
        const float d = pen - startX;
        const bool space = u == Unit::Glyph && r.entry.glyph == GLYPH_SPACE;
        if (space) {
            wordOpen = true;
            if (d > TextWrap.width) {
                while (r.text[r.pos] == ' ') ++r.pos;
                if (!newLine()) return 0.0f;
            }
            continue;
        }
        if (wordOpen) {
            brk = BreakPoint{true,
                             r.start,
                             topBefore,
                             bottomBefore,
                             pageBefore,
                             quadsBefore,
                             (penBefore - startX) / TextWrap.width};
            wordOpen = false;
        }
        if (d > TextWrap.width) {
            const float threshold = cacheGlyph ? 0.8f : 0.2f;
            if (brk.set && brk.fraction > threshold) {
                r.pos = brk.pos;
                r.top = brk.top;
                r.bottom = brk.bottom;
                SetCodePage(brk.codePage);
                DropQuads(b, brk.quads);
            } else {
                r.pos = r.start;
                r.top = topBefore;
                r.bottom = bottomBefore;
                SetCodePage(pageBefore);
                DropQuads(b, quadsBefore);
            }
            if (!newLine()) return 0.0f;
        } else if (fullWidthBreak) {
            wordOpen = true;
        }
    }
    if (r.pos == cursor) drawCursor();
    return pen;
}

float DrawTextColoured(const char* text, float x, float y, float size, float lineHeight, uint32_t colour,
                       int cursor, int codePage) {
    return DrawText(text, x, y, size, lineHeight, QUAD_PLAIN, colour, colour, cursor, codePage);
}

float DrawTextShadowed(const char* text, float x, float y, float size, float lineHeight, uint32_t colour,
                       int codePage) {
    if (Options.screenFlags & kScreenFlagShadows)
        DrawText(text, x + TextShadowOffsetX, y + TextShadowOffsetY, size, lineHeight, QUAD_PLAIN, kBlack,
                 kBlack, TEXT_SHADOW_PASS, codePage);
    return DrawText(text, x, y, size, lineHeight, QUAD_PLAIN, colour, colour, TEXT_NO_CURSOR, codePage);
}

float DrawTextRightAligned(const char* text, float rightX, float y, float size, float lineHeight,
                           uint32_t colour, int codePage) {
    float x = rightX - TextWidth(text, size, codePage);
    return DrawText(text, x, y, size, lineHeight, QUAD_PLAIN, colour, colour, TEXT_NO_CURSOR, codePage);
}

namespace {

void Fitted(const char* text, uint32_t colour, int codePage) {
    float size = 0.06f;
    float width = TextWidth(text, size, codePage);
    if (width > 2.0f) {
        size = 0.06f * 2.0f / width;
        width = 2.0f;
    }
    float y = (TextLowerPanel ? -0.5f : -0.55f) - 0.06f;
    DrawTextShadowed(text, -width / 2.0f, y, size, 0.12f, colour, codePage);
}

int LanguagePage() {
    int page = LanguageCodePageIndex();
    return page < 0 ? 0 : page;
}

}  // namespace

void DrawTextFitted(const char* text, uint32_t colour) { Fitted(text, colour, LanguagePage()); }
void DrawTextFittedLatin(const char* text, uint32_t colour) { Fitted(text, colour, 0); }

void DrawCentredSmallText(const char* text, uint32_t colour) {
    float width = TextWidth(text, 0.03f, LanguagePage());
    DrawTextShadowed(text, -width / 2.0f, -0.43f, 0.03f, 0.06f, colour, LanguagePage());
}

float TextWidth(const char* text, float size, int codePage) {
    if (!text) return 0.0f;
    SetCodePage(codePage);
    const float s = TextWidthScale * size;
    Reader r{reinterpret_cast<const uint8_t*>(text), 0, codePage, true, 0, 0, 0, 0, 0, {}, 0};
    float width = 0.0f;
    for (;;) {
        Unit u = r.Next();
        if (u == Unit::End) break;
        if (u == Unit::Glyph) {
            width += Advance(r.entry.glyph) * s;
        } else if (u == Unit::Cache) {
            int w = 0;
            float advance = 0.0f;
            uint16_t slot = 0;
            int glyph =
                MeasureDoubleByteChar(CharacterSet.current, r.entry, r.trail, &w, &advance, &slot, nullptr);
            width += glyph < 0 ? advance * s / 7.0f : Advance(glyph) * s;
        }
    }
    return width;
}

float TextWidthForPlate(const char* text, float height, int codePage) {
    if (!text) return 0.0f;
    SetCodePage(codePage);
    Reader r{reinterpret_cast<const uint8_t*>(text), 0, codePage, true, 0, 0, 0, 0, 0, {}, 0};
    float width = 0.0f;
    int drawn = 0;
    for (;;) {
        Unit u = r.Next();
        if (u == Unit::End) break;
        if (u != Unit::Glyph && u != Unit::Cache) continue;
        int glyph = u == Unit::Cache ? GLYPH_UNKNOWN : r.entry.glyph;
        if (drawn++) width += 0.65f * height / 7.0f;
        width += height * CharacterSet.glyphs[glyph].advance / 7.0f;
    }
    return width;
}

void AddTextItem(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                 uint32_t colour) {
    TextBatch& b = TextBatches[g_batch];
    if (b.solidCount >= TEXT_SOLID_QUADS) return;
    b.solids[b.solidCount++] = TextSolidQuad{colour, {x0, x1, x2, x3}, {y0, y1, y2, y3}};
}

void AddTextRect(float x0, float y0, float x1, float y1, uint32_t colour) {
    TextBatch& b = TextBatches[g_batch];
    if (b.rectCount >= TEXT_RECTANGLES) return;
    b.rects[b.rectCount++] = TextRect{colour, x0, y0, x1, y1};
}

void SplitTextLayer() { g_layerSplit = TextBatches[g_batch].count; }

void FlushTextLowerLayer() {
    TextBatch* b = &TextBatches[g_batch];
    if (b->pending > 0) AddUnknown(b);
    FlushTextQuads(FONT_PAGES + GlyphCache.pageCount, 1);
}

void FlushTextUpperLayer() {
    FlushTextQuads(FONT_PAGES + GlyphCache.pageCount, 2);
    g_layerSplit = 0;
    EndGlyphCacheFrame();
}

void FlushTextQuads(int pageCount, int part) {
    TextBatch& b = TextBatches[g_batch];
    int split = g_layerSplit > b.count ? b.count : g_layerSplit;
    int first = part == 2 ? split : 0;
    int end = part == 1 ? split : b.count;
    for (int p = 0; p < pageCount; ++p) {
        const TextureHandle* texture = nullptr;
        bool open = false;
        for (int i = first; i < end; ++i) {
            const TextQuad& q = b.quads[i];
            if (q.page != p) continue;
            if (!open) {
                texture = PageTexture(p);
                if (!texture) return;  // the quads stay queued
                if (!TextBeginGroup(texture)) return;
                open = true;
            }
            float u0, u1, v0, v1;
            QuadTexRect(q, &u0, &u1, &v0, &v1);
            float left = q.left, right = q.right, top = q.top, bottom = q.bottom;
            float topShift = 0.0f;
            if (q.style == QUAD_SLANTED) {
                topShift = TextSlant;
            } else if (q.style != QUAD_PLAIN && q.style != QUAD_PLACEHOLDER) {
                int pct = static_cast<int8_t>(q.style);
                if (pct > 0) {
                    top += (bottom - top) * pct / 100.0f;
                    v0 += (v1 - v0) * pct / 100.0f;
                } else {
                    bottom = top + (bottom - top) * -pct / 100.0f;
                    v1 = v0 + (v1 - v0) * -pct / 100.0f;
                }
            }
            int tl = TextAddVertex(left + topShift, top, u0, v0, q.topColour);
            int tr = TextAddVertex(right + topShift, top, u1, v0, q.topColour);
            int br = TextAddVertex(right, bottom, u1, v1, q.bottomColour);
            int bl = TextAddVertex(left, bottom, u0, v1, q.bottomColour);
            TextAddQuad(tl, tr, br, bl);
            if (TextGroupTriangles() >= TEXT_GROUP_TRIANGLES) {
                TextEndGroup();
                open = false;
            }
        }
        if (open) TextEndGroup();
    }
    if (TextFlushObserver && end > first) TextFlushObserver(b.quads + first, end - first);
    if (part != 1) {
        b.count = 0;
        b.pending = 0;
    }
    if (b.solidCount) {
        const Glyph& solid = CharacterSet.glyphs[GLYPH_SOLID];
        const TextureHandle* texture = PageTexture(solid.fontPage);
        if (texture && TextBeginGroup(texture)) {
            const float uL = solid.texRect[0], uR = solid.texRect[1], vT = solid.texRect[2],
                        vB = solid.texRect[3];
            const float u[4] = {uR, uL, uR, uL}, v[4] = {vB, vB, vT, vT};
            for (int i = 0; i < b.solidCount; ++i) {
                const TextSolidQuad& sq = b.solids[i];
                int idx[4];
                for (int c = 0; c < 4; ++c) idx[c] = TextAddVertex(sq.x[c], sq.y[c], u[c], v[c], sq.colour);
                TextAddQuad(idx[0], idx[1], idx[3], idx[2]);
            }
            TextEndGroup();
        }
        b.solidCount = 0;
    }
    if (b.rectCount) {
        const TextureHandle* texture = TextWhiteTexture();
        if (texture && TextBeginGroup(texture)) {
            for (int i = 0; i < b.rectCount; ++i) {
                const TextRect& r = b.rects[i];
                int a = TextAddVertex(r.x0, r.y0, 0, 0, r.colour);
                int c1 = TextAddVertex(r.x1, r.y0, 1, 0, r.colour);
                int c2 = TextAddVertex(r.x1, r.y1, 1, 1, r.colour);
                int c3 = TextAddVertex(r.x0, r.y1, 0, 1, r.colour);
                TextAddQuad(a, c1, c2, c3);
            }
            TextEndGroup();
        }
        b.rectCount = 0;
    }
}

void SetGlyphTexture(int glyph) {
    if (glyph < 0 || glyph >= GLYPH_COUNT) return;
    int page = CharacterSet.glyphs[glyph].fontPage;
    if (page == g_boundPage) return;
    if (g_boundPage >= 0) TextEndGroup();
    g_boundPage = -1;
    if (PageTexture(page) && TextBeginGroup(PageTexture(page))) g_boundPage = page;
}

void ResetGlyphTexture() {
    if (g_boundPage >= 0) TextEndGroup();
    g_boundPage = -1;
}

void DrawGlyphQuad(float x, float y, float halfSize, uint32_t colour, bool aspect) {
    float hy = aspect ? halfSize * TextAspect : halfSize;
    int a = TextAddVertex(x - halfSize, y - hy, 0, 0, colour);
    int b = TextAddVertex(x + halfSize, y - hy, 1, 0, colour);
    int c = TextAddVertex(x + halfSize, y + hy, 1, 1, colour);
    int d = TextAddVertex(x - halfSize, y + hy, 0, 1, colour);
    TextAddQuad(a, b, c, d);
}

void DrawRotatedGlyph(int glyph, float x, float y, float size, uint32_t colour, float angle, bool aspect) {
    if (glyph < 0 || glyph >= GLYPH_COUNT) return;
    const Glyph& g = CharacterSet.glyphs[glyph];
    const float u[4] = {g.texRect[0], g.texRect[1], g.texRect[1], g.texRect[0]};
    const float v[4] = {g.texRect[2], g.texRect[2], g.texRect[3], g.texRect[3]};
    int idx[4];
    for (int c = 0; c < 4; ++c) {
        float a = angle - 3.14159265f / 4.0f + c * 3.14159265f / 2.0f;
        float dy = std::sin(a) * size;
        if (aspect) dy *= TextAspect;
        idx[c] = TextAddVertex(x + std::cos(a) * size, y + dy, u[c], v[c], colour);
    }
    TextAddQuad(idx[0], idx[1], idx[2], idx[3]);
}

void DrawText3D(const char* text, const float origin[3], float xStart, float size, float lineHeight,
                uint32_t colour, bool reversed, int codePage, const float xAxis[3], const float yAxis[3],
                bool keepBlend) {
    if (!text || !TextBatches[2].quads) return;
    SetCodePage(codePage);
    TextBatch* current = &TextBatches[g_batch];
    TextBatch* b3 = &TextBatches[2];
    const float dir = reversed ? -1.0f : 1.0f;
    float pen = reversed ? xStart : -xStart;
    const float glyphTop = -lineHeight * 3.0f / 23.0f;
    const float glyphHeight = lineHeight * 20.0f / 23.0f;
    const uint32_t alpha = colour & 0xFF000000u;
    Reader r{reinterpret_cast<const uint8_t*>(text), 0, codePage, false, colour, colour, colour, 0, 0, {}, 0};
    auto queue3D = [&](int glyph, float top) {
        if (b3->count >= b3->capacity) return;
        const Glyph& g = CharacterSet.glyphs[glyph];
        float w = Advance(glyph) * size;
        TextQuad& q = b3->quads[b3->count++];
        q = TextQuad{static_cast<uint8_t>(g.fontPage),
                     QUAD_PLAIN,
                     static_cast<uint16_t>(glyph),
                     0,
                     0,
                     0,
                     reversed ? pen - w : pen,
                     top,
                     reversed ? pen : pen + w,
                     top - glyphHeight,
                     r.top,
                     r.bottom};
    };
    for (;;) {
        Unit u = r.Next();
        if (u == Unit::End) break;
        if (u == Unit::Code) {
            // Digit colours keep the given colour's alpha.
            r.top = r.bottom = (r.top & 0x00FFFFFFu) | alpha;
            continue;
        }
        if (u != Unit::Glyph && u != Unit::Cache) continue;
        if (u == Unit::Cache) {
            int width = 0;
            float advance = 0.0f;
            uint16_t slot = NO_CACHE_SLOT;
            int glyph = MeasureDoubleByteChar(CharacterSet.current, r.entry, r.trail, &width, &advance, &slot,
                                              nullptr);
            if (glyph >= 0) {
                queue3D(glyph, glyphTop);
                pen += dir * Advance(glyph) * size;
                continue;
            }
            const CodePageTable* cp = CharacterSet.current;
            float w = advance * size / 7.0f;
            if (current->count < current->capacity && b3->count < b3->capacity) {
                if (slot != NO_CACHE_SLOT) {
                    TextQuad& q = b3->quads[b3->count++];
                    MarkCacheSlotUsed(slot);
                    q = TextQuad{static_cast<uint8_t>(QUAD_PAGE_CACHE + slot / GLYPH_CACHE_SLOTS),
                                 QUAD_PLAIN,
                                 slot,
                                 r.entry.glyph,
                                 static_cast<uint8_t>(r.trail - EXTRA_FIRST_TRAIL),
                                 static_cast<uint8_t>(width),
                                 reversed ? pen - w : pen,
                                 glyphTop + glyphHeight * cp->cellTop,
                                 reversed ? pen : pen + w,
                                 glyphTop - glyphHeight * cp->cellBottom,
                                 r.top,
                                 r.bottom};
                }
                if (current != b3)
                    QueueCacheQuad(current, cp, slot, r.entry.glyph, r.trail, width, 0, 0, 0, 0,
                                   QUAD_PLACEHOLDER, r.top, r.bottom);
            }
            pen += dir * w;
            continue;
        }
        int glyph = r.entry.glyph;
        if (glyph != GLYPH_SPACE) {
            queue3D(glyph, glyphTop);
            if (r.entry.accent) queue3D(r.entry.accent, r.entry.flags ? 0.0f : glyphTop);
        }
        pen += dir * Advance(glyph) * size;
    }
    // The 3D flush: the quads' corners (u, v) become origin + u x axis + v y axis.
    auto point = [&](float u, float v, float out[3]) {
        for (int i = 0; i < 3; ++i) out[i] = origin[i] + u * xAxis[i] + v * yAxis[i];
    };
    for (int p = 0; p < FONT_PAGES + GlyphCache.pageCount; ++p) {
        const TextureHandle* texture = nullptr;
        for (int i = 0; i < b3->count; ++i) {
            const TextQuad& q = b3->quads[i];
            if (q.page != p) continue;
            if (!texture) {
                texture = PageTexture(p);
                if (!texture || !TextBegin3D(texture)) {
                    texture = nullptr;
                    break;
                }
            }
            float u0, u1, v0, v1;
            QuadTexRect(q, &u0, &u1, &v0, &v1);
            float c[4][3];
            point(q.left, q.top, c[0]);
            point(q.right, q.top, c[1]);
            point(q.right, q.bottom, c[2]);
            point(q.left, q.bottom, c[3]);
            int a = TextAdd3DVertex(c[0][0], c[0][1], c[0][2], u0, v0, q.topColour);
            int bb = TextAdd3DVertex(c[1][0], c[1][1], c[1][2], u1, v0, q.topColour);
            int cc = TextAdd3DVertex(c[2][0], c[2][1], c[2][2], u1, v1, q.bottomColour);
            int d = TextAdd3DVertex(c[3][0], c[3][1], c[3][2], u0, v1, q.bottomColour);
            if (reversed)
                TextAdd3DQuad(a, d, cc, bb);
            else
                TextAdd3DQuad(a, bb, cc, d);
        }
        if (texture) TextEnd3D(texture, keepBlend);
    }
    b3->count = 0;
    b3->pending = 0;
}

bool InitText(const char* fileName) {
    ResetCharacterSet();
    bool ok = LoadCharacterSetFile(fileName);
    CreateTextBatches();
    SelectTextBatch(0);
    InitDoubleByteFonts();
    Log("-----");
    SystemCodePageIndex = 0;
    int count = CharacterSetCodePageCount() < CODE_PAGE_COUNT ? CharacterSetCodePageCount() : CODE_PAGE_COUNT;
    for (int i = 0; i < count; ++i)
        if (CharacterSet.codePages[i].info.number == SystemAnsiCodePage()) SystemCodePageIndex = i;
    return ok;
}

void ShutdownText() {
    ResetGlyphCaches();
    ReleaseDoubleByteFonts();
    ReleaseFontPages();
    FreeTextBatches();
    ResetCharacterSet();
}

bool TextSystemInit() { return InitText(CHARSET_FILE); }
void TextSystemShutdown() { ShutdownText(); }
