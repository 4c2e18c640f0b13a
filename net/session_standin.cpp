// Stand-in for the session tables and the packet handlers (replaced by
// them once built); see net/session_standin.h.
#include "net/session_standin.h"

#include <cstdio>
#include <cstring>

#include "net/connections.h"
#include "net/flow.h"
#include "net/packetcheck.h"
#include "race/mpreplay.h"

SessionStandInState Session;

void ResetSessionStandIn() {
    SessionStandInState kept = Session;
    std::memset(static_cast<void*>(&Session), 0, sizeof Session);
    Session.onGamePacket = kept.onGamePacket;
    Session.onControlPacket = kept.onControlPacket;
    Session.onNewUserFrame = kept.onNewUserFrame;
    Session.onPositionFrame = kept.onPositionFrame;
    Session.onCatchUp = kept.onCatchUp;
    Session.onMprEntry = kept.onMprEntry;
    Session.onSprPacket = kept.onSprPacket;
    Session.connectionCount = 1;
}

void OnControlPacket(const uint8_t* packet, int connection, int length) {
    if (Session.onControlPacket) Session.onControlPacket(packet, connection, length);
}

void OnNewUserFrame(int connection, int length, const uint8_t* payload) {
    if (Session.onNewUserFrame) Session.onNewUserFrame(connection, length, payload);
}

void OnPositionFrame(int connection, int length, const uint8_t* payload) {
    if (Session.onPositionFrame) Session.onPositionFrame(connection, length, payload);
}

void KickForBadPacket(ConnInfo* sender, int leaveReason, const char* text) {
    if (!sender) return;
    if (sender != &Session.connections[0]) sender->leaveReason = static_cast<uint8_t>(leaveReason);
    char line[128];
    std::snprintf(line, sizeof line, "\x9b%.23s^1 : %s", sender->name, text ? text : "");
    NetReport(line);
}

void GuestBundleTiming(uint16_t) {}

void LeaveHost() { ++Session.leftHost; }

void NetFrameUpdate() {
    ++Session.frameUpdates;
    FlushOutgoingBundle();
}

void AppendCatchUp(const uint8_t* frame, int length) {
    if (Session.onCatchUp) Session.onCatchUp(frame, length);
}

void MprWriteFlowEntry(int32_t step, int index, int length, const uint8_t* bytes) {
    MprRecordMessageList(uint32_t(step), index, bytes, length);
    if (Session.onMprEntry) Session.onMprEntry(step, index, length, bytes);
}

void SprWriteGamePacket(const uint8_t* packet, int length, int flag) {
    if (Session.onSprPacket) Session.onSprPacket(packet, length, flag);
}
