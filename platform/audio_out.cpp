#include "platform/audio_out.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace plat {

namespace {
NullAudioOutput& NullDevice() {
    static NullAudioOutput device;
    return device;
}
AudioOutput* g_output = nullptr;

// A 44-byte header of a 16-bit PCM wave with dataBytes of samples.
void WaveHeader(uint8_t* h, int rate, int channels, uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    StoreLe32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    StoreLe32(h + 16, 16);
    StoreLe16(h + 20, 1);
    StoreLe16(h + 22, uint16_t(channels));
    StoreLe32(h + 24, uint32_t(rate));
    StoreLe32(h + 28, uint32_t(rate * channels * 2));
    StoreLe16(h + 32, uint16_t(channels * 2));
    StoreLe16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    StoreLe32(h + 40, dataBytes);
}
}  // namespace

AudioOutput* GetAudioOutput() { return g_output ? g_output : &NullDevice(); }
void SetAudioOutput(AudioOutput* output) { g_output = output; }
NullAudioOutput* GetNullAudioOutput() { return &NullDevice(); }

int AudioOutput::ListDevices(AudioDeviceInfo* out, int max) {
    if (out && max > 0) {
        std::memset(&out[0], 0, sizeof out[0]);
        std::snprintf(out[0].description, sizeof out[0].description, "Primary Sound Driver");
    }
    return 1;
}

int NullAudioOutput::ListDevices(AudioDeviceInfo* out, int max) {
    if (failList == (out ? 2 : 1)) return -1;
    const int n = deviceCount < 0 ? 0 : deviceCount;
    for (int i = 0; out && i < n && i < max; ++i) {
        std::memset(&out[i], 0, sizeof out[i]);
        if (i == 0) {
            std::snprintf(out[i].description, sizeof out[i].description, "Primary Sound Driver");
        } else {
            out[i].id[0] = uint8_t(i);
            out[i].id[15] = 0xA5;
            std::snprintf(out[i].description, sizeof out[i].description, "Output %d", i + 1);
        }
    }
    return n;
}

NullAudioOutput::NullAudioOutput() : open_(false), capture_(nullptr), captureStartMs_(0), captureFrames_(0) {
    std::memset(bufs_, 0, sizeof bufs_);
}

NullAudioOutput::~NullAudioOutput() {
    Close();
    CloseCapture();
}

bool NullAudioOutput::Open(const uint8_t*) {
    if (failOpen) return false;
    open_ = true;
    return true;
}

void NullAudioOutput::Close() {
    FlushCapture();
    for (int i = 0; i < NULL_AUDIO_MAX_BUFFERS; ++i) ReleaseBuffer(i);
    open_ = false;
}

NullAudioOutput::Buf* NullAudioOutput::Get(int buffer) {
    if (buffer < 0 || buffer >= NULL_AUDIO_MAX_BUFFERS || !bufs_[buffer].used) return nullptr;
    return &bufs_[buffer];
}
const NullAudioOutput::Buf* NullAudioOutput::Get(int buffer) const {
    if (buffer < 0 || buffer >= NULL_AUDIO_MAX_BUFFERS || !bufs_[buffer].used) return nullptr;
    return &bufs_[buffer];
}

int NullAudioOutput::CreateBuffer(const AudioBufferDesc& desc) {
    if (!open_ || failCreate) return -1;
    if (desc.rate <= 0 || desc.rate > 192000 || (desc.channels != 1 && desc.channels != 2) ||
        desc.frames <= 0 || desc.frames > (64 << 20))
        return -1;
    for (int i = 0; i < NULL_AUDIO_MAX_BUFFERS; ++i) {
        if (bufs_[i].used) continue;
        int16_t* s =
            static_cast<int16_t*>(std::calloc(size_t(desc.frames) * size_t(desc.channels), sizeof(int16_t)));
        if (!s) return -1;
        Buf& b = bufs_[i];
        b = Buf{};
        b.used = true;
        b.gain = 1.0f;
        b.desc = desc;
        b.samples = s;
        return i;
    }
    return -1;
}

void NullAudioOutput::ReleaseBuffer(int buffer) {
    Buf* b = Get(buffer);
    if (!b) return;
    FlushCapture();
    std::free(b->samples);
    *b = Buf{};
}

int64_t NullAudioOutput::CursorAt(const Buf& b, uint32_t now, bool* ended) const {
    *ended = false;
    if (!b.playing) return b.startFrame;
    uint32_t dt = now - b.startMs;
    int64_t pos = b.startFrame + int64_t(dt) * b.desc.rate / 1000;
    if (b.loop) return pos % b.desc.frames;
    if (pos >= b.desc.frames) {
        *ended = true;
        return 0;
    }
    return pos;
}

// Takes the clock's present as the buffer's new reference point.
void NullAudioOutput::Settle(Buf& b, uint32_t now) {
    bool ended;
    b.startFrame = int(CursorAt(b, now, &ended));
    b.startMs = now;
    if (ended) b.playing = false;
}

bool NullAudioOutput::Write(int buffer, int frame, const int16_t* samples, int frames) {
    Buf* b = Get(buffer);
    if (!b || failWrite || frames < 0 || frames > b->desc.frames || frame < 0 || frame >= b->desc.frames)
        return false;
    FlushCapture();
    int ch = b->desc.channels;
    int first = frames;
    if (frame + first > b->desc.frames) first = b->desc.frames - frame;
    std::memcpy(b->samples + size_t(frame) * ch, samples, size_t(first) * ch * sizeof(int16_t));
    if (first < frames)
        std::memcpy(b->samples, samples + size_t(first) * ch, size_t(frames - first) * ch * sizeof(int16_t));
    return true;
}

bool NullAudioOutput::Play(int buffer, bool loop) {
    Buf* b = Get(buffer);
    if (!b) return false;
    FlushCapture();
    uint32_t now = TimeMs();
    Settle(*b, now);
    b->playing = true;
    b->loop = loop;
    return true;
}

bool NullAudioOutput::Stop(int buffer) {
    Buf* b = Get(buffer);
    if (!b) return false;
    FlushCapture();
    Settle(*b, TimeMs());
    b->playing = false;
    return true;
}

bool NullAudioOutput::IsPlaying(int buffer) {
    Buf* b = Get(buffer);
    if (!b) return false;
    FlushCapture();
    Settle(*b, TimeMs());
    return b->playing;
}

bool NullAudioOutput::GetPlayFrame(int buffer, int* frame) {
    Buf* b = Get(buffer);
    if (!b || failPosition) return false;
    bool ended;
    *frame = int(CursorAt(*b, TimeMs(), &ended));
    return true;
}

bool NullAudioOutput::SetPlayFrame(int buffer, int frame) {
    Buf* b = Get(buffer);
    if (!b || frame < 0 || frame >= b->desc.frames) return false;
    FlushCapture();
    b->startFrame = frame;
    b->startMs = TimeMs();
    return true;
}

bool NullAudioOutput::SetGain(int buffer, float gain) {
    Buf* b = Get(buffer);
    if (!b) return false;
    FlushCapture();
    b->gain = gain < 0.0f ? 0.0f : (gain > 1.0f ? 1.0f : gain);
    return true;
}

const int16_t* NullAudioOutput::BufferSamples(int buffer, int* frames, int* channels) const {
    const Buf* b = Get(buffer);
    if (!b) return nullptr;
    if (frames) *frames = b->desc.frames;
    if (channels) *channels = b->desc.channels;
    return b->samples;
}

int NullAudioOutput::BufferCount() const {
    int n = 0;
    for (const Buf& b : bufs_) n += b.used ? 1 : 0;
    return n;
}

float NullAudioOutput::BufferGain(int buffer) const {
    const Buf* b = Get(buffer);
    return b ? b->gain : 0.0f;
}

bool NullAudioOutput::SetCaptureFile(const char* path) {
    CloseCapture();
    if (!path) return true;
    FILE* f = OpenFile(path, "wb");
    if (!f) return false;
    uint8_t h[44];
    WaveHeader(h, NULL_AUDIO_CAPTURE_RATE, 2, 0);
    std::fwrite(h, 1, sizeof h, f);
    capture_ = f;
    captureStartMs_ = TimeMs();
    captureFrames_ = 0;
    return true;
}

void NullAudioOutput::CloseCapture() {
    if (!capture_) return;
    FlushCapture();
    FILE* f = static_cast<FILE*>(capture_);
    uint8_t h[44];
    uint64_t bytes = captureFrames_ * 4;
    WaveHeader(h, NULL_AUDIO_CAPTURE_RATE, 2, bytes > 0xFFFFFFD0u ? 0xFFFFFFD0u : uint32_t(bytes));
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, f);
    std::fclose(f);
    capture_ = nullptr;
}

void NullAudioOutput::FlushCapture() {
    if (!capture_) return;
    FILE* f = static_cast<FILE*>(capture_);
    const uint32_t now = TimeMs();
    const uint64_t target = uint64_t(uint32_t(now - captureStartMs_)) * NULL_AUDIO_CAPTURE_RATE / 1000;
    constexpr int kChunk = 1024;
    int32_t mix[kChunk * 2];
    int16_t out[kChunk * 2];
    while (captureFrames_ < target) {
        int n = int(target - captureFrames_ < kChunk ? target - captureFrames_ : kChunk);
        std::memset(mix, 0, sizeof mix);
        for (const Buf& b : bufs_) {
            if (!b.used || !b.playing) continue;
            // Output frame at which this buffer's reference point lies.
            int64_t refOut = int64_t(int32_t(b.startMs - captureStartMs_)) * NULL_AUDIO_CAPTURE_RATE / 1000;
            for (int k = 0; k < n; ++k) {
                int64_t since = int64_t(captureFrames_ + k) - refOut;
                if (since < 0) continue;
                int64_t src = b.startFrame + since * b.desc.rate / NULL_AUDIO_CAPTURE_RATE;
                if (b.loop)
                    src %= b.desc.frames;
                else if (src >= b.desc.frames)
                    break;
                const int16_t* s = b.samples + size_t(src) * b.desc.channels;
                int l = s[0], r = b.desc.channels == 2 ? s[1] : s[0];
                mix[2 * k] += int32_t(l * b.gain);
                mix[2 * k + 1] += int32_t(r * b.gain);
            }
        }
        for (int i = 0; i < 2 * n; ++i) {
            int32_t v = mix[i];
            out[i] = int16_t(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
        }
        std::fwrite(out, sizeof(int16_t), size_t(2 * n), f);  // the host is little-endian
        captureFrames_ += uint64_t(n);
    }
}

}  // namespace plat
