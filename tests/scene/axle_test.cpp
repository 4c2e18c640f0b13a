#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/datafile.h"
#include "car/axle.h"
#include "car/physics.h"
#include "car/services.h"
#include "scene/object3d.h"
#include "support/bytewriter.h"

using testutil::ByteWriter;

namespace {

// The 64 stored bytes of a wheel: every float numbered so that a shifted
// field shows.
ByteWriter Wheel(int version, float nanAt = -1) {
    ByteWriter w(version, "VKRCAR");
    int n = 0;
    auto f = [&](float v) { w.F32(n++ == nanAt ? std::numeric_limits<float>::quiet_NaN() : v); };
    f(0.2f), f(0.25f), f(0.18f), f(0.1f);  // width, rim radius, rim width, sidewall
    w.U8(5).U8(1).U8(4).U8(2);             // style bytes
    f(0.02f), f(0.03f);                    // spoke width, dish depth
    w.U8(9).U8(8).U8(7).U8(6);             // style bytes, or a skipped float below 251
    f(1), f(2), f(3), f(4);                // rim shape
    w.F32(99.0f);                          // skipped
    f(5), f(6), f(7);                      // tread
    w.U8(0x5A);
    return w;
}

}  // namespace

TEST(CarAxleWheel, ReadsTheStoredValuesOfEitherVersion) {
    for (int version : {250, 251}) {
        SCOPED_TRACE(version);
        ByteWriter w = Wheel(version);
        DataFile f;
        int32_t v = 0;
        ASSERT_TRUE(f.OpenMemory(w.bytes.data(), w.size(), &v));
        CarAxle axle;
        ASSERT_TRUE(axle.Read(&f, v));
        EXPECT_EQ(f.ReadByte(), 0x5A) << "64 bytes in both versions";
        EXPECT_EQ(axle.tyreWidth, 0.2f);
        EXPECT_EQ(axle.rimRadius, 0.25f);
        EXPECT_EQ(axle.rimWidth, 0.18f);
        EXPECT_EQ(axle.sidewallHeight, 0.1f);
        EXPECT_EQ(axle.styleBytes[0], 5);
        EXPECT_EQ(axle.dishDepth, 0.03f);
        EXPECT_EQ(axle.extraStyleBytes[0], version >= 251 ? 9 : 0);
        EXPECT_EQ(axle.rimShape[3], 4.0f);
        EXPECT_EQ(axle.tread[0], 5.0f);
        EXPECT_EQ(axle.tread[2], 7.0f);
        f.Close();
    }
}

TEST(CarAxleWheel, ShortOrBrokenValuesAreRefusedAndTheAxleKept) {
    ByteWriter cut = Wheel(251);
    cut.Cut(2);  // the marker byte and one byte of the last float
    ByteWriter broken = Wheel(251, 3);
    for (ByteWriter* w : {&cut, &broken}) {
        DataFile f;
        int32_t v = 0;
        ASSERT_TRUE(f.OpenMemory(w->bytes.data(), w->size(), &v));
        CarAxle axle;
        axle.tyreWidth = 0.3f;
        EXPECT_FALSE(axle.Read(&f, v));
        EXPECT_EQ(axle.tyreWidth, 0.3f);
        f.Close();
    }
}

TEST(CarAxleWheel, TyreModelFromDimensionsAndType) {
    CarAxle axle;
    axle.tyreWidth = 0.2f;
    axle.rimRadius = 0.25f;
    axle.sidewallHeight = 0.1f;
    axle.rimMass = 8.0f;
    axle.tyreType = 4;  // stiffness scale 0.6
    axle.BuildTyreModel();
    EXPECT_FLOAT_EQ(axle.tyreRadius, 0.35f);
    EXPECT_FLOAT_EQ(axle.profileRadius, 0.1f);
    EXPECT_FLOAT_EQ(axle.contactStiffnessFactor, 0.6f * 0.2f * 5.0f);
    EXPECT_FLOAT_EQ(axle.radialStiffness, 0.6f * 0.2f * 8.0f);
    EXPECT_GT(axle.tyreDamping, 0.0f);
    const float stiffer = axle.radialStiffness;
    axle.tyreType = 0;  // stiffness scale 1.0
    axle.BuildTyreModel();
    EXPECT_GT(axle.radialStiffness, stiffer);

    // Nonsense dimensions or type still give a usable, finite model.
    CarAxle odd;
    odd.tyreWidth = -1.0f;
    odd.tyreType = 42;
    odd.BuildTyreModel();
    EXPECT_GT(odd.tyreRadius, 0.0f);
    EXPECT_GT(odd.radialStiffness, 0.0f);
    EXPECT_TRUE(std::isfinite(odd.tyreDamping));
}

TEST(CarAxleWheel, WheelObjectsFromTheProfile) {
    CarAxle axle;
    axle.tyreWidth = 0.2f;
    axle.rimRadius = 0.25f;
    axle.rimWidth = 0.18f;
    axle.sidewallHeight = 0.1f;
    ASSERT_TRUE(axle.CreateWheelObjects(nullptr));
    const Object3D* model = axle.wheelModel;
    ASSERT_EQ(model->levelCount, 1);
    ASSERT_EQ(model->partCount, 2);
    EXPECT_STREQ(model->parts[0].name, "TYRE");
    EXPECT_STREQ(model->parts[1].name, "RIM");
    float outer = 0.0f;
    for (int i = 0; i < model->levels[0].vertexCount; i++) {
        const Vec3f& p = model->levels[0].vertices[i].position;
        outer = std::fmax(outer, std::sqrt(p.x * p.x + p.z * p.z));
    }
    EXPECT_NEAR(outer, axle.tyreRadius, 1e-5f);

    // A profile of three points: two bands of quads around.
    PointList2D profile;
    profile.count = 3;
    profile.points = new Vec2f[3]{{0.25f, -0.1f}, {0.35f, 0.0f}, {0.25f, 0.1f}};
    ASSERT_TRUE(axle.BuildWheelModel(&profile, 8));
    EXPECT_EQ(axle.wheelModel->levels[0].vertexCount, 3 * 8);
    EXPECT_EQ(axle.wheelModel->levels[0].triangleCount, 2 * 2 * 8);
    PhysicsObject body;
    EXPECT_STREQ(BuildCollisionMesh(axle.wheelModel, &body, 1.0f, 0, true), ": OK");
    axle.ResetWheelModel();
    EXPECT_EQ(axle.wheelModel->levelCount, 0);
}
