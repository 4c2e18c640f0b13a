#pragma once
// The view records that the race code owns and base code reads: the current
// camera and the culling data of the view being drawn. The race code sets
// them before drawing.
#include <cstdint>

#include "base/types.h"

struct Camera {
    FixVec position;  // 16.16 world position
    FixVec forward;   // 16.16 unit forward vector
    float zoom;
    int32_t sizeCullFactor;  // 16.16: a sphere is dropped when (radius * factor) >> 16 < depth >> 16
    Colour ambientColour;
    Colour sunColourRecord;
    int32_t ambientLight[3];  // 0..200 per channel
    int32_t sunLight[3];      // 0..200 per channel
    FixVec sunDirection;      // 16.16, world frame, as written by the environment
    Colour skyColour;
    Colour clearColour;
    // Vertex lighting, in the camera's frame unless noted (16.16 unit vectors).
    FixVec upInCamera;
    FixVec sunInCamera;
    FixVec sunWorld;
    FixVec highlight[2];
    int32_t sunRgb[3];     // 0..255 per channel
    int32_t secondRgb[3];  // 0..255 per channel
};

// One culling plane: unit normal in view axes (16.16) and one further value.
struct FrustumPlane {
    FixVec normal;
    int32_t extra;
};

struct ViewFrustum {
    FixMat rotation;         // world axes to view axes; row 2 is the view direction
    FrustumPlane planes[4];  // 0, 1: upper and lower; 2, 3: the sides
};

// The current camera (none until the renderer sets one) and the culling data
// of the view being drawn. Defined by the race code.
extern Camera* CurrentCamera;
extern ViewFrustum CurrentViewFrustum;
