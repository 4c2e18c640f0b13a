#pragma once
// World objects: everything a world file stores as an object (placed models,
// shape meshes, panels, zones, cameras, cloths, crowds and the rest) is a
// WorldObject, an abstract class with one table of 14 virtual operations of
// which every object type is a subclass. One factory, CreateWorldObject,
// reads an object's stored header, makes the object of the stored type
// (4 to 15) and lets it read its own record.
//
// The World owns its objects: to destroy one it calls FreeData and then
// deletes the record. Types whose classes live in other modules are made by
// the creation functions declared at the end of this header.
#include <cstdint>

#include "base/arrays.h"
#include "base/types.h"

struct DataFile;
struct RayHit;

// Object type codes (the stored type byte).
enum WorldObjectType : int {
    WOT_LAYOUT = 4,        // LayoutObject, a placed object model (a mesh object)
    WOT_MODEL = 5,         // ModelObject
    WOT_HUMAN_FIGURE = 6,  // HumanFigureObject
    WOT_SPEED_ZONE = 7,    // SpeedZoneObject
    WOT_POINT_LIST = 8,    // PointListObject (panels)
    WOT_SHAPE_MESH = 9,    // ShapeMeshObject (lofted shape, a mesh object)
    WOT_CAMERA = 10,       // TrackCameraObject, a track-side camera point
    WOT_WIND_MESH = 11,    // WindMeshObject
    WOT_NONE_12 = 12,      // no class: never made
    WOT_CROWD = 13,        // CrowdObject
    WOT_CHAIN = 14,        // ChainObject (cloth)
    WOT_CURVE = 15,        // CurveObject (start grid)
};

// flags: bits 0-1 the open-variant mode, bit 2 bounds set; bits 3-7 zero.
constexpr uint8_t WOF_OPEN_MODE_MASK = 3;
constexpr uint8_t WOF_OPEN_BY_MASK = 0;     // by the configuration mask
constexpr uint8_t WOF_OPEN_NEVER = 1;       // never in the open variants
constexpr uint8_t WOF_OPEN_ALWAYS = 2;      // always in the open variants
constexpr uint8_t WOF_OPEN_AS_CURRENT = 3;  // as in the current configuration
constexpr uint8_t WOF_BOUNDS_SET = 4;

// Bits 0 and 16 of a configuration mask stand for the open variants "X"
// and "Y".
constexpr uint32_t CONFIG_MASK_OPEN_BITS = 0x10001u;

// One cell-radius unit (a hundredth of a metre) in 16.16.
constexpr int32_t CELL_RADIUS_UNIT = 655;

class WorldObject {
public:
    // Flags, cell radius and reserved bytes 0, configuration mask -1 (present
    // everywhere); position, sphere and bounds are the subclass's.
    WorldObject();
    // The same, placed at (px, py): the sphere centre (height 0) and the
    // bounds start at that point with radius 0, until the object's bounds
    // are computed.
    WorldObject(int32_t px, int32_t py);
    // Shrinks the sphere (height 0, radius 0) and the bounds to the
    // object's position.
    void BoundAtPosition();

    // The virtual operations, in slot order.

    // 0: frees what the object owns (lists, meshes, shape data), never the
    // record itself.
    virtual void FreeData();
    // 1: draws the object; (cx, cy, cz) is its bounding-sphere centre
    // relative to the camera (16.16).
    virtual void Draw(int32_t cx, int32_t cy, int32_t cz);
    // 2: the second pass of objects that entered themselves into the world's
    // frame draw list during Draw.
    virtual void DrawPass2();
    // 3: nonzero when a body at (x, y) with that margin (16.16) may touch the
    // object; the broad test before the ray casts.
    virtual int QueryPoint(int32_t x, int32_t y, int32_t margin);
    // 4: the ray cast of the physics versions below 15.
    virtual int RayCastLegacy(const FixVec* end, const FixVec* ray, RayHit* hit, uint32_t* reliefWord,
                              int32_t* reliefBlend, int32_t* reliefHeight);
    // 5: tests the segment from end - ray to end; nonzero after a hit, which
    // is written into hit. The three relief arguments are the caller's
    // surface relief state, all null when no relief is wanted.
    virtual int RayCast(const FixVec* end, const FixVec* ray, RayHit* hit, uint32_t* reliefWord,
                        int32_t* reliefBlend, int32_t* reliefHeight);
    // 6: reads the type's record behind the header. False when the record
    // holds a count or index that its table or the stream cannot hold (the
    // object keeps nothing it would have to free beyond what FreeData frees).
    virtual bool Read(DataFile* s, int32_t version) = 0;
    // 7: (x, y, 0) and the heading (radians; 0 for types without one).
    virtual void GetPosition(FixVec* position, float* heading) = 0;
    // 8: stores the position (z ignored) and, for types with one, the heading.
    virtual void SetPosition(const FixVec* position, float heading) = 0;
    // 9: the type code, 4 to 15.
    virtual int GetType() = 0;
    // 10: the top of the object as a post (16.16).
    virtual int32_t GetTopHeight();
    // 11: true for every mesh object (types 4 and 9).
    virtual bool IsMeshObject();
    // 12: recomputes sphere and bounds from position and shape and sets
    // WOF_BOUNDS_SET.
    virtual void ComputeBounds() = 0;
    // 13: true for shape mesh objects whose group flags hold the program-wide
    // collider mask.
    virtual bool IsStaticCollider();

    virtual ~WorldObject() = default;

    // By the open-variant mode: never gives true, always false; the other two
    // give true when the mask, bits 0 and 16 left aside, lacks some other bit
    // (the object is missing from some configuration).
    bool HiddenInOpenVariant() const;

    // The shared slot 7 and 8 implementations.
    void GetPositionOnly(FixVec* position, float* heading) const;  // (x, y, 0), heading 0
    void SetPositionOnly(const FixVec* position);                  // x and y

    int32_t x, y;                       // reference point on the ground plane, 16.16
    int32_t centreX, centreY, centreZ;  // bounding sphere, 16.16
    int32_t radius;                     // 16.16; 0 for a point object
    uint8_t flags;                      // WOF_*
    uint8_t cellRadius;                 // post radius in hundredths of a metre; 0 = no post
    uint8_t reserved[2];
    uint32_t configMask;                                 // bit c: configuration c normal; c + 16: reversed
    int32_t boundXMin, boundXMax, boundYMin, boundYMax;  // footprint, 16.16
};

// The header that precedes every stored object, as the factory read it.
struct WorldObjectHeader {
    int32_t type;
    uint8_t flags;  // as kept by the object (AND 7 or AND 4)
    uint8_t cellRadius;
    uint32_t configMask;
    int32_t x, y;  // absent (0) for type 9
};

// Reads the stored header of a world file of the given version:
//   version 251 and later: type, flags, cell radius, a dropped byte; with
//     flags bit 7 an i32 mask follows (kept OR 0x10001), else the mask is -1;
//     the flags kept are flags AND 7;
//   older: type, flags, an i16 mask word; the mask starts as 0x10001, flags
//     bit 0 ORs the word in, bit 1 ORs the word shifted left by 16; with
//     flags bit 7 the cell radius and three dropped bytes follow; the flags
//     kept are flags AND 4.
// Then, for every type but 9, the position x, y (i32 each, 16.16).
void ReadWorldObjectHeader(DataFile* s, int32_t version, WorldObjectHeader* header);

// Reads one object from a stream positioned at an object header. None for a
// type outside 4..15, type 12, a type this program cannot read, a record
// that cannot be allocated, or a record that its reader refuses; *error (when
// given) then names the reason, and nothing further should be read.
WorldObject* CreateWorldObject(DataFile* s, int32_t version, const char** error = nullptr);

// Destroys an object the way the World does: FreeData, then the record.
void DestroyWorldObject(WorldObject* object);

// The type-10 object: a camera point from which the world-camera view films
// the viewed car.
constexpr uint32_t CAMERA_FIXED_AIM = 1;
constexpr uint32_t CAMERA_FIXED_ZOOM = 2;
constexpr uint32_t CAMERA_ZOOM_BY_DISTANCE = 4;
constexpr float CAMERA_ZOOM_MIN = 0.05f;
constexpr float CAMERA_ZOOM_MAX = 4.0f;

class TrackCameraObject : public WorldObject {
public:
    TrackCameraObject(int32_t x, int32_t y);

    void FreeData() override;  // frees the camera list
    // Camera flags (i32), height, heading, pitch, zoom (clamped to
    // 0.05..4.0); with flags bit 2 also far distance, near zoom (clamped)
    // and near distance. The record is the same in every version.
    bool Read(DataFile* s, int32_t version) override;
    void GetPosition(FixVec* position, float* heading) override;
    void SetPosition(const FixVec* position, float heading) override;
    int GetType() override { return WOT_CAMERA; }
    // The point (x, x, y, y), radius 0.
    void ComputeBounds() override;

    uint32_t cameraFlags = 0;
    float height = 0.0f;   // metres
    float heading = 0.0f;  // radians
    float pitch = 0.0f;    // radians
    float zoom = 1.0f;     // width factor at and beyond the far distance
    float farDistance = 100.0f;
    float nearZoom = 1.0f;  // at and within the near distance
    float nearDistance = 10.0f;
    IntArray cameraList;  // filled by the loader after all objects
};

// ---- Creation functions of the types defined in other modules ----------------
// Each makes the object of its type at the stored position with the type's
// defaults; the factory then stores the header and calls Read. None when the
// type cannot be made.
WorldObject* CreateLayoutObject(int32_t x, int32_t y);     // type 4
WorldObject* CreatePointListObject(int32_t x, int32_t y);  // type 8
WorldObject* CreateShapeMeshObject();                      // type 9 (no stored position)
WorldObject* CreateCurveObject(int32_t x, int32_t y);      // type 15
