// What the command processor, the multiplayer code and the world ask of
// the layout editor's selection (shell/services.h, net/services.h,
// world/services.h).
#include <cstring>

#include "editors/layouteditor.h"
#include "net/services.h"
#include "shell/services.h"
#include "world/services.h"

int EditorSelectedCount() {
    const ObjectSelection* s = GetLayoutEditorSelection();
    return s ? s->count : 0;
}

bool EditorSelectedObject(int i, int16_t* x, int16_t* y, uint8_t* height, uint8_t* flags, uint8_t* object,
                          uint8_t* heading) {
    const ObjectSelection* s = GetLayoutEditorSelection();
    if (!s || i < 0 || i >= s->count) return false;
    const LayoutRecord& r = s->records[i];
    *x = r.x;
    *y = r.y;
    *height = r.height;
    *flags = r.flags;
    *object = r.index;
    *heading = r.heading;
    return true;
}

int LayoutEditorSelection(uint8_t* out, int capacity) {
    const ObjectSelection* s = GetLayoutEditorSelection();
    if (!s || capacity <= 0) return 0;
    const int n = s->count < capacity ? s->count : capacity;
    std::memcpy(out, s->records, sizeof(LayoutRecord) * size_t(n));
    return n;
}

void LayoutEditorSetSelection(int count, int flags, const uint8_t* records) {
    if (!CurrentLayoutEditor || count < 0) return;
    LayoutRecord list[LAYOUT_PACKET_RECORDS];
    const int n = count < LAYOUT_PACKET_RECORDS ? count : LAYOUT_PACKET_RECORDS;
    std::memcpy(list, records, sizeof(LayoutRecord) * size_t(n));
    CurrentLayoutEditor->SetSelection(n, flags, list);
}

void LayoutEditorStatus(uint8_t* state, uint8_t* model) {
    if (CurrentLayoutEditor) CurrentLayoutEditor->GetStatus(state, model);
}

void LayoutEditorPruneSelection() {
    if (CurrentLayoutEditor) CurrentLayoutEditor->PruneSelection();
}
