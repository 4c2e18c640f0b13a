#include "engine/states.h"

#include <cstring>

#include "engine/device.h"
#include "engine/internal.h"

bool SortedPassFlag = false;

namespace {

struct StateCache {
    uint32_t wanted[RENDER_STATE_COUNT];
    uint32_t onDevice[RENDER_STATE_COUNT];
    bool known[RENDER_STATE_COUNT];   // onDevice holds what the device has
    bool touched[RENDER_STATE_COUNT]; // set at least once
    uint32_t samplerWanted[SAMPLER_STAGES][SAMPLER_STATE_COUNT];
    uint32_t samplerOnDevice[SAMPLER_STAGES][SAMPLER_STATE_COUNT];
    bool samplerKnown[SAMPLER_STAGES][SAMPLER_STATE_COUNT];
    bool samplerTouched[SAMPLER_STAGES][SAMPLER_STATE_COUNT];
    bool filterReapply;
    bool filterChanged;
    int anisotropy;
    float mipBias[4];
};

StateCache g_states = {};

}  // namespace

uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

bool SetRenderState(int state, uint32_t value) {
    if (state < 0 || state >= RENDER_STATE_COUNT) return false;
    g_states.wanted[state] = value;
    g_states.touched[state] = true;
    return true;
}

bool SetSamplerState(int stage, int state, uint32_t value) {
    if (stage < 0 || stage >= SAMPLER_STAGES || state < 0 || state >= SAMPLER_STATE_COUNT) return false;
    g_states.samplerWanted[stage][state] = value;
    g_states.samplerTouched[stage][state] = true;
    return true;
}

uint32_t GetRenderState(int state) {
    return (state >= 0 && state < RENDER_STATE_COUNT) ? g_states.wanted[state] : 0;
}

uint32_t GetSamplerState(int stage, int state) {
    if (stage < 0 || stage >= SAMPLER_STAGES || state < 0 || state >= SAMPLER_STATE_COUNT) return 0;
    return g_states.samplerWanted[stage][state];
}

int ApplyStates() {
    plat::GraphicsBackend* b = engine_detail::Backend();
    if (!b) return 0;
    int written = 0;
    for (int s = 0; s < RENDER_STATE_COUNT; ++s) {
        if (!g_states.touched[s]) continue;
        if (g_states.known[s] && g_states.onDevice[s] == g_states.wanted[s]) continue;
        b->SetRenderState(s, g_states.wanted[s]);
        g_states.onDevice[s] = g_states.wanted[s];
        g_states.known[s] = true;
        engine_detail::CountStateChange();
        ++written;
    }
    for (int t = 0; t < SAMPLER_STAGES; ++t) {
        for (int s = 0; s < SAMPLER_STATE_COUNT; ++s) {
            if (!g_states.samplerTouched[t][s]) continue;
            if (g_states.samplerKnown[t][s] && g_states.samplerOnDevice[t][s] == g_states.samplerWanted[t][s])
                continue;
            b->SetSamplerState(t, s, g_states.samplerWanted[t][s]);
            g_states.samplerOnDevice[t][s] = g_states.samplerWanted[t][s];
            g_states.samplerKnown[t][s] = true;
            engine_detail::CountStateChange();
            ++written;
        }
    }
    return written;
}

void ResetRenderStateCache() {
    std::memset(g_states.known, 0, sizeof(g_states.known));
    std::memset(g_states.samplerKnown, 0, sizeof(g_states.samplerKnown));
}

void ReapplyRenderStates() {
    ResetRenderStateCache();
    ApplyStates();
    g_states.filterReapply = true;
}

bool FilterReapplyPending() { return g_states.filterReapply; }

namespace engine_detail {
// A new device holds none of the states, nor the texture filter.
void ResetStateCacheForDevice() {
    ResetRenderStateCache();
    g_states.filterReapply = true;
}
void ReapplyStatesToDevice() { ReapplyRenderStates(); }
}  // namespace engine_detail

void SetFog(uint32_t colour, float start, float end) {
    SetRenderState(RS_FOGCOLOR, colour);
    SetRenderState(RS_FOGTABLEMODE, 3);  // linear
    SetRenderState(RS_FOGSTART, FloatBits(start));
    SetRenderState(RS_FOGEND, FloatBits(end));
}

void SetFogEnabled(bool on) { SetRenderState(RS_FOGENABLE, on ? 1 : 0); }

void SetTextureFilter(int anisotropy, const float mipBias[4]) {
    if (anisotropy < 1) anisotropy = 1;
    g_states.anisotropy = anisotropy;
    for (int i = 0; i < 4; ++i) g_states.mipBias[i] = mipBias ? mipBias[i] : 0.0f;
    g_states.filterChanged = true;
}

bool ApplyTextureFilter() {
    if (!g_states.filterChanged && !g_states.filterReapply) return false;
    g_states.filterChanged = false;
    g_states.filterReapply = false;
    int anisotropy = g_states.anisotropy < 1 ? 1 : g_states.anisotropy;
    DeviceCaps caps;
    if (GetDeviceCaps(&caps) && caps.maxAnisotropy > 0 && anisotropy > caps.maxAnisotropy)
        anisotropy = caps.maxAnisotropy;
    for (int t = 0; t < SAMPLER_STAGES; ++t) {
        // Filter kinds: 2 linear, 3 anisotropic.
        uint32_t minFilter = anisotropy > 1 ? 3 : 2;
        SetSamplerState(t, SS_MINFILTER, minFilter);
        SetSamplerState(t, SS_MAGFILTER, 2);
        SetSamplerState(t, SS_MIPFILTER, 2);
        SetSamplerState(t, SS_MAXANISOTROPY, static_cast<uint32_t>(anisotropy));
        SetSamplerState(t, SS_MIPMAPLODBIAS, FloatBits(g_states.mipBias[t < 4 ? t : 3]));
    }
    return true;
}

int WaitDeviceAndApplyFilter() {
    if (!DeviceUsable()) {
        ResetRenderStateCache();
        return 1;
    }
    ApplyTextureFilter();
    return 0;
}
