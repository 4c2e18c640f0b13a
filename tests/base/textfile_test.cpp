#include "base/textfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/options.h"
#include "shell/messages.h"
#include "support/testutil.h"

using testutil::TempDir;

namespace {

// A stream holding text, rewound to its start.
FILE* StreamOf(const std::string& text) {
    FILE* f = std::tmpfile();
    if (!f) return nullptr;
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

std::string Rest(FILE* f) {
    std::string out;
    for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
    return out;
}

// A small settings reader of the shape every settings file follows.
struct Settings {
    int32_t version = 1;
    int32_t maxFps = 100;
    int32_t flags = 0;
    float gain = 0.5f;
    char name[16] = {};
    char longName[16] = {};
};

void ReadSettings(FILE* f, Settings* s) {
    // "Long Name " ends with "Name ", so it stands first.
    static const char* const keys[] = {"Version ", "Max FPS ", "Flags ", "Gain ", "Long Name ", "Name "};
    constexpr int count = 6;
    char history[KEY_HISTORY_SIZE] = {};
    for (int c; (c = std::fgetc(f)) != EOF;) {
        PushKeyHistory(history, c);
        switch (MatchKeyword(history, keys, count)) {
            case 0: ReadClampedInt(f, &s->version, 0, 255); break;
            case 1: ReadClampedInt(f, &s->maxFps, 20, 500); break;
            case 2: ReadMaskedInt(f, &s->flags, 0x0F); break;
            case 3: ReadClampedFloat(f, &s->gain, 0.0f, 1.0f); break;
            case 4: ReadTextLine(f, s->longName, sizeof s->longName); break;
            case 5: ReadTextLineNoFileChars(f, s->name, sizeof s->name); break;
            default: break;
        }
    }
}

}  // namespace

TEST(SettingsText, ReadsKeysAndClampsValues) {
    struct Case {
        const char* text;
        int32_t version, maxFps, flags;
        float gain;
        const char* name;
        const char* longName;
    } cases[] = {
        // Plain keys with values in range.
        {"Version 7\nMax FPS 60\nFlags 5\nGain 0.25\n", 7, 60, 5, 0.25f, "", ""},
        // Out of range values clamp, masks keep their bits.
        {"Version 999\nMax FPS 3\nFlags 255\nGain 4\n", 255, 20, 15, 1.0f, "", ""},
        {"Version -4\nGain -1\n", 0, 100, 0, 0.0f, "", ""},
        // Numbers beyond 32 bits count as the nearest end of the range.
        {"Max FPS 99999999999999\nVersion -99999999999999\n", 0, 500, 0, 0.5f, "", ""},
        // A value that is not a number keeps the default, clamped.
        {"Version x\nMax FPS abc\nGain nan\n", 1, 100, 0, 0.0f, "", ""},
        // Lines without a key, a key without its space, keys in other case.
        {"hello world\nVersion\n3\nversion 9\n\nMAX FPS 30\n", 1, 100, 0, 0.5f, "", ""},
        // A key inside a value does not count: values never enter the history.
        {"Long Name Version 9\n", 1, 100, 0, 0.5f, "", "Version 9"},
        // The longer key wins over the key that ends it; CR LF lines.
        {"Long Name abc\r\nName xyz\r\n", 1, 100, 0, 0.5f, "xyz", "abc"},
        // File-name characters are dropped from a name.
        {"Name a*b:c/d?e\n", 1, 100, 0, 0.5f, "abcde", ""},
        // A key at the very end of the file.
        {"Version ", 1, 100, 0, 0.5f, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FILE* f = StreamOf(c.text);
        ASSERT_NE(f, nullptr);
        Settings s;
        ReadSettings(f, &s);
        std::fclose(f);
        EXPECT_EQ(s.version, c.version);
        EXPECT_EQ(s.maxFps, c.maxFps);
        EXPECT_EQ(s.flags, c.flags);
        EXPECT_FLOAT_EQ(s.gain, c.gain);
        EXPECT_STREQ(s.name, c.name);
        EXPECT_STREQ(s.longName, c.longName);
    }
}

TEST(SettingsText, MatchKeywordNeedsTheEndingSpaceAndTakesTheFirstKey) {
    static const char* const keys[] = {"Name ", "Long Name "};
    char history[KEY_HISTORY_SIZE] = {};
    for (char c : std::string("Long Name")) PushKeyHistory(history, c);
    EXPECT_EQ(MatchKeyword(history, keys, 2), 2);
    PushKeyHistory(history, ' ');
    // Both match; the table order decides.
    EXPECT_EQ(MatchKeyword(history, keys, 2), 0);
    EXPECT_EQ(MatchKeyword(history, keys + 1, 1), 0);
}

TEST(SettingsText, LongLinesAreCutAndTheStreamPlacedByTheReader) {
    const std::string line = "abcdefghijklmnopqrst\nnext";
    char buffer[8];

    FILE* f = StreamOf(line);
    EXPECT_EQ(ReadTextLine(f, buffer, sizeof buffer), '\n');
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(Rest(f), "next");
    std::fclose(f);

    f = StreamOf(line);
    ReadTextLineNoFileChars(f, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(Rest(f), "hijklmnopqrst\nnext");
    std::fclose(f);

    // Control characters are dropped; the end of the file gives -1.
    f = StreamOf(
        "a\tb\x01"
        "c");
    EXPECT_EQ(ReadTextLine(f, buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "abc");
    std::fclose(f);
}

TEST(SettingsText, GuidTextRoundTripAndBadTextLeavesTheGuid) {
    Guid id = {0x01234567, 0x89ab, 0xcdef, {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe}};
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    WriteUuid(f, id);
    std::rewind(f);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "01234567-89ab-cdef-1032-547698badcfe\n");
    std::rewind(f);
    Guid back = {};
    ReadUuid(f, &back);
    std::fclose(f);
    EXPECT_EQ(std::memcmp(&back, &id, sizeof id), 0);

    EXPECT_TRUE(TextToGuid("01234567-89AB-CDEF-1032-547698BADCFE", &back));
    EXPECT_EQ(std::memcmp(&back, &id, sizeof id), 0);
    Guid kept = back;
    for (const char* bad : {"", "01234567-89ab-cdef-1032-547698badcf", "01234567x89ab-cdef-1032-547698badcfe",
                            "0123456g-89ab-cdef-1032-547698badcfe"}) {
        EXPECT_FALSE(TextToGuid(bad, &back)) << bad;
        EXPECT_EQ(std::memcmp(&back, &kept, sizeof kept), 0);
    }
}

TEST(SettingsText, MaxFpsLimits) {
    EXPECT_EQ(FindMaxFpsIndex(20), 0);
    EXPECT_EQ(FindMaxFpsIndex(100), 7);
    EXPECT_EQ(FindMaxFpsIndex(500), 17);
    EXPECT_EQ(FindMaxFpsIndex(123), -1);
    const int32_t saved = Options.maxFps;
    Options.maxFps = 240;
    EXPECT_EQ(FindMaxFpsIndex(), 13);
    Options.maxFps = saved;
}

TEST(TextFileReader, NormalisesAndReadsLines) {
    TempDir dir;
    std::string path = dir.file("help.txt");
    ASSERT_TRUE(testutil::WriteText(path, "one\r\ntwo\tthree\r\n\x01\x7f\xe9\r\n"));
    ASSERT_EQ(TextFile::Load(path.c_str()), 1);
    EXPECT_EQ(TextFile::Length(), 17);

    char line[32];
    EXPECT_EQ(TextFile::ReadLine(line, sizeof line), '\n');
    EXPECT_STREQ(line, "one");
    EXPECT_EQ(TextFile::ReadLine(line, 4), '\n');  // cut, the rest of the line consumed
    EXPECT_STREQ(line, "two");
    EXPECT_EQ(TextFile::NextChar(), 0x7f);
    EXPECT_EQ(TextFile::PeekChar(), -23);  // 0xe9 as a signed byte
    EXPECT_EQ(TextFile::NextChar(), -23);
    TextFile::SkipLine();
    EXPECT_EQ(TextFile::NextChar(), 0);
    EXPECT_EQ(TextFile::Position(), 17);
    EXPECT_EQ(TextFile::ReadLine(line, sizeof line), 0);
    EXPECT_STREQ(line, "");
    TextFile::Free();
    EXPECT_EQ(TextFile::Length(), 0);
}

TEST(TextFileReader, EmptyAndMissingTextsDoNotOpen) {
    TempDir dir;
    std::string path = dir.file("ctl.txt");
    ASSERT_TRUE(testutil::WriteText(path, "\r\x01\x02\r\x1b"));
    EXPECT_EQ(TextFile::Load(path.c_str()), 0);
    EXPECT_EQ(TextFile::Length(), 0);
    EXPECT_EQ(TextFile::NextChar(), 0);
    EXPECT_EQ(TextFile::Load(dir.file("missing.txt").c_str()), 0);

    // The text ends at its first zero byte.
    ASSERT_TRUE(testutil::WriteBytes(path, {'a', 'b', 0, 'c'}));
    ASSERT_EQ(TextFile::Load(path.c_str()), 1);
    EXPECT_EQ(TextFile::Length(), 2);
    TextFile::Free();
}

TEST(TextFileReader, CallersTextIsNormalisedInPlaceAndNeverFreed) {
    char text[] = "a\r\nb\tc";
    ASSERT_EQ(TextFile::UseBuffer(text), 1);
    EXPECT_STREQ(text, "a\nb c");
    EXPECT_EQ(TextFile::NextChar(), 'a');
    // Free on a caller's text only forgets it (the text is on the stack here).
    TextFile::Free();
    EXPECT_EQ(TextFile::Length(), 0);
    char empty[] = "\r\r";
    EXPECT_EQ(TextFile::UseBuffer(empty), 0);
}

TEST(TextFileReader, BlocksSplitAtBackslashLines) {
    char text[] =
        "@ comment line\n\n\nfirst block\nsecond line\n\n\\ end of the first\n"
        "\\\n\\\nthird\\ not an end\n\\";
    ASSERT_EQ(TextFile::UseBuffer(text), 1);
    TextBlock block;
    block.Clear();

    EXPECT_EQ(block.Read("Title", 7), 1);
    EXPECT_EQ(block.kind, 7);
    EXPECT_STREQ(block.text, "Title\nfirst block\nsecond line");
    // The rest of the backslash line stays: it is the next block.
    EXPECT_EQ(block.Read(nullptr, 0), 1);
    EXPECT_STREQ(block.text, " end of the first");
    // The next line starts with a backslash: an empty block, prefix cleared too.
    EXPECT_EQ(block.Read("Title", 1), 0);
    EXPECT_STREQ(block.text, "");
    EXPECT_EQ(block.Read(nullptr, 0), 1);
    EXPECT_STREQ(block.text, "third\\ not an end");
    EXPECT_EQ(block.Read(nullptr, 0), 0);
    EXPECT_EQ(block.Read(nullptr, 0), 0);  // at the end of the text
    TextFile::Reset();
}

TEST(TextFileReader, BlockTakesAtMost2047Characters) {
    std::string big(3000, 'x');
    ASSERT_EQ(TextFile::UseBuffer(big.data()), 1);
    TextBlock block;
    EXPECT_EQ(block.Read("pre", 0), 1);
    EXPECT_EQ(std::strlen(block.text), 2047u);
    EXPECT_EQ(std::string(block.text, 4), "pre\n");
    EXPECT_EQ(TextFile::Position(), 2043);
    EXPECT_EQ(block.Read(nullptr, 0), 1);
    EXPECT_EQ(std::strlen(block.text), 957u);
    TextFile::Reset();
}

TEST(TextFileReader, HelpTextsSavedAsUnicode) {
    TempDir dir;
    // A UTF-8 mark is passed over.
    ASSERT_TRUE(testutil::WriteText(dir.file("marked.txt"), "\xEF\xBB\xBFHelp line\n"));
    ClearShownMessages();
    ASSERT_EQ(TextFile::Load(dir.file("marked.txt").c_str()), 1);
    char line[32];
    EXPECT_EQ(TextFile::ReadLine(line, sizeof line), 10);
    EXPECT_STREQ(line, "Help line");
    EXPECT_EQ(ShownMessageCount(), 0);
    // UTF-16 is not read, and says why.
    std::string wide = "\xFF\xFE";
    for (char c : std::string("Help\n")) wide += std::string(1, c) + std::string(1, '\0');
    ASSERT_TRUE(testutil::WriteBytes(dir.file("wide.txt"), std::vector<uint8_t>(wide.begin(), wide.end())));
    EXPECT_EQ(TextFile::Load(dir.file("wide.txt").c_str()), 0);
    EXPECT_EQ(std::string(LastShownMessage()), "Text file saved as UTF-16 : " + dir.file("wide.txt") +
                                                   " (expected 8-bit text in code page 1252)");
    TextFile::Free();
}
