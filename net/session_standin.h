#pragma once
// The session as the packet flow sees it until the session tables, the
// per-frame network update, the receive checks and the control and game
// packet handlers are built; they replace this file. It holds the session's
// connection records with the few fields the flow reads and writes, the
// session flags, and the handlers that the flow calls, each with a plain
// behaviour and a hook that tests may set.
#include <cstdint>

constexpr int SESSION_CONNECTIONS = 48;
constexpr int SESSION_NAME_BYTES = 24;

// Leave reasons that the flow gives.
constexpr uint8_t LEAVE_KICKED = 3;
constexpr uint8_t LEAVE_BAD_PACKET = 9;

struct ConnInfo {
    uint8_t ucid;                 // 0 = the host
    uint8_t leaveReason;          // 0 none yet
    uint8_t messagesRefused;      // 1 once a bad message came from it
    uint8_t lag;                  // the encoded lag byte
    uint16_t measuredDifference;  // own net time minus its last bundle's stamp
    uint16_t echoReceived;        // the echo of its last bundle
    uint8_t answerAwaited;        // a bundle went to it and none came back yet
    uint8_t spare;
    uint16_t sendTime;              // net time of that send
    char name[SESSION_NAME_BYTES];  // display name
};

struct SessionStandInState {
    int32_t connectionCount;  // the host included (index 0)
    ConnInfo connections[SESSION_CONNECTIONS];
    bool multiplayer;  // a multiplayer session runs
    uint8_t sessionEndRequest;
    bool mprRecording;
    bool mprPlayback;   // a multiplayer replay plays
    bool replay;        // the session is a replay
    bool sprRecording;  // a single-player replay is recorded
    bool started;       // the session start time is set
    uint32_t startMs;
    int32_t stepLead;        // 50 once a guest has joined
    int32_t processedSteps;  // flow steps played
    bool relayDone;          // a bundle was relayed this frame
    int32_t leftHost;        // calls of LeaveHost
    int32_t frameUpdates;    // calls of NetFrameUpdate

    // Hooks; null gives the plain behaviour noted at each handler.
    int (*onGamePacket)(ConnInfo* sender, int index, const uint8_t* packet, int length);
    void (*onControlPacket)(const uint8_t* packet, int connection, int length);
    void (*onNewUserFrame)(int connection, int length, const uint8_t* payload);
    void (*onPositionFrame)(int connection, int length, const uint8_t* payload);
    void (*onCatchUp)(const uint8_t* frame, int length);
    void (*onMprEntry)(int32_t step, int index, int length, const uint8_t* bytes);
    void (*onSprPacket)(const uint8_t* packet, int length, int flag);
};
extern SessionStandInState Session;

// Every field back to no session (hooks kept).
void ResetSessionStandIn();

// The game packet handler (net/gamepackets.h) calls onGamePacket, when set,
// in place of its own handling once a packet passed its check.
// Plain: nothing.
void OnControlPacket(const uint8_t* packet, int connection, int length);
void OnNewUserFrame(int connection, int length, const uint8_t* payload);
void OnPositionFrame(int connection, int length, const uint8_t* payload);
// Gives a guest's record the leave reason (the host's own is not touched)
// and reports " name^1 : text" (beginning with the character 155).
void KickForBadPacket(ConnInfo* sender, int leaveReason, const char* text);
// A guest's timing on each bundle of its host (plain: nothing).
void GuestBundleTiming(uint16_t hostStamp);
// The guest leaves its host (plain: counted).
void LeaveHost();
// The per-frame network update of a multiplayer session (plain: counted,
// and the outgoing bundle is sent, as once in every frame).
void NetFrameUpdate();
// A frame for the guest being admitted while it receives its initial state.
void AppendCatchUp(const uint8_t* frame, int length);
// Recording: a flow entry of a multiplayer replay, a single-player packet.
void MprWriteFlowEntry(int32_t step, int index, int length, const uint8_t* bytes);
void SprWriteGamePacket(const uint8_t* packet, int length, int flag);
