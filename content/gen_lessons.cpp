// The default training lessons: four lessons on the default track in the
// first car model, the lesson list that offers them in order, and the
// English text of each (its title, objective, purpose and tips), written
// with the lessons' own writers into data/training.
#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "car/carcatalogue.h"
#include "content/generators.h"
#include "editors/lessonfile.h"
#include "platform/files.h"

namespace content {
namespace {

// Times in hundredths of a second.
constexpr int32_t Seconds(int s) { return s * 100; }

struct DefaultLesson {
    const char* name;
    uint8_t difficulty;
    uint8_t type;
    uint8_t gridSpacing;
    int32_t pro, quick, ok, timeOut;
    float checkpointSpeed;  // m/s
    const char* text;       // title line, then objective, purpose and tips
};

// The default car does a lap of the Grand Prix circuit in a little over
// two minutes when it is driven hard; the lap's first split lies some
// 40 s from the grid at a learner's pace.
const DefaultLesson kLessons[] = {
    {"First Drive", 0, LESSON_TEST_DRIVE, 1, 0, 0, 0, 0, 0.0f,
     "@First Drive\n"
     "Drive out of the grid when the lights turn green and take a few laps at your own pace.\n"
     "\\\n"
     "To learn how the car pulls away, steers and stops, with nobody else on the track.\n"
     "\\\n"
     "Wait for the green light. Press ESC when you have seen enough.\n"
     "\\\n"},
    {"Braking Point", 0, LESSON_EMERGENCY_STOP, 1, Seconds(45), Seconds(55), Seconds(70), Seconds(90), 20.0f,
     "@Braking Point\n"
     "Drive to the first split at 72 km/h (20 m/s) or more, then bring the car to a stop as soon as you can.\n"
     "\\\n"
     "To find out how far the car needs to stop from speed, so that you know where to brake for a corner.\n"
     "\\\n"
     "Brake hard in a straight line; lift off the brake a little if the wheels lock.\n"
     "\\\n"},
    {"Hot Lap", 1, LESSON_TIMED_LAYOUT, 1, Seconds(128), Seconds(135), Seconds(150), 0, 0.0f,
     "@Hot Lap\n"
     "Drive one lap of the Grand Prix circuit within the target times.\n"
     "\\\n"
     "To put the braking points and the corners together into one clean, fast lap.\n"
     "\\\n"
     "Brake before the corner, not in it, and use the whole width of the road on the way out.\n"
     "\\\n"},
    {"Overtaking", 2, LESSON_OVERTAKING, 2, 0, 0, 0, 0, 0.0f,
     "@Overtaking\n"
     "Start behind three computer drivers and finish the lap in front of them, without touching them.\n"
     "\\\n"
     "To pass other cars cleanly under braking and on the way out of a corner.\n"
     "\\\n"
     "Stay close behind a car through a corner and pass it on the straight that follows.\n"
     "\\\n"},
};

bool WriteText(const char* name, const char* text) {
    char path[96];
    std::snprintf(path, sizeof path, "data/training/%s.txt", name);
    FILE* f = plat::OpenFile(path, "wb");
    if (!f) return false;
    const size_t n = std::strlen(text);
    const bool ok = std::fwrite(text, 1, n, f) == n;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

bool WriteLessonContent() {
    if (!plat::MakeDirectory("data/training")) {
        std::fprintf(stderr, "vkr_content: cannot create data/training\n");
        return false;
    }
    constexpr int kCount = int(sizeof kLessons / sizeof kLessons[0]);
    LessonListEntry entries[kCount] = {};
    for (int i = 0; i < kCount; ++i) {
        const DefaultLesson& d = kLessons[i];
        LessonRecord r;
        Lesson::Clear(&r);
        r.type = d.type;
        r.gridSpacing = d.gridSpacing;
        r.timePro = d.pro;
        r.timeQuick = d.quick;
        r.timeOk = d.ok;
        r.testTimeOut = d.timeOut;
        r.checkpointSpeed = d.checkpointSpeed;
        SafeCopy(r.car, CarName(0), sizeof r.car);
        SafeCopy(r.track, "velkorring", sizeof r.track);
        if (!Lesson::Save(r, d.name) || !WriteText(d.name, d.text)) {
            std::fprintf(stderr, "vkr_content: cannot write the lesson %s\n", d.name);
            return false;
        }
        SafeCopy(entries[i].name, d.name, sizeof entries[i].name);
        entries[i].difficulty = d.difficulty;
    }
    LessonList list;
    list.count = kCount;
    list.entries = entries;
    const bool ok = list.Save();
    list.entries = nullptr;
    list.count = 0;
    if (!ok) std::fprintf(stderr, "vkr_content: cannot write the lesson list\n");
    return ok;
}

}  // namespace content
