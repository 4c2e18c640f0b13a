// Track materials: the stored layouts read byte-exactly, the conversions of
// older layouts, refusals of counts the file cannot hold, and the light
// colours.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/colour.h"
#include "base/datafile.h"
#include "base/services.h"
#include "engine/texture.h"
#include "shell/messages.h"
#include "support/bytewriter.h"
#include "world/material.h"

using testutil::ByteWriter;

namespace {

struct Stream {
    explicit Stream(const ByteWriter& w) : bytes(w.bytes) {
        int32_t version = 0;
        EXPECT_TRUE(s.OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &version));
    }
    ~Stream() { s.Close(); }
    std::vector<uint8_t> bytes;
    DataFile s;
};

ByteWriter& Name(ByteWriter& w, const char* text, int n) {
    for (int i = 0; i < n; i++) w.U8(i < static_cast<int>(std::strlen(text)) ? text[i] : 0);
    return w;
}

// One record of layout 1..7: header bytes, names, colour, the eleven bytes
// (kind byte first), the option byte, relief, surface values and arrays.
struct Record {
    int layout = 7;
    const char* name = "asphalt";
    const char* texture = "road1";
    uint8_t flags = 9, present = 0, alphaKind = 0, materialKind = 0;
    uint8_t kind = 4;
    uint8_t rows = 0, columns = 0, entries = 0;
    uint8_t option = 0;
    std::vector<uint32_t> colours;  // r | g << 8 | b << 16 | flags << 24
    std::vector<int32_t> bounds;
    std::vector<uint32_t> values;
};

void Write(ByteWriter& w, const Record& r) {
    if (r.layout >= 6) {
        w.U8(r.flags).U8(r.present).U8(0xA1).U8(0xA2).U8(r.alphaKind).U8(r.materialKind).U8(2).U8(0xA3);
    } else {
        w.U8(r.flags).U8(r.alphaKind).U8(r.present).U8(r.materialKind);
    }
    if (r.layout >= 7) w.I32(0x00102030);
    const int n = r.layout >= 5 ? 20 : 16;
    Name(w, r.name, n);
    Name(w, r.texture, n);
    w.U8(200).U8(150).U8(100).U8(0);
    w.U8(r.kind).U8(0xB1).U8(0xB2).U8(0xB3);
    w.U8(r.rows).U8(0xB4).U8(r.entries).U8(r.columns).U8(6).U8(0xB5).U8(16);
    w.U8(r.option);
    w.U8(2).U8(40).U8(3).U8(0xC4);
    if (r.present) {
        w.I32(-7).F32(1.0f);
        if (r.option & 1) w.F32(2.0f);
        w.F32(3.0f);
        if (r.option & 2) w.F32(4.0f);
        if (r.option & 4) w.F32(5.0f);
        w.F32(6.0f).F32(7.0f);
    }
    for (uint32_t c : r.colours) w.I32(static_cast<int32_t>(c));
    for (int32_t b : r.bounds) w.I32(b);
    for (uint32_t v : r.values) w.I32(static_cast<int32_t>(v));
}

ByteWriter Table(const std::vector<Record>& records, int layout) {
    ByteWriter w;
    w.I16(static_cast<int32_t>(records.size())).U8(layout).U8(0);
    for (const Record& r : records) Write(w, r);
    return w;
}

struct Read {
    Read(const ByteWriter& w, int32_t version = 251) : in(w) {
        ok = TrackMaterial::ReadAll(&in.s, version, &materials, &count);
    }
    ~Read() { TrackMaterial::FreeAll(materials, count); }
    Stream in;
    bool ok = false;
    TrackMaterial* materials = nullptr;
    int32_t count = 0;
};

struct MaterialTest : ::testing::Test {
    void SetUp() override { ClearShownMessages(); }
};

TEST_F(MaterialTest, CurrentLayoutReadsEveryField) {
    Record r;
    r.present = 1;
    r.option = 5;  // the values of bits 0 and 2 are stored, bit 1's is not
    r.entries = 2;
    r.rows = 1;
    r.columns = 3;
    r.colours = {0x01FF0000, 0x0000FF00};
    r.bounds = {0x4000, 0x8000, 0x10000};
    r.values = {0, 1, 255};
    ByteWriter w = Table({r}, 7);
    w.U8(0xEE);
    Read m(w);
    ASSERT_TRUE(m.ok);
    ASSERT_EQ(m.count, 1);
    const TrackMaterial& t = m.materials[0];
    EXPECT_EQ(t.flags, 9);
    EXPECT_EQ(t.surfaceValuesPresent, 1);
    EXPECT_EQ(t.twoValues[0], 0xA1);
    EXPECT_EQ(t.twoValues[1], 0xA2);
    EXPECT_EQ(t.environmentKind, 2);
    EXPECT_EQ(t.value, 0xA3);
    EXPECT_EQ(t.plainColour, 0x00102030u);
    EXPECT_STREQ(t.name, "asphalt");
    EXPECT_STREQ(t.textureName, "road1");
    EXPECT_EQ(t.colour.r, 200);
    EXPECT_EQ(t.colour.b, 100);
    EXPECT_EQ(t.kind, 4);
    EXPECT_EQ(TrackMaterial::SurfaceType(&t), 4);
    EXPECT_EQ(t.keptBytes[2], 0xB3);
    EXPECT_EQ(t.rowsByte, 0xB4);
    EXPECT_EQ(t.textureKind, 6);
    EXPECT_EQ(t.textureKindByte, 0xB5);
    EXPECT_EQ(t.alphaMode, 16);
    EXPECT_EQ(t.relief[0], 2);
    EXPECT_EQ(t.relief[1], 40);
    EXPECT_EQ(t.relief[3], 0xC4);
    EXPECT_EQ(t.surfaceInt, -7);
    const float values[7] = {1.0f, 2.0f, 3.0f, 0.0f, 5.0f, 6.0f, 7.0f};
    for (int i = 0; i < 7; i++) EXPECT_FLOAT_EQ(t.surfaceValues[i], values[i]) << i;
    ASSERT_NE(t.colourEntries, nullptr);
    EXPECT_EQ(t.colourEntries[0].b, 0xFF);
    EXPECT_EQ(t.colourEntries[0].flags, 1);
    EXPECT_EQ(t.columnBounds[2], 0x10000);
    EXPECT_EQ(t.lightValues[2], 255u);
    EXPECT_EQ(m.in.s.ReadByte(), 0xEE);  // nothing more, nothing less
}

TEST_F(MaterialTest, OlderLayoutsStoreFewerBytes) {
    // Layout 4: four header bytes, 16-byte names, no plain colour, no
    // surface values: the table ends exactly behind the last record.
    Record r;
    r.layout = 4;
    r.flags = 1;
    r.alphaKind = 2;
    r.materialKind = 0;
    ByteWriter w = Table({r, r}, 4);
    w.U8(0xEE);
    Read m(w);
    ASSERT_TRUE(m.ok);
    ASSERT_EQ(m.count, 2);
    EXPECT_EQ(m.materials[1].alphaKind, 2);
    EXPECT_EQ(m.materials[1].plainColour, 0xFFFFFFu);
    EXPECT_EQ(m.materials[1].twoValues[0], 0);
    EXPECT_FLOAT_EQ(m.materials[1].surfaceValues[5], 2.0f);
    EXPECT_FLOAT_EQ(m.materials[1].surfaceValues[6], 2.0f);
    EXPECT_STREQ(m.materials[1].name, "asphalt");
    EXPECT_EQ(m.in.s.ReadByte(), 0xEE);
}

TEST_F(MaterialTest, FirstLayoutStoresCountsAsWords) {
    ByteWriter w;
    w.I16(1).U8(0).U8(0);
    Name(w, "fence_wire", 16);
    Name(w, "wire", 16);
    w.U8(10).U8(20).U8(30).U8(0);
    w.I32(1).I32(0x44);         // light rows, the byte after it
    w.U8(5).U8(6).U8(7).U8(8);  // the four bytes, the kind byte first
    w.I32(1).I32(0x00402010);   // one colour entry
    w.I32(1).I32(0x10000);      // one column
    w.I32(0);                   // the light value
    w.I32(3).I32(0x55).I32(0x29).I32(0x01022803);
    w.U8(0xEE);
    Read m(w);
    ASSERT_TRUE(m.ok);
    const TrackMaterial& t = m.materials[0];
    EXPECT_STREQ(t.name, "fence_wire");
    EXPECT_EQ(t.lightRows, 1);
    EXPECT_EQ(t.rowsByte, 0x44);
    EXPECT_EQ(t.kind, 5);
    EXPECT_EQ(t.keptBytes[2], 8);
    EXPECT_EQ(t.colourEntries[0].g, 0x20);
    EXPECT_EQ(t.textureKind, 9);  // a "fence" material of an old world file
    EXPECT_EQ(t.textureKindByte, 0x55);
    EXPECT_EQ(t.flags, 0x29);
    EXPECT_EQ(t.relief[0], 3);
    EXPECT_EQ(t.relief[3], 1);
    EXPECT_EQ(t.plainColour, 0xFFFFFFu);  // not stored: plain white
    EXPECT_FLOAT_EQ(t.surfaceValues[5], 2.0f);
    EXPECT_FLOAT_EQ(t.surfaceValues[6], 2.0f);
    EXPECT_EQ(m.in.s.ReadByte(), 0xEE);
}

TEST_F(MaterialTest, AlphaLettersOfOldTextureNamesBecomeTheAlphaSuffix) {
    struct Case {
        const char* texture;
        int alphaKind;
        const char* after;
    } cases[] = {
        {"treeALPHA", 2, "tree_ALP"},
        {"netsATEST", 1, "nets_ALP"},
        {"bushALP24", 2, "bush_ALP"},
        {"grass", 0, "grass"},
    };
    for (const Case& c : cases) {
        Record r;
        r.layout = 2;
        r.texture = c.texture;
        r.alphaKind = 3;  // replaced by the name's kind
        r.rows = 0;
        Read m(Table({r}, 2));
        ASSERT_TRUE(m.ok);
        EXPECT_EQ(m.materials[0].alphaKind, c.alphaKind) << c.texture;
        EXPECT_STREQ(m.materials[0].textureName, c.after);
    }
}

TEST_F(MaterialTest, OldSkyAndEnvironmentTexturesBecomeEnvironmentMaterials) {
    Record sky;
    sky.layout = 5;
    sky.texture = "s_sky";
    sky.entries = 1;
    sky.colours = {0x00FD0C02};  // r 2, g 12, b 253
    Record env = sky;
    env.texture = "s_env";
    Read m(Table({sky, env}, 5));
    ASSERT_TRUE(m.ok);
    const TrackMaterial& s = m.materials[0];
    EXPECT_EQ(s.materialKind, MATERIAL_KIND_ENVIRONMENT);
    EXPECT_EQ(s.environmentKind, ENVIRONMENT_KIND_SKY);
    EXPECT_STREQ(s.textureName, "");
    EXPECT_EQ(s.plainColour, 0u | 10u << 8 | 255u << 16);  // multiples of 5
    EXPECT_EQ(s.colourEntries[0].r, 255);
    EXPECT_EQ(s.colourEntries[0].g, 255);
    EXPECT_EQ(s.colourEntries[0].b, 255);
    EXPECT_EQ(m.materials[1].environmentKind, ENVIRONMENT_KIND_ENV);

    // Layout 7 keeps its stored plain colour and entries.
    Record current = sky;
    current.layout = 7;
    current.materialKind = MATERIAL_KIND_ENVIRONMENT;
    current.texture = "";
    Read n(Table({current}, 7));
    ASSERT_TRUE(n.ok);
    EXPECT_EQ(n.materials[0].plainColour, 0x00102030u);
    EXPECT_EQ(n.materials[0].colourEntries[0].r, 2);
}

TEST_F(MaterialTest, TablesTheStreamCannotHoldAreRefused) {
    Record big;
    big.entries = 3;
    big.colours = {1, 2};  // one entry short
    Record lit;
    lit.rows = 200;
    lit.columns = 200;  // 40000 light values that are not there
    ByteWriter negative;
    negative.I16(-1).U8(7).U8(0);
    ByteWriter manyRecords;
    manyRecords.I16(1000).U8(7).U8(0).Zeros(100);
    ByteWriter badLayout = Table({Record{}}, 8);
    ByteWriter layout0Rows;
    layout0Rows.I16(1).U8(0).U8(0).Zeros(36).I32(300).Zeros(100);
    ByteWriter cut = Table({Record{}}, 7);
    cut.Cut(1);
    const ByteWriter cases[] = {Table({big}, 7), Table({lit}, 7), negative, manyRecords,
                                badLayout,       layout0Rows,     cut};
    int i = 0;
    for (const ByteWriter& w : cases) {
        ClearShownMessages();
        Read m(w);
        EXPECT_FALSE(m.ok) << i;
        EXPECT_EQ(m.materials, nullptr) << i;
        EXPECT_EQ(m.count, 0) << i;
        EXPECT_EQ(std::string(LastShownMessage()).rfind("File is corrupted :", 0), 0u) << i;
        i++;
    }
}

TEST_F(MaterialTest, LightColourIsTheWidthWeightedAverage) {
    Colour entries[2] = {{200, 100, 0, 0}, {0, 50, 100, COLOUR_UNLIT}};
    int32_t bounds[2] = {0x4000, 0x10000};  // widths 0.25 and 0.75
    uint32_t values[4] = {0, 1, 1, 255};    // row 0: entries 0 and 1; row 1: entry 1, none
    TrackMaterial m{};
    m.colourEntries = entries;
    m.columnBounds = bounds;
    m.lightValues = values;
    m.colourEntryCount = 2;
    m.lightRows = 2;
    m.lightColumns = 2;
    std::strcpy(m.textureName, "road");
    TrackMaterial::InitColour(&m, false);
    // red 200 x 0.25 = 50; green 25 + 37 + 12 = 74; blue 75 + 25 = 100; over 2 rows
    EXPECT_EQ(m.lightColour.r, 25);
    EXPECT_EQ(m.lightColour.g, 37);
    EXPECT_EQ(m.lightColour.b, 50);
    EXPECT_EQ(m.lightColour.flags, 1);  // an entry is unlit
    EXPECT_EQ(m.flags & MATF_HAS_LIGHT, MATF_HAS_LIGHT);
    EXPECT_STREQ(m.textureName, "road");

    // Old lighting: four packed indices per value, the sum over twice the rows.
    uint32_t packed[2] = {0xFFFF0100u, 0xFFFFFF01u};
    m.lightValues = packed;
    m.lightRows = 1;
    TrackMaterial::InitColour(&m, true);
    EXPECT_EQ(m.lightColour.r, 25);  // 50 / 2
    EXPECT_EQ(m.lightColour.b, 50);  // (25 + 75) / 2
}

TEST_F(MaterialTest, MaterialWithoutLightLosesItsTexture) {
    Colour entry{10, 10, 10, 0};
    uint32_t value = 7;  // names no entry
    int32_t bound = 0x10000;
    TrackMaterial unused{};
    unused.colourEntries = &entry;
    unused.colourEntryCount = 1;
    unused.columnBounds = &bound;
    unused.lightValues = &value;
    unused.lightRows = 1;
    unused.lightColumns = 1;
    TrackMaterial noRows{};
    for (TrackMaterial* m : {&unused, &noRows}) {
        m->flags = 0x3F;
        std::strcpy(m->textureName, "kerb");
        TrackMaterial::InitColour(m, false);
        EXPECT_EQ(m->flags, 0x09);
        EXPECT_STREQ(m->textureName, "");
    }
}

TEST_F(MaterialTest, LitColourWithoutGraphics) {
    const int32_t graphics = GraphicsEnabled;
    GraphicsEnabled = 0;
    TrackMaterial m{};
    m.colour = Colour{200, 100, 50, 0};
    m.lightColour = Colour{128, 256 - 1, 0, 1};
    TrackMaterial::LoadTexture(&m);
    EXPECT_EQ(m.texture, nullptr);
    EXPECT_EQ(m.litColour.r, 100);
    EXPECT_EQ(m.litColour.g, 99);
    EXPECT_EQ(m.litColour.b, 0);
    EXPECT_EQ(m.litColour.flags & 1, 1);
    GraphicsEnabled = graphics;
}

TEST_F(MaterialTest, TextureRequestedByNamePlainWhiteOrNone) {
    const int32_t graphics = GraphicsEnabled;
    GraphicsEnabled = 1;
    const uint32_t pixels[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    struct Case {
        const char* texture;
        uint8_t materialKind, textureKind, alphaKind;
        const char* requested;  // none: no texture
        uint8_t addressing, alphaAfter;
    } cases[] = {
        {"road", 0, 6, 0, "road", 1, 0},
        {"", 0, 0, 0, "PLAIN~W", 3, 0},                        // no name: the plain white texture
        {"", MATERIAL_KIND_ENVIRONMENT, 0, 0, nullptr, 0, 0},  // a sky without a name: none
        {"tree_ALP", 0, 3, 0, "tree_ALP", 2, 2},               // the name gives it alpha
    };
    for (const Case& c : cases) {
        TrackMaterial m{};
        std::strcpy(m.textureName, c.texture);
        m.materialKind = c.materialKind;
        m.textureKind = c.textureKind;
        m.alphaKind = c.alphaKind;
        m.colour = Colour{100, 100, 100, 0};
        m.lightColour = Colour{128, 128, 128, 0};
        TextureFromMemory = TextureFromMemorySettings{pixels, 2, 4};
        TrackMaterial::LoadTexture(&m);
        TextureFromMemory = TextureFromMemorySettings{};
        if (!c.requested) {
            EXPECT_EQ(m.texture, nullptr) << c.texture;
        } else {
            ASSERT_NE(m.texture, nullptr) << c.requested;
            EXPECT_STREQ(m.texture->texture->name, c.requested);
            EXPECT_EQ(m.texture->addressing, c.addressing) << c.requested;
        }
        EXPECT_EQ(m.alphaKind, c.alphaAfter) << c.texture;
        EXPECT_EQ(m.litColour.r, 50) << c.texture;  // the lit colour follows in every case
        TrackMaterial::FreeArrays(&m);
    }
    // An image that cannot be had leaves no texture and is reported by name.
    TrackMaterial missing{};
    std::strcpy(missing.textureName, "nosuchpic");
    TrackMaterial::LoadTexture(&missing);
    EXPECT_EQ(missing.texture, nullptr);
    EXPECT_NE(std::string(LastShownMessage()).find("nosuchpic"), std::string::npos) << LastShownMessage();
    GraphicsEnabled = graphics;
}

TEST_F(MaterialTest, AlphaSuffixOnlyForShortNames) {
    char shortName[20] = "abcdefghijk";  // 11 characters
    AppendAlphaSuffix(shortName);
    EXPECT_STREQ(shortName, "abcdefghijk_ALP");
    char longName[20] = "abcdefghijkl";  // 12
    AppendAlphaSuffix(longName);
    EXPECT_STREQ(longName, "abcdefghijkl");
}

TEST_F(MaterialTest, SurfaceTypeAndAddressing) {
    TrackMaterial m{};
    for (int kind : {0, 7, 16}) {
        m.kind = static_cast<uint8_t>(kind);
        EXPECT_EQ(TrackMaterial::SurfaceType(&m), kind);
    }
    m.kind = 17;
    EXPECT_EQ(TrackMaterial::SurfaceType(&m), 0);  // outside the grip table
    m.kind = 255;
    EXPECT_EQ(TrackMaterial::SurfaceType(&m), 0);
    const uint8_t want[18] = {3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3};
    for (int k = 0; k < 18; k++) EXPECT_EQ(TrackMaterial::AddressingOfTextureKind(k), want[k]) << k;
}

}  // namespace
