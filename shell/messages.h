#pragma once
// Stand-in, replaced by the on-screen message lists and message dialogs
// (shell/ and screens/): the program's message output until they are up,
// every shown message goes to standard error and is kept in a small ring,
// which tests read to check what the user was told.
#include "base/types.h"

// Number of messages kept (the oldest are dropped).
constexpr int SHOWN_MESSAGE_RING = 64;

int ShownMessageCount();                 // messages shown since the last clear, at most the ring size
const char* ShownMessage(int index);     // 0 = oldest kept; "" when out of range
const char* LastShownMessage();          // "" when none
void ClearShownMessages();
// The colour a message was shown in; {0, 0, 0, 0} out of range.
Colour ShownMessageColour(int index);
Colour LastShownColour();

// Message boxes (ShowMessageBox) are kept in the same ring as "caption:
// text". There is no one to answer a question box here: it gets the answer
// set below (0, no, until set).
void SetQuestionBoxAnswer(int answer);
