#pragma once
// The one single-line editor of the program: the text dialog (the chat and
// command line, names, file names, typed values) and the dedicated host's
// input use it. It keeps the line as characters with attributes (code page,
// colour, the second byte of a double-byte character) and rebuilds from
// them the text with colour and code-page codes that callers read, at most
// maxLength - 1 bytes of it. Also here: the input method (composition,
// candidates, open state) fed by the window's text-editing events.
#include <cstdint>

#include "base/types.h"

constexpr int TEXT_ENTRY_BYTES = 96;
constexpr int COMMAND_MAX_BYTES = 63;  // a command line (not "/me ") at most
constexpr int DEFAULT_COLOUR = 8;

struct EntryChar {
    uint8_t character;
    uint8_t codePage;  // 0..9
    uint8_t colour;    // 0..7, 8 the default colour
    uint8_t trail;     // the second byte of a double-byte character, else 0
};
static_assert(sizeof(EntryChar) == 4);

enum TextEntryMode : int {
    ENTRY_PLAIN = 0,
    ENTRY_FILE_NAME = 1,  // no leading dot or space; file-name characters escaped
    ENTRY_SIMPLE = 2,     // no double-byte characters, no input method
};

// The entry (one for the program).
struct TextEntry {
    static EntryChar chars[TEXT_ENTRY_BYTES];
    static char text[TEXT_ENTRY_BYTES];  // the line with its codes, what callers read
    static int maxLength;                // 1..96, the size of text
    static int cursor;                   // character index
    static int textCursor;               // the same in bytes of text
    static int fixedPrefix;              // characters that cannot be deleted or moved over
    static int historyLine;              // the message line last recalled, -1 none
    static int colour;                   // of newly typed characters
    static int pendingLead;              // a lead byte waiting for its trail
    static int mode;
    static int remaining;  // bytes free in text; 0 while no entry is active
    static EntryChar copiedChars[TEXT_ENTRY_BYTES];
    static char copiedText[TEXT_ENTRY_BYTES];
    static char nameA[TEXT_ENTRY_BYTES], nameB[TEXT_ENTRY_BYTES];

    // Starts an entry: with an initial text the cursor goes after it and
    // prefixLength characters of it (all with -1) become the fixed prefix.
    static void Begin(int maxLength, const char* initialText, int prefixLength, int mode);
    // Reads a text with codes into characters (out) or, with out null, into
    // plain bytes at plainOut; result the number of characters.
    static int SetText(EntryChar* out, char* plainOut, const char* source, int defaultCodePage);
    // Rebuilds the characters from text, the cursor at the end.
    static void Reset(int defaultCodePage);
    static void OnKey(int key);
    // Result 0 when the character was refused for length (interface sound 3).
    static int Insert(int character, int trail, int codePage, int colour);
    static int InsertTyped(int character);
    static int InsertPlain(const char* text);
    static int InsertAttributed(const EntryChar* chars);
    // The pending function key's text; 1 when all of it went in.
    static int InsertFunctionKeyText();
    static void Trim();
    static int Rebuild();
    static int Length();  // characters
    static void SetPrimary(const char* name);
    static int SetSecondaryAndCompare(const char* name);
};

// A function key pressed while a text dialog is up: its text's index + 1
// (0 none). The window code sets it.
extern int32_t PendingFunctionKey;

// ---- Input method -----------------------------------------------------------------

// On the window's composition message: flags of what it holds.
void UpdateComposition(uint32_t flags);
// On its notification message; 1 when handled here.
int ImeNotify(int code);
// The main loop's update after the message pump when a reset is asked for.
void ImeReset();
bool ImeResetPending();
// Each frame of an open text dialog.
void ImeFrame();
void UpdateCandidates();
void SetIMMStatus(bool open);
void ImeRestoreOnOpen();
void ImeSaveOnClose();
// Keeps the state to restore and closes the method (a text dialog for a
// command or for text without double-byte characters).
void ImeSaveForCommand();
// The input-method button's caption and colour; 1 when the typing code page
// is 7 or 8 and a keyboard-layout notice is set.
int ImeIndicator(const Colour** colour, const char** caption);
bool ImeActive();
bool ImeOpen();
void ClearComposition();
void ImeGuideLine();

// The open composition as the edit line shows it.
bool ImeCompositionShown();
const char* ImeCompositionText();
int ImeCompositionCursor();  // bytes, -1 none
// The candidate list while there is one (texts in the typing code page).
struct ImeCandidates {
    int count, selection, pageSize;
    char items[32][64];
};
const ImeCandidates* ImeCandidateList();
// Back to the start state (tests).
void ResetInputMethodState();
