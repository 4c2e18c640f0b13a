// The program entry of VKR: start-up in its fixed order, each step written
// to the debug log before it runs, then shut-down in its fixed order.
//
// The screens, the 3D view and the race session are not part of the program
// yet, so after start-up it says what it did and shuts down again.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/checksum.h"
#include "base/cmdline.h"
#include "base/colour.h"
#include "base/debuglog.h"
#include "base/fixmath.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/version.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"
#include "devices/controls.h"
#include "devices/sound.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/system.h"

namespace {

// Folders below the working folder that the program reads and writes.
const char* const kDataFolders[] = {
    "data",          "data/language", "data/misc",  "data/setups", "data/engine",
    "data/colours",  "data/spr",      "data/mpr",   "data/raf",    "data/layout",
    "data/shots",    "data/views",    "data/grids", "data/knw",    "data/script",
};

int g_stepsDone = 0;

void Step(const char* name) {
    Log(name);
    std::printf("  %s\n", name);
    ++g_stepsDone;
}

bool DataFolderWritable() {
    const char* probe = "data/~write_test";
    FILE* f = plat::OpenFile(probe, "wb");
    if (!f) return false;
    bool ok = std::fputs("x", f) >= 0;
    ok = std::fclose(f) == 0 && ok;
    plat::RemoveFile(probe);
    return ok;
}

int Fail(const char* text) {
    ErrorBox(text);
    plat::RequestExitCode(1);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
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
        return 1;
    }
    std::memcpy(argument, arguments.c_str(), arguments.size() + 1);
    // The program's folder is found from the command line's first part: the
    // program's own full path, whatever name the shell started it by.
    char program[4096];
    std::string commandLine =
        std::string(plat::GetProgramPath(program, sizeof program) ? program : argv[0]) + " " + arguments;
    // A link or a file for an instance that already runs is handed over,
    // and this one ends.
    if (!HandleUrlOrFileArgument(commandLine.c_str(), argument)) return 0;

    std::printf("Velkor %s\n", ProgramVersionText);
    ResetLog();
    LogVersion();

    Step("read config");

    Step("get command line");
    // A replay given as the argument is opened by the shell; anything else
    // (options, or a link's options) is parsed. The parser reads the options
    // file before the first setting it applies, after "settings" has named
    // another one; otherwise it is read here.
    if (ReplayArgumentType == FILE_TYPE_NONE) ParseCommandLine(argument);
    if (StartMode == START_ERROR) return Fail(CommandLineErrorText);
    bool hadConfig = OptionsFileWasRead() ? plat::PathExists(OptionsFileName()) : ReadOptionsFile();

    Step("data folder");
    for (const char* folder : kDataFolders)
        if (!plat::MakeDirectory(folder)) return Fail("Could not create the data folders");
    if (!DataFolderWritable()) return Fail("The data folder is not writable");

    Step("palette and crc table");
    InitPalette();
    InitCrcTable();

    Step("load language");
    ResetLanguageTable();
    if (!plat::PathExists("data/language/English.txt")) WriteEnglishFile();
    SelectLanguage(Options.language);
    CheckTranslationCodePage();

    Step("tables");
    BuildSinCosTables();
    InitIdentityTransform();
    InitVehicleClasses();
    InitGripTable();

    Step("controllers");
    BuildAxisCurves();
    bool sound = StartSound();

    Step("end of initialisation");
    std::printf("Started: options %s, language %s, sound %s.\n",
                hadConfig ? "read from the options file" : "at their defaults",
                SelectedLanguageName()[0] ? SelectedLanguageName() : "English",
                sound ? "on the silent output" : "off");
    std::printf("The screens, the 3D view and races are not built yet; shutting down.\n");

    Step("close sound");
    CloseSound();
    Step("save config");
    bool saved = WriteOptionsFile();
    Step("EXIT");
    std::printf("Options %s %s. Debug log: %s\n", saved ? "saved to" : "could not be saved to",
                OptionsFileName(), LogFileName());
    return plat::ExitCodeRequested() ? plat::RequestedExitCode() : 0;
}
