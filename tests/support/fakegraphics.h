#pragma once
// A graphics back-end for tests of the display handling: the headless
// device underneath, with device creations and recovery checks that fail a
// given number of times, frame queries that stay busy for a given number of
// polls (recording which were polled), and an adapter whose mode list the
// test chooses. Install it before the engine starts (Installed below).
#include <cstdint>
#include <vector>

#include "platform/gfx_device.h"

namespace testutil {

class FakeGraphics final : public plat::GraphicsBackend {
public:
    // The next n device creations fail; the next n recovery checks fail
    // with probeError.
    int failCreates = 0;
    int failProbes = 0;
    int probeError = plat::GFX_PROBE_NOT_AVAILABLE;
    // Each query answers "not done" this many polls after it is issued.
    int queryBusyPolls = 0;
    // With modes set, the adapter offers these (and this desktop).
    std::vector<plat::GfxMode> modes;
    plat::GfxMode desktop = {1024, 768, 60, 0, plat::GFX_FORMAT_X8R8G8B8};

    int creates = 0, probes = 0;
    std::vector<uint32_t> issued, polled;

    plat::HeadlessGraphics& Inner() { return inner_; }

    int AdapterCount() override { return inner_.AdapterCount(); }
    bool GetAdapter(int index, plat::GfxAdapterInfo* out) override {
        if (!inner_.GetAdapter(index, out)) return false;
        if (!modes.empty()) {
            out->desktop = desktop;
            out->modeCount = static_cast<int>(modes.size());
            for (size_t i = 0; i < modes.size() && i < plat::GFX_MAX_MODES; ++i) out->modes[i] = modes[i];
        }
        return true;
    }
    bool DepthFormatUsable(int adapter, uint32_t format) override { return inner_.DepthFormatUsable(adapter, format); }
    bool MultiSampleUsable(int adapter, int samples) override { return inner_.MultiSampleUsable(adapter, samples); }
    bool CreateDevice(const plat::GfxDeviceParams& params, plat::GfxCaps* caps) override {
        ++creates;
        if (failCreates > 0) {
            --failCreates;
            return false;
        }
        return inner_.CreateDevice(params, caps);
    }
    bool ResetDevice(const plat::GfxDeviceParams& params) override { return inner_.ResetDevice(params); }
    void ReleaseDevice() override { inner_.ReleaseDevice(); }
    plat::GfxDeviceState TestDevice() override { return inner_.TestDevice(); }
    bool ExtendedDevice() override { return inner_.ExtendedDevice(); }
    uint32_t CreateObject(plat::GfxObjectKind kind, int width, int height, uint32_t format, int levels,
                          uint32_t bytes) override {
        return inner_.CreateObject(kind, width, height, format, levels, bytes);
    }
    void ReleaseObject(uint32_t id) override { inner_.ReleaseObject(id); }
    bool UpdateObject(uint32_t id, int level, const void* data, uint32_t bytes) override {
        return inner_.UpdateObject(id, level, data, bytes);
    }
    void SetRenderState(int state, uint32_t value) override { inner_.SetRenderState(state, value); }
    void SetSamplerState(int stage, int state, uint32_t value) override { inner_.SetSamplerState(stage, state, value); }
    void SetTexture(int stage, uint32_t id) override { inner_.SetTexture(stage, id); }
    void SetTransform(const float m[16]) override { inner_.SetTransform(m); }
    void SetRenderTarget(uint32_t id) override { inner_.SetRenderTarget(id); }
    void SetViewport(int x, int y, int w, int h) override { inner_.SetViewport(x, y, w, h); }
    void Clear(uint32_t colour, int flags) override {
        clears.push_back(colour);
        inner_.Clear(colour, flags);
    }
    void BeginScene() override { inner_.BeginScene(); }
    void EndScene() override { inner_.EndScene(); }
    void Draw(const plat::GfxDrawCall& call) override { inner_.Draw(call); }
    bool Present() override { return inner_.Present(); }

    int ProbeDevice() override {
        ++probes;
        if (failProbes > 0) {
            --failProbes;
            return probeError;
        }
        return plat::GFX_PROBE_OK;
    }
    void IssueQuery(uint32_t id) override {
        issued.push_back(id);
        busy_[id % kSlots] = queryBusyPolls;
    }
    bool QueryDone(uint32_t id) override {
        polled.push_back(id);
        int& left = busy_[id % kSlots];
        if (left > 0) {
            --left;
            return false;
        }
        return true;
    }

    std::vector<uint32_t> clears;

private:
    static constexpr int kSlots = 64;
    int busy_[kSlots] = {};
    plat::HeadlessGraphics inner_;
};

// Installs a back-end for its lifetime (the headless default after).
class Installed {
public:
    explicit Installed(plat::GraphicsBackend* backend) { plat::SetGraphicsBackend(backend); }
    ~Installed() { plat::SetGraphicsBackend(nullptr); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
};

}  // namespace testutil
