// The message functions every subsystem calls: each shown text is added to
// the on-screen message lists and kept in a small ring for tests.
#include "shell/messages.h"

#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/language.h"
#include "base/services.h"
#include "shell/messagelist.h"
#include "world/services.h"

namespace {

constexpr int kTextBytes = 256;
char g_ring[SHOWN_MESSAGE_RING][kTextBytes];
Colour g_colours[SHOWN_MESSAGE_RING];
// Message texts are cut to 127 characters.
constexpr int kMessageBytes = 128;
// Interface palette entry 11, the colour of errors and refusals.
constexpr Colour kErrorColour = {250, 140, 120, 0};
int g_questionAnswer = 0;
int g_next = 0;
int g_count = 0;

// Every shown text is kept in the ring and written to standard error;
// message lines also go to the on-screen list (as a system line).
void Record(const char* text, const Colour& colour = kErrorColour, bool toList = true) {
    if (toList) AddMessage(text, colour, SOURCE_SYSTEM);
    std::snprintf(g_ring[g_next], kTextBytes, "%s", text ? text : "");
    g_colours[g_next] = colour;
    // What the program has written to standard output comes first, so that
    // the two streams read in order where they share a file or a pipe.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", g_ring[g_next]);
    g_next = (g_next + 1) % SHOWN_MESSAGE_RING;
    if (g_count < SHOWN_MESSAGE_RING) ++g_count;
}

}  // namespace

int ShownMessageCount() { return g_count; }

const char* ShownMessage(int index) {
    if (index < 0 || index >= g_count) return "";
    int first = (g_next - g_count + SHOWN_MESSAGE_RING) % SHOWN_MESSAGE_RING;
    return g_ring[(first + index) % SHOWN_MESSAGE_RING];
}

const char* LastShownMessage() { return g_count ? ShownMessage(g_count - 1) : ""; }

Colour ShownMessageColour(int index) {
    if (index < 0 || index >= g_count) return Colour{0, 0, 0, 0};
    int first = (g_next - g_count + SHOWN_MESSAGE_RING) % SHOWN_MESSAGE_RING;
    return g_colours[(first + index) % SHOWN_MESSAGE_RING];
}

Colour LastShownColour() { return g_count ? ShownMessageColour(g_count - 1) : Colour{0, 0, 0, 0}; }

void ClearShownMessages() {
    g_count = 0;
    g_next = 0;
}

void NoteShownMessage(const char* text, const Colour& colour) { Record(text, colour, false); }

void Msg(const char* text, const Colour& colour) {
    char line[kMessageBytes];
    std::snprintf(line, sizeof line, "%s", text ? text : "");
    Record(line, colour);
}

void MsgF2(const char* first, const char* second, const Colour& colour) {
    char line[kMessageBytes];
    std::snprintf(line, sizeof line, "%s %s", first ? first : "", second ? second : "");
    Record(line, colour);
}

void MsgErrorWithText(const char* detail) {
    char line[kMessageBytes];
    std::snprintf(line, sizeof line, "%s : ^L%s", NumberedMessage(53), detail ? detail : "");
    Record(line, kErrorColour);
}

void SetQuestionBoxAnswer(int answer) { g_questionAnswer = answer; }

int ShowMessageBox(int kind, const char* caption, const char* text) {
    char line[kTextBytes];
    std::snprintf(line, sizeof line, "%s: %s", caption ? caption : "", text ? text : "");
    Record(line, kErrorColour, false);
    return kind == MESSAGE_BOX_QUESTION ? g_questionAnswer : 0;
}

void MsgF(const char* pattern, int value, const Colour& colour) {
    char line[kMessageBytes];
    std::snprintf(line, sizeof line, pattern ? pattern : "", value);
    Record(line, colour);
}

void MsgWarnBeep(const char* text) {
    char line[kMessageBytes];
    std::snprintf(line, sizeof line, "%s", text ? text : "");
    Record(line, InterfacePalette[PAL_RED]);
    PlayUISound(4);
}
