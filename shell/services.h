#pragma once
// What the program shell uses of the subsystems above it. Declared here,
// defined by the subsystem that owns each service (the devices for the
// control mode, the clutch choice and the VR flags), so that the shell never
// includes a higher header.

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

// ---- Graphics engine ----------------------------------------------------------

// The frame's scene on the device and its present (a failing present is
// recorded for the device recovery); false without a usable device.
bool DeviceUsable();
bool BeginScene();
void EndScene();
bool PresentFrame();

// ---- Used by the command processor --------------------------------------------
// Defined by the subsystems that own them (devices, engine, scene, car,
// front-end screens, multiplayer, remote control, layout editor).
#include <cstdint>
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
void RequestAddAI();
// The selected car is one the host allows (a refused one is cleared).
void ValidateSelectedCar();
bool GameFlowBusy();

// The remote control link.
bool DexlinkIsPrefixChar(char c);
bool DexlinkIsOpen();
void DexlinkOpen(int port);
void DexlinkClose();
const char* DexlinkStatusText();
void DexlinkSendMessage(const char* text, int connectionId, int playerId, int userType, int textStart);
void DexlinkSendCommandText(const char* line, int playerId);

// Front-end screens.
bool EntryScreenIsIdle();
void OpenSetupFromEntry();
bool SetupScreenIsIdle();
void SetupReadyAction();
void SetupCancelAction();
void SetupJoinAction();
void SetupAddAIAction();
// Null when AI drivers may drive this track configuration, else the reason.
const char* SetupAICheck();
bool GarageScreenOpen();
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
bool EditorSelectedObject(int i, int16_t* x, int16_t* y, uint8_t* height, uint8_t* flags,
                          uint8_t* object, uint8_t* heading);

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

// ---- The track site table (track world) -----------------------------------------
constexpr int TRACK_SITES = 8;
constexpr int TRACK_SITE_CONFIGURATIONS = 11;
struct TrackSiteInfo {
    const char* longName;
    char code[3];            // two upper-case letters
    int32_t configurations;  // 1..11
    int32_t presets;         // environment presets
    uint8_t reverse[TRACK_SITE_CONFIGURATIONS];  // per configuration: a reversed variant exists
};
// The record of site index 0..7; null outside.
const TrackSiteInfo* TrackSiteRecord(int index);
