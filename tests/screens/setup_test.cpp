// The game setup screen by what it shows and what its buttons do: the race
// settings stop at their ends, GO waits for the car choices, computer
// drivers are refused in high wind, and a track, a car or a grid file that
// is missing or damaged is refused with its message while the screen stays
// usable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "car/carcatalogue.h"
#include "engine/device.h"
#include "frontend_fixture.h"
#include "net/session.h"
#include "screens/carselect.h"
#include "shell/messages.h"
#include "scene/render.h"
#include "screens/options.h"
#include "screens/trackselect.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "support/glbackend.h"
#include "support/testutil.h"

namespace fs = std::filesystem;

namespace {

using frontfix::FrontEnd;
using testutil::FindButton;
using testutil::FrameText;

const UiButton* ButtonAt(float x, float y) {
    for (int i = FrameButtonCount() - 1; i >= 0; --i) {
        const UiButton* b = FrameButton(i);
        if (b->owner && x >= b->left && x <= b->right && y >= b->top && y <= b->bottom) return b;
    }
    return nullptr;
}

std::string LastMessages(int n) {
    std::string all;
    for (int i = ShownMessageCount() - n; i < ShownMessageCount(); ++i)
        if (i >= 0) all += std::string(ShownMessage(i)) + "\n";
    return all;
}

class SetupScreenTest : public FrontEnd {
protected:
    // The program up to its setup screen, single player, with the world
    // built.
    void OpenSetup() {
        Options.welcomeU = 0;
        StartProgram();
        ASSERT_TRUE(FramesUntil([] { return EntryScreenIsIdle(); }, 2000));
        ui.Frame();
        ASSERT_TRUE(Click("Single Player"));
        ASSERT_NE(CurrentSetup, nullptr);
        FramesUntil([] { return !CurrentWorld || CurrentWorld->loadState == 0; }, 2000);
        ui.Frame();
    }
    void ClickAt(float x, float y, int button = 1) {
        const UiButton* b = ButtonAt(x, y);
        ASSERT_NE(b, nullptr) << x << ", " << y << "\n" << testutil::AllButtons();
        testutil::Click(b, button);
        FramesUntil([] { return false; }, 3);  // played through the flow
    }
    // The files of a data folder as copies of the test's own in place of the
    // links to the generated ones, so that they can be taken away or damaged.
    static void OwnDataFolder(const char* folder) {
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path("data") / folder)) {
            if (!e.is_symlink()) continue;
            const fs::path target = fs::read_symlink(e.path());
            fs::remove(e.path());
            fs::copy_file(target, e.path());
        }
    }
};

TEST_F(SetupScreenTest, RaceLengthAndWindStopAtTheirEnds) {
    OpenSetup();
    // Forty hours (laps byte 230), then ten more steps: 48 hours and no further.
    DoCommand(0, "/hours 40", CMD_SOURCE_KEYBOARD);
    FramesUntil([] { return false; }, 3);
    ASSERT_EQ(Session.raceLaps, 230);
    ClickAt(0.65f, 0.875f, 2);
    EXPECT_EQ(Session.raceLaps, 238);
    ClickAt(0.65f, 0.875f, 2);
    EXPECT_EQ(Session.raceLaps, 238);
    FrameText text;
    ui.Frame();
    EXPECT_TRUE(text.Has("race 48 hours")) << text.All();
    // Down to practice, which the left arrow leaves as it is.
    DoCommand(0, "/laps 0", CMD_SOURCE_KEYBOARD);
    FramesUntil([] { return false; }, 3);
    ASSERT_EQ(Session.raceLaps, 0);
    ClickAt(0.35f, 0.875f);
    EXPECT_EQ(Session.raceLaps, 0);
    // Wind up to high, and the right arrow there sends nothing.
    ClickAt(0.65f, 0.925f);
    ClickAt(0.65f, 0.925f);
    EXPECT_EQ(Session.wind, 2);
    ClickAt(0.65f, 0.925f);
    EXPECT_EQ(Session.wind, 2);
    text.Clear();
    ui.Frame();
    EXPECT_TRUE(text.Has("high wind")) << text.All();
}

TEST_F(SetupScreenTest, GoWaitsForTheCarChoicesAndHighWindKeepsComputerDriversOut) {
    OpenSetup();
    ui.Frame();
    ASSERT_TRUE(Click("spectate"));
    FramesUntil([] { return CurrentRace->playerCount == 0; }, 20);
    ui.Frame();
    EXPECT_NE(FindButton("no drivers"), nullptr) << testutil::AllButtons();
    // A computer driver joins: until its car choice has come back through
    // the flow its row and GO are greyed and take no clicks.
    ASSERT_TRUE(testutil::ClickButton("add AI driver"));
    for (int i = 0; i < 20 && CurrentRace->playerCount == 0; ++i) ui.Frame();
    ASSERT_EQ(CurrentRace->playerCount, 1);
    ASSERT_TRUE(CannotStartRace());
    const UiButton* go = FindButton("GO");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->owner, nullptr);
    EXPECT_EQ(go->textColour, &InterfaceColours.textUnavailable);
    ASSERT_TRUE(FramesUntil([] { return !CannotStartRace(); }, 20));
    ui.Frame();
    go = FindButton("GO");
    ASSERT_NE(go, nullptr);
    EXPECT_NE(go->owner, nullptr);
    // High wind: GO is refused with the reason, and the screen goes on.
    ClickAt(0.65f, 0.925f);
    ClickAt(0.65f, 0.925f);
    ASSERT_EQ(Session.wind, 2);
    ui.Frame();
    ASSERT_TRUE(Click("GO"));
    FramesUntil([] { return false; }, 5);
    EXPECT_EQ(CurrentGameView, nullptr);
    EXPECT_NE(LastMessages(4).find("AI drivers can't yet drive in high wind"), std::string::npos) << LastMessages(4);
    ClickAt(0.35f, 0.925f);
    ui.Frame();
    ASSERT_TRUE(Click("GO"));
    EXPECT_TRUE(FramesUntil([] { return CurrentGameView != nullptr; }, 20)) << "low wind: the race starts";
}

TEST_F(SetupScreenTest, ADamagedGridFileIsRefusedAndTheGridStaysAsItWas) {
    OpenSetup();
    ASSERT_TRUE(FramesUntil([] { return CurrentRace->playerCount == 1 && !SetupScreenBusy(); }, 20));
    ASSERT_TRUE(testutil::WriteText("data/grids/broken.vov", "VKRGSC\x00\xfb"));
    ui.Frame();
    ASSERT_TRUE(Click("load"));
    testutil::TypeChars("broken");
    testutil::PressKey(13);
    FramesUntil([] { return false; }, 4);
    EXPECT_EQ(CurrentRace->playerCount, 1);
    EXPECT_NE(LastMessages(3).find("broken"), std::string::npos) << LastMessages(3);
    // The screen goes on: a grid saved and loaded again.
    while (CurrentSetup->head.child) {
        testutil::PressKey(13);
        ui.Frame();
    }
    ui.Frame();
    ASSERT_TRUE(Click("save"));
    testutil::TypeChars("mine");
    testutil::PressKey(13);
    FramesUntil([] { return false; }, 3);
    EXPECT_TRUE(fs::exists("data/grids/mine.vov"));
}

TEST_F(SetupScreenTest, AMissingTrackLeavesTheSetupWithoutATrackAndUsable) {
    OwnDataFolder("wld");
    fs::remove("data/wld/velkorring.wld");
    Options.welcomeU = 0;
    StartProgram();
    ASSERT_TRUE(FramesUntil([] { return EntryScreenIsIdle(); }, 2000));
    EXPECT_EQ(CurrentWorld, nullptr) << "no world to preload";
    ui.Frame();
    // Without a world single player opens the track selection; choosing the
    // track there tries to load it, and its message says why it cannot.
    ASSERT_TRUE(Click("Single Player"));
    ui.Frame();
    ASSERT_TRUE(Click("OK"));
    FramesUntil([] { return EntryScreenIsIdle(); }, 20);
    EXPECT_EQ(CurrentWorld, nullptr);
    EXPECT_NE(LastMessages(6).find("not found"), std::string::npos) << LastMessages(6);
    ui.Frame();
    EXPECT_NE(FindButton("Single Player"), nullptr) << "the menu is back";
}

TEST_F(SetupScreenTest, ADamagedTrackIsRefusedAndTheSetupShowsNoTrack) {
    OwnDataFolder("wld");
    {
        std::string bytes = testutil::ReadText("data/wld/velkorring.wld");
        ASSERT_GT(bytes.size(), 1000u);
        bytes.resize(bytes.size() / 3);
        ASSERT_TRUE(testutil::WriteText("data/wld/velkorring.wld", bytes));
    }
    Options.welcomeU = 0;
    StartProgram();
    ASSERT_TRUE(FramesUntil([] { return EntryScreenIsIdle(); }, 2000));
    EXPECT_EQ(CurrentWorld, nullptr);
    EXPECT_GT(ShownMessageCount(), 0);
    // A command opens the setup anyway: it shows no track, GO is "no track",
    // and back still leaves.
    DoCommand(0, "/sp", CMD_SOURCE_KEYBOARD);
    FramesUntil([] { return !CurrentWorld; }, 200);
    ui.Frame();
    ASSERT_NE(CurrentSetup, nullptr);
    EXPECT_EQ(CurrentWorld, nullptr);
    EXPECT_NE(FindButton("[no track]"), nullptr) << testutil::AllButtons();
    EXPECT_NE(FindButton("no track"), nullptr);
    ASSERT_TRUE(Click("back"));
    EXPECT_TRUE(FramesUntil([] { return EntryScreenIsIdle(); }, 10));
}

TEST_F(SetupScreenTest, ADamagedCarIsRefusedWithItsMessageAndShownWithoutAModel) {
    OwnDataFolder("veh");
    const char* code = CarCode(CarCatalogue.order[2]);
    ASSERT_TRUE(testutil::WriteText(std::string("data/veh/") + code + ".veh", "VKRVEH damaged"));
    // A setup opened by a command: nobody in the grid, the turntable shows
    // the selected car.
    Options.welcomeU = 0;
    StartProgram();
    ASSERT_TRUE(FramesUntil([] { return EntryScreenIsIdle(); }, 2000));
    DoCommand(0, "/sp", CMD_SOURCE_KEYBOARD);
    ASSERT_TRUE(FramesUntil([] { return SetupPreviewCar != nullptr; }, 20));
    ClearShownMessages();
    DoCommand(0, (std::string("/car ") + code).c_str(), CMD_SOURCE_KEYBOARD);
    FramesUntil([] { return false; }, 5);
    EXPECT_EQ(SetupPreviewCar, nullptr);
    EXPECT_NE(LastMessages(4).find(std::string(code) + ".veh"), std::string::npos) << LastMessages(4);
    // Once, not every frame; and another car comes back on the turntable.
    const int told = ShownMessageCount();
    FramesUntil([] { return false; }, 5);
    EXPECT_EQ(ShownMessageCount(), told);
    DoCommand(0, (std::string("/car ") + CarCode(CarCatalogue.order[3])).c_str(), CMD_SOURCE_KEYBOARD);
    EXPECT_TRUE(FramesUntil([] { return SetupPreviewCar != nullptr; }, 10));
}

TEST_F(SetupScreenTest, ACarTheHostDoesNotAllowIsGreyAndSaysWhyWhenClicked) {
    OpenSetup();
    const int refused = CarCatalogue.order[1];
    Session.allowedCarMask &= ~(1u << refused);
    ui.Frame();
    ASSERT_TRUE(Click("Garage"));
    FramesUntil([] { return CurrentSetup->head.child != nullptr; }, 20);
    ui.Frame();
    ASSERT_TRUE(Click("Car"));
    ui.Frame();
    ASSERT_NE(CurrentCarSelect, nullptr);
    const UiButton* name = FindButton(CarName(refused));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->textColour, &InterfaceColours.bigText) << "the name alone, greyed";
    EXPECT_EQ(FindButton(CarCode(refused)), nullptr);
    FrameText text;
    ASSERT_TRUE(Click(CarName(refused)));
    ui.Frame();
    EXPECT_TRUE(text.Has(std::string("This host does not allow you to drive the ") + CarName(refused))) << text.All();
    EXPECT_NE(CurrentCarSelect, nullptr) << "the screen stays";
    EXPECT_STRNE(Options.selectedCar, CarName(refused));
    // The selected car closes the screen without a change.
    testutil::PressKey(13);
    ui.Frame();
    ui.Frame();
    const std::string before = Options.selectedCar;
    ASSERT_TRUE(Click(before));
    EXPECT_EQ(CurrentCarSelect, nullptr);
    EXPECT_EQ(Options.selectedCar, before);
}

TEST_F(SetupScreenTest, TheDriversNameStandsBesideTheTitleNotUnderIt) {
    OpenSetup();
    // A name as long as a profile's, and the title as both modes show it.
    SafeCopy(Session.connections[Session.localIndex].playerName, "Maximilian Oberhauser", 24);
    FrameText text;
    ui.Frame();
    // Copies: every search decodes the frame's runs again.
    ASSERT_NE(text.Find("Single Player"), nullptr) << text.All();
    const testutil::TextRun title = *text.Find("Single Player");
    ASSERT_NE(text.Find("Maximilian Oberhauser"), nullptr) << text.All();
    const testutil::TextRun name = *text.Find("Maximilian Oberhauser");
    const bool apart = name.x >= title.right || name.right <= title.x || name.top >= title.bottom ||
                       name.bottom <= title.top;
    EXPECT_TRUE(apart) << "title " << title.x << ".." << title.right << ", name " << name.x << ".." << name.right;
    // The name's row still ends before its button.
    const UiButton* driver = FindButton("Driver");
    ASSERT_NE(driver, nullptr);
    EXPECT_LE(name.right, driver->left);
}

// ---- The turning car and the track map -------------------------------------------------

TEST_F(SetupScreenTest, EveryFrameDrawsTheTurningCarAndTheMapButNotUnderTheOptionsScreen) {
    OpenSetup();
    ASSERT_NE(SetupPreviewCar, nullptr);
    ResetSceneDrawCounts();
    ui.Frame(3);
    EXPECT_EQ(SceneDraws.garageCars, 3);
    EXPECT_EQ(SceneDraws.trackMaps, 3);
    // The options screen covers both; the car is dropped while it is open.
    ShiftKey('O');
    ui.Frame();
    ASSERT_NE(OptionsScreenOpen(), nullptr);
    ResetSceneDrawCounts();
    ui.Frame(2);
    EXPECT_EQ(SceneDraws.garageCars, 0);
    EXPECT_EQ(SceneDraws.trackMaps, 0);
}

// The GL back-end made before the interface comes up (a base is made
// before the fixture's members).
struct GlFirst {
    testutil::GlBackend backend;
};

class DrawnSetupScreen : public GlFirst, public SetupScreenTest {
protected:
    void SetUp() override {
        if (!backend.gl) GTEST_SKIP() << "no offscreen OpenGL";
        SetupScreenTest::SetUp();
    }
    void TearDown() override {
        if (backend.gl) SetupScreenTest::TearDown();
    }
    // The presented frame's pixels in an interface rectangle that pass.
    template <typename Test>
    int Count(float x0, float y0, float x1, float y1, Test test, std::vector<bool>* mask = nullptr) {
        int w = 0, h = 0;
        const uint32_t* pixels = nullptr;
        if (!ReadPresentedFrame(&w, &h, &pixels) || !pixels) return -1;
        const int px0 = int((x0 + 1.0f) * 0.5f * w), px1 = int((x1 + 1.0f) * 0.5f * w);
        const int py0 = int((y0 + 1.0f) * 0.5f * h), py1 = int((y1 + 1.0f) * 0.5f * h);
        int n = 0;
        if (mask) mask->clear();
        for (int y = py0; y < py1; ++y)
            for (int x = px0; x < px1; ++x) {
                const uint32_t p = pixels[y * w + x];
                const bool pass = test(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
                n += pass;
                if (mask) mask->push_back(pass);
            }
        return n;
    }
};

TEST_F(DrawnSetupScreen, TheCarTurnsInItsColoursAndTheTrackMapIsDrawnInGreyFromTheWorld) {
    OpenSetup();
    ASSERT_NE(SetupPreviewCar, nullptr);
    WindowActive = true;
    ui.Frame();
    // The car in its default colour set's red paint, in the preview's
    // rectangle and not outside it.
    auto red = [](int r, int g, int b) { return r > g + 40 && r > b + 40; };
    std::vector<bool> first, later;
    const int shown = Count(0.1f, -0.85f, 1.0f, -0.15f, red, &first);
    EXPECT_GT(shown, 500);
    EXPECT_EQ(Count(-1.0f, -0.85f, 0.1f, -0.15f, red), 0);
    // The map: the path's line in grey 144 in the band from y -0.05 down,
    // its left side at x -0.05.
    auto grey = [](int r, int g, int b) { return std::abs(r - 144) < 6 && std::abs(g - 144) < 6 && std::abs(b - 144) < 6; };
    EXPECT_GT(Count(-0.05f, -0.05f, 0.4f, 0.65f, grey), 200);
    EXPECT_LT(Count(0.5f, -0.05f, 1.0f, 0.65f, grey), 20);
    // Some frames later the car has turned (a quarter of a turn in about a
    // second): its paint lies elsewhere.
    FramesUntil([] { return false; }, 10, 100);
    Count(0.1f, -0.85f, 1.0f, -0.15f, red, &later);
    int moved = 0;
    for (size_t i = 0; i < first.size() && i < later.size(); ++i) moved += first[i] != later[i];
    EXPECT_GT(moved, shown / 10);
}

TEST_F(DrawnSetupScreen, TheCarShowsTheColourSetChosenForIt) {
    OpenSetup();
    // The second colour set of every generated car is blue.
    Options.coloursIndex = 1;
    SetupDropPreviewCar();
    ui.Frame(2);
    ASSERT_NE(SetupPreviewCar, nullptr);
    auto blue = [](int r, int g, int b) { return b > r + 40 && b > g + 30; };
    auto red = [](int r, int g, int b) { return r > g + 40 && r > b + 40; };
    EXPECT_GT(Count(0.1f, -0.85f, 1.0f, -0.15f, blue), 500);
    EXPECT_EQ(Count(0.1f, -0.85f, 1.0f, -0.15f, red), 0);
}

TEST_F(DrawnSetupScreen, TheTrackSelectionDrawsTheConfigurationsOutlineFromItsPath) {
    OpenSetup();
    ASSERT_TRUE(Click("Track"));
    ASSERT_TRUE(FramesUntil([] { return CurrentTrackSelect != nullptr; }, 20));
    ui.Frame(2);
    TrackSelectScreen* s = CurrentTrackSelect;
    const int c = s->selection[1] - 1;  // the selection record's configuration, from 1
    ASSERT_GE(c, 0);
    ASSERT_GT(s->paths[c].nodeCount, 100) << "the generated path file";
    // The outline in the light panel colour, and without the path's nodes
    // no outline: what differs is the ribbon, in the map's area left of the
    // track panels.
    auto light = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    std::vector<bool> with, without;
    const int shown = Count(-1.0f, -0.5f, 0.4f, 0.85f, light, &with);
    const int nodes = s->paths[c].nodeCount;
    s->paths[c].nodeCount = 0;
    ui.Frame();
    Count(-1.0f, -0.5f, 0.4f, 0.85f, light, &without);
    s->paths[c].nodeCount = nodes;
    int ribbon = 0;
    for (size_t i = 0; i < with.size() && i < without.size(); ++i) ribbon += with[i] && !without[i];
    EXPECT_GT(ribbon, 500) << "of " << shown;
}

}  // namespace
