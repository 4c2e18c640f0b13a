#pragma once
// What the car code uses of the scene subsystem (3D content): the list of 2D
// points and the counted record list of the 3D object reader, both read from
// data streams. Declared here, defined by the scene code.
#include <cstdint>

#include "base/types.h"

struct DataFile;

// One member record of a counted list, kept as the 48 bytes it was read from.
struct CountedListRecord {
    uint8_t bytes[48];
};
static_assert(sizeof(CountedListRecord) == 48);

// A count and that many records. Stored form: two bytes that are dropped, a
// signed 16-bit count, then the records.
struct CountedList {
    int32_t count = 0;
    CountedListRecord* records = nullptr;

    // Count 0 and no records (what was held is not freed).
    void Clear();
    // Frees the records and clears the header.
    void Free();
    // Reads the stored form. A negative count, or one that the bytes left in
    // the stream cannot hold, is refused (result false) and the list is left
    // as it was; on success the old records are freed and replaced.
    bool Read(DataFile* file, int32_t version);
};

// A count and that many (x, y) float points. Stored form: a signed 32-bit
// count, then the pairs. Derived lists release their own data by overriding
// Free.
class PointList2D {
public:
    PointList2D();
    virtual ~PointList2D();
    PointList2D(const PointList2D&) = delete;
    PointList2D& operator=(const PointList2D&) = delete;

    // Count 0 and no points (what was held is not freed).
    void Clear();
    // Frees the points and clears the list.
    virtual void Free();
    // Reads the stored form. A negative count, or one that the bytes left in
    // the stream cannot hold, is refused (result false) and the list is left
    // as it was; on success the old points are freed and replaced.
    bool Read(DataFile* file, int32_t version);

    int32_t count;
    Vec2f* points;
};
