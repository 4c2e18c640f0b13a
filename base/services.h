#pragma once
// What the base services use of the subsystems above them. Declared here,
// defined by the subsystem that owns each service (the program shell for the
// message functions), so that base never includes a higher header.

struct ScreenProcess;  // the head of every screen and dialog (program shell)

// Shows text as a message dialog over screen (when a screen is given and it
// has no modal child), otherwise as a system message line in the error
// colour.
void ShowMessage(ScreenProcess* screen, const char* text);
// Shows "%s %s" of the two texts as ShowMessage does.
void ShowMessage2(ScreenProcess* screen, const char* text, const char* second);

#include <cstdint>

// The race clock's hour and minute as the clock drawing keeps them (scene).
void GetRaceClockHourMinute(uint16_t* hour, uint16_t* minute);
