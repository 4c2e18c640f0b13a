// The camera services of the world's pointer pick over the stand-in record
// (race/camera_standin.h); replaced by the race session's camera code.
#include "race/camera_standin.h"

#include "world/services.h"

CameraStandInState CameraStandIn = {false, {0, 0, 0}, false, {0, 0, 0}, {0, 0, 0}, {0, 65536, 0}, 1.0f};

bool CameraPointerRay(Vec3f* direction) {
    if (!CameraStandIn.pointerOverView) return false;
    *direction = CameraStandIn.pointerRay;
    return true;
}

bool CameraPointerGroundPoint(FixVec* point) {
    if (!CameraStandIn.groundHit) return false;
    *point = CameraStandIn.groundPoint;
    return true;
}

void CameraPose(FixVec* position, FixVec* forward, float* fieldOfView) {
    *position = CameraStandIn.position;
    *forward = CameraStandIn.forward;
    *fieldOfView = CameraStandIn.fieldOfView;
}
