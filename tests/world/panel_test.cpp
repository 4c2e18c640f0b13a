// Point-list panels: the stored form, bounds and sides, the reversed access
// that the lofts use, linked panels and the vertex colour rule.
#include <gtest/gtest.h>

#include <cmath>

#include "base/colour.h"
#include "base/datafile.h"
#include "shape_fixture.h"
#include "support/bytewriter.h"
#include "world/worldobject.h"

using namespace shapefix;
using testutil::ByteWriter;

namespace {

constexpr uint8_t PANEL_EXTRA_FLAG_BITS = PANEL_LINKED | PANEL_EXTRA_FLOAT;

// A panel record: flags with the dropped float and the linked indices, two
// points and one triangle, then a sentinel byte.
ByteWriter PanelRecord(int pointCount, int triangleCount, int corner = 1) {
    ByteWriter w;
    w.U8(PANEL_EXTRA_FLAG_BITS).U8(0x21).I16(2);
    w.F32(9.0f);  // dropped
    w.F32(1.5f);  // heading
    w.U8(pointCount).U8(triangleCount).U8(3).U8(4);
    w.I16(11).I16(12);  // linked indices
    w.I32(2 * M).I32(-M).F32(0.25f).F32(0.5f).U8(1).U8(0).U8(0).U8(0);
    w.I32(3 * M).I32(M).F32(-0.25f).F32(0.0f).U8(2).U8(0).U8(0).U8(0);
    w.U8(0).U8(1).U8(corner).U8(0x40);
    return w;
}

TEST(PanelStoredForm, ReadByteExactly) {
    TestWorld tw;
    ByteWriter w = PanelRecord(2, 1);
    w.U8(0xC3);
    DataFile s;
    int32_t v;
    ASSERT_TRUE(s.OpenMemory(w.bytes.data(), w.size(), &v));
    PointListObject p(0, 0);
    ASSERT_TRUE(p.Read(&s, 252));
    EXPECT_EQ(s.ReadByte(), 0xC3);
    s.Close();
    EXPECT_EQ(p.panelFlags, PANEL_EXTRA_FLAG_BITS);
    EXPECT_EQ(p.secondFlags, 0x21);
    EXPECT_EQ(p.material, 2);
    EXPECT_EQ(p.heading, 1.5f);
    EXPECT_EQ(p.selector1, 3);
    EXPECT_EQ(p.selector2, 4);
    EXPECT_EQ(p.linked1, 11);
    EXPECT_EQ(p.linked2, 12);
    ASSERT_EQ(p.pointCount, 2);
    EXPECT_EQ(p.points[0].height, 2 * M);
    EXPECT_EQ(p.points[0].lateral, -M);
    EXPECT_EQ(p.points[0].slope, 0.25f);  // slope is stored before the angle
    EXPECT_EQ(p.points[0].angle, 0.5f);
    EXPECT_EQ(p.points[1].tag, 2);
    ASSERT_EQ(p.triangleCount, 1);
    EXPECT_EQ(p.triangles[0].point[2], 1);
    EXPECT_EQ(p.triangles[0].sides, 0x40);
    EXPECT_EQ(p.GetTopHeight(), 3 * M);
    p.FreeData();
}

TEST(PanelStoredForm, LyingCountsAndIndicesAreRefused) {
    struct Case {
        const char* what;
        ByteWriter bytes;
    } cases[] = {
        {"more points than the bytes left", PanelRecord(40, 1)},
        {"more triangles than the bytes left", PanelRecord(2, 9)},
        {"a triangle naming a missing point", PanelRecord(2, 1, 7)},
        {"record cut before its counts", ByteWriter().U8(0).U8(0).I16(0).F32(0).U8(1)},
    };
    for (Case& k : cases) {
        TestWorld tw;
        DataFile s;
        int32_t v;
        ASSERT_TRUE(s.OpenMemory(k.bytes.bytes.data(), k.bytes.size(), &v));
        PointListObject p(0, 0);
        EXPECT_FALSE(p.Read(&s, 252)) << k.what;
        s.Close();
        p.FreeData();
    }
}

TEST(PanelStoredForm, FactoryMakesAPanelAtItsPosition) {
    TestWorld tw;
    ByteWriter w;
    w.U8(8).U8(0).U8(0).U8(0).I32(5 * M).I32(-6 * M);
    w.U8(0).U8(0).I16(0).F32(0.0f).U8(0).U8(0).U8(0).U8(0);
    DataFile s;
    int32_t v;
    ASSERT_TRUE(s.OpenMemory(w.bytes.data(), w.size(), &v));
    WorldObject* o = CreateWorldObject(&s, 252);
    s.Close();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetType(), WOT_POINT_LIST);
    EXPECT_EQ(o->x, 5 * M);
    EXPECT_EQ(o->y, -6 * M);
    DestroyWorldObject(o);
}

TEST(Panel, CornerTagsSnapToTheExtremeLaterals) {
    TestWorld tw;
    int i = tw.Panel(0, 0, 0, {{-2, 0}, {0.5f, 1, POINT_TAG_LEAST}, {3, 0}, {1, 2, POINT_TAG_GREATEST}});
    PointListObject* p = tw.PanelObject(i);
    EXPECT_EQ(p->points[1].lateral, -2 * M);
    EXPECT_EQ(p->points[3].lateral, 3 * M);
}

TEST(Panel, ReversedAccessMirrorsThePoints) {
    TestWorld tw;
    int i = tw.Panel(0, 0, 0, {{-1, 0, 1, 0.1f, 0.2f}, {0, 1}, {2, 3, 2, 0.4f, 0.7f}});
    PointListObject* p = tw.PanelObject(i);
    EXPECT_EQ(p->GetPointLateral(2, 0), -2 * M);
    EXPECT_EQ(p->GetPointHeight(2, 0), 3 * M);
    EXPECT_EQ(p->GetPointSlope(2, 0), -0.4f);
    EXPECT_EQ(p->GetPointAngle(2, 0), 0.7f);
    EXPECT_EQ(p->GetPointTag(2, 0), 2);
    EXPECT_EQ(p->GetPointLateral(1, 0), -M);
    FixVec a, b;
    p->GetPointWorld(1, 2, &a);
    p->GetPointWorld(2, 0, &b);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

TEST(Panel, StoredHeadingsThatAreNotNumbersOrTooLargeStayDefined) {
    TestWorld tw;
    int i = tw.Panel(0, 0, 0, {{2, 0}, {3, 1}});
    PointListObject* p = tw.PanelObject(i);
    FixVec straight, got;
    p->GetPointWorld(1, 0, &straight);
    // Not a number: the panel is taken as unturned.
    p->heading = std::nanf("");
    p->GetPointWorld(1, 0, &got);
    EXPECT_EQ(got.x, straight.x);
    EXPECT_EQ(got.y, straight.y);
    p->ComputeBounds();
    // Far beyond the int range of angle units: it wraps to a whole turn's
    // worth of units, as a small one does.
    p->heading = 65536.0f * 65536.0f / 10430.0f;
    p->GetPointWorld(1, 0, &got);
    EXPECT_EQ(got.x, straight.x);
    p->ComputeBounds();
}

TEST(Panel, BoundsSidesAndTheEmptyPanel) {
    TestWorld tw;
    int i = tw.Panel(4, 5, 0, {{-1, 0}, {1, 0}, {1, 2}, {0, 0}});
    PointListObject* p = tw.PanelObject(i);
    p->triangleCount = 3;
    p->triangles = static_cast<PanelTriangle*>(std::calloc(3, sizeof(PanelTriangle)));
    p->triangles[0] = PanelTriangle{{0, 1, 2}, 0};  // counter-clockwise in (lateral, height)
    p->triangles[1] = PanelTriangle{{0, 2, 1}, 0};
    p->triangles[2] = PanelTriangle{{1, 3, 0}, 0};  // three points on one line: no area
    p->ComputeBounds();
    EXPECT_EQ(p->triangles[0].sides, PANEL_SIDE_BACK);
    EXPECT_EQ(p->triangles[1].sides, PANEL_SIDE_FRONT);
    EXPECT_EQ(p->triangles[2].sides, PANEL_SIDE_BACK);
    EXPECT_EQ(p->panelFlags & (PANEL_HAS_FRONT | PANEL_HAS_BACK), PANEL_HAS_FRONT | PANEL_HAS_BACK);
    EXPECT_NEAR(p->radius / 65536.0, std::sqrt(2.0), 1e-4);
    EXPECT_EQ(p->centreX, 4 * M);
    EXPECT_EQ(p->centreZ, M);

    // No triangles: no sphere, and nothing enters the frame draw list.
    int j = tw.Panel(7, 8, 0, {{-1, 0}, {1, 2}});
    PointListObject* q = tw.PanelObject(j);
    EXPECT_EQ(q->radius, 0);
    EXPECT_EQ(q->centreX, 7 * M);
    EXPECT_EQ(q->centreY, 8 * M);
    tw.world->frameDrawCount = 0;
    q->Draw(0, 0, 0);
    EXPECT_EQ(tw.world->frameDrawCount, 0);
    p->Draw(0, 0, 0);
    EXPECT_EQ(tw.world->frameDrawCount, 1);
}

TEST(Panel, LinkedPanelSpansTheGapBetweenItsTwoPanels) {
    TestWorld tw;
    int a = tw.Panel(0, 0, 0, {{-1, 0, 0}, {2, 1, 5}});
    int b = tw.Panel(0, 10, 0, {{2, 3, 6}, {-1, 0, 0}});
    auto* linked = new PointListObject(0, 0);
    linked->panelFlags = PANEL_LINKED;
    linked->selector1 = 5;
    linked->selector2 = 6;
    linked->linked1 = static_cast<uint16_t>(a);
    linked->linked2 = static_cast<uint16_t>(b);
    linked->pointCount = 2;
    linked->points = static_cast<PanelPoint*>(std::calloc(2, sizeof(PanelPoint)));
    tw.world->AppendObject(linked);
    linked->ComputeBounds();
    EXPECT_EQ(linked->x, 2 * M);
    EXPECT_EQ(linked->y, 5 * M);
    EXPECT_NEAR(linked->heading, std::atan2(10.0f, 0.0f), 1e-6f);
    EXPECT_EQ(linked->points[0].lateral, -5 * M);
    EXPECT_EQ(linked->points[1].lateral, 5 * M);
    EXPECT_EQ(linked->points[1].height, 3 * M);
    FixVec second, missing;
    linked->GetPointWorld(1, 1, &second);
    EXPECT_EQ(second.x, 2 * M);
    EXPECT_EQ(second.y, 10 * M);
    EXPECT_EQ(second.z, 3 * M);
    linked->GetPointWorld(1, 2, &missing);
    EXPECT_EQ(missing.x, 0);
    EXPECT_EQ(missing.z, 0);
    // Links that name no panel, or the panel itself, are reported.
    EXPECT_TRUE(linked->LinksResolve());
    EXPECT_TRUE(tw.PanelObject(a)->LinksResolve());
    for (uint16_t bad : {uint16_t(999), static_cast<uint16_t>(tw.world->objectCount - 1)}) {
        linked->linked2 = bad;
        EXPECT_FALSE(linked->LinksResolve()) << bad;
    }
    linked->linked2 = static_cast<uint16_t>(b);
    // Reversed access names the same point as its own reversed fields do.
    FixVec reversed;
    linked->GetPointWorld(2, 0, &reversed);
    EXPECT_EQ(reversed.x, second.x);
    EXPECT_EQ(reversed.y, second.y);
    EXPECT_EQ(reversed.z, linked->GetPointHeight(2, 0));
}

TEST(LitColour, FlatSingleAndPair) {
    WorldLightSet = VertexLightSet{{100, 100, 100}, {0, 0, 0}, {200, 200, 200}, {0, 0, 65536}};
    // Unlit material colour: unchanged, both colours.
    LitColourResult flat = LitColour(Vec3f{0, 0, 1}, Colour{10, 20, 30, COLOUR_UNLIT}, 0);
    EXPECT_EQ(flat.kind, LitColourResult::Flat);
    EXPECT_EQ(flat.lit, MakeColour(10, 20, 30));
    EXPECT_EQ(flat.shadowed, flat.lit);
    // Facing away from the sun: ambient only, the same colour twice.
    LitColourResult away = LitColour(Vec3f{0, 0, -1}, Colour{255, 128, 0, 0}, 0);
    EXPECT_EQ(away.kind, LitColourResult::Single);
    EXPECT_EQ(away.lit, away.shadowed);
    EXPECT_EQ(away.lit, MakeColour(255 * 50 >> 8, 128 * 50 >> 8, 0));
    // Facing the sun: lit adds half the sun colour.
    LitColourResult sun = LitColour(Vec3f{0, 0, 1}, Colour{255, 128, 0, 0}, 0);
    EXPECT_EQ(sun.kind, LitColourResult::Pair);
    EXPECT_EQ(sun.lit, MakeColour(255 * 150 >> 8, 128 * 150 >> 8, 0));
    EXPECT_EQ(sun.shadowed, MakeColour(255 * 50 >> 8, 128 * 50 >> 8, 0));
    WorldLightSet = VertexLightSet{};
}

}  // namespace
