#pragma once
// Car state packets: cars are simulated where they are driven. Each side
// packs the state of its own cars into the 68-byte compact car state when
// its resend delay has run out and sends it (a guest to its host, the host
// to every guest, over UDP or as frame kind 3 over TCP); the receiving
// side hands it to the remote copy, which the game view steps through the
// car's remote stepping at the entry's step. The host relays its guests'
// entries, at most three per connection and frame.
#include <cstdint>

class Car;
struct ConnRecord;

constexpr int CAR_STATE_BYTES = 68;
constexpr int CAR_STATES_PER_DATAGRAM = 3;
constexpr int POSITION_RELAY_ENTRIES = 40;

// The packed direction of a vector: its unit vector (length at least 0.01)
// scaled by 2^31 - 2^22, the top 10 bits of x, y and z in bits 22..31,
// 12..21 and 2..11.
uint32_t PackDirection(float x, float y, float z);
// The compact state of a car: the car's own record with the net time, the
// player id, and the speeds and directions packed as the packet has them.
void PackCarState(const Car& car, uint8_t playerId, uint16_t netTime, uint8_t out[CAR_STATE_BYTES]);

// Once per frame of a multiplayer race: the local cars' states that are
// due go out.
void SendCarStatePackets();

// An entry for a remote car at a race step: stored in its player slot for
// the game view. sender: the connection it came from (-1 unchecked). The
// player's slot, or none when it was not taken.
struct PlayerSlot* ApplyPositionPacket(const uint8_t* entry, int32_t step, int sender, const char* tag);
// Host: an entry of a guest, applied and kept for the relay when it is
// younger than 0.5 s.
void QueuePositionForRelay(const uint8_t* entry, int connection);
// Host: the relay's share of this frame.
void RelayPositions();
// Reads the session's UDP socket once per frame. The host takes the UDP
// tests of guests being admitted, answers host queries and relays the
// entries of its guests; a guest takes the host's UDP reply and its
// entries, and keeps its UDP path open with an empty datagram every 2 s.
void PollHostUDP();
// One datagram on a guest.
void PollGuestDatagram(const uint8_t* data, int length);
// The host's relay list (for tests): entries waiting.
int PositionRelayCount();
void ClearPositionRelay();
