// What a program asks of the interface, on the headless interface: a
// text-entry button opens the text dialog with the button's caption and
// text, and what the user types goes back to the program; a screenshot is
// taken from the next drawn frame under the program's name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/options.h"
#include "dexlink_fixture.h"
#include "scene/screenshot.h"
#include "shell/textdialog.h"
#include "shell/ui_fixture.h"

namespace {

using dlc::Packet;

class DexlinkInterface : public UiTest, public dlfix::Link {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(Open());
        Dexlink::DeleteLocalButtons();
    }
    void TearDown() override {
        Dexlink::DeleteLocalButtons();
        Shut();
        UiTest::TearDown();
    }
};

TEST_F(DexlinkInterface, TheTypedTextOfATextButtonGoesToItsProgram) {
    dlc::Client c;
    dlc::Init init;
    init.name = "pitwall";
    init.flags = dlc::DLF_LOCAL;
    const int slot = Connect(c, init);
    ASSERT_GE(slot, 0);
    // Caption "Pit call", text "box", at most 20 characters, starting with
    // the button's text.
    std::vector<uint8_t> button =
        dlc::ButtonPacket(5, 0, 7, 0, 0x08, 40, 40, 30, 8, std::string("\0Pit call\0box", 13));
    button[7] = 0x80 | 20;
    ASSERT_TRUE(c.SendRaw(button));
    ASSERT_TRUE(Ping(c, 1));
    Show([](ScreenProcess* p) { Dexlink::PutButtons(p, true); });
    ASSERT_TRUE(testutil::ClickButton("box"));
    ui.Frame();
    ASSERT_NE(Owner()->child, nullptr) << "the text dialog is open";
    testutil::FrameText text;
    ui.Frame();
    EXPECT_TRUE(text.Has("Pit call"));
    testutil::TypeChars(" now\r");
    Packet typed;
    ASSERT_TRUE(ExpectType(c, 47, &typed));
    EXPECT_EQ(typed.Size(), 104);
    EXPECT_EQ(typed.ReqI(), 5);
    EXPECT_EQ(typed.U8(4), 7);
    EXPECT_EQ(typed.U8(5), 0x08 | slot) << "a local button of the program's slot";
    EXPECT_EQ(typed.U8(6), 0x80 | 20);
    EXPECT_EQ(typed.Text(8, 96), "box now");
}

// A screenshot asked by a program: saved under its name from the next drawn
// frame and answered with the file name, or refused with its error code.
TEST_F(DexlinkInterface, AScreenshotIsSavedUnderItsNameOrRefusedWithItsCode) {
    dlc::Client c;
    ASSERT_GE(Connect(c), 0);
    auto request = [](uint8_t reqI, const std::string& name) {
        std::vector<uint8_t> p(40, 0);
        p[0] = 40;
        p[1] = 49;  // DL_SSH
        p[2] = reqI;
        std::memcpy(p.data() + 8, name.data(), name.size() < 31 ? name.size() : 31);
        return p;
    };
    auto answer = [&](uint8_t reqI, Packet* out) {
        return Expect(
            c, [reqI](const Packet& p) { return p.Type() == 49 && p.ReqI() == reqI; }, out);
    };
    // A 3 x 2 frame: left column red, the rest blue.
    static const uint32_t kPixels[6] = {0xFFFF0000, 0xFF0000FF, 0xFF0000FF,
                                        0xFFFF0000, 0xFF0000FF, 0xFF0000FF};
    const FrameGrabFunction before = ScreenshotFrameSource;
    const int type = Options.shotType;
    Options.shotType = SHOT_TYPE_BMP;
    ScreenshotFrameSource = [](int* w, int* h, const uint32_t** pixels) {
        *w = 3;
        *h = 2;
        *pixels = kPixels;
        return true;
    };
    Packet a;
    ASSERT_TRUE(c.SendRaw(request(2, "lap_one")));
    ASSERT_TRUE(Ping(c, 1));
    ui.Frame();
    ASSERT_TRUE(answer(2, &a));
    EXPECT_EQ(a.Size(), 40);
    EXPECT_EQ(a.U8(3), 0);
    EXPECT_EQ(a.Text(8, 32), "lap_one.bmp");
    const std::vector<uint8_t> file = testutil::ReadBytes("data/shots/lap_one.bmp");
    ASSERT_EQ(file.size(), size_t(54 + 2 * 12));
    EXPECT_EQ(file[54 + 12 + 2], 0xFF) << "the top row's left pixel is red";
    // Refused at once: spare bytes set, a name with a folder, a name that
    // does not end in its field.
    std::vector<uint8_t> spare = request(3, "x");
    spare[5] = 1;
    std::vector<uint8_t> unended = request(3, "");
    std::memset(unended.data() + 8, 'a', 32);
    for (const std::vector<uint8_t>& bad : {spare, request(3, "../up"), unended}) {
        c.inbox.clear();
        ASSERT_TRUE(c.SendRaw(bad));
        ASSERT_TRUE(answer(3, &a));
        EXPECT_EQ(a.U8(3), 2);
    }
    // No frame to save.
    ScreenshotFrameSource = nullptr;
    ASSERT_TRUE(c.SendRaw(request(4, "")));
    ASSERT_TRUE(Ping(c, 2));
    ui.Frame();
    ASSERT_TRUE(answer(4, &a));
    EXPECT_EQ(a.U8(3), 3);
    EXPECT_EQ(a.Text(8, 32), "");
    ScreenshotFrameSource = before;
    Options.shotType = type;
}

}  // namespace
