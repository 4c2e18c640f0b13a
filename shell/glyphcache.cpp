// Double-byte fonts (fontconfig lists the faces, FreeType renders them),
// the measuring of double-byte characters and the glyph caches.
#include "shell/glyphcache.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/debuglog.h"
#include "base/options.h"
#include "base/services.h"
#include "shell/services.h"
#include "shell/textdraw.h"

FontListRecord FontList = {};
DoubleByteFontSetting DoubleByteFonts[DOUBLE_BYTE_SLOTS] = {};

char* DoubleByteFaceOption(int slot) {
    char* faces[DOUBLE_BYTE_SLOTS] = {Options.fnJ, Options.fnH, Options.fnS, Options.fnK};
    return faces[slot];
}

int32_t* DoubleByteWeightOption(int slot) {
    int32_t* weights[DOUBLE_BYTE_SLOTS] = {&Options.fwJ, &Options.fwH, &Options.fwS, &Options.fwK};
    return weights[slot];
}
GlyphCacheRecord GlyphCache = {};

struct FontFace {
    FT_Face face;
    int ascender;  // pixels from the cell top to the baseline
};

namespace {

constexpr Colour kErrorColour = {250, 140, 120, 0};

FT_Library g_freetype = nullptr;
bool g_fontconfigUp = false;
// The 64 x 64 coverage bitmap every measurement and rendering uses (0 no
// ink, 255 full), and the cell block it is converted into.
uint8_t g_bitmap[GLYPH_CELL * GLYPH_CELL];
uint32_t g_cell[GLYPH_CELL * GLYPH_CELL];

const char* const kCharsetNames[DOUBLE_BYTE_SLOTS] = {"SHIFTJIS", "CHINESEBIG5", "GB2312", "HANGUL"};
// The faces of the Noto CJK families, one per code page.
const char* const kPreferredFaces[DOUBLE_BYTE_SLOTS] = {"Noto Sans CJK JP", "Noto Sans CJK TC",
                                                        "Noto Sans CJK SC", "Noto Sans CJK KR"};
const char* const kLanguages[DOUBLE_BYTE_SLOTS] = {"ja", "zh-tw", "zh-cn", "ko"};

char* FaceOption(int slot) { return DoubleByteFaceOption(slot); }
int32_t* WeightOption(int slot) { return DoubleByteWeightOption(slot); }

CodePageTable* SlotCodePage(int slot) {
    int index = DOUBLE_BYTE_CODE_PAGE[slot];
    if (index >= static_cast<int>(CharacterSet.codePages.size())) return nullptr;
    return &CharacterSet.codePages[index];
}

void DeleteFont(CodePageTable* cp) {
    if (!cp || !cp->font) return;
    FT_Done_Face(cp->font->face);
    delete cp->font;
    cp->font = nullptr;
}

bool Ensure() {
    if (!g_freetype && FT_Init_FreeType(&g_freetype) != 0) {
        g_freetype = nullptr;
        return false;
    }
    return true;
}

// Renders one character into the bitmap, its origin at the top left with
// the baseline at the font's ascender.
bool RenderCharacter(const FontFace* font, uint32_t unicode) {
    std::memset(g_bitmap, 0, sizeof g_bitmap);
    if (!font || FT_Load_Char(font->face, unicode, FT_LOAD_RENDER) != 0) return false;
    const FT_GlyphSlot slot = font->face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return bm.rows == 0;
    const int left = slot->bitmap_left, top = font->ascender - slot->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row) {
        int y = top + static_cast<int>(row);
        if (y < 0 || y >= GLYPH_CELL) continue;
        for (unsigned col = 0; col < bm.width; ++col) {
            int x = left + static_cast<int>(col);
            if (x < 0 || x >= GLYPH_CELL) continue;
            g_bitmap[y * GLYPH_CELL + x] = bm.buffer[row * bm.pitch + col];
        }
    }
    return true;
}

int FindOldSlot(int page) {
    const GlyphCachePage& p = GlyphCache.pages[page];
    int best = 0;
    for (int s = 1; s < GLYPH_CACHE_SLOTS; ++s)
        if (p.slots[s].age < p.slots[best].age) best = s;
    if (p.slots[best].age == 255) {
        MsgWarnBeep("Could not find an old slot");
        return -1;
    }
    return best;
}

ExtraPageEntry* ExtraEntry(int extraPage, int trail) {
    if (extraPage < 0 || extraPage >= static_cast<int>(CharacterSet.extraPages.size())) return nullptr;
    if (trail < 0 || trail >= EXTRA_PAGE_ENTRIES) return nullptr;
    return &CharacterSet.extraPages[extraPage].entries[trail];
}

}  // namespace

const char* DoubleByteCharsetName(int slot) {
    return slot >= 0 && slot < DOUBLE_BYTE_SLOTS ? kCharsetNames[slot] : "";
}
const char* PreferredFaceName(int slot) {
    return slot >= 0 && slot < DOUBLE_BYTE_SLOTS ? kPreferredFaces[slot] : "";
}

void SetDefaultFontWeights() {
    for (int k = 0; k < DOUBLE_BYTE_SLOTS; ++k) *WeightOption(k) = 600;
}

void ClearFontList() { FontList.count = FontList.selected = 0; }

int EnumerateFonts(int slot) {
    ClearFontList();
    if (slot < 0 || slot >= DOUBLE_BYTE_SLOTS || !FcInit()) return 0;
    g_fontconfigUp = true;
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(kLanguages[slot]));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_SPACING, FC_WEIGHT, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcLangSetDestroy(langs);
    FcPatternDestroy(pattern);
    if (!set) return 0;
    // fontconfig gives no fixed order: the faces are taken by family name
    // (and file) so that every run lists them alike.
    struct Face {
        std::string family, file;
        int index, spacing, weight;
    };
    std::vector<Face> faces;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8 *family = nullptr, *file = nullptr;
        int index = 0, spacing = FC_PROPORTIONAL, weight = FC_WEIGHT_REGULAR;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing);
        FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
        faces.push_back(Face{reinterpret_cast<const char*>(family), reinterpret_cast<const char*>(file),
                             index, spacing, weight});
    }
    FcFontSetDestroy(set);
    std::stable_sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
        if (a.family != b.family) return a.family < b.family;
        // The regular face of a family first.
        int da = std::abs(a.weight - FC_WEIGHT_REGULAR), db = std::abs(b.weight - FC_WEIGHT_REGULAR);
        if (da != db) return da < db;
        if (a.file != b.file) return a.file < b.file;
        return a.index < b.index;
    });
    for (size_t i = 0; i < faces.size() && FontList.count < FONT_LIST_MAX; ++i) {
        const Face& f = faces[i];
        if (i > 0 && faces[i - 1].family == f.family) continue;  // one entry per family
        // Names below "A" are the vertical faces.
        if (static_cast<uint8_t>(f.family[0]) < 'A' || f.family.size() >= FONT_NAME_BYTES ||
            f.file.size() >= 256)
            continue;
        FontListEntry e{};
        if (strcasecmp(f.family.c_str(), kPreferredFaces[slot]) == 0)
            e.rank = 3;
        else if (f.family.find("Sans") != std::string::npos)
            e.rank = 2;
        else if (f.spacing == FC_MONO || f.family.find("Mono") != std::string::npos)
            e.rank = 1;
        else
            e.rank = 0;
        std::snprintf(e.name, sizeof e.name, "%s", f.family.c_str());
        std::snprintf(e.file, sizeof e.file, "%s", f.file.c_str());
        e.index = f.index;
        int at = 0;
        while (at < FontList.count && FontList.entries[at].rank >= e.rank) ++at;
        for (int j = FontList.count; j > at; --j) FontList.entries[j] = FontList.entries[j - 1];
        FontList.entries[at] = e;
        ++FontList.count;
    }
    FontList.selected = 0;
    const char* saved = FaceOption(slot);
    for (int i = 0; i < FontList.count; ++i)
        if (saved[0] && strcasecmp(FontList.entries[i].name, saved) == 0) FontList.selected = i;
    return FontList.count > 0 ? 1 : 0;
}

bool CreateCodePageFont(int slot) {
    if (slot < 0 || slot >= DOUBLE_BYTE_SLOTS) return false;
    CodePageTable* cp = SlotCodePage(slot);
    if (!cp) return false;
    DeleteFont(cp);
    cp->fontBusy = 1;
    if (FontList.count == 0 || !Ensure()) {
        LogF("could not create font : %s", kCharsetNames[slot]);
        return false;
    }
    const FontListEntry& entry = FontList.entries[FontList.selected < FontList.count ? FontList.selected : 0];
    // The file of the family's face nearest the slot's weight.
    std::string file = entry.file;
    int index = entry.index;
    int weight = *WeightOption(slot);
    if (weight < 100 || weight > 900) weight = 600;
    FcPattern* want = FcPatternCreate();
    FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(entry.name));
    FcPatternAddInteger(want, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, want, &result);
    if (match) {
        FcChar8 *family = nullptr, *matched = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family &&
            strcasecmp(reinterpret_cast<const char*>(family), entry.name) == 0 &&
            FcPatternGetString(match, FC_FILE, 0, &matched) == FcResultMatch && matched) {
            file = reinterpret_cast<const char*>(matched);
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(want);

    FT_Face face = nullptr;
    if (FT_New_Face(g_freetype, file.c_str(), index, &face) != 0 || !face->units_per_EM) {
        if (face) FT_Done_Face(face);
        LogF("could not create font : %s", kCharsetNames[slot]);
        return false;
    }
    // A cell height of 64 pixels: ascender to descender.
    int span = face->ascender - face->descender;
    if (span <= 0) span = face->units_per_EM;
    FT_F26Dot6 em = static_cast<FT_F26Dot6>(64.0 * 64.0 * face->units_per_EM / span);
    FT_Set_Char_Size(face, 0, em, 72, 72);
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    cp->font = new FontFace{face, static_cast<int>((face->size->metrics.ascender + 32) >> 6)};
    // The capital E spans 0.78 of the glyph height.
    int first = -1, last = -1;
    if (RenderCharacter(cp->font, 'E'))
        for (int y = 0; y < GLYPH_CELL; ++y)
            for (int x = 0; x < GLYPH_CELL; ++x)
                if (g_bitmap[y * GLYPH_CELL + x]) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
    if (first < 0) {
        LogF("DrawTextW failed : %s", kCharsetNames[slot]);
        DeleteFont(cp);
        return false;
    }
    cp->capHeight = last - first + 1;
    cp->cellTop = 0.78f * static_cast<float>(first - 3) / static_cast<float>(cp->capHeight);
    cp->cellBottom = 0.78f * static_cast<float>(62 - (first - 3)) / static_cast<float>(cp->capHeight);
    std::snprintf(FaceOption(slot), FONT_NAME_BYTES, "%s", entry.name);
    cp->fontBusy = 0;
    return true;
}

void InitDoubleByteFonts() {
    for (int i = 0; i < GLYPH_CELL * GLYPH_CELL; ++i) g_cell[i] = 0x00FFFFFFu;
    for (int k = 0; k < DOUBLE_BYTE_SLOTS; ++k) {
        CodePageTable* cp = SlotCodePage(k);
        if (!cp) continue;
        cp->fontBusy = 1;
        if (EnumerateFonts(k)) {
            CreateCodePageFont(k);
            ClearFontList();
        } else {
            LogF("no fonts available : %s", kCharsetNames[k]);
        }
        if (!cp->font) {
            cp->info.cannotShow = 1;
            LogF("The %s characters show as unknown glyphs: the package fonts-noto-cjk gives their fonts",
                 kCharsetNames[k]);
        }
    }
}

void ReleaseDoubleByteFonts() {
    for (int k = 0; k < DOUBLE_BYTE_SLOTS; ++k) DeleteFont(SlotCodePage(k));
    ClearFontList();
    if (g_freetype) FT_Done_FreeType(g_freetype);
    g_freetype = nullptr;
    // fontconfig's configuration and caches go with the fonts.
    if (g_fontconfigUp) FcFini();
    g_fontconfigUp = false;
}

int MeasureDoubleByteChar(const CodePageTable* cp, const CodePageEntry& lead, int trail, int* width,
                          float* advance, uint16_t* slot, bool* fullWidthBreak) {
    if (trail < EXTRA_FIRST_TRAIL || !cp || !cp->font || !(lead.flags & CP_LEAD_EXTRA)) return GLYPH_UNKNOWN;
    ExtraPageEntry* e = ExtraEntry(lead.glyph, trail - EXTRA_FIRST_TRAIL);
    if (!e) return GLYPH_UNKNOWN;
    if (e->unicode == 0 || e->width == 255) return GLYPH_NOT_SHOWN;
    if (e->width == 0) {
        FT_Face face = cp->font->face;
        int w = -1;
        if (FT_Get_Char_Index(face, e->unicode) != 0 && FT_Load_Char(face, e->unicode, FT_LOAD_DEFAULT) == 0)
            w = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        if (w < 1 || w > 240) {
            e->width = 255;
            return GLYPH_NOT_SHOWN;
        }
        e->width = static_cast<uint8_t>(w < GLYPH_CELL_USED ? w : GLYPH_CELL_USED);
    }
    if (width) *width = e->width;
    if (advance) *advance = cp->capHeight > 0 ? e->width * 7.0f / cp->capHeight : 0.0f;
    if (slot) *slot = e->cacheSlot;
    if (fullWidthBreak) {
        uint16_t u = e->unicode;
        *fullWidthBreak = u == 0x3000 || u == 0x3001 || u == 0x3002 || u == 0xFF01 || u == 0xFF0C ||
                          u == 0xFF0E || u == 0xFF1F;
    }
    return -1;
}

int GetCachePage() {
    int best = -1;
    for (int p = 0; p < GlyphCache.pageCount; ++p)
        if (best < 0 || GlyphCache.pages[p].useCount < GlyphCache.pages[best].useCount) best = p;
    if (best >= 0 && GlyphCache.pages[best].useCount < GLYPH_CACHE_SLOTS) return best;
    if (GlyphCache.pageCount >= GLYPH_CACHE_PAGES) {
        MsgWarnBeep("All character caches are full");
        return -1;
    }
    int page = GlyphCache.pageCount;
    char name[16];
    std::snprintf(name, sizeof name, "CACHE%d_AON", page);
    TextureHandle* texture = TextCacheTexture(name, GLYPH_CACHE_SIZE);
    if (!texture) {
        MsgF2("Can't create :", name, kErrorColour);
        return -1;
    }
    GlyphCache.pages[page] = GlyphCachePage{};
    GlyphCache.pages[page].texture = texture;
    ++GlyphCache.pageCount;
    return page;
}

void UploadCachePage(int page) {
    if (page < 0 || page >= GlyphCache.pageCount) return;
    // The cells went to the device as they were written: only the ageing is left.
    for (GlyphCacheSlot& s : GlyphCache.pages[page].slots)
        if (s.age >= 2 && s.age <= 254) --s.age;
}

void EndGlyphCacheFrame() {
    for (int p = 0; p < GlyphCache.pageCount; ++p) {
        GlyphCache.pages[p].useCount = 0;
        for (GlyphCacheSlot& s : GlyphCache.pages[p].slots)
            if (s.age == 255) s.age = 254;
    }
}

void MarkCacheSlotUsed(uint16_t slot) {
    int page = slot / GLYPH_CACHE_SLOTS;
    if (page >= GlyphCache.pageCount) return;
    GlyphCacheSlot& s = GlyphCache.pages[page].slots[slot % GLYPH_CACHE_SLOTS];
    if (s.age != 255) {
        s.age = 255;
        ++GlyphCache.pages[page].useCount;
    }
}

void AddUnknown(TextBatch* batch) {
    if (!batch || batch->pending <= 0) return;
    int page = GetCachePage();
    if (page < 0) return;
    for (int i = 0; i < batch->count; ++i) {
        TextQuad& q = batch->quads[i];
        if (q.page != QUAD_PAGE_PENDING || q.glyph != NO_CACHE_SLOT) continue;
        ExtraPageEntry* entry = ExtraEntry(q.extraPage, q.trail);
        if (!entry) continue;
        int slotIndex = FindOldSlot(page);
        if (slotIndex < 0) return;
        GlyphCachePage& p = GlyphCache.pages[page];
        GlyphCacheSlot& s = p.slots[slotIndex];
        const uint16_t number = static_cast<uint16_t>(page * GLYPH_CACHE_SLOTS + slotIndex);
        if (s.age != 0) {
            ExtraPageEntry* old = ExtraEntry(s.extraPage, s.trail);
            if (old && old->cacheSlot == number)
                old->cacheSlot = NO_CACHE_SLOT;
            else if (old)
                MsgWarnBeep("Extra page character does not refer to this slot");
        }
        s = GlyphCacheSlot{q.extraPage, q.trail, 255};
        entry->cacheSlot = number;
        const CodePageTable* owner = CharacterSet.extraPages[q.extraPage].owner;
        if (!RenderCharacter(owner ? owner->font : nullptr, entry->unicode)) {
            MsgWarnBeep("AddUnknown : Could not draw text");
        } else {
            for (int y = 0; y < GLYPH_CELL; ++y)
                for (int x = 0; x < GLYPH_CELL; ++x) {
                    uint32_t alpha = y < GLYPH_CELL_USED && x < GLYPH_CELL_USED && x < entry->width
                                         ? g_bitmap[y * GLYPH_CELL + x]
                                         : 0;
                    g_cell[y * GLYPH_CELL + x] = (alpha << 24) | 0x00FFFFFFu;
                }
            if (!TextWriteCacheCell(p.texture, g_cell, slotIndex % 8, slotIndex / 8))
                MsgWarnBeep("AddUnknown : Could not retrieve text image");
        }
        if (q.style != QUAD_PLACEHOLDER) q.page = static_cast<uint8_t>(QUAD_PAGE_CACHE + page);
        q.glyph = number;
        ++p.useCount;
        --batch->pending;
        for (int j = i + 1; j < batch->count; ++j) {
            TextQuad& r = batch->quads[j];
            if (r.page != QUAD_PAGE_PENDING || r.glyph != NO_CACHE_SLOT || r.extraPage != q.extraPage ||
                r.trail != q.trail)
                continue;
            if (r.style != QUAD_PLACEHOLDER) r.page = static_cast<uint8_t>(QUAD_PAGE_CACHE + page);
            r.glyph = number;
            --batch->pending;
        }
        if (batch->pending <= 0) {
            batch->pending = 0;
            UploadCachePage(page);
            return;
        }
        if (p.useCount >= GLYPH_CACHE_SLOTS) {
            UploadCachePage(page);
            page = GetCachePage();
            if (page < 0) return;
        }
    }
    UploadCachePage(page);
}

TextureHandle* CachePageTexture(int page) {
    return page >= 0 && page < GlyphCache.pageCount ? GlyphCache.pages[page].texture : nullptr;
}

void ReleaseCacheTextures() {
    for (int p = 0; p < GlyphCache.pageCount; ++p) {
        char name[16];
        std::snprintf(name, sizeof name, "CACHE%d_AON", p);
        if (GlyphCache.pages[p].texture) TextReleaseTexture(GlyphCache.pages[p].texture, name);
        GlyphCache.pages[p].texture = nullptr;
    }
}

void ResetGlyphCaches() {
    ReleaseCacheTextures();
    GlyphCache.pageCount = 0;
    for (ExtraPage& page : CharacterSet.extraPages)
        for (ExtraPageEntry& e : page.entries) {
            e.cacheSlot = NO_CACHE_SLOT;
            e.width = 0;
        }
    for (TextBatch& b : TextBatches) b.count = b.pending = 0;
}
