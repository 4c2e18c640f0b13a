// The stored object header in both forms, the factory by type, the open
// variant rule and the camera point record.
#include <gtest/gtest.h>

#include <cstring>

#include "base/datafile.h"
#include "support/bytewriter.h"
#include "world/worldobject.h"

using testutil::ByteWriter;

namespace {

struct Stream {
    explicit Stream(const ByteWriter& w) : bytes(w.bytes) {
        int32_t version = 0;
        EXPECT_TRUE(s.OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &version));
    }
    ~Stream() { s.Close(); }
    std::vector<uint8_t> bytes;
    DataFile s;
};

TEST(WorldObjectHeader, StoredFormsOfBothVersions) {
    struct Case {
        const char* what;
        int version;
        ByteWriter bytes;
        uint8_t flags;
        uint8_t cellRadius;
        uint32_t mask;
    };
    Case cases[] = {
        {"new form with a mask", 251, ByteWriter().U8(10).U8(0x83).U8(7).U8(0xEE).I32(6), 3, 7, 0x10007u},
        {"new form without a mask", 252, ByteWriter().U8(10).U8(0x03).U8(0).U8(0), 3, 0, 0xFFFFFFFFu},
        {"old form, both directions", 250, ByteWriter().U8(10).U8(0x03).I16(6), 0, 0, 0x70007u},
        {"old form, reversed only", 250, ByteWriter().U8(10).U8(0x02).I16(6), 0, 0, 0x70001u},
        {"old form with a cell radius", 250, ByteWriter().U8(10).U8(0x84).I16(0).U8(40).U8(1).U8(2).U8(3), 4,
         40, 0x10001u},
    };
    for (Case& c : cases) {
        c.bytes.I32(0x12345).I32(-0x20000).U8(0x5A);
        Stream in(c.bytes);
        WorldObjectHeader h;
        ReadWorldObjectHeader(&in.s, c.version, &h);
        EXPECT_EQ(h.type, 10) << c.what;
        EXPECT_EQ(h.flags, c.flags) << c.what;
        EXPECT_EQ(h.cellRadius, c.cellRadius) << c.what;
        EXPECT_EQ(h.configMask, c.mask) << c.what;
        EXPECT_EQ(h.x, 0x12345) << c.what;
        EXPECT_EQ(h.y, -0x20000) << c.what;
        EXPECT_EQ(in.s.ReadByte(), 0x5A) << c.what;  // exactly the header was read
    }
}

TEST(WorldObjectHeader, ShapeMeshStoresNoPosition) {
    Stream in(ByteWriter().U8(9).U8(0).U8(0).U8(0).I32(77));
    WorldObjectHeader h;
    ReadWorldObjectHeader(&in.s, 251, &h);
    EXPECT_EQ(h.type, 9);
    EXPECT_EQ(h.x, 0);
    EXPECT_EQ(in.s.ReadInt(), 77);
}

TEST(WorldObjectFactory, MakesACameraWithTheHeaderValues) {
    ByteWriter w;
    w.U8(10).U8(0x81).U8(12).U8(0).I32(0x30).I32(65536 * 5).I32(65536 * 6);
    w.I32(0).F32(3.5f).F32(1.25f).F32(-0.5f).F32(2.0f).U8(0x77);
    Stream in(w);
    const char* error = "unset";
    WorldObject* o = CreateWorldObject(&in.s, 251, &error);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(o->GetType(), WOT_CAMERA);
    EXPECT_EQ(o->flags, 1);
    EXPECT_EQ(o->cellRadius, 12);
    EXPECT_EQ(o->configMask, 0x10031u);
    FixVec p;
    float heading = 0;
    o->GetPosition(&p, &heading);
    EXPECT_EQ(p.x, 65536 * 5);
    EXPECT_EQ(p.y, 65536 * 6);
    EXPECT_EQ(p.z, 0);
    EXPECT_FLOAT_EQ(heading, 1.25f);
    auto* camera = static_cast<TrackCameraObject*>(o);
    EXPECT_FLOAT_EQ(camera->height, 3.5f);
    EXPECT_FLOAT_EQ(camera->pitch, -0.5f);
    EXPECT_FLOAT_EQ(camera->zoom, 2.0f);
    EXPECT_FLOAT_EQ(camera->farDistance, 100.0f);
    EXPECT_FLOAT_EQ(camera->nearZoom, 1.0f);
    EXPECT_FLOAT_EQ(camera->nearDistance, 10.0f);
    EXPECT_EQ(in.s.ReadByte(), 0x77);  // the record was 20 bytes
    DestroyWorldObject(o);
}

TEST(WorldObjectFactory, CameraRecordWithDistancesAndClampedZooms) {
    struct Case {
        float zoom, nearZoom, wantZoom, wantNear;
    } cases[] = {{0.01f, 9.0f, 0.05f, 4.0f}, {9.0f, 0.01f, 4.0f, 0.05f}, {1.5f, 0.5f, 1.5f, 0.5f}};
    for (const Case& c : cases) {
        ByteWriter w;
        w.U8(10).U8(0).I16(0).I32(0).I32(0);  // old header and position
        w.I32(CAMERA_ZOOM_BY_DISTANCE).F32(1).F32(0).F32(0).F32(c.zoom);
        w.F32(250.0f).F32(c.nearZoom).F32(20.0f).U8(0x66);
        Stream in(w);
        WorldObject* o = CreateWorldObject(&in.s, 250);
        ASSERT_NE(o, nullptr);
        auto* camera = static_cast<TrackCameraObject*>(o);
        EXPECT_FLOAT_EQ(camera->zoom, c.wantZoom);
        EXPECT_FLOAT_EQ(camera->nearZoom, c.wantNear);
        EXPECT_FLOAT_EQ(camera->farDistance, 250.0f);
        EXPECT_FLOAT_EQ(camera->nearDistance, 20.0f);
        EXPECT_EQ(in.s.ReadByte(), 0x66);  // the record was 32 bytes
        DestroyWorldObject(o);
    }
}

TEST(WorldObjectFactory, RefusesTypesItCannotMake) {
    // Unknown types, type 12, and types whose readers this program lacks.
    for (int type : {0, 3, 12, 16, 255, 4, 8, 9, 15}) {
        ByteWriter w;
        w.U8(type).U8(0).U8(0).U8(0).I32(1).I32(2).U8(0x55);
        Stream in(w);
        const char* error = nullptr;
        EXPECT_EQ(CreateWorldObject(&in.s, 251, &error), nullptr) << type;
        ASSERT_NE(error, nullptr) << type;
        EXPECT_NE(std::strstr(error, std::to_string(type).c_str()), nullptr) << error;
    }
    Stream empty(ByteWriter{});
    EXPECT_EQ(CreateWorldObject(&empty.s, 251), nullptr);  // nothing left to read
}

TEST(WorldObject, HiddenInOpenVariantByMode) {
    struct Case {
        uint8_t mode;
        uint32_t mask;
        bool hidden;
    } cases[] = {
        {WOF_OPEN_NEVER, 0xFFFFFFFFu, true},       {WOF_OPEN_ALWAYS, 0x00000002u, false},
        {WOF_OPEN_BY_MASK, 0xFFFFFFFFu, false},    {WOF_OPEN_BY_MASK, 0xFFFEFFFEu, false},
        {WOF_OPEN_BY_MASK, 0x10007u, true},        {WOF_OPEN_AS_CURRENT, 0xFFFFFFFBu, true},
        {WOF_OPEN_AS_CURRENT, 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases) {
        TrackCameraObject o(0, 0);
        o.flags = static_cast<uint8_t>(c.mode | WOF_BOUNDS_SET);
        o.configMask = c.mask;
        EXPECT_EQ(o.HiddenInOpenVariant(), c.hidden) << int(c.mode) << " " << std::hex << c.mask;
    }
}

TEST(WorldObject, CameraPointBoundsAndPosition) {
    TrackCameraObject o(100, -200);
    EXPECT_EQ(o.configMask, 0xFFFFFFFFu);
    EXPECT_EQ(o.flags, 0);
    o.radius = 5;
    o.ComputeBounds();
    EXPECT_EQ(o.boundXMin, 100);
    EXPECT_EQ(o.boundXMax, 100);
    EXPECT_EQ(o.boundYMin, -200);
    EXPECT_EQ(o.boundYMax, -200);
    EXPECT_EQ(o.radius, 0);
    EXPECT_EQ(o.flags & WOF_BOUNDS_SET, WOF_BOUNDS_SET);
    const FixVec p{7, 8, 9};
    o.SetPosition(&p, 0.75f);
    EXPECT_EQ(o.x, 7);
    EXPECT_EQ(o.y, 8);
    EXPECT_FLOAT_EQ(o.heading, 0.75f);
    EXPECT_EQ(o.QueryPoint(7, 8, 100), 0);
    EXPECT_FALSE(o.IsMeshObject());
    EXPECT_FALSE(o.IsStaticCollider());
}

}  // namespace
