#pragma once
// The garage over a root screen of the headless interface, in a working
// folder of its own: the generated cars and tracks are linked in, the
// setups and colour sets copied, so that what the garage writes stays here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/fixmath.h"
#include "base/options.h"
#include "base/text.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"
#include "screens/garage.h"
#include "shell/buttons.h"
#include "shell/mainloop.h"
#include "shell/messages.h"
#include "shell/process.h"
#include "support/datalinks.h"
#include "support/frametext.h"
#include "support/rootscreen.h"
#include "support/testutil.h"


class GarageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui.Ready());
        char here[4096];
        home_ = getcwd(here, sizeof here) ? here : ".";
        ASSERT_EQ(chdir(temp_.path().c_str()), 0);
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::create_directories("data/misc", ec);
        ASSERT_TRUE(testutil::LinkGeneratedData(testutil::DataRoot()));
        // The garage writes the setups and colour sets it keeps.
        ASSERT_TRUE(testutil::CopyLinkedFiles("setups"));
        ASSERT_TRUE(testutil::CopyLinkedFiles("colours"));
        BuildSinCosTables();
        BuildAxisCurves();
        InitVehicleClasses();
        InitGripTable();
        root.Install();
        ClearShownMessages();
        GaragePage = 0;
    }
    void TearDown() override {
        if (root.head.child) RemoveSub(&root.head, "test");
        ui.Frame();
        ASSERT_EQ(chdir(home_.c_str()), 0);
    }
    // Opens the garage on the catalogue car of that index.
    void Open(int car) {
        SafeCopy(Options.selectedCar, CarName(car), sizeof Options.selectedCar);
        code_ = GetCarCode(Options.selectedCar);
        AddSub(&root.head, CreateGarage(&root.head, 0));
        ui.Frame(2);
    }
    bool Click(const std::string& caption, int mouseButton = 1) {
        const bool found = testutil::ClickButton(caption, mouseButton);
        ui.Frame();
        return found;
    }
    // The top-most button of a kind that edits that value.
    static UiButton* ValueButton(const void* value, int kind) {
        for (int i = FrameButtonCount() - 1; i >= 0; --i) {
            UiButton* b = FrameButton(i);
            if (b->kind == kind && reinterpret_cast<const void*>(b->value) == value) return b;
        }
        return nullptr;
    }
    bool ClickValue(const void* value, int kind, int mouseButton = 1) {
        UiButton* b = ValueButton(value, kind);
        if (!b) return false;
        testutil::Click(b, mouseButton);
        ui.Frame();
        return true;
    }
    // Types a line into the text dialog that is up and confirms it.
    void TypeLine(const std::string& text) {
        testutil::TypeChars(text);
        testutil::TypeChars("\r");
        ui.Frame(2);
    }
    std::string SetupFile(const std::string& name) const { return "data/setups/" + code_ + "_" + name + ".set"; }
    std::string ColourFile(const std::string& name) const { return "data/colours/" + code_ + "_" + name + ".col"; }
    int Shown(const std::string& text) const {
        int n = 0;
        for (int i = 0; i < ShownMessageCount(); ++i) n += text == ShownMessage(i);
        return n;
    }
    bool GarageOpen() const { return GarageProcess() != nullptr; }

    testutil::HeadlessInterface ui;
    testutil::TempDir temp_;
    std::string home_;
    std::string code_;
    testutil::RootScreen root{};
};
