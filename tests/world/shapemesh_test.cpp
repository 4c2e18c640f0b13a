// Lofted shapes between two panels: the loft set-up, levels of detail, the
// point query, the ray casts that the wheels drive on and the surface relief.
#include <gtest/gtest.h>

#include <cmath>

#include "base/datafile.h"
#include "shape_fixture.h"
#include "support/bytewriter.h"
#include "world/worldobject.h"

using namespace shapefix;
using testutil::ByteWriter;

namespace {

constexpr float kTol = 2.0f / 65536.0f;

float Metres(int32_t v) { return static_cast<float>(v) / 65536.0f; }

TEST(ShapeRayCast, HitPointNormalMaterialOnAFlatAndACrownedRoad) {
    struct Case {
        const char* what;
        float crown;
        float x;  // where the ray comes down
        float z;  // the surface there
        uint16_t material;
        float nx;  // the normal's x (y is 0)
    };
    const float c = 0.5f / std::sqrt(25.0f + 0.25f);  // crown 0.5 m over 5 m
    const Case cases[] = {
        {"flat, right half", 0.0f, 2.0f, 0.0f, 0, 0.0f},
        {"flat, left half", 0.0f, -2.0f, 0.0f, 1, 0.0f},
        {"crowned, right half", 0.5f, 2.0f, 0.3f, 0, c},
        {"crowned, left half", 0.5f, -3.0f, 0.2f, 1, -c},
        {"exactly over the seam of the two faces", 0.0f, 0.0f, 0.0f, 1, 0.0f},
    };
    for (const Case& k : cases) {
        TestWorld tw;
        ShapeMeshObject* road = tw.Road(k.crown);
        ASSERT_TRUE(road->groupFlags & SHAPE_HAS_SOLID) << k.what;
        RayHit h = Ray(k.x, 10, -5, 0, 0, -10);
        ASSERT_EQ(Cast(road, &h), 1) << k.what;
        EXPECT_NEAR(Metres(h.hitPoint.x), k.x, kTol) << k.what;
        EXPECT_NEAR(Metres(h.hitPoint.y), 10.0f, kTol) << k.what;
        EXPECT_NEAR(Metres(h.hitPoint.z), k.z, 2e-4f) << k.what;
        EXPECT_NEAR(Metres(h.parameter), (5.0f + k.z) / 10.0f, 2e-5f) << k.what;
        EXPECT_EQ(h.material, &tw.world->materials[k.material]) << k.what;
        EXPECT_EQ(h.body, nullptr) << k.what;
        // The normal faces the ray's origin, as the ground's does.
        EXPECT_NEAR(h.normal.x, k.nx, 1e-4f) << k.what;
        EXPECT_NEAR(h.normal.y, 0.0f, 1e-4f) << k.what;
        EXPECT_NEAR(h.normal.z, std::sqrt(1.0f - k.nx * k.nx), 1e-4f) << k.what;
    }
}

TEST(ShapeRayCast, BankedRoadTurningBetweenProfilesOfDifferentHeadings) {
    // The end profile is turned by 0.6 rad and moved aside, so the loft
    // position comes from the quadratic of two non-parallel end lines; the
    // road is banked 1 m over its 10 m width.
    TestWorld tw;
    int a = tw.Panel(0, 0, 0, {{-5, 0, POINT_TAG_LEAST}, {5, 1, POINT_TAG_GREATEST}});
    int b = tw.Panel(8, 20, 0.6f, {{-5, 0, POINT_TAG_LEAST}, {5, 1, POINT_TAG_GREATEST}});
    ShapeMeshObject* s = tw.Shape(a, b, {{SEGMENT_CORNER, 0, 1}, {SEGMENT_CORNER, 1, 0}}, {{0, 1, 0}});
    ASSERT_TRUE(s->groupFlags & SHAPE_HAS_SOLID);
    const float ts[] = {0.1f, 0.5f, 0.85f};
    const float gs[] = {0.2f, 0.5f, 0.9f};
    for (float t : ts) {
        for (float g : gs) {
            // The surface point at loft position t, a share g of the way
            // from the face's first segment to its second.
            int32_t t16 = Fix(t);
            float fa = s->segments[1].lateral.Value(t16) / 65536.0f,
                  fb = s->segments[0].lateral.Value(t16) / 65536.0f;
            float za = Metres(s->segments[1].height.Value(t16)),
                  zb = Metres(s->segments[0].height.Value(t16));
            float f = fa + (fb - fa) * g;
            float rx = Metres(s->startCorner.x) + t * Metres(s->endCorner.x - s->startCorner.x);
            float ry = Metres(s->startCorner.y) + t * Metres(s->endCorner.y - s->startCorner.y);
            float wx = Metres(s->startWidth.x) + t * Metres(s->endWidth.x - s->startWidth.x);
            float wy = Metres(s->startWidth.y) + t * Metres(s->endWidth.y - s->startWidth.y);
            float px = rx + wx * f, py = ry + wy * f, pz = za + (zb - za) * g;
            RayHit h = Ray(px, py, pz - 5, 0, 0, -10);
            ASSERT_EQ(Cast(s, &h), 1) << t << ", " << g;
            EXPECT_NEAR(Metres(h.hitPoint.z), pz, 1e-3f) << t << ", " << g;
            EXPECT_EQ(h.material, &tw.world->materials[0]);
            // The normal stands on the slope across the road and faces up.
            float ax = wx * (fb - fa), ay = wy * (fb - fa), az = zb - za;
            EXPECT_NEAR(h.normal.x * ax + h.normal.y * ay + h.normal.z * az, 0.0f, 1e-3f) << t << ", " << g;
            EXPECT_GT(h.normal.z, 0.98f) << t << ", " << g;
            // The cast of the old physics finds the same surface.
            RayHit old = Ray(px, py, pz - 5, 0, 0, -10);
            ASSERT_EQ(s->RayCastLegacy(&old.end, &old.ray, &old, nullptr, nullptr, nullptr), 1)
                << t << ", " << g;
            EXPECT_NEAR(Metres(old.hitPoint.z), pz, 1e-3f) << t << ", " << g;
            // A slanting ray through the same point meets it half-way.
            RayHit slant = Ray(px + 0.3f, py + 0.3f, pz - 1, 0.6f, 0.6f, -2);
            ASSERT_EQ(Cast(s, &slant), 1) << t << ", " << g;
            EXPECT_NEAR(Metres(slant.parameter), 0.5f, 1e-3f) << t << ", " << g;
        }
    }
}

TEST(ShapeRayCast, FarFromTheOriginAsPreciseAsNearIt) {
    TestWorld tw;
    ShapeMeshObject* road = tw.Road(0.5f, -3000.0f, 40.0f, 2500.0f);
    RayHit h = Ray(2502, -2990, 35, 0, 0, -10);
    ASSERT_EQ(Cast(road, &h), 1);
    EXPECT_NEAR(Metres(h.hitPoint.z), 40.3f, 2e-4f);
    EXPECT_NEAR(Metres(h.hitPoint.x), 2502.0f, 1e-4f);
    EXPECT_EQ(h.material, &tw.world->materials[0]);
}

TEST(ShapeRayCast, Misses) {
    struct Case {
        const char* what;
        float ex, ey, ez, vx, vy, vz;
    };
    const Case cases[] = {
        {"beside the road", 7, 10, -5, 0, 0, -10},
        {"from below (faces are seen from one side)", 2, 10, 5, 0, 0, 10},
        {"start and end beyond the end line", 2, 25, -5, 0, 0, -10},
        {"start and end before the start line", 2, -3, -5, 0, 1, -10},
        {"ray ends above the surface", 2, 10, 1, 0, 0, -4},
        {"remaining piece under one per cent", 2, 29.95f, -0.1f, 0, 10, -0.2f},
        {"ray shorter than 1 cm", 2, 10, -0.004f, 0, 0, -0.008f},
    };
    for (const Case& k : cases) {
        TestWorld tw;
        ShapeMeshObject* road = tw.Road();
        RayHit h = Ray(k.ex, k.ey, k.ez, k.vx, k.vy, k.vz);
        RayHit before = h;
        EXPECT_EQ(Cast(road, &h), 0) << k.what;
        EXPECT_EQ(0, std::memcmp(&h, &before, sizeof h)) << k.what << ": the record changed";
    }
}

TEST(ShapeRayCast, RayClippedAtTheEndLineReportsTheParameterOfTheWholeRay) {
    TestWorld tw;
    ShapeMeshObject* road = tw.Road();
    // From (2, 16, 0.5) to (2, 26, -1.5): the surface is met a quarter of
    // the way, inside the loft; the end lies beyond the end line.
    RayHit h = Ray(2, 26, -1.5f, 0, 10, -2);
    ASSERT_EQ(Cast(road, &h), 1);
    EXPECT_NEAR(Metres(h.parameter), 0.75f, 3e-5f);
    EXPECT_NEAR(Metres(h.hitPoint.y), 18.5f, 1e-3f);
    EXPECT_NEAR(Metres(h.hitPoint.z), 0.0f, 1e-3f);
}

TEST(ShapeRayCast, NearerHitWinsAcrossObjectsInEitherOrder) {
    TestWorld tw;
    ShapeMeshObject* low = tw.Road(0.0f, 0.0f, 0.0f);
    ShapeMeshObject* high = tw.Road(0.0f, 0.0f, 1.0f);
    ShapeMeshObject* orders[2][2] = {{low, high}, {high, low}};
    for (auto& order : orders) {
        RayHit h = Ray(2, 10, -5, 0, 0, -10);
        Cast(order[0], &h);
        Cast(order[1], &h);
        EXPECT_NEAR(Metres(h.hitPoint.z), 1.0f, 2e-4f);
        EXPECT_NEAR(Metres(h.parameter), 0.6f, 2e-5f);
    }
}

TEST(ShapeRayCast, CheckpointTagOnlyWhileTheTimingQueryMatchesTheMask) {
    TestWorld tw;
    ShapeMeshObject* road = tw.Road();
    road->checkpointNumber = 3;
    road->checkpointMask = 1u << 2;
    struct Case {
        uint32_t query;
        uint32_t tag;
    } cases[] = {{0, 99}, {1u << 2, 3}, {1u << 5, 99}};
    for (const Case& k : cases) {
        TimingQueryMask = k.query;
        RayHit h = Ray(2, 10, -5, 0, 0, -10);
        h.tag = 99;
        ASSERT_EQ(Cast(road, &h), 1);
        EXPECT_EQ(h.tag, k.tag) << "query " << k.query;
    }
}

TEST(ShapeRayCast, FacesPreselectedByLateralRangeGiveTheSameHits) {
    TestWorld tw;
    ShapeMeshObject* loft = tw.LongLoft();
    ASSERT_TRUE(loft->groupFlags & SHAPE_HAS_SOLID);
    // Probes straight down, rays falling while they move across by up to
    // 6 m either way, and low rays almost level with the road, along the
    // whole 400 m of the curved loft and beyond both edges.
    int hits = 0, cases = 0;
    for (int i = 0; i < 400; i++) {
        const float y = 1.0f + static_cast<float>(i);
        const float centre = 25.0f * y / 400.0f;
        const float x = centre - 14.0f + 0.071f * static_cast<float>((i * 53) % 400);
        const float across = (static_cast<float>(i % 13) - 6.0f) * 1.0f;
        const RayHit rays[] = {
            Ray(x, y, -0.5f, 0.0f, 0.0f, -2.5f), Ray(x, y, -0.5f, across, 0.3f, -2.5f),
            Ray(x, y, 0.2f, across * 2.0f, -0.5f, -0.6f),
            Ray(centre, y, 0.0f, 0.02f, 0.0f, -1.0f),  // just under the movement that selects
        };
        for (const RayHit& r : rays) {
            RayHit all = r, some = r;
            ShapeLateralPreselection = false;
            const int a = Cast(loft, &all);
            ShapeLateralPreselection = true;
            const int b = Cast(loft, &some);
            ASSERT_EQ(a, b) << i;
            cases++;
            if (!a) continue;
            hits++;
            EXPECT_EQ(all.parameter, some.parameter) << i;
            EXPECT_EQ(all.hitPoint.x, some.hitPoint.x) << i;
            EXPECT_EQ(all.hitPoint.z, some.hitPoint.z) << i;
            EXPECT_EQ(all.material, some.material) << i;
            EXPECT_EQ(all.normal.x, some.normal.x) << i;
            EXPECT_EQ(all.normal.z, some.normal.z) << i;
        }
    }
    // Most rays meet the road; the others miss it beyond its edges.
    EXPECT_GT(hits, cases / 2);
    EXPECT_LT(hits, cases);
}

TEST(ShapeRayCast, LegacyCastHitsTheSameSurface) {
    TestWorld tw;
    ShapeMeshObject* road = tw.Road(0.5f);
    RayHit h = Ray(2, 10, -5, 0, 0, -10);
    ASSERT_EQ(road->RayCastLegacy(&h.end, &h.ray, &h, nullptr, nullptr, nullptr), 1);
    EXPECT_NEAR(Metres(h.hitPoint.z), 0.3f, 1e-3f);
    EXPECT_EQ(h.material, &tw.world->materials[0]);
    EXPECT_GT(h.normal.z, 0.99f);
    RayHit miss = Ray(2, 10, 1, 0, 0, -4);  // ends above the surface
    EXPECT_EQ(road->RayCastLegacy(&miss.end, &miss.ray, &miss, nullptr, nullptr, nullptr), 0);
}

TEST(ShapeRayCast, PickCastUsesThePickableMaterialsOnly) {
    TestWorld tw;
    ShapeMeshObject* road = tw.Road();
    tw.world->materials[1].flags = MATF_HAS_LIGHT;  // pickable: bit 1 and kind 0
    EXPECT_TRUE(road->HasPickableFace());
    RayHit right = Ray(2, 10, -5, 0, 0, -10), left = Ray(-2, 10, -5, 0, 0, -10);
    EXPECT_EQ(road->PickRayCast(&right.end, &right.ray, &right), 0);
    EXPECT_EQ(road->PickRayCast(&left.end, &left.ray, &left), 1);
    // The solid faces are restored for the physics.
    RayHit again = Ray(2, 10, -5, 0, 0, -10);
    EXPECT_EQ(Cast(road, &again), 1);
}

// ---- Surface relief ------------------------------------------------------------

TEST(SurfaceRelief, ValuesOfWaveRidgeAndBumps) {
    TestWorld tw;
    TrackMaterial m{};
    const int32_t length = 20 * M;
    // Wave over 2^20 units (16 m): one period over a 20 m loft; a quarter
    // phase gives 32 x amplitude, the half phase 64 x amplitude.
    m.relief[0] = 1, m.relief[1] = 3, m.relief[2] = 20;
    EXPECT_EQ(SurfaceReliefValue(&m, 16384, 0, 0, length), 32 * 3);
    EXPECT_EQ(SurfaceReliefValue(&m, 32768, 0, 0, length), 64 * 3);
    EXPECT_EQ(SurfaceReliefValue(&m, 49152, 0, 0, length), 32 * 3);  // folded
    // Ridge: the profile's middle entry is its top (64).
    m.relief[0] = 2, m.relief[1] = 2;
    EXPECT_EQ(SurfaceReliefValue(&m, 32768, 0, 0, length), 64 * 2);
    EXPECT_EQ(SurfaceReliefValue(&m, 0, 0, 0, length), 0);
    // Bumps tiled every 2^16 units: column from x, row from y.
    m.relief[0] = 0, m.relief[1] = 5, m.relief[2] = 16;
    EXPECT_EQ(SurfaceReliefValue(&m, 0, Fix(3.5f), Fix(10.25f), length), tw.world->bumpTable[64][128] * 5);
    EXPECT_EQ(SurfaceReliefValue(&m, 0, Fix(7.5f), Fix(1.25f), length), tw.world->bumpTable[64][128] * 5);
}

TEST(SurfaceRelief, StateTakesOverAndBlendsTowardsTheNewSurface) {
    TestWorld tw;
    ShapeMeshObject* road = tw.Road();
    TrackMaterial& m = tw.world->materials[0];
    m.relief[0] = 2, m.relief[1] = 2, m.relief[2] = 20;  // ridge top 128 units at t = 0.5
    const uint32_t word = 2u | 2u << 8 | 20u << 16;

    // A new material: its word and a blend of 1.0, the height unchanged.
    SurfaceRelief r{0x12345678u, 0, 1000};
    RayHit h = Ray(2, 10, -5, 0, 0, -10);
    ASSERT_EQ(Cast(road, &h, &r), 1);
    EXPECT_EQ(r.word, word);
    EXPECT_EQ(r.blend, 65536);
    EXPECT_EQ(r.height, 1000);
    // The surface was met as if raised by the height that the cast began with.
    EXPECT_NEAR(Metres(h.hitPoint.z), Metres(1000), 2e-4f);

    // The same word: the height moves from its value towards the surface's
    // by the blend, and with blend 0 it takes the surface value at once.
    struct Case {
        int32_t blend, height, expected;
    } cases[] = {{65536, 1000, 1000}, {32768, 1000, 564}, {0, 1000, 128}};
    for (const Case& k : cases) {
        SurfaceRelief s{word, k.blend, k.height};
        RayHit g = Ray(2, 10, -5, 0, 0, -10);
        ASSERT_EQ(Cast(road, &g, &s), 1);
        EXPECT_EQ(s.height, k.expected) << "blend " << k.blend;
        EXPECT_EQ(s.word, word);
    }

    // A miss leaves the state alone.
    SurfaceRelief s{word, 0, 77};
    RayHit miss = Ray(7, 10, -5, 0, 0, -10);
    EXPECT_EQ(Cast(road, &miss, &s), 0);
    EXPECT_EQ(s.height, 77);
}

// ---- The loft ----------------------------------------------------------------------

TEST(ShapeLoft, BoundsSphereAndPointQuery) {
    TestWorld tw;
    ShapeMeshObject* road = tw.Road(0.5f);
    EXPECT_EQ(road->x, 0);
    EXPECT_EQ(road->y, 10 * M);
    EXPECT_EQ(road->boundXMin, -5 * M);
    EXPECT_EQ(road->boundXMax, 5 * M);
    EXPECT_EQ(road->boundYMin, 0);
    EXPECT_EQ(road->boundYMax, 20 * M);
    EXPECT_EQ(road->heightMin, 0);
    EXPECT_EQ(road->heightMax, M / 2);
    EXPECT_EQ(road->length, 20 * M);
    EXPECT_NEAR(Metres(road->radius), std::sqrt(25.0f + 100.0f + 0.0625f), 1e-3f);
    EXPECT_TRUE(road->flags & WOF_BOUNDS_SET);

    struct Case {
        float x, y, margin;
        int expected;
    } cases[] = {{0, 10, 0, 1},    {40, 10, 0, 1},  // the query ignores the sides
                 {0, -0.5f, 0, 0}, {0, -0.5f, 1, 1}, {0, 20.5f, 0, 0}, {0, 20.5f, 1, 1}};
    for (const Case& k : cases)
        EXPECT_EQ(road->QueryPoint(Fix(k.x), Fix(k.y), Fix(k.margin)), k.expected) << k.x << ", " << k.y;
}

TEST(ShapeLoft, LevelsOfDetailByStepLength) {
    struct Case {
        float step;
        int count;
        uint16_t subdivisions[3];
        int32_t distance[3];
    } cases[] = {
        {1.0f, 3, {10, 5, 2}, {64 * M, 256 * M, 16384 * M}},
        {3.0f, 2, {3, 1, 0}, {64 * M, 16384 * M, 0}},
        {5.0f, 1, {2, 0, 0}, {16384 * M, 0, 0}},
    };
    for (const Case& k : cases) {
        TestWorld tw;
        int a = tw.Panel(0, 0, 0, {{-5, 0, 1}, {5, 0, 2}});
        int b = tw.Panel(0, 10, 0, {{-5, 0, 1}, {5, 0, 2}});
        ShapeMeshObject* s =
            tw.Shape(a, b, {{SEGMENT_CORNER, 0, 1}, {SEGMENT_CORNER, 1, 0}}, {{0, 1, 0}}, k.step);
        ASSERT_EQ(s->length, 10 * M);
        ASSERT_EQ(s->levelCount, k.count) << "step " << k.step;
        for (int i = 0; i < k.count; ++i) {
            EXPECT_EQ(s->levels[i].subdivisions, k.subdivisions[i]) << "step " << k.step << " level " << i;
            EXPECT_EQ(s->levels[i].greatestDistance, k.distance[i]) << "step " << k.step << " level " << i;
        }
        EXPECT_EQ(s->levels[0].ownGeometry, 1);
    }
}

TEST(ShapeLoft, WithoutSegmentsAPointWithoutSolidFaces) {
    TestWorld tw;
    int a = tw.Panel(0, 0, 0, {{-5, 0, 1}, {5, 0, 2}});
    int b = tw.Panel(6, 8, 0, {{-5, 0, 1}, {5, 0, 2}});
    ShapeMeshObject* s = tw.Shape(a, b, {}, {});
    EXPECT_EQ(s->boundXMin, 3 * M);
    EXPECT_EQ(s->boundXMax, 3 * M);
    EXPECT_EQ(s->boundYMin, 4 * M);
    EXPECT_EQ(s->centreZ, 0);
    EXPECT_EQ(s->radius, 5 * M);
    EXPECT_FALSE(s->groupFlags & SHAPE_HAS_SOLID);
    RayHit h = Ray(3, 4, -5, 0, 0, -10);
    EXPECT_EQ(Cast(s, &h), 0);
}

TEST(ShapeLoft, ProfileIndexNamingNoPanelIsReportedAndNothingIsHit) {
    TestWorld tw;
    ShapeMeshObject* road = tw.Road();
    EXPECT_TRUE(road->ResolveProfiles());
    const int self = tw.world->objectCount - 1;
    for (int bad : {self, 5000}) {
        road->endProfileIndex = static_cast<uint16_t>(bad);
        EXPECT_FALSE(road->ResolveProfiles()) << bad;
        road->ComputeBounds();
        EXPECT_FALSE(road->groupFlags & SHAPE_HAS_SOLID) << bad;
        RayHit h = Ray(2, 10, -5, 0, 0, -10);
        EXPECT_EQ(Cast(road, &h), 0) << bad;
    }
    // A segment naming a point beyond its profile's points.
    ShapeMeshObject* other = tw.Road();
    other->segments[1].endPoint = 3;
    EXPECT_FALSE(other->ResolveProfiles());
}

TEST(ShapeLoft, EndProfileBecomesACopyOfTheStartUnlessLinked) {
    TestWorld tw;
    int a = tw.Panel(0, 0, 0.25f, {{-5, 1, 1}, {5, 2, 2}});
    int b = tw.Panel(0, 10, 0, {{-3, 0, 1}, {0, 0}, {3, 0, 2}});
    tw.Shape(a, b, {{SEGMENT_CORNER, 0, 1}}, {}, 1.0f, 2, SHAPE_SOLID | SHAPE_COPY_START);
    PointListObject* end = tw.PanelObject(b);
    EXPECT_EQ(end->heading, 0.25f);
    ASSERT_EQ(end->pointCount, 2);
    EXPECT_EQ(end->points[1].lateral, 5 * M);
    EXPECT_EQ(end->points[1].height, 2 * M);

    TestWorld tw2;
    int c = tw2.Panel(0, 0, 0, {{-5, 1, 1}, {5, 2, 2}});
    int d = tw2.Panel(0, 10, 0, {{-3, 0, 1}, {3, 0, 2}});
    tw2.PanelObject(d)->panelFlags |= PANEL_LINKED;
    ShapeMeshObject* s = tw2.Shape(c, d, {}, {}, 1.0f, 2, SHAPE_SOLID | SHAPE_COPY_START);
    EXPECT_FALSE(s->groupFlags & SHAPE_COPY_START);
    EXPECT_EQ(tw2.PanelObject(d)->points[1].lateral, 3 * M);
}

TEST(ShapeLoft, SegmentAngleIsClampedTo82Point8Degrees) {
    auto lateralOf = [](float adjust) {
        TestWorld tw;
        int a = tw.Panel(0, 0, 0, {{-5, 0, 1}, {0, 0}, {5, 0, 2}});
        int b = tw.Panel(0, 10, 0, {{-5, 0, 1}, {0, 0}, {5, 0, 2}});
        ShapeMeshObject* s = tw.Shape(
            a, b, {{SEGMENT_CORNER, 0, 2}, {SEGMENT_CURVED, 1, 1, adjust}, {SEGMENT_CORNER, 2, 0}}, {});
        return s->segments[1].lateral;
    };
    FixCubic clamped = lateralOf(2.0f), limit = lateralOf(SEGMENT_ANGLE_LIMIT), straight = lateralOf(0.0f);
    EXPECT_EQ(clamped.a, limit.a);
    EXPECT_EQ(clamped.b, limit.b);
    EXPECT_EQ(clamped.c, limit.c);
    EXPECT_NE(clamped.c, straight.c);
    EXPECT_EQ(straight.c, 0);  // angle 0 runs straight along the loft
    EXPECT_EQ(straight.d, -M / 2);
}

TEST(ShapeLoft, CurvedSegmentFollowsTheDriftOfItsEnds) {
    // The middle point lies 3 m further right at the end than at the start;
    // both ends are 10 m wide and the loft runs 10 m straight.
    auto lateralOf = [](float adjust) {
        TestWorld tw;
        int a = tw.Panel(0, 0, 0, {{-5, 0, 1}, {0, 0}, {5, 0, 2}});
        int b = tw.Panel(0, 10, 0, {{-5, 0, 1}, {3, 0}, {5, 0, 2}});
        ShapeMeshObject* s = tw.Shape(
            a, b, {{SEGMENT_CORNER, 0, 2}, {SEGMENT_CURVED, 1, 1, adjust}, {SEGMENT_CORNER, 2, 0}}, {});
        return s->segments[1].lateral;
    };
    // At angle 0 both end tangents are the drift f1 - f0: a straight line
    // across the loft.
    const FixCubic straight = lateralOf(0.0f);
    const int64_t drift = int64_t(straight.a) + straight.b + straight.c;  // f1 - f0
    EXPECT_NEAR(std::fabs(static_cast<double>(drift)), 0.3 * M, 1.0);
    EXPECT_EQ(straight.c, drift);
    EXPECT_EQ(3 * int64_t(straight.a) + 2 * straight.b + straight.c, drift);
    EXPECT_EQ(straight.Value(M / 4), straight.d + RoundToInt32(static_cast<float>(drift) * 0.25f));
    // An end angle adds tan(a) x the edge length over the width.
    const FixCubic turned = lateralOf(0.3f);
    EXPECT_NEAR(static_cast<double>(turned.c), static_cast<double>(drift) + std::tan(0.3) * M, 2.0);
    EXPECT_EQ(int64_t(turned.a) + turned.b + turned.c, drift);
}

TEST(ShapeLoft, LongSegmentLeavingTheBandMakesItsFacesNotSolid) {
    TestWorld tw;
    // Both profiles face the same way and are taken as stored: the loft's
    // sides then point against each other and no long segment lies inside.
    int a = tw.Panel(0, 0, 0, {{-5, 0, 1}, {5, 0, 2}});
    int b = tw.Panel(0, 20, 0, {{-5, 0, 1}, {5, 0, 2}});
    ShapeMeshObject* s =
        tw.Shape(a, b, {{SEGMENT_CORNER, 0, 0}, {SEGMENT_CORNER, 1, 1}}, {{0, 1, 0}}, 1.0f, 1);
    EXPECT_FALSE(s->segments[0].flags & SEGMENT_INSIDE);
    EXPECT_FALSE(s->groupFlags & SHAPE_HAS_SOLID);
    EXPECT_TRUE(s->groupFlags & SHAPE_SOLID_OUTSIDE);
    EXPECT_FALSE(s->IsStaticCollider());
    ShapeMeshObject* road = tw.Road();
    EXPECT_TRUE(road->IsStaticCollider());
}

TEST(ShapeLoft, BuiltGeometryHasOnePartPerFace) {
    TestWorld tw;
    ShapeMeshObject* road = tw.Road(0.5f);
    road->BuildLod(0, 0);
    LitMeshObject* g = road->levels[0].built;
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->partCount, 2);
    const int sections = road->levels[0].subdivisions + 1;
    EXPECT_EQ(g->parts[0].vertexCount, 2 * sections);
    EXPECT_EQ(g->parts[0].triangleCount, 2 * (sections - 1));
    EXPECT_EQ(g->parts[1].material, &tw.world->materials[1]);
    // Opaque faces draw directly.
    EXPECT_EQ(road->drawDirect, 1);
    EXPECT_EQ(road->drawKind, 0);
    // The normals on the crown line are shared by both faces (straight segment).
    EXPECT_NEAR(g->vertices[1].normal[0], 0.0f, 1e-5f);
    EXPECT_NEAR(g->vertices[1].normal[2], 1.0f, 1e-5f);
}

TEST(ShapeLoft, AlphaFacesGoToTheDeferredListOnlyOverAnOpaqueFaceOfTheSameSegments) {
    // Material 1 is alpha blended. The road's two faces share only the
    // crown segment; a third, opaque face over the alpha face's own two
    // segments covers it.
    for (bool covered : {false, true}) {
        SCOPED_TRACE(covered ? "covered" : "sharing one segment");
        TestWorld tw;
        tw.world->materials[1].alphaKind = 2;
        int a = tw.Panel(0, 0, 0, {{-5, 0, POINT_TAG_LEAST}, {0, 0}, {5, 0, POINT_TAG_GREATEST}});
        int b = tw.Panel(0, 20, 0, {{-5, 0, POINT_TAG_LEAST}, {0, 0}, {5, 0, POINT_TAG_GREATEST}});
        const SegmentSpec segs[] = {{SEGMENT_CORNER, 0, 2}, {SEGMENT_STRAIGHT, 1, 1}, {SEGMENT_CORNER, 2, 0}};
        const FaceSpec faces[] = {{0, 2, 1}, {1, 1, 0}, {2, 0, 1}};
        ShapeMeshObject* s = tw.Shape(a, b, segs, 3, faces, covered ? 3 : 2);
        s->SetDrawKinds();
        EXPECT_EQ(s->drawDirect, 1);
        EXPECT_EQ(s->drawKind, covered ? DRAW_KIND_DEFERRED1 : DRAW_KIND_ALPHA);
    }
}

// ---- The stored form ------------------------------------------------------------

ByteWriter CurrentShapeRecord(int segments, int faces) {
    ByteWriter w;
    w.I16(SHAPE_SOLID).I16(0);  // group flags, no model
    w.U8(1).U8(7).U8(2).U8(9);  // start direction, variant, end direction, model flags
    w.I16(0).I16(1);            // profiles
    w.U8(4).U8(5).U8(segments).U8(faces);
    w.I32(0x30003);  // checkpoint mask (checkpoint 4)
    return w;
}

TEST(ShapeStoredForm, CurrentFormReadByteExactly) {
    TestWorld tw;
    ByteWriter w = CurrentShapeRecord(2, 2);
    w.U8(2).U8(0x30).U8(0).U8(2).F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f);
    w.U8(1).U8(0).U8(1).U8(1).F32(0).F32(0).F32(0).F32(0);
    w.I16(2).U8(1).U8(1).I16(500).U8(1).U8(0);              // face over segments 1 and 0
    w.I16(1).U8(1).U8(0).I16(0).U8(3).U8(3).I32(0).I32(1);  // equal bytes: two ints follow
    w.F32(2.5f).F32(7.0f).U8(0xA5);
    DataFile s;
    int32_t v;
    ASSERT_TRUE(s.OpenMemory(w.bytes.data(), w.size(), &v));
    ShapeMeshObject obj;
    ASSERT_TRUE(obj.Read(&s, 252));
    EXPECT_EQ(s.ReadByte(), 0xA5);
    s.Close();
    EXPECT_EQ(obj.modelIndex, MESH_NO_MODEL);
    EXPECT_EQ(obj.modelVariant, 0);
    EXPECT_EQ(obj.endDirection, 2);
    EXPECT_EQ(obj.endProfileIndex, 1);
    EXPECT_EQ(obj.checkpointNumber, 4);
    EXPECT_EQ(obj.checkpointByte2, 5);
    EXPECT_EQ(obj.checkpointMask, 0x30003u);
    ASSERT_EQ(obj.segmentCount, 2);
    EXPECT_EQ(obj.segments[0].kind, 2);
    EXPECT_EQ(obj.segments[0].endPoint, 2);
    EXPECT_EQ(obj.segments[0].startSlopeAdjust, 0.1f);
    EXPECT_EQ(obj.segments[0].startAngleAdjust, 0.2f);
    EXPECT_EQ(obj.segments[0].endSlopeAdjust, 0.3f);
    EXPECT_EQ(obj.segments[0].endAngleAdjust, 0.4f);
    ASSERT_EQ(obj.faceCount, 2);
    EXPECT_EQ(obj.faces[0].material, 2);
    EXPECT_EQ(obj.faces[0].textureValue, 500);
    EXPECT_EQ(obj.faces[1].firstSegment, 0);
    EXPECT_EQ(obj.faces[1].secondSegment, 1);
    EXPECT_EQ(obj.stepLength, 2.5f);
    EXPECT_EQ(obj.buildValue, 7.0f);
    obj.FreeData();
}

TEST(ShapeStoredForm, OldFormReadByteExactly) {
    TestWorld tw;
    ByteWriter w;
    w.I16(1).I16(0x7777);           // group flags, dropped word
    w.I32(1).I32(3).I32(5).I32(4);  // start direction and profile, end direction and profile
    w.F32(1.5f).F32(2.0f);
    w.I32(1).I32(2).I32(0).U8(2).U8(0).U8(0).U8(0).F32(0).F32(0).F32(0).F32(0);
    w.I32(0);              // no faces
    w.U8(6).U8(3).I16(5);  // checkpoint 6, both halves of the mask
    w.I32(9).I32(0).U8(0x5A);
    DataFile s;
    int32_t v;
    ASSERT_TRUE(s.OpenMemory(w.bytes.data(), w.size(), &v));
    ShapeMeshObject obj;
    ASSERT_TRUE(obj.Read(&s, 250));
    EXPECT_EQ(s.ReadByte(), 0x5A);
    s.Close();
    EXPECT_EQ(obj.startProfileIndex, 3);
    EXPECT_EQ(obj.endDirection, 5);
    EXPECT_EQ(obj.endProfileIndex, 4);
    EXPECT_EQ(obj.stepLength, 1.5f);
    ASSERT_EQ(obj.segmentCount, 1);
    EXPECT_EQ(obj.segments[0].startPoint, 2);
    EXPECT_EQ(obj.segments[0].kind, 2);
    EXPECT_EQ(obj.checkpointNumber, 6);
    EXPECT_EQ(obj.checkpointMask, 0x50005u);
    EXPECT_EQ(obj.checkpointByte2, 9);
    obj.FreeData();
}

TEST(ShapeStoredForm, CountsAndIndicesThatLieAreRefused) {
    struct Case {
        const char* what;
        int version;
        ByteWriter bytes;
    };
    ByteWriter lyingSegments = CurrentShapeRecord(40, 0);  // no segment records follow
    lyingSegments.F32(1).F32(1);
    ByteWriter badFaceSegment = CurrentShapeRecord(1, 1);
    badFaceSegment.U8(1).U8(0).U8(0).U8(0).F32(0).F32(0).F32(0).F32(0);
    badFaceSegment.I16(0).U8(1).U8(0).I16(0).U8(0).U8(1).F32(1).F32(1);
    ByteWriter badMaterial = CurrentShapeRecord(2, 1);
    for (int i = 0; i < 2; ++i) badMaterial.U8(1).U8(0).U8(i).U8(i).F32(0).F32(0).F32(0).F32(0);
    badMaterial.I16(3).U8(1).U8(0).I16(0).U8(0).U8(1).F32(1).F32(1);
    ByteWriter oldHugeCount;
    oldHugeCount.I16(1).I16(0).I32(1).I32(0).I32(1).I32(1).F32(1).F32(1).I32(0x10000000);
    Case cases[] = {
        {"segment count beyond the bytes left", 252, lyingSegments},
        {"face names a segment that does not exist", 252, badFaceSegment},
        {"face names a material beyond the table", 252, badMaterial},
        {"old form with a huge segment count", 250, oldHugeCount},
    };
    for (Case& k : cases) {
        TestWorld tw;
        DataFile s;
        int32_t v;
        ASSERT_TRUE(s.OpenMemory(k.bytes.bytes.data(), k.bytes.size(), &v));
        ShapeMeshObject obj;
        EXPECT_FALSE(obj.Read(&s, k.version)) << k.what;
        s.Close();
        obj.FreeData();
    }
}

TEST(ShapeStoredForm, FactoryMakesTheShapeAndRefusesABrokenOne) {
    TestWorld tw;
    ByteWriter good(0, "VKRTST");
    good.U8(9).U8(0).U8(0).U8(0);
    good.I16(0).I16(0).U8(1).U8(0).U8(1).U8(0).I16(0).I16(0).U8(0).U8(0).U8(0).U8(0).F32(1).F32(0);
    DataFile s;
    int32_t v;
    ASSERT_TRUE(s.OpenMemory(good.bytes.data(), good.size(), &v));
    WorldObject* o = CreateWorldObject(&s, 252);
    s.Close();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetType(), WOT_SHAPE_MESH);
    EXPECT_TRUE(o->IsMeshObject());
    DestroyWorldObject(o);

    ByteWriter bad(0, "VKRTST");
    bad.U8(9).U8(0).U8(0).U8(0);
    bad.I16(0).I16(0).U8(1).U8(0).U8(1).U8(0).I16(0).I16(0).U8(0).U8(0).U8(200).U8(0);
    ASSERT_TRUE(s.OpenMemory(bad.bytes.data(), bad.size(), &v));
    const char* error = nullptr;
    EXPECT_EQ(CreateWorldObject(&s, 252, &error), nullptr);
    EXPECT_NE(error, nullptr);
    s.Close();
}

}  // namespace
