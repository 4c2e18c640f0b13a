#include "platform/wallclock.h"

#include "platform/files.h"

namespace plat {

namespace {
bool g_testOn = false;
uint64_t g_testTime = 0;
int64_t g_testOffset = 0;  // file time units

constexpr uint64_t kUnitsPerSecond = 10000000ULL;
constexpr int64_t kSecondsPerDay = 86400;

// Days since 1601-01-01 of a proleptic Gregorian date and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 584694 = days from 0000-03-01 to 1601-01-01 in this count.
    return era * 146097 + doe - 584694;
}

void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
    z += 584694;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = yoe + era * 400 + (*m <= 2);
}
}  // namespace

bool FileTimeToUtc(uint64_t fileTime, LocalTime* out) {
    const uint64_t secs = fileTime / kUnitsPerSecond;
    const int64_t days = static_cast<int64_t>(secs / kSecondsPerDay);
    const int64_t rest = static_cast<int64_t>(secs % kSecondsPerDay);
    int64_t year;
    int month, day;
    CivilFromDays(days, &year, &month, &day);
    if (year > 2147483647LL) return false;
    out->year = static_cast<int>(year);
    out->month = month;
    out->day = day;
    out->weekday = static_cast<int>((days + 1) % 7);  // 1601-01-01 was a Monday
    out->hour = static_cast<int>(rest / 3600);
    out->minute = static_cast<int>(rest / 60 % 60);
    out->second = static_cast<int>(rest % 60);
    out->millisecond = static_cast<int>(fileTime % kUnitsPerSecond / 10000);
    return true;
}

uint64_t UtcToFileTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    const int64_t days = DaysFromCivil(year, month, day);
    const int64_t secs = days * kSecondsPerDay + hour * 3600LL + minute * 60LL + second;
    return static_cast<uint64_t>(secs) * kUnitsPerSecond + static_cast<uint64_t>(millisecond) * 10000ULL;
}

uint64_t WallFileTimeNow() { return g_testOn ? g_testTime : SystemFileTimeNow(); }

bool WallFileTimeToLocal(uint64_t fileTime, LocalTime* out) {
    if (!g_testOn) return FileTimeToLocal(fileTime, out);
    return FileTimeToUtc(static_cast<uint64_t>(static_cast<int64_t>(fileTime) + g_testOffset), out);
}

void WallLocalTime(LocalTime* out) {
    if (!g_testOn) {
        GetLocalTime(out);
        return;
    }
    WallFileTimeToLocal(g_testTime, out);
}

void SetTestWallClock(bool on, uint64_t fileTime, int localOffsetMinutes) {
    g_testOn = on;
    g_testTime = fileTime;
    g_testOffset = static_cast<int64_t>(localOffsetMinutes) * 60 * static_cast<int64_t>(kUnitsPerSecond);
}

void AdvanceTestWallClock(uint64_t fileTimeUnits) { g_testTime += fileTimeUnits; }

}  // namespace plat
