#pragma once
// Lathe shapes: models kept as a profile of (radius, height) points and a
// list of edges between them, revolved about the vertical axis. A shape gives
// the drawable mesh of its model and of a placed object (revolved in as many
// segments as the level of detail asks) and the hull of a physics body
// (always six segments, at most 24 points and 42 triangles).
//
// Revolving a profile point (x, y) by the angle t gives the body-frame point
// (-x sin t, x cos t, y): angle 0 lies on +y and the revolution runs towards -x.
#include <cstdint>

#include "base/types.h"
#include "car/services.h"

class PhysicsObject;
struct DataFile;

// One edge of the profile, eight bytes as a shape face is kept. Only the
// solid flag and the two point indices mean anything to the shape; the other
// bytes go to the mesh producer unchanged.
struct LatheEdge {
    uint16_t material;
    uint8_t flags;  // bit 0: solid (takes part in the hull)
    uint8_t textureFlag;
    uint16_t textureValue;
    uint8_t a, b;  // profile point indices
};
static_assert(sizeof(LatheEdge) == 8);

constexpr uint8_t LATHE_EDGE_SOLID = 1;
constexpr int LATHE_NAME_BYTES = 16;
constexpr uint8_t LATHE_DEFAULT_SHAPE_BYTE = 5;
constexpr int LATHE_HULL_SEGMENTS = 6;
constexpr int LATHE_HULL_MAX_POINTS = 24;
constexpr int LATHE_HULL_MAX_TRIANGLES = 42;
constexpr int LATHE_HULL_PROFILE_POINTS = 64;  // only points below this index can be in a hull

// The hull build's results.
constexpr const char* kLatheHullOk = ": OK";
constexpr const char* kLatheUnusableSurface = ": No Physics - Unusable surface found";
constexpr const char* kLatheTooManyTriangles = ": No physics - More than 42 triangles";
constexpr const char* kLatheNoTriangles = ": No physics - No triangles";
constexpr const char* kLatheTooManyPoints = ": No physics - More than 24 points";
constexpr const char* kLatheProfileTooLong = ": No physics - Profile point beyond the first 64";
constexpr const char* kLatheOutOfMemory = ": No physics - Out of memory";

// Level-of-detail records handed to the mesh builds hold the segment count
// of the revolution as a 16-bit value at byte 8 and a byte for the mesh
// producer at byte 10.
constexpr int LATHE_LEVEL_SEGMENTS_OFFSET = 8;
constexpr int LATHE_LEVEL_BYTE_OFFSET = 10;

class LatheShape : public PointList2D {
public:
    LatheShape();
    ~LatheShape() override;

    // No points, no edges, shape byte 5, empty name (nothing is freed).
    void Clear();
    // Frees the edges, then the points.
    void Free() override;
    // Stored form: name (16 bytes); shape byte; three dropped bytes; a
    // dropped i32; the profile (i32 count, then x, y floats); edge count
    // (u8); three dropped bytes; the edges, each: u16 material, flags,
    // texture flag, u16 texture value, point a, point b, and when a equals b
    // two i32 that replace them. A count the stream cannot hold, a negative
    // count or an edge naming a point the profile does not have refuses the
    // record (false, the reason in LatheShapeReadError) and leaves the shape
    // as it was; on success the old content is freed and replaced.
    bool Read(DataFile* file, int32_t version);

    // Two unit normals (16.16) per edge at the angle with sine s and cosine
    // c, turned by the placement matrix m.
    void EdgeNormals(FixVec* out, const FixMat* m, float s, float c) const;

    // Revolves the profile into a mesh through the producer: the placement,
    // the level record (segments, producer byte), the material (light list),
    // the level slot the mesh ends in, the colour argument, the flags byte
    // (bit 3 to the producer's start, bit 4 to its end). False when nothing
    // was built.
    bool BuildMesh(const FixTransform* placement, MeshProducer* producer, const void* levelRecord,
                   const float* material, LevelMesh* end, int32_t colour, uint8_t flags) const;
    // The same into the program's mesh builder with a uniform scale; the
    // result is appended to output.
    bool BuildModelMesh(LevelMesh* output, const void* levelRecord, float scale) const;

    // Replaces the body's contact points and hull faces by the solid edges
    // revolved in six segments. Result kLatheHullOk or one of the refusal
    // texts above, the body then unchanged.
    const char* BuildHull(PhysicsObject* body, float scale) const;

    uint8_t edgeCount;
    uint8_t shapeByte;
    uint8_t spare[2];
    LatheEdge* edges;  // owned
    char name[LATHE_NAME_BYTES];

private:
    bool Revolve(const FixTransform* placement, MeshProducer* target, bool wantsNormals,
                 const float values[2], const void* levelRecord, int32_t colour, int mode) const;
};

// The reason the last LatheShape::Read refused its input (a constant text).
extern const char* LatheShapeReadError;
