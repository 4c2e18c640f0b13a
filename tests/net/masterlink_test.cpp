// A host that reports to the master server, against a master the test
// plays on 127.0.0.1: its registration (the bytes the master sees, the
// verdicts it may get), and its link during a session: the details and race
// status it reports, a guest the master announces that then joins with the
// master's ticket and is admitted, a kick from the master, the keep-alive
// of a quiet link and the reconnection after it is lost.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "base/options.h"
#include "base/services.h"
#include "net/connections.h"
#include "net/hostjoin.h"
#include "net/hostregistration.h"
#include "net/master.h"
#include "net/masterlink.h"
#include "net/session.h"
#include "net_fixture.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "race/session.h"
#include "shell/mainloop.h"
#include "shell/messages.h"
#include "support/fakemaster.h"
#include "support/joinguest.h"
#include "support/testhost.h"
#include "support/testutil.h"
#include "world/track_fixture.h"
#include "world/world.h"

namespace {

using fakemaster::Bytes;
using fakemaster::Tag;

std::string FieldText(const Bytes& b, size_t at, size_t n) {
    std::string s(reinterpret_cast<const char*>(b.data() + at), n);
    return s.substr(0, s.find('\0'));
}

// Waits for the registration thread (about five seconds at most).
bool RegistrationEnds() {
    for (int i = 0; i < 5000 && RegistrationThreadRunning(); ++i) plat::SleepMs(1);
    return !RegistrationThreadRunning();
}

class HostRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        saved = Options;
        InitNetLock();
        netfix::ResetNet();
        ResetLocalSession();
        master.Name();
        std::snprintf(Options.gameName, sizeof Options.gameName, "Night Races");
        std::snprintf(Options.gamePort, sizeof Options.gamePort, "29500");
        Options.gamePass[0] = 0;
        Options.connToMaster = 1;
        Registration.noList = 0;
    }
    void TearDown() override {
        RegistrationEnds();
        CloseMasterLink();
        netfix::ResetNet();
        ResetLocalSession();
        DedicatedMode = 0;
        LocalMasterId = 0;
        Options = saved;
    }
    // A registration started, the master's reply to its request sent.
    Bytes Register(const Bytes& reply) {
        EXPECT_TRUE(StartHostRegistration());
        Bytes request = master.Wait();
        if (!reply.empty()) EXPECT_TRUE(master.Send(reply));
        return request;
    }
    fakemaster::FakeMaster master;
    OptionValues saved;
};

TEST_F(HostRegistration, TheMasterSeesTheHostsNameFlagsAndPortAndAnAcceptedHostTellsItsVersionAndDetails) {
    std::snprintf(Options.gamePass, sizeof Options.gamePass, "velvet9");
    Registration.noList = 1;  // the start-new-host screen is open
    Bytes accept(8, 0);
    plat::StoreLe32(accept.data() + 4, 0x00C0FFEEu);
    const Bytes request = Register(accept);
    ASSERT_EQ(request.size(), size_t(MASTER_REQUEST_BYTES));
    EXPECT_EQ(request[6], 0x80 | MASTER_REGISTER_HOST);
    EXPECT_EQ(request[7], 0x01) << "a password, not modified, not hidden";
    EXPECT_EQ(FieldText(request, 8, 32), "Night Races");
    EXPECT_EQ(plat::LoadLe16(request.data() + 72), 29500);
    EXPECT_EQ(request[64], MASTER_CLIENT_KIND);
    EXPECT_EQ(std::string(request.begin(), request.end()).find("velvet9"), std::string::npos);

    const Bytes version = master.Wait();
    EXPECT_EQ(version, (Bytes{'H', 'V', 'P', 0, 3, 6, 'U', 0}));
    const Bytes details = master.Wait();
    ASSERT_EQ(details.size(), 20u);
    EXPECT_EQ(Tag(details), "HIP");
    EXPECT_NE(plat::LoadLe32(details.data() + 12) & 8u, 0u) << "the password flag";
    ASSERT_TRUE(RegistrationEnds());
    EXPECT_EQ(HostRegistrationOutcome(), 1);
    EXPECT_EQ(LocalMasterId.load(), 0x00C0FFEEu);
    EXPECT_TRUE(MasterLinkUp()) << "left open for the host's reports";
    for (Bytes f = master.Take(); !f.empty(); f = master.Take())
        EXPECT_TRUE(Tag(f) != "HP2" && Tag(f) != "HP3") << "no id list from the start-new-host screen";
}

TEST_F(HostRegistration, ARunningHostThatRegistersAgainSendsTheIdsOfItsConnections) {
    struct Case {
        int dedicated, connections;
        const char* tag;
        size_t size;
        uint32_t firstId;
    } cases[] = {
        {0, 3, "HP2", 100, 100},     // the host's own id first
        {1, 3, "HP2", 100, 101},     // a dedicated host leaves itself out
        {0, 24, "HP2", 100, 100},
        {0, 25, "HP3", 196, 100},
        {1, 25, "HP2", 100, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connections);
        DedicatedMode = c.dedicated;
        Session.connectionCount = c.connections;
        for (int i = 0; i < c.connections; ++i) Session.connections[i].masterId = 100u + uint32_t(i);
        ASSERT_EQ(Register({0, 0, 0, 0}).size(), size_t(MASTER_REQUEST_BYTES));
        Bytes ids;
        for (int i = 0; i < 4 && Tag(ids) != "HP2" && Tag(ids) != "HP3"; ++i) ids = master.Wait();
        ASSERT_EQ(Tag(ids), c.tag);
        ASSERT_EQ(ids.size(), c.size);
        const int sent = c.connections - c.dedicated;
        EXPECT_EQ(plat::LoadLe32(ids.data() + 4), c.firstId);
        EXPECT_EQ(plat::LoadLe32(ids.data() + 4 * sent), c.firstId + uint32_t(sent) - 1);
        if (4 + 4 * size_t(sent) < ids.size()) EXPECT_EQ(plat::LoadLe32(ids.data() + 4 + 4 * sent), 0u);
        ASSERT_TRUE(RegistrationEnds());
        CloseMasterLink();
        master.Hang();
    }
}

TEST_F(HostRegistration, ARefusedRegistrationClosesTheLinkAndSaysWhy) {
    Bytes serverText(32, 0);
    std::memcpy(serverText.data(), "Too many hosts here", 19);
    struct Case {
        const char* what;
        Bytes reply;
        int dedicated;
        const char* text;
    } cases[] = {
        {"the name is taken", {1, 0, 0, 0}, 0, "Host name is already in use"},
        {"an unknown verdict", {7, 0, 0, 0}, 0, "Unexpected reply"},
        {"an id for a dedicated host", Bytes(8, 0), 1, "Unexpected reply"},
        {"the server's own words", serverText, 0, "Too many hosts here"},
        {"a reply of 12 bytes", Bytes(12, 0), 0, "Unexpected size packet"},
        {"the master hangs up", {}, 0, "Error while waiting for reply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DedicatedMode = c.dedicated;
        ASSERT_EQ(Register(c.reply).size(), size_t(MASTER_REQUEST_BYTES));
        if (c.reply.empty()) master.Hang();
        ASSERT_TRUE(RegistrationEnds());
        EXPECT_EQ(HostRegistrationOutcome(), -2);
        EXPECT_STREQ(RegistrationErrorText(Registration.result.load()), c.text);
        EXPECT_FALSE(MasterLinkUp());
        ClearShownMessages();
        ShowRegistrationError(nullptr);
        EXPECT_TRUE((netfix::CountMessages(c.text) > 0));
        master.Hang();
    }
    // No master at all: the master's own error, no registration result.
    {
        fakemaster::FakeMaster gone;
        gone.Name();
    }
    ASSERT_TRUE(StartHostRegistration());
    ASSERT_TRUE(RegistrationEnds());
    EXPECT_EQ(HostRegistrationOutcome(), -1);
    EXPECT_EQ(MasterError.load(), MASTER_ERROR_NO_PORT);
}

// ---- The link during a session ---------------------------------------------------------------

class HostMasterLink : public ::testing::Test {
protected:
    void SetUp() override {
        InitNetLock();
        netfix::ResetNet();
        track = std::make_unique<trackfix::LoadedTrack>("velkorring", "VE", 1);
        ASSERT_TRUE(track->opened);
        CurrentWorld = track->world;
        race = std::make_unique<RaceSession>();
        race->Reset();
        CurrentRace = race.get();
        port = testutil::FreePort();
        ASSERT_NE(port, 0);
        ASSERT_TRUE(host.Start(port, 8, "Night Host"));
        Options.connToMaster = 1;
        Session.masterReports = 1;
        savedFrameTime = FrameTimeMs;
        FrameTimeMs = testhost::kFrameMs;
        ASSERT_TRUE(master.Link(MASTER_REGISTER_HOST));
        ResetMasterLinkUpkeep();
        ResetMasterReconnect();
    }
    void TearDown() override {
        RegistrationEnds();
        CloseMasterLink();
        FrameTimeMs = savedFrameTime;
        host.Stop();
        netfix::ResetNet();
        race->FreePlayerObjects();
        CurrentRace = nullptr;
        CurrentWorld = nullptr;
    }
    // The master's next frame of the tag, the host running meanwhile.
    Bytes Next(const std::string& tag, int frames = 300) {
        for (int i = 0; i < frames; ++i) {
            for (Bytes f = master.Take(); !f.empty(); f = master.Take()) {
                if (Tag(f) == tag) return f;
                seen.push_back(f);
            }
            host.Frame();
            plat::SleepMs(1);
        }
        return {};
    }
    std::unique_ptr<trackfix::LoadedTrack> track;
    std::unique_ptr<RaceSession> race;
    testhost::Host host;
    uint16_t port = 0;
    uint32_t savedFrameTime = 0;
    fakemaster::FakeMaster master;
    std::vector<Bytes> seen;
};

TEST_F(HostMasterLink, AGuestTheMasterAnnouncesJoinsWithItsTicketAndTheMasterHearsOfItsJoinTheRaceAndItsKick) {
    const Bytes details = Next("HIP");
    ASSERT_EQ(details.size(), 20u);
    EXPECT_EQ(details[7], 8) << "eight places";
    const Bytes first = Next("HRS");
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first[7], 0) << "the status after the first details is a forced one";
    host.Frame();
    EXPECT_TRUE(master.Take().empty()) << "unchanged details and status are not sent again";

    // The master announces a guest: its user name and ticket words.
    Bytes announce(32, 0);
    std::memcpy(announce.data(), "Visitor", 7);
    plat::StoreLe32(announce.data() + 24, 0x7777u);
    plat::StoreLe16(announce.data() + 28, 0x11);
    plat::StoreLe16(announce.data() + 30, 0x22);
    ASSERT_TRUE(master.Send(announce));
    const Bytes ok = Next("JOK");
    ASSERT_EQ(ok.size(), 12u);
    EXPECT_EQ(plat::LoadLe32(ok.data() + 4), 0x7777u);
    EXPECT_EQ(plat::LoadLe16(ok.data() + 8), 0) << "added";

    // A guest with other ticket words is not let in; the announced one is.
    joinguest::Guest stranger([this] { host.Frame(); });
    ASSERT_TRUE(stranger.Connect(port));
    EXPECT_FALSE(stranger.AskTrackWithTicket(0x7777u, 0x11, 0x23));
    EXPECT_FALSE(stranger.refusal.empty()) << stranger.failure;
    joinguest::Guest guest([this] { host.Frame(); });
    ASSERT_TRUE(guest.Connect(port));
    ASSERT_TRUE(guest.AskTrackWithTicket(0x7777u, 0x11, 0x22)) << guest.failure << guest.refusal;
    ASSERT_TRUE(guest.WaitForOk() && guest.ProveUdp() && guest.AcknowledgeRules() &&
                guest.SendNewUserAndTakeState("Vic"))
        << guest.failure << guest.refusal;
    const Bytes joined = Next("JNJ");
    ASSERT_EQ(joined.size(), 32u);
    EXPECT_EQ(plat::LoadLe32(joined.data() + 4), 0x7777u);
    EXPECT_EQ(FieldText(joined, 8, 24), "Visitor");
    ASSERT_EQ(SessionConnCount(), 2);

    // The race starts: its status goes to the master.
    Session.raceLaps = 5;
    Session.raceState = 1;
    const Bytes status = Next("HRS");
    ASSERT_EQ(status.size(), 8u);
    EXPECT_EQ(status[4], 5);
    EXPECT_EQ(status[5], 0);
    EXPECT_EQ(status[6], 64 + track->world->checkpointCount - 1);
    EXPECT_EQ(status[7], 1) << "a change";

    // The master kicks the guest by its id: it leaves, and the master hears.
    ASSERT_TRUE(master.Send({0x77, 0x77, 0, 0}));
    const Bytes left = Next("JOL", 600);
    ASSERT_EQ(left.size(), 12u);
    EXPECT_EQ(plat::LoadLe32(left.data() + 4), 0x7777u);
    EXPECT_EQ(SessionConnCount(), 1);
    EXPECT_TRUE(guest.WaitClosed());
}

TEST_F(HostMasterLink, AQuietLinkIsKeptAliveThenGivenUpAndRegisteredAgainWithTheIds) {
    ASSERT_EQ(Next("HIP").size(), 20u);
    ASSERT_EQ(Next("HRS").size(), 8u);
    MasterUpkeep.quietMs = 80000 - testhost::kFrameMs;
    host.Frame();
    EXPECT_EQ(master.Wait(), (Bytes{0})) << "one keep-alive {1, 0}";
    host.Frame();
    EXPECT_TRUE(master.Take().empty()) << "only one";
    MasterUpkeep.quietMs = 120000 - testhost::kFrameMs;
    host.Frame();
    EXPECT_FALSE(MasterLinkUp()) << "given up";
    master.Hang();
    // The reconnection comes between 30 and 90 s later.
    const uint32_t from = ProgramTimeMs;
    Session.connections[0].masterId = 0x5150;
    ASSERT_TRUE(host.FramesUntil([] { return RegistrationThreadRunning(); }, 9100));
    EXPECT_GE(ProgramTimeMs - from, 30000u);
    EXPECT_LE(ProgramTimeMs - from, 90000u);
    EXPECT_EQ(MasterUpkeep.attempts, 1);
    ASSERT_EQ(master.Wait().size(), size_t(MASTER_REQUEST_BYTES));
    ASSERT_TRUE(master.Send({0, 0, 0, 0}));
    const Bytes ids = Next("HP2");
    ASSERT_EQ(ids.size(), 100u);
    EXPECT_EQ(plat::LoadLe32(ids.data() + 4), 0x5150u);
    EXPECT_TRUE(IsReportingToMaster());

    // The eleventh attempt in a row waits between 150 and 450 s.
    CloseMasterLink();
    ASSERT_TRUE(RegistrationEnds());
    MasterUpkeep.attempts = 10;
    MasterUpkeep.reconnectAtMs = ProgramTimeMs;
    host.Frame();
    EXPECT_EQ(MasterUpkeep.attempts, 11);
    EXPECT_GE(MasterUpkeep.reconnectAtMs - ProgramTimeMs, 150000u);
    EXPECT_LE(MasterUpkeep.reconnectAtMs - ProgramTimeMs, 450000u);
}

TEST_F(HostMasterLink, TheMastersMessagesReachTheirTargetsAndABadSizeChangesNothing) {
    ASSERT_EQ(Next("HIP").size(), 20u);
    Bytes message(68, 0);
    plat::StoreLe32(message.data(), 0);
    std::memcpy(message.data() + 4, ":Welcome all", 12);
    ClearShownMessages();
    ASSERT_TRUE(master.Send(message));
    ASSERT_TRUE(host.FramesUntil([] { return (netfix::CountMessages(":Welcome all") > 0); }, 200));
    ClearShownMessages();
    ASSERT_TRUE(master.Send(Bytes(13, 0)));
    ASSERT_TRUE(host.FramesUntil([] { return (netfix::CountMessages("Unexpected master packet") > 0); }, 200));
    EXPECT_TRUE(MasterLinkUp()) << "the link stays";
    EXPECT_EQ(SessionConnCount(), 1);
}

}  // namespace
