#pragma once
// The Driver tab's services to others.
#include <cstdint>

// The text of a gearbox category and the profile's auto clutch field it
// uses (none for a paddle shift gearbox, whose clutch is always automatic);
// category 1 is an H-pattern gearbox, worked by a shifter or sequentially.
const char* GearboxText(int category, bool shifter, uint8_t** clutch);
// True while a Driver tab is open whose helmet texture has that name (the
// texture purge keeps it).
bool DriverTabHelmetIs(const char* textureName);
