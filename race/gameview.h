#pragma once
// The game view: the in-game object while a session runs. It owns the
// session's physics list, knows the own car (driven from this computer) and
// the viewed car, and runs every frame the simulation steps of the game
// clock (race/gameview.cpp), the player's controls (race/gamecontrols.cpp),
// the cars' creation, grid places and the race start (race/gamecars.cpp) and
// the session actions chosen by vote (race/gameactions.cpp). The creating
// mode's screen owns it and calls GameView::Frame once per frame until
// CurrentGameView is null.
#include <cstdint>
#include <memory>

#include "base/floatmath.h"
#include "car/physics.h"
#include "race/gameview_keys.h"

class Car;
struct PlayerSlot;
struct RaceSession;

// ---- What the rest of the program reads of the game view --------------------
// Kept by the game view (exists and the viewed car follow it); the race sets
// the race flags.
struct GameViewFlagsState {
    bool exists;
    Car* viewedCar;
    bool mprPlayback;  // a multiplayer replay plays back
    bool tyreWarmers;  // the race being set up has tyre warmers
    bool raceRunning;  // set by the race start, cleared by the first finish
    bool noWinnerYet;  // cleared when the winner is confirmed
    bool cursorHidden;  // the view hides the mouse cursor over the window in this frame
};
extern GameViewFlagsState GameViewFlags;

// How often the start lights prepared every car for the start.
extern int32_t RaceStartsPrepared;

// ---- Program-wide game state --------------------------------------------------
constexpr int32_t GAME_LEAVING = 1;  // no race runs (tests ask for "above 1")
constexpr int32_t GAME_LIVE = 2;     // cars are driven
constexpr int32_t GAME_REPLAY = 3;   // single-player replay playback
extern int32_t GameMode;
extern int32_t GamePaused;  // 0 or 1
// A one-shot request of the replay's opener: the next game view leaves at
// its replay's end instead of playing it again (taken and cleared when a
// view is made).
extern int32_t LeaveAfterReplay;
// The program-clock time (ms) at which simulation step 0 is due.
extern uint32_t StepClockBaseMs;
// 0 keyboard or mouse, 1 controller.
extern int32_t SteeringInputMode;

constexpr int FRAME_TIME_HISTORY = 18;
extern uint32_t FrameTimeHistory[FRAME_TIME_HISTORY];  // newest last
extern float AverageFrameRate;                         // frames per second, 0 without history

// Kinds of view.
constexpr int GAME_VIEW_NORMAL = 0;
constexpr int GAME_VIEW_REPLAY_VIEWER = 2;

// Session actions (votes and the host's choice).
constexpr int SESSION_ACTION_END = 1;
constexpr int SESSION_ACTION_RACE = 2;
constexpr int SESSION_ACTION_QUALIFY = 3;

// Indices of the key-driven pedal values.
constexpr int PEDAL_THROTTLE = 0, PEDAL_BRAKE = 1, PEDAL_CLUTCH = 2, PEDAL_HANDBRAKE = 3;

struct GameView {
    void* owner;    // the creating mode's screen
    int32_t alive;  // 0 asks the next frame to leave
    PhysicsObjectList physics;
    Car* ownCar;
    Car* viewedCar;
    int32_t replayViewer;
    RaceSession* ownedRace;       // a replay viewer's race: freed by Leave, by nobody else
    const char* savedBackground;  // the owner's background picture, given back at leaving
    char tempReplayName[32];      // a replay made for a restart; deleted at leaving
    int32_t leaveAtReplayEnd;
    int32_t keysAllowed;
    int32_t controlTime;      // ms, 0..2000
    float keyboardSteer;      // rad
    float filteredSteer;      // the smoothed steering axis
    float keyboardPedals[4];  // 0..1
    float wheelOverLock;      // degrees beyond the car's steering range
    uint8_t replayPlayback;
    uint8_t startHold;        // no controls, and the 3D view held back, after a start
    uint8_t startHoldPushed;  // the hold pushed its interface mode
    uint8_t oneShotA, oneShotB;
    uint8_t edges[4];        // held: Reset Car, Speed Limiter, Traction Control, Ignition
    int32_t shiftTimers[2];  // ms left: up, down
    int32_t queuedCarRequest;
    int32_t stepsSinceStart;
    int32_t lookDirection, previousLookDirection;  // LOOK_...
    int32_t lookMode;                              // this frame's look function (2 steer look)
    float headTarget, headAngle, headRate;
    int32_t startStep;       // race step of the last race start
    int32_t cameraExternal;  // placed by SetCameraPosition
    float camera[6];         // x, y, z, heading, pitch, roll of the free camera
    CubicRamp cameraRamps[6];
    uint32_t nextModelLoadTime;  // ms of ProgramTimeMs: the next look for remote models and skins
    int32_t modelLoadState;      // MODEL_LOAD_...
    // What the keys read and change, and what they ask of the next frame.
    GameViewKeys keys;
    uint8_t layoutEditorOpen;      // the layout editor runs as the owner's child
    uint8_t restartReplayRequest;  // the next frame restarts the replay
    uint8_t restartingReplay;
    uint8_t seekViewPlayer;      // the player id viewed when a seek began (0 none)
    uint8_t lapDataNameRequest;  // the next frame asks for the next lap data file's name
    FreeCameraStart freeCamera;  // where the layout editor's camera started
    // The steering force: filtered force, the level last sent (steps of "FF
    // Step Num "), frames since a change waits, and the own car's step when
    // it was placed on the grid.
    float filteredForce;
    int32_t forceLevel;
    int32_t forceCounter;
    int32_t ownCarGridStep;
    // The zoom keys' rate of change of the field of view (in 0.06 degrees a
    // second, -500..500).
    float zoomRate;

    // ---- creation and leaving
    // Creates the one game view (CurrentGameView) over the owner screen for
    // the current race, which stays its caller's; kind GAME_VIEW_NORMAL
    // (a replay viewer is made by CreateReplayViewer); start 1 from
    // single-player setup.
    static GameView* Create(void* owner, int kind, int start);
    // Creates the replay viewer's view. It takes the race (a replay opened
    // into it, made current) and frees it when it leaves: the caller gives
    // up the race here and must not keep it. Null when a view exists or
    // none can be made; the race is freed then too.
    static GameView* CreateReplayViewer(void* owner, std::unique_ptr<RaceSession> race, int start);
    // What both make: the view over the owner, owning ownedRace if given.
    static GameView* MakeView(void* owner, RaceSession* ownedRace, int start);
    void CreateCars(int start);
    // Puts every car on its grid place and starts the lights (replay: the
    // recorded controls drive the cars).
    void StartRace(bool replay, int start, int lag);
    // Pushes interface mode 1 (the 3D view held back, the controls dead)
    // unless it is on top or the hold is set, and sets the start hold.
    void HoldStartView();
    void EndStartHold();
    // Sets GameMode 1, the race state word 0 and clears alive.
    static void RequestLeave();
    void EndNow() { alive = 0; }
    void Leave();

    // ---- frame and step
    void Frame();
    // The multiplayer part of the frame: the packet flow and the race steps
    // up to the network time (race/gameview_net.cpp).
    void MultiplayerSteps();
    void SinglePlayerSteps();
    // One 10 ms step; 1 when the frame must stop stepping.
    int SimStep(int mode, int remaining);
    void CountStep();
    // The replay played reached its end: leave, or hold the last step.
    void ReplayEnded();
    // The same, but the replay check (the /hlvc= start) whose replay ended
    // before its lap gave the check's verdict ends the program with
    // HLVC_ENDED; a verdict due from the lap stays the run's exit code.
    void ReplayEndedOrExit();
    void UpdateHeadLook(float time);
    // The steering force of the own car for this frame (sent when its level
    // changed, less often for small changes).
    void UpdateSteeringForce();
    // The zoom keys, held, narrow (Zoom In) or widen (Zoom Out) the field of
    // view of the view in use at a rate that builds up over the frames;
    // let go, it rests on a whole degree.
    void UpdateZoom(float seconds);
    static void QueueCarRequest(int value);
    // The next frame asks the driver for the name of the next lap data file.
    static void RequestLapDataName();
    // One remote car's model or skin per call (the frame paces the calls
    // and makes them only while IsSafeToLoadModels).
    void LoadOnePendingCarModel();
    // The view mode the options and the session give the own car, and a
    // requested mode (5 and above ignored; for the own car a mode the
    // session does not allow becomes the cockpit view).
    static void ApplyDefaultViewMode();
    static void SetViewMode(int mode);

    // ---- cars of a running session (race/gamecars.cpp)
    // A player joined a running multiplayer session: its car is made and
    // placed on the lowest free grid place, or in its pit once the lights
    // are out; 1 when placed in the pits.
    static int AddJoinedPlayerCar(PlayerSlot* slot);
    // The local player takes over the slot's car, or leaves the own car.
    static void TakeOwnCar(PlayerSlot* slot);
    // The car's path learning from the "Update Path " option: off in a
    // replay and without path side data; 2 every car, 1 the local driver.
    static void ApplyCarOptions(PlayerSlot* slot);
    static void ReleaseOwnCar();

    // ---- controls (race/gamecontrols.cpp)
    void ReadPlayerControls(int remaining);
    uint16_t SteeringInput(int remaining, uint16_t previous);
    uint16_t PedalInput(int pedal, int remaining, uint16_t previous);

    // ---- keys and mouse from the owner screen (race/gameview_input.cpp)
    // The mouse cursor of this frame: hidden or shown, and the replay bar's
    // show time (replay: a replay plays back).
    void UpdateMouseCursor(bool replay);
    // The track camera view: Ctrl and the arrows held turn (left, right)
    // and zoom (up out, down in) the track camera; every call moves the
    // camera's turn and the view width smoothly towards them. Called once
    // the view mode has placed the camera.
    void UpdateTvCameraPanZoom(float seconds);
    // The player list shows in this frame: HUD mode 1, "Show Names " 1 (or
    // a live multiplayer session held at its start), no seek and no screen
    // over the view.
    bool PlayerListShown() const;
    // A key the owner screen received (shift: the Shift key is held); a
    // mouse event no button of the frame took (bit 0 left, bit 1 right).
    void OnKey(int key, bool shift);
    void OnMouse(int pressedButtons);
    // With the options screen open over the view, the few view keys it
    // lets through.
    static void ForwardKey(int key, bool shift);
    // The free camera of the layout editor over the viewed car (or the
    // first start place) and the editor's screen as the owner's child;
    // false when refused (no view, a dedicated host, no graphics, or the
    // 3D view is not up).
    static bool OpenLayoutEditor();
    // A replay viewer runs with no screen open over it.
    static bool IsReplayViewerIdle();
    // Race requests 1 join, 2 pits, 3 spectate, 4 restart, 5 qualify, 6 end
    // (in a replay: leave); nonzero when sent.
    int RaceRequest(int action);
    // Carries out what the keys asked of the frame.
    void ServeKeyRequests();
    void SyncKeys();
    void TakeKeys(const GameViewKeys& before);

    // ---- replay restart (race/spreplay.cpp)
    // Restarts the replay that plays, or plays back the single-player
    // session just driven.
    static void RestartReplay();
    // Plays back the session just driven as a replay of the view's own
    // (training lessons).
    void ReplayLastSession();

    // ---- race actions (race/gameactions.cpp)
    // Plays one race action {17, action, value, reason} that connection
    // sent (0 the host), after the game packet handler has checked who may
    // send it and shown its messages.
    void HandlePlayerPacket(int connection, const uint8_t* packet);

    // ---- accessors
    bool IsLocalCar(const Car* car) const { return car && car == ownCar; }
    // The free camera (only while ViewMode >= 3): heading clamped to
    // -pi..pi, pitch and roll to -pi/2..pi/2; time 0 sets the ramps at once.
    static void SetCameraPosition(float x, float y, float z, float heading, float pitch, float roll,
                                  float time);
    static void GetCameraPosition(float out[6]);
    static void StopCameraRamps();
    static bool IsCameraSetExternally();
};

// Where the driver looks: ahead, back (both side keys), left, right, and
// the rear view.
constexpr int32_t LOOK_AHEAD = 0, LOOK_BACK = 1, LOOK_LEFT = 2, LOOK_RIGHT = 3, LOOK_REAR_VIEW = 4;
// The look function that turns the head with the steering.
constexpr int32_t LOOK_MODE_STEER = 2;

// 0..2 external views, 3 cockpit, 4 custom.
extern int32_t ViewMode;
// The session forces the cockpit view on the own car (session flag).
constexpr uint32_t SESSION_FORCE_COCKPIT = 0x100;
// The cockpit view when the session forces it, else the custom view when
// "Driver Pos View " is set, else the cockpit view.
int DefaultViewMode();
// The session forces the cockpit view and the mode is 0 or 4.
bool IsViewModeRestricted(int mode);

// The paced loading of remote cars' models and skins.
constexpr int32_t MODEL_LOAD_IDLE = 0;
constexpr int32_t MODEL_LOAD_SKIN_REQUESTED = 1;
constexpr int32_t MODEL_LOAD_CAR_LOADED = 2;
constexpr int32_t MODEL_LOAD_SKIN_TAKEN = 3;
// Loading may stall a frame: outside live multiplayer, in multiplayer replay
// playback, while a session action is pending, or when every local human's
// car is stopped, in the pit lane or more than 8 s into its lap.
bool IsSafeToLoadModels();

// The cars nearest to a point, nearest first, that the remote car step
// reads; count -1 when not built in this step.
constexpr int NEAR_CAR_MAX = 4;
struct NearCar {
    Car* car;
    float distance2;  // m^2
};
struct NearCarList {
    NearCar cars[NEAR_CAR_MAX];
    int32_t count;
};
extern NearCarList NearCars;
// Puts the car before the first entry at least as far from the point; the
// last entry falls off a full list, and a car farther than every entry of
// a full list stays out.
void InsertNearCar(Car* car, const FixVec& point, NearCar* list, int32_t* count, int capacity);
// From the camera among the cars visible in the last frame; from a car
// among all the other cars.
void FindCarsNearCamera();
void FindCarsNearCar(const Car* car);
// The mode and remaining count that GameView::SimStep is given with left
// steps still due in the frame (at least 2: mode 0 with all of them; else
// mode 2 for the frame's only step, 1 for its last).
void FrameStepMode(uint32_t left, bool first, int* mode, int* remaining);
// Frames between steering force updates for a level change of d steps.
int SteeringForceInterval(int d);
// Sets the field of view of the view in use (the custom view's in ViewMode 4)
// to value within lower..upper, then at least floor; shows "FOV %.0f\xB0" in
// the HUD message (a warning colour when the floor held it). 1 when a limit
// held it, else 0.
int SetViewFov(float value, float lower, float upper, float floor);

extern GameView* CurrentGameView;
// The live host checks for cars driven the wrong way: set at the race start
// (the "Auto Kick " option, a route, laps and no layout run), cleared when
// qualifying runs out of time.
extern int32_t AutoKickActive;
// Calls of GameView::SimStep since the program started (a dedicated host
// makes none).
extern int64_t SimStepCount;
// The program runs as a dedicated host (any "/dedicated" mode but "no").
bool IsDedicatedHost();

void TogglePause();
void ClearPause();
// In single player toggles to the wanted state; in multiplayer only during
// multiplayer replay playback.
void SetGamePaused(bool paused);

// ---- controls ---------------------------------------------------------------
// k x^3 + (1 - k) x.
float SteerCurve(float x, float k);
// An axis-driven value spread over the steps left in the frame:
// (previous x (remaining - 1) + value) / remaining, in integers.
uint16_t SpreadInput(uint16_t previous, int value, int remaining);
// A pedal axis 0..1 with its 5 % dead zone at each end (the clutch is full
// at 65 % travel).
float PedalFromAxis(float axis, bool clutch);
// The steering laws of "Steer KB " (with SteeringInputMode 0).
constexpr int STEER_KB_MOUSE = 0, STEER_KB_PLAIN = 1, STEER_KB_STABILISED = 2;
// The speed reduction of the steering: (1 - share) + share / (1 + speed /
// halfSpeed); 1 with no share. A half speed below 10 m/s counts as 10.
float SteerSpeedReduction(float share, float halfSpeed, float speed);
// The controller wheel's law: a wheel of wheelTurn degrees on a car whose
// lock is lockRad each way. A wheel with less turn than the car's range
// gets the compensation curve; one with more reaches full lock before its
// end, and the degrees turned beyond go to overLock. Without compensation
// (or without a range) the value passes unchanged.
float WheelSteer(float value, float lockRad, float wheelTurn, float compensation, float* overLock);
// The stabilised keyboard steering of a car: the help angle that follows
// the front axle's travel and the limits around it (rad, positive left);
// -lock..lock and no help below walking pace.
struct KeySteerLimits {
    float help, upper, lower;
};
KeySteerLimits StabilisedKeySteerLimits(const Car* car, float lock);

// ---- cars and the race start (race/gamecars.cpp) ------------------------------
// Builds the slot's car from its car choice (the catalogue car data); false
// when it cannot be built.
bool CreatePlayerCar(PlayerSlot* slot);
// Where the slot's car is simulated, from its player's kind: here for the
// players of this computer (local and computer drivers), elsewhere for the
// others (its tyres then one segment each). A car that becomes simulated
// here keeps its place on the path only near it, and its pit limiter takes
// the world's limit. In a multiplayer replay every car is moved by its
// recorded states, with the tyres its recorder simulated it with.
void UpdateCarSide(PlayerSlot* slot);
// Puts the slot's car on its saved placement, else on grid place
// gridIndex (0 the first) or that pit place for a pit start; keepLocator
// leaves the car's place on the path as it is. False when there is no such
// place: the host (or a single player) then takes the car out of the race
// with "did not start" (race action 9, reason 5), unless it is place 0.
bool PlaceCarOnGrid(int slotIndex, int gridIndex, bool pitStart, bool keepLocator = false);
// Detaches and frees the slot's car; the view lets go of it first.
void DeletePlayerCar(PlayerSlot* slot);
// The start-light delay in seconds for a player count.
int StartLightSeconds(int players);

// ---- session actions (race/gameactions.cpp) -----------------------------------
// The vote or host choice of the session, played after every network step.
struct SessionActionState {
    int32_t pending;        // the action taken, 0 none
    int32_t countdown;      // steps left before it runs
    int32_t hostChoice;     // chosen by the host, 0 none
    uint8_t votes[64];      // per connection: the action it votes for, 0 none
    uint8_t hasPlayer[64];  // the connection has a player in the race (marked at every count)
    int32_t connections;    // the session's connections; grows to cover those with players
};
extern SessionActionState SessionAction;
// The highest action with at least (voters + 1) / 2 votes, 0 none (no
// voters: none).
int CountVotes(const SessionActionState& state);
// A connection's vote (SESSION_ACTION_...): the same vote again withdraws
// it. True when a vote stands afterwards.
bool RecordVote(int connection, int vote);
// Run after every network step: takes a voted or chosen action with its
// countdown, and runs it when the countdown is over.
void PlaySessionAction(GameView* view);
// No action pending, no votes, no host choice.
void ResetSessionAction();
// The countdown line of a pending session action ("Race RESTARTS : 3"),
// countdown in steps; "" when none is shown. Result the length of the
// whole line (snprintf's), 0 for none.
int SessionActionText(char* out, int size, int action, int countdown);

// ---- race actions and notices (race/gameactions.cpp) ---------------------------
// Takes the car of the player out of the game view and frees it; a
// connection other than 0 must be the player's own. sound: the interface
// sound of a car taken out. Result the slot (its index through slotIndex),
// or none.
PlayerSlot* RemovePlayerCarForAction(uint8_t playerId, int connection, bool sound, int* slotIndex);
// When qualifying ends in a race (action 2) on a host that reports to the
// master server: every qualifying result not yet reported goes to it
// (time, position, field size) and is marked reported.
void ReportQualifyingResults(int action);
// "practice session", "qualifying" or "race".
const char* SessionKindName();
// Ends a single-player recording; in a single-player game view that
// records, tells the driver "Not recording".
void ShowNotRecordingNotice();
// The time scale notice; halving and doubling within 0.125 .. 32.
void ShowTimeScale();
void HalveTimeScale();
void DoubleTimeScale();
// Ends the recording of the session; a session of 30 s or more is saved
// under an automatic name when the auto-save option asks for it (2).
void EndRecording(GameView* view);
// Names the finished single-player recording (data\spr\temp_spr.spr)
// automatically: the last local driver, the track and the car. True when
// saved; the name goes to savedName when given.
bool SaveSprAutomatically(char* savedName, int size);
// A session counts as short below 3000 steps (30 s) of race or of steps
// since the last start: never auto-saved.
bool IsShortSession(uint32_t raceStep, int32_t stepsSinceStart);
// Every car's place on the path and every local computer driver start
// afresh.
void ResetPathsAndAI();
