// Reading and writing of the maths records through the binary file stream.
// The stream reads a short file as zeros, so these have no failure of
// their own beyond the block reader's result.
#include <bit>

#include "base/datafile.h"
#include "base/fixmath.h"
#include "base/floatmath.h"

void FixVec::Read(FixVec* v, DataFile* file) {
    v->x = file->ReadInt();
    v->y = file->ReadInt();
    v->z = file->ReadInt();
}

void FixVec::Write(const FixVec* v, DataFile* file) {
    file->WriteInt(v->x);
    file->WriteInt(v->y);
    file->WriteInt(v->z);
}

void FixMat::Read(FixMat* mat, DataFile* file) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) mat->m[i][j] = file->ReadInt();
}

void FixTransform::Read(FixTransform* tr, DataFile* file) {
    FixMat::Read(&tr->m, file);
    FixVec::Read(&tr->t, file);
}

// The floats are written as they lie in memory, which on this target is the
// files' little-endian IEEE form.
static_assert(sizeof(float) == 4 && std::endian::native == std::endian::little);

int Vec3f::Read(Vec3f* v, DataFile* file) {
    static_assert(sizeof(Vec3f) == 12);
    return file->ReadBlock(v, sizeof(Vec3f));
}

void Mat3f::Write(const Mat3f* mat, DataFile* file) {
    static_assert(sizeof(Mat3f) == 36);
    file->WriteBlock(mat, sizeof(Mat3f));
}
