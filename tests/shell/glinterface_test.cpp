// The interface drawn through the OpenGL back-end, offscreen (EGL on Mesa's
// software renderer): a dialog over a screen as the pixels show it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/device.h"
#include "shell/dialogs.h"
#include "shell/uicolours.h"
#include "support/glbackend.h"
#include "ui_fixture.h"

namespace {

class GlInterface : public ::testing::Test {
protected:
    void SetUp() override {
        if (!backend.gl) GTEST_SKIP() << "no offscreen OpenGL";
        ASSERT_TRUE(ui->Ready());
        InitProcess(&screen.head, nullptr, UiScreenFrame, UiScreenKey, ProcessButtonsForward, nullptr, 1, 0);
        RootProcess = &screen.head;
        SetActiveScreen(&screen.head);
    }
    void TearDown() override {
        if (screen.head.child) RemoveSub(&screen.head, "test");
        ui.reset();
    }
    // The pixel at interface units (x, y) of the frame presented last.
    uint32_t At(float x, float y) {
        int w = 0, h = 0;
        const uint32_t* pixels = nullptr;
        if (!ReadPresentedFrame(&w, &h, &pixels) || !pixels) return 0xDEAD;
        const int px = static_cast<int>((x + 1.0f) * 0.5f * static_cast<float>(w));
        const int py = static_cast<int>((y + 1.0f) * 0.5f * static_cast<float>(h));
        return pixels[py * w + px] & 0xFFFFFFu;
    }

    testutil::GlBackend backend;
    std::unique_ptr<testutil::HeadlessInterface> ui =
        backend.gl ? std::make_unique<testutil::HeadlessInterface>() : nullptr;
    UiScreen screen;
};

TEST_F(GlInterface, AMessageDialogShowsItsBoxAndItsGreenCaptionOverABlackFrame) {
    testutil::FrameText text;
    ShowMessage(&screen.head, "Lap saved");
    ui->Frame();
    const testutil::TextRun* ok = text.Find("OK");
    ASSERT_NE(ok, nullptr) << text.All();
    // Outside the dialog the menu frame is cleared to black.
    EXPECT_EQ(At(-0.9f, 0.5f), 0x000000u);
    // The box: the normal panel ("Button Col ") at the button opacity over black.
    const uint32_t box = At(-0.38f, -0.25f);
    const int level = 200 * static_cast<int>(ButtonAlpha >> 24) / 255;
    EXPECT_NEAR(static_cast<int>(box & 0xFF), level, 3) << std::hex << box;
    EXPECT_EQ((box >> 16) & 0xFF, box & 0xFF);
    // The OK caption's glyphs are drawn in "Button Green ".
    int green = 0;
    for (float x = ok->x; x < ok->right; x += 0.002f)
        for (float y = ok->top; y < ok->bottom; y += 0.002f) {
            const uint32_t p = At(x, y);
            green += ((p >> 8) & 0xFF) > ((p >> 16) & 0xFF) + 40;
        }
    EXPECT_GT(green, 10);
}

}  // namespace
