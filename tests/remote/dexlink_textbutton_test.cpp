// A program's text-entry button on the headless interface: clicking it opens
// the text dialog with the button's caption and text, and what the user
// types goes back to the program.
#include <gtest/gtest.h>

#include <string>

#include "dexlink_fixture.h"
#include "shell/textdialog.h"
#include "shell/ui_fixture.h"

namespace {

using dlc::Packet;

class DexlinkTextButton : public UiTest, public dlfix::Link {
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

TEST_F(DexlinkTextButton, TheTypedTextGoesToTheButtonsProgram) {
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

}  // namespace
