// The character set: reading and writing the character set file, the
// glyphs' computed geometry and the current code page.
#include "shell/charset.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "base/datafile.h"
#include "base/debuglog.h"
#include "base/fixmath.h"
#include "base/text.h"

CharacterSetRecord CharacterSet;
int SystemCodePageIndex = 0;

namespace {

// Coordinates beyond this many design units are refused: they lie far
// outside the 7 x 9 box and would overflow the rasteriser's integer edges.
constexpr float kMaxDesignCoordinate = 100.0f;

// The Windows numbers of the ten code pages, in the order of the letters
// "LETBJCGHSK".
constexpr uint16_t kCodePageNumbers[CODE_PAGE_COUNT] = {1252, 1250, 1254, 1257, 932,
                                                        1251, 1253, 950,  936,  949};

// The double-byte slot of each code page (J, H, S, K), -1 for the others.
int DoubleByteSlotOf(int index) {
    switch (index) {
        case 4: return 0;
        case 7: return 1;
        case 8: return 2;
        case 9: return 3;
        default: return -1;
    }
}

constexpr float kPi = 3.14159265358979323846f;

void SwapGlyphs(Glyph& a, Glyph& b) {
    std::swap(a.count, b.count);
    std::swap(a.points, b.points);
    std::swap(a.segmentCount, b.segmentCount);
    std::swap(a.triangleCount, b.triangleCount);
    std::swap(a.ellipseCount, b.ellipseCount);
    std::swap(a.strokeCount, b.strokeCount);
    std::swap(a.segments, b.segments);
    std::swap(a.triangles, b.triangles);
    std::swap(a.ellipses, b.ellipses);
    std::swap(a.strokes, b.strokes);
    std::swap(a.pixelMap, b.pixelMap);
}

bool Finite(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxDesignCoordinate; }

// One glyph record. On failure *error names the fault.
bool ReadGlyph(DataFile* f, Glyph* g, const char** error) {
    if (!g->Read(f, CHARSET_VERSION)) {
        *error = "Character set : bad glyph point count";
        return false;
    }
    for (int i = 0; i < g->count; ++i)
        if (!Finite(g->points[i].x) || !Finite(g->points[i].y)) {
            *error = "Character set : glyph point out of range";
            return false;
        }
    if (!f->Holds(4, 1)) {
        *error = "Character set : file too short";
        return false;
    }
    g->segmentCount = static_cast<uint8_t>(f->ReadByte());
    g->triangleCount = static_cast<uint8_t>(f->ReadByte());
    g->ellipseCount = static_cast<uint8_t>(f->ReadByte());
    g->strokeCount = static_cast<uint8_t>(f->ReadByte());
    int64_t need = 4 * (g->segmentCount + g->triangleCount + g->ellipseCount) +
                   20 * static_cast<int64_t>(g->strokeCount) + GLYPH_PIXEL_MAP_BYTES;
    if (!f->Holds(need, 1)) {
        *error = "Character set : glyph record longer than the file";
        return false;
    }
    auto pointOk = [g](int p) { return p < g->count; };
    if (g->segmentCount) g->segments = new GlyphSegment[g->segmentCount];
    for (int i = 0; i < g->segmentCount; ++i) {
        GlyphSegment& s = g->segments[i];
        s.a = static_cast<uint8_t>(f->ReadByte());
        s.b = static_cast<uint8_t>(f->ReadByte());
        f->Skip(2);
        s.angle = 0.0f;
        if (!pointOk(s.a) || !pointOk(s.b)) {
            *error = "Character set : segment point index out of range";
            return false;
        }
    }
    if (g->triangleCount) g->triangles = new GlyphTriangle[g->triangleCount];
    for (int i = 0; i < g->triangleCount; ++i) {
        GlyphTriangle& t = g->triangles[i];
        for (uint8_t& p : t.p) p = static_cast<uint8_t>(f->ReadByte());
        f->Skip(1);
        if (!pointOk(t.p[0]) || !pointOk(t.p[1]) || !pointOk(t.p[2])) {
            *error = "Character set : triangle point index out of range";
            return false;
        }
    }
    if (g->ellipseCount) g->ellipses = new GlyphEllipse[g->ellipseCount];
    for (int i = 0; i < g->ellipseCount; ++i) {
        GlyphEllipse& e = g->ellipses[i];
        e.centre = static_cast<uint8_t>(f->ReadByte());
        f->Skip(1);
        e.radiusX = static_cast<uint8_t>(f->ReadByte());
        e.radiusY = static_cast<uint8_t>(f->ReadByte());
        if (!pointOk(e.centre)) {
            *error = "Character set : ellipse point index out of range";
            return false;
        }
    }
    if (g->strokeCount) g->strokes = new GlyphStroke[g->strokeCount];
    for (int i = 0; i < g->strokeCount; ++i) {
        GlyphStroke& s = g->strokes[i];
        s = GlyphStroke{};
        s.segmentA = static_cast<uint8_t>(f->ReadByte());
        s.segmentB = static_cast<uint8_t>(f->ReadByte());
        s.flagA = static_cast<uint8_t>(f->ReadByte());
        s.flagB = static_cast<uint8_t>(f->ReadByte());
        s.angles[0][0] = f->ReadFloat();
        s.angles[0][1] = f->ReadFloat();
        s.angles[1][0] = f->ReadFloat();
        s.angles[1][1] = f->ReadFloat();
        if (s.segmentA >= g->segmentCount || s.segmentB >= g->segmentCount) {
            *error = "Character set : stroke segment index out of range";
            return false;
        }
        if (s.flagA > 1 || s.flagB > 1) {
            *error = "Character set : stroke flag not 0 or 1";
            return false;
        }
        for (auto& side : s.angles)
            for (float a : side)
                if (!std::isfinite(a) || std::fabs(a) >= kPi / 2) {
                    *error = "Character set : stroke angle out of range";
                    return false;
                }
    }
    f->ReadBlock(g->pixelMap, GLYPH_PIXEL_MAP_BYTES);
    return true;
}

}  // namespace

Glyph::Glyph() = default;

Glyph::~Glyph() { Free(); }

void Glyph::Free() {
    delete[] segments;
    delete[] triangles;
    delete[] ellipses;
    delete[] strokes;
    segments = nullptr;
    triangles = nullptr;
    ellipses = nullptr;
    strokes = nullptr;
    segmentCount = triangleCount = ellipseCount = strokeCount = 0;
    PointList2D::Free();
}

void PrepareGlyph(Glyph* g, int index, float unknownAdvance) {
    float advance = 1.0f;
    for (int i = 0; i < g->count; ++i) advance = std::fmax(advance, g->points[i].x);
    for (int i = 0; i < g->ellipseCount; ++i) {
        const GlyphEllipse& e = g->ellipses[i];
        advance = std::fmax(advance, g->points[e.centre].x + e.radiusX * 0.1f);
    }
    if (index > GLYPH_UNKNOWN && g->count == 0) advance = unknownAdvance;
    g->advance = advance;
    int pw = RoundToInt32(9.0f * advance / 7.0f);
    g->pixelWidth = pw < 9 ? (pw < 0 ? 0 : pw) : 9;
    for (int i = 0; i < g->segmentCount; ++i) {
        GlyphSegment& s = g->segments[i];
        Vec2f a = g->points[s.a], b = g->points[s.b];
        s.angle = std::atan2(b.y - a.y, b.x - a.x);
    }
    for (int i = 0; i < g->strokeCount; ++i) {
        GlyphStroke& k = g->strokes[i];
        const GlyphSegment& sa = g->segments[k.segmentA];
        const GlyphSegment& sb = g->segments[k.segmentB];
        Vec2f a0 = g->points[sa.a], a1 = g->points[sa.b];
        Vec2f b0 = g->points[sb.a], b1 = g->points[sb.b];
        Vec2f ma{(a0.x + a1.x) * 0.5f, (a0.y + a1.y) * 0.5f};
        Vec2f mb{(b0.x + b1.x) * 0.5f, (b0.y + b1.y) * 0.5f};
        float la = std::hypot(a1.x - a0.x, a1.y - a0.y);
        float lb = std::hypot(b1.x - b0.x, b1.y - b0.y);
        float angA = sa.angle + (k.flagA ? 0.0f : kPi);
        float angB = sb.angle + (k.flagB ? 0.0f : kPi);
        Vec2f dA{std::cos(angA), std::sin(angA)};
        Vec2f dB{std::cos(angB), std::sin(angB)};
        Vec2f uA = dA;
        Vec2f uB{-dB.x, -dB.y};
        Vec2f s1{ma.x - la * 0.5f * uA.x, ma.y - la * 0.5f * uA.y};
        Vec2f e1{mb.x - lb * 0.5f * uB.x, mb.y - lb * 0.5f * uB.y};
        Vec2f s2{ma.x + la * 0.5f * uA.x, ma.y + la * 0.5f * uA.y};
        Vec2f e2{mb.x + lb * 0.5f * uB.x, mb.y + lb * 0.5f * uB.y};
        float d1 = (e1.x - s1.x) * (e1.x - s1.x) + (e1.y - s1.y) * (e1.y - s1.y);
        float d2 = (e2.x - s2.x) * (e2.x - s2.x) + (e2.y - s2.y) * (e2.y - s2.y);
        int e = d1 < d2 ? 0 : 1;
        k.start = e == 0 ? s1 : s2;
        k.end = e == 0 ? e1 : e2;
        k.d0 = Vec2f{la * uA.x, la * uA.y};
        k.d1 = Vec2f{lb * uB.x, lb * uB.y};
        for (int side = 0; side < 2; ++side) {
            float p = static_cast<float>(side - e);
            Vec2f c{(k.end.x + p * k.d1.x) - (k.start.x + p * k.d0.x),
                    (k.end.y + p * k.d1.y) - (k.start.y + p * k.d0.y)};
            float len = std::hypot(c.x, c.y);
            float t0 = la > 0.0f ? -((c.x * dA.x + c.y * dA.y) + std::tan(k.angles[side][0]) * len) / la
                                 : 0.0f;
            float t1 = lb > 0.0f ? ((c.x * dB.x + c.y * dB.y) - std::tan(k.angles[side][1]) * len) / lb
                                 : 0.0f;
            HermiteSegment::Set(&k.side[side], p, p, t0, t1);
        }
    }
}

void PrepareGlyphs() {
    PrepareGlyph(&CharacterSet.glyphs[GLYPH_UNKNOWN], GLYPH_UNKNOWN, 1.0f);
    float unknown = CharacterSet.glyphs[GLYPH_UNKNOWN].advance;
    for (int i = 0; i < GLYPH_COUNT; ++i) PrepareGlyph(&CharacterSet.glyphs[i], i, unknown);
}

void ResetCharacterSet() {
    for (Glyph& g : CharacterSet.glyphs) {
        g.Free();
        std::memset(g.pixelMap, 0, sizeof g.pixelMap);
        g.fontPage = 0;
        std::memset(g.texRect, 0, sizeof g.texRect);
    }
    CharacterSet.codePages.assign(CODE_PAGE_COUNT, CodePageTable{});
    for (int i = 0; i < CODE_PAGE_COUNT; ++i) {
        CodePageTable& cp = CharacterSet.codePages[i];
        cp.info = CodePageInfo{kCodePageNumbers[i], 0};
        cp.doubleByteSlot = DoubleByteSlotOf(i);
        for (int b = CODE_PAGE_FIRST_BYTE; b < 256; ++b)
            cp.entries[b - CODE_PAGE_FIRST_BYTE] =
                CodePageEntry{static_cast<uint16_t>(b < 128 ? b - 32 : GLYPH_UNKNOWN), 0, 0};
    }
    CharacterSet.extraPages.clear();
    CharacterSet.current = &CharacterSet.codePages[0];
    CharacterSet.loaded = false;
    PrepareGlyphs();
}

bool ReadCharacterSet(DataFile* f, const char** error) {
    static const char* none = "";
    if (!error) error = &none;
    *error = "";
    std::unique_ptr<CharacterSetRecord> read(new (std::nothrow) CharacterSetRecord);
    if (!read) {
        *error = "Character set : out of memory";
        return false;
    }
    if (!f->Holds(4, 1)) {
        *error = "Character set : file too short";
        return false;
    }
    int32_t glyphCount = f->ReadInt();
    if (glyphCount < 0 || glyphCount > GLYPH_COUNT) {
        *error = "Character set : bad glyph count";
        return false;
    }
    for (int i = 0; i < glyphCount; ++i)
        if (!ReadGlyph(f, &read->glyphs[i], error)) return false;

    if (!f->Holds(4, 1)) {
        *error = "Character set : file too short";
        return false;
    }
    int32_t pageCount = f->ReadInt();
    if (pageCount < 1 || pageCount > MAX_CHARSET_CODE_PAGES ||
        !f->Holds(pageCount, 4 + 4 * CODE_PAGE_ENTRIES)) {
        *error = "Character set : bad code page count";
        return false;
    }
    read->codePages.assign(pageCount, CodePageTable{});
    for (int i = 0; i < pageCount; ++i) {
        CodePageTable& cp = read->codePages[i];
        int32_t number = f->ReadInt();
        if (number < 0 || number > 0xFFFF) {
            *error = "Character set : bad code page number";
            return false;
        }
        cp.info = CodePageInfo{static_cast<uint16_t>(number), 0};
        cp.doubleByteSlot = DoubleByteSlotOf(i);
        for (CodePageEntry& e : cp.entries) {
            e.glyph = static_cast<uint16_t>(f->ReadShort());
            e.accent = static_cast<uint8_t>(f->ReadByte());
            e.flags = static_cast<uint8_t>(f->ReadByte());
        }
    }
    if (!f->Holds(4, 1)) {
        *error = "Character set : file too short";
        return false;
    }
    int32_t extraCount = f->ReadInt();
    if (extraCount < 0 || extraCount > MAX_EXTRA_PAGES || !f->Holds(extraCount, 2 * EXTRA_PAGE_ENTRIES)) {
        *error = "Character set : bad extra page count";
        return false;
    }
    read->extraPages.assign(extraCount, ExtraPage{});
    for (ExtraPage& page : read->extraPages)
        for (ExtraPageEntry& e : page.entries)
            e = ExtraPageEntry{static_cast<uint16_t>(f->ReadShort()), NO_CACHE_SLOT, 0};

    // Entries: glyph indices within the table, lead bytes naming an extra
    // page that exists and lying in the upper half (a trail byte follows).
    for (int i = 0; i < pageCount; ++i) {
        CodePageTable& cp = read->codePages[i];
        for (int b = 0; b < CODE_PAGE_ENTRIES; ++b) {
            const CodePageEntry& e = cp.entries[b];
            bool lead = e.flags & (CP_LEAD_EXTRA | CP_LEAD_EMPTY);
            if (lead && b + CODE_PAGE_FIRST_BYTE < 128) {
                *error = "Character set : lead byte below 128";
                return false;
            }
            if (e.flags & CP_LEAD_EXTRA) {
                if (e.glyph >= extraCount) {
                    *error = "Character set : extra page index out of range";
                    return false;
                }
                read->extraPages[e.glyph].owner = &cp;
            } else if (e.glyph >= GLYPH_COUNT) {
                *error = "Character set : glyph index out of range";
                return false;
            }
        }
    }

    // Accepted: the new tables replace the old ones.
    for (int i = 0; i < GLYPH_COUNT; ++i) {
        CharacterSet.glyphs[i].Free();
        SwapGlyphs(CharacterSet.glyphs[i], read->glyphs[i]);
    }
    // The extra pages' owners point into the read tables, which move as a
    // whole (the vector's storage is kept).
    CharacterSet.codePages.swap(read->codePages);
    CharacterSet.extraPages.swap(read->extraPages);
    CharacterSet.current = &CharacterSet.codePages[0];
    CharacterSet.loaded = true;
    PrepareGlyphs();
    return true;
}

bool LoadCharacterSetFile(const char* name) {
    DataFile f;
    int32_t version = 0;
    const char* error = f.OpenCheckHeader(name, CHARSET_MAGIC, &version, CHARSET_VERSION);
    if (error) {
        LogF("%s %s", error, name);
        return false;
    }
    if (version != CHARSET_VERSION) {
        LogF("Character set : version %d is not supported %s", version, name);
        f.Close();
        return false;
    }
    bool ok = ReadCharacterSet(&f, &error);
    f.Close();
    if (!ok) LogF("%s %s", error, name);
    return ok;
}

bool WriteCharacterSet(const char* name, int glyphCount) {
    if (glyphCount < 0 || glyphCount > GLYPH_COUNT) return false;
    DataFile f;
    if (!f.CreateWriteSafe(nullptr, name, CHARSET_MAGIC, CHARSET_VERSION)) return false;
    f.WriteInt(glyphCount);
    for (int i = 0; i < glyphCount; ++i) {
        const Glyph& g = CharacterSet.glyphs[i];
        f.WriteInt(g.count);
        for (int p = 0; p < g.count; ++p) {
            f.WriteFloat(g.points[p].x);
            f.WriteFloat(g.points[p].y);
        }
        f.WriteByte(g.segmentCount);
        f.WriteByte(g.triangleCount);
        f.WriteByte(g.ellipseCount);
        f.WriteByte(g.strokeCount);
        for (int s = 0; s < g.segmentCount; ++s) {
            f.WriteByte(g.segments[s].a);
            f.WriteByte(g.segments[s].b);
            f.WriteShort(0);
        }
        for (int t = 0; t < g.triangleCount; ++t) {
            for (uint8_t p : g.triangles[t].p) f.WriteByte(p);
            f.WriteByte(0);
        }
        for (int e = 0; e < g.ellipseCount; ++e) {
            f.WriteByte(g.ellipses[e].centre);
            f.WriteByte(0);
            f.WriteByte(g.ellipses[e].radiusX);
            f.WriteByte(g.ellipses[e].radiusY);
        }
        for (int k = 0; k < g.strokeCount; ++k) {
            const GlyphStroke& s = g.strokes[k];
            f.WriteByte(s.segmentA);
            f.WriteByte(s.segmentB);
            f.WriteByte(s.flagA);
            f.WriteByte(s.flagB);
            f.WriteFloat(s.angles[0][0]);
            f.WriteFloat(s.angles[0][1]);
            f.WriteFloat(s.angles[1][0]);
            f.WriteFloat(s.angles[1][1]);
        }
        f.WriteBlock(g.pixelMap, GLYPH_PIXEL_MAP_BYTES);
    }
    f.WriteInt(static_cast<int32_t>(CharacterSet.codePages.size()));
    for (const CodePageTable& cp : CharacterSet.codePages) {
        f.WriteInt(cp.info.number);
        for (const CodePageEntry& e : cp.entries) {
            f.WriteShort(e.glyph);
            f.WriteByte(e.accent);
            f.WriteByte(e.flags);
        }
    }
    f.WriteInt(static_cast<int32_t>(CharacterSet.extraPages.size()));
    for (const ExtraPage& page : CharacterSet.extraPages)
        for (const ExtraPageEntry& e : page.entries) f.WriteShort(e.unicode);
    return f.Close();
}

CodePageTable* CodePageAt(int index) {
    if (CharacterSet.codePages.empty()) ResetCharacterSet();
    if (index < 0 || index >= static_cast<int>(CharacterSet.codePages.size())) index = 0;
    return &CharacterSet.codePages[index];
}

void SetCodePage(int index) { CharacterSet.current = CodePageAt(index); }

int CurrentCodePageIndex() {
    if (!CharacterSet.current) return 0;
    return static_cast<int>(CharacterSet.current - CharacterSet.codePages.data());
}

int SystemAnsiCodePage() { return 1252; }
