// The lesson selection screen and the lesson screen (editors/lessons.h), and
// what the race, the car simulation and the command processor ask of a
// running lesson (race/services.h, car/services.h, shell/services.h).
#include "editors/lessons.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/text.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/services.h"
#include "net/hostjoin.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "race/gameview.h"
#include "race/racecontrol.h"
#include "race/services.h"
#include "race/session.h"
#include "scene/hud.h"
#include "screens/setupscreen.h"
#include "screens/trackselect.h"
#include "shell/buttons.h"
#include "shell/mainloop.h"
#include "shell/profile.h"
#include "shell/rows.h"
#include "shell/services.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "world/layout.h"
#include "world/loadslice.h"
#include "world/services.h"
#include "world/world.h"
#include "world/worldload.h"

int32_t CurrentLesson = -1;
bool CurrentLessonIsLast = false;
bool NextLessonRequested = false;
int32_t LessonRunState = LESSON_RUN_NONE;
int32_t LessonPitStopHundredths = 0;
LessonScreen* OpenLessonScreen = nullptr;
LessonSelectScreen* CurrentLessonSelect = nullptr;

namespace {

constexpr int KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_Q = 'Q', KEY_X = 'X', KEY_T = 'T';
constexpr int kVisibleRows = 20;
constexpr int kUnlockedAhead = 3;  // lessons not passed yet that may be tried
constexpr uint8_t kBestStandard = 3;
// The countdowns to the end of a drive (ms): after the finish, and after a
// failure that ends it early; and how long the drive waits without a car.
constexpr int32_t kFinishedMs = 3000, kFailedMs = 5000, kNoCarMs = 1000;
// Emergency stop: the car has stopped below this speed (m/s).
constexpr float kStoppedSpeed = 0.2f;
// The race of a lesson: 4 s of start lights, no wind, no qualifying.
constexpr uint8_t kLessonStartSeconds = 4;
// The race plan of every lesson driver: start fuel 50 %, pit fuel 30 %,
// tyre change limit 30 %, repair strategy.
constexpr uint8_t kLessonRacePlan[4] = {50, 30, 30, 1};
// The AI opponents of an overtaking lesson: skills PRO, QUICK, OK; their
// cars wear the car's default colours.
constexpr int kOpponents = 3;
constexpr int kOpponentSkill[kOpponents] = {4, 3, 2};

// Row layout of the list (interface units).
constexpr float kListTop = -0.70f, kRowHeight = 0.065f;
constexpr float kNumberLeft = -0.80f, kNameLeft = -0.70f, kNameRight = 0.20f, kStandardLeft = 0.22f,
                kDifficultyLeft = 0.45f, kListRight = 0.80f;

const Colour& ErrorColour() { return InterfacePalette[PAL_ERROR]; }

const char* StandardName(int result) {
    switch (result) {
        case LESSON_RESULT_PRO: return Tx(TX_3a_rsk_prof);
        case LESSON_RESULT_QUICK: return Tx(TX_3a_rsk_quik);
        case LESSON_RESULT_OK: return Tx(TX_3a_rsk_okok);
        default: return "-";
    }
}

const char* DifficultyName(int difficulty) {
    switch (difficulty) {
        case 1: return Tx(TX_3g_dif_medi);
        case 2: return Tx(TX_3g_dif_hard);
        default: return Tx(TX_3g_dif_easy);
    }
}

// The standard stored for a list position: 0 none, 1 OK, 2 QUICK, 3 PRO.
uint8_t StoredStandard(int row) { return row >= 0 && row < LESSON_LIST_MAX ? Player.lessonRecord[row] : 0; }

// One slice of a world that loads; a load that failed frees the world.
void StepWorldLoad() {
    World* w = CurrentWorld;
    if (w && w->loadState != 0 && WorldLoadSlice(w) == WORLD_LOAD_FAILED) {
        CurrentWorld = nullptr;
        delete w;
    }
}

// The world's load status at the bottom left.
void DrawLoadStatus() {
    AddButton(nullptr, -0.98f, 0.90f, 0.0f, 0.96f, 0, LoadStatusText, 0, 1, BUTTON_KIND_LABEL, nullptr, nullptr);
}

// ---- The selection screen ----------------------------------------------------------------

void SelectButton(ScreenProcess* owner, int, intptr_t value);

int NotPassedUpTo(const LessonSelectScreen* s, int row) {
    int n = 0;
    for (int i = 0; i <= row && i < s->list.count; ++i)
        if (StoredStandard(i) == 0) ++n;
    return n;
}

// The lesson the start button starts: after the last lesson it again, else
// the next one while fewer than three are open, else the current again;
// the first without a current one.
int StartButtonIndex(const LessonSelectScreen* s, const char** caption) {
    if (CurrentLesson < 0) {
        *caption = Tx(TX_3g_lsn_firs);
        return 0;
    }
    if (CurrentLesson >= s->list.count - 1 || NotPassedUpTo(s, CurrentLesson) >= kUnlockedAhead) {
        *caption = Tx(TX_3a_capitlgo);
        return CurrentLesson;
    }
    *caption = Tx(TX_3g_lsn_next);
    return CurrentLesson + 1;
}

bool SelectedTrackMoved(const LessonSelectScreen* s) {
    return SelectedTrack != s->savedTrack || SelectedConfiguration != s->savedConfiguration ||
           SelectedVariant != s->savedVariant || SelectedWeather != s->savedWeather;
}

// Leaving: a lesson that moved the selection to its own track gives the
// previous one back, loaded again before the screen closes.
void LeaveSelect(LessonSelectScreen* s) {
    if (!SelectedTrackMoved(s) || CurrentGameView) {
        Terminate(&s->head);
        return;
    }
    SelectedTrack = s->savedTrack;
    SelectedConfiguration = s->savedConfiguration;
    SelectedVariant = s->savedVariant;
    SelectedWeather = s->savedWeather;
    Options.config = s->savedConfiguration;
    Options.flip = s->savedVariant;
    Options.lighting = s->savedWeather;
    LoadSelectedTrack();
    s->restoringTrack = true;
}

void SelectButton(ScreenProcess* owner, int, intptr_t value) {
    LessonSelectScreen* s = reinterpret_cast<LessonSelectScreen*>(owner);
    if (value < 0)
        LeaveSelect(s);
    else
        StartLesson(s, int(value));
}

void StartButtonClick(ScreenProcess* owner, int, intptr_t) {
    LessonSelectScreen* s = reinterpret_cast<LessonSelectScreen*>(owner);
    const char* caption = nullptr;
    StartLesson(s, StartButtonIndex(s, &caption));
}

ScreenProcess* SelectFrame(ScreenProcess* process) {
    LessonSelectScreen* s = reinterpret_cast<LessonSelectScreen*>(process);
    if (s->restoringTrack && process->alive) {
        StepWorldLoad();
        if (!CurrentWorld || !CurrentWorld->IsLoading()) Terminate(process);
        if (!NoDraw) DrawLoadStatus();
    }
    if (!process->alive) {
        s->list.Free();
        if (CurrentLessonSelect == s) CurrentLessonSelect = nullptr;
        if (ActiveScreen == process) SetActiveScreen(process->parent);
        delete s;
        return nullptr;
    }
    if (s->restoringTrack) return process;
    if (ProcessPrologue(process)) {
        RunSub(process);
        return process;
    }
    if (!process->alive) return process;
    if (!OpenLessonScreen && NextLessonRequested) {
        NextLessonRequested = false;
        if (CurrentLesson + 1 < s->list.count) StartLesson(s, CurrentLesson + 1);
        if (process->child) return process;
    }
    if (NoDraw) return process;
    TitleBar("Select Lesson", 0, 0);
    DrawLessonList(LessonListView{process, &s->list, &s->firstRow, CurrentLesson, false, SelectButton, nullptr});
    if (s->list.count > 0) {
        const char* caption = nullptr;
        s->startIndex = StartButtonIndex(s, &caption);
        OkButton(process, 0, StartButtonClick, caption);
    } else {
        s->startIndex = -1;
    }
    BackButton(process, -1, SelectButton);
    return process;
}

void SelectKey(ScreenProcess* process, int key) {
    LessonSelectScreen* s = reinterpret_cast<LessonSelectScreen*>(process);
    if (s->restoringTrack) return;
    if (key == KEY_ENTER) {
        if (s->startIndex >= 0) StartLesson(s, s->startIndex);
    } else if (key == KEY_ESCAPE || key == KEY_Q || key == KEY_X) {
        LeaveSelect(s);
    }
}

void SelectMouse(ScreenProcess* process, MouseEvent* event) {
    if (reinterpret_cast<LessonSelectScreen*>(process)->restoringTrack) return;
    ProcessButtons(process, event);
}

// ---- The lesson screen ----------------------------------------------------------------------

LessonScreen* ShownLesson() { return OpenLessonScreen; }

// The first local player of the race and its car.
PlayerSlot* LessonDriver() {
    RaceSession* race = CurrentRace;
    return race ? race->FirstLocalPlayer(nullptr) : nullptr;
}

bool DriverFinished(const LessonScreen* s) {
    const PlayerSlot* me = LessonDriver();
    return s->finishTime != 0 || (me && me->race.finished);
}

// An in-game line without its leading "- ".
void InGameText(const char* text) {
    if (text[0] == '-' && text[1] == ' ') text += 2;
    Hud::SetLessonText(text);
}

void AddLine(TextBlock* block, const char* line) {
    const size_t used = std::strlen(block->text);
    std::snprintf(block->text + used, sizeof block->text - used, "%s%s", used ? "\n" : "", line);
}

void LoadTexts(LessonScreen* s) {
    s->objective.Clear();
    s->purpose.Clear();
    s->tips.Clear();
    s->showTargetTimes = false;
    const int codePage = LanguageCodePageIndex() < 0 ? 0 : LanguageCodePageIndex();
    if (LoadLessonText(s->name)) {
        s->objective.Read(Tx(TX_3g_tit_obje), codePage);
        s->purpose.Read(Tx(TX_3g_tit_purp), codePage);
        s->tips.Read(Tx(TX_3g_tit_tips), codePage);
        TextFile::Free();
    } else {
        SafeCopy(s->objective.text, s->name, sizeof s->objective.text);
    }
    if (s->lesson.type == LESSON_TIMED_LAYOUT || s->lesson.type == LESSON_EMERGENCY_STOP) {
        s->showTargetTimes = true;
        FormatLessonTime(s->targetTexts[0], sizeof s->targetTexts[0], s->lesson.timePro);
        FormatLessonTime(s->targetTexts[1], sizeof s->targetTexts[1], s->lesson.timeQuick);
        FormatLessonTime(s->targetTexts[2], sizeof s->targetTexts[2], s->lesson.timeOk);
    }
    s->introShown = true;
}

void FreeRace() {
    if (RaceSession* race = CurrentRace) {
        race->FreePlayerObjects();
        CurrentRace = nullptr;
        delete race;
    }
    LessonRunState = LESSON_RUN_NONE;
}

void RestoreOptions(const LessonScreen* s) {
    SafeCopy(Options.selectedCar, s->savedCar, sizeof Options.selectedCar);
    Options.setupIndex = s->savedSetupIndex;
    Options.coloursIndex = s->savedColoursIndex;
}

// The drive: a fresh one-car race (or the lesson driver behind the three
// opponents of an overtaking lesson) on the loaded world, in the game view.
void StartDrive(LessonScreen* s) {
    World* w = CurrentWorld;
    if (!w || w->IsLoading() || !w->lapPath) {
        Msg(Tx(TX_3a_no_track), ErrorColour());
        return;
    }
    if (CurrentGameView || GameMode == GAME_LIVE) return;
    ResetLocalSession();
    RaceSession* race = new (std::nothrow) RaceSession;
    if (!race) return;
    FreeRace();
    race->Reset();
    CurrentRace = race;
    SafeCopy(race->trackName, w->trackName, sizeof race->trackName);
    race->configuration = uint32_t(w->configuration < 1 ? 1 : w->configuration);
    race->configurationFlags = w->variant;
    race->startSeconds = kLessonStartSeconds;
    race->qualifyingMinutes = 0;
    race->wind = 0;
    // A test drive has no finish.
    race->SetLaps(s->lesson.type == LESSON_TEST_DRIVE ? 0 : 1);
    race->practiceOnGrid = 1;
    SetSessionTrack(w->trackName, int(race->configuration), int(w->variant), int(s->lesson.environment));
    SafeCopy(Options.selectedCar, s->lesson.car, sizeof Options.selectedCar);
    Options.setupIndex = 0;
    if (s->lesson.type == LESSON_OVERTAKING) {
        const char* names[kOpponents] = {Tx(TX_3a_rsk_prof), Tx(TX_3a_rsk_quik), Tx(TX_3a_rsk_okok)};
        for (int i = 0; i < kOpponents; ++i) {
            PlayerDesc d{};
            InitAIPlayerDesc(&d, names[i], i);
            d.playerId = AllocateUCID();
            PlayerSlot* slot = race->AddPlayer(d);
            if (!slot) continue;
            slot->SetAISkill(kOpponentSkill[i]);
            slot->carInfo.Set(s->lesson.car);
        }
    }
    PlayerDesc me{};
    InitLocalPlayerDesc(&me);
    std::memcpy(me.racePlan, kLessonRacePlan, sizeof me.racePlan);
    me.flags = uint16_t(PlayerViewFlags(-1));  // gears, clutch and brake help as the player drives
    me.playerId = AllocateUCID();
    PlayerSlot* slot = race->AddPlayer(me);
    if (!slot) {
        FreeRace();
        return;
    }
    slot->carInfo.Set(s->lesson.car);
    GameMode = GAME_LIVE;
    if (!GameView::Create(&s->head, GAME_VIEW_NORMAL, 0)) {
        GameMode = GAME_LEAVING;
        FreeRace();
        return;
    }
    LessonScreenOps::ResetRun(s);
}

void RunAction(LessonScreen* s, int action) {
    if (CurrentGameView) {
        if (action == LESSON_ACTION_TRY_AGAIN) {
            RequestRestart();
        } else {
            GameView::RequestLeave();
            if (action != LESSON_ACTION_BACK) s->pendingAction = action;
        }
        return;
    }
    switch (action) {
        case LESSON_ACTION_BACK: Terminate(&s->head); break;
        case LESSON_ACTION_TRY_AGAIN: LoadTexts(s); break;
        case LESSON_ACTION_NEXT:
            NextLessonRequested = true;
            Terminate(&s->head);
            break;
        case LESSON_ACTION_GO: StartDrive(s); break;
        default: break;
    }
}

// One frame's look at the lesson driver.
void Watch(LessonScreen* s) {
    PlayerSlot* me = LessonDriver();
    Car* car = me ? me->car : nullptr;
    if (!car) {
        s->countdown = kNoCarMs;
        return;
    }
    const CarRaceState& st = me->race;
    RaceSession* race = CurrentRace;
    s->falseStart = st.jumpStartState != 0;
    const float speed = std::sqrt(car->velocity.x * car->velocity.x + car->velocity.y * car->velocity.y +
                                  car->velocity.z * car->velocity.z);
    if (s->lesson.type == LESSON_EMERGENCY_STOP) {
        // The checkpoint is the first split of the lap; the drive ends when
        // the car stands still behind it.
        if (!s->checkpointPassed && st.laps == 0 && st.lapState >= 3) {
            s->checkpointPassed = true;
            s->checkpointSpeed = speed;
        }
        if (s->checkpointPassed && s->finishTime == 0 && speed < kStoppedSpeed && race->RaceTime() > 0)
            s->finishTime = race->RaceTime();
    } else if (st.finished && s->finishTime == 0) {
        for (int r = 0; r < race->resultCount; ++r)
            if (race->results[r].playerId == me->desc.playerId) s->finishTime = int32_t(race->results[r].totalTime);
        if (s->finishTime == 0) s->finishTime = race->RaceTime() > 0 ? race->RaceTime() : 1;
    }
    if (st.penalty != PENALTY_NONE && st.penaltyReason == PENALTY_REASON_SPEEDING) s->pitSpeeding = true;
    if (st.pitLaneState == PIT_LANE_WORK || st.pitLaneState == PIT_LANE_PENALTY) {
        const int32_t stop = int32_t(st.carClock - st.pitStopStart);
        if (stop > s->longestPitStop) s->longestPitStop = stop;
    }
    if (s->countdown == 0) {
        if (s->finishTime == 0) {
            if (s->lesson.type != LESSON_OVERTAKING && s->lesson.type != LESSON_TEST_DRIVE) {
                const int32_t limit =
                    s->lesson.type == LESSON_EMERGENCY_STOP ? s->lesson.testTimeOut : s->lesson.timeOk;
                if (race->RaceTime() > limit) {
                    InGameText(Tx(TX_3g_not_time));
                    s->outOfTime = true;
                    s->countdown = kFailedMs;
                }
            }
        } else {
            s->countdown = kFinishedMs;
        }
    }
}

// The results of an overtaking lesson, as the race confirms them.
void WatchResults(LessonScreen* s) {
    RaceSession* race = CurrentRace;
    PlayerSlot* me = LessonDriver();
    if (!race || !me || s->lesson.type != LESSON_OVERTAKING || s->result != LESSON_RESULT_NONE) return;
    for (int r = 0; r < race->resultCount; ++r) {
        if (race->results[r].playerId == me->desc.playerId) {
            LessonScreenOps::OnPlayerFinished(r, true);
            return;
        }
    }
    if (race->resultCount >= 3) LessonScreenOps::OnPlayerFinished(2, false);
}

void DrivePart(LessonScreen* s) {
    StepWorldLoad();
    CurrentGameView->Frame();
    if (!CurrentGameView) {
        FreeRace();
        const int action = s->pendingAction;
        s->pendingAction = -1;
        if (action >= 0) RunAction(s, action);
        return;
    }
    if (LessonRunState == LESSON_RUN_DRIVING) {
        WatchResults(s);
        Watch(s);
        if (s->countdown > 0) {
            s->countdown -= ScaledFrameTimeMs;
            if (s->countdown <= 0) {
                s->countdown = -1;
                CurrentGameView->ReplayLastSession();
                if (LessonRunState == LESSON_RUN_DRIVING) LessonRunState = LESSON_RUN_ENDED;
            }
        }
    }
    if (LessonRunState == LESSON_RUN_ENDED) LessonScreenOps::Judge(s);
}

void LessonButton(ScreenProcess* owner, int mouseEvent, intptr_t action) {
    LessonScreenOps::OnButton(owner, mouseEvent, action);
}

void DrawPage(LessonScreen* s) {
    TitleBar(s->title, 0, 0);
    const Colour* text = &InterfaceColours.bigText;
    constexpr float kLeft = -0.85f, kRight = 0.85f, kLine = 0.05f;
    float y = -0.75f;
    if (!s->introShown) {
        if (s->bestTime) {
            AddButton(nullptr, kLeft, y, -0.2f, y + kLine, 0, "time", 0, 1, BUTTON_KIND_LABEL, text, nullptr);
            AddButton(nullptr, -0.6f, y, -0.2f, y + kLine, 0, s->timeText, 0, 1, BUTTON_KIND_LABEL, text, nullptr);
            AddButton(nullptr, 0.0f, y, 0.3f, y + kLine, 0, "best", 0, 1, BUTTON_KIND_LABEL, text, nullptr);
            AddButton(nullptr, 0.3f, y, kRight, y + kLine, 0, s->bestText, 0, 1, BUTTON_KIND_LABEL, text, nullptr);
            y += 2 * kLine;
        }
        DrawTextBlockBoxed(&s->objective, kLeft, kRight, &y, kLine, text, 20, 0);
        return;
    }
    DrawTextBlockBoxed(&s->objective, kLeft, kRight, &y, kLine, text, 8, 0);
    if (s->showTargetTimes) {
        AddButton(nullptr, kLeft, y, kRight, y + kLine, 0, Tx(TX_3g_tit_targ), 0, 1, BUTTON_KIND_LABEL, text,
                  nullptr);
        y += kLine;
        for (int i = 0; i < 3; ++i) {
            AddButton(nullptr, kLeft + 0.1f, y, -0.3f, y + kLine, 0, StandardName(i), 0, 1, BUTTON_KIND_LABEL, text,
                      nullptr);
            AddButton(nullptr, -0.3f, y, kRight, y + kLine, 0, s->targetTexts[i], 0, 1, BUTTON_KIND_LABEL, text,
                      nullptr);
            y += kLine;
        }
        y += kLine * 0.5f;
    }
    DrawTextBlockBoxed(&s->purpose, kLeft, kRight, &y, kLine, text, 6, 0);
    DrawTextBlockBoxed(&s->tips, kLeft, kRight, &y, kLine, text, 6, 0);
}

void DrawButtons(LessonScreen* s) {
    BackButton(&s->head, LESSON_ACTION_BACK, LessonButton);
    if (s->introShown) {
        s->okAction = LESSON_ACTION_GO;
        OkButton(&s->head, LESSON_ACTION_GO, LessonButton, Tx(TX_3a_capitlgo));
    } else if (!s->passed) {
        s->okAction = LESSON_ACTION_TRY_AGAIN;
        OkButton(&s->head, LESSON_ACTION_TRY_AGAIN, LessonButton, Tx(TX_3g_lsn_trya));
    } else {
        s->okAction = LESSON_ACTION_NEXT;
        OkButton(&s->head, LESSON_ACTION_NEXT, LessonButton,
                 CurrentLessonIsLast ? Tx(TX_3a_end_stat) : Tx(TX_3g_lsn_next));
        // "try again" beside it, left of the corner.
        AddButton(&s->head, 0.45f, 0.85f, 0.73f, 1.0f, LESSON_ACTION_TRY_AGAIN, Tx(TX_3g_lsn_trya), 0, 0,
                  BUTTON_KIND_CORNER, &InterfaceColours.buttonGreen, LessonButton);
    }
}

ScreenProcess* LessonFrame(ScreenProcess* process) {
    LessonScreen* s = reinterpret_cast<LessonScreen*>(process);
    if (!process->alive) {
        if (CurrentGameView) {
            GameView::RequestLeave();
            CurrentGameView->Frame();
        }
        FreeRace();
        if (OpenLessonScreen == s) OpenLessonScreen = nullptr;
        if (CurrentWorld && !CurrentWorld->IsLoading()) CurrentWorld->RemoveLayoutObjects();
        RestoreOptions(s);
        Hud::SetLessonText("");
        if (ActiveScreen == process) SetActiveScreen(process->parent);
        delete s;
        return nullptr;
    }
    RunSub(process);
    if (CloseAllScreens && !process->child && !CurrentGameView) {
        Terminate(process);
        return process;
    }
    if (CloseAllScreens && CurrentGameView && CurrentGameView->alive) GameView::RequestLeave();
    if (CurrentGameView) DrivePart(s);
    if (!process->alive || process->child || NoDraw) return process;
    if (!CurrentGameView && !s->introShown) LoadTexts(s);
    if (CurrentGameView && LessonRunState != LESSON_RUN_JUDGED) return process;
    if (CurrentWorld && CurrentWorld->IsLoading()) {
        StepWorldLoad();
        TitleBar(s->title, 0, 0);
        DrawLoadStatus();
        return process;
    }
    if (s->layoutPending) {
        s->layoutPending = false;
        if (s->lesson.layout[0] && CurrentWorld && !LoadTrainingLayout(s->lesson.layout))
            MsgErrorWithText(s->lesson.layout);
        return process;
    }
    DrawPage(s);
    DrawButtons(s);
    return process;
}

void LessonKey(ScreenProcess* process, int key) {
    LessonScreen* s = reinterpret_cast<LessonScreen*>(process);
    if ((CurrentWorld && CurrentWorld->IsLoading()) || s->layoutPending) return;
    const bool pageShown = !CurrentGameView || LessonRunState == LESSON_RUN_JUDGED;
    if (key == KEY_ENTER && pageShown) {
        RunAction(s, s->okAction);
    } else if (CurrentGameView && key == KEY_ESCAPE && LessonRunState == LESSON_RUN_DRIVING) {
        // Escape ends the drive: it plays back and is judged.
        CurrentGameView->ReplayLastSession();
    } else if (CurrentGameView) {
        CurrentGameView->OnKey(key, ShiftDown != 0);
    } else if (key == KEY_ESCAPE || key == KEY_Q || key == KEY_X) {
        RunAction(s, LESSON_ACTION_BACK);
    }
}

void LessonMouse(ScreenProcess* process, MouseEvent* event) {
    if (CurrentGameView && LessonRunState != LESSON_RUN_JUDGED)
        CurrentGameView->OnMouse(event->leftDown | (event->rightDown << 1));
    else
        ProcessButtons(process, event);
}

// Whether the open world is this track in this configuration, variant and
// environment, loaded.
bool WorldIsLesson(const LessonRecord& r) {
    const World* w = CurrentWorld;
    return w && CompareNoCase(w->trackName, r.track) == 0 && w->configuration == r.configuration &&
           w->variant == r.variant;
}

}  // namespace

// ---- The list ---------------------------------------------------------------------------------

bool LessonRowEnabled(int row) {
    const LessonSelectScreen* s = CurrentLessonSelect;
    if (!s || row < 0 || row >= s->list.count) return false;
    return NotPassedUpTo(s, row) <= kUnlockedAhead;
}

void DrawLessonList(const LessonListView& v) {
    const Colour* normal = &InterfaceColours.textUnselected;
    const Colour* current = &InterfaceColours.textSelected;
    const Colour* dim = &InterfaceColours.textUnavailable;
    const LessonList& list = *v.list;
    float y = kListTop;
    AddButton(nullptr, kNumberLeft, y, kNameLeft, y + kRowHeight, 0, "#", 0, 1, BUTTON_KIND_LABEL, normal, nullptr);
    AddButton(nullptr, kNameLeft, y, kNameRight, y + kRowHeight, 0, "Lesson Name", 0, 1, BUTTON_KIND_LABEL, normal,
              nullptr);
    AddButton(nullptr, kDifficultyLeft, y, kListRight, y + kRowHeight, 0, Tx(TX_3g_hdr_diff), 0, 1,
              BUTTON_KIND_LABEL, normal, nullptr);
    y += kRowHeight;
    int32_t& first = *v.firstRow;
    if (first > list.count - kVisibleRows) first = list.count - kVisibleRows;
    if (first < 0) first = 0;
    static char numbers[kVisibleRows][12];
    for (int i = 0; i < kVisibleRows && first + i < list.count; ++i) {
        const int row = first + i;
        const LessonListEntry& e = list.entries[row];
        const bool enabled = v.edit || LessonRowEnabled(row);
        const Colour* colour = !enabled ? dim : row == v.highlighted ? current : normal;
        std::snprintf(numbers[i], sizeof numbers[i], "%d", row + 1);
        AddButton(nullptr, kNumberLeft, y, kNameLeft, y + kRowHeight, 0, numbers[i], 0, 1, BUTTON_KIND_LABEL, colour,
                  nullptr);
        AddButtonFirst(enabled ? v.owner : nullptr, kNameLeft, y, kNameRight, y + kRowHeight, row, e.title, 0, 1,
                       enabled ? BUTTON_KIND_ROW : BUTTON_KIND_ROW_LABEL, colour, enabled ? v.onName : nullptr);
        AddButton(nullptr, kStandardLeft, y, kDifficultyLeft, y + kRowHeight, 0,
                  StandardName(3 - StoredStandard(row)), 0, 1, BUTTON_KIND_LABEL, colour, nullptr);
        AddButton(v.edit ? v.owner : nullptr, kDifficultyLeft, y, kListRight, y + kRowHeight, row,
                  DifficultyName(e.difficulty), 0, 1, v.edit ? BUTTON_KIND_ROW : BUTTON_KIND_LABEL, colour,
                  v.edit ? v.onDifficulty : nullptr);
        y += kRowHeight;
    }
    if (list.count > kVisibleRows) {
        const float top = kListTop + kRowHeight, bottom = top + kRowHeight * kVisibleRows;
        ListRow(v.owner, kNumberLeft, kListRight, top, kListRight + 0.04f, bottom, v.firstRow, kVisibleRows,
                list.count);
    }
}

ScreenProcess* CreateLessonSelectScreen(ScreenProcess* parent) {
    LessonSelectScreen* s = new (std::nothrow) LessonSelectScreen{};
    if (!s) return nullptr;
    InitProcess(&s->head, parent, SelectFrame, SelectKey, SelectMouse, "training", 1, 0);
    s->savedTrack = SelectedTrack;
    s->savedConfiguration = SelectedConfiguration;
    s->savedVariant = SelectedVariant;
    s->savedWeather = SelectedWeather;
    CurrentLessonIsLast = false;
    NextLessonRequested = false;
    const char* error = nullptr;
    if (!s->list.Load(&error) && error && std::strncmp(error, "Could not open", 14) != 0)
        MsgF2(error, "lessons.lll", ErrorColour());
    CurrentLesson = -1;
    s->startIndex = -1;
    CurrentLessonSelect = s;
    SetActiveScreen(&s->head);
    for (uint8_t& standard : Player.lessonRecord)
        if (standard > kBestStandard) standard = kBestStandard;
    return &s->head;
}

void StartLesson(LessonSelectScreen* s, int index) {
    if (OpenLessonScreen || s->list.count == 0 || s->head.child) return;
    if (index < 0) index = 0;
    if (index >= s->list.count) index = s->list.count - 1;
    CurrentLesson = index;
    if (index < s->firstRow) s->firstRow = index;
    if (index >= s->firstRow + kVisibleRows) s->firstRow = index - kVisibleRows + 1;
    CurrentLessonIsLast = index == s->list.count - 1;
    const LessonListEntry& e = s->list.entries[index];
    if (ScreenProcess* lesson = LessonScreenOps::Create(&s->head, e.name, e.title)) AddSub(&s->head, lesson);
}

// ---- The lesson screen ------------------------------------------------------------------------

namespace LessonScreenOps {

ScreenProcess* Create(ScreenProcess* parent, const char* name, const char* title) {
    LessonScreen* s = new (std::nothrow) LessonScreen{};
    if (!s) return nullptr;
    InitProcess(&s->head, parent, LessonFrame, LessonKey, LessonMouse, "lesson", 1, 0);
    SafeCopy(s->savedCar, Options.selectedCar, sizeof s->savedCar);
    s->savedSetupIndex = Options.setupIndex;
    s->savedColoursIndex = Options.coloursIndex;
    SafeCopy(s->name, name, sizeof s->name);
    SafeCopy(s->title, title, sizeof s->title);
    s->countdown = -1;
    s->result = LESSON_RESULT_NONE;
    s->pendingAction = -1;
    const char* error = nullptr;
    auto fail = [s](const char* text, const char* what) -> ScreenProcess* {
        if (text) MsgF2(text, what, ErrorColour());
        delete s;
        return nullptr;
    };
    if (!Lesson::Load(&s->lesson, s->name, &error)) return fail(error, s->name);
    char path[64];
    if (s->lesson.layout[0]) {
        std::snprintf(path, sizeof path, "data\\training\\%s.lyt", s->lesson.layout);
        if (!FileExists(path)) return fail("Layout not found :", s->lesson.layout);
    }
    if (FindCarByName(s->lesson.car) < 0) return fail("Unknown car :", s->lesson.car);
    const int track = FindTrack(s->lesson.track);
    if (track < 0) return fail("Unknown track :", s->lesson.track);
    SelectedTrack = track;
    SelectedConfiguration = s->lesson.configuration;
    SelectedVariant = s->lesson.variant;
    SelectedWeather = s->lesson.environment;
    Options.config = s->lesson.configuration;
    Options.flip = s->lesson.variant;
    Options.lighting = s->lesson.environment;
    if (!WorldIsLesson(s->lesson) || (CurrentWorld && !CurrentWorld->IsLoading() &&
                                      CurrentWorld->configurationCount < s->lesson.configuration))
        LoadSelectedTrack();
    else if (!CurrentWorld->IsLoading())
        CurrentWorld->SetEnvironment(s->lesson.environment);
    if (!CurrentWorld) return fail("Could not load track :", s->lesson.track);
    LoadTexts(s);
    s->layoutPending = true;
    OpenLessonScreen = s;
    SetActiveScreen(&s->head);
    return &s->head;
}

void OnButton(ScreenProcess* owner, int, intptr_t action) { RunAction(reinterpret_cast<LessonScreen*>(owner), int(action)); }

void ResetRun(LessonScreen* s) {
    LessonRunState = LESSON_RUN_DRIVING;
    LessonPitStopHundredths = s->lesson.pitStopTime * 100;
    s->finishTime = 0;
    s->objectsHit = 0;
    s->countdown = 0;
    s->longestPitStop = 0;
    s->result = LESSON_RESULT_NONE;
    s->falseStart = s->pitSpeeding = s->carCollision = s->wrongRoute = s->outOfTime = false;
    s->passed = false;
    s->checkpointPassed = false;
    s->checkpointSpeed = 0.0f;
    Hud::SetLessonText("");
}

void Judge(LessonScreen* s) {
    LessonRunState = LESSON_RUN_JUDGED;
    s->objective.Clear();
    s->purpose.Clear();
    s->tips.Clear();
    s->showTargetTimes = false;
    s->introShown = false;
    s->passed = false;
    const LessonRecord& l = s->lesson;
    TextBlock* out = &s->objective;
    if (s->finishTime == 0 && l.type != LESSON_TEST_DRIVE) {
        AddLine(out, Tx(s->outOfTime ? TX_3g_not_time : TX_3g_not_fini));
        s->result = LESSON_RESULT_FAILED;
        return;
    }
    const bool timeFault = (l.type == LESSON_TIMED_LAYOUT || l.type == LESSON_EMERGENCY_STOP) && s->finishTime > l.timeOk;
    const bool speedFault = l.type == LESSON_EMERGENCY_STOP && s->checkpointSpeed < l.checkpointSpeed;
    const bool overtakeFault = l.type == LESSON_OVERTAKING && s->result == LESSON_RESULT_FAILED;
    const bool noStop = l.pitStopTime != 0 && s->longestPitStop == 0;
    const bool shortStop = l.pitStopTime != 0 && !noStop && s->longestPitStop / 100 < l.pitStopTime;
    const int objects = l.type == LESSON_TEST_DRIVE ? 0 : s->objectsHit;
    const bool fault = timeFault || speedFault || overtakeFault || noStop || shortStop || s->falseStart || objects > 0 ||
                       s->pitSpeeding || s->carCollision || s->wrongRoute;
    if (fault) {
        AddLine(out, Tx(TX_3g_comp_but));
        AddLine(out, "");
        if (s->falseStart) AddLine(out, Tx(TX_3h_false_st));
        if (speedFault) AddLine(out, Tx(TX_3g_not_fast));
        if (timeFault) AddLine(out, Tx(l.type == LESSON_EMERGENCY_STOP ? TX_3g_slo_stop : TX_3g_too_long));
        if (noStop) AddLine(out, Tx(TX_3g_nopitstp));
        if (shortStop) AddLine(out, Tx(TX_3g_not_long));
        if (objects == 1) AddLine(out, Tx(TX_3g_hit_1_ob));
        if (objects > 1) {
            char line[64];
            std::snprintf(line, sizeof line, Tx(TX_3g_hit_x_ob), objects);
            AddLine(out, line);
        }
        if (s->carCollision) AddLine(out, Tx(TX_3g_coll_car));
        if (s->wrongRoute) AddLine(out, Tx(TX_3g_wrong_rt));
        if (s->pitSpeeding) AddLine(out, Tx(TX_3g_exce_spd));
        s->result = LESSON_RESULT_FAILED;
        return;
    }
    s->passed = true;
    AddLine(out, Tx(TX_3g_congrats));
    AddLine(out, "");
    if (l.type != LESSON_OVERTAKING) {
        s->result = LESSON_RESULT_OK;
        if (s->finishTime <= l.timeQuick) s->result = LESSON_RESULT_QUICK;
        if (s->finishTime <= l.timePro) s->result = LESSON_RESULT_PRO;
        if (s->bestTime == 0 || s->finishTime < s->bestTime) s->bestTime = s->finishTime;
        FormatLessonTime(s->timeText, sizeof s->timeText, s->finishTime);
        FormatLessonTime(s->bestText, sizeof s->bestText, s->bestTime);
    }
    if (s->result >= LESSON_RESULT_PRO && s->result <= LESSON_RESULT_OK) {
        char line[96];
        std::snprintf(line, sizeof line, Tx(TX_3g_stndrd_x), StandardName(s->result));
        AddLine(out, line);
        const uint8_t standard = uint8_t(kBestStandard - s->result);
        if (CurrentLesson >= 0 && CurrentLesson < LESSON_LIST_MAX && Player.lessonRecord[CurrentLesson] < standard) {
            Player.lessonRecord[CurrentLesson] = standard;
            SavePlayer();
        }
    }
}

void OnPlayerFinished(int position, bool lessonDriver) {
    LessonScreen* s = ShownLesson();
    if (!s || s->lesson.type != LESSON_OVERTAKING || LessonRunState != LESSON_RUN_DRIVING) return;
    if (lessonDriver) {
        s->result = position < LESSON_RESULT_FAILED ? position : LESSON_RESULT_FAILED;
        s->countdown = kFinishedMs;
        if (s->finishTime == 0 && CurrentRace) s->finishTime = CurrentRace->RaceTime() > 0 ? CurrentRace->RaceTime() : 1;
    } else if (position == 2 && s->result == LESSON_RESULT_NONE) {
        InGameText(Tx(TX_3g_not_time));
        s->outOfTime = true;
        s->countdown = kFailedMs;
        s->result = LESSON_RESULT_FAILED;
    }
}

void OnCarCollision() {
    LessonScreen* s = ShownLesson();
    if (!s || s->lesson.type != LESSON_OVERTAKING || s->carCollision || DriverFinished(s)) return;
    s->carCollision = true;
    InGameText(Tx(TX_3g_coll_car));
}

void OnWrongRoute() {
    LessonScreen* s = ShownLesson();
    if (!s || s->wrongRoute || DriverFinished(s)) return;
    s->wrongRoute = true;
    InGameText(Tx(TX_3g_wrong_rt));
    s->countdown = kFailedMs;
}

void OnRaceRestart() {
    // The drive just ended plays back as a replay of its own: that start is
    // no new drive.
    if (CurrentGameView && CurrentGameView->replayPlayback) return;
    if (LessonScreen* s = ShownLesson()) ResetRun(s);
}

}  // namespace LessonScreenOps

// ---- What the other subsystems ask of a running lesson ------------------------------------------

PhysicsObject* LessonWatchedCar() {
    if (!OpenLessonScreen || LessonRunState != LESSON_RUN_DRIVING) return nullptr;
    PlayerSlot* me = LessonDriver();
    return me ? static_cast<PhysicsObject*>(me->car) : nullptr;
}
void LessonOnCarCollision() { LessonScreenOps::OnCarCollision(); }
int32_t LessonRunningState() { return LessonRunState; }
void SetLessonState(int32_t state) { LessonRunState = state; }
void LessonRaceSetUp() { LessonScreenOps::OnRaceRestart(); }
void LessonRouteFailure(int) { LessonScreenOps::OnWrongRoute(); }
int LessonMode() { return LessonRunState; }

// Once the drive has ended the lesson's own pages show over the playback:
// the race display goes out of their way.
bool LessonHidesHud() { return LessonMode() > LESSON_RUN_DRIVING; }
