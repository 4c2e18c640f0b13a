// Environment presets of a world file: the first byte picks the preset, the
// rest is a stream of stored presets (header included), read and applied to
// the view's lighting.
#include <cstdlib>
#include <vector>

#include "base/datafile.h"
#include "base/view.h"
#include "fuzz_common.h"
#include "world/environment.h"
#include "world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static World* world = new World();
    static Camera camera{};
    CurrentWorld = world;
    CurrentCamera = &camera;
    std::vector<uint8_t> block(data + 1, data + size);
    DataFile file;
    int32_t version = 0;
    if (!file.OpenMemory(block.data(), uint32_t(block.size()), &version)) return 0;
    constexpr int kMaxPresets = 8;
    world->presets = static_cast<EnvironmentPreset*>(std::calloc(kMaxPresets, sizeof(EnvironmentPreset)));
    world->presetCount = 0;
    while (world->presetCount < kMaxPresets &&
           EnvironmentPreset::Read(&world->presets[world->presetCount], &file, version))
        world->presetCount++;
    world->environment = data[0];
    for (int i = 0; i < world->presetCount; i++) {
        const EnvironmentPreset& p = world->presets[i];
        fuzz::Require(p.sunIntensity >= 0.0f && p.sunIntensity <= PRESET_INTENSITY_LIMIT);
        fuzz::Require(p.ambientIntensity >= 0.0f && p.ambientIntensity <= PRESET_INTENSITY_LIMIT);
    }
    world->ApplyEnvironment();
    for (int i = 0; i < 3; i++) fuzz::Require(camera.sunLight[i] >= 0 && camera.ambientLight[i] >= 0);
    std::free(world->presets);
    world->presets = nullptr;
    world->presetCount = 0;
    file.Close();
    return 0;
}
