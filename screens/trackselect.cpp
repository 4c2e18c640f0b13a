#include "screens/trackselect.h"

#include "base/services.h"
#include "base/text.h"
#include "shell/services.h"
#include "screens/tracktable.h"

int SelectedTrack = 0;
int SelectedConfiguration = 1;
int SelectedVariant = 0;
int SelectedWeather = 0;

// The track's default weather comes with it (a later "weather" option
// overrides it).
void SelectTrackFromCommandLine(int track, int configuration, int variant) {
    SelectedTrack = track;
    SelectedConfiguration = configuration;
    SelectedVariant = variant;
    SelectedWeather = ChooseTrackWeather(track);
}

void SelectWeatherFromCommandLine(int weather) { SelectedWeather = weather; }

bool SelectedTrackWorld(char* name, int nameSize, char* code, int codeSize, int* configuration, int* variant,
                        int* weather) {
    if (SelectedTrack < 0 || SelectedTrack >= TRACK_TABLE_ENTRIES || !TrackTable[SelectedTrack].name[0])
        return false;
    SafeCopy(name, TrackTable[SelectedTrack].name, nameSize);
    SafeCopy(code, TrackTable[SelectedTrack].code, codeSize);
    *configuration = SelectedConfiguration;
    *variant = SelectedVariant;
    *weather = SelectedWeather;
    return true;
}
