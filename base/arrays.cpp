#include "base/arrays.h"

#include <cstdio>

#include "base/services.h"

void ReportBadArrayCount(int64_t count) {
    char number[24];
    std::snprintf(number, sizeof number, "%lld", static_cast<long long>(count));
    ShowMessage2(nullptr, "Bad count in file :", number);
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

void FrameRecordArray::Free() {
    std::free(records);
    records = nullptr;
    recordCount = 0;
}
