#pragma once
// What the car simulation uses of the subsystems above it. Declared here,
// defined by the subsystem that owns each service (the device services for
// sound), so that car never includes a higher header.
#include <cstdint>

struct DataFile;

// ---- Sound (device services) -------------------------------------------------

// Set while the sound output runs; the car counts gear changes and keeps the
// starter trigger only while it is set.
extern bool SoundOutputActive;

// Called once at the end of every world step with the step's last-steps
// code; writes the step's sound into the 100 Hz sound stream.
void FillPhysicsSoundStream(int code);

// A wave stored inside another data file (the engine file's sound part): the
// byte kept with the block and count 4-byte samples (owned, malloc).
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

constexpr int CAR_SOUND_MAX_CYLINDERS = 12;

// One car's sound generator, kept in the car. The car code writes the inputs
// each step (the engine speed, the firing order of its engine with entries
// counted from 1, the vehicle class sound option); the sound stream mixes
// every registered generator into each block it writes.
struct CarSoundState {
    // Inputs
    float engineRpm;        // crankshaft revolutions per minute
    float throttle;         // 0..1
    float skid;             // 0..1 tyre scrub
    float distance;         // metres from the listener
    uint8_t cylinders;      // 1..12
    uint8_t firingOrder[CAR_SOUND_MAX_CYLINDERS];  // entries counted from 1
    uint8_t soundOption;    // the vehicle class sound option (0 normal, 1 quieter)
    uint8_t registered;
    // Generator state
    double crankPhase;      // crank angle in turns, 0..2 (two turns per cycle)
    float pulseLevel;
    uint32_t noiseSeed;

    // Clears the generator state when the car is placed (inputs are kept).
    static void Init(CarSoundState* state);
};
