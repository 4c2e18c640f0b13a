// The layout editor's panel: the main row, the undo row, the palette tabs,
// the object column and the layout column, rebuilt as buttons every frame.
#include <cstdarg>
#include <cstdio>

#include "base/colour.h"
#include "base/services.h"
#include "editors/layouteditor.h"
#include "race/gameview.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/services.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "world/layoutobject.h"
#include "world/layout.h"
#include "world/world.h"

namespace {

constexpr float kRow = 0.05f;         // row height
constexpr float kBottom = 0.95f;      // top of the bottom row
constexpr float kMainWidth = 0.175f;  // buttons of the main row
constexpr float kTabWidth = 0.2f;
constexpr float kColumnLeft = 0.75f;  // the object and layout columns
constexpr float kGap = 0.02f;
const char kUndoArrow[] = "\x8B";
const char kRedoArrow[] = "\x9B";
const char kBullet[] = "\x95";

enum MainButton : int { MAIN_EXIT = 0, MAIN_EDIT = 1, MAIN_MORE = 2, MAIN_KEYS = 3, MAIN_OPTIONS = 4, MAIN_UNDO = 6, MAIN_REDO = 7 };
enum LayoutButton : int { LAYOUT_CIRCLES = 0, LAYOUT_OBJECTS = 1, LAYOUT_CLEAR_ALL = 2, LAYOUT_SELECTED = 3 };

constexpr uint32_t kMorePanel = 0x400;
constexpr uint32_t kKeysHidden = 64;

LayoutEditor* Editor(ScreenProcess* p) { return reinterpret_cast<LayoutEditor*>(p); }

// A text that lives until the panel is built again.
const char* PanelText(LayoutEditor* e, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* PanelText(LayoutEditor* e, const char* format, ...) {
    if (e->panelTextCount >= LayoutEditor::PANEL_TEXTS) return "";
    char* out = e->panelText[e->panelTextCount++];
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, sizeof e->panelText[0], format, args);
    va_end(args);
    return out;
}

const Colour* Normal() { return &InterfaceColours.textUnselected; }
const Colour* Selected() { return &InterfaceColours.textSelected; }
const Colour* Unavailable() { return &InterfaceColours.textUnavailable; }
const Colour* Pick(bool selected) { return selected ? Selected() : Normal(); }

void Label(float left, float top, float right, const char* text, int align, const Colour* colour) {
    AddValueButton(nullptr, left, top, right, top + kRow, 0, text, 0, align, BUTTON_KIND_LABEL, colour, nullptr);
}

void OnMain(ScreenProcess* p, int, intptr_t id) {
    LayoutEditor* e = Editor(p);
    switch (id) {
        case MAIN_EXIT: LayoutEditorRequestExit(false); break;
        case MAIN_EDIT:
            if (!e->editingAllowed) break;
            if ((EditorOptionFlags & EDITOR_EDIT_MODE) && !ShiftDown) e->selection.count = 0;
            EditorOptionFlags ^= EDITOR_EDIT_MODE;
            break;
        case MAIN_MORE: EditorOptionFlags ^= kMorePanel; break;
        case MAIN_KEYS: EditorOptionFlags ^= kKeysHidden; break;
        case MAIN_OPTIONS: AddSub(p, OpenOptions(p)); break;
        case MAIN_UNDO: e->Undo(); break;
        case MAIN_REDO: e->Redo(); break;
        default: break;
    }
}

void OnTab(ScreenProcess* p, int, intptr_t tab) {
    LayoutEditor* e = Editor(p);
    e->paletteTab = int(tab);
    e->ClearSelections();
}

void OnModel(ScreenProcess* p, int, intptr_t model) { Editor(p)->PickModel(int(model)); }

void OnControl(ScreenProcess* p, int, intptr_t kind) {
    LayoutEditor* e = Editor(p);
    if (e->PickControl(int(kind))) return;
    // The kind exists: the user chooses to select or to delete it.
    static const char* const kSelect = "Select";
    static const char* const kDelete = "Delete";
    static const char* const* const kChoices[] = {&kSelect, &kDelete};
    char prompt[64];
    std::snprintf(prompt, sizeof prompt, "A %s has already been created", ControlKindName(int(kind)));
    AskChoice(p, [](ScreenProcess* q, int value, int choice) {
        if (CurrentLayoutEditor) Editor(q)->ChooseExistingControl(value, choice == 1);
    }, prompt, kChoices, 2, int(kind), -2);
}

void ClearAll(ScreenProcess*, int, int) {
    QueueLayoutClear();
    ShowNotRecordingNotice();
}

void OnLayout(ScreenProcess* p, int, intptr_t id) {
    LayoutEditor* e = Editor(p);
    switch (id) {
        case LAYOUT_CIRCLES: e->paletteTab = TAB_MARSHALL; break;
        case LAYOUT_OBJECTS: e->paletteTab = TAB_OBJECTS; break;
        case LAYOUT_CLEAR_ALL:
            AskYesNo(p, ClearAll, "Clear all objects from layout?", "", 0, 0, MESSAGE_MODE_NORMAL);
            break;
        case LAYOUT_SELECTED: e->ClearSelections(); break;
        default: break;
    }
}

void PropertyRows(LayoutEditor* e, float y);

void UndoRow(LayoutEditor* e) {
    if (LayoutRoute.status == 2) {
        Label(-0.3f, kBottom, 0.3f, LayoutRoute.message, 0, Unavailable());
        return;
    }
    ScreenProcess* p = &e->head;
    if (e->undoCount > 0) {
        Label(-0.3f, kBottom, -0.03f, e->undo[e->undoCount - 1].label, 2, Normal());
        AddButton(p, -0.03f, kBottom, 0.0f, 1.0f, MAIN_UNDO, kUndoArrow, 0, 0, BUTTON_KIND_PLAIN, Normal(), OnMain);
    }
    const bool redo = e->undoCount < LAYOUT_UNDO_ENTRIES &&
                      (e->undo[e->undoCount].added.count > 0 || e->undo[e->undoCount].removed.count > 0);
    if (redo) {
        if (e->undoCount == 0) Label(-0.03f, kBottom, 0.0f, kBullet, 0, Unavailable());
        AddButton(p, 0.0f, kBottom, 0.03f, 1.0f, MAIN_REDO, kRedoArrow, 0, 0, BUTTON_KIND_PLAIN, Normal(), OnMain);
        Label(0.03f, kBottom, 0.3f, e->undo[e->undoCount].label, 1, Normal());
    }
}

void ObjectColumn(LayoutEditor* e) {
    ScreenProcess* p = &e->head;
    const LayoutRecord* primary = e->Primary();
    float y = -0.93f;
    auto row = [&](intptr_t value, const char* text, bool selected, ButtonHandler onClick) {
        AddButton(p, kColumnLeft, y, 1.0f, y + kRow, value, text, 0, 0, BUTTON_KIND_PLAIN, Pick(selected), onClick);
        y += kRow;
    };
    if (e->paletteTab == TAB_CONTROL) {
        static const int kOrder[5] = {1, 3, 4, 5, 2};
        static const char* const kNames[6] = {"", "Velkor Ring Start", "Finish Line", "Checkpoint 1", "Checkpoint 2",
                                              "Checkpoint 3"};
        for (int kind : kOrder)
            row(kind, kNames[kind], primary && primary->ControlKind(nullptr) == kind, OnControl);
        y += kGap;
    }
    if (e->paletteTab == TAB_MARSHALL) {
        static const int kOrder[4] = {LAYOUT_RESTRICTED, LAYOUT_ROUTE_CHECKER, LAYOUT_CIRCLE, LAYOUT_CHECKPOINT_LINE};
        static const char* const kNames[4] = {"Restricted area", "Route checker", "Dexlink circle", "Dexlink checkpoint"};
        for (int i = 0; i < 4; i++) row(kOrder[i], kNames[i], primary && primary->index == kOrder[i], OnModel);
        y += kGap;
    }
    const World* w = CurrentWorld;
    if (w && w->models && e->paletteTab != TAB_MARSHALL) {
        for (int m = 1; m < LAYOUT_FIRST_UNUSED && m < w->modelCount && y < kBottom - kRow; m++) {
            const ObjectModelEntry* entry = w->models[m];
            if (!entry || !entry->present || PaletteTabOfModel(m) != e->paletteTab) continue;
            row(m, PanelText(e, "model %d", m), primary && primary->index == m, OnModel);
        }
    }
    PropertyRows(e, y);
}

void OnPosition(ScreenProcess* p, int mouse, intptr_t direction) {
    Editor(p)->AdjustPosition(int(direction), (mouse & 2) != 0, ShiftDown != 0);
}
void OnHeading(ScreenProcess* p, int mouse, intptr_t up) {
    Editor(p)->AdjustHeading(up != 0, ShiftDown != 0, (mouse & 2) != 0);
}
void OnWidth(ScreenProcess* p, int mouse, intptr_t up) { Editor(p)->AdjustWidth(up != 0, (mouse & 2) != 0); }
void OnStopFloating(ScreenProcess* p, int, intptr_t) { Editor(p)->StopFloating(); }

// The rows of the primary record below the object column's buttons.
void PropertyRows(LayoutEditor* e, float y) {
    const LayoutRecord* primary = e->Primary();
    if (!primary) return;
    ScreenProcess* p = &e->head;
    y += kGap;
    if (!e->placing) {
        static const char* const kAxis[3] = {"X : %.2f", "Y : %.2f", "Z : %.2f"};
        const double values[3] = {primary->x * 0.0625, primary->y * 0.0625, primary->height * 0.25};
        for (int axis = 0; axis < 3; axis++, y += kRow) {
            AddButton(p, 0.75f, y, 0.78f, y + kRow, axis * 2, "\xBA", 0, 0, BUTTON_KIND_PLAIN, Normal(), OnPosition);
            AddButton(p, 0.78f, y, 0.81f, y + kRow, axis * 2 + 1, "\xB9", 0, 0, BUTTON_KIND_PLAIN, Normal(),
                      OnPosition);
            Label(0.81f, y, 1.0f, PanelText(e, kAxis[axis], values[axis]), 1, Normal());
        }
        if (!primary->IsAdjustable() && primary->index < LAYOUT_FIRST_UNUSED) {
            if (primary->flags & LAYOUT_KEEPS_HEIGHT)
                AddButton(p, kColumnLeft, y, 1.0f, y + kRow, 0, "place on ground", 0, 0, BUTTON_KIND_PLAIN, Normal(),
                          OnStopFloating);
            else
                Label(kColumnLeft, y, 1.0f, "on ground", 0, Normal());
            y += kRow;
        }
    }
    const LayoutRecord* single = e->Primary(true);
    const int kind = single ? single->ControlKind(nullptr) : 0;
    if (single && (single->index >= LAYOUT_CHECKPOINT_LINE || kind >= 2)) {
        const bool diameter = single->index > LAYOUT_CHECKPOINT_LINE;
        AddButton(p, 0.75f, y, 0.78f, y + kRow, 0, "\xBA", 0, 0, BUTTON_KIND_PLAIN, Normal(), OnWidth);
        AddButton(p, 0.78f, y, 0.81f, y + kRow, 1, "\xB9", 0, 0, BUTTON_KIND_PLAIN, Normal(), OnWidth);
        Label(0.81f, y, 1.0f, PanelText(e, diameter ? "Diameter : %.0f m" : "Width : %.0f m", double(e->placementSize)),
              1, Normal());
        y += kRow;
    }
    // Heading: the arrows act when placing or with one object selected.
    Label(kColumnLeft, y, 1.0f, PanelText(e, "Heading %.1f\xB0 :", e->placementHeading * 358.59375 / 255.0 - 180.0),
          0, Normal());
    y += kRow;
    const bool turns = e->placing || e->selection.count == 1;
    AddButton(p, 0.75f, y, 0.78f, y + kRow, 0, turns ? kUndoArrow : kBullet, 0, 0, BUTTON_KIND_PLAIN, Normal(),
              turns ? OnHeading : nullptr);
    AddButton(p, 0.97f, y, 1.0f, y + kRow, 1, turns ? kRedoArrow : kBullet, 0, 0, BUTTON_KIND_PLAIN, Normal(),
              turns ? OnHeading : nullptr);
}

void LayoutColumn(LayoutEditor* e) {
    ScreenProcess* p = &e->head;
    AddButton(p, kColumnLeft, kBottom, 1.0f, 1.0f, MAIN_OPTIONS, "Options", 0, 0, BUTTON_KIND_PLAIN, Selected(),
              OnMain);
    if (!e->editingAllowed) return;
    const int objects = CurrentWorld ? CurrentWorld->runTimeObjectCount : 0;
    const int circles = SpecialLayout.count;
    const char* name = LayoutFile.name[0] ? LayoutFile.name : "[unnamed]";
    const char* circleText = PanelText(e, "circles : %d", circles);
    const char* objectText = PanelText(e, "objects : %d", objects);
    const char* selected = PanelText(e, "selected : %d", e->selection.count);
    struct Row {
        const char* text;
        intptr_t id;  // -1 a label
    } rows[6];
    int n = 0;
    rows[n++] = {name, -1};
    if (circles > 0) rows[n++] = {circleText, LAYOUT_CIRCLES};
    if (objects > 0) rows[n++] = {objectText, LAYOUT_OBJECTS};
    if (circles == 0 && objects == 0) rows[n++] = {"[empty]", -1};
    if (circles > 0 || objects > 0) rows[n++] = {"Clear all", LAYOUT_CLEAR_ALL};
    if (e->selection.count > 0) rows[n++] = {selected, LAYOUT_SELECTED};
    for (int i = 0; i < n; i++) {
        const float top = kBottom - kRow * float(n - i);
        if (rows[i].id < 0)
            Label(kColumnLeft, top, 1.0f, rows[i].text, 0, Normal());
        else
            AddValueButton(p, kColumnLeft, top, 1.0f, top + kRow, rows[i].id, rows[i].text, 0, 0, BUTTON_KIND_PLAIN,
                           Normal(), OnLayout);
    }
}

}  // namespace

void LayoutEditorDrawPanel(LayoutEditor* e) {
    ScreenProcess* p = &e->head;
    e->panelTextCount = 0;
    const bool editing = LayoutEditorEditing(e);
    float x = -1.0f;
    auto main = [&](intptr_t id, const char* text, const Colour* colour) {
        AddButton(p, x, kBottom, x + kMainWidth, 1.0f, id, text, 0, 0, BUTTON_KIND_PLAIN, colour, OnMain);
        x += kMainWidth;
    };
    main(MAIN_EXIT, "exit", &InterfaceColours.buttonRed);
    main(MAIN_KEYS, "keys", Pick(!(EditorOptionFlags & kKeysHidden)));
    main(MAIN_EDIT, "edit",
         !e->editingAllowed ? Unavailable() : Pick((EditorOptionFlags & EDITOR_EDIT_MODE) != 0));
    main(MAIN_MORE, "more", Pick((EditorOptionFlags & kMorePanel) != 0));
    if (editing) {
        UndoRow(e);
        for (int t = 0; t < PALETTE_TABS; t++) {
            const float left = -0.6f + kTabWidth * float(t);
            AddButton(p, left, -1.0f, left + kTabWidth, -0.95f, t, PaletteTabLabels[t], 0, 0,
                      BUTTON_KIND_PLAIN, Pick(e->paletteTab == t), OnTab);
        }
        ObjectColumn(e);
    }
    LayoutColumn(e);
}
