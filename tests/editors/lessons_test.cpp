// The training lessons as a user meets them: the entry screen's "Training"
// lists the default lessons, later ones open as earlier ones are passed, a
// lesson explains itself, its drive runs in the game view on the default
// track and is judged by what the car did, and the standard reached is
// stored in the player profile.
#include <gtest/gtest.h>

#include "race/services.h"


#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "car/car.h"
#include "devices/controls.h"
#include "platform/input_dev.h"

#include "editors/lessons.h"
#include "race/scripted_driver.h"
#include "screens/frontend_fixture.h"
#include "shell/entryscreen.h"
#include "shell/profile.h"

namespace {

using frontfix::FrontEnd;
using testutil::FindButton;
using testutil::FrameText;

constexpr int KEY_ESCAPE = 27;

class Lessons : public FrontEnd {
protected:
    plat::VirtualWheel wheel;
    // The program up to its idle entry screen, then "Training".
    void TearDown() override {
        FrontEnd::TearDown();
        plat::SetInputBackend(nullptr);
        InitControllers();
        SteeringInputMode = 0;
    }
    void OpenTraining() {
        Options.welcomeU = 0;
        std::memset(Player.lessonRecord, 0, sizeof Player.lessonRecord);
        StartProgram();
        ASSERT_TRUE(FramesUntil([] { return EntryScreenIsIdle(); }, 2000));
        ui.Frame();
        ASSERT_TRUE(Click("Training")) << testutil::AllButtons();
        ASSERT_NE(CurrentLessonSelect, nullptr);
        ui.Frame();
    }
    // A click on the list row of this lesson: its screen is open, its
    // track loaded and its page drawn.
    void OpenLesson(const char* title) {
        ASSERT_TRUE(Click(title)) << testutil::AllButtons();
        ASSERT_NE(OpenLessonScreen, nullptr);
        ASSERT_TRUE(FramesUntil([] { return CurrentWorld && !CurrentWorld->IsLoading() && FindButton("GO"); }, 2000));
    }
    // The driver below holds a wheel and pedals (the program's start chose
    // the keyboard).
    void Wheel() {
        plat::SetInputBackend(&wheel);
        InitControllers();
        SetDefaultControls();
        SteeringInputMode = 1;
    }
    // "GO": the drive runs in the game view, up to the green light.
    Car* Go() {
        Wheel();
        if (!Click("GO")) return nullptr;
        if (!CurrentGameView || LessonRunState != LESSON_RUN_DRIVING) return nullptr;
        FramesUntil([] { return CurrentWorld->startPhase >= 4 && CurrentRace->RaceTime() > 0; }, 2000, 20);
        return CurrentGameView->ownCar;
    }
    // Escape ends the drive: the view plays it back and the lesson judges it.
    bool EndDrive() {
        testutil::PressKey(KEY_ESCAPE);
        return FramesUntil([] { return LessonRunState == LESSON_RUN_JUDGED; }, 50, 20);
    }
    // The drive under a scripted driver until the lesson judges it.
    void Drive(ScriptedDriver& me, int frames, const std::function<void(ScriptedDriver&)>& each = nullptr) {
        for (int i = 0; i < frames && LessonRunState == LESSON_RUN_DRIVING; ++i) {
            if (each) each(me);
            me.Think(CurrentWorld->lapPath, true);
            // Steering on the wheel's x, both pedals on its y; the shift
            // controls on its first two buttons.
            wheel.SetAxis(0, int(std::lrint(me.steer * 1000.0f)));
            wheel.SetAxis(1, int(std::lrint((me.throttle - me.brake) * 1000.0f)));
            wheel.SetButton(0, me.shiftUp);
            wheel.SetButton(1, me.shiftDown);
            plat::AdvanceTestClock(20);
            ui.Frame();
        }
    }
};

TEST_F(Lessons, TheListShowsEachLessonAndOpensTheFourthOnceTheFirstIsPassed) {
    OpenTraining();
    FrameText text;
    ui.Frame();
    for (const char* shown : {"Select Lesson", "Lesson Name", "Difficulty", "First Drive", "Braking Point", "Hot Lap",
                              "Overtaking", "Easy", "Medium", "Hard"})
        EXPECT_TRUE(text.Has(shown)) << shown << "\n" << text.All();
    ASSERT_NE(FindButton("First Drive"), nullptr);
    EXPECT_NE(FindButton("Hot Lap")->owner, nullptr) << "three lessons not passed yet may be tried";
    EXPECT_EQ(FindButton("Overtaking")->owner, nullptr) << "the fourth waits for the first";
    EXPECT_NE(FindButton("first lesson"), nullptr);
    Click("Overtaking");
    EXPECT_EQ(OpenLessonScreen, nullptr) << "a dimmed row opens nothing";

    Player.lessonRecord[0] = 2;  // QUICK
    text.Clear();
    ui.Frame();
    EXPECT_NE(FindButton("Overtaking")->owner, nullptr);
    EXPECT_TRUE(text.Has("QUICK")) << text.All();

    // Escape leaves the screen.
    testutil::PressKey(KEY_ESCAPE);
    ASSERT_TRUE(FramesUntil([] { return CurrentLessonSelect == nullptr; }, 200));
}

TEST_F(Lessons, ATestDriveExplainsItselfRunsAndPassesWhenTheDriverEndsItWithoutFaults) {
    OpenTraining();
    FrameText text;
    OpenLesson("First Drive");
    text.Clear();
    ui.Frame();
    EXPECT_TRUE(text.Has("OBJECTIVE")) << text.All();
    EXPECT_TRUE(text.Has("PURPOSE")) << text.All();
    EXPECT_TRUE(text.Has("TIPS")) << text.All();
    EXPECT_TRUE(text.Has("few laps at your own pace")) << text.All();
    EXPECT_FALSE(text.Has("TARGET TIMES")) << "a test drive has no targets";

    Car* car = Go();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(CurrentRace->playerCount, 1);
    EXPECT_EQ(CurrentRace->laps, 0) << "a test drive has no finish";
    ScriptedDriver me;
    me.car = car;
    me.settings.topGear = 3;
    Drive(me, 300);
    EXPECT_GT(car->speed, 5.0f) << "the car drove off";
    // Escape ends the drive: the view plays it back and the page judges it.
    ASSERT_TRUE(EndDrive());
    text.Clear();
    ui.Frame();
    EXPECT_TRUE(text.Has("You passed the test!")) << text.All();
    EXPECT_TRUE(text.Has("your standard is : PRO")) << text.All();
    EXPECT_EQ(Player.lessonRecord[0], 3);
    ASSERT_NE(FindButton("next lesson"), nullptr) << testutil::AllButtons();

    // "next lesson" leaves the drive and opens the second lesson.
    ASSERT_TRUE(Click("next lesson"));
    ASSERT_TRUE(FramesUntil([] { return OpenLessonScreen && !CurrentGameView && FindButton("GO"); }, 200, 20));
    EXPECT_EQ(CurrentLesson, 1);
    text.Clear();
    ui.Frame();
    EXPECT_TRUE(text.Has("Braking Point")) << text.All();
    EXPECT_TRUE(text.Has("TARGET TIMES")) << text.All();
    EXPECT_TRUE(text.Has("70.00")) << "the OK time\n" << text.All();
    EXPECT_EQ(LessonRunState, LESSON_RUN_NONE);
    EXPECT_EQ(CurrentRace, nullptr);
}

TEST_F(Lessons, ACarThatNeverFinishesATimedLapFailsAndAStandardOnceReachedStays) {
    OpenTraining();
    Player.lessonRecord[2] = 1;  // OK, from an earlier drive
    OpenLesson("Hot Lap");
    FrameText text;
    ui.Frame();
    EXPECT_TRUE(text.Has("TARGET TIMES")) << text.All();
    EXPECT_TRUE(text.Has("128.00")) << "the PRO time\n" << text.All();
    ASSERT_NE(Go(), nullptr);
    EXPECT_EQ(CurrentRace->laps, 1);
    EXPECT_FALSE(LessonHidesHud()) << "the race display shows while the lesson is driven";
    // The car stays on the grid past the OK time of 150 s.
    ASSERT_TRUE(FramesUntil([] { return LessonRunState == LESSON_RUN_JUDGED; }, 4000, 100));
    text.Clear();
    ui.Frame();
    // The judged page over the playback: the race display is put away.
    EXPECT_TRUE(LessonHidesHud());
    EXPECT_TRUE(text.Has("You didn't finish in time!")) << text.All();
    EXPECT_NE(FindButton("try again"), nullptr);
    EXPECT_EQ(FindButton("next lesson"), nullptr);
    EXPECT_EQ(Player.lessonRecord[2], 1) << "the standard stays";
    // "try again" while the view plays the drive back restarts it.
    ASSERT_TRUE(Click("try again"));
    ASSERT_TRUE(FramesUntil([] { return LessonRunState == LESSON_RUN_DRIVING; }, 100, 20));
    EXPECT_NE(CurrentGameView, nullptr);
    // Escape, then "back" leaves the drive, and "back" again the lesson.
    ASSERT_TRUE(EndDrive());
    ui.Frame();
    ASSERT_TRUE(Click("back"));
    ASSERT_TRUE(FramesUntil([] { return !CurrentGameView && FindButton("GO"); }, 100, 20));
    ASSERT_TRUE(Click("back"));
    ASSERT_TRUE(FramesUntil([] { return OpenLessonScreen == nullptr; }, 20));
    EXPECT_NE(CurrentLessonSelect, nullptr);
}

// The emergency stop on the default track: to the first split at the hot
// lap's pace, then a stop on the brakes; a car that drives on past the
// checkpoint fails once the time is out.
TEST_F(Lessons, ABrakingPointLessonIsJudgedByTheCarsSpeedAtTheCheckpointAndItsStop) {
    OpenTraining();
    for (bool stops : {true, false}) {
        SCOPED_TRACE(stops ? "stops" : "drives on");
        std::memset(Player.lessonRecord, 0, sizeof Player.lessonRecord);
        if (!OpenLessonScreen) OpenLesson("Braking Point");
        Car* car = Go();
        ASSERT_NE(car, nullptr);
        ScriptedDriver me;
        me.car = car;
        // The hot lap's pace: each bend at what the grip allows.
        me.settings.aimTime = 0.25f;
        me.settings.cornerAcceleration = 8.0f;
        me.settings.brakeDeceleration = 6.0f;
        me.settings.topSpeed = 60.0f;
        me.settings.planAhead = 0.5f;
        me.settings.topGear = 5;
        me.Plan(CurrentWorld->lapPath);
        Drive(me, 20000, [&](ScriptedDriver& d) {
            if (!stops || !OpenLessonScreen->checkpointPassed) return;
            // Full brakes: a speed band that every speed is above.
            d.plan.clear();
            d.settings.speedLow = d.settings.speedHigh = -1.0f;
            d.settings.brake = 1.0f;
        });
        ASSERT_TRUE(FramesUntil([] { return LessonRunState == LESSON_RUN_JUDGED; }, 500, 20));
        EXPECT_GT(OpenLessonScreen->checkpointSpeed, 20.0f);
        FrameText text;
        plat::AdvanceTestClock(20);
        ui.Frame();
        if (stops) {
            EXPECT_TRUE(text.Has("You passed the test!")) << text.All();
            EXPECT_GT(Player.lessonRecord[1], 0);
            EXPECT_LE(OpenLessonScreen->finishTime, OpenLessonScreen->lesson.timeOk);
            EXPECT_NE(FindButton("next lesson"), nullptr);
        } else {
            EXPECT_TRUE(text.Has("You didn't finish in time!")) << text.All();
            EXPECT_EQ(Player.lessonRecord[1], 0);
            EXPECT_NE(FindButton("try again"), nullptr);
        }
        ASSERT_TRUE(Click("back"));
        ASSERT_TRUE(FramesUntil([] { return !CurrentGameView && FindButton("GO"); }, 100, 20));
    }
}

}  // namespace

namespace {

// The button of a row that shows text, the row found by another button on
// it (a list row by its lesson name, an editor row by its label).
UiButton* RowCell(const char* lesson, const char* text) {
    const UiButton* name = FindButton(lesson);
    if (!name) return nullptr;
    for (int i = 0; i < FrameButtonCount(); ++i) {
        UiButton* b = FrameButton(i);
        if (b->top == name->top && testutil::ButtonText(*b) == text) return b;
    }
    return nullptr;
}

std::vector<std::string> ListedNames(const LessonList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.count; ++i) names.push_back(list.entries[i].name);
    return names;
}

TEST_F(Lessons, TheListEditorReordersRemovesAddsAndSavesTheLessons) {
    Options.welcomeU = 0;
    StartProgram();
    ASSERT_TRUE(FramesUntil([] { return EntryScreenIsIdle(); }, 2000));
    AddSub(&CurrentEntryScreen->head, CreateLessonListEditor(&CurrentEntryScreen->head));
    ASSERT_NE(CurrentLessonListEditor, nullptr);
    LessonListEditor* e = CurrentLessonListEditor;
    FrameText text;
    ui.Frame();
    EXPECT_TRUE(text.Has("Training List Editor")) << text.All();
    EXPECT_NE(FindButton("Overtaking")->owner, nullptr) << "every row takes clicks in the editor";

    // The second lesson selected and moved up; at the top it stays.
    ASSERT_TRUE(Click("Braking Point"));
    EXPECT_EQ(e->selected, 1);
    ASSERT_TRUE(Click("\xB9"));
    ASSERT_TRUE(Click("\xB9"));
    EXPECT_EQ(ListedNames(e->list),
              (std::vector<std::string>{"Braking Point", "First Drive", "Hot Lap", "Overtaking"}));
    EXPECT_EQ(e->selected, 0);
    // Its difficulty steps Easy, Medium; another row's difficulty only selects it.
    ASSERT_NE(RowCell("Braking Point", "Easy"), nullptr) << testutil::AllButtons();
    testutil::Click(RowCell("Braking Point", "Easy"));
    ui.Frame();
    EXPECT_EQ(e->list.entries[0].difficulty, 1);
    testutil::Click(RowCell("Overtaking", "Hard"));
    ui.Frame();
    EXPECT_EQ(e->selected, 3);
    EXPECT_EQ(e->list.entries[3].difficulty, 2);
    // Down at the last row changes nothing; "del" removes it.
    ASSERT_TRUE(Click("\xBA"));
    EXPECT_EQ(e->selected, 3);
    ASSERT_TRUE(Click("del"));
    EXPECT_EQ(ListedNames(e->list), (std::vector<std::string>{"Braking Point", "First Drive", "Hot Lap"}));
    EXPECT_EQ(e->selected, 0);

    // "add" chooses among the lesson files: a listed one is only selected,
    // another one is appended.
    ASSERT_TRUE(Click("add"));
    ui.Frame();
    ASSERT_TRUE(Click("Hot Lap")) << testutil::AllButtons();
    ui.Frame();
    EXPECT_EQ(e->list.count, 3);
    EXPECT_EQ(e->selected, 2);
    ASSERT_TRUE(Click("add"));
    ui.Frame();
    ASSERT_TRUE(Click("Overtaking")) << testutil::AllButtons();
    ui.Frame();
    EXPECT_EQ(ListedNames(e->list), (std::vector<std::string>{"Braking Point", "First Drive", "Hot Lap", "Overtaking"}));
    EXPECT_EQ(e->selected, 3);
    EXPECT_EQ(e->list.entries[3].difficulty, 0) << "a new entry is zeroed";

    // "save" writes the list as shown.
    ASSERT_TRUE(Click("save"));
    LessonList saved;
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(ListedNames(saved), ListedNames(e->list));
    EXPECT_EQ(saved.entries[0].difficulty, 1);
    saved.Free();
    ASSERT_TRUE(Click("back"));
    ASSERT_TRUE(FramesUntil([] { return CurrentLessonListEditor == nullptr; }, 20));
}

}  // namespace

namespace {

// The step button of a row ("\x8B" down, "\x9B" up), the row found by its label.
UiButton* StepButton(const char* label, bool up) { return RowCell(label, up ? "\x9B" : "\x8B"); }

TEST_F(Lessons, TheLessonEditorStepsItsValuesWithinRangeAndSavesAVersion5Lesson) {
    Options.welcomeU = 0;
    StartProgram();
    ASSERT_TRUE(FramesUntil([] { return EntryScreenIsIdle(); }, 2000));
    AddSub(&CurrentEntryScreen->head, CreateLessonEditor(&CurrentEntryScreen->head));
    ASSERT_NE(CurrentLessonEditor, nullptr);
    LessonEditor* e = CurrentLessonEditor;
    FrameText text;
    ui.Frame();
    EXPECT_TRUE(text.Has("Training Lesson Editor")) << text.All();
    EXPECT_TRUE(text.Has(Options.selectedCar)) << "the selected car is the lesson's\n" << text.All();
    EXPECT_TRUE(text.Has("velkorring")) << text.All();
    EXPECT_NE(FindButton("Grand Prix"), nullptr) << testutil::AllButtons();
    ASSERT_TRUE(Click("Club Loop"));
    EXPECT_EQ(e->lesson.configuration, 2);
    ASSERT_TRUE(Click("Timed Layout"));  // each click steps the type
    EXPECT_EQ(e->lesson.type, LESSON_EMERGENCY_STOP);
    ui.Frame();
    EXPECT_NE(FindButton("Emergency Stop"), nullptr);

    // Pit stop time: down at 0 stays 0, up adds a second.
    testutil::Click(StepButton("Pit Stop Time", false));
    ui.Frame();
    EXPECT_EQ(e->lesson.pitStopTime, 0);
    testutil::Click(StepButton("Pit Stop Time", true));
    ui.Frame();
    EXPECT_EQ(e->lesson.pitStopTime, 1);
    // A target time at 0.5 s stepped down by 1 s is 0; the right button steps 0.1 s.
    e->lesson.timeOk = 50;
    ui.Frame();
    testutil::Click(StepButton("OK", false));
    ui.Frame();
    EXPECT_EQ(e->lesson.timeOk, 0);
    testutil::Click(StepButton("QUICK", true), 2);
    ui.Frame();
    EXPECT_EQ(e->lesson.timeQuick, 10);
    EXPECT_TRUE(text.Has("Checkpoint Speed")) << text.All();

    // "save" asks for the name and writes the lesson.
    ASSERT_TRUE(Click("save"));
    ui.Frame();
    testutil::TypeChars("Club Stop");
    testutil::PressKey(13);
    ASSERT_TRUE(FramesUntil([] { return CurrentLessonEditor && !CurrentLessonEditor->head.child; }, 20));
    EXPECT_STREQ(e->fileName, "Club Stop");
    EXPECT_EQ(std::filesystem::file_size("data/training/Club Stop.lsn"), 8u + 140u);
    LessonRecord saved;
    ASSERT_TRUE(Lesson::Load(&saved, "Club Stop", nullptr));
    EXPECT_EQ(saved.type, LESSON_EMERGENCY_STOP);
    EXPECT_EQ(saved.configuration, 2);
    EXPECT_EQ(saved.pitStopTime, 1);
    EXPECT_EQ(saved.timeQuick, 10);
    plat::AdvanceTestClock(20);
    ui.Frame();
    ASSERT_TRUE(Click("back")) << testutil::AllButtons();
    ASSERT_TRUE(FramesUntil([] { return CurrentLessonEditor == nullptr; }, 20));
}

}  // namespace
