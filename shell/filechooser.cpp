#include "shell/filechooser.h"

#include <cstring>

#include "base/language.h"
#include "base/services.h"
#include "base/text.h"
#include "shell/buttons.h"
#include "shell/rows.h"
#include "shell/uicolours.h"

namespace {

FileChooser* Of(ScreenProcess* p) { return reinterpret_cast<FileChooser*>(p); }

void Fill(FileChooser* c) {
    // Names are listed whole, so that those over the limit can be refused.
    c->files.Fill(c->pattern, c->sortByDate ? FILE_LIST_NEWEST_FIRST : FILE_LIST_BY_NAME, FILE_LIST_NAME_BYTES, nullptr,
                  false, c->secondPattern[0] ? c->secondPattern : nullptr, false);
    if (c->selectName) c->files.SelectByName(c->selectName);
}

void RowClicked(ScreenProcess* p, int, intptr_t row) {
    FileChooser* c = Of(p);
    if (row < 0 || row >= c->files.count) return;
    const char* name = c->files.entries[row].name;
    if (static_cast<int>(std::strlen(name)) >= c->maxNameLength) {
        MsgWarnBeep(Tx(TX_3a_namelong));
        return;
    }
    if (c->handler) c->handler(p->parent, name, static_cast<int>(row));
    Terminate(p);
}

void SortClicked(ScreenProcess* p, int, intptr_t value) {
    FileChooser* c = Of(p);
    c->sortByDate = value == 2 ? 1 : 0;
    Fill(c);
}

void BackClicked(ScreenProcess* p, int, intptr_t) { Terminate(p); }

ScreenProcess* Frame(ScreenProcess* p) {
    FileChooser* c = Of(p);
    if (!p->alive) {
        delete c;
        return nullptr;
    }
    if (RunChildFirst(p)) return p;
    InterfaceColoursRecord& C = InterfaceColours;
    TitleBar(c->title, 0, 0);
    float right = 0.95f;
    const int count = c->files.count;
    if (count > FILE_CHOOSER_ROWS) {
        if (c->firstRow > count - FILE_CHOOSER_ROWS) c->firstRow = count - FILE_CHOOSER_ROWS;
        if (c->firstRow < 0) c->firstRow = 0;
        ListRow(p, 0.2f, 0.925f, -0.875f, 0.95f, 0.925f, &c->firstRow, FILE_CHOOSER_ROWS, count);
        right = 0.925f;
    } else {
        c->firstRow = 0;
    }
    for (int row = 0; row < FILE_CHOOSER_ROWS; ++row) {
        const int i = c->firstRow + row;
        if (i >= count) break;
        const float y = -0.875f + 0.05f * static_cast<float>(row);
        const Colour* colour = i == c->files.selected ? &C.textSelected : &C.textUnselected;
        const FileListEntry& e = c->files.entries[i];
        AddValueButton(p, 0.2f, y, 0.75f, y + 0.05f, i, e.name, 0, 0, BUTTON_KIND_PLAIN, colour, RowClicked);
        AddValueButton(nullptr, 0.75f, y, right, y + 0.05f, 0, e.dateText, 0, 0, BUTTON_KIND_PLAIN, colour, nullptr);
    }
    AddButton(p, 0.2f, -0.95f, 0.75f, -0.9f, 1, Tx(TX_3a_namesort), 0, 0, BUTTON_KIND_PLAIN,
              c->sortByDate ? &C.textUnselected : &C.textSelected, SortClicked);
    AddButton(p, 0.75f, -0.95f, 0.95f, -0.9f, 2, Tx(TX_3a_datesort), 0, 0, BUTTON_KIND_PLAIN,
              c->sortByDate ? &C.textSelected : &C.textUnselected, SortClicked);
    BackButton(p, 0, BackClicked);
    return p;
}

}  // namespace

FileChooser* CreateFileChooser(ScreenProcess* opener, FileChooserHandler handler, const char* pattern,
                               const char* title, int maxNameLength, const char* selectName, int sortByDate,
                               const char* secondPattern) {
    FileChooser* c = new FileChooser();
    InitProcess(&c->head, opener, Frame, DefaultProcessKey, ProcessButtonsForward, nullptr, 1, 0);
    c->firstRow = 0;
    SafeCopy(c->title, title, sizeof c->title);
    c->maxNameLength = maxNameLength;
    c->sortByDate = sortByDate ? 1 : 0;
    SafeCopy(c->pattern, pattern, sizeof c->pattern);
    SafeCopy(c->secondPattern, secondPattern, sizeof c->secondPattern);
    c->selectName = selectName;
    c->handler = handler;
    Fill(c);
    SetActiveScreen(&c->head);
    return c;
}

ScreenProcess* OpenFileChooser(ScreenProcess* opener, FileChooserHandler handler, const char* pattern,
                               const char* title, int maxNameLength, const char* selectName, int sortByDate,
                               const char* secondPattern) {
    if (!opener) return nullptr;
    if (opener->child) return opener->child;
    FileChooser* c = CreateFileChooser(opener, handler, pattern, title, maxNameLength, selectName, sortByDate,
                                       secondPattern);
    AddSub(opener, &c->head);
    return &c->head;
}
