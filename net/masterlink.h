#pragma once
// The host's master link during a session: while the host reports to the
// master server (use_master set, the link up, not closed by the user) it
// tells the server its details, its race status and who joined and left,
// keeps the link alive and reads the server's announcements (guests that
// want to join, guests to kick, messages, race settings). A lost link is
// registered again in the background on a growing schedule; the session
// never ends for it.
#include <cstdint>

// True in a live multiplayer session on the host (not a replay) with the
// master link up, no registration running and reporting not closed by the
// user.
bool IsReportingToMaster();
// The user closed the link (the host options' "connect" button) or opened
// it again.
void SetMasterLinkClosedByUser(bool closed);

// A master packet of the type with the connection's master id.
void ReportToMaster(int connection, int type);
// "HIP" when the details differ from the last sent (then "HRS" when due).
void ReportHostDetails();
// "HIP" and "HRS" as the registration thread sends them after acceptance:
// without the reporting check, on the link the thread holds.
void SendHostDetails();
// "HRS" while a race state is set; unforced only when it changed.
void ReportRaceStatus(bool forced);
void ReportRaceCleared(uint8_t byte);
void ReportJoinedOnline(uint32_t masterId);
void ReportJoined(uint32_t masterId, const char* userName);
void ReportLeftOnline(uint32_t masterId);

// Every frame on a host with use_master: the link read and kept alive, the
// online reports, the reconnection when it is down.
void PollMasterLink();
// The handler of PollMaster during a session.
void OnMasterSessionPacket(int context, int length, const uint8_t* packet);
// The upkeep state back to its start (the registration thread, before its
// first details).
void ResetMasterLinkUpkeep();
void ScheduleMasterReconnect(uint32_t delayMs);
void ResetMasterReconnect();

// The upkeep's state, for the host's window and tests.
struct MasterLinkUpkeep {
    uint32_t quietMs;         // since the last master traffic
    bool keepAliveSent;
    uint32_t reconnectAtMs;   // ProgramTimeMs of the next reconnection
    int32_t attempts;
    uint8_t lastDetails[20];
    uint8_t lastStatus[3];
    bool statusDue;
    bool closedByUser;
};
extern MasterLinkUpkeep MasterUpkeep;
// The details "HIP" would carry now, and "HRS" bytes 4..6.
void BuildHostDetails(uint8_t* out20);
void BuildRaceStatus(uint8_t* out3);
