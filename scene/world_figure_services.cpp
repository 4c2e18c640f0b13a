// The scene services of the world's human figures and crowds (declared in
// world/services.h), over the program-wide human model.
#include "scene/human.h"
#include "world/services.h"

int HumanDefaultRecord() {
    int index = -1;
    if (!HumanModel::FindDefaultRecord(&TheHumanModel, &index)) return -1;
    return index;
}

int HumanCrowdModelCount() { return TheHumanModel.loaded ? TheHumanModel.recordCount : 0; }

int HumanCrowdModelRecord(int index, uint8_t* flags, float* baseScale) {
    if (!TheHumanModel.loaded || index < 0 || index >= TheHumanModel.recordCount || index >= HUMAN_MAX_MODELS)
        return -1;
    const HumanModelRecord& r = TheHumanModel.records[index];
    if (flags) *flags = r.flags;
    if (baseScale) *baseScale = r.scale;
    return index;
}

int HumanVariantCount(int record) {
    const HumanSkeleton* s = HumanModel::SkeletonOf(&TheHumanModel, record);
    if (!s) return 0;
    const int n = s->header.poseCount;
    return n < 0 ? 0 : n > HUMAN_MAX_POSES ? HUMAN_MAX_POSES : n;
}

// The model file keeps no group masks or value ranges: every variant serves
// every crowd and every pose value.
bool HumanVariantOf(int record, int variant, FigureVariant* out) {
    const HumanSkeleton* s = HumanModel::SkeletonOf(&TheHumanModel, record);
    if (!s || variant < 0 || variant >= HumanVariantCount(record)) return false;
    *out = FigureVariant{s->poses[variant].flags, 0xFFFFFFFFu, 0.0f, 0.0f};
    return true;
}

// The variant's movement is read by the figure drawing; the pose starts in
// the skeleton's rest joints.
bool HumanPoseFromVariant(HumanPose* pose, int record, int, float) {
    return pose && HumanPose::CopyJoints(pose, nullptr, record, &TheHumanModel);
}
