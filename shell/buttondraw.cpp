// Drawing of the frame's button list: panels and colour quads through the
// quad batcher into the interface draw list, captions through the text
// batches, the world pins, the message lists and the text blocks.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/options.h"
#include "base/sorttree.h"
#include "base/text.h"
#include "base/textfile.h"
#include "shell/buttons.h"
#include "shell/charset.h"
#include "shell/glyphcache.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/osk.h"
#include "shell/process.h"
#include "shell/raster.h"
#include "shell/services.h"
#include "shell/textdraw.h"
#include "shell/textentry.h"
#include "shell/uicolours.h"
#include "shell/valueentry.h"
#include "shell/window.h"

float MessageAreaTop = -1.0f;

namespace button_detail {
extern UiButton Buttons[MAX_FRAME_BUTTONS];
extern int Count;
struct PinNode {
    float x, y;
    int32_t a, b;
    const Colour* colour;
    PinHandler handler;
};
extern SortTree Pins;
}  // namespace button_detail

using namespace button_detail;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kGroupTriangles = 5120;
constexpr int kTickGlyph = 117;
constexpr uint8_t kBullet = 0x95;

// The open group's texture: -1 none, 0 large panel, 1 small panel, 2 flat, 3 flags.
enum : int { TEX_NONE = -1, TEX_LARGE = 0, TEX_SMALL = 1, TEX_FLAT = 2, TEX_FLAGS = 3 };
int g_quadTexture = TEX_NONE;
TextureHandle* g_textures[4] = {};
bool g_texturesTried = false;
const char* const kTextureNames[4] = {"BUTT_ALP", "SMLB_ALP", nullptr, "VKRFLAGS_ALP"};

// A white panel whose alpha falls off over soft texels at its rim: the
// corner quads show its quarter circles, the edges its sides.
void MakePanelTexture(int which, int size, float soft) {
    uint32_t* pixels = new uint32_t[static_cast<size_t>(size) * static_cast<size_t>(size)];
    const float r = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - r, dy = static_cast<float>(y) + 0.5f - r;
            float a = (r - std::sqrt(dx * dx + dy * dy)) / soft;
            a = a < 0.0f ? 0.0f : a > 1.0f ? 1.0f : a;
            pixels[y * size + x] = static_cast<uint32_t>(std::lround(a * 255.0f)) << 24 | 0xFFFFFFu;
        }
    g_textures[which] = TextTextureFromMemory(kTextureNames[which], pixels, size);
    delete[] pixels;
}

void EnsureTextures() {
    if (g_texturesTried) return;
    g_texturesTried = true;
    MakePanelTexture(TEX_LARGE, 64, 4.0f);
    MakePanelTexture(TEX_SMALL, 32, 1.5f);
}

// The flag pictures load with the first flag that is drawn.
bool g_flagsTried = false;

bool UseTexture(int which) {
    if (g_quadTexture == which) return true;
    FlushQuads();
    const TextureHandle* t = which == TEX_FLAT ? TextWhiteTexture() : g_textures[which];
    if (!TextBeginGroup(t)) return false;
    g_quadTexture = which;
    return true;
}

void Quad(int texture, const float x[4], const float y[4], const float u[4], const float v[4],
          const uint32_t colour[4]) {
    if (!UseTexture(texture)) return;
    int idx[4];
    for (int i = 0; i < 4; ++i) idx[i] = TextAddVertex(x[i], y[i], u[i], v[i], colour[i]);
    TextAddQuad(idx[0], idx[1], idx[2], idx[3]);
    if (TextGroupTriangles() >= kGroupTriangles) FlushQuads();
}

void Rect(int texture, float l, float t, float r, float b, float u0, float v0, float u1, float v1, uint32_t c) {
    const float x[4] = {l, r, r, l}, y[4] = {t, t, b, b};
    const float u[4] = {u0, u1, u1, u0}, v[4] = {v0, v0, v1, v1};
    const uint32_t cs[4] = {c, c, c, c};
    Quad(texture, x, y, u, v, cs);
}

float Aspect() { return InterfaceAspectInv; }

uint32_t Argb(const Colour& c, uint32_t alpha = 255) { return ColourArgb(c, alpha); }

Colour Pressed(const Colour& c, bool pressed) {
    if (!pressed) return c;
    auto dim = [](uint8_t v) { return static_cast<uint8_t>(v > 24 ? v - 24 : 0); };
    return Colour{dim(c.r), dim(c.g), dim(c.b), c.flags};
}

const Colour kWhite = {255, 255, 255, 0};
const Colour kBlack = {0, 0, 0, 0};

bool Dim() {
    const uint32_t mode = TopScreenMode();
    return mode != 0 && mode != 1;
}

bool IsBig(const UiButton& b) { return b.textColour == &InterfaceColours.bigText; }

bool LooksPressed(const UiButton& b) {
    if (!ButtonPress.pressCode || !b.owner || ButtonPress.pressKind != b.kind) return false;
    auto in = [&](float x, float y) { return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; };
    return in(ButtonPress.x, ButtonPress.y) && in(PointerX, PointerY);
}

intptr_t TextWord(const UiButton& b) { return reinterpret_cast<intptr_t>(b.text); }

// The standard panel of a button: normal, or dark for "Big Text " captions.
void StandardPanel(const UiButton& b, bool pressed, int style = 1) {
    const bool big = IsBig(b);
    DrawPanel(big ? &InterfaceColours.bigCol : &InterfaceColours.buttonCol, pressed, b.left, b.top, b.right, b.bottom,
              style, big);
}

void DarkPanel(const UiButton& b, bool pressed) {
    DrawPanel(&InterfaceColours.bigCol, pressed, b.left, b.top, b.right, b.bottom, 1, 1);
}

Colour Brighter(const Colour& c) {
    auto up = [](uint8_t v) {
        const int x = static_cast<int>(v * 1.25f);
        return static_cast<uint8_t>(x > 255 ? 255 : x);
    };
    return Colour{up(c.r), up(c.g), up(c.b), c.flags};
}

void Knob(float left, float right, float top, float bottom, float value, float min, float max) {
    float x = max != min ? left + (right - left) * (value - min) / (max - min) : left;
    if (x > right - 0.01f) x = right - 0.01f;
    if (x < left + 0.01f) x = left + 0.01f;
    DrawPanel(&InterfaceColours.bigText, 0, x - 0.005f, top + 0.005f, x + 0.005f, bottom - 0.005f, 3, 0);
}

uint32_t StripeColour(int code) {
    switch (code) {
        case -3: return 0xFF505060u;
        case -4: return 0xFF404050u;
        case -5: return 0xFF605050u;
        default: return 0xFF504040u;
    }
}

// The title's tab for a bar h high: its caption's size and the slant's
// step; the tab's bottom edge ends after the caption, its top edge further.
float TitleTextSize(float h) { return 0.6f * h * 0.5f; }
float TitleSlantStep(float h) { return 0.6f * h / 8.0f; }
float TitleBottomRight(float h, float captionWidth) { return -1.0f + captionWidth + TitleSlantStep(h) + 0.01f; }

void TitlePanel(const UiButton& b) {
    const float h = b.bottom - b.top, s = TitleSlantStep(h);
    char caption[128];
    ButtonCaption(b, caption, sizeof caption);
    const float w = TextWidth(caption, TitleTextSize(h), b.codePage);
    if (VrFlag()) {
        DrawPanel(&kBlack, 0, b.left, b.top, b.left + w + 0.03f, b.bottom, 3, 0);
        return;
    }
    const float bottomRight = TitleBottomRight(h, w), topRight = bottomRight + s * 5.0f / 3.0f;
    const float x[4] = {-1.0f, topRight, bottomRight, -1.0f}, y[4] = {b.top, b.top, b.bottom, b.bottom};
    const float u[4] = {0.5f, 0.5f, 0.5f, 0.5f}, v[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const uint32_t c[4] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
    Quad(TEX_FLAT, x, y, u, v, c);
    // The soft edge along the slanted side.
    const float ex[4] = {topRight, topRight + 0.006f, bottomRight + 0.006f, bottomRight};
    const uint32_t ec[4] = {0xFF000000u, 0x00000000u, 0x00000000u, 0xFF000000u};
    Quad(TEX_FLAT, ex, y, u, v, ec);
}

void TabPanel(const UiButton& b, bool pressed) {
    const Colour c = Pressed(b.textColour ? *b.textColour : InterfaceColours.buttonCol, pressed);
    const uint32_t solid = (ButtonAlpha & 0xFF000000u) | (Argb(c) & 0xFFFFFFu);
    const float fadeEnd = b.left + 0.05f;
    const float x[4] = {b.left - 0.1f, fadeEnd, fadeEnd, b.left - 0.1f}, y[4] = {b.top + 0.016f, b.top + 0.016f,
                                                                                  b.bottom - 0.016f, b.bottom - 0.016f};
    const float u[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const uint32_t cs[4] = {solid & 0xFFFFFFu, solid, solid, solid & 0xFFFFFFu};
    Quad(TEX_FLAT, x, y, u, u, cs);
    DrawPanel(&c, 0, fadeEnd, b.top, b.right, b.bottom, 1, 0);
}

void FlagPicture(const UiButton& b) {
    if (!g_flagsTried) {
        g_flagsTried = true;
        g_textures[TEX_FLAGS] = LoadNamedAlphaPicture(kTextureNames[TEX_FLAGS]);
    }
    if (!g_textures[TEX_FLAGS]) return;
    const int i = static_cast<int>(b.value2), column = i % 5, row = i / 5;
    Rect(TEX_FLAGS, b.left, b.top, b.right, b.bottom, (48.0f * column - 1.0f) / 256.0f, (32.0f * row - 1.0f) / 256.0f,
         (48.0f * column + 46.0f) / 256.0f, (32.0f * row + 31.0f) / 256.0f, 0xC0FFFFFFu);
}

void FlagCells(const UiButton& b) {
    const int cells = static_cast<int>(b.value);
    if (cells <= 0) return;
    const int first = b.value2 == -5 ? -5 : -3;
    const float w = (b.right - b.left) / static_cast<float>(cells);
    for (int i = 0; i < cells; ++i) {
        const int code = (i % 2 == 0) ? first - 1 : first;  // starts with the other member of the pair
        DrawColourBar(b.left + w * static_cast<float>(i), b.top, b.left + w * static_cast<float>(i + 1), b.bottom,
                      StripeColour(code));
    }
}

// ---- First and second passes ------------------------------------------------------

void FirstPass(int from, int to) {
    for (int i = from; i < to; ++i) {
        const UiButton& b = Buttons[i];
        if ((b.kind == BUTTON_KIND_EDIT_LINE || b.kind == BUTTON_KIND_HIDDEN_EDIT) && b.value2 < -2)
            DrawColourBar(b.left, b.top, b.right, b.bottom, StripeColour(static_cast<int>(b.value2)));
        else if (b.kind == BUTTON_KIND_COLOUR_BAR)
            DrawColourBar(b.left, b.top, b.right, b.bottom, static_cast<uint32_t>(b.value));
        else if (b.kind == BUTTON_KIND_FLAG_CELLS)
            FlagCells(b);
    }
    if (from != 0 || !Pins.capacity) return;
    // The world pins, farthest first.
    const float hx = 0.011f * Aspect();
    for (SortTreeNode* n = Pins.Last(); n; n = Pins.Prev()) {
        const PinNode& p = *reinterpret_cast<PinNode*>(n->Payload());
        const bool pressed = ButtonPress.pressCode && ButtonPress.pressKind == PRESS_KIND_PIN &&
                             std::fabs(ButtonPress.x - p.x) <= hx && std::fabs(ButtonPress.y - p.y) <= 0.011f &&
                             std::fabs(PointerX - p.x) <= hx && std::fabs(PointerY - p.y) <= 0.011f;
        DrawFlatQuad(p.colour ? p.colour : &kWhite, pressed, p.x - hx, p.y - 0.011f, p.x + hx, p.y + 0.011f, 1);
    }
}

void PanelOf(const UiButton& b) {
    const bool pressed = LooksPressed(b);
    const bool dim = Dim();
    switch (b.kind) {
        case BUTTON_KIND_CHECK:
        case BUTTON_KIND_SWATCH: {
            const Colour c = b.textColour ? (b.value3 == 1 ? Brighter(*b.textColour) : *b.textColour) : kWhite;
            DrawPanel(&c, pressed, b.left, b.top, b.right, b.bottom, 2, 0);
            return;
        }
        case BUTTON_KIND_CORNER: DrawPanel(b.textColour ? b.textColour : &kWhite, pressed, b.left, b.top, b.right, b.bottom, 3, 0); return;
        case BUTTON_KIND_DARK: DarkPanel(b, pressed); return;
        case BUTTON_KIND_TAB: TabPanel(b, pressed); return;
        case BUTTON_KIND_TITLE: TitlePanel(b); return;
        case BUTTON_KIND_EDIT_LINE:
        case BUTTON_KIND_LABEL:
        case BUTTON_KIND_HIDDEN_EDIT:
        case BUTTON_KIND_LIST_AREA:
        case BUTTON_KIND_COLOUR_BAR:
        case BUTTON_KIND_STACKED:
        case BUTTON_KIND_FLAG_CELLS:
        case BUTTON_KIND_INVISIBLE: return;
        case BUTTON_KIND_ROW_LABEL:
        case BUTTON_KIND_RIGHT_LABEL:
        case BUTTON_KIND_NUMBER_RIGHT:
        case BUTTON_KIND_NUMBER_LEFT:
        case BUTTON_KIND_NUMBER_THOUSANDTHS:
        case BUTTON_KIND_ANGLE:
        case BUTTON_KIND_INT_LABEL:
        case BUTTON_KIND_TIME_LABEL:
            if (dim) DarkPanel(b, false);
            return;
        case BUTTON_KIND_PANEL_LEFT:
        case BUTTON_KIND_PANEL_CENTRE:
        case BUTTON_KIND_PANEL_RIGHT:
            if (b.value3 == 1)
                StandardPanel(b, pressed);
            else if (b.value3)
                DarkPanel(b, pressed);
            return;
        case BUTTON_KIND_FLOAT_SLIDER:
        case BUTTON_KIND_THOUSANDS_SLIDER:
        case BUTTON_KIND_ANGLE_SLIDER:
            StandardPanel(b, pressed);
            if (b.value) Knob(b.left, b.right, b.top, b.bottom, *reinterpret_cast<float*>(b.value), b.low, b.high);
            return;
        case BUTTON_KIND_COLOUR_SLIDER: {
            const Colour c = b.textColour ? *b.textColour : kWhite;
            DrawColourBar(b.left, b.top, b.right, b.bottom, Argb(c, 128));
            if (b.value)
                Knob(b.left, b.right, b.top, b.bottom, *reinterpret_cast<uint8_t*>(b.value), static_cast<float>(TextWord(b)),
                     static_cast<float>(b.value2));
            return;
        }
        case BUTTON_KIND_MAPPED_SLIDER:
            StandardPanel(b, pressed);
            if (b.value) Knob(b.left, b.right, b.top, b.bottom, *reinterpret_cast<uint8_t*>(b.value), b.param2, b.param3);
            return;
        case BUTTON_KIND_WORD_SLIDER:
            StandardPanel(b, pressed);
            if (b.value)
                Knob(b.left, b.right, b.top, b.bottom, *reinterpret_cast<uint16_t*>(b.value), b.param1 ? 0.0f : std::round(b.low),
                     b.param1 ? 65534.0f : std::round(b.high));
            return;
        case BUTTON_KIND_SCROLL_TRACK: {
            StandardPanel(b, pressed);
            const float total = static_cast<float>(b.value3);
            if (total <= 0.0f) return;
            const float first = static_cast<float>(TextWord(b)), last = static_cast<float>(b.value2);
            const float h = b.bottom - b.top, cx = (b.left + b.right) * 0.5f;
            float top = b.top + h * first / total, bottom = b.top + h * last / total;
            if (top < b.top + 0.005f) top = b.top + 0.005f;
            if (bottom > b.bottom - 0.005f) bottom = b.bottom - 0.005f;
            DrawPanel(&InterfaceColours.textUnselected, 0, cx - 0.005f, top, cx + 0.005f, bottom, 3, 0);
            return;
        }
        case BUTTON_KIND_PRESS_AREA:
            if (b.value2 != 1) StandardPanel(b, pressed);
            return;
        case BUTTON_KIND_TINTED:
            DrawColourBar(b.left, b.top, b.right, b.bottom, Argb(Pressed(b.textColour ? *b.textColour : kWhite, pressed), 128));
            return;
        case BUTTON_KIND_KEY: {
            const bool dark = (b.value3 & 32) || (b.value3 == 0 && TextWord(b) == 544);
            if (dark)
                DarkPanel(b, pressed);
            else
                StandardPanel(b, pressed);
            return;
        }
        case BUTTON_KIND_FLAG_PICTURE: FlagPicture(b); return;
        default: StandardPanel(b, pressed); return;
    }
}

void SecondPass(int from, int to) {
    for (int i = from; i < to; ++i) PanelOf(Buttons[i]);
    FlushQuads();
}

// ---- Captions --------------------------------------------------------------------------

int Alignment(const UiButton& b) {
    switch (b.kind) {
        case BUTTON_KIND_PLAIN:
        case BUTTON_KIND_ROW:
        case BUTTON_KIND_DARK:
        case BUTTON_KIND_EDIT_LINE:
        case BUTTON_KIND_HIDDEN_EDIT: return b.value3 == 1 ? 1 : b.value3 == 2 ? 2 : 0;
        case BUTTON_KIND_LABEL:
        case BUTTON_KIND_ROW_LABEL:
        case BUTTON_KIND_PANEL_LEFT:
        case BUTTON_KIND_NUMBER_LEFT: return 1;
        case BUTTON_KIND_TAB:
        case BUTTON_KIND_RIGHT_LABEL:
        case BUTTON_KIND_PANEL_RIGHT:
        case BUTTON_KIND_NUMBER_RIGHT: return 2;
        default: return 0;
    }
}

bool IsLabel(int kind) {
    return (kind >= BUTTON_KIND_LABEL && kind <= BUTTON_KIND_RIGHT_LABEL) ||
           (kind >= BUTTON_KIND_NUMBER_RIGHT && kind <= BUTTON_KIND_ANGLE) || kind == BUTTON_KIND_COLOUR_SLIDER ||
           kind == BUTTON_KIND_INT_LABEL || kind == BUTTON_KIND_TIME_LABEL;
}

Colour CaptionColour(const UiButton& b, bool pressed) {
    Colour c = b.textColour ? *b.textColour : kWhite;
    switch (b.kind) {
        case BUTTON_KIND_CORNER: c = kBlack; break;
        case BUTTON_KIND_TAB: c = kWhite; break;
        case BUTTON_KIND_COLOUR_SLIDER: c = InterfaceColours.textUnselected; break;
        case BUTTON_KIND_TINTED: c = b.value2 ? InterfaceColours.textSelected : InterfaceColours.textUnselected; break;
        case BUTTON_KIND_PRESS_BUTTON:
            if (b.value3 & 1) c = Colour{255, 0, 0, 0};
            break;
        case BUTTON_KIND_CHECK:
        case BUTTON_KIND_SWATCH:
        case BUTTON_KIND_FLAG_CELLS: c = kBlack; break;
        default: break;
    }
    if (IsLabel(b.kind) && Dim() && b.value3 != 1 && b.right > b.left && b.textColour != &InterfaceColours.titleGrey)
        c = InterfaceColours.bigText;
    return Pressed(c, pressed);
}

void QueueTick(float cx, float cy, float height, uint32_t colour) {
    const float size = TextWidthScale * height * 0.5f;
    const Glyph& g = CharacterSet.glyphs[kTickGlyph];
    const float w = (g.advance / 7.0f + CharacterSet.glyphSpacing) * size;
    QueueGlyphQuad(kTickGlyph, cx - w * 0.5f, cy - height * 0.5f, size, height, QUAD_PLAIN, colour, colour);
}

// The edit line with the open composition at its cursor; the cursor stays
// visible while the composition is shown.
void EditLineWithComposition(const char* text, int cursor, char* out, int size, int* outCursor) {
    const char* comp = ImeCompositionText();
    const int len = static_cast<int>(std::strlen(text));
    if (cursor > len) cursor = len;
    std::snprintf(out, static_cast<size_t>(size), "%.*s%s%s", cursor, text, comp, text + cursor);
    const int compCursor = ImeCompositionCursor();
    *outCursor = cursor + (compCursor >= 0 && compCursor <= static_cast<int>(std::strlen(comp))
                               ? compCursor
                               : static_cast<int>(std::strlen(comp)));
}

void CaptionOf(const UiButton& b) {
    const float h = b.bottom - b.top;
    if (h <= 0.0f) return;
    const bool pressed = LooksPressed(b);
    const uint32_t colour = Argb(CaptionColour(b, pressed));
    if (b.kind == BUTTON_KIND_CHECK || b.kind == BUTTON_KIND_SWATCH) {
        if (b.text) QueueTick((b.left + b.right) * 0.5f, (b.top + b.bottom) * 0.5f, h * 0.5f, colour);
        return;
    }
    if (b.kind == BUTTON_KIND_FLAG_CELLS) {
        const int cells = static_cast<int>(b.value);
        const uint8_t* bits = reinterpret_cast<const uint8_t*>(b.value3);
        const float w = cells > 0 ? (b.right - b.left) / static_cast<float>(cells) : 0.0f;
        for (int i = 0; i < cells; ++i) {
            const int bit = bits ? bits[i] : i;
            if (bit < 32 && (static_cast<uint32_t>(TextWord(b)) >> bit & 1u))
                QueueTick(b.left + w * (static_cast<float>(i) + 0.5f), (b.top + b.bottom) * 0.5f, h * 0.5f, colour);
        }
        return;
    }
    if (b.kind == BUTTON_KIND_STACKED) {
        if (!b.text) return;
        for (int i = 0; i < 3 && b.text[i]; ++i) {
            const char one[2] = {b.text[i], 0};
            const float lh = h * 0.25f, w = TextWidth(one, lh * 0.5f, b.codePage);
            DrawText(one, (b.left + b.right - w) * 0.5f, b.top + h * 0.125f + lh * static_cast<float>(i), lh * 0.5f, lh,
                     QUAD_PLAIN, colour, colour, TEXT_NO_CURSOR, b.codePage);
        }
        return;
    }
    if (b.kind == BUTTON_KIND_KEY && !(b.value3 & (16 | 32 | 128)) && TextWord(b) < GLYPH_COUNT && TextWord(b) > 0) {
        // A glyph of the character table, with its accent.
        const float height = h * 0.7f, size = TextWidthScale * height * 0.5f;
        const int glyph = static_cast<int>(TextWord(b));
        const float w = (CharacterSet.glyphs[glyph].advance / 7.0f + CharacterSet.glyphSpacing) * size;
        const float x = (b.left + b.right - w) * 0.5f, top = b.top + (h - height) * 0.5f;
        QueueGlyphQuad(glyph, x, top, size, height, QUAD_PLAIN, colour, colour);
        if (b.value2 > 0 && b.value2 < GLYPH_COUNT)
            QueueGlyphQuad(static_cast<int>(b.value2), x, top, size, height, QUAD_PLAIN, colour, colour);
        return;
    }

    char caption[256];
    ButtonCaption(b, caption, sizeof caption);
    if (!caption[0]) return;
    float lh = h * (h < 0.099f ? 0.85f : 0.7f);
    if (b.kind == BUTTON_KIND_LARGE) lh *= 1.5f;
    if (b.kind == BUTTON_KIND_CORNER && h > 0.099f) lh = 0.55f * h;
    if (b.kind == BUTTON_KIND_TITLE) lh = 0.6f * h;
    float size = lh * 0.5f;
    const float margin = 0.15f * h;
    const float rightMargin = margin + (b.kind == BUTTON_KIND_MENU ? 0.15f * h : 0.0f);

    int cursor = TEXT_NO_CURSOR;
    const char* shown = caption;
    char composed[256];
    uint32_t savedClock = TextClockMs;
    if (b.kind == BUTTON_KIND_EDIT_LINE || b.kind == BUTTON_KIND_HIDDEN_EDIT) {
        cursor = b.value2 >= 0 ? static_cast<int>(b.value2) : TEXT_NO_CURSOR;
        if (cursor >= 0 && ImeCompositionShown()) {
            EditLineWithComposition(caption, cursor, composed, sizeof composed, &cursor);
            shown = composed;
            TextClockMs = 0;
        }
    }
    if ((b.kind == BUTTON_KIND_PLAIN || b.kind == BUTTON_KIND_ROW || b.kind == BUTTON_KIND_DARK) &&
        b.textColour == &InterfaceColours.textUnavailable)
        cursor = TEXT_SHADOW_PASS;  // greyed captions ignore their colour codes

    float width = TextWidth(shown, size, b.codePage);
    const float avail = (b.right - b.left) - margin - rightMargin;
    if (b.kind != BUTTON_KIND_TITLE && width > avail && avail > 0.0f && width > 0.0f) {
        const float scale = avail / width;
        size *= scale;
        lh *= scale;
        width = avail;
    }
    float x;
    int style = QUAD_PLAIN;
    if (b.kind == BUTTON_KIND_TITLE) {
        x = -1.0f + (VrFlag() ? 0.015f : 0.005f);
        style = QUAD_SLANTED;
        TextSlant = lh / 8.0f;
    } else {
        switch (Alignment(b)) {
            case 1: x = b.left + margin; break;
            case 2: x = b.right - rightMargin - width; break;
            default: x = (b.left + b.right - width) * 0.5f; break;
        }
    }
    DrawText(shown, x, b.top + (h - lh) * 0.5f, size, lh, style, colour, colour, cursor, b.codePage);
    TextClockMs = savedClock;
}

void Captions(int from, int to) {
    for (int i = from; i < to; ++i) CaptionOf(Buttons[i]);
}

// ---- Message lists ----------------------------------------------------------------

float MessageLineHeight() { return 0.85f * Options.textSize; }

template <class Each>
void ForEachShownLine(Each each) {
    const float h = MessageLineHeight();
    float y = MessageAreaTop;
    auto walk = [&](const MessageLine* lines) {
        for (int i = 0; i < MESSAGE_LINES; ++i) {
            const MessageLine& l = lines[i];
            if (!l.text[0] || (l.flags & MESSAGE_HIDDEN)) continue;
            each(l, y, h);
            y += h;
        }
    };
    if (MessageHistoryShown == 1) walk(MessageHistory);
    walk(MessageLines);
}

void DrawLowerOrUpper(bool buttons, int count) {
    if (buttons) {
        FirstPass(0, count);
        SecondPass(0, count);
        Captions(0, count);
    } else {
        DrawMessageBoxes();
        FlushQuads();
        DrawMessageTexts();
    }
}

// The pointer of the headset view: the pointer glyph turned by pi / 4, in
// black and then smaller in white.
void DrawVrPointer() {
    if (!VrFlag() || !MouseInClient) return;
    if (!OskShown && !VrViewResetCountdown()) return;
    const float a = kPi / 4.0f;
    const float x = PointerX + std::sin(a) * 0.014f, y = PointerY + 0.02f * Aspect() * std::cos(a) * 0.7f;
    SetGlyphTexture(GLYPH_POINTER);
    DrawRotatedGlyph(GLYPH_POINTER, x, y, 0.024f, 0xFF000000u, a, true);
    DrawRotatedGlyph(GLYPH_POINTER, x, y, 0.02f, 0xFFFFFFFFu, a, true);
    ResetGlyphTexture();
}

}  // namespace

// ---- Panels and quads --------------------------------------------------------------------

void FlushQuads() {
    if (g_quadTexture != TEX_NONE) TextEndGroup();
    g_quadTexture = TEX_NONE;
}

void ReleasePanelTextures() {
    FlushQuads();
    for (int i = 0; i < 4; ++i)
        if (g_textures[i]) {
            if (kTextureNames[i]) TextReleaseTexture(g_textures[i], kTextureNames[i]);
            g_textures[i] = nullptr;
        }
    g_texturesTried = false;
    g_flagsTried = false;
}

uint32_t ColourWord(int pressed, int r, int g, int b, int translucent) {
    auto dim = [pressed](int v) { return pressed ? (v > 24 ? v - 24 : 0) : v; };
    const uint32_t alpha = translucent ? (ButtonAlpha & 0xFF000000u) : 0xFF000000u;
    return alpha | static_cast<uint32_t>(dim(r) & 0xFF) << 16 | static_cast<uint32_t>(dim(g) & 0xFF) << 8 |
           static_cast<uint32_t>(dim(b) & 0xFF);
}

void DrawColourBar(float left, float top, float right, float bottom, uint32_t argb) {
    Rect(TEX_FLAT, left, top, right, bottom, 0.5f, 0.5f, 0.5f, 0.5f, argb);
}

void DrawFlatQuad(const Colour* colour, int pressed, float left, float top, float right, float bottom,
                  int translucent) {
    EnsureTextures();
    const Colour c = colour ? *colour : kWhite;
    Rect(TEX_SMALL, left, top, right, bottom, 0.0f, 0.0f, 1.0f, 1.0f, ColourWord(pressed, c.r, c.g, c.b, translucent));
}

void DrawPanel(const Colour* colour, int pressed, float left, float top, float right, float bottom, int style,
               int big) {
    EnsureTextures();
    const float w = right - left, h = bottom - top;
    if (w <= 0.0f || h <= 0.0f) return;
    const bool small = w < 0.099f || h < 0.099f;
    const float c = small ? 0.008f : 0.016f;
    const float hc = c * Aspect(), vc = c;
    const bool fitsH = 2.0f * hc <= w - 0.001f, fitsV = 2.0f * vc <= h - 0.001f;
    const Colour col = colour ? *colour : kWhite;
    if (!fitsH && !fitsV) {
        DrawFlatQuad(&col, pressed, left, top, right, bottom, style < 2);
        return;
    }
    uint32_t word = ColourWord(pressed, col.r, col.g, col.b, style < 2);
    if (big && style < 2) word = (word & 0xFFFFFFu) | (BigAlpha & 0xFF000000u);
    const bool vr = VrFlag();
    // Column and row stops with their texture coordinates; a side on the
    // border of the interface meets it squarely (with VR off).
    float xs[4], us[4], ys[4], vs[4];
    int nx, ny;
    if (fitsH) {
        xs[0] = left, xs[1] = left + hc, xs[2] = right - hc, xs[3] = right;
        us[0] = (!vr && left <= -1.0f) ? 0.49f : 0.0f, us[1] = 0.49f, us[2] = 0.51f,
        us[3] = (!vr && right >= 1.0f) ? 0.51f : 1.0f;
        nx = 3;
    } else {
        xs[0] = left, xs[1] = right, us[0] = 0.49f, us[1] = 0.51f;
        nx = 1;
    }
    if (fitsV) {
        ys[0] = top, ys[1] = top + vc, ys[2] = bottom - vc, ys[3] = bottom;
        vs[0] = (!vr && top <= -1.0f) ? 0.49f : 0.0f, vs[1] = 0.49f, vs[2] = 0.51f,
        vs[3] = (!vr && bottom >= 1.0f) ? 0.51f : 1.0f;
        ny = 3;
    } else {
        ys[0] = top, ys[1] = bottom, vs[0] = 0.49f, vs[1] = 0.51f;
        ny = 1;
    }
    const int texture = small ? TEX_SMALL : TEX_LARGE;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            Rect(texture, xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1], word);
}

void DrawPanelNow(const Colour* colour, int pressed, float left, float top, float right, float bottom,
                  int style, int big) {
    DrawPanel(colour, pressed, left, top, right, bottom, style, big);
    FlushQuads();
}

float TitleTabRight(const char* caption, int codePage) {
    constexpr float kTitleBarHeight = 0.15f;  // the standard title bar, -1 to -0.85
    const float w = TextWidth(caption ? caption : "", TitleTextSize(kTitleBarHeight), codePage);
    return TitleBottomRight(kTitleBarHeight, w) + TitleSlantStep(kTitleBarHeight) * 5.0f / 3.0f;
}

// ---- Captions of the list ----------------------------------------------------------------

void ButtonCaption(const UiButton& b, char* out, int size) {
    if (!out || size <= 0) return;
    out[0] = 0;
    const size_t n = static_cast<size_t>(size);
    auto copy = [&](const char* text) { SafeCopy(out, text, size); };
    auto bullets = [&](const char* text) {
        int len = text ? static_cast<int>(std::strlen(text)) : 0;
        if (len > size - 1) len = size - 1;
        std::memset(out, kBullet, static_cast<size_t>(len));
        out[len] = 0;
    };
    switch (b.kind) {
        case BUTTON_KIND_HIDDEN_FIELD:
        case BUTTON_KIND_HIDDEN_EDIT: bullets(b.text); return;
        case BUTTON_KIND_NUMBER_RIGHT:
        case BUTTON_KIND_NUMBER_LEFT:
            if (!b.text) return;
            if (b.value3 == 2)
                std::snprintf(out, n, b.text, static_cast<double>(b.number), static_cast<double>(b.number2));
            else
                std::snprintf(out, n, b.text, static_cast<double>(b.number));
            return;
        case BUTTON_KIND_NUMBER_THOUSANDTHS:
            if (b.text) std::snprintf(out, n, b.text, static_cast<double>(b.number) * 0.001);
            return;
        case BUTTON_KIND_ANGLE:
            if (b.text) std::snprintf(out, n, b.text, static_cast<double>(b.number) * 180.0 / M_PI);
            return;
        case BUTTON_KIND_CHOICE: {
            const char* const* const* table = reinterpret_cast<const char* const* const*>(b.text);
            const int* index = reinterpret_cast<const int*>(b.value);
            if (table && index && *index >= 0 && *index < b.value2 && table[*index]) copy(*table[*index]);
            return;
        }
        case BUTTON_KIND_SWITCH: {
            const char* const* const* table = reinterpret_cast<const char* const* const*>(b.text);
            const uint32_t* flags = reinterpret_cast<const uint32_t*>(b.value);
            if (table && flags) {
                const int on = (*flags & static_cast<uint32_t>(b.value2)) ? 1 : 0;
                if (table[on]) copy(*table[on]);
            }
            return;
        }
        case BUTTON_KIND_OPTION: {
            const char* const* caption = reinterpret_cast<const char* const*>(b.text);
            if (caption && *caption)
                copy(*caption);
            else
                bullets("x");
            return;
        }
        case BUTTON_KIND_HELP: copy("?"); return;
        case BUTTON_KIND_FLOAT_FIELD:
            if (b.value)
                std::snprintf(out, n, DecimalsFormat(reinterpret_cast<const char*>(b.value3)),
                              static_cast<double>(*reinterpret_cast<float*>(b.value)));
            return;
        case BUTTON_KIND_PRESS_BUTTON: copy(b.caption33); return;
        case BUTTON_KIND_COLOUR_SLIDER:
            if (b.value) std::snprintf(out, n, "%d", *reinterpret_cast<uint8_t*>(b.value));
            return;
        case BUTTON_KIND_BYTE_UP:
        case BUTTON_KIND_WORD_UP:
        case BUTTON_KIND_FLOAT_UP: copy(b.text ? "\x9B\x9B" : "\x9B"); return;
        case BUTTON_KIND_BYTE_DOWN:
        case BUTTON_KIND_WORD_DOWN:
        case BUTTON_KIND_FLOAT_DOWN: copy(b.text ? "\x8B\x8B" : "\x8B"); return;
        case BUTTON_KIND_SCROLL_UP: copy("\xB9"); return;
        case BUTTON_KIND_SCROLL_DOWN: copy("\xBA"); return;
        case BUTTON_KIND_NUMBER_BUTTON:
        case BUTTON_KIND_INT_LABEL:
            if (b.text) std::snprintf(out, n, b.text, static_cast<int>(b.value));
            return;
        case BUTTON_KIND_FLOAT_BUTTON:
            if (b.text) std::snprintf(out, n, b.text, static_cast<double>(b.number));
            return;
        case BUTTON_KIND_TIME_LABEL:
        case BUTTON_KIND_TIME_BUTTON:
            FormatLapTime(out, size, b.text ? b.text : "", b.text && b.text[0] ? 1 : 0, static_cast<int>(b.value), 0);
            return;
        case BUTTON_KIND_KEY:
            if (b.value3 & 128) {
                // A double-byte character: its lead and trail byte.
                const char pair[3] = {static_cast<char>((b.value >> 8) & 0xFF), static_cast<char>(b.value & 0xFF), 0};
                copy(pair);
            } else if (b.value3 & (16 | 32)) {
                std::snprintf(out, n, "%02X", static_cast<unsigned>(b.value & 0xFF));
            }
            return;
        case BUTTON_KIND_CHECK:
        case BUTTON_KIND_FLOAT_SLIDER:
        case BUTTON_KIND_THOUSANDS_SLIDER:
        case BUTTON_KIND_ANGLE_SLIDER:
        case BUTTON_KIND_PRESS_AREA:
        case BUTTON_KIND_MAPPED_SLIDER:
        case BUTTON_KIND_WORD_SLIDER:
        case BUTTON_KIND_SCROLL_TRACK:
        case BUTTON_KIND_LIST_AREA:
        case BUTTON_KIND_COLOUR_BAR:
        case BUTTON_KIND_SWATCH:
        case BUTTON_KIND_FLAG_CELLS:
        case BUTTON_KIND_INVISIBLE:
        case BUTTON_KIND_FLAG_PICTURE: return;
        default: copy(b.text); return;
    }
}

// ---- The overlay --------------------------------------------------------------------------

void Draw2DOverlay() {
    if (CloseAllScreens) return;
    EnsureTextures();
    const bool buttonsBelow = DialogLayer == 0;
    DrawLowerOrUpper(buttonsBelow, Count);
    FlushQuads();
    SplitTextLayer();
    FlushTextLowerLayer();
    DrawLowerOrUpper(!buttonsBelow, Count);
    FlushQuads();
    FlushTextUpperLayer();
    if (OskShown) {
        const int before = Count;
        DrawOnScreenKeyboard();
        FirstPass(before, Count);
        SecondPass(before, Count);
        Captions(before, Count);
        SplitTextLayer();
        FlushTextUpperLayer();
    }
    DrawVrPointer();
    ExpireMessageLines();
}

void DrawMessageBoxes() {
    const uint32_t alpha = DialogLayer == 1 ? 0x40u : 0x60u;
    ForEachShownLine([&](const MessageLine& l, float y, float h) {
        const float pad = h * 0.1f;
        const float right = TextWidth(l.text, h * 0.5f, l.codePage) + 2.0f * pad - 1.0f;
        DrawColourBar(-1.0f, y, right, y + h, alpha << 24);
    });
}

void DrawMessageTexts() {
    const uint32_t alpha = DialogLayer == 1 ? 0xA0u : 0xFFu;
    ForEachShownLine([&](const MessageLine& l, float y, float h) {
        const uint32_t c = ColourArgb(l.colour, alpha);
        DrawText(l.text, h * 0.1f - 1.0f, y, h * 0.5f, h, QUAD_PLAIN, c, c, TEXT_NO_CURSOR, l.codePage);
    });
}

void ExpireMessageLines() {
    const uint32_t now = NowMs ? NowMs : 1;
    for (int i = 0; i < MessageCount;) {
        MessageLine& l = MessageLines[i];
        if (!l.text[0]) {
            ++i;
            continue;
        }
        if (!l.timeStamp) l.timeStamp = now;
        if (now - l.timeStamp > 6000u) {
            RemoveMessageLine(i);
            continue;  // the same index holds the next line now
        }
        ++i;
    }
}

void DrawMessagesToHostWindow(PixelTarget* window, int row, int bottom) {
    if (!window || !window->pixels) return;
    for (int i = 12; i < MESSAGE_LINES && row + 11 < bottom; ++i, row += 12) {
        const MessageLine& l = MessageLines[i];
        if (l.text[0]) DrawColouredTextToPixels(window, l.text, 2, row, l.colour, l.codePage);
    }
}

// ---- Text blocks --------------------------------------------------------------------------------

int DrawTextBlock(const TextBlock* block, float x0, float x1, float y, float lineHeight, const Colour* colour,
                  int maxLines) {
    if (!block) return 0;
    const uint32_t c = ColourArgb(colour ? *colour : kWhite);
    TextWrap = TextWrapSettings{x1 - x0, lineHeight, 1, maxLines};
    const float h = 0.85f * lineHeight;
    DrawText(block->text, x0, y + 0.075f * lineHeight, h * 0.5f, h, QUAD_PLAIN, c, c, TEXT_NO_CURSOR, block->kind);
    const int lines = TextWrap.lines;
    TextWrap.maxLines = 0;
    return lines;
}

int DrawTextBlockBoxed(const TextBlock* block, float x0, float x1, float* y, float lineHeight,
                       const Colour* colour, int maxLines, int dark) {
    if (!block || !y) return 0;
    const int lines = DrawTextBlock(block, x0 + 0.02f, x1 - 0.02f, *y + 0.02f, lineHeight, colour, maxLines);
    const float height = static_cast<float>(lines) * lineHeight + 0.04f;
    DrawPanelNow(dark ? &InterfaceColours.bigCol : &InterfaceColours.buttonCol, 0, x0, *y, x1, *y + height, 1, dark);
    *y += height;
    return lines;
}
