// The layout editor's screen over the game view: creation and closing, the
// per-frame key polls, the key handler, leaving, and the camera services
// of the command processor.
#include <cmath>
#include <cstdio>

#include "base/colour.h"
#include "base/options.h"
#include "base/services.h"
#include "base/view.h"
#include "devices/sound.h"
#include "editors/layouteditor.h"
#include "race/camera.h"
#include "race/services.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/mainloop.h"
#include "shell/services.h"
#include "shell/window.h"
#include "world/layout.h"

int32_t EditorViewMode = 0;
float EditorRoll = 0.0f;
uint32_t EditorOptionFlags = EDITOR_EDIT_MODE;

namespace {

constexpr uint8_t kEditorInputMode = 6;
constexpr uint16_t kStartPitch = 2185;  // 12 degrees down
constexpr float kStartPlacementSize = 6.0f;
constexpr int kVkComma = 188, kVkPeriod = 190, kVkEscape = 27, kVkTab = 9, kVkSpace = 32;
constexpr float kFovMin = 10.0f, kFovMax = 120.0f;

LayoutEditor* Editor(ScreenProcess* p) { return reinterpret_cast<LayoutEditor*>(p); }

void InvalidKey() { PlayUISound(3); }

void ToParent(ScreenProcess* p, int key) {
    if (p->parent && p->parent->key) p->parent->key(p->parent, key);
}

bool LayoutLoading() { return LayoutFile.count > LayoutFile.sent; }

// In the first frame after termination: the camera's roll back to level,
// the view mode closed, the input mode popped and the record freed.
void Close(LayoutEditor* e) {
    TheCamera.roll = 0;
    EditorRoll = 0.0f;
    EditorViewMode = 0;
    PopInputMode();
    DestroyLayoutEditorRecord();
}

// An edge-triggered key of the frame polls: true on the frame in which it
// is first seen down.
bool KeyEdge(uint8_t* edge, int vk) {
    const bool down = KeyHeld[vk] != 0;
    const bool fresh = down && !*edge;
    *edge = down ? 1 : 0;
    return fresh;
}

void CheckKeys(LayoutEditor* e, bool editing) {
    const bool m = KeyEdge(&e->mKeyEdge, 'M');
    const bool o = KeyEdge(&e->oKeyEdge, 'O');
    if (CtrlDown) return;
    if (editing && m) e->MoveSelection("move object", "move objects");
    if (o && (editing || !ShiftDown)) e->AddObjects(false);
}

void ExitAnyway(ScreenProcess* p, int, int) { Terminate(p); }

}  // namespace

bool LayoutEditorEditing(const LayoutEditor* e) {
    return e && e->editingAllowed && (EditorOptionFlags & EDITOR_EDIT_MODE) &&
           !(EditorOptionFlags & EDITOR_PANEL_HIDDEN);
}

LayoutEditor* CreateLayoutEditor(ScreenProcess* parent) {
    if (CurrentLayoutEditor) return nullptr;
    LayoutEditor* e = CreateLayoutEditorRecord();
    if (!e) return nullptr;
    PushInputMode(kEditorInputMode);
    InitProcess(&e->head, parent, LayoutEditorFrame, LayoutEditorOnKey, LayoutEditorOnMouse, nullptr, 1, 0);
    EditorViewMode = 1;
    EditorRoll = 0.0f;
    TheCamera.pitch = kStartPitch;
    Camera::UpdateBackDirection(&TheCamera);
    LayoutEditorResetCamera();
    e->placementHeading = 128;
    e->placementSize = kStartPlacementSize;
    e->paletteTab = TAB_OBJECTS;
    SetActiveScreen(&e->head);
    return e;
}

void OpenLayoutEditorScreen(void* owner) {
    auto* parent = static_cast<ScreenProcess*>(owner);
    if (LayoutEditor* e = CreateLayoutEditor(parent)) AddSub(parent, &e->head);
}

ScreenProcess* LayoutEditorFrame(ScreenProcess* p) {
    LayoutEditor* e = Editor(p);
    if (!p->alive) {
        // A dialog still open takes the editor's place under the game view.
        ScreenProcess* child = p->child;
        if (child) child->parent = p->parent;
        Close(e);
        return child;
    }
    if (p->child) {
        RunSub(p);
        if (p->child) {
            // A held O or M does not act when the child closes.
            e->oKeyEdge = e->mKeyEdge = 1;
            return p;
        }
    }
    if (CloseAllScreens) {
        Terminate(p);
        return p;
    }
    LayoutEditorZoomKeys(float(FrameTimeMs) * 0.001f);
    const bool editing = LayoutEditorEditing(e);
    CheckKeys(e, editing);
    if (e->rotationPending) {
        const LayoutRecord* primary = e->Primary();
        if (!e->placing && primary && primary->heading != uint8_t(-e->placementHeading)) {
            e->explicitMove = 1;
            if (!e->MoveSelection("rotate object", "rotate objects"))
                e->placementHeading = uint8_t(-e->Primary()->heading);
        }
        e->rotationPending = 0;
    }
    if (!(EditorOptionFlags & EDITOR_PANEL_HIDDEN)) LayoutEditorDrawPanel(e);
    return p;
}

void LayoutEditorOnMouse(ScreenProcess* p, MouseEvent* event) { ProcessButtons(p, event); }

void LayoutEditorRequestExit(bool forced) {
    LayoutEditor* e = CurrentLayoutEditor;
    if (!e) return;
    if (e->editingAllowed && LayoutLoading()) {
        MsgWarnBeep("Can't exit while loading");
        return;
    }
    if (e->editingAllowed && !forced && LayoutFile.state == LAYOUT_STATE_CHANGED) {
        AskYesNo(&e->head, ExitAnyway, "Changes are not saved", "Exit anyway?", 0, 0, MESSAGE_MODE_NORMAL);
        return;
    }
    Terminate(&e->head);
}

void LayoutEditorOnKey(ScreenProcess* p, int key) {
    LayoutEditor* e = Editor(p);
    const bool shift = ShiftDown != 0, ctrl = CtrlDown != 0;
    const bool editing = LayoutEditorEditing(e);
    const int c = (editing || e->placing) ? e->selection.count : 0;
    if (key >= '0' && key <= '9' && (shift || ctrl)) {
        LayoutEditorViewSlotKey(e, key - '0', shift, ctrl);
        return;
    }
    switch (key) {
        case kVkTab:
        case 'H':
        case SC_SHIFT_F2:
        case SC_SHIFT_F3: ToParent(p, key); return;
        case kVkEscape:
        case 'X': LayoutEditorRequestExit(false); return;
        case kVkSpace:
            if (EditorOptionFlags & EDITOR_PANEL_HIDDEN) {
                EditorOptionFlags &= ~EDITOR_PANEL_HIDDEN;
            } else {
                if ((EditorOptionFlags & EDITOR_EDIT_MODE) && !shift) e->selection.count = 0;
                EditorOptionFlags |= EDITOR_PANEL_HIDDEN;
            }
            return;
        case '1': case '2': case '3': case '4': case '5': case '6': case '7':
        case 'V': LayoutEditorNextView(e, shift); return;
        case 'M': case 'S': case 'D':
        case SC_UP: case SC_DOWN: case SC_LEFT: case SC_RIGHT: return;
        case 'B': case 'I': case 'K': case 'Q': case 'R': case 'Z':
        case 'P':
            if (key == 'P' ? !shift : shift) ToParent(p, key);
            return;
        case 'C':
            if (!shift) e->ClearSelections();
            return;
        case 'E':
        case 'W':
            if (!shift && editing) e->AdjustWidth(key == 'E', false);
            return;
        case 'F':
            if (shift ? (EditorOptionFlags & EDITOR_PANEL_HIDDEN) != 0 : !editing) ToParent(p, key);
            return;
        case 'N':
            if (shift || (EditorOptionFlags & EDITOR_PANEL_HIDDEN)) ToParent(p, key);
            return;
        case 'O':
            if (shift && !editing) AddSub(p, OpenOptions(p));
            return;
        case kVkComma:
        case kVkPeriod:
            if (!editing && c == 0) {
                ToParent(p, key);
                return;
            }
            if (e->placing || (editing && e->selection.count == 1)) e->AdjustHeading(key == kVkPeriod, shift, false);
            return;
        case SC_PAGE_UP:
        case SC_PAGE_DOWN:
            if (editing || c != 0) e->AdjustPosition(key == SC_PAGE_UP ? 5 : 4, false, shift);
            return;
        case SC_DELETE: e->DeleteSelection(false); return;
        case SC_COPY: e->ToggleCopy(); return;
        case SC_PASTE: e->AddObjects(true); return;
        case SC_CUT: e->DeleteSelection(true); return;
        case SC_UNDO: e->Undo(); return;
        case SC_REDO: e->Redo(); return;
        default: InvalidKey(); return;
    }
}

// ---- The command processor's free camera -----------------------------------------------

bool EditorOpenOverView() { return CurrentLayoutEditor && EditorViewMode != 0; }

void PlaceEditorCamera(int x, int y, int z, int heading, int pitch, float roll, float fov) {
    if (!CurrentLayoutEditor) return;
    TheCamera.position = FixVec{x, y, z};
    TheCamera.heading = uint16_t(heading);
    TheCamera.pitch = uint16_t(pitch);
    Camera::UpdateBackDirection(&TheCamera);
    EditorRoll = roll < -EDITOR_ROLL_RANGE ? -EDITOR_ROLL_RANGE : roll > EDITOR_ROLL_RANGE ? EDITOR_ROLL_RANGE : roll;
    Options.editorFov = fov < kFovMin ? kFovMin : fov > kFovMax ? kFovMax : fov;
    EditorViewMode = 1;
}

void EditorCamera(int* x, int* y, int* z, int* heading, int* pitch, float* roll) {
    *x = TheCamera.position.x;
    *y = TheCamera.position.y;
    *z = TheCamera.position.z;
    *heading = TheCamera.heading;
    *pitch = int16_t(TheCamera.pitch);
    *roll = EditorRoll;
}

float EditorRollRange() { return EDITOR_ROLL_RANGE; }
