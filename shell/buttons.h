#pragma once
// Stand-in, replaced by the interface widgets' button module (shell/) with
// its drawing and mouse handling: the frame's button list so far, the adders record each
// button so that tests can see what a frame drew.
#include <cstdint>

#include "base/services.h"
#include "base/types.h"

constexpr int MAX_FRAME_BUTTONS = 1024;

// Button kinds used so far.
constexpr int BUTTON_KIND_PLAIN = 0;
constexpr int BUTTON_KIND_LIST_AREA = 46;  // the area of a list and its scroll bar (mouse wheel)

struct UiButton {
    ScreenProcess* owner;
    float left, top, right, bottom;
    intptr_t value;
    const char* text;  // valid for the frame that drew the button
    intptr_t value2, value3;
    int kind;
    const Colour* colours;
    ButtonHandler onClick;
    uint8_t codePage;
};

int FrameButtonCount();
const UiButton* FrameButton(int index);  // none when out of range
void ClearFrameButtons();                // the main loop empties the list every frame
