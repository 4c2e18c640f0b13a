// The scenery objects' stored records, read byte-exactly through the
// factory, and their bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base/datafile.h"
#include "support/bytewriter.h"
#include "world/sceneryobjects.h"
#include "world/world.h"

using testutil::ByteWriter;

namespace {

struct Made {
    explicit Made(ByteWriter w) : bytes(w.U8(0x99).bytes) {
        int32_t version = 0;
        s.OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &version);
        object = CreateWorldObject(&s, 251);
    }
    ~Made() {
        DestroyWorldObject(object);
        s.Close();
    }
    bool ReadExactly() { return s.ReadByte() == 0x99 && s.BytesLeft() == 0; }
    std::vector<uint8_t> bytes;
    DataFile s;
    WorldObject* object = nullptr;
};

ByteWriter Header(int type) {
    ByteWriter w;
    w.U8(type).U8(0).U8(0).U8(0).I32(10 * 65536).I32(20 * 65536);
    return w;
}

TEST(SceneryObjects, EachRecordIsReadToItsLastByte) {
    struct Case {
        int type;
        ByteWriter record;
    } cases[] = {
        {WOT_MODEL, ByteWriter(0).F32(1.5f).I32(7).I32(3)},
        {WOT_HUMAN_FIGURE, ByteWriter(0).I32(7).F32(0.5f).F32(1.5f)},
        {WOT_SPEED_ZONE, ByteWriter(0).I32(0).U8(50).U8(1).U8(2).U8(3).F32(0).F32(0).F32(5).F32(30)},
        {WOT_SPEED_ZONE,
         ByteWriter(0).I32(1).U8(50).U8(1).U8(2).U8(3).F32(0).F32(0).F32(5).F32(30).I32(1).I32(2).I32(3).F32(
             4)},
        {WOT_WIND_MESH, ByteWriter(0)
                            .I32(1)
                            .I32(2)
                            .F32(3)
                            .F32(0.4f)
                            .F32(0.8f)
                            .I32(3)
                            .I32(9)
                            .I32(16)
                            .F32(2)
                            .F32(2)
                            .F32(0)
                            .I32(0)
                            .I32(1)
                            .I32(0x01020304)
                            .I32(0x05060708)},
        {WOT_CROWD, ByteWriter(0).I32(7).I32(2).F32(0).F32(8).F32(1).F32(2).F32(0.1f).F32(0.9f)},
        {WOT_CHAIN, ByteWriter(0).I32(0).F32(5).F32(2).F32(1).I16(3).I16(0)},
    };
    for (Case& c : cases) {
        ByteWriter w = Header(c.type);
        // The record builder's own eight-byte header is not part of the record.
        w.bytes.insert(w.bytes.end(), c.record.bytes.begin() + 8, c.record.bytes.end());
        Made m(w);
        ASSERT_NE(m.object, nullptr) << c.type;
        EXPECT_EQ(m.object->GetType(), c.type);
        EXPECT_TRUE(m.ReadExactly()) << c.type;
        EXPECT_EQ(m.object->x, 10 * 65536);
    }
}

TEST(SceneryObjects, SpeedZoneRecordAndRadius) {
    ByteWriter w = Header(WOT_SPEED_ZONE);
    w.I32(0).U8(60).U8(1).U8(2).U8(3).F32(0.25f).F32(1.5f).F32(5.0f).F32(30.0f);
    Made m(w);
    auto* zone = static_cast<SpeedZoneObject*>(m.object);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->speedLimit, 60);
    EXPECT_EQ(zone->zoneBytes[2], 3);
    EXPECT_FLOAT_EQ(zone->heading, 0.25f);
    EXPECT_EQ(zone->pathPoint.x, 0);  // no path point without flags bit 0
    zone->ComputeBounds();
    EXPECT_NEAR(zone->radius / 65536.0, 30.4138, 1e-3);
    EXPECT_EQ(zone->boundXMin, zone->x - zone->radius);
    EXPECT_EQ(zone->boundYMax, zone->y + zone->radius);
    EXPECT_TRUE(zone->Contains(zone->x, zone->y));
    EXPECT_FALSE(zone->Contains(zone->x + 40 * 65536, zone->y));
}

TEST(SceneryObjects, ClothSizesAreClamped) {
    struct Case {
        float width, height, wantWidth, wantHeight;
    } cases[] = {{8.0f, 2.0f, 4.0f, 1.0f},
                 {0.2f, 0.1f, 1.0f, 0.5f},
                 {4.0f, 5.0f, 4.0f, 3.0f},
                 {2.0f, 1.0f, 2.0f, 1.0f}};
    for (const Case& c : cases) {
        ByteWriter w = Header(WOT_CHAIN);
        w.I32(0).F32(5.0f).F32(c.width).F32(c.height).I16(7).I16(0);
        Made m(w);
        auto* cloth = static_cast<ChainObject*>(m.object);
        ASSERT_NE(cloth, nullptr);
        EXPECT_FLOAT_EQ(cloth->width, c.wantWidth) << c.width;
        EXPECT_FLOAT_EQ(cloth->height, c.wantHeight) << c.height;
        EXPECT_EQ(cloth->material, 7);
    }
}

TEST(SceneryObjects, ClothMaterialMustBeOneOfTheLoadingWorlds) {
    auto world = std::make_unique<World>();
    CurrentWorld = world.get();
    world->loadState = 5;
    world->materialCount = 2;
    for (int material : {1, 2}) {
        ByteWriter w = Header(WOT_CHAIN);
        w.I32(0).F32(5.0f).F32(2.0f).F32(1.0f).I16(material).I16(0);
        Made m(w);
        EXPECT_EQ(m.object != nullptr, material < 2) << material;
    }
    world.reset();
    EXPECT_EQ(CurrentWorld, nullptr);
}

TEST(SceneryObjects, ClothResetFixesItsFirstColumn) {
    ChainObject cloth(0, 0);
    cloth.topHeight = 4.0f;
    cloth.width = 2.0f;
    cloth.height = 1.5f;
    cloth.ComputeBounds();
    EXPECT_EQ(cloth.centreZ, static_cast<int32_t>(3.25 * 65536));
    for (int j = 0; j < 4; j++) {
        EXPECT_EQ(cloth.nodes[j * 5].free, 0);
        EXPECT_EQ(cloth.nodes[j * 5 + 1].free, 1);
        EXPECT_EQ(cloth.nodes[j * 5 + 4].position[0], 2 * 65536);
        EXPECT_EQ(cloth.nodes[j * 5].position[2], static_cast<int32_t>((4.0 - j * 0.5) * 65536));
    }
    EXPECT_EQ(cloth.nodes[20].position[0], static_cast<int32_t>(0.25 * 65536));
}

TEST(SceneryObjects, CrowdAndFigureSpheres) {
    CrowdObject crowd(0, 0);
    crowd.length = 8.0f;
    crowd.startHeight = 1.0f;
    crowd.endHeight = 4.0f;
    crowd.ComputeBounds();
    EXPECT_EQ(crowd.centreZ, static_cast<int32_t>(2.5 * 65536));
    EXPECT_EQ(crowd.radius, 6 * 65536);  // sqrt(16 + 9) + 1
    HumanFigureObject figure(5, 6);
    figure.height = 0.5f;
    figure.ComputeBounds();
    EXPECT_EQ(figure.radius, 2 * 65536);
    EXPECT_EQ(figure.centreZ, 32768);
    EXPECT_EQ(figure.boundXMax, 5);
}

}  // namespace
