#pragma once
// Training lesson files: one lesson a file data\training\<name>.lsn
// ("VKRLSN"), the ordered list data\training\lessons.lll ("VKRLLL") that
// the selection screen offers, and the text file of each lesson
// (data\training\<name>[_<language>].txt) with its title and its
// explanation. Layouts in docs/formats.md.
#include <cstddef>
#include <cstdint>

struct DataFile;

constexpr int LESSON_FILE_VERSION = 5;
constexpr int LESSON_OLDEST_VERSION = 3;
constexpr int LESSON_LIST_VERSION = 5;
constexpr int LESSON_LIST_MAX = 256;

enum LessonType : uint8_t {
    LESSON_TIMED_LAYOUT = 0,
    LESSON_EMERGENCY_STOP = 1,
    LESSON_OVERTAKING = 2,
    LESSON_TEST_DRIVE = 3,
    LESSON_TYPES = 4,
};

// A test drive never finishes; its OK time is one hour.
constexpr int32_t TEST_DRIVE_OK_TIME = 360000;
constexpr int LESSON_GRID_SPACING_MAX = 5;
constexpr int LESSON_VARIANTS = 4;  // normal, reversed, open, open reversed

// The 140-byte body of a lesson file, kept in memory as it lies in the file.
struct LessonRecord {
    uint8_t type;           // LessonType
    uint8_t configuration;  // 1-based
    uint8_t variant;        // 0 normal, 1 reversed, 2 open, 3 open reversed
    uint8_t environment;    // the track's environment preset
    uint8_t pitStopTime;    // seconds of a required stop, 0 none
    uint8_t gridSpacing;    // 1..5 (overtaking)
    uint8_t reserved[2];    // kept as read
    int32_t timePro, timeQuick, timeOk;  // hundredths
    int32_t testTimeOut;                 // hundredths (emergency stop)
    float checkpointSpeed;               // m/s (emergency stop)
    char car[32];     // the car model's full name
    char track[32];   // the track's name
    char layout[32];  // data\training\<layout>.lyt, empty none
    char image[16];   // data\training\<image>.jpg
};
static_assert(sizeof(LessonRecord) == 140);
static_assert(offsetof(LessonRecord, timePro) == 8);
static_assert(offsetof(LessonRecord, checkpointSpeed) == 24);
static_assert(offsetof(LessonRecord, car) == 28);
static_assert(offsetof(LessonRecord, track) == 60);
static_assert(offsetof(LessonRecord, layout) == 92);
static_assert(offsetof(LessonRecord, image) == 124);

namespace Lesson {

// All zero but configuration 1 and grid spacing 1.
void Clear(LessonRecord* record);
// Reads data\training\<name>.lsn into *record. False with the reason in
// *error (the record unchanged) for a missing, short, older than version 3
// or newer than version 5 file, and for values no lesson can hold (see
// ReadBody).
bool Load(LessonRecord* record, const char* name, const char** error);
// The body of a lesson file of this version behind its header: checked
// whole before *record changes.
bool ReadBody(DataFile* s, int32_t version, LessonRecord* record, const char** error);
// Writes data\training\<name>.lsn as a version 5 file (through a
// temporary: the old file stays when it cannot be written).
bool Save(const LessonRecord& record, const char* name);
void WriteBody(DataFile* s, const LessonRecord& record);

}  // namespace Lesson

// A name a lesson file gives for another file (a lesson, its layout, its
// picture): not empty, zero-terminated inside its field, and no folder or
// drive in it.
bool IsLessonFileName(const char* field, int size);

// ---- The lesson list -------------------------------------------------------

struct LessonListEntry {
    char name[32];  // the lesson's file name without folder and extension
    uint8_t difficulty;  // 0 Easy, 1 Medium, 2 Hard
    uint8_t extra[3];    // kept as read
    char title[48];      // shown in the list; not stored in the file
};
constexpr int LESSON_LIST_ENTRY_BYTES = 36;  // name, difficulty, extra
static_assert(offsetof(LessonListEntry, title) == LESSON_LIST_ENTRY_BYTES);
constexpr int LESSON_DIFFICULTIES = 3;

struct LessonList {
    int32_t count = 0;
    LessonListEntry* entries = nullptr;  // owned, count of them

    // Reads data\training\lessons.lll; a missing or refused file leaves the
    // list empty (the reason in *error when given). Titles come from the
    // lessons' texts in a language other than English, else the names.
    bool Load(const char** error = nullptr);
    // The body behind the header, checked whole before the list changes.
    bool ReadBody(DataFile* s, const char** error);
    bool Save() const;
    void Free();
};

// Loads the lesson's text in the interface language, its sibling language
// or English (data\training\<name>_<language>.txt, data\training\<name>.txt)
// into the TextFile reader; false (the reader empty) when none was found.
bool LoadLessonText(const char* name);

// "%d.%02d": seconds and hundredths.
void FormatLessonTime(char* text, int size, int32_t hundredths);
