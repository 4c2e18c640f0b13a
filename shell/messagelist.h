#pragma once
// The on-screen message lists: chat lines, system messages, command echoes
// and network notices. MessageLines is what is shown, in order of arrival;
// every line removed from it (expiry, overflow, Ctrl+H) goes on into
// MessageHistory, oldest first, where the text entry can still recall it.
#include <cstdint>

#include "base/types.h"

constexpr int MESSAGE_LINES = 20;
constexpr int MESSAGE_TEXT_BYTES = 128;

struct MessageLine {
    uint8_t flags;       // bit 0: hidden (kept, not drawn)
    uint8_t sequence;    // low 8 bits of the running counter when added
    uint8_t textStart;   // where the message begins behind a sender's prefix
    uint8_t codePage;    // the language's code page for system lines (source -1)
    uint32_t timeStamp;  // 0 until the line is first drawn
    char text[MESSAGE_TEXT_BYTES];
    // The line's base colour, kept by value: callers pass colours that need
    // not outlive the call.
    Colour colour;
};
constexpr uint8_t MESSAGE_HIDDEN = 1;

// Sources: 0 and up a connection (chat), -1 system, -2 command echoes and
// other hidden lines, -3 network and timing notices.
constexpr int SOURCE_SYSTEM = -1;
constexpr int SOURCE_HIDDEN = -2;
constexpr int SOURCE_NETWORK = -3;

extern MessageLine MessageLines[MESSAGE_LINES];
extern MessageLine MessageHistory[MESSAGE_LINES];
extern int32_t MessageCount;
extern uint32_t MessageSequence;
extern int32_t MessageHistoryShown;
// 0 every line; 1 only system lines (source below 0); 2 none.
extern int32_t MessageFilter;
// Whether message lines also go to the debug log (the command "log").
extern bool MessageLogging;

void AddMessage(const char* text, const Colour& colour, int source);
// The chat part of AddMessage for a sender already looked up: source is
// the sender's connection index, name its name.
void AddChatLine(const char* text, const Colour& colour, int source, const char* name);
void RemoveMessageLine(int index);
void ClearMessageLines();
// Empties both lists and puts the counters back (tests and start-up).
void ResetMessageLists();

// Recall for the text entry: result the line's sequence, or -1 (see below).
int GetOlderMessage(char* text, int sequence, int max, uint8_t* codePage);
int GetNewerMessage(char* text, int sequence, int max, uint8_t* codePage);

void MsgSource2(const char* text, const Colour& colour);
void MsgSource3(const char* text, const Colour& colour);
void MsgFailed(const char* text);
void MsgWithColonTag(const char* tag, const char* text, const Colour& colour);
void MsgErrorDetail(const char* text, const char* detail, const Colour& colour);
void MsgFloat(const char* format, float value, const Colour& colour);
void MsgPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void MsgLines(const char* text);
void MsgBeep(const char* text);
void MsgErrorWithText2(const char* detail);
// A chat packet's text (from byte 4 of size bytes) from a connection, in the
// chat colour; a packet without a terminated text is dropped.
void ShowChatPacket(const uint8_t* packet, int size, int source);
// The text of the last system error (errno) with the tag, in the error colour.
void MsgLastError(const char* tag);

// Network debug lines: only while they are on (Shift+F8); never relayed.
void NetDebugMsg(const char* text, const Colour& colour);
void NetDebugMsgF(const char* format, int value, const Colour& colour);
void NetDebugMsgF2(const char* a, const char* b, const Colour& colour);
void MsgIncompleteGuest(int index, const char* name, const char* text);
