// Corrupt and hostile input for the device files: wave files and wave
// blocks, the controller profile, the keyboard steering settings and the
// radio list. A refused file leaves what it would have filled as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/datafile.h"
#include "devices/controls.h"
#include "devices/music.h"
#include "devices/wave.h"
#include "platform/files.h"
#include "shell/messages.h"
#include "support/bytewriter.h"
#include "support/corrupt.h"
#include "support/testutil.h"

namespace fs = std::filesystem;
using testutil::CorruptPlan;
using testutil::ForEachCorruption;
using testutil::MemoryStream;

namespace {

// Runs a test inside a fresh folder holding data/misc.
struct InTempDir {
    testutil::TempDir dir;
    fs::path home = fs::current_path();
    InTempDir() {
        fs::current_path(dir.path());
        fs::create_directories("data/misc");
    }
    ~InTempDir() { fs::current_path(home); }
};

// A stereo 22050 Hz wave file with a chunk the reader passes over.
std::vector<uint8_t> StereoWave(int frames) {
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    const uint32_t data = static_cast<uint32_t>(frames) * 4;
    tag("RIFF");
    u32(36 + 12 + data);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(22050);
    u32(22050 * 4);
    u16(4);
    u16(16);
    tag("LIST");
    u32(4);
    tag("abcd");
    tag("data");
    u32(data);
    for (int i = 0; i < frames * 2; i++) u16(static_cast<uint16_t>(i * 1000));
    return b;
}

}  // namespace

TEST(ReaderRobustness, WaveFilesOfCorruptBytes) {
    InTempDir here;
    const std::vector<uint8_t> valid = StereoWave(20);
    CorruptPlan plan = testutil::Plan(11, 250, 40);
    plan.fields = {4, 16, 24, 28, 40, 48};  // RIFF, format and chunk sizes, rate
    plan.shortFields = {20, 22, 32, 34};    // tag, channels, block align, bits
    plan.keepPrefix = 12;
    ForEachCorruption(
        valid,
        [](const std::vector<uint8_t>& bytes) {
            ASSERT_TRUE(testutil::WriteBytes("w.wav", bytes));
            WaveSamples w;
            std::memset(&w, 0x3C, sizeof w);
            w.samples = nullptr;
            const char* error = LoadWaveFile("w.wav", 1000, false, &w);
            if (error) {
                EXPECT_EQ(w.samples, nullptr);
                EXPECT_EQ(w.count, 0);
            } else {
                ASSERT_GT(w.count, 0);
                EXPECT_LE(w.count, 1000);
                EXPECT_LE(static_cast<size_t>(w.count) * 2, bytes.size());
                EXPECT_GE(w.rate, WAVE_MIN_RATE);
                EXPECT_LE(w.rate, WAVE_MAX_RATE);
                (void)w.samples[w.count - 1];
                FreeWaveSamples(&w);
            }
        },
        plan);
}

TEST(ReaderRobustness, WaveBlocksOfCorruptBytes) {
    testutil::ByteWriter w(251);
    w.U8(0).U8(0).U8(3).U8(9).I32(3).F32(1).F32(2).F32(3);                // samples
    w.U8(2).U8(0).U8(0).U8(1).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);  // skipped floats
    w.U8(0).U8(0).U8(2).U8(0);                                            // nothing more
    CorruptPlan plan;
    plan.fields = {12};
    ForEachCorruption(
        w.bytes,
        [](const std::vector<uint8_t>& bytes) {
            MemoryStream m(bytes);
            for (int k = 0; k < 3; k++) {
                WaveBlock block;
                block.kept = 77;
                block.count = 1;
                block.samples = static_cast<float*>(std::malloc(4));
                block.samples[0] = 0.5f;
                float* own = block.samples;
                if (ReadWaveBlock(&block, &m.file, m.version)) {
                    EXPECT_GE(block.count, 0);
                    EXPECT_LE(static_cast<size_t>(block.count) * 4, bytes.size());
                    if (block.samples && block.count > 0) (void)block.samples[block.count - 1];
                } else {
                    EXPECT_EQ(block.kept, 77);
                    EXPECT_EQ(block.count, 1);
                    EXPECT_EQ(block.samples, own);
                    EXPECT_EQ(block.samples[0], 0.5f);
                }
                WaveBlock::Free(&block, true);
            }
        },
        plan);
}

TEST(ReaderRobustness, ProfileSteeringAndRadioFilesOfCorruptBytes) {
    InTempDir here;
    SetDefaultControls();
    ASSERT_TRUE(SaveControls("fuzz"));
    const std::vector<uint8_t> profile = testutil::ReadBytes("data/misc/fuzz.con");
    ASSERT_FALSE(profile.empty());
    ForEachCorruption(
        profile,
        [](const std::vector<uint8_t>& bytes) {
            ASSERT_TRUE(testutil::WriteBytes("data/misc/fuzz.con", bytes));
            SetDefaultControls();
            Controls.wheelTurn = 123.0f;
            const ControllerProfile before = Controls;
            if (LoadControls("fuzz")) {
                EXPECT_TRUE(std::isfinite(Controls.wheelTurn));
                EXPECT_LE(Controls.pedalInput, 2);
            } else {
                EXPECT_EQ(std::memcmp(&before, &Controls, sizeof Controls), 0);
            }
        },
        testutil::Plan(21, 150, 30, 2));
    SetDefaultControls();

    ASSERT_EQ(SaveKbsFile("fuzz"), 1);
    const std::vector<uint8_t> kbs = testutil::ReadBytes("data/misc/fuzz.kbs");
    ASSERT_FALSE(kbs.empty());
    CorruptPlan kbsPlan = testutil::Plan(22, 150, 30, 2);
    kbsPlan.keepPrefix = 0;
    ForEachCorruption(
        kbs,
        [](const std::vector<uint8_t>& bytes) {
            ASSERT_TRUE(testutil::WriteBytes("data/misc/fuzz.kbs", bytes));
            SetDefaultControls();
            if (LoadKbsFile("fuzz")) {
                EXPECT_GE(KbSteering.steerRate, 0.0f);
                EXPECT_LE(KbSteering.steerRate, 1.0f);
                EXPECT_GE(KbSteering.fastMul, 1.0f);
                EXPECT_LE(KbSteering.fastMul, 3.0f);
            }
        },
        kbsPlan);
    SetDefaultControls();

    Radio.channelCount = 2;
    std::memset(Radio.channels, 0, sizeof Radio.channels);
    std::snprintf(Radio.channels[0].name, RADIO_NAME_BYTES, "Setup");
    std::snprintf(Radio.channels[1].name, RADIO_NAME_BYTES, "Rock");
    Radio.channels[1].trackCount = 2;
    std::snprintf(Radio.channels[1].tracks[0], RADIO_NAME_BYTES, "one");
    std::snprintf(Radio.channels[1].tracks[1], RADIO_NAME_BYTES, "two");
    ASSERT_TRUE(SaveRadioList("radio.rdl"));
    const std::vector<uint8_t> radio = testutil::ReadBytes("radio.rdl");
    ForEachCorruption(
        radio,
        [](const std::vector<uint8_t>& bytes) {
            ASSERT_TRUE(testutil::WriteBytes("radio.rdl", bytes));
            LoadRadioList("radio.rdl");
            // Read or not, the list is one the radio can walk.
            ASSERT_GE(Radio.channelCount, 1);
            ASSERT_LE(Radio.channelCount, RADIO_MAX_CHANNELS);
            for (int c = 0; c < Radio.channelCount; c++) {
                const RadioChannel& ch = Radio.channels[c];
                EXPECT_LT(std::strlen(ch.name), sizeof ch.name);
                ASSERT_GE(ch.trackCount, 0);
                ASSERT_LE(ch.trackCount, RADIO_MAX_TRACKS);
                for (int t = 0; t < ch.trackCount; t++)
                    EXPECT_LT(std::strlen(ch.tracks[t]), size_t(RADIO_NAME_BYTES));
            }
        },
        testutil::Plan(23, 200, 40));
}
