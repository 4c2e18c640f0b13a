// The garage: personal setups made, edited and written once on leaving (and
// driven with in a race), built-in sets refused, damaged files refused with
// the current set kept, the value rows at both ends of their ranges, the
// symmetric setup, the page tabs a car has and the join wait.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "base/colour.h"
#include "base/datafile.h"
#include "engine/device.h"
#include "race/gameview.h"
#include "race/session.h"
#include "screens/garage.h"
#include "shell/dialogs.h"
#include "shell/namefiles.h"
#include "shell/services.h"
#include "shell/window.h"
#include "garage_fixture.h"
#include "localrace_helper.h"

using testutil::FindButton;

namespace {

constexpr int kRoadCar = 0;     // front-driven, no wings, passenger seats
constexpr int kWingedCar = 15;  // wings, no passenger seats

TEST_F(GarageTest, ASetupMadeAndEditedIsWrittenOnceOnLeavingAndDrivesTheRaceCar) {
    Open(kRoadCar);
    ASSERT_NE(GarageCar(), nullptr);
    ASSERT_TRUE(Click("New setup")) << testutil::AllButtons();
    TypeLine("fast");
    ASSERT_TRUE(FileExists(SetupFile("fast").c_str()));
    EXPECT_EQ(Options.setupIndex, -1);
    EXPECT_STREQ(Options.setupName, "fast");
    EXPECT_EQ(GarageCar()->setup, GarageEditedSetup()) << "the car drives with the edited record";
    GaragePage = 4;
    ui.Frame();
    CarSetup* s = GarageEditedSetup();
    const int before = s->parallelSteer;
    ASSERT_TRUE(ClickValue(&s->parallelSteer, BUTTON_KIND_BYTE_DOWN));
    ASSERT_TRUE(ClickValue(&s->parallelSteer, BUTTON_KIND_BYTE_DOWN, 2));  // ten units
    const int edited = before - 11 < 0 ? 0 : before - 11;
    EXPECT_EQ(s->parallelSteer, edited);
    EXPECT_EQ(Shown("Saved setup"), 0) << "nothing is written while the garage is open";
    testutil::PressKey(VK_ESCAPE);
    ui.Frame(2);
    EXPECT_FALSE(GarageOpen());
    EXPECT_EQ(Shown("Saved setup"), 1);
    CarSetup read{};
    ASSERT_EQ(LoadSetupFile(read, ("data\\setups\\" + code_ + "_fast.set").c_str()), 1);
    EXPECT_EQ(read.parallelSteer, edited);
    // Leaving again without an edit writes nothing.
    AddSub(&root.head, CreateGarage(&root.head, 0));
    ui.Frame(2);
    testutil::PressKey(VK_ESCAPE);
    ui.Frame(2);
    EXPECT_EQ(Shown("Saved setup"), 1);

    // A race takes the setup the garage left selected.
    Car* raceCar = StartLocalRace(&root.head, ui);
    ASSERT_NE(raceCar, nullptr);
    EXPECT_EQ(raceCar->setup->parallelSteer, edited);
    EndLocalRace(ui);
    ui.Frame(2);
}

TEST_F(GarageTest, ABuiltInSetupTakesNoEditAndNothingIsWritten) {
    Options.setupIndex = 0;
    Open(kRoadCar);
    ASSERT_EQ(Options.setupIndex, 0);
    GaragePage = 4;
    ui.Frame();
    CarSetup* s = GarageEditedSetup();
    const CarSetup before = *s;
    ASSERT_TRUE(ClickValue(&s->parallelSteer, BUTTON_KIND_BYTE_DOWN));
    EXPECT_EQ(std::memcmp(&before, s, sizeof before), 0) << "the edit is undone";
    EXPECT_TRUE(MessageDialogUp());
    EXPECT_NE(ShownMessageCount(), 0);
    testutil::PressKey(VK_RETURN);
    ui.Frame();
    testutil::PressKey(VK_ESCAPE);
    ui.Frame(2);
    EXPECT_FALSE(GarageOpen());
    EXPECT_EQ(Shown("Saved setup"), 0);
}

TEST_F(GarageTest, ADamagedSetupOrColourFileIsRefusedAndTheCurrentOneStays) {
    Open(kRoadCar);
    ASSERT_TRUE(Click("New setup"));
    TypeLine("good");
    ASSERT_STREQ(Options.setupName, "good");
    const CarSetup kept = *GarageEditedSetup();
    // A file cut short, and one of another kind.
    ASSERT_TRUE(testutil::WriteBytes(SetupFile("cut"), {'Q', 'X', 'S', 'E', 'T', 'T', 251, 0, 0, 0}));
    ASSERT_TRUE(testutil::WriteBytes(SetupFile("alien"), std::vector<uint8_t>(132, 'Z')));
    RefreshGarageSetupList();
    for (const char* bad : {"cut", "alien"}) {
        ClearShownMessages();
        ui.Frame();
        ASSERT_TRUE(Click(bad)) << bad << "\n" << testutil::AllButtons();
        EXPECT_STREQ(Options.setupName, "good") << bad;
        EXPECT_EQ(std::memcmp(&kept, GarageEditedSetup(), sizeof kept), 0) << bad;
        EXPECT_GT(ShownMessageCount(), 0) << bad << ": the refusal is told";
        if (MessageDialogUp()) testutil::PressKey(VK_RETURN);
        ui.Frame();
    }
    // A colour set cut short.
    ASSERT_TRUE(testutil::WriteBytes(ColourFile("torn"), {'V', 'K', 'R', 'C', 'F', 'G', 251, 0, 't'}));
    RefreshGarageSetupList();
    const int coloursBefore = Options.coloursIndex;
    ClearShownMessages();
    ui.Frame();
    ASSERT_TRUE(Click("torn")) << testutil::AllButtons();
    EXPECT_EQ(Options.coloursIndex, coloursBefore);
    EXPECT_GT(ShownMessageCount(), 0);
}

TEST_F(GarageTest, NewColoursAreMadeFromASkinChosenInTheFileChooser) {
    std::filesystem::create_directories("data/skins");
    Options.localSkinsDds = 0;
    Open(kRoadCar);
    ASSERT_TRUE(testutil::WriteText("data/skins/" + code_ + "_flame.jpg", "x"));
    ASSERT_TRUE(Click("New colours"));
    ASSERT_NE(FindButton("Select Skin"), nullptr) << testutil::AllButtons();
    ASSERT_TRUE(Click(code_ + "_flame"));
    ui.Frame();
    EXPECT_TRUE(FileExists(ColourFile("flame").c_str()));
    EXPECT_EQ(Options.coloursIndex, -1);
    EXPECT_STREQ(Options.coloursName, "flame");
    EXPECT_EQ(GaragePage, 1) << "the Colours page";
    ColourConfig* c = GarageEditedColours();
    EXPECT_STREQ(c->name, "flame");
    EXPECT_EQ(c->first[0].r, 160);
    EXPECT_EQ(GarageCar()->colours, c);
    // The skin button of the Colours page changes the skin of the set in use.
    ASSERT_TRUE(testutil::WriteText("data/skins/" + code_ + "_ice.jpg", "x"));
    ASSERT_TRUE(Click("flame"));
    ASSERT_TRUE(Click(code_ + "_ice"));
    ui.Frame();
    EXPECT_STREQ(c->name, "ice");
    testutil::PressKey(VK_ESCAPE);
    ui.Frame(2);
    EXPECT_EQ(Shown("Saved colours"), 1);
    ColourConfig read{};
    ASSERT_EQ(read.Load(("data\\colours\\" + code_ + "_flame.col").c_str()), 1);
    EXPECT_STREQ(read.name, "ice");
}

TEST_F(GarageTest, ValueRowsStopAtBothEndsOfTheirRanges) {
    Open(kRoadCar);
    ASSERT_TRUE(Click("New setup"));
    TypeLine("ends");
    CarSetup* s = GarageEditedSetup();
    Car* car = GarageCar();
    ASSERT_NE(car, nullptr);
    // Gear ratios: 7.5 (65534) does not step up, 0.5 (0) does not step
    // down, a right click moves by 0.010.
    GaragePage = 5;
    ui.Frame();
    s->gearRatios[0] = 65534;
    ASSERT_TRUE(ClickValue(&s->gearRatios[0], BUTTON_KIND_WORD_UP));
    EXPECT_EQ(s->gearRatios[0], 65534);
    s->finalDrive = 0;
    ASSERT_TRUE(ClickValue(&s->finalDrive, BUTTON_KIND_WORD_DOWN));
    EXPECT_EQ(s->finalDrive, 0);
    s->finalDrive = static_cast<uint16_t>(std::lround((4.0 - 0.5) * 65534 / 7.0));
    ASSERT_TRUE(ClickValue(&s->finalDrive, BUTTON_KIND_WORD_UP, 2));
    EXPECT_NEAR(SetupRatio(s->finalDrive), 4.010f, 0.0006f);
    // Byte rows: at the stored maximum the row stays; ten units never pass
    // the range.
    GaragePage = 4;
    ui.Frame();
    const int lockLimit = car->GetMaxSteerLock();
    struct Case {
        uint8_t* value;
        int start, kind, mouse, expected;
    } cases[] = {
        {&s->parallelSteer, 100, BUTTON_KIND_BYTE_UP, 1, 100},
        {&s->parallelSteer, 95, BUTTON_KIND_BYTE_UP, 2, 100},
        {&s->parallelSteer, 3, BUTTON_KIND_BYTE_DOWN, 2, 0},
        {&s->maxSteeringLock, lockLimit, BUTTON_KIND_BYTE_UP, 1, lockLimit},
        {&s->maxSteeringLock, 12, BUTTON_KIND_BYTE_DOWN, 2, 9},
        {&s->front.toeIn, 18, BUTTON_KIND_BYTE_UP, 1, 18},
    };
    for (const Case& c : cases) {
        *c.value = static_cast<uint8_t>(c.start);
        ui.Frame();
        ASSERT_TRUE(ClickValue(c.value, c.kind, c.mouse)) << c.start;
        EXPECT_EQ(*c.value, c.expected) << c.start;
    }
    // The brake torque (a float row) within the car's range.
    GaragePage = 2;
    ui.Frame();
    float low = 0, high = 0;
    car->GetBrakeTorqueRange(&low, &high);
    s->maxBrakeTorque = std::round(high) - 3.0f;
    ASSERT_TRUE(ClickValue(&s->maxBrakeTorque, BUTTON_KIND_FLOAT_UP, 2));
    EXPECT_FLOAT_EQ(s->maxBrakeTorque, high);
    s->maxBrakeTorque = std::round(low) + 3.0f;
    ASSERT_TRUE(ClickValue(&s->maxBrakeTorque, BUTTON_KIND_FLOAT_DOWN, 2));
    EXPECT_FLOAT_EQ(s->maxBrakeTorque, low);
    // Voluntary added mass: 0..200 on a car over 1,000 kg.
    GaragePage = 0;
    ui.Frame();
    const int massLimit = std::min(200, 10 * static_cast<int>(std::lround(0.02f * car->baseMass)));
    s->addedMass = static_cast<uint8_t>(massLimit - 3);
    ASSERT_TRUE(ClickValue(&s->addedMass, BUTTON_KIND_BYTE_UP, 2));
    EXPECT_EQ(s->addedMass, massLimit);
}

TEST_F(GarageTest, ASymmetricSetupShowsOneControlPerAxleAndKeepsTheSidesEqual) {
    Open(kRoadCar);
    ASSERT_TRUE(Click("New setup"));
    TypeLine("even");
    GaragePage = 6;
    ui.Frame();
    CarSetup* s = GarageEditedSetup();
    ASSERT_TRUE(Click("symmetric"));
    ASSERT_TRUE(s->flags & SETUP_SYMMETRIC);
    EXPECT_EQ(ValueButton(&s->front.camberRight, BUTTON_KIND_BYTE_UP), nullptr);
    EXPECT_EQ(ValueButton(&s->front.pressureRight, BUTTON_KIND_WORD_UP), nullptr);
    ASSERT_TRUE(ClickValue(&s->front.camberLeft, BUTTON_KIND_BYTE_DOWN));
    EXPECT_EQ(s->front.camberRight, s->front.camberLeft);
    ASSERT_TRUE(ClickValue(&s->front.pressureLeft, BUTTON_KIND_WORD_UP));
    EXPECT_EQ(s->front.pressureRight, s->front.pressureLeft);
    // Asymmetric: two of each, and the sides move apart.
    ASSERT_TRUE(Click("asymmetric"));
    EXPECT_NE(ValueButton(&s->front.camberRight, BUTTON_KIND_BYTE_UP), nullptr);
    ASSERT_TRUE(ClickValue(&s->front.camberRight, BUTTON_KIND_BYTE_UP));
    EXPECT_EQ(s->front.camberRight, s->front.camberLeft + 1);
}

TEST_F(GarageTest, TheTabsFollowWhatTheCarHas) {
    const struct {
        int car;
        bool downforce, passengers;
    } cases[] = {{kRoadCar, false, true}, {kWingedCar, true, false}};
    for (const auto& c : cases) {
        GaragePage = 7;
        Open(c.car);
        EXPECT_EQ(FindButton("Downforce") != nullptr, c.downforce) << c.car;
        EXPECT_EQ(FindButton("Passengers") != nullptr, c.passengers) << c.car;
        EXPECT_EQ(GaragePage, c.downforce ? 7 : 0) << "a stored page the car lacks becomes Info";
        // Space drops the car at the origin to settle on its wheels again.
        testutil::PressKey(' ');
        ui.Frame(3);
        ASSERT_NE(GarageCar(), nullptr);
        EXPECT_EQ(GarageCar()->handbrake, 1.0f);
        // A device reset makes the car's model and the preview again.
        const bool hadModel = GarageCar()->model != nullptr;
        ASSERT_EQ(ResetDevice(), 1);
        ui.Frame();
        EXPECT_EQ(GarageCar()->model != nullptr, hadModel);
        testutil::PressKey(VK_ESCAPE);
        ui.Frame(2);
    }
}

TEST_F(GarageTest, AJoinRequestWaitsForTheHostAtMostFiveSeconds) {
    RaceSession race;
    race.Reset();
    CurrentRace = &race;
    PlayerDesc desc{};
    InitLocalPlayerDesc(&desc);
    SafeCopy(desc.name, "Tester", sizeof desc.name);
    ASSERT_NE(race.AddPlayer(desc), nullptr);
    Open(kRoadCar);
    testutil::PressKey(VK_ESCAPE);  // a join request
    ui.Frame();
    EXPECT_TRUE(GarageOpen());
    UiButton* ok = FindButton("OK", BUTTON_KIND_LARGE);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->owner, nullptr) << "passive while waiting";
    testutil::PressKey(VK_ESCAPE);  // ignored while waiting
    ui.Frame();
    EXPECT_TRUE(GarageOpen());
    ProgramTimeMs += 5000;
    ui.Frame();
    ok = FindButton("OK", BUTTON_KIND_LARGE);
    ASSERT_NE(ok, nullptr);
    EXPECT_NE(ok->owner, nullptr) << "the buttons return after 5 s";
    // The host's answer ends the garage.
    testutil::PressKey(VK_ESCAPE);
    ui.Frame();
    GarageOnHostReply();
    ui.Frame(2);
    EXPECT_FALSE(GarageOpen());
    race.FreePlayerObjects();
    CurrentRace = nullptr;
}

}  // namespace
