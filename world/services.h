#pragma once
#include <cstdint>

#include "base/types.h"

// What the track world uses of the subsystems above it. Declared here,
// defined by the subsystem that owns each service (the device services for
// music and interface sounds), so that world never includes a higher header.

// Stops the music buffer when it plays; result whether it was playing.
// Used around environment changes and track loading.
bool PauseMusicBuffer();
// Plays it looping again ("Play:S" on failure).
bool ResumeMusicBuffer();
// Plays interface sound index (3 invalid key, 4 error); silent while sound
// is off or no device exists.
bool PlayUISound(int index);

// ---- Graphics engine: light-map textures ---------------------------------------

struct LightMapSet;
// A new set built from a width x height picture of 32-bit pixels in tiles
// of tileSize (at most maxTiles); none when it cannot be built.
LightMapSet* CreateLightMapSet(int32_t width, int32_t height, const uint32_t* pixels,
                               int32_t tileSize, int32_t maxTiles);
// Releases every texture of the set and frees it.
void DestroyLightMapSet(LightMapSet* set);

// ---- Multiplayer networking: track codes ------------------------------------------

// Writes the track prefix, the decimal configuration number and the variant
// letter (1 R, 2 X, 3 Y; none for 0) into out (size bytes, always
// terminated).
void FormatTrackCode(char* out, int32_t size, const char* prefix, int32_t configuration,
                     int32_t variant);

// ---- AI drivers: the per-node path records -------------------------------------------

// The AI driver code's record per main path node; the path splines touch its
// lateral offset (metres), its point (16.16) and its direction (x, y).
struct AIPathRecord;
AIPathRecord* AIPathRecordAt(AIPathRecord* records, int32_t index);
float AIPathRecordLateral(const AIPathRecord* record);
void AIPathRecordSetLateral(AIPathRecord* record, float lateral);
Vec2f AIPathRecordDirection(const AIPathRecord* record);
void AIPathRecordSetPoint(AIPathRecord* record, const FixVec& point);
