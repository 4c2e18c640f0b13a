// Stand-in, replaced section by section by the host's registration with
// the master server, the host list and the join screen, the game
// setup screen and the confirmation help screen; see
// net/hosting_standin.h.
#include "net/hosting_standin.h"

#include <cstring>

#include "base/colour.h"
#include "base/services.h"
#include "base/text.h"
#include "net/master.h"

HostingCallRecord HostingCalls;

void ResetHostingCalls() { HostingCalls = HostingCallRecord{}; }

namespace {
const Colour& ErrorColour() { return InterfacePalette[PAL_ERROR]; }
}  // namespace

// ---- Master server: the host's registration ----
bool RegistrationThreadRunning() { return HostingCalls.registrationRunning; }
bool StartHostRegistration() {
    ++HostingCalls.registrations;
    return !HostingCalls.threadRefused;
}
int HostRegistrationOutcome() {
    // Without a registration thread no master server is reached.
    if (HostingCalls.registrationOutcome) return HostingCalls.registrationOutcome;
    MasterError = MASTER_ERROR_NO_PORT;
    return -1;
}
void SetMasterLinkClosedByUser(bool closed) { HostingCalls.linkClosedByUser = closed; }
void ShowRegistrationError(ScreenProcess*) {
    ++HostingCalls.registrationErrorsShown;
    Msg("The master server refused the host", ErrorColour());
}

// ---- Host list and joining ----
ScreenProcess* OpenHostList(ScreenProcess*) {
    ++HostingCalls.hostListsOpened;
    return nullptr;
}
void ClearHostList() { ++HostingCalls.hostListsCleared; }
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
