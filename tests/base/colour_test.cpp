#include "base/colour.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/view.h"
#include "platform/files.h"
#include "shell/messages.h"
#include "support/testutil.h"

using testutil::TempDir;

namespace {

constexpr int32_t ONE = 65536;

Colour Rgb(int r, int g, int b, int flags = 0) {
    return Colour{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(flags)};
}

// A camera looking along its own axes: up and sun both straight up, a
// warm sun, and world inputs with a small sky term.
class Lighting : public ::testing::Test {
protected:
    void SetUp() override {
        camera_ = {};
        camera_.upInCamera = {0, 0, ONE};
        camera_.sunInCamera = {0, 0, ONE};
        camera_.sunWorld = {0, 0, ONE};
        camera_.sunRgb[0] = 200;
        camera_.sunRgb[1] = 100;
        camera_.sunRgb[2] = 50;
        CurrentCamera = &camera_;
        for (int c = 0; c < 3; ++c) {
            AmbientBaseColour[c] = 40;
            AmbientSkyScale[c] = 20;
        }
        LightingRangeFlag = 1;
        PixelPacker = PackRgb888;
    }
    void TearDown() override {
        CurrentCamera = nullptr;
        PixelPacker = PackRgb888;
        LightingRangeFlag = 1;
    }
    Camera camera_;
};

}  // namespace

TEST(Palette, EntriesOfMessagesAndCodes) {
    InitPalette();
    struct Case {
        int entry, r, g, b;
    } cases[] = {
        {PAL_ERROR, 250, 140, 120},
        {PAL_LIGHT_BLUE, 160, 160, 255},
        {PAL_INFO, 200, 200, 200},
        {1, 0, 0, 0},
        {2, 255, 0, 0},
        {9, 255, 255, 255},
        {18, 255, 210, 160},
        {36, 120, 90, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const Colour& p = InterfacePalette[c.entry];
        EXPECT_EQ(p.r, c.r);
        EXPECT_EQ(p.g, c.g);
        EXPECT_EQ(p.b, c.b);
        EXPECT_EQ(p.flags, 0);
    }
}

TEST(Palette, PackingIntoPixelFormats) {
    EXPECT_EQ(PackRgb565(255, 255, 255), 0xFFFFu);
    EXPECT_EQ(PackRgb565(8, 4, 8), 0x0821u);
    EXPECT_EQ(PackRgb565(7, 3, 7), 0u);  // below one step of each channel
    EXPECT_EQ(PackRgb555(255, 255, 255), 0x7FFFu);
    EXPECT_EQ(PackRgb555(8, 8, 8), 0x0421u);
    EXPECT_EQ(PackRgb888(0x12, 0x34, 0x56), 0x123456u);
    EXPECT_EQ(MakeColour(0x12, 0x34, 0x56), 0xFF123456u);

    Colour c;
    c.flags = 1;
    SetColour(c, 0x1FF, 0x100, -1);  // low 8 bits
    EXPECT_EQ(c.r, 0xFF);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 0xFF);
    EXPECT_EQ(c.flags, 0);
}

TEST(Palette, ClampAndDarken) {
    Colour four[4] = {Rgb(0, 255, 100, 1), Rgb(10, 160, 9, 0), Rgb(161, 11, 0, 3), Rgb(50, 50, 50)};
    ClampColourGroup(four);
    const uint8_t want[4][3] = {{10, 160, 100}, {10, 160, 10}, {160, 11, 10}, {50, 50, 50}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(four[i].r, want[i][0]);
        EXPECT_EQ(four[i].g, want[i][1]);
        EXPECT_EQ(four[i].b, want[i][2]);
        EXPECT_EQ(four[i].flags, 0);
    }

    Colour d = Rgb(10, 100, 255, 1);
    DarkenColour(d);
    EXPECT_EQ(d.r, 8);
    EXPECT_EQ(d.g, 80);
    EXPECT_EQ(d.b, 204);
    EXPECT_EQ(d.flags, 1);  // flags unchanged
}

TEST_F(Lighting, NormalFacingTheSun) {
    const FixVec up = {0, 0, ONE};
    const Colour grey = Rgb(200, 200, 200);
    // Ambient 40 + 20 = 60 per channel; the sun adds sunColour x material.
    // Red: (200 x 60 + 200 x 200) >> 9 = 101; green 32000 >> 9; blue 22000 >> 9.
    EXPECT_EQ(LightVertex(up, grey), PackRgb888(101, 62, 42));
    EXPECT_EQ(LightVertexFloat({0, 0, 1.0f}, grey, 0), MakeColour(101, 62, 42));
    EXPECT_EQ(LightVertexFloat({0, 0, 1.0f}, grey, 1), MakeColour(50, 31, 21));
    EXPECT_EQ(LightVertexWorld(up, grey), MakeColour(101, 62, 42));
    EXPECT_EQ(LightVertexSum(up, grey), MakeColour(203, 125, 85));
    LightingRangeFlag = 0;
    EXPECT_EQ(LightVertex(up, grey), PackRgb888(203, 125, 85));
    // Bright light saturates at 255 per channel.
    EXPECT_EQ(LightVertex(up, Rgb(255, 255, 255)), PackRgb888(255, 159, 109));

    // The result goes through the back buffer's packer.
    LightingRangeFlag = 1;
    PixelPacker = PackRgb565;
    EXPECT_EQ(LightVertex(up, grey), PackRgb565(101, 62, 42));
}

TEST_F(Lighting, NormalFacingAwayHasOnlyTheAmbientTerms) {
    const FixVec down = {0, 0, -ONE};
    const Colour grey = Rgb(200, 200, 200);
    // The hemisphere term is 0: ambient = base 40 only; 200 x 40 = 8000.
    EXPECT_EQ(LightVertex(down, grey), PackRgb888(15, 15, 15));
    LightingRangeFlag = 0;
    EXPECT_EQ(LightVertex(down, grey), PackRgb888(31, 31, 31));
    // The sun colour plays no part.
    camera_.sunRgb[0] = 255;
    EXPECT_EQ(LightVertex(down, grey), PackRgb888(31, 31, 31));
    EXPECT_EQ(LightVertexWorld(down, grey), MakeColour(31, 31, 31));

    // Without a camera there is no sun and the hemisphere term is a half:
    // ambient 40 + 10, 200 x 50 >> 8.
    CurrentCamera = nullptr;
    EXPECT_EQ(LightVertex({0, 0, ONE}, grey), PackRgb888(39, 39, 39));
}

TEST_F(Lighting, UnlitMaterialComesBackUnchanged) {
    const Colour flat = Rgb(12, 34, 56, COLOUR_UNLIT);
    EXPECT_EQ(LightVertexFloat({0, 0, 1.0f}, flat, 3), MakeColour(12, 34, 56));
    EXPECT_EQ(LightVertexWorld({0, 0, ONE}, flat), MakeColour(12, 34, 56));
    EXPECT_EQ(LightVertexWorld({0, 0, -ONE}, flat), MakeColour(12, 34, 56));
}

TEST_F(Lighting, HighlightLobes) {
    camera_.highlight[0] = {0, 0, ONE};
    camera_.highlight[1] = {ONE, 0, 0};
    camera_.secondRgb[0] = camera_.secondRgb[1] = camera_.secondRgb[2] = 100;
    // First lobe straight on: ((1 x 1) >> 10 = 4194304) x 200 >> 16 = 12800; >> 9 = 25.
    EXPECT_EQ(HighlightVertex({0, 0, ONE}), MakeColour(25, 12, 6));
    // Second lobe: ((1 << 16) x 128 x 100) >> 16 = 12800 >> 9 = 25 for every channel.
    EXPECT_EQ(HighlightVertex({ONE, 0, 0}), MakeColour(25, 25, 25));
    // A lobe needs more than half: exactly 0.5 gives nothing.
    EXPECT_EQ(HighlightVertex({0, ONE / 2, ONE / 2}), MakeColour(0, 0, 0));

    // The highlight adds to the material's light without the material:
    // red (260 x 200 + 200 x 16) x 3 >> 10 = 161.
    EXPECT_EQ(LightVertexArgb({0, 0, ONE}, Rgb(200, 200, 200)), MakeColour(161, 98, 66));
}

namespace {

ColourConfig SampleSet() {
    ColourConfig set = {};
    std::strcpy(set.name, "Works Blue");
    for (int i = 0; i < 4; ++i) {
        set.first[i] = Rgb(10 + i, 50 + i, 160 - i);
        set.second[i] = Rgb(100, 20 + i, 30);
    }
    return set;
}

std::vector<uint8_t> ColourFileBytes(int version, const ColourConfig& set) {
    std::vector<uint8_t> bytes(8 + sizeof set);
    std::memcpy(bytes.data(), "VKRCFG", 6);
    bytes[6] = uint8_t(version >> 8);
    bytes[7] = uint8_t(version);
    std::memcpy(bytes.data() + 8, &set, sizeof set);
    return bytes;
}

}  // namespace

TEST(ColourSetFile, SavesTheExactLayoutAndLoadsItBack) {
    TempDir dir;
    std::string path = dir.file("XRA_works.col");
    ColourConfig set = SampleSet();
    ASSERT_EQ(set.Save(path.c_str()), 1);

    EXPECT_EQ(testutil::ReadBytes(path), ColourFileBytes(251, set));
    EXPECT_FALSE(plat::PathExists((path + ".tmp").c_str()));

    ColourConfig back;
    std::memset(&back, 0x55, sizeof back);
    ASSERT_EQ(back.Load(path.c_str()), 1);
    EXPECT_EQ(ColourConfig::Differs(back, set), 0);
    back.second[3].flags = 1;
    EXPECT_EQ(ColourConfig::Differs(back, set), 1);

    // A name of 16 or more characters keeps 15 and its terminator.
    std::memset(set.name, 'N', sizeof set.name);
    ASSERT_EQ(set.Save(path.c_str()), 1);
    ASSERT_EQ(back.Load(path.c_str()), 1);
    EXPECT_STREQ(back.name, "NNNNNNNNNNNNNNN");
}

TEST(ColourSetFile, ReadingClampsChannelsAndTerminatesTheName) {
    TempDir dir;
    std::string path = dir.file("raw.col");
    ColourConfig raw;
    std::memset(raw.name, 'x', sizeof raw.name);
    for (int i = 0; i < 4; ++i) {
        raw.first[i] = Rgb(0, 255, 9, 1);
        raw.second[i] = Rgb(161, 10, 160, 0x80);
    }
    // Version 250 is older and still read.
    ASSERT_TRUE(testutil::WriteBytes(path, ColourFileBytes(250, raw)));
    ColourConfig set;
    ASSERT_EQ(set.Load(path.c_str()), 1);
    EXPECT_EQ(std::string(set.name), std::string(15, 'x'));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::memcmp(&set.first[i], "\x0a\xa0\x0a\x00", 4), 0);
        EXPECT_EQ(std::memcmp(&set.second[i], "\xa0\x0a\xa0\x00", 4), 0);
    }
}

TEST(ColourSetFile, RefusedFilesChangeNothing) {
    TempDir dir;
    std::string path = dir.file("bad.col");
    const ColourConfig good = SampleSet();
    std::vector<uint8_t> full = ColourFileBytes(251, good);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool message;
    } cases[] = {
        {"later version", ColourFileBytes(252, good), false},
        {"wrong magic",
         [&] {
             auto b = full;
             b[3] = 'X';
             return b;
         }(),
         false},
        {"header only", {full.begin(), full.begin() + 8}, false},
        {"body cut short", {full.begin(), full.end() - 1}, true},
        {"name only", {full.begin(), full.begin() + 24}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testutil::WriteBytes(path, c.bytes));
        ClearShownMessages();
        ColourConfig set = {};
        std::strcpy(set.name, "kept");
        const ColourConfig before = set;
        EXPECT_EQ(set.Load(path.c_str()), 0);
        EXPECT_EQ(ColourConfig::Differs(set, before), 0);
        if (c.message) {
            EXPECT_EQ(std::string(LastShownMessage()), "File is too short : " + path);
        } else {
            EXPECT_EQ(ShownMessageCount(), 0);
        }
    }
    ColourConfig set = {};
    EXPECT_EQ(set.Load(dir.file("missing.col").c_str()), 0);
}

TEST(ColourSetFile, FailedSaveKeepsTheOldFile) {
    TempDir dir;
    std::string path = dir.file("keep.col");
    ColourConfig set = SampleSet();
    ASSERT_EQ(set.Save(path.c_str()), 1);
    std::vector<uint8_t> before = testutil::ReadBytes(path);
    // A folder where the temporary should go makes the save fail.
    ASSERT_TRUE(plat::MakeDirectory((path + ".tmp").c_str()));
    std::strcpy(set.name, "other");
    EXPECT_EQ(set.Save(path.c_str()), 0);
    EXPECT_EQ(testutil::ReadBytes(path), before);
    EXPECT_EQ(set.Save(dir.file("no/such/folder.col").c_str()), 0);
}
