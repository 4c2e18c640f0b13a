#pragma once
// The session values that the game packets read and change, until the
// session tables are built (they replace this file and
// net/gamesession_standin.cpp): the session track, the race settings, the
// per-connection flags of the game (admin, ready, votes, names, selected car,
// sync reports), and the outside calls that the game packets make into the
// screens, the car record, the master server and the remote-control link,
// each recorded in GameCalls so that tests can see that it was made.
#include <cstdint>

#include "net/session_standin.h"
#include "race/gameview.h"

// Game modes: no race (the setup screen is in charge), a live race
// (GAME_LIVE), a replay (GAME_REPLAY) as the game view numbers them.
constexpr uint8_t GAME_SETUP = 1;

// The replay format of a live session.
constexpr uint8_t REPLAY_FORMAT_LIVE = 20;

// The sync report built at a sync check point: the host's value, the step
// and the race's check of every car.
struct SyncReport {
    uint32_t hostValue;
    uint32_t step;
    uint32_t raceCheck;
    uint8_t valid;
    uint8_t pad[3];
};
static_assert(sizeof(SyncReport) == 16);

struct GameConnState {
    uint8_t admin;  // may change race settings and the grid
    uint8_t ready;
    uint8_t actionVoted;      // 0, or the kind 1..3 voted for
    uint8_t sirenPermission;  // bit 0: may use a siren
    uint8_t joinRequest;      // a join request is pending
    uint8_t setupSentShown;   // its "sent setup" message was shown once
    uint8_t left;             // marked as left (the leave reason is in ConnInfo)
    uint8_t pad;
    char playerName[32];
    uint8_t plate[8];
    char selectedCar[32];
    SyncReport sync;  // its own report of the last check point
};

struct GameSessionState {
    uint8_t gameMode;      // GAME_SETUP .. GAME_REPLAY
    uint8_t replayFormat;  // REPLAY_FORMAT_LIVE, or an older replay's
    uint8_t localIndex;    // own connection index (0 host or single player)
    uint8_t practiceOnly;
    char trackName[32];
    uint8_t configuration, variant, environment;
    uint8_t trackChangeState;  // 0, 1 started by the authority side, 2 waiting for the layout
    uint8_t trackLoading;
    uint8_t raceLaps;  // the race length byte
    uint8_t qualifyingMinutes;
    uint8_t wind;        // 0..2
    uint8_t playDelay;   // 0..100
    uint8_t packetRate;  // 3..12
    uint16_t hostOptions;
    uint32_t carMask;
    uint8_t handicaps[56];  // 20 pairs of mass (kg) and restriction (%), then 16 kept bytes
    uint8_t pendingAction;
    uint8_t raceSettingsChanged;
    uint8_t pendingOrderCount;
    uint8_t pendingOrder[40];
    int32_t actionCounter;
    int32_t restartMinimumSeconds;  // 60 at start-up
    int32_t restartEndSeconds;      // 30 at start-up
    uint32_t syncMark;              // the next sync check is not before this step
    bool masterReports;             // the host reports to the master server
    bool netDebug;                  // network debug messages are on
    SyncReport hostSync;            // the host's own report (on the host)
    uint8_t fastestLapPlayer;       // 0 none: the player whose fastest lap is announced
    uint8_t fastestLapCandidate;    // a new best lap waiting to be confirmed
    uint32_t fastestLapStep;        // the processed step of the announcement
    uint32_t startLightWords[2];    // the start-light timing of the host
    uint16_t startRandom;
    GameConnState conns[SESSION_CONNECTIONS];
};
extern GameSessionState GameSession;

// Back to a fresh session: setup state, live format, 4 packets per second,
// every car allowed, the restart times of start-up.
void ResetGameSession();

// What the game packets asked of the modules above and beside them.
struct GameCallRecord {
    int32_t startRaceWhenAllReady;
    int32_t garageHostReplies;
    int32_t garageOpened;
    int32_t masterReports;
    int32_t lastMasterReport;
    int32_t notRecordingNotices;
    int32_t syncReportsSent;  // guest: MP_SYNC_REPORT control packets to the host
    int32_t syncMismatches;   // host: guests whose report differed
    int32_t trackLoads;
    int32_t connectionsAdded;
    int32_t layoutPackets;
    int32_t validateSelectedCar;
    int32_t carInfoResent;
    int32_t hostTexts;
    int32_t lastHostText;
};
extern GameCallRecord GameCalls;

// The setup screen: the race starts once every connection with a driver is
// ready; the garage gets the host's answer to a join; the garage opens.
void StartRaceWhenAllReady();
void GarageOnHostReply();
void SetupOpenGarage();
// The master server gets a report of a type for a connection.
void ReportToMaster(int type, int connection);
// Remote-control programs are told of a played game packet (the remote
// control module; the packet being played came from GamePacketSender).
void DexlinkGamePacket(const uint8_t* packet, int length);
// The single-player replay being recorded is closed with its notice.
void ShowNotRecordingNotice();
// A guest sends its sync report to the host (control packet).
void SendSyncReportToHost(const SyncReport& report);
// The setup screen loads the session track.
void SyncSessionTrack();
// A new connection enters the session.
void OnConnectionAdded(const uint8_t* packet, int length);
// The world's layout packet handler (add, add with checks, remove, clear;
// net/layout_packets.cpp).
void WorldLayoutPacket(const uint8_t* packet, int length, int sender);
// The selected car is checked against the allowed cars again.
void ValidateSelectedCar();
// The host sends a guest a numbered host text.
void SendHostText(int connection, int number);
// A layout record (8 bytes) as a 16.16 position and a heading; false when
// it cannot be placed (net/layout_packets.cpp).
bool LayoutRecordToPlacement(const uint8_t* record, int32_t position[3], float* heading);
