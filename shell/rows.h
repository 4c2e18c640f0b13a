#pragma once
// The standard pieces screens are built from, each a fixed combination of
// buttons added every frame: the title bar (which also chooses the row
// layout), the back, OK and page buttons of the bottom corners, and rows
// that put a label, a value control and an optional help button side by
// side at a given height. The values live in the calling screen's record,
// reached through the pointers it passes. The standard click handlers that
// change such values belong here too.
#include <cstdint>

#include "base/services.h"
#include "base/types.h"

// A table of captions: one pointer per entry to that entry's caption pointer
// (as the language table's rows hold them), so that a change of language
// shows at once.
using CaptionTable = const char* const* const*;

// One row layout: label, value and help columns and the row height.
struct RowLayoutRecord {
    float labelLeft, labelRight;
    float valueLeft, valueRight;
    float helpLeft, helpRight;
    float rowHeight;
};
constexpr int ROW_LAYOUTS = 15;
extern const RowLayoutRecord RowLayout[ROW_LAYOUTS];
// The layout that the row functions read: the one the last TitleBar chose
// (layout 0 before any).
extern RowLayoutRecord CurrentRowLayout;
// Makes a layout current without a title bar (dialog contents use 14).
void SelectRowLayout(int index);

// ---- Standard buttons ------------------------------------------------------------

// Sets bit 31 of "Screen Flags " for this frame, makes layout index current,
// moves the top of the message area to -0.85 and adds the title bar (code
// page 0 with userText).
void TitleBar(const char* text, int layoutIndex, int userText);
// The back button of the bottom left corner ("back" when caption is null).
void BackButton(ScreenProcess* owner, intptr_t value, ButtonHandler onClick, const char* caption = nullptr);
void BackButtonLeft(ScreenProcess* owner, intptr_t value, ButtonHandler onClick);  // "OK"
void WideBackButton(ScreenProcess* owner, intptr_t value, ButtonHandler onClick, const char* caption,
                    const Colour* colour);
// The OK button of the bottom right corner ("GO" when caption is null),
// moved left by shift.
void OkButton(ScreenProcess* owner, intptr_t value, ButtonHandler onClick, const char* caption = nullptr,
              float shift = 0.0f);
// Previous (value 0) and next (value 1) page.
void PairButtons(ScreenProcess* owner, ButtonHandler onClick);
void BottomButton(ScreenProcess* owner, const char* caption, float y, intptr_t value, ButtonHandler onClick);
void TabRow(ScreenProcess* owner, const char* caption, float y, intptr_t value, ButtonHandler onClick,
            const Colour* colour);
void MenuButtonRow(ScreenProcess* owner, const char* caption, const char* sideText, float y, intptr_t value,
                   ButtonHandler onClick);

// ---- Rows (label, control, help button when helpTopic is non-zero) ----------------

void LabelValueRow(ScreenProcess* owner, const char* label, float y, int* index, int count, CaptionTable captions,
                   ButtonHandler onChange, int helpTopic);
void ChoiceRow(ScreenProcess* owner, const char* label, float y, const char* text, int helpTopic);
// count options over the value column; mode 1 reversed order, 2 a click on
// the selected option clears the value to -1, 3 the change handler also for
// the selected option.
void ValueRow(ScreenProcess* owner, const char* label, float y, int* value, int count, CaptionTable captions,
              ButtonHandler onChange, int helpTopic, int mode);
void ToggleRow(ScreenProcess* owner, const char* label, float y, uint32_t* flags, uint32_t mask,
               CaptionTable captions, ButtonHandler onChange);
// A text field of kind 9, 10 (hidden) or 11; onChange runs once the typed
// text is in the buffer.
void TextFieldRow(ScreenProcess* owner, const char* label, float y, char* buffer, int maxLength, int helpTopic,
                  int fieldKind, ButtonHandler onChange);
void TextFieldAt(ScreenProcess* owner, const char* label, float x0, float x1, float x2, float y, float height,
                 char* buffer, int maxLength);
// Previous (value), caption (value + 2), next (value + 1); greyed without a
// handler.
void StepperRow(ScreenProcess* owner, const char* label, const char* caption, float y, intptr_t value,
                ButtonHandler onClick, int helpTopic);
void NumberRow(ScreenProcess* owner, const char* label, const char* format, float y, intptr_t value, int number,
               ButtonHandler onClick, int helpTopic);
void TimeStepRow(ScreenProcess* owner, const char* label, float y, intptr_t value, int time, ButtonHandler onClick);
void ListHeaderRow(ScreenProcess* owner, const char* label, float y, const char* caption, intptr_t value,
                   ButtonHandler onClick, int helpTopic);
void SliderRow(ScreenProcess* owner, const char* format, float y, float* value, float min, float max,
               ButtonHandler onChange);
void SliderRowAlt(ScreenProcess* owner, const char* format, float y, float* radians, float min, float max,
                  ButtonHandler onChange);
void FineValueRow(ScreenProcess* owner, const char* format, float y, float* value, float min, float max,
                  ButtonHandler onChange);
void ColourEditor(ScreenProcess* owner, int tick, float x0, float y0, float x1, float y1, Colour* colour, int min,
                  int max, int bright, ButtonHandler onChange);
void LabelRow(ScreenProcess* owner, const char* label, float y, Colour* colour, int min, int max,
              ButtonHandler onChange);

// Entries with X, REV and Y buttons (values 4 i + 4 .. 4 i + 7).
struct ColourRowEntries {
    uint8_t count;
    CaptionTable captions;
    const uint8_t* flags;  // one per entry
};
void ColourRow(ScreenProcess* owner, const ColourRowEntries* entries, float x0, float x1, float* y, intptr_t selected,
               ButtonHandler onClick);

// ---- Standard handlers ---------------------------------------------------------------

void CycleChoice(ScreenProcess* owner, int count, intptr_t index);    // (index + 1) mod count
void ToggleBits(ScreenProcess* owner, int mask, intptr_t flags);      // flags ^ mask
void SetOption(ScreenProcess* owner, int number, intptr_t value);     // value = number
void ClearOption(ScreenProcess* owner, int number, intptr_t value);   // value = -1
void OpenHelpFromButton(ScreenProcess* owner, int topic, intptr_t label);
// Remembers the buffer and handler (one pair for the program) and opens the
// text dialog over owner with the buffer as its text.
void OpenTextFieldDialog(ScreenProcess* owner, int maxLength, char* buffer, const char* prompt, int mode,
                         ButtonHandler onChange);
void TextFieldEntered(ScreenProcess* owner, const char* text, int length);
