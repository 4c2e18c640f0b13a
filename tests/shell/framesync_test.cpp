// Frame sync over the event queries, the clearing of menu frames, the menu
// background and the frame-time graph.
#include <gtest/gtest.h>

#include <vector>

#include "base/colour.h"
#include "base/options.h"
#include "base/view.h"
#include "engine/batch.h"
#include "engine/texture.h"
#include "shell/framesync.h"
#include "shell/mainloop.h"
#include "shell/process.h"
#include "shell/services.h"
#include "support/fakegraphics.h"
#include "ui_fixture.h"

namespace {

using FrameSync = FakeDeviceUiTest;

TEST_F(FrameSync, TheWaitPollsTheQueryOfTheBufferedFramesBefore) {
    for (int buffered = 0; buffered <= 2; ++buffered) {
        Options.bufferedFrames = buffered;
        fake.issued.clear();
        fake.polled.clear();
        ui.Frame(6);
        ASSERT_EQ(fake.issued.size(), 6u);
        // The sixth frame waited before its own present: for the query of
        // the last present (0), the one before it (1), or three presents
        // earlier (2).
        ASSERT_FALSE(fake.polled.empty());
        EXPECT_EQ(fake.polled.back(), fake.issued[4 - buffered]) << buffered;
    }
}

TEST_F(FrameSync, ABusyQueryCostsItsPollsUpToAHundred) {
    Options.bufferedFrames = 0;
    struct Case {
        int busy;
        uint8_t waitMs;
    };
    for (const Case& c : {Case{5, 5}, Case{500, 100}}) {
        fake.queryBusyPolls = c.busy;
        ui.Frame(2);  // the second frame waits for the first's query
        ui.Frame();   // and its timing is history now
        EXPECT_EQ(FrameTimingHistory[FRAME_TIMING_HISTORY - 1].gpuWaitMs, c.waitMs) << c.busy;
    }
    fake.queryBusyPolls = 0;
}

TEST_F(FrameSync, MenuFramesAreClearedByTheScreenMode) {
    static Camera camera = {};
    camera.clearColour = Colour{10, 20, 30, 0};
    CurrentCamera = &camera;
    struct Case {
        uint32_t mode;
        int clears;
        uint32_t colour;
    };
    const Case cases[] = {{0, 1, PackRgb888(0, 0, 0)}, {3, 1, PackRgb888(10, 20, 30)}, {2, 0, 0}};
    for (const Case& c : cases) {
        PushScreenMode(c.mode);
        fake.clears.clear();
        ui.Frame();
        ASSERT_EQ(static_cast<int>(fake.clears.size()), c.clears) << c.mode;
        if (c.clears) {
            EXPECT_EQ(fake.clears[0] & 0xFFFFFFu, c.colour) << c.mode;
        }
        PopScreenMode();
    }
    CurrentCamera = nullptr;
}

TEST_F(FrameSync, TheBackgroundFillsTheInterfaceAndKeepsThePicturesProportions) {
    uint32_t pixels[16 * 16];
    for (uint32_t& p : pixels) p = 0xFF336699u;
    TextureHandle* picture = TextTextureFromMemory("garage", pixels, 16);
    ASSERT_NE(picture, nullptr);
    ui.Frame();  // the interface metrics of the 1024 x 768 window
    UseGaragePicture = true;
    FrameBegun = true;  // as in a frame that has begun drawing
    ClearInterfaceList();
    DrawMenuBackground();
    ASSERT_EQ(InterfaceDrawList.groupCount, 1);
    const InterfaceVertex* v = &InterfaceDrawList.vertices[InterfaceDrawList.groups[0].firstVertex];
    EXPECT_FLOAT_EQ(v[0].x, -1.0f);
    EXPECT_FLOAT_EQ(v[2].x, 1.0f);
    // 1024 x 768: a quarter of the picture's height is cut away.
    EXPECT_FLOAT_EQ(v[0].v, 0.125f);
    EXPECT_FLOAT_EQ(v[2].v, 0.875f);
    EXPECT_FLOAT_EQ(v[0].u, 1.0f / 2048.0f);
    EXPECT_STREQ(LoadedBackgroundName(), "garage");
    // Without a wanted picture the loaded one goes.
    UseGaragePicture = false;
    SetBackgroundPicture(nullptr);
    DrawMenuBackground();
    EXPECT_STREQ(LoadedBackgroundName(), "");
    TextReleaseTexture(picture, "garage");
}

TEST_F(FrameSync, TheGraphsBarsAreCappedAtTwentyMilliseconds) {
    BeginFrame2D();
    FrameGraphMode = 0;
    DrawFrameTimeGraph(&screen.head);
    EXPECT_EQ(FrameButtonCount(), 4);  // the label and the three mode buttons
    EXPECT_NE(testutil::FindButtonContaining("fps"), nullptr);
    ASSERT_TRUE(testutil::ClickButton("+"));
    EXPECT_EQ(FrameGraphMode, 1);

    for (FrameTimingEntry& e : FrameTimingHistory) e = FrameTimingEntry{};
    FrameTimingHistory[0] = FrameTimingEntry{35, 4, 15, 10};
    BeginFrame2D();
    DrawFrameTimeGraph(&screen.head);
    std::vector<const UiButton*> bars;
    for (int i = 0; i < FrameButtonCount(); ++i)
        if (FrameButton(i)->kind == BUTTON_KIND_COLOUR_BAR && FrameButton(i)->bottom - FrameButton(i)->top < 0.01f)
            bars.push_back(FrameButton(i));
    ASSERT_EQ(bars.size(), 4u);  // sleep, physics, wait and the present after it
    EXPECT_NEAR(bars[0]->right - bars[0]->left, 0.08f, 1e-6f);   // 35 ms drawn as 20
    EXPECT_NEAR(bars[1]->right - bars[1]->left, 0.016f, 1e-6f);
    EXPECT_NEAR(bars[2]->right - bars[2]->left, 0.06f, 1e-6f);
    EXPECT_NEAR(bars[3]->left, bars[2]->right, 1e-6f);
    EXPECT_NEAR(bars[3]->right - bars[3]->left, 0.02f, 1e-6f);  // wait and present: 20 ms together
    EXPECT_NEAR(bars[0]->top, -0.64f, 1e-6f);
    FrameGraphMode = 0;
    EXPECT_FLOAT_EQ(FrameGraphScale(76), 0.5f);
    EXPECT_FLOAT_EQ(FrameGraphScale(20), 1.0f);
}

}  // namespace
