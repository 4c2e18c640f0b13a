// Stand-in, replaced by the track site table (shell/, with the track codes
// of the command line and the multiplayer track packets). Until it is
// built no code names a track.
#include "base/services.h"

int ParseTrackCode(const char*, int*, int*) { return -1; }
