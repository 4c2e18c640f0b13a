#pragma once
// The render-state and sampler-state caches, fog and the texture filter.
//
// A state change is deferred: SetRenderState and SetSamplerState record the
// wanted value, and ApplyStates (run before every draw) writes to the device
// only the states whose wanted value differs from what the device holds. The
// state numbers are the device's own (22 is the cull mode).
#include <cstdint>

constexpr int RENDER_STATE_COUNT = 256;
constexpr int SAMPLER_STAGES = 8;
constexpr int SAMPLER_STATE_COUNT = 16;

// Render states the engine and its callers use.
enum : int {
    RS_ZENABLE = 7,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,  // 1 none, 2 clockwise, 3 counter-clockwise
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    RS_FOGCOLOR = 34,
    RS_FOGTABLEMODE = 35,
    RS_FOGSTART = 36,  // float bits
    RS_FOGEND = 37,    // float bits
};

// Sampler states.
enum : int {
    SS_ADDRESSU = 1,
    SS_ADDRESSV = 2,
    SS_MAGFILTER = 5,
    SS_MINFILTER = 6,
    SS_MIPFILTER = 7,
    SS_MIPMAPLODBIAS = 8,  // float bits
    SS_MAXANISOTROPY = 10,
};

// Deferred changes; false (nothing recorded) when the state or stage is out
// of range.
bool SetRenderState(int state, uint32_t value);
bool SetSamplerState(int stage, int state, uint32_t value);
// The wanted value of a state (0 for one out of range).
uint32_t GetRenderState(int state);
uint32_t GetSamplerState(int stage, int state);
// Writes the changed states to the device; result the number written.
int ApplyStates();
// Forgets what the device holds, so that every state is written at its next
// change (used when the device may have been changed behind the cache).
void ResetRenderStateCache();
// After a device reset: writes every cached state back to the device and
// sets the one-shot flag that ApplyTextureFilter reads and clears.
void ReapplyRenderStates();
bool FilterReapplyPending();

// Linear fog between the two distances in the colour (ARGB); the fog state
// is switched on and off separately.
void SetFog(uint32_t colour, float start, float end);
void SetFogEnabled(bool on);

// The texture filter follows "Filter AF " (0 point mips, 1 linear mips, 2 or
// more anisotropic with that many samples at most) and the four mip bias
// values (stages 0 to 3) of the set in use: "MIP_BIAS_RIFT " while
// VrSamplerTable is set (the headset view), else "MIP_BIAS_NORM ".
extern bool VrSamplerTable;
// Sets stage 0's minification, mip filter and largest anisotropy by the
// option and the mip biases, then applies the states. The first call
// after ReapplyRenderStates (or a new device) clears the one-shot flag and
// sets linear, point and 1 instead; later calls follow the value again.
void ApplyTextureFilter();

// Device readiness before a frame is drawn: 1 when the device cannot be
// used now (nothing is drawn this frame); otherwise the state cache is reset,
// the texture filter applied, and 0.
int WaitDeviceAndApplyFilter();

// Set while the world draws its sorted part; see BindTexture (texture.h).
extern bool SortedPassFlag;

// Float values travel in state words as their bits.
uint32_t FloatBits(float value);
