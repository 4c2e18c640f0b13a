// Whole inputs that once made the world readers compute out of range (an
// overflowing float-to-integer conversion or 32-bit sum). Each is fed as the
// reader gets it and the values it leads to are checked; the sanitizer build
// stops on the faults themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/datafile.h"
#include "base/view.h"
#include "shape_fixture.h"
#include "support/corrupt.h"
#include "world/environment.h"
#include "world/panel.h"
#include "world/shapemesh.h"
#include "world/world.h"
#include "world/worldobject.h"

using testutil::MemoryStream;

namespace {

std::vector<uint8_t> FromHex(const char* hex) {
    std::vector<uint8_t> bytes;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    return bytes;
}

// The objects of the stream go into the world as the loader puts them,
// then every object's bounds and every panel point's world place.
int LoadObjects(World* world, const std::vector<uint8_t>& bytes) {
    MemoryStream m(bytes);
    while (m.file.BytesLeft() > 0) {
        const char* error = nullptr;
        WorldObject* o = CreateWorldObject(&m.file, m.version, &error);
        if (!o) break;
        if (!world->AppendObject(o)) {
            DestroyWorldObject(o);
            break;
        }
    }
    for (int i = 0; i < world->objectCount; i++) world->objects[i]->ComputeBounds();
    for (int i = 0; i < world->objectCount; i++) {
        if (world->objects[i]->GetType() != WOT_POINT_LIST) continue;
        auto* p = static_cast<PointListObject*>(world->objects[i]);
        for (int k = 0; k < p->pointCount; k++) {
            FixVec v;
            p->GetPointWorld(PANEL_AS_STORED, k, &v);
        }
    }
    return world->objectCount;
}

}  // namespace

TEST(FoundInputs, PanelOfHugeHeadingIsReadWithinATurn) {
    shapefix::TestWorld tw;
    ASSERT_EQ(LoadObjects(tw.world, FromHex("564b5254535400fc08000000000014000321020408640201030300770101fa00"
                                            "0300003f0000030001770000000000030001017700000003")),
              1);
    auto* p = static_cast<PointListObject*>(tw.world->objects[0]);
    EXPECT_TRUE(std::isfinite(p->heading));
    EXPECT_LE(std::fabs(p->heading), 6.2832f);
}

TEST(FoundInputs, PanelExtentsNearTheEndsOfTheRange) {
    shapefix::TestWorld tw;
    EXPECT_GE(
        LoadObjects(tw.world,
                    FromHex("564b5254535400fc08000a0000001400022102000000000000000000020103ffc40000803f030000"
                            "00ffc400002b000100002b0000f4010001000000000000000000f401000100000100002b")),
        1);
    for (int i = 0; i < tw.world->objectCount; i++) EXPECT_GE(tw.world->objects[i]->radius, 0);
}

TEST(FoundInputs, ShapeBetweenPanelsOfExtremeLaterals) {
    shapefix::TestWorld tw;
    EXPECT_GE(LoadObjects(
                  tw.world,
                  FromHex("564b5254535400fc0800000000000a0000001400000000000000003f03000200000010410000c03f02"
                          "01030401000100000002000000ffff0000803e0000003f010000000000030000000100000080be0000"
                          "0000020000000000000009000000fa0000000000000000000000000002000101f40101000100010000"
                          "0000040000003fcd00000000000002000101f4010100010001000000010000040000003f5d")),
              1);
    for (int i = 0; i < tw.world->objectCount; i++) {
        if (tw.world->objects[i]->GetType() != WOT_SHAPE_MESH) continue;
        auto* s = static_cast<ShapeMeshObject*>(tw.world->objects[i]);
        EXPECT_GE(s->length, 0);
    }
}

TEST(FoundInputs, PresetOfHugeSunIntensityLightsWithinRange) {
    const std::vector<uint8_t> input = FromHex(
        "00564b5254535400fc0000000000000000000000000000000000000000000000000000000065000000caf249710000000000"
        "000000000000000000000000000000000000000000000000000000");
    World world;
    CurrentWorld = &world;
    Camera camera{};
    CurrentCamera = &camera;
    MemoryStream m(std::vector<uint8_t>(input.begin() + 1, input.end()));
    world.presets = static_cast<EnvironmentPreset*>(std::calloc(1, sizeof(EnvironmentPreset)));
    ASSERT_TRUE(EnvironmentPreset::Read(&world.presets[0], &m.file, m.version));
    world.presetCount = 1;
    world.environment = input[0];
    EXPECT_TRUE(std::isfinite(world.presets[0].sunIntensity));
    EXPECT_LE(world.presets[0].sunIntensity, PRESET_INTENSITY_LIMIT);
    world.ApplyEnvironment();
    // 0x65 = 101 times the greatest factor.
    EXPECT_EQ(camera.sunLight[0], 101 * static_cast<int32_t>(PRESET_INTENSITY_LIMIT));
    EXPECT_EQ(camera.sunLight[1], 0);
    CurrentCamera = nullptr;
    CurrentWorld = nullptr;
}
