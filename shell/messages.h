#pragma once
#include "base/types.h"
// What the user was told: every shown message goes to the on-screen message
// lists (shell/messagelist.h) and, as there is no display, to standard
// error; it is also kept in a small ring, which tests read. Until dialogs
// exist, a message for a screen is shown as a message line.

// Number of messages kept (the oldest are dropped).
constexpr int SHOWN_MESSAGE_RING = 64;

int ShownMessageCount();              // messages shown since the last clear, at most the ring size
const char* ShownMessage(int index);  // 0 = oldest kept; "" when out of range
const char* LastShownMessage();       // "" when none
void ClearShownMessages();
// The colour a message was shown in; {0, 0, 0, 0} out of range.
Colour ShownMessageColour(int index);
Colour LastShownColour();

// Message boxes (ShowMessageBox) are kept in the same ring as "caption:
// text". There is no one to answer a question box here: it gets the answer
// set below (0, no, until set).
void SetQuestionBoxAnswer(int answer);
