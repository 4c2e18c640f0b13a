#include <gtest/gtest.h>

#include <string>

#include "base/datafile.h"
#include "car/carcatalogue.h"
#include "net/outside_standin.h"
#include "race_fixture.h"
#include "support/session_helpers.h"
#include "world/path_fixture.h"
#include "world/world.h"

using racefix::Desc;
using racefix::RaceTest;

TEST_F(RaceTest, NewSessionDefaults) {
    race->playerCount = 7;
    race->qualifyingMinutes = 9;
    race->Reset();
    EXPECT_EQ(race->laps, 5);
    EXPECT_EQ(race->wind, 1);
    EXPECT_EQ(race->qualifyingMinutes, 0);
    EXPECT_EQ(race->playerCount, 0);
    EXPECT_EQ(race->viewHoldTime, 8000);
    EXPECT_EQ(race->players[0].car, nullptr);
}

TEST_F(RaceTest, PlayersThatDoNotFitAreRefused) {
    Multiplayer();
    for (uint8_t i = 0; i < 3; ++i) ASSERT_NE(race->AddPlayer(Desc("a", i, PLAYER_LOCAL_AI, 4)), nullptr);
    EXPECT_EQ(race->AddPlayer(Desc("d", 9, PLAYER_LOCAL_AI, 4)), nullptr) << "a fourth of one connection";
    EXPECT_EQ(race->playerCount, 3);
    EXPECT_EQ(race->AddPlayer(Desc("k", 10, 4, 5)), nullptr) << "no such kind";

    Session.multiplayer = false;
    for (uint8_t i = 3; i < 40; ++i) ASSERT_NE(race->AddPlayer(Desc("p", i, PLAYER_LOCAL_AI)), nullptr);
    EXPECT_EQ(race->AddPlayer(Desc("x", 41, PLAYER_LOCAL_AI)), nullptr) << "a 41st";
    EXPECT_EQ(race->playerCount, 40);

    // The checked add also asks for a grid place and a unique player.
    race->Reset();
    auto world = std::make_unique<World>();
    CurrentWorld = world.get();
    world->startCount = 2;
    ASSERT_NE(race->AddPlayerChecked(Desc("me", 1)), nullptr);
    EXPECT_EQ(race->AddPlayerChecked(Desc("me too", 2)), nullptr) << "a second human of one connection";
    ASSERT_NE(race->AddPlayerChecked(Desc("bot", 3, PLAYER_LOCAL_AI)), nullptr);
    EXPECT_TRUE(race->IsGridFull());
    world->startCount = 3;
    EXPECT_EQ(race->AddPlayerChecked(Desc("bot", 4, PLAYER_LOCAL_AI)), nullptr) << "same AI name";
    CurrentWorld = nullptr;
}

TEST_F(RaceTest, PlayersOfOtherConnectionsAreRemote) {
    Session.localIndex = 2;
    DefaultAISkill = 3;
    PlayerSlot* a = race->AddPlayer(Desc("guest", 1, PLAYER_LOCAL, 5));
    PlayerSlot* b = race->AddPlayer(Desc("guest ai", 2, PLAYER_LOCAL_AI, 5));
    PlayerSlot* c = race->AddPlayer(Desc("own ai", 3, PLAYER_LOCAL_AI, 2));
    EXPECT_EQ(a->desc.kind, PLAYER_REMOTE);
    EXPECT_EQ(b->desc.kind, PLAYER_REMOTE_AI);
    EXPECT_EQ(c->desc.kind, PLAYER_LOCAL_AI);
    EXPECT_EQ(c->aiSkill, 3);
    EXPECT_EQ(b->aiSkill, 0);
    EXPECT_EQ(race->viewedPlayer, 2) << "the own player added last is viewed";
    DefaultAISkill = 2;
}

TEST_F(RaceTest, RemovingAPlayerKeepsTheSlotsPackedAndTheCarsLinked) {
    AddWithCar("first", 1, PLAYER_LOCAL);
    AddWithCar("second", 2, PLAYER_REMOTE, 3);
    AddWithCar("third", 3, PLAYER_REMOTE, 4);
    Car* second = race->players[1].car;
    Car* third = race->players[2].car;
    race->order[0] = 2, race->order[1] = 0, race->order[2] = 1;
    race->orderCount = 3;
    race->viewedPlayer = 2;
    race->viewHoldTime = 0;
    for (int c : {0, 3, 4}) Session.connections[c].joinRequestPending = 1;
    Session.connections[3].ready = 1;

    race->RemovePlayer(0);
    ASSERT_EQ(race->playerCount, 2);
    EXPECT_STREQ(race->players[0].desc.name, "second");
    EXPECT_EQ(race->players[0].car, second);
    EXPECT_EQ(race->players[1].car, third);
    EXPECT_EQ(CarSetupLink(second), &race->players[0].carInfo.setup);
    EXPECT_EQ(CarColourLink(second), &race->players[0].carInfo.colours);
    EXPECT_EQ(CarSetupLink(third), &race->players[1].carInfo.setup);
    ASSERT_EQ(race->orderCount, 2);
    EXPECT_EQ(race->order[0], 1);
    EXPECT_EQ(race->order[1], 0);
    EXPECT_EQ(race->viewedPlayer, 1);
    EXPECT_EQ(race->viewHoldTime, 8000) << "the viewed player is not local";
    EXPECT_EQ(Session.recentPlayerIds[0], 1);
    EXPECT_EQ(Session.connections[0].joinRequestPending, 0) << "connection 0 has no player left";

    race->RemovePlayer(5);  // out of range: nothing
    EXPECT_EQ(race->playerCount, 2);

    race->RemovePlayer(1);
    EXPECT_EQ(Session.connections[4].joinRequestPending, 0);
    EXPECT_EQ(Session.connections[3].joinRequestPending, 1);
    EXPECT_EQ(Session.connections[3].ready, 1);
    race->RemovePlayer(0);
    EXPECT_EQ(race->playerCount, 0);
    EXPECT_EQ(Session.connections[3].ready, 0) << "the last player of all";
    EXPECT_EQ(race->viewedPlayer, 0);
}

TEST_F(RaceTest, ReorderingRelinksTheCars) {
    AddWithCar("a", 10);
    AddWithCar("b", 20, PLAYER_LOCAL_AI);
    AddWithCar("c", 30, PLAYER_LOCAL_AI);
    const uint8_t ids[] = {30, 99, 10};
    race->ReorderPlayers(3, ids);
    EXPECT_EQ(race->players[0].desc.playerId, 30);
    EXPECT_EQ(race->players[1].desc.playerId, 10);
    EXPECT_EQ(race->players[2].desc.playerId, 20);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CarSetupLink(race->players[i].car), &race->players[i].carInfo.setup);
    race->ReorderPlayers(0, ids);  // out of range: nothing
    EXPECT_EQ(race->players[0].desc.playerId, 30);
}

TEST_F(RaceTest, LookupsByNameIdAndConnection) {
    race->AddPlayer(Desc("^1Max", 4, PLAYER_LOCAL_AI));
    race->AddPlayer(Desc("Ann", 7, PLAYER_LOCAL));
    race->AddPlayer(Desc("^3Max", 9, PLAYER_LOCAL_AI));
    EXPECT_EQ(race->FindPlayerByName("Max", true), nullptr) << "two match once the colours are gone";
    EXPECT_EQ(race->FindPlayerByName("Ann", false), &race->players[1]);
    EXPECT_EQ(race->PlayerByExactName("^3Max"), &race->players[2]);
    EXPECT_TRUE(race->IsNameInUse("Max", 0));
    EXPECT_FALSE(race->IsNameInUse("Ann", 1));
    int index = -1;
    EXPECT_EQ(race->PlayerById(9, &index), &race->players[2]);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(race->PlayerById(55, &index), nullptr);
    EXPECT_EQ(index, 3) << "the count when absent";
    EXPECT_EQ(race->PlayerByConnection(0, &index), &race->players[1]) << "the first human";
    EXPECT_EQ(race->IndexOfPlayerId(55), -1);
    race->ResetViewedPlayer();
    EXPECT_EQ(race->viewedPlayer, 1);
}

TEST_F(RaceTest, LapsCodeIsBoundedAndPointToPointRacesHaveOneLap) {
    pathfix::TestWorld tw(1);
    pathfix::LayCircle(tw.Path(1), 8, 50.0f, 0);
    tw.Select(1, true);
    race->SetLaps(250);
    EXPECT_EQ(race->laps, 238);
    race->SetLaps(40);
    EXPECT_EQ(race->laps, 40);
    pathfix::LayStraight(tw.Path(1), 8, 10.0f, 0);
    tw.Select(1, true);
    race->SetLaps(40);
    EXPECT_EQ(race->laps, 1);
}

TEST_F(RaceTest, CarChoiceTravelsWithItsSetupEnciphered) {
    PlayerSlot* sender = race->AddPlayer(Desc("me", 6));
    sender->carInfo.Set("XF GTI");
    std::memset(sender->carInfo.carName, 'N', sizeof sender->carInfo.carName);  // no terminator
    for (int i = 0; i < 120; ++i) reinterpret_cast<uint8_t*>(&sender->carInfo.setup)[i] = uint8_t(i * 7 + 1);
    uint8_t packet[CAR_CHOICE_BYTES] = {};
    const uint32_t value = 0x12345678;
    std::memcpy(packet + 4, &value, 4);
    sender->WriteCarInfoPacket(packet);
    EXPECT_EQ(packet[0], 5);
    EXPECT_EQ(packet[1], 6);
    EXPECT_NE(std::memcmp(packet + CAR_CHOICE_SETUP_OFFSET, &sender->carInfo.setup, 120), 0)
        << "the setup does not travel plain";
    EXPECT_EQ(std::memcmp(packet + CAR_CHOICE_INFO_OFFSET + 4, sender->carInfo.carName, 32), 0);

    PlayerSlot* receiver = race->AddPlayer(Desc("other", 8, PLAYER_REMOTE, 2));
    receiver->carInfoFlags = 3;
    EXPECT_FALSE(receiver->ReadCarInfoPacket(packet, 211));
    ASSERT_TRUE(receiver->ReadCarInfoPacket(packet, CAR_CHOICE_BYTES));
    EXPECT_EQ(std::memcmp(&receiver->carInfo.setup, &sender->carInfo.setup, 120), 0);
    EXPECT_EQ(receiver->carInfo.carName[31], 0) << "a full name is cut";
    EXPECT_EQ(receiver->carInfo.carName[30], 'N');
    EXPECT_EQ(receiver->carInfoFlags, 2);

    // Another packet value gives another key.
    uint8_t other[CAR_CHOICE_BYTES] = {};
    sender->WriteCarInfoPacket(other);
    EXPECT_NE(std::memcmp(other + CAR_CHOICE_SETUP_OFFSET, packet + CAR_CHOICE_SETUP_OFFSET, 120), 0);

    receiver->ClearCarInfo();
    EXPECT_EQ(std::memcmp(receiver->carInfo.carName, sender->carInfo.carName, 31), 0);
    EXPECT_EQ(receiver->carInfo.colours.name[0], 0);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&receiver->carInfo.setup)[5], 0);
}

TEST_F(RaceTest, SentCarChoiceReachesTheSlotThroughTheFlow) {
    PlayerSlot* s = race->AddPlayer(Desc("me", 3));
    s->SendCarInfo(0, "XF GTI", 0);
    EXPECT_EQ(s->carInfoSent, 1);
    EXPECT_EQ(s->carInfo.skinTexture, 0u) << "a DEFAULT skin loads no texture";
    EXPECT_EQ(OutsideCalls.skinRequests, 0);
    ASSERT_EQ(LastMessage().size(), size_t(CAR_CHOICE_BYTES));
    EXPECT_STREQ(s->carInfo.carName, "XF GTI");
}

TEST_F(RaceTest, FlagsUpdateTakesOnlyTheChangeableBits) {
    PlayerSlot* s = race->AddPlayer(Desc("Jo", 1));
    s->desc.flags = 0x0101;
    s->desc.driverModel = 1;
    s->UpdateFlags(0xFFFF, true);
    EXPECT_EQ(s->desc.flags, 0x0101 | 0x3ED8);
    EXPECT_TRUE(Shown("Jo^8 updated her controls"));
    s->UpdateFlags(0, false);
    EXPECT_EQ(s->desc.flags, 0x0101 & ~0x3ED8);
}

TEST_F(RaceTest, AJoiningPlayerOverTheCarLimitIsSentToThePits) {
    sessionfix::LiveHost(true);
    auto world = std::make_unique<World>();
    CurrentWorld = world.get();
    world->startCount = 10;
    ASSERT_NE(race->AddJoiningPlayer(Desc("guest", 5, PLAYER_LOCAL, 3)), nullptr);
    EXPECT_EQ(race->players[0].race.retired, 0);
    EXPECT_EQ(race->players[0].carInfoSent, 0) << "another connection's car choice is its own";
    ASSERT_NE(race->AddJoiningPlayer(Desc("guest ai", 6, PLAYER_LOCAL_AI, 3)), nullptr);
    Play();
    EXPECT_EQ(LastMessage(), (std::vector<uint8_t>{17, 9, 6, 0}));
    EXPECT_EQ(race->players[1].race.retired, 1);
    ASSERT_NE(race->AddJoiningPlayer(Desc("host", 7, PLAYER_LOCAL, 0)), nullptr);
    EXPECT_EQ(race->players[2].carInfoSent, 1) << "the own player's car choice goes out";
    EXPECT_EQ(LastMessage().size(), size_t(CAR_CHOICE_BYTES));
    EXPECT_EQ(race->AddJoiningPlayer(Desc("host", 8, PLAYER_LOCAL, 0)), nullptr) << "a second own human";
    CurrentWorld = nullptr;
}

TEST_F(RaceTest, SkinsInUseAreListedOnce) {
    for (uint8_t i = 0; i < 3; ++i) {
        PlayerSlot* s = race->AddPlayer(Desc("p", i));
        s->carInfo.Set(CarName(0));
        std::snprintf(s->carInfo.colours.name, 16, "%s", i == 2 ? "red" : "blue");
        s->carInfo.skinTexture = 40u + i;
        std::snprintf(s->desc.helmetSkin, 16, "%s", i == 0 ? "stripes" : "");
    }
    SkinInUse list[SKINS_IN_USE_MAX];
    int count = 0;
    race->ListSkinsInUse(list, &count);
    ASSERT_EQ(count, 3);
    const std::string code = CarCode(0);
    EXPECT_EQ(list[0].name, code + "_blue");
    EXPECT_EQ(list[0].value, 40u);
    EXPECT_STREQ(list[1].name, "HEL_stripes");
    EXPECT_EQ(list[1].value, HELMET_SKIN_VALUE);
    EXPECT_EQ(list[2].name, code + "_red");
    EXPECT_TRUE(race->players[2].UsesSkin(code.c_str(), "red"));
    EXPECT_FALSE(race->players[2].UsesSkin(CarCode(1), "red"));
    EXPECT_TRUE(race->players[0].UsesSkin("HEL", "stripes"));
}

TEST_F(RaceTest, ReplayRecordsKeepTheSetupAsideAndWriteItEnciphered) {
    PlayerSlot* s = race->AddPlayer(Desc("rec", 4));
    s->carInfo.Set("XF GTI");
    for (int i = 0; i < 120; ++i) reinterpret_cast<uint8_t*>(&s->carInfo.setup)[i] = uint8_t(200 - i);
    uint32_t key[4];
    MakeSetupKey(4, 99, key);
    DataFile f;
    ASSERT_TRUE(f.CreateWrite(nullptr, "rec.bin", "VKRTST", 1));
    s->WriteRecord(&f, 2, key);  // the header at the start: no setup yet
    s->WriteRecord(&f, 1, key);  // the end: the kept setup, enciphered
    ASSERT_TRUE(f.Close());
    FILE* in = std::fopen("rec.bin", "rb");
    ASSERT_NE(in, nullptr);
    uint8_t bytes[8 + 260 + 168];
    ASSERT_EQ(std::fread(bytes, 1, sizeof bytes, in), sizeof bytes);
    std::fclose(in);
    const uint8_t* first = bytes + 8;
    for (int i = 0; i < 120; ++i) ASSERT_EQ(first[92 + i], 0) << "no setup in the first record";
    uint8_t setup[120];
    std::memcpy(setup, bytes + 8 + 260, 120);
    EXPECT_NE(std::memcmp(setup, &s->carInfo.setup, 120), 0);
    DecipherSetup(setup, key);
    EXPECT_EQ(std::memcmp(setup, &s->carInfo.setup, 120), 0);
    EXPECT_EQ(std::memcmp(bytes + 8 + 260 + 120, s->carInfo.colours.name, 16), 0);
}
