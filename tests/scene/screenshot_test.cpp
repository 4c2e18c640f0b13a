#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/options.h"
#include "platform/files.h"
#include "platform/pictures.h"
#include "scene/screenshot.h"
#include "support/testutil.h"

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

// A 3 x 2 frame: top row red, green, blue; bottom row white, black, grey.
const uint32_t kFrame[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0x80808080u};

bool GrabFrame(int* w, int* h, const uint32_t** pixels) {
    *w = 3;
    *h = 2;
    *pixels = kFrame;
    return true;
}

}  // namespace

TEST(Screenshot, BmpHeaderRowsAndPadding) {
    testutil::TempDir dir;
    const std::string name = dir.file("shot.bmp");
    ASSERT_TRUE(WriteBmpFile(name.c_str(), 3, 2, kFrame));
    std::vector<uint8_t> b = testutil::ReadBytes(name);
    const uint32_t row = 12;  // 9 bytes padded to 12
    ASSERT_EQ(b.size(), 54u + 2 * row);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32(b, 2), 54u + 2 * row);  // file size
    EXPECT_EQ(U32(b, 6), 0u);             // reserved
    EXPECT_EQ(U32(b, 10), 54u);           // pixel offset
    EXPECT_EQ(U32(b, 14), 40u);           // information header size
    EXPECT_EQ(U32(b, 18), 3u);
    EXPECT_EQ(U32(b, 22), 2u);   // positive height: bottom row first
    EXPECT_EQ(U16(b, 26), 1u);   // planes
    EXPECT_EQ(U16(b, 28), 24u);  // bits per pixel
    EXPECT_EQ(U32(b, 30), 0u);   // no compression
    EXPECT_EQ(U32(b, 34), 2 * row);
    // Bottom row first, blue green red per pixel, then the padding.
    const std::vector<uint8_t> bottom = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0};
    const std::vector<uint8_t> top = {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.begin() + 54 + row), bottom);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54 + row, b.end()), top);

    EXPECT_FALSE(WriteBmpFile(name.c_str(), 0, 2, kFrame));
    EXPECT_FALSE(WriteBmpFile(name.c_str(), 3, -1, kFrame));
    EXPECT_EQ(testutil::ReadBytes(name).size(), 54u + 2 * row) << "a refused write leaves the file";
}

TEST(Screenshot, NumberedAndNamedFilesUnderTheShotsFolder) {
    Options.shotType = SHOT_TYPE_BMP;
    char saved[SCREENSHOT_NAME_CHARS + 8];
    ScreenshotFrameSource = nullptr;
    EXPECT_EQ(TakeScreenshot(SCREENSHOT_FILE, nullptr, saved), SCREENSHOT_FAILED) << "no frame";

    ScreenshotFrameSource = GrabFrame;
    ASSERT_EQ(TakeScreenshot(SCREENSHOT_FILE, nullptr, saved), SCREENSHOT_SAVED);
    const std::string firstName = saved;
    EXPECT_EQ(firstName.substr(0, 4), "vkr_");
    EXPECT_EQ(firstName.size(), 16u) << "vkr_ and 8 digits and .bmp";
    ASSERT_EQ(TakeScreenshot(SCREENSHOT_FILE, nullptr, saved), SCREENSHOT_SAVED);
    EXPECT_NE(firstName, saved) << "an existing shot is never overwritten";
    EXPECT_TRUE(plat::PathExists(("data/shots/" + firstName).c_str()));

    // The numbers go on from "Next Shot ", which the options file keeps,
    // and start again at 1 after the last.
    Options.nextShot = 41;
    ASSERT_EQ(TakeScreenshot(SCREENSHOT_FILE, nullptr, saved), SCREENSHOT_SAVED);
    EXPECT_STREQ(saved, "vkr_00000041.bmp");
    EXPECT_EQ(Options.nextShot, 42);
    Options.nextShot = 99999999;
    ASSERT_EQ(TakeScreenshot(SCREENSHOT_FILE, nullptr, saved), SCREENSHOT_SAVED);
    EXPECT_STREQ(saved, "vkr_99999999.bmp");
    EXPECT_EQ(Options.nextShot, 1);
    Options.nextShot = 41;  // taken: the next free one
    ASSERT_EQ(TakeScreenshot(SCREENSHOT_FILE, nullptr, saved), SCREENSHOT_SAVED);
    EXPECT_STREQ(saved, "vkr_00000042.bmp");

    ASSERT_EQ(TakeScreenshot(SCREENSHOT_FILE, "lap_3", saved), SCREENSHOT_SAVED);
    EXPECT_STREQ(saved, "lap_3.bmp");
    EXPECT_EQ(testutil::ReadBytes("data/shots/lap_3.bmp").size(), 54u + 24u);

    for (const char* bad :
         {"../escape", "a/b", "a\\b", ".hidden", "c:x", "a_name_that_is_far_too_long_for_a_shot"}) {
        EXPECT_EQ(TakeScreenshot(SCREENSHOT_FILE, bad, saved), SCREENSHOT_FAILED) << bad;
        EXPECT_STREQ(saved, "");
    }
    EXPECT_FALSE(plat::PathExists("data/escape.bmp"));
    EXPECT_EQ(TakeScreenshot(SCREENSHOT_CLIPBOARD, nullptr, saved), SCREENSHOT_FAILED);

    // Each attempt is reported with its result and file name.
    static int reported = -1;
    static std::string reportedName;
    ScreenshotReport = [](int result, const char* file) {
        reported = result;
        reportedName = file;
    };
    TakeScreenshot(SCREENSHOT_FILE, "for_client", saved);
    EXPECT_EQ(reported, SCREENSHOT_SAVED);
    EXPECT_EQ(reportedName, "for_client.bmp");
    TakeScreenshot(SCREENSHOT_FILE, "../x", saved);
    EXPECT_EQ(reported, SCREENSHOT_FAILED);
    EXPECT_EQ(reportedName, "");
    ScreenshotReport = nullptr;
    ScreenshotFrameSource = nullptr;
}

// The shot type picks the file kind; PNG keeps every pixel, JPEG is close,
// and both read back through the picture readers the textures use.
TEST(Screenshot, ShotTypeSavesPngAndJpegThatReadBack) {
    // A 32 x 16 frame, left half red, right half blue, each a whole JPEG
    // block wide so that its colours stay apart.
    static uint32_t frame[32 * 16];
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) frame[y * 32 + x] = x < 16 ? 0xFFE02010u : 0xFF1030D0u;
    ScreenshotFrameSource = [](int* w, int* h, const uint32_t** p) {
        *w = 32;
        *h = 16;
        *p = frame;
        return true;
    };
    struct Case {
        int type;
        const char* file;
        int tolerance;
    } cases[] = {{SHOT_TYPE_PNG, "data/shots/shot_png.png", 0}, {SHOT_TYPE_JPG, "data/shots/shot_jpg.jpg", 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Options.shotType = c.type;
        char saved[SCREENSHOT_NAME_CHARS + 8];
        const std::string name = std::string(c.file).substr(11, 8);
        ASSERT_EQ(TakeScreenshot(SCREENSHOT_FILE, name.c_str(), saved), SCREENSHOT_SAVED);
        EXPECT_EQ(std::string("data/shots/") + saved, c.file);
        plat::Picture back;
        char error[plat::PICTURE_ERROR_BYTES] = "";
        ASSERT_TRUE(plat::ReadPictureFile(c.file, &back, error)) << error;
        ASSERT_EQ(back.width, 32);
        ASSERT_EQ(back.height, 16);
        for (int i : {0, 3 * 32 + 2, 15 * 32 + 10, 28, 4 * 32 + 22, 15 * 32 + 31}) {
            for (int shift : {0, 8, 16}) {
                const int want = int((frame[i] >> shift) & 0xFF), got = int((back.pixels[i] >> shift) & 0xFF);
                EXPECT_LE(std::abs(want - got), c.tolerance) << "pixel " << i << " channel " << shift;
            }
        }
    }
    // A type outside the three saves JPEG.
    Options.shotType = 7;
    EXPECT_EQ(ScreenshotFileType(), SHOT_TYPE_JPG);
    Options = OptionValues{};
    ScreenshotFrameSource = nullptr;
}
