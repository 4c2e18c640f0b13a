#pragma once
// The view records that the race code owns and base code reads: the current
// camera and the culling data of the view being drawn. The race code sets
// them before drawing.
//
// There is one camera record for the whole program (the race code's
// TheCamera); CurrentCamera names it while anything is drawn, and every
// drawing pass reads where the eye is, where it looks and how the scene is
// lit from it. The camera's operations (matrices, projections, the mouse
// ray, the smooth moves, the light constants) are declared here with the
// record and defined by the race code's camera module (race/camera.cpp);
// race/camera.h holds the derived per-frame values.
#include <cstdint>

#include "base/types.h"

struct Camera {
    FixVec position;  // 16.16 world position of the eye
    // 16.16 unit vector along which the camera looks; the back direction
    // (from the scene towards the eye) is its negation.
    FixVec forward;
    float zoom;  // the view width at unit distance of the last projection
    // Pixel scale: (viewport width << 16) / horizontal scale. A sphere is
    // dropped when (radius * factor) >> 16 < depth >> 16 (under a pixel).
    int32_t sizeCullFactor;
    Colour ambientColour;     // the ground base colour of the world's environment
    Colour sunColourRecord;   // the sun colour
    int32_t ambientLight[3];  // sky level, 0..200 per channel
    int32_t sunLight[3];      // sun level, 0..200 per channel
    FixVec sunDirection;      // 16.16, world frame, towards the sun
    Colour skyColour;
    Colour clearColour;
    // Vertex lighting, in the camera's frame unless noted (16.16 unit vectors).
    FixVec upInCamera;   // the world's up in view axes
    FixVec sunInCamera;  // the sun direction in view axes
    FixVec sunWorld;
    FixVec highlight[2];
    int32_t sunRgb[3];     // 0..255 per channel
    int32_t secondRgb[3];  // 0..255 per channel
    // Projection of the current viewport.
    int32_t horizontalScale;  // 16.16: the view width at unit distance
    int32_t verticalScale;    // 16.16: horizontal scale x height / width
    int32_t centreColumn, centreRow;
    float halfViewWidth;
    // The looking angles that UpdateBackDirection turns into the back direction.
    uint16_t heading;
    uint16_t pitch;  // positive looks down
    int16_t roll;    // of the image about the viewing direction
    // A turn of the view to the right about the vertical (the track
    // camera's pan); the next view matrix built takes it and clears it.
    int16_t pan;
    Colour groundColour;  // light coming up from the ground, 0..200 per channel
    int32_t farDistance;  // 16.16

    // ---- Operations (race/camera.cpp) ----------------------------------------
    // Clears the record, takes the position, the back direction (as given),
    // the horizontal scale and the sun direction (NormaliseTo), white sun,
    // no sky light, heading 0xE800, pitch 0x0C00, far distance 400 m; the
    // record becomes the current camera.
    static void Init(Camera* c, const FixVec& position, const FixVec& back, int32_t horizontalScale,
                     const FixVec& sun);
    static FixVec BackDirection(const Camera* c);
    static void SetBackDirection(Camera* c, const FixVec& back);
    // The back direction from heading and pitch.
    static void UpdateBackDirection(Camera* c);
    // The base, view and fixed view matrices and the level up vectors from
    // the back direction and the roll; with headPose and a headset pose of
    // this frame the head's offset moves the eye and its turn the view.
    static void BuildViewMatrix(Camera* c, bool headPose);
    // Projection of the viewport x0..x1, y0..y1 (pixels, the second bounds
    // exclusive) with its centre at (centreX, centreY) in -1..1 of the
    // viewport, the view width at unit distance and the near plane (m);
    // apply also programs the graphics engine.
    static void SetupProjection(Camera* c, int x0, int y0, int x1, int y1, float centreX, float centreY,
                                float viewWidth, float nearZ, bool apply);
    // The same with the centre given as a distance at unit depth.
    static void SetupProjectionOffset(Camera* c, int x0, int y0, int x1, int y1, float offsetX, float offsetY,
                                      float viewWidth, float nearZ, bool apply);
    // The configured view rectangle of the view layout, centred, programmed.
    static void SetupLayoutProjection(Camera* c, float viewWidth);
    // An object placement into view axes.
    static void WorldToView(const Camera* c, const FixTransform* placement, FixTransform* out);
    // 1 and the point's place in -1..1 of the whole screen when the
    // view-space point is visible, else 0.
    static int Project(const Camera* c, const FixVec& viewPoint, float* x, float* y);
    // The world direction through the mouse pointer (1), or 0 when the
    // pointer is outside the 3D area.
    static int MouseRay(const Camera* c, Vec3f* direction);
    // Where the mouse ray meets the plane z = 0 (1), or 0.
    static int MouseGroundPoint(const Camera* c, FixVec* point);
    static void GetPosition(const Camera* c, FixVec* position, FixVec* back);
    // The base matrix transposed: right, up and forward in its columns.
    static void GetAxes(float out[9]);
    // Smooth moves over the eight ramps of the camera (race/camera.h).
    static void StartMove(Camera* c, const Vec3f* velocity);
    static void StartMoveTo(Camera* c, const Vec3f* velocity);
    static void AdvanceMoves(float seconds);
    static void ApplyMoves(Camera* c);
    static void GetMoveRates(float out[3]);
    // The light constants of the vertex lighting and of the renderer.
    static void SetPreviewLighting(Camera* c);
    static void ComputeLightColours(Camera* c);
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
