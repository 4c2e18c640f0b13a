#pragma once
// The debug log and the program's wall-clock services.
//
// The debug log is a plain text file, "deb.log" in the working folder unless
// another name is set (the "/log" command-line option). Each Log call opens
// it for appending, writes one line and closes it again:
//   "Mmm dd hh:mm:ss " (local time) and the text with its colour codes
//   removed, at most 128 characters of it.
//
// Beside it: one system time taken per main-loop frame, the local time
// derived from it at most once per frame, conversions between file times
// and seconds since 1970, and the two date formats.
#include <cstdint>

#include "platform/clock.h"

// Characters of a logged text at most (after colour codes are removed).
constexpr int LOG_TEXT_MAX = 128;
// LogF formats into a buffer of this size.
constexpr int LOG_FORMAT_BYTES = 256;
// Room the file name of the log has (terminator included).
constexpr int LOG_FILE_NAME_BYTES = 260;
// Destination sizes of FormatLogTime and FormatDateTime.
constexpr int LOG_TIME_BYTES = 32;
constexpr int DATE_TIME_BYTES = 48;

// The log file's name; an empty or null name means "deb.log". A name longer
// than the room is cut.
void SetLogFileName(const char* name);
const char* LogFileName();
// A log file was named (the "/log" option).
bool LogFileNamed();

// Off until ResetLog runs; ErrorBox logs only while it is on.
bool LoggingOn();

// Switches logging on and deletes "deb.log" (always that name, also when
// another log file is named).
void ResetLog();
// Switches logging on and keeps "deb.log": a second start in the folder of
// a running instance adds its lines after the running one's.
void StartLogBesideRunningInstance();
// Logs "VKR : " and the program's version text.
void LogVersion();
// The text with the value of every "/pass" or "/admin" item (up to the
// next "/") written as "****", cut to size bytes.
void MaskPasswords(const char* in, char* out, int size);
// Appends one line to the log file (passwords masked); nothing happens when it cannot be
// opened. Always writes, whether logging is on or not.
void Log(const char* text);
// Formats into a 256-byte buffer (at most 255 characters) and logs it.
void LogF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// As LogF, and the line also on standard output (an account the user reads
// and the log keeps).
void LogAndPrintF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logs the text when logging is on, then shows it in an error message box.
void ErrorBox(const char* text);

// Takes the system time for this frame (called once at the start of each
// main-loop frame) and marks the local time as not yet derived.
void CaptureFrameTime();
// The local calendar time of this frame: derived on the first call after
// CaptureFrameTime and kept for the rest of the frame. Before any frame was
// captured, the first call captures one.
const plat::LocalTime& GetLocalTimeCached();
// The frame's file time (UTC) and its UTC calendar time.
uint64_t FrameFileTime();
const plat::LocalTime& FrameUtcTime();

// Seconds since 1 January 1970 of a file time (kept as a 32-bit value) and
// back.
uint32_t FileTimeToUnixTime(uint64_t fileTime);
void UnixTimeToFileTime(uint32_t seconds, uint64_t* fileTime);

// The months with their lengths (February 28) and the weekday names,
// Sunday first.
struct MonthRecord {
    char name[4];
    int days;
};
extern const MonthRecord MonthTable[12];
extern const char* const WeekdayNames[7];

// "Www Mmm dd hh:mm:ss yyyy" (a year above 9999 is shown as 9999). dest
// needs DATE_TIME_BYTES bytes.
void FormatDateTime(const plat::LocalTime& time, char* dest);
// "Mmm dd hh:mm:ss " with its trailing space. dest needs LOG_TIME_BYTES
// bytes.
void FormatLogTime(const plat::LocalTime& time, char* dest);
