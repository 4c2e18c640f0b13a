// Corrupt and hostile input for the scene readers: 3D object bodies, the
// human model and movement files, point and counted lists and the axle's
// wheel values. A refused stream leaves the destination as it was; an
// accepted one holds only counts and indices that fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/datafile.h"
#include "car/axle.h"
#include "car/services.h"
#include "scene/human.h"
#include "scene/object3d.h"
#include "shell/messages.h"
#include "support/bytewriter.h"
#include "support/corrupt.h"
#include "support/testutil.h"

using testutil::ByteWriter;
using testutil::CorruptPlan;
using testutil::ForEachCorruption;
using testutil::MemoryStream;

namespace {

void AddLevel(Object3D* o, int vertices, float switchDistance) {
    ObjectLevel* levels = new ObjectLevel[o->levelCount + 1]();
    for (int i = 0; i < o->levelCount; i++) levels[i] = o->levels[i];
    delete[] o->levels;
    o->levels = levels;
    ObjectLevel& lv = o->levels[o->levelCount++];
    lv.switchDistance = switchDistance;
    lv.vertexCount = vertices;
    lv.vertices = new ObjectVertex[vertices]();
    for (int i = 0; i < vertices; i++) {
        lv.vertices[i].position = Vec3f{0.5f * i, (i & 1) ? 1.0f : -1.0f, 0.25f};
        lv.vertices[i].normal = Vec3f{0, 0, 1};
    }
    lv.triangleCount = vertices - 2;
    lv.triangles = new ObjectTriangle[lv.triangleCount]();
    for (int i = 0; i < lv.triangleCount; i++) {
        lv.triangles[i] = ObjectTriangle{
            {static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)},
            static_cast<uint16_t>(o->partCount ? i % o->partCount : OBJECT3D_NO_PART)};
    }
}

void AddMaterialsAndParts(Object3D* o, int materials, int parts) {
    o->materialCount = materials;
    o->materials = new ObjectMaterial[materials]();
    for (int i = 0; i < materials; i++) std::snprintf(o->materials[i].name, OBJECT3D_NAME_BYTES, "M%d", i);
    o->partCount = parts;
    o->parts = new ObjectPart[parts]();
    for (int i = 0; i < parts; i++) {
        std::snprintf(o->parts[i].name, OBJECT3D_NAME_BYTES, "P%d", i);
        o->parts[i].material = i % materials;
    }
}

// Two levels, two materials, two parts and a wheel sub-object.
std::vector<uint8_t> SampleObjectFile() {
    Object3D o;
    Object3D::Init(&o);
    std::snprintf(o.name, sizeof o.name, "sample");
    AddMaterialsAndParts(&o, 2, 2);
    AddLevel(&o, 5, 40.0f);
    AddLevel(&o, 3, 1000.0f);
    o.childCount = 1;
    o.children = new Object3D[1];
    Object3D::Init(&o.children[0]);
    o.children[0].kind = OBJECT_KIND_WHEEL;
    AddMaterialsAndParts(&o.children[0], 1, 1);
    AddLevel(&o.children[0], 3, 0.0f);
    testutil::TempDir dir;
    const std::string path = dir.file("o.obj");
    EXPECT_TRUE(SaveObjectFile(&o, path.c_str()));
    Object3D::Free(&o);
    return testutil::ReadBytes(path);
}

// Every count within its limit and every index pointing inside its array.
void ExpectConsistent(const Object3D& o, int depth) {
    ASSERT_LE(depth, OBJECT3D_MAX_DEPTH);
    ASSERT_GE(o.materialCount, 0);
    ASSERT_LE(o.materialCount, OBJECT3D_MAX_MATERIALS);
    ASSERT_GE(o.partCount, 0);
    ASSERT_LE(o.partCount, OBJECT3D_MAX_PARTS);
    ASSERT_GE(o.levelCount, 0);
    ASSERT_LE(o.levelCount, OBJECT3D_MAX_LEVELS);
    ASSERT_GE(o.childCount, 0);
    ASSERT_LE(o.childCount, OBJECT3D_MAX_CHILDREN);
    EXPECT_LT(std::strlen(o.name), sizeof o.name);
    for (int i = 0; i < o.materialCount; i++) {
        EXPECT_LT(std::strlen(o.materials[i].name), sizeof o.materials[i].name);
        EXPECT_LT(std::strlen(o.materials[i].texture), sizeof o.materials[i].texture);
    }
    for (int i = 0; i < o.partCount; i++) {
        EXPECT_GE(o.parts[i].material, -1);
        EXPECT_LT(o.parts[i].material, o.materialCount);
    }
    for (int l = 0; l < o.levelCount; l++) {
        const ObjectLevel& lv = o.levels[l];
        ASSERT_GE(lv.vertexCount, 0);
        ASSERT_LE(lv.vertexCount, OBJECT3D_MAX_VERTICES);
        ASSERT_GE(lv.triangleCount, 0);
        ASSERT_LE(lv.triangleCount, OBJECT3D_MAX_TRIANGLES);
        for (int t = 0; t < lv.triangleCount; t++) {
            for (int k = 0; k < 3; k++) EXPECT_LT(lv.triangles[t].corner[k], lv.vertexCount);
            if (lv.triangles[t].part != OBJECT3D_NO_PART) { EXPECT_LT(lv.triangles[t].part, o.partCount); }
        }
    }
    for (int c = 0; c < o.childCount; c++) ExpectConsistent(o.children[c], depth + 1);
}

}  // namespace

TEST(ReaderRobustness, ObjectBodiesOfCorruptBytes) {
    const std::vector<uint8_t> valid = SampleObjectFile();
    ASSERT_GT(valid.size(), 100u);
    // The valid body first: a reference that every refusal must leave alone.
    Object3D object;
    Object3D::Init(&object);
    {
        MemoryStream m(valid);
        ASSERT_TRUE(Object3D::Read(&object, &m.file, m.version, 0)) << Object3DReadError;
    }
    // Each 32-bit word of the first 200 bytes as a count field.
    CorruptPlan plan;
    plan.mutations = 400;
    for (size_t at = 8; at < 200 && at + 4 <= valid.size(); at += 4) plan.fields.push_back(at);
    ForEachCorruption(
        valid,
        [&](const std::vector<uint8_t>& bytes) {
            unsigned char before[sizeof(Object3D)];
            std::memcpy(before, &object, sizeof object);
            const float firstX = object.levels[0].vertices[1].position.x;
            MemoryStream m(bytes);
            Object3D other;
            Object3D::Init(&other);
            if (Object3D::Read(&other, &m.file, m.version, 0)) {
                ExpectConsistent(other, 0);
            } else {
                EXPECT_NE(Object3DReadError, nullptr);
                EXPECT_EQ(other.levels, nullptr);
            }
            Object3D::Free(&other);
            // The same bytes over a loaded object: a refusal keeps it.
            MemoryStream again(bytes);
            if (!Object3D::Read(&object, &again.file, again.version, 0)) {
                EXPECT_EQ(std::memcmp(before, &object, sizeof object), 0);
                EXPECT_EQ(object.levels[0].vertices[1].position.x, firstX);
            } else {
                Object3D::Free(&object);
                MemoryStream good(valid);
                ASSERT_TRUE(Object3D::Read(&object, &good.file, good.version, 0));
            }
        },
        plan);
    Object3D::Free(&object);
}

TEST(ReaderRobustness, HumanModelAndMovementFilesOfCorruptBytes) {
    testutil::TempDir dir;
    const std::string path = dir.file("h.hmn");
    HumanModel model;
    std::memset(&model, 0, sizeof model);
    model.loaded = true;
    model.skeletonCount = 1;
    HumanSkeleton& s = model.skeletons[0];
    s.header.jointCount = 2;
    s.header.poseCount = 1;
    s.header.height = 1.8f;
    for (int j = 0; j < 2; j++) {
        std::snprintf(s.joints[j].name, sizeof s.joints[j].name, "j%d", j);
        s.joints[j].parent = j - 1;
        s.joints[j].flags = static_cast<uint32_t>(j);
        s.joints[j].offset = Vec3f{0, 0.2f, 0.5f};
        s.joints[j].halfSize = Vec3f{0.1f, 0.1f, 0.2f};
        s.joints[j].mass = 5;
    }
    std::snprintf(s.poses[0].name, sizeof s.poses[0].name, "sit");
    model.recordCount = 2;
    model.records[0] = HumanModelRecord{HUMAN_MODEL_CROWD, HUMAN_KIND_MALE, 0, 0, "man", 1.0f, 0};
    model.records[1] = HumanModelRecord{HUMAN_MODEL_DEFAULT, HUMAN_KIND_FEMALE, 0, 0, "woman", 0.9f, 0};
    ASSERT_TRUE(HumanModel::Save(&model, path.c_str()));
    const std::vector<uint8_t> valid = testutil::ReadBytes(path);

    static HumanModel target;  // large: kept off the stack
    CorruptPlan plan = testutil::Plan(5, 200, 40, 3);
    plan.fields = {8, 12, 16};
    ForEachCorruption(
        valid,
        [&](const std::vector<uint8_t>& bytes) {
            ASSERT_TRUE(testutil::WriteBytes(path, bytes));
            std::memcpy(&target, &model, sizeof model);
            if (HumanModel::Load(&target, path.c_str())) {
                ASSERT_GE(target.skeletonCount, 1);
                ASSERT_LE(target.skeletonCount, HUMAN_MAX_SKELETONS);
                ASSERT_LE(target.recordCount, HUMAN_MAX_MODELS);
                for (int r = 0; r < target.recordCount; r++) {
                    EXPECT_LT(target.records[r].skeleton, target.skeletonCount);
                    EXPECT_NE(HumanModel::SkeletonOf(&target, r), nullptr);
                }
                for (int k = 0; k < target.skeletonCount; k++) {
                    const HumanSkeleton& sk = target.skeletons[k];
                    EXPECT_LE(sk.bodyCount, HUMAN_MAX_BODIES);
                    for (int b = 0; b < sk.bodyCount; b++) EXPECT_LT(sk.bodyParent[b], b);
                }
            } else {
                EXPECT_EQ(std::memcmp(&target, &model, sizeof model), 0);
            }
        },
        plan);

    // A movement of two bodies and three keys.
    HumanAnimation anim{2, 3, new float[3]{0.0f, 0.5f, 2.0f}, new BodyState[6]()};
    for (int i = 0; i < 6; i++) anim.states[i].position = FixVec{i * 65536, 0, 0};
    const std::string animPath = dir.file("m.anm");
    ASSERT_TRUE(SaveAnimFile(&anim, animPath.c_str()));
    delete[] anim.times;
    delete[] anim.states;
    const std::vector<uint8_t> animValid = testutil::ReadBytes(animPath);
    CorruptPlan animPlan = testutil::Plan(6, 200, 40, 2);
    animPlan.fields = {8, 12};
    ForEachCorruption(
        animValid,
        [&](const std::vector<uint8_t>& bytes) {
            ASSERT_TRUE(testutil::WriteBytes(animPath, bytes));
            HumanAnimation* got = LoadAnimFile(animPath.c_str());
            if (got) {
                ASSERT_GE(got->bodyCount, 1);
                ASSERT_LE(got->bodyCount, HUMAN_MAX_BODIES);
                ASSERT_GE(got->keyCount, 1);
                ASSERT_LE(got->keyCount, ANIMATION_MAX_KEYS);
                EXPECT_LE(static_cast<size_t>(got->keyCount) * (4 + 48u * got->bodyCount), bytes.size());
                for (int k = 1; k < got->keyCount; k++) EXPECT_GE(got->times[k], got->times[k - 1]);
                (void)got->states[got->keyCount * got->bodyCount - 1].position.x;
                FreeAnimation(got);
            }
        },
        animPlan);
}

TEST(ReaderRobustness, PointAndCountedListsOfCorruptBytes) {
    ByteWriter w(251);
    w.I32(3).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);
    w.U8(0).U8(0).I16(2);
    for (int i = 0; i < 96; i++) w.U8(static_cast<uint32_t>(i));
    CorruptPlan plan;
    plan.fields = {8};
    plan.shortFields = {8 + 4 + 24 + 2};
    ForEachCorruption(
        w.bytes,
        [](const std::vector<uint8_t>& bytes) {
            MemoryStream m(bytes);
            PointList2D points;
            points.count = 1;
            Vec2f* kept = new Vec2f[1]{{7, 8}};
            points.points = kept;
            if (points.Read(&m.file, m.version)) {
                EXPECT_GE(points.count, 0);
                EXPECT_LE(static_cast<size_t>(points.count) * 8, bytes.size());
                for (int i = 0; i < points.count; i++) (void)points.points[i].y;
            } else {
                EXPECT_EQ(points.count, 1);
                EXPECT_EQ(points.points, kept);
                EXPECT_EQ(kept[0].y, 8.0f);
            }
            CountedList list;
            CountedListRecord* own = new CountedListRecord[1]();
            list.count = 1;
            list.records = own;
            if (list.Read(&m.file, m.version)) {
                EXPECT_GE(list.count, 0);
                EXPECT_LE(static_cast<size_t>(list.count) * 48, bytes.size());
                for (int i = 0; i < list.count; i++) (void)list.records[i].bytes[47];
            } else {
                EXPECT_EQ(list.count, 1);
                EXPECT_EQ(list.records, own);
            }
            list.Free();
        },
        plan);
}

TEST(ReaderRobustness, AxleWheelValuesOfCorruptBytes) {
    ByteWriter w(251);
    for (int i = 0; i < 16; i++) w.F32(0.05f + 0.01f * i);
    CorruptPlan plan = testutil::Plan(3, 300, 40);
    ForEachCorruption(
        w.bytes,
        [](const std::vector<uint8_t>& bytes) {
            MemoryStream m(bytes);
            CarAxle axle;
            axle.tyreWidth = 0.3f;
            axle.rimRadius = 0.4f;
            if (axle.Read(&m.file, m.version)) {
                EXPECT_TRUE(std::isfinite(axle.tyreWidth));
                EXPECT_TRUE(std::isfinite(axle.rimRadius));
            } else {
                EXPECT_EQ(axle.tyreWidth, 0.3f);
                EXPECT_EQ(axle.rimRadius, 0.4f);
            }
        },
        plan);
}

TEST(ReaderRobustness, NestedObjectFilesOfCorruptBytes) {
    // A chain of sub-objects as deep as allowed, read through the file.
    Object3D o;
    Object3D::Init(&o);
    AddMaterialsAndParts(&o, 1, 1);
    AddLevel(&o, 3, 0.0f);
    Object3D* at = &o;
    for (int depth = 1; depth <= OBJECT3D_MAX_DEPTH; depth++) {
        at->childCount = 1;
        at->children = new Object3D[1];
        Object3D::Init(&at->children[0]);
        at = &at->children[0];
        at->kind = OBJECT_KIND_LIGHT;
        AddMaterialsAndParts(at, 1, 1);
        AddLevel(at, 3, 0.0f);
    }
    testutil::TempDir dir;
    ASSERT_TRUE(SaveObjectFile(&o, dir.file("deep.obj").c_str()));
    Object3D::Free(&o);
    const std::vector<uint8_t> valid = testutil::ReadBytes(dir.file("deep.obj"));
    Object3D loaded;
    Object3D::Init(&loaded);
    ASSERT_EQ(LoadObjectFile(&loaded, 0, dir.path().c_str(), 0, "deep.obj"), 1);
    ForEachCorruption(
        valid,
        [&](const std::vector<uint8_t>& bytes) {
            ASSERT_TRUE(testutil::WriteBytes(dir.file("deep.obj"), bytes));
            unsigned char before[sizeof(Object3D)];
            std::memcpy(before, &loaded, sizeof loaded);
            if (LoadObjectFile(&loaded, 0, dir.path().c_str(), 1, "deep.obj")) {
                ExpectConsistent(loaded, 0);
            } else {
                EXPECT_EQ(std::memcmp(before, &loaded, sizeof loaded), 0);
            }
        },
        testutil::Plan(8, 150, 30, 4));
    Object3D::Free(&loaded);
}
