// The world mesh build.
#include "world/world.h"
#include "world/worldload.h"

void World::BuildMeshesStep() {
    meshBuildState = 0;
}
