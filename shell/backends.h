#pragma once
// Which back-ends the program runs on. The real ones (a window, OpenGL
// drawing, SDL controllers with force feedback, SDL sound) when graphics are
// on and a display opens; headless ones for a dedicated host without
// graphics ("/dedicated=nogfx", "/dedicated=invisible"), the replay check
// ("/hlvc="), VKR_HEADLESS=1 in the environment, or when no display can be
// opened. The choice and its reason are written to the debug log. Nothing
// of the simulation depends on it.

// Chooses and installs the back-ends (after the command line and options
// are read, before the graphics engine starts).
void ChooseBackEnds();
// Releases what ChooseBackEnds installed (after the engine and sound are
// down); the headless defaults are in place again.
void ReleaseBackEnds();
// True when the real window and devices are in use.
bool RealBackEndsInUse();
// The reason of the last choice, as logged.
const char* BackEndChoiceText();

// Offscreen drawing without a window (EGL): installs the OpenGL back-end
// for the engine only, the rest staying headless; false (and why in the
// log) when it cannot be had.
bool UseOffscreenGraphics();
