// Stands in for the multiplayer connection table, which replaces this file:
// until it exists there are no connections, so no chat line has a sender.
#include "shell/services.h"

int ConnectionRecordsInUse() { return 0; }
const char* ConnectionName(int) { return ""; }
