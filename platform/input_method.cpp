#include "platform/input_method.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/window_events.h"

namespace plat {

namespace {

struct ContextState {
    bool available = true;
    bool hasComposition = false;
    bool hasResult = false;
    char composition[IME_UTF8_BYTES] = {};
    int cursor = -1;  // characters
    char result[IME_UTF8_BYTES] = {};
    bool open = false;
    uint32_t conversion = 0;
    CandidateList candidates = {};
    int guideLine = 0;
};

std::mutex g_lock;
ContextState g_state;

void Copy(char* out, const char* utf8) {
    std::snprintf(out, IME_UTF8_BYTES, "%s", utf8 ? utf8 : "");
    // Never end in the middle of a UTF-8 sequence.
    int n = static_cast<int>(std::strlen(out));
    int start = n;
    while (start > 0 && (static_cast<unsigned char>(out[start - 1]) & 0xC0) == 0x80) --start;
    if (start > 0 && static_cast<unsigned char>(out[start - 1]) >= 0xC0) {
        const unsigned char lead = static_cast<unsigned char>(out[start - 1]);
        const int need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (n - (start - 1) < need) out[start - 1] = 0;
    }
}

const char* IconvName(int number, char* buffer, size_t size) {
    switch (number) {
        case 932: return "CP932";
        case 936: return "GBK";
        case 949: return "UHC";
        case 950: return "BIG5";
        default: std::snprintf(buffer, size, "CP%d", number); return buffer;
    }
}

// The first characters of utf8 (count of them, all when negative).
int Prefix(const char* utf8, int characters) {
    int bytes = 0, seen = 0;
    for (; utf8[bytes]; ++bytes) {
        if ((static_cast<unsigned char>(utf8[bytes]) & 0xC0) != 0x80) {
            if (seen == characters) break;
            ++seen;
        }
    }
    return bytes;
}

}  // namespace

int Utf8ToCodePage(const char* utf8, int codePageNumber, char* out, int size) {
    if (!out || size <= 0) return 0;
    out[0] = 0;
    if (!utf8) return 0;
    char name[16];
    iconv_t cd = iconv_open(IconvName(codePageNumber, name, sizeof name), "UTF-8");
    int written = 0;
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter: ASCII passes, anything else is unknown.
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p && written < size - 1; ++p) {
            if (*p < 0x80)
                out[written++] = static_cast<char>(*p);
            else if ((*p & 0xC0) != 0x80)
                out[written++] = '?';
        }
        out[written] = 0;
        return written;
    }
    char* in = const_cast<char*>(utf8);
    size_t inLeft = std::strlen(utf8);
    char* to = out;
    size_t toLeft = static_cast<size_t>(size - 1);
    while (inLeft > 0 && toLeft > 0) {
        if (iconv(cd, &in, &inLeft, &to, &toLeft) != static_cast<size_t>(-1)) break;
        if (errno != EILSEQ && errno != EINVAL) break;  // out of room
        // A character the code page cannot hold: one "?" for the whole sequence.
        *to++ = '?';
        --toLeft;
        ++in;
        --inLeft;
        while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    written = static_cast<int>(to - out);
    out[written] = 0;
    return written;
}

bool SetComposition(const char* utf8, int cursorCharacters) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        Copy(g_state.composition, utf8);
        g_state.cursor = cursorCharacters;
        g_state.hasComposition = true;
        g_state.hasResult = false;
    }
    return PostWindowEvent(WM_IME_COMPOSITION_MSG,
                           IME_COMPOSITION_STRING | IME_COMPOSITION_ATTRIBUTES | IME_CURSOR_POSITION);
}

bool SetCompositionResult(const char* utf8) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        Copy(g_state.result, utf8);
        g_state.hasResult = true;
        g_state.hasComposition = false;
        g_state.composition[0] = 0;
        g_state.cursor = -1;
    }
    return PostWindowEvent(WM_IME_COMPOSITION_MSG, IME_RESULT_STRING);
}

bool EndComposition() {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_state.hasComposition = false;
        g_state.composition[0] = 0;
        g_state.cursor = -1;
    }
    return PostWindowEvent(WM_IME_ENDCOMPOSITION_MSG);
}

bool NotifyInputMethod(int code) { return PostWindowEvent(WM_IME_NOTIFY_MSG, code); }

bool InputContextAvailable() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_state.available;
}

int GetCompositionString(uint32_t which, int codePageNumber, char* out, int size) {
    char utf8[IME_UTF8_BYTES];
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (!g_state.available) return -1;
        if (which == IME_RESULT_STRING) {
            if (!g_state.hasResult) return -1;
            std::memcpy(utf8, g_state.result, sizeof utf8);
        } else {
            if (!g_state.hasComposition) return -1;
            std::memcpy(utf8, g_state.composition, sizeof utf8);
        }
    }
    return Utf8ToCodePage(utf8, codePageNumber, out, size);
}

int GetCompositionCursor(int codePageNumber) {
    char utf8[IME_UTF8_BYTES];
    int cursor;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (!g_state.available || !g_state.hasComposition || g_state.cursor < 0) return -1;
        std::memcpy(utf8, g_state.composition, sizeof utf8);
        cursor = g_state.cursor;
    }
    utf8[Prefix(utf8, cursor)] = 0;
    char converted[IME_UTF8_BYTES];
    return Utf8ToCodePage(utf8, codePageNumber, converted, sizeof converted);
}

bool GetOpenStatus() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_state.open;
}

void SetOpenStatus(bool open) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_state.open = open;
}

uint32_t GetConversionMode() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_state.conversion;
}

void SetConversionMode(uint32_t mode) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_state.conversion = mode;
}

bool GetCandidateList(CandidateList* out) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_state.available || g_state.candidates.count <= 0) return false;
    if (out) *out = g_state.candidates;
    return true;
}

void SetCandidateList(const CandidateList* list) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_state.candidates = list ? *list : CandidateList{};
    if (g_state.candidates.count > IME_CANDIDATES) g_state.candidates.count = IME_CANDIDATES;
    if (g_state.candidates.count < 0) g_state.candidates.count = 0;
    for (auto& item : g_state.candidates.items) item[IME_CANDIDATE_BYTES - 1] = 0;
}

int GetGuideLine() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_state.guideLine;
}

void SetGuideLine(int index) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_state.guideLine = index;
}

void SetInputContextAvailable(bool available) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_state.available = available;
}

void ResetInputMethod() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_state = ContextState{};
}

}  // namespace plat
