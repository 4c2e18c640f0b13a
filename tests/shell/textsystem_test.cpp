// The text system as a whole: start-up with and without the character set
// file or fonts, 3D text, plates and direct glyph drawing.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <string>

#include "engine/device.h"
#include "shell/messages.h"
#include "text_fixture.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

}  // namespace

TEST_F(TextTest, StartUpWithoutTheFileDrawsWithTheFallbackTables) {
    ShutdownText();
    testutil::TempDir d;
    EXPECT_FALSE(InitText(d.file("none.abc").c_str()));
    EXPECT_FALSE(CharacterSet.loaded);
    ASSERT_EQ(CharacterSetCodePageCount(), CODE_PAGE_COUNT);
    EXPECT_EQ(CharacterSetCodePage(7)->number, 950);
    SelectTextBatch(0);
    DrawText("Hi\xE9", 0, 0, 0.05f, 0.1f, QUAD_PLAIN, kWhite, kWhite, TEXT_NO_CURSOR, 0);
    ASSERT_EQ(CurrentTextBatch()->count, 3);
    EXPECT_EQ(CurrentTextBatch()->quads[1].glyph, 'i' - 32);
    EXPECT_EQ(CurrentTextBatch()->quads[2].glyph, GLYPH_UNKNOWN);
    // With the file: read, and the system code page is Latin 1's.
    ShutdownText();
    EXPECT_TRUE(InitText(DefaultCharsetPath().c_str()));
    EXPECT_TRUE(CharacterSet.loaded);
    EXPECT_EQ(SystemCodePageIndex, 0);
    EXPECT_EQ(TextBatches[0].capacity, TEXT_BATCH_0_QUADS);
    EXPECT_EQ(TextBatches[2].capacity, TEXT_BATCH_SMALL_QUADS);
}

TEST_F(TextTest, WithoutAFaceDoubleByteTextShowsTheUnknownGlyph) {
    FcConfig* installed = FcConfigGetCurrent();
    FcConfigReference(installed);
    FcConfig* empty = FcConfigCreate();
    ASSERT_TRUE(FcConfigSetCurrent(empty));
    InitDoubleByteFonts();
    FcConfigSetCurrent(installed);
    FcConfigDestroy(installed);
    FcConfigDestroy(empty);
    for (int k = 0; k < DOUBLE_BYTE_SLOTS; ++k) {
        const CodePageTable* cp = CodePageAt(DOUBLE_BYTE_CODE_PAGE[k]);
        EXPECT_EQ(cp->font, nullptr);
        EXPECT_EQ(cp->info.cannotShow, 1);
    }
    EXPECT_EQ(CodePageAt(5)->info.cannotShow, 0);
    SelectTextBatch(0);
    DrawText("\x82\xA0", 0, 0, 0.05f, 0.1f, QUAD_PLAIN, kWhite, kWhite, TEXT_NO_CURSOR, 4);
    ASSERT_EQ(CurrentTextBatch()->count, 1);
    EXPECT_EQ(CurrentTextBatch()->quads[0].glyph, GLYPH_UNKNOWN);
    EXPECT_EQ(CurrentTextBatch()->pending, 0);
}

TEST_F(TextTest, Text3DDrawsInTheAxesPlaneAndRestoresTheDrawingState) {
    ASSERT_GE(BuildFontPages(), 1);
    const float origin[3] = {10, 20, 1}, xAxis[3] = {0, 1, 0}, yAxis[3] = {0, 0, 1};
    const int before = CurrentFrameStats().triangles;
    PixelShaderOverride = 4;
    DrawText3D("AB C", origin, 0.0f, 0.5f, 1.0f, kWhite, false, 0, xAxis, yAxis, false);
    EXPECT_EQ(CurrentFrameStats().triangles - before, 6);  // three glyphs, two triangles each
    EXPECT_EQ(TextBatches[2].count, 0);
    EXPECT_EQ(PixelShaderOverride, 4);
    EXPECT_EQ(FontPageTextures[0]->blendMode, 2);
    DrawText3D("A", origin, 0.0f, 0.5f, 1.0f, kWhite, true, 0, xAxis, yAxis, true);
    EXPECT_EQ(FontPageTextures[0]->blendMode, 3);  // kept
    PixelShaderOverride = 0;
}

TEST_F(TextTest, PlateWidthAndDirectGlyphQuads) {
    auto adv = [](char c) { return CharacterSet.glyphs[c - 32].advance; };
    const float h = 0.3f;
    EXPECT_NEAR(TextWidthForPlate("^1AB", h, 0), h * adv('A') / 7 + 0.65f * h / 7 + h * adv('B') / 7, 1e-6f);
    EXPECT_NEAR(TextWidthForPlate("A\x82\xA0", h, 4),
                h * adv('A') / 7 + 0.65f * h / 7 + h * CharacterSet.glyphs[GLYPH_UNKNOWN].advance / 7, 1e-6f);
    ASSERT_GE(BuildFontPages(), 1);
    ClearInterfaceList();
    TextAspect = 0.5f;
    SetGlyphTexture(GLYPH_POINTER);
    DrawRotatedGlyph(GLYPH_POINTER, 0.25f, -0.5f, 0.02f, kWhite, 0.0f, true);
    DrawGlyphQuad(0.0f, 0.0f, 0.1f, kWhite, true);
    ResetGlyphTexture();
    ASSERT_EQ(InterfaceDrawList.groupCount, 1);
    const InterfaceVertex* v = &InterfaceDrawList.vertices[InterfaceDrawList.groups[0].firstVertex];
    const float d = 0.02f * std::sqrt(0.5f);
    EXPECT_NEAR(v[0].x, 0.25f + d, 1e-6f);
    EXPECT_NEAR(v[0].y, -0.5f - d * 0.5f, 1e-6f);  // vertical parts scaled by the aspect
    EXPECT_FLOAT_EQ(v[0].u, CharacterSet.glyphs[GLYPH_POINTER].texRect[0]);
    EXPECT_NEAR(v[4].y, -0.05f, 1e-6f);
    EXPECT_NEAR(v[6].x, 0.1f, 1e-6f);
    TextAspect = 1.0f;
}

TEST_F(TextTest, KeyboardCodePageFollowsTheLocaleAndSaysWhenItChanges) {
    TypingCodePage = 0;
    ClearShownMessages();
    GetKeyboardLayoutName(true, 1251);
    EXPECT_EQ(TypingCodePage, 5);
    EXPECT_STREQ(LastShownMessage(), "Keyboard : Cyrillic");
    ClearShownMessages();
    GetKeyboardLayoutName(true, 1251);
    EXPECT_EQ(ShownMessageCount(), 0);  // unchanged: nothing said
    GetKeyboardLayoutName(false, 437);  // unknown: code page 0, in the log only
    EXPECT_EQ(TypingCodePage, 0);
    EXPECT_EQ(ShownMessageCount(), 0);
    GetKeyboardLayoutName(false);
    EXPECT_EQ(TypingCodePage, 0);
    EXPECT_FALSE(KeyboardLayout.inputMethod);
}

TEST_F(TextTest, PagesOutlivedByTheEngineReleaseNoOtherTexture) {
    ASSERT_GE(BuildFontPages(), 1);
    TextureHandle* page = FontPageTextures[0];
    ClearTextureCache();
    // Other textures take the freed handle records, one of them the page's.
    uint32_t pixels[16] = {};
    TextureHandle* reused = nullptr;
    for (int i = 0; i < 8 && !reused; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "OTHER%d", i);
        Texture* t = CreateTextureFromPixels(name, 4, 4, pixels);
        ASSERT_NE(t, nullptr);
        TextureHandle* h = CreateTextureHandle(t, 0);
        ReleaseTexture(t);
        if (h == page) reused = h;
    }
    ASSERT_NE(reused, nullptr);
    ReleaseFontPages();
    EXPECT_TRUE(reused->live);
    EXPECT_EQ(FontPageTextures[0], nullptr);
}
