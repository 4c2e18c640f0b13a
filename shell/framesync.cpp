#include "shell/framesync.h"

#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "base/view.h"
#include "platform/clock.h"
#include "race/gameview.h"
#include "shell/buttons.h"
#include "shell/mainloop.h"
#include "shell/process.h"
#include "shell/services.h"
#include "shell/textdraw.h"
#include "shell/uicolours.h"

bool FrameBegun = false;
bool GpuWaitDone = false;
bool FrameQueryWanted = true;
bool UseGaragePicture = false;
int32_t FrameGraphMode = 0;

namespace {

constexpr int kMaxPolls = 100;
constexpr float kMsWidth = 0.004f;  // bar width per millisecond
constexpr int kMaxBarMs = 20;

TextureHandle* g_background = nullptr;
char g_loadedName[64] = "";

// Clears the frame to the colour (red, green and blue packed for the back
// buffer) with its depth.
void ClearTo(const Colour& c) { ClearTarget(PixelPacker(c.r, c.g, c.b), 3); }

void BeginDrawing() {
    if (FrameBegun) return;
    EndFrameSync();
    if (WaitDeviceAndApplyFilter()) NoDraw = 1;
}

void Bar(float left, float top, float ms, uint32_t colour) {
    if (ms <= 0.0f) return;
    AddValueButton(nullptr, left, top, left + ms * kMsWidth, top + 0.005f, static_cast<intptr_t>(colour), nullptr, 0, 0,
                   BUTTON_KIND_COLOUR_BAR, nullptr, nullptr);
}

}  // namespace

void WaitForFrameQuery() {
    GpuWaitDone = true;
    int buffered = Options.bufferedFrames;
    buffered = buffered < 0 ? 0 : buffered > 2 ? 2 : buffered;
    const int slot = (FrameQueryIndex() - buffered + 3) % 4;
    if (!EventQueryExists(slot)) return;
    const uint32_t start = plat::TimeMs();
    for (int poll = 0; poll < kMaxPolls && !EventQueryDone(slot); ++poll) LoopSleep(1);
    const uint32_t spent = plat::TimeMs() - start;
    FrameTiming.gpuWaitMs = static_cast<uint8_t>(spent > 255 ? 255 : spent);
}

void EndFrameSync() {
    FrameBegun = true;
    if (!GpuWaitDone && FrameQueryWanted) WaitForFrameQuery();
}

void PrepareMenuFrame() {
    if (FrameBegun) return;
    const uint32_t mode = TopScreenMode();
    if (mode != 0 && mode != 1 && mode != 3) return;
    EndFrameSync();
    if (WaitDeviceAndApplyFilter()) NoDraw = 1;
    if (NoDraw) return;
    if (mode == 3 && CurrentCamera)
        ClearTo(CurrentCamera->clearColour);
    else
        ClearFrameTarget();  // opaque black
}

void DrawMenuBackground() {
    if (CarSelectionGridShown()) return;
    const char* wanted = UseGaragePicture ? "garage" : BackgroundPictureName();
    if (!wanted || !wanted[0]) {
        ReleaseMenuBackground();
        return;
    }
    if (!UseGaragePicture && (CurrentGameMode() == 2 || CurrentGameMode() == 3)) return;
    if (CloseAllScreens) return;
    if (std::strcmp(wanted, g_loadedName) != 0) {
        ReleaseMenuBackground();
        g_background = LoadPicture(wanted);
        SafeCopy(g_loadedName, wanted, sizeof g_loadedName);
    }
    if (!g_background) return;
    BeginDrawing();
    if (NoDraw) return;
    const float edge = 1.0f / 2048.0f;
    float v0 = 0.5f - InterfaceAspectInv * 0.5f, v1 = (InterfaceAspectInv + 1.0f) * 0.5f;
    if (v0 < edge) v0 = edge;
    if (v1 > 1.0f - edge) v1 = 1.0f - edge;
    if (!TextBeginGroup(g_background)) return;
    const int a = TextAddVertex(-1.0f, -1.0f, edge, v0, 0xFFFFFFFFu);
    const int b = TextAddVertex(1.0f, -1.0f, 1.0f - edge, v0, 0xFFFFFFFFu);
    const int c = TextAddVertex(1.0f, 1.0f, 1.0f - edge, v1, 0xFFFFFFFFu);
    const int d = TextAddVertex(-1.0f, 1.0f, edge, v1, 0xFFFFFFFFu);
    TextAddQuad(a, b, c, d);
    TextEndGroup();
    // Under the interface the screens drew this frame.
    TextGroupToBack();
}

const char* LoadedBackgroundName() { return g_loadedName; }

void ReleaseMenuBackground() {
    if (g_background) ReleaseTextureHandle(&g_background);
    g_background = nullptr;
    g_loadedName[0] = 0;
}

void SetFrameGraphMode(ScreenProcess*, int, intptr_t mode) { FrameGraphMode = static_cast<int32_t>(mode); }

float FrameGraphScale(int n) { return n > 38 ? 38.0f / static_cast<float>(n) : 1.0f; }

void DrawFrameTimeGraph(ScreenProcess* owner) {
    InterfaceColoursRecord& C = InterfaceColours;
    AddNumberButton(nullptr, 0.2f, -0.75f, 0.35f, -0.70f, AverageFrameRate, "%.1f fps", 0.0f, 0,
                    BUTTON_KIND_NUMBER_RIGHT, &C.textUnselected, nullptr);
    AddValueButton(owner, 0.35f, -0.75f, 0.4f, -0.70f, 0, "-", 0, 0, BUTTON_KIND_PLAIN, &C.textUnselected,
                   SetFrameGraphMode);
    AddValueButton(owner, 0.4f, -0.75f, 0.45f, -0.70f, 1, "+", 0, 0, BUTTON_KIND_PLAIN, &C.textUnselected,
                   SetFrameGraphMode);
    AddValueButton(owner, 0.45f, -0.75f, 0.5f, -0.70f, 2, "\x95", 0, 0, BUTTON_KIND_PLAIN, &C.textUnselected,
                   SetFrameGraphMode);
    if (FrameGraphMode == 0) return;
    static const char* const kLabels[3] = {"Sleep", "Phys", "Wait"};
    const float panelTop = -0.65f;
    for (int i = 0; i < 3; ++i) {
        const float x = 0.2f + 0.1f * static_cast<float>(i);
        AddValueButton(nullptr, x, -0.70f, x + 0.1f, panelTop, 0, kLabels[i], 0, 0, BUTTON_KIND_LABEL, &C.textUnselected,
                       nullptr);
        AddValueButton(nullptr, x, panelTop, x + 0.1f, panelTop + 0.32f, static_cast<intptr_t>(0xFF000000u), nullptr, 0,
                       0, BUTTON_KIND_COLOUR_BAR, nullptr, nullptr);
    }
    const uint32_t colours[3] = {ColourArgb(InterfacePalette[12]), ColourArgb(InterfacePalette[13]),
                                 ColourArgb(InterfacePalette[11])};
    for (int i = 0; i < FRAME_TIMING_HISTORY; ++i) {
        const FrameTimingEntry& e = FrameTimingHistory[i];
        const float top = panelTop + 0.01f + 0.005f * static_cast<float>(i);
        auto capped = [](int ms) { return static_cast<float>(ms > kMaxBarMs ? kMaxBarMs : ms); };
        Bar(0.21f, top, capped(e.sleepMs), colours[0]);
        Bar(0.31f, top, capped(e.physicsMs), colours[1]);
        const int wait = e.gpuWaitMs > kMaxBarMs ? kMaxBarMs : e.gpuWaitMs;
        const int present = e.presentMs > kMaxBarMs - wait ? kMaxBarMs - wait : e.presentMs;
        Bar(0.41f, top, static_cast<float>(wait), colours[2]);
        Bar(0.41f + kMsWidth * static_cast<float>(wait), top, static_cast<float>(present), colours[2]);
    }
}
