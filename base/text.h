#pragma once
// Small text functions over caller buffers.
//
// Texts are 8-bit strings in one of ten code pages with in-band codes that
// start with a caret:
//   ^0 .. ^7   text colour black, red, green, yellow, blue, magenta, cyan,
//              white (interface palette entries, see ColourCodePaletteEntry)
//   ^8         default colour and default code page
//   ^9         default colour, code page kept
//   ^:         default code page only
//   ^L ^E ^T ^B ^J ^C ^G ^H ^S ^K   code page 0 .. 9 (L is the default)
//   ^^         a caret
//   ^a ^c ^d ^h ^l ^q ^r ^s ^t ^v   in file names only: the characters
//              * : \ # < ? > / " |  that a file name cannot hold
// Texts written to files and to the debug log have their colour codes
// removed (StripColours) but keep their code-page switches.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The code-page letters, code page 0 first.
inline constexpr char CODE_PAGE_LETTERS[] = "LETBJCGHSK";
constexpr int CODE_PAGE_COUNT = 10;
// The ten characters a file name cannot hold and their escape letters, in
// matching order.
inline constexpr char FILE_NAME_CHARS[] = "*:\\#<?>/\"|";
inline constexpr char FILE_ESCAPE_LETTERS[] = "acdhlqrstv";

// The interface palette entry that colour code ^digit (0..7) selects; -1 for
// any other digit.
int ColourCodePaletteEntry(int digit);
// The code page of a code-page letter ('L' -> 0 ... 'K' -> 9), -1 for any
// other character.
int CodePageFromLetter(char letter);

// The code page (0..9) in which the current language's texts are drawn; set
// when a language is loaded. Player names are always stored in code page 0.
extern int InterfaceCodePage;

// ---- Copies and fixed fields -------------------------------------------------

// Copies at most n - 1 characters of source and zero-fills the rest of the n
// bytes, so the last byte is always 0. A null source copies an empty text;
// n of 1 writes only the terminator, n below 1 writes nothing. Result: the
// last byte of the field (dest itself when n is below 1).
char* SafeCopy(char* dest, const char* source, int n);

// Fills exactly n bytes of dest from source with the colour codes removed:
// ^0..^7 and ^9 are dropped, ^8 and ^: become ^L, ^^ stays; a caret before
// anything else is copied and the character after it is handled like any
// other. After the source's end every remaining byte is 0 (so dest is
// terminated only when the result is shorter than n). A two-character
// result that would end at byte n is cut after its caret. Result: the
// output position at which source position cursor lands (a cursor inside a
// two-character code lands where that code's output starts), 0 when it is
// never reached.
int StripColours(char* dest, const char* source, int n, int cursor);
// Two names are the same with their colour codes removed (the first 39
// characters of each).
bool SameVisibleName(const char* a, const char* b);

// Writes text as a field of exactly n bytes to a data file: at most n - 1
// characters, then zeros. Stream is the binary data file type (anything
// with WriteBlock(buffer, n)).
template <class Stream>
void WriteFixedText(Stream& file, const char* text, int n);
// Writes exactly n bytes of text to a data file with its colour codes
// removed as StripColours does.
template <class Stream>
void WriteTextStripColours(Stream& file, const char* text, int n);

// Copies the first n characters of source leaving out every double quote,
// and terminates. dest needs n + 1 bytes. Result: the characters written.
int CopyWithoutQuotes(char* dest, const char* source, int n);

// The escape letter of a file-name character and back; 0 for anything else.
char FileCharToEscape(char c);
char EscapeToFileChar(char letter);
// Removes the ten file-name characters from text in place.
void RemoveFileChars(char* text);
// 1 when text holds none of the ten file-name characters (an empty text is
// valid), else 0.
int IsValidFileName(const char* text);
// A plain base name that commands from other people may turn into a file
// in a folder of the program's choosing: not empty, none of the file-name
// characters (so no folder separator and no ":"), no "..", no control
// characters, and not beginning with a dot.
bool IsPlainFileBaseName(const char* name);
// In place: each caret followed by an escape letter becomes its file-name
// character; every other caret pair, and a caret at the end, stays.
void DecodeFileEscapes(char* text);

// ---- Names and code pages ----------------------------------------------------

// A player name made ready to be shown inside a message, in one of two
// static 32-byte buffers used in turn (a third call reuses the first): ^8
// becomes ^: so that the name's end does not reset the message's colour, a
// caret at the very end is dropped, and when the name holds a backslash or
// a byte above 127 while the interface code page is not 0, ^L comes first
// and at most 24 bytes of the name follow. A longer name is cut so that
// NameToMessage's ^8 still fits.
const char* NameToDisplay(const char* name);
// NameToDisplay with ^8 appended (back to the default colour after the
// name).
const char* NameToMessage(const char* name);
// 1 when codePage is not 0 and text holds a backslash or a byte of 128 or
// above.
int NeedsCodePagePrefix(const char* text, int codePage);
// Moves the text in buffer (size bytes) two places on, keeping its last
// byte a terminator, and writes a caret and the code page's letter in
// front. Nothing happens for a size below 3 or a code page outside 0..9.
void InsertCodePageCode(char* buffer, int size, int codePage);
// InsertCodePageCode when NeedsCodePagePrefix.
void AddCodePagePrefix(char* buffer, int size, int codePage);

// ---- Case and comparison -----------------------------------------------------

// The program's own upper case (the Windows-1252 upper case of the Latin
// letters): a..z, 224..246 and 248..254 lose 32; 154, 156 and 158 lose 16;
// 255 becomes 159; every other byte stays.
uint8_t UpperChar(uint8_t c);
// The 256-entry table of UpperChar. It holds its values from program start;
// BuildUpperTable fills it again.
extern std::array<uint8_t, 256> UpperTable;
void BuildUpperTable();

// Compares two texts through the upper-case table (names of users, hosts
// and bans). Result: the difference of the upper-case values at the first
// position where they differ, or 0. A null text counts as empty.
int CompareNoCase(const char* a, const char* b);
// 1 when text begins with prefix, ignoring the case of ASCII letters only.
// An empty prefix always matches.
int StartsWithNoCase(const char* text, const char* prefix);
// The first position of part in text ignoring the case of ASCII letters;
// null when absent.
const char* FindNoCase(const char* text, const char* part);
// Checks a user name: 0 valid; 1 empty; 2 when it holds a control code, one
// of " # $ % & ', a code 127..191, or one of * , / : ; < > ? \ ^ ` |; 1 when
// otherwise shorter than 3 characters; 3 when it begins or ends with a
// space.
int CheckUserName(const char* name);

// ---- Numbers and small texts -------------------------------------------------

// The decimal integer at the start of text (after white space), 0 when there
// is none; values beyond the int range are held at its ends.
int ParseInt(const char* text);
// A port given as text: its number 0..65535 (decimal digits and nothing
// else), or -1 for anything else.
int ParsePortText(const char* text);
// The number at the start of the first 15 characters of text, a ',' read as
// '.'; 0 when there is none.
float ParseFloat(const char* text);
// 1 for 0-9, A-F, a-f.
int IsHexDigit(int c);
// The value 0..15 of a hex digit (either case); -1 for any other character.
int HexDigitValue(int c);
// "" for 1, "s" for every other count.
const char* PluralSuffix(int n);
// 1 when two 8-character name fields differ (at most 8 characters compared,
// stopping at a common terminator).
int ShortNameDiffers(const char* a, const char* b);

// ---- Times -------------------------------------------------------------------

// A race time in hundredths of a second: "prefix[ ]m:ss.hh" below one hour,
// "prefix[ ]h:mm:ss.hh" from one hour; a negative time counts as 0; the
// space is there when space is nonzero. A nonzero style then adds
// (style + 5) x 16 to the code of every character, prefix included, so that
// the text is drawn with that style's digit glyphs. The result is cut to
// fit size bytes.
void FormatLapTime(char* dest, int size, const char* prefix, int space, int time, int style);
template <size_t N>
void FormatLapTime(char (&dest)[N], const char* prefix, int space, int time, int style) {
    FormatLapTime(dest, static_cast<int>(N), prefix, space, time, style);
}

// Bytes FormatClock writes.
constexpr int FORMAT_CLOCK_BYTES = 16;
// Two clock texts in clock glyphs: at dest the local time of the frame as
// "hh:mm" ("h:mm" in 12-hour form, hour 0 shown as 12, when twelveHour is
// nonzero); at dest + 8 the race clock's "hh:mm". 112 is added to the code
// of every character of both texts. dest needs FORMAT_CLOCK_BYTES bytes.
void FormatClock(char* dest, int twelveHour);

// ---- Clipboard ---------------------------------------------------------------

// Puts text on the clipboard as plain text, emptying it first (an empty
// text only empties it). Result: null on success, else the name of the step
// that failed.
const char* CopyToClipboard(const char* text);

// ---- Template definitions ----------------------------------------------------

namespace text_detail {
constexpr int kFieldStackBytes = 256;

// Fills a field of n bytes through fill(buffer, n) and writes it whole.
template <class Stream, class Fill>
void WriteField(Stream& file, int n, Fill fill) {
    if (n <= 0) return;
    char small[kFieldStackBytes];
    std::vector<char> big;
    char* buf = small;
    if (n > kFieldStackBytes) {
        big.resize(static_cast<size_t>(n));
        buf = big.data();
    }
    fill(buf, n);
    file.WriteBlock(buf, n);
}
}  // namespace text_detail

template <class Stream>
void WriteFixedText(Stream& file, const char* text, int n) {
    text_detail::WriteField(file, n, [text](char* buf, int size) { SafeCopy(buf, text, size); });
}

template <class Stream>
void WriteTextStripColours(Stream& file, const char* text, int n) {
    text_detail::WriteField(file, n, [text](char* buf, int size) { StripColours(buf, text, size, -1); });
}
