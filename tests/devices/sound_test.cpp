#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "devices/sound.h"
#include "platform/audio_out.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "shell/messages.h"
#include "support/testutil.h"

namespace {

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        dev = plat::GetNullAudioOutput();
        dev->failWrite = dev->failPosition = false;
        plat::SetTestClock(true, 1000);
        ASSERT_TRUE(StartSound());
    }
    void TearDown() override {
        StopSound();
        dev->failWrite = dev->failPosition = false;
        plat::SetTestClock(false);
    }
    int Play() {
        int f = -1;
        dev->GetPlayFrame(SoundStream.buffer, &f);
        return f;
    }
    plat::NullAudioOutput* dev = nullptr;
};

}  // namespace

TEST(SoundVolume, GainLaw) {
    struct Case {
        float level, gain;
    };
    const Case kCases[] = {
        {0.0f, 0.06109855f},  {10.0f, 0.24717f}, {20.0f, 1.0f},
        {-3.0f, 0.06109855f}, {25.0f, 1.0f},     {NAN, 0.06109855f},
    };
    for (const Case& c : kCases) EXPECT_NEAR(VolumeGain(c.level), c.gain, 1e-4) << c.level;
    SetCarSoundVolume(20.0f);
    EXPECT_NEAR(CarSoundGain(), 1.0f, 1e-4);
}

// The stream's writer follows the play position in 441-sample blocks. The
// play cursor of the null device moves with the test clock: 10 ms = 441
// samples.
TEST_F(SoundTest, RingRefillFollowsThePlayPosition) {
    FillPhysicsSoundStream(0);  // starts the stream with its first block
    ASSERT_TRUE(SoundStream.playing);
    EXPECT_EQ(SoundStream.writeSample, 441);
    EXPECT_EQ(Play(), 0);

    plat::AdvanceTestClock(10);  // play position 441: the writer is there
    FillPhysicsSoundStream(0);
    EXPECT_EQ(SoundStream.writeSample, 441);
    FillPhysicsSoundStream(2);
    EXPECT_EQ(SoundStream.writeSample, 441);
    FillPhysicsSoundStream(1);  // one block further
    EXPECT_EQ(SoundStream.writeSample, 882);
    FillPhysicsSoundStream(1);  // now ahead: nothing
    EXPECT_EQ(SoundStream.writeSample, 882);

    plat::AdvanceTestClock(55);  // play position 441 + 2425.5 -> 2866, 4 whole blocks behind
    EXPECT_EQ(Play(), 2866);
    FillPhysicsSoundStream(0);  // at most one block
    EXPECT_EQ(SoundStream.writeSample, 1323);
    FillPhysicsSoundStream(2);  // up to the play position
    EXPECT_EQ(SoundStream.writeSample, 2646);

    // Across the end of the ring (28224 samples = 640 ms) in 200 ms steps.
    const int kExpected[3][2] = {{11686, 11466}, {20506, 20286}, {1102, 882}};
    for (const auto& e : kExpected) {
        plat::AdvanceTestClock(200);
        EXPECT_EQ(Play(), e[0]);
        FillPhysicsSoundStream(2);
        EXPECT_EQ(SoundStream.writeSample, e[1]);
    }
    EXPECT_EQ(SoundStream.blocksWritten, 1u + 1u + 4u + 60u);
}

TEST_F(SoundTest, DeviceErrorsStopTheStream) {
    FillPhysicsSoundStream(0);
    plat::AdvanceTestClock(20);
    dev->failPosition = true;
    ClearShownMessages();
    FillPhysicsSoundStream(1);
    EXPECT_FALSE(SoundStream.playing);
    EXPECT_STREQ(SoundStream.error, "GetCurrentPosition:P");
    EXPECT_STREQ(LastShownMessage(), "GetCurrentPosition:P");
    EXPECT_FALSE(dev->IsPlaying(SoundStream.buffer));

    dev->failPosition = false;
    dev->failWrite = true;
    FillPhysicsSoundStream(1);  // restarting needs a write
    EXPECT_FALSE(SoundStream.playing);
    EXPECT_STREQ(LastShownMessage(), "Lock:P");
}

TEST_F(SoundTest, NothingHappensWithoutTheDevice) {
    StopSound();
    uint32_t before = SoundStream.blocksWritten;
    FillPhysicsSoundStream(1);
    EXPECT_EQ(SoundStream.blocksWritten, before);
    EXPECT_FALSE(PlayUISound(0));
    EXPECT_FALSE(SoundOutputActive);
}

TEST_F(SoundTest, OneShotsAreMixedIntoTheBlocksUntilTheyEnd) {
    std::vector<int16_t> s(600);
    for (int i = 0; i < 600; ++i) s[i] = int16_t(i * 10);
    WaveSamples w{s.data(), 600, 44100, 0};
    FillPhysicsSoundStream(0);  // block 0 written before the sound was queued
    ASSERT_TRUE(QueueStreamOneShot(&w, 1.0f));
    plat::AdvanceTestClock(30);
    FillPhysicsSoundStream(2);  // blocks 1 and 2
    EXPECT_EQ(PendingStreamOneShots(), 0);
    int frames = 0, channels = 0;
    const int16_t* ring = dev->BufferSamples(SoundStream.buffer, &frames, &channels);
    ASSERT_EQ(frames, SOUND_STREAM_SAMPLES);
    EXPECT_EQ(ring[440], 0);
    for (int i : {0, 1, 440, 441, 599}) EXPECT_EQ(ring[441 + i], s[i]) << i;
    EXPECT_EQ(ring[441 + 600], 0);
    EXPECT_FALSE(SoundState.clipping);

    // A loud sound clips and says so; stopping the stream drops what is queued.
    ASSERT_TRUE(QueueStreamOneShot(&w, 100.0f));
    plat::AdvanceTestClock(10);
    FillPhysicsSoundStream(0);
    EXPECT_TRUE(SoundState.clipping);
    ASSERT_TRUE(QueueStreamOneShot(&w, 1.0f));
    StopSoundStream();
    EXPECT_EQ(PendingStreamOneShots(), 0);
}

TEST_F(SoundTest, OneShotsPlayAtTheirOwnRate) {
    // 300 samples at 22050 Hz last 600 stream samples: every second one is
    // the wave's own, the others lie halfway between.
    std::vector<int16_t> ramp(300);
    for (int i = 0; i < 300; ++i) ramp[i] = int16_t(i * 20);
    WaveSamples slow{ramp.data(), 300, 22050, 0};
    FillPhysicsSoundStream(0);  // block 0 written before the sound was queued
    ASSERT_TRUE(QueueStreamOneShot(&slow, 1.0f));
    plat::AdvanceTestClock(30);
    FillPhysicsSoundStream(2);  // blocks 1 and 2
    EXPECT_EQ(PendingStreamOneShots(), 0);
    const int16_t* ring = dev->BufferSamples(SoundStream.buffer, nullptr, nullptr);
    for (int k : {0, 1, 150, 299}) EXPECT_EQ(ring[441 + 2 * k], ramp[k]) << k;
    EXPECT_EQ(ring[441 + 3], 30);  // between 20 and 40
    EXPECT_EQ(ring[441 + 599], ramp[299]);
    EXPECT_EQ(ring[441 + 600], 0);

    // A 1000 Hz tone of 0.1 s at 48000 Hz: 4410 stream samples, still at 1000 Hz.
    std::vector<int16_t> tone(4800);
    for (int i = 0; i < 4800; ++i)
        tone[i] = int16_t(std::lrint(8000.0 * std::sin(2 * 3.14159265358979 * 1000.0 * (i + 0.5) / 48000.0)));
    WaveSamples fast{tone.data(), 4800, 48000, 0};
    const int start = SoundStream.writeSample;
    ASSERT_TRUE(QueueStreamOneShot(&fast, 1.0f));
    plat::AdvanceTestClock(130);
    FillPhysicsSoundStream(2);
    EXPECT_EQ(PendingStreamOneShots(), 0);
    int crossings = 0, last = -1;
    for (int k = 1; k < 4410; ++k) {
        if (ring[start + k - 1] < 0 && ring[start + k] >= 0) {
            crossings++;
            last = k;
        }
    }
    EXPECT_EQ(crossings, 99);    // the 100th would come at the very end
    EXPECT_NEAR(last, 4366, 2);  // 99 periods of 44.1 samples
    EXPECT_NE(ring[start + 4405], 0);
    EXPECT_EQ(ring[start + 4411], 0);  // within a sample of its length (the step is rounded)
}

TEST_F(SoundTest, CarSoundFollowsTheEngine) {
    CarSoundState car{};
    car.engineRpm = 3000.0f;  // 4 cylinders: 100 firings a second
    car.throttle = 1.0f;
    car.cylinders = 4;
    const uint8_t order[4] = {1, 3, 4, 2};
    std::memcpy(car.firingOrder, order, 4);
    CarSoundState::Init(&car);
    SetCarSoundVolume(20.0f);
    std::vector<float> mix(44100, 0.0f);
    SynthesiseCarSound(&car, mix.data(), 44100);
    double energy = 0;
    for (float v : mix) energy += double(v) * v;
    EXPECT_GT(std::sqrt(energy / 44100), 500.0);
    // Idle and far away it is much quieter.
    CarSoundState far = car;
    CarSoundState::Init(&far);
    far.distance = 200.0f;
    far.throttle = 0.0f;
    std::vector<float> quiet(44100, 0.0f);
    SynthesiseCarSound(&far, quiet.data(), 44100);
    double e2 = 0;
    for (float v : quiet) e2 += double(v) * v;
    EXPECT_LT(e2 * 20, energy);
    // A registered car is heard in the stream.
    ASSERT_TRUE(RegisterCarSound(&car));
    FillPhysicsSoundStream(0);
    const int16_t* ring = dev->BufferSamples(SoundStream.buffer, nullptr, nullptr);
    int nonZero = 0;
    for (int i = 0; i < 441; ++i) nonZero += ring[i] != 0;
    EXPECT_GT(nonZero, 200);
    UnregisterCarSound(&car);
}

TEST_F(SoundTest, InterfaceSoundsPlayWhenTheirFilesExist) {
    ASSERT_TRUE(plat::MakeDirectory("data"));
    ASSERT_TRUE(plat::MakeDirectory("data/sound"));
    std::vector<int16_t> click(441, 1000);
    ASSERT_TRUE(SaveWaveFile("data\\sound\\ButtonClick.wav", click.data(), 441, 44100));
    SetInterfaceVolume(10.0f);
    CreateInterfaceSounds();
    EXPECT_TRUE(PlayUISound(0));
    EXPECT_FALSE(PlayUISound(3));  // no file for it
    EXPECT_FALSE(PlayUISound(5));
    plat::RemoveFile("data/sound/ButtonClick.wav");
}

TEST(NullAudio, CursorFollowsTheClockAndCaptureWritesTheMix) {
    testutil::TempDir dir;
    plat::SetTestClock(true, 0);
    plat::NullAudioOutput dev;
    ASSERT_TRUE(dev.Open(nullptr));
    ASSERT_TRUE(dev.SetCaptureFile(dir.file("out.wav").c_str()));
    int b = dev.CreateBuffer({22050, 1, 2205});  // 100 ms one-shot
    ASSERT_GE(b, 0);
    std::vector<int16_t> s(2205, 2000);
    ASSERT_TRUE(dev.Write(b, 0, s.data(), 2205));
    ASSERT_TRUE(dev.SetGain(b, 0.5f));
    ASSERT_TRUE(dev.Play(b, false));
    plat::AdvanceTestClock(50);
    int f = 0;
    ASSERT_TRUE(dev.GetPlayFrame(b, &f));
    EXPECT_EQ(f, 1102);
    plat::AdvanceTestClock(100);
    EXPECT_FALSE(dev.IsPlaying(b));  // a one-shot stops at its end
    ASSERT_TRUE(dev.SetCaptureFile(nullptr));
    std::vector<uint8_t> wav = testutil::ReadBytes(dir.file("out.wav"));
    ASSERT_EQ(wav.size(), 44u + 150u * 441u / 10u * 4u);  // 150 ms of 44100 Hz stereo
    auto sample = [&](int frame, int ch) {
        return int16_t(wav[44 + frame * 4 + ch * 2] | wav[45 + frame * 4 + ch * 2] << 8);
    };
    EXPECT_EQ(sample(0, 0), 1000);
    EXPECT_EQ(sample(4409, 1), 1000);
    EXPECT_EQ(sample(4411, 0), 0);
    dev.Close();
    EXPECT_EQ(dev.BufferCount(), 0);
    plat::SetTestClock(false);
}
