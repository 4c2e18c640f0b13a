// The lesson list editor (editors/lessons.h): the lesson list of
// data\training\lessons.lll drawn in the edit mode, its entries added from
// the lesson files, removed, moved up and down and their difficulty
// stepped; "save" writes the list.
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/colour.h"
#include "base/text.h"
#include "editors/lessons.h"
#include "shell/buttons.h"
#include "shell/filechooser.h"
#include "shell/mainloop.h"
#include "shell/rows.h"
#include "shell/services.h"
#include "shell/uicolours.h"

LessonListEditor* CurrentLessonListEditor = nullptr;

namespace {

enum ListEditorAction : intptr_t { ACTION_BACK, ACTION_SAVE, ACTION_ADD, ACTION_DELETE, ACTION_UP, ACTION_DOWN };

// The arrow characters of the interface font.
const char kUpArrow[] = "\xB9";
const char kDownArrow[] = "\xBA";

void NameClick(ScreenProcess* owner, int, intptr_t row) {
    reinterpret_cast<LessonListEditor*>(owner)->selected = int32_t(row);
}

void DifficultyClick(ScreenProcess* owner, int, intptr_t row) {
    LessonListEditor* e = reinterpret_cast<LessonListEditor*>(owner);
    if (row == e->selected)
        LessonListEdit::StepDifficulty(e, int(row));
    else
        e->selected = int32_t(row);
}

void LessonChosen(ScreenProcess* opener, const char* name, int) {
    if (CurrentLessonListEditor && opener == &CurrentLessonListEditor->head)
        LessonListEdit::Add(CurrentLessonListEditor, name);
}

void ActionClick(ScreenProcess* owner, int, intptr_t action) {
    LessonListEditor* e = reinterpret_cast<LessonListEditor*>(owner);
    switch (action) {
        case ACTION_BACK: Terminate(owner); break;
        case ACTION_SAVE:
            if (!e->list.Save()) Msg("Could not save the lesson list", InterfacePalette[PAL_ERROR]);
            break;
        case ACTION_ADD:
            OpenFileChooser(owner, LessonChosen, "data\\training\\*.lsn", "Select Lesson", 32, nullptr, 0, nullptr);
            break;
        case ACTION_DELETE: LessonListEdit::Delete(e); break;
        case ACTION_UP: LessonListEdit::Move(e, -1); break;
        case ACTION_DOWN: LessonListEdit::Move(e, 1); break;
        default: break;
    }
}

ScreenProcess* ListEditorFrame(ScreenProcess* process) {
    LessonListEditor* e = reinterpret_cast<LessonListEditor*>(process);
    if (!process->alive) {
        e->list.Free();
        if (CurrentLessonListEditor == e) CurrentLessonListEditor = nullptr;
        if (ActiveScreen == process) SetActiveScreen(process->parent);
        delete e;
        return nullptr;
    }
    if (RunChildFirst(process) || NoDraw) return process;
    TitleBar("Training List Editor", 0, 0);
    DrawLessonList(LessonListView{process, &e->list, &e->firstRow, e->selected, true, NameClick, DifficultyClick});
    const Colour* c = &InterfaceColours.bigText;
    constexpr float kTop = 0.86f, kBottom = 0.94f;
    const struct {
        const char* caption;
        ListEditorAction action;
        float left, right;
    } kButtons[] = {{"save", ACTION_SAVE, -0.45f, -0.27f}, {"add", ACTION_ADD, -0.25f, -0.07f},
                    {"del", ACTION_DELETE, -0.05f, 0.13f},  {kUpArrow, ACTION_UP, 0.15f, 0.25f},
                    {kDownArrow, ACTION_DOWN, 0.27f, 0.37f}};
    for (const auto& b : kButtons)
        AddButton(process, b.left, kTop, b.right, kBottom, b.action, b.caption, 0, 0, BUTTON_KIND_ROW, c, ActionClick);
    BackButton(process, ACTION_BACK, ActionClick);
    return process;
}

}  // namespace

namespace LessonListEdit {

void Add(LessonListEditor* e, const char* name) {
    LessonList& l = e->list;
    if (!name || !IsLessonFileName(name, sizeof l.entries[0].name) || l.count >= LESSON_LIST_MAX) return;
    for (int i = 0; i < l.count; ++i) {
        if (CompareNoCase(l.entries[i].name, name) == 0) {
            e->selected = i;
            return;
        }
    }
    void* grown = std::realloc(l.entries, sizeof(LessonListEntry) * size_t(l.count + 1));
    if (!grown) return;
    l.entries = static_cast<LessonListEntry*>(grown);
    LessonListEntry& added = l.entries[l.count];
    std::memset(&added, 0, sizeof added);
    SafeCopy(added.name, name, sizeof added.name);
    SafeCopy(added.title, name, sizeof added.title);
    e->selected = l.count++;
}

void Delete(LessonListEditor* e) {
    LessonList& l = e->list;
    if (e->selected < 0 || e->selected >= l.count) return;
    if (l.count == 1) {
        l.Free();
    } else {
        std::memmove(&l.entries[e->selected], &l.entries[e->selected + 1],
                     sizeof(LessonListEntry) * size_t(l.count - e->selected - 1));
        --l.count;
    }
    e->selected = 0;
}

void Move(LessonListEditor* e, int step) {
    LessonList& l = e->list;
    const int from = e->selected, to = from + step;
    if (from < 0 || from >= l.count || to < 0 || to >= l.count) return;
    const LessonListEntry kept = l.entries[to];
    l.entries[to] = l.entries[from];
    l.entries[from] = kept;
    e->selected = to;
}

void StepDifficulty(LessonListEditor* e, int row) {
    if (row < 0 || row >= e->list.count) return;
    uint8_t& d = e->list.entries[row].difficulty;
    d = uint8_t((d + 1) % LESSON_DIFFICULTIES);
}

}  // namespace LessonListEdit

ScreenProcess* CreateLessonListEditor(ScreenProcess* parent) {
    LessonListEditor* e = new (std::nothrow) LessonListEditor{};
    if (!e) return nullptr;
    InitProcess(&e->head, parent, ListEditorFrame, DefaultProcessKey, ProcessButtonsForward, "training", 1, 0);
    e->list.Load();
    CurrentLessonListEditor = e;
    SetActiveScreen(&e->head);
    return &e->head;
}
