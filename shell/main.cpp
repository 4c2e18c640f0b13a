// The program entry of VKR: start-up in its fixed order, each step written
// to the debug log before it runs, the main loop over the root screen, then
// shut-down in its fixed order ending with "EXIT".
//
// A failed start-up releases what is up, tells the user and ends the
// program with EXIT_START_UP_FAILED, a code no result of the hot-lap check
// uses, so that a service manager or a script sees it.
//
// With graphics on and a display that opens, the program runs in a real
// window with OpenGL drawing, SDL controllers and sound; otherwise headless
// (shell/backends.h says when). Unless it is a dedicated host, Dexlink is
// open or VKR_HEADLESS_STAY is set, a headless run ends by itself once the
// entry screen is up; any run ends on SIGTERM or SIGINT through the orderly exit
// (screens closed, options saved, "EXIT").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/checksum.h"
#include "base/cmdline.h"
#include "base/colour.h"
#include "base/datafile.h"
#include "base/debuglog.h"
#include "base/fixmath.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "base/version.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"
#include "car/worldstep.h"
#include "devices/controls.h"
#include "devices/headtrack.h"
#include "devices/sound.h"
#include "devices/vr.h"
#include "car/carcatalogue.h"
#include "engine/device.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/handover.h"
#include "platform/sdl_window.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/system.h"
#include "race/camera.h"
#include "race/hotlap.h"
#include "race/viewfiles.h"
#include "scene/hotlap_pictures.h"
#include "shell/backends.h"
#include "shell/buttons.h"
#include "shell/display.h"
#include "shell/framesync.h"
#include "shell/entryscreen.h"
#include "shell/intro.h"
#include "shell/glyphcache.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/namefiles.h"
#include "shell/process.h"
#include "shell/services.h"
#include "scene/human.h"
#include "shell/profile.h"
#include "shell/textsystem.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "world/drawing.h"
#include "world/windmesh.h"

namespace {

// Frames the entry screen stays up in a headless run before it ends.
constexpr int kHeadlessEntryFrames = 4;

// The data sub-folders made sure of at start-up, in order.
const char* const kDataFolderNames[] = {"spr",   "mpr",   "raf",   "skins_x", "skins_y",
                                        "views", "shots", "grids", "png"};
// Folders our own files go to (options, profiles, name files, languages).
const char* const kOwnFolders[] = {"misc", "language", "setups", "layout", "script"};

// The helmet's skins are named by this code; default skins by this name.
constexpr const char* kHelmetSkinCode = "HEL";
constexpr const char* kDefaultSkinName = "DEFAULT";

// The content start-up requires in the data folder, checked in this order
// after the car models' default content;
// the first missing file stops start-up with "Could not open file : <path>".
// Each entry gives one or more paths, any of which will do (the last is
// named when none exists).
struct ContentCheck {
    const char* paths[2];
};
const ContentCheck kRequiredContent[] = {
    {{"data\\language\\English.txt", nullptr}},
    {{"data\\abc\\vkr.abc", nullptr}},
};

bool g_windowUp = false;
bool g_graphicsUp = false;
bool g_textUp = false;

// The steps logged so far, for the short account printed at the end.
std::string g_steps;

void Step(const char* name) {
    Log(name);
    if (!g_steps.empty()) g_steps += ", ";
    g_steps += name;
}

// Prints the steps logged since the last call on one line.
void PrintSteps(const char* heading) {
    std::printf("%s: %s\n", heading, g_steps.c_str());
    std::fflush(stdout);
    g_steps.clear();
}

// Releases what start-up brought up, in the order the failure paths do.
void ReleaseStarted() {
    if (g_graphicsUp) {
        KillGraphics();
        g_graphicsUp = false;
    }
    if (g_textUp) {
        TextSystemShutdown();
        g_textUp = false;
    }
    if (g_windowUp) {
        DestroyMainWindow();
        g_windowUp = false;
    }
    ReleaseBackEnds();
    plat::HandOverStopListening();
}

int Fail(const char* text) {
    ReleaseStarted();
    ErrorBox(text);
    return EXIT_START_UP_FAILED;
}

int FailBox(const char* caption, const char* text) {
    ReleaseStarted();
    plat::MessageBox(caption, text);
    return EXIT_START_UP_FAILED;
}

// "data\file.fl" is written and removed; its time is the program's "now".
bool DataFolderWriteTest(uint32_t* minutes) {
    const char* name = "data\\file.fl";
    if (!plat::MakeDirectory("data")) return false;
    FILE* f = plat::OpenFile(name, "wb");
    if (!f) return false;
    bool ok = std::fputs("x", f) >= 0;
    ok = std::fclose(f) == 0 && ok;
    if (ok) *minutes = GetFileTimeMinutes(name);
    plat::RemoveFile(name);
    return ok;
}

// The default content of the car models: the helmet's default skin, then
// each model's default skin (the .dds, else the .jpg) and default engine
// file; the first missing path (for a skin, the last one tried), or none.
const char* MissingDefaultContent() {
    static char path[64];
    auto exists = [](const char* format, const char* code, const char* name) {
        std::snprintf(path, sizeof path, format, code, name);
        return plat::PathExists(path);
    };
    auto skin = [&exists](const char* code) {
        return exists("data\\skins_dds\\%s_%s.dds", code, kDefaultSkinName) ||
               exists("data\\skins\\%s_%s.jpg", code, kDefaultSkinName);
    };
    if (!skin(kHelmetSkinCode)) return path;
    for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
        const char* code = CarCode(i);
        if (!skin(code) || !exists("data\\engine\\%s_%s.eng", code, "default")) return path;
    }
    return nullptr;
}

const char* MissingContent() {
    if (const char* missing = MissingDefaultContent()) return missing;
    for (const ContentCheck& check : kRequiredContent) {
        const char* last = nullptr;
        bool found = false;
        for (const char* path : check.paths) {
            if (!path) break;
            last = path;
            if (plat::PathExists(path)) {
                found = true;
                break;
            }
        }
        if (!found) return last;
    }
    return nullptr;
}

// The program runs in the folder that holds its data folder. Started
// anywhere else (the source tree, a home folder) it writes nothing there and
// says where to run it from: the program's own folder when that has one.
bool InDataFolder() {
    if (plat::IsDirectory("data")) return true;
    char here[plat::MAX_PATH_LEN] = ".", program[plat::MAX_PATH_LEN];
    plat::GetWorkingFolder(here, sizeof here);
    std::printf("No data folder in %s: VKR runs in the folder that holds its data folder", here);
    if (plat::GetProgramPath(program, sizeof program)) {
        if (char* slash = std::strrchr(program, '/')) *slash = 0;
        const std::string own = std::string(program) + "/data";
        if (plat::IsDirectory(own.c_str())) std::printf(" (cd %s)", program);
    }
    std::printf(".\n");
    return false;
}

bool g_headTrackingStarted = false;

void StartTrackIR() {
    if (HeadTracker.available || HeadTracker.running) return;
    if (LoadNPClient() == 0) {
        Log("TrackIR initialised");
        g_headTrackingStarted = true;
        StartHeadTracking();
    } else {
        Log("TrackIR not initialised");
    }
}

void StartDirectInput() {
    if (!GraphicsEnabled) return;
    if (InitControllers() != 0)
        Log("Could not initialise DirectInput");
    else
        SetupForceFeedback();
}

// The controllers start at the end of the first frame and again whenever
// a refresh is asked for; their failures are only logged.
void RefreshControllersIfRequested() {
    if (!ControllerList.refreshRequested) return;
    ControllerList.refreshRequested = false;
    StartTrackIR();
    StartDirectInput();
}

// The pictures of the verification run, or why there are none.
void PrintHotLapPictures(const HotLapShots& shots, bool started) {
    if (!started) {
        LogAndPrintF("  no pictures: %s", shots.why());
        return;
    }
    for (const char* name : {shots.GridShot(), shots.CornerShot()})
        if (name[0]) LogAndPrintF("  picture: data/shots/%s", name);
    if (!shots.GridShot()[0] || !shots.CornerShot()[0])
        LogAndPrintF("  %s", shots.GridShot()[0] || shots.CornerShot()[0] ? "one picture could not be taken"
                                                                        : "no pictures could be taken");
}

uint32_t StartFileMinutes = 0;
bool AnotherInstanceFound = false;

int StartUp(const char* argument) {
    // 5: the clock is a monotonic millisecond clock; its period is 1 ms.
    Log("timer resolution 1 ms");

    Step("read config");
    LoadInterfaceColours();
    SetDefaultFontWeights();  // the options file may override them
    SetLanguageDefaults();
    FillClockTrimPeriods();
    ResetLanguageTable();
    SharedRandom = static_cast<uint16_t>(plat::TimeMs() & 0xFFFF);

    Step("get command line");
    // A replay given as the argument is opened by the shell; anything else
    // (options, or a link's options) is parsed. The parser reads the options
    // file before the first setting it applies when "settings" named one.
    if (ReplayArgumentType == FILE_TYPE_NONE && argument[0]) ParseCommandLine(argument);
    if (StartMode == START_ERROR) return Fail(CommandLineErrorText);
    if (!OptionsFileWasRead()) ReadOptionsFile();
    InitProgramCamera();

    if (!GraphicsEnabled) Options.startWindowed = 1;

    // The window, drawing, controllers and sound: real or headless.
    ChooseBackEnds();

    if (!DataFolderWriteTest(&StartFileMinutes))
        return FailBox("Could not write to data folder", "Is VKR correctly installed on a hard drive?");

    if (const char* missing = MissingContent()) {
        char shown[plat::MAX_PATH_LEN], text[600];
        plat::NormalisePath(missing, shown, sizeof shown);
        std::snprintf(text, sizeof text, "%s %s", Tx(TX_3a_cnocolon), shown);
        return Fail(text);
    }

    if (GraphicsEnabled) {
        Step("preinit d3d");
        if (VKRE::PreInit(Options.zbdSelect, Options.adapterSelect) != VKRE_OK)
            return Fail("Could not initialise graphics");
        g_graphicsUp = true;  // from here a failure releases the engine
        // VR asked for on the command line: the plug-in is checked (a failure
        // only switches VR off and says why); VR takes a window on adapter 0.
        if (VrRequest.requested && !VrState.shown2D) {
            Step("check rift");
            if (CheckVrPlugin()) {
                Options.adapterSelect = 0;
                Options.startWindowed = 1;
            }
        }
    }

    for (const char* folder : kDataFolderNames)
        if (EnsureDataFolder(folder) != 0)
            return FailBox("Could not create a data folder", "Is VKR correctly installed on a hard drive?");
    for (const char* folder : kOwnFolders)
        if (EnsureDataFolder(folder) != 0)
            return FailBox("Could not create a data folder", "Is VKR correctly installed on a hard drive?");

    if (Options.plyName[0]) LoadPlayer(true);
    LoadUserViews(Player.driverPosition == 1);

    if (GraphicsEnabled) ChooseDisplayMode();
    if (DedicatedMode < 3) {
        if (!CreateMainWindow(GraphicsEnabled ? 0 : 1)) return Fail("Could not create window");
        g_windowUp = true;
        LogF("main window %s", GraphicsEnabled ? "for the game" : "for the host status");
    } else {
        Log("no main window");
    }
    // The running instance of this folder takes the hand-overs of later
    // starts; a second instance of the folder starts normally without.
    if (!AnotherInstanceFound) ListenForHandOver();

    InitPalette();
    InitCrcTable();

    Step("load font");
    if (!TextSystemInit()) return Fail("Could not load font");
    g_textUp = true;
    SetMessageTimeouts();

    if (GraphicsEnabled) {
        if (!InitGraphics()) return Fail("Could not initialise graphics");
        // The shared textures and the font pages: the interface's texts are
        // drawn from these from the first frame.
        LoadCommonTextures();
    }

    if (Options.language[0]) {
        Step("load language");
        LoadLanguage(Options.language, false);
        CheckTranslationCodePage();
    }

    Step("initialisations");
    plat::ResetFloatingPoint();
    BuildAxisCurves();
    ReadDriverNames();
    ReadFunctionKeyTexts();

    if (DedicatedMode < 2) {
        Step("human system");
        if (!HumanModel::Load(&TheHumanModel, nullptr)) Log("The human model could not be loaded");
    }

    Step("tables");
    Options.edCharSize = 0;
    BuildSinCosTables();
    InitIdentityTransform();
    InitVehicleClasses();
    InitGripTable();
    InitWorldDrawTree();
    WindMesh::Reset();
    SetPhysicsThreads(Options.physicsThreads);
    {
        char line[64];
        std::snprintf(line, sizeof line, "physics threads %d", PhysicsThreads());
        Log(line);
    }

    if (GraphicsEnabled) {
        Step("helmet");
        Step("controllers");
        SetDefaultControls();
        if (Options.plyName[0] && PlayerFileExists(Options.plyName)) LoadControls(Options.plyName);
    }
    // The controllers and the sound output start with the options' choices.
    std::memcpy(ControlModeOption, Options.controlMode, sizeof ControlModeOption);
    static_assert(sizeof ControlGuid == sizeof Options.controlGuid);
    std::memcpy(ControlGuid, &Options.controlGuid, sizeof ControlGuid);
    std::memcpy(SpeakerGuid, &Options.speakerGuid, sizeof SpeakerGuid);
    RequestControllerRefresh();
    ControllerRefreshHook = RefreshControllersIfRequested;
    plat::ResetFloatingPoint();

    Step("load objects");

    Step("start intro");
    ResetScreenProcesses();
    // A run without a window of its own keeps the first-run wizard for one
    // that has one; the intro starts the sound once the track has loaded.
    HeadlessProgramRun = !RealBackEndsInUse();
    RootProcess = CreateIntroScreen();
    // A host without graphics shows its status on the terminal and in its
    // status file.
    if (!GraphicsEnabled && DedicatedMode >= 2) HostConsoleInit();
    if (AnotherInstanceFound) {
        Msg("Warning : Another instance of VKR is running", InterfacePalette[PAL_ERROR]);
        Log("Warning : Another instance of VKR is running");
    }

    if (GraphicsEnabled && VrRequest.requested && VrState.enabled && !VrState.shown2D) {
        Step("open rift");
        OpenVrOnStart();
    }

    Step("end of initialisation");
    StartProgramClocks();
    return 0;
}

void ShutDown() {
    Step("shutting down");
    HostConsoleFree();
    DexlinkClose();
    ClearSkinDownloads();
    char name[64];
    std::snprintf(name, sizeof name, MprFilePattern, "temp_mpr");
    plat::RemoveFile(name);
    Step("free objects");
    FreeWorldDrawTree();
    Step("free languages");
    FreeLanguageText();
    plat::RemoveFile("data\\spr\\temp_spr.spr");
    Step("free controllers");
    Step("clear light map");
    Step("close sound");
    CloseSound();
    if (g_headTrackingStarted) {
        Step("close TrackIR");
        UnloadNPClient();
    }
    Step("close rift");
    StopVr();
    Step("free humans");
    Step("free font");
    if (g_textUp) TextSystemShutdown();
    g_textUp = false;
    Step("free helmet");
    Step("kill graphics");
    ReleasePanelTextures();
    ReleaseMenuBackground();
    if (g_graphicsUp) KillGraphics();
    g_graphicsUp = false;
    Step("save controls");
    if (GraphicsEnabled && Options.plyName[0]) SaveControls(Options.plyName);
    Step("save views");
    SaveCustomView();
    if (!SaveUserViews()) Log("The user view settings could not be saved");
    Step("save config");
    if (!WriteOptionsFile()) Log("The options file could not be saved");
    SaveInterfaceColours();
    if (Options.plyName[0] && !SavePlayer()) Log("The player file could not be saved");
    Step("free mouse");
    plat::HandOverStopListening();
    if (g_windowUp) DestroyMainWindow();
    g_windowUp = false;
    ReleaseBackEnds();
    Step("EXIT");
}

}  // namespace

int main(int argc, char** argv) {
    // Lines reach a pipe (setup.sh, a service log) in the order they were
    // written, beside the errors on the unbuffered standard error.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The arguments form one command-line text, as options run on to the
    // next "/" whatever the shell split them into.
    std::string arguments;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) arguments += ' ';
        arguments += argv[i];
    }
    static char argument[8192];
    if (arguments.size() >= sizeof argument) {
        plat::MessageBox("VKR", "Invalid command line");
        return EXIT_START_UP_FAILED;
    }
    std::memcpy(argument, arguments.c_str(), arguments.size() + 1);

    // 1: an instance of this folder already runs when it listens.
    AnotherInstanceFound = plat::HandOverInstanceRunning();
    BuildUpperTable();
    // The program's folder is found from the command line's first part: the
    // program's own full path, whatever name the shell started it by.
    char program[4096];
    std::string commandLine = std::string(plat::GetProgramPath(program, sizeof program) ? program : argv[0]) +
                              " " + arguments;
    // A link or a file for an instance that already runs is handed over,
    // and this one ends.
    const int handled = HandleUrlOrFileArgument(commandLine.c_str(), argument);
    if (handled == ARGUMENT_REFUSED) return EXIT_START_UP_FAILED;
    if (handled == ARGUMENT_DONE) return 0;
    // The folder may have changed to the program's own for a file argument.
    if (!AnotherInstanceFound) AnotherInstanceFound = plat::HandOverInstanceRunning();

    plat::InstallTerminationHandlers();
    // A paced clock for tests that race whole multiplayer sessions between
    // programs; every program of the race is started with the same rate.
    if (const char* rate = std::getenv("VKR_CLOCK_RATE"); rate && rate[0]) {
        char* end = nullptr;
        const long r = std::strtol(rate, &end, 10);
        if (end && *end == 0 && r >= 1 && r <= 16) plat::SetClockRate(static_cast<int>(r));
    }
    std::printf("Velkor %s\n", ProgramVersionText);
    if (!InDataFolder()) return EXIT_START_UP_FAILED;
    // The log of an instance that runs in this folder stays whole: a second
    // start adds its lines after the running one's.
    if (AnotherInstanceFound)
        StartLogBesideRunningInstance();
    else
        ResetLog();
    LogVersion();

    if (const int failed = StartUp(argument)) {
        PrintSteps("Start-up failed after");
        std::printf("See %s\n", LogFileName());
        return failed;
    }
    PrintSteps("Started");

    // The verification run plays its hot-lap replay straight after start-up
    // and ends with the run's exit code.
    if (StartMode == START_CHECK_REPLAY) {
        HotLapReport report{};
        // Asked for: the run is drawn offscreen and two of its frames kept.
        HotLapShots shots;
        const bool pictures = HotLapPicturesWanted() && shots.Start();
        const int code = VerifyHotLapReplay(HotLapCheckReplay, HLVC_LAP_DATA_NAME, &report, pictures ? &shots : nullptr);
        LogAndPrintF("Hot-lap check of %s", HotLapCheckReplay);
        if (report.track[0]) {
            LogAndPrintF("  track:  %s", report.track);
            LogAndPrintF("  car:    %s", report.car);
        }
        if (report.storedLap)
            LogAndPrintF("  stored lap: %u:%02u.%02u", report.storedLap / 6000, report.storedLap / 100 % 60,
                   report.storedLap % 100);
        if (report.drivenLap)
            LogAndPrintF("  verified lap: %u:%02u.%02u", report.drivenLap / 6000, report.drivenLap / 100 % 60,
                   report.drivenLap % 100);
        LogAndPrintF("  lap data: %s", report.lapDataFile[0] ? report.lapDataFile : "none written");
        if (report.problem[0]) LogAndPrintF("  replay: %s", report.problem);
        LogAndPrintF("  exit code %d: %s", code, HotLapExitText(code));
        if (HotLapPicturesWanted()) PrintHotLapPictures(shots, pictures);
        plat::RequestExitCode(code);
        QuitFlag = 1;
    }

    // With no display to show it, a run that is not a host, serves no
    // Dexlink programs and is not asked to stay ends once the entry screen
    // is up.
    const char* stay = std::getenv("VKR_HEADLESS_STAY");
    if (DedicatedMode == 0 && !RealBackEndsInUse() && !DexlinkIsOpen() &&
        !(stay && stay[0] && std::strcmp(stay, "0") != 0))
        EntryScreenHeadlessFrames = kHeadlessEntryFrames;

    if (!QuitFlag) RunMainLoop();
    LogF("main loop ended after %u frames, %u presented", FrameCount, PresentCount);
    if (StartMode != START_CHECK_REPLAY)
        std::printf("Main loop: the entry screen was %s; %u frames, %u presented%s\n",
                    EntryScreenSeen() ? "up" : "never up", FrameCount, PresentCount,
                    plat::TerminationRequested() ? "; ended by a signal" : "");

    ShutDown();
    PrintSteps("Shut down");
    std::printf("Options saved to %s. Debug log: %s\n", OptionsFileName(), LogFileName());
    return plat::ExitCodeRequested() ? plat::RequestedExitCode() : 0;
}
