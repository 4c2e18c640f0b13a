#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/language.h"
#include "race/lapdata.h"
#include "race/raceinfo.h"
#include "support/testutil.h"

namespace {

LapDataHeader Header() {
    LapDataHeader h{};
    h.two = 2;
    h.msPerRecord = 10;
    h.headerSize = LAP_DATA_HEADER_BYTES;
    h.recordSize = LAP_DATA_RECORD_BYTES;
    h.wheelBlockSize = 32;
    h.carBlockSize = 64;
    std::memcpy(h.trackCode, "KR2R", 4);
    h.lapLength = 3412.25f;
    std::snprintf(h.playerName, sizeof h.playerName, "Ann");
    std::snprintf(h.carName, sizeof h.carName, "Velo GT");
    std::snprintf(h.configurationName, sizeof h.configurationName, "Club_REV");
    FormatVersionText(h.version);
    h.wheelCount = 2;  // a two-wheeled car
    h.checkpointCount = 3;
    h.mass = 1150.5f;
    h.forwardGears = 5;
    h.gearRatios[0] = 3.25f;
    h.wheels[1].radius = 0.31f;
    return h;
}

LapDataRecord Record(int i) {
    LapDataRecord r;
    std::memset(&r, 0xEE, sizeof r);  // the missing wheels must come out as zeros
    r.car.gear = uint8_t(i % 7);
    r.car.speed = 10.0f + 0.25f * float(i);
    r.car.centreOfMass[1] = -i * 65536;
    r.wheels[0].temperature = TyreTemperatureByte(float(1005 * 9) * (273.15f + 80.0f), 9.0f);
    r.wheels[1].wear = WearByte(0.5f);
    return r;
}

TEST(LapData, RequestArmsOneFileAtATime) {
    testutil::TempDir dir;
    LapDataOutput out;
    char msg[96];
    EXPECT_FALSE(out.Request("", msg, sizeof msg));
    EXPECT_STREQ(msg, Tx(TX_3a_nodtaout));
    ASSERT_TRUE(out.Request("hotlap1", msg, sizeof msg));
    EXPECT_STREQ(msg, "Next lap data output to file hotlap1.raf");
    ASSERT_EQ(out.Start(dir.path().c_str(), Header()), nullptr);
    EXPECT_FALSE(out.Request("second", msg, sizeof msg));
    EXPECT_STREQ(msg, Tx(TX_3a_alrdyout));
    EXPECT_STREQ(out.Start(dir.path().c_str(), Header()), Tx(TX_3a_alrdyout));
    const uint32_t t[4] = {0, 0, 0, 0};
    EXPECT_TRUE(out.Stop(0, t));
    // A name that is no plain file name is not taken.
    EXPECT_FALSE(out.Request("..\\escape", msg, sizeof msg));
}

TEST(LapData, ClosedFileHoldsItsRecordsAndCompletedHeader) {
    testutil::TempDir dir;
    LapDataOutput out;
    char msg[96];
    ASSERT_TRUE(out.Request("lap", msg, sizeof msg));
    ASSERT_EQ(out.Start(dir.path().c_str(), Header()), nullptr);
    const std::string path = dir.file("data/raf/lap.raf");
    EXPECT_FALSE(FileExists(path.c_str()));  // only the temporary until it is closed
    constexpr int kSteps = 6000;
    for (int i = 0; i < kSteps; ++i) out.WriteStep(Record(i));
    const uint32_t timing[4] = {2512, 4130, 6543, 6543};
    ASSERT_TRUE(out.Stop(3, timing));
    EXPECT_FALSE(out.IsActive());

    const std::vector<uint8_t> bytes = testutil::ReadBytes(path);
    ASSERT_EQ(bytes.size(), size_t(LAP_DATA_HEADER_BYTES) + size_t(kSteps) * LAP_DATA_RECORD_BYTES);
    EXPECT_EQ(std::memcmp(bytes.data(), "VKRRAF\x00\xF6", 8), 0);
    LapDataHeader h;
    ASSERT_EQ(ReadLapDataHeader(path.c_str(), &h), nullptr);
    LapDataHeader want = Header();
    want.recordCount = kSteps;
    want.hotLapState = 3;
    for (int i = 0; i < 4; ++i) want.timingMs[i] = timing[i] * 10;
    EXPECT_EQ(std::memcmp(&h, &want, sizeof h), 0);
    EXPECT_EQ(h.checkpointCount, 3);

    LapDataRecord last;
    std::memcpy(&last, bytes.data() + bytes.size() - LAP_DATA_RECORD_BYTES, sizeof last);
    EXPECT_EQ(last.car.speed, 10.0f + 0.25f * float(kSteps - 1));
    EXPECT_EQ(last.car.centreOfMass[1], -(kSteps - 1) * 65536);
    EXPECT_EQ(last.wheels[0].temperature, 80);
    EXPECT_EQ(last.wheels[1].wear, 127);
    const uint8_t* missing = reinterpret_cast<const uint8_t*>(&last.wheels[2]);
    for (int k = 0; k < 64; ++k) ASSERT_EQ(missing[k], 0) << k;
}

TEST(LapData, Scalings) {
    struct {
        float v;
        int want;
    } bytes[] = {{0.125f, 2}, {0.375f, 8}, {-7.0f, -120}, {6.5f, 120}, {-0.125f, -2}};
    for (auto c : bytes) EXPECT_EQ(LapScaledByte(c.v), c.want) << c.v;  // half to even
    EXPECT_EQ(LapAxisValue(1.5f), 32767);
    EXPECT_EQ(LapAxisValue(-0.5f), -16384);
    EXPECT_EQ(WearByte(1.2f), 255);
    EXPECT_EQ(TyreTemperatureByte(100.0f, 0.0f), 0);
}

TEST(CarInfoFile, RoundTripPutsTheRearAxleFirst) {
    testutil::TempDir dir;
    CarInfoHead head{};
    std::memcpy(head.carCode, "VGT", 4);
    head.features = 3 | 8;
    head.orientation[0] = head.orientation[4] = head.orientation[8] = 1.0f;
    head.centreOfMass[2] = 3 * 65536 + 1234;
    head.lights[3].position[0] = -0.75f;
    head.torqueCurve[0] = 410.0f;
    head.torqueCurve[1] = 5200.0f;
    head.mass = 1150.5f;
    head.driveType = 3;
    head.fourWheelSplit = 0.4f;
    head.gearRatios[0] = -3.1f;
    head.brakeBalance = 0.62f;
    CarInfoWheel wheels[4]{};
    const int axle[4] = {0, 0, 1, 1};  // front left, front right, rear left, rear right
    const int side[4] = {-1, 1, 1, -1};
    for (int w = 0; w < 4; ++w) wheels[w].tyreType = uint8_t(10 + w);
    ASSERT_EQ(WriteCarInfoFile(dir.path().c_str(), head, wheels, axle, side, 4), nullptr);

    CarInfoHead back;
    CarInfoWheel read[8];
    int count = 0;
    const std::string path = dir.file("data/raf/VGT_info.bin");
    ASSERT_EQ(ReadCarInfoFile(path.c_str(), &back, read, &count), nullptr);
    EXPECT_EQ(std::memcmp(&back, &head, sizeof head), 0);
    ASSERT_EQ(count, 4);
    const int order[4] = {13, 12, 10, 11};  // rear -1, rear +1, front -1, front +1
    for (int w = 0; w < 4; ++w) EXPECT_EQ(read[w].tyreType, order[w]) << w;
    EXPECT_EQ(testutil::ReadBytes(path).size(), 384u + 4 * 128);

    // A file that breaks off inside a wheel record is refused.
    std::vector<uint8_t> bytes = testutil::ReadBytes(path);
    bytes.resize(bytes.size() - 10);
    ASSERT_TRUE(testutil::WriteBytes(path, bytes));
    EXPECT_STREQ(ReadCarInfoFile(path.c_str(), &back, read, &count), Tx(TX_3a_corruptf));
    EXPECT_EQ(count, 0);
}

}  // namespace
