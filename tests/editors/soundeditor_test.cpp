// The car sound editor as a user meets it: the panel over a car shows its
// sound's rows, typed slider values change what the car's sound plays, and
// engine files load and save through its dialogs; bad files change nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "car/car_fixture.h"
#include "devices/sound.h"
#include "devices/wave.h"
#include "editors/soundeditor.h"
#include "platform/audio_out.h"
#include "race/services.h"
#include "shell/messages.h"
#include "shell/profile.h"
#include "shell/window.h"
#include "support/frametext.h"
#include "support/rootscreen.h"
#include "support/testutil.h"

namespace {

using testutil::FindButton;

// The root screen draws the panel over the car every frame, as the game
// view's display does.
Car* PanelCar = nullptr;
ScreenProcess* PanelFrame(ScreenProcess* p) {
    if (!p->alive) return nullptr;
    SoundEditor::Draw(PanelCar, p);
    RunChildFirst(p);
    return p;
}

class SoundEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui.Ready());
        car.reset(carfx::LoadCar("BNB"));
        ASSERT_NE(car, nullptr);
        PanelCar = car.get();
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        home = here;
        std::filesystem::create_directories(dir.file("data/engine"));
        std::filesystem::copy_file(carfx::DataFile("data/engine/BNB_default.eng"),
                                   dir.file("data/engine/BNB_default.eng"));
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        root.Install();
        root.head.frame = PanelFrame;
        std::memset(Player.cars, 0, sizeof Player.cars);
        SetHudPanelChoice(2);
        ui.Frame(2);
    }
    void TearDown() override {
        if (root.head.child) RemoveSub(&root.head, "test");
        SoundEditor::Draw(nullptr, &root.head);
        PanelCar = nullptr;
        SetHudPanelChoice(0);
        ASSERT_EQ(chdir(home.c_str()), 0);
    }
    bool Click(const std::string& caption, int mouseButton = 1) {
        const bool found = testutil::ClickButton(caption, mouseButton);
        ui.Frame();
        return found;
    }
    // The slider of the row that begins with label.
    static UiButton* Slider(const std::string& label) {
        const UiButton* row = testutil::FindButtonContaining(label);
        if (!row) return nullptr;
        for (int i = 0; i < FrameButtonCount(); ++i) {
            UiButton* b = FrameButton(i);
            if (b->kind == BUTTON_KIND_FLOAT_SLIDER && std::fabs(b->top - row->top) < 0.01f) return b;
        }
        return nullptr;
    }
    // A value typed into a slider (its right click asks for one).
    void Type(const std::string& label, const std::string& value) {
        UiButton* b = Slider(label);
        ASSERT_NE(b, nullptr) << label << "\n" << testutil::AllButtons();
        testutil::Click(b, 2);
        ui.Frame();
        Enter(value);
    }
    void Enter(const std::string& text) {
        testutil::TypeChars(text);
        testutil::PressKey(VK_RETURN);
        ui.Frame(2);
    }
    // The button beside the row that begins with label whose caption is
    // caption.
    static UiButton* Beside(const std::string& label, const std::string& caption) {
        const UiButton* row = testutil::FindButtonContaining(label);
        if (!row) return nullptr;
        for (int i = 0; i < FrameButtonCount(); ++i) {
            UiButton* b = FrameButton(i);
            if (b->owner && std::fabs(b->top - row->top) < 0.01f && testutil::ButtonText(*b) == caption) return b;
        }
        return nullptr;
    }
    void ClickBeside(const std::string& label, const std::string& caption) {
        UiButton* b = Beside(label, caption);
        ASSERT_NE(b, nullptr) << label << " " << caption << "\n" << testutil::AllButtons();
        testutil::Click(b);
        ui.Frame();
    }
    float Value(int index) const { return car->engine.sound.values[index]; }

    testutil::HeadlessInterface ui;
    testutil::RootScreen root{};
    testutil::TempDir dir;
    std::string home;
    std::unique_ptr<Car> car;
};

// The root mean square of the first 10 ms the car's sound plays at full
// throttle, 3000 rpm, from just before a firing, as the headless output device holds them.
double PlayedLevel(Car* car) {
    plat::NullAudioOutput* dev = plat::GetNullAudioOutput();
    StopSound();
    if (!StartSound()) return -1.0;
    SetCarSoundVolume(20.0f);
    car->sound.engineRpm = 3000.0f;
    car->sound.throttle = 1.0f;
    car->sound.cylinders = 4;
    car->sound.distance = 0.0f;  // the listener sits in the car
    car->sound.mutedSounds = car->soundMuted;  // what the car's step hands on
    CarSoundState::Init(&car->sound);
    car->sound.crankPhase = 0.45;  // the first firing comes within the block
    RegisterCarSound(&car->sound);
    FillPhysicsSoundStream(0);
    const int16_t* ring = dev->BufferSamples(SoundStream.buffer, nullptr, nullptr);
    double sum = 0.0;
    for (int i = 0; ring && i < SOUND_STREAM_BLOCK; ++i) sum += double(ring[i]) * ring[i];
    UnregisterCarSound(&car->sound);
    StopSound();
    return std::sqrt(sum / SOUND_STREAM_BLOCK);
}

}  // namespace

TEST_F(SoundEditorTest, SlidersChangeTheSoundHeardAndSaveAndUndoWaitForAChange) {
    for (const char* shown : {"DEFAULT", "load", "PACK", "X", "Exhaust pulse tone 2.00", "Tone variation 0.50",
                              "Gear whine recorded @ 6000 rpm", "Skid volume 0.9"})
        EXPECT_NE(testutil::FindButtonContaining(shown), nullptr) << shown << "\n" << testutil::AllButtons();
    ASSERT_NE(FindButton("save"), nullptr);
    EXPECT_EQ(FindButton("save")->owner, nullptr) << "nothing changed yet";
    EXPECT_EQ(FindButton("undo")->owner, nullptr);
    EXPECT_EQ(testutil::FindButtonContaining("Turbo recorded"), nullptr) << "no turbo";

    // The recording speeds keep to their steps.
    car->engine.flags |= ENGINE_TURBO;
    ui.Frame();
    const struct {
        const char* label;
        const char* typed;
        int index;
        float stored;
    } kSteps[] = {{"Turbo recorded", "77400", SND_TURBO_RECORDED_RPM, 75000.0f},
                  {"Turbo recorded", "77600", SND_TURBO_RECORDED_RPM, 80000.0f},
                  {"Gear whine recorded", "1240", SND_GEAR_WHINE_RECORDED_RPM, 1000.0f}};
    for (const auto& s : kSteps) {
        Type(s.label, s.typed);
        EXPECT_EQ(Value(s.index), s.stored) << s.typed;
    }
    EXPECT_EQ(car->soundEdited, 1);
    EXPECT_NE(FindButton("save")->owner, nullptr);

    // A louder exhaust and a lower pipe are heard.
    const double before = PlayedLevel(car.get());
    ASSERT_GT(before, 100.0);
    Type("Exhaust volume", "2.7");
    EXPECT_FLOAT_EQ(Value(SND_EXHAUST_VOLUME), 2.7f);
    EXPECT_NEAR(PlayedLevel(car.get()) / before, 3.0, 0.05);

    // Undo reads the engine file again.
    ASSERT_TRUE(Click("undo"));
    EXPECT_EQ(Value(SND_EXHAUST_VOLUME), 0.9f);
    EXPECT_EQ(Value(SND_TURBO_RECORDED_RPM), 150000.0f);
    EXPECT_EQ(car->soundEdited, 0);
    EXPECT_EQ(FindButton("save")->owner, nullptr);
    EXPECT_NEAR(PlayedLevel(car.get()), before, 1.0);

    ASSERT_TRUE(Click("X"));
    EXPECT_EQ(HudPanelChoice(), 0);
}

TEST_F(SoundEditorTest, SoloTwiceHearsEverySoundAgainAndOffSilencesTheExhaust) {
    const double all = PlayedLevel(car.get());
    ClickBeside("Exhaust pulse tone", "\x95");
    EXPECT_EQ(SoundEditor::HeardMask(car.get()), 1u << ENGINE_SOUND_PULSE);
    EXPECT_NE(Beside("Skid volume", "off"), nullptr) << testutil::AllButtons();
    EXPECT_NEAR(PlayedLevel(car.get()), all, 1.0) << "the exhaust alone is what plays without a skid";
    ClickBeside("Exhaust pulse tone", "\x95");
    EXPECT_EQ(SoundEditor::HeardMask(car.get()), ENGINE_SOUNDS_ALL);

    ClickBeside("Exhaust pulse tone", "on");
    EXPECT_EQ(SoundEditor::HeardMask(car.get()), ENGINE_SOUNDS_ALL & ~1u);
    EXPECT_NE(Beside("Exhaust pulse tone", "off"), nullptr);
    EXPECT_LT(PlayedLevel(car.get()), 1.0);
    ClickBeside("Exhaust pulse tone", "off");
    EXPECT_EQ(SoundEditor::HeardMask(car.get()), ENGINE_SOUNDS_ALL);
}

TEST_F(SoundEditorTest, ASavedSoundReadsBackValueForValueAndLoadsByItsName) {
    Type("Exhaust pipe tone", "27");
    Type("Header MIX", "0.37");
    ASSERT_TRUE(Click("save"));
    ASSERT_NE(testutil::FindButtonContaining("Enter name of engine to SAVE"), nullptr) << testutil::AllButtons();
    Enter("deep");  // after the fixed "BNB_"
    EXPECT_STREQ(car->engine.sound.name, "BNB_deep");
    EXPECT_STREQ(Player.cars[FindCarByCode("BNB")].engineName, "BNB_deep");
    EXPECT_EQ(car->soundEdited, 0);
    EXPECT_NE(FindButton("BNB_deep"), nullptr) << "the name button";

    CarEngine params, read;
    CarEngine::Init(&params);
    CarEngine::Init(&read);
    ASSERT_EQ(ReadEngineFile(&params, "data\\engine\\BNB_deep.eng", nullptr, &read), 1);
    for (int i = 0; i < ENGINE_SOUND_VALUE_COUNT; ++i) EXPECT_EQ(read.sound.values[i], Value(i)) << i;
    EXPECT_EQ(read.sound.values[SND_EXHAUST_PIPE_TONE], 27.0f);
    CarEngine::FreeWaves(&read, true);

    // The default loads by its dialog and clears the name; the saved one
    // comes back with its values.
    ASSERT_TRUE(Click("load"));
    ASSERT_NE(testutil::FindButtonContaining("Enter name of engine to LOAD"), nullptr);
    for (int i = 0; i < 4; ++i) testutil::PressKey(VK_BACK);  // "deep" goes, "BNB_" stays
    Enter("DEFAULT");
    EXPECT_EQ(Value(SND_EXHAUST_PIPE_TONE), 40.0f) << testutil::AllButtons();
    EXPECT_STREQ(car->engine.sound.name, "");
    EXPECT_STREQ(Player.cars[FindCarByCode("BNB")].engineName, "");
    EXPECT_NE(FindButton("DEFAULT"), nullptr);
    ASSERT_TRUE(SoundEditor::Load(car.get(), "BNB_deep", nullptr));
    EXPECT_EQ(Value(SND_EXHAUST_PIPE_TONE), 27.0f);
    EXPECT_FLOAT_EQ(Value(SND_HEADER_MIX), 0.37f);
    // Undo goes back to the named file, not the default.
    Type("Exhaust pipe tone", "33");
    SoundEditor::Undo(car.get());
    EXPECT_EQ(Value(SND_EXHAUST_PIPE_TONE), 27.0f);

    // The next car the player drives of this model sounds the same (the
    // rest of the data seen from here).
    for (const auto& entry : std::filesystem::directory_iterator(std::string(testutil::DataRoot()) + "/data"))
        if (entry.path().filename() != "engine")
            std::filesystem::create_directory_symlink(entry.path(), "data/" + entry.path().filename().string());
    carfx::RaceSlots race;
    PlayerSlot& slot = race->players[0];
    std::snprintf(slot.carInfo.carName, sizeof slot.carInfo.carName, "BNB");
    slot.desc.kind = PLAYER_LOCAL;
    race->playerCount = 1;
    ASSERT_TRUE(CreatePlayerCar(&slot));
    std::unique_ptr<Car> next(slot.car);
    slot.car = nullptr;
    EXPECT_STREQ(next->engine.sound.name, "BNB_deep");
    EXPECT_EQ(next->engine.sound.values[SND_EXHAUST_PIPE_TONE], 27.0f);
}

TEST_F(SoundEditorTest, BadFilesAndFailedSavesChangeNothing) {
    // A value beyond its range, a file cut short, a file of another kind.
    CarEngine loud = car->engine;
    std::memset(loud.sound.waves, 0, sizeof loud.sound.waves);  // the car keeps its own
    loud.sound.values[SND_EXHAUST_VOLUME] = 9.0f;
    ASSERT_EQ(WriteEngineFile(&loud, "data\\engine\\BNB_bad.eng", nullptr), 1);
    std::vector<uint8_t> whole = testutil::ReadBytes("data/engine/BNB_bad.eng");
    ASSERT_GT(whole.size(), 60u);
    whole.resize(whole.size() - 9);
    ASSERT_TRUE(testutil::WriteBytes("data/engine/BNB_short.eng", whole));
    ASSERT_TRUE(testutil::WriteText("data/engine/BNB_text.eng", "not an engine file at all"));
    Type("Exhaust pipe tone", "31");
    const CarEngineSound before = car->engine.sound;
    ClearShownMessages();
    EXPECT_FALSE(SoundEditor::Load(car.get(), "BNB_bad", nullptr));
    EXPECT_NE(std::string(LastShownMessage()).find("out of range (Exhaust volume)"), std::string::npos)
        << LastShownMessage();
    for (const char* name : {"BNB_bad", "BNB_short", "BNB_text", "BNB_missing", ""}) {
        ClearShownMessages();
        EXPECT_FALSE(SoundEditor::Load(car.get(), name, &root.head)) << name;
        if (name[0]) {
            EXPECT_TRUE(root.head.child || ShownMessageCount() > 0) << name << ": the user is told";
        }
        if (root.head.child) RemoveSub(&root.head, "test");
        EXPECT_EQ(std::memcmp(&before, &car->engine.sound, sizeof before), 0) << name;
        EXPECT_EQ(car->soundEdited, 1) << name;
    }

    // A save that cannot be written keeps the old file.
    const std::vector<uint8_t> old = testutil::ReadBytes("data/engine/BNB_default.eng");
    std::filesystem::permissions("data/engine", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool saved = SoundEditor::Save(car.get(), "BNB_default", nullptr);
    std::filesystem::permissions("data/engine", std::filesystem::perms::owner_all);
    if (geteuid() != 0) {
        EXPECT_FALSE(saved);
    }
    if (!saved) {
        EXPECT_EQ(testutil::ReadBytes("data/engine/BNB_default.eng"), old);
        EXPECT_EQ(car->soundEdited, 1);
    }
}

TEST_F(SoundEditorTest, APackGivesEveryModelWithAFileItsSound) {
    ASSERT_EQ(WriteEngineFile(&car->engine, "data\\engine\\BNB_rally.eng", nullptr), 1);
    EXPECT_EQ(SoundEditor::LoadPack(car.get(), "rally", nullptr), 1);
    EXPECT_STREQ(Player.cars[FindCarByCode("BNB")].engineName, "BNB_rally");
    EXPECT_STREQ(car->engine.sound.name, "BNB_rally");
    EXPECT_EQ(SoundEditor::LoadPack(car.get(), "none", nullptr), 0);
    EXPECT_STREQ(Player.cars[FindCarByCode("BNB")].engineName, "BNB_rally");
    EXPECT_EQ(SoundEditor::LoadPack(car.get(), "DEFAULT", nullptr), 1) << "only this folder's default file";
    EXPECT_STREQ(Player.cars[FindCarByCode("BNB")].engineName, "");
    EXPECT_STREQ(car->engine.sound.name, "");
}

TEST_F(SoundEditorTest, AWaveImportedIntoASlotExportsSampleForSample) {
    // A pulse of 300 samples with both signs, and one past the pulse
    // slot's limit of 4096.
    std::vector<int16_t> pulse(300);
    for (int i = 0; i < 300; ++i) pulse[i] = int16_t((i % 7) * 900 - 2500 - i);
    ASSERT_TRUE(SaveWaveFile("data\\engine\\thump.wav", pulse.data(), 300, 44100));
    std::vector<int16_t> longer(5000, 100);
    ASSERT_TRUE(SaveWaveFile("data\\engine\\long.wav", longer.data(), 5000, 44100));

    ClickBeside("Off power tone", "L");  // the row below the exhaust pulse's first
    ASSERT_NE(testutil::FindButtonContaining("Exhaust pulse (max 8 KB)"), nullptr) << testutil::AllButtons();
    Enter("thump");
    const WaveBlock& slot = car->engine.sound.waves[0];
    ASSERT_EQ(slot.count, 300);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(slot.samples[i], float(pulse[i])) << i;
    EXPECT_EQ(car->soundEdited, 1);
    EXPECT_NE(FindButton("save")->owner, nullptr);

    EXPECT_FALSE(SoundEditor::ImportWave(car.get(), 0, "long", nullptr));
    EXPECT_EQ(slot.count, 300) << "a wave over the limit changes nothing";

    ClickBeside("Off power tone", "S");
    ASSERT_NE(testutil::FindButtonContaining("Enter name of wave to save"), nullptr) << testutil::AllButtons();
    Enter("copy");
    WaveSamples back{};
    ASSERT_EQ(LoadWaveFile("data\\engine\\copy.wav", 4096, false, &back), nullptr);
    ASSERT_EQ(back.count, 300);
    EXPECT_EQ(std::memcmp(back.samples, pulse.data(), 600), 0);
    FreeWaveSamples(&back);
}
