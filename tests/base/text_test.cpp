#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/debuglog.h"
#include "base/text.h"
#include "platform/clipboard.h"
#include "platform/wallclock.h"
#include "scene/clocks.h"

namespace {

std::string Bytes(const char* p, int n) { return std::string(p, static_cast<size_t>(n)); }

// Collects what a data file would be given.
struct FakeStream {
    std::string written;
    void WriteBlock(const void* buf, int n) {
        written.append(static_cast<const char*>(buf), static_cast<size_t>(n));
    }
};

}  // namespace

TEST(TextStripColours, CodesAreDroppedOrRewritten) {
    struct Case {
        const char* source;
        int n;
        std::string expected;  // exactly n bytes
    };
    const Case cases[] = {
        {"^1Ab^8c", 8, std::string("Ab^Lc\0\0\0", 8)},
        {"^^x", 4, std::string("^^x\0", 4)},
        {"^9a^7b^:c^0", 8, std::string("ab^Lc\0\0\0", 8)},
        {"a^Eb", 5, std::string("a^Eb\0", 5)},  // code-page switches stay
        {"^x", 3, std::string("^x\0", 3)},      // caret before anything else is copied
        {"^^1", 4, std::string("^^1\0", 4)},    // an escaped caret does not start a code
        {"a^", 3, std::string("a^\0", 3)},
        {"ab^8", 3, std::string("ab^", 3)},    // pair cut after its caret at the end
        {"abcdef", 3, std::string("abc", 3)},  // no terminator when the text fills n
        {nullptr, 3, std::string("\0\0\0", 3)},
    };
    for (const Case& c : cases) {
        char out[16];
        std::memset(out, 'Z', sizeof out);
        StripColours(out, c.source, c.n, -1);
        EXPECT_EQ(Bytes(out, c.n), c.expected) << (c.source ? c.source : "(null)");
        EXPECT_EQ(out[c.n], 'Z') << "wrote past n for " << (c.source ? c.source : "(null)");
    }
}

TEST(TextStripColours, CursorLandsOnOutputPosition) {
    struct Case {
        const char* source;
        int n;
        int cursor;
        int landed;
    };
    const Case cases[] = {
        {"^1Ab", 8, 3, 1},    // on 'b'
        {"^1Ab", 8, 4, 2},    // on the terminator
        {"x^1b", 8, 2, 1},    // inside a dropped code: where its output would start
        {"a^8b", 8, 3, 3},    // after ^8 written as ^L
        {"abcdef", 3, 5, 0},  // beyond the output
        {"ab", 8, 9, 0},      // beyond the text
    };
    for (const Case& c : cases) {
        char out[16];
        EXPECT_EQ(StripColours(out, c.source, c.n, c.cursor), c.landed) << c.source << " @" << c.cursor;
    }
}

TEST(TextFixedFields, SafeCopyAndFieldWriters) {
    char buf[8];
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(SafeCopy(buf, "abcde", 4), buf + 3);
    EXPECT_EQ(Bytes(buf, 5), std::string("abc\0Z", 5));

    std::memset(buf, 'Z', sizeof buf);
    SafeCopy(buf, "ab", 6);
    EXPECT_EQ(Bytes(buf, 7), std::string("ab\0\0\0\0Z", 7));

    std::memset(buf, 'Z', sizeof buf);
    SafeCopy(buf, nullptr, 3);
    SafeCopy(buf + 4, "abc", 1);
    SafeCopy(buf + 6, "abc", 0);  // writes nothing
    EXPECT_EQ(Bytes(buf, 8), std::string("\0\0\0Z\0ZZZ", 8));

    FakeStream f;
    WriteFixedText(f, "twenty characters...", 16);
    WriteFixedText(f, "abc", 16);
    EXPECT_EQ(f.written, std::string("twenty characte\0", 16) + std::string("abc") + std::string(13, '\0'));

    FakeStream g;
    WriteTextStripColours(g, "^3Ann^8x", 8);
    EXPECT_EQ(g.written, std::string("Ann^Lx\0\0", 8));

    FakeStream h;  // a field larger than the writers' stack buffer
    WriteFixedText(h, std::string(400, 'q').c_str(), 300);
    ASSERT_EQ(h.written.size(), 300u);
    EXPECT_EQ(h.written, std::string(299, 'q') + std::string(1, '\0'));
}

TEST(TextFixedFields, CopyWithoutQuotes) {
    char out[16];
    EXPECT_EQ(CopyWithoutQuotes(out, "a\"b\"cd", 4), 2);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(CopyWithoutQuotes(out, "\"xy\"", 10), 2);
    EXPECT_STREQ(out, "xy");
}

TEST(TextFileNames, EscapesAndFileNameCharacters) {
    const char chars[] = "*:\\#<?>/\"|";
    const char letters[] = "acdhlqrstv";
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(FileCharToEscape(chars[i]), letters[i]);
        EXPECT_EQ(EscapeToFileChar(letters[i]), chars[i]);
    }
    EXPECT_EQ(FileCharToEscape('a'), 0);
    EXPECT_EQ(FileCharToEscape(0), 0);
    EXPECT_EQ(EscapeToFileChar('b'), 0);
    EXPECT_EQ(EscapeToFileChar(0), 0);

    struct Case {
        const char* in;
        const char* out;
    };
    const Case decode[] = {
        {"a^sb^8", "a/b^8"}, {"^a^c^d^h^l^q^r^s^t^v", "*:\\#<?>/\"|"},
        {"^^s", "^^s"},  // an escaped caret is a pair of its own
        {"x^", "x^"},        {"^1^s", "^1/"},
    };
    for (const Case& c : decode) {
        char buf[64];
        std::strcpy(buf, c.in);
        DecodeFileEscapes(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }

    char text[] = "a*b:c/d\\e|f";
    EXPECT_EQ(IsValidFileName(text), 0);
    RemoveFileChars(text);
    EXPECT_STREQ(text, "abcdef");
    EXPECT_EQ(IsValidFileName(text), 1);
    EXPECT_EQ(IsValidFileName(""), 1);
    EXPECT_EQ(IsValidFileName("what?"), 0);
}

TEST(TextNames, NameToDisplay) {
    struct Case {
        const char* name;
        int codePage;
        std::string expected;
    };
    const std::string x23(23, 'x');
    const std::string pairAtCut = x23 + "^1\\";
    const Case cases[] = {
        {"Bob^8", 0, "Bob^:"},
        {"Bob^", 0, "Bob"},
        {"^^8", 0, "^^8"},  // an escaped caret and a plain 8
        {"^1Red^8", 3, "^1Red^:"},
        {"a\\b", 3, "^La\\b"},
        {"a\\b", 0, "a\\b"},
        {"\xe9t\xe9", 2, "^L\xe9t\xe9"},
        {"plain", 5, "plain"},
        {"\\abcdefghijklmnopqrstuvwxyz", 3, "^L\\abcdefghijklmnopqrstuvw"},  // 24 bytes behind ^L
        {pairAtCut.c_str(), 3, "^L" + x23},                                  // a pair is not split at the cut
    };
    for (const Case& c : cases) {
        InterfaceCodePage = c.codePage;
        EXPECT_EQ(std::string(NameToDisplay(c.name)), c.expected) << c.name << " page " << c.codePage;
    }
    InterfaceCodePage = 0;
}

TEST(TextNames, AlternatingBuffersAndMessageForm) {
    InterfaceCodePage = 0;
    const char* a = NameToDisplay("one");
    const char* b = NameToDisplay("two");
    EXPECT_NE(a, b);
    EXPECT_STREQ(a, "one");
    EXPECT_STREQ(b, "two");
    const char* c = NameToDisplay("three");
    EXPECT_EQ(c, a);
    EXPECT_STREQ(b, "two");

    EXPECT_STREQ(NameToMessage("Bob^8"), "Bob^:^8");
    // A long name is cut so that the closing ^8 still fits the 32-byte buffer.
    const std::string longName(60, 'n');
    const std::string m = NameToMessage(longName.c_str());
    EXPECT_LE(m.size(), 31u);
    EXPECT_EQ(m.substr(m.size() - 2), "^8");
    InterfaceCodePage = 4;
    const std::string lp = NameToMessage(("\\" + longName).c_str());
    EXPECT_EQ(lp, "^L\\" + std::string(23, 'n') + "^8");
    InterfaceCodePage = 0;
}

TEST(TextNames, CodePagePrefix) {
    EXPECT_EQ(NeedsCodePagePrefix("a\\b", 0), 0);
    EXPECT_EQ(NeedsCodePagePrefix("a\\b", 1), 1);
    EXPECT_EQ(NeedsCodePagePrefix("a\x80", 1), 1);
    EXPECT_EQ(NeedsCodePagePrefix("abc", 9), 0);

    char buf[8] = "abc";
    InsertCodePageCode(buf, 8, 2);
    EXPECT_STREQ(buf, "^Tabc");
    char full[8] = "abcdefg";
    InsertCodePageCode(full, 8, 9);
    EXPECT_STREQ(full, "^Kabcde");

    char plain[8] = "abc";
    AddCodePagePrefix(plain, 8, 3);
    EXPECT_STREQ(plain, "abc");
    char slash[8] = "a\\";
    AddCodePagePrefix(slash, 8, 3);
    EXPECT_STREQ(slash, "^Ba\\");

    EXPECT_EQ(CodePageFromLetter('L'), 0);
    EXPECT_EQ(CodePageFromLetter('K'), 9);
    EXPECT_EQ(CodePageFromLetter('x'), -1);
    const int entries[8] = {1, 2, 3, 4, 5, 6, 7, 9};
    for (int d = 0; d < 8; ++d) EXPECT_EQ(ColourCodePaletteEntry(d), entries[d]);
    EXPECT_EQ(ColourCodePaletteEntry(8), -1);
}

TEST(TextCase, UpperTable) {
    const int pairs[][2] = {
        {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'{', '{'}, {'`', '`'}, {224, 192},
        {246, 214}, {247, 247}, {248, 216}, {254, 222}, {255, 159}, {154, 138},
        {156, 140}, {158, 142}, {223, 223}, {155, 155}, {0, 0},
    };
    BuildUpperTable();
    for (const auto& p : pairs) {
        EXPECT_EQ(UpperChar(static_cast<uint8_t>(p[0])), p[1]) << p[0];
        EXPECT_EQ(UpperTable[p[0]], p[1]) << p[0];
    }
}

TEST(TextCase, Comparisons) {
    struct Cmp {
        const char* a;
        const char* b;
        int result;
    };
    const Cmp compares[] = {
        {"abc", "ABC", 0},   {"\xe0\xfe\xff", "\xc0\xde\x9f", 0}, {"abc", "abd", 'C' - 'D'},
        {"ab", "abc", -'C'}, {"\xf7", "\xd7", 0xf7 - 0xd7},  // division sign and multiplication sign are not a pair
        {"", "", 0},
    };
    for (const Cmp& c : compares) EXPECT_EQ(CompareNoCase(c.a, c.b), c.result) << c.a << " / " << c.b;

    EXPECT_EQ(StartsWithNoCase("Hello", "HE"), 1);
    EXPECT_EQ(StartsWithNoCase("x", ""), 1);
    EXPECT_EQ(StartsWithNoCase("He", "Hello"), 0);
    EXPECT_EQ(StartsWithNoCase("\xe0x", "\xc0"), 0);  // only ASCII letters here

    const char* hello = "Hello";
    EXPECT_EQ(FindNoCase(hello, "LLO"), hello + 2);
    EXPECT_EQ(FindNoCase(hello, "hello"), hello);
    EXPECT_EQ(FindNoCase(hello, "lo!"), nullptr);
    EXPECT_EQ(FindNoCase("Hi", "Hello"), nullptr);
    EXPECT_EQ(FindNoCase(hello, ""), hello);
}

TEST(TextNames, CheckUserName) {
    struct Case {
        const char* name;
        int result;
    };
    const Case cases[] = {
        {"abc", 0},    {"a b", 0},   {"ab\xc0", 0}, {"", 1},       {"ab", 1},
        {"a*b", 2},    {"a\"bc", 2}, {"ab'c", 2},   {"ab\x7f", 2}, {"ab\xbf", 2},
        {"ab\x1f", 2}, {"a`b", 2},   {"a|b", 2},    {"a^", 2},  // characters before length
        {" abc", 3},   {"abc ", 3},  {"a ", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckUserName(c.name), c.result) << "\"" << c.name << "\"";
}

TEST(TextNumbers, ParseAndSmallHelpers) {
    EXPECT_EQ(ParseInt("42"), 42);
    EXPECT_EQ(ParseInt("  -7x"), -7);
    EXPECT_EQ(ParseInt("x1"), 0);
    EXPECT_EQ(ParseInt("99999999999"), INT_MAX);

    EXPECT_FLOAT_EQ(ParseFloat("1,5"), 1.5f);
    EXPECT_FLOAT_EQ(ParseFloat("-0.25"), -0.25f);
    EXPECT_FLOAT_EQ(ParseFloat("abc"), 0.0f);
    EXPECT_EQ(ParseFloat("0.00000000000001"), 0.0f);    // only 15 characters are read
    EXPECT_EQ(ParseFloat("               1.5"), 0.0f);  // the number starts too late

    EXPECT_EQ(ShortNameDiffers("ABCDEFGHx", "ABCDEFGHy"), 0);
    EXPECT_EQ(ShortNameDiffers("AB", "AC"), 1);
    EXPECT_EQ(ShortNameDiffers("AB", "AB"), 0);
    EXPECT_STREQ(PluralSuffix(1), "");
    EXPECT_STREQ(PluralSuffix(0), "s");
    EXPECT_EQ(IsHexDigit('f'), 1);
    EXPECT_EQ(IsHexDigit('g'), 0);
    for (const auto& [c, v] :
         {std::pair{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', -1}, {'/', -1}, {':', -1}})
        EXPECT_EQ(HexDigitValue(c), v) << c;
}

TEST(TextTimes, FormatLapTime) {
    struct Case {
        int time;
        const char* prefix;
        int space;
        const char* expected;
    };
    const Case cases[] = {
        {6123, "", 0, "1:01.23"},        {360000, "", 0, "1:00:00.00"},   {-5, "", 0, "0:00.00"},
        {359999, "", 0, "59:59.99"},     {3723456, "", 0, "10:20:34.56"}, {0, "", 1, " 0:00.00"},
        {6123, "Lap", 1, "Lap 1:01.23"}, {99, "+", 0, "+0:00.99"},
    };
    for (const Case& c : cases) {
        char out[32];
        FormatLapTime(out, c.prefix, c.space, c.time, 0);
        EXPECT_STREQ(out, c.expected) << c.time;
    }

    char styled[32];
    FormatLapTime(styled, "+", 0, 6123, 2);
    std::string expected = "+1:01.23";
    for (char& ch : expected) ch = static_cast<char>(static_cast<uint8_t>(ch) + 112);
    EXPECT_EQ(std::string(styled), expected);

    char small[5];
    FormatLapTime(small, "", 0, 6123, 0);
    EXPECT_STREQ(small, "1:01");
}

TEST(TextTimes, FormatClock) {
    auto plain = [](const char* p) {
        std::string s;
        for (; *p; ++p) s += static_cast<char>(static_cast<uint8_t>(*p) - 112);
        return s;
    };
    struct Case {
        int hour, minute, twelve;
        const char* local;
    };
    const Case cases[] = {
        {0, 7, 0, "00:07"},   {0, 7, 1, "12:07"},  {13, 45, 1, "1:45"},
        {13, 45, 0, "13:45"}, {12, 0, 1, "12:00"},
    };
    SetRaceClockHourMinute(14, 5);
    for (const Case& c : cases) {
        plat::SetTestWallClock(true, plat::UtcToFileTime(2026, 3, 5, c.hour, c.minute, 9, 0), 0);
        CaptureFrameTime();
        char out[FORMAT_CLOCK_BYTES];
        std::memset(out, 'Z', sizeof out);
        FormatClock(out, c.twelve);
        EXPECT_EQ(plain(out), c.local);
        EXPECT_EQ(plain(out + 8), "14:05");
        EXPECT_EQ(out[7], 0);
        EXPECT_EQ(out[15], 0);
    }
    plat::SetTestWallClock(false);
    SetRaceClockHourMinute(0, 0);
}

TEST(TextClipboard, CopyToClipboard) {
    EXPECT_EQ(CopyToClipboard("lap 1:01.23"), nullptr);
    char out[32];
    ASSERT_TRUE(plat::ClipboardGetText(out, sizeof out));
    EXPECT_STREQ(out, "lap 1:01.23");
    EXPECT_EQ(CopyToClipboard(""), nullptr);
    EXPECT_FALSE(plat::ClipboardGetText(out, sizeof out));  // emptied, nothing set
}
