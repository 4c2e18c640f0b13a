// The car's sound through SDL's audio, written by SDL's disk driver: what
// is heard at idle and at 6000 rpm, by its samples.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devices/sound.h"
#include "platform/sdl_audio.h"
#include "support/testutil.h"

namespace {

// The strongest frequency (Hz, 10..1500 in 2 Hz steps) of mono samples.
double DominantFrequency(const std::vector<double>& s, int rate) {
    double best = 0, bestF = 0;
    for (double f = 10; f <= 1500; f += 2) {
        double re = 0, im = 0;
        const double w = 2 * M_PI * f / rate;
        for (size_t i = 0; i < s.size(); ++i) {
            re += s[i] * std::cos(w * double(i));
            im += s[i] * std::sin(w * double(i));
        }
        const double p = re * re + im * im;
        if (p > best) {
            best = p;
            bestF = f;
        }
    }
    return bestF;
}

// Feeds the 100 Hz sound stream for ms of real time, as the physics does.
void FeedStream(uint32_t ms) {
    const uint32_t start = SDL_GetTicks();
    uint32_t next = start;
    while (SDL_GetTicks() - start < ms) {
        if (SDL_GetTicks() >= next) {
            FillPhysicsSoundStream(2);
            next += 10;
        } else {
            SDL_Delay(1);
        }
    }
}

}  // namespace

TEST(SdlSound, EngineNoteRisesWithTheRevs) {
    testutil::TempDir dir;
    const std::string file = dir.file("out.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    char why[160] = "";
    plat::AudioOutput* out = plat::CreateSdlAudioOutput(20, why, sizeof why);
    ASSERT_NE(out, nullptr) << why;
    plat::SetAudioOutput(out);
    ASSERT_TRUE(StartSound());
    EXPECT_STREQ(plat::AudioDriverName(), "disk");
    const int deviceFrames = plat::SdlAudioBufferFrames(out);
    EXPECT_GE(deviceFrames, 256);

    CarSoundState car{};
    car.engineRpm = 900.0f;
    car.throttle = 0.2f;
    car.cylinders = 4;
    const uint8_t order[4] = {1, 3, 4, 2};
    std::memcpy(car.firingOrder, order, 4);
    CarSoundState::Init(&car);
    SetCarSoundVolume(20.0f);
    ASSERT_TRUE(RegisterCarSound(&car));
    // A second at idle, then a second at 6000 rpm, each with the stream's
    // ring of delay behind it.
    constexpr uint32_t kSegmentMs = 1700;
    FeedStream(kSegmentMs);
    car.engineRpm = 6000.0f;
    car.throttle = 1.0f;
    FeedStream(kSegmentMs);
    UnregisterCarSound(&car);
    StopSound();
    plat::SetAudioOutput(nullptr);
    plat::DestroySdlAudioOutput(out);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    const std::vector<uint8_t> bytes = testutil::ReadBytes(file);
    const size_t frames = bytes.size() / 4;
    ASSERT_GT(frames, size_t(2 * kSegmentMs) * 44100 / 1000 * 8 / 10) << "the driver wrote about the time fed";
    // Half a second from the end of each segment (the ring delays the
    // stream by 640 ms, well inside the segment).
    auto window = [&](double endSeconds) {
        std::vector<double> s;
        const size_t end = size_t(endSeconds * 44100), begin = end - 22050;
        for (size_t i = begin; i < end && i < frames; ++i) {
            int16_t l, r;
            std::memcpy(&l, &bytes[4 * i], 2);
            std::memcpy(&r, &bytes[4 * i + 2], 2);
            s.push_back((double(l) + double(r)) / 2.0);
        }
        return s;
    };
    const std::vector<double> idle = window(kSegmentMs / 1000.0 - 0.05);
    const std::vector<double> high = window(2 * kSegmentMs / 1000.0 - 0.05);
    double energy = 0;
    for (double v : high) energy += v * v;
    ASSERT_GT(std::sqrt(energy / double(high.size())), 200.0) << "the engine is heard";
    const double fIdle = DominantFrequency(idle, 44100), fHigh = DominantFrequency(high, 44100);
    // A four-cylinder fires twice a turn: 30 Hz at 900 rpm, 200 Hz at 6000.
    // The loudest line at idle is a harmonic of its firing; at 6000 rpm the
    // firing itself, higher than any line of the idle.
    EXPECT_GT(fHigh, fIdle) << "idle " << fIdle << " Hz, 6000 rpm " << fHigh << " Hz";
    EXPECT_NEAR(fHigh, 200.0, 4.0);
    const double harmonic = fIdle / 30.0;
    EXPECT_NEAR(harmonic, std::round(harmonic), 0.1) << fIdle << " Hz is no harmonic of 30 Hz";
}
