#pragma once
// Builds the bytes of a stored stream for reader tests: an eight-byte header
// (six magic characters, version high byte first), then little-endian fields.
#include <cstdint>
#include <cstring>
#include <vector>

namespace testutil {

class ByteWriter {
public:
    explicit ByteWriter(int version = 0, const char* magic = "VKRTST") {
        for (int i = 0; i < 6; i++) bytes.push_back(static_cast<uint8_t>(magic[i]));
        bytes.push_back(static_cast<uint8_t>(version >> 8));
        bytes.push_back(static_cast<uint8_t>(version));
    }
    ByteWriter& U8(uint32_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    ByteWriter& I16(int32_t v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    ByteWriter& I32(int32_t v) {
        uint32_t u = static_cast<uint32_t>(v);
        return U8(u).U8(u >> 8).U8(u >> 16).U8(u >> 24);
    }
    ByteWriter& F32(float f) {
        int32_t v;
        std::memcpy(&v, &f, 4);
        return I32(v);
    }
    ByteWriter& Zeros(int n) {
        bytes.insert(bytes.end(), static_cast<size_t>(n), 0);
        return *this;
    }
    // Drops the last n bytes (a stream cut short).
    ByteWriter& Cut(int n) {
        bytes.resize(bytes.size() - static_cast<size_t>(n));
        return *this;
    }
    uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }

    std::vector<uint8_t> bytes;
};

}  // namespace testutil
