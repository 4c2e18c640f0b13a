// Reading and writing the lesson files, the lesson list and the lesson texts
// (editors/lessonfile.h).
#include "editors/lessonfile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/datafile.h"
#include "base/language.h"
#include "base/text.h"
#include "base/textfile.h"

namespace {

constexpr const char* kLessonMagic = "VKRLSN";
constexpr const char* kListMagic = "VKRLLL";
constexpr const char* kListPath = "data\\training\\lessons.lll";
// The body of a version 4 or 5 lesson file; a version 3 body has four bytes
// in place of the first eight.
constexpr int kBodyBytes = 140;
constexpr int kOldBodyBytes = 136;

void LessonPath(char* out, int size, const char* name) {
    std::snprintf(out, size, "data\\training\\%s.lsn", name);
}

bool Refuse(const char** error, const char* text) {
    if (error) *error = text;
    return false;
}

// The English interface has no language name of its own.
const char* LanguageOrNone(const char* name) {
    if (!name || !name[0] || CompareNoCase(name, "English") == 0) return "";
    return name;
}

}  // namespace

bool IsLessonFileName(const char* field, int size) {
    const void* end = std::memchr(field, 0, size_t(size));
    if (!end || field[0] == 0) return false;
    if (std::strstr(field, "..")) return false;
    for (const char* p = field; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') return false;
    return true;
}

namespace Lesson {

void Clear(LessonRecord* record) {
    std::memset(record, 0, sizeof *record);
    record->configuration = 1;
    record->gridSpacing = 1;
}

bool ReadBody(DataFile* s, int32_t version, LessonRecord* record, const char** error) {
    if (version < LESSON_OLDEST_VERSION) return Refuse(error, "Lesson file is too old :");
    if (!s->Holds(1, version >= 4 ? kBodyBytes : kOldBodyBytes)) return Refuse(error, "Lesson file is too short :");
    LessonRecord r;
    std::memset(&r, 0, sizeof r);
    if (version >= 4) {
        s->ReadBlock(&r, 8);
    } else {
        r.type = uint8_t(s->ReadByte());
        r.configuration = uint8_t(s->ReadByte());
        r.pitStopTime = uint8_t(s->ReadByte());
        r.gridSpacing = uint8_t(s->ReadByte());
    }
    if (r.gridSpacing == 0) r.gridSpacing = 1;
    r.timePro = s->ReadInt();
    r.timeQuick = s->ReadInt();
    r.timeOk = s->ReadInt();
    r.testTimeOut = s->ReadInt();
    r.checkpointSpeed = s->ReadFloat();
    s->ReadBlock(r.car, sizeof r.car);
    s->ReadBlock(r.track, sizeof r.track);
    s->ReadBlock(r.layout, sizeof r.layout);
    s->ReadBlock(r.image, sizeof r.image);
    if (r.type >= LESSON_TYPES) return Refuse(error, "Lesson file has an unknown lesson type :");
    if (r.type == LESSON_TEST_DRIVE) {
        r.timePro = 0;
        r.timeQuick = 0;
        r.timeOk = TEST_DRIVE_OK_TIME;
    }
    if (r.configuration == 0 || r.variant >= LESSON_VARIANTS || r.gridSpacing > LESSON_GRID_SPACING_MAX)
        return Refuse(error, "Lesson file has a configuration out of range :");
    if (r.timePro < 0 || r.timeQuick < 0 || r.timeOk < 0 || r.testTimeOut < 0 || !std::isfinite(r.checkpointSpeed) ||
        r.checkpointSpeed < 0.0f)
        return Refuse(error, "Lesson file has a time or speed out of range :");
    if (!IsLessonFileName(r.car, sizeof r.car) || !IsLessonFileName(r.track, sizeof r.track))
        return Refuse(error, "Lesson file names no car or track :");
    // The layout and the picture may be absent, but what is there must be a
    // plain name inside its field.
    if ((r.layout[0] && !IsLessonFileName(r.layout, sizeof r.layout)) ||
        (r.image[0] && !IsLessonFileName(r.image, sizeof r.image)) ||
        !std::memchr(r.layout, 0, sizeof r.layout) || !std::memchr(r.image, 0, sizeof r.image))
        return Refuse(error, "Lesson file has a bad layout or picture name :");
    *record = r;
    return true;
}

bool Load(LessonRecord* record, const char* name, const char** error) {
    if (!name || !IsLessonFileName(name, 32)) return Refuse(error, "Bad lesson name :");
    char path[64];
    LessonPath(path, sizeof path, name);
    DataFile s;
    int32_t version = 0;
    const char* openError = s.OpenCheckHeader(path, kLessonMagic, &version, LESSON_FILE_VERSION);
    if (openError) return Refuse(error, openError);
    const bool ok = ReadBody(&s, version, record, error);
    s.Close();
    return ok;
}

void WriteBody(DataFile* s, const LessonRecord& r) {
    s->WriteBlock(&r, 8);
    s->WriteInt(r.timePro);
    s->WriteInt(r.timeQuick);
    s->WriteInt(r.timeOk);
    s->WriteInt(r.testTimeOut);
    s->WriteFloat(r.checkpointSpeed);
    s->WriteString(r.car, sizeof r.car);
    s->WriteString(r.track, sizeof r.track);
    s->WriteString(r.layout, sizeof r.layout);
    s->WriteString(r.image, sizeof r.image);
}

bool Save(const LessonRecord& record, const char* name) {
    if (!name || !IsLessonFileName(name, 32)) return false;
    char path[64];
    LessonPath(path, sizeof path, name);
    DataFile s;
    if (!s.CreateWriteSafe(nullptr, path, kLessonMagic, LESSON_FILE_VERSION)) return false;
    WriteBody(&s, record);
    return s.Close();
}

}  // namespace Lesson

// ---- The list ------------------------------------------------------------------

bool LessonList::ReadBody(DataFile* s, const char** error) {
    const int32_t n = s->ReadInt();
    if (n < 0 || n > LESSON_LIST_MAX) return Refuse(error, "Lesson list has a count out of range :");
    if (!s->Holds(n, LESSON_LIST_ENTRY_BYTES)) return Refuse(error, "Lesson list is too short :");
    LessonListEntry* read = n ? static_cast<LessonListEntry*>(std::calloc(size_t(n), sizeof(LessonListEntry))) : nullptr;
    if (n && !read) return Refuse(error, "Out of memory for the lesson list :");
    for (int i = 0; i < n; ++i) {
        LessonListEntry& e = read[i];
        s->ReadBlock(&e, LESSON_LIST_ENTRY_BYTES);
        if (!IsLessonFileName(e.name, sizeof e.name) || e.difficulty >= LESSON_DIFFICULTIES) {
            std::free(read);
            return Refuse(error, "Lesson list has a bad entry :");
        }
    }
    Free();
    count = n;
    entries = read;
    return true;
}

bool LessonList::Load(const char** error) {
    Free();
    DataFile s;
    int32_t version = 0;
    const char* openError = s.OpenCheckHeader(kListPath, kListMagic, &version, LESSON_LIST_VERSION);
    if (openError) return Refuse(error, openError);
    const bool ok = ReadBody(&s, error);
    s.Close();
    if (!ok) return false;
    const bool english = LanguageOrNone(SelectedLanguageName())[0] == 0;
    for (int i = 0; i < count; ++i) {
        LessonListEntry& e = entries[i];
        if (!english && LoadLessonText(e.name) && TextFile::PeekChar() == '@') {
            TextFile::NextChar();
            char line[sizeof e.title + 1];
            TextFile::ReadLine(line, sizeof line);
            SafeCopy(e.title, line, sizeof e.title);
        }
        TextFile::Free();
        if (!e.title[0]) SafeCopy(e.title, e.name, sizeof e.title);
    }
    return true;
}

bool LessonList::Save() const {
    DataFile s;
    if (!s.CreateWriteSafe(nullptr, kListPath, kListMagic, LESSON_LIST_VERSION)) return false;
    s.WriteInt(count);
    for (int i = 0; i < count; ++i) {
        s.WriteString(entries[i].name, sizeof entries[i].name);
        s.WriteBlock(&entries[i].difficulty, 4);
    }
    return s.Close();
}

void LessonList::Free() {
    std::free(entries);
    entries = nullptr;
    count = 0;
}

// ---- Texts ---------------------------------------------------------------------

bool LoadLessonText(const char* name) {
    TextFile::Free();
    if (!name || !IsLessonFileName(name, 32)) return false;
    const char* language = LanguageOrNone(SelectedLanguageName());
    const char* sibling = LanguageOrNone(HelpFallbackLanguageName());
    char path[96];
    if (language[0]) {
        std::snprintf(path, sizeof path, "data\\training\\%s_%s.txt", name, language);
        if (TextFile::Load(path)) return true;
        if (sibling[0]) {
            std::snprintf(path, sizeof path, "data\\training\\%s_%s.txt", name, sibling);
            if (TextFile::Load(path)) return true;
        }
    }
    std::snprintf(path, sizeof path, "data\\training\\%s.txt", name);
    return TextFile::Load(path) != 0;
}

void FormatLessonTime(char* text, int size, int32_t hundredths) {
    if (hundredths < 0) hundredths = 0;
    std::snprintf(text, size_t(size), "%d.%02d", hundredths / 100, hundredths % 100);
}
