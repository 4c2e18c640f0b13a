// Default text content: the character set file data/abc/vkr.abc with the
// program's own vector glyphs.
//
// Glyphs are drawn with a round pen along centre lines: every straight piece
// becomes a quadrilateral of two triangles and every joint and end a round
// dot, so a glyph is only triangles and ellipses. Metrics of the centre
// lines in the 7 x 9 design box: baseline 2.5, x-height 5.7, capitals and
// ascenders 8.0, descenders 0.7; the pen is 1.0 wide (accents 0.8).
//
// Accented letters are a base glyph and an accent glyph drawn over it (the
// code-page entry's accent); capitals raise theirs to the top of the line.
// The code pages map bytes through the system's iconv tables to Unicode,
// and from there to the glyphs; the double-byte code pages get an extra
// page per lead byte that holds the Unicode character of each trail byte.
#include <iconv.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/types.h"
#include "content/generators.h"
#include "platform/files.h"
#include "shell/charset.h"
#include "shell/raster.h"

namespace content {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kPen = 1.0f;

// The single-precision functions of the maths library may miss the
// nearest float by one unit where a compiler that works them out for
// constant arguments does not, so the glyphs would depend on what the
// compiler folded. Worked out in double and rounded once, they come out
// the nearest float whichever way they are computed.
float Cos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float Sin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float Hypot(float x, float y) { return static_cast<float>(std::hypot(static_cast<double>(x), static_cast<double>(y))); }
constexpr float kAccentPen = 0.8f;

// Glyph indices beyond printable ASCII.
enum : int {
    G_ACUTE = 96,
    G_GRAVE,
    G_CIRCUMFLEX,
    G_TILDE,
    G_DIAERESIS,
    G_RING,
    G_CEDILLA,
    G_CARON,
    G_BREVE,
    G_MACRON,
    G_DOT,
    G_OGONEK,
    G_DOUBLE_ACUTE,
    G_ACUTE_I,
    G_GRAVE_I,
    G_CIRCUMFLEX_I,
    G_DIAERESIS_I,  // narrow accents over i and I
    G_DOTLESS_I,
    G_SHARP_S,
    G_AE_SMALL,
    G_AE,
    G_O_SLASH_SMALL,
    G_O_SLASH,
    G_ETH_SMALL,
    G_ETH,
    G_THORN_SMALL,
    G_THORN,
    G_INV_EXCLAIM,
    G_INV_QUESTION,
    G_LEFT_GUILLEMET,
    G_RIGHT_GUILLEMET,
    G_DEGREE,
    G_TIMES,
    G_DIVIDE,
    G_POUND,
    G_EURO,
    G_COPYRIGHT,
    G_REGISTERED,
    G_MICRO,
    G_MIDDLE_DOT,
    G_EN_DASH,
    G_EM_DASH,
    G_ELLIPSIS,
    G_LEFT_QUOTE,
    G_RIGHT_QUOTE,
    G_LEFT_DOUBLE_QUOTE,
    G_RIGHT_DOUBLE_QUOTE,
    G_BULLET,
    G_CENT,
    G_YEN,
    G_PLUS_MINUS,
    G_NOT,
    G_BROKEN_BAR,
    G_TRADE_MARK,
    G_SINGLE_LEFT_GUILLEMET,
    G_SINGLE_RIGHT_GUILLEMET,
    G_LOW_DOUBLE_QUOTE,
    G_DAGGER,
    G_OE_SMALL,
    G_OE,
    G_L_STROKE_SMALL,
    G_L_STROKE,
    G_D_STROKE_SMALL,
    G_F_HOOK,
    G_SECTION,
    G_LAST_DESIGNED
};
static_assert(G_LAST_DESIGNED <= GLYPH_NOT_SHOWN);

// Shapes drawn both as capitals and as small forms: the Cyrillic letters
// unlike Latin ones, and the Latin capitals whose small forms are Cyrillic
// lower-case letters (v, k, m, n, t of Cyrillic).
enum Shape : int {
    S_BE,
    S_GHE,
    S_DE,
    S_ZHE,
    S_ZE,
    S_I,
    S_EL,
    S_PE,
    S_U,
    S_EF,
    S_TSE,
    S_CHE,
    S_SHA,
    S_SHCHA,
    S_HARD,
    S_YERU,
    S_SOFT,
    S_E,
    S_YU,
    S_YA,
    S_CYRILLIC_COUNT,
    S_LATIN_B = S_CYRILLIC_COUNT,
    S_LATIN_K,
    S_LATIN_M,
    S_LATIN_H,
    S_LATIN_T,
    S_COUNT
};
constexpr int G_CYRILLIC = GLYPH_NOT_SHOWN + 1;                  // capitals, in Shape order
constexpr int G_CYRILLIC_SMALL = G_CYRILLIC + S_CYRILLIC_COUNT;  // their small forms
constexpr int G_LATIN_SMALL_CAPS = G_CYRILLIC_SMALL + S_CYRILLIC_COUNT;
enum : int {
    G_GREEK_DELTA = G_LATIN_SMALL_CAPS + (S_COUNT - S_CYRILLIC_COUNT),
    G_GREEK_THETA,
    G_GREEK_LAMDA,
    G_GREEK_XI,
    G_GREEK_SIGMA,
    G_GREEK_PSI,
    G_GREEK_OMEGA,
    G_GREEK_END
};
static_assert(G_GREEK_END <= GLYPH_SOLID);

// The dashboard and symbol glyphs of the symbol code page (SYMBOL_CODE_PAGE):
// seven-segment digits, arrows, the replay controls and the warning lamps.
enum : int {
    G_SEG_DIGIT = G_GREEK_END,  // ten seven-segment digits 0..9
    G_SEG_MINUS = G_SEG_DIGIT + 10,
    G_SEG_POINT,
    G_SEG_REVERSE,  // the gear R
    G_SEG_NEUTRAL,  // the gear N
    G_ARROW_UP,
    G_ARROW_DOWN,
    G_ARROW_LEFT,
    G_ARROW_RIGHT,
    G_CENTRE_DOT,
    G_PAUSE_BAR,
    G_VIEW_EYE,
    G_CAR_SIDE,
    G_LAMP_DISC,
    G_TEMPERATURE,
    G_FUEL_PUMP,
    G_SHIFT_UP,
    G_MAIN_BEAM,
    G_HANDBRAKE,
    G_ABS,
    G_DAMAGE,
    G_OIL,
    G_BATTERY,
    G_DROP,
    G_PIT_LIMITER,
    G_HAZARD,
    G_HAZARD_OUTLINE,
    G_INDICATOR_LEFT,
    G_INDICATOR_RIGHT,
    G_INDICATOR_LEFT_OUTLINE,
    G_INDICATOR_RIGHT_OUTLINE,
    G_SYMBOLS_END
};
static_assert(G_SYMBOLS_END <= GLYPH_SOLID);

constexpr int kStoredGlyphs = GLYPH_POINTER + 1;

struct P {
    float x, y;
};

class Builder {
public:
    explicit Builder(Glyph* g) : glyph_(g) {}
    ~Builder() { Commit(); }
    float pen = kPen;
    // Small forms: capital shapes squeezed from the capital height to the
    // x-height over the baseline.
    bool small = false;

    // A polyline along the points.
    void L(std::initializer_list<P> points) { Line(std::vector<P>(points)); }
    // An arc around (cx, cy) from angle a0 to a1 in degrees (a1 below a0
    // runs clockwise).
    void A(float cx, float cy, float rx, float ry, float a0, float a1) {
        Line(ArcPoints(cx, cy, rx, ry, a0, a1));
    }
    // A whole ring.
    void O(float cx, float cy, float rx, float ry) { A(cx, cy, rx, ry, 0.0f, 360.0f); }
    // A round dot.
    void D(float x, float y, float r) { Dot(Form(P{x, y}), r); }
    // A filled convex polygon.
    void F(std::initializer_list<P> points) {
        std::vector<P> v(points);
        int first = Point(v[0]);
        for (size_t i = 1; i + 1 < v.size(); ++i) {
            // One after the other, the later corner first (as the file has
            // always held them): Point adds new points, so the order of the
            // calls is the order of the points, whatever the compiler.
            const int c = Point(v[i + 1]);
            const int b = Point(v[i]);
            Triangle(first, b, c);
        }
    }
    // A point that only widens the glyph's advance.
    void Width(float x) { Point(P{x, 0.0f}); }

    static std::vector<P> ArcPoints(float cx, float cy, float rx, float ry, float a0, float a1) {
        float sweep = std::fabs(a1 - a0);
        int n = static_cast<int>(std::ceil(sweep / 30.0f));
        if (n < 3) n = 3;
        std::vector<P> v;
        for (int i = 0; i <= n; ++i) {
            float a = (a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n)) * kPi / 180.0f;
            v.push_back(P{cx + rx * Cos(a), cy + ry * Sin(a)});
        }
        return v;
    }
    void Line(const std::vector<P>& points) {
        std::vector<P> v;
        for (P p : points) v.push_back(Form(p));
        for (size_t i = 0; i + 1 < v.size(); ++i) Piece(v[i], v[i + 1]);
        // A closed ring needs its first joint only once.
        bool closed = v.size() > 2 && std::fabs(v.front().x - v.back().x) < 1e-4f &&
                      std::fabs(v.front().y - v.back().y) < 1e-4f;
        for (size_t i = 0; i < v.size() - (closed ? 1 : 0); ++i) Dot(v[i], pen * 0.5f);
    }

private:
    P Form(P p) const { return small ? P{p.x, 2.5f + (p.y - 2.5f) * (3.2f / 5.5f)} : p; }
    int Point(P p) {
        for (size_t i = 0; i < points_.size(); ++i)
            if (points_[i].x == p.x && points_[i].y == p.y) return static_cast<int>(i);
        points_.push_back(Vec2f{p.x, p.y});
        return static_cast<int>(points_.size()) - 1;
    }
    // Triangles are stored counter-clockwise (y up): the rasteriser fills
    // one winding only.
    void Triangle(int a, int b, int c) {
        const Vec2f &pa = points_[a], &pb = points_[b], &pc = points_[c];
        float cross = (pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x);
        if (cross == 0.0f) return;
        if (cross < 0.0f) std::swap(b, c);
        triangles_.push_back(
            GlyphTriangle{{static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c)}});
    }
    void Piece(P p, P q) {
        float dx = q.x - p.x, dy = q.y - p.y, len = Hypot(dx, dy);
        if (len <= 0.0f) return;
        float nx = -dy / len * pen * 0.5f, ny = dx / len * pen * 0.5f;
        int a = Point(P{p.x + nx, p.y + ny}), b = Point(P{p.x - nx, p.y - ny});
        int c = Point(P{q.x - nx, q.y - ny}), d = Point(P{q.x + nx, q.y + ny});
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    void Dot(P p, float r) {
        uint8_t tenths = static_cast<uint8_t>(std::lround(r * 10.0f));
        ellipses_.push_back(GlyphEllipse{static_cast<uint8_t>(Point(p)), tenths, tenths});
    }
    void Commit() {
        if (points_.size() > 256 || triangles_.size() > 255 || ellipses_.size() > 255) {
            std::fprintf(stderr, "vkr_content: a glyph has too many parts\n");
            points_.resize(0);
            triangles_.clear();
            ellipses_.clear();
        }
        Glyph& g = *glyph_;
        g.Free();
        g.count = static_cast<int32_t>(points_.size());
        g.points = g.count ? new Vec2f[g.count] : nullptr;
        for (int i = 0; i < g.count; ++i) g.points[i] = points_[i];
        g.triangleCount = static_cast<uint8_t>(triangles_.size());
        g.triangles = g.triangleCount ? new GlyphTriangle[g.triangleCount] : nullptr;
        for (int i = 0; i < g.triangleCount; ++i) g.triangles[i] = triangles_[i];
        g.ellipseCount = static_cast<uint8_t>(ellipses_.size());
        g.ellipses = g.ellipseCount ? new GlyphEllipse[g.ellipseCount] : nullptr;
        for (int i = 0; i < g.ellipseCount; ++i) g.ellipses[i] = ellipses_[i];
    }

    Glyph* glyph_;
    std::vector<Vec2f> points_;
    std::vector<GlyphTriangle> triangles_;
    std::vector<GlyphEllipse> ellipses_;
};

Glyph* G(int index) { return &CharacterSet.glyphs[index]; }
Glyph* C(char c) { return &CharacterSet.glyphs[c - 32]; }

void DrawShape(Builder& b, int shape) {
    switch (shape) {
        case S_BE:
            b.L({{5, 8}, {1, 8}, {1, 2.5f}, {3.8f, 2.5f}});
            b.L({{1, 5.3f}, {3.8f, 5.3f}});
            b.A(3.8f, 3.9f, 1.3f, 1.4f, 90, -90);
            break;
        case S_GHE: b.L({{5, 8}, {1, 8}, {1, 2.5f}}); break;
        case S_DE:
            b.L({{0.6f, 1.2f}, {0.6f, 2.5f}, {5.6f, 2.5f}, {5.6f, 1.2f}});
            b.L({{1.4f, 2.5f}, {2.6f, 8}, {4.8f, 8}, {4.8f, 2.5f}});
            break;
        case S_ZHE:
            b.L({{3.5f, 2.5f}, {3.5f, 8}});
            b.L({{0.6f, 8}, {3.5f, 5.3f}, {0.6f, 2.5f}});
            b.L({{6.4f, 8}, {3.5f, 5.3f}, {6.4f, 2.5f}});
            break;
        case S_ZE:
            b.A(2.9f, 6.65f, 1.9f, 1.35f, 150, -90);
            b.A(2.9f, 3.9f, 2.1f, 1.4f, 90, -150);
            break;
        case S_I: b.L({{1, 8}, {1, 2.5f}, {5, 8}, {5, 2.5f}}); break;
        case S_EL: b.L({{0.6f, 2.5f}, {1.4f, 2.7f}, {2.2f, 8}, {5, 8}, {5, 2.5f}}); break;
        case S_PE: b.L({{1, 2.5f}, {1, 8}, {5, 8}, {5, 2.5f}}); break;
        case S_U:
            b.L({{0.8f, 8}, {3.1f, 4.3f}});
            b.L({{5.6f, 8}, {2.6f, 2.5f}, {1.2f, 2.5f}});
            break;
        case S_EF:
            b.O(3.5f, 5.4f, 2.5f, 1.7f);
            b.L({{3.5f, 8.3f}, {3.5f, 2.2f}});
            break;
        case S_TSE:
            b.L({{1, 8}, {1, 2.5f}, {5, 2.5f}, {5, 8}});
            b.L({{5, 2.5f}, {5.9f, 2.5f}, {5.9f, 1.2f}});
            break;
        case S_CHE:
            b.L({{1, 8}, {1, 5.8f}, {1.8f, 5.0f}, {5, 5.0f}});
            b.L({{5, 8}, {5, 2.5f}});
            break;
        case S_SHA:
            b.L({{1, 8}, {1, 2.5f}, {6.2f, 2.5f}, {6.2f, 8}});
            b.L({{3.6f, 8}, {3.6f, 2.5f}});
            break;
        case S_SHCHA:
            b.L({{1, 8}, {1, 2.5f}, {6.2f, 2.5f}, {6.2f, 8}});
            b.L({{3.6f, 8}, {3.6f, 2.5f}});
            b.L({{6.2f, 2.5f}, {6.9f, 2.5f}, {6.9f, 1.2f}});
            break;
        case S_HARD:
            b.L({{0.6f, 8}, {1.8f, 8}, {1.8f, 2.5f}, {4.4f, 2.5f}});
            b.L({{1.8f, 5.3f}, {4.4f, 5.3f}});
            b.A(4.4f, 3.9f, 1.2f, 1.4f, 90, -90);
            break;
        case S_YERU:
            b.L({{1, 8}, {1, 2.5f}, {3.2f, 2.5f}});
            b.L({{1, 5.3f}, {3.2f, 5.3f}});
            b.A(3.2f, 3.9f, 1.2f, 1.4f, 90, -90);
            b.L({{5.6f, 8}, {5.6f, 2.5f}});
            break;
        case S_SOFT:
            b.L({{1, 8}, {1, 2.5f}, {3.6f, 2.5f}});
            b.L({{1, 5.3f}, {3.6f, 5.3f}});
            b.A(3.6f, 3.9f, 1.3f, 1.4f, 90, -90);
            break;
        case S_E:
            b.A(2.6f, 5.25f, 2.6f, 2.75f, -130, 130);
            b.L({{2.2f, 5.3f}, {5.1f, 5.3f}});
            break;
        case S_YU:
            b.L({{1, 2.5f}, {1, 8}});
            b.L({{1, 5.25f}, {2.4f, 5.25f}});
            b.O(4.4f, 5.25f, 1.9f, 2.75f);
            break;
        case S_YA:
            b.L({{5, 2.5f}, {5, 8}, {2.2f, 8}});
            b.L({{5, 5.0f}, {2.2f, 5.0f}});
            b.A(2.2f, 6.5f, 1.3f, 1.5f, 90, 270);
            b.L({{2.8f, 5.0f}, {0.8f, 2.5f}});
            break;
        case S_LATIN_B:
            b.L({{4, 8}, {1, 8}, {1, 2.5f}, {4.2f, 2.5f}});
            b.L({{1, 5.3f}, {4, 5.3f}});
            b.A(4, 6.65f, 1.0f, 1.35f, 90, -90);
            b.A(4.2f, 3.9f, 1.2f, 1.4f, 90, -90);
            break;
        case S_LATIN_K:
            b.L({{1, 2.5f}, {1, 8}});
            b.L({{5, 8}, {1, 4.2f}});
            b.L({{2.4f, 5.5f}, {5.2f, 2.5f}});
            break;
        case S_LATIN_M: b.L({{1, 2.5f}, {1, 8}, {3.5f, 4.5f}, {6, 8}, {6, 2.5f}}); break;
        case S_LATIN_H:
            b.L({{1, 2.5f}, {1, 8}});
            b.L({{5, 2.5f}, {5, 8}});
            b.L({{1, 5.3f}, {5, 5.3f}});
            break;
        case S_LATIN_T:
            b.L({{0.8f, 8}, {5.8f, 8}});
            b.L({{3.3f, 8}, {3.3f, 2.5f}});
            break;
        default: break;
    }
}

void CyrillicAndGreekGlyphs() {
    for (int s = 0; s < S_CYRILLIC_COUNT; ++s) {
        {
            Builder b(G(G_CYRILLIC + s));
            DrawShape(b, s);
        }
        {
            Builder b(G(G_CYRILLIC_SMALL + s));
            b.small = true;
            DrawShape(b, s);
        }
    }
    for (int s = S_LATIN_B; s < S_COUNT; ++s) {
        Builder b(G(G_LATIN_SMALL_CAPS + s - S_LATIN_B));
        b.small = true;
        DrawShape(b, s);
    }
    {
        Builder b(G(G_GREEK_DELTA));
        b.L({{1, 2.5f}, {3.25f, 8}, {5.5f, 2.5f}, {1, 2.5f}});
    }
    {
        Builder b(G(G_GREEK_THETA));
        b.O(3.5f, 5.25f, 2.5f, 2.75f);
        b.L({{2.2f, 5.25f}, {4.8f, 5.25f}});
    }
    {
        Builder b(G(G_GREEK_LAMDA));
        b.L({{1, 2.5f}, {3.25f, 8}, {5.5f, 2.5f}});
    }
    {
        Builder b(G(G_GREEK_XI));
        b.L({{1, 8}, {5, 8}});
        b.L({{1.6f, 5.25f}, {4.4f, 5.25f}});
        b.L({{1, 2.5f}, {5, 2.5f}});
    }
    {
        Builder b(G(G_GREEK_SIGMA));
        b.L({{5, 8}, {1, 8}, {3.2f, 5.25f}, {1, 2.5f}, {5, 2.5f}});
    }
    {
        Builder b(G(G_GREEK_PSI));
        auto v = std::vector<P>{{1, 8}};
        for (P p : Builder::ArcPoints(3.25f, 6.2f, 2.25f, 1.4f, 180, 360)) v.push_back(p);
        v.push_back({5.5f, 8});
        b.Line(v);
        b.L({{3.25f, 8}, {3.25f, 2.5f}});
    }
    {
        Builder b(G(G_GREEK_OMEGA));
        b.A(3.5f, 5.6f, 2.4f, 2.4f, -60, 240);
        b.L({{0.8f, 2.5f}, {2.3f, 2.5f}, {2.3f, 3.5f}});
        b.L({{4.7f, 3.5f}, {4.7f, 2.5f}, {6.2f, 2.5f}});
    }
}

void AsciiGlyphs() {
    {
        Builder b(C(' '));
        b.Width(3.0f);
    }
    {
        Builder b(C('!'));
        b.L({{1.5f, 8}, {1.5f, 4.2f}});
        b.D(1.5f, 2.7f, 0.6f);
    }
    {
        Builder b(C('"'));
        b.L({{1.2f, 8.3f}, {1.2f, 6.8f}});
        b.L({{2.8f, 8.3f}, {2.8f, 6.8f}});
    }
    {
        Builder b(C('#'));
        b.L({{2, 2.5f}, {2.6f, 8}});
        b.L({{3.9f, 2.5f}, {4.5f, 8}});
        b.L({{1, 4.2f}, {5.4f, 4.2f}});
        b.L({{1.2f, 6.3f}, {5.6f, 6.3f}});
    }
    {
        Builder b(C('$'));
        b.A(3.1f, 6.5f, 1.9f, 1.2f, 20, 270);
        b.A(3.1f, 4.1f, 2.0f, 1.2f, 90, -160);
        b.L({{3.1f, 8.4f}, {3.1f, 2.1f}});
    }
    {
        Builder b(C('%'));
        b.O(1.8f, 6.9f, 0.8f, 0.9f);
        b.O(4.8f, 3.6f, 0.8f, 0.9f);
        b.L({{1.2f, 2.5f}, {5.4f, 8}});
    }
    {
        Builder b(C('&'));
        b.O(2.6f, 6.9f, 1.1f, 1.0f);
        b.L({{3.3f, 6.1f}, {5.5f, 2.5f}});
        b.A(2.9f, 3.9f, 1.9f, 1.4f, 130, 340);
    }
    {
        Builder b(C('\''));
        b.L({{1.2f, 8.3f}, {1.2f, 6.8f}});
    }
    {
        Builder b(C('('));
        b.A(4.0f, 5.25f, 2.5f, 3.3f, 120, 240);
    }
    {
        Builder b(C(')'));
        b.A(0.5f, 5.25f, 2.5f, 3.3f, 60, -60);
    }
    {
        Builder b(C('*'));
        b.L({{3, 8}, {3, 5}});
        b.L({{1.7f, 7.3f}, {4.3f, 5.7f}});
        b.L({{1.7f, 5.7f}, {4.3f, 7.3f}});
    }
    {
        Builder b(C('+'));
        b.L({{1, 5}, {5, 5}});
        b.L({{3, 3}, {3, 7}});
    }
    {
        Builder b(C(','));
        b.D(1.6f, 2.9f, 0.55f);
        b.L({{1.6f, 2.9f}, {1.0f, 1.5f}});
    }
    {
        Builder b(C('-'));
        b.L({{1, 5}, {4, 5}});
    }
    {
        Builder b(C('.'));
        b.D(1.5f, 2.8f, 0.6f);
    }
    {
        Builder b(C('/'));
        b.L({{1, 2.0f}, {4.2f, 8.5f}});
    }
    {
        Builder b(C('0'));
        b.O(3, 5.25f, 2, 2.75f);
        b.L({{2.2f, 4.2f}, {3.8f, 6.3f}});
    }
    {
        Builder b(C('1'));
        b.L({{1.6f, 6.8f}, {3, 8}, {3, 2.5f}});
        b.L({{1.6f, 2.5f}, {4.4f, 2.5f}});
    }
    {
        Builder b(C('2'));
        auto v = Builder::ArcPoints(3, 6.6f, 2, 1.4f, 160, -20);
        v.push_back({1, 2.5f});
        v.push_back({5, 2.5f});
        b.Line(v);
    }
    {
        Builder b(C('3'));
        b.A(3, 6.7f, 1.8f, 1.3f, 150, -90);
        b.A(3, 4.0f, 2.0f, 1.4f, 90, -150);
    }
    {
        Builder b(C('4'));
        b.L({{4, 2.5f}, {4, 8}, {1, 4}, {5.4f, 4}});
    }
    {
        Builder b(C('5'));
        b.L({{5, 8}, {1.4f, 8}, {1.2f, 5.4f}});
        b.A(3, 4.1f, 2, 1.6f, 140, -150);
    }
    {
        Builder b(C('6'));
        b.O(3, 4.1f, 2, 1.6f);
        b.A(4.6f, 4.4f, 3.6f, 3.6f, 180, 95);
    }
    {
        Builder b(C('7'));
        b.L({{1, 8}, {5, 8}, {2.3f, 2.5f}});
    }
    {
        Builder b(C('8'));
        b.O(3, 6.75f, 1.7f, 1.25f);
        b.O(3, 4.0f, 2, 1.5f);
    }
    {
        Builder b(C('9'));
        b.O(3, 6.4f, 2, 1.6f);
        b.A(1.4f, 6.1f, 3.6f, 3.6f, 0, -85);
    }
    {
        Builder b(C(':'));
        b.D(1.5f, 2.8f, 0.6f);
        b.D(1.5f, 5.4f, 0.6f);
    }
    {
        Builder b(C(';'));
        b.D(1.6f, 5.4f, 0.55f);
        b.D(1.6f, 2.9f, 0.55f);
        b.L({{1.6f, 2.9f}, {1.0f, 1.5f}});
    }
    {
        Builder b(C('<'));
        b.L({{5, 7}, {1, 5}, {5, 3}});
    }
    {
        Builder b(C('='));
        b.L({{1, 4.2f}, {5, 4.2f}});
        b.L({{1, 6.0f}, {5, 6.0f}});
    }
    {
        Builder b(C('>'));
        b.L({{1, 7}, {5, 5}, {1, 3}});
    }
    {
        Builder b(C('?'));
        auto v = Builder::ArcPoints(3, 6.8f, 1.8f, 1.3f, 160, -60);
        v.push_back({3, 4.9f});
        v.push_back({3, 4.2f});
        b.Line(v);
        b.D(3, 2.8f, 0.6f);
    }
    {
        Builder b(C('@'));
        b.pen = 0.8f;
        b.O(3.4f, 4.6f, 1.0f, 1.1f);
        b.A(3.6f, 5.0f, 2.8f, 2.8f, -20, 330);
        b.L({{4.4f, 5.7f}, {4.4f, 3.5f}, {6.0f, 3.7f}});
    }
    {
        Builder b(C('A'));
        b.L({{1, 2.5f}, {3.25f, 8}, {5.5f, 2.5f}});
        b.L({{1.9f, 4.5f}, {4.6f, 4.5f}});
    }
    {
        Builder b(C('B'));
        DrawShape(b, S_LATIN_B);
    }
    {
        Builder b(C('C'));
        b.A(3.6f, 5.25f, 2.6f, 2.75f, 50, 310);
    }
    {
        Builder b(C('D'));
        b.L({{3, 8}, {1, 8}, {1, 2.5f}, {3, 2.5f}});
        b.A(3, 5.25f, 2.5f, 2.75f, 90, -90);
    }
    {
        Builder b(C('E'));
        b.L({{5, 8}, {1, 8}, {1, 2.5f}, {5, 2.5f}});
        b.L({{1, 5.3f}, {4.2f, 5.3f}});
    }
    {
        Builder b(C('F'));
        b.L({{5, 8}, {1, 8}, {1, 2.5f}});
        b.L({{1, 5.3f}, {4.2f, 5.3f}});
    }
    {
        Builder b(C('G'));
        b.A(3.6f, 5.25f, 2.6f, 2.75f, 50, 345);
        b.L({{3.8f, 4.6f}, {6.1f, 4.6f}, {6.1f, 3.2f}});
    }
    {
        Builder b(C('H'));
        DrawShape(b, S_LATIN_H);
    }
    {
        Builder b(C('I'));
        b.L({{1.5f, 2.5f}, {1.5f, 8}});
    }
    {
        Builder b(C('J'));
        b.L({{4.5f, 8}, {4.5f, 4.0f}});
        b.A(2.75f, 4.0f, 1.75f, 1.5f, 0, -180);
    }
    {
        Builder b(C('K'));
        DrawShape(b, S_LATIN_K);
    }
    {
        Builder b(C('L'));
        b.L({{1, 8}, {1, 2.5f}, {4.8f, 2.5f}});
    }
    {
        Builder b(C('M'));
        DrawShape(b, S_LATIN_M);
    }
    {
        Builder b(C('N'));
        b.L({{1, 2.5f}, {1, 8}, {5, 2.5f}, {5, 8}});
    }
    {
        Builder b(C('O'));
        b.O(3.5f, 5.25f, 2.5f, 2.75f);
    }
    {
        Builder b(C('P'));
        b.L({{1, 2.5f}, {1, 8}, {3.8f, 8}});
        b.L({{1, 5.0f}, {3.8f, 5.0f}});
        b.A(3.8f, 6.5f, 1.3f, 1.5f, 90, -90);
    }
    {
        Builder b(C('Q'));
        b.O(3.5f, 5.25f, 2.5f, 2.75f);
        b.L({{3.8f, 3.8f}, {5.6f, 2.2f}});
    }
    {
        Builder b(C('R'));
        b.L({{1, 2.5f}, {1, 8}, {3.8f, 8}});
        b.L({{1, 5.0f}, {3.8f, 5.0f}});
        b.A(3.8f, 6.5f, 1.3f, 1.5f, 90, -90);
        b.L({{3.2f, 5.0f}, {5.2f, 2.5f}});
    }
    {
        Builder b(C('S'));
        b.A(3.2f, 6.65f, 2.0f, 1.35f, 20, 270);
        b.A(3.2f, 3.9f, 2.2f, 1.4f, 90, -160);
    }
    {
        Builder b(C('T'));
        DrawShape(b, S_LATIN_T);
    }
    {
        Builder b(C('U'));
        auto v = std::vector<P>{{1, 8}};
        for (P p : Builder::ArcPoints(3, 4.3f, 2, 1.8f, 180, 360)) v.push_back(p);
        v.push_back({5, 8});
        b.Line(v);
    }
    {
        Builder b(C('V'));
        b.L({{0.8f, 8}, {3.3f, 2.5f}, {5.8f, 8}});
    }
    {
        Builder b(C('W'));
        b.L({{0.8f, 8}, {2.2f, 2.5f}, {3.7f, 6.5f}, {5.2f, 2.5f}, {6.6f, 8}});
    }
    {
        Builder b(C('X'));
        b.L({{1, 8}, {5.5f, 2.5f}});
        b.L({{1, 2.5f}, {5.5f, 8}});
    }
    {
        Builder b(C('Y'));
        b.L({{0.8f, 8}, {3.3f, 5.2f}, {5.8f, 8}});
        b.L({{3.3f, 5.2f}, {3.3f, 2.5f}});
    }
    {
        Builder b(C('Z'));
        b.L({{1, 8}, {5.2f, 8}, {1, 2.5f}, {5.4f, 2.5f}});
    }
    {
        Builder b(C('['));
        b.L({{3, 8.5f}, {1.5f, 8.5f}, {1.5f, 1.8f}, {3, 1.8f}});
    }
    {
        Builder b(C('\\'));
        b.L({{1, 8.5f}, {4.2f, 2.0f}});
    }
    {
        Builder b(C(']'));
        b.L({{1, 8.5f}, {2.5f, 8.5f}, {2.5f, 1.8f}, {1, 1.8f}});
    }
    {
        Builder b(C('^'));
        b.L({{1, 6}, {3, 8}, {5, 6}});
    }
    {
        Builder b(C('_'));
        b.L({{0.5f, 1.2f}, {5.5f, 1.2f}});
    }
    {
        Builder b(C('`'));
        b.L({{1.2f, 8.3f}, {2.4f, 7.2f}});
    }
    {
        Builder b(C('a'));
        b.O(2.9f, 4.1f, 1.9f, 1.6f);
        b.L({{4.8f, 5.7f}, {4.8f, 2.5f}});
    }
    {
        Builder b(C('b'));
        b.L({{1, 8}, {1, 2.5f}});
        b.O(3, 4.1f, 2, 1.6f);
    }
    {
        Builder b(C('c'));
        b.A(3, 4.1f, 2, 1.6f, 45, 315);
    }
    {
        Builder b(C('d'));
        b.L({{5, 8}, {5, 2.5f}});
        b.O(3, 4.1f, 2, 1.6f);
    }
    {
        Builder b(C('e'));
        b.L({{1, 4.1f}, {5, 4.1f}});
        b.A(3, 4.1f, 2, 1.6f, 0, 315);
    }
    {
        Builder b(C('f'));
        b.L({{2.4f, 2.5f}, {2.4f, 7.0f}});
        b.A(3.6f, 7.0f, 1.2f, 1.0f, 180, 30);
        b.L({{1, 5.7f}, {4, 5.7f}});
    }
    {
        Builder b(C('g'));
        b.O(3, 4.1f, 2, 1.6f);
        b.L({{5, 5.7f}, {5, 1.5f}});
        b.A(3, 1.5f, 2, 0.8f, 0, -180);
    }
    {
        Builder b(C('h'));
        b.L({{1, 8}, {1, 2.5f}});
        auto v = Builder::ArcPoints(3, 4.1f, 2, 1.6f, 180, 0);
        v.push_back({5, 2.5f});
        b.Line(v);
    }
    {
        Builder b(C('i'));
        b.L({{1.5f, 2.5f}, {1.5f, 5.7f}});
        b.D(1.5f, 7.4f, 0.6f);
    }
    {
        Builder b(C('j'));
        b.L({{3, 5.7f}, {3, 1.5f}});
        b.A(1.8f, 1.5f, 1.2f, 0.8f, 0, -180);
        b.D(3, 7.4f, 0.6f);
    }
    {
        Builder b(C('k'));
        b.L({{1, 8}, {1, 2.5f}});
        b.L({{4.5f, 5.7f}, {1, 3.6f}});
        b.L({{2.2f, 4.3f}, {4.7f, 2.5f}});
    }
    {
        Builder b(C('l'));
        b.L({{1.5f, 8}, {1.5f, 2.5f}});
    }
    {
        Builder b(C('m'));
        b.L({{1, 5.7f}, {1, 2.5f}});
        auto v = Builder::ArcPoints(2.3f, 4.4f, 1.3f, 1.3f, 180, 0);
        v.push_back({3.6f, 2.5f});
        b.Line(v);
        auto w = Builder::ArcPoints(4.9f, 4.4f, 1.3f, 1.3f, 180, 0);
        w.push_back({6.2f, 2.5f});
        b.Line(w);
    }
    {
        Builder b(C('n'));
        b.L({{1, 5.7f}, {1, 2.5f}});
        auto v = Builder::ArcPoints(3, 4.1f, 2, 1.6f, 180, 0);
        v.push_back({5, 2.5f});
        b.Line(v);
    }
    {
        Builder b(C('o'));
        b.O(3, 4.1f, 2, 1.6f);
    }
    {
        Builder b(C('p'));
        b.L({{1, 5.7f}, {1, 0.7f}});
        b.O(3, 4.1f, 2, 1.6f);
    }
    {
        Builder b(C('q'));
        b.L({{5, 5.7f}, {5, 0.7f}});
        b.O(3, 4.1f, 2, 1.6f);
    }
    {
        Builder b(C('r'));
        b.L({{1, 5.7f}, {1, 2.5f}});
        b.A(3, 4.1f, 2, 1.6f, 180, 60);
    }
    {
        Builder b(C('s'));
        b.A(2.9f, 4.9f, 1.7f, 0.8f, 30, 270);
        b.A(2.9f, 3.3f, 1.8f, 0.8f, 90, -150);
    }
    {
        Builder b(C('t'));
        b.L({{2.2f, 7.2f}, {2.2f, 3.0f}, {2.7f, 2.5f}, {4.0f, 2.5f}});
        b.L({{1, 5.7f}, {4, 5.7f}});
    }
    {
        Builder b(C('u'));
        auto v = std::vector<P>{{1, 5.7f}};
        for (P p : Builder::ArcPoints(3, 4.1f, 2, 1.6f, 180, 360)) v.push_back(p);
        b.Line(v);
        b.L({{5, 5.7f}, {5, 2.5f}});
    }
    {
        Builder b(C('v'));
        b.L({{1, 5.7f}, {3, 2.5f}, {5, 5.7f}});
    }
    {
        Builder b(C('w'));
        b.L({{0.8f, 5.7f}, {2, 2.5f}, {3.3f, 4.9f}, {4.6f, 2.5f}, {5.8f, 5.7f}});
    }
    {
        Builder b(C('x'));
        b.L({{1, 5.7f}, {5, 2.5f}});
        b.L({{1, 2.5f}, {5, 5.7f}});
    }
    {
        Builder b(C('y'));
        b.L({{1, 5.7f}, {3, 2.5f}});
        b.L({{5, 5.7f}, {2.2f, 0.7f}, {1.2f, 0.7f}});
    }
    {
        Builder b(C('z'));
        b.L({{1, 5.7f}, {4.8f, 5.7f}, {1, 2.5f}, {5, 2.5f}});
    }
    {
        Builder b(C('{'));
        b.L({{3.4f, 8.5f},
             {2.6f, 8.0f},
             {2.6f, 5.7f},
             {1.4f, 5.25f},
             {2.6f, 4.8f},
             {2.6f, 2.3f},
             {3.4f, 1.8f}});
    }
    {
        Builder b(C('|'));
        b.L({{1.5f, 8.6f}, {1.5f, 1.0f}});
    }
    {
        Builder b(C('}'));
        b.L({{1.0f, 8.5f},
             {1.8f, 8.0f},
             {1.8f, 5.7f},
             {3.0f, 5.25f},
             {1.8f, 4.8f},
             {1.8f, 2.3f},
             {1.0f, 1.8f}});
    }
    {
        Builder b(C('~'));
        b.L({{1, 5}, {2, 5.8f}, {4, 4.6f}, {5, 5.4f}});
    }
    // Glyph 95: the unknown character, an empty box.
    {
        Builder b(G(GLYPH_UNKNOWN));
        b.pen = 0.8f;
        b.L({{1, 2.5f}, {1, 8}, {5, 8}, {5, 2.5f}, {1, 2.5f}});
    }
}

void AccentGlyphs() {
    {
        Builder b(G(G_ACUTE));
        b.pen = kAccentPen;
        b.L({{2.5f, 7.85f}, {3.7f, 8.6f}});
    }
    {
        Builder b(G(G_GRAVE));
        b.pen = kAccentPen;
        b.L({{2.3f, 8.6f}, {3.5f, 7.85f}});
    }
    {
        Builder b(G(G_CIRCUMFLEX));
        b.pen = kAccentPen;
        b.L({{1.9f, 7.85f}, {3, 8.6f}, {4.1f, 7.85f}});
    }
    {
        Builder b(G(G_TILDE));
        b.pen = kAccentPen;
        b.L({{1.7f, 7.9f}, {2.4f, 8.5f}, {3.6f, 7.95f}, {4.3f, 8.55f}});
    }
    {
        Builder b(G(G_DIAERESIS));
        b.D(2.0f, 8.2f, 0.55f);
        b.D(4.0f, 8.2f, 0.55f);
    }
    {
        Builder b(G(G_RING));
        b.pen = 0.6f;
        b.O(3, 8.25f, 0.65f, 0.45f);
    }
    {
        Builder b(G(G_CEDILLA));
        b.pen = kAccentPen;
        b.L({{3, 2.3f}, {3, 1.7f}, {3.6f, 1.3f}, {2.6f, 0.6f}});
    }
    {
        Builder b(G(G_CARON));
        b.pen = kAccentPen;
        b.L({{1.9f, 8.6f}, {3, 7.85f}, {4.1f, 8.6f}});
    }
    {
        Builder b(G(G_BREVE));
        b.pen = kAccentPen;
        b.A(3, 8.6f, 1.1f, 0.75f, 180, 360);
    }
    {
        Builder b(G(G_MACRON));
        b.pen = kAccentPen;
        b.L({{1.8f, 8.2f}, {4.2f, 8.2f}});
    }
    {
        Builder b(G(G_DOT));
        b.D(3, 8.2f, 0.55f);
    }
    {
        Builder b(G(G_OGONEK));
        b.pen = kAccentPen;
        b.L({{4.6f, 2.4f}, {4.0f, 1.7f}, {4.3f, 1.0f}, {5.0f, 0.9f}});
    }
    {
        Builder b(G(G_DOUBLE_ACUTE));
        b.pen = kAccentPen;
        b.L({{1.9f, 7.85f}, {2.7f, 8.6f}});
        b.L({{3.4f, 7.85f}, {4.2f, 8.6f}});
    }
    {
        Builder b(G(G_ACUTE_I));
        b.pen = kAccentPen;
        b.L({{1.1f, 7.85f}, {2.2f, 8.6f}});
    }
    {
        Builder b(G(G_GRAVE_I));
        b.pen = kAccentPen;
        b.L({{0.8f, 8.6f}, {1.9f, 7.85f}});
    }
    {
        Builder b(G(G_CIRCUMFLEX_I));
        b.pen = kAccentPen;
        b.L({{0.5f, 7.85f}, {1.5f, 8.6f}, {2.5f, 7.85f}});
    }
    {
        Builder b(G(G_DIAERESIS_I));
        b.D(0.7f, 8.2f, 0.5f);
        b.D(2.3f, 8.2f, 0.5f);
    }
    {
        Builder b(G(G_DOTLESS_I));
        b.L({{1.5f, 2.5f}, {1.5f, 5.7f}});
    }
}

void SymbolGlyphs() {
    {
        Builder b(G(G_SHARP_S));
        b.L({{1, 2.5f}, {1, 7.0f}});
        b.A(2.5f, 7.0f, 1.5f, 1.0f, 180, -90);
        b.A(2.8f, 4.3f, 1.9f, 1.7f, 90, -135);
    }
    {
        Builder b(G(G_AE_SMALL));
        b.O(2.3f, 4.1f, 1.3f, 1.6f);
        b.L({{3.6f, 5.7f}, {3.6f, 2.5f}});
        b.L({{3.6f, 4.1f}, {6.4f, 4.1f}});
        b.A(5.0f, 4.1f, 1.4f, 1.6f, 0, 315);
    }
    {
        Builder b(G(G_AE));
        b.L({{1, 2.5f}, {3.5f, 8}, {6.5f, 8}});
        b.L({{3.5f, 8}, {3.5f, 2.5f}, {6.5f, 2.5f}});
        b.L({{2, 4.6f}, {3.5f, 4.6f}});
        b.L({{3.5f, 5.3f}, {6, 5.3f}});
    }
    {
        Builder b(G(G_O_SLASH_SMALL));
        b.O(3, 4.1f, 2, 1.6f);
        b.L({{1, 2.0f}, {5, 6.2f}});
    }
    {
        Builder b(G(G_O_SLASH));
        b.O(3.5f, 5.25f, 2.5f, 2.75f);
        b.L({{1, 2}, {6, 8.5f}});
    }
    {
        Builder b(G(G_ETH_SMALL));
        b.O(3, 4.1f, 2, 1.6f);
        b.L({{5, 4.1f}, {4.2f, 7.2f}, {3.0f, 8.0f}});
        b.L({{2.6f, 7.6f}, {4.6f, 6.6f}});
    }
    {
        Builder b(G(G_ETH));
        b.L({{3, 8}, {1, 8}, {1, 2.5f}, {3, 2.5f}});
        b.A(3, 5.25f, 2.5f, 2.75f, 90, -90);
        b.L({{0.3f, 5.25f}, {2.5f, 5.25f}});
    }
    {
        Builder b(G(G_THORN_SMALL));
        b.L({{1, 8}, {1, 0.7f}});
        b.O(3, 4.1f, 2, 1.6f);
    }
    {
        Builder b(G(G_THORN));
        b.L({{1, 2.5f}, {1, 8}});
        b.L({{1, 6.9f}, {3.8f, 6.9f}});
        b.L({{1, 3.8f}, {3.8f, 3.8f}});
        b.A(3.8f, 5.35f, 1.3f, 1.55f, 90, -90);
    }
    {
        Builder b(G(G_INV_EXCLAIM));
        b.D(1.5f, 5.4f, 0.6f);
        b.L({{1.5f, 4.0f}, {1.5f, 0.7f}});
    }
    {
        Builder b(G(G_INV_QUESTION));
        b.D(3, 5.4f, 0.6f);
        auto v = std::vector<P>{{3, 4.0f}, {3, 3.3f}};
        for (P p : Builder::ArcPoints(3, 1.9f, 1.8f, 1.2f, 110, 340)) v.push_back(p);
        b.Line(v);
    }
    {
        Builder b(G(G_LEFT_GUILLEMET));
        b.L({{3, 5.9f}, {1.2f, 4.6f}, {3, 3.3f}});
        b.L({{5, 5.9f}, {3.2f, 4.6f}, {5, 3.3f}});
    }
    {
        Builder b(G(G_RIGHT_GUILLEMET));
        b.L({{1.2f, 5.9f}, {3, 4.6f}, {1.2f, 3.3f}});
        b.L({{3.2f, 5.9f}, {5, 4.6f}, {3.2f, 3.3f}});
    }
    {
        Builder b(G(G_DEGREE));
        b.pen = 0.7f;
        b.O(2.2f, 7.3f, 0.9f, 0.9f);
    }
    {
        Builder b(G(G_TIMES));
        b.L({{1.4f, 3.4f}, {4.6f, 6.6f}});
        b.L({{1.4f, 6.6f}, {4.6f, 3.4f}});
    }
    {
        Builder b(G(G_DIVIDE));
        b.L({{1, 5}, {5, 5}});
        b.D(3, 6.6f, 0.55f);
        b.D(3, 3.4f, 0.55f);
    }
    {
        Builder b(G(G_POUND));
        b.L({{1.2f, 2.5f}, {5.2f, 2.5f}});
        b.L({{1.0f, 5.0f}, {4.0f, 5.0f}});
        b.L({{2.0f, 2.5f}, {2.4f, 3.2f}, {2.4f, 6.6f}});
        b.A(3.6f, 6.6f, 1.2f, 1.4f, 180, 20);
    }
    {
        Builder b(G(G_EURO));
        b.A(4.0f, 5.25f, 2.4f, 2.75f, 50, 310);
        b.L({{0.6f, 6.0f}, {3.8f, 6.0f}});
        b.L({{0.6f, 4.5f}, {3.6f, 4.5f}});
    }
    {
        Builder b(G(G_COPYRIGHT));
        b.pen = 0.7f;
        b.O(3.5f, 5.25f, 2.6f, 2.75f);
        b.A(3.7f, 5.25f, 1.2f, 1.3f, 45, 315);
    }
    {
        Builder b(G(G_REGISTERED));
        b.pen = 0.7f;
        b.O(3.5f, 5.25f, 2.6f, 2.75f);
        b.L({{3.8f, 5.3f}, {2.7f, 5.3f}, {2.7f, 3.8f}});
        b.L({{2.7f, 5.3f}, {2.7f, 6.7f}, {3.8f, 6.7f}});
        b.A(3.8f, 6.0f, 0.7f, 0.7f, 90, -90);
        b.L({{3.4f, 5.3f}, {4.4f, 3.8f}});
    }
    {
        Builder b(G(G_MICRO));
        b.L({{1, 5.7f}, {1, 0.7f}});
        auto v = Builder::ArcPoints(3, 4.1f, 2, 1.6f, 180, 360);
        b.Line(v);
        b.L({{5, 5.7f}, {5, 2.5f}});
    }
    {
        Builder b(G(G_MIDDLE_DOT));
        b.D(1.5f, 5.0f, 0.6f);
    }
    {
        Builder b(G(G_EN_DASH));
        b.L({{0.5f, 5}, {5.5f, 5}});
    }
    {
        Builder b(G(G_EM_DASH));
        b.L({{0.5f, 5}, {6.5f, 5}});
    }
    {
        Builder b(G(G_ELLIPSIS));
        b.D(1.2f, 2.8f, 0.55f);
        b.D(3.5f, 2.8f, 0.55f);
        b.D(5.8f, 2.8f, 0.55f);
    }
    {
        Builder b(G(G_LEFT_QUOTE));
        b.D(1.4f, 7.2f, 0.5f);
        b.L({{1.4f, 7.2f}, {1.8f, 8.5f}});
    }
    {
        Builder b(G(G_RIGHT_QUOTE));
        b.D(1.4f, 8.0f, 0.5f);
        b.L({{1.4f, 8.0f}, {1.0f, 6.7f}});
    }
    {
        Builder b(G(G_LEFT_DOUBLE_QUOTE));
        b.D(1.4f, 7.2f, 0.5f);
        b.L({{1.4f, 7.2f}, {1.8f, 8.5f}});
        b.D(3.0f, 7.2f, 0.5f);
        b.L({{3.0f, 7.2f}, {3.4f, 8.5f}});
    }
    {
        Builder b(G(G_RIGHT_DOUBLE_QUOTE));
        b.D(1.4f, 8.0f, 0.5f);
        b.L({{1.4f, 8.0f}, {1.0f, 6.7f}});
        b.D(3.0f, 8.0f, 0.5f);
        b.L({{3.0f, 8.0f}, {2.6f, 6.7f}});
    }
    {
        Builder b(G(G_BULLET));
        b.D(2.5f, 5.0f, 1.1f);
    }
    {
        Builder b(G(G_CENT));
        b.A(3, 4.1f, 2, 1.6f, 45, 315);
        b.L({{3.2f, 6.4f}, {3.2f, 1.8f}});
    }
    {
        Builder b(G(G_YEN));
        b.L({{0.8f, 8}, {3.3f, 5.2f}, {5.8f, 8}});
        b.L({{3.3f, 5.2f}, {3.3f, 2.5f}});
        b.L({{1.5f, 4.8f}, {5.1f, 4.8f}});
        b.L({{1.5f, 3.5f}, {5.1f, 3.5f}});
    }
    {
        Builder b(G(G_PLUS_MINUS));
        b.L({{1, 5.5f}, {5, 5.5f}});
        b.L({{3, 3.7f}, {3, 7.3f}});
        b.L({{1, 2.5f}, {5, 2.5f}});
    }
    {
        Builder b(G(G_NOT));
        b.L({{1, 5.5f}, {5, 5.5f}, {5, 4.0f}});
    }
    {
        Builder b(G(G_BROKEN_BAR));
        b.L({{1.5f, 8.6f}, {1.5f, 5.6f}});
        b.L({{1.5f, 4.0f}, {1.5f, 1.0f}});
    }
    {
        Builder b(G(G_TRADE_MARK));
        b.pen = 0.6f;
        b.L({{0.6f, 8}, {3.0f, 8}});
        b.L({{1.8f, 8}, {1.8f, 5.6f}});
        b.L({{3.6f, 5.6f}, {3.6f, 8}, {4.7f, 6.6f}, {5.8f, 8}, {5.8f, 5.6f}});
    }
    {
        Builder b(G(G_SINGLE_LEFT_GUILLEMET));
        b.L({{3, 5.9f}, {1.2f, 4.6f}, {3, 3.3f}});
    }
    {
        Builder b(G(G_SINGLE_RIGHT_GUILLEMET));
        b.L({{1.2f, 5.9f}, {3, 4.6f}, {1.2f, 3.3f}});
    }
    {
        Builder b(G(G_LOW_DOUBLE_QUOTE));
        b.D(1.4f, 2.8f, 0.5f);
        b.L({{1.4f, 2.8f}, {1.0f, 1.5f}});
        b.D(3.0f, 2.8f, 0.5f);
        b.L({{3.0f, 2.8f}, {2.6f, 1.5f}});
    }
    {
        Builder b(G(G_DAGGER));
        b.L({{3, 8.3f}, {3, 1.5f}});
        b.L({{1.3f, 6.6f}, {4.7f, 6.6f}});
    }
    {
        Builder b(G(G_OE_SMALL));
        b.O(2.2f, 4.1f, 1.3f, 1.6f);
        b.L({{3.6f, 4.1f}, {6.4f, 4.1f}});
        b.A(5.0f, 4.1f, 1.4f, 1.6f, 0, 315);
    }
    {
        Builder b(G(G_OE));
        b.A(3.2f, 5.25f, 2.2f, 2.75f, 90, 270);
        b.L({{3.2f, 8}, {6.4f, 8}});
        b.L({{3.2f, 2.5f}, {6.4f, 2.5f}});
        b.L({{3.6f, 8}, {3.6f, 2.5f}});
        b.L({{3.6f, 5.3f}, {5.8f, 5.3f}});
    }
    {
        Builder b(G(G_L_STROKE_SMALL));
        b.L({{2.0f, 8}, {2.0f, 2.5f}});
        b.L({{0.8f, 4.6f}, {3.2f, 6.2f}});
    }
    {
        Builder b(G(G_L_STROKE));
        b.L({{1.6f, 8}, {1.6f, 2.5f}, {5.0f, 2.5f}});
        b.L({{0.6f, 4.6f}, {3.0f, 6.2f}});
    }
    {
        Builder b(G(G_D_STROKE_SMALL));
        b.L({{5, 8}, {5, 2.5f}});
        b.O(3, 4.1f, 2, 1.6f);
        b.L({{3.6f, 7.0f}, {6.2f, 7.0f}});
    }
    {
        Builder b(G(G_F_HOOK));
        b.L({{3.0f, 1.5f}, {3.0f, 7.0f}});
        b.A(4.2f, 7.0f, 1.2f, 1.0f, 180, 30);
        b.A(1.8f, 1.5f, 1.2f, 0.8f, 0, -180);
        b.L({{1.6f, 5.7f}, {4.6f, 5.7f}});
    }
    {
        Builder b(G(G_SECTION));
        b.A(3.0f, 7.0f, 1.6f, 1.0f, 20, 250);
        b.O(3.0f, 5.0f, 1.5f, 1.1f);
        b.A(3.0f, 3.0f, 1.6f, 1.0f, 70, -160);
    }
    // Glyph 175: a double-byte character that cannot be shown, a crossed box.
    {
        Builder b(G(GLYPH_NOT_SHOWN));
        b.pen = 0.8f;
        b.L({{1, 2.5f}, {1, 8}, {5, 8}, {5, 2.5f}, {1, 2.5f}});
        b.L({{1, 2.5f}, {5, 8}});
    }
    // Glyph 411: the solid block of filled quadrilaterals.
    {
        Builder b(G(GLYPH_SOLID));
        b.F({{0, 0}, {7, 0}, {7, 9}, {0, 9}});
    }
    // Glyph 415: the mouse pointer, tip at the top left.
    {
        Builder b(G(GLYPH_POINTER));
        b.F({{0.2f, 8.8f}, {0.2f, 2.2f}, {5.4f, 3.9f}});
        b.F({{1.7f, 3.7f}, {3.0f, 0.4f}, {4.2f, 0.9f}, {2.9f, 4.1f}});
    }
}

// ---- Code pages ------------------------------------------------------------

enum Accent : uint8_t {
    A_NONE,
    A_ACUTE,
    A_GRAVE,
    A_CIRCUMFLEX,
    A_TILDE,
    A_DIAERESIS,
    A_RING,
    A_CEDILLA,
    A_CARON,
    A_BREVE,
    A_MACRON,
    A_DOT,
    A_OGONEK,
    A_DOUBLE_ACUTE
};

struct Letter {
    uint16_t unicode;
    char base;
    Accent accent;
};
const Letter kLetters[] = {
#include "content/text_letters.inc"
};

struct Symbol {
    uint16_t unicode;
    int glyph;
};
const Symbol kSymbols[] = {
    {0x00A0, 0},
    {0x00A1, G_INV_EXCLAIM},
    {0x00A2, G_CENT},
    {0x00A3, G_POUND},
    {0x00A5, G_YEN},
    {0x00A6, G_BROKEN_BAR},
    {0x00A7, G_SECTION},
    {0x00A8, G_DIAERESIS},
    {0x00A9, G_COPYRIGHT},
    {0x00AB, G_LEFT_GUILLEMET},
    {0x00AC, G_NOT},
    {0x00AD, '-' - 32},
    {0x00AE, G_REGISTERED},
    {0x00AF, G_MACRON},
    {0x00B0, G_DEGREE},
    {0x00B1, G_PLUS_MINUS},
    {0x00B4, G_ACUTE},
    {0x00B5, G_MICRO},
    {0x00B7, G_MIDDLE_DOT},
    {0x00B8, G_CEDILLA},
    {0x00BB, G_RIGHT_GUILLEMET},
    {0x00BF, G_INV_QUESTION},
    {0x00C6, G_AE},
    {0x00D0, G_ETH},
    {0x00D7, G_TIMES},
    {0x00D8, G_O_SLASH},
    {0x00DE, G_THORN},
    {0x00DF, G_SHARP_S},
    {0x00E6, G_AE_SMALL},
    {0x00F0, G_ETH_SMALL},
    {0x00F7, G_DIVIDE},
    {0x00F8, G_O_SLASH_SMALL},
    {0x00FE, G_THORN_SMALL},
    {0x0110, G_ETH},
    {0x0111, G_D_STROKE_SMALL},
    {0x0131, G_DOTLESS_I},
    {0x0141, G_L_STROKE},
    {0x0142, G_L_STROKE_SMALL},
    {0x0152, G_OE},
    {0x0153, G_OE_SMALL},
    {0x0192, G_F_HOOK},
    {0x02C6, G_CIRCUMFLEX},
    {0x02C7, G_CARON},
    {0x02D8, G_BREVE},
    {0x02D9, G_DOT},
    {0x02DA, G_RING},
    {0x02DB, G_OGONEK},
    {0x02DC, G_TILDE},
    {0x02DD, G_DOUBLE_ACUTE},
    {0x2013, G_EN_DASH},
    {0x2014, G_EM_DASH},
    {0x2018, G_LEFT_QUOTE},
    {0x2019, G_RIGHT_QUOTE},
    {0x201A, ',' - 32},
    {0x201C, G_LEFT_DOUBLE_QUOTE},
    {0x201D, G_RIGHT_DOUBLE_QUOTE},
    {0x201E, G_LOW_DOUBLE_QUOTE},
    {0x2020, G_DAGGER},
    {0x2022, G_BULLET},
    {0x2026, G_ELLIPSIS},
    {0x2039, G_SINGLE_LEFT_GUILLEMET},
    {0x203A, G_SINGLE_RIGHT_GUILLEMET},
    {0x20AC, G_EURO},
    {0x2122, G_TRADE_MARK},
    // Greek and Cyrillic letters drawn like Latin ones.
    {0x0391, 'A' - 32},
    {0x0392, 'B' - 32},
    {0x0395, 'E' - 32},
    {0x0396, 'Z' - 32},
    {0x0397, 'H' - 32},
    {0x0399, 'I' - 32},
    {0x039A, 'K' - 32},
    {0x039C, 'M' - 32},
    {0x039D, 'N' - 32},
    {0x039F, 'O' - 32},
    {0x03A1, 'P' - 32},
    {0x03A4, 'T' - 32},
    {0x03A5, 'Y' - 32},
    {0x03A7, 'X' - 32},
    {0x03BF, 'o' - 32},
    {0x03BC, G_MICRO},
    {0x0405, 'S' - 32},
    {0x0406, 'I' - 32},
    {0x0408, 'J' - 32},
    {0x0410, 'A' - 32},
    {0x0412, 'B' - 32},
    {0x0415, 'E' - 32},
    {0x041A, 'K' - 32},
    {0x041C, 'M' - 32},
    {0x041D, 'H' - 32},
    {0x041E, 'O' - 32},
    {0x0420, 'P' - 32},
    {0x0421, 'C' - 32},
    {0x0422, 'T' - 32},
    {0x0425, 'X' - 32},
    {0x0430, 'a' - 32},
    {0x0435, 'e' - 32},
    {0x043E, 'o' - 32},
    {0x0440, 'p' - 32},
    {0x0441, 'c' - 32},
    {0x0443, 'y' - 32},
    {0x0445, 'x' - 32},
    {0x0455, 's' - 32},
    {0x0456, 'i' - 32},
    {0x0458, 'j' - 32},
    {0x0432, G_LATIN_SMALL_CAPS + S_LATIN_B - S_LATIN_B},
    {0x043A, G_LATIN_SMALL_CAPS + S_LATIN_K - S_LATIN_B},
    {0x043C, G_LATIN_SMALL_CAPS + S_LATIN_M - S_LATIN_B},
    {0x043D, G_LATIN_SMALL_CAPS + S_LATIN_H - S_LATIN_B},
    {0x0442, G_LATIN_SMALL_CAPS + S_LATIN_T - S_LATIN_B},
    {0x0393, G_CYRILLIC + S_GHE},
    {0x0394, G_GREEK_DELTA},
    {0x0398, G_GREEK_THETA},
    {0x039B, G_GREEK_LAMDA},
    {0x039E, G_GREEK_XI},
    {0x03A0, G_CYRILLIC + S_PE},
    {0x03A3, G_GREEK_SIGMA},
    {0x03A6, G_CYRILLIC + S_EF},
    {0x03A8, G_GREEK_PSI},
    {0x03A9, G_GREEK_OMEGA},
};

// The Cyrillic letters of their own shapes, capital and small.
struct CyrillicLetter {
    uint16_t capital;
    int shape;
};
const CyrillicLetter kCyrillic[] = {
    {0x0411, S_BE},   {0x0413, S_GHE},  {0x0414, S_DE},  {0x0416, S_ZHE},   {0x0417, S_ZE},
    {0x0418, S_I},    {0x041B, S_EL},   {0x041F, S_PE},  {0x0423, S_U},     {0x0424, S_EF},
    {0x0426, S_TSE},  {0x0427, S_CHE},  {0x0428, S_SHA}, {0x0429, S_SHCHA}, {0x042A, S_HARD},
    {0x042B, S_YERU}, {0x042C, S_SOFT}, {0x042D, S_E},   {0x042E, S_YU},    {0x042F, S_YA},
};

// Cyrillic letters drawn as a base glyph and an accent.
struct Composite {
    uint16_t unicode;
    int base, accent;
    uint8_t flags;
};
const Composite kComposites[] = {
    {0x0401, 'E' - 32, G_DIAERESIS, 1},     {0x0451, 'e' - 32, G_DIAERESIS, 0},
    {0x0419, G_CYRILLIC + S_I, G_BREVE, 1}, {0x0439, G_CYRILLIC_SMALL + S_I, G_BREVE, 0},
    {0x0407, 'I' - 32, G_DIAERESIS_I, 1},   {0x0457, G_DOTLESS_I, G_DIAERESIS_I, 0},
    {0x040E, G_CYRILLIC + S_U, G_BREVE, 1}, {0x045E, 'y' - 32, G_BREVE, 0},
};

int AccentGlyph(Accent a, bool narrow) {
    switch (a) {
        case A_ACUTE: return narrow ? G_ACUTE_I : G_ACUTE;
        case A_GRAVE: return narrow ? G_GRAVE_I : G_GRAVE;
        case A_CIRCUMFLEX: return narrow ? G_CIRCUMFLEX_I : G_CIRCUMFLEX;
        case A_TILDE: return G_TILDE;
        case A_DIAERESIS: return narrow ? G_DIAERESIS_I : G_DIAERESIS;
        case A_RING: return G_RING;
        case A_CEDILLA: return G_CEDILLA;
        case A_CARON: return G_CARON;
        case A_BREVE: return G_BREVE;
        case A_MACRON: return G_MACRON;
        case A_DOT: return G_DOT;
        case A_OGONEK: return G_OGONEK;
        case A_DOUBLE_ACUTE: return G_DOUBLE_ACUTE;
        default: return 0;
    }
}

CodePageEntry EntryForUnicode(uint32_t u) {
    if (u >= 32 && u < 127) return CodePageEntry{static_cast<uint16_t>(u - 32), 0, 0};
    for (const Symbol& s : kSymbols)
        if (s.unicode == u) return CodePageEntry{static_cast<uint16_t>(s.glyph), 0, 0};
    for (const CyrillicLetter& c : kCyrillic) {
        if (c.capital == u) return CodePageEntry{static_cast<uint16_t>(G_CYRILLIC + c.shape), 0, 0};
        if (c.capital + 0x20u == u)
            return CodePageEntry{static_cast<uint16_t>(G_CYRILLIC_SMALL + c.shape), 0, 0};
    }
    for (const Composite& c : kComposites)
        if (c.unicode == u)
            return CodePageEntry{static_cast<uint16_t>(c.base), static_cast<uint8_t>(c.accent), c.flags};
    for (const Letter& l : kLetters) {
        if (l.unicode != u) continue;
        bool narrow = l.base == 'i' || l.base == 'I';
        int base = l.base == 'i' && l.accent != A_OGONEK ? G_DOTLESS_I : l.base - 32;
        bool below = l.accent == A_CEDILLA || l.accent == A_OGONEK;
        bool capital = l.base >= 'A' && l.base <= 'Z';
        // Capitals raise accents above them to the top of the line box.
        return CodePageEntry{static_cast<uint16_t>(base), static_cast<uint8_t>(AccentGlyph(l.accent, narrow)),
                             static_cast<uint8_t>(capital && !below ? 1 : 0)};
    }
    return CodePageEntry{GLYPH_UNKNOWN, 0, 0};
}

// Decodes bytes through iconv; the UTF-16 unit, or 0 when they are not one
// whole character.
// ---- The symbol code page ----------------------------------------------------------

// A seven-segment digit: segments a (top), b (top right), c (bottom right),
// d (bottom), e (bottom left), f (top left), g (middle), bits 0..6.
void SegmentGlyph(Glyph* glyph, int segments) {
    constexpr float L = 1.2f, R = 4.8f, T = 7.8f, M = 5.15f, B = 2.5f, h = 0.35f, gap = 0.15f;
    Builder b(glyph);
    auto across = [&](float y) {
        const float x0 = L + gap, x1 = R - gap;
        b.F({{x0, y}, {x0 + h, y - h}, {x1 - h, y - h}, {x1, y}, {x1 - h, y + h}, {x0 + h, y + h}});
    };
    auto upright = [&](float x, float y0, float y1) {
        y0 += gap;
        y1 -= gap;
        b.F({{x, y0}, {x + h, y0 + h}, {x + h, y1 - h}, {x, y1}, {x - h, y1 - h}, {x - h, y0 + h}});
    };
    if (segments & 1) across(T);
    if (segments & 2) upright(R, M, T);
    if (segments & 4) upright(R, B, M);
    if (segments & 8) across(B);
    if (segments & 16) upright(L, B, M);
    if (segments & 32) upright(L, M, T);
    if (segments & 64) across(M);
}

void SymbolPageGlyphs() {
    static const uint8_t kDigitSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    for (int d = 0; d < 10; ++d) SegmentGlyph(G(G_SEG_DIGIT + d), kDigitSegments[d]);
    SegmentGlyph(G(G_SEG_MINUS), 0x40);
    SegmentGlyph(G(G_SEG_REVERSE), 0x50);  // r
    SegmentGlyph(G(G_SEG_NEUTRAL), 0x54);  // n
    {
        Builder b(G(G_SEG_POINT));
        b.D(1.0f, 2.5f, 0.45f);
    }
    {
        Builder b(G(G_ARROW_UP));
        b.F({{1, 2.5f}, {5, 2.5f}, {3, 7.5f}});
    }
    {
        Builder b(G(G_ARROW_DOWN));
        b.F({{1, 8}, {3, 3}, {5, 8}});
    }
    {
        Builder b(G(G_ARROW_LEFT));
        b.F({{5.5f, 2}, {5.5f, 8}, {1, 5}});
    }
    {
        Builder b(G(G_ARROW_RIGHT));
        b.F({{1, 2}, {5.5f, 5}, {1, 8}});
    }
    {
        Builder b(G(G_CENTRE_DOT));
        b.D(3, 5.25f, 1.2f);
    }
    {
        Builder b(G(G_PAUSE_BAR));
        b.F({{1.2f, 2}, {2.8f, 2}, {2.8f, 8}, {1.2f, 8}});
    }
    {
        Builder b(G(G_VIEW_EYE));
        b.O(3.5f, 5.25f, 2.8f, 1.6f);
        b.D(3.5f, 5.25f, 0.8f);
    }
    {
        Builder b(G(G_CAR_SIDE));
        b.L({{0.6f, 4}, {0.6f, 5.6f}, {2, 5.8f}, {3, 7.2f}, {5, 7.2f}, {6, 5.8f}, {6.6f, 5.6f}, {6.6f, 4}, {0.6f, 4}});
        b.D(2, 3.6f, 0.8f);
        b.D(5.2f, 3.6f, 0.8f);
    }
    {
        Builder b(G(G_LAMP_DISC));
        b.D(3.5f, 5.25f, 2.5f);
    }
    {
        Builder b(G(G_TEMPERATURE));
        b.L({{3, 3.5f}, {3, 8}});
        b.D(3, 3, 1.1f);
        b.L({{3.6f, 6}, {4.6f, 6}});
        b.L({{3.6f, 7.2f}, {4.6f, 7.2f}});
    }
    {
        Builder b(G(G_FUEL_PUMP));
        b.L({{1, 2.5f}, {1, 8}, {4, 8}, {4, 2.5f}, {1, 2.5f}});
        b.L({{1.8f, 6}, {3.2f, 6}, {3.2f, 7.2f}, {1.8f, 7.2f}, {1.8f, 6}});
        b.L({{4, 6.5f}, {5.4f, 5.5f}, {5.4f, 3.5f}});
    }
    {
        Builder b(G(G_SHIFT_UP));
        b.F({{0.8f, 5.5f}, {5.2f, 5.5f}, {3, 8.2f}});
        b.L({{3, 2.5f}, {3, 5.5f}});
    }
    {
        Builder b(G(G_MAIN_BEAM));
        b.A(2.2f, 5.25f, 1.6f, 2.6f, 90, -90);
        b.L({{2.2f, 7.85f}, {2.2f, 2.65f}});
        for (float y : {7.0f, 5.25f, 3.5f}) b.L({{4.4f, y}, {6.4f, y}});
    }
    {
        Builder b(G(G_HANDBRAKE));
        b.O(3.5f, 5.25f, 2.2f, 2.4f);
        b.L({{3.5f, 6.6f}, {3.5f, 4.6f}});
        b.D(3.5f, 3.8f, 0.45f);
        b.A(3.5f, 5.25f, 3.3f, 3.2f, 135, 225);
        b.A(3.5f, 5.25f, 3.3f, 3.2f, -45, 45);
    }
    {
        Builder b(G(G_ABS));
        b.O(3.5f, 5.25f, 2.2f, 2.4f);
        for (float x : {2.6f, 3.5f, 4.4f}) b.L({{x, 4.3f}, {x, 6.2f}});
        b.A(3.5f, 5.25f, 3.3f, 3.2f, 135, 225);
        b.A(3.5f, 5.25f, 3.3f, 3.2f, -45, 45);
    }
    {
        Builder b(G(G_DAMAGE));
        b.L({{0.6f, 2.5f}, {6.4f, 2.5f}, {3.5f, 8}, {0.6f, 2.5f}});
        b.L({{3.5f, 6.5f}, {3.5f, 4.3f}});
        b.D(3.5f, 3.4f, 0.4f);
    }
    {
        Builder b(G(G_OIL));
        b.L({{0.8f, 3}, {4.6f, 3}, {6.4f, 5.6f}});
        b.L({{0.8f, 3}, {0.8f, 5.2f}, {4, 5.2f}, {4.6f, 3}});
        b.L({{1.6f, 5.2f}, {1.6f, 6.4f}});
        b.D(6.3f, 4.2f, 0.4f);
    }
    {
        Builder b(G(G_BATTERY));
        b.L({{0.6f, 2.5f}, {6.4f, 2.5f}, {6.4f, 6.6f}, {0.6f, 6.6f}, {0.6f, 2.5f}});
        b.L({{1.6f, 6.6f}, {1.6f, 7.4f}});
        b.L({{5.4f, 6.6f}, {5.4f, 7.4f}});
        b.L({{1.4f, 4.6f}, {2.8f, 4.6f}});
        b.L({{2.1f, 3.9f}, {2.1f, 5.3f}});
        b.L({{4.2f, 4.6f}, {5.6f, 4.6f}});
    }
    {
        Builder b(G(G_DROP));
        b.A(3.5f, 4, 1.8f, 1.8f, 160, 380);
        b.L({{1.8f, 4.6f}, {3.5f, 8}, {5.2f, 4.6f}});
    }
    {
        Builder b(G(G_PIT_LIMITER));
        b.O(3.5f, 5.25f, 2.8f, 2.8f);
        b.L({{2.6f, 3.2f}, {2.6f, 7.2f}, {3.8f, 7.2f}});
        b.A(3.8f, 6.3f, 0.9f, 0.9f, 90, -90);
        b.L({{3.8f, 5.4f}, {2.6f, 5.4f}});
    }
    {
        Builder b(G(G_HAZARD));
        b.L({{0.6f, 2.5f}, {6.4f, 2.5f}, {3.5f, 8}, {0.6f, 2.5f}});
        b.F({{2.3f, 3.6f}, {4.7f, 3.6f}, {3.5f, 5.9f}});
    }
    {
        Builder b(G(G_HAZARD_OUTLINE));
        b.L({{0.6f, 2.5f}, {6.4f, 2.5f}, {3.5f, 8}, {0.6f, 2.5f}});
    }
    const P left[] = {{0.6f, 5.25f}, {3.2f, 8}, {3.2f, 6.2f}, {6.4f, 6.2f}, {6.4f, 4.3f}, {3.2f, 4.3f}, {3.2f, 2.5f}};
    for (int k = 0; k < 4; ++k) {
        const bool right = k & 1, outline = k >= 2;
        std::vector<P> v;
        for (P q : left) v.push_back(right ? P{7.0f - q.x, q.y} : q);
        Builder b(G(outline ? (right ? G_INDICATOR_RIGHT_OUTLINE : G_INDICATOR_LEFT_OUTLINE)
                            : (right ? G_INDICATOR_RIGHT : G_INDICATOR_LEFT)));
        if (outline) {
            v.push_back(v.front());
            b.Line(v);
        } else {
            // The arrow is star-shaped about its tip: a fan from it fills it.
            for (size_t i = 1; i + 1 < v.size(); ++i) b.F({v[0], v[i], v[i + 1]});
        }
    }
}

// The symbol code page: the Latin 1 page with the dashboard's bytes over it.
// Bytes raised by 96 are the seven-segment digits and gear letters, bytes
// raised by 112 the plain digits of times and clocks; the rest are the
// arrows, the replay controls and the warning lamps' symbols.
void AddSymbolCodePage() {
    CodePageTable page = CharacterSet.codePages[0];
    page.info = CodePageInfo{0, 0};
    auto set = [&page](int byte, int glyph) {
        page.entries[byte - CODE_PAGE_FIRST_BYTE] = CodePageEntry{static_cast<uint16_t>(glyph), 0, 0};
    };
    for (int d = 0; d < 10; ++d) {
        set(0x90 + d, G_SEG_DIGIT + d);
        set(0xA0 + d, '0' + d - 32);
    }
    set(0x8B, G_SEG_NEUTRAL);
    set(0x8C, G_SEG_REVERSE);
    set(0x8D, G_SEG_MINUS);
    set(0x8E, G_SEG_POINT);
    set(0x9B, '+' - 32);
    set(0x9D, '-' - 32);
    set(0x9E, '.' - 32);
    set(0xAA, ':' - 32);
    const int symbols[][2] = {
        {0x7B, G_CENTRE_DOT},     {0x7C, G_ARROW_UP},       {0x7D, G_ARROW_DOWN},    {0x7E, G_ARROW_RIGHT},
        {0x7F, G_ARROW_LEFT},     {0xAD, G_VIEW_EYE},       {0xAE, G_CAR_SIDE},      {0xAF, G_PAUSE_BAR},
        {0xB5, G_LAMP_DISC},      {0xB6, G_ARROW_LEFT},     {0xB7, G_ARROW_RIGHT},   {0xB9, G_ARROW_UP},
        {0xBA, G_ARROW_DOWN},     {0xBD, G_TEMPERATURE},    {0xBE, G_FUEL_PUMP},     {0xC0, G_MAIN_BEAM},
        {0xC1, G_HANDBRAKE},      {0xC2, G_ABS},            {0xC4, G_DAMAGE},        {0xC5, G_OIL},
        {0xC6, G_BATTERY},        {0xC7, G_DROP},           {0xC8, G_SHIFT_UP},      {0xC9, G_PIT_LIMITER},
        {0xCA, G_HAZARD},         {0xCB, G_HAZARD_OUTLINE}, {0xCC, G_INDICATOR_LEFT}, {0xCD, G_INDICATOR_RIGHT},
        {0xCE, G_INDICATOR_LEFT_OUTLINE}, {0xCF, G_INDICATOR_RIGHT_OUTLINE},
    };
    for (const auto& s : symbols) set(s[0], s[1]);
    CharacterSet.codePages.push_back(page);
}

uint16_t Decode(iconv_t cd, const uint8_t* bytes, size_t n) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[4];
    std::memcpy(in, bytes, n);
    char out[8];
    char* ip = in;
    char* op = out;
    size_t inLeft = n, outLeft = sizeof out;
    if (iconv(cd, &ip, &inLeft, &op, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return 0;
    if (sizeof out - outLeft != 2) return 0;
    return static_cast<uint16_t>(static_cast<uint8_t>(out[0]) | (static_cast<uint8_t>(out[1]) << 8));
}

struct PageSource {
    const char* iconvName;
    bool doubleByte;
};
const PageSource kPageSources[CODE_PAGE_COUNT] = {
    {"CP1252", false}, {"CP1250", false}, {"CP1254", false}, {"CP1257", false}, {"CP932", true},
    {"CP1251", false}, {"CP1253", false}, {"CP950", true},   {"CP936", true},   {"CP949", true},
};

bool BuildCodePages() {
    CharacterSet.extraPages.clear();
    for (int i = 0; i < CODE_PAGE_COUNT; ++i) {
        CodePageTable& cp = CharacterSet.codePages[i];
        iconv_t cd = iconv_open("UTF-16LE", kPageSources[i].iconvName);
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            std::fprintf(stderr, "vkr_content: no conversion from %s\n", kPageSources[i].iconvName);
            return false;
        }
        for (int b = CODE_PAGE_FIRST_BYTE; b < 256; ++b) {
            CodePageEntry& e = cp.entries[b - CODE_PAGE_FIRST_BYTE];
            uint8_t bytes[2] = {static_cast<uint8_t>(b), 0};
            if (b < 127) {
                e = CodePageEntry{static_cast<uint16_t>(b - 32), 0, 0};
                continue;
            }
            if (b == 127) {
                e = CodePageEntry{GLYPH_UNKNOWN, 0, 0};
                continue;
            }
            uint16_t single = Decode(cd, bytes, 1);
            if (single || !kPageSources[i].doubleByte) {
                e = single ? EntryForUnicode(single) : CodePageEntry{GLYPH_UNKNOWN, 0, 0};
                continue;
            }
            ExtraPage page;
            bool any = false;
            for (int t = EXTRA_FIRST_TRAIL; t < 256; ++t) {
                bytes[1] = static_cast<uint8_t>(t);
                uint16_t u = Decode(cd, bytes, 2);
                page.entries[t - EXTRA_FIRST_TRAIL] = ExtraPageEntry{u, NO_CACHE_SLOT, 0};
                any = any || u != 0;
            }
            if (!any) {
                e = CodePageEntry{0, 0, CP_LEAD_EMPTY};
                continue;
            }
            e = CodePageEntry{static_cast<uint16_t>(CharacterSet.extraPages.size()), 0, CP_LEAD_EXTRA};
            page.owner = &cp;
            CharacterSet.extraPages.push_back(page);
        }
        iconv_close(cd);
    }
    return true;
}

// The pixel font: each glyph drawn 8 times finer and averaged into its
// pixel width x 11 pixels (9 pixels for the 7 design units).
void BuildPixelMaps() {
    constexpr int kFine = 8, kSide = 128;
    std::vector<uint16_t> surface(kSide * kSide);
    const GlyphRaster saved = CurrentGlyphRaster;
    CurrentGlyphRaster = GlyphRaster{surface.data(), kSide, kSide, kSide, 0, kSide};
    for (int i = 0; i < kStoredGlyphs; ++i) {
        Glyph& g = CharacterSet.glyphs[i];
        std::memset(g.pixelMap, 0, sizeof g.pixelMap);
        if (g.count == 0) continue;
        ClearRaster(0);
        Glyph::Rasterise(&g, -1.0f, -1.0f, 9.0f * kFine * 2.0f / kSide, 11.0f * kFine * 2.0f / kSide, 1);
        for (int row = 0; row < GLYPH_PIXEL_ROWS; ++row)
            for (int col = 0; col < g.pixelWidth; ++col) {
                int ink = 0;
                for (int y = 0; y < kFine; ++y)
                    for (int x = 0; x < kFine; ++x)
                        ink += surface[(row * kFine + y) * kSide + col * kFine + x] ? 1 : 0;
                g.pixelMap[row * g.pixelWidth + col] = static_cast<uint8_t>(ink * 255 / (kFine * kFine));
            }
    }
    CurrentGlyphRaster = saved;
}

}  // namespace

bool WriteTextContent() {
    ResetCharacterSet();
    AsciiGlyphs();
    AccentGlyphs();
    SymbolGlyphs();
    CyrillicAndGreekGlyphs();
    SymbolPageGlyphs();
    PrepareGlyphs();
    CharacterSet.strokeSteps = 7;
    BuildPixelMaps();
    if (!BuildCodePages()) return false;
    AddSymbolCodePage();
    if (!plat::MakeDirectory("data/abc")) {
        std::fprintf(stderr, "vkr_content: cannot create data/abc\n");
        return false;
    }
    bool ok = WriteCharacterSet(CHARSET_FILE, kStoredGlyphs);
    if (!ok) std::fprintf(stderr, "vkr_content: cannot write %s\n", CHARSET_FILE);
    ResetCharacterSet();
    return ok;
}

}  // namespace content
