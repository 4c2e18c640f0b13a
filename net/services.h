#pragma once
// What the multiplayer code uses of the subsystems above it (remote
// control). Declared here, defined by the subsystem that owns each service.
#include <cstdint>

// ---- Remote control (Dexlink): the session's own notices ---------------------
// A short notice of the session to the programs: a DL_TINY subtype, or
// DEXLINK_TINY_MULTIPLAYER_ON for the multiplayer state packet of a session
// begun (a guest also reports its host and the host's car).
constexpr int DEXLINK_TINY_ACTION_CLEARED = 5;
constexpr int DEXLINK_TINY_MULTIPLAYER_OFF = 9;
constexpr int DEXLINK_TINY_RACE_CLEARED = 12;
constexpr int DEXLINK_TINY_MULTIPLAYER_ON = 100;
void DexlinkTiny(int subtype);
// A button control packet (42, 45, 46 or 47) of a connection, already in
// its Dexlink form (size first) with the sender's UCID written in.
void DexlinkExternalButton(const uint8_t* record, int length);
// A guest's interface state (its control packets 16..22) reached the host.
void DexlinkViewState(int ucid, int kind, int a, int b);
// A guest's layout editor selection (count records of 8 bytes) to the
// host's program in the slot that asked for it with reqI, as a PMO_TTC_SEL
// list under the guest's UCID.
void DexlinkSendAXM(int count, const uint8_t* records, int reqI, int ucid, int slot);
// A program on this side follows the layout editor's selection; a changed
// selection goes to it.
bool DexlinkWatchesSelection();
void DexlinkSelectionChanged(const uint8_t* records, int count);
// A guest asks the host to join the race: the request's player description
// (64 bytes, the player id it is to get at byte 37) goes to the programs
// that decide join requests.
void DexlinkJoinRequest(int connection, const uint8_t* desc64);
// A guest's command line that the host's interpreter marked for the
// programs, with the interpreter's result (0 not a host command, 1 done, 2
// failed).
void DexlinkGuestCommandText(int connection, const char* line, int result);

// ---- Remote control (Dexlink) -----------------------------------------------
// Remote-control programs are told of a game packet as it is played (the
// sender's connection index is GamePacketSender, net/gamepackets.h).
void DexlinkGamePacket(const uint8_t* packet, int length);
// A guest's "/i" text (the host command "i") to the programs: the
// sender's UCID, its first human player's id or 0.
void DexlinkSendGuestText(int ucid, int playerId, const char* text);
// A connection joined the session (the host also tells of its record);
// a connection left with a reason (10 and above sent as 0).
void DexlinkConnectionAdded(int connection, bool withRecord);
void DexlinkConnectionLeft(uint8_t ucid, uint8_t reason, int connectionsLeft);
// The command prefixes of the 8 Dexlink connections into out; false when
// none is set.
bool DexlinkCommandPrefixes(uint8_t out[8]);
// A remote-control program asked to decide join requests.
bool DexlinkDecidesJoins();
// A player of the race took its car information (the new-player report).
void DexlinkPlayerJoined(int slotIndex);

// ---- The layout editor (editors/layouteditor_services.cpp) --------------------------
// The editor's selection: records (8 bytes each) into out, count result (0
// when the editor is closed); a selection received from the host (at most
// 30 records are read).
int LayoutEditorSelection(uint8_t* out, int capacity);
void LayoutEditorSetSelection(int count, int flags, const uint8_t* records);
// The editor's two bytes of the view report (left as they were while no
// editor is open or its panel is hidden).
void LayoutEditorStatus(uint8_t* state, uint8_t* model);
