// The per-frame upkeep of a session's connections: a removal that moves the
// last connection into the freed place with its players and its record,
// the guest's clock kept in step with the host's bundles, and the parts of
// a lag bar.
#include <gtest/gtest.h>

#include <cstring>

#include "net/connections.h"
#include "net/hostjoin.h"
#include "net/netupdate.h"
#include "net/newconn.h"
#include "net/session.h"
#include "session_fixture.h"
#include "shell/mainloop.h"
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

}  // namespace
