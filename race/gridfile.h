#pragma once
// Race grid files data\grids\<name>.vov: the race settings and the player
// list of the game setup screen.
#include <cstdint>

struct RaceSession;
struct DataFile;
struct ScreenProcess;

constexpr const char* GRID_FILE_MAGIC = "VKRGSC";
constexpr int32_t GRID_FILE_VERSION = 251;
constexpr int32_t GRID_FILE_OLDEST = 250;
// The player record format written into grid files, and the ones read.
constexpr uint8_t GRID_RECORD_FORMAT = 19;
constexpr uint8_t GRID_RECORD_FORMAT_OLDEST = 12;

// Writes the grid through a temporary that replaces the file only when it
// is complete. False (the old file untouched) when the name is not a valid
// file name or the file could not be written.
bool SaveGridFile(RaceSession* race, const char* name);
void WriteGridFile(const RaceSession* race, DataFile* file);
// 1 loaded, 0 not. With settingsFlag the race settings are taken too.
int LoadGridFile(RaceSession* race, const char* name, ScreenProcess* screen, bool settingsFlag);
// A file that is of an unknown version or format, or that breaks off or
// holds a bad count or player, is refused whole with "Race load :" and a
// reason, and the race is left as it was.
int ReadGridFile(RaceSession* race, DataFile* file, int32_t version, ScreenProcess* screen,
                 bool settingsFlag);
