#pragma once
#include "base/types.h"
// What the user was told: every shown message goes to the on-screen message
// lists (shell/messagelist.h) or into a message dialog (shell/dialogs.h),
// and to standard error; it is also kept in a small ring, which tests read.

// Number of messages kept (the oldest are dropped).
constexpr int SHOWN_MESSAGE_RING = 64;

int ShownMessageCount();              // messages shown since the last clear, at most the ring size
const char* ShownMessage(int index);  // 0 = oldest kept; "" when out of range
const char* LastShownMessage();       // "" when none
void ClearShownMessages();
// Keeps a text shown in a dialog in the ring (no message line).
void NoteShownMessage(const char* text, const Colour& colour);
// The colour a message was shown in; {0, 0, 0, 0} out of range.
Colour ShownMessageColour(int index);
Colour LastShownColour();

// Message boxes (ShowMessageBox) are kept in the same ring as "caption:
// text". There is no one to answer a question box here: it gets the answer
// set below (0, no, until set).
void SetQuestionBoxAnswer(int answer);
