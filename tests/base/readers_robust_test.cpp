// Corrupt and hostile input for the base readers: every truncation, count
// fields set to extreme values, random mutations and random bytes behind a
// valid header. Each reader must fail cleanly or give a sane result, never
// read outside its buffers, and leave its destination alone on failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/arrays.h"
#include "base/cmdline.h"
#include "base/colour.h"
#include "base/datafile.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/textfile.h"
#include "shell/messages.h"
#include "support/bytewriter.h"
#include "support/corrupt.h"
#include "support/testutil.h"

namespace fs = std::filesystem;
using testutil::ByteWriter;
using testutil::CorruptPlan;
using testutil::ForEachCorruption;
using testutil::MemoryStream;

namespace {

// Runs a test inside a fresh folder and comes back afterwards.
struct InTempDir {
    testutil::TempDir dir;
    fs::path home = fs::current_path();
    InTempDir() { fs::current_path(dir.path()); }
    ~InTempDir() { fs::current_path(home); }
};

}  // namespace

TEST(ReaderRobustness, DataFileReadsStayInsideTheBlock) {
    ByteWriter w(1);
    for (int i = 0; i < 12; i++) w.I32(i * 0x01010101);
    CorruptPlan plan;
    plan.keepPrefix = 0;
    ForEachCorruption(
        w.bytes,
        [](const std::vector<uint8_t>& bytes) {
            MemoryStream m(bytes);
            // Each read of a mixed sequence is bounded: a wild count makes the
            // block and skip reads refuse, never overrun.
            int32_t n = m.file.ReadInt();
            uint8_t buffer[64];
            uint32_t want = static_cast<uint32_t>(n) % 80u;
            int got = m.file.ReadBlock(buffer, want > sizeof buffer ? sizeof buffer : want);
            if (!got) { EXPECT_EQ(m.file.BytesLeft(), 0); }
            m.file.Skip(m.file.ReadInt());
            m.file.ReadShort();
            m.file.ReadFloatClamped(0.0f, 1.0f);
            EXPECT_GE(m.file.BytesLeft(), 0);
            EXPECT_FALSE(m.file.Holds(m.file.BytesLeft() + 1, 1));
            EXPECT_FALSE(m.file.Holds(0x7FFFFFFF, 0x7FFFFFFF));
            while (m.file.ReadByte() >= 0) {}
            EXPECT_EQ(m.file.BytesLeft(), 0);
            EXPECT_EQ(m.file.ReadInt(), 0);
        },
        plan);
}

TEST(ReaderRobustness, IntAndFrameArraysRefuseLyingCounts) {
    ByteWriter w(1);
    w.I32(3).I32(7).I32(8).I32(9);  // an int array
    w.I32(2).I32(1).I32(2);         // one to skip
    w.I16(2).I16(2);                // two frames of two records
    for (int i = 0; i < 16; i++) w.I32(100 + i);
    CorruptPlan plan;
    plan.fields = {8, 24};
    plan.shortFields = {36, 38};
    ForEachCorruption(
        w.bytes,
        [](const std::vector<uint8_t>& bytes) {
            MemoryStream m(bytes);
            IntArray a;
            int32_t sentinel[1] = {42};
            // A failed read keeps what the array held.
            a.items = static_cast<int32_t*>(std::malloc(sizeof sentinel));
            a.items[0] = 42;
            a.count = 1;
            bool ok = a.Read(m.file);
            if (ok) {
                EXPECT_GE(a.count, 0);
                EXPECT_LE(a.count, static_cast<int32_t>(bytes.size() / 4));
                if (a.count > 0) { EXPECT_NE(a.items, nullptr); }
            } else {
                ASSERT_EQ(a.count, 1);
                EXPECT_EQ(a.items[0], sentinel[0]);
            }
            SkipIntArray(m.file);
            FrameRecordArray f;
            if (f.Read(m.file)) {
                EXPECT_TRUE(f.recordCount == 0 || f.records != nullptr);
                for (int i = 0; i < f.recordCount; i++) (void)f.records[i].w[3];
            } else {
                EXPECT_EQ(f.recordCount, 0);
                EXPECT_EQ(f.records, nullptr);
            }
        },
        plan);
}

TEST(ReaderRobustness, ColourSetKeepsItsValuesOnAShortOrForeignFile) {
    InTempDir here;
    ByteWriter w(COLOUR_FILE_VERSION, COLOUR_FILE_MAGIC);
    const char name[16] = "Works Red";
    for (char c : name) w.U8(static_cast<uint8_t>(c));
    for (int i = 0; i < 8; i++) w.U8(20 + i).U8(200).U8(5).U8(0xFF);
    CorruptPlan plan;
    plan.mutations = 120;
    plan.tails = 30;
    ForEachCorruption(
        w.bytes,
        [](const std::vector<uint8_t>& bytes) {
            ASSERT_TRUE(testutil::WriteBytes("set.col", bytes));
            ColourConfig set;
            std::memset(&set, 0x33, sizeof set);
            const ColourConfig before = set;
            if (set.Load("set.col")) {
                EXPECT_LT(std::strlen(set.name), sizeof set.name);
                for (int i = 0; i < 4; i++) {
                    for (const Colour& c : {set.first[i], set.second[i]}) {
                        EXPECT_GE(c.r, COLOUR_SET_MIN);
                        EXPECT_LE(c.r, COLOUR_SET_MAX);
                        EXPECT_EQ(c.flags, 0);
                    }
                }
            } else {
                EXPECT_EQ(ColourConfig::Differs(set, before), 0);
            }
            MemoryStream m(bytes);
            ColourConfig raw;
            std::memset(&raw, 0, sizeof raw);
            raw.Read(m.file);
            EXPECT_LT(std::strlen(raw.name), sizeof raw.name);
        },
        plan);
}

TEST(ReaderRobustness, LanguageFilesOfAnyBytesLoad) {
    InTempDir here;
    fs::create_directories("data/language");
    std::string text =
        "tx_codepage 1252\r\n"
        "tx_langname Testisch\n"
        "3a_cnocolon Datei nicht offen :\n"
        "3g_filetoos Zu kurz :\n"
        "3a_trbochrg turbo\n";
    std::vector<uint8_t> valid(text.begin(), text.end());
    CorruptPlan plan;
    plan.mutations = 150;
    plan.tails = 40;
    plan.keepPrefix = 0;
    plan.truncStep = 3;
    ForEachCorruption(
        valid,
        [](const std::vector<uint8_t>& bytes) {
            ASSERT_TRUE(testutil::WriteBytes("data/language/Testisch.txt", bytes));
            LoadLanguage("Testisch", true);
            // Every row still points at a terminated text within its length.
            for (LangId id : {TX_3a_cnocolon, TX_3g_filetoos, TX_tx_langname, TX_3a_trbochrg}) {
                EXPECT_LT(std::strlen(Tx(id)), 128u);
            }
            char display[40] = "";
            ReadLanguageHeader("Testisch", display, sizeof display);
            EXPECT_LT(std::strlen(display), sizeof display);
            ResetLanguageTable();
        },
        plan);
    SelectLanguage("English");
}

TEST(ReaderRobustness, TextReaderAndSettingsValuesOfAnyBytes) {
    InTempDir here;
    std::string text = "@ comment\nFirst block\nline two\n\\ end\n\n\nSecond\t block\r\n\\\nlast";
    std::vector<uint8_t> valid(text.begin(), text.end());
    CorruptPlan plan;
    plan.mutations = 150;
    plan.tails = 40;
    plan.keepPrefix = 0;
    ForEachCorruption(
        valid,
        [](const std::vector<uint8_t>& bytes) {
            std::vector<char> buffer(bytes.begin(), bytes.end());
            buffer.push_back(0);
            if (TextFile::UseBuffer(buffer.data())) {
                EXPECT_LE(TextFile::Length(), static_cast<int>(bytes.size()));
                TextBlock block;
                int blocks = 0;
                while (blocks < 100 && block.Read(blocks % 2 ? "pre" : nullptr, 1)) {
                    EXPECT_LT(std::strlen(block.text), sizeof block.text);
                    blocks++;
                }
                char line[8];
                while (TextFile::ReadLine(line, sizeof line) == 10) EXPECT_LT(std::strlen(line), sizeof line);
                EXPECT_LE(TextFile::Position(), TextFile::Length());
            }
            TextFile::Reset();

            ASSERT_TRUE(testutil::WriteBytes("values.txt", bytes));
            FILE* f = std::fopen("values.txt", "rb");
            ASSERT_NE(f, nullptr);
            char small[6];
            int32_t i = 5;
            float x = 0.5f;
            Guid id;
            for (int k = 0; k < 4; k++) {
                ReadClampedInt(f, &i, -3, 9);
                EXPECT_GE(i, -3);
                EXPECT_LE(i, 9);
                ReadClampedFloat(f, &x, 0.0f, 1.0f);
                EXPECT_GE(x, 0.0f);
                EXPECT_LE(x, 1.0f);
                ReadTextLine(f, small, sizeof small);
                EXPECT_LT(std::strlen(small), sizeof small);
                ReadTextLineNoFileChars(f, small, sizeof small);
                EXPECT_LT(std::strlen(small), sizeof small);
                ReadUuid(f, &id);
            }
            std::fclose(f);
        },
        plan);
}

TEST(ReaderRobustness, OptionsFileOfAnyBytesGivesValuesInRange) {
    InTempDir here;
    ASSERT_TRUE(SetOptionsFileName("cfg.txt"));
    EXPECT_FALSE(ReadOptionsFile());  // no file yet: defaults
    ASSERT_TRUE(WriteOptionsFile());
    std::vector<uint8_t> valid = testutil::ReadBytes("cfg.txt");
    ASSERT_GT(valid.size(), 100u);
    CorruptPlan plan;
    plan.mutations = 60;
    plan.tails = 10;
    plan.keepPrefix = 0;
    plan.truncStep = valid.size() / 25 + 1;
    ForEachCorruption(
        valid,
        [](const std::vector<uint8_t>& bytes) {
            ASSERT_TRUE(testutil::WriteBytes("cfg.txt", bytes));
            ReadOptionsFile();
            EXPECT_LT(std::strlen(Options.plyName), sizeof Options.plyName);
            EXPECT_LT(std::strlen(Options.gameName), sizeof Options.gameName);
            EXPECT_LT(std::strlen(Options.serverIp), sizeof Options.serverIp);
        },
        plan);
    Options = OptionValues();
}

TEST(ReaderRobustness, CommandLinesAndLinksOfAnyBytes) {
    InTempDir here;
    std::string line =
        "/host=My Host/pass=abc/maxguests=8/adminslots=8/laps=250 // c\n/qual=20"
        "/cars=ALL-ROAD/vote=no/pps=12/weather=9/start=random/player=Some^dName/mp=1.2.3.4 63392";
    std::vector<uint8_t> valid(line.begin(), line.end());
    CorruptPlan plan;
    plan.keepPrefix = 0;
    plan.truncStep = 2;
    ForEachCorruption(
        valid,
        [](const std::vector<uint8_t>& bytes) {
            std::string text(bytes.begin(), bytes.end());
            ResetCommandLine();
            ParseCommandLine(text.c_str());
            EXPECT_LT(std::strlen(Options.plyName), sizeof Options.plyName);
            EXPECT_LT(std::strlen(Options.gameName), sizeof Options.gameName);

            std::string link = text + "%4%zz%%41%";
            std::vector<char> decoded(link.begin(), link.end());
            decoded.push_back(0);
            const std::string before(decoded.data());
            if (!PercentDecode(decoded.data())) { EXPECT_EQ(before, decoded.data()); }
            EXPECT_LE(std::strlen(decoded.data()), before.size());
            uint32_t mask = 0x1234;
            if (!ParseCarList(text.c_str(), &mask)) { EXPECT_EQ(mask, 0x1234u); }
        },
        plan);

    // The same options from a "cfg" file, whose text the parse reads in
    // place of the command line (a cfg option inside it is refused as given
    // twice).
    const std::string cfg = "/host=Cfg Host/maxguests=4/laps=12/cfg=c.txt\n/player=Me/weather=2";
    CorruptPlan cfgPlan = testutil::Plan(9, 120, 30, 2);
    cfgPlan.keepPrefix = 1;
    ForEachCorruption(
        std::vector<uint8_t>(cfg.begin(), cfg.end()),
        [](const std::vector<uint8_t>& bytes) {
            ASSERT_TRUE(testutil::WriteBytes("c.txt", bytes));
            ResetCommandLine();
            ParseCommandLine("/cfg=c.txt");
            EXPECT_LT(std::strlen(Options.plyName), sizeof Options.plyName);
            EXPECT_LT(std::strlen(Options.gameName), sizeof Options.gameName);
        },
        cfgPlan);

    // Links: "VKR://" and percent-encoded options, decoded in place and then
    // parsed as a command line.
    const std::string program = fs::current_path().string() + "/VKR ";
    const std::string link = "VKR://host=My%20Host/pass=a%2Fb/player=%41%42/laps=5";
    CorruptPlan linkPlan = testutil::Plan(10, 200, 40);
    linkPlan.keepPrefix = 6;
    ForEachCorruption(
        std::vector<uint8_t>(link.begin(), link.end()),
        [&](const std::vector<uint8_t>& bytes) {
            std::string text(bytes.begin(), bytes.end());
            text = text.substr(0, std::strlen(text.c_str()));
            char argument[512];
            std::snprintf(argument, sizeof argument, "%s", text.c_str());
            ResetCommandLine();
            const fs::path before = fs::current_path();
            if (HandleUrlOrFileArgument((program + text).c_str(), argument) == 1) {
                EXPECT_LT(std::strlen(argument), sizeof argument);
                ParseCommandLine(argument);
            }
            fs::current_path(before);
            EXPECT_LT(std::strlen(Options.plyName), sizeof Options.plyName);
        },
        linkPlan);
    ResetCommandLine();
    Options = OptionValues();
}

TEST(ReaderRobustness, FileStreamsReadOnlyWhatTheFileHolds) {
    InTempDir here;
    ByteWriter w(3, "VKRTST");
    for (int i = 0; i < 10; i++) w.I32(i % 3 ? 0x7FFFFFFF : 8);
    CorruptPlan plan = testutil::Plan(17, 80, 20, 2);
    plan.keepPrefix = 8;
    ForEachCorruption(
        w.bytes,
        [](const std::vector<uint8_t>& bytes) {
            ASSERT_TRUE(testutil::WriteBytes("f.bin", bytes));
            for (bool keepFile : {true, false}) {
                DataFile f;
                int32_t version = 0;
                if (!f.OpenRead(nullptr, "f.bin", "VKRTST", &version, 3, keepFile)) {
                    EXPECT_FALSE(f.IsOpen());
                    continue;
                }
                EXPECT_LE(version, 3);
                const int64_t size = f.BytesLeft();
                EXPECT_EQ(size, static_cast<int64_t>(bytes.size()) - 8);
                uint8_t block[16];
                int64_t taken = 0;  // bytes the reads said they took
                for (int k = 0; k < 6; k++) {
                    const int32_t n = f.ReadInt();
                    taken += 4;
                    if (f.Skip(n)) {
                        taken += n;
                    } else if (n >= 0) {
                        EXPECT_LT(f.BytesLeft(), n);  // a negative skip is refused whatever is left
                    }
                    if (f.ReadBlock(block, sizeof block)) taken += sizeof block;
                }
                EXPECT_GE(f.BytesLeft(), 0);
                EXPECT_LE(taken - 4 * 6, size);  // skips and blocks never took more than there was
                EXPECT_TRUE(f.Close());
            }
            uint32_t size = 0;
            char* whole = ReadWholeFile("f.bin", &size);
            ASSERT_NE(whole, nullptr);
            EXPECT_EQ(size, bytes.size());
            EXPECT_EQ(whole[size], 0);
            std::free(whole);
            if (TextFile::Load("f.bin")) { EXPECT_LE(TextFile::Length(), static_cast<int>(bytes.size())); }
            TextFile::Free();
        },
        plan);
}
