#include "base/fixmath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

void EnsureTables() {
    static bool built = false;
    if (!built) {
        BuildSinCosTables();
        InitIdentityTransform();
        built = true;
    }
}

void ExpectVec(const FixVec& v, int32_t x, int32_t y, int32_t z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

void ExpectMat(const FixMat& m, const int32_t (&want)[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m.m[i][j], want[i][j]) << "element " << i << j;
}

}  // namespace

TEST(FixTables, KeyEntriesAndFloatRounding) {
    EnsureTables();
    struct Row {
        int i;
        int32_t sin, cos;
    };
    // Hand-checked: the angle steps by a float 2 pi, and each value times
    // 65536 is rounded to a float before the integer rounding (ties to even).
    const Row rows[] =
        {
            {0, 0, 65536},      {1, 6, 65536},      {8192, 46341, 46341},
            {16384, 65536, 0},  {32768, 0, -65536}, {49152, -65536, 0},
            {65535, -6, 65536}, {3354, 20712, 0},  // 20712.5007 becomes the float 20712.5, then even
            {5209, 31386, 0},                      // a true 2 pi would give 31385
        };
    for (const Row& r : rows) {
        EXPECT_EQ(SinTable[r.i], r.sin) << "sin " << r.i;
        if (r.i != 3354 && r.i != 5209) { EXPECT_EQ(CosTable[r.i], r.cos) << "cos " << r.i; }
    }
    // Every entry is within one unit of the exactly rounded value.
    int worst = 0;
    for (int i = 0; i < 65536; ++i) {
        double a = i * (2.0 * 3.14159265358979323846 / 65536.0);
        worst = std::max(worst,
                         std::abs(SinTable[i] - static_cast<int32_t>(std::nearbyint(std::sin(a) * 65536.0))));
        worst = std::max(worst,
                         std::abs(CosTable[i] - static_cast<int32_t>(std::nearbyint(std::cos(a) * 65536.0))));
    }
    EXPECT_LE(worst, 1);
}

TEST(FixTables, DegreeTableHoldsMinusSignedByteDegrees) {
    EnsureTables();
    struct Row {
        int k;
        int32_t c, s;
    };
    const Row rows[] = {
        {0, 65536, 0}, {1, 65526, -1144}, {30, 56756, -32768}, {90, 0, -65536},     {91, 0, 0},
        {128, 0, 0},   {165, 0, 0},       {166, 0, 65536},     {226, 56756, 32768}, {255, 65526, 1144},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(DegreeCosSinTable[r.k].c, r.c) << r.k;
        EXPECT_EQ(DegreeCosSinTable[r.k].s, r.s) << r.k;
    }
}

TEST(FixTables, IdentityConstants) {
    EnsureTables();
    ExpectVec(FixAxisX, 65536, 0, 0);
    ExpectVec(FixAxisY, 0, 65536, 0);
    ExpectVec(FixAxisZ, 0, 0, 65536);
    ExpectVec(FixZeroVec, 0, 0, 0);
    ExpectMat(FixIdentityTransform.m, {{65536, 0, 0}, {0, 65536, 0}, {0, 0, 65536}});
    ExpectVec(FixIdentityTransform.t, 0, 0, 0);
    ExpectMat(FixIdentityMat, {{65536, 0, 0}, {0, 65536, 0}, {0, 0, 65536}});
}

TEST(FixLength, RoundedThroughFloat) {
    struct Row {
        int32_t x, y, z;
        int32_t want;
    };
    const Row rows[] = {
        {3, 4, 0, 5},
        {0, 0, 0, 0},
        {-3, 0, -4, 5},
        {65536, 65536, 65536, 113512},  // 113511.68
        {16777217, 0, 0, 16777216},     // the float step rounds it to even
        {INT32_MAX, 0, 0, INT32_MAX},   // float 2^31: beyond the range
        {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MAX},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(IntLength3D(r.x, r.y, r.z), r.want) << r.x << " " << r.y << " " << r.z;
        if (r.z == 0) { EXPECT_EQ(IntLength2D(r.x, r.y), r.want); }
    }
    EXPECT_EQ(IntLength2D(65536, 65536), 92682);  // 92681.9
}

TEST(FixRound, HalfToEvenAndSaturating) {
    struct Row {
        float f;
        int32_t want;
    };
    const Row rows[] = {
        {0.5f, 0},         {1.5f, 2},          {2.5f, 2},
        {-0.5f, 0},        {-1.5f, -2},        {-2.4f, -2},
        {3e9f, INT32_MAX}, {-3e9f, INT32_MIN}, {-2147483648.0f, INT32_MIN},
        {NAN, 0},          {2147483520.0f, 2147483520}, {2147483648.0f, INT32_MAX},
        {-2147483776.0f, INT32_MIN}, {INFINITY, INT32_MAX}, {-INFINITY, INT32_MIN},
        {4194304.5f, 4194304}, {4194305.5f, 4194306}, {-1e-30f, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(RoundToInt32(r.f), r.want) << r.f;
}

TEST(FixVecOps, NormaliseTruncatesAndRefusesZero) {
    FixVec v{3, 4, 0};
    EXPECT_EQ(FixVec::Normalise(&v), 1);
    ExpectVec(v, 39321, 52428, 0);
    v = FixVec{-3, -4, 0};
    EXPECT_EQ(FixVec::Normalise(&v), 1);
    ExpectVec(v, -39321, -52428, 0);
    v = FixVec{0, 0, 0};
    EXPECT_EQ(FixVec::Normalise(&v), 0);
    ExpectVec(v, 0, 0, 0);
    v = FixVec{0, 1 << 30, 0};
    EXPECT_EQ(FixVec::Normalise(&v), 1);
    ExpectVec(v, 0, 65536, 0);
}

TEST(FixVecOps, NormaliseToGoesUpBelowRoundedLength256) {
    struct Row {
        FixVec in;
        FixVec want;
    };
    const Row rows[] = {
        {{255, 0, 0}, {0, 0, 65536}},   {{0, 0, 0}, {0, 0, 65536}},
        {{180, 181, 0}, {0, 0, 65536}},                                      // length 255.27 rounds to 255
        {{256, 0, 0}, {65536, 0, 0}},   {{181, 181, 0}, {46336, 46336, 0}},  // length 255.97 rounds to 256
        {{0, -512, 0}, {0, -65536, 0}},
    };
    for (const Row& r : rows) {
        FixVec out{7, 7, 7};
        FixVec::NormaliseTo(&r.in, &out);
        ExpectVec(out, r.want.x, r.want.y, r.want.z);
    }
    FixVec same{0, 0, 1024};
    FixVec::NormaliseTo(&same, &same);
    ExpectVec(same, 0, 0, 65536);
}

TEST(FixVecOps, UnitCross) {
    struct Row {
        FixVec a, b, want;
    };
    const Row rows[] = {
        {{65536, 0, 0}, {0, 65536, 0}, {0, 0, 65536}},
        {{0, 65536, 0}, {65536, 0, 0}, {0, 0, -65536}},
        {{1, 0, 0}, {1, 1, 0}, {0, 0, 65536}},  // raw units, no scaling
        {{65536, 0, 0}, {0, 65536, 65536}, {0, -46341, 46341}},
        {{65536, 131072, 0}, {-32768, -65536, 0}, {0, 0, 0}},  // parallel
        {{0, 0, 0}, {5, 6, 7}, {0, 0, 0}},
        {{INT32_MIN, 0, 0}, {0, INT32_MIN, 0}, {0, 0, 65536}},
    };
    for (const Row& r : rows) {
        FixVec out{7, 7, 7};
        FixVec::UnitCross(&r.a, &r.b, &out);
        ExpectVec(out, r.want.x, r.want.y, r.want.z);
    }
}

TEST(FixVecOps, DistancesInMetres) {
    FixVec a{65536, -65536, 0};
    FixVec b{4 * 65536, 3 * 65536, 12 * 65536};
    EXPECT_FLOAT_EQ(FixVec::DistanceSquaredMetres(&a, &b), 169.0f);
    EXPECT_FLOAT_EQ(FixVec::DistanceMetres(&a, &b), 13.0f);
    EXPECT_FLOAT_EQ(FixVec::DistanceMetres2D(&a, &b), 5.0f);
    // The differences wrap in 32 bits.
    FixVec edge1{INT32_MAX, 0, 0}, edge2{INT32_MIN, 0, 0};
    EXPECT_FLOAT_EQ(FixVec::DistanceMetres(&edge1, &edge2), 1.0f / 65536.0f);

    float r2 = 1.0f;
    FixVec two{0, 2 * 65536, 0}, half{32768, 0, 0};
    FixVec::GrowRadiusSquared(&r2, &two);
    EXPECT_FLOAT_EQ(r2, 4.0f);
    FixVec::GrowRadiusSquared(&r2, &half);
    EXPECT_FLOAT_EQ(r2, 4.0f);
}

TEST(FixMatOps, ProductsRoundTowardMinusInfinityOncePerElement) {
    FixMat a, b, out;
    // -1 x 1 in raw units gives -1, not 0.
    FixMat::SetScale(&a, -1);
    FixMat::SetScale(&b, 1);
    FixMat::Multiply(&a, &b, &out);
    ExpectMat(out, {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});

    // One shift of the sum: 3 x (32768 x 1) >> 16 = 1, where a shift per
    // term would give 0.
    FixMat::Set(&a, 32768, 32768, 32768, 0, 0, 0, 0, 0, 0);
    FixVec v{1, 1, 1}, r;
    FixMat::TransformVector(&a, &v, &r);
    ExpectVec(r, 1, 0, 0);
    FixMat::TransformVectorTransposed(&a, &v, &r);
    ExpectVec(r, 0, 0, 0);
    FixVec w{1, 0, 0};
    FixMat::TransformVectorTransposed(&a, &w, &r);
    ExpectVec(r, 0, 0, 0);
    w = FixVec{3, 0, 0};
    FixMat::TransformVectorTransposed(&a, &w, &r);
    ExpectVec(r, 1, 1, 1);

    // The 64-bit sum wraps without saturation: 3 x 2^62 is -2^62, whose
    // shifted low 32 bits are 0.
    FixMat::Set(&a, INT32_MIN, INT32_MIN, INT32_MIN, 0, 0, 0, 0, 0, 0);
    v = FixVec{INT32_MIN, INT32_MIN, INT32_MIN};
    FixMat::TransformVector(&a, &v, &r);
    ExpectVec(r, 0, 0, 0);
}

TEST(FixMatOps, BuildersAndTransform) {
    FixMat m;
    FixMat::Set(&m, 1, 2, 3, 4, 5, 6, 7, 8, 9);
    ExpectMat(m, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    FixVec c0{1, 4, 7}, c1{2, 5, 8}, c2{3, 6, 9};
    FixMat cols;
    FixMat::FromColumns(&cols, &c0, &c1, &c2);
    ExpectMat(cols, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});

    FixMat::Set(&m, 65536, 131072, 0, 0, 65536, 0, -65536, 0, 32768);
    FixVec v{65536, 2 * 65536, 4 * 65536}, out;
    FixMat::TransformVector(&m, &v, &out);
    ExpectVec(out, 5 * 65536, 2 * 65536, 65536);
    FixMat::TransformVectorTransposed(&m, &v, &out);
    ExpectVec(out, -3 * 65536, 4 * 65536, 2 * 65536);

    // An output may be one of the inputs.
    FixMat a, b;
    FixMat::Set(&a, 0, -65536, 0, 65536, 0, 0, 0, 0, 65536);
    FixMat::Set(&b, 65536, 0, 0, 0, 0, -65536, 0, 65536, 0);
    FixMat ab;
    FixMat::Multiply(&a, &b, &ab);
    ExpectMat(ab, {{0, 0, 65536}, {65536, 0, 0}, {0, 65536, 0}});
    FixMat::Multiply(&a, &b, &a);
    ExpectMat(a, {{0, 0, 65536}, {65536, 0, 0}, {0, 65536, 0}});
}

TEST(FixMatOps, SingleRotations) {
    EnsureTables();
    FixMat m;
    FixVec out;
    FixMat::RotationZ(&m, 16384);
    FixMat::TransformVector(&m, &FixAxisX, &out);
    ExpectVec(out, 0, 65536, 0);
    FixMat::RotationX(&m, 16384);
    FixMat::TransformVector(&m, &FixAxisY, &out);
    ExpectVec(out, 0, 0, 65536);
    FixMat::RotationY(&m, 16384);
    FixMat::TransformVector(&m, &FixAxisZ, &out);
    ExpectVec(out, 65536, 0, 0);

    // The angle wraps at 16 bits.
    FixMat wrapped, plain;
    for (uint32_t n : {0u, 123u, 40000u}) {
        FixMat::RotationZ(&wrapped, 65536 + n);
        FixMat::RotationZ(&plain, n);
        ExpectMat(wrapped, plain.m);
        FixMat::RotationZXY(&wrapped, 3 * 65536 + n, 65536 + n, 131072 + n);
        FixMat::RotationZXY(&plain, n, n, n);
        ExpectMat(wrapped, plain.m);
    }
}

TEST(FixMatOps, RotationXYNegatesAfterTheShift) {
    EnsureTables();
    FixMat m;
    FixMat::RotationXY(&m, 16384, 16384);
    ExpectMat(m, {{0, 0, 65536}, {65536, 0, 0}, {0, 65536, 0}});

    // sa = 30226, ca = 58149, sb = 59832, cb = 26742: sa x cb and ca x sb
    // are not whole multiples of 65536, so -(p >> 16) differs from
    // (-p) >> 16 (which would give -12334 and -53088).
    ASSERT_EQ(SinTable[5000], 30226);
    ASSERT_EQ(CosTable[5000], 58149);
    ASSERT_EQ(SinTable[12000], 59832);
    ASSERT_EQ(CosTable[12000], 26742);
    FixMat::RotationXY(&m, 5000, 12000);
    ExpectMat(m, {{26742, 0, 59832},
                  {(30226LL * 59832) >> 16, 58149, -12333},
                  {-53087, 30226, (58149LL * 26742) >> 16}});
}

TEST(FixMatOps, ComposedRotationsMatchFloatEuler) {
    EnsureTables();
    const double turn = 2.0 * 3.14159265358979323846 / 65536.0;
    const uint32_t angles[][3] = {
        {0, 0, 0}, {16384, 0, 0}, {1000, 2000, 3000}, {50000, 60000, 7000}, {32768, 16384, 49152}};
    for (const auto& ang : angles) {
        double a = ang[0] * turn, b = ang[1] * turn, c = ang[2] * turn;
        double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        double cc = std::cos(c), sc = std::sin(c);
        // Z(a).X(b).Y(c)
        const double want[3][3] = {{ca * cc - sa * sb * sc, -sa * cb, ca * sc + sa * sb * cc},
                                   {sa * cc + ca * sb * sc, ca * cb, sa * sc - ca * sb * cc},
                                   {-cb * sc, sb, cb * cc}};
        FixMat m;
        FixMat::RotationZXY(&m, ang[0], ang[1], ang[2]);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(m.m[i][j] / 65536.0, want[i][j], 4.0 / 65536.0) << ang[0] << " " << i << j;

        // Z(a).X(b)
        const double wantZX[3][3] = {{ca, -sa * cb, sa * sb}, {sa, ca * cb, -ca * sb}, {0, sb, cb}};
        FixMat::RotationZX(&m, ang[0], ang[1]);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j] / 65536.0, wantZX[i][j], 3.0 / 65536.0);
    }
}

TEST(FixTransformOps, ComposeApplyAndInverse) {
    EnsureTables();
    FixTransform a, b, ab;
    FixMat ra, rb;
    FixMat::RotationZXY(&ra, 12345, 2345, 60000);
    FixMat::RotationZ(&rb, 16384);
    FixVec ta{10 * 65536, -3 * 65536, 65536 / 3}, tb{65536, 0, -2 * 65536};
    FixTransform::Set(&a, &ra, &ta);
    FixTransform::Set(&b, &rb, &tb);
    FixTransform::Compose(&a, &b, &ab);

    const FixVec points[] = {
        {0, 0, 0}, {65536, 0, 0}, {-500000, 1234567, 89}, {7 * 65536, 7 * 65536, -65536}};
    for (const FixVec& p : points) {
        FixVec viaB, viaBoth, direct, back;
        FixTransform::Apply(&b, &p, &viaB);
        FixTransform::Apply(&a, &viaB, &viaBoth);
        FixTransform::Apply(&ab, &p, &direct);
        // B first, then A; the composed matrix and translation round on
        // their own, so a unit or two apart.
        EXPECT_NEAR(direct.x, viaBoth.x, 4);
        EXPECT_NEAR(direct.y, viaBoth.y, 4);
        EXPECT_NEAR(direct.z, viaBoth.z, 4);

        // The composed table rotation is orthonormal to about 4e-5, so the
        // round trip is good to a few units plus that share of the size.
        FixTransform::ApplyInverse(&a, &viaBoth, &back);
        double size = std::max({std::abs(1.0 * viaB.x), std::abs(1.0 * viaB.y), std::abs(1.0 * viaB.z)});
        double tolerance = 4 + 6e-5 * size;
        EXPECT_NEAR(back.x, viaB.x, tolerance);
        EXPECT_NEAR(back.y, viaB.y, tolerance);
        EXPECT_NEAR(back.z, viaB.z, tolerance);
    }

    // Exact in a case without rounding: a quarter turn about Z and a shift.
    FixVec p{65536, 0, 0}, out;
    FixTransform::Apply(&b, &p, &out);
    ExpectVec(out, 65536, 65536, -2 * 65536);
    FixTransform::ApplyInverse(&b, &out, &out);
    ExpectVec(out, 65536, 0, 0);

    // Translations wrap in 32 bits.
    FixVec big{INT32_MAX, INT32_MIN, 0};
    FixTransform shifted;
    FixTransform::Set(&shifted, &FixIdentityMat, &big);
    FixVec one{1, -1, 0};
    FixTransform::Apply(&shifted, &one, &out);
    ExpectVec(out, INT32_MIN, INT32_MAX, 0);
    FixTransform::ApplyInverse(&shifted, &out, &out);
    ExpectVec(out, 1, -1, 0);
}
