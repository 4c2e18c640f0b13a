// The default track's scenery objects.
#include "content/gen_scenery.h"

#include <cmath>
#include <cstdint>

#include "world/sceneryobjects.h"
#include "world/world.h"

namespace {

constexpr double kFix = 65536.0;
int32_t Fix(double metres) { return static_cast<int32_t>(std::lrint(metres * kFix)); }

// Trees along the back of the right-hand run-off, beyond the barriers
// (the run-off reaches 25 m): broadleaf trees 8 to 12 m tall.
constexpr int kTrees = 24;
constexpr double kTreeLateral = 34.0;
// The grandstand: 60 m of spectators opposite the pit lane, on two steps.
constexpr double kCrowdLateral = 29.0;
constexpr double kCrowdLength = 60.0;

}  // namespace

bool AddTrackScenery(World* w, TrackPlacer place, double finish, double length, uint16_t clothMaterial) {
    for (int i = 0; i < kTrees; i++) {
        // Spread over the lap away from the straight, every tree its own seed.
        const double s = finish + 200.0 + (length - 400.0) * (i + 0.5) / kTrees;
        const double lateral = kTreeLateral + 6.0 * ((i * 7) % 5) / 4.0;
        const TrackPlace p = place(s, lateral);
        auto* t = new WindMeshObject(Fix(p.x), Fix(p.y));
        t->seed = (i * 37 + 11) & 63;
        t->trunkHeight = 2.6f + 0.2f * float(i % 4);
        t->trunkRadius = 0.35f;
        t->branchFactor = 0.78f;
        t->spread = 2 + i % 2;
        t->leafCount = 32;
        t->leafSize = 2.4f;
        t->leafHeight = 2.0f;
        t->treeFlags = 2;
        t->trunkColour = Colour{110, 80, 55, 0};
        t->leafColour = Colour{uint8_t(40 + 4 * (i % 5)), uint8_t(105 + 3 * (i % 7)), 35, 0};
        if (!w->AppendObject(t)) return false;
    }

    for (int row = 0; row < 2; row++) {
        const TrackPlace p = place(finish - 20.0, kCrowdLateral + 1.5 * row);
        auto* c = new CrowdObject(Fix(p.x), Fix(p.y));
        // The line runs along the road; its normal faces the track.
        c->heading = static_cast<float>(p.heading);
        c->length = static_cast<float>(kCrowdLength);
        c->startHeight = c->endHeight = 0.8f + 0.8f * float(row);
        c->startPose = 0.3f;
        c->endPose = 0.7f;
        if (!w->AppendObject(c)) return false;
    }

    // A flag on a 6 m pole by the lap line, across the run-off from the pits.
    const TrackPlace f = place(finish + 8.0, 26.5);
    auto* flag = new ChainObject(Fix(f.x), Fix(f.y));
    flag->topHeight = 6.0f;
    flag->width = 1.8f;
    flag->height = 1.2f;
    flag->material = clothMaterial;
    flag->clothFlags = 1;
    return w->AppendObject(flag);
}
