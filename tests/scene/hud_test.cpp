// The on-screen display read back as a driver sees it: the status line's
// text for each state it ranks, the dashboard's readouts and LED rows at
// their ends, the message slot, the pit instructions reaching the pit work
// and the selection searches of the two panels.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "base/language.h"
#include "base/options.h"
#include "car/car.h"
#include "race/gameview.h"
#include "race/race_fixture.h"
#include "net/session.h"
#include "net/packetcheck.h"
#include "race/carduties.h"
#include "race/racecontrol.h"
#include "race/spreplay.h"
#include "scene/dashboard.h"
#include "scene/hud.h"
#include "shell/charset.h"
#include "shell/mainloop.h"
#include "shell/messages.h"
#include "shell/process.h"
#include "shell/textdraw.h"
#include "support/frametext.h"
#include "world/world.h"

namespace {

constexpr int KEY_ENTER = 13, KEY_UP = 256, KEY_DOWN = 257, KEY_RIGHT = 258;

// The symbol page's raised bytes back to plain characters.
std::string Lowered(const std::string& s, int by) {
    std::string out;
    for (char c : s) out += static_cast<char>(static_cast<uint8_t>(c) - by);
    return out;
}

class HudRace : public racefix::RaceTest {
protected:
    HudRace() {
        HudMode = 1;
        OptionsOpenTab = 0;
        HudState = Hud{};
        Hud::Reset();
        InfoPanelSelection = 0;
        HudInfoPanel = 0;
        race->carsReady = 1;
        race->laps = 3;
        slot = AddWithCar("Ria Vell", 1);
        car = slot->car;
    }
    ~HudRace() override {
        CloseAllScreens = 0;
        ReplayHalted = 0;
        GamePaused = 0;
        SessionAction = SessionActionState{};
        CurrentWorld = nullptr;
        Options = OptionValues{};
    }
    std::string Line(StatusLineText* s = nullptr) {
        StatusLineText t{};
        ComposeStatusLine(car, &t);
        if (s) *s = t;
        return t.line;
    }
    PlayerSlot* slot;
    Car* car;
};

// Each state of the list with everything above it clear: the first one
// that applies is the line, its detail the second line.
TEST_F(HudRace, TheStatusLineShowsTheFirstStateOfItsList) {
    struct Case {
        const char* what;
        std::function<void()> set;
        const char* line;
        const char* detail;
    };
    const Case cases[] = {
        {"closing", [this] { CloseAllScreens = 1; }, "exiting...", ""},
        {"session action",
         [this] {
             SessionAction.pending = SESSION_ACTION_RACE;
             SessionAction.countdown = 250;
         },
         "Race RESTARTS : 3", ""},  // the race runs (state 1)
        {"halted replay", [this] { ReplayHalted = 1, ProgramTimeMs = 0x400; }, "replay OOS error", ""},
        {"halted replay, blink off, paused",
         [this] { ReplayHalted = 1, GamePaused = 1, ProgramTimeMs = 0x800; }, "", ""},
        {"paused", [this] { GamePaused = 1, ProgramTimeMs = 0xC00; }, "paused", ""},
        {"cars not ready", [this] { race->carsReady = 0; }, "car error", ""},
        {"lesson text", [this] { Hud::SetLessonText("Brake at the board"); }, "Brake at the board", ""},
        {"retired", [this] { slot->race.retired = 1; }, "RETIRED", ""},
        {"yellow flag", [this] { HudState.yellowFlagHold = 40; }, "YELLOW FLAG", ""},
        {"blue flag", [this] { slot->race.blueFlag = 1; }, "BLUE FLAG", ""},
        {"pit work",
         [this] {
             slot->race.pitWorkItem = 5;
             slot->race.pitLaneState = PIT_LANE_WORK;
             slot->race.pitStopStart = 1000;
             slot->race.carClock = 1250;
         },
         "PIT STOP : 2", "LEFT FRONT TYRE CHANGE"},
        {"stop-go served, 9 s",
         [this] {
             slot->race.pitWorkItem = 1;
             slot->race.pitLaneState = PIT_LANE_DONE;
             slot->race.penalty = PENALTY_STOP_GO_NOW;
             slot->race.pitStopStart = 1000;
             slot->race.carClock = 1999;
         },
         "PIT STOP [penalty] : 9", ""},
        {"stop-go served, 10 s",
         [this] {
             slot->race.pitWorkItem = 1;
             slot->race.pitLaneState = PIT_LANE_DONE;
             slot->race.penalty = PENALTY_STOP_GO_NOW;
             slot->race.pitStopStart = 1000;
             slot->race.carClock = 2000;
         },
         "PIT STOP [finished] : 10", ""},
        {"remote car in its box",
         [this] {
             car->remote = 1;
             slot->race.reportedPitState = 1;
             slot->race.pitWorkItem = 5;
         },
         "PIT STOP", ""},
        {"own status", [this] { std::strcpy(car->statusTag, "FINISHED"); }, "FINISHED", ""},
        {"wrong way", [this] { slot->race.wrongWayCount = 201; }, "WRONG WAY", ""},
        {"wrong way in a cruise",
         [this] {
             slot->race.wrongWayCount = 201;
             Session.sessionFlags |= SESSION_CRUISE;
         },
         "", ""},
        {"penalty",
         [this] {
             slot->race.penalty = PENALTY_STOP_GO;
             slot->race.penaltyReason = PENALTY_REASON_SPEEDING;
         },
         "STOP-GO PENALTY", "SPEEDING IN THE PIT LANE"},
        {"lap time",
         [this] {
             Options.screenFlags |= SCREEN_CHECKPOINT_TEXT;
             car->lapTimeDisplay = 3000;
             slot->race.lapState = 2;
             slot->race.laps = 1;
             slot->race.lastTiming[0] = 8345;
         },
         "lap time 1:23.45", ""},
        {"nothing", [this] {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloseAllScreens = 0;
        ReplayHalted = 0;
        GamePaused = 0;
        SessionAction = SessionActionState{};
        race->carsReady = 1;
        Session.sessionFlags = 0;
        Options = OptionValues{};
        HudState = Hud{};
        Hud::Reset();
        slot->race = CarRaceState{};
        car->remote = 0;
        car->statusTag[0] = 0;
        car->lapTimeDisplay = 0;
        c.set();
        StatusLineText s{};
        EXPECT_EQ(Line(&s), c.line);
        EXPECT_STREQ(s.detail, c.detail);
    }
}

TEST_F(HudRace, TheSessionDescriptionShowsForFiveSecondsOfTheStartLights) {
    World world;
    CurrentWorld = &world;
    race->laps = 101;  // (101 - 90) x 10 laps
    world.startLightClock = 4990;
    EXPECT_NE(Line().find(" : 110 laps"), std::string::npos) << Line();
    race->laps = 192;
    EXPECT_NE(Line().find(" : 2 hours"), std::string::npos) << Line();
    world.startLightClock = 5000;
    EXPECT_EQ(Line(), "");
}

// The timing panel and the top line: drawn into the batch and read back.
class HudText : public HudRace {
protected:
    testutil::HeadlessInterface ui;
    std::string Drawn(int codePage = 0) {
        std::string all;
        for (const testutil::TextRun& r : testutil::DecodeBatch(TextBatches[0], 0, codePage)) all += r.text + "\n";
        return all;
    }
};

// The digital dashboard's road speed at both ends of its readout, and the
// LED rows and readouts of the other dashboards at theirs.
TEST_F(HudText, DashboardReadoutsAndLedRowsAtTheirEnds) {
    ASSERT_TRUE(ui.Ready());
    struct Speed {
        float kmh;
        const char* shown;
    };
    for (const Speed& s : {Speed{1100.0f, "999.9"}, Speed{5.0f, "005.0"}, Speed{123.44f, "123.4"}}) {
        char text[16];
        FormatDigitalSpeed(s.kmh / 3.6f, 3.6f, text, sizeof text);
        EXPECT_STREQ(text, s.shown);
        // The digital dash draws it over its mask in the symbol page's
        // digits, raised by 112.
        TextBatches[0].count = 0;
        car->speed = s.kmh / 3.6f;
        car->engine.maxSpeed = 800.0f;
        DrawDigitalDash(car, 3.6f, 0);
        const std::string drawn = Drawn(SYMBOL_CODE_PAGE);
        EXPECT_NE(drawn.find(Lowered(s.shown, -112)), std::string::npos) << s.shown;
    }
    TextBatches[0].count = 0;

    struct Leds {
        float rpm;
        bool shift;
        int lit;
    };
    for (const Leds& l : {Leds{7700, false, 0}, Leds{7750, false, 1}, Leds{9300, false, 8}, Leds{12000, false, 8},
                          Leds{6000, true, 9}})
        EXPECT_EQ(LedDashCount(l.rpm, l.shift), l.lit) << l.rpm;
    // A bar of 10 LEDs below a limit of 8000 rpm: the first at 6100 rpm,
    // one more each 200 rpm, all ten at 7900.
    EXPECT_EQ(LedBarCount(6099.0f, 8000.0f, 10), 0);
    EXPECT_EQ(LedBarCount(6100.0f, 8000.0f, 10), 1);
    EXPECT_EQ(LedBarCount(7900.0f, 8000.0f, 10), 10);
    EXPECT_EQ(LedBarCount(9900.0f, 8000.0f, 10), 10);

    struct Readout {
        float value;
        bool boost, metric;
        const char* shown;
    };
    for (const Readout& r : {Readout{300.0f, false, true, "999"}, Readout{-3.0f, false, true, "0"},
                             Readout{10.0f, false, false, "22"}, Readout{-1.0f, true, false, "-14.7"},
                             Readout{-1.0f, true, true, "-1.00"}, Readout{20.0f, true, true, "9.99"}}) {
        char text[16];
        if (r.boost)
            FormatBoostReadout(r.value, r.metric, text, sizeof text);
        else
            FormatSpeedReadout(r.value, r.metric, text, sizeof text);
        EXPECT_EQ(Lowered(text, 96), r.shown) << r.value;
    }
    // The fuel text: a full tank reads 99.9, the laps left from the 16th
    // character only when the car knows its use per lap.
    car->fuel = car->tankCapacity = 50.0f;
    char fuel[40];
    DashFuelText(car, fuel, sizeof fuel);
    EXPECT_STREQ(fuel, "Fuel 99.9%   ");
    car->fuel = 20.0f;
    car->countedLaps = 2;
    car->fuelUsedTotal = 8.0f;
    DashFuelText(car, fuel, sizeof fuel);
    EXPECT_STREQ(fuel, "Fuel 40.0%      5.0L");
}

TEST_F(HudText, AMessageShowsItsTimeInTheTopLineOrGoesToTheMessageList) {
    ASSERT_TRUE(ui.Ready());
    const Colour white = {255, 255, 255, 0};
    ClearShownMessages();
    Hud::ShowMessage("Before any display", &white);
    EXPECT_EQ(std::string(LastShownMessage()), "Before any display") << "not drawn this frame: a system line";
    EXPECT_EQ(HudState.message.remaining, 0);

    auto frame = [&](uint32_t ms) {
        ++FrameCount;
        FrameTimeMs = ms;
        MessageAreaTop = -1.0f;
        TextBatches[0].count = 0;
        Hud::Draw(car, car, 0, nullptr, nullptr);
        return Drawn(LanguageCodePageIndex() < 0 ? 0 : LanguageCodePageIndex());
    };
    Options.showFps = 0;
    frame(10);
    ASSERT_TRUE(Hud::DrawnThisFrame());
    Hud::ShowMessage("FOV 90", &white);
    EXPECT_NE(frame(3990).find("FOV 90"), std::string::npos);
    EXPECT_NE(frame(10).find("FOV 90"), std::string::npos) << "the frame that reaches 4000 ms still shows it";
    EXPECT_EQ(frame(10).find("FOV 90"), std::string::npos);

    // A "Not recording" notice waits while another message shows, then
    // stays 6000 ms in red.
    Hud::ShowMessage("Time x 2.000", &white);
    Hud::ShowQueuedNotice("Not recording");
    EXPECT_EQ(frame(4000).find("Not recording"), std::string::npos);
    EXPECT_NE(frame(10).find("Not recording"), std::string::npos);
    EXPECT_EQ(HudState.message.notice, 1u);
    EXPECT_EQ(HudState.message.remaining, 6000 - 10);
}

// The pit fuel edited on the panel goes out as the car's race plan once a
// burst of keys has ended for 100 steps, and the next pit stop refuels by it.
TEST_F(HudRace, APitInstructionEditedOnThePanelReachesThePitWork) {
    slot->desc.racePlan[RACE_PLAN_PIT_FUEL] = 0;
    slot->desc.racePlan[RACE_PLAN_TYRE_LIMIT] = 30;
    HudInfoPanel = 4;
    auto steps = [&](int n) {
        for (int i = 0; i < n; ++i) RaceSendDelayedPackets(0);
        Play();
    };
    auto planMessages = [&] {
        int n = 0;
        for (const auto& m : Sent())
            if (!m.empty() && m[0] == MP_PLAYER_OPTIONS) ++n;
        return n;
    };
    InfoPanelSelection = 0;
    for (int i = 0; i < 3; ++i) {
        PitPanel::OnKey(car, KEY_RIGHT);
        steps(50);
    }
    InfoPanelSelection = 1;
    PitPanel::OnKey(car, KEY_RIGHT);
    steps(99);
    EXPECT_EQ(planMessages(), 0) << "each key waits 100 steps afresh";
    steps(1);
    ASSERT_EQ(planMessages(), 1) << "one message for the burst";
    EXPECT_EQ(slot->desc.racePlan[RACE_PLAN_PIT_FUEL], 3);
    EXPECT_EQ(slot->desc.racePlan[RACE_PLAN_TYRE_LIMIT], 35);
    RaceStartPitWork(0);
    EXPECT_TRUE(slot->race.pitWorkFlags & PIT_WORK_REFUEL) << "the stop refuels by the new plan";

    // The limits hold: pit fuel 0..100, the tyre limit in fives.
    InfoPanelSelection = 0;
    for (int i = 0; i < 120; ++i) PitPanel::OnKey(car, KEY_RIGHT);
    InfoPanelSelection = 1;
    for (int i = 0; i < 30; ++i) PitPanel::OnKey(car, KEY_RIGHT);
    steps(100);
    EXPECT_EQ(slot->desc.racePlan[RACE_PLAN_PIT_FUEL], 100);
    EXPECT_EQ(slot->desc.racePlan[RACE_PLAN_TYRE_LIMIT], 100);
}

TEST_F(HudRace, PanelSelectionsWalkTheAvailableItemsAndComeBackIntoRange) {
    // Symmetric wheels hide the right-hand items; a car without wings has
    // none: Down from 6 goes to the rear tyre type.
    PitPanel::OnKey(car, KEY_ENTER);  // nothing selected changes: item 0
    InfoPanelSelection = 3;
    EXPECT_TRUE(PitPanel::IsItemAvailable(car, 7)) << "asymmetric";
    PitPanel::OnKey(car, KEY_ENTER);  // toggles the symmetry
    ASSERT_TRUE(PitPanel::IsItemAvailable(car, 6));
    EXPECT_FALSE(PitPanel::IsItemAvailable(car, 7)) << "symmetric";
    EXPECT_FALSE(PitPanel::IsItemAvailable(car, 9)) << "no front wing";
    EXPECT_FALSE(PitPanel::IsItemAvailable(car, 16));
    InfoPanelSelection = 6;
    PitPanel::OnKey(car, KEY_DOWN);
    EXPECT_EQ(InfoPanelSelection, 10);
    InfoPanelSelection = 0;
    PitPanel::OnKey(car, KEY_UP);
    EXPECT_EQ(InfoPanelSelection, 12) << "from the first item up to the last available";
    // A pit panel selection left above the live items (the panel choice
    // cleared without resetting it): the live settings' search starts
    // from 0 and ends, on a car with no anti-roll items.
    InfoPanelSelection = 12;
    LiveSettings::OnKey(car, KEY_DOWN);
    EXPECT_EQ(InfoPanelSelection, 0);
    InfoPanelSelection = 14;
    LiveSettings::OnKey(car, KEY_UP);
    EXPECT_EQ(InfoPanelSelection, 0);
    InfoPanelSelection = 9;
    LiveSettings::OnKey(car, KEY_RIGHT);
    EXPECT_EQ(InfoPanelSelection, 0);
    car->liveBrakeBalance = 0.95f;
    LiveSettings::OnKey(car, KEY_RIGHT);
    EXPECT_FLOAT_EQ(car->liveBrakeBalance, 0.95f) << "brake balance stops at 95";
}

}  // namespace
