#include "base/datafile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/services.h"
#include "platform/files.h"
#include "shell/messages.h"
#include "shell/process.h"
#include "support/testutil.h"

using testutil::TempDir;
using Bytes = std::vector<uint8_t>;

namespace {

// The message capture records the text whatever the screen; any non-null
// screen asks the stream to report (as a message dialog over it, or a
// message line while it has one).
ScreenProcess* Screen() {
    static ScreenProcess placeholder = {};
    return &placeholder;
}

Bytes Header(const char* magic, int version) {
    Bytes b(magic, magic + 6);
    b.push_back(static_cast<uint8_t>(version >> 8));
    b.push_back(static_cast<uint8_t>(version));
    return b;
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(DataFileOpen, AcceptsKnownVersionsAndRefusesWithTextAndName) {
    TempDir dir;
    ASSERT_TRUE(plat::MakeDirectory(dir.file("folder").c_str()));
    const Bytes body = {1, 2, 3, 4};
    struct Case {
        const char* what;
        Bytes bytes;  // empty: no file is written
        bool keepFile;
        const char* error;  // null: opens
        int version;
    } cases[] = {
        {"missing", {}, false, "Could not open file :", 0},
        {"wrong magic", Cat(Header("VKRTSX", 1), body), false, "File failed header check :", 0},
        {"shorter than magic", {'V', 'K', 'R'}, false, "File failed header check :", 0},
        {"cut in version", {'V', 'K', 'R', 'T', 'S', 'T', 0}, true, "File failed header check :", 0},
        {"later version", Cat(Header("VKRTST", 252), body), false,
         "File was created by a later version :", 0},
        {"header only", Header("VKRTST", 251), false, "File is too short :", 0},
        {"header only kept", Header("VKRTST", 251), true, nullptr, 251},
        {"older version", Cat(Header("VKRTST", 250), body), false, nullptr, 250},
        {"same version", Cat(Header("VKRTST", 251), body), false, nullptr, 251},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = dir.file("f" + std::to_string(n++) + ".bin");
        if (!c.bytes.empty()) { ASSERT_TRUE(testutil::WriteBytes(name, c.bytes)); }
        ClearShownMessages();
        DataFile f;
        int32_t version = -1;
        bool opened = f.OpenRead(Screen(), name.c_str(), "VKRTST", &version, 251, c.keepFile);
        EXPECT_EQ(opened, c.error == nullptr);
        EXPECT_EQ(f.IsOpen(), opened);
        if (c.error) {
            EXPECT_EQ(std::string(LastShownMessage()), std::string(c.error) + " " + name);
        } else {
            EXPECT_EQ(ShownMessageCount(), 0);
            EXPECT_EQ(version, c.version);
            EXPECT_EQ(f.ReadByte(), c.keepFile ? -1 : 1);
            EXPECT_TRUE(f.Close());
            EXPECT_FALSE(f.IsOpen());
        }
    }

    // A folder is no file; the header check alone gives its text; without a
    // screen nothing is shown.
    ClearShownMessages();
    DataFile f;
    int32_t version;
    EXPECT_STREQ(f.OpenCheckHeader(dir.file("folder").c_str(), "VKRTST", &version, 251),
                 "Could not open file :");
    EXPECT_FALSE(f.OpenRead(nullptr, dir.file("nothing").c_str(), "VKRTST", &version, 251, false));
    EXPECT_EQ(ShownMessageCount(), 0);
}

TEST(DataFileOpen, ResolvesBackslashesAndCase) {
    TempDir dir;
    ASSERT_TRUE(testutil::WriteBytes(dir.file("Setup.SET"), Cat(Header("QXSETT", 3), {7})));
    DataFile f;
    int32_t version;
    std::string asWritten = dir.path() + "\\setup.set";
    ASSERT_TRUE(f.OpenRead(nullptr, asWritten.c_str(), "QXSETT", &version, 3, false));
    EXPECT_EQ(f.ReadByte(), 7);
    f.Close();
}

// Writes one field of every kind; Check reads them back.
struct Fields {
    static void Write(DataFile& f) {
        f.WriteByte(0x1A5);  // low 8 bits
        f.WriteShort(-1);
        f.WriteShort(0x12345);
        f.WriteInt(INT32_MIN);
        f.WriteInt(0x01020304);
        f.WriteFloat(-1.5f);
        f.WriteFloat(std::nanf(""));
        f.WriteFloat(1e9f);
        const uint8_t block[5] = {9, 8, 7, 6, 5};
        f.WriteBlock(block, 5);
        f.WriteString("abc", 16);
        f.WriteString("twenty characters..", 16);
        f.WriteString("x", 1);
        f.WriteZeros(7);  // one word
        f.WriteBlock("end", 3);
    }
    static void Check(DataFile& f) {
        EXPECT_EQ(f.ReadByte(), 0xA5);
        EXPECT_EQ(f.ReadShort(), -1);
        EXPECT_EQ(f.ReadShort(), 0x2345);
        EXPECT_EQ(f.ReadInt(), INT32_MIN);
        EXPECT_EQ(f.ReadInt(), 0x01020304);
        EXPECT_EQ(f.ReadFloat(), -1.5f);
        EXPECT_EQ(f.ReadFloatClamped(2.0f, 3.0f), 2.0f);  // not a number
        EXPECT_EQ(f.ReadFloatClamped(2.0f, 3.0f), 3.0f);
        uint8_t block[5];
        EXPECT_EQ(f.ReadBlock(block, 5), 1);
        EXPECT_EQ(Bytes(block, block + 5), (Bytes{9, 8, 7, 6, 5}));
        char text[16];
        EXPECT_EQ(f.ReadBlock(text, 16), 1);
        EXPECT_STREQ(text, "abc");
        EXPECT_EQ(f.ReadBlock(text, 16), 1);
        EXPECT_STREQ(text, "twenty characte");
        EXPECT_EQ(f.ReadByte(), 0);
        EXPECT_EQ(f.Skip(4), 1);
        // Three bytes are left: a longer block gets them and zeros after.
        uint8_t tail[6];
        std::memset(tail, 0xAA, sizeof tail);
        EXPECT_EQ(f.ReadBlock(tail, 6), 0);
        EXPECT_EQ(Bytes(tail, tail + 6), (Bytes{'e', 'n', 'd', 0, 0, 0}));
        // Past the end every reader yields its end-of-file value.
        EXPECT_EQ(f.ReadByte(), -1);
        EXPECT_EQ(f.ReadShort(), 0);
        EXPECT_EQ(f.ReadInt(), 0);
        EXPECT_EQ(f.ReadFloat(), 0.0f);
        EXPECT_EQ(f.ReadFloatClamped(-5.0f, 5.0f), 0.0f);
        std::memset(tail, 0xAA, sizeof tail);
        EXPECT_EQ(f.ReadBlock(tail, 6), 0);
        EXPECT_EQ(Bytes(tail, tail + 6), Bytes(6, 0));
        EXPECT_EQ(f.Skip(1), 0);
        EXPECT_EQ(f.Skip(0), 1);
    }
};

TEST(DataFileRoundTrip, EveryFieldInEveryReadMode) {
    TempDir dir;
    std::string name = dir.file("all.bin");
    DataFile w;
    ASSERT_TRUE(w.CreateWrite(Screen(), name.c_str(), "VKRTST", 0x0102));
    Fields::Write(w);
    EXPECT_FALSE(w.WriteFailed());
    EXPECT_TRUE(w.Close());

    const Bytes bytes = testutil::ReadBytes(name);
    const Bytes expected =
        Cat(Header("VKRTST", 0x0102), {0xA5, 0xFF, 0xFF, 0x45, 0x23, 0, 0, 0, 0x80, 4, 3, 2, 1});
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + expected.size()), expected);
    // Text fields: "abc" and 13 zeros; 20 characters cut to 15 and a zero;
    // a one-byte field is its terminator alone.
    size_t text = expected.size() + 12 + 5;
    Bytes abc(16, 0);
    std::memcpy(abc.data(), "abc", 3);
    EXPECT_EQ(Bytes(bytes.begin() + text, bytes.begin() + text + 16), abc);
    Bytes cut(16, 0);
    std::memcpy(cut.data(), "twenty characte", 15);
    EXPECT_EQ(Bytes(bytes.begin() + text + 16, bytes.begin() + text + 32), cut);
    EXPECT_EQ(bytes.size(), text + 32 + 1 + 4 + 3);

    for (bool keepFile : {false, true}) {
        SCOPED_TRACE(keepFile ? "file" : "whole file");
        DataFile f;
        int32_t version;
        ASSERT_TRUE(f.OpenRead(nullptr, name.c_str(), "VKRTST", &version, 0x0102, keepFile));
        EXPECT_EQ(f.mode, keepFile ? DF_MODE_FILE : DF_MODE_WHOLE);
        EXPECT_EQ(version, 0x0102);
        EXPECT_EQ(f.size, bytes.size());
        Fields::Check(f);
        EXPECT_TRUE(f.Close());
    }
    SCOPED_TRACE("memory");
    DataFile m;
    int32_t version;
    ASSERT_TRUE(m.OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &version));
    EXPECT_EQ(version, 0x0102);
    Fields::Check(m);
    EXPECT_TRUE(m.Close());
}

TEST(DataFileRoundTrip, ReadsCutInsideAFieldEndTheStream) {
    // Two bytes are left when an integer is asked for: 0, and the stream is
    // at its end afterwards, in memory as in the file.
    const Bytes bytes = Cat(Header("VKRTST", 1), {0x34, 0x12});
    TempDir dir;
    std::string name = dir.file("cut.bin");
    ASSERT_TRUE(testutil::WriteBytes(name, bytes));
    for (int source = 0; source < 3; ++source) {
        SCOPED_TRACE(source);
        DataFile f;
        int32_t version;
        if (source == 2)
            ASSERT_TRUE(f.OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &version));
        else
            ASSERT_TRUE(f.OpenRead(nullptr, name.c_str(), "VKRTST", &version, 1, source == 1));
        EXPECT_EQ(f.ReadInt(), 0);
        EXPECT_EQ(f.ReadByte(), -1);
        EXPECT_EQ(f.Skip(-1), 0);
        f.Close();
    }
}

TEST(DataFileMemory, BlockShorterThanHeaderIsNotOpened) {
    const uint8_t block[7] = {'V', 'K', 'R', 'T', 'S', 'T', 1};
    DataFile m;
    int32_t version = -1;
    EXPECT_FALSE(m.OpenMemory(block, sizeof block, &version));
    EXPECT_FALSE(m.IsOpen());
    EXPECT_EQ(version, 0);
    EXPECT_EQ(m.ReadByte(), -1);
    EXPECT_EQ(m.ReadInt(), 0);
    EXPECT_EQ(m.Skip(1), 0);
}

TEST(DataFileWrite, RefusedCreationsLeaveNothingOpen) {
    TempDir dir;
    ASSERT_TRUE(plat::MakeDirectory(dir.file("folder").c_str()));
    ClearShownMessages();
    DataFile f;
    EXPECT_FALSE(f.CreateWrite(Screen(), dir.file("short.bin").c_str(), "VKRTS", 1));
    EXPECT_STREQ(LastShownMessage(), "Id length not 6");
    EXPECT_FALSE(plat::PathExists(dir.file("short.bin").c_str()));

    for (const std::string& name : {dir.file("folder"), dir.file("nowhere/x.bin")}) {
        EXPECT_FALSE(f.CreateWrite(Screen(), name.c_str(), "VKRTST", 1));
        EXPECT_FALSE(f.IsOpen());
        EXPECT_EQ(std::string(LastShownMessage()), "Could not create file : " + name);
        EXPECT_FALSE(f.Close());
    }
}

TEST(DataFileWrite, ASecondWriterOfTheSameFileIsRefused) {
    TempDir dir;
    const std::string name = dir.file("setup.bin");
    for (bool safe : {false, true}) {
        SCOPED_TRACE(safe ? "through a temporary" : "direct");
        auto create = [&](DataFile& f, int version) {
            return safe ? f.CreateWriteSafe(Screen(), name.c_str(), "VKRTST", version)
                        : f.CreateWrite(Screen(), name.c_str(), "VKRTST", version);
        };
        DataFile first, second;
        ASSERT_TRUE(create(first, 1));
        first.WriteInt(0x11223344);
        ClearShownMessages();
        EXPECT_FALSE(create(second, 2));
        EXPECT_EQ(std::string(LastShownMessage()), "File is being written by another program : " + name);
        // Another program's attempt meets the same lock.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DataFile other;
            _exit(create(other, 3) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        first.WriteInt(0x55667788);
        ASSERT_TRUE(first.Close());
        const std::vector<uint8_t> bytes = testutil::ReadBytes(name);
        ASSERT_EQ(bytes.size(), 16u);
        EXPECT_EQ(bytes[7], 1);
        EXPECT_EQ(bytes[8], 0x44);
        EXPECT_EQ(bytes[15], 0x55);
        // Once the first is done the file can be written again.
        ASSERT_TRUE(create(second, 4));
        EXPECT_TRUE(second.Close());
        EXPECT_EQ(testutil::ReadBytes(name).size(), 8u);
    }
}

TEST(DataFileWrite, FailedWritesAreReportedByClose) {
    if (!plat::PathExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // The device is the whole machine's: another writer of it (a test
    // beside this one, another program) may hold a lock on it, which does
    // not refuse this one.
    const int other = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    (void)flock(other, LOCK_EX | LOCK_NB);
    // A few bytes fail only when the buffer goes out at the close.
    DataFile f;
    ASSERT_TRUE(f.CreateWrite(nullptr, "/dev/full", "VKRTST", 1));
    f.WriteInt(5);
    EXPECT_FALSE(f.Close());

    // A large block fails at once.
    std::vector<uint8_t> big(1 << 17, 1);
    ASSERT_TRUE(f.CreateWrite(nullptr, "/dev/full", "VKRTST", 1));
    f.WriteBlock(big.data(), static_cast<uint32_t>(big.size()));
    EXPECT_TRUE(f.WriteFailed());
    EXPECT_FALSE(f.Close());
    close(other);
}

TEST(DataFileWrite, WritersOnAStreamOpenForReadingFail) {
    TempDir dir;
    std::string name = dir.file("r.bin");
    ASSERT_TRUE(testutil::WriteBytes(name, Cat(Header("VKRTST", 1), {1, 2})));
    DataFile f;
    int32_t version;
    ASSERT_TRUE(f.OpenRead(nullptr, name.c_str(), "VKRTST", &version, 1, false));
    f.WriteInt(1);
    EXPECT_TRUE(f.WriteFailed());
    EXPECT_FALSE(f.Close());
    EXPECT_EQ(testutil::ReadBytes(name).size(), 10u);
}

TEST(DataFileSafeWrite, ReplacesTheTargetOnlyWhenComplete) {
    TempDir dir;
    std::string name = dir.file("setup.set");
    std::string temp = name + ".tmp";
    ASSERT_TRUE(testutil::WriteText(name, "old"));

    DataFile f;
    ASSERT_TRUE(f.CreateWriteSafe(nullptr, name.c_str(), "QXSETT", 2));
    f.WriteInt(42);
    EXPECT_EQ(testutil::ReadText(name), "old");
    EXPECT_TRUE(plat::PathExists(temp.c_str()));
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(testutil::ReadBytes(name), Cat(Header("QXSETT", 2), {42, 0, 0, 0}));
    EXPECT_FALSE(plat::PathExists(temp.c_str()));

    // Given up: the old file stays.
    ASSERT_TRUE(f.CreateWriteSafe(nullptr, name.c_str(), "QXSETT", 3));
    f.WriteInt(7);
    f.Abandon();
    EXPECT_EQ(testutil::ReadBytes(name), Cat(Header("QXSETT", 2), {42, 0, 0, 0}));
    EXPECT_FALSE(plat::PathExists(temp.c_str()));
}

TEST(DataFileSafeWrite, FailedWriteKeepsTheOldFile) {
    if (!plat::PathExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    std::string name = dir.file("layout.lyt");
    std::string temp = name + ".tmp";
    ASSERT_TRUE(testutil::WriteText(name, "old layout"));
    // The temporary leads to a device that is always full.
    std::filesystem::create_symlink("/dev/full", temp);

    for (uint32_t bytes : {4u, 1u << 17}) {
        SCOPED_TRACE(bytes);
        if (!std::filesystem::is_symlink(temp)) std::filesystem::create_symlink("/dev/full", temp);
        std::vector<uint8_t> data(bytes, 3);
        DataFile f;
        ASSERT_TRUE(f.CreateWriteSafe(nullptr, name.c_str(), "VKRLYT", 1));
        f.WriteBlock(data.data(), bytes);
        EXPECT_FALSE(f.Close());
        EXPECT_EQ(testutil::ReadText(name), "old layout");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp)));
    }
}

TEST(DataFileSafeWrite, TargetThatIsAFolderIsNotReplaced) {
    TempDir dir;
    std::string name = dir.file("folder");
    ASSERT_TRUE(plat::MakeDirectory(name.c_str()));
    DataFile f;
    ASSERT_TRUE(f.CreateWriteSafe(nullptr, name.c_str(), "VKRTST", 1));
    f.WriteInt(1);
    EXPECT_FALSE(f.Close());
    EXPECT_TRUE(plat::IsDirectory(name.c_str()));
    EXPECT_FALSE(plat::PathExists((name + ".tmp").c_str()));
}

TEST(WholeFiles, ExistenceSizeAndAppending) {
    TempDir dir;
    ASSERT_TRUE(testutil::WriteText(dir.file("Five.bin"), "12345"));
    ASSERT_TRUE(plat::MakeDirectory(dir.file("folder").c_str()));
    std::string asWritten = dir.path() + "\\FIVE.BIN";
    EXPECT_TRUE(FileExists(asWritten.c_str()));
    EXPECT_EQ(GetFileSize(asWritten.c_str()), 5u);
    for (const char* missing : {"none.bin", "folder"}) {
        EXPECT_FALSE(FileExists(dir.file(missing).c_str())) << missing;
        EXPECT_EQ(GetFileSize(dir.file(missing).c_str()), 0u) << missing;
    }
    uint32_t size = 99;
    char* whole = ReadWholeFile(asWritten.c_str(), &size);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(size, 5u);
    EXPECT_STREQ(whole, "12345");  // terminated after the file's bytes
    std::free(whole);
    for (const char* missing : {"none.bin", "folder"})
        EXPECT_EQ(ReadWholeFile(dir.file(missing).c_str(), &size), nullptr) << missing;
    EXPECT_TRUE(CanAppendFile(dir.file("new.log").c_str()));
    EXPECT_TRUE(FileExists(dir.file("new.log").c_str()));
    EXPECT_FALSE(CanAppendFile(dir.file("folder").c_str()));
    EXPECT_FALSE(CanAppendFile(dir.file("nowhere/new.log").c_str()));
}

TEST(WholeFiles, CopyAndCompare) {
    TempDir dir;
    std::string a = dir.file("a.spr"), b = dir.file("b.spr"), c = dir.file("c.spr");
    Bytes data(40000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(testutil::WriteBytes(a, data));

    for (bool system : {false, true}) {
        SCOPED_TRACE(system);
        std::filesystem::remove(b);
        ASSERT_TRUE(CopyFileContents(a.c_str(), b.c_str(), system));
        EXPECT_EQ(CompareFiles(a.c_str(), b.c_str()), 1);
    }
    // A copy onto itself keeps the bytes (refused by the system copy).
    EXPECT_TRUE(CopyFileContents(a.c_str(), a.c_str(), false));
    EXPECT_FALSE(CopyFileContents(a.c_str(), a.c_str(), true));
    EXPECT_EQ(testutil::ReadBytes(a), data);
    EXPECT_FALSE(CopyFileContents(dir.file("none").c_str(), c.c_str(), false));
    EXPECT_FALSE(CopyFileContents(a.c_str(), dir.file("nowhere/c").c_str(), false));

    Bytes longer = data;
    longer.push_back(0);
    Bytes changed = data;
    changed[20000] ^= 1;
    ASSERT_TRUE(testutil::WriteBytes(c, longer));
    EXPECT_EQ(CompareFiles(a.c_str(), c.c_str()), 2);
    EXPECT_EQ(CompareFiles(c.c_str(), a.c_str()), 2);
    ASSERT_TRUE(testutil::WriteBytes(c, changed));
    EXPECT_EQ(CompareFiles(a.c_str(), c.c_str()), 2);
    ASSERT_TRUE(testutil::WriteBytes(c, {}));
    ASSERT_TRUE(testutil::WriteBytes(b, {}));
    EXPECT_EQ(CompareFiles(b.c_str(), c.c_str()), 1);
    EXPECT_EQ(CompareFiles(a.c_str(), dir.file("none").c_str()), 0);
    EXPECT_EQ(CompareFiles(dir.file("none").c_str(), a.c_str()), 0);
}

TEST(WholeFiles, FileTimesInMinutes) {
    TempDir dir;
    ASSERT_TRUE(testutil::WriteText(dir.file("b_1.set"), "x"));
    ASSERT_TRUE(testutil::WriteText(dir.file("a_1.set"), "x"));
    // 1 January 2020 00:00 UTC as a file time, and a minute and a half later.
    const uint64_t t2020 = 132223104000000000ULL;
    ASSERT_TRUE(SetFileTimeTo(dir.file("a_1.set").c_str(), t2020));
    ASSERT_TRUE(SetFileTimeTo(dir.file("b_1.set").c_str(), t2020 + 900000000ULL));
    EXPECT_EQ(GetFileTimeMinutes(dir.file("a_1.set").c_str()), t2020 / 600000000ULL);
    EXPECT_EQ(GetFileTimeMinutes(dir.file("B_1.SET").c_str()), t2020 / 600000000ULL + 1);
    EXPECT_EQ(GetFileTimeMinutes(dir.file("*_1.set").c_str()), t2020 / 600000000ULL);  // first match
    EXPECT_EQ(GetFileTimeMinutes(dir.file("none").c_str()), 0u);
    EXPECT_FALSE(SetFileTimeTo(dir.file("none").c_str(), t2020));

    ASSERT_TRUE(TouchFile(dir.file("a_1.set").c_str()));
    uint32_t now = static_cast<uint32_t>(plat::SystemFileTimeNow() / 600000000ULL);
    uint32_t touched = GetFileTimeMinutes(dir.file("a_1.set").c_str());
    EXPECT_LE(touched, now);
    EXPECT_GE(touched + 1, now);
}

// A file named in a message is shown as the user types its path.
TEST(DataFileMessages, APathInAMessageIsShownWithSlashes) {
    ClearShownMessages();
    ShowMessage2(nullptr, "File is corrupted :", "data\\wld\\velkorring.wld");
    EXPECT_STREQ(LastShownMessage(), "File is corrupted : data/wld/velkorring.wld");
    ShowMessage2(nullptr, "Could not open file :", nullptr);
    EXPECT_STREQ(LastShownMessage(), "Could not open file : ");
}
