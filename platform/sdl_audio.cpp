#include "platform/sdl_audio.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

constexpr int kMaxBuffers = 48;

class SdlAudioOutput final : public AudioOutput {
public:
    explicit SdlAudioOutput(int latencyMs) : latencyMs_(latencyMs) { std::memset(bufs_, 0, sizeof bufs_); }
    ~SdlAudioOutput() override { Close(); }

    bool Open(const uint8_t* deviceId) override {
        if (device_) return true;
        SDL_AudioSpec want{}, have{};
        want.freq = SDL_AUDIO_RATE;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        int frames = 256;
        const int wanted = SDL_AUDIO_RATE * (latencyMs_ > 0 ? latencyMs_ : 40) / 1000;
        while (frames < wanted && frames < 8192) frames *= 2;
        want.samples = Uint16(frames);
        want.callback = &SdlAudioOutput::Callback;
        want.userdata = this;
        // A device id names one of SDL's devices by the hash of its name;
        // the all-zero id (or a device no longer there) is the default one.
        const char* name = nullptr;
        static const uint8_t kZero[16] = {};
        if (deviceId && std::memcmp(deviceId, kZero, 16) != 0) {
            const int n = SDL_GetNumAudioDevices(0);
            for (int i = 0; i < n && !name; ++i) {
                const char* candidate = SDL_GetAudioDeviceName(i, 0);
                uint8_t id[16];
                if (candidate && (DeviceIdOf(candidate, id), std::memcmp(id, deviceId, 16) == 0)) name = candidate;
            }
        }
        device_ = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        if (!device_) return false;
        frames_ = have.samples;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void Close() override {
        if (!device_) return;
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        frames_ = 0;
        for (Buf& b : bufs_) {
            std::free(b.samples);
            b = Buf{};
        }
    }

    bool IsOpen() const override { return device_ != 0; }

    int ListDevices(AudioDeviceInfo* out, int max) override {
        const int n = SDL_GetNumAudioDevices(0);
        if (n < 0) return -1;
        if (out && max > 0) {
            std::memset(&out[0], 0, sizeof out[0]);
            std::snprintf(out[0].description, sizeof out[0].description, "Primary Sound Driver");
        }
        for (int i = 0; i < n; ++i) {
            if (!out || i + 1 >= max) continue;
            AudioDeviceInfo& d = out[i + 1];
            std::memset(&d, 0, sizeof d);
            const char* name = SDL_GetAudioDeviceName(i, 0);
            std::snprintf(d.description, sizeof d.description, "%s", name ? name : "");
            DeviceIdOf(d.description, d.id);
        }
        return n + 1;
    }

    // A device's id: two 64-bit FNV-1a hashes of its name (never all zero).
    static void DeviceIdOf(const char* name, uint8_t id[16]) {
        uint64_t h[2] = {14695981039346656037ull, 1099511628211ull * 31};
        for (int k = 0; k < 2; ++k)
            for (const char* p = name; *p; ++p) h[k] = (h[k] ^ uint8_t(*p)) * 1099511628211ull;
        std::memcpy(id, h, 16);
        id[15] |= 1;
    }

    int CreateBuffer(const AudioBufferDesc& desc) override {
        if (!device_ || desc.rate <= 0 || desc.rate > 192000 || (desc.channels != 1 && desc.channels != 2) ||
            desc.frames <= 0 || desc.frames > (64 << 20))
            return -1;
        Hold hold(device_);
        for (int i = 0; i < kMaxBuffers; ++i) {
            if (bufs_[i].used) continue;
            auto* s = static_cast<int16_t*>(std::calloc(size_t(desc.frames) * size_t(desc.channels), sizeof(int16_t)));
            if (!s) return -1;
            bufs_[i] = Buf{};
            bufs_[i].used = true;
            bufs_[i].gain = 1.0f;
            bufs_[i].desc = desc;
            bufs_[i].samples = s;
            // Source frames per output frame, in 32.32 fixed point.
            bufs_[i].step = (uint64_t(desc.rate) << 32) / SDL_AUDIO_RATE;
            return i;
        }
        return -1;
    }

    void ReleaseBuffer(int buffer) override {
        if (!device_) return;
        Hold hold(device_);
        Buf* b = Get(buffer);
        if (!b) return;
        std::free(b->samples);
        *b = Buf{};
    }

    bool Write(int buffer, int frame, const int16_t* samples, int frames) override {
        Hold hold(device_);
        Buf* b = Get(buffer);
        if (!b || !samples || frames < 0 || frames > b->desc.frames || frame < 0 || frame >= b->desc.frames)
            return false;
        const int ch = b->desc.channels;
        int first = frames;
        if (frame + first > b->desc.frames) first = b->desc.frames - frame;
        std::memcpy(b->samples + size_t(frame) * ch, samples, size_t(first) * ch * sizeof(int16_t));
        if (first < frames)
            std::memcpy(b->samples, samples + size_t(first) * ch, size_t(frames - first) * ch * sizeof(int16_t));
        return true;
    }

    bool Play(int buffer, bool loop) override {
        Hold hold(device_);
        Buf* b = Get(buffer);
        if (!b) return false;
        b->playing = true;
        b->loop = loop;
        return true;
    }

    bool Stop(int buffer) override {
        Hold hold(device_);
        Buf* b = Get(buffer);
        if (!b) return false;
        b->playing = false;
        return true;
    }

    bool IsPlaying(int buffer) override {
        Hold hold(device_);
        Buf* b = Get(buffer);
        return b && b->playing;
    }

    bool GetPlayFrame(int buffer, int* frame) override {
        Hold hold(device_);
        Buf* b = Get(buffer);
        if (!b || !frame) return false;
        *frame = int(b->position >> 32);
        return true;
    }

    bool SetPlayFrame(int buffer, int frame) override {
        Hold hold(device_);
        Buf* b = Get(buffer);
        if (!b || frame < 0 || frame >= b->desc.frames) return false;
        b->position = uint64_t(frame) << 32;
        return true;
    }

    bool SetGain(int buffer, float gain) override {
        Hold hold(device_);
        Buf* b = Get(buffer);
        if (!b) return false;
        b->gain = gain < 0.0f ? 0.0f : (gain > 1.0f ? 1.0f : gain);
        return true;
    }

    int BufferFrames() const { return frames_; }

private:
    struct Buf {
        bool used, playing, loop;
        float gain;
        AudioBufferDesc desc;
        int16_t* samples;
        uint64_t position;  // source frame, 32.32
        uint64_t step;
    };
    // Keeps the audio thread out while the buffers change.
    struct Hold {
        explicit Hold(SDL_AudioDeviceID d) : device(d) {
            if (device) SDL_LockAudioDevice(device);
        }
        ~Hold() {
            if (device) SDL_UnlockAudioDevice(device);
        }
        SDL_AudioDeviceID device;
    };

    Buf* Get(int buffer) {
        if (!device_ || buffer < 0 || buffer >= kMaxBuffers || !bufs_[buffer].used) return nullptr;
        return &bufs_[buffer];
    }

    static void Callback(void* self, Uint8* stream, int bytes) {
        static_cast<SdlAudioOutput*>(self)->Mix(reinterpret_cast<int16_t*>(stream), bytes / 4);
    }

    void Mix(int16_t* out, int frames) {
        constexpr int kChunk = 1024;
        int32_t mix[kChunk * 2];
        while (frames > 0) {
            const int n = frames < kChunk ? frames : kChunk;
            std::memset(mix, 0, sizeof(int32_t) * size_t(n) * 2);
            for (Buf& b : bufs_) {
                if (!b.used || !b.playing) continue;
                const uint64_t end = uint64_t(b.desc.frames) << 32;
                for (int k = 0; k < n; ++k) {
                    if (b.position >= end) {
                        if (!b.loop) {
                            b.playing = false;
                            b.position = 0;
                            break;
                        }
                        b.position -= end;
                    }
                    const int16_t* s = b.samples + size_t(b.position >> 32) * size_t(b.desc.channels);
                    const int l = s[0], r = b.desc.channels == 2 ? s[1] : s[0];
                    mix[2 * k] += int32_t(float(l) * b.gain);
                    mix[2 * k + 1] += int32_t(float(r) * b.gain);
                    b.position += b.step;
                }
            }
            for (int i = 0; i < 2 * n; ++i) {
                const int32_t v = mix[i];
                out[i] = int16_t(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
            }
            out += 2 * n;
            frames -= n;
        }
    }

    int latencyMs_;
    SDL_AudioDeviceID device_ = 0;
    int frames_ = 0;
    Buf bufs_[kMaxBuffers];
};

}  // namespace

AudioOutput* CreateSdlAudioOutput(int latencyMs, char* why, int whyBytes) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (why) std::snprintf(why, whyBytes, "%s", SDL_GetError());
        return nullptr;
    }
    return new SdlAudioOutput(latencyMs);
}

void DestroySdlAudioOutput(AudioOutput* output) {
    if (!output) return;
    delete output;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const char* AudioDriverName() {
    const char* d = SDL_GetCurrentAudioDriver();
    return d ? d : "";
}

int SdlAudioBufferFrames(AudioOutput* output) {
    auto* s = dynamic_cast<SdlAudioOutput*>(output);
    return s ? s->BufferFrames() : 0;
}

}  // namespace plat
