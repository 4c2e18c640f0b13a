// The layout editor's selection and history: objects selected, moved,
// rotated, copied, cut and deleted through the packets every side plays,
// undone and redone back to the same bytes, and the refusals that leave
// everything as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "editors/layouteditor.h"
#include "net/flow.h"
#include "net/packetcheck.h"
#include "net/services.h"
#include "platform/files.h"
#include "race/services.h"
#include "platform/window_events.h"
#include "shell/dialogs.h"
#include "shell/window.h"
#include "shell/messages.h"
#include "shell/services.h"
#include "support/testutil.h"
#include "world/layout.h"
#include "world/layout_fixture.h"
#include "world/layoutobject.h"
#include "world/world.h"

namespace {

constexpr uint8_t kCone = 30;
constexpr uint8_t kTyre = 50;
constexpr uint8_t kFloat = LAYOUT_KEEPS_HEIGHT;

LayoutRecord Rec(int16_t x, int16_t y, uint8_t index, uint8_t flags = kFloat, uint8_t heading = 10,
                 uint8_t height = 2) {
    return LayoutRecord{x, y, height, flags, index, heading};
}

bool Same(const LayoutRecord& a, const LayoutRecord& b) { return std::memcmp(&a, &b, 8) == 0; }

class LayoutEditorTest : public ::testing::Test {
protected:
    LayoutEditorTest() {
        world = new World();
        CurrentWorld = world;
        layoutfix::CanModel(world, kCone, 0.15f, 0.5f, MODEL_PHYSICS_MOVABLE);
        layoutfix::CanModel(world, kTyre, 0.3f, 0.6f, MODEL_PHYSICS_MOVABLE);
        layoutfix::ModelEntry(world, LAYOUT_START_POSITION_OBJECT, false);
        SpecialLayout.count = 0;
        LayoutRoute = {};
        ClearOutgoingBundle();
        ClearShownMessages();
        editor = CreateLayoutEditorRecord();
    }
    ~LayoutEditorTest() override {
        DestroyLayoutEditorRecord();
        ClearOutgoingBundle();
        SpecialLayout.count = 0;
        delete world;
        CurrentWorld = nullptr;
    }
    static std::vector<std::vector<uint8_t>> Play() { return editorfix::PlayQueued(); }
    std::vector<LayoutRecord> Layout() const {
        std::vector<LayoutRecord> r(static_cast<size_t>(CountLayoutRecords()));
        r.resize(size_t(FillLayoutRecords(r.data(), int32_t(r.size()), true)));
        return r;
    }
    static void ExpectLayout(const std::vector<LayoutRecord>& got, const std::vector<LayoutRecord>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); i++) EXPECT_TRUE(Same(got[i], want[i])) << "record " << i;
    }
    void Put(const LayoutRecord& r) {
        bool start = false, route = false;
        ASSERT_EQ(AddLayoutObject(r, nullptr, &start, &route), 1);
    }
    void SelectAll() {
        for (int32_t i = world->objectCount - world->runTimeObjectCount; i < world->objectCount; i++)
            ASSERT_TRUE(editor->AddObjectToSelection(AsLayoutObject(world->objects[i])));
        editor->SelectionChanged();
    }
    // The pointer over a point of the ground (metres).
    void Point(double x, double y) {
        world->pick.state = 2;
        world->pick.carHit = 0;
        world->pick.hitPoint[0] = int32_t(x * 65536);
        world->pick.hitPoint[1] = int32_t(y * 65536);
        world->pick.hitPoint[2] = 0;
    }
    static bool Shown(const std::string& text) {
        for (int i = 0; i < ShownMessageCount(); i++)
            if (text == ShownMessage(i)) return true;
        return false;
    }

    World* world;
    LayoutEditor* editor;
};

TEST_F(LayoutEditorTest, AQuarterTurnMoveOfThreeConesUndoesAndRedoesExactly) {
    Put(Rec(0, 0, kCone, kFloat, 10));
    Put(Rec(32, 0, kCone, kFloat, 20));
    Put(Rec(16, 48, kTyre, kFloat | 3, 30));  // the primary record (last)
    const std::vector<LayoutRecord> before = Layout();
    SelectAll();
    ASSERT_EQ(editor->selection.count, 3);
    // The placement heading a quarter turn on from the primary's heading.
    editor->placementHeading = uint8_t(-(30 + 64));
    Point(10.0, 5.0);  // (160, 80) in record units
    ASSERT_TRUE(editor->MoveSelection("move object", "move objects"));
    EXPECT_STREQ(editor->undo[0].label, "move objects (3)");
    const auto played = Play();
    ASSERT_EQ(played.size(), 2u);  // the removal before the addition, both quiet
    EXPECT_EQ(played[0][3], LAYOUT_REMOVE);
    EXPECT_EQ(played[1][3], LAYOUT_ADD_CHECKED);
    EXPECT_EQ(played[0][2] & LAYOUT_PACKET_QUIET, LAYOUT_PACKET_QUIET);
    // Turned a quarter around the primary, which lands on the target:
    // (dx, dy) becomes (-dy, dx).
    const LayoutRecord* p = editor->Primary();
    EXPECT_TRUE(Same(*p, Rec(160, 80, kTyre, kFloat | 3, 94)));
    EXPECT_TRUE(Same(editor->selection.records[0], Rec(160 + 48, 80 - 16, kCone, kFloat, 74)));
    EXPECT_TRUE(Same(editor->selection.records[1], Rec(160 + 48, 80 + 16, kCone, kFloat, 84)));
    for (int i = 0; i < 3; i++) EXPECT_TRUE(editor->selection.records[i].Exists()) << i;
    const std::vector<LayoutRecord> moved = Layout();
    EXPECT_EQ(LayoutFile.state, LAYOUT_STATE_CHANGED);

    ASSERT_TRUE(editor->Undo());
    Play();
    ExpectLayout(Layout(), before);
    EXPECT_EQ(editor->undoCount, 0);
    EXPECT_EQ(editor->selection.records[2].x, 16);
    EXPECT_FALSE(editor->Undo());  // nothing more to undo: only the sound
    EXPECT_EQ(BundleMessageCount(), 0);

    ASSERT_TRUE(editor->Redo());
    Play();
    ExpectLayout(Layout(), moved);
    EXPECT_FALSE(editor->Redo());
}

TEST_F(LayoutEditorTest, DeleteCutCopyAndAddKeepTheirModesAndUndo) {
    Put(Rec(0, 0, kCone));
    Put(Rec(64, 0, kCone, kFloat, 40));
    const std::vector<LayoutRecord> before = Layout();
    SelectAll();
    // Del: the objects go and the selection empties; redo does the same.
    ASSERT_TRUE(editor->DeleteSelection(false));
    EXPECT_STREQ(editor->undo[0].label, "delete objects (2)");
    EXPECT_EQ(editor->selection.count, 0);
    Play();
    EXPECT_EQ(CountLayoutRecords(), 0);
    ASSERT_TRUE(editor->Undo());
    Play();
    ExpectLayout(Layout(), before);
    EXPECT_EQ(editor->selection.count, 2);
    ASSERT_TRUE(editor->Redo());
    Play();
    EXPECT_EQ(CountLayoutRecords(), 0);
    EXPECT_EQ(editor->selection.count, 0);
    ASSERT_TRUE(editor->Undo());
    Play();

    // Ctrl + X leaves the cut objects pending; O places them at the pointer
    // and stays in placing mode; undo of that add takes them away again.
    ASSERT_TRUE(editor->DeleteSelection(true));
    Play();
    EXPECT_EQ(editor->placing, LE_PLACING);
    EXPECT_EQ(editor->selection.count, 2);
    Point(20.0, -4.0);
    editor->placementHeading = uint8_t(-40);  // no turn
    ASSERT_TRUE(editor->AddObjects(false));
    EXPECT_STREQ(editor->undo[1].label, "add objects (2)");
    Play();
    EXPECT_EQ(editor->placing, LE_PLACING);
    ExpectLayout(Layout(), {Rec(320 - 64, -64, kCone), Rec(320, -64, kCone, kFloat, 40)});
    ASSERT_TRUE(editor->Undo());
    Play();
    EXPECT_EQ(CountLayoutRecords(), 0);

    // Ctrl + C of existing objects, Ctrl + V elsewhere: a copy, edit mode after.
    ASSERT_TRUE(editor->Undo());
    Play();
    ExpectLayout(Layout(), before);
    editor->placing = LE_EDIT;
    ASSERT_TRUE(editor->ToggleCopy());
    EXPECT_EQ(editor->placing, LE_PLACING);
    Point(-2.0, 0.0);
    ASSERT_TRUE(editor->AddObjects(true));
    Play();
    EXPECT_EQ(editor->placing, LE_EDIT);
    EXPECT_EQ(CountLayoutRecords(), 4);
    // Nothing to act on: the messages, and nothing queued.
    editor->ClearSelections();
    EXPECT_FALSE(editor->MoveSelection("move object", "move objects"));
    EXPECT_FALSE(editor->DeleteSelection(false));
    EXPECT_FALSE(editor->ToggleCopy());
    EXPECT_TRUE(Shown("No object is selected to move"));
    EXPECT_TRUE(Shown("No object is selected to delete"));
    EXPECT_TRUE(Shown("No object is selected to copy"));
    EXPECT_EQ(BundleMessageCount(), 0);
    // Outside edit mode O reports the position under the pointer instead;
    // where it does not resolve (no ground here) it says so.
    EditorOptionFlags &= ~EDITOR_EDIT_MODE;
    EXPECT_FALSE(editor->AddObjects(false));
    EditorOptionFlags |= EDITOR_EDIT_MODE;
    EXPECT_TRUE(Shown("Can't add : invalid position"));
    EXPECT_EQ(BundleMessageCount(), 0);
}

TEST_F(LayoutEditorTest, FortyEntriesAreKeptAndANewChangeEndsRedo) {
    Put(Rec(0, 0, kCone));
    SelectAll();
    for (int i = 0; i < 41; i++) {
        ASSERT_TRUE(editor->AdjustPosition(1, false, false)) << i;
        Play();
    }
    EXPECT_EQ(editor->undoCount, 40);
    EXPECT_STREQ(editor->undo[39].label, "adjust position");
    for (int i = 0; i < 40; i++) {
        ASSERT_TRUE(editor->Undo()) << i;
        Play();
    }
    // The oldest change was dropped: the cone stays one step along.
    EXPECT_FALSE(editor->Undo());
    ExpectLayout(Layout(), {Rec(1, 0, kCone)});
    // Redo once, then a new change: the entry redo would use is gone.
    ASSERT_TRUE(editor->Redo());
    Play();
    ASSERT_TRUE(editor->AdjustPosition(3, true, false));  // y + 1 m
    Play();
    EXPECT_FALSE(editor->Redo());
    ExpectLayout(Layout(), {Rec(2, 16, kCone)});
    // An entry whose objects changed meanwhile refuses to undo.
    const uint8_t clear[4] = {LAYOUT_PACKET_TYPE, 0, 0, LAYOUT_CLEAR};
    ASSERT_TRUE(OnLayoutPacket(clear, 4, false));
    EXPECT_EQ(editor->selection.count, 0);  // the selection forgot the cone
    const uint8_t count = editor->undoCount;
    EXPECT_FALSE(editor->Undo());
    EXPECT_EQ(editor->undoCount, count);
    EXPECT_EQ(BundleMessageCount(), 0);
}

TEST_F(LayoutEditorTest, SelectionsFromOutsideKeepOnlyRecordsThisWorldCanHold) {
    Put(Rec(0, 0, kCone));
    const LayoutRecord list[5] = {Rec(0, 0, kCone), Rec(8, 8, 77), Rec(9, 9, 200), Rec(7, 7, kTyre),
                                  Rec(5, 5, LAYOUT_CIRCLE, 8, 3)};
    // Pending new objects: models absent from the table and 192..251 dropped.
    LayoutEditorSetSelection(5, 0, reinterpret_cast<const uint8_t*>(list));
    EXPECT_EQ(editor->placing, LE_PLACING);
    ASSERT_EQ(editor->selection.count, 3);
    EXPECT_EQ(editor->selection.records[2].index, LAYOUT_CIRCLE);
    EXPECT_EQ(editor->placementHeading, 128);  // not the circle's index
    // Existing objects to select: those that do not exist go too.
    LayoutEditorSetSelection(5, SELECTION_EXISTING, reinterpret_cast<const uint8_t*>(list));
    EXPECT_EQ(editor->placing, LE_EDIT);
    ASSERT_EQ(editor->selection.count, 1);
    uint8_t out[8 * 30];
    ASSERT_EQ(LayoutEditorSelection(out, 30), 1);
    EXPECT_EQ(std::memcmp(out, &list[0], 8), 0);
    EXPECT_EQ(EditorSelectedCount(), 1);
    // The view of a car: no selection is given out.
    editor->viewMode = 0;
    EXPECT_EQ(LayoutEditorSelection(out, 30), 0);
    EXPECT_EQ(GetLayoutEditorSelection(), nullptr);
    editor->viewMode = 1;
    // A full selection takes no more.
    editor->selection.count = LAYOUT_PACKET_RECORDS;
    EXPECT_FALSE(editor->AddRecordToSelection(Rec(0, 0, LAYOUT_CIRCLE)));
    EXPECT_EQ(editor->selection.count, LAYOUT_PACKET_RECORDS);
}

TEST_F(LayoutEditorTest, AttributeChangesGoThroughTheHistory) {
    Put(Rec(0, 0, kTyre, kFloat | 1));
    Put(Rec(64, 0, kTyre, kFloat | 4));
    SelectAll();
    ASSERT_TRUE(editor->SetSelectionFlags(7, 2, TAB_TYRES, "set colour"));
    EXPECT_STREQ(editor->undo[0].label, "set colour (2)");
    Play();
    ExpectLayout(Layout(), {Rec(0, 0, kTyre, kFloat | 2), Rec(64, 0, kTyre, kFloat | 2)});
    EXPECT_FALSE(editor->SetSelectionFlags(7, 2, TAB_TYRES, "set colour"));  // nothing changes
    ASSERT_TRUE(editor->Undo());
    Play();
    ExpectLayout(Layout(), {Rec(0, 0, kTyre, kFloat | 1), Rec(64, 0, kTyre, kFloat | 4)});

    // Circles: a diameter change that would make two of them overlap is
    // refused with "intersecting object", and nothing changes.
    const LayoutRecord a = Rec(0, 0, LAYOUT_CIRCLE, kFloat | 2 << 2, 0),
                       b = Rec(100, 0, LAYOUT_CIRCLE, kFloat | 2 << 2, 1);
    ASSERT_EQ(AddSpecialLayoutObject(a, nullptr), 1);
    ASSERT_EQ(AddSpecialLayoutObject(b, nullptr), 1);
    editor->ClearSelections();
    ASSERT_TRUE(editor->AddRecordToSelection(a));
    ASSERT_TRUE(editor->AddRecordToSelection(b));
    EXPECT_FALSE(editor->SetSpecialFlags(0x7C, 4 << 2, -1, "adjust diameter"));
    EXPECT_TRUE(Shown("Can't move : intersecting object"));
    EXPECT_EQ(BundleMessageCount(), 0);
    // One circle alone grows (it does not collide with itself).
    editor->RemoveAt(1);
    editor->SelectionChanged();
    ASSERT_TRUE(editor->AdjustWidth(true, false));
    Play();
    EXPECT_EQ(SpecialLayout.records[SpecialLayout.count - 1].flags, kFloat | 3 << 2);
    EXPECT_STREQ(editor->undo[editor->undoCount - 1].label, "adjust diameter");
}

TEST_F(LayoutEditorTest, TypedValuesAreCheckedAndStartPositionsSetOneLap) {
    Put(Rec(0, 0, kCone));
    SelectAll();
    ASSERT_TRUE(editor->TypePosition(0, "2040"));
    Play();
    EXPECT_EQ(editor->Primary()->x, 32640);
    EXPECT_FALSE(editor->TypePosition(0, "2040.5"));
    EXPECT_TRUE(Shown("You can enter a number from -2040 to 2040"));
    EXPECT_EQ(BundleMessageCount(), 0);

    // A new start position control object, placed at the pointer: the race
    // becomes one lap.
    editor->ClearSelections();
    ASSERT_TRUE(editor->PickControl(1));
    Point(3.0, 3.0);
    ASSERT_TRUE(editor->AddObjects(false));
    const auto played = Play();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[1], (std::vector<uint8_t>{MP_RACE_LENGTH_RESET, 1, 0, 0}));
    // A second one: the caller must ask "A start position has already been created".
    editor->ClearSelections();
    EXPECT_FALSE(editor->PickControl(1));
    editor->ChooseExistingControl(1, false);
    ASSERT_EQ(editor->selection.count, 1);
    EXPECT_EQ(editor->selection.records[0].ControlKind(nullptr), 1);
}

TEST_F(LayoutEditorTest, AnEditedLayoutSavesAndReadsBackByteForByte) {
    testutil::TempDir dir;
    Put(Rec(0, 0, kCone));
    Put(Rec(48, -16, kTyre, kFloat | 5, 200));
    SelectAll();
    Point(-7.0, 12.5);
    ASSERT_TRUE(editor->ToggleCopy());
    ASSERT_TRUE(editor->AddObjects(true));
    Play();
    ASSERT_EQ(CountLayoutRecords(), 4);
    const std::string first = dir.file("AS1_a.lyt"), second = dir.file("AS1_b.lyt");
    EXPECT_EQ(LayoutFile.state, LAYOUT_STATE_CHANGED);
    ASSERT_TRUE(SaveLayoutFile(first.c_str(), 3));
    EXPECT_EQ(LayoutFile.state, 0);
    const uint8_t clear[4] = {LAYOUT_PACKET_TYPE, 0, 0, LAYOUT_CLEAR};
    ASSERT_TRUE(OnLayoutPacket(clear, 4, false));
    const char* error = nullptr;
    ASSERT_TRUE(LoadLayout(first.c_str(), &error)) << error;
    Play();
    ASSERT_TRUE(SaveLayoutFile(second.c_str(), 3));
    EXPECT_EQ(testutil::ReadBytes(first), testutil::ReadBytes(second));
    EXPECT_EQ(CountLayoutRecords(), 4);
}

// The editor screen over a stand-in game view screen that records the keys
// passed on to it; keys come through the window's queue.
struct ViewScreen {
    ScreenProcess head;
    std::vector<int> keys;
};
ViewScreen* TheView = nullptr;
void ViewKey(ScreenProcess*, int key) { TheView->keys.push_back(key); }

void Press(int key, int modifier = 0) {
    if (modifier) plat::PostWindowEvent(plat::WM_KEYDOWN_MSG, modifier);
    plat::PostWindowEvent(plat::WM_KEYDOWN_MSG, key);
    plat::PostWindowEvent(plat::WM_KEYUP_MSG, key);
    if (modifier) plat::PostWindowEvent(plat::WM_KEYUP_MSG, modifier);
    PumpWindowMessages();
}

class LayoutEditorScreenTest : public LayoutEditorTest {
protected:
    LayoutEditorScreenTest() {
        DestroyLayoutEditorRecord();
        CreateMainWindow(0);
        TheView = &view;
        InitProcess(&view.head, nullptr, nullptr, ViewKey, nullptr, nullptr, 1, 0);
        editor = CreateLayoutEditor(&view.head);
        EditorOptionFlags = EDITOR_EDIT_MODE;
        LayoutFile.state = 0;
    }
    ~LayoutEditorScreenTest() override {
        if (CurrentLayoutEditor) {
            Terminate(&editor->head);
            LayoutEditorFrame(&editor->head);
        }
        DestroyMainWindow();
        TheView = nullptr;
    }
    ViewScreen view{};
};

TEST_F(LayoutEditorScreenTest, KeysEditTheSelectionAndUnknownKeysGoNowhere) {
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(EditorOpenOverView());
    EXPECT_EQ(ActiveScreen, &editor->head);
    Put(Rec(0, 0, kCone));
    SelectAll();
    // PgUp raises the cone a quarter metre; Ctrl + Z takes it back, Ctrl + Y again.
    Press(VK_PRIOR);
    Play();
    ExpectLayout(Layout(), {Rec(0, 0, kCone, kFloat, 10, 3)});
    Press('Z', VK_CONTROL);
    Play();
    ExpectLayout(Layout(), {Rec(0, 0, kCone)});
    Press('Y', VK_CONTROL);
    Play();
    ExpectLayout(Layout(), {Rec(0, 0, kCone, kFloat, 10, 3)});
    // Period turns the one selected object by 1/256 turn (the placement
    // heading is kept negated: its stored value grows).
    Press(190);
    Play();
    EXPECT_EQ(Layout()[0].heading, 9);
    // Del removes it; C empties the selection; keys of the view go on to it.
    Press(VK_DELETE);
    Play();
    EXPECT_EQ(CountLayoutRecords(), 0);
    EXPECT_EQ(editor->selection.count, 0);
    Press('P');
    Press('A');  // no action: only the sound
    EXPECT_EQ(view.keys, (std::vector<int>{'P'}));
    EXPECT_EQ(BundleMessageCount(), 0);
}

TEST_F(LayoutEditorScreenTest, OPlacesPendingObjectsOncePerPressAndEscAsksBeforeLosingChanges) {
    editor->PickModel(kCone);
    editor->selection.records[0].flags = kFloat;
    Point(4.0, 2.0);
    plat::PostWindowEvent(plat::WM_KEYDOWN_MSG, 'O');
    PumpWindowMessages();
    LayoutEditorFrame(&editor->head);
    LayoutEditorFrame(&editor->head);  // still held: no second add
    plat::PostWindowEvent(plat::WM_KEYUP_MSG, 'O');
    PumpWindowMessages();
    LayoutEditorFrame(&editor->head);
    Play();
    ASSERT_EQ(CountLayoutRecords(), 1);
    EXPECT_EQ(Layout()[0].x, 64);
    EXPECT_EQ(editor->placing, LE_PLACING);
    // Unsaved changes: Esc asks first; the editor stays until yes.
    Press(VK_ESCAPE);
    EXPECT_EQ(LayoutEditorFrame(&editor->head), &editor->head);
    ASSERT_NE(editor->head.child, nullptr);
    EXPECT_NE(CurrentLayoutEditor, nullptr);
    LayoutEditorRequestExit(true);  // the control protocol does not ask; the dialog goes
    EXPECT_EQ(LayoutEditorFrame(&editor->head), nullptr);
    EXPECT_EQ(CurrentLayoutEditor, nullptr);
    EXPECT_FALSE(EditorOpenOverView());
}

TEST(LayoutEditorOpening, TheGameViewsRequestOpensOneEditorAsItsOwnersChild) {
    ScreenProcess owner{};
    InitProcess(&owner, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0);
    OpenGameViewScreen(&owner, GAME_SCREEN_LAYOUT_EDITOR, 0);
    ASSERT_NE(CurrentLayoutEditor, nullptr);
    LayoutEditor* first = CurrentLayoutEditor;
    EXPECT_EQ(owner.child, &first->head);
    EXPECT_TRUE(EditorOpenOverView());
    OpenGameViewScreen(&owner, GAME_SCREEN_LAYOUT_EDITOR, 0);
    EXPECT_EQ(CurrentLayoutEditor, first);
    EXPECT_EQ(owner.child, &first->head);
    RemoveSub(&owner, "test");
    EXPECT_EQ(owner.child, nullptr);
    EXPECT_EQ(CurrentLayoutEditor, nullptr);
    EXPECT_FALSE(EditorOpenOverView());
}

}  // namespace
