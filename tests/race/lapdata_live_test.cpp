// The lap data output of a race: the viewed car armed by name, its file
// started at the line that opens a lap, one record a step, and ended at the
// next line, by placing the car again or by freeing it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "base/language.h"
#include "race/lapdata_live.h"
#include "track_fixture.h"
#include "world/layout.h"

using racefix::kRadius;
using racefix::TrackRaceTest;

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kStepAngle = 20.0 * 0.01 / kRadius;  // 20 m/s

class LiveLapData : public TrackRaceTest {
protected:
    LiveLapData() {
        me = AddWithCar("^1me", 7)->car;
        you = AddWithCar("you", 8)->car;
        race->PrepareForStart(false);
        GameViewFlags.exists = 1;
        GameViewFlags.viewedCar = me;
    }
    ~LiveLapData() override {
        std::error_code ec;
        std::filesystem::remove_all("data/raf", ec);
    }
    // Drives the viewed car from angle a0 to a1; the other stands.
    int DriveFromTo(double a0, double a1) {
        int steps = 0;
        for (double a = a0; a < a1; a += kStepAngle, ++steps) {
            Place(me, a, 20.0f);
            me->UpdateReferencePoint();
            Step();
        }
        return steps;
    }
    Car* me = nullptr;
    Car* you = nullptr;
};

TEST_F(LiveLapData, ANameArmsTheViewedCarAndAnEmptyNameDisarmsIt) {
    RequestLapData("lap1");
    EXPECT_TRUE(Shown("Next lap data output to file lap1.raf"));
    EXPECT_EQ(me->lapDataState, LAP_DATA_ARMED);
    EXPECT_EQ(you->lapDataState, LAP_DATA_OFF) << "only the viewed car";
    EXPECT_FALSE(IsLapDataActive()) << "nothing is written before the line";
    RequestLapData("");
    EXPECT_TRUE(Shown(Tx(TX_3a_nodtaout)));
    EXPECT_EQ(me->lapDataState, LAP_DATA_OFF);

    GameViewFlags.viewedCar = nullptr;
    ClearShownMessages();
    RequestLapData("lap1");
    EXPECT_TRUE(Shown("no cars in race"));
}

TEST_F(LiveLapData, TheArmedCarWritesOneLapARecordAStep) {
    RequestLapData("lap1");
    DriveFromTo(-0.2, 0.1);
    ASSERT_EQ(me->lapDataState, LAP_DATA_WRITING) << "the line opened the lap and the output";
    EXPECT_TRUE(IsLapDataActive());
    EXPECT_TRUE(Shown(Tx(TX_3d_outstart)));
    const int lapSteps = DriveFromTo(0.1, 2.0 * kPi + 0.1);
    EXPECT_EQ(me->lapDataState, LAP_DATA_OFF) << "the next line ended it";
    EXPECT_FALSE(IsLapDataActive());
    EXPECT_TRUE(Shown(Tx(TX_3d_outfinis)));
    EXPECT_EQ(me->lapsCompleted, 1);

    LapDataHeader h{};
    ASSERT_EQ(ReadLapDataHeader("data/raf/lap1.raf", &h), nullptr);
    EXPECT_GT(h.recordCount, uint32_t(lapSteps - 40));
    EXPECT_LE(h.recordCount, uint32_t(lapSteps));
    EXPECT_EQ(std::filesystem::file_size("data/raf/lap1.raf"),
              uintmax_t(LAP_DATA_HEADER_BYTES) + uintmax_t(h.recordCount) * LAP_DATA_RECORD_BYTES);
    EXPECT_EQ(h.msPerRecord, 10);
    EXPECT_STREQ(h.playerName, "me") << "without its colour codes";
    EXPECT_EQ(h.wheelCount, 0) << "a bare car record has no wheels";
    EXPECT_EQ(h.checkpointCount, 2);
    EXPECT_EQ(h.timingMs[3], uint32_t(me->splitTimes[3]) * 10u);

    // Not armed again, the following laps write nothing.
    DriveFromTo(2.0 * kPi + 0.1, 4.0 * kPi + 0.1);
    EXPECT_EQ(me->lapDataState, LAP_DATA_OFF);
    EXPECT_FALSE(IsLapDataActive());
}

TEST_F(LiveLapData, OneFileAtATime) {
    RequestLapData("lap1");
    DriveFromTo(-0.2, 0.1);
    ASSERT_TRUE(IsLapDataActive());
    GameViewFlags.viewedCar = you;
    ClearShownMessages();
    RequestLapData("lap2");
    EXPECT_TRUE(Shown(Tx(TX_3a_alrdyout)));
    EXPECT_EQ(you->lapDataState, LAP_DATA_OFF);
    EXPECT_EQ(me->lapDataState, LAP_DATA_WRITING) << "the running output goes on";
}

TEST_F(LiveLapData, FreeingTheWritingCarEndsItsFile) {
    RequestLapData("lap1");
    DriveFromTo(-0.2, 0.5);
    ASSERT_TRUE(IsLapDataActive());
    GameViewFlags.viewedCar = nullptr;
    race->players[0].FreeObjects();
    me = nullptr;
    EXPECT_FALSE(IsLapDataActive());
    LapDataHeader h{};
    ASSERT_EQ(ReadLapDataHeader("data/raf/lap1.raf", &h), nullptr);
    EXPECT_GT(h.recordCount, 0u);
}

TEST_F(LiveLapData, PlacingTheCarAgainEndsItsFile) {
    RequestLapData("lap1");
    DriveFromTo(-0.2, 0.5);
    ASSERT_TRUE(IsLapDataActive());
    // A place of its own: the slot's saved placement.
    LayoutRecord at{};
    at.flags = 128;
    std::memcpy(race->players[0].savedPlacement, &at, sizeof at);
    ASSERT_TRUE(PlaceCarOnGrid(0, 1, false, false));
    EXPECT_EQ(me->lapDataState, LAP_DATA_OFF);
    EXPECT_FALSE(IsLapDataActive());
    LapDataHeader h{};
    EXPECT_EQ(ReadLapDataHeader("data/raf/lap1.raf", &h), nullptr);
}

}  // namespace
