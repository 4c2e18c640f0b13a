// Text drawing: codes, measuring, cursor, accents, wrapping, the batches and
// their flush into the interface draw list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/options.h"
#include "text_fixture.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu, kYellow = 0xFFFFFF00u, kRed = 0xFFFF0000u, kGrey = 0xFF808080u;

std::vector<TextRun> Draw(const char* text, uint32_t colour = kGrey, int cursor = TEXT_NO_CURSOR,
                          int page = 0) {
    SelectTextBatch(0);
    CurrentTextBatch()->count = 0;
    DrawText(text, -0.5f, 0.25f, 0.05f, 0.1f, QUAD_PLAIN, colour, colour, cursor, page);
    return DecodeBatch(*CurrentTextBatch());
}

std::string Joined(const std::vector<TextRun>& runs) {
    std::string s;
    for (const TextRun& r : runs) s += r.text + "|";
    return s;
}

}  // namespace

TEST_F(TextTest, ColourCodesCaretsAndEscapesDecodeBack) {
    struct Case {
        const char* text;
        int cursor;
        std::vector<std::pair<std::string, uint32_t>> runs;
    };
    const Case cases[] = {
        {"^3Yel^9low", TEXT_NO_CURSOR, {{"Yel", kYellow}, {"low", kGrey}}},
        {"^1R^8g", TEXT_NO_CURSOR, {{"R", kRed}, {"g", kGrey}}},
        {"a^^b^", TEXT_NO_CURSOR, {{"a^b^", kGrey}}},
        {"^aX^s^v^q", TEXT_NO_CURSOR, {{"*X/|?", kGrey}}},
        {"x\ty^", TEXT_NO_CURSOR, {{"xy^", kGrey}}},
        // A shadow pass keeps the call's colour whatever the codes say.
        {"^1red^7 white", TEXT_SHADOW_PASS, {{"red white", kGrey}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<TextRun> runs = Draw(c.text, kGrey, c.cursor);
        ASSERT_EQ(runs.size(), c.runs.size()) << Joined(runs);
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].first);
            EXPECT_EQ(runs[i].colour, c.runs[i].second);
            EXPECT_EQ(runs[i].page, 0);
        }
    }
}

TEST_F(TextTest, CodePageCodesSwitchTheTableTheBytesAreLookedUpIn) {
    const uint8_t lStroke = 0xB3;  // l with stroke in Central Europe, superscript three in Latin 1
    const int centralGlyph = CodePageAt(1)->Entry(lStroke).glyph;
    ASSERT_NE(centralGlyph, CodePageAt(0)->Entry(lStroke).glyph);
    const char text[] = {'^', 'E', static_cast<char>(lStroke), '^', '8', static_cast<char>(lStroke),
                         '^', 'E', static_cast<char>(lStroke), '^', ':', static_cast<char>(lStroke),
                         0};
    Draw(text, kGrey, TEXT_NO_CURSOR, 2);
    const TextBatch& b = *CurrentTextBatch();
    ASSERT_EQ(b.count, 4);
    EXPECT_EQ(b.quads[0].glyph, centralGlyph);
    EXPECT_EQ(b.quads[1].glyph, CodePageAt(2)->Entry(lStroke).glyph);  // ^8: the call's Turkish page
    EXPECT_EQ(b.quads[2].glyph, centralGlyph);
    EXPECT_EQ(b.quads[3].glyph, CodePageAt(0)->Entry(lStroke).glyph);  // ^: code page 0
    // A code page index beyond the table draws in code page 0.
    Draw("\xB3", kGrey, TEXT_NO_CURSOR, 70);
    EXPECT_EQ(CurrentTextBatch()->quads[0].glyph, CodePageAt(0)->Entry(lStroke).glyph);
}

TEST_F(TextTest, QuadsSitInTheGlyphBoxAndThePenMatchesTheMeasuredWidth) {
    TextWidthScale = 0.75f;
    const float x = -0.5f, y = 0.25f, size = 0.05f, line = 0.1f;
    float end = DrawText("Ab c", x, y, size, line, QUAD_PLAIN, kGrey, kGrey, TEXT_NO_CURSOR, 0);
    const float s = 0.75f * size;
    EXPECT_NEAR(end, x + TextWidth("Ab c", size, 0), 1e-6f);
    auto advance = [](char c) {
        return CharacterSet.glyphs[c - 32].advance / 7.0f + CharacterSet.glyphSpacing;
    };
    EXPECT_NEAR(end - x, s * (advance('A') + advance('b') + advance(' ') + advance('c')), 1e-6f);
    std::vector<TextRun> runs = DecodeBatch(*CurrentTextBatch());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "Ab c");
    const TextQuad& A = CurrentTextBatch()->quads[0];
    EXPECT_FLOAT_EQ(A.left, x);
    EXPECT_NEAR(A.right, x + s * advance('A'), 1e-6f);
    EXPECT_NEAR(A.top, y + line * 3 / 23, 1e-6f);
    EXPECT_NEAR(A.bottom, y + line * 3 / 23 + line * 20 / 23, 1e-6f);
    // The full-box cursor value makes the glyph box the line box.
    CurrentTextBatch()->count = 0;
    DrawText("A", x, y, size, line, QUAD_PLAIN, kGrey, kGrey, TEXT_FULL_BOX, 0);
    EXPECT_FLOAT_EQ(CurrentTextBatch()->quads[0].top, y);
    EXPECT_FLOAT_EQ(CurrentTextBatch()->quads[0].bottom, y + line);
    // Codes take no width, a caret pair one caret's.
    EXPECT_FLOAT_EQ(TextWidth("^1A^8", size, 0), TextWidth("A", size, 0));
    EXPECT_FLOAT_EQ(TextWidth("^^", size, 0), TextWidth("^", size, 0));
}

TEST_F(TextTest, AccentsDrawOverTheBaseGlyphCapitalsAtTheLineTop) {
    const float y = 0.25f, line = 0.1f;
    std::vector<TextRun> runs = Draw("\xE9\xC9");  // e acute, E acute
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "\xE9\xC9");
    const TextBatch& b = *CurrentTextBatch();
    ASSERT_EQ(b.count, 4);
    EXPECT_FLOAT_EQ(b.quads[1].left, b.quads[0].left);
    EXPECT_FLOAT_EQ(b.quads[1].top, b.quads[0].top);  // at the glyph top
    EXPECT_FLOAT_EQ(b.quads[3].left, b.quads[2].left);
    EXPECT_FLOAT_EQ(b.quads[3].top, y);  // raised to the line top
    EXPECT_NEAR(b.quads[2].top, y + line * 3 / 23, 1e-6f);
    CurrentTextBatch()->count = 0;
    DrawText("\xE9", 0, y, 0.05f, line, QUAD_PLAIN, kGrey, kGrey, TEXT_FULL_BOX, 0);
    EXPECT_EQ(CurrentTextBatch()->count, 1);  // no accents in a full-box line
}

TEST_F(TextTest, CursorDrawsABarWhereItsByteDrawsAndBlinks) {
    auto bars = [](const TextBatch& b) {
        std::vector<float> at;
        for (int i = 0; i < b.count; ++i)
            if (b.quads[i].glyph == GLYPH_BAR && b.quads[i].topColour == kWhite)
                at.push_back(b.quads[i].left);
        return at;
    };
    Draw("ab", kGrey, 1);
    const TextBatch& b = *CurrentTextBatch();
    ASSERT_EQ(bars(b).size(), 1u);
    EXPECT_FLOAT_EQ(bars(b)[0], b.quads[0].right);  // before the b, the pen kept
    EXPECT_FLOAT_EQ(b.quads[2].left, b.quads[0].right);
    EXPECT_FLOAT_EQ(b.quads[1].top, 0.25f);  // the bar spans the line
    Draw("ab", kGrey, 2);
    ASSERT_EQ(bars(*CurrentTextBatch()).size(), 1u);  // at the end
    Draw("^1ab", kGrey, 1);
    EXPECT_TRUE(bars(*CurrentTextBatch()).empty());  // on the second byte of a code
    TextClockMs = 1600;
    Draw("ab", kGrey, 1);
    EXPECT_TRUE(bars(*CurrentTextBatch()).empty());  // the hidden half of the blink
}

TEST_F(TextTest, WrappingBreaksAtSpacesInsideLongWordsAndStopsAtTheLineLimit) {
    const float size = 0.05f;
    const float w = TextWidth("abc", size, 0);
    TextWrap = TextWrapSettings{w * 1.05f, 0.2f, 0, 3};
    SelectTextBatch(0);
    CurrentTextBatch()->count = 0;
    float end = DrawText("abc def", 0.0f, 0.0f, size, 0.1f, QUAD_PLAIN, kGrey, kGrey, TEXT_NO_CURSOR, 0);
    std::vector<TextRun> runs = DecodeBatch(*CurrentTextBatch());
    ASSERT_EQ(runs.size(), 2u) << Joined(runs);
    EXPECT_EQ(runs[0].text, "abc");
    EXPECT_EQ(runs[1].text, "def");
    EXPECT_FLOAT_EQ(runs[1].x, 0.0f);
    EXPECT_NEAR(runs[1].top - runs[0].top, 0.2f, 1e-6f);
    EXPECT_EQ(TextWrap.lines, 1);
    EXPECT_NEAR(end, TextWidth("def", size, 0), 1e-6f);
    // A first word longer than the width breaks inside the word.
    TextWrap = TextWrapSettings{w * 1.05f, 0.2f, 0, 3};
    CurrentTextBatch()->count = 0;
    DrawText("abcdefg", 0.0f, 0.0f, size, 0.1f, QUAD_PLAIN, kGrey, kGrey, TEXT_NO_CURSOR, 0);
    runs = DecodeBatch(*CurrentTextBatch());
    ASSERT_EQ(runs.size(), 3u) << Joined(runs);
    EXPECT_EQ(runs[0].text, "abc");
    EXPECT_EQ(runs[1].text, "def");
    EXPECT_EQ(runs[2].text, "g");
    // Reaching the line limit returns 0 and queues nothing more.
    TextWrap = TextWrapSettings{w * 1.05f, 0.2f, 0, 1};
    CurrentTextBatch()->count = 0;
    EXPECT_FLOAT_EQ(
        DrawText("abc def ghi", 0.0f, 0.0f, size, 0.1f, QUAD_PLAIN, kGrey, kGrey, TEXT_NO_CURSOR, 0), 0.0f);
    EXPECT_EQ(Joined(DecodeBatch(*CurrentTextBatch())), "abc|def|");
    TextWrap = TextWrapSettings{};
}

TEST_F(TextTest, FittedTextWiderThanTheScreenShrinksToSpanIt) {
    Options.screenFlags &= ~0x4000;  // no shadow pass
    std::string wide(80, 'W');
    SelectTextBatch(0);
    DrawTextFitted(wide.c_str(), kWhite);
    const TextBatch& b = *CurrentTextBatch();
    ASSERT_EQ(b.count, 80);
    EXPECT_NEAR(b.quads[0].left, -1.0f, 1e-5f);
    EXPECT_NEAR(b.quads[79].right, 1.0f, 1e-4f);
    // Short text keeps its size and is centred, with a shadow when asked for.
    Options.screenFlags |= 0x4000;
    TextShadowOffsetX = 0.01f;
    CurrentTextBatch()->count = 0;
    DrawTextFitted("Go", kWhite);
    ASSERT_EQ(b.count, 4);
    EXPECT_EQ(b.quads[0].topColour, 0xFF000000u);
    EXPECT_NEAR(b.quads[0].left, b.quads[2].left + 0.01f, 1e-6f);
    EXPECT_NEAR(b.quads[2].left, -TextWidth("Go", 0.06f, 0) / 2, 1e-6f);
    EXPECT_NEAR(b.quads[2].top, -0.61f + 0.12f * 3 / 23, 1e-6f);
    TextShadowOffsetX = 0.0f;
}

TEST_F(TextTest, FullBatchesDropFurtherQuadsSilently) {
    SelectTextBatch(1);
    std::string text(120, 'x');
    DrawText(text.c_str(), 0, 0, 0.05f, 0.1f, QUAD_PLAIN, kGrey, kGrey, TEXT_NO_CURSOR, 0);
    EXPECT_EQ(CurrentTextBatch()->count, TEXT_BATCH_SMALL_QUADS);
    for (int i = 0; i < 300; ++i) {
        AddTextRect(0, 0, 1, 1, kGrey);
        AddTextItem(0, 0, 1, 0, 0, 1, 1, 1, kGrey);
    }
    EXPECT_EQ(CurrentTextBatch()->rectCount, TEXT_RECTANGLES);
    EXPECT_EQ(CurrentTextBatch()->solidCount, TEXT_SOLID_QUADS);
    ShiftTextQuads(90, 0.5f);
    EXPECT_FLOAT_EQ(CurrentTextBatch()->quads[90].left - CurrentTextBatch()->quads[89].right, 0.5f);
    SelectTextBatch(0);
}

TEST_F(TextTest, FlushMakesOneGroupPerPageWithStylesAndLayers) {
    ASSERT_GE(BuildFontPages(), 1);
    ClearInterfaceList();
    SelectTextBatch(0);
    TextSlant = 0.02f;
    DrawText("A", 0, 0, 0.05f, 0.1f, QUAD_SLANTED, kWhite, kRed, TEXT_NO_CURSOR, 0);
    SplitTextLayer();
    DrawText("B", 0, 0, 0.05f, 0.1f, 25, kWhite, kWhite, TEXT_NO_CURSOR, 0);
    AddTextRect(0.1f, 0.2f, 0.3f, 0.4f, kYellow);
    const TextQuad A = CurrentTextBatch()->quads[0], B = CurrentTextBatch()->quads[1];
    FlushTextLowerLayer();
    EXPECT_EQ(CurrentTextBatch()->count, 2);     // the lower layer leaves the batch
    ASSERT_EQ(InterfaceDrawList.groupCount, 2);  // A's page, then the rectangle
    const InterfaceGroup& g = InterfaceDrawList.groups[0];
    EXPECT_EQ(g.texture, FontPageTextures[CharacterSet.glyphs['A' - 32].fontPage]);
    ASSERT_EQ(g.vertexCount, 4);
    const InterfaceVertex* v = &InterfaceDrawList.vertices[g.firstVertex];
    EXPECT_FLOAT_EQ(v[0].x, A.left + 0.02f);  // slanted top
    EXPECT_FLOAT_EQ(v[3].x, A.left);
    EXPECT_EQ(v[0].colour, kWhite);
    EXPECT_EQ(v[2].colour, kRed);
    EXPECT_FLOAT_EQ(v[0].u, CharacterSet.glyphs['A' - 32].texRect[0]);
    const InterfaceGroup& r = InterfaceDrawList.groups[1];
    EXPECT_EQ(r.texture, WhiteTextureHandle());
    EXPECT_FLOAT_EQ(InterfaceDrawList.vertices[r.firstVertex + 2].y, 0.4f);
    FlushTextUpperLayer();
    EXPECT_EQ(CurrentTextBatch()->count, 0);
    ASSERT_EQ(InterfaceDrawList.groupCount, 3);
    const InterfaceVertex* w = &InterfaceDrawList.vertices[InterfaceDrawList.groups[2].firstVertex];
    const Glyph& gb = CharacterSet.glyphs['B' - 32];
    EXPECT_FLOAT_EQ(w[0].y, B.top + (B.bottom - B.top) * 0.25f);  // the top quarter cut off
    EXPECT_FLOAT_EQ(w[0].v, gb.texRect[2] + (gb.texRect[3] - gb.texRect[2]) * 0.25f);
    EXPECT_FLOAT_EQ(w[2].y, B.bottom);
}

TEST_F(TextTest, AMissingPageTextureEndsTheFlushAndKeepsTheQuads) {
    ReleaseFontPages();
    ClearInterfaceList();
    SelectTextBatch(0);
    DrawText("AB", 0, 0, 0.05f, 0.1f, QUAD_PLAIN, kWhite, kWhite, TEXT_NO_CURSOR, 0);
    FlushTextQuads(FONT_PAGES, 0);
    EXPECT_EQ(InterfaceDrawList.groupCount, 0);
    EXPECT_EQ(CurrentTextBatch()->count, 2);
}
