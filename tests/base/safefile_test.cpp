#include "base/safefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/testutil.h"

using testutil::TempDir;

TEST(SafeFile, CommitReplacesAndAbandonKeepsTheOldText) {
    TempDir dir;
    ASSERT_TRUE(plat::MakeDirectory(dir.file("Data").c_str()));
    std::string target = dir.file("Data/cfg.txt");
    ASSERT_TRUE(testutil::WriteText(target, "old\n"));

    // The target is found without regard to case; the temporary lies beside it.
    SafeFile sf;
    FILE* f = sf.Open((dir.path() + "\\data\\CFG.TXT").c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(sf.temp), target + ".tmp");
    std::fprintf(f, "key 1\n");
    EXPECT_EQ(testutil::ReadText(target), "old\n");
    EXPECT_TRUE(sf.Commit());
    EXPECT_FALSE(sf.IsOpen());
    EXPECT_EQ(testutil::ReadText(target), "key 1\n");
    EXPECT_FALSE(plat::PathExists((target + ".tmp").c_str()));

    f = sf.Open(target.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "half");
    sf.Abandon();
    EXPECT_EQ(testutil::ReadText(target), "key 1\n");
    EXPECT_FALSE(plat::PathExists((target + ".tmp").c_str()));
    EXPECT_FALSE(sf.Commit());  // nothing open
}

TEST(SafeFile, FailuresLeaveNeitherTemporaryNorChange) {
    TempDir dir;
    SafeFile sf;
    EXPECT_EQ(sf.Open(dir.file("nowhere/cfg.txt").c_str(), "w"), nullptr);

    if (plat::PathExists("/dev/full")) {
        std::string target = dir.file("guest.txt");
        ASSERT_TRUE(testutil::WriteText(target, "old"));
        std::filesystem::create_symlink("/dev/full", target + ".tmp");
        FILE* f = sf.Open(target.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "status");
        EXPECT_FALSE(sf.Commit());
        EXPECT_EQ(testutil::ReadText(target), "old");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target + ".tmp")));
    }
}

TEST(SafeFile, OwnerOnlyFilesAreNeverReadableByOthers) {
    namespace fs = std::filesystem;
    TempDir dir;
    std::string target = dir.file("cfg.txt");
    ASSERT_TRUE(testutil::WriteText(target, "old"));
    fs::permissions(target, fs::perms::all);  // an old file open to everyone
    SafeFile sf;
    FILE* f = sf.OpenOwnerOnly(target.c_str(), "w");
    ASSERT_NE(f, nullptr);
    const fs::perms ownerRw = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(fs::status(target + ".tmp").permissions(), ownerRw) << "while it is written";
    std::fprintf(f, "admin_pass x\n");
    ASSERT_TRUE(sf.Commit());
    EXPECT_EQ(fs::status(target).permissions(), ownerRw);
    EXPECT_EQ(testutil::ReadText(target), "admin_pass x\n");
}
