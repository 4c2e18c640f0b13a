#pragma once
// How the program is started: the command line, a "VKR://" link or one of
// the program's own files given as the argument, the hand-over of such a
// file to an instance that already runs, the status files kept for outside
// tools while a multiplayer session runs, and the one way to end the
// program with an exit code.
//
// Command line: items of "/", an option word, "=" and a value that runs to
// the next "/" ("/host=My Host/pass=abc/maxguests=8"). Each option may be
// given once; "settings" comes first, "cfg" last; "host", "mp", "join" and
// "hlvc" exclude each other and come before the host and program settings.
// After a value, "//" starts a comment that runs to the end of its line.
// Any refusal leaves StartMode at START_ERROR with the reason in
// CommandLineErrorText, which start-up shows before it ends.
#include <cstdint>

// The start action set by the command line.
enum StartModeValue : int32_t {
    START_ERROR = 0,   // a command-line error is pending
    START_NORMAL = 1,  // the initial value
    START_HOST = 2,
    START_JOIN = 3,
    START_CHECK_REPLAY = 4,  // check a single-player replay without graphics
};
extern int32_t StartMode;

// The process exit code of a start that did not start: a refused command
// line or argument, a data folder that cannot be written, missing content.
// No result of the hot-lap check (1 .. 21) is this.
constexpr int EXIT_START_UP_FAILED = 100;

// The pending command-line error ("" while none).
constexpr int COMMAND_LINE_ERROR_BYTES = 256;
extern char CommandLineErrorText[COMMAND_LINE_ERROR_BYTES];
// "Command /%s : %s" of the option word and the reason; StartMode 0.
void CommandLineError(const char* word, const char* reason);
// "Command %d is invalid" of the item number (from 1), followed by
// " : /%s" of the refused word when one is given; StartMode 0.
void InvalidCommandError(int item, const char* word = nullptr);

// The option words in option-number order; the in-game command words
// follow them in the shared keyword list.
enum CommandLineOption : int32_t {
    CL_CFG,
    CL_HOST,
    CL_MP,
    CL_JOIN,
    CL_HLVC,
    CL_SETTINGS,
    CL_USEMASTER,
    CL_PASS,
    CL_MODIFIED,
    CL_ADMIN,
    CL_IP,
    CL_PORT,
    CL_TRACK,
    CL_WEATHER,
    CL_CARS,
    CL_MAXGUESTS,
    CL_ADMINSLOTS,
    CL_CARSMAX,
    CL_CARSHOST,
    CL_CARSGUEST,
    CL_PPS,
    CL_QUAL,
    CL_LAPS,
    CL_HOURS,
    CL_WIND,
    CL_DEDICATED,
    CL_VOTE,
    CL_SELECT,
    CL_MIDRACE,
    CL_MUSTPIT,
    CL_CANRESET,
    CL_FCV,
    CL_CRUISE,
    CL_RSTMIN,
    CL_RSTEND,
    CL_AUTOKICK,
    CL_START,
    CL_RIFT,
    CL_VR,
    CL_DEXLINK,
    CL_PLAYER,
    CL_WINDOWED,
    CL_WELCOME,
    CL_TRACKS,
    CL_LOG,
    CL_NDEBUG,
    CL_AUTOSAVE,
    CL_MPRDIR,
    CL_LYTDIR,
    COMMAND_LINE_OPTION_COUNT
};
constexpr int COMMAND_KEYWORD_COUNT = COMMAND_LINE_OPTION_COUNT + 4;
extern const char* const CommandKeywords[COMMAND_KEYWORD_COUNT];
// The first COMMAND_LINE_OPTION_COUNT keywords.
inline const char* const* const CommandLineOptions = CommandKeywords;

// Set while the options that came from a "VKR://" link are parsed.
extern bool PendingLink;

// The program's own file types: 1 single-player replay, 2 multiplayer
// replay, 3 car setup, 4 layout (0 is no type).
enum FileType : int32_t { FILE_TYPE_NONE, FILE_TYPE_SPR, FILE_TYPE_MPR, FILE_TYPE_SET, FILE_TYPE_LYT };
struct FileTypeMagic {
    const char* typeWord;    // "SPR"
    const char* folder;      // its folder below data
    const char* magic;       // the file's six magic characters
    int32_t highestVersion;  // the newest version this program reads
};
extern const FileTypeMagic FileTypeMagics[5];  // by type; entry 0 is empty

// A replay given as the argument: its file name without the extension and
// its type, for the shell to open.
constexpr int REPLAY_ARGUMENT_BYTES = 64;
extern char ReplayArgumentName[REPLAY_ARGUMENT_BYTES];
extern int32_t ReplayArgumentType;

// Where multiplayer replays and layouts are kept ("mprdir", "lytdir"):
// the file pattern takes the name, the list pattern is a wildcard (the
// layout list pattern takes the track code).
constexpr int DATA_PATTERN_BYTES = 40;
extern char MprFilePattern[DATA_PATTERN_BYTES];     // "data\mpr\%s.mpr"
extern char MprListPattern[DATA_PATTERN_BYTES];     // "data\mpr\*.mpr"
extern char LayoutFilePattern[DATA_PATTERN_BYTES];  // "data\layout\%s.lyt"
extern char LayoutListPattern[DATA_PATTERN_BYTES];  // "data\layout\%s_*.lyt"

// Decides what the argument of the program is, at the very start (before
// the debug log exists). commandLine is the whole command line: the
// program's path, a space and the argument at its end; argument is that
// argument alone, in a buffer that a link is decoded into. A link becomes
// the command-line text in argument (PendingLink set); a replay, setup or
// layout file is checked, copied into its data folder and, when an
// instance runs in the program's folder, handed to it. Refusals are shown
// in message boxes. Result ARGUMENT_GOES_ON when start-up goes on,
// ARGUMENT_DONE when the program ends at once having done what was asked
// (or the user said no), ARGUMENT_REFUSED when it ends on a refusal.
constexpr int ARGUMENT_GOES_ON = 1, ARGUMENT_DONE = 0, ARGUMENT_REFUSED = -1;
int HandleUrlOrFileArgument(const char* commandLine, char* argument);

// "%XX" (two hex digits) becomes that byte, in place. A "%" without two
// hex digits, or one that would give a zero byte, is refused (result
// false, text unchanged).
bool PercentDecode(char* text);

// Applies every option of text. Errors leave StartMode at START_ERROR.
void ParseCommandLine(const char* text);
// Clears the parse's memory of options given, StartMode (START_NORMAL) and
// the pending error, so that another command line can be parsed.
void ResetCommandLine();

// The type of a file name by its last three letters (other characters are
// skipped): "SPR", "MPR", "SET", "LYT" ignoring case give 1..4, else 0.
int FileTypeFromExtension(const char* text, int length);
// Index of word in table (count entries) ignoring the case of ASCII
// letters; -1 when absent.
int FindWord(const char* word, const char* const* table, int count);
// "no" clears and "yes" sets bit in the multiplayer flags; another word is
// refused with "Unknown option" for the option. Result false when refused.
bool ParseYesNoOption(const char* value, int option, int32_t bit);
// The host to join by name (file-name escapes decoded). Result null, or
// the reason of a refusal.
const char* SetHostNameOption(char* name);
// The host to join by address: "address port", a local-network address.
// Result null, or the reason of a refusal.
const char* SetJoinAddressOption(const char* text);
// A car list: tokens of 3 to 7 characters (car codes or group words)
// joined by "+" (add) or "-" (remove), ending at a space or the end.
// Result 1 with the mask of the cars named, or 0 (nothing stored).
int ParseCarList(const char* text, uint32_t* mask);
// Makes sure "data\<folder>" can be written in: 0 when it can.
int EnsureDataFolder(const char* folder);

// The status file of the current multiplayer state: "host<port>.txt"
// while hosting, "guest.txt" while joined; owner-only, as it holds the
// password. Nothing while a multiplayer replay plays back.
void WriteStatusFile();
void DeleteStatusFile();
// The name WriteStatusFile would write (size bytes); false when there is
// none (no session, or a port text that is not a number).
bool StatusFileName(char* out, int size);

// Records code as the process exit code unless one was recorded before,
// then asks all screens to close.
void ExitWithCode(int code);

// The running instance's side of the hand-over: start listening once the
// main window exists; the main loop polls every frame, and each request is
// answered by OnRemoteCommand. Result of the poll: true when a request was
// answered.
bool ListenForHandOver();
bool PollHandOverRequests();
