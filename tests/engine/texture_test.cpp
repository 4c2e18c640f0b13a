#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/debuglog.h"
#include "engine_fixture.h"
#include "platform/files.h"
#include "support/testutil.h"

namespace {

std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height) {
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
    b.resize(33, 0);
    return b;
}

std::vector<uint8_t> DdsHeader(uint32_t width, uint32_t height, uint32_t mips) {
    std::vector<uint8_t> b(128, 0);
    auto put = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'D', b[1] = 'D', b[2] = 'S', b[3] = ' ';
    put(4, 124);
    put(12, height);
    put(16, width);
    put(28, mips);
    put(88, 32);
    return b;
}

// A DDS header with its pixel format block: a four-character code for the
// compressed formats, else RGB flags, bit count and masks; caps 2 for cube maps.
struct DdsPixels {
    const char* fourCc;  // null for RGB
    uint32_t bits, r, g, b, a;
};
std::vector<uint8_t> DdsFile(uint32_t width, uint32_t height, uint32_t mips, const DdsPixels& px,
                             uint32_t caps2 = 0) {
    std::vector<uint8_t> h = DdsHeader(width, height, mips);
    auto put = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(76, 32);
    if (px.fourCc) {
        put(80, 0x4);
        std::memcpy(h.data() + 84, px.fourCc, 4);
        put(88, 0);
    } else {
        put(80, 0x40 | (px.a ? 0x1 : 0));
        put(88, px.bits);
        put(92, px.r);
        put(96, px.g);
        put(100, px.b);
        put(104, px.a);
    }
    put(112, caps2);
    return h;
}

// A request made from memory, as the font and glyph caches make theirs.
TextureHandle* MemoryRequest(const char* name, const std::vector<uint32_t>& pixels, int width,
                             const MaterialAlphaSettings* alpha = nullptr) {
    TextureFromMemory = TextureFromMemorySettings{pixels.data(), width, 4};
    TextureHandle* h = GetTextureHandle(name, 0, 0, alpha);
    TextureFromMemory = TextureFromMemorySettings{};
    return h;
}

}  // namespace

TEST_F(EngineTest, EqualRequestsShareOneCountedHandle) {
    std::vector<uint32_t> pixels(8 * 8, 0x80FF0000u);
    int baseTextures = TextureCount();  // the plain white texture
    int baseObjects = Headless().LiveObjects();

    TextureHandle* a = MemoryRequest("FONT0_AON", pixels, 8);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->texture, nullptr);
    EXPECT_EQ(a->texture->width, 8);
    EXPECT_EQ(a->texture->pixels.size(), 8u * 8u * 4u);  // the pixels are kept
    EXPECT_EQ(a->texture->pixels[2], 0xFF);

    // The same request by name (any case) is the same handle; other alpha
    // settings give a handle of their own over the same texture.
    TextureHandle* b = GetTextureHandle("font0_aon", 0, 0, nullptr);
    EXPECT_EQ(b, a);
    EXPECT_EQ(a->refs, 2);
    MaterialAlphaSettings blended{2, 2};
    TextureHandle* c = GetTextureHandle("FONT0_AON", 0, 0, &blended);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->texture, a->texture);
    EXPECT_EQ(TextureCount(), baseTextures + 1);
    EXPECT_EQ(Headless().LiveObjects(), baseObjects + 1);

    Texture* texture = a->texture;
    TextureHandle::Release(a);
    TextureHandle::Release(b);
    EXPECT_FALSE(a->live);
    EXPECT_TRUE(texture->inUse);  // c still uses it
    TextureHandle::Release(c);
    TextureHandle::Release(nullptr);
    EXPECT_EQ(FindTexture("FONT0_AON"), nullptr);
    EXPECT_EQ(TextureCount(), baseTextures);
    EXPECT_EQ(Headless().LiveObjects(), baseObjects);
}

TEST_F(EngineTest, FileTexturesReadOnlyTheirSize) {
    testutil::TempDir dir;
    ASSERT_TRUE(testutil::WriteBytes(dir.file("a.png"), PngHeader(300, 200)));
    ASSERT_TRUE(testutil::WriteBytes(dir.file("b.dds"), DdsHeader(256, 128, 9)));
    ASSERT_TRUE(testutil::WriteBytes(dir.file("c.png"), {'n', 'o', 't'}));

    TextureHandle* a = GetTextureHandle(dir.file("a.png").c_str(), 0, 0, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->texture->width, 300);
    EXPECT_EQ(a->texture->height, 200);
    EXPECT_EQ(a->texture->levels, 9);
    EXPECT_TRUE(a->texture->pixels.empty());

    Options.halfTexRes = 1;
    TextureHandle* b = GetTextureHandle(dir.file("b.dds").c_str(), 0, 0, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->texture->width, 128);
    EXPECT_EQ(b->texture->height, 64);
    EXPECT_EQ(b->texture->levels, 8);

    // A file that is not a picture, and one that does not exist: none.
    EXPECT_EQ(GetTextureHandle(dir.file("c.png").c_str(), 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetTextureHandle("NO_SUCH_TEXTURE", 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetTextureHandle("A_NAME_THAT_IS_FAR_TOO_LONG_FOR_A_TEXTURE", 0, 0, nullptr), nullptr);
    EXPECT_EQ(FindTexture("NO_SUCH_TEXTURE"), nullptr);
    // The plain white texture of materials without a picture needs no file.
    TextureHandle* plain = GetTextureHandle("PLAIN~W", 0, 3, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->texture->pixels.size(), 64u);
    for (uint8_t byte : plain->texture->pixels) EXPECT_EQ(byte, 0xFF);

    // A plain name is looked for in the texture folders.
    namespace fs = std::filesystem;
    std::string name = "T" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                       std::to_string(reinterpret_cast<uintptr_t>(&dir) & 0xFFFF);
    fs::create_directories("data/png");
    ASSERT_TRUE(testutil::WriteBytes("data/png/" + name + ".png", PngHeader(64, 32)));
    Options.halfTexRes = 0;
    TextureSizeLimit = 32;
    TextureHandle* d = GetTextureHandle(name.c_str(), 0, 0, nullptr);
    fs::remove("data/png/" + name + ".png");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->texture->width, 32);
    EXPECT_EQ(d->texture->height, 16);
}

TEST_F(EngineTest, DdsTexturesKeepTheirFormatLevelSizesAndFaces) {
    testutil::TempDir dir;
    constexpr uint32_t kCube = 0x200 | 0xFC00;
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        uint32_t format;
        int faces;
        uint32_t level0, last;  // bytes of the first and the last level
        uint32_t bytes_;        // all levels of all faces
    } cases[] = {
        // 64 x 32 blocks of 8 bytes, down to 1 x 1 pixels in one block.
        {"dxt1.dds", DdsFile(256, 128, 9, {"DXT1", 0, 0, 0, 0, 0}), plat::GFX_FORMAT_DXT1, 1, 16384, 8,
         16384 + 4096 + 1024 + 256 + 64 + 16 + 8 + 8 + 8},
        {"dxt5.dds", DdsFile(64, 64, 1, {"DXT5", 0, 0, 0, 0, 0}), plat::GFX_FORMAT_DXT5, 1, 4096, 4096, 4096},
        {"dxt3.dds", DdsFile(8, 8, 2, {"DXT3", 0, 0, 0, 0, 0}), plat::GFX_FORMAT_DXT3, 1, 64, 16, 80},
        {"a1.dds", DdsFile(32, 16, 1, {nullptr, 16, 0x7C00, 0x03E0, 0x1F, 0x8000}), plat::GFX_FORMAT_A1R5G5B5,
         1, 1024, 1024, 1024},
        {"a4.dds", DdsFile(32, 16, 1, {nullptr, 16, 0x0F00, 0xF0, 0xF, 0xF000}), plat::GFX_FORMAT_A4R4G4B4, 1,
         1024, 1024, 1024},
        {"x1.dds", DdsFile(32, 16, 1, {nullptr, 16, 0x7C00, 0x03E0, 0x1F, 0}), plat::GFX_FORMAT_X1R5G5B5, 1,
         1024, 1024, 1024},
        {"x8.dds", DdsFile(16, 16, 1, {nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0}), plat::GFX_FORMAT_X8R8G8B8, 1,
         1024, 1024, 1024},
        {"cube.dds", DdsFile(64, 64, 1, {"DXT1", 0, 0, 0, 0, 0}, kCube), plat::GFX_FORMAT_DXT1, 6, 2048, 2048,
         6 * 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(testutil::WriteBytes(dir.file(c.file), c.bytes));
        Texture* t = GetNamedTexture(dir.file(c.file).c_str(), 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->format, c.format);
        EXPECT_EQ(t->faces, c.faces);
        EXPECT_EQ(TextureLevelBytes(t, 0), c.level0);
        EXPECT_EQ(TextureLevelBytes(t, t->levels - 1), c.last);
        EXPECT_EQ(TextureLevelBytes(t, t->levels), 0u);
        EXPECT_EQ(t->bytes, c.bytes_);
        ReleaseTexture(t);
    }
}

TEST_F(EngineTest, RefusedPicturesSayWhy) {
    testutil::TempDir dir;
    SetLogFileName(dir.file("deb.log").c_str());
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        const char* logged;
    } cases[] = {
        {"ati2.dds", DdsFile(64, 64, 1, {"ATI2", 0, 0, 0, 0, 0}), "Texture format not supported : "},
        {"l8.dds", DdsFile(64, 64, 1, {nullptr, 8, 0xFF, 0, 0, 0}), "Texture format not supported : "},
        {"halfcube.dds", DdsFile(64, 64, 1, {"DXT1", 0, 0, 0, 0, 0}, 0x200 | 0x1C00),
         "Texture format not supported : "},
        {"huge.png", PngHeader(20000, 64), "Texture larger than 16384 pixels a side : "},
        {"text.png", {'n', 'o', 't'}, "Texture is not a DDS, PNG or JPEG picture : "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(testutil::WriteBytes(dir.file(c.file), c.bytes));
        plat::RemoveFile(dir.file("deb.log").c_str());
        EXPECT_EQ(GetNamedTexture(dir.file(c.file).c_str(), 0), nullptr);
        const std::string log = testutil::ReadText(dir.file("deb.log"));
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    SetLogFileName(nullptr);
}

TEST_F(EngineTest, TextureMemoryAndReferences) {
    uint64_t base = TextureMemoryInUse();
    Texture* cells = CreateEmptyTexture("CACHE0_AON", 128, 128, plat::GFX_FORMAT_A4R4G4B4, 4);
    ASSERT_NE(cells, nullptr);
    // 128^2 + 64^2 + 32^2 + 16^2 pixels of 2 bytes.
    EXPECT_EQ(TextureMemoryInUse() - base, (16384u + 4096u + 1024u + 256u) * 2u);
    EXPECT_EQ(CreateEmptyTexture("CACHE0_AON", 16, 16, plat::GFX_FORMAT_A4R4G4B4, 1), nullptr);
    EXPECT_EQ(CreateEmptyTexture("TOO_MANY_LEVELS", 16, 16, plat::GFX_FORMAT_A4R4G4B4, 6), nullptr);

    TextureHandle* h = FindTextureHandle(cells, 3);
    EXPECT_EQ(h, nullptr);
    h = CreateTextureHandle(cells, 3);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(FindTextureHandle(cells, 3), h);
    EXPECT_EQ(h->refs, 2);
    ReleaseTexture(cells);  // the creator's reference; the handle keeps it
    EXPECT_TRUE(cells->inUse);
    TextureHandle::Release(h);
    TextureHandle::Release(h);
    EXPECT_FALSE(cells->inUse);
    EXPECT_EQ(TextureMemoryInUse(), base);
}

TEST_F(EngineTest, WriteTextureCellMakesWhiteAlphaLevels) {
    Texture* t = CreateEmptyTexture("CACHE1_AON", 128, 128, plat::GFX_FORMAT_A4R4G4B4, 4);
    ASSERT_NE(t, nullptr);
    // Left half of the block alpha 0xF0, right half 0x10.
    std::vector<uint32_t> block(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) block[y * 64 + x] = (x < 32 ? 0xF0u : 0x10u) << 24 | 0x123456;
    ASSERT_TRUE(WriteTextureCell(t, block.data(), 64, 1, 1, 4));

    auto pixel = [&](int level, int x, int y) {
        uint32_t offset = 0;
        for (int k = 0; k < level; ++k) offset += (128 >> k) * (128 >> k) * 2;
        size_t at = offset + (static_cast<size_t>(y) * (128 >> level) + x) * 2;
        return static_cast<uint16_t>(t->pixels[at] | t->pixels[at + 1] << 8);
    };
    EXPECT_EQ(pixel(0, 64, 64), 0xFFFF);
    EXPECT_EQ(pixel(0, 127, 127), 0x1FFF);
    EXPECT_EQ(pixel(0, 0, 0), 0x0000);  // other cells untouched
    EXPECT_EQ(pixel(1, 32, 32), 0xFFFF);
    EXPECT_EQ(pixel(3, 8, 8), 0xFFFF);
    EXPECT_EQ(pixel(3, 15, 15), 0x1FFF);
    // The level-3 column where the halves meet: 8 pixels per side, the
    // boundary falls between pixels 11 and 12.
    EXPECT_EQ(pixel(3, 11, 8), 0xFFFF);
    EXPECT_EQ(pixel(3, 12, 8), 0x1FFF);

    // Cells outside the texture and textures of other formats are refused.
    EXPECT_FALSE(WriteTextureCell(t, block.data(), 64, 2, 0, 4));
    EXPECT_FALSE(WriteTextureCell(t, block.data(), 64, 0, -1, 4));
    EXPECT_FALSE(WriteTextureCell(t, block.data(), 64, 0, 0, 5));
    std::vector<uint32_t> px(64 * 64, 0);
    Texture* argb = CreateTextureFromPixels("ARGB", 64, 64, px.data());
    EXPECT_FALSE(WriteTextureCell(argb, block.data(), 64, 0, 0, 1));
}

TEST(TextureNames, AlphaKindByLastFiveLetters) {
    const struct {
        const char* name;
        int kind;
        int position;
    } cases[] = {{"FENCE_ATEST", 1, 6}, {"treeAlpha", 2, 4}, {"GLASSALP24", 2, 5}, {"ALPHA", 2, 0},
                 {"ATESTWALL", 0, -1},  {"ALP", 0, -1},      {"", 0, -1}};
    for (const auto& c : cases) {
        int position = 99;
        EXPECT_EQ(TextureNameAlphaKind(c.name, &position), c.kind) << c.name;
        EXPECT_EQ(position, c.position) << c.name;
    }
    EXPECT_EQ(TextureNameAlphaKind(nullptr, nullptr), 0);

    MaterialAlphaSettings s{0, 2};
    ApplyAlphaNameRule(&s, "WALL");
    EXPECT_EQ(s.alphaKind, 0);
    ApplyAlphaNameRule(&s, "tree_alp");
    EXPECT_EQ(s.alphaKind, 2);
    MaterialAlphaSettings tested{1, 2};
    ApplyAlphaNameRule(&tested, "TREE_ALP");
    EXPECT_EQ(tested.alphaKind, 1);
}

TEST_F(EngineTest, BindingFollowsAlphaKindAndSortedPass) {
    std::vector<uint32_t> pixels(4 * 4, 0xFFFFFFFFu);
    const struct {
        uint8_t kind;
        bool sorted;
        uint32_t test, ref, blend;
    } cases[] = {{0, false, 0, 0, 0}, {1, false, 1, 128, 0}, {1, true, 1, 128, 0},
                 {2, false, 0, 0, 1}, {3, false, 1, 255, 0}, {3, true, 0, 0, 1}};
    for (const auto& c : cases) {
        MaterialAlphaSettings alpha{c.kind, 2};
        TextureHandle* h = MemoryRequest("BIND", pixels, 4, &alpha);
        ASSERT_NE(h, nullptr);
        SetRenderState(RS_ALPHAREF, 0);
        SortedPassFlag = c.sorted;
        BindTexture(0, h);
        EXPECT_EQ(GetRenderState(RS_ALPHATESTENABLE), c.test) << int(c.kind) << c.sorted;
        EXPECT_EQ(GetRenderState(RS_ALPHAREF), c.ref) << int(c.kind) << c.sorted;
        EXPECT_EQ(GetRenderState(RS_ALPHABLENDENABLE), c.blend) << int(c.kind) << c.sorted;
        TextureHandle::Release(h);
    }
    ASSERT_NE(WhiteTextureHandle(), nullptr);
    EXPECT_EQ(WhiteTextureHandle()->texture->width, 4);
}

TEST_F(EngineTest, LightMapSetCutsTiles) {
    const int w = 300, h = 100;
    std::vector<uint32_t> picture(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture[y * w + x] = static_cast<uint32_t>(y << 16 | x);
    int base = TextureCount();

    LightMapSet set;
    EXPECT_EQ(set.tileCount, 0);
    ASSERT_TRUE(set.Build(w, h, picture.data(), 256, 32));
    ASSERT_EQ(set.tileCount, 2);
    EXPECT_EQ(TextureCount(), base + 2);
    char name[TEXTURE_NAME_BYTES];
    std::snprintf(name, sizeof(name), "LMAP~%04x~%02d", set.id, 1);
    EXPECT_EQ(FindTexture(name), set.tiles[1]);
    // The second tile starts at column 256; beyond the picture the last
    // row and column repeat.
    auto texel = [&](int tile, int x, int y) {
        uint32_t v;
        std::memcpy(&v, set.tiles[tile]->pixels.data() + (static_cast<size_t>(y) * 256 + x) * 4, 4);
        return v;
    };
    EXPECT_EQ(texel(1, 0, 0), 256u);
    EXPECT_EQ(texel(1, 200, 50), static_cast<uint32_t>(50 << 16 | 299));
    EXPECT_EQ(texel(0, 10, 200), static_cast<uint32_t>(99 << 16 | 10));

    // More tiles than allowed: refused, and the set built before is kept.
    EXPECT_FALSE(set.Build(w, h, picture.data(), 16, 32));
    EXPECT_EQ(set.tileCount, 2);
    set.Release();
    EXPECT_EQ(set.tileCount, 0);
    EXPECT_EQ(TextureCount(), base);
}

TEST_F(EngineTest, ShadowAndNamedRenderTargets) {
    ShadowTextureSize = 256;
    EXPECT_EQ(RenderShadowTextures(20), MAX_SHADOW_TEXTURES);
    EXPECT_EQ(ShadowErrorCode, 0);
    EXPECT_EQ(ShadowTextureCount(), MAX_SHADOW_TEXTURES);
    EXPECT_EQ(RenderTargetDepth(), 0);
    ReleaseShadowTextures();
    EXPECT_EQ(ShadowTextureCount(), 0);

    MirrorRenderTarget = CreateRenderTarget("MIRROR~T", 1024, 1024);
    ASSERT_NE(MirrorRenderTarget, nullptr);
    EXPECT_EQ(CreateRenderTarget("MIRROR~T", 512, 512), nullptr);  // same name, other size
    ReleaseTexture(MirrorRenderTarget);
    EXPECT_EQ(MirrorRenderTarget, nullptr);  // an absent target reads as none
}

TEST_F(EngineTest, NamedTexturesAndTheSystemMemoryCopy) {
    testutil::TempDir dir;
    ASSERT_TRUE(testutil::WriteBytes(dir.file("n.png"), PngHeader(64, 64)));
    std::string name = dir.file("n.png");
    Texture* t = GetNamedTexture(name.c_str(), 2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(FindTexture("C_SYS2_AON"), nullptr);  // video-memory pool: no copy
    EXPECT_EQ(GetNamedTexture(name.c_str(), 0), t);
    EXPECT_EQ(t->users, 2);
    ReleaseTexture(t);
    ReleaseTexture(t);
    EXPECT_EQ(FindTexture(name.c_str()), nullptr);

    TexturePoolSystemMemory = true;
    t = GetNamedTexture(name.c_str(), 2);
    ASSERT_NE(t, nullptr);
    Texture* copy = FindTexture("C_SYS2_AON");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 16);  // the size of the level asked for
    EXPECT_TRUE(copy->systemMemory);
    EXPECT_EQ(copy->deviceObject, 0u);
    EXPECT_EQ(GetNamedTexture("NO_SUCH_TEXTURE", 0), nullptr);
}

TEST_F(EngineTest, ReleaseEngineResourcesRemakesBatchesWhenAsked) {
    ShadowTextureSize = 64;
    RenderShadowTextures(2);
    MarkShaderCompiled();
    ASSERT_EQ(BeginWorldBatch(nullptr, 0, 0), 1);
    int objects = Headless().LiveObjects();

    ReleaseEngineResources(false);
    EXPECT_EQ(ShadowTextureCount(), 0);
    EXPECT_EQ(CompiledShaderCount(), 0);
    EXPECT_EQ(WhiteTextureHandle(), nullptr);
    EXPECT_FALSE(WorldBatchOpen());
    // Two shadow targets, two batch buffers and the white texture are gone.
    EXPECT_EQ(Headless().LiveObjects(), objects - 5);

    ReleaseEngineResources(true);
    EXPECT_NE(WhiteTextureHandle(), nullptr);
    EXPECT_EQ(Headless().LiveObjects(), objects - 2);
    EXPECT_EQ(BeginWorldBatch(nullptr, 0, 0), 1);
}
