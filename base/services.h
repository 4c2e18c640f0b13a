#pragma once
// What the base services use of the subsystems above them. Declared here,
// defined by the subsystem that owns each service (the program shell for the
// message functions), so that base never includes a higher header.
#include <cstdint>

struct ScreenProcess;  // the head of every screen and dialog (program shell)

// Shows text as a message dialog over screen (when a screen is given and it
// has no modal child), otherwise as a system message line in the error
// colour.
void ShowMessage(ScreenProcess* screen, const char* text);
// Shows "%s %s" of the two texts as ShowMessage does.
void ShowMessage2(ScreenProcess* screen, const char* text, const char* second);

// The frame's button list of the program shell. Coordinates are interface
// units: x from -1 (left) to 1, y from -1 (top) to 1 (bottom).

struct Colour;    // base/types.h
struct UiButton;  // one entry of the frame's button list (program shell)

// Called with the button's owner, the mouse event (1 left, 2 right) and the
// button's value.
using ButtonHandler = void (*)(ScreenProcess* owner, int mouseEvent, intptr_t value);

// Appends a button that shows a value or user text (no code page of the
// interface language) to the frame's button list; none when the list is full.
UiButton* AddValueButton(ScreenProcess* owner, float left, float top, float right, float bottom,
                         intptr_t value, const char* text, intptr_t value2, intptr_t value3, int kind,
                         const Colour* colours, ButtonHandler onClick);

// The scroll bar of a list: the bar from (left, top) to (right, bottom) over a
// list area that starts at areaLeft; lets the user change *firstRow for a list
// of count rows of which visibleRows show.
void ListRow(ScreenProcess* owner, float areaLeft, float left, float top, float right, float bottom,
             int* firstRow, int visibleRows, int count);

// The two program-wide colour sets of list rows.
extern const Colour* const ListColourNormal;
extern const Colour* const ListColourHighlighted;

// The race clock's hour and minute as the clock drawing keeps them (scene).
void GetRaceClockHourMinute(uint16_t* hour, uint16_t* minute);
