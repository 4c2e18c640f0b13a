#include "base/textencoding.h"

#include <cstdio>

namespace {

// The bytes that the single-byte Windows code pages leave undefined.
struct UndefinedBytes {
    int codePage;
    const uint8_t* bytes;
    int count;
};
constexpr uint8_t k1250[] = {0x81, 0x83, 0x88, 0x90, 0x98};
constexpr uint8_t k1251[] = {0x98};
constexpr uint8_t k1252[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
constexpr uint8_t k1253[] = {0x81, 0x88, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x98,
                             0x9A, 0x9C, 0x9D, 0x9E, 0x9F, 0xAA, 0xD2, 0xFF};
constexpr uint8_t k1254[] = {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E};
constexpr uint8_t k1257[] = {0x81, 0x83, 0x88, 0x8A, 0x8C, 0x90, 0x98, 0x9A, 0x9C, 0x9F, 0xA1, 0xA5};
constexpr UndefinedBytes kUndefined[] = {
    {1250, k1250, sizeof k1250}, {1251, k1251, sizeof k1251}, {1252, k1252, sizeof k1252},
    {1253, k1253, sizeof k1253}, {1254, k1254, sizeof k1254}, {1257, k1257, sizeof k1257},
};

bool Undefined(int codePage, uint8_t b) {
    for (const UndefinedBytes& u : kUndefined) {
        if (u.codePage != codePage) continue;
        for (int i = 0; i < u.count; ++i)
            if (u.bytes[i] == b) return true;
    }
    return false;
}

// The length of the well-formed UTF-8 sequence at p (2 to 4 bytes), or 0.
size_t Utf8Sequence(const uint8_t* p, size_t left) {
    const uint8_t b = p[0];
    size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || n > left) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    if (b == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (b == 0xED && p[1] > 0x9F) return 0;  // surrogates
    if (b == 0xF0 && p[1] < 0x90) return 0;
    if (b == 0xF4 && p[1] > 0x8F) return 0;
    return n;
}

// UTF-16 without a mark: text of Latin letters has a zero in every other
// byte (three in four of them at least, over the first 4 KB); a code-page
// text has none or a stray one.
bool LooksLikeUtf16(const uint8_t* bytes, size_t size) {
    const size_t n = (size < 4096 ? size : 4096) & ~size_t(1);
    if (n < 8) return false;
    size_t zeros[2] = {0, 0};
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] == 0) zeros[i & 1]++;
    const size_t pairs = n / 2;
    return zeros[0] * 4 >= pairs * 3 || zeros[1] * 4 >= pairs * 3;
}

}  // namespace

TextEncodingCheck CheckTextEncoding(const uint8_t* bytes, size_t size, int codePage) {
    if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
        return {TEXT_UTF16, 0};
    size_t skip = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    if (!skip && LooksLikeUtf16(bytes, size)) return {TEXT_UTF16, 0};
    bool sequences = false, notUtf8 = false, undefined = false;
    for (size_t i = skip; i < size;) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        if (Undefined(codePage, bytes[i])) undefined = true;
        size_t n = notUtf8 ? 0 : Utf8Sequence(bytes + i, size - i);
        if (n) {
            sequences = true;
            for (size_t k = 1; k < n; ++k)
                if (Undefined(codePage, bytes[i + k])) undefined = true;
            i += n;
        } else {
            notUtf8 = true;
            ++i;
        }
    }
    if (sequences && !notUtf8) return {TEXT_UTF8, skip};
    if (undefined) return {TEXT_UNDEFINED_BYTES, skip};
    return {TEXT_IN_CODE_PAGE, skip};
}

bool TextEncodingMessage(const TextEncodingCheck& check, const char* fileName, int codePage, char* out,
                         size_t size) {
    if (!out || size == 0) return false;
    out[0] = 0;
    const char* what = check.encoding == TEXT_UTF8              ? "Text file saved as UTF-8"
                       : check.encoding == TEXT_UTF16           ? "Text file saved as UTF-16"
                       : check.encoding == TEXT_UNDEFINED_BYTES ? "Text file has bytes its code page lacks"
                                                                : nullptr;
    if (!what) return false;
    if (codePage > 0)
        std::snprintf(out, size, "%s : %s (expected 8-bit text in code page %d)", what,
                      fileName ? fileName : "", codePage);
    else
        std::snprintf(out, size, "%s : %s (expected 8-bit text)", what, fileName ? fileName : "");
    return true;
}
