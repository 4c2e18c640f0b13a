// The interface colours file: what a written file holds and how hostile or
// odd files are read.
#include <gtest/gtest.h>

#include <string>

#include "base/colour.h"
#include "shell/uicolours.h"
#include "support/testutil.h"

namespace {

class UiColours : public ::testing::Test {
protected:
    void TearDown() override { LoadInterfaceColours(dir.file("none.txt").c_str()); }
    InterfaceColoursRecord Read(const std::string& text) {
        testutil::WriteText(dir.file("interface_cfg.txt"), text);
        LoadInterfaceColours(dir.file("interface_cfg.txt").c_str());
        return InterfaceColours;
    }
    testutil::TempDir dir;
};

bool Same(const Colour& c, int r, int g, int b) { return c.r == r && c.g == g && c.b == b && c.flags == 0; }

TEST_F(UiColours, WritingTheDefaultsGivesTwentyFourLinesThatReadBackTheSame) {
    LoadInterfaceColours(dir.file("missing.txt").c_str());  // all defaults, no message
    ASSERT_TRUE(SaveInterfaceColours(dir.file("out.txt").c_str()));
    const std::string text = testutil::ReadText(dir.file("out.txt"));
    int lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, INTERFACE_SETTINGS);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Big Opacity 0.30");
    EXPECT_NE(text.find("\nButton Col 200 200 200\n"), std::string::npos);
    EXPECT_NE(text.find("\nCar Lap Behind 208 96 0\n"), std::string::npos);
    // Changed values survive a round trip.
    InterfaceColours.buttonOpacity = 0.75f;
    SetColour(InterfaceColours.ownCar, 1, 2, 3);
    ASSERT_TRUE(SaveInterfaceColours(dir.file("out.txt").c_str()));
    LoadInterfaceColours(dir.file("out.txt").c_str());
    EXPECT_FLOAT_EQ(InterfaceColours.buttonOpacity, 0.75f);
    EXPECT_TRUE(Same(InterfaceColours.ownCar, 1, 2, 3));
    EXPECT_EQ(ButtonAlpha, 191u << 24);  // the derived word follows
}

TEST_F(UiColours, HostileValuesAreClampedAndOddFilesKeepTheDefaults) {
    struct Case {
        const char* file;
        bool (*check)(const InterfaceColoursRecord&);
    };
    static const std::string kLong(5000, 'x');
    const Case cases[] = {
        {"Button Opacity 1.5",
         [](const InterfaceColoursRecord& c) { return c.buttonOpacity == 1.0f && c.bigOpacity == 0.3f; }},
        {"Map Dark Opacity 0.1", [](const InterfaceColoursRecord& c) { return c.mapDarkOpacity == 0.2f; }},
        {"Big Opacity nan", [](const InterfaceColoursRecord& c) { return c.bigOpacity == 0.0f; }},
        {"Big Opacity -7e30", [](const InterfaceColoursRecord& c) { return c.bigOpacity == 0.0f; }},
        {"Button Col 300 -1 99999999999999999999",
         [](const InterfaceColoursRecord& c) { return Same(c.buttonCol, 44, 255, 0); }},
        // Two keys on one line, and a key given twice: the later wins.
        {"Own Car 1 2 3 Car Ahead 4 5 6\nOwn Car 7 8 9",
         [](const InterfaceColoursRecord& c) { return Same(c.ownCar, 7, 8, 9) && Same(c.carAhead, 4, 5, 6); }},
        // A colour key without three numbers keeps its colour.
        {"Title Grey 1 2 oops", [](const InterfaceColoursRecord& c) { return Same(c.titleGrey, 218, 255, 87); }},
        {"Button Opacity", [](const InterfaceColoursRecord& c) { return c.buttonOpacity == 0.4f; }},
        // Keys must match exactly, case and trailing space included.
        {"button col 1 1 1\nButton Col2 2 2", [](const InterfaceColoursRecord& c) { return Same(c.buttonCol, 200, 200, 200); }},
        {kLong.c_str(), [](const InterfaceColoursRecord& c) { return c.buttonOpacity == 0.4f; }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.check(Read(c.file))) << c.file;
}

}  // namespace
