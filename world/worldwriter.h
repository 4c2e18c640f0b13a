#pragma once
// Writes a World in memory in its stored forms: the world file (version 251,
// sub-version 5, configuration names of 32 bytes), and with it, when asked,
// the lights file (the configurations' paths, the per-preset light data and
// the camera lists) and the visible-objects file (every path's visibility
// lists and the camera entries). The readers of world/worldload.cpp read
// back exactly what is written here.
//
// Object types 4 (layout objects), 7 (speed zones), 8 (panels), 9 (shape meshes),
// 10 (cameras), 11 (trees), 13 (crowds), 14 (cloths) and 15 (start grids) can
// be written; a world holding any other type is
// refused. Files go through the temporary-and-rename writer, so a failed
// write leaves the old files as they were.
#include <cstdint>

struct DataFile;
struct World;
struct TrackPath;
struct TrackMaterial;
struct EnvironmentPreset;
struct PresetLightData;
class WorldObject;

constexpr int32_t WORLD_FILE_VERSION = 251;
constexpr int32_t WORLD_FILE_SUB_VERSION = 5;

struct WorldFileNames {
    const char* world;           // data\wld\<track>.wld
    const char* lights;          // data\wld\<code>.lgh, or none: everything in the world file
    const char* visibleObjects;  // data\wld\<code>.vis, or none: no file (world flags bit 7 set)
};

// The whole world. False, with the reason in *error (when given), when an
// object cannot be written or a file cannot be made; no file is replaced then.
bool WriteWorldFiles(const World* world, const WorldFileNames& names, const char** error);

// The stored records, each in the form its reader takes.
void WriteTrackPath(DataFile* s, const TrackPath* path);
void WriteMaterialTable(DataFile* s, const TrackMaterial* materials, int32_t count);
void WriteEnvironmentPreset(DataFile* s, const EnvironmentPreset* preset);
void WritePresetLightData(DataFile* s, const PresetLightData* data);
// Header and record of one object; false for a type that cannot be written.
bool WriteWorldObject(DataFile* s, WorldObject* object);
// The visibility lists of a path as the visible-objects file holds them.
void WriteVisibilityLists(DataFile* s, const TrackPath* path);
