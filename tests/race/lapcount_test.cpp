// The laps a car is given from its grid place behind the line: the line
// just ahead of the grid opens the first lap, which in a race runs from the
// start lights; a car simulated elsewhere has its laps from its owner's lap
// messages only, whatever its path tracking here sees.
#include <gtest/gtest.h>

#include "net/gamepackets.h"
#include "net/packetcheck.h"
#include "race/progress.h"
#include "track_fixture.h"
#include "world/pathlocator.h"

using racefix::kRadius;
using racefix::TrackRaceTest;

namespace {

constexpr double kPi = 3.14159265358979;
constexpr float kSpeed = 30.0f;
constexpr double kGridAngle = -0.1;  // 5 m behind the line at node 0

// Hundredths to drive an arc of the circle at kSpeed.
double ArcHundredths(double radians) { return radians * kRadius / kSpeed * 100.0; }

class LapCountTest : public TrackRaceTest {
protected:
    void Grid(int cars) {
        for (int i = 0; i < cars; ++i) Place(race->players[i].car, angles[i], kSpeed);
        race->PrepareForStart(false);
    }
    // Drives until the race time reaches t hundredths.
    void DriveTo(double t) {
        const float speeds[2] = {kSpeed, kSpeed};
        while (race->RaceTime() < t) Drive(1, angles, speeds);
    }
    double angles[2] = {kGridAngle, kGridAngle};
};

TEST_F(LapCountTest, TheFirstRaceLapRunsFromTheLightsOverTheLineAheadOfTheGrid) {
    race->laps = 3;
    AddWithCar("here", 1);
    Grid(1);
    const CarRaceState& st = race->players[0].race;
    DriveTo(ArcHundredths(0.2));  // over the line, short of the split
    EXPECT_EQ(st.lapState, 2);
    EXPECT_EQ(st.laps, 0) << "crossing the line from the grid completes no lap";
    EXPECT_EQ(st.lapStartTime, 0u) << "the race's first lap runs from the lights";
    // Grid to line and a whole lap make the first lap; the second is one
    // lap of the circle.
    DriveTo(ArcHundredths(0.1 + 2 * kPi + 0.2));
    ASSERT_EQ(st.laps, 1);
    EXPECT_NEAR(double(st.lastTiming[1]), ArcHundredths(0.1 + 2 * kPi), 3.0);
    DriveTo(ArcHundredths(0.1 + 4 * kPi + 0.2));
    ASSERT_EQ(st.laps, 2);
    EXPECT_NEAR(double(st.lastTiming[1]), ArcHundredths(2 * kPi), 3.0);
    EXPECT_NEAR(double(st.bestLap), ArcHundredths(2 * kPi), 3.0);
}

TEST_F(LapCountTest, APracticeLapStartsAtTheFirstLineCrossing) {
    race->laps = 0;
    AddWithCar("here", 1);
    Grid(1);
    const CarRaceState& st = race->players[0].race;
    DriveTo(ArcHundredths(0.2));
    EXPECT_EQ(st.lapState, 2);
    EXPECT_NEAR(double(st.lapStartTime), ArcHundredths(0.1), 2.0);
    DriveTo(ArcHundredths(0.1 + 2 * kPi + 0.2));
    ASSERT_EQ(st.laps, 1);
    EXPECT_NEAR(double(st.bestLap), ArcHundredths(2 * kPi), 3.0);
}

TEST_F(LapCountTest, ARemoteCarsLapIsItsOwnersWordAlone) {
    race->laps = 2;
    AddWithCar("here", 1);
    AddWithCar("there", 2, PLAYER_REMOTE, 1);
    race->players[1].car->remote = 1;
    Grid(2);
    const CarRaceState& here = race->players[0].race;
    const CarRaceState& there = race->players[1].race;
    DriveTo(ArcHundredths(0.1 + 2 * kPi + 0.2));
    EXPECT_EQ(here.laps, 1);
    EXPECT_EQ(there.laps, 0) << "the path tracking here does not count a remote car's lap";
    EXPECT_EQ(there.lapState, 2) << "but it follows it over the line, for the race order";
    // The owner's lap message: lap time and race time at the line.
    const uint32_t lap = uint32_t(ArcHundredths(0.1 + 2 * kPi));
    uint8_t message[12] = {MP_LAP_TIME, 2, 0, 0};
    std::memcpy(message + 4, &lap, 4);
    std::memcpy(message + 8, &lap, 4);
    OnLapTime(1, message);
    EXPECT_EQ(there.laps, 1);
    EXPECT_EQ(there.bestLap, lap);
    EXPECT_EQ(race->resultCount, 0) << "one lap of two";
}

}  // namespace
