// DoCommand and its table of words.
#include "shell/commands.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/process.h"

#include "base/cmdline.h"
#include "base/datafile.h"
#include "base/debuglog.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/handover.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/namefiles.h"
#include "shell/profile.h"
#include "shell/services.h"
#include "shell/window.h"
#include "world/world.h"

char LastCommandErrorText[COMMAND_ERROR_BYTES];

namespace {

// Commands waiting for the game setup screen (see RunQueuedSetupCommands).
struct QueuedCommand {
    std::string line;
    uint32_t source;
};
std::deque<QueuedCommand> g_setupQueue;
bool g_runningQueued = false;
constexpr size_t SETUP_QUEUE_MAX = 64;
// The words that set up the next race.
const char* const kSetupWords[] = {"ai",  "join",  "ready", "cancel", "car",   "setup", "colour",
                                   "track", "weather", "laps", "hours", "qual", "wind", "clear"};

}  // namespace

namespace {

constexpr Colour kErrorColour = {250, 140, 120, 0};
constexpr Colour kInfoColour = {200, 200, 200, 0};
constexpr Colour kEchoColour = {148, 148, 148, 0};

// Numbered messages of the command errors.
constexpr int MSG_UNKNOWN_ERROR = 13;
constexpr int MSG_RACE_FULL = 35;
constexpr int MSG_NEEDS_2_PARAMETERS = 41;
constexpr int MSG_UNKNOWN_CAR_PARAMETER = 44;
constexpr int MSG_NOT_VALID = 47;
constexpr int MSG_TOO_LONG = 48;
constexpr int MSG_COULD_NOT_LOAD = 53;
constexpr int MSG_COULD_NOT_SAVE = 54;

// The slot that means "no slot" for the race object's viewed player.
constexpr int32_t NO_VIEWED_SLOT = 40;
// Limits of the typed values.
constexpr float FF_STRENGTH_MAX = 200.0f;
constexpr float CONVERGENCE_MAX_DEGREES = 30.0f;
constexpr float HEAD_TILT_MAX = 2.0f;
constexpr float HEAD_SHIFT_MAX_M = 0.1f;
constexpr float WHEEL_TURN_MIN = 90.0f, WHEEL_TURN_MAX = 1080.0f;
constexpr float HALF_REDUCE_MIN = 10.0f, HALF_REDUCE_MAX = 200.0f;
constexpr int AXIS_NUMBER_MAX = 80;
constexpr int BUTTON_NUMBER_MAX = 480;
constexpr int FUNCTION_TEXT_MAX = 64;
constexpr float kPi = 3.14159265358979f;

const char* const kSirenWords[] = {"off", "fast", "slow"};
const char* const kWindowWords[] = {"min", "max", "monitor", "virtual"};
const int kWindowStates[] = {1, 2, 4, 5};
const char* const kViewWords[] = {"fol", "heli", "cam", "driver", "custom"};
const char* const kYesNo[] = {"no", "yes"};
const char* const kShifterWords[] = {"auto", "sequential", "shifter"};
const char* const kVrWords[] = {"reset", "reset_headset", "use_relative", "on",
                                "off",   "toggle",        "rift",         "openvr"};
const char* const kAxisFunctions[] = {"steer", "combined", "throttle",  "brake",  "lookh", "lookp",
                                      "lookr", "clutch",   "handbrake", "shiftx", "shifty"};
const char* const kButtonFunctions[] = {
    "steer_left", "steer_right", "steer_fast", "steer_slow", "throttle",   "brake",     "shift_up",
    "shift_down", "clutch",      "handbrake",  "left_view",  "right_view", "rear_view", "horn",
    "flash",      "reset",       "pit_speed",  "tc_disable", "ignition",   "zoom_in",   "zoom_out",
    "vr_click",   "escape",      "virtual_kb", "talk",       "up",         "down",      "left",
    "right",      "reverse",     "gear_1",     "gear_2",     "gear_3",     "gear_4",    "gear_5",
    "gear_6",     "gear_7",      "ctrl_f1",    "ctrl_f2",    "ctrl_f3",    "ctrl_f4",   "ctrl_f5",
    "ctrl_f6",    "ctrl_f7",     "ctrl_f8",    "ctrl_f9",    "ctrl_f10",   "ctrl_f11",  "ctrl_f12",
    "alt_f1",     "alt_f2",      "alt_f3",     "alt_f4",     "alt_f5",     "alt_f6",    "alt_f7",
    "alt_f8",     "alt_f9",      "alt_f10",    "alt_f11",    "alt_f12"};
constexpr int KEY_FUNCTIONS = 37;
static_assert(sizeof kButtonFunctions / sizeof kButtonFunctions[0] == 61);

// The keys of the race view that cannot be given to a control.
const struct {
    char key;
    const char* help;
} kReservedKeys[] = {
    {'1', "1 - watch replay"}, {'2', "2 - save replay"}, {'4', "4 - show racing line"},
    {'T', "T - talk"},         {'P', "P - pause"},       {'H', "H - history"},
    {'V', "V - view"},         {'F', "F - forces"},      {'N', "N - names"},
};

// Words that start programs or turn a name into a path: only for lines of
// this computer's user and scripts. Key presses count too, as a pressed
// function key runs its text as a typed line.
const char* const kLocalOnlyWords[] = {"exec",   "wait", "log",   "run",    "loadkb", "savekb",
                                       "player", "lang", "setup", "colour", "spr",    "mpr"};

template <int N>
int Find(const char* word, const char* const (&table)[N]) {
    return FindWord(word, table, N);
}

bool Is(const char* word, const char* name) { return CompareNoCase(word, name) == 0; }

void Error(int numbered, uint32_t source) { LastCommandError(NumberedMessage(numbered), source); }

// A whole decimal number (the rest of the text may only be spaces).
bool ReadInt(const char* text, int* value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text) return false;
    while (*end == ' ') ++end;
    if (*end) return false;
    if (v < -2147483647L || v > 2147483647L) return false;
    *value = static_cast<int>(v);
    return true;
}

// A number as "%f" reads it; a value that is not a number is refused.
bool ReadFloat(const char* text, float* value) {
    float v = 0.0f;
    if (std::sscanf(text, "%f", &v) != 1 || std::isnan(v)) return false;
    *value = v;
    return true;
}

float Clamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

// Reads P as a number clamped to low..high into *target; 47 for a value
// that is not a number.
void SetClamped(const char* p, uint32_t source, float low, float high, float* target) {
    float v;
    if (!ReadFloat(p, &v)) return Error(MSG_NOT_VALID, source);
    *target = Clamp(v, low, high);
}

PlayerSlot* LocalPlayer() { return CurrentRace ? CurrentRace->FirstLocalPlayer(nullptr) : nullptr; }
bool LocalPlayerDriving() {
    PlayerSlot* slot = LocalPlayer();
    return slot && slot->car;
}
int LocalPlayerId() {
    PlayerSlot* slot = LocalPlayer();
    return slot ? slot->desc.playerId : 0;
}

// A name copied with the file-name characters removed.
void FileName(char* out, int size, const char* name) {
    SafeCopy(out, name, size);
    RemoveFileChars(out);
}

// Step 8: the chat packet of a line.
void SendChatLine(const char* line, bool notSent) {
    uint8_t packet[CHAT_PACKET_MAX];
    const int size = BuildChatPacket(line, packet);
    if (MultiplayerReplayPlaying() || CurrentGameMode() == 3) {
        ShowChatPacket(packet, size, SOURCE_SYSTEM);
        return;
    }
    if (AuthorityFlag()) {
        ShowChatPacket(packet, size, OwnConnectionId());
        if (notSent) return;
        SendChatToAllConnections(packet, size);
        RecordChatInReplays(packet, size);
        return;
    }
    // A guest sees its line when the host relays it back; a line kept
    // for the remote control programs is shown here.
    if (notSent) {
        ShowChatPacket(packet, size, OwnConnectionId());
        return;
    }
    SendChatToHost(packet, size);
}

// Step 7: a word of no row.
void UnknownWord(const char* line, uint32_t source) {
    if (!AuthorityFlag() && !MultiplayerReplayPlaying()) {
        SendChatLine(line, false);
        return;
    }
    int forward = 0;
    const intptr_t answer = HostCommand(line, &forward, 0);
    if (answer == 0) {
        SendChatLine(line, false);
        return;
    }
    if (answer != 1) {
        bool numbered = false;
        const char* text = TranslateNumberedMessage(reinterpret_cast<const char*>(answer), &numbered);
        if (source != CMD_SOURCE_KEYBOARD) {
            LastCommandError(text, source);
        } else if (numbered) {
            Msg(text, kErrorColour);
        } else {
            MsgSource3(text, kErrorColour);
        }
    }
    if (forward) DexlinkSendCommandText(line, LocalPlayerId());
}

// exec and wait: the program is the first word or a quoted text; the
// arguments are the words after it. No shell reads the line.
void StartProgram(const char* p, uint32_t source, bool wait) {
    if (!CheckCommandParameter(p, source)) return;
    if (std::strlen(p) >= 96) return Error(MSG_TOO_LONG, source);
    char program[96];
    const char* rest;
    if (p[0] == '"') {
        rest = GetQuotedWord(94, program, p);
    } else {
        int n = 0;
        while (p[n] && p[n] != ' ' && n < 95) {
            program[n] = p[n];
            ++n;
        }
        program[n] = 0;
        rest = p + n;
        while (*rest == ' ') ++rest;
    }
    if (!program[0]) return Error(MSG_NOT_VALID, source);
    char words[96];
    SafeCopy(words, rest, sizeof words);
    const char* args[50];
    int count = 0;
    args[count++] = program;
    for (char* w = std::strtok(words, " "); w && count < 49; w = std::strtok(nullptr, " ")) args[count++] = w;
    args[count] = nullptr;
    plat::Process process;
    if (!plat::StartProcess(&process, program, args, nullptr)) return Error(MSG_NOT_VALID, source);
    if (wait) plat::WaitProcess(&process, 0xFFFFFFFFu);
}

void RunCommand(const char* p, uint32_t source) {
    if (!CheckCommandParameter(p, source)) return;
    if (std::strlen(p) >= 32) return LastCommandError("Name is too long", source);
    char name[32];
    FileName(name, sizeof name, p);
    char path[64];
    std::snprintf(path, sizeof path, "data\\script\\%s.vkr", name);
    if (!name[0] || !FileExists(path)) {
        if (source == CMD_SOURCE_KEYBOARD) {
            MsgErrorWithText(path);
        } else {
            std::snprintf(LastCommandErrorText, sizeof LastCommandErrorText, "Can't open : %s", path);
        }
        return;
    }
    RunScript(name);
}

void LogCommand(const char* p, uint32_t source) {
    if (!p[0]) {
        SetLogFileName(nullptr);
        MessageLogging = false;
        return;
    }
    if (std::strlen(p) > 31) return Error(MSG_TOO_LONG, source);
    char name[32];
    FileName(name, sizeof name, p);
    if (!name[0] || !CanAppendFile(name)) return Error(MSG_UNKNOWN_ERROR, source);
    SetLogFileName(name);
    plat::RemoveFile(name);
    LogVersion();
    MessageLogging = true;
}

void SirenCommand(const char* p, uint32_t source) {
    if (!CheckCommandParameter(p, source)) return;
    if (!LocalPlayerDriving()) return LastCommandError("Driver is not in race", source);
    const int state = Find(p, kSirenWords);
    if (state < 0) return Error(MSG_NOT_VALID, source);
    if (OwnCarIsFormula()) return;
    if (state != 0 && !AuthorityFlag() && !SirenAllowedByHost()) {
        Msg("You can't use a siren", kErrorColour);
        return;
    }
    SetOwnCarSiren(state);
}

// "name number" of axis, invert and button.
bool FunctionAndNumber(const char* p, uint32_t source, char* name, int size, int* number) {
    int n = 0;
    while (p[n] && p[n] != ' ' && n < size - 1) {
        name[n] = p[n];
        ++n;
    }
    name[n] = 0;
    const char* rest = p + n;
    while (*rest && *rest != ' ') ++rest;
    while (*rest == ' ') ++rest;
    if (!*rest) {
        Error(MSG_NEEDS_2_PARAMETERS, source);
        return false;
    }
    if (!ReadInt(rest, number)) {
        Error(MSG_NOT_VALID, source);
        return false;
    }
    return true;
}

void AxisCommand(const char* p, uint32_t source, bool invert) {
    char name[16];
    int number;
    if (!FunctionAndNumber(p, source, name, sizeof name, &number)) return;
    const int function = Find(name, kAxisFunctions);
    if (function < 0) return LastCommandError("Unknown axis function", source);
    if (invert) {
        if (number != 0 && number != 1) return Error(MSG_NOT_VALID, source);
        SetAxisInvert(function, number);
        return;
    }
    if (number != -1 && (number < 1 || number > AXIS_NUMBER_MAX)) return Error(MSG_NOT_VALID, source);
    AssignAxis(function, number == -1 ? -1 : number - 1);
}

void ButtonCommand(const char* p, uint32_t source) {
    char name[16];
    int number;
    if (!FunctionAndNumber(p, source, name, sizeof name, &number)) return;
    const int function = Find(name, kButtonFunctions);
    if (function < 0) return LastCommandError("Unknown button function", source);
    if (number != -1 && (number < 1 || number > BUTTON_NUMBER_MAX)) return Error(MSG_NOT_VALID, source);
    AssignControllerButton(function, number == -1 ? -1 : number - 1);
}

// "key K function": the key first, as the shared parser reads it.
void KeyCommand(const char* p, uint32_t source) {
    char code = 0;
    char function[16];
    const int result = ParseCommandString(p, &code, function);
    if (result) return Error(result, source);
    const int index = FindWord(function, kButtonFunctions, KEY_FUNCTIONS);
    if (index < 0) return LastCommandError("Unknown key function", source);
    const int key = static_cast<unsigned char>(code);
    if (!IsAssignableKey(key)) return Error(MSG_NOT_VALID, source);
    for (const auto& reserved : kReservedKeys)
        if (reserved.key == code) return LastCommandError(reserved.help, source);
    AssignKey(index, key);
}

void FunctionTextCommand(const char* p, uint32_t source, int firstSlot) {
    if (!CheckCommandParameter(p, source)) return;
    int n = 0;
    char text[FUNCTION_TEXT_MAX];
    const int result = ParseCommandInt(p, &n, text, sizeof text);
    if (result) return Error(result, source);
    if (n < 1 || n > 12) return Error(MSG_NOT_VALID, source);
    SafeCopy(FunctionKeyTexts[firstSlot + n - 1], text, FUNCTION_KEY_TEXT_BYTES);
}

void SteerReductionCommand(const char* p, uint32_t source, bool half) {
    const bool wheel = ControlMode() == 1;
    float* target = half ? (wheel ? &Options.halfReduceSpeedWm : &Options.halfReduceSpeedKb)
                         : (wheel ? &Options.speedSteerReductionWm : &Options.speedSteerReductionKb);
    if (p[0]) {
        if (half)
            SetClamped(p, source, HALF_REDUCE_MIN, HALF_REDUCE_MAX, target);
        else
            SetClamped(p, source, 0.0f, 1.0f, target);
    }
    MsgFloat(half ? "reducehalf=%.2f" : "speedreduce=%.2f", *target, kInfoColour);
}

void CarCommand(const char* p, uint32_t source) {
    if (LocalPlayerDriving()) return LastCommandError("Driver already in race", source);
    if (!CheckCommandParameter(p, source)) return;
    const int index = FindCarByCode(p);
    if (index < 0) return Error(MSG_UNKNOWN_CAR_PARAMETER, source);
    const char* name = CarName(index);
    if (!name || CompareNoCase(name, Options.selectedCar) == 0) return;
    if (!((AllowedCarMask() >> index) & 1u)) {
        if (source != CMD_SOURCE_KEYBOARD) {
            std::snprintf(LastCommandErrorText, sizeof LastCommandErrorText, "Not allowed : %s", p);
        } else {
            char line[96];
            std::snprintf(line, sizeof line, "This host does not allow you to drive the %s", name);
            Msg(line, kErrorColour);
        }
        return;
    }
    SetSelectedCarName(name);
    Options.setupIndex = 0;
    Options.setupName[0] = 0;
    Options.coloursIndex = 0;
    Options.coloursName[0] = 0;
    if (SetupScreenIsIdle() && CurrentRace) CurrentRace->viewedPlayer = NO_VIEWED_SLOT;
}

// setup and colour: a named file of the selected car, or the default.
void CarFileCommand(const char* p, uint32_t source, bool colour) {
    if (std::strlen(p) >= 16) return LastCommandError("Name is too long", source);
    const char* code = GetCarCode(Options.selectedCar);
    if (!code) return Error(MSG_UNKNOWN_CAR_PARAMETER, source);
    char name[16];
    FileName(name, sizeof name, p);
    int index = 0;
    if (p[0]) {
        char path[64];
        std::snprintf(path, sizeof path, colour ? "data\\colours\\%s_%s.col" : "data\\setups\\%s_%s.set",
                      code, name);
        if (!name[0] || !FileExists(path))
            return LastCommandError(colour ? "Colour was not found" : "Setup was not found", source);
        index = -1;
    }
    if (GarageScreenOpen()) {
        if (colour)
            GarageSelectColour(index, name);
        else
            GarageSelectSetup(index, name);
        return;
    }
    if (LocalPlayerDriving()) return LastCommandError("Driver already in race", source);
    if (colour) {
        Options.coloursIndex = index;
        SafeCopy(Options.coloursName, name, sizeof Options.coloursName);
        if (PlayerCarRecord* record = CurrentPlayerRecord()) {
            record->colourIndex = index;
            SafeCopy(record->skinName, name, sizeof record->skinName);
        }
    } else {
        Options.setupIndex = index;
        SafeCopy(Options.setupName, name, sizeof Options.setupName);
    }
    if (SetupScreenIsIdle() && CurrentRace) CurrentRace->viewedPlayer = NO_VIEWED_SLOT;
}

void PlayerCommand(const char* p, uint32_t source) {
    if (!CheckCommandParameter(p, source)) return;
    char name[24];
    FileName(name, sizeof name, p);
    if (std::strlen(p) >= 24 || !name[0] || !PlayerFileExists(name))
        return LastCommandError("Driver not found", source);
    SavePlayer();
    char old[sizeof Options.plyName];
    SafeCopy(old, Options.plyName, sizeof old);
    SafeCopy(Options.plyName, name, sizeof Options.plyName);
    if (LoadPlayer(false)) {
        SendLocalPlayerSettings(1);
        return;
    }
    SafeCopy(Options.plyName, old, sizeof Options.plyName);
    char path[64];
    std::snprintf(path, sizeof path, "data\\misc\\%s.ply", name);
    if (source != CMD_SOURCE_KEYBOARD) {
        std::snprintf(LastCommandErrorText, sizeof LastCommandErrorText, "Can't open : %s", path);
    } else {
        MsgErrorWithText(path);
    }
}

void ReplayCommand(const char* p, uint32_t source, int type) {
    if (!CheckCommandParameter(p, source)) return;
    if (!EntryScreenActive) return LastCommandError("Command is for entry screen only", source);
    FileName(HandOverName, HAND_OVER_NAME_BYTES, p);
    HandOverType = type;
}

void AiSetCommand(const char* p, uint32_t source) {
    char name[32];
    int n = 0;
    while (p[n] && p[n] != ' ' && n < 31) {
        name[n] = p[n];
        ++n;
    }
    name[n] = 0;
    const char* rest = p + n;
    while (*rest && *rest != ' ') ++rest;
    while (*rest == ' ') ++rest;
    if (!name[0] || !*rest) return Error(MSG_NEEDS_2_PARAMETERS, source);
    int level;
    if (!ReadInt(rest, &level)) return Error(MSG_NOT_VALID, source);
    PlayerSlot* slot = CurrentRace->FindPlayerByName(name, false);
    if (!slot || slot->desc.kind != PLAYER_LOCAL_AI) return Error(MSG_NOT_VALID, source);
    slot->SetAISkill(static_cast<int>(Clamp(static_cast<float>(level - 1), 0, AI_SKILL_LEVELS - 1)));
    MsgPrintf("/aiset %s %d", name, slot->aiSkill + 1);
}

// Selects the row of a word; the first match runs.
void RunWord(const char* word, const char* p, const char* line, uint32_t source) {
    if (Is(word, "run")) return RunCommand(p, source);
    if (Is(word, "log")) return LogCommand(p, source);
    if (Is(word, "exec")) return StartProgram(p, source, false);
    if (Is(word, "wait")) return StartProgram(p, source, true);
    if (Is(word, "say")) {
        if (!CheckCommandParameter(p, source)) return;
        // The line keeps its origin: only this computer's lines become script lines.
        return DoCommand(0, p, source == CMD_SOURCE_KEYBOARD ? CMD_SOURCE_SCRIPT : source);
    }
    if (Is(word, "echo")) {
        if (CheckCommandParameter(p, source)) Msg(p, kInfoColour);
        return;
    }
    if (Is(word, "exit")) return RequestCloseAllScreens(0);
    if (Is(word, "lang")) {
        if (std::strlen(p) >= 32) return Error(MSG_TOO_LONG, source);
        char name[32];
        FileName(name, sizeof name, p);
        SelectLanguage(name);
        CheckTranslationCodePage();
        return;
    }
    if (Is(word, "horn")) {
        if (!CheckCommandParameter(p, source)) return;
        int n;
        if (!ReadInt(p, &n) || n < 1 || n > 5) return Error(MSG_NOT_VALID, source);
        Player.horn = static_cast<uint8_t>(n - 1);
        return;
    }
    if (Is(word, "siren")) return SirenCommand(p, source);
    if (Is(word, "window")) {
        int state = 3;
        if (p[0]) {
            const int index = Find(p, kWindowWords);
            if (index < 0) return Error(MSG_NOT_VALID, source);
            state = kWindowStates[index];
        }
        Options.startWindowed = 1;
        PendingWindowState = state;
        return;
    }
    if (Is(word, "entry")) return RequestCloseAllScreens(1);
    if (Is(word, "rift") || Is(word, "vr")) {
        if (!CheckCommandParameter(p, source)) return;
        const int index = Find(p, kVrWords);
        if (index < 0) return Error(MSG_NOT_VALID, source);
        if (index == 0)
            ResetVrView();
        else
            QueueVrCommand(index);
        return;
    }
    if (Is(word, "converge_l") || Is(word, "converge_r")) {
        if (!CheckCommandParameter(p, source)) return;
        float degrees;
        if (!ReadFloat(p, &degrees)) return Error(MSG_NOT_VALID, source);
        degrees = Clamp(degrees, -CONVERGENCE_MAX_DEGREES, CONVERGENCE_MAX_DEGREES);
        SetVrConvergence(Is(word, "converge_l") ? 0 : 1, degrees * kPi / 180.0f);
        return;
    }
    if (Is(word, "refresh")) return RefreshFileLists();
    if (Is(word, "rsh")) {
        ReleaseShaders();
        ResetEnvironmentMap();
        return;
    }
    if (Is(word, "view")) {
        if (!CheckCommandParameter(p, source)) return;
        if (Is(p, "save")) {
            SaveCustomView();
        } else if (Is(p, "reload")) {
            LoadCustomView();
            RequestViewLayout();
        } else {
            const int mode = Find(p, kViewWords);
            if (mode < 0) return Error(MSG_NOT_VALID, source);
            SetGameViewModeService(mode);
        }
        return;
    }
    if (Is(word, "ff")) {
        if (CheckCommandParameter(p, source))
            SetClamped(p, source, 0.0f, FF_STRENGTH_MAX, &Options.ffStrength);
        return;
    }
    if (Is(word, "fov")) {
        if (!CheckCommandParameter(p, source)) return;
        float low = 0, high = 0, degrees;
        GetViewFov(&low, &high);
        if (!ReadFloat(p, &degrees)) return Error(MSG_NOT_VALID, source);
        SetViewFov(Clamp(degrees, low, high));
        RequestViewLayout();
        if (CurrentViewMode() == 4) FlagCustomViewChanged();
        return;
    }
    if (Is(word, "cp")) return CopyViewToClipboard(source, p);
    if (Is(word, "axsel")) return CopyObjectsToClipboard(source);
    if (Is(word, "aiskill")) {
        if (p[0]) {
            int n;
            if (!ReadInt(p, &n)) return Error(MSG_NOT_VALID, source);
            DefaultAISkill = static_cast<int>(Clamp(static_cast<float>(n - 1), 0, AI_SKILL_LEVELS - 1));
        }
        MsgPrintf("/aiskill %d", DefaultAISkill + 1);
        return;
    }
    if (Is(word, "aiset")) {
        if (CurrentRace) AiSetCommand(p, source);
        return;
    }
    if (Is(word, "aiset_all")) {
        if (!CurrentRace || !CheckCommandParameter(p, source)) return;
        int n;
        if (!ReadInt(p, &n)) return Error(MSG_NOT_VALID, source);
        const int skill = static_cast<int>(Clamp(static_cast<float>(n - 1), 0, AI_SKILL_LEVELS - 1));
        MsgPrintf("/aiset_all %d", skill + 1);
        CurrentRace->SetAllAISkill(skill);
        return;
    }
    if (Is(word, "head_tilt")) {
        if (CheckCommandParameter(p, source)) SetClamped(p, source, 0.0f, HEAD_TILT_MAX, &Options.tiltDpg);
        return;
    }
    if (Is(word, "lateral_shift") || Is(word, "forward_shift") || Is(word, "vertical_shift")) {
        float* target = Is(word, "lateral_shift")   ? &Options.lspg
                        : Is(word, "forward_shift") ? &Options.fspg
                                                    : &Options.vspg;
        if (CheckCommandParameter(p, source)) SetClamped(p, source, 0.0f, HEAD_SHIFT_MAX_M, target);
        return;
    }
    if (Is(word, "wheel_turn")) {
        if (!CheckCommandParameter(p, source)) return;
        float degrees;
        if (!ReadFloat(p, &degrees)) return Error(MSG_NOT_VALID, source);
        SetDriverWheelTurn(Clamp(degrees, WHEEL_TURN_MIN, WHEEL_TURN_MAX));
        return;
    }
    if (Is(word, "axis")) return AxisCommand(p, source, false);
    if (Is(word, "invert")) return AxisCommand(p, source, true);
    if (Is(word, "button")) return ButtonCommand(p, source);
    if (Is(word, "key")) return KeyCommand(p, source);
    if (Is(word, "hidetext") || Is(word, "showmouse")) {
        if (!CheckCommandParameter(p, source)) return;
        const int yes = Find(p, kYesNo);
        if (yes < 0) return Error(MSG_NOT_VALID, source);
        if (Is(word, "showmouse")) {
            Options.showMouse = yes;
        } else {
            SetHudMode(yes ? 0 : 1);
            if (yes) MessageHistoryShown = 0;
        }
        return;
    }
    if (Is(word, "shifter")) {
        if (!CheckCommandParameter(p, source)) return;
        const int mode = Find(p, kShifterWords);
        if (mode < 0) return Error(MSG_NOT_VALID, source);
        if (ControlMode() == 1)
            Player.gearShiftMode = static_cast<uint8_t>(mode);
        else
            Player.autoGearShift = mode == 0 ? 1 : 0;
        FlagCarOptionsChanged();
        return;
    }
    if (Is(word, "autoclutch")) {
        if (!CheckCommandParameter(p, source)) return;
        int n;
        if (!ReadInt(p, &n)) return Error(MSG_NOT_VALID, source);
        uint8_t* target = ControlMode() == 1 && Player.gearShiftMode == 2 ? &Player.autoClutchHShifter
                                                                          : &Player.autoClutchSequential;
        *target = n ? 1 : 0;
        FlagCarOptionsChanged();
        return;
    }
    if (Is(word, "ctrlf")) return FunctionTextCommand(p, source, 8);
    if (Is(word, "altf")) return FunctionTextCommand(p, source, 20);
    if (Is(word, "speedreduce")) return SteerReductionCommand(p, source, false);
    if (Is(word, "reducehalf")) return SteerReductionCommand(p, source, true);
    if (Is(word, "loadkb") || Is(word, "savekb")) {
        if (!CheckCommandParameter(p, source)) return;
        char name[32];
        FileName(name, sizeof name, p);
        const bool load = Is(word, "loadkb");
        if (!name[0] || !(load ? LoadKbsFile(name) : SaveKbsFile(name)))
            Error(load ? MSG_COULD_NOT_LOAD : MSG_COULD_NOT_SAVE, source);
        return;
    }
    if (Is(word, "car")) return CarCommand(p, source);
    if (Is(word, "setup")) return CarFileCommand(p, source, false);
    if (Is(word, "colour")) return CarFileCommand(p, source, true);
    if (Is(word, "player")) return PlayerCommand(p, source);
    if (Is(word, "spec") && CurrentRace && LessonMode() == 0) {
        if (DedicatedMode) return LastCommandError("Command is not for dedicated host", source);
        if (p[0]) return SendPlayerToSpecOrPits(p);
        PlayerSlot* slot = LocalPlayer();
        if (!slot) return LastCommandError("Driver is not in race", source);
        return SendPlayerToSpecOrPits(slot->desc.name);
    }
    if (Is(word, "join") && !p[0] && LessonMode() == 0) return JoinRaceCommand(source);
    if (Is(word, "ai") && LessonMode() == 0) return AddAICommand(source, p);
    if (Is(word, "leave") && CurrentRace && !p[0]) {
        if (DedicatedMode) return LastCommandError("Command is not for dedicated host", source);
        if (AuthorityFlag()) return LastCommandError("Command is for multiplayer guests", source);
        return LeaveMultiplayerGame();
    }
    if (Is(word, "dexlink")) {
        // A port opens the server, any other number closes it; alone the
        // word shows the server's state.
        if (p[0]) {
            int port = 0;
            if (ReadInt(p, &port) && port >= 1 && port <= 65535)
                DexlinkOpen(port);
            else
                DexlinkClose();
        }
        Msg(DexlinkStatusText(), kInfoColour);
        return;
    }
    if (Is(word, "o")) {
        if (!CheckCommandParameter(p, source)) return;
        if (!DexlinkIsOpen()) return LastCommandError("Dexlink is not open", source);
        DexlinkSendMessage(p, OwnConnectionId(), LocalPlayerId(), 3, 0);
        return;
    }
    if (Is(word, "sp")) {
        if (!EntryScreenIsIdle()) return LastCommandError("Command is for entry screen only", source);
        return OpenSetupFromEntry();
    }
    if (Is(word, "mp") || Is(word, "join")) {
        if (!EntryScreenIsIdle()) return LastCommandError("Command is for entry screen only", source);
        if (!CheckCommandParameter(p, source)) return;
        char text[96];
        SafeCopy(text, p, sizeof text);
        const char* refusal = Is(word, "mp") ? SetJoinAddressOption(text) : SetHostNameOption(text);
        if (refusal) LastCommandError(TranslateIfNumbered(refusal), source);
        return;
    }
    if (Is(word, "spr")) return ReplayCommand(p, source, 1);
    if (Is(word, "mpr")) return ReplayCommand(p, source, 2);
    if (Is(word, "ready") || Is(word, "cancel")) {
        if (!SetupScreenIsIdle()) return LastCommandError("Command is for race setup screen", source);
        if (DedicatedMode) return LastCommandError("Command is not for dedicated host", source);
        if (Is(word, "ready"))
            SetupReadyAction();
        else
            SetupCancelAction();
        return;
    }
    if (Is(word, "out")) return;
    UnknownWord(line, source);
}

}  // namespace

bool IsLocalCommandSource(uint32_t source) {
    return source == CMD_SOURCE_KEYBOARD || source == CMD_SOURCE_SCRIPT;
}

void LastCommandError(const char* text, uint32_t source) {
    if (source == CMD_SOURCE_KEYBOARD) {
        Msg(text, kErrorColour);
    } else {
        SafeCopy(LastCommandErrorText, text, sizeof LastCommandErrorText);
    }
}

int CheckCommandParameter(const char* rest, uint32_t source) {
    if (rest && rest[0]) return 1;
    LastCommandError(NumberedMessage(40), source);
    return 0;
}

int BuildChatPacket(const char* text, uint8_t* packet) {
    int length = static_cast<int>(std::strlen(text));
    if (length > COMMAND_LINE_MAX) length = COMMAND_LINE_MAX;
    const int size = (length & ~3) + 8;
    std::memset(packet, 0, CHAT_PACKET_MAX);
    packet[0] = CHAT_PACKET_TYPE;
    packet[1] = static_cast<uint8_t>(size);
    std::memcpy(packet + 4, text, static_cast<size_t>(length));
    return size;
}

void MaskCommandLine(const char* line, char* out, int size) {
    if (!out || size <= 0) return;
    SafeCopy(out, line ? line : "", size);
    if (!line || line[0] != '/') return;
    char word[COMMAND_WORD_MAX];
    const char* rest = GetCommandWord(COMMAND_WORD_MAX, word, line);
    if (!Is(word, "pass") || !rest[0]) return;
    const int at = static_cast<int>(rest - line);
    if (at >= size - 1) return;
    // The same mark whatever the length, so that nothing of it shows.
    SafeCopy(out + at, "****", size - at);
}

void DoCommand(int, const char* line, uint32_t source) {
    if (!line || !line[0] || (line[0] == '/' && !line[1])) return;
    if (line[0] != '/') {
        if (!GuestFloodLimitOk()) return;
        SendChatLine(line, DexlinkIsPrefixChar(line[0]));
        return;
    }
    char word[COMMAND_WORD_MAX];
    const char* p;
    if (line[1] == '/') {
        SafeCopy(word, "run", sizeof word);
        p = line + 2;
        while (*p == ' ') ++p;
    } else {
        p = GetCommandWord(COMMAND_WORD_MAX, word, line);
    }
    const bool me = Is(word, "me");
    if (!IsLocalCommandSource(source)) {
        const bool keyPress = Is(word, "press") || Is(word, "ctrl") || Is(word, "shift") || Is(word, "alt");
        if (keyPress || Find(word, kLocalOnlyWords) >= 0)
            return LastCommandError("Command is only for the local user", source);
    }
    if (!me) {
        if (KeyPressCommand(source, word, p)) return;
        if (source == CMD_SOURCE_KEYBOARD && !g_runningQueued) {
            char shown[COMMAND_LINE_MAX + 8];
            MaskCommandLine(line, shown, sizeof shown);
            MsgSource2(shown, kEchoColour);
        }
    } else if (!GuestFloodLimitOk()) {
        return;
    }
    if (me) return UnknownWord(line, source);
    // A command for the setup screen that it cannot take yet waits, and so
    // does every one after it, in order.
    if (!g_runningQueued && Find(word, kSetupWords) >= 0 && (!g_setupQueue.empty() || SetupScreenBusy())) {
        if (g_setupQueue.size() < SETUP_QUEUE_MAX) g_setupQueue.push_back({line, source});
        return;
    }
    RunWord(word, p, line, source);
}

void RunQueuedSetupCommands() {
    while (!g_setupQueue.empty() && !SetupScreenBusy()) {
        const QueuedCommand c = g_setupQueue.front();
        g_setupQueue.pop_front();
        g_runningQueued = true;
        DoCommand(0, c.line.c_str(), c.source);
        g_runningQueued = false;
    }
}

int QueuedSetupCommandCount() { return static_cast<int>(g_setupQueue.size()); }
void ClearQueuedSetupCommands() { g_setupQueue.clear(); }

// ---- The commands that need more than a line ------------------------------------

void JoinRaceCommand(uint32_t source) {
    if (DedicatedMode) return LastCommandError("Command is not for dedicated host", source);
    if (!CurrentRace || CurrentRace->playerCount >= SessionMaxCars()) return Error(MSG_RACE_FULL, source);
    ValidateSelectedCar();
    if (!Options.selectedCar[0]) return LastCommandError("No car selected", source);
    if (LocalPlayer()) return LastCommandError("Driver already in race", source);
    if (SetupScreenIsIdle())
        SetupJoinAction();
    else
        RequestJoinRace();
}

char NextAIDriverName[24];

void AddAICommand(uint32_t source, const char* name) {
    if (DedicatedMode) return LastCommandError("Command is not for dedicated host", source);
    if (!CurrentRace || CurrentRace->playerCount >= SessionMaxCars())
        return LastCommandError("Race is full", source);
    ValidateSelectedCar();
    if (!Options.selectedCar[0]) return LastCommandError("No car selected", source);
    if (GameFlowBusy() || !CurrentWorld) return;
    if (const char* refusal = SetupAICheck()) return LastCommandError(refusal, source);
    if (name && name[0]) {
        const int index = FindDriverName(name);
        if (CompareNoCase(AIDriverNames[index].name, name) != 0)
            return LastCommandError("Unknown AI driver", source);
        if (CurrentRace->PlayerByExactName(AIDriverNames[index].name))
            return LastCommandError("Driver already in race", source);
        SafeCopy(NextAIDriverName, AIDriverNames[index].name, sizeof NextAIDriverName);
    }
    if (SetupScreenIsIdle())
        SetupAddAIAction();
    else
        RequestAddAI();
}
