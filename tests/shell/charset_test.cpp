// The character set file, the glyphs' computed geometry, the rasteriser,
// the font pages and the pixel font.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/datafile.h"
#include "support/bytewriter.h"
#include "text_fixture.h"

namespace {

using testutil::ByteWriter;

// One field of a small character set file set wrong.
struct Faults {
    int glyphCount = 2;
    int pointCount = 3;
    float pointX = 2.0f;
    int segmentPoint = 1;
    int trianglePoint = 2;
    int ellipseCentre = 1;
    int strokeSegment = 1;
    int strokeFlag = 1;
    float strokeAngle = 0.25f;
    int pageCount = 1;
    int entryGlyph = 'A' - 32;
    int leadExtra = 0;
    int leadByte = 0x81;
    int extraCount = 1;
    int extraStored = 1;
    int cut = 0;
};

// Two glyphs (0: a triangle, an ellipse and a stroke; 1: empty), one code
// page that maps ASCII and has one lead byte, one extra page.
std::vector<uint8_t> SmallCharset(const Faults& f) {
    ByteWriter w(CHARSET_VERSION, CHARSET_MAGIC);
    w.I32(f.glyphCount);
    w.I32(f.pointCount);
    const float xs[3] = {0.0f, f.pointX, 0.0f}, ys[3] = {0.0f, 0.0f, 3.0f};
    for (int i = 0; i < 3 && i < f.pointCount; ++i) w.F32(xs[i]).F32(ys[i]);
    w.U8(2).U8(1).U8(1).U8(1);
    w.U8(0).U8(f.segmentPoint).I16(0);
    w.U8(1).U8(2).I16(0);
    w.U8(0).U8(1).U8(f.trianglePoint).U8(0);
    w.U8(f.ellipseCentre).U8(0).U8(15).U8(15);
    w.U8(0).U8(f.strokeSegment).U8(f.strokeFlag).U8(1);
    w.F32(f.strokeAngle).F32(0).F32(0).F32(0);
    w.Zeros(GLYPH_PIXEL_MAP_BYTES);
    w.I32(0).U8(0).U8(0).U8(0).U8(0).Zeros(GLYPH_PIXEL_MAP_BYTES);
    w.I32(f.pageCount);
    for (int p = 0; p < (f.pageCount < 4 ? f.pageCount : 1); ++p) {
        w.I32(1252);
        for (int b = 32; b < 256; ++b) {
            if (b == f.leadByte)
                w.I16(f.leadExtra).U8(0).U8(CP_LEAD_EXTRA);
            else if (b == 'A')
                w.I16(f.entryGlyph).U8(0).U8(0);
            else
                w.I16(b < 128 ? b - 32 : GLYPH_UNKNOWN).U8(0).U8(0);
        }
    }
    w.I32(f.extraCount);
    for (int x = 0; x < f.extraStored; ++x)
        for (int t = 0; t < EXTRA_PAGE_ENTRIES; ++t) w.I16(t == 0 ? 0x3042 : 0);
    if (f.cut) w.Cut(f.cut);
    return w.bytes;
}

bool ReadFromMemory(const std::vector<uint8_t>& bytes, const char** error) {
    DataFile f;
    int32_t version = 0;
    if (!f.OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &version)) return false;
    bool ok = ReadCharacterSet(&f, error);
    f.Close();
    return ok;
}

class Charset : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCharacterSet();
        CharacterSet.strokeSteps = 1;
    }
    void TearDown() override { ResetCharacterSet(); }
};

}  // namespace

TEST_F(Charset, DefaultFileMapsLettersAccentsAndDoubleBytePages) {
    ASSERT_TRUE(LoadCharacterSetFile(DefaultCharsetPath().c_str()));
    const CodePageTable* latin = CodePageAt(0);
    EXPECT_EQ(latin->info.number, 1252);
    EXPECT_EQ(latin->Entry('A').glyph, 'A' - 32);
    EXPECT_GT(CharacterSet.glyphs['A' - 32].count, 0);
    // e acute: the e with an accent at the glyph top; E acute raises its accent.
    const CodePageEntry &e = latin->Entry(0xE9), &E = latin->Entry(0xC9);
    EXPECT_EQ(e.glyph, 'e' - 32);
    EXPECT_EQ(E.glyph, 'E' - 32);
    EXPECT_NE(e.accent, 0);
    EXPECT_EQ(e.accent, E.accent);
    EXPECT_EQ(e.flags, 0);
    EXPECT_NE(E.flags, 0);
    // The Central European page draws its own letters: 0xB3 is l with stroke.
    EXPECT_NE(CodePageAt(1)->Entry(0xB3).glyph, GLYPH_UNKNOWN);
    // Cyrillic zhe: a capital and a small form of its own, lower.
    const CodePageTable* cyrillic = CodePageAt(5);
    const Glyph& zhe = CharacterSet.glyphs[cyrillic->Entry(0xC6).glyph];
    const Glyph& smallZhe = CharacterSet.glyphs[cyrillic->Entry(0xE6).glyph];
    ASSERT_GT(zhe.count, 0);
    ASSERT_GT(smallZhe.count, 0);
    float top = 0, smallTop = 0;
    for (int i = 0; i < zhe.count; ++i) top = std::fmax(top, zhe.points[i].y);
    for (int i = 0; i < smallZhe.count; ++i) smallTop = std::fmax(smallTop, smallZhe.points[i].y);
    EXPECT_LT(smallTop, top - 2.0f);
    // Shift-JIS 0x82 0xA0 is U+3042 on an extra page owned by the Japanese page.
    const CodePageTable* japanese = CodePageAt(4);
    EXPECT_EQ(japanese->info.number, 932);
    const CodePageEntry& lead = japanese->Entry(0x82);
    ASSERT_TRUE(lead.flags & CP_LEAD_EXTRA);
    const ExtraPage& page = CharacterSet.extraPages[lead.glyph];
    EXPECT_EQ(page.owner, japanese);
    EXPECT_EQ(page.entries[0xA0 - EXTRA_FIRST_TRAIL].unicode, 0x3042);
    EXPECT_EQ(page.entries[0xA0 - EXTRA_FIRST_TRAIL].cacheSlot, NO_CACHE_SLOT);
    // Big5 0xA4 0x40 is U+4E00.
    const CodePageEntry& big5 = CodePageAt(7)->Entry(0xA4);
    ASSERT_TRUE(big5.flags & CP_LEAD_EXTRA);
    EXPECT_EQ(CharacterSet.extraPages[big5.glyph].entries[0].unicode, 0x4E00);
}

TEST_F(Charset, RefusedFilesNameTheFaultAndChangeNothing) {
    ASSERT_TRUE(LoadCharacterSetFile(DefaultCharsetPath().c_str()));
    const int pointsOfA = CharacterSet.glyphs['A' - 32].count;
    const size_t extraPages = CharacterSet.extraPages.size();
    struct Case {
        const char* name;
        Faults f;
    };
    std::vector<Case> cases;
    auto add = [&cases](const char* name, auto change) {
        Faults f;
        change(f);
        cases.push_back({name, f});
    };
    add("glyph count above 544", [](Faults& f) { f.glyphCount = 545; });
    add("negative glyph count", [](Faults& f) { f.glyphCount = -1; });
    add("negative point count", [](Faults& f) { f.pointCount = -1; });
    add("point count beyond the file", [](Faults& f) { f.pointCount = 1 << 28; });
    add("point not a number", [](Faults& f) { f.pointX = std::numeric_limits<float>::quiet_NaN(); });
    add("point far outside the box", [](Faults& f) { f.pointX = 1e9f; });
    add("segment point index", [](Faults& f) { f.segmentPoint = 3; });
    add("triangle point index", [](Faults& f) { f.trianglePoint = 3; });
    add("ellipse centre index", [](Faults& f) { f.ellipseCentre = 200; });
    add("stroke segment index", [](Faults& f) { f.strokeSegment = 2; });
    add("stroke flag", [](Faults& f) { f.strokeFlag = 2; });
    add("stroke angle", [](Faults& f) { f.strokeAngle = 1.6f; });
    add("no code pages", [](Faults& f) { f.pageCount = 0; });
    add("code page count beyond the file", [](Faults& f) { f.pageCount = 60; });
    add("glyph index 544", [](Faults& f) { f.entryGlyph = GLYPH_COUNT; });
    add("extra page index", [](Faults& f) { f.leadExtra = 1; });
    add("lead byte below 128", [](Faults& f) { f.leadByte = 'B'; });
    add("extra page count beyond the file", [](Faults& f) { f.extraCount = 2; });
    add("negative extra page count", [](Faults& f) {
        f.extraCount = -1;
        f.extraStored = 0;
    });
    add("cut inside the glyphs", [](Faults& f) { f.cut = 900 + 4 + 4 + 384 + 200; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* error = nullptr;
        EXPECT_FALSE(ReadFromMemory(SmallCharset(c.f), &error));
        ASSERT_NE(error, nullptr);
        EXPECT_NE(std::string(error).find("Character set :"), std::string::npos);
        EXPECT_EQ(CharacterSet.glyphs['A' - 32].count, pointsOfA);
        EXPECT_EQ(CharacterSet.extraPages.size(), extraPages);
        EXPECT_EQ(CodePageAt(0)->Entry('A').glyph, 'A' - 32);
    }
    // The same file without a fault is read.
    const char* error = nullptr;
    EXPECT_TRUE(ReadFromMemory(SmallCharset(Faults{}), &error)) << error;
    EXPECT_EQ(CharacterSet.codePages.size(), 1u);
}

TEST_F(Charset, AFileWithoutExtraPagesLoads) {
    Faults f;
    f.leadByte = -1;  // no lead byte: no code page names an extra page
    f.extraCount = 0;
    f.extraStored = 0;
    const char* error = nullptr;
    ASSERT_TRUE(ReadFromMemory(SmallCharset(f), &error)) << error;
    EXPECT_TRUE(CharacterSet.extraPages.empty());
    EXPECT_EQ(CodePageAt(0)->Entry('A').glyph, 'A' - 32);
    EXPECT_EQ(CodePageAt(0)->Entry(0x81).flags & CP_LEAD_EXTRA, 0);
}

// The small file's glyph 0: points (0,0), (2,0), (0,3); segment A runs
// (0,0)-(2,0), segment B (2,0)-(0,3), both taken forwards by flag B. Worked
// out by hand: A's ends (0,0) and (2,0) (swapped when A is taken backwards),
// B's ends (0,3) and (2,0); the spine runs between the pair that lies closer.
TEST_F(Charset, StrokeSpineReadFromTheFileIsTheOneWorkedOutByHand) {
    struct Case {
        int flagA;
        Vec2f start, end, d0;
    } const cases[] = {
        {1, {2, 0}, {2, 0}, {2, 0}},   // (0,0)-(0,3) is 3 long, (2,0)-(2,0) nothing
        {0, {0, 0}, {2, 0}, {-2, 0}},  // backwards: (2,0)-(0,3) against (0,0)-(2,0)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flagA);
        Faults f;
        f.strokeFlag = c.flagA;
        ASSERT_TRUE(ReadFromMemory(SmallCharset(f), nullptr));
        const GlyphStroke& k = CharacterSet.glyphs[0].strokes[0];
        EXPECT_NEAR(k.start.x, c.start.x, 1e-5f);
        EXPECT_NEAR(k.start.y, c.start.y, 1e-5f);
        EXPECT_NEAR(k.end.x, c.end.x, 1e-5f);
        EXPECT_NEAR(k.end.y, c.end.y, 1e-5f);
        EXPECT_NEAR(k.d0.x, c.d0.x, 1e-5f);
        EXPECT_NEAR(k.d0.y, c.d0.y, 1e-5f);
        EXPECT_NEAR(k.d1.x, 2.0f, 1e-5f);  // B's length along -B: (2,-3)
        EXPECT_NEAR(k.d1.y, -3.0f, 1e-5f);
    }
}

TEST_F(Charset, VersionsOtherThan251AndMissingFilesAreRefused) {
    testutil::TempDir d;
    for (int version : {250, 252}) {
        std::vector<uint8_t> bytes = SmallCharset(Faults{});
        bytes[7] = static_cast<uint8_t>(version);
        ASSERT_TRUE(testutil::WriteBytes(d.file("old.abc"), bytes));
        EXPECT_FALSE(LoadCharacterSetFile(d.file("old.abc").c_str())) << version;
        EXPECT_FALSE(CharacterSet.loaded);
    }
    EXPECT_FALSE(LoadCharacterSetFile(d.file("missing.abc").c_str()));
    // The fallback still draws ASCII.
    EXPECT_EQ(CodePageAt(0)->Entry('z').glyph, 'z' - 32);
    EXPECT_EQ(CodePageAt(0)->Entry(0xE9).glyph, GLYPH_UNKNOWN);
}

TEST_F(Charset, AdvanceAndPixelWidthsFollowTheGeometry) {
    ASSERT_TRUE(ReadFromMemory(SmallCharset(Faults{}), nullptr));
    // Glyph 0: points reach x 2, its ellipse (centre x 2, radius 1.5) 3.5;
    // 9 x 3.5 / 7 = 4.5 rounds to the even 4.
    EXPECT_FLOAT_EQ(CharacterSet.glyphs[0].advance, 3.5f);
    EXPECT_EQ(CharacterSet.glyphs[0].pixelWidth, 4);
    EXPECT_NEAR(CharacterSet.glyphs[0].segments[1].angle, std::atan2(3.0f, -2.0f), 1e-6f);
    // Empty glyphs: 1.0 below index 96, glyph 95's advance above it.
    EXPECT_FLOAT_EQ(CharacterSet.glyphs[1].advance, 1.0f);
    EXPECT_EQ(CharacterSet.glyphs[1].pixelWidth, 1);
    EXPECT_FLOAT_EQ(CharacterSet.glyphs[300].advance, CharacterSet.glyphs[GLYPH_UNKNOWN].advance);
    ASSERT_TRUE(LoadCharacterSetFile(DefaultCharsetPath().c_str()));
    EXPECT_GT(CharacterSet.glyphs[GLYPH_UNKNOWN].advance, 1.0f);
    EXPECT_FLOAT_EQ(CharacterSet.glyphs[300].advance, CharacterSet.glyphs[GLYPH_UNKNOWN].advance);
    EXPECT_EQ(CharacterSet.glyphs['W' - 32].pixelWidth, 9);  // capped
}

TEST_F(Charset, StrokeSpineTakesTheCloserEndPairAndTheSecondOnATie) {
    struct Case {
        Vec2f b0, b1;
        uint8_t flagB;
        Vec2f start, end, d1;
        int e;
    };
    // Segment A runs from (0,0) up to (0,2), flag 1: its direction is up.
    const Case cases[] = {
        {{4, 0}, {4, 2}, 1, {0, 2}, {4, 0}, {0, -2}, 1},  // a tie
        {{4, 0}, {6, 0}, 1, {0, 2}, {4, 0}, {-2, 0}, 1},
        {{4, 0}, {6, 0}, 0, {0, 0}, {4, 0}, {2, 0}, 0},
    };
    for (const Case& c : cases) {
        Glyph g;
        g.count = 4;
        g.points = new Vec2f[4]{{0, 0}, {0, 2}, c.b0, c.b1};
        g.segmentCount = 2;
        g.segments = new GlyphSegment[2]{{0, 1, 0}, {2, 3, 0}};
        g.strokeCount = 1;
        g.strokes = new GlyphStroke[1]{};
        g.strokes[0].segmentA = 0;
        g.strokes[0].segmentB = 1;
        g.strokes[0].flagA = 1;
        g.strokes[0].flagB = c.flagB;
        PrepareGlyph(&g, 200, 1.0f);
        const GlyphStroke& k = g.strokes[0];
        EXPECT_NEAR(k.start.x, c.start.x, 1e-5f);
        EXPECT_NEAR(k.start.y, c.start.y, 1e-5f);
        EXPECT_NEAR(k.end.x, c.end.x, 1e-5f);
        EXPECT_NEAR(k.end.y, c.end.y, 1e-5f);
        EXPECT_NEAR(k.d0.y, 2.0f, 1e-5f);
        EXPECT_NEAR(k.d1.x, c.d1.x, 1e-5f);
        EXPECT_NEAR(k.d1.y, c.d1.y, 1e-5f);
        // The sides' offsets are k - e at both ends.
        EXPECT_NEAR(k.side[0].Value(0.0f), static_cast<float>(-c.e), 1e-5f);
        EXPECT_NEAR(k.side[1].Value(1.0f), static_cast<float>(1 - c.e), 1e-5f);
    }
}

namespace {

struct Surface {
    std::vector<uint16_t> pixels;
    explicit Surface(int n, int clipTop = 0, int clipEnd = -1) : pixels(n * n, 0) {
        CurrentGlyphRaster = GlyphRaster{pixels.data(), n, n, n, clipTop, clipEnd < 0 ? n : clipEnd};
    }
    ~Surface() { CurrentGlyphRaster = GlyphRaster{}; }
    int Count() const {
        int n = 0;
        for (uint16_t p : pixels) n += p != 0;
        return n;
    }
    bool At(int x, int y) const { return pixels[y * CurrentGlyphRaster.pitch + x] != 0; }
};

}  // namespace

TEST(Rasteriser, TwoTrianglesFillARectangleExactlyAndOneWindingOnly) {
    Surface s(32);
    // Pixels 3..12 across and 2..7 down, in quarter pixels.
    const RasterPoint lower[3] = {{12, 8}, {12, 32}, {52, 32}};
    const RasterPoint upper[3] = {{12, 8}, {52, 32}, {52, 8}};
    FillPolygon16(lower, 7);
    FillPolygon16(upper, 7);
    EXPECT_EQ(s.Count(), 60);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(s.At(x, y), x >= 3 && x < 13 && y >= 2 && y < 8) << x << "," << y;
    // The other winding of the same triangle draws nothing.
    Surface t(32);
    const RasterPoint reversed[3] = {{12, 8}, {52, 32}, {12, 32}};
    FillPolygon16(reversed, 7);
    EXPECT_EQ(t.Count(), 0);
}

TEST(Rasteriser, ClipBandAndSurfaceTopLimitTheRows) {
    const RasterPoint tri[3] = {{0, 0}, {0, 60}, {60, 60}};
    {
        Surface s(16, 4, 6);
        FillPolygon16(tri, 1);
        for (int y = 0; y < 16; ++y) {
            bool any = false;
            for (int x = 0; x < 16; ++x) any = any || s.At(x, y);
            EXPECT_EQ(any, y == 4 || y == 5) << y;
        }
    }
    Surface s(16);
    const RasterPoint above[3] = {{0, -8}, {0, 40}, {40, 40}};
    FillPolygon16(above, 1);
    EXPECT_EQ(s.Count(), 0);  // its first row lies before the surface
    FillEllipse16(32, 32, 16, 12, 1, 24);
    // Centre pixel (8, 8), radii 4 and 3 pixels: the fan covers the rows
    // 5..10 from column 4 on and no further than its right rim.
    EXPECT_TRUE(s.At(8, 8));
    EXPECT_TRUE(s.At(4, 8));
    EXPECT_TRUE(s.At(10, 7));
    EXPECT_FALSE(s.At(12, 8));
    EXPECT_FALSE(s.At(8, 4));
    EXPECT_FALSE(s.At(8, 12));
}

TEST_F(TextTest, FontPagesHoldEachGlyphInItsCell) {
    EXPECT_GE(BuildFontPages(), 1);
    EXPECT_EQ(CharacterSet.strokeSteps, 7);
    EXPECT_FLOAT_EQ(CharacterSet.glyphSpacing, 0.1f);
    auto inkIn = [](int glyph) {
        const Glyph& g = CharacterSet.glyphs[glyph];
        const TextureHandle* page = FontPageTextures[g.fontPage];
        if (!page || !page->texture) return -1;
        const std::vector<uint8_t>& px = page->texture->pixels;
        int ink = 0;
        for (int y = static_cast<int>(g.texRect[2] * 1024); y < static_cast<int>(g.texRect[3] * 1024); ++y)
            for (int x = static_cast<int>(g.texRect[0] * 1024); x < static_cast<int>(g.texRect[1] * 1024);
                 ++x)
                ink += px[(static_cast<size_t>(y) * 1024 + x) * 4 + 3] != 0;
        return ink;
    };
    for (int glyph : {'A' - 32, 'g' - 32, '|' - 32, GLYPH_UNKNOWN, GLYPH_SOLID, GLYPH_POINTER}) {
        SCOPED_TRACE(glyph);
        EXPECT_GT(inkIn(glyph), 20);
        const Glyph& g = CharacterSet.glyphs[glyph];
        EXPECT_LT(g.texRect[0], g.texRect[1]);
        EXPECT_NEAR(g.texRect[3] - g.texRect[2], 0.115f, 1e-6f);
    }
    // The space has a blank cell of its own; an empty glyph above 95 borrows 95's.
    EXPECT_EQ(inkIn(0), 0);
    EXPECT_NE(CharacterSet.glyphs[0].texRect[0], CharacterSet.glyphs[GLYPH_UNKNOWN].texRect[0]);
    EXPECT_EQ(CharacterSet.glyphs[300].fontPage, CharacterSet.glyphs[GLYPH_UNKNOWN].fontPage);
    EXPECT_FLOAT_EQ(CharacterSet.glyphs[300].texRect[0], CharacterSet.glyphs[GLYPH_UNKNOWN].texRect[0]);
    // The pages are made with the half-resolution option off, which stays as it was.
    Options.halfTexRes = 1;
    EXPECT_GE(BuildFontPages(), 1);
    EXPECT_EQ(FontPageTextures[0]->texture->width, 1024);
    EXPECT_EQ(Options.halfTexRes, 1);
    EXPECT_EQ(TextureSizeLimit, 4096);
}

TEST_F(Charset, PixelFontDrawsColouredGlyphsAndAdvancesOverSpaces) {
    ASSERT_TRUE(LoadCharacterSetFile(DefaultCharsetPath().c_str()));
    std::vector<uint32_t> pixels(64 * 16, 0);
    PixelTarget target{pixels.data(), 64, 16, 64};
    const Glyph &A = CharacterSet.glyphs['A' - 32], &space = CharacterSet.glyphs[0],
                &I = CharacterSet.glyphs['I' - 32];
    int end = DrawColouredTextToPixels(&target, "^1A ^8I^^", 2, 1, Colour{0, 255, 0, 0}, 0);
    const int iStart = 2 + A.pixelWidth + 1 + space.pixelWidth + 1;
    const int caret = CharacterSet.glyphs['^' - 32].pixelWidth;
    EXPECT_EQ(end, iStart + I.pixelWidth + 1 + caret + 1);
    auto column = [&](int x) {
        uint32_t found = 0;
        for (int y = 0; y < 16; ++y) found |= pixels[y * 64 + x];
        return found;
    };
    uint32_t a = 0;
    for (int x = 2; x < 2 + A.pixelWidth; ++x) a |= column(x);
    EXPECT_NE(a & 0xFF0000u, 0u);  // ^1: red
    EXPECT_EQ(a & 0x00FFFFu, 0u);
    for (int x = 2 + A.pixelWidth; x < iStart; ++x) EXPECT_EQ(column(x), 0u) << x;
    uint32_t i = 0;
    for (int x = iStart; x < iStart + I.pixelWidth; ++x) i |= column(x);
    EXPECT_EQ(i & 0xFFFF00FFu, 0u);  // ^8: the call's green
    EXPECT_NE(i & 0x0000FF00u, 0u);
}
