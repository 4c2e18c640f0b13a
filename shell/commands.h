#pragma once
// The command processor: every typed line, function-key text, script line,
// host input line, command of a guest and command packet of a remote
// control program goes through DoCommand. A line that begins with "/" is a
// command; any other line is a chat message. Beside it the script runner,
// the small parsers the host's command interpreter shares, the two chat
// flood limits and the key press commands.
#include <cstdint>

// Where a line came from. Lines typed on this computer (chat line, host
// input line) are source 0 and show their errors as messages; every other
// source leaves them in LastCommandErrorText. Only the local keyboard and
// local scripts may run the words that start programs or name files (exec,
// wait, log, run, loadkb, savekb, player, lang, setup, colour, spr, mpr).
enum CommandSource : uint32_t {
    CMD_SOURCE_KEYBOARD = 0,  // typed here, or a function key
    CMD_SOURCE_SCRIPT = 1,    // a local script line, or "/say" of a local line
    CMD_SOURCE_GUEST = 2,     // relayed from a guest by the multiplayer code
    CMD_SOURCE_DEXLINK = 3,   // a remote control program
    CMD_SOURCE_MASTER = 4,    // the master server
};
// Whether a source may run the words that start programs or name files.
bool IsLocalCommandSource(uint32_t source);

constexpr int COMMAND_LINE_MAX = 95;  // characters of a line, "/" included
constexpr int COMMAND_WORD_MAX = 16;  // room of a command word
constexpr int COMMAND_ERROR_BYTES = 128;
constexpr int CHAT_PACKET_MAX = 100;
constexpr uint8_t CHAT_PACKET_TYPE = 1;
constexpr int SCRIPT_MAX_BYTES = 2048;
constexpr int SCRIPT_MAX_DEPTH = 12;
constexpr int KEY_PRESS_MAX_DEPTH = 12;
constexpr uint32_t FLOOD_LIMIT_MS = 500;  // a line is accepted after more than this
constexpr int SCRIPT_NAME_MAX = 31;       // characters of a script name

extern char LastCommandErrorText[COMMAND_ERROR_BYTES];
extern int32_t ScriptDepth;
extern int32_t KeyPressDepth;

// Runs one line. The first argument is not read.
void DoCommand(int unused, const char* line, uint32_t source);
// Source 0: the text as a system message in the error colour; any other
// source: the text goes into LastCommandErrorText.
void LastCommandError(const char* text, uint32_t source);
// 1 when rest is not empty; otherwise numbered message 40 and 0.
int CheckCommandParameter(const char* rest, uint32_t source);

// The chat packet of a line: {1, size, 0, 0, text, zero, padding}, size =
// (text length rounded down to a multiple of 4) + 8; the text is cut to 95
// characters. packet needs CHAT_PACKET_MAX bytes. Result the size.
int BuildChatPacket(const char* text, uint8_t* packet);

// ---- Parsers -------------------------------------------------------------------
// The word of line from its second character up to "=", a space or the end
// (at most max - 1 characters); result the text after the separator with
// leading spaces skipped.
const char* GetCommandWord(int max, char* word, const char* line);
// The same up to the closing double quote (line[0] is the opening quote).
const char* GetQuotedWord(int max, char* word, const char* line);
// The first word of text as a decimal integer, the rest (at most max - 1
// characters) into rest. 41 without a rest, 47 without a number, else 0.
int ParseCommandInt(const char* text, int* number, char* rest, int max);
// The first word must be one character (else 47), upper-cased into code;
// the rest (at most 15 characters, rest needs 16 bytes) into rest; 41
// without a rest; else 0.
int ParseCommandString(const char* text, char* code, char* rest);
// "m" 1, "find" 2, "w" 3, "ws" 4, "i" 5, else 0.
int ChatCommandKind(const char* word);
// The line as it may be shown or logged: the argument of "/pass" (the
// host password) becomes asterisks. out needs size bytes.
void MaskCommandLine(const char* line, char* out, int size);
// "qual" 1, "laps" 2, "hours" 3, "wind" 4, else 0.
int RaceLengthKeyword(const char* word);
// R 1 reversed, X 2 open X, Y 3 open Y (either case), else 0.
int VariantLetter(char c);

// ---- Flood limits ----------------------------------------------------------------
// 0 (with interface sound 3) when FLOOD_LIMIT_MS or less of RealTimeMs
// passed since the last accepted line; else stores the time and gives 1.
int FloodLimitOk();
// The same with its own time; always 1 where this side has authority.
int GuestFloodLimitOk();
// Whether a function-key or remote control line is run (see the source).
bool IsCommandLine(const char* line, int always);
// Puts both flood times and the nesting counters back (tests).
void ResetCommandState();

// ---- Scripts and key presses ---------------------------------------------------------
// Runs data\script\<name>.vkr line by line through DoCommand (source 1).
void RunScript(const char* name);
// "press", "ctrl", "shift", "alt": presses and releases a key. 0 for any
// other word, else 1.
int KeyPressCommand(uint32_t source, const char* word, const char* rest);
// "cp" and "axsel" of the layout editor's free camera.
void CopyViewToClipboard(uint32_t source, const char* parameters);
int FormatViewCommand(char* text, int size);
void CopyObjectsToClipboard(uint32_t source);
void JoinRaceCommand(uint32_t source);
void AddAICommand(uint32_t source, const char* name);
// The AI name that the next added AI driver takes ("" the next free one).
extern char NextAIDriverName[24];
// The commands that set up a race ("/ai", "/join", "/ready", "/cancel",
// "/car", "/setup", "/colour", "/track", "/weather", "/laps", "/hours",
// "/qual", "/wind", "/clear") that arrive while the game setup screen
// cannot take them (SetupScreenBusy) wait in order, and every such command
// after them waits too; the setup screen runs them once it can, one after
// the other, each as from its own source.
void RunQueuedSetupCommands();
int QueuedSetupCommandCount();
void ClearQueuedSetupCommands();
// The product's web page: opened in the desktop's browser, then every
// screen closes so that the program ends (the automatic update).
constexpr const char* PRODUCT_WEB_PAGE = "https://velkor.example.org/";
void OpenWebPage();
