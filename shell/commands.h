#pragma once
// The command processor as the window's key handling sees it: typed lines,
// function-key texts and scripts go through it. A line that begins with "/"
// is a command; any other line is a chat message.

// Whether text is something to run (non-empty, not only spaces).
bool IsCommandLine(const char* text, int flags);
// Runs one line from source (0 the local user). Result 1 when it was taken.
int DoCommand(int source, const char* text, int flags);
