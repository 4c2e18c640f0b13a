#include "base/cmdline.h"

#include <cstdio>
#include <cstring>

#include "base/datafile.h"
#include "base/debuglog.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "base/version.h"
#include "platform/files.h"
#include "platform/handover.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/textcase.h"

int32_t StartMode = START_NORMAL;
char CommandLineErrorText[COMMAND_LINE_ERROR_BYTES] = "";
bool PendingLink = false;
char ReplayArgumentName[REPLAY_ARGUMENT_BYTES] = "";
int32_t ReplayArgumentType = 0;
char MprFilePattern[DATA_PATTERN_BYTES] = "data\\mpr\\%s.mpr";
char MprListPattern[DATA_PATTERN_BYTES] = "data\\mpr\\*.mpr";
char LayoutFilePattern[DATA_PATTERN_BYTES] = "data\\layout\\%s.lyt";
char LayoutListPattern[DATA_PATTERN_BYTES] = "data\\layout\\%s_*.lyt";

const char* const CommandKeywords[COMMAND_KEYWORD_COUNT] = {
    "cfg", "host", "mp", "join", "hlvc", "settings", "usemaster", "pass", "modified", "admin", "ip", "port",
    "track", "weather", "cars", "maxguests", "adminslots", "carsmax", "carshost", "carsguest", "pps", "qual",
    "laps", "hours", "wind", "dedicated", "vote", "select", "midrace", "mustpit", "canreset", "fcv", "cruise",
    "rstmin", "rstend", "autokick", "start", "rift", "vr", "dexlink", "player", "windowed", "welcome",
    "tracks", "log", "ndebug", "autosave", "mprdir", "lytdir",
    // the in-game command words
    "me", "spec", "leave", "pitlane"};

const FileTypeMagic FileTypeMagics[5] = {
    {"", "", "", 0},
    {"SPR", "spr", "VKRSPR", 251},
    {"MPR", "mpr", "VKRMPR", 5},
    {"SET", "setups", "QXSETT", 251},
    {"LYT", "layout", "VKRLYT", 251},
};

namespace {

constexpr int kWordMax = 96;
constexpr int kValueMax = 96;
constexpr int kCfgTextMax = 4096;
// What a hand-over waits for the running instance's answer.
constexpr uint32_t kHandOverWaitMs = 5000;

const char* const kNoYes[] = {"no", "yes"};

// What the parse has seen so far; cleared for every command line.
struct ParseState {
    bool seen[COMMAND_LINE_OPTION_COUNT];
    bool anyOption;      // some option other than "cfg" was given
    int firstExclusive;  // the first of host, mp, join, hlvc given, or -1
    int firstSetting;    // the first option after "settings" given, or -1
    int dexlinkPort;
};
ParseState g_parse;
// The text of a "cfg" file while its items are parsed.
char g_cfgText[kCfgTextMax + 2];

void ClearParseState() {
    std::memset(&g_parse, 0, sizeof g_parse);
    g_parse.firstExclusive = -1;
    g_parse.firstSetting = -1;
}

void FreeCfgText() { g_cfgText[0] = 0; }

bool Refuse(int option, const char* reason) {
    CommandLineError(CommandKeywords[option], reason);
    return false;
}

bool IsExclusive(int option) {
    return option == CL_HOST || option == CL_MP || option == CL_JOIN || option == CL_HLVC;
}

// Options that a clicked link may not give: those that open connections,
// and every one that names a file or folder (read, redirected, created or
// deleted) or starts the replay check.
bool RefusedFromLink(int option) {
    switch (option) {
        case CL_MP:
        case CL_DEXLINK:
        case CL_CFG:
        case CL_SETTINGS:
        case CL_HLVC:
        case CL_WELCOME:
        case CL_TRACKS:
        case CL_LOG:
        case CL_MPRDIR:
        case CL_LYTDIR: return true;
        default: return false;
    }
}

bool CheckOrder(int option) {
    ParseState& s = g_parse;
    if (s.seen[option]) return Refuse(option, "Found more than once");
    if (option == CL_SETTINGS && s.anyOption) return Refuse(option, "Must be first in list");
    char reason[64];
    if (IsExclusive(option)) {
        if (s.firstExclusive >= 0) {
            std::snprintf(reason, sizeof reason, "Cannot be used with /%s",
                          CommandKeywords[s.firstExclusive]);
            return Refuse(option, reason);
        }
        if (s.firstSetting >= 0) {
            std::snprintf(reason, sizeof reason, "Must be before /%s", CommandKeywords[s.firstSetting]);
            return Refuse(option, reason);
        }
        s.firstExclusive = option;
    }
    if (option > CL_SETTINGS && s.firstSetting < 0) s.firstSetting = option;
    s.seen[option] = true;
    if (option != CL_CFG) s.anyOption = true;
    return true;
}

// A word value: its index among the words, or the refusal "Unknown option".
bool WordValue(int option, const char* value, const char* const* words, int count, int* out) {
    int i = FindWord(value, words, count);
    if (i < 0) return Refuse(option, "Unknown option");
    *out = i;
    return true;
}

// A number in lo..hi, else "Out of bounds" (reason may be given).
bool NumberIn(int option, const char* value, int lo, int hi, int* out, const char* reason = "Out of bounds") {
    int n = ParseInt(value);
    if (n < lo || n > hi) return Refuse(option, reason);
    *out = n;
    return true;
}

size_t Length(const char* s) { return std::strlen(s); }

// Option words, word values and file types ignore the case of ASCII
// letters only.
using plat::EqualAsciiNoCase;

template <size_t N>
void Store(char (&field)[N], const char* text) {
    SafeCopy(field, text, static_cast<int>(N));
}

// A folder name for "mprdir" and "lytdir": a plain name inside data.
bool PlainName(const char* name) {
    if (!name[0] || !std::strcmp(name, ".") || !std::strcmp(name, "..")) return false;
    return IsValidFileName(name) != 0;
}

// Reads a "cfg" file into g_cfgText; null on success, else the reason.
const char* ReadCfgFile(const char* name, char* reason, size_t reasonSize) {
    FILE* f = plat::OpenFile(name, "rb");
    if (!f || plat::IsDirectory(name)) {
        if (f) std::fclose(f);
        std::snprintf(reason, reasonSize, "File not found (%s)", name);
        return reason;
    }
    size_t n = std::fread(g_cfgText, 1, kCfgTextMax + 1, f);
    std::fclose(f);
    if (n > static_cast<size_t>(kCfgTextMax)) {
        FreeCfgText();
        return "File is too long";
    }
    g_cfgText[n] = 0;
    if (n == 0) return "File is empty";
    if (g_cfgText[0] != '/') {
        FreeCfgText();
        return "File is not valid";
    }
    return nullptr;
}

bool ParseItems(const char* text);

bool SetPassword(int option, char* value) {
    DecodeFileEscapes(value);
    if (Length(value) >= 16) return Refuse(option, "Password is too long");
    if (g_parse.seen[CL_HOST]) {
        if (option == CL_ADMIN)
            Store(Options.gameAdmin, value);
        else
            Store(Options.gamePass, value);
    } else if (g_parse.seen[CL_MP] || g_parse.seen[CL_JOIN]) {
        Store(JoinPassword, value);
    } else {
        return Refuse(option, "Use after /host /mp /join");
    }
    return true;
}

bool SetFolderOption(int option, const char* value, char* filePattern, char* listPattern,
                     const char* extension, bool listByTrack) {
    if (Length(value) >= 16) return Refuse(option, "Folder name is too long");
    if (!PlainName(value) || EnsureDataFolder(value) != 0)
        return Refuse(option, "Could not create the folder");
    std::snprintf(filePattern, DATA_PATTERN_BYTES, "data\\%s\\%%s.%s", value, extension);
    if (listByTrack)
        std::snprintf(listPattern, DATA_PATTERN_BYTES, "data\\%s\\%%s_*.%s", value, extension);
    else
        std::snprintf(listPattern, DATA_PATTERN_BYTES, "data\\%s\\*.%s", value, extension);
    return true;
}

// ---- The option handlers -------------------------------------------------------
//
// One row per option, in the order of the option numbers: the handler and
// what it needs. Plain options (a number in a range, one of a list of words,
// a yes/no host flag) share their handlers; the others have one of their own.

struct OptionRow;
using OptionHandler = bool (*)(int option, char* value, const OptionRow& row);

struct OptionRow {
    int option;  // its own option number (checked at compile time)
    OptionHandler apply;
    int32_t* target = nullptr;  // number and word options
    int lo = 0, hi = 0;         // number options
    const char* const* words = nullptr;
    int wordCount = 0;
    int32_t flag = 0;  // host flag options
};

bool ApplyNumber(int option, char* value, const OptionRow& row) {
    int n = 0;
    if (!NumberIn(option, value, row.lo, row.hi, &n)) return false;
    *row.target = n;
    return true;
}

bool ApplyWord(int option, char* value, const OptionRow& row) {
    int n = 0;
    if (!WordValue(option, value, row.words, row.wordCount, &n)) return false;
    *row.target = n;
    return true;
}

bool ApplyHostFlag(int option, char* value, const OptionRow& row) {
    return ParseYesNoOption(value, option, row.flag);
}

bool ApplyCfg(int option, char* value, const OptionRow&) {
    if (Length(value) >= 32) return Refuse(option, "File name is too long");
    char reason[80];
    if (const char* why = ReadCfgFile(value, reason, sizeof reason)) return Refuse(option, why);
    bool ok = ParseItems(g_cfgText);
    FreeCfgText();
    return ok;
}

bool ApplyHost(int, char* value, const OptionRow&) {
    DecodeFileEscapes(value);
    if (Length(value) >= 32) {
        ShowMessage(nullptr, "Host name truncated to 31 chars");
        value[31] = 0;
    }
    Store(Options.gameName, value);
    Options.gamePass[0] = 0;
    Options.mpRules = 0xFFFFF;
    StartMode = START_HOST;
    return true;
}

bool ApplyMp(int option, char* value, const OptionRow&) {
    if (const char* why = SetJoinAddressOption(value)) return Refuse(option, why);
    return true;
}

bool ApplyJoin(int option, char* value, const OptionRow&) {
    if (const char* why = SetHostNameOption(value)) return Refuse(option, why);
    return true;
}

bool ApplyHlvc(int option, char* value, const OptionRow&) {
    if (Length(value) >= 48) return Refuse(option, "Replay name is too long");
    Store(HotLapCheckReplay, value);
    GraphicsEnabled = 0;
    StartMode = START_CHECK_REPLAY;
    return true;
}

bool ApplySettings(int option, char* value, const OptionRow&) {
    if (OptionsFileWasRead()) return Refuse(option, "Already read");
    size_t len = Length(value);
    if (len >= 32) return Refuse(option, "File name is too long");
    if (len < 4 || !EqualAsciiNoCase(value + len - 4, ".txt"))
        return Refuse(option, "File name must end .txt");
    SetOptionsFileName(value);
    ReadOptionsFile();
    return true;
}

bool ApplyPassword(int option, char* value, const OptionRow&) { return SetPassword(option, value); }

bool ApplyIp(int option, char* value, const OptionRow&) {
    if (Length(value) >= 16) return Refuse(option, "IP address is too long");
    Store(Options.gameIp, value);
    return true;
}

bool ApplyPort(int option, char* value, const OptionRow&) {
    if (Length(value) > 5) return Refuse(option, "Port is too long");
    // Kept for good in the options file: only a port that can be listened on.
    if (ParsePortText(value) < 1) return Refuse(option, "Port out of bounds");
    Store(Options.gamePort, value);
    return true;
}

bool ApplyTrack(int option, char* value, const OptionRow&) {
    int configuration = 0;
    int variant = 0;
    int track = ParseTrackCode(value, &configuration, &variant);
    if (track < 0) return Refuse(option, "Unknown track");
    SelectTrackFromCommandLine(track, configuration, variant);
    return true;
}

bool ApplyWeather(int option, char* value, const OptionRow&) {
    int n = ParseInt(value);
    if (n < 1) return Refuse(option, "Out of bounds");
    SelectWeatherFromCommandLine(n > 4 ? 3 : n - 1);
    return true;
}

bool ApplyCars(int option, char* value, const OptionRow&) {
    uint32_t mask = 0;
    if (!ParseCarList(value, &mask)) return Refuse(option, NumberedMessage(47));
    Options.mpRules = int32_t(mask);
    return true;
}

bool ApplyMaxGuests(int option, char* value, const OptionRow&) {
    int n = ParseInt(value);
    if (n < 1) return Refuse(option, "Out of bounds");
    Options.maxConns = n >= 48 ? 48 : n + 1;
    if (Options.adminSlots > Options.maxConns - 2) Options.adminSlots = Options.maxConns - 2;
    return true;
}

bool ApplyAdminSlots(int option, char* value, const OptionRow&) {
    int n = ParseInt(value);
    if (n < 0) return Refuse(option, "Out of bounds");
    if (n > 8) n = 8;
    if (n > Options.maxConns - 2) n = Options.maxConns - 2;
    Options.adminSlots = n < 0 ? 0 : n;
    return true;
}

bool ApplyCarsMax(int option, char* value, const OptionRow&) {
    int n = ParseInt(value);
    if (n < 1) return Refuse(option, "Out of bounds");
    Options.carsInRace = n > 40 ? 40 : n;
    return true;
}

bool ApplyLaps(int option, char* value, const OptionRow&) {
    int n = 0;
    if (!NumberIn(option, value, 0, 1000, &n)) return false;
    RaceLengthByte = static_cast<uint8_t>(n <= 100 ? n : 100 + (n - 100) / 10);
    return true;
}

bool ApplyHours(int option, char* value, const OptionRow&) {
    int n = 0;
    if (!NumberIn(option, value, 1, 48, &n)) return false;
    RaceLengthByte = static_cast<uint8_t>(190 + n);
    return true;
}

bool ApplyDedicated(int option, char* value, const OptionRow& row) {
    if (!ApplyWord(option, value, row)) return false;
    if (DedicatedMode >= 2) GraphicsEnabled = 0;
    return true;
}

bool ApplyVr(int option, char* value, const OptionRow& row) {
    int n = 0;
    if (!WordValue(option, value, row.words, row.wordCount, &n)) return false;
    // "on" keeps the plug-in chosen before; "rift" and "openvr" choose one.
    VrRequest.requested = n != 0;
    if (n == 2) VrRequest.system = VR_SYSTEM_RIFT;
    if (n == 3) VrRequest.system = VR_SYSTEM_OPENVR;
    return true;
}

bool ApplyDexlink(int option, char* value, const OptionRow&) {
    // 0 asks for no server; anything but digits is no port.
    const int port = ParsePortText(value);
    if (port < 0) return Refuse(option, "Port out of bounds");
    g_parse.dexlinkPort = port;
    return true;
}

bool ApplyPlayer(int, char* value, const OptionRow&) {
    if (Length(value) >= 24) {
        ShowMessage(nullptr, "Player name truncated to 23 chars");
        value[23] = 0;
    }
    // The name names the player's file, as in the options file.
    RemoveFileChars(value);
    Store(Options.plyName, value);
    return true;
}

bool ApplyWelcomeOrTracks(int option, char* value, const OptionRow&) {
    if (Length(value) >= 32) return Refuse(option, "File name is too long");
    if (!FileExists(value)) return Refuse(option, NumberedMessage(49));
    if (option == CL_WELCOME)
        LoadHostWelcomeText(value);
    else
        Store(HostTracksFile, value);
    return true;
}

bool ApplyLog(int option, char* value, const OptionRow&) {
    if (Length(value) >= 32) return Refuse(option, "File name is too long");
    if (!CanAppendFile(value)) return Refuse(option, "Log file error");
    SetLogFileName(value);
    plat::RemoveFile(value);
    LogVersion();
    return true;
}

bool ApplyMprDir(int option, char* value, const OptionRow&) {
    return SetFolderOption(option, value, MprFilePattern, MprListPattern, "mpr", false);
}

bool ApplyLytDir(int option, char* value, const OptionRow&) {
    return SetFolderOption(option, value, LayoutFilePattern, LayoutListPattern, "lyt", true);
}

const char* const kUseMasterWords[] = {"no", "yes", "hidden"};
const char* const kDedicatedWords[] = {"no", "yes", "nogfx", "invisible"};
const char* const kAutoKickWords[] = {"no", "kick", "ban", "spec"};
const char* const kStartWords[] = {"fixed", "finish", "reverse", "random"};
const char* const kVrWords[] = {"off", "on", "rift", "openvr"};

constexpr OptionRow Number(int option, int32_t* target, int lo, int hi) {
    return OptionRow{option, ApplyNumber, target, lo, hi};
}
template <int N>
constexpr OptionRow Words(int option, int32_t* target, const char* const (&words)[N],
                          OptionHandler apply = ApplyWord) {
    return OptionRow{option, apply, target, 0, 0, words, N};
}
constexpr OptionRow HostFlag(int option, int32_t flag) {
    return OptionRow{option, ApplyHostFlag, nullptr, 0, 0, nullptr, 0, flag};
}

constexpr OptionRow kOptionRows[COMMAND_LINE_OPTION_COUNT] = {
    {CL_CFG, ApplyCfg},
    {CL_HOST, ApplyHost},
    {CL_MP, ApplyMp},
    {CL_JOIN, ApplyJoin},
    {CL_HLVC, ApplyHlvc},
    {CL_SETTINGS, ApplySettings},
    Words(CL_USEMASTER, &Options.connToMaster, kUseMasterWords),
    {CL_PASS, ApplyPassword},
    Words(CL_MODIFIED, &HostModifiedCars, kNoYes),
    {CL_ADMIN, ApplyPassword},
    {CL_IP, ApplyIp},
    {CL_PORT, ApplyPort},
    {CL_TRACK, ApplyTrack},
    {CL_WEATHER, ApplyWeather},
    {CL_CARS, ApplyCars},
    {CL_MAXGUESTS, ApplyMaxGuests},
    {CL_ADMINSLOTS, ApplyAdminSlots},
    {CL_CARSMAX, ApplyCarsMax},
    Number(CL_CARSHOST, &Options.carsPerHost, 0, 3),
    Number(CL_CARSGUEST, &Options.carsPerGuest, 0, 3),
    Number(CL_PPS, &Options.packsPerSec, 3, 12),
    Number(CL_QUAL, &QualifyingMinutes, 0, 240),
    {CL_LAPS, ApplyLaps},
    {CL_HOURS, ApplyHours},
    Number(CL_WIND, &WindStrength, 0, 2),
    Words(CL_DEDICATED, &DedicatedMode, kDedicatedWords, ApplyDedicated),
    HostFlag(CL_VOTE, 1),
    HostFlag(CL_SELECT, 2),
    HostFlag(CL_MIDRACE, 32),
    HostFlag(CL_MUSTPIT, 64),
    HostFlag(CL_CANRESET, 128),
    HostFlag(CL_FCV, 256),
    HostFlag(CL_CRUISE, 512),
    Number(CL_RSTMIN, &HostRestartMinDelay, 0, 300),
    Number(CL_RSTEND, &HostRestartEndDelay, 0, 300),
    Words(CL_AUTOKICK, &Options.autoKick, kAutoKickWords),
    Words(CL_START, &Options.raceStart, kStartWords),
    Words(CL_RIFT, nullptr, kVrWords, ApplyVr),
    Words(CL_VR, nullptr, kVrWords, ApplyVr),
    {CL_DEXLINK, ApplyDexlink},
    {CL_PLAYER, ApplyPlayer},
    Words(CL_WINDOWED, &Options.startWindowed, kNoYes),
    {CL_WELCOME, ApplyWelcomeOrTracks},
    {CL_TRACKS, ApplyWelcomeOrTracks},
    {CL_LOG, ApplyLog},
    Words(CL_NDEBUG, &NetDebugMessages, kNoYes),
    Number(CL_AUTOSAVE, &Options.mprAutoSave, 0, 2),
    {CL_MPRDIR, ApplyMprDir},
    {CL_LYTDIR, ApplyLytDir},
};

constexpr bool RowsInOptionOrder() {
    for (int i = 0; i < COMMAND_LINE_OPTION_COUNT; ++i)
        if (kOptionRows[i].option != i || !kOptionRows[i].apply) return false;
    return true;
}
static_assert(RowsInOptionOrder(), "one row per option, in the order of the option numbers");

bool ApplyOption(int option, char* value) {
    if (option < 0 || option >= COMMAND_LINE_OPTION_COUNT) return false;
    const OptionRow& row = kOptionRows[option];
    return row.apply(option, value, row);
}

// After a value: "//" comments to the end of their lines, and the blanks
// and line ends between them.
const char* SkipComments(const char* p) {
    while (p[0] == '/' && p[1] == '/') {
        while (*p && *p != '\n') ++p;
        while (*p && static_cast<unsigned char>(*p) <= ' ') ++p;
    }
    return p;
}

// Parses the items of text (the command line or a "cfg" file's text),
// counting them from 1. Result false at the first error.
bool ParseItems(const char* text) {
    const char* p = text;
    int item = 0;
    while (*p) {
        ++item;
        if (*p != '/') {
            InvalidCommandError(item);
            return false;
        }
        ++p;
        char word[kWordMax + 1];
        int wordLen = 0;
        while (*p && *p != '=' && *p != '/') {
            if (wordLen == kWordMax) {
                word[wordLen] = 0;
                InvalidCommandError(item, word);
                return false;
            }
            if (static_cast<unsigned char>(*p) >= ' ') word[wordLen++] = *p;
            ++p;
        }
        word[wordLen] = 0;
        // The refused word is named, as the user typed it.
        if (!*p) {
            InvalidCommandError(item, word);
            return false;
        }
        int option = FindWord(word, CommandKeywords, COMMAND_LINE_OPTION_COUNT);
        if (option < 0) {
            InvalidCommandError(item, word);
            return false;
        }
        if (PendingLink && RefusedFromLink(option)) return Refuse(option, "Cannot be initialised by a URL");
        if (!CheckOrder(option)) return false;

        if (*p == '=') ++p;
        char value[kValueMax + 1];
        int valueLen = 0;
        bool tooLong = false;
        for (; *p && *p != '/'; ++p) {
            if (static_cast<unsigned char>(*p) < ' ') continue;
            if (valueLen == kValueMax)
                tooLong = true;
            else
                value[valueLen++] = *p;
        }
        while (valueLen > 0 && value[valueLen - 1] == ' ') --valueLen;
        value[valueLen] = 0;
        if (tooLong) return Refuse(option, NumberedMessage(48));
        if (valueLen == 0 && option != CL_PASS && option != CL_ADMIN)
            return Refuse(option, NumberedMessage(40));
        p = SkipComments(p);
        if (option == CL_CFG && *p) return Refuse(option, "Must be at end of command line");

        // The options file is read before the first setting is applied, so
        // that the command line's values override it.
        if (option != CL_CFG && option != CL_SETTINGS && !OptionsFileWasRead()) ReadOptionsFile();
        if (!ApplyOption(option, value)) return false;
    }
    return true;
}

bool IsLocalAddress(const char* text) {
    int part[4];
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        if (*p < '0' || *p > '9') return false;
        int v = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + (*p++ - '0');
            if (++digits > 3) return false;
        }
        if (v > 255) return false;
        part[i] = v;
        if (i < 3 && *p++ != '.') return false;
    }
    if (*p) return false;
    if (part[0] == 10) return true;
    if (part[0] == 127 && part[1] == 0 && part[2] == 0 && part[3] == 1) return true;
    if (part[0] == 172 && part[1] >= 16 && part[1] <= 31) return true;
    return part[0] == 192 && part[1] == 168;
}

void ErrorMessage(const char* text) { ShowMessageBox(MESSAGE_BOX_ERROR, "Error", text); }

void TypedError(const char* pattern, const char* typeWord) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, typeWord);
    ErrorMessage(text);
}

const char* LastSeparator(const char* begin, const char* end) {
    for (const char* p = end; p > begin; --p)
        if (p[-1] == '\\' || p[-1] == '/') return p - 1;
    return nullptr;
}

// Changes to the program's folder: the part of the command line before the
// separator that precedes the space before the argument.
bool ChangeToProgramFolder(const char* commandLine, size_t argumentLength) {
    size_t lineLength = std::strlen(commandLine);
    if (lineLength <= argumentLength) {
        ErrorMessage("Path is too short");
        return false;
    }
    const char* space = commandLine + (lineLength - argumentLength) - 1;
    if (*space != ' ') {
        ErrorMessage("Path space not found");
        return false;
    }
    const char* sep = LastSeparator(commandLine, space);
    if (!sep) {
        ErrorMessage("VKR folder error");
        return false;
    }
    char folder[256];
    int n = 0;
    for (const char* p = commandLine; p < sep; ++p) {
        if (*p == '"') continue;
        if (n == 255) {
            ErrorMessage("Path is too long");
            return false;
        }
        folder[n++] = *p;
    }
    folder[n] = 0;
    if (n == 0) {  // the program lies in the root folder
        folder[0] = *sep;
        folder[1] = 0;
    }
    if (!plat::SetWorkingFolder(folder)) {
        ErrorMessage("Could not change to VKR folder");
        return false;
    }
    return true;
}

// Checks a file argument; result its file type, 0 with a message when refused.
int CheckFileArgument(const char* argument, int type, char* fileName, int fileNameSize) {
    const FileTypeMagic& t = FileTypeMagics[type];
    if (std::strlen(argument) >= 256) {
        TypedError("%s file name is too long", t.typeWord);
        return 0;
    }
    CopyWithoutQuotes(fileName, argument, fileNameSize - 1);
    if (!FileExists(fileName)) {
        TypedError("Could not open %s file", t.typeWord);
        return 0;
    }
    if (GetFileSize(fileName) < DATAFILE_HEADER_SIZE) {
        TypedError("%s file is too short", t.typeWord);
        return 0;
    }
    DataFile file;
    int32_t version = 0;
    const char* error = file.OpenCheckHeader(fileName, t.magic, &version, t.highestVersion);
    if (error) {
        TypedError(
            error == Tx(TX_3a_latervfl) ? "%s file was made by a later version" : "%s file of unknown format",
            t.typeWord);
        return 0;
    }
    file.Close();
    return type;
}

// A handed-over name is opened from the type's data folder: a name that
// could reach outside it is not taken (the shell answers it as unreadable).
int HandOverAnswer(const plat::HandOverRequest& request, void*) {
    const char* name = request.nameOk ? request.name : nullptr;
    if (name && (std::strpbrk(name, "\\/:") || !std::strcmp(name, ".") || !std::strcmp(name, "..")))
        name = nullptr;
    return OnRemoteCommand(request.type, name);
}

}  // namespace

void CommandLineError(const char* word, const char* reason) {
    std::snprintf(CommandLineErrorText, sizeof CommandLineErrorText, "Command /%s : %s", word ? word : "",
                  reason ? reason : "");
    StartMode = START_ERROR;
    FreeCfgText();
}

void InvalidCommandError(int item, const char* word) {
    if (word)
        std::snprintf(CommandLineErrorText, sizeof CommandLineErrorText, "Command %d is invalid : /%.40s", item,
                      word);
    else
        std::snprintf(CommandLineErrorText, sizeof CommandLineErrorText, "Command %d is invalid", item);
    StartMode = START_ERROR;
    FreeCfgText();
}

void ResetCommandLine() {
    ClearParseState();
    FreeCfgText();
    StartMode = START_NORMAL;
    CommandLineErrorText[0] = 0;
    PendingLink = false;
}

void ParseCommandLine(const char* text) {
    ClearParseState();
    if (!text || !*text) {
        PendingLink = false;
        return;
    }
    if (text[0] != '/') {
        SafeCopy(CommandLineErrorText, "Invalid command line", COMMAND_LINE_ERROR_BYTES);
        StartMode = START_ERROR;
        PendingLink = false;
        return;
    }
    bool ok = ParseItems(text);
    if (ok) {
        int limit = Options.connToMaster > 0 ? 6 : 12;
        if (Options.packsPerSec > limit) Options.packsPerSec = limit;
    }
    FreeCfgText();
    PendingLink = false;
    if (ok && g_parse.dexlinkPort) {
        char port[8];
        std::snprintf(port, sizeof port, "%d", g_parse.dexlinkPort);
        Dexlink::Init(port);
    }
}

int FileTypeFromExtension(const char* text, int length) {
    if (!text) return 0;
    char letters[4] = {0, 0, 0, 0};
    int got = 0;
    for (int i = length - 1; i >= 0 && got < 3; --i) {
        char c = text[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters[2 - got++] = c;
    }
    if (got < 3) return 0;
    for (int type = FILE_TYPE_SPR; type <= FILE_TYPE_LYT; ++type)
        if (EqualAsciiNoCase(letters, FileTypeMagics[type].typeWord)) return type;
    return 0;
}

int FindWord(const char* word, const char* const* table, int count) {
    if (!word || !table) return -1;
    for (int i = 0; i < count; ++i)
        if (table[i] && EqualAsciiNoCase(word, table[i])) return i;
    return -1;
}

bool ParseYesNoOption(const char* value, int option, int32_t bit) {
    int n = FindWord(value, kNoYes, 2);
    if (n < 0) return Refuse(option, "Unknown option");
    if (n)
        Options.mpFlags |= bit;
    else
        Options.mpFlags &= ~bit;
    return true;
}

const char* SetHostNameOption(char* name) {
    DecodeFileEscapes(name);
    if (Length(name) >= 32) return NumberedMessage(48);
    Store(Options.serverName, name);
    Options.addressName = 1;
    Options.windowedLink = 0;
    JoinPassword[0] = 0;
    StartMode = START_JOIN;
    return nullptr;
}

const char* SetJoinAddressOption(const char* text) {
    const char* space = std::strchr(text, ' ');
    size_t addressLength = space ? static_cast<size_t>(space - text) : std::strlen(text);
    if (addressLength < 7 || addressLength > 15) return NumberedMessage(47);
    char address[16];
    std::memcpy(address, text, addressLength);
    address[addressLength] = 0;
    if (!IsLocalAddress(address)) return NumberedMessage(47);
    const char* port = space ? space + 1 : "";
    if (!*port) return NumberedMessage(42);
    if (std::strlen(port) >= 6) return NumberedMessage(47);
    Store(Options.serverIp, address);
    Store(Options.serverPort, port);
    Options.addressName = 0;
    Options.windowedLink = 0;
    JoinPassword[0] = 0;
    StartMode = START_JOIN;
    return nullptr;
}

int ParseCarList(const char* text, uint32_t* mask) {
    if (!text) return 0;
    uint32_t result = 0;
    bool remove = false;
    const char* p = text;
    for (;;) {
        char token[8];
        int n = 0;
        while (*p && *p != ' ' && *p != '+' && *p != '-') {
            if (n == 7) return 0;
            token[n++] = *p++;
        }
        token[n] = 0;
        if (n < 3) return 0;
        uint32_t bits = CarListTokenMask(token);
        if (!bits) return 0;
        if (remove)
            result &= ~bits;
        else
            result |= bits;
        if (*p != '+' && *p != '-') break;
        remove = *p == '-';
        ++p;
    }
    if (!result) return 0;
    if (mask) *mask = result;
    return 1;
}

int EnsureDataFolder(const char* folder) {
    char path[plat::MAX_PATH_LEN];
    std::snprintf(path, sizeof path, "data\\%s\\file.fl", folder ? folder : "");
    if (FILE* f = plat::OpenFile(path, "wb")) {
        std::fclose(f);
        plat::RemoveFile(path);
        return 0;
    }
    std::snprintf(path, sizeof path, "data\\%s", folder ? folder : "");
    // A folder that is there already but cannot be written in is a failure:
    // only a folder made now counts.
    if (plat::PathExists(path)) return 1;
    return plat::MakeDirectory(path) ? 0 : 1;
}

namespace {
// The port text names the host's file: only a number may.
bool PortNamesFile() {
    size_t n = std::strlen(Options.gamePort);
    if (n == 0 || n > 5) return false;
    for (size_t i = 0; i < n; ++i)
        if (Options.gamePort[i] < '0' || Options.gamePort[i] > '9') return false;
    return true;
}
}  // namespace

bool StatusFileName(char* out, int size) {
    MultiplayerStatus s;
    GetMultiplayerStatus(&s);
    if (s.hosting) {
        if (!PortNamesFile()) return false;
        std::snprintf(out, static_cast<size_t>(size), "host%s.txt", Options.gamePort);
        return true;
    }
    if (s.joined) {
        std::snprintf(out, static_cast<size_t>(size), "guest.txt");
        return true;
    }
    // A dedicated host keeps its file while it is not (yet) on line too.
    if (DedicatedMode >= 2 && PortNamesFile()) {
        std::snprintf(out, static_cast<size_t>(size), "host%s.txt", Options.gamePort);
        return true;
    }
    return false;
}

namespace {

// A name from the network on one line of its own: control characters
// (which would start lines of their own) are left out.
void PutNameLine(FILE* f, const char* key, const char* name, int size) {
    std::fputs(key, f);
    for (int i = 0; i < size && name[i]; ++i)
        if (static_cast<unsigned char>(name[i]) >= ' ') std::fputc(name[i], f);
    std::fputc('\n', f);
}

}  // namespace

void WriteStatusFile() {
    MultiplayerStatus s;
    GetMultiplayerStatus(&s);
    if (s.replayPlaying) return;
    char name[32];
    if (!StatusFileName(name, sizeof name)) return;
    SafeFile out;
    // It holds the password: no one else may read it, not even the
    // temporary before it is renamed.
    FILE* f = out.OpenOwnerOnly(name, "w");
    if (!f) return;
    std::fprintf(f, "vkr=%s\n", ProgramVersionText);
    const char* status = s.racing ? "ingame" : "online";
    if (s.hosting) {
        if (!s.online) {
            std::fprintf(f, "status=offline\n");
        } else {
            static const char* const master[] = {"no", "yes", "hidden"};
            int m = Options.connToMaster;
            char track[16] = "";
            FormatSessionTrackCode(track, sizeof track);
            char cars[21];
            for (int i = 0; i < 20; ++i) cars[i] = (uint32_t(Options.mpRules) >> i) & 1 ? '1' : '0';
            cars[20] = 0;
            std::fprintf(f, "status=%s\n", status);
            std::fprintf(f, "guests=%d\n", s.connections - 1);
            std::fprintf(f, "maxguests=%d\n", Options.maxConns - 1);
            PutNameLine(f, "host=", Options.gameName, sizeof Options.gameName);
            PutNameLine(f, "pass=", Options.gamePass, sizeof Options.gamePass);
            std::fprintf(f, "usemaster=%s\n", master[m >= 0 && m <= 2 ? m : 0]);
            std::fprintf(f, "trackcfg=%s\n", track);
            std::fprintf(f, "cars=%s\n", cars);
            std::fprintf(f, "qual=%d\n", s.qualifyingMinutes);
            int length = s.raceLength;
            if (length > 190)
                std::fprintf(f, "hours=%d\n", length - 190);
            else
                std::fprintf(f, "laps=%d\n", length <= 100 ? length : 100 + 10 * (length - 100));
            int count = s.connections < 0 ? 0 : s.connections;
            if (count > STATUS_MAX_CONNECTIONS) count = STATUS_MAX_CONNECTIONS;
            for (int i = 0; i < count; ++i)
                PutNameLine(f, "conn=", s.connectionNames[i], sizeof s.connectionNames[i]);
        }
    } else if (s.joined) {
        std::fprintf(f, "status=%s\n", status);
        PutNameLine(f, "joined=", s.joinedHost, sizeof s.joinedHost);
    } else {
        std::fprintf(f, "status=offline\n");
    }
    // The dedicated host's status display, row by row.
    char screen[4096];
    if (HostStatusText(screen, sizeof screen) > 0) {
        for (char* line = screen; *line;) {
            char* end = std::strchr(line, '\n');
            if (end) *end = 0;
            PutNameLine(f, "screen=", line, static_cast<int>(std::strlen(line)));
            if (!end) break;
            line = end + 1;
        }
    }
    out.Commit();
}

void DeleteStatusFile() {
    MultiplayerStatus s;
    GetMultiplayerStatus(&s);
    if (s.replayPlaying) return;
    char name[32];
    if (StatusFileName(name, sizeof name)) plat::RemoveFile(name);
}

void ExitWithCode(int code) {
    plat::RequestExitCode(code);
    RequestCloseAllScreens(0);
}

bool PercentDecode(char* text) {
    if (!text) return false;
    // Checked in full first, so a refused text is left as it was.
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        int high = HexDigitValue(p[1]);
        int low = high < 0 ? -1 : HexDigitValue(p[2]);
        if (low < 0 || (high == 0 && low == 0)) return false;
        p += 2;
    }
    char* w = text;
    for (const char* r = text; *r; ++r) {
        if (*r == '%') {
            *w++ = static_cast<char>(HexDigitValue(r[1]) * 16 + HexDigitValue(r[2]));
            r += 2;
        } else {
            *w++ = *r;
        }
    }
    *w = 0;
    return true;
}

int HandleUrlOrFileArgument(const char* commandLine, char* argument) {
    if (!argument || !argument[0]) return ARGUMENT_GOES_ON;
    const size_t argumentLength = std::strlen(argument);
    // Options begin with "/"; so do full paths here. A full path that names
    // a file of ours is one when it exists, or, missing, when it holds no
    // "=" (which every option has): that is refused as a file that is not
    // there.
    if (argument[0] == '/') {
        const bool ours = FileTypeFromExtension(argument, static_cast<int>(argumentLength)) != FILE_TYPE_NONE &&
                          !plat::IsDirectory(argument);
        if (!ours || (!FileExists(argument) && std::strchr(argument, '='))) return ARGUMENT_GOES_ON;
    }
    const bool link = StartsWithNoCase(argument, "VKR://") != 0;
    int type = 0;
    char fileName[256];
    if (link) {
        // "VKR://join=x" and "VKR:///join=x" both become "/join=x".
        char* rest = argument + 5;
        while (rest[0] == '/' && rest[1] == '/') ++rest;
        std::memmove(argument, rest, std::strlen(rest) + 1);
        if (!PercentDecode(argument)) {
            ErrorMessage("VKR was unable to interpret the request");
            return ARGUMENT_REFUSED;
        }
    } else {
        type = FileTypeFromExtension(argument, static_cast<int>(argumentLength));
        if (type == FILE_TYPE_NONE) return ARGUMENT_GOES_ON;
        if (!CheckFileArgument(argument, type, fileName, sizeof fileName)) return ARGUMENT_REFUSED;
    }

    // The file's name may be relative to the folder the program was started
    // from: take its full path before changing to the program's folder.
    char source[plat::MAX_PATH_LEN];
    if (!link) {
        char here[plat::MAX_PATH_LEN];
        if (fileName[0] == '/' || !plat::GetWorkingFolder(here, sizeof here) ||
            std::snprintf(source, sizeof source, "%s/%s", here, fileName) >= static_cast<int>(sizeof source))
            SafeCopy(source, fileName, sizeof source);
    }
    if (!commandLine || !ChangeToProgramFolder(commandLine, argumentLength)) return ARGUMENT_REFUSED;
    if (link) {
        PendingLink = true;
        return ARGUMENT_GOES_ON;
    }

    const FileTypeMagic& t = FileTypeMagics[type];
    // Only the plain name is kept: whatever folders the argument named, the
    // copy lands in the type's data folder.
    const char* sep = LastSeparator(fileName, fileName + std::strlen(fileName));
    const char* baseName = sep ? sep + 1 : fileName;
    size_t baseLength = std::strlen(baseName);
    if (baseLength >= 68) {
        TypedError("%s file name is too long", t.typeWord);
        return ARGUMENT_REFUSED;
    }
    if (baseLength <= 4 || baseName[0] == '.') {
        TypedError("%s file name is not valid", t.typeWord);
        return ARGUMENT_REFUSED;
    }
    char target[plat::MAX_PATH_LEN];
    std::snprintf(target, sizeof target, "data\\%s\\%s", t.folder, baseName);
    const bool replay = type == FILE_TYPE_SPR || type == FILE_TYPE_MPR;
    bool copy = true;
    if (FileExists(target)) {
        switch (CompareFiles(source, target)) {
            case 1:
                if (!replay) {
                    ShowMessageBox(MESSAGE_BOX_INFO, "No need to save", "The same file already exists");
                    return ARGUMENT_DONE;
                }
                copy = false;
                break;
            case 2:
                if (!ShowMessageBox(MESSAGE_BOX_QUESTION,
                                    "A different file with the same name already exists",
                                    "Overwrite the existing file?"))
                    return ARGUMENT_DONE;
                break;
            default: ErrorMessage("Error checking files"); return ARGUMENT_REFUSED;
        }
    }
    if (copy && !CopyFileContents(source, target, false)) {
        ErrorMessage("Error copying file");
        return ARGUMENT_REFUSED;
    }
    const bool running = plat::HandOverInstanceRunning();
    if (!replay) {
        if (running) plat::HandOverSend(type, nullptr, kHandOverWaitMs);
        char shown[plat::MAX_PATH_LEN];
        plat::NormalisePath(target, shown, sizeof shown);
        ShowMessageBox(MESSAGE_BOX_INFO, "Copied file", shown);
        return ARGUMENT_DONE;
    }
    std::memcpy(ReplayArgumentName, baseName, baseLength - 4);
    ReplayArgumentName[baseLength - 4] = 0;
    ReplayArgumentType = type;
    if (!running) return ARGUMENT_GOES_ON;
    int answer = plat::HandOverSend(type, ReplayArgumentName, kHandOverWaitMs);
    if (answer == 1) return ARGUMENT_DONE;  // the running window comes to the front
    if (answer == 2 || answer == 3) {
        ErrorMessage("VKR is not in the entry screen");
    } else if (answer == 4) {
        ErrorMessage("Atom error");
    } else {
        ErrorMessage("Could not process message");
    }
    return ARGUMENT_REFUSED;
}

bool ListenForHandOver() { return plat::HandOverListen(); }

bool PollHandOverRequests() { return plat::HandOverPoll(HandOverAnswer, nullptr); }
