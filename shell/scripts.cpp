// Command scripts, the parsers the commands share, the chat flood limits,
// key press commands and the layout editor's clipboard commands.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/process.h"

#include "base/datafile.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/services.h"
#include "race/services.h"
#include "shell/commands.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/services.h"
#include "shell/window.h"

int32_t ScriptDepth = 0;
int32_t KeyPressDepth = 0;

namespace {

constexpr Colour kErrorColour = {250, 140, 120, 0};
constexpr Colour kInfoColour = {200, 200, 200, 0};
constexpr int MSG_NEEDS_2_PARAMETERS = 41;
constexpr int MSG_NOT_ENOUGH_PARAMETERS = 42;
constexpr int MSG_NOT_VALID = 47;
constexpr int FLOOD_REFUSED_SOUND = 3;
constexpr float FOV_MIN = 10.0f, FOV_MAX = 120.0f;
constexpr float kPi = 3.14159265358979f;

struct FloodTime {
    bool set;
    uint32_t ms;
};
FloodTime g_flood, g_guestFlood;

int FloodCheck(FloodTime* t) {
    if (t->set && RealTimeMs - t->ms <= FLOOD_LIMIT_MS) {
        PlayUISound(FLOOD_REFUSED_SOUND);
        return 0;
    }
    t->set = true;
    t->ms = RealTimeMs;
    return 1;
}

bool IsControl(unsigned char c) { return c < 32 || c == 127; }

}  // namespace

// ---- Parsers ---------------------------------------------------------------------

const char* GetCommandWord(int max, char* word, const char* line) {
    const char* p = line[0] ? line + 1 : line;
    int n = 0;
    while (*p && *p != '=' && *p != ' ') {
        if (n < max - 1) word[n++] = *p;
        ++p;
    }
    word[n] = 0;
    if (*p) ++p;
    while (*p == ' ') ++p;
    return p;
}

const char* GetQuotedWord(int max, char* word, const char* line) {
    const char* p = line[0] ? line + 1 : line;
    int n = 0;
    while (*p && *p != '"') {
        if (n < max - 1) word[n++] = *p;
        ++p;
    }
    word[n] = 0;
    if (*p) ++p;
    while (*p == ' ') ++p;
    return p;
}

int ParseCommandInt(const char* text, int* number, char* rest, int max) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || (*end && *end != ' ')) return MSG_NOT_VALID;
    *number = static_cast<int>(v < -2147483647L ? -2147483647L : v > 2147483647L ? 2147483647L : v);
    while (*end == ' ') ++end;
    if (!*end) return MSG_NEEDS_2_PARAMETERS;
    SafeCopy(rest, end, max);
    return 0;
}

int ParseCommandString(const char* text, char* code, char* rest) {
    if (!text[0] || (text[1] && text[1] != ' ')) return MSG_NOT_VALID;
    char c = text[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    *code = c;
    const char* p = text + 1;
    while (*p == ' ') ++p;
    if (!*p) return MSG_NEEDS_2_PARAMETERS;
    SafeCopy(rest, p, 16);
    return 0;
}

int ChatCommandKind(const char* word) {
    static const char* const kWords[] = {"m", "find", "w", "ws", "i"};
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(word, kWords[i]) == 0) return i + 1;
    return 0;
}

int RaceLengthKeyword(const char* word) {
    static const char* const kWords[] = {"qual", "laps", "hours", "wind"};
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(word, kWords[i]) == 0) return i + 1;
    return 0;
}

int VariantLetter(char c) {
    switch (c) {
        case 'R':
        case 'r': return 1;
        case 'X':
        case 'x': return 2;
        case 'Y':
        case 'y': return 3;
        default: return 0;
    }
}

// ---- Flood limits ------------------------------------------------------------------

int FloodLimitOk() { return FloodCheck(&g_flood); }

int GuestFloodLimitOk() {
    if (AuthorityFlag()) return 1;
    return FloodCheck(&g_guestFlood);
}

bool IsCommandLine(const char* line, int always) {
    if (!line || !line[0]) return false;
    if (line[0] == '/') {
        char word[COMMAND_WORD_MAX];
        GetCommandWord(COMMAND_WORD_MAX, word, line);
        if (std::strcmp(word, "me") != 0) return ChatCommandKind(word) ? FloodLimitOk() != 0 : true;
    }
    return always ? true : FloodLimitOk() != 0;
}

void ResetCommandState() {
    g_flood = g_guestFlood = FloodTime{};
    ScriptDepth = KeyPressDepth = 0;
    LastCommandErrorText[0] = 0;
    NextAIDriverName[0] = 0;
    ClearQueuedSetupCommands();
}

// ---- Scripts -----------------------------------------------------------------------

void RunScript(const char* name) {
    if (ScriptDepth >= SCRIPT_MAX_DEPTH) {
        Msg("Too many scripts", kErrorColour);
        return;
    }
    char path[64];
    std::snprintf(path, sizeof path, "data\\script\\%s.vkr", name);
    const uint32_t size = GetFileSize(path);
    if (!FileExists(path)) return;
    if (size > SCRIPT_MAX_BYTES) {
        Msg("Script is too long", kErrorColour);
        return;
    }
    if (size == 0) {
        Msg("Script is empty", kErrorColour);
        return;
    }
    uint32_t read = 0;
    char* text = ReadWholeFile(path, &read);
    // The file may have changed between the size check and the read.
    if (!text || read > SCRIPT_MAX_BYTES) {
        std::free(text);
        if (read > SCRIPT_MAX_BYTES) Msg("Script is too long", kErrorColour);
        return;
    }
    ++ScriptDepth;
    int lineNumber = 1;
    const char* p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\r') {
            ++p;
            continue;
        }
        if (*p == '\n') {
            ++lineNumber;
            ++p;
            continue;
        }
        if (!*p) break;
        char line[COMMAND_LINE_MAX + 2];
        int n = 0;
        if (*p != '/') line[n++] = '/';
        while (*p && *p != '\r' && *p != '\n' && n < COMMAND_LINE_MAX + 1) {
            if (!IsControl(static_cast<unsigned char>(*p))) line[n++] = *p;
            ++p;
        }
        if (n == COMMAND_LINE_MAX + 1) {
            char message[96];
            std::snprintf(message, sizeof message, "%s : line %d is too long", name, lineNumber);
            Msg(message, kErrorColour);
            break;
        }
        while (n > 0 && line[n - 1] == ' ') --n;
        line[n] = 0;
        if (line[0] == '/' && line[1] == '/') continue;
        LastCommandErrorText[0] = 0;
        DoCommand(0, line, CMD_SOURCE_SCRIPT);
        if (LastCommandErrorText[0]) {
            char message[MESSAGE_TEXT_BYTES];
            std::snprintf(message, sizeof message, "%s : line %d - %s", name, lineNumber,
                          LastCommandErrorText);
            Msg(message, kErrorColour);
        }
    }
    std::free(text);
    --ScriptDepth;
}

// ---- Key presses ---------------------------------------------------------------------

int KeyPressCommand(uint32_t source, const char* word, const char* rest) {
    int ctrl = 0, shift = 0, alt = 0;
    if (CompareNoCase(word, "press") == 0) {
    } else if (CompareNoCase(word, "ctrl") == 0) {
        ctrl = 1;
    } else if (CompareNoCase(word, "shift") == 0) {
        shift = 1;
    } else if (CompareNoCase(word, "alt") == 0) {
        alt = 1;
    } else {
        return 0;
    }
    if (!CheckCommandParameter(rest, source)) return 1;
    if (KeyPressDepth >= KEY_PRESS_MAX_DEPTH) {
        Msg("Too many scripts", kErrorColour);
        return 1;
    }
    int key;
    if (rest[1]) {
        key = KeyNameToCode(rest);
        if (!key) {
            LastCommandError(NumberedMessage(MSG_NOT_VALID), source);
            return 1;
        }
    } else {
        key = static_cast<unsigned char>(rest[0]);
        if (key >= 'a' && key <= 'z') key -= 32;
    }
    ++KeyPressDepth;
    InjectKey(ctrl, shift, alt, key);
    --KeyPressDepth;
    return 1;
}

// ---- The layout editor's camera and selection -------------------------------------------

int FormatViewCommand(char* text, int size) {
    if (!EditorOpenOverView()) return 0;
    int x, y, z, heading, pitch;
    float roll;
    EditorCamera(&x, &y, &z, &heading, &pitch, &roll);
    std::snprintf(text, static_cast<size_t>(size), "%d %d %d %d %d %.1f %.1f", x, y, z, heading, pitch,
                  static_cast<double>(roll * 180.0f / kPi), static_cast<double>(Options.editorFov));
    return 1;
}

void CopyViewToClipboard(uint32_t source, const char* parameters) {
    if (!EditorOpenOverView()) return LastCommandError("Command is for free view mode", source);
    if (parameters && parameters[0]) {
        int x, y, z, heading, pitch;
        float roll, fov;
        if (std::sscanf(parameters, "%d%d%d%d%d%f%f", &x, &y, &z, &heading, &pitch, &roll, &fov) < 7)
            return LastCommandError(NumberedMessage(MSG_NOT_ENOUGH_PARAMETERS), source);
        // Values out of range (huge or not a number) are clamped to it.
        fov = std::isnan(fov) ? FOV_MIN : fov < FOV_MIN ? FOV_MIN : fov > FOV_MAX ? FOV_MAX : fov;
        const float range = EditorRollRange();
        float radians = std::isnan(roll) ? 0.0f : roll * kPi / 180.0f;
        radians = radians < -range ? -range : radians > range ? range : radians;
        PlaceEditorCamera(x, y, z, heading, pitch, radians, fov);
        return;
    }
    char text[128] = "/cp ";
    FormatViewCommand(text + 4, static_cast<int>(sizeof text) - 4);
    if (const char* failed = CopyToClipboard(text)) {
        MsgF2("Could not copy view to clipboard", failed, kErrorColour);
        return;
    }
    Msg("Copied view to clipboard", kInfoColour);
}

void CopyObjectsToClipboard(uint32_t source) {
    if (!EditorOpenOverView()) return LastCommandError("Command is for free view mode", source);
    const int count = EditorSelectedCount();
    if (count <= 0) return LastCommandError("No object is selected to copy", source);
    std::string text;
    for (int i = 0; i < count; ++i) {
        int16_t x, y;
        uint8_t height, flags, object, heading;
        if (!EditorSelectedObject(i, &x, &y, &height, &flags, &object, &heading)) continue;
        char line[64];
        std::snprintf(line, sizeof line, "%6d %6d %3d %3d %3d %3d\r\n", x, y, height, flags, object, heading);
        text += line;
    }
    if (const char* failed = CopyToClipboard(text.c_str())) {
        MsgF2("Could not copy objects to clipboard", failed, kErrorColour);
        return;
    }
    Msg("Copied objects to clipboard", kInfoColour);
}

// ---- The product's web page ----------------------------------------------------------

void OpenWebPage() {
    // The desktop's opener shows the page; the program then ends so that an
    // update can replace it.
    const char* args[] = {"xdg-open", PRODUCT_WEB_PAGE, nullptr};
    // The opener is started by its full path: no search path is read.
    plat::Process process;
    plat::StartProcess(&process, "/usr/bin/xdg-open", args, nullptr);
    RequestCloseAllScreens(0);
}
