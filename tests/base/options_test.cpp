#include "base/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/debuglog.h"
#include "base/language.h"
#include "base/services.h"
#include "base/text.h"
#include "base/version.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/filesize_limit.h"
#include "support/testutil.h"

using testutil::TempDir;
namespace fs = std::filesystem;

namespace {

// Each test reads and writes its own options file with a known user
// language and the machine's one 1920 x 1080 screen.
class OptionsFile : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LC_ALL", "en_GB.UTF-8", 1);
        plat::SetTestVirtualScreen(false);
        ASSERT_TRUE(SetOptionsFileName(cfg.c_str()));
    }
    void TearDown() override {
        unsetenv("LC_ALL");
        plat::SetTestVirtualScreen(false);
    }
    // Reads the options from a file holding text.
    void ReadText(const std::string& text) {
        ASSERT_TRUE(testutil::WriteText(cfg, text));
        ASSERT_TRUE(ReadOptionsFile());
    }
    std::vector<std::string> WrittenLines() {
        std::vector<std::string> lines;
        std::istringstream in(testutil::ReadText(cfg));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    TempDir dir;
    std::string cfg = dir.file("cfg.txt");
};

std::string Field(const char* text) { return text; }

}  // namespace

TEST_F(OptionsFile, EmptyFileGivesTheDefaultsAndTheWriterWritesEveryKeyInOrder) {
    ReadText("");
    EXPECT_EQ(Options.window[0], 80);
    EXPECT_EQ(Options.window[1], 80);
    EXPECT_EQ(Options.window[2], 1104);  // screen right - 80, at most 1104
    EXPECT_EQ(Options.window[3], 848);
    EXPECT_EQ(Options.maxFps, 100);
    EXPECT_EQ(Options.helmetSkins, Options.autoGetSkins);
    EXPECT_EQ(Options.mpFilter, 276);
    EXPECT_EQ(Field(Options.selectedCar), FirstCarModelName());
    EXPECT_EQ(Field(Options.language), "");  // British English: no translation
    EXPECT_EQ(Field(MusicFilePattern), "data\\ogg\\%s.ogg");
    EXPECT_FLOAT_EQ(MainLodReciprocal, 1.25f);
    EXPECT_NEAR(EditorProjectionFactor, 2 * std::tan(M_PI / 6), 1e-6);

    ASSERT_TRUE(WriteOptionsFile());
    std::vector<std::string> lines = WrittenLines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(OPTION_KEY_COUNT));
    for (int i = 0; i < OPTION_KEY_COUNT; ++i)
        EXPECT_EQ(lines[i].rfind(OptionKeyTable[i].key, 0), 0u) << "line " << i << ": " << lines[i];

    // The written form of a selection of keys.
    const std::string dash0 = std::string(DashboardCarCode(0)) + " Dash 64 96 128";
    for (const std::string& want : {std::string("Version ") + ProgramVersionText,
                                    std::string("Window 80 80 1104 848"),
                                    std::string("Speaker GUID 00000000-0000-0000-0000-000000000000"),
                                    std::string("Control Mode 0 1"),
                                    std::string("Thr Brk Rate 6.00"),
                                    std::string("LSPG 0.000"),
                                    std::string("Fuel Start 50"),
                                    std::string("G3D_OPTIONS 0 0 0 0 2 1 1"),
                                    std::string("G3D_VR_FLAGS 6"),
                                    std::string("G3D_VR_MENU_FOV 70"),
                                    std::string("G3D_VR_POSITION 0"),
                                    std::string("MIP_BIAS_NORM 0.0 0.0 0.0 0.0"),
                                    std::string("Sun Colour 255 255 255"),
                                    dash0,
                                    std::string("Editor FOV 60.0"),
                                    std::string("Server IP 127.0.0.1"),
                                    std::string("Game Pass "),
                                    std::string("Music Dir data\\ogg"),
                                    std::string("Text Size 0.050"),
                                    std::string("Car Highlight 0 0"),
                                    std::string("MP Filter 276"),
                                    std::string("FW_K 0")}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
    }
}

TEST_F(OptionsFile, MissingFileKeepsTheDefaultsAndStillChecksThem) {
    EXPECT_FALSE(ReadOptionsFile());
    EXPECT_TRUE(OptionsFileWasRead());
    EXPECT_EQ(Options.window[2], 1104);
    EXPECT_EQ(Options.helmetSkins, 1);
    EXPECT_EQ(Options.screenFlags, 53763);
}

TEST_F(OptionsFile, WrittenSettingsReadBackEqual) {
    ReadText("");
    Options.welcomeU = 0;  // else the name keys are not taken
    Options.window[0] = 100;
    Options.window[1] = 50;
    Options.window[2] = 900;
    Options.window[3] = 700;
    Options.speakerGuid = Guid{0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
    Options.controlMode[0] = 2;
    Options.kbLimitMul = 1.15f;
    Options.fuelStart = 77;
    Options.g3dOptions[0] = 1;
    Options.g3dOptions[6] = -5;
    Options.g3dVrFlags = 7;  // bit 0: the held position is written
    Options.g3dVrPositionHeld = 1;
    Options.g3dVrPosition[0] = 0.125f;
    Options.g3dVrPosition[3] = -1.5f;
    Options.mipBiasRift[2] = -0.5f;
    Options.skyHigh = Colour{1, 2, 3, 0};
    Options.dashColour[3] = Colour{9, 8, 7, 0};
    SafeCopy(Options.selectedCar, "Some Car", sizeof Options.selectedCar);
    SafeCopy(Options.setupName, "fast", sizeof Options.setupName);
    SafeCopy(Options.gameAdmin, "adm1n", sizeof Options.gameAdmin);
    SafeCopy(Options.language, "Deutsch", sizeof Options.language);
    Options.carHighlight = 64;
    Options.carHighlightAmount = 99.6f;
    Options.filterAf = 16;
    Options.maxFps = 240;
    Options.mpFilter = 4;
    Options.motraceMode = 2;
    Options.dialcastMode = 3;  // written, and left, as 0
    Options.fwH = 450;
    SafeCopy(Options.fnK, "/say hi", sizeof Options.fnK);
    const OptionValues saved = Options;
    ASSERT_TRUE(WriteOptionsFile());
    EXPECT_EQ(Options.dialcastMode, 0);

    ASSERT_TRUE(ReadOptionsFile());
    struct Case {
        const char* what;
        double read, saved;
    };
    const Case cases[] = {
        {"welcome", double(Options.welcomeU), double(saved.welcomeU)},
        {"window left", double(Options.window[0]), double(saved.window[0])},
        {"window bottom", double(Options.window[3]), double(saved.window[3])},
        {"guid", double(std::memcmp(&Options.speakerGuid, &saved.speakerGuid, sizeof(Guid))), 0},
        {"control mode", double(Options.controlMode[0]), double(saved.controlMode[0])},
        {"limit mul", Options.kbLimitMul, saved.kbLimitMul},
        {"fuel start", double(Options.fuelStart), double(saved.fuelStart)},
        {"g3d 0", double(Options.g3dOptions[0]), 1},
        {"g3d 6", double(Options.g3dOptions[6]), -5},
        {"vr flags", double(Options.g3dVrFlags), 7},
        {"vr held", double(Options.g3dVrPositionHeld), 1},
        {"vr position 0", Options.g3dVrPosition[0], 0.125},
        {"vr position 3", Options.g3dVrPosition[3], -1.5},
        {"mip bias", Options.mipBiasRift[2], -0.5},
        {"sky high", double(Options.skyHigh.r * 65536 + Options.skyHigh.g * 256 + Options.skyHigh.b),
         0x010203},
        {"dash 3", double(Options.dashColour[3].r), 9},
        {"highlight", double(Options.carHighlight), 64},
        {"highlight amount", Options.carHighlightAmount, 100},  // written as a whole number
        {"filter af", double(Options.filterAf), 16},
        {"max fps", double(Options.maxFps), 240},
        {"mp filter", double(Options.mpFilter), 4},
        {"motrace", double(Options.motraceMode), 2},
        {"dialcast", double(Options.dialcastMode), 0},
        {"fw h", double(Options.fwH), 450},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.read, c.saved, 0.005) << c.what;
    EXPECT_EQ(Field(Options.selectedCar), "Some Car");
    EXPECT_EQ(Field(Options.setupName), "fast");
    EXPECT_EQ(Field(Options.gameAdmin), "adm1n");
    EXPECT_EQ(Field(Options.language), "Deutsch");
    EXPECT_EQ(Field(Options.fnK), "/say hi");

    // Without bit 0 of the flags the position is not written.
    Options.g3dVrFlags = 6;
    ASSERT_TRUE(WriteOptionsFile());
    ASSERT_TRUE(ReadOptionsFile());
    EXPECT_EQ(Options.g3dVrPositionHeld, 0);
}

TEST_F(OptionsFile, ValuesAreBroughtIntoRange) {
    struct Case {
        const char* line;
        std::function<double()> value;
        double want;
    };
    const Case cases[] = {
        {"Max FPS 9999", [] { return Options.maxFps; }, 500},
        {"Max FPS 123", [] { return Options.maxFps; }, 100},  // in range but not an allowed limit
        {"Max FPS 99999999999999", [] { return Options.maxFps; }, 500},
        {"Max FPS abc", [] { return Options.maxFps; }, 100},
        {"Filter AF 3", [] { return Options.filterAf; }, 0},
        {"Filter AF 8", [] { return Options.filterAf; }, 8},
        {"Fuel Start 0", [] { return Options.fuelStart; }, 1},
        {"Fuel Pit 300", [] { return Options.fuelPit; }, 100},
        {"Setup Index -5", [] { return Options.setupIndex; }, -1},
        {"Master Port 70000", [] { return Options.masterPort; }, 65535},
        {"Modem Type 7", [] { return Options.modemType; }, 3},
        {"Helmet Skins -1", [] { return Options.helmetSkins; }, 0},  // read, so clamped
        {"Helmet Skins x", [] { return Options.helmetSkins; }, 0},   // the default -1, clamped
        {"Thr Brk Rate 50", [] { return Options.thrBrkRate; }, 10},
        {"KB Limit Mul 0.1", [] { return Options.kbLimitMul; }, 0.4},
        {"SCREEN_CX -7", [] { return Options.screenCx; }, -0.5},
        {"Thr Brk Rate nan", [] { return Options.thrBrkRate; }, 2},
        {"Thr Brk Rate junk", [] { return Options.thrBrkRate; }, 6},
        {"MIP_BIAS_NORM inf 1 2 3", [] { return Options.mipBiasNorm[0]; }, 0},
        {"MIP_BIAS_NORM inf 1 2 3", [] { return Options.mipBiasNorm[1]; }, 1},
        {"Editor Options 65535", [] { return Options.editorOptions; }, 33182},
        {"MP Flags -1", [] { return Options.mpFlags; }, 995},
        {"G3D_VR_FLAGS 17", [] { return Options.g3dVrFlags; }, 5},
        {"G3D_VR_FLAGS 0", [] { return Options.g3dVrFlags; }, 4},
        {"Car Highlight 5 300", [] { return Options.carHighlight; }, 8},
        {"Car Highlight 5 300", [] { return Options.carHighlightAmount; }, 200},
        {"Car Highlight 0 -3", [] { return Options.carHighlight; }, 1},
        {"Car Highlight 0 -3", [] { return Options.carHighlightAmount; }, 0},
        {"Car Highlight 4096 7", [] { return Options.carHighlight; }, 4096},
        {"Sun Colour 256 -1 300", [] { return Options.sunColour.r; }, 0},
        {"Sun Colour 256 -1 300", [] { return Options.sunColour.g; }, 255},
        {"Sun Colour 256 -1 300", [] { return Options.sunColour.b; }, 44},
        {"Sun Colour 1 2", [] { return Options.sunColour.b; }, 255},  // missing value keeps the default
        {"Motrace Mode 3", [] { return Options.motraceMode; }, 2},
        {"FW_J 5", [] { return Options.fwJ; }, 100},
    };
    for (const Case& c : cases) {
        ReadText(std::string(c.line) + "\n");
        EXPECT_NEAR(c.value(), c.want, 1e-6) << c.line;
    }

    // Ports kept as text: what is no port 1..65535 becomes the default and
    // is not written back.
    struct PortCase {
        const char* line;
        const char* game;
        const char* server;
    } const ports[] = {
        {"Game Port abc\nServer Port 1234\n", "63392", "1234"},
        {"Game Port 99999\nServer Port 0\n", "63392", "63392"},
        {"Game Port 65535\nServer Port 12x4\n", "65535", "63392"},
        {"Game Port \nServer Port -80\n", "63392", "63392"},
    };
    for (const PortCase& c : ports) {
        ReadText(c.line);
        EXPECT_STREQ(Options.gamePort, c.game) << c.line;
        EXPECT_STREQ(Options.serverPort, c.server) << c.line;
    }
    ReadText("Game Port abc\n");
    ASSERT_TRUE(WriteOptionsFile());
    const std::vector<std::string> lines = WrittenLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Game Port 63392"), lines.end());

    // The first four choices of the graphics options: out of range, or
    // negative, become 0; the others are kept.
    ReadText("G3D_OPTIONS 2 3 2 6 9 -9 7\n");
    EXPECT_EQ(std::vector<int32_t>(Options.g3dOptions, Options.g3dOptions + 7),
              (std::vector<int32_t>{0, 0, 0, 0, 9, -9, 7}));
    ReadText("G3D_OPTIONS -1 1 1 5 0 0 0\n");
    EXPECT_EQ(std::vector<int32_t>(Options.g3dOptions, Options.g3dOptions + 4),
              (std::vector<int32_t>{0, 1, 1, 5}));
    ReadText("G3D_OPTIONS 1 2 1 4 0 0 0\n");  // a second of 2 allows a fourth below 4 only
    EXPECT_EQ(Options.g3dOptions[3], 0);
}

TEST_F(OptionsFile, EveryIntegerKeyClampsJustOutsideItsRange) {
    struct Range {
        const char* key;
        long long low, high;
    };
    const Range ranges[] = {
        {"Start Windowed ", 0, 1},
        {"Welcome U ", 0, 1},
        {"Borderless Window ", 0, 5},
        {"Adapter Select ", 0, 7},
        {"ZBD Select ", 0, 3},
        {"Show FPS ", 0, 2},
        {"Sky Res ", 0, 2},
        {"Mirror Internal ", 0, 2},
        {"Mirror External ", 0, 1},
        {"Clocks Internal ", 0, 3},
        {"Clocks External ", 0, 1},
        {"Steer KB ", 0, 2},
        {"Next Shot ", 1, 99999999},
        {"Shot Type ", 0, 2},
        {"Update Path ", 0, 2},
        {"Replay Skins ", 0, 2},
        {"FF Step Num ", 64, 256},
        {"MP Speedup Opt ", 0, 1},
        {"Auto Get Skins ", 0, 2},
        {"Helmet Skins ", 0, 2},
        {"Instant Look ", 0, 1},
        {"Look Function ", 0, 4},
        {"Dynamic Reflections ", 0, 12},
        {"G3D_VR_MONITOR_VIEW ", 0, 2},
        {"Test Shadows ", 0, 1},
        {"Vertical Sync ", 0, 1},
        {"FV Dir ", 0, 1},
        {"View Lock ", 0, 2},
        {"Master Port ", 1, 65535},
        {"Auto Kick ", 0, 3},
        {"Address Name ", 0, 1},
        {"Setup Index ", -1, 3},
        {"Colours Index ", -1, 14},
        {"Lighting ", 0, 3},
        {"Flip ", 0, 3},
        {"Config ", 1, 15},
        {"Race Start ", 0, 3},
        {"SHOW_MODES ", 1, 3},
        {"Disable Anim View ", 0, 1},
        {"Driver Pos View ", 0, 1},
        {"Show Names ", 0, 2},
        {"Show Mouse ", 0, 1},
        {"Internal Show ", 0, 2},
        {"Show Map ", 0, 2},
        {"Start Lights ", 0, 2},
        {"Skill Level ", 0, 4},
        {"Blob Size ", 4, 8},
        {"Windowed Link ", 0, 1},
        {"No Trees ", 0, 2},
        {"No Flags ", 0, 2},
        {"No Rubber ", 0, 2},
        {"ALL SPR MPR ", 0, 2},
        {"Antialiasing ", 0, 16},
        {"Mirror AA ", 0, 1},
        {"Filter AF ", 0, 16},
        {"Local Skins DDS ", 0, 1},
        {"Shadow Mode ", 0, 2},
        {"Max FPS ", 20, 500},
        {"Game Limit FPS ", 0, 1},
        {"Min Sleep ", 0, 1},
        {"Buffered Frames ", 0, 2},
        {"Shift Debounce ", 10, 200},
        {"Half Tex Res ", 0, 1},
        {"Dedicated Host ", 0, 1},
        {"AI Use Ply Setup ", 0, 1},
        {"AI Use Ply Colours ", 0, 1},
        {"SPR Auto Save ", 0, 2},
        {"MPR Auto Save ", 0, 2},
        {"MPR Message Block ", 0, 2},
        {"Options ", 1, 9},
        {"Ed Char Size ", 0, 4},
        {"Max Conns ", 2, 48},
        {"Modem Type ", 0, 3},
        {"Packs Per Sec ", 3, 12},
        {"Cars In Race ", 1, 48},
        {"Cars Per Guest ", 0, 3},
        {"Cars Per Host ", 0, 3},
        {"Admin Slots ", 0, 8},
        {"Conn To Master ", 0, 2},
        {"Motrace Mode ", 0, 2},
        {"Motrace Delay ", 1, 100},
        {"Motrace ID ", 0, 65535},
        {"Dialcast Mode ", 0, 2},
        {"Dialcast Delay ", 1, 100},
        {"Dialcast ID ", 0, 65535},
        {"FW_J ", 100, 900},
        {"FW_H ", 100, 900},
        {"FW_S ", 100, 900},
        {"FW_K ", 100, 900},
        {"Physics Threads ", 0, 64},
    };
    for (const Range& r : ranges) {
        const OptionKey* k = nullptr;
        for (const OptionKey& o : OptionKeyTable)
            if (std::strcmp(o.key, r.key) == 0) k = &o;
        ASSERT_NE(k, nullptr) << r.key;
        for (bool above : {true, false}) {
            const long long outside = above ? r.high + 1 : r.low - 1;
            std::string line = r.key;
            for (int i = 0; i < (k->kind == OPT_INTS_RANGE ? k->count : 1); i++)
                line += std::to_string(outside) + " ";
            // This version's file, so that no older version's conversion applies.
            ReadText(std::string("Version ") + ProgramVersionText + "\n" + line + "\n");
            const long long got = k->kind == OPT_BYTE ? *static_cast<const uint8_t*>(k->target)
                                                      : *static_cast<const int32_t*>(k->target);
            EXPECT_EQ(got, above ? r.high : r.low) << line;
        }
    }
}

TEST_F(OptionsFile, TextWithoutKeysIsIgnoredAndTheLastValueWins) {
    ReadText(
        "# my settings\n"
        "garbage line without a key\n"
        "Max FPS 60\n"
        "Unknown Key 5\n"
        "Max FPS  120\r\n"
        "Ply Name Jo/hn:Doe\n"
        "Game Pass s3cret\n"
        "Show FPS\n");  // no space after the key: not a key
    EXPECT_EQ(Options.maxFps, 120);
    EXPECT_EQ(Field(Options.plyName), "JohnDoe");
    EXPECT_EQ(Field(Options.gamePass), "s3cret");
    EXPECT_EQ(Options.showFps, 1);
    EXPECT_EQ(Options.borderlessWindow, 0);
}

TEST_F(OptionsFile, NamesAreTakenOnlyOnceTheWelcomeIsDone) {
    ReadText("Welcome U 1\nSelected Car Other Car\nMap Name Hill\nSetup Name quick\n");
    EXPECT_EQ(Field(Options.selectedCar), FirstCarModelName());
    EXPECT_EQ(Field(Options.mapName), "");
    EXPECT_EQ(Field(Options.setupName), "");

    ReadText("Welcome U 0\nSelected Car Other Car\nMap Name Hill\nSetup Name qu?i*ck\nColours Name \n");
    EXPECT_EQ(Field(Options.selectedCar), "Other Car");
    EXPECT_EQ(Field(Options.mapName), "Hill");
    EXPECT_EQ(Field(Options.setupName), "quick");
    EXPECT_EQ(Field(Options.coloursName), "");
}

TEST_F(OptionsFile, OlderFilesAreConverted) {
    const std::string body =
        "Language Polski\nInternal Show 2\nScreen Flags 2\nMP Filter 4\nWindowed Link 0\n";
    setenv("LC_ALL", "ja_JP.UTF-8", 1);

    ReadText(std::string("Version ") + ProgramVersionText + "\n" + body);
    EXPECT_EQ(Field(Options.language), "Polski");
    EXPECT_EQ(Options.internalShow, 2);
    EXPECT_EQ(Options.screenFlags, 2);
    EXPECT_EQ(Options.mpFilter, 4);
    EXPECT_EQ(Options.windowedLink, 0);

    ReadText("Version 0.5Z\n" + body);
    EXPECT_EQ(Field(Options.language), DefaultLanguage());  // cleared, then the user's own
    EXPECT_NE(Field(Options.language), "Polski");
    EXPECT_EQ(Options.internalShow, 0);
    EXPECT_EQ(Options.screenFlags, 3);
    EXPECT_EQ(Options.mpFilter, 276);
    EXPECT_EQ(Options.windowedLink, 1);

    // Between the steps only the later rules apply; a newer major version
    // only gets the link setting.
    ReadText("Version 0.6M2\n" + body);
    EXPECT_EQ(Field(Options.language), "Polski");
    EXPECT_EQ(Options.internalShow, 2);
    EXPECT_EQ(Options.mpFilter, 276);
    EXPECT_EQ(Options.screenFlags, 3);
    ReadText("Version 0.8A\n" + body);
    EXPECT_EQ(Options.screenFlags, 2);
    EXPECT_EQ(Options.mpFilter, 4);
    EXPECT_EQ(Options.windowedLink, 1);

    // Not a Japanese user: the language stays.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    ReadText("Version 0.5Z\n" + body);
    EXPECT_EQ(Field(Options.language), "Polski");

    struct Order {
        const char *older, *newer;
    };
    for (const Order& o :
         {Order{"0.6F", "0.6F4"}, Order{"0.6F9", "0.6F10"}, Order{"0.6F40", "0.6G"}, Order{"0.5Z9", "0.6A"},
          Order{"junk", "0.0A"}, Order{"", "0.1A"}, Order{"0.6e", "0.6A"}}) {
        EXPECT_LT(CompareOptionsVersions(o.older, o.newer), 0) << o.older << " < " << o.newer;
        EXPECT_GT(CompareOptionsVersions(o.newer, o.older), 0) << o.newer << " > " << o.older;
    }
    EXPECT_EQ(CompareOptionsVersions("0.6R3", "0.6R3"), 0);
}

TEST_F(OptionsFile, LanguageNamesAreChecked) {
    ReadText("Language ENGLISH\n");
    EXPECT_EQ(Field(Options.language), "");
    setenv("LC_ALL", "es_ES.UTF-8", 1);
    ReadText("Language \n");
    EXPECT_EQ(Field(Options.language), "Castellano");
    setenv("LC_ALL", "es_MX.UTF-8", 1);
    ReadText("");
    EXPECT_EQ(Field(Options.language), "Latino");
}

TEST_F(OptionsFile, WindowIsKeptOnlyOnTheScreen) {
    struct Case {
        plat::ScreenRect screen;
        int32_t stored[4];
        int32_t want[4];
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {100, 50, 900, 700}, {100, 50, 900, 700}},
        {{0, 0, 1920, 1080}, {1890, 50, 2400, 700}, {80, 80, 1104, 848}},          // too far right
        {{0, 0, 1920, 1080}, {-500, 50, 30, 700}, {80, 80, 1104, 848}},            // too far left
        {{0, 0, 1920, 1080}, {0, 0, 2000, 700}, {80, 80, 1104, 848}},              // wider than the screen
        {{0, 0, 1920, 1080}, {500, 500, 400, 700}, {80, 80, 1104, 848}},           // right before left
        {{-1280, 0, 3200, 1080}, {-1200, 40, -100, 900}, {-1200, 40, -100, 900}},  // second monitor
        {{0, 0, 1024, 600}, {0, 0, 0, 0}, {80, 80, 944, 520}},
        {{0, 0, 600, 400}, {0, 0, 0, 0}, {80, 80, 400, 320}},  // small screen
        // Extreme values must not overflow the checks.
        {{0, 0, 1920, 1080}, {-2147483647 - 1, 0, 2147483647, 500}, {80, 80, 1104, 848}},
        {{0, 0, 1920, 1080}, {0, -2147483647 - 1, 500, 2147483647}, {80, 80, 1104, 848}},
    };
    for (const Case& c : cases) {
        plat::SetTestVirtualScreen(true, c.screen);
        char line[96];
        std::snprintf(line, sizeof line, "Window %d %d %d %d\n", c.stored[0], c.stored[1], c.stored[2],
                      c.stored[3]);
        ReadText(line);
        EXPECT_EQ(std::vector<int32_t>(Options.window, Options.window + 4),
                  std::vector<int32_t>(c.want, c.want + 4))
            << line;
    }
}

TEST_F(OptionsFile, WrittenFileIsOwnerOnly) {
    ASSERT_TRUE(testutil::WriteText(cfg, "Max FPS 60\n"));
    fs::permissions(
        cfg, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(ReadOptionsFile());
    SafeCopy(Options.gamePass, "host secret", sizeof Options.gamePass);
    ASSERT_TRUE(WriteOptionsFile());
    EXPECT_EQ(fs::status(cfg).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(cfg + ".tmp"));
}

TEST_F(OptionsFile, TextValuesCannotAddKeys) {
    ReadText("");
    Options.maxFps = 60;
    SafeCopy(Options.gameName, "x\nMax FPS 20\r", sizeof Options.gameName);
    ASSERT_TRUE(WriteOptionsFile());
    ASSERT_TRUE(ReadOptionsFile());
    EXPECT_EQ(Options.maxFps, 60);
    EXPECT_EQ(Field(Options.gameName), "xMax FPS 20");
}

TEST_F(OptionsFile, FailedSaveLeavesTheOldFileWhole) {
    const std::string old = "Max FPS 60\nGame Pass old\n";
    ASSERT_TRUE(testutil::WriteText(cfg, old));
    ASSERT_TRUE(ReadOptionsFile());
    Options.maxFps = 30;

    // The temporary cannot be created.
    fs::create_directory(cfg + ".tmp");
    EXPECT_FALSE(WriteOptionsFile());
    EXPECT_EQ(testutil::ReadText(cfg), old);
    fs::remove(cfg + ".tmp");

    // The disk fills up halfway through the save.
    ASSERT_TRUE(plat::SetFileSizeLimit(1000));
    bool written = WriteOptionsFile();
    plat::ClearFileSizeLimit();
    EXPECT_FALSE(written);
    EXPECT_EQ(testutil::ReadText(cfg), old);
    EXPECT_FALSE(fs::exists(cfg + ".tmp"));

    // With room again the save goes through; without a file name nothing
    // is written.
    ASSERT_TRUE(WriteOptionsFile());
    EXPECT_NE(testutil::ReadText(cfg), old);
    ASSERT_TRUE(SetOptionsFileName(""));
    EXPECT_FALSE(WriteOptionsFile());
}

TEST_F(OptionsFile, DeviceLimitsLowerTheSettings) {
    SetLogFileName(dir.file("deb.log").c_str());
    ReadText("Filter AF 16\n");
    int32_t oldLimit = TextureSizeLimit;
    EXPECT_EQ(LogDeviceCaps({2048, 1024, true, true, true, 4, 8}), 1);
    EXPECT_EQ(TextureSizeLimit, 1024);
    EXPECT_EQ(Options.filterAf, 4);
    EXPECT_EQ(LogDeviceCaps({8192, 8192, true, false, true, 0, 2}), 0);
    EXPECT_EQ(TextureSizeLimit, 1024);  // only ever lowered
    EXPECT_EQ(FilterAfLimit, 2);
    EXPECT_EQ(Options.filterAf, 2);
    std::string log = testutil::ReadText(dir.file("deb.log"));
    EXPECT_NE(log.find("max texture size 1024"), std::string::npos);
    EXPECT_NE(log.find("can do shadows"), std::string::npos);
    EXPECT_NE(log.find("can't do shadows"), std::string::npos);
    EXPECT_NE(log.find("can't do multi tex"), std::string::npos);
    SetLogFileName(nullptr);
    TextureSizeLimit = oldLimit;
    FilterAfLimit = 16;
}
