// Start-up of the program itself: how the command line, a file argument and
// the options file meet. Each test runs the built program as a child process
// in folders of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/cmdline.h"
#include "platform/process.h"
#include "program_fixture.h"
#include "support/testutil.h"

namespace fs = std::filesystem;
using programtest::AddRequiredContent;
using programtest::RunVkr;
using testutil::TempDir;

namespace {
int RunProgram(const std::string& program, const char* name, const std::vector<std::string>& arguments,
               const std::string& folder) {
    return RunVkr(program, name, arguments, folder);
}
}  // namespace

TEST(StartUp, SettingsNamesTheOptionsFileReadAndWritten) {
    TempDir d;
    const std::string dir = fs::absolute(d.path()).string();
    AddRequiredContent(dir);
    ASSERT_TRUE(testutil::WriteText(dir + "/mine.txt", "Max FPS 60\n"));
    EXPECT_EQ(RunProgram(VKR_PROGRAM, VKR_PROGRAM, {"/settings=mine.txt/maxguests=8"}, dir), 0);
    std::string written = testutil::ReadText(dir + "/mine.txt");
    EXPECT_NE(written.find("\nMax FPS 60\n"), std::string::npos);   // read before the options applied
    EXPECT_NE(written.find("\nMax Conns 9\n"), std::string::npos);  // and the command line's value kept
    EXPECT_FALSE(fs::exists(dir + "/cfg.txt"));

    // A refused command line ends the program before anything is written.
    EXPECT_EQ(RunProgram(VKR_PROGRAM, VKR_PROGRAM, {"/laps=1001"}, dir), EXIT_START_UP_FAILED);
    EXPECT_FALSE(fs::exists(dir + "/cfg.txt"));
}

TEST(StartUp, ReplayArgumentStartsTheProgramInItsOwnFolder) {
    // The program lies in a folder of its own and is started by its bare
    // name from another folder, as a desktop does for an opened file.
    TempDir d;
    const std::string dir = fs::absolute(d.path()).string();
    fs::create_directories(dir + "/prog/data/spr");
    fs::create_directories(dir + "/elsewhere");
    AddRequiredContent(dir + "/prog");
    const std::string program = dir + "/prog/VKR";
    fs::copy_file(VKR_PROGRAM, program);
    std::vector<uint8_t> replay = {'V', 'K', 'R', 'S', 'P', 'R', 0, 251, 1, 2, 3, 4};
    ASSERT_TRUE(testutil::WriteBytes(dir + "/elsewhere/Fast Lap.spr", replay));

    EXPECT_EQ(RunProgram(program, "VKR", {dir + "/elsewhere/Fast Lap.spr"}, dir + "/elsewhere"), 0);
    EXPECT_EQ(testutil::ReadBytes(dir + "/prog/data/spr/Fast Lap.spr"), replay);
    EXPECT_TRUE(fs::exists(dir + "/prog/cfg.txt"));  // it started and shut down in its folder
    EXPECT_NE(testutil::ReadText(dir + "/prog/deb.log").find("replay to open : Fast Lap"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir + "/elsewhere/cfg.txt"));
}
