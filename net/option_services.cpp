// What the options file needs of the multiplayer code. This stands until the
// session's own track handling is linked in (weak, so its definition wins).
#include "base/services.h"

__attribute__((weak)) void ResetSessionTrack() {}
