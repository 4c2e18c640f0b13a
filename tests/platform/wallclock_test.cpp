#include <gtest/gtest.h>

#include "platform/wallclock.h"

TEST(PlatformWallClock, CalendarConversionsBothWays) {
    struct Case {
        int year, month, day, hour, minute, second, ms;
        int weekday;
    };
    const Case cases[] = {
        {1601, 1, 1, 0, 0, 0, 0, 1},    {1970, 1, 1, 0, 0, 0, 0, 4},      {2000, 2, 29, 12, 34, 56, 789, 2},
        {2026, 12, 26, 8, 46, 5, 0, 6}, {2100, 3, 1, 23, 59, 59, 999, 1}, {1900, 2, 28, 1, 2, 3, 4, 3},
    };
    for (const Case& c : cases) {
        const uint64_t ft = plat::UtcToFileTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.ms);
        plat::LocalTime t{};
        ASSERT_TRUE(plat::FileTimeToUtc(ft, &t));
        EXPECT_EQ(t.year, c.year);
        EXPECT_EQ(t.month, c.month);
        EXPECT_EQ(t.day, c.day);
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.minute, c.minute);
        EXPECT_EQ(t.second, c.second);
        EXPECT_EQ(t.millisecond, c.ms);
        EXPECT_EQ(t.weekday, c.weekday) << c.year << "-" << c.month << "-" << c.day;
    }
    EXPECT_EQ(plat::UtcToFileTime(1970, 1, 1, 0, 0, 0, 0), 116444736000000000ULL);
}

TEST(PlatformWallClock, TestClockAndLocalOffset) {
    const uint64_t t = plat::UtcToFileTime(2026, 6, 1, 22, 30, 0, 0);
    plat::SetTestWallClock(true, t, -150);
    EXPECT_EQ(plat::WallFileTimeNow(), t);
    plat::LocalTime local{};
    plat::WallLocalTime(&local);
    EXPECT_EQ(local.hour, 20);
    EXPECT_EQ(local.minute, 0);
    plat::AdvanceTestWallClock(36000000000ULL);  // one hour
    plat::WallLocalTime(&local);
    EXPECT_EQ(local.hour, 21);
    plat::SetTestWallClock(false);
    const uint64_t now = plat::WallFileTimeNow();
    EXPECT_GT(now, plat::UtcToFileTime(2020, 1, 1, 0, 0, 0, 0));
}
