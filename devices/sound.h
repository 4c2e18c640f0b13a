#pragma once
// The program's sound: the output device and its gains, the interface
// sounds, the 100 Hz sound stream that the physics fills once per step, and
// the car sound generator. Everything goes through the installed
// plat::AudioOutput (the null device unless a real one is installed).
#include <cstdint>

#include "car/services.h"
#include "devices/wave.h"
#include "world/services.h"

// ---- Gains -------------------------------------------------------------

// Gain of a 0..20 volume setting: 1.15 to the power of the setting times
// 0.06109855 (so 20 gives full volume). Settings outside 0..20 are clamped.
float VolumeGain(float level);
void SetMusicVolume(float level);      // option "MUSIC "
void SetInterfaceVolume(float level);  // option "BEEPS "
void SetCarSoundVolume(float level);   // option "CAR_V "
float MusicGain();
float InterfaceGain();
float CarSoundGain();

// ---- Device --------------------------------------------------------------

struct SoundStatus {
    bool soundOn;  // the output device is open and sound was started
    bool musicBufferPresent;
    bool streamBufferPresent;
    bool clipping;  // the last stream block clipped
    bool held;      // sound is held off by ToggleSound
};
extern SoundStatus SoundState;

// The chosen output device ("Speaker GUID "), all zero for the primary one.
extern uint8_t SpeakerGuid[16];

// Opens the output device, creates the sound stream buffer and the interface
// sounds. Result true when sound is on afterwards.
bool StartSound();
// Stops the music and the sound stream, releases every buffer and the device.
void StopSound();
// The shut-down step "close sound".
void CloseSound();
// StopSound, then StartSound on the chosen device.
bool RestartSound();
// Switches the sound off when on and on when off (held by the user).
void ToggleSound();

// ---- Interface sounds ----------------------------------------------------

constexpr int UI_SOUND_COUNT = 5;
// 0 "ButtonClick", 1 "Message", 2 "SysMessage", 3 "InvalidKey", 4 "Error";
// read from "data\\sound\\<name>.wav".
const char* UISoundName(int index);
// Creates the interface sound buffers at the interface gain (freeing any first).
void CreateInterfaceSounds();
void FreeInterfaceSounds();
// Reloads the sound samples from their files (the interface sounds).
void LoadSoundSamples();
// Plays interface sound index on its own buffer; silent while sound is off,
// no device exists or the sound's file was missing. Result true when it plays.
bool PlayUISound(int index);

// ---- The 100 Hz sound stream -----------------------------------------------

constexpr int SOUND_STREAM_RATE = 44100;
constexpr int SOUND_STREAM_BLOCK = 441;  // one 10 ms step
constexpr int SOUND_STREAM_BLOCKS = 64;
constexpr int SOUND_STREAM_SAMPLES = SOUND_STREAM_BLOCK * SOUND_STREAM_BLOCKS;  // 28224
static_assert(SOUND_STREAM_SAMPLES == 28224);

struct SoundStreamState {
    int buffer;       // device buffer, -1 none
    int writeSample;  // next sample of the ring to write (a block start)
    bool playing;
    uint32_t blocksWritten;
    char error[32];  // the device error that stopped the stream, "" none
};
extern SoundStreamState SoundStream;

// Called once at the end of every world step with the step's last-steps
// code. Writes the step's sound in blocks of 441 samples up to the play
// position: code 0 at most one block, 1 and 2 every block up to the play
// position, and with 1 one block further when the writer is already there.
// Does nothing while the stream or the device is absent. A device error
// stops the stream with "Lock:P" or "GetCurrentPosition:P".
void FillPhysicsSoundStream(int code);
// Stops the stream buffer and drops pending one-shot sounds.
void StopSoundStream();

constexpr int STREAM_ONE_SHOTS = 16;
// Queues a sound into the stream: it is mixed into the blocks written from
// now on until it ends, at its own rate (converted to the stream's, so a
// 22050 Hz wave lasts as long as it should). The wave must stay alive until
// then. Result false when the queue is full or there is no stream.
bool QueueStreamOneShot(const WaveSamples* sound, float gain);
int PendingStreamOneShots();

// Listener and mix.
struct SoundListener {
    float position[3];
    float velocity[3];
};
extern SoundListener Listener;
// Resets the listener to the camera position and stops the sound stream.
void ResetSoundListener(const float cameraPosition[3]);
// Silences every car sound generator and clears the clipping flag.
void ResetSoundMix();

// ---- Car sounds --------------------------------------------------------------

constexpr int CAR_SOUND_MAX_CARS = 40;

// CarSoundState, SoundOutputActive and FillPhysicsSoundStream are declared
// with the car's services.

// Registers a car's generator with the stream (false when all slots are in
// use). The stream keeps the pointer: unregister before the state is freed.
bool RegisterCarSound(CarSoundState* state);
void UnregisterCarSound(CarSoundState* state);
// Adds count samples of the car's sound (at the car gain) into mix: the
// engine, the tyres and, while it sounds, the horn.
void SynthesiseCarSound(CarSoundState* state, float* mix, int count);
// The notes of horn sound 1..5 (Hz): two played together, the second 0 for
// a horn of one note; none (both 0) for another number.
struct HornNotes {
    float first, second;
};
HornNotes CarHornNotes(int sound);
