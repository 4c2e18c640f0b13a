#pragma once
// The generated default track, loaded headless through the world loader from
// the test's own folder (which sees the default data folder as "data").
#include <gtest/gtest.h>

#include "base/fixmath.h"
#include "base/services.h"
#include "support/datalinks.h"
#include "support/testutil.h"
#include "world/world.h"

namespace trackfix {

// Gives the working folder's data folder links to the generated files (the
// folders themselves stay the test's own, so nothing a test writes reaches
// the generated data).
inline void LinkDataFolder() { testutil::LinkGeneratedData(testutil::DataRoot()); }

// Opens and steps the load to its end; the world is left current.
class LoadedTrack {
public:
    LoadedTrack(const char* track, const char* code, int configuration, uint32_t variant = 0,
                int environment = 0) {
        BuildSinCosTables();
        LinkDataFolder();
        graphics = GraphicsEnabled;
        GraphicsEnabled = 0;  // headless
        world = new World();
        opened = world->OpenWorldFile(track, code, 1, configuration, variant, environment) == 1;
        if (!opened) return;
        for (steps = 1; steps < 100000; steps++)
            if (world->LoadStep()) break;
    }
    ~LoadedTrack() {
        delete world;
        GraphicsEnabled = graphics;
    }
    LoadedTrack(const LoadedTrack&) = delete;
    LoadedTrack& operator=(const LoadedTrack&) = delete;

    World* world;
    bool opened = false;
    int steps = 0;
    int32_t graphics = 0;
};

}  // namespace trackfix
