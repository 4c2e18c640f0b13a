// The path code's view of the current world.
#include <cstring>

#include "car/physics.h"
#include "car/services.h"
#include "car/wheel.h"
#include "world/collision.h"
#include "world/material.h"
#include "world/path.h"
#include "world/pathprobe.h"
#include "world/world.h"
#include "world/worldobject.h"

bool PathWorldLoaded() { return CurrentWorld != nullptr; }

TrackPath* PathWorldCurrentPath() { return CurrentWorld ? CurrentWorld->currentPath : nullptr; }
TrackPath* PathWorldRoutePath() { return CurrentWorld ? CurrentWorld->routePath : nullptr; }
TrackPath* PathWorldLapPath() { return CurrentWorld ? CurrentWorld->lapPath : nullptr; }

int32_t PathWorldConfigurationCount() {
    if (!CurrentWorld || !CurrentWorld->configurations) return 0;
    return CurrentWorld->configurationCount;
}

TrackPath* PathWorldConfigurationPath(int32_t index) {
    if (index < 0 || index >= PathWorldConfigurationCount()) return nullptr;
    return CurrentWorld->configurations[index].path;
}

int32_t PathWorldConfiguration() { return CurrentWorld ? CurrentWorld->configuration : 0; }
uint32_t PathWorldVariant() { return CurrentWorld ? CurrentWorld->variant : 0; }
uint32_t PathWorldConfigMask() { return CurrentWorld ? CurrentWorld->ConfigMask() : 0; }
int32_t PathWorldCheckpointCount() { return CurrentWorld ? CurrentWorld->checkpointCount : 0; }
int32_t PathWorldEnvironment() { return CurrentWorld ? CurrentWorld->environment : 0; }
const char* PathWorldShortName() { return CurrentWorld ? CurrentWorld->shortName : ""; }

void PathWorldInitObjectCache(uint8_t* cache) {
    if (CurrentWorld)
        CurrentWorld->InitObjectCache(cache);
    else
        std::memset(cache, 0, size_t(PATH_VISIBILITY_OBJECTS));
}

// The ray query of the end point's cell, without the movable objects.
bool PathWorldRayCast(const FixVec& end, const FixVec& ray, int32_t* hitZ, uint32_t* tag,
                      const TrackMaterial** material) {
    RayHit hit;
    std::memset(static_cast<void*>(&hit), 0, sizeof hit);
    hit.end = end;
    hit.ray = ray;
    if (!WorldRayCastCell(&end, &ray, &hit, false)) return false;
    if (hitZ) *hitZ = hit.hitPoint.z;
    if (tag) *tag = hit.tag;
    if (material) *material = hit.material;
    return true;
}

int32_t HitSurfaceType(const TrackMaterial* material) { return material ? MaterialSurfaceType(material) : 0; }

// The road flag of the surface type's row of the car's surface table.
bool SurfaceTypeIsRoad(int32_t type) {
    return type >= 0 && type < SURFACE_TYPE_COUNT && SurfaceTable[type].road != 0;
}

bool ProbeGroundSurfaceKind(int32_t x, int32_t y, int32_t* kind) {
    const FixVec end = {x, y, -20 * 65536};
    const FixVec ray = {0, 0, -180 * 65536};
    const TrackMaterial* material = nullptr;
    if (!PathWorldRayCast(end, ray, nullptr, nullptr, &material)) return false;
    *kind = HitSurfaceType(material);
    return true;
}
