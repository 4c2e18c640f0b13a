// Races of twelve computer drivers over three laps of the default track, in
// a mix of the compact saloons, from the start lights to confirmed results
// through the game view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "race/airace_harness.h"
#include "support/testutil.h"

namespace {

// The longest race the drivers get: three laps take about eight minutes.
constexpr int kRaceLimitSeconds = 20 * 60;

// Runs the race and checks its outcome: every car classified with three
// laps, every result confirmed, the results in the order of the total
// times, and each result's times the ones its car's line crossings give.
void RunAndCheck(const airace::Setup& setup) {
    airace::AIRace race(testutil::DataRoot(), setup);
    ASSERT_EQ(race.Fault(), nullptr) << race.Fault();
    const bool confirmed = race.RunToResults(kRaceLimitSeconds);
    const RaceSession* r = race.Race();
    // Laps, lap times, contacts and stuck drivers of every car.
    std::printf("%s", race.Summary().c_str());
    ASSERT_TRUE(confirmed) << int(r->resultCount) << " results after " << r->stepCounter << " steps";
    ASSERT_EQ(r->resultCount, setup.cars);
    bool seen[RACE_PLAYER_SLOTS] = {};
    for (int k = 0; k < r->resultCount; ++k) {
        const RaceResult& res = r->results[k];
        SCOPED_TRACE(std::string("result ") + std::to_string(k + 1) + " " + res.name);
        EXPECT_EQ(res.laps, setup.laps);
        EXPECT_FALSE(res.Disqualified());
        EXPECT_EQ(res.penaltySeconds, 0);
        if (k > 0) {
            EXPECT_GE(res.totalTime, r->results[k - 1].totalTime) << "the results are in finishing order";
        }
        int index = -1;
        for (int i = 0; i < r->playerCount; ++i)
            if (r->players[i].desc.playerId == res.playerId) index = i;
        ASSERT_GE(index, 0);
        EXPECT_FALSE(seen[index]) << "a car classified twice";
        seen[index] = true;
        EXPECT_EQ(std::strcmp(res.carCode, CarCode(FindCarByName(r->players[index].carInfo.carName))), 0);
        // The start crossing and one crossing per lap.
        const std::vector<uint32_t>& c = race.Tally()[size_t(index)].crossings;
        ASSERT_EQ(c.size(), size_t(setup.laps) + 1);
        EXPECT_EQ(res.totalTime, c.back()) << "the total is the race time at the last crossing";
        // The first lap runs from the start lights (race time 0), not from
        // the grid's crossing of the line.
        uint32_t best = c[1];
        for (size_t i = 2; i < c.size(); ++i) best = std::min(best, c[i] - c[i - 1]);
        EXPECT_EQ(res.bestLap, best);
        // A lap of the 3.8 km track at racing speed: well over a minute,
        // well under four.
        EXPECT_GT(best, 60u * 100u);
        EXPECT_LT(c.back() - c[0], uint32_t(setup.laps) * 240u * 100u);
    }
}

TEST(AIRace, TwelveCarsRunThreeLapsToConfirmedResults) {
    airace::Setup setup;  // every driver at the session's default skill
    RunAndCheck(setup);
}

// Drivers of three skill levels: the quicker ones catch the slower ones
// under braking for the hairpin and must get by without pushing them off.
// A car pushed into the deep gravel outside the hairpin cannot drive or
// back out of it (the trap's drag is more than its front wheels can push)
// and is put back onto the road, as the session allows.
TEST(AIRace, TwelveCarsOfThreeSkillsRunThreeLapsToConfirmedResults) {
    airace::Setup setup;
    setup.skills = {2, 3, 4, 3};
    RunAndCheck(setup);
}

}  // namespace
