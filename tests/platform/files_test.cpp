#include "platform/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/testutil.h"

using testutil::TempDir;

TEST(PlatformFiles, ResolvesBackslashesAndCaseOfEachComponent) {
    TempDir dir;
    ASSERT_TRUE(plat::MakeDirectory((dir.path() + "/Data").c_str()));
    ASSERT_TRUE(plat::MakeDirectory((dir.path() + "/Data/Setups").c_str()));
    ASSERT_TRUE(testutil::WriteText(dir.path() + "/Data/Setups/XRA_Race.set", "x"));

    char out[plat::MAX_PATH_LEN];
    std::string asWritten = dir.path() + "\\data\\SETUPS\\xra_race.SET";
    ASSERT_TRUE(plat::ResolvePath(asWritten.c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), dir.path() + "/Data/Setups/XRA_Race.set");

    FILE* f = plat::OpenFile(asWritten.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);

    // A missing file keeps the folders found and the rest as given, so it
    // can be created in the existing folder.
    std::string fresh = dir.path() + "/data/setups/New.set";
    EXPECT_FALSE(plat::ResolvePath(fresh.c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), dir.path() + "/Data/Setups/New.set");
}

TEST(PlatformFiles, WildcardMatchIgnoresCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.set", "XRA_RACE.SET", true},
        {"xra_*.set", "XRA_a.set", true},
        {"*.set", "a.sett", false},
        {"a?c", "ABC", true},
        {"a?c", "ac", false},
        {"*", "", true},
        {"*a*b", "xxAyyB", true},
        {"*a*b", "xxAyyBc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(PlatformFiles, ListsMatchesInNameOrder) {
    TempDir dir;
    for (const char* n : {"b.SET", "a.set", "c.txt"}) testutil::WriteText(dir.file(n), "1");
    std::vector<std::string> names;
    int n = plat::ListDirectory((dir.path() + "/*.set").c_str(),
                                [](const plat::DirEntry& e, void* u) {
                                    static_cast<std::vector<std::string>*>(u)->push_back(e.name);
                                    return true;
                                },
                                &names);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"a.set", "b.SET"}));
    EXPECT_EQ(plat::ListDirectory((dir.path() + "/nope/*").c_str(), nullptr, nullptr), -1);
}

TEST(PlatformFiles, FileTimesRoundTripInHundredNanoseconds) {
    TempDir dir;
    std::string f = dir.file("t.bin");
    testutil::WriteText(f, "x");
    // 1 January 2020 00:00:00 UTC as a file time.
    const uint64_t t = (1577836800ULL + 11644473600ULL) * 10000000ULL;
    ASSERT_TRUE(plat::SetFileTimes(f.c_str(), t));
    uint64_t back = 0;
    ASSERT_TRUE(plat::GetFileWriteTime(f.c_str(), &back));
    EXPECT_EQ(back, t);
    EXPECT_GT(plat::SystemFileTimeNow(), t);
}

TEST(PlatformFiles, RenameReplacesAndOwnerOnly) {
    TempDir dir;
    testutil::WriteText(dir.file("a"), "new");
    testutil::WriteText(dir.file("b"), "old");
    ASSERT_TRUE(plat::RenameReplace(dir.file("a").c_str(), dir.file("b").c_str()));
    EXPECT_EQ(testutil::ReadText(dir.file("b")), "new");
    EXPECT_FALSE(plat::PathExists(dir.file("a").c_str()));
    EXPECT_TRUE(plat::MakeOwnerOnly(dir.file("b").c_str()));
}
