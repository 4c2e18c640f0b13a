#include "platform/textcase.h"

namespace plat {

int CompareAsciiNoCase(const char* a, const char* b, size_t n) {
    if (!a) a = "";
    if (!b) b = "";
    for (size_t i = 0; i < n; ++i) {
        int ca = AsciiLower(static_cast<unsigned char>(a[i]));
        int cb = AsciiLower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}

bool EqualAsciiNoCase(const char* a, const char* b) { return CompareAsciiNoCase(a, b) == 0; }

}  // namespace plat
