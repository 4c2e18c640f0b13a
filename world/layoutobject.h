#pragma once
// The object model table and the layout object (type 4).
//
// Every placeable object of a track (cone, tyre stack, barrier, sign, start
// lights, marker) is an object model: an entry of the World's model table
// holding its 3D object or lathe shape, its scale and the physics values of
// its body. The first 192 entries are the catalogue, read from the catalogue
// block "VKRAXO" (data/models/catalogue.axo); models stored with a world file
// follow them. A LayoutObject is one placed instance of a model: read from
// the world file or created at run time from a layout record
// (world/layout.h). It builds its levels of detail from the model, computes
// its bounds from the model's geometry and its placement, and owns a physics
// body when its model is solid or movable.
#include <cstdint>

#include "world/meshobject.h"

struct DataFile;
struct Object3D;
class LatheShape;
class PhysicsObject;
struct World;

constexpr int OBJECT_MODEL_CATALOGUE = 192;  // catalogue models, indexed by the record index
constexpr const char* OBJECT_MODEL_MAGIC = "VKRAXO";
constexpr int32_t OBJECT_MODEL_VERSION = 1;
constexpr const char* OBJECT_MODEL_FILE = "data/models/catalogue.axo";

// Source kinds of a model.
constexpr uint8_t MODEL_SOURCE_OBJECT3D = 0;
constexpr uint8_t MODEL_SOURCE_LATHE = 1;

// Physics kinds of a model.
constexpr uint8_t MODEL_PHYSICS_NONE = 0;     // static, not solid
constexpr uint8_t MODEL_PHYSICS_FIXED = 1;    // a solid body that does not move
constexpr uint8_t MODEL_PHYSICS_MOVABLE = 2;  // pushed and knocked over

// Model flags.
constexpr uint8_t MODEL_FLAT = 1;          // lies flat on the ground
constexpr uint8_t MODEL_EXTRA_FLOATS = 2;  // stored form only: two more floats follow
constexpr uint8_t MODEL_DEFERRED2 = 4;     // drawn in the second deferred class

// The height every vertex of a flat model gets: about 1 cm (16.16).
constexpr int32_t MODEL_FLAT_HEIGHT = 640;

struct ObjectModelEntry {
    uint8_t sourceKind;
    uint8_t byte1;  // carried unchanged
    uint8_t modelFlags;
    uint8_t byte3;  // cleared for movable models
    float scale;
    float stiffness;  // N/m
    float friction;
    float damping;      // N s/m
    float density;      // kg/m^2
    uint8_t bodyFlags;  // bit 1: kerb
    uint8_t physicsKind;
    uint8_t present;
    uint8_t keep;  // the model's objects stay in the speed zones' member list
    void* object;  // Object3D (kind 0) or LatheShape (kind 1), owned

    // The stored form with world objects: u8 source kind, u8, u8 model
    // flags, u8; scale, stiffness, friction, damping, density (f32); with
    // model flags bit 1 two more f32 (dropped); u8 body flags, physics kind,
    // present, keep; then the object. False (nothing kept) when the stream
    // breaks off or the object is refused.
    static bool Read(ObjectModelEntry* entry, DataFile* s, int32_t version);
    // Frees the object; the entry stays (no object, absent).
    static void Free(ObjectModelEntry* entry);
    Object3D* GetObject3D() const;
    LatheShape* GetLathe() const;
};

// The physics defaults of a catalogue index (scale 1.0; present when an
// object is given).
void SetModelPhysics(ObjectModelEntry* entry, Object3D* object, int index);
// Reads the catalogue block (a whole "VKRAXO" file in memory) into entries
// 0..191 of the table; false with *error when the block is refused (the
// entries read before stay). The model count field of the block is checked
// against the bytes left.
bool LoadObjectModels(ObjectModelEntry** table, const void* block, uint32_t size, const char** error);
// The catalogue file read and loaded into the table (192 entries); false
// when the file is missing or refused.
bool LoadObjectModelFile(ObjectModelEntry** table, const char** error);
// A new zeroed entry, or none.
ObjectModelEntry* NewObjectModelEntry();

// Object flags of a layout object.
constexpr uint16_t LOF_CONSTRUCTED = 1u << 3;
constexpr uint16_t LOF_LAYOUT = 1u << 4;  // a run-time layout object of a model
constexpr uint16_t LOF_START_LIGHTS = 1u << 5;
constexpr uint16_t LOF_START = 1u << 6;       // the layout's start position
constexpr uint16_t LOF_CHECKPOINT = 1u << 8;  // a checkpoint-type control object
constexpr uint16_t LOF_POSITION = 1u << 9;    // a start or pit position object

class LayoutObject : public MeshObject {
public:
    // Position (x, y); everything else cleared, model -1, object flags 8.
    LayoutObject(int32_t px, int32_t py);

    void FreeData() override;  // the model released (and the body), then the mesh part
    int QueryPoint(int32_t, int32_t, int32_t) override { return 1; }
    // The body's face probe; result 0.
    int RayCast(const FixVec* end, const FixVec* ray, RayHit* hit, uint32_t* reliefWord, int32_t* reliefBlend,
                int32_t* reliefHeight) override;
    // heading, pitch, roll, height (f32), object flags (i16), record flags
    // (u8), a byte, model index (i16), number (u8), width (u8). A model
    // index outside the World's table is refused.
    bool Read(DataFile* s, int32_t version) override;
    void GetPosition(FixVec* position, float* heading) override;
    void SetPosition(const FixVec* position, float heading) override;
    int GetType() override { return WOT_LAYOUT; }
    int32_t GetTopHeight() override { return heightMax; }
    void ComputeBounds() override;
    int GetSourceKind() override;
    void BuildLod(int level, int mode) override;

    // The model entry, or none.
    ObjectModelEntry* Model() const;
    // The placement: rotation of heading, pitch and roll scaled by the
    // model's scale, translation (x, y, height).
    void PlacementTransform(FixTransform* out) const;
    // A body for models of physics kind 1 or 2 (none for control objects,
    // absent models or hulls without points); true when the object has one.
    bool CreateBody();
    void FreeBody();
    // No model any more: the body freed and the object rebuilt without it.
    void ReleaseModel();

    uint16_t objectFlags = LOF_CONSTRUCTED;
    uint8_t number = 0;                               // checkpoint 0..3, or position number 1..48
    uint8_t width = 0;                                // half width (m) of a control object
    float heading = 0.0f, pitch = 0.0f, roll = 0.0f;  // radians
    float height = 0.0f;                              // metres
    PhysicsObject* body = nullptr;  // owned; the mesh part's hidden byte: moved off its placement
};

constexpr int LAYOUT_OBJECT_STORED_BYTES = 24;

// The layout object behind a world object (none for other types).
LayoutObject* AsLayoutObject(WorldObject* object);
