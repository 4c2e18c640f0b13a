#include "platform/gfx_device.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace plat {

namespace {

// The virtual adapter's modes: 32-bit and 16-bit variants of common sizes.
constexpr struct {
    uint16_t w, h;
} kSizes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}};

HeadlessGraphics* g_default = nullptr;
GraphicsBackend* g_backend = nullptr;

}  // namespace

int GfxLayoutBytes(uint8_t layout) {
    switch (layout) {
        case GFX_LAYOUT_WORLD: return 24;
        case GFX_LAYOUT_LIT: return 32;
        case GFX_LAYOUT_MESH: return 48;
        case GFX_LAYOUT_INTERFACE: return 20;
        default: return 0;
    }
}

HeadlessGraphics& DefaultHeadlessGraphics() {
    static HeadlessGraphics headless;
    return headless;
}

GraphicsBackend* GetGraphicsBackend() {
    if (g_backend) return g_backend;
    if (!g_default) g_default = &DefaultHeadlessGraphics();
    return g_default;
}

void SetGraphicsBackend(GraphicsBackend* backend) { g_backend = backend; }

HeadlessGraphics::HeadlessGraphics()
    : live_{}, nextScan_(0), liveObjects_(0), adapterCount_(1), deviceUp_(false), lost_(false),
      failCreate_(false), extended_(false), failPresents_(0), presents_(0), draws_(0), stateWrites_(0),
      resets_(0), target_(0), params_{} {}

int HeadlessGraphics::AdapterCount() { return adapterCount_; }

bool HeadlessGraphics::GetAdapter(int index, GfxAdapterInfo* out) {
    if (index < 0 || index >= adapterCount_ || !out) return false;
    std::memset(out, 0, sizeof(*out));
    std::snprintf(out->name, sizeof(out->name), "Headless adapter %d", index);
    out->desktop = GfxMode{1024, 768, 60, 0, GFX_FORMAT_X8R8G8B8};
    out->notPrimary = index != 0;
    int n = 0;
    for (uint32_t format : {GFX_FORMAT_R5G6B5, GFX_FORMAT_X8R8G8B8}) {
        for (const auto& s : kSizes) out->modes[n++] = GfxMode{s.w, s.h, 60, 0, format};
    }
    out->modeCount = n;
    return true;
}

bool HeadlessGraphics::DepthFormatUsable(int adapter, uint32_t depthFormat) {
    // Every depth format but the 15-bit one.
    return depthFormat == GFX_FORMAT_D16 || depthFormat == GFX_FORMAT_D24X8 || depthFormat == GFX_FORMAT_D32;
}

bool HeadlessGraphics::MultiSampleUsable(int adapter, int samples) {
    return samples == 0 || samples == 2 || samples == 4;
}

bool HeadlessGraphics::CreateDevice(const GfxDeviceParams& params, GfxCaps* caps) {
    if (failCreate_ || deviceUp_ || params.adapter < 0 || params.adapter >= adapterCount_) return false;
    deviceUp_ = true;
    lost_ = false;
    params_ = params;
    target_ = 0;
    if (caps) *caps = GfxCaps{4096, 4096, true, true, true, 16, 8};
    return true;
}

bool HeadlessGraphics::ResetDevice(const GfxDeviceParams& params) {
    if (!deviceUp_ || failCreate_) return false;
    if (!params.windowed && refusedWidth_ && params.width == refusedWidth_ && params.height == refusedHeight_) {
        lost_ = true;
        return false;
    }
    params_ = params;
    lost_ = false;
    ++resets_;
    return true;
}

void HeadlessGraphics::ReleaseDevice() {
    deviceUp_ = false;
    lost_ = false;
}

GfxDeviceState HeadlessGraphics::TestDevice() {
    if (!deviceUp_) return GFX_DEVICE_LOST;
    return lost_ ? GFX_DEVICE_NOT_RESET : GFX_DEVICE_OK;
}

uint32_t HeadlessGraphics::CreateObject(GfxObjectKind kind, int width, int height, uint32_t format,
                                        int levels, uint32_t bytes) {
    if (!deviceUp_) return 0;
    for (int i = 0; i < kMaxObjects; ++i) {
        uint32_t slot = (nextScan_ + i) % kMaxObjects;
        if (!live_[slot]) {
            live_[slot] = 1;
            nextScan_ = (slot + 1) % kMaxObjects;
            ++liveObjects_;
            return slot + 1;
        }
    }
    return 0;
}

void HeadlessGraphics::ReleaseObject(uint32_t id) {
    if (id == 0 || id > kMaxObjects || !live_[id - 1]) return;
    live_[id - 1] = 0;
    --liveObjects_;
}

bool HeadlessGraphics::UpdateObject(uint32_t id, int level, const void* data, uint32_t bytes) { return true; }

bool HeadlessGraphics::Present() {
    if (!deviceUp_) return false;
    ++presents_;
    if (lost_) return false;  // lost until reset or made again
    if (failPresents_ > 0) {
        --failPresents_;
        lost_ = true;
        return false;
    }
    return true;
}

}  // namespace plat
