// A race of forty computer drivers on the default track steps the same on
// one and on four threads of the world step: every car's state is compared
// after every step, from the grid to half a minute after the green light
// (the start, the first corners in a pack, the cars' casts at the track and
// their contacts with each other).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "car/fleet_fixture.h"
#include "race/airace_harness.h"
#include "support/testutil.h"
#include "world/windmesh.h"

namespace {

constexpr int kCars = 40;
constexpr int kSecondsAfterGreen = 30;

std::vector<uint64_t> RaceOn(int threads) {
    SetPhysicsThreads(threads);
    // The start delays and the scenery draw from the second shared random
    // value, which the race's seed does not set: both races start it alike.
    SecondSharedRandom = 0;
    std::vector<uint64_t> hashes;
    {
        airace::Setup setup;
        setup.cars = kCars;
        setup.frameMs = 10;
        setup.seed = 7;
        airace::AIRace race(testutil::DataRoot(), setup);
        EXPECT_EQ(race.Fault(), nullptr);
        if (race.Fault()) return hashes;
        auto record = [&] {
            const RaceSession* r = race.Race();
            uint64_t h = testutil::kFnvStart;
            for (int i = 0; i < r->playerCount; ++i)
                if (const Car* c = r->players[i].car) h = fleet::CarStateHash(*c, h);
            hashes.push_back(h);
        };
        while (CurrentWorld && (CurrentWorld->startPhase < 4 || race.Race()->RaceTime() <= 0)) {
            if (!race.Frame()) break;
            record();
        }
        for (int f = 0; f < kSecondsAfterGreen * 100 && race.Frame(); ++f) record();
    }
    SetPhysicsThreads(1);
    return hashes;
}

TEST(AIRace, FortyCarsRaceTheSameOnOneAndOnFourThreads) {
    const std::vector<uint64_t> one = RaceOn(1);
    const std::vector<uint64_t> four = RaceOn(4);
    ASSERT_GT(one.size(), size_t(kSecondsAfterGreen * 100));
    ASSERT_EQ(four.size(), one.size());
    for (size_t s = 0; s < one.size(); ++s) ASSERT_EQ(one[s], four[s]) << "the races part at step " << s;
}

}  // namespace
