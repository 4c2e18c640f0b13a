// Corrupt and hostile input for the world object readers: a stream of stored
// objects of every kind the factory makes (headers of both versions, panels,
// shapes, cameras, start grids and the scenery records), the material table
// and the path splines. A refused object is never handed out; an accepted
// one holds only counts and indices that fit.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/datafile.h"
#include "shape_fixture.h"
#include "shell/messages.h"
#include "support/bytewriter.h"
#include "support/corrupt.h"
#include "world/material.h"
#include "world/meshobject.h"
#include "world/panel.h"
#include "world/pathspline.h"
#include "world/shapemesh.h"
#include "world/startgrid.h"
#include "world/worldobject.h"

using testutil::ByteWriter;
using testutil::CorruptPlan;
using testutil::ForEachCorruption;
using testutil::MemoryStream;

namespace {

constexpr int32_t M = 65536;

void Header(ByteWriter& w, int type) { w.U8(type).U8(0).U8(0).U8(0).I32(10 * M).I32(20 * M); }

// One object of each kind the factory makes, in the form of version 252.
ByteWriter ObjectStream(std::vector<size_t>* countFields) {
    ByteWriter w(252);
    // A panel: two points, one triangle, linked indices.
    Header(w, WOT_POINT_LIST);
    w.U8(PANEL_LINKED | PANEL_EXTRA_FLOAT).U8(0x21).I16(2).F32(9.0f).F32(1.5f);
    countFields->push_back(w.size());
    w.U8(2).U8(1).U8(3).U8(4).I16(1).I16(1);
    w.I32(2 * M).I32(-M).F32(0.25f).F32(0.5f).U8(1).U8(0).U8(0).U8(0);
    w.I32(3 * M).I32(M).F32(-0.25f).F32(0.0f).U8(2).U8(0).U8(0).U8(0);
    w.U8(0).U8(1).U8(1).U8(0x40);
    // A plain panel of three points, linked to by the first.
    Header(w, WOT_POINT_LIST);
    w.U8(0).U8(0).I16(0).F32(0.5f);
    countFields->push_back(w.size());
    w.U8(3).U8(0).U8(0).U8(0);
    for (int i = 0; i < 3; i++)
        w.I32((i - 1) * 4 * M).I32(0).F32(0).F32(0).U8(i == 0 ? 1 : i == 2 ? 2 : 0).U8(0).U8(0).U8(0);
    // A shape with two segments and two faces (no stored position) between
    // the two panels.
    w.U8(WOT_SHAPE_MESH).U8(0).U8(0).U8(0);
    w.I16(SHAPE_SOLID).I16(0).U8(1).U8(7).U8(2).U8(9).I16(0).I16(1);
    countFields->push_back(w.size());
    w.U8(4).U8(5).U8(2).U8(2).I32(0x30003);
    w.U8(2).U8(0x30).U8(0).U8(1).F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f);
    w.U8(1).U8(0).U8(1).U8(1).F32(0).F32(0).F32(0).F32(0);
    w.I16(2).U8(1).U8(1).I16(500).U8(1).U8(0);
    w.I16(1).U8(1).U8(0).I16(0).U8(3).U8(3).I32(0).I32(1);
    w.F32(2.5f).F32(7.0f);
    // A camera with distances.
    Header(w, WOT_CAMERA);
    w.I32(CAMERA_ZOOM_BY_DISTANCE).F32(2).F32(0.5f).F32(0.1f).F32(1.5f).F32(120).F32(0.5f).F32(20);
    // A curved start grid.
    Header(w, WOT_CURVE);
    w.I32(GRID_CURVED).U8(2).U8(24).U8(3).U8(1).F32(0).F32(1.25f).F32(8).F32(16).F32(8);
    w.I32(-10 * M).I32(-90 * M).F32(1.0f);
    // The scenery records.
    Header(w, WOT_MODEL);
    w.F32(1.5f).I32(7).I32(3);
    Header(w, WOT_HUMAN_FIGURE);
    w.I32(7).F32(0.5f).F32(1.5f);
    Header(w, WOT_SPEED_ZONE);
    w.I32(1).U8(50).U8(1).U8(2).U8(3).F32(0).F32(0).F32(5).F32(30).I32(1).I32(2).I32(3).F32(4);
    Header(w, WOT_WIND_MESH);
    w.I32(1).I32(2).F32(3).F32(0.4f).F32(0.8f).I32(3).I32(9).I32(16);
    w.F32(2).F32(2).F32(0).I32(0).I32(1).I32(0x01020304).I32(0x05060708);
    Header(w, WOT_CROWD);
    w.I32(7).I32(2).F32(0).F32(8).F32(1).F32(2).F32(0.1f).F32(0.9f);
    Header(w, WOT_CHAIN);
    countFields->push_back(w.size());
    w.I32(0).F32(5).F32(2).F32(1).I16(3).I16(0);
    // The same panel in the header form of version 250 would need another
    // stream version, so the old form is left to its own tests.
    return w;
}

// Every count and index of an accepted object within its table.
void ExpectConsistent(WorldObject* o) {
    const int type = o->GetType();
    EXPECT_GE(type, WOT_LAYOUT);
    EXPECT_LE(type, WOT_CURVE);
    if (type == WOT_POINT_LIST) {
        auto* p = static_cast<PointListObject*>(o);
        if (p->pointCount) { EXPECT_NE(p->points, nullptr); }
        for (int i = 0; i < p->pointCount; i++) (void)p->points[i].lateral;
        for (int t = 0; t < p->triangleCount; t++) {
            for (int k = 0; k < 3; k++) EXPECT_LT(p->triangles[t].point[k], p->pointCount);
        }
    } else if (type == WOT_SHAPE_MESH) {
        auto* s = static_cast<ShapeMeshObject*>(o);
        for (int i = 0; i < s->segmentCount; i++) (void)s->segments[i].kind;
        for (int f = 0; f < s->faceCount; f++) {
            EXPECT_LT(s->faces[f].material, CurrentWorld->materialCount);
            EXPECT_LT(s->faces[f].firstSegment, s->segmentCount);
            EXPECT_LT(s->faces[f].secondSegment, s->segmentCount);
        }
    }
}

}  // namespace

namespace {

// Makes every object of a valid stream in turn; the number made, or -1 when
// one is refused or the stream does not end exactly after the last.
int ObjectsMade(const std::vector<uint8_t>& bytes) {
    MemoryStream m(bytes);
    int made = 0;
    while (m.file.BytesLeft() > 0) {
        const char* error = nullptr;
        WorldObject* o = CreateWorldObject(&m.file, m.version, &error);
        if (!o) {
            ADD_FAILURE() << made << ": " << (error ? error : "");
            return -1;
        }
        DestroyWorldObject(o);
        made++;
    }
    return made;
}

}  // namespace

TEST(ReaderRobustness, WorldObjectStreamsOfCorruptBytes) {
    shapefix::TestWorld tw;
    std::vector<size_t> fields;
    const ByteWriter valid = ObjectStream(&fields);
    // The valid stream makes every object and ends exactly.
    { EXPECT_EQ(ObjectsMade(valid.bytes), 11); }
    CorruptPlan plan;
    plan.mutations = 350;
    plan.tails = 50;
    plan.truncStep = 2;
    for (size_t at : fields) {
        plan.fields.push_back(at);
        plan.shortFields.push_back(at);
    }
    ForEachCorruption(
        valid.bytes,
        [&](const std::vector<uint8_t>& bytes) {
            // The objects go into the world, so that the indices of linked
            // panels and shape profiles name objects that are there.
            World* world = tw.world;
            MemoryStream m(bytes);
            for (int made = 0; made < 20 && m.file.BytesLeft() > 0; made++) {
                const char* error = nullptr;
                WorldObject* o = CreateWorldObject(&m.file, m.version, &error);
                if (!o) {
                    EXPECT_NE(error, nullptr);
                    break;
                }
                ExpectConsistent(o);
                ASSERT_TRUE(world->AppendObject(o));
            }
            // The loader's next step: bounds from the stored positions and sizes.
            for (int i = 0; i < world->objectCount; i++) world->objects[i]->ComputeBounds();
            for (int i = 0; i < world->objectCount; i++) {
                DestroyWorldObject(world->objects[i]);
                world->objects[i] = nullptr;
            }
            world->objectCount = 0;
        },
        plan);
}

TEST(ReaderRobustness, MaterialTablesOfCorruptBytes) {
    ByteWriter w;
    w.I16(2).U8(7).U8(0);
    for (int r = 0; r < 2; r++) {
        w.U8(9).U8(1).U8(0xA1).U8(0xA2).U8(0).U8(0).U8(2).U8(0xA3).I32(0x00102030);
        for (int i = 0; i < 40; i++) w.U8(i < 5 ? 'a' + i : 0);
        w.U8(200).U8(150).U8(100).U8(0);
        w.U8(4).U8(0xB1).U8(0xB2).U8(0xB3);
        w.U8(1).U8(0xB4).U8(2).U8(3).U8(6).U8(0xB5).U8(16);  // rows 1, entries 2, columns 3
        w.U8(5);                                             // option bits 0 and 2
        w.U8(2).U8(40).U8(3).U8(0xC4);
        w.I32(-7).F32(1).F32(2).F32(3).F32(5).F32(6).F32(7);
        w.I32(0x01FF0000).I32(0x0000FF00);
        w.I32(0x4000).I32(0x8000).I32(0x10000);
        for (int i = 0; i < 6; i++) w.I32(i);
    }
    CorruptPlan plan;
    plan.mutations = 400;
    plan.shortFields = {8};
    for (size_t at : {size_t(8 + 4 + 12 + 40 + 8), size_t(8 + 4 + 12 + 40 + 8 + 4)})
        plan.fields.push_back(at);
    ForEachCorruption(
        w.bytes,
        [](const std::vector<uint8_t>& bytes) {
            MemoryStream m(bytes);
            TrackMaterial* own = static_cast<TrackMaterial*>(std::calloc(1, sizeof(TrackMaterial)));
            TrackMaterial* materials = own;
            int32_t count = 1;
            if (TrackMaterial::ReadAll(&m.file, 251, &materials, &count)) {
                ASSERT_GE(count, 0);
                EXPECT_LE(static_cast<size_t>(count) * 16, bytes.size());
                for (int i = 0; i < count; i++) {
                    const TrackMaterial& t = materials[i];
                    EXPECT_LT(std::strlen(t.name), sizeof t.name);
                    EXPECT_LT(std::strlen(t.textureName), sizeof t.textureName);
                    for (int k = 0; k < t.colourEntryCount; k++) (void)t.colourEntries[k].r;
                    for (int k = 0; k < t.lightColumns; k++) (void)t.columnBounds[k];
                    for (int k = 0; k < t.lightRows * t.lightColumns; k++) { (void)t.lightValues[k]; }
                }
                TrackMaterial::FreeAll(materials, count);
            } else {
                EXPECT_EQ(materials, nullptr);
                EXPECT_EQ(count, 0);
            }
            std::free(own);
        },
        plan);
}

TEST(ReaderRobustness, PathSplinesOfCorruptBytes) {
    ByteWriter w;
    for (int i = 0; i < 3; i++)
        w.I16(-2).Zeros(2).U8(0xF6).U8(25).Zeros(2).I32(8).I32(2).F32(1.5f).F32(-0.5f);
    ForEachCorruption(w.bytes, [](const std::vector<uint8_t>& bytes) {
        MemoryStream m(bytes);
        for (int i = 0; i < 4; i++) {
            PathSpline spline{};
            if (!spline.Read(&m.file)) break;
        }
    });
}

TEST(ReaderRobustness, OldFormObjectStreamsOfCorruptBytes) {
    shapefix::TestWorld tw;
    // Headers of the older form: type, flags, a mask word; flags bit 7 adds
    // the cell radius and three dropped bytes.
    ByteWriter w(250);
    std::vector<size_t> fields;
    w.U8(WOT_POINT_LIST).U8(0x81).I16(3).U8(20).Zeros(3).I32(M).I32(2 * M);
    w.U8(0).U8(0).I16(0).F32(0.0f);
    fields.push_back(w.size());
    w.U8(1).U8(0).U8(0).U8(0).I32(M).I32(0).F32(0).F32(0).U8(0).U8(0).U8(0).U8(0);
    w.U8(WOT_SHAPE_MESH).U8(0x03).I16(5);
    w.I16(1).I16(0x7777).I32(1).I32(3).I32(5).I32(4).F32(1.5f).F32(2.0f);
    fields.push_back(w.size());
    w.I32(1).I32(2).I32(0).U8(2).U8(0).U8(0).U8(0).F32(0).F32(0).F32(0).F32(0);
    fields.push_back(w.size());
    w.I32(1).I16(1).U8(1).U8(0).I16(0).U8(0).U8(0).I32(0).I32(0);  // equal bytes: two ints follow
    w.U8(6).U8(3).I16(5).I32(9).I32(0);
    w.U8(WOT_CAMERA).U8(0).I16(0).I32(0).I32(0);
    w.I32(0).F32(2).F32(0.5f).F32(0.1f).F32(1.5f);
    { EXPECT_EQ(ObjectsMade(w.bytes), 3); }
    CorruptPlan plan;
    plan.mutations = 400;
    plan.fields = fields;
    ForEachCorruption(
        w.bytes,
        [](const std::vector<uint8_t>& bytes) {
            MemoryStream m(bytes);
            for (int made = 0; made < 10 && m.file.BytesLeft() > 0; made++) {
                WorldObject* o = CreateWorldObject(&m.file, m.version, nullptr);
                if (!o) break;
                ExpectConsistent(o);
                o->ComputeBounds();
                DestroyWorldObject(o);
            }
        },
        plan);
}

TEST(ReaderRobustness, FirstLayoutMaterialsAndLightDataOfCorruptBytes) {
    // The first material layout stores its counts as 32-bit words.
    ByteWriter w;
    w.I16(2).U8(0).U8(0);
    std::vector<size_t> fields;
    for (int r = 0; r < 2; r++) {
        for (int i = 0; i < 32; i++) w.U8(i < 4 ? 'a' + i : 0);
        w.U8(10).U8(20).U8(30).U8(0);
        fields.push_back(w.size());
        w.I32(1).I32(0x44);
        w.U8(5).U8(6).U8(7).U8(8);
        fields.push_back(w.size());
        w.I32(2).I32(0x00402010).I32(0x00102040);
        fields.push_back(w.size());
        w.I32(2).I32(0x10000).I32(0x20000);
        w.I32(0).I32(1);
        w.I32(3).I32(0x55).I32(0x29).I32(0x01022803);
    }
    CorruptPlan plan;
    plan.mutations = 300;
    plan.fields = fields;
    ForEachCorruption(
        w.bytes,
        [](const std::vector<uint8_t>& bytes) {
            for (int32_t version : {251, 252}) {
                MemoryStream m(bytes);
                TrackMaterial* materials = nullptr;
                int32_t count = 0;
                if (TrackMaterial::ReadAll(&m.file, version, &materials, &count)) {
                    for (int i = 0; i < count; i++) {
                        const TrackMaterial& t = materials[i];
                        for (int k = 0; k < t.colourEntryCount; k++) (void)t.colourEntries[k].r;
                        for (int k = 0; k < t.lightColumns; k++) (void)t.columnBounds[k];
                        for (int k = 0; k < t.lightRows * t.lightColumns; k++) (void)t.lightValues[k];
                    }
                    TrackMaterial::FreeAll(materials, count);
                } else {
                    EXPECT_EQ(materials, nullptr);
                    EXPECT_EQ(count, 0);
                }
            }
        },
        plan);

    // The light data of a mesh object: four lists of three counts.
    ByteWriter d;
    d.U8(1).U8(0).U8(0).U8(0);
    std::vector<size_t> listFields;
    for (int l = 0; l < 4; l++) {
        listFields.push_back(d.size());
        d.I32(2).I32(0x11).I32(0x22);
        listFields.push_back(d.size());
        d.I32(1).I32(0x33);
        listFields.push_back(d.size());
        d.I32(1).I32(7).I32(0x44);
    }
    d.F32(0.75f);
    CorruptPlan lightPlan;
    lightPlan.fields = listFields;
    ForEachCorruption(
        d.bytes,
        [](const std::vector<uint8_t>& bytes) {
            MemoryStream m(bytes);
            PresetLightData data{};
            if (PresetLightData::Read(&data, &m.file, 252)) {
                if (data.present) {
                    ASSERT_NE(data.lists, nullptr);
                    for (int l = 0; l < LIGHT_LISTS; l++) {
                        const LightList& list = data.lists[l];
                        ASSERT_GE(list.countA, 0);
                        ASSERT_GE(list.countB, 0);
                        ASSERT_GE(list.countC, 0);
                        EXPECT_LE(size_t(list.countA + list.countB + list.countC) * 4, bytes.size());
                        for (int k = 0; k < list.countA; k++) (void)list.itemsA[k];
                        for (int k = 0; k < list.countB; k++) (void)list.itemsB[k];
                        for (int k = 0; k < list.countC; k++) (void)list.itemsC[k];
                    }
                }
            } else {
                EXPECT_EQ(data.present, 0);
                EXPECT_EQ(data.lists, nullptr);
            }
            PresetLightData::Free(&data);
        },
        lightPlan);
}
