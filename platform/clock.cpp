#include "platform/clock.h"

#include <time.h>

#include <atomic>

namespace plat {

namespace {
std::atomic<bool> g_testClockOn{false};
std::atomic<uint32_t> g_testClockMs{0};
// The paced clock: from the wall time at which the rate was set, the
// clock moves rate times as fast.
std::atomic<int> g_rate{1};
std::atomic<uint64_t> g_rateSince{0};

uint64_t WallMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000ULL + static_cast<uint64_t>(ts.tv_nsec) / 1000000ULL;
}
}  // namespace

uint32_t TimeMs() {
    if (g_testClockOn.load(std::memory_order_relaxed)) return g_testClockMs.load();
    const uint64_t ms = WallMs();
    const int rate = g_rate.load(std::memory_order_relaxed);
    if (rate == 1) return static_cast<uint32_t>(ms);
    const uint64_t since = g_rateSince.load(std::memory_order_relaxed);
    return static_cast<uint32_t>(since + (ms - since) * static_cast<uint64_t>(rate));
}

void SetClockRate(int rate) {
    if (rate < 1) rate = 1;
    if (rate > 16) rate = 16;
    g_rateSince.store(WallMs());
    g_rate.store(rate);
}

int ClockRate() { return g_rate.load(); }

void SetTestClock(bool on, uint32_t ms) {
    g_testClockMs.store(ms);
    g_testClockOn.store(on);
}

void AdvanceTestClock(uint32_t ms) { g_testClockMs.fetch_add(ms); }

void SleepMs(uint32_t ms) {
    const int rate = g_rate.load(std::memory_order_relaxed);
    if (rate > 1) ms = (ms + static_cast<uint32_t>(rate) - 1) / static_cast<uint32_t>(rate);
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0) {}
}

namespace {
void FromTm(const struct tm& t, int ms, LocalTime* out) {
    out->year = t.tm_year + 1900;
    out->month = t.tm_mon + 1;
    out->day = t.tm_mday;
    out->weekday = t.tm_wday;
    out->hour = t.tm_hour;
    out->minute = t.tm_min;
    out->second = t.tm_sec;
    out->millisecond = ms;
}
}  // namespace

void GetLocalTime(LocalTime* out) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm t;
    localtime_r(&ts.tv_sec, &t);
    FromTm(t, static_cast<int>(ts.tv_nsec / 1000000L), out);
}

bool FileTimeToLocal(uint64_t fileTime, LocalTime* out) {
    constexpr uint64_t kEpoch = 11644473600ULL * 10000000ULL;
    if (fileTime < kEpoch) return false;
    uint64_t since = fileTime - kEpoch;
    time_t secs = static_cast<time_t>(since / 10000000ULL);
    struct tm t;
    if (!localtime_r(&secs, &t)) return false;
    FromTm(t, static_cast<int>((since % 10000000ULL) / 10000ULL), out);
    return true;
}

}  // namespace plat
