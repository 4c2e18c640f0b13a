// The program clocks as the game view's keys see them.
#include "race/services.h"
#include "shell/mainloop.h"
#include "shell/process.h"

uint32_t ProgramTimeNow() { return ProgramTimeMs; }
float GetSimSpeedFactor() { return SimSpeedFactor; }
void SetSimSpeedFactor(float factor) { SimSpeedFactor = factor; }

// The host is closing its session: the race steps stop.
bool IsHostClosing() { return HostClosing != 0; }
