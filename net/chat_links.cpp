// The command processor's chat lines on the session's links: a host's line
// goes to every guest and into the multiplayer replay being recorded, a
// guest's line to its host, which decides what it is (a host command or
// chat) and relays it.
#include "base/services.h"
#include "net/framing.h"
#include "net/session.h"
#include "race/mpreplay.h"
#include "shell/services.h"

void SendChatToAllConnections(const uint8_t* packet, int size) {
    if (Session.multiplayer && !Session.mprPlayback) SendToAllConnections(packet, size);
}

bool SendChatToHost(const uint8_t* packet, int size) {
    if (!Session.multiplayer || Session.mprPlayback || LocalIsServer) return false;
    SendToConnection(0, packet, size);
    return true;
}

void RecordChatInReplays(const uint8_t* packet, int size) {
    if (Session.mprRecording) MprRecordControlPacket(uint32_t(Session.processedSteps), 0, packet, size);
}
