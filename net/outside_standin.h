#pragma once
// Stand-in, replaced by the modules the session calls that are not built
// yet, each deleting its section: the setup and garage screens
// (screens/), a running host's reports on the
// master link (net/; the link itself is net/master.h), Dexlink's layout objects (remote/)
// and skin textures
// (scene/ skins) and the single-player replay's recording of
// game packets (race/). Each call is recorded in OutsideCalls so
// that tests can see it was made; the answers are the neutral ones.
#include <cstdint>

#include "net/services.h"

struct ConnRecord;

struct OutsideCallRecord {
    // Master server.
    int32_t masterReports;
    int32_t lastMasterReport;
    int32_t masterPackets;
    uint8_t lastMasterPacket[16];
    int32_t lastMasterPacketType;
    int32_t masterFrames;
    uint8_t lastMasterFrame[72];
    int32_t lastMasterFrameLength;
    // Skins.
    int32_t skinRequests;
    // The single-player replay.
    int32_t sprPackets;
};
extern OutsideCallRecord OutsideCalls;
void ResetOutsideCalls();

// ---- Setup and garage screens ----
// The setup screen's (screens/setupscreen.cpp): the race starts once every
// connection with a driver is ready; the setup screen opens the garage and
// loads the session track.
void StartRaceWhenAllReady();
// The garage's answers to a join (screens/garage.cpp) and the setup
// screen's opening of the garage.
void GarageOnHostReply();
void GarageEndJoinWait();
void SetupOpenGarage();
// The setup screen loads the session track.
void SyncSessionTrack();

// ---- Master server ----
constexpr int MASTER_REPORT_ONLINE = 2;
constexpr int MASTER_REPORT_RACE_CLEARED = 20;
constexpr int MASTER_REPORT_REFUSED = 21;
constexpr int MASTER_REPORT_LEFT = 22;
// The master server gets a report of a type for a connection.
void ReportToMaster(int type, int connection);
// A master packet of a type with its data bytes.
void SendMasterPacket(int type, const uint8_t* data, int length);
// A frame of the host's own on the master link ("UMP" user texts, "HUF"
// host flags).
void SendMasterFramed(const uint8_t* data, int length);
// The ticket the master server gave this host (0 none).
uint32_t MasterTicket();

// ---- Layout objects over Dexlink (with the layout editor) ----
// A layout selection the host received, to its programs.
void DexlinkSendAXM(int count, const uint8_t* records, int flags, int ucid, int action);

