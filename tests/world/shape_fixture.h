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
        return Panel(px, py, heading, pts.begin(), static_cast<int>(pts.size()));
    }
    int Panel(float px, float py, float heading, const PointSpec* pts, int count) {
        auto* p = new PointListObject(Fix(px), Fix(py));
        p->heading = heading;
        p->pointCount = static_cast<uint8_t>(count);
        p->points = static_cast<PanelPoint*>(std::calloc(count ? count : 1, sizeof(PanelPoint)));
        for (int i = 0; i < count; i++) {
            const PointSpec& s = pts[i];
            PanelPoint& q = p->points[i];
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
        return Shape(start, end, segs.begin(), static_cast<int>(segs.size()), fcs.begin(),
                     static_cast<int>(fcs.size()), step, endDirection, group);
    }
    ShapeMeshObject* Shape(int start, int end, const SegmentSpec* segBegin, int segCount,
                           const FaceSpec* faceBegin, int faceCount, float step = 1.0f,
                           uint8_t endDirection = 2, uint16_t group = SHAPE_SOLID) {
        auto* s = new ShapeMeshObject();
        s->groupFlags = group;
        s->startProfileIndex = static_cast<uint16_t>(start);
        s->endProfileIndex = static_cast<uint16_t>(end);
        s->startDirection = 1;
        s->endDirection = endDirection;
        s->stepLength = step;
        s->segmentCount = static_cast<uint8_t>(segCount);
        s->segments = static_cast<ShapeSegment*>(std::calloc(segCount ? segCount : 1, sizeof(ShapeSegment)));
        for (int i = 0; i < segCount; i++) {
            const SegmentSpec& g = segBegin[i];
            ShapeSegment& q = s->segments[i];
            q.kind = g.kind;
            q.startPoint = g.startPoint;
            q.endPoint = g.endPoint;
            q.startAngleAdjust = g.startAngleAdjust;
        }
        s->faceCount = static_cast<uint8_t>(faceCount);
        s->faces = static_cast<ShapeFace*>(std::calloc(faceCount ? faceCount : 1, sizeof(ShapeFace)));
        for (int i = 0; i < faceCount; i++) {
            const FaceSpec& f = faceBegin[i];
            ShapeFace& q = s->faces[i];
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
        int a = Panel(x0, y0, 0,
                      {{-5, height, POINT_TAG_LEAST}, {0, height + crown}, {5, height, POINT_TAG_GREATEST}});
        int b = Panel(x0, y0 + 20, 0,
                      {{-5, height, POINT_TAG_LEAST}, {0, height + crown}, {5, height, POINT_TAG_GREATEST}});
        // End profile reversed: end index j is stored point 2 - j.
        return Shape(a, b, {{SEGMENT_CORNER, 0, 2}, {SEGMENT_STRAIGHT, 1, 1}, {SEGMENT_CORNER, 2, 0}},
                     {{0, 2, 1}, {1, 1, 0}});
    }

    // A long curved loft: 400 m from a profile of 12 points 2 m apart to one
    // 25 m aside, turned by 0.3 rad, 2.1 m apart and shifted to one side, so
    // that the curved segments drift across the loft; uneven heights and
    // end angles, a kerb at each edge, every face solid.
    ShapeMeshObject* LongLoft() {
        constexpr int kPoints = 12;
        PointSpec a[kPoints], b[kPoints];
        SegmentSpec segs[kPoints];
        FaceSpec fcs[kPoints - 1];
        for (int i = 0; i < kPoints; i++) {
            const bool edge = i == 0 || i == kPoints - 1;
            const uint8_t tag = i == 0 ? POINT_TAG_LEAST : i == kPoints - 1 ? POINT_TAG_GREATEST : 0;
            a[i] = PointSpec{-11.0f + 2.0f * static_cast<float>(i),
                             (edge ? 0.6f : 0.0f) + 0.05f * static_cast<float>(i % 3), tag,
                             0.01f * static_cast<float>(i % 2), 0.15f * static_cast<float>(i % 4) - 0.2f};
            b[i] = PointSpec{-8.0f + 2.1f * static_cast<float>(i),
                             (edge ? 0.5f : 0.1f * static_cast<float>(i % 2)), tag, -0.02f,
                             0.1f * static_cast<float>(i % 3) - 0.1f};
        }
        int start = Panel(0, 0, 0, a, kPoints);
        int end = Panel(25, 400, 0.3f, b, kPoints);
        for (int i = 0; i < kPoints; i++) {
            const bool edge = i == 0 || i == kPoints - 1;
            // The end profile is taken reversed: end index j is stored point 11 - j.
            segs[i] = SegmentSpec{edge ? SEGMENT_CORNER : SEGMENT_CURVED, static_cast<uint8_t>(i),
                                  static_cast<uint8_t>(kPoints - 1 - i), 0.05f * static_cast<float>(i % 2)};
        }
        for (int i = 0; i + 1 < kPoints; i++)
            fcs[i] =
                FaceSpec{static_cast<uint16_t>(i % 3), static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i)};
        return Shape(start, end, segs, kPoints, fcs, kPoints - 1, 2.0f);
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
