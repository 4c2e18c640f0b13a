// The 2D point list and the counted record list of the 3D content, as the
// lower subsystems use them (declared in car/services.h).
#include <cstring>
#include <new>

#include "base/datafile.h"
#include "car/services.h"

void CountedList::Clear() {
    count = 0;
    records = nullptr;
}

void CountedList::Free() {
    delete[] records;
    Clear();
}

bool CountedList::Read(DataFile* file, int32_t version) {
    if (!file->Holds(4, 1)) return false;
    file->ReadByte();
    file->ReadByte();
    int32_t n = file->ReadShort();
    if (n < 0 || !file->Holds(n, sizeof(CountedListRecord))) return false;
    CountedListRecord* read = nullptr;
    if (n > 0) {
        read = new (std::nothrow) CountedListRecord[n]();
        if (!read) return false;
        if (!file->ReadBlock(read, static_cast<uint32_t>(n * sizeof(CountedListRecord)))) {
            delete[] read;
            return false;
        }
    }
    delete[] records;
    count = n;
    records = read;
    return true;
}

PointList2D::PointList2D() : count(0), points(nullptr) {}

PointList2D::~PointList2D() { delete[] points; }

void PointList2D::Clear() {
    count = 0;
    points = nullptr;
}

void PointList2D::Free() {
    delete[] points;
    Clear();
}

bool PointList2D::Read(DataFile* file, int32_t version) {
    if (!file->Holds(4, 1)) return false;
    int32_t n = file->ReadInt();
    if (n < 0 || !file->Holds(n, 8)) return false;
    Vec2f* read = nullptr;
    if (n > 0) {
        read = new (std::nothrow) Vec2f[n];
        if (!read) return false;
        for (int32_t i = 0; i < n; i++) {
            read[i].x = file->ReadFloat();
            read[i].y = file->ReadFloat();
        }
    }
    delete[] points;
    count = n;
    points = read;
    return true;
}
