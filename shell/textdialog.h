#pragma once
// The text dialog: the modal dialog through which the user types a line
// (the chat and command line, names, typed values, names of files to load
// or save). It shows a prompt, the text entry's line and OK and cancel and,
// by its mode, the list of files that match the name being typed (sorted by
// name or date, with rename and delete), a table of the typing code page's
// characters, a choice of the typing code page, the input-method button and
// candidates, the on-screen keyboard button and, while Ctrl is held, a
// colour picker. On confirmation it closes and calls the caller's handler
// with the text; cancelling calls nothing.
//
// Names typed into it become paths only after the file-name characters are
// removed from them, and saving over an existing file asks first.
#include <cstdint>

#include "base/filelist.h"
#include "shell/process.h"

// Called with the entry's text, valid until the next entry begins.
using TextDialogHandler = void (*)(ScreenProcess* caller, const char* text, int userValue);

enum TextDialogMode : int {
    TEXT_DIALOG_PLAIN = 0,
    TEXT_DIALOG_FILE_NAME = 1,  // a file name without checks
    TEXT_DIALOG_HIDDEN = 2,     // bullets; no double-byte characters, no input method
    TEXT_DIALOG_SIMPLE = 3,     // no double-byte characters, no input method
    TEXT_DIALOG_LOAD = 4,       // a file to load: it must exist
    TEXT_DIALOG_PICK = 5,       // a file from the list, without checks
    TEXT_DIALOG_SAVE = 6,       // a file to save: longer than the prefix; overwriting asks
};

enum TextDialogState : int {
    TEXT_STATE_EDITING = 0,
    TEXT_STATE_RENAMING = 1,
    TEXT_STATE_DELETE = 2,     // "Delete existing file?"
    TEXT_STATE_OVERWRITE = 3,  // "Overwrite existing file?"
    TEXT_STATE_EXISTS = 4,     // "File name already exists"
    TEXT_STATE_NOT_FOUND = 5,  // "Could not find file"
    TEXT_STATE_NO_FILES = 6,   // "No files to load"
    TEXT_STATE_NO_NAME = 7,    // "Can't save with no name"
};

constexpr int TEXT_DIALOG_ROWS = 16;

struct TextDialogRecord {
    ScreenProcess head;
    int userValue;
    int firstRow;
    uint8_t charTable;
    uint8_t mode;
    uint8_t sortByDate;
    uint8_t state;
    uint8_t tableLead;
    uint8_t savedLayer;
    bool up;
    char prompt[128];
    char prefix[8];
    char oldName[96];
    const char* folderFormat;  // a printf format with one %s, null: no file list
    FileList files;
    TextDialogHandler handler;
};
// The one text dialog.
extern TextDialogRecord TextDialog;

// Opens the dialog over caller unless it already has a child.
void AskText(ScreenProcess* caller, TextDialogHandler handler, const char* prompt, int maxLength, int userValue,
             const char* initialText, int prefixLength, int mode, const char* folderFormat);
// The same without that check; nothing without graphics.
ScreenProcess* CreateTextDialog(ScreenProcess* caller, TextDialogHandler handler, const char* prompt, int maxLength,
                                int userValue, const char* initialText, int prefixLength, int mode,
                                const char* folderFormat);
// The dialog's buttons and rows (also what its keys do).
void TextDialogConfirm(ScreenProcess* dialog, int a, intptr_t value);
void TextDialogButton(ScreenProcess* dialog, int a, intptr_t value);
void FileRowClicked(ScreenProcess* dialog, int a, intptr_t index);
// The path of a typed name: the folder format filled with the name after
// the file-name characters (the folder separators among them) are removed
// from it; false when it does not fit or is empty or only dots.
bool TypedNamePath(const char* folderFormat, const char* name, char* path, int size);
