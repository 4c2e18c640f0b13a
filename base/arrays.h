#pragma once
// Small owned arrays that the track and 3D object readers take from binary
// files.
//
// Counts read from a file are checked against the bytes the stream still
// holds before anything is allocated, read or skipped: a count that does not
// fit is reported ("File is corrupted : count n"), the array keeps what it held,
// and the result is false.
#include <cstdint>

struct DataFile;

// A 32-bit count and count 32-bit items.
struct IntArray {
    int32_t count = 0;
    int32_t* items = nullptr;  // std::malloc'ed; none when count is 0

    IntArray() = default;
    ~IntArray() { Free(); }
    IntArray(const IntArray&) = delete;
    IntArray& operator=(const IntArray&) = delete;

    // A 32-bit count, then count 4-byte items in one block.
    bool Read(DataFile& s);
    void Free();
    // Reverses the order of the 8 bits of byte 2 (bits 16..23) of every item.
    void ReverseByte2Bits();
};

// Reads a count and skips that many 4-byte items.
bool SkipIntArray(DataFile& s);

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
    uint16_t frameCount = 0;         // 0 once read: only one frame is held
    uint16_t recordCount = 0;        // records of that frame
    FrameRecord* records = nullptr;  // std::malloc'ed

    FrameRecordArray() = default;
    ~FrameRecordArray() { Free(); }
    FrameRecordArray(const FrameRecordArray&) = delete;
    FrameRecordArray& operator=(const FrameRecordArray&) = delete;

    // The 16-bit frame count and record count, the first frame's records,
    // then the other frames skipped. A file with no frames has no records:
    // nothing is read or skipped and the record count becomes 0. Result
    // false, the array unchanged, when the frames are not all there.
    bool Read(DataFile& s);
    void Free();
};
