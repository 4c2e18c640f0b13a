// Switching the World between its configurations, their reversed and open
// variants, and its environment presets.
//
// At most the current configuration's path is reversed at any time: the
// reversal is undone before any other configuration or variant is applied.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/arrays.h"
#include "base/language.h"
#include "base/services.h"
#include "world/configsetup.h"
#include "world/material.h"
#include "world/path.h"
#include "world/services.h"
#include "world/world.h"
#include "world/worldload.h"
#include "world/worldobject.h"

namespace {

// Layout object flags that keep an object in the open variants as it is in
// the chosen configuration.
constexpr uint32_t LAYOUT_KEEP_IN_OPEN_FLAGS = (1u << 5) | (1u << 6);

// Reverses a light-map array of count items, then moves its first block
// items to the end (a block as large as the array moves all of it, which
// leaves it as it is). Applied twice it gives the array back.
template <typename T>
void ReverseAndRotate(T* items, int64_t count, int64_t block) {
    if (!items || count <= 0) return;
    std::reverse(items, items + count);
    const int64_t shift = block > 0 && block < count ? block : 0;
    std::rotate(items, items + shift, items + count);
}

}  // namespace

// Reverses configuration c's path (1-based) and toggles the reversed bit.
static void ReverseConfiguration(World* w, int32_t c) {
    w->variant ^= VARIANT_REVERSED;
    if (c < 1 || c > w->configurationCount || !w->configurations) return;
    const WorldConfiguration& cfg = w->configurations[c - 1];
    TrackPath* path = cfg.path;
    if (!path) return;
    path->ReleaseLightMap();
    TrackPath::ReverseNodes(path->mainNodes, path->mainCount);
    TrackPath::ReverseNodes(path->side1Nodes, path->side1Count);
    TrackPath::ReverseNodes(path->side2Nodes, path->side2Count);
    path->baseA.ReverseByte2Bits();
    path->baseB.ReverseByte2Bits();
    if (!path->lightMaps) return;
    const int64_t block = int64_t(cfg.lightBlockWidth) * cfg.lightBlockHeight;
    for (int32_t i = 0; i < path->lightMapCount; i++) {
        PathLightMap& map = path->lightMaps[i];
        if (map.width <= 0 || map.height <= 0) continue;
        const int64_t count = int64_t(map.width) * map.height;
        ReverseAndRotate(map.pixels, count, block);
        ReverseAndRotate(map.colours, count, block);
    }
}

// Sets the open bit and rewrites every object's open-variant bits for the
// current configuration.
static void OpenVariant(World* w) {
    w->variant |= VARIANT_OPEN;
    const int32_t c = w->configuration;
    const int32_t count = std::min(w->objectCount, WORLD_MAX_OBJECTS);
    for (int32_t i = 0; i < count; i++) {
        WorldObject* o = w->objects[i];
        if (!o) continue;
        bool asChosen = (o->flags & WOF_OPEN_MODE_MASK) == WOF_OPEN_AS_CURRENT;
        const int type = o->GetType();
        if (type == WOT_SPEED_ZONE || type == WOT_CURVE) asChosen = true;
        if (!asChosen && type == WOT_LAYOUT) {
            LayoutObjectView view;
            if (LayoutObjectViewOf(o, &view) &&
                ((view.objectFlags & LAYOUT_KEEP_IN_OPEN_FLAGS) || view.keep)) {
                asChosen = true;
            }
        }
        if (asChosen) {
            uint32_t bits = 0;
            if (c >= 1 && c <= 15)
                bits = ((o->configMask >> c) & 1u) | (((o->configMask >> (c + 16)) & 1u) << 16);
            o->configMask = (o->configMask & ~CONFIG_MASK_OPEN_BITS) | bits;
        } else if (o->HiddenInOpenVariant()) {
            o->configMask &= ~CONFIG_MASK_OPEN_BITS;
        }
    }
}

static void CloseOpenVariant(World* w) {
    w->variant &= ~VARIANT_OPEN;
    const int32_t count = std::min(w->objectCount, WORLD_MAX_OBJECTS);
    for (int32_t i = 0; i < count; i++) {
        if (w->objects[i]) w->objects[i]->configMask |= CONFIG_MASK_OPEN_BITS;
    }
}

static bool HasReversalData(const World* w, int32_t c) {
    if (c < 1 || c > w->configurationCount || !w->configurations) return false;
    const TrackPath* path = w->configurations[c - 1].path;
    return path && (path->flags & PATH_REVERSIBLE);
}

void World::SetConfiguration(int32_t newConfiguration, uint32_t newVariant) {
    if (configurationCount <= 0 || !configurations) return;
    newConfiguration = std::clamp(newConfiguration, 1, configurationCount);
    if (newConfiguration == configuration && newVariant == variant) return;

    if (variant & VARIANT_REVERSED) ReverseConfiguration(this, configuration);
    if (variant & VARIANT_OPEN) CloseOpenVariant(this);

    ClearLightBits();
    configuration = newConfiguration;

    if ((newVariant & VARIANT_REVERSED) && HasReversalData(this, configuration)) {
        ReverseConfiguration(this, configuration);
    }
    if (newVariant & VARIANT_OPEN) OpenVariant(this);

    ReconfigureObjects(0);
    BuildStaticCells();

    if (lapPath) LoadPathSideData();
    if (currentPath) {
        currentPath->SetupLapTiming();
    } else {
        SetMapCircleFromPaths();
    }
}

void World::ApplyOpeningVariant() {
    bool applied = false;
    if (variant & VARIANT_REVERSED) {
        variant &= ~VARIANT_REVERSED;
        applied = true;
        if (HasReversalData(this, configuration)) ReverseConfiguration(this, configuration);
    }
    if (variant & VARIANT_OPEN) {
        variant &= ~VARIANT_OPEN;
        applied = true;
        OpenVariant(this);
    }
    if (applied) return;
    if (configuration < 1 || configuration > configurationCount || !configurations) return;
    TrackPath* path = configurations[configuration - 1].path;
    if (!path || path->mainCount <= 0) return;
    if ((path->flags & (PATH_ROUTE | PATH_CLOSED_LAP)) != (PATH_ROUTE | PATH_CLOSED_LAP)) return;
    lapPath = path;
    LoadPathSideData();
}

void World::SetEnvironment(int32_t index) {
    if (presetCount <= 0 || !presets) return;
    index = std::clamp(index, 0, presetCount - 1);
    if (index == environment) return;
    environment = index;
    const bool musicWasPlaying = PauseMusicBuffer();
    if (GraphicsEnabled) {
        ResetLightMaps();
        FreeMeshes();
        Sky::Release();
        ReleaseEngineShaders();
        ReleaseEnvironmentTexture();
        ApplyEnvironment();
        RelightObjects();
        StartMeshBuild();
    }
    if (musicWasPlaying) ResumeMusicBuffer();
}

WorldConfiguration World::GetConfiguration() const {
    if (configuration >= 1 && configuration <= configurationCount && configurations) {
        return configurations[configuration - 1];
    }
    WorldConfiguration empty;
    std::memset(&empty, 0, sizeof empty);
    empty.lightBlockWidth = 24;
    empty.lightBlockHeight = 6;
    return empty;
}

const char* World::GetConfigurationName() const {
    const int track = FindTrack(trackName);
    if (track >= 0) {
        const char* name = TrackTableConfigurationName(track, configuration);
        if (name) return name;
    }
    if (configuration >= 1 && configuration <= configurationCount && configurations) {
        return configurations[configuration - 1].name;
    }
    return "";
}

int32_t World::FindConfigurationOfPath(const TrackPath* path, WorldConfiguration** array) const {
    if (array) *array = configurations;
    if (!configurations) return configurationCount;
    for (int32_t i = 0; i < configurationCount; i++) {
        if (configurations[i].path == path) return i;
    }
    return configurationCount;
}

const char* World::GetVariantSuffix() const {
    switch (variant) {
        case 1: return Tx(TX_3a_reversed);
        case 2: return Tx(TX_3h_cfg_oc_X);
        case 3: return Tx(TX_3h_cfg_oc_Y);
        default: return "";
    }
}

void World::StartMeshBuild() {
    layoutLightMask = 0;
    meshBuildState = 1;
    SetLoadStatus(Tx(TX_3a_prgrebld));
    loadState = LOAD_BUILDING_MESHES;
}
