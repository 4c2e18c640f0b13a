#include "support/frametext.h"

#include <cmath>
#include <cstdio>

#include "base/colour.h"
#include "base/options.h"
#include "base/text.h"
#include "engine/batch.h"
#include "engine/device.h"
#include "engine/mesh.h"
#include "engine/texture.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/input_method.h"
#include "platform/window_events.h"
#include "shell/charset.h"
#include "shell/dialogs.h"
#include "shell/display.h"
#include "shell/framesync.h"
#include "shell/glyphcache.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/messages.h"
#include "shell/osk.h"
#include "shell/process.h"
#include "shell/raster.h"
#include "shell/rows.h"
#include "shell/textentry.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "support/testutil.h"

namespace testutil {

namespace {

FrameText* g_capture = nullptr;

}  // namespace

std::vector<TextRun> DecodeTextQuads(const TextQuad* quads, int count, int codePage) {
    std::vector<TextRun> runs;
    const CodePageTable* cp = CodePageAt(codePage);
    auto byteFor = [cp](int glyph, int accent) -> int {
        if (!cp) return -1;
        for (int b = 255; b >= 32; --b) {
            const CodePageEntry& e = cp->Entry(static_cast<uint8_t>(b));
            if (!(e.flags & (CP_LEAD_EXTRA | CP_LEAD_EMPTY)) && e.glyph == glyph && e.accent == accent) return b;
        }
        return -1;
    };
    const TextQuad* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        const TextQuad& q = quads[i];
        if (q.page < FONT_PAGES && previous && previous->page < FONT_PAGES && !runs.empty() &&
            std::fabs(q.left - previous->left) < 1e-6f && q.glyph >= 96) {
            const int b = byteFor(previous->glyph, q.glyph);
            if (b >= 0) runs.back().text.back() = static_cast<char>(b);
            continue;  // an accent over the glyph before it
        }
        const bool sameLine = previous && std::fabs(q.bottom - previous->bottom) < 1e-4f;
        const float gap = previous ? q.left - previous->right : 0.0f;
        const bool join = previous && sameLine && q.page == previous->page && q.topColour == previous->topColour &&
                          gap >= -1e-5f && gap <= (q.bottom - q.top);
        if (!join)
            runs.push_back(TextRun{"", q.left, q.top, q.bottom, q.right, q.page, q.topColour});
        else if (gap > 1e-5f)
            runs.back().text += ' ';
        if (q.page < FONT_PAGES) {
            const int b = byteFor(q.glyph, 0);
            if (b >= 0)
                runs.back().text += static_cast<char>(b);
            else
                runs.back().text += "{" + std::to_string(q.glyph) + "}";
        } else {
            char u[16];
            const uint16_t unicode = q.extraPage < CharacterSet.extraPages.size() && q.trail < EXTRA_PAGE_ENTRIES
                                         ? CharacterSet.extraPages[q.extraPage].entries[q.trail].unicode
                                         : 0;
            std::snprintf(u, sizeof u, "[U+%04X]", unicode);
            runs.back().text += u;
        }
        runs.back().right = q.right;
        previous = &q;
    }
    return runs;
}

std::vector<TextRun> DecodeBatch(const TextBatch& batch, int first, int codePage) {
    if (first >= batch.count) return {};
    return DecodeTextQuads(batch.quads + first, batch.count - first, codePage);
}

// ---- Frame capture ----

FrameText::FrameText() {
    g_capture = this;
    TextFlushObserver = Watch;
}

FrameText::~FrameText() {
    if (g_capture == this) {
        g_capture = nullptr;
        TextFlushObserver = nullptr;
    }
}

void FrameText::Watch(const TextQuad* quads, int count) {
    if (g_capture) g_capture->quads_.insert(g_capture->quads_.end(), quads, quads + count);
}

void FrameText::Clear() { quads_.clear(); }

std::vector<TextRun> FrameText::Runs(int codePage) const {
    return DecodeTextQuads(quads_.data(), static_cast<int>(quads_.size()), codePage);
}

const TextRun* FrameText::Find(const std::string& text, int codePage) const {
    runs_ = Runs(codePage);
    for (const TextRun& r : runs_)
        if (r.text.find(text) != std::string::npos) return &r;
    return nullptr;
}

std::string FrameText::All(int codePage) const {
    std::string all;
    for (const TextRun& r : Runs(codePage)) all += r.text + "\n";
    return all;
}

// ---- Buttons ----

std::string ButtonText(const UiButton& button) {
    char caption[256];
    ButtonCaption(button, caption, sizeof caption);
    return caption;
}

namespace {

template <class Match>
UiButton* FindLast(Match match, int kind) {
    for (int i = FrameButtonCount() - 1; i >= 0; --i) {
        UiButton* b = FrameButton(i);
        if ((kind < 0 || b->kind == kind) && match(ButtonText(*b))) return b;
    }
    return nullptr;
}

void Pump() {
    PumpWindowMessages();
    UpdateMouseTracking();
}

int64_t Position(int x, int y) { return static_cast<int64_t>(x & 0xFFFF) | static_cast<int64_t>(y & 0xFFFF) << 16; }

void Move(int x, int y, int buttons) { plat::PostWindowEvent(plat::WM_MOUSEMOVE_MSG, buttons, Position(x, y)); }

}  // namespace

UiButton* FindButton(const std::string& text, int kind) {
    return FindLast([&](const std::string& caption) { return caption == text; }, kind);
}

UiButton* FindButtonContaining(const std::string& text, int kind) {
    return FindLast([&](const std::string& caption) { return caption.find(text) != std::string::npos; }, kind);
}

std::string AllButtons() {
    std::string all;
    for (int i = 0; i < FrameButtonCount(); ++i) {
        const UiButton* b = FrameButton(i);
        char line[320];
        std::snprintf(line, sizeof line, "%d: kind %d [%.3f %.3f %.3f %.3f] \"%s\"%s\n", i, b->kind, b->left, b->top,
                      b->right, b->bottom, ButtonText(*b).c_str(), b->owner ? "" : " (label)");
        all += line;
    }
    return all;
}

int PixelX(float x) { return static_cast<int>(std::lround((x + 1.0f) * 0.5f * static_cast<float>(ClientWidth))); }
int PixelY(float y) { return static_cast<int>(std::lround((y + 1.0f) * 0.5f * static_cast<float>(ClientHeight))); }

void PostClick(float x, float y, int button) {
    const int px = PixelX(x), py = PixelY(y);
    Move(px, py, 0);
    plat::PostWindowEvent(button == 2 ? plat::WM_RBUTTONDOWN_MSG : plat::WM_LBUTTONDOWN_MSG, 0, Position(px, py));
    plat::PostWindowEvent(button == 2 ? plat::WM_RBUTTONUP_MSG : plat::WM_LBUTTONUP_MSG, 0, Position(px, py));
}

void Click(float x, float y, int button) {
    PostClick(x, y, button);
    Pump();
}

void Click(const UiButton* button, int mouseButton) {
    if (!button) return;
    Click((button->left + button->right) * 0.5f, (button->top + button->bottom) * 0.5f, mouseButton);
}

bool ClickButton(const std::string& text, int mouseButton) {
    UiButton* b = FindButton(text);
    if (!b) return false;
    Click(b, mouseButton);
    return true;
}

void Drag(float fromX, float fromY, float toX, float toY, int steps) {
    const int x0 = PixelX(fromX), y0 = PixelY(fromY), x1 = PixelX(toX), y1 = PixelY(toY);
    Move(x0, y0, 0);
    plat::PostWindowEvent(plat::WM_LBUTTONDOWN_MSG, 0, Position(x0, y0));
    Pump();
    for (int i = 1; i <= steps; ++i) {
        Move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, 1);
        Pump();
    }
    plat::PostWindowEvent(plat::WM_LBUTTONUP_MSG, 0, Position(x1, y1));
    Move(x1, y1, 0);
    Pump();
}

void PressKey(int virtualKey) {
    plat::PostWindowEvent(plat::WM_KEYDOWN_MSG, virtualKey);
    plat::PostWindowEvent(plat::WM_KEYUP_MSG, virtualKey);
    Pump();
}

void TypeChars(const std::string& text) {
    for (unsigned char c : text) plat::PostWindowEvent(plat::WM_CHAR_MSG, c);
    Pump();
}

// ---- The headless interface ----

namespace {

void AdvanceClock(uint32_t ms) { plat::AdvanceTestClock(ms); }

void PutInterfaceBack() {
    BeginFrame2D();
    ResetButtonList();
    DialogLayer = 0;
    DialogOpen = 0;
    ResetOnScreenKeyboard();
    ResetInputMethodState();
    plat::ResetInputMethod();
    ResetDisplayState();
    ReleaseMenuBackground();
    SetDefaultInterfaceColours();
    UpdateInterfaceColourWords();
    SelectRowLayout(0);
    InterfaceCodePage = 0;
    TypingCodePage = 0;
    KeyboardLayoutId = LAYOUT_US;
}

}  // namespace

HeadlessInterface::HeadlessInterface() {
    plat::SetTestClock(true, 10000);
    SetLoopSleepFunction(AdvanceClock);
    ResetMainLoop();
    ResetScreenProcesses();
    ResetMessageLists();
    ClearShownMessages();
    ResetWindowInput();
    Options = OptionValues{};
    GraphicsEnabled = 1;
    DedicatedMode = 0;
    PutInterfaceBack();
    ReleaseGraphics();
    plat::DefaultHeadlessGraphics().FailPresents(0);
    plat::DefaultHeadlessGraphics().FailCreate(false);
    RequestedDisplay = RequestedDisplayRecord{0, 0, true, 0, false};
    Options.startWindowed = 1;
    CreateMainWindow(0);
    if (VKRE::PreInit(2, 0) != VKRE_OK || !InitGraphics()) return;
    ResetCharacterSet();
    const std::string charset = std::string(DataRoot()) + "/" + CHARSET_FILE;
    if (!LoadCharacterSetFile(charset.c_str())) return;
    CreateTextBatches();
    if (BuildFontPages() < 1) return;
    StartProgramClocks();
    ready_ = true;
}

HeadlessInterface::~HeadlessInterface() {
    PutInterfaceBack();
    ReleasePanelTextures();
    ShutdownText();
    ClearInterfaceList();
    DeleteAllMeshes();
    ClearTextureCache();
    ReleaseGraphics();
    DestroyMainWindow();
    ResetWindowInput();
    ResetScreenProcesses();
    ResetMessageLists();
    Options = OptionValues{};
    SetLoopSleepFunction(nullptr);
    plat::SetTestClock(false);
}

void HeadlessInterface::Frame(int turns) {
    for (int i = 0; i < turns; ++i) MainLoopTurn();
}

}  // namespace testutil
