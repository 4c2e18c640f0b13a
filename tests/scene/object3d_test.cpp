#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/datafile.h"
#include "car/physics.h"
#include "car/services.h"
#include "engine/mesh.h"
#include "scene/meshbuild.h"
#include "scene/nodes.h"
#include "scene/object3d.h"
#include "shell/messages.h"
#include "support/bytewriter.h"
#include "support/testutil.h"

using testutil::ByteWriter;

namespace {

// Hand-made objects for the tests: new[] arrays, freed by Object3D::Free.
struct Geometry {
    std::vector<Vec3f> points;
    std::vector<std::array<int, 3>> triangles;
};

void AddLevel(Object3D* o, const Geometry& g, float switchDistance) {
    ObjectLevel* levels = new ObjectLevel[o->levelCount + 1]();
    for (int i = 0; i < o->levelCount; i++) levels[i] = o->levels[i];
    delete[] o->levels;
    o->levels = levels;
    ObjectLevel& lv = o->levels[o->levelCount++];
    lv.switchDistance = switchDistance;
    lv.vertexCount = static_cast<int32_t>(g.points.size());
    lv.vertices = new ObjectVertex[lv.vertexCount]();
    for (int i = 0; i < lv.vertexCount; i++) {
        lv.vertices[i].position = g.points[i];
        lv.vertices[i].normal = Vec3f{0, 0, 1};
        lv.vertices[i].u = 0.25f * i;
        lv.vertices[i].v = -0.5f * i;
    }
    lv.triangleCount = static_cast<int32_t>(g.triangles.size());
    lv.triangles = new ObjectTriangle[lv.triangleCount]();
    for (int i = 0; i < lv.triangleCount; i++) {
        for (int k = 0; k < 3; k++) lv.triangles[i].corner[k] = static_cast<uint16_t>(g.triangles[i][k]);
        lv.triangles[i].part = o->partCount ? static_cast<uint16_t>(i % o->partCount) : OBJECT3D_NO_PART;
    }
}

void SetMaterials(Object3D* o, std::initializer_list<const char*> names) {
    o->materialCount = static_cast<int32_t>(names.size());
    o->materials = new ObjectMaterial[o->materialCount]();
    int i = 0;
    for (const char* n : names) {
        ObjectMaterial& m = o->materials[i];
        std::snprintf(m.name, sizeof m.name, "%s", n);
        std::snprintf(m.texture, sizeof m.texture, "%s_TEX", n);
        m.colour = Colour{static_cast<uint8_t>(10 * i), 20, 30, 1};
        m.state = static_cast<uint8_t>(i % 2);
        m.alphaKind = static_cast<uint8_t>(i % 4);
        m.blendMode = 2;
        i++;
    }
}

void SetParts(Object3D* o, std::initializer_list<std::pair<const char*, int>> parts) {
    o->partCount = static_cast<int32_t>(parts.size());
    o->parts = new ObjectPart[o->partCount]();
    int i = 0;
    for (auto& p : parts) {
        std::snprintf(o->parts[i].name, sizeof o->parts[i].name, "%s", p.first);
        o->parts[i].material = p.second;
        o->parts[i].colour = 0xFF000000u | static_cast<uint32_t>(i);
        i++;
    }
}

Geometry Box(float h) {
    Geometry g;
    for (int c = 0; c < 8; c++)
        g.points.push_back(Vec3f{(c & 1) ? h : -h, (c & 2) ? h : -h, (c & 4) ? h : -h});
    g.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return g;
}

Geometry Triangle() { return Geometry{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}}; }

// A car-like object: two levels, tilde parts, a wheel sub-object.
void MakeSample(Object3D* o) {
    Object3D::Init(o);
    std::snprintf(o->name, sizeof o->name, "sample");
    SetMaterials(o, {"PAINT_A", "PAINT_B", "GLASS"});
    SetParts(o, {{"C~PAINT", 2}, {"WINDOW", 2}});
    AddLevel(o, Box(1.0f), 40.0f);
    AddLevel(o, Box(0.5f), 1000.0f);
    o->childCount = 1;
    o->children = new Object3D[1];
    Object3D* wheel = &o->children[0];
    Object3D::Init(wheel);
    std::snprintf(wheel->name, sizeof wheel->name, "wheel");
    wheel->kind = OBJECT_KIND_WHEEL;
    wheel->position = FixVec{65536, -65536 / 2, 0};
    SetMaterials(wheel, {"RUBBER"});
    SetParts(wheel, {{"TYRE", 0}});
    AddLevel(wheel, Triangle(), 0.0f);
}

std::vector<uint8_t> BodyBytes(const Object3D* o) {
    testutil::TempDir dir;
    const std::string name = dir.file("o.obj");
    EXPECT_TRUE(SaveObjectFile(o, name.c_str()));
    return testutil::ReadBytes(name);
}

bool SameObject(const Object3D& a, const Object3D& b) {
    if (std::strcmp(a.name, b.name) || a.kind != b.kind || a.position.x != b.position.x ||
        a.position.y != b.position.y || a.position.z != b.position.z || a.materialCount != b.materialCount ||
        a.partCount != b.partCount || a.levelCount != b.levelCount || a.childCount != b.childCount)
        return false;
    for (int i = 0; i < a.materialCount; i++) {
        const ObjectMaterial &x = a.materials[i], &y = b.materials[i];
        if (std::strcmp(x.name, y.name) || std::strcmp(x.texture, y.texture) ||
            std::memcmp(&x.colour, &y.colour, 4) || x.state != y.state || x.alphaKind != y.alphaKind ||
            x.blendMode != y.blendMode)
            return false;
    }
    for (int i = 0; i < a.partCount; i++)
        if (std::strcmp(a.parts[i].name, b.parts[i].name) || a.parts[i].material != b.parts[i].material ||
            a.parts[i].colour != b.parts[i].colour)
            return false;
    for (int l = 0; l < a.levelCount; l++) {
        const ObjectLevel &x = a.levels[l], &y = b.levels[l];
        if (x.switchDistance != y.switchDistance || x.vertexCount != y.vertexCount ||
            x.triangleCount != y.triangleCount)
            return false;
        for (int i = 0; i < x.vertexCount; i++)
            if (std::memcmp(&x.vertices[i], &y.vertices[i], 32)) return false;
        if (std::memcmp(x.triangles, y.triangles, sizeof(ObjectTriangle) * x.triangleCount)) return false;
    }
    for (int i = 0; i < a.childCount; i++)
        if (!SameObject(a.children[i], b.children[i])) return false;
    return true;
}

// The bytes of a one-level object file, with knobs that make it lie.
struct Knobs {
    int32_t bodyVersion = 1;
    int32_t materials = 1;
    int32_t partMaterial = 0;
    int32_t levels = 1;
    int32_t vertices = 3;  // claimed
    int32_t verticesWritten = 3;
    int32_t triangles = 1;
    int32_t corner = 2;
    int32_t part = 0;
    float x = 1.0f;
    int32_t children = 0;
    int nestDepth = 0;  // children written as a chain this deep
    int trailing = 0;
    int cut = 0;
};

void WriteBody(ByteWriter& w, const Knobs& k, int depth) {
    w.I32(k.bodyVersion).Zeros(OBJECT3D_NAME_BYTES).U8(0).Zeros(3).I32(0).I32(0).I32(0);
    w.I32(k.materials);
    for (int i = 0; i < k.materials && i < 2; i++) w.Zeros(60);
    w.I32(1).Zeros(OBJECT3D_NAME_BYTES).I32(k.partMaterial).I32(-1);
    w.I32(k.levels);
    if (k.levels > 0) {
        w.F32(0.0f).I32(k.vertices);
        for (int i = 0; i < k.verticesWritten; i++)
            w.F32(i == 1 ? k.x : 0.0f).F32(i == 2 ? 1.0f : 0.0f).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0);
        w.I32(k.triangles);
        if (k.triangles > 0) w.I16(0).I16(1).I16(k.corner).I16(k.part);
    }
    if (depth < k.nestDepth) {
        w.I32(1);
        WriteBody(w, k, depth + 1);
    } else {
        w.I32(depth == 0 ? k.children : 0);
    }
}

ByteWriter ObjectFile(const Knobs& k, int version = OBJECT3D_FILE_VERSION,
                      const char* magic = OBJECT3D_FILE_MAGIC) {
    ByteWriter w(version, magic);
    WriteBody(w, k, 0);
    w.Zeros(k.trailing);
    if (k.cut) w.Cut(k.cut);
    return w;
}

}  // namespace

TEST(Object3DFile, RoundTripKeepsEveryField) {
    Object3D o;
    MakeSample(&o);
    testutil::TempDir dir;
    const std::string name = dir.file("sample.obj");
    ASSERT_TRUE(SaveObjectFile(&o, name.c_str()));

    Object3D back;
    Object3D::Init(&back);
    ASSERT_EQ(LoadObjectFile(&back, 7, dir.path().c_str(), 1, "sample.obj"), 1);
    EXPECT_STREQ(back.name, "sample.obj") << "the object takes the name it was loaded by";
    EXPECT_EQ(back.readFlags, 7u);
    std::snprintf(back.name, sizeof back.name, "sample");
    EXPECT_TRUE(SameObject(o, back));
    EXPECT_EQ(back.children[0].kind, OBJECT_KIND_WHEEL);

    // Written again, the bytes are the same.
    std::vector<uint8_t> first = testutil::ReadBytes(name);
    const std::string again = dir.file("again.obj");
    std::snprintf(back.name, sizeof back.name, "sample");
    ASSERT_TRUE(SaveObjectFile(&back, again.c_str()));
    EXPECT_EQ(testutil::ReadBytes(again), first);
    Object3D::Free(&o);
    Object3D::Free(&back);
}

TEST(Object3DFile, EmbeddedBodyReadsFromAnotherStream) {
    Object3D o;
    MakeSample(&o);
    std::vector<uint8_t> file = BodyBytes(&o);
    // The same body behind another stream's header and a leading field.
    ByteWriter w(252, "VKRCAR");
    w.I32(1234);
    w.bytes.insert(w.bytes.end(), file.begin() + DATAFILE_HEADER_SIZE, file.end());
    w.U8(0x42);
    DataFile f;
    int32_t version = 0;
    ASSERT_TRUE(f.OpenMemory(w.bytes.data(), w.size(), &version));
    EXPECT_EQ(f.ReadInt(), 1234);
    Object3D back;
    Object3D::Init(&back);
    ASSERT_TRUE(Object3D::Read(&back, &f, 252, 0));
    EXPECT_TRUE(SameObject(o, back));
    EXPECT_EQ(f.ReadByte(), 0x42) << "reading stops at the end of the body";
    f.Close();
    Object3D::Free(&o);
    Object3D::Free(&back);
}

TEST(Object3DFile, CorruptAndLyingFilesAreRefusedAndTheObjectKept) {
    struct Case {
        const char* what;
        Knobs knobs;
        int version = OBJECT3D_FILE_VERSION;
        const char* magic = OBJECT3D_FILE_MAGIC;
    };
    auto with = [](auto change) {
        Knobs k;
        change(k);
        return k;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"wrong magic", Knobs{}, OBJECT3D_FILE_VERSION, "QXEOBJ"},
        {"newer file", Knobs{}, OBJECT3D_FILE_VERSION + 1},
        {"newer body", with([](Knobs& k) { k.bodyVersion = 2; })},
        {"negative materials", with([](Knobs& k) { k.materials = -1; })},
        {"materials beyond the bytes", with([](Knobs& k) { k.materials = 200; })},
        {"part names a missing material", with([](Knobs& k) { k.partMaterial = 1; })},
        {"too many levels", with([](Knobs& k) { k.levels = OBJECT3D_MAX_LEVELS + 1; })},
        {"negative vertices", with([](Knobs& k) { k.vertices = -3; })},
        {"vertices beyond the bytes", with([](Knobs& k) { k.vertices = 1000; })},
        {"corner beyond the vertices", with([](Knobs& k) { k.corner = 3; })},
        {"part beyond the parts", with([](Knobs& k) { k.part = 1; })},
        {"vertex not a number", with([nan](Knobs& k) { k.x = nan; })},
        {"negative sub-objects", with([](Knobs& k) { k.children = -1; })},
        {"sub-objects too deep", with([](Knobs& k) { k.nestDepth = OBJECT3D_MAX_DEPTH + 1; })},
        {"trailing bytes", with([](Knobs& k) { k.trailing = 4; })},
        {"cut short", with([](Knobs& k) { k.cut = 3; })},
    };
    testutil::TempDir dir;
    // The fixture itself reads, nested as deep as allowed.
    {
        ASSERT_TRUE(testutil::WriteBytes(
            dir.file("ok.obj"), ObjectFile(with([](Knobs& k) { k.nestDepth = OBJECT3D_MAX_DEPTH; })).bytes));
        Object3D o;
        Object3D::Init(&o);
        ASSERT_EQ(LoadObjectFile(&o, 0, dir.path().c_str(), 0, "ok.obj"), 1);
        Object3D::Free(&o);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object3D o;
        MakeSample(&o);
        Object3D kept;
        MakeSample(&kept);
        ASSERT_TRUE(testutil::WriteBytes(dir.file("bad.obj"), ObjectFile(c.knobs, c.version, c.magic).bytes));
        ClearShownMessages();
        EXPECT_EQ(LoadObjectFile(&o, 0, dir.path().c_str(), 1, "bad.obj"), 0);
        EXPECT_TRUE(SameObject(o, kept));
        EXPECT_NE(std::string(LastShownMessage()).find("bad.obj"), std::string::npos) << LastShownMessage();
        Object3D::Free(&o);
        Object3D::Free(&kept);
    }
}

TEST(Object3DFile, OverLimitObjectsAreNotWritten) {
    Object3D o;
    MakeSample(&o);
    o.levelCount = OBJECT3D_MAX_LEVELS + 1;  // lies about its own arrays: never read
    testutil::TempDir dir;
    const std::string name = dir.file("big.obj");
    ASSERT_TRUE(testutil::WriteText(name, "old"));
    EXPECT_FALSE(SaveObjectFile(&o, name.c_str()));
    EXPECT_EQ(testutil::ReadText(name), "old");
    o.levelCount = 2;
    Object3D::Free(&o);
}

TEST(Object3DQueries, MaterialFlagsMarksAndColours) {
    Object3D o;
    MakeSample(&o);
    o.materials[1].state = 1;
    o.materials[2].state = 5;
    o.children[0].materials[0].state = 1;
    Object3D::ClearMaterialFlag(&o);
    EXPECT_EQ(o.materials[1].state, 0);
    EXPECT_EQ(o.materials[2].state, 5) << "only the value 1 is cleared";
    EXPECT_EQ(o.children[0].materials[0].state, 0) << "sub-objects too";

    Object3D::SetFirstMaterialMarks(&o, true);
    EXPECT_EQ(o.materials[0].marks[0], 16);
    EXPECT_EQ(o.materials[0].marks[1], 32);
    EXPECT_EQ(o.materials[1].marks[0], 0);
    Object3D::SetFirstMaterialMarks(&o, false);
    EXPECT_EQ(o.materials[0].marks[0] | o.materials[0].marks[1], 0);

    Object3D::SetPartColours(&o, 0x80112233u);
    EXPECT_EQ(o.parts[0].colour, 0x80112233u);
    EXPECT_EQ(o.parts[1].colour, 0x80112233u);

    Object3D empty;
    Object3D::Init(&empty);
    Object3D::SetFirstMaterialMarks(&empty, true);  // no material: nothing to mark
    Object3D::Free(&o);
}

TEST(Object3DQueries, TildePartsBindToTheirVariantMaterial) {
    Object3D o;
    MakeSample(&o);
    EXPECT_TRUE(Object3D::HasTildeParts(&o));
    Object3D::LinkTildeParts(&o, 1);
    EXPECT_EQ(o.parts[0].material, 1) << "PAINT_B is the second PAINT_ material";
    Object3D::LinkTildeParts(&o, 0);
    EXPECT_EQ(o.parts[0].material, 0);
    Object3D::LinkTildeParts(&o, 9);
    EXPECT_EQ(o.parts[0].material, 0) << "fewer variants: the first";
    EXPECT_EQ(o.parts[1].material, 2) << "plain parts keep their material";

    struct Name {
        const char* name;
        bool tilde;
    };
    for (const Name& n : {Name{"c~X", true}, Name{"C~", false}, Name{"CX~A", false}, Name{"D~A", false},
                          Name{"~CA", false}}) {
        std::snprintf(o.parts[0].name, sizeof o.parts[0].name, "%s", n.name);
        EXPECT_EQ(Object3D::HasTildeParts(&o), n.tilde) << n.name;
    }
    // "C~PAINTX" must not bind to "PAINT_A": the underscore follows the rest.
    std::snprintf(o.parts[0].name, sizeof o.parts[0].name, "C~PAIN");
    o.parts[0].material = 2;
    Object3D::LinkTildeParts(&o, 0);
    EXPECT_EQ(o.parts[0].material, 2);
    Object3D::Free(&o);
}

TEST(Object3DQueries, BoundsCoverOnlyUsedVertices) {
    Object3D o;
    Object3D::Init(&o);
    SetParts(&o, {{"P", -1}});
    Geometry g = Triangle();
    g.points.push_back(Vec3f{50, 50, 50});  // used by no triangle
    for (Vec3f& p : g.points) p.x += 2.0f;
    AddLevel(&o, g, 0);
    FixVec c;
    int32_t r;
    ASSERT_TRUE(Object3D::ComputeBounds(&o, &c, &r));
    EXPECT_EQ(c.x, 2 * 65536 + 32768);
    EXPECT_EQ(c.y, 32768);
    EXPECT_EQ(c.z, 0);
    EXPECT_EQ(r, static_cast<int32_t>(std::lrint(std::sqrt(0.5) * 65536.0)));
    EXPECT_EQ(o.levels[0].vertices[3].mark, 0u);
    EXPECT_EQ(o.levels[0].vertices[0].mark, 1u);

    Object3D empty;
    Object3D::Init(&empty);
    EXPECT_FALSE(Object3D::ComputeBounds(&empty, &c, &r));
    EXPECT_EQ(r, 0);
    Object3D::Free(&o);
}

TEST(ObjectLevelMesh, PlacesTheLevelAndItsSubObjects) {
    Object3D o;
    MakeSample(&o);
    // The wheel's one level is level 0: level 1 holds only the body's box.
    FixTransform place;
    FixMat::SetScale(&place.m, 2 * 65536);
    place.t = FixVec{10 * 65536, 0, 0};
    FixMat turn;
    FixMat::SetScale(&turn, 65536);
    LevelMesh mesh;
    LevelMesh::Init(&mesh);
    ASSERT_TRUE(BuildObjectLevelMesh(&o, &mesh, &place, &turn, 0, 0));
    EXPECT_EQ(mesh.vertexCount, 8 + 3);
    EXPECT_EQ(mesh.triangleCount, 12 + 1);
    EXPECT_EQ(mesh.vertices[0].position.x, 8 * 65536) << "(-1 x 2) + 10";
    // Wheel vertex 1 is (1, 0, 0) at (1, -0.5, 0): placed (2 + 2, -1, 0) + 10.
    EXPECT_EQ(mesh.vertices[8 + 1].position.x, 14 * 65536);
    EXPECT_EQ(mesh.vertices[8 + 1].position.y, -65536);
    EXPECT_EQ(mesh.triangles[12].corner[0], 8);
    EXPECT_EQ(mesh.triangles[12].material, &o.children[0].materials[0]);
    EXPECT_EQ(mesh.triangles[0].material, &o.materials[2]);

    LevelMesh::Free(&mesh);
    ASSERT_TRUE(BuildObjectLevelMesh(&o, &mesh, &place, &turn, 1, 0));
    EXPECT_EQ(mesh.vertexCount, 8);
    ASSERT_TRUE(BuildObjectLevelMesh(&o, &mesh, &place, &turn, 2, 0));
    EXPECT_EQ(mesh.vertexCount, 8) << "no level 2: nothing added";
    LevelMesh::Free(&mesh);
    Object3D::Free(&o);
}

TEST(CollisionMesh, BuildsTheHullFromTheLowestLevel) {
    Object3D o;
    MakeSample(&o);
    PhysicsObject body;
    const char* text = BuildCollisionMesh(&o, &body, 2.0f, 0, true);
    EXPECT_EQ(std::strncmp(text, ": OK", 4), 0) << text;
    EXPECT_EQ(body.pointCount, 8);
    EXPECT_EQ(body.faceCount, 12);
    EXPECT_FLOAT_EQ(body.points[7].local.x, 1.0f) << "half size 0.5 of the lowest level, scaled by 2";
    EXPECT_EQ(body.dynamic, 1);
    EXPECT_GT(body.mass, 0.0f);
    EXPECT_FLOAT_EQ(body.boundMaxZ, 1.0f);

    // A fixed body has no mass.
    PhysicsObject fixedBody;
    EXPECT_STREQ(BuildCollisionMesh(&o, &fixedBody, 1.0f, 0, false), ": OK");
    EXPECT_EQ(fixedBody.dynamic, 0);
    EXPECT_EQ(fixedBody.mass, 0.0f);
    Object3D::Free(&o);
}

TEST(CollisionMesh, FixedTriangleListAndSliversLeftOut) {
    Object3D o;
    Object3D::Init(&o);
    Geometry g = Box(1.0f);
    g.triangles.push_back({0, 0, 1});  // a sliver without area
    AddLevel(&o, g, 0);
    PhysicsObject body;
    EXPECT_STREQ(BuildCollisionMesh(&o, &body, 1.0f, 0, false), ": OK");
    EXPECT_EQ(body.faceCount, 12) << "the sliver is no face";

    // The handed-in list uses vertices 0, 1, 2, 3 only: four points.
    const int32_t fixedList[2][3] = {{0, 2, 1}, {1, 2, 3}};
    CollisionTriangleOverride = {2, fixedList};
    PhysicsObject car;
    EXPECT_STREQ(BuildCollisionMesh(&o, &car, 1.0f, 0, false), ": OK");
    CollisionTriangleOverride = {0, nullptr};
    EXPECT_EQ(car.pointCount, 4);
    EXPECT_EQ(car.faceCount, 2);
    Object3D::Free(&o);
}

TEST(CollisionMesh, RefusalsNameTheirReason) {
    struct Case {
        const char* what;
        Geometry lowest;
        bool noLevels;
        const char* text;
    };
    Geometry many;  // 513 separate triangles
    for (int i = 0; i < COLLISION_MAX_TRIANGLES + 1; i++) many.triangles.push_back({0, 1, 2});
    many.points = Triangle().points;
    Geometry strip;  // 255 triangles over 257 used vertices
    for (int i = 0; i < COLLISION_MAX_VERTICES + 1; i++)
        strip.points.push_back(Vec3f{static_cast<float>(i), static_cast<float>(i % 2), 0});
    for (int i = 0; i + 2 < COLLISION_MAX_VERTICES + 1; i++) strip.triangles.push_back({i, i + 1, i + 2});
    Geometry pointsOnly = Triangle();
    pointsOnly.triangles.clear();
    const Case cases[] = {
        {"too many triangles", many, false, ": No physics - Too many triangles"},
        {"too many vertices", strip, false, ": No physics - Too many vertices"},
        {"no triangles", pointsOnly, false, ": No physics - No triangles in lowest LOD"},
        {"no points", Geometry{}, false, ": No physics - No points in lowest LOD"},
        {"no levels", Geometry{}, true, ": No physics - No points in lowest LOD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object3D o;
        Object3D::Init(&o);
        AddLevel(&o, Box(1.0f), 0);  // level 0 would build: the lowest level counts
        if (!c.noLevels)
            AddLevel(&o, c.lowest, 0);
        else
            Object3D::Free(&o);
        PhysicsObject body;
        Object3D good;
        Object3D::Init(&good);
        AddLevel(&good, Box(1.0f), 0);
        ASSERT_STREQ(BuildCollisionMesh(&good, &body, 1.0f, 0, true), ": OK");
        EXPECT_STREQ(BuildCollisionMesh(&o, &body, 1.0f, 0, true), c.text);
        EXPECT_EQ(body.pointCount, 0) << "callers test for contact points";
        EXPECT_EQ(body.faceCount, 0);
        Object3D::Free(&o);
        Object3D::Free(&good);
    }
}

TEST(PartInstances, KeepTheModelsSubObjectsAndANodeTree) {
    Object3D o;
    MakeSample(&o);
    PartInstance part;
    ASSERT_TRUE(part.Init(&o));
    ASSERT_EQ(part.subObjectCount, 1);
    EXPECT_EQ(part.subObjects[0].kind, OBJECT_KIND_WHEEL);
    EXPECT_EQ(part.subObjects[0].position.y, -65536 / 2);
    ASSERT_EQ(part.subObjects[0].vertexCount, 3);
    EXPECT_EQ(part.subObjects[0].vertices[1].x, 1.0f);
    ASSERT_NE(part.node, nullptr);
    EXPECT_EQ(ObjectNode::ChildCount(part.node), 1);
    EXPECT_EQ(part.node->firstChild->object, &o.children[0]);
    EXPECT_EQ(SubmitObjectTree(part.node), 2);

    // Finished children go; destroying the children runs each one's own
    // destroy operation.
    static int destroyed = 0;
    ObjectNode* extra = SubmitObjectInstance(part.node, &o, nullptr, 0);
    extra->destroy = [](ObjectNode*) { destroyed++; };
    extra->finished = 1;
    ObjectNode::RemoveFinished(part.node);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ObjectNode::ChildCount(part.node), 1);
    part.node->firstChild->destroy = [](ObjectNode*) { destroyed++; };
    ObjectNode::DestroyChildren(part.node);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(part.node->firstChild, nullptr);

    ASSERT_TRUE(part.Init(nullptr));
    EXPECT_EQ(part.subObjectCount, 0);
    EXPECT_EQ(part.node, nullptr);
    Object3D::Free(&o);
}

TEST(ObjectNodes, DrawPlacesEveryNodeByTheViewAndItsParents) {
    static Object3D object;
    ObjectNode* root = ObjectNode::Create(&object);
    ASSERT_NE(root, nullptr);
    FixMat::Set(&root->transform.m, 0, -65536, 0, 65536, 0, 0, 0, 0, 65536);  // a quarter turn about z
    root->transform.t = FixVec{65536, 0, 0};
    FixTransform offset{};
    FixMat::SetScale(&offset.m, 65536);
    offset.t = FixVec{0, 2 * 65536, 0};
    ObjectNode* child = SubmitObjectInstance(root, &object, &offset, 0);
    ObjectNode* empty = SubmitObjectInstance(root, nullptr, nullptr, 0);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(empty, nullptr);

    static std::vector<std::pair<ObjectNode*, FixVec>> drawn;
    drawn.clear();
    auto record = [](ObjectNode* n, const FixTransform* placement) { drawn.push_back({n, placement->t}); };
    root->draw = record;
    child->draw = record;
    FixTransform view = offset;
    view.t = FixVec{0, 0, 3 * 65536};
    EXPECT_EQ(ObjectNode::Draw(root, &view), 2) << "the node without an object is not counted";
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].first, root);
    EXPECT_EQ(drawn[1].first, child);
    // The child's offset turns with its parent: (0, 2, 0) becomes (-2, 0, 0), then
    // the parent's (1, 0, 0) and the view's (0, 0, 3) are added.
    EXPECT_NEAR(drawn[1].second.x, -65536, 2);
    EXPECT_NEAR(drawn[1].second.y, 0, 2);
    EXPECT_EQ(drawn[1].second.z, 3 * 65536);
    EXPECT_EQ(ObjectNode::Draw(nullptr, &view), 0);
    ObjectNode::DestroyChildren(root);
    delete root;
}

TEST(ObjectMeshes, OnePartPerUsedMaterialWithItsOwnVertices) {
    Object3D o;
    MakeSample(&o);
    // Triangles alternate between the two parts: part 0 (C~PAINT) gets
    // material 0, part 1 (WINDOW) keeps material 2.
    o.parts[0].material = 0;
    o.parts[1].colour = 0x80FF0000u;
    Mesh* mesh = CreateObjectMesh("OBJ~TEST", &o, 0);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->partCount, 2);
    EXPECT_EQ(mesh->parts[0].material, &o.materials[0]) << "material order";
    EXPECT_EQ(mesh->parts[1].material, &o.materials[2]);
    EXPECT_EQ(mesh->parts[0].TriangleCount(), 6);
    EXPECT_EQ(mesh->parts[1].TriangleCount(), 6);
    EXPECT_EQ(mesh->parts[0].vertices.size(), 7u) << "corner 7 has no triangle of part 0";
    EXPECT_EQ(mesh->parts[1].vertices.size(), 7u) << "corner 0 has no triangle of part 1";
    EXPECT_EQ(mesh->parts[1].vertices[0].litColour, 0x80FF0000u);
    EXPECT_EQ(FindMesh("OBJ~TEST"), mesh);

    // Triangles without a part or material go to a last part.
    o.parts[1].material = -1;
    Mesh* second = CreateObjectMesh("OBJ~TEST2", &o, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->partCount, 2);
    EXPECT_EQ(second->parts[0].material, &o.materials[0]);
    EXPECT_NE(second->parts[1].material, nullptr);

    EXPECT_EQ(CreateObjectMesh("OBJ~NONE", &o, 2), nullptr) << "no level 2";
    EXPECT_EQ(FindMesh("OBJ~NONE"), nullptr);
    DeleteObjectMesh(&mesh);
    DeleteObjectMesh(&second);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(FindMesh("OBJ~TEST"), nullptr);
    Object3D::Free(&o);
}
