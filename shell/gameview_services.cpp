// The program clocks as the game view's keys see them.
#include "race/services.h"
#include "shell/mainloop.h"

uint32_t ProgramTimeNow() { return ProgramTimeMs; }
float GetSimSpeedFactor() { return SimSpeedFactor; }
void SetSimSpeedFactor(float factor) { SimSpeedFactor = factor; }
