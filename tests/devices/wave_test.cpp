#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/datafile.h"
#include "devices/wave.h"
#include "shell/messages.h"
#include "support/testutil.h"

namespace {

// A wave file's bytes: format chunk with the given fields, then a data chunk
// of dataBytes claimed bytes of which only `present` are there.
std::vector<uint8_t> WaveBytes(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                               uint32_t dataBytes, uint32_t present) {
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto tag4 = [&](const char* t) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
    };
    tag4("RIFF");
    u32(36 + dataBytes);
    tag4("WAVE");
    tag4("fmt ");
    u32(16);
    u16(tag);
    u16(channels);
    u32(rate);
    u32(rate * channels * bits / 8);
    u16(uint16_t(channels * bits / 8));
    u16(bits);
    tag4("LIST");  // a chunk the reader passes over
    u32(3);
    for (char c : {'a', 'b', 'c', char(0)}) b.push_back(uint8_t(c));
    tag4("data");
    u32(dataBytes);
    for (uint32_t i = 0; i < present; ++i) b.push_back(uint8_t(i * 7));
    return b;
}

// A wave file in the extensible layout: format tag 0xFFFE with the real
// format in the sub-format (a GUID of the form tag-0000-0010-8000-00AA00389B71),
// then the samples; fmtBytes below 40 cuts the format chunk short.
std::vector<uint8_t> ExtensibleWaveBytes(uint16_t subFormat, uint16_t channels, uint32_t rate, uint16_t bits,
                                         const std::vector<int16_t>& samples, uint32_t fmtBytes = 40) {
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto tag4 = [&](const char* t) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
    };
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    tag4("RIFF");
    u32(4 + 8 + fmtBytes + 8 + dataBytes);
    tag4("WAVE");
    tag4("fmt ");
    u32(fmtBytes);
    std::vector<uint8_t> fmt;
    std::swap(b, fmt);
    u16(0xFFFE);
    u16(channels);
    u32(rate);
    u32(rate * channels * bits / 8);
    u16(uint16_t(channels * bits / 8));
    u16(bits);
    u16(22);                                            // extension size
    u16(bits);                                          // valid bits
    u32(channels == 6 ? 0x3F : channels == 2 ? 3 : 4);  // speaker mask
    u16(subFormat);
    for (uint8_t x : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        b.push_back(x);
    b.resize(fmtBytes);
    std::swap(b, fmt);
    b.insert(b.end(), fmt.begin(), fmt.end());
    tag4("data");
    u32(dataBytes);
    for (int16_t v : samples) u16(uint16_t(v));
    return b;
}

}  // namespace

TEST(WaveFiles, ExtensiblePcmAndRatesUpToAndOver44100Load) {
    testutil::TempDir dir;
    const std::vector<int16_t> s = {5, -7, 32767, -32768, 1200};
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t rate;
    } cases[] = {
        {ExtensibleWaveBytes(1, 1, 48000, 16, s), 48000},
        {ExtensibleWaveBytes(1, 1, 8000, 16, s), 8000},
        {ExtensibleWaveBytes(1, 1, 96000, 16, s), 96000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::string name = dir.file("ext.wav");
        ASSERT_TRUE(testutil::WriteBytes(name, c.bytes));
        WaveSamples w{};
        ASSERT_EQ(LoadWaveFile(name.c_str(), 100, false, &w), nullptr);
        EXPECT_EQ(w.rate, c.rate);
        ASSERT_EQ(w.count, int32_t(s.size()));
        EXPECT_EQ(std::vector<int16_t>(w.samples, w.samples + w.count), s);
        FreeWaveSamples(&w);
    }
}

TEST(WaveFiles, RoundTrip) {
    testutil::TempDir dir;
    std::vector<int16_t> s = {0, 1, -1, 32767, -32768, 1234, -4321};
    std::string name = dir.file("round.wav");
    ASSERT_TRUE(SaveWaveFile(name.c_str(), s.data(), int32_t(s.size()), 22050));
    WaveSamples w{};
    ASSERT_EQ(LoadWaveFile(name.c_str(), 100, true, &w), nullptr);
    EXPECT_EQ(w.rate, 22050);
    EXPECT_EQ(w.loop, 1);
    ASSERT_EQ(w.count, int32_t(s.size()));
    EXPECT_EQ(std::memcmp(w.samples, s.data(), s.size() * 2), 0);
    FreeWaveSamples(&w);
    // No temporary is left beside the file.
    EXPECT_TRUE(testutil::ReadBytes(name + ".tmp").empty());
}

TEST(WaveFiles, BadFilesAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t limit;
        const char* reason;
    };
    std::vector<uint8_t> notRiff = WaveBytes(1, 1, 44100, 16, 4, 4);
    std::memcpy(notRiff.data(), "RIFX", 4);
    const Case kCases[] = {
        {"not a RIFF file", notRiff, 100, "Not a PCM wave file"},
        {"compressed", WaveBytes(2, 1, 44100, 16, 4, 4), 100, "Not a PCM wave file"},
        {"three channels", WaveBytes(1, 3, 44100, 16, 12, 12), 100, "Wave must be mono or stereo"},
        {"8-bit", WaveBytes(1, 1, 44100, 8, 4, 4), 100, "Wave must be 16 bit"},
        {"7999 Hz", WaveBytes(1, 1, 7999, 16, 4, 4), 100, "Sample rate not supported :"},
        {"192000 Hz", WaveBytes(1, 1, 192000, 16, 4, 4), 100, "Sample rate not supported :"},
        {"extensible 24-bit", ExtensibleWaveBytes(1, 2, 48000, 24, {}), 100, "Wave must be 16 bit"},
        {"extensible 5.1", ExtensibleWaveBytes(1, 6, 48000, 16, {}), 100, "Wave must be mono or stereo"},
        {"extensible float", ExtensibleWaveBytes(3, 1, 48000, 32, {}), 100, "Not a PCM wave file"},
        {"extensible without its extension", ExtensibleWaveBytes(1, 1, 48000, 16, {}, 18), 100,
         "File is corrupted :"},
        {"data chunk longer than the file", WaveBytes(1, 1, 44100, 16, 4000, 10), 10000,
         "File is corrupted :"},
        {"over the sample limit", WaveBytes(1, 1, 44100, 16, 202, 202), 100, "Wave file is too long"},
        {"empty file", {}, 100, "Not a PCM wave file"},
    };
    testutil::TempDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string name = dir.file("bad.wav");
        ASSERT_TRUE(testutil::WriteBytes(name, c.bytes));
        WaveSamples w{};
        ClearShownMessages();
        const char* why = LoadWaveFile(name.c_str(), c.limit, false, &w);
        ASSERT_NE(why, nullptr);
        EXPECT_STREQ(why, c.reason);
        EXPECT_EQ(w.samples, nullptr);
        EXPECT_EQ(w.count, 0);
        EXPECT_EQ(std::string(LastShownMessage()), std::string(c.reason) + " " + name);
    }
    WaveSamples w{};
    EXPECT_STREQ(LoadWaveFile(dir.file("missing.wav").c_str(), 100, false, &w), "Could not open file :");
}

TEST(WaveFiles, StereoBecomesTheMeanOfItsChannels) {
    testutil::TempDir dir;
    std::vector<uint8_t> b = WaveBytes(1, 2, 44100, 16, 8, 0);
    for (int16_t v : {int16_t(100), int16_t(300), int16_t(-32768), int16_t(-32767)}) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(uint16_t(v) >> 8));
    }
    ASSERT_TRUE(testutil::WriteBytes(dir.file("st.wav"), b));
    WaveSamples w{};
    ASSERT_EQ(LoadWaveFile(dir.file("st.wav").c_str(), 100, false, &w), nullptr);
    ASSERT_EQ(w.count, 2);
    EXPECT_EQ(w.samples[0], 200);
    EXPECT_EQ(w.samples[1], -32768);
    FreeWaveSamples(&w);
}

TEST(WaveBlocks, WrittenBlockReadsBackAndBadTypesAreRefused) {
    testutil::TempDir dir;
    std::string name = dir.file("blocks.bin");
    float samples[3] = {0.5f, -1.0f, 2.25f};
    WaveBlock out{};
    out.kept = 0x5A;
    out.count = 3;
    out.samples = samples;
    DataFile w;
    ASSERT_TRUE(w.CreateWrite(nullptr, name.c_str(), "TSTWAV", 1));
    WriteWaveBlock(&out, &w);
    // Types 0, 1 and 2 with item count 2: skipped floats, then an end marker.
    const uint8_t skipped[] = {2, 0, 0, 7};
    w.WriteBlock(skipped, 4);
    for (int i = 0; i < 8; ++i) w.WriteFloat(9.0f);
    const uint8_t skipped1[] = {2, 0, 1, 8};
    w.WriteBlock(skipped1, 4);
    for (int i = 0; i < 4; ++i) w.WriteFloat(9.0f);
    const uint8_t empty2[] = {0, 0, 2, 9};
    w.WriteBlock(empty2, 4);
    const uint8_t bad[] = {0, 0, 4, 1};
    w.WriteBlock(bad, 4);
    ASSERT_TRUE(w.Close());

    std::vector<uint8_t> bytes = testutil::ReadBytes(name);
    ASSERT_GE(bytes.size(), 8u + 8u + 12u);
    const uint8_t head[8] = {0, 0, 3, 0x5A, 3, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 8, head, 8), 0);

    DataFile r;
    int32_t version;
    ASSERT_TRUE(r.OpenRead(nullptr, name.c_str(), "TSTWAV", &version, 1, false));
    WaveBlock in{};
    ASSERT_EQ(ReadWaveBlock(&in, &r, version), 1);
    EXPECT_EQ(in.kept, 0x5A);
    ASSERT_EQ(in.count, 3);
    EXPECT_EQ(std::memcmp(in.samples, samples, sizeof samples), 0);
    for (int kept : {7, 8, 9}) {
        ASSERT_EQ(ReadWaveBlock(&in, &r, version), 1);
        EXPECT_EQ(in.kept, kept);
    }
    EXPECT_EQ(in.count, 3);  // blocks without samples leave the held ones
    ClearShownMessages();
    EXPECT_EQ(ReadWaveBlock(&in, &r, version), 0);
    EXPECT_STREQ(LastShownMessage(), "Could not read wave");
    r.Close();
    WaveBlock::Free(&in, true);
    EXPECT_EQ(in.samples, nullptr);
    EXPECT_EQ(in.kept, 0);
}

TEST(WaveBlocks, CountBeyondTheFileIsRefused) {
    uint8_t file[8 + 8 + 4] = {'T', 'S', 'T',  'W',  'A',  'V',  0, 1, 0, 0,
                               3,   1,   0xFF, 0xFF, 0xFF, 0x0F, 1, 2, 3, 4};
    for (int32_t count : {0x0FFFFFFF, -1, 2}) {
        SCOPED_TRACE(count);
        std::memcpy(file + 12, &count, 4);
        DataFile r;
        int32_t version;
        ASSERT_TRUE(r.OpenMemory(file, sizeof file, &version));
        WaveBlock in{};
        ClearShownMessages();
        EXPECT_EQ(ReadWaveBlock(&in, &r, version), 0);
        EXPECT_STREQ(LastShownMessage(), "Could not read wave");
        EXPECT_EQ(in.samples, nullptr);
        r.Close();
    }
}
