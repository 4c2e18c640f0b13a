#include "engine/states.h"

#include <cstring>

#include "base/options.h"
#include "engine/device.h"
#include "engine/internal.h"

bool SortedPassFlag = false;
bool VrSamplerTable = false;

namespace {

struct StateCache {
    uint32_t wanted[RENDER_STATE_COUNT];
    uint32_t onDevice[RENDER_STATE_COUNT];
    bool known[RENDER_STATE_COUNT];    // onDevice holds what the device has
    bool touched[RENDER_STATE_COUNT];  // set at least once
    uint32_t samplerWanted[SAMPLER_STAGES][SAMPLER_STATE_COUNT];
    uint32_t samplerOnDevice[SAMPLER_STAGES][SAMPLER_STATE_COUNT];
    bool samplerKnown[SAMPLER_STAGES][SAMPLER_STATE_COUNT];
    bool samplerTouched[SAMPLER_STAGES][SAMPLER_STATE_COUNT];
    bool filterReapply;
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

void ApplyTextureFilter() {
    // Filter kinds: 1 point, 2 linear, 3 anisotropic.
    uint32_t minFilter = 2, mipFilter = 1, anisotropy = 1;
    if (g_states.filterReapply) {
        g_states.filterReapply = false;
    } else if (Options.filterAf == 1) {
        mipFilter = 2;
    } else if (Options.filterAf >= 2) {
        minFilter = 3;
        mipFilter = 2;
        anisotropy = static_cast<uint32_t>(Options.filterAf);
        GraphicsDeviceCaps caps;
        if (GetDeviceCaps(&caps) && caps.maxAnisotropy > 0 && anisotropy > uint32_t(caps.maxAnisotropy))
            anisotropy = static_cast<uint32_t>(caps.maxAnisotropy);
    }
    SetSamplerState(0, SS_MINFILTER, minFilter);
    SetSamplerState(0, SS_MIPFILTER, mipFilter);
    SetSamplerState(0, SS_MAXANISOTROPY, anisotropy);
    const float* bias = VrSamplerTable ? Options.mipBiasRift : Options.mipBiasNorm;
    for (int t = 0; t < 4; ++t) SetSamplerState(t, SS_MIPMAPLODBIAS, FloatBits(bias[t]));
    ApplyStates();
}

int WaitDeviceAndApplyFilter() {
    if (!DeviceUsable()) return 1;
    ResetRenderStateCache();
    ApplyTextureFilter();
    return 0;
}
