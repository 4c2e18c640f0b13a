// Stand-in, replaced by the multiplayer menu and host screens (net/, the
// multiplayer screens and joining): until they are built the entry
// screen's "Multiplayer" says so, and a host restart has no guests to
// disconnect.
#include "base/colour.h"
#include "base/services.h"
#include "shell/services.h"

ScreenProcess* CreateMultiplayerScreen(ScreenProcess*) {
    Msg("Multiplayer is not available in this version", InterfacePalette[PAL_ERROR]);
    return nullptr;
}

void DisconnectAllGuests() {}
