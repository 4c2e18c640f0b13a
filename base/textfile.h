#pragma once
// Two small readers of the program's text files.
//
// TextFile is the one program-wide in-memory text reader: the help screens,
// the lessons and a few other screens take one whole text into it and read
// it by characters, lines and blocks. Only one text is open at a time.
//
// The settings-text functions read the key-and-value files (the options
// file, the interface colour file, the update settings file) straight from
// an open C stream. A reader keeps the last 64 characters it has read,
// newest first, and recognises a key at the space that ends it; the key's
// value is then read at once with the value reader of that key, so the
// value's characters never enter the history:
//
//     char history[KEY_HISTORY_SIZE] = {};
//     for (int c; (c = std::fgetc(f)) != EOF;) {
//         PushKeyHistory(history, c);
//         switch (MatchKeyword(history, keys, keyCount)) { ... }
//     }
#include <cstdint>
#include <cstdio>

// The program-wide text reader. Taking a text in normalises it once: the
// text ends at its first zero byte, each tab becomes a space, and every other
// character below 32 except the line feed is removed (so carriage returns
// vanish and lines end with a single line feed).
namespace TextFile {

// Resets the reader and reads the whole file ("rb") into a buffer of its
// own with a terminator, then normalises it. 1 when the normalised text is
// not empty; 0 when it is (the buffer is then freed) or when the file cannot
// be opened.
int Load(const char* fileName);
// Points the reader at the caller's terminated text and normalises it in
// place. 1 when not empty, else the reader is reset and 0. The caller keeps
// the text and ends with Reset.
int UseBuffer(char* text);
// Frees the reader's own buffer (a caller's text is only forgotten) and
// resets.
void Free();
// Forgets buffer, length and position without freeing.
void Reset();

// The character at the read position as a signed 8-bit value (bytes above
// 127 come back negative), advancing; 0 at the end, without advancing.
int NextChar();
// The character at the read position, not advancing; 0 at the end.
int PeekChar();
// Zero-fills buffer (n bytes), then takes characters up to a line feed
// (consumed) or the end; the first n - 1 are stored, further ones are
// consumed and dropped. Result: the stop character, 10 or 0.
int ReadLine(char* buffer, int n);
// Consumes characters up to and including the next line feed.
void SkipLine();

// The normalised length and the read position of the open text (0 when
// none is open).
int Length();
int Position();

}  // namespace TextFile

constexpr int TEXT_BLOCK_SIZE = 2048;

// One block of a text read through TextFile: a kind that the caller sets and
// keeps for its own use, and up to 2047 characters with a terminator.
struct TextBlock {
    int32_t kind;
    char text[TEXT_BLOCK_SIZE];

    // Zero-fills the record.
    void Clear();
    // Reads the next block of the open TextFile. A line that starts with an
    // at sign where the block would start is skipped, then any empty lines.
    // The text starts with "<prefix>\n" when a prefix is given, then takes
    // characters up to the end of the text or to a backslash at the start
    // of a line (the backslash is consumed, the rest of its line is not), at
    // most 2047 in all. Trailing line feeds are removed; when nothing came
    // after the prefix the text is cleared, prefix included. Result: 1 when
    // the block holds text, else 0.
    int Read(const char* prefix, int32_t kind);
    // Removes line feeds at the end of the text.
    void TrimNewlines();
};
static_assert(sizeof(TextBlock) == 2052);

// ---------------------------------------------------------------------------
// Settings-text functions, all on an open C stream.

constexpr int KEY_HISTORY_SIZE = 64;

// Shifts the history one place towards its end (the oldest character falls
// out) and puts c at its front.
void PushKeyHistory(char* history, int c);

// The index of the first key in table order whose characters, read from its
// end backwards, equal the newest characters of the history; key count when
// none matches or when the newest character is not a space. Keys end with a
// space ("Version "); a key that is the end of a longer key matches wherever
// the longer one does, so it stands after it in the table.
int MatchKeyword(const char* history, const char* const* keys, int keyCount);

// Zero-fills buffer (size bytes) and reads characters until a zero byte, a
// carriage return, a line feed or the end of the file; characters below 32
// are dropped; the first size - 1 are stored and the rest of the line is
// consumed and dropped. Result: the character that stopped it, -1 at the end
// of the file.
int ReadTextLine(FILE* stream, char* buffer, int size);

// As ReadTextLine, but also drops the ten characters that a file name cannot
// hold, and stops reading as soon as size - 1 characters are stored (the
// rest of the line stays unread; the result is then the last character
// stored).
int ReadTextLineNoFileChars(FILE* stream, char* buffer, int size);

// Reads a decimal integer (white space first, as "%d" does) into target and
// clamps target to [low, high]. When no number can be read target keeps its
// value and is clamped. Numbers beyond the 32-bit range count as the nearest
// end of that range.
void ReadClampedInt(FILE* stream, int32_t* target, int32_t low, int32_t high);
// Reads a decimal integer as ReadClampedInt does and keeps the bits of mask.
void ReadMaskedInt(FILE* stream, int32_t* target, int32_t mask);
// Reads a "%f" number into target and clamps: below low, or not a number,
// gives low; above high gives high. When none can be read target keeps its
// value and is clamped.
void ReadClampedFloat(FILE* stream, float* target, float low, float high);

// A 16-byte globally unique id as the system stores it (the audio devices
// are chosen by one).
struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16);

constexpr int GUID_TEXT_SIZE = 37;  // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" and terminator

// The text form of a guid, lower-case hex digits, into out (at least
// GUID_TEXT_SIZE bytes).
void GuidToText(const Guid& id, char* out);
// Parses the text form (either case of hex digits). False when the text is
// not exactly that form; id is then unchanged.
bool TextToGuid(const char* text, Guid* id);

// Reads a line of up to 39 characters and converts it to a guid; a text
// that does not convert leaves the guid unchanged and is not reported.
void ReadUuid(FILE* stream, Guid* id);
// Writes the guid's text form and a line feed.
void WriteUuid(FILE* stream, const Guid& id);

// The frame-rate limits that the "Max FPS " option may take.
constexpr int MAX_FPS_LIMIT_COUNT = 18;
extern const int32_t MaxFpsLimits[MAX_FPS_LIMIT_COUNT];
// The index of a "Max FPS " option value in MaxFpsLimits; -1 when the value
// is not one of them.
int FindMaxFpsIndex(int32_t maxFps);
// The index of the current "Max FPS " option value.
int FindMaxFpsIndex();
