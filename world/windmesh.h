#pragma once
// The wind sphere: 16 rings x 24 columns of points on a unit sphere, pulled
// by the world's wind and sprung back to their rest places. The branches of
// every wind-swayed tree take their directions from its points, so all
// trees sway together. One program-wide instance; it rests between sessions.
#include <cstdint>

#include "base/types.h"

constexpr int WIND_SPHERE_RINGS = 16;  // ring 0 the top pole, 15 the bottom
constexpr int WIND_SPHERE_COLUMNS = 24;

struct WindSpherePoint {
    FixVec rest;  // unit vector, 65536 = 1.0
    FixVec current;
    FixVec direction;       // current scaled to length 65536
    int32_t viewFrame[21];  // the leaf quads' corners for this frame's view
    Vec3f velocity;         // unit-sphere units per second
};

struct WindSphereRecord {
    WindSpherePoint points[WIND_SPHERE_RINGS][WIND_SPHERE_COLUMNS];
};
extern WindSphereRecord WindSphere;

namespace WindMesh {
// Every point at rest. At program start and at the start and end of every
// race session.
void Reset();
// Once per frame while a race session runs: frameMs / 10 sub-steps of 10 ms
// (clamped to 1..4) with the world's wind.
void Step(int32_t scaledFrameMs);
// Fills every point's view frame for the current camera (once per frame,
// by the first tree drawn).
void PrepareFrames();
}  // namespace WindMesh

// The second program-wide random value (x = (x x 5 + 1) AND 0xFFFF at every
// use): tree seeds, rotor angles, computer drivers, the network code.
extern uint16_t SecondSharedRandom;
uint16_t NextSecondSharedRandom();
