#pragma once
// A small world made in memory for the panel and shape mesh tests: a few
// materials, cross-section panels laid in code and lofted shapes between
// them.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/fixmath.h"
#include "car/physics.h"
#include "world/material.h"
#include "world/panel.h"
#include "world/path.h"
#include "world/shapemesh.h"
#include "world/world.h"

namespace shapefix {

constexpr int32_t M = 65536;
inline int32_t Fix(float metres) { return RoundToInt32(metres * 65536.0f); }

struct PointSpec {
    float lateral;  // metres
    float height;   // metres
    uint8_t tag = 0;
    float slope = 0.0f;
    float angle = 0.0f;
};

struct SegmentSpec {
    uint8_t kind;
    uint8_t startPoint;
    uint8_t endPoint;
    float startAngleAdjust = 0.0f;
};

struct FaceSpec {
    uint16_t material;
    uint8_t first, second;
    uint8_t flags = FACE_SOLID;
};

// Owns the World (and so every object in it) for one test.
class TestWorld {
public:
    explicit TestWorld(int materials = 3) {
        BuildSinCosTables();
        world = new World();
        CurrentWorld = world;
        world->materials = static_cast<TrackMaterial*>(std::calloc(materials, sizeof(TrackMaterial)));
        world->materialCount = materials;
        for (int i = 0; i < materials; ++i) world->materials[i].colour = Colour{200, 200, 200, 0};
        world->BuildRidgeProfile();
        world->BuildBumpTable();
        TimingQueryMask = 0;
    }
    ~TestWorld() {
        delete world;
        CurrentWorld = nullptr;
        TimingQueryMask = 0;
    }
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    // A panel at (x, y) metres with its points; returns its object index.
    int Panel(float px, float py, float heading, std::initializer_list<PointSpec> pts) {
        auto* p = new PointListObject(Fix(px), Fix(py));
        p->heading = heading;
        p->pointCount = static_cast<uint8_t>(pts.size());
        p->points = static_cast<PanelPoint*>(std::calloc(pts.size() ? pts.size() : 1, sizeof(PanelPoint)));
        int i = 0;
        for (const PointSpec& s : pts) {
            PanelPoint& q = p->points[i++];
            q.lateral = Fix(s.lateral);
            q.height = Fix(s.height);
            q.tag = s.tag;
            q.slope = s.slope;
            q.angle = s.angle;
        }
        world->AppendObject(p);
        p->ComputeBounds();
        return world->objectCount - 1;
    }

    PointListObject* PanelObject(int index) { return static_cast<PointListObject*>(world->objects[index]); }

    // A shape from panel start to panel end (end taken reversed unless told).
    ShapeMeshObject* Shape(int start, int end, std::initializer_list<SegmentSpec> segs,
                           std::initializer_list<FaceSpec> fcs, float step = 1.0f, uint8_t endDirection = 2,
                           uint16_t group = SHAPE_SOLID) {
        auto* s = new ShapeMeshObject();
        s->groupFlags = group;
        s->startProfileIndex = static_cast<uint16_t>(start);
        s->endProfileIndex = static_cast<uint16_t>(end);
        s->startDirection = 1;
        s->endDirection = endDirection;
        s->stepLength = step;
        s->segmentCount = static_cast<uint8_t>(segs.size());
        s->segments = static_cast<ShapeSegment*>(std::calloc(segs.size() ? segs.size() : 1, sizeof(ShapeSegment)));
        int i = 0;
        for (const SegmentSpec& g : segs) {
            ShapeSegment& q = s->segments[i++];
            q.kind = g.kind;
            q.startPoint = g.startPoint;
            q.endPoint = g.endPoint;
            q.startAngleAdjust = g.startAngleAdjust;
        }
        s->faceCount = static_cast<uint8_t>(fcs.size());
        s->faces = static_cast<ShapeFace*>(std::calloc(fcs.size() ? fcs.size() : 1, sizeof(ShapeFace)));
        i = 0;
        for (const FaceSpec& f : fcs) {
            ShapeFace& q = s->faces[i++];
            q.material = f.material;
            q.firstSegment = f.first;
            q.secondSegment = f.second;
            q.flags = f.flags;
        }
        world->AppendObject(s);
        s->ResolveProfiles();
        s->ComputeBounds();
        return s;
    }

    // The road used by most tests: 10 m wide, 20 m long along +y, its crown
    // (the middle line) at crown metres; material 0 on the right half
    // (x > 0), material 1 on the left.
    ShapeMeshObject* Road(float crown = 0.0f, float y0 = 0.0f, float height = 0.0f, float x0 = 0.0f) {
        int a = Panel(x0, y0, 0, {{-5, height, POINT_TAG_LEAST}, {0, height + crown}, {5, height, POINT_TAG_GREATEST}});
        int b = Panel(x0, y0 + 20, 0, {{-5, height, POINT_TAG_LEAST}, {0, height + crown}, {5, height, POINT_TAG_GREATEST}});
        // End profile reversed: end index j is stored point 2 - j.
        return Shape(a, b, {{SEGMENT_CORNER, 0, 2}, {SEGMENT_STRAIGHT, 1, 1}, {SEGMENT_CORNER, 2, 0}},
                     {{0, 2, 1}, {1, 1, 0}});
    }

    World* world;
};

inline RayHit Ray(float ex, float ey, float ez, float vx, float vy, float vz) {
    RayHit h;
    std::memset(static_cast<void*>(&h), 0, sizeof h);
    h.end = FixVec{Fix(ex), Fix(ey), Fix(ez)};
    h.ray = FixVec{Fix(vx), Fix(vy), Fix(vz)};
    return h;
}

inline int Cast(ShapeMeshObject* s, RayHit* h, SurfaceRelief* r = nullptr) {
    if (r) return s->RayCast(&h->end, &h->ray, h, &r->word, &r->blend, &r->height);
    return s->RayCast(&h->end, &h->ray, h, nullptr, nullptr, nullptr);
}

}  // namespace shapefix
