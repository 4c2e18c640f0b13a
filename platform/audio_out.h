#pragma once
// The sound output seam. The program's sound code talks only to an
// AudioOutput: a device that owns sound buffers of 16-bit samples, plays
// them once or looping and reports where each one's play cursor is. The
// default back-end is the null device below, which outputs nothing but keeps
// the buffers and moves every play cursor with the platform clock, so the
// code above it behaves as with real hardware. A real back-end implements the
// same interface and is installed with SetAudioOutput.
#include <cstdint>

namespace plat {

struct AudioBufferDesc {
    int rate;      // samples per second per channel
    int channels;  // 1 or 2
    int frames;    // length of the buffer in sample frames
};

// One sound output device as a list of devices names it.
struct AudioDeviceInfo {
    uint8_t id[16];        // all zero for the primary device
    char description[64];  // zero-terminated
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // The output devices there are, the primary one (all-zero id) first:
    // fills up to max entries of out (out may be null to count them) and
    // gives the number of devices, or -1 when they cannot be listed. The
    // default lists the primary device alone.
    virtual int ListDevices(AudioDeviceInfo* out, int max);
    // Opens the output device with the given 16-byte id (all zero or null:
    // the primary device).
    virtual bool Open(const uint8_t* deviceId) = 0;
    // Releases every buffer and the device.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // A new silent buffer: its handle (0 and up), or -1 on failure.
    virtual int CreateBuffer(const AudioBufferDesc& desc) = 0;
    virtual void ReleaseBuffer(int buffer) = 0;
    // Copies frames sample frames (interleaved channels) into the buffer
    // starting at frame; a write past the end wraps to the start.
    virtual bool Write(int buffer, int frame, const int16_t* samples, int frames) = 0;
    virtual bool Play(int buffer, bool loop) = 0;
    virtual bool Stop(int buffer) = 0;
    virtual bool IsPlaying(int buffer) = 0;
    // The frame the play cursor is at.
    virtual bool GetPlayFrame(int buffer, int* frame) = 0;
    virtual bool SetPlayFrame(int buffer, int frame) = 0;
    // Amplitude factor 0..1 applied when the buffer is heard.
    virtual bool SetGain(int buffer, float gain) = 0;
};

// The installed back-end: the null device unless another was installed.
AudioOutput* GetAudioOutput();
// Installs a back-end (null: the null device again). The caller keeps
// ownership of what it installs.
void SetAudioOutput(AudioOutput* output);

constexpr int NULL_AUDIO_MAX_BUFFERS = 48;
constexpr int NULL_AUDIO_CAPTURE_RATE = 44100;

// The null device. Play cursors advance with plat::TimeMs (so the test clock
// moves them); a one-shot buffer stops by itself at its end. Optionally the
// mix of everything that plays is written to a wave file (44100 Hz, 16-bit
// stereo) as the clock passes.
class NullAudioOutput final : public AudioOutput {
public:
    NullAudioOutput();
    ~NullAudioOutput() override;
    bool Open(const uint8_t* deviceId) override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    int CreateBuffer(const AudioBufferDesc& desc) override;
    void ReleaseBuffer(int buffer) override;
    bool Write(int buffer, int frame, const int16_t* samples, int frames) override;
    bool Play(int buffer, bool loop) override;
    bool Stop(int buffer) override;
    bool IsPlaying(int buffer) override;
    bool GetPlayFrame(int buffer, int* frame) override;
    bool SetPlayFrame(int buffer, int frame) override;
    bool SetGain(int buffer, float gain) override;

    // Starts writing the mix to a wave file (closing one already open);
    // null stops. Result false when the file cannot be created.
    bool SetCaptureFile(const char* path);
    // Mixes everything up to the clock's present into the capture file.
    void FlushCapture();

    // For inspection by tests: the samples held by a buffer, or null.
    const int16_t* BufferSamples(int buffer, int* frames, int* channels) const;
    int BufferCount() const;  // buffers in use
    float BufferGain(int buffer) const;

    // Faults a test can switch on: the named operations then fail.
    bool failOpen = false;
    bool failCreate = false;
    bool failWrite = false;
    bool failPosition = false;
    // The devices it lists: the primary one and "Output 2", "Output 3"...;
    // failList 1 makes counting fail, 2 makes filling fail.
    int deviceCount = 1;
    int failList = 0;
    int ListDevices(AudioDeviceInfo* out, int max) override;

private:
    struct Buf {
        bool used;
        bool playing;
        bool loop;
        float gain;
        AudioBufferDesc desc;
        int16_t* samples;
        int startFrame;  // cursor when the clock reading below was taken
        uint32_t startMs;
    };
    Buf* Get(int buffer);
    const Buf* Get(int buffer) const;
    int64_t CursorAt(const Buf& b, uint32_t now, bool* ended) const;
    void Settle(Buf& b, uint32_t now);
    void CloseCapture();
    bool open_;
    Buf bufs_[NULL_AUDIO_MAX_BUFFERS];
    void* capture_;  // FILE*
    uint32_t captureStartMs_;
    uint64_t captureFrames_;  // frames written so far
};

NullAudioOutput* GetNullAudioOutput();

}  // namespace plat
