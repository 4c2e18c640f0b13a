// The race values the car record reads that the race stand-in does not keep
// yet; the race session code replaces this file.
#include "car/services.h"

int32_t RaceStartLightSeconds() { return 0; }
