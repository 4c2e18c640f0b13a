#pragma once
// Wave sounds: 16-bit PCM wave files, and the wave blocks that other data
// files carry inside themselves.
#include <cstdint>

// A wave held in memory as 16-bit mono samples.
struct WaveSamples {
    int16_t* samples;  // owned (malloc); null when empty
    int32_t count;
    int32_t rate;      // samples per second
    uint8_t loop;      // play looping
};

constexpr int32_t WAVE_MAX_SAMPLES = 44100 * 600;  // ten minutes at 44100 Hz

// Reads a 16-bit PCM wave file of at most sampleLimit samples into mono
// samples (a stereo file gives the mean of its channels). Accepted rates:
// 11025, 22050 and 44100 Hz. On failure out is left empty and the
// result is the reason (also shown as a message with the file name); null on
// success.
const char* LoadWaveFile(const char* name, int32_t sampleLimit, bool loop, WaveSamples* out);
// Writes count 16-bit mono samples as a wave file (temporary file renamed
// over the target when complete). Result false when the file cannot be written.
bool SaveWaveFile(const char* name, const int16_t* samples, int32_t count, int32_t rate);
void FreeWaveSamples(WaveSamples* w);

// ---- Wave blocks inside other data files ------------------------------------

struct DataFile;

constexpr int32_t WAVE_BLOCK_MAX_SAMPLES = 44100 * 120;

// A wave stored inside another data file: the byte kept with the block and
// count 4-byte samples (owned, malloc).
struct WaveBlock {
    uint8_t kept;
    uint8_t pad[3];
    int32_t count;
    float* samples;

    // Frees the samples when present; with clear, zero-fills the record.
    static void Free(WaveBlock* block, bool clear);
};

// The text shown for a bad wave block.
constexpr const char* kCouldNotReadWave = "Could not read wave";

// Reads a block: four bytes (item count, a spare byte, the block type, the
// kept byte); type 3 then holds a 32-bit count and count x 4 bytes of
// samples; types 0 and 1 are followed by item count x 4 and item count x 2
// floats, which are skipped; type 2 has nothing more. A type above 3, or a
// count that is negative or more than the file holds, shows "Could not read
// wave" and gives 0 with the block unchanged; else 1. Samples the block held
// are freed when new ones are read, so the block must be cleared or hold a
// buffer of its own.
int ReadWaveBlock(WaveBlock* block, DataFile* file, int32_t streamVersion);
// Writes the bytes 0, 0, 3, the kept byte, the 32-bit count and the samples.
void WriteWaveBlock(const WaveBlock* block, DataFile* file);
