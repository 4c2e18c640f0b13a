#pragma once
// Double-byte text: the system fonts of the four double-byte code pages
// (Japanese, Traditional Chinese, Simplified Chinese, Korean), the measuring
// of their characters and the glyph caches, 64 x 64 cells in 512 x 512
// textures into which characters are rendered on demand and reused while
// they are in use.
//
// The faces are listed through fontconfig and rendered with FreeType. A
// cache slot number is page x 64 + slot; cell column = slot mod 8, row =
// slot div 8.
#include <cstdint>

#include "shell/charset.h"

struct TextureHandle;
struct TextBatch;

constexpr int DOUBLE_BYTE_SLOTS = 4;  // J, H, S, K
constexpr int FONT_LIST_MAX = 76;
constexpr int FONT_NAME_BYTES = 64;
constexpr int GLYPH_CACHE_PAGES = 128;
constexpr int GLYPH_CACHE_SLOTS = 64;
constexpr int GLYPH_CACHE_SIZE = 512;
constexpr int GLYPH_CELL = 64;
constexpr int GLYPH_CELL_USED = 62;  // rows and columns of a cell that hold the character

// The code page of each double-byte slot.
inline constexpr int DOUBLE_BYTE_CODE_PAGE[DOUBLE_BYTE_SLOTS] = {4, 7, 8, 9};

struct FontListEntry {
    uint8_t rank;  // 3 preferred face, 2 sans-serif, 1 monospace, 0 any other
    char name[FONT_NAME_BYTES];
    char file[256];
    int32_t index;  // face index within the file
};

struct FontListRecord {
    int count;
    int selected;
    FontListEntry entries[FONT_LIST_MAX];
};
extern FontListRecord FontList;

// The saved choice of each slot: weight (100..900, 600 until the options
// file sets it) and face name (empty until a font was chosen). Kept in the
// options "FN_J " .. "FW_K ".
struct DoubleByteFontSetting {
    int32_t weight;
    char face[FONT_NAME_BYTES];
};
extern DoubleByteFontSetting DoubleByteFonts[DOUBLE_BYTE_SLOTS];
// The options that keep a slot's face name and weight ("FN_J ".."FN_K ",
// "FW_J ".."FW_K "); slot 0..3.
char* DoubleByteFaceOption(int slot);
int32_t* DoubleByteWeightOption(int slot);

// The character set name of a slot as the log lines give it.
const char* DoubleByteCharsetName(int slot);
// The face this platform prefers for a slot (one that covers its code page).
const char* PreferredFaceName(int slot);

void SetDefaultFontWeights();
// Lists the installed outline faces that cover the slot's code page, ranked
// (highest first, equal ranks in the order fontconfig gave them); at most
// FONT_LIST_MAX. 1 when faces were found, else 0 (list empty).
int EnumerateFonts(int slot);
// Opens the slot's font from the selected list entry and measures its
// capital E (cap height, cell top and bottom). False (and no font) on failure.
bool CreateCodePageFont(int slot);
void ClearFontList();

// Sets up the fonts of every slot (start-up); a slot without a face logs
// "no fonts available :", marks its code page as one that cannot be shown
// and says which package gives the fonts.
void InitDoubleByteFonts();
void ReleaseDoubleByteFonts();

// Measures a double-byte character: 95 (cannot be looked up), 175 (no
// character or cannot be shown), or -1 when it is drawn from a cache, with
// its width in pixels, its advance in design units, its cache slot and (when
// asked) whether it is a full-width punctuation sign after which a wrapped
// line may break.
int MeasureDoubleByteChar(const CodePageTable* codePage, const CodePageEntry& lead, int trail, int* width,
                          float* advance, uint16_t* slot, bool* fullWidthBreak);

struct GlyphCacheSlot {
    uint16_t extraPage;
    uint8_t trail;  // trail byte minus 64
    uint8_t age;    // 0 never used, 255 drawn in this frame, else lower is older
};

struct GlyphCachePage {
    uint16_t useCount;
    TextureHandle* texture;
    GlyphCacheSlot slots[GLYPH_CACHE_SLOTS];
};

struct GlyphCacheRecord {
    int pageCount;
    GlyphCachePage pages[GLYPH_CACHE_PAGES];
};
extern GlyphCacheRecord GlyphCache;

// Renders every quad of the batch that still waits for a cache slot.
void AddUnknown(TextBatch* batch);
// The page that receives the next character, made when needed; -1 when none.
int GetCachePage();
// Ages the page's slots after its texture was written.
void UploadCachePage(int page);
// End of a frame: use counts 0, ages 255 become 254.
void EndGlyphCacheFrame();
// A cached character drawn again this frame.
void MarkCacheSlotUsed(uint16_t slot);
void ReleaseCacheTextures();
// Frees all pages, forgets every measured width and cache slot and empties
// the text batches.
void ResetGlyphCaches();
// The texture of a cache page, none when it does not exist.
TextureHandle* CachePageTexture(int page);

// Keyboard code page (the text entry's): the last of the first ten code
// pages with the keyboard locale's ANSI number, else 0.
extern int TypingCodePage;
// The language's name of code page 0..9 ("Latin 1", ...) and the language
// slot that holds it (for caption tables); none outside 0..9.
const char* CodePageName(int index);
const char* const* CodePageNameSlot(int index);
struct KeyboardLayoutNotice {
    char text[80];
    bool inputMethod;
    int32_t displayMs;
};
extern KeyboardLayoutNotice KeyboardLayout;
// Sets the keyboard code page from the keyboard locale's ANSI code page
// (this platform's keyboards type in the system code page); when it
// changed, says so (shown with show, else in the debug log).
void GetKeyboardLayoutName(bool show, int ansiCodePage = SystemAnsiCodePage());
