// The Controls, Driver and View tabs by their buttons: a controller axis
// assigned on the Controls tab steers the car of a race, the key waits and
// the ranges of the axes page; driver profiles, helmet skins and driver
// models; the mirror angles of the View tab.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/datafile.h"
#include "base/fixmath.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"
#include "devices/controls.h"
#include "platform/input_dev.h"
#include "platform/window_events.h"
#include "race/gameview.h"
#include "race/session.h"
#include "race/viewfiles.h"
#include "scene/human.h"
#include "screens/optcontrols.h"
#include "screens/optview.h"
#include "shell/dialogs.h"
#include "shell/messages.h"
#include "shell/namefiles.h"
#include "shell/profile.h"
#include "shell/window.h"
#include "localrace_helper.h"
#include "options_fixture.h"
#include "support/datalinks.h"
#include "support/testutil.h"

using testutil::FindButton;

namespace {

class DeviceTabs : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        char here[4096];
        home_ = getcwd(here, sizeof here) ? here : ".";
        ASSERT_EQ(chdir(temp_.path().c_str()), 0);
        testutil::LinkGeneratedData(testutil::DataRoot());
        std::filesystem::create_directories("data/misc");
        SetDefaultControls();
        ControlModeOption[0] = 0;
        ControlModeOption[1] = 1;
        ClearShownMessages();
    }
    void TearDown() override {
        OptionsTest::TearDown();
        plat::SetInputBackend(nullptr);
        InitControllers();
        ASSERT_EQ(chdir(home_.c_str()), 0);
    }
    void WithWheel() {
        plat::SetInputBackend(&wheel);
        InitControllers();
        ASSERT_EQ(ControllerList.count, 1);
        ASSERT_EQ(ControllerList.controlMode, 1) << "wheel mode with a controller";
    }
    // A key held down over one frame, then let go.
    void HoldKey(int key) {
        plat::PostWindowEvent(plat::WM_KEYDOWN_MSG, key);
        ui.Frame();
        plat::PostWindowEvent(plat::WM_KEYUP_MSG, key);
        ui.Frame();
    }
    // The key cell of a control function on a buttons page.
    static UiButton* KeyCell(const std::string& function) {
        const UiButton* name = FindButton(function);
        if (!name) return nullptr;
        for (int i = 0; i < FrameButtonCount(); ++i)
            if (FrameButton(i)->top == name->top && FrameButton(i)->left == -0.65f && FrameButton(i)->owner)
                return FrameButton(i);
        return nullptr;
    }
    // A button of the tab itself (not the options frame's) by its caption.
    bool ClickOwn(const std::string& caption, int mouseButton = 1) {
        for (int i = FrameButtonCount() - 1; i >= 0; --i)
            if (FrameButton(i)->owner == Tab() && testutil::ButtonText(*FrameButton(i)) == caption) {
                testutil::Click(FrameButton(i), mouseButton);
                ui.Frame();
                return true;
            }
        return false;
    }

    plat::VirtualWheel wheel;
    testutil::TempDir temp_;
    std::string home_;
};

// ---- Controls ------------------------------------------------------------------------------

TEST_F(DeviceTabs, AnAxisAssignedOnTheControlsTabSteersTheCar) {
    WithWheel();
    Controls.axes[AF_STEER].axis = AXIS_NONE;
    Open(OPTIONS_TAB_CONTROLS);
    EXPECT_NE(FindButton("1 controller detected"), nullptr) << testutil::AllButtons();
    EXPECT_NE(FindButton("Virtual Wheel"), nullptr);
    ASSERT_TRUE(Click("Axes / FF"));
    ASSERT_TRUE(Click("Steer"));  // waits for an axis
    EXPECT_NE(testutil::FindButtonContaining("Select axis for : Steer"), nullptr);
    ASSERT_TRUE(Click("1"));  // the wheel's X axis
    EXPECT_EQ(Controls.axes[AF_STEER].axis, 0);
    ASSERT_TRUE(Click("OK"));
    ASSERT_EQ(root.head.child, nullptr);

    // A race: the wheel turned left steers the car left, right steers it right.
    SafeCopy(Options.selectedCar, CarName(0), sizeof Options.selectedCar);
    BuildSinCosTables();
    BuildAxisCurves();
    InitVehicleClasses();
    InitGripTable();
    Car* car = StartLocalRace(&root.head, ui);
    ASSERT_NE(car, nullptr);
    for (int axis : {-600, 600}) {
        wheel.SetAxis(0, axis);
        ui.Frame(20);
        EXPECT_EQ(ControllerList.steer, axis > 0 ? 0.6f : -0.6f);
        const int steer = static_cast<int>(car->inputs[INPUT_STEER]) - STEER_CENTRE;
        EXPECT_NE(steer, 0) << axis;
        EXPECT_EQ(steer > 0, axis > 0) << "the steering input follows the wheel: " << axis;
    }
    EndLocalRace(ui);
    ui.Frame(2);
}

TEST_F(DeviceTabs, AKeyWaitTakesTheFirstAssignableKeyAndRefusesReservedOnes) {
    Open(OPTIONS_TAB_CONTROLS);
    ASSERT_EQ(ControllerList.controlMode, 0);
    // The key cell of "Horn" waits for a key.
    Controls.buttons[CF_HORN].key = -1;
    ui.Frame();
    UiButton* horn = KeyCell("Horn");
    ASSERT_NE(horn, nullptr) << testutil::AllButtons();
    testutil::Click(horn);
    ui.Frame();
    EXPECT_NE(testutil::FindButtonContaining("Press key for : Horn"), nullptr);
    HoldKey('T');  // reserved: its text, nothing assigned
    EXPECT_STREQ(LastShownMessage(), "T - talk");
    EXPECT_EQ(Controls.buttons[CF_HORN].key, -1);
    testutil::PressKey(VK_RETURN);
    ui.Frame();
    horn = KeyCell("Horn");
    ASSERT_NE(horn, nullptr);
    testutil::Click(horn);
    ui.Frame();
    HoldKey(VK_OEM_2);  // neither reserved nor assignable: still waiting
    EXPECT_NE(testutil::FindButtonContaining("Press key for : Horn"), nullptr);
    // Two keys down in one frame: the first in key-code order.
    plat::PostWindowEvent(plat::WM_KEYDOWN_MSG, 'K');
    plat::PostWindowEvent(plat::WM_KEYDOWN_MSG, 'J');
    ui.Frame();
    plat::PostWindowEvent(plat::WM_KEYUP_MSG, 'K');
    plat::PostWindowEvent(plat::WM_KEYUP_MSG, 'J');
    ui.Frame(2);
    EXPECT_EQ(Controls.buttons[CF_HORN].key, 'J');
    EXPECT_EQ(testutil::FindButtonContaining("Press key for"), nullptr);
}

TEST_F(DeviceTabs, TheAxesPageKeepsItsRangesAndMouseScales) {
    WithWheel();
    Open(OPTIONS_TAB_CONTROLS);
    ASSERT_TRUE(Click("Axes / FF"));
    Controls.axes[AF_STEER] = AxisAssignment{0, 0, -1000, 1000};
    ui.Frame();
    // The range cells of Steer: minimum, maximum, reset.
    auto cell = [](intptr_t code) -> UiButton* {
        for (int i = FrameButtonCount() - 1; i >= 0; --i)
            if (FrameButton(i)->kind == BUTTON_KIND_NUMBER_BUTTON && FrameButton(i)->value2 == code && FrameButton(i)->owner)
                return FrameButton(i);
        return nullptr;
    };
    struct Case {
        intptr_t code;  // 0 minimum, 1 maximum of Steer
        const char* typed;
        int minimum, maximum;
        bool refused;
    } cases[] = {{0, "1000", -1000, 1000, true}, {0, "abc", 0, 1000, false}, {1, "-20", 0, 1000, true},
                 {1, "2000", 0, 2000, false}, {1, "2001", 0, 2000, true}};
    for (const Case& c : cases) {
        UiButton* b = cell(c.code);
        ASSERT_NE(b, nullptr) << c.typed;
        testutil::Click(b);
        ui.Frame();
        testutil::TypeChars(std::string(c.typed) + "\r");
        ui.Frame(2);
        EXPECT_EQ(Controls.axes[AF_STEER].minimum, c.minimum) << c.typed;
        EXPECT_EQ(Controls.axes[AF_STEER].maximum, c.maximum) << c.typed;
        if (c.refused) {
            EXPECT_NE(std::string(LastShownMessage()).find("You can enter a number from"), std::string::npos) << c.typed;
            testutil::PressKey(VK_RETURN);
            ui.Frame();
        }
    }
    // Mouse scales in tenths: 1.1 lowered by 0.1 is 1.0 and stays; 19.5
    // raised by 1.0 (right button) stops at 20.
    struct Scale {
        uint8_t start;
        int which, mouse;
        uint8_t expected;
    } scales[] = {{11, 0, 1, 10}, {10, 0, 1, 10}, {195, 1, 2, 200}};
    for (const Scale& s : scales) {
        Controls.mouseXScale = s.start;
        ui.Frame();
        UiButton* arrow = nullptr;
        for (int i = 0; i < FrameButtonCount(); ++i)
            if (FrameButton(i)->value == s.which && testutil::ButtonText(*FrameButton(i)) == (s.which ? "\x9B" : "\x8B") &&
                FrameButton(i)->left >= 0.55f)
                arrow = FrameButton(i);
        ASSERT_NE(arrow, nullptr);
        testutil::Click(arrow, s.mouse);
        ui.Frame();
        EXPECT_EQ(Controls.mouseXScale, s.expected) << int(s.start);
    }
    // Mouse / keyboard has no axes page: back to "Buttons 1".
    ASSERT_TRUE(Click("mouse / keyboard"));
    EXPECT_EQ(ControlsSubPage, 0);
}

TEST_F(DeviceTabs, CombinedOrSeparatePedalsClearTheAccelerateAndBrakeButtons) {
    WithWheel();
    Open(OPTIONS_TAB_CONTROLS);
    struct Case {
        const char* choice;
        bool cleared;
    } cases[] = {{"buttons", false}, {"separate", true}, {"buttons", false}, {"combined", true}};
    for (const Case& c : cases) {
        Controls.buttons[CF_ACCELERATE].button = 3;
        Controls.buttons[CF_BRAKE].button = 4;
        ui.Frame();
        UiButton* b = RowButton("Throttle / brake axes :", c.choice);
        ASSERT_NE(b, nullptr) << c.choice;
        testutil::Click(b);
        ui.Frame();
        EXPECT_EQ(Controls.buttons[CF_ACCELERATE].button == -1, c.cleared) << c.choice;
        EXPECT_EQ(Controls.buttons[CF_BRAKE].button == -1, c.cleared) << c.choice;
    }
}

// ---- Driver ---------------------------------------------------------------------------------

TEST_F(DeviceTabs, DriversAreMadeRenamedAndDeleted) {
    SafeCopy(Options.plyName, "Anna", sizeof Options.plyName);
    SetPlayerDefaults();
    ASSERT_TRUE(SavePlayer());
    Open(OPTIONS_TAB_DRIVER);
    ASSERT_NE(FindButton("add new driver"), nullptr) << "no other driver";
    // Renaming to the own name writes the profile again.
    std::filesystem::remove("data/misc/Anna.ply");
    ASSERT_TRUE(Click("Anna"));
    testutil::TypeChars("\r");
    ui.Frame(2);
    EXPECT_TRUE(PlayerFileExists("Anna"));
    // A new driver; the old one is listed.
    ASSERT_TRUE(Click("add new driver"));
    testutil::TypeChars("Bo\r");
    ui.Frame(2);
    EXPECT_STREQ(Options.plyName, "Bo");
    EXPECT_NE(FindButton("Anna"), nullptr);
    ASSERT_TRUE(Click("New"));
    testutil::TypeChars("Anna\r");
    ui.Frame(2);
    EXPECT_STREQ(LastShownMessage(), "Driver already exists");
    testutil::PressKey(VK_RETURN);
    ui.Frame();
    // Deleting Bo switches to Anna, now the only driver.
    ASSERT_TRUE(Click("Delete"));
    ASSERT_TRUE(Click("yes"));
    ui.Frame();
    EXPECT_STREQ(Options.plyName, "Anna");
    EXPECT_FALSE(PlayerFileExists("Bo"));
    EXPECT_NE(FindButton("add new driver"), nullptr);
}

TEST_F(DeviceTabs, AHelmetSkinIsChosenWithoutItsPrefixAndModelsStepOverUnavailableOnes) {
    std::filesystem::create_directories("data/skins");
    ASSERT_TRUE(testutil::WriteText("data/skins/HEL_flame.jpg", "x"));
    Options.localSkinsDds = 0;
    ASSERT_EQ(HumanModel::Load(&TheHumanModel, nullptr), 1);
    ASSERT_GE(TheHumanModel.recordCount, 2);
    Player.driverModel = 0;
    Open(OPTIONS_TAB_DRIVER);
    UiButton* helmet = nullptr;
    for (int i = 0; i < FrameButtonCount(); ++i)
        if (FrameButton(i)->left == 0.2f && FrameButton(i)->right == 0.6f && FrameButton(i)->kind == BUTTON_KIND_ROW)
            helmet = FrameButton(i);
    ASSERT_NE(helmet, nullptr);
    testutil::Click(helmet);
    ui.Frame();
    EXPECT_NE(FindButton("Select Skin"), nullptr) << testutil::AllButtons();
    ASSERT_TRUE(Click("HEL_flame"));
    ui.Frame();
    EXPECT_STREQ(Player.helmetSkin, "flame");
    // With the second model unavailable the arrows keep the first; Ctrl
    // and Shift make every model choosable.
    const uint8_t flags = TheHumanModel.records[1].flags;
    TheHumanModel.records[1].flags &= static_cast<uint8_t>(~HUMAN_MODEL_AVAILABLE);
    for (int k = 0; k < TheHumanModel.recordCount - 2; ++k) TheHumanModel.records[2 + k].flags &= ~HUMAN_MODEL_AVAILABLE;
    ASSERT_TRUE(Click("\x9B"));
    EXPECT_EQ(Player.driverModel, 0);
    CtrlDown = ShiftDown = 1;
    ASSERT_TRUE(Click("\x9B"));
    CtrlDown = ShiftDown = 0;
    EXPECT_EQ(Player.driverModel, 1);
    TheHumanModel.records[1].flags = flags;
}

// ---- View -----------------------------------------------------------------------------------

TEST_F(DeviceTabs, MirrorAnglesAreAdjustedWithinTheirLimitsAndKeptInTheCustomView) {
    SafeCopy(Options.selectedCar, CarName(0), sizeof Options.selectedCar);
    Options.driverPosView = 0;
    Options.mirrorInternal = 1;  // real mirrors
    std::filesystem::create_directories("data/views");
    Open(OPTIONS_TAB_VIEW);
    ASSERT_EQ(ViewMode, 3);
    ASSERT_TRUE(CustomView::HasCar(&TheCustomView));
    ASSERT_TRUE(Click("left")) << testutil::AllButtons();
    EXPECT_EQ(MirrorAdjustSelection, 1);
    EXPECT_EQ(FindButton("Audio"), nullptr) << "the tab column hides while a mirror is adjusted";
    int16_t* angles = TheCustomView.mirrorAngles[0][0];
    // Right clicks move a degree; Y stops at 20.0 degrees.
    for (int k = 0; k < 25; ++k) {
        ASSERT_TRUE(ClickOwn("\xBA", 2));
    }
    EXPECT_EQ(angles[1], 200);
    EXPECT_NE(FindButton("Y : 20.0\xB0"), nullptr);
    ASSERT_TRUE(ClickOwn("\xB7"));  // X a tenth to the right
    EXPECT_EQ(angles[0], 1);
    // A typed X out of range is refused.
    ASSERT_TRUE(testutil::ClickButton("X : 0.1\xB0"));
    ui.Frame();
    testutil::TypeChars("31\r");
    ui.Frame(2);
    EXPECT_STREQ(LastShownMessage(), "You can enter a number from -30 to 30");
    EXPECT_EQ(angles[0], 1);
    testutil::PressKey(VK_RETURN);
    ui.Frame();
    EXPECT_TRUE(TheCustomView.changed);
    // "left" again ends the adjustment; the tabs come back.
    ASSERT_TRUE(Click("left"));
    EXPECT_EQ(MirrorAdjustSelection, MIRROR_ADJUST_NONE);
    ui.Frame();
    EXPECT_NE(FindButton("Audio"), nullptr);
    // The angles are kept in the car's custom view file, written when the
    // options screen closes.
    ASSERT_TRUE(Click("OK"));
    EXPECT_TRUE(std::filesystem::exists(std::string("data/views/") + TheCustomView.carCode + ".cvw"));
    TheCustomView.mirrorAngles[0][0][1] = 0;
    ASSERT_TRUE(LoadCustomView());
    EXPECT_EQ(TheCustomView.mirrorAngles[0][0][1], 200);
}

}  // namespace
