#include "screens/trackselect.h"

#include "base/services.h"

int SelectedTrack = 0;
int SelectedConfiguration = 1;
int SelectedVariant = 0;
int SelectedWeather = 0;

// Stand-in part, replaced when the track table with its weathers is built
// (screens/): until then the first weather is the default of every track.
void SelectTrackFromCommandLine(int track, int configuration, int variant) {
    SelectedTrack = track;
    SelectedConfiguration = configuration;
    SelectedVariant = variant;
    SelectedWeather = 0;
}

void SelectWeatherFromCommandLine(int weather) { SelectedWeather = weather; }
