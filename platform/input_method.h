#pragma once
// The input method of the main window: the composition of East Asian
// characters that the window system's text-editing events report, the
// open and conversion state, and the candidate list, kept as the window's
// input context, from which the program reads them on the window messages
// of platform/window_events.h.
//
// The window back-end feeds it: a text-editing event (the composition as
// typed so far, with its cursor) becomes SetComposition, the text-input
// event that finishes a composition becomes SetCompositionResult, and each
// posts WM_IME_COMPOSITION_MSG with the flags of what the context now
// holds. Texts arrive as UTF-8 and are read back in the program's code
// pages (GetCompositionString with the Windows code-page number).
#include <cstdint>

namespace plat {

// What a composition message says the context holds (the flags of the
// Windows input method interface).
enum : uint32_t {
    IME_COMPOSITION_ATTRIBUTES = 0x0010,
    IME_COMPOSITION_STRING = 0x0008,
    IME_CURSOR_POSITION = 0x0080,
    IME_RESULT_STRING = 0x0800,
};
// Notifications (wParam of WM_IME_NOTIFY_MSG), as the Windows interface numbers them.
enum : int {
    IMN_CLOSESTATUSWINDOW = 1,
    IMN_OPENSTATUSWINDOW = 2,
    IMN_CHANGECANDIDATE = 3,
    IMN_CLOSECANDIDATE = 4,
    IMN_OPENCANDIDATE = 5,
    IMN_SETCONVERSIONMODE = 6,
    IMN_SETSENTENCEMODE = 7,
    IMN_SETOPENSTATUS = 8,
    IMN_SETCANDIDATEPOS = 9,
    IMN_SETCOMPOSITIONFONT = 10,
    IMN_SETCOMPOSITIONWINDOW = 11,
    IMN_SETSTATUSWINDOWPOS = 12,
    IMN_GUIDELINE = 13,
};
constexpr uint32_t IME_CMODE_NATIVE = 1;

constexpr int IME_UTF8_BYTES = 256;  // a composition or result as the window system gives it
constexpr int IME_CANDIDATES = 32;
constexpr int IME_CANDIDATE_BYTES = 64;

// ---- Fed by the window back-end (each posts its window message) ----
bool SetComposition(const char* utf8, int cursorCharacters);
bool SetCompositionResult(const char* utf8);
bool EndComposition();
// A notification from the input method (open state, candidates, ...).
bool NotifyInputMethod(int code);

// ---- Read by the program ----
// False while the window has no input context (then nothing can be read).
bool InputContextAvailable();
// The composition string (IME_COMPOSITION_STRING) or the result
// (IME_RESULT_STRING) in the code page of that Windows number, at most
// size - 1 bytes; -1 when there is none, else the bytes written.
int GetCompositionString(uint32_t which, int codePageNumber, char* out, int size);
// The cursor in bytes of the converted composition; -1 none.
int GetCompositionCursor(int codePageNumber);
bool GetOpenStatus();
void SetOpenStatus(bool open);
uint32_t GetConversionMode();
void SetConversionMode(uint32_t mode);

struct CandidateList {
    int count;
    int selection;
    int pageSize;
    char items[IME_CANDIDATES][IME_CANDIDATE_BYTES];  // UTF-8
};
// The candidate list, false when there is none (no candidates).
bool GetCandidateList(CandidateList* out);
void SetCandidateList(const CandidateList* list);  // null clears it
// The guide line's index (0 none).
int GetGuideLine();
void SetGuideLine(int index);

// Converts UTF-8 text into the code page of that Windows number (932 the
// Japanese, 936, 949, 950 the Chinese and Korean, 125x the single-byte
// pages); characters the code page cannot hold become "?". Result the
// bytes written (at most size - 1).
int Utf8ToCodePage(const char* utf8, int codePageNumber, char* out, int size);

// Test controls: an input context that is missing, and a return to the
// start state.
void SetInputContextAvailable(bool available);
void ResetInputMethod();

}  // namespace plat
