#include "base/text.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/debuglog.h"
#include "base/services.h"
#include "platform/clipboard.h"
#include "platform/textcase.h"

int InterfaceCodePage = 0;

int ColourCodePaletteEntry(int digit) {
    static constexpr int kEntries[8] = {1, 2, 3, 4, 5, 6, 7, 9};
    return digit >= 0 && digit < 8 ? kEntries[digit] : -1;
}

int CodePageFromLetter(char letter) {
    if (letter == 0) return -1;
    const char* p = std::strchr(CODE_PAGE_LETTERS, letter);
    return p ? static_cast<int>(p - CODE_PAGE_LETTERS) : -1;
}

// ---- Copies and fixed fields -------------------------------------------------

char* SafeCopy(char* dest, const char* source, int n) {
    if (n < 1) return dest;
    if (!source) source = "";
    int i = 0;
    for (; i < n - 1 && source[i]; ++i) dest[i] = source[i];
    std::memset(dest + i, 0, static_cast<size_t>(n - i));
    return dest + n - 1;
}

int StripColours(char* dest, const char* source, int n, int cursor) {
    if (!source) source = "";
    int in = 0;
    int out = 0;
    int landed = 0;
    bool found = false;
    while (out < n) {
        const char c = source[in];
        // How many source characters this step takes and what it gives.
        int take = 1;
        char first = c;
        char second = 0;  // second output character, 0 for none
        bool drop = false;
        if (c == 0) {
            take = 0;
        } else if (c == '^') {
            const char d = source[in + 1];
            if ((d >= '0' && d <= '7') || d == '9') {
                take = 2;
                drop = true;
            } else if (d == '8' || d == ':') {
                take = 2;
                second = 'L';
            } else if (d == '^') {
                take = 2;
                second = '^';
            }
        }
        if (!found && cursor >= in && cursor < in + (take ? take : 1)) {
            landed = out;
            found = true;
        }
        in += take;
        if (drop) continue;
        dest[out++] = first;
        if (second && out < n) dest[out++] = second;
    }
    return landed;
}

int CopyWithoutQuotes(char* dest, const char* source, int n) {
    int w = 0;
    if (source) {
        for (int i = 0; i < n && source[i]; ++i)
            if (source[i] != '"') dest[w++] = source[i];
    }
    dest[w] = 0;
    return w;
}

char FileCharToEscape(char c) {
    if (c == 0) return 0;
    const char* p = std::strchr(FILE_NAME_CHARS, c);
    return p ? FILE_ESCAPE_LETTERS[p - FILE_NAME_CHARS] : 0;
}

char EscapeToFileChar(char letter) {
    if (letter == 0) return 0;
    const char* p = std::strchr(FILE_ESCAPE_LETTERS, letter);
    return p ? FILE_NAME_CHARS[p - FILE_ESCAPE_LETTERS] : 0;
}

void RemoveFileChars(char* text) {
    if (!text) return;
    char* w = text;
    for (const char* r = text; *r; ++r)
        if (!FileCharToEscape(*r)) *w++ = *r;
    *w = 0;
}

int IsValidFileName(const char* text) {
    if (!text) return 1;
    for (; *text; ++text)
        if (FileCharToEscape(*text)) return 0;
    return 1;
}

bool IsPlainFileBaseName(const char* name) {
    if (!name || !name[0] || name[0] == '.') return false;
    if (std::strstr(name, "..")) return false;
    for (const char* p = name; *p; ++p)
        if (static_cast<unsigned char>(*p) < ' ' || *p == '/' || *p == '\\' || FileCharToEscape(*p)) return false;
    return true;
}

void DecodeFileEscapes(char* text) {
    if (!text) return;
    int r = 0;
    int w = 0;
    while (text[r]) {
        if (text[r] == '^' && text[r + 1]) {
            const char f = EscapeToFileChar(text[r + 1]);
            if (f) {
                text[w++] = f;
                r += 2;
            } else {
                text[w++] = text[r++];
                text[w++] = text[r++];
            }
        } else {
            text[w++] = text[r++];
        }
    }
    text[w] = 0;
}

// ---- Names and code pages ----------------------------------------------------

namespace {
constexpr int kNameBuffer = 32;
// Name bytes kept without a prefix: room is left for NameToMessage's ^8.
constexpr int kNameKeep = kNameBuffer - 3;
// Name bytes kept behind a ^L prefix.
constexpr int kPrefixedNameKeep = 24;

char g_nameBuffers[2][kNameBuffer];
int g_nextNameBuffer = 0;

bool IsHighOrBackslash(char c) { return c == '\\' || static_cast<uint8_t>(c) > 127; }
}  // namespace

const char* NameToDisplay(const char* name) {
    char* buf = g_nameBuffers[g_nextNameBuffer];
    g_nextNameBuffer ^= 1;
    if (!name) name = "";

    char tmp[kNameBuffer];
    int w = 0;
    bool full = false;  // the rest of a long name is cut off
    bool needsPrefix = false;
    for (int i = 0; name[i];) {
        const char c = name[i];
        if (c == '^') {
            const char d = name[i + 1];
            if (d == 0) break;  // a caret at the very end is dropped
            if (IsHighOrBackslash(d)) needsPrefix = true;
            if (w + 2 > kNameKeep) full = true;
            if (!full) {
                tmp[w++] = '^';
                tmp[w++] = d == '8' ? ':' : d;
            }
            i += 2;
            continue;
        }
        if (IsHighOrBackslash(c)) needsPrefix = true;
        if (w + 1 > kNameKeep) full = true;
        if (!full) tmp[w++] = c;
        ++i;
    }

    if (needsPrefix && InterfaceCodePage != 0) {
        int keep = w < kPrefixedNameKeep ? w : kPrefixedNameKeep;
        // Do not leave the first half of a caret pair at the cut.
        for (int i = 0; i < keep;) {
            if (tmp[i] != '^') {
                ++i;
            } else if (i + 1 >= keep) {
                keep = i;
            } else {
                i += 2;
            }
        }
        buf[0] = '^';
        buf[1] = CODE_PAGE_LETTERS[0];
        std::memcpy(buf + 2, tmp, static_cast<size_t>(keep));
        buf[2 + keep] = 0;
    } else {
        std::memcpy(buf, tmp, static_cast<size_t>(w));
        buf[w] = 0;
    }
    return buf;
}

const char* NameToMessage(const char* name) {
    // The buffer is one of ours; NameToDisplay always leaves room for ^8.
    char* buf = const_cast<char*>(NameToDisplay(name));
    std::strcat(buf, "^8");
    return buf;
}

int NeedsCodePagePrefix(const char* text, int codePage) {
    if (codePage == 0 || !text) return 0;
    for (; *text; ++text)
        if (static_cast<uint8_t>(*text) >= 128 || *text == '\\') return 1;
    return 0;
}

void InsertCodePageCode(char* buffer, int size, int codePage) {
    if (size < 3 || codePage < 0 || codePage >= CODE_PAGE_COUNT) return;
    std::memmove(buffer + 2, buffer, static_cast<size_t>(size - 3));
    buffer[size - 1] = 0;
    buffer[0] = '^';
    buffer[1] = CODE_PAGE_LETTERS[codePage];
}

void AddCodePagePrefix(char* buffer, int size, int codePage) {
    if (NeedsCodePagePrefix(buffer, codePage)) InsertCodePageCode(buffer, size, codePage);
}

// ---- Case and comparison -----------------------------------------------------

namespace {
constexpr uint8_t UpperRule(uint8_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 224 && c <= 246) || (c >= 248 && c <= 254)) return c - 32;
    if (c == 154 || c == 156 || c == 158) return c - 16;
    if (c == 255) return 159;
    return c;
}

constexpr std::array<uint8_t, 256> MakeUpperTable() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = UpperRule(static_cast<uint8_t>(i));
    return t;
}
}  // namespace

std::array<uint8_t, 256> UpperTable = MakeUpperTable();

uint8_t UpperChar(uint8_t c) { return UpperRule(c); }

void BuildUpperTable() { UpperTable = MakeUpperTable(); }

int CompareNoCase(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    for (int i = 0;; ++i) {
        const int ua = UpperTable[static_cast<uint8_t>(a[i])];
        const int ub = UpperTable[static_cast<uint8_t>(b[i])];
        if (ua != ub) return ua - ub;
        if (ua == 0) return 0;
    }
}

int StartsWithNoCase(const char* text, const char* prefix) {
    if (!prefix) return 1;
    if (!text) text = "";
    return plat::CompareAsciiNoCase(text, prefix, std::strlen(prefix)) == 0;
}

const char* FindNoCase(const char* text, const char* part) {
    if (!text || !part) return nullptr;
    const size_t lt = std::strlen(text);
    const size_t lp = std::strlen(part);
    if (lp > lt) return nullptr;
    for (size_t i = 0; i + lp <= lt; ++i)
        if (StartsWithNoCase(text + i, part)) return text + i;
    return nullptr;
}

int CheckUserName(const char* name) {
    if (!name || !name[0]) return 1;
    int len = 0;
    for (; name[len]; ++len) {
        const uint8_t c = static_cast<uint8_t>(name[len]);
        if (c < 32 || (c >= 34 && c <= 39) || (c >= 127 && c <= 191)) return 2;
        if (std::strchr("*,/:;<>?\\^`|", c)) return 2;
    }
    if (len < 3) return 1;
    if (name[0] == ' ' || name[len - 1] == ' ') return 3;
    return 0;
}

// ---- Numbers and small texts -------------------------------------------------

int ParseInt(const char* text) {
    if (!text) return 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text) return 0;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

int ParsePortText(const char* text) {
    int n = 0;
    if (!text || !text[0]) return -1;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        n = n * 10 + (*p - '0');
        if (n > 65535) return -1;
    }
    return n;
}

float ParseFloat(const char* text) {
    if (!text) return 0.0f;
    char buf[16];
    int i = 0;
    for (; i < 15 && text[i]; ++i) buf[i] = text[i] == ',' ? '.' : text[i];
    buf[i] = 0;
    char* end = nullptr;
    const float v = std::strtof(buf, &end);
    return end == buf ? 0.0f : v;
}

int IsHexDigit(int c) { return HexDigitValue(c) >= 0; }

int HexDigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const char* PluralSuffix(int n) { return n == 1 ? "" : "s"; }

int ShortNameDiffers(const char* a, const char* b) { return std::strncmp(a, b, 8) != 0; }

// ---- Times -------------------------------------------------------------------

namespace {
constexpr int kHundredthsPerHour = 360000;

void RaiseCodes(char* text, int amount) {
    for (; *text; ++text) *text = static_cast<char>(static_cast<uint8_t>(*text) + amount);
}
}  // namespace

void FormatLapTime(char* dest, int size, const char* prefix, int space, int time, int style) {
    if (size < 1) return;
    if (!prefix) prefix = "";
    if (time < 0) time = 0;
    const char* gap = space ? " " : "";
    const int hundredths = time % 100;
    const int seconds = time / 100 % 60;
    if (time < kHundredthsPerHour) {
        std::snprintf(dest, static_cast<size_t>(size), "%s%s%d:%02d.%02d", prefix, gap, time / 6000, seconds,
                      hundredths);
    } else {
        std::snprintf(dest, static_cast<size_t>(size), "%s%s%d:%02d:%02d.%02d", prefix, gap,
                      time / kHundredthsPerHour, time / 6000 % 60, seconds, hundredths);
    }
    if (style) RaiseCodes(dest, (style + 5) * 16);
}

void FormatClock(char* dest, int twelveHour) {
    // Each text has 8 bytes; valid times need 6 of them.
    char first[24];
    char second[24];
    const plat::LocalTime& now = GetLocalTimeCached();
    if (twelveHour) {
        const int h = now.hour % 12;
        std::snprintf(first, sizeof first, "%d:%.2d", h == 0 ? 12 : h, now.minute);
    } else {
        std::snprintf(first, sizeof first, "%.2d:%.2d", now.hour, now.minute);
    }
    uint16_t hour = 0;
    uint16_t minute = 0;
    GetRaceClockHourMinute(&hour, &minute);
    std::snprintf(second, sizeof second, "%.2d:%.2d", hour, minute);
    SafeCopy(dest, first, 8);
    SafeCopy(dest + 8, second, 8);
    RaiseCodes(dest, 112);
    RaiseCodes(dest + 8, 112);
}

// ---- Clipboard ---------------------------------------------------------------

const char* CopyToClipboard(const char* text) {
    if (!plat::ClipboardEmpty()) return "OpenClipboard";
    if (!text || !text[0]) return nullptr;
    if (!plat::ClipboardSetText(text)) return "SetClipboardData";
    return nullptr;
}

bool SameVisibleName(const char* a, const char* b) {
    char x[40], y[40];
    StripColours(x, a, 39, 0);
    StripColours(y, b, 39, 0);
    x[39] = y[39] = 0;
    return std::strcmp(x, y) == 0;
}
