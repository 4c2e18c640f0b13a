#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "devices/music.h"
#include "devices/sound.h"
#include "platform/audio_out.h"
#include "platform/clock.h"
#include "shell/messages.h"
#include "support/testutil.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Encodes a sine of the given frequency and amplitude (0..1) as an Ogg
// Vorbis file (mono unless told); with append the stream is chained behind
// what the file holds, as a link of its own.
bool WriteSineOgg(const std::string& path, double hz, double amplitude, int rate, int frames,
                  int channels = 1, bool append = false) {
    FILE* f = std::fopen(path.c_str(), append ? "ab" : "wb");
    if (!f) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.5f) != 0) {
        vorbis_info_clear(&vi);
        std::fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, append ? 5678 : 1234);
    ogg_packet h, hc, hb;
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hb);
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hb);
    ogg_page og;
    while (ogg_stream_flush(&os, &og)) {
        std::fwrite(og.header, 1, og.header_len, f);
        std::fwrite(og.body, 1, og.body_len, f);
    }
    int done = 0;
    bool eos = false;
    while (!eos) {
        int n = frames - done < 1024 ? frames - done : 1024;
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, n);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    buf[c][i] = float(amplitude * std::sin(2 * kPi * hz * (done + i) / rate));
            vorbis_analysis_wrote(&vd, n);
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    std::fwrite(og.header, 1, og.header_len, f);
                    std::fwrite(og.body, 1, og.body_len, f);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return std::fclose(f) == 0;
}

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetTestClock(true, 0);
        ASSERT_TRUE(WriteSineOgg(dir.file("sine.ogg"), 440.0, 0.5, 44100, 44100));
        ASSERT_TRUE(WriteSineOgg(dir.file("low.ogg"), 220.0, 0.25, 22050, 11025));
        SetMusicDir(dir.path().c_str());
        ASSERT_TRUE(StartSound());
    }
    void TearDown() override {
        StopSound();
        SetMusicDir("data\\ogg");
        plat::SetTestClock(false);
    }
    testutil::TempDir dir;
};

}  // namespace

TEST(OggDecoding, SineDecodesToItsFrequencyAndLevel) {
    testutil::TempDir dir;
    ASSERT_TRUE(WriteSineOgg(dir.file("a.ogg"), 440.0, 0.5, 44100, 44100));
    OggStream s;
    ASSERT_TRUE(OpenOggFile(&s, dir.file("a.ogg").c_str()));
    EXPECT_EQ(s.rate, 44100);
    EXPECT_EQ(s.channels, 1);
    std::vector<int16_t> pcm(50000);
    int got = 0, n;
    while ((n = ReadOggSamples(&s, pcm.data() + got, 1000)) > 0) got += n;
    EXPECT_TRUE(s.ended);
    EXPECT_EQ(got, 44100);
    // Rising zero crossings over the middle 0.8 s, and the RMS level.
    int crossings = 0;
    double energy = 0;
    for (int i = 4410; i < 39690; ++i) {
        crossings += pcm[i - 1] < 0 && pcm[i] >= 0;
        energy += double(pcm[i]) * pcm[i];
    }
    EXPECT_NEAR(crossings / 0.8, 440.0, 3.0);
    EXPECT_NEAR(std::sqrt(energy / 35280) / 32768.0, 0.5 / std::sqrt(2.0), 0.02);
    ASSERT_TRUE(RewindOggFile(&s));
    EXPECT_EQ(ReadOggSamples(&s, pcm.data(), 100), 100);
    CloseOggFile(&s);
    EXPECT_EQ(s.file, nullptr);
}

TEST(OggDecoding, OtherFilesAreRefused) {
    testutil::TempDir dir;
    ASSERT_TRUE(testutil::WriteText(dir.file("text.ogg"), "OggS but not really an Ogg Vorbis stream at all"));
    ASSERT_TRUE(testutil::WriteBytes(dir.file("empty.ogg"), {}));
    OggStream s;
    EXPECT_FALSE(OpenOggFile(&s, dir.file("text.ogg").c_str()));
    EXPECT_FALSE(OpenOggFile(&s, dir.file("empty.ogg").c_str()));
    EXPECT_FALSE(OpenOggFile(&s, dir.file("missing.ogg").c_str()));
    EXPECT_EQ(s.file, nullptr);
}

// Rising zero crossings per second over frames [from, to) of a mono stream.
double Frequency(const std::vector<int16_t>& pcm, int from, int to, int rate) {
    int crossings = 0;
    for (int i = from + 1; i < to; ++i) crossings += pcm[i - 1] < 0 && pcm[i] >= 0;
    return crossings * double(rate) / (to - from);
}

TEST(OggDecoding, ChainedLinksOfAnotherRateOrLayoutPlayAtTheirRealLengthAndPitch) {
    testutil::TempDir dir;
    // A second at 44100 Hz, then a second at 48000 Hz in stereo: two
    // seconds in all at the first link's rate and channel count.
    const std::string name = dir.file("chain.ogg");
    ASSERT_TRUE(WriteSineOgg(name, 440.0, 0.5, 44100, 44100));
    ASSERT_TRUE(WriteSineOgg(name, 440.0, 0.5, 48000, 48000, 2, true));
    OggStream s;
    ASSERT_TRUE(OpenOggFile(&s, name.c_str()));
    EXPECT_EQ(s.rate, 44100);
    EXPECT_EQ(s.channels, 1);
    std::vector<int16_t> pcm(100000);
    int got = 0, n;
    while (got + 999 <= int(pcm.size()) && (n = ReadOggSamples(&s, pcm.data() + got, 999)) > 0) got += n;
    EXPECT_TRUE(s.ended);
    EXPECT_NEAR(got, 88200, 2);
    EXPECT_NEAR(Frequency(pcm, 4410, 39690, 44100), 440.0, 3.0);
    EXPECT_NEAR(Frequency(pcm, 48510, 83790, 44100), 440.0, 3.0);
    // Rewound, the first link plays again as it was decoded the first time.
    std::vector<int16_t> first(pcm.begin(), pcm.begin() + 1000);
    ASSERT_TRUE(RewindOggFile(&s));
    ASSERT_EQ(ReadOggSamples(&s, pcm.data(), 1000), 1000);
    EXPECT_EQ(std::vector<int16_t>(pcm.begin(), pcm.begin() + 1000), first);
    CloseOggFile(&s);
}

TEST(OggDecoding, FormatsThatCannotPlayAreNamedAsSuch) {
    testutil::TempDir dir;
    // Six channels of Vorbis (a mono file whose identification header says
    // six: the setup that follows reads the same), and an Ogg stream whose
    // first packet is an Opus header.
    {
        ASSERT_TRUE(WriteSineOgg(dir.file("surround.ogg"), 440.0, 0.5, 44100, 4410));
        std::vector<uint8_t> b = testutil::ReadBytes(dir.file("surround.ogg"));
        ASSERT_GT(b.size(), 64u);
        ogg_page first;
        first.header = b.data();
        first.header_len = 27 + b[26];
        first.body = b.data() + first.header_len;
        first.body_len = 30;  // the identification header, alone on its page
        ASSERT_EQ(first.body[0], 1);
        ASSERT_EQ(first.body[11], 1);  // one channel
        first.body[11] = 6;
        ogg_page_checksum_set(&first);
        ASSERT_TRUE(testutil::WriteBytes(dir.file("surround.ogg"), b));
    }
    {
        FILE* f = std::fopen(dir.file("opus.ogg").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ogg_stream_state os;
        ogg_stream_init(&os, 77);
        unsigned char head[19] = {'O',  'p', 'u',  's',  'H', 'e', 'a', 'd', 1, 2,
                                  0x38, 1,   0x80, 0xBB, 0,   0,   0,   0,   0};
        ogg_packet op{};
        op.packet = head;
        op.bytes = sizeof head;
        op.b_o_s = 1;
        ogg_stream_packetin(&os, &op);
        ogg_page og;
        while (ogg_stream_flush(&os, &og)) {
            std::fwrite(og.header, 1, og.header_len, f);
            std::fwrite(og.body, 1, og.body_len, f);
        }
        ogg_stream_clear(&os);
        std::fclose(f);
    }
    for (const char* file : {"surround.ogg", "opus.ogg"}) {
        OggStream s;
        const char* why = nullptr;
        EXPECT_FALSE(OpenOggFile(&s, dir.file(file).c_str(), &why)) << file;
        EXPECT_STREQ(why, "Music format not supported :") << file;
    }
    OggStream s;
    const char* why = nullptr;
    EXPECT_FALSE(OpenOggFile(&s, dir.file("missing.ogg").c_str(), &why));
    EXPECT_STREQ(why, "Could not open file :");
}

TEST_F(MusicTest, MusicBufferIsRefilledAsItPlays) {
    ASSERT_TRUE(PlayMusicFile("sine"));
    EXPECT_TRUE(MusicPlaying());
    EXPECT_TRUE(SoundState.musicBufferPresent);
    // The music buffer is the one buffer of two seconds at the file's rate.
    plat::NullAudioOutput* dev = plat::GetNullAudioOutput();
    int buffer = -1;
    for (int b = 0; b < plat::NULL_AUDIO_MAX_BUFFERS; ++b) {
        int frames = 0;
        if (dev->BufferSamples(b, &frames, nullptr) && frames == 88200) buffer = b;
    }
    ASSERT_GE(buffer, 0);
    const int16_t* pcm = dev->BufferSamples(buffer, nullptr, nullptr);
    // One second of sine, then the file loops: the first two seconds both hold it.
    EXPECT_NEAR(double(pcm[25]), 16384.0 * std::sin(2 * kPi * 440 * 25 / 44100.0), 1500.0);
    EXPECT_NEAR(double(pcm[44100 + 25]), double(pcm[25]), 1500.0);

    // After half a second the played part holds what follows the first two seconds.
    std::vector<int16_t> before(pcm, pcm + 22050);
    plat::AdvanceTestClock(500);
    RefillMusicStream();
    EXPECT_NEAR(double(pcm[25]), double(before[25]), 1500.0);  // 2 s on, the looping sine is in phase again
    EXPECT_TRUE(MusicPlaying());

    EXPECT_TRUE(PauseMusicBuffer());
    EXPECT_FALSE(PauseMusicBuffer());
    EXPECT_TRUE(ResumeMusicBuffer());
    EXPECT_TRUE(MusicPlaying());

    ClearShownMessages();
    EXPECT_FALSE(PlayMusicFile("missing"));
    EXPECT_EQ(std::string(LastShownMessage()), "Could not open file : " + dir.path() + "/missing.ogg");
    ASSERT_TRUE(testutil::WriteText(dir.file("words.ogg"), "not music"));
    EXPECT_FALSE(PlayMusicFile("words"));
    EXPECT_EQ(std::string(LastShownMessage()), "Music format not supported : " + dir.path() + "/words.ogg");
}

TEST_F(MusicTest, RadioPlaysTheChannelsTracksInTurn) {
    Radio.channelCount = 2;
    std::memset(Radio.channels, 0, sizeof Radio.channels);
    std::snprintf(Radio.channels[0].name, RADIO_NAME_BYTES, "Setup");
    Radio.channels[0].trackCount = 1;
    std::snprintf(Radio.channels[0].tracks[0], RADIO_NAME_BYTES, "sine");
    std::snprintf(Radio.channels[1].name, RADIO_NAME_BYTES, "Race");
    Radio.channels[1].trackCount = 3;
    std::snprintf(Radio.channels[1].tracks[0], RADIO_NAME_BYTES, "low");
    std::snprintf(Radio.channels[1].tracks[1], RADIO_NAME_BYTES, "gone");
    std::snprintf(Radio.channels[1].tracks[2], RADIO_NAME_BYTES, "sine");
    Radio.channel = -1;
    Radio.track = -1;
    SetRadioGameState(0);
    UpdateRadio(0);
    EXPECT_EQ(Radio.channel, 0);
    EXPECT_STREQ(Radio.trackName, "sine");

    SetMusicChannel(1);
    SetRadioGameState(1);
    UpdateRadio(0);
    EXPECT_EQ(Radio.channel, 1);
    EXPECT_STREQ(Radio.trackName, "low");
    // "low" lasts 0.5 s; once it and the buffer's two seconds have been heard
    // the music is over and the radio goes on, passing over a missing track.
    for (int i = 0; i < 30 && MusicPlaying(); ++i) {
        plat::AdvanceTestClock(100);
        RefillMusicStream();
    }
    EXPECT_FALSE(MusicPlaying());
    UpdateRadio(0);
    EXPECT_EQ(Radio.track, 2);
    EXPECT_STREQ(Radio.trackName, "sine");
    EXPECT_TRUE(MusicPlaying());
}

TEST(RadioList, RoundTripAndCorruptFileRefused) {
    testutil::TempDir dir;
    Radio.channelCount = 2;
    std::memset(Radio.channels, 0, sizeof Radio.channels);
    std::snprintf(Radio.channels[0].name, RADIO_NAME_BYTES, "Setup");
    std::snprintf(Radio.channels[1].name, RADIO_NAME_BYTES, "Rock");
    Radio.channels[1].trackCount = 2;
    std::snprintf(Radio.channels[1].tracks[0], RADIO_NAME_BYTES, "one");
    std::snprintf(Radio.channels[1].tracks[1], RADIO_NAME_BYTES, "two");
    std::string name = dir.file("radio.rdl");
    ASSERT_TRUE(SaveRadioList(name.c_str()));
    std::vector<uint8_t> bytes = testutil::ReadBytes(name);
    EXPECT_EQ(bytes.size(), 8u + 1 + (32 + 1) + (32 + 1 + 2 * 32));

    Radio.channelCount = 0;
    ASSERT_TRUE(LoadRadioList(name.c_str()));
    EXPECT_EQ(Radio.channelCount, 2);
    EXPECT_STREQ(Radio.channels[1].name, "Rock");
    EXPECT_EQ(Radio.channels[1].trackCount, 2);
    EXPECT_STREQ(Radio.channels[1].tracks[1], "two");

    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    const Case kCases[] = {
        {"no channels", 8, 0},
        {"too many channels", 8, 17},
        {"a track count beyond the file", 8 + 1 + 32, 60},
        {"a name without its zero", 8 + 1 + 31, 'x'},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = bytes;
        bad[c.offset] = c.value;
        ASSERT_TRUE(testutil::WriteBytes(name, bad));
        ClearShownMessages();
        EXPECT_FALSE(LoadRadioList(name.c_str()));
        EXPECT_EQ(std::string(LastShownMessage()), "File is corrupted : " + name);
        EXPECT_EQ(Radio.channelCount, 1);  // the default: one empty channel
        EXPECT_EQ(Radio.channels[0].trackCount, 0);
    }
    EXPECT_FALSE(LoadRadioList(dir.file("none.rdl").c_str()));
    EXPECT_EQ(Radio.channelCount, 1);
}

TEST_F(MusicTest, ScreenMusicPlaysOnThroughRadioSteps) {
    // The intro plays its music before the radio list is loaded.
    Radio.channelCount = 0;
    Radio.channel = -1;
    ASSERT_TRUE(PlayMusicFile("sine"));
    UpdateRadio(0);
    EXPECT_TRUE(MusicPlaying());
    // With channels loaded, a change of channel still leaves it alone.
    Radio.channelCount = 2;
    std::memset(Radio.channels, 0, sizeof Radio.channels);
    Radio.channels[1].trackCount = 1;
    std::snprintf(Radio.channels[1].tracks[0], RADIO_NAME_BYTES, "low");
    SetMusicChannel(1);
    SetRadioGameState(1);
    UpdateRadio(0);
    EXPECT_TRUE(MusicPlaying());
    EXPECT_EQ(Radio.track, -1);
    StopMusic(1);  // once it stops, the radio plays the channel
    UpdateRadio(0);
    EXPECT_STREQ(Radio.trackName, "low");
}
