// What the track world uses of the human model: the three posed figures of
// the world (start marshals and figure objects).
#include "scene/human.h"
#include "world/services.h"

HumanPose* CreateHumanPose() { return new HumanPose(); }
void DestroyHumanPose(HumanPose* pose) { delete pose; }
void ClearHumanPose(HumanPose* pose) {
    if (pose) pose->Clear();
}
bool HumanModelLoaded() { return TheHumanModel.loaded; }

// The pose records of the default figure's skeleton name their movements;
// the figure takes the skeleton's rest pose (the movements' first keys are
// read by the figure drawing).
void SetUpWorldPose(HumanPose* pose, int) {
    if (!pose || !TheHumanModel.loaded) return;
    int entry = -1;
    if (!HumanModel::FindDefaultRecord(&TheHumanModel, &entry) || entry < 0) return;
    HumanPose::CopyJoints(pose, nullptr, entry, &TheHumanModel);
}
