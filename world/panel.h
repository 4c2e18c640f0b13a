#pragma once
// Point-list panels (world object type 8): flat panels standing in a
// vertical plane through their position, made of points given as (height,
// lateral offset) in that plane and triangles over them, each seen from one
// side. Panels are drawn directly or merged into the world meshes, and they
// are the cross-section profiles between which the lofted shape meshes are
// built; for that a point also carries an angle, a slope and a tag. A linked
// panel takes its points from two other panels and spans the gap between.
//
// Also the vertex colour rule LitColour with which panels and the mesh
// producers colour their vertices from the world's light.
#include <cstdint>

#include "base/types.h"
#include "world/worldobject.h"

struct DataFile;
struct Mesh;
struct TrackMaterial;

// Panel flags.
constexpr uint8_t PANEL_LINKED = 1;       // points taken from two other panels
constexpr uint8_t PANEL_EXTRA_FLOAT = 2;  // the stored record holds one dropped float
constexpr uint8_t PANEL_TEXTURED = 8;
constexpr uint8_t PANEL_HAS_FRONT = 0x40;
constexpr uint8_t PANEL_HAS_BACK = 0x80;

constexpr uint8_t PANEL_SIDE_FRONT = 0x40;
constexpr uint8_t PANEL_SIDE_BACK = 0x80;

// Point tags: 1 snapped to the least lateral, 2 to the greatest; any nonzero
// tag makes a corner point and a candidate for the linked panels' selectors.
constexpr uint8_t POINT_TAG_LEAST = 1;
constexpr uint8_t POINT_TAG_GREATEST = 2;

// Drawing keeps one vertex slot per point in tables of this size.
constexpr int PANEL_DRAW_POINTS = 64;

// Direction of access: 1 as stored; any other value reversed (point i is
// stored point count - 1 - i, lateral and slope negated).
constexpr int PANEL_AS_STORED = 1;

struct PanelPoint {
    int32_t height;   // 16.16
    int32_t lateral;  // 16.16, along the panel's lateral direction
    float angle;      // radians: the direction in which a loft leaves the point
    float slope;      // height change per unit length of a loft here
    uint8_t tag;
    uint8_t spare[3];
    uint16_t u, v;  // texture values, 65535 = 1.0 (textured panels)
};
static_assert(sizeof(PanelPoint) == 24);

struct PanelTriangle {
    uint8_t point[3];
    uint8_t sides;  // PANEL_SIDE_*
};
static_assert(sizeof(PanelTriangle) == 4);

class PointListObject : public WorldObject {
public:
    PointListObject(int32_t x, int32_t y);

    void FreeData() override;
    void Draw(int32_t cx, int32_t cy, int32_t cz) override;
    void DrawPass2() override;
    // Flags, second flag byte, material (u16); with flags bit 1 a dropped
    // f32; heading (f32); point count, triangle count, selector 1, selector
    // 2 (u8 each); with flags bit 0 the two linked indices (u16 each); the
    // points (20 bytes each: height, lateral, slope, angle, tag, three
    // bytes); the triangles (4 bytes each). The same in every version.
    // A count whose records the stream does not hold, or a triangle naming
    // a point that does not exist, refuses the record (false).
    bool Read(DataFile* s, int32_t version) override;
    void GetPosition(FixVec* position, float* heading) override;
    void SetPosition(const FixVec* position, float heading) override;
    int GetType() override { return WOT_POINT_LIST; }
    // The greatest point height; 0 without points.
    int32_t GetTopHeight() override;
    void ComputeBounds() override;

    // Point fields by direction (PANEL_AS_STORED or reversed).
    int32_t GetPointHeight(int direction, int index) const;
    int32_t GetPointLateral(int direction, int index) const;
    float GetPointAngle(int direction, int index) const;
    float GetPointSlope(int direction, int index) const;
    uint8_t GetPointTag(int direction, int index) const;
    // The world position of a point; for a linked panel the index-th point
    // selected on its two linked panels (reversed: the index counted from
    // the last). The zero vector when there is none.
    // Reversed access names the points the other way round but does not move
    // them (the panel is turned by pi as its laterals are mirrored).
    void GetPointWorld(int direction, int index, FixVec* out) const;
    // Whether a linked panel's two indices name panels of the World's
    // object list other than itself (always true for a plain panel); the
    // loader refuses a file that breaks it as corrupt.
    bool LinksResolve() const;
    // Puts the triangles into the part of the panel's material of the
    // world mesh being built (its index in the World's meshes is meshIndex).
    void AddToWorldMesh(Mesh* builder, int meshIndex);

    uint8_t panelFlags = 0;
    uint8_t secondFlags = 0;
    uint16_t material = 0;
    float heading = 0.0f;  // radians; lateral direction (cos h, sin h)
    uint8_t pointCount = 0;
    uint8_t triangleCount = 0;
    uint8_t selector1 = 0, selector2 = 0;
    uint16_t linked1 = 0, linked2 = 0;
    PanelPoint* points = nullptr;        // owned (std::malloc)
    PanelTriangle* triangles = nullptr;  // owned, none without triangles
    int16_t worldMesh = -1;
    uint16_t element = 0;

private:
    int StoredIndex(int direction, int index) const;
    const PanelPoint* PointAt(int direction, int index) const;
    const TrackMaterial* Material() const;
};

// The linked panel that the World's object list holds at index, or none
// when the entry is not a panel.
PointListObject* PanelAt(int32_t index);

// The two colours of a vertex from the world's light.
struct LitColourResult {
    enum Kind { Flat, Single, Pair } kind;
    uint32_t lit;
    uint32_t shadowed;
};
// A material colour with the unlit flag gives Flat (the colour packed as
// both); a normal facing away from the sun gives Single (ambient only, the
// same colour twice); otherwise Pair (ambient plus sun, and ambient alone).
// Channels are shifted right by 8 + shift, at most 255, and packed by
// VertexColourPacker.
LitColourResult LitColour(const Vec3f& normal, Colour material, int shift);

// The program-wide light set that LitColour reads (set from the world's
// environment preset and the camera's light record).
struct VertexLightSet {
    int32_t ambientBase[3];  // per channel
    int32_t skyColour[3];    // per channel, scaled by the hemisphere term
    int32_t sunColour[3];    // per channel
    FixVec sunDirection;     // 16.16 unit vector, world frame
};
extern VertexLightSet WorldLightSet;
// The packer of LitColour's channels (MakeColour, 0xFFRRGGBB, by default).
extern uint32_t (*VertexColourPacker)(int r, int g, int b);

// The program's 2 x 3 texture orientation matrices, chosen by a material's
// orientation byte: (u, v) becomes (m[0] u + m[1] v + m[2], m[3] u + m[4] v
// + m[5]).
constexpr int TEXTURE_ORIENTATIONS = 8;
extern const float TextureOrientations[TEXTURE_ORIENTATIONS][6];
