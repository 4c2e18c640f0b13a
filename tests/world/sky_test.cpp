// The sky's geometry: the dome closes at the horizon, the horizon ring
// fades out on both sides, and every triangle names vertices that exist.
#include <gtest/gtest.h>

#include <string>

#include "base/fixmath.h"
#include "base/options.h"
#include "engine/mesh.h"
#include "world/material.h"

namespace {

TEST(Sky, DomeMeetsTheHorizonAndItsTrianglesStayInRange) {
    BuildSinCosTables();
    static Sky::DomeVertex vertices[Sky::DOME_VERTICES];
    static uint16_t triangles[Sky::DOME_TRIANGLES][3];
    Sky::BuildDomeGeometry(0x1234, 1000 * 65536, 300 * 65536, vertices, triangles);
    EXPECT_FLOAT_EQ(vertices[0].position.z, 300.0f);
    EXPECT_FLOAT_EQ(vertices[0].u, 0.5f);
    for (int k = 0; k < Sky::RING_VERTICES; k++) {
        const Sky::DomeVertex& v = vertices[1 + 15 * Sky::RING_VERTICES + k];
        EXPECT_EQ(v.position.z, 0.0f) << k;  // ring 15 lies exactly on the horizon
        const float r2 = v.position.x * v.position.x + v.position.y * v.position.y;
        EXPECT_NEAR(r2, 1000.0f * 1000.0f, 20.0f) << k;
    }
    // The first ring's texture coordinates lie at 1/32 from the centre.
    const float du = vertices[2].u - 0.5f, dv = vertices[2].v - 0.5f;
    EXPECT_NEAR(du * du + dv * dv, 1.0f / 1024.0f, 1e-6f);
    for (const auto& t : triangles) {
        for (uint16_t i : t) ASSERT_LT(i, Sky::DOME_VERTICES);
        EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]);
    }
    // Ring 0 is a fan around the top vertex.
    EXPECT_EQ(triangles[0][2], 0);
    EXPECT_EQ(triangles[63][1], 1);
}

TEST(Sky, HorizonMiddleRowIsOpaqueAndItsOuterRowsClear) {
    BuildSinCosTables();
    Sky::HorizonVertex vertices[Sky::HORIZON_VERTICES];
    uint16_t triangles[Sky::HORIZON_TRIANGLES][3];
    Sky::BuildHorizonGeometry(1000 * 65536, 300 * 65536, Colour{90, 120, 200, 7}, vertices, triangles);
    for (int k = 0; k < Sky::RING_VERTICES; k++) {
        EXPECT_EQ(vertices[k].colour.flags, 0);
        EXPECT_EQ(vertices[Sky::RING_VERTICES + k].colour.flags, 255);
        EXPECT_EQ(vertices[2 * Sky::RING_VERTICES + k].colour.flags, 0);
        EXPECT_EQ(vertices[Sky::RING_VERTICES + k].colour.b, 200);
    }
    EXPECT_GT(vertices[0].position.z, 0.0f);
    EXPECT_EQ(vertices[Sky::RING_VERTICES].position.z, 0.0f);
    EXPECT_LT(vertices[2 * Sky::RING_VERTICES].position.z, 0.0f);
    for (const auto& t : triangles) {
        for (uint16_t i : t) ASSERT_LT(i, Sky::HORIZON_VERTICES);
    }
}

TEST(Sky, BuildMakesBothMeshesOnlyWithTheSkyOption) {
    BuildSinCosTables();
    const int32_t skyRes = Options.skyRes;
    Options.skyRes = 0;
    Sky::Build(nullptr, 0, 1000 * 65536, 300 * 65536, Colour{90, 120, 200, 0});
    EXPECT_EQ(Sky::SkyMesh(), nullptr);

    Options.skyRes = 2;
    const int builds = Sky::BuildCount();
    Sky::Build(nullptr, 0, 1000 * 65536, 300 * 65536, Colour{90, 120, 200, 0});
    ASSERT_NE(Sky::SkyMesh(), nullptr);
    ASSERT_NE(Sky::HorizonMesh(), nullptr);
    EXPECT_EQ(Sky::BuildCount(), builds + 1);
    const std::string skyName = "SKY" + std::to_string(builds);
    EXPECT_EQ(FindMesh(skyName.c_str()), Sky::SkyMesh());
    EXPECT_EQ(Sky::SkyMesh()->parts[0].vertices.size(), size_t(Sky::DOME_VERTICES));
    EXPECT_EQ(Sky::SkyMesh()->parts[0].TriangleCount(), Sky::DOME_TRIANGLES);
    EXPECT_EQ(Sky::HorizonMesh()->parts[0].TriangleCount(), Sky::HORIZON_TRIANGLES);

    Sky::Release();
    EXPECT_EQ(Sky::SkyMesh(), nullptr);
    EXPECT_EQ(FindMesh(skyName.c_str()), nullptr);
    Options.skyRes = skyRes;
}

}  // namespace
