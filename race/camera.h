#pragma once
// The camera and the view values derived from it. The Camera record
// (base/view.h) says where the eye is, where it looks and how the scene is
// lit; its operations are defined in race/camera.cpp. ViewState holds what
// each drawing pass derives from it: the view matrices, the side planes of
// the view frustum, the engine's camera matrix and the view's pixel rows.
// The camera also keeps eight CubicRamps with which the layout editor and
// the game view move the eye smoothly.
//
// Conventions: world positions 16.16 (65536 = 1 m), directions FixVecs of
// length 65536, angles 16-bit (65536 = one turn); world axes x east, y
// north, z up; view space x right, y up, z forward.
#include <cstdint>

#include "base/floatmath.h"
#include "base/types.h"
#include "base/view.h"

// The one camera record of the program.
extern Camera TheCamera;

struct ViewState {
    Mat3f baseMatrix;      // rows: the camera's right, up and forward axes (no head pose)
    Mat3f viewMatrix;      // the base matrix, or the head pose times it; view = M (p - eye)
    FixMat fixedViewMatrix;
    Vec3f levelUp;         // the base matrix's up axis before the roll (the horizon's up)
    Vec3f levelUpInView;   // that vector in view space
    FixVec sidePlanes[4];  // left, right, lower, upper (view space, unit normals)
    int32_t viewTopRow, viewBottomRow;
    float viewWidth;  // at unit distance: 2 tan(horizontal field of view / 2)
    Vec3f sunInView;
    float engineCameraMatrix[16];  // row vectors: translation by -eye, then the view rotation
};
extern ViewState CurrentView;

// The camera's smooth moves: back direction x, y, z (unit length), position
// x, y, z (m), roll (rad), and the layout editor's field of view.
constexpr int CAMERA_RAMPS = 8;
constexpr int CAMERA_RAMP_ROLL = 6, CAMERA_RAMP_FOV = 7;
extern CubicRamp CameraRamps[CAMERA_RAMPS];

// The far plane the engine's projection is set up with (m).
constexpr float CAMERA_FAR_PLANE_M = 4160.0f;

// The start-up placement: the camera made current over the default record,
// the ground colour of "Ground " and the sky colour of "Sky High ".
void InitProgramCamera();

// The view width at unit distance of a horizontal field of view (degrees).
float ViewWidthOfFov(float degrees);
// The 3D area: the screen's width and height and the 3D area's left and
// right pixel columns, as the camera's projection and mouse ray use them.
struct ViewArea {
    int width, height;
    float left, right;
};
ViewArea CurrentViewArea();
