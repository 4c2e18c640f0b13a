// Stored world objects (track and layout objects) read by the factory into
// a world, bounds computed, then freed.
#include <cstring>
#include <vector>

#include "base/datafile.h"
#include "fuzz_common.h"
#include "world/shape_fixture.h"
#include "world/worldobject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static shapefix::TestWorld* tw = new shapefix::TestWorld();
    World* world = tw->world;
    // A whole stream, header included; the version is the header's.
    std::vector<uint8_t> block(data, data + size);
    DataFile file;
    int32_t version = 0;
    if (!file.OpenMemory(block.data(), uint32_t(block.size()), &version)) return 0;
    for (int made = 0; made < 32 && file.BytesLeft() > 0; ++made) {
        const char* error = nullptr;
        WorldObject* o = CreateWorldObject(&file, version, &error);
        if (!o) {
            fuzz::Require(error != nullptr);
            break;
        }
        if (!world->AppendObject(o)) {
            DestroyWorldObject(o);
            break;
        }
    }
    for (int i = 0; i < world->objectCount; ++i) world->objects[i]->ComputeBounds();
    for (int i = 0; i < world->objectCount; ++i) {
        DestroyWorldObject(world->objects[i]);
        world->objects[i] = nullptr;
    }
    world->objectCount = 0;
    file.Close();
    return 0;
}
