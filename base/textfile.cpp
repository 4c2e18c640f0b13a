#include "base/textfile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/datafile.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "base/textencoding.h"

// ---------------------------------------------------------------------------
// The program-wide text reader.

namespace {

struct TextReader {
    char* buffer;  // the text, terminated
    bool owned;    // the buffer was allocated by Load
    int length;    // normalised length
    int position;  // read position
};

TextReader g_text = {};

// Normalises text in place and gives its new length.
int Normalise(char* text) {
    int out = 0;
    for (int in = 0; text[in] != 0; ++in) {
        unsigned char c = static_cast<unsigned char>(text[in]);
        if (c == '\t') c = ' ';
        if (c < 32 && c != '\n') continue;
        text[out++] = static_cast<char>(c);
    }
    text[out] = 0;
    return out;
}

}  // namespace

namespace TextFile {

void Reset() { g_text = {}; }

void Free() {
    // A caller's text (UseBuffer) belongs to the caller and is only forgotten.
    if (g_text.owned) std::free(g_text.buffer);
    Reset();
}

int Load(const char* fileName) {
    // The reader's own previous text is freed rather than lost.
    Free();
    uint32_t size = 0;
    char* buffer = ReadWholeFile(fileName, &size);
    if (!buffer) return 0;
    // Texts are 8-bit text in the code page of the interface language: a
    // UTF-8 byte-order mark is passed over, a UTF-16 text is not read, and a
    // text in another encoding is read with a message.
    const int codePage = std::atoi(Tx(TX_tx_codepage));
    const TextEncodingCheck encoding =
        CheckTextEncoding(reinterpret_cast<const uint8_t*>(buffer), size, codePage);
    char message[512];
    if (TextEncodingMessage(encoding, fileName, codePage, message, sizeof message)) {
        ShowMessage(nullptr, message);
        if (encoding.encoding == TEXT_UTF16) {
            std::free(buffer);
            return 0;
        }
    }
    if (encoding.skip) std::memmove(buffer, buffer + encoding.skip, size - encoding.skip + 1);
    int length = Normalise(buffer);
    if (length == 0) {
        std::free(buffer);
        return 0;
    }
    g_text.buffer = buffer;
    g_text.owned = true;
    g_text.length = length;
    g_text.position = 0;
    return 1;
}

int UseBuffer(char* text) {
    Free();
    if (!text) return 0;
    int length = Normalise(text);
    if (length == 0) return 0;
    g_text.buffer = text;
    g_text.owned = false;
    g_text.length = length;
    g_text.position = 0;
    return 1;
}

int PeekChar() {
    if (!g_text.buffer || g_text.position >= g_text.length) return 0;
    return static_cast<signed char>(g_text.buffer[g_text.position]);
}

int NextChar() {
    int c = PeekChar();
    if (c != 0) ++g_text.position;
    return c;
}

int ReadLine(char* buffer, int n) {
    if (n > 0) std::memset(buffer, 0, static_cast<size_t>(n));
    int stored = 0;
    for (;;) {
        int c = NextChar();
        if (c == 0 || c == '\n') return c;
        if (stored < n - 1) buffer[stored++] = static_cast<char>(c);
    }
}

void SkipLine() {
    for (;;) {
        int c = NextChar();
        if (c == 0 || c == '\n') return;
    }
}

int Length() { return g_text.buffer ? g_text.length : 0; }
int Position() { return g_text.buffer ? g_text.position : 0; }

}  // namespace TextFile

// ---------------------------------------------------------------------------
// Text blocks.

void TextBlock::Clear() { std::memset(this, 0, sizeof *this); }

void TextBlock::TrimNewlines() {
    size_t n = strnlen(text, sizeof text - 1);
    while (n > 0 && text[n - 1] == '\n') text[--n] = 0;
}

int TextBlock::Read(const char* prefix, int32_t newKind) {
    kind = newKind;
    std::memset(text, 0, sizeof text);
    if (TextFile::PeekChar() == '@') TextFile::SkipLine();
    while (TextFile::PeekChar() == '\n') TextFile::NextChar();

    constexpr int limit = TEXT_BLOCK_SIZE - 1;
    int n = 0;
    if (prefix) {
        for (const char* p = prefix; *p && n < limit; ++p) text[n++] = *p;
        if (n < limit) text[n++] = '\n';
    }

    int appended = 0;
    bool lineStart = true;
    while (n < limit) {
        int c = TextFile::PeekChar();
        if (c == 0) break;
        TextFile::NextChar();
        if (c == '\\' && lineStart) break;
        text[n++] = static_cast<char>(c);
        ++appended;
        lineStart = c == '\n';
    }
    text[n] = 0;

    if (appended == 0) {
        std::memset(text, 0, sizeof text);
        return 0;
    }
    TrimNewlines();
    return text[0] != 0;
}

// ---------------------------------------------------------------------------
// Settings-text functions.

namespace {

// White space as "%d" and "%f" skip it.
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads a decimal integer the way "%d" does: white space, an optional sign,
// digits. Beyond the 32-bit range the value stays at the nearest end. False
// when no digit came (a sign read before is consumed, as with "%d").
bool ScanInt(FILE* stream, int32_t* value) {
    int c;
    do c = std::fgetc(stream);
    while (IsSpace(c));
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::fgetc(stream);
    }
    if (c < '0' || c > '9') {
        if (c != EOF) std::ungetc(c, stream);
        return false;
    }
    int64_t v = 0;
    const int64_t cap = int64_t(INT32_MAX) + 1;
    for (; c >= '0' && c <= '9'; c = std::fgetc(stream))
        if (v < cap) v = v * 10 + (c - '0');
    if (c != EOF) std::ungetc(c, stream);
    if (v > cap) v = cap;
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    *value = static_cast<int32_t>(v);
    return true;
}

}  // namespace

void PushKeyHistory(char* history, int c) {
    std::memmove(history + 1, history, KEY_HISTORY_SIZE - 1);
    history[0] = static_cast<char>(c);
}

int MatchKeyword(const char* history, const char* const* keys, int keyCount) {
    if (history[0] != ' ') return keyCount;
    for (int k = 0; k < keyCount; ++k) {
        size_t len = std::strlen(keys[k]);
        if (len == 0 || len > KEY_HISTORY_SIZE) continue;
        bool match = true;
        for (size_t i = 0; i < len && match; ++i) match = keys[k][len - 1 - i] == history[i];
        if (match) return k;
    }
    return keyCount;
}

int ReadTextLine(FILE* stream, char* buffer, int size) {
    if (size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
    int stored = 0;
    for (;;) {
        int c = std::fgetc(stream);
        if (c == EOF) return -1;
        if (c == 0 || c == '\r' || c == '\n') return c;
        if (c < 32) continue;
        if (stored < size - 1) buffer[stored++] = static_cast<char>(c);
    }
}

int ReadTextLineNoFileChars(FILE* stream, char* buffer, int size) {
    if (size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
    int stored = 0;
    int last = 0;
    while (stored < size - 1) {
        int c = std::fgetc(stream);
        if (c == EOF) return -1;
        if (c == 0 || c == '\r' || c == '\n') return c;
        if (c < 32 || FileCharToEscape(static_cast<char>(c)) != 0) continue;
        buffer[stored++] = static_cast<char>(c);
        last = c;
    }
    return last;
}

void ReadClampedInt(FILE* stream, int32_t* target, int32_t low, int32_t high) {
    ScanInt(stream, target);
    if (*target < low)
        *target = low;
    else if (*target > high)
        *target = high;
}

void ReadMaskedInt(FILE* stream, int32_t* target, int32_t mask) {
    ScanInt(stream, target);
    *target &= mask;
}

void ReadClampedFloat(FILE* stream, float* target, float low, float high) {
    float v;
    if (std::fscanf(stream, "%f", &v) == 1) *target = v;
    if (!(*target >= low))
        *target = low;  // below low, or not a number
    else if (*target > high)
        *target = high;
}

void GuidToText(const Guid& id, char* out) {
    std::snprintf(out, GUID_TEXT_SIZE, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned>(id.data1), static_cast<unsigned>(id.data2),
                  static_cast<unsigned>(id.data3), id.data4[0], id.data4[1], id.data4[2], id.data4[3],
                  id.data4[4], id.data4[5], id.data4[6], id.data4[7]);
}

bool TextToGuid(const char* text, Guid* id) {
    if (std::strlen(text) != GUID_TEXT_SIZE - 1) return false;
    uint8_t nibbles[32];
    int n = 0;
    for (int i = 0; i < GUID_TEXT_SIZE - 1; ++i) {
        char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
            continue;
        }
        int v = HexDigitValue(static_cast<unsigned char>(c));
        if (v < 0) return false;
        nibbles[n++] = static_cast<uint8_t>(v);
    }
    auto field = [&](int first, int count) {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i) v = (v << 4) | nibbles[first + i];
        return v;
    };
    Guid g;
    g.data1 = field(0, 8);
    g.data2 = static_cast<uint16_t>(field(8, 4));
    g.data3 = static_cast<uint16_t>(field(12, 4));
    for (int i = 0; i < 8; ++i) g.data4[i] = static_cast<uint8_t>(field(16 + 2 * i, 2));
    *id = g;
    return true;
}

void ReadUuid(FILE* stream, Guid* id) {
    char text[40];
    ReadTextLine(stream, text, sizeof text);
    TextToGuid(text, id);
}

void WriteUuid(FILE* stream, const Guid& id) {
    char text[GUID_TEXT_SIZE];
    GuidToText(id, text);
    std::fprintf(stream, "%s\n", text);
}

const int32_t MaxFpsLimits[MAX_FPS_LIMIT_COUNT] = {20,  25,  30,  50,  60,  75,  90,  100, 120,
                                                   125, 150, 180, 200, 240, 250, 300, 400, 500};

int FindMaxFpsIndex() { return FindMaxFpsIndex(Options.maxFps); }

int FindMaxFpsIndex(int32_t maxFps) {
    for (int i = 0; i < MAX_FPS_LIMIT_COUNT; ++i)
        if (MaxFpsLimits[i] == maxFps) return i;
    return -1;
}
