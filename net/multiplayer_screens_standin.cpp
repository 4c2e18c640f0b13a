// Stand-in, replaced by the multiplayer menu and host screens (net/): until
// they are built the entry screen's "Multiplayer" says so (a host or a join
// from the command line opens through the session screen).
#include "base/colour.h"
#include "base/services.h"
#include "shell/services.h"

ScreenProcess* CreateMultiplayerScreen(ScreenProcess*) {
    Msg("Multiplayer is not available in this version", InterfacePalette[PAL_ERROR]);
    return nullptr;
}
