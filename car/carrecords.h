#pragma once
// The small records that car creation reads from a car's data stream or
// builds from it: the mass elements of the mass model, the nodes and beams of
// the chassis frame, and the point record list that a car keeps.
#include <cstdint>

#include "base/types.h"
#include "car/services.h"

struct DataFile;

// One part of the car as the mass model sees it: a box of uniform mass.
struct MassElement {
    float mass;         // kg
    Vec3f centre;       // m
    Vec3f halfExtents;  // m
    uint32_t colour;    // used when the model is drawn

    void Set(float mass, const Vec3f& centre, const Vec3f& halfExtents, uint32_t colour);
};
static_assert(sizeof(MassElement) == 32);

// A node of the chassis frame. Stored form (20 bytes): x, y, z as 32-bit
// 16.16 values, the thickness (float), the flags (16-bit), the kind and a
// spare byte.
struct CarPointRecord {
    FixVec position;
    float thickness;
    uint16_t flags;  // bit 0: a flagged beam touches the node
    uint8_t kind;    // 1, 2, 3: axle mounting points
    uint8_t spare;

    static constexpr int STORED_SIZE = 20;
    // Reads one node. A stream with fewer than 20 bytes left is refused
    // (result false) and the node is left as it was.
    bool Read(DataFile* file);
};
static_assert(sizeof(CarPointRecord) == 20);

// A beam of the chassis frame between two nodes. An index 0 or above selects
// a node, -1 to -6 one of six fixed points of the car. Stored form (12
// bytes): the two indices (16-bit), one float and the flags (32-bit). The
// float is the thickness when flags bit 1 is set; otherwise it is the mass
// per metre, clamped to 0.5..40 (a value that is not a number gives 0.5).
struct CarLinkRecord {
    int16_t node[2];
    float massPerMetre;
    float thickness;
    float beamMass;  // filled by the mass model
    uint32_t flags;  // bit 0 marks the beam's nodes; bit 1: the stored float is the thickness

    static constexpr int STORED_SIZE = 12;
    static constexpr uint32_t FLAG_THICKNESS_GIVEN = 0x2;
    static constexpr float MIN_MASS_PER_METRE = 0.5f;
    static constexpr float MAX_MASS_PER_METRE = 40.0f;
    // Reads one beam; the three floats start at 0. A stream with fewer than
    // 12 bytes left is refused (result false) and the beam is left as it was.
    bool Read(DataFile* file);
};
static_assert(sizeof(CarLinkRecord) == 20);

// One record of a point record list: four signed 16-bit values (stored in
// the stream as 16-bit, kept as 32-bit). The first two are indices of points
// of the list.
struct PointRecord {
    int32_t value[4];
};

// The car's point list: the points, the member list of the object reader, a
// record count and that many point records. Stored form: the point list
// (count, pairs), the member list, four bytes (the first is the record
// count), then the records.
class PointRecordList : public PointList2D {
public:
    PointRecordList();
    ~PointRecordList() override;

    // Streams older than this version hold their first two point pairs the
    // other way round (see Load).
    static constexpr int32_t SWAPPED_PAIRS_BEFORE_VERSION = 252;

    // Reads the stored form of the given stream version. Anything refused
    // (a negative or lying count, a stream cut short) gives false and leaves
    // the list as it was. A stream older than version 252 whose list holds at
    // least four points and whose point 0 has y = 0 is converted: points 0, 1
    // are exchanged with points 2, 3, and in every record the first two
    // values 0, 1, 2, 3 become 2, 3, 0, 1.
    bool Load(DataFile* file, int32_t version);
    // Frees the records and both lists.
    void Release();
    // The release operation of the point list: releases everything.
    void Free() override;

    CountedList members;
    uint8_t recordCount;
    uint8_t spare[3];
    PointRecord* records;
};
