// The options tabs by their buttons: each row writes the options block and
// takes effect as it should, the rows' edge cases, and the values changed on
// the tabs back from the options file after a restart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/music.h"
#include "devices/sound.h"
#include "devices/wave.h"
#include "engine/device.h"
#include "platform/audio_out.h"
#include "platform/gfx_device.h"
#include "race/gameview.h"
#include "screens/services.h"
#include "shell/dialogs.h"
#include "shell/display.h"
#include "shell/helpscreen.h"
#include "shell/messages.h"
#include "shell/namefiles.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "net/skindownload.h"
#include "options_fixture.h"
#include "support/testutil.h"
#include "screens/options_tabs.h"

using testutil::FindButton;
using testutil::FindButtonContaining;

namespace {

// The null device behind a counter of opened devices and made buffers.
class CountingAudio final : public plat::AudioOutput {
public:
    plat::NullAudioOutput inner;
    int opens = 0, creates = 0;
    int ListDevices(plat::AudioDeviceInfo* out, int max) override { return inner.ListDevices(out, max); }
    bool Open(const uint8_t* id) override {
        ++opens;
        return inner.Open(id);
    }
    void Close() override { inner.Close(); }
    bool IsOpen() const override { return inner.IsOpen(); }
    int CreateBuffer(const plat::AudioBufferDesc& d) override {
        ++creates;
        return inner.CreateBuffer(d);
    }
    void ReleaseBuffer(int b) override { inner.ReleaseBuffer(b); }
    bool Write(int b, int f, const int16_t* s, int n) override { return inner.Write(b, f, s, n); }
    bool Play(int b, bool loop) override { return inner.Play(b, loop); }
    bool Stop(int b) override { return inner.Stop(b); }
    bool IsPlaying(int b) override { return inner.IsPlaying(b); }
    bool GetPlayFrame(int b, int* f) override { return inner.GetPlayFrame(b, f); }
    bool SetPlayFrame(int b, int f) override { return inner.SetPlayFrame(b, f); }
    bool SetGain(int b, float g) override { return inner.SetGain(b, g); }
};

class OptionTabs : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        ClearShownMessages();
    }
    void TearDown() override {
        OptionsTest::TearDown();
        if (SoundState.soundOn) StopSound();
        plat::SetAudioOutput(nullptr);
        GameMode = 0;
    }
    // Clicks the button of a kind that edits that value (the last added).
    bool ClickValue(const void* value, int kind, int mouseButton = 1) {
        for (int i = FrameButtonCount() - 1; i >= 0; --i) {
            UiButton* b = FrameButton(i);
            if (b->kind == kind && reinterpret_cast<const void*>(b->value) == value) {
                testutil::Click(b, mouseButton);
                ui.Frame();
                return true;
            }
        }
        return false;
    }
    void TypeLine(const std::string& text) {
        testutil::TypeChars(text + "\r");
        ui.Frame(2);
    }
    CountingAudio audio;  // outlives the sound output that uses it
};

// ---- Audio ----------------------------------------------------------------------------

TEST_F(OptionTabs, AudioDevicesAreListedAndAChoiceRestartsTheSoundOnce) {
    audio.inner.deviceCount = 3;
    plat::SetAudioOutput(&audio);
    ASSERT_TRUE(StartSound());
    Open(OPTIONS_TAB_AUDIO);
    ASSERT_NE(FindButton("Output 3"), nullptr) << testutil::AllButtons();
    EXPECT_EQ(FindButton("Primary Sound Driver")->textColour, &InterfaceColours.textSelected);
    EXPECT_NE(FindButton("Sound (SHIFT + N) : On"), nullptr);
    const int opens = audio.opens;
    ASSERT_TRUE(Click("Primary Sound Driver"));  // the one in use
    EXPECT_EQ(audio.opens, opens);
    ASSERT_TRUE(Click("Output 2"));
    EXPECT_EQ(audio.opens, opens + 1);
    EXPECT_EQ(std::memcmp(SpeakerGuid, &Options.speakerGuid, 16), 0);
    EXPECT_EQ(FindButton("Output 2")->textColour, &InterfaceColours.textSelected);
}

TEST_F(OptionTabs, FailedOrEmptyDeviceListsLeaveTheirRowsAndTheStatusBelowTheSliders) {
    plat::SetAudioOutput(&audio);
    struct Case {
        int devices, fail;
        const char* message;
        int rows;
    } cases[] = {{0, 0, nullptr, 0}, {2, 1, "Could not enumerate audio devices (1)", 0},
                 {2, 2, "Could not enumerate audio devices (2)", 2}};
    for (const Case& c : cases) {
        audio.inner.deviceCount = c.devices;
        audio.inner.failList = c.fail;
        ClearShownMessages();
        Open(OPTIONS_TAB_AUDIO);
        int rows = 0;
        for (int i = 0; i < FrameButtonCount(); ++i)
            rows += FrameButton(i)->kind == BUTTON_KIND_ROW && FrameButton(i)->left == 0.2f &&
                    FrameButton(i)->right == 0.8f;
        EXPECT_EQ(rows, c.rows) << c.devices << c.fail;
        if (c.message) EXPECT_STREQ(LastShownMessage(), c.message);
        const UiButton* status = FindButtonContaining("Sound (SHIFT + N)");
        ASSERT_NE(status, nullptr);
        EXPECT_NEAR(status->top, -0.75f + 0.05f * 7, 1e-5f) << "one empty row below the six sliders";
        ASSERT_TRUE(Click("OK"));
        ui.Frame();
    }
}

TEST_F(OptionTabs, InterfaceVolumeChangesRebuildTheSoundsOnceEightFramesAfterTheLast) {
    namespace fs = std::filesystem;
    fs::create_directories("data/sound");
    const int16_t click[64] = {1000, -1000};
    for (int i = 0; i < UI_SOUND_COUNT; ++i)
        ASSERT_TRUE(SaveWaveFile((std::string("data\\sound\\") + UISoundName(i) + ".wav").c_str(), click, 64, 22050));
    plat::SetAudioOutput(&audio);
    ASSERT_TRUE(StartSound());
    Open(OPTIONS_TAB_AUDIO);
    const int made = audio.creates;
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(ClickValue(&Options.beeps, BUTTON_KIND_FLOAT_UP));
        ui.Frame(2);  // within eight frames of the last
    }
    EXPECT_NEAR(Options.beeps, 10.3f, 1e-4f);
    EXPECT_EQ(audio.creates, made);
    ui.Frame(8);
    EXPECT_EQ(audio.creates, made + UI_SOUND_COUNT);
    ui.Frame(10);
    EXPECT_EQ(audio.creates, made + UI_SOUND_COUNT);
    fs::remove_all("data/sound");
}

TEST_F(OptionTabs, TheRadioChannelsFromTheSecondOnAreButtons) {
    Radio.channelCount = 1;
    Open(OPTIONS_TAB_AUDIO);
    const UiButton* label = FindButton("In-game music");
    ASSERT_NE(label, nullptr);
    int below = 0;
    for (int i = 0; i < FrameButtonCount(); ++i)
        below += FrameButton(i)->owner && FrameButton(i)->top > label->top && FrameButton(i)->left == -0.25f;
    EXPECT_EQ(below, 0);
    Radio.channelCount = 3;
    SafeCopy(Radio.channels[1].name, "Rock", RADIO_NAME_BYTES);
    SafeCopy(Radio.channels[2].name, "Jazz", RADIO_NAME_BYTES);
    ui.Frame();
    ASSERT_TRUE(Click("Jazz"));
    EXPECT_EQ(Options.musicChannel, 2);
    EXPECT_EQ(Radio.wantedChannel, 2);
    Radio.channelCount = 1;
}

// ---- Screen ----------------------------------------------------------------------------

TEST_F(OptionTabs, TheDepthFilterAndCtrlChangeTheModeList) {
    Open(OPTIONS_TAB_SCREEN);
    auto labels = [] {
        std::vector<std::string> out;
        for (int i = 0; i < FrameButtonCount(); ++i) {
            const UiButton* b = FrameButton(i);
            if (b->kind == BUTTON_KIND_ROW_LABEL && b->left == -0.65f && b->right == -0.35f)
                out.push_back(testutil::ButtonText(*b));
        }
        return out;
    };
    EXPECT_EQ(labels().size(), 12u) << "six sizes in 16 and in 32 bits";
    ASSERT_TRUE(Click("16 bit"));
    const std::vector<std::string> sixteen = labels();
    ASSERT_EQ(sixteen.size(), 6u);
    for (const std::string& l : sixteen) EXPECT_NE(l.find("16 bit"), std::string::npos) << l;
    EXPECT_EQ(Options.showModes, 1);
    CtrlDown = 1;
    ui.Frame();
    CtrlDown = 0;
    for (const std::string& l : labels()) EXPECT_NE(l.find("- 565"), std::string::npos) << l;
}

TEST_F(OptionTabs, AModeClickGoesFullScreenAndAModeTheDisplayRefusesGoesBack) {
    Open(OPTIONS_TAB_SCREEN);
    ASSERT_TRUE(Click("32 bit"));
    // Shift+F9 cannot be assigned from a window.
    ASSERT_TRUE(Click("assign"));
    EXPECT_STREQ(LastShownMessage(), "You must first select a full screen mode");
    testutil::PressKey(VK_RETURN);
    ui.Frame();
    // The last refresh button of the list: 1920 x 1080 in 32 bits.
    UiButton* last = nullptr;
    for (int i = 0; i < FrameButtonCount(); ++i)
        if (FrameButton(i)->kind == BUTTON_KIND_NUMBER_BUTTON && FrameButton(i)->left >= -0.35f) last = FrameButton(i);
    ASSERT_NE(last, nullptr);
    const int mode = static_cast<int>(last->value2) - 1;
    plat::DefaultHeadlessGraphics().RefuseFullscreenSize(1920, 1080);
    testutil::Click(last);
    ui.Frame(2);
    EXPECT_EQ(Options.startWindowed, 1) << "back to the window";
    EXPECT_STREQ(LastShownMessage(), "The display can't show that mode");
    EXPECT_FALSE(AdapterTable.deviceError);
    plat::DefaultHeadlessGraphics().RefuseFullscreenSize(0, 0);
    testutil::Click(last);
    ui.Frame(2);
    EXPECT_EQ(Options.startWindowed, 0);
    EXPECT_EQ(DisplayModeIndex, mode);
    EXPECT_EQ(Options.screenInfo[2], 1920);
    // In full screen the mode can be given to Shift+F9.
    ASSERT_TRUE(Click("assign"));
    ASSERT_TRUE(Click("yes"));
    EXPECT_EQ(KeyModeIndex[0], mode);
    EXPECT_EQ(Options.shiftF9[3], 1080);
    ASSERT_TRUE(Click("assign"));
    EXPECT_STREQ(LastShownMessage(), "SHIFT + F9 is already assigned to selected mode");
    testutil::PressKey(VK_RETURN);
    ui.Frame();
    GoWindowed();
}

// ---- Graphics ---------------------------------------------------------------------------

TEST_F(OptionTabs, GraphicsRowsStoreTheirValuesAndTheZBufferResetsOnlyForAnotherDepth) {
    Open(OPTIONS_TAB_GRAPHICS);
    // Trees, flags and rubber list their values backwards.
    const UiButton* trees = FindButton("Draw trees :");
    ASSERT_NE(trees, nullptr);
    std::vector<UiButton*> row;
    for (int i = 0; i < FrameButtonCount(); ++i)
        if (FrameButton(i)->kind == BUTTON_KIND_OPTION && FrameButton(i)->top == trees->top) row.push_back(FrameButton(i));
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(testutil::ButtonText(*row[0]), "off");
    testutil::Click(row[0]);
    ui.Frame();
    EXPECT_EQ(Options.noTrees, 2);
    testutil::Click(row[2]);
    ui.Frame();
    EXPECT_EQ(Options.noTrees, 0);
    // One adapter: its name as a label, no choice.
    EXPECT_NE(FindButton("Headless adapter 0"), nullptr);
    EXPECT_EQ(FindButton("Headless adapter 0")->owner, nullptr);
    // The z-buffer: the depth in use stores without a reset; 15 bits is not
    // usable here and takes no click.
    plat::HeadlessGraphics& g = plat::DefaultHeadlessGraphics();
    const int resets = g.Resets();
    const int current = AdapterTable.depthChoice;
    const char* names[4] = {"15", "16", "24", "32"};
    ASSERT_TRUE(Click(names[current]));
    EXPECT_EQ(Options.zbdSelect, current);
    EXPECT_EQ(g.Resets(), resets);
    EXPECT_EQ(FindButton("15")->owner, nullptr);
    const int other = current == 3 ? 2 : 3;
    ASSERT_TRUE(Click(names[other]));
    EXPECT_EQ(Options.zbdSelect, other);
    EXPECT_EQ(AdapterTable.depthChoice, other);
    EXPECT_GT(g.Resets(), resets);
}

// ---- Display and interface ------------------------------------------------------------------

TEST_F(OptionTabs, TheInterfaceCentreAndScaleTakeTypedValuesWithinTheirRanges) {
    Open(OPTIONS_TAB_DISPLAY);
    ASSERT_TRUE(Click("Interface"));
    ui.Frame();
    struct Case {
        const char* typed;
        float expected;
        bool refused;
    } cases[] = {{"0.123", 0.12f, false}, {"0.5", 0.5f, false}, {"-0.5", -0.5f, false}, {"0.6", -0.5f, true}};
    for (const Case& c : cases) {
        ClearShownMessages();
        UiButton* x = nullptr;
        for (int i = 0; i < FrameButtonCount(); ++i)
            if (FrameButton(i)->kind == BUTTON_KIND_FLOAT_BUTTON && FrameButton(i)->value2 == 0) x = FrameButton(i);
        ASSERT_NE(x, nullptr) << testutil::AllButtons();
        testutil::Click(x);
        ui.Frame();
        TypeLine(c.typed);
        EXPECT_FLOAT_EQ(Options.screenCx, c.expected) << c.typed;
        if (c.refused) {
            EXPECT_STREQ(LastShownMessage(), "Value must be between -0.5 and 0.5");
            testutil::PressKey(VK_RETURN);
            ui.Frame();
        }
    }
    // "reset" of the scale sets both axes.
    Options.screenXmul = 0.7f;
    Options.screenYmul = 0.8f;
    ui.Frame();
    std::vector<UiButton*> resets;
    for (int i = 0; i < FrameButtonCount(); ++i)
        if (testutil::ButtonText(*FrameButton(i)) == "reset") resets.push_back(FrameButton(i));
    ASSERT_EQ(resets.size(), 2u);
    testutil::Click(resets[1]);
    ui.Frame();
    EXPECT_EQ(Options.screenXmul, 1.0f);
    EXPECT_EQ(Options.screenYmul, 1.0f);
    // The own car's colour reaches the small map's word at once.
    InterfaceColours.ownCar = Colour{10, 20, 30, 0};
    UpdateInterfaceColourWords();
    const uint32_t before = SmallMapCarWords[3];
    for (int i = 0; i < FrameButtonCount(); ++i) {
        UiButton* b = FrameButton(i);
        if (b->kind == BUTTON_KIND_COLOUR_SLIDER && b->value == reinterpret_cast<intptr_t>(&InterfaceColours.ownCar.r)) {
            const float y = (b->top + b->bottom) / 2;
            testutil::Drag((b->left + b->right) / 2, y, b->right - 0.001f, y);
            break;
        }
    }
    ui.Frame();
    EXPECT_NE(SmallMapCarWords[3], before);
    EXPECT_EQ(SmallMapCarWords[3], ColourArgb(InterfaceColours.ownCar));
}

// ---- Game ----------------------------------------------------------------------------------

TEST_F(OptionTabs, AnEmptyDriverNameResetsItAndTheFilesAreWrittenOnClosing) {
    std::filesystem::create_directories("data/misc");
    SetDefaultDriverNames();
    SafeCopy(AIDriverNames[4].name, "Vera Kalt", sizeof AIDriverNames[4].name);
    Open(OPTIONS_TAB_GAME);
    ASSERT_TRUE(Click("Vera Kalt")) << testutil::AllButtons();
    testutil::TypeChars(std::string(9, '\b') + "\r");
    ui.Frame(2);
    EXPECT_STREQ(AIDriverNames[4].name, "AI 5");
    EXPECT_EQ(std::strncmp(AIDriverNames[4].plate, "AI 5", 4), 0);
    ASSERT_TRUE(Click("man"));  // the last driver's kind
    EXPECT_EQ(AIDriverNames[31].flag, 1);
    ASSERT_TRUE(Click("OK"));
    ui.Frame();
    EXPECT_TRUE(std::filesystem::exists("data/misc/drv.nam"));
    EXPECT_TRUE(std::filesystem::exists("data/misc/fkeys.msg"));
}

// ---- Misc ----------------------------------------------------------------------------------

TEST_F(OptionTabs, MiscCountersStopAtTheirEndsAndSkinOptionsPurgeTheQueue) {
    Open(OPTIONS_TAB_MISC);
    struct Case {
        int start;
        int arrow;  // 0 down, 1 up
        int expected;
    } cases[] = {{500, 1, 500}, {20, 0, 20}, {100, 1, 120}, {77, 1, 77}};
    Options.gameLimitFps = 1;
    for (const Case& c : cases) {
        Options.maxFps = c.start;
        ui.Frame();
        const UiButton* label = FindButton("Maximum frame rate :");
        ASSERT_NE(label, nullptr);
        UiButton* arrow = nullptr;
        for (int i = 0; i < FrameButtonCount(); ++i)
            if (FrameButton(i)->top == label->top && FrameButton(i)->value == c.arrow && FrameButton(i)->owner)
                arrow = FrameButton(i);
        ASSERT_NE(arrow, nullptr) << c.start;
        testutil::Click(arrow);
        ui.Frame();
        EXPECT_EQ(Options.maxFps, c.expected) << c.start;
    }
    // Vertical sync in full screen: the limit rows are fixed "[no]" and the
    // frame rate has no arrows.
    Options.verticalSync = 1;
    Options.startWindowed = 0;
    ui.Frame();
    const UiButton* limitRow = FindButton("Limit in-game frame rate :");
    ASSERT_NE(limitRow, nullptr);
    for (int i = 0; i < FrameButtonCount(); ++i) {
        const UiButton* b = FrameButton(i);
        const bool sameRow = b->top == limitRow->top || b->top == FindButton("Maximum frame rate :")->top;
        if (sameRow && b != limitRow) EXPECT_EQ(b->owner, nullptr) << testutil::ButtonText(*b);
    }
    Options.startWindowed = 1;
    Options.verticalSync = 0;
    // Car skins off: their queued downloads go, the helmets' stay.
    ClearSkinDownloads();
    QueueSkinDownload("POR", "red", "x", 0);
    QueueSkinDownload("HEL", "blue", "y", 0);
    QueueSkinDownload("BKG", "green", "z", 0);
    Options.autoGetSkins = 1;
    ui.Frame();
    UiButton* off = RowButton("Car skins download :", "off");
    ASSERT_NE(off, nullptr);
    testutil::Click(off);
    ui.Frame();
    EXPECT_EQ(Options.autoGetSkins, 0);
    SkinDownloadInfo queued[4];
    ASSERT_EQ(ListSkinDownloads(queued, 4), 1);
    EXPECT_STREQ(queued[0].carCode, "HEL");
    // "1024" shows the information screen first; the queue waits for it.
    QueueSkinDownload("POR", "red", "x", 0);
    UiButton* big = RowButton("Car skins download :", "1024");
    ASSERT_NE(big, nullptr);
    testutil::Click(big);
    ASSERT_NE(CurrentHelpScreen, nullptr);
    EXPECT_STREQ(CurrentHelpScreen->title, Tx(TX_3g_highresd));
    ui.Frame(2);
    EXPECT_EQ(ListSkinDownloads(queued, 4), 2) << "not purged before the screen closes";
    testutil::PressKey(VK_ESCAPE);
    ui.Frame(2);
    EXPECT_EQ(CurrentHelpScreen, nullptr);
    EXPECT_EQ(ListSkinDownloads(queued, 4), 1);
    ClearSkinDownloads();
}

// ---- Help -----------------------------------------------------------------------------------

// The generated help file in this test's own data folder, gone with it.
class OptionHelp : public OptionTabs {
protected:
    void SetUp() override {
        OptionTabs::SetUp();
        std::filesystem::create_directories("data/language");
        std::filesystem::copy_file(std::string(testutil::DataRoot()) + "/data/language/help_English.txt", kFile,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override {
        OptionTabs::TearDown();
        std::filesystem::remove(kFile);
    }
    // The help button of topic on the tab, clicked: the help screen opens
    // over the tab with the topic's text and goes with Escape.
    void ExpectHelp(int topic, const std::string& opening) {
        UiButton* help = nullptr;
        for (int i = 0; i < FrameButtonCount(); ++i)
            if (FrameButton(i)->kind == BUTTON_KIND_HELP && FrameButton(i)->value2 == topic) help = FrameButton(i);
        ASSERT_NE(help, nullptr) << "topic " << topic << "\n" << testutil::AllButtons();
        testutil::FrameText text;
        testutil::Click(help);
        ui.Frame(2);
        ASSERT_NE(CurrentHelpScreen, nullptr) << "topic " << topic;
        EXPECT_EQ(CurrentHelpScreen->head.parent, Tab());
        EXPECT_TRUE(text.Has(opening)) << "topic " << topic << "\n" << text.All();
        testutil::PressKey(VK_ESCAPE);
        ui.Frame(2);
        EXPECT_EQ(CurrentHelpScreen, nullptr);
    }
    static constexpr const char* kFile = "data/language/help_English.txt";
};

TEST_F(OptionHelp, EveryHelpButtonOfTheTabsShowsItsTopicsText) {
    Open(OPTIONS_TAB_GRAPHICS);
    ExpectHelp(HELP_TOPIC_TEX_FILTER, "Texture filtering keeps");
    ExpectHelp(HELP_TOPIC_MIP_BIAS, "The mip bias chooses");
    ExpectHelp(HELP_TOPIC_COMP_FULL, "Car and helmet skins can be");
    RemoveSub(&root.head, "test");
    ui.Frame();
    Open(OPTIONS_TAB_MISC);
    ExpectHelp(HELP_TOPIC_SHADOW_GEN, "shadows on the road");
    // The high resolution skins explain themselves before they are used.
    UiButton* big = RowButton("Car skins download :", "1024");
    ASSERT_NE(big, nullptr);
    testutil::FrameText text;
    testutil::Click(big);
    ui.Frame(2);
    ASSERT_NE(CurrentHelpScreen, nullptr);
    EXPECT_TRUE(text.Has("High resolution skins are 1024")) << text.All();
    testutil::PressKey(VK_ESCAPE);
    ui.Frame(2);
}

// ---- The options file --------------------------------------------------------------------

TEST_F(OptionTabs, ValuesChangedOnTheTabsAreInTheOptionsFileAfterARestart) {
    Open(OPTIONS_TAB_AUDIO);
    ASSERT_TRUE(ClickValue(&Options.carV, BUTTON_KIND_FLOAT_DOWN, 2));  // 15.0 - 1.0
    ASSERT_TRUE(Click("Display"));
    ui.Frame();
    const UiButton* fps = FindButton("Frame rate display (fps) :");
    ASSERT_NE(fps, nullptr);
    for (int i = 0; i < FrameButtonCount(); ++i)
        if (FrameButton(i)->top == fps->top && testutil::ButtonText(*FrameButton(i)) == "right") {
            testutil::Click(FrameButton(i));
            break;
        }
    ui.Frame();
    ASSERT_TRUE(Click("Graphics"));
    ui.Frame();
    ASSERT_TRUE(ClickValue(&Options.mainLod, BUTTON_KIND_FLOAT_UP));  // 0.80 + 0.01
    ASSERT_TRUE(Click("Misc"));
    ui.Frame();
    ASSERT_TRUE(ClickValue(&Options.soundDelay, BUTTON_KIND_FLOAT_UP));  // 0.08 + 0.01
    ASSERT_TRUE(Click("OK"));
    ui.Frame();
    ASSERT_EQ(root.head.child, nullptr);
    Restart();
    EXPECT_FLOAT_EQ(Options.carV, 14.0f);
    EXPECT_EQ(Options.showFps, 2);
    EXPECT_NEAR(Options.mainLod, 0.81f, 1e-5f);
    EXPECT_NEAR(Options.soundDelay, 0.09f, 1e-5f);
    EXPECT_EQ(Options.options, OPTIONS_TAB_MISC);
}

}  // namespace
