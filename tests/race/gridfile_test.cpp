#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "base/datafile.h"
#include "base/options.h"
#include "race/gridfile.h"
#include "race_fixture.h"
#include "world/path_fixture.h"

using racefix::Desc;
using racefix::RaceTest;

namespace {

class GridFileTest : public RaceTest {
protected:
    GridFileTest() : tw(3) {
        for (int c = 1; c <= 3; ++c) pathfix::LayCircle(tw.Path(c), 8, 40.0f, 0);
        tw.Select(1, true);
        std::snprintf(savedName, sizeof savedName, "%s", Options.plyName);
    }
    ~GridFileTest() override { std::snprintf(Options.plyName, sizeof Options.plyName, "%s", savedName); }

    // Two AI drivers and the local human with distinct setups and colours.
    void FillGrid() {
        race->qualifyingMinutes = 7;
        race->startSeconds = 9;
        race->laps = 105;
        race->wind = 2;
        race->hotLapMode = 0;
        race->configuration = 2;
        for (int i = 0; i < 3; ++i) {
            PlayerSlot* s = race->AddPlayer(Desc(i == 1 ? "Human" : "A very long AI driver name!",
                                                 uint8_t(10 + i), i == 1 ? PLAYER_LOCAL : PLAYER_LOCAL_AI));
            s->aiSkill = uint8_t(i + 1);
            s->desc.flags = uint16_t(0x0200 + i);
            s->desc.gridPosition = uint8_t(2 - i);
            s->desc.racePlan[0] = uint8_t(40 + i);
            std::snprintf(s->carInfo.carName, 32, "Car %d", i);
            std::snprintf(s->carInfo.colours.name, 16, "skin%d", i);
            s->carInfo.colours.first[1] = Colour{uint8_t(20 + i), 30, 40, 0};
            for (int b = 0; b < 120; ++b)
                reinterpret_cast<uint8_t*>(&s->carInfo.setup)[b] = uint8_t(b + 3 * i);
        }
        race->players[2].desc.name[0] = 'B';  // the AI names differ
    }
    std::vector<uint8_t> FileBytes(const char* name) {
        std::vector<uint8_t> out;
        char path[64];
        std::snprintf(path, sizeof path, "data/grids/%s.vov", name);
        if (FILE* f = std::fopen(path, "rb")) {
            int c;
            while ((c = std::fgetc(f)) != EOF) out.push_back(uint8_t(c));
            std::fclose(f);
        }
        return out;
    }
    void WriteBytes(const char* name, const std::vector<uint8_t>& bytes) {
        char path[64];
        std::snprintf(path, sizeof path, "data/grids/%s.vov", name);
        FILE* f = std::fopen(path, "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    pathfix::TestWorld tw;
    char savedName[24];
};

}  // namespace

TEST_F(GridFileTest, SavedGridLoadsBackIntoTheSessionSettings) {
    FillGrid();
    ASSERT_TRUE(SaveGridFile(race.get(), "club"));
    const std::vector<uint8_t> bytes = FileBytes("club");
    ASSERT_EQ(bytes.size(), size_t(56 + 3 * 260));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<uint8_t>{'V', 'K', 'R', 'G', 'S', 'C', 0, 251}));
    EXPECT_EQ(bytes[12], 105);
    EXPECT_EQ(bytes[51], 3);
    EXPECT_EQ(bytes[55], 19);

    const PlayerSlot ai = race->players[0];
    std::snprintf(Options.plyName, sizeof Options.plyName, "%s", "Current Driver");
    race->Reset();
    race->configuration = 3;  // selected now: the grid keeps to it
    race->laps = 5;
    ASSERT_EQ(LoadGridFile(race.get(), "club", nullptr, false), 1);
    EXPECT_EQ(race->laps, 5) << "settings only with the flag";
    EXPECT_EQ(tw.world->configuration, 3);
    ASSERT_EQ(race->playerCount, 3);
    EXPECT_EQ(race->carsReady, 1);
    EXPECT_EQ(race->viewedPlayer, -1);
    const PlayerSlot& back = race->players[0];
    EXPECT_STREQ(back.desc.name, "A very long AI driver n") << "23 characters of a name";
    EXPECT_EQ(back.aiSkill, ai.aiSkill);
    EXPECT_EQ(back.desc.flags, ai.desc.flags);
    EXPECT_EQ(back.desc.gridPosition, ai.desc.gridPosition);
    EXPECT_EQ(back.desc.racePlan[0], 40);
    EXPECT_STREQ(back.carInfo.carName, "Car 0");
    EXPECT_STREQ(back.carInfo.colours.name, "skin0");
    EXPECT_EQ(back.carInfo.colours.first[1].r, 20);
    EXPECT_EQ(std::memcmp(&back.carInfo.setup, &ai.carInfo.setup, 120), 0) << "grid setups are plain";
    // The local human's slot takes the current driver, keeping the stored id.
    EXPECT_STREQ(race->players[1].desc.name, "Current Driver");
    EXPECT_EQ(race->players[1].desc.playerId, 11);

    ASSERT_EQ(LoadGridFile(race.get(), "club", nullptr, true), 1);
    EXPECT_EQ(race->laps, 105);
    EXPECT_EQ(race->qualifyingMinutes, 7);
    EXPECT_EQ(race->startSeconds, 9);
    EXPECT_EQ(race->wind, 2);
}

TEST_F(GridFileTest, BadGridFilesAreRefusedWhole) {
    FillGrid();
    ASSERT_TRUE(SaveGridFile(race.get(), "good"));
    const std::vector<uint8_t> good = FileBytes("good");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> b = good;
    b[7] = 249;
    cases.push_back({"version 249", b, "Race load : wrong version"});
    b = good;
    b[55] = 11;
    cases.push_back({"record format 11", b, "Race load : wrong version"});
    b = good;
    b.resize(b.size() - 100);
    cases.push_back({"cut short", b, "Race load : corrupted file"});
    b = good;
    b[51] = 41;
    cases.push_back({"41 players", b, "Race load : corrupted file"});
    b = good;
    b[56 + 260 + 33] = 4;
    cases.push_back({"player kind 4", b, "Race load : corrupted file"});

    race->Reset();
    race->AddPlayer(Desc("kept", 77));
    race->laps = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes("bad", c.bytes);
        ClearShownMessages();
        EXPECT_EQ(LoadGridFile(race.get(), "bad", nullptr, true), 0);
        EXPECT_STREQ(LastShownMessage(), c.message);
        ASSERT_EQ(race->playerCount, 1);
        EXPECT_STREQ(race->players[0].desc.name, "kept");
        EXPECT_EQ(race->laps, 3);
        EXPECT_EQ(race->carsReady, 0);
    }
    EXPECT_FALSE(SaveGridFile(race.get(), "no/name"));
}

TEST_F(GridFileTest, NoTrackNoGrid) {
    FillGrid();
    ASSERT_TRUE(SaveGridFile(race.get(), "club"));
    World* w = CurrentWorld;
    CurrentWorld = nullptr;
    EXPECT_EQ(LoadGridFile(race.get(), "club", nullptr, true), 0);
    EXPECT_STREQ(LastShownMessage(), "Race load : no track");
    CurrentWorld = w;
}
