#include "base/formatcheck.h"

#include <cstring>

namespace {

constexpr int kMaxDigits = 2;  // widths and precisions up to 99

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the conversion after a '%' at *p into key (size modifier and letter,
// or "%" for a literal percent sign) and moves *p behind it; false when the
// conversion is incomplete, unbounded, or one that is never allowed.
bool NextConversion(const char** p, char key[4]) {
    const char* s = *p;
    if (*s == '%') {
        key[0] = '%';
        key[1] = 0;
        *p = s + 1;
        return true;
    }
    while (*s && std::strchr("-+ #0", *s)) s++;
    int digits = 0;
    while (IsDigit(*s)) {
        s++;
        if (++digits > kMaxDigits) return false;
    }
    if (*s == '.') {
        s++;
        digits = 0;
        while (IsDigit(*s)) {
            s++;
            if (++digits > kMaxDigits) return false;
        }
    }
    int n = 0;
    while (*s && std::strchr("hlLjzt", *s)) {
        if (n >= 2) return false;
        key[n++] = *s++;
    }
    if (!*s || !std::strchr("diouxXeEfFgGaAcsp", *s)) return false;  // also '*', 'n', '$'
    key[n++] = *s++;
    key[n] = 0;
    *p = s;
    return true;
}

// The next conversion of a pattern other than "%%": 1 when one was read,
// 0 at the end of the pattern, -1 for a conversion that is not allowed.
int NextRealConversion(const char** p, char key[4]) {
    while (**p) {
        if (*(*p)++ != '%') continue;
        if (!NextConversion(p, key)) return -1;
        if (key[0] != '%') return 1;
    }
    return 0;
}

}  // namespace

bool PatternMatches(const char* english, const char* translated) {
    if (!english || !translated) return false;
    const char* e = english;
    const char* t = translated;
    for (;;) {
        char ke[4], kt[4];
        int re = NextRealConversion(&e, ke);
        int rt = NextRealConversion(&t, kt);
        if (re < 0 || rt < 0 || re != rt) return false;
        if (re == 0) return true;
        if (std::strcmp(ke, kt) != 0) return false;
    }
}

const char* TxFormat(LangId id) {
    const char* english = TxEnglish(id);
    const char* current = Tx(id);
    return PatternMatches(english, current) ? current : english;
}
