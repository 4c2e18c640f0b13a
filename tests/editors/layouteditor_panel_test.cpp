// The layout editor's panel as drawn: its buttons read back and clicked
// through the main loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_fixture.h"
#include "editors/layouteditor.h"
#include "net/flow.h"
#include "support/frametext.h"
#include "support/rootscreen.h"
#include "world/layout.h"
#include "world/layout_fixture.h"
#include "world/layoutobject.h"
#include "world/world.h"

namespace {

using testutil::AllButtons;
using testutil::ClickButton;
using testutil::FindButton;

class LayoutEditorPanel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui.Ready());
        world = new World();
        CurrentWorld = world;
        layoutfix::CanModel(world, 30, 0.15f, 0.5f, MODEL_PHYSICS_MOVABLE);
        layoutfix::CanModel(world, 50, 0.3f, 0.6f, MODEL_PHYSICS_MOVABLE);
        SpecialLayout.count = 0;
        LayoutFile.name[0] = 0;
        LayoutFile.state = 0;
        ClearOutgoingBundle();
        root.Install();
        EditorOptionFlags = EDITOR_EDIT_MODE;
        editor = CreateLayoutEditor(&root.head);
        ASSERT_NE(editor, nullptr);
        root.head.child = &editor->head;
        ui.Frame();
    }
    void TearDown() override {
        if (root.head.child) RemoveSub(&root.head, "test");
        ui.Frame();
        ClearOutgoingBundle();
        delete world;
        CurrentWorld = nullptr;
    }
    bool Click(const std::string& caption) {
        const bool found = ClickButton(caption);
        ui.Frame();
        return found;
    }

    testutil::HeadlessInterface ui;
    testutil::RootScreen root{};
    World* world = nullptr;
    LayoutEditor* editor = nullptr;
};

TEST_F(LayoutEditorPanel, TheEditPanelShowsTheLayoutAndItsHistory) {
    for (const char* caption : {"exit", "keys", "edit", "more", "Options", "[unnamed]", "[empty]", "chalk",
                                "marshall"})
        EXPECT_NE(FindButton(caption), nullptr) << caption << "\n" << AllButtons();
    EXPECT_EQ(FindButton("Clear all"), nullptr);
    // The tyres tab lists the tyre model of this world; picking it makes a
    // pending record.
    ASSERT_TRUE(Click("tyres"));
    ASSERT_TRUE(Click("model 50")) << AllButtons();
    EXPECT_EQ(editor->placing, LE_PLACING);
    ASSERT_EQ(editor->selection.count, 1);
    EXPECT_EQ(editor->selection.records[0].index, 50);
    // An object of the layout and a change in the history.
    bool start = false, route = false;
    ASSERT_EQ(AddLayoutObject(LayoutRecord{0, 0, 2, 0x80, 30, 10}, nullptr, &start, &route), 1);
    editor->ClearSelections();
    editor->AddObjectToSelection(AsLayoutObject(world->objects[world->objectCount - 1]));
    ASSERT_TRUE(editor->AdjustPosition(1, false, false));
    editorfix::PlayQueued();
    ui.Frame();
    for (const char* caption : {"objects : 1", "Clear all", "selected : 1", "adjust position"})
        EXPECT_NE(FindButton(caption), nullptr) << caption << "\n" << AllButtons();
    EXPECT_EQ(FindButton("[empty]"), nullptr);
    // The undo arrow (of the bottom row) takes the change back; the redo
    // side shows it.
    const UiButton* undo = nullptr;
    for (int i = 0; i < FrameButtonCount(); i++) {
        const UiButton* b = FrameButton(i);
        if (b->top == 0.95f && testutil::ButtonText(*b) == "\x8B") undo = b;
    }
    ASSERT_NE(undo, nullptr) << AllButtons();
    testutil::Click(undo);
    ui.Frame();
    EXPECT_EQ(editor->undoCount, 0);
    EXPECT_NE(FindButton("\x9B"), nullptr) << AllButtons();
    // "edit" leaves edit mode: the tabs and the undo row go.
    ASSERT_TRUE(Click("edit"));
    EXPECT_EQ(FindButton("chalk"), nullptr);
    EXPECT_EQ(FindButton("\x9B"), nullptr);
}

TEST_F(LayoutEditorPanel, WithoutEditingTheLayoutColumnIsShort) {
    editor->editingAllowed = 0;
    ui.Frame();
    EXPECT_EQ(FindButton("chalk"), nullptr);
    EXPECT_EQ(FindButton("[unnamed]"), nullptr);
    EXPECT_NE(FindButton("Options"), nullptr);
    ASSERT_TRUE(Click("edit"));  // unavailable: nothing changes
    EXPECT_NE(EditorOptionFlags & EDITOR_EDIT_MODE, 0u);
}

TEST_F(LayoutEditorPanel, ThePrimaryObjectsRowsStepItsPositionAndHeading) {
    bool start = false, route = false;
    ASSERT_EQ(AddLayoutObject(LayoutRecord{16, -32, 2, 0x80, 30, 10}, nullptr, &start, &route), 1);
    ASSERT_EQ(AddLayoutObject(LayoutRecord{64, 0, 2, 0x80, 30, 10}, nullptr, &start, &route), 1);
    editor->AddObjectToSelection(AsLayoutObject(world->objects[world->objectCount - 2]));
    editor->SelectionChanged();
    ui.Frame();
    for (const char* caption : {"X : 1.00", "Y : -2.00", "Z : 0.50", "place on ground"})
        EXPECT_NE(FindButton(caption), nullptr) << caption << "\n" << AllButtons();
    // The increase arrow of the X row: one step of 1/16 m.
    const UiButton* row = FindButton("X : 1.00");
    ASSERT_NE(row, nullptr);
    const UiButton* up = nullptr;
    for (int i = 0; i < FrameButtonCount(); i++) {
        const UiButton* b = FrameButton(i);
        if (b->top == row->top && testutil::ButtonText(*b) == "\xB9") up = b;
    }
    ASSERT_NE(up, nullptr) << AllButtons();
    testutil::Click(up);
    ui.Frame();
    editorfix::PlayQueued();
    ui.Frame();
    EXPECT_NE(FindButton("X : 1.06"), nullptr) << AllButtons();
    EXPECT_STREQ(editor->undo[0].label, "adjust position");
    // Two selected: the heading arrows show the bullet and do nothing.
    EXPECT_EQ(FindButton("\x95"), nullptr);
    editor->AddObjectToSelection(AsLayoutObject(world->objects[world->objectCount - 1]));
    ui.Frame();
    EXPECT_NE(FindButton("\x95"), nullptr) << AllButtons();
    const uint8_t heading = editor->placementHeading;
    ASSERT_TRUE(Click("\x95"));
    EXPECT_EQ(editor->placementHeading, heading);
}

}  // namespace
