// The tokens of car lists: a stand-in with the group words and codes of the
// car catalogue until the catalogue's own lookups are merged.
#include "base/services.h"

namespace {

const char* const kCodes[20] = {"POR", "MEL", "QPI", "QPS", "BNB", "SAU", "VST",
                                "ODH", "CTU", "VHT", "TGT", "MEC", "SAC", "PRL",
                                "BKG", "HQL", "HLN", "HSP", "TMO", "QPR"};
struct Group {
    const char* word;
    uint32_t mask;
};
const Group kGroups[6] = {{"ALL", 0xFFFFF},     {"ROAD", 0x77F},   {"RACE", 0xFF800},
                          {"COMPACT", 0x1C},    {"TURBO", 0x640},  {"FORMULA", 0x38000}};

bool EqualNoCaseAscii(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int x = (*a >= 'a' && *a <= 'z') ? *a - 32 : *a;
        int y = (*b >= 'a' && *b <= 'z') ? *b - 32 : *b;
        if (x != y) return false;
        if (!*a) return true;
    }
}

}  // namespace

uint32_t CarListTokenMask(const char* token) {
    if (!token) return 0;
    for (int i = 0; i < 20; ++i)
        if (EqualNoCaseAscii(token, kCodes[i])) return 1u << i;
    for (const Group& g : kGroups)
        if (EqualNoCaseAscii(token, g.word)) return g.mask;
    return 0;
}
