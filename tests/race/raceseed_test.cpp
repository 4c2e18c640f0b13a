// A race started from a seed repeats in the same process whatever ran
// before it: every random source the race draws from is set from the seed.
#include <gtest/gtest.h>

#include "base/services.h"
#include "race/airace_harness.h"
#include "support/testutil.h"
#include "world/windmesh.h"

namespace {

// The cars' state two seconds after the green light: by then both drivers
// have reacted to the lights after their drawn delays (at most 0.35 s).
uint64_t RunFromSeed(uint32_t seed) {
    airace::Setup setup;
    setup.cars = 2;
    setup.laps = 1;
    setup.seed = static_cast<int32_t>(seed);
    airace::AIRace race(testutil::DataRoot(), setup);
    EXPECT_EQ(race.Fault(), nullptr) << race.Fault();
    if (race.Fault()) return 0;
    race.RunToGreen();
    for (int f = 0; f < 100; ++f)
        if (!race.Frame()) break;
    const RaceSession* r = race.Race();
    uint64_t h = testutil::Fnv1a(&r->randomSeed, sizeof r->randomSeed);
    for (int i = 0; i < r->playerCount; ++i) {
        const Car* car = r->players[i].car;
        if (!car) continue;
        h = testutil::Fnv1a(&car->referencePosition, sizeof car->referencePosition, h);
        h = testutil::Fnv1a(&car->velocity, sizeof car->velocity, h);
        h = testutil::Fnv1a(&car->orientation, sizeof car->orientation, h);
    }
    return h;
}

TEST(RaceSeed, ThreeRunsFromOneSeedInOneProcessGiveOneHash) {
    // A seed whose high half differs from what a fresh process holds.
    constexpr uint32_t kSeed = 0x5A3C0137u;
    uint64_t hashes[3];
    for (int run = 0; run < 3; ++run) {
        hashes[run] = RunFromSeed(kSeed);
        // Draws between the races, as the rest of the program makes them.
        for (int k = 0; k < 3 + 5 * run; ++k) {
            NextSharedRandom();
            NextSecondSharedRandom();
        }
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_EQ(hashes[1], hashes[2]);
}

}  // namespace
