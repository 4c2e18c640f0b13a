#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scene/human.h"
#include "shell/messages.h"
#include "support/testutil.h"

namespace {

void SetJoint(HumanSkeleton* s, int j, const char* name, int parent, uint32_t flags, Vec3f offset,
              float mass) {
    HumanJoint& jt = s->joints[j];
    std::snprintf(jt.name, sizeof jt.name, "%s", name);
    jt.parent = parent;
    jt.flags = flags;
    jt.offset = offset;
    jt.halfSize = Vec3f{0.1f, 0.1f, 0.2f};
    jt.mass = mass;
}

// One skeleton (a body, an arm on both sides, a hand on it) and three model
// records.
void MakeModel(HumanModel* m) {
    HumanModel::Free(m);
    m->loaded = true;
    m->skeletonCount = 1;
    HumanSkeleton& s = m->skeletons[0];
    s.header.jointCount = 3;
    s.header.poseCount = 2;
    s.header.height = 1.8f;
    SetJoint(&s, 0, "body", -1, 0, Vec3f{0, 0, 1}, 30);
    SetJoint(&s, 1, "arm", 0, HUMAN_JOINT_MIRRORED, Vec3f{0, 0.3f, 0.2f}, 4);
    SetJoint(&s, 2, "hand", 1, HUMAN_JOINT_MIRRORED, Vec3f{0.3f, 0, 0}, 1);
    std::snprintf(s.poses[0].name, sizeof s.poses[0].name, "sit");
    s.poses[0].flags = HUMAN_POSE_USABLE;
    std::snprintf(s.poses[1].movement, sizeof s.poses[1].movement, "wave.anm");
    m->recordCount = 3;
    m->records[0] = HumanModelRecord{HUMAN_MODEL_CROWD, HUMAN_KIND_MALE, 0, 0, "man", 1.0f, 0};
    m->records[1] = HumanModelRecord{HUMAN_MODEL_DEFAULT, HUMAN_KIND_FEMALE, 0, 0, "woman", 0.95f, 0};
    m->records[2] = HumanModelRecord{HUMAN_MODEL_DEFAULT, HUMAN_KIND_MALE, 0, 0, "other", 1.0f, 0};
}

}  // namespace

TEST(HumanModelFile, RoundTripAndLookups) {
    testutil::TempDir dir;
    const std::string name = dir.file("hmn.hmn");
    static HumanModel made, back;
    MakeModel(&made);
    ASSERT_TRUE(HumanModel::Save(&made, name.c_str()));
    ASSERT_EQ(HumanModel::Load(&back, name.c_str()), 1);
    ASSERT_TRUE(back.loaded);
    EXPECT_EQ(back.recordCount, 3);
    EXPECT_STREQ(back.records[1].name, "woman");
    EXPECT_STREQ(back.skeletons[0].poses[1].movement, "wave.anm");
    EXPECT_EQ(back.skeletons[0].poses[0].flags, HUMAN_POSE_USABLE);
    EXPECT_EQ(std::memcmp(back.skeletons[0].joints, made.skeletons[0].joints, 3 * sizeof(HumanJoint)), 0);
    // Two mirrored joints are two bodies more; the mirrored arm lies on the
    // other side and its hand hangs from it.
    const HumanSkeleton& s = back.skeletons[0];
    ASSERT_EQ(s.bodyCount, 5);
    EXPECT_FLOAT_EQ(s.restPosition[1].y, 0.3f);
    EXPECT_FLOAT_EQ(s.restPosition[3].y, -0.3f);
    EXPECT_EQ(s.bodyParent[4], 3);
    EXPECT_FLOAT_EQ(s.restPosition[4].x, 0.3f);
    EXPECT_FLOAT_EQ(s.restPosition[4].y, -0.3f);

    EXPECT_EQ(HumanModel::GetRecordKind(&back, 1), HUMAN_KIND_FEMALE);
    EXPECT_EQ(HumanModel::GetRecordKind(&back, 3), HUMAN_KIND_UNKNOWN);
    EXPECT_EQ(HumanModel::GetRecordKind(&back, -1), HUMAN_KIND_UNKNOWN);
    EXPECT_EQ(HumanModel::FindByKind(&back, HUMAN_KIND_FEMALE), 1);
    EXPECT_EQ(HumanModel::FindByKind(&back, 7), 0);
    int index = 0;
    EXPECT_EQ(HumanModel::FindDefaultRecord(&back, &index), &back.records[1]);
    EXPECT_EQ(index, 1);

    HumanModel::Free(&back);
    EXPECT_EQ(HumanModel::GetRecordKind(&back, 1), HUMAN_KIND_UNKNOWN) << "not loaded";
    EXPECT_EQ(HumanModel::FindDefaultRecord(&back, &index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST(HumanModelFile, BadFilesAreRefusedAndTheModelKept) {
    testutil::TempDir dir;
    const std::string name = dir.file("bad.hmn");
    static HumanModel made, kept;
    struct Case {
        const char* what;
        void (*spoil)(HumanModel*);
    };
    const Case cases[] = {
        {"joint parent after itself", [](HumanModel* m) { m->skeletons[0].joints[1].parent = 2; }},
        {"no mass", [](HumanModel* m) { m->skeletons[0].joints[2].mass = 0; }},
        {"too many joints", [](HumanModel* m) { m->skeletons[0].header.jointCount = HUMAN_MAX_JOINTS + 1; }},
        {"negative poses", [](HumanModel* m) { m->skeletons[0].header.poseCount = -1; }},
        {"missing skeleton", [](HumanModel* m) { m->records[2].skeleton = 1; }},
        {"no models", [](HumanModel* m) { m->recordCount = 0; }},
    };
    MakeModel(&kept);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeModel(&made);
        c.spoil(&made);
        ASSERT_TRUE(HumanModel::Save(&made, name.c_str()));
        static HumanModel target;
        MakeModel(&target);
        EXPECT_EQ(HumanModel::Load(&target, name.c_str()), 0);
        EXPECT_EQ(std::memcmp(&target, &kept, sizeof target), 0);
    }
    // A joint count that lies about the bytes behind it.
    MakeModel(&made);
    ASSERT_TRUE(HumanModel::Save(&made, name.c_str()));
    std::vector<uint8_t> bytes = testutil::ReadBytes(name);
    bytes.resize(bytes.size() - 1);
    ASSERT_TRUE(testutil::WriteBytes(name, bytes));
    static HumanModel target;
    EXPECT_EQ(HumanModel::Load(&target, name.c_str()), 0);
    EXPECT_FALSE(target.loaded);
    ClearShownMessages();
    EXPECT_EQ(HumanModel::Load(&target, dir.file("missing.hmn").c_str()), 0);
    EXPECT_NE(std::string(LastShownMessage()).find("missing.hmn"), std::string::npos);
}

TEST(HumanFigure, BodiesPosesAndMovements) {
    static HumanModel m;
    MakeModel(&m);
    const HumanSkeleton* s = HumanModel::SkeletonOf(&m, 0);
    // LayOutBodies runs when a model is read: read it back.
    testutil::TempDir dir;
    ASSERT_TRUE(HumanModel::Save(&m, dir.file("m.hmn").c_str()));
    ASSERT_EQ(HumanModel::Load(&m, dir.file("m.hmn").c_str()), 1);
    s = HumanModel::SkeletonOf(&m, 0);

    MovableBodyArray figure;
    const FixVec origin{10 * 65536, 0, 0};
    ASSERT_TRUE(HumanSkeleton::BuildInstance(s, &figure, &origin));
    ASSERT_EQ(figure.bodyCount, 5);
    EXPECT_EQ(figure.segmentCount, 4) << "every body but the root hangs from a limb";
    MovableBody& hand = figure.bodies[4];
    EXPECT_EQ(hand.pointCount, 8);
    EXPECT_FLOAT_EQ(hand.mass, 1.0f);
    EXPECT_FLOAT_EQ(hand.stiffness, 1000.0f);
    EXPECT_FLOAT_EQ(hand.damping, 50.0f);
    EXPECT_FLOAT_EQ(figure.bodies[0].stiffness, 30000.0f);
    EXPECT_EQ(hand.GetKind(), 2);
    EXPECT_EQ(hand.referencePosition.x, origin.x + static_cast<int32_t>(0.3 * 65536 + 0.5));

    HumanPose pose;
    EXPECT_EQ(pose.record, -1);
    ASSERT_TRUE(HumanPose::CopyJoints(&pose, nullptr, 1, &m));
    ASSERT_EQ(pose.bodyCount, 5);
    EXPECT_EQ(pose.joints[0].position.z, 65536);
    EXPECT_EQ(pose.joints[0].orientation.m[1][1], 65536);
    EXPECT_FALSE(HumanPose::CopyJoints(&pose, nullptr, 9, &m));
    EXPECT_EQ(pose.joints, nullptr);

    // A movement of two keys: halfway, the bodies are halfway.
    BodyState* keys = figure.CaptureStates();
    ASSERT_NE(keys, nullptr);
    HumanAnimation anim{5, 2, new float[2]{0.0f, 2.0f}, new BodyState[10]};
    for (int i = 0; i < 5; i++) {
        anim.states[i] = keys[i];
        anim.states[5 + i] = keys[i];
        anim.states[5 + i].position.z += 2 * 65536;
    }
    const std::string file = dir.file("wave.anm");
    ASSERT_TRUE(SaveAnimFile(&anim, file.c_str()));
    HumanAnimation* loaded = LoadAnimFile(file.c_str());
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(SampleAnimation(loaded, 1.0f, &figure));
    EXPECT_EQ(figure.bodies[2].referencePosition.z, keys[2].position.z + 65536);
    ASSERT_TRUE(SampleAnimation(loaded, 50.0f, &figure));
    EXPECT_EQ(figure.bodies[2].referencePosition.z, keys[2].position.z + 2 * 65536);
    MovableBodyArray other;
    EXPECT_FALSE(SampleAnimation(loaded, 0.0f, &other)) << "body counts differ";
    FreeAnimation(loaded);

    // The header names the file "QXANIM"; versions 249..251 are read.
    std::vector<uint8_t> bytes = testutil::ReadBytes(file);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "QXANIM");
    const struct {
        int version;
        bool read;
    } kVersions[] = {{248, false}, {249, true}, {250, true}, {251, true}, {252, false}};
    for (const auto& c : kVersions) {
        SCOPED_TRACE(c.version);
        std::vector<uint8_t> v = bytes;
        v[6] = static_cast<uint8_t>(c.version >> 8);
        v[7] = static_cast<uint8_t>(c.version & 0xFF);
        ASSERT_TRUE(testutil::WriteBytes(file, v));
        HumanAnimation* got = LoadAnimFile(file.c_str());
        EXPECT_EQ(got != nullptr, c.read);
        FreeAnimation(got);
    }

    // Lying counts and keys going back in time are refused.
    std::vector<uint8_t> lying = bytes;
    lying[8 + 4] = 3;  // three keys claimed, two stored
    ASSERT_TRUE(testutil::WriteBytes(file, lying));
    EXPECT_EQ(LoadAnimFile(file.c_str()), nullptr);
    anim.times[1] = -1.0f;
    ASSERT_TRUE(SaveAnimFile(&anim, file.c_str()));
    EXPECT_EQ(LoadAnimFile(file.c_str()), nullptr);
    delete[] anim.times;
    delete[] anim.states;
    MovableBodyArray::FreeStates(keys);
}
