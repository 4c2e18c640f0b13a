#include "remote/dexlinkstart.h"

#include "base/services.h"
#include "base/text.h"

namespace {
char g_port[8] = "";
}

// The link's sockets are not built yet: the port is only remembered.
void Dexlink::Init(const char* portText) { SafeCopy(g_port, portText ? portText : "", sizeof g_port); }

const char* DexlinkStartedPort() { return g_port; }
