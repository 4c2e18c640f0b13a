#pragma once
// The training lessons: the selection screen that lists the lessons of the
// lesson list with the standard the player reached in each, and the lesson
// screen that explains one lesson, runs its drive in the game view, watches
// the lesson driver, judges the drive and records the standard reached in
// the player profile.
#include <cstdint>

#include "base/textfile.h"
#include "car/carcatalogue.h"
#include "editors/lessonfile.h"
#include "screens/tracktable.h"
#include "shell/process.h"

// Drive states: none, driving, the drive has ended (the view plays it back),
// judged.
enum LessonRunStates : int32_t {
    LESSON_RUN_NONE = 0,
    LESSON_RUN_DRIVING = 1,
    LESSON_RUN_ENDED = 3,
    LESSON_RUN_JUDGED = 4,
};

// Results: the standards PRO, QUICK and OK, then failed; -1 none yet.
enum LessonResult : int32_t {
    LESSON_RESULT_NONE = -1,
    LESSON_RESULT_PRO = 0,
    LESSON_RESULT_QUICK = 1,
    LESSON_RESULT_OK = 2,
    LESSON_RESULT_FAILED = 3,
};

// The lesson screen's buttons.
enum LessonAction : int32_t {
    LESSON_ACTION_BACK = 0,
    LESSON_ACTION_GO = 1,
    LESSON_ACTION_TRY_AGAIN = 2,
    LESSON_ACTION_NEXT = 3,
};

struct LessonScreen {
    ScreenProcess head;
    LessonRecord lesson;
    char name[32];
    char title[48];
    TextBlock objective, purpose, tips;  // the objective block also takes the result text
    char targetTexts[3][16];
    char timeText[16], bestText[16];
    int32_t bestTime;  // hundredths, 0 none
    // The drive being watched.
    int32_t finishTime;      // hundredths, 0 none
    int32_t objectsHit;
    int32_t countdown;       // ms: -1 idle, 0 watching, above 0 to the end of the drive
    int32_t longestPitStop;  // hundredths
    int32_t result;          // LessonResult
    bool falseStart, pitSpeeding, passed, carCollision, wrongRoute, outOfTime;
    bool showTargetTimes, introShown, layoutPending;
    bool checkpointPassed;  // emergency stop: the car is past the checkpoint
    int32_t okAction;       // what Enter does: the main button's action
    float checkpointSpeed;  // m/s
    int32_t pendingAction;  // run once the view has closed, -1 none
    // Options restored when the screen closes.
    char savedCar[32];
    int32_t savedSetupIndex, savedColoursIndex;
};

struct LessonSelectScreen {
    ScreenProcess head;
    LessonList list;
    int32_t firstRow;
    bool restoringTrack;
    int32_t startIndex;  // the lesson the start button and Enter start, -1 none
    // The track selected when the screen opened.
    int32_t savedTrack, savedConfiguration, savedVariant, savedWeather;
};

// Program-wide lesson values.
extern int32_t CurrentLesson;        // index in the list, -1 none since the selection opened
extern bool CurrentLessonIsLast;
extern bool NextLessonRequested;
extern int32_t LessonRunState;       // LessonRunStates
extern int32_t LessonPitStopHundredths;  // the required stop, for the race display
extern LessonScreen* OpenLessonScreen;
extern LessonSelectScreen* CurrentLessonSelect;

ScreenProcess* CreateLessonSelectScreen(ScreenProcess* parent);
void StartLesson(LessonSelectScreen* s, int index);
// Whether the list's row may be clicked: at most three lessons from the
// first up to and including it are not passed yet.
bool LessonRowEnabled(int row);
// The rows of a lesson list under their headers ("#", the name, the
// difficulty), each with the standard reached, at most 20 with a scroll
// bar. A click on a row's name calls onName with the row; in the edit mode
// every row is enabled and its difficulty is a button too (onDifficulty),
// otherwise only the rows LessonRowEnabled allows take clicks.
struct LessonListView {
    ScreenProcess* owner;
    const LessonList* list;
    int32_t* firstRow;
    int32_t highlighted;  // the row drawn highlighted, -1 none
    bool edit;
    ButtonHandler onName, onDifficulty;
};
void DrawLessonList(const LessonListView& view);

// The lesson editor ("Training Lesson Editor"): one lesson record, loaded
// and saved by name.
struct LessonEditor {
    ScreenProcess head;
    LessonRecord lesson;
    char fileName[32];  // the lesson file last loaded or saved, empty for a new one
    // The choices of the car and track dialogs.
    const char* carNames[CAR_MODEL_COUNT];
    const char* trackNames[TRACK_TABLE_ENTRIES];
    int32_t trackIndex[TRACK_TABLE_ENTRIES];  // of each track name in the track table
    int32_t carCount, trackCount;
    const char* const* carCaptions;
    const char* const* trackCaptions;
    char speedLine[48];
};
extern LessonEditor* CurrentLessonEditor;
ScreenProcess* CreateLessonEditor(ScreenProcess* parent);

// The list editor ("Training List Editor"): the lesson list with its
// entries added, removed, reordered and their difficulties set, saved on
// "save".
struct LessonListEditor {
    ScreenProcess head;
    LessonList list;
    int32_t selected;
    int32_t firstRow;
};
extern LessonListEditor* CurrentLessonListEditor;
ScreenProcess* CreateLessonListEditor(ScreenProcess* parent);
// The list editor's actions on its list (the buttons call them).
namespace LessonListEdit {
void Add(LessonListEditor* e, const char* name);
void Delete(LessonListEditor* e);
void Move(LessonListEditor* e, int step);  // -1 up, 1 down
void StepDifficulty(LessonListEditor* e, int row);
}  // namespace LessonListEdit

namespace LessonScreenOps {
ScreenProcess* Create(ScreenProcess* parent, const char* name, const char* title);
void OnButton(ScreenProcess* owner, int mouseEvent, intptr_t action);
// The judgement of the drive just ended (the drive state goes to judged).
void Judge(LessonScreen* s);
void ResetRun(LessonScreen* s);
void OnPlayerFinished(int position, bool lessonDriver);
void OnCarCollision();
void OnWrongRoute();
void OnRaceRestart();
}  // namespace LessonScreenOps
