#include "screens/trackselect.h"

#include "base/services.h"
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
