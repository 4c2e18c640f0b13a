#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/debuglog.h"
#include "base/version.h"
#include "platform/files.h"
#include "platform/wallclock.h"
#include "support/testutil.h"

namespace {

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> out;
    std::istringstream in(testutil::ReadText(path));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// 5 March 2026, 07:08:09 UTC, shown one hour later as local time.
constexpr int kOffsetMinutes = 60;
uint64_t FixedTime() { return plat::UtcToFileTime(2026, 3, 5, 7, 8, 9, 0); }

}  // namespace

// The only test that uses "deb.log" in the working folder.
TEST(DebugLog, ResetDeletesDebLogAndEachCallAddsALine) {
    ASSERT_TRUE(testutil::WriteText("deb.log", "left from last run\n"));
    testutil::TempDir dir;
    const std::string other = dir.file("other.log");
    ASSERT_TRUE(testutil::WriteText(other, "kept\n"));

    if (!LoggingOn()) {  // a fresh process: ErrorBox does not log yet
        ErrorBox("before reset");
        EXPECT_EQ(testutil::ReadText("deb.log"), "left from last run\n");
    }

    SetLogFileName(other.c_str());
    ResetLog();  // deletes deb.log even while another file is named
    EXPECT_TRUE(LoggingOn());
    EXPECT_FALSE(plat::PathExists("deb.log"));
    EXPECT_EQ(testutil::ReadText(other), "kept\n");

    SetLogFileName("");
    EXPECT_STREQ(LogFileName(), "deb.log");
    plat::SetTestWallClock(true, FixedTime(), kOffsetMinutes);
    Log("first");
    Log("^1second^8x");
    ErrorBox("^3boom");
    EXPECT_EQ(Lines("deb.log"),
              (std::vector<std::string>{"Mar 05 08:08:09 first", "Mar 05 08:08:09 second^Lx",
                                        "Mar 05 08:08:09 boom"}));

    plat::SetTestWallClock(false);
    Log("real clock");
    const auto lines = Lines("deb.log");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(
        std::regex_match(lines[3], std::regex("[A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d:\\d\\d real clock")))
        << lines[3];
    plat::RemoveFile("deb.log");
}

TEST(DebugLog, LineTextIsStrippedAndCut) {
    struct Case {
        std::string text;
        std::string logged;
    };
    const std::string a127(127, 'a');
    const Case cases[] = {
        {std::string(300, 'q'), std::string(128, 'q')},
        {"^1red^7 and ^Ecode page", "red and ^Ecode page"},
        {a127 + "^1bc", a127 + "b"},  // codes go before the cut
        {a127 + "^8", a127 + "^"},    // a pair at the cut keeps only its caret
        {"", ""},
    };
    testutil::TempDir dir;
    const std::string path = dir.file("cut.log");
    SetLogFileName(path.c_str());
    plat::SetTestWallClock(true, FixedTime(), kOffsetMinutes);
    for (const Case& c : cases) Log(c.text.c_str());
    Log(nullptr);
    plat::SetTestWallClock(false);
    SetLogFileName("");

    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[i], "Mar 05 08:08:09 " + cases[i].logged) << i;
    EXPECT_EQ(lines.back(), "Mar 05 08:08:09 ");
}

TEST(DebugLog, FormattedLinesVersionAndUnwritableFile) {
    testutil::TempDir dir;
    const std::string path = dir.file("f.log");
    SetLogFileName(path.c_str());
    plat::SetTestWallClock(true, FixedTime(), 0);
    LogF("%s : %d", "controllers", 3);
    LogVersion();
    plat::SetTestWallClock(false);
    EXPECT_EQ(Lines(path),
              (std::vector<std::string>{"Mar 05 07:08:09 controllers : 3",
                                        std::string("Mar 05 07:08:09 VKR : ") + ProgramVersionText}));

    const std::string missing = dir.file("no/such/folder.log");
    SetLogFileName(missing.c_str());
    Log("nowhere");  // skipped silently
    EXPECT_FALSE(plat::PathExists(missing.c_str()));
    SetLogFileName("");
}

TEST(DebugLogTime, UnixTimeConversions) {
    const uint64_t epoch = 116444736000000000ULL;  // 1 January 1970, 00:00 UTC
    EXPECT_EQ(plat::UtcToFileTime(1970, 1, 1, 0, 0, 0, 0), epoch);
    EXPECT_EQ(FileTimeToUnixTime(epoch), 0u);
    EXPECT_EQ(FileTimeToUnixTime(epoch + 9999999), 0u);  // part of a second is dropped
    uint64_t ft = 1;
    UnixTimeToFileTime(0, &ft);
    EXPECT_EQ(ft, epoch);
    for (uint32_t secs : {1u, 1700000000u, 3000000000u}) {  // also past 2038
        UnixTimeToFileTime(secs, &ft);
        EXPECT_EQ(FileTimeToUnixTime(ft), secs);
    }
}

TEST(DebugLogTime, LocalTimeIsKeptForTheFrame) {
    // 23:59:59.9 UTC; local time two hours on.
    plat::SetTestWallClock(true, plat::UtcToFileTime(2026, 12, 31, 23, 59, 59, 900), 120);
    CaptureFrameTime();
    const plat::LocalTime first = GetLocalTimeCached();
    plat::AdvanceTestWallClock(2000000);  // 0.2 s: past a second boundary
    const plat::LocalTime second = GetLocalTimeCached();
    EXPECT_EQ(first.second, 59);
    EXPECT_EQ(second.second, 59);
    EXPECT_EQ(second.hour, 1);
    EXPECT_EQ(second.day, 1);
    EXPECT_EQ(second.year, 2027);
    EXPECT_EQ(FrameUtcTime().hour, 23);
    EXPECT_EQ(FrameUtcTime().year, 2026);

    CaptureFrameTime();
    EXPECT_EQ(GetLocalTimeCached().second, 0);
    EXPECT_EQ(FrameFileTime(), plat::UtcToFileTime(2027, 1, 1, 0, 0, 0, 100));
    plat::SetTestWallClock(false);
}

TEST(DebugLogTime, DateTexts) {
    struct Case {
        plat::LocalTime time;
        const char* dateTime;
        const char* logTime;
    };
    const Case cases[] = {
        {{2026, 12, 26, 6, 8, 46, 5, 0}, "Sat Dec 26 08:46:05 2026", "Dec 26 08:46:05 "},
        {{987, 1, 2, 0, 0, 0, 0, 0}, "Sun Jan 02 00:00:00 0987", "Jan 02 00:00:00 "},
        {{12000, 7, 4, 3, 23, 5, 9, 0}, "Wed Jul 04 23:05:09 9999", "Jul 04 23:05:09 "},
    };
    for (const Case& c : cases) {
        char dt[DATE_TIME_BYTES];
        char lt[LOG_TIME_BYTES];
        FormatDateTime(c.time, dt);
        FormatLogTime(c.time, lt);
        EXPECT_STREQ(dt, c.dateTime);
        EXPECT_STREQ(lt, c.logTime);
    }
    EXPECT_EQ(MonthTable[1].days, 28);
    EXPECT_STREQ(MonthTable[11].name, "Dec");
}

// A password given with "/pass" or "/admin", on a command line or as a
// typed command, is written as "****"; other items and words that only
// begin alike are left as they are.
TEST(DebugLog, PasswordsAreMaskedInEveryLine) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"/pass=velvet9", "/pass=****"},
        {"typed : /pass velvet9", "typed : /pass ****"},
        {"/host=Friday /PASS=velvet9/laps=3", "/host=Friday /PASS=****/laps=3"},
        {"/admin=chief /port=63392", "/admin=**** /port=63392"},
        {"/passenger=2 /pass=", "/passenger=2 /pass="},
        {"no password here", "no password here"},
    };
    for (const Case& c : cases) {
        char out[128];
        MaskPasswords(c.in, out, sizeof out);
        EXPECT_STREQ(out, c.out) << c.in;
    }
    char small[8];
    MaskPasswords("/pass=velvet9", small, sizeof small);
    EXPECT_EQ(std::string(small).find("velvet"), std::string::npos) << "cut short, still masked";
}
