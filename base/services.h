#pragma once
// What the base services use of the subsystems above them. Declared here,
// defined by the subsystem that owns each service (the program shell for the
// message functions), so that base never includes a higher header.
#include <cstdint>

#include "base/types.h"

struct ScreenProcess;  // the head of every screen and dialog (program shell)

// Shows text as a message dialog over screen (when a screen is given and it
// has no modal child), otherwise as a system message line in the error
// colour.
void ShowMessage(ScreenProcess* screen, const char* text);
// Shows "%s %s" of the two texts as ShowMessage does.
void ShowMessage2(ScreenProcess* screen, const char* text, const char* second);

// The frame's button list of the program shell. Coordinates are interface
// units: x from -1 (left) to 1, y from -1 (top) to 1 (bottom).

struct UiButton;  // one entry of the frame's button list (program shell)

// Called with the button's owner, the mouse event (1 left, 2 right) and the
// button's value.
using ButtonHandler = void (*)(ScreenProcess* owner, int mouseEvent, intptr_t value);

// Appends a button that shows a value or user text (no code page of the
// interface language) to the frame's button list; none when the list is full.
UiButton* AddValueButton(ScreenProcess* owner, float left, float top, float right, float bottom,
                         intptr_t value, const char* text, intptr_t value2, intptr_t value3, int kind,
                         const Colour* colours, ButtonHandler onClick);

// The scroll bar of a list: the bar from (left, top) to (right, bottom) over a
// list area that starts at areaLeft; lets the user change *firstRow for a list
// of count rows of which visibleRows show.
void ListRow(ScreenProcess* owner, float areaLeft, float left, float top, float right, float bottom,
             int* firstRow, int visibleRows, int count);

// The two program-wide colour sets of list rows.
extern const Colour* const ListColourNormal;
extern const Colour* const ListColourHighlighted;

// Adds a system message line (source -1) in the given colour (an entry of
// the interface palette) to the on-screen message list.
void Msg(const char* text, const Colour& colour);
// Shows "%s %s" of the two texts, cut to 127 characters, as Msg does.
void MsgF2(const char* first, const char* second, const Colour& colour);
// Shows "%s : ^L%s" of the current text of numbered message 53 ("Could not
// load file") and the detail, cut to 127 characters, in the error colour.
void MsgErrorWithText(const char* detail);
// Formats pattern with one value (the result cut to 127 characters) and
// shows it as Msg does.
void MsgF(const char* pattern, int value, const Colour& colour);
// Shows the text as a red system message and plays interface sound 4.
void MsgWarnBeep(const char* text);

// The code pages of the character set (index 0..9 in the order of the
// letters "LETBJCGHSK", possibly more after them): each with its Windows
// code-page number and a flag set when this computer cannot show it.
struct CodePageInfo {
    uint16_t number;
    uint8_t cannotShow;
};
int CharacterSetCodePageCount();
// The record at index, or null outside the list. The character set loader
// fills the records; they stay valid for the whole run.
CodePageInfo* CharacterSetCodePage(int index);
// Sets the interface code page from the current "tx_codepage" text (the
// last of the first ten code pages with that number; code page 0 and the
// warning "Warning : translation uses an unknown codepage" when there is
// none) and the noun-first flag from "tx_noun_adj".
void CheckTranslationCodePage();
int LanguageCodePageIndex();  // -1 until the first check
bool NounFirstFlag();

// The race clock's hour and minute as the clock drawing keeps them (scene).
void GetRaceClockHourMinute(uint16_t* hour, uint16_t* minute);

// ---- Device services (sound and VR) ------------------------------------------

// Apply the options "MUSIC ", "BEEPS " and "CAR_V " (levels 0..20) after the
// options file is read.
void SetMusicVolume(float level);
void SetInterfaceVolume(float level);
void SetCarSoundVolume(float level);

// The VR choice of the command line: "rift" and "vr" ask for VR at start-up
// ("off" leaves it off); the word "rift" selects the Oculus plug-in, "openvr"
// the OpenVR one. The device code acts on it at start-up.
enum VrSystem : int { VR_SYSTEM_OPENVR = 0, VR_SYSTEM_RIFT = 1 };
struct VrRequestRec {
    bool requested;
    int32_t system;  // VrSystem
};
extern VrRequestRec VrRequest;

// ---- Used by the options file ------------------------------------------------

// Sets the session track to the first track of the track table
// (configuration 0, no variant); one of the defaults set before the options
// file is read (multiplayer networking).
void ResetSessionTrack();
// The display name of the first model of the car catalogue (car simulation).
const char* FirstCarModelName();
// The three-letter code of the index-th (0..3) car model with a dashboard of
// its own; the options file keeps one dashboard colour per such model under
// the key "<code> Dash " (car simulation).
const char* DashboardCarCode(int index);
// Sets the active control mode from the first value of "Control Mode "
// (controllers).
void SetActiveControlMode(int mode);

// ---- Command line, link and file hand-over, status files ----

// Message boxes owned by the main window (program shell). A question box
// has the buttons yes and no; its result is 1 for yes, 0 for no. The other
// kinds give 0.
enum MessageBoxKind : int32_t { MESSAGE_BOX_ERROR = 0, MESSAGE_BOX_INFO = 1, MESSAGE_BOX_QUESTION = 2 };
int ShowMessageBox(int kind, const char* caption, const char* text);

// The main window's handler of a hand-over request from a second start of
// the program (program shell): type is the file type 0..4, name the text
// that came with it, or null when it could not be read (longer than 64
// characters). Answers: for types 1 and 2, 3 when the entry screen is not
// active, 4 when the name is null, else 1 after recording the type and
// the name as the replay argument; type 3 rereads the setup lists and
// answers 0; other types answer 0.
int OnRemoteCommand(int type, const char* name);
// Asks every screen to close at the start of its next frame, so that the
// main loop ends (program shell).
void RequestCloseAllScreens(int reason);
// Dedicated host mode 0..3 and whether graphics are created (program shell).
extern int32_t DedicatedMode;
extern int32_t GraphicsEnabled;
// Index of the track site named by a track code (two letters, one or two
// digits of the configuration, an optional variant letter R, X or Y) with
// its configuration number and variant 0..3; -1 when the code names none
// (front-end screens, over the track table).
int ParseTrackCode(const char* code, int* configuration, int* variant);

// The selected track of the front-end screens: track site, configuration
// and variant; the track's default weather is chosen with it. Weather
// 0..3 (front-end screens).
void SelectTrackFromCommandLine(int track, int configuration, int variant);
void SelectWeatherFromCommandLine(int weather);

// Race settings set by the command line (race session): the race length
// byte (1..100 laps; 101..190 mean 100 + 10 x (value - 100) laps; 191..238
// mean 1..48 hours; 0 practice), qualifying minutes, wind strength 0..2 and
// the single-player replay to check without graphics.
extern uint8_t RaceLengthByte;
extern int32_t QualifyingMinutes;
extern int32_t WindStrength;
extern char HotLapCheckReplay[48];

// Host and guest settings set by the command line and the host commands
// (multiplayer): the modified-car setting, the restart delays in seconds
// (60 and 30 at start-up; a session starts with them), the password to
// join with, the host's track list file, and whether network debug
// messages are shown. The allowed cars are "MP Rules " of the options.
extern int32_t HostModifiedCars;
extern int32_t HostRestartMinDelay;
extern int32_t HostRestartEndDelay;
extern char JoinPassword[16];
constexpr int HOST_TRACKS_FILE_BYTES = 48;
extern char HostTracksFile[HOST_TRACKS_FILE_BYTES];
extern int32_t NetDebugMessages;
// Reads the host's welcome text (its first 199 characters) from a text file.
void LoadHostWelcomeText(const char* fileName);
// Writes the session track's code (two letters, configuration, variant
// letter) into out (size bytes).
void FormatSessionTrackCode(char* out, int size);

// The multiplayer state that the status files show (multiplayer).
constexpr int STATUS_MAX_CONNECTIONS = 48;
struct MultiplayerStatus {
    bool replayPlaying;   // a multiplayer replay plays back: no status file
    bool hosting;         // this program is the host
    bool joined;          // this program is a guest of a host
    bool online;          // the host is on line
    bool racing;          // a race is in progress
    int32_t connections;  // host included
    char connectionNames[STATUS_MAX_CONNECTIONS][24];
    int32_t qualifyingMinutes;
    uint8_t raceLength;   // the race length byte
    char joinedHost[32];  // the name of the host joined
};
void GetMultiplayerStatus(MultiplayerStatus* out);
// The dedicated host's status display as plain text lines, each ended by a
// line feed (multiplayer); 0 (nothing written) while it does not run.
int HostStatusText(char* out, int size);

// Starts the remote-control link's server on a port given as text (remote
// control); 1 when it is open.
namespace Dexlink {
int Init(const char* portText);
}

// Car lists (car simulation): the mask of one token of a car list, a
// three-letter car code (bit n for the n-th car of the catalogue) or a
// group word ("ALL", "ROAD", "RACE" and the class words), ignoring case;
// 0 when the token is neither.
uint32_t CarListTokenMask(const char* token);

// ---- The shared random value (program shell) -----------------------------------
// One program-wide 16-bit value x, replaced by (x * 5 + 1) AND 0xFFFF at every
// use; the main loop advances it once per frame. Wind, start delays and
// figure variants draw from it.
extern uint16_t SharedRandom;
// Advances the shared value and gives the new one (0..65535).
uint16_t NextSharedRandom();
