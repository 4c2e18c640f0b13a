#pragma once
// The track table: one entry per track site of the default content
// (content/track_catalogue.inc), at most eight.
#include <cstdint>

constexpr int TRACK_TABLE_ENTRIES = 8;
constexpr int TRACK_TABLE_CONFIGURATIONS = 15;
constexpr int TRACK_TABLE_PRESETS = 4;
constexpr int TRACK_TABLE_WEATHERS = 4;

struct TrackTableEntry {
    char name[32];  // the world file's name (data\wld\<name>.wld); empty = no entry
    char code[4];   // the two upper-case letters of the track codes
    int32_t configurationCount;
    const char* configurationNames[TRACK_TABLE_CONFIGURATIONS];
    // Per preset of old world files: time of day and weather.
    uint8_t presetTimeOfDay[TRACK_TABLE_PRESETS];
    uint8_t presetWeather[TRACK_TABLE_PRESETS];
    // The weathers 0..weatherCount - 1 the track offers; a marked one is not
    // chosen as its default.
    uint8_t weatherCount;
    uint8_t weatherUnavailable[TRACK_TABLE_WEATHERS];
    // The length its world file must have (header included); 0 = any.
    uint32_t worldFileLength;
};

extern TrackTableEntry TrackTable[TRACK_TABLE_ENTRIES];

// A weather of the track's that is not marked unavailable, chosen with the
// shared random number; 0 when it offers none.
int ChooseTrackWeather(int track);
