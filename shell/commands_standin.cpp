// Stands in for the command processor, which replaces this file. Until it
// exists, "/exit" (and "/quit") close every screen so that the program
// ends; other lines are only echoed as hidden message lines.
#include <cstring>

#include "base/cmdline.h"
#include "base/services.h"
#include "shell/commands.h"
#include "shell/messagelist.h"

bool IsCommandLine(const char* text, int) {
    if (!text) return false;
    for (const char* p = text; *p; ++p)
        if (*p != ' ') return true;
    return false;
}

int DoCommand(int, const char* text, int) {
    if (!IsCommandLine(text, 0)) return 0;
    MsgSource2(text, Colour{148, 148, 148, 0});
    if (text[0] != '/') return 1;
    char word[16];
    int n = 0;
    for (const char* p = text + 1; *p && *p != ' ' && n < 15; ++p) word[n++] = *p;
    word[n] = 0;
    static const char* const kEnding[] = {"exit", "quit"};
    if (FindWord(word, kEnding, 2) < 0) return 0;
    RequestCloseAllScreens(0);
    return 1;
}
