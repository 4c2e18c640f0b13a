// The track table and its lookups: by name and code for the world, by
// track code for the command line.
#include "screens/tracktable.h"

#include <cctype>
#include <cstring>

#include "base/services.h"
#include "world/services.h"

TrackTableEntry TrackTable[TRACK_TABLE_ENTRIES] = {
#include "track_catalogue.inc"
};

namespace {
bool Valid(int track) { return track >= 0 && track < TRACK_TABLE_ENTRIES && TrackTable[track].name[0]; }
}  // namespace

int FindTrack(const char* name) {
    if (!name || !name[0]) return -1;
    for (int i = 0; i < TRACK_TABLE_ENTRIES; i++) {
        const char* entry = TrackTable[i].name;
        if (entry[0] && std::strncmp(entry, name, sizeof TrackTable[i].name) == 0) return i;
    }
    return -1;
}

const char* TrackTableConfigurationName(int track, int32_t configuration) {
    if (!Valid(track)) return nullptr;
    const TrackTableEntry& e = TrackTable[track];
    int32_t count = e.configurationCount;
    if (count > TRACK_TABLE_CONFIGURATIONS) count = TRACK_TABLE_CONFIGURATIONS;
    if (configuration < 1 || configuration > count) return nullptr;
    return e.configurationNames[configuration - 1];
}

uint32_t TrackTableWorldFileLength(int track) { return Valid(track) ? TrackTable[track].worldFileLength : 0; }

int TrackTableFindCode(const char* code) {
    if (!code || !code[0]) return -1;
    for (int i = 0; i < TRACK_TABLE_ENTRIES; i++) {
        if (Valid(i) && std::strncmp(TrackTable[i].code, code, 2) == 0) return i;
    }
    return -1;
}

bool TrackTablePresetDefaults(int track, int preset, uint8_t* timeOfDay, uint8_t* weather) {
    if (!Valid(track) || preset < 0 || preset >= TRACK_TABLE_PRESETS) return false;
    *timeOfDay = TrackTable[track].presetTimeOfDay[preset];
    *weather = TrackTable[track].presetWeather[preset];
    return true;
}

int ChooseTrackWeather(int track) {
    if (!Valid(track)) return 0;
    const TrackTableEntry& e = TrackTable[track];
    int offered[TRACK_TABLE_WEATHERS];
    int n = 0;
    for (int i = 0; i < e.weatherCount && i < TRACK_TABLE_WEATHERS; i++)
        if (!e.weatherUnavailable[i]) offered[n++] = i;
    if (n == 0) return 0;
    return offered[NextSharedRandom() % n];
}

// Two letters of a track's code, the configuration's one or two digits and
// an optional variant letter (R reversed, X and Y the open variants).
int ParseTrackCode(const char* text, int* configuration, int* variant) {
    if (!text || !std::isalpha(static_cast<unsigned char>(text[0])) ||
        !std::isalpha(static_cast<unsigned char>(text[1])))
        return -1;
    const char code[3] = {static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))),
                          static_cast<char>(std::toupper(static_cast<unsigned char>(text[1]))), 0};
    const int track = TrackTableFindCode(code);
    if (track < 0) return -1;
    const char* p = text + 2;
    int number = 0, digits = 0;
    while (digits < 2 && std::isdigit(static_cast<unsigned char>(*p))) {
        number = number * 10 + (*p++ - '0');
        digits++;
    }
    if (digits == 0 || number < 1 || number > TrackTable[track].configurationCount) return -1;
    int v = 0;
    switch (std::toupper(static_cast<unsigned char>(*p))) {
        case 0: break;
        case 'R': v = 1; break;
        case 'X': v = 2; break;
        case 'Y': v = 3; break;
        default: return -1;
    }
    if (v != 0 && p[1] != 0) return -1;
    *configuration = number;
    *variant = v;
    return track;
}
