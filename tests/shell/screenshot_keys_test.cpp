// The screenshot keys: Ctrl+S saves the frame that is drawn at the end of
// that frame into data/shots by "Shot Type ", Ctrl+P asks for the
// clipboard, which this program does not offer; a frame that is not drawn
// keeps the request; the user is told what happened.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/options.h"
#include "scene/screenshot.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/window.h"
#include "ui_fixture.h"

namespace {

namespace fs = std::filesystem;

// A 3 x 2 picture as the device's presented frame.
const uint32_t kPixels[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF808080u};
int g_grabs = 0;
bool Grab(int* w, int* h, const uint32_t** p) {
    ++g_grabs;
    *w = 3, *h = 2, *p = kPixels;
    return true;
}

class ScreenshotKeys : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        saved = ScreenshotFrameSource;
        ScreenshotFrameSource = Grab;
        g_grabs = 0;
        std::error_code ec;
        fs::remove_all("data/shots", ec);
    }
    void TearDown() override {
        ScreenshotFrameSource = saved;
        UiTest::TearDown();
    }
    std::string LastMessage() const { return MessageCount ? MessageLines[MessageCount - 1].text : ""; }
    std::vector<std::string> Shots() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator("data/shots", ec))
            names.push_back(e.path().filename().string());
        return names;
    }
    FrameGrabFunction saved = nullptr;
};

TEST_F(ScreenshotKeys, CtrlSSavesTheDrawnFrameByShotTypeAndCtrlPSaysTheClipboardIsNotOffered) {
    Options.shotType = SHOT_TYPE_BMP;
    InjectKey(1, 0, 0, 'S');
    EXPECT_EQ(PendingScreenshotKind(), SCREENSHOT_KIND_FILE);
    EXPECT_TRUE(Shots().empty()) << "taken at the end of the frame, not at the key";
    ui.Frame();
    EXPECT_EQ(PendingScreenshotKind(), 0);
    ASSERT_EQ(Shots().size(), 1u);
    const std::string name = Shots()[0];
    EXPECT_EQ(name.rfind("vkr_", 0), 0u);
    EXPECT_EQ(name.size(), 16u) << name;
    EXPECT_EQ(name.substr(12), ".bmp");
    EXPECT_EQ(LastMessage(), "Screenshot saved : " + name);
    EXPECT_EQ(fs::file_size("data/shots/" + name), 54u + 2 * 12);  // 3 pixels a row, padded to 12 bytes

    // A frame that is not drawn keeps the request for the next one.
    Options.shotType = SHOT_TYPE_PNG;
    InjectKey(1, 0, 0, 'S');
    WindowMinimised = 1;
    ui.Frame();
    EXPECT_EQ(PendingScreenshotKind(), SCREENSHOT_KIND_FILE);
    WindowMinimised = 0;
    ui.Frame();
    EXPECT_EQ(PendingScreenshotKind(), 0);
    EXPECT_EQ(Shots().size(), 2u);
    EXPECT_EQ(g_grabs, 2);

    InjectKey(1, 0, 0, 'P');
    EXPECT_EQ(PendingScreenshotKind(), SCREENSHOT_KIND_CLIPBOARD);
    ui.Frame();
    EXPECT_EQ(LastMessage(), "Screenshots cannot be copied to the clipboard here");
    EXPECT_EQ(Shots().size(), 2u);

    // Without a picture of the frame (the headless device keeps none).
    ScreenshotFrameSource = nullptr;
    InjectKey(1, 0, 0, 'S');
    ui.Frame();
    EXPECT_EQ(LastMessage(), "Screenshot could not be saved");
}

}  // namespace
