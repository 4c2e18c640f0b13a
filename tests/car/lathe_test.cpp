#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/datafile.h"
#include "car/lathe.h"
#include "car/physics.h"
#include "scene/object3d.h"
#include "support/bytewriter.h"

using testutil::ByteWriter;

namespace {

struct Edge {
    int a, b;
    bool solid;
};

// Fills a shape in memory from profile points and edges.
void MakeShape(LatheShape* shape, const std::vector<Vec2f>& profile, const std::vector<Edge>& edges) {
    shape->Free();
    shape->count = static_cast<int32_t>(profile.size());
    shape->points = new Vec2f[profile.size() ? profile.size() : 1];
    for (size_t i = 0; i < profile.size(); ++i) shape->points[i] = profile[i];
    shape->edgeCount = static_cast<uint8_t>(edges.size());
    shape->edges = new LatheEdge[edges.size() ? edges.size() : 1];
    for (size_t i = 0; i < edges.size(); ++i)
        shape->edges[i] = LatheEdge{0,
                                    static_cast<uint8_t>(edges[i].solid ? 1 : 0),
                                    0,
                                    0,
                                    static_cast<uint8_t>(edges[i].a),
                                    static_cast<uint8_t>(edges[i].b)};
}

float Radius(const Vec3f& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

// A level-of-detail record with the segment count at byte 8.
struct LevelRecord {
    uint8_t bytes[12] = {};
    explicit LevelRecord(uint16_t segments, uint8_t producerByte = 0) {
        std::memcpy(bytes + 8, &segments, 2);
        bytes[10] = producerByte;
    }
};

struct Stream {
    explicit Stream(const ByteWriter& w) { EXPECT_TRUE(file.OpenMemory(w.bytes.data(), w.size(), &version)); }
    ~Stream() { file.Close(); }
    DataFile file;
    int32_t version = 0;
};

// The head of the stored form up to the profile.
ByteWriter& Head(ByteWriter& w, const char* name, uint8_t shapeByte) {
    char field[16] = {};
    std::strncpy(field, name, 15);
    for (char c : field) w.U8(static_cast<uint8_t>(c));
    return w.U8(shapeByte).U8(0xAA).U8(0xBB).U8(0xCC).I32(0x12345678);
}

}  // namespace

TEST(LatheShape, HullCountsAndRefusals) {
    struct Case {
        const char* what;
        std::vector<Vec2f> profile;
        std::vector<Edge> edges;
        const char* result;
        int points, faces;
    };
    std::vector<Vec2f> long_profile(65, Vec2f{1.0f, 0.0f});
    long_profile[64] = Vec2f{1.0f, 1.0f};
    const Case cases[] = {
        {"tube band", {{1, 1}, {1, 0}}, {{0, 1, true}}, kLatheHullOk, 12, 12},
        {"cone", {{0, 1}, {1, 0}}, {{0, 1, true}}, kLatheHullOk, 7, 6},
        {"cone with a drawn-only edge",
         {{0, 1}, {1, 0}, {2, 0}},
         {{0, 1, true}, {1, 2, false}},
         kLatheHullOk,
         7,
         6},
        {"four bands: 48 triangles beat 30 points",
         {{1, 4}, {1, 3}, {1, 2}, {1, 1}, {1, 0}},
         {{0, 1, true}, {1, 2, true}, {2, 3, true}, {3, 4, true}},
         kLatheTooManyTriangles,
         0,
         0},
        {"three separate bands: 36 points",
         {{1, 5}, {1, 4}, {2, 3}, {2, 2}, {3, 1}, {3, 0}},
         {{0, 1, true}, {2, 3, true}, {4, 5, true}},
         kLatheTooManyPoints,
         0,
         0},
        {"both ends on the axis",
         {{0, 0}, {0, 1}, {1, 0}},
         {{1, 2, true}, {0, 1, true}},
         kLatheUnusableSurface,
         0,
         0},
        {"no solid edge", {{1, 1}, {1, 0}}, {{0, 1, false}}, kLatheNoTriangles, 0, 0},
        {"no edge at all", {{1, 1}}, {}, kLatheNoTriangles, 0, 0},
        {"edge between two points at one place", {{1, 1}, {1, 1}}, {{0, 1, true}}, kLatheUnusableSurface, 0, 0},
        {"point 64 in a solid edge", long_profile, {{63, 64, true}}, kLatheProfileTooLong, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LatheShape shape;
        MakeShape(&shape, c.profile, c.edges);
        PhysicsObject body;
        body.ClearArrays();
        const Vec3f old[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const int32_t oldFace[1][3] = {{0, 1, 2}};
        ASSERT_TRUE(body.CreatePoints(old, 3));
        ASSERT_TRUE(body.CreateFaces(oldFace, 1));
        EXPECT_STREQ(shape.BuildHull(&body, 1.0f), c.result);
        if (c.result == kLatheHullOk) {
            EXPECT_EQ(body.pointCount, c.points);
            EXPECT_EQ(body.faceCount, c.faces);
        } else {
            EXPECT_EQ(body.pointCount, 3) << "a refusal leaves the body as it was";
            EXPECT_EQ(body.faceCount, 1);
            EXPECT_EQ(body.points[1].local.x, 1.0f);
        }
    }
}

TEST(LatheShape, HullOfACanHasItsSizeMassAndOutwardFaces) {
    // A closed can: top disc, side, bottom disc, each edge running so that
    // its faces look outward.
    LatheShape shape;
    MakeShape(&shape, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{0, 1, true}, {1, 2, true}, {2, 3, true}});
    PhysicsObject body;
    body.ClearArrays();
    const float scale = 2.0f;
    ASSERT_STREQ(shape.BuildHull(&body, scale), kLatheHullOk);
    ASSERT_EQ(body.pointCount, 1 + 6 + 6 + 1);
    ASSERT_EQ(body.faceCount, 6 + 12 + 6);

    // Ring 0 in index order lies on +y; the next ring is turned towards -x.
    EXPECT_FLOAT_EQ(body.points[0].local.z, 2.0f);
    EXPECT_FLOAT_EQ(body.points[1].local.y, 2.0f);
    EXPECT_FLOAT_EQ(body.points[1].local.x, 0.0f);
    EXPECT_LT(body.points[4].local.x, -1.7f);  // profile point 1 in ring 1
    for (int i = 0; i < body.pointCount; ++i) {
        const Vec3f& p = body.points[i].local;
        const float r = Radius(p);
        EXPECT_TRUE(std::fabs(r) < 1e-5f || std::fabs(r - 2.0f) < 1e-5f) << i;
        EXPECT_TRUE(p.z == 0.0f || p.z == 2.0f) << i;
    }
    for (int f = 0; f < body.faceCount; ++f) {
        const PhysicsFace& face = body.faces[f];
        Vec3f centre{0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const Vec3f& p = body.points[face.corner[k]].local;
            centre = Vec3f{centre.x + p.x / 3, centre.y + p.y / 3, centre.z + p.z / 3};
        }
        const Vec3f out{centre.x, centre.y, centre.z - 1.0f};
        EXPECT_GT(out.x * face.localNormal.x + out.y * face.localNormal.y + out.z * face.localNormal.z, 0.0f)
            << "face " << f << " looks inward";
    }

    // A hexagonal prism of circumradius 2 and height 2: six sides 2 x 2 and
    // two hexagons of 6 sqrt(3) each, as a shell of 3 kg/m^2.
    body.UpdateBounds();
    ASSERT_TRUE(body.ComputeMassProperties(3.0f));
    const float area = 24.0f + 12.0f * std::sqrt(3.0f);
    EXPECT_NEAR(body.mass, 3.0f * area, 1e-3f);
    EXPECT_NEAR(body.centreOfMass.x, 0.0f, 1e-5f);
    EXPECT_NEAR(body.centreOfMass.y, 0.0f, 1e-5f);
    EXPECT_NEAR(body.centreOfMass.z, 1.0f, 1e-5f);
}

TEST(LatheShape, ReadsTheStoredForm) {
    LatheShape shape;
    EXPECT_EQ(shape.shapeByte, 5);
    EXPECT_EQ(shape.count, 0);
    EXPECT_EQ(shape.edges, nullptr);

    ByteWriter w;
    Head(w, "cone_small", 12);
    w.I32(3).F32(0.0f).F32(1.5f).F32(0.4f).F32(0.0f).F32(0.2f).F32(0.0f);
    w.U8(2).U8(9).U8(9).U8(9);
    // Edge 0: material 7, solid, texture flag 1, texture value 300, points 0 and 1.
    w.I16(7).U8(1).U8(1).I16(300).U8(0).U8(1);
    // Edge 1: equal bytes, so two 32-bit indices follow and replace them.
    w.I16(2).U8(0).U8(0).I16(0).U8(4).U8(4).I32(1).I32(2);
    w.U8(0x5A);
    Stream s(w);
    ASSERT_TRUE(shape.Read(&s.file, s.version)) << LatheShapeReadError;
    EXPECT_EQ(s.file.ReadByte(), 0x5A) << "reading stops after the edges";

    EXPECT_STREQ(shape.name, "cone_small");
    EXPECT_EQ(shape.shapeByte, 12);
    ASSERT_EQ(shape.count, 3);
    EXPECT_EQ(shape.points[0].y, 1.5f);
    EXPECT_EQ(shape.points[1].x, 0.4f);
    ASSERT_EQ(shape.edgeCount, 2);
    EXPECT_EQ(shape.edges[0].material, 7);
    EXPECT_EQ(shape.edges[0].flags, 1);
    EXPECT_EQ(shape.edges[0].textureFlag, 1);
    EXPECT_EQ(shape.edges[0].textureValue, 300);
    EXPECT_EQ(shape.edges[0].a, 0);
    EXPECT_EQ(shape.edges[0].b, 1);
    EXPECT_EQ(shape.edges[1].material, 2);
    EXPECT_EQ(shape.edges[1].a, 1);
    EXPECT_EQ(shape.edges[1].b, 2);

    // The read shape is a cone with a drawn-only base ring.
    PhysicsObject body;
    body.ClearArrays();
    EXPECT_STREQ(shape.BuildHull(&body, 1.0f), kLatheHullOk);
    EXPECT_EQ(body.pointCount, 7);
}

TEST(LatheShape, LyingCountsAndIndicesAreRefusedAndTheShapeKept) {
    auto edge = [](ByteWriter& w, int a, int b) { return &w.I16(0).U8(1).U8(0).I16(0).U8(a).U8(b); };
    auto profile = [](ByteWriter& w) { return &w.I32(2).F32(1).F32(1).F32(1).F32(0); };
    ByteWriter cutHead, negative, hugeProfile, edgesShort, byteIndex, wideIndex, negativeIndex, wideCut,
        noEdgeCount;
    Head(cutHead, "x", 5).Cut(2);
    Head(negative, "x", 5).I32(-1).F32(1).F32(1).U8(0).Zeros(3);
    Head(hugeProfile, "x", 5).I32(0x10000000).F32(1).F32(1).U8(0).Zeros(3);
    profile(Head(edgesShort, "x", 5))->U8(2).Zeros(3);
    edge(edgesShort, 0, 1)->Zeros(7);
    profile(Head(byteIndex, "x", 5))->U8(1).Zeros(3);
    edge(byteIndex, 0, 2);
    profile(Head(wideIndex, "x", 5))->U8(1).Zeros(3);
    edge(wideIndex, 0, 0)->I32(0).I32(2);
    profile(Head(negativeIndex, "x", 5))->U8(1).Zeros(3);
    edge(negativeIndex, 3, 3)->I32(-1).I32(1);
    profile(Head(wideCut, "x", 5))->U8(1).Zeros(3);
    edge(wideCut, 1, 1)->I32(0);
    profile(Head(noEdgeCount, "x", 5))->U8(1);
    struct Case {
        const char* what;
        const ByteWriter& bytes;
    } cases[] = {
        {"head cut short", cutHead},
        {"negative point count", negative},
        {"point count beyond the stream", hugeProfile},
        {"edge count beyond the stream", edgesShort},
        {"point index beyond the profile", byteIndex},
        {"wide point index beyond the profile", wideIndex},
        {"negative wide point index", negativeIndex},
        {"wide indices cut short", wideCut},
        {"edge count cut short", noEdgeCount},
    };

    ByteWriter good;
    Head(good, "kept", 9).I32(2).F32(0).F32(1).F32(1).F32(0).U8(1).Zeros(3);
    edge(good, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LatheShape shape;
        Stream g(good);
        ASSERT_TRUE(shape.Read(&g.file, 0));
        const Vec2f* points = shape.points;
        const LatheEdge* edges = shape.edges;
        Stream s(c.bytes);
        EXPECT_FALSE(shape.Read(&s.file, 0));
        EXPECT_STRNE(LatheShapeReadError, "");
        EXPECT_STREQ(shape.name, "kept");
        EXPECT_EQ(shape.shapeByte, 9);
        EXPECT_EQ(shape.count, 2);
        EXPECT_EQ(shape.points, points);
        EXPECT_EQ(shape.edgeCount, 1);
        EXPECT_EQ(shape.edges, edges);
    }
}

TEST(LatheShape, ModelMeshRevolvesInTheLevelsSegments) {
    // A tube band of radius 1 from height 1 down to 0, scaled by 2.
    LatheShape shape;
    MakeShape(&shape, {{1, 1}, {1, 0}}, {{0, 1, true}});
    for (int n : {5, 8}) {
        SCOPED_TRACE(n);
        LevelMesh mesh;
        LevelMesh::Init(&mesh);
        ASSERT_TRUE(shape.BuildModelMesh(&mesh, LevelRecord(static_cast<uint16_t>(n)).bytes, 2.0f));
        // Two vertices per edge and ring, the first ring repeated to close.
        ASSERT_EQ(mesh.vertexCount, 2 * (n + 1));
        ASSERT_EQ(mesh.triangleCount, 2 * n);
        for (int i = 0; i < mesh.vertexCount; ++i) {
            const LevelMeshVertex& v = mesh.vertices[i];
            const float r = std::hypot(v.position.x / 65536.0f, v.position.y / 65536.0f);
            EXPECT_NEAR(r, 2.0f, 1e-4f) << i;
            EXPECT_TRUE(v.position.z == 0 || v.position.z == 2 * 65536) << i;
            // The band's normal looks outward along the radius.
            const float dot = (v.normal.x * v.position.x + v.normal.y * v.position.y) / 65536.0f;
            EXPECT_NEAR(dot, 2.0f, 2e-3f) << i;
        }
        EXPECT_EQ(mesh.vertices[0].position.y, 2 * 65536) << "angle 0 lies on +y";
        EXPECT_LT(mesh.vertices[2].position.x, 0) << "the revolution runs towards -x";
        EXPECT_EQ(mesh.vertices[2 * n].position.x, mesh.vertices[0].position.x);
        EXPECT_EQ(mesh.vertices[2 * n].position.y, mesh.vertices[0].position.y);
        LevelMesh::Free(&mesh);
    }

    LevelMesh mesh;
    LevelMesh::Init(&mesh);
    EXPECT_FALSE(shape.BuildModelMesh(&mesh, LevelRecord(0).bytes, 1.0f)) << "no segments";
    MakeShape(&shape, {{1, 1}, {1, 0}}, {{0, 2, true}});
    EXPECT_FALSE(shape.BuildModelMesh(&mesh, LevelRecord(6).bytes, 1.0f)) << "a missing point";
    EXPECT_EQ(mesh.vertexCount, 0);
    LevelMesh::Free(&mesh);
}

TEST(LatheShape, PlacedMeshFollowsItsPlacement) {
    LatheShape shape;
    MakeShape(&shape, {{0, 2}, {1, 0}}, {{0, 1, true}});
    FixTransform placement;
    FixMat::SetScale(&placement.m, 65536);
    placement.t = FixVec{10 * 65536, -3 * 65536, 65536};
    LevelMesh mesh;
    LevelMesh::Init(&mesh);
    ASSERT_TRUE(shape.BuildMesh(&placement, nullptr, LevelRecord(6).bytes, nullptr, &mesh, 0, 0));
    ASSERT_EQ(mesh.vertexCount, 2 * 7);
    ASSERT_EQ(mesh.triangleCount, 2 * 6);
    // The apex of every ring sits on the placed axis, the rim 1 m around it.
    for (int k = 0; k <= 6; ++k) {
        const FixVec& apex = mesh.vertices[2 * k].position;
        const FixVec& rim = mesh.vertices[2 * k + 1].position;
        EXPECT_EQ(apex.x, 10 * 65536);
        EXPECT_EQ(apex.y, -3 * 65536);
        EXPECT_EQ(apex.z, 3 * 65536);
        EXPECT_EQ(rim.z, 65536);
        EXPECT_NEAR(std::hypot((rim.x - apex.x) / 65536.0f, (rim.y - apex.y) / 65536.0f), 1.0f, 1e-4f);
        // The cone's normal leans outward and up.
        EXPECT_GT(mesh.vertices[2 * k + 1].normal.z, 0.0f);
    }
    LevelMesh::Free(&mesh);
}
