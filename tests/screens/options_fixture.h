#pragma once
// The options screen over a plain root screen of the headless interface,
// opened at a tab, with its buttons read back and clicked through the
// window queue.
#include <gtest/gtest.h>

#include <string>

#include "base/options.h"
#include "screens/options.h"
#include "shell/buttons.h"
#include "shell/mainloop.h"
#include "shell/process.h"
#include "support/frametext.h"
#include "support/rootscreen.h"


class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui.Ready());
        root.Install();
        SetOptionsFileName("cfg.txt");
    }
    void TearDown() override {
        if (root.head.child) RemoveSub(&root.head, "test");
        ui.Frame();
    }
    // Opens the options screen at a tab and draws two frames (the first
    // makes the tab, the second draws it whole).
    void Open(int tab) {
        Options.options = tab;
        AddSub(&root.head, OpenOptions(&root.head));
        ui.Frame(2);
    }
    ScreenProcess* Tab() { return root.head.child ? root.head.child->child : nullptr; }
    bool Click(const std::string& caption, int mouseButton = 1) {
        const bool found = testutil::ClickButton(caption, mouseButton);
        ui.Frame();
        return found;
    }
    // The button showing caption on the row of the label (none: null).
    static UiButton* RowButton(const std::string& label, const std::string& caption) {
        const UiButton* row = testutil::FindButton(label);
        if (!row) return nullptr;
        UiButton* found = nullptr;
        for (int i = 0; i < FrameButtonCount(); ++i)
            if (FrameButton(i)->top == row->top && testutil::ButtonText(*FrameButton(i)) == caption) found = FrameButton(i);
        return found;
    }
    // The options block as a restart reads it back from cfg.txt.
    void Restart() {
        Options = OptionValues{};
        ASSERT_TRUE(ReadOptionsFile());
    }

    testutil::HeadlessInterface ui;
    testutil::RootScreen root{};
};
