#pragma once
// Lofted shape meshes (world object type 9): the track's own modelled
// surfaces. A shape is a loft between two cross-section profiles (panels of
// type 8 elsewhere in the world's object list): chosen points of the start
// profile are joined to chosen points of the end profile by cubic curves
// (segments), and faces span the strips between pairs of segments. The shape
// builds drawable geometry at up to three subdivision levels and offers its
// solid faces to the physics, the wheels and the ground queries through a
// broad point query and two ray casts, which can add a surface relief from
// the hit face's material.
//
// Loft coordinates: t runs from 0 at the start profile to 1 at the end
// profile; a point of the loft at t and lateral fraction f is
//   R(t) + W(t) f,  R(t) = start corner + t (end corner - start corner),
//                   W(t) = start width + t (end width - start width),
// the reference edge R being the loft's shorter side.
#include <cstdint>

#include "base/types.h"
#include "world/fixcubic.h"
#include "world/meshobject.h"

struct DataFile;
struct ShapeBuild;
class PointListObject;

// Group flags.
constexpr uint16_t SHAPE_SOLID = 1u << 0;
constexpr uint16_t SHAPE_COPY_START = 1u << 1;   // the end profile becomes a copy of the start
constexpr uint16_t SHAPE_BUILD_START = 1u << 3;  // handed to the start of the geometry build
constexpr uint16_t SHAPE_BUILD_END = 1u << 4;    // handed to its end
constexpr uint16_t SHAPE_BLENDED_ALPHA = 1u << 5;
constexpr uint16_t SHAPE_HAS_SOLID = 1u << 6;      // computed
constexpr uint16_t SHAPE_SOLID_OUTSIDE = 1u << 7;  // computed

// Segment kinds and flags.
constexpr uint8_t SEGMENT_CURVED = 0;
constexpr uint8_t SEGMENT_STRAIGHT = 1;  // faces meeting here share one smoothed normal
constexpr uint8_t SEGMENT_CORNER = 2;
constexpr uint8_t SEGMENT_ENDS_COINCIDE = 1u << 4;
constexpr uint8_t SEGMENT_INSIDE = 1u << 5;
constexpr uint8_t SEGMENT_BORDERS_SOLID = 1u << 6;

// Face flags.
constexpr uint8_t FACE_SOLID = 1u << 0;
constexpr uint8_t FACE_SOLID_INSIDE = 1u << 6;

// Model placement bytes.
constexpr int PLACE_REPEAT = 0;
constexpr int PLACE_SECOND_SEGMENT = 1;
constexpr int PLACE_FLAGS = 2;
constexpr int PLACE_FIRST_SEGMENT = 3;
// Placement flags (byte PLACE_FLAGS).
constexpr uint8_t PLACE_TILT_AXIS = 3;          // 0 pitch, 1 roll negated, 2 pitch negated, 3 roll
constexpr uint8_t PLACE_AT_START = 1u << 2;     // a copy at the loft's start
constexpr uint8_t PLACE_AT_END = 1u << 3;       // a copy at its end
constexpr uint8_t PLACE_TILT = 1u << 4;         // tilts with the slope
constexpr uint8_t PLACE_FACE_ACROSS = 1u << 5;  // faces towards the second placement segment

// The modes of ShapeMeshObject::BuildLod (the mesh objects' integer mode).
enum ShapeLodMode : int {
    // Drawable geometry of a level through the mesh producer of the mode;
    // after level 0 of the first, the draw kinds are set.
    SHAPE_LOD_GEOMETRY = 0,
    SHAPE_LOD_GEOMETRY_PRODUCER1 = 1,
    SHAPE_LOD_GEOMETRY_PRODUCER2 = 2,
    SHAPE_LOD_BOUNDS = 3,  // bounds and height range from level 0's sections
    SHAPE_LOD_RADIUS = 4,  // radius about the centre from level 0's sections
};

constexpr float SEGMENT_ANGLE_LIMIT = 1.4451327f;  // 82.8 degrees

struct ShapeSegment {
    uint8_t kind;
    uint8_t flags;
    uint8_t startPoint;  // index on the start profile (by the start direction)
    uint8_t endPoint;    // index on the end profile (by the end direction)
    FixCubic lateral;    // fraction of the width from the reference edge
    FixCubic height;     // z
    float startSlopeAdjust, endSlopeAdjust;
    float startAngleAdjust, endAngleAdjust;
};

struct ShapeFace {
    uint16_t material;  // index into the World's materials
    uint8_t flags;
    uint8_t textureFlag;    // nonzero: the face gets a texture length
    uint16_t textureValue;  // handed to the mesh producer
    uint8_t firstSegment;
    uint8_t secondSegment;
    float textureLength;  // computed by the build (metres)
};

// The caller's surface relief state, passed to the ray casts by reference.
// The ray casts' reliefWord, reliefBlend and reliefHeight arguments are its
// three fields.
struct SurfaceRelief {
    // The last hit material's four relief bytes (kind, amplitude, scale
    // shift, a fourth byte) as one word: only compared, so that a wheel
    // rolling onto another relief blends over to it instead of jumping.
    uint32_t word;
    int32_t blend;   // 16.16
    int32_t height;  // 16.16
};

// The program-wide collider mask: a shape is a static collider when its
// group flags hold every bit of it (0x41 from the entry screen on; 1 after
// a replay of a physics version below 15 was opened).
extern uint32_t ColliderMask;
// The first physics version whose shapes need the computed has-solid-faces
// bit as well to collide.
constexpr int32_t COLLIDER_MASK_PHYSICS_VERSION = 15;
constexpr uint32_t COLLIDER_MASK_CURRENT = SHAPE_SOLID | SHAPE_HAS_SOLID;
constexpr uint32_t COLLIDER_MASK_OLD = SHAPE_SOLID;
// The mask of a physics version; true when it changed (a world already set
// up for a configuration must set it up again to take it).
bool SetColliderMaskForPhysicsVersion(int32_t physicsVersion);

// The ray cast's pre-selection of faces by their lateral range (on); off,
// every solid face is tested, which the tests and the benchmark compare
// against.
extern bool ShapeLateralPreselection;

class ShapeMeshObject : public MeshObject {
public:
    ShapeMeshObject();

    void FreeData() override;
    int QueryPoint(int32_t x, int32_t y, int32_t margin) override;
    int RayCastLegacy(const FixVec* end, const FixVec* ray, RayHit* hit, uint32_t* reliefWord,
                      int32_t* reliefBlend, int32_t* reliefHeight) override;
    int RayCast(const FixVec* end, const FixVec* ray, RayHit* hit, uint32_t* reliefWord, int32_t* reliefBlend,
                int32_t* reliefHeight) override;
    // Version 251 and later, and the older form. A segment or face count
    // that the stream does not hold, a face naming a segment that does not
    // exist, or a material beyond the World's table refuses the record.
    bool Read(DataFile* s, int32_t version) override;
    void GetPosition(FixVec* position, float* heading) override;
    void SetPosition(const FixVec* position, float heading) override;
    int GetType() override { return WOT_SHAPE_MESH; }
    void ComputeBounds() override;
    bool IsStaticCollider() override;
    int GetSourceKind() override { return 0; }
    // The mode is a ShapeLodMode.
    void BuildLod(int level, int mode) override;

    void SetDrawKinds();
    bool HasPickableFace();
    int PickRayCast(const FixVec* end, const FixVec* ray, RayHit* hit);
    // The profiles named by the two indices, when they are panels of the
    // World's object list; none otherwise. False when either index names no
    // panel or a segment names a point its profile does not have (the loader
    // then refuses the file as corrupt).
    bool ResolveProfiles();
    // Flags the solid faces whose segments both lie inside the band.
    void FlagSolidFaces();
    // Copies of the decoration model along the first placement segment's
    // points of the n + 1 sections of level 0 (across: the second
    // segment's), handed to the mesh producer until it refuses one.
    void PlaceDecoration(ShapeBuild* build, int n, const FixVec* along, const FixVec* across);

    // A segment's point relative to origin and its derivative along the
    // loft at t, in 16.16 units (float), as the sections and the ray casts
    // use them.
    void SegmentAt(int segment, float t, const FixVec& origin, Vec3f* point, Vec3f* derivative) const;
    // What SegmentAt works out of the loft alone at t, the same for every
    // segment: the reference edge's direction and point relative to the
    // origin, the width vector and its change.
    struct LoftFrame {
        Vec3f dr, r, w, dw;
        float originZ;
    };
    LoftFrame LoftFrameAt(float t, const FixVec& origin) const;
    void SegmentAt(int segment, float t, const LoftFrame& frame, Vec3f* point, Vec3f* derivative) const;
    // The loft position t of a ground point, or false when the end lines
    // give none.
    bool LoftPosition(int32_t px, int32_t py, float* t) const;

    uint16_t groupFlags = 0;
    uint8_t startDirection = 1;
    uint8_t endDirection = 1;
    uint16_t startProfileIndex = 0, endProfileIndex = 0;
    uint8_t placement[4] = {0, 0, 0, 0};
    uint8_t checkpointNumber = 0;
    // Read with the checkpoint number and kept with the record; nothing in
    // the program reads it.
    uint8_t checkpointByte2 = 0;
    uint8_t segmentCount = 0;
    uint8_t faceCount = 0;
    uint32_t checkpointMask = 0xFFFFFFFFu;
    ShapeSegment* segments = nullptr;  // owned (std::malloc)
    ShapeFace* faces = nullptr;        // owned
    float stepLength = 1.0f;           // metres
    float buildValue = 0.0f;           // stored with the record, unused by the build
    PointListObject* startProfile = nullptr;
    PointListObject* endProfile = nullptr;
    FixVec startCorner = {0, 0, 0}, endCorner = {0, 0, 0};
    FixVec startSide = {0, 0, 0}, endSide = {0, 0, 0};
    FixVec startWidth = {0, 0, 0}, endWidth = {0, 0, 0};
    int32_t length = 0;  // 16.16

private:
    bool ReadSegments(DataFile* s, int32_t version, int count);
    bool ReadFaces(DataFile* s, int32_t version, int count);
    void SegmentWorldPoints(int segment, FixVec* start, FixVec* end) const;
    void FaceNormals(float t, const Vec3f* points, const Vec3f* derivatives, Vec3f (*normals)[2]) const;
    void ApplyRelief(const TrackMaterial* material, float t, const FixVec* end, uint32_t* reliefWord,
                     int32_t* reliefBlend, int32_t* reliefHeight) const;
    const TrackMaterial* FaceMaterial(const ShapeFace& face) const;
    void StoreHit(const FixVec* end, const FixVec* ray, RayHit* hit, int32_t parameter, const Vec3f& normal,
                  const ShapeFace& face) const;
};

// The side test of 16.16 values: ((P.y - A.y) d.x - (P.x - A.x) d.y) / 65536.
int64_t ShapeSideTest(int32_t px, int32_t py, const FixVec& a, const FixVec& d);

// The relief value (16.16) that a material adds at loft position t (16.16)
// and end point (x, y) of a shape of the given length.
int32_t SurfaceReliefValue(const TrackMaterial* material, int32_t t, int32_t x, int32_t y, int32_t length);
