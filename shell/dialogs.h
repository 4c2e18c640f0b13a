#pragma once
// The modal dialogs every subsystem asks the user through: a message with
// an OK button, a yes/no question, a question with contents drawn by the
// caller, and a choice from a list (the text dialog is shell/textdialog.h).
// A dialog is a screen process made the child of the calling screen and
// the active screen; while it is up the caller's frame sees its child and
// skips its own work. Each kind has one record for the program. The
// handler is called with the caller once the dialog has closed and the
// caller is the active screen again. Without graphics messages go to the
// message list instead and the questions do not open.
#include <cstdint>

#include "base/services.h"

// 0 none; 1 while a line is typed (the text dialog, the host list's entry
// line, the dedicated host's console); 2 while a message or choice dialog
// is up. The chat line does not open while it is non-zero.
extern int32_t DialogOpen;

using DialogHandler = void (*)(ScreenProcess* caller, int a, int b);
// Adds the rows of a question's contents from *y (row layout 14 current).
using DialogContentDrawer = void (*)(ScreenProcess* dialog, float* y, int flag);

// Message dialog modes.
constexpr int MESSAGE_MODE_NORMAL = 0;
constexpr int MESSAGE_MODE_USER_DETAIL = 1;  // the detail is user text (code page 0)
constexpr int MESSAGE_MODE_OK_CANCEL = 2;    // "cancel" and "OK" instead of "no" and "yes"

// ShowMessage and ShowMessage2 are declared in base/services.h.
void ShowMessageF(ScreenProcess* caller, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The message with a detail line when the caller can take a dialog, else the
// system message "%s ^L%s" in the error colour.
void ShowMessageOrLog(ScreenProcess* caller, const char* text, const char* detail);
// "yes" (Enter or Y) calls handler(caller, a, b); "no" (any other key) calls
// nothing. Ignored when the caller already has a child.
void AskYesNo(ScreenProcess* caller, DialogHandler handler, const char* text, const char* detail, int a, int b,
              int mode);
// A question with rows of contents that drawer adds every frame; "OK"
// calls handler(caller, a, b).
void AskWithContent(ScreenProcess* caller, DialogHandler handler, const char* text, DialogContentDrawer drawer,
                    int rows, int a, int b);
// A choice among count captions; confirming entry i calls handler(caller,
// value, i). selected -2 confirms on the first click, -1 starts with none
// selected.
void AskChoice(ScreenProcess* caller, DialogHandler handler, const char* prompt, const char* const* const* captions,
               int count, int value, int selected);
// The chat and command line over screen ("Enter message", 96 characters,
// the command processor as its handler). Refused when there is no screen,
// the screen does not take raw keys, the flood limit says no, a VR view
// reset counts down, a training lesson runs, or a dialog is open.
void OpenChatEntry(ScreenProcess* screen, const char* initialText);

// Ends a dialog at once: no longer alive, no longer its caller's child,
// and the caller the active screen again; result the caller.
ScreenProcess* EndDialog(ScreenProcess* dialog);

// The dialogs' records, for tests and for screens that draw over them.
bool MessageDialogUp();
bool ChoiceDialogUp();
int ChoiceDialogSelected();  // -2, -1 or the entry
