#include "base/checksum.h"

#include <cstring>

#include "platform/bytes.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7;
constexpr uint32_t kReflectedPolynomial = 0xEDB88320;
constexpr uint32_t kTeaDelta = 0x9E3779B9;
constexpr uint32_t kTeaDecipherSum = 0xC6EF3720;  // 32 x delta, modulo 2^32

constexpr uint32_t MsbFirstEntry(uint32_t i) {
    uint32_t r = i << 24;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ kPolynomial : r << 1;
    return r;
}

struct Table256 {
    uint32_t v[256];
};

constexpr Table256 MakeReflectedTable() {
    Table256 t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        for (int bit = 0; bit < 8; ++bit) r = (r & 1) ? (r >> 1) ^ kReflectedPolynomial : r >> 1;
        t.v[i] = r;
    }
    return t;
}

constexpr Table256 kReflectedTable = MakeReflectedTable();

FloodHistory g_flood;

}  // namespace

uint32_t CrcTable[256] = {
#define E(i) MsbFirstEntry(i)
#define E8(i) E(i), E(i + 1), E(i + 2), E(i + 3), E(i + 4), E(i + 5), E(i + 6), E(i + 7)
#define E64(i) E8(i), E8(i + 8), E8(i + 16), E8(i + 24), E8(i + 32), E8(i + 40), E8(i + 48), E8(i + 56)
    E64(0), E64(64), E64(128), E64(192)
#undef E64
#undef E8
#undef E
};

void InitCrcTable() {
    for (uint32_t i = 0; i < 256; ++i) CrcTable[i] = MsbFirstEntry(i);
}

uint32_t CrcAddByte(uint32_t value, uint8_t byte) { return CrcTable[value >> 24] ^ ((value << 8) | byte); }

uint32_t CrcAddShort(uint32_t value, uint16_t v) {
    value = CrcAddByte(value, uint8_t(v));
    return CrcAddByte(value, uint8_t(v >> 8));
}

uint32_t CrcAddWord(uint32_t value, uint32_t v) {
    for (int i = 0; i < 4; ++i) value = CrcAddByte(value, uint8_t(v >> (8 * i)));
    return value;
}

uint32_t CrcAddBytes(uint32_t value, const void* buffer, int n) {
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    for (int i = 0; i < n; ++i) value = CrcAddByte(value, p[i]);
    return value;
}

uint32_t CrcAddString(uint32_t value, const char* text) {
    if (!text) return value;
    for (const char* c = text; *c; ++c) {
        uint32_t widened = uint32_t(int32_t(int8_t(*c)));
        value = CrcTable[value >> 24] ^ ((value << 8) | widened);
    }
    return value;
}

uint32_t CrcBlock(const void* buffer, int n) {
    if (!buffer || n < 4) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    uint32_t reg = ~(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
    for (int i = 4; i < n; ++i) reg = CrcAddByte(reg, p[i]);
    return ~reg;
}

uint32_t CrcString(const char* text) {
    if (!text) return 0;
    uint32_t crc = 0xFFFFFFFFu;
    for (const char* c = text; *c; ++c) crc = kReflectedTable.v[(crc ^ uint8_t(*c)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void TeaEncipher(const void* src, void* dst, const uint32_t key[4]) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint32_t y = plat::LoadLe32(s), z = plat::LoadLe32(s + 4), sum = 0;
    for (int n = 0; n < 32; ++n) {
        sum += kTeaDelta;
        y += ((z << 4) + key[0]) ^ (z + sum) ^ ((z >> 5) + key[1]);
        z += ((y << 4) + key[2]) ^ (y + sum) ^ ((y >> 5) + key[3]);
    }
    uint8_t* d = static_cast<uint8_t*>(dst);
    plat::StoreLe32(d, y);
    plat::StoreLe32(d + 4, z);
}

void TeaDecipher(const void* src, void* dst, const uint32_t key[4]) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint32_t y = plat::LoadLe32(s), z = plat::LoadLe32(s + 4), sum = kTeaDecipherSum;
    for (int n = 0; n < 32; ++n) {
        z -= ((y << 4) + key[2]) ^ (y + sum) ^ ((y >> 5) + key[3]);
        y -= ((z << 4) + key[0]) ^ (z + sum) ^ ((z >> 5) + key[1]);
        sum -= kTeaDelta;
    }
    uint8_t* d = static_cast<uint8_t*>(dst);
    plat::StoreLe32(d, y);
    plat::StoreLe32(d + 4, z);
}

int FloodCheck(uint32_t id) {
    const uint32_t now = plat::TimeMs();
    FloodHistory& h = g_flood;
    if (h.count >= FLOOD_HISTORY_SIZE) h.count = FLOOD_HISTORY_SIZE - 1;

    // Forget the entries older than the window and move the others one place
    // towards the old end, making room at [0]; count the earlier attempts of
    // this id and note the oldest of them.
    FloodEntry moved[FLOOD_HISTORY_SIZE];
    int kept = 0;
    for (int i = 0; i < h.count; ++i)
        if (uint32_t(now - h.entries[i].timeMs) <= FLOOD_WINDOW_MS) moved[1 + kept++] = h.entries[i];
    int earlier = 0;
    int oldestMatch = -1;
    for (int i = kept; i >= 1; --i) {
        h.entries[i] = moved[i];
        if (moved[i].id == id) {
            ++earlier;
            if (oldestMatch < 0) oldestMatch = i;
        }
    }
    h.entries[0] = {id, now};
    h.count = kept + 1;

    if (earlier < FLOOD_MAX_ATTEMPTS) return 0;
    std::memmove(&h.entries[oldestMatch], &h.entries[oldestMatch + 1],
                 sizeof(FloodEntry) * size_t(h.count - oldestMatch - 1));
    --h.count;
    return 1;
}

const FloodHistory& GetFloodHistory() { return g_flood; }

void ResetFloodHistory() { g_flood = FloodHistory{}; }
