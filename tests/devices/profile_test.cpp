#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "devices/controls.h"
#include "platform/files.h"
#include "shell/messages.h"
#include "support/testutil.h"

namespace {

class ProfileFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::MakeDirectory("data"));
        ASSERT_TRUE(plat::MakeDirectory("data/misc"));
        SetDefaultControls();
    }
    static std::string Path(const char* name, const char* ext) {
        return std::string("data/misc/") + name + ext;
    }
};

}  // namespace

TEST_F(ProfileFiles, ControllerProfileRoundTrip) {
    Controls.wheelTurn = 540.0f;
    Controls.pedalInput = 1;
    Controls.clutchInput = 0;
    Controls.mouseXScale = 20;
    Controls.removeDeadzones = 1;
    ASSERT_TRUE(AssignAxis(AF_CLUTCH, 12));
    Controls.axes[AF_CLUTCH].invert = 1;
    Controls.axes[AF_CLUTCH].minimum = -2000;
    Controls.axes[AF_CLUTCH].maximum = 1999;
    ASSERT_TRUE(AssignControllerButton(CF_CTRL_F1 + 11, 479));
    ASSERT_TRUE(AssignKey(CF_ALT_F1, 261));
    ControllerProfile saved = Controls;
    ASSERT_TRUE(SaveControls("round"));
    EXPECT_EQ(testutil::ReadBytes(Path("round", ".con")).size(), 8u + 344u);

    SetDefaultControls();
    ASSERT_TRUE(LoadControls("round"));
    EXPECT_EQ(std::memcmp(&saved, &Controls, sizeof Controls), 0);

    // A file that moves a fixed key (Escape at function 22, pair offset
    // 108 + 22 x 4 + 2) loads with the fixed key kept.
    std::vector<uint8_t> bytes = testutil::ReadBytes(Path("round", ".con"));
    bytes[108 + 22 * 4 + 2] = 'Q';
    bytes[108 + 22 * 4 + 3] = 0;
    ASSERT_TRUE(testutil::WriteBytes(Path("round", ".con"), bytes));
    ASSERT_TRUE(LoadControls("round"));
    EXPECT_EQ(Controls.buttons[CF_ESCAPE].key, 27);
}

TEST_F(ProfileFiles, CorruptProfileIsRefusedAndChangesNothing) {
    ASSERT_TRUE(SaveControls("bad"));
    const std::vector<uint8_t> good = testutil::ReadBytes(Path("bad", ".con"));
    // Offsets: settings bytes from 8 (wheel turn 8..11, pedal input 12, mouse
    // scales 15 and 16), axis functions from 20 (8 bytes each), button pairs from 108.
    auto put16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    const Case kCases[] = {
        {"pedal input 3", [](std::vector<uint8_t>& b) { b[12] = 3; }},
        {"mouse scale 0", [](std::vector<uint8_t>& b) { b[15] = 0; }},
        {"axis beyond the controllers", [&](std::vector<uint8_t>& b) { put16(b, 20, 40); }},
        {"range minimum not below maximum", [&](std::vector<uint8_t>& b) { put16(b, 24, 1000); }},
        {"button beyond the states", [&](std::vector<uint8_t>& b) { put16(b, 108, 480); }},
        {"key beyond the key codes", [&](std::vector<uint8_t>& b) { put16(b, 110, 262); }},
        {"wheel turn not a number", [&](std::vector<uint8_t>& b) { put16(b, 8, 0), put16(b, 10, 0x7FC0); }},
        {"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() - 2); }},
        {"trailing bytes", [](std::vector<uint8_t>& b) { b.resize(b.size() + 4); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        c.spoil(bad);
        ASSERT_TRUE(testutil::WriteBytes(Path("bad", ".con"), bad));
        SetDefaultControls();
        Controls.wheelTurn = 123.0f;
        ControllerProfile before = Controls;
        ClearShownMessages();
        EXPECT_FALSE(LoadControls("bad"));
        EXPECT_EQ(std::memcmp(&before, &Controls, sizeof Controls), 0);
        EXPECT_STREQ(LastShownMessage(), "File is corrupted : data/misc/bad.con");
    }
    // A file of another format and a missing file.
    ASSERT_TRUE(testutil::WriteText(Path("bad", ".con"), "VKRCFG\x00\x01 settings"));
    EXPECT_FALSE(LoadControls("bad"));
    ClearShownMessages();
    EXPECT_FALSE(LoadControls("nobody"));
    EXPECT_EQ(ShownMessageCount(), 0);  // no profile yet is not an error
}

TEST_F(ProfileFiles, KeyboardSteeringRoundTripAndBadValues) {
    KbSteering.keyboardSteer = 1;
    KbSteering.steerRate = 0.75f;
    KbSteering.fastMul = 3.0f;
    ASSERT_TRUE(AssignKey(CF_STEER_LEFT, 'J'));
    ASSERT_TRUE(AssignKey(CF_STEER_RIGHT, 'L'));  // was the speed limiter's
    ASSERT_EQ(SaveKbsFile("kb"), 1);
    KeyboardSteering saved = KbSteering;

    ASSERT_TRUE(AssignKey(CF_STEER_LEFT, -1));
    KbSteering.steerRate = 0.1f;
    ASSERT_EQ(LoadKbsFile("kb"), 1);
    EXPECT_EQ(std::memcmp(&saved, &KbSteering, sizeof KbSteering), 0);
    EXPECT_EQ(Controls.buttons[CF_STEER_LEFT].key, 'J');

    std::vector<uint8_t> bytes = testutil::ReadBytes(Path("kb", ".kbs"));
    ASSERT_EQ(bytes.size(), 8u + 40u);
    bytes[8 + 4 + 8 + 3] = 0x41;  // fast multiplier 8.0 and more
    ASSERT_TRUE(testutil::WriteBytes(Path("kb", ".kbs"), bytes));
    EXPECT_EQ(LoadKbsFile("kb"), 0);
    EXPECT_EQ(std::memcmp(&saved, &KbSteering, sizeof KbSteering), 0);
    EXPECT_EQ(LoadKbsFile("missing"), 0);
}
