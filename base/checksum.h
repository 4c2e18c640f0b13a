#pragma once
// Checksums, the block cipher and the flood limiter.
//
// Two cyclic redundancy checks over the polynomial 0x04C11DB7:
//  - the running check, MSB first: callers pick the start value and feed it
//    field by field (CrcAdd...); no inversion is applied on either end;
//  - the standard reflected CRC-32 of a text (CrcString), which names
//    downloaded skins.
// TEA enciphers blocks of two 32-bit words (as they lie in memory, little-
// endian) under a four-word key. FloodCheck refuses a connection source that
// tries too often.
#include <cstdint>

// The MSB-first table: entry i is i << 24 shifted left eight times, XORed with
// the polynomial whenever the bit shifted out was 1. Filled by InitCrcTable at
// start-up (it also holds the right values before that).
extern uint32_t CrcTable[256];
void InitCrcTable();

uint32_t CrcAddByte(uint32_t value, uint8_t byte);
uint32_t CrcAddShort(uint32_t value, uint16_t v);                 // low byte, then high byte
uint32_t CrcAddWord(uint32_t value, uint32_t v);                  // four bytes, lowest first
uint32_t CrcAddBytes(uint32_t value, const void* buffer, int n);  // n < 1: unchanged
// Each character is taken as a signed byte and widened with its sign before
// it is ORed in, so characters of 128 and above also set the upper 24 bits
// ahead of the XOR (texts of plain ASCII give the same as CrcAddBytes).
uint32_t CrcAddString(uint32_t value, const char* text);
// Check of a whole block: the register starts as the inverse of the first
// four bytes read big-endian, the rest goes through CrcAddByte, and the
// result is the inverse of the register. Blocks shorter than 4 bytes give 0.
uint32_t CrcBlock(const void* buffer, int n);
// The standard reflected CRC-32 (start 0xFFFFFFFF, final inversion) of the
// characters before the terminator; "" gives 0.
uint32_t CrcString(const char* text);

// 32 rounds, delta 0x9E3779B9. src and dst are 8-byte blocks and may be the
// same block; key is k0..k3.
void TeaEncipher(const void* src, void* dst, const uint32_t key[4]);
void TeaDecipher(const void* src, void* dst, const uint32_t key[4]);

// The flood history: newest first, program-wide, times on the platform clock.
constexpr int FLOOD_HISTORY_SIZE = 80;
constexpr uint32_t FLOOD_WINDOW_MS = 60000;  // entries older than this are forgotten
constexpr int FLOOD_MAX_ATTEMPTS = 10;       // earlier attempts in the window that are allowed

struct FloodEntry {
    uint32_t id;
    uint32_t timeMs;
};

struct FloodHistory {
    FloodEntry entries[FLOOD_HISTORY_SIZE];  // [0] is the newest
    int count;
};

// 0 when an attempt by the source id is allowed now, 1 when it is refused.
// Every attempt is recorded, refused ones too, so a source that keeps trying
// stays refused until it pauses for a minute.
int FloodCheck(uint32_t id);
const FloodHistory& GetFloodHistory();
void ResetFloodHistory();
