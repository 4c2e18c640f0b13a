#include "engine/texture.h"

#include <cstdio>
#include <cstring>

#include "base/debuglog.h"
#include "base/options.h"
#include "base/text.h"
#include "engine/device.h"
#include "engine/internal.h"
#include "engine/states.h"
#include "engine/transform.h"
#include "platform/files.h"
#include "platform/gfx_device.h"
#include "platform/pictures.h"

TextureFromMemorySettings TextureFromMemory = {nullptr, 0, 0};
bool TexturePoolSystemMemory = false;
Texture* MirrorRenderTarget = nullptr;
Texture* DashboardRenderTarget = nullptr;
int ShadowTextureSize = 512;
int ShadowErrorCode = 0;

namespace {

constexpr int kMaxTextureSide = 16384;
constexpr int kMaxMemorySide = 4096;

Texture g_textures[MAX_TEXTURES];
TextureHandle g_handles[MAX_TEXTURE_HANDLES];
TextureHandle* g_white = nullptr;
Texture* g_shadows[MAX_SHADOW_TEXTURES] = {};
int g_lightMapSerial = 0;

int BytesPerPixel(uint32_t format) {
    return (format == plat::GFX_FORMAT_R5G6B5 || format == plat::GFX_FORMAT_X1R5G5B5 ||
            format == plat::GFX_FORMAT_A1R5G5B5 || format == plat::GFX_FORMAT_A4R4G4B4)
               ? 2
               : 4;
}

// Bytes of a 4 x 4 block of a block-compressed format; 0 for the others.
int BlockBytes(uint32_t format) {
    if (format == plat::GFX_FORMAT_DXT1) return 8;
    if (format == plat::GFX_FORMAT_DXT3 || format == plat::GFX_FORMAT_DXT5) return 16;
    return 0;
}

int LevelSide(int side, int level) {
    int s = side >> level;
    return s < 1 ? 1 : s;
}

uint32_t LevelBytes(uint32_t format, int width, int height) {
    if (int block = BlockBytes(format))
        return static_cast<uint32_t>((width + 3) / 4) * static_cast<uint32_t>((height + 3) / 4) * block;
    return static_cast<uint32_t>(width) * height * BytesPerPixel(format);
}

// Where a level starts within one face.
uint32_t LevelOffset(const Texture& t, int level) {
    uint32_t offset = 0;
    for (int k = 0; k < level; ++k)
        offset += LevelBytes(t.format, LevelSide(t.width, k), LevelSide(t.height, k));
    return offset;
}

int FullChain(int width, int height) {
    int side = width > height ? width : height;
    int levels = 1;
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

bool NameFits(const char* name, const char* caller) {
    if (!name || !name[0]) {
        LogF("%s : no texture name", caller);
        return false;
    }
    if (std::strlen(name) >= TEXTURE_NAME_BYTES) {
        LogF("%s : texture name too long : %.40s", caller, name);
        return false;
    }
    return true;
}

// Contents the device would not take draw as a plain texture; said once
// for each texture, by its file where it has one.
void ReportRefusedTexture(Texture& t) {
    if (t.refusalReported) return;
    t.refusalReported = true;
    LogF("Texture refused by the graphics driver : %s (drawn plain)", t.file.empty() ? t.name : t.file.c_str());
}

void MakeDeviceObject(Texture& t) {
    plat::GraphicsBackend* b = engine_detail::Backend();
    if (!b || t.deviceObject) return;
    plat::GfxObjectKind kind = t.source == TEX_RENDER_TARGET ? plat::GFX_RENDER_TARGET : plat::GFX_TEXTURE;
    t.deviceObject = b->CreateObject(kind, t.width, t.height, t.format, t.levels, t.bytes);
    if (!t.deviceObject) {
        LogF("Could not create texture %s", t.name);
        return;
    }
    if (!t.pixels.empty()) {
        // Every level the pixels hold (a file may give fewer than the chain;
        // the device makes the rest from the first).
        bool refused = false;
        for (int level = 0; level < t.levels && !refused; ++level) {
            uint32_t offset = LevelOffset(t, level);
            uint32_t size = LevelOffset(t, level + 1) - offset;
            if (offset + size > t.pixels.size()) break;
            refused = !b->UpdateObject(t.deviceObject, level, t.pixels.data() + offset, size);
        }
        if (refused) ReportRefusedTexture(t);
        ++t.uploads;
    }
}

void DropDeviceObject(Texture& t) {
    plat::GraphicsBackend* b = engine_detail::Backend();
    if (t.deviceObject && b) b->ReleaseObject(t.deviceObject);
    t.deviceObject = 0;
}

void FreeTexture(Texture& t) {
    DropDeviceObject(t);
    if (&t == MirrorRenderTarget) MirrorRenderTarget = nullptr;
    if (&t == DashboardRenderTarget) DashboardRenderTarget = nullptr;
    t.pixels.clear();
    t.pixels.shrink_to_fit();
    t.inUse = 0;
    t.users = 0;
    t.name[0] = 0;
}

// A new texture record; none when the table is full.
Texture* NewTexture(const char* name, int width, int height, int levels, uint32_t format, uint8_t source) {
    for (Texture& t : g_textures) {
        if (t.inUse) continue;
        std::snprintf(t.name, sizeof(t.name), "%s", name);
        t.width = width;
        t.height = height;
        t.levels = levels;
        t.format = format;
        t.source = source;
        t.inUse = 1;
        t.systemMemory = 0;
        t.faces = 1;
        t.users = 0;
        t.deviceObject = 0;
        t.uploads = 0;
        t.file.clear();
        t.refusalReported = false;
        t.bytes = LevelOffset(t, levels);
        return &t;
    }
    LogF("Texture table full : %s", name);
    return nullptr;
}

void ReadBigEndian32(const uint8_t* p, int* out) {
    uint32_t v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    *out = v > 0x7FFFFFFFu ? -1 : static_cast<int>(v);
}

void ReadLittleEndian32(const uint8_t* p, int* out) {
    uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    *out = v > 0x7FFFFFFFu ? -1 : static_cast<int>(v);
}

// What a picture file's header says: its size, levels, pixel format and
// faces (only the header is read).
struct PictureInfo {
    int width, height, levels, faces;
    uint32_t format;
    int kind;  // PictureKind
};

enum PictureResult { PICTURE_OK, PICTURE_MISSING, PICTURE_NOT_PICTURE, PICTURE_TOO_LARGE, PICTURE_FORMAT };

enum PictureKind { KIND_DDS, KIND_PNG, KIND_JPEG };

// The size in a JPEG file's frame header (the first start-of-frame marker
// among the first bytes); false when none is found there.
bool JpegFrameSize(const uint8_t* p, size_t n, int* width, int* height) {
    size_t i = 2;
    while (i + 9 < n) {
        if (p[i] != 0xFF) return false;
        const uint8_t marker = p[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        const size_t length = size_t(p[i + 2]) << 8 | p[i + 3];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            *height = int(p[i + 5]) << 8 | p[i + 6];
            *width = int(p[i + 7]) << 8 | p[i + 8];
            return true;
        }
        if (length < 2) return false;
        i += 2 + length;
    }
    return false;
}

uint32_t FourCc(const char* c) {
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
           uint32_t(uint8_t(c[3])) << 24;
}

uint32_t Le32At(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The format of a DDS pixel format block (at offset 76 of the header):
// block-compressed by its four-character code, else by its bit count and
// masks. A block that says neither (older tools) is read by its bit count
// alone, 16 bits as R5G6B5 and others as A8R8G8B8.
uint32_t DdsFormat(const uint8_t* pf) {
    constexpr uint32_t kAlphaPixels = 0x1, kFourCc = 0x4, kRgb = 0x40;
    const uint32_t flags = Le32At(pf + 4), code = Le32At(pf + 8), bits = Le32At(pf + 12);
    const uint32_t r = Le32At(pf + 16), g = Le32At(pf + 20), b = Le32At(pf + 24);
    const uint32_t a = (flags & kAlphaPixels) ? Le32At(pf + 28) : 0;
    if (flags & kFourCc) {
        if (code == FourCc("DXT1")) return plat::GFX_FORMAT_DXT1;
        if (code == FourCc("DXT2") || code == FourCc("DXT3")) return plat::GFX_FORMAT_DXT3;
        if (code == FourCc("DXT4") || code == FourCc("DXT5")) return plat::GFX_FORMAT_DXT5;
        return plat::GFX_FORMAT_UNKNOWN;
    }
    if (flags & kRgb) {
        if (bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF)
            return a == 0xFF000000u ? plat::GFX_FORMAT_A8R8G8B8 : plat::GFX_FORMAT_X8R8G8B8;
        if (bits == 16 && r == 0xF800 && g == 0x07E0 && b == 0x001F) return plat::GFX_FORMAT_R5G6B5;
        if (bits == 16 && r == 0x7C00 && g == 0x03E0 && b == 0x001F)
            return a == 0x8000 ? plat::GFX_FORMAT_A1R5G5B5 : plat::GFX_FORMAT_X1R5G5B5;
        if (bits == 16 && r == 0x0F00 && g == 0x00F0 && b == 0x000F && a == 0xF000)
            return plat::GFX_FORMAT_A4R4G4B4;
        return plat::GFX_FORMAT_UNKNOWN;
    }
    if (flags == 0) return bits == 16 ? plat::GFX_FORMAT_R5G6B5 : plat::GFX_FORMAT_A8R8G8B8;
    return plat::GFX_FORMAT_UNKNOWN;  // luminance, alpha only, bump maps and the like
}

PictureResult ReadPictureHeader(const char* path, PictureInfo* info) {
    FILE* f = plat::OpenFile(path, "rb");
    if (!f) return PICTURE_MISSING;
    // Enough for a DDS header, a PNG's first chunk and a JPEG's frame header
    // behind its usual segments.
    uint8_t head[16384];
    size_t got = std::fread(head, 1, sizeof(head), f);
    std::fclose(f);
    *info = PictureInfo{0, 0, 0, 1, plat::GFX_FORMAT_A8R8G8B8, KIND_DDS};
    if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        info->kind = KIND_JPEG;
        if (!JpegFrameSize(head, got, &info->width, &info->height)) return PICTURE_NOT_PICTURE;
    } else if (got >= 128 && std::memcmp(head, "DDS ", 4) == 0) {
        int size, mips;
        ReadLittleEndian32(head + 4, &size);
        if (size != 124) return PICTURE_NOT_PICTURE;
        ReadLittleEndian32(head + 12, &info->height);
        ReadLittleEndian32(head + 16, &info->width);
        ReadLittleEndian32(head + 28, &mips);
        info->levels = mips > 0 ? mips : 1;
        info->format = DdsFormat(head + 76);
        constexpr uint32_t kCubeMap = 0x200, kCubeFaces = 0xFC00;  // caps 2: the map and its six faces
        const uint32_t caps2 = Le32At(head + 112);
        if (caps2 & kCubeMap) {
            info->faces = __builtin_popcount(caps2 & kCubeFaces);
            if (info->faces != 6) return PICTURE_FORMAT;  // a device takes whole cubes only
        }
        if (info->format == plat::GFX_FORMAT_UNKNOWN) return PICTURE_FORMAT;
    } else if (got >= 24 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 &&
               std::memcmp(head + 12, "IHDR", 4) == 0) {
        info->kind = KIND_PNG;
        ReadBigEndian32(head + 16, &info->width);
        ReadBigEndian32(head + 20, &info->height);
    } else {
        return PICTURE_NOT_PICTURE;
    }
    if (info->width <= 0 || info->height <= 0) return PICTURE_NOT_PICTURE;
    if (info->width > kMaxTextureSide || info->height > kMaxTextureSide) return PICTURE_TOO_LARGE;
    return PICTURE_OK;
}

// Where a texture of a plain name is looked for, in order.
constexpr struct {
    const char* folder;
    const char* ext;
} kSearch[] = {{"data/dds", "dds"}, {"data/png", "png"}, {"data/bkg", "dds"},
               {"data/bkg", "png"}, {"data/pic", "dds"}, {"data/pic", "png"}};

// Halves 32-bit pixels (a box of four each) until they are width x height.
void HalveTo(std::vector<uint32_t>* pixels, int* w, int* h, int width, int height) {
    while (*w > width || *h > height) {
        const int nw = LevelSide(*w, 1), nh = LevelSide(*h, 1);
        std::vector<uint32_t> out(size_t(nw) * size_t(nh));
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x) {
                uint32_t sum[4] = {0, 0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    int sx = 2 * x + (k & 1), sy = 2 * y + (k >> 1);
                    if (sx >= *w) sx = *w - 1;
                    if (sy >= *h) sy = *h - 1;
                    const uint32_t p = (*pixels)[size_t(sy) * size_t(*w) + size_t(sx)];
                    for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
                }
                uint32_t v = 0;
                for (int c = 0; c < 4; ++c) v |= ((sum[c] + 2) / 4) << (8 * c);
                out[size_t(y) * size_t(nw) + size_t(x)] = v;
            }
        pixels->swap(out);
        *w = nw;
        *h = nh;
    }
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
    FILE* f = plat::OpenFile(path, "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t got;
    bytes->clear();
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
    std::fclose(f);
    return true;
}

// The pixels of a file texture for the device: a PNG or JPEG picture
// decoded (and halved to the texture's size), a DDS file's levels from the
// one the texture starts at. A picture the library refuses, or a DDS file
// shorter than its first level, is said once in the log and the texture is
// drawn plain.
void LoadFilePixels(Texture& t, const char* path, const PictureInfo& info) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes)) return;
    if (info.kind != KIND_DDS) {
        plat::Picture picture;
        char error[plat::PICTURE_ERROR_BYTES] = "";
        if (!plat::DecodePicture(bytes.data(), bytes.size(), &picture, error)) {
            LogF("Texture could not be read : %s (%s)", path, error);
            return;
        }
        int w = picture.width, h = picture.height;
        HalveTo(&picture.pixels, &w, &h, t.width, t.height);
        if (w != t.width || h != t.height) return;
        t.format = plat::GFX_FORMAT_A8R8G8B8;
        t.pixels.resize(size_t(w) * size_t(h) * 4);
        std::memcpy(t.pixels.data(), picture.pixels.data(), t.pixels.size());
        return;
    }
    if (t.faces != 1) return;  // cube maps are drawn plain
    // The levels the file holds from the one of the texture's size on.
    size_t offset = 128;
    int level = 0, fw = info.width, fh = info.height;
    while ((fw > t.width || fh > t.height) && level + 1 < info.levels) {
        offset += LevelBytes(t.format, fw, fh);
        fw = LevelSide(fw, 1);
        fh = LevelSide(fh, 1);
        ++level;
    }
    if (fw != t.width || fh != t.height) {
        // Fewer levels than halvings: 32-bit pixels are halved here, other
        // formats are drawn plain.
        if (BytesPerPixel(t.format) != 4 || BlockBytes(t.format) || bytes.size() < offset + LevelBytes(t.format, fw, fh))
            return;
        std::vector<uint32_t> p(size_t(fw) * size_t(fh));
        std::memcpy(p.data(), bytes.data() + offset, p.size() * 4);
        HalveTo(&p, &fw, &fh, t.width, t.height);
        t.pixels.resize(p.size() * 4);
        std::memcpy(t.pixels.data(), p.data(), t.pixels.size());
        return;
    }
    size_t take = 0;
    for (int k = 0; k < t.levels && level + k < info.levels; ++k) {
        const uint32_t n = TextureLevelBytes(&t, k);
        if (offset + take + n > bytes.size()) break;
        take += n;
    }
    if (take == 0) {
        LogF("Texture could not be read : %s (shorter than its first level)", path);
        return;
    }
    t.pixels.assign(bytes.begin() + long(offset), bytes.begin() + long(offset + take));
}

Texture* LoadFileTexture(const char* name) {
    PictureInfo info{};
    // The first file found decides; a file found but refused is named.
    PictureResult result = PICTURE_MISSING;
    char path[plat::MAX_PATH_LEN] = "";
    if (std::strchr(name, '.') || std::strchr(name, '/') || std::strchr(name, '\\')) {
        std::snprintf(path, sizeof(path), "%s", name);
        result = ReadPictureHeader(path, &info);
    }
    for (const auto& s : kSearch) {
        if (result != PICTURE_MISSING) break;
        std::snprintf(path, sizeof(path), "%s/%s.%s", s.folder, name, s.ext);
        result = ReadPictureHeader(path, &info);
    }
    switch (result) {
        case PICTURE_OK: break;
        case PICTURE_MISSING: LogF("Texture not found : %s", name); return nullptr;
        case PICTURE_NOT_PICTURE: LogF("Texture is not a DDS, PNG or JPEG picture : %s", path); return nullptr;
        case PICTURE_TOO_LARGE:
            LogF("Texture larger than %d pixels a side : %s (%d x %d)", kMaxTextureSide, path, info.width,
                 info.height);
            return nullptr;
        case PICTURE_FORMAT: LogF("Texture format not supported : %s", path); return nullptr;
    }
    int width = info.width, height = info.height, levels = info.levels;
    const uint32_t format = info.format;
    int full = levels;
    if (Options.halfTexRes && (width > 1 || height > 1)) {
        width = LevelSide(width, 1);
        height = LevelSide(height, 1);
        if (full > 1) --full;
    }
    const int limit = TextureSizeLimit;
    while (limit > 0 && (width > limit || height > limit)) {
        width = LevelSide(width, 1);
        height = LevelSide(height, 1);
        if (full > 1) --full;
    }
    if (full <= 0) full = FullChain(width, height);
    int chain = FullChain(width, height);
    if (full > chain) full = chain;
    Texture* t = NewTexture(name, width, height, full, format, TEX_FROM_FILE);
    if (!t) return nullptr;
    t->faces = static_cast<uint8_t>(info.faces);
    t->bytes *= t->faces;
    t->file = path;
    LoadFilePixels(*t, path, info);
    MakeDeviceObject(*t);
    return t;
}

Texture* MakePixelTexture(const char* name, int width, int height, const uint32_t* pixels) {
    Texture* t = NewTexture(name, width, height, 1, plat::GFX_FORMAT_A8R8G8B8, TEX_FROM_MEMORY);
    if (!t) return nullptr;
    t->pixels.resize(t->bytes);
    std::memcpy(t->pixels.data(), pixels, t->bytes);
    MakeDeviceObject(*t);
    return t;
}

// The plain white picture of the world's materials that name no texture.
constexpr const char* kPlainWhiteName = "PLAIN~W";

Texture* LoadOrMake(const char* name) {
    if (std::strcmp(name, kPlainWhiteName) == 0) {
        uint32_t white[16];
        for (uint32_t& p : white) p = 0xFFFFFFFFu;
        return MakePixelTexture(name, 4, 4, white);
    }
    if (TextureFromMemory.pixels) {
        int w = TextureFromMemory.width;
        if (TextureFromMemory.bytesPerPixel != 4 || w <= 0 || w > kMaxMemorySide) {
            LogF("Texture from memory : bad size for %s", name);
            return nullptr;
        }
        return MakePixelTexture(name, w, w, static_cast<const uint32_t*>(TextureFromMemory.pixels));
    }
    return LoadFileTexture(name);
}

TextureHandle* NewHandle(Texture* texture, uint8_t flags, uint8_t addressing,
                         const MaterialAlphaSettings* alpha) {
    for (TextureHandle& h : g_handles) {
        if (h.live) continue;
        h = TextureHandle{};
        h.texture = texture;
        h.flags = flags;
        h.addressing = addressing;
        h.filterKind = 0;
        h.live = 1;
        h.alphaKind = alpha ? alpha->alphaKind : 0;
        h.blendMode = alpha ? alpha->blendMode : 2;
        h.samplerStates[0] = (addressing & 1) ? 3 : 1;
        h.samplerStates[1] = (addressing & 2) ? 3 : 1;
        h.refs = 1;
        ++texture->users;
        return &h;
    }
    Log("Texture handle table full");
    return nullptr;
}

bool EndsWithNoCase(const char* text, const char* suffix, int* position) {
    size_t n = std::strlen(text), m = std::strlen(suffix);
    if (n < m) return false;
    if (!StartsWithNoCase(text + n - m, suffix)) return false;
    if (position) *position = static_cast<int>(n - m);
    return true;
}

}  // namespace

void TextureHandle::Release(TextureHandle* handle) {
    if (!handle || !handle->live) return;
    if (--handle->refs > 0) return;
    Texture* t = handle->texture;
    if (handle == g_white) g_white = nullptr;
    *handle = TextureHandle{};
    if (t) ReleaseTexture(t);
}

uint32_t TextureLevelBytes(const Texture* t, int level) {
    if (!t || level < 0 || level >= t->levels) return 0;
    return LevelBytes(t->format, LevelSide(t->width, level), LevelSide(t->height, level));
}

Texture* FindTexture(const char* name) {
    if (!name) return nullptr;
    for (Texture& t : g_textures)
        if (t.inUse && CompareNoCase(t.name, name) == 0) return &t;
    return nullptr;
}

TextureHandle* GetTextureHandle(const char* name, uint8_t flags, uint8_t addressing,
                                const MaterialAlphaSettings* alpha) {
    if (!NameFits(name, "GetTextureHandle")) return nullptr;
    Texture* t = FindTexture(name);
    bool made = false;
    if (!t) {
        t = LoadOrMake(name);
        if (!t) return nullptr;
        made = true;
    }
    uint8_t kind = alpha ? alpha->alphaKind : 0;
    uint8_t blend = alpha ? alpha->blendMode : 2;
    for (TextureHandle& h : g_handles) {
        if (h.live && h.texture == t && h.flags == flags && h.addressing == addressing &&
            h.alphaKind == kind && h.blendMode == blend) {
            ++h.refs;
            return &h;
        }
    }
    TextureHandle* h = NewHandle(t, flags, addressing, alpha);
    if (!h && made) FreeTexture(*t);
    return h;
}

TextureHandle* FindTextureHandle(Texture* texture, uint8_t flags) {
    if (!texture) return nullptr;
    for (TextureHandle& h : g_handles) {
        if (h.live && h.texture == texture && h.flags == flags) {
            ++h.refs;
            return &h;
        }
    }
    return nullptr;
}

TextureHandle* CreateTextureHandle(Texture* texture, uint8_t flags) {
    if (!texture || !texture->inUse) return nullptr;
    return NewHandle(texture, flags, 0, nullptr);
}

Texture* GetNamedTexture(const char* name, int level) {
    if (!NameFits(name, "GetNamedTexture")) return nullptr;
    Texture* t = FindTexture(name);
    if (!t) t = LoadFileTexture(name);
    if (!t) return nullptr;
    ++t->users;
    if (TexturePoolSystemMemory) {
        char copyName[TEXTURE_NAME_BYTES];
        std::snprintf(copyName, sizeof(copyName), "C_SYS%d_AON", level);
        Texture* copy = FindTexture(copyName);
        if (!copy) {
            int lw = LevelSide(t->width, level), lh = LevelSide(t->height, level);
            copy = NewTexture(copyName, lw, lh, 1, t->format, TEX_EMPTY);
            if (copy) {
                copy->systemMemory = 1;
                copy->users = 1;  // kept by the engine until the cache is cleared
            }
        }
    }
    return t;
}

Texture* CreateTextureFromPixels(const char* name, int width, int height, const uint32_t* pixels) {
    if (!NameFits(name, "CreateTextureFromPixels")) return nullptr;
    if (!pixels || width <= 0 || height <= 0 || width > kMaxMemorySide || height > kMaxMemorySide) {
        LogF("CreateTextureFromPixels : bad size for %s", name);
        return nullptr;
    }
    if (FindTexture(name)) {
        LogF("CreateTextureFromPixels : %s exists", name);
        return nullptr;
    }
    Texture* t = MakePixelTexture(name, width, height, pixels);
    if (t) t->users = 1;
    return t;
}

Texture* CreateEmptyTexture(const char* name, int width, int height, uint32_t format, int levels) {
    if (!NameFits(name, "CreateEmptyTexture")) return nullptr;
    if (width <= 0 || height <= 0 || width > kMaxMemorySide || height > kMaxMemorySide || levels < 1 ||
        levels > FullChain(width, height) || FindTexture(name)) {
        LogF("CreateEmptyTexture : cannot make %s", name);
        return nullptr;
    }
    Texture* t = NewTexture(name, width, height, levels, format, TEX_EMPTY);
    if (!t) return nullptr;
    t->pixels.assign(t->bytes, 0);
    t->users = 1;
    MakeDeviceObject(*t);
    return t;
}

Texture* CreateRenderTarget(const char* name, int width, int height) {
    if (!NameFits(name, "CreateRenderTarget")) return nullptr;
    if (width <= 0 || height <= 0 || width > kMaxMemorySide || height > kMaxMemorySide) return nullptr;
    if (Texture* old = FindTexture(name)) {
        if (old->source != TEX_RENDER_TARGET || old->width != width || old->height != height) return nullptr;
        ++old->users;
        return old;
    }
    Texture* t = NewTexture(name, width, height, 1, plat::GFX_FORMAT_A8R8G8B8, TEX_RENDER_TARGET);
    if (!t) return nullptr;
    t->users = 1;
    MakeDeviceObject(*t);
    return t;
}

void AddTextureReference(Texture* texture) {
    if (texture && texture->inUse) ++texture->users;
}

void ReleaseTexture(Texture* texture) {
    if (!texture || !texture->inUse) return;
    if (--texture->users <= 0) FreeTexture(*texture);
}

int TextureCount() {
    int n = 0;
    for (const Texture& t : g_textures) n += t.inUse ? 1 : 0;
    return n;
}

int TextureHandleCount() {
    int n = 0;
    for (const TextureHandle& h : g_handles) n += h.live ? 1 : 0;
    return n;
}

uint64_t TextureMemoryInUse() {
    uint64_t bytes = 0;
    for (const Texture& t : g_textures)
        if (t.inUse && t.deviceObject) bytes += t.bytes;
    return bytes;
}

bool WriteTextureCell(Texture* texture, const uint32_t* block, int cellSize, int column, int row,
                      int levels) {
    if (!texture || !texture->inUse || !block || texture->format != plat::GFX_FORMAT_A4R4G4B4 ||
        texture->pixels.size() != texture->bytes)
        return false;
    if (cellSize < 1 || cellSize > 64 || column < 0 || row < 0 || levels < 1 || levels > texture->levels)
        return false;
    if ((column + 1) * cellSize > texture->width || (row + 1) * cellSize > texture->height) return false;
    uint8_t alpha[64 * 64];
    for (int i = 0; i < cellSize * cellSize; ++i) alpha[i] = static_cast<uint8_t>(block[i] >> 24);
    int side = cellSize;
    plat::GraphicsBackend* b = engine_detail::Backend();
    for (int level = 0; level < levels && side >= 1; ++level) {
        int levelWidth = LevelSide(texture->width, level);
        uint8_t* base = texture->pixels.data() + LevelOffset(*texture, level);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                uint16_t pixel = static_cast<uint16_t>(((alpha[y * side + x] >> 4) << 12) | 0x0FFF);
                size_t at = (static_cast<size_t>(row * side + y) * levelWidth + column * side + x) * 2;
                base[at] = static_cast<uint8_t>(pixel);
                base[at + 1] = static_cast<uint8_t>(pixel >> 8);
            }
        }
        if (b && texture->deviceObject) {
            uint32_t offset = LevelOffset(*texture, level);
            if (!b->UpdateObject(texture->deviceObject, level, texture->pixels.data() + offset,
                             LevelOffset(*texture, level + 1) - offset))
            ReportRefusedTexture(*texture);
        }
        // The next level's block: each pixel the rounded mean of four.
        int half = side / 2;
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < half; ++x) {
                int sum = alpha[(2 * y) * side + 2 * x] + alpha[(2 * y) * side + 2 * x + 1] +
                          alpha[(2 * y + 1) * side + 2 * x] + alpha[(2 * y + 1) * side + 2 * x + 1];
                alpha[y * half + x] = static_cast<uint8_t>((sum + 2) / 4);
            }
        side = half;
    }
    ++texture->uploads;
    return true;
}

int TextureNameAlphaKind(const char* name, int* position) {
    if (position) *position = -1;
    if (!name) return 0;
    if (EndsWithNoCase(name, "ATEST", position)) return 1;
    if (EndsWithNoCase(name, "ALPHA", position) || EndsWithNoCase(name, "ALP24", position)) return 2;
    return 0;
}

void ApplyAlphaNameRule(MaterialAlphaSettings* settings, const char* textureName) {
    if (!settings || !textureName) return;
    if (settings->alphaKind == 0 && EndsWithNoCase(textureName, "_ALP", nullptr)) settings->alphaKind = 2;
}

void BindTexture(int stage, const TextureHandle* handle) {
    if (!handle) handle = g_white;
    plat::GraphicsBackend* b = engine_detail::Backend();
    uint32_t object = handle && handle->texture ? handle->texture->deviceObject : 0;
    if (b) b->SetTexture(stage, object);
    if (!handle) return;
    SetSamplerState(stage, SS_ADDRESSU, handle->samplerStates[0]);
    SetSamplerState(stage, SS_ADDRESSV, handle->samplerStates[1]);
    if (stage != 0) return;
    bool test = false, blend = false;
    uint32_t ref = 0;
    switch (handle->alphaKind) {
        case 1:
            test = true;
            ref = 128;
            break;
        case 2: blend = true; break;
        case 3:
            if (SortedPassFlag) {
                blend = true;
            } else {
                test = true;
                ref = 255;
            }
            break;
        default: break;
    }
    SetRenderState(RS_ALPHATESTENABLE, test ? 1 : 0);
    if (test) {
        SetRenderState(RS_ALPHAREF, ref);
        SetRenderState(RS_ALPHAFUNC, 7);  // greater or equal
    }
    SetRenderState(RS_ALPHABLENDENABLE, blend ? 1 : 0);
    if (blend) {
        SetRenderState(RS_SRCBLEND, 5);   // source alpha
        SetRenderState(RS_DESTBLEND, 6);  // inverse source alpha
    }
}

TextureHandle* WhiteTextureHandle() { return g_white; }

int RenderShadowTextures(int count) {
    ShadowErrorCode = 0;
    if (!engine_detail::Backend()) return 0;
    if (count > MAX_SHADOW_TEXTURES) count = MAX_SHADOW_TEXTURES;
    int rendered = 0;
    for (int i = 0; i < count; ++i) {
        if (!g_shadows[i]) {
            char name[TEXTURE_NAME_BYTES];
            std::snprintf(name, sizeof(name), "SHADOW~%02d", i);
            g_shadows[i] = CreateRenderTarget(name, ShadowTextureSize, ShadowTextureSize);
            if (!g_shadows[i]) break;
        }
        if (!PushRenderTarget(g_shadows[i])) break;
        BeginScene();
        ClearTarget(0xFFFFFFFFu, 3);
        PopRenderTarget();
        ++rendered;
    }
    return rendered;
}

void ReleaseShadowTextures() {
    for (Texture*& t : g_shadows) {
        if (t) ReleaseTexture(t);
        t = nullptr;
    }
}

int ShadowTextureCount() {
    int n = 0;
    for (Texture* t : g_shadows) n += t ? 1 : 0;
    return n;
}

LightMapSet::LightMapSet() : tileCount(0), tileSize(0), id(0), tiles{} {}

bool LightMapSet::Build(int width, int height, const uint32_t* pixels, int size, int maxTiles) {
    if (!pixels || width <= 0 || height <= 0 || size <= 0 || size > kMaxMemorySide ||
        width > kMaxTextureSide || height > kMaxTextureSide) {
        Log("LightMapSet::Build : bad picture");
        return false;
    }
    int across = (width + size - 1) / size, down = (height + size - 1) / size;
    int limit = maxTiles < LIGHTMAP_MAX_TILES ? maxTiles : LIGHTMAP_MAX_TILES;
    if (across * down > limit) {
        LogF("LightMapSet::Build : %d tiles, at most %d", across * down, limit);
        return false;
    }
    Release();
    id = (g_lightMapSerial++) & 0xFFFF;
    tileSize = size;
    std::vector<uint32_t> tile(static_cast<size_t>(size) * size);
    for (int ty = 0; ty < down; ++ty) {
        for (int tx = 0; tx < across; ++tx) {
            for (int y = 0; y < size; ++y) {
                int sy = ty * size + y;
                if (sy >= height) sy = height - 1;
                for (int x = 0; x < size; ++x) {
                    int sx = tx * size + x;
                    if (sx >= width) sx = width - 1;
                    tile[static_cast<size_t>(y) * size + x] = pixels[static_cast<size_t>(sy) * width + sx];
                }
            }
            char name[TEXTURE_NAME_BYTES];
            std::snprintf(name, sizeof(name), "LMAP~%04x~%02d", id, tileCount);
            Texture* t = CreateTextureFromPixels(name, size, size, tile.data());
            if (!t) {
                Release();
                return false;
            }
            tiles[tileCount++] = t;
        }
    }
    return true;
}

void LightMapSet::Release() {
    for (int i = 0; i < tileCount; ++i) {
        ReleaseTexture(tiles[i]);
        tiles[i] = nullptr;
    }
    tileCount = 0;
}

void ClearTextureCache() {
    for (TextureHandle& h : g_handles) h = TextureHandle{};
    for (Texture& t : g_textures)
        if (t.inUse) FreeTexture(t);
    g_white = nullptr;
    for (Texture*& t : g_shadows) t = nullptr;
    MirrorRenderTarget = nullptr;
    DashboardRenderTarget = nullptr;
}

namespace engine_detail {

void ReleaseTextureObjects() {
    for (Texture& t : g_textures)
        if (t.inUse) DropDeviceObject(t);
}

void RestoreTextureObjects() {
    for (Texture& t : g_textures)
        if (t.inUse && !t.systemMemory) MakeDeviceObject(t);
    if (!g_white) {
        uint32_t white[16];
        for (uint32_t& p : white) p = 0xFFFFFFFFu;
        Texture* t = FindTexture("WHITE~T");
        if (!t)
            t = CreateTextureFromPixels("WHITE~T", 4, 4, white);
        else
            AddTextureReference(t);
        if (t) {
            g_white = CreateTextureHandle(t, 0);
            ReleaseTexture(t);
        }
    }
}

void ReleaseShadowObjects() { ReleaseShadowTextures(); }

void ReleaseResetObjects() {
    for (Texture& t : g_textures)
        if (t.inUse && t.source == TEX_RENDER_TARGET) DropDeviceObject(t);
}

void RestoreResetObjects() {
    for (Texture& t : g_textures)
        if (t.inUse && t.source == TEX_RENDER_TARGET) MakeDeviceObject(t);
}

}  // namespace engine_detail
