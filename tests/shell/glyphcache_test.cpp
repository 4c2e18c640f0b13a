// Double-byte text through the system's CJK fonts and the glyph caches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/options.h"
#include "shell/messages.h"
#include "text_fixture.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

class GlyphCacheTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        SetDefaultFontWeights();
        InitDoubleByteFonts();
        if (!CodePageAt(4)->font) GTEST_SKIP() << "no Japanese face installed (package fonts-noto-cjk)";
        ASSERT_GE(BuildFontPages(), 1);
        ClearShownMessages();
    }
};

std::string Pair(int lead, int trail) {
    return std::string{static_cast<char>(lead), static_cast<char>(trail)};
}

void Queue(const std::string& text, int codePage, float x = 0.0f) {
    SelectTextBatch(0);
    DrawText(text.c_str(), x, 0.0f, 0.05f, 0.1f, QUAD_PLAIN, kWhite, kWhite, TEXT_NO_CURSOR, codePage);
}

// 64 different kanji (0x7F is no trail byte of Shift-JIS).
std::string Kanji64() {
    std::string text;
    for (int t = 0x40; t <= 0x80; ++t)
        if (t != 0x7F) text += Pair(0x89, t);
    return text;
}

// Texels of a cache cell whose alpha is not 0 (A4R4G4B4, level 0).
int CellInk(uint16_t slot) {
    const TextureHandle* h = CachePageTexture(slot / GLYPH_CACHE_SLOTS);
    if (!h || !h->texture) return -1;
    const std::vector<uint8_t>& px = h->texture->pixels;
    int c = slot % GLYPH_CACHE_SLOTS, ink = 0;
    for (int y = 0; y < GLYPH_CELL; ++y)
        for (int x = 0; x < GLYPH_CELL; ++x) {
            size_t at = (static_cast<size_t>((c / 8) * GLYPH_CELL + y) * GLYPH_CACHE_SIZE +
                         (c % 8) * GLYPH_CELL + x) *
                        2;
            if (px[at + 1] >> 4) ++ink;
        }
    return ink;
}

}  // namespace

TEST_F(GlyphCacheTest, FontListIsRankedAndFollowsTheSavedFace) {
    ASSERT_EQ(EnumerateFonts(0), 1);
    ASSERT_GT(FontList.count, 0);
    for (int i = 1; i < FontList.count; ++i)
        EXPECT_GE(FontList.entries[i - 1].rank, FontList.entries[i].rank);
    for (int i = 0; i < FontList.count; ++i)
        EXPECT_GE(static_cast<uint8_t>(FontList.entries[i].name[0]), 'A');
    if (FontList.entries[0].rank == 3) { EXPECT_STREQ(FontList.entries[0].name, PreferredFaceName(0)); }
    // The face the start-up chose was saved; a saved face is selected again.
    EXPECT_STRNE(Options.fnJ, "");
    std::snprintf(Options.fnJ, sizeof Options.fnJ, "%s", FontList.entries[FontList.count - 1].name);
    ASSERT_EQ(EnumerateFonts(0), 1);
    EXPECT_EQ(FontList.selected, FontList.count - 1);
    ClearFontList();
}

TEST_F(GlyphCacheTest, EachDoubleBytePageRendersItsCharactersIntoInkedCells) {
    struct Case {
        int codePage;
        int lead, trail;
        uint16_t unicode;
    };
    const Case cases[] = {
        {4, 0x82, 0xA0, 0x3042},  // hiragana a
        {7, 0xA4, 0x40, 0x4E00},  // one
        {8, 0xD6, 0xD0, 0x4E2D},  // middle
        {9, 0xC7, 0xD1, 0xD55C},  // han
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        const CodePageTable* cp = CodePageAt(c.codePage);
        if (!cp->font) continue;
        EXPECT_GT(cp->capHeight, 10);
        EXPECT_GT(cp->cellTop, 0.0f);
        EXPECT_GT(cp->cellBottom, cp->cellTop);
        CurrentTextBatch()->count = 0;
        Queue("A" + Pair(c.lead, c.trail), c.codePage);
        const TextBatch& b = *CurrentTextBatch();
        ASSERT_EQ(b.count, 2);
        EXPECT_EQ(b.pending, 1);
        EXPECT_EQ(b.quads[1].page, QUAD_PAGE_PENDING);
        AddUnknown(CurrentTextBatch());
        EXPECT_EQ(b.pending, 0);
        const TextQuad& q = b.quads[1];
        ASSERT_GE(q.page, QUAD_PAGE_CACHE);
        EXPECT_GT(CellInk(q.glyph), 40);
        std::vector<TextRun> runs = DecodeBatch(b, 1);
        ASSERT_EQ(runs.size(), 1u);
        char want[16];
        std::snprintf(want, sizeof want, "[U+%04X]", c.unicode);
        EXPECT_EQ(runs[0].text, want);
        // The character advances its measured width over the cap height.
        EXPECT_NEAR(q.right - q.left, 0.05f * q.pixelWidth / cp->capHeight, 1e-5f);
        EXPECT_NEAR(q.top, b.quads[0].top - (b.quads[0].bottom - b.quads[0].top) * cp->cellTop, 1e-5f);
        EXPECT_NEAR(TextWidth(Pair(c.lead, c.trail).c_str(), 0.05f, c.codePage), q.right - q.left, 1e-6f);
    }
}

TEST_F(GlyphCacheTest, RepeatsShareASlotAndManyCharactersSpreadOverPages) {
    std::string text = Pair(0x82, 0xA0) + Pair(0x82, 0xA0);
    for (int t = 0x40; t <= 0x7E; ++t) text += Pair(0x89, t);
    for (int t = 0x80; t <= 0x8A; ++t) text += Pair(0x89, t);  // 1 + 74 different characters
    Queue(text, 4);
    TextBatch& b = *CurrentTextBatch();
    ASSERT_EQ(b.count, 76);
    EXPECT_EQ(b.pending, 76);
    SplitTextLayer();
    FlushTextLowerLayer();
    EXPECT_EQ(b.pending, 0);
    EXPECT_EQ(b.quads[0].glyph, b.quads[1].glyph);
    EXPECT_EQ(GlyphCache.pageCount, 2);
    EXPECT_EQ(GlyphCache.pages[0].useCount, 64);
    EXPECT_EQ(GlyphCache.pages[1].useCount, 11);
    for (int i = 0; i < b.count; ++i)
        EXPECT_EQ(b.quads[i].page, QUAD_PAGE_CACHE + b.quads[i].glyph / 64) << i;
    // Drawn in two groups, one per cache page.
    ClearInterfaceList();
    FlushTextQuads(FONT_PAGES + GlyphCache.pageCount, 0);
    EXPECT_EQ(InterfaceDrawList.groupCount, 2);
    EXPECT_EQ(InterfaceDrawList.groups[0].texture, CachePageTexture(0));
    EndGlyphCacheFrame();
    EXPECT_EQ(GlyphCache.pages[0].slots[5].age, 254);
}

TEST_F(GlyphCacheTest, NewCharactersOfALaterFrameTakeTheOldestSlot) {
    std::string text = Kanji64();
    Queue(text, 4);
    AddUnknown(CurrentTextBatch());
    CurrentTextBatch()->count = 0;
    ASSERT_EQ(GlyphCache.pageCount, 1);
    EndGlyphCacheFrame();
    const CodePageEntry& lead = CodePageAt(4)->Entry(0x89);
    ExtraPageEntry* first = &CharacterSet.extraPages[lead.glyph].entries[0];
    EXPECT_EQ(first->cacheSlot, 0);
    // A cached character drawn again is young again.
    Queue(Pair(0x89, 0x41), 4);
    EXPECT_EQ(CurrentTextBatch()->pending, 0);
    EXPECT_EQ(GlyphCache.pages[0].slots[1].age, 255);
    Queue(Pair(0x88, 0x9F), 4);  // a new character
    AddUnknown(CurrentTextBatch());
    EXPECT_EQ(first->cacheSlot, NO_CACHE_SLOT);  // slot 0 was the oldest
    EXPECT_EQ(GlyphCache.pages[0].slots[0].age, 255);
    EXPECT_EQ(GlyphCache.pages[0].slots[2].age, 253);  // aged by the upload
    EXPECT_EQ(GlyphCache.pageCount, 1);
}

TEST_F(GlyphCacheTest, FullCachesAndPagesDrawnThisFrameLeaveCharactersPending) {
    // Every slot of the one page drawn in this frame: a new page is made.
    std::string text = Kanji64();
    Queue(text, 4);
    AddUnknown(CurrentTextBatch());
    CurrentTextBatch()->count = 0;
    Queue(Pair(0x88, 0x9F), 4);
    AddUnknown(CurrentTextBatch());
    EXPECT_EQ(GlyphCache.pageCount, 2);
    EXPECT_EQ(CurrentTextBatch()->quads[0].glyph, 64);
    // With every page full nothing more is drawn.
    for (int p = 0; p < GLYPH_CACHE_PAGES; ++p) GlyphCache.pages[p].useCount = 64;
    const int made = GlyphCache.pageCount;
    GlyphCache.pageCount = GLYPH_CACHE_PAGES;
    CurrentTextBatch()->count = 0;
    Queue(Pair(0x88, 0xA0), 4);
    AddUnknown(CurrentTextBatch());
    EXPECT_EQ(CurrentTextBatch()->pending, 1);
    EXPECT_EQ(CurrentTextBatch()->quads[0].page, QUAD_PAGE_PENDING);
    EXPECT_STREQ(LastShownMessage(), "All character caches are full");
    GlyphCache.pageCount = made;
}

TEST_F(GlyphCacheTest, CharactersThatCannotBeShownFallBackToTheirGlyphs) {
    const CodePageTable* japanese = CodePageAt(4);
    const CodePageEntry& lead = japanese->Entry(0x82);
    ExtraPageEntry& hiragana = CharacterSet.extraPages[lead.glyph].entries[0xA0 - EXTRA_FIRST_TRAIL];
    const uint16_t saved = hiragana.unicode;
    int width = 0;
    float advance = 0.0f;
    uint16_t slot = 0;
    EXPECT_EQ(MeasureDoubleByteChar(japanese, lead, 0x3F, &width, &advance, &slot, nullptr), GLYPH_UNKNOWN);
    EXPECT_EQ(MeasureDoubleByteChar(CodePageAt(0), lead, 0xA0, &width, &advance, &slot, nullptr),
              GLYPH_UNKNOWN);
    const CodePageEntry empty{0, 0, CP_LEAD_EMPTY};
    EXPECT_EQ(MeasureDoubleByteChar(japanese, empty, 0xA0, &width, &advance, &slot, nullptr), GLYPH_UNKNOWN);
    // No character, or one the face lacks: glyph 175 until the caches are reset.
    EXPECT_EQ(MeasureDoubleByteChar(japanese, lead, 0x7F, &width, &advance, &slot, nullptr), GLYPH_NOT_SHOWN);
    hiragana.unicode = 0xE000;  // private use: no face draws it
    hiragana.width = 0;
    EXPECT_EQ(MeasureDoubleByteChar(japanese, lead, 0xA0, &width, &advance, &slot, nullptr), GLYPH_NOT_SHOWN);
    EXPECT_EQ(hiragana.width, 255);
    hiragana.unicode = saved;
    EXPECT_EQ(MeasureDoubleByteChar(japanese, lead, 0xA0, &width, &advance, &slot, nullptr), GLYPH_NOT_SHOWN);
    ResetGlyphCaches();
    EXPECT_EQ(MeasureDoubleByteChar(japanese, lead, 0xA0, &width, &advance, &slot, nullptr), -1);
    EXPECT_GT(width, 20);
    EXPECT_EQ(slot, NO_CACHE_SLOT);
    // Drawn as glyph 175 from the font page.
    Queue("\x82\x3F", 4);
    EXPECT_EQ(CurrentTextBatch()->quads[0].glyph, GLYPH_UNKNOWN);
}

TEST_F(GlyphCacheTest, WrappedDoubleByteLinesBreakAfterFullWidthPunctuation) {
    // Japanese "aiu" comma "eo": a break after the ideographic comma 0x81 0x41.
    const std::string text = Pair(0x82, 0xA0) + Pair(0x82, 0xA2) + Pair(0x82, 0xA4) + Pair(0x81, 0x41) +
                             Pair(0x82, 0xA6) + Pair(0x82, 0xA8);
    const float one = TextWidth(Pair(0x82, 0xA0).c_str(), 0.05f, 4);
    TextWrap = TextWrapSettings{one * 4.5f, 0.2f, 0, 3};
    Queue(text, 4);
    const TextBatch& b = *CurrentTextBatch();
    ASSERT_EQ(b.count, 6);
    EXPECT_NEAR(b.quads[4].left, 0.0f, 1e-6f);  // the fifth character starts the second line
    EXPECT_NEAR(b.quads[4].top - b.quads[0].top, 0.2f, 1e-6f);
    EXPECT_EQ(TextWrap.lines, 1);
    TextWrap = TextWrapSettings{};
}
