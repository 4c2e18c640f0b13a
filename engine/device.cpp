#include "engine/device.h"

#include <cstdio>
#include <cstring>

#include "base/debuglog.h"
#include "engine/internal.h"
#include "platform/clock.h"

AdapterTableRecord AdapterTable = {};
RequestedDisplayRecord RequestedDisplay = {0, 0, true, 0, false};

float LodDistanceScale = 1.0f;
int PrelitColourSet = 0;
uint32_t EnvironmentTextureFactor = 0xFFFFFFFFu;
int PixelShaderOverride = 0;
RendererLightConstantsRecord RendererLightConstants = {{1.0f, 1.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}};

namespace {

constexpr uint32_t kDepthFormats[DEPTH_CHOICES] = {plat::GFX_FORMAT_D15S1, plat::GFX_FORMAT_D16,
                                                   plat::GFX_FORMAT_D24X8, plat::GFX_FORMAT_D32};

struct DeviceState {
    plat::GraphicsBackend* backend;  // set while the device is up
    bool preInitDone;
    bool sceneOpen;
    bool d3dxLoaded;
    plat::GfxCaps caps;
    uint32_t queries[EVENT_QUERY_COUNT];
    int frameQuery;  // the slot IssueFrameQuery issues next
    int compiledShaders;
    ResetHook releaseHooks[MAX_RESET_HOOKS];
    ResetHook restoreHooks[MAX_RESET_HOOKS];
    int hookCount;
};

DeviceState g_dev = {};
FrameStats g_frame = {};
FrameStats g_lastFrame = {};

bool Is16Bit(uint32_t format) {
    return format == plat::GFX_FORMAT_R5G6B5 || format == plat::GFX_FORMAT_X1R5G5B5 ||
           format == plat::GFX_FORMAT_A4R4G4B4;
}

void ChoosePixelPacker(uint32_t format) {
    if (format == plat::GFX_FORMAT_R5G6B5)
        PixelPacker = PackRgb565;
    else if (format == plat::GFX_FORMAT_X1R5G5B5)
        PixelPacker = PackRgb555;
    else
        PixelPacker = PackRgb888;
}

plat::GfxDeviceParams CurrentParams(void* window) {
    plat::GfxDeviceParams p = {};
    p.adapter = AdapterTable.selectedAdapter;
    p.window = window;
    p.width = AdapterTable.width;
    p.height = AdapterTable.height;
    p.backBufferFormat = AdapterTable.backBufferFormat;
    p.depthFormat = kDepthFormats[AdapterTable.depthChoice];
    p.windowed = AdapterTable.windowed;
    p.multisample = AdapterTable.multisample;
    p.vsync = AdapterTable.vsync;
    return p;
}

// Fills the display part of the table from a mode index (or -1 for the
// requested size in the desktop format). False when the index is out of
// range.
bool ResolveMode(int modeIndex, int width, int height, bool windowed, int multisample, bool vsync) {
    const AdapterRecord& a = AdapterTable.adapters[AdapterTable.selectedAdapter];
    if (modeIndex < -1 || modeIndex >= a.modeCount) return false;
    uint32_t format;
    if (modeIndex >= 0) {
        width = a.modes[modeIndex].width;
        height = a.modes[modeIndex].height;
        format = a.modes[modeIndex].formatCode;
    } else {
        if (width <= 0 || height <= 0) {
            width = a.desktopWidth;
            height = a.desktopHeight;
        }
        format = a.desktopFormat;
    }
    AdapterTable.backBufferFormatChanged = format != AdapterTable.backBufferFormat;
    AdapterTable.backBufferFormat = format;
    AdapterTable.width = width;
    AdapterTable.height = height;
    AdapterTable.windowed = windowed;
    plat::GraphicsBackend* b = plat::GetGraphicsBackend();
    if (multisample != 0 && !b->MultiSampleUsable(AdapterTable.selectedAdapter, multisample)) {
        LogF("Multisampling x%d not available", multisample);
        multisample = 0;
    }
    AdapterTable.multisample = multisample;
    AdapterTable.vsync = vsync;
    return true;
}

void ReleaseDeviceObjects() {
    ReleaseEventQueries();
    ReleaseShaders();
    engine_detail::ReleaseShadowObjects();
    engine_detail::ReleaseMeshObjects();
    engine_detail::ReleaseTextureObjects();
    engine_detail::ResetTargetStack();
    engine_detail::ResetBatches();
}

void RestoreDeviceObjects() {
    engine_detail::RestoreTextureObjects();
    engine_detail::RestoreMeshObjects();
    engine_detail::ResetStateCacheForDevice();
    engine_detail::BackBufferChanged(AdapterTable.width, AdapterTable.height);
}

}  // namespace

namespace engine_detail {
plat::GraphicsBackend* Backend() { return g_dev.backend; }
void CountStateChange() { ++g_frame.stateChanges; }
}  // namespace engine_detail

int EnumerateDisplayModes() {
    plat::GraphicsBackend* b = plat::GetGraphicsBackend();
    AdapterTable.adapterCount = 0;
    if (!b) return 0;
    int n = b->AdapterCount();
    if (n > MAX_ADAPTERS) n = MAX_ADAPTERS;
    for (int i = 0; i < n; ++i) {
        plat::GfxAdapterInfo info;
        if (!b->GetAdapter(i, &info)) break;
        AdapterRecord& a = AdapterTable.adapters[AdapterTable.adapterCount++];
        std::memset(&a, 0, sizeof(a));
        std::memcpy(a.name, info.name, sizeof(a.name));
        a.name[sizeof(a.name) - 1] = 0;
        a.desktopWidth = info.desktop.width;
        a.desktopHeight = info.desktop.height;
        a.desktopRefresh = info.desktop.refresh;
        a.desktopFormat = info.desktop.format;
        a.notPrimary = info.notPrimary;
        int count = info.modeCount;
        if (count < 0) count = 0;
        if (count > MAX_DISPLAY_MODES) count = MAX_DISPLAY_MODES;
        for (int m = 0; m < count; ++m) {
            const plat::GfxMode& src = info.modes[m];
            DisplayMode& d = a.modes[m];
            d.width = src.width;
            d.height = src.height;
            d.formatCode = src.format;
            d.is16Bit = Is16Bit(src.format) ? 1 : 0;
            d.refresh = src.refresh > 255 ? 255 : static_cast<uint8_t>(src.refresh);
        }
        a.modeCount = count;
    }
    if (AdapterTable.selectedAdapter >= AdapterTable.adapterCount) AdapterTable.selectedAdapter = 0;
    return AdapterTable.adapterCount;
}

int SelectAdapter(int index) {
    if (index < 0 || index >= AdapterTable.adapterCount) return 0;
    AdapterTable.selectedAdapter = index;
    return 1;
}

namespace VKRE {

int PreInit(int depthOption, int adapterOption) {
    plat::GraphicsBackend* b = plat::GetGraphicsBackend();
    if (!b) return VKRE_NO_GRAPHICS;
    if (EnumerateDisplayModes() == 0) return VKRE_NO_ADAPTER;
    if (!SelectAdapter(adapterOption)) AdapterTable.selectedAdapter = 0;
    int usable = 0;
    for (int i = 0; i < DEPTH_CHOICES; ++i) {
        AdapterTable.depthUsable[i] = b->DepthFormatUsable(AdapterTable.selectedAdapter, kDepthFormats[i]);
        if (AdapterTable.depthUsable[i]) ++usable;
    }
    if (usable == 0) return VKRE_NO_DEPTH_FORMAT;
    int want = (depthOption >= 0 && depthOption < DEPTH_CHOICES) ? depthOption : 1;
    int chosen = -1;
    for (int d = 0; d < DEPTH_CHOICES && chosen < 0; ++d) {
        if (want + d < DEPTH_CHOICES && AdapterTable.depthUsable[want + d])
            chosen = want + d;
        else if (want - d >= 0 && AdapterTable.depthUsable[want - d])
            chosen = want - d;
    }
    AdapterTable.depthChoice = chosen;
    g_dev.preInitDone = true;
    return VKRE_OK;
}

int Init(void* window, int modeIndex) {
    if (!g_dev.preInitDone) return VKRE_NOT_PREINIT;
    if (g_dev.backend) return VKRE_ALREADY_UP;
    if (!ResolveMode(modeIndex, RequestedDisplay.width, RequestedDisplay.height, RequestedDisplay.windowed,
                     RequestedDisplay.multisample, RequestedDisplay.vsync))
        return VKRE_BAD_MODE;
    plat::GraphicsBackend* b = plat::GetGraphicsBackend();
    plat::GfxCaps caps = {};
    if (!b->CreateDevice(CurrentParams(window), &caps)) {
        Log("VKRE::Init : could not create the device");
        return VKRE_CREATE_FAILED;
    }
    g_dev.backend = b;
    g_dev.caps = caps;
    g_dev.sceneOpen = false;
    AdapterTable.deviceError = false;
    g_frame = FrameStats{};
    ChoosePixelPacker(AdapterTable.backBufferFormat);
    RestoreDeviceObjects();
    LogF("VKRE::Init : %d x %d%s", AdapterTable.width, AdapterTable.height,
         AdapterTable.windowed ? " windowed" : "");
    return VKRE_OK;
}

bool DeviceUp() { return g_dev.backend != nullptr; }

}  // namespace VKRE

void ReleaseGraphics() {
    if (!g_dev.backend) return;
    if (g_dev.sceneOpen) EndScene();
    ReleaseDeviceObjects();
    g_dev.backend->ReleaseDevice();
    g_dev.backend = nullptr;
}

int SetDisplayMode(int width, int height, int modeIndex, bool windowed, int multisample, bool vsync,
                   int reserved) {
    if (!g_dev.backend) return 0;
    AdapterTableRecord saved = AdapterTable;
    if (!ResolveMode(modeIndex, width, height, windowed, multisample, vsync)) {
        LogF("SetDisplayMode : no display mode %d", modeIndex);
        return 0;
    }
    if (!ResetDevice()) {
        // The old settings stay recorded; the device is left for the loss
        // recovery of the main loop.
        bool error = AdapterTable.deviceError;
        AdapterTable = saved;
        AdapterTable.deviceError = error;
        return 0;
    }
    if (AdapterTable.backBufferFormatChanged) ChoosePixelPacker(AdapterTable.backBufferFormat);
    return 1;
}

int ResetDevice() {
    if (!g_dev.backend) return 0;
    if (g_dev.sceneOpen) EndScene();
    for (int i = 0; i < g_dev.hookCount; ++i)
        if (g_dev.releaseHooks[i]) g_dev.releaseHooks[i]();
    bool hadQueries = g_dev.queries[0] != 0;
    ReleaseEventQueries();
    engine_detail::ReleaseShadowObjects();
    engine_detail::ResetTargetStack();
    engine_detail::ResetBatches();
    engine_detail::ReleaseResetObjects();
    engine_detail::ReleaseDynamicMeshObjects();
    if (!g_dev.backend->ResetDevice(CurrentParams(nullptr))) {
        Log("ResetDevice : reset failed");
        AdapterTable.deviceError = true;
        return 0;
    }
    AdapterTable.deviceError = false;
    engine_detail::RestoreResetObjects();
    engine_detail::RestoreDynamicMeshObjects();
    if (hadQueries) CreateEventQueries();
    engine_detail::BackBufferChanged(AdapterTable.width, AdapterTable.height);
    engine_detail::ReapplyStatesToDevice();
    for (int i = 0; i < g_dev.hookCount; ++i)
        if (g_dev.restoreHooks[i]) g_dev.restoreHooks[i]();
    return 1;
}

bool AddResetHooks(ResetHook release, ResetHook restore) {
    if (g_dev.hookCount >= MAX_RESET_HOOKS) {
        Log("AddResetHooks : no room");
        return false;
    }
    g_dev.releaseHooks[g_dev.hookCount] = release;
    g_dev.restoreHooks[g_dev.hookCount] = restore;
    ++g_dev.hookCount;
    return true;
}

void RunResetHooks(bool restore) {
    for (int i = 0; i < g_dev.hookCount; ++i) {
        ResetHook hook = restore ? g_dev.restoreHooks[i] : g_dev.releaseHooks[i];
        if (hook) hook();
    }
}

void RemoveResetHooks(ResetHook release, ResetHook restore) {
    for (int i = 0; i < g_dev.hookCount; ++i) {
        if (g_dev.releaseHooks[i] == release && g_dev.restoreHooks[i] == restore) {
            for (int j = i + 1; j < g_dev.hookCount; ++j) {
                g_dev.releaseHooks[j - 1] = g_dev.releaseHooks[j];
                g_dev.restoreHooks[j - 1] = g_dev.restoreHooks[j];
            }
            --g_dev.hookCount;
            return;
        }
    }
}

bool BeginScene() {
    if (!g_dev.backend) return false;
    if (g_dev.sceneOpen) return true;
    g_dev.backend->BeginScene();
    g_dev.sceneOpen = true;
    ++g_frame.scenes;
    return true;
}

void EndScene() {
    if (!g_dev.backend || !g_dev.sceneOpen) return;
    g_dev.backend->EndScene();
    g_dev.sceneOpen = false;
}

namespace engine_detail {
// The render-target stack keeps the scene state of each target.
bool SceneOpen() { return g_dev.sceneOpen; }
}  // namespace engine_detail

void ClearTarget(uint32_t colour, int flags) {
    if (!g_dev.backend || (flags & 3) == 0) return;
    g_dev.backend->Clear(colour, flags & 3);
    ++g_frame.clears;
}

bool PresentFrame() {
    if (!g_dev.backend) return false;
    EndScene();
    bool ok = g_dev.backend->Present();
    if (!ok && !AdapterTable.deviceError) {
        AdapterTable.deviceError = true;
        Log("PresentFrame : present failed");
    }
    g_lastFrame = g_frame;
    g_frame = FrameStats{};
    return ok;
}

bool ReadPresentedFrame(int* width, int* height, const uint32_t** pixels) {
    return g_dev.backend && g_dev.backend->ReadFrame(width, height, pixels);
}

void IssueFrameQuery() {
    if (!g_dev.backend) return;
    IssueEventQuery(g_dev.frameQuery);
    g_dev.frameQuery = (g_dev.frameQuery + 1) % EVENT_QUERY_COUNT;
}

int FrameQueryIndex() { return g_dev.frameQuery; }

bool DeviceUsable() {
    return g_dev.backend && !AdapterTable.deviceError && g_dev.backend->TestDevice() == plat::GFX_DEVICE_OK;
}

bool CreateEventQueries() {
    if (!g_dev.backend) return false;
    for (int i = 0; i < EVENT_QUERY_COUNT; ++i) {
        if (g_dev.queries[i]) continue;
        g_dev.queries[i] = g_dev.backend->CreateObject(plat::GFX_QUERY, 0, 0, 0, 0, 0);
        if (!g_dev.queries[i]) {
            Log("CreateEventQueries : could not create a query");
            ReleaseEventQueries();
            return false;
        }
    }
    g_dev.frameQuery = 0;
    return true;
}

void ReleaseEventQueries() {
    for (uint32_t& q : g_dev.queries) {
        if (q && g_dev.backend) g_dev.backend->ReleaseObject(q);
        q = 0;
    }
}

bool IssueEventQuery(int index) {
    if (index < 0 || index >= EVENT_QUERY_COUNT || !g_dev.queries[index] || !g_dev.backend) return false;
    g_dev.backend->IssueQuery(g_dev.queries[index]);
    return true;
}

bool EventQueryDone(int index) {
    if (index < 0 || index >= EVENT_QUERY_COUNT || !g_dev.queries[index] || !g_dev.backend) return true;
    return g_dev.backend->QueryDone(g_dev.queries[index]);
}

bool EventQueryExists(int index) {
    return index >= 0 && index < EVENT_QUERY_COUNT && g_dev.backend && g_dev.queries[index] != 0;
}

int LoadD3DX() {
    g_dev.d3dxLoaded = true;
    return 1;
}

void UnloadD3DX() { g_dev.d3dxLoaded = false; }

bool D3DXLoaded() { return g_dev.d3dxLoaded; }

bool ExtendedDevice() { return g_dev.backend && g_dev.backend->ExtendedDevice(); }

bool GetDeviceCaps(GraphicsDeviceCaps* caps) {
    if (!caps) return false;
    *caps = GraphicsDeviceCaps{};
    if (!g_dev.backend) return false;
    caps->maxTextureWidth = g_dev.caps.maxTextureWidth;
    caps->maxTextureHeight = g_dev.caps.maxTextureHeight;
    caps->canClampTextures = g_dev.caps.addressClamp;
    caps->canBlendSrcDestColour = g_dev.caps.srcBlendDestColour;
    caps->canBlendDestSrcColour = g_dev.caps.destBlendSrcColour;
    caps->maxAnisotropy = g_dev.caps.maxAnisotropy;
    caps->simultaneousTextures = g_dev.caps.simultaneousTextures;
    return true;
}

bool CheckDeviceMultiSampleType(int samples) {
    plat::GraphicsBackend* b = plat::GetGraphicsBackend();
    return b && AdapterTable.adapterCount > 0 && b->MultiSampleUsable(AdapterTable.selectedAdapter, samples);
}

const FrameStats& CurrentFrameStats() { return g_frame; }
const FrameStats& LastFrameStats() { return g_lastFrame; }

void SubmitDraw(const plat::GfxDrawCall& call) {
    if (!g_dev.backend || call.primitiveCount <= 0) return;
    g_dev.backend->Draw(call);
    ++g_frame.drawCalls;
    if (call.kind == plat::GFX_POINTS)
        g_frame.points += call.primitiveCount;
    else
        g_frame.triangles += call.primitiveCount;
}

void MarkShaderCompiled() { ++g_dev.compiledShaders; }
int CompiledShaderCount() { return g_dev.compiledShaders; }
void ReleaseShaders() { g_dev.compiledShaders = 0; }
