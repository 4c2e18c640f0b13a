// Stand-in, replaced by the interface widgets' button module (shell/); see
// shell/buttons.h.
#include "shell/buttons.h"

namespace {

UiButton g_buttons[MAX_FRAME_BUTTONS];
int g_count = 0;

// Until the interface palette is loaded: unselected and selected row text.
const Colour kListNormal = {200, 200, 200, 0};
const Colour kListHighlighted = {255, 255, 255, 0};

UiButton* Append(const UiButton& b) {
    if (g_count >= MAX_FRAME_BUTTONS) return nullptr;
    g_buttons[g_count] = b;
    return &g_buttons[g_count++];
}

}  // namespace

const Colour* const ListColourNormal = &kListNormal;
const Colour* const ListColourHighlighted = &kListHighlighted;

int FrameButtonCount() { return g_count; }

const UiButton* FrameButton(int index) { return index >= 0 && index < g_count ? &g_buttons[index] : nullptr; }

void ClearFrameButtons() { g_count = 0; }

UiButton* AddValueButton(ScreenProcess* owner, float left, float top, float right, float bottom,
                         intptr_t value, const char* text, intptr_t value2, intptr_t value3, int kind,
                         const Colour* colours, ButtonHandler onClick) {
    return Append({owner, left, top, right, bottom, value, text, value2, value3, kind, colours, onClick, 0});
}

// The arrows and the thumb are drawn once the drawing code is up; for now the
// bar is one list-area button that carries the first row, the first row past
// the visible ones and the count.
void ListRow(ScreenProcess* owner, float areaLeft, float left, float top, float right, float bottom,
             int* firstRow, int visibleRows, int count) {
    int first = firstRow ? *firstRow : 0;
    Append({nullptr, areaLeft, top, right, bottom, reinterpret_cast<intptr_t>(firstRow), nullptr,
            first + visibleRows, count, BUTTON_KIND_LIST_AREA, ListColourNormal, nullptr, 10});
}
