// What the front-end screens read and ask of the session (screens/services.h)
// beyond the session's own operations: the connections' readiness, the
// session track and race settings as the setup screen shows them, and the
// single-player session's clock re-base.
#include <cstring>

#include "base/options.h"
#include "base/text.h"
#include "net/flow.h"
#include "net/session.h"
#include "screens/services.h"

uint8_t& SessionEndState = Session.sessionEndRequest;

int LocalConnIndex() { return Session.localIndex; }
bool ConnectionReady(int index) {
    return index >= 0 && index < Session.connectionCount && Session.connections[index].ready != 0;
}
void ClearConnectionsReady() {
    for (ConnInfo& c : Session.connections) c.ready = 0;
}
bool BundleHasMessages() { return BundleMessageCount() > 0; }
bool InMultiplayerSession() { return Session.multiplayer; }

bool GetSessionTrack(char* name, int nameSize, int* configuration, int* variant, int* environment) {
    if (!Session.trackName[0]) return false;
    SafeCopy(name, Session.trackName, nameSize);
    *configuration = Session.configuration;
    *variant = Session.variant;
    *environment = Session.environment;
    return true;
}

int SessionLapsByte() { return Session.raceLaps; }
int SessionQualifyingMinutes() { return Session.qualifyingMinutes; }
int SessionWind() { return Session.wind; }
void SetSessionRaceSettings(int lapsByte, int qualifyingMinutes, int wind) {
    Session.raceLaps = uint8_t(lapsByte);
    Session.qualifyingMinutes = uint8_t(qualifyingMinutes);
    Session.wind = uint8_t(wind);
}

const char* LocalDriverName() {
    const char* own = Session.connections[Session.localIndex].playerName;
    return own[0] ? own : Options.plyName;
}

void RebaseSessionSteps(uint32_t steps) {
    if (steps > uint32_t(Session.processedSteps)) steps = uint32_t(Session.processedSteps);
    Session.processedSteps -= int32_t(steps);
    Flow.steps -= int32_t(steps);
    NetTime = 0;
}

bool GetConnectionView(int index, ConnectionView* out) {
    if (index < 0 || index >= Session.connectionCount || !out) return false;
    const ConnInfo& c = Session.connections[index];
    *out = ConnectionView{};
    out->ucid = c.ucid;
    out->ready = c.ready;
    out->admin = c.admin;
    out->voted = c.actionVoted;
    out->setupOffered = c.setupOffered;
    out->lag = c.lag;
    SafeCopy(out->driverName, c.playerName, sizeof out->driverName);
    SafeCopy(out->userName, c.userName, sizeof out->userName);
    out->controlLabel = c.controlLabel ? c.controlLabel : "";
    return true;
}

int ConnectionAtRow(int row) {
    if (row <= 0) return 0;
    const int index = Session.displayOrder[row - 1];
    return index >= Session.connectionCount ? 0 : index;
}

int PositionUpdateKind() { return Session.positionRouteRequest; }
