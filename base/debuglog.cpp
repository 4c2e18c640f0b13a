#include "base/debuglog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/text.h"
#include "base/version.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/textcase.h"
#include "platform/wallclock.h"

namespace {
constexpr char kDefaultLogName[] = "deb.log";

char g_logFileName[LOG_FILE_NAME_BYTES] = "";
bool g_loggingOn = false;

bool g_frameCaptured = false;
uint64_t g_frameFileTime = 0;
plat::LocalTime g_frameUtc{};
bool g_localDerived = false;
plat::LocalTime g_frameLocal{};

constexpr uint64_t kUnitsPerSecond = 10000000ULL;
constexpr uint64_t kSecondsTo1970 = 11644473600ULL;

const char* MonthName(int month) { return month >= 1 && month <= 12 ? MonthTable[month - 1].name : "???"; }
const char* WeekdayName(int weekday) { return weekday >= 0 && weekday <= 6 ? WeekdayNames[weekday] : "???"; }
}  // namespace

const MonthRecord MonthTable[12] = {
    {"Jan", 31}, {"Feb", 28}, {"Mar", 31}, {"Apr", 30}, {"May", 31}, {"Jun", 30},
    {"Jul", 31}, {"Aug", 31}, {"Sep", 30}, {"Oct", 31}, {"Nov", 30}, {"Dec", 31},
};
const char* const WeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

void SetLogFileName(const char* name) { SafeCopy(g_logFileName, name, LOG_FILE_NAME_BYTES); }

const char* LogFileName() { return g_logFileName[0] ? g_logFileName : kDefaultLogName; }

bool LogFileNamed() { return g_logFileName[0] != 0; }

bool LoggingOn() { return g_loggingOn; }

void ResetLog() {
    g_loggingOn = true;
    plat::RemoveFile(kDefaultLogName);
}

void StartLogBesideRunningInstance() { g_loggingOn = true; }

void LogVersion() { LogF("VKR : %s", ProgramVersionText); }

// A password given with "/pass" or "/admin" (a command line or a typed
// command) never reaches the log: its value is written as "****".
void MaskPasswords(const char* in, char* out, int size) {
    int o = 0;
    for (const char* p = in; *p && o < size - 1;) {
        int word = 0;
        if (*p == '/') {
            if (plat::EqualAsciiNoCase(std::string(p + 1, strnlen(p + 1, 4)).c_str(), "pass"))
                word = 4;
            else if (plat::EqualAsciiNoCase(std::string(p + 1, strnlen(p + 1, 5)).c_str(), "admin"))
                word = 5;
            if (word && p[1 + word] != '=' && p[1 + word] != ' ') word = 0;
        }
        if (!word || !p[2 + word] || p[2 + word] == '/') {
            out[o++] = *p++;
            continue;
        }
        for (int k = 0; k < 2 + word && o < size - 1; ++k) out[o++] = *p++;
        const char* value = p;
        while (*p && *p != '/') ++p;
        for (int k = 0; k < 4 && o < size - 1; ++k) out[o++] = '*';
        // The space before the next item stays.
        if (*p == '/' && p > value && p[-1] == ' ' && o < size - 1) out[o++] = ' ';
    }
    out[o] = 0;
}

void Log(const char* text) {
    FILE* f = plat::OpenFile(LogFileName(), "a");
    if (!f) return;
    plat::LocalTime now;
    plat::WallLocalTime(&now);
    char stamp[LOG_TIME_BYTES];
    FormatLogTime(now, stamp);
    char body[LOG_TEXT_MAX + 1];
    char plain[LOG_TEXT_MAX + 1];
    StripColours(plain, text, LOG_TEXT_MAX, -1);
    plain[LOG_TEXT_MAX] = 0;
    MaskPasswords(plain, body, sizeof body);
    std::fprintf(f, "%s%s\n", stamp, body);
    std::fclose(f);
}

namespace {
void LogV(bool print, const char* format, va_list args) {
    char buf[LOG_FORMAT_BYTES];
    std::vsnprintf(buf, sizeof buf, format ? format : "", args);
    if (print) std::printf("%s\n", buf);
    Log(buf);
}
}  // namespace

void LogF(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogV(false, format, args);
    va_end(args);
}

void LogAndPrintF(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogV(true, format, args);
    va_end(args);
}

void ErrorBox(const char* text) {
    if (g_loggingOn) Log(text);
    plat::MessageBox("Error", text ? text : "");
}

void CaptureFrameTime() {
    g_frameFileTime = plat::WallFileTimeNow();
    plat::FileTimeToUtc(g_frameFileTime, &g_frameUtc);
    g_localDerived = false;
    g_frameCaptured = true;
}

const plat::LocalTime& GetLocalTimeCached() {
    if (!g_frameCaptured) CaptureFrameTime();
    if (!g_localDerived) {
        if (!plat::WallFileTimeToLocal(g_frameFileTime, &g_frameLocal)) g_frameLocal = g_frameUtc;
        g_localDerived = true;
    }
    return g_frameLocal;
}

uint64_t FrameFileTime() {
    if (!g_frameCaptured) CaptureFrameTime();
    return g_frameFileTime;
}

const plat::LocalTime& FrameUtcTime() {
    if (!g_frameCaptured) CaptureFrameTime();
    return g_frameUtc;
}

uint32_t FileTimeToUnixTime(uint64_t fileTime) {
    return static_cast<uint32_t>(fileTime / kUnitsPerSecond - kSecondsTo1970);
}

void UnixTimeToFileTime(uint32_t seconds, uint64_t* fileTime) {
    *fileTime = (static_cast<uint64_t>(seconds) + kSecondsTo1970) * kUnitsPerSecond;
}

void FormatDateTime(const plat::LocalTime& time, char* dest) {
    std::snprintf(dest, DATE_TIME_BYTES, "%s %s %02d %02d:%02d:%02d %04d", WeekdayName(time.weekday),
                  MonthName(time.month), time.day, time.hour, time.minute, time.second,
                  time.year > 9999 ? 9999 : time.year);
}

void FormatLogTime(const plat::LocalTime& time, char* dest) {
    std::snprintf(dest, LOG_TIME_BYTES, "%s %02d %02d:%02d:%02d ", MonthName(time.month), time.day, time.hour,
                  time.minute, time.second);
}
