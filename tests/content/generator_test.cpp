// The content generator as a program: what it writes into a folder that
// holds the files of an earlier run and of the user.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/testutil.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A file an earlier run wrote and this one no longer does is removed;
// the user's own files stay; the stamp lists exactly what this run wrote.
TEST(ContentGenerator, StartsFromWhatItWritesNowAndLeavesTheUsersFiles) {
    testutil::TempDir d;
    const std::string dir = fs::absolute(d.path()).string();
    fs::create_directories(dir + "/data/abc");
    fs::create_directories(dir + "/data/spr");
    ASSERT_TRUE(testutil::WriteText(dir + "/data/abc/retired.abc", "from an earlier run"));
    ASSERT_TRUE(testutil::WriteText(dir + "/data/spr/mine.spr", "the user's"));
    ASSERT_TRUE(testutil::WriteText(dir + "/data/content.stamp",
                                    "default content written; the files of this run:\n"
                                    "data/abc/retired.abc\ndata/abc/vkr.abc\n"));
    plat::Process p;
    const char* args[] = {"vkr_content", dir.c_str(), nullptr};
    ASSERT_TRUE(plat::StartProcess(&p, VKR_CONTENT_PROGRAM, args, nullptr));
    ASSERT_EQ(plat::WaitProcess(&p, 600000), 0);  // minutes under the sanitizers
    EXPECT_FALSE(fs::exists(dir + "/data/abc/retired.abc"));
    EXPECT_EQ(testutil::ReadText(dir + "/data/spr/mine.spr"), "the user's");
    const std::vector<std::string> stamp = Lines(testutil::ReadText(dir + "/data/content.stamp"));
    ASSERT_GT(stamp.size(), 100u);
    EXPECT_EQ(stamp[0], "default content written; the files of this run:");
    bool glyphs = false;
    for (size_t i = 1; i < stamp.size(); ++i) {
        EXPECT_TRUE(fs::is_regular_file(dir + "/" + stamp[i])) << stamp[i];
        EXPECT_NE(stamp[i], "data/spr/mine.spr");
        EXPECT_NE(stamp[i], "data/abc/retired.abc");
        glyphs = glyphs || stamp[i] == "data/abc/vkr.abc";
    }
    EXPECT_TRUE(glyphs);
    // The same bytes as the build's own data folder.
    EXPECT_EQ(testutil::ReadBytes(dir + "/data/abc/vkr.abc"),
              testutil::ReadBytes(std::string(testutil::DataRoot()) + "/data/abc/vkr.abc"));
}

}  // namespace
