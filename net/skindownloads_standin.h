#pragma once
// Stand-in, replaced by the HTTP skin downloads of the multiplayer code: the
// download queue as a plain list under a lock; nothing is downloaded.
#include "screens/services.h"

// Empties the queue (tests).
void ClearSkinDownloadsStandIn();
