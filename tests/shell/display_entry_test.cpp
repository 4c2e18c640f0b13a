// The entry screen in the real window under a private X server (OpenGL on
// Mesa's software renderer), read back from the screenshot that Ctrl+S
// saves: every button the frame's list reports shows an interface colour
// in its rectangle and glyph pixels where its caption is, before and after
// the device was lost and recovered.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/options.h"
#include "platform/gl_graphics.h"
#include "platform/gfx_device.h"
#include "platform/pictures.h"
#include "remote/dexlink.h"
#include "remote/dexlink_packets.h"
#include "shell/buttons.h"
#include "shell/entryscreen.h"
#include "shell/mainloop.h"
#include "shell/services.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "support/frametext.h"
#include "support/realbackends.h"

namespace {

namespace fs = std::filesystem;

// Panels drawn opaque and captions in colours of their own, so that what a
// rectangle shows is the interface's colour whatever lies under the menu.
constexpr const char* kColours =
    "Button Opacity 1.00\nButton Col 40 90 200\nBig Opacity 1.00\nBig Col 30 140 60\n"
    "Text Selected 250 200 40\nText Unselected 120 220 230\n";

void PushKey(SDL_Keycode key, SDL_Scancode code, bool down) {
    testutil::PushSdlKey(key, code, down, down && key == SDLK_s ? KMOD_LCTRL : 0);
}

// Ctrl+S as the keyboard gives it.
void PressCtrlS() {
    PushKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true);
    PushKey(SDLK_s, SDL_SCANCODE_S, true);
    PushKey(SDLK_s, SDL_SCANCODE_S, false);
    PushKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
}

// A program beside the simulator puts two clickable buttons on the entry
// screen: one on the normal panel, one on the dark one.
void AddProgramButton(uint8_t clickId, uint8_t style, uint8_t l, uint8_t t, uint8_t w, uint8_t h,
                      const char* text) {
    uint8_t p[dl::BUTTON_HEAD + 32] = {};
    const size_t n = std::strlen(text) + 1;
    p[0] = uint8_t(dl::BUTTON_HEAD + n);
    p[1] = dl::DLP_BTN;
    p[2] = 1;
    p[4] = clickId;
    p[5] = dl::INST_LOCAL;
    p[6] = style;
    p[8] = l, p[9] = t, p[10] = w, p[11] = h;
    std::memcpy(p + dl::BUTTON_HEAD, text, n);
    Dexlink::AddButton(p, int(dl::BUTTON_HEAD + n));
}

struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu; }
};

bool Near(uint32_t p, const Colour& c, int tolerance) {
    return std::abs(int((p >> 16) & 0xFF) - c.r) <= tolerance && std::abs(int((p >> 8) & 0xFF) - c.g) <= tolerance &&
           std::abs(int(p & 0xFF) - c.b) <= tolerance;
}

// The panel a button of this kind shows (null: none), as the button list
// draws them: the normal or the dark panel, a corner button opaque in its
// own colour.
const Colour* PanelColour(const UiButton& b) {
    const InterfaceColoursRecord& c = InterfaceColours;
    const bool dark = b.textColour == &c.bigText;
    switch (b.kind) {
        case BUTTON_KIND_PLAIN:
        case BUTTON_KIND_LARGE:
        case BUTTON_KIND_ROW:
        case BUTTON_KIND_MENU: return dark ? &c.bigCol : &c.buttonCol;
        case BUTTON_KIND_DARK: return &c.bigCol;
        case BUTTON_KIND_CORNER: return b.textColour;
        case BUTTON_KIND_PANEL_LEFT:
        case BUTTON_KIND_PANEL_CENTRE:
        case BUTTON_KIND_PANEL_RIGHT: return b.value3 == 0 ? nullptr : b.value3 == 1 ? &c.buttonCol : &c.bigCol;
        default: return nullptr;
    }
}

// Every colour of the interface colours file, and the white and black of
// the captions that have no colour of their own.
bool InterfaceColour(const Colour& ink) {
    const InterfaceColoursRecord& c = InterfaceColours;
    for (const Colour& k : {c.bigCol, c.buttonCol, c.titleGrey, c.bigText, c.textUnselected, c.textSelected,
                            c.textUnavailable, c.textString, c.buttonGreen, c.buttonRed, c.buttonAlt,
                            Colour{255, 255, 255, 0}, Colour{0, 0, 0, 0}})
        if (k.r == ink.r && k.g == ink.g && k.b == ink.b) return true;
    return false;
}

class DisplayEntryScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!real.up()) GTEST_SKIP() << real.why();
        ui = std::make_unique<testutil::HeadlessInterface>();
        ASSERT_TRUE(ui->Ready());
        ASSERT_NE(plat::AsGlGraphics(plat::GetGraphicsBackend()), nullptr) << "the OpenGL device draws";
        FILE* f = std::fopen("interface_cfg.txt", "w");
        ASSERT_NE(f, nullptr);
        std::fputs(kColours, f);
        std::fclose(f);
        LoadInterfaceColours("interface_cfg.txt");
        Options.shotType = 2;  // PNG: the pixels as drawn
        RootProcess = CreateEntryScreen(nullptr);
        AddProgramButton(1, dl::DLB_CLICK | dl::DLB_PLACE1 | 3, 60, 60, 80, 16, "Start the race");
        AddProgramButton(2, dl::DLB_CLICK | dl::DLB_PLACE2 | 3, 60, 90, 80, 16, "Results table");
    }
    void TearDown() override {
        Dexlink::DeleteLocalButtons();
        ui.reset();
        SetDefaultInterfaceColours();
        UpdateInterfaceColourWords();
    }

    // The screenshot Ctrl+S saves at the end of the next frame, read back.
    Picture Screenshot() {
        Picture shot;
        std::error_code ec;
        fs::remove_all("data/shots", ec);
        PressCtrlS();
        ui->Frame();  // the keys arrive after this frame's drawing
        text.Clear();
        ui->Frame();  // drawn, then saved before the present
        std::vector<fs::path> files;
        for (const fs::directory_entry& e : fs::directory_iterator("data/shots", ec)) files.push_back(e.path());
        EXPECT_EQ(files.size(), 1u);
        if (files.size() != 1) return shot;
        const std::string name = files[0].filename().string();
        EXPECT_EQ(name.size(), 16u) << name;
        EXPECT_EQ(name.rfind("vkr_", 0), 0u) << name;
        EXPECT_EQ(name.substr(12), ".png") << name;
        plat::Picture p;
        char error[plat::PICTURE_ERROR_BYTES] = "";
        EXPECT_TRUE(plat::ReadPictureFile(files[0].c_str(), &p, error)) << error;
        shot.w = p.width;
        shot.h = p.height;
        shot.px = std::move(p.pixels);
        EXPECT_EQ(shot.w, ClientWidth);
        EXPECT_EQ(shot.h, ClientHeight);
        return shot;
    }

    // Each clickable button with a caption: a button of a kind with a
    // panel shows the panel's interface colour in its rectangle (away from
    // its rim and its caption); the caption's box holds glyph pixels of the
    // caption's colour, an interface colour.
    void CheckButtons(const Picture& shot) {
        ASSERT_FALSE(shot.px.empty());
        int checked = 0;
        const std::vector<testutil::TextRun> runs = text.Runs();
        for (int i = 0; i < FrameButtonCount(); ++i) {
            const UiButton& b = *FrameButton(i);
            const std::string caption = testutil::ButtonText(b);
            if (!b.owner || caption.empty()) continue;
            SCOPED_TRACE(caption);
            const testutil::TextRun* run = nullptr;
            for (const testutil::TextRun& r : runs)
                if (r.text.find(caption) != std::string::npos && r.x >= b.left - 0.01f && r.right <= b.right + 0.01f &&
                    r.top >= b.top - 0.01f && r.bottom <= b.bottom + 0.01f)
                    run = &r;
            ASSERT_NE(run, nullptr) << text.All();
            const int x0 = testutil::PixelX(b.left), x1 = testutil::PixelX(b.right);
            const int y0 = testutil::PixelY(b.top), y1 = testutil::PixelY(b.bottom);
            const int tx0 = testutil::PixelX(run->x), tx1 = testutil::PixelX(run->right);
            const int ty0 = testutil::PixelY(run->top), ty1 = testutil::PixelY(run->bottom);
            if (const Colour* panel = PanelColour(b)) {
                const int insetX = (x1 - x0) / 10 + 2, insetY = (y1 - y0) / 5 + 2;
                int inPanel = 0, samples = 0;
                for (int y = y0 + insetY; y < y1 - insetY; ++y)
                    for (int x = x0 + insetX; x < x1 - insetX; ++x) {
                        if (x >= tx0 - 2 && x <= tx1 + 2 && y >= ty0 - 2 && y <= ty1 + 2) continue;
                        ++samples;
                        inPanel += Near(shot.At(x, y), *panel, 4);
                    }
                ASSERT_GT(samples, 50);
                EXPECT_GT(inPanel, samples * 9 / 10)
                    << "the panel, centre pixel " << std::hex << shot.At((x0 + x1) / 2, y0 + insetY);
            }
            const Colour ink = {uint8_t(run->colour >> 16), uint8_t(run->colour >> 8), uint8_t(run->colour), 0};
            EXPECT_TRUE(InterfaceColour(ink)) << std::hex << run->colour;
            int glyphs = 0, inside = 0;
            for (int y = ty0; y <= ty1; ++y)
                for (int x = tx0; x <= tx1; ++x, ++inside) glyphs += Near(shot.At(x, y), ink, 40);
            EXPECT_GT(glyphs, 20) << "glyph pixels of " << inside;
            EXPECT_LT(glyphs, inside * 3 / 4) << "glyphs, not a filled box";
            ++checked;
        }
        EXPECT_GE(checked, 2) << testutil::AllButtons();
    }

    testutil::RealBackEnds real;
    std::unique_ptr<testutil::HeadlessInterface> ui;
    testutil::FrameText text;
};

TEST_F(DisplayEntryScreen, ItsButtonsShowTheInterfaceColoursAndItsCaptionsTheirGlyphs) {
    ui->Frame(2);
    EXPECT_TRUE(EntryScreenSeen());
    const Picture shot = Screenshot();
    CheckButtons(shot);
    // The program's captions in the colours of the file: "Text Selected ".
    ASSERT_FALSE(shot.px.empty());
    int selected = 0;
    for (int y = testutil::PixelY(-0.4f); y < testutil::PixelY(-0.24f); ++y)
        for (int x = testutil::PixelX(-0.4f); x < testutil::PixelX(0.4f); ++x)
            selected += Near(shot.At(x, y), Colour{250, 200, 40, 0}, 40);
    EXPECT_GT(selected, 50);
}

TEST_F(DisplayEntryScreen, ALostDeviceIsRecoveredAndTheScreenDrawnAgain) {
    ui->Frame(2);
    plat::GlGraphics* gl = plat::AsGlGraphics(plat::GetGraphicsBackend());
    ASSERT_NE(gl, nullptr);
    plat::GlSimulateDeviceLoss(gl);
    // The failed present starts the recovery, which checks the device at
    // most once a second and then makes the engine again.
    bool lost = false;
    for (int i = 0; i < 400 && !text.Has("Recovered from D3D device error"); ++i) {
        ui->Frame();
        lost = lost || DeviceErrorFlag();
    }
    EXPECT_TRUE(lost) << "the present failed";
    ASSERT_TRUE(text.Has("Recovered from D3D device error")) << text.All();
    EXPECT_FALSE(DeviceErrorFlag());
    ui->Frame(2);
    // The font pages and panels were made again: the screen looks as before.
    CheckButtons(Screenshot());
}

}  // namespace
