#include "base/arrays.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/datafile.h"
#include "base/language.h"
#include "base/services.h"

namespace {

void ReportBadCount(int64_t count) {
    char detail[32];
    std::snprintf(detail, sizeof detail, "count %lld", static_cast<long long>(count));
    ShowMessage2(nullptr, Tx(TX_3g_filecorr), detail);
}

}  // namespace

bool IntArray::Read(DataFile& s) {
    const int32_t n = s.ReadInt();
    if (!s.Holds(n, sizeof(int32_t))) {
        ReportBadCount(n);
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

bool SkipIntArray(DataFile& s) {
    const int32_t n = s.ReadInt();
    if (!s.Holds(n, sizeof(int32_t))) {
        ReportBadCount(n);
        return false;
    }
    return n == 0 || s.Skip(int32_t(sizeof(int32_t) * size_t(n)));
}

void IntArray::Free() {
    std::free(items);
    items = nullptr;
    count = 0;
}

void IntArray::ReverseByte2Bits() {
    for (int32_t i = 0; i < count; ++i) {
        uint32_t v = uint32_t(items[i]);
        uint32_t b = (v >> 16) & 0xFF, r = 0;
        for (int bit = 0; bit < 8; ++bit) r |= ((b >> bit) & 1u) << (7 - bit);
        items[i] = int32_t((v & 0xFF00FFFFu) | (r << 16));
    }
}

void TwoArrayRecord::Free() {
    std::free(first);
    std::free(second);
    first = second = nullptr;
    word0 = word1 = 0;
}

bool FrameRecordArray::Read(DataFile& s) {
    const uint16_t frames = uint16_t(s.ReadShort());
    const uint16_t n = uint16_t(s.ReadShort());
    const uint16_t kept = frames == 0 ? 0 : n;
    FrameRecord* fresh = nullptr;
    if (kept > 0) {
        // The other frames are skipped in one step, so they must fit one.
        const int64_t skip = int64_t(frames - 1) * kept * int64_t(sizeof(FrameRecord));
        if (!s.Holds(int64_t(frames) * kept, sizeof(FrameRecord)) || skip > INT32_MAX) {
            ReportBadCount(frames);
            return false;
        }
        fresh = static_cast<FrameRecord*>(std::malloc(sizeof(FrameRecord) * kept));
        if (!fresh) return false;
        if (!s.ReadBlock(fresh, uint32_t(sizeof(FrameRecord) * kept)) ||
            (skip > 0 && !s.Skip(int32_t(skip)))) {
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

void FrameRecordArray::Free() {
    std::free(records);
    records = nullptr;
    recordCount = 0;
}
