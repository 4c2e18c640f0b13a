#pragma once
// The text system over a started headless engine, with the default
// character set, and a decoder that turns a text batch back into runs of
// text with their position, page and colour.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "shell/charset.h"
#include "shell/glyphcache.h"
#include "shell/raster.h"
#include "shell/textdraw.h"
#include "support/testutil.h"

inline std::string DefaultCharsetPath() { return std::string(testutil::DataRoot()) + "/" + CHARSET_FILE; }

// One run of decoded text: quads of one page and one top colour that follow
// each other on one line. A gap between two quads decodes as one space.
struct TextRun {
    std::string text;
    float x, top;
    int page;
    uint32_t colour;
};

// Decodes the quads of a batch from index first on. Font-page glyphs become
// the bytes of the code page that draw them (a base glyph and the accent
// drawn at its x become the one byte of the accented letter); double-byte
// glyphs become "[U+XXXX]" from their extra page.
inline std::vector<TextRun> DecodeBatch(const TextBatch& batch, int first = 0, int codePage = 0) {
    std::vector<TextRun> runs;
    const CodePageTable* cp = CodePageAt(codePage);
    auto byteFor = [cp](int glyph, int accent) -> int {
        for (int b = 255; b >= 32; --b) {
            const CodePageEntry& e = cp->Entry(static_cast<uint8_t>(b));
            if (!(e.flags & (CP_LEAD_EXTRA | CP_LEAD_EMPTY)) && e.glyph == glyph && e.accent == accent)
                return b;
        }
        return -1;
    };
    const TextQuad* previous = nullptr;
    for (int i = first; i < batch.count; ++i) {
        const TextQuad& q = batch.quads[i];
        if (q.page < FONT_PAGES && previous && previous->page < FONT_PAGES && !runs.empty() &&
            std::fabs(q.left - previous->left) < 1e-6f && q.glyph >= 96) {
            int b = byteFor(previous->glyph, q.glyph);
            if (b >= 0) runs.back().text.back() = static_cast<char>(b);
            continue;  // an accent over the glyph before it
        }
        const bool sameLine = previous && std::fabs(q.bottom - previous->bottom) < 1e-4f;
        const bool join = previous && sameLine && q.page == previous->page &&
                          q.topColour == previous->topColour && q.left >= previous->right - 1e-5f;
        if (!join)
            runs.push_back(TextRun{"", q.left, q.top, q.page, q.topColour});
        else if (q.left > previous->right + 1e-5f)
            runs.back().text += ' ';
        if (q.page < FONT_PAGES) {
            int b = byteFor(q.glyph, 0);
            if (b >= 0)
                runs.back().text += static_cast<char>(b);
            else
                runs.back().text += "{" + std::to_string(q.glyph) + "}";
        } else {
            char u[16];
            uint16_t unicode = q.extraPage < CharacterSet.extraPages.size() && q.trail < EXTRA_PAGE_ENTRIES
                                   ? CharacterSet.extraPages[q.extraPage].entries[q.trail].unicode
                                   : 0;
            std::snprintf(u, sizeof u, "[U+%04X]", unicode);
            runs.back().text += u;
        }
        previous = &q;
    }
    return runs;
}

// The engine and the default character set; text batches made.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShutEngineDown();
        RequestedDisplay = RequestedDisplayRecord{0, 0, true, 0, false};
        ASSERT_EQ(VKRE::PreInit(2, 0), VKRE_OK);
        ASSERT_EQ(VKRE::Init(nullptr, -1), VKRE_OK);
        ResetCharacterSet();
        ASSERT_TRUE(LoadCharacterSetFile(DefaultCharsetPath().c_str()));
        CreateTextBatches();
        TextWidthScale = 1.0f;
        TextClockMs = 0;
        TextWrap = TextWrapSettings{0.0f, 0.0f, 0, 0};
        TextSlant = 0.0f;
    }
    void TearDown() override {
        ShutdownText();
        ShutEngineDown();
    }
};
