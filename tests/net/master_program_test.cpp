// Joining a host by its name through the master server, between real
// programs on 127.0.0.1: a dedicated host that lists itself
// ("/usemaster=yes") and a guest started with "/join=<host name>", each
// with its own master server that the test plays (the "Master Server "
// option of each program's options file names it). The host registers,
// the master announces the guest to it, the guest is told the host's
// address and ticket, and the host admits it and tells its master. Every
// wait is bounded and every program is ended by its process id.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "net/master.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "shell/program_fixture.h"
#include "support/fakemaster.h"
#include "support/testutil.h"

namespace fs = std::filesystem;

namespace {

using fakemaster::Bytes;
using fakemaster::Tag;

struct Program {
    std::string dir;
    plat::Process process;
    std::string Log() const { return dir + "/deb.log"; }
    ~Program() {
        if (process.pid <= 0) return;
        kill(process.pid, SIGKILL);
        plat::WaitProcess(&process, 10000);
    }
};

// The next frame of the master within the time, the tag's when one is given.
Bytes NextFrame(fakemaster::FakeMaster& m, const std::string& tag, uint32_t timeoutMs) {
    const uint32_t start = plat::TimeMs();
    while (uint32_t(plat::TimeMs() - start) < timeoutMs) {
        const Bytes f = m.Take();
        if (!f.empty() && (tag.empty() || Tag(f) == tag)) return f;
        if (f.empty()) plat::SleepMs(5);
    }
    return {};
}

std::string FieldText(const Bytes& b, size_t at, size_t n) {
    std::string s(reinterpret_cast<const char*>(b.data() + at), n);
    return s.substr(0, s.find('\0'));
}

class MasterProgram : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::absolute(temp.path()).string();
        port = testutil::FreePort();
        ASSERT_NE(port, 0);
    }
    // A program's folder whose options file names its master server.
    std::string Folder(const std::string& name, const fakemaster::FakeMaster& m) {
        const std::string dir = programtest::MakeLinkedDataFolder(root, name);
        std::ofstream(dir + "/cfg.txt") << "Master Server " << m.Address() << "\n";
        return dir;
    }
    testutil::TempDir temp;
    std::string root;
    uint16_t port = 0;
};

TEST_F(MasterProgram, AGuestJoinsAHostByNameThroughTheMasterAndTheHostAdmitsTheAnnouncedGuest) {
    fakemaster::FakeMaster hostMaster, guestMaster;
    Program host;
    host.dir = Folder("host", hostMaster);
    ASSERT_TRUE(programtest::Start(&host.process, VKR_PROGRAM, "VKR",
                                   {"/host=Velkor Test", "/port=" + std::to_string(port), "/dedicated=nogfx",
                                    "/track=VE1", "/usemaster=yes"},
                                   host.dir));
    const Bytes registration = NextFrame(hostMaster, "", 60000);
    ASSERT_EQ(registration.size(), size_t(MASTER_REQUEST_BYTES)) << testutil::ReadText(host.Log());
    EXPECT_EQ(registration[6], 0x80 | MASTER_REGISTER_HOST);
    EXPECT_EQ(FieldText(registration, 8, 32), "Velkor Test");
    EXPECT_EQ(plat::LoadLe16(registration.data() + 72), port);
    EXPECT_EQ(registration[64], MASTER_CLIENT_KIND_DEDICATED);
    ASSERT_TRUE(hostMaster.Send({0, 0, 0, 0}));
    EXPECT_EQ(NextFrame(hostMaster, "HVP", 10000).size(), 8u);
    EXPECT_EQ(NextFrame(hostMaster, "HIP", 10000).size(), 20u);

    Program guest;
    guest.dir = Folder("guest", guestMaster);
    ASSERT_TRUE(programtest::Start(&guest.process, VKR_PROGRAM, "VKR", {"/join=Velkor Test", "/player=Walker"},
                                   guest.dir));
    const Bytes lookup = NextFrame(guestMaster, "", 60000);
    ASSERT_EQ(lookup.size(), size_t(MASTER_REQUEST_BYTES)) << testutil::ReadText(guest.Log());
    EXPECT_EQ(lookup[6], 0x80 | MASTER_FIND_HOST);
    EXPECT_EQ(FieldText(lookup, 8, 32), "Velkor Test");

    // The master announces the guest to the host by the user name the guest
    // will give (its driver name, there being no online name), then tells
    // the guest the host's address with the same ticket.
    Bytes announce(32, 0);
    std::memcpy(announce.data(), "Walker", 6);
    plat::StoreLe32(announce.data() + 24, 0xABCD0123u);
    plat::StoreLe16(announce.data() + 28, 0x0F0F);
    plat::StoreLe16(announce.data() + 30, 0x1234);
    ASSERT_TRUE(hostMaster.Send(announce));
    const Bytes ok = NextFrame(hostMaster, "JOK", 10000);
    ASSERT_EQ(ok.size(), 12u);
    EXPECT_EQ(plat::LoadLe32(ok.data() + 4), 0xABCD0123u);
    EXPECT_EQ(plat::LoadLe16(ok.data() + 8), 0);
    Bytes address(20, 0);
    plat::StoreLe16(address.data() + 2, port);
    address[4] = 127, address[7] = 1;
    plat::StoreLe32(address.data() + 8, 0xABCD0123u);
    plat::StoreLe16(address.data() + 12, 0x0F0F);
    plat::StoreLe16(address.data() + 14, 0x1234);
    ASSERT_TRUE(guestMaster.Send(address));

    const Bytes joined = NextFrame(hostMaster, "JNJ", 60000);
    ASSERT_EQ(joined.size(), 32u) << testutil::ReadText(host.Log()) << testutil::ReadText(guest.Log());
    EXPECT_EQ(plat::LoadLe32(joined.data() + 4), 0xABCD0123u);
    EXPECT_EQ(FieldText(joined, 8, 24), "Walker");
    EXPECT_TRUE(programtest::WaitForText(host.Log(), "connected (Walker)", 10000));
}

}  // namespace
