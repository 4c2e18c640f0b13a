#pragma once
// The human model: skeletons of box joints, the poses each skeleton offers,
// and the model records (driver and crowd figures) that name a skeleton;
// posed figures, figure bodies built from a skeleton, movements read from
// animation files, and the helmet object. The file forms are described in
// docs/formats.md.
#include <cstdint>

#include "base/types.h"
#include "car/bodies.h"
#include "scene/object3d.h"

constexpr const char* HUMAN_MODEL_MAGIC = "VKRHMN";
constexpr int32_t HUMAN_MODEL_VERSION = 1;
constexpr const char* HUMAN_MODEL_FILE = "data\\hmn\\hmn.hmn";
constexpr const char* ANIMATION_MAGIC = "QXANIM";
constexpr int32_t ANIMATION_VERSION = 251;         // written
constexpr int32_t ANIMATION_OLDEST_VERSION = 249;  // oldest read

constexpr int HUMAN_MAX_SKELETONS = 8;
constexpr int HUMAN_MAX_JOINTS = 32;
constexpr int HUMAN_MAX_POSES = 64;
constexpr int HUMAN_MAX_MODELS = 32;
constexpr int HUMAN_MAX_BODIES = 2 * HUMAN_MAX_JOINTS;
constexpr int ANIMATION_MAX_KEYS = 1024;

// Model record flags.
constexpr uint8_t HUMAN_MODEL_AVAILABLE = 0x01;  // a driver may choose it
constexpr uint8_t HUMAN_MODEL_CROWD = 0x02;    // may be placed in crowds
constexpr uint8_t HUMAN_MODEL_DEFAULT = 0x04;  // the default figure
// Body kinds.
constexpr int HUMAN_KIND_MALE = 0;
constexpr int HUMAN_KIND_FEMALE = 1;
constexpr int HUMAN_KIND_UNKNOWN = 2;
// Joint flags.
constexpr uint32_t HUMAN_JOINT_MIRRORED = 0x01;  // a second body on the other side (y negated)
// Pose flags.
constexpr uint32_t HUMAN_POSE_USABLE = 0x01;  // a figure may take the pose

// One box joint, 48 bytes stored.
struct HumanJoint {
    char name[12];
    int32_t parent;  // an earlier joint, -1 for the root
    uint32_t flags;
    Vec3f offset;    // from the parent joint's centre (m)
    Vec3f halfSize;  // m
    float mass;      // kg
};
static_assert(sizeof(HumanJoint) == 48);

// One pose a skeleton offers, 64 bytes stored: the movement that the pose
// takes its first key from.
struct HumanPoseRecord {
    char name[24];
    char movement[32];  // animation file under data\hmn, "" for the rest pose
    uint32_t flags;
    float weight;
};
static_assert(sizeof(HumanPoseRecord) == 64);

// The head of a skeleton, 24 bytes stored; a figure keeps the first word.
struct HumanSkeletonHeader {
    int32_t jointCount;
    int32_t poseCount;
    float height;  // m, standing
    uint32_t flags;
    int32_t spare[2];
};
static_assert(sizeof(HumanSkeletonHeader) == 24);

struct HumanSkeleton {
    HumanSkeletonHeader header;
    HumanJoint joints[HUMAN_MAX_JOINTS];
    HumanPoseRecord poses[HUMAN_MAX_POSES];
    // The body instances: joint order, then the mirrored joints again.
    int32_t bodyCount;
    int8_t bodyJoint[HUMAN_MAX_BODIES];
    int8_t bodySide[HUMAN_MAX_BODIES];     // 0, or 1 for a mirrored copy
    int8_t bodyParent[HUMAN_MAX_BODIES];   // instance index, -1 for the root
    Vec3f restPosition[HUMAN_MAX_BODIES];  // centre of each body in the figure's axes (m)

    // Builds a figure: one MovableBody per body instance, each a box with
    // eight corner points, the joint's mass, stiffness 1000 x mass and
    // damping 50 x mass, placed at its rest position from origin (16.16);
    // one limb segment per body that has a parent. False when the array
    // cannot be made.
    static bool BuildInstance(const HumanSkeleton* skeleton, MovableBodyArray* out, const FixVec* origin);
};

// A model record, 32 bytes stored.
struct HumanModelRecord {
    uint8_t flags;
    uint8_t kind;      // HUMAN_KIND_MALE or HUMAN_KIND_FEMALE
    uint8_t skeleton;  // index of the skeleton
    uint8_t spare;
    char name[20];
    float scale;
    uint32_t colour;
};
static_assert(sizeof(HumanModelRecord) == 32);

struct HumanModel {
    bool loaded;
    int32_t skeletonCount;
    HumanSkeleton skeletons[HUMAN_MAX_SKELETONS];
    int32_t recordCount;
    HumanModelRecord records[HUMAN_MAX_MODELS];

    // Reads the human model file (HUMAN_MODEL_FILE when path is none).
    // Anything refused leaves the model as it was; result 1, or 0 on failure.
    static int Load(HumanModel* model, const char* path);
    static void Free(HumanModel* model);
    // Writes a loaded model in the file form; true when every byte reached
    // the file.
    static bool Save(const HumanModel* model, const char* path);
    // The kind of record index: 2 when not loaded or out of range.
    static int GetRecordKind(const HumanModel* model, int index);
    // The first record of that kind; 0 when none.
    static int FindByKind(const HumanModel* model, int kind);
    // The first record flagged default and its index; none (index -1)
    // when there is none or the model is not loaded.
    static const HumanModelRecord* FindDefaultRecord(const HumanModel* model, int* index);
    // The skeleton of a record, none out of range.
    static const HumanSkeleton* SkeletonOf(const HumanModel* model, int record);
};

// The program-wide human model.
extern HumanModel TheHumanModel;

// One posed figure: a copy of every body's state.
struct HumanPose {
    int32_t record;  // the model record, -1 none
    int32_t bodyCount;
    BodyState* joints;  // owned

    HumanPose();
    ~HumanPose();
    HumanPose(const HumanPose&) = delete;
    HumanPose& operator=(const HumanPose&) = delete;

    // Back to the constructed state (the copy freed).
    void Clear();
    // Sets the pose up for model record entry from a joint record (one
    // state per body of its skeleton), or in the skeleton's rest pose
    // without one. False (pose cleared) when the record has no skeleton.
    static bool CopyJoints(HumanPose* pose, const BodyState* jointRecord, int entry, const HumanModel* model);
};

// A movement: keys of body states at increasing times.
struct HumanAnimation {
    int32_t bodyCount;
    int32_t keyCount;
    float* times;       // seconds, not decreasing
    BodyState* states;  // keyCount x bodyCount
};

// Loads a movement file; none on failure.
HumanAnimation* LoadAnimFile(const char* name);
void FreeAnimation(HumanAnimation* animation);
// Poses the figure at time (clamped to the keys) between the two keys
// around it. False when the figure's body count differs.
bool SampleAnimation(const HumanAnimation* animation, float time, MovableBodyArray* figure);
// Writes a movement file (used by tools and tests).
bool SaveAnimFile(const HumanAnimation* animation, const char* name);

// The helmet object, data\hmn\helmet.qxe.
extern Object3D HelmetModel;
int LoadHelmetModel();
void FreeHelmetModel();
