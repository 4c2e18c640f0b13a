// What programs hear of a multiplayer session, over real connections to
// the server of this process: the session begun and ended, connections
// joining and leaving (kicked, banned), renames, votes, join requests, a
// guest's interface state, the host's command prefixes on a guest, and the
// external buttons that travel between a host and its guests. The session
// tables are set as a host or a guest has them; the session's own code
// plays its packets and calls the reports as it does in a session.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/options.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "dexlink_fixture.h"
#include "net/controlpackets.h"
#include "net/flow.h"
#include "net/gamepackets.h"
#include "net/packetcheck.h"
#include "net/services.h"
#include "net/session.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/buttons.h"
#include "shell/process.h"
#include "shell/services.h"
#include "support/session_helpers.h"

namespace {

using dlc::Packet;

constexpr uint8_t DLP_DLM = 10, DLP_VOTE = 16, DLP_NCN = 18, DLP_CONN_LEFT = 19, DLP_RENAME = 20,
                  DLP_SLC = 62, DLP_VIEW_STATE = 64;
constexpr uint8_t TINY_VOTE_CANCEL = 5, TINY_MP_LEFT = 9, TINY_PLAYERS_CLEARED = 12;

bool IsTiny(const Packet& p, uint8_t subT) { return p.Type() == dlc::DLP_TINY && p.U8(3) == subT; }

class DexlinkSession : public dlfix::Server {
protected:
    void SetUp() override {
        dlfix::Server::SetUp();
        ResetLocalSession();
        Dexlink::DeleteHostButtons();
        Dexlink::DeleteLocalButtons();
        SafeCopy(Options.gameName, "Velkor League", sizeof Options.gameName);
    }
    void TearDown() override {
        Dexlink::DeleteHostButtons();
        ResetLocalSession();
        sessionfix::LiveHost(false);
        dlfix::Server::TearDown();
    }
    // A host with two guests: UCID 4 "Ana" (connection 1), UCID 9 "Bo"
    // (connection 2); the session is not begun yet.
    static void HostWithTwoGuests() {
        ResetSession(1, 0);
        sessionfix::Connection(0, 0, "Host", "host");
        sessionfix::Connection(1, 4, "Ana", "ana_k");
        sessionfix::Connection(2, 9, "Bo", "bo_r");
        LocalIsServer = 1;
        Session.localIndex = 0;
    }
    // A program connected over TCP, every packet that came before dropped.
    int Ready(dlc::Client& c, const char* name, uint8_t version = 8, uint16_t flags = 0) {
        dlc::Init init;
        init.name = name;
        init.version = version;
        init.flags = flags;
        const int slot = Connect(c, init);
        Frame();
        Frame();
        c.Pump(5);
        c.inbox.clear();
        return slot;
    }
    static void PlayGame(int from, std::vector<uint8_t> p) {
        OnGamePacket(&Session.connections[from], from, p.data(), int(p.size()));
    }
    static void PlayControl(int from, std::vector<uint8_t> p) {
        OnControlPacket(p.data(), from, int(p.size()));
    }
    ScreenProcess screen{};
};

TEST_F(DexlinkSession, AHostsProgramsHearTheSessionItsConnectionsAndTheirNames) {
    dlc::Client c;
    ASSERT_GE(Ready(c, "league"), 0);
    HostWithTwoGuests();
    SetMultiplayerState(true);
    Packet dlm;
    ASSERT_TRUE(ExpectType(c, DLP_DLM, &dlm));
    EXPECT_EQ(dlm.Size(), 40);
    EXPECT_EQ(dlm.ReqI(), 0);
    EXPECT_EQ(dlm.U8(4), 1) << "this side hosts";
    EXPECT_EQ(dlm.Text(8, 32), "Velkor League");

    // The second guest admitted, its socket record unknown here.
    DexlinkConnectionAdded(2, false);
    Packet ncn;
    ASSERT_TRUE(ExpectType(c, DLP_NCN, &ncn));
    EXPECT_EQ(ncn.U8(3), 9);
    EXPECT_EQ(ncn.Text(4, 24), "bo_r");
    EXPECT_EQ(ncn.Text(28, 24), "Bo");
    EXPECT_EQ(ncn.U8(53), 3) << "connections";
    EXPECT_EQ(ncn.U8(54), 0x04) << "not this side's own";

    // Ana renames herself and takes a new plate.
    std::vector<uint8_t> rename(36, 0);
    rename[0] = MP_PLAYER_NAME;
    std::memcpy(rename.data() + 4, "Ana Kovac", 9);
    std::memcpy(rename.data() + 28, "AK-12", 5);
    PlayGame(1, rename);
    Packet ren;
    ASSERT_TRUE(ExpectType(c, DLP_RENAME, &ren));
    EXPECT_EQ(ren.U8(3), 4);
    EXPECT_EQ(ren.Text(4, 24), "Ana Kovac");
    EXPECT_EQ(ren.Text(28, 8), "AK-12");
    // The same name again is no change and no report.
    PlayGame(1, rename);
    EXPECT_TRUE(Never(c, [](const Packet& p) { return p.Type() == DLP_RENAME; }));

    // Bo chooses a car: its code for the version 7 and 8 programs.
    std::vector<uint8_t> choice(36, 0);
    choice[0] = MP_SELECTED_CAR;
    std::memcpy(choice.data() + 4, CarName(1), std::strlen(CarName(1)));
    PlayGame(2, choice);
    Packet slc;
    ASSERT_TRUE(ExpectType(c, DLP_SLC, &slc));
    EXPECT_EQ(slc.U8(3), 9);
    EXPECT_EQ(slc.Text(4, 4), GetCarCode(CarName(1)));

    // Connections leave: the reasons as they are, "left" (10) as 0.
    struct Leave {
        uint8_t ucid, reason, left, sent;
    };
    for (const Leave& l : {Leave{9, 3, 2, 3}, Leave{4, 4, 1, 4}, Leave{4, 10, 1, 0}, Leave{4, 1, 1, 1}}) {
        DexlinkConnectionLeft(l.ucid, l.reason, l.left);
        Packet left;
        ASSERT_TRUE(ExpectType(c, DLP_CONN_LEFT, &left)) << int(l.reason);
        EXPECT_EQ(left.Size(), 8);
        EXPECT_EQ(left.U8(3), l.ucid);
        EXPECT_EQ(left.U8(4), l.sent) << int(l.reason);
        EXPECT_EQ(left.U8(5), l.left);
    }

    // The race's players cleared for a new session; the session ends.
    ClearRaceForNewSession();
    EXPECT_TRUE(Expect(c, [](const Packet& p) { return IsTiny(p, TINY_PLAYERS_CLEARED); }));
    SetMultiplayerState(false);
    EXPECT_TRUE(Expect(c, [](const Packet& p) { return IsTiny(p, TINY_MP_LEFT); }));
    c.inbox.clear();
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(10 /* TINY_DLM */, 3)));
    ASSERT_TRUE(Expect(
        c, [](const Packet& p) { return p.Type() == DLP_DLM && p.ReqI() == 3; }, &dlm));
    EXPECT_EQ(dlm.U8(4), 0);
    EXPECT_EQ(dlm.Text(8, 32), "") << "no session: all zero";
}

TEST_F(DexlinkSession, AGuestsProgramsHearTheirHostAndItsProgramsPrefixes) {
    dlc::Client c;
    ASSERT_GE(Ready(c, "guestbot"), 0);
    ResetSession(1, 0);
    sessionfix::Connection(0, 0, "Host", "host");
    sessionfix::Connection(1, 6, "Me", "me");
    std::memcpy(Session.connections[0].selectedCar, "XF GTI", 7);
    sessionfix::Guest(1);
    Session.multiplayer = false;  // the session begins when its state arrives
    SetMultiplayerState(true);
    Packet dlm, ncn, slc;
    ASSERT_TRUE(ExpectType(c, DLP_DLM, &dlm));
    EXPECT_EQ(dlm.U8(4), 0) << "a guest";
    ASSERT_TRUE(ExpectType(c, DLP_NCN, &ncn));
    EXPECT_EQ(ncn.U8(3), 0) << "the host's connection";
    EXPECT_EQ(ncn.Text(4, 24), "HOST") << "the host is named so";
    EXPECT_EQ(ncn.U8(54), 0x04);
    ASSERT_TRUE(ExpectType(c, DLP_SLC, &slc));
    EXPECT_EQ(slc.U8(3), 0);

    // The host's programs' prefixes: a guest's chat line that starts with
    // one is for them.
    EXPECT_FALSE(DexlinkIsPrefixChar('!'));
    PlayControl(0, {MP_COMMAND_PREFIXES, 12, 0, 0, 0, '!', 0, 0, 0, 0, 0, '?'});
    EXPECT_TRUE(DexlinkIsPrefixChar('!'));
    EXPECT_TRUE(DexlinkIsPrefixChar('?'));
    EXPECT_FALSE(DexlinkIsPrefixChar('#'));
    EXPECT_FALSE(DexlinkIsPrefixChar(0));
}

TEST_F(DexlinkSession, VotesAreReportedAsTheyChangeAndWhenTheyAreCleared) {
    dlc::Client c;
    ASSERT_GE(Ready(c, "votes"), 0);
    HostWithTwoGuests();
    sessionfix::LiveHost(true);
    RaceSession race;
    race.Reset();
    CurrentRace = &race;
    GameMode = GAME_LIVE;
    auto vote = [&](int from, uint8_t action) { PlayGame(from, {MP_RACE_ACTION, action, 0, 0}); };
    vote(1, 2);  // Ana: qualify
    Packet v;
    ASSERT_TRUE(ExpectType(c, DLP_VOTE, &v));
    EXPECT_EQ(v.bytes, (std::vector<uint8_t>{8, DLP_VOTE, 0, 0, 4, 3, 0, 0}));
    vote(1, 2);  // the same again takes it back
    ASSERT_TRUE(ExpectType(c, DLP_VOTE, &v));
    EXPECT_EQ(v.U8(5), 0);
    vote(2, 0);  // Bo: end the race
    ASSERT_TRUE(ExpectType(c, DLP_VOTE, &v));
    EXPECT_EQ(v.U8(4), 9);
    EXPECT_EQ(v.U8(5), 1);
    c.inbox.clear();
    // Cleared with a vote held: the cancel notice, then Bo's vote as none.
    ClearSessionAction();
    ASSERT_TRUE(Expect(c, [](const Packet& p) { return IsTiny(p, TINY_VOTE_CANCEL); }));
    ASSERT_TRUE(ExpectType(c, DLP_VOTE, &v));
    EXPECT_EQ(v.U8(4), 9);
    EXPECT_EQ(v.U8(5), 0);
    // Nothing held: nothing to cancel.
    ClearSessionAction();
    EXPECT_TRUE(
        Never(c, [](const Packet& p) { return IsTiny(p, TINY_VOTE_CANCEL) || p.Type() == DLP_VOTE; }));
    GameMode = 0;
    race.FreePlayerObjects();
    CurrentRace = nullptr;
}

TEST_F(DexlinkSession, JoinRequestsGoOnlyToTheProgramsThatDecideThem) {
    dlc::Client decider, watcher;
    ASSERT_GE(Ready(decider, "marshal", 7, dlc::DLF_REQ_JOIN), 0);
    ASSERT_GE(Ready(watcher, "watcher"), 0);
    HostWithTwoGuests();
    sessionfix::LiveHost(true);
    std::memcpy(Session.connections[1].selectedCar, "XF GTI", 7);
    EXPECT_TRUE(DexlinkDecidesJoins());
    // Ana's request: her name and plate, the player id she is to get.
    PlayerDesc d{};
    std::memcpy(d.name, "Ana", 3);
    std::memcpy(d.name + 24, "AK-12", 5);
    d.kind = PLAYER_LOCAL;
    d.flags = 0x0208;
    d.playerId = 17;
    DexlinkJoinRequest(1, reinterpret_cast<const uint8_t*>(&d));
    Packet npl;
    ASSERT_TRUE(ExpectType(decider, dlc::DLP_NPL, &npl));
    EXPECT_EQ(npl.Size(), 76);
    EXPECT_EQ(npl.ReqI(), 0);
    EXPECT_EQ(npl.U8(3), 17);
    EXPECT_EQ(npl.U8(4), 4);
    EXPECT_EQ(npl.U8(5), 0x04) << "a guest's driver";
    EXPECT_EQ(npl.U16(6), 0x0208);
    EXPECT_EQ(npl.Text(8, 24), "Ana");
    EXPECT_EQ(npl.Text(32, 8), "AK-12");
    EXPECT_EQ(npl.U8(73), 0) << "a request counts no players";
    EXPECT_TRUE(Never(watcher, [](const Packet& p) { return p.Type() == dlc::DLP_NPL; }));
    // A computer driver of the guest.
    d.kind = PLAYER_LOCAL_AI;
    DexlinkJoinRequest(2, reinterpret_cast<const uint8_t*>(&d));
    ASSERT_TRUE(ExpectType(decider, dlc::DLP_NPL, &npl));
    EXPECT_EQ(npl.U8(4), 9);
    EXPECT_EQ(npl.U8(5), 0x06);
    EXPECT_EQ(npl.Text(32, 8), "") << "no plate";
    // Once Bo's car information is taken, every program hears of the player;
    // a single player's players are reported at the start instead.
    RaceSession race;
    race.Reset();
    CurrentRace = &race;
    PlayerDesc bo{};
    std::memcpy(bo.name, "Bo", 2);
    bo.playerId = 3;
    bo.kind = PLAYER_REMOTE;
    bo.connectionId = 2;
    ASSERT_NE(race.AddPlayer(bo), nullptr);
    DexlinkPlayerJoined(0);
    ASSERT_TRUE(ExpectType(watcher, dlc::DLP_NPL, &npl));
    EXPECT_EQ(npl.U8(3), 3);
    EXPECT_EQ(npl.U8(4), 9);
    EXPECT_EQ(npl.U8(73), 1);
    sessionfix::LiveHost(false);
    DexlinkPlayerJoined(0);
    EXPECT_TRUE(Never(watcher, [](const Packet& p) { return p.Type() == dlc::DLP_NPL; }));
    race.FreePlayerObjects();
    CurrentRace = nullptr;
    decider.SendRaw(dlc::TinyPacket(dlc::TINY_CLOSE, 0));
    ASSERT_TRUE(ExpectClose(decider));
    EXPECT_FALSE(DexlinkDecidesJoins());
}

// The requests only a host (or its admins) may make: refused elsewhere with
// their reason, checked on the host, and queued there as the game packet
// that every side plays.
TEST_F(DexlinkSession, HostRequestsAreRefusedOffTheHostAndQueueTheirPacketsOnIt) {
    dlc::Client c;
    ASSERT_GE(Ready(c, "marshal"), 0);
    RaceSession race;
    race.Reset();
    CurrentRace = &race;
    auto packet = [](std::initializer_list<uint8_t> head, int size) {
        std::vector<uint8_t> p(head);
        p.resize(size_t(size), 0);
        p[0] = uint8_t(size);
        return p;
    };
    std::vector<uint8_t> handicaps = packet({68, 56, 0, 0}, 68);
    handicaps[4] = 250;  // the first car: 250 kg, 60 %
    handicaps[5] = 60;
    handicaps[6] = 30;  // the second: 30 kg, 5 %
    handicaps[7] = 5;
    const std::vector<uint8_t> cars = dlc::SmallPacket(8 /* SMALL_ALC */, 0x0F, 0);
    const std::vector<uint8_t> lights = {8, 60, 0, 0, 5, 149, 255, 0x0C};
    std::vector<uint8_t> message = packet({16, 14, 0, 0, 255, 0}, 16);
    std::memcpy(message.data() + 8, "Hello", 5);
    std::vector<uint8_t> nowhere = message;
    nowhere[4] = 77;

    // On a guest.
    ResetSession(1, 0);
    sessionfix::Connection(0, 0, "Host", "host");
    sessionfix::Guest(1);
    for (const std::vector<uint8_t>& p :
         {handicaps, cars, lights, message, packet({12, 53, 0, 0, 255}, 12), packet({16, 58, 0, 0, 4, 1}, 16),
          packet({44, 36, 0, 2, 1, 2}, 44), dlc::TinyPacket(23 /* TINY_NCI */, 1),
          dlc::TinyPacket(26 /* TINY_SLC */, 1)})
        ASSERT_TRUE(c.SendRaw(p));
    ASSERT_TRUE(Ping(c, 9));
    for (const char* line : {"DL_HCP - only for multiplayer hosts", "SMALL_ALC - only for multiplayer hosts",
                             "DL_OCO - only for hosts", "DL_MTC - only for multiplayer hosts",
                             "DL_PLC - only for multiplayer hosts", "DL_JRR - only for hosts",
                             "DL_REO - only for hosts and admins", "TINY_NCI - only for multiplayer hosts",
                             "TINY_SLC - only for multiplayer hosts"})
        EXPECT_TRUE(Said(line)) << line;
    EXPECT_EQ(BundleMessageCount(), 0);

    // On the host: what is wrong is refused with its reason.
    HostWithTwoGuests();
    sessionfix::LiveHost(true);
    GameMode = GAME_LIVE;
    ClearShownMessages();
    std::vector<uint8_t> moveUnset = packet({16, 58, 0, 5, 0, 4}, 16);
    std::vector<uint8_t> moveUnknown = moveUnset;
    moveUnknown[13] = 0x80;
    for (const std::vector<uint8_t>& p :
         {nowhere, packet({12, 53, 0, 0, 77}, 12), packet({16, 58, 0, 0, 77, 1}, 16),
          packet({16, 58, 0, 0, 4, 1}, 16), packet({16, 58, 0, 5, 0, 1}, 16), moveUnset, moveUnknown,
          std::vector<uint8_t>{8, 60, 0, 0, 3, 149, 255, 0},
          std::vector<uint8_t>{8, 60, 0, 0, 5, 150, 255, 0}, std::vector<uint8_t>{8, 60, 0, 0, 5, 240, 64, 0},
          dlc::TinyPacket(23 /* TINY_NCI */, 1)})
        ASSERT_TRUE(c.SendRaw(p));
    ASSERT_TRUE(Ping(c, 10));
    for (const char* line :
         {"DL_MTC - could not find destination", "DL_PLC - unknown UCID", "DL_JRR - unknown UCID",
          "DL_JRR - connection has no join request", "DL_JRR - wrong JRRAction for moving a car",
          "DL_JRR - must set StartPos to move a car", "DL_JRR - unknown PLID", "DL_OCO - unknown OCOAction",
          "DL_OCO - unknown Index", "DL_OCO - unknown Identifier", "TINY_NCI - admin password must be set"})
        EXPECT_TRUE(Said(line)) << line;
    EXPECT_EQ(BundleMessageCount(), 0);

    // And what is right is queued: handicaps clamped, the allowed cars, the
    // lights, and Ana's join request accepted at a place of the program's.
    // Ana's request as the join code keeps it while a program decides.
    ConnInfo& ana = Session.connections[1];
    ana.joinRequestPending = 1;
    ana.pendingJoinDeadline = ProgramTimeMs + 3000;
    std::memcpy(ana.pendingJoin, "Ana", 3);
    ana.pendingJoin[37] = 17;  // the player id it is to get
    std::vector<uint8_t> accept = packet({16, 58, 0, 0, 4, 1}, 16);
    accept[8] = 0x10;  // X
    accept[13] = 0x80;
    for (const std::vector<uint8_t>& p : {handicaps, cars, lights, accept}) ASSERT_TRUE(c.SendRaw(p));
    ASSERT_TRUE(Ping(c, 11));
    ASSERT_EQ(BundleMessageCount(), 5);
    int n = 0;
    const uint8_t* m = BundleMessage(0, &n);
    ASSERT_EQ(n, 60);
    EXPECT_EQ(m[0], 78);
    EXPECT_EQ(std::vector<uint8_t>(m + 4, m + 8), (std::vector<uint8_t>{200, 50, 30, 5}));
    m = BundleMessage(1, &n);
    EXPECT_EQ(std::vector<uint8_t>(m, m + n), (std::vector<uint8_t>{53, 0, 0, 0, 0x0F, 0, 0, 0}));
    m = BundleMessage(2, &n);
    EXPECT_EQ(std::vector<uint8_t>(m, m + n), (std::vector<uint8_t>{98, 0, 0, 0, 5, 149, 255, 0x0C}));
    m = BundleMessage(3, &n);
    ASSERT_EQ(n, 68);
    EXPECT_EQ(m[0], MP_NEW_PLAYER);
    EXPECT_EQ(m[1], 4) << "Ana's connection";
    EXPECT_EQ(m[4 + 37], 17);
    m = BundleMessage(4, &n);
    ASSERT_EQ(n, 12);
    EXPECT_EQ(std::vector<uint8_t>(m, m + 6), (std::vector<uint8_t>{96, 17, 1, 0, 0x10, 0}));
    EXPECT_EQ(ana.pendingJoinDeadline, 0u) << "decided";
    ClearOutgoingBundle();
    // A vote held is cancelled for everybody; the clock of a live session
    // cannot be held from outside.
    Session.connections[2].actionVoted = ACTION_RESTART;
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(5 /* TINY_VOTE_CANCEL */, 0)));
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_TIME_STOP, 1)));
    ASSERT_TRUE(Ping(c, 15));
    ASSERT_EQ(BundleMessageCount(), 1);
    m = BundleMessage(0, &n);
    EXPECT_EQ(std::vector<uint8_t>(m, m + n), (std::vector<uint8_t>{MP_RACE_ACTION, 8, 0, 0}));
    EXPECT_FALSE(ClockHold);
    ClearOutgoingBundle();
    // The host's message to everybody is a line here too, which the
    // programs hear.
    ASSERT_TRUE(c.SendRaw(message));
    EXPECT_TRUE(
        Expect(c, [](const Packet& p) { return p.Type() == dlc::DLP_MESSAGE && p.Text(8, 128) == "Hello"; }));
    // Every connection's car, for the host's programs.
    c.inbox.clear();
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(26 /* TINY_SLC */, 13)));
    ASSERT_TRUE(Ping(c, 14));
    int selected = 0;
    for (const Packet& p : c.inbox) selected += p.Type() == DLP_SLC && p.ReqI() == 13;
    EXPECT_EQ(selected, 3);
    GameMode = 0;
    CurrentRace = nullptr;
}

TEST_F(DexlinkSession, AGuestsCommandsAndTextsForTheProgramsCarryItsUcid) {
    dlc::Client v8, v6;
    ASSERT_GE(Ready(v8, "eight"), 0);
    ASSERT_GE(Ready(v6, "six", 6), 0);
    HostWithTwoGuests();
    sessionfix::LiveHost(true);
    // Ana, no admin, types a host command: the interpreter marks it for the
    // programs and refuses it.
    PlayControl(1, {MP_TEXT, 12, 0, 0, '/', 'r', 's', 't', 0, 0, 0, 0});
    Packet cmd;
    ASSERT_TRUE(ExpectType(v8, dlc::DLP_COMMAND_TEXT, &cmd));
    EXPECT_EQ(cmd.bytes, (std::vector<uint8_t>{16, dlc::DLP_COMMAND_TEXT, 0, 0, 4, 0, 2, 0, '/', 'r', 's',
                                               't', 0, 0, 0, 0}))
        << "8 + the text with its zero, padded";
    ASSERT_TRUE(ExpectType(v6, dlc::DLP_COMMAND_TEXT, &cmd));
    EXPECT_EQ(cmd.Size(), 72) << "a version 6 program has the whole field";
    // Bo's "/i" text.
    DexlinkSendGuestText(9, 0, "box this lap");
    Packet text;
    ASSERT_TRUE(ExpectType(v8, 12 /* DL_GUEST_TEXT */, &text));
    EXPECT_EQ(text.Size(), 8 + 16);
    EXPECT_EQ(text.U8(4), 9);
    EXPECT_EQ(text.Text(8, 16), "box this lap");
    ASSERT_TRUE(ExpectType(v6, 12, &text));
    EXPECT_EQ(text.Size(), 72);
}

TEST_F(DexlinkSession, AGuestsInterfaceStateReachesTheHostsVersion8Programs) {
    dlc::Client v8, v7;
    ASSERT_GE(Ready(v8, "eight"), 0);
    ASSERT_GE(Ready(v7, "seven", 7), 0);
    HostWithTwoGuests();
    sessionfix::LiveHost(true);
    // Bo's interface state (kind 3) as its vote packet carries it.
    PlayControl(2, {MP_VOTE, 16 + 3, 1, 2});
    Packet s;
    ASSERT_TRUE(ExpectType(v8, DLP_VIEW_STATE, &s));
    EXPECT_EQ(s.bytes, (std::vector<uint8_t>{8, DLP_VIEW_STATE, 0, 9, 3, 1, 2, 0}));
    EXPECT_TRUE(Never(v7, [](const Packet& p) { return p.Type() == DLP_VIEW_STATE; }));
}

TEST_F(DexlinkSession, AHostProgramsButtonsAreClickedOnAGuestAndTheClickComesBackWithItsUcid) {
    dlc::Client c;
    const int slot = Ready(c, "hostbuttons");
    ASSERT_GE(slot, 0);
    HostWithTwoGuests();
    sessionfix::LiveHost(true);
    // A guest's click on the program's button 12 and a typed text.
    PlayControl(1, {46, 8, 5, 0, 12, uint8_t(slot), 1, 0});
    Packet click;
    ASSERT_TRUE(ExpectType(c, dlc::DLP_BTC, &click));
    EXPECT_EQ(click.bytes, (std::vector<uint8_t>{8, dlc::DLP_BTC, 5, 4, 12, uint8_t(slot), 1, 0}));
    std::vector<uint8_t> typed(104, 0);
    typed[0] = 47;
    typed[1] = 104;
    typed[2] = 5;
    typed[4] = 13;
    typed[5] = uint8_t(slot);
    std::memcpy(typed.data() + 8, "pit now", 7);
    PlayControl(2, typed);
    Packet text;
    ASSERT_TRUE(ExpectType(c, 47, &text));
    EXPECT_EQ(text.U8(3), 9);
    EXPECT_EQ(text.U8(4), 13);
    EXPECT_EQ(text.Text(8, 96), "pit now");
    // A guest cleared the host's buttons: the programs hear who did.
    PlayControl(2, {42, 8, 0, 2 /* BFN_USER_CLEAR */, 0, 0, 0, 0});
    Packet bfn;
    ASSERT_TRUE(ExpectType(c, dlc::DLP_BFN, &bfn));
    EXPECT_EQ(bfn.bytes, (std::vector<uint8_t>{8, dlc::DLP_BFN, 0, 2, 9, 0, 0, 0}));
    // A deletion is the host's to send, never a guest's.
    PlayControl(1, {42, 8, 0, 1 /* BFN_CLEAR */, 0, 0, 0, 0});
    EXPECT_TRUE(Never(c, [](const Packet& p) { return p.Type() == dlc::DLP_BFN; }));

    // On a guest: the host's buttons are drawn, and its deletions taken.
    ResetSession(1, 0);
    sessionfix::Connection(0, 0, "Host", "host");
    sessionfix::Guest(1);
    std::vector<uint8_t> button = dlc::ButtonPacket(3, 6, 20, 0x02, 0x08, 10, 10, 30, 10, "Vote next");
    std::swap(button[0], button[1]);  // as the session carries it: type first
    PlayControl(0, button);
    ClearFrameButtons();
    Dexlink::PutButtons(&screen, true);
    ASSERT_EQ(FrameButtonCount(), 1);
    EXPECT_STREQ(FrameButton(0)->text, "Vote next");
    EXPECT_EQ(FrameButton(0)->value, 20) << "a host button";
    PlayControl(0, {42, 8, 0, 1 /* BFN_CLEAR */, 0, 0, 0, 0x02});
    EXPECT_EQ(Dexlink::ButtonSummary(), 0u);
}

}  // namespace
