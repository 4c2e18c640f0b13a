// Stand-in, replaced by the track table of the track selection screens
// (screens/): the track table lookups the world uses, over the stand-in table.
#include <cstring>

#include "screens/tracktable_standin.h"
#include "world/services.h"

TrackTableStandInEntry TrackTableStandIn[TRACK_TABLE_ENTRIES] = {};

int FindTrack(const char* name) {
    if (!name || !name[0]) return -1;
    for (int i = 0; i < TRACK_TABLE_ENTRIES; i++) {
        const char* entry = TrackTableStandIn[i].name;
        if (entry[0] && std::strncmp(entry, name, sizeof TrackTableStandIn[i].name) == 0) return i;
    }
    return -1;
}

const char* TrackTableConfigurationName(int track, int32_t configuration) {
    if (track < 0 || track >= TRACK_TABLE_ENTRIES) return nullptr;
    const TrackTableStandInEntry& e = TrackTableStandIn[track];
    int32_t count = e.configurationCount;
    if (count > TRACK_TABLE_CONFIGURATIONS) count = TRACK_TABLE_CONFIGURATIONS;
    if (configuration < 1 || configuration > count) return nullptr;
    return e.configurationNames[configuration - 1];
}
