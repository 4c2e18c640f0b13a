#pragma once
// The multiplayer session: one ConnInfo record per connection of the
// session (index 0 the host; on a guest, the host), the session's globals
// (counts, clocks, step counters, votes and the session action, race
// settings, sync checks) and the operations that reset and search them. A
// single-player race is a session of one connection. The race-length rules
// that the race setup and the race code share are here too.
//
// Socket-level records are ConnRecord (net/connections.h); a ConnRecord's
// connection number is the index of its ConnInfo.
#include <cstdint>

constexpr int SESSION_CONNECTIONS = 48;
constexpr int SESSION_NAME_BYTES = 24;
constexpr int SESSION_RECENT_IDS = 64;
constexpr int SESSION_DATA_BYTES = 56;
constexpr int SYNC_REPORT_BYTES = 20;
constexpr int VOTE_STATE_BYTES = 56;
constexpr int REPLAY_SKINS_MAX = 80;
constexpr int REPLAY_SKIN_NAME = 20;

// Leave reasons of a connection (and of MP_REMOVE_CONNECTION).
constexpr uint8_t LEAVE_NONE = 0;
constexpr uint8_t LEAVE_TIMED_OUT = 1;
constexpr uint8_t LEAVE_LOST = 2;
constexpr uint8_t LEAVE_KICKED = 3;
constexpr uint8_t LEAVE_BANNED = 4;
constexpr uint8_t LEAVE_OUT_OF_SYNC = 7;
constexpr uint8_t LEAVE_NEVER_IN_SYNC = 8;
constexpr uint8_t LEAVE_BAD_PACKET = 9;
constexpr uint8_t LEAVE_LEFT = 10;

// Session flags word ("MP Flags "): guests may vote (1), guests may change
// the track and race settings (2), mid-race join (32), a pit stop is
// required (64), car resets allowed (128).
constexpr uint32_t SESSION_FLAG_GUEST_VOTES = 1;
constexpr uint32_t SESSION_FLAG_GUEST_SETTINGS = 2;
constexpr uint32_t SESSION_FLAG_MID_RACE_JOIN = 32;
constexpr uint32_t SESSION_FLAG_PIT_STOP = 64;
constexpr uint32_t SESSION_FLAG_RESETS = 128;

// The session action a vote or the host asks for.
constexpr uint8_t ACTION_NONE = 0, ACTION_END = 1, ACTION_RESTART = 2, ACTION_QUALIFY = 3;

// Game modes (the race's GameMode): 1 the setup screen is in charge.
constexpr int32_t GAME_SETUP = 1;
// The replay format of a live session.
constexpr uint8_t REPLAY_FORMAT_LIVE = 20;

struct ConnInfo {
    uint8_t ucid;                 // 0 = the host
    uint8_t leaveReason;          // LEAVE_..., 0 none
    uint8_t leaveAnnounced;       // MP_REMOVE_CONNECTION was queued for it
    uint8_t messagesRefused;      // its game messages are no longer played
    uint8_t removeAtNextStep;     // the step boundary removes it (the reason, 10 for 0)
    uint8_t actionVoted;          // 0, or the session action (1..3) voted for
    uint8_t joinRequestPending;   // a join request waits for the decision
    uint8_t carSoundPermissions;  // bit 0: may use a siren
    uint8_t syncReportPending;    // a sync check was issued and its report has not come
    uint8_t kickVoteCast;         // voted in the running kick or ban vote
    uint8_t setupOffered;         // sent this side a car setup
    uint8_t ready;
    uint8_t trackLoaded;
    uint8_t admin;
    uint8_t setupSentShown;  // its "sent setup" notice was shown once
    uint8_t inSyncConfirmed;
    // The driver name block: 24-byte driver name and 8 further bytes (the
    // number plate), as MP_NEW_USER sends it.
    char playerName[SESSION_NAME_BYTES];
    uint8_t plate[8];
    char reportedSkins[2][20];    // car and helmet skin last reported to the master server
    const char* controlLabel;     // "W", "M", "Kn", "Ks"
    uint16_t measuredDifference;  // own net time minus the stamp of its last bundle
    uint16_t echoReceived;        // what it measured on our bundles
    uint8_t lag;                  // encoded round-trip lag
    uint8_t answerAwaited;        // a bundle went to it and none came back since
    uint8_t resyncCount;
    uint8_t spare;
    uint32_t masterId;
    uint32_t awaitedSince;  // net time of the send that set answerAwaited
    uint32_t onlineReportDeadline;
    char userName[SESSION_NAME_BYTES];
    uint8_t syncReport[SYNC_REPORT_BYTES];  // its last MP_SYNC_REPORT (the host's own in record 0)
    uint32_t pendingJoinDeadline;
    uint8_t pendingJoin[64];
    char selectedCar[32];
};

// The kick or ban vote in progress: the 56-byte MP_VOTE_STATE packet.
struct VoteState {
    uint8_t type;    // 37
    uint8_t action;  // 0 none, 1 kick, 2 ban
    uint8_t target;  // UCID voted against
    uint8_t counted;
    uint8_t needed;
    uint8_t lastVoter;  // UCID
    uint8_t reserved[2];
    char targetUser[24];
    char targetPlayer[24];
};
static_assert(sizeof(VoteState) == VOTE_STATE_BYTES);

struct ReplaySkinEntry {
    char name[REPLAY_SKIN_NAME];
};
struct ReplaySkinList {
    ReplaySkinEntry entries[REPLAY_SKINS_MAX];
    uint8_t found[REPLAY_SKINS_MAX];
    int32_t count;
};

struct SessionState {
    int32_t connectionCount;  // records in use, the host included
    int32_t localIndex;       // the own connection
    ConnInfo connections[SESSION_CONNECTIONS];
    // Clocks and steps.
    bool started;              // the session start is set
    uint32_t startMs;          // program time of the session start: net time counts from it
    int32_t processedSteps;    // flow steps played
    int32_t stepBase;          // the step at which the session began (replay time)
    int32_t stepLead;          // steps the host keeps ahead (0 after a reset, 50 running)
    uint32_t stepZeroNetTime;  // the flow step at which race step 0 ran
    // What runs.
    bool multiplayer;      // the in-multiplayer flag
    bool mprPlayback;      // a multiplayer replay plays
    bool replay;           // the session is a replay
    bool mprRecording;     // a multiplayer replay is recorded
    bool sprRecording;     // a single-player replay is recorded
    bool online;           // a host listed as online
    bool playerListDirty;  // the player list is to be drawn again
    bool relayDone;        // a bundle was relayed this frame
    uint8_t sessionEndRequest;
    uint8_t replayFormat;
    uint8_t practiceOnly;
    uint8_t spareFlags;
    // The session track and its change.
    char trackName[32];
    uint8_t configuration, variant, environment;
    uint8_t trackChangeState;  // 0, 1 started by the authority side, 2 waiting for the layout
    uint8_t trackLoading;
    uint8_t raceSettingsChanged;
    uint8_t raceSettingsSent;
    uint8_t spareTrack;
    // Race settings (MP_SESSION_STATE).
    int32_t raceState;  // the race state word: 0 none, 1 race, 2 qualifying
    uint8_t raceLaps;   // the laps byte
    uint8_t qualifyingMinutes;
    uint8_t wind;               // 0..2
    uint8_t packetRate;         // position packets per second, 3..12
    uint8_t playDelay;          // steps that playing stays behind, 0..100
    uint8_t startDelay;         // seconds
    uint8_t connectionOptions;  // bit 1: guests may send car positions over TCP
    uint8_t spareSettings;
    uint32_t carMask;       // allowed cars, one bit per catalogue car
    uint32_t sessionFlags;  // SESSION_FLAG_...
    uint16_t hostOptions;
    uint16_t spareOptions;
    uint8_t sessionData[SESSION_DATA_BYTES];  // handicaps: added kg and restriction % per car
    int32_t maxCars;                          // cars in the race (12 unless the host sets it)
    int32_t carsPerConnection;                // a guest's cars in the race (1)
    uint32_t networkMode;                     // bit 0: jump starts are not sent to the pits
    int32_t wrongWayAction;                   // the host's action against the wrong way (1 at start-up)
    int32_t restartMinimumSeconds;            // 60 at start-up
    int32_t restartEndSeconds;                // 30 at start-up
    // Votes and the session action.
    VoteState vote;
    int32_t voteTimeoutMs;
    uint8_t pendingAction;  // ACTION_...
    uint8_t actionFlag;     // a session action is pending (the race's or a vote's)
    uint8_t spareAction[2];
    int32_t actionCounter;
    // Recently allocated UCIDs and released player ids, newest first.
    uint8_t recentUcids[SESSION_RECENT_IDS];
    uint8_t recentPlayerIds[SESSION_RECENT_IDS];
    int32_t recentPlayerIdCount;
    uint8_t displayOrder[SESSION_CONNECTIONS];  // connections 1 .. count - 1 by name
    // The player order the game view applies at the next start.
    uint8_t pendingOrderCount;
    uint8_t pendingOrder[40];
    // Sync checks.
    uint32_t syncMark;            // no sync check (nor comparison) before this step
    uint32_t nextSyncCheck;       // the host's next check step
    uint32_t lastSyncCheck;       // step of the last check
    uint32_t noCheckBefore;       // 800 steps after the last removal
    uint8_t syncChecksHeld;       // the hold-back flag
    uint8_t syncChecksSuspended;  // a joining guest waits for its cars
    uint8_t ownReportBuilt;       // the host's own report of the last check is present
    uint8_t lastSyncVerdict;      // guest: 3 out of sync, 2 never in sync, 1 leaving
    uint8_t disconnectCause;      // guest: 1 left, 2 never in sync, 3 out of sync
    uint8_t commandPrefixes[8];   // guest: the host's Dexlink command prefixes
    uint32_t allowedCarMask;      // guest: from MP_ALLOWED_CARS
    // Timing notices and the start lights.
    uint8_t fastestLapPlayer;  // 0 none
    uint8_t fastestLapCandidate;
    uint32_t fastestLapStep;
    uint32_t startLightWords[2];
    uint16_t startRandom;
    // The local user's race requests.
    uint32_t lastRaceRequestMs;
    uint8_t raceRequestMade;
    uint8_t autoJoinArmed;
    uint8_t positionRouteRequest;  // 0 UDP, 1 TCP
    uint8_t masterReports;         // the host reports to the master server
    ReplaySkinList replaySkins;
    char joinedHost[32];
};
extern SessionState Session;

// Hooks that replace the handling of played game packets and of control
// packets (tools and tests that watch the flow); null: the real handlers.
struct PacketHooks {
    int (*onGamePacket)(ConnInfo* sender, int index, const uint8_t* packet, int length);
    void (*onControlPacket)(const uint8_t* packet, int connection, int length);
};
extern PacketHooks SessionHooks;

// ---- Reset and lifecycle --------------------------------------------------------
// Clears the session for count connections with the given local index: the
// vote and action state, step counters, the net clock (session start now),
// game mode 1, play delay 0, step lead 0, the bundle, the flow (capacity
// 2048), the sync-check counters, track change flags, the recent UCIDs, the
// display order and the whole ConnInfo table; ConnInfo 0 is admin. Race
// settings, car mask and session flags are kept.
void ResetSession(int count, int localIndex);
// Every session value back to its program start default (settings too),
// then ResetSession (1, 0) with the local driver name in ConnInfo 0; the
// program and race-step clocks at 0 and the game at normal speed.
void ResetLocalSession();
void FreeSessionBuffers();
// Entering (1) or leaving (0) the multiplayer state.
void SetMultiplayerState(bool on);
void CloseMultiplayerSession();
// A new empty race object and a local session; with sendJoin the local
// driver asks to join.
void StartLocalSession(bool sendJoin, bool announce);
// The race object's players and results go (for a new session).
void ClearRaceForNewSession();

// ---- Look-ups ---------------------------------------------------------------------
int SessionConnCount();  // 1..48
ConnInfo* FindConnInfoByUCID(uint8_t ucid);
int FindConnIndexByUCID(uint8_t ucid);    // among 1 .. count - 1, else 0
int FindConnIndexOfUCID(uint8_t ucid);    // among 0 .. count - 1, else -1
ConnInfo* FindGuestByUCID(uint8_t ucid);  // among 1 .. count - 1
int FindConnByUserName(const char* name);
int FindConnByUniqueUserName(const char* name);
int FindConnByName(const char* name);
bool IsLocalConnection(int index);
void PlayLocalSound(int index, int sound);
// "HOST" for UCID 0; else the user name; else the driver name; else "?".
const char* DisplayName(const ConnInfo* ci);
void SortConnectionsByName();
int CountPlayersOfConnection(int index);
void ShowHandicaps();
void AddReplaySkin(const char* carCode, const char* skin);
void ClearReplaySkins();
void ResetReplaySkinFlags();
// Skins of the list that are missing here (they stay listed).
int CheckReplaySkins();

// ---- Race length --------------------------------------------------------------------
// The laps byte: 0 practice, 1..100 laps, 101..190 (v - 90) x 10 laps,
// 191..238 v - 190 hours, 239..255 neither.
int LapsFromLapsByte(int v);
int HoursFromLapsByte(int v);
int GetRaceLaps();
int GetRaceHours();
bool IsRaceNotPractice();
bool IsPitStopRequired();
bool IsRaceDistanceCovered(int laps, uint32_t time, int slotIndex);
bool CanQualify();
bool RaceHasLength();
// {minutes, seconds, hundredths, 0} of a time capped at one hour;
// {hours, minutes, seconds, hundredths, 0}.
void PackTimeMSH(uint8_t out[4], uint32_t hundredths);
void PackTimeHMSH(uint8_t out[5], uint32_t hundredths);

// ---- Refusal messages ---------------------------------------------------------------
void ShowCannotQualify(const char* reason);
void ShowChangingTrack(const char* action, int index);
void ShowCarOnTrack(const char* action, int index);
int RefuseWhileChangingTrack(const char* action);

// ---- Votes and the session action -------------------------------------------------
int VotesNeeded();  // min((connections + 1) / 2, 8)
void ResetVote();
void CancelVote();
void CastKickVote();
void ShowVoteProgress();
void CompleteKickVote(int voterIndex);
bool AnySessionAction();
int CancelPendingActions();
void ClearSessionAction();
void SetSessionRules(uint32_t carMask, uint32_t sessionFlags);
// The next sync check waits 200 steps from now: every player, car and
// session change does this.
constexpr uint32_t SYNC_POSTPONE_STEPS = 200;
void SetStepMark200();
