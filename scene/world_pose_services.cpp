// What the track world uses of the human model: until the human model is
// read there are no poses to make and no model is loaded.
#include "world/services.h"

HumanPose* CreateHumanPose() { return nullptr; }
void DestroyHumanPose(HumanPose*) {}
void ClearHumanPose(HumanPose*) {}
void SetUpWorldPose(HumanPose*, int) {}
bool HumanModelLoaded() { return false; }
