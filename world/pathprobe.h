#pragma once
// What the path, locator and spline code read of the current world: its
// paths, configuration and variant, its object cache and the track surface
// under a point. Without a loaded world every query answers "none".
#include <cstdint>

#include "base/types.h"

struct TrackPath;
struct TrackMaterial;

bool PathWorldLoaded();
// The current configuration's path, the route path; none without them.
TrackPath* PathWorldCurrentPath();
TrackPath* PathWorldRoutePath();
TrackPath* PathWorldLapPath();
// Configurations in order (index 0 .. count - 1) and their paths.
int32_t PathWorldConfigurationCount();
TrackPath* PathWorldConfigurationPath(int32_t index);
int32_t PathWorldConfiguration();  // 1..count, 0 = none
uint32_t PathWorldVariant();       // bit 0 reversed, bit 1 open
uint32_t PathWorldConfigMask();
int32_t PathWorldCheckpointCount();
int32_t PathWorldEnvironment();
const char* PathWorldShortName();  // two letters; "" without a world
// Fills the per-object byte cache of a locator: 0 for the objects read from
// the world file, 0xFF for every further index.
void PathWorldInitObjectCache(uint8_t* cache);

// The ray query of the track world into the cell of the end point, without
// the dynamic objects. Result: whether something was hit.
bool PathWorldRayCast(const FixVec& end, const FixVec& ray, int32_t* hitZ, uint32_t* tag,
                      const TrackMaterial** material);
// The surface type (0..16) of a hit's material; 0 for none.
int32_t HitSurfaceType(const TrackMaterial* material);
// The road flag of a surface type's row of the surface table.
bool SurfaceTypeIsRoad(int32_t type);

// The surface kind of the ground under (x, y), probed from 160 m down to
// -20 m. Result false when nothing was hit.
bool ProbeGroundSurfaceKind(int32_t x, int32_t y, int32_t* kind);
