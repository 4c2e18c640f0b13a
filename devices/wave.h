#pragma once
// Wave sounds: 16-bit PCM wave files, and the wave blocks that other data
// files carry inside themselves.
#include <cstdint>

#include "car/services.h"

// A wave held in memory as 16-bit mono samples.
struct WaveSamples {
    int16_t* samples;  // owned (malloc); null when empty
    int32_t count;
    int32_t rate;  // samples per second
    uint8_t loop;  // play looping
};

constexpr int32_t WAVE_MAX_SAMPLES = 44100 * 600;  // ten minutes at 44100 Hz

// Accepted sample rates: whatever the sound stream and the output convert.
constexpr int32_t WAVE_MIN_RATE = 8000;
constexpr int32_t WAVE_MAX_RATE = 96000;

// Reads a 16-bit PCM wave file of at most sampleLimit samples into mono
// samples (a stereo file gives the mean of its channels), in the plain
// layout or the extensible one with a PCM sub-format, at a rate of
// WAVE_MIN_RATE to WAVE_MAX_RATE Hz. On failure out is left empty and the
// result is the reason (also shown as a message with the file name); null
// on success.
const char* LoadWaveFile(const char* name, int32_t sampleLimit, bool loop, WaveSamples* out);
// Writes count 16-bit mono samples as a wave file (temporary file renamed
// over the target when complete). Result false when the file cannot be written.
bool SaveWaveFile(const char* name, const int16_t* samples, int32_t count, int32_t rate);
void FreeWaveSamples(WaveSamples* w);

// Wave blocks inside other data files (WaveBlock, ReadWaveBlock,
// WriteWaveBlock) are declared with the car's services, which use them.
constexpr int32_t WAVE_BLOCK_MAX_SAMPLES = 44100 * 120;
