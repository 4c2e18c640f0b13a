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
    // The undo arrow takes the change back; the redo side shows it.
    ASSERT_TRUE(Click("\x8B"));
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

}  // namespace
