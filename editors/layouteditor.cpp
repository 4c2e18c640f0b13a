// The layout editor's selection, undo history and object operations.
#include "editors/layouteditor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/colour.h"
#include "base/services.h"
#include "base/text.h"
#include "devices/sound.h"
#include "net/flow.h"
#include "net/mprace.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "race/gameview.h"
#include "world/layoutobject.h"
#include "world/world.h"

LayoutEditor* CurrentLayoutEditor = nullptr;

const char* const PaletteTabLabels[PALETTE_TABS] = {"chalk",    "cones",   "tyres",   "markers",
                                                    "objects",  "concrete", "control", "marshall"};

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSoundInvalidKey = 3;
constexpr int kSoundError = 4;
constexpr int kMaxWidthBits = 31;  // width bits 2..6 of the flags, in units of 2 m
constexpr int kHeadingStep = 1;    // 1/256 turn
constexpr int kHeadingBigStep = 16;
constexpr int kMetreXY = 16;  // record units of x and y in one metre
constexpr int kMetreZ = 4;    // and of z

const char* const kControlNames[6] = {"", "start position", "finish line", "1st checkpoint", "2nd checkpoint",
                                      "3rd checkpoint"};

// Options of the adjustable models, by option code.
struct OptionField {
    uint8_t mask, shift, max;
};
const OptionField kOptions[9] = {{0, 0, 0},      {0x03, 0, 3},  {0x0C, 2, 3}, {0x03, 0, 3}, {0x0C, 2, 3},
                                 {0xF0, 4, 15}, {0xF0, 4, 15}, {0x03, 0, 3}, {0xF0, 4, 15}};

void InvalidKey() { PlayUISound(kSoundInvalidKey); }

bool IsSpecial(const LayoutRecord& r) { return r.index >= LAYOUT_CHECKPOINT_LINE; }
bool HasOrdinal(const LayoutRecord& r) { return r.index == LAYOUT_CIRCLE || r.index == LAYOUT_ROUTE_CHECKER; }
int WidthBits(uint8_t flags) { return (flags >> 2) & 31; }

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

ObjectSelection Packet(uint8_t action) {
    ObjectSelection p{};
    p.type = LAYOUT_PACKET_TYPE;
    p.action = action;
    return p;
}

void Append(ObjectSelection* p, const LayoutRecord& r) {
    if (p->count < LAYOUT_PACKET_RECORDS) p->records[p->count++] = r;
}

void Queue(const ObjectSelection& p) { QueueCountedPacket(reinterpret_cast<const uint8_t*>(&p)); }

const char* Label(int count, const char* one, const char* many) { return count == 1 ? one : many; }

void MarkLayoutChanged() {
    LayoutFile.state = LAYOUT_STATE_CHANGED;
    ShowNotRecordingNotice();
}

bool ModelPresent(int index) {
    const World* w = CurrentWorld;
    return w && w->models && index < w->modelCount && w->models[index] && w->models[index]->present;
}

// The layout object of a control kind, or none.
LayoutObject* FindLayoutControlObject(int kind) {
    const World* w = CurrentWorld;
    if (!w) return nullptr;
    for (int32_t i = w->objectCount - w->runTimeObjectCount; i < w->objectCount; i++) {
        LayoutObject* o = AsLayoutObject(w->objects[i]);
        if (o && LayoutObjectControlKind(o) == kind) return o;
    }
    return nullptr;
}

// Two special records overlap as the world's test has it: circles (all
// but checkpoint lines) closer than their radii together.
bool SpecialOverlap(const LayoutRecord& a, const LayoutRecord& b) {
    if (a.index == LAYOUT_CHECKPOINT_LINE || b.index == LAYOUT_CHECKPOINT_LINE) return false;
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
    return std::sqrt(dx * dx + dy * dy) < double((WidthBits(a.flags) + WidthBits(b.flags)) * 16);
}

// The value snapped to the next multiple of unit in the direction, when
// it is not on one; else stepped by step.
int32_t SnapOrStep(int32_t value, int unit, int step, bool up, bool snap) {
    if (snap && value % unit != 0) {
        const int32_t below = value - ((value % unit) + unit) % unit;
        return up ? below + unit : below;
    }
    return up ? value + step : value - step;
}

}  // namespace

int PaletteTabOfModel(int model) {
    if (model == LAYOUT_START_LIGHTS || (model >= LAYOUT_START_POSITION_OBJECT && model < LAYOUT_FIRST_UNUSED) ||
        model == LAYOUT_CONTROL)
        return TAB_CONTROL;
    if (model >= 4 && model <= 19) return TAB_CHALK;
    if (model >= 20 && model <= 47) return TAB_CONES;
    if (model >= 48 && model <= 63) return TAB_TYRES;
    if (model >= 64 && model <= 95) return TAB_MARKERS;
    if ((model >= 1 && model <= 3) || (model >= 96 && model <= 171)) return TAB_OBJECTS;
    if (model >= 172 && model <= 183) return TAB_CONCRETE;
    if (model >= LAYOUT_CHECKPOINT_LINE && model <= 255) return TAB_MARSHALL;
    return -1;
}

const char* ControlKindName(int kind) { return kind >= 1 && kind <= 5 ? kControlNames[kind] : ""; }

LayoutEditor* CreateLayoutEditorRecord() {
    if (!CurrentLayoutEditor) CurrentLayoutEditor = new (std::nothrow) LayoutEditor();
    return CurrentLayoutEditor;
}

void DestroyLayoutEditorRecord() {
    delete CurrentLayoutEditor;
    CurrentLayoutEditor = nullptr;
}

const ObjectSelection* GetLayoutEditorSelection() {
    const LayoutEditor* e = CurrentLayoutEditor;
    if (!e || e->viewMode == 0 || !e->editingAllowed) return nullptr;
    return &e->selection;
}

// ---- History ------------------------------------------------------------------------

void LayoutEditor::PushUndo(const char* label, const ObjectSelection* sel, const ObjectSelection* removed,
                            const ObjectSelection* added, int modeAfter) {
    const int r = removed ? removed->count : 0, a = added ? added->count : 0;
    const int n = r > a ? r : a;
    if (n == 0) return;
    if (undoCount == LAYOUT_UNDO_ENTRIES) {
        undoCount = LAYOUT_UNDO_ENTRIES - 1;
        std::memmove(&undo[0], &undo[1], sizeof(UndoEntry) * (LAYOUT_UNDO_ENTRIES - 1));
    }
    UndoEntry& e = undo[undoCount];
    std::memset(&e, 0, sizeof e);
    e.modeBefore = placing;
    e.modeAfter = uint8_t(modeAfter);
    if (n == 1)
        std::snprintf(e.label, sizeof e.label, "%s", label);
    else
        std::snprintf(e.label, sizeof e.label, "%s (%d)", label, n);
    if (sel) e.selection = *sel;
    if (removed) e.removed = *removed;
    if (added) e.added = *added;
    if (modeAfter == LE_EDIT) placing = LE_EDIT;
    else if (modeAfter == LE_PLACING) placing = LE_PLACING;
    else selection.count = 0;
    undoCount++;
    if (undoCount < LAYOUT_UNDO_ENTRIES) std::memset(&undo[undoCount], 0, sizeof(UndoEntry));
}

void LayoutEditor::RecordChange(const char* label, const ObjectSelection* sel, const ObjectSelection* removed,
                                const ObjectSelection* added) {
    PushUndo(label, sel, removed, added, placing);
    for (const ObjectSelection* p : {removed, added}) {
        if (!p || p->count == 0) continue;
        ObjectSelection q = *p;
        q.flags |= LAYOUT_PACKET_QUIET;
        Queue(q);
    }
}

namespace {
bool AllExist(const ObjectSelection& p) {
    for (int i = 0; i < p.count; i++)
        if (!p.records[i].Exists()) return false;
    return true;
}
}  // namespace

bool LayoutEditor::Undo() {
    if (undoCount == 0) {
        InvalidKey();
        return false;
    }
    UndoEntry& e = undo[undoCount - 1];
    if (e.added.action == LAYOUT_ADD_CHECKED && e.added.count > 0) {
        if (!AllExist(e.added)) {
            InvalidKey();
            return false;
        }
    }
    if (e.added.action == LAYOUT_ADD_CHECKED && e.added.count > 0) {
        e.added.action = LAYOUT_REMOVE;
        Queue(e.added);
    }
    if (e.removed.action == LAYOUT_REMOVE && e.removed.count > 0) {
        e.removed.action = LAYOUT_ADD_CHECKED;
        Queue(e.removed);
    }
    ApplySelectionPacket(e.selection);
    placing = e.modeBefore;
    SelectionChanged();
    undoCount--;
    return true;
}

bool LayoutEditor::Redo() {
    if (undoCount == LAYOUT_UNDO_ENTRIES || (undo[undoCount].added.count == 0 && undo[undoCount].removed.count == 0)) {
        InvalidKey();
        return false;
    }
    UndoEntry& e = undo[undoCount];
    if (e.removed.action == LAYOUT_ADD_CHECKED && e.removed.count > 0) {
        if (!AllExist(e.removed)) {
            InvalidKey();
            return false;
        }
        e.removed.action = LAYOUT_REMOVE;
        Queue(e.removed);
        if (e.added.count == 0) ApplySelectionPacket(e.removed);
    }
    if (e.added.action == LAYOUT_REMOVE && e.added.count > 0) {
        e.added.action = LAYOUT_ADD_CHECKED;
        Queue(e.added);
        ApplySelectionPacket(e.added);
    }
    if (e.modeAfter == LE_EDIT) placing = LE_EDIT;
    else if (e.modeAfter == LE_PLACING) placing = LE_PLACING;
    else selection.count = 0;
    SelectionChanged();
    undoCount++;
    return true;
}

// ---- Selection ----------------------------------------------------------------------

void LayoutEditor::ApplySelectionPacket(const ObjectSelection& block) {
    const int n = block.count < LAYOUT_PACKET_RECORDS ? block.count : LAYOUT_PACKET_RECORDS;
    selection.count = uint8_t(n);
    std::memcpy(selection.records, block.records, sizeof(LayoutRecord) * size_t(n));
    MarkLayoutChanged();
    if (n > 0 && HasOrdinal(selection.records[n - 1])) placementHeading = 128;
}

void LayoutEditor::SelectionToPacket(ObjectSelection* block) {
    block->count = selection.count;
    std::memcpy(block->records, selection.records, sizeof(LayoutRecord) * selection.count);
    MarkLayoutChanged();
}

void LayoutEditor::SetSelection(int count, int flags, const LayoutRecord* records) {
    if (viewMode == 0 || !editingAllowed) return;
    placing = (flags & SELECTION_EXISTING) ? LE_EDIT : LE_PLACING;
    selection.count = 0;
    trackGround = 0;
    for (int i = 0; i < count && selection.count < LAYOUT_PACKET_RECORDS; i++) {
        const LayoutRecord& r = records[i];
        if (r.index >= LAYOUT_CHECKPOINT_LINE || r.index == LAYOUT_CONTROL ||
            (r.index < LAYOUT_FIRST_UNUSED && ModelPresent(r.index)))
            selection.records[selection.count++] = r;
    }
    if (placing == LE_EDIT) PruneSelection();
    SelectionChanged();
}

void LayoutEditor::PruneSelection() {
    if (placing) return;
    for (int i = selection.count - 1; i >= 0; i--)
        if (!selection.records[i].Exists()) RemoveAt(i);
}

void LayoutEditor::SelectionChanged() {
    const LayoutRecord* p = Primary();
    if (!p) return;
    if (p->index < LAYOUT_FIRST_UNUSED) {
        placementHeading = uint8_t(-p->heading);
        if (p->index != LAYOUT_CONTROL) {
            paletteTab = PaletteTabOfModel(p->index);
            if (p->index >= 48 && p->index <= 55) tyreColour = (p->flags & 7) >= 6 ? 0 : p->flags & 7;
            if (p->index >= 4 && p->index <= 13) chalkColour = p->flags & 3;
        } else {
            paletteTab = TAB_CONTROL;
            if (WidthBits(p->flags) != 0) placementSize = 2.0f * float(WidthBits(p->flags));
        }
    } else if (IsSpecial(*p)) {
        paletteTab = TAB_MARSHALL;
        placementSize = 2.0f * float(WidthBits(p->flags));
        if (p->index == LAYOUT_CHECKPOINT_LINE) checkpointChoice = p->flags & 3;
        if (p->index == LAYOUT_RESTRICTED) standChoice = p->flags & 3;
        placementHeading = HasOrdinal(*p) ? 128 : uint8_t(-p->heading);
    }
}

int LayoutEditor::FindInSelection(const LayoutRecord& r) const {
    for (int i = 0; i < selection.count; i++)
        if (selection.records[i].SameKey(r)) return i;
    return -1;
}

const LayoutRecord* LayoutEditor::Primary(bool single) const {
    if (selection.count == 0 || (single && selection.count > 1)) return nullptr;
    return &selection.records[selection.count - 1];
}

void LayoutEditor::GetStatus(uint8_t* state, uint8_t* model) const {
    if (EditorOptionFlags & EDITOR_PANEL_HIDDEN) return;
    if (!LayoutEditorEditing(this)) {
        *state = 1;
        return;
    }
    *state = 2;
    if (const LayoutRecord* p = Primary()) *model = p->index;
}

int LayoutEditor::CountExisting() const {
    int n = 0;
    for (int i = 0; i < selection.count; i++) n += selection.records[i].Exists() ? 1 : 0;
    return n;
}

void LayoutEditor::RemoveAt(int i) {
    if (i < 0 || i >= selection.count) return;
    for (int k = i; k + 1 < selection.count; k++) selection.records[k] = selection.records[k + 1];
    selection.count--;
}

bool LayoutEditor::AddRecordToSelection(const LayoutRecord& r) {
    if (selection.count >= LAYOUT_PACKET_RECORDS) {
        InvalidKey();
        return false;
    }
    if (!IsSpecial(r)) {
        PlayUISound(kSoundError);
        return false;
    }
    selection.records[selection.count++] = r;
    return true;
}

bool LayoutEditor::AddObjectToSelection(const LayoutObject* o) {
    if (selection.count >= LAYOUT_PACKET_RECORDS) {
        InvalidKey();
        return false;
    }
    const LayoutRecord r = LayoutObjectToRecordWithHeading(o);
    if (r.index >= LAYOUT_FIRST_UNUSED) {
        PlayUISound(kSoundError);
        return false;
    }
    selection.records[selection.count++] = r;
    return true;
}

void LayoutEditor::ClearSelections() {
    selection.count = 0;
    placing = LE_EDIT;
    trackGround = 0;
}

// ---- Choosing what to place ---------------------------------------------------------

LayoutRecord LayoutEditor::NewRecord(int model, int controlKind) {
    LayoutRecord r{};
    r.heading = uint8_t(-placementHeading);
    int w = int(std::lround(placementSize * 0.5 + 0.1));
    w = Clamp(w, 0, kMaxWidthBits);
    if (controlKind > 0) {
        r.index = LAYOUT_CONTROL;
        if (controlKind >= 2) {
            if (w < 1) w = 1;
            r.flags = uint8_t((controlKind - 2) | (w << 2));
            placementSize = 2.0f * float(w);
        }
        return r;
    }
    r.index = uint8_t(model);
    if (model >= LAYOUT_CHECKPOINT_LINE) {
        if (model == LAYOUT_CHECKPOINT_LINE) r.flags = uint8_t(checkpointChoice & 3);
        if (model == LAYOUT_RESTRICTED) r.flags = uint8_t(standChoice & 3);
        if (HasOrdinal(r)) r.heading = 0;
        const int least = (model == LAYOUT_RESTRICTED && standChoice != 0) ? 0 : 1;
        if (w < least) w = least;
        r.flags = uint8_t(r.flags | (w << 2));
        placementSize = 2.0f * float(w);
    } else if (model >= 48 && model <= 55) {
        r.flags = uint8_t(tyreColour);
    } else if (model >= 4 && model <= 13) {
        r.flags = uint8_t(chalkColour);
    } else if (r.IsAdjustable()) {
        r.SetDefaultOptions();
    }
    return r;
}

void LayoutEditor::PickModel(int model) {
    if (placing && selection.count == 1 && selection.records[0].index == model) {
        selection.count = 0;
        return;
    }
    const LayoutRecord r = NewRecord(model, 0);
    selection.count = 1;
    selection.records[0] = r;
    placing = LE_PLACING;
    trackGround = r.IsAdjustable() ? 1 : 0;
}

bool LayoutEditor::PickControl(int kind) {
    if (kind < 1 || kind > 5) return true;
    if (placing && selection.count == 1 && selection.records[0].ControlKind(nullptr) == kind) {
        selection.count = 0;
        return true;
    }
    if (FindLayoutControlObject(kind)) return false;
    selection.count = 1;
    selection.records[0] = NewRecord(0, kind);
    placing = LE_PLACING;
    trackGround = 0;
    return true;
}

void LayoutEditor::ChooseExistingControl(int kind, bool remove) {
    placing = LE_EDIT;
    selection.count = 0;
    if (LayoutObject* o = FindLayoutControlObject(kind)) AddObjectToSelection(o);
    if (remove)
        DeleteSelection(false);
    else
        SelectionChanged();
}

// ---- Moving and adding --------------------------------------------------------------

bool LayoutEditor::PointerTarget(int32_t target[3]) {
    World* w = CurrentWorld;
    if (!w || w->GetPointerHit(0) <= 0) return false;
    const int32_t* hit = w->pick.resultPoint;
    for (int k = 0; k < 2; k++) {
        const int32_t v = snapToMetres ? int32_t(std::lround(hit[k] / 65536.0)) * kMetreXY
                                       : int32_t(std::lround(hit[k] / 4096.0));
        if (v < -LAYOUT_XY_LIMIT || v > LAYOUT_XY_LIMIT) return false;
        target[k] = v;
    }
    target[2] = Clamp(hit[2] >> 14, 0, LAYOUT_Z_LIMIT);
    return true;
}

bool LayoutEditor::BuildMovedCopy(ObjectSelection* out) {
    const LayoutRecord* p = Primary();
    if (!p) return false;
    int32_t target[3];
    bool heightChanged = false;
    if (explicitMove) {
        target[0] = p->x + moveDelta[0];
        target[1] = p->y + moveDelta[1];
        target[2] = p->height + moveDelta[2];
        heightChanged = moveDelta[2] != 0;
    } else {
        if (!PointerTarget(target)) return false;
        if (p->KeepsHeight() && !trackGround) target[2] = p->height;
    }
    const uint8_t primaryHeading = HasOrdinal(*p) ? 128 : p->heading;
    const uint8_t r = uint8_t(-(placementHeading + primaryHeading));
    const double angle = r * 2.0 * kPi / 256.0;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < selection.count; i++) {
        const LayoutRecord& from = selection.records[i];
        LayoutRecord to = from;
        int32_t x, y;
        if (r != 0) {
            const double dx = double(from.x) - p->x, dy = double(from.y) - p->y;
            x = target[0] + int32_t(std::lround(c * dx - s * dy));
            y = target[1] + int32_t(std::lround(s * dx + c * dy));
        } else {
            x = from.x + (target[0] - p->x);
            y = from.y + (target[1] - p->y);
        }
        to.x = int16_t(Clamp(x, -LAYOUT_XY_LIMIT, LAYOUT_XY_LIMIT));
        to.y = int16_t(Clamp(y, -LAYOUT_XY_LIMIT, LAYOUT_XY_LIMIT));
        const int32_t z = from.KeepsHeight() ? from.height + (target[2] - p->height) : target[2];
        to.height = uint8_t(Clamp(z, 0, LAYOUT_Z_LIMIT));
        if (!HasOrdinal(from)) to.heading = uint8_t(from.heading + r);
        if (heightChanged && !from.IsAdjustable()) to.flags |= LAYOUT_KEEPS_HEIGHT;
        out->records[i] = to;
    }
    out->count = selection.count;
    return true;
}

bool LayoutEditor::TestRecords(const ObjectSelection& c, uint8_t context, const ObjectSelection* moving) {
    ObjectSelection report = Packet(LAYOUT_REMOVE);
    report.count = context;
    ObjectSelection movingPacket{};
    if (moving) {
        movingPacket = *moving;
        movingPacket.type = LAYOUT_PACKET_TYPE;
    }
    const LayoutObjectsPacket* before = PendingLayoutPacket;
    PendingLayoutPacket = moving ? &movingPacket : nullptr;
    bool ok = true;
    for (int i = 0; i < c.count && ok; i++) {
        bool start = false, route = false;
        ok = AddLayoutObject(c.records[i], &report, &start, &route) == 1;
    }
    PendingLayoutPacket = before;
    return ok;
}

bool LayoutEditor::MoveSelection(const char* one, const char* many) {
    ObjectSelection c = Packet(LAYOUT_ADD_CHECKED);
    const bool built = selection.count > 0 && BuildMovedCopy(&c);
    explicitMove = 0;
    std::memset(moveDelta, 0, sizeof moveDelta);
    if (selection.count == 0) {
        MsgWarnBeep("No object is selected to move");
        return false;
    }
    if (!built) {
        InvalidKey();
        return false;
    }
    if (placing) {
        ApplySelectionPacket(c);
        return true;
    }
    if (!TestRecords(c, LAYOUT_TEST_MOVE, &selection)) {
        InvalidKey();
        return false;
    }
    ObjectSelection b = Packet(LAYOUT_REMOVE);
    SelectionToPacket(&b);
    const ObjectSelection before = selection;
    RecordChange(Label(c.count, one, many), &before, &b, &c);
    ApplySelectionPacket(c);
    return true;
}

bool LayoutEditor::AddObjects(bool fromPaste) {
    const bool editing = viewMode != 0 && LayoutEditorEditing(this);
    if (!editing && selection.count == 0) {
        int32_t target[3];
        if (!PointerTarget(target)) {
            InvalidKey();
            return false;
        }
        ObjectSelection report = Packet(LAYOUT_POSITION_REPORT);
        LayoutRecord& r = report.records[0];
        r.x = int16_t(target[0]);
        r.y = int16_t(target[1]);
        r.height = uint8_t(target[2]);
        r.heading = uint8_t(-placementHeading);
        report.count = 1;
        FixVec pos;
        float h, heading, pitch, roll;
        if (r.ToPlacement(&pos, &h, &heading, &pitch, &roll)) {
            Queue(report);
            return true;
        }
        ObjectSelection context = Packet(LAYOUT_REMOVE);
        context.count = LAYOUT_TEST_ADD;
        ReportLayoutError(&context, "invalid position");
        return false;
    }
    if (selection.count == 0) return false;
    int special = 0, catalogue = 0;
    for (int i = 0; i < selection.count; i++) (IsSpecial(selection.records[i]) ? special : catalogue)++;
    if (SpecialLayout.count + special > LAYOUT_MAX_SPECIAL) {
        MsgWarnBeep("Can't add more circles");
        return false;
    }
    const int32_t objects = CurrentWorld ? CurrentWorld->runTimeObjectCount : 0;
    if (objects + catalogue > LAYOUT_MAX_OBJECTS) {
        MsgWarnBeep("Can't add more objects");
        return false;
    }
    ObjectSelection c = Packet(LAYOUT_ADD_CHECKED);
    const bool built = BuildMovedCopy(&c);
    explicitMove = 0;
    std::memset(moveDelta, 0, sizeof moveDelta);
    if (!built) {
        InvalidKey();
        return false;
    }
    if (!TestRecords(c, LAYOUT_TEST_ADD, nullptr)) {
        InvalidKey();
        return false;
    }
    NumberLayoutOrdinals(&c);
    if (!NumberStartObjects(&c)) PlayUISound(kSoundError);
    const ObjectSelection before = selection;
    PushUndo(Label(c.count, "add object", "add objects"), &before, nullptr, &c, fromPaste ? LE_EDIT : LE_PLACING);
    Queue(c);
    ApplySelectionPacket(c);
    trackGround = 0;
    if (c.count == 1 && c.records[0].ControlKind(nullptr) == 1) {
        const uint8_t oneLap[4] = {MP_RACE_LENGTH_RESET, 1, 0, 0};
        QueueGamePacket(oneLap, 4);
    }
    return true;
}

bool LayoutEditor::DeleteSelection(bool cut) {
    if (selection.count == 0 || placing) {
        MsgWarnBeep("No object is selected to delete");
        return false;
    }
    ObjectSelection b = Packet(LAYOUT_REMOVE);
    SelectionToPacket(&b);
    const ObjectSelection before = selection;
    PushUndo(Label(b.count, "delete object", "delete objects"), &before, &b, nullptr, cut ? LE_PLACING : LE_CLEARED);
    Queue(b);
    trackGround = 0;
    return true;
}

bool LayoutEditor::ToggleCopy() {
    if (placing && CountExisting() == 0) {
        InvalidKey();
        return false;
    }
    for (int i = selection.count - 1; i >= 0; i--)
        if (!selection.records[i].Exists()) RemoveAt(i);
    if (selection.count == 0) {
        MsgWarnBeep("No object is selected to copy");
        return false;
    }
    placing = placing ? LE_EDIT : LE_PLACING;
    trackGround = 0;
    SelectionChanged();
    return true;
}

// ---- Changing records ---------------------------------------------------------------

bool LayoutEditor::CommitFlagChanges(const ObjectSelection& before, const ObjectSelection& removed,
                                     const ObjectSelection& added, const char* label) {
    if (added.count == 0) return false;
    if (placing) return true;
    RecordChange(label, &before, &removed, &added);
    MarkLayoutChanged();
    return true;
}

bool LayoutEditor::SetSelectionFlags(int mask, int value, int filter, const char* label) {
    const ObjectSelection before = selection;
    ObjectSelection b = Packet(LAYOUT_REMOVE), c = Packet(LAYOUT_ADD_CHECKED);
    for (int i = 0; i < selection.count; i++) {
        LayoutRecord& r = selection.records[i];
        if (r.index >= LAYOUT_FIRST_UNUSED) continue;
        if (filter == -1 ? r.index != LAYOUT_CONTROL : PaletteTabOfModel(r.index) != filter) continue;
        if ((r.flags & mask) == value) continue;
        Append(&b, r);
        r.flags = uint8_t((r.flags & ~mask) | value);
        Append(&c, r);
    }
    return CommitFlagChanges(before, b, c, label);
}

bool LayoutEditor::SetSpecialFlags(int mask, int value, int filter, const char* label) {
    ObjectSelection changed = selection;
    ObjectSelection b = Packet(LAYOUT_REMOVE), c = Packet(LAYOUT_ADD_CHECKED);
    for (int i = 0; i < changed.count; i++) {
        LayoutRecord& r = changed.records[i];
        if (!IsSpecial(r) || (filter != -1 && r.index != filter)) continue;
        if ((r.flags & mask) == value) continue;
        if (r.index == LAYOUT_RESTRICTED && mask == 3 && value == 0 && WidthBits(r.flags) == 0) continue;
        const LayoutRecord old = r;
        r.flags = uint8_t((r.flags & ~mask) | value);
        if (!placing) {
            ObjectSelection one = Packet(LAYOUT_ADD_CHECKED);
            Append(&one, r);
            if (!TestRecords(one, LAYOUT_TEST_MOVE, &selection)) {
                InvalidKey();
                return false;
            }
        }
        for (int k = 0; k < c.count; k++)
            if (SpecialOverlap(r, c.records[k])) {
                ObjectSelection context = Packet(LAYOUT_REMOVE);
                context.count = LAYOUT_TEST_MOVE;
                ReportLayoutError(&context, "intersecting object");
                InvalidKey();
                return false;
            }
        Append(&b, old);
        Append(&c, r);
    }
    if (c.count == 0) return false;
    const ObjectSelection before = selection;
    selection.count = changed.count;
    std::memcpy(selection.records, changed.records, sizeof selection.records);
    return CommitFlagChanges(before, b, c, label);
}

bool LayoutEditor::ChangeAttributes(int id) {
    const int code = id / 2;
    const bool up = (id & 1) != 0;
    if (code < 1 || code > 8) return false;
    const OptionField& f = kOptions[code];
    const ObjectSelection before = selection;
    ObjectSelection b = Packet(LAYOUT_REMOVE), c = Packet(LAYOUT_ADD_CHECKED);
    for (int i = 0; i < selection.count; i++) {
        LayoutRecord& r = selection.records[i];
        if (!r.HasOption(code)) continue;
        const int v = (r.flags & f.mask) >> f.shift;
        const int nv = Clamp(v + (up ? 1 : -1), 0, f.max);
        if (nv == v) continue;
        Append(&b, r);
        r.flags = uint8_t((r.flags & ~f.mask) | (nv << f.shift));
        Append(&c, r);
    }
    return CommitFlagChanges(before, b, c, "change attributes");
}

bool LayoutEditor::StopFloating() {
    const ObjectSelection before = selection;
    ObjectSelection b = Packet(LAYOUT_REMOVE), c = Packet(LAYOUT_ADD_CHECKED);
    for (int i = 0; i < selection.count; i++) {
        LayoutRecord& r = selection.records[i];
        if (r.IsAdjustable() || IsSpecial(r) || !(r.flags & LAYOUT_KEEPS_HEIGHT)) continue;
        Append(&b, r);
        r.flags &= uint8_t(~LAYOUT_KEEPS_HEIGHT);
        FixVec pos;
        float h, heading, pitch, roll;
        if (r.ToPlacement(&pos, &h, &heading, &pitch, &roll)) r.height = uint8_t(Clamp(pos.z >> 14, 0, LAYOUT_Z_LIMIT));
        Append(&c, r);
    }
    return CommitFlagChanges(before, b, c, "stop floating");
}

bool LayoutEditor::AdjustWidth(bool up, bool big) {
    const LayoutRecord* p = Primary(true);
    if (!p) return false;
    const int kind = p->ControlKind(nullptr);
    if (!IsSpecial(*p) && kind < 2) return false;
    const int w = int(std::lround(placementSize * 0.5 + 0.1));
    const int step = big ? 5 : 1;
    const int least = (p->index == LAYOUT_RESTRICTED && (p->flags & 3) != 0) ? 0 : 1;
    const int nw = up ? (w + step < kMaxWidthBits ? w + step : kMaxWidthBits) : (w - step > least ? w - step : least);
    if (nw == w) {
        InvalidKey();
        return false;
    }
    const float size = placementSize;
    placementSize = 2.0f * float(nw);
    if (IsSpecial(*p)) {
        const uint8_t index = p->index;
        if (!SetSpecialFlags(0x7C, nw << 2, -1, index == LAYOUT_CHECKPOINT_LINE ? "adjust width" : "adjust diameter")) {
            placementSize = size;
            return false;
        }
        return true;
    }
    return SetSelectionFlags(0x7C, nw << 2, -1, "adjust width");
}

bool LayoutEditor::AdjustHeading(bool up, bool shift, bool big) {
    const int step = (shift || big) ? kHeadingBigStep : kHeadingStep;
    placementHeading = uint8_t(SnapOrStep(placementHeading, kHeadingBigStep, step, up, shift));
    const LayoutRecord* p = Primary(true);
    if (placing || !p || p->heading == uint8_t(-placementHeading)) return true;
    explicitMove = 1;
    std::memset(moveDelta, 0, sizeof moveDelta);
    const LayoutRecord was = *p;
    if (!MoveSelection("adjust heading", "adjust heading")) {
        placementHeading = uint8_t(-was.heading);
        return false;
    }
    return true;
}

bool LayoutEditor::AdjustPosition(int direction, bool big, bool shift) {
    if (direction < 0 || direction > 5 || selection.count == 0) return false;
    LayoutRecord& p = selection.records[selection.count - 1];
    const int axis = direction / 2;
    const bool up = (direction & 1) != 0;
    if (placing && (!p.KeepsHeight() || trackGround)) {
        int32_t target[3];
        if (PointerTarget(target)) p.height = uint8_t(target[2]);
        trackGround = 0;
    }
    const int unit = axis < 2 ? kMetreXY : kMetreZ;
    const int32_t value = axis == 0 ? p.x : axis == 1 ? p.y : p.height;
    int32_t next = SnapOrStep(value, unit, (shift || big) ? unit : 1, up, shift);
    next = axis < 2 ? Clamp(next, -LAYOUT_XY_LIMIT, LAYOUT_XY_LIMIT) : Clamp(next, 0, LAYOUT_Z_LIMIT);
    if (next == value) return false;
    std::memset(moveDelta, 0, sizeof moveDelta);
    moveDelta[axis] = next - value;
    explicitMove = 1;
    return MoveSelection("adjust position", "adjust position");
}

bool LayoutEditor::TypePosition(int axis, const char* text) {
    if (placing || selection.count == 0 || axis < 0 || axis > 2) return false;
    const float v = ParseFloat(text);
    const int limit = axis < 2 ? 2040 : 60;
    const int low = axis < 2 ? -2040 : 0;
    if (!(v >= float(low) && v <= float(limit))) {
        char message[64];
        std::snprintf(message, sizeof message, "You can enter a number from %d to %d", low, limit);
        MsgWarnBeep(message);
        return false;
    }
    const LayoutRecord& p = selection.records[selection.count - 1];
    const int32_t next = int32_t(std::lround(v / (axis < 2 ? 0.0625 : 0.25)));
    const int32_t value = axis == 0 ? p.x : axis == 1 ? p.y : p.height;
    std::memset(moveDelta, 0, sizeof moveDelta);
    moveDelta[axis] = next - value;
    explicitMove = 1;
    return MoveSelection("type position", "type position");
}

namespace {
bool InRange(int v, int low, int high) {
    if (v >= low && v <= high) return true;
    char message[64];
    std::snprintf(message, sizeof message, "You can enter a number from %d to %d", low, high);
    MsgWarnBeep(message);
    return false;
}
}  // namespace

bool LayoutEditor::SetOrdinal(const char* text) {
    const LayoutRecord* p = Primary(true);
    if (!p || !HasOrdinal(*p)) return false;
    const int v = ParseInt(text);
    const bool circle = p->index == LAYOUT_CIRCLE;
    if (!InRange(v, circle ? 0 : 1, circle ? LAYOUT_MAX_SPECIAL - 1 : CountSpecialLayoutObjects(LAYOUT_ROUTE_CHECKER)))
        return false;
    const int stored = circle ? v : v - 1;
    if (stored == p->heading) return false;
    ObjectSelection b = Packet(LAYOUT_REMOVE), c = Packet(LAYOUT_ADD_CHECKED);
    Append(&b, *p);
    LayoutRecord r = *p;
    r.heading = uint8_t(stored);
    Append(&c, r);
    const ObjectSelection before = selection;
    if (!placing) RecordChange("set route index", &before, &b, &c);
    ApplySelectionPacket(c);
    return true;
}

bool LayoutEditor::SetPositionIndex(const char* text) {
    const LayoutRecord* p = Primary(true);
    if (!p || (p->index != LAYOUT_START_LIGHTS && p->index != LAYOUT_START_POSITION_OBJECT &&
               p->index != LAYOUT_PIT_POSITION_OBJECT))
        return false;
    const int v = ParseInt(text);
    const bool lights = p->index == LAYOUT_START_LIGHTS;
    if (!InRange(v, lights ? 0 : 1, lights ? 63 : LAYOUT_MAX_STARTS)) return false;
    const uint8_t flags = uint8_t((p->flags & 0xC0) | (lights ? v : v - 1));
    if (flags == p->flags) return false;
    const ObjectSelection before = selection;
    ObjectSelection b = Packet(LAYOUT_REMOVE), c = Packet(LAYOUT_ADD_CHECKED);
    Append(&b, *p);
    selection.records[selection.count - 1].flags = flags;
    Append(&c, selection.records[selection.count - 1]);
    return CommitFlagChanges(before, b, c, "set position index");
}

void LayoutEditor::StepLaps(bool up) {
    int v = Session.raceLaps;
    if (up && v < 190) v++;
    else if (!up && v > 1) v = v > 190 ? 190 : v - 1;
    else return;
    const uint8_t packet[4] = {MP_RACE_LENGTH_RESET, uint8_t(v), 0, 0};
    QueueGamePacket(packet, 4);
    LayoutFile.state = LAYOUT_STATE_CHANGED;
}
