#pragma once
// The scenery of the default track: trees, a grandstand crowd and a flag by
// the lap line. (The pit lane's speed zone is laid with the track itself.)
#include <cstdint>

struct World;

// Where scenery stands: the point at lap distance s (m) and lateral offset
// (m, positive to the right of the direction of travel) with the road's
// heading there (radians).
struct TrackPlace {
    double x, y, heading;
};
using TrackPlacer = TrackPlace (*)(double s, double lateral);

// Appends the scenery objects; false when the world's object list is full.
// clothMaterial names the material the flag is drawn with; finish is the
// lap line's distance and length the lap's.
bool AddTrackScenery(World* w, TrackPlacer place, double finish, double length, uint16_t clothMaterial);
