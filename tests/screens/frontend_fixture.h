#pragma once
// The program's front end over the headless interface, in a fresh working
// folder that sees the generated data (but keeps its own replays, grids,
// options and profiles), with the intro as the root screen as the program
// starts it. Tests drive it only with clicks on the screens' own buttons
// and with keys, through the window's queue, and read back what the frames
// drew.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"
#include "devices/controls.h"
#include "platform/clock.h"
#include "platform/window_events.h"
#include "race/gameview.h"
#include "race/session.h"
#include "screens/setupscreen.h"
#include "shell/commands.h"
#include "shell/entryscreen.h"
#include "shell/intro.h"
#include "shell/mainloop.h"
#include "shell/namefiles.h"
#include "shell/process.h"
#include "shell/window.h"
#include "shell/wizard.h"
#include "support/datalinks.h"
#include "support/frametext.h"
#include "support/testutil.h"
#include "world/world.h"

namespace frontfix {

class FrontEnd : public ::testing::Test {
protected:
    void SetUp() override {
        char here[4096];
        home_ = getcwd(here, sizeof here) ? here : ".";
        ASSERT_EQ(chdir(temp_.path().c_str()), 0);
        ASSERT_TRUE(testutil::LinkGeneratedData(testutil::DataRoot()));
        // The replays are the test's own: the generated hot lap is not listed.
        for (const char* own : {"data/spr", "data/mpr"})
            if (std::filesystem::exists(own))
                for (const auto& e : std::filesystem::directory_iterator(own))
                    if (e.is_symlink()) std::filesystem::remove(e.path());
        for (const char* folder : {"data/misc", "data/grids", "data/script", "data/setups", "data/layout"})
            std::filesystem::create_directories(folder);
        ASSERT_TRUE(ui.Ready());
        BuildSinCosTables();
        BuildAxisCurves();
        InitVehicleClasses();
        InitGripTable();
        SetDefaultDriverNames();
        SetDefaultControls();
        ResetCommandState();
        HeadlessProgramRun = false;
        EntryScreenHeadlessFrames = 0;
        RaceLengthByte = 0;
        QualifyingMinutes = WindStrength = 0;
        SelectTrackFromCommandLine(0, 1, 0);
        // The options as a first start has them.
        SetOptionsFileName("cfg.txt");
        SafeCopy(Options.selectedCar, FirstCarModelName(), sizeof Options.selectedCar);
    }
    void TearDown() override {
        // The program closes as it does on exit: every screen ends.
        RequestCloseAllScreens(1);
        for (int i = 0; i < 20 && RootProcess && (CurrentSetup || CurrentGameView); ++i) ui.Frame();
        CloseAllScreens = 0;
        if (RootProcess) {
            Terminate(RootProcess);
            HostRestartState = -1;
            for (int i = 0; i < 5 && RootProcess; ++i) RootProcess = RootProcess->frame(RootProcess);
        }
        HostRestartState = 0;
        RootProcess = nullptr;
        delete CurrentWorld;
        CurrentWorld = nullptr;
        GameMode = 0;
        RaceLengthByte = 0;
        ASSERT_EQ(chdir(home_.c_str()), 0);
    }

    // The program's root screen as start-up makes it.
    void StartProgram() {
        ResetScreenProcesses();
        RootProcess = CreateIntroScreen();
    }
    // Frames (each lasting extraMs beyond the loop's own pacing) until the
    // condition holds; false when it did not within the frames.
    bool FramesUntil(const std::function<bool()>& done, int frames = 2000, uint32_t extraMs = 0) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            if (extraMs) plat::AdvanceTestClock(extraMs);
            ui.Frame();
        }
        return done();
    }
    // A click on the button showing caption (after a frame that drew it);
    // the frame after the click delivers it.
    bool Click(const std::string& caption) {
        if (!testutil::ClickButton(caption)) return false;
        ui.Frame();
        return true;
    }
    // A key with Shift held.
    void ShiftKey(int key) {
        plat::PostWindowEvent(plat::WM_KEYDOWN_MSG, VK_SHIFT);
        testutil::PressKey(key);
        plat::PostWindowEvent(plat::WM_KEYUP_MSG, VK_SHIFT);
    }
    // Escape brings up the in-race menu, whose "end race" ends the race (a
    // replay's leaves it); the owner screen is back.
    void EndRace() {
        testutil::PressKey(27);
        ui.Frame();
        ASSERT_TRUE(testutil::ClickButton("end race")) << testutil::AllButtons();
        ASSERT_TRUE(FramesUntil([] { return CurrentGameView == nullptr; }, 200, 20));
        ui.Frame();
    }
    static bool Shows(const testutil::FrameText& text, const std::string& s) { return text.Has(s); }

    testutil::TempDir temp_;
    std::string home_;
    testutil::HeadlessInterface ui;
};

}  // namespace frontfix
