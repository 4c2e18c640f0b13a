// Race settings that the command line sets.
#include "base/services.h"

uint8_t RaceLengthByte = 0;
int32_t QualifyingMinutes = 0;
int32_t WindStrength = 0;
char HotLapCheckReplay[48] = "";
