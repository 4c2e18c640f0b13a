#pragma once
// The game setup screen: where a single-player session is put together and
// started, and where a multiplayer host or guest waits between races. It
// shows the driver, the car, the track with its configuration, the race
// settings, the start grid and the session options, turns the car on a
// turntable, draws the track map and runs the session's 10 ms steps while
// nobody drives. GO makes the game view, whose frames it runs until the race
// ends; then the setup interface is back.
//
// A single-player session is a session of one connection: every change of
// the grid and of the race settings is a game message queued in the packet
// flow and applied when the screen's own step loop plays it, as in
// multiplayer. So the screen never changes the grid itself.
//
// Commands ("/ai", "/join", "/ready", "/car", "/laps", "/track" ...) that
// arrive while the screen cannot take them (its world still loads, a join
// or a car choice is still on its way through the flow) wait in order and
// are run once it can (shell/commands.h, QueueSetupCommand).
#include <cstdint>

#include "base/colour.h"
#include "car/carsetup.h"
#include "race/aiknowledge.h"
#include "shell/process.h"

class Car;
struct TextureHandle;

// What Enter does this frame.
constexpr uint8_t SETUP_ENTER_NOTHING = 0, SETUP_ENTER_JOIN = 1, SETUP_ENTER_GO = 2, SETUP_ENTER_CANCEL = 3;
// The row buttons and the leave paths.
constexpr int SETUP_ACTION_ASK_LEAVE = 0, SETUP_ACTION_LEAVE = 1, SETUP_ACTION_GARAGE = 2, SETUP_ACTION_TRACK = 3,
              SETUP_ACTION_DRIVER = 4;
constexpr uint16_t SETUP_TURNTABLE_START = 0xC000;
constexpr uint16_t SETUP_LIGHT_OFFSET = 0xE000;
// The clock re-base keeps the session's counters small while the screen
// waits: from this program time on, in whole hundreds of steps.
constexpr uint32_t SETUP_REBASE_FROM_MS = 61000;

struct SetupScreen {
    ScreenProcess head;
    char previewCarName[32];
    char clockTexts[2][8];
    char qualifyText[32];
    char raceLengthText[32];
    char windText[32];
    char skillText[20];
    char trackText[32];
    char configurationText[32];
    char variantText[20];
    char environmentText[32];
    char gridHeader[48];
    uint32_t previewFlags;
    CarSetup ownSetup;
    ColourConfig ownColours;
    CarSetup setupToSave;
    char setupToSaveCar[32];
    uint8_t leaveRequested;
    uint8_t createdInMultiplayer;
    uint8_t previewRefresh;
    uint8_t defaultAction;  // SETUP_ENTER_...
    uint8_t setupToSaveOwner;
    uint8_t dialogConnection;
    uint8_t titleChanged;
    uint8_t hotLapping;  // the session is one of hot lapping
    uint16_t turntableAngle;
    uint16_t lightOffset;
    CarKnowledge knowledge;  // scratch record of the AI report
    uint32_t renderTargetFailed;
    bool trackLoadedShown;  // "Track loaded" was told for the world loaded now
    int32_t framesRun;
};
extern SetupScreen* CurrentSetup;
// Set while a command opens the screen: the grid starts empty rather than
// with the local driver.
extern bool SetupOpenedByCommand;
// The car on the turntable, none without one.
extern Car* SetupPreviewCar;

// ---- The screen (screens/setupscreen.cpp) ---------------------------------------------
// CreateSetupScreen (shell/services.h) makes it.
bool IsSetupScreenTop();
bool IsSetupScreenIdle();
// The setup screen cannot take a grid command yet: its world is loading,
// a join or a car choice is still on its way through the flow, or the
// track changes.
bool SetupScreenBusy();
void SetupOnAction(ScreenProcess* screen, int mouseEvent, intptr_t action);
void SetupOpenGarage();
void SetupDropPreviewCar();
void SetupOnGo();
void SetupOnCancelReady();
void SetupSyncSessionTrack();
void FreeWorld();
void ResetSetupGraphics(int release);
// The race starts once every connection with a driver is ready.
void StartRaceWhenAllReady();

// ---- A multiplayer session between its races (screens/setupsession.cpp) ----------------
// The session's race object, fresh with the session's track and race
// settings (the join and the host start make it; the setup screen frees
// it when it ends), false when there is no memory for it.
bool CreateSessionRace();
// The session's track as the loaded world (loaded when it is not): false
// when it cannot be opened here.
bool LoadSessionTrack();
// Frees the race object and the world.
void FreeSessionWorldAndRace();
// A guest whose host races goes into the race under way; true when its
// game view runs.
bool SetupJoinRaceUnderWay(SetupScreen* s);
// Each result of the race goes to the log once it is confirmed, in its
// place, so that every side of a session writes the same lines; a new race
// starts the count again.
void SetupLogConfirmedResults();
void SetupResultsLogStarts();

// ---- Race settings, grid and start test (screens/setuppanels.cpp) ----------------------
// Builds the panels of the setup screen.
void DrawSkillPanel(SetupScreen* s, float top);
void DrawRacePanel(SetupScreen* s, float top, float left, float right);
void DrawGridPanel(SetupScreen* s, float top);
void DrawSessionOptions(SetupScreen* s, float top, float bottom);
void DrawRaceSettings(SetupScreen* s);
// The start button; sets the screen's Enter action.
void DrawStartButton(SetupScreen* s);
// Button callbacks.
void SetupSkillButtons(ScreenProcess* screen, int mouseEvent, intptr_t value);
void SetupSkillDown(ScreenProcess* screen, int mouseEvent, intptr_t value);
void SetupSkillUp(ScreenProcess* screen, int mouseEvent, intptr_t value);
void SetupGridView(ScreenProcess* screen, int mouseEvent, intptr_t value);
void SetupGridSwap(ScreenProcess* screen, int mouseEvent, intptr_t value);
void SetupGridRowAction(ScreenProcess* screen, int mouseEvent, intptr_t value);
void SetupGridFileButtons(ScreenProcess* screen, int mouseEvent, intptr_t value);
void SetupLapsButtons(ScreenProcess* screen, int mouseEvent, intptr_t value);
void SetupQualifyButtons(ScreenProcess* screen, int mouseEvent, intptr_t value);
void SetupWindButtons(ScreenProcess* screen, int mouseEvent, intptr_t value);
void SetupJoinRace(ScreenProcess* screen, int mouseEvent, intptr_t value);
void SetupAddAIDriver(ScreenProcess* screen, int mouseEvent, intptr_t value);
void SetupSpectateAll(ScreenProcess* screen, int mouseEvent, intptr_t value);
void SetupGridLoad(ScreenProcess* screen, const char* name, int value);
void SetupGridSave(ScreenProcess* screen, const char* name, int value);
// The session flags from the option bits (pit stop required 64, car reset
// allowed 128) unless hot lapping.
void UpdateSessionFlags();
constexpr uint32_t SESSION_FLAGS_BASE = 35;
constexpr uint32_t SESSION_OPTION_BITS = 192;
// True when the race cannot start: an empty grid, no world with
// configurations, a local driver whose car choice has not come back yet,
// or no local driver at all.
bool CannotStartRace();
// Every local computer driver can drive here: its knowledge file loads and
// fits, its wings and final drive match; the fuel plan is told. False
// (with its message) when one cannot.
bool ReportAIDrivers(SetupScreen* s);
// Null when computer drivers can drive this configuration and wind, else
// the reason.
const char* AIDriveProblem(bool checkWind);
// A name of the 32 computer drivers that neither the local driver nor a
// player of the grid has, starting at the current index; false when none.
bool PickFreeAIName();
extern int32_t AINameIndex;
void ApplyLoadedGrid();
// The default grid of single player: data\grids\cfg.vov.
constexpr const char* SETUP_DEFAULT_GRID = "cfg";
