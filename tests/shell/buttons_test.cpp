// The frame's button list as the user meets it: clicks and presses through
// the window queue, drags, typed values, the value clipboard, the mouse
// wheel, world pins, the list's limit and how panels and captions reach the
// engine.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/batch.h"
#include "shell/dialogs.h"
#include "shell/textdialog.h"
#include "shell/textentry.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "ui_fixture.h"

using testutil::Click;
using testutil::ClickButton;
using testutil::FindButton;
using testutil::FrameText;

namespace {

const Colour* Plain() { return &InterfaceColours.textUnselected; }

TEST_F(UiTest, AClickReachesOnlyTheTopButtonUnderThePointerOncePerFrame) {
    Show([](ScreenProcess* o) {
        AddButton(o, -0.5f, -0.5f, 0.1f, 0.0f, 1, "under", 0, 0, BUTTON_KIND_PLAIN, Plain(), RecordClick);
        AddButton(o, 0.0f, -0.5f, 0.5f, 0.0f, 2, "over", 0, 0, BUTTON_KIND_PLAIN, Plain(), RecordClick);
        // A label on top takes no click and does not block the button.
        AddButton(nullptr, 0.0f, -0.5f, 0.5f, 0.0f, 3, "label", 0, 0, BUTTON_KIND_LABEL, Plain(), RecordClick);
    });
    Click(0.05f, -0.25f);  // where the two buttons overlap
    ASSERT_EQ(Clicks().size(), 1u);
    EXPECT_EQ(Clicks()[0].b, 2);
    EXPECT_EQ(Clicks()[0].a, 1);  // left press code
    EXPECT_EQ(Clicks()[0].owner, Owner());
    // A second click in the same frame is ignored, the next frame takes it.
    Click(-0.3f, -0.25f);
    EXPECT_EQ(Clicks().size(), 1u);
    ui.Frame();
    Click(-0.3f, -0.25f, 2);
    ASSERT_EQ(Clicks().size(), 2u);
    EXPECT_EQ(Clicks()[1].b, 1);
    EXPECT_EQ(Clicks()[1].a, 2);  // right press code
}

TEST_F(UiTest, APressReleasedOutsideItsButtonIsForgotten) {
    Show([](ScreenProcess* o) {
        AddButton(o, -0.5f, -0.5f, -0.1f, 0.0f, 1, "one", 0, 0, BUTTON_KIND_PLAIN, Plain(), RecordClick);
        AddButton(o, 0.1f, -0.5f, 0.5f, 0.0f, 2, "two", 0, 0, BUTTON_KIND_PLAIN, Plain(), RecordClick);
    });
    using testutil::PixelX;
    using testutil::PixelY;
    auto at = [](float x, float y) { return static_cast<int64_t>(PixelX(x)) | static_cast<int64_t>(PixelY(y)) << 16; };
    plat::PostWindowEvent(plat::WM_MOUSEMOVE_MSG, 0, at(-0.3f, -0.25f));
    plat::PostWindowEvent(plat::WM_LBUTTONDOWN_MSG, 0, at(-0.3f, -0.25f));
    plat::PostWindowEvent(plat::WM_MOUSEMOVE_MSG, 1, at(0.3f, -0.25f));
    plat::PostWindowEvent(plat::WM_LBUTTONUP_MSG, 0, at(0.3f, -0.25f));
    PumpWindowMessages();
    EXPECT_TRUE(Clicks().empty());
    EXPECT_EQ(ButtonPress.pressCode, 0);
    EXPECT_TRUE(ClickButton("two"));
    ASSERT_EQ(Clicks().size(), 1u);
    EXPECT_EQ(Clicks()[0].b, 2);
}

TEST_F(UiTest, SlidersFollowTheDragAndARightClickPutsTheStartBack) {
    static float speed = 0.25f;
    static uint8_t level = 0;
    speed = 0.25f;
    level = 0;
    // 200 and 100 pixels wide on the 1024 pixels of the window.
    const float wide = 400.0f / 1024.0f, narrow = 200.0f / 1024.0f;
    Show([=](ScreenProcess* o) {
        AddFloatButton(o, -0.8f, -0.5f, -0.8f + wide, -0.4f, &speed, 0.0f, 2.0f, "%.2f", BUTTON_KIND_FLOAT_SLIDER,
                       &InterfaceColours.bigText, RecordClick);
        AddValueButton(o, -0.8f, 0.0f, -0.8f + narrow, 0.1f, reinterpret_cast<intptr_t>(&level), nullptr, 255, 0,
                       BUTTON_KIND_COLOUR_SLIDER, &InterfaceColours.buttonRed, RecordClick);
    });
    // The whole width moves the value by max - min: clamped at the end.
    testutil::Drag(-0.8f + wide * 0.5f, -0.45f, -0.8f + wide * 1.5f, -0.45f);
    EXPECT_FLOAT_EQ(speed, 2.0f);
    EXPECT_FALSE(Clicks().empty());
    // A quarter of the width, and the right button during the drag.
    speed = 0.25f;
    Clicks().clear();
    using testutil::PixelX;
    using testutil::PixelY;
    auto at = [](float x, float y) { return static_cast<int64_t>(PixelX(x)) | static_cast<int64_t>(PixelY(y)) << 16; };
    const float x0 = -0.8f + wide * 0.5f;
    plat::PostWindowEvent(plat::WM_MOUSEMOVE_MSG, 0, at(x0, -0.45f));
    plat::PostWindowEvent(plat::WM_LBUTTONDOWN_MSG, 0, at(x0, -0.45f));
    plat::PostWindowEvent(plat::WM_MOUSEMOVE_MSG, 1, at(x0 + wide * 0.25f, -0.45f));
    PumpWindowMessages();
    UpdateMouseTracking();
    EXPECT_NEAR(speed, 0.75f, 1e-5f);
    plat::PostWindowEvent(plat::WM_RBUTTONDOWN_MSG, 0, at(x0 + wide * 0.25f, -0.45f));
    PumpWindowMessages();
    EXPECT_FLOAT_EQ(speed, 0.25f);
    EXPECT_EQ(ValueDrag.mode, DRAG_NONE);
    ASSERT_FALSE(Clicks().empty());
    EXPECT_EQ(Clicks().back().a, 0);
    ui.Frame();

    // A byte slider of 0..255 over 100 pixels: one pixel gives 2.
    const float bx = -0.8f + narrow * 0.5f;
    plat::PostWindowEvent(plat::WM_MOUSEMOVE_MSG, 0, at(bx, 0.05f));
    plat::PostWindowEvent(plat::WM_LBUTTONDOWN_MSG, 0, at(bx, 0.05f));
    plat::PostWindowEvent(plat::WM_MOUSEMOVE_MSG, 1, at(bx, 0.05f) + 1);
    plat::PostWindowEvent(plat::WM_LBUTTONUP_MSG, 0, at(bx, 0.05f) + 1);
    PumpWindowMessages();
    EXPECT_EQ(level, 2);
}

TEST_F(UiTest, RatioArrowsStepInThousandthsWithinTheirRange) {
    static uint16_t ratio = 0;  // 0.5
    Show([](ScreenProcess* o) {
        AddButton(o, -0.5f, 0.0f, -0.4f, 0.1f, reinterpret_cast<intptr_t>(&ratio), nullptr, 1, 0, BUTTON_KIND_WORD_DOWN,
                  Plain(), RecordClick);
        AddButton(o, 0.4f, 0.0f, 0.5f, 0.1f, reinterpret_cast<intptr_t>(&ratio), nullptr, 1, 0, BUTTON_KIND_WORD_UP,
                  Plain(), RecordClick);
    });
    auto shown = [] { return (static_cast<float>(ratio) / 65534.0f * 7.0f + 0.5f); };
    struct Step {
        uint16_t start;
        float x;
        int button;
        float expected;
    };
    const Step steps[] = {
        {0, -0.45f, 1, 0.5f},       // down from 0.5 stays
        {65534, 0.45f, 1, 7.5f},    // up from 7.5 stays
        {0, 0.45f, 1, 0.501f},      // a step is 0.001
        {0, 0.45f, 2, 0.510f},      // 0.01 with the right button
        {65534, -0.45f, 2, 7.490f},
    };
    for (const Step& s : steps) {
        ratio = s.start;
        Click(s.x, 0.05f, s.button);
        EXPECT_NEAR(shown(), s.expected, 6e-5f) << s.start << " " << s.x << " " << s.button;
        ui.Frame();
    }
    EXPECT_EQ(Clicks().size(), 5u);
}

TEST_F(UiTest, TheWheelScrollsTheFirstListAreaUnderThePointer) {
    static int outer = 3, inner = 3;
    outer = inner = 3;
    Show([](ScreenProcess* o) {
        // A list of 10 rows showing 4, and a nested one of 5 showing 2.
        AddButton(nullptr, -0.5f, -0.5f, 0.5f, 0.5f, reinterpret_cast<intptr_t>(&outer),
                  reinterpret_cast<const char*>(static_cast<intptr_t>(outer)), outer + 4, 10, BUTTON_KIND_LIST_AREA,
                  nullptr, nullptr);
        AddButton(nullptr, -0.2f, -0.2f, 0.2f, 0.2f, reinterpret_cast<intptr_t>(&inner),
                  reinterpret_cast<const char*>(static_cast<intptr_t>(inner)), inner + 2, 5, BUTTON_KIND_LIST_AREA,
                  nullptr, nullptr);
    });
    const int64_t at = testutil::PixelX(0.0f) | testutil::PixelY(0.0f) << 16;
    plat::PostWindowEvent(plat::WM_MOUSEMOVE_MSG, 0, at);
    for (int i = 0; i < 9; ++i) plat::PostWindowEvent(plat::WM_MOUSEWHEEL_MSG, -120, at);  // down
    PumpWindowMessages();
    EXPECT_EQ(outer, 6);  // the first added, kept at total - visible
    EXPECT_EQ(inner, 3);
    plat::PostWindowEvent(plat::WM_MOUSEWHEEL_MSG, 120, at);
    PumpWindowMessages();
    EXPECT_EQ(outer, 5);
}

TEST_F(UiTest, ATypedValueOutOfRangeIsRefusedWithADialog) {
    static float width = 1.0f;
    width = 1.0f;
    Show([](ScreenProcess* o) {
        AddFloatButton(o, -0.5f, 0.5f, 0.5f, 0.6f, &width, 0.5f, 2.5f, "%.1f m", BUTTON_KIND_FLOAT_SLIDER,
                       &InterfaceColours.bigText, RecordClick);
    });
    FrameText text;
    Click(0.0f, 0.55f, 2);  // the right button types a value
    ui.Frame();
    EXPECT_TRUE(text.Has("Enter new value for 1.0 m")) << text.All();
    testutil::TypeChars("3\r");
    ui.Frame();
    EXPECT_TRUE(text.Has("New value is too high")) << text.All();
    EXPECT_FLOAT_EQ(width, 1.0f);
    EXPECT_TRUE(ClickButton("OK"));
    ui.Frame();
    // A comma counts as the decimal point; the value snaps to the format's step.
    Click(0.0f, 0.55f, 2);
    ui.Frame();
    testutil::TypeChars("1,87\r");
    ui.Frame();
    EXPECT_NEAR(width, 1.9f, 1e-5f);
    ASSERT_FALSE(Clicks().empty());
    EXPECT_EQ(Clicks().back().a, 0);
}

TEST_F(UiTest, TheValueClipboardCopiesAndPastesWithinTheTargetsRange) {
    static float a = 0.0f, b = 0.0f;
    a = 7.25f;
    b = 0.0f;
    Show([](ScreenProcess* o) {
        AddFloatButton(o, -0.5f, 0.0f, 0.0f, 0.1f, &a, 0.0f, 10.0f, "%.2f", BUTTON_KIND_FLOAT_SLIDER, Plain(),
                       RecordClick);
        AddFloatButton(o, 0.1f, 0.0f, 0.5f, 0.1f, &b, 0.0f, 5.0f, "%.1f", BUTTON_KIND_FLOAT_SLIDER, Plain(),
                       RecordClick);
    });
    CtrlDown = 1;
    Click(-0.25f, 0.05f, 2);
    CtrlDown = 0;
    EXPECT_FLOAT_EQ(ValueClipboard.number, 7.25f);
    ShiftDown = 1;
    Click(0.3f, 0.05f, 2);
    ShiftDown = 0;
    EXPECT_FLOAT_EQ(b, 5.0f);  // clamped to the target's range
    ASSERT_EQ(Clicks().size(), 1u);
    EXPECT_EQ(Clicks()[0].a, 10);
}

int g_pinHits[4];
void PinHit(int, int a, int) { ++g_pinHits[a]; }

TEST_F(UiTest, TheNearestWorldPinTakesTheClickAndAFullTreeDropsPins) {
    for (int& h : g_pinHits) h = 0;
    Show([](ScreenProcess*) {
        // Two pins at the same place: the nearer wins.
        AddOverlayPin(0.3f, 0.3f, 40 << 16, 1, 0, &InterfaceColours.buttonRed, PinHit);
        AddOverlayPin(0.3f, 0.3f, 10 << 16, 2, 0, &InterfaceColours.buttonGreen, PinHit);
    });
    Click(0.3f, 0.3f);
    EXPECT_EQ(g_pinHits[2], 1);
    EXPECT_EQ(g_pinHits[1], 0);
    EXPECT_EQ(IsPointerOverButton(0.3f, 0.3f), 1);
    EXPECT_EQ(IsPointerOverButton(0.0f, 0.0f), 0);
    Show([](ScreenProcess*) {
        for (int i = 0; i < MAX_WORLD_PINS + 5; ++i) AddOverlayPin(-0.5f, -0.5f, i, 0, 0, nullptr, PinHit);
    });
    EXPECT_EQ(WorldPinCount(), MAX_WORLD_PINS);
    EXPECT_EQ(WorldPinOverflow(), 5);
}

TEST_F(UiTest, ThePastTheLimitButtonIsNeitherDrawnNorClickable) {
    FrameText text;
    Show([](ScreenProcess* o) {
        for (int i = 0; i < MAX_FRAME_BUTTONS; ++i)
            AddButton(nullptr, -1.0f, -1.0f, -0.99f, -0.99f, 0, nullptr, 0, 0, BUTTON_KIND_LABEL, nullptr, nullptr);
        EXPECT_EQ(AddButton(o, 0.0f, 0.0f, 0.5f, 0.1f, 1, "one too many", 0, 0, BUTTON_KIND_PLAIN, Plain(),
                            RecordClick),
                  nullptr);
    });
    EXPECT_EQ(FrameButtonCount(), MAX_FRAME_BUTTONS);
    EXPECT_FALSE(text.Has("one too many"));
    Click(0.25f, 0.05f);
    EXPECT_TRUE(Clicks().empty());
}

TEST_F(UiTest, CaptionsAreDrawnInTheButtonsColourAndThePressedLookIsDarker) {
    FrameText text;
    Show([](ScreenProcess* o) {
        AddButton(o, -0.5f, 0.0f, 0.5f, 0.1f, 1, "Start race", 0, 0, BUTTON_KIND_PLAIN, &InterfaceColours.buttonGreen,
                  RecordClick);
    });
    const testutil::TextRun* run = text.Find("Start race");
    ASSERT_NE(run, nullptr) << text.All();
    EXPECT_EQ(run->colour, ColourArgb(InterfaceColours.buttonGreen));
    // Centred in the button, 0.7 of its height.
    EXPECT_NEAR((run->x + run->right) * 0.5f, 0.0f, 0.01f);
    EXPECT_GT(run->top, 0.0f);
    EXPECT_LT(run->bottom, 0.1f);
    // Held down, the caption loses 24 of each channel.
    const int64_t at = testutil::PixelX(0.0f) | testutil::PixelY(0.05f) << 16;
    plat::PostWindowEvent(plat::WM_MOUSEMOVE_MSG, 0, at);
    plat::PostWindowEvent(plat::WM_LBUTTONDOWN_MSG, 0, at);
    PumpWindowMessages();
    text.Clear();
    ui.Frame();
    run = text.Find("Start race");
    ASSERT_NE(run, nullptr);
    const Colour& g = InterfaceColours.buttonGreen;
    EXPECT_EQ(run->colour, ColourArgb(Colour{static_cast<uint8_t>(g.r - 24), static_cast<uint8_t>(g.g - 24),
                                             static_cast<uint8_t>(g.b - 24), 0}));
}

TEST_F(UiTest, APanelOnTheInterfaceBorderMeetsItSquarely) {
    // The panel's first quad is its top left corner: on the left border it
    // takes the middle of the texture (no soft edge), at the top a soft one.
    DrawPanelNow(&InterfaceColours.buttonCol, 0, -1.0f, 0.0f, -0.5f, 0.3f, 1, 0);
    ASSERT_GT(InterfaceDrawList.groupCount, 0);
    const InterfaceGroup& g = InterfaceDrawList.groups[InterfaceDrawList.groupCount - 1];
    ASSERT_EQ(g.triangleCount, 18);  // nine quads
    const InterfaceVertex& corner = InterfaceDrawList.vertices[g.firstVertex];
    EXPECT_FLOAT_EQ(corner.x, -1.0f);
    EXPECT_FLOAT_EQ(corner.u, 0.49f);
    EXPECT_FLOAT_EQ(corner.v, 0.0f);
    // Translucent at the button opacity.
    EXPECT_EQ(corner.colour >> 24, ButtonAlpha >> 24);
}

}  // namespace
