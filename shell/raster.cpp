// The glyph rasteriser, the font pages and the pixel font.
#include "shell/raster.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "base/fixmath.h"
#include "base/options.h"
#include "base/services.h"
#include "shell/charset.h"
#include "shell/services.h"
#include "shell/textdraw.h"

GlyphRaster CurrentGlyphRaster = {};

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr Colour kErrorColour = {250, 140, 120, 0};

int Nint(float v) { return RoundToInt32(v); }

struct Edge {
    int64_t x, dir, dx, dy, err;
    bool steep;
};

void SetupEdge(Edge& e, RasterPoint s, RasterPoint t) {
    e.x = s.x >> 2;
    // An edge without horizontal extent keeps its column: with direction -1
    // its error would start at dy and move it one pixel left.
    e.dir = t.x >= s.x ? 1 : -1;
    e.dx = std::llabs(static_cast<int64_t>(t.x) - s.x);
    e.dy = static_cast<int64_t>(t.y) - s.y;
    const int64_t fx = s.x & 3, fy = s.y & 3;
    e.steep = e.dx <= e.dy;
    if (e.steep)
        e.err = (e.dir > 0 ? (fx * e.dy) >> 2 : e.dy - ((fx * e.dy) >> 2)) - ((fy * e.dx) >> 2) + e.dx;
    else if (e.dir < 0)
        e.err = ((fy * e.dx) >> 2) + ((fx * e.dy) >> 2);
    else
        e.err = ((fy * e.dx) >> 2) - ((fx * e.dy) >> 2) + e.dy;
}

void StepShallow(Edge& e) {
    if (e.steep || e.dy <= 0) return;
    while (e.err < e.dx) {
        e.x += e.dir;
        e.err += e.dy;
    }
    e.err -= e.dx;
}

void StepSteep(Edge& e) {
    if (!e.steep) return;
    e.err += e.dx;
    if (e.err >= e.dy) {
        e.x += e.dir;
        e.err -= e.dy;
    }
}

void Span(int row, int64_t x0, int64_t x1, uint16_t colour) {
    const GlyphRaster& r = CurrentGlyphRaster;
    if (x0 < 0) x0 = 0;
    if (x1 > r.width) x1 = r.width;
    uint16_t* line = r.pixels + static_cast<size_t>(row) * r.pitch;
    for (int64_t x = x0; x < x1; ++x) line[x] = colour;
}

RasterPoint DesignToRaster(Vec2f p, int qx, int qy, int wq, int hq) {
    return RasterPoint{qx + Nint(wq * p.x / 7.0f), qy + Nint((1.0f - p.y / 9.0f) * hq)};
}

}  // namespace

void ClearRaster(uint16_t colour) {
    const GlyphRaster& r = CurrentGlyphRaster;
    if (!r.pixels) return;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) r.pixels[static_cast<size_t>(y) * r.pitch + x] = colour;
}

void FillRect16(int x0, int y0, int x1, int y1, uint16_t colour) {
    const GlyphRaster& r = CurrentGlyphRaster;
    if (!r.pixels) return;
    if (y0 < 0) y0 = 0;
    if (y1 > r.height) y1 = r.height;
    for (int y = y0; y < y1; ++y) Span(y, x0, x1, colour);
}

void FillPolygon16(const RasterPoint v[3], uint16_t colour) {
    const GlyphRaster& r = CurrentGlyphRaster;
    if (!r.pixels) return;
    int t = 0;
    for (int i = 1; i < 3; ++i)
        if (v[i].y < v[t].y) t = i;
    const int a = (t + 1) % 3, b = (t + 2) % 3;
    Edge edgeA, edgeB;
    SetupEdge(edgeA, v[t], v[a]);
    SetupEdge(edgeB, v[t], v[b]);
    int row = v[t].y >> 2;
    if (row < 0) return;
    int last = (v[a].y > v[b].y ? v[a].y : v[b].y) >> 2;
    int end = last < r.clipEnd ? last : r.clipEnd;
    if (end > r.height) end = r.height;
    const bool middleIsA = v[a].y <= v[b].y;
    const int middleRow = (middleIsA ? v[a].y : v[b].y) >> 2;
    for (; row < end; ++row) {
        if (row == middleRow) {
            if (middleIsA)
                SetupEdge(edgeA, v[a], v[b]);
            else
                SetupEdge(edgeB, v[b], v[a]);
        }
        StepShallow(edgeA);
        StepShallow(edgeB);
        if (row >= r.clipTop && edgeA.x < edgeB.x) Span(row, edgeA.x, edgeB.x, colour);
        StepSteep(edgeA);
        StepSteep(edgeB);
    }
}

void FillEllipse16(int cx, int cy, int rx, int ry, uint16_t colour, int n) {
    if (n < 1) return;
    RasterPoint first{cx + rx, cy};
    RasterPoint previous = first;
    for (int j = 1; j <= n; ++j) {
        float angle = kTwoPi * static_cast<float>(j) / static_cast<float>(n);
        RasterPoint rim =
            j == n ? first : RasterPoint{cx + Nint(std::cos(angle) * rx), cy - Nint(std::sin(angle) * ry)};
        RasterPoint tri[3] = {{cx, cy}, previous, rim};
        FillPolygon16(tri, colour);
        previous = rim;
    }
}

void Glyph::Rasterise(const Glyph* glyph, float x, float y, float width, float height, uint16_t colour) {
    if (!glyph) return;
    const Glyph& g = *glyph;
    const GlyphRaster& r = CurrentGlyphRaster;
    if (!r.pixels) return;
    const int wp = r.width, hp = r.height;
    const int qx = Nint(2.0f * wp * x) + 2 * wp;
    const int qy = Nint(2.0f * hp * y) + 2 * hp;
    const int wq = Nint(2.0f * wp * width);
    const int hq = Nint(2.0f * hp * height);
    auto at = [&](Vec2f p) { return DesignToRaster(p, qx, qy, wq, hq); };
    for (int i = 0; i < g.triangleCount; ++i) {
        const GlyphTriangle& t = g.triangles[i];
        RasterPoint v[3] = {at(g.points[t.p[0]]), at(g.points[t.p[1]]), at(g.points[t.p[2]])};
        FillPolygon16(v, colour);
    }
    for (int i = 0; i < g.ellipseCount; ++i) {
        const GlyphEllipse& e = g.ellipses[i];
        RasterPoint c = at(g.points[e.centre]);
        FillEllipse16(c.x, c.y, Nint(e.radiusX * 0.1f * wq / 7.0f), Nint(e.radiusY * 0.1f * hq / 9.0f),
                      colour, 24);
    }
    const int steps = CharacterSet.strokeSteps < 1 ? 1 : CharacterSet.strokeSteps;
    for (int i = 0; i < g.strokeCount; ++i) {
        const GlyphStroke& k = g.strokes[i];
        const GlyphSegment& sa = g.segments[k.segmentA];
        const GlyphSegment& sb = g.segments[k.segmentB];
        Vec2f prev0 = g.points[k.flagA ? sa.a : sa.b];
        Vec2f prev1 = g.points[k.flagA ? sa.b : sa.a];
        for (int step = 1; step <= steps; ++step) {
            Vec2f new0, new1;
            if (step == steps) {
                new0 = g.points[k.flagB ? sb.b : sb.a];
                new1 = g.points[k.flagB ? sb.a : sb.b];
            } else {
                float f = static_cast<float>(step) / static_cast<float>(steps);
                Vec2f p{k.start.x + f * (k.end.x - k.start.x), k.start.y + f * (k.end.y - k.start.y)};
                Vec2f d{k.d0.x + f * (k.d1.x - k.d0.x), k.d0.y + f * (k.d1.y - k.d0.y)};
                float h0 = k.side[0].Value(f), h1 = k.side[1].Value(f);
                new0 = Vec2f{p.x + h0 * d.x, p.y + h0 * d.y};
                new1 = Vec2f{p.x + h1 * d.x, p.y + h1 * d.y};
            }
            RasterPoint t1[3] = {at(prev0), at(prev1), at(new1)};
            RasterPoint t2[3] = {at(prev0), at(new1), at(new0)};
            FillPolygon16(t1, colour);
            FillPolygon16(t2, colour);
            prev0 = new0;
            prev1 = new1;
        }
    }
}

void ReleaseFontPages() {
    for (int p = 0; p < FONT_PAGES; ++p) {
        char name[16];
        std::snprintf(name, sizeof name, "FONT%d_AON", p);
        if (FontPageTextures[p]) TextReleaseTexture(FontPageTextures[p], name);
        FontPageTextures[p] = nullptr;
    }
}

int BuildFontPages() {
    constexpr int kSide = 1024;
    constexpr float kCellWidth = 0.15625f, kCellHeight = 0.234375f, kGap = 0.015625f;
    ReleaseFontPages();
    CharacterSet.strokeSteps = 7;
    CharacterSet.glyphSpacing = 0.1f;
    std::unique_ptr<uint16_t[]> surface(new (std::nothrow) uint16_t[kSide * kSide]);
    std::unique_ptr<uint32_t[]> texels(new (std::nothrow) uint32_t[kSide * kSide]);
    if (!surface || !texels) return 0;
    const GlyphRaster saved = CurrentGlyphRaster;
    CurrentGlyphRaster = GlyphRaster{surface.get(), kSide, kSide, kSide, 0, 120};
    int made = 0;
    int g = 0;
    for (int p = 0; p < FONT_PAGES && g < GLYPH_COUNT; ++p) {
        ClearRaster(0);
        float x = -0.984375f, y = -0.9921875f, y0 = -1.0f;
        CurrentGlyphRaster.clipTop = 0;
        CurrentGlyphRaster.clipEnd = 120;
        for (; g < GLYPH_COUNT; ++g) {
            Glyph& glyph = CharacterSet.glyphs[g];
            if (g > GLYPH_UNKNOWN && glyph.count == 0) {
                const Glyph& unknown = CharacterSet.glyphs[GLYPH_UNKNOWN];
                glyph.fontPage = unknown.fontPage;
                for (int i = 0; i < 4; ++i) glyph.texRect[i] = unknown.texRect[i];
                continue;
            }
            float w = glyph.advance * kCellWidth / 7.0f;
            if (x + w + kGap > 1.0f) {
                x = -0.984375f;
                y += 0.25f;
                y0 += 0.25f;
                CurrentGlyphRaster.clipTop += 128;
                CurrentGlyphRaster.clipEnd += 128;
                if (y > 0.99f) break;  // the page is full: this glyph starts the next
            }
            Glyph::Rasterise(&glyph, x, y, kCellWidth, kCellHeight, 255);
            glyph.fontPage = p;
            glyph.texRect[0] = (x - 0.0078125f + 1.0f) * 0.5f;
            glyph.texRect[1] = (x + w + 1.0f) * 0.5f + 0.00390625f;
            glyph.texRect[2] = (y0 + 1.0f) * 0.5f;
            glyph.texRect[3] = y0 * 0.5f + 0.615f;
            x += w + kGap;
        }
        for (int i = 0; i < kSide * kSide; ++i) texels[i] = surface[i] ? 0xFFFFFFFFu : 0x00FFFFFFu;
        char name[16];
        std::snprintf(name, sizeof name, "FONT%d_AON", p);
        TextureHandle* handle = TextTextureFromMemory(name, texels.get(), kSide);
        if (!handle) {
            MsgF2("Can't create :", name, kErrorColour);
        } else {
            ++made;
        }
        FontPageTextures[p] = handle;
    }
    CurrentGlyphRaster = saved;
    return made;
}

int DrawColouredTextToPixels(PixelTarget* target, const char* text, int x, int y, Colour colour,
                             int codePage) {
    if (!target || !target->pixels || !text) return x;
    SetCodePage(codePage);
    Colour current = colour;
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    for (; *s; ++s) {
        int glyph = -1;
        uint8_t c = *s;
        if (c == '^') {
            uint8_t n = s[1];
            if (!n) {
                glyph = '^' - 32;
            } else {
                ++s;
                if (n >= '0' && n <= '7') {
                    current = Colour{static_cast<uint8_t>(n & 1 ? 255 : 0),
                                     static_cast<uint8_t>(n & 2 ? 255 : 0),
                                     static_cast<uint8_t>(n & 4 ? 255 : 0), 0};
                    continue;
                }
                if (n == '8' || n == '9' || n == ':') {
                    current = colour;
                    if (n == '8') SetCodePage(codePage);
                    if (n == ':') SetCodePage(0);
                    continue;
                }
                int t = TranslateCaretCode(n, nullptr);
                if (t < 32) continue;
                c = static_cast<uint8_t>(t);
            }
        } else if (c < 32) {
            continue;
        }
        if (glyph < 0) {
            const CodePageEntry& e = CharacterSet.current->Entry(c);
            if (e.flags & (CP_LEAD_EXTRA | CP_LEAD_EMPTY)) {
                glyph = GLYPH_UNKNOWN;
                if (s[1]) ++s;
            } else {
                glyph = e.glyph;
            }
        }
        const Glyph& g = CharacterSet.glyphs[glyph < GLYPH_COUNT ? glyph : GLYPH_UNKNOWN];
        if (glyph != GLYPH_SPACE) {
            for (int row = 0; row < GLYPH_PIXEL_ROWS; ++row) {
                int py = y + row;
                if (py < 0 || py >= target->height) continue;
                for (int col = 0; col < g.pixelWidth; ++col) {
                    int px = x + col;
                    int i = row * g.pixelWidth + col;
                    if (px < 0 || px >= target->width || i >= GLYPH_PIXEL_MAP_BYTES) continue;
                    uint8_t v = g.pixelMap[i];
                    if (v < 128) continue;
                    uint32_t r = current.r * v / 256, gr = current.g * v / 256, b = current.b * v / 256;
                    target->pixels[static_cast<size_t>(py) * target->pitch + px] = (r << 16) | (gr << 8) | b;
                }
            }
        }
        x += g.pixelWidth + 1;
    }
    return x;
}
