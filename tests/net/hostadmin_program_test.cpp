// A dedicated host run by its guests: real programs on 127.0.0.1, a
// dedicated host of the local network ("/dedicated=nogfx",
// "/usemaster=no") with an admin password and guest programs that join
// it, each in a folder of its own that sees the
// generated data. The guests type their lines through their Dexlink ports
// as a person would in the chat line; what the host did is read from its
// debug log (a host without a window logs its messages), what a guest was
// told from the message lines its Dexlink port reports. Every wait is
// bounded and every program is ended by its process id.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "dexlink_client.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "shell/program_fixture.h"
#include "support/testutil.h"

namespace fs = std::filesystem;
using dlc::Packet;

namespace {

constexpr uint32_t kStartMs = 60000;
constexpr uint32_t kReplyMs = 30000;

struct Program {
    std::string dir;
    plat::Process process;
    uint16_t dexlink = 0;
    std::unique_ptr<dlc::Client> control;
    std::string Log() const { return dir + "/deb.log"; }
    std::string Text() const { return testutil::ReadText(Log()); }
};

class HostAdmin : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::absolute(temp.path()).string();
        port = testutil::FreePort();
        ASSERT_NE(port, 0);
    }
    void TearDown() override {
        for (Program& p : programs) End(p);
    }
    static void End(Program& p) {
        p.control.reset();
        if (p.process.pid <= 0) return;
        kill(p.process.pid, SIGKILL);
        plat::WaitProcess(&p.process, 10000);
        p.process.pid = -1;
    }

    // A folder of its own that sees the generated data; the host's own
    // files (bans, status) are written in its own data/misc.
    std::string Folder(const std::string& name) {
        const std::string dir = root + "/" + name;
        std::error_code ec;
        fs::create_directories(dir + "/data/spr", ec);
        fs::create_directories(dir + "/data/misc", ec);
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(testutil::DataRoot()) / "data", ec)) {
            const std::string leaf = e.path().filename().string();
            if (leaf == "spr" || leaf == "misc") continue;
            fs::create_symlink(e.path(), fs::path(dir) / "data" / leaf, ec);
        }
        return dir;
    }

    Program& StartHost() {
        Program& h = programs.emplace_back();
        h.dir = Folder("host");
        const std::vector<std::string> args = {"/host=Velkor Test", "/port=" + std::to_string(port),
                                               "/dedicated=nogfx",  "/track=VE1",
                                               "/admin=chief7",     "/maxguests=4",
                                               "/select=no",        "/usemaster=no"};
        EXPECT_TRUE(programtest::Start(&h.process, VKR_PROGRAM, "VKR", args, h.dir));
        EXPECT_TRUE(programtest::WaitForText(h.Log(), "Track loaded (VE1)", kStartMs)) << h.Text();
        return h;
    }

    // A guest program in the session, its Dexlink port connected.
    Program& Join(const std::string& name, const std::string& folder, const std::vector<std::string>& more = {}) {
        Program& g = programs.emplace_back();
        g.dir = Folder(folder);
        g.dexlink = testutil::FreePort();
        EXPECT_TRUE(programtest::Start(&g.process, VKR_PROGRAM, "VKR",
                                       programtest::GuestArguments(port, name, g.dexlink, more), g.dir));
        return g;
    }
    bool Joined(Program& g) { return programtest::WaitForText(g.Log(), "joined Velkor Test", kStartMs); }

    static void Control(Program& g) {
        ASSERT_TRUE(programtest::WaitForText(g.Log(), "entry screen", kStartMs));
        g.control = std::make_unique<dlc::Client>();
        bool connected = false;
        for (int i = 0; i < 200 && !connected; ++i) {
            connected = g.control->ConnectTcp(g.dexlink);
            if (!connected) plat::SleepMs(50);
        }
        ASSERT_TRUE(connected);
        dlc::Init init;
        init.name = "typist";
        init.reqI = 1;
        ASSERT_TRUE(g.control->SendInit(init));
        ASSERT_TRUE(g.control->WaitForType(dlc::DLP_VER, 20000));
    }

    // The guest types a line into its chat line.
    static void Type(Program& g, const std::string& line) {
        ASSERT_TRUE(g.control->SendRaw(dlc::CommandPacket(line))) << line;
    }
    // A message line shown to the guest holds the text.
    static bool Told(Program& g, const std::string& text) {
        return g.control->WaitFor(
            [&](const Packet& p) { return p.Type() == dlc::DLP_MESSAGE && p.Text(8, 128).find(text) != std::string::npos; },
            kReplyMs);
    }

    testutil::TempDir temp;
    std::string root;
    uint16_t port = 0;
    std::list<Program> programs;  // addresses stay
};

TEST_F(HostAdmin, AnAdminGuestKicksBansAndChangesTheTrackOfADedicatedHostAndAPlainGuestIsRefused) {
    Program& host = StartHost();
    ASSERT_FALSE(HasFatalFailure());
    Program& chief = Join("Chief", "chief", {"/pass=chief7"});
    ASSERT_TRUE(Joined(chief)) << chief.Text() << host.Text();
    Program& racer = Join("Racer", "racer");
    ASSERT_TRUE(Joined(racer)) << racer.Text() << host.Text();
    Control(chief);
    Control(racer);
    ASSERT_FALSE(HasFatalFailure());

    // Without the admin password a guest changes nothing.
    for (const char* line : {"/kick Chief", "/ban Chief 3", "/track VE2"}) {
        SCOPED_TRACE(line);
        Type(racer, line);
        EXPECT_TRUE(Told(racer, "You do not have admin rights")) << racer.Text();
    }

    // The admin kicks the other guest, who may come back.
    Type(chief, "/kick Racer");
    ASSERT_TRUE(programtest::WaitForText(host.Log(), "was kicked", kReplyMs)) << host.Text();
    End(racer);
    Program& again = Join("Racer", "racer2");
    ASSERT_TRUE(Joined(again)) << again.Text() << host.Text();

    // A ban for a day: the guest goes, and is refused when it comes back.
    Type(chief, "/ban Racer 1");
    ASSERT_TRUE(programtest::WaitForText(host.Log(), "was banned", kReplyMs)) << host.Text();
    EXPECT_NE(host.Text().find("User is banned for 1 day"), std::string::npos);
    EXPECT_TRUE(fs::exists(host.dir + "/data/misc/bans.ban"));
    End(again);
    Program& banned = Join("Racer", "racer3");
    EXPECT_TRUE(programtest::WaitForText(banned.Log(), "Refused by host", kStartMs)) << banned.Text();
    EXPECT_EQ(banned.Text().find("joined Velkor Test"), std::string::npos);

    // The admin changes the track: the host's status display shows it.
    Type(chief, "/track VE2");
    const std::string status = host.dir + "/host" + std::to_string(port) + ".txt";
    EXPECT_TRUE(programtest::WaitForText(status, "Track : VE2", kReplyMs)) << testutil::ReadText(status);
    // The admin password is in no log.
    for (const Program& p : programs) EXPECT_EQ(p.Text().find("chief7"), std::string::npos) << p.dir;
}

}  // namespace
