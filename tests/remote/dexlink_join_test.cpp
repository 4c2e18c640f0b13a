// A program connected to a real dedicated host on 127.0.0.1 hears of the
// session and of a guest that joins it and leaves: the guest is one of our
// own that speaks the join exchange over its own sockets. The host is ended
// by its process id.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "dexlink_client.h"
#include "dexlink_fixture.h"
#include "platform/process.h"
#include "platform/sockets.h"
#include "shell/program_fixture.h"
#include "support/datalinks.h"
#include "support/joinguest.h"
#include "support/testutil.h"

namespace fs = std::filesystem;
using dlc::Packet;

namespace {

constexpr uint8_t DLP_DLM = 10, DLP_NCN = 18, DLP_CONN_LEFT = 19, DLP_NCI = 57, TINY_DLM = 10;

class DexlinkJoin : public ::testing::Test {
protected:
    void SetUp() override {
        dir = dlfix::ProgramFolder(temp);
        port = testutil::FreePort();
        dexlink = testutil::FreePort();
        ASSERT_NE(port, 0);
        ASSERT_NE(dexlink, 0);
    }
    void TearDown() override {
        if (host.pid > 0) {
            kill(host.pid, SIGKILL);
            plat::WaitProcess(&host, 10000);
            host.pid = -1;
        }
    }
    std::string Log() const { return dir + "/deb.log"; }

    testutil::TempDir temp;
    std::string dir;
    uint16_t port = 0, dexlink = 0;
    plat::Process host;
};

TEST_F(DexlinkJoin, AHostsProgramHearsOfAGuestThatJoinsAndIsLost) {
    ASSERT_TRUE(programtest::Start(&host, VKR_PROGRAM, "VKR",
                                   {"/host=Velkor Test", "/port=" + std::to_string(port), "/dedicated=nogfx",
                                    "/track=VE1", "/usemaster=no", "/dexlink=" + std::to_string(dexlink)},
                                   dir));
    ASSERT_TRUE(programtest::WaitForText(Log(), "Track loaded (VE1)", 60000)) << testutil::ReadText(Log());
    dlc::Client c;
    ASSERT_TRUE(c.ConnectTcp(dexlink));
    dlc::Init init;
    init.name = "league";
    init.reqI = 1;
    ASSERT_TRUE(c.SendInit(init));
    ASSERT_TRUE(c.WaitForType(dlc::DLP_VER, 20000));
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(TINY_DLM, 2)));
    Packet dlm;
    ASSERT_TRUE(c.WaitFor([](const Packet& p) { return p.Type() == DLP_DLM && p.ReqI() == 2; }, 10000, &dlm));
    EXPECT_EQ(dlm.U8(4), 1) << "the host";
    EXPECT_EQ(dlm.Text(8, 32), "Velkor Test");

    joinguest::Guest guest;
    ASSERT_TRUE(guest.Connect(port));
    ASSERT_TRUE(guest.Join("stayer_k", "Stayer")) << guest.failure << guest.refusal;
    Packet ncn, nci;
    ASSERT_TRUE(c.WaitForType(DLP_NCN, 20000, &ncn));
    EXPECT_EQ(ncn.U8(3), guest.ucid);
    EXPECT_EQ(ncn.Text(4, 24), "stayer_k");
    EXPECT_EQ(ncn.Text(28, 24), "Stayer");
    EXPECT_EQ(ncn.U8(53), 2) << "the host and the guest";
    EXPECT_EQ(ncn.U8(54), 0x04);
    ASSERT_TRUE(c.WaitForType(DLP_NCI, 10000, &nci));
    EXPECT_EQ(nci.U8(3), guest.ucid);
    EXPECT_EQ(nci.U32(12), plat::IPV4_LOOPBACK) << "127.0.0.1 as the socket layer keeps it";

    // A program that decides join requests hears the guest's and refuses it;
    // the host tells the guest so.
    dlc::Client marshal;
    ASSERT_TRUE(marshal.ConnectTcp(dexlink));
    dlc::Init decides;
    decides.name = "marshal";
    decides.flags = dlc::DLF_REQ_JOIN;
    decides.reqI = 1;
    ASSERT_TRUE(marshal.SendInit(decides));
    ASSERT_TRUE(marshal.WaitForType(dlc::DLP_VER, 20000));
    joinguest::Frame request(1 + 96, 0);
    request[0] = joinguest::KIND_CONTROL;
    request[1] = 3;  // the join request of a human driver
    ASSERT_TRUE(guest.SendFrame(request));
    Packet npl;
    ASSERT_TRUE(marshal.WaitForType(dlc::DLP_NPL, 20000, &npl)) << testutil::ReadText(Log());
    EXPECT_EQ(npl.U8(4), guest.ucid);
    EXPECT_NE(npl.U8(3), 0) << "the player id it is to get";
    EXPECT_EQ(npl.Text(8, 24), "Stayer");
    EXPECT_EQ(npl.U8(73), 0);
    ASSERT_TRUE(marshal.SendRaw({16, 58, 0, 0, guest.ucid, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    bool refused = false;
    for (int i = 0; i < 200 && !refused; ++i) {
        const joinguest::Frame f = guest.Next(100);
        refused = f.size() >= 3 && f[0] == joinguest::KIND_CONTROL && f[1] == 82 && f[2] == 3;
    }
    EXPECT_TRUE(refused) << "the refusal of a join request";

    // The guest's connection drops: it is removed as lost.
    guest.Close();
    Packet left;
    ASSERT_TRUE(c.WaitForType(DLP_CONN_LEFT, 30000, &left)) << testutil::ReadText(Log());
    EXPECT_EQ(left.U8(3), guest.ucid);
    EXPECT_EQ(left.U8(4), 2) << "connection lost";
    EXPECT_EQ(left.U8(5), 1) << "the host alone";
}

}  // namespace
