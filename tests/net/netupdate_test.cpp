// The per-frame upkeep of a session's connections: a removal that moves the
// last connection into the freed place with its players and its record,
// the guest's clock kept in step with the host's bundles, and the parts of
// a lag bar.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "editors/layouteditor.h"
#include "net/connections.h"
#include "net/framing.h"
#include "net/flow.h"
#include "net/hostjoin.h"
#include "net/netupdate.h"
#include "net/newconn.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "platform/clock.h"
#include "net_fixture.h"
#include "session_fixture.h"
#include "race/gameview.h"
#include "race/session.h"
#include "shell/mainloop.h"
#include "shell/profile.h"
#include "shell/services.h"
#include "support/session_helpers.h"

namespace {

class NetUpkeep : public netfix::SessionTest {};

TEST_F(NetUpkeep, RemovingTheSecondOfFourMovesTheLastIntoItsPlaceWithItsPlayersAndRecord) {
    sessionfix::LiveHost(true);
    sessionfix::Connection(0, 0, "host");
    sessionfix::Connection(1, 5, "left one", "alice");
    sessionfix::Connection(2, 6, "goes", "bob");
    sessionfix::Connection(3, 7, "moves", "carol");
    // A player for each guest, two for the last; a record per guest.
    const uint8_t owners[4] = {1, 2, 3, 3};
    for (uint8_t k = 0; k < 4; ++k) {
        PlayerDesc d{};
        std::snprintf(d.name, sizeof d.name, "p%d", k + 1);
        d.playerId = uint8_t(k + 1);
        d.connectionId = owners[k];
        ASSERT_NE(race->AddPlayer(d), nullptr);
    }
    for (int k = 0; k < 3; ++k) {
        ConnRecord::Clear(&ConnTable.records[k]);
        ConnTable.records[k].connectionNumber = uint8_t(k + 1);
        ConnTable.records[k].sending = 1;
        std::snprintf(ConnTable.records[k].addressText, sizeof ConnTable.records[k].addressText, "guest %d", k + 1);
    }
    ConnTable.admitted = 3;
    Session.processedSteps = 5000;

    RemoveConn(2);

    ASSERT_EQ(Session.connectionCount, 3);
    EXPECT_EQ(Session.connections[1].ucid, 5);
    EXPECT_EQ(Session.connections[2].ucid, 7) << "the last took the freed place";
    EXPECT_STREQ(Session.connections[2].userName, "carol");
    EXPECT_EQ(Session.connections[3].ucid, 0) << "the freed last place is cleared";
    ASSERT_EQ(race->playerCount, 3);
    EXPECT_EQ(race->PlayerById(2, nullptr), nullptr) << "the leaver's player is gone";
    EXPECT_EQ(race->PlayerById(3, nullptr)->desc.connectionId, 2);
    EXPECT_EQ(race->PlayerById(4, nullptr)->desc.connectionId, 2);
    EXPECT_EQ(race->PlayerById(1, nullptr)->desc.connectionId, 1);
    ASSERT_EQ(ConnTable.admitted, 2);
    EXPECT_STREQ(ConnTable.records[0].addressText, "guest 1");
    EXPECT_EQ(ConnTable.records[0].connectionNumber, 1);
    EXPECT_STREQ(ConnTable.records[1].addressText, "guest 3");
    EXPECT_EQ(ConnTable.records[1].connectionNumber, 2);
    EXPECT_EQ(Session.noCheckBefore, 5000u + 800u) << "no sync check for 800 steps";
    EXPECT_EQ(Session.recentUcids[0], 6) << "the freed UCID is among the recent ones";
}

class GuestClockTrim : public netfix::SessionTest {
protected:
    void SetUp() override {
        netfix::SessionTest::SetUp();
        sessionfix::Guest(1);
        ResetGuestClock();
        savedTrim = ClockTrim;
        ClockTrim = 0;
        ProgramTimeMs = 100000;
    }
    void TearDown() override {
        ClockTrim = savedTrim;
        netfix::SessionTest::TearDown();
    }
    // One window of bundles with the host's measured difference and echo:
    // five samples, then the window's rest.
    void Window(int16_t difference, int16_t echo) {
        Session.connections[0].measuredDifference = uint16_t(difference);
        Session.connections[0].echoReceived = uint16_t(echo);
        for (int k = 0; k < 9; ++k) GuestBundleTiming(0);
        ProgramTimeMs += 1000;
    }
    int32_t savedTrim = 0;
};

TEST_F(GuestClockTrim, FourWindowsAheadWithoutATrimChangeLowerTheTrimByOne) {
    Session.startMs = 50000;
    for (int w = 0; w < 3; ++w) {
        Window(5, -3);  // the guest is 30 ms ahead
        EXPECT_EQ(ClockTrim, 0) << "window " << w;
        EXPECT_EQ(Session.startMs, 50000u + 30u * uint32_t(w + 1)) << "the session start moves forward";
    }
    Window(5, -3);
    EXPECT_EQ(ClockTrim, -1);
    EXPECT_EQ(Session.startMs, 50120u);
}

TEST_F(GuestClockTrim, TheSessionStartNeverGoesBelowZero) {
    Session.startMs = 10;
    Window(-3, 5);  // the guest is 30 ms behind
    EXPECT_EQ(Session.startMs, 0u);
    Window(-3, 5);
    EXPECT_EQ(Session.startMs, 0u);
}

TEST(LagBar, ItsPartsAreTheOwnColourToOneHundredTheErrorColourToOneNinetyAndRedAbove) {
    struct Case {
        int value, own, error, red;
    };
    const Case cases[] = {{0, 0, 0, 0}, {-5, 0, 0, 0}, {37, 37, 0, 0}, {100, 100, 0, 0}, {150, 100, 50, 0},
                          {190, 100, 90, 0}, {191, 100, 90, 1}, {200, 100, 90, 10}};
    for (const Case& c : cases) {
        const LagBarParts p = LagBarSegments(c.value);
        EXPECT_EQ(p.own, c.own) << c.value;
        EXPECT_EQ(p.error, c.error) << c.value;
        EXPECT_EQ(p.red, c.red) << c.value;
    }
}

// The local driver's view and control flags go to the session once each
// when they differ from its player's, not again while in flight, and not
// at all in a replay.
TEST_F(NetUpkeep, TheLocalDriversChangedFlagsGoOutOnceAndNotInAReplay) {
    SetPlayerDefaults();
    const uint16_t view = uint16_t(PlayerViewFlags(-1) & 0x22D8), control = uint16_t(PlayerViewFlags(-1) & 0x3ED8);
    ASSERT_NE(view, 0);
    PlayerDesc d{};
    InitLocalPlayerDesc(&d);
    d.playerId = 4;
    PlayerSlot* own = race->AddPlayer(d);
    ASSERT_NE(own, nullptr);
    ClearOutgoingBundle();
    const auto messages = [] {
        std::vector<std::vector<uint8_t>> out;
        for (int at = BUNDLE_HEAD; at < OutgoingBundle[0]; at += OutgoingBundle[at] + 1)
            out.emplace_back(OutgoingBundle + at + 1, OutgoingBundle + at + 1 + OutgoingBundle[at]);
        return out;
    };
    ReportPlayerViewFlags();
    ReportPlayerViewFlags();  // still in flight: not again
    SendControlFlagsIfChanged();
    const auto sent = messages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{MP_PLAYER_FLAGS, 4, uint8_t(view), uint8_t(view >> 8)}));
    const uint16_t announced = uint16_t(control | 1);
    EXPECT_EQ(sent[1], (std::vector<uint8_t>{MP_PLAYER_FLAGS2, 4, uint8_t(announced), uint8_t(announced >> 8)}));
    // Once played, the player holds them and nothing more goes out.
    ClearOutgoingBundle();
    ApplyViewFlags(own, view);
    own->desc.flags = uint16_t((own->desc.flags & ~0x3ED8) | control);
    ReportPlayerViewFlags();
    SendControlFlagsIfChanged();
    EXPECT_TRUE(messages().empty());
    // A change in a replay is not the driver's.
    own->desc.flags = 0;
    Session.replay = true;
    ReportPlayerViewFlags();
    SendControlFlagsIfChanged();
    EXPECT_TRUE(messages().empty());
    Session.replay = false;
}

// A guest whose host's flow lags its own clock by about forty seconds
// closes the link and leaves with "Lost connection to host".
TEST_F(NetUpkeep, AGuestWhoseHostsFlowStopsForFortySecondsClosesTheLinkAndLeaves) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    sessionfix::Connection(0, 0, "host");
    sessionfix::Connection(1, 9, "me");
    sessionfix::Guest(1);
    ConnRecord::Clear(&ConnTable.records[0]);
    ConnTable.records[0].socket = pair[0];
    ConnTable.admitted = 1;
    plat::SetTestClock(true, 100000);
    Session.started = true;
    Session.startMs = 100000 - 39400;  // net time 3940: 3990 behind with the lead
    Flow.steps = 0;
    UpdateNetTime();
    EXPECT_EQ(GuestLostConnection(), 0);
    EXPECT_NE(ConnTable.records[0].socket, plat::NO_SOCKET);
    plat::SetTestClock(true, 100200);  // 4010 behind
    UpdateNetTime();
    ClearShownMessages();
    EXPECT_EQ(GuestLostConnection(), 1);
    EXPECT_EQ(ConnTable.records[0].socket, plat::NO_SOCKET);
    EXPECT_EQ(netfix::CountMessages("Lost connection to host"), 1);
    plat::SetTestClock(false);
    close(pair[1]);
}

// A guest that never got in step with its host asks to join again, twice
// at most; a later failure only leaves.
TEST_F(NetUpkeep, AFailedFirstSynchronisationAsksToReconnectTwiceAtMost) {
    ReconnectCount = 0;
    ReconnectRequested = false;
    const bool asked[] = {true, true, false, false};
    for (bool expected : asked) {
        sessionfix::Connection(0, 0, "host");
        sessionfix::Connection(1, 9, "me");
        sessionfix::Guest(1);
        ConnRecord::Clear(&ConnTable.records[0]);
        ConnTable.admitted = 1;
        Session.disconnectCause = 2;
        EXPECT_EQ(GuestLostConnection(), 1);
        EXPECT_EQ(ReconnectRequested, expected);
        ReconnectRequested = false;
    }
    EXPECT_EQ(ReconnectCount, 2);
    ReconnectCount = 0;
}

// The local interface state goes to the host once per change: the
// screens, the followed car with the view mode, a camera placed from
// outside and the layout editor; on the host nothing leaves.
TEST_F(NetUpkeep, AGuestTellsItsHostOfEachChangeOfItsViewOnce) {
    netfix::Listener listener;
    netfix::AdmittedPeer host;
    netfix::Admit(listener, &host, 0);
    sessionfix::Connection(0, 0, "host");
    sessionfix::Connection(1, 9, "me");
    sessionfix::Guest(1);
    PlayerDesc d{};
    d.playerId = 6;
    PlayerSlot* watched = race->AddPlayer(d);
    ASSERT_NE(watched, nullptr);
    alignas(16) static uint8_t carStandIn[16];
    Car* car = reinterpret_cast<Car*>(carStandIn);  // only its address is compared
    watched->car = car;
    GameView view{};
    const int32_t savedViewMode = ViewMode;
    std::vector<uint8_t> got;
    const auto reported = [&] {
        FlushAllConnections();
        std::vector<std::vector<uint8_t>> reports;
        uint8_t b[256];
        for (int i = 0; i < 50; ++i) {
            const int n = plat::ReceiveSocket(host.far, b, sizeof b);
            if (n > 0) got.insert(got.end(), b, b + n);
            if (n <= 0) plat::SleepMs(1);
            if (n <= 0 && i > 5) break;
        }
        while (!got.empty() && got.size() >= size_t(got[0]) + 1) {
            reports.emplace_back(got.begin() + 2, got.begin() + 1 + got[0]);  // past the control kind
            got.erase(got.begin(), got.begin() + 1 + got[0]);
        }
        return reports;
    };
    using Reports = std::vector<std::vector<uint8_t>>;
    ForgetViewState();
    ReportViewState();
    ReportViewState();
    EXPECT_EQ(reported(), (Reports{{MP_VOTE, 16 + 1, 0, 0}})) << "the screens, once";
    CurrentGameView = &view;
    view.viewedCar = car;
    ViewMode = 3;
    ReportViewState();
    ReportViewState();
    view.cameraExternal = 1;
    ReportViewState();
    view.layoutEditorOpen = 1;
    ReportViewState();
    EXPECT_EQ(reported(), (Reports{{MP_VOTE, 16, 6, 3}, {MP_VOTE, 16 + 3, 6, 0}, {MP_VOTE, 16 + 6, 0, 0}}));
    // The editor's own bytes: editing with two objects selected gives 2 and
    // the model of the last one chosen; without edit mode 1, the model kept;
    // a hidden panel changes nothing.
    LayoutEditor* editor = CreateLayoutEditorRecord();
    const uint32_t savedFlags = EditorOptionFlags;
    EditorOptionFlags = EDITOR_EDIT_MODE;
    editor->selection.count = 2;
    editor->selection.records[0] = LayoutRecord{16, 32, 2, 0x80, 30, 0};
    editor->selection.records[1] = LayoutRecord{-48, 8, 2, 0x80, 51, 0};
    ReportViewState();
    EditorOptionFlags = 0;
    ReportViewState();
    EditorOptionFlags = EDITOR_PANEL_HIDDEN;
    editor->selection.records[1].index = 60;
    ReportViewState();
    EXPECT_EQ(reported(), (Reports{{MP_VOTE, 16 + 6, 2, 51}, {MP_VOTE, 16 + 6, 1, 51}}));
    EditorOptionFlags = savedFlags;
    DestroyLayoutEditorRecord();
    // The host keeps its own.
    sessionfix::LiveHost(true);
    view.layoutEditorOpen = 0;
    ReportViewState();
    EXPECT_TRUE(reported().empty());
    CurrentGameView = nullptr;
    ViewMode = savedViewMode;
    watched->car = nullptr;
}

}  // namespace
