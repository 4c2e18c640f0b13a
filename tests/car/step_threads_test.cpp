// The world step on its worker threads: the same cars give the same bytes
// at every step on one thread and on several, with cars running into each
// other (their pushes on one another) and remote cars in coarse physics
// among them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "car/fleet_fixture.h"
#include "support/testutil.h"
#include "world/empty_world.h"

namespace {

constexpr int kCars = 40;
constexpr int kCoarse = 8;
constexpr int kSteps = 300;

struct Drive {
    std::vector<uint64_t> hashes;  // every car's state after each step
    int carContacts = 0;           // steps in which a car's point touched another car
};

Drive DriveOn(int threads) {
    SetPhysicsThreads(threads);
    EmptyWorld.loaded = true;  // no track: a world without cells, so the cars meet each other
    Drive run;
    {
        fleet::Fleet f(testutil::DataRoot(), kCars, fleet::Layout::kTouching, kCoarse);
        EXPECT_TRUE(f.Built(kCars));
        for (int s = 0; s < kSteps && f.Built(kCars); ++s) {
            f.Step();
            uint64_t h = testutil::kFnvStart;
            bool touched = false;
            for (const auto& c : f.cars) {
                h = fleet::CarStateHash(*c, h);
                for (int k = 0; k < c->pointCount; ++k) {
                    PhysicsObject* b = c->points[k].probe.body;
                    touched = touched || (b && b->GetKind() == 1);
                }
            }
            run.hashes.push_back(h);
            run.carContacts += touched ? 1 : 0;
        }
    }
    EmptyWorld.loaded = false;
    SetPhysicsThreads(1);
    return run;
}

TEST(StepThreads, FortyCarsInContactStepTheSameOnOneAndOnFourThreads) {
    const Drive one = DriveOn(1);
    const Drive four = DriveOn(4);
    EXPECT_EQ(PhysicsThreads(), 1);
    ASSERT_EQ(one.hashes.size(), size_t(kSteps));
    ASSERT_EQ(four.hashes.size(), one.hashes.size());
    EXPECT_GT(one.carContacts, 0) << "the cars never met";
    for (size_t s = 0; s < one.hashes.size(); ++s)
        ASSERT_EQ(one.hashes[s], four.hashes[s]) << "the states part at step " << s;
}

}  // namespace
