#pragma once
// A root screen that adds the buttons a test gives it every frame, over the
// headless interface, and a record of the clicks its handlers receive.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "shell/buttons.h"
#include "shell/mainloop.h"
#include "shell/process.h"
#include "support/fakegraphics.h"
#include "support/frametext.h"

struct ClickRecord {
    ScreenProcess* owner;
    int a;
    intptr_t b;
};
inline std::vector<ClickRecord>& Clicks() {
    static std::vector<ClickRecord> clicks;
    return clicks;
}
inline void RecordClick(ScreenProcess* owner, int a, intptr_t b) { Clicks().push_back({owner, a, b}); }

struct UiScreen {
    ScreenProcess head;
    std::function<void(ScreenProcess*)> draw;
    std::vector<int> keys;
};

inline ScreenProcess* UiScreenFrame(ScreenProcess* p) {
    UiScreen* s = reinterpret_cast<UiScreen*>(p);
    if (!p->alive) return nullptr;
    if (RunChildFirst(p)) return p;
    if (s->draw) s->draw(p);
    return p;
}

inline void UiScreenKey(ScreenProcess* p, int key) { reinterpret_cast<UiScreen*>(p)->keys.push_back(key); }

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui.Ready());
        Clicks().clear();
        InitProcess(&screen.head, nullptr, UiScreenFrame, UiScreenKey, ProcessButtonsForward, nullptr, 1, 0);
        RootProcess = &screen.head;
        SetActiveScreen(&screen.head);
    }
    void TearDown() override {
        // A dialog or chooser still up ends with the test.
        if (screen.head.child) RemoveSub(&screen.head, "test");
        Clicks().clear();
    }
    // The screen's buttons for the coming frames, then one frame.
    void Show(std::function<void(ScreenProcess*)> draw) {
        screen.draw = std::move(draw);
        ui.Frame();
    }
    ScreenProcess* Owner() { return &screen.head; }

    testutil::HeadlessInterface ui;
    UiScreen screen;
};

// The same root screen over the headless interface on a device that a test
// makes fail (support/fakegraphics.h).
class FakeDeviceUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui.Ready());
        StartScreen();
    }
    void StartScreen() {
        InitProcess(&screen.head, nullptr, UiScreenFrame, UiScreenKey, ProcessButtonsForward, nullptr, 1, 0);
        RootProcess = &screen.head;
        SetActiveScreen(&screen.head);
    }
    testutil::FakeGraphics fake;
    testutil::Installed installed{&fake};
    testutil::HeadlessInterface ui;
    UiScreen screen;
};
