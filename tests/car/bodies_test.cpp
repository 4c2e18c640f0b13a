// The box bodies of human figures and their pose states.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "car/bodies.h"

namespace {

TEST(MovableBodyTest, ABoxBodyOfKindTwo) {
    MovableBody body;
    EXPECT_EQ(body.GetKind(), 2);
    EXPECT_FALSE(body.IsLocallySimulated());
    EXPECT_EQ(body.pointCount, 8);
    ASSERT_NE(body.points, nullptr);
    EXPECT_EQ(body.faceCount, 0);
    EXPECT_EQ(body.dynamic, 1);
    EXPECT_EQ(body.awake, 1);
    EXPECT_EQ(body.stiffness, 18000.0f);
    EXPECT_EQ(body.friction, 0.5f);
    EXPECT_EQ(body.damping, 250.0f);
    EXPECT_EQ(body.owner, nullptr);
    // Called through the base the override still answers.
    PhysicsObject* base = &body;
    EXPECT_EQ(base->GetKind(), 2);
}

TEST(MovableBodyTest, EmptyArrayIsSafeToFree) {
    MovableBodyArray array;
    array.Free();
    EXPECT_EQ(array.bodyCount, 0);
    EXPECT_EQ(array.segmentCount, 0);
    EXPECT_EQ(array.bodies, nullptr);
    EXPECT_EQ(array.CaptureStates(), nullptr);
    EXPECT_FALSE(array.Create(-1, 0));
    EXPECT_EQ(array.bodyCount, 0);
}

// A figure of two bodies: one turned a quarter about z, one level, far from
// the origin so that positions need all 32 bits.
class PoseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(figure.Create(2, 3));
        ASSERT_EQ(figure.segmentCount, 3);
        Mat3f quarter{};
        quarter.m[0][1] = -1.0f;
        quarter.m[1][0] = 1.0f;
        quarter.m[2][2] = 1.0f;
        figure.bodies[0].orientation = quarter;
        figure.bodies[0].referencePosition = FixVec{1000000007, -999999993, 65537};
        figure.bodies[1].referencePosition = FixVec{-3, 5, 7};
        a = figure.CaptureStates();
        ASSERT_NE(a, nullptr);
        // Pose B: both level and moved.
        Mat3f level{};
        level.m[0][0] = level.m[1][1] = level.m[2][2] = 1.0f;
        figure.bodies[0].orientation = level;
        figure.bodies[0].referencePosition = FixVec{1000000107, -999999893, 65637};
        figure.bodies[1].referencePosition = FixVec{196605, 5, -7};
        b = figure.CaptureStates();
        ASSERT_NE(b, nullptr);
    }
    void TearDown() override {
        MovableBodyArray::FreeStates(a);
        MovableBodyArray::FreeStates(b);
    }
    MovableBodyArray figure;
    BodyState* a = nullptr;
    BodyState* b = nullptr;
};

TEST_F(PoseTest, CaptureAndRestore) {
    EXPECT_EQ(a[0].orientation.m[0][1], -65536);
    EXPECT_EQ(a[0].orientation.m[1][0], 65536);
    EXPECT_EQ(a[0].orientation.m[0][0], 0);
    EXPECT_EQ(a[0].position.x, 1000000007);
    figure.ReadStates(a);
    EXPECT_EQ(figure.bodies[0].orientation.m[0][1], -1.0f);
    EXPECT_EQ(figure.bodies[0].referencePosition.x, 1000000007);
    BodyState again[2];
    figure.WriteStates(again);
    EXPECT_EQ(std::memcmp(again, a, sizeof again), 0);
}

TEST_F(PoseTest, BlendEndsReproduceThePoses) {
    for (float f : {0.0f, 1.0f}) {
        const BodyState* want = f == 0.0f ? a : b;
        InterpolateBodyStates(&figure, a, b, f);
        BodyState got[2];
        figure.WriteStates(got);
        EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << f;
    }
}

TEST_F(PoseTest, HalfwayBlendIsNotARotation) {
    InterpolateBodyStates(&figure, a, b, 0.5f);
    const Mat3f& m = figure.bodies[0].orientation;
    EXPECT_FLOAT_EQ(m.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(m.m[0][1], -0.5f);
    for (int row = 0; row < 2; ++row) {
        float length =
            std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
        EXPECT_LT(length, 0.75f) << "row " << row;
    }
    EXPECT_EQ(figure.bodies[0].referencePosition.x, 1000000057);
    EXPECT_EQ(figure.bodies[0].referencePosition.z, 65587);
}

}  // namespace
