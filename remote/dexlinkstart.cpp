#include "remote/dexlinkstart.h"

#include "base/services.h"
#include "base/text.h"

namespace {
char g_port[8] = "";
}

// Stand-in part, replaced by the Dexlink connection module (remote/) with
// its sockets: until then the port is only remembered.
void Dexlink::Init(const char* portText) { SafeCopy(g_port, portText ? portText : "", sizeof g_port); }

const char* DexlinkStartedPort() { return g_port; }
