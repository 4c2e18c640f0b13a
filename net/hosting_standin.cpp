// Stand-in, replaced section by section by the join link hand-over and
// the confirmation help screen; see
// net/hosting_standin.h.
#include "net/hosting_standin.h"

#include <cstring>

#include "base/colour.h"
#include "base/services.h"
#include "base/text.h"
#include "net/master.h"

HostingCallRecord HostingCalls;

void ResetHostingCalls() { HostingCalls = HostingCallRecord{}; }

// ---- Joining ----
bool TakeLinkJoin() {
    const bool waiting = HostingCalls.linkJoinWaiting;
    HostingCalls.linkJoinWaiting = false;
    return waiting;
}

// ---- The confirmation help screen ----
ScreenProcess* OpenConfirmHelp(ScreenProcess*, const char*, const char* topic) {
    ++HostingCalls.confirmsOpened;
    SafeCopy(HostingCalls.lastConfirmTopic, topic ? topic : "", sizeof HostingCalls.lastConfirmTopic);
    return nullptr;
}
bool ConfirmHelpAccepted() { return HostingCalls.confirmAccepted; }
