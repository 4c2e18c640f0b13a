#pragma once
// What the program shell uses of the subsystems above it. Declared here,
// defined by the subsystem that owns each service (the devices for the
// control mode, the clutch choice and the VR flags), so that the shell never
// includes a higher header.
#include <cstdint>

#include "platform/gfx_device.h"

struct ScreenProcess;

// ---- Devices ----------------------------------------------------------------

// The control mode: 0 keyboard and mouse, 1 wheel (from "Control Mode " and
// the controllers found).
int ControlMode();
// The controls' clutch choice ("Clutch :"): 0 axis, 1 button.
int ClutchChoice();
// Stops every sound (the close request of the screens).
void StopSound();
// Stops the 100 Hz sound stream (the window lost the focus).
void StopSoundStream();
// Makes the main loop start the controllers again at the end of the frame.
void RequestControllerRefresh();
// Whether the 100 Hz sound stream plays, and starting it again after a
// display change stopped it.
bool SoundStreamPlaying();
bool RestartSound();
// Reads the controllers' axes and buttons and the window's held keys into
// the controls' states, once a frame before the screens run.
void ReadControllerAxes();
// Starts the sound device (the intro, once the world has loaded); false
// without one.
bool StartSound();
// The music radio: one step of it (every front-end frame), the music
// stopped (rewind nonzero: back to the track's start), and the radio list
// read from its file.
void UpdateRadio(int flags);
void StopMusic(int rewind);
bool LoadRadioList(const char* name);

// The VR flag: VR is switched on for this run (the first value of
// "G3D_OPTIONS " asks for it; switching VR off for the run clears it).
bool VrFlag();
// The VR 2D setting: 0 while the headset shows the 3D view, 1 while VR is
// shown in 2D.
int Vr2DSetting();
// True while the headset gives a pose this frame (read at most once a frame).
bool IsVrTracking();
// True while a VR view reset counts down.
bool VrViewResetCountdown();

// ---- Multiplayer ------------------------------------------------------------

// The connection records in use (chat lines name their sender by index)
// and the name of one of them ("" out of range).
int ConnectionRecordsInUse();
const char* ConnectionName(int index);

// The dedicated host's status display (a host without graphics): started
// at start-up, run once per main-loop pass, given the keys the window gets
// and what a remote control program types, and ended at shut-down.
void HostConsoleInit();
void HostConsoleFrame();
void HostConsoleKey(int key);
void HostConsoleFree();

// ---- Graphics engine ----------------------------------------------------------

// The frame's scene on the device and its present (a failing present is
// recorded for the device recovery); false without a usable device.
bool DeviceUsable();
bool BeginScene();
void EndScene();
bool PresentFrame();
// Clears the frame's target (opaque black, depth) before the screens draw.
void ClearFrameTarget();
// Draws the frame's 2D interface list over the frame, without depth, and
// empties it (ClearFrameInterface empties it also when nothing was drawn).
void DrawFrameInterface();
void ClearFrameInterface();

// ---- Graphics engine: display modes, the device and its recovery ------------

namespace VKRE {
// Adapters, modes and the depth format; 0 on success.
int PreInit(int depthOption, int adapterOption);
// The device for the requested display settings in the mode of that index
// (-1 the requested size); 0 on success.
int Init(void* window, int modeIndex);
bool DeviceUp();
}  // namespace VKRE
// Releases the device and every device object of the engine.
void ReleaseGraphics();
int LoadD3DX();
void UnloadD3DX();
// The adapter in use (after VKRE::PreInit); false before.
bool GetDisplayAdapter(plat::GfxAdapterInfo* out);
// The settings the next VKRE::Init uses.
void SetRequestedDisplay(int width, int height, bool windowed, int multisample, bool vsync);
// Resets the device for new display settings; 1 on success.
int SetDisplayMode(int width, int height, int modeIndex, bool windowed, int multisample, bool vsync,
                   int reserved);
// The back buffer in use and its multisampling and vertical sync.
void GetBackBufferState(int* width, int* height, int* multisample, bool* vsync);
// True once after the back buffer's format changed, with the format.
bool TakeBackBufferFormatChange(uint32_t* format);
// Set by a failing present until the device is made again.
bool DeviceErrorFlag();
// The recovery's check (0 graphics can be had) and the device's state
// (plat::GfxDeviceState).
int ProbeGraphicsDevice();
int CheckDeviceState();
// The release or restore hooks of the screens that keep device objects.
void RunResetHooks(bool restore);
// 1 when the device cannot be drawn to now; otherwise the state cache is
// reset, the texture filter applied, and 0.
int WaitDeviceAndApplyFilter();
void ClearTarget(uint32_t colour, int flags);
// The frame-pacing event queries.
bool CreateEventQueries();
void IssueFrameQuery();
int FrameQueryIndex();
bool EventQueryExists(int index);
bool EventQueryDone(int index);
// ---- Scene: pictures and render targets ----------------------------------------

struct TextureHandle;
// A picture by file or texture name; none when missing.
TextureHandle* LoadPicture(const char* fileName);
TextureHandle* LoadNamedAlphaPicture(const char* name);
void ReleaseTextureHandle(TextureHandle** handle);
// The menus' background picture (none: no picture).
void SetBackgroundPicture(const char* name);
const char* BackgroundPictureName();
// State 2: the render targets are made again after a display change.
void RefreshRenderTargets(int state);
void ReleaseSceneRenderTargets();
bool LoadCommonTextures();
// The logo picture as one quad over the rectangle (ARGB colour); false when
// the picture is missing.
bool DrawLogo(float x0, float y0, float x1, float y1, uint32_t colour);
// The picture as one quad of the frame's 2D draw list.
void DrawPicture(const TextureHandle* handle, float x0, float y0, float x1, float y1);
// Texture and skin conversion: the textures waiting (the search resets the
// progress), one converted (result: still more), the skin conversion begun
// (nonzero while skins wait), the next skin (nonzero while more wait).
int FindTexturesToConvert();
int ConvertTexture();
int BeginSkinConversion(int localSkins);
int ConvertNextSkin(int localSkins);
extern int PendingSkinConversions;

// Saves (kind 1) or copies (kind 2) the frame just drawn as a screenshot:
// data/shots/<name>.<type>, or vkr_<8-digit number>.<type> without a name;
// 0 when done (savedName, SCREENSHOT_SAVED_NAME_BYTES, gets the file's name).
constexpr int SCREENSHOT_SAVED_NAME_BYTES = 40;
int TakeScreenshot(int kind, const char* name, char* savedName);

// ---- Front-end screens ---------------------------------------------------------------

// Set while the car selection grid of the front end is shown.
bool CarSelectionGridShown();
// The screens that the entry screen, the in-race menu and the first-run
// wizard open as their children; each returns its process (none when it
// could not be made).
ScreenProcess* CreateSetupScreen(ScreenProcess* parent);
// The track selection: through the session (1, from the setup screen) the
// choice is sent as a track change; else (0) it is applied at once.
ScreenProcess* OpenTrackSelect(ScreenProcess* parent, int throughSession);
// The pages of the first-run wizard: the driver options with the language
// list and the controls options, each in its first-run mode (1); the
// garage's (CreateGarage, below) is its wizard mode.
ScreenProcess* CreateDriverOptions(ScreenProcess* parent, int firstRun);
ScreenProcess* CreateControlsOptions(ScreenProcess* parent, int setUp);
// The replays screen as the parent's child (unless it has one): the two
// actions play a chosen single-player or multiplayer replay.
using ReplayChosenHandler = void (*)(ScreenProcess* opener, const char* name, int row);
ScreenProcess* OpenReplaysScreen(ScreenProcess* parent, ReplayChosenHandler single, ReplayChosenHandler multi);
// The replays screen exists and has no child.
bool IsReplaysScreenTop();
// The list of the open replays screen is read again.
void RefreshReplaysScreen();
// Loads the selected track into a new world (one load state per frame).
void LoadSelectedTrack();
// Sound output off or on (the devices).
void ToggleSound();
// Hot lapping is on for the next session setup.
extern int32_t HotLapModeSetting;

// ---- Multiplayer: the screens the entry screen opens --------------------------------
// The multiplayer menu (host or join), as the parent's child.
ScreenProcess* CreateMultiplayerScreen(ScreenProcess* parent);
// The replay skins screen over the parent, for a replay just opened whose
// skins (Session's replay skin list) are not all here; "Replay Skins " 0
// never asks, 2 downloads at once.
ScreenProcess* OpenReplaySkins(ScreenProcess* parent);
// The skins of the opened multiplayer replay: those here are loaded and
// leave the list; the result is how many are missing.
int MissingReplaySkins();
// Every guest of a running host is disconnected (a host restart).
void DisconnectAllGuests();
// The session's allowed cars and rule flags.
void SetSessionRules(uint32_t carMask, uint32_t sessionFlags);

// ---- Training lessons --------------------------------------------------------------
ScreenProcess* CreateLessonSelectScreen(ScreenProcess* parent);
ScreenProcess* CreateLessonEditor(ScreenProcess* parent);
ScreenProcess* CreateLessonListEditor(ScreenProcess* parent);

// ---- Devices: the controller profile ----------------------------------------------
// Writes the controller profile data\misc\<name>.con; false when it cannot.
bool SaveControls(const char* name);

// ---- Graphics engine: the text system's textures and draw lists -------------

// A texture made from a width x width block of 32-bit ARGB pixels (the font
// pages), made with "Half Tex Res " off and the largest texture size at 512
// for the call, both restored after; none on failure.
TextureHandle* TextTextureFromMemory(const char* name, const uint32_t* pixels, int width);
// An empty size x size texture of white texels with a 4-bit alpha and mip
// levels (a glyph-cache page); none on failure.
TextureHandle* TextCacheTexture(const char* name, int size);
// Writes a 64 x 64 block of 32-bit pixels (alpha used) into a cell of a
// cache texture, four mip levels.
bool TextWriteCacheCell(TextureHandle* texture, const uint32_t* block, int column, int row);
// Releases the text system's request for the texture of that name; nothing
// when the handle no longer holds it (the engine cleared its textures).
void TextReleaseTexture(TextureHandle* texture, const char* name);
// The plain white texture of text rectangles.
TextureHandle* TextWhiteTexture();

// The 2D interface draw list.
bool TextBeginGroup(const TextureHandle* texture);
int TextAddVertex(float x, float y, float u, float v, uint32_t colour);
bool TextAddQuad(int a, int b, int c, int d);
int TextGroupTriangles();
void TextEndGroup();
// The group closed last goes under everything drawn so far.
void TextGroupToBack();

// The world batch for 3D text: begins it with the texture, its blend mode at
// 3 and pixel shader row 19; TextEnd3D draws it, restores the blend mode to 2
// (unless kept), the shader override and the world matrix to the view's.
bool TextBegin3D(const TextureHandle* texture);
int TextAdd3DVertex(float x, float y, float z, float u, float v, uint32_t colour);
bool TextAdd3DQuad(int a, int b, int c, int d);
void TextEnd3D(const TextureHandle* texture, bool keepBlend);

// ---- Used by the command processor --------------------------------------------
// Defined by the subsystems that own them (devices, engine, scene, car,
// front-end screens, multiplayer, remote control, layout editor).
bool AssignKey(int function, int key);
bool AssignControllerButton(int function, int button);
bool AssignAxis(int function, int axis);
bool IsAssignableKey(int code);
int LoadKbsFile(const char* name);
int SaveKbsFile(const char* name);
void ResetVrView();
void QueueVrCommand(int command);
void RequestViewLayout();
float GetViewFov(float* min, float* max);
void SetViewFov(float degrees);
void ReleaseShaders();
void ResetEnvironmentMap();
int FindCarByCode(const char* code);
const char* GetCarCode(const char* name);
const char* CarName(int index);

// The multiplayer code's interpreter of host commands: 0 not a host
// command, 1 done, otherwise an error text (English). *forward set when the
// line also goes to the remote control programs.
intptr_t HostCommand(const char* line, int* forward, int flags);
// A guest of a live multiplayer game (not a multiplayer replay playing).
bool IsLiveMultiplayerGuest();
bool IsMultiplayerHost();
// 3 while a single-player replay plays back (the game mode).
int CurrentGameMode();
bool MultiplayerReplayPlaying();
// Chat packets: to every connection (host), to the host (guest; false
// when not connected), and into the replays being recorded.
void SendChatToAllConnections(const uint8_t* packet, int size);
bool SendChatToHost(const uint8_t* packet, int size);
void RecordChatInReplays(const uint8_t* packet, int size);
// The cars this player may drive (session mask AND the host's mask).
uint32_t AllowedCarMask();
bool SirenAllowedByHost();
void SendLocalPlayerSettings(int changed);
void SendPlayerToSpecOrPits(const char* name);
void LeaveMultiplayerGame();
void RequestJoinRace();
// The local user's race requests (1 when sent): the pits or garage, the
// spectators, joining the race, end race, start or restart, qualify.
int RequestPits();
int RequestSpectate();
int JoinRace();
int RequestEndRace();
int RequestRestart();
int RequestQualify();
// "%s (%d)" of the text and the seconds left while joining the race is
// blocked after its start; false when it is not.
bool FormatJoinBlockedCountdown(char* out, int size, const char* text);
void RequestAddAI();
// The selected car is one the host allows (a refused one is cleared).
void ValidateSelectedCar();
bool GameFlowBusy();

// The remote control link (Dexlink).
bool DexlinkIsPrefixChar(char c);
bool DexlinkIsOpen();
// Opens the server on a port (1..65535), or closes it.
void DexlinkOpen(int port);
void DexlinkClose();
// "Dexlink : port 29999 - 1 TCP", or "Dexlink : not initialised".
const char* DexlinkStatusText();
// A message line to the programs: connection -1 for a system line (UCID and
// player 0); playerId 0 takes the connection's first player; userType 1
// chat, 2 chat that begins with a program's prefix, 3 the "/o" text.
void DexlinkSendMessage(const char* text, int connection, int playerId, int userType, int textStart);
void DexlinkSendCommandText(const char* line, int playerId);
// Once per frame by the entry screen, under every screen: polls the
// server (buttonsShown: a screen that shows external buttons is in front).
void DexlinkFramePoll(bool buttonsShown);
// Once per frame by the main loop: the queued TCP output.
void DexlinkFlushTcp();
// Once per frame by the main loop: a finished skin download ends
// (net/skindownload.cpp).
void PollSkinDownloads();
// At shut-down: a running download ends and the queue empties.
void ClearSkinDownloads();
// The external buttons: nonzero when a screen should draw them; drawn into
// the frame's button list (all false: only the always-shown ones); the
// user's request to clear them (local: the buttons of programs beside this
// simulator, else the host's).
uint32_t DexlinkButtonSummary();
void DexlinkPutButtons(ScreenProcess* screen, bool all);
void DexlinkClearButtons(bool local);

// The track selected for the next session (front-end screens): its world
// file name, its two track-code letters, configuration (1-based), variant
// 0..3 and weather; false when none is.
bool SelectedTrackWorld(char* name, int nameSize, char* code, int codeSize, int* configuration, int* variant,
                        int* weather);
// A fresh local packet flow and session for a single-player race, and the
// session's track code (multiplayer).
void ResetLocalSession();
void SetSessionTrackCode(const char* code);

// The entry screen (shell/entryscreen.cpp): idle (no child, no replay
// opening, no game view), and the game setup opened from it.
bool EntryScreenIsIdle();
void OpenSetupFromEntry();
// The game setup screen (screens/): idle (no child, no game view), and its
// ready, cancel, join and add-AI actions.
bool SetupScreenIsIdle();
// The setup screen exists but cannot take a grid command yet (its world
// loads, a join or a car choice is on its way through the flow).
bool SetupScreenBusy();
// A command opens the setup screen: its grid starts empty.
extern bool SetupOpenedByCommand;
void SetupReadyAction();
void SetupCancelAction();
void SetupJoinAction();
void SetupAddAIAction();
// Null when AI drivers may drive this track configuration, else the reason.
const char* SetupAICheck();
bool GarageScreenOpen();
// The options screen (opened at the remembered tab, or at the Driver tab)
// and the garage (wizard 1: the first-run wizard's), made over parent, which
// hands the result to AddSub.
ScreenProcess* OpenOptions(ScreenProcess* parent);
ScreenProcess* OpenOptionsAtDriver(ScreenProcess* parent);
ScreenProcess* CreateGarage(ScreenProcess* parent, int wizard);
void GarageSelectSetup(int index, const char* name);
void GarageSelectColour(int index, const char* name);
void RefreshFileLists();
int LessonMode();

// The layout editor over the game view.
bool EditorOpenOverView();
void PlaceEditorCamera(int x, int y, int z, int heading, int pitch, float roll, float fov);
// The editor's camera: 16.16 position, 16-bit angles, roll in radians.
void EditorCamera(int* x, int* y, int* z, int* heading, int* pitch, float* roll);
float EditorRollRange();
int EditorSelectedCount();
// The fields of one selected layout object.
bool EditorSelectedObject(int i, int16_t* x, int16_t* y, uint8_t* height, uint8_t* flags, uint8_t* object,
                          uint8_t* heading);

// Car, view and driver settings that other subsystems keep.
bool OwnCarIsFormula();
void SetOwnCarSiren(int state);
bool SaveCustomView();
bool LoadCustomView();
void SetGameViewModeService(int mode);
int CurrentViewMode();
void FlagCustomViewChanged();
void FlagCarOptionsChanged();
void SetVrConvergence(int eye, float radians);
void SetDriverWheelTurn(float degrees);
void SetHudMode(int mode);
void SetSelectedCarName(const char* name);
// The invert flag of an axis function (controllers).
void SetAxisInvert(int function, int invert);

// ---- Multiplayer: the local driver's flags (net/netupdate.cpp) ----
// Once per frame: the local driver's view flags go to the session when they
// changed.
void ReportPlayerViewFlags();
// Once per frame: the local interface state (a kind and two bytes) goes to
// the remote-control programs and, on a guest, to the host when it changed.
constexpr uint8_t VIEW_KIND_FOLLOWED_CAR = 0;   // the viewed car's player id, the view mode
constexpr uint8_t VIEW_KIND_SCREENS = 1;        // no game view: the front-end screens
constexpr uint8_t VIEW_KIND_CAMERA_CAR = 3;     // a camera placed from outside, the viewed car's id
constexpr uint8_t VIEW_KIND_LAYOUT_EDITOR = 6;  // the layout editor's two bytes
void ReportViewState();
// The next report goes out whatever was reported before (a new session).
void ForgetViewState();
