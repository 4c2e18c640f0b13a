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
