#pragma once
// The world's spatial queries: the ray queries into the cell of a point
// (static colliders, and the movable layout objects of the grid), the ground
// height under a point, and the table of layout object bodies that the grid
// and the queries see. The grid's own operations are World members
// (world/world.h).
#include <cstdint>

#include "base/types.h"

struct RayHit;
class LayoutObject;
class WorldObject;
class PhysicsObject;

// The segment from P - V to P into the cell of P (16.16): the hit record's
// parameter is set to 0 first; a nonzero parameter afterwards is a hit.
// Physics versions 15 and above ask the static colliders whose bounds hold
// P (edges included) with the current ray cast, older ones those whose
// bounds strictly hold it with the legacy cast. No world, or P outside the
// grid area: no hit, no object asked.
bool WorldRayCast(const FixVec* end, const FixVec* ray, RayHit* hit);
// The same with the current ray cast and bounds included whatever the
// version; withDynamic also asks the cell's fixed layout bodies.
bool WorldRayCastCell(const FixVec* end, const FixVec* ray, RayHit* hit, bool withDynamic);
// Ground heights below (x, y) near z (16.16); 0 when nothing is hit.
// GroundSurfaceBelow probes from 2 m above z down to -20 m (with the movable
// objects), then, or with longProbe at once, from 160 m down (without them);
// it answers 0 while no in-game view exists. GroundBelowOld probes 2 m
// around z, or from 60 m down with longProbe. GroundBelow picks one of the
// two by the physics version (18 and above: GroundSurfaceBelow).
int32_t GroundSurfaceBelow(int32_t x, int32_t y, int32_t z, bool longProbe);
int32_t GroundBelowOld(int32_t x, int32_t y, int32_t z, bool longProbe);
int32_t GroundBelow(int32_t x, int32_t y, int32_t z, bool longProbe);
// The ground under (x, y) from 160 m down as a full hit (point, normal,
// material, tag): the probe of the path code and of tools that need the
// surface, not only its height. False when nothing was hit.
bool GroundHitBelow(int32_t x, int32_t y, RayHit* hit);
