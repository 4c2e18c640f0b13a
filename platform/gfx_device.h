#pragma once
// The graphics device seam. The graphics engine talks only to a
// GraphicsBackend: it lists the adapters and their display modes, creates,
// resets and releases the device, creates and releases device objects
// (textures, render targets, buffers, queries), hands over render and sampler
// states, transforms and draw calls, and presents.
//
// The default back-end is headless: one virtual adapter with a desktop mode
// and a short list of display modes, device objects that are numbered
// bookkeeping records, and draws that are only counted. Tests drive it
// through HeadlessGraphics (failing presents, refusing device creation).
// The OpenGL back-end (platform/gl_graphics.h) implements the same
// interface and is installed with SetGraphicsBackend before the engine
// starts.
#include <cstdint>

namespace plat {

// Pixel formats that cross the seam.
enum GfxFormat : uint32_t {
    GFX_FORMAT_UNKNOWN = 0,
    GFX_FORMAT_X8R8G8B8 = 1,
    GFX_FORMAT_A8R8G8B8 = 2,
    GFX_FORMAT_R5G6B5 = 3,
    GFX_FORMAT_X1R5G5B5 = 4,
    GFX_FORMAT_A4R4G4B4 = 5,
    GFX_FORMAT_A1R5G5B5 = 6,
    // Block-compressed: 4 x 4 pixels in 8 bytes (DXT1) or 16 (DXT3, DXT5).
    GFX_FORMAT_DXT1 = 20,
    GFX_FORMAT_DXT3 = 21,
    GFX_FORMAT_DXT5 = 22,
    GFX_FORMAT_D15S1 = 10,
    GFX_FORMAT_D16 = 11,
    GFX_FORMAT_D24X8 = 12,
    GFX_FORMAT_D32 = 13,
};

constexpr int GFX_ADAPTER_NAME_BYTES = 64;
constexpr int GFX_MAX_MODES = 64;

struct GfxMode {
    uint16_t width, height;
    uint16_t refresh;  // Hz
    uint16_t pad;
    uint32_t format;  // GfxFormat of the back buffer
};

struct GfxAdapterInfo {
    char name[GFX_ADAPTER_NAME_BYTES];
    GfxMode desktop;
    bool notPrimary;
    int modeCount;
    GfxMode modes[GFX_MAX_MODES];
};

struct GfxDeviceParams {
    int adapter;
    void* window;       // the window to draw into; null when headless
    int width, height;  // back buffer
    uint32_t backBufferFormat;
    uint32_t depthFormat;
    bool windowed;
    int multisample;  // samples, 0 none
    bool vsync;
};

// What the created device can do.
struct GfxCaps {
    int maxTextureWidth, maxTextureHeight;
    bool addressClamp;        // textures can be clamped at their edges
    bool srcBlendDestColour;  // destination colour as the source factor
    bool destBlendSrcColour;  // source colour as the destination factor
    int maxAnisotropy;
    int simultaneousTextures;
};

enum GfxObjectKind : uint8_t {
    GFX_TEXTURE = 0,
    GFX_RENDER_TARGET = 1,
    GFX_VERTEX_BUFFER = 2,
    GFX_INDEX_BUFFER = 3,
    GFX_QUERY = 4,
};

enum GfxPrimitive : uint8_t {
    GFX_TRIANGLES = 0,
    GFX_POINTS = 1,
};

// The vertex layouts the engine draws (little-endian, packed as listed;
// colours are 0xAARRGGBB words).
enum GfxVertexLayout : uint8_t {
    GFX_LAYOUT_NONE = 0,
    GFX_LAYOUT_WORLD = 1,      // x y z, colour, u v: 24 bytes
    GFX_LAYOUT_LIT = 2,        // x y z, colour, u v, u2 v2: 32 bytes
    GFX_LAYOUT_MESH = 3,       // x y z, normal, lit colour, shadowed colour, u v, u2 v2: 48 bytes
    GFX_LAYOUT_INTERFACE = 4,  // x y, u v, colour: 20 bytes (clip space by the transform)
};
int GfxLayoutBytes(uint8_t layout);

// A run of the index buffer: firstIndex counts indices (three a triangle).
struct GfxIndexRange {
    uint32_t firstIndex;
    uint32_t indexCount;
};

// One draw. The vertices come from memory (vertices, valid for the call)
// or from a vertex buffer; indices likewise (16-bit). Without indices the
// vertices are drawn in order. Ranges, when given, pick the runs of the
// indices to draw; otherwise primitiveCount primitives from the first.
struct GfxDrawCall {
    GfxPrimitive kind;
    uint8_t layout;     // GfxVertexLayout
    uint8_t colourSet;  // mesh layout: 0 the lit colour, 1 the shadowed one
    int vertexCount;
    int primitiveCount;
    const void* vertices;
    uint32_t vertexBuffer;
    const uint16_t* indices;
    uint32_t indexBuffer;
    const GfxIndexRange* ranges;
    int rangeCount;
};

// Device state as the device test reports it.
enum GfxDeviceState : int {
    GFX_DEVICE_OK = 0,
    GFX_DEVICE_LOST = 1,       // not usable now
    GFX_DEVICE_NOT_RESET = 2,  // usable again after a reset
};

// Results of ProbeDevice besides 0 (another nonzero value is a code of the
// back-end's own).
enum GfxProbeResult : int {
    GFX_PROBE_OK = 0,
    GFX_PROBE_OUT_OF_VIDEO_MEMORY = 1,
    GFX_PROBE_NOT_AVAILABLE = 2,
};

class GraphicsBackend {
public:
    virtual ~GraphicsBackend() = default;
    virtual int AdapterCount() = 0;
    virtual bool GetAdapter(int index, GfxAdapterInfo* out) = 0;
    // Whether the adapter can keep a depth buffer of the format.
    virtual bool DepthFormatUsable(int adapter, uint32_t depthFormat) = 0;
    virtual bool MultiSampleUsable(int adapter, int samples) = 0;

    virtual bool CreateDevice(const GfxDeviceParams& params, GfxCaps* caps) = 0;
    virtual bool ResetDevice(const GfxDeviceParams& params) = 0;
    virtual void ReleaseDevice() = 0;
    virtual GfxDeviceState TestDevice() = 0;
    // True when textures in video memory cannot be locked (writes then go
    // through a system-memory copy).
    virtual bool ExtendedDevice() = 0;

    // Device objects; 0 is never a valid id. bytes is the object's size.
    virtual uint32_t CreateObject(GfxObjectKind kind, int width, int height, uint32_t format, int levels,
                                  uint32_t bytes) = 0;
    virtual void ReleaseObject(uint32_t id) = 0;
    // New contents for a device object (a texture level, a buffer); false
    // when the device refused them (the object then draws as plain white).
    virtual bool UpdateObject(uint32_t id, int level, const void* data, uint32_t bytes) = 0;

    virtual void SetRenderState(int state, uint32_t value) = 0;
    virtual void SetSamplerState(int stage, int state, uint32_t value) = 0;
    virtual void SetTexture(int stage, uint32_t id) = 0;
    virtual void SetTransform(const float worldViewProjection[16]) = 0;
    virtual void SetRenderTarget(uint32_t id) = 0;  // 0: the back buffer
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual void Clear(uint32_t colour, int flags) = 0;
    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual void Draw(const GfxDrawCall& call) = 0;
    // False when the device was lost.
    virtual bool Present() = 0;

    // The device recovery's check whether graphics can be had again now
    // (a graphics object made and released at once, no device needed): 0, or
    // a GfxProbeResult or other code. The default can always.
    virtual int ProbeDevice() { return GFX_PROBE_OK; }
    // The frame-pacing event queries (device objects of kind GFX_QUERY):
    // issued after a present, then polled until the card has done the work
    // before it. The defaults complete at once.
    virtual void IssueQuery(uint32_t id) {}
    virtual bool QueryDone(uint32_t id) { return true; }
    // The last presented frame as 0xAARRGGBB pixels, top row first; false
    // when the back-end keeps no picture of it (headless).
    virtual bool ReadFrame(int* width, int* height, const uint32_t** pixels) { return false; }
};

// The back-end in use: the headless one unless another was installed.
GraphicsBackend* GetGraphicsBackend();
// Installs a back-end (null: the headless default). The caller keeps
// ownership; install only while no device exists.
void SetGraphicsBackend(GraphicsBackend* backend);

class HeadlessGraphics final : public GraphicsBackend {
public:
    HeadlessGraphics();
    int AdapterCount() override;
    bool GetAdapter(int index, GfxAdapterInfo* out) override;
    bool DepthFormatUsable(int adapter, uint32_t depthFormat) override;
    bool MultiSampleUsable(int adapter, int samples) override;
    bool CreateDevice(const GfxDeviceParams& params, GfxCaps* caps) override;
    bool ResetDevice(const GfxDeviceParams& params) override;
    void ReleaseDevice() override;
    GfxDeviceState TestDevice() override;
    bool ExtendedDevice() override { return extended_; }
    uint32_t CreateObject(GfxObjectKind kind, int width, int height, uint32_t format, int levels,
                          uint32_t bytes) override;
    void ReleaseObject(uint32_t id) override;
    bool UpdateObject(uint32_t id, int level, const void* data, uint32_t bytes) override;
    void SetRenderState(int state, uint32_t value) override { ++stateWrites_; }
    void SetSamplerState(int stage, int state, uint32_t value) override { ++stateWrites_; }
    void SetTexture(int stage, uint32_t id) override {}
    void SetTransform(const float worldViewProjection[16]) override {}
    void SetRenderTarget(uint32_t id) override { target_ = id; }
    void SetViewport(int x, int y, int width, int height) override {}
    void Clear(uint32_t colour, int flags) override {}
    void BeginScene() override {}
    void EndScene() override {}
    void Draw(const GfxDrawCall& call) override { ++draws_; }
    bool Present() override;

    // Test controls.
    // The next count presents fail and the device is lost (every present
    // fails) until it is reset or made again.
    void FailPresents(int count) { failPresents_ = count; }
    void FailCreate(bool fail) { failCreate_ = fail; }  // device creation refused
    // A full-screen size the display cannot show: resets to it fail (0, 0:
    // none), as a monitor refuses a mode it lists but cannot drive.
    void RefuseFullscreenSize(int width, int height) {
        refusedWidth_ = width;
        refusedHeight_ = height;
    }
    void SetExtended(bool extended) { extended_ = extended; }
    // The headless adapter count (0 simulates a machine without graphics).
    void SetAdapterCount(int count) { adapterCount_ = count; }

    // Bookkeeping.
    bool DeviceUp() const { return deviceUp_; }
    int LiveObjects() const { return liveObjects_; }
    int Presents() const { return presents_; }
    int Draws() const { return draws_; }
    int StateWrites() const { return stateWrites_; }
    int Resets() const { return resets_; }
    uint32_t CurrentTarget() const { return target_; }
    const GfxDeviceParams& Params() const { return params_; }

private:
    static constexpr int kMaxObjects = 65536;
    uint8_t live_[kMaxObjects];
    uint32_t nextScan_;
    int liveObjects_;
    int adapterCount_;
    bool deviceUp_;
    bool lost_;
    bool failCreate_;
    bool extended_;
    int refusedWidth_ = 0, refusedHeight_ = 0;
    int failPresents_;
    int presents_;
    int draws_;
    int stateWrites_;
    int resets_;
    uint32_t target_;
    GfxDeviceParams params_;
};

// The built-in headless back-end (the default), for tests to drive.
HeadlessGraphics& DefaultHeadlessGraphics();

}  // namespace plat
