// The lesson editor ("Training Lesson Editor", editors/lessons.h): one
// lesson record edited row by row, loaded and saved by name in
// data\training.
#include <cstdio>
#include <cstring>
#include <new>

#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "editors/lessons.h"
#include "screens/trackselect.h"
#include "screens/tracktable.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/mainloop.h"
#include "shell/rows.h"
#include "shell/services.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "world/services.h"

LessonEditor* CurrentLessonEditor = nullptr;

namespace {

constexpr const char* kLessonFolder = "data\\training\\%s.lsn";
constexpr const char* kLayoutFolder = "data\\training\\%s.lyt";
constexpr const char* kImageFolder = "data\\training\\%s.jpg";
constexpr int kNameLength = 32, kImageLength = 16;
// The checkpoint speed's slider, m/s, and its other units.
constexpr float kSpeedLow = 10.0f, kSpeedHigh = 60.0f, kMphPerMs = 2.237f, kKmhPerMs = 3.6f;
// Time steps (hundredths): left button 1 s, right 0.1 s; with Shift 60 s
// and 10 s.
constexpr int32_t kStepLeft = 100, kStepRight = 10, kShiftLeft = 6000, kShiftRight = 1000;
constexpr uint8_t kPitStopMax = 255;  // the byte's width; up stops there

enum Field : intptr_t {
    F_CAR = 1,
    F_TRACK,
    F_LAYOUT,
    F_IMAGE,
    F_TYPE,
    F_LOAD,
    F_SAVE,
    F_BACK,
    F_GRID = 20,      // +0 down, +1 up
    F_PIT = 22,       // +0 down, +1 up
    F_TIMES = 30,     // 2 x time index (0 PRO, 1 QUICK, 2 OK, 3 time-out) + 0 down, +1 up
    F_CONFIG = 100,   // + 4 x configuration + variant
    F_WEATHER = 200,  // + preset
};

const char* const kTypeNames[LESSON_TYPES] = {"Timed Layout", "Emergency Stop", "Overtaking", "Test Drive"};
const char* const kWeatherNames[3] = {"Clear", "Cloudy", "Overcast"};
const char* const kTimeOfDayNames[8] = {"Dawn", "Sunrise", "Morning", "Day", "Afternoon", "Sunset", "Dusk", "Night"};

int32_t* TimeField(LessonRecord& r, int index) {
    switch (index) {
        case 0: return &r.timePro;
        case 1: return &r.timeQuick;
        case 2: return &r.timeOk;
        default: return &r.testTimeOut;
    }
}

int TrackIndex(const LessonRecord& r) { return FindTrack(r.track); }

// A layout name that does not begin with the track code of the lesson's
// configuration and variant and "_" is cleared.
void CheckLayoutName(LessonEditor* e) {
    const int t = TrackIndex(e->lesson);
    if (t < 0) return;
    char prefix[16];
    FormatTrackCode(prefix, sizeof prefix - 1, TrackTable[t].code, e->lesson.configuration, e->lesson.variant);
    std::strncat(prefix, "_", sizeof prefix - std::strlen(prefix) - 1);
    const size_t n = std::strlen(prefix);
    char head[16] = {};
    std::strncpy(head, e->lesson.layout, n < sizeof head ? n : sizeof head - 1);
    if (std::strlen(e->lesson.layout) < n || CompareNoCase(head, prefix) != 0) e->lesson.layout[0] = 0;
}

void CarChosen(ScreenProcess* caller, int, int entry) {
    LessonEditor* e = reinterpret_cast<LessonEditor*>(caller);
    if (entry >= 0 && entry < e->carCount) SafeCopy(e->lesson.car, e->carNames[entry], sizeof e->lesson.car);
}

void TrackChosen(ScreenProcess* caller, int, int entry) {
    LessonEditor* e = reinterpret_cast<LessonEditor*>(caller);
    if (entry < 0 || entry >= e->trackCount) return;
    LessonRecord& r = e->lesson;
    SafeCopy(r.track, e->trackNames[entry], sizeof r.track);
    const TrackTableEntry& t = TrackTable[e->trackIndex[entry]];
    if (r.configuration > t.configurationCount) r.configuration = 1;
    if (r.environment >= t.weatherCount) r.environment = 0;
    CheckLayoutName(e);
}

void NameEntered(ScreenProcess* caller, const char* text, int field) {
    LessonEditor* e = reinterpret_cast<LessonEditor*>(caller);
    LessonRecord& r = e->lesson;
    if (field == F_LAYOUT) {
        SafeCopy(r.layout, text, sizeof r.layout);
    } else if (field == F_IMAGE) {
        SafeCopy(r.image, text, sizeof r.image);
    } else if (field == F_LOAD) {
        const char* error = nullptr;
        if (Lesson::Load(&r, text, &error))
            SafeCopy(e->fileName, text, sizeof e->fileName);
        else
            MsgF2(error ? error : "Could not load lesson :", text, InterfacePalette[PAL_ERROR]);
    } else if (field == F_SAVE) {
        if (Lesson::Save(r, text))
            SafeCopy(e->fileName, text, sizeof e->fileName);
        else
            MsgF2("Could not save lesson :", text, InterfacePalette[PAL_ERROR]);
    }
}

void StepTime(int32_t* time, bool up, int mouseEvent) {
    if (CtrlDown) return;
    const bool right = mouseEvent == 2;
    const int32_t step = ShiftDown ? (right ? kShiftRight : kShiftLeft) : (right ? kStepRight : kStepLeft);
    *time += up ? step : -step;
    if (*time < 0) *time = 0;
}

void FieldClick(ScreenProcess* owner, int mouseEvent, intptr_t value) {
    LessonEditor* e = reinterpret_cast<LessonEditor*>(owner);
    LessonRecord& r = e->lesson;
    if (value >= F_WEATHER) {
        r.environment = uint8_t(value - F_WEATHER);
    } else if (value >= F_CONFIG) {
        r.configuration = uint8_t((value - F_CONFIG) / 4);
        r.variant = uint8_t((value - F_CONFIG) % 4);
        CheckLayoutName(e);
    } else if (value >= F_TIMES) {
        StepTime(TimeField(r, int(value - F_TIMES) / 2), (value - F_TIMES) % 2 == 1, mouseEvent);
    } else if (value == F_PIT || value == F_PIT + 1) {
        if (value == F_PIT && r.pitStopTime > 0) --r.pitStopTime;
        if (value == F_PIT + 1 && r.pitStopTime < kPitStopMax) ++r.pitStopTime;
    } else if (value == F_GRID || value == F_GRID + 1) {
        if (value == F_GRID && r.gridSpacing > 1) --r.gridSpacing;
        if (value == F_GRID + 1 && r.gridSpacing < LESSON_GRID_SPACING_MAX) ++r.gridSpacing;
    } else {
        switch (value) {
            case F_CAR:
                AskChoice(owner, CarChosen, "Car Name", &e->carCaptions, e->carCount, 0, -1);
                break;
            case F_TRACK:
                AskChoice(owner, TrackChosen, "Track Name", &e->trackCaptions, e->trackCount, 0, -1);
                break;
            case F_LAYOUT: {
                const int t = TrackIndex(r);
                char prefix[16] = {};
                if (t >= 0) {
                    FormatTrackCode(prefix, sizeof prefix - 1, TrackTable[t].code, r.configuration, r.variant);
                    std::strncat(prefix, "_", sizeof prefix - std::strlen(prefix) - 1);
                }
                const char* start = r.layout[0] ? r.layout : prefix;
                AskText(owner, NameEntered, "Layout Name", kNameLength, F_LAYOUT, start, int(std::strlen(prefix)),
                        TEXT_DIALOG_PICK, kLayoutFolder);
                break;
            }
            case F_IMAGE:
                AskText(owner, NameEntered, "Image Name", kImageLength, F_IMAGE, r.image, 0, TEXT_DIALOG_PICK,
                        kImageFolder);
                break;
            case F_TYPE: r.type = uint8_t((r.type + 1) % LESSON_TYPES); break;
            case F_LOAD:
                AskText(owner, NameEntered, "Select Lesson", kNameLength, F_LOAD, e->fileName, 0, TEXT_DIALOG_LOAD,
                        kLessonFolder);
                break;
            case F_SAVE:
                AskText(owner, NameEntered, "Enter name of lesson to SAVE", kNameLength, F_SAVE, e->fileName, 0,
                        TEXT_DIALOG_SAVE, kLessonFolder);
                break;
            case F_BACK: Terminate(owner); break;
            default: break;
        }
    }
}

void Row(ScreenProcess* owner, const char* label, const char* value, float y, intptr_t field) {
    ListHeaderRow(owner, label, y, value, field, FieldClick, 0);
}

void TimeRow(ScreenProcess* owner, const char* label, float y, LessonRecord& r, int index) {
    TimeStepRow(owner, label, y, F_TIMES + 2 * index, *TimeField(r, index), FieldClick);
}

void DrawConfigurations(LessonEditor* e, float y, float h) {
    const int t = TrackIndex(e->lesson);
    AddButton(nullptr, -0.9f, y, -0.45f, y + h, 0, "Configuration", 0, 1, BUTTON_KIND_LABEL,
              &InterfaceColours.textUnselected, nullptr);
    if (t < 0) return;
    static char names[TRACK_TABLE_CONFIGURATIONS][24];
    const int current = 4 * e->lesson.configuration + e->lesson.variant;
    float x = -0.45f;
    for (int c = 1; c <= TrackTable[t].configurationCount && c <= TRACK_TABLE_CONFIGURATIONS; ++c) {
        const char* name = TrackTable[t].configurationNames[c - 1];
        SafeCopy(names[c - 1], name ? name : "", sizeof names[c - 1]);
        const struct {
            const char* caption;
            int variant;
            float width;
        } kButtons[] = {{names[c - 1], 0, 0.30f}, {"REV", 1, 0.12f}, {"X", 2, 0.06f}, {"Y", 3, 0.06f}};
        for (const auto& b : kButtons) {
            const int v = 4 * c + b.variant;
            AddButton(&e->head, x, y, x + b.width, y + h, F_CONFIG + v, b.caption, 0, 0, BUTTON_KIND_ROW,
                      v == current ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected, FieldClick);
            x += b.width + 0.01f;
        }
        y += h;
        x = -0.45f;
    }
}

void DrawWeathers(LessonEditor* e, float y, float h) {
    const int t = TrackIndex(e->lesson);
    AddButton(nullptr, -0.9f, y, -0.45f, y + h, 0, "Weather", 0, 1, BUTTON_KIND_LABEL,
              &InterfaceColours.textUnselected, nullptr);
    if (t < 0) return;
    const TrackTableEntry& track = TrackTable[t];
    float x = -0.45f;
    for (int p = 0; p < track.weatherCount && p < TRACK_TABLE_PRESETS; ++p) {
        const Colour* c = p == e->lesson.environment ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected;
        const char* weather = kWeatherNames[track.presetWeather[p] % 3];
        const char* time = kTimeOfDayNames[track.presetTimeOfDay[p] % 8];
        AddButton(&e->head, x, y, x + 0.15f, y + h, F_WEATHER + p, weather, 0, 0, BUTTON_KIND_ROW, c, FieldClick);
        AddButton(&e->head, x + 0.16f, y, x + 0.33f, y + h, F_WEATHER + p, time, 0, 0, BUTTON_KIND_ROW, c,
                  FieldClick);
        x += 0.35f;
    }
}

ScreenProcess* EditorFrame(ScreenProcess* process) {
    LessonEditor* e = reinterpret_cast<LessonEditor*>(process);
    if (!process->alive) {
        if (CurrentLessonEditor == e) CurrentLessonEditor = nullptr;
        if (ActiveScreen == process) SetActiveScreen(process->parent);
        delete e;
        return nullptr;
    }
    if (RunChildFirst(process) || NoDraw) return process;
    LessonRecord& r = e->lesson;
    TitleBar(e->fileName[0] ? e->fileName : "Training Lesson Editor", 0, 0);
    constexpr float h = 0.06f;
    float y = -0.80f;
    Row(process, "Car", r.car, y, F_CAR);
    Row(process, "Track", r.track, y += h, F_TRACK);
    DrawConfigurations(e, y += h, h);
    const int t = TrackIndex(r);
    y += h * float(t >= 0 && TrackTable[t].configurationCount > 0 ? TrackTable[t].configurationCount : 1);
    DrawWeathers(e, y, h);
    Row(process, "Layout Name", r.layout, y += h, F_LAYOUT);
    Row(process, "Image Name", r.image, y += h, F_IMAGE);
    Row(process, "Lesson Type", kTypeNames[r.type % LESSON_TYPES], y += h, F_TYPE);
    if (r.type == LESSON_OVERTAKING) NumberRow(process, "Grid Spacing", "%d", y += h, F_GRID, r.gridSpacing, FieldClick, 0);
    if (r.type == LESSON_TIMED_LAYOUT || r.type == LESSON_EMERGENCY_STOP) {
        NumberRow(process, "Pit Stop Time", "%d", y += h, F_PIT, r.pitStopTime, FieldClick, 0);
        TimeRow(process, Tx(TX_3a_rsk_prof), y += h, r, 0);
        TimeRow(process, Tx(TX_3a_rsk_quik), y += h, r, 1);
        TimeRow(process, Tx(TX_3a_rsk_okok), y += h, r, 2);
        if (r.type == LESSON_EMERGENCY_STOP) {
            TimeRow(process, "Test Time Out", y += h, r, 3);
            SliderRow(process, "Checkpoint Speed %.1f m/s", y += h, &r.checkpointSpeed, kSpeedLow, kSpeedHigh,
                      nullptr);
            std::snprintf(e->speedLine, sizeof e->speedLine, "(%.1f mph or %.1f km/h)",
                          double(r.checkpointSpeed * kMphPerMs), double(r.checkpointSpeed * kKmhPerMs));
            AddButton(nullptr, -0.45f, y + h, 0.5f, y + 2 * h, 0, e->speedLine, 0, 1, BUTTON_KIND_LABEL,
                      &InterfaceColours.textUnselected, nullptr);
        }
    }
    const Colour* c = &InterfaceColours.bigText;
    AddButton(process, -0.25f, 0.86f, -0.05f, 0.94f, F_LOAD, "load", 0, 0, BUTTON_KIND_ROW, c, FieldClick);
    AddButton(process, 0.0f, 0.86f, 0.2f, 0.94f, F_SAVE, "save", 0, 0, BUTTON_KIND_ROW, c, FieldClick);
    BackButton(process, F_BACK, FieldClick);
    return process;
}

}  // namespace

ScreenProcess* CreateLessonEditor(ScreenProcess* parent) {
    LessonEditor* e = new (std::nothrow) LessonEditor{};
    if (!e) return nullptr;
    InitProcess(&e->head, parent, EditorFrame, DefaultProcessKey, ProcessButtonsForward, "lesson", 1, 0);
    Lesson::Clear(&e->lesson);
    for (int i = 0; i < CAR_MODEL_COUNT; ++i)
        if (const char* name = CarName(i)) e->carNames[e->carCount++] = name;
    for (int i = 0; i < TRACK_TABLE_ENTRIES; ++i) {
        if (!TrackTable[i].name[0]) continue;
        e->trackIndex[e->trackCount] = i;
        e->trackNames[e->trackCount++] = TrackTable[i].name;
    }
    e->carCaptions = e->carNames;
    e->trackCaptions = e->trackNames;
    if (FindCarByName(Options.selectedCar) >= 0) SafeCopy(e->lesson.car, Options.selectedCar, sizeof e->lesson.car);
    if (SelectedTrack >= 0 && SelectedTrack < TRACK_TABLE_ENTRIES && TrackTable[SelectedTrack].name[0]) {
        SafeCopy(e->lesson.track, TrackTable[SelectedTrack].name, sizeof e->lesson.track);
        e->lesson.configuration = uint8_t(Options.config < 1 ? 1 : Options.config);
        e->lesson.variant = uint8_t(Options.flip & 3);
        e->lesson.environment = uint8_t(Options.lighting);
    }
    CurrentLessonEditor = e;
    SetActiveScreen(&e->head);
    return &e->head;
}
