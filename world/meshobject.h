#pragma once
// Mesh objects: the world objects that carry drawable geometry (the placed
// layout object, type 4, and the lofted shape mesh, type 9). A mesh object
// has up to four levels of detail, each drawn either from geometry the
// object builds itself (a LitMeshObject) or from an element of a world mesh
// into which the world mesh build merged it; light data per environment
// preset; lamp parts lit by the world's lamp set; and a draw classification
// that decides through which of the world drawing's lists it is drawn.
//
// The built geometry is made by the 3D content's mesh producers; this
// module stores, selects, draws and frees it.
#include <cstdint>

#include "base/types.h"
#include "world/worldobject.h"

struct DataFile;
struct TrackMaterial;
struct Mesh;
struct Object3D;

constexpr int MESH_LODS = 4;
constexpr uint16_t MESH_LOD_NO_WORLD_MESH = 0xFFFF;
constexpr int32_t MESH_NO_MODEL = 0xFFFF;
constexpr int LIGHT_LISTS = 4;                 // one per level of detail
constexpr int LIT_PART_TRIANGLE_LIMIT = 5120;  // a part with more is not drawn
constexpr int OUTLINE_LIMIT = 2048;

// Draw kinds.
constexpr uint8_t DRAW_KIND_NONE = 0;       // no blended parts
constexpr uint8_t DRAW_KIND_ALPHA = 1;      // alpha parts, drawn through the world draw tree
constexpr uint8_t DRAW_KIND_DEFERRED1 = 2;  // blended, into the first deferred list
constexpr uint8_t DRAW_KIND_DEFERRED2 = 3;  // blended, into the second deferred list

// One list of 32-bit colour or index items that the 3D content's draw code
// applies to a level's built geometry.
struct LightList {
    int32_t countA;
    int32_t countB;
    uint32_t* itemsA;  // owned
    uint32_t* itemsB;  // owned
    int32_t countC;
    int32_t valueC;
    uint32_t* itemsC;  // owned
};

// The light data of one object for one environment preset.
struct PresetLightData {
    float lightValue;
    uint8_t present;
    uint8_t spare[3];
    LightList* lists;  // owned: LIGHT_LISTS lists, or none

    // The stored form: present (u8), three bytes; when present, four lists,
    // each count B (i32) and its items, count A and its items, count C and,
    // when nonzero, value C and its items; last the light value (f32).
    // Four lists without an item are freed again (present 0). A count that
    // is negative or larger than the bytes left refuses the data: false,
    // nothing kept (present 0, no lists).
    static bool Read(PresetLightData* data, DataFile* s, int32_t version);
    // Frees the lists and clears present; true when there was something.
    static bool Free(PresetLightData* data);
};

// One vertex of built geometry.
struct LitMeshVertex {
    int32_t position[3];  // 16.16
    float normal[3];
    uint32_t litColour;
    uint32_t shadowedColour;
    float u, v;
};
static_assert(sizeof(LitMeshVertex) == 40);

struct LitMeshTriangle {
    int32_t vertex[3];
    uint32_t word;
};
static_assert(sizeof(LitMeshTriangle) == 16);

// A part: its vertices and triangles follow those of the parts before it in
// the two arrays; triangle indices count from the first vertex of the array.
struct LitMeshPart {
    uint32_t word;
    const TrackMaterial* material;
    int32_t vertexCount;
    int32_t triangleCount;
};

// The built geometry of one level. Made by the 3D content's producers with
// new, its three arrays with std::malloc; Free frees the arrays and the
// owner then deletes the record.
class LitMeshObject {
public:
    virtual int GetKind() { return 2; }
    // Frees the three arrays and zeroes their counts.
    virtual void Free();
    // Draws the parts that the pass takes: material kinds 0 and 1 in pass
    // 0; 2 and 4 in pass 1, and in pass 2 when flag is 0; 3 in every pass
    // but 1. A part of more than 5120 triangles is skipped.
    virtual void Draw(int pass, int flag);
    virtual ~LitMeshObject() = default;

    // Whether a part of the material kind is drawn in the pass.
    static bool PassTakesKind(int pass, int flag, int materialKind);

    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
    LitMeshVertex* vertices = nullptr;
    LitMeshTriangle* triangles = nullptr;
    int32_t partCount = 0;
    LitMeshPart* parts = nullptr;
    uint8_t spare[4] = {0, 0, 0, 0};
    FixVec centre = {0, 0, 0};  // handed over when the build ends
    int32_t radius = 0;
};

// One level of detail.
struct MeshLod {
    uint16_t worldMesh;        // index into the World's meshes; 0xFFFF = built geometry
    int16_t element;           // the world mesh's element (build number) holding the level
    int32_t greatestDistance;  // 16.16 metres: the level serves up to this scaled distance
    uint16_t subdivisions;     // used by the shape mesh
    uint8_t ownGeometry;
    uint8_t lampMask;      // bit i: element (element + 1 + i) is lamp i
    LitMeshObject* built;  // owned, or none

    static void Clear(MeshLod* lod);
};

class MeshObject : public WorldObject {
public:
    // All levels cleared, draw direct 1, the other bytes 0, and (unless the
    // loader is creating objects) cleared light data for every environment
    // preset of the World. Model fields and height range: the subclass's.
    MeshObject();

    void FreeData() override;
    void Draw(int32_t cx, int32_t cy, int32_t cz) override;
    void DrawPass2() override;
    bool IsMeshObject() override { return true; }

    // 14: 1 or 2 for a layout object by its model's kind, 3 without a
    // model; 0 for the shape mesh.
    virtual int GetSourceKind() = 0;
    // 15: mode 0 builds the level's geometry; 1 to 4 are the subclass's.
    virtual void BuildLod(int level, int mode) = 0;

    void FreeLods();
    void FreeLightData();
    bool FreePresetLight(int preset);
    // The light list of the World's current preset for the level, or none.
    LightList* GetLightList(int level);
    // Back to the unbuilt state; with recompute the bounds are computed
    // again. Result: whether any light data was freed.
    bool Rebuild(bool recompute);
    void EnsureLods();
    LitMeshObject* BuildUnlitLod0();
    uint8_t GetLampSet() const;
    void SetDrawKindsFromGeometry();
    // Merges a level's geometry into the world mesh being built (its index
    // in the World's meshes is meshIndex).
    void AddToWorldMesh(Mesh* builder, int meshIndex, int level);
    // The level that a draw at distance d (16.16, from the sphere's
    // surface) uses, with the level-of-detail scale; -1 when the object
    // lies beyond its last level.
    int ChooseLevel(int32_t d, float lodScale) const;
    void DrawLod(int32_t d, int pass);

    // Before a model's geometry is built, by the model index: models 48 to
    // 55 take the World's object colour (variant AND 7, 6 and 7 counted as
    // 0; colour 0 also sets *special and the model's first material marks);
    // models 4 to 13 the program's object colour (variant AND 3); models 172
    // to 179 have their option values applied when the World's flags have
    // bit 4 (*adjustable then tells whether a vertex effect ran); models from
    // 192 bind their tilde parts to variant AND 63.
    void ApplyModelVariant(Object3D* object, bool* special, bool* adjustable);
    // Switches the marks off (special) and undoes the options (adjustable).
    void EndModelVariant(Object3D* object, bool special, bool adjustable);

    uint8_t hidden = 0;
    uint8_t secondState = 0;
    uint8_t levelCount = 0;
    uint8_t distanceLevels = 0;
    uint8_t drawDirect = 1;
    uint8_t drawKind = 0;
    uint8_t sorted = 0;
    uint8_t chosenLevel = 0;
    int32_t modelIndex = MESH_NO_MODEL;  // 0..0xFFFE, MESH_NO_MODEL none
    uint8_t modelVariant = 0;
    uint8_t modelFlags = 0;
    uint16_t objectIndex = 0;
    uint8_t lampSet = 0;
    uint8_t reservedByte = 0;
    int32_t heightMin = 0, heightMax = 0;  // 16.16
    PresetLightData* lightData = nullptr;  // one per preset of the World, or none
    int32_t lightDataCount = 0;
    MeshLod levels[MESH_LODS];
    uint32_t extraDrawValue = 0;

private:
    void DrawLevelElement(const MeshLod& lod, int pass, bool withExtra);
};

// The draw kind of a material: 3 for environment and sky materials, else by
// its alpha kind: 0 opaque and 1 alpha test (drawn directly), 2 alpha blend
// and 4 the further blended kind (alpha parts). 0 for none.
enum MaterialDrawKind : int {
    MATERIAL_DRAW_OPAQUE = 0,
    MATERIAL_DRAW_ALPHA_TEST = 1,
    MATERIAL_DRAW_ALPHA_BLEND = 2,
    MATERIAL_DRAW_SORTED = 3,
    MATERIAL_DRAW_BLENDED = 4,
};
int TrackMaterialDrawKind(const TrackMaterial* material);

// What ApplyModelVariant does for a model index and variant.
struct ModelVariantPlan {
    enum Source { NoColour, WorldColour, ObjectColour } source;
    int colour;         // entry of the colour table chosen by source
    bool special;       // colour 0 of the World's colours: the first material's marks on
    bool applyOptions;  // adjustable model with stored options
    int tildeVariant;   // models from 192: the variant their tilde parts bind to
};
ModelVariantPlan PlanModelVariant(int modelIndex, int variant, uint32_t worldFlags);

// The program's four object colours (models 4 to 13).
extern Colour ProgramObjectColours[4];

// Applies (or, with undo, takes back) the option values of an adjustable
// layout model to its 3D object; true when a vertex effect ran.
bool ApplyLayoutOptions(Object3D* object, int modelIndex, int options, bool undo);

// Set by the world loader while it creates objects: mesh objects made then
// get no light data array (the loader allocates it).
extern bool LoaderCreatingObjects;
// The lamp sets of the World (lamp parts lit when no own set is given).
extern uint8_t WorldLampSets[2];

// ---- The world drawing's lists ---------------------------------------------------
// The world draw tree (objects with alpha or environment parts, drawn back
// to front) and the two deferred lists of blended objects.
void WorldDrawTreeAdd(WorldObject* object, int32_t distance, int32_t radius, const FixVec* centre);
void WorldDeferredListAdd(int list, WorldObject* object, int32_t distance);
// Appends to the World's frame draw list (DrawPass2 of this frame).
void WorldFrameDrawAdd(WorldObject* object);
