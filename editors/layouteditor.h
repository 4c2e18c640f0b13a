#pragma once
// The layout editor's record: the selection of up to 30 layout records, the
// undo history of 40 entries, the placement choices, and the operations
// that build, move, add, delete and change layout objects.
//
// The editor never changes the world itself: every change, undo and redo
// goes out as a layout objects packet (type 100) on the outgoing bundle and
// takes effect when the packet flow plays it, the same on every side. In
// edit mode (placing 0) the selection holds existing objects; in placing
// mode (placing 1) it holds pending new objects that follow the pointer.
// The selection's last record is the primary record: the reference point of
// moves and rotations and the one whose properties the panels show.
#include <cstdint>

#include "shell/process.h"
#include "world/layout.h"

class LayoutObject;

// The editor's selection and the blocks of an undo entry share the layout
// of a layout objects packet (type 0 in the editor's own selection).
using ObjectSelection = LayoutObjectsPacket;

constexpr int LAYOUT_UNDO_ENTRIES = 40;
constexpr int UNDO_LABEL_BYTES = 32;
constexpr uint8_t LAYOUT_POSITION_REPORT = 7;  // action of the pointer position report
constexpr uint8_t SELECTION_EXISTING = 4;      // SetSelection flag: existing objects to select
constexpr int LAYOUT_MAX_STARTS = 40;          // start positions, and pit positions
constexpr int16_t LAYOUT_XY_LIMIT = 32640;     // +-2040 m in 1/16 m
constexpr int LAYOUT_Z_LIMIT = 240;            // 60 m in 1/4 m
// Report contexts of the world's side-effect-free tests (count byte).
constexpr uint8_t LAYOUT_TEST_MOVE = 254;  // "Can't move :"
constexpr uint8_t LAYOUT_TEST_ADD = 255;   // "Can't add :"

// Mode after an undo entry, and the placing byte.
enum LayoutEditMode : uint8_t { LE_EDIT = 0, LE_PLACING = 1, LE_CLEARED = 2 };

// Palette tabs.
enum LayoutPaletteTab : int {
    TAB_CHALK = 0,
    TAB_CONES = 1,
    TAB_TYRES = 2,
    TAB_MARKERS = 3,
    TAB_OBJECTS = 4,
    TAB_CONCRETE = 5,
    TAB_CONTROL = 6,
    TAB_MARSHALL = 7,
};
constexpr int PALETTE_TABS = 8;
extern const char* const PaletteTabLabels[PALETTE_TABS];
// The tab of a model index (0 control objects: tab 6); -1 for unused indices.
int PaletteTabOfModel(int model);
// The name of a control kind 1..5 ("start position", "finish line", ...).
const char* ControlKindName(int kind);

struct UndoEntry {
    uint8_t modeBefore;  // the placing byte when the entry was made
    uint8_t modeAfter;   // LayoutEditMode
    char label[UNDO_LABEL_BYTES];
    ObjectSelection selection;  // restored on undo
    ObjectSelection removed;    // action 2 while applied, 1 once undone
    ObjectSelection added;      // action 1 while applied, 2 once undone
};
static_assert(sizeof(UndoEntry) == 2 + UNDO_LABEL_BYTES + 3 * LAYOUT_PACKET_BYTES);

struct LayoutEditor {
    ScreenProcess head{};  // first: the editor is the game view's child screen
    ObjectSelection selection{};
    UndoEntry undo[LAYOUT_UNDO_ENTRIES]{};
    uint8_t undoCount = 0;
    uint8_t placing = LE_EDIT;
    uint8_t trackGround = 0;
    uint8_t viewMode = 1;        // 0 the view of a car: no editing
    uint8_t editingAllowed = 1;  // the session lets this program edit
    uint8_t fromEntryScreen = 0; // the entry screen's game mode: no load or save
    // New records take the heading byte -placementHeading.
    uint8_t placementHeading = 128;
    float placementSize = 4.0f;  // metres: width or diameter of new lines and circles
    int paletteTab = TAB_CONES;
    int tyreColour = 0, chalkColour = 0, checkpointChoice = 0, standChoice = 1;
    // An explicit move (typed or stepped) in place of the pointer, in
    // record units; cleared after each move.
    uint8_t explicitMove = 0;
    int32_t moveDelta[3] = {0, 0, 0};
    uint8_t snapToMetres = 0;  // Shift held: the pointer target on whole metres
    uint8_t oKeyEdge = 0, mKeyEdge = 0;  // O and M were down at the last poll
    uint8_t rotationPending = 0;         // the heading slider moved
    // The free camera (editors/layouteditor_camera.cpp): the displacement
    // asked for in this step (16.16), the ground last found under the
    // camera (x, y, height; valid while groundLocked) and the pause
    // changes noted for the follow step.
    int32_t pendingMove[3] = {0, 0, 0};
    int32_t groundRef[3] = {0, 0, 0};
    uint8_t groundLocked = 0;
    uint8_t pausedNoted = 0, resumedNoted = 0;
    int8_t viewSlot = -1;  // the stored view gone to or stored last, -1 none
    // The panel's own texts of this frame (buttons keep pointers to them).
    static constexpr int PANEL_TEXTS = 48;
    char panelText[PANEL_TEXTS][40]{};
    int panelTextCount = 0;

    // ---- History --------------------------------------------------------------------
    // Appends an entry (nothing when neither block has records); label "%s
    // (%d)" with the count when more than one record is concerned.
    void PushUndo(const char* label, const ObjectSelection* selection, const ObjectSelection* removed,
                  const ObjectSelection* added, int modeAfter);
    // PushUndo with mode after = placing, then queues the removed and then
    // the added packet with the quiet flag.
    void RecordChange(const char* label, const ObjectSelection* selection, const ObjectSelection* removed,
                      const ObjectSelection* added);
    bool Undo();
    bool Redo();

    // ---- Selection ------------------------------------------------------------------
    void ApplySelectionPacket(const ObjectSelection& block);
    void SelectionToPacket(ObjectSelection* block);
    void SetSelection(int count, int flags, const LayoutRecord* records);
    void PruneSelection();
    void SelectionChanged();
    int FindInSelection(const LayoutRecord& r) const;
    // The primary record; none when empty, or (single) when more than one
    // is selected.
    const LayoutRecord* Primary(bool single = false) const;
    // The view report's two bytes: with the panel shown, state 2 while
    // editing (and the primary record's model when something is selected),
    // else 1; with the panel hidden both are left as they were.
    void GetStatus(uint8_t* state, uint8_t* model) const;
    int CountExisting() const;
    void RemoveAt(int i);
    bool AddRecordToSelection(const LayoutRecord& r);  // special records
    bool AddObjectToSelection(const LayoutObject* o);  // world layout objects
    void ClearSelections();

    // ---- Operations -----------------------------------------------------------------
    void PickModel(int model);
    // Kinds 1..5. When the layout has one of that kind already the caller
    // asks "A %s has already been created": ChooseExistingControl answers it.
    // Result: true when a new record is pending or the choice was cancelled,
    // false when the question must be asked.
    bool PickControl(int kind);
    void ChooseExistingControl(int kind, bool remove);
    bool BuildMovedCopy(ObjectSelection* out);
    bool MoveSelection(const char* one, const char* many);
    bool AddObjects(bool fromPaste);
    bool DeleteSelection(bool cut);
    bool ToggleCopy();
    bool SetSelectionFlags(int mask, int value, int filter, const char* label);
    bool SetSpecialFlags(int mask, int value, int filter, const char* label);
    // Option code x 2 + direction (0 down, 1 up).
    bool ChangeAttributes(int id);
    bool StopFloating();
    bool AdjustWidth(bool up, bool big);
    bool AdjustHeading(bool up, bool shift, bool big);
    // Directions 0 x-, 1 x+, 2 y-, 3 y+, 4 z-, 5 z+.
    bool AdjustPosition(int direction, bool big, bool shift);
    // A typed coordinate (axis 0 x, 1 y, 2 z, metres) of the primary record.
    bool TypePosition(int axis, const char* text);
    // Circle and route index, position index: the entered text.
    bool SetOrdinal(const char* text);
    bool SetPositionIndex(const char* text);
    void StepLaps(bool up);

    // Internal.
    bool PointerTarget(int32_t target[3]);
    bool TestRecords(const ObjectSelection& c, uint8_t context, const ObjectSelection* moving);
    bool CommitFlagChanges(const ObjectSelection& before, const ObjectSelection& removed,
                           const ObjectSelection& added, const char* label);
    LayoutRecord NewRecord(int model, int controlKind);
};

// ---- The editor screen (editors/layouteditor_screen.cpp) ------------------------------

// 0 closed, 1 free camera, 2 walk, 3 follow a car.
extern int32_t EditorViewMode;
// The camera's target roll (radians), within +-EDITOR_ROLL_RANGE.
extern float EditorRoll;
constexpr float EDITOR_ROLL_RANGE = 1.57079633f;
// The move speeds (m/s) of the free, follow and walk modes, the least
// height above the ground and the walker's eye height (m); not saved.
enum EditorSpeedSlot : int { SPEED_FREE = 0, SPEED_FOLLOW = 1, SPEED_WALK = 2 };
extern float EditorMoveSpeeds[3];
extern float EditorMinimumHeight;
extern float EditorEyeHeight;
// The camera's velocity of the last step (m/s, x y z), read by the game view.
extern float EditorCameraVelocity[3];
// The ground height (16.16) below a point; false when no ground is found
// or the point lies deeper than 20 m below zero.
bool EditorGroundHeight(int32_t x, int32_t y, int32_t z, int32_t* ground);
// The zoom keys 4 (out fast) to 7 (in fast) over a frame of this many
// seconds, while neither Ctrl nor Shift is held.
void LayoutEditorZoomKeys(float seconds);
// The roll and field-of-view ramps at rest on their targets.
void LayoutEditorResetCamera();
// A digit key of the stored views: Shift stores the camera in the slot,
// Ctrl goes to it, both clear it.
void LayoutEditorViewSlotKey(LayoutEditor* e, int slot, bool shift, bool ctrl);
// V: the next stored view after the current one (backwards: the one before).
void LayoutEditorNextView(LayoutEditor* e, bool backwards);
// Free and walk: places the camera on the ground (walk at eye height, else
// at least the minimum height above it) after a view mode change.
void LayoutEditorSnapToGround(LayoutEditor* e);
// Option bits of the editor.
constexpr uint32_t EDITOR_PANEL_HIDDEN = 8;
constexpr uint32_t EDITOR_EDIT_MODE = 32;
extern uint32_t EditorOptionFlags;
// The editor over the game view's screen (its parent); none when one is
// open already or no record could be made.
LayoutEditor* CreateLayoutEditor(ScreenProcess* parent);
ScreenProcess* LayoutEditorFrame(ScreenProcess* process);
void LayoutEditorOnKey(ScreenProcess* process, int key);
void LayoutEditorOnMouse(ScreenProcess* process, MouseEvent* event);
// The exit button, Esc and X (not forced), the control protocol (forced).
void LayoutEditorRequestExit(bool forced);
// Builds the panel's buttons of this frame (editors/layouteditor_panel.cpp).
void LayoutEditorDrawPanel(LayoutEditor* e);
// The edit panel is active: editing allowed, edit mode on, panel shown.
bool LayoutEditorEditing(const LayoutEditor* e);

// The one editor (none while closed).
extern LayoutEditor* CurrentLayoutEditor;
LayoutEditor* CreateLayoutEditorRecord();
void DestroyLayoutEditorRecord();
// The editor's selection for the control protocol, the host's selection
// exchange and the view report; none when no editor exists, the view mode
// is 0 or editing is not allowed.
const ObjectSelection* GetLayoutEditorSelection();
