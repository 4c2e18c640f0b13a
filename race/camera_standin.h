#pragma once
// The current camera as the world's pointer pick sees it until the race
// session's cameras and views are built: a plain record of the pointer ray,
// its ground point and the camera's pose.
#include "base/types.h"

struct CameraStandInState {
    bool pointerOverView;
    Vec3f pointerRay;  // unit direction
    bool groundHit;
    FixVec groundPoint;  // 16.16
    FixVec position;     // 16.16
    FixVec forward;      // 16.16 unit vector
    float fieldOfView;   // radians
};

extern CameraStandInState CameraStandIn;
