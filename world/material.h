#pragma once
// Track materials and the sky.
//
// Every surface of the track refers to one TrackMaterial of the World by
// index: its texture, alpha handling, colour and light table, surface relief
// and the surface values that the car and physics code read through ray
// hits. The materials are read while the world loads, their colours set up
// from the light tables, and their textures requested from the engine.
//
// The sky is a textured dome and a thin horizon ring, built into two engine
// meshes and drawn around the camera before the world.
#include <cstddef>
#include <cstdint>

#include "base/types.h"

struct DataFile;
struct TextureHandle;  // the engine's texture request record
struct Mesh;           // an engine mesh

constexpr int MATERIAL_NAME_BYTES = 20;
constexpr int MATERIAL_OLD_NAME_BYTES = 16;
constexpr int MATERIAL_LAYOUT_MAX = 7;
constexpr uint8_t MATERIAL_NO_LIGHT = 255;  // a light value naming no colour entry
constexpr uint8_t MATERIAL_KIND_ENVIRONMENT = 3;
constexpr uint8_t ENVIRONMENT_KIND_ENV = 2;
constexpr uint8_t ENVIRONMENT_KIND_SKY = 3;
// The surface type (the kind byte) indexes the grip and surface tables.
constexpr int MATERIAL_SURFACE_TYPES = 17;

// Material flags.
constexpr uint8_t MATF_CONTACT_KIND = 1;  // surface contact kind of the physics
constexpr uint8_t MATF_HAS_LIGHT = 2;     // set by InitColours when the light table lit it
constexpr uint8_t MATF_KEPT = 8;
constexpr uint8_t MATF_TRACK_FIX_4 = 16;  // set by per-track corrections
constexpr uint8_t MATF_TRACK_FIX_5 = 32;

struct TrackMaterial {
    uint8_t flags;  // MATF_*
    uint8_t surfaceValuesPresent;
    uint8_t twoValues[2];     // read and kept
    uint8_t alphaKind;        // 0 opaque, 1 alpha test, 2 alpha blend, 3 sorted blend
    uint8_t materialKind;     // 3 = environment or sky material
    uint8_t environmentKind;  // with kind 3: 2 environment, 3 sky
    uint8_t value;            // read and kept
    uint32_t plainColour;     // red | green << 8 | blue << 16; 0xFFFFFF when not stored
    char name[MATERIAL_NAME_BYTES];
    char textureName[MATERIAL_NAME_BYTES];  // empty = none
    Colour lightColour;                     // computed: the average of the light table
    Colour colour;                          // stored
    Colour litColour;                       // computed: colour x light colour / 256
    // The four kept bytes; the first is the kind byte: the surface type
    // (0..16) that the wheels look up in the grip and surface tables.
    uint8_t kind;
    uint8_t keptBytes[3];
    uint8_t lightRows;
    uint8_t rowsByte;  // read and kept
    uint8_t colourEntryCount;
    uint8_t lightColumns;
    uint8_t textureKind;      // 0..16: the texture's addressing
    uint8_t textureKindByte;  // read and kept
    uint8_t alphaMode;        // 1, 16 (sorted blending) or 17 (alpha test)
    uint8_t reserved;
    uint8_t relief[4];  // kind (1 wave, 2 ridge, else bumps), amplitude, scale shift, fourth
    int32_t surfaceInt;
    float surfaceValues[7];  // the last two default to 2.0
    // Owned (std::malloc), sized by the counts above.
    Colour* colourEntries;
    int32_t* columnBounds;   // 16.16, increasing
    uint32_t* lightValues;   // rows x columns colour entry indices (four packed with old lighting)
    TextureHandle* texture;  // none without graphics

    // Reads the table: i16 count, u8 layout (0..7), a reserved byte, then
    // the records in that layout, with the conversions of older layouts.
    // A count or layout that the stream cannot hold, or a record whose
    // arrays it cannot hold, refuses the table: false, nothing kept
    // (*materials none, *count 0).
    static bool ReadAll(DataFile* s, int32_t version, TrackMaterial** materials, int32_t* count);
    // Frees the three owned arrays and releases the texture; the record's
    // other fields stay.
    static void FreeArrays(TrackMaterial* material);
    // Frees every material's arrays and then the table.
    static void FreeAll(TrackMaterial* materials, int32_t count);
    // Computes the light colours of the world's materials from their light
    // tables (oldLighting: four packed indices per light value).
    static void InitColours(TrackMaterial* materials, int32_t count, bool oldLighting);
    static void InitColour(TrackMaterial* material, bool oldLighting);
    // colour x light colour / 256 per component; flags bit 0 from the light
    // colour's flags.
    static void ComputeLitColour(TrackMaterial* material);
    // Requests the texture (none without graphics), then the lit colour.
    static void LoadTexture(TrackMaterial* material);
    static void LoadAllTextures(TrackMaterial* materials, int32_t count);
    // The kind byte as a surface type; 0 for a value outside 0..16.
    static int SurfaceType(const TrackMaterial* material);
    // The addressing flags of a texture kind (0 gives 3, 1-5 give 2, 6-11
    // give 1, 12-16 give 3; others as 0).
    static uint8_t AddressingOfTextureKind(int textureKind);
};
// The first 112 bytes are the stored-value part; the four owners follow.
static_assert(offsetof(TrackMaterial, kind) == 64);
static_assert(offsetof(TrackMaterial, relief) == 76);
static_assert(offsetof(TrackMaterial, colourEntries) == 112);
static_assert(sizeof(TrackMaterial) == 112 + 4 * sizeof(void*));

// Appends "_ALP" to a texture name shorter than 12 characters (the field
// holds MATERIAL_NAME_BYTES).
void AppendAlphaSuffix(char* textureName);

// The per-track name lists of old material layouts (track content, one list
// per track index 1..8). Empty until the track data supplies them.
struct MaterialNameFix {
    const char* name;  // texture or material name
    uint8_t value;     // alpha mode, alpha kind or flag bits by list
    uint8_t flagBits;  // flags ORed in (alpha mode list)
};
struct TrackMaterialCorrections {
    const MaterialNameFix* alphaModes;
    int alphaModeCount;
    const MaterialNameFix* alphaKinds;
    int alphaKindCount;
    const char* const* alpSuffixNames;
    int alpSuffixCount;
    const char* const* advertNames;     // replaced texture names ...
    const char* const* advertPictures;  // ... and their picture file names
    int advertCount;
};
extern TrackMaterialCorrections MaterialCorrections[9];  // index by track index; 0 unused
// Fixed material names (besides those beginning with "fence") whose texture
// kind becomes 9 in world files below version 252; null-terminated.
extern const char* const* FenceMaterialNames;

namespace Sky {
// Builds the dome "SKY%d" and the horizon ring "HOR%d" (the build counter in
// place of %d) when the "Sky Res " option is nonzero; without a texture the
// default sky texture is used. heading in 16-bit angle units, radius and
// height in 16.16.
void Build(TextureHandle* texture, uint32_t heading, int32_t radius, int32_t height, Colour horizonColour);
void Release();  // deletes both meshes
void Forget();   // drops both mesh references (after a device loss)
void Draw();
// Clears to the view's ambient colour when "Sky Res " is 0, else to colour.
void ClearScreen(Colour colour, bool withDepth);
// With the flag: unless Suppressed, the end-of-frame synchronisation runs
// and NoDraw takes the device's readiness; then, unless NoDraw, ClearScreen.
void BeginFrame(Colour colour, bool withDepth);
extern bool Suppressed;  // drawing suppressed by the caller
extern bool NoDraw;      // the device was not ready for this frame

// The built meshes (none before Build) and the build counter.
Mesh* SkyMesh();
Mesh* HorizonMesh();
int BuildCount();

// The dome's geometry, as Build hands it to the engine: the top vertex,
// then 16 rings of 64 vertices (positions in metres), and the triangles.
constexpr int RINGS = 16;
constexpr int RING_VERTICES = 64;
constexpr int DOME_VERTICES = 1 + RINGS * RING_VERTICES;
constexpr int DOME_TRIANGLES = RING_VERTICES + (RINGS - 1) * RING_VERTICES * 2;
constexpr int HORIZON_VERTICES = 3 * RING_VERTICES;
constexpr int HORIZON_TRIANGLES = 2 * 2 * RING_VERTICES;
struct DomeVertex {
    Vec3f position;  // metres
    float u, v;
};
struct HorizonVertex {
    Vec3f position;
    Colour colour;
};
void BuildDomeGeometry(uint32_t heading, int32_t radius, int32_t height, DomeVertex* vertices,
                       uint16_t (*triangles)[3]);
void BuildHorizonGeometry(int32_t radius, int32_t height, Colour colour, HorizonVertex* vertices,
                          uint16_t (*triangles)[3]);
}  // namespace Sky
