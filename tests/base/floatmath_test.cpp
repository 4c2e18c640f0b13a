#include "base/floatmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "base/view.h"

namespace {

const int32_t M = 65536;  // one metre

void ExpectVec(const FixVec& v, int32_t x, int32_t y, int32_t z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

}  // namespace

TEST(FloatVec, NormaliseAndLengths) {
    Vec3f tiny{0, 0, 1e-7f};
    EXPECT_EQ(Vec3f::Normalise(&tiny), 0);
    EXPECT_EQ(tiny.z, 1e-7f);
    Vec3f v{3, 4, 0};
    EXPECT_EQ(Vec3f::Normalise(&v), 1);
    EXPECT_EQ(v.x, 0.6f);
    EXPECT_EQ(v.y, 0.8f);
    EXPECT_EQ(v.z, 0.0f);
    Vec3f scaled;
    Vec3f::SetScaled(&scaled, &v, -5.0f);
    EXPECT_FLOAT_EQ(scaled.x, -3.0f);
    EXPECT_FLOAT_EQ(scaled.y, -4.0f);

    Vec2f w{-6, 8};
    EXPECT_EQ(Vec2f::LengthSquared(&w), 100.0f);
    EXPECT_EQ(Vec2f::Length(&w), 10.0f);
    EXPECT_EQ(Vec2f::Normalise(&w), 10.0f);
    EXPECT_FLOAT_EQ(w.x, -0.6f);
    EXPECT_FLOAT_EQ(w.y, 0.8f);
}

TEST(FloatMat, EulerMatchesFixedRotationsAndAxisAngle) {
    Mat3f m;
    Mat3f::FromEuler(&m, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m.m[i][j], i == j ? 1.0f : 0.0f);
    FixMat f;
    Mat3f::ToFixed(&m, &f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(f.m[i][j], i == j ? 65536 : 0);

    BuildSinCosTables();
    const float perAngle = 2.0f * 3.14159265f / 65536.0f;
    const uint32_t angles[][3] = {{16384, 0, 0}, {1000, 2000, 3000}, {50000, 60000, 7000}};
    for (const auto& a : angles) {
        Mat3f::FromEuler(&m, a[0] * perAngle, a[1] * perAngle, a[2] * perAngle);
        FixMat fixed;
        FixMat::RotationZXY(&fixed, a[0], a[1], a[2]);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], fixed.m[i][j] / 65536.0f, 1e-4f);
    }

    // About z the axis-angle form is the heading-only Euler matrix; about x
    // and y it turns the other axes the right way.
    Vec3f z{0, 0, 1}, x{1, 0, 0}, y{0, 1, 0};
    Mat3f e, r;
    Mat3f::FromEuler(&e, 0.7f, 0, 0);
    Mat3f::FromAxisAngle(&r, &z, 0.7f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.m[i][j], e.m[i][j], 1e-6f);
    const float quarter = 1.57079633f;
    Mat3f::FromAxisAngle(&r, &x, quarter);
    EXPECT_NEAR(r.m[2][1], 1.0f, 1e-6f);  // y turns to z
    EXPECT_NEAR(r.m[1][2], -1.0f, 1e-6f);
    Mat3f::FromAxisAngle(&r, &y, quarter);
    EXPECT_NEAR(r.m[0][2], 1.0f, 1e-6f);  // z turns to x
    EXPECT_NEAR(r.m[2][0], -1.0f, 1e-6f);
}

TEST(FloatMat, FixedConversionsRoundHalfToEven) {
    FixMat f;
    FixMat::Set(&f, 65536, -32768, 1, 0, 3, -1, 131072, 65535, -65536);
    Mat3f m;
    Mat3f::FromFixed(&m, &f);
    EXPECT_EQ(m.m[0][0], 1.0f);
    EXPECT_EQ(m.m[0][1], -0.5f);
    EXPECT_EQ(m.m[2][0], 2.0f);
    FixMat back;
    Mat3f::ToFixed(&m, &back);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(back.m[i][j], f.m[i][j]);

    const float unit = 1.0f / 65536.0f;
    Mat3f halves{{{0.5f * unit, 1.5f * unit, 2.5f * unit},
                  {-0.5f * unit, -1.5f * unit, 0.49f * unit},
                  {1e6f, -1e6f, 0.75f}}};
    Mat3f::ToFixed(&halves, &back);
    const int32_t want[3][3] = {{0, 2, 2}, {0, -2, 0}, {INT32_MAX, INT32_MIN, 49152}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(back.m[i][j], want[i][j]) << i << j;
}

TEST(FloatMat, TransformToFixedPlacesAnOffset) {
    Mat3f turn{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};  // a quarter turn about z
    Vec3f offset{1.5f, -2.25f, 0.5f / 65536.0f};
    FixVec origin{10, INT32_MAX, 7}, out;
    Mat3f::TransformToFixed(&turn, &offset, &origin, &out);
    // (2.25, 1.5, half a unit): the half rounds to even, the sum wraps.
    ExpectVec(out, 10 + 147456, static_cast<int32_t>(0x7FFFFFFFu + 98304u), 7);
}

TEST(Ramp, ClearSetAndZeroDuration) {
    CubicRamp r;
    CubicRamp::Set(&r, 2.0f, 0.5f);
    EXPECT_EQ(r.position, 2.0f);
    EXPECT_EQ(r.targetPosition, 2.0f);
    EXPECT_EQ(r.startPosition, 2.0f);
    EXPECT_EQ(r.rate, 0.5f);
    EXPECT_EQ(r.targetRate, 0.5f);
    EXPECT_EQ(r.duration, 0.0f);

    // Duration 0 completes at the next advance, even one of 0.
    CubicRamp::Plan(&r, 7.0f, -1.0f, 0.0f);
    EXPECT_EQ(r.position, 2.0f);
    CubicRamp::Advance(&r, 0.0f);
    EXPECT_EQ(r.position, 7.0f);
    EXPECT_EQ(r.rate, -1.0f);
    EXPECT_EQ(r.elapsed, 0.0f);
    EXPECT_TRUE(std::isfinite(r.c1) && std::isfinite(r.c2) && std::isfinite(r.c3));

    r.spare = 3.0f;
    CubicRamp::Clear(&r);
    const CubicRamp cleared = r;
    EXPECT_EQ(cleared.targetRate, -1.0f);
    EXPECT_EQ(cleared.position, 0.0f);
    EXPECT_EQ(cleared.spare, 0.0f);
    EXPECT_EQ(cleared.startPosition, 0.0f);
    EXPECT_EQ(cleared.c3, 0.0f);
}

TEST(Ramp, MovesFromRestAndArrivesExactly) {
    CubicRamp r;
    CubicRamp::Set(&r, 0.0f, 0.0f);
    CubicRamp::Plan(&r, 1.0f, 0.0f, 2.0f);
    EXPECT_EQ(r.c1, 3.0f);
    EXPECT_EQ(r.c2, -6.0f);
    EXPECT_EQ(r.c3, 4.5f);

    float last = 0.0f;
    int steps = 0;
    while (r.elapsed < r.duration) {
        CubicRamp::Advance(&r, 0.01f);
        ++steps;
        if (r.elapsed < r.duration) {
            float t = r.elapsed;
            EXPECT_NEAR(r.rate, 0.75f * t * (t - 2.0f) * (t - 2.0f), 1e-5f);
            EXPECT_GE(r.rate, 0.0f);
            EXPECT_GE(r.position, last - 1e-6f);
            last = r.position;
        }
        ASSERT_LT(steps, 300);
    }
    EXPECT_GE(steps, 200);
    EXPECT_LE(steps, 201);
    EXPECT_EQ(r.position, 1.0f);
    EXPECT_EQ(r.rate, 0.0f);
    EXPECT_EQ(r.elapsed, 2.0f);
    CubicRamp::Advance(&r, 0.01f);
    EXPECT_EQ(r.position, 1.0f);
}

TEST(Ramp, ArrivesWithTheTargetRateWithoutAJolt) {
    // From position 1 moving at rate 2 to position -3 with rate 0.5 in 1.5 s.
    CubicRamp r;
    CubicRamp::Set(&r, 1.0f, 2.0f);
    CubicRamp::Plan(&r, -3.0f, 0.5f, 1.5f);
    double T = 1.5, dp = -3.0 - 1.0 - 2.0 * T, dv = 0.5 - 2.0;
    double c1 = 12 * dp / (T * T) - 6 * dv / T, c2 = 30 * dv / (T * T) - 48 * dp / (T * T * T);
    double c3 = 72 * dp / (T * T * T * T) - 48 * dv / (T * T * T);
    EXPECT_NEAR(r.c1, c1, 1e-4);
    EXPECT_NEAR(r.c2, c2, 1e-4);
    EXPECT_NEAR(r.c3, c3, 1e-4);
    // At the end: position, rate and acceleration on their targets.
    double t = T;
    EXPECT_NEAR(1.0 + 2.0 * t + c1 * t * t / 2 + c2 * t * t * t / 6 + c3 * t * t * t * t / 24, -3.0, 1e-9);
    EXPECT_NEAR(2.0 + c1 * t + c2 * t * t / 2 + c3 * t * t * t / 6, 0.5, 1e-9);
    EXPECT_NEAR(c1 + c2 * t + c3 * t * t / 2, 0.0, 1e-9);
    CubicRamp::Advance(&r, 1.49f);
    t = r.elapsed;
    EXPECT_NEAR(r.position, 1.0 + 2.0 * t + c1 * t * t / 2 + c2 * t * t * t / 6 + c3 * t * t * t * t / 24,
                1e-4);
    EXPECT_NEAR(r.rate, 2.0 + c1 * t + c2 * t * t / 2 + c3 * t * t * t / 6, 1e-4);
    CubicRamp::Advance(&r, 0.01f);
    EXPECT_EQ(r.position, -3.0f);
    EXPECT_EQ(r.rate, 0.5f);
}

TEST(TriangleSetup, NormalAndFields) {
    const TriangleVertex v[] = {
        {1, {0, 0, 0}}, {2, {M, 0, 0}}, {3, {0, M, 0}}, {4, {0, M, M}}, {5, {2 * M, 0, 0}},
    };
    struct Row {
        uint32_t a, b, c;
        FixVec normal;
    };
    const Row rows[] = {
        {0, 1, 2, {0, 0, 65536}},
        {0, 2, 1, {0, 0, -65536}},
        {0, 1, 3, {0, -46341, 46341}},
        {0, 1, 4, {0, 0, 0}},  // corners in line
    };
    for (const Row& r : rows) {
        Triangle t{};
        t.word = 0xBEEF;
        t.values[1] = 77;
        EXPECT_EQ(Triangle::Setup(&t, v, 5, r.a, r.b, r.c, 9, 0x1234), 1);
        ExpectVec(t.normal, r.normal.x, r.normal.y, r.normal.z);
        EXPECT_EQ(t.a, r.a);
        EXPECT_EQ(t.b, r.b);
        EXPECT_EQ(t.c, r.c);
        EXPECT_EQ(t.surface, 9u);
        EXPECT_EQ(t.tag, 0x1234);
        EXPECT_EQ(t.word, 0);
        EXPECT_EQ(t.values[1], 77);
    }

    Triangle t{};
    t.tag = 5;
    EXPECT_EQ(Triangle::Setup(&t, v, 5, 0, 5, 1, 0, 1), 0);
    EXPECT_EQ(t.tag, 5);
    EXPECT_EQ(t.b, 0u);
}

// A view with a 90 degree opening up, down and to the sides, looking along
// world +x with world +z up; the camera drops spheres whose radius in
// metres times 16 is below their depth in metres.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera = Camera{};
        camera.sizeCullFactor = 16;
        CurrentCamera = &camera;
        ViewFrustum& f = CurrentViewFrustum;
        f = ViewFrustum{};
        FixMat::Set(&f.rotation, 0, -M, 0,  // across: world -y (to the right)
                    0, 0, M,                // up: world z
                    M, 0, 0);               // depth: world x
        const int32_t h = 46341;
        f.planes[0].normal = FixVec{0, -h, h};  // upper
        f.planes[1].normal = FixVec{0, h, h};   // lower
        f.planes[2].normal = FixVec{-h, 0, h};  // right
        f.planes[3].normal = FixVec{h, 0, h};   // left
    }
    void TearDown() override {
        CurrentCamera = nullptr;
        CurrentViewFrustum = ViewFrustum{};
    }
    Camera camera;
};

TEST_F(ViewTest, SphereInViewFrustumCases) {
    struct Row {
        const char* what;
        FixVec c;
        int32_t r;
        int want;
    };
    const Row rows[] = {
        {"ahead", {0, 0, 10 * M}, M, 15},
        {"centre 0.5 m behind, radius 1 m", {0, 0, -M / 2}, M, 15},
        {"centre 1.5 m behind, radius 1 m", {0, 0, -3 * M / 2}, M, 256},
        {"reaching exactly the near limit", {0, 0, 0}, VIEW_NEAR_LIMIT, 15},
        {"just short of the near limit", {0, 0, 0}, VIEW_NEAR_LIMIT - 1, 256},
        {"at the far limit", {0, 0, VIEW_FAR_LIMIT}, 1 << 30, 15},
        {"beyond the far limit", {0, 0, VIEW_FAR_LIMIT + 1}, 1 << 30, 256},
        {"as deep as its size allows", {0, 0, 16 * M}, M, 15},
        {"too small for its depth", {0, 0, 17 * M}, M, 256},
        {"far up", {0, 20 * M, 10 * M}, M, 256},
        {"far down", {0, -20 * M, 10 * M}, M, 256},
        {"far right", {20 * M, 0, 10 * M}, M, 256},
        {"far left", {-20 * M, 0, 10 * M}, M, 256},
        {"up, overlapping the upper plane", {0, 10 * M + M / 2, 10 * M}, M, 15},
        {"up, just clear of the upper plane", {0, 11 * M + M / 2, 10 * M}, M, 256},
        {"huge sphere up", {0, 20 * M, 10 * M}, 100 * M, 15},
    };
    for (const Row& r : rows) EXPECT_EQ(SphereInViewFrustum(&r.c, r.r), r.want) << r.what;

    // Without a camera the size test is left out.
    CurrentCamera = nullptr;
    FixVec deep{0, 0, 1000 * M};
    EXPECT_EQ(SphereInViewFrustum(&deep, M), 15);
}

TEST_F(ViewTest, SphereInWorldFrustumTurnsIntoViewAxes) {
    struct Row {
        const char* what;
        FixVec offset;
        int32_t r;
        int want;
    };
    const Row rows[] = {
        {"ahead", {10 * M, 0, 0}, M, 15},
        {"behind", {-10 * M, 0, 0}, M, 256},
        {"too small", {17 * M, 0, 0}, M, 256},
        {"beyond the far limit", {VIEW_FAR_LIMIT + 1, 0, 0}, 1 << 30, 256},
        {"far up", {10 * M, 0, 20 * M}, M, 256},
        {"far to the side", {10 * M, 20 * M, 0}, M, 256},
        {"far to the other side", {10 * M, -20 * M, 0}, M, 256},
        {"inside, off the axis", {10 * M, 5 * M, -5 * M}, M, 15},
    };
    for (const Row& r : rows) EXPECT_EQ(SphereInWorldFrustum(&r.offset, r.r), r.want) << r.what;
}
