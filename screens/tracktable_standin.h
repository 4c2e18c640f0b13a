#pragma once
// Stand-in, replaced by the track table of the track selection screens
// (screens/): the track table as the world sees it, eight entries of a track name and its configurations' names,
// empty until filled (empty names match nothing).
#include <cstdint>

constexpr int TRACK_TABLE_ENTRIES = 8;
constexpr int TRACK_TABLE_CONFIGURATIONS = 15;

struct TrackTableStandInEntry {
    char name[32];
    int32_t configurationCount;
    const char* configurationNames[TRACK_TABLE_CONFIGURATIONS];
};

extern TrackTableStandInEntry TrackTableStandIn[TRACK_TABLE_ENTRIES];
