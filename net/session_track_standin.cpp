// Stand-in, replaced by the session track handling of the multiplayer
// session module (net/, with the track table it validates against). Until
// that is built there is no session track to reset.
#include "base/services.h"

void ResetSessionTrack() {}
