// The display mode choice and its fallbacks, mode switches and their
// refusals, the back buffer's packing, and the recovery from a lost device
// against a device that fails a given number of times on the test clock.
#include <gtest/gtest.h>

#include <string>

#include "base/colour.h"
#include "base/debuglog.h"
#include "base/options.h"
#include "engine/device.h"
#include "platform/clock.h"
#include "shell/display.h"
#include "shell/messagelist.h"
#include "shell/services.h"
#include "shell/window.h"
#include "support/fakegraphics.h"
#include "support/testutil.h"
#include "ui_fixture.h"

namespace {

using plat::GfxMode;
constexpr uint32_t X888 = plat::GFX_FORMAT_X8R8G8B8, R565 = plat::GFX_FORMAT_R5G6B5;

class GraphicsModes : public FakeDeviceUiTest {
protected:
    void SetUp() override {
        FakeDeviceUiTest::SetUp();
        ResetLog();
    }
    void TearDown() override { ResetDisplayState(); }
    std::string LogText() { return testutil::ReadText("deb.log"); }
};

TEST_F(GraphicsModes, TheSavedModeFallsBackToTheDesktopAndThenToTheListsFallback) {
    struct Case {
        std::vector<GfxMode> modes;
        GfxMode desktop;
        int32_t saved[4];
        int index, desktopKey;
        int width, height;
    };
    const std::vector<GfxMode> common = {{640, 480, 60, 0, X888}, {1024, 768, 60, 0, R565}, {1024, 768, 60, 0, X888},
                                         {1600, 900, 75, 0, X888}};
    const Case cases[] = {
        // Offered: kept.
        {common, {1024, 768, 60, 0, X888}, {0, 75, 1600, 900}, 3, 2, 1600, 900},
        // Not offered (another refresh rate): the desktop mode.
        {common, {1024, 768, 60, 0, X888}, {0, 85, 1600, 900}, 2, 2, 1024, 768},
        // The 16-bit flag counts: the 565 mode is another mode.
        {common, {1024, 768, 60, 0, X888}, {1, 60, 1024, 768}, 1, 2, 1024, 768},
        // Neither the saved nor the desktop mode: the last 640 x 480 or 1024 x 768.
        {common, {1920, 1080, 60, 0, X888}, {0, 0, 0, 0}, 2, 2, 1024, 768},
        // No such mode in the list: the first mode.
        {{{800, 600, 60, 0, X888}, {1280, 720, 60, 0, X888}}, {1920, 1080, 60, 0, X888}, {0, 60, 999, 0}, 0, 0, 800, 600},
    };
    for (const Case& c : cases) {
        fake.modes = c.modes;
        fake.desktop = c.desktop;
        ASSERT_EQ(VKRE::PreInit(2, 0), VKRE_OK);
        for (int i = 0; i < 4; ++i) Options.screenInfo[i] = c.saved[i];
        ChooseDisplayMode();
        EXPECT_EQ(DisplayModeIndex, c.index) << c.saved[2];
        EXPECT_EQ(KeyModeIndex[1], c.desktopKey) << c.saved[2];
        EXPECT_EQ(ClientWidth, c.width);
        EXPECT_EQ(ClientHeight, c.height);
        EXPECT_EQ(Options.screenInfo[2], c.width);
    }
    // The Shift+F9 mode that is not offered takes the fallback too.
    EXPECT_EQ(KeyModeIndex[0], 0);
    EXPECT_EQ(Options.shiftF9[2], 800);
}

TEST_F(GraphicsModes, ABackBufferFormatChoosesItsPacking) {
    struct Case {
        uint32_t format;
        const char* name;
        int bits;
        uint32_t white;
    };
    const Case cases[] = {{plat::GFX_FORMAT_A8R8G8B8, "A888", 32, 0xFFFFFFu},
                          {plat::GFX_FORMAT_X8R8G8B8, "X888", 32, 0xFFFFFFu},
                          {plat::GFX_FORMAT_R5G6B5, "565", 16, 0xFFFFu},
                          {plat::GFX_FORMAT_X1R5G5B5, "X555", 16, 0x7FFFu}};
    for (const Case& c : cases) {
        EXPECT_STREQ(ChooseBackBufferFormat(c.format), c.name);
        EXPECT_EQ(BackBufferBits, c.bits);
        EXPECT_EQ(PixelPacker(255, 255, 255) & 0xFFFFFFu, c.white) << c.name;
    }
    // An unknown format keeps the packing it had.
    EXPECT_STREQ(ChooseBackBufferFormat(plat::GFX_FORMAT_DXT1), "unknown");
    EXPECT_EQ(BackBufferBits, 16);
    EXPECT_EQ(PixelPacker(255, 255, 255) & 0xFFFFFFu, 0x7FFFu);
    ChooseBackBufferFormat(plat::GFX_FORMAT_X8R8G8B8);
}

TEST_F(GraphicsModes, FullScreenAndBackToAWindowThroughTheMainLoop) {
    ASSERT_EQ(VKRE::PreInit(2, 0), VKRE_OK);
    ChooseDisplayMode();
    // The headless adapter's 1280 x 720 mode of 32 bits.
    int mode = -1;
    for (int i = 0; i < AdapterTable.adapters[0].modeCount; ++i)
        if (AdapterTable.adapters[0].modes[i].width == 1280 && AdapterTable.adapters[0].modes[i].height == 720 &&
            !AdapterTable.adapters[0].modes[i].is16Bit)
            mode = i;
    ASSERT_GE(mode, 0);
    PendingDisplay.fullscreenMode = mode;
    ui.Frame();
    EXPECT_EQ(Options.startWindowed, 0);
    EXPECT_EQ(AdapterTable.width, 1280);
    EXPECT_EQ(ClientWidth, 1280);
    EXPECT_EQ(Options.screenInfo[3], 720);
    PendingDisplay.goWindowed = true;
    ui.Frame();
    EXPECT_EQ(Options.startWindowed, 1);
    EXPECT_TRUE(AdapterTable.windowed);
    // On a secondary adapter a window is refused, and nothing changes.
    fake.Inner().SetAdapterCount(2);
    ASSERT_EQ(VKRE::PreInit(2, 1), VKRE_OK);
    Options.startWindowed = 0;
    EXPECT_EQ(GoWindowed(), 0);
    EXPECT_STREQ(MessageLines[MessageCount - 1].text, "Can't go to window - not using the primary adapter");
    EXPECT_EQ(Options.startWindowed, 0);
    fake.Inner().SetAdapterCount(1);
}

TEST_F(GraphicsModes, ADeviceBackAtTheThirdAttemptIsInUseAfterTwoWaitsOfASecond) {
    fake.Inner().FailPresents(1);
    ui.Frame();  // the present fails
    ASSERT_TRUE(DeviceErrorFlag());
    fake.failCreates = 2;
    const uint32_t start = plat::TimeMs();
    uint32_t recovering = 0;
    for (int i = 0; i < 200 && DeviceErrorFlag(); ++i) {
        const uint32_t before = plat::TimeMs();
        ui.Frame();
        if (!DeviceErrorFlag()) recovering = plat::TimeMs() - before;
    }
    ASSERT_FALSE(DeviceErrorFlag());
    EXPECT_TRUE(DeviceUsable());
    // The check waited its second; the frame that recovered slept 1 + 1 s.
    EXPECT_GE(plat::TimeMs() - start, 3000u);
    EXPECT_GE(recovering, 2000u);
    EXPECT_LT(recovering, 2200u);
    EXPECT_EQ(fake.probes, 1);
    const std::string log = LogText();
    EXPECT_NE(log.find("Attempting recovery from : D3DERR_DEVICENOTRESET"), std::string::npos) << log;
    EXPECT_NE(log.find("VKRE::Init failed (2)"), std::string::npos);
    EXPECT_EQ(log.find("VKRE::Init failed (3)"), std::string::npos);
    EXPECT_NE(log.find("Recovered from D3D device error"), std::string::npos);
    EXPECT_STREQ(MessageLines[MessageCount - 1].text, "^3Recovered from D3D device error");
    // The program goes on drawing.
    const uint32_t presents = PresentCount;
    ui.Frame();
    EXPECT_EQ(PresentCount, presents + 1);
}

TEST_F(GraphicsModes, TheProgramEndsAfterTwentyFailedChecksOrTenFailedAttempts) {
    struct Case {
        int failProbes, failCreates;
        const char* end;
    };
    const Case cases[] = {{100, 0, "Recovery check failed 20 times : END"}, {0, 100, "Recovery failed 10 times : END"}};
    for (const Case& c : cases) {
        ResetLog();
        CloseAllScreens = 0;
        QuitFlag = 0;
        StartScreen();
        fake.failProbes = c.failProbes;
        fake.failCreates = c.failCreates;
        fake.probeError = plat::GFX_PROBE_OUT_OF_VIDEO_MEMORY;
        fake.Inner().FailPresents(1);
        ui.Frame();
        for (int i = 0; i < 2000 && !CloseAllScreens; ++i) ui.Frame();
        EXPECT_EQ(CloseAllScreens, 1) << c.end;
        const std::string log = LogText();
        EXPECT_NE(log.find(c.end), std::string::npos) << log;
        if (c.failProbes) {
            EXPECT_NE(log.find("Direct3DCreate9Ex failed : D3DERR_OUTOFVIDEOMEMORY (19)"), std::string::npos);
        }
        // Make the device again for the next case.
        fake.failProbes = fake.failCreates = 0;
        ReleaseGraphics();
        ASSERT_EQ(VKRE::PreInit(2, 0), VKRE_OK);
        ASSERT_TRUE(InitGraphics());
    }
    CloseAllScreens = 0;
}

}  // namespace
