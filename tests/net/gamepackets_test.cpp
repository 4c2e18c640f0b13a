#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/language.h"
#include "net/connections.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/gamepackets.h"
#include "net/outside_standin.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "net_fixture.h"
#include "net/receivecontacts.h"
#include "remote/dexlink_fixture.h"
#include "race/gameview.h"
#include "race/racecontrol.h"
#include "race/services.h"
#include "race/track_fixture.h"
#include "platform/bytes.h"
#include "support/fakemaster.h"
#include "support/session_helpers.h"
#include "car/carcatalogue.h"
#include "car/carsetup.h"
#include "world/path.h"
#include "world/pathlocator.h"

namespace {

using Bytes = std::vector<uint8_t>;

using netfix::Packet;

// The state a game packet may change: the race object without its car
// pointers, the session's game values, the car values and the connections.
struct Snapshot {
    std::vector<uint8_t> bytes;
    explicit Snapshot(const RaceSession& race, bool withSession = true) {
        Add(&race.stepCounter, offsetof(RaceSession, players));
        for (int i = 0; i < race.playerCount; ++i) {
            Add(&race.players[i].desc, sizeof(PlayerDesc));
            Add(&race.players[i].carInfo, sizeof(PlayerCarInfo));
            Add(&race.players[i].race, sizeof(CarRaceState));
            Add(race.players[i].savedPlacement, 8);
            Add(race.players[i].storedWear, 56);
        }
        Add(race.results, sizeof race.results);
        if (!withSession) return;
        for (int i = 0; i < race.playerCount; ++i)
            if (race.players[i].car) Add(&race.players[i].car->session, sizeof(CarSessionValues));
        Add(&Session, sizeof Session);
    }
    void Add(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    bool operator==(const Snapshot& o) const { return bytes == o.bytes; }
};

class GamePacketTest : public racefix::TrackRaceTest {
protected:
    GamePacketTest() { LocalIsServer = 1; }
    ~GamePacketTest() override { LocalIsServer = 1; }
    int Handle(int index, const Bytes& p) {
        return OnGamePacket(&Session.connections[index], index, p.data(), int(p.size()));
    }
    // A host (index 0) with two guests, UCIDs 5 and 6, each with one car:
    // ids 1 (the host's), 2 and 3.
    void ThreeConnections() {
        Session.multiplayer = true;
        Session.connectionCount = 3;
        Session.connections[1].ucid = 5;
        Session.connections[2].ucid = 6;
        std::strcpy(Session.connections[1].playerName, "guest one");
        std::strcpy(Session.connections[2].playerName, "guest two");
        sessionfix::LiveHost(true);
        AddWithCar("host", 1, PLAYER_LOCAL, 0);
        AddWithCar("one", 2, PLAYER_REMOTE, 1)->car->remote = true;
        AddWithCar("two", 3, PLAYER_REMOTE, 2)->car->remote = true;
    }
};

// ---- The single-player road ------------------------------------------------------

// Two cars round the circle for three laps: the car choices go out, the
// administrator gives the faster car a drive-through that becomes servable
// at the line, a pit state and a stop time are reported and the slower car
// is retired near the end. The race state of every step, with the messages
// played through the local flow, is the state that the race's own handler
// gives when it is handed the same messages after each step.
TEST_F(GamePacketTest, ASinglePlayerRaceThroughTheLocalFlowMatchesTheRaceAlone) {
    const Bytes admin = {66, 1, PENALTY_DRIVE_THROUGH, PENALTY_REASON_ADMIN};
    const Bytes pitState = {77, 2, 1, 0};
    const Bytes stopTime = {76, 2, 0, 0, 0x2c, 0x01, 0, 0};
    const Bytes retire = {17, 9, 2, 1};
    auto run = [&](bool throughFlow) {
        race->FreePlayerObjects();
        race->Reset();
        ResetLocalSession();
        GameMode = GAME_LIVE;
        PacketFlow::Reset();
        ClearSent();
        Session.processedSteps = 0;
        race->laps = 3;
        race->startSeconds = 0;
        AddWithCar("fast", 1);
        AddWithCar("slow", 2, PLAYER_LOCAL_AI);
        race->PrepareForStart(false);
        // As the race start does: the cars time their first lap from the lights.
        for (int i = 0; i < race->playerCount; ++i) CarPrepareForStart(race->players[i].car);
        double angles[2] = {-0.05, -0.1};
        const float speeds[2] = {24.0f, 20.0f};
        std::vector<Snapshot> states;
        auto send = [&](const Bytes& m) { SendGameMessage(m.data(), int(m.size())); };
        for (int s = 0; s < 4200; ++s) {
            if (s == 0) race->players[0].SendCarInfo(0, nullptr, 0x1234);
            if (s == 150) send(admin);
            if (s == 900) send(pitState);
            if (s == 901) send(stopTime);
            if (s == 3000) send(retire);
            for (int i = 0; i < 2; ++i) {
                angles[i] += speeds[i] * 0.01 / racefix::kRadius;
                Place(race->players[i].car, angles[i], speeds[i]);
                ++race->players[i].car->stepCounter;  // as the world step counts it
            }
            race->Step();
            if (throughFlow) {
                Play();
            } else {
                for (int i = 0; i < BundleMessageCount(); ++i) {
                    int n = 0;
                    const uint8_t* m = BundleMessage(i, &n);
                    sent.emplace_back(m, m + n);
                    RaceOnGameMessage(m, n);
                }
                ClearOutgoingBundle();
                ++Session.processedSteps;  // as playing the step counts it
            }
            states.emplace_back(*race, false);
        }
        return states;
    };
    const std::vector<Snapshot> alone = run(false);
    const std::vector<std::vector<uint8_t>> aloneSent = sent;
    ClearShownMessages();
    const std::vector<Snapshot> flowed = run(true);
    ASSERT_EQ(flowed.size(), alone.size());
    for (size_t s = 0; s < alone.size(); ++s) ASSERT_TRUE(flowed[s] == alone[s]) << "step " << s;
    // A car choice carries the skin's texture handle, which is only
    // meaningful in memory and new for each car made.
    auto withoutHandles = [](std::vector<std::vector<uint8_t>> list) {
        for (auto& m : list)
            if (m.size() >= 12 && m[0] == 5) std::fill(m.begin() + 8, m.begin() + 12, uint8_t(0));
        return list;
    };
    EXPECT_EQ(withoutHandles(sent), withoutHandles(aloneSent));
    // The race really ran: the penalty became servable, the retired car
    // stopped, the fast car finished; and the flow's handler had its say.
    EXPECT_EQ(race->players[0].race.penaltyReason, PENALTY_REASON_ADMIN);
    EXPECT_EQ(race->players[1].race.retired, 1);
    EXPECT_EQ(race->players[1].race.pitStops, 1);
    EXPECT_EQ(race->players[1].race.lastPitStopTime, 300u);
    EXPECT_GE(race->resultCount, 1);
    EXPECT_TRUE(Shown("DRIVE-THROUGH PENALTY"));
    EXPECT_TRUE(Shown("did not finish"));
    bool servable = false;
    for (const auto& m : sent) servable |= m == Bytes{66, 1, PENALTY_DRIVE_THROUGH_NOW, PENALTY_REASON_ADMIN};
    EXPECT_TRUE(servable);
}

// ---- Senders ---------------------------------------------------------------------

TEST_F(GamePacketTest, AGuestActsOnlyOnItsOwnCars) {
    ThreeConnections();
    GameMode = GAME_SETUP;
    struct Case {
        Bytes packet;
        int expected;  // the result from guest one (index 1)
    } cases[] = {
        {{MP_GRID_EDIT, 0, 3, 0}, 1},  // removes guest two's player
        {{MP_GRID_EDIT, 1, 3, 1}, 1},  // moves guest two's player
        {{MP_GRID_EDIT, 2, 0, 0}, 0},  // clearing the grid needs an admin: ignored
        {{MP_PIT_STOP, 3, 1, 0}, 1},   // guest two's car's stop
        {{MP_PIT_STOP, 1, 1, 0}, 1},   // the host's car's stop
        {{MP_PENALTY, 3, 1, 1}, 0},    // another's penalty: ignored
        {{MP_CAR_SWITCHES, 3, 0x81, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.packet[0]) * 1000 + c.packet[1]);
        GameMode = c.packet[0] == MP_GRID_EDIT ? GAME_SETUP : GAME_LIVE;
        const Snapshot before(*race);
        EXPECT_EQ(Handle(1, c.packet), c.expected);
        EXPECT_TRUE(Snapshot(*race) == before) << "nothing changed";
    }
    // Its own car it may move, and its stops count: the crew repairs it.
    GameMode = GAME_LIVE;
    Car* own = race->players[1].car;
    race->players[1].desc.racePlan[RACE_PLAN_STRATEGY] = STRATEGY_REPAIR;
    own->engine.health = 0.5f;
    EXPECT_EQ(Handle(1, {MP_PIT_STOP, 2, 1, 0}), 0);
    EXPECT_FLOAT_EQ(own->engine.health, 1.0f);
    EXPECT_TRUE(Shown("one^8 made a pit stop"));
    GameMode = GAME_SETUP;
    EXPECT_EQ(Handle(1, {MP_GRID_EDIT, 1, 2, 1}), 0);
    EXPECT_EQ(race->players[0].desc.playerId, 2) << "moved to the host's place";
    EXPECT_EQ(race->players[1].desc.playerId, 1);
    // The host edits any car's place.
    EXPECT_EQ(Handle(0, {MP_GRID_EDIT, 0, 3, 0}), 0);
    EXPECT_EQ(race->playerCount, 2);
    EXPECT_TRUE(Shown("host^8 removed two^8 from the start grid"));
}

TEST_F(GamePacketTest, ARefusedGuestMessageStopsItsListAndRemovesTheGuest) {
    ThreeConnections();
    GameMode = GAME_LIVE;
    const Bytes list = {4, MP_PIT_STOP, 3, 1, 0, 4, MP_PIT_STOP, 2, 1, 0};
    Car* own = race->players[1].car;
    race->players[1].desc.racePlan[RACE_PLAN_STRATEGY] = STRATEGY_REPAIR;
    own->engine.health = 0.5f;
    ProcessMessageList(&Session.connections[1], 1, int(list.size()), list.data());
    EXPECT_EQ(Session.connections[1].leaveReason, LEAVE_BAD_PACKET);
    EXPECT_EQ(Session.connections[1].messagesRefused, 1);
    EXPECT_FLOAT_EQ(own->engine.health, 0.5f) << "the rest of the list is skipped";
    // A new player in a guest's list is refused the same way.
    Session.connections[1].leaveReason = 0;
    Session.connections[1].messagesRefused = 0;
    const Bytes joined = Packet({MP_NEW_PLAYER, 5}, 68);
    EXPECT_EQ(Handle(1, joined), 1);
}

// A guest's car sound values pass the host's check and the play of its
// list: the guest stays, its car takes the values (the first at most 5).
TEST_F(GamePacketTest, AGuestsCarSoundValuesAreTakenAndTheGuestStays) {
    ThreeConnections();
    GameMode = GAME_LIVE;
    ClearShownMessages();
    const Bytes list = {4, MP_CAR_SOUND, 3, 0, 0, 4, MP_CAR_SOUND_FLAG, 7, 0, 0, 4, MP_CAR_SOUND, 9, 0, 0};
    ConnInfo& guest = Session.connections[2];
    ASSERT_EQ(CheckReceivedBundle(&guest, 1, int(list.size()), list.data()), 0);
    ProcessMessageList(&guest, 2, 10, list.data());
    EXPECT_EQ(guest.messagesRefused, 0);
    EXPECT_EQ(guest.leaveReason, 0);
    EXPECT_FALSE(Shown("Bad Packet")) << LastShownMessage();
    EXPECT_EQ(race->players[2].car->session.soundValue, 3);
    EXPECT_EQ(race->players[2].car->session.soundValue2, 1);
    ProcessMessageList(&guest, 2, 5, list.data() + 10);
    EXPECT_EQ(race->players[2].car->session.soundValue, 5) << "held at the highest value";
    EXPECT_EQ(race->players[1].car->session.soundValue, 0) << "the other guest's car is untouched";
}

// The host's ready list of a session being set up names the ready flag of
// each of its connections; the places behind them are no connection's.
TEST_F(GamePacketTest, AReadyListSetsOnlyTheConnectionsItLists) {
    ThreeConnections();
    GameMode = GAME_SETUP;
    Session.connections[0].ready = 0;
    Session.connections[1].ready = 1;
    Session.connections[2].ready = 0;
    Session.connections[3].ready = 0;
    Session.connections[4].ready = 1;
    Bytes list = Packet({MP_SESSION_VOTES, 0}, 52);
    list[4] = 1;  // the host
    list[5] = 0;  // guest one
    list[6] = 1;  // guest two
    list[7] = 1;  // no connection
    list[8] = 0;  // no connection
    EXPECT_EQ(Handle(0, list), 0);
    EXPECT_EQ(Session.connections[0].ready, 1);
    EXPECT_EQ(Session.connections[1].ready, 0);
    EXPECT_EQ(Session.connections[2].ready, 1);
    EXPECT_EQ(Session.connections[3].ready, 0) << "not listed";
    EXPECT_EQ(Session.connections[4].ready, 1) << "not listed";
    EXPECT_EQ(GameMode, GAME_SETUP) << "guest one is not ready: no start";
}

TEST_F(GamePacketTest, HostOnlyAndAdminOnlyTypes) {
    ThreeConnections();
    GameMode = GAME_LIVE;
    race->players[1].race.laps = 3;
    // From a guest: refused.
    EXPECT_EQ(Handle(1, {MP_TRACK_LOADED, 0, 0, 0}), 1);
    EXPECT_EQ(Handle(1, Packet({MP_LAP_ADJUST, 0, 2}, 8)), 1);
    EXPECT_EQ(race->players[1].race.laps, 3);
    // A race length reset needs the permission of the race settings.
    race->laps = 5;
    EXPECT_EQ(Handle(1, {MP_RACE_LENGTH_RESET, 10, 0, 0}), 0);
    EXPECT_EQ(race->laps, 5) << "not an admin: ignored";
    Session.connections[1].admin = 1;
    EXPECT_EQ(Handle(1, {MP_RACE_LENGTH_RESET, 10, 0, 0}), 0);
    EXPECT_EQ(race->laps, 10);
    Session.connections[1].admin = 0;
    Session.sessionFlags = 2;  // guests may change the settings
    EXPECT_EQ(Handle(2, {MP_WIND, 7, 0, 0}), 0);
    EXPECT_EQ(race->wind, 2);
}

// ---- Malformed packets -------------------------------------------------------------

TEST_F(GamePacketTest, MalformedPacketsAreRefusedWithNothingChanged) {
    ThreeConnections();
    GameMode = GAME_LIVE;
    Bytes unterminatedPlayer = Packet({MP_NEW_PLAYER, 5}, 68);
    std::memset(unterminatedPlayer.data() + 4, 'a', 24);
    Bytes unterminatedSkin = Packet({MP_NEW_PLAYER, 5}, 68);
    unterminatedSkin[67] = 'x';
    Bytes carInfo = Packet({MP_CAR_INFO, 2}, 212);
    carInfo[43] = 'x';
    Bytes name = Packet({MP_PLAYER_NAME}, 36);
    std::memset(name.data() + 4, 'n', 24);
    Bytes selected = Packet({MP_SELECTED_CAR}, 36);
    std::memcpy(selected.data() + 4, "No Such Car", 11);
    Bytes selectedLong = Packet({MP_SELECTED_CAR}, 36);
    std::memset(selectedLong.data() + 4, 'c', 32);
    Bytes label = Packet({MP_CAR_LABEL, 0}, 68);
    label[67] = 'x';
    Bytes track = Packet({MP_TRACK_CHANGE, 1, 4, 0}, 36);
    Bytes trackName = Packet({MP_TRACK_CHANGE, 1, 0, 0}, 36);
    std::memset(trackName.data() + 4, 't', 32);
    Bytes votes = Packet({MP_SESSION_VOTES, 1, 1, 0, 0, 4}, 52);
    Bytes layout = Packet({MP_LAYOUT_OBJECTS, 5, 0, 1}, 12);  // says 5 records, holds 1
    Bytes layout46 = Packet({46, 31, 0, 1}, 252);             // more than 30 records
    struct Case {
        const char* what;
        int index;
        Bytes packet;
    } cases[] = {
        {"empty", 0, {}},
        {"short penalty", 0, {MP_PENALTY, 1, 1}},
        {"long race action", 0, Packet({MP_RACE_ACTION, 0}, 8)},
        {"type past the table", 0, {103, 0, 0, 0}},
        {"type 255", 0, {255, 0, 0, 0}},
        {"unused type", 0, {22, 0, 0, 0}},
        {"lying layout count", 0, layout},
        {"too many layout records", 0, layout46},
        {"new player name unterminated", 0, unterminatedPlayer},
        {"new player skin unterminated", 0, unterminatedSkin},
        {"new player from a guest", 1, Packet({MP_NEW_PLAYER, 5}, 68)},
        {"car name unterminated", 1, carInfo},
        {"player name unterminated", 1, name},
        {"unknown selected car", 1, selected},
        {"selected car unterminated", 1, selectedLong},
        {"label unterminated", 0, label},
        {"track variant past the end", 0, track},
        {"track name unterminated", 0, trackName},
        {"race action past the end", 0, {MP_RACE_ACTION, 13, 0, 0}},
        {"grid action past the end", 0, {MP_GRID_EDIT, 3, 1, 0}},
        {"penalty kind past the end", 0, {MP_PENALTY, 1, 7, 0}},
        {"penalty reason past the end", 0, {MP_PENALTY, 1, 1, 7}},
        {"split number 2", 0, Packet({MP_SPLIT_TIME, 1, 2}, 8)},
        {"split number 6", 0, Packet({MP_SPLIT_TIME, 1, 6}, 8)},
        {"lap adjust mode past the end", 0, Packet({MP_LAP_ADJUST, 2, 0}, 8)},
        {"placement kind past the end", 0, Packet({MP_PLACE_CAR, 1, 2}, 12)},
        {"vote kind past the end", 0, votes},
        {"older layout packet", 0, Packet({45, 12}, 12)},
        {"host type from a guest", 2, {MP_PLAY_DELAY, 5, 0, 0}},
        {"lying player order count", 0, Packet({MP_PLAYER_ORDER, 41, 0, 0, 1, 2}, 44)},
        {"lying 32-player order count", 0, Packet({MP_PLAYER_ORDER_32, 33, 0, 0, 1, 2}, 36)},
        {"lap count past 16 bits", 0, Packet({MP_LAP_ADJUST, 0, 0, 0, 1, 0, 1, 0}, 8)},
        {"swap action past the end", 1, {MP_DRIVER_SWAP, 3, 6, 0}},
        {"leave reason past the end", 0, {MP_REMOVE_CONNECTION, 5, 11, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Snapshot before(*race);
        EXPECT_EQ(OnGamePacket(&Session.connections[c.index], c.index, c.packet.data(), int(c.packet.size())),
                  1);
        EXPECT_TRUE(Snapshot(*race) == before);
    }
    // A message whose length runs past the end of its list plays nothing.
    const Bytes overflow = {4, MP_PLAYER_OPTIONS, 2, 0};
    const Snapshot before(*race, false);
    ProcessMessageList(&Session.connections[1], 1, int(overflow.size()), overflow.data());
    EXPECT_TRUE(Snapshot(*race, false) == before);
    EXPECT_EQ(Session.connections[1].leaveReason, LEAVE_BAD_PACKET);
}

// ---- Effects -------------------------------------------------------------------

TEST_F(GamePacketTest, RaceSettingsAreClampedToTheirRanges) {
    struct Case {
        Bytes packet;
        bool pointToPoint;
        uint8_t laps;
    } lengths[] = {
        {{MP_RACE_LENGTH_RESET, 200, 0, 0}, false, 190},
        {{MP_RACE_LENGTH_RESET, 200, 0, 0}, true, 1},
        {{MP_RACE_LENGTH_RESET, 7, 0, 0}, false, 7},
    };
    TrackPath* lap = tw.world->lapPath;
    for (const Case& c : lengths) {
        tw.world->lapPath = c.pointToPoint ? nullptr : lap;  // the route stays
        race->qualifyingMinutes = 10;
        EXPECT_EQ(Handle(0, c.packet), 0);
        EXPECT_EQ(race->laps, c.laps);
        EXPECT_EQ(Session.raceLaps, c.laps);
        EXPECT_EQ(race->qualifyingMinutes, 0);
    }
    tw.world->lapPath = lap;
    for (auto [asked, rate] : {std::pair{1, 3}, {20, 12}, {7, 7}}) {
        EXPECT_EQ(Handle(0, {MP_PACKET_RATE, uint8_t(asked), 0, 0}), 0);
        EXPECT_EQ(Session.packetRate, rate);
    }
    EXPECT_TRUE(Shown("Packs Per Second 12"));
    EXPECT_EQ(Handle(0, {MP_PLAY_DELAY, 250, 0, 0}), 0);
    EXPECT_EQ(Session.playDelay, 100);
}

TEST_F(GamePacketTest, PlayerValuesTakeOnlyWhatTheyMayChange) {
    PlayerSlot* s = AddWithCar("me", 4);
    s->desc.flags = 0x0101;
    EXPECT_EQ(Handle(0, {MP_PLAYER_FLAGS, 4, 0xff, 0xff}), 0);
    EXPECT_EQ(s->desc.flags, 0x0101 | 0x22d8);
    EXPECT_EQ(Handle(0, Packet({MP_PLAYER_OPTIONS, 4, 0, 0, 150, 99, 100, 101}, 8)), 0);
    EXPECT_EQ(s->desc.racePlan[0], 100);
    EXPECT_EQ(s->desc.racePlan[1], 99);
    EXPECT_EQ(s->desc.racePlan[3], 100);
    EXPECT_EQ(Handle(0, {MP_PLAYER_FLAGS, 9, 0xff, 0xff}), 0) << "an unknown player is ignored";
}

TEST_F(GamePacketTest, VotesToggleAndTheHostCancelsThem) {
    ThreeConnections();
    GameMode = GAME_LIVE;
    EXPECT_EQ(Handle(1, {MP_RACE_ACTION, 0, 0, 0}), 0);
    EXPECT_EQ(Session.connections[1].actionVoted, 1);
    EXPECT_TRUE(Shown("one^8 voted to END RACE"));
    EXPECT_EQ(Handle(1, {MP_RACE_ACTION, 0, 0, 0}), 0);
    EXPECT_EQ(Session.connections[1].actionVoted, 0) << "the second vote withdraws it";
    EXPECT_EQ(Handle(2, {MP_RACE_ACTION, 2, 0, 0}), 0);
    EXPECT_EQ(Handle(1, {MP_RACE_ACTION, 8, 0, 0}), 0);
    EXPECT_EQ(Session.connections[2].actionVoted, 3) << "only the host cancels";
    EXPECT_EQ(Handle(0, {MP_RACE_ACTION, 8, 0, 0}), 0);
    EXPECT_EQ(Session.connections[2].actionVoted, 0);
    // A guest's restart a few seconds into a race is refused by the host,
    // which tells the guest why.
    InitNetLock();
    netfix::Listener l;
    netfix::AdmittedPeer one;
    netfix::Admit(l, &one, 1);
    race->stepCounter = 1000;
    ClearSent();
    EXPECT_EQ(Handle(1, {MP_RACE_ACTION, 1, 0, 0}), 0);
    EXPECT_EQ(Session.connections[1].actionVoted, 0);
    EXPECT_EQ(LastMessage(), (Bytes{MP_RACE_ACTION, 8, 0, 0}));
    FlushAllConnections();
    const Bytes told = netfix::ReadAtLeast(one.far, 70);
    ASSERT_EQ(told.size(), 70u);
    EXPECT_EQ(told[2], MP_HOST_TEXT);
    EXPECT_STREQ(reinterpret_cast<const char*>(told.data() + 6), EnglishNumberedMessage(55));
    netfix::ResetNet();
    // A guest removes only its own player.
    EXPECT_EQ(Handle(1, {MP_RACE_ACTION, 9, 3, 1}), 0);
    EXPECT_EQ(race->players[2].race.retired, 0);
    EXPECT_EQ(Handle(2, {MP_RACE_ACTION, 9, 3, 1}), 0);
    EXPECT_EQ(race->players[2].race.retired, 1);
}

TEST_F(GamePacketTest, ARestartAfterTheWinnerIsInWaitsOnlyForCarsStillOnTheMove) {
    ThreeConnections();
    GameMode = GAME_LIVE;
    Session.restartEndSeconds = 30;
    race->laps = 3;
    race->stepCounter = 200000;
    race->resultCount = 1;
    race->results[0].totalTime = 100000;  // the winner came in 1000 s ago
    race->players[0].race.finished = 1;
    for (int i = 1; i < 3; ++i) race->players[i].race.lapState = 3;
    struct Case {
        const char* what;
        uint8_t stopped[2];  // the two unfinished cars
        bool refused;        // the host turns the vote down (text 56)
    } cases[] = {
        {"both still racing", {0, 0}, true},
        {"one parked", {1, 0}, false},
        {"both parked", {1, 1}, false},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 2; ++i) race->players[1 + i].car->stopped = c.stopped[i];
        ClearSent();
        Session.connections[1].actionVoted = 0;
        EXPECT_EQ(Handle(1, {MP_RACE_ACTION, 1, 0, 0}), 0);
        EXPECT_EQ(LastMessage() == (Bytes{MP_RACE_ACTION, 8, 0, 0}), c.refused) << c.what;
        EXPECT_EQ(Session.connections[1].actionVoted, c.refused ? 0 : 2) << c.what;
    }
}

TEST_F(GamePacketTest, EveryLeaveReasonFromSixOnIsADidNotFinishAndNoReasonNoMessage) {
    ThreeConnections();
    GameMode = GAME_LIVE;
    struct Case {
        uint8_t reason;
        const char* message;  // null: none
    } cases[] = {{6, "two^8 did not finish"}, {0, nullptr}, {200, "one^8 did not finish"}};
    uint8_t ids[3] = {3, 0, 2};
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        ClearShownMessages();
        const uint8_t id = ids[i] ? ids[i] : 1;
        const int from = id == 1 ? 0 : id - 1;
        EXPECT_EQ(Handle(from, {MP_RACE_ACTION, 9, id, c.reason}), 0);
        if (c.message) {
            EXPECT_TRUE(Shown(c.message)) << int(c.reason);
        } else {
            EXPECT_EQ(ShownMessageCount(), 0) << "reason 0 tells nobody";
        }
    }
}

TEST_F(GamePacketTest, LapsPenaltiesAndPitStopsOfRaceControl) {
    race->laps = 5;
    PlayerSlot* s = AddWithCar("me", 4);
    GameMode = GAME_LIVE;
    // A lap correction cannot take the laps below none.
    s->race.laps = 3;
    EXPECT_EQ(Handle(0, Packet({MP_LAP_ADJUST, 1, 4, 0, 5}, 8)), 0);
    EXPECT_EQ(s->race.laps, 0);
    EXPECT_EQ(Handle(0, Packet({MP_LAP_ADJUST, 0, 0, 0, 4}, 8)), 0);
    EXPECT_EQ(s->race.laps, 3) << "put on lap 4";
    EXPECT_EQ(Handle(0, Packet({MP_LAP_ADJUST, 0, 0, 0, 6}, 8)), 0);
    EXPECT_EQ(s->race.laps, 3) << "past the race's laps: ignored";

    // A drive-through is announced; becoming servable says nothing more.
    ClearShownMessages();
    EXPECT_EQ(Handle(0, {MP_PENALTY, 4, PENALTY_DRIVE_THROUGH, PENALTY_REASON_SPEEDING}), 0);
    EXPECT_TRUE(Shown("me : DRIVE-THROUGH PENALTY"));
    ClearShownMessages();
    EXPECT_EQ(Handle(0, {MP_PENALTY, 4, PENALTY_DRIVE_THROUGH_NOW, 0}), 0);
    EXPECT_EQ(ShownMessageCount(), 0);
    EXPECT_EQ(s->race.penalty, PENALTY_DRIVE_THROUGH_NOW);
    EXPECT_EQ(Handle(0, {MP_PENALTY, 4, 0, 0}), 0);
    EXPECT_TRUE(Shown("me^8 completed his drive-through penalty"));

    // A required stop made on the last lap is too late: 30 seconds, or a
    // stop-go when a penalty is pending.
    Session.sessionFlags = SESSION_PIT_STOP_REQUIRED;
    s->race.laps = 4;
    for (uint8_t pending : {PENALTY_NONE, PENALTY_DRIVE_THROUGH}) {
        s->race.penalty = pending;
        s->race.pitStops = 0;
        s->car->session = CarSessionValues{};
        ClearSent();
        EXPECT_EQ(Handle(0, {MP_PIT_STOP, 4, 0, 0}), 0);
        const uint8_t expected = pending ? PENALTY_STOP_GO : PENALTY_30_SECONDS;
        EXPECT_EQ(LastMessage(), (Bytes{MP_PENALTY, 4, expected, PENALTY_REASON_STOP_TOO_LATE}));
    }
    // A stop in time that installs a setup (byte 2 clear) is the required
    // stop as well as one that does not.
    for (uint8_t unchanged : {0, 1}) {
        s->race.laps = 2;
        s->race.pitStops = 0;
        s->car->session = CarSessionValues{};
        ClearSent();
        EXPECT_EQ(Handle(0, {MP_PIT_STOP, 4, unchanged, 0}), 0);
        EXPECT_EQ(s->car->session.requiredStopMade, 1) << int(unchanged);
        EXPECT_TRUE(Sent().empty()) << "no penalty";
    }
    // A time penalty adds up; a lap time of a remote car counts its lap.
    EXPECT_EQ(Handle(0, {MP_TIME_PENALTY, 4, 30, 0}), 0);
    EXPECT_EQ(Handle(0, {MP_TIME_PENALTY, 4, 15, 0}), 0);
    EXPECT_EQ(race->PlayerById(4, nullptr)->car->session.totalTimePenalty, 4500u);
    s->car->remote = true;
    s->race.laps = 1;
    EXPECT_EQ(Handle(0, Packet({MP_LAP_TIME, 4, 0, 0, 0x10, 0x27, 0, 0, 0x20, 0x4e}, 12)), 0);
    EXPECT_EQ(s->race.laps, 2);
    EXPECT_EQ(s->race.bestLap, 10000u);
    EXPECT_EQ(Session.fastestLapPlayer, 0) << "alone in the race";

    // With a rival the fastest lap is announced 400 steps later, unless
    // the rival has a better one.
    PlayerSlot* rival = AddWithCar("rival", 6);
    rival->car->remote = true;
    rival->race.bestLap = 9500;
    rival->race.laps = 2;
    Session.processedSteps = 1000;
    const Bytes nine = Packet({MP_LAP_TIME, 4, 0, 0, 0x88, 0x25, 0, 0, 0x30, 0x75}, 12);  // 9608
    EXPECT_EQ(Handle(0, nine), 0);
    EXPECT_EQ(s->race.bestLap, 9608u);
    EXPECT_EQ(Session.fastestLapPlayer, 0) << "the rival's 9500 is faster";
    rival->race.bestLap = 9700;
    const Bytes fast = Packet({MP_LAP_TIME, 4, 0, 0, 0x24, 0x25, 0, 0, 0x40, 0x9c}, 12);  // 9508
    EXPECT_EQ(Handle(0, fast), 0);
    EXPECT_EQ(Session.fastestLapPlayer, 4);
    EXPECT_EQ(Session.fastestLapStep, 1400u);
}

// A newcomer's car whose tyres do not suit the track is warned of, with
// its car taken all the same: rallycross tyres on both axles on a road
// track, road tyres on a rallycross track (the test world's short circle);
// one axle of each is no matter.
TEST_F(GamePacketTest, TyresThatDoNotSuitTheTrackAreWarnedOf) {
    ThreeConnections();
    GameMode = GAME_SETUP;
    tw.world->startCount = 10;
    ASSERT_TRUE(tw.world->IsShortRoute());
    auto* route = tw.world->routePath;
    struct Case {
        uint8_t id;
        bool rallycross;
        uint8_t rear, front;  // tyre types
        const char* warning;
    };
    const Case cases[] = {
        {9, false, TYRE_KNOBBLY, TYRE_KNOBBLY, "Rallycross tyres on road track"},
        {10, false, TYRE_KNOBBLY, 0, nullptr},
        {11, true, 0, 0, "Road tyres on rallycross track"},
        {12, true, 0, TYRE_KNOBBLY, nullptr},
        {13, true, TYRE_KNOBBLY, TYRE_KNOBBLY, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.id));
        tw.world->routePath = c.rallycross ? route : nullptr;
        Bytes join = Packet({MP_NEW_PLAYER, 6}, 68);
        std::snprintf(reinterpret_cast<char*>(join.data() + 4), 24, "Newcomer %d", c.id);
        join[4 + 33] = PLAYER_LOCAL_AI;
        join[4 + 37] = c.id;
        ASSERT_EQ(Handle(0, join), 0);
        ASSERT_NE(race->PlayerById(c.id, nullptr), nullptr);
        PlayerSlot chosen{};
        chosen.desc.playerId = c.id;
        chosen.carInfo.Set(CarName(0));
        chosen.carInfo.setup.rear.tyreType = c.rear;
        chosen.carInfo.setup.front.tyreType = c.front;
        ClampSetup(chosen.carInfo.setup);  // a readable setup whatever the car's defaults
        Bytes info(CAR_CHOICE_BYTES, 0);
        chosen.WriteCarInfoPacket(info.data());
        ClearShownMessages();
        EXPECT_EQ(Handle(2, info), 0);
        const PlayerSlot* taken = race->PlayerById(c.id, nullptr);
        ASSERT_NE(taken, nullptr);
        EXPECT_STREQ(taken->carInfo.carName, CarName(0));
        EXPECT_EQ(Shown("tyres on"), c.warning != nullptr);
        if (c.warning) EXPECT_TRUE(Shown(c.warning));
        int at = -1;
        race->PlayerById(c.id, &at);
        race->RemovePlayer(at);  // the guest's one computer driver makes room for the next
    }
    tw.world->routePath = route;
}

TEST_F(GamePacketTest, PlayersJoinFromTheHostAndTakeNewNames) {
    ThreeConnections();
    GameMode = GAME_SETUP;
    tw.world->startCount = 10;
    Bytes join = Packet({MP_NEW_PLAYER, 6}, 68);
    std::memcpy(join.data() + 4, "Newcomer", 8);
    join[4 + 33] = PLAYER_LOCAL_AI;  // the guest's own driver is there already
    join[4 + 37] = 9;                // player id
    EXPECT_EQ(Handle(0, join), 0);
    PlayerSlot* s = race->PlayerById(9, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->desc.connectionId, 2) << "the connection of UCID 6";
    EXPECT_EQ(s->desc.kind, PLAYER_REMOTE_AI);
    Bytes again = join;
    again[4 + 37] = 10;
    EXPECT_EQ(Handle(0, again), 0);
    EXPECT_EQ(race->PlayerById(10, nullptr), nullptr) << "the name is in use";
    Bytes unknown = join;
    unknown[1] = 77;
    unknown[4 + 37] = 11;
    EXPECT_EQ(Handle(0, unknown), 0);
    EXPECT_EQ(race->PlayerById(11, nullptr), nullptr) << "no connection of that UCID";

    // A rename that differs only in colour codes from another's name.
    std::strcpy(Session.connections[2].playerName, "Newcomer");
    Bytes name = Packet({MP_PLAYER_NAME}, 36);
    std::memcpy(name.data() + 4, "^1New^2comer", 12);
    Session.localIndex = 1;
    ClearShownMessages();
    EXPECT_EQ(Handle(1, name), 0);
    EXPECT_TRUE(Shown("Can't have the same name as another driver"));
    EXPECT_STREQ(race->players[1].desc.name, "one");
    Session.localIndex = 0;
    ClearShownMessages();
    EXPECT_EQ(Handle(1, name), 0);
    EXPECT_EQ(ShownMessageCount(), 0) << "only on the sender's side";
    std::memcpy(name.data() + 4, "Uno\0\0\0\0\0\0\0\0\0", 12);
    std::strcpy(Session.connections[1].playerName, "one");
    EXPECT_EQ(Handle(1, name), 0);
    EXPECT_STREQ(race->players[1].desc.name, "Uno");
    EXPECT_TRUE(Shown("one^8 renamed to Uno"));
}

}  // namespace

namespace {

// Messages relayed for a guest that left before the step was played are not
// played as the host's.
TEST_F(GamePacketTest, AGoneGuestsRelayedMessagesAreNotTheHosts) {
    ThreeConnections();
    GameMode = GAME_LIVE;
    race->players[1].race.laps = 3;
    const Bytes list = {8, MP_LAP_ADJUST, 0, 2, 0, 0, 0, 0, 0};
    PacketFlow::PushRelayed(list.data(), int(list.size()), 99);
    PacketFlow::PushOwn(nullptr, 0);
    PlayFlowStep();
    EXPECT_EQ(race->players[1].race.laps, 3);
    EXPECT_EQ(Session.sessionEndRequest, 0);
}

}  // namespace

namespace {

// A reset car stands where the host put it, facing along the path there; a
// pending placement waits for a car that has none yet.
TEST_F(GamePacketTest, ACarResetFacesAlongThePathWhereItIsPut) {
    PlayerSlot* s = AddWithCar("me", 4);
    Mat3f::FromEuler(&s->car->orientation, 2.0f, 0.0f, 0.0f);  // facing across the road
    const double a = 2.0 * 3.14159265 * 4.25 / 16.0;           // a quarter into the segment after node 4
    const int32_t x = int32_t(std::lrint(racefix::kRadius * std::cos(a) * 65536.0));
    const int32_t y = int32_t(std::lrint(racefix::kRadius * std::sin(a) * 65536.0));
    s->car->engine.health = 0.5f;
    Bytes reset = Packet({MP_CAR_RESET, 4}, 24);
    std::memcpy(reset.data() + 12, &x, 4);
    std::memcpy(reset.data() + 16, &y, 4);
    EXPECT_EQ(Handle(0, reset), 0);
    EXPECT_EQ(s->car->referencePosition.x, x);
    EXPECT_EQ(s->car->referencePosition.y, y);
    EXPECT_EQ(race->PlayerById(4, nullptr)->car->session.placements, 1u);
    EXPECT_FLOAT_EQ(s->car->engine.health, 1.0f) << "repaired";
    const PathLocator* loc = CarLocator(s->car);
    ASSERT_GE(loc->node, 0);
    const Vec3f f = CarForward(s->car);
    const Vec3f d = loc->path->mainNodes[loc->node].direction;
    EXPECT_NEAR(f.x, d.x, 1e-4f);
    EXPECT_NEAR(f.y, d.y, 1e-4f);
    // Not from a guest's list; and in a session only with resets allowed.
    EXPECT_EQ(Handle(1, reset), 1);
    Session.multiplayer = true;
    EXPECT_EQ(Handle(0, reset), 0);
    EXPECT_EQ(race->PlayerById(4, nullptr)->car->session.placements, 1u);
    Session.multiplayer = false;

    PlayerSlot* later = race->AddPlayer(racefix::Desc("later", 5));
    const Bytes place = Packet({MP_PLACE_CAR, 5, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 12);
    EXPECT_EQ(Handle(0, place), 0);
    EXPECT_EQ(later->savedPlacement[0], 1);
    EXPECT_EQ(later->savedPlacement[7], 8);
}

}  // namespace

namespace {

TEST_F(GamePacketTest, PittingTakesTheCarAwayAndSwapSideWaitsForIt) {
    ThreeConnections();
    fakemaster::FakeMaster master;
    ASSERT_TRUE(master.Link(MASTER_REGISTER_HOST));
    Session.connections[1].masterId = 0x51;
    GameMode = GAME_LIVE;
    PlayerSlot* one = &race->players[1];
    GameViewFlags.viewedCar = one->car;
    EXPECT_EQ(Handle(1, {MP_SWAP_SIDE, 1, 0, 0}), 0);
    EXPECT_EQ(one->desc.flags & 1, 0) << "not while the car is on the track";
    EXPECT_EQ(Handle(1, {MP_PITS, 0, 0, 0}), 0);
    EXPECT_EQ(one->car, nullptr);
    EXPECT_EQ(GameViewFlags.viewedCar, nullptr);
    EXPECT_NE(one->desc.flags & 0x100, 0);
    EXPECT_TRUE(Shown("one^8 pitted"));
    const fakemaster::MasterPacketRead pitted = fakemaster::ReadMasterPacket(master.Wait());
    EXPECT_EQ(pitted.type, 17) << "the master server is told";
    ASSERT_EQ(pitted.data.size(), 4u);
    EXPECT_EQ(plat::LoadLe32(pitted.data.data()), 0x51u) << "with the guest's master id";
    EXPECT_EQ(Handle(1, {MP_SWAP_SIDE, 1, 0, 0}), 0);
    EXPECT_EQ(one->desc.flags & 1, 1);
    // In the setup state pitting only withdraws the readiness.
    GameMode = GAME_SETUP;
    Session.connections[2].ready = 1;
    EXPECT_EQ(Handle(2, {MP_PITS, 0, 0, 0}), 0);
    EXPECT_EQ(Session.connections[2].ready, 0);
    EXPECT_NE(race->players[2].car, nullptr);
}

TEST_F(GamePacketTest, ACarChangesHandsWhenBothAgree) {
    ThreeConnections();
    GameMode = GAME_LIVE;
    race->RemovePlayer(2);  // guest two has no car of its own
    std::strcpy(Session.connections[2].playerName, "Second");
    Session.localIndex = 1;
    EXPECT_EQ(Handle(2, {MP_DRIVER_SWAP, 1, 5, 0}), 0);  // two wants one's car
    EXPECT_EQ(race->PlayerById(2, nullptr)->car->session.wantedBy, 6);
    EXPECT_TRUE(Shown("wants to take over"));
    EXPECT_EQ(race->players[1].desc.connectionId, 1);
    EXPECT_EQ(Handle(1, {MP_DRIVER_SWAP, 2, 6, 0}), 0);  // one offers it
    EXPECT_EQ(race->players[1].desc.connectionId, 2);
    EXPECT_STREQ(race->players[1].desc.name, "Second");
    EXPECT_TRUE(Shown("Second^8 took over from one"));
    EXPECT_EQ(race->PlayerById(2, nullptr)->car->session.wantedBy, 255);
}

// The car that changed hands is simulated where its new driver is: the
// side that gave it moves it by its states from now on (its tyres one
// segment), the side that took it drives it, a third side sees no change.
TEST_F(GamePacketTest, ACarThatChangedHandsIsSimulatedOnTheSideThatTookIt) {
    struct Case {
        int local;
        bool remote, gathered;
        uint8_t kind;
    };
    const Case cases[] = {
        {1, true, true, PLAYER_REMOTE},   // it gave the car
        {2, false, false, PLAYER_LOCAL},  // it took the car
        {0, true, false, PLAYER_REMOTE},  // the host watched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        race->FreePlayerObjects();
        race->Reset();
        ThreeConnections();
        GameMode = GAME_LIVE;
        race->RemovePlayer(2);
        Session.localIndex = uint8_t(c.local);
        Car* car = race->players[1].car;
        if (c.local == 1) {  // its own car, driven there
            race->players[1].desc.kind = PLAYER_LOCAL;
            car->remote = false;
        }
        EXPECT_EQ(Handle(2, {MP_DRIVER_SWAP, 1, 5, 0}), 0);
        EXPECT_EQ(Handle(1, {MP_DRIVER_SWAP, 2, 6, 0}), 0);
        ASSERT_EQ(race->players[1].desc.connectionId, 2);
        EXPECT_EQ(race->players[1].car, car);
        EXPECT_EQ(bool(car->remote), c.remote);
        EXPECT_EQ(bool(car->tyresGathered), c.gathered);
        EXPECT_EQ(race->players[1].desc.kind, c.kind);
    }
}

// The host drove car 1 and guest one car 2: each reports its half of their
// contact, and a remote-control program hears of it once, with each car's
// half from its driver. A guest's report of two cars not its own is not
// taken.
TEST_F(GamePacketTest, TheTwoHalvesOfAContactReachRemoteControlProgramsAsOne) {
    ThreeConnections();
    GameMode = GAME_LIVE;
    ClearContactHalves();
    dlfix::Link link;
    ASSERT_TRUE(link.Open());
    dlc::Client client;
    dlc::Init init;
    init.flags = 0x0040;  // contacts
    ASSERT_GE(link.Connect(client, init), 0);
    auto half = [](uint8_t side, uint8_t first, uint8_t second, uint16_t value, uint8_t speed) {
        Bytes r(CONTACT_REPORT_BYTES, 0);
        r[0] = MP_CAR_CONTACT;
        r[1] = side;
        r[2] = uint8_t(value), r[3] = uint8_t(value >> 8);
        r[4] = 0x10, r[5] = 0x27;  // step 10000
        r[8] = first, r[24] = second;
        r[15] = speed, r[31] = uint8_t(speed + 10);
        r[16] = uint8_t(side * 11), r[32] = uint8_t(side * 13);  // whose half
        return r;
    };
    EXPECT_EQ(Handle(1, half(2, 1, 3, 200, 30)), 0);
    EXPECT_EQ(ContactHalvesKept(), 0) << "not guest one's cars";
    EXPECT_EQ(Handle(0, half(1, 1, 2, 200, 30)), 0);
    EXPECT_EQ(ContactHalvesKept(), 1);
    EXPECT_TRUE(dlfix::Link::Never(client, [](const dlc::Packet& p) { return p.Type() == 50; }, 60));
    EXPECT_EQ(Handle(1, half(2, 1, 2, 220, 32)), 0);
    EXPECT_EQ(ContactHalvesKept(), 0);
    dlc::Packet contact;
    ASSERT_TRUE(dlfix::Link::ExpectType(client, 50, &contact));
    EXPECT_EQ(contact.Size(), 40);
    EXPECT_EQ(contact.U16(4), 210);
    EXPECT_EQ(contact.U8(8), 1);
    EXPECT_EQ(contact.U8(16), 11) << "car 1's half from the host";
    EXPECT_EQ(contact.U8(24), 2);
    EXPECT_EQ(contact.U8(32), 26) << "car 2's half from guest one";
    EXPECT_TRUE(dlfix::Link::Never(client, [](const dlc::Packet& p) { return p.Type() == 50; }, 60));
    dlfix::Link::Shut();
}

}  // namespace
