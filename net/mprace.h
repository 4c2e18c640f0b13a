#pragma once
// Multiplayer race control: how the local user, the screens and the host
// take part in a race of the session. Requests never change the race
// themselves: they queue game messages or send control packets that every
// side then plays. Also the session predicates other code asks, the host's
// system messages, the votes and readiness sent to everyone, the grid
// order of the next race and the short texts that describe a session.
#include <cstdint>

struct PlayerSlot;

// ---- Predicates -------------------------------------------------------------------
bool IsMultiplayerHost();
bool IsLiveAuthority();
bool IsLocalAdmin();
bool IsLiveMultiplayerGuest();
bool AllGuestsLoadedTrack();
bool IsChangingTrack();
bool IsSessionTrackDifferent();
// A car stands within 6 m of the layout's own start position.
bool IsStartBlocked();
bool IsNameUsedByOtherConnection(const char* name, int connection);

// ---- Requests (1 done, 0 refused or nothing to do) ---------------------------------
// A guest's end race, restart and qualify requests share one time stamp: one
// less than 4000 ms after the last accepted one is dropped.
constexpr uint32_t RACE_REQUEST_GAP_MS = 4000;
int RequestEndRace();
int RequestRestart();
int RequestQualify();
int RequestSpectate();
int RequestPits();
int JoinRace();
int JoinRaceWithAI();
// 1 (refused, with its message) when no driver may be added now.
int CanAddDriver();
int SendJoinRequest(uint8_t playerId);
int SendAIJoinRequest();
// The 96-byte MP_JOIN_REQUEST of a player description and the selected
// car's choice.
void BuildJoinRequest(uint8_t out[96], const uint8_t desc[64], const char* carName, const char* skin,
                      const uint8_t setup[120]);
// 1 when the selected car is kept; 0 when it was refused (the default car
// is selected then). ValidateSelectedCar (shell/services.h) runs it.
int CheckSelectedCar();
void SetSelectedCar(const char* name);
void UpdateTrackCarRestrictions();
bool IsCarAllowedOnTrack(int carIndex);
void SendLocalPlayerSettings(int flag);
void RequestPositionUpdates(int kind, bool quiet);
// A guest leaves the race and its host (0 on the authority side);
// LeaveMultiplayerGame (shell/services.h) runs it.
int LeaveGuestSession();

// ---- Messages to everyone ----------------------------------------------------------
void SendRaceAction(uint8_t action);
void QueueCountedPacket(const uint8_t* packet);
void RelayCountedPacket(int connection, const uint8_t* packet);
// The one MP_SYSTEM_MESSAGE: clears it with the sound byte (0 none, 1..4)
// and gives its 128 text bytes.
char* BeginSystemMessage(int sound);
int SystemMessageSize();  // (text length AND ~3) + 8
void SendSystemMessage();
void SendSystemMessageTo(int connection);
void SendSessionVotes();
void SendGridOrder();

// ---- Texts --------------------------------------------------------------------------
const char* TrackVariantLetter(int variant);
const char* TrackVariantText(int variant);
void FormatRequestCode(char* out, int size, const uint8_t* trackPacket);
void FormatRaceLength(char* out, int size, int lapsByte);
void FormatQualifyLength(char* out, int size, int minutes);
const char* FormatWind(int wind);
// "%s (%d)" with the seconds left of the 12 s after the start of racing
// while joining is blocked; false when it is not.
bool FormatJoinBlockedCountdown(char* out, int size, const char* text);
void BuildTrackPacket(uint8_t out[36]);
void SetConnControlLabel(int slotIndex);
