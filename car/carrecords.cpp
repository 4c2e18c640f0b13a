#include "car/carrecords.h"

#include <cmath>
#include <new>
#include <utility>

#include "base/datafile.h"

void MassElement::Set(float m, const Vec3f& c, const Vec3f& h, uint32_t col) {
    mass = m;
    centre = c;
    halfExtents = h;
    colour = col;
}

bool CarPointRecord::Read(DataFile* file) {
    if (!file->Holds(1, STORED_SIZE)) return false;
    position.x = file->ReadInt();
    position.y = file->ReadInt();
    position.z = file->ReadInt();
    thickness = file->ReadFloat();
    flags = static_cast<uint16_t>(file->ReadShort());
    kind = static_cast<uint8_t>(file->ReadByte());
    spare = static_cast<uint8_t>(file->ReadByte());
    return true;
}

bool CarLinkRecord::Read(DataFile* file) {
    if (!file->Holds(1, STORED_SIZE)) return false;
    node[0] = static_cast<int16_t>(file->ReadShort());
    node[1] = static_cast<int16_t>(file->ReadShort());
    float value = file->ReadFloat();
    flags = static_cast<uint32_t>(file->ReadInt());
    massPerMetre = 0.0f;
    thickness = 0.0f;
    beamMass = 0.0f;
    if (flags & FLAG_THICKNESS_GIVEN) {
        thickness = value;
    } else if (std::isnan(value) || value < MIN_MASS_PER_METRE) {
        massPerMetre = MIN_MASS_PER_METRE;
    } else {
        massPerMetre = value > MAX_MASS_PER_METRE ? MAX_MASS_PER_METRE : value;
    }
    return true;
}

PointRecordList::PointRecordList() : recordCount(0), spare{0, 0, 0}, records(nullptr) { members.Clear(); }

PointRecordList::~PointRecordList() {
    delete[] records;
    members.Free();
}

void PointRecordList::Release() {
    delete[] records;
    records = nullptr;
    recordCount = 0;
    spare[0] = spare[1] = spare[2] = 0;
    members.Free();
    PointList2D::Free();
}

void PointRecordList::Free() { Release(); }

namespace {

int32_t RemapOldIndex(int32_t v) {
    switch (v) {
        case 0: return 2;
        case 1: return 3;
        case 2: return 0;
        case 3: return 1;
        default: return v;
    }
}

}  // namespace

bool PointRecordList::Load(DataFile* file, int32_t version) {
    // Read into a list of its own, so that a refusal leaves this one alone.
    PointRecordList read;
    if (!read.PointList2D::Read(file, version)) return false;
    if (!read.members.Read(file, version)) return false;
    if (!file->Holds(4, 1)) return false;
    read.recordCount = static_cast<uint8_t>(file->ReadByte());
    for (uint8_t& b : read.spare) b = static_cast<uint8_t>(file->ReadByte());
    int n = read.recordCount;
    if (!file->Holds(n, 4 * 2)) return false;
    if (n > 0) {
        read.records = new (std::nothrow) PointRecord[n];
        if (!read.records) return false;
        for (int i = 0; i < n; i++)
            for (int32_t& v : read.records[i].value) v = file->ReadShort();
    }

    if (version < SWAPPED_PAIRS_BEFORE_VERSION && read.count >= 4 && read.points[0].y == 0.0f) {
        std::swap(read.points[0], read.points[2]);
        std::swap(read.points[1], read.points[3]);
        for (int i = 0; i < n; i++) {
            read.records[i].value[0] = RemapOldIndex(read.records[i].value[0]);
            read.records[i].value[1] = RemapOldIndex(read.records[i].value[1]);
        }
    }

    // Take over what was read; the old contents go with the temporary.
    std::swap(count, read.count);
    std::swap(points, read.points);
    std::swap(members, read.members);
    std::swap(recordCount, read.recordCount);
    std::swap(spare, read.spare);
    std::swap(records, read.records);
    return true;
}
