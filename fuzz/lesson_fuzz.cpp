// Training lesson files and the lesson list: the first byte picks the reader
// (even: a lesson, odd: the list), the rest is a whole file, header included.
// What a reader takes in must be a lesson or a list the screens can use.
#include <cmath>
#include <cstring>
#include <vector>

#include "base/datafile.h"
#include "editors/lessonfile.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> block(data + 1, data + size);
    DataFile file;
    int32_t version = 0;
    if (!file.OpenMemory(block.data(), uint32_t(block.size()), &version)) return 0;
    const char* error = nullptr;
    if ((data[0] & 1) == 0) {
        if (version > LESSON_FILE_VERSION) return 0;  // the header check refuses it first
        LessonRecord r;
        std::memset(&r, 0x5A, sizeof r);
        if (Lesson::ReadBody(&file, version, &r, &error)) {
            fuzz::Require(r.type < LESSON_TYPES && r.configuration >= 1 && r.variant < LESSON_VARIANTS);
            fuzz::Require(r.gridSpacing >= 1 && r.gridSpacing <= LESSON_GRID_SPACING_MAX);
            fuzz::Require(r.timePro >= 0 && r.timeQuick >= 0 && r.timeOk >= 0 && r.testTimeOut >= 0);
            fuzz::Require(std::isfinite(r.checkpointSpeed) && r.checkpointSpeed >= 0.0f);
            fuzz::Require(IsLessonFileName(r.car, sizeof r.car) && IsLessonFileName(r.track, sizeof r.track));
            fuzz::Require(std::memchr(r.layout, 0, sizeof r.layout) && std::memchr(r.image, 0, sizeof r.image));
        } else {
            fuzz::Require(error != nullptr);
            fuzz::Require(r.type == 0x5A);  // unchanged
        }
    } else {
        LessonList list;
        if (list.ReadBody(&file, &error)) {
            fuzz::Require(list.count >= 0 && list.count <= LESSON_LIST_MAX);
            for (int i = 0; i < list.count; ++i) {
                fuzz::Require(IsLessonFileName(list.entries[i].name, sizeof list.entries[i].name));
                fuzz::Require(list.entries[i].difficulty < LESSON_DIFFICULTIES);
            }
        } else {
            fuzz::Require(error != nullptr && list.count == 0 && list.entries == nullptr);
        }
        list.Free();
    }
    file.Close();
    return 0;
}
