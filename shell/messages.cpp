#include "shell/messages.h"

#include <cstdio>
#include <cstring>

#include "base/services.h"

namespace {

constexpr int kTextBytes = 256;
char g_ring[SHOWN_MESSAGE_RING][kTextBytes];
int g_next = 0;
int g_count = 0;

void Record(const char* text) {
    std::snprintf(g_ring[g_next], kTextBytes, "%s", text ? text : "");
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

void ClearShownMessages() {
    g_count = 0;
    g_next = 0;
}

// Dialogs are not up yet: a message for a screen is shown as a message line.
void ShowMessage(ScreenProcess* screen, const char* text) { Record(text); }

void ShowMessage2(ScreenProcess* screen, const char* text, const char* second) {
    char line[kTextBytes];
    std::snprintf(line, sizeof line, "%s %s", text ? text : "", second ? second : "");
    Record(line);
}
