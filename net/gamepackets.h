#pragma once
// The one handler of the packet flow's game messages. Every side plays them
// at the same simulation step: a single player its own, the host its own and
// every guest's, a guest the host's and every other guest's, a multiplayer
// replay the recorded ones. So a change they make happens everywhere at once.
//
// Every field a packet carries is checked before anything changes: a packet
// that breaks a rule is refused (result 1) and changes nothing; the flow then
// applies its bad-sender rule. A packet about an unknown player, another
// connection's player or a car that does not exist is ignored (result 0).
#include <cstdint>

#include "net/session.h"

struct PlayerSlot;

// sender: the sender's connection record; index: its connection index (0 the
// host; a guest's own messages come back with its own index).
int OnGamePacket(ConnInfo* sender, int index, const uint8_t* packet, int length);
// The connection index of the game packet being played (the last one
// played once the handler returned), for the reports of what it changed.
extern int GamePacketSender;

// ---- Shared helpers of the handler (net/gamepackets.cpp) ------------------------
// The index of the connection with a UCID (0 the host, -1 none).
int ConnIndexOfUcid(uint8_t ucid);
// Shows the pattern with one text in the information colour.
void GameMessage(const char* pattern, const char* text);
// The local connection index, 48 (none) while a multiplayer replay plays.
int GameLocalIndex();
// Hundredths since the race began (0 without a race state).
int32_t GameRaceStep();
// The race step has reached the end of the start lights.
bool RacingStarted();
// The player named by id when it belongs to the sender; null otherwise.
PlayerSlot* OwnedPlayer(uint8_t playerId, int senderIndex, int* slotIndex);
// The sender may change race settings: its admin flag, or session flag 2.
bool SenderIsAdmin(int senderIndex);
// A player's car is put on the track at a 16.16 position with a heading
// (repaired first when asked), and counted as placed.
void PlaceCarOnTrack(PlayerSlot* slot, const int32_t position[3], float heading, bool repair);

// ---- Race control, results and penalties (net/gamepackets_race.cpp) ----------
// 1 refused, 0 played or ignored; -1 when the type is not one of these.
int OnRacePacket(ConnInfo* sender, int index, const uint8_t* packet, int length);
void LapAdjust(int senderIndex, const uint8_t* packet);
void OnSplitTime(int slotIndex, const uint8_t* packet);
void OnLapTime(int slotIndex, const uint8_t* packet);
void OnPenalty(int slotIndex, const uint8_t* packet);

// ---- Layouts (net/layout_packets.cpp) -----------------------------------------
// The world's layout packet handler (add, add with checks, remove, clear).
void WorldLayoutPacket(const uint8_t* packet, int length, int sender);
// A layout record (8 bytes) as a 16.16 position and a heading; false when
// it cannot be placed.
bool LayoutRecordToPlacement(const uint8_t* record, int32_t position[3], float* heading);
