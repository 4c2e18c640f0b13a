#pragma once
// Textures and the texture cache.
//
// A Texture is one image known to the engine, by name: loaded from a file
// (only what the callers need is read, such as the size), made from pixels in
// memory (which it keeps), made empty in a given format, or a render target.
// Drawing code holds TextureHandles: a request for a texture with its
// addressing, filter and alpha settings. Equal requests share one handle,
// counted; releasing the last request of a texture frees the texture.
//
// Every texture has a device object while the device is up; the records
// outlive the device, and their objects are made again when it returns.
#include <cstdint>
#include <string>
#include <vector>

constexpr int TEXTURE_NAME_BYTES = 32;  // terminator included
constexpr int MAX_TEXTURES = 2048;
constexpr int MAX_TEXTURE_HANDLES = 4096;

enum TextureSource : uint8_t {
    TEX_FROM_FILE = 0,
    TEX_FROM_MEMORY = 1,
    TEX_EMPTY = 2,
    TEX_RENDER_TARGET = 3,
};

struct Texture {
    char name[TEXTURE_NAME_BYTES];
    int width, height, levels;
    uint32_t format;              // plat::GfxFormat
    uint8_t source;               // TextureSource
    uint8_t inUse;                // the cache slot holds a texture
    uint8_t systemMemory;         // a system-memory copy
    uint8_t faces;                // 6 for a cube map, else 1
    int users;                    // handles and references
    uint32_t deviceObject;        // 0 while the device is down
    uint32_t bytes;               // all levels of all faces (TextureLevelBytes each)
    int uploads;                  // times the contents went to the device
    std::vector<uint8_t> pixels;  // memory and empty textures: all levels, level 0 first
    std::string file;             // a file texture: the file read
    bool refusalReported;         // the device refused the contents, said once
};

// A material's alpha settings as a texture request takes them.
struct MaterialAlphaSettings {
    uint8_t alphaKind;  // 0 opaque, 1 alpha test, 2 alpha blend, 3 sorted blend
    uint8_t blendMode;  // 2 normal, 3 3D text
};

struct TextureHandle {
    Texture* texture;
    uint8_t flags;       // the request's flag bytes
    uint8_t addressing;  // bit 0 clamps u, bit 1 clamps v (else wrap)
    uint8_t filterKind;
    uint8_t live;  // the slot holds a request
    uint8_t blendMode;
    uint8_t alphaKind;
    uint8_t pad[2];
    uint32_t samplerStates[2];  // address u, address v as applied
    int refs;

    // Releases one request; the handle goes with its last request, and the
    // texture with its last handle. A null handle is ignored.
    static void Release(TextureHandle* handle);
};

// The create-from-memory settings: when pixels is set, GetTextureHandle makes
// a texture of that name from the block (width x width pixels of
// bytesPerPixel 4, ARGB) instead of loading a file. The caller clears them
// after the call.
struct TextureFromMemorySettings {
    const void* pixels;
    int width;
    int bytesPerPixel;
};
extern TextureFromMemorySettings TextureFromMemory;

// File textures are halved by "Half Tex Res " and halved until they fit
// TextureSizeLimit (options module). With the pool setting at system memory
// GetNamedTexture also keeps a system-memory copy.
extern bool TexturePoolSystemMemory;

// The request by name: shared for equal requests (name without regard to
// case, flags, addressing and alpha settings); none when the texture cannot
// be found or read, or a table is full. alpha may be null (opaque, blend 2).
TextureHandle* GetTextureHandle(const char* name, uint8_t flags, uint8_t addressing,
                                const MaterialAlphaSettings* alpha);
// Requests over a texture the caller already has (the light group
// textures): Find gives an existing handle with those flags (counted as a
// further request) or none; Create always makes a new handle.
TextureHandle* FindTextureHandle(Texture* texture, uint8_t flags);
TextureHandle* CreateTextureHandle(Texture* texture, uint8_t flags);

// The loaded texture of that name or none; never loads.
Texture* FindTexture(const char* name);
// The texture of that name, loaded when needed, with one reference for the
// caller (released with ReleaseTexture). level is the mip level the caller
// will read. With the system-memory pool it also makes the system-memory copy
// "C_SYS%d_AON" (the level in place of %d).
Texture* GetNamedTexture(const char* name, int level);
// Makes a texture from 32-bit ARGB pixels (kept), with one reference.
Texture* CreateTextureFromPixels(const char* name, int width, int height, const uint32_t* pixels);
// Makes a texture with zeroed pixels in a format, with one reference.
Texture* CreateEmptyTexture(const char* name, int width, int height, uint32_t format, int levels);
// Makes a render-target texture, with one reference.
Texture* CreateRenderTarget(const char* name, int width, int height);
void AddTextureReference(Texture* texture);
// Drops one reference; the texture goes with its last.
void ReleaseTexture(Texture* texture);
int TextureCount();
int TextureHandleCount();

// The bytes of one level of one face in the texture's format (a
// block-compressed level counts whole 4 x 4 blocks); 0 for a level the
// texture does not have.
uint32_t TextureLevelBytes(const Texture* texture, int level);

// The bytes of device memory the engine's textures take.
uint64_t TextureMemoryInUse();

// Writes a 64 x 64 block of 32-bit pixels into the cell (column, row) of a
// 16-bit texture (A4R4G4B4): each pixel white with the top four bits of the
// block's alpha, for levels mip levels, halving the block for each lower
// level. False when the texture is not such a texture or the cell lies
// outside it.
bool WriteTextureCell(Texture* texture, const uint32_t* block, int cellSize, int column, int row, int levels);

// 1 for names whose last five letters are "ATEST", 2 for "ALPHA" or
// "ALP24", else 0; *position (when given) the index of those five letters,
// or -1.
int TextureNameAlphaKind(const char* name, int* position);
// Names ending in "_ALP" have alpha: an opaque material with such a texture
// becomes alpha kind 2.
void ApplyAlphaNameRule(MaterialAlphaSettings* settings, const char* textureName);

// Binds a handle to a texture stage: its texture, addressing, and (for
// stage 0) the alpha states of its alpha kind: kind 1 alpha test at 128;
// kind 2 blended; kind 3 blended without alpha test while SortedPassFlag is
// set, else alpha test at 255; kind 0 neither. A null handle binds the
// plain white texture.
void BindTexture(int stage, const TextureHandle* handle);

// The plain white texture, made with the device.
TextureHandle* WhiteTextureHandle();

// The render targets of the mirror ("MIRROR~T", 1024 x 1024) and of the
// dashboard ("CLOCKS~T", 512 x 512); null while absent.
extern Texture* MirrorRenderTarget;
extern Texture* DashboardRenderTarget;

// Shadow textures: render targets of ShadowTextureSize ("Shadow Mode "),
// made at the first shadow draw.
constexpr int MAX_SHADOW_TEXTURES = 8;
extern int ShadowTextureSize;
extern int ShadowErrorCode;
// Renders the shadow textures of the first count shadow casters (at most
// MAX_SHADOW_TEXTURES); ShadowErrorCode is 0 afterwards unless the scene
// drawing reported an error. Result the number rendered.
int RenderShadowTextures(int count);
void ReleaseShadowTextures();
int ShadowTextureCount();

// A set of light-map textures cut from one picture.
constexpr int LIGHTMAP_MAX_TILES = 64;
struct LightMapSet {
    int tileCount;
    int tileSize;
    int id;
    Texture* tiles[LIGHTMAP_MAX_TILES];

    LightMapSet();  // empty
    // Builds textures "LMAP~%04x~%02d" (set id, tile) of tileSize square from
    // a width x height picture of 32-bit pixels, the edge tiles filled with
    // the picture's last row and column. More tiles than maxTiles (or than
    // LIGHTMAP_MAX_TILES) or a bad size: false and nothing built.
    bool Build(int width, int height, const uint32_t* pixels, int tileSize, int maxTiles);
    // Releases every texture and empties the list.
    void Release();
};

// Frees every texture and handle record (shut-down; callers' handles end).
void ClearTextureCache();
