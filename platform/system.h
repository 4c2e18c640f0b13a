#pragma once
// Process-wide odds and ends.

namespace plat {

// Puts the floating-point unit back into its default state (round to
// nearest, exceptions masked). Called at fixed points of the simulation so
// that nothing left behind by other code changes its results.
void ResetFloatingPoint();

// The process exit code: the first request wins, later ones are ignored.
void RequestExitCode(int code);
bool ExitCodeRequested();
int RequestedExitCode();
void ResetExitCodeForTest();

// A message box for a person at the machine. There is no desktop here, so
// the text goes to standard error (and the call returns at once).
void MessageBox(const char* title, const char* text);

}  // namespace plat
