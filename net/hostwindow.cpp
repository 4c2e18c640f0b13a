// The dedicated host's status display.
#include "net/hostwindow.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/cmdline.h"
#include "base/colour.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "base/version.h"
#include "net/session.h"
#include "platform/clock.h"
#include "race/gameview.h"
#include "shell/commands.h"
#include "shell/messagelist.h"
#include "shell/services.h"
#include "shell/textentry.h"
#include "shell/window.h"

HostWindowState HostWindow;

namespace {

constexpr Colour kWhite = {255, 255, 255, 0};
constexpr Colour kGrey = {200, 200, 200, 0};
constexpr int kBannerRow = 0, kSecondBannerRow = 1, kStatusRow = 3, kNameRow = 5, kFirstConnectionRow = 7,
              kTypedRow = 20, kFirstMessageRow = 22;
constexpr int kPaddingLines = 12;  // "?" lines that push real messages to the shown end of the list
constexpr int kShownMessages = 8;  // the last eight lines of the message list
// Characters a pixel column of the second connection column stands for in
// the plain text.
constexpr int kPixelsPerCharacter = 6;
constexpr const char* kSecondBanner = "Type /help for the host commands";

void Add(HostWindowText* out, int capacity, int* n, int row, int x, const char* text, const Colour& colour) {
    if (*n >= capacity) return;
    HostWindowText& t = out[(*n)++];
    t.row = row;
    t.x = x;
    SafeCopy(t.text, text ? text : "", sizeof t.text);
    t.colour = colour;
}

const char* StatusWord() {
    if (!Session.multiplayer) return "OFF LINE";
    return GameMode == GAME_LIVE ? "IN GAME" : "ON LINE";
}

uint32_t Signature() {
    HostWindowText rows[HOST_WINDOW_TEXTS];
    const int n = HostWindowLayout(rows, HOST_WINDOW_TEXTS);
    uint32_t h = 2166136261u;
    auto mix = [&h](const void* p, size_t k) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < k; ++i) h = (h ^ b[i]) * 16777619u;
    };
    for (int i = 0; i < n; ++i) {
        mix(&rows[i].row, sizeof rows[i].row);
        mix(rows[i].text, std::strlen(rows[i].text));
        mix(&rows[i].colour, sizeof rows[i].colour);
    }
    mix(&MessageSequence, sizeof MessageSequence);
    return h;
}

void BeginTypedLine() { TextEntry::Begin(HOST_WINDOW_TYPED_BYTES, "", 0, ENTRY_PLAIN); }

// What the terminal has typed since the last pass, as keys.
void ReadTerminal() {
    if (!HostWindow.fromTerminal) return;
    char buffer[128];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) return;
        for (ssize_t i = 0; i < got; ++i) {
            const unsigned char c = static_cast<unsigned char>(buffer[i]);
            if (c == '\n' || c == '\r')
                HostWindowOnKey(13);
            else if (c == 127 || c == 8)
                HostWindowOnKey(8);
            else if (c >= ' ' || c == 27)
                HostWindowOnKey(c);
        }
    }
}

}  // namespace

void HostWindowInit() {
    HostWindow = HostWindowState{};
    HostWindow.nameDisplay = 1;
    for (int i = 0; i < kPaddingLines; ++i) AddMessage("?", kWhite, SOURCE_SYSTEM);
    BeginTypedLine();
    HostWindow.up = true;
    HostWindow.changed = true;
    HostWindow.toTerminal = isatty(STDOUT_FILENO) != 0;
    HostWindow.fromTerminal = isatty(STDIN_FILENO) != 0;
    if (HostWindow.fromTerminal) {
        const int flags = fcntl(STDIN_FILENO, F_GETFL);
        if (flags < 0 || fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK) != 0) HostWindow.fromTerminal = false;
    }
    HostWindowPaint();
}

int HostWindowLayout(HostWindowText* out, int capacity) {
    int n = 0;
    char line[160];
    std::snprintf(line, sizeof line, "%s%s", DedicatedMode ? "VKR dedicated host " : "VKR ", ProgramVersionText);
    Add(out, capacity, &n, kBannerRow, 0, line, kWhite);
    Add(out, capacity, &n, kSecondBannerRow, 0, kSecondBanner, kWhite);
    char track[16] = "";
    FormatSessionTrackCode(track, sizeof track);
    std::snprintf(line, sizeof line, "Status : %s   Track : %s", StatusWord(), track);
    Add(out, capacity, &n, kStatusRow, 0, line, kGrey);
    Add(out, capacity, &n, kNameRow, 0, Options.gameName, kGrey);
    int count = SessionConnCount();
    if (count > HOST_WINDOW_CONNECTIONS) count = HOST_WINDOW_CONNECTIONS;
    for (int i = 0; i < count; ++i) {
        const ConnInfo& c = Session.connections[i];
        const char* name = HostWindow.nameDisplay ? c.userName : c.playerName;
        const int column = i / HOST_WINDOW_CONNECTION_ROWS;
        Add(out, capacity, &n, kFirstConnectionRow + i % HOST_WINDOW_CONNECTION_ROWS,
            column ? HOST_WINDOW_SECOND_COLUMN_X : 0, name[0] ? name : "?", kGrey);
    }
    if (HostWindow.up && TextEntry::text[0]) Add(out, capacity, &n, kTypedRow, 0, TextEntry::text, kWhite);
    int row = kFirstMessageRow;
    for (int i = MESSAGE_LINES - kShownMessages; i < MESSAGE_LINES && row < HOST_WINDOW_ROWS; ++i) {
        const MessageLine& m = MessageLines[i];
        if (!m.text[0]) continue;
        Add(out, capacity, &n, row++, 0, m.text, m.colour);
    }
    return n;
}

int HostWindowPlainText(char* out, int size) {
    if (!out || size <= 0) return 0;
    out[0] = 0;
    HostWindowText rows[HOST_WINDOW_TEXTS];
    const int n = HostWindowLayout(rows, HOST_WINDOW_TEXTS);
    int used = 0;
    for (int r = 0; r < HOST_WINDOW_ROWS; ++r) {
        char line[300] = "";
        int length = 0;
        for (int i = 0; i < n; ++i) {
            if (rows[i].row != r) continue;
            const int column = rows[i].x / kPixelsPerCharacter;
            while (length < column && length < int(sizeof line) - 1) line[length++] = ' ';
            if (length > 0 && length >= column && rows[i].x > 0) line[length++] = ' ';
            line[length] = 0;
            char plain[128];
            StripColours(plain, rows[i].text, sizeof plain, -1);
            SafeCopy(line + length, plain, int(sizeof line) - length);
            length = int(std::strlen(line));
        }
        if (!line[0]) continue;
        const int wrote = std::snprintf(out + used, size_t(size - used), "%s\n", line);
        if (wrote < 0 || wrote >= size - used) break;
        used += wrote;
    }
    return used;
}

void HostWindowPaint() {
    if (!HostWindow.up) return;
    ++HostWindow.paints;
    HostWindow.changed = false;
    HostWindow.shownSignature = Signature();
    WriteStatusFile();
    if (HostWindow.toTerminal) {
        char text[4096];
        HostWindowPlainText(text, sizeof text);
        // Drawn again from the top of a cleared terminal, as a window repaints.
        std::fputs("\x1b[H\x1b[2J", stdout);
        std::fputs(text, stdout);
        std::fflush(stdout);
    }
}

void HostWindowUpdate() {
    if (!HostWindow.up) return;
    ReadTerminal();
    if (PendingFunctionKey && TextEntry::InsertFunctionKeyText()) HostWindowRunLine();
    const uint32_t now = plat::TimeMs();
    if (HostWindow.changed || Signature() != HostWindow.shownSignature) {
        HostWindow.changed = false;
        HostWindow.shownSignature = Signature();
        HostWindow.quietDeadline = now + HOST_WINDOW_QUIET_MS;
        if (!HostWindow.repaintPending) {
            HostWindow.latestDeadline = now + HOST_WINDOW_LATEST_MS;
            HostWindow.repaintPending = true;
        }
    }
    if (HostWindow.repaintPending && (int32_t(now - HostWindow.quietDeadline) > 0 ||
                                      int32_t(now - HostWindow.latestDeadline) > 0)) {
        HostWindow.repaintPending = false;
        HostWindowPaint();
    }
}

void HostWindowOnKey(int key) {
    if (!HostWindow.up) return;
    if (key == 13)
        HostWindowRunLine();
    else if (key == 27)
        BeginTypedLine();
    else
        TextEntry::OnKey(key);
    HostWindow.changed = true;
}

void HostWindowRunLine() {
    TextEntry::Trim();
    char line[TEXT_ENTRY_BYTES];
    SafeCopy(line, TextEntry::text, sizeof line);
    BeginTypedLine();
    DoCommand(0, line, CMD_SOURCE_KEYBOARD);
}

void ToggleHostWindowNames() {
    HostWindow.nameDisplay = HostWindow.nameDisplay ? 0 : 1;
    HostWindow.changed = true;
}

void HostWindowFree() {
    // The file said what the display showed: it goes with the display.
    if (HostWindow.up) DeleteStatusFile();
    if (HostWindow.up && HostWindow.fromTerminal) {
        const int flags = fcntl(STDIN_FILENO, F_GETFL);
        if (flags >= 0) fcntl(STDIN_FILENO, F_SETFL, flags & ~O_NONBLOCK);
    }
    HostWindow.up = false;
}

// ---- What the program shell calls --------------------------------------------------------

void HostConsoleInit() { HostWindowInit(); }
void HostConsoleFrame() { HostWindowUpdate(); }
void HostConsoleKey(int key) { HostWindowOnKey(key); }
void HostConsoleFree() { HostWindowFree(); }

int HostStatusText(char* out, int size) {
    if (!HostWindow.up) return 0;
    return HostWindowPlainText(out, size);
}
