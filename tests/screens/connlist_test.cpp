// The connection lists by what they show and what their buttons send: the
// setup list's columns for an administrator, a kick that an administrator
// confirms and a guest's kick that becomes a vote, the lag texts, the
// race list's rows that shrink to fit 48 connections, and the player list's
// lag of each player's connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "net/connections.h"
#include "net/session.h"
#include "race/services.h"
#include "race/session.h"
#include "screens/connlist.h"
#include "screens/setupscreen.h"
#include "shell/ui_fixture.h"
#include "support/hostlink.h"
#include "support/session_helpers.h"

namespace {

using testutil::ClickButton;
using testutil::FindButton;

class ConnListTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ResetLocalSession();
        sessionfix::LiveHost(true);
        sessionfix::Connection(0, 0, "Host Driver", "hostuser");
        sessionfix::Connection(1, 7, "Bea", "bea_user");
        sessionfix::Connection(2, 9, "Carl", "carl_user");
        Session.connections[0].admin = 1;
        // The host's records of the admitted guests, which a kick or a ban
        // reaches them through.
        for (int c = 1; c <= 2; ++c) ConnTable.records[c - 1].connectionNumber = uint8_t(c);
        ConnTable.admitted = 2;
        SortConnectionsByName();
        // The kick and ban dialogs keep their connection in the setup record.
        std::memset(static_cast<void*>(&setup), 0, sizeof setup);
        CurrentSetup = &setup;
    }
    void TearDown() override {
        ConnTable.admitted = 0;
        CurrentSetup = nullptr;
        sessionfix::LiveHost(false);
        ResetLocalSession();
        UiTest::TearDown();
    }
    SetupScreen setup;
};

TEST(ConnListLag, TheLagIsShownInItsUnitAndRedFromASecond) {
    struct Case {
        uint8_t lag;
        const char* text;
        bool red;
    };
    const Case cases[] = {{0, "0", false}, {37, "370", false}, {99, "990", false},
                          {100, "1.0", true}, {189, "9.9", true}, {190, "10", true}, {255, "75", true}};
    for (const Case& c : cases) {
        char text[16];
        EXPECT_EQ(FormatLag(c.lag, text, sizeof text), c.red) << int(c.lag);
        EXPECT_STREQ(text, c.text) << int(c.lag);
    }
}

TEST_F(ConnListTest, TheHostKicksAGuestAfterConfirmingAndTheOwnRowOffersNothing) {
    Show([](ScreenProcess* o) { DrawSetupConnectionList(o, -0.5f, 0.5f); });
    ui.Frame();
    EXPECT_NE(FindButton("Connections (3)"), nullptr) << testutil::AllButtons();
    EXPECT_NE(FindButton("options"), nullptr) << "the host row's host options";
    // Two guests, each with kick and ban; the host's own row with neither.
    std::vector<const UiButton*> kicks;
    for (int i = 0; i < FrameButtonCount(); ++i)
        if (testutil::ButtonText(*FrameButton(i)) == "kick") kicks.push_back(FrameButton(i));
    ASSERT_EQ(kicks.size(), 2u);
    for (const UiButton* k : kicks) EXPECT_NE(k->value, 0) << "never the own row";
    // The rows are by name: Bea before Carl; Carl's kick asks first.
    const UiButton* carl = kicks[1];
    ASSERT_EQ(carl->value, 2);
    testutil::Click(carl);
    ui.Frame();
    testutil::FrameText text;
    ui.Frame();
    EXPECT_TRUE(text.Has("Kick guest Carl")) << text.All();
    EXPECT_TRUE(text.Has("Guest will be disconnected")) << text.All();
    EXPECT_EQ(Session.connections[2].leaveReason, 0);
    ASSERT_TRUE(ClickButton("yes"));
    ui.Frame();
    EXPECT_EQ(Session.connections[2].leaveReason, LEAVE_KICKED) << "the admin action reached the host";
    EXPECT_EQ(Session.connections[1].leaveReason, 0);
}

TEST_F(ConnListTest, AGuestWhoIsNotAdminVotesToKick) {
    // This program is the guest Bea of the host; Carl may be voted out.
    sessionfix::Guest(1);
    Session.connections[0].admin = 0;
    Session.sessionFlags |= SESSION_FLAG_GUEST_VOTES;
    testutil::OpenHostLink();
    Show([](ScreenProcess* o) { DrawSetupConnectionList(o, -0.5f, 0.5f); });
    ui.Frame();
    EXPECT_EQ(FindButton("options"), nullptr) << "a guest has no host options";
    EXPECT_EQ(FindButton("+"), nullptr) << "nor the administrator's join";
    const UiButton* kick = FindButton("kick");
    ASSERT_NE(kick, nullptr) << testutil::AllButtons();
    ASSERT_EQ(kick->value, 2) << "only Carl: not the own row, not the host";
    testutil::Click(kick);
    ui.Frame();
    EXPECT_EQ(Owner()->child, nullptr) << "no question: a vote";
    const std::vector<uint8_t> sent = testutil::HostLinkBytes();
    const uint8_t vote[4] = {21, 1, 9, 0};
    EXPECT_NE(std::search(sent.begin(), sent.end(), vote, vote + 4), sent.end()) << "MP_VOTE kick of UCID 9";
    const uint8_t admin[2] = {83, 9};
    EXPECT_EQ(std::search(sent.begin(), sent.end(), admin, admin + 2), sent.end()) << "no admin action";
    testutil::CloseHostLink();
}

TEST_F(ConnListTest, TheRaceListOfFortyEightConnectionsEndsAtTheBottomEdge) {
    for (int i = 3; i < SESSION_CONNECTIONS; ++i) sessionfix::Connection(i, uint8_t(10 + i), "Guest");
    SortConnectionsByName();
    Show([](ScreenProcess* o) { DrawRaceConnectionList(o, 1, 0, 0); });
    ui.Frame();
    float bottom = -1.0f, height = 0.0f;
    for (int i = 0; i < FrameButtonCount(); ++i) {
        const UiButton* b = FrameButton(i);
        if (b->bottom > bottom) bottom = b->bottom;
        if (testutil::ButtonText(*b) == "Bea") height = b->bottom - b->top;
    }
    EXPECT_NEAR(height, 0.04f * 36.0f / 48.0f, 1e-5f);
    EXPECT_NEAR(bottom, 1.0f, 1e-4f);
    EXPECT_LT(RaceConnectionListLeft, 1.0f);
}

}  // namespace

TEST_F(ConnListTest, ThePlayerListShowsTheLagOfEachPlayersConnection) {
    RaceSession race;
    race.Reset();
    const struct {
        const char* name;
        uint8_t connection;
    } players[] = {{"Host Driver", 0}, {"Carl", 9}, {"Bea", 7}};
    for (const auto& p : players) {
        PlayerDesc d{};
        std::strncpy(d.name, p.name, sizeof d.name - 1);
        d.connectionId = p.connection;
        ASSERT_NE(race.AddPlayer(d), nullptr);
    }
    Session.connections[1].lag = 37;   // Bea: 370 ms
    Session.connections[2].lag = 150;  // Carl: 6 s, late
    CurrentRace = &race;
    Show([](ScreenProcess* o) { PlayerListPanel(o); });
    ui.Frame();
    CurrentRace = nullptr;
    EXPECT_NE(FindButton("Ping"), nullptr) << testutil::AllButtons();
    const struct {
        const char* name;
        const char* position;
        const char* lag;
        bool red;
    } rows[] = {{"Host Driver", "1", "0", false}, {"Carl", "2", "6.0", true}, {"Bea", "3", "370", false}};
    for (const auto& r : rows) {
        const UiButton* name = FindButton(r.name);
        const UiButton* lag = FindButton(r.lag);
        const UiButton* position = FindButton(r.position);
        ASSERT_NE(name, nullptr) << r.name;
        ASSERT_NE(lag, nullptr) << r.lag << "\n" << testutil::AllButtons();
        ASSERT_NE(position, nullptr) << r.position;
        EXPECT_FLOAT_EQ(lag->top, name->top) << r.name << "'s row";
        EXPECT_FLOAT_EQ(position->top, name->top) << r.name << "'s row";
        EXPECT_GT(lag->left, name->left);
        EXPECT_EQ(lag->textColour && lag->textColour->g == 0 && lag->textColour->r == 255, r.red) << r.name;
    }
}
