#pragma once
// Small owned arrays that the track and 3D object readers take from binary
// files. The readers work on any stream with the binary file stream's
// readers: ReadShort(), ReadInt(), ReadBlock(buffer, n) (nonzero when all n
// bytes came) and Skip(n) (nonzero on success).
//
// Counts read from a file are checked before anything is allocated or
// skipped: a bad count is reported ("Bad count in file : n"), the array keeps
// what it held, and the result is false.
#include <cstdint>
#include <cstdlib>
#include <cstring>

constexpr int32_t INT_ARRAY_MAX_COUNT = 1 << 24;  // 64 MB of items

// Shows the bad-count message for a count read from a file.
void ReportBadArrayCount(int64_t count);

// A 32-bit count and count 32-bit items.
struct IntArray {
    int32_t count = 0;
    int32_t* items = nullptr;  // std::malloc'ed; none when count is 0

    IntArray() = default;
    ~IntArray() { Free(); }
    IntArray(const IntArray&) = delete;
    IntArray& operator=(const IntArray&) = delete;

    // A 32-bit count, then count 4-byte items in one block.
    template <class Stream>
    bool Read(Stream& s);
    void Free();
    // Reverses the order of the 8 bits of byte 2 (bits 16..23) of every item.
    void ReverseByte2Bits();
};

// Reads a count and skips that many 4-byte items.
template <class Stream>
bool SkipIntArray(Stream& s);

// A 16-byte record whose last two words own arrays (std::malloc'ed by the
// reader that fills them). Here the two owners are full pointers.
struct TwoArrayRecord {
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    void* first = nullptr;
    void* second = nullptr;

    TwoArrayRecord() = default;
    ~TwoArrayRecord() { Free(); }
    TwoArrayRecord(const TwoArrayRecord&) = delete;
    TwoArrayRecord& operator=(const TwoArrayRecord&) = delete;

    void Free();  // frees both arrays and zero-fills the record
};

struct FrameRecord {
    uint32_t w[4];
};
static_assert(sizeof(FrameRecord) == 16);

// Records of several frames of which only the first is kept.
struct FrameRecordArray {
    uint16_t frameCount = 0;    // 0 once read: only one frame is held
    uint16_t recordCount = 0;   // records of that frame
    FrameRecord* records = nullptr;  // std::malloc'ed

    FrameRecordArray() = default;
    ~FrameRecordArray() { Free(); }
    FrameRecordArray(const FrameRecordArray&) = delete;
    FrameRecordArray& operator=(const FrameRecordArray&) = delete;

    // The 16-bit frame count and record count, the first frame's records,
    // then the other frames skipped. A file with no frames has no records:
    // nothing is read or skipped and the record count becomes 0.
    template <class Stream>
    bool Read(Stream& s);
    void Free();
};

// ---- readers

template <class Stream>
bool IntArray::Read(Stream& s) {
    const int32_t n = int32_t(s.ReadInt());
    if (n < 0 || n > INT_ARRAY_MAX_COUNT) {
        ReportBadArrayCount(n);
        return false;
    }
    int32_t* fresh = nullptr;
    if (n > 0) {
        fresh = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(n)));
        if (!fresh) return false;
        if (!s.ReadBlock(fresh, uint32_t(sizeof(int32_t) * size_t(n)))) {
            std::free(fresh);
            return false;
        }
    }
    Free();
    count = n;
    items = fresh;
    return true;
}

template <class Stream>
bool SkipIntArray(Stream& s) {
    const int32_t n = int32_t(s.ReadInt());
    if (n < 0 || n > INT_ARRAY_MAX_COUNT) {
        ReportBadArrayCount(n);
        return false;
    }
    return n == 0 || s.Skip(int32_t(sizeof(int32_t) * size_t(n)));
}

template <class Stream>
bool FrameRecordArray::Read(Stream& s) {
    const uint16_t frames = uint16_t(s.ReadShort());
    const uint16_t n = uint16_t(s.ReadShort());
    FrameRecord* fresh = nullptr;
    uint16_t kept = frames == 0 ? 0 : n;
    if (kept > 0) {
        fresh = static_cast<FrameRecord*>(std::malloc(sizeof(FrameRecord) * kept));
        if (!fresh) return false;
        if (!s.ReadBlock(fresh, uint32_t(sizeof(FrameRecord) * kept))) {
            std::free(fresh);
            return false;
        }
        const int64_t skip = int64_t(frames - 1) * kept * int64_t(sizeof(FrameRecord));
        if (skip > 0x7FFFFFFF) {
            std::free(fresh);
            ReportBadArrayCount(frames);
            return false;
        }
        if (skip > 0 && !s.Skip(int32_t(skip))) {
            std::free(fresh);
            return false;
        }
    }
    Free();
    frameCount = 0;
    recordCount = kept;
    records = fresh;
    return true;
}
