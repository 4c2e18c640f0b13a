#pragma once
// The program's side of the engine's display handling: the display mode
// chosen at start-up, the window and option values handed to the engine
// when graphics start and stop, switches between full screen and a window,
// the packing of colours for the back buffer's format, and the recovery
// from a lost device by releasing and making the whole engine again.
#include <cstdint>

// A saved display mode: 16-bit flag, refresh rate, width, height (the
// options "Screen Info " and "SHIFT_F9 " hold two of them).
struct SavedDisplayMode {
    int32_t is16Bit, refresh, width, height;
};

// The chosen mode's index in the adapter's list, and those of the modes of
// Shift+F9 and Shift+F10 (the desktop); -1 none until ChooseDisplayMode.
extern int32_t DisplayModeIndex;
extern int32_t KeyModeIndex[2];
extern SavedDisplayMode DesktopDisplayMode;
// Set while the engine is started, released or switched.
extern int32_t DisplayChanging;
// 32 or 16.
extern int32_t BackBufferBits;

// Requests run by the main loop between frames.
struct PendingDisplayRecord {
    int32_t fullscreenMode;  // -1 none
    bool goWindowed;
    bool clientRefresh;
    bool displayChange;
};
extern PendingDisplayRecord PendingDisplay;

// Start-up: the desktop mode, the saved mode (replaced by the desktop mode
// when the adapter does not offer it) and the keys' modes, with the
// fallback of the last 640 x 480 or 1024 x 768 mode (else the first). The
// client size becomes the chosen mode's size.
void ChooseDisplayMode();
// Starts the engine for the client size; 1 on success, 0 (with "Could not
// initialise VKRE" in the debug log) on failure.
int InitGraphics();
void KillGraphics();
bool UsingSecondaryAdapter();
// 1 when done, 0 when refused (with the refusal's message).
int GoFullscreen(int mode);
int GoWindowed();
void RefreshClientSize();
// When the engine's back buffer differs from the client size: "Screen
// dimensions changed :" with the tag, and the client size follows.
void ScreenDimensionsChanged(const char* tag);
// Names the new back-buffer format ("A888", "X888", "565", "X555",
// "unknown") and selects its colour packing.
const char* ChooseBackBufferFormat(uint32_t format);
// The main loop's pending display changes (after the message pump). A
// full-screen mode that the display refuses when it is set goes back to the
// mode or window shown before, with the message "The display can't show
// that mode".
void ApplyPendingDisplayChanges();
// Confines the mouse to the window or screen when the "Screen Flags " bit
// of the current window mode is set (0x100 in a window, 0x200 in full
// screen), else frees it; MouseClipped tells which.
void ApplyMouseClip();
extern bool MouseClipped;

// Once a frame while the device-error flag is set: a device check at most
// once a second, then up to 10 attempts to make the engine again with
// waits of 1, 2 and 4 seconds; the program ends after 20 failed checks or
// 10 failed attempts.
void RecoverD3DDevice();
// The recovery's counters (tests).
int RecoveryFailedChecks();
void ResetDisplayState();

// Every screen's device objects, released before and made again after the
// engine is made anew.
void ReleaseDeviceResources();
void RestoreDeviceResources();
