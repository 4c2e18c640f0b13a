#include "base/fixmath.h"

#include <cmath>

int32_t SinTable[65536];
int32_t CosTable[65536];
CosSinPair DegreeCosSinTable[256];

FixVec FixAxisX;
FixVec FixAxisY;
FixVec FixAxisZ;
FixVec FixZeroVec;
FixMat FixIdentityMat;
FixTransform FixIdentityTransform;

// A value times 65536, rounded to single precision, then to the nearest
// integer: the rounding of every table entry.
static int32_t TableEntry(long double value) { return RoundToInt32(static_cast<float>(value * 65536.0L)); }

void BuildSinCosTables() {
    // A full turn is held as a single-precision constant, so the angles step
    // by a float 2 pi, a little more than the true one.
    const float twoPi = 6.28318530717958647692f;
    for (int i = 0; i < 65536; ++i) {
        long double angle = static_cast<long double>(i) * (1.0L / 65536.0L) * static_cast<long double>(twoPi);
        SinTable[i] = TableEntry(std::sin(angle));
        CosTable[i] = TableEntry(std::cos(angle));
    }

    const long double pi = 3.14159265358979323846264338327950288L;
    for (int k = 0; k < 256; ++k) DegreeCosSinTable[k] = CosSinPair{0, 0};
    // Bytes 0..90 are 0..90 and stand for -0..-90 degrees.
    for (int k = 0; k <= 90; ++k) {
        long double angle = -static_cast<long double>(k) * pi / 180.0L;
        DegreeCosSinTable[k] = CosSinPair{TableEntry(std::cos(angle)), TableEntry(std::sin(angle))};
    }
    // Bytes 166..255 are -90..-1 and stand for 90..1 degrees.
    for (int k = 166; k <= 255; ++k) {
        long double angle = static_cast<long double>(256 - k) * pi / 180.0L;
        DegreeCosSinTable[k] = CosSinPair{TableEntry(std::cos(angle)), TableEntry(std::sin(angle))};
    }
}

void InitIdentityTransform() {
    FixAxisX = FixVec{65536, 0, 0};
    FixAxisY = FixVec{0, 65536, 0};
    FixAxisZ = FixVec{0, 0, 65536};
    FixZeroVec = FixVec{0, 0, 0};
    FixMat::FromColumns(&FixIdentityMat, &FixAxisX, &FixAxisY, &FixAxisZ);
    FixTransform::Set(&FixIdentityTransform, &FixIdentityMat, &FixZeroVec);
}

// Squares of 32-bit integers and their sums are exact in long double.
static int32_t RoundedRoot(long double sumOfSquares) {
    return RoundToInt32(static_cast<float>(std::sqrt(sumOfSquares)));
}

int32_t IntLength2D(int32_t x, int32_t y) {
    long double lx = x, ly = y;
    return RoundedRoot(lx * lx + ly * ly);
}

int32_t IntLength3D(int32_t x, int32_t y, int32_t z) {
    long double lx = x, ly = y, lz = z;
    return RoundedRoot(lx * lx + ly * ly + lz * lz);
}

// ---- FixVec ----

static int32_t ScaleToUnit(int32_t component, int32_t len) {
    return static_cast<int32_t>(static_cast<int64_t>(component) * 65536 / len);
}

int FixVec::Normalise(FixVec* v) {
    int32_t len = IntLength3D(v->x, v->y, v->z);
    if (len == 0) return 0;
    FixVec r{ScaleToUnit(v->x, len), ScaleToUnit(v->y, len), ScaleToUnit(v->z, len)};
    *v = r;
    return 1;
}

void FixVec::NormaliseTo(const FixVec* src, FixVec* dst) {
    int32_t len = IntLength3D(src->x, src->y, src->z);
    if (len < 256) {
        *dst = FixVec{0, 0, 65536};
        return;
    }
    FixVec r{ScaleToUnit(src->x, len), ScaleToUnit(src->y, len), ScaleToUnit(src->z, len)};
    *dst = r;
}

void FixVec::UnitCross(const FixVec* a, const FixVec* b, FixVec* dst) {
    // Products of 32-bit values and their differences are exact in long
    // double.
    long double ax = a->x, ay = a->y, az = a->z;
    long double bx = b->x, by = b->y, bz = b->z;
    long double x = ay * bz - az * by;
    long double y = az * bx - ax * bz;
    long double z = ax * by - ay * bx;
    long double q = x * x + y * y + z * z;
    if (!(q > 0.0001L)) {
        *dst = FixVec{0, 0, 0};
        return;
    }
    float k = static_cast<float>(65536.0L / std::sqrt(q));
    FixVec r{RoundToInt32(static_cast<float>(x * k)), RoundToInt32(static_cast<float>(y * k)),
             RoundToInt32(static_cast<float>(z * k))};
    *dst = r;
}

// A coordinate difference in metres.
static double DiffMetres(int32_t from, int32_t to) {
    const float perUnit = 1.0f / 65536.0f;
    return static_cast<double>(WrapSub(to, from)) * static_cast<double>(perUnit);
}

float FixVec::DistanceSquaredMetres(const FixVec* a, const FixVec* b) {
    double dx = DiffMetres(a->x, b->x), dy = DiffMetres(a->y, b->y), dz = DiffMetres(a->z, b->z);
    return static_cast<float>(dx * dx + dy * dy + dz * dz);
}

float FixVec::DistanceMetres(const FixVec* a, const FixVec* b) {
    double dx = DiffMetres(a->x, b->x), dy = DiffMetres(a->y, b->y), dz = DiffMetres(a->z, b->z);
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

float FixVec::DistanceMetres2D(const FixVec* a, const FixVec* b) {
    double dx = DiffMetres(a->x, b->x), dy = DiffMetres(a->y, b->y);
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

void FixVec::GrowRadiusSquared(float* radiusSquared, const FixVec* v) {
    double x = DiffMetres(0, v->x), y = DiffMetres(0, v->y), z = DiffMetres(0, v->z);
    float lengthSquared = static_cast<float>(x * x + y * y + z * z);
    if (lengthSquared > *radiusSquared) *radiusSquared = lengthSquared;
}

// ---- FixMat ----

void FixMat::Set(FixMat* mat, int32_t m00, int32_t m01, int32_t m02, int32_t m10, int32_t m11, int32_t m12,
                 int32_t m20, int32_t m21, int32_t m22) {
    *mat = FixMat{{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}};
}

void FixMat::FromColumns(FixMat* mat, const FixVec* c0, const FixVec* c1, const FixVec* c2) {
    FixMat r{{{c0->x, c1->x, c2->x}, {c0->y, c1->y, c2->y}, {c0->z, c1->z, c2->z}}};
    *mat = r;
}

void FixMat::SetScale(FixMat* mat, int32_t s) { *mat = FixMat{{{s, 0, 0}, {0, s, 0}, {0, 0, s}}}; }

void FixMat::Multiply(const FixMat* a, const FixMat* b, FixMat* dst) {
    FixMat r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] =
                FixProductSum3(a->m[i][0], b->m[0][j], a->m[i][1], b->m[1][j], a->m[i][2], b->m[2][j]);
    *dst = r;
}

void FixMat::TransformVector(const FixMat* mat, const FixVec* v, FixVec* dst) {
    const int32_t(*m)[3] = mat->m;
    FixVec r{FixProductSum3(m[0][0], v->x, m[0][1], v->y, m[0][2], v->z),
             FixProductSum3(m[1][0], v->x, m[1][1], v->y, m[1][2], v->z),
             FixProductSum3(m[2][0], v->x, m[2][1], v->y, m[2][2], v->z)};
    *dst = r;
}

void FixMat::TransformVectorTransposed(const FixMat* mat, const FixVec* v, FixVec* dst) {
    const int32_t(*m)[3] = mat->m;
    FixVec r{FixProductSum3(m[0][0], v->x, m[1][0], v->y, m[2][0], v->z),
             FixProductSum3(m[0][1], v->x, m[1][1], v->y, m[2][1], v->z),
             FixProductSum3(m[0][2], v->x, m[1][2], v->y, m[2][2], v->z)};
    *dst = r;
}

void FixMat::RotationX(FixMat* mat, uint32_t a) {
    int32_t c = CosTable[a & 0xFFFF], s = SinTable[a & 0xFFFF];
    Set(mat, 65536, 0, 0, 0, c, -s, 0, s, c);
}

void FixMat::RotationY(FixMat* mat, uint32_t a) {
    int32_t c = CosTable[a & 0xFFFF], s = SinTable[a & 0xFFFF];
    Set(mat, c, 0, s, 0, 65536, 0, -s, 0, c);
}

void FixMat::RotationZ(FixMat* mat, uint32_t a) {
    int32_t c = CosTable[a & 0xFFFF], s = SinTable[a & 0xFFFF];
    Set(mat, c, -s, 0, s, c, 0, 0, 0, 65536);
}

void FixMat::RotationXY(FixMat* mat, uint32_t a, uint32_t b) {
    int32_t ca = CosTable[a & 0xFFFF], sa = SinTable[a & 0xFFFF];
    int32_t cb = CosTable[b & 0xFFFF], sb = SinTable[b & 0xFFFF];
    Set(mat, cb, 0, sb, FixProduct(sa, sb), ca, FixNegProduct(sa, cb), FixNegProduct(ca, sb), sa,
        FixProduct(ca, cb));
}

void FixMat::RotationZX(FixMat* mat, uint32_t a, uint32_t b) {
    FixMat z, x;
    RotationZ(&z, a);
    RotationX(&x, b);
    Multiply(&z, &x, mat);
}

void FixMat::RotationZXY(FixMat* mat, uint32_t heading, uint32_t pitch, uint32_t roll) {
    FixMat z, xy;
    RotationZ(&z, heading);
    RotationXY(&xy, pitch, roll);
    Multiply(&z, &xy, mat);
}

// ---- FixTransform ----

void FixTransform::Set(FixTransform* tr, const FixMat* m, const FixVec* t) {
    FixTransform r{*m, *t};
    *tr = r;
}

void FixTransform::Compose(const FixTransform* a, const FixTransform* b, FixTransform* dst) {
    FixTransform r;
    FixMat::Multiply(&a->m, &b->m, &r.m);
    FixMat::TransformVector(&a->m, &b->t, &r.t);
    r.t = FixVec{WrapAdd(r.t.x, a->t.x), WrapAdd(r.t.y, a->t.y), WrapAdd(r.t.z, a->t.z)};
    *dst = r;
}

void FixTransform::Apply(const FixTransform* tr, const FixVec* p, FixVec* dst) {
    FixVec r;
    FixMat::TransformVector(&tr->m, p, &r);
    *dst = FixVec{WrapAdd(r.x, tr->t.x), WrapAdd(r.y, tr->t.y), WrapAdd(r.z, tr->t.z)};
}

void FixTransform::ApplyInverse(const FixTransform* tr, const FixVec* p, FixVec* dst) {
    FixVec d{WrapSub(p->x, tr->t.x), WrapSub(p->y, tr->t.y), WrapSub(p->z, tr->t.z)};
    FixMat::TransformVectorTransposed(&tr->m, &d, dst);
}
