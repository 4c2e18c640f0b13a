#pragma once
// What the race code uses of the subsystems above it (the multiplayer
// session and its packet flow, the layout, skins, remote control). Declared
// here, defined by the subsystem that owns each service, so that race never
// includes a higher header.
#include <cstdint>

// ---- Multiplayer session ---------------------------------------------------------
// The own connection id (0 for the host or a single-player program).
uint8_t OwnConnectionId();
// This program hosts a multiplayer session that runs a race.
bool IsLiveMultiplayerHost();
// The host, or no session at all: the side that decides.
bool AuthorityFlag();
// The session's maximum number of cars (12 by default).
int SessionMaxCars();
// The host's per-connection car limit (1 by default).
int PerConnectionCarLimit();
// 0 no race, 1 race, 2 qualifying; set when the session action runs.
int RaceStateWord();
void SetRaceStateWord(int state);
// Session flags: bit 64 a pit stop is required, bit 128 resets allowed,
// bit 0x200 cruise (wrong way allowed, no flags).
uint32_t SessionFlagsWord();
constexpr uint32_t SESSION_PIT_STOP_REQUIRED = 64;
constexpr uint32_t SESSION_CRUISE = 0x200;
// The host's action against a car that drives the wrong way (1 by default).
int WrongWayAction();
// The network mode word (bit 0: jump starts are not sent to the pits).
uint32_t NetworkModeWord();
// The connection table: a connection's "joined" byte, every "ready" byte.
void ClearConnJoined(uint8_t connectionId);
void ClearAllConnReady();
// The control label of a slot's player in the connection list.
void SetConnControlLabel(int slotIndex);
// Puts an id in front of the list of recently released player ids.
void NoteReleasedPlayerId(uint8_t playerId);
// The user number and name (24 bytes) of a known connection; false else.
bool ConnUserInfo(uint8_t connectionId, uint32_t* number, char* name24);
// No session action is pending, or the pending one has waited 200 steps;
// the race tells the session when one is taken and when it has run.
bool IsSessionActionIdle();
void SetSessionActionFlag(bool pending);
// The processed packet-flow steps.
uint32_t ProcessedSteps();
// Moves the session's next sync check 200 steps on from now (every change
// of players, cars and session actions does).
void SetStepMark200();
// The host's grid order of the next race, sent when a race ends (by the
// finishing order, its reverse or at random, as the host chose).
void SendGridOrder();

// ---- The packet flow -----------------------------------------------------------
// Sends one game message to every side, this one included: each side plays
// it with RaceOnGameMessage in step order, so every computer changes the
// race state in the same step.
void SendGameMessage(const uint8_t* bytes, int length);
// Plays one game message of the race (defined by the race code).
void RaceOnGameMessage(const uint8_t* bytes, int length);

// ---- Layout --------------------------------------------------------------------
// The current layout has a finish line of its own.
bool LayoutHasFinishLine();
// Usable start positions of the current configuration and layout.
int CountStartPositions(bool* finishLine);

// ---- Skins ---------------------------------------------------------------------
// The skin texture of a car's skin; 0 when it cannot be had.
uint32_t RequestCarSkinTexture(const char* carCode, const char* skinName);
// The skin name of a car code and skin (the scene's rule).
void MakeSkinName(char* out, const char* carCode, const char* skinName);

// ---- The program shell and the controls (the game view's keys) -----------------
// The program time (ms) every game time-out reads.
uint32_t ProgramTimeNow();
// The simulation speed factor of the clocks (1.0 normally).
float GetSimSpeedFactor();
void SetSimSpeedFactor(float factor);
// The chat flood limit of the command processor: 0 (with its sound) when a
// line came too soon after the last one, else 1.
int FloodLimitOk();
// The key is the keyboard key of a driving control function that the
// current controls read (the controls).
bool IsDrivingControlKey(int key);
// The devices and the message lists, for the game view's keys.
void RequestControllerRefresh();
void ToggleSound();
bool RestartSound();
void StopMusic(int rewind);
void ClearMessageLines();

// ---- The game view's frame --------------------------------------------------
// The program clocks of the main loop (milliseconds; the factor scales game
// time).
extern uint32_t ProgramTimeMs;
extern int32_t ScaledFrameTimeMs;
extern uint32_t FrameTimeMs;
extern float SimSpeedFactor;
// One step of the local packet flow of a single-player game: moves the
// local network time on, closes the step with the queued messages and plays
// it into the game packet handler; ProcessedSteps grows by one.
void PlayLocalNetworkStep();
// The multiplayer frame (net/): the network time in hundredths since the
// session start; the per-frame network update; one step of the packet flow
// (ProcessedSteps grows by one); the playout delay in steps; the network time
// at which race step 0 ran; the host closing its session; the own cars' state
// packets.
uint32_t NetworkTime();
void UpdateNetTime();
void NetFrameUpdate();
bool HasUnprocessedSteps();
void NetStep();
int PlayoutDelaySteps();
uint32_t NetTimeOfStepZero();
void SetNetTimeOfStepZero(uint32_t netTime);
bool IsHostClosing();
void SendCarStatePackets();
// Stops the 100 Hz sound stream.
void StopSoundStream();
// The controls of the input back-end: a control function held (keys count
// when allowed), and the axis values (steer -1..1; throttle, brake, clutch,
// handbrake 0..1).
bool IsControlPressed(int function, bool keysAllowed);
void ReadControlAxes(float* steer, float pedals[4]);
// Holds the controller as a script drives it: the steering axis (-1..1),
// the throttle, brake and clutch axes' travel (0..1; the handbrake's 0) and
// the buttons that the control profile gives to the shift controls.
void HoldScriptedController(float steer, const float pedalTravel[3], bool shiftUp, bool shiftDown);

// The steering force of the controller (the devices): a controller with
// the force is set up; the force -1..1; the watchdog that zeroes the forces
// after 1000 ms without an update.
bool SteeringForcePresent();
void SetSteerForce(float value);
void ForceFeedbackWatchdog();

// The controller profile as the controls read it: the wheel's full turn
// (degrees), the throttle and brake input (0 combined, 1 separate axes, 2
// buttons) and the clutch and handbrake inputs (0 axis, 1 button).
struct ControlProfileView {
    float wheelTurn;
    int pedalInput, clutchInput, handbrakeInput;
};
void ReadControlProfile(ControlProfileView* out);
// The pointer's horizontal place in the main window, -1 (left) .. 1; false
// when the window has no width.
bool MousePointerX(float* x);
// The screen (the game view's owner) has a child screen open over it; false
// for none.
bool ScreenHasChild(void* screen);
// A child screen is open over the screen that is no overlay (the race
// behind it is not driven).
bool ScreenChildBlocksControl(void* screen);
// The background picture of a screen (the game view's owner): taken over
// (the screen's own cleared) while the game view runs, given back when it
// ends.
const char* TakeScreenBackground(void* screen);
void GiveScreenBackground(void* screen, const char* picture);
class Car;
// Later parts of the game view: the single-player replay of each step (1
// when the replay played has ended; the part after the physics keeps what
// the physics used), the camera of each frame and the on-screen display
// drawn last.
int ReplayRecordStep();
void ReplayAfterPhysicsStep();
void UpdateGameCamera(Car* viewedCar);
void DrawGameDisplay(Car* viewedCar, Car* ownCar);

// ---- The window, the view layout and the devices as the camera reads them -----
// The client area in pixels (0 x 0 without a window).
void ViewScreenSize(int* width, int* height);
// The view layout: the 3D area's left and right columns in interface units
// (-1..1 of the screen's width) and the configured view rectangle's width
// and height fractions and centre offsets (-1..1).
void ViewLayoutArea(float* leftColumn, float* rightColumn);
void ViewLayoutRectangle(float* widthFraction, float* heightFraction, float* centreX, float* centreY);
// The mouse pointer in pixels of the client area; false when it is not
// over the window.
bool ViewPointerPixel(float* column, float* row);
// The pointer in -1..1 across the window (x right, y down).
bool ViewPointerPosition(float* x, float* y);
// The VR view is active (a headset draws the view) and whether it is
// switched to 2D.
bool VrViewActive();
bool VrView2D();
// The headset pose of this frame (read at most once a frame): three angles
// (heading, pitch, roll, rad) and the position offset (right, forward, up,
// m); false when none is available.
bool HeadsetPose(float angles[3], float offset[3]);
// The head tracker: running, its latest data (status 0 new data, a frame
// number, roll, pitch, yaw in 1/16383 of a half turn and x, y, z in
// 1/65536; false when the read failed), and its unloading.
bool HeadTrackerRunning();
bool ReadHeadTracker(int* status, uint32_t* frame, float values[6]);
void StopHeadTracker();
// The look axes (functions 1..3): assigned and their values -1..1.
void ReadLookAxes(bool assigned[3], float values[3]);
// The current field of view (degrees) of the driving views and its change.
float CurrentFieldOfView();
void ChangeFieldOfView(float degrees);
// The display layout in use: 0 one screen, 1 three screens, 2 the eyes of
// a headset.
int DisplayLayoutIndex();
// The view layout is worked out again at the next frame.
void RequestViewLayout();
// The environment map is drawn again at the next main-loop step (the scene).
void RequestEnvironmentMapRefresh();

// ---- The graphics engine as the camera programs it ---------------------------
void EngineSetViewport(int x, int y, int width, int height);
void EngineSetProjection(float viewWidth, float nearZ, float farZ, float centreX, float centreY);
// The camera matrix as the engine's world matrix, the view matrices identity.
void EngineSetCameraMatrix(const float matrix[16]);
// The renderer's light colour (four floats 0..1, the fourth 0) and sun direction.
void EngineSetLightConstants(const float colour[4], const float sunDirection[3]);

// ---- Replays -------------------------------------------------------------------
// The replays screen remembers the last replay saved or opened (kind 0
// single-player, 1 multiplayer) and preselects it when it opens again.
void SetLastReplay(int kind, const char* name);
// The ways a packet read from a replay file would be played.
enum ReplayPacketPath : int {
    REPLAY_PATH_SPR_TEXT = 0,     // a single-player text, to the control packet handler
    REPLAY_PATH_SPR_GAME = 1,     // a single-player recorded game packet
    REPLAY_PATH_MPR_MESSAGE = 2,  // one game message of a multiplayer message list
    REPLAY_PATH_MPR_CONTROL = 3,  // a multiplayer control packet
    REPLAY_PATH_MPR_JOIN = 4,     // a packet of a multiplayer replay's join state
};
// 0 when the packet may be played from a replay on that path, by the packet
// check table and the rule of what a replay may do (defined by the network
// code). connectionId is the recorded sender (0 the host).
int CheckReplayPacket(int path, const uint8_t* bytes, int length, int connectionId);

// ---- Multiplayer replays through the packet flow (net/mprflow.cpp) ----------
// Playback begins (or begins again) at the flow step startTime: the flow
// empty, a fictitious connection for every recorded connection id, the
// session's game state as it was when the first playback began; the own
// messages are not sent.
void MprFlowBegin(uint32_t startTime);
// Playback ends: the session is put back as it was before it began.
void MprFlowEnd();
// The flow hands what it plays to the multiplayer recorder (or stops).
void MprFlowSetRecording(bool on);

// ---- The game view's later parts (stand-ins in race/gameview_parts_standin.cpp) --
// Skins downloaded for remote cars (the multiplayer code): a download has
// finished; the finished skin is asked for by name; the finished skin goes
// into its car and the download state is released.
bool SkinDownloadFinished();
void RequestFinishedSkin();
void TakeFinishedSkin();
// A remote car whose model must be rebuilt (its car choice changed) or
// whose skin texture is still to be applied, and the work (the scene).
bool CarNeedsModelReload(const Car* car);
void ReloadCarModel(Car* car);
bool CarNeedsSkin(const Car* car);
void ApplyCarSkin(Car* car);
// A remote car joined at a moment unsafe for loading: its model is built
// later by the paced loading (the scene).
void DeferCarModel(Car* car);
// The car was drawn in the last frame (the scene).
bool CarWasVisible(const Car* car);
// The automatic join of a guest that waits for the next race (the
// multiplayer code): pending, join now, forget it.
bool AutomaticJoinPending();
void JoinRaceAutomatically();
void ClearAutomaticJoin();
// The layout editor runs its layout (cars start at the layout's start).
bool LayoutRunActive();
// The open layout editor's own view work of every step (its free camera),
// run before the driver's head turns; and the pause switched on or off
// while it is open.
void LayoutEditorUpdateView();
void LayoutEditorNotePauseChange(bool paused);
// The layout editor's screen opens as the child of the game view's owner
// screen (editors/layouteditor_screen.cpp); nothing when one is open.
void OpenLayoutEditorScreen(void* owner);
// Runs the car's script "data\script\<car code>.vkr" (the scripts).
void RunCarScript(Car* car);
// The camera takes a view mode (ViewMode and the views of the mode).
void ApplyViewMode(int mode);
// The head turn (rad, positive left) of the car's cockpit view (ViewMode 3)
// or custom view (4), signed by the side of its seat (the camera).
float ViewHeadTurn(const Car* car, int viewMode);
// The on-screen display's panel choice (0 none; above 2 the replay panels).
int HudPanelChoice();
void SetHudPanelChoice(int choice);
// The on-screen display (the scene's HUD): a session (re)starts; a notice
// to the driver in its top line for 4000 ms (a system line of the message
// list when the display was not drawn in this frame); a notice that waits
// for the top line while another shows; the pit instructions or live
// settings panel takes a key (HudPanelKey, below).
struct Colour;
void HudReset();
void HudShowMessage(const char* text, const Colour* colour);
void HudShowQueuedNotice(const char* text);
// The display's mode (1 full, 0 reduced, 2 only the logo), which the
// game view's keys change.
int GetHudMode();
void SetHudMode(int mode);
// A mouse event while the replay bar's position box is dragged (bit 0 the
// left, bit 1 the right button held): the left button's release seeks, the
// right button cancels. 0 when no drag runs (the event is the view's).
int ReplayBarMouse(int pressedButtons);
// Runs the screen's child screen once (the screens).
void RunChildScreen(void* screen);
// Remote control: the link is open (shell/services.h); its work of every
// simulation step (the remote control module).
bool DexlinkIsOpen();
void DexlinkRaceStep();
// Its reports of the race (each does nothing while the link is closed): the
// race started (its players in single player, the start and the order);
// the game view ended; a player left the race; a finish was recorded
// (before the results change, with its total time in hundredths and the
// result flags); a result was added or changed (its index), or one that
// did not improve the slot's (its times, hundredths).
void DexlinkReportRaceStart();
void DexlinkReportGameLeft();
void DexlinkReportPlayerLeft(uint8_t playerId);
void DexlinkReportFinish(int slotIndex, uint32_t totalTime, uint16_t laps, uint8_t resultFlags);
void DexlinkReportResult(int resultIndex);
void DexlinkReportResultNotImproved(int slotIndex, uint32_t bestLap, uint32_t totalTime);
// The Motrace and Dialcast outputs (the remote control module): a game
// view opened (not the intro demo), the frame's steps are done (the viewed
// and the own car), the view ended.
void TelemetryViewOpened();
void TelemetryAfterSteps(Car* viewedCar, Car* ownCar);
void TelemetryViewClosed();
// Remote control hears of a session action taken by vote or by the host.
void DexlinkSessionAction(int action);
// The master server (the multiplayer code): this host reports its races
// to it; a packet of a type to it; qualifying is possible in the session.
bool IsReportingToMaster();
void SendMasterPacket(const uint8_t* bytes, int length, int type);
bool CanQualify();
// The buttons that remote control programs put over the view: those of
// local programs, or those set through the host (shell/services.h).
void DexlinkClearButtons(bool local);

// ---- The owner screen's children (the front screens) ---------------------------
// The screens a key of the game view opens as a child of the owner screen:
// the escape menu (value: its variant 0 live, 1 replay, 2 replay viewer, 3
// multiplayer replay), the options, the layout editor, the save dialog of
// a replay (value 1 single-player, 2 multiplayer) and the name dialog of
// the next lap data file.
enum GameViewScreen : int {
    GAME_SCREEN_ESCAPE_MENU = 1,
    GAME_SCREEN_OPTIONS = 2,
    GAME_SCREEN_LAYOUT_EDITOR = 3,
    GAME_SCREEN_SAVE_REPLAY = 4,
    GAME_SCREEN_LAP_DATA_NAME = 5,
};
void OpenGameViewScreen(void* owner, int screen, int value);
// The pit instructions or live settings panel takes a key (the HUD).
void HudPanelKey(int key);
// The multiplayer session's share of the race requests: joining the race
// of a session one watches (shell/services.h), a guest's request to the
// host for the pit lane, and the local player's settings sent to the host.
void RequestJoinRace();
bool RequestPitsFromHost(uint8_t playerId);
void SendLocalPlayerSettings();

// ---- The scene ---------------------------------------------------------------
// The force display: the car drawing shows each wheel's force on the car.
bool ForceDisplayShown();
void SetForceDisplay(bool shown);
// The smoke puffs: one 10 ms step of all of them; all gone (the scene's
// effects).
void UpdateSmoke();
void ClearSmoke();

// ---- Training lessons --------------------------------------------------------
// The lesson's state (3: the session just driven plays back), its race
// set-up at a session restart, and its failure hook when a car leaves the
// route the lesson gives.
void SetLessonState(int32_t state);
void LessonRaceSetUp();
void LessonRouteFailure(int reason);
// A running lesson hides the on-screen display in this frame (while it
// shows its own texts).
bool LessonHidesHud();

// ---- The car sound editor ----------------------------------------------------
// Draws the sound editor's panel over the game view for one frame (the
// on-screen display's panel 2); the owner takes its clicks.
void DrawSoundEditorPanel(Car* car, struct ScreenProcess* owner);

// ---- The shell -------------------------------------------------------------
// A file was handed over to this instance by another one.
bool FileWasHandedOver();
// The engine sound the local player chose for car model 0..19
// (data\engine\<name>.eng); "" the model's default, also for another number.
const char* PlayerEngineSoundName(int model);
// The close-all state of the screens: 0 none, 1 asked, 2 the game view
// has taken it in.
int32_t CloseAllScreensState();
void SetCloseAllScreensState(int32_t state);
// A guest leaves its host (shell/services.h).
void LeaveMultiplayerGame();
// The Shift key is held; a text dialog or a typed line is open; the mouse
// buttons forget what they held.
bool ShiftKeyHeld();
bool TextDialogOpen();
void ClearMouseButtonStates();
// The mouse over the main window: false when it is outside the client area
// or the area is empty; else its position and the area's height (pixels).
bool MouseInWindow(int32_t* x, int32_t* y, int32_t* height);
// Ctrl and the four arrow keys as they are held now.
struct HeldArrowKeys {
    bool ctrl, left, right, up, down;
};
HeldArrowKeys ArrowKeysHeld();
// The interface mode stack (2 the 3D view is drawn; 1 holds it back).
// Insert puts a mode under a top mode 1 (else pushes it); Remove takes the
// mode under a top mode 1 (else pops the top).
void PushInterfaceMode(uint32_t mode);
void PopInterfaceMode();
void InsertInterfaceMode(uint32_t mode);
void RemoveInterfaceMode();
uint32_t TopInterfaceMode();
// The local player's profile: the controller's gear shift mode (0 auto, 1
// sequential, 2 shifter) and the keyboard's automatic gear shift.
void GetProfileGearShift(int32_t* shifterMode, bool* automatic);
void SetProfileGearShift(int32_t shifterMode, bool automatic);
// The profile's horn sound (0..4).
int32_t ProfileHornType();
void SetProfileHornType(int32_t type);

// ---- The front-end screens ----------------------------------------------------
// The in-race player list over the view (owner: the game view's owner
// screen, whose clicks on a name view that car); it hides the HUD's lists
// in the frame it draws and shows the pending session action.
void PlayerListPanel(void* owner);
// A multiplayer replay being opened: its skin list (entries of 20 bytes,
// zero-terminated names) becomes the session's replay skin list.
void PrepareReplaySkins(const uint8_t* entries, int count);
