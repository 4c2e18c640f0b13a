#pragma once
// The track, configuration, variant and weather selected for the next
// session, and the track selection screen: the tracks of the track table,
// the chosen track's configurations with their variants (normal, reversed,
// open X, open Y), its weathers and its layouts, the configuration's
// outline and length from its path file. The choice is applied at once
// (opened from the entry screen) or sent to the host as a track change
// (opened from the setup screen).
#include <cstdint>

#include "base/filelist.h"
#include "shell/process.h"

extern int SelectedTrack;
extern int SelectedConfiguration;
extern int SelectedVariant;
extern int SelectedWeather;

// The track-change control packet: type 10, configuration (1-based),
// variant, environment, track name.
constexpr int TRACK_SELECTION_BYTES = 36;
constexpr int TRACK_SELECT_CONFIGURATIONS = 15;
// A change sent to the host is waited for this long.
constexpr uint32_t TRACK_REQUEST_WAIT_MS = 1500;

// A path node as the configuration map draws it: its place (16.16 m), its
// direction and its road edge values as the path file holds them.
struct TrackMapNode {
    int32_t x, y;
    float dx, dy, left, right;
};

struct TrackPathRecord {
    int32_t nodeCount;
    int32_t markerNode;
    float length;         // m
    TrackMapNode* nodes;  // nodeCount of them, owned; freed by FreeTrackPath
};
void FreeTrackPath(TrackPathRecord* record);

struct TrackSelectScreen {
    ScreenProcess head;
    uint8_t throughSession;
    uint8_t confirmState;  // 0 idle, 1 confirmed this frame, 2 apply next frame
    uint8_t enterConfirms;
    uint8_t applied;
    uint8_t selection[TRACK_SELECTION_BYTES];
    char shownTrack[32];
    uint32_t requestTime;  // ProgramTimeMs until which a sent change is waited for
    int32_t extent[4];     // min x, max x, min y, max y of the path nodes (16.16 m)
    TrackPathRecord paths[TRACK_SELECT_CONFIGURATIONS];
    char emptyLayout[16];
    int32_t selectedLayout;
    FileList layouts;
};
extern TrackSelectScreen* CurrentTrackSelect;

void TrackSelectChoose(ScreenProcess* screen, int mouseEvent, intptr_t track);
// Sets the session's track, configuration, variant and environment from a
// selection record and loads or reconfigures the world.
void ApplyTrackChoice(const uint8_t* selection);
// The open screen selects the session's track and settings again.
void RefreshTrackSelect();
// The path file of a configuration: node count, marker node and length;
// false (record empty) when it is missing or not a path file we read.
bool ReadTrackPathFile(const char* code, int configuration, TrackPathRecord* out, int32_t extent[4]);
