#include "devices/sound.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/services.h"
#include "car/engine.h"
#include "devices/music.h"
#include "platform/audio_out.h"
#include "platform/files.h"

SoundStatus SoundState = {};
bool SoundOutputActive = false;
uint8_t SpeakerGuid[16] = {};
SoundStreamState SoundStream = {-1, 0, false, 0, ""};
SoundListener Listener = {};

namespace {

float g_musicGain = 1.0f;
float g_interfaceGain = 1.0f;
float g_carGain = 1.0f;

struct UISound {
    WaveSamples wave;
    int buffer;
};
UISound g_ui[UI_SOUND_COUNT] = {{{}, -1}, {{}, -1}, {{}, -1}, {{}, -1}, {{}, -1}};
const char* const kUINames[UI_SOUND_COUNT] = {"ButtonClick", "Message", "SysMessage", "InvalidKey", "Error"};

// A queued sound plays at its own rate: its position (in its samples,
// 16.16) moves on by its rate over the stream's for every stream sample,
// and a sample between two of the wave's is interpolated linearly.
struct OneShot {
    const WaveSamples* wave;
    float gain;
    int64_t position;  // 16.16
    int64_t step;      // 16.16
};

float OneShotSample(const OneShot& s) {
    const int32_t i = int32_t(s.position >> 16);
    const float f = float(s.position & 0xFFFF) * (1.0f / 65536.0f);
    const float a = s.wave->samples[i];
    const float b = i + 1 < s.wave->count ? s.wave->samples[i + 1] : a;
    return a + (b - a) * f;
}
OneShot g_oneShots[STREAM_ONE_SHOTS];
int g_oneShotCount = 0;

CarSoundState* g_cars[CAR_SOUND_MAX_CARS] = {};

plat::AudioOutput* Dev() { return plat::GetAudioOutput(); }

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void StopStreamWithError(const char* text) {
    std::snprintf(SoundStream.error, sizeof SoundStream.error, "%s", text);
    StopSoundStream();
    ShowMessage(nullptr, text);
}

// Mixes the next block of the stream and writes it at the write position.
bool WriteStreamBlock() {
    float mix[SOUND_STREAM_BLOCK];
    std::memset(mix, 0, sizeof mix);
    for (CarSoundState* car : g_cars)
        if (car) SynthesiseCarSound(car, mix, SOUND_STREAM_BLOCK);
    for (int i = 0; i < g_oneShotCount;) {
        OneShot& s = g_oneShots[i];
        const int64_t end = int64_t(s.wave->count) << 16;
        for (int k = 0; k < SOUND_STREAM_BLOCK && s.position < end; ++k, s.position += s.step)
            mix[k] += OneShotSample(s) * s.gain;
        if (s.position >= end) {
            g_oneShots[i] = g_oneShots[--g_oneShotCount];
        } else {
            ++i;
        }
    }
    int16_t out[SOUND_STREAM_BLOCK];
    bool clipped = false;
    for (int k = 0; k < SOUND_STREAM_BLOCK; ++k) {
        float v = std::nearbyint(mix[k]);
        if (v > 32767.0f) v = 32767.0f, clipped = true;
        if (v < -32768.0f) v = -32768.0f, clipped = true;
        out[k] = int16_t(v);
    }
    SoundState.clipping = clipped;
    if (!Dev()->Write(SoundStream.buffer, SoundStream.writeSample, out, SOUND_STREAM_BLOCK)) return false;
    SoundStream.writeSample = (SoundStream.writeSample + SOUND_STREAM_BLOCK) % SOUND_STREAM_SAMPLES;
    ++SoundStream.blocksWritten;
    return true;
}

}  // namespace

// ---- Gains -------------------------------------------------------------

float VolumeGain(float level) {
    if (!(level >= 0.0f)) level = 0.0f;
    if (level > 20.0f) level = 20.0f;
    return std::pow(1.15f, level) * 0.06109855f;
}

void SetMusicVolume(float level) {
    g_musicGain = VolumeGain(level);
    ApplyMusicGain();
}

void SetInterfaceVolume(float level) {
    g_interfaceGain = VolumeGain(level);
    for (UISound& s : g_ui)
        if (s.buffer >= 0) Dev()->SetGain(s.buffer, g_interfaceGain);
}

void SetCarSoundVolume(float level) { g_carGain = VolumeGain(level); }
float MusicGain() { return g_musicGain; }
float InterfaceGain() { return g_interfaceGain; }
float CarSoundGain() { return g_carGain; }

// ---- Device --------------------------------------------------------------

bool StartSound() {
    if (SoundState.soundOn) return true;
    plat::AudioOutput* dev = Dev();
    if (!dev->Open(SpeakerGuid)) {
        ShowMessage(nullptr, "Could not open the sound output device");
        return false;
    }
    SoundStream = SoundStreamState{-1, 0, false, 0, ""};
    SoundStream.buffer = dev->CreateBuffer({SOUND_STREAM_RATE, 1, SOUND_STREAM_SAMPLES});
    SoundState.streamBufferPresent = SoundStream.buffer >= 0;
    if (SoundStream.buffer >= 0) dev->SetGain(SoundStream.buffer, 1.0f);
    SoundState.soundOn = true;
    SoundOutputActive = true;
    CreateInterfaceSounds();
    return true;
}

void StopSound() {
    StopMusic(1);
    ReleaseMusicBuffer();
    StopSoundStream();
    plat::AudioOutput* dev = Dev();
    if (SoundStream.buffer >= 0) dev->ReleaseBuffer(SoundStream.buffer);
    SoundStream.buffer = -1;
    FreeInterfaceSounds();
    if (dev->IsOpen()) dev->Close();
    SoundState.soundOn = false;
    SoundState.streamBufferPresent = false;
    SoundState.clipping = false;
    SoundOutputActive = false;
}

void CloseSound() { StopSound(); }

bool RestartSound() {
    StopSound();
    return StartSound();
}

void ToggleSound() {
    if (SoundState.soundOn) {
        StopSound();
        SoundState.held = true;
    } else {
        SoundState.held = false;
        StartSound();
    }
}

// ---- Interface sounds ----------------------------------------------------

const char* UISoundName(int index) { return index >= 0 && index < UI_SOUND_COUNT ? kUINames[index] : ""; }

void FreeInterfaceSounds() {
    for (UISound& s : g_ui) {
        if (s.buffer >= 0) Dev()->ReleaseBuffer(s.buffer);
        s.buffer = -1;
        FreeWaveSamples(&s.wave);
    }
}

void CreateInterfaceSounds() {
    FreeInterfaceSounds();
    if (!SoundState.soundOn) return;
    for (int i = 0; i < UI_SOUND_COUNT; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "data\\sound\\%s.wav", kUINames[i]);
        UISound& s = g_ui[i];
        if (!plat::PathExists(name)) continue;  // an installation without it is quiet
        if (LoadWaveFile(name, SOUND_STREAM_RATE * 10, false, &s.wave) || s.wave.count == 0) {
            FreeWaveSamples(&s.wave);
            continue;
        }
        s.buffer = Dev()->CreateBuffer({s.wave.rate, 1, s.wave.count});
        if (s.buffer < 0) continue;
        Dev()->Write(s.buffer, 0, s.wave.samples, s.wave.count);
        Dev()->SetGain(s.buffer, g_interfaceGain);
    }
}

void LoadSoundSamples() { CreateInterfaceSounds(); }

bool PlayUISound(int index) {
    if (index < 0 || index >= UI_SOUND_COUNT || !SoundState.soundOn) return false;
    UISound& s = g_ui[index];
    if (s.buffer < 0) return false;
    plat::AudioOutput* dev = Dev();
    dev->Stop(s.buffer);
    dev->SetPlayFrame(s.buffer, 0);
    return dev->Play(s.buffer, false);
}

// ---- The 100 Hz sound stream -----------------------------------------------

void FillPhysicsSoundStream(int code) {
    if (!SoundState.soundOn || SoundStream.buffer < 0 || !Dev()->IsOpen()) return;
    plat::AudioOutput* dev = Dev();
    if (!SoundStream.playing) {
        // Start from the top of the ring with the first block written.
        SoundStream.writeSample = 0;
        if (!dev->SetPlayFrame(SoundStream.buffer, 0) || !WriteStreamBlock())
            return StopStreamWithError("Lock:P");
        if (!dev->Play(SoundStream.buffer, true)) return StopStreamWithError("Lock:P");
        SoundStream.playing = true;
        return;
    }
    int play = 0;
    if (!dev->GetPlayFrame(SoundStream.buffer, &play)) return StopStreamWithError("GetCurrentPosition:P");
    // How far the writer trails the play position; a writer less than half a
    // ring ahead of it trails by nothing.
    int trail = (play - SoundStream.writeSample + SOUND_STREAM_SAMPLES) % SOUND_STREAM_SAMPLES;
    bool ahead = trail >= SOUND_STREAM_SAMPLES / 2;
    int blocks = ahead ? 0 : trail / SOUND_STREAM_BLOCK;
    if (code == 0) {
        if (blocks > 1) blocks = 1;
    } else if (code == 1 && !ahead && blocks == 0) {
        blocks = 1;  // already at the play position: one block further
    }
    for (int i = 0; i < blocks; ++i)
        if (!WriteStreamBlock()) return StopStreamWithError("Lock:P");
}

void StopSoundStream() {
    if (SoundStream.buffer >= 0 && SoundStream.playing) Dev()->Stop(SoundStream.buffer);
    SoundStream.playing = false;
    g_oneShotCount = 0;
}

bool QueueStreamOneShot(const WaveSamples* sound, float gain) {
    if (!sound || !sound->samples || sound->count <= 0 || SoundStream.buffer < 0) return false;
    if (g_oneShotCount >= STREAM_ONE_SHOTS) return false;
    const int rate = sound->rate > 0 ? sound->rate : SOUND_STREAM_RATE;
    g_oneShots[g_oneShotCount++] = OneShot{sound, gain, 0, (int64_t(rate) << 16) / SOUND_STREAM_RATE};
    return true;
}

int PendingStreamOneShots() { return g_oneShotCount; }

void ResetSoundListener(const float cameraPosition[3]) {
    for (int i = 0; i < 3; ++i) {
        Listener.position[i] = cameraPosition ? cameraPosition[i] : 0.0f;
        Listener.velocity[i] = 0.0f;
    }
    StopSoundStream();
}

void ResetSoundMix() {
    for (CarSoundState* car : g_cars)
        if (car) CarSoundState::Init(car);
    SoundState.clipping = false;
}

// ---- Car sounds --------------------------------------------------------------

void CarSoundState::Init(CarSoundState* state) {
    state->crankPhase = 0.0;
    state->hornPhase[0] = state->hornPhase[1] = 0.0;
    state->pulseLevel = 0.0f;
    state->noiseSeed = 0x12345678u;
}

bool RegisterCarSound(CarSoundState* state) {
    for (CarSoundState*& slot : g_cars)
        if (slot == state) return true;
    for (CarSoundState*& slot : g_cars) {
        if (!slot) {
            slot = state;
            state->registered = 1;
            return true;
        }
    }
    return false;
}

void UnregisterCarSound(CarSoundState* state) {
    for (CarSoundState*& slot : g_cars)
        if (slot == state) slot = nullptr;
    state->registered = 0;
}

// The engine: a four-stroke engine fires each cylinder once per two crank
// turns, in firing order, evenly spaced. Each firing sends a pressure pulse
// down the exhaust that rings at the pipe's resonance and dies away; its
// strength grows with throttle, and each cylinder's pulse differs a little
// (by its number) as real cylinders do. Tyre scrub adds noise. The level
// falls with distance from the listener.
// The horns: the common two-note car horn (a major third), a deep one, a
// high one, a small car's single note and a lorry's low pair.
HornNotes CarHornNotes(int sound) {
    static const HornNotes kHorns[5] = {{420.0f, 525.0f}, {300.0f, 375.0f}, {560.0f, 700.0f}, {760.0f, 0.0f},
                                        {220.0f, 277.0f}};
    return sound >= 1 && sound <= 5 ? kHorns[sound - 1] : HornNotes{0.0f, 0.0f};
}

namespace {

// The horn's notes: a reed's tone, the note with a third of its third
// harmonic, at a fixed loudness that falls with distance like the engine's.
void SynthesiseHorn(CarSoundState* s, float* mix, int count) {
    const HornNotes notes = CarHornNotes(s->horn);
    if (notes.first <= 0.0f) {
        s->hornPhase[0] = s->hornPhase[1] = 0.0;
        return;
    }
    constexpr float kHornFullScale = 5000.0f;  // sample value of one note near the listener
    constexpr double kTwoPi = 6.283185307179586;
    const float level = kHornFullScale * CarSoundGain() / (1.0f + (s->distance > 0.0f ? s->distance : 0.0f) / 10.0f);
    const float f[2] = {notes.first, notes.second};
    for (int n = 0; n < 2; ++n) {
        if (f[n] <= 0.0f) continue;
        const double step = double(f[n]) / double(SOUND_STREAM_RATE);
        double phase = s->hornPhase[n];
        for (int k = 0; k < count; ++k) {
            const double a = kTwoPi * phase;
            mix[k] += level * float(std::sin(a) + std::sin(3.0 * a) / 3.0);
            phase += step;
            if (phase >= 1.0) phase -= 1.0;
        }
        s->hornPhase[n] = phase;
    }
}

}  // namespace

namespace {

// One sound value of the car's description within its editor range; the
// default without a description or for a value that is not a number.
float SoundValue(const CarSoundState* s, int index) {
    const EngineSoundValueInfo& info = EngineSoundValueTable[index];
    const float v = s->description ? s->description->values[index] : info.defaultValue;
    if (!(v == v)) return info.defaultValue;
    return v < info.minimum ? info.minimum : (v > info.maximum ? info.maximum : v);
}

}  // namespace

void SynthesiseCarSound(CarSoundState* s, float* mix, int count) {
    SynthesiseHorn(s, mix, count);
    int cyl = s->cylinders;
    if (cyl < 1) cyl = 1;
    if (cyl > CAR_SOUND_MAX_CYLINDERS) cyl = CAR_SOUND_MAX_CYLINDERS;
    constexpr float kRate = float(SOUND_STREAM_RATE);
    constexpr float kDecay = 0.9955f;      // pulse time constant about 5 ms
    // The exhaust pipe rings at 4 Hz per unit of its tone (the default 40
    // gives 160 Hz); the exhaust and skid volumes scale their sounds
    // against their defaults.
    constexpr float kResonancePerTone = 4.0f;
    constexpr float kFullScale = 9000.0f;  // sample value of a full-throttle pulse at the default volume
    constexpr uint16_t kPulseBit = 1u << 0, kSkidBit = 1u << 9;
    const float kResonance = kResonancePerTone * SoundValue(s, SND_EXHAUST_PIPE_TONE);
    const float pulseGain = (s->mutedSounds & kPulseBit) ? 0.0f
                                                         : SoundValue(s, SND_EXHAUST_VOLUME) /
                                                               EngineSoundValueTable[SND_EXHAUST_VOLUME].defaultValue;
    const float skidGain = (s->mutedSounds & kSkidBit)
                               ? 0.0f
                               : SoundValue(s, SND_SKID_VOLUME) / EngineSoundValueTable[SND_SKID_VOLUME].defaultValue;
    float rpm = s->engineRpm < 0.0f ? 0.0f : (s->engineRpm > 20000.0f ? 20000.0f : s->engineRpm);
    double turnsPerSample = double(rpm) / 60.0 / double(kRate);
    float level = kFullScale * CarSoundGain() / (1.0f + (s->distance > 0.0f ? s->distance : 0.0f) / 10.0f);
    if (s->soundOption) level *= 0.5f;
    float strength = 0.25f + 0.75f * Clamp01(s->throttle);
    float skid = Clamp01(s->skid);
    double slot = 2.0 / cyl;  // crank turns between firings
    for (int k = 0; k < count; ++k) {
        double before = s->crankPhase;
        s->crankPhase += turnsPerSample;
        int firedBefore = int(before / slot);
        int firedAfter = int(s->crankPhase / slot);
        if (firedAfter != firedBefore && rpm > 0.0f) {
            int pos = firedAfter % cyl;
            int number = s->firingOrder[pos] ? s->firingOrder[pos] - 1 : pos;
            s->pulseLevel = strength * (1.0f - 0.03f * float(number % 4));
        }
        if (s->crankPhase >= 2.0) s->crankPhase -= 2.0;
        float t = float(s->crankPhase - slot * std::floor(s->crankPhase / slot)) /
                  float(turnsPerSample > 0 ? turnsPerSample : 1.0);
        float ring = std::sin(2.0f * 3.14159265f * kResonance * t / kRate);
        float v = s->pulseLevel * ring;
        s->pulseLevel *= kDecay;
        s->noiseSeed = s->noiseSeed * 1664525u + 1013904223u;
        float noise = float(int32_t(s->noiseSeed >> 8) - (1 << 23)) / float(1 << 23);
        mix[k] += level * (pulseGain * v + 0.3f * skidGain * skid * noise);
    }
}
