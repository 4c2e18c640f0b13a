// Decoration models along a lofted shape: how many copies stand where, by
// the placement bytes, and that each copy follows the loft.
#include <gtest/gtest.h>

#include "layout_fixture.h"
#include "scene/object3d.h"
#include "shape_fixture.h"
#include "world/layoutobject.h"
#include "world/meshobject.h"

namespace {

// A 0.2 m post, 1 m high, as catalogue model 144.
void PostModel(World* w) {
    ObjectModelEntry* e = layoutfix::ModelEntry(w, 144, false);
    auto* o = new Object3D;
    Object3D::Init(o);
    o->levelCount = 1;
    o->levels = new ObjectLevel[1]();
    ObjectLevel& lv = o->levels[0];
    lv.vertexCount = 8;
    lv.vertices = new ObjectVertex[8]();
    for (int c = 0; c < 8; c++)
        lv.vertices[c].position =
            Vec3f{(c & 1) ? 0.1f : -0.1f, (c & 2) ? 0.1f : -0.1f, (c & 4) ? 1.0f : 0.0f};
    lv.triangleCount = 2;
    lv.triangles = new ObjectTriangle[2]{{{0, 2, 1}, OBJECT3D_NO_PART}, {{4, 5, 6}, OBJECT3D_NO_PART}};
    // The entry owns the object as the catalogue loader leaves it.
    auto* held = static_cast<Object3D*>(std::calloc(1, sizeof(Object3D)));
    *held = *o;
    delete o;
    e->sourceKind = MODEL_SOURCE_OBJECT3D;
    e->object = held;
}

struct Copies {
    int count;
    float firstX, firstY, firstTop;
};

Copies Build(int8_t repeat, uint8_t flags) {
    shapefix::TestWorld tw;
    PostModel(tw.world);
    ShapeMeshObject* road = tw.Road();
    road->modelIndex = 144;
    road->placement[PLACE_REPEAT] = uint8_t(repeat);
    road->placement[PLACE_FLAGS] = flags;
    road->placement[PLACE_FIRST_SEGMENT] = 0;   // the left edge, x = -5
    road->placement[PLACE_SECOND_SEGMENT] = 2;  // the right edge
    road->BuildLod(0, 0);
    const LitMeshObject* g = road->levels[0].built;
    Copies c{0, 0, 0, 0};
    if (!g) return c;
    int first = 0;
    for (int p = 0; p < g->partCount; p++) {
        if (g->parts[p].word == 1) {
            if (c.count == 0) {
                float sx = 0, sy = 0, top = -1e9f;
                for (int v = first; v < first + g->parts[p].vertexCount; v++) {
                    sx += g->vertices[v].position[0] / 65536.0f;
                    sy += g->vertices[v].position[1] / 65536.0f;
                    top = std::max(top, g->vertices[v].position[2] / 65536.0f);
                }
                c.firstX = sx / g->parts[p].vertexCount;
                c.firstY = sy / g->parts[p].vertexCount;
                c.firstTop = top;
            }
            c.count++;
        }
        first += g->parts[p].vertexCount;
    }
    return c;
}

TEST(Decoration, CopiesByRepeatCountAndEndFlags) {
    const int n = [] {
        shapefix::TestWorld tw;
        return int(tw.Road()->levels[0].subdivisions);
    }();
    ASSERT_GE(n, 10);
    struct Case {
        const char* what;
        int8_t repeat;
        uint8_t flags;
        int copies;
        float firstY;  // metres along the 20 m road
    } cases[] = {
        {"every section inside", 0, 0, n - 1, 20.0f / n},
        {"with the start and end copies", 0, PLACE_AT_START | PLACE_AT_END, n + 1, 0.0f},
        {"every fifth section", -4, 0, (n - 1) / 5, 5 * 20.0f / n},
        {"two inside every subdivision", 2, 0, 2 * n, 20.0f / n / 3},
    };
    for (const Case& c : cases) {
        const Copies got = Build(c.repeat, c.flags);
        EXPECT_EQ(got.count, c.copies) << c.what;
        EXPECT_NEAR(got.firstY, c.firstY, 0.01f) << c.what;
        EXPECT_NEAR(got.firstX, -5.0f, 0.01f) << c.what << ": on the first placement segment";
        EXPECT_NEAR(got.firstTop, 1.0f, 0.01f) << c.what << ": standing upright";
    }
}

TEST(Decoration, NoModelOrAnAbsentOneAddsNothing) {
    shapefix::TestWorld tw;
    ShapeMeshObject* road = tw.Road();
    road->BuildLod(0, 0);
    ASSERT_NE(road->levels[0].built, nullptr);
    const int plain = road->levels[0].built->partCount;
    layoutfix::EnsureModelTable(tw.world);
    road->modelIndex = 144;  // no entry
    road->BuildLod(0, 0);
    EXPECT_EQ(road->levels[0].built->partCount, plain);
}

}  // namespace
