#pragma once
// The dedicated host's status display: a banner, the session's status and
// track, the host name, the connections, the line being typed and the last
// message lines, laid out in rows of the status window. This program has no
// window of its own for it: the rows go into the host's status file
// ("host<port>.txt", as "screen=" lines behind its other keys) and, for a
// host started in a terminal, to standard output, where they are drawn
// again in place. A repaint follows a burst of changes 120 ms after its
// last change and never later than 240 ms after its first. Lines typed on
// that terminal (or keys sent to the window) go to the command processor
// like any typed line.
#include <cstdint>

#include "base/types.h"

constexpr int HOST_WINDOW_ROWS = 30;
constexpr int HOST_WINDOW_CONNECTIONS = 24;
constexpr int HOST_WINDOW_CONNECTION_ROWS = 12;
constexpr int HOST_WINDOW_SECOND_COLUMN_X = 100;  // pixels of the second connection column
constexpr int HOST_WINDOW_TYPED_BYTES = 64;
constexpr uint32_t HOST_WINDOW_QUIET_MS = 120;
constexpr uint32_t HOST_WINDOW_LATEST_MS = 240;

// One text of the window: its row, its x (pixels) and colour.
struct HostWindowText {
    int row;
    int x;
    char text[128];
    Colour colour;
};
constexpr int HOST_WINDOW_TEXTS = 48;

struct HostWindowState {
    bool up;  // Init ran: the display runs and takes keys
    bool repaintPending;
    uint32_t quietDeadline, latestDeadline;  // plat::TimeMs()
    uint32_t shownSignature;                 // of what the last look at the rows found
    bool changed;                            // a change mark
    int32_t nameDisplay;                     // 1 user names, 0 driver names
    int32_t paints;                          // repaints so far
    bool toTerminal;                         // standard output is a terminal
    bool fromTerminal;                       // standard input is a terminal
};
extern HostWindowState HostWindow;

// Starts the display (a host without graphics): twelve "?" message lines,
// an empty typed line, keys taken.
void HostWindowInit();
// The rows as the window shows them now; result the count.
int HostWindowLayout(HostWindowText* out, int capacity);
// The rows as plain text lines, row order, empty rows left out, each line
// ended by '\n' (the x of the second column as spaces); size bytes at most.
int HostWindowPlainText(char* out, int size);
// Writes the rows out (status file, terminal).
void HostWindowPaint();
// Once per main-loop pass: the repaint schedule, a function key's text and
// what was typed on the terminal.
void HostWindowUpdate();
// A key or character: Enter runs the line, Escape empties it, anything else
// edits it.
void HostWindowOnKey(int key);
void HostWindowRunLine();
// The host command "names": user names or driver names in the list.
void ToggleHostWindowNames();
void HostWindowFree();
