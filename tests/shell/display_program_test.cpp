// The program itself and the back-ends it chooses: on a display (a private
// X server) `VKR` opens its window and draws with OpenGL until it is told to
// end, and a remote control program's screenshot of it is the window's
// frame with the program's button caption drawn. Headless it says why in deb.log, and runs as before.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dexlink_client.h"
#include "platform/pictures.h"
#include "program_fixture.h"
#include "support/datalinks.h"
#include "support/testutil.h"
#include "support/xdisplay.h"

namespace {

namespace fs = std::filesystem;

// A folder of the test's own that sees the generated data, with its
// options file.
struct RunFolder {
    testutil::TempDir temp;
    std::string dir = fs::absolute(temp.path()).string();
    explicit RunFolder(const std::string& options) {
        const fs::path back = fs::current_path();
        fs::current_path(dir);
        testutil::LinkGeneratedData(testutil::DataRoot());
        fs::current_path(back);
        testutil::WriteText(dir + "/cfg.txt", options);
    }
    std::string log() const { return dir + "/deb.log"; }
};

// Sets (or, for null, removes) an environment variable for the children
// started while it lives, and puts the old value back.
struct EnvVar {
    std::string name, old;
    bool had;
    EnvVar(const char* n, const char* value) : name(n) {
        const char* o = getenv(n);
        had = o != nullptr;
        if (had) old = o;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~EnvVar() {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

std::string BackEndLine(const std::string& log) {
    for (const std::string& line : programtest::LogLines(log))
        if (line.rfind("Back-ends: ", 0) == 0) return line;
    return "";
}

// A DL_SSH asking for a screenshot of that name (40 bytes).
std::vector<uint8_t> ScreenshotPacket(uint8_t reqI, const std::string& name) {
    std::vector<uint8_t> b(40, 0);
    b[0] = 40;
    b[1] = 49;
    b[2] = reqI;
    for (size_t i = 0; i < name.size() && i < 31; ++i) b[8 + i] = uint8_t(name[i]);
    return b;
}

}  // namespace

TEST(DisplayProgram, OnADisplayItsWindowIsDrawnShotForARemoteProgramAndEndsWhenTold) {
    VKR_NEED_DISPLAY(display);
    EnvVar audio("SDL_AUDIODRIVER", "dummy");
    EnvVar headless("VKR_HEADLESS", nullptr);
    EnvVar video("SDL_VIDEODRIVER", nullptr);
    // A user who has been through the first-run wizard: the entry screen.
    RunFolder f("Start Windowed 1\nWindow 40 30 680 510\nShot Type 2\nWelcome U 0\n");
    const uint16_t port = testutil::FreePort();
    ASSERT_NE(port, 0);
    plat::Process p;
    programtest::KillOnExit guard{&p};
    ASSERT_TRUE(programtest::Start(&p, VKR_PROGRAM, "VKR", {"/dexlink=" + std::to_string(port)}, f.dir));
    ASSERT_TRUE(programtest::WaitForText(f.log(), "entry screen", 30000));
    EXPECT_EQ(BackEndLine(f.log()).rfind("Back-ends: window on the x11 display, OpenGL; controllers over SDL; sound over SDL dummy", 0), 0u)
        << BackEndLine(f.log());

    // A remote control program puts a button on the entry screen and asks
    // for a screenshot: taken at the end of a drawn frame, it is the
    // window's frame, with the button's caption.
    dlc::Client c;
    ASSERT_TRUE(c.ConnectTcp(port));
    dlc::Init init;
    init.reqI = 1;
    init.flags = dlc::DLF_LOCAL;
    ASSERT_TRUE(c.SendInit(init));
    ASSERT_TRUE(c.WaitForType(dlc::DLP_VER, 10000));
    // Clickable, light (0x10), in the title colour (1), at L 40 T 60,
    // 120 x 30 units of 200.
    ASSERT_TRUE(c.SendRaw(dlc::ButtonPacket(2, 0, 3, 0, 0x08 | 0x10 | 1, 40, 60, 120, 30, "Velkor")));
    ASSERT_TRUE(c.Ping(3, 10000));
    ASSERT_TRUE(c.SendRaw(ScreenshotPacket(7, "window")));
    dlc::Packet answer;
    ASSERT_TRUE(c.WaitForType(49, 20000, &answer));
    EXPECT_EQ(answer.ReqI(), 7);
    EXPECT_EQ(answer.U8(3), 0) << "saved";
    EXPECT_EQ(answer.Text(8, 32), "window.png");
    plat::Picture shot;
    char error[plat::PICTURE_ERROR_BYTES] = "";
    ASSERT_TRUE(plat::ReadPictureFile((f.dir + "/data/shots/window.png").c_str(), &shot, error)) << error;
    ASSERT_EQ(shot.width, 640) << "the window's client rectangle";
    ASSERT_EQ(shot.height, 480);
    auto at = [&](int x, int y) { return shot.pixels[size_t(y) * 640 + size_t(x)] & 0xFFFFFFu; };
    // The button's rectangle is 128..512 x 144..216 pixels: its caption's
    // glyphs stand in its middle in the title colour (yellow green), which
    // nothing else of the entry screen there has.
    auto titleInk = [&](int x, int y) {
        const uint32_t c = at(x, y);
        const int r = int(c >> 16) & 255, g = int(c >> 8) & 255, b = int(c) & 255;
        return g > 180 && r > 140 && b < r - 60;
    };
    int caption = 0, below = 0;
    for (int y = 144; y < 216; ++y)
        for (int x = 240; x < 400; ++x) caption += titleInk(x, y);
    for (int y = 240; y < 312; ++y)
        for (int x = 240; x < 400; ++x) below += titleInk(x, y);
    EXPECT_GT(caption, 100) << "the caption's glyph pixels";
    EXPECT_EQ(below, 0) << "below the button";
    // A name that reaches out of the shots folder is refused at once.
    ASSERT_TRUE(c.SendRaw(ScreenshotPacket(8, "../window")));
    ASSERT_TRUE(c.WaitForType(49, 20000, &answer));
    EXPECT_EQ(answer.ReqI(), 8);
    EXPECT_EQ(answer.U8(3), 2);

    kill(p.pid, SIGTERM);
    EXPECT_EQ(plat::WaitProcess(&p, 20000), 0) << "the orderly exit";
    const std::vector<std::string> log = programtest::LogLines(f.log());
    EXPECT_EQ(log.back(), "EXIT");
}

// Without the real back-ends the program says which it uses and why, and
// runs as it does headless.
TEST(ProgramBackEnds, HeadlessRunsSayWhy) {
    const struct {
        const char* name;
        const char* headlessVariable;
        const char* argument;
        const char* line;
    } cases[] = {
        {"environment", "1", nullptr, "Back-ends: headless (VKR_HEADLESS=1)"},
        {"no display", nullptr, nullptr, "Back-ends: headless (no display could be opened: "},
        {"dedicated host", nullptr, "/dedicated=invisible", "Back-ends: headless (a dedicated host without graphics)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // X11 only, and no server to reach: no display can be opened.
        EnvVar video("SDL_VIDEODRIVER", "x11");
        EnvVar display("DISPLAY", nullptr);
        EnvVar headless("VKR_HEADLESS", c.headlessVariable);
        RunFolder f("");
        plat::Process p;
        programtest::KillOnExit guard{&p};
        std::vector<std::string> args;
        if (c.argument) args.push_back(c.argument);
        ASSERT_TRUE(programtest::Start(&p, VKR_PROGRAM, "VKR", args, f.dir));
        ASSERT_TRUE(programtest::WaitForText(f.log(), "entry screen", 30000));
        if (c.argument) kill(p.pid, SIGTERM);  // a host stays until told
        EXPECT_EQ(plat::WaitProcess(&p, 20000), 0);
        EXPECT_EQ(BackEndLine(f.log()).rfind(c.line, 0), 0u) << BackEndLine(f.log());
    }
}
