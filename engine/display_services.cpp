// The engine services that the shell's display handling uses (declared in
// shell/services.h): the adapter in use, the requested display settings,
// the back buffer in use, the device's state and the recovery check.
#include <cstring>

#include "engine/device.h"
#include "platform/gfx_device.h"
#include "shell/services.h"

bool GetDisplayAdapter(plat::GfxAdapterInfo* out) {
    if (!out || AdapterTable.adapterCount <= 0) return false;
    const AdapterRecord& a = AdapterTable.adapters[AdapterTable.selectedAdapter];
    std::memset(out, 0, sizeof *out);
    std::memcpy(out->name, a.name, sizeof out->name);
    out->desktop.width = static_cast<uint16_t>(a.desktopWidth);
    out->desktop.height = static_cast<uint16_t>(a.desktopHeight);
    out->desktop.refresh = static_cast<uint16_t>(a.desktopRefresh);
    out->desktop.format = a.desktopFormat;
    out->notPrimary = a.notPrimary;
    out->modeCount = a.modeCount;
    for (int i = 0; i < a.modeCount; ++i) {
        const DisplayMode& m = a.modes[i];
        out->modes[i] = plat::GfxMode{m.width, m.height, m.refresh, 0, m.formatCode};
    }
    return true;
}

void SetRequestedDisplay(int width, int height, bool windowed, int multisample, bool vsync) {
    RequestedDisplay = RequestedDisplayRecord{width, height, windowed, multisample, vsync};
}

void GetBackBufferState(int* width, int* height, int* multisample, bool* vsync) {
    if (width) *width = AdapterTable.width;
    if (height) *height = AdapterTable.height;
    if (multisample) *multisample = AdapterTable.multisample;
    if (vsync) *vsync = AdapterTable.vsync;
}

bool TakeBackBufferFormatChange(uint32_t* format) {
    if (!AdapterTable.backBufferFormatChanged) return false;
    AdapterTable.backBufferFormatChanged = false;
    if (format) *format = AdapterTable.backBufferFormat;
    return true;
}

bool DeviceErrorFlag() { return AdapterTable.deviceError; }

int ProbeGraphicsDevice() {
    plat::GraphicsBackend* b = plat::GetGraphicsBackend();
    return b ? b->ProbeDevice() : plat::GFX_PROBE_NOT_AVAILABLE;
}

int CheckDeviceState() {
    plat::GraphicsBackend* b = plat::GetGraphicsBackend();
    return b ? b->TestDevice() : plat::GFX_DEVICE_LOST;
}
