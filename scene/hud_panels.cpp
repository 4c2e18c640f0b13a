// The smaller graphic elements of the HUD and the game view's two picture
// overlays: the information panel of F9 to F12 (the wheel panels with their
// g box and CT bar, or the live settings and pit instructions panels), the
// pedal bars, the virtual steering gauge, the mirror and dashboard
// overlays and the logo.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "car/car.h"
#include "car/wheel.h"
#include "engine/batch.h"
#include "engine/texture.h"
#include "race/gameview.h"
#include "race/racecontrol.h"
#include "race/session.h"
#include "scene/hud.h"
#include "scene/render.h"
#include "shell/buttons.h"
#include "shell/charset.h"
#include "shell/mainloop.h"
#include "shell/services.h"
#include "shell/textdraw.h"
#include "shell/uicolours.h"
#include "shell/window.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kGaugeHalfAngle = 0.1f * kPi;  // 18 degrees each way
constexpr float kGravity = 9.81f;
constexpr uint32_t kBoxText = 0xFFC0C000u, kLabel = 0xFFE0E0E0u;
constexpr uint32_t kGrey = 0xFF808080u, kOrange = 0xFFFF8000u, kRed = 0xFFFF0000u, kYellow = 0xFFFFFF00u;
constexpr float kCtRed = 0.15f;
const char kWebAddress[] = "www.velkor.example";

int LanguagePage() {
    const int p = LanguageCodePageIndex();
    return p < 0 ? 0 : p;
}

void Box(float l, float t, float r, float b) {
    const Colour black = {0, 0, 0, 0};
    DrawPanelNow(&black, 0, l, t, r, b, 2, 0);
}

void Centred(const char* text, float cx, float y, float size, float lineHeight, uint32_t colour, int page) {
    DrawText(text, cx - TextWidth(text, size, page) * 0.5f, y, size, lineHeight, QUAD_PLAIN, colour, colour,
             TEXT_NO_CURSOR, page);
}

// The wheel box's centre of a wheel (side +1 right, -1 left).
void WheelBoxCentre(const CarWheel& w, float scale, int clocks, bool pedals, float* xc, float* yc) {
    const float s = w.side >= 0.0f ? 1.0f : -1.0f;
    const float r0 = pedals ? 0.92f : 1.0f;
    if (clocks) {
        *xc = s * 0.48f;
    } else {
        *xc = s * (r0 - 0.12f);
        BackButtonCorner = 2;
    }
    *yc = w.axleIndex == 0 ? scale - 0.08f : scale - 0.26f;
    Box(*xc - 0.12f, *yc - 0.08f, *xc + 0.12f, *yc + 0.08f);
}

void WheelLabel(float x, const char* text, float side, float y, int page) {
    float g = 0.01725f, lineHeight = 0.03f, inset = 0.005f;
    float width = TextWidth(text, g, page);
    if (width > 0.05f) {
        const float k = 0.05f / width;
        g *= k;
        lineHeight *= k;
        inset *= k;
        width = 0.05f;
    }
    const float left = side == 1.0f ? x + 0.005f : x - 0.005f - width;
    DrawText(text, left, y - lineHeight + inset, g, lineHeight, QUAD_PLAIN, kLabel, kLabel, TEXT_FULL_BOX, page);
}

// A bar split into a load part and the rest: the rest grey (yellow for one
// frame when the state is 2), the load orange (red at state 3).
void SplitBar(float l, float t, float r, float b, float loadL, float loadR, uint8_t* state) {
    const uint32_t rest = *state == 2 ? kYellow : kGrey;
    const uint32_t load = *state == 3 ? kRed : kOrange;
    if (*state == 2) *state = 1;
    DrawColourBar(l, t, r, b, rest);
    if (loadR > loadL) DrawColourBar(loadL, t, loadR, b, load);
}

void DrawLoads(Car* car, CarWheel& w, float scale, int clocks, bool pedals) {
    float xc, yc;
    WheelBoxCentre(w, scale, clocks, pedals, &xc, &yc);
    const float s = w.side >= 0.0f ? 1.0f : -1.0f;
    const float maxLoad = car->GetMaxVerticalLoad();
    // Strut: the share of the greatest vertical load the wheel carries.
    float share = maxLoad > 0.0f ? w.normalForce / maxLoad : 0.0f;
    share = share < 0.0f ? 0.0f : share > 1.0f ? 1.0f : share;
    uint8_t strutState = w.suspensionDamage ? 3 : 0;
    const float sx = xc - 0.1f * s;
    {
        const uint32_t rest = kGrey, load = strutState == 3 ? kRed : kOrange;
        DrawColourBar(sx - 0.008f, yc - 0.06f, sx + 0.008f, yc + 0.06f, rest);
        DrawColourBar(sx - 0.008f, yc + 0.06f - 0.12f * share, sx + 0.008f, yc + 0.06f, load);
    }
    FlushQuads();
    Centred("\xBA", xc - 0.1f * s + 0.008f * s, yc - 0.038f, 0.01725f, 0.03f, kLabel, SYMBOL_CODE_PAGE);
    uint8_t toeState = w.toeDamage ? 3 : (w.toeOffset != 0.0f ? 1 : 0);
    const float p = toeState ? xc - (w.toeOffset / (kPi / 8.0f)) * s * 0.06f : xc;
    SplitBar(xc - 0.06f, yc + 0.04f, xc + 0.06f, yc + 0.06f, p < xc ? p : xc, p < xc ? xc : p, &toeState);
    FlushQuads();
    WheelLabel(xc + 0.06f * s, Tx(TX_3h_lbl_toe_), s, yc + 0.06f, LanguagePage());
    const int kind = car->axleSuspension[w.axleIndex & 1];
    auto arm = [&](float shortening, uint8_t damage, float top, LangId label) {
        uint8_t state = damage ? 3 : 1;
        const float inner = xc - 0.06f * s;
        const float q = inner + (shortening / 0.02f) * s * 0.12f;
        SplitBar(xc - 0.06f, top, xc + 0.06f, top + 0.02f, q < inner ? q : inner, q < inner ? inner : q, &state);
        FlushQuads();
        WheelLabel(xc + 0.06f * s, Tx(label), s, top + 0.02f, LanguagePage());
    };
    if (kind == 3 || kind == 4) arm(w.lowerArmShortening, w.lowerArmDamage, yc, TX_3h_lbl_lwr_);
    if (kind == 4) arm(w.upperArmShortening, w.upperArmDamage, yc - 0.04f, TX_3h_lbl_upr_);
}

void DrawTyre(Car* car, CarWheel& w, float scale, int clocks, bool pedals) {
    float xc, yc;
    WheelBoxCentre(w, scale, clocks, pedals, &xc, &yc);
    const float r = InterfaceAspectInv;
    const CarAxle* axle = &car->axles[w.axleIndex & 1];
    DrawTyreSection(axle, &w, 0.003f, 0.35f, -0.35f * r, xc, yc + 0.076f - 0.003f * r, car->remote ? 1u : 0u);
    const float y0 = yc + 0.076f;
    int worn = 0;
    for (uint8_t b : w.wearBytes) worn += 7 - b;
    const int percent = worn * 100 / (7 * TYRE_STRIPS);
    const bool left = w.side < 0.0f;
    if (percent) {
        const float x = left ? xc + 0.09f : xc - 0.108f;
        DrawColourBar(x, y0 - percent * 0.01f * 0.152f, x + 0.018f, y0, 0xFFE00000u);
    }
    int sector = 0;
    if (!car->remote) {
        for (int k = 0; k < TYRE_STRIPS; ++k) {
            float h = w.stripLoads[k] * 0.108f;
            h = h < 0.0f ? 0.0f : h > 0.036f ? 0.036f : h;
            const float cx = xc - 0.032004f + k * 0.031992f;
            DrawColourBar(cx - 0.012f, yc - 0.04f - h, cx + 0.012f, yc - 0.04f, kGrey);
        }
        sector = ((static_cast<int>(std::lround(16.0f * w.rotationAngle / (2.0f * kPi))) - 8) % 16 + 16) % 16;
    }
    FlushQuads();
    if (car->remote) return;
    for (int k = 0; k < TYRE_STRIPS; ++k) {
        float t = SurfaceTemperature(&w, axle, sector, k);
        t = t < -99.0f ? -99.0f : t > 999.0f ? 999.0f : t;
        char text[16];
        std::snprintf(text, sizeof text, "%.0f", double(t));
        DrawText(text, xc - 0.031992f + k * 0.031992f - TextWidth(text, 0.01725f, 0) * 0.5f, yc - 0.04f, 0.01725f,
                 0.03f, QUAD_PLAIN, HUD_WHITE, HUD_WHITE, TEXT_FULL_BOX, 0);
    }
}

}  // namespace

void FormatGForce(float gx, float gy, char* lineX, char* lineY, int size) {
    auto clamp = [](float v) { return v > 9.99f ? 9.99f : v; };
    const float ax = std::fabs(gx), ay = std::fabs(gy);
    const char cx = ax < 0.005f ? '\x7B' : gx >= 0.0f ? '\x7E' : '\x7F';
    const char cy = ay < 0.005f ? '\x7B' : gy >= 0.0f ? '\x7C' : '\x7D';
    std::snprintf(lineX, static_cast<size_t>(size), "%.2f %c", double(clamp(ax)), cx);
    std::snprintf(lineY, static_cast<size_t>(size), "%c %.2f", cy, double(clamp(ay)));
}

void Hud::DrawInfoPanel(Car* car, float scale, int clocks, bool pedals) {
    if (!car || HudState.listsHidden) return;
    if (HudInfoPanel == 3 || HudInfoPanel == 4) {
        if (GameMode == GAME_REPLAY) return;
        if (HudInfoPanel == 3)
            LiveSettings::Draw(car);
        else
            PitPanel::Draw(car);
        return;
    }
    if (HudInfoPanel != 1 && HudInfoPanel != 2) return;
    const PlayerSlot* slot = CurrentRace ? CurrentRace->PlayerByCar(car, nullptr) : nullptr;
    if (slot && slot->race.pitWorkItem) return;
    for (int i = 0; i < car->wheelCount; ++i) {
        if (HudInfoPanel == 1)
            DrawTyre(car, car->wheels[i], scale, clocks, pedals);
        else
            DrawLoads(car, car->wheels[i], scale, clocks, pedals);
    }
    const float r0 = pedals ? 0.92f : 1.0f;
    float R = clocks ? 0.48f : r0 - 0.12f;
    R -= 0.14f;
    const float L = R - 0.1f, c = (L + R) * 0.5f, ty = scale - 0.0475f;
    Box(L, scale - 0.1f, R, scale);
    char a[24], b[24];
    if (Options.screenFlags & SCREEN_ACCELEROMETER) {
        const Vec3f& acc = car->acceleration;
        float g = std::sqrt(acc.x * acc.x + acc.y * acc.y + acc.z * acc.z) / kGravity;
        std::snprintf(a, sizeof a, "%.2f", double(g > 9.99f ? 9.99f : g));
        Centred(a, c, ty - 0.0225f, 0.02f, 0.04f, kBoxText, SYMBOL_CODE_PAGE);
    } else {
        FormatGForce(car->gForce.x, car->gForce.y, a, b, sizeof a);
        Centred(a, c, ty, 0.02f, 0.04f, kBoxText, SYMBOL_CODE_PAGE);
        Centred(b, c, ty - 0.045f, 0.02f, 0.04f, kBoxText, SYMBOL_CODE_PAGE);
    }
    // The CT box, the mirror image of the g box.
    Box(-R, scale - 0.1f, -L, scale);
    const float cc = -(L + R) * 0.5f, h = (R - L) * 0.5f - 0.01f;
    float v = car->tractionFactor;
    v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    DrawColourBar(cc - h, ty + 0.005f, cc - h + 2.0f * h * v, ty + 0.025f, v > kCtRed ? kRed : kOrange);
    DrawColourBar(cc - h + 2.0f * h * v, ty + 0.005f, cc + h, ty + 0.025f, kGrey);
    FlushQuads();
    Centred(Tx(TX_3h_lbl_ct__), cc, ty - 0.045f, 0.02f, 0.04f, kBoxText, LanguagePage());
}

void DrawPedalBars(float handbrake, float clutch, float brake, float throttle, float X, float Y) {
    const float values[4] = {throttle, brake, clutch, handbrake};
    static const uint32_t kColours[4] = {0xFFA0FFA0u, 0xFFFA8C78u, 0xFFA0A0FFu, 0xFF949494u};
    for (int i = 0; i < 4; ++i) {
        const float right = X - 0.02f * i, left = right - 0.02f;
        const float v = values[i] < 0.0f ? 0.0f : values[i];
        DrawColourBar(left, Y - v * 0.15f, right, Y, kColours[i]);
        if (values[i] == 1.0f) DrawColourBar(left, Y - 0.15f, right, Y - 0.144f, HUD_WHITE);
    }
    FlushQuads();
}

namespace {

void SteeringNeedle(const SteeringGaugeRecord& g, float value, uint32_t colour, float cx, float cy, float iy,
                    float ix, float oy, float ox, float u, float v) {
    const float lock = g.lock != 0.0f ? g.lock : kPi / 4.0f;
    const float t0 = -(kGaugeHalfAngle * value / lock) - 0.009424779f, t1 = t0 + 0.018849558f;
    const int a = TextAddVertex(ix * std::sin(t0) + cx, cy - iy * std::cos(t0), u, v, colour);
    const int b = TextAddVertex(ox * std::sin(t0) + cx, cy - oy * std::cos(t0), u, v, colour);
    const int c = TextAddVertex(ox * std::sin(t1) + cx, cy - oy * std::cos(t1), u, v, colour);
    const int d = TextAddVertex(ix * std::sin(t1) + cx, cy - iy * std::cos(t1), u, v, colour);
    TextAddQuad(a, b, c, d);
}

}  // namespace

void DrawSteeringGauge(const SteeringGaugeRecord& g, float y) {
    SetGlyphTexture(GLYPH_SOLID);
    const Glyph& solid = CharacterSet.glyphs[GLYPH_SOLID];
    const float uL = solid.texRect[0], uR = solid.texRect[1], v = 0.5f * (solid.texRect[2] + solid.texRect[3]);
    const float cy = y + 1.1f - 0.19f, outer = 1.1f, inner = 1.1f - 0.006f * InterfaceAspectInv;
    const uint32_t text = ColourArgb(Options.clockText, 255), needle = ColourArgb(Options.clockNeedle, 255);
    constexpr int kSegments = 20;
    for (int i = 0; i < kSegments; ++i) {
        const float t0 = -kGaugeHalfAngle + 2.0f * kGaugeHalfAngle * i / kSegments;
        const float t1 = -kGaugeHalfAngle + 2.0f * kGaugeHalfAngle * (i + 1) / kSegments;
        const int a = TextAddVertex(outer * std::sin(t0), cy - outer * std::cos(t0), uL, v, text);
        const int b = TextAddVertex(outer * std::sin(t1), cy - outer * std::cos(t1), uL, v, text);
        const int c = TextAddVertex(inner * std::sin(t1), cy - inner * std::cos(t1), uR, v, text);
        const int d = TextAddVertex(inner * std::sin(t0), cy - inner * std::cos(t0), uR, v, text);
        TextAddQuad(a, b, c, d);
    }
    SteeringNeedle(g, g.inputB, 0xFF000000u, 0.0f, cy, inner - 0.0004f, inner, 1.1004f, 1.1f, uL, v);
    SteeringNeedle(g, g.inputA, needle, 0.0f, cy, inner - 0.0004f, inner, 1.1004f, 1.1f, uL, v);
    ResetGlyphTexture();
}

namespace {

// A picture quad and, around it, a frame of tx by ty pixels.
void FramedPicture(TextureHandle* texture, float x0, float y0, float x1, float y1, float u0, float u1, float v0,
                   float v1, uint32_t frame) {
    if (texture && BeginInterfaceGroup(texture)) {
        const int a = AddInterfaceVertex(x0, y0, u0, v0, HUD_WHITE);
        const int b = AddInterfaceVertex(x1, y0, u1, v0, HUD_WHITE);
        const int c = AddInterfaceVertex(x1, y1, u1, v1, HUD_WHITE);
        const int d = AddInterfaceVertex(x0, y1, u0, v1, HUD_WHITE);
        AddInterfaceQuad(a, b, c, d);
        EndInterfaceGroup();
    }
    const float ty = (std::floor(0.006f / (PixelUnitsY > 0.0f ? PixelUnitsY : 1.0f)) + 1.0f) * PixelUnitsY;
    const float tx = (std::floor(0.006f * InterfaceAspect / (PixelUnitsX > 0.0f ? PixelUnitsX : 1.0f)) + 1.0f) * PixelUnitsX;
    DrawColourBar(x0 - tx, y0 - ty, x1 + tx, y0, frame);
    DrawColourBar(x0 - tx, y1, x1 + tx, y1 + ty, frame);
    DrawColourBar(x0 - tx, y0, x0, y1, frame);
    DrawColourBar(x1, y0, x1 + tx, y1, frame);
    FlushQuads();
}

}  // namespace

void DrawMirrorOverlay(TextureHandle* texture, float pitch) {
    float c, h;
    if (StereoHud) {
        c = -0.65f;
        h = 0.075f;
    } else {
        float f = pitch / (-kPi / 8.0f);
        f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
        c = -0.8333f - 0.0666f * f;
        h = 0.08333f;
    }
    const float w = InterfaceAspect;
    FramedPicture(texture, -0.333f, c - h, 0.333f, c + h, 0.9995117f, 0.00048828125f, 0.125f - w * h * 1.5015014f,
                  0.125f + w * h * 1.5015014f, 0xFF000000u);
}

void DrawDashboardOverlay(TextureHandle* texture) {
    FramedPicture(texture, -0.2f, 0.38f, 0.2f, 0.62f, 0.0f, 1.0f, 0.0f, 0.5f, 0xFF808080u);
}

float Hud::DrawLogo() {
    const float k = InterfaceAspect * 0.46875f;
    ::DrawLogo(-1.0f, -0.97f, k - 1.0f, -0.82f, HUD_WHITE);
    const float size = 0.0225f;
    DrawTextShadowed(kWebAddress, k * 0.5f - 1.0f - TextWidth(kWebAddress, size, 0) * 0.5f, -0.84f, size, 0.04f,
                     HUD_WHITE, 0);
    return -0.8f;
}

TextureHandle* HudTargetHandle(Texture* target) {
    static Texture* targets[2] = {nullptr, nullptr};
    static TextureHandle* handles[2] = {nullptr, nullptr};
    if (!target) return nullptr;
    for (int i = 0; i < 2; ++i)
        if (targets[i] == target) return handles[i];
    const int slot = targets[0] ? 1 : 0;
    targets[slot] = target;
    handles[slot] = CreateTextureHandle(target, 0);
    return handles[slot];
}
